// The ZOOM key on fields that cannot be zoomed.
#include <gtest/gtest.h>

#include "foundation/setup.h"
#include "foundation/video.h"
#include "interaction/exitchain.h"
#include "interaction/fieldexit.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/zoom.h"
#include "pi/pihooks.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/memform.h"
#include "screens/options.h"
#include "screens/test_display_support.h"
#include "screens/viewport.h"
#include "sm_display.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_option.h"
#include "support/objwriter.h"
#include "test_input_support.h"

namespace {

using input_test::InputRun;
using input_test::InputTest;
using ost_test::ScreenBuilder;

class ZoomTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        memform_clear();
        add(ScreenBuilder(ZOOM_FORM_NAME, 3, 10).border(WHITE).field("anchor", 1, 2, 1).protect(PROT_ALL));
    }
    void TearDown() override {
        zoom_end();
        InputTest::TearDown();
        memform_clear();
    }
    void add(const ScreenBuilder& b) {
        image_ = b.bytes();
        ASSERT_EQ(memform_add(ZOOM_FORM_NAME, image_.data(), static_cast<long>(image_.size())), 0);
    }
    // A form with a plain field and an array of three elements holding `maximum` occurrences.
    ScreenRecord* form(int maximum) {
        ScreenBuilder b("form", 25, 80);
        b.field("plain", 1, 1, 8);
        b.field("lines", 5, 1, 20).array(3).scrolling(maximum);
        ScreenRecord* s = push(b);
        for (int k = 1; k <= maximum; ++k) sm_o_putfield(2, k, ("row " + std::to_string(k)).c_str());
        sm_gofield(2);
        return s;
    }
    static ScreenRecord* zoom_window() { return scr_window_find_by_name(ZOOM_FORM_NAME, 0); }
    std::vector<uint8_t> image_;
};

struct RefusalCase {
    const char* what;
    int field_number;
    int occurrence;
    int want;
    bool message;  // SM_ZOOM_BAD_FIELD shown
};
const RefusalCase kRefusals[] = {
    {"a plain field that is no array", 1, 0, 0, false},
    {"a member of a one-of group", 2, 0, 0, false},
    {"a field number past the screen", 9, 0, -1, true},
    {"field number 0", 0, 0, -1, true},
    {"a negative occurrence", 4, -1, -1, true},
    {"an occurrence past the array's maximum", 4, 101, -1, true},
    {"a member of an any-of group", 7, 0, 0, false},
};

TEST_F(ZoomTest, FieldsThatCannotBeZoomedAreRefused) {
    ScreenBuilder b("form", 25, 80);
    b.field("plain", 1, 1, 8);
    b.field("choice", 2, 1, 8).array(2).widget(WT_RADIO_BUTTON).scrolling(10);  // a scrolling array: 2-3
    b.field("lines", 5, 1, 20).array(3).scrolling(100);                          // 4-6
    b.field("marks", 10, 1, 8).array(2).widget(WT_CHECK_BOX).scrolling(10);      // 7-8
    b.group("pick", GP_SINGLE, {2});
    b.group("several", 0, {7});
    ScreenRecord* s = push(b);
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(zoom_field(c.field_number, c.occurrence), c.want);
        const std::string messages = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(messages, c.message ? shown(SM_ZOOM_BAD_FIELD) : "");
    }
    // A screen that takes no zoom refuses its arrays too.
    s->flags |= SCR_NO_ZOOM;
    EXPECT_EQ(zoom_field(4, 0), 0);
    EXPECT_EQ(zoom_window(), nullptr);
    s->flags &= ~SCR_NO_ZOOM;
    EXPECT_EQ(zoom_field(4, 0), 1);
}

TEST_F(ZoomTest, TheZoomKeyOnAPlainFieldLeavesTheScreenAsItIs) {
    ScreenRecord* form = push(ScreenBuilder("form", 25, 80).field("plain", 1, 1, 8).field("next", 2, 1, 8));
    sm_gofield(1);
    const InputRun r = run({ZOOM, 'a'});
    EXPECT_EQ(r.key, kEnd);
    EXPECT_EQ(scr_current(), form);
    EXPECT_EQ(value(1), "a");
}

struct OptionCase {
    const char* what;
    int options;
    bool zooms;
};
const OptionCase kOptionCases[] = {
    {"the default option word", 16, true},
    {"zooming turned off", 0, false},
    {"only the full-width bit", ZOOM_OPT_SHIFTING, true},
};

