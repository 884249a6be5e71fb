// Presentation arrays through the screen manager's control operations and
// the passes that make and show pending arrays: what each operation answers,
// what it leaves pending and which driver operations it sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "pi/piarray.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/pihooks.h"
#include "pi/xifield.h"
#include "props/attrlist.h"
#include "screens/screenrec.h"
#include "support/piarray_fixture.h"

namespace {

using ost_test::PiArrayFixture;
using ost_test::ScreenBuilder;

// Walks the next links until null, so an empty list counts 0. The tests use it to prove that a
// field queued twice still has one node.
int count_nodes(const PiListNode* list) {
    int n = 0;
    for (; list != nullptr; list = list->next) ++n;
    return n;
}

// The using declarations make these members public because the case lambdas reach them through an
// ArrayControlTest reference. The test body belongs to a derived class, and protected access
// through a base reference would not compile there.
class ArrayControlTest : public PiArrayFixture {
public:
    using PiArrayFixture::fake;
    using PiArrayFixture::field;
    using PiArrayFixture::form;

protected:
    // Puts back the hook that the initializer of saved_hook_ replaced, so that later tests do not
    // run with this one installed.
    ~ArrayControlTest() override { xi_set_control_hook(saved_hook_); }
    // Lets one test body run many cases. It tears down the current screen while screen and form
    // are still set, then pops it and blanks both, so the next open starts from nothing. After the
    // last case googletest calls TearDown again, on this emptied state.
    void reset() {
        TearDown();
        stack.pop();
        screen = nullptr;
        form = PiForm{};
        fake.clear_log();
    }
    // The initializer has a side effect: it installs pi_control_dispatch while the fixture object
    // is being built, before SetUp runs, and keeps the previous hook for the destructor.
    ControlHook saved_hook_ = xi_set_control_hook(pi_control_dispatch);
};

// Every row runs on its own freshly opened screen: open, make the array if asked, clear the log,
// act, compare the answer, check what is left, reset. Rows therefore do not depend on each other's
// order.
TEST_F(ArrayControlTest, ControlOperationsOnAFieldsArray) {
    struct Case {
        const char* what;
        std::function<ScreenBuilder()> screen;
        bool made;  // field 1's array made before the operation
        std::function<int(ArrayControlTest&)> act;
        int rc;
        // May be null, for rows where the answer alone is the result.
        std::function<void(ArrayControlTest&)> check;
    };
    // Three occurrences give the array three displays, which is why destroying it is expected to
    // send three widget destroys but a single array release.
    auto text = [] { return ScreenBuilder("t").field("name", 2, 2, 10).array(3); };
    // A scrolling list box with 4 rows on screen, used by the rows for the grid repaint and for
    // the visible row count.
    auto list = [] {
        ScreenBuilder b("l");
        b.field("list", 2, 2, 10).array(4).widget(WT_LIST_BOX).scrolling(20);
        return b;
    };
    const std::vector<Case> cases = {
        {"3328 puts the field once on the pending arrays", text, false,
         [](ArrayControlTest& t) {
             // The first answer is dropped on purpose. The row is about the second request for the
             // same field, which must also answer 0 without adding a node.
             pi_control_dispatch(PI_CTL_ARRAY_CREATE, 0, t.field(1));
             return pi_control_dispatch(PI_CTL_ARRAY_CREATE, 0, t.field(1));
         },
         0, [](ArrayControlTest& t) { EXPECT_EQ(count_nodes(t.form.pending_arrays), 1); }},
        {"3328 waits for the form's window", text, false,
         [](ArrayControlTest& t) {
             // The window bit is off just for the call and is set again before the check and the
             // teardown. The operation still answers 0 although nothing is queued.
             t.form.state &= ~PI_FORM_WINDOW;
             const int rc = pi_control_dispatch(PI_CTL_ARRAY_CREATE, 0, t.field(1));
             t.form.state |= PI_FORM_WINDOW;
             return rc;
         },
         0, [](ArrayControlTest& t) { EXPECT_EQ(t.form.pending_arrays, nullptr); }},
        {"3329 with 0 destroys the widgets and queues nothing", text, true,
         [](ArrayControlTest& t) { return pi_control_dispatch(PI_CTL_ARRAY_CHANGED, 0, t.field(1)); }, 0,
         [](ArrayControlTest& t) {
             EXPECT_EQ(pi_field_array(t.field(1)), nullptr);
             EXPECT_EQ(t.form.pending_arrays, nullptr);
             EXPECT_EQ(t.fake.calls_of(PI_OP_WIDGET_DESTROY).size(), 3U);
             EXPECT_EQ(t.fake.calls_of(PI_OP_ARRAY_RELEASE).size(), 1U);
         }},
        {"3329 with 1 destroys and queues the field again", text, true,
         [](ArrayControlTest& t) { return pi_control_dispatch(PI_CTL_ARRAY_CHANGED, 1, t.field(1)); }, 0,
         [](ArrayControlTest& t) {
             EXPECT_EQ(pi_field_array(t.field(1)), nullptr);
             // The array itself is gone at this point; the one pending node is what lets a later
             // create pass make it again.
             EXPECT_EQ(count_nodes(t.form.pending_arrays), 1);
         }},
        {"3333 destroys and queues the field again", text, true,
         [](ArrayControlTest& t) { return pi_control_dispatch(PI_CTL_ARRAY_RECREATE, 0, t.field(1)); }, 0,
         [](ArrayControlTest& t) {
             EXPECT_EQ(pi_field_array(t.field(1)), nullptr);
             EXPECT_EQ(count_nodes(t.form.pending_arrays), 1);
         }},
        {"3331 without an array", text, false,
         [](ArrayControlTest& t) { return pi_control_dispatch(PI_CTL_ARRAY_GEOMETRY, 0, t.field(1)); }, -2,
         nullptr},
        {"3336 queues option 10 on the field's first display", text, true,
         [](ArrayControlTest& t) {
             // The operation asks the driver about the option, so the fake needs an answer ready.
             // The loop forgets it after the case, or it would carry over into the next rows.
             t.fake.answer(PI_OP_WIDGET_OPTION_QUERY, 1);
             return pi_control_dispatch(PI_CTL_ARRAY_VSCROLL, 0, t.field(1));
         },
         0,
         [](ArrayControlTest& t) {
             PiArray* a = pi_field_array(t.field(1));
             ASSERT_NE(a, nullptr);
             EXPECT_NE(pi_update_find(&a->displays[0], PI_UPD_OPTION_10), nullptr);
         }},
        {"3337 queues option 11 on the field's first display", text, true,
         [](ArrayControlTest& t) {
             t.fake.answer(PI_OP_WIDGET_OPTION_QUERY, 1);
             return pi_control_dispatch(PI_CTL_ARRAY_HSCROLL, 0, t.field(1));
         },
         0,
         [](ArrayControlTest& t) {
             PiArray* a = pi_field_array(t.field(1));
             ASSERT_NE(a, nullptr);
             EXPECT_NE(pi_update_find(&a->displays[0], PI_UPD_OPTION_11), nullptr);
         }},
        {"3340 without a made widget", list, true,
         [](ArrayControlTest& t) {
             // Hides the widget by clearing the display's driver data during the call, which makes
             // the operation answer -17. The pointer is put back so that the teardown meets the
             // display as it was made.
             PiArray* a = pi_field_array(t.field(1));
             void* kept = a->displays[0].driver_data;
             a->displays[0].driver_data = nullptr;
             const int rc = pi_control_dispatch(PI_CTL_ARRAY_GRID_REPAINT, 0, t.field(1));
             a->displays[0].driver_data = kept;
             return rc;
         },
         -17, nullptr},
        {"3340 queues a grid repaint", list, true,
         [](ArrayControlTest& t) { return pi_control_dispatch(PI_CTL_ARRAY_GRID_REPAINT, 0, t.field(1)); }, 0,
         [](ArrayControlTest& t) {
             EXPECT_NE(pi_update_find(&pi_field_array(t.field(1))->displays[0], PI_UPD_GRID_REPAINT), nullptr);
         }},
        {"3334 of an option menu shows no rows", [] {
             ScreenBuilder b("o");
             b.field("pick", 2, 2, 10).widget(WT_OPTION_MENU);
             return b;
         },
         true, [](ArrayControlTest& t) { return pi_control_dispatch(PI_CTL_ARRAY_VISIBLE_ROWS, 6, t.field(1)); }, 0,
         nullptr},
        {"3334 of a list box by the row height's low 16 bits", list, true,
         [](ArrayControlTest& t) {
             // The answer already held is dropped first so that this one is used. 0x70020 has
             // 0x20, or 32, in its low 16 bits, and with that height the argument 10 gives 5.
             // Taken whole it would be 458784, so the upper half must be masked off.
             t.fake.forget(PI_OP_WIDGET_ROW_HEIGHT);
             t.fake.answer(PI_OP_WIDGET_ROW_HEIGHT, 0x70020);
             return pi_control_dispatch(PI_CTL_ARRAY_VISIBLE_ROWS, 10, t.field(1));
         },
         5, nullptr},
        {"3334 of a list box whose row height is unknown", list, true,
         [](ArrayControlTest& t) {
             // 0x70000 is not zero as a whole, but its low 16 bits are. The height then counts as
             // unknown and the argument 10 comes back unchanged instead of being divided by zero.
             t.fake.forget(PI_OP_WIDGET_ROW_HEIGHT);
             t.fake.answer(PI_OP_WIDGET_ROW_HEIGHT, 0x70000);
             return pi_control_dispatch(PI_CTL_ARRAY_VISIBLE_ROWS, 10, t.field(1));
         },
         10, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.screen());
        if (c.made) make(1);
        // Opening the screen and making the array also send driver operations. Clearing here
        // leaves the operation under test alone in the log, which the exact call counts rely on.
        fake.clear_log();
        EXPECT_EQ(c.act(*this), c.rc);
        if (c.check) c.check(*this);
        fake.forget(PI_OP_WIDGET_OPTION_QUERY);
        reset();
    }
}

// Follows two fields through the whole sequence: the control operation queues them, the create
// pass makes their arrays without showing them, and the show pass shows them and empties the
// queue.
TEST_F(ArrayControlTest, PendingArraysAreMadeHiddenThenShownOncePerWidget) {
    ScreenBuilder b("p");
    b.field("name", 2, 2, 10).array(3).field("list", 6, 2, 10).array(4).widget(WT_LIST_BOX).scrolling(20);
    open(b);
    ASSERT_EQ(pi_control_dispatch(PI_CTL_ARRAY_CREATE, 0, field(1)), 0);
    // The list box is field 4 because the three occurrences of the first array take numbers 1 to
    // 3.
    ASSERT_EQ(pi_control_dispatch(PI_CTL_ARRAY_CREATE, 0, field(4)), 0);
    EXPECT_EQ(pi_form_create_pending_arrays(&form), 2);
    ASSERT_NE(pi_field_array(field(1)), nullptr);
    EXPECT_EQ(pi_array_is_shown(pi_field_array(field(1))), 0);
    // Cleared between the two passes so that the show operations read below come from the show
    // pass.
    fake.clear_log();
    pi_form_show_pending_arrays(&form);
    EXPECT_EQ(form.pending_arrays, nullptr);
    EXPECT_NE(pi_array_is_shown(pi_field_array(field(1))), 0);
    EXPECT_NE(pi_array_is_shown(pi_field_array(field(4))), 0);
    std::vector<void*> shown;
    for (const auto& c : fake.calls_of(PI_OP_WIDGET_SHOW_UNLESS_HIDDEN)) shown.push_back(c.data);
    PiArray* text = pi_field_array(field(1));
    PiArray* lb = pi_field_array(field(4));
    // Both lists are sorted because the order of showing does not matter. Comparing whole vectors
    // still catches a widget shown twice, since the extra entry would make them differ in length.
    std::sort(shown.begin(), shown.end());
    // Three displays for the text array but one for the list box, whose 4 rows share a single
    // widget.
    std::vector<void*> want{&text->displays[0], &text->displays[1], &text->displays[2], &lb->displays[0]};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(shown, want);
}

TEST_F(ArrayControlTest, AccessorsFindTheArrayFromItsDisplayFieldAndForm) {
    open(ScreenBuilder("acc").field("name", 2, 2, 10).array(2).field("other", 6, 2, 10));
    PiArray* a = make(1);
    // The first argument tells what kind of object the pointer is: here 2 goes with a display, 4
    // with a field or a screen. A kind that does not fit the pointer, such as 3 with a field,
    // gives null.
    EXPECT_EQ(pi_object_of(2, &a->displays[1]), a);
    EXPECT_EQ(pi_object_of(4, field(1)), a);
    EXPECT_EQ(pi_object_of(4, screen), &form);
    EXPECT_EQ(pi_object_of(3, field(1)), nullptr);
    EXPECT_EQ(pi_form_of(1, a), &form);
    EXPECT_EQ(pi_form_of(2, &a->displays[1]), &form);
    // From the form the last argument picks the field, so field 1 leads to the first display. From
    // a display the pointer is enough and 0 is passed.
    EXPECT_EQ(pi_display_driver_data(3, &form, 1), a->displays[0].driver_data);
    EXPECT_EQ(pi_display_driver_data(2, &a->displays[1], 0), a->displays[1].driver_data);
    // Starts at 7 so that the 0 expected at the end proves that the query wrote it.
    int32_t lines = 7;
    PiArrayAttrQuery q{PI_ARRAY_Q_LINES, &lines, 3, &form, 3};
    EXPECT_EQ(pi_array_attr(&q), -2) << "field 3 has no array";
    // Field 2 is the second occurrence of the first array, so it leads to that array although it
    // is not its first field.
    q.field_number = 2;
    EXPECT_EQ(pi_array_attr(&q), 0);
    EXPECT_EQ(lines, 0);
}

TEST_F(ArrayControlTest, AFieldsDisplayAttributeChangeDoesWhatItsSubCodeNeeds) {
    struct Case {
        const char* what;
        bool card;      // field 1 is a tab card
        int sub_code;
        bool kept;      // the array stays (else it is made again)
        int addin;      // the add-in attribute written back, 0 none
        const char* addin_text;
        uint32_t pending;  // the form's pending work afterwards
        int entry;      // an update kind on the first display, -1 none
    };
    // Read a row as: apply the sub code, then compare what remains. Sub code 16, for example, must
    // keep the array, leave add-in attribute 42 reading "32", set both layout bits and put nothing
    // on the first display.
    const Case cases[] = {
        {"the height asks for a layout", false, 13, true, 0, nullptr, PI_PENDING_LAYOUT, PI_UPD_GEOMETRY},
        {"the start row is stored in pixels", false, 16, true, 42, "32", PI_PENDING_LAYOUT | PI_PENDING_RELAYOUT, -1},
        {"the spacing is stored in pixels", false, 17, true, 43, "0", PI_PENDING_LAYOUT | PI_PENDING_RELAYOUT, -1},
        {"an anchor lays out again", false, 18, true, 0, nullptr, PI_PENDING_LAYOUT | PI_PENDING_RELAYOUT, -1},
        {"flag 159 lays out again", false, 159, true, 0, nullptr, PI_PENDING_LAYOUT | PI_PENDING_RELAYOUT, -1},
        {"a minimum size needs nothing more", false, 62, true, 0, nullptr, 0, -1},
        {"growing needs nothing more", false, 157, true, 0, nullptr, 0, -1},
        {"the widget type makes the widgets again", false, 257, false, 0, nullptr, 0, -1},
        {"a tab card's active picture sends its text again", true, 28, true, 0, nullptr, 0, PI_UPD_FULL_TEXT},
        {"a tab card ignores other changes", true, 4, true, 0, nullptr, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("attrs");
        if (c.card) {
            b.deck(1, 0, 20, 60).card("a", "A");
        } else {
            b.field("name", 2, 2, 10);
        }
        open(b);
        PiArray* a = make(1);
        ASSERT_NE(a, nullptr);
        // Opening and making may have left work of their own, so the bits are cleared and the
        // comparison below sees just what the change added.
        form.pending = 0;
        pi_array_attr_changed(a, c.sub_code);
        // Compares addresses only. When the array is not kept, a may already be freed and must not
        // be dereferenced, which is why the branches below test c.kept before using it.
        EXPECT_EQ(pi_field_array(field(1)) == a, c.kept);
        // addin_text is null in rows that name no attribute, so the comparison must be skipped for
        // them.
        if (c.addin != 0) {
            EXPECT_EQ(ost_test::addin_attr(&field(1)->header, c.addin), c.addin_text);
        }
        EXPECT_EQ(form.pending, c.pending);
        if (c.kept && c.entry >= 0) {
            EXPECT_NE(pi_update_find(&a->displays[0], c.entry), nullptr);
        } else if (c.kept) {
            // Proves that no update of any kind was queued, which also relies on make leaving the
            // display's update list empty.
            EXPECT_EQ(a->displays[0].updates, nullptr);
        } else {
            EXPECT_EQ(count_nodes(form.pending_arrays), 1);
        }
        reset();
    }
}

}  // namespace
