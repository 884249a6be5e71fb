// Keyboard window sizing: the steps of each key in each mode, moving and
// sizing a window by typed keys, going on to the next window, and the cases
// in which sizing is refused.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/install.h"
#include "foundation/setup.h"
#include "foundation/keyfile.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "interaction/menudrv.h"
#include "interaction/mouse.h"
#include "interaction/winopen.h"
#include "pi/pihooks.h"
#include "screens/memform.h"
#include "screens/msgline.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/scrread.h"
#include "screens/test_display_support.h"
#include "screens/viewport.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_option.h"
#include "sm_window.h"

namespace {

using ost_test::ScreenBuilder;

// ---- ws_step ------------------------------------------------------------------------

struct StepCase {
    const char* what;
    int key;
    int mode;
    int count;
    WsAxis rows_before;
    WsAxis columns_before;
    WsAxis rows_after;
    WsAxis columns_after;
};

bool same(const WsAxis& a, const WsAxis& b) {
    return a.first == b.first && a.last == b.last && a.origin == b.origin && a.max == b.max && a.size1 == b.size1;
}

std::string text(const WsAxis& a) {
    return std::to_string(a.first) + "," + std::to_string(a.last) + "," + std::to_string(a.origin) + "," +
           std::to_string(a.max) + "," + std::to_string(a.size1);
}

TEST(WsStep, EachKeyInEachMode) {
    // A 5 x 20 window at line 5, column 10 of a 24 x 80 display, showing all
    // of its screen; and a 3 x 10 viewport of a 10 x 40 screen.
    const WsAxis rows{5, 9, 5, 23, 4};
    const WsAxis cols{10, 29, 10, 79, 19};
    const WsAxis vrows{5, 7, 3, 23, 9};
    const WsAxis vcols{10, 19, 6, 79, 39};
    const StepCase cases[] = {
        {"move right", RARR, WS_MOVE, 1, rows, cols, rows, {11, 30, 11, 79, 19}},
        {"move down three", DARR, WS_MOVE, 3, rows, cols, {8, 12, 8, 23, 4}, cols},
        {"move left stops at 0", LARR, WS_MOVE, 50, rows, cols, rows, {0, 19, 0, 79, 19}},
        {"move to the top left", HOME, WS_MOVE, 1, rows, cols, {0, 4, 0, 23, 4}, {0, 19, 0, 79, 19}},
        {"move to the bottom right", EMOH, WS_MOVE, 1, rows, cols, {19, 23, 19, 23, 4}, {60, 79, 60, 79, 19}},
        {"resize: shrink from the right", LARR, WS_RESIZE, 2, rows, cols, rows, {10, 27, 10, 79, 19}},
        {"resize: shrink stops at one column", LARR, WS_RESIZE, 40, rows, cols, rows, {10, 10, 10, 79, 19}},
        {"resize: grow down", DARR, WS_RESIZE, 1, rows, cols, {5, 10, 5, 23, 4}, cols},
        {"resize to the largest window towards the top left", HOME, WS_RESIZE, 1, vrows, vcols,
         {0, 7, 0, 23, 9}, {0, 19, 0, 79, 39}},
        {"offset: the screen moves up under the window", DARR, WS_OFFSET, 1, vrows, vcols, {5, 7, 2, 23, 9}, vcols},
        {"offset: stops at the screen's last line", DARR, WS_OFFSET, 20, vrows, vcols, {5, 7, -2, 23, 9}, vcols},
        {"offset: back up", UARR, WS_OFFSET, 20, vrows, vcols, {5, 7, 5, 23, 9}, vcols},
        {"offset: the top left shows", HOME, WS_OFFSET, 1, vrows, vcols, {5, 7, 5, 23, 9}, {10, 19, 10, 79, 39}},
        {"offset: the bottom right shows", EMOH, WS_OFFSET, 1, vrows, vcols, {5, 7, -2, 23, 9},
         {10, 19, -20, 79, 39}},
        {"columns-only offset leaves the rows", DARR, WS_OFFSET_COLUMNS, 1, vrows, vcols, vrows, vcols},
        {"columns-only offset moves the columns", RARR, WS_OFFSET_COLUMNS, 1, vrows, vcols, vrows,
         {10, 19, 5, 79, 39}},
        {"rows-only offset leaves the columns", RARR, WS_OFFSET_ROWS, 1, vrows, vcols, vrows, vcols},
        {"another key changes nothing", PF9, WS_MOVE, 1, rows, cols, rows, cols},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.what);
        ws_state().rows = c.rows_before;
        ws_state().columns = c.columns_before;
        ws_step(c.key, c.mode, c.count);
        EXPECT_TRUE(same(ws_state().rows, c.rows_after)) << text(ws_state().rows);
        EXPECT_TRUE(same(ws_state().columns, c.columns_after)) << text(ws_state().columns);
    }
}

