// Object identifiers: registries, fixed ids, screens and widgets by number and
// name, release with the object, conversion and text names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>

#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/ldb.h"
#include "screens/screenrec.h"
#include "sm_ldb.h"
#include "sm_screen.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;
using ost_test::StackedScreens;

namespace {

// Exercises the object ids that pr_id_assign hands out in registries 0 to 2 and the calls that
// turn an id, a number or a name back into an object. orders_screen supplies the common fixture,
// and the tests rely on its numbering: "customer" is field 1, the nameless field is 2 and the
// "items" array holds elements 3 to 5. Tests that use current-screen ids first push a screen onto
// StackedScreens, because those ids find nothing without one. The rows of kIdProbes each set up
// their own objects and are run by the last test.
ScreenPtr orders_screen() {
    return ScreenBuilder("orders.scr")
        .field("customer", 1, 10, 20)
        .field("", 2, 10, 5)
        .field("items", 4, 10, 8).array(3)
        .label(1, 1, "Customer")
        .attr(EDIT_CODE_NAME, "caption")
        .box(0, 0, 10, 40)
        .attr(EDIT_CODE_NAME, "frame")
        .build();
}

}  // namespace

TEST(ObjectId, AnIdIsStableWhileTheObjectLivesAndIndependentPerRegistry) {
    ScreenPtr screen = orders_screen();
    FieldRecord* widget = scr_field_of(screen.get(), 1);
    // The first call makes the id and a second one for the same record must return it, not a new
    // number. pr_id_of_record then goes from record to id, and pr_id_object from id back to
    // record.
    const ObjectId c_id = pr_id_assign(0, OBJ_KIND_WIDGET, widget);
    ASSERT_GT(c_id, 0);
    EXPECT_EQ(pr_id_assign(0, OBJ_KIND_WIDGET, widget), c_id);
    EXPECT_EQ(pr_id_of_record(0, widget), c_id);
    EXPECT_EQ(pr_id_object(0, c_id), widget);

    // Registry 1 numbers on its own: its id names the widget there, and the
    // widget's registry-0 id is not looked up in registry 1.
    const ObjectId zel_id = pr_id_assign(1, OBJ_KIND_WIDGET, widget);
    ASSERT_GT(zel_id, 0);
    EXPECT_EQ(pr_id_object(1, zel_id), widget);
    // The first argument of pr_id_convert is the registry wanted and the second the one the id
    // comes from, so the two calls here are each other's reverse.
    EXPECT_EQ(pr_id_convert(1, 0, c_id), zel_id);
    EXPECT_EQ(pr_id_convert(0, 1, zel_id), c_id);
    const ObjectId other = pr_id_assign(0, OBJ_KIND_WIDGET, scr_field_of(screen.get(), 2));
    EXPECT_NE(other, c_id);
    // pr_id_lookup only reports an id that is already there. Had it assigned one the way
    // pr_id_assign does, registry 2 would answer with a positive number.
    EXPECT_EQ(pr_id_lookup(2, OBJ_KIND_WIDGET, widget), PR_E_OBJECT);  // none made in registry 2
}

