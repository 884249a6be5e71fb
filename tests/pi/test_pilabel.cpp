// Presentation labels against the recording fake driver and its widget model:
// making a label with its size and position, measuring a label that sizes to
// its contents, the control ops that queue changes and the update pass that
// sends them once, attribute changes that resize a label or make it again,
// and forgetting and destroying labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pi/picolors.h"
#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/pihooks.h"
#include "pi/pilabel.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "support/fakepidriver.h"
#include "support/fakepiwidgets.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiWidgets;
using ost_test::FakeWidgetFamily;
using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

// The expected pixel values below come from this cell: column 1 lies at x = 8 and row 2 at y = 32.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kSizeToContents = 102;

// label_ops() keeps only these operations of the driver log, so that form and colour traffic does
// not disturb the expected sequences.
const std::vector<int> kLabelOps = {PI_OP_LABEL_CREATE, PI_OP_LABEL_DESTROY, PI_OP_LABEL_ANNOUNCE,
                                    PI_OP_LABEL_RELEASE, PI_OP_LABEL_APPLY,  PI_OP_TEXT_EXTENT};

// One screen on the window stack with a form whose window exists, the fake
// driver with its widget model, and the layer's control hook installed.
class PiLabelTest : public ::testing::Test {
protected:
    // The hook is global state. The one installed before is kept so that TearDown can put it back
    // for whatever runs next.
    void SetUp() override { previous_hook_ = xi_set_control_hook(pi_control_dispatch); }
    void TearDown() override {
        // Labels and form go first, while the layer's hook is still installed. After a test that
        // has already closed its screen this call does nothing.
        close();
        xi_set_control_hook(previous_hook_);
    }

    // Opens the screen built by b; its form has a window and a cell of 8 by 16.
    void open(ScreenBuilder& b) {
        screen_ = stack_.push(b.build());
        form_ = pi_form_new(screen_);
        ASSERT_NE(form_, nullptr);
        // No real window is made. The state bit alone tells the layer that the form has one, and
        // without it queued label creations are ignored.
        form_->state |= PI_FORM_WINDOW;
        form_->cell_width = kCellWidth;
        form_->cell_height = kCellHeight;
    }
    // Destroys the labels and the form and takes the screen off the stack.
    void close() {
        if (form_ == nullptr) return;
        // The labels have to go before the form, because the call reaches them through it.
        // Clearing form_ makes a second close() return at once, which the tests that open and
        // close in a loop rely on when TearDown runs.
        pi_form_destroy_labels(form_, 1);
        pi_form_free(form_);
        form_ = nullptr;
        stack_.pop();
    }
    // Counts from 0 in the screen's label order and gives null when the screen has fewer labels.
    TextArea* label(int n = 0) {
        TextArea* l = xi_screen_first_label(screen_);
        while (l != nullptr && n-- > 0) l = xi_label_next(l);
        return l;
    }
    // The object is read back from the label, not returned by the creation. A failed creation is
    // reported, but the test goes on, so callers that use the object check it for null.
    PiLabel* make(TextArea* l) {
        EXPECT_EQ(pi_label_create(form_, l), 0);
        return pi_label_of(l);
    }
    std::vector<int> label_ops() const { return fake_.ops(kLabelOps); }

    // The order of these members matters: widgets_ is built on fake_, so fake_ has to be
    // constructed before it and destroyed after it.
    FakePiDriver fake_;
    FakePiWidgets widgets_{fake_};
    StackedScreens stack_;
    ScreenRecord* screen_ = nullptr;
    PiForm* form_ = nullptr;
    ControlHook previous_hook_ = nullptr;
};

// ---- Making a label -----------------------------------------------------------------------

