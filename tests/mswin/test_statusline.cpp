// The status line: the message-line window in its own mode (class
// "ostmessagetext": the text store repaints only what changed, the colour
// runs, the shadow fitting, the emulated part rectangles and the click
// column), and the frame's status line over a status bar (its settings, the
// part layout, the lock-key indicators and the status text's colour runs).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/statusbar.h"
#include "mswin/mw3d.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdriver.h"
#include "mswin/mwmsgline.h"
#include "mswin/mwpalette.h"
#include "mswin/mwstatusbar.h"
#include "pi/picolors.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/pihooks.h"
#include "pi/pimouse.h"
#include "pi/pimsg.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "sm_display.h"
#include "sm_msg.h"
#include "support/mswin_harness.h"
#include "support/tempdir.h"
#include "test_openform.h"

namespace {

// The screen manager's status bar as under a presentation layer (255
// columns); the control hook it calls answers nothing.
int quiet_control_hook(int, int, void*) { return 0; }
class PresentedStatusBar {
public:
    PresentedStatusBar() : old_(xi_set_control_hook(quiet_control_hook)) {
        sb_destroy();  // a bar an earlier run left
        sb_create();
    }
    ~PresentedStatusBar() {
        sb_destroy();
        xi_set_control_hook(old_);
    }

private:
    ControlHook old_;
};

// The parent keeps the answer of 1127 asked while it handles the click.
LRESULT g_click_answer = -1;
LRESULT CALLBACK parent_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND && HIWORD(wparam) == 1)
        g_click_answer = SendMessageA(reinterpret_cast<HWND>(lparam), MW_ML_CLICK_COLUMN, 0, 0);
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class MessageLine : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        WNDCLASSA cls{};
        cls.lpfnWndProc = parent_proc;
        cls.lpszClassName = "msglineparent";
        RegisterClassA(&cls);
        parent_ = CreateWindowExA(0, "msglineparent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        line_ = make_line(3, 400, 30);
    }
    void TearDown() override {
        DestroyWindow(parent_);
        UnregisterClassA("msglineparent", nullptr);
        mswin_test_forget();
    }
    HWND make_line(int shadow, int width, int height) {
        HWND w = CreateWindowExA(0, MW_MSGLINE_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, parent_,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(7)), nullptr, nullptr);
        style_.shadow_width = static_cast<int16_t>(shadow);
        style_.background = RGB(200, 200, 200);
        style_.text = RGB(0, 0, 0);
        const MessageLineInit init{&style_, nullptr};
        EXPECT_EQ(SendMessageA(w, MW_ML_INIT, 0, reinterpret_cast<LPARAM>(&init)), 0);
        return w;
    }
    std::vector<int> run_positions() {
        std::vector<int> out;
        ColorRun run;
        for (int i = 0; wc_msgline_run_get(line_, i, &run); ++i) out.push_back(run.position);
        return out;
    }
    void add_run(int position) {
        ColorRun run;
        run.position = position;
        run.mode = MW_RUN_OPAQUE;
        run.text = RGB(255, 0, 0);
        EXPECT_EQ(SendMessageA(line_, MW_ML_ADD_RUN, 0, reinterpret_cast<LPARAM>(&run)), 0);
    }
    int extent(const char* text, int count) {
        return LOWORD(SendMessageA(line_, MW_ML_TEXT_EXTENT, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(text)));
    }
    MessageLineStyle style_;
    HWND parent_ = nullptr;
    HWND line_ = nullptr;
};

TEST_F(MessageLine, TheSameTextTwiceRepaintsNothing) {
    SetWindowTextA(line_, "ready");
    winsys::run_until_idle();
    SetWindowTextA(line_, "ready");
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(line_, &update, FALSE));
    char text[16] = {};
    GetWindowTextA(line_, text, sizeof text);
    EXPECT_STREQ(text, "ready");
}

TEST_F(MessageLine, ChangingTheLastCharactersRepaintsFromTheFirstChangedOne) {
    SetWindowTextA(line_, "Records found: 1234");
    winsys::run_until_idle();
    SetWindowTextA(line_, "Records found: 1299");
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(line_, &update, FALSE));
    EXPECT_EQ(update.left, 3 + extent("Records found: 12", 17));
    EXPECT_EQ(update.right, 400 - 3);
}

