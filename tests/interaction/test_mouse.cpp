// The mouse support: driver choice, the hook's operations, the last event and
// the translation of mouse events into keys, and help mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/keyfile.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "interaction/mouse.h"
#include "screens/msgline.h"
#include "screens/screenrec.h"
#include "screens/test_display_support.h"
#include "sm_display.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_option.h"
#include "support/scriptmouse.h"
#include "test_mouse_support.h"

namespace {

using mouse_test::MouseTest;
using ost_test::ScreenBuilder;
using ost_test::ScriptMouse;

// ---- Mouse keys --------------------------------------------------------------------------

struct ClickCase {
    const char* what;
    // Events: {time, line, column, buttons, modifiers}.
    std::vector<std::vector<int>> events;
    std::vector<int> keys;
};

TEST_F(MouseTest, EventsBecomeKeys) {
    const ClickCase cases[] = {
        {"two presses 249 ms apart: a double click",
         {{0, 3, 12, 1, 0}, {40, 3, 12, 0, 0}, {249, 3, 12, 1, 0}},
         {MOUS, MOUS, MDBL}},
        {"two presses 250 ms apart: two clicks",
         {{0, 3, 12, 1, 0}, {40, 3, 12, 0, 0}, {250, 3, 12, 1, 0}},
         {MOUS, MOUS, MOUS}},
        {"second press on another cell",
         {{0, 3, 12, 1, 0}, {40, 3, 12, 0, 0}, {100, 3, 13, 1, 0}},
         {MOUS, MOUS, MOUS}},
        {"extend modifier down: no double click",
         {{0, 3, 12, 1, 1}, {40, 3, 12, 0, 1}, {100, 3, 12, 1, 1}},
         {MOUS, MOUS, MOUS}},
        {"button 2 never makes a double click",
         {{0, 3, 12, 2, 0}, {40, 3, 12, 0, 0}, {100, 3, 12, 2, 0}},
         {MOUS, MOUS, MOUS}},
        {"an event that changes nothing is dropped",
         {{0, 3, 12, 1, 0}, {10, 3, 12, 1, 0}},
         {MOUS, 0}},
        {"key-label line, column 0", {{0, 24, 0, 1, 0}}, {SFT1}},
        {"key-label line, column 8 (gap)", {{0, 24, 8, 1, 0}}, {MOUS}},
        {"key-label line, column 35 (middle gap)", {{0, 24, 35, 1, 0}}, {MOUS}},
        {"key-label line, column 44", {{0, 24, 44, 1, 0}}, {SFT5}},
        {"key-label line, button 2", {{0, 24, 76, 2, 0}}, {SFT8}},
        {"key-label line, no press", {{0, 24, 0, 0, 0}}, {MOUS}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(mouse_.install(), 0);
        const uint32_t base = term_.now() + 1000;
        for (const auto& e : c.events) mouse_.event_at(base + static_cast<uint32_t>(e[0]), e[1], e[2], e[3], e[4]);
        std::vector<int> got;
        for (size_t i = 0; i < c.keys.size(); ++i) got.push_back(translated());
        EXPECT_EQ(key_list(got), key_list(c.keys));
        mouse_.uninstall();
        term_.advance(10000);
    }
}

// The key-label line's layout is the video file's: its number of labels and
// their width, and whether they have a line of their own below the status line.
TEST_F(MouseTest, SoftKeysFollowTheVideoFilesKeyLabelLine) {
    struct Case {
        const char* what;
        std::vector<uint8_t> layout;  // entry 50: labels, width, flags
        int column;
        int key;
    };
    const Case cases[] = {
        {"ten labels of 6: the first", {10, 6, 2}, 0, SFT1},
        {"ten labels of 6: the gap after the first", {10, 6, 2}, 6, MOUS},
        {"ten labels of 6: the second", {10, 6, 2}, 8, SFT2},
        {"ten labels of 6: the last", {10, 6, 2}, 77, SFT10},
        {"four labels of 30 take slots of 31", {4, 30, 2}, 31, SFT2},
        {"labels on the status line's own line: none below it", {8, 8, 3}, 0, MOUS},
        {"no labels", {0, 8, 2}, 0, MOUS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto video = display_test::test_video();
        video.entries[VID_STATUS_LINES] = c.layout;
        video.entries[VID_STATUS_CLEAR] = display_test::bytes_of("\x1b[K");
        display_test::load_video(video);
        ASSERT_EQ(mouse_.install(), 0);
        mouse_.event_at(term_.now() + 1000, 24, c.column, 1, 0);
        EXPECT_EQ(key_list({translated()}), key_list({c.key}));
        mouse_.uninstall();
        term_.advance(10000);
    }
}

TEST_F(MouseTest, TheLastEventHoldsCellButtonsAndWindow) {
    ASSERT_EQ(mouse_.install(), 0);
    mouse_.event_at(5, 4, 13, 1, 2);
    EXPECT_EQ(translated(), MOUS);
    const MouseLastEvent& e = mouse_last_event();
    EXPECT_EQ(e.line, 4);
    EXPECT_EQ(e.column, 13);
    EXPECT_TRUE(e.buttons[0].held);
    EXPECT_TRUE(e.buttons[0].pressed);
    EXPECT_TRUE(e.modifiers[MOUSE_MOD_TOGGLE]);
    EXPECT_EQ(e.window, form_);
    EXPECT_EQ(e.time, 5);
    EXPECT_EQ(sm_ms_inquire(MOUSE_BUTTONS), 0x3);
    EXPECT_EQ(std::string(sm_mus_form()), "form");

    mouse_.event_at(20, 4, 13, 0, 0);
    EXPECT_EQ(translated(), MOUS);
    EXPECT_FALSE(e.buttons[0].held);
    EXPECT_TRUE(e.buttons[0].released);
    EXPECT_EQ(sm_ms_inquire(MOUSE_BUTTONS), 0x4);
}

// The status line's hot list is searched in its own order: the first entry that
// starts at or before the click's column gives the key.
TEST_F(MouseTest, AClickOnTheStatusLineGivesTheFirstHotListEntryThatStartsBeforeIt) {
    ASSERT_EQ(mouse_.install(), 0);
    const StatusClickRegion regions[] = {{30, XMIT}, {10, HELP}, {0, MOUS}};
    const StatusClickRegions list{3, regions};
    mouse_hook(MOUSE_OP_HOT_LIST, const_cast<StatusClickRegions*>(&list));
    const int status = scr_display_geometry().lines;
    ASSERT_EQ(status, 23);
    struct Case {
        const char* what;
        int column;
        int press;
        int want;
    };
    const Case cases[] = {
        {"between the second and the first start", 12, 1, HELP},
        {"a release presses nothing", 12, 0, MOUS},
        {"at the first entry's start", 30, 1, XMIT},
        {"past every start", 70, 1, XMIT},
        {"before the second start", 5, 1, MOUS},
    };
    int time = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.press) {
            // Button 1 goes up first, so that the case's event presses it.
            mouse_.event_at(time, status, c.column, 0);
            time += 1000;
            (void)translated();
        }
        mouse_.event_at(time, status, c.column, c.press);
        time += 1000;
        EXPECT_EQ(translated(), c.want);
    }
    // A button pressed elsewhere and held onto the status line presses
    // nothing there.
    mouse_.event_at(time, status, 12, 0);
    (void)translated();
    mouse_.event_at(time + 1000, 5, 12, 1);
    EXPECT_EQ(translated(), MOUS);
    mouse_.event_at(time + 2000, status, 12, 1);
    EXPECT_EQ(translated(), MOUS);
    mouse_.event_at(time + 3000, status, 12, 0);
    (void)translated();
    time += 4000;
    // In the other order the entry at column 0 comes first and matches every
    // column.
    const StatusClickRegion rising[] = {{0, MOUS}, {10, HELP}, {30, XMIT}};
    const StatusClickRegions rising_list{3, rising};
    mouse_hook(MOUSE_OP_HOT_LIST, const_cast<StatusClickRegions*>(&rising_list));
    mouse_.event_at(time, status, 31, 0);
    (void)translated();
    mouse_.event_at(time + 1000, status, 31, 1);
    EXPECT_EQ(translated(), MOUS);
}

TEST_F(MouseTest, DivisorsMustBePositive) {
    ASSERT_EQ(mouse_.install(), 0);
    EXPECT_EQ(sm_mouse_divisors(0, 8), -1);
    EXPECT_EQ(sm_mouse_divisors(16, -1), -1);
    EXPECT_EQ(mouse_divisor_line(), 16);
    EXPECT_EQ(mouse_divisor_column(), 8);
    EXPECT_EQ(sm_mouse_divisors(10, 5), 0);
    mouse_.event_at(0, 3, 7, 1);
    EXPECT_EQ(translated(), MOUS);
    EXPECT_EQ(mouse_last_event().line, 3);
    EXPECT_EQ(mouse_last_event().column, 7);
    EXPECT_EQ(sm_mouse_divisors(16, 8), 0);
}

TEST_F(MouseTest, MouseKeysComeThroughTheKeySources) {
    ASSERT_EQ(mouse_.install(), 0);
    mouse_.event_at(100, 3, 12, 1);
    mouse_.event_at(150, 3, 12, 0);
    mouse_.event_at(200, 3, 12, 1);
    term_.key_at(1000, XMIT);
    EXPECT_EQ(sm_getkey(), MOUS);
    EXPECT_EQ(sm_getkey(), MOUS);
    EXPECT_EQ(sm_getkey(), MDBL);
    EXPECT_EQ(sm_getkey(), XMIT);
}

int quiet_control(int, int, void*) { return 0; }

// A mouse key that the loop processes while a pop-up request waits is followed
// by the pop-up key, in character mode only; the reader serves that key itself
// (the request is answered) and never hands it on.
TEST_F(MouseTest, AMouseKeyWhileAPopUpRequestWaitsIsFollowedByThePopUpKey) {
    ASSERT_EQ(mouse_.install(), 0);
    struct Case {
        const char* what;
        bool pending;
        int route;
        bool presentation;
        bool popup;
    };
    const Case cases[] = {
        {"a request waits", true, KEY_PROCESS, false, true},
        {"no request", false, KEY_PROCESS, false, false},
        {"the mouse key is not processed", true, KEY_RETURN, false, false},
        {"a presentation layer serves requests itself", true, KEY_PROCESS, true, false},
    };
    const int route = key_route_get(MOUS);
    uint32_t at = 100;
    int column = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inp_input_reset();
        if (c.pending) inp_state_flags() |= INP_POPUP_PENDING;
        sm_keyoption(MOUS, KEY_ROUTING, c.route);
        if (c.presentation) xi_set_control_hook(quiet_control);
        mouse_.event_at(at, 3, column, 1);
        mouse_.event_at(at + 1000, 3, column, 0);
        term_.key_at(at + 2000, XMIT);
        at += 3000;
        column += 5;
        // The keys read up to the typed one.
        std::vector<int> keys;
        for (int n = 0; n < 6; ++n) {
            keys.push_back(sm_getkey());
            if (keys.back() == XMIT) break;
        }
        EXPECT_EQ(std::count(keys.begin(), keys.end(), POPUP_MENU), 0);
        EXPECT_EQ(keys.back(), XMIT);
        // The request is answered only where the pop-up key followed the mouse key.
        EXPECT_EQ((inp_state_flags() & INP_POPUP_PENDING) != 0, c.pending && !c.popup);
        xi_set_control_hook(nullptr);
        inp_state_flags() &= ~INP_POPUP_PENDING;
        sm_keyoption(MOUS, KEY_ROUTING, route);
    }
}

