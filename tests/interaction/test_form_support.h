// A form in character mode driven by typed keys: the display of
// display_test::DisplayTest with the key tables loaded, no installed field or
// screen functions, messages on the error output and overwrite mode; keys()
// types keys and characters, runs sm_input until the script is used up and
// draws the display.
#pragma once

#include <string>
#include <vector>

#include "foundation/keyfile.h"
#include "foundation/msgdisplay.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "screens/test_display_support.h"
#include "sm_input.h"
#include "sm_install.h"

namespace display_test {

class FormTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        key_labels_free();
        ASSERT_EQ(key_tables_init(), 0);
        for (int kind : {int{IK_DEFAULT_FIELD}, int{IK_FIELD_FUNCS}, int{IK_SCREEN_FUNCS}}) {
            int none = 0;
            sm_install(kind, nullptr, &none);
        }
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        inp_input_reset();
        inp_forget_processed();
        if (inp_insert_mode() != 0) key_insert_toggle();
    }
    void TearDown() override {
        if (inp_insert_mode() != 0) key_insert_toggle();
        inp_input_reset();
        msg_no_display = previous_no_display_;
        key_labels_free();
        DisplayTest::TearDown();
    }

    // Types the keys (codes above 255 as keys), runs sm_input until the
    // script is used up and draws.
    void keys(const std::vector<int>& codes) {
        for (int code : codes) {
            if (code > 255) term_.key(code);
            else term_.type(std::string(1, static_cast<char>(code)));
        }
        EXPECT_EQ(sm_input(IN_AUTO), ost_test::ScriptTerminal::kEndOfScript);
        sm_flush();
    }
    static std::vector<int> text(const std::string& s) { return std::vector<int>(s.begin(), s.end()); }

    int previous_no_display_ = 0;
};

}  // namespace display_test
