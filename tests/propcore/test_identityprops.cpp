// Widget properties of identity, membership and appearance, and the
// properties of boxes, grid frames and tab decks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corevocab_fixture.h"
#include "interaction/grid.h"
#include "interaction/selgroup.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/widgetops.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_prop.h"
#include "support/recordhooks.h"

using core_test::CoreScreen;
using core_test::prop;
using ost_test::ScreenBuilder;

namespace {

// The n-th box (from 0) of the current screen whose flags hold the kind flag.
ObjectId nth_box(ScreenRecord* screen, uint32_t kind, int n) {
    // Boxes are counted along the screen's chain. The && skips n-- for a box that lacks some bit
    // of kind, so only matches use up the count. With n = 1 the first match lowers n to 0 and the
    // second one is returned. If the chain has too few matches the result is 0.
    for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        if ((box->flags & kind) == kind && n-- == 0) return pr_id_of(0, OBJ_KIND_BOX, box);
    }
    return 0;
}

// The cast is unchecked, so the id has to be that of a box. The id of a widget would have its
// record read with the wrong layout.
BoxObject* box_rec(ObjectId id) { return static_cast<BoxObject*>(pr_id_object(0, id)); }

// ---- Widget identity and membership ---------------------------------------------------------------

TEST_F(CoreScreen, GroupLinksChecked) {
    // Both ids must be above 0 before the table runs. As a value for the group property 0 means
    // leaving the group, so a missing group would turn the refusal cases into something else.
    const ObjectId colours = group_id("colours");
    const ObjectId sizes = group_id("sizes");
    ASSERT_GT(colours, 0);
    ASSERT_GT(sizes, 0);
    struct Case {
        const char* what;
        const char* widget;
        int value;
        int want;
    };
    // The rows run in order on the same screen. The first three are refused. Then chk2 leaves its
    // group, and the last row puts it back into sizes from that ungrouped state.
    const Case cases[] = {
        {"a group of check boxes on a radio button", "radio1", static_cast<int>(sizes), PR_E_OBJ_TYPE},
        {"an id that is no group", "radio1", static_cast<int>(widget("qty")), PR_E_OBJID},
        {"a push button takes no group", "ok", static_cast<int>(colours), PR_E_NO_SET},
        {"leaving the group", "chk2", 0, 0},
        {"joining again", "chk2", static_cast<int>(sizes), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_int(widget(c.widget), prop("group"), c.value), c.want);
        // Accepted values are read back at once, and a widget that left reads 0. That the two
        // refusals on radio1 changed nothing is checked after the loop, where it must still be in
        // colours.
        if (c.want == 0) {
            EXPECT_EQ(sm_prop_get_int(widget(c.widget), prop("group")), c.value);
        }
    }
    EXPECT_EQ(sm_prop_get_int(widget("radio1"), prop("group")), colours);
    EXPECT_EQ(sm_prop_get_int(widget("qty"), prop("group")), 0);

    // A group of another open screen.
    ScreenBuilder b("other", 24, 80);
    b.field("r1", 2, 1, 8).widget(6).field("r2", 3, 1, 8).widget(6);
    // From here widget() looks names up in the new screen, while colours still holds the id taken
    // from the first one. The id still resolves, so the refusal is PR_E_BEYOND_SCREEN and not the
    // PR_E_OBJID that an id of the wrong sort gives.
    use(b);
    EXPECT_EQ(sm_prop_set_int(widget("r1"), prop("group"), static_cast<int>(colours)), PR_E_BEYOND_SCREEN);
}

// Charts name fields: a widget's new name is told to the chart hook.
struct IdentityChartCall {
    int operation;
    int value;
    void* object;
};
// The spy is a plain function without state of its own, so its calls are gathered at namespace
// scope. They outlive a test, which is why the test clears the vector before it installs the spy.
std::vector<IdentityChartCall> g_identity_chart_calls;
void chart_spy(int operation, int value, void* object) { g_identity_chart_calls.push_back({operation, value, object}); }

TEST_F(CoreScreen, NewNameIsToldToCharts) {
    g_identity_chart_calls.clear();
    // The hook is one slot for the whole process, handed out by reference. The old value is kept
    // so that it can be put back after the one call under test.
    const ChartHook previous = pi_chart_hook();
    pi_chart_hook() = chart_spy;
    const ObjectId qty = widget("qty");
    const int set = sm_prop_set_str(qty, prop("name"), "quantity");
    // The hook is restored before the first ASSERT. A failed ASSERT returns from the test at once
    // and would leave the spy installed for the tests that follow. This is also why the setter's
    // result is held in a variable instead of being asserted on the spot.
    pi_chart_hook() = previous;
    ASSERT_EQ(set, 0);
    EXPECT_EQ(sm_n_fldno("quantity"), 1);
    // Exactly one call is expected for one rename. Its value is the widget's field number, the
    // same 1 that the lookup by the new name gives, and its object is the widget's record, not its
    // id.
    ASSERT_EQ(g_identity_chart_calls.size(), 1u);
    EXPECT_EQ(g_identity_chart_calls[0].operation, 2);
    EXPECT_EQ(g_identity_chart_calls[0].value, 1);
    EXPECT_EQ(g_identity_chart_calls[0].object, obj_of(qty));
}