TEST_F(PiLabelTest, MakingALabelAnnouncesItThenMakesItsWindowAtItsCellPosition) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Customer:");
    open(b);
    PiLabel* object = make(label());
    ASSERT_NE(object, nullptr);
    // The driver is told about the record before it is asked for the window. A refusal of the
    // first step therefore stops the second, as a later test shows.
    EXPECT_EQ(label_ops(), (std::vector<int>{PI_OP_LABEL_ANNOUNCE, PI_OP_LABEL_CREATE}));
    EXPECT_EQ(object->header.ext.number, PI_FORM_EXT_CODE);
    EXPECT_EQ(pi_label_object(object), label());
    EXPECT_EQ(pi_label_form(object), form_);
    EXPECT_EQ(object->flags, 0x3u);
    // The label was built at row 2, column 1, which gives x = 8 and y = 32. With no pixel
    // attributes the pixel position is the same.
    EXPECT_EQ(object->x, 1 * kCellWidth);
    EXPECT_EQ(object->y, 2 * kCellHeight);
    EXPECT_EQ(object->pixel_x, object->x);
    EXPECT_EQ(object->pixel_y, object->y);
    // No width and height attributes: the sizes stay 0.
    EXPECT_EQ(object->width, 0);
    EXPECT_EQ(object->pixel_width, 0);
    EXPECT_EQ(object->pixel_height, 0);
    // The display attributes live only while the label is made.
    EXPECT_EQ(object->attrs, nullptr);
    const ost_test::FakeWidget* w = widgets_.find(object);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->window);
    // The widget model hangs its own widget on the object as driver data, so both ways of finding
    // it must give the same one.
    EXPECT_EQ(pi_object_driver_data(object), w);
}

TEST_F(PiLabelTest, MeasuresAndPixelAttributesGiveThePixelValues) {
    ScreenBuilder b("labels", 10, 40);
    // Plain numbers count cells and a "p" marks pixels: width 12 becomes 96, while height "30 p"
    // stays 30. Start column 3 replaces the label's own column 1 and gives x = 24. Attribute 41
    // sets only the pixel position, so pixel_x is 50 while x keeps 24.
    b.label(2, 1, "Name").addin(14, "12").addin(13, "30 p").addin(15, "3").addin(41, "50");
    open(b);
    PiLabel* object = make(label());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->width, 12 * kCellWidth);
    EXPECT_EQ(object->height, 30);
    EXPECT_EQ(object->pixel_width, 12 * kCellWidth);
    EXPECT_EQ(object->x, 3 * kCellWidth);
    EXPECT_EQ(object->pixel_x, 50);
    // No pixel row is given, so this still comes from the label's own row: 2 * 16 = 32.
    EXPECT_EQ(object->pixel_y, 2 * kCellHeight);
}

TEST_F(PiLabelTest, ADriverRefusalOfTheRecordStopsTheCreationAndKeepsTheObject) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Customer:");
    open(b);
    fake_.forget(PI_OP_LABEL_ANNOUNCE);
    fake_.answer(PI_OP_LABEL_ANNOUNCE, 7);
    // The driver's answer comes back unchanged as the result of the creation.
    EXPECT_EQ(pi_label_create(form_, label()), 7);
    EXPECT_EQ(label_ops(), (std::vector<int>{PI_OP_LABEL_ANNOUNCE}));
    // The object stays attached to its label after the refusal, so it can still be found and
    // destroyed. The display attributes are dropped on this path too.
    PiLabel* object = pi_label_of(label());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->attrs, nullptr);
}

TEST_F(PiLabelTest, TheOpenPassMakesOnlyLabelsOfKindZero) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Plain").label(4, 1, "Other");
    open(b);
    // The type is changed before the pass runs, since the pass looks at it to decide which labels
    // get a window.
    label(1)->type = 1;
    pi_form_create_labels(form_);
    EXPECT_NE(pi_label_of(label(0)), nullptr);
    EXPECT_EQ(pi_label_of(label(1)), nullptr);
    EXPECT_EQ(widgets_.live(FakeWidgetFamily::kLabel), 1);
}

// ---- Size -----------------------------------------------------------------------------------