TEST_F(ZoomTest, TheZoomOptionWordIsTheBehaviourOption) {
    EXPECT_EQ(opt_default(ZM_SC_OPTIONS), 16);
    EXPECT_EQ(opt_default(ZM_SH_OPTIONS), 1);
    for (const OptionCase& c : kOptionCases) {
        SCOPED_TRACE(c.what);
        sm_option(ZM_SC_OPTIONS, c.options);
        form(20);
        run({ZOOM});
        EXPECT_EQ(zoom_window() != nullptr, c.zooms);
        zoom_end();
        sm_option(ZM_SC_OPTIONS, opt_default(ZM_SC_OPTIONS));
        stack_.pop();
    }
}

TEST_F(ZoomTest, AnArrayLongerThanTheDisplayShowsTheUsableRowsLessFive) {
    ScreenRecord* under = form(100);
    run({ZOOM});
    ScreenRecord* zoom = zoom_window();
    ASSERT_NE(zoom, nullptr);
    EXPECT_NE(zoom->flags & SCR_ZOOM, 0u);
    EXPECT_NE(zoom->flags & SCR_DIALOG, 0u);  // the zoom form window
    EXPECT_NE(under->flags & SCR_ACTIVE_ZOOM, 0u);
    // The usable rows less 5, and the anchor last.
    const int rows = scr_display_lines() - 5;
    ASSERT_EQ(zoom->element_count, rows + 1);
    EXPECT_EQ(zoom->elements[0]->line, 2);
    EXPECT_EQ(zoom->elements[rows]->line, scr_display_lines() - 2);
    // Input ended: the underlying screen is current again, on the same field.
    EXPECT_EQ(scr_current(), under);
    EXPECT_EQ(current_field(), 2);
}

TEST_F(ZoomTest, TypingInTheZoomChangesTheUnderlyingOccurrence) {
    ScreenRecord* under = form(100);
    const InputRun r = run({ZOOM, FERA, 'n', 'e', 'w', XMIT});
    EXPECT_EQ(r.key, kEnd);
    EXPECT_EQ(scr_current(), under);
    EXPECT_EQ(zoom_window(), nullptr);
    EXPECT_EQ(under->flags & SCR_ACTIVE_ZOOM, 0u);
    char text[64] = "";
    sm_o_getfield(text, 2, 1);
    EXPECT_STREQ(text, "new");
    sm_o_getfield(text, 2, 2);
    EXPECT_STREQ(text, "row 2");
}

// Keys that move between the zoom window's rows, typed after ZOOM on
// occurrence 1; a new text is then typed on the occurrence reached and XMIT
// returns to the underlying array there.
struct MoveCase {
    const char* what;
    std::vector<int> keys;
    int occurrence;  // reached; 0: the last row the zoom shows
};
std::vector<MoveCase> move_cases() {
    const int rows = scr_display_lines() - 5;
    std::vector<MoveCase> cases = {
        {"two down arrows", {DARR, DARR}, 3},
        {"two new lines", {NL, NL}, 3},
        {"down and back up", {DARR, DARR, DARR, UARR}, 3},
        {"one page down", {SPGU}, 1 + rows - 1},
        // Back a page the occurrence the cursor is on stays in view, at the last row.
        {"two pages down, one up", {SPGU, SPGU, SPGD}, 1 + 2 * (rows - 1)},
        {"two pages down, one up, an up arrow", {SPGU, SPGU, SPGD, UARR}, 2 * (rows - 1)},
        {"a page down and a down arrow", {SPGU, DARR}, rows + 1},
    };
    MoveCase every{"a down arrow to each of the 100 occurrences", std::vector<int>(99, DARR), 100};
    cases.push_back(every);
    MoveCase back{"to the end and back up to the first", std::vector<int>(99, DARR), 1};
    back.keys.insert(back.keys.end(), 99, UARR);
    cases.push_back(back);
    MoveCase lines{"a new line to each of the 100 occurrences", std::vector<int>(99, NL), 100};
    cases.push_back(lines);
    return cases;
}