TEST_F(CoreScreen, HiddenAndInactiveStaysOutsideEditMode) {
    const ObjectId note = widget("note");
    EXPECT_EQ(sm_prop_get_int(note, prop("hidden")), 0);
    // The property takes 0, 1 and 2, and 3 is just past that range. The same error code comes back
    // further down for values that are in range but not allowed from the present state.
    EXPECT_EQ(sm_prop_set_int(note, prop("hidden"), 3), PR_E_PROP_VAL);
    // Once the value is 2, both 0 and 1 are refused while the screen is out of edit mode, and the
    // read afterwards shows that the two refusals left the 2 in place.
    ASSERT_EQ(sm_prop_set_int(note, prop("hidden"), 2), 0);
    EXPECT_EQ(sm_prop_set_int(note, prop("hidden"), 0), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(note, prop("hidden"), 1), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_get_int(note, prop("hidden")), 2);
    // The flag is set straight on the screen record, and with it the step from 2 to 1 is accepted.
    // After the flag is cleared the step from 1 to 0 works too, so it is the value 2 that is
    // locked outside edit mode, not the property as a whole.
    screen()->flags |= SCR_EDIT_MODE;
    EXPECT_EQ(sm_prop_set_int(note, prop("hidden"), 1), 0);
    screen()->flags &= ~SCR_EDIT_MODE;
    EXPECT_EQ(sm_prop_set_int(note, prop("hidden"), 0), 0);
    EXPECT_EQ(sm_prop_get_int(note, prop("hidden")), 0);
}

TEST_F(CoreScreen, LabelIsTheDisplayedText) {
    const ObjectId ok = widget("ok");
    ASSERT_EQ(sm_n_putfield("ok", "Go"), 0);
    // Item 0 means the widget as a whole and item 1 its first occurrence. For a widget with a
    // single occurrence both give the same text.
    EXPECT_STREQ(sm_prop_get_x_str(ok, 0, prop("label")), "Go");
    EXPECT_STREQ(sm_prop_get_x_str(ok, 1, prop("label")), "Go");
    // The label and the field's content are one text seen two ways: above, sm_n_putfield changed
    // the label, and here setting the label changes what field_text reads.
    ASSERT_EQ(sm_prop_set_str(ok, prop("label"), "Send"), 0);
    EXPECT_EQ(field_text("ok"), "Send");
    // Not for plain text fields.
    EXPECT_EQ(sm_prop_get_int(widget("qty"), prop("label")), PR_E_PROP);
}

TEST_F(CoreScreen, FieldNumberOfAnOccurrence) {
    ScreenBuilder b("arrays", 24, 80);
    b.field("lead", 1, 1, 4);
    b.field("arr", 2, 1, 6).array(4).scrolling(20);
    // Eight occurrences get text, more than the four elements can show. The table scrolls to
    // occurrence 2 and asks for number 5 at most, so it stays within the filled ones.
    for (int k = 1; k <= 8; ++k) b.value(k, "v" + std::to_string(k));
    use(b);
    const ObjectId arr = widget("arr");
    struct Case {
        const char* what;
        int first_shown;
        int occurrence;
        int want;
    };
    // The field lead has number 1, so the four elements of arr are fields 2 to 5. The number
    // wanted is 2 + occurrence - first_shown: occurrence 4 with 1 on top gives 5, and so does
    // occurrence 5 with 2 on top. Occurrence 5 with 1 on top would give 6, and occurrence 1 with 2
    // on top would give 1. Both lie outside the array and yield PR_E_ITEM.
    const Case cases[] = {
        {"item 0 is the first element", 1, 0, 2},
        {"occurrence 4 at the top", 1, 4, 5},
        {"occurrence 5 at the top is off screen", 1, 5, PR_E_ITEM},
        {"occurrence 5 scrolled by one", 2, 5, 5},
        {"occurrence 1 scrolled by one is off screen", 2, 1, PR_E_ITEM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scroll position is set anew for each case, because it stays with the array from one
        // case to the next.
        ASSERT_EQ(sm_prop_set_int(arr, prop("first_occurrence"), c.first_shown), 0);
        EXPECT_EQ(sm_prop_get_x_int(arr, c.occurrence, prop("fldnum")), c.want);
    }
    EXPECT_EQ(sm_prop_set_int(arr, prop("fldnum"), 3), PR_E_NO_SET);
}

TEST_F(CoreScreen, FrameOfAListBox) {
    const ObjectId list = widget("list");
    EXPECT_EQ(sm_prop_get_int(list, prop("border")), 0);
    // A string getter has no room for an error code in its result. It returns nullptr, and
    // sm_prop_error tells the reason. An integer getter returns the code itself, as the
    // border_style read below does.
    EXPECT_EQ(sm_prop_get_str(list, prop("title")), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(list, prop("border_style")), PR_E_PROP);
    // Switching the border on is what makes title and style exist. They start as an empty title
    // and style 1, where the reads before gave PR_E_PROP.
    ASSERT_EQ(sm_prop_set_int(list, prop("border"), 1), 0);
    EXPECT_STREQ(sm_prop_get_str(list, prop("title")), "");
    EXPECT_EQ(sm_prop_get_int(list, prop("style")), 1);
    // The table below stores only the c_str() pointer of this string, so the string has to live as
    // long as the table does.
    const std::string too_long(251, 'x');
    struct Case {
        const char* what;
        const char* property;
        const char* value;
        int want;
    };
    const Case cases[] = {
        {"a title", "title", "Pick one", 0},
        {"style 9", "border_style", "9", 0},
        {"style 10", "style", "10", PR_E_PROP_VAL},
        {"a title too long for its record", "title", too_long.c_str(), PR_E_PROP_VAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Numbers go through the string setter as well: "9" is converted for the style, while "10"
        // is refused by its value. The refused title comes last, so the checks below also show
        // that it did not overwrite "Pick one".
        EXPECT_EQ(sm_prop_set_str(list, prop(c.property), c.value), c.want);
    }
    // The record: style, second byte, title.
    int length = 0;
    // This looks at the stored bytes behind the properties. Byte 0 must be 9, which shows that the
    // refused style 10 was not written. The title starts at byte 2 and has to end in a zero byte,
    // because the std::string below is built from a bare pointer.
    const uint8_t* data = edit_get(obj_header(obj_of(list))->ext, 17, &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data + 2)), "Pick one");
    EXPECT_STREQ(sm_prop_get_str(list, prop("title")), "Pick one");
    // Without the border the style can't be read any more, just as before the border was first
    // switched on.
    ASSERT_EQ(sm_prop_set_int(list, prop("border"), 0), 0);
    EXPECT_EQ(sm_prop_get_int(list, prop("border_style")), PR_E_PROP);
    // Not for text fields.
    EXPECT_EQ(sm_prop_get_int(widget("qty"), prop("border")), PR_E_PROP);
}

