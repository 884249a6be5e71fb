// The sync pass with the layer's own forms: screens are opened, shown,
// hidden, changed and closed through the control hook as the screen manager
// does, and the driver operations that one sync brings out are read from
// the recording fake driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pisync.h"
#include "pi/xiobjects.h"
#include "screens/screenrec.h"
#include "support/fakepidriver.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;
using ost_test::StackedScreens;

// The form-window ops, without the activation that ends every pass.
bool form_op(int op) {
    return op >= PI_OP_FORM_CREATE && op <= PI_OP_FORM_WINDOW_STATE && op != PI_OP_FORM_ACTIVATE;
}

class SyncFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen_ = stack_.push(ScreenBuilder("orders.scr", 10, 40).build());
        screen_->view_first_line = 0;
        screen_->view_last_line = 9;
        screen_->view_first_column = 0;
        screen_->view_last_column = 39;
        screen_->line_offset = 0;
        screen_->column_offset = 0;
    }

    void TearDown() override {
        if (form() != nullptr) {
            pi_control_dispatch(PI_CTL_FORM_CLOSE, 0, screen_);
            pi_sync_pass();
        }
        pi_globals().driver_options->flags = 0;
        *pi_globals().caret_state = {};
    }

    PiForm* form() { return pi_form_of(10, screen_); }

    int control(int op, int arg = 0) { return pi_control_dispatch(op, arg, screen_); }

    // Opens the screen's form and brings its window out.
    void open_synced() {
        ASSERT_EQ(control(PI_CTL_FORM_OPEN), 0);
        pi_sync_pass();
        ASSERT_NE(form(), nullptr);
        ASSERT_NE(form()->state & PI_FORM_WINDOW, 0u);
        fake_.clear_log();
    }

    std::vector<int> form_ops() const {
        std::vector<int> out;
        for (int op : fake_.ops())
            if (form_op(op)) out.push_back(op);
        return out;
    }

    FakePiDriver fake_;
    StackedScreens stack_;
    ScreenRecord* screen_ = nullptr;
};

TEST_F(SyncFormsTest, OpeningSendsTheWindowGeometryShowAndActivation) {
    ASSERT_EQ(control(PI_CTL_FORM_OPEN), 0);
    pi_sync_pass();
    const std::vector<int> ops = fake_.ops();
    const std::vector<int> want = {PI_OP_FORM_CREATE,       PI_OP_FORM_CELL_SIZE,    PI_OP_FORM_BATCH,
                                   PI_OP_FORM_BATCH,        PI_OP_FORM_ORDER_WIDGETS, PI_OP_DISPLAY_ORIGIN,
                                   PI_OP_FORM_OUTER_SIZE,   PI_OP_FORM_CLIENT_SIZE,  PI_OP_FORM_CONTENT_SIZE,
                                   PI_OP_DISPLAY_AREA,      PI_OP_FORM_MOVE,         PI_OP_FORM_SHOW,
                                   PI_OP_TOOLBARS_REFRESH,  PI_OP_FORM_ACTIVATE};
    // Every wanted op in this order among what was sent.
    auto at = ops.begin();
    for (int op : want) {
        SCOPED_TRACE(op);
        at = std::find(at, ops.end(), op);
        ASSERT_NE(at, ops.end());
        ++at;
    }
    const auto batches = fake_.calls_of(PI_OP_FORM_BATCH);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].arg, 1);
    EXPECT_EQ(batches[1].arg, 0);
    EXPECT_EQ(fake_.calls_of(PI_OP_FORM_ACTIVATE)[0].data, form());
}

TEST_F(SyncFormsTest, TwoShowsGiveOneShow) {
    open_synced();
    control(PI_CTL_FORM_SHOW);
    control(PI_CTL_FORM_SHOW);
    pi_sync_pass();
    EXPECT_EQ(form_ops(), std::vector<int>{PI_OP_FORM_SHOW});
}

