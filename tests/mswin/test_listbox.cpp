// List boxes: styles by selection group, filling, inserting and deleting
// occurrences, redraw suspension and the selection read-back (op 1059).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interaction/selgroup.h"
#include "mswin/mwfield.h"
#include "mswin/mwlistbox.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/pievents.h"
#include "pi/pioptlist.h"
#include "screens/screenrec.h"
#include "sm_option.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;

// Fixture for fields shown as list boxes. A test opens a form, gets the field's FieldDriverRecord
// and from its control_data the MwListBoxExt, which holds the suspension count, the pending region
// and the item count. It then calls the driver and reads the control back with list box messages.
// Control items count from 0, while screen occurrences count from 1.
class ListBoxes : public OpenFormTest {
protected:
    void SetUp() override {
        OpenFormTest::SetUp();
        // Calling with OPTION_READ_ONLY returns the present value without changing it, so it can
        // be put back after the test.
        saved_option_ = sm_option(LISTBOX_SELECTION, OPTION_READ_ONLY);
        sm_option(LISTBOX_SELECTION, 1);
    }
    void TearDown() override {
        // The forms go first, while the option still has the value they were opened with. The old
        // value returns only after the base class has finished.
        for (PiForm* form : forms_) pi_form_teardown(form);
        OpenFormTest::TearDown();
        sm_option(LISTBOX_SELECTION, saved_option_);
    }
    // Numbers count each array element as a field: after an array of 3 starting at 1, the next
    // field is 4. The result may be null, so callers check it before use.
    static FieldDriverRecord* record_of(PiForm* form, int field_number) {
        return static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, field_number));
    }
    static DWORD style_of(HWND w) { return static_cast<DWORD>(GetWindowLongPtrA(w, GWL_STYLE)); }
    static std::vector<std::string> items(HWND list) {
        std::vector<std::string> out;
        const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // LB_GETTEXT is given no buffer size, so item texts in these tests must stay shorter
            // than 300 characters.
            char text[300] = {};
            SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            out.emplace_back(text);
        }
        return out;
    }
    // Counts logged messages that match in both number and wParam. The log keeps growing, so a
    // test clears it just before the step it wants to count.
    static int count_of(HWND w, UINT message, WPARAM wparam) {
        int n = 0;
        for (const winsys::SpyEntry& e : winsys::spy(w))
            if (e.message == message && e.wParam == wparam) ++n;
        return n;
    }
    // A list box of occurrences with values, in a group of the given flags
    // (-1: no group).
    PiForm* list_form(int group_flags, int elements = 5, int values = 5, int scroll_flags = -1) {
        ScreenBuilder b("list", 14, 60);
        b.field("items", 2, 10, 10).array(elements).widget(WT_LIST_BOX);
        // Scrolling is asked for only when flags are given. Tests with more values than elements
        // pass them, for example 4 elements holding 12 values.
        if (scroll_flags >= 0) b.scrolling(0, 0, false, scroll_flags);
        for (int i = 1; i <= values; ++i) b.value(i, "item " + std::to_string(i));
        // The group consists of field 1, the list itself. Flags of 0 still make a group, so -1 is
        // needed to say there is none.
        if (group_flags >= 0) b.group("g", group_flags, {1});
        return open(push(b));
    }
    // Shows the form and the list and lets every paint run.
    static void shown(PiForm* form, HWND list) {
        // Showing both windows and running the paints leaves nothing to repaint, so an update
        // rectangle found later comes from the step under test.
        ShowWindow(mw_form_window(form), SW_SHOW);
        ShowWindow(list, SW_SHOW);
        winsys::run_until_idle();
    }
    uint32_t saved_option_ = 0;
};

