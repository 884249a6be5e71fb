// The run-report dialog and the Report menu: the item on the system menu
// bar, the command texts the dialog builds, the report list of a file, the
// file box's choice and what the shut-down releases.
#include <gtest/gtest.h>

#include <unistd.h>

#include "interaction/selgroup.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "report/rwdialog.h"
#include "report/rwobject.h"
#include "rw_viewer_support.h"
#include "screens/filebox.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_lib.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "support/newlibrary.h"
#include "support/reportbuilder.h"

namespace {

using ost_test::ReportBuilder;
using rw_test::RwViewerTest;

constexpr int kDropDownData = 150;

class RwDialogTest : public RwViewerTest {
protected:
    void SetUp() override {
        RwViewerTest::SetUp();
        library_ = ost_test::open_new_library(dir_.file("reports.lib"));
        ASSERT_GT(library_, 0);
    }
    // A report screen "sales" with the reports "monthly" and "yearly", each
    // printing one line.
    void save_sales() {
        ReportBuilder b("sales", 12, 40);
        // The row above a layout box named after the area prints.
        b.screen().label(0, 0, "Sales of the month");
        b.screen().box(1, 0, 1, 39).box_flags(BOX_LAYOUT).attr(EDIT_CODE_NAME, "line");
        for (const char* name : {"monthly", "yearly"}) {
            RwObject* instance = b.detail(b.format(b.report(name)), 5, 0, "");
            b.statement(instance, 0, 20, "line");
        }
        rw_hooks_install();
        ost_test::ScreenPtr screen = b.build();
        ASSERT_EQ(sm_l_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, screen.get()), library_, "sales"), 0);
    }
    static std::string item_name(int number) {
        const char* name = sm_mnitem_get_str(MNL_APPLIC, "smsysmen", "sm_main_menu", number, MNI_NAME);
        return name != nullptr ? name : "";
    }
    int library_ = 0;
};

TEST_F(RwDialogTest, ReportStandsBeforeExitOnTheSystemMenuBar) {
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, "smsysmen"), 0);
    const int before = sm_menu_get_int(MNL_APPLIC, "smsysmen", "sm_main_menu", MN_NUM_ITEMS);
    rw_dialog_init();
    const int items = sm_menu_get_int(MNL_APPLIC, "smsysmen", "sm_main_menu", MN_NUM_ITEMS);
    ASSERT_EQ(items, before + 1);
    EXPECT_EQ(item_name(items - 2), "rwmenu");
    EXPECT_EQ(item_name(items - 1), "sm_exit");
    EXPECT_STREQ(sm_n_mnitem_get_str(MNL_APPLIC, "smsysmen", "sm_main_menu", "rwmenu", MNI_LABEL), "Report");
    EXPECT_STREQ(sm_n_mnitem_get_str(MNL_APPLIC, "smsysmen", "sm_main_menu", "rwmenu", MNI_SUBMENU), "smrwapp");
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "smsysmen", "sm_main_menu", "rwmenu", MNI_ACTIVE), 1);
}

struct CommandCase {
    const char* what;
    RwBrowseChoices choices;
    const char* want;
    int want_mode;
};
const CommandCase kCommandCases[] = {
    {"the first report viewed", {"sales", "(main)", 0, 0, {}}, "\"sales\" view", 1},
    {"a report with arguments, no warnings, printed", {"sales", "monthly", 1, 2, {"a", "b"}},
     "\"sales!monthly(a,b)\" nowarnings print", 2},
    {"printed to a file", {"sales", "", 0, 3, {}}, "\"sales\" printtofile", 3},
    {"a file name with a blank", {"my sales", "yearly", 0, 1, {}}, "\"'my sales'!yearly\" view", 1},
    {"no file: a report screen of the libraries", {"", "monthly", 0, 1, {}}, "\"monthly\" view", 1},
    {"no file and the first report", {"", "(main)", 0, 1, {}}, "", 1},
};

TEST_F(RwDialogTest, TheCommandTextOfTheChoices) {
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(c.what);
        RwBrowseChoices choices = c.choices;
        EXPECT_EQ(rw_browse_command(&choices), c.want);
        EXPECT_EQ(choices.send_mode, c.want_mode);
    }
}

