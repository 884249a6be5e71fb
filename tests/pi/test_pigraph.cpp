// Presentation graph objects against the recording fake driver and its widget
// model: making and showing graphs with their pixel geometry, the change bits
// and the update pass, charts, attribute changes, and the grid functions of
// the driver's grid glue (members, settings, row insertion, column moves and
// resizes).
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "interaction/grid.h"
#include "pi/piarray.h"
#include "pi/picolors.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piflush.h"
#include "pi/piform.h"
#include "pi/pigraph.h"
#include "pi/pihooks.h"
#include "pi/pilabel.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "props/attrlist.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_screen.h"
#include "support/fakepidriver.h"
#include "support/fakepiwidgets.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiWidgets;
using ost_test::FakeWidgetFamily;
using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

// The expected pixel numbers further down are written out for an 8 by 16 cell, as in 9 * 16 - 1,
// so a change to either constant breaks those tables.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// A screen on the window stack with a form whose window exists (cell 8 by
// 16), the fake driver with its widget model and the layer's control hook
// behind a hook that records some of the control ops the layer sends itself.
class PiGraphTest : public ::testing::Test {
protected:
    // The recorder replaces the current control hook, which is kept so that TearDown can put it
    // back. The list of seen ops is static and outlives a test, so it is emptied here.
    void SetUp() override {
        previous_hook_ = xi_set_control_hook(&PiGraphTest::record_control);
        controls().clear();
    }
    // The screen and form go first, while the recording hook is still in place; the old hook comes
    // back last, so notices raised by the teardown still reach record_control.
    void TearDown() override {
        close();
        xi_set_control_hook(previous_hook_);
    }

    // The hook is a plain function without a fixture pointer, so what it records has to live in
    // static storage.
    static std::vector<std::pair<int, int>>& controls() {
        static std::vector<std::pair<int, int>> seen;
        return seen;
    }
    // Records the column notices and the re-make of a graph; the screen
    // manager's own notices pass unrecorded.
    static int record_control(int op, int arg, void* data) {
        if (op == PI_CTL_GRID_COLUMN_MOVED || op == PI_CTL_GRID_COLUMN_RESIZED || op == PI_CTL_GRAPH_CHANGED)
            controls().emplace_back(op, arg);
        // The op is passed on whether or not it was recorded, so the layer acts as it does without
        // the recorder and the dispatcher's answer reaches the sender.
        return pi_control_dispatch(op, arg, data);
    }

    // Builds the screen, pushes it and gives it a form. An ASSERT that fails in here leaves only
    // this helper, and the calling test runs on with form_ null.
    void open(ScreenBuilder& b) {
        screen_ = stack_.push(b.build());
        form_ = pi_form_new(screen_);
        ASSERT_NE(form_, nullptr);
        // No real window is opened: the state bit alone makes the form count as having one. Queued
        // creation and the restack mark depend on this bit, and some tests clear it to show that.
        form_->state |= PI_FORM_WINDOW;
        form_->cell_width = kCellWidth;
        form_->cell_height = kCellHeight;
    }
    // Can be called twice: a test may close early to start another screen, and TearDown then finds
    // form_ null and returns. A test that frees the form itself must set form_ to null, or it is
    // freed again here.
    void close() {
        if (form_ == nullptr) return;
        // Member arrays are taken down before the graphs, and both before the form they were made
        // on. The screen is popped last because the fields and boxes belong to it.
        for (FieldRecord* f : columns_) pi_array_destroy(f, 1);
        columns_.clear();
        pi_form_destroy_graphs(form_, 1);
        pi_form_free(form_);
        form_ = nullptr;
        stack_.pop();
    }
    // Counts boxes from 0 in the screen's own order and gives null when there are fewer than n +
    // 1.
    BoxObject* box(int n = 0) {
        BoxObject* b = xi_screen_first_box(screen_);
        while (b != nullptr && n-- > 0) b = xi_box_next(b);
        return b;
    }
    // Creates the graph without showing it. A failed creation is reported but does not stop the
    // test, so callers that go on to read the graph may want their own null check.
    PiGraph* make(BoxObject* b) {
        EXPECT_EQ(pi_graph_create(form_, b), 0);
        return pi_graph_of(b);
    }
    // Gives null for a name the screen does not know, since field numbers start at 1.
    FieldRecord* field(const char* name) {
        const int n = sm_n_fldno(name);
        return n > 0 ? scr_field_of(screen_, n) : nullptr;
    }
    // Makes the arrays of the named grid member columns.
    void make_columns(const std::vector<const char*>& names) {
        // A field is noted in columns_ only after its array was made, because the ASSERT leaves
        // the loop at the first failure. close() therefore destroys just what was created.
        for (const char* name : names) {
            ASSERT_EQ(pi_array_create(form_, sm_n_fldno(name), 1), 0) << name;
            columns_.push_back(field(name));
        }
    }
    // The graph and chart ops in the order they were sent. Batch, grid and walk ops are left out,
    // so tests that care about those filter the log themselves.
    std::vector<int> graph_ops() const {
        return fake_.ops({PI_OP_GRAPH_CREATE, PI_OP_GRAPH_SHOW, PI_OP_GRAPH_DESTROY, PI_OP_GRAPH_DESTROYED,
                          PI_OP_GRAPH_APPLY, PI_OP_CHART_SHOW, PI_OP_CHART_PRESENT, PI_OP_CHART_NOTICE});
    }
    // An empty list is a null head and counts 0.
    int list_length(const PiListNode* node) const {
        int n = 0;
        for (; node != nullptr; node = node->next) ++n;
        return n;
    }

    FakePiDriver fake_;
    // The widget model is built on fake_, so it has to be declared after it: members are
    // constructed in the order of their declaration.
    FakePiWidgets widgets_{fake_};
    StackedScreens stack_;
    ScreenRecord* screen_ = nullptr;
    PiForm* form_ = nullptr;
    // Fields whose arrays close() must destroy. A test in which the layer drops these arrays
    // itself has to empty this list.
    std::vector<FieldRecord*> columns_;
    ControlHook previous_hook_ = nullptr;
};

// A grid of three columns c1..c3 at line 16 and a loose field, with the
// given frozen columns and move/resize setting; c3 shifts over 20 characters.
ScreenBuilder grid_screen(int frozen, int move_resize) {
    // The columns c1 and c2 are 6 characters wide. The column c3 shows 10 but holds 20, which
    // leaves room to widen it.
    ScreenBuilder b("grid", 24, 80);
    b.field("c1", 16, 6, 6).widget(2).field("c2", 16, 13, 6).widget(2);
    b.field("c3", 16, 20, 10).widget(2).shift(20, 1).field("loose", 2, 1, 5);
    ScreenBuilder::GridSettings s;
    s.rows = 7;
    s.frozen_columns = frozen;
    s.column_move_resize = move_resize;
    // The members are fields 1 to 3, that is c1, c2 and c3 in this order, so their member indexes
    // start out as 0, 1 and 2. The field loose stays outside the grid.
    b.grid(15, 1, 23, 45).grid_settings(s).grid_columns({1, 2, 3});
    return b;
}

// ---- Making and showing -----------------------------------------------------------------------