TEST_F(ListBoxes, SelectionStylesFollowTheGroupAndScrollBarsKeepTheirPlace) {
    struct Case {
        const char* what;
        int group_flags;
        DWORD wanted;
        DWORD unwanted;
    };
    const Case cases[] = {
        {"check list", 0, LBS_EXTENDEDSEL, LBS_MULTIPLESEL},
        {"radio group", GP_SINGLE, 0, LBS_EXTENDEDSEL | LBS_MULTIPLESEL},
        {"no group", -1, LBS_MULTIPLESEL, LBS_EXTENDEDSEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PiForm* form = list_form(c.group_flags);
        FieldDriverRecord* list = record_of(form, 1);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->window, nullptr);
        // Compared with the wanted bits rather than with non-zero, because the radio group wants
        // no extra style and its mask is 0.
        EXPECT_EQ(style_of(list->window) & c.wanted, c.wanted);
        EXPECT_EQ(style_of(list->window) & c.unwanted, 0u);
        EXPECT_EQ(items(list->window),
                  (std::vector<std::string>{"item 1", "item 2", "item 3", "item 4", "item 5"}));
    }
    PiForm* scrolled = list_form(-1, 3, 6, 0x01);
    FieldDriverRecord* list = record_of(scrolled, 1);
    ASSERT_NE(list, nullptr);
    // LBS_DISABLENOSCROLL keeps the bar in place, greyed out, when all items fit; without it
    // Windows would hide the bar.
    EXPECT_EQ(style_of(list->window) & (WS_VSCROLL | LBS_DISABLENOSCROLL), WS_VSCROLL | LBS_DISABLENOSCROLL);
}

TEST_F(ListBoxes, NestedSuspensionsTurnRedrawingOffAndOnOnceAndRepaintTheCollectedRows) {
    PiForm* form = list_form(-1);
    FieldDriverRecord* list = record_of(form, 1);
    ASSERT_NE(list, nullptr);
    auto* ext = static_cast<MwListBoxExt*>(list->control_data);
    ASSERT_NE(ext, nullptr);
    ASSERT_GT(ext->item_height, 0);
    shown(form, list->window);
    winsys::spy_clear();
    // The two bracket operations share one counter, so nesting one in the other raises iDisable to
    // 2, and both must be closed before drawing resumes.
    EXPECT_EQ(op(PI_OP_WIDGET_ITEMS_BRACKET, 1, list->display), 0);
    EXPECT_EQ(op(PI_OP_WIDGET_REFILL_BRACKET, 1, list->display), 0);
    EXPECT_EQ(ext->iDisable, 2);
    // Index 2 is the third row. The change is made while drawing is off, so its row has to be
    // remembered for repainting on resumption.
    mw_list_item_set(list, 2, "changed   ");
    EXPECT_EQ(op(PI_OP_WIDGET_REFILL_BRACKET, 0, list->display), 0);
    EXPECT_EQ(op(PI_OP_WIDGET_ITEMS_BRACKET, 0, list->display), 0);
    EXPECT_EQ(ext->iDisable, 0);
    // Only the outermost suspension and the last resumption reach the control; a WM_SETREDRAW for
    // the inner pair would turn drawing on too early.
    EXPECT_EQ(count_of(list->window, WM_SETREDRAW, FALSE), 1);
    EXPECT_EQ(count_of(list->window, WM_SETREDRAW, TRUE), 1);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(list->window, &update, FALSE));
    // Just the changed row is left to repaint. With an item height of 16, that is from 32 to 48.
    EXPECT_EQ(update.top, 2 * ext->item_height);
    EXPECT_EQ(update.bottom, 3 * ext->item_height);
    EXPECT_EQ(items(list->window)[2], "changed");
    // A resumption without a suspension does nothing.
    mw_list_redraw(0, list);
    EXPECT_EQ(ext->iDisable, 0);
}