TEST_F(PiLabelTest, ALabelThatSizesToItsContentsIsMeasuredWhenASizeIsMissing) {
    struct Case {
        const char* what;
        bool sizes_to_contents;
        const char* width;   // add-in 14, or null
        const char* height;  // add-in 13, or null
        int want_width;
        int want_height;
        bool measured;
    };
    // "Customer:" has nine characters, so its measured size is 9 * 8 = 72 by 16. In the third case
    // the missing height causes a measurement that also replaces the given width of 40. With both
    // sizes given the driver is not asked at all, and a label that does not size to its contents
    // just reports 0 by 0.
    const Case cases[] = {
        {"no size, plain", false, nullptr, nullptr, 0, 0, false},
        {"no size, sizes to contents", true, nullptr, nullptr, 9 * 8, 16, true},
        {"width only: both measured", true, "40 p", nullptr, 9 * 8, 16, true},
        {"both given", true, "40 p", "20 p", 40, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("labels", 10, 40);
        b.label(2, 1, "Customer:");
        if (c.sizes_to_contents) b.attr(kSizeToContents, "1");
        if (c.width != nullptr) b.addin(14, c.width);
        if (c.height != nullptr) b.addin(13, c.height);
        open(b);
        PiLabel* object = make(label());
        ASSERT_NE(object, nullptr);
        // Clearing the log here leaves out whatever the creation sent, so the count below covers
        // pi_label_size alone.
        fake_.clear_log();
        int width = -1, height = -1;
        EXPECT_EQ(pi_label_size(object, &width, &height), 0);
        EXPECT_EQ(width, c.want_width);
        EXPECT_EQ(height, c.want_height);
        const auto measures = fake_.calls_of(PI_OP_TEXT_EXTENT);
        // This has to be an ASSERT, because the checks after it read measures[0].
        ASSERT_EQ(measures.size(), c.measured ? 1u : 0u);
        if (c.measured) {
            EXPECT_EQ(measures[0].arg, 8);
            EXPECT_EQ(measures[0].object, object);
        }
        // Each case opens a screen and form of its own. Without closing here the next open() would
        // overwrite form_ and leave the old form and its label behind.
        close();
    }
    EXPECT_EQ(pi_label_size(nullptr, nullptr, nullptr), -2);
}

TEST_F(PiLabelTest, AMeasureTheDriverRefusesLeavesTheSizes) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Customer:").attr(kSizeToContents, "1");
    open(b);
    PiLabel* object = make(label());
    fake_.forget(PI_OP_TEXT_EXTENT);
    fake_.answer(PI_OP_TEXT_EXTENT, 1);
    int width = -1, height = -1;
    // The refusal is not passed on: the call still answers 0 and writes both outputs. They change
    // from -1 to the label's own sizes, which are 0 because no width or height was given.
    EXPECT_EQ(pi_label_size(object, &width, &height), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

// ---- Control ops and the update pass ------------------------------------------------------

TEST_F(PiLabelTest, SizeAndTextChangesInARowSendOneApply) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Customer:");
    open(b);
    PiLabel* object = make(label());
    fake_.clear_log();
    EXPECT_EQ(pi_control_dispatch(PI_CTL_LABEL_SIZE_CHANGED, 0, label()), 0);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_LABEL_TEXT_CHANGED, 0, label()), 0);
    // Each change only sets its own bit in pending and puts the label on the form's changed list.
    // The driver hears nothing until the update pass, which is how two changes can share one
    // apply.
    EXPECT_EQ(object->pending, PI_LABEL_PENDING_SIZE | PI_LABEL_PENDING_TEXT);
    EXPECT_EQ(pi_label_text_pending(object), 1);
    EXPECT_EQ(pi_label_colors_pending(object), 0);
    EXPECT_EQ(label_ops(), (std::vector<int>{}));
    EXPECT_EQ(pi_form_update_labels(form_), 0);
    EXPECT_EQ(label_ops(), (std::vector<int>{PI_OP_LABEL_APPLY}));
    // The apply carries the label object as its data. The pass then clears the pending bits, the
    // display attributes and the form's list, so that the next pass finds nothing to do.
    EXPECT_EQ(fake_.calls_of(PI_OP_LABEL_APPLY)[0].data, object);
    EXPECT_EQ(object->pending, 0);
    EXPECT_EQ(object->attrs, nullptr);
    EXPECT_EQ(form_->changed_labels, nullptr);
    // Nothing pending: a second pass sends nothing.
    fake_.clear_log();
    pi_form_update_labels(form_);
    EXPECT_EQ(label_ops(), (std::vector<int>{}));
}