TEST_F(MessageLine, ARunReplacesTheRunsAtAndAfterItsPosition) {
    for (int p : {10, 20}) add_run(p);
    EXPECT_EQ(run_positions(), (std::vector<int>{0, 10, 20}));
    add_run(5);
    EXPECT_EQ(run_positions(), (std::vector<int>{0, 5}));
    ColorRun bad;
    bad.position = 7;
    bad.mode = 3;
    EXPECT_EQ(SendMessageA(line_, MW_ML_ADD_RUN, 0, reinterpret_cast<LPARAM>(&bad)), -1);
    EXPECT_EQ(run_positions(), (std::vector<int>{0, 5}));
}

TEST_F(MessageLine, CuttingAtZeroLeavesExactlyTheDefaultRun) {
    add_run(0);
    add_run(4);
    SendMessageA(line_, MW_ML_CUT_RUNS, 0, 0);
    ASSERT_EQ(wc_msgline_run_count(line_), 1);
    ColorRun run;
    ASSERT_TRUE(wc_msgline_run_get(line_, 0, &run));
    EXPECT_EQ(run.position, 0);
    EXPECT_EQ(run.mode, MW_RUN_TRANSPARENT);
    EXPECT_EQ(run.text, style_.text);
    EXPECT_EQ(run.background, style_.background);
}

TEST_F(MessageLine, AShadowTooWideForTheWindowNarrowsAndComesBack) {
    EXPECT_EQ(wc_msgline_shadow_width(line_), 3);
    MoveWindow(line_, 0, 0, 400, 4, TRUE);
    EXPECT_EQ(wc_msgline_shadow_width(line_), 2);
    MoveWindow(line_, 0, 0, 400, 30, TRUE);
    EXPECT_EQ(wc_msgline_shadow_width(line_), 3);
}

TEST_F(MessageLine, PartRectanglesStartAtTheBorderAndAfterTheGap) {
    const int edges[] = {100, 200, -1};
    SendMessageA(line_, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
    int borders[3] = {};
    ASSERT_EQ(SendMessageA(line_, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders)), 1);
    EXPECT_EQ(borders[2], 2 * 3 + 2);
    RECT r{};
    ASSERT_EQ(SendMessageA(line_, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&r)), 1);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 30 - 3);
    ASSERT_EQ(SendMessageA(line_, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&r)), 1);
    EXPECT_EQ(r.left, 200 + 2 * 3 + 2);
    EXPECT_EQ(SendMessageA(line_, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&r)), 0);
    int got[3] = {};
    EXPECT_EQ(SendMessageA(line_, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(got)), 3);
    EXPECT_EQ(got[1], 200);
}