TEST_F(ListBoxes, ScrollingWhileSuspendedByMoreThanAScreenfulRepaintsTheWholeList) {
    PiForm* form = list_form(-1, 3, 12, 0x01);
    FieldDriverRecord* list = record_of(form, 1);
    ASSERT_NE(list, nullptr);
    auto* ext = static_cast<MwListBoxExt*>(list->control_data);
    ASSERT_GT(ext->visible_count, 0);
    shown(form, list->window);
    mw_list_redraw(1, list);
    // Moving by two rows more than fit leaves no row of the old view on screen. With 3 visible
    // rows the top goes from 0 to 5, so the whole client area must be repainted.
    mw_list_set_top(list, ext->visible_count + 2);
    mw_list_redraw(0, list);
    RECT update{}, client{};
    ASSERT_TRUE(GetUpdateRect(list->window, &update, FALSE));
    GetClientRect(list->window, &client);
    EXPECT_TRUE(EqualRect(&update, &client));
    EXPECT_EQ(SendMessageA(list->window, LB_GETTOPINDEX, 0, 0), ext->visible_count + 2);
    // By one row: the control scrolls its pixels, nothing is left to repaint
    // but the uncovered row.
    winsys::run_until_idle();
    mw_list_redraw(1, list);
    mw_list_set_top(list, ext->visible_count + 1);
    // Scrolling within a suspension must leave the count as it was, or the following resumption
    // would not match.
    EXPECT_EQ(ext->iDisable, 1);
    mw_list_redraw(0, list);
    EXPECT_EQ(SendMessageA(list->window, LB_GETTOPINDEX, 0, 0), ext->visible_count + 1);
    RECT partial{};
    // There may be nothing left to repaint at all, so the height is only compared when an update
    // rectangle exists.
    if (GetUpdateRect(list->window, &partial, FALSE)) {
        EXPECT_LT(partial.bottom - partial.top, client.bottom);
    }
}

TEST_F(ListBoxes, DeletingEveryOccurrenceOfAnEmptyFieldRefillsWithEmptyItems) {
    PiForm* form = list_form(-1, 4, 0);
    FieldDriverRecord* list = record_of(form, 1);
    ASSERT_NE(list, nullptr);
    auto* ext = static_cast<MwListBoxExt*>(list->control_data);
    // The number of items is read from the record instead of being assumed, and the expectations
    // below are worked out from it.
    const int count = ext->item_count;
    ASSERT_GE(count, 2);
    winsys::spy_clear();
    // The arguments are the first occurrence, counted from 1, and a signed number of occurrences,
    // negative for deleting. No text is needed for a deletion.
    EXPECT_EQ(mw_list_lines_changed(list, 1, -2, nullptr), 0);
    int deletes = 0;
    for (const winsys::SpyEntry& e : winsys::spy(list->window))
        if (e.message == LB_DELETESTRING) ++deletes;
    // No single item is deleted: the list is filled again instead. A list of 4 empty items thus
    // ends with 2 empty ones.
    EXPECT_EQ(deletes, 0);
    EXPECT_EQ(items(list->window), std::vector<std::string>(static_cast<size_t>(count - 2), ""));
    EXPECT_EQ(ext->item_count, count - 2);
}

TEST_F(ListBoxes, InsertedAndDeletedOccurrencesMoveTheItemsAndKeepRedrawingOn) {
    PiForm* form = list_form(-1, 5, 3);
    FieldDriverRecord* list = record_of(form, 1);
    ASSERT_NE(list, nullptr);
    auto* ext = static_cast<MwListBoxExt*>(list->control_data);
    const int count = ext->item_count;
    // Two rows go in ahead of occurrence 2, both with the same text and without its trailing
    // blanks, so the former second item moves to index 3.
    EXPECT_EQ(mw_list_lines_changed(list, 2, 2, "new       "), 0);
    std::vector<std::string> got = items(list->window);
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[0], "item 1");
    EXPECT_EQ(got[1], "new");
    EXPECT_EQ(got[2], "new");
    EXPECT_EQ(got[3], "item 2");
    EXPECT_EQ(ext->item_count, count + 2);
    // Removing one occurrence at 2 takes the first "new" and pulls the rest up, so "item 2" lands
    // at index 2 and the count ends one above where it began.
    EXPECT_EQ(mw_list_lines_changed(list, 2, -1, nullptr), 0);
    got = items(list->window);
    EXPECT_EQ(got[1], "new");
    EXPECT_EQ(got[2], "item 2");
    EXPECT_EQ(ext->item_count, count + 1);
    // Any suspension made during these calls must be closed again, otherwise the list would stop
    // drawing.
    EXPECT_EQ(ext->iDisable, 0);
}

