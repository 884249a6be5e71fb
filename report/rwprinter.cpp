// Printer and page set-up; see rwprinter.h.
#include "report/rwprinter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "foundation/executive.h"
#include "foundation/install.h"
#include "foundation/osfile.h"
#include "interaction/selgroup.h"
#include "pi/pihooks.h"
#include "report/rwdevice.h"
#include "report/rwerror.h"
#include "report/rwfiles.h"
#include "report/rwgui.h"
#include "report/rwmetafile.h"
#include "report/rwrequest.h"
#include "report/rwservice.h"
#include "report/rwviewer.h"
#include "screens/msgline.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_screen.h"
#include "sm_msg.h"
#include "sm_window.h"

namespace {

// The name is used twice: rw_printer_settings_init looks for it on the search path, and
// rw_printer_settings_write falls back to it, relative to the current directory, when no file was
// found at start-up.
constexpr const char* kSettingsFile = "dodivapr.ini";
// A label equal to this text counts like an empty one: the dialogs show it for an unset label, and
// rw_printer_derive picks the "text" driver for it. If the text changes, a settings file holding
// the old text selects "postscript" instead.
constexpr const char* kGenericPrinter = "Generic Printer";
// This marker in the paper setting sends rw_printer_derive to custom_paper for the real size. A
// paper reported by the Windows side is stored as the marker plus a custom size.
constexpr const char* kCustomPaper = "Custom";
constexpr size_t kValueMax = 511;
constexpr int kPrinterMessageAttribute = 7;
// Page lengths count 1440 to the inch: 8.5 x 1440 = 12240 and 11 x 1440 = 15840. Code that stores
// these defaults also sets unit_flags to 0, so sizes and units have to change together.
constexpr int kPageWidthDefault = 12240;    // 8.5 in
constexpr int kPageHeightDefault = 15840;   // 11 in

// The one set of settings that start-up, dialogs and devices share. Start-up fills it, the OK
// functions change the texts and numbers, and rw_printer_derive must run after such a change
// because driver and page are computed from them. The output member belongs to a single print run:
// rw_printer_device_open sets it, the caller prints and closes the device, and rw_printer_finish
// consumes and clears it.
RwPrinterSettings g_printer;

// Whether the printer driver is the Windows side's own, which hands the
// pages to its printer itself. Every other printer driver writes a file (the
// spool file or a temporary one) or the spool destination, and the spool
// command takes it from there, with or without Windows printing's dialogs.
bool windows_side_prints() { return !g_printer.gui_driver.empty() && g_printer.driver == g_printer.gui_driver; }

// ---- The settings file ------------------------------------------------------------------

// The string keys in the order a written file holds them.
struct StringKey {
    // Each row ties a key to a pointer to member, so the same table drives reading and writing. A
    // new text setting needs a row here and a member, with no change to the loops.
    const char* key;
    std::string RwPrinterSettings::*value;
};
const StringKey kStringKeys[] = {
    {"DRIVER", &RwPrinterSettings::label},
    {"DEVICEFILE", &RwPrinterSettings::device_file},
    {"SPOOL_FILE", &RwPrinterSettings::spool_file},
    {"SPOOL_COMMAND", &RwPrinterSettings::spool_command},
    {"PAPER_SIZE", &RwPrinterSettings::paper},
    {"CUSTOM_PAPER_SIZE", &RwPrinterSettings::custom_paper},
    {"LEFTMARGIN", &RwPrinterSettings::left},
    {"RIGHTMARGIN", &RwPrinterSettings::right},
    {"TOPMARGIN", &RwPrinterSettings::top},
    {"BOTTOMMARGIN", &RwPrinterSettings::bottom},
};
// Integers have a table of their own because their rules differ: settings_text skips an empty
// string but writes each integer, even 0 or -1, and the reader overwrites each one even when its
// key is absent.
struct IntKey {
    const char* key;
    int RwPrinterSettings::*value;
};
const IntKey kIntKeys[] = {
    {"ORIENTATION", &RwPrinterSettings::orientation},
    {"DUPLEX", &RwPrinterSettings::duplex},
    {"PIPE_OUTPUT", &RwPrinterSettings::pipe_output},
    {"SAVE_SETTINGS_ON_EXIT", &RwPrinterSettings::save_on_exit},
};

// The value of the first line that begins with the key: after the one
// character that follows the key, leading blanks skipped, line ends removed,
// at most 511 characters. None when no line matches.
std::optional<std::string> key_value(const std::vector<std::string>& lines, const char* key) {
    const size_t n = std::strlen(key);
    for (const std::string& line : lines) {
        // The match is anchored at the start of the line, so "PAPER_SIZE" does not hit a
        // "CUSTOM_PAPER_SIZE" line. What follows the key is not checked, so a new key must not
        // begin with the text of an existing one, or its line could be taken for the shorter key.
        if (line.compare(0, n, key) != 0) continue;
        // For "LEFTMARGIN 0.5 in" the key has 10 characters, so the value starts at 11. A line
        // that holds just the key has size 10; the minimum keeps the position at 10, where substr
        // yields an empty string instead of throwing for a position past the end.
        size_t at = std::min(n + 1, line.size());
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        // The length limit is applied before line ends are stripped, so a carriage return within
        // the first 511 characters counts towards it.
        std::string value = line.substr(at, kValueMax);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        // An empty result still differs from no result: the line was there but had no value. The
        // caller keeps a string setting in both cases and reads an integer as 0 in both.
        return value;
    }
    return std::nullopt;
}

// Empty strings are left out rather than written as bare keys. Reading the text back therefore
// leaves those settings at whatever the target held before, which is why readers start from a
// reset object.
std::string settings_text(const RwPrinterSettings& s) {
    std::string text;
    for (const StringKey& k : kStringKeys) {
        const std::string& value = s.*k.value;
        if (!value.empty()) text += std::string(k.key) + " " + value + "\n";
    }
    for (const IntKey& k : kIntKeys) text += std::string(k.key) + " " + std::to_string(s.*k.value) + "\n";
    return text;
}

int write_settings(const std::string& path, const RwPrinterSettings& s) {
    const std::string text = settings_text(s);
    // Whatever non-zero result the write gives is folded into -1, the failure value that
    // rw_printer_settings_write passes on.
    return sys_write_file_replace(path.c_str(), text.data(), text.size()) == 0 ? 0 : -1;
}

// The Windows side's default printer: its driver name, orientation, paper
// (as the custom size) and printer settings.
void default_printer_read() {
    // The request works in both directions: it goes out with the current orientation and duplex
    // and comes back with the printer's answers. The driver and paper strings in the answer become
    // this function's to free, while the settings pointer is kept until printer_settings_release.
    PrinterRequest request{};
    request.code = PRQ_DEFAULT;
    request.orientation = g_printer.orientation;
    request.duplex = g_printer.duplex;
    // An answer of 0 leaves g_printer as it was, so gui_driver stays empty and rw_printer_derive
    // chooses the driver from the label.
    if (rw_gui_call(RW_GUI_PRINTER, 0, &request) == 0) return;
    if (request.driver != nullptr) g_printer.gui_driver = request.driver;
    g_printer.orientation = request.orientation;
    // An empty paper is treated like a missing one, so the paper setting is not switched to the
    // custom size without a size to go with it.
    if (request.paper != nullptr && *request.paper != '\0') {
        g_printer.custom_paper = request.paper;
        g_printer.paper = kCustomPaper;
    }
    g_printer.printer_settings = request.settings;
    // Both strings have been copied into std::string members by now, so freeing them leaves
    // nothing in g_printer pointing at them.
    rw_free(request.driver);
    rw_free(request.paper);
}

// Hands the Windows side's printer settings back.
void printer_settings_release() {
    // Without Windows printing there is no printer to ask and nothing was handed out. Since reset
    // clears both the gui flag and the pointer, rw_printer_settings_save has to call this before
    // it resets g_printer.
    if (!g_printer.gui) return;
    PrinterRequest request{};
    request.code = PRQ_RELEASE;
    request.settings = g_printer.printer_settings;
    rw_gui_call(RW_GUI_PRINTER, 0, &request);
    // Cleared once handed back, so that no later device is given a released pointer.
    g_printer.printer_settings = nullptr;
}

// Plain member defaults are not enough for the page: rw_page_settings_clear sets its own idea of
// unset values, and the default size and units are then laid over them. The same sequence appears
// in rw_printer_derive.
void reset(RwPrinterSettings* s) {
    *s = RwPrinterSettings{};
    rw_page_settings_clear(&s->page);
    s->page.unit_flags = 0;
    s->page.width = kPageWidthDefault;
    s->page.height = kPageHeightDefault;
}

// The page settings of a printer device: the program's, with the
// invocation's orientation, duplex, size and margins wherever it sets them.
PageSettings device_page(const RwRunRequest* request) {
    PageSettings page = g_printer.page;
    // The copy must not carry pointers from the program's page into a device. Only driver_settings
    // is filled again further down, and then from the invocation, whose data the device takes
    // over.
    page.driver_settings = nullptr;
    page.web_data = nullptr;
    if (request == nullptr) return page;
    const PageSettings& r = request->page;
    // In an invocation -1 stands for "not given", so 0 is a real value and overrides the program's
    // setting.
    if (r.orientation != -1) page.orientation = r.orientation;
    if (r.duplex != -1) page.duplex = r.duplex;
    struct Length {
        int32_t PageSettings::*value;
        int shift;
    };
    static const Length kLengths[] = {
        {&PageSettings::width, RW_UNITS_WIDTH}, {&PageSettings::height, RW_UNITS_HEIGHT},
        {&PageSettings::left, RW_UNITS_LEFT},   {&PageSettings::right, RW_UNITS_RIGHT},
        {&PageSettings::top, RW_UNITS_TOP},     {&PageSettings::bottom, RW_UNITS_BOTTOM},
    };
    for (const Length& l : kLengths) {
        if (r.*l.value == -1) continue;
        page.*l.value = r.*l.value;
        // Each length has a two-bit unit field in unit_flags, and a length must travel with its
        // unit. With a shift of 2 the mask is 12: page flags 5 and invocation flags 8 give (5 &
        // ~12) | (8 & 12) = 1 | 8 = 9, so the neighbouring field with value 1 survives.
        page.unit_flags = (page.unit_flags & ~(3 << l.shift)) | (r.unit_flags & (3 << l.shift));
    }
    if (r.char_width > 0) page.char_width = r.char_width;
    if (r.line_height > 0) page.line_height = r.line_height;
    page.driver_settings = r.driver_settings;
    return page;
}

// Runs a dialog screen of the report writer's library.
void run_dialog(const char* screen) {
    // The dialog goes through a control string, so the functions of its screen are found by the
    // names that printer_install_functions registers. Results come back through g_printer, not
    // through a return value.
    const std::string control = std::string("^sm_rw_browse_menu ") + screen;
    exec_control_string(control.c_str());
}

// A null pointer from the field lookup becomes an empty string, the form in which the settings
// express "not set".
std::string printer_field_text(const char* name) {
    const char* value = sm_n_fptr(name);
    return value != nullptr ? value : "";
}

void printer_put(const char* name, const std::string& value) { sm_n_putfield(name, value.c_str()); }

// Deselecting explicitly matters as much as selecting: an item that the screen definition
// preselects would otherwise stay on when the setting is off.
void select_item(const char* group, int item, bool on) {
    if (on) sm_select(group, item);
    else sm_deselect(group, item);
}

// Items count from 1, and the first selected one wins. With no selection the answer is 1, which
// the page set-up maps to orientation 0 and duplex -1.
int selected_item(const char* group, int items) {
    for (int item = 1; item <= items; ++item)
        if (sm_isselected(group, item) == 1) return item;
    return 1;
}

// Two lists are needed because the functions are called differently: the prototyped ones by the
// signature given in the name, the screen entry functions with the screen name and flags. The
// count is passed by address, so it is computed afresh before the second call.
void printer_install_functions() {
    static const InstalledFunction kProto[] = {
        {"sm_rw_view_printer_dialog(s)", ufn_from(sm_rw_view_printer_dialog), 0, IF_PROTOTYPED, 0, 0},
        {"sm_rw_view_print()", ufn_from(sm_rw_view_print), 0, IF_PROTOTYPED, 0, 0},
        {"sm_rw_view_printer_getoutput()", ufn_from(sm_rw_view_printer_getoutput), 0, IF_PROTOTYPED, 0, 0},
        {"sm_rw_view_printer_ok()", ufn_from(sm_rw_view_printer_ok), 0, IF_PROTOTYPED, 0, 0},
        {"sm_rw_view_printer_setup_ok()", ufn_from(sm_rw_view_printer_setup_ok), 0, IF_PROTOTYPED, 0, 0},
        {"sm_rw_view_page_setup()", ufn_from(sm_rw_view_page_setup), 0, IF_PROTOTYPED, 0, 0},
        {"sm_rw_view_page_setup_ok()", ufn_from(sm_rw_view_page_setup_ok), 0, IF_PROTOTYPED, 0, 0},
    };
    int count = static_cast<int>(sizeof kProto / sizeof kProto[0]);
    sm_install(IK_PROTO_FUNCS, kProto, &count);
    static const InstalledFunction kScreen[] = {
        {"sm_rw_view_printer_entry", ufn_from(sm_rw_view_printer_entry), 0, 0, 0, 0},
        {"sm_rw_view_printer_setup_entry", ufn_from(sm_rw_view_printer_setup_entry), 0, 0, 0, 0},
        {"sm_rw_view_page_setup_entry", ufn_from(sm_rw_view_page_setup_entry), 0, 0, 0, 0},
    };
    count = static_cast<int>(sizeof kScreen / sizeof kScreen[0]);
    sm_install(IK_SCREEN_FUNCS, kScreen, &count);
}

}  // namespace