TEST_F(PiLabelTest, TheSyncPassBringsQueuedChangesOutInTheFormsBracket) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Customer:");
    open(b);
    PiLabel* object = make(label());
    fake_.clear_log();
    pi_control_dispatch(PI_CTL_LABEL_SIZE_CHANGED, 0, label());
    pi_control_dispatch(PI_CTL_LABEL_TEXT_CHANGED, 0, label());
    // The sync pass is given no form and finds the changed one itself. The apply has to fall
    // between the two batch operations, not before or after them.
    pi_sync_pass();
    EXPECT_EQ(fake_.ops({PI_OP_FORM_BATCH, PI_OP_LABEL_APPLY}),
              (std::vector<int>{PI_OP_FORM_BATCH, PI_OP_LABEL_APPLY, PI_OP_FORM_BATCH}));
    EXPECT_EQ(object->pending, 0);
}

// The colour passes of a form reach its labels: after a system colour
// change a label whose colour texts follow the system colours counts a
// change, so that the driver remakes its brushes; one with fixed texts does
// not.
TEST_F(PiLabelTest, TheSystemColourPassReachesTheFormsLabels) {
    // The texts must be in the fake driver before pi_colors_fetch() runs, because the fetch takes
    // them from there.
    for (int i = 0; i < PI_COLOUR_TEXT_COUNT; ++i)
        fake_.colour_texts[static_cast<size_t>(i)] = "basic" + std::to_string(i);
    pi_colors_fetch();
    ScreenBuilder b("colours", 10, 40);
    b.label(2, 1, "Total:", YELLOW | B_BLUE);
    open(b);
    PiLabel* object = make(label());
    ASSERT_NE(object, nullptr);
    // Making a label does not evaluate its colours. This call fills object->colors, and without it
    // there would be no change count to compare.
    ASSERT_GE(pi_label_colors(&object->colors, label(), nullptr, nullptr, nullptr, nullptr), 0);
    const uint32_t count = object->colors->change_count;
    fake_.answer(PI_OP_COLOUR_CHECK, 1);  // fixed colour texts
    EXPECT_EQ(pi_form_colors_recheck(form_), 0);
    EXPECT_EQ(object->colors->change_count, count);
    fake_.answer(PI_OP_COLOUR_CHECK, 0);  // texts that follow the system colours
    EXPECT_EQ(pi_form_colors_recheck(form_), 0);
    EXPECT_EQ(object->colors->change_count, count + 1);
    // Whatever the passes use to compare colours, the default function has to be in place again
    // afterwards.
    EXPECT_EQ(pi_colors_compare(), &pi_colors_merge_default);
}

TEST_F(PiLabelTest, ControlOpsLeaveLabelsWithoutObjectOrOfAnotherKindAlone) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Plain").label(4, 1, "Other");
    open(b);
    // The two labels cover both reasons for doing nothing: label 0 has no object yet, and label 1
    // has a type other than 0.
    label(1)->type = 1;
    // No object yet, or a label that takes no window: 0, nothing queued.
    EXPECT_EQ(pi_label_text_changed(label(0)), 0);
    EXPECT_EQ(pi_label_size_changed(label(1)), 0);
    EXPECT_EQ(pi_label_queue_create(label(1)), 0);
    EXPECT_EQ(form_->changed_labels, nullptr);
    EXPECT_EQ(form_->pending_labels, nullptr);
    // Without colours there is nothing to re-evaluate.
    make(label(0));
    // The label has its object now, but its colours were never evaluated, so the check has nothing
    // to compare and queues nothing.
    EXPECT_EQ(pi_label_colors_check(label(0)), 0);
    EXPECT_EQ(form_->changed_labels, nullptr);
}

TEST_F(PiLabelTest, ALabelOfAScreenWithoutFormAnswersMinus2) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Plain");
    open(b);
    // The form goes but the screen and its label stay. Clearing form_ keeps TearDown from freeing
    // the form a second time.
    pi_form_free(form_);
    form_ = nullptr;
    // -2 tells a missing form apart from a label that is simply left alone, for which the same
    // calls answer 0.
    EXPECT_EQ(pi_label_queue_create(label()), -2);
    EXPECT_EQ(pi_label_forget(label()), -2);
    EXPECT_EQ(pi_label_text_changed(label()), -2);
    EXPECT_EQ(pi_label_size_changed(label()), -2);
    EXPECT_EQ(pi_label_colors_check(label()), -2);
}