TEST_F(MessageLine, OwnModePaintsBevelsAndEachPartsSectionOfTheText) {
    PresentedStatusBar bar;
    ASSERT_EQ(sm_sb_insert(1, SBS_TEXT1, 4), 1);
    int first = 0, last = 0;
    ASSERT_EQ(sb_section_columns(1, &first, &last), 0);
    // The whole line: the message area's text, then the text section's.
    std::string line = "Ready";
    line.resize(static_cast<size_t>(first), ' ');
    line += "abcd";
    SetWindowTextA(line_, line.c_str());
    const int edges[] = {200, -1};
    const int32_t types[] = {SBS_MSGLINE, SBS_TEXT1};
    SendMessageA(line_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
    SendMessageA(line_, MW_ML_PART_TYPES, 2, reinterpret_cast<LPARAM>(types));
    InvalidateRect(line_, nullptr, TRUE);
    winsys::mark();
    UpdateWindow(line_);
    EXPECT_TRUE(winsys::drew_text(line_, "abcd"));
    bool polygons = false;  // bevels of 3 pixels are trapezoids
    for (const winsys::PaintCall& call : winsys::paint_log(line_)) polygons = polygons || call.what == "polygon";
    EXPECT_TRUE(polygons);
}

TEST_F(MessageLine, AClickRightOfTheLastCharacterGivesTheSectionsLastColumn) {
    PresentedStatusBar bar;
    // [message area, text of 4 columns]: part 1 shows the text section.
    ASSERT_EQ(sm_sb_insert(1, SBS_TEXT1, 4), 1);
    ASSERT_EQ(sm_sb_settext(1, "abcd"), 0);
    int first = -1, last = -1;
    ASSERT_EQ(sb_section_columns(1, &first, &last), 0);
    const int edges[] = {100, -1};
    SendMessageA(line_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
    g_click_answer = -1;
    SendMessageA(line_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(390, 10));
    EXPECT_EQ(LOWORD(g_click_answer), last);
    EXPECT_EQ(HIWORD(g_click_answer), WM_LBUTTONDOWN);
    // Left of the text: the section's first column; outside the click: nothing.
    SendMessageA(line_, WM_LBUTTONUP, 0, MAKELPARAM(112, 10));
    EXPECT_EQ(LOWORD(g_click_answer), first);
    EXPECT_EQ(SendMessageA(line_, MW_ML_CLICK_COLUMN, 0, 0), 0);
}

// The status-bar messages that own mode answers itself, message by message.
TEST_F(MessageLine, OwnModeAnswersTheStatusBarMessagesItself) {
    // The window is 400 x 30 with a shadow of 3.
    EXPECT_EQ(SendMessageA(line_, MW_ML_INNER_SIZE, 0, 0), MAKELONG(394, 24)) << "client inside the shadow";
    int borders[3] = {};
    EXPECT_EQ(SendMessageA(line_, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders)), 1);
    EXPECT_EQ(std::vector<int>(borders, borders + 3), (std::vector<int>{3, 3, 8}));
    EXPECT_EQ(SendMessageA(line_, SB_GETBORDERS, 0, 0), 0) << "no place for the borders";

    const int edges[] = {100, 200, -1};
    SendMessageA(line_, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
    EXPECT_EQ(SendMessageA(line_, SB_GETPARTS, 0, 0), 3);
    int got[3] = {-7, -7, -7};
    EXPECT_EQ(SendMessageA(line_, SB_GETPARTS, 2, reinterpret_cast<LPARAM>(got)), 3);
    EXPECT_EQ(std::vector<int>(got, got + 3), (std::vector<int>{100, 200, -7})) << "two edges copied";
    RECT r{};
    EXPECT_EQ(SendMessageA(line_, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&r)), 1);
    EXPECT_EQ(r.left, 100 + 8);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(SendMessageA(line_, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&r)), 0) << "no part 3";
    const int32_t types[] = {SBS_MSGLINE, SBS_TEXT2, SBS_TEXT1};
    EXPECT_EQ(SendMessageA(line_, MW_ML_PART_TYPES, 3, reinterpret_cast<LPARAM>(types)), 1);

    // Runs whose background mode is neither transparent nor opaque are refused.
    for (int mode : {0, 3}) {
        ColorRun run;
        run.position = 2;
        run.mode = mode;
        EXPECT_EQ(SendMessageA(line_, MW_ML_ADD_RUN, 0, reinterpret_cast<LPARAM>(&run)), -1) << mode;
    }
    EXPECT_EQ(run_positions(), std::vector<int>{0});

    // A null text changes nothing; the caption holds the text set.
    SendMessageA(line_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("hello"));
    SendMessageA(line_, WM_SETTEXT, 0, 0);
    EXPECT_EQ(wc_msgline_text(wc_msgline_record(line_)), "hello");
    EXPECT_EQ(SendMessageA(line_, WM_GETTEXTLENGTH, 0, 0), 5);
    char caption[16] = {};
    EXPECT_EQ(SendMessageA(line_, WM_GETTEXT, sizeof caption, reinterpret_cast<LPARAM>(caption)), 5);
    EXPECT_STREQ(caption, "hello");
    // The first font is the stock fixed system font, which reads as itself.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(line_, WM_GETFONT, 0, 0)), GetStockObject(SYSTEM_FIXED_FONT));
}

}  // namespace

