// What the tests of the input loop, validation and cursor movement share: a
// fixture with the key tables built, a scripted terminal, the default options
// and no installed field functions; screens built by the screen builder and
// stacked as the current screen; and a driver that types keys and runs
// sm_input until the script is used up, catching the messages shown.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/keyfile.h"
#include "foundation/msgdisplay.h"
#include "foundation/msgtable.h"
#include "interaction/fieldnav.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "screens/itemref.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_msg.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"

namespace input_test {

using ost_test::ScreenBuilder;
using ost_test::ScriptTerminal;

// The options the tests change, put back to their defaults around each test.
inline const int kOptions[] = {IN_WRAP,  IN_RESET,  IN_ENDCHAR,   IN_VALID,  IN_VARROW,       IN_HARROW,
                               CHAR_VAL_OPT, XMIT_LAST, WW_COMPATIBLE, IXO5_COMPATIBLE, EXPHIDE_OPTION};

inline void empty_slot(int kind) {
    int none = 0;
    sm_install(kind, nullptr, &none);
}

// What one run of sm_input gave.
struct InputRun {
    int key;              // what sm_input returned
    std::string messages; // what was shown on the error output meanwhile
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        key_labels_free();
        ASSERT_EQ(key_tables_init(), 0);
        for (int option : kOptions) opt_set_direct(option, opt_default(option));
        empty_slot(IK_DEFAULT_FIELD);
        empty_slot(IK_FIELD_FUNCS);
        empty_slot(IK_SCREEN_FUNCS);
        empty_slot(IK_CHECK_DIGIT);
        term_.install();
        // Messages go to the error output, whether or not an earlier test set
        // up the display (where they would wait to be acknowledged).
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        inp_input_reset();
        if (inp_insert_mode() != 0) key_insert_toggle();
        inp_forget_processed();
    }
    void TearDown() override {
        while (scr_current() != nullptr && stack_empty_) {
            if (scr_close_top(1) != 0 && scr_current() != nullptr) scr_free(nullptr);
        }
        for (int option : kOptions) opt_set_direct(option, opt_default(option));
        empty_slot(IK_DEFAULT_FIELD);
        empty_slot(IK_FIELD_FUNCS);
        empty_slot(IK_SCREEN_FUNCS);
        empty_slot(IK_CHECK_DIGIT);
        inp_input_reset();
        msg_no_display = previous_no_display_;
        term_.uninstall();
        key_labels_free();
    }

    // Stacks a built screen as the current one; the fixture takes it off again.
    ScreenRecord* push(const ScreenBuilder& builder) {
        ScreenRecord* s = stack_.push(builder.build());
        stack_empty_ = false;
        return s;
    }

    // Types characters and keys (codes above 255 as they stand), then runs
    // sm_input once. With the script used up sm_input sees the terminal's end
    // code, which it returns; a key returned earlier stops the run there.
    InputRun run(const std::vector<int>& keys, int mode = IN_AUTO) {
        for (int key : keys) {
            if (key > 255) term_.key(key);
            else term_.type(std::string(1, static_cast<char>(key)));
        }
        ::testing::internal::CaptureStderr();
        const int key = sm_input(mode);
        return {key, ::testing::internal::GetCapturedStderr()};
    }
    InputRun type(const std::string& text) {
        std::vector<int> keys(text.begin(), text.end());
        return run(keys);
    }

    // The current field number and the cursor's column within it.
    int current_field() const {
        ScreenRecord* s = scr_current();
        return s != nullptr && s->current_element != nullptr ? s->current_element->field_number : 0;
    }
    int cursor_column() const {
        ScreenRecord* s = scr_current();
        return s != nullptr && s->current_element != nullptr ? fld_cursor_column(s->current_element->field) : -1;
    }
    static std::string value(int field_number) {
        char buffer[256] = "";
        sm_getfield(buffer, field_number);
        return buffer;
    }
    // What showing a message by number puts on the error output, where
    // messages go while there is no display.
    static std::string shown(int msgno) {
        ::testing::internal::CaptureStderr();
        sm_fquiet_err(msgno, nullptr);
        return ::testing::internal::GetCapturedStderr();
    }

    static constexpr int kEnd = ScriptTerminal::kEndOfScript;

    ScriptTerminal term_;
    ost_test::StackedScreens stack_;
    bool stack_empty_ = true;
    int previous_no_display_ = 0;
};

}  // namespace input_test
