// Form geometry through the sync pass against the recording fake driver with
// a small window model: the order of the geometry queries, placing a new, an
// existing and a centred window, scroll positions, viewports and keeping the
// cursor in view, and the records of control ops 770, 773 and 2816.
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
#include "screens/screenrec.h"
#include "screens/viewport.h"
#include "support/fakepidriver.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

constexpr int kCellWidth = 8;
constexpr int kGeometryCellHeight = 16;
constexpr int kFrame = 10;  // outer size less client size, each axis

// What the fake driver knows of the one form window of a test.
struct WindowModel {
    int x = 0, y = 0;
    int client_width = 320, client_height = 160;
    int content_width = 320, content_height = 160;
    int scroll_x = 0, scroll_y = 0;  // scroll positions (op 780 answers them negated)
    int area_width = 1000, area_height = 800;
};

class GeometryTest : public ::testing::Test {
protected:
    void SetUp() override {
        a_ = stack_.push(ScreenBuilder("a.scr", 30, 80).build());
        b_ = stack_.push(ScreenBuilder("b.scr", 30, 80).build());
        view(a_, 0, 0, 10, 40);
        view(b_, 0, 0, 10, 40);
        install_model();
    }

    void TearDown() override {
        for (auto& form : forms_) {
            pi_update_requests_drop(form.get());
            if (form->screen != nullptr) xi_ext_detach_screen(form->screen, &form->header.ext);
        }
        pi_globals().update_registry->field_scroll = {};
        *pi_globals().pending_viewport = {};
    }

    // The screen's visible region: first line and column, lines and columns.
    static void view(ScreenRecord* s, int first_line, int first_column, int lines, int columns) {
        s->view_first_line = static_cast<uint8_t>(first_line);
        s->view_first_column = static_cast<uint8_t>(first_column);
        s->view_last_line = static_cast<uint8_t>(first_line + lines - 1);
        s->view_last_column = static_cast<uint8_t>(first_column + columns - 1);
        s->line_offset = 0;
        s->column_offset = 0;
    }

    void install_model() {
        auto point = [](void* data, int x, int y) {
            auto* r = static_cast<PiPointRecord*>(data);
            r->x = static_cast<int16_t>(x);
            r->y = static_cast<int16_t>(y);
            return 0;
        };
        auto size = [](void* data, int width, int height) {
            auto* r = static_cast<PiSizeRecord*>(data);
            r->width = static_cast<int16_t>(width);
            r->height = static_cast<int16_t>(height);
            return 0;
        };
        fake_.handle(PI_OP_DISPLAY_ORIGIN, [=](int, void* d) { return point(d, 0, 0); });
        fake_.handle(PI_OP_FORM_POSITION, [=, this](int, void* d) { return point(d, w_.x, w_.y); });
        fake_.handle(PI_OP_FORM_SCROLL_OFFSETS, [=, this](int, void* d) { return point(d, -w_.scroll_x, -w_.scroll_y); });
        fake_.handle(PI_OP_FORM_OUTER_SIZE, [=, this](int, void* d) {
            return size(d, w_.client_width + kFrame, w_.client_height + kFrame);
        });
        fake_.handle(PI_OP_FORM_CLIENT_SIZE, [=, this](int, void* d) { return size(d, w_.client_width, w_.client_height); });
        fake_.handle(PI_OP_FORM_CONTENT_SIZE, [=, this](int, void* d) {
            return size(d, w_.content_width, w_.content_height);
        });
        fake_.handle(PI_OP_DISPLAY_AREA, [this](int, void* d) {
            auto* area = static_cast<PiDisplayArea*>(d);
            area->width = static_cast<int16_t>(w_.area_width);
            area->height = static_cast<int16_t>(w_.area_height);
            return 0;
        });
        fake_.handle(PI_OP_FORM_MOVE, [this](int, void* d) {
            auto* r = static_cast<PiPointRecord*>(d);
            w_.x = r->x;
            w_.y = r->y;
            return 0;
        });
        fake_.handle(PI_OP_FORM_SCROLL, [this](int, void* d) {
            auto* r = static_cast<PiPointRecord*>(d);
            w_.scroll_x = r->x;
            w_.scroll_y = r->y;
            return 0;
        });
    }