RwPrinterSettings& rw_printer_settings() { return g_printer; }

int rw_printer_settings_read(const char* path, RwPrinterSettings* s) {
    std::FILE* f = path != nullptr ? sys_fopen(path, SYS_FOPEN_R) : nullptr;
    // A null path and a file that cannot be opened end alike, before any setting is touched.
    if (f == nullptr) return -1;
    std::vector<std::string> lines;
    std::string line;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            // Carriage returns are kept here; key_value strips them from the end of a value.
            line.push_back(static_cast<char>(c));
        }
    }
    // Without this, a last line that lacks a line end would be lost.
    if (!line.empty()) lines.push_back(line);
    std::fclose(f);
    for (const StringKey& k : kStringKeys) {
        const std::optional<std::string> value = key_value(lines, k.key);
        // A key with an empty value does not erase a setting, just as a missing key does not.
        if (value && !value->empty()) s->*k.value = *value;
    }
    for (const IntKey& k : kIntKeys) {
        const std::optional<std::string> value = key_value(lines, k.key);
        // std::atoi gives 0 for text that does not start with a number, so such a value reads the
        // same as a missing key.
        s->*k.value = value ? std::atoi(value->c_str()) : 0;
    }
    return 0;
}

// A driver reported by the Windows side wins over the label. Without one, a label such as "Laser"
// gives "postscript", while an empty or generic label gives "text". The page is rebuilt from
// defaults on each call, so a margin that was cleared does not linger from the previous page.
void rw_printer_derive(RwPrinterSettings* s) {
    if (!s->gui_driver.empty())
        s->driver = s->gui_driver;
    else
        s->driver = !s->label.empty() && s->label != kGenericPrinter ? "postscript" : "text";
    const std::string& size = s->paper == kCustomPaper ? s->custom_paper : s->paper;
    // Empty settings are passed to the parser as null, its form for "not given". The returned
    // pointers refer to the strings inside s, which stay unchanged during the call.
    auto text = [](const std::string& t) { return t.empty() ? nullptr : t.c_str(); };
    PageSettings page;
    rw_page_settings_clear(&page);
    page.unit_flags = 0;
    page.width = kPageWidthDefault;
    page.height = kPageHeightDefault;
    s->page = page;
    rw_page_settings_parse(&s->page, s->orientation, s->duplex, text(size), text(s->left), text(s->right),
                           text(s->top), text(s->bottom));
    // The duplex setting is stored again after the parse so that the page holds exactly that
    // value, including -1.
    s->page.duplex = s->duplex;
}

