// Splitter windows over the driver: a frameset screen's form gets a splitter
// over its client area with a blank pane per row and column; a screen shown
// in a pane gets its window in the pane and gives it back when it closes;
// blank panes hand the mouse to the host form; bars that are not resizeable
// do not answer the mouse; the sizes the user gave the rows are read back as
// grid cells.
#include <cstdio>
#include <string>

#include "mswin/mwsplitter.h"
#include "pi/pidriver.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/objcopy.h"
#include "props/propapi.h"
#include "screens/screenrec.h"
#include "props/objid.h"
#include "screens/splitter.h"
#include "sm_prop.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;
using winsys::Where;

// Tests the splitter windows that the driver lays over a form whose screen has a splitter. A test
// builds a screen record, may link pane contents or store sizes in it, and then opens it, which
// creates the windows; splitter_of then leads from the screen to its splitter window. The tests
// look at pane ids and classes, send or play mouse input, and call the splitter hook and driver
// operations directly. Links and sizes must be in the records before the open, because that is
// when the windows are built from them.
class DriverSplitters : public OpenFormTest {
protected:
    // Pushes a screen with one splitter named "top" but does not open it, so a test can still
    // change the record before the windows are made.
    ScreenRecord* frameset(int rows = 2, int columns = 2) {
        ScreenBuilder b("frames", 20, 60);
        b.splitter(rows, columns).attr(SPL_ATTR_NAME, "top");
        return push(b);
    }
    // Goes from the screen's first splitter record through its driver extension to the window
    // object. Null when the screen has no splitter, or none that has windows, which the tests use
    // to see that the windows are gone.
    static SmSplitterWnd* splitter_of(ScreenRecord* s) {
        SplitterRecord* sp = splitter_first(s);
        auto* pi = sp != nullptr ? reinterpret_cast<PiSplitter*>(ext_find(sp->header.ext, EXT_PI_SPLITTER)) : nullptr;
        return pi != nullptr ? static_cast<SmSplitterWnd*>(pi->driver) : nullptr;
    }
    // A screen shown in the pane (as opening it into the pane links it).
    ScreenRecord* in_pane(PaneRecord* pane, const char* name) {
        // The link runs both ways: the screen's extension names its pane, and the pane's content
        // names the screen's header. Tests using this clear the content at their end, so the pane
        // does not keep a pointer to a screen that is being torn down.
        ScreenRecord* s = push(ScreenBuilder(name, 5, 20));
        auto* link = reinterpret_cast<PaneLink*>(ext_get_or_add(&s->header, EXT_PANE_LINK, sizeof(PaneLink)));
        link->pane = pane;
        pane->content = &s->header;
        return s;
    }
};

TEST_F(DriverSplitters, AFramesetFormGetsASplitterWithABlankPanePerRowAndColumn) {
    ScreenRecord* s = frameset();
    PiForm* form = open(s);
    HWND host = mw_form_window(form);
    SmSplitterWnd* sp = splitter_of(s);
    ASSERT_NE(sp, nullptr);
    ASSERT_NE(sp->m_hWnd, nullptr);
    EXPECT_EQ(GetParent(sp->m_hWnd), host);
    // The splitter's own id equals that of its first pane. They do not collide, because ids are
    // looked up among the children of one parent.
    EXPECT_EQ(GetDlgCtrlID(sp->m_hWnd), 0xE900);
    EXPECT_NE(GetWindowLongPtrA(sp->m_hWnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
    RECT client{}, over{};
    GetClientRect(host, &client);
    GetClientRect(sp->m_hWnd, &over);
    // Client rectangles start at 0,0, so equal right and bottom edges mean equal sizes.
    EXPECT_EQ(over.right, client.right);
    EXPECT_EQ(over.bottom, client.bottom);
    // A pane's id is 0xE900 plus sixteen times its row plus its column, so row 1, column 0 is
    // 0xE910.
    for (int id : {0xE900, 0xE901, 0xE910, 0xE911}) {
        HWND pane = GetDlgItem(sp->m_hWnd, id);
        ASSERT_NE(pane, nullptr) << id;
        EXPECT_EQ(class_of(pane), MW_SPLITTER_BLANK_CLASS);
    }
    // This would be a third column, which a splitter of two columns must not have.
    EXPECT_EQ(GetDlgItem(sp->m_hWnd, 0xE902), nullptr);
}

TEST_F(DriverSplitters, APaneScreensWindowTakesThePaneAndClosingItPutsABlankPaneBack) {
    ScreenRecord* s = frameset();
    open(s);
    SmSplitterWnd* sp = splitter_of(s);
    ASSERT_NE(sp, nullptr);
    PaneRecord* pane = splitter_pane_at(splitter_first(s), 1, 0);
    // The screen is linked to its pane before it is opened, since the open decides from the link
    // whose child the new window becomes.
    ScreenRecord* left = in_pane(pane, "left");
    PiForm* pane_form = open(left);
    HWND window = mw_form_window(pane_form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetParent(window), sp->m_hWnd);
    EXPECT_EQ(GetDlgCtrlID(window), 0xE910);
    EXPECT_EQ(class_of(window), "ostform");
    EXPECT_EQ(sp->GetPane(1, 0), window);
    EXPECT_EQ(op(PI_OP_FORM_EXISTS, 0, pane_form), 1);

    close(pane_form);
    // The form is closed already, so it is taken off the list that the teardown works through.
    std::erase(forms_, pane_form);
    EXPECT_FALSE(IsWindow(window));
    // The pane is fetched again because its old window has been destroyed; a blank one must stand
    // in its place.
    HWND blank = sp->GetPane(1, 0);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(class_of(blank), MW_SPLITTER_BLANK_CLASS);
    pane->content = nullptr;
}

LRESULT CALLBACK recording_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
WNDPROC g_kept = nullptr;
// The presses and moves that reached the host while it was subclassed, with their packed
// coordinates.
std::vector<std::pair<UINT, LPARAM>> g_seen;
// Notes presses and moves, then passes each message on to the procedure it replaced, so the host
// behaves as before.
LRESULT CALLBACK recording_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE) g_seen.emplace_back(message, lparam);
    return CallWindowProcA(g_kept, window, message, wparam, lparam);
}

