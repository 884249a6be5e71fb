// Copying and deleting objects by id, the enclosing box of an object, and the
// lists of an object's children handed out as ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/grid.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/objcopy.h"
#include "props/objid.h"
#include "props/objlist.h"
#include "props/propapi.h"
#include "props/ptrlist.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_prop.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::ScreenBuilder;

ObjectId copy_id_of(void* object) { return pr_id_of_record(0, object); }

// Counts from 0 along the screen's chain of boxes and returns null when there are not that many.
// In these tests the chain follows the order in which the builder was given the boxes.
BoxObject* nth_box(ScreenRecord* s, int n) {
    BoxObject* b = s->boxes;
    while (b != nullptr && n-- > 0) b = b->next;
    return b;
}

// push and pop_all are public because the checks in the case tables are free functions that get
// the fixture as an argument. They are not members and could not reach protected ones.
class ObjCopyTest : public ::testing::Test {
public:
    ScreenRecord* push(const ScreenBuilder& b) { return stack_.push(b.build()); }
    // Empties the screen stack between the cases of a table, so that a case finds none of the
    // screens of the one before.
    void pop_all() {
        while (scr_current() != nullptr) stack_.pop();
    }

protected:
    ost_test::StackedScreens stack_;
};

// ---- Copy and delete -------------------------------------------------------------------------

struct CopyCase {
    const char* what;
    // Returns void, so an ASSERT that fails inside ends that one case. The loop then still clears
    // the stack and goes on with the next.
    void (*check)(ObjCopyTest& t);
};

// The screens of the cases: a plain box at lines 5..10, columns 10..40, and
// the objects to copy into it.
ScreenBuilder box_screen() {
    ScreenBuilder b("copy", 24, 80);
    b.box(5, 10, 10, 40);          // box 0
    b.box(15, 0, 16, 30);          // box 1: two lines
    b.box(18, 50, 20, 60);         // box 2: three lines
    b.field("left", 6, 2, 5);      // 1: starts left of box 0
    b.field("right", 7, 38, 6);    // 2: reaches past its right edge
    b.field("inside", 8, 20, 4);   // 3: already inside
    return b;
}

