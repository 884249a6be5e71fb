// Form window geometry against the fake driver's window model: the cell size
// from the font and the grid attributes, the report layout's grid question,
// a resized window turned into the screen's size, the origin from the
// window's position, the visible columns and rows from a scrolled range, the
// position texts of the property interface and sm_translatecoords.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "pi/piattrs.h"
#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pihooks.h"
#include "pi/pimsghook.h"
#include "pi/piwingeom.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "screens/dispoptions.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_msgbox.h"
#include "sm_picoords.h"
#include "sm_rw.h"
#include "support/fakepidriver.h"
#include "support/fakepiforms.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiForms;
using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

constexpr int kFormOfScreen = 10;
constexpr int kStartColumn = 3087;
constexpr int kStartRow = 3088;

PiForm* form_of(ScreenRecord* screen) { return pi_form_of(kFormOfScreen, screen); }
void set_addin(ScreenRecord* screen, int code, const char* text) { addin_attr_set(&screen->header, code, 0, text); }
std::string addin(ScreenRecord* screen, int code) {
    const char* text = addin_attr_text(&screen->header, code);
    return text != nullptr ? text : "(none)";
}

// The report writer's event hook of a test: answers event 23 (is a report) as
// told and records the events it gets.
int g_is_report = 0;
std::vector<int> g_events;
int report_hook(int event, int, void*) {
    g_events.push_back(event);
    return event == RW_EV_IS_REPORT ? g_is_report : 0;
}

class PiWinGeom : public ::testing::Test {
protected:
    void SetUp() override {
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        previous_hook_ = rw_event_hook;
        g_events.clear();
        g_is_report = 0;
        screen_ = stack_.push(ScreenBuilder("geometry", 10, 40).build());
        form_ = pi_form_new(screen_);
        ASSERT_NE(form_, nullptr);
    }
    void TearDown() override {
        pi_form_free(form_of(screen_));
        rw_event_hook = previous_hook_;
        msg_no_display = previous_no_display_;
    }

    // Loads the screen's attributes into the form and takes the cell size as
    // the open pass does.
    int fit(int code = -1, int ask = 0) {
        pi_form_load_attrs(form_);
        return pi_form_fit_font(form_, code, ask);
    }
    void open_window() {
        pi_form_open_window(form_);
        ASSERT_NE(form_->state & PI_FORM_WINDOW, 0u);
        fake_.clear_log();
    }

    FakePiDriver fake_;
    FakePiForms forms_{fake_};
    StackedScreens stack_;
    ScreenRecord* screen_ = nullptr;
    PiForm* form_ = nullptr;
    int previous_no_display_ = 0;
    RwEventHook previous_hook_ = nullptr;
};

// ---- Cell size -------------------------------------------------------------------------

TEST_F(PiWinGeom, TheCellIsTheFontsUnlessGridAttributesReplaceIt) {
    EXPECT_EQ(fit(), 0);
    EXPECT_EQ(form_->cell_width, 8);
    EXPECT_EQ(form_->cell_height, 16);
    EXPECT_EQ(form_->state & PI_FORM_GRID_KEPT, 0u);
    EXPECT_EQ(addin(screen_, 44), "8");
    EXPECT_EQ(addin(screen_, 45), "16");

    set_addin(screen_, 9, "12p");
    set_addin(screen_, 10, "20p");
    EXPECT_EQ(fit(), 0);
    EXPECT_EQ(form_->cell_width, 12);
    EXPECT_EQ(form_->cell_height, 20);
    EXPECT_NE(form_->state & PI_FORM_GRID_KEPT, 0u);
    EXPECT_EQ(addin(screen_, 44), "12");
    EXPECT_EQ(addin(screen_, 45), "20");
}

TEST_F(PiWinGeom, TheGridAttributesCountAlsoOutsideAPass) {
    set_addin(screen_, 9, "12p");
    set_addin(screen_, 10, "20p");
    pi_attrs_free(form_->attrs);  // as after an open pass
    form_->attrs = nullptr;
    EXPECT_EQ(pi_form_fit_font(form_, -1, 0), 0);
    EXPECT_EQ(form_->cell_width, 12);
    EXPECT_EQ(form_->cell_height, 20);
    EXPECT_EQ(form_->attrs, nullptr);
}