// A line's width comes from the driver (op 1540). While the graph is made
// its drawing node does not exist yet: the driver refuses, and the line is
// one pixel wide until its geometry is loaded again (as the driver does once
// the node is there). A width of 0 is a width: the line takes no pixel.
TEST_F(PiGraphTest, EndCornersOfLinesBoxesAndGrids) {
    struct Case {
        const char* what;
        uint32_t flags;
        int top, left, bottom, right;
        const char* end_column;  // add-in 38, or null
        int line_width;          // the driver's answer to op 1540 for a line with its node
        int made_end_x;          // when made
        int want_end_x;          // loaded again with the node made
        int want_end_y;
    };
    // An end is the last pixel covered, not the first one after it. The box from column 2 to 10
    // ends at 11 * 8 - 1 = 87, and an end column of 20 moves that to 20 * 8 - 1 = 159. A vertical
    // line at column 3 starts at pixel 24, so with width 3 it ends at 26 and with width 0 at 23.
    const Case cases[] = {
        {"vertical line", BOX_VLINE, 2, 3, 8, 3, nullptr, 1, 3 * 8, 3 * 8, 9 * 16 - 1},
        {"vertical line 3 wide", BOX_VLINE, 2, 3, 8, 3, nullptr, 3, 3 * 8, 3 * 8 + 2, 9 * 16 - 1},
        {"width 0", BOX_VLINE, 2, 3, 8, 3, nullptr, 0, 3 * 8, 3 * 8 - 1, 9 * 16 - 1},
        {"horizontal line", 0, 2, 3, 2, 20, nullptr, 1, 21 * 8 - 1, 21 * 8 - 1, 2 * 16},
        {"box", BOX_BOX, 1, 2, 4, 10, nullptr, 1, 11 * 8 - 1, 11 * 8 - 1, 5 * 16 - 1},
        {"box with an end column", BOX_BOX, 1, 2, 4, 10, "20", 1, 20 * 8 - 1, 20 * 8 - 1, 5 * 16 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("boxes", 24, 80);
        b.box(c.top, c.left, c.bottom, c.right).box_flags(c.flags);
        if (c.end_column != nullptr) b.addin(38, c.end_column);
        open(b);
        widgets_.line_width = c.line_width;
        PiGraph* graph = make(box());
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->end_x, c.made_end_x);
        // The second load is done by hand, now that the graph has its node in the widget model and
        // op 1540 is answered.
        ASSERT_EQ(pi_graph_load_geometry(graph), 0);
        EXPECT_EQ(graph->x, c.left * kCellWidth);
        EXPECT_EQ(graph->y, c.top * kCellHeight);
        EXPECT_EQ(graph->end_x, c.want_end_x);
        EXPECT_EQ(graph->end_y, c.want_end_y);
        EXPECT_EQ(graph->pixel_end_x, c.want_end_x);
        // Each case needs a screen and form of its own, so this one is closed before the next
        // open().
        close();
    }
}

TEST_F(PiGraphTest, AGridWithoutEndMeasuresKeepsMinus1) {
    ScreenBuilder b = grid_screen(0, 1);
    open(b);
    PiGraph* graph = make(box());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->type, PI_GRAPH_GRID);
    EXPECT_EQ(graph->end_x, -1);
    EXPECT_EQ(graph->end_y, -1);
    EXPECT_NE(graph->flags & PI_GRAPH_POSITION_REGION, 0u);
    // No default row margin set: all ones.
    EXPECT_EQ(graph->row_margin, -1);
}

// Creation goes through the form here, not through make(), so the choice of which boxes get a
// graph is tested as well.
TEST_F(PiGraphTest, MakingAGraphSendsItsTypeAndKeepsNoDisplayAttributes) {
    ScreenBuilder b("boxes", 24, 80);
    b.box(1, 2, 4, 10).box_flags(BOX_BOX).box(6, 2, 6, 30).box_flags(BOX_AFTER_FIELDS);
    open(b);
    pi_form_create_graphs(form_);
    PiGraph* graph = pi_graph_of(box(0));
    ASSERT_NE(graph, nullptr);
    // A box with presentation flag 0x1 gets no graph.
    EXPECT_EQ(pi_graph_of(box(1)), nullptr);
    // One create op for two boxes: the box without a graph never reaches the driver.
    const auto creates = fake_.calls_of(PI_OP_GRAPH_CREATE);
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].arg, PI_GRAPH_BOX);
    EXPECT_EQ(creates[0].data, graph);
    EXPECT_EQ(graph->header.ext.number, PI_FORM_EXT_CODE);
    EXPECT_EQ(pi_graph_object(graph), box(0));
    EXPECT_EQ(pi_graph_form(graph), form_);
    EXPECT_EQ(pi_graph_border_style(graph), XI_BOX_STYLE_DEFAULT);
    // The display attributes are there for the driver while an op runs and are gone afterwards;
    // the update pass test sees them set during an apply.
    EXPECT_EQ(graph->attrs, nullptr);
    EXPECT_EQ(pi_object_driver_data(graph), widgets_.find(graph));
}

// The plain box is third on the screen, behind a horizontal and a vertical line and ahead of a
// layout area. Its show op must still come first, so the order cannot simply be that of the
// screen.
TEST_F(PiGraphTest, PlainBoxesAreShownBeforeEveryOtherGraph) {
    ScreenBuilder b("boxes", 24, 80);
    b.box(1, 2, 1, 30).box_flags(0).box(6, 2, 6, 30).box_flags(BOX_VLINE);
    b.box(2, 2, 5, 40).box_flags(BOX_BOX).box(8, 2, 12, 40).box_flags(BOX_LAYOUT);
    open(b);
    pi_form_create_graphs(form_);
    // The creations are of no interest here; the log is emptied so that it holds the shows alone.
    fake_.clear_log();
    pi_form_show_graphs(form_);
    std::vector<int> types;
    for (const auto& call : fake_.calls_of(PI_OP_GRAPH_SHOW)) types.push_back(call.arg);
    ASSERT_EQ(types.size(), 4u);
    EXPECT_EQ(types[0], PI_GRAPH_BOX);
    // Just the place of the plain box is fixed. The other three may follow in whatever order.
    for (size_t i = 1; i < types.size(); ++i) EXPECT_NE(types[i], PI_GRAPH_BOX);
}

// ---- Change bits and the update pass ----------------------------------------------------------

