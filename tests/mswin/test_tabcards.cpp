// Tab cards: a tab deck is one tab control on its form; its cards' member
// widgets are shown by z-order, the selected card's above the control and
// the others' below it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interaction/inputloop.h"
#include "interaction/mouse.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwgraph.h"
#include "mswin/mwlabel.h"
#include "mswin/mwmouse.h"
#include "mswin/mwtab.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/piglobals.h"
#include "pi/pigraph.h"
#include "pi/pihooks.h"
#include "pi/pilabel.h"
#include "pi/pimouse.h"
#include "pi/piqueue.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/corevocab.h"
#include "sm_prop.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "sm_screen.h"
#include "sm_field.h"
#include "sm_keys.h"
#include "sm_option.h"
#include "support/picture_files.h"
#include "support/tempdir.h"
#include "test_openform.h"
#include "winsys/testing.h"

namespace {

using ost_test::ScreenBuilder;

BoxObject* first_deck(ScreenRecord* s) {
    for (BoxObject* b = s->boxes; b != nullptr; b = b->next)
        if ((b->flags & BOX_TAB_DECK) != 0) return b;
    return nullptr;
}

class DriverTabCards : public OpenFormTest {
protected:
    // The forms' fields, labels and graphic objects go before the forms.
    void TearDown() override {
        for (PiForm* form : forms_) pi_form_teardown(form);
        OpenFormTest::TearDown();
    }
    // A deck of three cards (fields 1-3) with a display text on each of the
    // first two.
    ScreenRecord* deck_screen(int deck_flags = 0, const char* picture = nullptr) {
        ScreenBuilder b("deck", 20, 60);
        b.deck(2, 2, 14, 50, deck_flags).card("c1", "First");
        if (picture != nullptr) b.addin(kPictureAttribute, picture);
        b.card("c2", "Second").card("c3", "Third");
        b.label(5, 5, "On one").on_card(1).label(6, 5, "On two").on_card(2);
        return push(b);
    }
    static HWND tab_window(ScreenRecord* s) {
        MwGraphNode* node = mw_graph_node(pi_graph_of(first_deck(s)));
        return node != nullptr ? node->tab_window : nullptr;
    }
    // The window of the screen's n-th display text (from 0).
    static HWND label_window(ScreenRecord* s, int n) {
        TextArea* area = xi_screen_first_label(s);
        while (area != nullptr && n-- > 0) area = xi_label_next(area);
        MwLabelRecord* record = mw_label_record(pi_label_of(area));
        return record != nullptr ? record->window : nullptr;
    }
    static FieldRecord* card_widget(ScreenRecord* s, int n) { return tab_deck_card_widget(first_deck(s), n); }
    // True when a lies above b among their siblings.
    static bool above(HWND a, HWND b) {
        for (HWND w = GetWindow(a, GW_HWNDNEXT); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
            if (w == b) return true;
        return false;
    }
    static std::string tab_text(HWND tabs, int index) {
        char text[64] = {};
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    static constexpr int kPictureAttribute = 28;
};

TEST_F(DriverTabCards, ADeckIsATabControlWithATabPerCard) {
    ScreenRecord* s = deck_screen();
    PiForm* form = open(s);
    HWND tabs = tab_window(s);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(GetParent(tabs), mw_form_window(form));
    EXPECT_EQ(GetDlgCtrlID(tabs), MW_TAB_CONTROL_ID);
    ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(tab_text(tabs, 0), "First");
    EXPECT_EQ(tab_text(tabs, 2), "Third");
    int width = 0, height = 0;
    ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(SendMessageA(tabs, TCM_GETIMAGELIST, 0, 0)), &width, &height);
    EXPECT_EQ(width, 22);
    EXPECT_EQ(height, 22);
}

TEST_F(DriverTabCards, SelectingACardLiftsItsMembersAboveTheControlAndTheOthersBelow) {
    ScreenRecord* s = deck_screen();
    open(s);
    HWND tabs = tab_window(s);
    HWND one = label_window(s, 0);
    HWND two = label_window(s, 1);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // The screen manager tells the layer, which tells the driver (op 4096, 2).
    const ControlHook previous = xi_set_control_hook(pi_control_dispatch);
    EXPECT_EQ(tab_card_select(card_widget(s, 1)), 0);
    xi_set_control_hook(previous);
    winsys::run_until_idle();
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(above(two, tabs));
    EXPECT_TRUE(above(tabs, one));
    EXPECT_EQ(wc_tab_current_card(tabs), tab_card_ext(card_widget(s, 1)));
    // Selecting the card already selected changes no z-order.
    winsys::spy_clear();
    EXPECT_EQ(op(PI_OP_TAB_CARD, 2, first_deck(s)), 0);
    for (const winsys::SpyEntry& e : winsys::spy(two)) EXPECT_NE(e.message, WM_WINDOWPOSCHANGING);
}

// Making the deck's graphic object makes no window; showing it makes the tab
// control with a tab per card and has the deck restacked.
TEST_F(DriverTabCards, TheTabControlIsMadeWhenTheDeckIsShownNotWhenItIsMade) {
    ScreenRecord* s = deck_screen();
    open(s);
    PiGraph* graph = pi_graph_of(first_deck(s));
    ASSERT_NE(tab_window(s), nullptr);
    EXPECT_EQ(op(PI_OP_GRAPH_DESTROY, 0, graph), 0);
    ASSERT_EQ(mw_graph_node(graph), nullptr);
    EXPECT_EQ(op(PI_OP_GRAPH_CREATE, PI_GRAPH_TAB_DECK, graph), 0);
    ASSERT_NE(mw_graph_node(graph), nullptr);
    EXPECT_EQ(tab_window(s), nullptr);
    EXPECT_EQ(op(PI_OP_GRAPH_SHOW, PI_GRAPH_TAB_DECK, graph), 0);
    HWND tabs = tab_window(s);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_NE(pi_graph_change_pending(graph, PI_GRAPH_CHANGE_RESTACK), 0);
}

// Showing or hiding a deck lays the screen's decks out first: the current
// card's members come above the tab control again.
TEST_F(DriverTabCards, ShowingOrHidingADeckLaysOutTheScreensDecksFirst) {
    ScreenRecord* s = deck_screen();
    open(s);
    PiGraph* graph = pi_graph_of(first_deck(s));
    HWND tabs = tab_window(s);
    HWND one = label_window(s, 0);
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(one, nullptr);
    ASSERT_TRUE(above(one, tabs));
    SetWindowPos(tabs, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_TRUE(above(tabs, one));
    pi_graph_mark_changed(first_deck(s), static_cast<int>(PI_GRAPH_CHANGE_VISIBILITY));
    EXPECT_EQ(op(PI_OP_GRAPH_APPLY, 0, graph), 0);
    EXPECT_TRUE(above(one, tabs));
    EXPECT_TRUE(IsWindowVisible(tabs) || !IsWindowVisible(mw_form_window(pi_graph_form(graph))));
}

TEST_F(DriverTabCards, AHitTestBelowOrLeftOfTheTabsAnswersTheTabOfThatColumn) {
    ScreenRecord* s = deck_screen();
    open(s);
    HWND tabs = tab_window(s);
    RECT second{};
    SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    auto hit_at = [&](int x, int y) {
        POINT p{x, y};
        ClientToScreen(tabs, &p);
        SetCursorPos(p.x, p.y);
        return op(PI_OP_TAB_CARD, 4, first_deck(s));
    };
    EXPECT_EQ(hit_at(second.left + 2, second.top + 2), 1);
    EXPECT_EQ(hit_at(second.left + 2, second.bottom + 30), 1);  // below the row
    EXPECT_EQ(hit_at(0, second.bottom + 30), 0);                // left of the first tab
}

TEST_F(DriverTabCards, ACardFieldsAreaIsTheControlsDisplayAreaInFormCoordinates) {
    ScreenRecord* s = deck_screen();
    open(s);
    HWND tabs = tab_window(s);
    RECT area{};
    GetClientRect(tabs, &area);
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    POINT origin{0, 0};
    MapWindowPoints(tabs, GetParent(tabs), &origin, 1);
    PiFieldDisplay* display = pi_elem_display(tab_card_element(tab_card_ext(card_widget(s, 0))));
    ASSERT_NE(display, nullptr);
    PiPointRecord position{display, 0, 0};
    EXPECT_EQ(op(PI_OP_WIDGET_POSITION, 0, &position), 0);
    EXPECT_EQ(position.x, origin.x + area.left);
    EXPECT_EQ(position.y, origin.y + area.top);
    PiSizeRecord size{display, 0, 0};
    EXPECT_EQ(op(PI_OP_WIDGET_SIZE, 0, &size), 0);
    EXPECT_EQ(size.width, area.right - area.left);
    EXPECT_EQ(size.height, area.bottom - area.top);
}

TEST_F(DriverTabCards, ALabelRefreshWithoutATextAddsAnImageEachTime) {
    ost_test::TempDir dir;
    const std::string picture = dir.write("card.bmp", rw_test::bmp_bytes({4, 2, 8, 40, 0, -1, {3, 5, 5, 5, 5, 5, 5, 5}}));
    ScreenRecord* s = deck_screen(0, picture.c_str());
    open(s);
    HWND tabs = tab_window(s);
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(tabs, TCM_GETIMAGELIST, 0, 0));
    const int before = ImageList_GetImageCount(images);
    wc_tab_card_label_set(card_widget(s, 0), nullptr);
    wc_tab_card_label_set(card_widget(s, 0), nullptr);
    EXPECT_EQ(ImageList_GetImageCount(images), before + 2);
    wc_tab_card_label_set(card_widget(s, 0), "Renamed");
    EXPECT_EQ(tab_text(tabs, 0), "Renamed");
}

}  // namespace

namespace {

TEST_F(DriverTabCards, AOneTabDeckShowsOnlyItsCurrentCard) {
    ScreenRecord* s = deck_screen(TAB_DECK_CONCEAL_TABS);
    open(s);
    HWND tabs = tab_window(s);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 0);  // no tab of its own
    const ControlHook previous = xi_set_control_hook(pi_control_dispatch);
    EXPECT_EQ(tab_card_select(card_widget(s, 1)), 0);
    xi_set_control_hook(previous);
    EXPECT_TRUE(above(label_window(s, 1), tabs));
    EXPECT_TRUE(above(tabs, label_window(s, 0)));
    // The card is shown as tab 0 only while it is stacked.
    EXPECT_EQ(tab_card_ext(card_widget(s, 1))->visible_index, -1);
    EXPECT_EQ(wc_tab_current_card(tabs), tab_card_ext(card_widget(s, 1)));
}

}  // namespace