namespace {

// ---- The frame's status line ------------------------------------------------------------

class FrameStatusLine : public ::testing::Test {
protected:
    void SetUp() override { mswin_test_fresh(); }
    void TearDown() override {
        bar_.reset();
        mswin_test_forget();
    }
    void start(const std::string& settings = "") {
        const std::string ini = dir_.write("app.ini", "[Ostrivans StatusLine]\n" + settings);
        ASSERT_EQ(mswin_test_start(ini.c_str()), 0);
        window_ = mw_context().status_bar;
        ASSERT_NE(window_, nullptr);
    }
    const MessageLineStyle& style() { return *wc_msgline_style(wc_msgline_record(window_)); }
    // A presented status bar with sections of these types (text sections 10
    // columns wide) after its message area.
    void sections(std::initializer_list<int> types) {
        bar_ = std::make_unique<PresentedStatusBar>();
        for (int type : types) ASSERT_GE(sm_sb_insert(sb_current()->count, type, 10), 0);
    }
    std::vector<int> edges() {
        std::vector<int> out(static_cast<size_t>(SendMessageA(window_, SB_GETPARTS, 0, 0)));
        SendMessageA(window_, SB_GETPARTS, out.size(), reinterpret_cast<LPARAM>(out.data()));
        return out;
    }
    void layout() { wc_driver_entry(PI_OP_STATUS_LAYOUT, 1, nullptr); }
    // Plays the keys through the driver's pump.
    void keys(const winsys::Script& script) {
        winsys::play(script);
        while (winsys::steps_left() > 0) wc_driver_entry(PI_OP_PUMP, 1, nullptr);
        wc_driver_entry(PI_OP_PUMP, 0, nullptr);
    }
    ost_test::TempDir dir_;
    std::unique_ptr<PresentedStatusBar> bar_;
    HWND window_ = nullptr;
};

// Section widths, the owner drawing's bounds and a minimised frame.
TEST_F(FrameStatusLine, SectionWidthsDrawingBoundsAndAMinimisedFrame) {
    start();
    sections({SBS_TEXT1, SBS_CAPS});
    layout();
    HDC dc = GetDC(window_);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window_, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE cap{};
    GetTextExtentPoint32A(dc, "CAP", 3, &cap);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    EXPECT_EQ(wc_statusbar_section_width(window_, 1), 10 * ((tm.tmAveCharWidth + tm.tmMaxCharWidth) / 2) + 6)
        << "a text section of 10 columns";
    EXPECT_EQ(wc_statusbar_section_width(window_, 2), cap.cx + 6) << "an indicator";

    // An item beyond the parts draws nothing.
    DRAWITEMSTRUCT item{};
    item.hDC = GetDC(window_);
    item.itemID = 7;
    EXPECT_EQ(wc_statusbar_draw_item(&item), 0);
    item.itemID = 1;
    EXPECT_EQ(wc_statusbar_draw_item(&item), 1);
    ReleaseDC(window_, item.hDC);

    // While the frame is minimised the status line and the client stay.
    const HWND client = mw_context().mdi_client;
    ShowWindow(mw_context().frame, SW_MINIMIZE);
    RECT before{};
    GetWindowRect(client, &before);
    const RECT rest{0, 0, 50, 40};
    wc_statusbar_frame_size(&rest);
    RECT after{};
    GetWindowRect(client, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    ShowWindow(mw_context().frame, SW_RESTORE);
    wc_statusbar_frame_size(&rest);
    GetWindowRect(client, &after);
    EXPECT_EQ(after.right - after.left, 50);
    EXPECT_EQ(after.bottom - after.top, 40);
}

// The Font setting: a stock object's name, a font alias, a font name, or a
// name that parses to no font, which leaves the status line its own.
TEST_F(FrameStatusLine, TheFontSettingNamesAStockObjectAnAliasOrAFont) {
    struct Case {
        const char* settings;
        int stock;           // the stock font expected, or -1
        const char* face;    // else the face of the font made
    };
    const Case cases[] = {
        {"", SYSTEM_FIXED_FONT, nullptr},
        {"Font=SYSTEM_FIXED_FONT\n", SYSTEM_FIXED_FONT, nullptr},
        {"Font=ANSI_VAR_FONT\n", ANSI_VAR_FONT, nullptr},
        {"Font=Arial-14\n", -1, "Arial"},
        {"Font=status\n[Ostrivans FontTable]\nstatus=Arial-12\n", -1, "Arial"},
        {"Font=NoSuchFaceAnywhere-12\n", SYSTEM_FIXED_FONT, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        mswin_test_fresh();
        start(c.settings);
        const auto font = reinterpret_cast<HFONT>(SendMessageA(window_, WM_GETFONT, 0, 0));
        if (c.stock >= 0) {
            EXPECT_EQ(font, GetStockObject(c.stock));
        } else {
            LOGFONTA logfont{};
            ASSERT_NE(font, nullptr);
            ASSERT_NE(GetObjectA(font, sizeof logfont, &logfont), 0);
            EXPECT_STREQ(logfont.lfFaceName, c.face);
        }
        mswin_test_forget();
    }
}

// A status line made again without colours takes the settings of the one
// that exists.
TEST_F(FrameStatusLine, AStatusLineMadeWithoutColoursCopiesTheExistingOnesStyle) {
    start("BackColor=0/0/128\nShadowWidth=4\nFlags=ETCHEDIN\n");
    const MessageLineStyle old = style();
    HWND again = wc_statusbar_create(mw_context().frame, nullptr, -1, 1, 0, "SYSTEM_FIXED_FONT");
    ASSERT_NE(again, nullptr);
    const MessageLineStyle* copy = wc_msgline_style(wc_msgline_record(again));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->background, old.background);
    EXPECT_EQ(copy->highlight, old.highlight);
    EXPECT_EQ(copy->shadow, old.shadow);
    EXPECT_EQ(copy->text, old.text);
    EXPECT_EQ(copy->shadow_width, old.shadow_width);
    EXPECT_EQ(copy->flags, old.flags);
    EXPECT_EQ(GetDlgCtrlID(again), 0xE8FE);
    DestroyWindow(again);
}

TEST_F(FrameStatusLine, TheStatusLineSettings) {
    struct Case {
        const char* settings;
        COLORREF background;
        int height;
        int shadow;
        unsigned flags;
    };
    const COLORREF grey = RGB(128, 128, 128);
    const Case cases[] = {
        {"", grey, -1, 2, 0x1},
        {"BackColor=0/0/128\nHeight=DEFAULT\n", RGB(0, 0, 128), -1, 2, 0x1},
        {"ShadowWidth=-3\n", grey, -1, 3, 0x1},
        {"Flags=statusbarcolors\n", grey, -1, 2, 0x0},
        {"Flags=ETCHEDIN   PureColors\n", grey, -1, 2, 0x103},
        {"Height=20 p\n", grey, 20, 2, 0x1},
        {"Height=1 in\n", grey, 96, 2, 0x1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        mswin_test_fresh();
        start(c.settings);
        EXPECT_EQ(style().background, c.background);
        // Empty highlight, shadow and text colours come from the background.
        EXPECT_EQ(style().highlight, mw_color_derive(c.background, 2));
        EXPECT_EQ(style().shadow, mw_color_derive(c.background, 1));
        EXPECT_EQ(style().text, mw_color_derive(c.background, 0));
        EXPECT_EQ(style().height, c.height);
        EXPECT_EQ(style().shadow_width, c.shadow);
        EXPECT_EQ(style().flags, c.flags);
        mswin_test_forget();
    }
    mswin_test_fresh();
    start("TextColor=1/2/3\n");
    EXPECT_EQ(style().text, RGB(1, 2, 3));
}

// The frame's status window is repainted at once when no form is named; a
// form's own status line needs nothing of this driver.
TEST_F(FrameStatusLine, RepaintWithoutAFormPaintsTheFrameStatusWindowAtOnce) {
    start();
    InvalidateRect(window_, nullptr, FALSE);
    int form = 0;  // any form: the driver does not look at it
    EXPECT_EQ(wc_driver_entry(PI_OP_STATUS_REPAINT, 0, &form), 0);
    EXPECT_TRUE(GetUpdateRect(window_, nullptr, FALSE));
    EXPECT_EQ(wc_driver_entry(PI_OP_STATUS_REPAINT, 0, nullptr), 0);
    EXPECT_FALSE(GetUpdateRect(window_, nullptr, FALSE));
}

TEST_F(FrameStatusLine, SectionsAfterTheMessageAreaSitAtTheRightEnd) {
    start();
    sections({SBS_TEXT1, SBS_NUM, SBS_CAPS});
    // [text of 10 columns, message area, NUM, CAP]: the text goes first.
    StatusBar* bar = sb_current();
    std::swap(bar->sections[0], bar->sections[1]);
    layout();
    const std::vector<int> got = edges();
    ASSERT_EQ(got.size(), 4u);
    int borders[3] = {};
    SendMessageA(window_, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    RECT client{};
    GetClientRect(window_, &client);
    const int gap = borders[2];
    const int right = client.right - borders[1] - GetSystemMetrics(SM_CXVSCROLL);  // the size grip's room
    EXPECT_EQ(got[0], borders[1] + wc_statusbar_section_width(window_, 0) - 1);
    EXPECT_EQ(got[3], right);
    EXPECT_EQ(got[2], right - wc_statusbar_section_width(window_, 3) - gap);
    EXPECT_EQ(got[1], got[2] - wc_statusbar_section_width(window_, 2) - gap);
    EXPECT_GT(got[1], got[0]);
    // A frame narrower than the sections: the text's edge stops at the usable width.
    MoveWindow(mw_context().frame, 0, 0, 60, 300, TRUE);
    layout();
    GetClientRect(window_, &client);
    for (int edge : edges()) EXPECT_LE(edge, client.right - borders[1]);
}

TEST_F(FrameStatusLine, LockKeysSetTheirIndicatorTextsAndTheLabelStaysInGrey) {
    start();
    sections({SBS_CAPS, SBS_NUM, SBS_SCROLL});
    struct Case {
        int vk;
        int type;
        const char* label;
    };
    for (const Case& c : {Case{VK_CAPITAL, SBS_CAPS, "CAP"}, Case{VK_NUMLOCK, SBS_NUM, "NUM"},
                          Case{VK_SCROLL, SBS_SCROLL, "SCR"}}) {
        SCOPED_TRACE(c.label);
        const int section = sb_section_of_type(c.type);
        keys(winsys::Script().key(c.vk));
        EXPECT_STREQ(sm_sb_gettext(section), c.label);
        keys(winsys::Script().key(c.vk));
        EXPECT_STREQ(sm_sb_gettext(section), "");
    }
    // Off, the label is drawn in grey text.
    layout();
    InvalidateRect(window_, nullptr, TRUE);
    winsys::mark();
    UpdateWindow(window_);
    bool grey_cap = false;
    for (const winsys::PaintCall& call : winsys::paint_log(window_))
        if (call.text == "CAP" && call.colour == GetSysColor(COLOR_GRAYTEXT)) grey_cap = true;
    EXPECT_TRUE(grey_cap);
}

}  // namespace

namespace {

TEST_F(FrameStatusLine, StatusTextRunsAreOpaqueWithABackgroundBitAndAttributeSevenPutsTheDefaultBack) {
    start();
    pi_colors_fetch();  // the colour texts, as the layer's start-up takes them
    // Bright blue ("0/0/255"): on the screen's background, then on bright yellow ("255/255/0").
    const uint32_t blue = BLUE | HILIGHT;
    const uint32_t blue_on_yellow = blue | B_YELLOW | B_HILIGHT;
    const int32_t attributes[] = {blue, blue, blue, blue, blue_on_yellow, blue_on_yellow, blue_on_yellow, 7, 7, 7};
    PiStatusChange change{0, 0, nullptr};
    change.buffer = static_cast<StatusLineBuffer*>(std::calloc(1, sizeof(StatusLineBuffer)));
    int count = 0;
    ASSERT_EQ(pi_statline_store(change.buffer, "abcdefghij", attributes, 10, &count), 0);
    change.count = count;
    PiStatusWriteRecord request{nullptr, &change};
    EXPECT_EQ(wc_driver_entry(PI_OP_STATUS_WRITE, 0, &request), 0);
    EXPECT_EQ(wc_msgline_text(wc_msgline_record(window_)), "abcdefghij");
    ASSERT_EQ(wc_msgline_run_count(window_), 3);
    ColorRun run;
    ASSERT_TRUE(wc_msgline_run_get(window_, 0, &run));
    EXPECT_EQ(run.position, 0);
    EXPECT_EQ(run.mode, MW_RUN_TRANSPARENT);
    EXPECT_EQ(run.text, RGB(0, 0, 255));
    ASSERT_TRUE(wc_msgline_run_get(window_, 1, &run));
    EXPECT_EQ(run.position, 4);
    EXPECT_EQ(run.mode, MW_RUN_OPAQUE);
    EXPECT_EQ(run.text, RGB(0, 0, 255));
    EXPECT_EQ(run.background, RGB(255, 255, 0));
    ASSERT_TRUE(wc_msgline_run_get(window_, 2, &run));
    EXPECT_EQ(run.position, 7);
    EXPECT_EQ(run.text, style().text);
    EXPECT_EQ(run.background, style().background);
    pi_status_change_clear(&change);
}

}  // namespace

namespace {

TEST_F(FrameStatusLine, AClickReportsRow255AndTheStatusLineColumnUnderThePointer) {
    start();
    ASSERT_EQ(pi_mouse_driver(0, nullptr), 0);  // the mouse is on
    pi_inputq_clear();
    sections({SBS_TEXT1});
    ASSERT_EQ(sm_sb_settext(1, "abcdefghij"), 0);
    int first = 0, last = 0;
    ASSERT_EQ(sb_section_columns(1, &first, &last), 0);
    layout();
    RECT part{};
    ASSERT_EQ(SendMessageA(window_, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part)), 1);
    // Just right of "abc", in the status line's font.
    const int x = part.left + 3 + LOWORD(SendMessageA(window_, MW_ML_TEXT_EXTENT, 3, reinterpret_cast<LPARAM>("abc"))) + 1;
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(winsys::Where(window_, POINT{x, (part.top + part.bottom) / 2}))));
    // The press's mouse packet: code 294, then its words (row and column in the fourth).
    bool found = false;
    while (pi_inputq_count() > 0 && !found) {
        if (pi_inputq_pop() != 294) continue;
        int words[PI_MOUSE_PACKET_WORDS] = {};
        for (int& word : words) word = pi_inputq_pop();
        EXPECT_EQ((words[3] >> 8) & 0xFF, 255);
        EXPECT_EQ(words[3] & 0xFF, first + 3);
        found = true;
    }
    EXPECT_TRUE(found);
    pi_mouse_driver(1, nullptr);
    pi_inputq_clear();
}

}  // namespace