const CopyCase kCopyCases[] = {
    {"a 3-line box into a box of 2 lines: too big",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(box_screen());
         EXPECT_EQ(sm_obj_copy_id(copy_id_of(nth_box(s, 1)), copy_id_of(nth_box(s, 2))), PR_E_TOO_BIG);
     }},
    {"a field left of the box starts at its left column, one past it ends one column before its right",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(box_screen());
         const ObjectId box = copy_id_of(nth_box(s, 0));
         // A copy renumbers the fields by position: the sources are taken first.
         FieldRecord* sources[] = {scr_field_of(s, 1), scr_field_of(s, 2), scr_field_of(s, 3)};
         auto* left = static_cast<FieldRecord*>(pr_id_object(0, sm_obj_copy_id(box, copy_id_of(sources[0]))));
         ASSERT_NE(left, nullptr);
         EXPECT_EQ(left->elements[0].column, 10);
         EXPECT_EQ(left->elements[0].line, 6);
         auto* right = static_cast<FieldRecord*>(pr_id_object(0, sm_obj_copy_id(box, copy_id_of(sources[1]))));
         ASSERT_NE(right, nullptr);
         // Placed at column 38 with length 6 the copy would end at 43, beyond the box's right edge
         // at 40. It moves left until it ends at 39, which means that it starts at 34.
         EXPECT_EQ(right->elements[0].column + right->length - 1, 39);
         auto* inside = static_cast<FieldRecord*>(pr_id_object(0, sm_obj_copy_id(box, copy_id_of(sources[2]))));
         ASSERT_NE(inside, nullptr);
         EXPECT_EQ(inside->elements[0].column, 20);
         EXPECT_EQ(s->element_count, 6) << "the copies are fields of the screen";
     }},
    {"a group onto a radio button whose group allows none or several selections: unknown id",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(ScreenBuilder("g", 24, 80).field("r", 2, 2, 4).widget(WT_RADIO_BUTTON));
         GroupRecord* several = grp_new(s);
         ASSERT_NE(several, nullptr);
         // With no flags the group is not limited to a single selection, which is what makes it
         // unfit for a radio button.
         several->flags = 0;
         // Both ids name existing objects. The group is still answered like an unknown id and not
         // like a wrong pair of kinds.
         EXPECT_EQ(sm_obj_copy_id(copy_id_of(scr_field_of(s, 1)), copy_id_of(several)), PR_E_OBJID);
         // The group was made by hand with grp_new and not through the builder, so the case also
         // frees it, while its screen still exists.
         grp_free(several);
     }},
    {"a field onto a push button: no such pair",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(ScreenBuilder("p", 24, 80).field("b", 2, 2, 4).widget(WT_PUSH_BUTTON).field("f", 4, 2, 4));
         EXPECT_EQ(sm_obj_copy_id(copy_id_of(scr_field_of(s, 1)), copy_id_of(scr_field_of(s, 2))), PR_E_OBJ_TYPE);
         // A source that does not exist gives a different code from a pair of kinds that cannot be
         // combined, so a caller can tell the two apart.
         EXPECT_EQ(sm_obj_copy_id(copy_id_of(scr_field_of(s, 1)), 99999), PR_E_OBJID);
     }},
    {"a tab card onto a tab deck becomes its last card",
     [](ObjCopyTest& t) {
         ScreenBuilder b("d", 24, 80);
         b.deck(1, 0, 10, 40).card("one", "One").card("two", "Two");
         ScreenRecord* s = t.push(b);
         BoxObject* deck = nth_box(s, 0);
         const ObjectId copy = sm_obj_copy_id(copy_id_of(deck), copy_id_of(scr_field_of(s, 1)));
         ASSERT_GT(copy, 0);
         EXPECT_EQ(ptrlist_count(&tab_deck_ext(deck)->cards), 3);
         // The cards of a deck are counted from 0, so index 2 is the third card, the new one after
         // "one" and "two".
         EXPECT_EQ(tab_deck_card_widget(deck, 2), pr_id_object(0, copy));
     }},
    {"a widget onto a grid becomes its last column",
     [](ObjCopyTest& t) {
         ScreenBuilder b("g", 24, 80);
         b.field("a", 3, 1, 8).field("loose", 20, 0, 6).widget(WT_DYNAMIC_LABEL);
         b.grid(2, 0, 8, 40).grid_columns({1});
         ScreenRecord* s = t.push(b);
         BoxObject* box = nth_box(s, 0);
         // The columns became arrays of the grid's rows: the loose field is the last.
         const ObjectId copy = sm_obj_copy_id(copy_id_of(box), copy_id_of(scr_field_of(s, s->element_count)));
         ASSERT_GT(copy, 0);
         GridRecord* grid = gw_record(box);
         ASSERT_EQ(gw_column_count(grid), 2);
         // Grid columns are counted from 1, unlike the cards of a deck, so 2 is the last of the
         // two columns.
         EXPECT_EQ(gw_column_field(grid, 2), pr_id_object(0, copy));
     }},
    {"deleting a screen is refused; deleting a field renumbers the screen's fields",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(ScreenBuilder("del", 24, 80).field("a", 1, 0, 4).field("b", 2, 0, 4).field("c", 3, 0, 4));
         EXPECT_EQ(sm_obj_delete_id(copy_id_of(s)), PR_E_OBJ_TYPE);
         // Deletion answers an unknown id with the same code as a kind it refuses. Copying answers
         // an unknown id with PR_E_OBJID instead.
         EXPECT_EQ(sm_obj_delete_id(99999), PR_E_OBJ_TYPE);
         // The record is kept by pointer, because its number changes from 3 to 2 once b has gone.
         // The checks below show that it is the same record under the new number.
         FieldRecord* c = scr_field_of(s, 3);
         EXPECT_EQ(sm_obj_delete_id(copy_id_of(scr_field_of(s, 2))), 0);
         EXPECT_EQ(s->element_count, 2);
         EXPECT_EQ(scr_field_of(s, 2), c);
         EXPECT_EQ(c->elements[0].field_number, 2);
     }},
    {"deleting a box and a display text",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(ScreenBuilder("del", 24, 80).label(1, 0, "Text").box(3, 0, 6, 10));
         EXPECT_EQ(sm_obj_delete_id(copy_id_of(s->boxes)), 0);
         EXPECT_EQ(s->boxes, nullptr);
         EXPECT_EQ(sm_obj_delete_id(copy_id_of(s->texts)), 0);
         EXPECT_EQ(s->texts, nullptr);
     }},
    {"deleting a tab deck takes its cards off the screen and renumbers the fields",
     [](ObjCopyTest& t) {
         ScreenBuilder b("deck", 24, 80);
         b.deck(1, 0, 10, 40).card("one", "One").card("two", "Two").field("after", 12, 0, 4);
         ScreenRecord* s = t.push(b);
         // The two cards are fields 1 and 2, so the field behind them is number 3. Once the deck
         // has taken its cards along, it is the only field left and becomes number 1.
         FieldRecord* after = scr_field_of(s, 3);
         EXPECT_EQ(sm_obj_delete_id(copy_id_of(s->boxes)), 0);
         EXPECT_EQ(s->boxes, nullptr);
         EXPECT_EQ(s->element_count, 1);
         EXPECT_EQ(scr_field_of(s, 1), after);
     }},
    {"two nested boxes around a field: the inner one encloses it",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(ScreenBuilder("nest", 24, 80).box(1, 1, 20, 70).box(3, 3, 10, 40).field("f", 5, 5, 6));
         // Both boxes surround the field, and the smaller one inside the other is the answer. A
         // box is not its own container: the inner one answers the outer, and the outer one
         // answers null.
         EXPECT_EQ(obj_find_container(&scr_field_of(s, 1)->header, OBJ_BOX_ANY), nth_box(s, 1));
         EXPECT_EQ(obj_find_container(&nth_box(s, 1)->header, OBJ_BOX_ANY), nth_box(s, 0));
         EXPECT_EQ(obj_find_container(&nth_box(s, 0)->header, OBJ_BOX_ANY), nullptr);
     }},
};

