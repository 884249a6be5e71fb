// The input loop's own behaviour: modes and sm_mnutogl, keys routed to be
// returned, processed or both, the default and cancel buttons, a form that
// changes under IN_FORM_CHANGE, the exit chain, the window under a display
// cell and the cursor after a click.
#include <string>
#include <vector>

#include "foundation/install.h"
#include "interaction/exitchain.h"
#include "interaction/fieldexit.h"
#include "interaction/grid.h"
#include "interaction/keyhandler.h"
#include "interaction/mouse.h"
#include "interaction/optmenu.h"
#include "interaction/scrlpos.h"
#include "interaction/selgroup.h"
#include "interaction/zoom.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/occprops.h"
#include "screens/bits.h"
#include "screens/memform.h"
#include "screens/scropen.h"
#include "screens/tabdeck.h"
#include "screens/winselect.h"
#include "support/recordhooks.h"
#include "test_input_support.h"

namespace input_test {
namespace {

class LoopTest : public InputTest {};

TEST_F(LoopTest, ModeToggleReportsTheModeBefore) {
    ScreenBuilder b("modes", 24, 80);
    b.field("a", 2, 10, 4);
    ScreenRecord* s = push(b);
    EXPECT_EQ(sm_mnutogl(IN_AUTO), IN_DATA);
    EXPECT_EQ(sm_mnutogl(IN_TOGL), IN_DATA);
    EXPECT_EQ(sm_mnutogl(IN_TOGL), IN_MENU);
    EXPECT_EQ(s->flags & SCR_MENU_MODE, 0u);
    EXPECT_EQ(sm_mnutogl(IN_MENU), IN_DATA);
    EXPECT_NE(s->flags & SCR_MENU_MODE, 0u);
    EXPECT_EQ(sm_mnutogl(IN_DATA), IN_MENU);
    EXPECT_EQ(sm_mnutogl(4), -1);
    EXPECT_EQ(sm_mnutogl(-1), -1);
}

TEST_F(LoopTest, ABadModeReadsNothing) {
    ScreenBuilder b("bad", 24, 80);
    b.field("a", 2, 10, 4);
    push(b);
    ASSERT_EQ(sm_home(), 1);
    term_.type("x");
    EXPECT_EQ(sm_input(7), -1);
    EXPECT_EQ(term_.pending_input(), 1u);
    EXPECT_EQ(sm_input(IN_DATA | IN_FORM_GONE), kEnd);
    EXPECT_EQ(value(1), "x");
}

TEST_F(LoopTest, WithoutAScreenTheKeyComesBackAsRead) {
    ASSERT_EQ(scr_current(), nullptr);
    term_.key(TAB);
    EXPECT_EQ(sm_input(IN_AUTO), TAB);
}

TEST_F(LoopTest, RoutingDecidesWhatIsProcessedAndReturned) {
    ScreenBuilder b("route", 24, 80);
    b.field("a", 2, 10, 6).field("b", 4, 10, 6);
    push(b);
    ASSERT_EQ(sm_home(), 1);
    // 'q' processed and returned: typed into the field, then handed back.
    ASSERT_GE(sm_keyoption('q', KEY_ROUTING, KEY_PROCESS | KEY_RETURN), 0);
    EXPECT_EQ(run({'q'}).key, 'q');
    EXPECT_EQ(value(1), "q");
    // 'r' neither processed nor returned: dropped.
    ASSERT_GE(sm_keyoption('r', KEY_ROUTING, 0), 0);
    EXPECT_EQ(run({'r', 's'}).key, kEnd);
    EXPECT_EQ(value(1), "qs");
    // TAB only returned: the cursor stays.
    ASSERT_GE(sm_keyoption(TAB, KEY_ROUTING, KEY_RETURN), 0);
    EXPECT_EQ(run({TAB}).key, TAB);
    EXPECT_EQ(current_field(), 1);
    // EXIT, processed and returned by default, comes back.
    EXPECT_EQ(run({EXIT}).key, EXIT);
}

TEST_F(LoopTest, ALogicalKeyActsAsTheKeyItIsMappedTo) {
    ScreenBuilder b("mapped", 24, 80);
    b.field("a", 2, 10, 6).field("b", 4, 10, 6);
    push(b);
    ASSERT_EQ(sm_home(), 1);
    ASSERT_EQ(sm_keyoption(WNL, KEY_XLATE, TAB), WNL);
    EXPECT_EQ(run({WNL}).key, kEnd);
    EXPECT_EQ(current_field(), 2);
    // Mapped to a key routed back, it comes back as that key.
    ASSERT_EQ(sm_keyoption(WNL, KEY_XLATE, XMIT), TAB);
    EXPECT_EQ(run({WNL}).key, XMIT);
    ASSERT_EQ(sm_keyoption(WNL, KEY_XLATE, WNL), XMIT);
}

TEST_F(LoopTest, KeysAboveTheRoutingTableAreReturnedOrProcessedByKind) {
    ScreenBuilder b("above", 24, 80);
    b.field("a", 2, 10, 6);
    push(b);
    ASSERT_EQ(sm_home(), 1);
    const struct {
        const char* what;
        int key;
        int returned;  // kEnd: processed and not returned
    } cases[] = {
        {"activate", ACTIVATE, kEnd},
        {"PF1", PF1, PF1},
        {"APP5", APP5, APP5},
        {"SPF3", SPF3, SPF3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run({c.key}).key, c.returned);
        EXPECT_EQ(value(1), "");
    }
}

TEST_F(LoopTest, AScreenWithoutFieldsReturnsOnlyKeysRoutedBack) {
    ScreenBuilder b("empty", 24, 80);
    b.label(1, 1, "nothing to enter");
    push(b);
    EXPECT_EQ(run({'a', TAB, XMIT}).key, XMIT);
    EXPECT_EQ(current_field(), 0);
}

TEST_F(LoopTest, TheDefaultButtonTakesNewLineAndTheCancelButtonExit) {
    ScreenBuilder b("buttons", 24, 80);
    b.field("a", 2, 10, 6).field("ok", 6, 10, 6).widget(WT_PUSH_BUTTON);
    b.field("cancel", 6, 20, 8).widget(WT_PUSH_BUTTON).attr_bytes(ATTR_KEY, {0x62, 0x01});  // PF2
    b.field("keyed", 6, 30, 6).widget(WT_PUSH_BUTTON).attr_bytes(ATTR_KEY, {0x61, 0x01});    // PF1
    ScreenRecord* s = push(b);
    ASSERT_EQ(sm_putfield(2, "  OK"), 0);
    ASSERT_EQ(sm_putfield(3, "Cancel"), 0);
    ASSERT_EQ(sm_home(), 1);
    s->default_button_field = 2;
    s->default_button_occurrence = 1;
    s->cancel_button_field = 3;
    s->cancel_button_occurrence = 1;
    EXPECT_EQ(run({NL}).key, 'O');
    EXPECT_EQ(current_field(), 1);
    EXPECT_EQ(run({EXIT}).key, PF2);
    s->default_button_field = 4;
    EXPECT_EQ(run({NL}).key, PF1);
    // A label of blanks leaves NL to the field.
    ASSERT_EQ(sm_putfield(2, ""), 0);
    s->default_button_field = 2;
    EXPECT_EQ(run({NL}).key, kEnd);
}

// The field-event slot hears a push button pressed before its key is worked
// out, and takes the press when it answers: the key is then 0.
std::vector<std::string> g_presses;
int g_take_press = 0;
int hear_press(int event, void* object, int occurrence) {
    if (event != FEV_BUTTON_KEY) return 0;
    g_presses.push_back(std::to_string(static_cast<ElementRecord*>(object)->field_number) + " " +
                        std::to_string(occurrence));
    return g_take_press;
}

TEST_F(LoopTest, TheFieldEventSlotHearsAButtonPressedAndMayTakeIt) {
    ScreenBuilder b("press", 24, 80);
    b.field("a", 2, 10, 6).field("ok", 6, 10, 6).widget(WT_PUSH_BUTTON);
    ScreenRecord* s = push(b);
    ASSERT_EQ(sm_putfield(2, "OK"), 0);
    s->default_button_field = 2;
    s->default_button_occurrence = 1;
    InstalledFunction observer{"press", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(hear_press)), 0, 0, 0,
                               0};
    int one = 1;
    sm_install(IK_FIELD_EVENT, &observer, &one);
    struct Case {
        const char* what;
        int take;
        int want_key;
    };
    const Case cases[] = {
        {"heard, left to the button", 0, 'O'},
        {"taken: the key is 0", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_home(), 1);
        g_presses.clear();
        g_take_press = c.take;
        EXPECT_EQ(run({NL}).key, c.want_key);
        EXPECT_EQ(g_presses, std::vector<std::string>{"2 1"});
    }
    g_take_press = 0;
    empty_slot(IK_FIELD_EVENT);
    ASSERT_EQ(sm_home(), 1);
    g_presses.clear();
    EXPECT_EQ(run({NL}).key, 'O');
    EXPECT_TRUE(g_presses.empty());
}

// Under a presentation layer the screen's default button is shown as such
// while the cursor stands on another push button: both buttons are told.
std::vector<int> g_display_states;  // the field numbers told
int record_display_states(int operation, int, void* data) {
    if (operation == PI_CTL_DISPLAY_STATES && data != nullptr) {
        g_display_states.push_back(static_cast<ElementRecord*>(data)->field_number);
    }
    return 0;
}

TEST_F(LoopTest, EnteringAPushButtonShowsTheDefaultButton) {
    struct Case {
        const char* what;
        int field;  // the field entered
        std::vector<int> want;
    };
    const Case cases[] = {
        {"another push button: it and the default button", 2, {2, 3}},
        {"the default button itself", 3, {3}},
        {"a text field: nothing", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("buttons", 24, 80);
        b.field("a", 2, 10, 6).field("other", 4, 10, 6).widget(WT_PUSH_BUTTON);
        b.field("ok", 6, 10, 6).widget(WT_PUSH_BUTTON);
        ScreenRecord* s = push(b);
        s->default_button_field = 3;
        s->default_button_occurrence = 1;
        ASSERT_EQ(sm_gofield(c.field), 0);
        g_display_states.clear();
        xi_set_control_hook(record_display_states);
        inp_field_entry(0);
        xi_set_control_hook(nullptr);
        EXPECT_EQ(g_display_states, c.want);
        stack_.pop();
    }
}

ost_test::StackedScreens* g_stack = nullptr;

int open_window(int, char*, int, int) {
    ScreenBuilder b("above", 10, 40);
    b.field("w", 2, 2, 4);
    g_stack->push(b.build());
    return 0;
}

TEST_F(LoopTest, AFormChangeEndsTheLoopWhenTiedToIt) {
    static InstalledFunction functions[] = {
        {"open_window", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(open_window)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_FIELD_FUNCS, functions, &count);
    g_stack = &stack_;
    for (int mode : {IN_DATA | IN_FORM_CHANGE, IN_DATA | IN_FORM_GONE, static_cast<int>(IN_DATA)}) {
        SCOPED_TRACE(mode);
        ScreenBuilder b("tied", 24, 80);
        b.field("a", 2, 10, 4).field("b", 4, 10, 4).attr(ATTR_ENTRY_FUNC, "open_window");
        ScreenRecord* s = push(b);
        ASSERT_EQ(sm_home(), 1);
        const InputRun r = run({TAB, 'x'}, mode);
        if ((mode & IN_FORM_CHANGE) != 0) {
            EXPECT_EQ(r.key, KEY_FORM_GONE);
            EXPECT_EQ(term_.pending_input(), 1u);
        } else {
            EXPECT_EQ(r.key, kEnd);
            EXPECT_NE(scr_current(), s);
        }
        inp_input_reset();
        stack_.pop();
        stack_.pop();
    }
    g_stack = nullptr;
}

TEST_F(LoopTest, TheExitChainLeavesTheFieldAndTheGroup) {
    ScreenBuilder b("chain", 24, 80);
    b.field("a", 2, 10, 4).field("b", 4, 10, 4);
    ScreenRecord* s = push(b);
    ASSERT_EQ(sm_home(), 1);
    EXPECT_EQ(run({}).key, kEnd);
    EXPECT_EQ(inp_entered(s).field, 1);
    inp_entered(s).group = 3;
    EXPECT_EQ(inp_exit_to(K_OTHER, 0, scr_element_of(s, 2)), 0);
    EXPECT_EQ(inp_entered(s).field, 0);
    EXPECT_EQ(inp_entered(s).group, 0);

    // In edit mode the entry state is only cleared.
    inp_entered(s).field = 2;
    s->flags |= SCR_EDIT_MODE;
    EXPECT_EQ(inp_exit_to(K_OTHER, 0, nullptr), 0);
    EXPECT_EQ(inp_entered(s).field, 0);
    s->flags &= ~SCR_EDIT_MODE;

    EXPECT_EQ(grp_exit_pending_run(0, 1), 0);
}

// The field-event hook refuses the exit of the field numbered here.
int g_refused_exit_field = 0;
int refuse_field_exit(int event, void* object, int) {
    if (event != FEV_FIELD_EXIT || object == nullptr) return 0;
    return static_cast<ElementRecord*>(object)->field_number == g_refused_exit_field ? -1 : 0;
}

// TAB out of a group member: a refused field exit stops the chain before the
// group's exit; a target inside the entered group gets only the field exit.
TEST_F(LoopTest, TheExitChainStopsAtTheFirstRefusal) {
    struct Case {
        const char* what;
        const char* from;
        bool refused;  // the field-event hook refuses the exit of "from"
        const char* want_field;
        bool want_group_entered;
    };
    const Case cases[] = {
        {"to another member: only the field exit", "m1", false, "m2", true},
        {"out of the group: the group is left", "m2", false, "z", false},
        {"a refused field exit keeps the group entered", "m2", true, "m2", true},
    };
    InstalledFunction hook{"refuse", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(refuse_field_exit)), 0,
                           0, 0, 0};
    int one = 1;
    sm_install(IK_FIELD_EVENT, &hook, &one);
    auto screen = [] {
        ScreenBuilder b("chain", 24, 80);
        b.field("m1", 2, 10, 4).field("m2", 4, 10, 4).field("z", 8, 10, 4).group("g", 0, {1, 2});
        return b;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* s = push(screen());
        ASSERT_EQ(sm_n_gofield(c.from), 0);
        EXPECT_EQ(run({}).key, kEnd);
        ASSERT_NE(inp_entered(s).group, 0);
        g_refused_exit_field = c.refused ? sm_n_fldno(c.from) : 0;
        EXPECT_EQ(run({TAB}).key, kEnd);
        EXPECT_EQ(current_field(), sm_n_fldno(c.want_field));
        EXPECT_EQ(inp_entered(s).group != 0, c.want_group_entered);
        g_refused_exit_field = 0;
        stack_.pop();
    }
    // The chain itself toward a field outside the group: the refusal is its
    // answer and the group's exit does not run.
    ScreenRecord* s = push(screen());
    ASSERT_EQ(sm_n_gofield("m2"), 0);
    EXPECT_EQ(run({}).key, kEnd);
    ASSERT_NE(inp_entered(s).group, 0);
    g_refused_exit_field = 2;
    EXPECT_LT(inp_exit_to(K_OTHER, 0, scr_element_of(s, 3)), 0);
    EXPECT_NE(inp_entered(s).group, 0);
    // Leaving everything (no target), the refusal cannot keep the group.
    EXPECT_EQ(run({}).key, kEnd);
    inp_exit_to(K_OTHER, 0, nullptr);
    EXPECT_EQ(inp_entered(s).group, 0);
    g_refused_exit_field = 0;
    empty_slot(IK_FIELD_EVENT);
}

TEST_F(LoopTest, TheWindowUnderACell) {
    ScreenBuilder base("base", 24, 80);
    push(base);
    ScreenBuilder win("win", 5, 10);
    ScreenRecord* w = push(win);
    w->view_first_line = 0;
    w->view_first_column = 0;
    w->view_last_line = 4;
    w->view_last_column = 9;
    w->line_offset = 3;
    w->column_offset = 20;
    EXPECT_EQ(scr_window_at_cell(3, 20), w);
    EXPECT_EQ(scr_window_at_cell(7, 29), w);
    EXPECT_EQ(scr_window_at_cell(8, 29), scr_window_stack().base);
    EXPECT_EQ(scr_window_at_cell(2, 20), scr_window_stack().base);
    EXPECT_EQ(scr_window_at_cell(30, 5), nullptr);
}

// The character-mode menu bar is looked at right after the window directly
// above it, before the windows below.
TEST_F(LoopTest, TheMenuBarComesRightAfterTheWindowAboveIt) {
    ScreenBuilder base("base", 24, 80);
    push(base);
    ScreenBuilder win("win", 5, 10);
    ScreenRecord* w = push(win);
    w->view_first_line = 0;
    w->view_first_column = 0;
    w->view_last_line = 4;
    w->view_last_column = 9;
    w->line_offset = 3;
    w->column_offset = 20;
    ost_test::ScreenPtr bar_screen = ScreenBuilder("bar", 1, 80).build();
    ScreenRecord* bar = bar_screen.get();
    bar->view_first_line = 0;
    bar->view_first_column = 0;
    bar->view_last_line = 0;
    bar->view_last_column = 79;
    bar->line_offset = 4;
    bar->column_offset = 0;
    bar->above = w;
    WindowStack& ws = scr_window_stack();
    ScreenRecord* kept = ws.menu_bar_window;
    ws.menu_bar_window = bar;
    const struct {
        const char* what;
        int row, column;
        ScreenRecord* want;
    } cases[] = {
        {"the window above the bar", 4, 25, w},
        {"the bar over the window below", 4, 50, bar},
        {"the window below, off the bar", 5, 50, scr_window_stack().base},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(scr_window_at_cell(c.row, c.column), c.want);
    }
    ws.menu_bar_window = kept;
}

// A click on a sibling window under the current one brings it up and puts
// the cursor at the clicked column.
TEST_F(LoopTest, AClickOnASiblingWindowBringsItUp) {
    ScreenBuilder base("base", 24, 80);
    push(base);
    ScreenBuilder one("one", 10, 40);
    one.field("a", 2, 2, 8);
    ScreenRecord* first = push(one);
    first->flags |= SCR_SIBLING;
    ScreenBuilder two("two", 10, 40);
    two.field("b", 2, 2, 8);
    ScreenRecord* second = push(two);
    second->flags |= SCR_SIBLING;
    ASSERT_EQ(scr_current(), second);
    MouseClickState& click = mouse_click_state();
    click = MouseClickState{};
    click.window = first;
    click.element = scr_element_of(first, 1);
    click.row = 2;
    click.column = 5;
    mouse_focus_apply();
    EXPECT_EQ(scr_current(), first);
    EXPECT_EQ(current_field(), 1);
    EXPECT_EQ(cursor_column(), 3);
    click = MouseClickState{};
    scr_window_select(second);  // the fixture takes the windows off in the order they came
}

TEST_F(LoopTest, AClickPutsTheCursorAtTheClickedColumn) {
    ScreenBuilder b("click", 24, 80);
    b.field("a", 2, 10, 4).field("b", 4, 10, 8);
    ScreenRecord* s = push(b);
    ASSERT_EQ(sm_home(), 1);
    MouseClickState& click = mouse_click_state();
    click = MouseClickState{};
    click.window = s;
    click.element = scr_element_of(s, 2);
    click.row = 4;
    click.column = 13;
    mouse_focus_apply();
    EXPECT_EQ(current_field(), 2);
    EXPECT_EQ(cursor_column(), 3);
    click = MouseClickState{};
}

// The system menu runs on its pop-up window until a key ends it; the keys that
// act on the window below come back in the order the caller reads them.
TEST_F(LoopTest, TheSystemMenuPushesBackWhatEndsIt) {
    struct MenuCase {
        const char* what;
        int key;
        std::vector<int> want;  // the keys read afterwards
    };
    const MenuCase cases[] = {
        {"EXIT closes it", EXIT, {}},
        {"CLWIN closes the window below", CLWIN, {CLWIN}},
        {"a double click closes the window below", MDBL, {CLWIN}},
        {"PF4 goes on to sizing the offset", PF4, {VWPT, PF4}},
        {"PF5 sizes and transmits", PF5, {VWPT, PF5, XMIT}},
        {"a close request", KEY_CLOSE_REQUEST, {CLWIN, KEY_CLOSE_REQUEST}},
    };
    ScreenBuilder menu("sysmenu", 6, 12);
    menu.field("move", 1, 1, 8).field("next", 2, 1, 8).field("close", 3, 1, 8);
    const std::vector<uint8_t> image = menu.bytes();
    ASSERT_EQ(memform_add("sysmenu", image.data(), static_cast<long>(image.size())), 0);
    ScreenBuilder b("below", 24, 80);
    b.field("a", 2, 10, 4);
    ScreenRecord* below = push(b);
    const int mdbl_route = key_route_get(MDBL);
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.what);
        term_.key('x');
        term_.key(c.key);
        EXPECT_EQ(inp_system_menu(), 0);
        EXPECT_FALSE(inp_system_menu_active());
        EXPECT_EQ(scr_current(), below);
        EXPECT_EQ(key_route_get(MDBL), mdbl_route);
        std::vector<int> read;
        while (inp_pushback_depth() > 0) read.push_back(sm_getkey());
        EXPECT_EQ(read, c.want);
        inp_input_reset();
    }
    memform_clear();
}

