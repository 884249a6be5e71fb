// The run-report dialog and the Report menu; see rwdialog.h.
#include "report/rwdialog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/executive.h"
#include "foundation/install.h"
#include "foundation/libmember.h"
#include "foundation/library.h"
#include "foundation/osfile.h"
#include "interaction/selgroup.h"
#include "report/rwform.h"
#include "report/rwobject.h"
#include "report/rwrun.h"
#include "report/rwservice.h"
#include "report/rwviewer.h"
#include "screens/fonts.h"
#include "screens/msgline.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "sm_alloc.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_filebox.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_menu.h"
#include "sm_msg.h"
#include "sm_prop.h"
#include "sm_rw.h"
#include "sm_screen.h"
#include "sm_window.h"
#include "zel/zelexec.h"

namespace {

constexpr const char* kMenuScript = "rwedmenu";
constexpr const char* kSystemScript = "smsysmen";
constexpr const char* kMainMenu = "sm_main_menu";
constexpr const char* kMain = "(main)";
constexpr int kMessageAttribute = 7;
constexpr int kNameSize = 260;
constexpr int kPropertyActive = 122;
constexpr int kPropertyHidden = 123;
// The key whose control string a report screen run with the flag loses.
constexpr int kTestKey = 0x7fff;
constexpr int kPropertyDropDownData = 150;
constexpr int kPropertyDropDownSource = 152;
constexpr int kFormOpenFlags = 0x100;
// The editor's own steps of the dialog: on entry (0) and in place of the run (1).
constexpr const char* kEditorEntry = "^sm_rw_editor_hook 0";
constexpr const char* kEditorRun = "^sm_rw_editor_hook 1";
// The report list of the dialog, named with its window: the editor opens the
// dialog as "brwprv", the Report menu as "brwbin".
constexpr const char* kReportList = "smrwrpt@brwbin";
constexpr const char* kEditorReportList = "smrwrpt@brwprv";
constexpr int kSendView = 1;
constexpr int kSendPrint = 2;
constexpr int kSendToFile = 3;

RwBrowseChoices g_browse;
// The file whose reports the dialog's list holds (empty: the libraries').
std::string g_list_file;

const char* report_list() { return rw_in_editor() ? kEditorReportList : kReportList; }

std::string field_text(const char* name) {
    const char* value = sm_n_fptr(name);
    return value != nullptr ? value : "";
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        out.push_back(text[i]);
    }
    return out;
}

int send_mode_chosen(int field_number, char* text, int occurrence, int context);

void dialog_install_functions() {
    static const InstalledFunction kProto[] = {
        {"sm_rw_browse_menu(s)", ufn_from(sm_rw_browse_menu), 0, IF_PROTOTYPED, 0, 0},
        {"sm_rw_browse_filebox(s,s)", ufn_from(sm_rw_browse_filebox), 0, IF_PROTOTYPED, 0, 0},
        {"sm_rw_browse_run", ufn_from(sm_rw_browse_run), 0, 0, 0, 0},
        {"sm_rw_browse_start(i)", ufn_from(sm_rw_browse_start), 0, IF_PROTOTYPED, 0, 0},
        {"sm_rw_browse_dropdown()", ufn_from(sm_rw_browse_dropdown), 0, IF_PROTOTYPED, 0, 0},
        {"sm_rw_browse_args_restore()", ufn_from(sm_rw_browse_args_restore), 0, IF_PROTOTYPED, 0, 0},
        {"sm_rw_browse_args_save()", ufn_from(sm_rw_browse_args_save), 0, IF_PROTOTYPED, 0, 0},
    };
    int count = static_cast<int>(sizeof kProto / sizeof kProto[0]);
    sm_install(IK_PROTO_FUNCS, kProto, &count);
    static const InstalledFunction kScreen[] = {
        {"sm_rw_brwbin_entry", ufn_from(sm_rw_brwbin_entry), 0, 0, 0, 0},
    };
    count = 1;
    sm_install(IK_SCREEN_FUNCS, kScreen, &count);
    static const InstalledFunction kField[] = {
        {"sm_rw_browse_send_mode", ufn_from(send_mode_chosen), 0, 0, 0, 0},
    };
    count = 1;
    sm_install(IK_FIELD_FUNCS, kField, &count);
}

