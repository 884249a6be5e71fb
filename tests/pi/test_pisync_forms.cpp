// The sync pass with the layer's own forms: screens are opened, shown,
// hidden, changed and closed through the control hook as the screen manager
// does, and the driver operations that one sync brings out are read from
// the recording fake driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pimsg.h"
#include "pi/pisync.h"
#include "pi/xiobjects.h"
#include "props/corevocab.h"
#include "props/objhdr.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/viewport.h"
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

// Property changes reach the form through control ops 782 and 3081; the
// tooltip property goes to the form only when the driver hands it back.
TEST_F(SyncFormsTest, PropertyChangesReachTheForm) {
    open_synced();
    control(PI_CTL_FORM_PROP_CHANGED, 16);  // the start row
    EXPECT_EQ(form()->pending & PI_PENDING_PLACE, PI_PENDING_PLACE);
    PrObjectNotice notice{OBJ_KIND_SCREEN, screen_};
    pi_control_dispatch(PI_CTL_PROP_CHANGED, 7, &notice);  // the pointer
    EXPECT_EQ(form()->pending & PI_PENDING_CURSOR, PI_PENDING_CURSOR);
    EXPECT_NE(pi_update_request_find(form(), PI_REQ_ATTRS), nullptr);

    pi_sync_pass();
    fake_.clear_log();
    pi_control_dispatch(PI_CTL_PROP_CHANGED, PI_PROP_TOOLTIP, &notice);
    EXPECT_EQ(pi_update_request_find(form(), PI_REQ_ATTRS), nullptr);  // the driver took it
    fake_.answer(PI_OP_TOOLTIPS_REGISTER, PI_DRIVER_NOT_APPLICABLE);
    pi_control_dispatch(PI_CTL_PROP_CHANGED, PI_PROP_TOOLTIP, &notice);
    EXPECT_NE(pi_update_request_find(form(), PI_REQ_ATTRS), nullptr);
    EXPECT_EQ(fake_.ops({PI_OP_TOOLTIPS_REGISTER}).size(), 2u);
}

// Writes a rectangle's four 32-bit words {left, top, right, bottom} into a
// driver record at the byte offset where they start, as the driver does.
int write_rect_words(void* record, size_t offset, std::array<int32_t, 4> words) {
    std::memcpy(static_cast<char*>(record) + offset, words.data(), sizeof words);
    return 0;
}

