// Form windows: screens opened through the presentation layer over the
// driver become MDI children, dialog windows or pop-up windows of their own,
// with their window style, trimmed system menu, placement, size, scroll bars
// and closing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdriver.h"
#include "mswin/mwform.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/piqueue.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/winsys_harness.h"

namespace {

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

constexpr int kFormOfScreen = 10;
constexpr int kFlagTopLevel = 143;  // display-attribute flag: a window of its own

void set_flag(ScreenRecord* screen, int flag) { addin_attr_set(&screen->header, flag, 1, nullptr); }

std::string class_of(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string text_of(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

class DriverForms : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        pi_globals().next_form_plain = 0;
        pi_globals().next_form_centred = 0;
        pi_inputq_clear();
    }
    void TearDown() override {
        for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) pi_form_destroy(*it, 0);
        forms_.clear();
        while (pushed_-- > 0) stack_.pop();
        pi_inputq_clear();
        msg_no_display = previous_no_display_;
        mswin_test_forget();
    }

    ScreenRecord* push(ScreenBuilder b) {
        ++pushed_;
        return stack_.push(b.build());
    }
    // A form for the screen with its window made (op 768 through the layer).
    PiForm* open(ScreenRecord* screen) {
        PiForm* form = pi_form_new(screen);
        EXPECT_NE(form, nullptr);
        if (form == nullptr) return nullptr;
        forms_.push_back(form);
        EXPECT_EQ(pi_form_open_window(form), 0);
        return form;
    }
    PiForm* open(const char* name, int lines = 10, int columns = 40) {
        return open(push(ScreenBuilder(name, lines, columns)));
    }
    void close(PiForm* form) {
        pi_form_destroy(form, 0);
        std::erase(forms_, form);
    }
    static HWND window_of(PiForm* form) { return mw_form_window(form); }
    static int op(int code, int arg, void* data) { return wc_driver_entry(code, arg, data); }

    StackedScreens stack_;
    int pushed_ = 0;
    std::vector<PiForm*> forms_;
    int previous_no_display_ = 0;
};

// ---- Form kinds ----------------------------------------------------------------------------

TEST_F(DriverForms, APlainScreenBecomesAnMdiChildWithTheScreensTitleAndItsRecord) {
    ScreenRecord* s = push(ScreenBuilder("plain", 10, 40));
    PiForm* form = open(s);
    HWND window = window_of(form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(class_of(window), "ostform");
    EXPECT_EQ(GetParent(window), mw_context().mdi_client);
    EXPECT_TRUE(mw_is_mdi_child(window));
    char title[256];
    EXPECT_EQ(text_of(window), pi_form_title(form, title));
    MwFormRecord* record = mw_form_record(form);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(mw_form_record_of_window(window), record);
    EXPECT_EQ(wc_form_of(MW_FORM_OF_WINDOW, window), form);
    EXPECT_EQ(wc_form_of(MW_FORM_OF_RECORD, record), form);
    EXPECT_EQ(wc_screen_of(MW_FORM_OF_WINDOW, window), s);
    EXPECT_EQ(wc_form_of(7, window), nullptr);
    EXPECT_EQ(op(PI_OP_FORM_EXISTS, 0, form), 1);
    EXPECT_GT(record->cell_width, 0);
    EXPECT_GT(record->cell_height, 0);
    close(form);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(DriverForms, ADialogScreenOverAnotherFormIsAnOwnedDialogThatDisablesTheFrameUntilItCloses) {
    PiForm* below = open("below");
    ScreenRecord* s = push(ScreenBuilder("above", 5, 20));
    xi_screen_dialog_set(s, 1);
    PiForm* dialog = open(s);
    ASSERT_NE(pi_form_is_dialog(dialog), 0);
    HWND window = window_of(dialog);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(class_of(window), "ostdlg");
    EXPECT_EQ(GetWindow(window, GW_OWNER), mw_context().frame);
    EXPECT_NE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, 0);
    EXPECT_FALSE(IsWindowEnabled(mw_context().frame));
    EXPECT_TRUE(IsWindowEnabled(window_of(below)));  // an MDI child is left alone
    close(dialog);
    EXPECT_TRUE(IsWindowEnabled(mw_context().frame));
}

TEST_F(DriverForms, ADialogDisablesATopLevelFormBelowItAndActivatingThatFormEnablesItAgain) {
    ScreenRecord* bottom = push(ScreenBuilder("bottom", 10, 40));
    set_flag(bottom, kFlagTopLevel);
    PiForm* below = open(bottom);
    ScreenRecord* s = push(ScreenBuilder("above", 5, 20));
    xi_screen_dialog_set(s, 1);
    PiForm* dialog = open(s);
    EXPECT_FALSE(IsWindowEnabled(window_of(below)));
    EXPECT_EQ(op(PI_OP_FORM_ACTIVATE, 0, below), 0);
    EXPECT_TRUE(IsWindowEnabled(window_of(below)));
    EXPECT_TRUE(IsWindowEnabled(mw_context().frame));
    EXPECT_EQ(mw_context().flags & MW_MODAL, 0u);
    close(dialog);
}

TEST_F(DriverForms, ATopLevelScreenAloneOnTheStackIsAPopupCentredOnItsMonitorAtItsFirstPlacement) {
    ScreenRecord* s = push(ScreenBuilder("alone", 10, 40));
    set_flag(s, kFlagTopLevel);
    PiForm* form = open(s);
    HWND window = window_of(form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(class_of(window), "ostform");
    EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & WS_POPUP, 0);
    EXPECT_FALSE(mw_is_mdi_child(window));
    EXPECT_NE(form->state & PI_FORM_CENTRED, 0u);
    PiPointRecord place{form, 5, 5};
    EXPECT_EQ(op(PI_OP_FORM_MOVE, 0, &place), 0);
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 512 - (r.right - r.left) / 2);
    EXPECT_EQ(r.top, 384 - (r.bottom - r.top) / 2);
    // Later placements go where they are asked.
    EXPECT_EQ(op(PI_OP_FORM_MOVE, 0, &place), 0);
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 5);
}