TEST_F(PiGraphTest, GeometryBitsApplyOnlyToBoxesAndLayoutAreas) {
    struct Case {
        const char* what;
        uint32_t flags;
        int bit;
        int want;
    };
    // The bits 0x4, 0x8 and 0x20 concern geometry and are refused with -2 on lines and charts. The
    // bits 0x2 for the border and 0x10 for visibility are taken by a vertical line too.
    const Case cases[] = {
        {"box 0x4", BOX_BOX, 0x4, 0},          {"box 0x8", BOX_BOX, 0x8, 0},
        {"box 0x20", BOX_BOX, 0x20, 0},        {"layout 0x20", BOX_LAYOUT, 0x20, 0},
        {"vline 0x4", BOX_VLINE, 0x4, -2},     {"vline 0x8", BOX_VLINE, 0x8, -2},
        {"vline 0x20", BOX_VLINE, 0x20, -2},   {"hline 0x4", 0, 0x4, -2},
        {"chart 0x8", BOX_CHART, 0x8, -2},     {"vline border 0x2", BOX_VLINE, 0x2, 0},
        {"vline visibility 0x10", BOX_VLINE, 0x10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("boxes", 24, 80);
        // The same corners serve the whole table, because the kind of graph is chosen by the
        // flags.
        b.box(2, 2, 8, 2).box_flags(c.flags);
        open(b);
        PiGraph* graph = make(box());
        // An accepted mark answers 0, puts the graph on the form's changed list and leaves the bit
        // pending. A refused one must leave neither trace, which the next two checks confirm.
        EXPECT_EQ(pi_graph_mark_changed(box(), c.bit), c.want);
        EXPECT_EQ(list_length(form_->changed_graphs), c.want == 0 ? 1 : 0);
        EXPECT_EQ(pi_graph_change_pending(graph, static_cast<uint32_t>(c.bit)), c.want == 0 ? 1 : 0);
        close();
    }
}

// Two answers have to be told apart: 0 when there is a form but nothing to mark, and -2 when the
// screen has no form at all.
TEST_F(PiGraphTest, MarksWithoutAGraphOrFormDoNothing) {
    ScreenBuilder b("boxes", 24, 80);
    b.box(2, 2, 8, 20).box_flags(BOX_BOX);
    open(b);
    // The box has no graph yet, so there is nothing to mark, and this is not an error.
    EXPECT_EQ(pi_graph_mark_changed(box(), 0x2), 0);
    make(box());
    // Colours are re-evaluated only when the graph has them.
    EXPECT_EQ(pi_graph_mark_changed(box(), 0x1), 0);
    // A restack waits for the window.
    form_->state &= ~PI_FORM_WINDOW;
    EXPECT_EQ(pi_graph_mark_changed(box(), 0x4000), 0);
    // This covers the three marks above together: each answered 0, and none queued the graph.
    EXPECT_EQ(form_->changed_graphs, nullptr);
    // The form is freed by hand, graphs first, to reach the case without a form. The pointer is
    // then cleared so that close() in TearDown does not free it a second time.
    pi_form_destroy_graphs(form_, 1);
    pi_form_free(form_);
    form_ = nullptr;
    EXPECT_EQ(pi_graph_mark_changed(box(), 0x2), -2);
    EXPECT_EQ(pi_graph_queue_create(box()), -2);
    EXPECT_EQ(pi_graph_forget(box()), -2);
}

// A repeated mark merges into the pending bit, and the graph stands once on the changed list, so
// however often a redraw is asked for before the pass, the driver hears of it once.
TEST_F(PiGraphTest, AChartRedrawMarkedTwiceBeforeThePassIsSentOnce) {
    ScreenBuilder b("boxes", 24, 80);
    b.box(2, 2, 8, 20).box_flags(BOX_CHART);
    open(b);
    PiGraph* graph = make(box());
    ASSERT_EQ(graph->type, PI_GRAPH_CHART);
    fake_.clear_log();
    EXPECT_EQ(pi_control_dispatch(PI_CTL_GRAPH_MARK_2048, 0, box()), 0);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_GRAPH_MARK_2048, 0, box()), 0);
    EXPECT_EQ(list_length(form_->changed_graphs), 1);
    // The sync pass is what sends the form's queued changes; the two notices before it only marked
    // the graph.
    pi_sync_pass();
    // The chart layer is not loaded: the chart itself is not shown again.
    EXPECT_EQ(graph_ops(), (std::vector<int>{PI_OP_GRAPH_APPLY}));
    // The pass opens a batch before the first apply and closes it after the last, so the batch op
    // appears on both sides.
    EXPECT_EQ(fake_.ops({PI_OP_FORM_BATCH, PI_OP_GRAPH_APPLY}),
              (std::vector<int>{PI_OP_FORM_BATCH, PI_OP_GRAPH_APPLY, PI_OP_FORM_BATCH}));
    // Both records of the change are cleared by the pass: the bits on the graph and its entry on
    // the form's list. If one stayed behind, a later mark could be lost or sent twice.
    EXPECT_EQ(graph->pending, 0u);
    EXPECT_EQ(form_->changed_graphs, nullptr);
}

// Each change notice of the screen manager marks its own change bit on the
// box's graph object.
TEST_F(PiGraphTest, EachChangeNoticeMarksItsOwnBit) {
    const struct {
        int op;
        uint32_t bit;
    } kNotices[] = {
        {3845, 2}, {3846, 4}, {3847, 8}, {3848, 32}, {3849, 16}, {3850, 2048}, {3851, 4096},
    };
    ScreenBuilder b("boxes", 24, 80);
    b.box(2, 2, 8, 20).box_flags(BOX_BOX);
    open(b);
    PiGraph* graph = make(box());
    for (const auto& n : kNotices) {
        SCOPED_TRACE(n.op);
        // Marks add up, so the bits of the previous notice are taken away first and the comparison
        // sees a single bit.
        graph->pending = 0;
        EXPECT_EQ(pi_control_dispatch(n.op, 0, box()), 0);
        EXPECT_EQ(graph->pending, n.bit);
    }
}

// The box marked twice gets one apply that carries both bits, 0x2 and 0x4 as 0x6. The second box
// was not marked and must not appear in the log.
TEST_F(PiGraphTest, TheUpdatePassSendsEachChangedGraphOnceWithItsBits) {
    ScreenBuilder b("boxes", 24, 80);
    b.box(2, 2, 8, 20).box_flags(BOX_BOX).box(10, 2, 12, 20).box_flags(BOX_BOX);
    open(b);
    PiGraph* first = make(box(0));
    make(box(1));
    fake_.clear_log();
    pi_graph_mark_changed(box(0), 0x2);
    pi_graph_mark_changed(box(0), 0x4);
    uint32_t seen = 0;
    // The bits have to be read while the op runs, because the pass clears them afterwards. Looking
    // at pending after the pass would give 0.
    fake_.handle(PI_OP_GRAPH_APPLY, [&seen](int, void* data) {
        seen = static_cast<PiGraph*>(data)->pending;
        // The driver may read the display attributes while it applies them.
        EXPECT_NE(static_cast<PiGraph*>(data)->attrs, nullptr);
        return 0;
    });
    pi_form_update_graphs(form_);
    const auto applies = fake_.calls_of(PI_OP_GRAPH_APPLY);
    ASSERT_EQ(applies.size(), 1u);
    EXPECT_EQ(applies[0].data, first);
    EXPECT_EQ(seen, 0x6u);
    EXPECT_EQ(first->pending, 0u);
    // The attributes that the handler saw are released again once the apply is over.
    EXPECT_EQ(first->attrs, nullptr);
}

