// The driver's metrics and its message filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "mswin/mwdriver.h"
#include "mswin/mwframe.h"
#include "mswin/mwservices.h"
#include "pi/pidriver.h"
#include "pi/piqueue.h"
#include "support/mswin_harness.h"

namespace {

class DriverServices : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
    }
    // The keys a test played must not reach the next program run.
    void TearDown() override {
        pi_inputq_clear();
        mswin_test_forget();
    }
};

TEST_F(DriverServices, MetricsHoldTheMarginsAndTheCheckIndent) {
    const MwTextMetrics* m = mw_context().text_metrics;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->margin_x, 8);
    EXPECT_EQ(m->margin_y, 8);
    HBITMAP check = LoadBitmapA(nullptr, MAKEINTRESOURCE(OBM_CHECK));
    BITMAP info{};
    ASSERT_NE(GetObjectA(check, sizeof info, &info), 0);
    DeleteObject(check);
    EXPECT_EQ(m->check_indent, info.bmWidth / 4);
}

TEST_F(DriverServices, F1InTheSystemMenuAsksForHelpOnTheEntry) {
    const HWND frame = mw_context().frame;
    winsys::spy_clear();
    winsys::play(winsys::Script().key(VK_SPACE, winsys::kAlt).key(VK_F1).key(VK_ESCAPE).key(VK_ESCAPE).key(VK_SHIFT));
    while (winsys::steps_left() > 0) wc_driver_entry(PI_OP_PUMP, 1, nullptr);
    bool asked = false;
    for (const winsys::SpyEntry& e : winsys::spy(frame))
        asked = asked || (e.message == MW_HELP_REQUEST && e.wParam == 2);
    EXPECT_TRUE(asked);
}

TEST_F(DriverServices, ContextHelpTakesTheClick) {
    DriverContext& c = mw_context();
    c.help_file = "app.hlp";
    c.help_mode = true;
    MSG press{c.frame, WM_LBUTTONDOWN, 0, 0, 0, {0, 0}};
    EXPECT_TRUE(CallMsgFilterA(&press, MW_MSGF_DRIVER));
    MSG release{c.frame, WM_LBUTTONUP, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(CallMsgFilterA(&release, MW_MSGF_DRIVER));
    MSG posted{};
    ASSERT_TRUE(PeekMessageA(&posted, c.frame, MW_HELP_CLICK, MW_HELP_CLICK, PM_REMOVE));
    c.help_mode = false;
    EXPECT_FALSE(CallMsgFilterA(&press, MW_MSGF_DRIVER));
}

}  // namespace