TEST_F(ObjCopyTest, CasesOfCopyAndDelete) {
    for (const CopyCase& c : kCopyCases) {
        SCOPED_TRACE(c.what);
        c.check(*this);
        pop_all();
    }
}

TEST_F(ObjCopyTest, CopyByNameAnswersAnIdOfTheExportedRegistry) {
    // Called before objects are named by text. The tests that work with ids alone do without it.
    pr_object_names_install();
    ScreenBuilder b("named", 24, 80);
    b.deck(1, 0, 10, 40).card("first", "First").field("free", 20, 2, 6);
    ScreenRecord* s = push(b);
    const ObjectId copy = sm_obj_copy("first", "free");
    ASSERT_GT(copy, 0);
    auto* widget = static_cast<FieldRecord*>(pr_id_object(0, copy));
    ASSERT_NE(widget, nullptr) << "the id names the copy in registry 0";
    EXPECT_EQ(tab_widget_card(widget), tab_card_ext(scr_field_of(s, 1))) << "a copy onto a card lies on it";
    // The widget that shows a tab and the card behind it are separate records. The copy leads to
    // the card, so the target's card record is what it has to match.
    EXPECT_EQ(widget->elements[0].line, 8) << "moved up to end one line above the bottom of the card (the deck's inside)";
    EXPECT_EQ(sm_obj_delete("no such object"), PR_E_OBJECT);
}

// An object the report writer copies, which has no place in character cells
// and cannot be moved: a copy the presentation layer wants moved is refused.
TEST_F(ObjCopyTest, MovingACopyThatCannotMoveIsRefusedInsteadOfEndingTheProcess) {
    ScreenRecord* s = push(ScreenBuilder("rw", 24, 80).box(2, 2, 12, 40));
    // Static, because the hook functions below capture nothing and can still name objects of
    // static storage.
    static ScreenObject report_object{OBJ_KIND_REPORT, nullptr, nullptr};
    static ScreenObject report_copy{OBJ_KIND_REPORT, nullptr, nullptr};
    report_object.owner = s;
    report_copy.owner = s;
    // A copy of the whole hook table, put back after the checks. Only EXPECT is used in between,
    // so a failed check cannot skip the restore and leave this test's hook in place for later
    // tests.
    const ScrWindowHooks saved = scr_window_hooks();
    static std::vector<int> events;
    // The vector is static and keeps its contents if the test runs again in the same process, so
    // it is emptied before use.
    events.clear();
    scr_window_hooks().report_event = [](int event, int, void* data) {
        events.push_back(event);
        // Spells out the layout of the data that comes with event 14. The fields have to match
        // what the caller passes in number, order and type, because the cast below does not check
        // them.
        struct Request {
            ScreenRecord* screen;
            void* source;
            void* copy;
        };
        // Event 14 asks for the copy, and the hook answers by storing its address in the request.
        // Data is cast for this event alone; the others are just recorded.
        if (event == 14) static_cast<Request*>(data)->copy = &report_copy;
        return 0;
    };
    ost_test::ControlRecorder recorder;
    // The presentation layer places the report object outside the box.
    recorder.on_call([](const ost_test::ControlCall& call) {
        if (call.operation != XI_OBJ_RECT) return;
        auto* r = static_cast<ObjRect*>(call.data);
        const bool report = r->kind == OBJ_KIND_REPORT;
        // The report object gets 0 to 50 and everything else, the box included, 100 to 900. The
        // copy therefore lies wholly outside the box, and the copying code must try to move it in.
        r->gui_left = report ? 0 : 100;
        r->gui_top = report ? 0 : 100;
        r->gui_right = report ? 50 : 900;
        r->gui_bottom = report ? 50 : 900;
    });
    EXPECT_EQ(sm_obj_copy_id(copy_id_of(s->boxes), copy_id_of(&report_object)), PR_E_OBJ_TYPE);
    EXPECT_EQ(events, (std::vector<int>{14, 15})) << "the copy was made, then deleted again";
    scr_window_hooks() = saved;
    // The static objects outlive the test, so their ids would stay registered. Releasing them
    // keeps later tests from finding them by id.
    pr_id_release_all(&report_object);
    pr_id_release_all(&report_copy);
}

// ---- Object lists ----------------------------------------------------------------------------