TEST_F(MouseTest, ATerminalDriverAnnouncesEventsInTheInput) {
    ScriptMouse terminal_mouse(MDRV_CAP_OWN_POINTER | MDRV_CAP_TERMINAL | MDRV_CAP_NO_WINDOW | MDRV_CAP_NO_ELEMENT);
    terminal_mouse.sequence("\x1b[<");
    ASSERT_EQ(terminal_mouse.install(), 0);
    terminal_mouse.event_at(0, 3, 12, 1);
    term_.type("a\x1b[<b");
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_EQ(sm_getkey(), MOUS);
    EXPECT_EQ(mouse_last_event().column, 12);
    EXPECT_EQ(sm_getkey(), 'b');
    terminal_mouse.uninstall();
}

// ---- Drivers ------------------------------------------------------------------------------

TEST_F(MouseTest, WithoutADriverEveryOperationAnswersAsWithoutAMouse) {
    struct NoDriverCase {
        const char* what;
        const char* configured;  // the video file's mouse entry
        std::string driver_name;
        int start_answer;
        int init_answer;
    };
    const NoDriverCase cases[] = {
        {"no matching name", nullptr, "XTERM", 0, -1},
        {"configured another", "XTERM on", "PI", 0, -1},
        {"start fails", nullptr, "", 7, 7},
    };
    for (const NoDriverCase& c : cases) {
        SCOPED_TRACE(c.what);
        video_entry_set(VID_MOUSE, c.configured);
        mouse_.fail_start(c.start_answer);
        EXPECT_EQ(mouse_.install(c.driver_name), c.init_answer);
        EXPECT_FALSE(mouse_driver_active());
        int key = MOUS;
        EXPECT_EQ(mouse_hook(MOUSE_OP_TRANSLATE, &key), 0);
        EXPECT_EQ(key, MOUS);
        KeyEvent event{MOUS, 0, 0, 0};
        EXPECT_EQ(mouse_hook(MOUSE_OP_LOCAL, &event), 3);
        int wait = 5;
        EXPECT_EQ(mouse_hook(MDRV_WAIT, &wait), -1);
        EXPECT_EQ(mouse_hook(MDRV_READ, nullptr), -1);
        mouse_.uninstall();
        video_entry_set(VID_MOUSE, nullptr);
    }
    mouse_.fail_start(0);
}

