// Graphic objects of a form: nodes, pens by border style, fills, placing,
// geometry, 3-D edges, titles, destruction and the colour query.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "mswin/mw3d.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdriver.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwgraph.h"
#include "pi/piarray.h"
#include "pi/picolors.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/pigeom.h"
#include "pi/piglobals.h"
#include "pi/pigraph.h"
#include "pi/piqueue.h"
#include "pi/xiobjects.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/winsys_harness.h"

namespace {

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

// Exercises the graphic objects of a real form through the driver entry. open() must come first,
// because graph(), box(), window() and record() all work on the screen and form it stores. A test
// then changes a graph through restyle(), colours() or set_3d(), or sends an op directly, and
// compares the driver's node, the filled request record, the window's update area or the painted
// pixels. The message switch and the input queue are global, so each test resets them on both
// sides.
class DriverGraphics : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        pi_inputq_clear();
    }
    // Runs in the reverse order of open(): the form goes first because it was created from the
    // screen record, and the screen is popped after it. The checks on form_ and pushed_ cover a
    // test that stopped before or inside open().
    void TearDown() override {
        if (form_ != nullptr) {
            pi_form_teardown(form_);
            pi_form_destroy(form_, 0);
        }
        if (pushed_) stack_.pop();
        pi_inputq_clear();
        msg_no_display = previous_no_display_;
        mswin_test_forget();
    }

    // Returns a value, so only EXPECT checks can be used here; the ASSERT macros need a void
    // function. Callers therefore wrap the call in ASSERT_NE against nullptr. A window that fails
    // to open is recorded as a failure, but the form is still returned.
    PiForm* open(const ScreenBuilder& b) {
        screen_ = stack_.push(b.build());
        // Set before the form is created, so that TearDown pops the screen even when pi_form_new
        // returns null.
        pushed_ = true;
        form_ = pi_form_new(screen_);
        EXPECT_NE(form_, nullptr);
        if (form_ == nullptr) return nullptr;
        EXPECT_EQ(pi_form_open_window(form_), 0);
        // The geometry pass places the graphs (op 1541).
        pi_form_apply_geometry(form_);
        // Drains the first paint. Tests that later read the update area or the paint log then see
        // only what their own calls caused.
        winsys::run_until_idle();
        return form_;
    }
    // The graph of the n-th box (from 0).
    PiGraph* graph(int n) {
        // Counts along the screen's own box list, so n follows the order in which the builder
        // added the boxes. A number past the end gives nullptr instead of running off the list.
        BoxObject* box = xi_screen_first_box(screen_);
        for (int i = 0; i < n && box != nullptr; ++i) box = xi_box_next(box);
        return box != nullptr ? pi_graph_of(box) : nullptr;
    }
    BoxObject* box(int n) { return pi_graph_object(graph(n)); }
    static int op(int code, int arg, void* data) { return wc_driver_entry(code, arg, data); }
    static MwGraphNode* node(PiGraph* g) { return mw_graph_node(g); }
    HWND window() const { return mw_form_window(form_); }
    MwFormRecord* record() const { return mw_form_record(form_); }
    // Changing border_style alone does not reach the driver's node: the pending bit names what
    // changed, and the apply op carries it over. The bit is cleared afterwards so that a later
    // apply, such as the one in colours(), handles its own change only. The style is stored in
    // eight bits.
    void restyle(PiGraph* g, int style) {
        g->border_style = static_cast<uint8_t>(style);
        g->pending = PI_GRAPH_CHANGE_BORDER;
        EXPECT_EQ(op(PI_OP_GRAPH_APPLY, 0, g), 0);
        g->pending = 0;
    }
    // Replaces the colour texts the layer keeps for the graph and applies
    // them (op 1542 with the colour bit).
    void colours(PiGraph* g, const char* pen, const char* fill) {
        PiColors* c = g->colors;
        // In a helper this leaves only the helper, not the test that called it; the test goes on
        // with the failure recorded.
        ASSERT_NE(c, nullptr);
        // The texts belong to the PiColors record and are released with free, so the replacements
        // must come from strdup and not be literals. Each length excludes the terminator:
        // "0/0/255" is stored with 7. A null argument leaves no text and length 0.
        std::free(c->foreground);
        std::free(c->background);
        c->foreground = pen != nullptr ? strdup(pen) : nullptr;
        c->foreground_length = pen != nullptr ? static_cast<int32_t>(std::strlen(pen)) : 0;
        c->background = fill != nullptr ? strdup(fill) : nullptr;
        c->background_length = fill != nullptr ? static_cast<int32_t>(std::strlen(fill)) : 0;
        g->pending = PI_GRAPH_CHANGE_COLOURS;
        EXPECT_EQ(op(PI_OP_GRAPH_APPLY, 0, g), 0);
        g->pending = 0;
    }
    // Flips the form's flag only when it differs from the wanted look. A node's stored pen is not
    // touched, so call this before restyle() when the pen is to be checked.
    void set_3d(bool on) {
        if (mw_form_is_3d(record()) != on) record()->flags ^= MW_FORM_3D;
    }

    StackedScreens stack_;
    // True from the moment a screen lies on stack_, independent of whether a form was made from
    // it.
    bool pushed_ = false;
    ScreenRecord* screen_ = nullptr;
    PiForm* form_ = nullptr;
    int previous_no_display_ = 0;
};

