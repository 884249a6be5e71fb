// Pasting into the start screen, end to end with the presentation layer: the
// driver's Edit command hands the clipboard to the layer, which types it
// through the input loop, so the screen manager's checks apply to it as to
// typed text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "guistart.h"
#include "interaction/checks.h"
#include "pi/pidriver.h"
#include "pi/piedit.h"
#include "pi/pimouse.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_keys.h"
#include "sm_option.h"
#include "support/fakepidriver.h"
#include "support/fakepiedit.h"
#include "support/fakepiinput.h"
#include "support/fakepiwidgets.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiInput;

std::string value(int field_number, int occurrence) {
    char buffer[256] = "";
    sm_o_getfield(buffer, field_number, occurrence);
    return buffer;
}

// The messages the screen manager shows, as text and number.
std::vector<std::string> g_messages;

// Takes the message: under the layer it would otherwise wait in the
// driver's message dialog for an answer.
int record_message(const char* text, int number) {
    g_messages.push_back(std::to_string(number) + " " + (text != nullptr ? text : ""));
    return 1;
}

TEST(PresentationEditing, PastedTextFillsAnArrayAndIsCheckedAsTypedText) {
    if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
    ost_test::use_build_runtime_files();
    FakePiDriver fake;
    ost_test::FakePiWidgets widgets(fake);
    ost_test::FakePiEdit edit(fake);
    fake.key_tables[0] = {FakePiDriver::key_entry({27}, EXIT, "Esc")};
    FakePiInput input(fake);

    std::vector<std::string> pasted;
    std::string digits_typed, digits_pasted;
    size_t typed_from = 0, typed_to = 0, pasted_from = 0, pasted_to = 0;
    MsgInterceptHook previous = nullptr;
    const uint32_t t = input.now();
    // The keys come once the start screen waits for input, so that the sync
    // pass before that wait has made its window.
    input.post_at(t + 1000, [&] {
        edit.clipboard = "x\ny\nz";
        pi_edit_paste(0, 1);
    });
    input.post_at(t + 2000, [&] {
        for (int occurrence = 1; occurrence <= 3; ++occurrence) pasted.push_back(value(1, occurrence));
    });
    input.keys_at(t + 2100, {TAB});
    input.post_at(t + 3000, [&] {
        // Refused characters are reported with a message.
        sm_option(CHAR_VAL_OPT, CHAR_MSG);
        previous = msg_set_intercept(record_message);
        typed_from = g_messages.size();
    });
    input.text_at(t + 3100, "a");
    input.post_at(t + 4000, [&] {
        digits_typed = value(4, 1);
        typed_to = g_messages.size();
        pasted_from = typed_to;
        edit.clipboard = "a";
        pi_edit_paste(3, 1);  // the digits field: number 4 after the three of the array
    });
    input.post_at(t + 5000, [&] {
        digits_pasted = value(4, 1);
        pasted_to = g_messages.size();
        msg_set_intercept(previous);
    });
    input.keys_at(t + 6000, {EXIT});

    std::vector<uint8_t> image = ost_test::ScreenBuilder("start", 12, 40)
                                     .field("list", 2, 2, 8).array(3).scrolling(10)
                                     .field("digits", 8, 2, 5).edit(EDIT_N_DIGIT)
                                     .bytes();
    EXPECT_EQ(ost_test::run_gui_start(image).result, 0);

    EXPECT_EQ(pasted, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(digits_typed, "");
    EXPECT_EQ(digits_pasted, "");
    ASSERT_LT(typed_from, typed_to);
    ASSERT_LE(pasted_to, g_messages.size());
    const std::vector<std::string> when_typed(g_messages.begin() + static_cast<long>(typed_from),
                                              g_messages.begin() + static_cast<long>(typed_to));
    const std::vector<std::string> when_pasted(g_messages.begin() + static_cast<long>(pasted_from),
                                               g_messages.begin() + static_cast<long>(pasted_to));
    EXPECT_EQ(when_pasted, when_typed);
}

}  // namespace
