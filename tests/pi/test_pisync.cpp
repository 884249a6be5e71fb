// The request registry and the sync pass against the recording fake driver:
// one request per form and kind, the kinds carried out in their order, a
// contents request put aside while its form redraws, the status line sends,
// form geometry with viewports and centring, keeping the cursor in view, and
// the records of control ops 773 and 2816.
//
// Forms are made here directly: a zero-filled PiForm with code 4 attached to
// a screen that the screen builder put on the window stack.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/executive.h"
#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pisync.h"
#include "pi/xiobjects.h"
#include "props/corevocab.h"
#include "screens/screenrec.h"
#include "screens/viewport.h"
#include "support/fakepidriver.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

constexpr int kCell = 8;
constexpr int kCellHeight = 16;
constexpr int kMarkerOp = 9999;  // sent by the call-back requests of the tests

PiUpdateRegistry& registry() { return *pi_globals().update_registry; }

int count(int kind) {
    int n = 0;
    for (PiUpdateRequest* r = registry().heads[kind]; r != nullptr; r = r->next) ++n;
    return n;
}

// A call-back request's function: sends the marker op with the form's
// window id, so that the log shows when it ran.
int mark(void* object) {
    auto* form = static_cast<PiForm*>(object);
    pi_driver_call(kMarkerOp, form->screen != nullptr ? form->screen->window_id : 0, form);
    return 0;
}

int queue_callback(PiForm* form, PiSyncCallback function = mark) {
    return pi_update_request_add_data(form, PI_REQ_CALLBACK, new PiSyncCallbackRecord{function});
}

class SyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        a_ = stack_.push(ScreenBuilder("a.scr", 10, 40).build());
        b_ = stack_.push(ScreenBuilder("b.scr", 10, 40).build());
    }

    void TearDown() override {
        for (auto& form : forms_) {
            pi_update_requests_drop(form.get());
            if (form->screen != nullptr) xi_ext_detach_screen(form->screen, &form->header.ext);
        }
        PiUpdateRegistry& reg = registry();
        reg.frame_status = {};
        reg.field_scroll = {};
        *pi_globals().pending_viewport = {};
        pi_globals().driver_options->flags = 0;
    }

    PiForm* make_form(ScreenRecord* screen, uint32_t state = PI_FORM_WINDOW) {
        auto form = std::make_unique<PiForm>();
        form->header.ext.number = PI_FORM_EXT_CODE;
        form->screen = screen;
        form->state = state;
        form->cell_width = kCell;
        form->cell_height = kCellHeight;
        form->requested_x = -32768;
        form->requested_y = -32768;
        xi_ext_attach_screen(screen, &form->header.ext);
        forms_.push_back(std::move(form));
        return forms_.back().get();
    }

    FakePiDriver fake_;
    StackedScreens stack_;
    ScreenRecord* a_ = nullptr;
    ScreenRecord* b_ = nullptr;
    std::vector<std::unique_ptr<PiForm>> forms_;
};

// ---- The registry ------------------------------------------------------------------------

TEST_F(SyncTest, KeepsOneRequestPerFormAndKind) {
    PiForm* a = make_form(a_);
    PiForm* b = make_form(b_);
    EXPECT_EQ(pi_update_request_add(a, PI_REQ_SHOW), 0);
    EXPECT_EQ(pi_update_request_add(a, PI_REQ_SHOW), 0);
    EXPECT_EQ(pi_update_request_add(b, PI_REQ_SHOW), 0);
    // The record of a second geometry request goes at once (the sanitizer
    // sees it leak otherwise).
    EXPECT_EQ(pi_update_request_add_data(a, PI_REQ_GEOMETRY, new PiGeometryRequest{}), 0);
    EXPECT_EQ(pi_update_request_add_data(a, PI_REQ_GEOMETRY, new PiGeometryRequest{}), 0);
    EXPECT_EQ(count(PI_REQ_SHOW), 2);
    EXPECT_EQ(count(PI_REQ_GEOMETRY), 1);
    PiUpdateRequest* request = pi_update_request_find(a, PI_REQ_SHOW);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->window_id, a_->window_id);
    EXPECT_EQ(registry().heads[PI_REQ_SHOW], request);  // in the order queued
    EXPECT_EQ(pi_update_request_add(a, PI_UPDATE_KINDS), -1);

    pi_update_requests_drop(a);
    EXPECT_EQ(pi_update_request_find(a, PI_REQ_SHOW), nullptr);
    EXPECT_EQ(pi_update_request_find(a, PI_REQ_GEOMETRY), nullptr);
    EXPECT_EQ(count(PI_REQ_SHOW), 1);
    EXPECT_EQ(registry().tails[PI_REQ_SHOW], pi_update_request_find(b, PI_REQ_SHOW));
}

