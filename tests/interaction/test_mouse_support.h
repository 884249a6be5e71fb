// What the mouse tests share: a display with a status line and a key-label
// line, the key tables, a scripted mouse and a form; and a helper that reads
// one mouse event through the hook's key translation.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/keyfile.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "interaction/mouse.h"
#include "pi/pihooks.h"
#include "screens/screenrec.h"
#include "screens/test_display_support.h"
#include "sm_keys.h"
#include "support/scriptmouse.h"

namespace mouse_test {

using ost_test::ScreenBuilder;
using ost_test::ScriptMouse;

// A 25-line, 80-column terminal whose last two lines are the status line (23)
// and the key-label line (24), with a 20-line form at the top.
class MouseTest : public display_test::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        auto video = display_test::test_video();
        video.entries[VID_STATUS_LINES] = {8, 8, 2};  // eight labels of 8 columns below the status line
        video.entries[VID_STATUS_CLEAR] = display_test::bytes_of("\x1b[K");
        display_test::load_video(video);
        scr_image_buffers_alloc();
        key_labels_free();
        ASSERT_EQ(key_tables_init(), 0);
        inp_input_reset();
        xi_set_control_hook(nullptr);
        form_ = show(form().build(), 0, 0);
    }
    // The form of the tests; a fixture may give another.
    virtual ScreenBuilder form() const {
        ScreenBuilder b("form", 20, 80);
        b.field("a", 2, 10, 8).field("b", 4, 10, 8);
        return b;
    }
    void TearDown() override {
        mouse_.uninstall();
        inp_input_reset();
        key_labels_free();
        DisplayTest::TearDown();
    }

    // Reads the next mouse event through the hook's key translation.
    static int translated(int key = MOUS) {
        mouse_hook(MOUSE_OP_TRANSLATE, &key);
        return key;
    }
    static std::string key_list(const std::vector<int>& keys) {
        std::string out;
        for (int k : keys) out += (out.empty() ? "" : " ") + std::to_string(k);
        return out;
    }

    // Reads the next event and hands the key to the local processing: its
    // result and the key it leaves.
    struct Local {
        int result;
        int key;
    };
    static Local local() {
        KeyEvent event{translated(), 0, 0, 0};
        if (event.key == 0) return {-1, 0};
        const int result = mouse_hook(MOUSE_OP_LOCAL, &event);
        return {result, event.key};
    }
    // Queues a drag of button 1 a second from now (never a double click):
    // pressed at one cell, moved with the button held to another and released
    // there. Nothing is read yet.
    void queue_drag(int line, int column, int to_line, int to_column, int modifiers = 0) {
        const uint32_t at = term_.now() + 1000;
        mouse_.event_at(at, line, column, 1, modifiers);
        mouse_.event_at(at + 10, to_line, to_column, 1, modifiers);
        mouse_.event_at(at + 20, to_line, to_column, 0, modifiers);
    }
    // A press and a release of button 1 at a display cell, both read.
    Local click(int line, int column, int modifiers = 0) {
        const uint32_t at = term_.now();
        mouse_.event_at(at, line, column, 1, modifiers);
        mouse_.event_at(at + 10, line, column, 0, modifiers);
        const Local pressed = local();
        const Local released = local();
        return pressed.key != MOUS || pressed.result == 2 ? pressed : released;
    }

    ScriptMouse mouse_;
    ScreenRecord* form_ = nullptr;
};

}  // namespace mouse_test