TEST_F(RwDialogTest, TheReportListHoldsMainAndTheReportsOfTheFile) {
    save_sales();
    ASSERT_EQ(sm_r_window("brwbin", 2, 2), 0);
    sm_n_putfield("smrwfile", "sales");
    sm_rw_browse_dropdown();
    const ObjectId list = sm_prop_id("smrwrpt");
    std::vector<std::string> items;
    for (int n = 1; n <= 3; ++n) {
        const char* item = sm_prop_get_m_str(list, kDropDownData, n);
        items.push_back(item != nullptr ? item : "");
    }
    EXPECT_EQ(items, (std::vector<std::string>{"(main)", "monthly", "yearly"}));
    EXPECT_STREQ(sm_n_fptr("smrwrpt"), "(main)");
}

// The report list is named with the dialog's window, so it is the dialog's
// list that is filled and read also while another window (the arguments)
// stands over the dialog.
TEST_F(RwDialogTest, TheReportListIsTheDialogsEvenUnderAnotherWindow) {
    save_sales();
    ASSERT_EQ(sm_r_window("brwbin", 2, 2), 0);
    sm_n_putfield("smrwfile", "sales");
    sm_rw_browse_dropdown();
    sm_n_putfield("smrwrpt", "yearly");
    ASSERT_EQ(sm_r_window("smrwargs", 4, 4), 0);
    // No file field here: the list offers the open libraries' report screens
    // and the first of them is chosen, in the dialog's list.
    sm_rw_browse_dropdown();
    EXPECT_STREQ(scr_current()->name, "smrwargs");
    EXPECT_STREQ(sm_n_fptr("smrwrpt@brwbin"), "sales");
    EXPECT_STREQ(sm_prop_get_m_str(sm_prop_id("smrwrpt@brwbin"), kDropDownData, 2), "sales");
    sm_close_window();
    EXPECT_STREQ(scr_current()->name, "brwbin");
    sm_close_window();
}

TEST_F(RwDialogTest, TheDialogRunsTheChosenReportIntoTheViewer) {
    save_sales();
    ASSERT_EQ(sm_r_window("brwbin", 2, 2), 0);
    sm_n_putfield("smrwfile", "sales");
    sm_rw_browse_dropdown();
    sm_n_putfield("smrwrpt", "yearly");
    sm_select("sendgrp", 1);   // View
    EXPECT_EQ(sm_rw_browse_run(""), 0);
    EXPECT_EQ(rw_browse_choices().file, "sales");
    EXPECT_EQ(rw_browse_choices().report, "yearly");
    EXPECT_EQ(rw_browse_choices().send_mode, 1);
    ASSERT_NE(scr_current(), nullptr);
    EXPECT_STREQ(scr_current()->name, "dodiva");
    run_pushed_keys();
    EXPECT_EQ(message_line(), "Page 1 of 1");
    EXPECT_TRUE(shows("Sales of the month"));
    EXPECT_EQ(scr_window_find_by_name("brwbin", 0), nullptr);
    // Closed, the viewer leaves the message line as it was before the run,
    // not the text shown while the report was made.
    sm_rw_view_menu("file_exit");
    EXPECT_EQ(scr_window_find_by_name("dodiva", 0), nullptr);
    EXPECT_EQ(message_line(), "");
}