namespace {

TEST_F(FrameStatusLine, WithoutAMessageAreaEverySectionIsPlacedFromTheLeft) {
    start();
    sections({SBS_TEXT1, SBS_NUM});
    // The message area becomes a text section: [text, text, NUM].
    StatusBar* bar = sb_current();
    bar->sections[0].type = SBS_TEXT1;
    bar->sections[0].width = 10;
    layout();
    const std::vector<int> got = edges();
    ASSERT_EQ(got.size(), 3u);
    int borders[3] = {};
    SendMessageA(window_, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    int x = borders[1];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[static_cast<size_t>(i)], x + wc_statusbar_section_width(window_, i) - 1);
        x = got[static_cast<size_t>(i)] + borders[2] + 1;
    }
}

// Over a status bar the text is drawn by the frame: every part is owner
// drawn and shows its section of the status line.
TEST_F(FrameStatusLine, EachPartShowsItsSectionThroughTheFramesOwnerDrawing) {
    start();
    sections({SBS_TEXT1});
    int first = 0, last = 0;
    ASSERT_EQ(sb_section_columns(1, &first, &last), 0);
    std::string line = "Ready";
    line.resize(static_cast<size_t>(first), ' ');
    line += "abcd";
    layout();
    SetWindowTextA(window_, line.c_str());
    InvalidateRect(window_, nullptr, TRUE);
    winsys::mark();
    UpdateWindow(window_);
    // The message area's section runs up to the text section, blanks included.
    EXPECT_TRUE(winsys::drew_text(window_, line.substr(0, static_cast<size_t>(first))));
    EXPECT_TRUE(winsys::drew_text(window_, "abcd"));
    // A part the bar does not have draws nothing.
    DRAWITEMSTRUCT item{};
    item.hDC = GetDC(window_);
    item.itemID = static_cast<UINT>(SendMessageA(window_, SB_GETPARTS, 0, 0));
    EXPECT_EQ(wc_statusbar_draw_item(&item), 0);
    item.itemID = 1;
    EXPECT_EQ(wc_statusbar_draw_item(&item), 1);
    ReleaseDC(window_, item.hDC);
}