namespace {

TEST_F(DriverTabCards, ARightClickOnTheTabsAsksForThePopUpMenu) {
    ScreenRecord* s = deck_screen();
    open(s);
    HWND tabs = tab_window(s);
    ASSERT_NE(tabs, nullptr);
    ShowWindow(tabs, SW_SHOWNA);
    pi_inputq_clear();
    inp_state_flags() &= ~INP_POPUP_PENDING;
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(tabs, POINT{5, 5}), winsys::Button::right)));
    bool asked = false;
    while (pi_inputq_count() > 0) asked = asked || pi_inputq_pop() == POPUP_MENU;
    EXPECT_TRUE(asked);
    inp_state_flags() &= ~INP_POPUP_PENDING;
}

}  // namespace

namespace {

TEST_F(DriverTabCards, EachTabShowsItsCardsTooltip) {
    ScreenBuilder b("deck", 20, 60);
    b.deck(2, 2, 14, 50).card("c1", "First").attr(119, "The first card").card("c2", "Second").attr(119, "The second card");
    ScreenRecord* s = push(b);
    open(s);
    HWND tabs = tab_window(s);
    ASSERT_NE(tabs, nullptr);
    const int previous_option = sm_option(TOOLTIP_DISPLAY, 1);
    EXPECT_EQ(op(PI_OP_TOOLTIPS_REGISTER, 0, first_deck(s)), 0);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(tabs, TCM_GETTOOLTIPS, 0, 0)), mw_context().tooltip);
    RECT second{};
    SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    ShowWindow(tabs, SW_SHOWNA);
    ASSERT_TRUE(winsys::run_script(winsys::Script().move_mouse(winsys::Where(tabs, POINT{second.left + 3, second.top + 3}))));
    winsys::advance(2000);
    EXPECT_EQ(winsys::tooltip_text(), "The second card");
    sm_option(TOOLTIP_DISPLAY, previous_option);
}

}  // namespace