TEST_F(PiLabelTest, QueuedCreationWaitsForTheWindowAndIsListedOnce) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Customer:");
    open(b);
    form_->state &= ~PI_FORM_WINDOW;
    // Without a window the request is accepted with 0 but not remembered. The pass below makes
    // nothing, and the label has to be queued again once the window exists.
    EXPECT_EQ(pi_label_queue_create(label()), 0);
    EXPECT_EQ(form_->pending_labels, nullptr);
    EXPECT_EQ(pi_form_create_pending_labels(form_), 0);
    form_->state |= PI_FORM_WINDOW;
    EXPECT_EQ(pi_label_queue_create(label()), 0);
    EXPECT_EQ(pi_label_queue_create(label()), 0);
    ASSERT_NE(form_->pending_labels, nullptr);
    // Two requests leave one entry. The result of the pass is the number of labels it made, here
    // 1.
    EXPECT_EQ(form_->pending_labels->next, nullptr);
    EXPECT_EQ(pi_form_create_pending_labels(form_), 1);
    EXPECT_NE(pi_label_of(label()), nullptr);
    EXPECT_EQ(label_ops(), (std::vector<int>{PI_OP_LABEL_ANNOUNCE, PI_OP_LABEL_CREATE}));
}

// A label queued while it already has its object (and its window) is not made
// a second time: a second object would hang beside the first, and the first
// window would be left without an owner.
TEST_F(PiLabelTest, AQueuedLabelThatAlreadyHasItsObjectIsNotMadeTwice) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Customer:");
    open(b);
    pi_form_create_labels(form_);
    PiLabel* object = pi_label_of(label());
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(widgets_.live(FakeWidgetFamily::kLabel), 1);
    fake_.clear_log();
    // Queueing answers 0 even though no creation will follow. The list is only looked at after the
    // pass, so it does not matter here whether the label is turned away when queued or dropped by
    // the pass.
    EXPECT_EQ(pi_label_queue_create(label()), 0);
    EXPECT_EQ(pi_form_create_pending_labels(form_), 0);
    EXPECT_EQ(form_->pending_labels, nullptr);
    EXPECT_EQ(pi_label_of(label()), object);
    EXPECT_TRUE(label_ops().empty());
    EXPECT_EQ(widgets_.live(FakeWidgetFamily::kLabel), 1);
}

TEST_F(PiLabelTest, ForgettingDestroysTheObjectAndTakesTheLabelOffBothLists) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Customer:");
    open(b);
    PiLabel* object = make(label());
    pi_label_text_changed(label());
    // The label is pushed straight onto the list, because pi_label_queue_create() need not list a
    // label that already has its object. This puts it on both lists at once.
    ASSERT_EQ(pi_list_push(&form_->pending_labels, label()), 0);
    fake_.clear_log();
    // The argument 0 means forget only. With a non-zero argument the label would be queued for a
    // new creation.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_LABEL_CHANGED, 0, label()), 0);
    EXPECT_EQ(pi_label_of(label()), nullptr);
    EXPECT_EQ(form_->pending_labels, nullptr);
    EXPECT_EQ(form_->changed_labels, nullptr);
    // The object is gone by now, so its old address serves only as a search key and must not be
    // read through.
    EXPECT_EQ(widgets_.find(object), nullptr);
    const auto destroys = fake_.calls_of(PI_OP_LABEL_DESTROY);
    ASSERT_EQ(destroys.size(), 1u);
    // Forgetting a single label passes 0 to the driver, while destroying all labels of a form
    // passes on the caller's argument.
    EXPECT_EQ(destroys[0].arg, 0);
    EXPECT_EQ(label_ops(), (std::vector<int>{PI_OP_LABEL_DESTROY, PI_OP_LABEL_RELEASE}));
}