TEST_F(ZoomTest, KeysMoveBetweenTheZoomWindowsRows) {
    for (const MoveCase& c : move_cases()) {
        SCOPED_TRACE(c.what);
        ScreenRecord* under = form(100);
        std::vector<int> keys = {ZOOM};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        // Nothing typed yet: input ends on the zoom, the underlying screen shows the occurrence.
        run(keys);
        ASSERT_EQ(scr_current(), under);
        ASSERT_NE(zoom_window(), nullptr);
        EXPECT_EQ(sm_occur_no(), c.occurrence);
        // Input resumes in the zoom at that occurrence.
        const InputRun r = run({FERA, 'n', 'e', 'w', XMIT});
        EXPECT_EQ(r.key, kEnd);
        EXPECT_EQ(scr_current(), under);
        EXPECT_EQ(zoom_window(), nullptr);
        EXPECT_EQ(sm_occur_no(), c.occurrence);
        for (int k : {c.occurrence - 1, c.occurrence, c.occurrence + 1}) {
            if (k < 1 || k > 100) continue;
            char text[64] = "";
            sm_o_getfield(text, 2, k);
            EXPECT_EQ(std::string(text), k == c.occurrence ? "new" : "row " + std::to_string(k)) << k;
        }
        zoom_end();
        stack_.pop();
    }
}

TEST_F(ZoomTest, TheZoomReachesEveryOccurrenceAndStepsBackToIt) {
    ScreenRecord* under = form(100);
    ASSERT_EQ(zoom_field(2, 0), 1);
    ScreenRecord* zoom = scr_current();
    ASSERT_NE(zoom, under);
    ScrollArray* shown = zoom->elements[0]->field->scroll;
    for (int k : {100, 37, 1}) {
        SCOPED_TRACE(k);
        const int n = scrl_goto_occurrence_field(shown, k);
        ASSERT_GT(n, 0);
        char text[64] = "";
        sm_getfield(text, n);
        EXPECT_EQ(std::string(text), "row " + std::to_string(k));
    }
    scrl_goto_occurrence_field(shown, 100);
    ASSERT_EQ(sm_putfield(sm_getcurno(), "last"), 0);
    ASSERT_EQ(zoom_step_back(), 1);
    EXPECT_EQ(scr_current(), under);
    EXPECT_EQ(zoom_window(), nullptr);
    EXPECT_EQ(sm_occur_no(), 100);
    char text[64] = "";
    sm_o_getfield(text, 2, 100);
    EXPECT_STREQ(text, "last");
}

TEST_F(ZoomTest, AZoomFormWithoutExactlyOneFieldFails) {
    add(ScreenBuilder(ZOOM_FORM_NAME, 3, 10).field("a", 1, 2, 1).field("b", 1, 4, 1));
    ScreenRecord* under = form(100);
    EXPECT_EQ(zoom_field(2, 0), -3);
    EXPECT_EQ(scr_current(), under);
    EXPECT_EQ(zoom_window(), nullptr);
    EXPECT_EQ(under->flags & SCR_ACTIVE_ZOOM, 0u);
}

struct SideBySideCase {
    const char* what;
    int options;
    int lengths[3];  // of the three synchronised arrays
    int arrays;      // arrays the zoom shows
    bool marked;     // the first array is a member of a group drawn with check-box marks two columns wide
};
const SideBySideCase kSideBySide[] = {
    {"three that fit", ZOOM_OPT_SYNCHRONISED, {10, 12, 14}, 3, false},
    {"three too wide for the display", ZOOM_OPT_SYNCHRONISED, {30, 30, 30}, 1, false},
    {"without the option", ZOOM_OPT_SYNCHRONISED ^ 0x18, {10, 12, 14}, 1, false},
    {"three that fill the display exactly", ZOOM_OPT_SYNCHRONISED, {25, 25, 24}, 3, false},
    {"three that fit, the first with group marks", ZOOM_OPT_SYNCHRONISED, {10, 12, 14}, 3, true},
    {"the same with the first array's group marks", ZOOM_OPT_SYNCHRONISED, {25, 25, 24}, 1, true},
};