bool rw_printer_gui_check() {
    ControlHook control = xi_control_hook();
    // All three conditions are needed: a GUI hook, a control hook, and the answer 3 from that
    // hook. The short-circuit order keeps a null control hook from being called.
    g_printer.gui = rw_gui_hook() != nullptr && control != nullptr && control(PI_CTL_DRIVER_KIND, 0, nullptr) == 3;
    return g_printer.gui;
}

void rw_printer_settings_init() {
    // The order matters. The reset clears the gui flag, so it precedes the check; the default
    // printer is read before the file, so that the file's orientation and paper choice win; the
    // derivation comes last because it needs the final texts.
    reset(&g_printer);
    if (rw_printer_gui_check()) default_printer_read();
    // The default printer's paper stays the custom size: the settings file's
    // custom size is taken only when the printer gave none.
    const std::string printer_paper = g_printer.custom_paper;
    if (const char* found = sm_fi_path(kSettingsFile)) {
        g_printer.file = found;
        rw_printer_settings_read(found, &g_printer);
    }
    // The size is put back after the file was read. If the printer reported "8.5 x 11 in" and the
    // file has another CUSTOM_PAPER_SIZE, the printer's size is the one that counts.
    if (!printer_paper.empty()) g_printer.custom_paper = printer_paper;
    rw_printer_derive(&g_printer);
    printer_install_functions();
}