TEST_F(PiWinGeom, AZeroCellBecomesOne) {
    forms_.window(form_).cell = {0, 0};
    EXPECT_EQ(fit(), 0);
    EXPECT_EQ(form_->cell_width, 1);
    EXPECT_EQ(form_->cell_height, 1);
}

TEST_F(PiWinGeom, ARefusedFontCellLeavesTheCellAsItWas) {
    fit();
    forms_.cell_answer = 3;
    forms_.window(form_).cell = {11, 22};
    EXPECT_EQ(fit(), 3);
    EXPECT_EQ(form_->cell_width, 8);
    EXPECT_EQ(form_->cell_height, 16);
}

TEST_F(PiWinGeom, AReportWhoseGridDifferedIsAskedAndYesTakesTheNewFontsCell) {
    rw_event_hook = report_hook;
    g_is_report = 1;
    set_addin(screen_, 9, "10p");
    set_addin(screen_, 10, "10p");
    fit();
    ASSERT_NE(form_->state & PI_FORM_GRID_KEPT, 0u);
    forms_.window(form_).cell = {9, 18};  // a new font
    g_events.clear();
    testing::internal::CaptureStderr();
    fit(0, 1);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Re-scale grid to match new font?"), std::string::npos);
    EXPECT_EQ(form_->cell_width, 9);  // the box answers its default, Yes, without a display
    EXPECT_EQ(form_->cell_height, 18);
    EXPECT_EQ(addin(screen_, 9), "9p");
    EXPECT_EQ(addin(screen_, 10), "18p");
    EXPECT_EQ(g_events, (std::vector<int>{RW_EV_IS_REPORT, RW_EV_CELL_SIZE}));
    EXPECT_EQ(form_->state & PI_FORM_GRID_KEPT, 0u);
}