TEST_F(ListBoxes, ASingleSelectionListIgnoresAClearedSelectionAndOp1059CountsFromOne) {
    PiForm* form = list_form(GP_SINGLE);
    FieldDriverRecord* list = record_of(form, 1);
    ASSERT_NE(list, nullptr);
    mw_list_item_select(list, 3, 1);
    EXPECT_EQ(SendMessageA(list->window, LB_GETCURSEL, 0, 0), 3);
    // Clearing the selected item is ignored: a single-selection list keeps its current item until
    // another one is chosen.
    mw_list_item_select(list, 3, 0);
    EXPECT_EQ(SendMessageA(list->window, LB_GETCURSEL, 0, 0), 3);
    PiListSelection selection{list->display, 0, nullptr, 0};
    // With 0 the operation fills in the occurrences, with 1 it gives the array back and clears the
    // pointer, so a read is followed by a release. Item 3 of the control is reported as occurrence
    // 4.
    ASSERT_EQ(op(PI_OP_LIST_SELECTION, 0, &selection), 0);
    ASSERT_EQ(selection.count, 1);
    EXPECT_EQ(selection.occurrences[0], 4);
    EXPECT_EQ(op(PI_OP_LIST_SELECTION, 1, &selection), 0);
    EXPECT_EQ(selection.occurrences, nullptr);
    // A multiple-selection list reports every selected item.
    PiForm* many = list_form(-1);
    FieldDriverRecord* multi = record_of(many, 1);
    mw_list_item_select(multi, 0, 1);
    mw_list_item_select(multi, 4, 1);
    PiListSelection both{multi->display, 0, nullptr, 0};
    ASSERT_EQ(op(PI_OP_LIST_SELECTION, 0, &both), 0);
    ASSERT_EQ(both.count, 2);
    // Items 0 and 4 come back as occurrences 1 and 5, in list order.
    EXPECT_EQ(both.occurrences[0], 1);
    EXPECT_EQ(both.occurrences[1], 5);
    op(PI_OP_LIST_SELECTION, 1, &both);
}

}  // namespace

namespace {

TEST_F(ListBoxes, TheFillTrimsTextsAndSelectsSelectedOccurrencesAndAReplacedItemKeepsItsState) {
    ScreenBuilder b("list", 14, 60);
    b.field("items", 2, 10, 10).array(5).widget(WT_LIST_BOX);
    b.value(1, "one   ").value(2, "two").value(3, "three  ").value(4, "four");
    // Occurrences 2 and 4 are control items 1 and 3, the two the loop below expects to be
    // selected. The fifth occurrence has no value and still gets an empty row.
    b.selected({2, 4});
    PiForm* form = open(push(b));
    FieldDriverRecord* list = record_of(form, 1);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->window, nullptr);
    EXPECT_EQ(items(list->window), (std::vector<std::string>{"one", "two", "three", "four", ""}));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SendMessageA(list->window, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0, i == 1 || i == 3);
    }
    // A list box has no message for changing an item's text in place, so deleting and inserting
    // alone would lose the selection. The item replaced here is a selected one to check that it
    // stays selected.
    EXPECT_EQ(mw_list_item_set(list, 1, "deux   "), 0);
    EXPECT_EQ(items(list->window)[1], "deux");
    EXPECT_GT(SendMessageA(list->window, LB_GETSEL, 1, 0), 0);

    // Op 1059 hands the selection-change word over once, with the items.
    auto* ext = static_cast<MwListBoxExt*>(list->control_data);
    ASSERT_NE(ext, nullptr);
    // Plants a value that the selection read must pass on in word and then reset to 0. The second
    // read therefore brings no word.
    ext->selection_change = 7;
    PiListSelection first{list->display, 0, nullptr, 0};
    ASSERT_EQ(op(PI_OP_LIST_SELECTION, 0, &first), 0);
    ASSERT_EQ(first.count, 2);
    EXPECT_EQ(first.occurrences[0], 2);
    EXPECT_EQ(first.occurrences[1], 4);
    EXPECT_EQ(first.word, 7);
    EXPECT_EQ(ext->selection_change, 0);
    op(PI_OP_LIST_SELECTION, 1, &first);
    PiListSelection again{list->display, 0, nullptr, 0};
    ASSERT_EQ(op(PI_OP_LIST_SELECTION, 0, &again), 0);
    EXPECT_EQ(again.word, 0);
    op(PI_OP_LIST_SELECTION, 1, &again);
}