TEST_F(ObjCopyTest, ListsHandOutTheChildrenInWalkOrderAndEndThemselves) {
    ScreenRecord* s = push(ScreenBuilder("list", 24, 80).field("a", 1, 0, 4).box(2, 0, 5, 20).field("b", 7, 0, 4));
    // The children are a, the box and b, in the order in which they stand on the screen. Kinds are
    // mixed and not grouped together.
    const ObjectId list = sm_list_objects_start(copy_id_of(s));
    ASSERT_GT(list, 0);
    EXPECT_EQ(sm_list_objects_count(list), 3);
    EXPECT_EQ(sm_list_objects_next(list), copy_id_of(scr_field_of(s, 1)));
    EXPECT_EQ(sm_list_objects_next(list), copy_id_of(s->boxes));
    // The count is what is still to come, not the size of the list: three children less the two
    // handed out.
    EXPECT_EQ(sm_list_objects_count(list), 1);
    EXPECT_EQ(sm_list_objects_next(list), copy_id_of(scr_field_of(s, 2)));
    // -1 marks the end and also ends the list. From then on its id is unknown to both count and
    // next.
    EXPECT_EQ(sm_list_objects_next(list), -1);
    EXPECT_EQ(sm_list_objects_count(list), PR_E_OBJID) << "the list ended itself";
    EXPECT_EQ(sm_list_objects_next(list), PR_E_OBJID);
    // Ending a list that has already ended is answered with 0, so a caller may end it whether or
    // not it read to the last child.
    EXPECT_EQ(sm_list_objects_end(list), 0);
    EXPECT_EQ(sm_list_objects_start(99999), PR_E_OBJID);
    // A second list is ended before anything is read from it, to show that its id goes at once and
    // not just after the last child.
    const ObjectId ended = sm_list_objects_start(copy_id_of(s));
    EXPECT_EQ(sm_list_objects_end(ended), 0);
    EXPECT_EQ(sm_list_objects_count(ended), PR_E_OBJID);
}

