// The report viewer in a terminal: metafile pages drawn in character cells on
// the viewer screen "dodiva", page turning and scrolling, the menu of the
// character drawing, metafile playback into the viewer, and Save as.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/executive.h"
#include "foundation/lib8.h"
#include "foundation/msgdisplay.h"
#include "foundation/setup.h"
#include "interaction/inputtimer.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "interaction/menumgr.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwmetafile.h"
#include "report/rwservice.h"
#include "report/rwviewer.h"
#include "screens/msgline.h"
#include "screens/test_display_support.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_keysource.h"
#include "sm_keys.h"
#include "sm_msg.h"
#include "sm_menu.h"
#include "sm_rw.h"
#include "sm_window.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"
#include "rw_output_support.h"
#include "test_rw_support.h"

namespace {

using rw_test::emit;
using rw_test::end_band;
using rw_test::text_item;

// A page of 64 columns by 16 lines in cells of 144 by 240 twips, without
// margins.
PageSettings small_page(int lines = 16) {
    PageSettings page;
    rw_page_settings_clear(&page);
    page.orientation = 0;
    page.duplex = 1;
    page.width = 64 * 144;
    page.height = lines * 240;
    page.left = page.right = page.top = page.bottom = 0;
    page.char_width = 144;
    page.line_height = 240;
    return page;
}

// Writes a metafile of the given pages; page n holds "Page n" at column 2 of
// its first line and "Item n" at column 10 of its third.
void write_pages(const std::string& path, int pages, int lines = 16) {
    PageSettings page = small_page(lines);
    const RwHandle device = rw_device_open_named("rwmetafile", path.c_str(), nullptr, 0, &page, nullptr, nullptr);
    ASSERT_NE(device, 0u);
    for (int n = 1; n <= pages; ++n) {
        const std::string head = "Page " + std::to_string(n);
        const std::string item = "Item " + std::to_string(n);
        emit(device, text_item(head.c_str(), 200, 0));
        end_band(device, 240);
        end_band(device, 480);
        emit(device, text_item(item.c_str(), 1000, 0));
        end_band(device, 720);
        rw_device_end_page(device);
    }
    rw_device_close(device);
}

class RwViewerTest : public rw_test::RwTest {
protected:
    void SetUp() override {
        RwTest::SetUp();
        messages_ = std::make_unique<rw_test::MessageCapture>();
        rw_error_reset();
        mnu_reset();
        mnu_hook_set(mnu_manager);
        exec_screen_hook_install();   // the screens' control strings
        msg_no_display = 0;           // the viewer shows its page on the message line
        kv_lib8_register();
        const char* base = std::getenv("OST_BASE_DIR");
        ASSERT_NE(base, nullptr);
        setup_table_reset();
        setup_preset_set(SP_SMBASE, base);
        ASSERT_EQ(rw_init(), 0);
        ASSERT_GE(sm_l_open_syslib((std::string(base) + "/ostrun5.lib").c_str()), 0);   // the message box
        setup_table_reset();
        ASSERT_EQ(key_tables_init(), 0);
        display_test::load_video(display_test::test_video(24, 80));
        term_.install();
        scr_image_buffers_alloc();
        inp_input_reset();
        const std::string form = ost_test::ScreenBuilder("base", 20, 70).write(dir_, "base.scr");
        ASSERT_EQ(sm_r_window(form.c_str(), 0, 0), 0);
    }
    void TearDown() override {
        inp_input_reset();
        rw_event_callback(RW_EV_SHUTDOWN, 0, nullptr);
        term_.uninstall();
        inp_timers_free();
        messages_.reset();
        rw_error_reset();
        rw_drivers_init();
        RwTest::TearDown();
        mnu_reset();
        mnu_hook_set(nullptr);
        video_free();
    }
    // Runs the keys the viewer pushed back (redraws, page keys) through
    // their control strings on the current screen, as the executive does.
    void run_pushed_keys() {
        while (inp_pushback_depth() > 0) {
            const int key = sm_getkey();
            const char* control = sm_getxctrl(key, 0);
            if (control != nullptr && *control != '\0') exec_control_string(control);
            else if (key == CLWIN || key == EXIT) sm_close_window();
        }
        sm_flush();
    }
    void view(const std::string& command) {
        ASSERT_EQ(sm_rw_play_metafile(command.c_str()), 0);
        run_pushed_keys();
    }
    void menu(const char* command) {
        sm_rw_view_menu(command);
        run_pushed_keys();
    }
    // The routing bits of a key.
    static int route(int key) {
        const int bits = sm_keyoption(key, KEY_ROUTING, 0);
        sm_keyoption(key, KEY_ROUTING, bits);
        return bits & KEY_ROUTE_BITS;
    }
    static std::string message_line() {
        int attribute = 0;
        const char* text = msgl_current(&attribute);
        return text != nullptr ? text : "";
    }
    // The display text of the viewer screen at a line and column, "" when none.
    static std::string text_at(int line, int column) {
        ScreenRecord* viewer = scr_window_find_by_name("dodiva", 0);
        if (viewer == nullptr) return "";
        for (TextArea* t = viewer->texts; t != nullptr; t = t->next)
            if (t->line == line && t->column == column) return t->text;
        return "";
    }
    std::unique_ptr<rw_test::MessageCapture> messages_;
    ost_test::TempDir dir_;
    ost_test::ScriptTerminal term_;
};

TEST_F(RwViewerTest, ShowsTheFirstPageInCharacterCells) {
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    view(file + " view");
    ASSERT_NE(scr_current(), nullptr);
    EXPECT_STREQ(scr_current()->name, "dodiva");
    EXPECT_EQ(message_line(), "Page 1 of 10");
    // Column: x / 100 + the item's offset + 1; line: band / line height + 1.
    EXPECT_EQ(text_at(1, 3), "Page 1");
    EXPECT_EQ(text_at(3, 11), "Item 1");
    // The window is the page and a cell of border around it.
    EXPECT_EQ(scr_current()->lines, 18);
    EXPECT_EQ(scr_current()->columns, 66);
    // What the terminal shows, inside the border.
    EXPECT_NE(term_.line(1).find("Page 1"), std::string::npos);
}

struct TurnCase {
    const char* what;
    std::vector<const char*> commands;
    int viewpage;   // -1: no page typed
    int want;
};
const TurnCase kTurnCases[] = {
    {"next", {"view_nextpage"}, -1, 2},
    {"next twice", {"view_nextpage", "view_nextpage"}, -1, 3},
    {"previous on the first page", {"view_prevpage"}, -1, 1},
    {"last", {"view_lastpage"}, -1, 10},
    {"next on the last page", {"view_lastpage", "view_nextpage"}, -1, 10},
    {"first after last", {"view_lastpage", "view_firstpage"}, -1, 1},
    {"previous after last", {"view_lastpage", "view_prevpage"}, -1, 9},
    {"page 4 typed", {}, 4, 4},
    {"page 0 typed", {"view_lastpage"}, 0, 1},
    {"a page past the end typed", {}, 99, 10},
};

TEST_F(RwViewerTest, TurnsPages) {
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    for (const TurnCase& c : kTurnCases) {
        SCOPED_TRACE(c.what);
        view(file + " view");
        for (const char* command : c.commands) menu(command);
        if (c.viewpage >= 0) {
            ASSERT_EQ(sm_r_window("dodivagp", 3, 20), 0);
            sm_n_putfield("viewpage", std::to_string(c.viewpage).c_str());
            menu("view_page");
            EXPECT_STREQ(scr_current()->name, "dodiva");   // the page window closed
        }
        const std::string want = "Page " + std::to_string(c.want);
        EXPECT_EQ(message_line(), want + " of 10");
        EXPECT_EQ(text_at(1, 3), want);
        menu("file_exit");
        EXPECT_EQ(scr_window_find_by_name("dodiva", 0), nullptr);
    }
}

TEST_F(RwViewerTest, ThePageKeysTurnPagesThroughTheScreensControlStrings) {
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    view(file + " view");
    sm_ungetkey(SPGU);
    run_pushed_keys();
    EXPECT_EQ(message_line(), "Page 2 of 10");
    sm_ungetkey(EMOH);
    run_pushed_keys();
    EXPECT_EQ(message_line(), "Page 10 of 10");
    sm_ungetkey(SPGD);
    run_pushed_keys();
    EXPECT_EQ(message_line(), "Page 9 of 10");
}

TEST_F(RwViewerTest, ThePlaybackRangeNarrowsThePages) {
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    view(file + " view frompage=3 topage=5");
    EXPECT_EQ(message_line(), "Page 3 of 5");
    EXPECT_EQ(text_at(1, 3), "Page 3");
    menu("view_firstpage");
    EXPECT_EQ(text_at(1, 3), "Page 3");
    menu("view_lastpage");
    EXPECT_EQ(message_line(), "Page 5 of 5");
    EXPECT_EQ(text_at(1, 3), "Page 5");
}

TEST_F(RwViewerTest, TheCharacterMenuHasNoZoomItems) {
    for (const char* item : {"view_zoomfull", "view_actsize"}) {
        SCOPED_TRACE(item);
        EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "dodivamn", "meta_view", item, MNI_ACTIVE), -1);
        EXPECT_EQ(sm_menu_bar_error(), MNERR_ITEM);
    }
    EXPECT_GE(sm_n_mnitem_get_int(MNL_APPLIC, "dodivamn", "meta_view", "view_nextpage", MNI_ACTIVE), 0);
    EXPECT_EQ(viewer_zoom_mode(), RW_ZOOM_ACTUAL);
}