TEST_F(CoreScreen, CardNumberKeepsTheCurrentCard) {
    ScreenBuilder b("cards", 24, 80);
    b.field("lead", 1, 1, 4);
    b.deck(4, 10, 20, 70).card("one", "One").card("two", "Two").card("three", "Three");
    // The argument is the field number of the card, not its place in the deck. With lead as 1, the
    // cards one, two and three are fields 2, 3 and 4, so 3 puts the field on card two. The member
    // check near the end relies on this.
    b.field("inside", 8, 12, 5).on_card(3);
    use(b);
    const ObjectId deck = nth_box(screen(), BOX_TAB_DECK, 0);
    const ObjectId one = widget("one"), two = widget("two"), three = widget("three");
    ASSERT_EQ(sm_prop_get_int(deck, prop("topmost_card")), one);
    EXPECT_EQ(sm_prop_get_int(three, prop("card_number")), 3);
    EXPECT_EQ(sm_prop_get_int(three, prop("deck")), deck);
    // Places run from 1 to the number of cards, so 4 is refused in a deck of three. Card three
    // keeps its place and is then moved to the front.
    EXPECT_EQ(sm_prop_set_int(three, prop("card_number"), 4), PR_E_PROP_VAL);
    ASSERT_EQ(sm_prop_set_int(three, prop("card_number"), 1), 0);
    struct Case {
        ObjectId card;
        int place;
    };
    // Moving three to place 1 pushes the others back by one: one, two, three becomes three, one,
    // two. The order is checked from both ends, by the number each card reports and by the deck's
    // member list.
    const Case cases[] = {{three, 1}, {one, 2}, {two, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(sm_prop_get_int(c.card, prop("card_number")), c.place);
        EXPECT_EQ(sm_prop_get_m_int(deck, prop("member"), c.place), c.card);
    }
    // The deck remembers which card is on top, not which place. Card one stays on top although it
    // now stands at place 2.
    EXPECT_EQ(sm_prop_get_int(deck, prop("topmost_card")), one);
    EXPECT_EQ(sm_prop_get_int(deck, prop("number_of_cards")), 3);
    // The members of a card.
    EXPECT_EQ(sm_prop_get_m_int(two, prop("member"), 1), widget("inside"));
    // Card two holds one field, so asking for a second member gives -7. A caller that walks the
    // members can stop there.
    EXPECT_EQ(sm_prop_get_m_int(two, prop("member"), 2), -7);
    EXPECT_EQ(sm_prop_get_int(widget("lead"), prop("card_number")), PR_E_PROP);
}

TEST_F(CoreScreen, InactiveOccurrenceIsSkipped) {
    ScreenBuilder b("buttons", 24, 80);
    b.field("btn", 2, 1, 6).widget(4).array(3);
    b.field("after", 8, 1, 5);
    use(b);
    const ObjectId btn = widget("btn");
    EXPECT_EQ(sm_prop_get_x_int(btn, 2, prop("active")), 1);
    // Only occurrence 2 is switched off. Occurrence 1 still reads 1 afterwards, so the state
    // belongs to a single occurrence and not to the widget.
    ASSERT_EQ(sm_prop_set_x_int(btn, 2, prop("active"), 0), 0);
    EXPECT_EQ(sm_prop_get_x_int(btn, 2, prop("active")), 0);
    EXPECT_EQ(sm_prop_get_x_int(btn, 1, prop("active")), 1);
    EXPECT_EQ(sm_prop_get_int(widget("after"), prop("active")), PR_E_PROP);

    ost_test::ScriptTerminal& term = core_test::terminal();
    ASSERT_EQ(sm_gofield(1), 0);
    // The key must be queued before sm_input runs, since that call takes its keys from the
    // scripted terminal. The three occurrences of btn are fields 1 to 3, so TAB from 1 skips the
    // inactive 2 and lands on 3.
    term.key(TAB);
    sm_input(IN_AUTO);
    EXPECT_EQ(sm_getcurno(), 3);
    // The same key from the same start now reaches 2. This ties the skip above to the inactive
    // state and not to the way TAB moves through an array.
    ASSERT_EQ(sm_prop_set_x_int(btn, 2, prop("active"), 1), 0);
    ASSERT_EQ(sm_gofield(1), 0);
    term.key(TAB);
    sm_input(IN_AUTO);
    EXPECT_EQ(sm_getcurno(), 2);
}

// A group whose rows a widget cannot show (it stands on the screen's last
// line) refuses it, and the widget stays out of the group.
TEST_F(CoreScreen, SyncGroupRefusesAWidgetThatCannotShowItsRows) {
    ScreenBuilder b("short", 24, 80);
    b.field("a", 1, 1, 5).array(3).field("b", 1, 10, 5).array(3).field("last", 24, 1, 5);
    // The numbers are those of the first elements. Field a covers 1 to 3 and b starts at 4, so {1,
    // 4} makes a group of these two arrays.
    b.sync_group("rows", {1, 4});
    ASSERT_NE(use(b), nullptr);
    EXPECT_EQ(sm_prop_set_int(widget("last"), prop("sync_group"), sync_id("rows")), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(widget("last"), prop("sync_group")), 0);
    EXPECT_EQ(sm_prop_get_int(widget("a"), prop("sync_group")), sync_id("rows"));
}

TEST_F(CoreScreen, MembershipAndListRows) {
    const ObjectId qty = widget("qty"), note = widget("note"), list = widget("list");
    const ObjectId orders = view_id("orders"), rows = sync_id("rows");
    struct Case {
        const char* what;
        ObjectId object;
        const char* property;
        int value;
        int want_set;
        int want_read;
    };
    // The rows build on each other. want_read is the value after the attempt, so for a refused set
    // it is the earlier value: note still reads orders after it was offered a sync group as its
    // view, and still reads 0 after it had left rows and was offered a view as its group.
    const Case cases[] = {
        {"table view joined", note, "tableview", static_cast<int>(orders), 0, static_cast<int>(orders)},
        {"table view left", qty, "tableview", 0, 0, 0},
        {"table view: not a view", note, "tableview", static_cast<int>(rows), PR_E_OBJID, static_cast<int>(orders)},
        {"sync group joined", note, "sync_group", static_cast<int>(rows), 0, static_cast<int>(rows)},
        {"sync group left", note, "sync_group", 0, 0, 0},
        {"sync group: not a group", note, "sync_group", static_cast<int>(orders), PR_E_OBJID, 0},
        {"list box text mode", list, "listbox_type", 3, 0, 3},
        {"list box plain", list, "listbox_type", 2, 0, 2},
        {"XML import error", qty, "xml_import_error", 1, PR_E_PROP, PR_E_PROP},
        {"XML import error of a list box", list, "xml_import_error", 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_int(c.object, prop(c.property), c.value), c.want_set);
        EXPECT_EQ(sm_prop_get_int(c.object, prop(c.property)), c.want_read);
    }
    // Another member of rows keeps its link although note joined and left the group in the
    // meantime.
    EXPECT_EQ(sm_prop_get_int(widget("col_a"), prop("sync_group")), rows);
    const auto* list_widget = static_cast<FieldRecord*>(obj_of(list));
    EXPECT_NE(list_widget->widget_flags & 0x800, 0);
    // The view's member chain holds total only, then note.
    EXPECT_EQ(sm_prop_get_m_int(orders, prop("member"), 1), widget("total"));
    // Leaving took qty out of the chain without breaking it, and note, which joined in the first
    // case, stands behind the member that was there before.
    EXPECT_EQ(sm_prop_get_m_int(orders, prop("member"), 2), note);
}

// ---- Boxes, grid frames and tab decks -------------------------------------------------------------------

TEST_F(CoreScreen, BoxCornersByKind) {
    const ObjectId line = box_id(0);   // a horizontal line at 0,60 .. 0,70
    const ObjectId box = box_id(1);    // a box at 1,60 .. 3,70
    struct Case {
        const char* what;
        ObjectId object;
        const char* property;
        int value;
        int want;
        int top, left, bottom, right;
    };
    // Properties count rows and columns from 1, the record from 0: start_row 6 is stored as top 5,
    // and end_column 80 as right 79, the last column. The corners add up from row to row, and a
    // refused set repeats those of the row before. For the line, start_row moves top and bottom
    // together. For the box it moves the top alone, so 5 would put the top at 4, below the bottom
    // at 3, and is refused.
    const Case cases[] = {
        {"a line's start row moves it", line, "start_row", 6, 0, 5, 60, 5, 70},
        {"a line has no end row", line, "end_row", 7, PR_E_PROP, 5, 60, 5, 70},
        {"a line's end column resizes it", line, "end_column", 76, 0, 5, 60, 5, 75},
        {"a box's start row moves its top edge only", box, "start_row", 1, 0, 0, 60, 3, 70},
        {"a box's start row below its bottom", box, "start_row", 5, PR_E_RANGE, 0, 60, 3, 70},
        {"a box's end column resizes it", box, "end_column", 80, 0, 0, 60, 3, 79},
        {"a box's end column beyond the screen", box, "end_column", 81, PR_E_RANGE, 0, 60, 3, 79},
        {"a box's start column moves its left edge", box, "start_column", 50, 0, 0, 49, 3, 79},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_int(c.object, prop(c.property), c.value), c.want);
        const BoxObject* rec = box_rec(c.object);
        EXPECT_EQ(rec->top, c.top);
        EXPECT_EQ(rec->left, c.left);
        EXPECT_EQ(rec->bottom, c.bottom);
        EXPECT_EQ(rec->right, c.right);
    }
    // Reading converts back to counting from 1: top 0 reads as 1 and right 79 as 80.
    EXPECT_EQ(sm_prop_get_int(box, prop("start_row")), 1);
    EXPECT_EQ(sm_prop_get_int(box, prop("end_column")), 80);
    EXPECT_EQ(sm_prop_get_int(line, prop("end_row")), PR_E_PROP);
}