// ---- The message line's font and default size ----

TEST_F(MessageLine, AFontIsTakenOnlyWhenItIsOneAndTheSystemFontReadsAsNone) {
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New");
    SendMessageA(line_, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(line_, WM_GETFONT, 0, 0)), font);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    SendMessageA(line_, WM_SETFONT, reinterpret_cast<WPARAM>(brush), 0);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(line_, WM_GETFONT, 0, 0)), font) << "a brush is no font";
    SendMessageA(line_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FONT)), 0);
    EXPECT_EQ(SendMessageA(line_, WM_GETFONT, 0, 0), 0);
    DeleteObject(brush);
    DeleteObject(font);
}

TEST_F(MessageLine, TheDefaultSizeIsTheFontsPlusTheShadowsOrTheStylesHeight) {
    HDC dc = GetDC(line_);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(line_, dc);
    LRESULT size = SendMessageA(line_, MW_ML_DEFAULT_SIZE, 10, 0);
    EXPECT_EQ(LOWORD(size), 10 * tm.tmMaxCharWidth + 2 * 3);
    EXPECT_EQ(HIWORD(size), tm.tmHeight + 2 * 3);
    style_.height = 20;
    HWND fixed = make_line(3, 400, 30);
    size = SendMessageA(fixed, MW_ML_DEFAULT_SIZE, 10, 0);
    EXPECT_EQ(HIWORD(size), 20);
    DestroyWindow(fixed);
}

}  // namespace