namespace {

TEST_F(DriverTabCards, ClickingTheSecondTabLiftsTheSecondCardsMembers) {
    ScreenRecord* s = deck_screen();
    open(s);
    HWND tabs = tab_window(s);
    ASSERT_NE(tabs, nullptr);
    ShowWindow(tabs, SW_SHOWNA);
    for (int n : {0, 1}) ShowWindow(label_window(s, n), SW_SHOWNA);
    RECT second{};
    SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(tabs, POINT{second.left + 3, second.top + 3}))));
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(above(label_window(s, 1), tabs));
    EXPECT_TRUE(above(tabs, label_window(s, 0)));
    EXPECT_EQ(wc_tab_current_card(tabs), tab_card_ext(card_widget(s, 1)));
}

}  // namespace

namespace {

TEST_F(DriverTabCards, TheFormsWindowsLieInScreenOrderWithTheFirstLowest) {
    ScreenRecord* s = push(ScreenBuilder("order", 10, 40).label(1, 2, "One").label(2, 2, "Two").label(3, 2, "Three"));
    open(s);
    // Upside down first: "One" on top.
    for (int n : {2, 1, 0}) SetWindowPos(label_window(s, n), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(above(label_window(s, 0), label_window(s, 2)));
    EXPECT_EQ(op(PI_OP_FORM_ORDER_WIDGETS, 0, s), 0);
    EXPECT_TRUE(above(label_window(s, 2), label_window(s, 1)));
    EXPECT_TRUE(above(label_window(s, 1), label_window(s, 0)));
}

// A click on a deck's tab control reports the deck's current card as the
// object under the pointer, without an element.
TEST_F(DriverTabCards, AClickOnTheTabsReportsTheCurrentCard) {
    ScreenRecord* s = deck_screen();
    open(s);
    HWND tabs = tab_window(s);
    ASSERT_NE(tabs, nullptr);
    ShowWindow(tabs, SW_SHOWNA);
    ASSERT_EQ(pi_mouse_driver(0, nullptr), 0);
    RECT second{};
    SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(tabs, POINT{second.left + 3, second.top + 3}))));
    const PiMouseReport& last = pi_globals().mouse_state->last_report;
    EXPECT_EQ(last.other, tab_card_ext(card_widget(s, 1)));
    EXPECT_EQ(last.display, nullptr);
    EXPECT_EQ(last.left, 0);
    pi_mouse_driver(1, nullptr);
    pi_inputq_clear();
}

}  // namespace