// A library chosen as the report file: the list holds its report screens,
// the first chosen, and the run opens the library for the screen. The
// library is not one of the open ones.
TEST_F(RwDialogTest, ALibraryChosenListsItsReportScreensAndRunsTheChosenOne) {
    save_sales();
    ASSERT_EQ(sm_l_close(library_), 0);
    library_ = 0;
    const std::string file = dir_.file("reports.lib");
    ASSERT_EQ(sm_r_window("brwbin", 2, 2), 0);
    sm_n_putfield("smrwfile", file.c_str());
    sm_rw_browse_dropdown();
    const ObjectId list = sm_prop_id("smrwrpt");
    std::vector<std::string> items;
    for (int n = 1; n <= 3; ++n) {
        const char* item = sm_prop_get_m_str(list, kDropDownData, n);
        items.push_back(item != nullptr ? item : "");
    }
    EXPECT_EQ(items, (std::vector<std::string>{"(main)", "sales", ""}));
    EXPECT_STREQ(sm_n_fptr("smrwrpt"), "sales");
    sm_select("sendgrp", 1);   // View
    EXPECT_EQ(sm_rw_browse_run(""), 0);
    EXPECT_EQ(rw_browse_choices().file, file);
    EXPECT_EQ(rw_browse_choices().report, "sales");
    ASSERT_NE(scr_current(), nullptr);
    EXPECT_STREQ(scr_current()->name, "dodiva");
    run_pushed_keys();
    EXPECT_EQ(message_line(), "Page 1 of 1");
    EXPECT_TRUE(shows("Sales of the month"));
    sm_rw_view_menu("file_exit");
    // The command names the library and its screen; the library alone runs
    // its first report screen.
    for (const std::string& command : {"\"" + file + "!sales\" view", "\"" + file + "\" view"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(sm_rw_runreport(command.c_str()), 0);
        ASSERT_NE(scr_current(), nullptr);
        EXPECT_STREQ(scr_current()->name, "dodiva");
        run_pushed_keys();
        EXPECT_TRUE(shows("Sales of the month"));
        sm_rw_view_menu("file_exit");
    }
}

TEST_F(RwDialogTest, ARunWithViewShowsItsPagesAndClosingTheViewerEndsItQuietly) {
    save_sales();
    // The run shows the viewer as it goes; the viewer stays on top.
    EXPECT_EQ(sm_rw_runreport("sales!monthly view"), 0);
    ASSERT_NE(scr_current(), nullptr);
    EXPECT_STREQ(scr_current()->name, "dodiva");
    run_pushed_keys();
    EXPECT_EQ(message_line(), "Page 1 of 1");
    EXPECT_TRUE(shows("Sales of the month"));
    sm_rw_view_menu("file_exit");
    // Closed while the run ends: stop code 4, and the run answers 0.
    term_.key(EXIT);
    EXPECT_EQ(sm_rw_runreport("sales!yearly view"), 0);
    EXPECT_EQ(term_.pending_input(), 0u);
    EXPECT_EQ(scr_window_find_by_name("dodiva", 0), nullptr);
}

TEST_F(RwDialogTest, AFileChosenWithoutADirectoryGetsTheCurrentOne) {
    dir_.write("sales.lib", std::string_view("x"));
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    ASSERT_EQ(sm_r_window("brwbin", 2, 2), 0);
    term_.type("sales.lib");
    term_.key(XMIT);
    sm_rw_browse_filebox("*.lib", "Report file");
    const std::string chosen = sm_n_fptr("smrwfile") != nullptr ? sm_n_fptr("smrwfile") : "";
    char* here = getcwd(nullptr, 0);
    EXPECT_EQ(chosen, std::string(here) + "/sales.lib");
    std::free(here);
    ASSERT_EQ(chdir(cwd), 0);
    std::free(cwd);
}

std::vector<int> g_modes;
int note_mode_at_key(int key) {
    g_modes.push_back(sm_mode_word);
    return key;
}
int open_the_file_box(const char*) {
    g_modes.push_back(sm_mode_word);
    char name[260] = "";
    sm_filebox(name, sizeof name, ".", "*.lib", "Report file", 0);
    g_modes.push_back(sm_mode_word);
    return 0;
}

TEST_F(RwDialogTest, TheModeWordIsSetWhileAReportRunsAndClearedInTheFileBox) {
    ReportBuilder b("boxed", 6, 40);
    b.screen().label(0, 0, "Line");
    b.screen().box(1, 0, 1, 39).box_flags(BOX_LAYOUT).attr(EDIT_CODE_NAME, "line");
    RwObject* instance = b.detail(b.format(b.report("r")), 5, 0, "");
    b.statement(instance, 0, 23, "open_the_file_box");
    b.statement(instance, 0, 20, "line");
    rw_hooks_install();
    ost_test::ScreenPtr screen = b.build();
    ASSERT_EQ(sm_l_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, screen.get()), library_, "boxed"), 0);
    InstalledFunction controls[] = {
        {"open_the_file_box", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(open_the_file_box)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    InstalledFunction key_change{"note_mode", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(note_mode_at_key)),
                                 0, 0, 0, 0};
    count = 1;
    sm_install(IK_KEY_CHANGE, &key_change, &count);
    g_modes.clear();
    term_.key(EXIT);   // leaves the file box
    const std::string out = dir_.file("boxed.txt");
    EXPECT_EQ(sm_rw_runreport(("boxed driver=text overwrite output=" + out).c_str()), 0);
    count = 0;
    sm_install(IK_KEY_CHANGE, nullptr, &count);
    // Before the box, at the box's key, after the box.
    ASSERT_GE(g_modes.size(), 3u);
    EXPECT_EQ(g_modes.front(), 1);
    EXPECT_EQ(g_modes[1], 0);
    EXPECT_EQ(g_modes.back(), 1);
    EXPECT_EQ(sm_mode_word, 0);
}