TEST_F(ZoomTest, SynchronisedArraysAreShownSideBySideWhenTheyFit) {
    for (const SideBySideCase& c : kSideBySide) {
        SCOPED_TRACE(c.what);
        sm_option(ZM_SC_OPTIONS, c.options);
        ScreenBuilder b("form", 25, 80);
        int column = 1;
        for (int i = 0; i < 3; ++i) {
            b.field("col" + std::to_string(i), 5, column, c.lengths[i]).array(3).scrolling(50);
            column += c.lengths[i] + 1;
        }
        b.sync_group("table", {1, 4, 7});
        if (c.marked) b.group("marked", GP_BOX, {1}).attr_bytes(GP_ATTR_CKBOX, {2});
        ScreenRecord* under = push(b);
        for (int k = 1; k <= 50; ++k) sm_o_putfield(4, k, ("b" + std::to_string(k)).c_str());
        sm_gofield(4);
        ASSERT_EQ(zoom_field(4, 0), 1);
        ScreenRecord* zoom = scr_current();
        const int rows = scr_display_lines() - 5;
        EXPECT_EQ(zoom->element_count, rows * c.arrays + 1);
        if (c.arrays == 3) {
            // The second array stands after the first, its marks and a blank column.
            EXPECT_EQ(zoom->elements[1]->column, 2 + c.lengths[0] + (c.marked ? 2 : 0) + 1);
        }
        // Field numbers run row by row across the arrays; the cursor is on
        // the array ZOOM was pressed on.
        char text[64] = "";
        sm_getfield(text, sm_getcurno());
        EXPECT_STREQ(text, "b1");
        EXPECT_EQ(sm_getcurno(), c.arrays == 3 ? 2 : 1);
        EXPECT_EQ(zoom_step_back(), 1);
        EXPECT_EQ(scr_current(), under);
        EXPECT_EQ(sm_getcurno(), 4);
        sm_option(ZM_SC_OPTIONS, opt_default(ZM_SC_OPTIONS));
        stack_.pop();
    }
}

// Bit 0x02 of entry 26 of the video file (the flag set that the presentation
// layer's built-in parameters carry) widens the zoom window's border allowance
// from 3 to 5 columns: three arrays that fill 80 columns exactly no longer fit
// beside each other.
TEST_F(ZoomTest, TheVideoFlagWordWidensTheBorderAllowance) {
    const struct {
        const char* what;
        std::vector<uint8_t> flags;  // entry 26
        int lengths[3];
        int arrays;
    } cases[] = {
        {"no flag set, three that fill the display", {}, {25, 25, 24}, 3},
        {"bit 0x02, the same three", {2}, {25, 25, 24}, 1},
        {"bit 0x02, three that leave room", {2}, {25, 25, 22}, 3},
        {"bit 0x01 only, the same three", {1}, {25, 25, 24}, 3},
    };
    const int position = sm_option(SMSGPOS, OPTION_READ_ONLY);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto video = display_test::test_video();
        video.entries[VID_ATTR_FLAGS] = c.flags;
        display_test::load_video(video);
        ScreenBuilder b("form", 25, 80);
        int column = 1;
        for (int i = 0; i < 3; ++i) {
            b.field("col" + std::to_string(i), 5, column, c.lengths[i]).array(3).scrolling(50);
            column += c.lengths[i] + 1;
        }
        b.sync_group("table", {1, 4, 7});
        push(b);
        sm_gofield(4);
        ASSERT_EQ(zoom_field(4, 0), 1);
        EXPECT_EQ(scr_current()->element_count, (scr_display_lines() - 5) * c.arrays + 1);
        zoom_end();
        video_free();
        stack_.pop();
    }
    sm_option(SMSGPOS, position);
}

std::vector<std::string> g_exit_screens;

int seen_exit(int, char*, int, int) {
    ScreenRecord* s = scr_current();
    g_exit_screens.push_back(s != nullptr && s->name != nullptr ? s->name : "");
    return 0;
}

TEST_F(ZoomTest, AFieldExitFunctionSeesTheUnderlyingScreen) {
    static InstalledFunction functions[] = {
        {"seen_exit", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(seen_exit)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_FIELD_FUNCS, functions, &count);
    g_exit_screens.clear();
    ScreenBuilder b("form", 25, 80);
    b.field("plain", 1, 1, 8);
    b.field("lines", 5, 1, 20).array(3).scrolling(100).attr(ATTR_EXIT_FUNC, "seen_exit");
    push(b);
    sm_gofield(2);
    run({ZOOM, 'x', TAB});
    ASSERT_FALSE(g_exit_screens.empty());
    for (const std::string& name : g_exit_screens) EXPECT_EQ(name, "form");
}

}  // namespace