TEST_F(CoreScreen, BoxJustificationLabelAndHidden) {
    const ObjectId box = box_id(1);
    BoxObject* rec = box_rec(box);
    struct Case {
        int value;
        int want;
        uint32_t flags;
    };
    // Justification has two flags for three values: 2 sets the right flag, 0 the left one, and 1
    // is stored as neither. The refused 3 comes right after 1, so its expected flags are the
    // unchanged 0.
    const Case cases[] = {{2, 0, BOX_LABEL_RIGHT}, {0, 0, BOX_LABEL_LEFT}, {1, 0, 0}, {3, PR_E_PROP_VAL, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(sm_prop_set_int(box, prop("justification"), c.value), c.want);
        EXPECT_EQ(rec->flags & (BOX_LABEL_LEFT | BOX_LABEL_RIGHT), c.flags);
        if (c.want == 0) {
            EXPECT_EQ(sm_prop_get_int(box, prop("justification")), c.value);
        }
    }
    ASSERT_EQ(sm_prop_set_str(box, prop("label"), "Totals"), 0);
    // The label text is kept in the box's record 70, and the property reads it from there.
    EXPECT_EQ(record(rec, 70), "Totals");
    EXPECT_STREQ(sm_prop_get_str(box, prop("label")), "Totals");
    EXPECT_EQ(sm_prop_get_int(box_id(0), prop("justification")), PR_E_PROP);
    // For a box, hidden 2 sets both bits of the mask, 0xC000. The way back to 0 is then refused,
    // as it is for a widget outside edit mode, and the bits stay set.
    ASSERT_EQ(sm_prop_set_int(box, prop("hidden"), 2), 0);
    EXPECT_EQ(sm_prop_set_int(box, prop("hidden"), 0), PR_E_PROP_VAL);
    EXPECT_EQ(rec->flags & BOX_HIDDEN_MASK, 0xC000u);
}

// A grid of three columns of length 6 with row numbers, on lines 15-23 of a
// 24-line screen.
class GridFrame : public CoreScreen {
protected:
    // The base class goes first because it sets up the core on which the new screen is shown. The
    // ids are looked up after use(b), since nth_box searches the current screen. grid_ and record_
    // belong to this screen, so a test that shows another one has to look up its own objects.
    void SetUp() override {
        CoreScreen::SetUp();
        ScreenBuilder b("grid", 24, 80);
        b.field("c1", 16, 6, 6).widget(2).field("c2", 16, 13, 6).widget(2).field("c3", 16, 20, 6).widget(2);
        ScreenBuilder::GridSettings s;
        s.rows = 7;
        s.width = 40;
        s.row_titles = 1;
        b.grid(15, 1, 23, 45).grid_settings(s).grid_columns({1, 2, 3});
        b.box(1, 60, 3, 70).box_flags(BOX_BOX);
        use(b);
        grid_ = nth_box(screen(), BOX_GRID, 0);
        record_ = gw_record(box_rec(grid_));
    }
    ObjectId grid_ = 0;
    GridRecord* record_ = nullptr;
};

TEST_F(GridFrame, OnscreenColumnsSetsTheWidth) {
    ASSERT_NE(record_, nullptr);
    ASSERT_EQ(sm_prop_set_int(grid_, prop("onscreen_columns"), 2), 0);
    // The inner width is made up of the row titles and one cell after them, then two columns of 6
    // with one cell after each, less the cell behind the last column. If the row titles were 3
    // wide, this would give 3 + 1 + 7 + 7 - 1 = 17.
    const int want = record_->row_title_width + 1 + (6 + 1) + (6 + 1) - 1;
    EXPECT_EQ(sm_prop_get_int(grid_, prop("length")), want);
    EXPECT_EQ(sm_prop_get_int(grid_, prop("onscreen_columns")), 2);
    // The left edge is at column 1 and the inner width starts right after it, so the right edge
    // stands one past the inner cells. An inner width of 17 would put it at 19.
    EXPECT_EQ(box_rec(grid_)->right, 1 + want + 1);
    EXPECT_EQ(sm_prop_set_int(grid_, prop("onscreen_columns"), 4), PR_E_RANGE);
}

// A grid moves on a row or column change, keeping its size, and its columns
// move with it.
TEST_F(GridFrame, CornersMoveTheGrid) {
    const BoxObject* box = box_rec(grid_);
    // The size is taken before the first move, while box points at the live record. The loop can
    // so compare the moved grid with its old size.
    const int height = box->bottom - box->top, width = box->right - box->left;
    const int line_below_top = screen()->elements[0]->line - box->top;
    struct Case {
        const char* what;
        const char* property;
        int value;
        int want;
        int top, left;
    };
    // The grid is 8 lines from top to bottom. End row 20 is bottom 19, which puts the top at 11,
    // while end row 8 is bottom 7 and would put the top at -1. A start column of 80 - width + 1
    // would place the right edge at column 80, one past the last. Refused moves leave the position
    // of the row before.
    const Case cases[] = {
        {"start column", "start_column", 11, 0, 15, 10},
        {"end row", "end_row", 20, 0, 11, 10},
        {"end row above its height", "end_row", 8, PR_E_RANGE, 11, 10},
        {"start column past the screen", "start_column", 80 - width + 1, PR_E_RANGE, 11, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_int(grid_, prop(c.property), c.value), c.want);
        EXPECT_EQ(box->top, c.top);
        EXPECT_EQ(box->left, c.left);
        EXPECT_EQ(box->bottom - box->top, height);
        EXPECT_EQ(box->right - box->left, width);
        EXPECT_EQ(screen()->elements[0]->line - box->top, line_below_top);
    }
}

// Column titles and row separators push the data rows down: every column goes
// back to the grid's data origin, one line further for each.
TEST_F(GridFrame, TitlesAndSeparatorsPutTheColumnsBackAtTheDataOrigin) {
    ASSERT_EQ(sm_prop_set_int(grid_, prop("onscreen_rows"), 5), 0);
    const BoxObject* box = box_rec(grid_);
    struct Case {
        const char* what;
        const char* property;
        int value;
        int want_below_top;
    };
    // The settings add up. Data starts 1 line below the top edge, 2 with titles and 3 with row
    // separators as well. When the titles go, the distance falls to 1 although the separators are
    // still on, so the extra separator line is there only along with the titles.
    const Case cases[] = {
        {"column titles", "column_titles", 1, 2},
        {"and row separators", "row_separators", 1, 3},
        {"titles off again", "column_titles", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_prop_set_int(grid_, prop(c.property), c.value), 0);
        for (const char* name : {"c1", "c2", "c3"}) {
            const FieldRecord* f = scr_field_by_name(name, screen());
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->elements[0].line - box->top, c.want_below_top) << name;
            // The builder placed the columns at 6, 13 and 20, yet the three are expected at the
            // same screen column, the first cell inside the left edge. Their place side by side
            // can't be read from the elements.
            EXPECT_EQ(f->elements[0].column, box->left + 1) << name;
        }
    }
}