// Started with the flag, the dialog runs the report screen that is current:
// it is hidden and loses the control string of key 0x7fff, the viewer the
// run leaves answers its keys until it is closed, and CLAPP is pushed.
TEST_F(RwDialogTest, StartedWithTheFlagTheCurrentReportScreenIsRun) {
    constexpr int kHidden = 123;
    save_sales();
    ASSERT_EQ(sm_r_window("sales", 0, 0), 0);
    ScreenRecord* sales = scr_current();
    ASSERT_EQ(sm_putxctrl(0x7fff, "^nop", 0), 0);
    rw_browse_choices() = RwBrowseChoices{};
    rw_browse_choices().report = "yearly";
    // Typed after the run: read by the viewer's key loop.
    term_.key_at(60000, EXIT);
    EXPECT_EQ(sm_rw_browse_start(1), 0);
    EXPECT_EQ(rw_browse_choices().file, "sales");
    EXPECT_EQ(rw_browse_choices().send_mode, 1);
    EXPECT_EQ(term_.pending_input(), 0u);
    EXPECT_EQ(scr_window_find_by_name("dodiva", 0), nullptr);
    ASSERT_EQ(scr_current(), sales);
    EXPECT_EQ(sm_prop_get_int(PR_CURSCREEN, kHidden), 1);
    const char* control = sm_getxctrl(0x7fff, 0);
    EXPECT_TRUE(control == nullptr || *control == '\0');
    EXPECT_EQ(sm_getkey(), CLAPP);
}

// The arguments screen shows the saved arguments with their escapes taken
// off, and saves what it holds with double quotes and backslashes escaped.
TEST_F(RwDialogTest, ArgumentsAreShownPlainAndSavedEscaped) {
    rw_browse_choices().arguments = {"say \\\"hi\\\"", "a\\\\b"};
    const int windows = scr_window_count();
    ASSERT_EQ(sm_r_window("smrwargs", 2, 2), 0);
    EXPECT_STREQ(sm_i_fptr("args", 1), "say \"hi\"");
    EXPECT_STREQ(sm_i_fptr("args", 2), "a\\b");
    sm_i_putfield("args", 3, "x\"y");
    EXPECT_EQ(sm_rw_browse_args_save(), 0);
    EXPECT_EQ(scr_window_count(), windows);
    EXPECT_EQ(rw_browse_choices().arguments,
              (std::vector<std::string>{"say \\\"hi\\\"", "a\\\\b", "x\\\"y"}));
    RwBrowseChoices choices{"sales", "monthly", 0, 2, rw_browse_choices().arguments};
    EXPECT_EQ(rw_browse_command(&choices), "\"sales!monthly(say \\\"hi\\\",a\\\\b,x\\\"y)\" print");
}

std::vector<std::string> g_editor_hook_texts;
int editor_hook(const char* text) {
    g_editor_hook_texts.push_back(text != nullptr ? text : "");
    return 0;
}