namespace {

// Leaving everything from inside a zoom (a window opening above it) leaves
// the containers the cursor entered on the underlying screen, its tab card
// among them, and the zoom is back on top afterwards.
TEST_F(ZoomTest, TheExitChainFromAZoomLeavesTheUnderlyingScreensCard) {
    ScreenBuilder b("form", 25, 80);
    b.deck(0, 0, 20, 60).card("c1", "One");
    b.field("lines", 5, 1, 20).array(3).scrolling(100).on_card(1);
    ScreenRecord* under = push(b);
    ASSERT_EQ(sm_gofield(2), 0);
    run({ZOOM});
    ASSERT_EQ(zoom_resume(), 1);
    ASSERT_NE(zoom_window(), nullptr);
    ASSERT_EQ(scr_current(), zoom_window());
    ASSERT_NE(inp_entered(under).field, 0);
    ASSERT_NE(inp_entered(under).card, nullptr);
    // Toward another row of the zoom only the field is left.
    ElementRecord* row = scr_element_of(zoom_window(), 2);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(inp_exit_to(K_OTHER, 0, row), 0);
    EXPECT_EQ(inp_entered(under).field, 0);
    EXPECT_NE(inp_entered(under).card, nullptr);
    EXPECT_EQ(scr_current(), zoom_window());
    // Toward nothing the card is left too.
    run({});
    ASSERT_EQ(zoom_resume(), 1);
    ASSERT_NE(inp_entered(under).field, 0);
    inp_exit_to(K_OTHER, 0, nullptr);
    EXPECT_EQ(inp_entered(under).field, 0);
    EXPECT_EQ(inp_entered(under).card, nullptr);
    EXPECT_EQ(scr_current(), zoom_window());
}

TEST_F(ZoomTest, AZoomFieldKeepsOnlyTheAttributesThatShapeItsValue) {
    ScreenBuilder b("form", 25, 80);
    b.background(0x200);
    b.field("plain", 1, 1, 8);
    b.field("lines", 5, 1, 20).array(3).scrolling(100).attr(ED_EDITMASK, "xxxxxxxx").attr(ED_HELPSCR, "hlp");
    ScreenRecord* under = push(b);
    sm_gofield(2);
    ASSERT_EQ(zoom_field(2, 0), 1);
    ScreenRecord* zoom = scr_current();
    ASSERT_NE(zoom, under);
    FieldRecord* shown = zoom->elements[0]->field;
    EXPECT_NE(edit_find(shown->header.ext, ED_EDITMASK), nullptr);
    EXPECT_EQ(edit_find(shown->header.ext, ED_HELPSCR), nullptr);
    EXPECT_EQ(edit_find(shown->header.ext, EDIT_CODE_NAME), nullptr);
    // The underlying field keeps all of them.
    FieldRecord* lines = under->elements[1]->field;
    EXPECT_NE(edit_find(lines->header.ext, ED_HELPSCR), nullptr);
    EXPECT_NE(edit_find(lines->header.ext, EDIT_CODE_NAME), nullptr);
    // The zoom window takes the screen's colours.
    EXPECT_EQ(zoom->background, under->background);
}

// A set-up file image that sets one behaviour option.
std::vector<uint8_t> setup_image(int option, int value) {
    ost_test::ObjWriter w;
    w.header(SETUP_FILE_VERSION, SETUP_FILE_KIND)
        .record(SETUP_REC_OPTIONS, 0, 1, ost_test::BeBytes().s16(option).s16(value))
        .end();
    return w.bytes();
}

// The start-up switch ZM_DISPLAY, set by a set-up file or by sm_option, gives
// the zoom window 254 rows: it takes the whole array of 100 occurrences, where
// the display's usable rows show only those rows less 5 at once. No bit of the
// zoom option word does that.
TEST_F(ZoomTest, TheDisplaySwitchShowsTheWholeArrayAtOnce) {
    const struct {
        const char* what;
        bool setup_file;
        int option;
        int value;
        bool full;  // the zoom window shows every occurrence
    } cases[] = {
        {"the defaults", false, ZM_DISPLAY, 0, false},
        {"sm_option sets the switch", false, ZM_DISPLAY, 1, true},
        {"a set-up file sets the switch", true, ZM_DISPLAY, 1, true},
        {"the option word's bit 0x40", false, ZM_SC_OPTIONS, ZOOM_OPT_SYNCHRONISED | 0x40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.setup_file) {
            setup_table_reset();
            const std::vector<uint8_t> image = setup_image(c.option, c.value);
            setup_load(image.data(), static_cast<long>(image.size()));
        } else {
            sm_option(c.option, c.value);
        }
        EXPECT_EQ(sm_option(c.option, OPTION_READ_ONLY), c.value);
        form(100);
        run({ZOOM});
        ScreenRecord* zoom = zoom_window();
        ASSERT_NE(zoom, nullptr);
        const int rows = c.full ? 100 : scr_display_lines() - 5;
        ASSERT_EQ(zoom->element_count, rows + 1);
        const int first = c.full ? 1 : 2;
        EXPECT_EQ(zoom->elements[0]->line, first);
        EXPECT_EQ(zoom->elements[rows - 1]->line, first + rows - 1);
        zoom_end();
        sm_option(c.option, opt_default(c.option));
        if (c.setup_file) setup_table_reset();
        stack_.pop();
    }
}

std::vector<std::pair<int, void*>> g_control_calls;
int record_control(int operation, int value, void* data) {
    if (operation == 1794 || operation == 1797) g_control_calls.push_back({operation * 10 + value % 10, data});
    return 0;
}

// The presentation layer resizing a window other than the zoom window ends
// the zoom first; resizing the zoom window itself leaves it open.
TEST_F(ZoomTest, ResizingAnotherWindowThroughThePresentationLayerEndsTheZoom) {
    ScreenRecord* under = form(100);
    ASSERT_EQ(zoom_field(2, 0), 1);
    ScreenRecord* zoom = scr_current();
    ASSERT_NE(zoom, under);
    ASSERT_NE(zoom_is_open(), 0);
    EXPECT_EQ(xi_screen_resize(zoom, zoom->lines, zoom->columns), 0);
    EXPECT_NE(zoom_is_open(), 0);
    EXPECT_EQ(xi_screen_resize(under, 24, 80), 0);
    EXPECT_EQ(zoom_is_open(), 0);
    EXPECT_EQ(scr_current(), under);
    EXPECT_EQ(under->lines, 24);
}

TEST_F(ZoomTest, APresentationLayerHearsOfAnArrayWhoseTopChanged) {
    ScreenRecord* under = form(100);
    ASSERT_EQ(zoom_field(2, 0), 1);
    ScreenRecord* zoom = scr_current();
    ScrollArray* shown = zoom->elements[0]->field->scroll;
    ASSERT_GT(scrl_goto_occurrence_field(shown, 60), 0);
    const ControlHook before = xi_set_control_hook(record_control);
    g_control_calls.clear();
    ASSERT_EQ(zoom_step_back(), 1);
    xi_set_control_hook(before);
    ASSERT_EQ(scr_current(), under);
    // Hold, the underlying array's occurrence count, release (the closing
    // zoom may tell of the count once more afterwards).
    ASSERT_GE(g_control_calls.size(), 3u);
    EXPECT_EQ(g_control_calls[0].first, 17971);
    EXPECT_EQ(g_control_calls[1].first / 10, 1794);
    EXPECT_EQ(g_control_calls[1].second, static_cast<void*>(&under->elements[1]->field->elements[0]));
    EXPECT_EQ(g_control_calls[2].first, 17970);
    EXPECT_EQ(sm_occur_no(), 60);
}

}  // namespace