TEST_F(PiLabelTest, DestroyingTheFormsLabelsPassesTheArgument) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "One").label(4, 1, "Two");
    open(b);
    pi_form_create_labels(form_);
    fake_.clear_log();
    pi_form_destroy_labels(form_, 1);
    EXPECT_EQ(pi_label_of(label(0)), nullptr);
    EXPECT_EQ(pi_label_of(label(1)), nullptr);
    EXPECT_EQ(widgets_.live(FakeWidgetFamily::kLabel), 0);
    for (const auto& call : fake_.calls()) {
        if (call.op == PI_OP_LABEL_DESTROY || call.op == PI_OP_LABEL_RELEASE) {
            EXPECT_EQ(call.arg, 1);
        }
    }
    // Two labels with one destroy and one release each make four operations.
    EXPECT_EQ(label_ops().size(), 4u);
}

// ---- Attribute changes ----------------------------------------------------------------------

TEST_F(PiLabelTest, AWidthOfZeroRemovesThePixelWidthAndMakesTheLabelAgain) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Customer:").addin(14, "12");
    open(b);
    PiLabel* object = make(label());
    // The notice turns the 12 cells of attribute 14 into 96 pixels and keeps them under attribute
    // 39. That stored value is what the zero width has to remove later.
    pi_label_attr_changed(object, 14);  // stores the pixel width first
    ASSERT_NE(addin_attr_get(label()->header.ext, 39, nullptr), nullptr);
    // Sends the changes queued by the first notice, so that the log checked at the end holds only
    // what the zero width causes.
    pi_form_update_labels(form_);
    fake_.clear_log();

    addin_attr_set(&label()->header, 14, 0, "0");
    // The old object is destroyed inside this call and the label is queued, but the new object
    // appears only with the pending pass below. From here on the object pointer taken earlier must
    // not be used.
    pi_label_attr_changed(pi_label_of(label()), 14);
    EXPECT_EQ(addin_attr_get(label()->header.ext, 39, nullptr), nullptr);
    EXPECT_EQ(pi_label_of(label()), nullptr);
    EXPECT_NE(form_->pending & PI_PENDING_LAYOUT, 0u);
    EXPECT_EQ(pi_form_create_pending_labels(form_), 1);
    // The old window is destroyed and released before the new record is announced, so the label
    // never has two.
    EXPECT_EQ(label_ops(), (std::vector<int>{PI_OP_LABEL_DESTROY, PI_OP_LABEL_RELEASE, PI_OP_LABEL_ANNOUNCE,
                                             PI_OP_LABEL_CREATE}));
    EXPECT_EQ(pi_label_of(label())->pixel_width, 0);
}

TEST_F(PiLabelTest, ANonZeroWidthIsStoredInPixelsAndResizesTheLabel) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Customer:");
    open(b);
    PiLabel* object = make(label());
    fake_.clear_log();
    addin_attr_set(&label()->header, 14, 0, "12");
    pi_label_attr_changed(object, 14);
    // 12 cells of 8 pixels are stored as the text "96". The same object stays in use, and the new
    // size travels with the next apply instead of a new window.
    EXPECT_STREQ(reinterpret_cast<const char*>(addin_attr_get(label()->header.ext, 39, nullptr)), "96");
    EXPECT_EQ(pi_label_of(label()), object);
    EXPECT_EQ(object->pixel_width, 96);
    // A new width marks the text as pending along with the size, yet both still go out in one
    // apply.
    EXPECT_EQ(object->pending, PI_LABEL_PENDING_SIZE | PI_LABEL_PENDING_TEXT);
    pi_form_update_labels(form_);
    EXPECT_EQ(label_ops(), (std::vector<int>{PI_OP_LABEL_APPLY}));
}

TEST_F(PiLabelTest, AStartColumnIsStoredAsPixelXAndAsksForANewLayout) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Customer:");
    open(b);
    PiLabel* object = make(label());
    addin_attr_set(&label()->header, 15, 0, "5");
    pi_label_attr_changed(object, 15);
    // Column 5 times the cell width of 8 gives 40, stored under attribute 41. Only the position
    // changes, so the object is kept and the form is asked to lay itself out again.
    EXPECT_STREQ(reinterpret_cast<const char*>(addin_attr_get(label()->header.ext, 41, nullptr)), "40");
    EXPECT_EQ(object->pixel_x, 40);
    EXPECT_NE(form_->pending & PI_PENDING_RELAYOUT, 0u);
    EXPECT_EQ(pi_label_of(label()), object);
}

