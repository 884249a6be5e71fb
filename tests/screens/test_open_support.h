// What the tests of opening, saved screens and run-time widgets share: a
// fixture that starts and ends every test with an empty window stack, empty
// hooks and the default options, and small helpers around screen images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "foundation/objsearch.h"
#include "screens/itemref.h"
#include "screens/memform.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/widgetnew.h"
#include "sm_install.h"
#include "sm_lib.h"
#include "sm_window.h"
#include "support/objwriter.h"

namespace open_test {

// Closes every open screen without running anything of other modules.
inline void close_everything() {
    scr_window_hooks() = ScrWindowHooks{};
    tm_request_hook = nullptr;
    scr_widget_hooks() = ScrWidgetHooks{};
    scr_field_access() = ScrFieldAccess{};
    while (scr_current() != nullptr) {
        if (scr_close_top(1) != 0 && scr_current() != nullptr) scr_free(nullptr);
    }
    WindowStack& ws = scr_window_stack();
    ws.submenu_count = 0;
    if (ws.pending != nullptr) *ws.pending = WindowOpenOptions{};
    scr_saved_clear_all();
    memform_clear();
}

inline void options_reset() {
    for (int option : {CLOSELAST_OPT, EXPHIDE_OPTION, OP_SUBMENU}) opt_set_direct(option, opt_default(option));
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        close_everything();
        options_reset();
        scr_open_internal_set(0);
        // Open errors are read from the error output, whatever display an
        // earlier test in this program left set up.
        saved_no_display_ = msg_no_display;
        msg_no_display = 1;
    }
    void TearDown() override {
        msg_no_display = saved_no_display_;
        close_everything();
        options_reset();
        scr_open_internal_set(0);
        int none = 0;
        sm_install(IK_SCREEN_FUNCS, nullptr, &none);
        none = 0;
        sm_install(IK_DEFAULT_SCREEN, nullptr, &none);
        sm_l_close_all();
    }
    int saved_no_display_ = 0;
};

// A screen image padded to the length a memory image of unknown length is read
// with, so that a damaged image never leads the reader past the vector.
inline std::vector<uint8_t> padded(std::vector<uint8_t> image) {
    if (image.size() < 65520) image.resize(65520, 0);
    return image;
}

// The image with its 12-byte file header replaced.
inline std::vector<uint8_t> with_header(std::vector<uint8_t> image, unsigned version, unsigned kind,
                                        unsigned sub_kind = 0, bool variant = false) {
    const std::vector<uint8_t> header =
        ost_test::ObjWriter().header(version, kind, sub_kind, 256, variant).bytes();
    std::copy(header.begin(), header.end(), image.begin());
    return image;
}

// The names of the screens on the stack from the base up.
inline std::vector<std::string> stack_names() {
    std::vector<std::string> names;
    for (ScreenRecord* s = scr_window_stack().base; s != nullptr; s = s->above) {
        names.push_back(s->name != nullptr ? s->name : "");
    }
    return names;
}

}  // namespace open_test