int rw_printer_settings_write() {
    return write_settings(g_printer.file.empty() ? kSettingsFile : g_printer.file, g_printer);
}

void rw_printer_settings_save() {
    if (g_printer.save_on_exit == 1) {
        rw_printer_settings_write();
    } else if (!g_printer.file.empty()) {
        // The file is read into a separate object, so only the save flag changes on disk. Settings
        // altered during this run are not written, which is what switching saving off asks for.
        RwPrinterSettings on_disk;
        reset(&on_disk);
        if (rw_printer_settings_read(g_printer.file.c_str(), &on_disk) == 0 && on_disk.save_on_exit != 0) {
            on_disk.save_on_exit = 0;
            write_settings(g_printer.file, on_disk);
        }
    }
    // The Windows side's settings go back before the reset, which would otherwise drop the pointer
    // and the flag that the release depends on.
    printer_settings_release();
    reset(&g_printer);
}

RwHandle rw_printer_device_open(int kind, RwRunRequest* request) {
    std::FILE* print_file = nullptr;
    if (kind == RW_PRINTER_TO_FILE) {
        // Cleared first so that an empty name afterwards can only mean the dialog was left without
        // one. sm_rw_view_printer_getoutput fills it in when the user confirms.
        g_printer.output.clear();
        run_dialog("dodivafn");
        if (g_printer.output.empty() || rw_confirm_overwrite(g_printer.output.c_str()) == 0) return 0;
    } else if (kind == RW_PRINTER_PRINT) {
        g_printer.output.clear();
        // With pipe output or the Windows side's own driver there is no intermediate file: output
        // stays empty, and the device is opened with a null file name. Otherwise the spool file is
        // used, or a temporary one when none is set.
        if (g_printer.pipe_output == 0 && !windows_side_prints()) {
            char* temp = nullptr;
            if (!g_printer.spool_file.empty()) {
                g_printer.output = g_printer.spool_file;
            } else if ((print_file = rw_temp_open(".prn", &temp)) != nullptr) {
                // The print file stays open for the driver: made here, it is
                // never opened again by its name in the temporary folder.
                g_printer.output = temp;
                rw_free(temp);
            }
        }
    } else {
        g_printer.output = request != nullptr && request->output_file != nullptr ? request->output_file : "";
    }
    // The work is done on a copy, so the caller's request keeps its own driver, file and page.
    // Just the overwrite answer and the driver settings pointer are written back.
    RwRunRequest r{};
    if (request != nullptr) r = *request;
    r.page = device_page(request);
    r.printer = nullptr;
    r.spool = nullptr;
    r.device_file = nullptr;
    RwHandle device = 0;
    if (kind == RW_PRINTER_VIEW) {
        // The metafile of a viewed report is the invocation's output file,
        // checked as any report output is.
        r.driver = "rwmetafile";
        r.output_file = g_printer.output.empty() ? nullptr : g_printer.output.c_str();
        device = rw_device_open(0, &r);
        if (request != nullptr) request->overwrite = r.overwrite;
    } else {
        // The printer's own files are replaced without a question: a
        // temporary or spool file, or a file the user agreed to replace. The
        // printer driver prints even when the device file names another.
        const bool spooled = kind == RW_PRINTER_PRINT && g_printer.pipe_output != 0;
        device = rw_device_open_named(
            g_printer.driver.c_str(), g_printer.output.empty() ? nullptr : g_printer.output.c_str(),
            g_printer.spool_command.empty() ? nullptr : g_printer.spool_command.c_str(), spooled ? 1 : 0, &r.page,
            g_printer.printer_settings, g_printer.device_file.empty() ? nullptr : g_printer.device_file.c_str(),
            print_file);
        RwDevice* d = rw_device_get(device);
        // An invocation that may not be cancelled also suppresses the status of its device. The
        // view kind takes its whole request through rw_device_open instead.
        if (d != nullptr && request != nullptr) d->no_status = request->nocancel;
    }
    // The caller's pointer has to follow the copy's. Left alone, it would still name settings that
    // the device now owns.
    if (request != nullptr) request->page.driver_settings = r.page.driver_settings;   // moved into the device
    // A failed open must not leave a temporary print file behind. The user's spool file is spared
    // by the name comparison, and the to-file kind does not enter here at all.
    if (device == 0 && kind == RW_PRINTER_PRINT && !g_printer.output.empty() &&
        g_printer.output != g_printer.spool_file)
        std::remove(g_printer.output.c_str());
    return device;
}