namespace {

// The answers the driver's entry fixes for itself: the queries it answers
// with a constant, the codes it has no case for (0, nothing done), and the
// sub-operations and kinds it leaves alone. Each is sent over a zeroed record,
// so that an operation that reads its record finds no object in it.
struct FixedAnswerCase {
    const char* what;
    int op;
    int arg;
    int want;
};
const FixedAnswerCase kFixedAnswers[] = {
    {"origin follows the window", PI_OP_FORM_ORIGIN_FOLLOWS, 0, 1},
    {"driver kind", PI_OP_DRIVER_KIND, 0, 3},
    {"kind test: multi-line text", PI_OP_WIDGET_KIND_TEST, 4, 1},
    {"kind test: single-line text", PI_OP_WIDGET_KIND_TEST, 9, 0},
    {"kind test: list box", PI_OP_WIDGET_KIND_TEST, 3, 0},
    {"element option of kind 10", PI_OP_WIDGET_OPTION_10, 1, -14},
    {"element option of kind 11", PI_OP_WIDGET_OPTION_11, 0, -14},
    {"option query: re-create the widgets", PI_OP_WIDGET_OPTION_QUERY, 9, 0},
    {"dialog forms are not scrolled", PI_OP_DIALOG_FORM_QUERY, 0, 0},
    {"message lines are joined", PI_OP_MESSAGE_BREAKS_QUERY, 0, 0},
    {"status repaint of a form: nothing", PI_OP_STATUS_REPAINT, 0, 0},
    {"text extent of a kind other than 2 or 8", PI_OP_TEXT_EXTENT, 4, 0},
    {"tab-card sub-operation above 7", PI_OP_TAB_CARD, 8, 0},
    {"colour check of any text", PI_OP_COLOUR_CHECK, 0, 0},
    {"caret shape", PI_OP_CARET_SHAPE, 1, 0},
    {"tooltips registered again", PI_OP_TOOLTIPS_REGISTER, 0, 0},
    {"bell", PI_OP_BELL, 0, 0},
    // Codes this driver has no case for.
    {"option-menu key table", PI_OP_KEY_TABLE_OPTMENU, 0, 0},
    {"mouse on", PI_OP_MOUSE_ON, 0, 0},
    {"mouse off", PI_OP_MOUSE_OFF, 0, 0},
    {"keep a closing form's window", PI_OP_FORM_KEEP_QUERY, 0, 0},
    {"form batch begins", PI_OP_FORM_BATCH, 1, 0},
    {"form batch ends", PI_OP_FORM_BATCH, 0, 0},
    {"content-size bracket", PI_OP_FORM_RESIZE_BRACKET, 0, 0},
    {"graph after-destroy notice", PI_OP_GRAPH_DESTROYED, 0, 0},
    {"frame-box size query", PI_OP_FRAMEBOX_SIZE, 0, 0},
    {"menu title changed", PI_OP_MENU_TITLE, 30, 0},
    {"close a message dialog", PI_OP_MESSAGE_CLOSE, 0, 0},
    {"terminal operation passed", PI_OP_TERMINAL_PASS, 0, 0},
    {"terminal operation 7", PI_OP_TERMINAL_OTHER, 0, 0},
    {"service passed through", PI_OP_SERVICE_PASS, 0, 0},
    {"window-closing query", PI_OP_CLOSE_QUERY, 0, 0},
    {"flush notice", PI_OP_FLUSH_NOTICE, 0, 0},
    {"chart notice", PI_OP_CHART_NOTICE, 0, 0},
    {"form colours applied", PI_OP_FORM_COLOURS_APPLIED, 0, 0},
    {"editor's help books", PI_OP_EDITOR_HELP, 1, 0},
    {"control site", PI_OP_CONTROL_SITE, 0, 0},
    {"form painted", PI_NOTE_FORM_PAINT, 0, 0},
    {"widget created", PI_NOTE_WIDGET_CREATED, 0, 0},
    {"form created", PI_NOTE_FORM_CREATED, 0, 0},
    {"label created", PI_NOTE_LABEL_CREATED, 0, 0},
    {"shutting down", PI_NOTE_SHUTDOWN, 0, 0},
    {"graph drawn", PI_NOTE_GRAPH_DRAWN, 0, 0},
    {"node destroyed", PI_NOTE_NODE_DESTROY, 0, 0},
    {"files dropped", PI_NOTE_FILES_DROPPED, 0, 0},
    {"widget greyed?", PI_NOTE_WIDGET_GREY, 0, 0},
    {"form icon?", PI_NOTE_FORM_ICON, 0, 0},
    {"chart created", PI_NOTE_CHART_CREATED, 0, 0},
    {"grid created", PI_NOTE_GRID_CREATED, 0, 0},
    {"a code between the families", 1035, 0, 0},
    {"a code after the services", 3087, 0, 0},
    {"a code of no family", 12345, 7, 0},
};

}  // namespace

TEST_F(DriverServices, OperationsWithAnswersOfTheirOwnAndCodesWithoutACase) {
    for (const FixedAnswerCase& c : kFixedAnswers) {
        SCOPED_TRACE(c.what);
        alignas(8) unsigned char record[256] = {};
        EXPECT_EQ(wc_driver_entry(c.op, c.arg, record), c.want);
        // Nothing was written into the record.
        EXPECT_EQ(std::count(std::begin(record), std::end(record), 0), 256);
    }
}