TEST_F(PiLabelTest, AnotherAttributeMakesTheLabelAgain) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Customer:");
    open(b);
    make(label());
    fake_.clear_log();
    // The object is fetched afresh for the call because it does not survive it. Destroy and
    // release are sent at once, but the label is only queued, so no announce or create appears in
    // the log yet.
    pi_label_attr_changed(pi_label_of(label()), 4);  // the font
    EXPECT_EQ(pi_label_of(label()), nullptr);
    ASSERT_NE(form_->pending_labels, nullptr);
    EXPECT_EQ(label_ops(), (std::vector<int>{PI_OP_LABEL_DESTROY, PI_OP_LABEL_RELEASE}));
}


// ---- Probes of the control ops and attribute codes -------------------------------------------

// 3585 with a non-zero argument destroys the label's object with argument 0
// and queues the label for a new creation; a label of another kind is left
// alone by every control op.
TEST_F(PiLabelTest, ForgettingWithAnArgumentQueuesTheLabelAgainAndOtherKindsStayAlone) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Customer:").label(4, 1, "Other");
    open(b);
    make(label(0));
    fake_.clear_log();
    EXPECT_EQ(pi_control_dispatch(PI_CTL_LABEL_CHANGED, 1, label(0)), 0);
    EXPECT_EQ(pi_label_of(label(0)), nullptr);
    const auto destroys = fake_.calls_of(PI_OP_LABEL_DESTROY);
    ASSERT_EQ(destroys.size(), 1u);
    // The control op's argument decides only whether the label is queued again. The driver still
    // gets 0 with the destroy.
    EXPECT_EQ(destroys[0].arg, 0);
    ASSERT_NE(form_->pending_labels, nullptr);
    // The list holds the label of the screen, not its PiLabel, which no longer exists at this
    // point.
    EXPECT_EQ(form_->pending_labels->data, label(0));
    EXPECT_EQ(pi_form_create_pending_labels(form_), 1);
    EXPECT_NE(pi_label_of(label(0)), nullptr);

    // The type is changed only now, after label 0 has been made again and the pending list is
    // empty, so any entry found below would come from label 1.
    label(1)->type = 1;
    fake_.clear_log();
    for (int op : {PI_CTL_LABEL_CREATE, PI_CTL_LABEL_CHANGED, PI_CTL_LABEL_COLORS_CHECK, PI_CTL_LABEL_SIZE_CHANGED,
                   PI_CTL_LABEL_TEXT_CHANGED}) {
        SCOPED_TRACE(op);
        // The argument 1 is the one that queued label 0 again above, so this also shows that the
        // type is checked before anything is queued.
        EXPECT_EQ(pi_control_dispatch(op, 1, label(1)), 0);
    }
    EXPECT_EQ(form_->pending_labels, nullptr);
    EXPECT_EQ(form_->changed_labels, nullptr);
    EXPECT_EQ(label_ops(), (std::vector<int>{}));
    EXPECT_EQ(pi_label_size(nullptr, nullptr, nullptr), -2);
}

// 3586 queues a colour update only when the label's colours changed.
TEST_F(PiLabelTest, AColourCheckQueuesAnUpdateOnlyForAChangedColour) {
    for (int i = 0; i < PI_COLOUR_TEXT_COUNT; ++i)
        fake_.colour_texts[static_cast<size_t>(i)] = "basic" + std::to_string(i);
    pi_colors_fetch();
    ScreenBuilder b("colours", 10, 40);
    b.label(2, 1, "Total:", YELLOW | B_BLUE);
    open(b);
    PiLabel* object = make(label());
    // Evaluates the colours once so that the checks below have something to compare with.
    ASSERT_GE(pi_label_colors(&object->colors, label(), nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_LABEL_COLORS_CHECK, 0, label()), 0);
    EXPECT_EQ(form_->changed_labels, nullptr);
    EXPECT_EQ(object->pending, 0);
    // The attribute is changed directly in the label, without any notice. The background stays
    // blue, so a new foreground alone must count as a change.
    label()->attribute = RED | B_BLUE;
    EXPECT_EQ(pi_control_dispatch(PI_CTL_LABEL_COLORS_CHECK, 0, label()), 0);
    ASSERT_NE(form_->changed_labels, nullptr);
    // Only the colour bit is set, because size and text did not change.
    EXPECT_EQ(object->pending, PI_LABEL_PENDING_COLOURS);
    EXPECT_EQ(pi_label_colors_pending(object), 1);
    fake_.clear_log();
    pi_form_update_labels(form_);
    EXPECT_EQ(label_ops(), (std::vector<int>{PI_OP_LABEL_APPLY}));
}