TEST_F(ObjCopyTest, AScreensListHasItsGroupsWhereTheyBelong) {
    // A group with members comes just before its first member widget (a
    // selection group before a synchronised group); groups without members
    // come right after the screen, selection groups first.
    struct Case {
        const char* what;
        ScreenBuilder screen;
        // Each entry is the kind number, a colon and the name. In these cases 1 is a selection
        // group, 2 a widget and 8 a synchronised group.
        std::vector<std::string> want;
    };
    auto fields = [](int count) {
        ScreenBuilder b("groups", 24, 80);
        const char* names[] = {"a", "b", "c"};
        for (int i = 0; i < count; ++i) b.field(names[i], 2 + 2 * i, 0, 4);
        return b;
    };
    const Case cases[] = {
        {"two fields in a group", fields(2).group("g", GP_SINGLE, {1, 2}), {"1:g", "2:a", "2:b"}},
        {"a group of the second field only", fields(2).group("g", 0, {2}), {"2:a", "1:g", "2:b"}},
        {"a synchronised group of the last two", fields(3).sync_group("s", {2, 3}), {"2:a", "8:s", "2:b", "2:c"}},
        {"one field in both kinds of group", fields(2).group("g", 0, {1}).sync_group("s", {1, 2}),
         {"1:g", "8:s", "2:a", "2:b"}},
        {"groups without members", fields(1).sync_group("s", {}).group("g", 0, {}), {"1:g", "8:s", "2:a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* s = push(c.screen);
        std::vector<std::string> got;
        const ObjectId list = sm_list_objects_start(copy_id_of(s));
        ASSERT_GT(list, 0);
        EXPECT_EQ(sm_list_objects_count(list), static_cast<int>(c.want.size()));
        // Any answer that is not positive stops the loop, be it the -1 at the end or an error
        // code. Reading to the end also ends the list, so nothing has to be closed.
        for (ObjectId id = sm_list_objects_next(list); id > 0; id = sm_list_objects_next(list)) {
            void* child = pr_id_object(0, id);
            // Starts out empty, so an object without a name gives the kind and a colon and not
            // leftover characters.
            char name[32] = "";
            edit_text(obj_header(child)->ext, EDIT_CODE_NAME, name, sizeof name);
            got.push_back(std::to_string(obj_header(child)->kind) + ":" + name);
        }
        EXPECT_EQ(got, c.want);
        pop_all();
    }
}

TEST_F(ObjCopyTest, BackgroundRectanglesAreNoObjectsOfTheList) {
    // A background rectangle is kept as display texts of their own kind,
    // which the walk passes over: the list still holds the label alone.
    ScreenRecord* s = push(ScreenBuilder("background", 24, 80).label(3, 2, "Name"));
    ASSERT_EQ(sm_bkrect(2, 0, 3, 20, 0x400), 0);
    ASSERT_NE(s->texts->next, nullptr) << "the rectangle's rows are display texts";
    const ObjectId list = sm_list_objects_start(copy_id_of(s));
    ASSERT_GT(list, 0);
    EXPECT_EQ(sm_list_objects_count(list), 1);
    const ObjectId first = sm_list_objects_next(list);
    // The conditional keeps a null object from being read. In that case -1 stands in for the kind
    // and the check fails without ending the process.
    EXPECT_EQ(pr_id_object(0, first) != nullptr ? obj_header(pr_id_object(0, first))->kind : -1, OBJ_KIND_LABEL);
    // Only one child was read and the end not reached, so this list has not ended itself.
    sm_list_objects_end(list);
}

TEST_F(ObjCopyTest, TheChildrenOfEachKindOfParent) {
    //   a deck with cards k1 and k2, field f3 on card k1 and an inner deck on
    //   card k2 with card k4 holding field f5; a table view of v6 and v7; a
    //   synchronised group of s8 and s9; a plain box around f10; a grid column
    //   c11 last (it becomes an array of the grid's rows). The numbers in the
    //   names are the fields' numbers as declared; the built screen numbers
    //   its elements in screen order.
    ScreenBuilder b("kids", 24, 80);
    b.deck(1, 0, 12, 40).card("k1", "One").card("k2", "Two");
    // on_card takes the declared number of the card's field, not its place in the deck. So k1 is 1
    // and k2 is 2, but k4 is 4, because f3 was declared in between.
    b.field("f3", 3, 2, 6).on_card(1);
    b.deck(5, 2, 11, 30).on_card(2).card("k4", "Four");
    b.field("f5", 7, 4, 6).on_card(4);
    b.field("v6", 14, 0, 4).field("v7", 14, 5, 4).table_view("view", {6, 7});
    b.field("s8", 15, 0, 4).field("s9", 15, 5, 4).sync_group("sync", {8, 9});
    b.box(1, 50, 6, 70).field("f10", 3, 55, 6);
    b.field("c11", 19, 51, 6);
    b.grid(18, 50, 23, 79).grid_columns({11});
    ScreenRecord* s = push(b);
    // Looks fields up by name, since the numbers in the names no longer hold once the grid has
    // turned its column into an array.
    auto field = [s](const char* name) { return scr_field_by_name(name, s); };
    auto children = [&](void* parent) {
        std::vector<std::string> names;
        const ObjectId list = sm_list_objects_start(copy_id_of(parent));
        for (ObjectId id = sm_list_objects_next(list); id > 0; id = sm_list_objects_next(list)) {
            void* child = pr_id_object(0, id);
            // Only widgets have their name read, and a child of another kind adds an empty string.
            // An unexpected box or group would thus show up in the comparison. The list of card
            // k2, for example, holds k4 and f5 but no entry for the inner deck's box.
            char name[32] = "";
            if (obj_header(child)->kind == OBJ_KIND_WIDGET) edit_text(obj_header(child)->ext, EDIT_CODE_NAME, name, sizeof name);
            names.emplace_back(name);
        }
        return names;
    };
    BoxObject* grid = nullptr;
    BoxObject* deck = nullptr;
    BoxObject* plain = nullptr;
    for (BoxObject* x = s->boxes; x != nullptr; x = x->next) {
        if ((x->flags & BOX_GRID) != 0) grid = x;
        // There are two decks, and the first found is the outer one declared first. Without the
        // null test the inner deck would replace it and the expected names would be wrong.
        if ((x->flags & BOX_TAB_DECK) != 0 && deck == nullptr) deck = x;
        if ((x->flags & BOX_BOX) != 0) plain = x;
    }
    using Names = std::vector<std::string>;
    struct Case {
        const char* what;
        void* parent;
        Names want;
    };
    const Case cases[] = {
        {"grid", grid, {"c11"}},
        {"tab deck: its cards and what lies on them", deck, {"k1", "k2", "f3", "k4", "f5"}},
        {"tab card: directly and on nested decks", field("k2"), {"k4", "f5"}},
        {"table view", tv_first(s), {"v6", "v7"}},
        {"synchronised group", sync_group_of(field("s8")), {"s8", "s9"}},
        {"plain box", plain, {"f10"}},
        {"a field that is no card", field("f3"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A parent that was not found stops the test here, before its address is turned into an
        // id.
        ASSERT_NE(c.parent, nullptr);
        EXPECT_EQ(children(c.parent), c.want);
    }
    GroupRecord* empty = grp_new(s);
    const ObjectId list = sm_list_objects_start(copy_id_of(empty));
    EXPECT_EQ(sm_list_objects_next(list), -1) << "a group without members";
    grp_free(empty);
}


// ---- Probes of copying, deleting, rectangles and lists --------------------------------------

struct ObjProbe {
    const char* what;
    void (*check)(ObjCopyTest& t);
};

// Reads the list to its end, so the list cannot be used afterwards. A child whose id no longer
// leads to an object is shown as "?".
std::vector<std::string> child_kinds(ObjectId list) {
    std::vector<std::string> kinds;
    for (ObjectId id = sm_list_objects_next(list); id > 0; id = sm_list_objects_next(list)) {
        void* child = pr_id_object(0, id);
        kinds.push_back(child != nullptr ? std::to_string(obj_header(child)->kind) : "?");
    }
    return kinds;
}

// A presentation layer that gives every object a GUI rectangle of ten units a
// column and twenty a line, and records the moves it is told of.
std::vector<ObjRect> g_gui_moves;
int gui_control(int operation, int, void* data) {
    if (operation == XI_OBJ_RECT) {
        auto* r = static_cast<ObjRect*>(data);
        r->gui_left = static_cast<int16_t>(r->left * 10);
        r->gui_top = static_cast<int16_t>(r->top * 20);
        r->gui_right = static_cast<int16_t>(r->right * 10 + 9);
        r->gui_bottom = static_cast<int16_t>(r->bottom * 20 + 19);
        return 0;
    }
    // Stores the rectangle itself and not its address, so the probe can look at it after the call
    // that supplied the data has returned.
    if (operation == XI_OBJ_MOVED) g_gui_moves.push_back(*static_cast<ObjRect*>(data));
    return 0;
}

const ObjProbe kObjProbes[] = {
    {"a field below a box is moved up to end one line above its bottom",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(ScreenBuilder("below", 24, 80).box(5, 10, 10, 40).field("low", 15, 20, 4));
         FieldRecord* low = scr_field_of(s, 1);
         auto* copy = static_cast<FieldRecord*>(pr_id_object(0, sm_obj_copy_id(copy_id_of(s->boxes), copy_id_of(low))));
         ASSERT_NE(copy, nullptr);
         EXPECT_EQ(copy->elements[0].line, 9);
         EXPECT_EQ(copy->elements[0].column, 20);
     }},
    {"a field copied onto its screen stays where it fits and keeps no clashing name",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(ScreenBuilder("onto", 10, 40).field("f", 3, 5, 6));
         const ObjectId copy = sm_obj_copy_id(copy_id_of(s), copy_id_of(scr_field_of(s, 1)));
         ASSERT_GT(copy, 0);
         auto* widget = static_cast<FieldRecord*>(pr_id_object(0, copy));
         EXPECT_EQ(widget->elements[0].line, 3);
         EXPECT_EQ(widget->elements[0].column, 5);
         EXPECT_EQ(s->element_count, 2);
         // The source on the same screen still has the name "f", so the copy is left without one
         // instead of making the name ambiguous.
         EXPECT_EQ(edit_find(widget->header.ext, EDIT_CODE_NAME), nullptr);
     }},
    {"pairs outside the table: a screen onto a screen, a field onto a tab deck, a push button into a grid",
     [](ObjCopyTest& t) {
         ScreenBuilder b("pairs", 24, 80);
         b.deck(1, 0, 8, 40).card("one", "One");
         b.field("plain", 10, 0, 4).field("push", 11, 0, 4).widget(WT_PUSH_BUTTON);
         // A grid without columns is enough here, because the pair is refused for the kind of
         // widget before any column would matter.
         b.grid(14, 0, 20, 40);
         ScreenRecord* s = t.push(b);
         BoxObject* deck = nth_box(s, 0);
         BoxObject* grid = nth_box(s, 1);
         ASSERT_NE(grid, nullptr);
         EXPECT_EQ(sm_obj_copy_id(copy_id_of(s), copy_id_of(s)), PR_E_OBJ_TYPE);
         EXPECT_EQ(sm_obj_copy_id(copy_id_of(deck), copy_id_of(scr_field_by_name("plain", s))), PR_E_OBJ_TYPE);
         EXPECT_EQ(sm_obj_copy_id(copy_id_of(grid), copy_id_of(scr_field_by_name("push", s))), PR_E_OBJ_TYPE);
         EXPECT_EQ(sm_obj_copy_id(99999, copy_id_of(s)), PR_E_OBJID);
     }},
    {"a group copied onto a single-line field: the field joins the copy",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(ScreenBuilder("join", 24, 80)
                                      .field("a", 2, 0, 4)
                                      .field("b", 3, 0, 4)
                                      .group("choice", GP_SINGLE, {1})
                                      .field("loose", 6, 0, 4));
         // The table's groups start at index 1, so this is "choice", the only group declared.
         GroupRecord* group = s->groups[1];
         ASSERT_NE(group, nullptr);
         FieldRecord* loose = scr_field_by_name("loose", s);
         // The field is the target and the group the source. The result is a second group that has
         // loose as its member, and the id returned names that group, not the field.
         const ObjectId copy = sm_obj_copy_id(copy_id_of(loose), copy_id_of(group));
         ASSERT_GT(copy, 0);
         // The extension found is the start of a GroupMembership record, so the cast gives access
         // to its group pointer. A field in no group has no such extension, which the null check
         // catches first.
         auto* joined = reinterpret_cast<GroupMembership*>(ext_find(loose->header.ext, EXT_GROUP_MEMBER));
         ASSERT_NE(joined, nullptr);
         EXPECT_EQ(joined->group, pr_id_object(0, copy));
         EXPECT_EQ(obj_header(pr_id_object(0, copy))->kind, OBJ_KIND_GROUP);
     }},
    {"deleting by name: an unknown name, a field, the screen",
     [](ObjCopyTest& t) {
         pr_object_names_install();
         ScreenRecord* s = t.push(ScreenBuilder("byname", 24, 80).field("a", 1, 0, 4).field("b", 2, 0, 4));
         EXPECT_EQ(sm_obj_delete("nosuch"), PR_E_OBJECT);
         EXPECT_EQ(sm_obj_delete("a"), 0);
         EXPECT_EQ(s->element_count, 1);
         // With a gone, b has moved up from number 2 to number 1, and looking it up by name
         // already gives the new number.
         EXPECT_EQ(sm_n_fldno("b"), 1);
         // The part before the exclamation mark names the screen and the part after it the object
         // on that screen.
         EXPECT_EQ(sm_obj_delete("byname!b"), 0);
         EXPECT_EQ(s->element_count, 0);
     }},
    {"rectangles and extents by kind",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(ScreenBuilder("rects", 20, 60).label(2, 4, "Label").box(5, 6, 9, 30).field("w", 12, 3, 5).array(3));
         ObjRect r{};
         ASSERT_EQ(obj_rect(s->texts, &r), 1);
         // Read as left, top, right, bottom, with both ends included: "Label" has five characters
         // and starts at column 4, so it ends at 8. The builder's box takes its values in another
         // order, top, left, bottom, right.
         EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({4, 2, 8, 2}));
         ASSERT_EQ(obj_rect(s->boxes, &r), 1);
         EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({6, 5, 30, 9}));
         FieldRecord* w = scr_field_of(s, 1);
         ASSERT_EQ(obj_rect(w, &r), 1);
         // The rectangle of an array covers all its elements: three lines from 12 end at 14, and
         // five columns from 3 end at 7.
         EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({3, 12, 7, 14}));
         // A screen has no rectangle and gives 0, and its width is -1. Its right column and bottom
         // line do have answers, the size it was built with.
         EXPECT_EQ(obj_rect(s, &r), 0);
         EXPECT_EQ(obj_width(OBJ_KIND_SCREEN, s), -1);
         EXPECT_EQ(obj_right_column(OBJ_KIND_SCREEN, s), 60);
         EXPECT_EQ(obj_bottom_line(OBJ_KIND_SCREEN, s), 20);
         // Both edges count: 30 - 6 + 1 = 25 columns, and likewise 9 - 5 + 1 = 5 lines.
         EXPECT_EQ(obj_width(OBJ_KIND_BOX, s->boxes), 25);
         EXPECT_EQ(obj_height(OBJ_KIND_BOX, s->boxes), 5);
         EXPECT_EQ(obj_width(OBJ_KIND_LABEL, s->texts), 5);
         EXPECT_EQ(obj_height(OBJ_KIND_LABEL, s->texts), 1);
         EXPECT_EQ(obj_width(OBJ_KIND_WIDGET, w), 5);
         // The height of a widget is that of one element, although the array takes up three lines.
         // Code that needs the whole extent has to use the bottom line, 14 here.
         EXPECT_EQ(obj_height(OBJ_KIND_WIDGET, w), 1);
         EXPECT_EQ(obj_bottom_line(OBJ_KIND_WIDGET, w), 14);
         EXPECT_EQ(obj_top_line(OBJ_KIND_GROUP, w), -1);
     }},
    {"the last box that overlaps an area",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(ScreenBuilder("area", 24, 80).box(1, 1, 10, 40).box(3, 3, 6, 20).box(15, 0, 20, 10));
         EXPECT_EQ(box_find_in_rect(s, OBJ_BOX_ANY, 4, 4, 5, 5), nth_box(s, 1));
         EXPECT_EQ(box_find_in_rect(s, OBJ_BOX_ANY, 8, 30, 8, 35), nth_box(s, 0));
         EXPECT_EQ(box_find_in_rect(s, OBJ_BOX_ANY, 12, 50, 13, 60), nullptr);
     }},
    {"a copy carries the copy bookkeeping of its source",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(ScreenBuilder("carry", 24, 80).box(1, 1, 4, 10));
         // Four different numbers, so that values carried over in the wrong order would fail the
         // check as well as missing ones.
         const int32_t values[4] = {1, 2, 3, 4};
         ASSERT_TRUE(obj_copy_values_set(s->boxes, values));
         const ObjectId copy = sm_obj_copy_id(copy_id_of(s), copy_id_of(s->boxes));
         ASSERT_GT(copy, 0);
         int32_t got[4] = {};
         ASSERT_TRUE(obj_copy_values(pr_id_object(0, copy), got));
         EXPECT_EQ(std::vector<int32_t>(got, got + 4), std::vector<int32_t>(values, values + 4));
     }},
    {"lists: the application has no screen; the current-screen id lists the current screen",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(ScreenBuilder("cur", 24, 80).field("a", 1, 0, 4).label(3, 0, "L"));
         EXPECT_EQ(sm_list_objects_start(PR_APPLICATION), PR_E_OBJID);
         const ObjectId list = sm_list_objects_start(PR_CURSCREEN);
         ASSERT_GT(list, 0);
         EXPECT_EQ(child_kinds(list), (std::vector<std::string>{"2", "3"}));
         // The widget's id is valid in the registry but belongs to no list, and it is answered
         // like an unknown one.
         EXPECT_EQ(sm_list_objects_count(copy_id_of(scr_field_of(s, 1))), PR_E_OBJID) << "a widget is no list";
         EXPECT_EQ(sm_list_objects_end(123456), 0);
     }},
    {"a list is a snapshot: a deleted child's id is unknown, an added one is not in it",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(ScreenBuilder("snap", 24, 80).field("a", 1, 0, 4).field("b", 2, 0, 4));
         const ObjectId list = sm_list_objects_start(copy_id_of(s));
         ASSERT_GT(list, 0);
         // Both changes come after the list was started. One child goes and one is added, and the
         // count stays at the two ids taken at the start.
         ASSERT_EQ(sm_obj_delete_id(copy_id_of(scr_field_of(s, 2))), 0);
         ASSERT_GT(sm_obj_copy_id(copy_id_of(s), copy_id_of(scr_field_of(s, 1))), 0);
         EXPECT_EQ(sm_list_objects_count(list), 2);
         const ObjectId first = sm_list_objects_next(list);
         EXPECT_NE(pr_id_object(0, first), nullptr);
         const ObjectId second = sm_list_objects_next(list);
         // The list still hands out the id of the deleted field, but the id no longer leads to a
         // record. Callers have to test the object for null before using it.
         EXPECT_EQ(pr_id_object(0, second), nullptr);
         EXPECT_EQ(sm_list_objects_next(list), -1);
     }},
    {"yes-test of an occurrence by id",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(ScreenBuilder("yes", 24, 80).field("flag", 1, 0, 3).array(3).value(1, "y").value(2, "no").value(3, "Yes"));
         const ObjectId id = copy_id_of(scr_field_of(s, 1));
         // Occurrences count from 1. Both "y" and "Yes" are taken as yes, so neither the case of
         // the first letter nor the letters after it matter here.
         EXPECT_EQ(obj_is_yes(0, id, 1), 1);
         EXPECT_EQ(obj_is_yes(0, id, 2), 0);
         EXPECT_EQ(obj_is_yes(0, id, 3), 1);
         EXPECT_EQ(obj_is_yes(0, 99999, 1), 0);
     }},
    {"deleting a group by id takes it out of the group table and its members out of it",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(ScreenBuilder("grp", 24, 80)
                                      .field("a", 1, 0, 4)
                                      .field("b", 2, 0, 4)
                                      .group("first", 0, {1})
                                      .group("second", 0, {2}));
         // Two groups give a size of 3, because the size includes entry 0, which holds neither of
         // them.
         ASSERT_EQ(s->group_table_size, 3);
         GroupRecord* second = s->groups[2];
         EXPECT_EQ(sm_obj_delete_id(copy_id_of(s->groups[1])), 0);
         EXPECT_EQ(s->group_table_size, 2);
         EXPECT_EQ(s->groups[1], second);
         // The entry after the deleted one moves down, and the number stored in the group has to
         // follow its new index. Otherwise the record and the table would disagree.
         EXPECT_EQ(second->number, 1);
         EXPECT_EQ(ext_find(scr_field_of(s, 1)->header.ext, EXT_GROUP_MEMBER), nullptr);
     }},
    {"with the presentation layer: the copy is placed in its units and the move announced",
     [](ObjCopyTest& t) {
         ScreenRecord* s = t.push(ScreenBuilder("gui", 24, 80).box(5, 10, 10, 40).field("left", 6, 2, 5));
         FieldRecord* source = scr_field_of(s, 1);
         g_gui_moves.clear();
         // The hook is in place for the copy alone and is put back before the first ASSERT that
         // follows, so a failure cannot leave it active for the next probe.
         const ControlHook saved = xi_set_control_hook(gui_control);
         const ObjectId copy = sm_obj_copy_id(copy_id_of(s->boxes), copy_id_of(source));
         xi_set_control_hook(saved);
         ASSERT_GT(copy, 0);
         ASSERT_EQ(g_gui_moves.size(), 1u);
         const ObjRect& moved = g_gui_moves[0];
         EXPECT_EQ(moved.object, pr_id_object(0, copy));
         EXPECT_EQ(moved.kind, OBJ_KIND_WIDGET);
         EXPECT_EQ(moved.gui_left, 100) << "starts at the box's left edge";
         EXPECT_EQ(moved.gui_top, 120);
         EXPECT_EQ(moved.gui_right - moved.gui_left, 49);
     }},
};

TEST_F(ObjCopyTest, ProbesOfCopyDeleteRectanglesAndLists) {
    for (const ObjProbe& p : kObjProbes) {
        SCOPED_TRACE(p.what);
        p.check(*this);
        pop_all();
    }
}


}  // namespace