TEST_F(DriverGraphics, EveryBoxGetsANodeOnItsFormInOrder) {
    // The first box covers several rows and carries BOX_BOX; the second begins and ends on row 7
    // with no flags and is expected to become a horizontal line.
    ASSERT_NE(open(ScreenBuilder("g", 12, 40).box(1, 1, 5, 20).box_flags(BOX_BOX).box(7, 2, 7, 30)), nullptr);
    MwGraphNode* first = node(graph(0));
    MwGraphNode* second = node(graph(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(record()->graphics, first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(first->form, record());
    EXPECT_EQ(pi_graph_type(graph(0)), PI_GRAPH_BOX);
    EXPECT_EQ(pi_graph_type(graph(1)), PI_GRAPH_HLINE);
}

TEST_F(DriverGraphics, PenStylesByBorderStyle) {
    ASSERT_NE(open(ScreenBuilder("g", 12, 40).box(1, 1, 5, 20).box_flags(BOX_BOX)), nullptr);
    set_3d(false);
    // Styles 15 to 18 each have a broken pen of their own, while 40 stands for a style without a
    // special entry and falls back to the solid pen.
    const struct {
        int style, pen;
    } cases[] = {{11, PS_SOLID}, {15, PS_DASH}, {16, PS_DOT}, {17, PS_DASHDOT}, {18, PS_DASHDOTDOT}, {40, PS_SOLID}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        restyle(graph(0), c.style);
        EXPECT_EQ(static_cast<int>(node(graph(0))->pen.lopnStyle), c.pen);
    }
    // Drawn with 3-D edges the solid styles draw no pen line.
    set_3d(true);
    restyle(graph(0), 11);
    EXPECT_EQ(static_cast<int>(node(graph(0))->pen.lopnStyle), PS_NULL);
}

TEST_F(DriverGraphics, UnresolvedFillIsHollowOverTheFormAndUnresolvedPenDrawsNotMerge) {
    // Box 0 gets a good pen and an unknown fill, box 1 an unknown pen and no fill text at all, so
    // each fallback is seen separately from the other.
    ASSERT_NE(open(ScreenBuilder("g", 12, 40).box(1, 1, 5, 20).box_flags(BOX_BOX).box(8, 2, 8, 30)), nullptr);
    set_3d(false);
    restyle(graph(0), 11);
    restyle(graph(1), 11);
    colours(graph(0), "0/0/255", "no such colour");
    colours(graph(1), "no such colour", nullptr);
    MwGraphNode* box_node = node(graph(0));
    MwGraphNode* line = node(graph(1));
    EXPECT_EQ(box_node->fill.lbStyle, static_cast<UINT>(BS_HOLLOW));
    EXPECT_EQ(box_node->rop, R2_COPYPEN);
    EXPECT_EQ(line->rop, R2_NOTMERGEPEN);
    EXPECT_EQ(static_cast<int>(line->pen.lopnStyle), PS_SOLID);
    // Forces a full repaint before the snapshot, so the pixels compared below come from the node's
    // present pen and fill.
    InvalidateRect(window(), nullptr, TRUE);
    winsys::run_until_idle();
    const winsys::Image image = winsys::snapshot(window());
    // The centre of the box lies well away from its border, so this pixel can only show the fill
    // or what is behind it.
    const int x = box_node->x + box_node->width / 2;
    const int y = box_node->y + box_node->height / 2;
    // The inside shows the form's background; the border is the pen's blue.
    EXPECT_EQ(image.pixel(x, y), image.pixel(2, 2));
    EXPECT_EQ(image.pixel(x, box_node->y), RGB(0, 0, 255));
    // A solid fill covers the inside.
    colours(graph(0), "0/0/255", "255/0/0");
    EXPECT_EQ(box_node->fill.lbStyle, static_cast<UINT>(BS_SOLID));
    // No InvalidateRect this time: applying the colours has to mark the area for repainting by
    // itself, or the snapshot would still show the hollow inside.
    winsys::run_until_idle();
    EXPECT_EQ(winsys::snapshot(window()).pixel(x, y), RGB(255, 0, 0));
}

TEST_F(DriverGraphics, ALineOnA3dFormIsATwoPixelEtchedEdge) {
    ASSERT_NE(open(ScreenBuilder("g", 12, 40).box(6, 2, 6, 30)), nullptr);
    set_3d(true);
    restyle(graph(0), 11);
    // Left 5, top 20, width 60, height 0. The sample column below is thus 5 + 30 = 35, clear of
    // both ends, and the etched pair is expected on row 19 (shadow) and row 20 (highlight).
    PiRectRecord r{graph(0), 5, 20, 60, 0};
    ASSERT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_HLINE, &r), 0);
    MwGraphNode* line = node(graph(0));
    // The answer is the thickness of a line: 2 for the etched edge here, against 1 for the same
    // style on a flat form.
    EXPECT_EQ(op(PI_OP_GRAPH_BORDER, 0, graph(0)), 2);
    InvalidateRect(window(), nullptr, TRUE);
    winsys::run_until_idle();
    const winsys::Image image = winsys::snapshot(window());
    const int x = line->x + line->width / 2;
    EXPECT_EQ(image.pixel(x, line->y - 1), mw3d_color(MW3D_SHADOW));
    EXPECT_EQ(image.pixel(x, line->y), mw3d_color(MW3D_HIGHLIGHT));
}

TEST_F(DriverGraphics, BorderWidthsAndMovingALine) {
    ASSERT_NE(open(ScreenBuilder("g", 12, 40).box(1, 1, 5, 20).box_flags(BOX_BOX).box(8, 2, 8, 30)), nullptr);
    set_3d(false);
    restyle(graph(1), 11);
    EXPECT_EQ(op(PI_OP_GRAPH_BORDER, 0, graph(0)), 0);
    EXPECT_EQ(op(PI_OP_GRAPH_BORDER, 0, graph(1)), 1);
    // The height of 7 is deliberate. A horizontal line drops it and keeps 0, while position and
    // width are taken over as given.
    PiRectRecord r{graph(1), 10, 50, 100, 7};
    EXPECT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_HLINE, &r), 0);
    MwGraphNode* line = node(graph(1));
    EXPECT_EQ(line->x, 10);
    EXPECT_EQ(line->y, 50);
    EXPECT_EQ(line->width, 100);
    EXPECT_EQ(line->height, 0);
    // A request that names no graph is answered with -2.
    PiRectRecord none{nullptr, 0, 0, 0, 0};
    EXPECT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_HLINE, &none), -2);
}