// Attribute codes of a label: what each one stores and whether it asks for
// a relayout, a layout or a new label.
TEST_F(PiLabelTest, EachAttributeCodeStoresAndAsksForItsOwnFollowUp) {
    struct Case {
        int code;
        const char* text;
        int stored_code;        // add-in attribute written, 0 none
        const char* stored;     // its text
        uint32_t pending_form;  // form pending bit asked for
        bool made_again;
    };
    // Row 3 and height 2 are multiplied by the cell height of 16 and stored in pixels as 48 and
    // 32. Codes without a text are announced without setting an attribute first, so the notice
    // alone has to ask for the relayout. Code 7 has no special handling and ends like the font,
    // with a new label.
    const Case cases[] = {
        {16, "3", 42, "48", PI_PENDING_RELAYOUT, false},
        {13, "2", 40, "32", PI_PENDING_LAYOUT, false},
        {18, "0.5", 0, nullptr, PI_PENDING_RELAYOUT, false},
        {19, "1", 0, nullptr, PI_PENDING_RELAYOUT, false},
        {145, nullptr, 0, nullptr, PI_PENDING_RELAYOUT, false},
        {146, nullptr, 0, nullptr, PI_PENDING_RELAYOUT, false},
        {159, nullptr, 0, nullptr, PI_PENDING_RELAYOUT, false},
        {7, "hand", 0, nullptr, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ScreenBuilder b("labels", 10, 40);
        b.label(2, 1, "Customer:");
        open(b);
        PiLabel* object = make(label());
        // Opening the form and making the label may already have set bits here, which would let
        // the check below pass for the wrong reason.
        form_->pending = 0;
        if (c.text != nullptr) addin_attr_set(&label()->header, c.code, 0, c.text);
        pi_label_attr_changed(object, c.code);
        if (c.stored_code != 0) {
            EXPECT_STREQ(reinterpret_cast<const char*>(addin_attr_get(label()->header.ext, c.stored_code, nullptr)),
                         c.stored);
        }
        // A zero means the case makes no claim about the form's pending bits, not that they must
        // be clear.
        if (c.pending_form != 0) {
            EXPECT_NE(form_->pending & c.pending_form, 0u);
        }
        // A label that is made again has no object until the next pending pass, so a null here is
        // the sign that the old one was destroyed.
        EXPECT_EQ(pi_label_of(label()) == nullptr, c.made_again);
        close();
    }
}


// The property interface's change notice (control op 3081 with the changed
// sub-code) reaches the label's own attribute handling.
TEST_F(PiLabelTest, APropertyChangeNoticeReachesTheLabel) {
    ScreenBuilder b("labels", 10, 40);
    b.label(2, 1, "Customer:");
    open(b);
    PiLabel* object = make(label());
    addin_attr_set(&label()->header, 14, 0, "12");
    // The notice names the kind of object and the screen's label. The layer has to find the
    // PiLabel from it, so the same notice still works after the object has been replaced.
    PrObjectNotice notice{OBJ_KIND_LABEL, label()};
    // The second argument is the changed attribute code. The result must match a direct
    // pi_label_attr_changed() call: 12 * 8 = 96 pixels, with size and text pending.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_PROP_CHANGED, 14, &notice), 0);
    EXPECT_EQ(pi_label_of(label()), object);
    EXPECT_EQ(object->pixel_width, 96);
    EXPECT_EQ(object->pending, PI_LABEL_PENDING_SIZE | PI_LABEL_PENDING_TEXT);
    // The font: the label is made again.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_PROP_CHANGED, 4, &notice), 0);
    EXPECT_EQ(pi_label_of(label()), nullptr);
    ASSERT_NE(form_->pending_labels, nullptr);
}

}  // namespace
