// The status line's sources and their precedence, the status bar's sections,
// layout, clock and insert indicator, and the message directives, all on the
// character-cell display with the scripted terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/msgdisplay.h"
#include "foundation/msgtable.h"
#include "foundation/statusbar.h"
#include "foundation/video.h"
#include "interaction/dirty.h"
#include "interaction/inputtimer.h"
#include "interaction/keysource.h"
#include "props/objhdr.h"
#include "screens/msgline.h"
#include "sm_date.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "test_display_support.h"

namespace {

using display_test::DisplayTest;
using ost_test::ScreenBuilder;

constexpr int kStatusRow = 24;

class MsgLineTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        msgl_reset();
        msg_busy = 0;
        msg_no_display = 0;
        ASSERT_EQ(sb_create(), 0);
        if (inp_insert_mode() == 0) key_insert_toggle();
    }
    void TearDown() override {
        msgl_reset();
        sm_msg_set(SM_WAIT, nullptr);
        sm_msg_set(SM_READY, nullptr);
        sm_msg_set(SM_ERROR, nullptr);
        msg_error_label_set(nullptr);
        DisplayTest::TearDown();
    }
    std::string status() {
        sm_flush();
        std::string line = term_.line(kStatusRow);
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }
};

// ---- Sources of the status line --------------------------------------------------

struct SourceCase {
    const char* what;
    bool message_line, busy, field_status, screen_status, ready, background;
    const char* shown;
    int kind;
};
const SourceCase kSourceCases[] = {
    {"message line over all", true, true, true, true, true, true, "msgline", MSGL_MESSAGE_LINE},
    {"busy over status texts", false, true, true, true, false, true, "WAIT", MSGL_BUSY},
    {"field status over screen status", false, false, true, true, true, true, "field help", MSGL_FIELD_STATUS},
    {"screen status over ready", false, false, false, true, true, true, "screen help", MSGL_SCREEN_STATUS},
    {"ready over background", false, false, false, false, true, true, "READY", MSGL_READY},
    {"background alone", false, false, false, false, false, true, "background", MSGL_BACKGROUND},
};

TEST_F(MsgLineTest, TheHighestRankingSourceIsShown) {
    sm_msg_set(SM_WAIT, "WAIT");
    sm_msg_set(SM_READY, "READY");
    for (const SourceCase& c : kSourceCases) {
        SCOPED_TRACE(c.what);
        msgl_reset();
        ASSERT_EQ(sb_create(), 0);
        ScreenBuilder b("f", 24, 80);
        if (c.screen_status) b.attr(6, "screen help");
        b.field("a", 2, 2, 5);
        if (c.field_status) b.attr(6, "field help");
        ScreenRecord* s = show(b.build(), 0, 0);
        s->current_element = s->elements[0];
        if (c.background) sm_setbkstat("background", 7);
        // The ready message shows while the busy status is positive, the busy
        // message while it is -1.
        if (c.busy) sm_setstatus(-1);
        else if (c.ready) sm_setstatus(1);
        if (c.message_line) sm_d_msg_line("msgline", 7);
        msgl_redraw();
        EXPECT_EQ(msgl_last_kind(), c.kind);
        EXPECT_EQ(status(), c.shown);
        sm_setstatus(0);
    }
}

TEST_F(MsgLineTest, RemovingTheMessageLineUncoversTheBackground) {
    sm_setbkstat("behind", 7);
    sm_d_msg_line("%B%Bin front", 7);
    EXPECT_EQ(status(), "in front");
    EXPECT_EQ(controls_of(TIO_C_BELL), 1);
    sm_d_msg_line("", 0);
    EXPECT_EQ(status(), "behind");
}

TEST_F(MsgLineTest, TheBackgroundTextKeepsAtMost255Characters) {
    sm_setbkstat(std::string(300, 'x').c_str(), 7);
    sm_msg_set(SM_READY, nullptr);
    msgl_redraw();
    EXPECT_EQ(status(), std::string(80, 'x').substr(0, 79));
}