TEST_F(MouseTest, TheConfiguredNameAndArgumentChooseTheDriver) {
    video_entry_set(VID_MOUSE, "XTERM  1006 on");
    EXPECT_EQ(mouse_.install("XTERM"), 0);
    EXPECT_TRUE(mouse_driver_active());
    EXPECT_EQ(mouse_.start_argument(), "1006 on");
    // Suspended, the mouse is not there; resumed, it is again.
    mouse_hook(MDRV_SUSPEND, nullptr);
    EXPECT_FALSE(mouse_driver_active());
    mouse_hook(MDRV_RESUME, nullptr);
    EXPECT_TRUE(mouse_driver_active());
    const std::vector<int>& ops = mouse_.operations();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), MDRV_SUSPEND), 1);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), MDRV_RESUME), 1);
    video_entry_set(VID_MOUSE, nullptr);
}

// ---- Help mode ----------------------------------------------------------------------------

TEST_F(MouseTest, AKeyInHelpModeEndsItAndIsLost) {
    ASSERT_EQ(mouse_.install(), 0);
    sm_d_msg_line("before", 0);
    EXPECT_EQ(sm_set_help(), 0);
    EXPECT_EQ(mouse_help_mode(), 1);
    int attr = 0;
    EXPECT_STREQ(msgl_current(&attr), "HELP mode");
    EXPECT_EQ(attr, 7);
    term_.type("xy");
    EXPECT_EQ(sm_getkey(), 'y');
    EXPECT_EQ(mouse_help_mode(), 0);
    EXPECT_STREQ(msgl_current(&attr), "before");
}