TEST_F(SyncFormsTest, AHideThenAShowInOneTurnHideFirst) {
    open_synced();
    pi_globals().driver_options->flags = PI_DRVOPT_KEEP_HIDDEN;
    control(PI_CTL_FORM_HIDE);
    // A show through the control hook would cancel the hide: queue it as is.
    pi_update_request_add(form(), PI_REQ_SHOW);
    pi_sync_pass();
    EXPECT_EQ(form_ops(), (std::vector<int>{PI_OP_FORM_HIDE, PI_OP_FORM_SHOW}));
}

TEST_F(SyncFormsTest, AFormOpenedAndClosedInOneTurnSendsNothing) {
    control(PI_CTL_FORM_OPEN);
    control(PI_CTL_FORM_CLOSE);
    EXPECT_EQ(form(), nullptr);
    pi_sync_pass();
    EXPECT_EQ(form_ops(), std::vector<int>{});
    for (int kind = 0; kind < PI_UPDATE_KINDS; ++kind)
        EXPECT_EQ(pi_globals().update_registry->heads[kind], nullptr) << kind;
}

TEST_F(SyncFormsTest, AKeepingCloseHidesAndALaterOpenShowsAgain) {
    open_synced();
    PiForm* kept = form();
    control(PI_CTL_FORM_CLOSE, 1);
    pi_sync_pass();
    EXPECT_EQ(form_ops(), (std::vector<int>{PI_OP_FORM_KEEP_QUERY, PI_OP_FORM_HIDE}));
    EXPECT_EQ(form(), kept);

    fake_.clear_log();
    control(PI_CTL_FORM_OPEN);
    pi_sync_pass();
    const std::vector<int> ops = form_ops();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), PI_OP_FORM_CREATE), 0);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), PI_OP_FORM_SHOW), 1);
    EXPECT_EQ(form()->state & PI_FORM_KEPT_HIDDEN, 0u);
}

TEST_F(SyncFormsTest, ACloseDestroysTheWindowAndFreesTheForm) {
    open_synced();
    control(PI_CTL_FORM_CLOSE);
    EXPECT_EQ(form(), nullptr);
    pi_sync_pass();
    EXPECT_EQ(form_ops(), (std::vector<int>{PI_OP_FORM_DETACH, PI_OP_FORM_DESTROY}));
    EXPECT_EQ(pi_globals().update_registry->heads[PI_REQ_CLOSE], nullptr);
}

TEST_F(SyncFormsTest, PendingWorkComesOutInOneBracket) {
    open_synced();
    control(PI_CTL_FORM_TITLE_CHANGED);
    control(PI_CTL_FORM_3D_CHANGED);
    control(PI_CTL_FORM_STYLE_CHANGED);
    pi_sync_pass();
    EXPECT_EQ(fake_.ops({PI_OP_FORM_BATCH, PI_OP_FORM_STYLE, PI_OP_FORM_3D, PI_OP_FORM_TITLE}),
              (std::vector<int>{PI_OP_FORM_BATCH, PI_OP_FORM_STYLE, PI_OP_FORM_3D, PI_OP_FORM_TITLE,
                                PI_OP_FORM_BATCH}));
    EXPECT_EQ(form()->state & PI_FORM_IN_REDRAW, 0u);
}

// A screen that left the window stack before its window was made: the open
// request tears the form down instead.
TEST_F(SyncFormsTest, AnOpenRequestForAScreenOffTheStackTearsTheFormDown) {
    ScreenPtr loose = ScreenBuilder("loose.scr").build();
    ASSERT_EQ(pi_control_dispatch(PI_CTL_FORM_OPEN, 0, loose.get()), 0);
    ASSERT_NE(pi_form_of(10, loose.get()), nullptr);
    pi_sync_pass();
    EXPECT_EQ(pi_form_of(10, loose.get()), nullptr);
    EXPECT_EQ(fake_.ops({PI_OP_FORM_CREATE, PI_OP_FORM_SHOW}), std::vector<int>{});
    EXPECT_EQ(xi_ext_find_screen(loose.get(), PI_FORM_EXT_CODE), nullptr);
}

}  // namespace