TEST_F(PiGraphTest, QueuedCreationWaitsForTheWindowThenMakesAndShows) {
    ScreenBuilder b("boxes", 24, 80);
    b.box(2, 2, 8, 20).box_flags(BOX_BOX);
    open(b);
    // Without a window the request answers 0 but leaves nothing queued. It is not kept for later,
    // so the test asks again after setting the bit.
    form_->state &= ~PI_FORM_WINDOW;
    EXPECT_EQ(pi_control_dispatch(PI_CTL_GRAPH_CREATE, 0, box()), 0);
    EXPECT_EQ(form_->pending_graphs, nullptr);
    form_->state |= PI_FORM_WINDOW;
    EXPECT_EQ(pi_control_dispatch(PI_CTL_GRAPH_CREATE, 0, box()), 0);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_GRAPH_CREATE, 0, box()), 0);
    // The second request for the same box finds it queued already and adds no entry. Two entries
    // would make the graph twice.
    EXPECT_EQ(list_length(form_->pending_graphs), 1);
    EXPECT_EQ(pi_form_create_pending_graphs(form_), 1);
    EXPECT_EQ(graph_ops(), (std::vector<int>{PI_OP_GRAPH_CREATE, PI_OP_GRAPH_SHOW}));
    // Made again after being forgotten (3841 with 1).
    fake_.clear_log();
    // With the argument 1 the box loses its graph at once and is queued for a new one, which comes
    // with the next creation pass. The log shows the old graph destroyed before its successor is
    // made.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_GRAPH_CHANGED, 1, box()), 0);
    EXPECT_EQ(pi_graph_of(box()), nullptr);
    EXPECT_EQ(pi_form_create_pending_graphs(form_), 1);
    EXPECT_EQ(graph_ops(), (std::vector<int>{PI_OP_GRAPH_DESTROY, PI_OP_GRAPH_DESTROYED, PI_OP_GRAPH_CREATE,
                                             PI_OP_GRAPH_SHOW}));
}

// Showing a chart sets the redraw flag even when chart support is absent, so the data counts as
// not built yet.
TEST_F(PiGraphTest, ShowingAChartStartsItsDataAndMarksItForARebuild) {
    ScreenBuilder b("boxes", 24, 80);
    b.box(2, 2, 8, 20).box_flags(BOX_CHART);
    open(b);
    PiGraph* graph = make(box());
    EXPECT_EQ(pi_graph_show(graph), 0);
    EXPECT_NE(graph->flags & PI_GRAPH_REDRAW_DATA, 0u);
    EXPECT_NE(graph->flags & PI_GRAPH_POSITION_REGION, 0u);
    // The chart library is not loaded: a refresh does nothing.
    fake_.clear_log();
    // The refresh answers 0 here, as for success, though no op was sent; the empty log is what
    // shows that it did nothing.
    EXPECT_EQ(pi_chart_refresh(graph), 0);
    EXPECT_EQ(graph_ops(), (std::vector<int>{}));
    EXPECT_EQ(pi_graph_show(nullptr), -2);
}

// Chart support that runs and counts the charts it draws.
struct RunningCharts {
    // Chart support is a set of plain function pointers, so the counters are function statics and
    // a test has to reset them before use.
    static int& starts() {
        static int n = 0;
        return n;
    }
    static std::vector<BoxObject*>& drawn() {
        static std::vector<BoxObject*> boxes;
        return boxes;
    }
    // Counts a call with mode 1 as a start and reports success for whatever mode it is given.
    static int set(int mode) {
        if (mode == 1) ++starts();
        return 1;
    }
    // A steady 1 tells the layer that the charts are running, which makes a refresh go on to the
    // driver.
    static int state() { return 1; }
    static int draw(BoxObject* box) {
        drawn().push_back(box);
        return 0;
    }
};

TEST_F(PiGraphTest, ARunningChartIsRebuiltWhenMarkedOrWhenTheDriverHasNothingToShow) {
    // Leftovers of an earlier run would spoil the counts, since these statics last as long as the
    // process.
    RunningCharts::starts() = 0;
    RunningCharts::drawn().clear();
    PiChartSupport support;
    support.set = &RunningCharts::set;
    support.state = &RunningCharts::state;
    support.draw = &RunningCharts::draw;
    // Installed before the chart is shown, because showing is what starts the support; the single
    // start is checked below.
    pi_chart_support_install(support);
    ScreenBuilder b("boxes", 24, 80);
    b.box(2, 2, 8, 20).box_flags(BOX_CHART);
    open(b);
    PiGraph* graph = make(box());
    ASSERT_EQ(pi_graph_show(graph), 0);
    EXPECT_EQ(RunningCharts::starts(), 1);

    struct Case {
        bool marked;     // the chart's data was marked for a rebuild
        int present;     // the driver's answer to "is a chart shown"
        bool rebuilt;    // the chart layer builds the data again
    };
    // A rebuild has two separate reasons: the mark, even while the driver shows a chart, and a
    // driver that shows nothing, even without the mark. When neither holds, the existing data is
    // kept.
    const Case cases[] = {{true, 1, true}, {false, 1, false}, {false, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.marked << c.present);
        // The mark is set through the layer but taken away by hand, so each row starts from a
        // known flag whatever the row before it left.
        if (c.marked) pi_chart_mark_redraw(graph);
        else graph->flags &= ~PI_GRAPH_REDRAW_DATA;
        RunningCharts::drawn().clear();
        fake_.clear_log();
        fake_.handle(PI_OP_CHART_PRESENT, [&c](int, void*) { return c.present; });
        EXPECT_EQ(pi_chart_refresh(graph), 0);
        EXPECT_EQ(RunningCharts::drawn().size(), c.rebuilt ? 1u : 0u);
        const auto shows = fake_.calls_of(PI_OP_CHART_SHOW);
        ASSERT_EQ(shows.size(), 1u);
        // The show op goes out in each case, and its argument tells whether the data was marked,
        // not whether it was rebuilt: the last row rebuilds the chart and still sends 0.
        EXPECT_EQ(shows[0].arg, c.marked ? 1 : 0);
        EXPECT_EQ(fake_.ops({PI_OP_CHART_NOTICE})[0], PI_OP_CHART_NOTICE);
        // A refresh uses up the mark, so a second refresh would not rebuild for the same reason.
        EXPECT_EQ(graph->flags & PI_GRAPH_REDRAW_DATA, 0u);
    }

    // A hidden chart is not drawn.
    scr_box_hidden_set(box(), 1);
    fake_.clear_log();
    // The answer 1 tells a hidden chart from the 0 of a refresh that ran, and no chart op may be
    // sent.
    EXPECT_EQ(pi_chart_refresh(graph), 1);
    EXPECT_TRUE(graph_ops().empty());
    // The support is shared by the whole process, so the empty one is put back for the tests that
    // expect no chart library.
    pi_chart_support_install(PiChartSupport{});
}

// ---- Attribute changes ------------------------------------------------------------------------

TEST_F(PiGraphTest, AHeightChangeOnAGridIsStoredInPixelsAndMarksItsGeometry) {
    ScreenBuilder b = grid_screen(0, 1);
    open(b);
    PiGraph* graph = make(box());
    // The attribute is stored first and the change reported afterwards, because the report carries
    // just the code and the layer reads the value from the box. The height 5 becomes 5 * 16 = 80
    // pixels, kept as text under code 40 and as a number in the graph.
    addin_attr_set(&box()->header, 13, 0, "5");
    pi_graph_attr_changed(graph, 13);
    EXPECT_STREQ(reinterpret_cast<const char*>(addin_attr_get(box()->header.ext, 40, nullptr)), "80");
    EXPECT_EQ(graph->pixel_height, 80);
    EXPECT_EQ(pi_graph_change_pending(graph, PI_GRAPH_CHANGE_GRID_GEOMETRY), 1);
    EXPECT_NE(form_->pending & PI_PENDING_RELAYOUT, 0u);
    // Both start at -1 so that a query that writes nothing cannot pass for an answer.
    int16_t width = -1, height = -1;
    EXPECT_EQ(pi_grid_size_px(graph, &width, &height), 0);
    EXPECT_EQ(height, 80);
}