// ---- Software pointer ---------------------------------------------------------------------

TEST_F(MouseTest, TheSoftwarePointerChangesItsCellsLook) {
    ScriptMouse plain(MDRV_CAP_NO_WINDOW | MDRV_CAP_NO_ELEMENT);
    sm_option(MOUS_CRSR_CHAR, '@');
    ASSERT_EQ(plain.install(), 0);
    sm_flush();
    // It starts at the middle of the display.
    const int line = scr_display_geometry().lines / 2;
    EXPECT_EQ(term_.char_at(line, 40), '@');
    EXPECT_EQ(term_.attribute_at(line, 40), term_.attribute_at(line, 41) ^ 0x10u);
    plain.event_at(0, 2, 5, 0);
    int key = MOUS;
    mouse_hook(MOUSE_OP_TRANSLATE, &key);
    sm_flush();
    EXPECT_EQ(term_.char_at(line, 40), ' ');
    EXPECT_EQ(term_.char_at(2, 5), '@');
    plain.uninstall();
    sm_option(MOUS_CRSR_CHAR, 0);
}

// ---- Changes of the driver list ------------------------------------------------------------

std::vector<int> g_second_ops;
int second_driver(int operation, void*) {
    g_second_ops.push_back(operation);
    return operation == MDRV_CAPABILITIES ? 0x1 : 0;
}