// Must run after the device is closed, since the spool command reads the finished file. It does
// nothing when output is empty, as with pipe output, so calling it then is harmless and answers 0.
int rw_printer_finish() {
    if (windows_side_prints() || g_printer.output.empty()) return 0;
    int result = 0;
    if (g_printer.pipe_output == 0 && !g_printer.spool_command.empty()) {
        int attribute = 0;
        const char* shown = msgl_current(&attribute);
        // The message text is copied before the new message replaces it, so that it can be
        // restored with its attribute once the spool command returns.
        const std::string saved = shown != nullptr ? shown : "";
        sm_d_msg_line("Sending output...", kPrinterMessageAttribute);
        result = rw_spool_send(g_printer.spool_command.c_str(), g_printer.output.c_str(), 0);
        sm_d_msg_line(saved.c_str(), attribute);
    }
    // Removal follows the spool command because that command reads the file by name. Clearing
    // output afterwards keeps a second call from sending or removing the file again.
    if (g_printer.output != g_printer.spool_file) std::remove(g_printer.output.c_str());
    g_printer.output.clear();
    return result;
}

// ---- The viewer's printing and the dialogs -------------------------------------------------

extern "C" int sm_rw_view_printer_dialog(const char* which) {
    const bool setup = which != nullptr && std::strcmp(which, "setup") == 0;
    if (!g_printer.gui) {
        run_dialog(setup ? "dodivaps" : "dodivapd");
        return 0;
    }
    PrinterRequest request{};
    // The flag for all pages is the inverse of the range setting, so it is turned round here and
    // again when the answer is read.
    request.code =
        (setup ? PRQ_SETUP : PRQ_PRINT) | (g_printer.range ? 0 : PRQ_ALL_PAGES) | (g_printer.to_file ? PRQ_TO_FILE : 0);
    request.from = g_printer.from;
    request.to = g_printer.to;
    // The page count is given only while the viewer has a document; otherwise it stays 0.
    if (MetafileReader* reader = viewer_reader()) request.count = metafile_page_info(reader, 0);
    request.orientation = g_printer.orientation;
    request.duplex = g_printer.duplex;
    const std::string paper = g_printer.paper == kCustomPaper ? g_printer.custom_paper : g_printer.paper;
    // The dialog may replace the paper string, and whichever string is in the request at the end
    // is released with rw_free. It must therefore be an allocated copy, not a pointer into
    // g_printer.
    request.paper = paper.empty() ? nullptr : rw_strndup(paper.c_str(), -1);
    request.settings = g_printer.printer_settings;
    const int chosen = rw_gui_call(RW_GUI_PRINTER, 0, &request);
    rw_free(request.driver);
    // Zero means the dialog was not accepted: no setting is changed, and only the strings are
    // released.
    if (chosen == 0) {
        rw_free(request.paper);
        return 0;
    }
    g_printer.printer_settings = request.settings;
    g_printer.to_file = (request.code & PRQ_TO_FILE) != 0;
    g_printer.orientation = request.orientation;
    if (request.paper != nullptr && *request.paper != '\0') {
        g_printer.custom_paper = request.paper;
        g_printer.paper = kCustomPaper;
        // Orientation was stored just above, so the rebuilt page combines the new paper with the
        // new orientation.
        rw_printer_derive(&g_printer);
    }
    rw_free(request.paper);
    if (!setup) {
        g_printer.range = (request.code & PRQ_ALL_PAGES) == 0;
        g_printer.from = request.from;
        g_printer.to = request.to;
        // There is no character-mode window to close here, so APP2 alone is pushed back for the
        // screen that opened the dialog. The set-up variant pushes nothing, because it only
        // changes settings.
        sm_ungetkey(APP2);
    }
    return 0;
}