TEST_F(GridFrame, SettingsOfTheGridRecord) {
    struct Case {
        const char* what;
        const char* property;
        int value;
        int want;
        int read;
    };
    // Later rows rely on earlier ones. A maximum of 3 is refused because the grid shows seven
    // rows. The scroll increment must stay below the maximum, so 50 fails once the maximum is 50.
    // A circular of 5 is stored as 1. Refused values leave the last accepted one, or the fixture's
    // 1 for row titles.
    const Case cases[] = {
        {"maximum 0 is unlimited", "max_occurrences", 0, 0, GRID_UNLIMITED},
        {"maximum below the rows", "max_occurrences", 3, PR_E_RANGE, GRID_UNLIMITED},
        {"maximum 50", "max_occurrences", 50, 0, 50},
        {"scroll increment", "scroll_increment", 3, 0, 3},
        {"scroll increment at the maximum", "scroll_increment", 50, PR_E_RANGE, 3},
        {"circular", "circular", 5, 0, 1},
        {"focus protection", "focus_protection", 1, 0, 1},
        {"row titles 3", "row_titles", 3, PR_E_RANGE, 1},
        {"frozen columns", "frozen_columns", 1, 0, 1},
        {"frozen columns beyond the columns", "frozen_columns", 4, PR_E_RANGE, 1},
        {"fewer rows", "onscreen_rows", 5, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_int(grid_, prop(c.property), c.value), c.want);
        EXPECT_EQ(sm_prop_get_int(grid_, prop(c.property)), c.read);
    }
    // The columns follow the grid's group.
    const ObjectId group = sm_prop_get_int(widget("c1"), prop("sync_group"));
    ASSERT_GT(group, 0);
    EXPECT_EQ(sm_prop_get_int(group, prop("max_occurrences")), 50);
    EXPECT_EQ(sm_prop_get_int(group, prop("array_size")), 5);
    EXPECT_EQ(sm_prop_get_int(widget("c2"), prop("onscreen_rows")), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_m_int(grid_, prop("member"), 2), widget("c2"));
    EXPECT_EQ(sm_prop_get_m_int(grid_, prop("member"), 4), -7);
    EXPECT_EQ(sm_prop_get_int(grid_, prop("sync_group")), group);
    EXPECT_EQ(sm_prop_get_int(box_id(1), prop("max_occurrences")), PR_E_OBJ_TYPE);
}