// While the mouse support runs, a change of the driver list makes it choose
// its driver again: the one it ran ends when it leaves the list, and the one
// the list offers later starts.
TEST_F(MouseTest, AChangedDriverListChoosesTheDriverAgain) {
    ASSERT_EQ(mouse_.install(), 0);
    // The scripted driver leaves the list, which ends it; then another
    // driver is installed.
    const size_t before = mouse_.operations().size();
    InstalledFunction scripted{"", ufn_from(&ScriptMouse::driver), 0, 1, 0, 0};
    ASSERT_EQ(inst_list_remove(IK_MOUSE_DRIVERS, &scripted, 1), 1);
    EXPECT_FALSE(mouse_driver_active());
    g_second_ops.clear();
    InstalledFunction second{"", ufn_from(second_driver), 0, 1, 0, 0};
    int one = 1;
    sm_install(IK_MOUSE_DRIVERS, &second, &one);

    const std::vector<int> scripted_after(mouse_.operations().begin() + static_cast<long>(before),
                                          mouse_.operations().end());
    EXPECT_EQ(scripted_after, std::vector<int>{MDRV_END});
    ASSERT_FALSE(g_second_ops.empty());
    EXPECT_EQ(g_second_ops.front(), MDRV_START);
    EXPECT_TRUE(mouse_driver_active());

    mouse_hook(MDRV_END, nullptr);
    inp_mouse_hook_set(nullptr);
    inst_list_remove(IK_MOUSE_DRIVERS, &second, 1);
}