// The codes 54 and 55 each add a bit of their own, and the two stay side by side until the pass.
// The graph is the same one afterwards, so these changes do not make it again.
TEST_F(PiGraphTest, GridColumnAndRowSettingsMarkTheGridAndAskForALayout) {
    ScreenBuilder b = grid_screen(0, 1);
    open(b);
    PiGraph* graph = make(box());
    pi_graph_attr_changed(graph, 54);
    pi_graph_attr_changed(graph, 55);
    EXPECT_EQ(graph->pending, PI_GRAPH_CHANGE_COLUMNS | PI_GRAPH_CHANGE_ROWS);
    EXPECT_NE(form_->pending & PI_PENDING_LAYOUT, 0u);
    EXPECT_EQ(pi_graph_of(box()), graph);
}

TEST_F(PiGraphTest, AnotherAttributeMakesTheGraphAgain) {
    ScreenBuilder b("boxes", 24, 80);
    b.box(2, 2, 8, 20).box_flags(BOX_BOX);
    open(b);
    make(box());
    fake_.clear_log();
    // A code without special handling falls back on making the graph again. The request goes
    // through the control hook, which is why the recorder sees the change op with argument 1. The
    // old graph pointer must not be used after this call.
    pi_graph_attr_changed(pi_graph_of(box()), 20);
    EXPECT_EQ(pi_graph_of(box()), nullptr);
    EXPECT_EQ(list_length(form_->pending_graphs), 1);
    EXPECT_EQ(controls(), (std::vector<std::pair<int, int>>{{PI_CTL_GRAPH_CHANGED, 1}}));
}

// For a chart the font code is left alone altogether: the graph stays, and no request to make it
// again goes out.
TEST_F(PiGraphTest, TheFontOfAChartChangesNothing) {
    ScreenBuilder b("boxes", 24, 80);
    b.box(2, 2, 8, 20).box_flags(BOX_CHART);
    open(b);
    PiGraph* graph = make(box());
    pi_graph_attr_changed(graph, 4);
    EXPECT_EQ(pi_graph_of(box()), graph);
    EXPECT_TRUE(controls().empty());
}

// ---- Grids --------------------------------------------------------------------------------------

TEST_F(PiGraphTest, GridSettingsForTheGridGlue) {
    ScreenBuilder b = grid_screen(1, 1);
    open(b);
    PiGraph* grid = make(box());
    // The arrays must exist first, since the lookups below go from a column's array to its grid
    // and back.
    make_columns({"c1", "c2", "c3"});
    PiArray* c2 = pi_field_array(field("c2"));
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(pi_grid_of_member(c2), grid);
    EXPECT_EQ(pi_grid_member_array(grid, 1), c2);
    // Member indexes run from 0 to 2 with three columns, so 3 is already past the end and gives
    // null.
    EXPECT_EQ(pi_grid_member_array(grid, 3), nullptr);
    EXPECT_EQ(pi_grid_member_index(c2), 1);
    EXPECT_EQ(pi_grid_is_first_column(c2), 0);
    EXPECT_EQ(pi_grid_is_first_column(pi_field_array(field("c1"))), 1);
    EXPECT_EQ(pi_grid_onscreen_rows(grid), 7);
    EXPECT_EQ(pi_grid_frozen_columns(grid), 1);
    EXPECT_EQ(pi_grid_row_titles(grid), xi_grid_row_title_mode(box()));
    EXPECT_EQ(pi_grid_column_titles(grid), xi_grid_column_titles(box()));
    // No visible-width setting: the member count.
    EXPECT_EQ(pi_grid_visible_columns(grid), xi_grid_visible_width(box()) > 0 ? xi_grid_visible_width(box()) : 3);
    EXPECT_EQ(pi_grid_occ_count(grid), xi_grid_member_occ_count(box()));
    EXPECT_EQ(pi_grid_of_member(nullptr), nullptr);
}

// Here -2 is an error answer, not a count, and it covers both a graph of another type and a null
// graph.
TEST_F(PiGraphTest, VisibleColumnsOfAGraphThatIsNoGridAnswerMinus2) {
    ScreenBuilder b("boxes", 24, 80);
    b.box(2, 2, 8, 20).box_flags(BOX_BOX);
    open(b);
    EXPECT_EQ(pi_grid_visible_columns(make(box())), -2);
    EXPECT_EQ(pi_grid_visible_columns(nullptr), -2);
}

TEST_F(PiGraphTest, InsertedGridRowsAreSentAsOneDriverOp) {
    ScreenBuilder b = grid_screen(0, 1);
    open(b);
    PiGraph* grid = make(box());
    fake_.clear_log();
    // A positive count inserts and a negative one deletes. The count travels as the op's argument
    // and the occurrence, here 4, as its value. No member arrays were made, so there are no column
    // texts to send.
    EXPECT_EQ(pi_grid_rows_changed(grid, 4, 3), 0);
    const auto rows = fake_.calls_of(PI_OP_GRID_ROWS);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].arg, 3);
    EXPECT_EQ(rows[0].object, grid);
    EXPECT_EQ(rows[0].values, (std::vector<int64_t>{4}));
    // A refusal is passed on.
    fake_.answer(PI_OP_GRID_ROWS, 5);
    EXPECT_EQ(pi_grid_rows_changed(grid, 4, -2), 5);
}

// Rows 2 and 3 are inserted. The column c1 has text in both, c2 in row 3 alone and c3 in none, so
// three texts are sent, and c3 still gets its bracket with nothing inside.
TEST_F(PiGraphTest, InsertedGridRowsSendTheirTextsPerColumnInABracket) {
    ScreenBuilder b = grid_screen(0, 1);
    open(b);
    for (const auto& [name, occurrence, text] :
         {std::tuple{"c1", 2, "a2"}, std::tuple{"c1", 3, "a3"}, std::tuple{"c2", 3, "b3"}})
        ASSERT_EQ(sm_o_putfield(sm_n_fldno(name), occurrence, text), 0);
    PiGraph* grid = make(box());
    make_columns({"c1", "c2", "c3"});
    widgets_.set_visible_range(nullptr, 0, 7);
    // The texts are copied while the op runs, because the log is read later. Two characters are
    // taken, so the texts of this test all have that length.
    fake_.decoder(PI_OP_WIDGET_TEXT, [](ost_test::FakePiCall& c) {
        const auto* r = static_cast<const PiWidgetText*>(c.data);
        c.object = r->display;
        c.values = {r->occurrence};
        c.texts = {std::string(r->text, 2)};
    });
    fake_.clear_log();
    EXPECT_EQ(pi_grid_rows_changed(grid, 2, 2), 0);
    // The op 1040 opens and closes a bracket and 1038 sends a text. After the grid op the list
    // reads as 1040, 1038, 1038, 1040 for c1, then 1040, 1038, 1040 for c2, then 1040, 1040 for
    // c3.
    EXPECT_EQ(fake_.ops({PI_OP_GRID_ROWS, PI_OP_WIDGET_ITEMS_BRACKET, PI_OP_WIDGET_TEXT}),
              (std::vector<int>{PI_OP_GRID_ROWS, 1040, 1038, 1038, 1040, 1040, 1038, 1040, 1040, 1040}));
    const auto texts = fake_.calls_of(PI_OP_WIDGET_TEXT);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].object, pi_array_displays(pi_field_array(field("c1"))));
    EXPECT_EQ(texts[0].values, (std::vector<int64_t>{2}));
    EXPECT_EQ(texts[1].texts, (std::vector<std::string>{"a3"}));
    EXPECT_EQ(texts[2].object, pi_array_displays(pi_field_array(field("c2"))));
    EXPECT_EQ(texts[2].values, (std::vector<int64_t>{3}));
    // Deleted rows send only the grid op.
    fake_.clear_log();
    EXPECT_EQ(pi_grid_rows_changed(grid, 2, -1), 0);
    EXPECT_EQ(fake_.ops({PI_OP_GRID_ROWS, PI_OP_WIDGET_ITEMS_BRACKET, PI_OP_WIDGET_TEXT}),
              (std::vector<int>{PI_OP_GRID_ROWS}));
}