    PiForm* make_form(ScreenRecord* screen, uint32_t state = PI_FORM_WINDOW) {
        auto form = std::make_unique<PiForm>();
        form->header.ext.number = PI_FORM_EXT_CODE;
        form->screen = screen;
        form->state = state;
        form->cell_width = kCellWidth;
        form->cell_height = kGeometryCellHeight;
        form->requested_x = -32768;
        form->requested_y = -32768;
        xi_ext_attach_screen(screen, &form->header.ext);
        forms_.push_back(std::move(form));
        return forms_.back().get();
    }

    // Control op 770 for the screen, as the screen manager sends it.
    static void request_geometry(ScreenRecord* s) {
        ViewportNotice old{s, s->view_first_line, s->view_first_column, s->view_last_line, s->view_last_column};
        pi_control_dispatch(PI_CTL_FORM_GEOMETRY_REQUEST, 0, &old);
    }

    std::vector<int64_t> values_of(int op) const {
        const auto calls = fake_.calls_of(op);
        return calls.empty() ? std::vector<int64_t>{} : calls.back().values;
    }

    FakePiDriver fake_;
    StackedScreens stack_;
    WindowModel w_;
    ScreenRecord* a_ = nullptr;
    ScreenRecord* b_ = nullptr;
    std::vector<std::unique_ptr<PiForm>> forms_;
};

// ---- Geometry requests -------------------------------------------------------------------

TEST_F(GeometryTest, ReadsTheWindowThenMovesIt) {
    make_form(a_);
    request_geometry(a_);
    pi_sync_pass();
    const std::vector<int> ops = fake_.ops();
    ASSERT_GE(ops.size(), 6u);
    EXPECT_EQ(std::vector<int>(ops.begin(), ops.begin() + 5),
              (std::vector<int>{PI_OP_DISPLAY_ORIGIN, PI_OP_FORM_OUTER_SIZE, PI_OP_FORM_CLIENT_SIZE,
                                PI_OP_FORM_CONTENT_SIZE, PI_OP_DISPLAY_AREA}));
    EXPECT_EQ(fake_.ops({PI_OP_FORM_MOVE}).size(), 1u);
}

TEST_F(GeometryTest, NoRequestForAFormInItsRedrawOrWithout) {
    PiForm* a = make_form(a_);
    a->state |= PI_FORM_IN_REDRAW;
    request_geometry(a_);
    request_geometry(b_);  // no form
    EXPECT_EQ(pi_update_request_find(a, PI_REQ_GEOMETRY), nullptr);
    pi_sync_pass();
    EXPECT_TRUE(fake_.ops({PI_OP_FORM_MOVE}).empty());
}

struct PlaceCase {
    const char* what;
    bool existed;     // the window existed when the request was made
    bool centred;     // control op 790 marked the request
    int requested_x;  // the form's start position (-32768 none)
    int requested_y;
    int want_x, want_y;
};

// The window is 330 x 170 pixels with its frame, the display 1000 x 800.
const PlaceCase kPlaceCases[] = {
    {"new window at its screen position", false, false, -32768, -32768, 0, 0},
    {"new window moved back inside the display", false, false, 900, 700, 670, 630},
    {"existing window keeps 100 pixels on the display", true, false, 990, 790, 900, 700},
    {"existing window inside stays", true, false, 200, 100, 200, 100},
    {"centred at half the free display", false, true, 5, 5, 335, 315},
    {"never above or left of the display origin", true, false, -250, -250, 0, 0},
};