TEST_F(MsgLineTest, RefreshingWithoutAChangeWritesTheLineOnce) {
    sm_setbkstat("same", 7);
    sm_flush();
    term_.clear_record();
    msgl_refresh();
    msgl_refresh();
    sm_flush();
    EXPECT_TRUE(term_.output().find("same") == std::string::npos);
}

// ---- Status bar ---------------------------------------------------------------------

TEST_F(MsgLineTest, SectionsAreLaidOutFromBothEdges) {
    // [text 10 wide, message area, indicator]: insert at 0 appends, 1 puts a section second.
    ASSERT_EQ(sm_sb_insert(0, SBS_INSERT, 3), 1);
    ASSERT_EQ(sm_sb_insert(1, SBS_TEXT1, 10), 1);
    StatusBar* bar = sb_current();
    std::swap(bar->sections[0], bar->sections[1]);  // the text in front of the message area
    ASSERT_EQ(sm_sb_push(), 0);
    ASSERT_EQ(sm_sb_pop(), 0);  // the pop lays the bar out again
    struct { int position, start, end; } want[] = {{0, 0, 9}, {1, 10, 75}, {2, 76, 78}};
    for (const auto& w : want) {
        SCOPED_TRACE(w.position);
        int start = 0, end = 0;
        ASSERT_EQ(sb_section_columns(w.position, &start, &end), 0);
        EXPECT_EQ(start, w.start);
        EXPECT_EQ(end, w.end);
    }
}

TEST_F(MsgLineTest, UniqueSectionsAndTheMessageAreaAreGuarded) {
    EXPECT_GE(sm_sb_insert(0, SBS_CLOCK, 8), 0);
    EXPECT_GE(sm_sb_insert(0, SBS_CLOCK, 8), 0);
    EXPECT_GE(sm_sb_insert(0, SBS_INSERT, 3), 0);
    EXPECT_EQ(sm_sb_insert(0, SBS_INSERT, 3), -1);
    EXPECT_EQ(sm_sb_delete(0), -1);
    EXPECT_EQ(sb_current()->count, 4);
    const int text = sm_sb_insert(0, SBS_TEXT1, 5);
    EXPECT_EQ(sm_sb_format(text, "y%h"), 0);
    EXPECT_EQ(sb_current()->sections[text].format, nullptr);
    EXPECT_EQ(sm_sb_format(99, "y%h"), -1);
}

TEST_F(MsgLineTest, TextsAreClippedToTheirSection) {
    const int at = sm_sb_insert(0, SBS_TEXT1, 4);
    ASSERT_EQ(sm_sb_settext(at, "abcdefgh"), 0);
    EXPECT_STREQ(sm_sb_gettext(at), "abcd");
    EXPECT_EQ(status().substr(75), "abcd");
}

TEST_F(MsgLineTest, TheInsertIndicatorFollowsTheMode) {
    ASSERT_EQ(sm_sb_insert(0, SBS_INSERT, 3), 1);
    EXPECT_EQ(status().size(), 0u);
    key_insert_toggle();
    EXPECT_EQ(status().substr(76), "OVR");
    key_insert_toggle();
    EXPECT_EQ(status().size(), 0u);
}

uint32_t g_fake_ms = 0;
uint32_t fake_clock() { return g_fake_ms; }

TEST_F(MsgLineTest, TheElapsedTimeFollowsTheClockWhileKeysAreAwaited) {
    g_fake_ms = term_.now();
    InputClock previous = inp_clock_set(fake_clock);
    const int at = sm_sb_insert(0, SBS_ELAPSED, 8);
    ASSERT_GE(at, 0);
    EXPECT_EQ(status().substr(71), "00:00:00");
    // The once-a-second timer runs while the program waits for a key.
    g_fake_ms += 65000;
    sb_clock_tick();
    EXPECT_EQ(status().substr(71), "00:01:05");
    inp_clock_set(previous);
}

