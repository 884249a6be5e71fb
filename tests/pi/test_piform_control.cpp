// Presentation forms through the screen manager's control operations: what
// each form operation answers, which requests it queues and which pending
// work it marks, for a form with a window; and the full refresh that waits
// for pending box objects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "pi/piarray.h"
#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pihooks.h"
#include "pi/pidisplay.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "screens/screenrec.h"
#include "support/fakepidriver.h"
#include "support/fakepiforms.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiForms;
using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

// Looks the form up from its screen, the way a caller holding only the screen would reach it.
PiForm* form_on(ScreenRecord* screen) { return pi_form_of(10, screen); }

// The code under test works through process-wide state: the control hook, the driver option flags
// and the display switch. The fixture saves these on the way in and puts them back in TearDown, so
// a test may change them freely without affecting the next one.
class FormControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        // Some cases below set or clear bit 8 of these flags, so the whole word is saved.
        options_ = pi_globals().driver_options->flags;
    }
    void TearDown() override {
        pi_globals().driver_options->flags = options_;
        // These two are reset to 0, not to a saved value, so a test can't leave them set for the
        // next form created.
        pi_globals().next_form_plain = 0;
        pi_globals().next_form_centred = 0;
        msg_no_display = previous_no_display_;
        // Also undoes the recording hooks that two of the tests install over the dispatcher.
        xi_set_control_hook(saved_hook_);
    }

    FakePiDriver fake_;
    // Takes fake_ in its initialiser, so it must stay declared after it: members are built in
    // declaration order and destroyed in reverse.
    FakePiForms forms_{fake_};
    // The initialiser does two jobs: it installs the real dispatcher and keeps the hook that was
    // there before. It runs at construction, so the dispatcher is in place before SetUp.
    ControlHook saved_hook_ = xi_set_control_hook(pi_control_dispatch);
    int previous_no_display_ = 0;
    int32_t options_ = 0;
};

// A form whose window exists, with nothing queued or pending.
PiForm* opened_form(ScreenRecord* s) {
    PiForm* form = pi_form_new(s);
    // The bit is set by hand and no open pass runs, so operations see an existing window without
    // any having been created.
    form->state |= PI_FORM_WINDOW;
    // Drops whatever creation marked, so a test can compare pending with an exact value.
    form->pending = 0;
    return form;
}