namespace {

// Sub-operations 3 and 1: a card's tab moves to a new index with its text and
// card; a removed tab leaves the others in order.
TEST_F(DriverTabCards, ATabMovesWithItsCardAndARemovedTabLeavesTheOthers) {
    ScreenRecord* s = deck_screen();
    open(s);
    HWND tabs = tab_window(s);
    ASSERT_NE(tabs, nullptr);
    TabCardExt* first = tab_card_ext(card_widget(s, 0));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->visible_index, 0);
    TabDeckNotice move{2, first};
    EXPECT_EQ(op(PI_OP_TAB_CARD, 3, &move), 0);
    ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(tab_text(tabs, 0), "Second");
    EXPECT_EQ(tab_text(tabs, 1), "Third");
    EXPECT_EQ(tab_text(tabs, 2), "First");
    TCITEMA item{};
    item.mask = TCIF_PARAM;
    SendMessageA(tabs, TCM_GETITEMA, 2, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(reinterpret_cast<TabCardExt*>(item.lParam), first);

    TabDeckNotice remove{1, tab_card_ext(card_widget(s, 2))};
    EXPECT_EQ(op(PI_OP_TAB_CARD, 1, &remove), 0);
    ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(tab_text(tabs, 0), "Second");
    EXPECT_EQ(tab_text(tabs, 1), "First");
}

struct CardLabelCase {
    const char* what;
    bool deck_hidden;  // the deck is hidden: its cards are disabled
    int operation;     // reading the position or moving
    bool shown;        // the hidden label is shown afterwards
};

TEST_F(DriverTabCards, ALabelOnADisabledCardStaysHiddenWhenReadOrMoved) {
    constexpr uint32_t kDeckHidden = 0x8000;
    const CardLabelCase cases[] = {
        {"reading the position shows the label", false, PI_OP_LABEL_POSITION, true},
        {"moving shows the label", false, PI_OP_LABEL_MOVE, true},
        {"reading the position on a disabled card leaves it hidden", true, PI_OP_LABEL_POSITION, false},
        {"moving on a disabled card leaves it hidden", true, PI_OP_LABEL_MOVE, false},
    };
    for (const CardLabelCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* s = deck_screen();
        PiForm* form = open(s);
        HWND one = label_window(s, 0);
        ASSERT_NE(one, nullptr);
        ShowWindow(one, SW_HIDE);
        BoxObject* deck = first_deck(s);
        if (c.deck_hidden) deck->flags |= kDeckHidden;
        PiPointRecord point{pi_label_of(xi_screen_first_label(s)), 3, 4};
        EXPECT_EQ(op(c.operation, 0, &point), 0);
        EXPECT_EQ((GetWindowLongPtrA(one, GWL_STYLE) & WS_VISIBLE) != 0, c.shown);
        deck->flags &= ~kDeckHidden;
        pi_form_teardown(form);
        close(form);
        forms_.pop_back();
    }
}

// Sub-operation 7: a hidden label is shown and lifted above everything.
TEST_F(DriverTabCards, ShowOnTopShowsAHiddenLabelAndLiftsItAboveTheControl) {
    ScreenRecord* s = deck_screen();
    open(s);
    HWND tabs = tab_window(s);
    HWND two = label_window(s, 1);
    ASSERT_NE(two, nullptr);
    ShowWindow(two, SW_HIDE);
    SetWindowPos(two, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_TRUE(above(tabs, two));
    TextArea* area = xi_label_next(xi_screen_first_label(s));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(op(PI_OP_TAB_CARD, 7, &area->header), 0);
    EXPECT_NE(GetWindowLongPtrA(two, GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_TRUE(above(two, tabs));
    EXPECT_EQ(GetWindow(two, GW_HWNDPREV), nullptr);  // the top of its siblings
}

}  // namespace

namespace {

// A widget on a card that is not shown lets the mouse through to the window
// below; one on the shown card takes it. A context-menu request on a widget
// is a right press: it asks for the pop-up menu.
TEST_F(DriverTabCards, AWidgetOnAHiddenCardIsTransparentToTheMouseAndAContextRequestIsARightPress) {
    ScreenBuilder b("deck", 20, 60);
    b.deck(2, 2, 14, 50).card("c1", "First").card("c2", "Second");
    b.field("one", 5, 5, 8).on_card(1).field("two", 6, 5, 8).on_card(2);
    ScreenRecord* s = push(b);
    PiForm* form = open(s);
    ASSERT_EQ(tab_deck_ext(first_deck(s))->current, 0);  // the first card is shown
    auto window_of_field = [&](int number) {
        auto* r = static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, number));
        return r != nullptr ? r->window : nullptr;
    };
    HWND shown = window_of_field(3);
    HWND hidden = window_of_field(4);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(SendMessageA(hidden, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    EXPECT_NE(SendMessageA(shown, WM_NCHITTEST, 0, 0), HTTRANSPARENT);

    ShowWindow(mw_form_window(form), SW_SHOW);
    ShowWindow(shown, SW_SHOWNA);
    pi_inputq_clear();
    inp_state_flags() &= ~INP_POPUP_PENDING;
    POINT at{3, 3};
    ClientToScreen(shown, &at);
    SendMessageA(shown, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(shown), MAKELPARAM(at.x, at.y));
    bool asked = false;
    while (pi_inputq_count() > 0) asked = asked || pi_inputq_pop() == POPUP_MENU;
    EXPECT_TRUE(asked);
    inp_state_flags() &= ~INP_POPUP_PENDING;
}

}  // namespace

namespace {

// A press on the widget of a card that is not its deck's current card counts
// for nothing: no report, no tracking; the same press on the shown card's
// widget is reported.
TEST_F(DriverTabCards, APressOnAWidgetOfAHiddenCardIsIgnored) {
    ASSERT_EQ(pi_mouse_driver(0, nullptr), 0);
    ScreenBuilder b("deck", 20, 60);
    b.deck(2, 2, 14, 50).card("c1", "First").card("c2", "Second");
    b.field("one", 5, 5, 8).on_card(1).field("two", 6, 5, 8).on_card(2);
    ScreenRecord* s = push(b);
    PiForm* form = open(s);
    ASSERT_EQ(tab_deck_ext(first_deck(s))->current, 0);
    struct Case {
        const char* what;
        int element;
        int presses;
        bool tracking;
    };
    const Case cases[] = {{"on the hidden card", 4, 0, false}, {"on the shown card", 3, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wc_mouse_reset();
        mw_context().flags &= ~MW_TRACKING;
        pi_inputq_clear();
        auto* r = static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, c.element));
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->window, nullptr);
        wc_widget_mouse(r->form, r, r->window, WM_LBUTTONDOWN, MK_LBUTTON, 2, 2);
        int presses = 0;
        while (pi_inputq_count() > 0)
            if (pi_inputq_pop() == 294) ++presses;
        EXPECT_EQ(presses, c.presses);
        EXPECT_EQ((mw_context().flags & MW_TRACKING) != 0, c.tracking);
    }
    wc_mouse_reset();
    mw_context().flags &= ~MW_TRACKING;
    pi_inputq_clear();
}

}  // namespace

namespace {

// What the screen manager tells of a deck's cards reaches the driver through
// the layer: hiding a card (sub-operation 5 with the card) hides its members
// and marks the deck for re-stacking; a widget attached to a card or detached
// from it (sub-operation 6 with the card) marks the deck too.
TEST_F(DriverTabCards, CardHidingAndCardMembershipReachTheDeck) {
    ScreenRecord* s = deck_screen();
    PiForm* form = open(s);
    ASSERT_NE(form, nullptr);
    ASSERT_NE(tab_window(s), nullptr);
    HWND on_one = label_window(s, 0);
    ASSERT_NE(on_one, nullptr);
    PiGraph* deck = pi_graph_of(first_deck(s));
    ASSERT_NE(deck, nullptr);
    ASSERT_EQ(pr_core_register(), 0);
    const ControlHook previous = xi_set_control_hook(pi_control_dispatch);
    const ObjectId label_id = pr_id_of(0, OBJ_KIND_LABEL, xi_screen_first_label(s));
    const ObjectId card2_id = pr_id_of(0, OBJ_KIND_WIDGET, card_widget(s, 1));
    const int kCardProperty = sm_prop_name_to_id("card");
    const int kHiddenProperty = sm_prop_name_to_id("hidden");
    struct Step {
        const char* what;
        std::function<int()> act;
        int visible;   // the first card's label shown afterwards: 1, 0, -1 not looked at
    };
    const Step steps[] = {
        {"hide the first card", [&] { return sm_prop_set_int(pr_id_of(0, OBJ_KIND_WIDGET, card_widget(s, 0)), kHiddenProperty, 1); }, 0},
        {"show it again", [&] { return sm_prop_set_int(pr_id_of(0, OBJ_KIND_WIDGET, card_widget(s, 0)), kHiddenProperty, 0); }, 1},
        {"attach the label to the second card", [&] { return sm_prop_set_int(label_id, kCardProperty, card2_id); }, -1},
        {"detach it", [&] { return sm_prop_set_int(label_id, kCardProperty, 0); }, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        pi_form_update_graphs(form);
        winsys::run_until_idle();
        EXPECT_EQ(pi_graph_change_pending(deck, PI_GRAPH_CHANGE_RESTACK), 0);
        EXPECT_EQ(step.act(), 0);
        EXPECT_NE(pi_graph_change_pending(deck, PI_GRAPH_CHANGE_RESTACK), 0);
        if (step.visible >= 0) {
            EXPECT_EQ(IsWindowVisible(on_one) != FALSE, step.visible == 1);
        }
    }
    xi_set_control_hook(previous);
}

}  // namespace

namespace {

// Sub-operations 5 and 6 take the card record: 5 (a card hidden or shown by
// the screen manager) shows or hides the card's members by the card's hidden
// state, then marks the deck for re-stacking; 6 (the card's membership
// changed) only marks the deck.
TEST_F(DriverTabCards, ACardsHiddenStateReachesItsMembersAndTheDeckIsRestacked) {
    ScreenRecord* s = deck_screen();
    open(s);
    HWND one = label_window(s, 0);
    ASSERT_NE(one, nullptr);
    ShowWindow(one, SW_SHOW);
    PiGraph* deck = pi_graph_of(first_deck(s));
    ASSERT_NE(deck, nullptr);
    deck->pending = 0;

    // Hidden through the screen manager, which tells the driver through the layer.
    const ControlHook previous = xi_set_control_hook(pi_control_dispatch);
    fld_widget_hidden_set(card_widget(s, 0), 1);
    xi_set_control_hook(previous);
    EXPECT_EQ(GetWindowLongPtrA(one, GWL_STYLE) & WS_VISIBLE, 0) << "the hidden card's label";
    EXPECT_NE(pi_graph_change_pending(deck, PI_GRAPH_CHANGE_RESTACK), 0);

    deck->pending = 0;
    EXPECT_EQ(op(PI_OP_TAB_CARD, 6, tab_card_ext(card_widget(s, 1))), 0);
    EXPECT_NE(pi_graph_change_pending(deck, PI_GRAPH_CHANGE_RESTACK), 0);
    EXPECT_EQ(GetWindowLongPtrA(one, GWL_STYLE) & WS_VISIBLE, 0) << "membership alone shows nothing";
}

}  // namespace

namespace {

// The "card" property moves a widget between cards: the driver hears of the
// membership change with the card's record (sub-operation 6, the deck marked
// for re-stacking) and of a detached object (sub-operation 7).
TEST_F(DriverTabCards, TheCardPropertyTellsTheDriverOfTheMembershipWithTheCardsRecord) {
    ScreenBuilder b("deck", 20, 60);
    b.deck(2, 2, 14, 50).card("c1", "First").card("c2", "Second");
    b.field("one", 5, 5, 8).on_card(1);
    ScreenRecord* s = push(b);
    open(s);
    ASSERT_EQ(pr_core_register(), 0);
    PiGraph* deck = pi_graph_of(first_deck(s));
    ASSERT_NE(deck, nullptr);
    const ObjectId one = sm_prop_id_widget(PR_CURSCREEN, "one");
    const ObjectId second = sm_prop_id_widget(PR_CURSCREEN, "c2");
    ASSERT_GT(one, 0);
    ASSERT_GT(second, 0);
    const int card = sm_prop_name_to_id("card");
    const ControlHook previous = xi_set_control_hook(pi_control_dispatch);
    deck->pending = 0;
    EXPECT_EQ(sm_prop_set_int(one, card, 0), 0) << sm_prop_error();
    EXPECT_NE(pi_graph_change_pending(deck, PI_GRAPH_CHANGE_RESTACK), 0) << "detached";
    deck->pending = 0;
    EXPECT_EQ(sm_prop_set_int(one, card, second), 0) << sm_prop_error();
    EXPECT_NE(pi_graph_change_pending(deck, PI_GRAPH_CHANGE_RESTACK), 0) << "attached";
    xi_set_control_hook(previous);
}

}  // namespace

namespace {

// A card given a tooltip after the deck was made: registering the card hands
// its deck back to the layer, which makes it again, and the new tab control
// asks the shared tooltip control for each tab's text.
TEST_F(DriverTabCards, ACardGivenATooltipLaterRemakesItsDeckWithTheTips) {
    ScreenRecord* s = deck_screen();
    PiForm* form = open(s);
    HWND old_tabs = tab_window(s);
    ASSERT_NE(old_tabs, nullptr);
    EXPECT_EQ(SendMessageA(old_tabs, TCM_GETTOOLTIPS, 0, 0), 0);
    const int previous_option = sm_option(TOOLTIP_DISPLAY, 1);
    ASSERT_EQ(pr_core_register(), 0);
    const ControlHook previous = xi_set_control_hook(pi_control_dispatch);
    const ObjectId card = pr_id_of(0, OBJ_KIND_WIDGET, card_widget(s, 1));
    EXPECT_EQ(sm_prop_set_str(card, sm_prop_name_to_id("tooltip"), "The second card"), 0);
    xi_set_control_hook(previous);
    EXPECT_FALSE(IsWindow(old_tabs));
    pi_form_create_pending_graphs(form);
    pi_form_show_graphs(form);
    winsys::run_until_idle();
    HWND tabs = tab_window(s);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(tabs, TCM_GETTOOLTIPS, 0, 0)), mw_context().tooltip);
    RECT second{};
    SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    ShowWindow(tabs, SW_SHOWNA);
    ASSERT_TRUE(winsys::run_script(winsys::Script().move_mouse(winsys::Where(tabs, POINT{second.left + 3, second.top + 3}))));
    winsys::advance(2000);
    EXPECT_EQ(winsys::tooltip_text(), "The second card");
    sm_option(TOOLTIP_DISPLAY, previous_option);
}

}  // namespace