// Printing opens a device, sends the viewer's pages to it, closes it and then spools. Each failure
// gives -1, whether from opening, printing or spooling.
extern "C" int sm_rw_view_print(void) {
    MetafileReader* reader = viewer_reader();
    if (reader == nullptr) return -1;
    // Taken once at the start, so the kind of device, the spooling step and the final message
    // agree even if the setting changes on the way.
    const bool to_file = g_printer.to_file;
    const RwHandle device = rw_printer_device_open(to_file ? RW_PRINTER_TO_FILE : RW_PRINTER_PRINT, nullptr);
    if (device == 0) return -1;
    // The presentation layer brings every open window up to date first.
    if (rw_gui_hook() != nullptr)
        if (ControlHook control = xi_control_hook())
            for (ScreenRecord* s = scr_window_stack().top; s != nullptr; s = s->below)
                control(PI_CTL_BOXES_WALK, 0, s);
    // Without a chosen range, the first and last page of the viewer's document are used; the
    // stored from and to are ignored then.
    const int from = g_printer.range ? g_printer.from : viewer_first_page();
    const int to = g_printer.range ? g_printer.to : viewer_last_page();
    const std::string file = to_file ? g_printer.output : std::string();
    const int result = rw_device_print_metafile(device, reader, from, to);
    // Closed even when printing failed, and before rw_printer_finish, which sends and then removes
    // the file.
    rw_device_close(device);
    // A file the user named is the result itself. It skips rw_printer_finish, which would send it
    // to the spool command and delete it.
    const int spooled = to_file ? 0 : rw_printer_finish();
    if (result != 0 || spooled != 0) return -1;
    // Done: the status line says so until the next key (failures have shown
    // their own messages).
    const std::string done = to_file ? "%MuThe report was written to " + file + "." : "%MuThe report was printed.";
    sm_emsg(done.c_str());
    return 0;
}

