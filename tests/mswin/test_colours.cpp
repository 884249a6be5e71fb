// Colour texts, system colour names and the wait cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "mswin/mwcolors.h"
#include "mswin/mwdriver.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "support/mswin_harness.h"

namespace {

// Checks how the driver reads colour texts, system colour names and cursor names, partly by
// calling the functions directly and partly through the driver's entry point. The colour table
// test swaps the layer's shared text pointers for its own and puts them back afterwards. Only the
// wait cursor test starts the driver, because it needs the frame window to send a message to.
struct ParseCase {
    const char* text;
    int want;
    COLORREF colour;
};
const ParseCase kParses[] = {
    {" 255 / 0 / 0 ", 1, RGB(255, 0, 0)}, {"255/0/0", 1, RGB(255, 0, 0)}, {"255/0", 0, 0},
    {"0/128/255", 1, RGB(0, 128, 255)},   {"red", 0, 0},                  {"", 0, 0},
};

TEST(DriverColourTexts, ParsesTriples) {
    for (const ParseCase& c : kParses) {
        SCOPED_TRACE(c.text);
        COLORREF got = 0;
        EXPECT_EQ(wc_color_parse(c.text, 0, &got), c.want);
        if (c.want != 0) {
            // The colour is compared only after a successful parse, so the table's 0 for refused
            // texts promises nothing about the output.
            EXPECT_EQ(got, c.colour);
        }
    }
    COLORREF ignored = 0;
    EXPECT_EQ(wc_color_parse(nullptr, 0, &ignored), 0);
}

TEST(DriverColourTexts, SystemColourNamesAreCaseSensitive) {
    EXPECT_EQ(wc_sys_color_index("ButtonFace"), 15);
    EXPECT_EQ(wc_sys_color_index("ScrollBars"), 0);
    EXPECT_EQ(wc_sys_color_index("ButtonHilight"), 20);
    EXPECT_EQ(wc_sys_color_index("buttonface"), -1);
    EXPECT_EQ(wc_color_name_check("buttonface"), 0);
    EXPECT_EQ(wc_color_name_check("Highlight"), 1);
    EXPECT_EQ(wc_color_name_check("1/2/3"), 1);
    char text[] = "Highlight";
    EXPECT_EQ(wc_driver_entry(PI_OP_COLOUR_CHECK, 0, text), 0);
}

TEST(DriverColourTexts, ColourTableFromTheLayersTexts) {
    PiGlobals& g = pi_globals();
    char* saved[PI_COLOUR_TEXT_COUNT];
    std::copy(std::begin(g.colour_texts), std::end(g.colour_texts), saved);
    char red[] = "191/0/0";
    char name[] = "ButtonFace";
    // With every other text null, only entries 4 and 5 can have an effect on the table.
    for (char*& t : g.colour_texts) t = nullptr;
    g.colour_texts[4] = red;
    g.colour_texts[5] = name;
    PiColourTriple table[PI_COLOUR_TEXT_COUNT] = {};
    // A preset value that no parse would give by accident, so an entry left alone can be told from
    // one set to zero.
    table[5] = {1, 2, 3};
    EXPECT_EQ(wc_driver_entry(PI_OP_COLOUR_TRIPLES, 0, table), 0);
    // Each 8-bit part is scaled by 256: 191 * 256 = 48896.
    EXPECT_EQ(table[4].red, 48896);
    EXPECT_EQ(table[4].green, 0);
    EXPECT_EQ(table[4].blue, 0);
    EXPECT_EQ(table[5].red, 1);  // not a triple: unchanged
    // The globals must not keep pointing at red and name, which end with this test.
    std::copy(std::begin(saved), std::end(saved), g.colour_texts);
}

TEST(DriverColourTexts, CursorNames) {
    EXPECT_EQ(wc_cursor_id("IDC_HAND"), 32649);
    EXPECT_EQ(wc_cursor_id("IDC_HELP"), 32651);
    EXPECT_EQ(wc_cursor_id("IDC_ARROW"), 32512);
    EXPECT_EQ(wc_cursor_id("idc_hand"), 0);
}

TEST(DriverColourTexts, WaitCursorAnswersThePreviousState) {
    mswin_test_fresh();
    ASSERT_EQ(mswin_test_start(), 0);
    EXPECT_EQ(wc_driver_entry(PI_OP_WAIT_CURSOR, 1, nullptr), 0);
    EXPECT_EQ(wc_driver_entry(PI_OP_WAIT_CURSOR, 1, nullptr), 1);
    // Argument 2 leaves the state as it was: the cursor stays "wait", and the later call with 0
    // still answers 1.
    EXPECT_EQ(wc_driver_entry(PI_OP_WAIT_CURSOR, 2, nullptr), 1);
    EXPECT_EQ(winsys::cursor_name(), "wait");
    // The frame keeps the wait cursor on every WM_SETCURSOR.
    SendMessageA(mw_context().frame, WM_SETCURSOR, reinterpret_cast<WPARAM>(mw_context().frame), HTCLIENT);
    EXPECT_EQ(winsys::cursor_name(), "wait");
    EXPECT_EQ(wc_driver_entry(PI_OP_WAIT_CURSOR, 0, nullptr), 1);
    EXPECT_EQ(winsys::cursor_name(), "arrow");
    mswin_test_forget();
}

}  // namespace