// Discarding pending events (hook operation 17) forgets the first click, every
// button flag and help mode; in help mode a presentation event code passes the
// key translation and keeps help mode, any other key ends it and is dropped.
TEST_F(MouseTest, DiscardingEventsAndHelpModeInTheKeyTranslation) {
    ASSERT_EQ(mouse_.install(), 0);
    struct Case {
        const char* what;
        bool discard;   // operation 17 between the first click and the second press
        bool help;      // help mode on before the second press
        int key;        // the key translated for the second event
        int want;       // what the translation gives
        bool held;      // button 1 held after it
        int help_after; // help mode after it
    };
    const Case cases[] = {
        {"without a discard the second press is a double click", false, false, MOUS, MDBL, false, 0},
        {"a discard forgets the first click", true, false, MOUS, MOUS, true, 0},
        {"a discard ends help mode", true, true, MOUS, MOUS, true, 0},
        {"a presentation event code passes in help mode", false, true, 4130, 4130, false, 1},
        {"the last presentation event code", false, true, 4159, 4159, false, 1},
        {"a key past them ends help mode and is dropped", false, true, 4160, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        term_.advance(10000);
        mouse_hook(MDRV_DISCARD, nullptr);  // as the local processing does after a double click
        const uint32_t at = term_.now();
        mouse_.event_at(at, 3, 12, 1);
        mouse_.event_at(at + 40, 3, 12, 0);
        EXPECT_EQ(translated(), MOUS);
        EXPECT_EQ(translated(), MOUS);
        if (c.help) sm_set_help();
        if (c.discard) {
            mouse_hook(MDRV_DISCARD, nullptr);
            EXPECT_FALSE(mouse_last_event().buttons[0].released);
        }
        if (c.key == MOUS) mouse_.event_at(at + 100, 3, 12, 1);
        EXPECT_EQ(translated(c.key), c.want);
        EXPECT_EQ(mouse_last_event().buttons[0].held, c.held);
        EXPECT_EQ(mouse_help_mode(), c.help_after);
        mouse_help_set(0);
        if (c.key == MOUS) {
            mouse_.event_at(at + 200, 3, 12, 0);
            (void)translated();
        }
    }
}


// ---- A pointer the driver draws ------------------------------------------------------------

std::vector<int> g_pointer_ops;
std::vector<int> g_confined;
int pointer_driver(int operation, void* argument) {
    if (operation == MDRV_CAPABILITIES) return MDRV_CAP_OWN_POINTER | MDRV_CAP_NO_WINDOW | MDRV_CAP_NO_ELEMENT;
    if (operation >= MDRV_SHOW && operation <= MDRV_SHOW_CONFINED) g_pointer_ops.push_back(operation);
    if (operation == MDRV_CONFINE) {
        const int* pixels = static_cast<const int*>(argument);
        g_confined.assign(pixels, pixels + 4);
    }
    return 0;
}

// The hook shows, hides and confines a pointer the driver draws: showing
// twice shows once, a shown pointer is confined to the pixels of a rectangle
// of cells, and a confined one is shown again by its own operation.
TEST_F(MouseTest, APointerTheDriverDrawsIsShownHiddenAndConfinedInPixels) {
    InstalledFunction entry{"", ufn_from(pointer_driver), 0, 1, 0, 0};
    int one = 1;
    sm_install(IK_MOUSE_DRIVERS, &entry, &one);
    ASSERT_EQ(sm_mouse_init(), 0);
    g_pointer_ops.clear();
    g_confined.clear();
    int cells[4] = {2, 3, 4, 5};
    struct Step {
        const char* what;
        int operation;
        std::vector<int> driver_ops;  // what the driver is asked, in order
    };
    const Step steps[] = {
        {"hidden, not confined: no confining", MDRV_CONFINE, {}},
        {"show", MDRV_SHOW, {MDRV_SHOW}},
        {"show again", MDRV_SHOW, {}},
        {"confine the shown pointer", MDRV_CONFINE, {MDRV_CONFINE}},
        {"hide", MDRV_HIDE, {MDRV_HIDE}},
        {"hide again", MDRV_HIDE, {}},
        {"show the confined pointer", MDRV_SHOW_CONFINED, {MDRV_SHOW_CONFINED}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        g_pointer_ops.clear();
        mouse_hook(step.operation, step.operation == MDRV_CONFINE ? cells : nullptr);
        EXPECT_EQ(key_list(g_pointer_ops), key_list(step.driver_ops));
    }
    // Lines of 16 pixels, columns of 8: the rectangle's last pixels included.
    EXPECT_EQ(key_list(g_confined), key_list({32, 24, 79, 47}));
    mouse_hook(MDRV_END, nullptr);
    inp_mouse_hook_set(nullptr);
    inst_list_remove(IK_MOUSE_DRIVERS, &entry, 1);
}


// In character mode a position past the display's edge is taken as its last
// cell.
TEST_F(MouseTest, APositionPastTheDisplayIsClampedToItsEdge) {
    ASSERT_EQ(mouse_.install(), 0);
    mouse_.event_at(term_.now() + 1000, 5, 200, 1);
    EXPECT_EQ(translated(), MOUS);
    EXPECT_EQ(mouse_last_event().line, 5);
    EXPECT_EQ(mouse_last_event().column, 79);
}

}  // namespace