TEST_F(DriverSplitters, TheMouseOnABlankPaneReachesTheHostFormAtTheSamePoint) {
    ScreenRecord* s = frameset();
    PiForm* form = open(s);
    HWND host = mw_form_window(form);
    SmSplitterWnd* sp = splitter_of(s);
    ASSERT_NE(sp, nullptr);
    // The last pane lies away from the host's origin, so a point passed on without conversion
    // would be noticed. The assertion on origin.x makes sure of that.
    HWND blank = sp->GetPane(1, 1);
    POINT origin{0, 0};
    MapWindowPoints(blank, host, &origin, 1);
    ASSERT_GT(origin.x, 0);
    g_seen.clear();
    // The recorder is in place only for this one message and is removed before the assertions, so
    // a failure does not leave it on the host.
    g_kept = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_proc)));
    SendMessageA(blank, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4));
    SetWindowLongPtrA(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_kept));
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].first, static_cast<UINT>(WM_LBUTTONDOWN));
    // The point 3,4 in the pane must arrive as the pane's origin plus 3,4 in the host's
    // coordinates.
    EXPECT_EQ(GET_X_LPARAM(g_seen[0].second), origin.x + 3);
    EXPECT_EQ(GET_Y_LPARAM(g_seen[0].second), origin.y + 4);
}

TEST_F(DriverSplitters, BarsThatAreNotResizeableIgnoreTheMouseUnlessTheScreenIsBeingEdited) {
    ScreenRecord* s = frameset();
    open(s);
    SmSplitterWnd* sp = splitter_of(s);
    ASSERT_NE(sp, nullptr);
    RECT r{};
    GetWindowRect(sp->m_hWnd, &r);
    // WM_NCHITTEST takes screen coordinates, hence the window rectangle and not the client one.
    const LPARAM at = MAKELPARAM(r.left + 2, r.top + 2);
    EXPECT_NE(SendMessageA(sp->m_hWnd, WM_NCHITTEST, 0, at), HTNOWHERE);
    // Attribute 129 set to 1 makes the bars fixed. The hit test then answers HTNOWHERE, so Windows
    // offers the splitter no mouse input there.
    ASSERT_GE(addin_attr_set(&splitter_first(s)->header, 129, 1, nullptr), 0);
    EXPECT_EQ(SendMessageA(sp->m_hWnd, WM_NCHITTEST, 0, at), HTNOWHERE);
    // Edit mode outweighs the attribute: the same point answers the mouse again while the flag is
    // set.
    s->flags |= SCR_EDIT_MODE;
    EXPECT_NE(SendMessageA(sp->m_hWnd, WM_NCHITTEST, 0, at), HTNOWHERE);
    s->flags &= ~SCR_EDIT_MODE;
}