TEST_F(ListBoxes, ASuspensionTakesTheFocusLookAwayAndTheResumptionGivesItBackWithTheCaret) {
    PiForm* form = list_form(-1);
    FieldDriverRecord* list = record_of(form, 1);
    ASSERT_NE(list, nullptr);
    shown(form, list->window);
    SetFocus(list->window);
    SendMessageA(list->window, LB_SETCARETINDEX, 2, 0);
    // Cleared after the focus and caret have been set up, so those messages are not counted.
    winsys::spy_clear();
    mw_list_redraw(1, list);
    mw_list_redraw(1, list);
    // Only the first of the two suspensions sends WM_KILLFOCUS; the second merely raises the
    // count.
    EXPECT_EQ(count_of(list->window, WM_KILLFOCUS, 0), 1);
    // Moves the caret while the list is suspended. Finding it at 2 in the end shows that the
    // position saved at suspension is restored, not just left alone.
    SendMessageA(list->window, LB_SETCARETINDEX, 0, 0);
    mw_list_redraw(0, list);
    // The inner resumption must not give the focus look back yet; that waits for the count to
    // reach 0.
    EXPECT_EQ(count_of(list->window, WM_SETFOCUS, 0), 0);
    mw_list_redraw(0, list);
    EXPECT_EQ(count_of(list->window, WM_SETFOCUS, 0), 1);
    EXPECT_EQ(SendMessageA(list->window, LB_GETCARETINDEX, 0, 0), 2);
}