// A target is a place among the columns as they stand before the move, so c2 at index 1 has two
// targets that leave it where it is.
TEST_F(PiGraphTest, DraggingAColumnOntoItsOwnPlaceChangesNothing) {
    ScreenBuilder b = grid_screen(0, 1);
    open(b);
    make(box());
    make_columns({"c1", "c2", "c3"});
    PiArray* c2 = pi_field_array(field("c2"));
    // Position 1 is its own; position 2 counts the column itself.
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        // The answer is 1 although nothing moved: the drag was allowed. A refusal answers 0.
        EXPECT_EQ(pi_grid_move_column(c2, n), 1);
        EXPECT_EQ(xi_grid_member_index(field("c1")), 0);
        EXPECT_EQ(xi_grid_member_index(field("c2")), 1);
        EXPECT_EQ(xi_grid_member_index(field("c3")), 2);
    }
    // A move without effect must stay silent, or listeners would react to an order that did not
    // change.
    EXPECT_TRUE(controls().empty());
}

TEST_F(PiGraphTest, DraggingAColumnIntoTheFrozenOnesLandsRightAfterThem) {
    ScreenBuilder b = grid_screen(1, 1);
    open(b);
    make(box());
    make_columns({"c1", "c2", "c3"});
    // With one frozen column the target 0 is raised to 1, so c3 lands behind c1 and pushes c2 to
    // the end. The move is allowed and corrected, not refused.
    EXPECT_EQ(pi_grid_move_column(pi_field_array(field("c3")), 0), 1);
    EXPECT_EQ(xi_grid_member_index(field("c1")), 0);
    EXPECT_EQ(xi_grid_member_index(field("c3")), 1);
    EXPECT_EQ(xi_grid_member_index(field("c2")), 2);
    // The order of the notices is fixed: the move is told first, then a resize with the same
    // argument that resizing c3 by itself sends.
    EXPECT_EQ(controls(), (std::vector<std::pair<int, int>>{{PI_CTL_GRID_COLUMN_MOVED, 0},
                                                            {PI_CTL_GRID_COLUMN_RESIZED, 4}}));
}

// Two separate reasons for a refusal: in the first block c1 is the frozen column, in the second
// the grid's setting forbids changes for a column that is not frozen. Both give 0 and send no
// notice.
TEST_F(PiGraphTest, FrozenColumnsAndGridsThatForbidMovingRefuseOutsideEditMode) {
    {
        ScreenBuilder b = grid_screen(1, 1);
        open(b);
        make(box());
        make_columns({"c1", "c2", "c3"});
        EXPECT_EQ(pi_grid_move_column(pi_field_array(field("c1")), 2), 0);
        EXPECT_EQ(pi_grid_resize_column(pi_field_array(field("c1")), 9), 0);
        // The first grid is closed here, so the second block starts with a screen, a form and
        // columns of its own.
        close();
    }
    {
        ScreenBuilder b = grid_screen(0, 0);
        open(b);
        make(box());
        make_columns({"c1", "c2", "c3"});
        EXPECT_EQ(pi_grid_move_column(pi_field_array(field("c3")), 0), 0);
        EXPECT_EQ(pi_grid_resize_column(pi_field_array(field("c3")), 9), 0);
        EXPECT_EQ(xi_grid_member_index(field("c3")), 2);
    }
    EXPECT_TRUE(controls().empty());
}

TEST_F(PiGraphTest, WideningAColumnPastItsDataLengthStopsAtTheDataLength) {
    ScreenBuilder b = grid_screen(0, 1);
    open(b);
    make(box());
    make_columns({"c1", "c2", "c3"});
    FieldRecord* c3 = field("c3");
    // The test rests on this: c3 shows 10 characters but holds 20, so a request for 25 goes past
    // the data.
    ASSERT_EQ(xi_field_data_length(c3), 20);
    // The request is cut to 20 and still answers 1. The data length must not grow along with the
    // shown width.
    EXPECT_EQ(pi_grid_resize_column(pi_field_array(c3), 25), 1);
    EXPECT_EQ(xi_field_length(c3), 20);
    EXPECT_EQ(xi_field_data_length(c3), 20);
    EXPECT_EQ(controls(), (std::vector<std::pair<int, int>>{{PI_CTL_GRID_COLUMN_RESIZED, 4}}));
}

TEST_F(PiGraphTest, TheDefaultRowMarginIsKeptUntilSet) {
    // A call with -1 asks for the default without changing it, as the same call below shows by
    // answering 3.
    const int before = pi_grid_default_row_margin(-1);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_GRID_ROW_MARGIN, 3, nullptr), 3);
    EXPECT_EQ(pi_grid_default_row_margin(-1), 3);
    ScreenBuilder b = grid_screen(0, 1);
    open(b);
    // A graph takes over the default when it is made, so the default has to be set before the
    // creation.
    EXPECT_EQ(make(box())->row_margin, 3);
    pi_grid_default_row_margin(before);
}

// ---- Colours, tab cards and hiding ------------------------------------------------------------

TEST_F(PiGraphTest, AColourChangeOnAChartQueuesAChartRedraw) {
    // The colour names are put into the fake driver before the fetch, since the fetch reads them
    // from there.
    for (int i = 0; i < PI_COLOUR_TEXT_COUNT; ++i)
        fake_.colour_texts[static_cast<size_t>(i)] = "basic" + std::to_string(i);
    pi_colors_fetch();
    ScreenBuilder b("boxes", 24, 80);
    b.box(2, 2, 8, 20, RED).box_flags(BOX_CHART).box(10, 2, 12, 20, RED).box_flags(BOX_BOX);
    open(b);
    PiGraph* chart = make(box(0));
    PiGraph* plain = make(box(1));
    // A change is found by comparing with the colours a graph already has, so both graphs must
    // have theirs before the notices. Without them the notice would mark nothing.
    for (PiGraph* g : {chart, plain}) {
        ASSERT_GE(pi_graph_colors(&g->colors, g->box, nullptr, nullptr, nullptr, nullptr), 0);
        ASSERT_NE(g->colors, nullptr);
    }
    // Unchanged colours queue nothing.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_GRAPH_COLOURS_CHANGED, 0, box(0)), 0);
    EXPECT_EQ(form_->changed_graphs, nullptr);
    // Writing the attribute directly sends no notice, so what is marked below comes from the two
    // dispatches alone.
    box(0)->attribute = BLUE;
    box(1)->attribute = BLUE;
    EXPECT_EQ(pi_control_dispatch(PI_CTL_GRAPH_COLOURS_CHANGED, 0, box(0)), 0);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_GRAPH_COLOURS_CHANGED, 0, box(1)), 0);
    // The same notice ends in different bits: a chart has its colours in the drawn data and needs
    // a redraw, while a plain box gets the colour bit.
    EXPECT_EQ(chart->pending, PI_GRAPH_CHART_REDRAW);
    EXPECT_EQ(plain->pending, PI_GRAPH_CHANGE_COLOURS);
    // A chart redraw marked again before the pass is not queued again.
    EXPECT_EQ(pi_graph_mark_changed(box(0), static_cast<int>(PI_GRAPH_CHART_REDRAW)), 0);
    fake_.clear_log();
    pi_form_update_graphs(form_);
    // One apply for each of the two graphs. The chart was marked twice and still counts once.
    EXPECT_EQ(fake_.ops({PI_OP_GRAPH_APPLY}).size(), 2u);
}