namespace {

TEST_F(ZoomTest, AShiftingFieldIsZoomedAtItsFullLength) {
    ScreenBuilder b("form", 25, 80);
    b.field("plain", 1, 1, 8);
    b.field("note", 3, 1, 10).shift(40, 1);
    ScreenRecord* under = push(b);
    const std::string text = "a note longer than its field shows";
    ASSERT_EQ(sm_putfield(2, text.c_str()), 0);
    sm_gofield(2);
    ASSERT_EQ(zoom_field(2, 0), 1);
    ScreenRecord* zoom = scr_current();
    ASSERT_NE(zoom, under);
    ASSERT_EQ(zoom->element_count, 2);  // one row and the anchor
    EXPECT_EQ(zoom->elements[0]->field->length, 40);
    char shown[64] = "";
    sm_getfield(shown, 1);
    EXPECT_EQ(std::string(shown), text);
    ASSERT_EQ(sm_putfield(1, "changed in the zoom"), 0);
    ASSERT_EQ(zoom_step_back(), 1);
    EXPECT_EQ(scr_current(), under);
    EXPECT_EQ(value(2), "changed in the zoom");
}

TEST_F(ZoomTest, AShiftingFieldWhoseMarksReachTheEdgeIsNotZoomed) {
    // 74 columns shown: zoomed; with a two-column selection mark beside it
    // the field reaches the usable columns less 4 and keeps its mode.
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "marked" : "plain");
        ScreenBuilder b("form", 25, 80);
        b.field("plain", 1, 1, 8);
        b.field("note", 3, 3, 74).shift(120, 1);
        if (marked) b.group("marked", GP_BOX, {2}).attr_bytes(GP_ATTR_CKBOX, {2});
        ScreenRecord* under = push(b);
        EXPECT_EQ(zoom_mode(under->elements[1]->field) != ZOOM_MODE_NONE, !marked);
        stack_.pop();
    }
}

}  // namespace