TEST_F(ListBoxes, AHorizontalBarWidensTheExtentAndItsEndPostsTheOffsetInCharacters) {
    ScreenBuilder b("list", 14, 60);
    b.field("items", 2, 10, 10).array(3).widget(WT_LIST_BOX).shift(40, 1, 0x01);
    b.value(1, "short").value(2, "a much longer item text").value(3, "mid");
    PiForm* form = open(push(b));
    FieldDriverRecord* list = record_of(form, 1);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->window, nullptr);
    EXPECT_EQ(style_of(list->window) & (WS_HSCROLL | LBS_DISABLENOSCROLL), WS_HSCROLL | LBS_DISABLENOSCROLL);
    TEXTMETRICA tm{};
    wc_font_text_metrics(list, mw_field_font(list), &tm);
    // The average character width is the unit for both the extra room in the extent and the offset
    // of the posted event.
    const int cw = tm.tmAveCharWidth;
    ASSERT_GT(cw, 0);
    const SIZE longest = extent_in(list->window, mw_field_font(list), "a much longer item text");
    // The extent is the widest text in pixels plus one average character.
    EXPECT_EQ(SendMessageA(list->window, LB_GETHORIZONTALEXTENT, 0, 0), longest.cx + cw);
    // A longer inserted text widens it; a shorter one does not narrow it.
    EXPECT_EQ(mw_list_lines_changed(list, 1, 1, "an even much longer item text here"), 0);
    const SIZE wider = extent_in(list->window, mw_field_font(list), "an even much longer item text here");
    EXPECT_EQ(SendMessageA(list->window, LB_GETHORIZONTALEXTENT, 0, 0), wider.cx + cw);
    EXPECT_EQ(mw_list_lines_changed(list, 1, 1, "x"), 0);
    EXPECT_EQ(SendMessageA(list->window, LB_GETHORIZONTALEXTENT, 0, 0), wider.cx + cw);

    // The end of a bar drag posts one scroll event: the position in
    // characters, rounded, with the occurrence unchanged.
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    // Three and a half characters and one pixel, chosen to fall on the upper side of the rounding.
    // With a width of 8 this is 29.
    info.nPos = 3 * cw + cw / 2 + 1;
    SetScrollInfo(list->window, SB_HORZ, &info, FALSE);
    // Windows limits a scroll position to the bar's range, so the value really in force is read
    // back and used for the expectation.
    const int position = GetScrollPos(list->window, SB_HORZ);
    ASSERT_GT(position, cw);
    // Emptied first so that the next words popped belong to the event posted by the end of the
    // drag.
    pi_inputq_clear();
    SendMessageA(list->window, WM_HSCROLL, SB_ENDSCROLL, 0);
    int code = 0;
    ASSERT_EQ(pi_pop_words({&code}), 0);
    EXPECT_EQ(code, PI_EV_SCROLL);
    int id_high = 0, id_low = 0, field_number = 0, first_high = 0, first_low = 0, offset = 0;
    ASSERT_EQ(pi_pop_words({&id_high, &id_low, &field_number, &first_high, &first_low, &offset}), 0);
    EXPECT_EQ(field_number, 1);
    // The occurrence travels as two 16-bit halves that are joined here; -1 stands for unchanged.
    EXPECT_EQ((first_high << 16) | first_low, -1);
    // Adding half a character before dividing rounds to the nearest one. With a width of 8 and
    // position 29 this is (8 + 58) / 16 = 4, whereas position 27 would give 3.
    EXPECT_EQ(offset, (cw + 2 * position) / (2 * cw));
    pi_inputq_clear();
}

TEST_F(ListBoxes, ScrollingAListByItsBarMovesItsSynchronisedArraysAndPostsOneEventAtTheEnd) {
    ScreenBuilder b("lists", 14, 60);
    b.field("left", 2, 2, 8).array(3).widget(WT_LIST_BOX).scrolling(20).value(9, "nine");
    b.field("right", 2, 20, 8).array(3).widget(WT_LIST_BOX).scrolling(20).value(9, "neun");
    // The right-hand list is field 4 because the three elements of the left one take numbers 1 to
    // 3.
    b.sync_group("", {1, 4});
    PiForm* form = open(push(b));
    FieldDriverRecord* left = record_of(form, 1);
    FieldDriverRecord* right = record_of(form, 4);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_EQ(mw_field_kind(left), 3);
    ASSERT_EQ(mw_field_kind(right), 3);
    pi_inputq_clear();
    // Two line steps on the left bar bring both lists to top index 2, although only the left one
    // receives the messages.
    SendMessageA(left->window, WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessageA(left->window, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessageA(left->window, LB_GETTOPINDEX, 0, 0), 2);
    EXPECT_EQ(SendMessageA(right->window, LB_GETTOPINDEX, 0, 0), 2);
    int code = 0;
    // Popping from an empty queue answers non-zero, which is how the absence of an event is
    // recognised here.
    EXPECT_NE(pi_pop_words({&code}), 0);  // nothing posted while the bar moves
    SendMessageA(left->window, WM_VSCROLL, SB_ENDSCROLL, 0);
    ASSERT_EQ(pi_pop_words({&code}), 0);
    EXPECT_EQ(code, PI_EV_SCROLL);
    int id_high = 0, id_low = 0, field_number = 0, first_high = 0, first_low = 0, offset = 0;
    ASSERT_EQ(pi_pop_words({&id_high, &id_low, &field_number, &first_high, &first_low, &offset}), 0);
    EXPECT_EQ(field_number, 1);
    // Top index 2 is occurrence 3, the first one now in view. The offset of -1 says that the
    // horizontal position did not change.
    EXPECT_EQ((first_high << 16) | first_low, 3);
    EXPECT_EQ(static_cast<int16_t>(offset), -1);
    EXPECT_NE(pi_pop_words({&code}), 0);  // one event only
    pi_inputq_clear();
}

}  // namespace