// The send mode the dialog's buttons show: the item of "sendgrp" that is
// selected (1 view, 2 print, 3 print to a file); view when none is.
int send_mode_shown() {
    for (int mode : {kSendView, kSendPrint, kSendToFile})
        if (sm_isselected("sendgrp", mode) == 1) return mode;
    return kSendView;
}

// "Printer setup" is active unless the buttons send the report to the viewer.
void printer_setup_follow() {
    sm_prop_set_int(sm_prop_id("printer_setup"), kPropertyActive, send_mode_shown() != kSendView ? 1 : 0);
}

// The validation of the send-mode buttons, run as one is chosen: "Printer
// setup" follows the choice while the dialog is open, as when it opens.
int send_mode_chosen(int field_number, char* text, int occurrence, int context) {
    (void)field_number;
    (void)text;
    (void)occurrence;
    (void)context;
    printer_setup_follow();
    return 0;
}

}  // namespace

RwBrowseChoices& rw_browse_choices() { return g_browse; }

void rw_dialog_init() {
    sm_mnscript_load(MNL_APPLIC, kMenuScript);
    const int items = sm_menu_get_int(MNL_APPLIC, kSystemScript, kMainMenu, MN_NUM_ITEMS);
    if (items > 0 && sm_mnitem_create(MNL_APPLIC, kSystemScript, kMainMenu, items - 1, MI_SUBMENU, "rwmenu") == 0) {
        sm_n_mnitem_change(MNL_APPLIC, kSystemScript, kMainMenu, "rwmenu", MNI_SUBMENU, 0, "smrwapp");
        sm_n_mnitem_change(MNL_APPLIC, kSystemScript, kMainMenu, "rwmenu", MNI_LABEL, 0, "Report");
        sm_n_mnitem_change(MNL_APPLIC, kSystemScript, kMainMenu, "rwmenu", MNI_ACTIVE, 1, nullptr);
        sm_n_mnitem_change(MNL_APPLIC, kSystemScript, kMainMenu, "rwmenu", MNI_MNEMONIC, 0, nullptr);
    }
    dialog_install_functions();
}

void rw_dialog_shutdown() {
    sm_mnscript_unload(MNL_APPLIC, kMenuScript);
    g_browse = RwBrowseChoices{};
    g_list_file.clear();
}

std::string rw_browse_command(RwBrowseChoices* c) {
    // Without a file the report is a report screen of the open libraries.
    const bool library_report = c->file.empty() && !c->report.empty() && c->report != kMain;
    if (c->file.empty() && !library_report) return {};
    std::string command = "\"";
    if (library_report) {
        command += c->report;
    } else {
        const bool quote = c->file.find_first_of(" \t") != std::string::npos;
        command += quote ? "'" + c->file + "'" : c->file;
        if (!c->report.empty() && c->report != kMain) command += "!" + c->report;
    }
    if (!c->arguments.empty()) {
        command += "(";
        for (size_t i = 0; i < c->arguments.size(); ++i) command += (i > 0 ? "," : "") + c->arguments[i];
        command += ")";
    }
    command += "\"";
    if (c->no_warnings) command += " nowarnings";
    if (c->send_mode == kSendPrint) {
        command += " print";
    } else if (c->send_mode == kSendToFile) {
        command += " printtofile";
    } else {
        command += " view";
        c->send_mode = kSendView;
    }
    return command;
}

int rw_dialog_key_loop() {
    ScreenRecord* current = scr_current();
    if (current == nullptr) return 0;
    const std::string name = current->name != nullptr ? current->name : "";
    const int start = scr_window_count();
    // The cursor starts in the dialog's first field.
    if (current->current_element == nullptr) sm_home();
    int key = 0;
    while (scr_window_count() >= start && key != CLAPP) {
        key = sm_input(0);
        const char* control = sm_getxctrl(key, 0);
        if (control == nullptr || *control == '\0') control = sm_getxctrl(key, 1);
        if (control != nullptr && *control != '\0') {
            const std::string copy(control);
            exec_control_string(copy.c_str());
        } else if ((key == EXIT || key == CLWIN) && scr_window_count() == start) {
            sm_close_window();
        }
        if (scr_window_find_by_name(name.c_str(), 0) == nullptr) return 0;
    }
    // A key that closed the dialog has done its work; handed on (a control
    // function's answer becomes the executive's next key) it would close the
    // window below too. Only a key the loop stopped on without closing, as
    // CLAPP, goes back to the caller.
    return scr_window_count() < start ? 0 : key;
}