TEST(ObjectId, AnIdOfADeletedObjectIsUnknownAndNotGivenAgain) {
    // Collects each number handed out while the screen lives, so that the checks after the inner
    // block can show that they are all dead and stay retired.
    std::set<ObjectId> old_ids;
    ObjectId element_id = 0;
    {
        ScreenPtr screen = orders_screen();
        // Goes by element, not by widget: elements 3, 4 and 5 share the "items" record, so
        // pr_id_assign returns the same id for them and the set keeps it once.
        for (int n = 1; n <= screen->element_count; ++n) old_ids.insert(pr_id_assign(0, OBJ_KIND_WIDGET, scr_field_of(screen.get(), n)));
        old_ids.insert(pr_id_assign(0, OBJ_KIND_SCREEN, screen.get()));
        // PR_ID_ELEMENT is a flag added to the registry argument. On its own it means registry 0,
        // and it yields an element id, a different number from the widget id of the same record.
        element_id = pr_id_assign(PR_ID_ELEMENT, OBJ_KIND_WIDGET, scr_field_of(screen.get(), 3));
        old_ids.insert(element_id);
        // A box taken out and freed on its own loses its id at once.
        BoxObject* box = screen->boxes;
        const ObjectId box_id = pr_id_assign(0, OBJ_KIND_BOX, box);
        // The box leaves the screen's list before it is freed, so the screen does not still hold
        // it when its own turn comes at the end of the block.
        ASSERT_EQ(scr_box_unlink(box), 0);
        scr_box_free(box);
        // Checked while the screen is still alive, which shows that freeing the box itself drops
        // the id.
        EXPECT_EQ(pr_id_object(0, box_id), nullptr);
        old_ids.insert(box_id);
    }
    for (ObjectId id : old_ids) EXPECT_EQ(pr_id_find(0, id), nullptr) << id;
    ScreenPtr again = orders_screen();
    for (int n = 1; n <= again->element_count; ++n) {
        // The new records may lie at the addresses of the freed ones. An id tied to the bare
        // address would come back here, so each number must be absent from the old set.
        EXPECT_EQ(old_ids.count(pr_id_assign(0, OBJ_KIND_WIDGET, scr_field_of(again.get(), n))), 0u);
    }
}

TEST(ObjectId, FixedIds) {
    // The application: the same fixed object in every registry, named "*".
    for (int registry = 0; registry < 3; ++registry) {
        // Registries 0, 1 and 2 must all know the application without a preceding pr_id_assign.
        ObjIdNode* node = pr_id_find(registry, PR_APPLICATION);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->kind, OBJ_KIND_APPLICATION);
        EXPECT_EQ(node->object, pr_id_application_object());
    }
    EXPECT_EQ(sm_prop_id_app(), PR_APPLICATION);
    EXPECT_STREQ(pr_id_name(0, PR_APPLICATION), "*");
    // Assigning the application object returns its fixed id in place of a fresh number, in
    // registry 1 as well.
    EXPECT_EQ(pr_id_assign(1, OBJ_KIND_APPLICATION, pr_id_application_object()), PR_APPLICATION);
    // The mail system is unknown until mail registers it; PR_SCREEN_OR_LDB never names an object.
    EXPECT_EQ(pr_id_find(0, PR_MAIL_SYSTEM), nullptr);
    EXPECT_EQ(pr_id_find(0, PR_SCREEN_OR_LDB), nullptr);
    // Without a current screen the current-screen ids are unknown.
    EXPECT_EQ(pr_id_find(0, PR_CURSCREEN), nullptr);
}

TEST(ObjectId, TheCurrentScreenIdsBecomeTheScreensOrdinaryId) {
    StackedScreens stack;
    ScreenRecord* screen = stack.push(orders_screen());
    // Looking up PR_CURSCREEN gives the node of the screen itself. Its id is an ordinary one, no
    // larger than PR_MAX_OBJID, so it goes on naming this screen when another becomes current.
    ObjIdNode* node = pr_id_find(0, PR_CURSCREEN);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->object, screen);
    EXPECT_LT(node->id, PR_MAX_OBJID + 1);
    EXPECT_EQ(pr_id_find(0, PR_CURSCREEN_OR_LDB), node);
    EXPECT_EQ(pr_id_screen(0, PR_CURSCREEN), screen);
    // The name "@current" takes the same path and ends at the same id.
    EXPECT_EQ(sm_prop_id_screen("@current", 0), node->id);
}