// A deck with cards "a" (fields 1, current) and "b" (2), a label, a field and
// a box on card a, and a box on card b.
ScreenBuilder deck_screen() {
    ScreenBuilder b("cards", 24, 80);
    // The deck is itself a box and comes first, so box(0) is the deck, box(1) lies on card a and
    // box(2) on card b.
    b.deck(1, 0, 20, 60).card("a", "A").card("b", "B");
    b.label(5, 4, "On A").on_card(1);
    b.field("name", 5, 10, 8).on_card(1);
    b.box(6, 4, 8, 20).box_flags(BOX_BOX).on_card(1);
    b.box(6, 30, 8, 50).box_flags(BOX_BOX).on_card(2);
    return b;
}

// The deck must restack after each kind of widget made on one of its cards: a label, a graph that
// is shown and a field array. Each of the three is tried from a clean state.
TEST_F(PiGraphTest, AWidgetMadeOnATabCardMakesItsDeckRestack) {
    ScreenBuilder b = deck_screen();
    open(b);
    PiGraph* deck = make(box(0));
    ASSERT_EQ(deck->type, PI_GRAPH_TAB_DECK);
    ASSERT_EQ(pi_label_create(form_, xi_screen_first_label(screen_)), 0);
    EXPECT_EQ(deck->pending, PI_GRAPH_CHANGE_RESTACK);
    // The bits and the list are cleared together, as the update pass would leave them. With the
    // bit still set, the next check would pass without a new mark.
    deck->pending = 0;
    pi_list_clear(&form_->changed_graphs);
    EXPECT_EQ(pi_graph_show(make(box(1))), 0);
    EXPECT_EQ(deck->pending, PI_GRAPH_CHANGE_RESTACK);
    deck->pending = 0;
    pi_list_clear(&form_->changed_graphs);
    make_columns({"name"});
    EXPECT_EQ(deck->pending, PI_GRAPH_CHANGE_RESTACK);
    // close() knows the arrays and graphs but not labels, so the label made here is destroyed
    // before the form goes.
    pi_form_destroy_labels(form_, 1);
}

// The answer follows the current state of the box, the card and the screen: each change below
// takes effect at once, with no update pass in between.
TEST_F(PiGraphTest, AGraphIsHiddenByItsModeOrItsCardOutsideEditMode) {
    ScreenBuilder b = deck_screen();
    open(b);
    PiGraph* on_shown_card = make(box(1));
    PiGraph* on_other_card = make(box(2));
    EXPECT_EQ(pi_graph_is_hidden(on_shown_card), 0);
    EXPECT_EQ(pi_graph_is_hidden(on_other_card), 1);
    scr_box_hidden_set(box(1), 1);
    EXPECT_EQ(pi_graph_is_hidden(on_shown_card), 1);
    // Edit mode overrides both reasons, so a box hidden by its mode and a box on a covered card
    // can both be seen while the screen is edited.
    screen_->flags |= SCR_EDIT_MODE;
    EXPECT_EQ(pi_graph_is_hidden(on_shown_card), 0);
    EXPECT_EQ(pi_graph_is_hidden(on_other_card), 0);
    screen_->flags &= ~SCR_EDIT_MODE;
    EXPECT_EQ(pi_graph_is_hidden(nullptr), 0);
}


// ---- Probes of the remake, the walk op, attribute codes and defaults -------------------------

// 3841 with a non-zero argument on a grid forgets every member column's
// array and queues it for a new creation, then queues the grid itself.
TEST_F(PiGraphTest, RemakingAGridRemakesItsMemberColumnsToo) {
    ScreenBuilder b = grid_screen(0, 1);
    open(b);
    make(box());
    make_columns({"c1", "c2", "c3"});
    fake_.clear_log();
    EXPECT_EQ(pi_control_dispatch(PI_CTL_GRAPH_CHANGED, 1, box()), 0);
    EXPECT_EQ(pi_graph_of(box()), nullptr);
    for (const char* name : {"c1", "c2", "c3"}) {
        SCOPED_TRACE(name);
        // The array is gone at once, while the field waits on the form's list to get a new one.
        // The list holds the field itself, not the old array.
        EXPECT_EQ(pi_field_array(field(name)), nullptr);
        EXPECT_NE(pi_list_find(form_->pending_arrays, field(name)), nullptr);
    }
    EXPECT_EQ(list_length(form_->pending_graphs), 1);
    EXPECT_EQ(pi_list_find(form_->pending_graphs, box()) != nullptr, true);
    // The layer has already dropped the arrays, so close() must not destroy them again. The
    // creations still queued are discarded as well, because no pass follows that would carry them
    // out.
    columns_.clear();
    pi_list_clear(&form_->pending_arrays);
}

// 3852 hands the argument and the object to driver op 1544 and answers 0.
TEST_F(PiGraphTest, TheWalkNoticeGoesToTheDriverWithItsArgumentAndObject) {
    ScreenBuilder b("boxes", 24, 80);
    b.box(2, 2, 8, 20).box_flags(BOX_BOX);
    open(b);
    fake_.clear_log();
    // The driver answers 5, and the dispatch below must still answer 0: the driver's result is not
    // passed on.
    fake_.answer(PI_OP_GRAPH_WALK, 5);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_BOXES_WALK, 7, screen_), 0);
    const auto walks = fake_.calls_of(PI_OP_GRAPH_WALK);
    ASSERT_EQ(walks.size(), 1u);
    EXPECT_EQ(walks[0].arg, 7);
    EXPECT_EQ(walks[0].data, screen_);
}