TEST_F(GeometryTest, PlacesTheWindow) {
    for (const PlaceCase& c : kPlaceCases) {
        SCOPED_TRACE(c.what);
        fake_.clear_log();
        PiForm* a = make_form(a_, c.existed ? PI_FORM_WINDOW : 0);
        a->requested_x = static_cast<int16_t>(c.requested_x);
        a->requested_y = static_cast<int16_t>(c.requested_y);
        request_geometry(a_);
        if (c.centred) pi_control_dispatch(PI_CTL_FORM_GEOMETRY_MARK, 0, a_);
        a->state |= PI_FORM_WINDOW;  // the window was made meanwhile
        pi_sync_pass();
        EXPECT_EQ(values_of(PI_OP_FORM_MOVE), (std::vector<int64_t>{c.want_x, c.want_y}));
        pi_update_requests_drop(a);
        xi_ext_detach_screen(a_, &a->header.ext);
        a->screen = nullptr;
    }
}

TEST_F(GeometryTest, ANewWindowOverADisplayAreaWithoutBoundsIsNotCut) {
    // A driver answers sizes with all bits set for an MDI client that forms
    // may outgrow.
    w_.area_width = -1;
    w_.area_height = -1;
    w_.client_width = 10;
    w_.client_height = 10;
    PiForm* a = make_form(a_, 0);
    request_geometry(a_);
    a->state |= PI_FORM_WINDOW;
    pi_sync_pass();
    EXPECT_EQ(values_of(PI_OP_FORM_CLIENT_SIZE_SET), (std::vector<int64_t>{40 * kCellWidth, 10 * kGeometryCellHeight}));
}

TEST_F(GeometryTest, ScrollsToTheFirstVisibleCellOnAWholeCell) {
    make_form(a_);
    w_.content_width = 640;
    w_.content_height = 480;
    view(a_, 4, 5, 10, 40);
    request_geometry(a_);
    pi_sync_pass();
    EXPECT_EQ(values_of(PI_OP_FORM_SCROLL), (std::vector<int64_t>{5 * kCellWidth, 4 * kGeometryCellHeight}));

    // Unchanged offsets are not sent again.
    fake_.clear_log();
    request_geometry(a_);
    pi_sync_pass();
    EXPECT_TRUE(fake_.ops({PI_OP_FORM_SCROLL}).empty());

    // Never beyond the content less the client.
    view(a_, 20, 40, 10, 40);
    request_geometry(a_);
    pi_sync_pass();
    EXPECT_EQ(values_of(PI_OP_FORM_SCROLL), (std::vector<int64_t>{320, 320}));
}

// A dialog window that the driver does not scroll (op 2562 answers 0) stands
// where its frame's client area puts it, is never scrolled, and shows the
// last rows of a screen taller than it.
TEST_F(GeometryTest, AnUnscrolledDialogShowsItsLastRows) {
    make_form(a_);
    a_->flags |= SCR_DIALOG;
    w_.content_width = 640;
    w_.content_height = 480;
    view(a_, 0, 5, 10, 40);
    fake_.handle(PI_OP_CLIENT_ORIGIN, [](int, void* d) {
        auto* origin = static_cast<PiPoint16*>(d);
        origin->x = 7;
        origin->y = 9;
        return 0;
    });
    request_geometry(a_);
    pi_sync_pass();
    EXPECT_EQ(values_of(PI_OP_FORM_MOVE), (std::vector<int64_t>{5 * kCellWidth + 7, 9}));
    EXPECT_TRUE(fake_.ops({PI_OP_FORM_SCROLL}).empty());
    EXPECT_EQ(a_->view_first_line, 20);
    EXPECT_EQ(a_->view_last_line, 29);

    // A driver that scrolls its dialogs treats it as any other window.
    fake_.clear_log();
    fake_.answer(PI_OP_DIALOG_FORM_QUERY, 1);
    view(a_, 0, 5, 10, 40);
    request_geometry(a_);
    pi_sync_pass();
    EXPECT_EQ(values_of(PI_OP_FORM_SCROLL), (std::vector<int64_t>{5 * kCellWidth, 0}));
    a_->flags &= ~SCR_DIALOG;
}

// ---- Viewports ---------------------------------------------------------------------------