TEST_F(MsgLineTest, TheElapsedTimeAdvancesWhileAKeyIsAwaited) {
    ASSERT_GE(sm_sb_insert(0, SBS_ELAPSED, 8), 0);
    EXPECT_EQ(status().substr(71), "00:00:00");
    // The key arrives after 65 seconds on the terminal's clock; the section's
    // once-a-second timer runs during the wait.
    term_.key_at(term_.now() + 65000, 'k');
    EXPECT_EQ(sm_getkey(), 'k');
    EXPECT_EQ(status().substr(71), "00:01:05");
}

TEST_F(MsgLineTest, TheClockShowsTheTimeOfDayInItsFormat) {
    const int at = sm_sb_insert(0, SBS_CLOCK, 8);
    ASSERT_GE(at, 0);
    // The time of day in the default format; read around the display so that
    // a minute that turns in between does not matter.
    const std::string before = sm_sdtime("y%h:%0M%p");
    const std::string shown = status();
    const std::string after = sm_sdtime("y%h:%0M%p");
    std::string section = shown.size() > 71 ? shown.substr(71) : "";
    section.erase(0, section.find_first_not_of(' ') == std::string::npos ? section.size() : section.find_first_not_of(' '));
    // The section is eight columns wide: the time as far as it fits.
    EXPECT_TRUE(section == before.substr(0, 8) || section == after.substr(0, 8)) << section << " / " << before;
    EXPECT_NE(section.find(':'), std::string::npos);
    ASSERT_EQ(sm_sb_format(at, "%0h-%0M"), 0);
    sb_clock_tick();
    EXPECT_NE(status().substr(71).find('-'), std::string::npos);
}

TEST_F(MsgLineTest, AnAbortDropsTheMessage) {
    sm_isabort(ABT_ON);
    term_.type_at(term_.now() + 100, " ");
    sm_emsg("%Mdnot shown");
    EXPECT_EQ(term_.pending_input(), 1u);  // no acknowledgement was awaited
    EXPECT_EQ(status(), "");
    sm_isabort(ABT_OFF);
}

TEST_F(MsgLineTest, PushAndPopReplaceTheWholeBar) {
    const int at = sm_sb_insert(0, SBS_TEXT1, 6);
    sm_sb_settext(at, "saved");
    ASSERT_EQ(sm_sb_push(), 0);
    EXPECT_EQ(sb_current()->count, 1);
    EXPECT_EQ(status(), "");
    ASSERT_EQ(sm_sb_pop(), 0);
    EXPECT_EQ(sb_current()->count, 2);
    EXPECT_EQ(status().substr(73), "saved");
}

// ---- Message directives ---------------------------------------------------------------

TEST_F(MsgLineTest, ABellAloneRingsAndShowsNothing) {
    sm_emsg("%B");
    EXPECT_EQ(controls_of(TIO_C_BELL), 1);
    EXPECT_EQ(status(), "");
}

TEST_F(MsgLineTest, AMessageWaitsForTheAcknowledgementKey) {
    term_.type_at(term_.now() + 100, "x ");
    sm_emsg("%Mdread me");
    EXPECT_EQ(controls_of(TIO_C_BELL), 1);  // the wrong key
    EXPECT_EQ(term_.pending_input(), 0u);
    EXPECT_EQ(status(), "");
}

TEST_F(MsgLineTest, ATimeOutRemovesTheMessageWithoutAKey) {
    const uint32_t before = term_.now();
    term_.type_at(before + 5000, "k");
    sm_emsg("%Mt5gone soon");
    EXPECT_GE(term_.now() - before, 500u);
    EXPECT_LT(term_.now() - before, 5000u);
    EXPECT_EQ(term_.pending_input(), 1u);  // no key was read
    EXPECT_EQ(status(), "");
}

TEST_F(MsgLineTest, UseModeLeavesTheKeyToActNormally) {
    term_.type_at(term_.now() + 100, "k");
    sm_emsg("%Mustays");
    EXPECT_EQ(sm_getkey(), 'k');
}