// Keeping the current field in view: the widget's rectangle, or the caret's
// within it where the cursor lies inside the widget, or a grid's current
// cell. The caret's and the cell's rectangles come in 32-bit words.
TEST_F(SyncFormsTest, ScrollsTheCurrentWidgetIntoView) {
    stack_.pop();
    screen_ = stack_.push(ScreenBuilder("long.scr", 30, 80).field("far", 20, 2, 10).build());
    screen_->view_first_line = 0;
    screen_->view_last_line = 9;
    screen_->view_first_column = 0;
    screen_->view_last_column = 39;
    fake_.handle(PI_OP_FORM_CELL_SIZE, [](int, void* d) {
        auto* r = static_cast<PiSizeRecord*>(d);
        r->width = 8;
        r->height = 16;
        return 0;
    });
    open_synced();
    PiFieldDisplay* display = pi_elem_display(screen_->elements[0]);
    ASSERT_NE(display, nullptr);
    const int own_kind = display->kind;
    screen_->cursor_line = 20;  // the cursor stands at the field's start
    screen_->cursor_column = 2;
    int scroll_y = 0;
    auto size = [](void* data, int width, int height) {
        auto* r = static_cast<PiSizeRecord*>(data);
        r->width = static_cast<int16_t>(width);
        r->height = static_cast<int16_t>(height);
        return 0;
    };
    fake_.handle(PI_OP_FORM_CONTENT_SIZE, [=](int, void* d) { return size(d, 640, 480); });
    fake_.handle(PI_OP_FORM_CLIENT_SIZE, [=](int, void* d) { return size(d, 320, 160); });
    fake_.handle(PI_OP_WIDGET_SIZE, [=](int, void* d) { return size(d, 80, 16); });
    fake_.handle(PI_OP_WIDGET_POSITION, [](int, void* d) {
        auto* r = static_cast<PiPointRecord*>(d);
        r->x = 16;
        r->y = 320;
        return 0;
    });
    fake_.handle(PI_OP_FORM_SCROLL_OFFSETS, [&](int, void* d) {
        static_cast<PiPointRecord*>(d)->y = static_cast<int16_t>(-scroll_y);
        return 0;
    });
    fake_.handle(PI_OP_FORM_SCROLL, [&](int, void* d) {
        scroll_y = static_cast<PiPointRecord*>(d)->y;
        return 0;
    });
    // Op 2816: {display; left, top, right, bottom}; op 3331: {display;
    // element; left, top, right, bottom}.
    fake_.handle(PI_OP_GRID_CELL_RECT,
                 [](int, void* d) { return write_rect_words(d, 2 * sizeof(void*), {16, 330, 95, 345}); });
    struct Case {
        const char* what;
        int kind;           // the widget kind the display shows
        bool caret;         // the driver answers the caret's rectangle
        int want_scroll_y;  // the end of what shows, less the client height
    };
    const Case cases[] = {
        {"the widget's rectangle", own_kind, false, 336 - 160},
        {"the caret's rectangle inside the widget", own_kind, true, 335 - 160},
        {"a grid's current cell", 15, false, 346 - 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scroll_y = 0;
        display->kind = c.kind;
        fake_.forget(PI_OP_CARET_RECT);
        if (c.caret)
            fake_.handle(PI_OP_CARET_RECT,
                         [](int, void* d) { return write_rect_words(d, sizeof(void*), {40, 322, 41, 334}); });
        else
            fake_.answer(PI_OP_CARET_RECT, 1);
        pi_sync_mark_caret();
        ViewportNotice notice{screen_, 0, 0, 9, 39};
        pi_control_dispatch(PI_CTL_FIELD_SCROLL_REQUEST, 0, &notice);
        pi_sync_pass();
        EXPECT_EQ(scroll_y, c.want_scroll_y);
        EXPECT_EQ(screen_->view_first_line, c.want_scroll_y / 16);
    }
    display->kind = own_kind;
}

// Two refreshes of the frame's status line before a sync (cells 10-12, then
// cell 40) go out as one write of cells 10 to 40; the driver's 0 resets the
// change, so the next sync sends nothing.
TEST_F(SyncFormsTest, StatusRefreshesBeforeASyncGoOutAsOneWrite) {
    char* cells = scr_status_text();
    uint32_t* attributes = scr_status_attrs();
    std::memset(cells, ' ', PI_STATUS_CELLS);
    for (int i = 0; i < PI_STATUS_CELLS; ++i) attributes[i] = 7;
    PiStatusChange& frame = pi_globals().update_registry->frame_status;
    pi_status_change_clear(&frame);
    int first = -1;
    int count = -1;
    fake_.handle(PI_OP_STATUS_WRITE, [&](int, void* data) {
        const auto* record = static_cast<PiStatusWriteRecord*>(data);
        first = record->change->first;
        count = record->change->count;
        return 0;
    });

    std::memcpy(cells + 10, "abc", 3);
    control(PI_CTL_STATUS_REFRESH, 1);
    cells[40] = 'x';
    control(PI_CTL_STATUS_REFRESH, 1);
    pi_sync_pass();
    ASSERT_EQ(fake_.ops({PI_OP_STATUS_WRITE}).size(), 1u);
    EXPECT_EQ(fake_.calls_of(PI_OP_STATUS_WRITE)[0].arg, 0);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(count, 31);
    EXPECT_EQ(frame.count, 0);

    pi_sync_pass();
    EXPECT_EQ(fake_.ops({PI_OP_STATUS_WRITE}).size(), 1u);
    std::memset(cells, ' ', PI_STATUS_CELLS);
    pi_status_change_clear(&frame);
}

// With a status line per form window, a refresh for the form goes to the
// current form's own change record and comes out as its own status write;
// a refresh with the frame's flag still goes to the frame.
TEST_F(SyncFormsTest, APerFormStatusLineIsWrittenToTheCurrentForm) {
    open_synced();
    pi_globals().driver_options->flags = PI_DRVOPT_STATUS_PER_FORM;
    char* cells = scr_status_text();
    uint32_t* attributes = scr_status_attrs();
    std::memset(cells, ' ', PI_STATUS_CELLS);
    for (int i = 0; i < PI_STATUS_CELLS; ++i) attributes[i] = 7;
    PiStatusChange& frame = pi_globals().update_registry->frame_status;
    pi_status_change_clear(&frame);
    std::vector<std::array<int, 3>> writes;  // flag, first, count
    fake_.handle(PI_OP_STATUS_WRITE, [&](int arg, void* data) {
        const auto* record = static_cast<PiStatusWriteRecord*>(data);
        writes.push_back({arg, record->change->first, record->change->count});
        EXPECT_EQ(record->form, arg == 1 ? form() : nullptr);
        return 0;
    });

    std::memcpy(cells + 5, "ab", 2);
    control(PI_CTL_STATUS_REFRESH, 0);
    EXPECT_NE(pi_update_request_find(form(), PI_REQ_STATUS), nullptr);
    EXPECT_EQ(frame.count, 0);
    pi_sync_pass();
    EXPECT_EQ(writes, (std::vector<std::array<int, 3>>{{1, 5, 2}}));
    EXPECT_EQ(form()->status.change.count, 0);

    // The frame's own buffer has not seen the first change yet.
    writes.clear();
    cells[20] = 'z';
    control(PI_CTL_STATUS_REFRESH, 1);
    pi_sync_pass();
    EXPECT_EQ(writes, (std::vector<std::array<int, 3>>{{0, 5, 16}}));

    std::memset(cells, ' ', PI_STATUS_CELLS);
    pi_status_change_clear(&frame);
    pi_status_change_clear(&form()->status.change);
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

// A form destroyed in the pass that put its contents request aside (a
// call-back closes it while it redraws): the request set aside goes with
// the form, so no later pass reaches the freed form.
ScreenRecord* g_closing_screen = nullptr;
int close_from_callback(void*) {
    pi_control_dispatch(PI_CTL_FORM_CLOSE, 0, g_closing_screen);
    return 0;
}

TEST_F(SyncFormsTest, AFormClosedWhileItsContentsWaitLeavesNoRequestBehind) {
    open_synced();
    PiForm* closing = form();
    closing->state |= PI_FORM_IN_REDRAW;
    g_closing_screen = screen_;
    ASSERT_EQ(pi_update_request_add(closing, PI_REQ_ATTRS), 0);
    ASSERT_EQ(pi_update_request_add_data(closing, PI_REQ_CALLBACK, new PiSyncCallbackRecord{close_from_callback}), 0);
    pi_sync_pass();
    EXPECT_EQ(form(), nullptr);
    const PiUpdateRegistry& reg = *pi_globals().update_registry;
    for (int kind = 0; kind < PI_UPDATE_KINDS; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(reg.deferred_heads[kind], nullptr);
        for (const PiUpdateRequest* r = reg.heads[kind]; r != nullptr; r = r->next) EXPECT_NE(r->object, closing);
    }
    pi_sync_pass();
    g_closing_screen = nullptr;
}

}  // namespace