// The presentation layer hears of each change through the control hook.
TEST_F(GridFrame, PresentationLayerIsTold) {
    ScreenBuilder b("told", 24, 80);
    b.field("btn", 2, 1, 6).widget(4).array(2);
    b.field("list", 5, 1, 10).widget(9).array(3);
    b.field("c1", 16, 6, 6).widget(2);
    // Field 6 is c1: the two elements of btn are fields 1 and 2, and the three of list are 3 to 5.
    b.grid(15, 1, 23, 45).grid_columns({6});
    b.box(1, 60, 3, 70).box_flags(BOX_BOX);
    ScreenRecord* s = use(b);
    const ObjectId grid = nth_box(s, BOX_GRID, 0), box = nth_box(s, BOX_BOX, 0);
    const ObjectId btn = widget("btn"), list = widget("list");
    auto* btn_rec = static_cast<FieldRecord*>(obj_of(btn));
    // This has to match what the hook's data pointer refers to, a kind followed by an object
    // pointer, because the data is cast to it without a check.
    struct Notice {
        int kind;
        void* object;
    };
    struct Case {
        const char* what;
        ObjectId object;
        int item;
        const char* property;
        int value;
        int operation;
        int sub_code;
        void* data;        // the element, or the object of a {kind, object} notice
        int notice_kind;   // -1: data is the element or box itself
    };
    // The order of the first two rows matters, as a list box has a title only once its border is
    // on. The title row's value is not used, since the loop sets a fixed text. Item 2 of the
    // button is elements[1], because items count from 1 and the array from 0.
    const Case cases[] = {
        {"a border", list, 0, "border", 1, 3081, 0, obj_of(list), OBJ_KIND_WIDGET},
        {"a title", list, 0, "title", 0, 3081, 0, obj_of(list), OBJ_KIND_WIDGET},
        {"an inactive button", btn, 2, "active", 0, 1801, 0, &btn_rec->elements[1], -1},
        {"a box's justification", box, 0, "justification", 2, 3848, 0, obj_of(box), -1},
        {"a striped grid", grid, 0, "stripe_current_row", 1, 3081, 4, obj_of(grid), OBJ_KIND_BOX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new recorder for each case keeps the calls of earlier cases out of the count.
        ost_test::ControlRecorder recorder;
        // A {kind, object} notice lives only during the call.
        std::vector<Notice> notices;
        // The notice is copied while the call is running. Cases with notice_kind -1 are left out,
        // because their data points at an element or a box and would be misread as a notice.
        recorder.on_call([&](const ost_test::ControlCall& call) {
            if (call.operation == c.operation && c.notice_kind >= 0) notices.push_back(*static_cast<const Notice*>(call.data));
        });
        if (std::string(c.property) == "title") {
            EXPECT_EQ(sm_prop_set_x_str(c.object, c.item, prop(c.property), "Heading"), 0);
        } else {
            EXPECT_EQ(sm_prop_set_x_int(c.object, c.item, prop(c.property), c.value), 0);
        }
        const std::vector<ost_test::ControlCall> calls = recorder.calls_of(c.operation);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].value, c.sub_code);
        // Here only the pointer's value is compared. For the other cases the recorded pointer is
        // stale by now, so the copy made during the call is checked instead.
        if (c.notice_kind < 0) {
            EXPECT_EQ(calls[0].data, c.data);
        } else {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices[0].kind, c.notice_kind);
            EXPECT_EQ(notices[0].object, c.data);
        }
    }
    ost_test::ControlRecorder recorder;
    ASSERT_EQ(sm_prop_set_str(box, prop("label"), "Sums"), 0);
    EXPECT_EQ(recorder.operations({3846}).size(), 1u);
}