TEST_F(PiWinGeom, AReportWhoseGridFollowedItsFontFollowsWithoutAQuestion) {
    rw_event_hook = report_hook;
    g_is_report = 1;
    fit();
    EXPECT_EQ(addin(screen_, 9), "8p");
    EXPECT_EQ(form_->state & PI_FORM_GRID_KEPT, 0u);
    forms_.window(form_).cell = {7, 14};
    testing::internal::CaptureStderr();
    fit(0, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(form_->cell_width, 7);
    EXPECT_EQ(form_->cell_height, 14);
    EXPECT_EQ(addin(screen_, 9), "7p");
    EXPECT_EQ(addin(screen_, 10), "14p");
}

TEST_F(PiWinGeom, AScreenThatIsNoReportIsNeverAsked) {
    rw_event_hook = report_hook;
    set_addin(screen_, 9, "10p");
    fit();
    forms_.window(form_).cell = {9, 18};
    testing::internal::CaptureStderr();
    fit(0, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(form_->cell_width, 10);  // the grid stays
    EXPECT_EQ(addin(screen_, 9), "10p");
    EXPECT_EQ(g_events, (std::vector<int>{RW_EV_IS_REPORT, RW_EV_IS_REPORT}));
}

// ---- Window resize ---------------------------------------------------------------------

TEST_F(PiWinGeom, AResizedWindowResizesTheScreenInProportion) {
    open_window();
    forms_.window(form_).content = {320, 160};  // 40 columns, 10 rows of 8 x 16
    forms_.resize(form_, 160, 320);
    EXPECT_EQ(xi_screen_inquire(screen_, SC_NCOLM), 20);
    EXPECT_EQ(xi_screen_inquire(screen_, SC_NLINE), 20);
    EXPECT_EQ(form_->requested_width, 160);
    EXPECT_EQ(form_->requested_height, 320);
    EXPECT_EQ(form_->pending & (PI_PENDING_SCROLLBARS | PI_PENDING_LAYOUT), PI_PENDING_SCROLLBARS | PI_PENDING_LAYOUT);
    EXPECT_EQ(form_->state & PI_FORM_IN_REDRAW, 0u);
}

TEST_F(PiWinGeom, AWindowNarrowerThanOneCellLeavesOneColumnAndOneRow) {
    open_window();
    forms_.window(form_).content = {320, 160};
    forms_.resize(form_, 3, 5);
    EXPECT_EQ(xi_screen_inquire(screen_, SC_NCOLM), 1);
    EXPECT_EQ(xi_screen_inquire(screen_, SC_NLINE), 1);
}

TEST_F(PiWinGeom, AnOldSizeOfZeroLeavesThatAxisUnchanged) {
    open_window();
    forms_.window(form_).content = {0, 160};
    forms_.resize(form_, 100, 80);
    EXPECT_EQ(xi_screen_inquire(screen_, SC_NCOLM), 40);
    EXPECT_EQ(xi_screen_inquire(screen_, SC_NLINE), 5);
    forms_.window(form_).content = {320, 0};
    forms_.resize(form_, 160, 80);
    EXPECT_EQ(xi_screen_inquire(screen_, SC_NCOLM), 20);
    EXPECT_EQ(xi_screen_inquire(screen_, SC_NLINE), 5);
}

TEST_F(PiWinGeom, AClosedFormIgnoresTheDriversReports) {
    open_window();
    pi_form_close(0, screen_);
    fake_.clear_log();
    pi_form_window_resized(form_);
    pi_form_origin_from_window(form_);
    pi_form_fit_columns(form_, 0, 0, 80);
    pi_form_fit_rows(form_, 0, 0, 80);
    EXPECT_TRUE(fake_.calls().empty());
    pi_form_destroy(form_, 0);
}

// A control hook in front of the layer's own that takes over the size
// notices of an edit-mode screen (it answers 3091) and records them, and
// answers message boxes with a chosen button.
std::vector<std::pair<int, int>> g_notices;
std::vector<int> g_boxes;  // the option words of the boxes asked
int g_button = SM_IDYES;
int notice_hook(int op, int arg, void* data) {
    if (op == PI_CTL_FORM_SIZE_NOTICE_3090 || op == PI_CTL_FORM_SIZE_NOTICE_3091 ||
        op == PI_CTL_FORM_SIZE_NOTICE_3093) {
        g_notices.emplace_back(op, arg);
        return op == PI_CTL_FORM_SIZE_NOTICE_3091 ? 1 : 0;
    }
    if (op == PI_CTL_MSGDLG_OPEN) {
        g_boxes.push_back(static_cast<MsgDisplayRequest*>(data)->options);
        return g_button;
    }
    return pi_control_dispatch(op, arg, data);
}

TEST_F(PiWinGeom, AnEditedScreenTakesOverItsNewSizeUnlessItHasItOrKeepsItsInheritance) {
    open_window();
    const ControlHook previous = xi_set_control_hook(notice_hook);
    const uint32_t options = scr_display_options;
    screen_->flags |= SCR_EDIT_MODE;
    g_notices.clear();
    g_boxes.clear();
    using Notices = std::vector<std::pair<int, int>>;

    // The size the attributes give already: nothing is done.
    set_addin(screen_, 14, "200p");
    set_addin(screen_, 13, "96p");
    forms_.window(form_).content = {320, 160};
    forms_.resize(form_, 200, 96);
    EXPECT_EQ(g_notices, (Notices{{3091, 0}}));
    EXPECT_EQ(xi_screen_inquire(screen_, SC_NCOLM), 40);

    // An inherited size is kept when the user keeps the inheritance: the
    // screen follows the window but the size is not asked for.
    scr_display_options |= SCR_DISPLAY_SIZE_INHERITED;
    g_notices.clear();
    g_button = SM_IDNO;
    forms_.resize(form_, 160, 320);
    EXPECT_EQ(g_boxes, (std::vector<int>{SM_MB_YESNO | SM_MB_ICONQUESTION})) << "one yes/no question";
    EXPECT_EQ(g_notices, (Notices{{3091, 0}, {3093, 1}, {3093, 0}}));
    EXPECT_EQ(form_->requested_width, 0);
    EXPECT_EQ(form_->requested_height, 0);
    EXPECT_EQ(xi_screen_inquire(screen_, SC_NCOLM), 20);
    EXPECT_NE(form_->pending & PI_PENDING_LAYOUT, 0u);

    // Removing the inheritance takes the size over.
    g_notices.clear();
    g_button = SM_IDYES;
    forms_.window(form_).content = {160, 320};
    forms_.resize(form_, 320, 160);
    EXPECT_EQ(g_notices, (Notices{{3091, 0}, {3093, 1}, {3090, 0}, {3093, 0}}));
    EXPECT_EQ(form_->requested_width, 320);
    EXPECT_EQ(form_->requested_height, 160);
    EXPECT_EQ(xi_screen_inquire(screen_, SC_NCOLM), 40);

    scr_display_options = options;
    screen_->flags &= ~SCR_EDIT_MODE;
    xi_set_control_hook(previous);
}

// A screen laid out in pixels asks for the size its attributes give when the
// size changed, on a full refresh, or when it has none and is laid out.
TEST_F(PiWinGeom, APositionedScreenAsksForItsAttributeSize) {
    xi_screen_mark_positioned(screen_);
    set_addin(screen_, 14, "30c");
    set_addin(screen_, 13, "12c");
    struct Case {
        int code;
        bool laid_out;
        int width;
        int height;
    };
    const Case cases[] = {
        {-1, false, 0, 0}, {13, false, 0, 12 * 16}, {14, false, 30 * 8, 0}, {0, false, 30 * 8, 12 * 16},
        {-1, true, 30 * 8, 12 * 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        form_->requested_width = 0;
        form_->requested_height = 0;
        if (c.laid_out)
            form_->state |= PI_FORM_LAID_OUT;
        else
            form_->state &= ~PI_FORM_LAID_OUT;
        EXPECT_EQ(fit(c.code), 0);
        EXPECT_EQ(form_->requested_width, c.width);
        EXPECT_EQ(form_->requested_height, c.height);
    }
}

// The layout pass of the open pass lays a screen out in pixels: from then on
// it is positioned (its layout mode is 3, and it is saved so) and asks for the
// size its attributes give, whatever layout mode it was read with. A report
// screen is not laid out by the pass and stays as it was.
TEST_F(PiWinGeom, TheOpenPassPositionsTheScreenAndKeepsItsLayoutMode) {
    struct Case {
        const char* what;
        uint8_t layout_mode;
        int is_report;
        int positioned;
        uint8_t layout_after;
        int height;  // asked for when the height attribute changes after the pass
    };
    const Case cases[] = {
        {"a screen in cells", 0, 0, 1, SCR_LAYOUT_PIXELS, 12 * 16},
        {"a screen in the add-in form", SCR_LAYOUT_ADDIN, 0, 1, SCR_LAYOUT_PIXELS, 12 * 16},
        {"a report screen", 0, 1, 0, 0, 0},
    };
    const ControlHook previous = xi_set_control_hook(pi_control_dispatch);
    rw_event_hook = report_hook;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pi_form_free(form_of(screen_));
        screen_->layout_mode = c.layout_mode;
        g_is_report = c.is_report;
        form_ = pi_form_new(screen_);
        ASSERT_NE(form_, nullptr);
        EXPECT_EQ(xi_screen_is_positioned(screen_), 0);
        open_window();
        EXPECT_EQ(xi_screen_is_positioned(screen_), c.positioned);
        EXPECT_EQ(screen_->layout_mode, c.layout_after);
        set_addin(screen_, 13, "12c");
        form_->requested_height = 0;
        EXPECT_EQ(fit(13), 0);
        EXPECT_EQ(form_->requested_height, c.height);
    }
    xi_set_control_hook(previous);
}

// ---- Origin, visible range ---------------------------------------------------------------

TEST_F(PiWinGeom, TheOriginFollowsTheWindowOfABorderlessScreen) {
    screen_->border_flags = 0;
    open_window();
    forms_.display_origin = {8, 16};
    forms_.window(form_).position = {48, 64};
    pi_form_origin_from_window(form_);
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_DISPLAY_ORIGIN, PI_OP_FORM_POSITION}));
    EXPECT_EQ(screen_->column_offset, 5);
    EXPECT_EQ(screen_->line_offset, 3);
}