namespace {

// A card's new text reaches its tab: op 1038 with kind -1 gives the card its
// label again from its element, and a value put into the card's field goes
// the same way through the layer; the deck keeps its other tabs.
TEST_F(DriverTabCards, ACardsNewTextIsItsTabsLabel) {
    ScreenRecord* s = deck_screen();
    open(s);
    HWND tabs = tab_window(s);
    ASSERT_NE(tabs, nullptr);
    struct Case {
        int card;
        bool through_layer;
        const char* text;
        const char* want;   // cut to the card's width
    };
    const Case cases[] = {{0, false, "Renamed", "Renam"}, {1, true, "Latest", "Latest"}};
    const ControlHook previous = xi_set_control_hook(pi_control_dispatch);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(sm_putfield(c.card + 1, c.text), 0);
        if (c.through_layer) {
            pi_display_flush();
        } else {
            PiFieldDisplay* display = pi_elem_display(&card_widget(s, c.card)->elements[0]);
            ASSERT_NE(display, nullptr);
            PiWidgetText change{display, c.text, 0, 0, 1};
            EXPECT_EQ(op(PI_OP_WIDGET_TEXT, -1, &change), 0);
        }
        EXPECT_EQ(tab_text(tabs, c.card), c.want);
    }
    xi_set_control_hook(previous);
    EXPECT_EQ(tab_text(tabs, 2), "Third");
}

}  // namespace