TEST_F(DriverGraphics, ATitledBoxHasATopInsetOfTheFormsLineHeightAndAnUnderlinedMnemonic) {
    // Attribute 70 carries the title and attribute 56 the position of the mnemonic, counted from
    // 1. The second box has neither and serves as the comparison.
    ASSERT_NE(open(ScreenBuilder("g", 12, 40)
                       .box(2, 1, 6, 20)
                       .box_flags(BOX_BOX)
                       .attr(70, "Title")
                       .attr_bytes(56, {2})
                       .box(8, 1, 10, 20)
                       .box_flags(BOX_BOX)),
              nullptr);
    set_3d(false);
    PiGraphExtents titled{graph(0), 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(op(PI_OP_GRAPH_RECT, 0, &titled), 0);
    int average = 0, line_height = 0, widest = 0;
    // Measures the same font the form uses: its own if it has one, otherwise the context's
    // default. Any other font could give a different line height and make the inset check
    // meaningless.
    mw_font_metrics(record()->font != nullptr ? record()->font : mw_context().default_font, &average, &line_height,
                    &widest);
    // With a line height of 1 the titled and the plain inset would be equal, and the comparison
    // would prove nothing.
    EXPECT_GT(line_height, 1);
    EXPECT_EQ(titled.inset_top, line_height);
    EXPECT_EQ(titled.inset_bottom, 1);
    EXPECT_EQ(titled.inset_left, 1);
    PiGraphExtents plain{graph(1), 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(op(PI_OP_GRAPH_RECT, 0, &plain), 0);
    EXPECT_EQ(plain.inset_top, 1);
    // The title is drawn with its mnemonic (the second character) underlined.
    winsys::mark();
    InvalidateRect(window(), nullptr, TRUE);
    winsys::run_until_idle();
    EXPECT_TRUE(winsys::drew_text(window(), "Title"));
    bool underline = false;
    // The underline is recognised by shape: a fill exactly one pixel high, within 20 pixels of the
    // box's top edge, where the title is drawn.
    for (const winsys::PaintCall& call : winsys::paint_log(window())) {
        if (call.what == "fill" && call.rect.bottom - call.rect.top == 1 && call.rect.top > node(graph(0))->y - 20 &&
            call.rect.top < node(graph(0))->y + 20)
            underline = true;
    }
    EXPECT_TRUE(underline);
}

// The title inset goes by the graph type: a titled box (type 0) keeps its
// contents below the title drawn across its top edge; a layout area (type 3)
// is a bar whose label is its own text, and keeps the inset of 1.
TEST_F(DriverGraphics, OnlyATitledBoxNotATitledLayoutAreaGetsTheTitleInset) {
    ASSERT_NE(open(ScreenBuilder("g", 12, 40)
                       .box(2, 1, 6, 20)
                       .box_flags(BOX_BOX)
                       .attr(70, "Box title")
                       .box(8, 0, 8, 39)
                       .box_flags(BOX_LAYOUT)
                       .attr(70, "Area title")),
              nullptr);
    set_3d(false);
    int average = 0, line_height = 0, widest = 0;
    mw_font_metrics(record()->font != nullptr ? record()->font : mw_context().default_font, &average, &line_height,
                    &widest);
    ASSERT_GT(line_height, 1);
    struct Case {
        const char* what;
        int graph;
        int type;
        int top;
    };
    const Case cases[] = {
        {"a titled box", 0, PI_GRAPH_BOX, line_height},
        {"a titled layout area", 1, PI_GRAPH_LAYOUT, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(pi_graph_type(graph(c.graph)), c.type);
        // Both objects must really have a title; otherwise the layout area's inset of 1 could come
        // from a missing title and not from its type.
        ASSERT_NE(xi_box_title(box(c.graph)), nullptr);
        PiGraphExtents e{graph(c.graph), 0, 0, 0, 0, 0, 0, 0, 0};
        ASSERT_EQ(op(PI_OP_GRAPH_RECT, 0, &e), 0);
        EXPECT_EQ(e.inset_top, c.top);
        EXPECT_EQ(e.inset_bottom, 1);
        EXPECT_EQ(e.inset_left, 1);
        EXPECT_EQ(e.inset_right, 1);
    }
}

TEST_F(DriverGraphics, DestroyingAllAlsoDestroysFrameBoxNodes) {
    ASSERT_NE(open(ScreenBuilder("g", 12, 40).field("a", 3, 3, 10).box(1, 1, 5, 20).box_flags(BOX_BOX)), nullptr);
    PiArray* array = pi_field_array(screen_->elements[0]->field);
    ASSERT_NE(array, nullptr);
    // The create op stores the new node in frame.node, and the destroy op later writes null back
    // there, so this record has to stay alive until the nodes are gone.
    PiFrameBox frame{nullptr, array, 11, nullptr, {1, 1, 0, 0}};
    ASSERT_EQ(op(PI_OP_FRAMEBOX_CREATE, 0, &frame), 0);
    ASSERT_NE(frame.node, nullptr);
    EXPECT_EQ(static_cast<MwGraphNode*>(frame.node)->form, record());
    PiGraph* g = graph(0);
    ASSERT_NE(node(g), nullptr);
    // With argument 1 the graph only leads to its form: every node on that form's list goes,
    // including the frame box node, which belongs to no graph of the screen. Argument 0 removes
    // just the one graph's node.
    EXPECT_EQ(op(PI_OP_GRAPH_DESTROY, 1, g), 0);
    EXPECT_EQ(frame.node, nullptr);
    EXPECT_EQ(node(g), nullptr);
    EXPECT_EQ(record()->graphics, nullptr);
}

TEST_F(DriverGraphics, ColoursOfABoxAtTheDriverEntry) {
    ASSERT_NE(open(ScreenBuilder("g", 12, 40).box(1, 1, 5, 20).box_flags(BOX_BOX)), nullptr);
    colours(graph(0), "255/0/16", "1/128/255");
    MwGraphColoursRequest request{box(0), {}, {}};
    ASSERT_EQ(op(PI_OP_GRAPH_COLOURS, 0, &request), 0);
    // Channels come back in red, green, blue order, scaled from 8 to 16 bits by a shift of eight:
    // 255 becomes 65280, 16 becomes 4096 and 128 becomes 32768.
    EXPECT_EQ(request.pen[0], 65280);
    EXPECT_EQ(request.pen[1], 0);
    EXPECT_EQ(request.pen[2], 16 << 8);
    EXPECT_EQ(request.fill[0], 1 << 8);
    EXPECT_EQ(request.fill[1], 128 << 8);
    EXPECT_EQ(request.fill[2], 65280);
}

// Only a box object has graph colours: a field handed to op 3840 is refused
// (-14), never read as a box.
TEST_F(DriverGraphics, TheColoursOfAnObjectThatIsNoBoxAreRefused) {
    ASSERT_NE(open(ScreenBuilder("g", 12, 40).field("a", 3, 3, 10).array(3).box(1, 1, 5, 20).box_flags(BOX_BOX)),
              nullptr);
    FieldRecord* field = scr_field_by_name("a", screen_);
    ASSERT_NE(field, nullptr);
    // The request starts with distinct values instead of zeros, so the checks on the first pen and
    // the last fill entry can tell that a refused call wrote nothing there.
    MwGraphColoursRequest request{field, {1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(op(PI_OP_GRAPH_COLOURS, 0, &request), -14);
    EXPECT_EQ(request.pen[0], 1);
    EXPECT_EQ(request.fill[2], 6);
}

TEST_F(DriverGraphics, ABoxOnATabCardIsPaintedWithItsCardNotWithTheForm) {
    // The deck (box 0) with card field 1, a box on the card (box 1) and one
    // on the form (box 2).
    ASSERT_NE(open(ScreenBuilder("g", 14, 40)
                       .deck(1, 1, 10, 30)
                       .card("first", "One")
                       .box(4, 3, 7, 12)
                       .box_flags(BOX_BOX)
                       .on_card(1)
                       .box(11, 1, 12, 20)
                       .box_flags(BOX_BOX)),
              nullptr);
    BoxObject* on_card = box(1);
    ASSERT_NE(on_card, nullptr);
    TabCardExt* card = tab_object_card(&on_card->header);
    ASSERT_NE(card, nullptr);
    // Paints one layer into the window's device context and counts the rectangles drawn. A null
    // argument selects the objects lying directly on the form, a card those on that card.
    auto rectangles = [&](void* which) {
        // Starts a new stretch of the paint log; without it the second count would include the
        // rectangle of the first.
        winsys::mark();
        HDC dc = GetDC(window());
        mw_graph_paint_card(record(), which, dc);
        ReleaseDC(window(), dc);
        int n = 0;
        for (const winsys::PaintCall& call : winsys::paint_log(window()))
            if (call.what == "rectangle") ++n;
        return n;
    };
    EXPECT_EQ(rectangles(nullptr), 1);  // the form's own box
    EXPECT_EQ(rectangles(card), 1);     // the card's box
}

// A tab deck's insets are the margins of its display area in its tab
// control: the tab row above, the control's frame round the other sides.
TEST_F(DriverGraphics, ATabDecksInsetsAreTheMarginsOfItsDisplayArea) {
    ASSERT_NE(open(ScreenBuilder("g", 14, 40).deck(1, 1, 10, 30).card("first", "One")), nullptr);
    MwGraphNode* deck = node(graph(0));
    ASSERT_NE(deck, nullptr);
    ASSERT_NE(deck->tab_window, nullptr);
    RECT outer{};
    GetWindowRect(deck->tab_window, &outer);
    // TCM_ADJUSTRECT overwrites the rectangle it is given, so it works on a copy. With FALSE it
    // turns a window rectangle into the display area, and the differences from outer are the
    // margins: a window top of 100 and a display top of 124 would give a top inset of 24.
    RECT display = outer;
    SendMessageA(deck->tab_window, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    ASSERT_GT(display.top - outer.top, 2);  // the tab row
    PiGraphExtents extents{graph(0), 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(op(PI_OP_GRAPH_RECT, 0, &extents), 0);
    EXPECT_EQ(extents.inset_top, display.top - outer.top);
    EXPECT_EQ(extents.inset_bottom, outer.bottom - display.bottom);
    EXPECT_EQ(extents.inset_left, display.left - outer.left);
    EXPECT_EQ(extents.inset_right, outer.right - display.right);
}

}  // namespace

namespace {

// Every border style of the pen table, on a flat and on a 3-D form: the
// solid styles draw no pen line when the object gets edges instead.
TEST_F(DriverGraphics, EveryBorderStyleOfThePenTable) {
    ASSERT_NE(open(ScreenBuilder("g", 12, 40).box(1, 1, 5, 20).box_flags(BOX_BOX)), nullptr);
    // Styles 12, 13, 25 and 26 change from solid to no pen in 3-D. The dashed styles 22 to 24 and
    // the broken ones 15 to 18 keep their pen, and 14 and 0 stay solid even on a 3-D form.
    const struct {
        int style;
        bool three_d;
        int pen;
    } cases[] = {
        {12, false, PS_SOLID}, {13, false, PS_SOLID}, {25, false, PS_SOLID}, {26, false, PS_SOLID},
        {12, true, PS_NULL},   {13, true, PS_NULL},   {25, true, PS_NULL},   {26, true, PS_NULL},
        {22, false, PS_DASH},  {23, false, PS_DASH},  {24, false, PS_DASH},  {22, true, PS_DASH},
        {15, true, PS_DASH},   {16, true, PS_DOT},    {17, true, PS_DASHDOT}, {18, true, PS_DASHDOTDOT},
        {14, true, PS_SOLID},  {0, true, PS_SOLID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + (c.three_d ? " 3-D" : " flat"));
        set_3d(c.three_d);
        restyle(graph(0), c.style);
        EXPECT_EQ(static_cast<int>(node(graph(0))->pen.lopnStyle), c.pen);
    }
}

// Op 1543: the node's rectangle with insets of 1 for boxes, 0 for lines, and
// 1 more on every side for an object drawn in 3-D.
TEST_F(DriverGraphics, GeometryInsetsByTypeAndLook) {
    ASSERT_NE(open(ScreenBuilder("g", 12, 40).box(1, 1, 5, 20).box_flags(BOX_BOX).box(8, 2, 8, 30)), nullptr);
    const struct {
        int graph;
        int style;
        bool three_d;
        int inset;
    } cases[] = {
        {0, 11, false, 1}, {0, 15, true, 1}, {0, 11, true, 2}, {0, 26, true, 2},
        {1, 11, false, 0}, {1, 11, true, 1}, {1, 16, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.graph) + " style " + std::to_string(c.style) + (c.three_d ? " 3-D" : ""));
        set_3d(c.three_d);
        restyle(graph(c.graph), c.style);
        MwGraphNode* n = node(graph(c.graph));
        // The insets start at -9 because 0 is a valid answer for a flat line; an inset the op
        // failed to write would otherwise pass unnoticed.
        PiGraphExtents e{graph(c.graph), 0, 0, 0, 0, -9, -9, -9, -9};
        ASSERT_EQ(op(PI_OP_GRAPH_RECT, 0, &e), 0);
        EXPECT_EQ(e.x, n->x);
        EXPECT_EQ(e.y, n->y);
        EXPECT_EQ(e.width, n->width);
        EXPECT_EQ(e.height, n->height);
        EXPECT_EQ(e.inset_top, c.inset);
        EXPECT_EQ(e.inset_bottom, c.inset);
        EXPECT_EQ(e.inset_left, c.inset);
        EXPECT_EQ(e.inset_right, c.inset);
    }
    PiGraphExtents none{nullptr, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(op(PI_OP_GRAPH_RECT, 0, &none), -2);
}

// Placing: a vertical line always keeps width 0; the same rectangle again
// repaints nothing; a new one repaints the old and the new area.
TEST_F(DriverGraphics, PlacingAVerticalLineAndPlacingUnchanged) {
    ASSERT_NE(open(ScreenBuilder("g", 12, 40).box(1, 1, 5, 20).box_flags(BOX_BOX).box(2, 30, 9, 30).box_flags(BOX_VLINE)),
              nullptr);
    set_3d(false);
    ASSERT_EQ(pi_graph_type(graph(1)), PI_GRAPH_VLINE);
    // The width of 9 must be dropped, as the height is for a horizontal line.
    PiRectRecord r{graph(1), 40, 10, 9, 80};
    ASSERT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_VLINE, &r), 0);
    MwGraphNode* line = node(graph(1));
    EXPECT_EQ(line->x, 40);
    EXPECT_EQ(line->y, 10);
    EXPECT_EQ(line->width, 0);
    EXPECT_EQ(line->height, 80);
    PiRectRecord b{graph(0), 5, 6, 30, 20};
    ASSERT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_BOX, &b), 0);
    // Empties the update area left by the first placing, so the next check sees only the effect of
    // placing the same rectangle again.
    winsys::run_until_idle();
    RECT update{};
    ASSERT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_BOX, &b), 0);
    EXPECT_FALSE(GetUpdateRect(window(), &update, FALSE));
    PiRectRecord moved{graph(0), 50, 40, 20, 10};
    ASSERT_EQ(op(PI_OP_GRAPH_RECT_SET, PI_GRAPH_BOX, &moved), 0);
    // GetUpdateRect gives one rectangle bounding everything invalid. The old place begins at 5, 6
    // and the new one ends at 50 + 20 = 70 and 40 + 10 = 50, so these limits hold only if both
    // were marked.
    ASSERT_TRUE(GetUpdateRect(window(), &update, FALSE));
    EXPECT_LE(update.left, 5);
    EXPECT_LE(update.top, 6);
    EXPECT_GE(update.right, 70);
    EXPECT_GE(update.bottom, 50);
}

// Destroying one graph's node (op 1538 with 0) unlinks it from the form's
// list, keeps the others and repaints its area.
TEST_F(DriverGraphics, DestroyingOneGraphUnlinksItsNodeAndRepaintsItsArea) {
    ASSERT_NE(open(ScreenBuilder("g", 12, 40).box(1, 1, 5, 20).box_flags(BOX_BOX).box(8, 2, 8, 30).box(9, 2, 9, 30)),
              nullptr);
    set_3d(false);
    // Places inside the form window's client area.
    PiRectRecord places[] = {{graph(0), 5, 5, 40, 20}, {graph(1), 10, 40, 50, 0}, {graph(2), 10, 50, 50, 0}};
    const int types[] = {PI_GRAPH_BOX, PI_GRAPH_HLINE, PI_GRAPH_HLINE};
    for (int k = 0; k < 3; ++k) ASSERT_EQ(op(PI_OP_GRAPH_RECT_SET, types[k], &places[k]), 0);
    MwGraphNode* first = node(graph(0));
    MwGraphNode* third = node(graph(2));
    ASSERT_NE(first, nullptr);
    // Copied now, because the first node no longer exists when its area is compared at the end. It
    // runs from 5, 5 to 45, 25.
    const RECT area{first->x, first->y, first->x + first->width, first->y + first->height};
    winsys::run_until_idle();
    // Removes the middle node first, which must join its neighbours; destroying graph 0 later
    // covers the other case, where the head of the list has to move on.
    EXPECT_EQ(op(PI_OP_GRAPH_DESTROY, 0, graph(1)), 0);
    EXPECT_EQ(node(graph(1)), nullptr);
    EXPECT_EQ(record()->graphics, first);
    EXPECT_EQ(first->next, third);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(window(), &update, FALSE));
    // The line lies at y 40 with height 0, so its bare rectangle would be empty. The repainted
    // area has to reach at least from 39 to 41 to cover the pen's pixels.
    EXPECT_LE(update.top, 39);
    EXPECT_GE(update.bottom, 41);
    // Clears the line's update area, so that the last checks measure only what destroying the box
    // marks.
    winsys::run_until_idle();
    EXPECT_EQ(op(PI_OP_GRAPH_DESTROY, 0, graph(0)), 0);
    EXPECT_EQ(record()->graphics, third);
    ASSERT_TRUE(GetUpdateRect(window(), &update, FALSE));
    EXPECT_LE(update.left, area.left);
    EXPECT_GE(update.bottom, area.bottom);
}

}  // namespace