TEST_F(MsgLineTest, WithoutADisplayMessagesGoToTheErrorOutput) {
    msg_no_display = 1;
    sm_msg_set(SM_ERROR, "ERROR:");
    testing::internal::CaptureStderr();
    sm_qui_msg(("%Mdword " + std::string(20, 'w') + std::string(" more words here to wrap the line past seventy-two"))
                   .c_str());
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.rfind("ERROR:  word ", 0), 0u) << out;
    EXPECT_NE(out.find("\n        "), std::string::npos) << out;
    sm_msg_set(SM_ERROR, nullptr);
    msg_no_display = 0;
}

TEST_F(MsgLineTest, AMissingMessageShowsItsClassAndNumber) {
    msg_no_display = 1;
    testing::internal::CaptureStderr();
    sm_femsg(32787, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "<8-19>\n");
    msg_no_display = 0;
}

TEST_F(MsgLineTest, TheErrorPrintHookTakesTheOutput) {
    static std::string taken;
    taken.clear();
    sm_err_print_hook previous = err_print_set_hook([](const char* text, int) {
        taken += text;
        return 5;
    });
    EXPECT_EQ(sm_err_print("to hook", 1), 5);
    EXPECT_EQ(taken, "to hook");
    err_print_set_hook(previous);
}

}  // namespace

namespace {

std::vector<StatusClickRegion> g_regions;
int g_region_calls = 0;
int region_mouse(int operation, void* argument) {
    if (operation != MSGL_MOUSE_CLICK_REGIONS) return 0;
    const auto* list = static_cast<const StatusClickRegions*>(argument);
    g_regions.assign(list->regions, list->regions + list->count);
    ++g_region_calls;
    return 0;
}

std::vector<std::pair<int, int>> pairs(const std::vector<StatusClickRegion>& regions) {
    std::vector<std::pair<int, int>> out;
    for (const StatusClickRegion& r : regions) out.emplace_back(r.column, r.key);
    return out;
}

}  // namespace