// ---- ws_run and sm_winsize ---------------------------------------------------------

int present(int, int, void*) { return 0; }

// A 24 x 80 form and a 5 x 20 window at line 5, column 10 over it.
class WinSizeTest : public display_test::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        key_labels_free();
        ASSERT_EQ(key_tables_init(), 0);
        inp_input_reset();
        xi_set_control_hook(nullptr);
        form_ = show(ScreenBuilder("form", 24, 80).field("a", 1, 1, 8).build(), 0, 0);
        window_ = show(ScreenBuilder("win", 5, 20).field("x", 1, 1, 8).build(), 5, 10);
    }
    void TearDown() override {
        xi_set_control_hook(nullptr);
        inp_input_reset();
        key_labels_free();
        DisplayTest::TearDown();
    }
    void keys(const std::vector<int>& list) {
        for (int key : list) term_.key(key);
    }
    ScreenRecord* form_ = nullptr;
    ScreenRecord* window_ = nullptr;
};

TEST_F(WinSizeTest, KeysMoveTheWindowAndTheEndCommits) {
    keys({RARR, RARR, DARR, TAB, XMIT});
    EXPECT_EQ(sm_winsize(), 0);
    // TAB moves by a tenth of the display width.
    EXPECT_EQ(window_->line_offset, 6);
    EXPECT_EQ(window_->column_offset, 20);
    EXPECT_FALSE(ws_state().active);
}

// The page keys move by the row step (a third of the display, at most the
// window's 5 lines), BACK by the column step (a tenth of the display); VWPT
// goes on to resizing; other keys change nothing.
TEST_F(WinSizeTest, PageKeysBackTabAndTheModeKey) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        int want_line, want_column, want_width;
    };
    const Case cases[] = {
        {"SPGU moves down by the row step", {SPGU, EXIT}, 10, 10, 20},
        {"SPGD moves up by the row step", {SPGD, EXIT}, 0, 10, 20},
        {"BACK moves left by the column step", {BACK, EXIT}, 5, 2, 20},
        {"VWPT goes on to resizing", {VWPT, LARR, EXIT}, 5, 10, 19},
        {"another key changes nothing", {PF9, EXIT}, 5, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* w = show(ScreenBuilder("page", 5, 20).field("x", 1, 1, 8).build(), 5, 10);
        keys(c.keys);
        EXPECT_EQ(sm_winsize(), 0);
        EXPECT_EQ(w->line_offset, c.want_line);
        EXPECT_EQ(w->column_offset, c.want_column);
        EXPECT_EQ(w->view_last_column - w->view_first_column + 1, c.want_width);
    }
}

// A pending control string (XCTL) is passed to the control-string hook as
// operation 2 with the key, and the sizing goes on.
std::vector<std::pair<int, int>> g_hook_calls;
int note_hook(int operation, void* data) {
    g_hook_calls.emplace_back(operation, operation == 2 ? *static_cast<int*>(data) : 0);
    return 0;
}