TEST_F(SyncTest, MergesDeferredRequestsInFrontOfTheirList) {
    PiForm* a = make_form(a_);
    PiForm* b = make_form(b_);
    pi_update_request_add(a, PI_REQ_ATTRS);
    PiUpdateRequest* deferred = pi_update_request_find(a, PI_REQ_ATTRS);
    pi_update_request_unlink(deferred, PI_REQ_ATTRS);
    pi_update_request_defer(deferred, PI_REQ_ATTRS);
    // Put aside, it still counts as the form's request of the kind.
    EXPECT_EQ(pi_update_request_find(a, PI_REQ_ATTRS), deferred);
    EXPECT_EQ(pi_update_request_add(a, PI_REQ_ATTRS), 0);
    pi_update_request_add(b, PI_REQ_ATTRS);
    EXPECT_EQ(count(PI_REQ_ATTRS), 1);

    pi_update_requests_merge_deferred();
    EXPECT_EQ(count(PI_REQ_ATTRS), 2);
    EXPECT_EQ(registry().heads[PI_REQ_ATTRS], deferred);
    EXPECT_EQ(registry().heads[PI_REQ_ATTRS]->next, pi_update_request_find(b, PI_REQ_ATTRS));
    EXPECT_EQ(registry().tails[PI_REQ_ATTRS]->previous, deferred);
    EXPECT_EQ(registry().deferred_heads[PI_REQ_ATTRS], nullptr);
}

// ---- The pass ----------------------------------------------------------------------------

TEST_F(SyncTest, CarriesTheKindsOutInOrderAndFreesThem) {
    PiForm* a = make_form(a_);
    PiForm* b = make_form(b_);
    registry().frame_status = {0, 0, nullptr};
    a->status.change = {3, 2, nullptr};
    queue_callback(b);                           // kind 7
    pi_update_request_add(a, PI_REQ_STATUS);     // kind 4
    pi_update_request_add(a, PI_REQ_UNUSED);     // kind 5: freed, nothing sent
    queue_callback(a);                           // kind 7, after b's
    pi_sync_pass();
    std::vector<int> ops = fake_.ops({PI_OP_STATUS_WRITE, kMarkerOp});
    EXPECT_EQ(ops, (std::vector<int>{PI_OP_STATUS_WRITE, kMarkerOp, kMarkerOp}));
    const auto markers = fake_.calls_of(kMarkerOp);
    EXPECT_EQ(markers[0].arg, b_->window_id);
    EXPECT_EQ(markers[1].arg, a_->window_id);
    for (int kind = 0; kind < PI_UPDATE_KINDS; ++kind) EXPECT_EQ(count(kind), 0) << kind;
    EXPECT_EQ(a->state & PI_FORM_SYNCING, 0u);
}

TEST_F(SyncTest, AnUnusedKindIsFreedWithoutAction) {
    PiForm* a = make_form(a_);
    pi_sync_pass();
    const std::vector<int> idle = fake_.ops();
    fake_.clear_log();
    pi_update_request_add(a, PI_REQ_UNUSED);
    pi_sync_pass();
    EXPECT_EQ(fake_.ops(), idle);
    EXPECT_EQ(count(PI_REQ_UNUSED), 0);
}

TEST_F(SyncTest, EndsWithTheApplicationPassesInOrder) {
    registry().frame_status = {0, 4, nullptr};
    pi_sync_pass();
    EXPECT_EQ(fake_.ops({PI_OP_TOOLBARS_REFRESH, PI_OP_STATUS_WRITE}),
              (std::vector<int>{PI_OP_TOOLBARS_REFRESH, PI_OP_STATUS_WRITE}));
    EXPECT_EQ(fake_.calls_of(PI_OP_STATUS_WRITE)[0].arg, 0);  // the frame's
}

TEST_F(SyncTest, FormsWithoutWindowGetNoWork) {
    PiForm* closed = make_form(a_, PI_FORM_WINDOW | PI_FORM_CLOSED);
    PiForm* unmade = make_form(b_, 0);
    for (PiForm* form : {closed, unmade}) {
        queue_callback(form);
        pi_update_request_add(form, PI_REQ_ATTRS);
        form->status.change = {0, 5, nullptr};
        pi_update_request_add(form, PI_REQ_STATUS);
    }
    pi_sync_pass();
    EXPECT_EQ(fake_.ops({kMarkerOp, PI_OP_FORM_BATCH, PI_OP_STATUS_WRITE}), std::vector<int>{});
    for (int kind = 0; kind < PI_UPDATE_KINDS; ++kind) EXPECT_EQ(count(kind), 0) << kind;
}