extern "C" int sm_rw_view_printer_getoutput(void) {
    g_printer.output = printer_field_text("output");
    sm_ungetkey(CLWIN);
    return 0;
}

extern "C" int sm_rw_view_printer_entry(const char* screen, int flags) {
    (void)screen;
    // An expose call comes when the screen is uncovered again, not when it opens. Filling the
    // fields then would overwrite what the user has typed.
    if ((flags & K_EXPOSE) != 0) return 0;
    printer_put("driver", g_printer.label.empty() ? kGenericPrinter : g_printer.label);
    // Raises the last page to the first, so a stored range of 5 to 0 is offered as 5 to 5.
    if (g_printer.to < g_printer.from) g_printer.to = g_printer.from;
    // Zero means that no range was chosen yet; the field then keeps the content the screen gives
    // it.
    if (g_printer.from > 0) printer_put("frompage", std::to_string(g_printer.from));
    if (g_printer.to > 0) printer_put("topage", std::to_string(g_printer.to));
    select_item("printtofile", 1, g_printer.to_file);
    // Item 1 stands for all pages and item 2 for a range, matching the test in
    // sm_rw_view_printer_ok.
    sm_select("range", g_printer.range ? 2 : 1);
    sm_n_validate("frompage");
    sm_n_validate("topage");
    return 0;
}

namespace {

// A page range of the viewer's document: its pages, the first not after the
// last. Another range is refused with a message and the cursor goes to the
// page to mend; false then.
bool range_accepted(int from, int to) {
    MetafileReader* reader = viewer_reader();
    // Without a document the count is 0, so no range can pass.
    const int count = reader != nullptr ? metafile_page_info(reader, 0) : 0;
    const bool from_in = from >= 1 && from <= count;
    const bool to_in = to >= 1 && to <= count;
    if (from_in && to_in && from <= to) return true;
    const std::string why = !from_in || !to_in
                                ? "The pages are numbered from 1 to " + std::to_string(count) + "."
                                : "The first page comes after the last page.";
    // With 5 pages, 2 to 9 puts the cursor on "topage", since only the last page is wrong. 4 to 2
    // and 0 to 9 put it on "frompage". The cursor moves before the message appears.
    sm_n_gofield(from_in && !to_in ? "topage" : "frompage");
    sm_emsg(why.c_str());
    return false;
}

}  // namespace

extern "C" int sm_rw_view_printer_ok(void) {
    const bool range = sm_isselected("range", 2) == 1;
    const int from = sm_n_intval("frompage");
    const int to = sm_n_intval("topage");
    // Refused before anything is stored. No key is pushed back, so the dialog stays open with the
    // user's entries.
    if (range && !range_accepted(from, to)) return 0;
    g_printer.label = printer_field_text("driver");
    rw_printer_derive(&g_printer);
    // Both page numbers are kept even when all pages are chosen, so the dialog can offer them
    // again next time.
    g_printer.from = from;
    g_printer.to = to;
    g_printer.to_file = sm_isselected("printtofile", 1) == 1;
    g_printer.range = range;
    // Pushed-back keys are read last in, first out: CLWIN closes this dialog first, and APP2 then
    // reaches the screen below. Reversed, the dialog itself would receive APP2.
    sm_ungetkey(APP2);
    sm_ungetkey(CLWIN);
    return 0;
}