TEST(ObjectId, ScreensByPlaceOnTheStack) {
    StackedScreens stack;
    ScreenRecord* base = stack.push(ScreenBuilder("base").build());
    ScreenRecord* middle = stack.push(ScreenBuilder("middle").build());
    ScreenRecord* top = stack.push(ScreenBuilder("top").build());
    struct Case {
        int number;
        ScreenRecord* want;
    };
    // Positive numbers count from the bottom of the stack, starting at 1; 0 is the top and
    // negative numbers count down from it. With three screens -1 is "middle" and -2 "base", while
    // 4 and -3 fall just outside.
    const Case cases[] = {{1, base}, {2, middle}, {3, top}, {0, top}, {-1, middle}, {-2, base}, {4, nullptr}, {-3, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const ObjectId id = sm_prop_id_screen_num(c.number);
        if (c.want == nullptr) {
            // A place outside the stack gives the error code in place of an id.
            EXPECT_EQ(id, PR_E_OBJECT);
        } else {
            EXPECT_EQ(pr_id_object(0, id), c.want);
        }
    }
    // pr_id_screen reads negative numbers in the same way, but answers with the record, or with
    // null when the place does not exist.
    EXPECT_EQ(pr_id_screen(0, -1), middle);
    EXPECT_EQ(pr_id_screen(0, -5), nullptr);
}

TEST(ObjectId, ScreensByNameIgnoreDirectoryExtensionAndCase) {
    StackedScreens stack;
    ScreenRecord* lower = stack.push(ScreenBuilder("/apps/Orders.scr").build());
    ScreenRecord* upper = stack.push(ScreenBuilder("orders").build());
    // Both names reduce to "orders". The search starts at the top of the stack and the second
    // argument says how many matches to pass over: 0 gives the upper screen, 1 the lower, and 2
    // finds no third.
    EXPECT_EQ(pr_id_object(0, sm_prop_id_screen("ORDERS.SCR", 0)), upper);
    EXPECT_EQ(pr_id_object(0, sm_prop_id_screen("orders", 1)), lower);
    EXPECT_EQ(sm_prop_id_screen("orders", 2), PR_E_OBJECT);
    EXPECT_EQ(sm_prop_id_screen("invoices", 0), PR_E_OBJECT);
}

TEST(ObjectId, WidgetsAndElementsByNumberAndName) {
    StackedScreens stack;
    ScreenRecord* screen = stack.push(orders_screen());
    // An element number is enough to name the widget: 4 lies inside "items", so the id belongs to
    // the whole array and equals the one found by name below.
    const ObjectId widget = sm_prop_id_widget_num(PR_CURSCREEN, 4);  // second element of "items"
    const ObjectId element = sm_prop_id_element_num(PR_CURSCREEN, 4);
    ASSERT_GT(widget, 0);
    ASSERT_GT(element, 0);
    EXPECT_NE(widget, element);
    EXPECT_EQ(pr_id_object(0, widget), scr_field_of(screen, 3));
    // Both ids lead to the same field record; what sets them apart is the PR_ID_ELEMENT flag on
    // the node.
    EXPECT_EQ(pr_id_object(0, element), scr_field_of(screen, 3));
    EXPECT_EQ(pr_id_find(0, element)->flags & PR_ID_ELEMENT, PR_ID_ELEMENT);
    EXPECT_EQ(sm_prop_id_widget(PR_CURSCREEN, "items"), widget);
    EXPECT_EQ(sm_prop_id_element(PR_CURSCREEN, "items"), element);
    // An element id converts to the widget's own id when the widget is asked for.
    EXPECT_EQ(pr_id_convert(0, PR_ID_ELEMENT, element), widget);
    // Without the flag in the second argument an element id stays an element id, and within one
    // registry that is the same number.
    EXPECT_EQ(pr_id_convert(0, 0, element), element);

    // Element numbers run from 1 to element_count, so with the five elements here both 0 and 6 are
    // refused.
    EXPECT_EQ(sm_prop_id_element_num(PR_CURSCREEN, 0), PR_E_OBJECT);
    EXPECT_EQ(sm_prop_id_element_num(PR_CURSCREEN, screen->element_count + 1), PR_E_OBJECT);
    EXPECT_EQ(sm_prop_id_widget(PR_CURSCREEN, "nothing"), PR_E_OBJECT);
    EXPECT_EQ(sm_prop_id_widget(PR_CURSCREEN, "@current"), PR_E_OBJECT);  // no current field
    // Labels and boxes by name; they have no elements.
    EXPECT_EQ(pr_id_object(0, sm_prop_id_widget(PR_CURSCREEN, "frame")), screen->boxes);
    EXPECT_EQ(pr_id_object(0, sm_prop_id_widget(PR_CURSCREEN, "caption")), screen->texts);
    // The name exists, but an element id needs a widget with elements, so a box is refused where
    // the widget call above accepts it.
    EXPECT_EQ(sm_prop_id_element(PR_CURSCREEN, "frame"), PR_E_OBJECT);
    // The "@current" lookup failed earlier because the screen had no current element. Setting the
    // pointer directly is enough to make it answer.
    screen->current_element = scr_element_of(screen, 1);
    EXPECT_EQ(pr_id_object(0, sm_prop_id_widget(PR_CURSCREEN, "@current")), scr_field_of(screen, 1));
    // Full object names go through the calculator's reference parser.
    pr_object_names_install();
    EXPECT_EQ(pr_id_object(0, sm_prop_id("orders!customer")), scr_field_of(screen, 1));
    EXPECT_EQ(pr_id_object(0, sm_prop_id("#2")), scr_field_of(screen, 2));
    EXPECT_EQ(sm_prop_id("orders!nothing"), PR_E_OBJECT);
    // The reference has to use up the whole text; a dangling operator makes it an error even
    // though "customer" itself exists.
    EXPECT_EQ(sm_prop_id("customer +"), PR_E_OBJECT);
}

TEST(ObjectId, TextNamesOfObjects) {
    StackedScreens stack;
    ScreenRecord* orders = stack.push(orders_screen());
    const ObjectId nameless = pr_id_assign(0, OBJ_KIND_WIDGET, scr_field_of(orders, 2));
    const ObjectId named = pr_id_assign(0, OBJ_KIND_WIDGET, scr_field_of(orders, 1));
    const ObjectId box = pr_id_assign(0, OBJ_KIND_BOX, orders->boxes);
    const ObjectId screen = pr_id_assign(0, OBJ_KIND_SCREEN, orders);
    // A widget without a name is written as "#" and its field number, the same form that
    // sm_prop_id reads back.
    EXPECT_STREQ(pr_id_name(0, nameless), "#2");  // the current screen: no prefix
    EXPECT_STREQ(pr_id_name(0, screen), "orders.scr");

    // With another screen on top "orders.scr" is no longer current, so from here on the names of
    // its objects carry the screen name and "!" in front.
    stack.push(ScreenBuilder("other").build());
    EXPECT_STREQ(pr_id_name(0, nameless), "orders.scr!#2");
    EXPECT_STREQ(pr_id_name(0, named), "orders.scr!customer");
    EXPECT_STREQ(pr_id_name(0, box), "orders.scr!frame");
    EXPECT_STREQ(pr_id_name(0, screen), "orders.scr");  // screens are never prefixed
    // An id that names nothing gives a null text, and the reason is left for pr_id_last_error.
    EXPECT_EQ(pr_id_name(0, 0x7000000), nullptr);
    EXPECT_EQ(pr_id_last_error(), PR_E_OBJECT);
}

TEST(ObjectId, ReleasingAnIdDropsOnlyThatNode) {
    ScreenPtr screen = orders_screen();
    FieldRecord* widget = scr_field_of(screen.get(), 1);
    const ObjectId c_id = pr_id_assign(0, OBJ_KIND_WIDGET, widget);
    const ObjectId zel_id = pr_id_assign(1, OBJ_KIND_WIDGET, widget);
    // Release works on one registry's node and not on the object: registry 1 still finds the
    // widget under its own id.
    pr_id_release(0, c_id);
    EXPECT_EQ(pr_id_find(0, c_id), nullptr);
    EXPECT_EQ(pr_id_object(1, zel_id), widget);
    // Releasing the fixed application id has no effect, so it can still be found afterwards.
    pr_id_release(0, PR_APPLICATION);
    EXPECT_NE(pr_id_find(0, PR_APPLICATION), nullptr);
    // A new id for the same object is a new number.
    EXPECT_NE(pr_id_assign(0, OBJ_KIND_WIDGET, widget), c_id);
}

TEST(ObjectId, TheMailSystemOnceRegistered) {
    ScreenObject mail{OBJ_KIND_MAIL, nullptr, nullptr};
    // The registered object is a local of this test, so the registration must not outlast it.
    // Clearing it also brings back the state in which FixedIds expects PR_MAIL_SYSTEM to be
    // unknown.
    pr_id_mail_system_set(&mail);
    ObjIdNode* node = pr_id_find(2, PR_MAIL_SYSTEM);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->object, &mail);
    // Like the application, the mail object gets its fixed id from pr_id_assign and not a new
    // number.
    EXPECT_EQ(pr_id_assign(0, OBJ_KIND_MAIL, &mail), PR_MAIL_SYSTEM);
    pr_id_mail_system_set(nullptr);
    EXPECT_EQ(pr_id_find(2, PR_MAIL_SYSTEM), nullptr);
}