// A contents request that meets its form redrawing waits for the next pass,
// ahead of what was queued meanwhile, and is never dropped.
TEST_F(SyncTest, ContentsRequestOfARedrawingFormWaitsInFront) {
    PiForm* a = make_form(a_);
    PiForm* b = make_form(b_);
    a->state |= PI_FORM_IN_REDRAW;
    pi_update_request_add(a, PI_REQ_ATTRS);
    static PiForm* s_b = nullptr;
    s_b = b;
    // Queued during the pass (kind 7 comes after kind 1): for the next pass.
    queue_callback(a, [](void*) { return pi_update_request_add(s_b, PI_REQ_ATTRS); });
    pi_sync_pass();
    EXPECT_EQ(fake_.ops({PI_OP_FORM_BATCH}), std::vector<int>{});
    ASSERT_EQ(count(PI_REQ_ATTRS), 2);
    EXPECT_EQ(registry().heads[PI_REQ_ATTRS]->object, a);
    EXPECT_EQ(registry().tails[PI_REQ_ATTRS]->object, b);

    pi_sync_pass();  // still redrawing: waits again
    EXPECT_EQ(count(PI_REQ_ATTRS), 1);
    EXPECT_EQ(registry().heads[PI_REQ_ATTRS]->object, a);
    const auto batches = fake_.calls_of(PI_OP_FORM_BATCH);
    ASSERT_EQ(batches.size(), 2u);  // b's attribute pass
    EXPECT_EQ(batches[0].data, b);

    fake_.clear_log();
    a->state &= ~PI_FORM_IN_REDRAW;
    pi_sync_pass();
    EXPECT_EQ(count(PI_REQ_ATTRS), 0);
    const auto a_batches = fake_.calls_of(PI_OP_FORM_BATCH);
    ASSERT_EQ(a_batches.size(), 2u);
    EXPECT_EQ(a_batches[0].arg, 1);
    EXPECT_EQ(a_batches[1].arg, 0);
    EXPECT_EQ(a_batches[0].data, a);
}

// A pass entered again from inside a request skips the forms being synced.
TEST_F(SyncTest, SkipsTheRequestsOfAFormBeingSynced) {
    PiForm* a = make_form(a_);
    PiForm* b = make_form(b_);
    static PiForm* s_a = nullptr;
    s_a = a;
    queue_callback(a, [](void*) {
        pi_update_request_add_data(s_a, PI_REQ_CALLBACK, new PiSyncCallbackRecord{mark});
        pi_sync_pass();
        return 0;
    });
    queue_callback(b);
    pi_sync_pass();
    const auto markers = fake_.calls_of(kMarkerOp);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].arg, b_->window_id);  // the inner pass: b only
    EXPECT_EQ(markers[1].arg, a_->window_id);  // a's again, after the inner pass
    EXPECT_EQ(count(PI_REQ_CALLBACK), 0);
}

// ---- Status line -------------------------------------------------------------------------

TEST_F(SyncTest, SendsTheFrameStatusLineAndResetsOnSuccess) {
    EXPECT_EQ(pi_status_send(nullptr), 0);
    EXPECT_TRUE(fake_.calls().empty());  // nothing changed

    registry().frame_status = {10, 31, nullptr};
    PiStatusChange* sent = nullptr;
    int first = -1;
    int cells = -1;
    fake_.handle(PI_OP_STATUS_WRITE, [&](int, void* data) {
        auto* record = static_cast<PiStatusWriteRecord*>(data);
        sent = record->change;
        first = record->change->first;
        cells = record->change->count;
        return record->form == nullptr ? 0 : 1;
    });
    EXPECT_EQ(pi_status_send(nullptr), 0);
    ASSERT_EQ(fake_.ops(), std::vector<int>{PI_OP_STATUS_WRITE});
    EXPECT_EQ(fake_.calls()[0].arg, 0);
    EXPECT_EQ(sent, &registry().frame_status);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(cells, 31);
    EXPECT_EQ(registry().frame_status.first, 0);
    EXPECT_EQ(registry().frame_status.count, 0);

    // A refusal is answered and the change kept for the next send.
    PiForm* a = make_form(a_);
    a->status.change = {2, 3, nullptr};
    EXPECT_EQ(pi_status_send(a), 1);
    EXPECT_EQ(fake_.calls().back().arg, 1);
    EXPECT_EQ(a->status.change.count, 3);
}