// "%A" sets on the status line only what the video file's status-line
// attribute word allows (the built-in word 0x8787 when the file has none), and
// takes a column there when the word's bit 3 is set; elsewhere a text keeps to
// the attributes the display has (0xBFFF for the test video) and 8 and 32.
TEST_F(MsgLineTest, TextsAreComposedWithTheAttributesTheirLineAllows) {
    static const char kTakesColumn[] = "\x87\x8f";
    const struct {
        const char* what;
        const char* status_word;  // null: the file has none
        int on_status_line;
        int attr;
        const char* text;
        const char* shown;
        uint32_t last;  // the attribute of the last character
    } cases[] = {
        {"status line, built-in word", nullptr, 1, 7, "ab%A0096cd", "abcd", 0x86},
        {"status line, change takes a column", kTakesColumn, 1, 7, "ab%A0096cd", "ab cd", 0x86},
        {"elsewhere, unsupported bits dropped", nullptr, 0, 0x4007, "abcd", "abcd", 0x0007},
        {"elsewhere, 8 and 32 kept", nullptr, 0, 7, "ab%A402Ecd", "abcd", 0x002E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        video_entry_set(VID_STATUS_ATTR, c.status_word != nullptr ? c.status_word : "");
        msgl_compose("", 0, 20, 0, 1);
        msgl_compose(c.text, 0, 20, c.attr, c.on_status_line);
        msgl_flush_range(0, 20);
        const std::string shown(scr_status_text(), std::strlen(c.shown));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(scr_status_attrs()[std::strlen(c.shown) - 1], c.last);
    }
    video_entry_set(VID_STATUS_ATTR, "");
}

// With a mouse hook, text composed on the status line is a click region of
// MOUS; a region set by hand replaces those starting in its range; the hook
// gets the regions, ordered by column, when the line is flushed.
TEST_F(MsgLineTest, ClickRegionsGoToTheMouseHook) {
    status_click_region(3, PF1, 0, 10);  // no mouse hook: nothing
    MouseHook previous = inp_mouse_hook_set(region_mouse);
    g_regions.clear();
    g_region_calls = 0;
    msgl_compose("first", 0, 10, 0, 1);
    msgl_compose("second", 20, 30, 0, 1);
    status_click_region(22, PF2, 15, 25);
    status_click_region(40, PF3, 30, 35);  // outside its range: nothing
    msgl_flush_range(0, 30);
    inp_mouse_hook_set(previous);
    EXPECT_EQ(g_region_calls, 1);
    const std::vector<std::pair<int, int>> want = {{0, MOUS}, {22, PF2}};
    EXPECT_EQ(pairs(g_regions), want);
}

// Where an attribute change takes a column of the status line, a change of a
// part of the line repaints the whole line; elsewhere only the part changed.
TEST_F(MsgLineTest, AStatusLineWhoseAttributesTakeAColumnIsRepaintedWhole) {
    const int width = scr_display_geometry().columns;
    const struct {
        const char* what;
        const char* status_word;  // null: the file has none
        int first, last;          // the columns marked for repainting
    } cases[] = {
        {"built-in word", nullptr, 10, 11},
        {"an attribute change takes a column", "\x87\x8f", 0, width - 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        video_entry_set(VID_STATUS_ATTR, c.status_word != nullptr ? c.status_word : "");
        const int row = scr_status_row();
        dsp_line_clean(row);
        msgl_compose(++n % 2 != 0 ? "xy" : "yx", 10, 12, 0, 1);
        msgl_flush_range(10, 12);
        EXPECT_EQ(scr_dirty_first()[row], c.first);
        EXPECT_EQ(scr_dirty_last()[row], c.last);
    }
    video_entry_set(VID_STATUS_ATTR, "");
}

namespace {

// The busy cursor without a presentation driver: each setting's effect on
// the status line and on the busy status, and the setting it answers.
TEST_F(MsgLineTest, TheBusyCursorSettings) {
    sm_msg_set(SM_WAIT, "WAIT");
    sm_msg_set(SM_READY, "READY");
    sm_setbkstat("idle", 7);
    struct Step {
        int setting;
        int answer;  // the setting before
        const char* shown;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"the temporary busy cursor shows the busy message at once and is not kept",
         {{SM_TEMP_BUSY_CURSOR, SM_DEFAULT_CURSOR, "WAIT"}, {-1, SM_DEFAULT_CURSOR, "WAIT"}}},
        {"the busy cursor is kept and the default one ends it",
         {{SM_BUSY_CURSOR, SM_DEFAULT_CURSOR, "WAIT"}, {SM_DEFAULT_CURSOR, SM_BUSY_CURSOR, "idle"}}},
        // The automatic busy cursor saves the busy status once; a second
        // request keeps what the first saved, and the default cursor puts it
        // back (0: no ready message).
        {"the automatic busy cursor saves the busy status the first time",
         {{SM_AUTO_BUSY_CURSOR, SM_DEFAULT_CURSOR, "idle"},
          {SM_AUTO_BUSY_CURSOR, SM_AUTO_BUSY_CURSOR, "idle"},
          {SM_DEFAULT_CURSOR, SM_AUTO_BUSY_CURSOR, "idle"}}},
        // Another value is kept as the setting and does nothing more.
        {"another value changes nothing shown", {{7, SM_DEFAULT_CURSOR, "idle"}, {-1, 7, "idle"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sm_delay_cursor(SM_DEFAULT_CURSOR);
        sm_setstatus(0);
        msgl_redraw();
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.setting);
            EXPECT_EQ(sm_delay_cursor(s.setting), s.answer);
            msgl_redraw();
            EXPECT_EQ(status(), s.shown);
        }
    }
    // The status a second automatic request finds (here the ready message's)
    // is not the one restored.
    sm_delay_cursor(SM_DEFAULT_CURSOR);
    sm_setstatus(0);
    sm_delay_cursor(SM_AUTO_BUSY_CURSOR);
    sm_setstatus(1);
    sm_delay_cursor(SM_AUTO_BUSY_CURSOR);
    sm_delay_cursor(SM_DEFAULT_CURSOR);
    msgl_redraw();
    EXPECT_EQ(status(), "idle");
    sm_setstatus(0);
}

}  // namespace