// A setting that changes the grid's height or width drops the size the
// presentation layer kept for it on that side and tells it (3081, sub-code 4).
TEST_F(GridFrame, SizeChangesDropTheKeptSize) {
    struct Case {
        const char* property;
        bool height;   // else the width
    };
    const Case cases[] = {
        {"hor_scroll_bar", true},
        {"row_separators", true},
        {"vert_scroll_bar", false},
        {"column_separators", false},
        {"length", false},
    };
    // The kept sizes are attributes 13 for the height and 14 for the width. Both are set again in
    // each pass, since the pass before dropped one of them. Their texts don't matter here, as the
    // checks only ask whether they are still there.
    ScreenObject* header = &box_rec(grid_)->header;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        ASSERT_EQ(addin_attr_set(header, 13, 0, "120"), 0);
        ASSERT_EQ(addin_attr_set(header, 14, 0, "300"), 0);
        ost_test::ControlRecorder recorder;
        std::vector<int> told;
        recorder.on_call([&told, this](const ost_test::ControlCall& call) {
            struct Notice {
                int kind;
                void* object;
            };
            // Other operations carry other data, so they are left out before the cast. Notices
            // about other objects are dropped as well, and what remains are the sub-codes sent for
            // this grid.
            if (call.operation != 3081) return;
            const auto* notice = static_cast<const Notice*>(call.data);
            if (notice->kind == OBJ_KIND_BOX && notice->object == box_rec(grid_)) told.push_back(call.value);
        });
        const int now = sm_prop_get_int(grid_, prop(c.property));
        // Flipping the present value makes sure that the setting really changes, whatever it
        // starts from. The length is a size and not a switch, so it gets a number.
        const int value = std::string(c.property) == "length" ? 30 : 1 - now;
        ASSERT_EQ(sm_prop_set_int(grid_, prop(c.property), value), 0);
        // Comparing with c.height checks both sides at once: the size on the changed side must be
        // gone, and the one on the other side must still be there.
        EXPECT_EQ(addin_attr_text(header, 13) == nullptr, c.height);
        EXPECT_EQ(addin_attr_text(header, 14) == nullptr, !c.height);
        // Other sub-codes may come along with the change, but 4 has to be sent exactly once.
        EXPECT_EQ(std::count(told.begin(), told.end(), 4), 1);
    }
}