TEST_F(DriverSplitters, RowSizesAreReadBackInGridCellsAndSettingOneMovesTheBar) {
    ScreenRecord* s = frameset();
    PiForm* form = open(s);
    SmSplitterWnd* sp = splitter_of(s);
    ASSERT_NE(sp, nullptr);
    // The user's drag leaves the first row 60 pixels high.
    sp->SetRowInfo(0, 60, 0);
    sp->RecalcLayout();
    int16_t cell_width = 0, cell_height = 0;
    pi_form_cell_size(form, &cell_width, &cell_height);
    ASSERT_GT(cell_height, 0);
    char expected[32];
    // Sizes are read back in cells with two decimals: with cells 16 pixels high, a row of 60
    // pixels reads "3.75".
    std::snprintf(expected, sizeof expected, "%.2f", 60.0 / cell_height);
    // The core vocabulary, as the screen manager's start-up registers it.
    ASSERT_EQ(pr_core_register(), 0);
    const ObjectId top = sm_prop_id_widget(PR_CURSCREEN, "top");
    ASSERT_GT(top, 0);
    const int height = sm_prop_name_to_id("splitter_row_height");
    // The property counts rows from 1, while GetRowInfo counts from 0, so item 1 is the row set
    // above.
    const char* text = sm_prop_get_m_str(top, height, 1);
    ASSERT_NE(text, nullptr) << sm_prop_error();
    EXPECT_STREQ(text, expected);
    // Setting it moves the bar: 4 cells.
    ASSERT_EQ(sm_prop_set_m_str(top, height, 1, "4"), 0);
    int current = 0, least = 0;
    sp->GetRowInfo(0, current, least);
    EXPECT_EQ(current, 4 * cell_height);
}

}  // namespace