namespace {

// Rows marked for repainting while suspended: first -1 is every visible row,
// others are made relative to the saved top index, a negative start shortens
// the count, a start beyond the visible rows marks nothing, and the end stops
// one row past the visible ones.
TEST_F(ListBoxes, RowsMarkedWhileSuspendedAreCutToTheVisibleOnes) {
    PiForm* form = list_form(-1, 4, 12, 0x01);
    FieldDriverRecord* list = record_of(form, 1);
    ASSERT_NE(list, nullptr);
    auto* ext = static_cast<MwListBoxExt*>(list->control_data);
    ASSERT_NE(ext, nullptr);
    const int v = ext->visible_count, h = ext->item_height, w = ext->item_width;
    ASSERT_GT(v, 1);
    ASSERT_GT(h, 0);
    shown(form, list->window);
    struct Case {
        const char* what;
        int saved_top, first, count;
        bool marks;
        int top_row, bottom_row;  // rows of the marked rectangle
    };
    // Traced for saved top 2: first 3 with count 2 becomes row 1 and ends before row 3. First 0
    // with count 3 starts at -2, loses two rows and leaves row 0, while with count 2 nothing
    // remains. A count of 100 from row 1 is cut at v + 1.
    const Case cases[] = {
        {"every visible row", 0, -1, 3, true, 0, v},
        {"relative to the top", 2, 3, 2, true, 1, 3},
        {"above the top shortens the count", 2, 0, 3, true, 0, 1},
        {"wholly above the top", 2, 0, 2, false, 0, 0},
        {"beyond the visible rows", 0, v + 1, 1, false, 0, 0},
        {"the end one row past the visible", 0, 1, 100, true, 1, v + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mw_list_redraw(1, list);
        ASSERT_NE(ext->pending, nullptr);
        HRGN empty = CreateRectRgn(0, 0, 0, 0);
        // Copying an empty region wipes anything marked so far while keeping the handle the record
        // holds. CombineRgn copies the shape, so the temporary region is still the test's to
        // delete.
        CombineRgn(ext->pending, empty, nullptr, RGN_COPY);
        DeleteObject(empty);
        const int saved = ext->saved_top;
        // The top index is planted only for the marking call and put back before resuming, so the
        // resumption works with the real one.
        ext->saved_top = c.saved_top;
        mw_list_invalidate(list->window, ext, c.first, c.count);
        RECT box{};
        // GetRgnBox answers NULLREGION when nothing is marked; otherwise the box gives the marked
        // rows in pixels, across the full item width.
        const int kind = GetRgnBox(ext->pending, &box);
        if (c.marks) {
            EXPECT_NE(kind, NULLREGION);
            EXPECT_EQ(box.left, 0);
            EXPECT_EQ(box.right, w);
            EXPECT_EQ(box.top, c.top_row * h);
            EXPECT_EQ(box.bottom, c.bottom_row * h);
        } else {
            EXPECT_EQ(kind, NULLREGION);
        }
        ext->saved_top = saved;
        mw_list_redraw(0, list);
        EXPECT_EQ(ext->iDisable, 0);
    }
}

// Op 1059 hands over the word the notification handling kept, once, with the
// items read; with nothing read it answers no items and no word.
TEST_F(ListBoxes, TheSelectionWordIsHandedOverOnceWithTheItems) {
    PiForm* form = list_form(-1);
    FieldDriverRecord* list = record_of(form, 1);
    ASSERT_NE(list, nullptr);
    auto* ext = static_cast<MwListBoxExt*>(list->control_data);
    ext->selection_change = 0;
    // Count and word start with odd values to show that the operation overwrites them even when
    // nothing is selected.
    PiListSelection none{list->display, 7, nullptr, 9};
    ASSERT_EQ(op(PI_OP_LIST_SELECTION, 0, &none), 0);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.occurrences, nullptr);
    EXPECT_EQ(none.word, 0);
    mw_list_item_select(list, 1, 1);
    ext->selection_change = 5;
    PiListSelection first{list->display, 0, nullptr, 0};
    ASSERT_EQ(op(PI_OP_LIST_SELECTION, 0, &first), 0);
    ASSERT_EQ(first.count, 1);
    EXPECT_EQ(first.occurrences[0], 2);
    EXPECT_EQ(first.word, 5);
    EXPECT_EQ(ext->selection_change, 0);
    op(PI_OP_LIST_SELECTION, 1, &first);
    // Releasing resets the count as well, so the structure no longer claims any items.
    EXPECT_EQ(first.count, 0);
    PiListSelection again{list->display, 0, nullptr, 0};
    ASSERT_EQ(op(PI_OP_LIST_SELECTION, 0, &again), 0);
    // The selection itself is not used up by reading: the item is reported again, and only the
    // word has gone.
    EXPECT_EQ(again.count, 1);
    EXPECT_EQ(again.word, 0);
    op(PI_OP_LIST_SELECTION, 1, &again);
}

// While a single-selection list holds the mouse capture, suspending and
// resuming do nothing; a multiple-selection list suspends all the same.
TEST_F(ListBoxes, ASingleSelectionListHoldingTheCaptureIsNotSuspended) {
    PiForm* single = list_form(GP_SINGLE);
    FieldDriverRecord* one = record_of(single, 1);
    ASSERT_NE(one, nullptr);
    auto* ext = static_cast<MwListBoxExt*>(one->control_data);
    SetCapture(one->window);
    mw_list_redraw(1, one);
    // Neither the counter nor the pending region may appear; a suspension that did happen would
    // leave a region for collecting rows.
    EXPECT_EQ(ext->iDisable, 0);
    EXPECT_EQ(ext->pending, nullptr);
    // The capture is given up before the second list is tried, so each half of the test concerns
    // its own control.
    ReleaseCapture();
    PiForm* multi = list_form(-1);
    FieldDriverRecord* many = record_of(multi, 1);
    auto* multi_ext = static_cast<MwListBoxExt*>(many->control_data);
    SetCapture(many->window);
    mw_list_redraw(1, many);
    EXPECT_EQ(multi_ext->iDisable, 1);
    mw_list_redraw(0, many);
    EXPECT_EQ(multi_ext->iDisable, 0);
    ReleaseCapture();
}

// Deleting occurrences near the end of a list scrolled down scrolls it up so
// that the rows left still fill the view.
TEST_F(ListBoxes, DeletingAtTheEndScrollsTheListUpToFillTheView) {
    PiForm* form = list_form(-1, 4, 12, 0x01);
    FieldDriverRecord* list = record_of(form, 1);
    ASSERT_NE(list, nullptr);
    auto* ext = static_cast<MwListBoxExt*>(list->control_data);
    const int v = ext->visible_count;
    const int count = ext->item_count;
    // Leaves more than a full view after three deletions, so the expected top index stays above 0.
    ASSERT_GT(count, v + 3);
    // The highest top index that still fills the view, so the list stands at its very end. With 12
    // items and 4 visible rows this is 8.
    SendMessageA(list->window, LB_SETTOPINDEX, static_cast<WPARAM>(count - v), 0);
    ASSERT_EQ(SendMessageA(list->window, LB_GETTOPINDEX, 0, 0), count - v);
    // Removes the last three occurrences, for example 10 to 12 of 12. The 9 left with 4 visible
    // rows put the top at 5; staying at 8 would show one item and empty space below it.
    EXPECT_EQ(mw_list_lines_changed(list, count - 2, -3, nullptr), 0);
    EXPECT_EQ(ext->item_count, count - 3);
    EXPECT_EQ(SendMessageA(list->window, LB_GETTOPINDEX, 0, 0), count - 3 - v);
    EXPECT_EQ(ext->iDisable, 0);
}

}  // namespace