TEST_F(GeometryTest, ViewportGetNeedsAWindow) {
    ExecWindowState state;
    state.screen = a_;
    EXPECT_EQ(pi_control_dispatch(PI_CTL_VIEWPORT_GET, 0, &state), -12);  // no form
    make_form(a_, 0);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_VIEWPORT_GET, 0, &state), -12);  // no window
    EXPECT_FALSE(state.saved());
    EXPECT_TRUE(fake_.calls().empty());
}

TEST_F(GeometryTest, ViewportGetFillsTheWindowState) {
    make_form(a_);
    w_.x = 30;
    w_.y = 40;
    w_.scroll_x = 16;
    w_.scroll_y = 32;
    ExecWindowState state;
    state.screen = a_;
    EXPECT_EQ(pi_control_dispatch(PI_CTL_VIEWPORT_GET, 0, &state), 0);
    EXPECT_EQ(std::vector<intptr_t>(state.words, state.words + 6),
              (std::vector<intptr_t>{30, 40, 320, 160, -16, -32}));
    EXPECT_EQ(fake_.calls_of(PI_OP_FORM_POSITION)[0].arg, 1);

    fake_.forget(PI_OP_FORM_CLIENT_SIZE);
    fake_.answer(PI_OP_FORM_CLIENT_SIZE, 1);
    EXPECT_EQ(pi_viewport_get(&state), -12);
    EXPECT_EQ(state.words[2], 1);
    EXPECT_EQ(state.words[3], 1);
}

TEST_F(GeometryTest, ViewportSetIsAppliedByTheNextGeometryRequest) {
    make_form(a_);
    ExecWindowState state;
    state.screen = a_;
    const intptr_t words[] = {50, 60, 0, 0, -24, -48};
    std::copy(std::begin(words), std::end(words), state.words);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_VIEWPORT_SET, 0, &state), 0);
    request_geometry(a_);
    pi_sync_pass();
    EXPECT_EQ(fake_.ops({PI_OP_FORM_MOVE, PI_OP_FORM_SCROLL, PI_OP_FORM_OUTER_SIZE}),
              (std::vector<int>{PI_OP_FORM_MOVE, PI_OP_FORM_SCROLL}));
    EXPECT_EQ(values_of(PI_OP_FORM_MOVE), (std::vector<int64_t>{50, 60}));
    EXPECT_EQ(values_of(PI_OP_FORM_SCROLL), (std::vector<int64_t>{24, 48}));

    ExecWindowState nothing;
    EXPECT_EQ(pi_viewport_set(&nothing), -2);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_VIEWPORT_FREE, 0, &state), 0);
}

// A viewport set is applied once: the form's later geometry requests follow
// the screen again.
TEST_F(GeometryTest, AViewportIsAppliedOnlyOnce) {
    make_form(a_);
    w_.content_height = 480;
    ExecWindowState state;
    state.screen = a_;
    const intptr_t words[] = {50, 60, 0, 0, 0, -32};
    std::copy(std::begin(words), std::end(words), state.words);
    ASSERT_EQ(pi_viewport_set(&state), 0);
    pi_sync_pass();
    ASSERT_EQ(w_.scroll_y, 32);

    fake_.clear_log();
    view(a_, 5, 0, 10, 40);
    request_geometry(a_);
    pi_sync_pass();
    EXPECT_EQ(fake_.ops({PI_OP_FORM_OUTER_SIZE}).size(), 1u);
    EXPECT_EQ(w_.scroll_y, 5 * kGeometryCellHeight);
}