TEST_F(PiWinGeom, ABorderedScreensOriginMovesOnlyWhenTheDriverSaysSo) {
    screen_->border_flags = SCR_BORDER;
    open_window();
    const int column = screen_->column_offset;
    forms_.window(form_).position = {48, 64};
    pi_form_origin_from_window(form_);
    EXPECT_EQ(fake_.calls().back().op, PI_OP_FORM_ORIGIN_FOLLOWS);
    EXPECT_EQ(screen_->column_offset, column);
    fake_.answer(PI_OP_FORM_ORIGIN_FOLLOWS, 1);
    pi_form_origin_from_window(form_);
    EXPECT_EQ(screen_->column_offset, 6);
    EXPECT_EQ(screen_->line_offset, 4);
}

TEST_F(PiWinGeom, AScrolledRangeBecomesTheVisibleColumnsAndRows) {
    open_window();
    screen_->column_offset = 10;
    screen_->line_offset = 10;
    pi_form_fit_columns(form_, 99, 20, 80);  // pixels 20..100: columns 2..12
    EXPECT_EQ(screen_->view_first_column, 2);
    EXPECT_EQ(screen_->view_last_column, 12);
    EXPECT_EQ(screen_->column_offset, 8);
    pi_form_fit_rows(form_, 99, 32, 64);  // pixels 32..96: rows 2..6
    EXPECT_EQ(screen_->view_first_line, 2);
    EXPECT_EQ(screen_->view_last_line, 6);
    EXPECT_EQ(screen_->line_offset, 8);
    EXPECT_TRUE(fake_.calls().empty());
}