TEST_F(RwViewerTest, ScrollingGoesOnAtTheNextAndPreviousPage) {
    const std::string file = dir_.file("long.rwm");
    write_pages(file, 3, 60);   // 60 lines: taller than the terminal
    view(file + " view");
    const int visible = sm_inquire(SC_VNLINE);
    ASSERT_LT(visible, 62);
    EXPECT_EQ(sm_inquire(SC_VOLINE), 0);
    menu("view_scrolldown");
    EXPECT_EQ(sm_inquire(SC_VOLINE), visible);
    EXPECT_EQ(message_line(), "Page 1 of 3");
    // Down to the end, then past it: the next page from its top.
    while (sm_inquire(SC_VOLINE) + visible < 62) menu("view_scrolldown");
    menu("view_scrolldown");
    EXPECT_EQ(message_line(), "Page 2 of 3");
    EXPECT_EQ(sm_inquire(SC_VOLINE), 0);
    // Up past the top: the previous page at its end.
    menu("view_scrollup");
    EXPECT_EQ(message_line(), "Page 1 of 3");
    EXPECT_EQ(sm_inquire(SC_VOLINE), 62 - visible);
}

TEST_F(RwViewerTest, AFileThatIsNotAMetafileKeepsTheOpenOne) {
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    const std::string other = dir_.write("notes.rwm", std::string_view("not a metafile"));
    view(file + " view");
    menu("view_nextpage");
    msg_no_display = 1;   // the message box's text goes to the error output
    static std::string printed;
    printed.clear();
    const sm_err_print_hook saved = err_print_set_hook([](const char* text, int) {
        printed += text;
        return 0;
    });
    viewer_show(nullptr, other.c_str(), 2);
    err_print_set_hook(saved);
    msg_no_display = 0;
    EXPECT_NE(printed.find("Unrecognized File Format !"), std::string::npos);
    ASSERT_NE(viewer_reader(), nullptr);
    EXPECT_EQ(metafile_page_info(viewer_reader(), 0), 10);
}