TEST_F(SyncTest, StatusFlushWithNothingPendingOnlyRepaints) {
    EXPECT_EQ(pi_control_dispatch(PI_CTL_STATUS_FLUSH, 0, nullptr), 0);
    ASSERT_EQ(fake_.ops(), std::vector<int>{PI_OP_STATUS_REPAINT});
    EXPECT_EQ(fake_.calls()[0].data, nullptr);
}

TEST_F(SyncTest, StatusFlushSendsTheFormsWithAStatusRequest) {
    PiForm* a = make_form(a_);
    PiForm* unmade = make_form(b_, 0);
    a->status.change = {0, 4, nullptr};
    unmade->status.change = {0, 4, nullptr};
    pi_update_request_add(a, PI_REQ_STATUS);
    pi_update_request_add(unmade, PI_REQ_STATUS);
    registry().frame_status = {1, 1, nullptr};
    pi_globals().driver_options->flags = PI_DRVOPT_STATUS_PER_FORM;
    fake_.answer(PI_OP_STATUS_REPAINT, 7);
    EXPECT_EQ(pi_status_flush(), 7);
    const auto& calls = fake_.calls();
    ASSERT_EQ(fake_.ops(), (std::vector<int>{PI_OP_STATUS_WRITE, PI_OP_STATUS_WRITE, PI_OP_STATUS_REPAINT,
                                             PI_OP_STATUS_REPAINT}));
    EXPECT_EQ(calls[0].arg, 1);
    EXPECT_EQ(calls[1].arg, 0);
    EXPECT_EQ(calls[2].data, a);  // every form window on the stack
    EXPECT_EQ(calls[3].data, nullptr);
    EXPECT_EQ(pi_update_request_find(a, PI_REQ_STATUS), nullptr);
    EXPECT_NE(pi_update_request_find(unmade, PI_REQ_STATUS), nullptr);  // no window: waits
}

// ---- Property changes ----------------------------------------------------------------------

TEST_F(SyncTest, TooltipPropertyGoesToTheDriverFirst) {
    PiForm* a = make_form(a_);
    PrObjectNotice notice{0, a_};
    pi_control_dispatch(PI_CTL_PROP_CHANGED, PI_PROP_TOOLTIP, &notice);
    ASSERT_EQ(fake_.ops(), std::vector<int>{PI_OP_TOOLTIPS_REGISTER});
    EXPECT_EQ(fake_.calls()[0].data, a_);
    EXPECT_EQ(a->pending, 0u);
}

// Requests queued during the pass: a kind at or after the one being worked
// is carried out in the same pass, an earlier kind waits for the next one.
PiForm* g_queue_from_callback = nullptr;
int queue_show_and_hide(void* object) {
    pi_update_request_add(object, PI_REQ_SHOW);
    pi_update_request_add(g_queue_from_callback, PI_REQ_HIDE);
    return 0;
}

TEST_F(SyncTest, RequestsQueuedDuringThePassRunInOrderOfTheirKind) {
    PiForm* a = make_form(a_);
    g_queue_from_callback = make_form(b_);
    queue_callback(a, queue_show_and_hide);
    pi_sync_pass();
    EXPECT_EQ(fake_.ops({PI_OP_FORM_SHOW, PI_OP_FORM_HIDE}), std::vector<int>{PI_OP_FORM_SHOW});
    EXPECT_EQ(count(PI_REQ_HIDE), 1);
    fake_.clear_log();
    pi_sync_pass();
    EXPECT_EQ(fake_.ops({PI_OP_FORM_SHOW, PI_OP_FORM_HIDE}), std::vector<int>{PI_OP_FORM_HIDE});
    g_queue_from_callback = nullptr;
}

// The splitter windows hear of a form's geometry before it is applied.
std::vector<std::pair<int, PiForm*>> g_splitter_events;
int record_splitter(int event, int, PiForm* form) {
    g_splitter_events.push_back({event, form});
    pi_driver_call(kMarkerOp, event, form);
    return 0;
}

TEST_F(SyncTest, AGeometryRequestTellsTheSplittersFirst) {
    PiForm* a = make_form(a_);
    g_splitter_events.clear();
    const PiSplitterEventHook previous = pi_splitter_event_hook_set(record_splitter);
    auto* record = new PiGeometryRequest{};
    record->viewport.screen = a_;
    pi_update_request_add_data(a, PI_REQ_GEOMETRY, record);
    pi_sync_pass();
    pi_splitter_event_hook_set(previous);
    ASSERT_FALSE(g_splitter_events.empty());
    for (const auto& event : g_splitter_events) {
        EXPECT_EQ(event.first, PI_SPLITTER_EVENT_RELAYOUT);
        EXPECT_EQ(event.second, a);
    }
    const std::vector<int> ops = fake_.ops();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.front(), kMarkerOp);
}

}  // namespace