namespace {

// Three synchronised arrays of 50 occurrences, 10 columns each, side by side
// on the underlying screen (fields 1-3, 4-6 and 7-9); the middle one holds
// "b1" to "b50" and is current.
class ZoomLevelsTest : public ZoomTest {
protected:
    ScreenRecord* three_arrays() {
        ScreenBuilder b("form", 25, 80);
        for (int i = 0; i < 3; ++i) b.field("col" + std::to_string(i), 5, 1 + 11 * i, 10).array(3).scrolling(50);
        b.sync_group("table", {1, 4, 7});
        ScreenRecord* under = push(b);
        for (int k = 1; k <= 50; ++k) sm_o_putfield(4, k, ("b" + std::to_string(k)).c_str());
        sm_gofield(4);
        return under;
    }
};

// The zoom windows open, from the top of the window stack down.
int zoom_windows() {
    int n = 0;
    for (ScreenRecord* s = scr_window_stack().top; s != nullptr; s = s->below) n += (s->flags & SCR_ZOOM) != 0 ? 1 : 0;
    return n;
}

std::string current_text() {
    char text[64] = "";
    sm_getfield(text, sm_getcurno());
    return text;
}

TEST_F(ZoomLevelsTest, ALevelOfSeveralArraysHandsOverToALevelForOne) {
    ScreenRecord* under = three_arrays();
    ASSERT_EQ(zoom_field(4, 0), 1);
    ScreenRecord* several = scr_current();
    const int rows = scr_display_lines() - 5;
    ASSERT_EQ(several->element_count, rows * 3 + 1);
    // The middle array's second row (fields run row by row across the arrays).
    ASSERT_EQ(sm_gofield(5), 0);
    ASSERT_EQ(current_text(), "b2");

    ASSERT_EQ(zoom_field(5, 0), 1);
    ScreenRecord* one = scr_current();
    ASSERT_NE(one, several);
    EXPECT_EQ(zoom_windows(), 2);
    EXPECT_NE(one->flags & SCR_ZOOM, 0u);
    EXPECT_EQ(one->element_count, rows + 1);
    EXPECT_EQ(current_text(), "b2");
    ASSERT_EQ(sm_putfield(sm_getcurno(), "new"), 0);

    // ZOOM on the level of one array goes back to the level of three.
    ASSERT_EQ(zoom_field(sm_getcurno(), 0), 1);
    EXPECT_EQ(scr_current(), several);
    EXPECT_EQ(sm_getcurno(), 5);
    EXPECT_EQ(current_text(), "new");

    // Again, then XMIT steps back one level at a time.
    ASSERT_EQ(zoom_field(5, 0), 1);
    ASSERT_NE(scr_current(), several);
    ASSERT_EQ(zoom_step_back(), 1);
    EXPECT_EQ(scr_current(), several);
    EXPECT_EQ(sm_getcurno(), 5);
    ASSERT_EQ(zoom_step_back(), 1);
    EXPECT_EQ(scr_current(), under);
    EXPECT_EQ(zoom_window(), nullptr);
    EXPECT_EQ(under->flags & SCR_ACTIVE_ZOOM, 0u);
    EXPECT_EQ(sm_getcurno(), 5);
    char text[64] = "";
    sm_o_getfield(text, 4, 2);
    EXPECT_STREQ(text, "new");
}

TEST_F(ZoomLevelsTest, ALevelOfOneArrayOverTheScreenZoomsNoFurther) {
    form(100);
    ASSERT_EQ(zoom_field(2, 0), 1);
    ScreenRecord* zoom = scr_current();
    EXPECT_EQ(zoom_field(sm_getcurno(), 0), 0);
    EXPECT_EQ(scr_current(), zoom);
}

TEST_F(ZoomLevelsTest, TheSecondLevelComesBackAfterInputEndsAndTakesTheEdit) {
    ScreenRecord* under = three_arrays();
    run({ZOOM, DARR, ZOOM});
    // Input ended on the second level: the underlying screen is current on
    // the occurrence the cursor was on.
    ASSERT_EQ(scr_current(), under);
    EXPECT_EQ(zoom_windows(), 2);
    EXPECT_EQ(sm_getcurno(), 5);
    EXPECT_EQ(sm_occur_no(), 2);
    // Input resumes on the second level; XMIT twice goes back down.
    const InputRun r = run({FERA, 'x', 'y', XMIT, XMIT});
    EXPECT_EQ(r.key, kEnd);
    EXPECT_EQ(scr_current(), under);
    EXPECT_EQ(zoom_window(), nullptr);
    char text[64] = "";
    sm_o_getfield(text, 4, 2);
    EXPECT_STREQ(text, "xy");
    sm_o_getfield(text, 4, 3);
    EXPECT_STREQ(text, "b3");
}

}  // namespace