TEST_F(RwViewerTest, LeavingTheViewerGivesBackTheScreenAndTheMessageLine) {
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    sm_d_msg_line("before", 7);
    const int route_before = route(SPGU);
    view(file + " view");
    EXPECT_EQ(message_line(), "Page 1 of 10");
    EXPECT_EQ(route(SPGU), KEY_RETURN);   // the viewer's page key
    menu("file_exit");
    EXPECT_NE(std::string(scr_current()->name).find("base.scr"), std::string::npos);
    EXPECT_EQ(message_line(), "before");
    EXPECT_EQ(viewer_reader(), nullptr);
    EXPECT_EQ(route(SPGU), route_before);   // the page keys are the editor's again
}

}  // namespace

// ---- Preview while a report is written --------------------------------------------------

namespace {

class RwPreviewTest : public RwViewerTest {
protected:
    // A metafile device without output file: the preview file the viewer shows.
    RwHandle open_preview() {
        PageSettings page = small_page();
        return rw_device_open_named("rwmetafile", nullptr, nullptr, 0, &page, nullptr, nullptr);
    }
    static int item(RwHandle device, const char* text) {
        OutputItem it = text_item(text, 200, 0);
        const int result = rw_device_emit_item(device, &it, nullptr);
        rw_item_free(&it);
        return result;
    }
};

TEST_F(RwPreviewTest, ThePagesShowWhileTheyAreWritten) {
    const RwHandle device = open_preview();
    ASSERT_NE(device, 0u);
    ASSERT_NE(viewer_reader(), nullptr);
    EXPECT_EQ(item(device, "First"), 0);
    EXPECT_EQ(rw_device_end_page(device), 0);
    EXPECT_EQ(item(device, "Second"), 0);   // the first page ends in the file
    EXPECT_EQ(message_line(), "Page 1 of 1 (Running...)");
    EXPECT_EQ(scr_window_find_by_name("dodiva", 0), nullptr);   // set aside while the run goes on
    rw_device_close(device);
    // The run is over: the viewer stays on top with every page.
    ASSERT_NE(scr_current(), nullptr);
    EXPECT_STREQ(scr_current()->name, "dodiva");
    EXPECT_EQ(message_line(), "Page 1 of 2");
    menu("view_nextpage");
    EXPECT_EQ(text_at(1, 3), "Second");
    menu("file_exit");
    EXPECT_EQ(viewer_reader(), nullptr);
}

TEST_F(RwPreviewTest, ClosingTheViewerStopsTheRun) {
    const RwHandle device = open_preview();
    ASSERT_NE(device, 0u);
    EXPECT_EQ(item(device, "First"), 0);
    rw_device_end_page(device);
    term_.key(EXIT);   // read by the poll after the page
    EXPECT_NE(item(device, "Second"), 0);
    EXPECT_EQ(rw_error_worst() >> 24, 4u);
    EXPECT_EQ(scr_window_find_by_name("dodiva", 0), nullptr);
    rw_device_close(device);
    rw_error_reset();
}

}  // namespace