// ---- Position texts ----------------------------------------------------------------------

TEST_F(PiWinGeom, ThePositionTextsAreTheWindowsPositionInCells) {
    open_window();
    forms_.window(form_).position = {20, 16};
    char buffer[32] = "";
    struct {
        ScreenRecord* screen;
        char* buffer;
    } request{screen_, buffer};
    EXPECT_EQ(pi_form_position_text(kStartColumn, &request), 0);
    EXPECT_STREQ(buffer, "2.50");
    EXPECT_EQ(pi_form_position_text(kStartRow, &request), 0);
    EXPECT_STREQ(buffer, "1.00");
    fake_.answer(PI_OP_FORM_POSITION, 1);
    fake_.forget(PI_OP_FORM_POSITION);
    fake_.answer(PI_OP_FORM_POSITION, 1);
    EXPECT_EQ(pi_form_position_text(kStartColumn, &request), -9);
}

TEST_F(PiWinGeom, APositionTextWithoutAWindowIsRefused) {
    char buffer[32] = "";
    struct {
        ScreenRecord* screen;
        char* buffer;
    } request{screen_, buffer};
    EXPECT_EQ(pi_form_position_text(kStartColumn, &request), -9);
    EXPECT_STREQ(buffer, "");
}

// ---- sm_translatecoords --------------------------------------------------------------------

TEST_F(PiWinGeom, TranslatingAcceptsTheCountsAndRefusesBeyondThem) {
    fit();
    struct Case {
        int column, row, want, x, y;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},     {3, 2, 0, 24, 32},    {40, 10, 0, 320, 160},
        {41, 10, -1, 0, 0},  {40, 11, -1, 0, 0},   {-1, 0, -1, 0, 0}, {0, -1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
        int x = 0, y = 0;
        EXPECT_EQ(sm_translatecoords(c.column, c.row, &x, &y), c.want);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST_F(PiWinGeom, TranslatingWithoutAFormIsRefused) {
    pi_form_free(form_);
    int x = 5, y = 5;
    EXPECT_EQ(sm_translatecoords(1, 1, &x, &y), -1);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
}

}  // namespace