extern "C" int sm_rw_view_printer_setup_entry(const char* screen, int flags) {
    (void)screen;
    if ((flags & K_EXPOSE) != 0) return 0;
    // Pipe output is off while the set-up is open, until the user selects it.
    g_printer.pipe_output = 0;
    printer_put("driver", g_printer.label.empty() ? kGenericPrinter : g_printer.label);
    printer_put("device", g_printer.device_file);
    printer_put("spoolfile", g_printer.spool_file);
    // An unset command is not written to the field, so text that the screen itself supplies stays
    // visible.
    if (!g_printer.spool_command.empty()) printer_put("spoolcmd", g_printer.spool_command);
    select_item("usepipe", 1, g_printer.pipe_output != 0);
    select_item("saveonexit", 1, g_printer.save_on_exit != 0);
    sm_validate(PR_CURSCREEN);
    return 0;
}

extern "C" int sm_rw_view_printer_setup_ok(void) {
    g_printer.label = printer_field_text("driver");
    g_printer.device_file = printer_field_text("device");
    g_printer.spool_file = printer_field_text("spoolfile");
    g_printer.spool_command = printer_field_text("spoolcmd");
    g_printer.pipe_output = sm_isselected("usepipe", 1) == 1 ? 1 : 0;
    g_printer.save_on_exit = sm_isselected("saveonexit", 1) == 1 ? 1 : 0;
    // A new label can change the driver, so the derived values are rebuilt before the dialog
    // closes.
    rw_printer_derive(&g_printer);
    sm_ungetkey(CLWIN);
    return 0;
}

extern "C" int sm_rw_view_page_setup(void) {
    // The Windows side offers no page set-up dialog of its own (it answers
    // 0), so the character-mode screen serves in every case.
    if (g_printer.gui && rw_gui_call(RW_GUI_PAGE_SETUP, 0, nullptr) != 0) return 0;
    run_dialog("dodivapl");
    return 0;
}

extern "C" int sm_rw_view_page_setup_entry(const char* screen, int flags) {
    (void)screen;
    if ((flags & K_EXPOSE) != 0) return 0;
    // When no paper is set, the screen's initial choice is adopted as the setting, so the custom
    // size field below has a text to show.
    if (!g_printer.paper.empty()) printer_put("paper_sizes", g_printer.paper);
    else g_printer.paper = printer_field_text("paper_sizes");
    printer_put("custom_size", !g_printer.custom_paper.empty() ? g_printer.custom_paper : g_printer.paper);
    sm_select("GOrient", g_printer.orientation == 1 ? 2 : 1);
    // Duplex 1, 2 and 3 map to items 2, 3 and 4; -1, 0 and other values show item 1.
    // sm_rw_view_page_setup_ok reverses this, so a stored 0 comes back as -1 after OK.
    const int duplex_item = g_printer.duplex == 1 ? 2 : g_printer.duplex == 2 ? 3 : g_printer.duplex == 3 ? 4 : 1;
    sm_select("GDuplex", duplex_item);
    printer_put("lm", g_printer.left);
    printer_put("rm", g_printer.right);
    printer_put("tm", g_printer.top);
    printer_put("bm", g_printer.bottom);
    return 0;
}

extern "C" int sm_rw_view_page_setup_ok(void) {
    // A field that fails validation stops the whole step: no setting changes, and the screen stays
    // open.
    if (sm_validate(PR_CURSCREEN) != 0) return -2;
    g_printer.paper = printer_field_text("paper_sizes");
    // A custom size is kept only with the "Custom" paper. Choosing a listed paper clears it, so a
    // later opening shows the listed size in that field.
    g_printer.custom_paper = g_printer.paper == kCustomPaper ? printer_field_text("custom_size") : "";
    g_printer.left = printer_field_text("lm");
    g_printer.right = printer_field_text("rm");
    g_printer.top = printer_field_text("tm");
    g_printer.bottom = printer_field_text("bm");
    g_printer.orientation = selected_item("GOrient", 2) != 1 ? 1 : 0;
    const int duplex_item = selected_item("GDuplex", 4);
    g_printer.duplex = duplex_item == 2 ? 1 : duplex_item == 3 ? 2 : duplex_item == 4 ? 3 : -1;
    rw_printer_derive(&g_printer);
    sm_ungetkey(CLWIN);
    return 0;
}
