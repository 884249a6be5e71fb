// Reverse video on the start screen, end to end with the presentation layer:
// the colours the driver reads for a field of two basic colours with REVERSE
// are the ones the screen manager's own display shows for it, not the field's
// colours as if REVERSE were not set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guistart.h"
#include "interaction/refresh.h"
#include "pi/picolors.h"
#include "pi/pidisplay.h"
#include "pi/xiscreen.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_keys.h"
#include "support/fakepidriver.h"
#include "support/fakepiinput.h"
#include "support/fakepiwidgets.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiInput;

struct Shown {
    std::string foreground;
    std::string background;
    int flags = -1;
};

// The colours the driver reads for the element of field number n.
Shown colours_of(int n) {
    ElementRecord* element = xi_screen_elem(xi_screen_current(), n);
    PiFieldDisplay* display = pi_elem_display(element);
    Shown shown;
    if (display == nullptr) return shown;
    const char* fg = nullptr;
    const char* bg = nullptr;
    pi_display_colors(&display->colors, element, 0, &fg, &bg, &shown.flags, nullptr);
    shown.foreground = fg != nullptr ? fg : "<none>";
    shown.background = bg != nullptr ? bg : "<none>";
    return shown;
}

TEST(PresentationColours, AReverseVideoFieldShowsTheColoursOfReverseVideo) {
    ost_test::use_build_runtime_files();
    FakePiDriver fake;
    ost_test::FakePiWidgets widgets(fake);
    for (int i = 0; i < PI_COLOUR_TEXT_COUNT; ++i) fake.colour_texts[static_cast<size_t>(i)] = "basic" + std::to_string(i);
    fake.key_tables[0] = {FakePiDriver::key_entry({27}, EXIT, "Esc")};
    FakePiInput input(fake);

    struct Case {
        const char* what;
        uint32_t attribute;
        const char* want_fg;
        const char* want_bg;
        bool reverse;  // the colours' REVERSE flag
    };
    const Case cases[] = {
        {"red on blue", RED | B_BLUE, "basic4", "basic1", false},
        {"reversed red on blue: white on red", RED | B_BLUE | REVERSE, "basic7", "basic4", true},
        {"reversed white: black, bright, on white", WHITE | B_BLUE | REVERSE, "basic8", "basic7", true},
        {"reversed bright yellow: black on yellow", YELLOW | HILIGHT | B_GREEN | REVERSE, "basic0", "basic6", true},
    };
    ost_test::ScreenBuilder builder("start", 12, 60);
    builder.field("first", 1, 2, 10);  // the cursor's field, in no emphasis of its own
    for (size_t i = 0; i < std::size(cases); ++i)
        builder.field("f" + std::to_string(i), static_cast<int>(i) + 3, 2, 10).attribute(cases[i].attribute);

    std::vector<Shown> shown;
    input.post_at(input.now() + 1000, [&] {
        for (size_t i = 0; i < std::size(cases); ++i) shown.push_back(colours_of(static_cast<int>(i) + 2));
    });
    input.keys_at(input.now() + 2000, {EXIT});
    EXPECT_EQ(ost_test::run_gui_start(builder.bytes()).result, 0);

    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shown[i].foreground, c.want_fg);
        EXPECT_EQ(shown[i].background, c.want_bg);
        EXPECT_EQ((shown[i].flags & PI_COLORS_REVERSE) != 0, c.reverse);
        // The character display shows the same colours.
        const uint32_t on_terminal = dsp_reverse_colours(c.attribute);
        const auto basic = [](uint32_t byte) { return "basic" + std::to_string((byte & 0x7) + ((byte & 0x80) != 0 ? 8 : 0)); };
        EXPECT_EQ(basic(on_terminal & 0xFF), c.want_fg);
        EXPECT_EQ(basic((on_terminal >> 8) & 0xFF), c.want_bg);
    }
}

}  // namespace