TEST_F(GridFrame, SettingBeyondTheScreenIsUndone) {
    // This is a copy of the record, not a pointer to it, so it keeps the old corners while the
    // setting is tried and taken back.
    const BoxObject before = *box_rec(grid_);
    const int first_line = screen()->elements[0]->line;
    const int rows = record_->rows, width = record_->width;
    // Column titles push the last row below the screen's last line.
    EXPECT_EQ(sm_prop_set_int(grid_, prop("column_titles"), 1), PR_E_BEYOND_SCREEN);
    const BoxObject* after = box_rec(grid_);
    EXPECT_EQ(after->top, before.top);
    EXPECT_EQ(after->bottom, before.bottom);
    EXPECT_EQ(after->right, before.right);
    EXPECT_EQ(record_->column_titles, 0);
    EXPECT_EQ(record_->rows, rows);
    EXPECT_EQ(record_->width, width);
    EXPECT_EQ(screen()->elements[0]->line, first_line);
    // With one row less it fits.
    ASSERT_EQ(sm_prop_set_int(grid_, prop("onscreen_rows"), 6), 0);
    EXPECT_EQ(sm_prop_set_int(grid_, prop("column_titles"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(grid_, prop("column_titles")), 1);
}

TEST_F(CoreScreen, TopmostCardOfItsOwnDeckOnly) {
    ScreenBuilder b("decks", 24, 80);
    b.field("lead", 1, 1, 4);
    b.deck(3, 1, 10, 38).card("a1", "A1").card("a2", "A2");
    b.deck(3, 40, 10, 78, 0x1).card("b1", "B1");
    b.box(12, 1, 14, 20).box_flags(BOX_BOX);
    use(b);
    const ObjectId first = nth_box(screen(), BOX_TAB_DECK, 0);
    const ObjectId second = nth_box(screen(), BOX_TAB_DECK, 1);
    struct Case {
        const char* what;
        ObjectId value;
        int want;
        ObjectId read;
    };
    // The first two rows are refused in the same way, whether the field is a card elsewhere or no
    // card at all, and a1 stays on top. Only then does a card of this deck take its place.
    const Case cases[] = {
        {"a card of another deck", widget("b1"), PR_E_OBJ_TYPE, widget("a1")},
        {"a field that is no card", widget("lead"), PR_E_OBJ_TYPE, widget("a1")},
        {"its second card", widget("a2"), 0, widget("a2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_int(first, prop("topmost_card"), static_cast<int>(c.value)), c.want);
        EXPECT_EQ(sm_prop_get_int(first, prop("topmost_card")), c.read);
    }
    // The second deck was built with flag 0x1, which reads as concealed tabs. The first deck has
    // its own flag, and setting the property turns on the same bit in its record.
    EXPECT_EQ(sm_prop_get_int(second, prop("conceal_tabs")), 1);
    EXPECT_EQ(sm_prop_get_int(first, prop("conceal_tabs")), 0);
    ASSERT_EQ(sm_prop_set_int(first, prop("conceal_tabs"), 1), 0);
    EXPECT_EQ(tab_deck_ext(box_rec(first))->flags & TAB_DECK_CONCEAL_TABS, TAB_DECK_CONCEAL_TABS);
    EXPECT_EQ(sm_prop_set_int(first, prop("number_of_cards"), 1), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_get_m_int(second, prop("member"), 2), PR_E_OBJECT);
    EXPECT_EQ(sm_prop_get_int(box_id(1), prop("topmost_card")), PR_E_PROP);
}

// When the current field lies on the card that topmost_card hides, the cursor
// goes to the new card's tab, or nowhere when the deck conceals its tabs.
TEST_F(CoreScreen, TopmostCardMovesTheCursorOffAHiddenCard) {
    ScreenBuilder b("cursor", 24, 80);
    b.field("lead", 1, 1, 4);
    b.deck(3, 1, 10, 38).card("a1", "A1").card("a2", "A2");
    b.deck(3, 40, 10, 78, 0x1).card("b1", "B1").card("b2", "B2");
    // The cards are numbered before the fields on them: a1 and a2 are fields 2 and 3, b1 and b2
    // are 4 and 5. So 2 and 4 name the first card of each deck.
    b.field("on_a1", 5, 3, 5).on_card(2);
    b.field("on_b1", 5, 42, 5).on_card(4);
    use(b);
    const ObjectId first = nth_box(screen(), BOX_TAB_DECK, 0);
    const ObjectId second = nth_box(screen(), BOX_TAB_DECK, 1);
    struct Case {
        const char* what;
        const char* start;
        ObjectId deck;
        const char* card;
        int want_field;   // the current field afterwards, 0 none
    };
    // The screen has to be current by now, because sm_n_fldno looks up a2 while the table is being
    // built. Each row uses a deck of its own, so the second starts with b1 on top whatever the
    // first one did.
    const Case cases[] = {
        {"shown tabs", "on_a1", first, "a2", sm_n_fldno("a2")},
        {"concealed tabs", "on_b1", second, "b2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_n_gofield(c.start), 0);
        // Without this check a cursor that never reached the card would go unnoticed, and the
        // final result would say nothing about leaving a card that becomes hidden.
        ASSERT_EQ(sm_getcurno(), sm_n_fldno(c.start));
        ASSERT_EQ(sm_prop_set_int(c.deck, prop("topmost_card"), static_cast<int>(widget(c.card))), 0);
        EXPECT_EQ(sm_getcurno(), c.want_field);
    }
}

}  // namespace