// Arriving on an item of a one-of list selects it; on a list where any
// number may be chosen arriving chooses nothing.
TEST_F(LoopTest, EnteringAnItemOfAOneOfListSelectsIt) {
    struct ListCase {
        const char* what;
        int flags;
        std::vector<int> want;  // the items selected afterwards
    };
    const ListCase cases[] = {
        {"one of", GP_SINGLE, {2}},
        {"at most one", GP_SINGLE | GP_ZERO_OR_ONE, {2}},
        {"any number", 0, {1}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("list", 24, 80);
        b.field("a", 1, 2, 4).field("l", 3, 2, 8).array(3).widget(WT_LIST_BOX).selected({1});
        b.group("pick", c.flags, {2});
        push(b);
        ASSERT_EQ(sm_gofield(3), 0);
        EXPECT_EQ(run({}).key, kEnd);
        std::vector<int> selected;
        for (int item = 1; item <= 3; ++item)
            if (sm_isselected("pick", item) == 1) selected.push_back(item);
        EXPECT_EQ(selected, c.want);
        stack_.pop();
    }
}

// The state of the system menu's items, taken when its first key is read.
struct MenuItemSeen {
    int protect = -1;
    int key = 0;  // the item's key attribute, 0 without one
    uint32_t attribute = 0;
};
MenuItemSeen g_items_seen[4];
const char* const kMenuItems[] = {"offset", "next", "close", "resize"};

int look_at_menu_items(int key) {
    for (int i = 0; i < 4; ++i) {
        ScreenRecord* s = scr_current();
        const int n = sm_n_fldno(kMenuItems[i]);
        ElementRecord* e = s != nullptr && n > 0 ? scr_element_of(s, n) : nullptr;
        if (e == nullptr) continue;
        g_items_seen[i].protect = e->protect;
        g_items_seen[i].attribute = e->display_attribute;
        const uint8_t* item = edit_find(e->field->header.ext, ATTR_KEY);
        g_items_seen[i].key = item != nullptr && item[0] >= 4 ? (item[2] << 8) | item[3] : 0;
    }
    return key;
}

// What cannot be done to the window below is greyed out: the item cannot be
// entered and choosing it only closes the menu.
TEST_F(LoopTest, TheSystemMenuGreysWhatCannotBeDone) {
    ScreenBuilder menu("sysmenu", 6, 12);
    const uint32_t plain = WHITE | B_BLUE | UNDERLN;
    menu.field("move", 1, 1, 8).field("offset", 2, 1, 8).attribute(plain);
    menu.field("next", 3, 1, 8).attribute(plain).field("close", 4, 1, 8).attribute(plain);
    menu.field("resize", 5, 1, 8).attribute(plain);
    // The screen's greying masks: switch, keep, set.
    opt_set_direct(FE_SWATTRS, UNDERLN | HILIGHT);
    opt_set_direct(FE_KEEPATTRS, 0xF8FF);
    opt_set_direct(FE_SETATTRS, B_RED);
    const std::vector<uint8_t> image = menu.bytes();
    ASSERT_EQ(memform_add("sysmenu", image.data(), static_cast<long>(image.size())), 0);
    ScreenBuilder b("below", 24, 80);
    b.field("a", 2, 10, 4);
    ScreenRecord* below = push(b);
    InstalledFunction change{"look", ufn_from(look_at_menu_items), 0, 0, 0, 0};
    int one = 1;
    sm_install(IK_KEY_CHANGE, &change, &one);
    // A window with screen flag 0x10000 cannot be resized, one with add-in
    // value 130 set offers no closing: those items are greyed too.
    struct MoreCase {
        const char* what;
        bool fixed;
        bool no_close;
        int item;  // the item looked at
        int want_protect;
        uint32_t want_attribute;
    };
    const MoreCase more_cases[] = {
        {"a window of fixed size", true, false, 3, 255, WHITE | HILIGHT | B_RED},
        {"a window that offers no closing", false, true, 2, 255, WHITE | HILIGHT | B_RED},
        // Last, so that the items below are those of a plain window.
        {"a window that may be resized", false, false, 3, 0, plain},
    };
    for (const MoreCase& c : more_cases) {
        SCOPED_TRACE(c.what);
        if (c.fixed) below->flags |= 0x10000u;
        ASSERT_EQ(addin_attr_set(&below->header, PI_NO_CLOSE_ITEM, c.no_close ? 1 : 0, nullptr), 0);
        term_.key(EXIT);
        EXPECT_EQ(inp_system_menu(), 0);
        EXPECT_EQ(g_items_seen[c.item].protect, c.want_protect);
        EXPECT_EQ(g_items_seen[c.item].key, c.want_protect == 255 ? int{EXIT} : 0);
        EXPECT_EQ(g_items_seen[c.item].attribute, c.want_attribute);
        below->flags &= ~0x10000u;
        ASSERT_EQ(addin_attr_set(&below->header, PI_NO_CLOSE_ITEM, 0, nullptr), 0);
    }
    empty_slot(IK_KEY_CHANGE);
    // The window shows its whole area and is no sibling window; it may be closed.
    EXPECT_EQ(g_items_seen[0].protect, 255);
    EXPECT_EQ(g_items_seen[0].key, EXIT);
    EXPECT_EQ(g_items_seen[1].protect, 255);
    EXPECT_EQ(g_items_seen[1].key, EXIT);
    EXPECT_EQ(g_items_seen[2].protect, 0);
    EXPECT_EQ(g_items_seen[2].key, 0);
    // The greyed items' colours went through the masks; the others kept theirs.
    const uint32_t greyed = WHITE | HILIGHT | B_RED;
    EXPECT_EQ(g_items_seen[0].attribute, greyed);
    EXPECT_EQ(g_items_seen[1].attribute, greyed);
    EXPECT_EQ(g_items_seen[2].attribute, plain);
    for (int option : {FE_SWATTRS, FE_KEEPATTRS, FE_SETATTRS}) opt_set_direct(option, opt_default(option));
    memform_clear();
}

// While a field function runs, the inquiry gives its field number, occurrence
// and flag word; none runs afterwards.
struct FieldCallSeen {
    int field = -1, occurrence = -1, flags = -1;
};
FieldCallSeen g_passed_call, g_inquired_call;
int inquire_field_call(int field, char*, int occurrence, int flags) {
    g_passed_call = {field, occurrence, flags};
    g_inquired_call = {sm_inquire(SC_AFLDNO), sm_inquire(SC_AFLDOCC), sm_inquire(SC_AFLDMDT)};
    return 0;
}

TEST_F(LoopTest, TheRunningFieldFunctionIsInquired) {
    static InstalledFunction functions[] = {
        {"probe", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(inquire_field_call)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_FIELD_FUNCS, functions, &count);
    ScreenBuilder b("probed", 24, 80);
    b.field("a", 2, 10, 4).field("b", 4, 10, 4).attr(ATTR_ENTRY_FUNC, "probe");
    push(b);
    ASSERT_EQ(sm_home(), 1);
    run({TAB});
    EXPECT_EQ(g_passed_call.field, 2);
    EXPECT_EQ(g_passed_call.occurrence, 1);
    EXPECT_NE(g_passed_call.flags & K_ENTRY, 0);
    EXPECT_EQ(g_inquired_call.field, g_passed_call.field);
    EXPECT_EQ(g_inquired_call.occurrence, g_passed_call.occurrence);
    EXPECT_EQ(g_inquired_call.flags, g_passed_call.flags);
}

// The field-event hook hears entry, exit and validation before the field's
// functions and answers for them; the debugger hook hears the same steps.
std::vector<std::string> g_field_events;
int g_refused_event = 0;
int field_number_of(int event, void* object) {
    if (event == FEV_FIELD_VALIDATE) {
        const auto* e = static_cast<const ElementRecord*>(static_cast<const ItemRef*>(object)->object);
        return e != nullptr ? e->field_number : -1;
    }
    return static_cast<ElementRecord*>(object)->field_number;
}
int record_field_event(int event, void* object, int) {
    g_field_events.push_back("hook " + std::to_string(event) + " " + std::to_string(field_number_of(event, object)));
    return event == g_refused_event ? -1 : 0;
}
void record_field_debugger(int event, int detail, const void* data, int) {
    if (event != DBG_EV_FIELD) return;
    if (detail == DBG_FIELD_MATH) {
        g_field_events.push_back("debugger 3 " + std::to_string(*static_cast<const int*>(data)));
        return;
    }
    const auto* e = static_cast<const ElementRecord*>(data);
    g_field_events.push_back("debugger " + std::to_string(detail) + " " + std::to_string(e->field_number));
}
int record_default_function(int field, char*, int, int flags) {
    g_field_events.push_back(std::string((flags & K_ENTRY) != 0 ? "entry" : (flags & K_EXIT) != 0 ? "exit" : "valid") +
                             " function " + std::to_string(field));
    return 0;
}

TEST_F(LoopTest, TheFieldEventHookHearsFieldStepsBeforeTheirFunctions) {
    struct Case {
        const char* what;
        int refused;
        std::vector<std::string> want;
        int field_after;
        const char* math = nullptr;  // a math edit of the first field
    };
    // Every run starts with the entry of the first field.
    const Case cases[] = {
        {"answering nothing",
         0,
         {"debugger 0 1", "hook 2 1", "entry function 1", "debugger 2 1", "hook 4 1", "valid function 1",
          "debugger 1 1", "hook 3 1", "exit function 1", "debugger 0 2", "hook 2 2", "entry function 2"},
         2},
        {"refusing the validation: the cursor stays",
         FEV_FIELD_VALIDATE,
         {"debugger 0 1", "hook 2 1", "entry function 1", "debugger 2 1", "hook 4 1"},
         1},
        {"refusing the exit: no exit function, the field is entered again",
         FEV_FIELD_EXIT,
         {"debugger 0 1", "hook 2 1", "entry function 1", "debugger 2 1", "hook 4 1", "valid function 1",
          "debugger 1 1", "hook 3 1", "debugger 0 1", "hook 2 1", "entry function 1"},
         1},
        {"answering the entries: no field function runs at entry",
         FEV_FIELD_ENTRY,
         {"debugger 0 1", "hook 2 1", "debugger 2 1", "hook 4 1", "valid function 1", "debugger 1 1", "hook 3 1",
          "exit function 1", "debugger 0 2", "hook 2 2"},
         2},
        {"a math edit is heard after the validation functions",
         0,
         {"debugger 0 1", "hook 2 1", "entry function 1", "debugger 2 1", "hook 4 1", "valid function 1",
          "debugger 3 1", "debugger 1 1", "hook 3 1", "exit function 1", "debugger 0 2", "hook 2 2", "entry function 2"},
         2,
         "a = 7"},
    };
    InstalledFunction function{"dflt", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(record_default_function)),
                               0, 0, 0, 0};
    int one = 1;
    sm_install(IK_DEFAULT_FIELD, &function, &one);
    // The application installs both observers through their slots.
    InstalledFunction field_events{"fev", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(record_field_event)),
                                   0, 0, 0, 0};
    InstalledFunction debugger{"dbg", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(record_field_debugger)),
                               0, 0, 0, 0};
    sm_install(IK_FIELD_EVENT, &field_events, nullptr);  // a null count installs
    sm_install(IK_DEBUGGER, &debugger, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("events", 24, 80);
        b.field("a", 2, 10, 4);
        if (c.math != nullptr) b.attr(ATTR_CALC, c.math);
        b.field("b", 4, 10, 4);
        push(b);
        ASSERT_EQ(sm_home(), 1);
        g_field_events.clear();
        g_refused_event = c.refused;
        run({TAB});
        EXPECT_EQ(g_field_events, c.want);
        if (c.field_after > 0) {
            EXPECT_EQ(current_field(), c.field_after);
        }
    }
    g_refused_event = 0;
    empty_slot(IK_DEBUGGER);
    empty_slot(IK_FIELD_EVENT);
    empty_slot(IK_DEFAULT_FIELD);
    EXPECT_EQ(scr_window_hooks().debugger, nullptr);
    EXPECT_EQ(inp_field_event_hook(), nullptr);
}