namespace {

// A presentation layer edits a word-wrapped field's text in place; the zoom
// leaves it alone there.
TEST_F(ZoomTest, AWordWrappedFieldIsNotZoomedUnderAPresentationLayer) {
    ScreenBuilder b("form", 25, 80);
    b.field("plain", 1, 1, 8);
    b.field("text", 5, 1, 20).array(3).wordwrap(50);
    ScreenRecord* under = push(b);
    sm_gofield(2);
    const ControlHook before = xi_set_control_hook(record_control);
    EXPECT_EQ(zoom_field(2, 0), 0);
    xi_set_control_hook(before);
    EXPECT_EQ(zoom_window(), nullptr);
    EXPECT_EQ(scr_current(), under);
    // In character mode the same field is zoomed.
    EXPECT_EQ(zoom_field(2, 0), 1);
    EXPECT_NE(zoom_window(), nullptr);
}

TEST_F(ZoomTest, TheInquiryReportsAZoomWhileOneIsOpen) {
    form(100);
    EXPECT_EQ(sm_inquire(I_INZOOM), 0);
    run({ZOOM});
    ASSERT_NE(zoom_window(), nullptr);
    EXPECT_EQ(sm_inquire(I_INZOOM), 1);
    zoom_end();
    EXPECT_EQ(sm_inquire(I_INZOOM), 0);
}

}  // namespace


namespace {

// The zoom of one array of a synchronised group stands in that group's ring:
// lines inserted or deleted in the zoom move every array of the group alike.
struct RingEditCase {
    const char* what;
    int key;
    const char* first[3];  // occurrence 1 of the three arrays afterwards
    const char* second[3];
};
const RingEditCase kRingEdits[] = {
    {"a deleted line", DELL, {"a2", "b2", "c2"}, {"a3", "b3", "c3"}},
    {"an inserted line", INSL, {"", "", ""}, {"a1", "b1", "c1"}},
};

TEST_F(ZoomTest, LinesInsertedOrDeletedInTheZoomMoveTheWholeSynchronisedGroup) {
    for (const RingEditCase& c : kRingEdits) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("form", 25, 80);
        int column = 1;
        for (int i = 0; i < 3; ++i) {
            b.field("col" + std::to_string(i), 5, column, 30).array(3).scrolling(50);
            column += 31;
        }
        b.sync_group("table", {1, 4, 7});
        ScreenRecord* under = push(b);
        const char* prefix[3] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            for (int k = 1; k <= 10; ++k) sm_o_putfield(1 + 3 * i, k, (prefix[i] + std::to_string(k)).c_str());
        }
        sm_gofield(4);
        run({ZOOM, c.key, XMIT});
        EXPECT_EQ(scr_current(), under);
        EXPECT_EQ(zoom_window(), nullptr);
        for (int i = 0; i < 3; ++i) {
            char text[64] = "";
            sm_o_getfield(text, 1 + 3 * i, 1);
            EXPECT_STREQ(text, c.first[i]) << "array " << i;
            sm_o_getfield(text, 1 + 3 * i, 2);
            EXPECT_STREQ(text, c.second[i]) << "array " << i;
        }
        stack_.pop();
    }
}

}  // namespace

namespace {

TEST_F(ZoomTest, TheGroupOfAZoomedArrayFollowsItsTopOccurrence) {
    ScreenBuilder b("form", 25, 80);
    int column = 1;
    for (int i = 0; i < 3; ++i) {
        b.field("col" + std::to_string(i), 5, column, 30).array(3).scrolling(50);
        column += 31;
    }
    b.sync_group("table", {1, 4, 7});
    ScreenRecord* under = push(b);
    for (int k = 1; k <= 50; ++k) sm_o_putfield(4, k, ("b" + std::to_string(k)).c_str());
    sm_gofield(4);
    ASSERT_EQ(zoom_field(4, 0), 1);
    ScrollArray* shown = scr_current()->elements[0]->field->scroll;
    ASSERT_GT(scrl_goto_occurrence_field(shown, 40), 0);
    ASSERT_EQ(zoom_step_back(), 1);
    EXPECT_EQ(scr_current(), under);
    EXPECT_EQ(sm_occur_no(), 40);
    const int top = under->elements[3]->field->scroll->first_shown;
    EXPECT_GT(top, 37);
    for (int f : {1, 7}) EXPECT_EQ(under->elements[f - 1]->field->scroll->first_shown, top) << "field " << f;
}

}  // namespace