namespace {

// A text widget on a card that is not shown answers WM_SETCURSOR with 0 and
// leaves the cursor alone; on the shown card it shows its I-beam.
TEST_F(DriverTabCards, ATextWidgetOnAHiddenCardLeavesTheCursorAlone) {
    ScreenBuilder b("deck", 20, 60);
    b.deck(2, 2, 14, 50).card("c1", "First").card("c2", "Second");
    b.field("one", 5, 5, 8).on_card(1).field("two", 6, 5, 8).on_card(2);
    ScreenRecord* s = push(b);
    PiForm* form = open(s);
    ASSERT_EQ(tab_deck_ext(first_deck(s))->current, 0);
    auto window_of_field = [&](int number) {
        auto* r = static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, number));
        return r != nullptr ? r->window : nullptr;
    };
    struct Row {
        const char* what;
        HWND window;
        bool answers_zero;
        const char* cursor;
    };
    const std::vector<Row> rows = {
        {"on the hidden card", window_of_field(4), true, ""},
        {"on the shown card", window_of_field(3), false, "ibeam"},
    };
    for (const Row& r : rows) {
        ASSERT_NE(r.window, nullptr) << r.what;
        char name[32] = {};
        GetClassNameA(r.window, name, sizeof name);
        ASSERT_STREQ(name, "KAVEXmultitext") << r.what;
        SetCursor(nullptr);
        const LRESULT answer =
            SendMessageA(r.window, WM_SETCURSOR, reinterpret_cast<WPARAM>(r.window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        if (r.answers_zero) {
            EXPECT_EQ(answer, 0) << r.what;
        }
        EXPECT_EQ(winsys::cursor_name(), r.cursor) << r.what;
    }
}

}  // namespace