// In the screen manager's editor state the dialog's entry and its run are
// the editor's: the entry tells the control function "sm_rw_editor_hook"
// (0) and leaves the file field to it, and the run tells it (1) in place of
// running the report. Outside the editor the hook is not called.
TEST_F(RwDialogTest, InTheEditorTheEntryAndTheRunGoToTheEditorHook) {
    save_sales();
    InstalledFunction hook{"sm_rw_editor_hook", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(editor_hook)),
                           0, 0, 0, 0};
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, &hook, &count);
    struct Case {
        const char* what;
        int editor;
        std::vector<std::string> entry_calls;
        const char* file_shown;
    };
    const Case cases[] = {
        {"outside the editor", 0, {}, "sales"},
        {"in the editor", 1, {"sm_rw_editor_hook 0"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_editor_hook_texts.clear();
        rw_browse_choices() = RwBrowseChoices{"sales", "yearly", 1, 2, {}};
        const int editor = sm_iset(I_INXFORM, c.editor);
        const int windows = scr_window_count();
        // The editor opens the dialog as "brwprv", the Report menu as "brwbin".
        const char* dialog = c.editor != 0 ? "brwprv" : "brwbin";
        ASSERT_EQ(sm_r_window(dialog, 2, 2), 0);
        EXPECT_EQ(g_editor_hook_texts, c.entry_calls);
        EXPECT_STREQ(sm_n_fptr("smrwfile"), c.file_shown);
        EXPECT_EQ(sm_isselected("nowarnings", 1), 1);
        EXPECT_EQ(sm_isselected("sendgrp", 2), 1);
        if (c.editor != 0) {
            // The run saves the choices, closes the dialog and hands over.
            g_editor_hook_texts.clear();
            sm_n_putfield("smrwfile", "sales");
            sm_rw_browse_dropdown();
            sm_n_putfield("smrwrpt", "monthly");
            sm_deselect("nowarnings", 1);
            sm_select("sendgrp", 3);
            sm_rw_browse_run("");
            EXPECT_EQ(g_editor_hook_texts, (std::vector<std::string>{"sm_rw_editor_hook 1"}));
            EXPECT_EQ(rw_browse_choices().file, "sales");
            EXPECT_EQ(rw_browse_choices().report, "monthly");
            EXPECT_EQ(rw_browse_choices().no_warnings, 0);
            EXPECT_EQ(rw_browse_choices().send_mode, 3);
            EXPECT_EQ(scr_window_count(), windows);
            EXPECT_EQ(scr_window_find_by_name(dialog, 0), nullptr);
        } else {
            sm_close_window();
        }
        sm_iset(I_INXFORM, editor);
    }
    count = 0;
    sm_install(IK_CONTROL_FUNCS, nullptr, &count);
}

// In the editor the report list is made from the report screen the editor
// has open, as it stands, not from the copy in the library.
TEST_F(RwDialogTest, InTheEditorTheReportListComesFromTheOpenScreen) {
    save_sales();
    ASSERT_EQ(sm_r_window("sales", 0, 0), 0);
    ScreenRecord* sales = scr_current();
    RwObject* first = rw_tree_root(sales);
    ASSERT_NE(first, nullptr);
    rw_cobj_set_name(first, "draft");   // changed in the editor, not saved
    struct Case {
        const char* what;
        int editor;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"in the editor: the open screen", 1, {"(main)", "draft", "yearly"}},
        {"outside the editor: the library's screen", 0, {"(main)", "monthly", "yearly"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int editor = sm_iset(I_INXFORM, c.editor);
        const int windows = scr_window_count();
        const char* dialog = c.editor != 0 ? "brwprv" : "brwbin";
        ASSERT_EQ(sm_r_window(dialog, 2, 2), 0);
        sm_n_putfield("smrwfile", "sales");
        sm_rw_browse_dropdown();
        const ObjectId list = sm_prop_id(c.editor != 0 ? "smrwrpt@brwprv" : "smrwrpt@brwbin");
        std::vector<std::string> items;
        for (int n = 1; n <= 3; ++n) {
            const char* item = sm_prop_get_m_str(list, kDropDownData, n);
            items.push_back(item != nullptr ? item : "");
        }
        EXPECT_EQ(items, c.items);
        EXPECT_STREQ(scr_current()->name, dialog);
        sm_close_window();
        EXPECT_EQ(scr_window_count(), windows);
        EXPECT_EQ(scr_current(), sales);
        sm_iset(I_INXFORM, editor);
    }
}

TEST_F(RwDialogTest, TheShutDownReleasesTheMenusTheChoicesAndTheLibrary) {
    rw_browse_choices().file = "sales";
    rw_browse_choices().arguments = {"a"};
    ASSERT_GE(rw_syslib_number(), 0);
    rw_event_callback(RW_EV_SHUTDOWN, 0, nullptr);
    for (const char* script : {"rwedmenu", "dodivamn"}) {
        SCOPED_TRACE(script);
        EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, script, script[0] == 'r' ? "smrwapp" : "meta_view", MN_NUM_ITEMS), -1);
    }
    EXPECT_TRUE(rw_browse_choices().file.empty());
    EXPECT_TRUE(rw_browse_choices().arguments.empty());
    EXPECT_LT(rw_syslib_number(), 0);
}

}  // namespace