namespace {

// One self-contained check. The text becomes the trace of a failure, and the function is a lambda
// without captures, so a row cannot share locals with another one.
struct IdProbe {
    const char* what;
    void (*check)();
};

// A local data block "blk" with the field "held", active while the row runs.
struct ActiveBlock {
    // Declared first and therefore destroyed last, after the destructor body has moved the process
    // out of this directory.
    ost_test::TempDir dir;
    // A zero first byte records that getcwd failed; the destructor then leaves the working
    // directory as it is.
    char saved_cwd[4096] = "";
    // Stays at -1 when the setup stops early. Users check that it is above 0, and the destructor
    // unloads only in that case.
    int handle = -1;
    // The order matters: the old directory is saved, the screen file written, and only then does
    // the process move there, so that the block can be loaded by its bare name.
    ActiveBlock() {
        if (getcwd(saved_cwd, sizeof saved_cwd) == nullptr) saved_cwd[0] = 0;
        ScreenBuilder("blk").field("held", 1, 1, 8).write(dir, "blk.scr");
        if (chdir(dir.path().c_str()) != 0) return;
        ldb_hooks_install();
        handle = sm_ldb_load("blk");
        if (handle > 0) sm_ldb_h_state_set(handle, LDB_ACTIVE, 1);
    }
    // Runs after a failed ASSERT in a probe too, so the block and the changed directory do not
    // reach the next row.
    ~ActiveBlock() {
        if (handle > 0) sm_ldb_h_unload(handle);
        if (saved_cwd[0] != 0 && chdir(saved_cwd) != 0) ADD_FAILURE() << "cwd";
    }
};

const IdProbe kIdProbes[] = {
    {"a widget of an active local data block is found through PR_CURSCREEN_OR_LDB only",
     [] {
         ActiveBlock block;
         ASSERT_GT(block.handle, 0);
         StackedScreens stack;
         ScreenRecord* s = stack.push(orders_screen());
         // "held" is not on the current screen, so the search goes on to the active block. Its
         // owner is the block's own screen record, the one ldb_find_by_handle returns.
         const ObjectId held = sm_prop_id_widget(PR_CURSCREEN_OR_LDB, "held");
         ASSERT_GT(held, 0);
         ScreenRecord* owner = pr_id_owner_screen0(held);
         ASSERT_NE(owner, nullptr);
         EXPECT_EQ(owner, ldb_find_by_handle(block.handle));
         EXPECT_EQ(sm_prop_id_widget(PR_CURSCREEN, "held"), PR_E_OBJECT);
         // The current screen's own field still wins.
         EXPECT_EQ(pr_id_object(0, sm_prop_id_widget(PR_CURSCREEN_OR_LDB, "customer")), scr_field_of(s, 1));
         EXPECT_EQ(pr_id_object(0, pr_id_ldb_screen0("blk")), owner);
     }},
    {"PR_SCREEN_OR_LDB names no object",
     [] {
         StackedScreens stack;
         stack.push(orders_screen());
         // "customer" is on the current screen, so the refusal comes from the screen id and not
         // from a missing widget.
         EXPECT_EQ(sm_prop_id_widget(PR_SCREEN_OR_LDB, "customer"), PR_E_OBJECT);
         EXPECT_EQ(sm_prop_id_widget_num(PR_SCREEN_OR_LDB, 1), PR_E_OBJECT);
         EXPECT_EQ(pr_id_screen(0, PR_SCREEN_OR_LDB), nullptr);
     }},
    {"an element id by name is only a widget's: a box name gives none",
     [] {
         StackedScreens stack;
         ScreenRecord* s = stack.push(orders_screen());
         EXPECT_EQ(pr_id_widget_name(PR_ID_ELEMENT, PR_CURSCREEN, "frame"), PR_E_OBJECT);
         const ObjectId element = pr_id_widget_name(PR_ID_ELEMENT, PR_CURSCREEN, "items");
         ASSERT_GT(element, 0);
         EXPECT_EQ(pr_id_object(0, element), scr_field_of(s, 3));
     }},
    {"an element id converts to an element id of another registry",
     [] {
         ScreenPtr screen = orders_screen();
         FieldRecord* widget = scr_field_of(screen.get(), 3);
         const ObjectId element0 = pr_id_assign(PR_ID_ELEMENT, OBJ_KIND_WIDGET, widget);
         // Converting between registries keeps the kind of id: the element id from registry 0
         // becomes an element id in registry 1, made for the same record.
         const ObjectId element1 = pr_id_convert(1, 0, element0);
         ASSERT_GT(element1, 0);
         ObjIdNode* node = pr_id_find(1, element1);
         ASSERT_NE(node, nullptr);
         EXPECT_EQ(node->flags & PR_ID_ELEMENT, PR_ID_ELEMENT);
         EXPECT_EQ(node->object, widget);
         // Asking for the widget itself from an element id.
         const ObjectId widget1 = pr_id_convert(1, PR_ID_ELEMENT, element0);
         EXPECT_EQ(pr_id_find(1, widget1)->flags & PR_ID_ELEMENT, 0);
         EXPECT_EQ(pr_id_convert(1, 0, 0x7000000), PR_E_OBJECT);
     }},
    {"a screen id must name a screen; an unknown one names none",
     [] {
         StackedScreens stack;
         ScreenRecord* s = stack.push(orders_screen());
         const ObjectId widget = pr_id_assign(0, OBJ_KIND_WIDGET, scr_field_of(s, 1));
         // pr_id_screen does not climb from a widget to its screen. That step belongs to
         // pr_id_owner_screen_id0, checked below.
         EXPECT_EQ(pr_id_screen(0, widget), nullptr);
         EXPECT_EQ(sm_prop_id_widget(widget, "customer"), PR_E_OBJECT);
         EXPECT_EQ(pr_id_screen(0, 0), s);
         EXPECT_EQ(pr_id_owner_screen_id0(widget), pr_id_assign(0, OBJ_KIND_SCREEN, s));
     }},
    {"without a current screen the current-screen names find nothing",
     [] {
         EXPECT_EQ(sm_prop_id_screen("@current", 0), PR_E_OBJECT);
         EXPECT_EQ(sm_prop_id_screen_num(0), PR_E_OBJECT);
         EXPECT_EQ(sm_prop_id_widget_num(PR_CURSCREEN, 1), PR_E_OBJECT);
     }},
    {"the most recently found id goes to the front of its registry",
     [] {
         ScreenPtr screen = orders_screen();
         const ObjectId older = pr_id_assign(2, OBJ_KIND_WIDGET, scr_field_of(screen.get(), 1));
         const ObjectId newer = pr_id_assign(2, OBJ_KIND_WIDGET, scr_field_of(screen.get(), 2));
         // Returning 1 stops the walk at its first node, and pr_id_walk passes that 1 on, so the
         // datum ends up holding the id at the front of the registry.
         auto first_id = [](int, ObjIdNode* node, void* datum) {
             *static_cast<ObjectId*>(datum) = node->id;
             return 1;
         };
         ObjectId front = 0;
         EXPECT_EQ(pr_id_walk(2, first_id, &front), 1);
         EXPECT_EQ(front, newer);
         // The lookup itself reorders the list: "older" was behind "newer" and must now be the
         // first node the walk meets.
         ASSERT_NE(pr_id_find(2, older), nullptr);
         pr_id_walk(2, first_id, &front);
         EXPECT_EQ(front, older);
     }},
    {"names: a nameless box and display text have none; a group off the current screen is prefixed",
     [] {
         StackedScreens stack;
         ScreenRecord* s = stack.push(ScreenBuilder("form")
                                          .field("a", 1, 1, 4)
                                          .group("choice", 0, {1})
                                          .box(3, 0, 6, 10)
                                          .label(8, 0, "Text")
                                          .build());
         const ObjectId box = pr_id_assign(0, OBJ_KIND_BOX, s->boxes);
         const ObjectId label = pr_id_assign(0, OBJ_KIND_LABEL, s->texts);
         EXPECT_EQ(pr_id_name(0, box), nullptr);
         EXPECT_EQ(pr_id_last_error(), PR_E_OBJECT);
         // The label shows "Text", but display text is not a name, so it gets no more of an answer
         // than the nameless box.
         EXPECT_EQ(pr_id_name(0, label), nullptr);
         // Groups are found by the widget call as well, although they are not field records.
         const ObjectId group = sm_prop_id_widget(PR_CURSCREEN, "choice");
         ASSERT_GT(group, 0);
         EXPECT_STREQ(pr_id_name(0, group), "choice");
         stack.push(ScreenBuilder("other").build());
         EXPECT_STREQ(pr_id_name(0, group), "form!choice");
     }},
    {"an @id text carries the exported id and comes back as the asked registry's id",
     [] {
         StackedScreens stack;
         ScreenRecord* s = stack.push(orders_screen());
         pr_object_names_install();
         FieldRecord* widget = scr_field_of(s, 1);
         const ObjectId c = pr_id_assign(0, OBJ_KIND_WIDGET, widget);
         // The number in the text is a registry 0 id. Parsing it for registry 1 must give that
         // registry's id for the same widget, not the number that was written.
         const std::string text = "@id(" + std::to_string(c) + ")";
         EXPECT_EQ(sm_prop_id(text.c_str()), c);
         const ObjectId zel = pr_id_parse(1, text.c_str());
         ASSERT_GT(zel, 0);
         EXPECT_EQ(pr_id_object(1, zel), widget);
         EXPECT_EQ(sm_prop_id((text + " x").c_str()), PR_E_OBJECT) << "text left over";
     }},
};

}  // namespace

TEST(ObjectId, ProbesOfLookupsConversionAndNames) {
    for (const IdProbe& p : kIdProbes) {
        SCOPED_TRACE(p.what);
        // A failed ASSERT leaves only the lambda it stands in, so the remaining rows still run.
        p.check();
    }
}