// Every case gets its own screen and form, so queued requests and pending bits can't carry over.
// The driver options do carry over, which is why each 779 case sets or clears bit 8 itself.
TEST_F(FormControlTest, FormOperationsAnswerQueueAndMark) {
    struct Case {
        const char* what;
        // Receives the screen as the operation's data and the form for preparing its state first.
        std::function<int(ScreenRecord*, PiForm*)> act;
        int rc;
        // Listed in ascending order of kind, the order in which the check below collects them.
        std::vector<int> queued;  // request kinds queued for the form
        uint32_t pending;
    };
    const std::vector<Case> cases = {
        {"771 a window that exists", [](ScreenRecord* s, PiForm*) { return pi_control_dispatch(771, 0, s); }, 1, {}, 0},
        {"791 a window that exists", [](ScreenRecord* s, PiForm*) { return pi_control_dispatch(791, 0, s); }, 1, {}, 0},
        {"771 a form without window",
         [](ScreenRecord* s, PiForm* f) {
             // Takes back the bit opened_form set; the same 771 then answers 0 instead of 1.
             f->state &= ~PI_FORM_WINDOW;
             return pi_control_dispatch(771, 0, s);
         },
         0, {}, 0},
        {"781 the title", [](ScreenRecord* s, PiForm*) { return pi_control_dispatch(781, 0, s); }, 0,
         {PI_REQ_ATTRS}, PI_PENDING_TITLE},
        {"785 the style", [](ScreenRecord* s, PiForm*) { return pi_control_dispatch(785, 0, s); }, 0,
         {PI_REQ_ATTRS}, PI_PENDING_STYLE},
        {"786 the 3-D look", [](ScreenRecord* s, PiForm*) { return pi_control_dispatch(786, 0, s); }, 0,
         {PI_REQ_ATTRS}, PI_PENDING_3D},
        {"780 a show cancels a queued hide",
         [](ScreenRecord* s, PiForm* f) {
             // The hide is queued first, so an expected list holding only the show proves that the
             // hide was removed.
             pi_update_request_add(f, PI_REQ_HIDE);
             return pi_control_dispatch(780, 0, s);
         },
         0, {PI_REQ_SHOW}, 0},
        {"779 without the hide option", [](ScreenRecord* s, PiForm*) {
             pi_globals().driver_options->flags &= ~8;
             return pi_control_dispatch(779, 0, s);
         },
         0, {}, 0},
        {"779 with the hide option cancels a queued show",
         [](ScreenRecord* s, PiForm* f) {
             pi_globals().driver_options->flags |= 8;
             pi_update_request_add(f, PI_REQ_SHOW);
             return pi_control_dispatch(779, 0, s);
         },
         0, {PI_REQ_HIDE}, 0},
        {"779 while the display is held",
         [](ScreenRecord* s, PiForm*) {
             // With the option on, a hide would normally be queued as in the case above, so the
             // empty queue here is due to the 788 call alone.
             pi_globals().driver_options->flags |= 8;
             pi_control_dispatch(788, 1, s);
             return pi_control_dispatch(779, 0, s);
         },
         0, {}, 0},
        {"3330 a moved field's screen lays out again",
         [](ScreenRecord* s, PiForm*) { return pi_control_dispatch(3330, 0, scr_element_of(s, 1)->field); }, 0,
         {PI_REQ_ATTRS}, PI_PENDING_RELAYOUT | PI_PENDING_LAYOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StackedScreens stack;
        ScreenRecord* s = stack.push(ScreenBuilder("f", 10, 40).field("name", 2, 2, 10).build());
        PiForm* form = opened_form(s);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(c.act(s, form), c.rc);
        std::vector<int> queued;
        // Walks the kinds as consecutive integers; a kind outside this range would go unnoticed.
        for (int kind = PI_REQ_HIDE; kind <= PI_REQ_CLOSE; ++kind)
            if (pi_update_request_find(form, kind) != nullptr) queued.push_back(kind);
        EXPECT_EQ(queued, c.queued);
        // Compares the whole word, so an extra pending bit fails the case too.
        EXPECT_EQ(form->pending, c.pending);
        // Must happen before the end of the iteration, while the stack still holds the screen used
        // for the lookup.
        pi_form_free(form_on(s));
    }
}

TEST_F(FormControlTest, AFullRefreshWaitsForPendingBoxObjects) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("f", 10, 40).field("name", 2, 2, 10).build());
    PiForm* form = opened_form(s);
    // Only its address is used, to make the list non-empty; it is not a real box object.
    int box = 0;
    ASSERT_EQ(pi_list_push(&form->pending_graphs, &box), 0);
    form->pending = PI_PENDING_FONT;
    // From here on the log covers just the two refreshes. It isn't cleared between them, so the
    // single font call counted at the end belongs to the second.
    fake_.clear_log();
    pi_form_full_refresh(form);
    EXPECT_EQ(form->pending, PI_PENDING_FONT) << "kept for after the graph pass";
    EXPECT_NE(pi_update_request_find(form, PI_REQ_ATTRS), nullptr);
    EXPECT_TRUE(fake_.calls_of(PI_OP_FORM_FONT).empty());
    // Emptying the list removes the only obstacle, so the same call now goes through.
    pi_list_clear(&form->pending_graphs);

    pi_form_full_refresh(form);
    EXPECT_EQ(form->pending & (PI_PENDING_FONT | PI_PENDING_GRID), 0U);
    EXPECT_NE(form->pending & PI_PENDING_LAYOUT, 0U);
    EXPECT_EQ(fake_.calls_of(PI_OP_FORM_FONT).size(), 1U);
    EXPECT_EQ(fake_.calls_of(PI_OP_FORM_COLOURS_APPLIED).size(), 1U);
    EXPECT_NE(form->pending_arrays, nullptr) << "the field's widgets are made again";
    pi_form_free(form);
}

// What the open pass hands on besides the driver: the control operations
// (the layout pass) and the splitter windows' build event, in order.
std::vector<std::string> g_open_log;
// Logs the layout operation only and answers 0 to everything, so no real layout happens while it
// is installed.
int record_control(int op, int, void*) {
    if (op == PI_CTL_FORM_LAYOUT) g_open_log.push_back("control " + std::to_string(op));
    return 0;
}
int record_splitter(int event, int, PiForm*) {
    g_open_log.push_back("splitter " + std::to_string(event));
    return 0;
}

TEST_F(FormControlTest, TheOpenPassBuildsSplitterPanesThenLaysOutInsideTheBatch) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("o", 10, 40).field("name", 2, 2, 10).build());
    // The four values give the sizes checked at the end: 3 times 20 is a height of 60, and 5 times
    // 10 a width of 50. They differ from the builder's 10 by 40, so the result shows which grid
    // was used.
    addin_attr_set(&s->header, 44, 0, "10");
    addin_attr_set(&s->header, 45, 0, "20");
    addin_attr_set(&s->header, 13, 0, "3");
    addin_attr_set(&s->header, 14, 0, "5");
    xi_screen_mark_positioned(s);
    PiForm* form = pi_form_new(s);
    // Installed after the form is created, so the log holds nothing from creation.
    xi_set_control_hook(record_control);
    // The fixture doesn't cover this hook, so the test keeps the old one and restores it right
    // after the open pass.
    PiSplitterEventHook before = pi_splitter_event_hook_set(record_splitter);
    g_open_log.clear();
    fake_.handle(PI_OP_WIDGET_CREATE, [](int, void*) {
        g_open_log.push_back("widget");
        return 0;
    });
    fake_.handle(PI_OP_FORM_BATCH, [](int arg, void*) {
        g_open_log.push_back("batch " + std::to_string(arg));
        return 0;
    });
    EXPECT_EQ(pi_form_open_window(form), 0);
    pi_splitter_event_hook_set(before);
    EXPECT_EQ(g_open_log, (std::vector<std::string>{"batch 1", "widget", "splitter 200", "control 777", "batch 0"}));
    // The hook merely recorded the layout operation, so the bit wasn't cleared by that operation's
    // real handler.
    EXPECT_EQ(form->pending & PI_PENDING_LAYOUT, 0U);
    EXPECT_EQ(form->content_height, 3 * 20) << "cells of the stored grid";
    EXPECT_EQ(form->content_width, 5 * 10);
    pi_form_destroy_fields(form, 1);
    pi_form_free(form);
}