TEST_F(WinSizeTest, APendingControlStringGoesToTheControlStringHook) {
    g_hook_calls.clear();
    const ScrAnyHook saved = scr_record_hook_set(reinterpret_cast<ScrAnyHook>(note_hook), 1);
    keys({XCTL, RARR, EXIT});
    const int result = sm_winsize();
    scr_record_hook_set(saved, 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(window_->column_offset, 11);
    const std::vector<std::pair<int, int>> want = {{2, XCTL}};
    std::vector<std::pair<int, int>> keyed;
    for (const auto& call : g_hook_calls)
        if (call.first == 2) keyed.push_back(call);
    EXPECT_EQ(keyed, want);
}

TEST_F(WinSizeTest, ResizeAndOffsetModes) {
    // A window whose field fills its 20 columns: asked to take 18, its screen
    // keeps the columns its contents need, and the offset shows the rest.
    ScreenRecord* wide = show(ScreenBuilder("wide", 5, 20).field("x", 1, 0, 20).build(), 5, 10);
    keys({PF3, LARR, LARR, UARR, PF4, RARR, EXIT});
    EXPECT_EQ(sm_winsize(), 0);
    EXPECT_EQ(wide->lines, 4);
    EXPECT_EQ(wide->columns, 20);
    EXPECT_EQ(wide->view_last_column - wide->view_first_column + 1, 18);
    EXPECT_EQ(wide->view_last_line - wide->view_first_line + 1, 4);
    EXPECT_EQ(wide->view_first_column, 1);  // one column of the screen scrolled out on the left
}

// After a resize the window is asked to take its new size: its resize
// function hears the old and new size, and an application manager that
// refuses the size abandons the sizing, leaving the window as it was.
std::string g_resized;
int note_resize(char* argument) {
    g_resized = argument;
    return 0;
}
int refuse_sizes(int operation, int value, void*) { return operation == APP_OP_SIZE && value == 0 ? 1 : 0; }

TEST_F(WinSizeTest, AResizedWindowIsAskedToTakeItsSize) {
    InstalledFunction entry{"note_resize", ufn_from(note_resize), 0, 0, 0, 0};
    int one = 1;
    ASSERT_NE(sm_install(IK_CONTROL_FUNCS, &entry, &one), nullptr);
    struct Case {
        const char* what;
        bool refuse;
        int result;
        const char* heard;
        int lines, columns;   // the screen's size afterwards
        int visible_lines, visible_columns;
    };
    const Case cases[] = {
        {"the resize function hears the sizes", false, 0, "note_resize 6 20 5 16", 5, 16, 5, 16},
        {"a refusal abandons the sizing", true, -1, "", 6, 20, 6, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* sized =
            show(ScreenBuilder("sized", 6, 20).attr(ATTR_CODE_RESIZE_FNC, "note_resize").field("y", 1, 1, 8).build(),
                 8, 30);
        g_resized.clear();
        scr_window_hooks().app_manager = c.refuse ? refuse_sizes : nullptr;
        keys({PF3, LARR, LARR, LARR, LARR, UARR, XMIT});
        EXPECT_EQ(sm_winsize(), c.result);
        scr_window_hooks().app_manager = nullptr;
        EXPECT_EQ(g_resized, c.heard);
        EXPECT_EQ(sized->lines, c.lines);
        EXPECT_EQ(sized->columns, c.columns);
        EXPECT_EQ(sized->view_last_line - sized->view_first_line + 1, c.visible_lines);
        EXPECT_EQ(sized->view_last_column - sized->view_first_column + 1, c.visible_columns);
        EXPECT_EQ(sized->line_offset, 8) << "the window stays where it was";
        EXPECT_FALSE(ws_state().active);
    }
    int none = 0;
    sm_install(IK_CONTROL_FUNCS, nullptr, &none);
}

TEST_F(WinSizeTest, AFixedSizeWindowIsNotResized) {
    window_->flags |= SCR_PERSIST_10000;
    EXPECT_EQ(ws_run(WS_RESIZE, 0, nullptr), -1);
    keys({PF3, LARR, EXIT});  // PF3 stays in move mode
    EXPECT_EQ(sm_winsize(), 0);
    EXPECT_EQ(window_->view_last_column - window_->view_first_column + 1, 20);
    EXPECT_EQ(window_->column_offset, 9);
}

// ZOOM while resizing makes the window as large as its screen allows; in the
// other modes it only rings the bell. The window is a 10 x 40 screen of which
// 3 lines and 10 columns show, from its line 2 and column 4.
TEST_F(WinSizeTest, ZoomWhileResizingMakesTheLargestWindow) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        int want_lines;
        int want_columns;
    };
    const Case cases[] = {
        {"moving", {ZOOM, EXIT}, 3, 10},
        {"resizing", {PF3, ZOOM, EXIT}, 10, 40},
        {"changing the offset", {PF4, ZOOM, EXIT}, 3, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* big = show(ScreenBuilder("big", 10, 40).field("x", 3, 5, 8).build(), 5, 10);
        scr_viewport_set(big, 5, 10, 3, 10, 2, 4);
        keys(c.keys);
        EXPECT_EQ(sm_winsize(), 0);
        EXPECT_EQ(sm_inquire(SC_VNLINE), c.want_lines);
        EXPECT_EQ(sm_inquire(SC_VNCOLM), c.want_columns);
        sm_close_window();
        forget_last_shown();
    }
}

TEST_F(WinSizeTest, SizingIsRefused) {
    keys({PF9});
    xi_set_control_hook(present);
    EXPECT_EQ(sm_winsize(), -1);
    xi_set_control_hook(nullptr);
    ws_state().active = true;
    EXPECT_EQ(ws_run(WS_MOVE, 0, nullptr), -1);
    ws_state().active = false;
    window_->flags |= 0x1000;  // unmovable
    EXPECT_EQ(ws_run(WS_MOVE, 0, nullptr), -1);
    EXPECT_EQ(sm_getkey(), PF9);  // no key was read
    EXPECT_EQ(window_->column_offset, 10);
}

// The set-up's keyboard-sizing word allows sizing while it is 0 or has 0x04.
TEST_F(WinSizeTest, TheSetUpsSizingWordAllowsOrRefuses) {
    struct Case {
        int word;
        int want_result;
        int want_moved;   // columns the window moved right
    };
    const Case cases[] = {{0, 0, 1}, {SETUP_SIZING_ALLOWED, 0, 1}, {0x01, -1, 0}, {0x05, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const int before = window_->column_offset;
        const int saved = setup_word_set(SETUP_WORD_KEYBOARD_SIZING, c.word);
        keys({RARR, EXIT});
        const int result = sm_winsize();
        setup_word_set(SETUP_WORD_KEYBOARD_SIZING, saved);
        EXPECT_EQ(result, c.want_result);
        EXPECT_EQ(window_->column_offset, before + c.want_moved);
        if (c.want_result != 0) {
            // Nothing was read: the keys are still waiting.
            EXPECT_EQ(sm_getkey(), RARR);
            EXPECT_EQ(sm_getkey(), EXIT);
        }
    }
}

// Pushed keys are used from the end before any key is read; the next window
// is sized after the first.
TEST_F(WinSizeTest, PushedKeysAndTheNextWindow) {
    keys({PF9});
    const int pushed[] = {3, EXIT, RARR, PF5};
    EXPECT_EQ(ws_run(WS_MOVE, 0, pushed), 0);
    EXPECT_EQ(window_->column_offset, 10);
    EXPECT_EQ(form_->column_offset, 0);  // the form cannot move right: it fills the display
    EXPECT_EQ(ws_next_window(), 0);
    EXPECT_EQ(sm_getkey(), PF9);
    // Single step: the first key ends.
    EXPECT_EQ(ws_run(WS_MOVE, 1, nullptr), 0);
    EXPECT_EQ(sm_getkey(), ost_test::ScriptTerminal::kEndOfScript);
}

TEST_F(WinSizeTest, TheMenuStateSwitchesEmphasisOffAndBack) {
    opt_set_direct(EMPHASIS, 1);
    ws_menu_state(1);
    EXPECT_EQ(opt_get(EMPHASIS), 0);
    ws_menu_state(0);
    EXPECT_EQ(opt_get(EMPHASIS), 1);
}

// The message line shows each mode's message while sizing runs; the message
// it showed before comes back at the end, and a line that showed none is
// left without one.
TEST_F(WinSizeTest, TheMessageLineShowsItsMessageAgainAfterSizing) {
    for (const char* before : {"Saved text", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(before != nullptr ? before : "no message");
        sm_d_msg_line(before != nullptr ? before : "", 0x17);
        keys({XMIT});
        EXPECT_EQ(sm_winsize(), 0);
        int attr = 0;
        const char* after = msgl_current(&attr);
        if (before == nullptr) {
            EXPECT_EQ(after, nullptr);
            continue;
        }
        ASSERT_NE(after, nullptr);
        EXPECT_STREQ(after, before);
        EXPECT_EQ(attr, 0x17);
        sm_flush();
        EXPECT_EQ(term_.line(scr_status_row()).find(before), 0u) << term_.line(scr_status_row());
    }
    sm_d_msg_line("", 7);
}

// The mouse takes the window by its handle: with a button down, the distance
// from the handle to the pointer is applied as arrow steps of the mode (move:
// the handle is the top row's middle column; resize: the bottom-right corner).
// In single-step mode the button's release ends the sizing.
struct MouseSizeCase {
    const char* what;
    int mode;
    int line, column;        // the pointer
    bool released;
    int single_step;
    int want_line_offset, want_column_offset;  // the window afterwards
    int want_lines, want_columns;              // its visible size
};

TEST_F(WinSizeTest, AMouseDragMovesOrResizesFromTheHandle) {
    // The window stands at line 5, column 10, 5 lines by 20 columns.
    const MouseSizeCase cases[] = {
        {"move: two down, three right", WS_MOVE, 7, 22, false, 0, 7, 13, 5, 20},
        {"resize: the corner one up, two left", WS_RESIZE, 8, 27, false, 0, 5, 10, 4, 18},
        {"single step: the release ends it", WS_MOVE, 6, 19, true, 1, 6, 10, 5, 20},
    };
    for (const MouseSizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A resize leaves the screen the size of its window.
        scr_size_set(window_, 5, 20);
        scr_viewport_set(window_, 5, 10, 5, 20, 0, 0);
        MouseLastEvent& ev = mouse_last_event();
        ev = MouseLastEvent{};
        ev.line = c.line;
        ev.column = c.column;
        ev.buttons[0].held = !c.released;
        ev.buttons[0].released = c.released;
        keys(c.single_step != 0 ? std::vector<int>{MOUS} : std::vector<int>{MOUS, XMIT});
        EXPECT_EQ(ws_run(c.mode, c.single_step, nullptr), 0);
        EXPECT_EQ(window_->line_offset, c.want_line_offset);
        EXPECT_EQ(window_->column_offset, c.want_column_offset);
        EXPECT_EQ(window_->view_last_line - window_->view_first_line + 1, c.want_lines);
        EXPECT_EQ(window_->view_last_column - window_->view_first_column + 1, c.want_columns);
        mouse_last_event() = MouseLastEvent{};
    }
}

// While a window is moved or resized, "*" markers stand at the four corners it
// will take, and the handle marker shows the cell under it; the window itself
// stays until the sizing ends or its mode changes. The markers go with the
// sizing.
std::vector<std::string> g_pictures;
std::function<std::string()> g_picture;
int picture_key(int key) {
    if (key != PF9) return key;
    g_pictures.push_back(g_picture());
    return 0;
}

TEST_F(WinSizeTest, MarkersShowWhereTheWindowGoes) {
    InstalledFunction change{"", ufn_from(picture_key), 0, 0, 0, 0};
    sm_install(IK_KEY_CHANGE, &change, nullptr);
    g_pictures.clear();
    std::vector<std::pair<int, int>> places;  // the window's place at each picture
    g_picture = [&] {
        places.emplace_back(window_->line_offset, window_->column_offset);
        sm_flush();
        return screen_text(24);
    };
    // The window: lines 5-9, columns 10-29.
    keys({PF9, RARR, RARR, DARR, PF9, PF3, RARR, PF9, XMIT});
    EXPECT_EQ(sm_winsize(), 0);
    int none = 0;
    sm_install(IK_KEY_CHANGE, nullptr, &none);
    ASSERT_EQ(g_pictures.size(), 3u);
    const auto cell = [](const std::string& picture, int row, int column) {
        size_t at = 0;
        for (int r = 0; r < row; ++r) at = picture.find('\n', at) + 1;
        return picture[at + static_cast<size_t>(column)];
    };
    struct Case {
        const char* what;
        int top, left, bottom, right;  // the corners marked
        std::pair<int, int> place;     // where the window stands meanwhile
    };
    const Case cases[] = {
        {"at the start", 5, 10, 9, 29, {5, 10}},
        {"moved two right and one down", 6, 12, 10, 31, {5, 10}},
        {"resizing, one column wider: the move took effect with the mode", 6, 12, 10, 32, {6, 12}},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        const std::string& picture = g_pictures[k];
        EXPECT_EQ(cell(picture, c.top, c.left), '*') << picture;
        EXPECT_EQ(cell(picture, c.top, c.right), '*') << picture;
        EXPECT_EQ(cell(picture, c.bottom, c.left), '*') << picture;
        EXPECT_EQ(cell(picture, c.bottom, c.right), '*') << picture;
        EXPECT_EQ(places[k], c.place);
    }
    // The move's handle (top line, middle column) shows what is under it.
    EXPECT_NE(cell(g_pictures[1], 6, 21), '*');
    // Committed at the end, the markers gone.
    EXPECT_EQ(window_->line_offset, 6);
    EXPECT_EQ(window_->column_offset, 12);
    EXPECT_EQ(window_->view_last_column - window_->view_first_column + 1, 21);
    EXPECT_EQ(scr_window_stack().top, window_);
    EXPECT_EQ(scr_current(), window_);
}

// HELP and FHLP while sizing show the sizing help screen; the sizing goes on.
int g_help_opened = 0;
int sizing_help_entry(const char*, int mode) {
    if ((mode & K_ENTRY) != 0 && (mode & K_EXPOSE) == 0) ++g_help_opened;
    return 0;
}

TEST_F(WinSizeTest, TheHelpKeysShowTheSizingHelp) {
    InstalledFunction entry{"sizing_help_entry", ufn_from(sizing_help_entry), 0, 0, 0, 0};
    int one = 1;
    sm_install(IK_SCREEN_FUNCS, &entry, &one);
    const std::vector<uint8_t> help =
        ScreenBuilder("ixviewhl", 5, 30).border(WHITE).attr(37, "sizing_help_entry").label(1, 1, "Sizing").bytes();
    ASSERT_EQ(memform_add("ixviewhl", help.data(), static_cast<long>(help.size())), 0);
    g_help_opened = 0;
    keys({HELP, EXIT, RARR, FHLP, EXIT, XMIT});
    EXPECT_EQ(sm_winsize(), 0);
    EXPECT_EQ(g_help_opened, 2);
    EXPECT_EQ(window_->column_offset, 11);  // the arrow between the two helps moved the window
    memform_clear();
    int none = 0;
    sm_install(IK_SCREEN_FUNCS, nullptr, &none);
}

}  // namespace