namespace {

using FormStatusLine = OpenFormTest;

// A form's own status text goes to its window's caption; the colour runs
// still go to the frame's status line.
TEST_F(FormStatusLine, AFormsStatusTextIsItsCaptionAndTheRunsGoToTheFrames) {
    PiForm* form = open(push(ost_test::ScreenBuilder("withstatus", 10, 40)));
    ASSERT_NE(form, nullptr);
    HWND window = mw_form_window(form);
    ASSERT_NE(window, nullptr);
    const uint32_t blue = BLUE | HILIGHT;
    const int32_t attributes[] = {blue, blue, blue, 7, 7, 7};
    PiStatusChange change{0, 0, nullptr};
    change.buffer = static_cast<StatusLineBuffer*>(std::calloc(1, sizeof(StatusLineBuffer)));
    int count = 0;
    ASSERT_EQ(pi_statline_store(change.buffer, "Orders", attributes, 6, &count), 0);
    change.count = count;
    PiStatusWriteRecord request{form, &change};
    EXPECT_EQ(wc_driver_entry(PI_OP_STATUS_WRITE, 1, &request), 0);
    EXPECT_EQ(text_of(window), "Orders");
    HWND frame_line = mw_context().status_bar;
    EXPECT_NE(wc_msgline_text(wc_msgline_record(frame_line)), "Orders");
    ASSERT_EQ(wc_msgline_run_count(frame_line), 2);
    ColorRun run;
    ASSERT_TRUE(wc_msgline_run_get(frame_line, 0, &run));
    EXPECT_EQ(run.text, RGB(0, 0, 255));
    pi_status_change_clear(&change);
}

}  // namespace