// The field-event hook's validation context is the caller's code with the
// occurrence's validated and modified bits.
std::vector<int> g_validation_contexts;
int record_validation_context(int event, void*, int context) {
    if (event == FEV_FIELD_VALIDATE) g_validation_contexts.push_back(context);
    return 0;
}

TEST_F(LoopTest, TheFieldEventHookGetsTheValidationContext) {
    struct Case {
        const char* what;
        bool screen;  // sm_s_val rather than sm_fval
        std::vector<int> bits;
        int want;
    };
    const Case cases[] = {
        {"a field validated on request", false, {}, K_USER},
        {"the screen validated", true, {}, K_SVAL},
        {"a modified field", false, {N_MDT}, K_USER | 0x40},
        {"a field validated before, modified", false, {N_VALIDED, N_MDT}, K_USER | 0x20 | 0x40},
    };
    InstalledFunction field_events{
        "fev", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(record_validation_context)), 0, 0, 0, 0};
    int one = 1;
    sm_install(IK_FIELD_EVENT, &field_events, &one);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("contexts", 24, 80);
        b.field("a", 2, 10, 4);
        push(b);
        for (int bit : c.bits) ASSERT_EQ(sm_bitop(1, BIT_SET, bit), 0);
        g_validation_contexts.clear();
        EXPECT_EQ(c.screen ? sm_s_val() : sm_fval(1), 0);
        EXPECT_EQ(g_validation_contexts, std::vector<int>{c.want});
        stack_.pop();
    }
    empty_slot(IK_FIELD_EVENT);
}

