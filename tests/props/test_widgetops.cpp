// Widget and group operations as the object functions use them: copies of
// widgets between screens and onto their own screen (names, values, arrays,
// synchronised groups, table views and selection groups), removing a widget
// and bringing the screen up to date, table views found, copied and deleted,
// finding objects by name and making unique names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/mouse.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "props/attrlist.h"
#include "props/widgetops.h"
#include "screens/fieldaccess.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "screens/splitter.h"
#include "screens/tableview.h"
#include "screens/widgetnew.h"
#include "sm_rw.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;
using ost_test::StackedScreens;

namespace {

std::string name_of(void* object) {
    char name[256];
    return edit_text(obj_header(object)->ext, EDIT_CODE_NAME, name, sizeof name) >= 0 ? name : "<none>";
}

std::string occurrence(ScreenRecord* screen, int field, int k) {
    char buffer[256] = "";
    return scr_o_getfield_on(buffer, screen, field, k) < 0 ? "<none>" : std::string(buffer);
}

// The names of a screen's table views in list order.
std::vector<std::string> view_names(ScreenRecord* screen) {
    std::vector<std::string> names;
    for (ScreenTableView* v = tv_first(screen); v != nullptr; v = v->next) names.push_back(name_of(v));
    return names;
}

// The field numbers of a table view's members in chain order.
std::vector<int> view_members(ScreenTableView* view) {
    std::vector<int> numbers;
    for (FieldRecord* m = view->first_member; m != nullptr;) {
        numbers.push_back(m->elements[0].field_number);
        // The link to the next member is in the widget's table view extension, not in the field
        // record. A member without that extension ends the walk.
        auto* link = reinterpret_cast<TableViewMember*>(ext_find(m->header.ext, EXT_TABLE_VIEW));
        m = link != nullptr ? link->next_member : nullptr;
    }
    return numbers;
}

// A screen with a field "total" (value 42) and a 3-element array "cols" in
// the synchronised group "rows" and the table view "orders".
ScreenBuilder source_screen() {
    // Returns the builder, so each test builds a screen of its own. "total" is element 1 and
    // "cols" covers 2 to 4, so {2} names the array by its first element. Occurrence 5 lies past
    // the three elements on display.
    ScreenBuilder b("source", 24, 80);
    b.field("total", 2, 5, 8).value(1, "42")
        .field("cols", 4, 5, 6).array(3).scrolling(20, 2).value(5, "five")
        .sync_group("rows", {2})
        .table_view("orders", {2});
    return b;
}

TEST(WidgetCopy, TheCopyKeepsItsNameOnlyWhereTheNameIsFree) {
    ScreenPtr source = source_screen().build();
    ScreenBuilder with_total("other", 24, 80);
    // The name is given to a box on purpose: a widget copy must give way to any kind of object
    // that already holds it.
    with_total.field("x", 1, 1, 3).box(10, 10, 12, 20).attr(EDIT_CODE_NAME, "total");
    ScreenPtr clashing = with_total.build();
    ScreenPtr free = ScreenBuilder("free", 24, 80).field("x", 1, 1, 3).build();
    FieldRecord* total = scr_field_of(source.get(), 1);
    const struct {
        const char* what;
        ScreenRecord* target;
        std::string name;
    } cases[] = {
        {"another screen with a box named total", clashing.get(), "<none>"},
        {"another screen without the name", free.get(), "total"},
        {"the template's own screen", source.get(), "<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the copy, because the new element must get the next number. On the source
        // screen, with 4 elements, the copy becomes number 5.
        const int before = c.target->element_count;
        FieldRecord* copy = fld_widget_copy(c.target, total);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(name_of(copy), c.name);
        EXPECT_EQ(copy->header.owner, c.target);
        // The copy's element gets the next field number and the value.
        EXPECT_EQ(c.target->element_count, before + 1);
        EXPECT_EQ(copy->elements[0].field_number, before + 1);
        // Goes from the number back to the record, which shows that the screen's element table
        // knows the copy too.
        EXPECT_EQ(scr_field_of(c.target, before + 1), copy);
        EXPECT_EQ(occurrence(c.target, before + 1, 1), "42");
        if (c.name != "<none>") {
            EXPECT_EQ(scr_field_by_name("total", c.target), copy);
        }
    }
    // The copy on the template's own screen stays nameless, so the name still leads to the
    // original widget.
    EXPECT_EQ(scr_field_by_name("total", source.get()), total);
}

TEST(WidgetCopy, ArraysKeepTheirScrollingSyncGroupAndTableView) {
    ScreenPtr source = source_screen().build();
    ScreenPtr target = ScreenBuilder("target", 24, 80).field("x", 1, 1, 3).build();
    FieldRecord* cols = scr_field_of(source.get(), 2);
    FieldRecord* first = fld_widget_copy(target.get(), cols);
    // The second copy shows what happens when the target already has the group and the view: it
    // must join them and not create another pair.
    FieldRecord* second = fld_widget_copy(target.get(), cols);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (FieldRecord* copy : {first, second}) {
        // Asserted before the scroll record is read; a copy that lost its scrolling would have
        // none.
        ASSERT_NE(copy->scroll, nullptr);
        EXPECT_EQ(copy->element_count, 3);
        EXPECT_EQ(copy->scroll->maximum, 20);
        EXPECT_EQ(copy->scroll->step, 2);
    }
    // Only three elements are on display, so finding "five" at occurrence 5 shows that the
    // scrolled data was copied as well.
    EXPECT_EQ(occurrence(target.get(), first->elements[0].field_number, 5), "five");
    // Both copies in the one group "rows" of the target.
    SyncGroup* rows = sync_group_find("rows", target.get());
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(sync_group_of(first), rows);
    EXPECT_EQ(sync_group_of(second), rows);
    // Nothing follows the first group, so both copies ended up in a single one.
    EXPECT_EQ(sync_group_first(target.get())->next, nullptr);
    // Both in the target's view "orders", the later copy first.
    ScreenTableView* orders = tv_find("orders", target.get());
    ASSERT_NE(orders, nullptr);
    // "x" is element 1, the first copy takes 2 to 4 and the second 5 to 7. Members are listed by
    // their first element with the newest in front, hence 5 before 2.
    EXPECT_EQ(view_members(orders), (std::vector<int>{5, 2}));
    EXPECT_EQ(view_names(target.get()), std::vector<std::string>{"orders"});
}

TEST(WidgetCopy, GroupMembersAndGroupCopies) {
    // "choice" (1-2) is a member of the group "colour".
    ScreenBuilder b("groups", 24, 80);
    b.field("choice", 2, 5, 6).array(2).widget(WT_RADIO_BUTTON).field("other", 8, 5, 6);
    ScreenPtr source = b.build();
    ScreenPtr target = ScreenBuilder("target", 24, 80).field("x", 1, 1, 3).build();
    GroupRecord* colour = grp_new_named(source.get(), "colour");
    ASSERT_NE(colour, nullptr);
    // One selection mode and one state bit, so that the copy on the other screen can show which of
    // the two it takes over.
    colour->flags = GP_SINGLE | GP_VALIDATED;
    ASSERT_EQ(grp_member_add(colour, scr_field_of(source.get(), 1)), 0);
    FieldRecord* choice = scr_field_of(source.get(), 1);

    // Twice onto the own screen: both copies in "colour"; twice onto another
    // screen: both in the one new group of that name.
    for (ScreenRecord* screen : {source.get(), target.get()}) {
        SCOPED_TRACE(screen->name);
        FieldRecord* a = fld_widget_copy(screen, choice);
        FieldRecord* c = fld_widget_copy(screen, choice);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(c, nullptr);
        GroupRecord* group = grp_find("colour", screen);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(grp_membership(a)->group, group);
        EXPECT_EQ(grp_membership(c)->group, group);
        // A new group takes the selection mode, not the state bits.
        if (screen == target.get()) {
            EXPECT_EQ(group->flags, GP_SINGLE);
        }
        // The size is one more than the number of groups: with "colour" alone it is 2, and
        // numbering starts at 1.
        EXPECT_EQ(screen->group_table_size, 2);
    }

    // Without reuse on the template's own screen: a new group named with the
    // stem "group"; the next one takes the next number.
    GroupRecord* fresh = grp_copy_to(source.get(), colour, 0, "colour");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(name_of(fresh), "group1");
    // "colour" is number 1, so the new group is number 2. It moves down when "colour" is deleted
    // below.
    EXPECT_EQ(fresh->number, 2);
    EXPECT_EQ(name_of(grp_copy(source.get(), colour, 0)), "group2");
    // A name another kind of object holds gives nothing.
    EXPECT_EQ(grp_copy_to(source.get(), colour, 1, "other"), nullptr);

    // Deleting a group closes its slot and renumbers the ones after it.
    grp_delete(colour);
    EXPECT_EQ(source->group_table_size, 3);
    EXPECT_EQ(fresh->number, 1);
    EXPECT_EQ(grp_membership(choice), nullptr);
    EXPECT_EQ(grp_find("colour", source.get()), nullptr);
}

TEST(WidgetRemove, FixingTheScreenRenumbersAndKeepsPushButtons) {
    // 1 "a", 2 "ok" and 4 "cancel" push buttons, 3 "note" a text field.
    ScreenBuilder b("buttons", 24, 80);
    b.field("a", 2, 5, 6).field("ok", 10, 5, 6).widget(WT_PUSH_BUTTON).field("note", 10, 12, 6)
        .field("cancel", 10, 20, 6).widget(WT_PUSH_BUTTON);
    // Both rows remove element 1, so each later number drops by one: 4 becomes 3. In the second
    // row the default is element 3, the text field, which the setter accepts but the fix clears to
    // 0.
    const struct {
        const char* what;
        int default_button, cancel_button;
        uint32_t default_after, cancel_after;
    } cases[] = {
        {"push buttons follow their elements", 2, 4, 1, 3},
        {"a text field is no button after the fix", 3, 4, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh for each row, since the removal changes the screen for good.
        ScreenPtr screen = b.build();
        ScreenRecord* s = screen.get();
        ASSERT_EQ(scr_default_button_set(s, c.default_button, 0), 0);
        ASSERT_EQ(scr_cancel_button_set(s, c.cancel_button, 0), 0);
        fld_remove(scr_field_of(s, 1));
        EXPECT_EQ(s->element_count, 3);
        // The numbers and buttons are checked only after this step, which brings the structure up
        // to date once a widget has gone.
        scr_fixup_structure(s);
        EXPECT_EQ(scr_fldno_by_name("ok", s), 1);
        EXPECT_EQ(scr_fldno_by_name("note", s), 2);
        EXPECT_EQ(scr_fldno_by_name("cancel", s), 3);
        EXPECT_EQ(scr_fldno_by_name("a", s), 0);
        EXPECT_EQ(s->default_button_field, c.default_after);
        EXPECT_EQ(s->cancel_button_field, c.cancel_after);
        // The stored attributes hold the new numbers.
        const uint8_t* cancel = edit_find(s->header.ext, EDIT_CODE_CANCEL_BUTTON);
        ASSERT_NE(cancel, nullptr);
        // The element number is stored in two bytes, high byte first, after the length and code
        // bytes.
        EXPECT_EQ(cancel[2] << 8 | cancel[3], 3);
        // A cleared default button has no number to compare, so the stored attribute is read only
        // where one remains.
        if (c.default_after != 0) {
            const uint8_t* item = edit_find(s->header.ext, EDIT_CODE_DEFAULT_BUTTON);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item[2] << 8 | item[3], static_cast<int>(c.default_after));
        }
    }
}

// A removed widget's elements are no longer where the mouse was: the last
// event and the click forget them, and keep an element of another field.
TEST(WidgetRemove, TheMouseForgetsTheElementsOfARemovedWidget) {
    ScreenPtr screen = ScreenBuilder("two", 24, 80).field("a", 2, 5, 6).array(2).field("b", 5, 5, 6).build();
    ScreenRecord* s = screen.get();
    // Both mouse states are shared by the whole process and are returned by reference. They are
    // saved here and put back at the end, so no pointer into this screen stays behind.
    const MouseLastEvent saved_event = mouse_last_event();
    const MouseClickState saved_click = mouse_click_state();
    FieldRecord* a = scr_field_of(s, 1);
    // The two states point at different elements of the array, so the removal has to match any
    // element of the widget and not just the first.
    mouse_last_event().element = &a->elements[1];
    mouse_click_state().element = &a->elements[0];
    fld_remove(a);
    EXPECT_EQ(mouse_last_event().element, nullptr);
    EXPECT_EQ(mouse_click_state().element, nullptr);
    // Looked up by name, because the removal has shifted the field numbers.
    ElementRecord* b = &scr_field_by_name("b", s)->elements[0];
    mouse_last_event().element = b;
    scr_fixup_structure(s);
    EXPECT_EQ(mouse_last_event().element, b);
    mouse_last_event() = saved_event;
    mouse_click_state() = saved_click;
}

TEST(WidgetRemove, RemovingTheLastWidgetLeavesNoElements) {
    ScreenPtr screen = ScreenBuilder("one", 24, 80).field("only", 2, 5, 6).array(3).scrolling(9).sync_group("g", {1})
                           .table_view("v", {1}).build();
    ScreenRecord* s = screen.get();
    fld_remove(scr_field_of(s, 1));
    // The sync group and the table view outlive their only member: both are still found by name
    // afterwards, with an empty member list.
    scr_fixup_structure(s);
    EXPECT_EQ(s->element_count, 0);
    // With no elements left the table itself is gone, not merely counted as empty.
    EXPECT_EQ(s->elements, nullptr);
    EXPECT_EQ(sync_group_find("g", s)->head, nullptr);
    EXPECT_EQ(tv_find("v", s)->first_member, nullptr);
}

TEST(TableViews, FindCopyAndDelete) {
    ScreenPtr bare = ScreenBuilder("bare", 24, 80).field("x", 1, 1, 3).build();
    // A screen without any table view gives null, just like one where the name is missing.
    EXPECT_EQ(tv_find("orders", bare.get()), nullptr);

    ScreenBuilder b("views", 24, 80);
    // Attribute 2 is set on "second" alone. It serves as a marker that tells a copied view from
    // one that was already there.
    b.field("a", 1, 1, 3).field("b", 2, 1, 3).field("c", 3, 1, 3).field("d", 4, 1, 3)
        .table_view("first", {1}).table_view("second", {2, 3}).attr(2, "low").table_view("third", {4});
    ScreenPtr screen = b.build();
    ScreenRecord* s = screen.get();
    ScreenTableView* second = tv_find("second", s);
    ASSERT_NE(second, nullptr);

    // Copied to a screen that has a view of the name: that view, unchanged.
    ScreenPtr other = ScreenBuilder("other", 24, 80).field("y", 1, 1, 3).table_view("second", {1}).build();
    ScreenTableView* existing = tv_find("second", other.get());
    // The view already on the target is returned as it stands: it takes neither the marker
    // attribute nor the members of the template.
    EXPECT_EQ(tv_find_or_copy(other.get(), second), existing);
    EXPECT_EQ(edit_find(existing->header.ext, 2), nullptr);
    EXPECT_EQ(view_members(existing), std::vector<int>{1});
    // To a screen without: a copy of the attributes, no members.
    ScreenTableView* copy = tv_find_or_copy(bare.get(), second);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(name_of(copy), "second");
    EXPECT_NE(edit_find(copy->header.ext, 2), nullptr);
    // Members belong to the source screen's widgets, so the copy starts with none.
    EXPECT_EQ(copy->first_member, nullptr);
    // A name that another kind of object holds gives nothing.
    ScreenPtr named_x = ScreenBuilder("n", 24, 80).field("second", 1, 1, 3).build();
    // The field "second" holds the name, so no view can be made under it, and the answer is null.
    EXPECT_EQ(tv_find_or_copy(named_x.get(), second), nullptr);
    EXPECT_EQ(tv_find_or_copy(bare.get(), nullptr), nullptr);

    // Deleting the middle one keeps the order of the others; its members lose
    // their membership.
    tv_delete(second);
    EXPECT_EQ(view_names(s), (std::vector<std::string>{"first", "third"}));
    for (int number : {2, 3}) {
        FieldRecord* member = scr_field_of(s, number);
        // Membership is recorded twice, in a widget flag and in an extension; both have to go.
        EXPECT_EQ(member->widget_flags & WIDGET_IN_TABLE_VIEW, 0);
        EXPECT_EQ(ext_find(member->header.ext, EXT_TABLE_VIEW), nullptr);
    }
    EXPECT_EQ(view_members(tv_find("third", s)), std::vector<int>{4});
}

TEST(ObjectNames, FindingAnObjectByName) {
    ScreenBuilder b("names", 24, 80);
    // "twin" names both a field and a box. The table below expects the widget, so fields are
    // looked at before boxes.
    b.field("f", 1, 1, 3).field("twin", 2, 1, 3).field("m", 3, 1, 3).array(2)
        .label(10, 1, "text").attr(EDIT_CODE_NAME, "l")
        .box(12, 1, 14, 10).attr(EDIT_CODE_NAME, "b")
        .box(15, 1, 17, 10).attr(EDIT_CODE_NAME, "twin")
        .table_view("t", {1})
        .sync_group("s", {3});
    ScreenPtr screen = b.build();
    ScreenRecord* s = screen.get();
    // This group is made on the finished screen, not by the builder, and must be found just the
    // same.
    GroupRecord* g = grp_new_named(s, "g");
    ASSERT_NE(g, nullptr);
    const struct {
        const char* name;
        int kind;   // -1 nothing
    } cases[] = {
        {"f", OBJ_KIND_WIDGET}, {"g", OBJ_KIND_GROUP},     {"t", OBJ_KIND_TABLE_VIEW}, {"b", OBJ_KIND_BOX},
        {"l", OBJ_KIND_LABEL},  {"s", OBJ_KIND_SYNC_GROUP}, {"twin", OBJ_KIND_WIDGET}, {"", -1},
        {"none", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void* object = scr_find_object(c.name, s);
        if (c.kind < 0) {
            EXPECT_EQ(object, nullptr);
            EXPECT_EQ(scr_name_used(c.name, s), 0);
        } else {
            ASSERT_NE(object, nullptr);
            // The kind in the common header is enough to tell which object was found, whatever its
            // record type.
            EXPECT_EQ(obj_header(object)->kind, c.kind);
            EXPECT_EQ(scr_name_used(c.name, s), 1);
        }
    }
    EXPECT_EQ(scr_find_object("f", nullptr), nullptr);
}

// After the screen's own objects the report writer is asked, then the
// frameset's splitters and panes.
TEST(ObjectNames, TheReportWriterIsAskedBeforeTheFrameset) {
    ScreenBuilder b("names", 24, 80);
    b.field("f", 1, 1, 3);
    ScreenPtr screen = b.build();
    // Static because the hooks are lambdas without captures: they can reach static locals, but not
    // ordinary ones.
    static ScreenObject report_object{};
    static ScreenObject frameset_object{};
    static std::vector<std::string> asked;
    // The list survives the test body, so it is emptied first in case the test runs more than once
    // in a process.
    asked.clear();
    const auto saved_rw = rw_event_hook;
    rw_event_hook = [](int event, int, void* data) -> int {
        // The hook receives other events as well and answers those with 0 without recording them.
        if (event != RW_EV_FIND) return 0;
        asked.push_back("report");
        auto* request = static_cast<RwFindRequest*>(data);
        // The answer goes into the request. For a name it does not know the hook leaves the result
        // alone, and the search moves on.
        if (std::string(request->name) == "both") request->result = &report_object;
        return 0;
    };
    const SplitterHook saved_splitter = splitter_hook_set([](int code, int, void* data) -> int {
        if (code != SPL_FIND) return 0;
        asked.push_back("frameset");
        auto* request = static_cast<SplitterFindArgs*>(data);
        // Answers "both" as well, although the report writer should get there first. If the order
        // were reversed, the wrong object would come back.
        if (std::string(request->name) == "both" || std::string(request->name) == "pane") request->found = &frameset_object;
        return 0;
    });
    EXPECT_EQ(scr_find_object("both", screen.get()), &report_object);
    // Only "report" was recorded: once it has an answer, the splitter hook is not called at all.
    EXPECT_EQ(asked, (std::vector<std::string>{"report"}));
    asked.clear();
    EXPECT_EQ(scr_find_object("pane", screen.get()), &frameset_object);
    EXPECT_EQ(asked, (std::vector<std::string>{"report", "frameset"}));
    EXPECT_EQ(obj_header(scr_find_object("f", screen.get()))->kind, OBJ_KIND_WIDGET);
    // The hooks are global, so the earlier ones go back in for later tests.
    rw_event_hook = saved_rw;
    splitter_hook_set(saved_splitter);
}

TEST(ObjectNames, UniqueNames) {
    // The number is the lowest free one counted from 1, not one past the highest: with only
    // "group2" taken the answer is "group1".
    const struct {
        const char* what;
        std::vector<std::string> taken;
        const char* want;
    } cases[] = {
        {"nothing taken", {}, "group1"},
        {"group1 taken", {"group1"}, "group2"},
        {"group1 and group2 taken", {"group2", "group1"}, "group3"},
        {"group2 alone taken", {"group2"}, "group1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("unique", 24, 80);
        int line = 1;
        // Each taken name becomes a field on a line of its own.
        for (const std::string& name : c.taken) b.field(name, line++, 1, 3);
        ScreenPtr screen = b.build();
        EXPECT_STREQ(scr_unique_name(screen.get(), "group"), c.want);
    }
}

TEST(ObjectNames, NameScan) {
    const std::string n31(31, 'n');
    const std::string n32(32, 'n');
    // The result is 0 only when the whole text is a name. Otherwise it is 1, and the pointer shows
    // where the name stopped: for "total[2]" that is offset 5, the bracket. A name may have 31
    // characters; at 32 the pointer is not set.
    const struct {
        std::string text;
        int result;
        size_t rest;   // offset of the rest pointer; npos when not set
    } cases[] = {
        {n31, 0, 31},
        {n32, 1, std::string::npos},
        {"total", 0, 5},
        {"total[2]", 1, 5},
        {"my_name2 x", 1, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as null for each row, so that a pointer left unset can be recognised.
        const char* rest = nullptr;
        EXPECT_EQ(txt_name_scan(c.text.c_str(), &rest), c.result);
        if (c.rest == std::string::npos) {
            EXPECT_EQ(rest, nullptr);
        } else {
            EXPECT_EQ(rest, c.text.c_str() + c.rest);
        }
    }
}

TEST(ObjectNames, CurrentFieldNumber) {
    // With no screen on the stack the answer is 0, and it stays 0 for a screen that has no current
    // element yet.
    EXPECT_EQ(sm_getcurno(), 0);
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("cur", 24, 80).field("a", 1, 1, 3).field("b", 2, 1, 3).array(2).build());
    EXPECT_EQ(sm_getcurno(), 0);
    // The table index starts at 0 and field numbers at 1, so index 2 is the second element of "b",
    // number 3.
    s->current_element = s->elements[2];
    EXPECT_EQ(sm_getcurno(), 3);
}


// A short check with its description; the loop test at the end prints the description with any
// failure.
struct WidgetOpProbe {
    const char* what;
    void (*check)();
};

const WidgetOpProbe kWidgetOpProbes[] = {
    {"the built-in template: one element of length 1, attribute 7, widget type 0, the next field number",
     [] {
         ScreenPtr screen = ScreenBuilder("tmpl", 24, 80).field("a", 1, 1, 3).build();
         FieldRecord* made = fld_widget_new_default(screen.get());
         ASSERT_NE(made, nullptr);
         EXPECT_EQ(made->element_count, 1);
         EXPECT_EQ(made->length, 1);
         EXPECT_EQ(made->widget_type, 0);
         // Only the low 16 bits are compared; whatever the upper bits hold is left out of this
         // check.
         EXPECT_EQ(made->elements[0].display_attribute & 0xFFFF, 7u);
         EXPECT_EQ(made->elements[0].field_number, 2);
         EXPECT_EQ(screen->element_count, 2);
         EXPECT_EQ(made->header.owner, screen.get());
     }},
    {"removing the current widget and the default button's widget leaves neither",
     [] {
         ScreenPtr screen = ScreenBuilder("cur", 24, 80)
                                .field("a", 1, 1, 3)
                                .field("ok", 3, 1, 4).widget(WT_PUSH_BUTTON)
                                .build();
         ScreenRecord* s = screen.get();
         s->current_element = scr_element_of(s, 1);
         ASSERT_EQ(scr_default_button_set(s, 2, 0), 0);
         // Fetched before the first removal, since "ok" might no longer be found under number 2
         // afterwards.
         FieldRecord* ok = scr_field_of(s, 2);
         fld_remove(scr_field_of(s, 1));
         EXPECT_EQ(s->current_element, nullptr);
         fld_remove(ok);
         // No scr_fixup_structure call comes before this, so fld_remove alone must have cleared
         // the button.
         EXPECT_EQ(s->default_button_field, 0u);
         EXPECT_EQ(s->element_count, 0);
     }},
    {"storing the buttons writes attribute 13 and 21 as {6, code, number, second number}",
     [] {
         ScreenPtr screen = ScreenBuilder("btn", 24, 80)
                                .field("ok", 3, 1, 4).widget(WT_PUSH_BUTTON)
                                .field("no", 3, 8, 4).widget(WT_PUSH_BUTTON)
                                .build();
         ScreenRecord* s = screen.get();
         // The fields are written directly and not through the setters, so the attributes read
         // below can only come from scr_buttons_store.
         s->default_button_field = 1;
         s->default_button_occurrence = 0;
         s->cancel_button_field = 2;
         s->cancel_button_occurrence = 3;
         scr_buttons_store(s);
         const uint8_t* d = edit_find(s->header.ext, EDIT_CODE_DEFAULT_BUTTON);
         const uint8_t* c = edit_find(s->header.ext, EDIT_CODE_CANCEL_BUTTON);
         ASSERT_NE(d, nullptr);
         ASSERT_NE(c, nullptr);
         // Six bytes in all: the length, the code, then two numbers of two bytes each, high byte
         // first. Field 1 with occurrence 0 becomes 0, 1, 0, 0; the cancel button's 2 and 3 become
         // 0, 2, 0, 3.
         EXPECT_EQ(std::vector<int>(d, d + 6), (std::vector<int>{6, EDIT_CODE_DEFAULT_BUTTON, 0, 1, 0, 0}));
         EXPECT_EQ(std::vector<int>(c, c + 6), (std::vector<int>{6, EDIT_CODE_CANCEL_BUTTON, 0, 2, 0, 3}));
     }},
    {"detaching a group's members takes their membership records",
     [] {
         ScreenPtr screen = ScreenBuilder("g", 24, 80)
                                .field("a", 1, 1, 3)
                                .field("b", 2, 1, 3)
                                .field("c", 3, 1, 3)
                                .group("g", 0, {1, 2})
                                .build();
         ScreenRecord* s = screen.get();
         GroupRecord* g = grp_find("g", s);
         ASSERT_NE(g, nullptr);
         grp_detach_members(g);
         // Runs over "c" too, which was never a member, so all three fields must end in the same
         // state.
         for (int n = 1; n <= 3; ++n) {
             EXPECT_EQ(grp_membership(scr_field_of(s, n)), nullptr) << n;
             EXPECT_EQ(scr_field_of(s, n)->widget_flags & WIDGET_IN_GROUP, 0) << n;
         }
     }},
    {"a unique name skips the names every kind of object holds",
     [] {
         ScreenPtr screen = ScreenBuilder("u", 24, 80)
                                .field("item1", 1, 1, 3)
                                .box(3, 0, 5, 10).attr(EDIT_CODE_NAME, "item2")
                                .label(7, 0, "x").attr(EDIT_CODE_NAME, "item3")
                                .build();
         // A field, a box and a label hold 1 to 3, so a search that looked at fields alone would
         // stop at "item2".
         EXPECT_STREQ(scr_unique_name(screen.get(), "item"), "item4");
     }},
};

TEST(WidgetOps, ProbesOfTemplatesRemovalButtonsAndGroups) {
    for (const WidgetOpProbe& p : kWidgetOpProbes) {
        SCOPED_TRACE(p.what);
        p.check();
    }
}

}  // namespace