namespace {

// A fixed height is the status bar object's: the frame lays the status line
// out that high at its bottom.
TEST_F(FrameStatusLine, AFixedHeightIsTheHeightTheFrameGivesTheStatusLine) {
    start("Height=20 p\n");
    HWND frame = mw_context().frame;
    MoveWindow(frame, 0, 0, 500, 300, TRUE);
    winsys::run_until_idle();
    RECT line{}, client{};
    GetWindowRect(window_, &line);
    GetClientRect(frame, &client);
    POINT bottom{0, client.bottom};
    ClientToScreen(frame, &bottom);
    EXPECT_EQ(line.bottom - line.top, 20);
    EXPECT_EQ(line.bottom, bottom.y);
}

}  // namespace

namespace {

// A display of 15 bits without a palette: the low 3 bits of each primary are lost.
int no_palette(int) { return 0; }
UINT no_entries(UINT, UINT, PALETTEENTRY*) { return 0; }
COLORREF fifteen_bits(COLORREF c) { return c & 0xF8F8F8; }
constexpr MwPaletteDevice kFifteenBitDisplay = {no_palette, no_entries, fifteen_bits};

// Pure colours: the line is painted in the nearest colour the display shows.
TEST_F(MessageLine, PureColoursPaintTheNearestColourOfTheDisplay) {
    mw_palette_device_set(&kFifteenBitDisplay);
    for (const uint16_t flags : {uint16_t{0}, MW_ML_NEAREST_COLOURS}) {
        SCOPED_TRACE(flags);
        HWND line = make_line(3, 400, 30);
        style_.background = RGB(13, 27, 201);
        style_.flags = flags;
        const MessageLineInit init{&style_, nullptr};
        ASSERT_EQ(SendMessageA(line, MW_ML_INIT, 0, reinterpret_cast<LPARAM>(&init)), 0);
        InvalidateRect(line, nullptr, TRUE);
        winsys::mark();
        UpdateWindow(line);
        EXPECT_EQ(winsys::fill_at(line, POINT{10, 10}), flags != 0 ? RGB(8, 24, 200) : RGB(13, 27, 201));
        DestroyWindow(line);
    }
    mw_palette_device_set(nullptr);
}

}  // namespace

namespace {

// The application activated: the lock-key indicators are read again (a lock
// key may have changed while another application had the keyboard).
TEST_F(FrameStatusLine, ActivatingTheApplicationReadsTheLockKeysAgain) {
    start();
    sections({SBS_CAPS, SBS_NUM, SBS_SCROLL});
    const int caps = sb_section_of_type(SBS_CAPS);
    const int num = sb_section_of_type(SBS_NUM);
    keys(winsys::Script().key(VK_CAPITAL));
    ASSERT_STREQ(sm_sb_gettext(caps), "CAP");
    sm_sb_settext(caps, "");
    sm_sb_settext(num, "NUM");
    const HWND frame = mw_context().frame;
    SendMessageA(frame, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_STREQ(sm_sb_gettext(caps), "") << "deactivating reads nothing";
    SendMessageA(frame, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_STREQ(sm_sb_gettext(caps), "CAP");
    EXPECT_STREQ(sm_sb_gettext(num), "");
    keys(winsys::Script().key(VK_CAPITAL));
}

}  // namespace