// Entering a field chooses the key handler of its kind and whether the text
// cursor shows: fields that take no typed text hide it.
TEST_F(LoopTest, EachWidgetKindGetsItsKeyHandler) {
    constexpr uint32_t kCursorOff = 0x800;
    enum Setting { kPlain, kMenuMode, kInGroup, kWrapped };
    struct Case {
        const char* what;
        int widget;
        Setting setting;
        KeyHandler want;
        bool want_cursor_off;
    };
    const Case cases[] = {
        {"a text field", WT_TEXT, kPlain, inp_key_text, false},
        {"a text field in menu mode", WT_TEXT, kMenuMode, inp_key_menu, true},
        {"a text field in a selection group", WT_TEXT, kInGroup, inp_key_group, true},
        {"a word-wrapped text field", WT_TEXT, kWrapped, inp_key_wordwrap, false},
        {"a dynamic label", WT_DYNAMIC_LABEL, kPlain, inp_key_text, false},
        {"a single-line text", 2, kPlain, inp_key_text, false},
        {"a multi-line text", 3, kPlain, inp_key_text, false},
        {"a push button", WT_PUSH_BUTTON, kPlain, inp_key_menu, true},
        {"a toggle button", WT_TOGGLE_BUTTON, kPlain, inp_key_group, true},
        {"a radio button", WT_RADIO_BUTTON, kPlain, inp_key_group, false},
        {"a check box", WT_CHECK_BOX, kPlain, inp_key_group, false},
        {"an option menu", WT_OPTION_MENU, kPlain, inp_key_optmenu, false},
        {"a list box", WT_LIST_BOX, kPlain, inp_key_menu, true},
        {"a list box in a selection group", WT_LIST_BOX, kInGroup, inp_key_group, true},
        {"a horizontal scale", WT_HSCALE, kPlain, inp_key_scale, false},
        {"a vertical scale", WT_VSCALE, kPlain, inp_key_scale, false},
        {"a combo box", WT_COMBO_BOX, kPlain, inp_key_optmenu, false},
        {"widget type 13", 13, kPlain, nullptr, true},
        {"widget type 14", 14, kPlain, inp_key_text, false},
        {"widget type 16", 16, kPlain, inp_key_text, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("kinds", 24, 80);
        b.field("start", 1, 1, 6);
        b.field("w", 3, 1, 6).array(c.setting == kWrapped ? 2 : 1).widget(c.widget);
        if (c.setting == kWrapped) b.wordwrap();
        if (c.setting == kMenuMode) b.input(INPUT_MENU);
        if (c.setting == kInGroup) b.group("g", 0, {2});
        ScreenRecord* s = push(b);
        if (c.setting == kMenuMode) s->flags |= SCR_MENU_MODE;
        ASSERT_EQ(sm_gofield(2), 0);
        EXPECT_EQ(run({}).key, kEnd);
        EXPECT_EQ(current_field(), 2);
        EXPECT_EQ(inp_field_kind_handler(), c.want);
        EXPECT_EQ((s->flags & kCursorOff) != 0, c.want_cursor_off);
        stack_.pop();
    }
}

// Where the cursor stands on entering a text field at a column past its text:
// IN_RESET at OK_RESET puts it at the start, OK_TO_END pulls it back to just
// after the text, any other value leaves it.
TEST_F(LoopTest, EnteringAFieldPlacesTheCursorByTheResetOption) {
    struct Case {
        const char* what;
        int reset;
        bool right_justified;
        int want_column;
    };
    const Case cases[] = {
        {"reset to the start", OK_RESET, false, 0},
        {"pulled back to the text", OK_TO_END, false, 3},
        {"left where it was", OK_NORESET, false, 7},
        {"right-justified, pulled over the blanks before the text", OK_TO_END, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opt_set_direct(IN_RESET, c.reset);
        ScreenBuilder b("reset", 24, 80);
        b.field("start", 1, 1, 6).field("text", 3, 1, 10);
        if (c.right_justified) b.protect(PROT_RTJUST);
        push(b);
        ASSERT_EQ(sm_putfield(2, "abc"), 0);
        ASSERT_EQ(sm_off_gofield(2, c.right_justified ? 2 : 7), 0);
        EXPECT_EQ(run({}).key, kEnd);
        EXPECT_EQ(current_field(), 2);
        EXPECT_EQ(cursor_column(), c.want_column);
        stack_.pop();
    }
}

// Menu mode follows where the cursor can stand: at the start of sm_input a
// cursor on a field that takes no menu mode sends the screen to data entry;
// a switch to menu mode while the loop runs moves the cursor to the last menu
// item that takes it.
int g_toggles_left = 0;
int toggle_to_menu_mode(int key) {
    if (g_toggles_left > 0) {
        --g_toggles_left;
        sm_mnutogl(IN_MENU);
    }
    return key;
}

TEST_F(LoopTest, MenuModeFollowsWhereTheCursorCanStand) {
    // Plain fields refuse menu mode, and the arrows' options leave the mode
    // to these steps rather than deriving it from the field entered.
    opt_set_direct(AUTO_TOGGLE, 0);
    opt_set_direct(IN_VARROW, 0);
    ScreenBuilder b("modes", 24, 80);
    b.field("data", 1, 1, 6).field("item", 3, 1, 6).input(INPUT_MENU).value(1, "Item");
    b.field("other", 4, 1, 6).input(INPUT_MENU).value(1, "Other").field("more", 5, 1, 6);
    ScreenRecord* s = push(b);
    ASSERT_EQ(sm_gofield(1), 0);
    const InputRun started = run({'x'}, IN_MENU);
    EXPECT_EQ(started.key, kEnd);
    EXPECT_EQ(s->flags & SCR_MENU_MODE, 0u);
    EXPECT_EQ(current_field(), 1);
    EXPECT_EQ(value(1), "x");

    InstalledFunction change{"change", ufn_from(toggle_to_menu_mode), 0, 0, 0, 0};
    int one = 1;
    sm_install(IK_KEY_CHANGE, &change, &one);
    g_toggles_left = 1;
    EXPECT_EQ(run({}).key, kEnd);
    EXPECT_EQ(g_toggles_left, 0);
    EXPECT_NE(s->flags & SCR_MENU_MODE, 0u);
    EXPECT_EQ(current_field(), 3);
    empty_slot(IK_KEY_CHANGE);
    opt_set_direct(AUTO_TOGGLE, opt_default(AUTO_TOGGLE));
}

}  // namespace
}  // namespace input_test
