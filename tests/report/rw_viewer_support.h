// Shared set-up of the report viewer's and the printer's tests: the report
// writer started with its library, a scripted terminal with a character-cell
// display, the menu manager and a base screen, and metafiles of numbered
// pages.
#pragma once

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
#include "foundation/video.h"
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
#include "rw_output_support.h"
#include "screens/msgline.h"
#include "screens/screenrec.h"
#include "screens/test_display_support.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_menu.h"
#include "sm_msg.h"
#include "sm_rw.h"
#include "sm_window.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"
#include "test_rw_support.h"

namespace rw_test {


// A page of 64 columns by 16 lines in cells of 144 by 240 twips, without
// margins.
inline PageSettings small_page(int lines = 16) {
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
inline void write_pages(const std::string& path, int pages, int lines = 16) {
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

// The graphics string of the xterm video file.
constexpr const char* kGraphics = "        \x80\x81\x82\x83 \x84 \x85";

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
        // The line-drawing characters of the terminal's video file.
        video_entry_set(VID_GRAPHICS, kGraphics);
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
    // Whether a display text of the viewer screen holds the text.
    static bool shows(const std::string& text) {
        ScreenRecord* viewer = scr_window_find_by_name("dodiva", 0);
        if (viewer == nullptr) return false;
        for (TextArea* t = viewer->texts; t != nullptr; t = t->next)
            if (std::string(t->text).find(text) != std::string::npos) return true;
        return false;
    }
    std::unique_ptr<rw_test::MessageCapture> messages_;
    ost_test::TempDir dir_;
    ost_test::ScriptTerminal term_;
};

}  // namespace rw_test