// The fields whose widgets a 3-D change makes again (control op 3329 with 1).
std::vector<void*> g_recreated;
// Keeps the data pointer, which the test compares with the field's address; calls with another
// argument are ignored.
int record_recreate(int op, int arg, void* data) {
    if (op == PI_CTL_ARRAY_CHANGED && arg == 1) g_recreated.push_back(data);
    return 0;
}

TEST_F(FormControlTest, A3dChangeMakesAgainTheWidgetsThatDrawIt) {
    struct Case {
        const char* what;
        std::function<void(ScreenBuilder&)> field;
        bool remade;
    };
    const std::vector<Case> cases = {
        {"a text field of no widget type", [](ScreenBuilder& b) { b.field("f", 2, 2, 10).array(3); }, false},
        {"a single-line text", [](ScreenBuilder& b) { b.field("f", 2, 2, 10).widget(2); }, true},
        {"a multi-line text", [](ScreenBuilder& b) { b.field("f", 2, 2, 10).array(3).widget(3); }, true},
        {"a dynamic label", [](ScreenBuilder& b) { b.field("f", 2, 2, 10).widget(WT_DYNAMIC_LABEL); }, false},
        {"a push button", [](ScreenBuilder& b) { b.field("f", 2, 2, 10).widget(WT_PUSH_BUTTON); }, false},
        {"a toggle button", [](ScreenBuilder& b) { b.field("f", 2, 2, 10).widget(WT_TOGGLE_BUTTON); }, false},
        {"a radio button", [](ScreenBuilder& b) { b.field("f", 2, 2, 10).widget(WT_RADIO_BUTTON); }, true},
        {"a check box", [](ScreenBuilder& b) { b.field("f", 2, 2, 4).widget(WT_CHECK_BOX); }, true},
        {"an option menu", [](ScreenBuilder& b) { b.field("f", 2, 2, 10).widget(WT_OPTION_MENU); }, true},
        {"a list box", [](ScreenBuilder& b) { b.field("f", 2, 2, 10).array(3).widget(WT_LIST_BOX); }, true},
        {"a scale", [](ScreenBuilder& b) { b.field("f", 2, 2, 4).widget(WT_HSCALE); }, false},
        {"a combo box", [](ScreenBuilder& b) { b.field("f", 2, 2, 10).widget(WT_COMBO_BOX); }, true},
    };
    xi_set_control_hook(record_recreate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StackedScreens stack;
        ScreenBuilder b("flat", 10, 40);
        c.field(b);
        ScreenRecord* s = stack.push(b.build());
        PiForm* form = pi_form_new(s);
        // The recorder is already installed when the form is created, so anything noted by then is
        // dropped.
        g_recreated.clear();
        pi_form_refresh_widgets(form);
        // An exact match: a field reported twice fails, and a three-element array field must still
        // appear once.
        EXPECT_EQ(g_recreated, c.remade ? std::vector<void*>{scr_element_of(s, 1)->field} : std::vector<void*>{});
        pi_form_free(form);
    }
}

// The operations receive the label or box itself, not the screen, and must find the form from it.
TEST_F(FormControlTest, AMovedOrResizedLabelOrBoxLaysItsScreenOutAgain) {
    struct Case {
        int op;
        bool label;  // the object is the screen's label, else its box
    };
    const Case cases[] = {{3589, true}, {3843, false}, {3844, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        StackedScreens stack;
        ScreenBuilder b("moved", 10, 40);
        // Both objects are on the screen in every case, so only the operation and the object
        // passed differ.
        b.label(1, 1, "Name").box(3, 1, 6, 20).box_flags(BOX_BOX);
        ScreenRecord* s = stack.push(b.build());
        PiForm* form = opened_form(s);
        void* object = c.label ? static_cast<void*>(xi_screen_first_label(s)) : static_cast<void*>(xi_screen_first_box(s));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(pi_control_dispatch(c.op, 0, object), 0);
        EXPECT_EQ(form->pending, PI_PENDING_LAYOUT | PI_PENDING_RELAYOUT);
        EXPECT_NE(pi_update_request_find(form, PI_REQ_ATTRS), nullptr);
        pi_form_free(form);
    }
}

}  // namespace