namespace {

// A row without a size (a count grown at run time, a file written without
// sizes) is closed until its bar is dragged; the last row takes what the
// others leave, as the splitter always gives it.
TEST_F(DriverSplitters, RowsWithoutASizeStayClosed) {
    // The size stored for the first row before the form is opened, if there is one.
    struct Case {
        const char* what;
        const char* first_row;  // attribute 117 of row 0, nullptr for none
    } const cases[] = {
        {"no row sized", nullptr},
        {"the first row sized", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* s = frameset(3, 1);
        if (c.first_row != nullptr) {
            // Stored in the record before the open, so the windows are built with it.
            ASSERT_EQ(splitter_size_store(splitter_first(s), SPL_ATTR_ROW_HEIGHT, 0, c.first_row), 0);
        }
        PiForm* form = open(s);
        SmSplitterWnd* sp = splitter_of(s);
        ASSERT_NE(sp, nullptr);
        int16_t cell_width = 0, cell_height = 0;
        pi_form_cell_size(form, &cell_width, &cell_height);
        RECT client{};
        sp->GetClientRect(&client);
        // Three rows have two bars between them. What remains of the client height is shared out
        // among the rows.
        const int left = client.bottom - client.top - 2 * CSplitterWnd::kSplitterGap;
        // Makes sure that the last row still has some height after the two cells of the first.
        ASSERT_GT(left, 2 * cell_height);
        int heights[3] = {};
        int least = 0;
        for (int r = 0; r < 3; ++r) sp->GetRowInfo(r, heights[r], least);
        const int first = c.first_row != nullptr ? 2 * cell_height : 0;
        EXPECT_EQ(heights[0], first);
        EXPECT_EQ(heights[1], 0);
        // The rows and the two gaps must fill the client area exactly, so the last row shrinks by
        // what the first one takes.
        EXPECT_EQ(heights[2], left - first);
    }
}

TEST_F(DriverSplitters, ANestedSplitterTakesItsPaneAndDeletingItPutsABlankPaneBack) {
    ASSERT_EQ(pr_core_register(), 0);
    ScreenBuilder b("frames", 20, 60);
    b.splitter(2, 2).attr(SPL_ATTR_NAME, "top");
    // The pane names the second splitter of the same screen as its content, so no further screen
    // or form is involved.
    b.pane(1, 0).content("inner", true);
    b.splitter(1, 2).attr(SPL_ATTR_NAME, "inner");
    ScreenRecord* s = push(b);
    // The open's finish links the nested splitter into its pane.
    ASSERT_EQ(splitter_hook_call(SPL_OPEN, 0, s), 0);
    open(s);
    SmSplitterWnd* outer = splitter_of(s);
    ASSERT_NE(outer, nullptr);
    HWND nested = outer->GetPane(1, 0);
    ASSERT_NE(nested, nullptr);
    // The nested splitter window is itself the pane: it carries the pane's id and sits directly in
    // the outer splitter.
    EXPECT_EQ(class_of(nested), "AfxSplitter");
    EXPECT_EQ(GetDlgCtrlID(nested), 0xE910);
    EXPECT_EQ(class_of(GetDlgItem(nested, 0xE901)), MW_SPLITTER_BLANK_CLASS);

    // The object interface does not delete a splitter; freeing the nested
    // one, as the screen side does, detaches its window.
    const ObjectId inner = sm_prop_id_widget(PR_CURSCREEN, "inner");
    // The refusal must leave the window standing, which the next check confirms before the record
    // is freed through the hook.
    EXPECT_EQ(sm_obj_delete_id(inner), PR_E_OBJ_TYPE);
    EXPECT_TRUE(IsWindow(nested));
    ASSERT_EQ(splitter_hook_call(SPL_FREE_NESTED, 0, pr_id_object(0, inner)), 0);
    EXPECT_FALSE(IsWindow(nested));
    // The outer splitter must not be left with a hole, as it expects a window for each row and
    // column.
    ASSERT_NE(outer->GetPane(1, 0), nullptr);
    EXPECT_EQ(class_of(outer->GetPane(1, 0)), MW_SPLITTER_BLANK_CLASS);
}

TEST_F(DriverSplitters, GrowingAShownSplitterBuildsItsWindowsAgain) {
    ASSERT_EQ(pr_core_register(), 0);
    ScreenRecord* s = frameset();
    PiForm* form = open(s);
    HWND host = mw_form_window(form);
    const ObjectId top = sm_prop_id_widget(PR_CURSCREEN, "top");
    // Raises the column count from 2 to 3 while the form is open, which is what makes the windows
    // be built again.
    ASSERT_EQ(pr_set_int(PR_F_SHOW_RANGE, top, 0, sm_prop_name_to_id("splitter_cols"), 0, 3), 0);
    // Looked up only after the change, because a rebuild replaces the window object and an earlier
    // pointer would not be valid.
    SmSplitterWnd* sp = splitter_of(s);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(GetParent(sp->m_hWnd), host);
    EXPECT_EQ(sp->GetColumnCount(), 3);
    // The new third column has the ids 0xE902 in the first row and 0xE912 in the second.
    for (int id : {0xE902, 0xE912}) EXPECT_EQ(class_of(GetDlgItem(sp->m_hWnd, id)), MW_SPLITTER_BLANK_CLASS);
    // One splitter window over the host.
    int splitters = 0;
    // A rebuild that left the old window behind would show here as a second splitter among the
    // host's children.
    for (HWND child = GetWindow(host, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (class_of(child) == "AfxSplitter") ++splitters;
    EXPECT_EQ(splitters, 1);
}

}  // namespace

namespace {

TEST_F(DriverSplitters, AFramesetFormOpenedAgainGetsItsSplitterAgain) {
    ASSERT_EQ(pr_core_register(), 0);
    ScreenBuilder b("frames", 20, 60);
    b.splitter(2, 2).attr(SPL_ATTR_NAME, "top");
    b.pane(0, 1).content("inner", true);
    b.splitter(2, 1).attr(SPL_ATTR_NAME, "inner");
    ScreenRecord* s = push(b);
    ASSERT_EQ(splitter_hook_call(SPL_OPEN, 0, s), 0);
    PiForm* first = open(s);
    ASSERT_NE(splitter_of(s), nullptr);
    close(first);
    std::erase(forms_, first);
    // Closing the form also removes the driver's window object from the splitter record, though
    // the screen record itself lives on.
    EXPECT_EQ(splitter_of(s), nullptr);
    PiForm* again = open(s);
    SmSplitterWnd* sp = splitter_of(s);
    ASSERT_NE(sp, nullptr);
    // The new splitter must hang on the second form's window, not on the one that was closed.
    EXPECT_EQ(GetParent(sp->m_hWnd), mw_form_window(again));
    // The link from the pane to the nested splitter is in the screen's records, so it outlasts the
    // close and is used again.
    EXPECT_EQ(class_of(sp->GetPane(0, 1)), "AfxSplitter");
}

}  // namespace

namespace {

std::vector<int> g_events;
// Stands for a hook installed by someone else: it notes the event and answers 0.
int recording_event_hook(int event, int, PiForm*) {
    g_events.push_back(event);
    return 0;
}

TEST_F(DriverSplitters, AnEventHookInstalledBeforeTheSplittersStillGetsTheOtherEvents) {
    // The splitters' hook is taken out first so that the recorder can be set beneath it. Installed
    // again, the splitters find the recorder as the hook before theirs.
    mw_splitter_uninstall();
    const PiSplitterEventHook before = pi_splitter_event_hook_set(recording_event_hook);
    mw_splitter_install();
    g_events.clear();
    ScreenRecord* s = frameset();
    PiForm* form = open(s);
    // The frameset's build event is the splitters' own.
    EXPECT_NE(splitter_of(s), nullptr);
    EXPECT_EQ(pi_splitter_event(7, 0, form), 0);
    // Only event 7 is in the list, so the build event of the open was not handed on, while an
    // event the splitters do not handle was.
    EXPECT_EQ(g_events, (std::vector<int>{7}));
    // The hooks are undone in the reverse order, which leaves the earlier hook beneath the
    // splitters' own, as it was.
    mw_splitter_uninstall();
    pi_splitter_event_hook_set(before);
    mw_splitter_install();
}

}  // namespace

namespace {

// How much the first row grows when the bar below it is dragged by delta pixels.
int row_after_drag(SmSplitterWnd* sp, int delta) {
    int before = 0, least = 0;
    sp->GetRowInfo(0, before, least);
    // The middle of the gap below the first row: with a row of 60 and a gap of 6, the press is at
    // 63.
    const POINT bar{10, before + CSplitterWnd::kSplitterGap / 2};
    // An expectation and not an assertion, because an assertion of the test library can only be
    // used in functions returning void.
    EXPECT_TRUE(winsys::run_script(winsys::Script().drag(Where(sp->m_hWnd, bar), Where(sp->m_hWnd, POINT{10, bar.y + delta}))));
    int after = 0;
    sp->GetRowInfo(0, after, least);
    // The difference, so that a test need not know the height the row started with.
    return after - before;
}

TEST_F(DriverSplitters, DraggingABarMovesItUnlessTheSplitterIsNotResizeable) {
    ScreenRecord* s = frameset();
    open(s);
    SmSplitterWnd* sp = splitter_of(s);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(row_after_drag(sp, 30), 30);
    ASSERT_GE(addin_attr_set(&splitter_first(s)->header, 129, 1, nullptr), 0);
    // While the screen is open for editing the bars still move.
    s->flags |= SCR_EDIT_MODE;
    // Dragging back by the same 30 pixels also returns the bar to where it began, leaving room for
    // the last drag.
    EXPECT_EQ(row_after_drag(sp, -30), -30);
    s->flags &= ~SCR_EDIT_MODE;
    EXPECT_EQ(row_after_drag(sp, 30), 0);
}

TEST_F(DriverSplitters, ABarRefusedOnceMovesAtOnceWhenItIsResizeableAgain) {
    ScreenRecord* s = frameset();
    open(s);
    SmSplitterWnd* sp = splitter_of(s);
    ASSERT_NE(sp, nullptr);
    ASSERT_GE(addin_attr_set(&splitter_first(s)->header, 129, 1, nullptr), 0);
    // The refused press leaves its time and place behind, which is what the second drag must not
    // be paired with.
    EXPECT_EQ(row_after_drag(sp, 30), 0);
    // The next press at the same place, with no time between, is a press of
    // its own, not the second half of a double click.
    ASSERT_GE(addin_attr_set(&splitter_first(s)->header, 129, 0, nullptr), 0);
    EXPECT_EQ(row_after_drag(sp, 30), 30);
}

}  // namespace

namespace {

TEST_F(DriverSplitters, ActivatingTheFramesetsWindowSelectsItsTopPaneScreen) {
    ScreenRecord* s = frameset();
    PiForm* form = open(s);
    HWND host = mw_form_window(form);
    PaneRecord* pane = splitter_pane_at(splitter_first(s), 0, 0);
    // The first pane's screen is opened and then another one over it, so that the activation
    // really has a screen to change to.
    open(in_pane(pane, "left"));
    open(push(ScreenBuilder("other", 5, 20)));
    pi_inputq_clear();
    // In WM_MDIACTIVATE lParam names the window being activated; naming the host itself tells it
    // that it is gaining activation.
    EXPECT_EQ(SendMessageA(host, WM_MDIACTIVATE, 0, reinterpret_cast<LPARAM>(host)), 0);
    // The request must be the first event in the queue, which is why the queue was cleared just
    // before.
    EXPECT_EQ(pi_inputq_pop(), 4132);
    pi_inputq_clear();
    pane->content = nullptr;
}

}  // namespace

namespace {

TEST_F(DriverSplitters, TheCloseCommandOfTheFramesetsWindowAsksToCloseTheWindow) {
    ScreenRecord* s = frameset();
    PiForm* form = open(s);
    HWND host = mw_form_window(form);
    pi_inputq_clear();
    // An answer of 0 means the command was handled here. The window stays, as the next checks
    // show, and the close is only asked for through the input queue.
    EXPECT_EQ(SendMessageA(host, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    EXPECT_EQ(pi_inputq_pop(), 256);
    EXPECT_TRUE(IsWindow(host));
    // A screen that is neither current nor in its sibling group asks nothing.
    open(push(ScreenBuilder("other", 5, 20)));
    pi_inputq_clear();
    EXPECT_EQ(SendMessageA(host, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    // Other events are allowed here; only the close request must not be the first in the queue.
    EXPECT_NE(pi_inputq_pop(), 256);
    pi_inputq_clear();
}

}  // namespace

namespace {

TEST_F(DriverSplitters, AFramesetScreenShownInAPaneLaysItsSplitterIntoThatPane) {
    ScreenRecord* outer_screen = frameset();
    open(outer_screen);
    SmSplitterWnd* outer = splitter_of(outer_screen);
    ASSERT_NE(outer, nullptr);
    PaneRecord* pane = splitter_pane_at(splitter_first(outer_screen), 0, 1);
    ScreenBuilder b("inner_frames", 10, 30);
    b.splitter(1, 2).attr(SPL_ATTR_NAME, "inner_top");
    ScreenRecord* inner_screen = push(b);
    // Linked by hand because in_pane builds a plain screen, and this one needs a splitter of its
    // own.
    auto* link = reinterpret_cast<PaneLink*>(ext_get_or_add(&inner_screen->header, EXT_PANE_LINK, sizeof(PaneLink)));
    ASSERT_NE(link, nullptr);
    link->pane = pane;
    pane->content = &inner_screen->header;
    open(inner_screen);
    SmSplitterWnd* inner = splitter_of(inner_screen);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(GetParent(inner->m_hWnd), outer->m_hWnd);
    // Row 0, column 1 of the outer splitter. Below, the same id names the inner splitter's second
    // pane, looked up under a different parent.
    EXPECT_EQ(GetDlgCtrlID(inner->m_hWnd), 0xE901);
    EXPECT_EQ(outer->GetPane(0, 1), inner->m_hWnd);
    EXPECT_EQ(class_of(GetDlgItem(inner->m_hWnd, 0xE901)), MW_SPLITTER_BLANK_CLASS);
    pane->content = nullptr;
}

}  // namespace

namespace {

TEST_F(DriverSplitters, ThePositionRequestGivesTheCornersPanesAndTheirOffsetsInCells) {
    ScreenRecord* s = frameset();
    PiForm* form = open(s);
    HWND host = mw_form_window(form);
    SmSplitterWnd* sp = splitter_of(s);
    ASSERT_NE(sp, nullptr);
    RECT client{};
    GetClientRect(sp->m_hWnd, &client);
    // The first row and column take half each; a corner 4 pixels past the
    // bars lies in the last pane.
    const int h = client.bottom / 2, w = client.right / 2;
    ASSERT_GT(h, 30);
    ASSERT_GT(w, 20);
    sp->SetRowInfo(0, h, 0);
    sp->SetColumnInfo(0, w, 0);
    sp->RecalcLayout();
    int16_t cw = 0, ch = 0;
    pi_form_cell_size(form, &cw, &ch);
    ASSERT_GT(cw, 0);
    ASSERT_GT(ch, 0);
    // The splitter's client origin in the host form's pixels.
    POINT o{0, 0};
    // The rectangles are given in the host's pixels, so each corner is built from this origin.
    MapWindowPoints(sp->m_hWnd, host, &o, 1);
    constexpr int gap = CSplitterWnd::kSplitterGap;
    struct Case {
        const char* what;
        bool with_splitter;
        int32_t rect[4];
        int answer;
        int32_t rows_columns[4];  // top row, left column, bottom row, right column
        float offsets[4];         // top y, left x, bottom y, right x (cells)
    };
    // A corner's offset counts from its own pane. In the first row the far corner lies at w + gap
    // + 4, and taking off the first column and the bar leaves 4 pixels, or 4 / cw cells. On a bar,
    // w + 1 still counts from the first column. Without a splitter the offsets are 2 pixels less
    // than the rectangle, so 30 gives 28.
    const Case cases[] = {
        {"from the first pane into the last", true, {o.x + 10, o.y + 20, o.x + w + gap + 4, o.y + h + gap + 4}, 1,
         {0, 0, 1, 1}, {20.0f / ch, 10.0f / cw, 4.0f / ch, 4.0f / cw}},
        {"a corner on a bar belongs to the pane before it", true, {o.x + 5, o.y + 5, o.x + w + 1, o.y + h + 1}, 1,
         {0, 0, 0, 0}, {5.0f / ch, 5.0f / cw, static_cast<float>(h + 1) / ch, static_cast<float>(w + 1) / cw}},
        {"a corner outside every row", true, {o.x + 5, o.y + 5, o.x + 20, o.y + client.bottom + 5}, 0, {}, {}},
        {"without a splitter", false, {30, 42, 90, 102}, 1, {0, 0, 0, 0},
         {40.0f / ch, 28.0f / cw, 100.0f / ch, 88.0f / cw}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The screen's own header serves as the object to be placed, and its rectangle is replaced
        // for each row.
        ASSERT_TRUE(obj_copy_values_set(&s->header, c.rect));
        SplitterPositionRequest request;
        request.splitter = c.with_splitter ? splitter_first(s) : nullptr;
        request.object = &s->header;
        request.screen = s;
        ASSERT_EQ(splitter_hook_call(SPL_PI_POSITION, 0, &request), c.answer);
        // An unplaced object gives no panes or offsets to compare.
        if (c.answer == 0) continue;
        EXPECT_EQ(request.top_row, c.rows_columns[0]);
        EXPECT_EQ(request.left_column, c.rows_columns[1]);
        EXPECT_EQ(request.bottom_row, c.rows_columns[2]);
        EXPECT_EQ(request.right_column, c.rows_columns[3]);
        EXPECT_FLOAT_EQ(request.top_y, c.offsets[0]);
        EXPECT_FLOAT_EQ(request.left_x, c.offsets[1]);
        EXPECT_FLOAT_EQ(request.bottom_y, c.offsets[2]);
        EXPECT_FLOAT_EQ(request.right_x, c.offsets[3]);
    }
    // An object without a rectangle is not placed.
    SplitterPositionRequest bare;
    bare.splitter = splitter_first(s);
    bare.object = &splitter_first(s)->header;
    bare.screen = s;
    EXPECT_EQ(splitter_hook_call(SPL_PI_POSITION, 0, &bare), 0);
}

}  // namespace

namespace {

TEST_F(DriverSplitters, APaneNamingAMissingNestedSplitterStaysBlank) {
    ScreenBuilder b("frames", 20, 60);
    b.splitter(1, 2).attr(SPL_ATTR_NAME, "top");
    b.pane(0, 1).content("nowhere", true);
    ScreenRecord* s = push(b);
    // A name that matches no splitter is no error for the open; the pane is merely left without
    // content, and the form can be shown.
    ASSERT_EQ(splitter_hook_call(SPL_OPEN, 0, s), 0);
    EXPECT_EQ(splitter_pane_at(splitter_first(s), 0, 1)->content, nullptr);
    open(s);
    SmSplitterWnd* sp = splitter_of(s);
    ASSERT_NE(sp, nullptr);
    for (int column : {0, 1}) EXPECT_EQ(class_of(sp->GetPane(0, column)), MW_SPLITTER_BLANK_CLASS) << column;
}

}  // namespace

namespace {

// The blank pane's class: double clicks, the arrow, nothing painted of its
// own (the host form shows through), no menu.
TEST_F(DriverSplitters, TheBlankPaneClassLetsTheHostShowThrough) {
    ScreenRecord* s = frameset();
    open(s);
    SmSplitterWnd* sp = splitter_of(s);
    ASSERT_NE(sp, nullptr);
    HWND pane = GetDlgItem(sp->m_hWnd, 0xE900);
    ASSERT_NE(pane, nullptr);
    WNDCLASSEXA info{};
    info.cbSize = sizeof info;
    // A window class is found by name together with the instance that registered it, so the
    // instance is taken from the pane itself.
    ASSERT_TRUE(GetClassInfoExA(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(pane, GWLP_HINSTANCE)),
                                MW_SPLITTER_BLANK_CLASS, &info));
    EXPECT_EQ(info.style, static_cast<UINT>(CS_DBLCLKS));
    // System cursors are shared, so loading the arrow again gives the same handle and the two can
    // be compared.
    EXPECT_EQ(info.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(info.hbrBackground, nullptr);
    EXPECT_EQ(info.lpszMenuName, nullptr);
    // The transparent style goes with the missing brush: the windows beneath are painted first,
    // and the pane leaves their picture standing.
    EXPECT_NE(GetWindowLongPtrA(pane, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
}

// Each splitter operation and hook code answers for a missing object: the
// driver's operations -1, the hook's size codes -1 without windows, a
// rebuild 0 while the form is not shown, a destroy -2 without a screen.
TEST_F(DriverSplitters, EachOperationAnswersForAMissingObject) {
    ScreenRecord* s = frameset();
    SplitterRecord* top = splitter_first(s);
    ASSERT_NE(top, nullptr);
    // Has its splitter record but no window object, as the rest is zero.
    PiSplitter without_window{};
    without_window.splitter = top;
    struct Row {
        const char* what;
        int code;
        void* object;
        int want;
    };
    // The rows cover both ways an operation can lack its object: no record at all, and a record
    // whose window object has not been made.
    const Row operations[] = {
        {"new without a record", PI_OP_SPLITTER_NEW, nullptr, -1},
        {"create without a record", PI_OP_SPLITTER_CREATE, nullptr, -1},
        {"create without a window object", PI_OP_SPLITTER_CREATE, &without_window, -1},
        {"relayout without a form", PI_OP_SPLITTER_REFRESH, nullptr, -1},
        {"store without a record", PI_OP_SPLITTER_STORE, nullptr, -1},
        {"store without a window object", PI_OP_SPLITTER_STORE, &without_window, -1},
        {"apply without a record", PI_OP_SPLITTER_APPLY, nullptr, -1},
        {"apply without a window object", PI_OP_SPLITTER_APPLY, &without_window, -1},
    };
    for (const Row& row : operations) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(op(row.code, 0, row.object), row.want);
    }
    // A copy without an owner, so that no screen can be reached from it while the real record
    // stays intact.
    SplitterRecord orphan = *top;
    orphan.header.owner = nullptr;
    const Row hook_codes[] = {
        {"store before the windows exist", SPL_PI_STORE, top, -1},
        {"apply before the windows exist", SPL_PI_APPLY, top, -1},
        {"rebuild while the form is not shown", SPL_PI_REBUILD, top, 0},
        {"rebuild without a screen", SPL_PI_REBUILD, &orphan, -2},
        {"destroy without a screen", SPL_PI_DESTROY, &orphan, -2},
    };
    for (const Row& row : hook_codes) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(splitter_hook_call(row.code, 0, row.object), row.want);
    }
    // The rebuild that answered 0 for a form not shown must not have created the extension either.
    EXPECT_EQ(ext_find(top->header.ext, EXT_PI_SPLITTER), nullptr) << "no windows were made";
}

}  // namespace

namespace {

// While the host window is being sized by the user the splitter stays as it
// is; when the sizing ends it covers the client area again. A plain size
// change moves it at once.
TEST_F(DriverSplitters, TheSplitterFollowsTheHostOnceItsSizingEnds) {
    ScreenRecord* s = frameset();
    PiForm* form = open(s);
    HWND host = mw_form_window(form);
    SmSplitterWnd* sp = splitter_of(s);
    ASSERT_NE(sp, nullptr);
    // Compares right and bottom only, since both client rectangles start at 0,0.
    auto covers = [&] {
        RECT client{}, over{};
        GetClientRect(host, &client);
        GetClientRect(sp->m_hWnd, &over);
        return over.right == client.right && over.bottom == client.bottom;
    };
    ASSERT_TRUE(covers());
    RECT before{};
    GetClientRect(sp->m_hWnd, &before);
    SendMessageA(host, WM_ENTERSIZEMOVE, 0, 0);
    // The host takes its new size at once, but between the two sizing messages its splitter has to
    // keep the old one.
    SetWindowPos(host, nullptr, 0, 0, 300, 260, SWP_NOMOVE | SWP_NOZORDER);
    RECT during{};
    GetClientRect(sp->m_hWnd, &during);
    EXPECT_EQ(during.right, before.right) << "not moved while sizing";
    EXPECT_EQ(during.bottom, before.bottom);
    SendMessageA(host, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_TRUE(covers()) << "moved when the sizing ended";
    // Outside a sizing no closing message follows, so the splitter must have moved by the time
    // this call returns.
    SetWindowPos(host, nullptr, 0, 0, 280, 240, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(covers()) << "a plain size change";
}

}  // namespace