extern "C" int sm_rw_browse_menu(const char* screen) {
    if (screen == nullptr) return -1;
    if (std::strcmp(screen, "viewer") == 0) {
        viewer_open_file("", 0);
    } else if (sm_r_at_cur(screen) == -1) {
        return -1;
    }
    return rw_dialog_key_loop();
}

extern "C" int sm_rw_browse_dropdown(void) {
    const ObjectId list = sm_prop_id(report_list());
    sm_prop_set_int(list, kPropertyDropDownSource, 1);
    sm_prop_set_int(list, kPropertyDropDownSource, 0);
    sm_prop_set_m_str(list, kPropertyDropDownData, 1, kMain);
    sm_n_putfield(report_list(), kMain);
    const std::string file = field_text("smrwfile");
    g_list_file = file;
    int added = 0;
    if (file.empty()) {
        // The report screens of the open libraries, each name once.
        std::vector<std::string> names;
        KvLibIterator* libraries = kv_lib_iter_new();
        while (KvLibrary* lib = libraries != nullptr ? kv_lib_iter_next(libraries) : nullptr)
            for (const std::string& name : rw_library_reports(lib))
                if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        if (libraries != nullptr) kv_lib_iter_free(libraries);
        for (const std::string& name : names) sm_prop_set_m_str(list, kPropertyDropDownData, 2 + added++, name.c_str());
        // The first report of the libraries is the one chosen.
        if (!names.empty()) sm_n_putfield(report_list(), names.front().c_str());
        sm_prop_set_int(list, kPropertyActive, 1);
        return 0;
    }
    KvLibError error{};
    if (KvLibrary* lib = kv_lib_open_path(file.c_str(), 0, &error)) {
        // A library: its report screens, the first one chosen.
        const std::vector<std::string> names = rw_library_reports(lib);
        kv_lib_close(lib);
        for (const std::string& name : names) sm_prop_set_m_str(list, kPropertyDropDownData, 2 + added++, name.c_str());
        if (!names.empty()) sm_n_putfield(report_list(), names.front().c_str());
    } else if (const RwHandle form = rw_form_open(
                   file.c_str(), kFormOpenFlags | (rw_in_editor() ? RW_OPEN_SELECT : RW_OPEN_BY_NAME), 0)) {
        // In the editor the report screen is the one the editor has open.
        for (RwObject* r = rw_tree_root(rw_form_screen(form)); r != nullptr; r = r->next) {
            if (r->type != RW_REPORT || r->name == nullptr || *r->name == '\0') continue;
            sm_prop_set_m_str(list, kPropertyDropDownData, 2 + added, r->name);
            ++added;
        }
        rw_form_close(form);
    }
    sm_prop_set_int(list, kPropertyActive, added > 0 ? 1 : 0);
    sm_prop_set_int(sm_prop_id("smrwrun"), kPropertyActive, 1);
    sm_n_gofield("smrwrun");
    return 0;
}

extern "C" int sm_rw_browse_filebox(const char* filter, const char* title) {
    char name[kNameSize] = "";
    if ((sm_filebox(name, sizeof name, ".", filter, title, 0) & 1) == 0 || name[0] == '\0') return 0;
    std::string file = name;
    if (file.find('/') == std::string::npos && file.find('\\') == std::string::npos) {
        if (char* cwd = sys_getcwd_alloc()) {
            file = std::string(cwd) + "/" + file;
            sm_ffree(cwd);
        }
    }
    sm_n_putfield("smrwfile", file.c_str());
    return sm_rw_browse_dropdown();
}