// The attribute codes of a graph: what each stores, marks and asks for.
TEST_F(PiGraphTest, EachAttributeCodeOfABoxStoresMarksAndAsksForItsFollowUp) {
    struct Case {
        int code;
        const char* text;
        int stored_code;
        const char* stored;
        uint32_t pending;       // change bits the graph gets
        uint32_t form_pending;  // the form's request
        bool made_again;
    };
    // Measures in cells are stored in pixels: 3 lines give 3 * 16 = 48. For the ends, 9 lines give
    // 9 * 16 - 1 = 143 and 30 columns give 30 * 8 - 1 = 239. A stored code of 0 means that the row
    // checks no stored value.
    const Case cases[] = {
        {16, "3", 42, "48", 0, PI_PENDING_RELAYOUT, false},
        // The end measures are stored as the last pixel: the measure less 1.
        {37, "9", 46, "143", 0, PI_PENDING_RELAYOUT, false},
        {38, "30", 47, "239", 0, PI_PENDING_RELAYOUT, false},
        {19, "1", 0, nullptr, 0, PI_PENDING_RELAYOUT, false},
        {145, nullptr, 0, nullptr, 0, PI_PENDING_RELAYOUT, false},
        {58, "x", 0, nullptr, PI_GRAPH_CHART_REDRAW, 0, false},
        {62, "3", 0, nullptr, 0, 0, false},
        {65, "3", 0, nullptr, 0, 0, false},
        {67, "3", 0, nullptr, 0, 0, false},
        {157, nullptr, 0, nullptr, 0, 0, false},
        {158, nullptr, 0, nullptr, 0, 0, false},
        {7, "hand", 0, nullptr, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        controls().clear();
        ScreenBuilder b("boxes", 24, 80);
        b.box(2, 2, 8, 20).box_flags(BOX_BOX);
        open(b);
        PiGraph* graph = make(box());
        // Requests left over from creating the graph are cleared, so whatever is found afterwards
        // comes from the attribute change.
        form_->pending = 0;
        // A null text leaves the attribute unset, and the layer is told of a change to something
        // that is not there. It must cope with that.
        if (c.text != nullptr) addin_attr_set(&box()->header, c.code, 0, c.text);
        pi_graph_attr_changed(graph, c.code);
        if (c.stored_code != 0) {
            EXPECT_STREQ(reinterpret_cast<const char*>(addin_attr_get(box()->header.ext, c.stored_code, nullptr)),
                         c.stored);
        }
        // When the graph was made again, the pointer taken above is no longer valid, so its bits
        // are looked at only in the other case.
        EXPECT_EQ(pi_graph_of(box()) == nullptr, c.made_again);
        if (!c.made_again) {
            EXPECT_EQ(graph->pending, c.pending);
            EXPECT_TRUE(controls().empty());
        }
        // A row without a request also checks that neither kind of layout was asked for, so a
        // change cannot cause needless work unnoticed.
        if (c.form_pending != 0) {
            EXPECT_NE(form_->pending & c.form_pending, 0u);
        } else {
            EXPECT_EQ(form_->pending & (PI_PENDING_RELAYOUT | PI_PENDING_LAYOUT), 0u);
        }
        close();
    }
}

// The border style comes from the style name (attribute 88) through the
// border-style table of the display attributes, the one the driver draws
// by (11 without a name, 10 for a word the table does not hold), and is read
// again by the border notice; the size limits default to the cell and to
// 32767; a grid's row margin attribute is converted to pixels.
TEST_F(PiGraphTest, BorderStyleSizeLimitsAndRowMarginOfAGraph) {
    {
        const struct {
            const char* name;  // null: no style attribute
            int want;
        } kStyles[] = {{nullptr, 11}, {"etched in", 12}, {"dash", 15}, {"double", 21}, {"groovy", 10}};
        ScreenBuilder b("boxes", 24, 80);
        for (int i = 0; i < 5; ++i) {
            b.box(1 + 3 * i, 2, 2 + 3 * i, 20).box_flags(BOX_BOX);
            // The style belongs to the box added just before it, so it has to be set inside the
            // loop, between one box and the next.
            if (kStyles[i].name != nullptr) b.attr(88, kStyles[i].name);
        }
        open(b);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(make(box(i))->border_style, kStyles[i].want);
        }
        PiGraph* plain = pi_graph_of(box(0));
        // Without size attributes the lower limits are one cell, 8 by 16.
        EXPECT_EQ(plain->min_width, kCellWidth);
        EXPECT_EQ(plain->min_height, kCellHeight);
        EXPECT_EQ(plain->max_width, 32767);
        EXPECT_EQ(plain->max_height, 32767);
        // This only stores the new style name. The graph keeps the style it read at creation until
        // the notice on the next line makes it read the name again.
        edit_put_str(&box(0)->header.ext, 88, "sunken");
        EXPECT_EQ(pi_control_dispatch(PI_CTL_GRAPH_RESTYLED, 0, box(0)), 0);
        EXPECT_EQ(plain->border_style, 26);
        close();
    }
    {
        ScreenBuilder b = grid_screen(0, 1);
        // A number with p counts pixels and is kept as it is, while a bare number counts cells. So
        // the margin is 5 and the maximum height 40, but the minimum width is 3 * 8 = 24.
        b.addin(76, "5 p").addin(62, "3").addin(65, "40 p");
        open(b);
        PiGraph* grid = make(box());
        EXPECT_EQ(grid->row_margin, 5);
        EXPECT_EQ(grid->min_width, 3 * kCellWidth);
        EXPECT_EQ(grid->max_height, 40);
    }
}


// The flush of a grid's member columns goes through the grid: occurrences
// inserted in the first member column become grid rows (no per-column
// inserts), and bringing an occurrence of the grid's rows into view
// scrolls the grid to its row before the column is asked for its range.
TEST_F(PiGraphTest, FlushedColumnChangesOfAGridGoThroughTheGrid) {
    ScreenBuilder b = grid_screen(0, 1);
    open(b);
    // Filling three occurrences gives the insertion at 2 something to push down.
    for (int occurrence = 1; occurrence <= 3; ++occurrence)
        ASSERT_EQ(sm_o_putfield(sm_n_fldno("c1"), occurrence, "x"), 0);
    PiGraph* grid = make(box());
    make_columns({"c1", "c2", "c3"});
    fake_.clear_log();
    // The insertion is made in the first member column alone. The flush has to turn it into one
    // row of the whole grid, at occurrence 2 with a count of 1.
    ASSERT_GE(sm_o_ioccur(sm_n_fldno("c1"), 2, 1), 0);
    pi_form_flush_updates(form_);
    const auto rows = fake_.calls_of(PI_OP_GRID_ROWS);
    // The insertion comes first; a deletion past the last occurrence, which
    // keeps the widget's row count, follows it.
    ASSERT_GE(rows.size(), 1u);
    EXPECT_EQ(rows[0].arg, 1);
    EXPECT_EQ(rows[0].object, grid);
    EXPECT_EQ(rows[0].values, (std::vector<int64_t>{2}));
    // If the column sent its own move as well, the occurrences would shift twice, once with the
    // grid row and once by themselves.
    EXPECT_TRUE(fake_.calls_of(PI_OP_OCCURRENCES_MOVE).empty());

    fake_.clear_log();
    // Field numbers start at 1 and the element table at 0, hence the step down by one.
    ElementRecord* c1 = screen_->elements[sm_n_fldno("c1") - 1];
    // Showing occurrence 5 is only noted here and carried out by the flush. Occurrences count from
    // 1 and grid rows from 0, so the scroll goes to row 4.
    ASSERT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_SHOW, 5, c1), 0);
    pi_form_flush_updates(form_);
    const auto scrolls = fake_.calls_of(PI_OP_GRID_SCROLL);
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].arg, 4);
    EXPECT_EQ(scrolls[0].data, grid);
    // The order matters: if the column were asked before the scroll, it would answer with the
    // range from before the move.
    EXPECT_EQ(fake_.ops({PI_OP_GRID_SCROLL, PI_OP_WIDGET_FIRST_VISIBLE}),
              (std::vector<int>{PI_OP_GRID_SCROLL, PI_OP_WIDGET_FIRST_VISIBLE}));
}

}  // namespace