TEST_F(GeometryTest, AnotherFormsRequestAppliesItsOwnViewport) {
    make_form(a_);
    make_form(b_);
    ExecWindowState for_b;
    for_b.screen = b_;
    const intptr_t b_words[] = {70, 80, 0, 0, 0, 0};
    std::copy(std::begin(b_words), std::end(b_words), for_b.words);
    pi_viewport_set(&for_b);
    ExecWindowState for_a;
    for_a.screen = a_;
    const intptr_t a_words[] = {11, 12, 0, 0, 0, 0};
    std::copy(std::begin(a_words), std::end(a_words), for_a.words);
    pi_viewport_set(&for_a);  // the pending viewport names a

    request_geometry(b_);
    pi_sync_pass();
    EXPECT_EQ(values_of(PI_OP_FORM_MOVE), (std::vector<int64_t>{70, 80}));
    EXPECT_TRUE(fake_.ops({PI_OP_FORM_OUTER_SIZE}).empty());
}

TEST_F(GeometryTest, AFormWithoutViewportKeepsItsGeometry) {
    make_form(a_);
    make_form(b_);
    ExecWindowState for_a;
    for_a.screen = a_;
    const intptr_t a_words[] = {11, 12, 0, 0, 0, 0};
    std::copy(std::begin(a_words), std::end(a_words), for_a.words);
    pi_viewport_set(&for_a);
    request_geometry(b_);
    pi_sync_pass();
    EXPECT_EQ(fake_.ops({PI_OP_FORM_OUTER_SIZE}).size(), 1u);
    EXPECT_EQ(values_of(PI_OP_FORM_MOVE), (std::vector<int64_t>{0, 0}));
}

// ---- Control ops 773 and 2816 with their senders' records ------------------------------------

TEST_F(GeometryTest, SizeNoticeMarksTheCellMeasuresUnknown) {
    PiForm* a = make_form(a_);
    a->grid_width = 8;
    a->grid_height = 16;
    SizeNotice notice{a_, 30, 80, 20, 60};
    EXPECT_EQ(pi_control_dispatch(PI_CTL_FORM_CELL_SIZE_RESET, 0, &notice), 0);
    EXPECT_EQ(a->grid_width, -1);
    EXPECT_EQ(a->grid_height, -1);

    a->grid_width = 8;
    a->state |= PI_FORM_IN_REDRAW;
    pi_control_dispatch(PI_CTL_FORM_CELL_SIZE_RESET, 0, &notice);
    EXPECT_EQ(a->grid_width, 8);
}

TEST_F(GeometryTest, CursorNoticeIsRecordedOnlyForACaretResync) {
    make_form(a_);
    PiFieldScrollRequest& scroll = pi_globals().update_registry->field_scroll;
    ViewportNotice notice{a_, 2, 3, 11, 42};
    pi_control_dispatch(PI_CTL_FIELD_SCROLL_REQUEST, 0, &notice);
    EXPECT_EQ(scroll.flags, 0);

    pi_sync_mark_caret();
    pi_control_dispatch(PI_CTL_FIELD_SCROLL_REQUEST, 0, &notice);
    EXPECT_EQ(scroll.flags, PI_SCROLL_PENDING | PI_SCROLL_CARET);
    EXPECT_EQ(scroll.window_id, a_->window_id);
    EXPECT_EQ(scroll.screen, a_);
    EXPECT_EQ(scroll.line, 2);
    EXPECT_EQ(scroll.column, 3);

    // A geometry request of its window cancels it.
    request_geometry(a_);
    EXPECT_EQ(scroll.flags, PI_SCROLL_CARET);
}

TEST_F(GeometryTest, KeepsTheCursorCellInView) {
    make_form(a_);
    w_.content_width = 640;
    w_.content_height = 480;
    a_->cursor_line = 20;
    a_->cursor_column = 2;
    pi_sync_mark_caret();
    ViewportNotice notice{a_, 0, 0, 9, 39};
    pi_control_dispatch(PI_CTL_FIELD_SCROLL_REQUEST, 0, &notice);
    pi_sync_pass();
    // The cell (16, 320)-(23, 335) ends below the 160 visible pixels: the
    // window scrolls forward until it shows.
    EXPECT_EQ(values_of(PI_OP_FORM_SCROLL), (std::vector<int64_t>{0, 336 - 160}));
    EXPECT_EQ(pi_globals().update_registry->field_scroll.flags, 0);
    // The screen's visible rows follow the window.
    EXPECT_EQ(a_->view_first_line, 176 / kGeometryCellHeight);
    EXPECT_EQ(a_->view_last_line, 176 / kGeometryCellHeight + 9);
}

}  // namespace