extern "C" int sm_rw_browse_run(const char* text) {
    (void)text;
    g_browse.no_warnings = sm_isselected("nowarnings", 1) == 1 ? 1 : 0;
    g_browse.send_mode = send_mode_shown();
    g_browse.file = field_text("smrwfile");
    g_browse.report = field_text(report_list());
    // A report chosen from a list made for another file, or for the
    // libraries, is none of the typed file's: its first report runs.
    if (g_browse.file != g_list_file) g_browse.report = kMain;
    sm_close_window();
    // In the editor the editor runs the report screen it has open.
    if (rw_in_editor()) {
        exec_control_string(kEditorRun);
        return 0;
    }
    return sm_rw_browse_start(0);
}

extern "C" int sm_rw_browse_start(int editor) {
    // With the flag the current screen is the report to run: it is selected
    // where it stands, out of sight, and its fonts go with the run.
    uint32_t report_window = 0;
    if (editor != 0) {
        if (ScreenRecord* s = scr_current()) {
            sm_putxctrl(kTestKey, nullptr, 0);
            sm_prop_set_int(PR_CURSCREEN, kPropertyHidden, 1);
            if (s->name != nullptr) g_browse.file = s->name;
            report_window = s->window_id;
        }
    }
    const std::string command = rw_browse_command(&g_browse);
    if (command.empty()) return -1;
    if (zel_run_state(0) > 0) return 0;
    int attribute = 0;
    const char* shown = msgl_current(&attribute);
    const std::string saved = shown != nullptr ? shown : "";
    sm_d_msg_line("Generating report, please wait...", kMessageAttribute);
    const int result = editor != 0 ? rw_run_report_command(RW_MODE_DIALOG, command.c_str(), 1)
                                   : sm_rw_runreport(command.c_str());
    if (editor != 0) {
        font_desc_free_by_owner(report_window);
        // The viewer the run left on top answers its keys here; then the
        // screen that asked for the run is told to end.
        const ScreenRecord* s = scr_current();
        if (zel_run_state(0) <= 0 && s != nullptr && s->name != nullptr && std::strcmp(s->name, "dodiva") == 0)
            rw_dialog_key_loop();
        sm_ungetkey(CLAPP);
    }
    sm_d_msg_line(saved.c_str(), attribute);
    // A viewer left on top by the run found the waiting text when it opened:
    // it shows the message line from before the run when it closes, and its
    // page number again now.
    if (ScreenRecord* s = scr_current();
        editor == 0 && s != nullptr && s->name != nullptr && std::strcmp(s->name, "dodiva") == 0) {
        viewer_message_after(saved.c_str(), attribute);
        sm_ungetkey(APP3);
    }
    return result;
}

extern "C" int sm_rw_browse_args_restore(void) {
    for (size_t i = 0; i < g_browse.arguments.size(); ++i)
        sm_i_putfield("args", static_cast<int>(i) + 1, unescaped(g_browse.arguments[i]).c_str());
    return 0;
}

extern "C" int sm_rw_browse_args_save(void) {
    g_browse.arguments.clear();
    const int count = sm_prop_get_int(sm_prop_id("args"), sm_prop_name_to_id("num_occurrences"));
    for (int i = 1; i <= count; ++i) {
        const char* value = sm_i_fptr("args", i);
        g_browse.arguments.push_back(escaped(value != nullptr ? value : ""));
    }
    sm_close_window();
    return 0;
}

extern "C" int sm_rw_brwbin_entry(const char* screen, int flags) {
    (void)screen;
    if ((flags & K_EXPOSE) != 0) return 0;
    // In the editor the editor fills in the report screen it has open.
    const bool editor = rw_in_editor();
    if (editor) exec_control_string(kEditorEntry);
    if (g_browse.no_warnings) sm_select("nowarnings", 1);
    else sm_deselect("nowarnings", 1);
    // A dialog not used yet sends to the viewer, as its command does: its
    // buttons show that, and "Printer setup" follows the mode shown.
    sm_select("sendgrp", g_browse.send_mode > 0 ? g_browse.send_mode : kSendView);
    if (!editor) sm_n_putfield("smrwfile", g_browse.file.c_str());
    sm_rw_browse_dropdown();
    if (!g_browse.report.empty()) sm_n_putfield(report_list(), g_browse.report.c_str());
    printer_setup_follow();
    return 0;
}