// ---- The window style and the system menu ---------------------------------------------------

struct StyleCase {
    const char* what;
    uint32_t word;
    int dialog;
    uint32_t word_after;
    DWORD style_set;
    DWORD style_clear;
};

TEST_F(DriverForms, TheWindowStyleFollowsTheStyleWord) {
    constexpr DWORD kAllBits = WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_SYSMENU | WS_CAPTION | WS_BORDER | WS_THICKFRAME;
    const StyleCase cases[] = {
        {"nothing", 0, 0, 0, kAllBits, 0},
        {"no maximise box", 0x1, 0, 0x1, kAllBits & ~WS_MAXIMIZEBOX, WS_MAXIMIZEBOX},
        {"no minimise box", 0x2, 0, 0x2, kAllBits & ~WS_MINIMIZEBOX, WS_MINIMIZEBOX},
        {"no border without no caption counts not", 0x100, 0, 0, kAllBits, 0},
        {"no border with no caption", 0x180, 0, 0x180, WS_SYSMENU | WS_THICKFRAME, WS_CAPTION | WS_BORDER},
        {"no sizing border", 0x200, 0, 0x200, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME},
        {"dialog", 0, 1, 0x203, WS_CAPTION | WS_SYSMENU, WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_THICKFRAME},
        {"no system menu", 0x48, 0, 0x43, WS_CAPTION, WS_SYSMENU | WS_MAXIMIZEBOX | WS_MINIMIZEBOX},
        {"no system menu in a dialog keeps minimised", 0x48, 1, 0x24B, WS_CAPTION, WS_SYSMENU},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t word = c.word;
        const DWORD style = wc_form_window_style(WS_POPUP, &word, c.dialog);
        EXPECT_EQ(word, c.word_after);
        EXPECT_EQ(style & c.style_set, c.style_set);
        EXPECT_EQ(style & c.style_clear, 0u);
        EXPECT_NE(style & WS_POPUP, 0u);
    }
}

struct MenuCase {
    const char* what;
    uint32_t word;
    int dialog;
    std::vector<UINT> want;
};

TEST_F(DriverForms, TheSystemMenuIsTrimmedForTheStyleWord) {
    HWND window = CreateWindowExA(0, "ostform", "menu", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 100,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    std::vector<UINT> full;
    HMENU menu = GetSystemMenu(window, FALSE);
    for (int i = 0; i < GetMenuItemCount(menu); ++i) full.push_back(GetMenuItemID(menu, i));
    ASSERT_FALSE(full.empty());
    auto without = [&](std::vector<UINT> ids, const std::vector<UINT>& gone) {
        for (UINT g : gone) std::erase(ids, g);
        return ids;
    };
    // The separator before Close goes with it.
    std::vector<UINT> no_close = full;
    const auto close_at = std::find(no_close.begin(), no_close.end(), static_cast<UINT>(SC_CLOSE));
    ASSERT_NE(close_at, no_close.end());
    ASSERT_NE(close_at, no_close.begin());
    ASSERT_EQ(*(close_at - 1), 0u);
    no_close.erase(close_at - 1, close_at + 1);
    const MenuCase cases[] = {
        {"nothing", 0, 0, full},
        {"no move", 0x20, 0, without(full, {SC_MOVE})},
        {"no close", 0x10, 0, no_close},
        {"dialog", 0, 1, {SC_MOVE, SC_CLOSE}},
        {"dialog without move", 0x20, 1, {SC_CLOSE}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.what);
        wc_form_system_menu_trim(window, &c.word, c.dialog);
        std::vector<UINT> ids;
        menu = GetSystemMenu(window, FALSE);
        for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
        EXPECT_EQ(ids, c.want);
    }
    DestroyWindow(window);
}

}  // namespace