namespace {

// A viewport whose scroll offsets differ from the window's asks for its own
// application: the next pass scrolls the window without another request. One
// that keeps the offsets waits for the form's next geometry request.
TEST_F(GeometryTest, ANewScrollOffsetIsAppliedByTheNextPass) {
    make_form(a_);
    w_.content_width = 640;
    w_.content_height = 800;
    struct Case {
        int scroll_y;  // as the viewport record gives it: negative further down
        std::vector<int64_t> scrolled;
    };
    for (const Case& c : {Case{-368, {0, 368}}, Case{-368, {}}}) {
        SCOPED_TRACE(c.scroll_y);
        fake_.clear_log();
        ExecWindowState state;
        state.screen = a_;
        const intptr_t words[] = {30, 40, 320, 160, 0, c.scroll_y};
        std::copy(std::begin(words), std::end(words), state.words);
        EXPECT_EQ(pi_control_dispatch(PI_CTL_VIEWPORT_SET, 0, &state), 0);
        pi_sync_pass();
        EXPECT_EQ(values_of(PI_OP_FORM_SCROLL), c.scrolled);
    }
}

// A screen laid out in pixels has no cursor cell: with no field at the cursor
// its window keeps the offsets it was scrolled to, where a screen in cells
// brings the cursor cell back into view.
TEST_F(GeometryTest, APixelScreenWithoutAFieldAtTheCursorKeepsItsScroll) {
    make_form(a_);
    w_.content_width = 640;
    w_.content_height = 800;
    struct Case {
        const char* what;
        uint8_t layout_mode;
        int scroll_y;
    };
    const Case cases[] = {
        {"in cells", 0, 0},
        {"in the add-in form, a new layout asked", SCR_LAYOUT_ADDIN, 0},
        {"in pixels", SCR_LAYOUT_PIXELS, 368},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_.clear_log();
        a_->layout_mode = c.layout_mode;
        w_.scroll_x = 0;
        w_.scroll_y = 368;
        a_->cursor_line = 0;
        a_->cursor_column = 0;
        pi_sync_mark_caret();
        ViewportNotice notice{a_, 0, 0, 9, 39};
        pi_control_dispatch(PI_CTL_FIELD_SCROLL_REQUEST, 0, &notice);
        pi_sync_pass();
        EXPECT_EQ(w_.scroll_y, c.scroll_y);
    }
    a_->layout_mode = 0;
}

// A geometry request cancels a pending field scroll of its window, keeps the
// window below on the stack and whether the window existed; control op 790
// marks it centred.
TEST_F(GeometryTest, ARequestRecordsItsWindowAndCancelsAFieldScroll) {
    PiForm* b = make_form(b_);
    PiFieldScrollRequest& scroll = pi_globals().update_registry->field_scroll;
    scroll.flags = PI_SCROLL_PENDING | PI_SCROLL_FORCED | PI_SCROLL_CARET;
    scroll.window_id = static_cast<int32_t>(b_->window_id);
    request_geometry(b_);
    EXPECT_EQ(scroll.flags & (PI_SCROLL_PENDING | PI_SCROLL_FORCED), 0);
    PiUpdateRequest* request = pi_update_request_find(b, PI_REQ_GEOMETRY);
    ASSERT_NE(request, nullptr);
    auto* record = static_cast<PiGeometryRequest*>(request->data);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->next_window_id, static_cast<int32_t>(a_->window_id));
    EXPECT_EQ(record->existed, 1);
    EXPECT_EQ(record->centred, 0);
    EXPECT_EQ(record->viewport.screen, b_);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_FORM_GEOMETRY_MARK, 0, b_), 0);
    EXPECT_EQ(record->centred, 1);
    scroll = {};
}

}  // namespace
