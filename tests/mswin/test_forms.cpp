// Form windows: screens opened through the presentation layer over the
// driver become MDI children, dialog windows or pop-up windows of their own,
// with their window style, trimmed system menu, placement, size, scroll bars
// and closing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/msgdisplay.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdriver.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwlabel.h"
#include "mswin/mwwinmap.h"
#include "pi/piattrs.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/pievents.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pioptlist.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "screens/dispoptions.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "support/fakepidriver.h"
#include "sm_field.h"
#include "support/jpeg_files.h"
#include "support/mswin_harness.h"
#include "support/picture_files.h"
#include "support/png_files.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "support/winsys_harness.h"
#include "mswin/mwcolors.h"
#include "sm_alloc.h"

namespace {

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

constexpr int kFlagTopLevel = 143;  // display-attribute flag: a window of its own

// Marks a screen with a numeric flag: the value is 1 and the text pointer is null. The wallpaper
// attribute further down is written the other way round, with 0 and a path. Tests that choose a
// form's kind this way do it before open(), because the window is made there.
void set_flag(ScreenRecord* screen, int flag) { addin_attr_set(&screen->header, flag, 1, nullptr); }

// The buffer starts zeroed, so a failed GetClassNameA gives an empty string rather than garbage.
// Returning std::string makes the comparisons with literals compare characters and not pointers.
std::string class_of(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Works like class_of, for titles: at most 255 characters are read, and a window with no text or a
// failed call gives an empty string.
std::string text_of(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Fixture for the whole file. It starts the driver in a fresh simulated window world, keeps the
// screens a test pushed and the forms it opened, and takes both down in reverse. Forms have to go
// before their screens, since a form is made for a screen and is still asked for it while it
// lives.
class DriverForms : public ::testing::Test {
protected:
    void SetUp() override {
        // world() is virtual and is called here rather than in a constructor, so a derived
        // fixture's override decides which monitors and user settings the driver starts with.
        mswin_test_fresh(world());
        ASSERT_EQ(mswin_test_start(), 0);
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        // These globals belong to the layer and outlive a test. They are zeroed so that the first
        // form a test opens is not made plain or centred by a request left over from elsewhere.
        pi_globals().next_form_plain = 0;
        pi_globals().next_form_centred = 0;
        // Options a program run of an earlier test may have left (screens
        // stacked over others becoming dialogs) are not this test's.
        options_ = pi_globals().driver_options->flags;
        pi_globals().driver_options->flags = 0;
        pi_inputq_clear();
    }
    // googletest runs this even after a fatal failure in the body, so everything a test registered
    // in forms_ and pushed_ is undone here whether or not the test reached its end.
    void TearDown() override {
        // Newest form first: a dialog is taken down before the form it covers, the same order in
        // which a program would close them.
        for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
            pi_form_teardown(*it);
            pi_form_destroy(*it, 0);
        }
        forms_.clear();
        while (pushed_-- > 0) stack_.pop();
        pi_inputq_clear();
        msg_no_display = previous_no_display_;
        pi_globals().driver_options->flags = options_;
        // Comes last, because the form teardown and the input queue clearing above still work with
        // the running driver.
        mswin_test_forget();
    }

    // Hook for derived fixtures. The default options give one monitor of 1024 by 768, the numbers
    // that the centring and clipping tests count on.
    virtual winsys::WorldOptions world() const { return {}; }
    // Counts the push so that TearDown pops just as many screens. A test that pops a screen by
    // itself must lower pushed_ by the same number, or the stack would be popped too often.
    ScreenRecord* push(ScreenBuilder b) {
        ++pushed_;
        return stack_.push(b.build());
    }
    // A form for the screen with its window made (op 768 through the layer).
    PiForm* open(ScreenRecord* screen) {
        PiForm* form = pi_form_new(screen);
        EXPECT_NE(form, nullptr);
        // EXPECT followed by a return is used because googletest's fatal ASSERT macros only work
        // in functions returning void. Callers get null and the test is already marked as failed.
        if (form == nullptr) return nullptr;
        // Registered before the window is opened, so a form whose window could not be made is
        // still destroyed by TearDown.
        forms_.push_back(form);
        EXPECT_EQ(pi_form_open_window(form), 0);
        return form;
    }
    // Shorthand for a screen with no special flags. A test that needs flags, the dialog mark or
    // fields must push the screen itself and set them before calling the other overload.
    PiForm* open(const char* name, int lines = 10, int columns = 40) {
        return open(push(ScreenBuilder(name, lines, columns)));
    }
    // Closes a form in mid-test by the same two steps as TearDown. The pointer is then dropped
    // from forms_, which only compares its value, so that TearDown does not destroy the form a
    // second time. The screen stays on the stack.
    void close(PiForm* form) {
        pi_form_teardown(form);
        pi_form_destroy(form, 0);
        std::erase(forms_, form);
    }
    static HWND window_of(PiForm* form) { return mw_form_window(form); }
    // Calls the driver's entry point directly, without the layer's dispatch in between. The data
    // argument depends on the operation: the form itself, a record that starts with the form, a
    // screen, or null.
    static int op(int code, int arg, void* data) { return wc_driver_entry(code, arg, data); }

    StackedScreens stack_;
    // Number of screens still on stack_ that TearDown has to pop.
    int pushed_ = 0;
    // Open forms in the order they were opened, not owned by smart pointers: an entry stays until
    // close() or TearDown has destroyed the form.
    std::vector<PiForm*> forms_;
    int previous_no_display_ = 0;
    int32_t options_ = 0;
};

// ---- Form kinds ----------------------------------------------------------------------------

TEST_F(DriverForms, TheWindowStateOfAScreensFormIsTwoMaximisedOneMinimisedAndZeroNormal) {
    ScreenRecord* s = push(ScreenBuilder("state", 10, 40));
    // No form yet: nothing to ask.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_FORM_WINDOW_STATE, 0, s), 0);
    PiForm* form = open(s);
    op(PI_OP_FORM_SHOW, 0, form);
    const struct {
        const char* what;
        int show;
        int want;
    } cases[] = {
        {"maximised", SW_MAXIMIZE, 2},
        {"minimised", SW_MINIMIZE, 1},
        {"normal", SW_RESTORE, 0},
    };
    // Every state is asked for twice, through the layer's control call and through the driver
    // operation. Both take the screen, not the form, and must give the same number.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShowWindow(window_of(form), c.show);
        EXPECT_EQ(pi_control_dispatch(PI_CTL_FORM_WINDOW_STATE, 0, s), c.want);
        EXPECT_EQ(op(PI_OP_FORM_WINDOW_STATE, 0, s), c.want);
    }
}

TEST_F(DriverForms, APlainScreenBecomesAnMdiChildWithTheScreensTitleAndItsRecord) {
    ScreenRecord* s = push(ScreenBuilder("plain", 10, 40));
    PiForm* form = open(s);
    HWND window = window_of(form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(class_of(window), "ostform");
    EXPECT_EQ(GetParent(window), mw_context().mdi_client);
    EXPECT_TRUE(mw_is_mdi_child(window));
    char title[256];
    // pi_form_title works with a buffer the caller supplies, so the array has to outlive the
    // comparison.
    EXPECT_EQ(text_of(window), pi_form_title(form, title));
    MwFormRecord* record = mw_form_record(form);
    ASSERT_NE(record, nullptr);
    // The links are checked in both directions: form to record, window to record, and from window
    // or record back to the form and its screen. Window procedures only get a window handle, so
    // the backward lookups are what lead them to the form.
    EXPECT_EQ(mw_form_record_of_window(window), record);
    EXPECT_EQ(wc_form_of(MW_FORM_OF_WINDOW, window), form);
    EXPECT_EQ(wc_form_of(MW_FORM_OF_RECORD, record), form);
    EXPECT_EQ(wc_screen_of(MW_FORM_OF_WINDOW, window), s);
    // 7 is no lookup kind that finds this window's form, so the answer is null and not a wrongly
    // typed pointer.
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
    // The dialog mark is set between pushing the screen and opening its form, since the window
    // class and the owner are settled when the window is made. The form opened beforehand gives
    // the dialog something to lie over.
    xi_screen_dialog_set(s, 1);
    PiForm* dialog = open(s);
    ASSERT_NE(pi_form_is_dialog(dialog), 0);
    HWND window = window_of(dialog);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(class_of(window), "ostdlg");
    EXPECT_EQ(GetWindow(window, GW_OWNER), mw_context().frame);
    EXPECT_NE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME, 0);
    // Modality comes from disabling the owner: with the frame disabled, its menu and all the MDI
    // children inside it get no mouse or keyboard input, although each child's own enabled state
    // stays as it was.
    EXPECT_FALSE(IsWindowEnabled(mw_context().frame));
    EXPECT_TRUE(IsWindowEnabled(window_of(below)));  // an MDI child is left alone
    close(dialog);
    EXPECT_TRUE(IsWindowEnabled(mw_context().frame));
}

TEST_F(DriverForms, ADialogDisablesATopLevelFormBelowItAndActivatingThatFormEnablesItAgain) {
    // Unlike an MDI child, a top-level form is not inside the frame, so disabling the frame would
    // not block it. That is why it has to be disabled by itself here.
    ScreenRecord* bottom = push(ScreenBuilder("bottom", 10, 40));
    set_flag(bottom, kFlagTopLevel);
    PiForm* below = open(bottom);
    ScreenRecord* s = push(ScreenBuilder("above", 5, 20));
    xi_screen_dialog_set(s, 1);
    PiForm* dialog = open(s);
    EXPECT_FALSE(IsWindowEnabled(window_of(below)));
    // Activation undoes the modal state as a whole: the form, the frame and the driver's MW_MODAL
    // flag must agree afterwards, even though the dialog is still open.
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
    // The point asked for, (5, 5), is ignored once in favour of centring, yet the operation still
    // answers 0, so a caller cannot tell from the answer where the window went.
    PiPointRecord place{form, 5, 5};
    EXPECT_EQ(op(PI_OP_FORM_MOVE, 0, &place), 0);
    RECT r{};
    GetWindowRect(window, &r);
    // 512 and 384 are half of the 1024 by 768 monitor. A window 300 wide and 200 high would land
    // at 512 - 150 = 362 and 384 - 100 = 284. Halving the size separately keeps the check exact
    // for odd sizes, where the integer division rounds down.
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
    // The style word as the screen gives it; the function under test may rewrite it.
    uint32_t word;
    int dialog;
    // The style word expected after the call. It can lose bits that do not count and gain bits
    // that follow from others or from being a dialog.
    uint32_t word_after;
    // Bits that must all be on in the resulting window style.
    DWORD style_set;
    // Bits that must all be off. Bits in neither mask are left unchecked, so a row names only what
    // it is about.
    DWORD style_clear;
};

TEST_F(DriverForms, TheWindowStyleFollowsTheStyleWord) {
    constexpr DWORD kAllBits = WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_SYSMENU | WS_CAPTION | WS_BORDER | WS_THICKFRAME;
    // Two rows traced: 0x48 in a plain form becomes 0x43, since 0x8 is dropped, 0x40 stays, and
    // 0x1 and 0x2 come in, taking both boxes away with the system menu. In a dialog the same word
    // becomes 0x24B: 0x8 is kept and the dialog's own 0x203 is added. A lone 0x100 becomes 0,
    // because it counts only together with 0x80.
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
        // A copy, because the call writes through the pointer and the table row is const.
        uint32_t word = c.word;
        const DWORD style = wc_form_window_style(WS_POPUP, &word, c.dialog);
        EXPECT_EQ(word, c.word_after);
        // Compared with the whole mask: testing for non-zero would pass with just one of the
        // wanted bits. WS_CAPTION itself is made of two bits, WS_BORDER and WS_DLGFRAME, which
        // makes this matter even for a single name.
        EXPECT_EQ(style & c.style_set, c.style_set);
        EXPECT_EQ(style & c.style_clear, 0u);
        // WS_POPUP goes in as the base style and must come out again: the function adds and
        // removes decoration but leaves the kind of window to its caller.
        EXPECT_NE(style & WS_POPUP, 0u);
    }
}

struct MenuCase {
    const char* what;
    uint32_t word;
    int dialog;
    // Item identifiers in menu order. A separator counts as an item with identifier 0.
    std::vector<UINT> want;
};

TEST_F(DriverForms, TheSystemMenuIsTrimmedForTheStyleWord) {
    // A bare window that belongs to no form, so the trimming is tested from its window, word and
    // dialog arguments alone.
    HWND window = CreateWindowExA(0, "ostform", "menu", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 100,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    std::vector<UINT> full;
    HMENU menu = GetSystemMenu(window, FALSE);
    // The untrimmed menu is read from the system instead of being written down, so the
    // expectations follow whatever items the system puts there. GetMenuItemID gives 0 for a
    // separator.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) full.push_back(GetMenuItemID(menu, i));
    ASSERT_FALSE(full.empty());
    // Takes the list by value, so full stays whole for the next row.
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
    // The range is half open, so it removes two items: the separator at close_at - 1 and Close at
    // close_at. The assertions before it make sure that both exist.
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
        // All rows trim the same window, one after the other. The row that keeps Move follows one
        // that removed it, so each call has to start again from the full menu and not from what
        // the previous call left.
        wc_form_system_menu_trim(window, &c.word, c.dialog);
        std::vector<UINT> ids;
        // The handle is fetched again for each row, because resetting a system menu destroys the
        // old one and a kept handle would then be stale.
        menu = GetSystemMenu(window, FALSE);
        for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(GetMenuItemID(menu, i));
        EXPECT_EQ(ids, c.want);
    }
    DestroyWindow(window);
}

}  // namespace

namespace {

// ---- Form operations ------------------------------------------------------------------------

TEST_F(DriverForms, ActivatingAFormWithoutAWindowAnswersMinusSixAndEnablesTheFrame) {
    ScreenRecord* s = push(ScreenBuilder("windowless", 5, 20));
    // The form is made without open(), so it never gets a window or a driver record. It is entered
    // in forms_ by hand so that TearDown still destroys it.
    PiForm* form = pi_form_new(s);
    ASSERT_NE(form, nullptr);
    forms_.push_back(form);
    // Disabled on purpose, so that the enabled frame checked afterwards can only come from the
    // failed activation. Without that step an error could leave the user locked out of the frame.
    EnableWindow(mw_context().frame, FALSE);
    EXPECT_EQ(op(PI_OP_FORM_ACTIVATE, 0, form), -6);
    EXPECT_TRUE(IsWindowEnabled(mw_context().frame));
    EXPECT_EQ(op(PI_OP_FORM_EXISTS, 0, form), 0);
    PiSizeRecord size{form, 0, 0};
    EXPECT_EQ(op(PI_OP_FORM_CLIENT_SIZE, 0, &size), -2);
}

TEST_F(DriverForms, TheDisplayAreaOfTheMdiClientIsUnknownWhileFormsAreNotKeptInside) {
    const int saved = sm_inquire(I_INXFORM);
    sm_iset(I_INXFORM, 0);
    // Recognisable starting values show which members are written. Width and height become -1 for
    // unknown, while x and y keep their 3 and 4, so a caller must not read a position from this
    // answer.
    PiDisplayArea area{1, 2, 3, 4};
    EXPECT_EQ(op(PI_OP_DISPLAY_AREA, 0, &area), 0);
    EXPECT_EQ(area.width, -1);
    EXPECT_EQ(area.height, -1);
    EXPECT_EQ(area.x, 3);
    EXPECT_EQ(area.y, 4);
    sm_iset(I_INXFORM, 1);
    RECT client{};
    GetClientRect(mw_context().mdi_client, &client);
    EXPECT_EQ(op(PI_OP_DISPLAY_AREA, 0, &area), 0);
    EXPECT_EQ(area.width, client.right);
    EXPECT_EQ(area.height, client.bottom);
    // The monitor: the whole display.
    EXPECT_EQ(op(PI_OP_DISPLAY_AREA, 1, &area), 0);
    EXPECT_EQ(area.width, 1024);
    EXPECT_EQ(area.height, 768);
    EXPECT_EQ(area.x, 0);
    // The setting belongs to the runtime and not to this test, so the saved value is put back for
    // whatever runs next.
    sm_iset(I_INXFORM, saved);
}

TEST_F(DriverForms, SizingForAClientSizesTheWindowByItsBordersClippedToTheDisplay) {
    ScreenRecord* s = push(ScreenBuilder("sized", 10, 40));
    set_flag(s, kFlagTopLevel);
    PiForm* form = open(s);
    HWND window = window_of(form);
    PiSizeRecord size{form, 300, 200};
    EXPECT_EQ(op(PI_OP_FORM_CLIENT_SIZE_SET, 0, &size), 0);
    EXPECT_EQ(size.width, 300);
    EXPECT_EQ(size.height, 200);
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    // The client area is measured as if there were no scroll bars; a plain GetClientRect would
    // come out smaller if a bar were showing.
    mw_client_rect_no_bars(window, &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
    // The borders are measured from the window instead of being taken from system metrics. The
    // later checks use them: with borders 8 wide, a request for 2000 would be cut to a client
    // width of 1024 - 8 = 1016.
    const int border_w = (outer.right - outer.left) - 300;
    const int border_h = (outer.bottom - outer.top) - 200;
    PiSizeRecord outer_size{form, 0, 0};
    EXPECT_EQ(op(PI_OP_FORM_OUTER_SIZE, 0, &outer_size), 0);
    EXPECT_EQ(outer_size.width, 300 + border_w);
    // Too large for the display: the window fills it and the caller reads the
    // client size applied.
    PiSizeRecord big{form, 2000, 1000};
    EXPECT_EQ(op(PI_OP_FORM_CLIENT_SIZE_SET, 0, &big), 0);
    EXPECT_EQ(big.width, 1024 - border_w);
    EXPECT_EQ(big.height, 768 - border_h);
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, 1024);
    EXPECT_EQ(outer.bottom - outer.top, 768);
}

TEST_F(DriverForms, KeptInTheMdiClientAFirstPlacementBeyondItLiesInside) {
    PiForm* form = open("kept");
    HWND window = window_of(form);
    PiSizeRecord size{form, 200, 100};
    op(PI_OP_FORM_CLIENT_SIZE_SET, 0, &size);
    // Switched on after the form is opened, so it is the move operation that must read the flag at
    // the time of the placement.
    mw_context().flags |= MW_KEEP_IN_MDI;
    RECT client{};
    GetClientRect(mw_context().mdi_client, &client);
    PiPointRecord place{form, 5000, 5000};
    EXPECT_EQ(op(PI_OP_FORM_MOVE, 0, &place), 0);
    RECT r{};
    GetWindowRect(window, &r);
    // Treats the rectangle as two points and moves both corners from screen coordinates to the MDI
    // client's, the system in which the position operation answers for an MDI child.
    MapWindowPoints(nullptr, mw_context().mdi_client, reinterpret_cast<POINT*>(&r), 2);
    // The far edges touch exactly: the window is pushed back just as far as needed and keeps its
    // size, instead of being centred or shrunk.
    EXPECT_EQ(r.right, client.right);
    EXPECT_EQ(r.bottom, client.bottom);
    PiPointRecord position{form, 0, 0};
    EXPECT_EQ(op(PI_OP_FORM_POSITION, 1, &position), 0);
    EXPECT_EQ(position.x, r.left);
    EXPECT_EQ(position.y, r.top);
    // Once placed, the next placement is not clamped.
    PiPointRecord again{form, 3000, 10};
    EXPECT_EQ(op(PI_OP_FORM_MOVE, 0, &again), 0);
    EXPECT_EQ(op(PI_OP_FORM_POSITION, 1, &position), 0);
    EXPECT_EQ(position.x, 3000);
    mw_context().flags &= ~MW_KEEP_IN_MDI;
}

// A form of 200 x 100 client pixels whose contents need 1000 x 800.
class DriverFormScroll : public DriverForms {
protected:
    // The base SetUp has to run first, because it starts the driver that open() needs. The content
    // size is only recorded here and no bar is fitted yet, so the tests choose themselves when the
    // fitting happens.
    void SetUp() override {
        DriverForms::SetUp();
        form_ = open("scrolled");
        window_ = window_of(form_);
        PiSizeRecord size{form_, 200, 100};
        op(PI_OP_FORM_CLIENT_SIZE_SET, 0, &size);
        PiSizeRecord content{form_, 1000, 800};
        op(PI_OP_FORM_CONTENT_SIZE_SET, 0, &content);
        ShowWindow(window_, SW_SHOWNOACTIVATE);
    }
    // SIF_ALL asks for range, page and position together. The structure starts zeroed, so a bar
    // that was never set reads as 0 in every member, which the tests use as the sign of an
    // untouched bar.
    SCROLLINFO bar(int which) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(window_, which, &info);
        return info;
    }
    PiForm* form_ = nullptr;
    HWND window_ = nullptr;
};

TEST_F(DriverFormScroll, AWiderFormKeepsItsBarsUntouchedUntilTheFitIsForced) {
    EXPECT_EQ(bar(SB_HORZ).nMax, 0);
    // The last argument is what separates this call from the forced fit: with false the bars stay
    // as they were even though the content is much larger than the client area.
    wc_form_set_scroll_bars(window_, 1000, 800, false);
    EXPECT_EQ(bar(SB_HORZ).nMax, 0);
    EXPECT_EQ(op(PI_OP_FORM_SCROLLBARS, 0, form_), 0);
    const SCROLLINFO h = bar(SB_HORZ);
    const SCROLLINFO v = bar(SB_VERT);
    // The page is the client area without bars less each other bar's width
    // less 1 (the bars overlap the client's last row and column).
    EXPECT_EQ(h.nPage, static_cast<UINT>(200 - (GetSystemMetrics(SM_CXVSCROLL) - 1)));
    // A scroll range includes both ends, so 1000 pixels of content run from 0 to 999. Setting the
    // maximum to 1000 would allow scrolling one pixel past the content.
    EXPECT_EQ(h.nMax, 1000 - 1);
    EXPECT_EQ(v.nPage, static_cast<UINT>(100 - (GetSystemMetrics(SM_CYHSCROLL) - 1)));
    EXPECT_EQ(v.nMax, 800 - 1);
}

TEST_F(DriverFormScroll, ADragToTheEndStopsAtMaximumLessPageAndALineUpAtZeroDoesNothing) {
    op(PI_OP_FORM_SCROLLBARS, 0, form_);
    const SCROLLINFO v = bar(SB_VERT);
    SendMessageA(window_, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
    // The members start at 1, so a 0 read afterwards was really written by the operation.
    PiPointRecord offsets{form_, 1, 1};
    op(PI_OP_FORM_SCROLL_OFFSETS, 0, &offsets);
    EXPECT_EQ(offsets.y, 0);
    SendMessageA(window_, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 5000), 0);
    // The furthest position still shows a full page. With a horizontal bar 17 pixels high the page
    // is 100 - 16 = 84, so the end is 799 - 84 = 715, and the drag to 5000 stops there.
    const int end = v.nMax - static_cast<int>(v.nPage);
    EXPECT_EQ(bar(SB_VERT).nPos, end);
    op(PI_OP_FORM_SCROLL_OFFSETS, 0, &offsets);
    // The two ways to read the offset differ in sign: the operation gives the contents'
    // displacement, -715 in the example above, and mw_form_scroll_offsets gives the bar's
    // position, +715. Mixing them up would scroll the wrong way.
    EXPECT_EQ(offsets.y, -end);
    EXPECT_EQ(offsets.x, 0);
    int x = 0, y = 0;
    mw_form_scroll_offsets(mw_form_record(form_), &x, &y);
    EXPECT_EQ(y, end);
    // A line down past the end does nothing either.
    SendMessageA(window_, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(bar(SB_VERT).nPos, end);
}

TEST_F(DriverFormScroll, EndScrollRefitsTheBarsToTheContent) {
    op(PI_OP_FORM_SCROLLBARS, 0, form_);
    // The horizontal message uses the same code numbers as the vertical one, so SB_LINEDOWN means
    // one step to the right here.
    SendMessageA(window_, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_GT(bar(SB_HORZ).nPos, 0);
    PiSizeRecord content{form_, 1500, 800};
    op(PI_OP_FORM_CONTENT_SIZE_SET, 0, &content);
    // The content grew while the bar kept its old range. The end of the scroll is the moment when
    // the bars catch up, giving 1500 - 1 = 1499.
    SendMessageA(window_, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    EXPECT_EQ(bar(SB_HORZ).nMax, 1500 - 1);
}

TEST_F(DriverForms, RefittingTheBarsOfADialogWindowDoesNothing) {
    open("below");
    ScreenRecord* s = push(ScreenBuilder("dialog", 5, 20));
    xi_screen_dialog_set(s, 1);
    PiForm* dialog = open(s);
    // Far larger than the dialog, so a form of another kind would certainly get bars. The
    // operation still answers 0: doing nothing is not an error here.
    PiSizeRecord content{dialog, 2000, 2000};
    op(PI_OP_FORM_CONTENT_SIZE_SET, 0, &content);
    EXPECT_EQ(op(PI_OP_FORM_SCROLLBARS, 0, dialog), 0);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window_of(dialog), SB_VERT, &info);
    EXPECT_EQ(info.nMax, 0);
    close(dialog);
}

TEST_F(DriverForms, AWindowMinimisedWhenHiddenIsShownMinimisedAgain) {
    PiForm* form = open("iconic");
    HWND window = window_of(form);
    EXPECT_EQ(op(PI_OP_FORM_SHOW, 0, form), 0);
    EXPECT_TRUE(IsWindowVisible(window));
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    EXPECT_EQ(op(PI_OP_FORM_HIDE, 0, form), 0);
    EXPECT_FALSE(IsWindowVisible(window));
    // The record remembers that the driver itself hid the window. Activation depends on the same
    // state, since a hidden MDI form is not brought up.
    EXPECT_NE(mw_form_record(form)->flags & MW_FORM_HIDDEN, 0u);
    EXPECT_EQ(op(PI_OP_FORM_SHOW, 0, form), 0);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(IsIconic(window));
    EXPECT_EQ(mw_form_record(form)->flags & MW_FORM_HIDDEN, 0u);
}

TEST_F(DriverForms, ClosingTheActiveTopLevelWindowFirstActivatesTheCurrentScreensForm) {
    ScreenRecord* first = push(ScreenBuilder("first", 5, 20));
    set_flag(first, kFlagTopLevel);
    PiForm* below = open(first);
    ScreenRecord* second = push(ScreenBuilder("second", 5, 20));
    set_flag(second, kFlagTopLevel);
    PiForm* top = open(second);
    ASSERT_EQ(xi_screen_current(), second);
    op(PI_OP_FORM_SHOW, 0, below);
    op(PI_OP_FORM_SHOW, 0, top);
    // The form that is not current is made active on purpose. If the system picked the next window
    // by itself when this one goes, any window could come up; the driver has to hand activation to
    // the current screen's form first.
    SetActiveWindow(window_of(below));
    ASSERT_EQ(GetActiveWindow(), window_of(below));
    close(below);
    EXPECT_EQ(GetActiveWindow(), window_of(top));
}

// ---- Form procedures ------------------------------------------------------------------------

TEST_F(DriverForms, ClosingFromTheSystemMenuActsOnlyForTheCurrentForm) {
    PiForm* other = open("other");
    PiForm* current = open("current");
    ASSERT_EQ(xi_screen_current(), pi_form_screen(current));
    pi_inputq_clear();
    // A close request for a form that is not on top is swallowed: no event is queued and the
    // window stays.
    SendMessageA(window_of(other), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(pi_inputq_count(), 0);
    EXPECT_TRUE(IsWindow(window_of(other)));
    SendMessageA(window_of(current), WM_SYSCOMMAND, SC_CLOSE, 0);
    std::vector<int> codes;
    while (pi_inputq_count() > 0) codes.push_back(pi_inputq_pop());
    const int32_t id = xi_screen_window_id(pi_form_screen(current));
    // The screen's 32-bit window id travels as two 16-bit codes, high half first: an id of
    // 0x00012345 would be queued as 1 and 0x2345. The window still exists afterwards, because the
    // system menu only queues the request and the program does the closing.
    const std::vector<int> want = {PI_EV_WSELECT, (id >> 16) & 0xFFFF, id & 0xFFFF, 256};
    EXPECT_EQ(codes, want);
    EXPECT_TRUE(IsWindow(window_of(current)));
}

TEST_F(DriverForms, ADialogFormIgnoresSizingAndTheMenuCommandsAndTakesAltLetters) {
    open("below");
    ScreenRecord* s = push(ScreenBuilder("dialog", 5, 20));
    xi_screen_dialog_set(s, 1);
    PiForm* dialog = open(s);
    HWND window = window_of(dialog);
    // The dialog must be visible, or the checks for minimised and maximised windows would say
    // little about the commands.
    ShowWindow(window, SW_SHOW);
    RECT before{};
    GetWindowRect(window, &before);
    // Neither the keyboard's nor the mouse's menu command opens a menu: not
    // the window's own, and not the frame's menu bar either.
    const WPARAM commands[] = {SC_SIZE,      SC_MINIMIZE, SC_MAXIMIZE,    SC_MOUSEMENU,
                               SC_KEYMENU,   SC_MAXIMIZE + 2, SC_KEYMENU + 3};
    for (WPARAM command : commands) {
        // The commands with 2 or 3 added are there because Windows uses the low four bits of a
        // system command for itself; a handler that compared the raw value would let them through.
        // The letter in the last argument is what a keyboard menu command carries.
        SCOPED_TRACE(command);
        winsys::spy_clear();
        EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, command, 'q'), 0);
        EXPECT_FALSE(IsIconic(window));
        EXPECT_FALSE(IsZoomed(window));
        // The frame is watched as well, because a command passed up to it would open the frame's
        // menu bar even though the dialog has none.
        EXPECT_FALSE(winsys_spy_in_order(mw_context().frame, {"WM_SYSCOMMAND"}))
            << winsys_spy_text(mw_context().frame);
        EXPECT_FALSE(winsys_spy_in_order(window, {"WM_ENTERMENULOOP"})) << winsys_spy_text(window);
    }
    pi_inputq_clear();
    // The result's high word, 1, tells Windows to close the menu instead of beeping. The letter is
    // turned to upper case and shifted: 'X' is 0x58, so the queued code is 0x5800 + 3 = 0x5803. A
    // digit makes no such code.
    EXPECT_EQ(SendMessageA(window, WM_MENUCHAR, 'x', 0), 0x10000);
    EXPECT_EQ(pi_inputq_count(), 1);
    EXPECT_EQ(pi_inputq_pop(), 0x5803);
    SendMessageA(window, WM_MENUCHAR, '5', 0);
    EXPECT_EQ(pi_inputq_count(), 0);
    close(dialog);
}

// The keys that open a menu bar on a desktop, typed on a dialog form that has
// the focus: none of them reaches the frame's menu bar; F10 is the
// application's key and Alt with a letter the menu bar does not know is the
// Alt key code of that letter. The Escape typed after each is a character of
// the form (it would close a menu that had opened).
TEST_F(DriverForms, MenuKeysOnADialogFormOpenNoMenuAndComeAsKeys) {
    struct MenuKeyCase {
        const char* what;
        int key;
        unsigned modifiers;
        std::vector<int> queued;
    };
    // The wanted queues follow the same rule: 'Q' is 0x51, so Alt with it gives 0x5103. F10
    // arrives as several codes with its virtual key among them, and Alt alone leaves nothing. The
    // closing 27 in every row is the Escape, which an open menu would have swallowed.
    const MenuKeyCase cases[] = {
        {"Alt alone", VK_MENU, 0, {27}},
        {"F10", VK_F10, 0, {0, VK_F10, 1, 27}},
        {"Alt and a letter", 'Q', winsys::kAlt, {('Q' << 8) + 3, 27}},
    };
    open("below");
    ScreenRecord* s = push(ScreenBuilder("dialog", 5, 20));
    xi_screen_dialog_set(s, 1);
    PiForm* dialog = open(s);
    HWND window = window_of(dialog);
    ShowWindow(window, SW_SHOW);
    for (const MenuKeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The focus is set again for every row, since a key that did reach a menu or the frame
        // could have moved it and spoiled the rows after it.
        SetFocus(window);
        ASSERT_EQ(GetFocus(), window);
        pi_inputq_clear();
        winsys::spy_clear();
        winsys::Script script;
        script.key(c.key, c.modifiers).key(VK_ESCAPE);
        winsys::play(script);
        while (winsys::steps_left() > 0) op(PI_OP_PUMP, 1, nullptr);
        // The loop pumps until the scripted keys have been used up; the extra pump handles
        // messages they may have left behind before the queue is read.
        op(PI_OP_PUMP, 0, nullptr);
        std::vector<int> queued;
        while (pi_inputq_count() > 0) queued.push_back(pi_inputq_pop());
        EXPECT_EQ(queued, c.queued);
        for (HWND w : {mw_context().frame, window}) {
            EXPECT_FALSE(winsys_spy_in_order(w, {"WM_ENTERMENULOOP"})) << winsys_spy_text(w);
        }
        EXPECT_FALSE(winsys_spy_in_order(mw_context().frame, {"WM_SYSCOMMAND"}))
            << winsys_spy_text(mw_context().frame);
    }
    close(dialog);
}

TEST_F(DriverForms, ASizeDuringAnInteractiveResizeIsAppliedOnceAtItsEnd) {
    PiForm* form = open("dragged");
    HWND window = window_of(form);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    // Smaller than any size used below, so the content must grow as soon as a new size is applied
    // and the first check can tell whether that happened too early.
    PiSizeRecord content{form, 50, 50};
    op(PI_OP_FORM_CONTENT_SIZE_SET, 0, &content);
    SendMessageA(window, WM_ENTERSIZEMOVE, 0, 0);
    // These messages only announce sizes and do not change the window. The size applied at the end
    // comes from the real client area, which the SetWindowPos below produces, and neither 300 by
    // 250 nor 320 by 260 may remain.
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 250));
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 260));
    PiSizeRecord seen{form, 0, 0};
    op(PI_OP_FORM_CONTENT_SIZE, 0, &seen);
    EXPECT_EQ(seen.width, 50);  // nothing applied yet
    SetWindowPos(window, nullptr, 0, 0, 330, 270, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(window, WM_EXITSIZEMOVE, 0, 0);
    op(PI_OP_FORM_CONTENT_SIZE, 0, &seen);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(seen.width, client.right);
    EXPECT_EQ(seen.height, client.bottom);
}

}  // namespace

namespace {

// ---- Wallpapers and erasing ------------------------------------------------------------------

constexpr int kWallpaperAttr = 59;   // display attribute: the wallpaper picture
constexpr int kFlagTiled = 156;      // display-attribute flag: the wallpaper is tiled

// The colour that the test bitmap's palette holds for an index: 3 gives (30, 60, 120) and 5 gives
// (50, 100, 200). The masks keep each part within a byte; the blue part of index 7 is 280 and
// wraps to 24.
COLORREF bmp_colour(int i) { return RGB((i * 10) & 0xff, (i * 20) & 0xff, (i * 40) & 0xff); }

class DriverFormWallpaper : public DriverForms {
protected:
    // The picture is 4 by 2 pixels with index 3 in its first pixel and index 5 in the others, so
    // that one pixel shows where each copy begins. The attribute and the tiling flag are set
    // before the form is opened, and UpdateWindow paints at once, so snapshots need no message
    // loop.
    PiForm* open_with_wallpaper(bool tiled) {
        const std::string path =
            dir_.write("wall.bmp", rw_test::bmp_bytes({4, 2, 8, 40, 0, -1, {3, 5, 5, 5, 5, 5, 5, 5}}));
        ScreenRecord* s = push(ScreenBuilder(tiled ? "tiled" : "centred", 10, 40));
        addin_attr_set(&s->header, kWallpaperAttr, 0, path.c_str());
        if (tiled) set_flag(s, kFlagTiled);
        PiForm* form = open(s);
        PiSizeRecord size{form, 60, 40};
        op(PI_OP_FORM_CLIENT_SIZE_SET, 0, &size);
        op(PI_OP_FORM_SHOW, 0, form);
        UpdateWindow(window_of(form));
        return form;
    }
    // What erasing leaves on a canvas painted white.
    COLORREF erased(HWND window) {
        // The canvas has the size of the form's client area and the pixel is taken from its
        // middle. If it is still white, the form left the erasing to its painting.
        HDC canvas = winsys_canvas(60, 40, RGB(255, 255, 255));
        SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas), 0);
        const COLORREF pixel = GetPixel(canvas, 30, 20);
        DeleteDC(canvas);
        return pixel;
    }
    // Whether the window asks to be repainted whole when it is about to move.
    bool wholly_invalid_after_move(HWND window) {
        // Empties the update region first, so whatever is invalid afterwards was caused by the
        // message.
        ValidateRect(window, nullptr);
        WINDOWPOS pos{};
        pos.hwnd = window;
        pos.x = 40;
        pos.y = 30;
        pos.flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
        // The message is sent directly and the window never moves, which leaves the driver's own
        // reaction as the only source of an invalid area. Both the existence of an update region
        // and its full extent are checked.
        SendMessageA(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        RECT update{}, client{};
        GetClientRect(window, &client);
        return GetUpdateRect(window, &update, FALSE) && EqualRect(&update, &client);
    }
    ost_test::TempDir dir_;
};

TEST_F(DriverFormWallpaper, ATiledWallpaperCoversTheFormWhichIsNotErased) {
    PiForm* form = open_with_wallpaper(true);
    HWND window = window_of(form);
    MwFormRecord* record = mw_form_record(form);
    ASSERT_NE(record->wallpaper, nullptr);
    EXPECT_EQ(record->flags & MW_FORM_WALLPAPER_CENTRED, 0u);
    EXPECT_EQ(erased(window), RGB(255, 255, 255));
    const winsys::Image image = winsys::snapshot(window);
    EXPECT_EQ(image.pixel(0, 0), bmp_colour(3));
    EXPECT_EQ(image.pixel(1, 0), bmp_colour(5));
    // (4, 2) is the first pixel of the next tile both across and down. (44, 38) is 11 tiles across
    // and 19 down, so it has the same colour, which shows that the tiling starts at the client
    // corner and covers the area without drifting.
    EXPECT_EQ(image.pixel(4, 2), bmp_colour(3));
    EXPECT_EQ(image.pixel(44, 38), bmp_colour(3));
    EXPECT_FALSE(wholly_invalid_after_move(window));
}

TEST_F(DriverFormWallpaper, ACentredWallpaperIsErasedAroundAndRepaintedWhollyWhenTheFormMoves) {
    PiForm* form = open_with_wallpaper(false);
    HWND window = window_of(form);
    MwFormRecord* record = mw_form_record(form);
    ASSERT_NE(record->wallpaper, nullptr);
    EXPECT_NE(record->flags & MW_FORM_WALLPAPER_CENTRED, 0u);
    const COLORREF background = record->background.descriptions[0].lbColor;
    EXPECT_EQ(erased(window), background);
    RECT client{};
    GetClientRect(window, &client);
    const winsys::Image image = winsys::snapshot(window);
    // With a client area of 60 by 40 the picture starts at (28, 19). The window's real client size
    // is used, so the check holds even if the form was given another size.
    const int left = (client.right - 4) / 2, top = (client.bottom - 2) / 2;
    EXPECT_EQ(image.pixel(left, top), bmp_colour(3));
    EXPECT_EQ(image.pixel(left + 1, top), bmp_colour(5));
    EXPECT_EQ(image.pixel(0, 0), background);
    // A centred picture depends on the client area as a whole, so the form is invalidated
    // completely; the tiled form in the test before is not.
    EXPECT_TRUE(wholly_invalid_after_move(window));
}

// Photographs of 20 million pixels, beyond what a 24-bit count of pixels
// holds, load as wallpapers with their size; the same files cut in half give
// no picture. One test per format, each a few seconds of decoding.
class DriverFormPhotographs : public DriverFormWallpaper {
protected:
    // 5000 times 4000 is 20,000,000, more than the 16,777,215 that 24 bits can hold. A count cut
    // to 24 bits would give the wrong amount of data.
    static constexpr int kWidth = 5000, kHeight = 4000;
    // Writes the photograph with the writer, and its first half as "cut.*".
    void check_photograph(const char* name, const char* cut,
                          const std::function<void(const std::string&, const std::vector<uint8_t>&)>& write) {
        // Three bytes for each pixel, 60,000,000 in all, every one of them 90. The content does
        // not matter, only that the decoder has to go through all of it.
        const std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3, 90);
        write(dir_.file(name), rgb);
        std::vector<uint8_t> bytes = ost_test::read_file(dir_.file(name));
        // Half of the file keeps a valid beginning, so the format is recognised and the size can
        // be read, but the data ends too early. The form must then have no wallpaper rather than a
        // half-filled one, and it must still open.
        bytes.resize(bytes.size() / 2);
        dir_.write(cut, bytes);
        const struct {
            const char* file;
            bool loads;
        } cases[] = {{name, true}, {cut, false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.file);
            ScreenRecord* s = push(ScreenBuilder(c.file, 10, 40));
            addin_attr_set(&s->header, kWallpaperAttr, 0, dir_.file(c.file).c_str());
            PiForm* form = open(s);
            const HBITMAP wallpaper = mw_form_record(form)->wallpaper;
            EXPECT_EQ(wallpaper != nullptr, c.loads);
            if (wallpaper != nullptr) {
                BITMAP bitmap{};
                ASSERT_NE(GetObjectA(wallpaper, sizeof bitmap, &bitmap), 0);
                EXPECT_EQ(bitmap.bmWidth, kWidth);
                EXPECT_EQ(bitmap.bmHeight, kHeight);
            }
            // Closed inside the loop, so the large bitmap is given back before the next file is
            // decoded.
            close(form);
        }
    }
};

TEST_F(DriverFormPhotographs, ALargePngLoadsWithItsSizeAndADamagedOneGivesNoPicture) {
    check_photograph("photo.png", "cut.png", [](const std::string& path, const std::vector<uint8_t>& rgb) {
        // PNG_FORMAT_RGB is three bytes a pixel, the same layout in which check_photograph builds
        // its buffer.
        rw_test::write_png(path, PNG_FORMAT_RGB, kWidth, kHeight, rgb.data());
    });
}

TEST_F(DriverFormPhotographs, ALargeJpegLoadsWithItsSizeAndADamagedOneGivesNoPicture) {
    check_photograph("photo.jpg", "cut.jpg", [](const std::string& path, const std::vector<uint8_t>& rgb) {
        rw_test::write_jpeg(path, kWidth, kHeight, rgb, 50);
    });
}

TEST_F(DriverForms, TheBackgroundIsTheButtonFaceWithThe3DLookAndTheWindowColourWithout) {
    struct Case {
        bool three_d;
        int colour_index;
    };
    // The driver's flag is switched before each form is opened, since a form takes its look when
    // its window is made; changing it later needs the operation tested under the attribute
    // changes.
    for (const Case c : {Case{true, COLOR_BTNFACE}, Case{false, COLOR_WINDOW}}) {
        SCOPED_TRACE(c.three_d);
        if (c.three_d) {
            mw_context().flags |= MW_3D_CONTROLS;
        } else {
            mw_context().flags &= ~MW_3D_CONTROLS;
        }
        PiForm* form = open(c.three_d ? "raised" : "flat");
        MwFormRecord* record = mw_form_record(form);
        EXPECT_EQ(mw_form_is_3d(record), c.three_d);
        EXPECT_EQ(record->background.descriptions[0].lbColor, GetSysColor(c.colour_index));
        // The canvas starts in a colour that neither system colour is likely to have, so the pixel
        // read back shows that the form erased it.
        HDC canvas = winsys_canvas(20, 20, RGB(1, 2, 3));
        SendMessageA(window_of(form), WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas), 0);
        EXPECT_EQ(GetPixel(canvas, 5, 5), GetSysColor(c.colour_index));
        DeleteDC(canvas);
        close(form);
    }
}

// ---- Control colours ----------------------------------------------------------------------------

TEST_F(DriverForms, ALabelGetsItsOwnColoursWithATransparentBackground) {
    PiForm* form = open("labelled");
    HWND window = window_of(form);
    HWND label = CreateWindowExA(0, "static", "Name", WS_CHILD | WS_VISIBLE, 0, 0, 40, 12, window, nullptr, nullptr,
                                 nullptr);
    // The record lives on the stack and the label's property only points to it, so the property
    // has to be removed before the record goes out of scope.
    MwLabelRecord record;
    wc_brush_pair_make(RGB(200, 0, 0), &record.text, 0);
    wc_brush_pair_make(RGB(0, 0, 200), &record.background, 0);
    mw_window_prop_set(label, 0, &record);
    HDC canvas = winsys_canvas(4, 4);
    const LRESULT brush = SendMessageA(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(canvas),
                                       reinterpret_cast<LPARAM>(label));
    // The message's answer is the brush for the label's background, while the text colour and mode
    // are set in the device context passed along. The label takes the first member of each pair
    // and a transparent mode; the text widget tested below takes the second and an opaque one.
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(record.background.brushes[0]));
    EXPECT_EQ(GetTextColor(canvas), RGB(200, 0, 0));
    EXPECT_EQ(GetBkColor(canvas), RGB(0, 0, 200));
    EXPECT_EQ(GetBkMode(canvas), TRANSPARENT);
    DeleteDC(canvas);
    // Without a record the default answer stands.
    mw_window_prop_remove(label, 0);
    HDC other = winsys_canvas(4, 4);
    const LRESULT fallback = SendMessageA(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(other),
                                          reinterpret_cast<LPARAM>(label));
    EXPECT_NE(fallback, reinterpret_cast<LRESULT>(record.background.brushes[0]));
    DeleteDC(other);
    DestroyWindow(label);
    // The brushes were made by hand for this test, so no form releases them.
    wc_brush_pair_release(0, &record.text);
    wc_brush_pair_release(0, &record.background);
}

}  // namespace

namespace {

// ---- Attribute changes --------------------------------------------------------------------------

TEST_F(DriverForms, AChangeOfTheDriversLookRemakesTheBackgroundOnce) {
    mw_context().flags |= MW_3D_CONTROLS;
    PiForm* form = open("look");
    MwFormRecord* record = mw_form_record(form);
    ASSERT_TRUE(mw_form_is_3d(record));
    // Changing the flag does not touch forms that are already open. The operation compares the
    // form with the driver's present look and remakes the background; asked again with nothing
    // changed, it leaves the form as it is.
    mw_context().flags &= ~MW_3D_CONTROLS;
    EXPECT_EQ(op(PI_OP_FORM_3D, 0, form), 0);
    EXPECT_FALSE(mw_form_is_3d(record));
    EXPECT_EQ(record->background.descriptions[0].lbColor, GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(op(PI_OP_FORM_3D, 0, form), 0);
    EXPECT_FALSE(mw_form_is_3d(record));
}

TEST_F(DriverForms, TheClientOriginIsTheMdiClientsOriginOnTheScreen) {
    PiPoint16 origin{-1, -1};
    EXPECT_EQ(op(PI_OP_CLIENT_ORIGIN, 0, &origin), 0);
    POINT p{0, 0};
    ClientToScreen(mw_context().mdi_client, &p);
    EXPECT_EQ(origin.x, p.x);
    EXPECT_EQ(origin.y, p.y);
    PiForm* form = open("placed");
    PiPointRecord place{form, 30, 20};
    op(PI_OP_FORM_MOVE, 0, &place);
    // Arg 1: the window's corner; arg 0: its client area's origin, both in
    // the MDI client's coordinates.
    PiPointRecord outer{form, 0, 0}, inner{form, 0, 0};
    EXPECT_EQ(op(PI_OP_FORM_POSITION, 1, &outer), 0);
    EXPECT_EQ(op(PI_OP_FORM_POSITION, 0, &inner), 0);
    EXPECT_EQ(outer.x, 30);
    EXPECT_EQ(outer.y, 20);
    POINT client{0, 0};
    // Maps the client corner (0, 0) of the form into the MDI client, which gives the position
    // expected for arg 0. It lies below the window's corner by at least the caption.
    MapWindowPoints(window_of(form), mw_context().mdi_client, &client, 1);
    EXPECT_EQ(inner.x, client.x);
    EXPECT_EQ(inner.y, client.y);
    EXPECT_GT(inner.y, outer.y);
}

}  // namespace

namespace {

// ---- Monitors ---------------------------------------------------------------------------------

// A second monitor to the right of the first.
class DriverFormMonitors : public DriverForms {
protected:
    winsys::WorldOptions world() const override {
        winsys::WorldOptions options;
        // Added to the default monitor, which keeps its place from 0 to 1024, so x values from
        // 1024 upwards are on the second one.
        options.monitors.push_back(RECT{1024, 0, 2048, 768});
        return options;
    }
};

// Filled by count_monitor through the callback's data argument. A call without a device context or
// without a monitor is counted separately, so the test can tell that painting took place but had
// nothing to draw on.
struct MonitorCalls {
    int count = 0;
    int without_dc = 0;
};

// Has the shape of a Windows monitor enumeration callback. Returning TRUE asks for the next
// monitor; FALSE would stop after the first.
BOOL count_monitor(HMONITOR monitor, HDC dc, RECT*, LPARAM data) {
    auto* calls = reinterpret_cast<MonitorCalls*>(data);
    ++calls->count;
    if (dc == nullptr || monitor == nullptr) ++calls->without_dc;
    return TRUE;
}

TEST_F(DriverFormMonitors, AWindowsMonitorIsTheOneNearestItAndPaintingGoesThroughTheMonitors) {
    ASSERT_NE(mw_context().flags & MW_MONITORS, 0u);
    ScreenRecord* s = push(ScreenBuilder("right", 5, 20));
    set_flag(s, kFlagTopLevel);
    PiForm* form = open(s);
    HWND window = window_of(form);
    // From 1100 to 1300 the window lies entirely on the second monitor, so the nearest monitor is
    // not in doubt.
    SetWindowPos(window, nullptr, 1100, 50, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT monitor{};
    wc_monitor_rect(window, &monitor);
    EXPECT_EQ(monitor.left, 1024);
    EXPECT_EQ(monitor.right, 2048);
    // Op 781 with arg 1: the monitor of the topmost form window.
    PiDisplayArea area{};
    EXPECT_EQ(op(PI_OP_DISPLAY_AREA, 1, &area), 0);
    EXPECT_EQ(area.x, 1024);
    EXPECT_EQ(area.width, 1024);
    EXPECT_EQ(area.height, 768);
    // Each monitor's part is painted with a device context, and the paint
    // structure keeps its own.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    // BeginPaint limits drawing to the update region, so the window is invalidated first; with an
    // empty region no monitor's part would be left to paint.
    InvalidateRect(window, nullptr, FALSE);
    PAINTSTRUCT paint{};
    BeginPaint(window, &paint);
    MonitorCalls calls;
    const HDC dc = paint.hdc;
    wc_paint_per_monitor(&paint, count_monitor, reinterpret_cast<LPARAM>(&calls));
    // The callback may be given another device context for each monitor, but EndPaint needs the
    // one that BeginPaint returned, so the structure must come back unchanged.
    EXPECT_EQ(paint.hdc, dc);
    EndPaint(window, &paint);
    EXPECT_GE(calls.count, 1);
    EXPECT_EQ(calls.without_dc, 0);
    // The form paints its background there.
    const winsys::Image image = winsys::snapshot(window);
    EXPECT_EQ(image.pixel(5, 5), mw_form_record(form)->background.descriptions[0].lbColor);
}

}  // namespace

namespace {

// ---- Field widgets on the form ------------------------------------------------------------------

// A screen with one text field of ten characters; its widget and record.
class DriverFormField : public DriverForms {
protected:
    void SetUp() override {
        DriverForms::SetUp();
        screen_ = push(ScreenBuilder("fielded", 5, 30).field("f", 1, 1, 10));
        form_ = open(screen_);
        // The widgets are made by work that runs after the form is opened, so the record is looked
        // up only once that work is done. It can still be null, which is why the tests assert it
        // before using it.
        winsys::run_until_idle();
        display_ = pi_elem_display(xi_screen_elem(screen_, 1));
        record_ = mw_field_record(display_);
    }
    ScreenRecord* screen_ = nullptr;
    PiForm* form_ = nullptr;
    PiFieldDisplay* display_ = nullptr;
    FieldDriverRecord* record_ = nullptr;
};

TEST_F(DriverFormField, AListTextLongerThanTheRememberedRoomIsReadByItsLengthAndCut) {
    ASSERT_NE(record_, nullptr);
    HWND window = window_of(form_);
    // An option menu's list whose chosen item is far longer than the 255
    // characters the remembered selection keeps.
    const int kind = display_->kind;
    // The text field is turned into an option menu only in name: the combo box below is made by
    // hand and tied to the field's record, and the kind is put back at the end so that the form
    // closes with the widget it really has.
    display_->kind = PI_WK_OPTION_MENU;
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 200, window,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(1)), nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    mw_window_prop_set(combo, 0, record_);
    // 304 characters: longer than the remembered 255, and with an ending that would show if the
    // text were read from the wrong end. The field itself holds only 10, so ten times x must
    // arrive.
    const std::string long_text = std::string(300, 'x') + "tail";
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(long_text.c_str()));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    pi_optmnu_selection_done(display_);
    pi_inputq_clear();
    // The list reports a cancelled choice after the selection was already marked done. The text
    // must go into the field all the same, with the full length read from the list and the cutting
    // done on the way.
    EXPECT_EQ(SendMessageA(window, WM_COMMAND, MAKEWPARAM(1, CBN_SELENDCANCEL), reinterpret_cast<LPARAM>(combo)), 0);
    // The choice went into the field at once (as much as the field holds).
    char text[64] = {};
    sm_getfield(text, 1);
    EXPECT_STREQ(text, std::string(10, 'x').c_str());
    mw_window_prop_remove(combo, 0);
    DestroyWindow(combo);
    display_->kind = kind;
}

TEST_F(DriverFormField, ChoosingFromAListOfTheFieldsOccurrencesScrollsToTheOneChosen) {
    ASSERT_NE(record_, nullptr);
    // The precondition that separates this test from the option menu test further down: here
    // choosing an item moves the field to another occurrence instead of putting text into it.
    ASSERT_EQ(pi_display_items_are_occurrences(display_), 1);
    HWND window = window_of(form_);
    const int kind = display_->kind;
    display_->kind = PI_WK_OPTION_MENU;
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 200, window,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(1)), nullptr, nullptr);
    mw_window_prop_set(combo, 0, record_);
    for (const char* item : {"one", "two", "three"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // List positions count from 0 and occurrences from 1, so choosing position 2 must ask for
    // occurrence 3. That is the 3 in the expected codes.
    SendMessageA(combo, CB_SETCURSEL, 2, 0);
    pi_inputq_clear();
    EXPECT_EQ(SendMessageA(window, WM_COMMAND, MAKEWPARAM(1, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo)), 0);
    std::vector<int> codes;
    while (pi_inputq_count() > 0) codes.push_back(pi_inputq_pop());
    const int32_t id = xi_screen_window_id(screen_);
    // Checked fatally, because the comparison that follows reads seven elements. More codes may
    // come after them and are not looked at.
    ASSERT_GE(codes.size(), 7u);
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + 7),
              (std::vector<int>{PI_EV_SCROLL, (id >> 16) & 0xFFFF, id & 0xFFFF, 1, 0, 3, 0}));
    EXPECT_EQ(pi_optmnu_is_selection_done(display_), 1);
    mw_window_prop_remove(combo, 0);
    DestroyWindow(combo);
    display_->kind = kind;
}

TEST_F(DriverFormField, ATextWidgetGetsItsSecondColourPairOpaque) {
    ASSERT_NE(record_, nullptr);
    ASSERT_NE(record_->window, nullptr);
    const int kind = mw_field_kind(record_);
    ASSERT_TRUE(kind == PI_WK_SINGLE_LINE_TEXT || kind == PI_WK_MULTILINE_TEXT) << kind;
    // The widget's own pairs are copied aside, not released, and copied back at the end, so the
    // form later releases the brushes it made itself.
    const MwBrushPair foreground = record_->foreground;
    const MwBrushPair background = record_->background;
    wc_brush_pair_make(RGB(10, 20, 30), &record_->foreground, 0);
    wc_brush_pair_make(RGB(40, 50, 60), &record_->background, 0);
    // The second member: the colour as the display shows it.
    record_->foreground.descriptions[1].lbColor = RGB(11, 21, 31);
    record_->background.descriptions[1].lbColor = RGB(41, 51, 61);
    HDC canvas = winsys_canvas(4, 4);
    const LRESULT brush = SendMessageA(window_of(form_), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(canvas),
                                       reinterpret_cast<LPARAM>(record_->window));
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(record_->background.brushes[1]));
    EXPECT_EQ(GetTextColor(canvas), RGB(11, 21, 31));
    EXPECT_EQ(GetBkColor(canvas), RGB(41, 51, 61));
    EXPECT_EQ(GetBkMode(canvas), OPAQUE);
    DeleteDC(canvas);
    // The descriptions are set back to the colours the pairs were made with before the pairs are
    // released, so the release finds them as wc_brush_pair_make left them.
    record_->foreground.descriptions[1].lbColor = RGB(10, 20, 30);
    record_->background.descriptions[1].lbColor = RGB(40, 50, 60);
    wc_brush_pair_release(0, &record_->foreground);
    wc_brush_pair_release(0, &record_->background);
    record_->foreground = foreground;
    record_->background = background;
}

}  // namespace

namespace {

TEST_F(DriverFormWallpaper, AFormThatClosesGivesBackEveryGdiObjectItTook) {
    // Counted after the driver has started, so the difference belongs to the form alone and not to
    // objects the driver keeps for itself.
    const int before = winsys::gdi_object_count();
    PiForm* form = open_with_wallpaper(true);
    PiSizeRecord content{form, 500, 500};
    op(PI_OP_FORM_CONTENT_SIZE_SET, 0, &content);
    op(PI_OP_FORM_SCROLLBARS, 0, form);
    InvalidateRect(window_of(form), nullptr, TRUE);
    UpdateWindow(window_of(form));
    // Colours and wallpaper are loaded a second time. Each reload must give back what it replaces,
    // or the count after closing would stay too high.
    op(PI_OP_FORM_COLOURS, 0, form);
    op(PI_OP_FORM_WALLPAPER, 0, form);
    UpdateWindow(window_of(form));
    // Proves that the form did take objects; otherwise equal counts at the end would mean nothing.
    EXPECT_GT(winsys::gdi_object_count(), before);
    close(form);
    EXPECT_EQ(winsys::gdi_object_count(), before);
}

}  // namespace

namespace {

// A global, because the hook is a plain function pointer and has no place for a test's own data.
std::vector<int> g_hook_codes;

// For code 4 the data points to the window style, which may be changed in place before the window
// is made. For other codes the data must not be read as a style, so they are only recorded.
int narrowing_hook(int code, int, void* data) {
    g_hook_codes.push_back(code);
    if (code == 4) *static_cast<DWORD*>(data) &= ~WS_THICKFRAME;
    return 0;
}

TEST_F(DriverForms, AnInstalledWindowHookMayChangeTheStyleAndHearsTheShow) {
    g_hook_codes.clear();
    mw_window_hook = narrowing_hook;
    PiForm* form = open("hooked");
    op(PI_OP_FORM_SHOW, 0, form);
    // Removed before the checks and before TearDown, so that closing the form adds no codes and
    // later tests run without a hook.
    mw_window_hook = nullptr;
    EXPECT_EQ(GetWindowLongA(window_of(form), GWL_STYLE) & WS_THICKFRAME, 0);
    EXPECT_EQ(g_hook_codes, (std::vector<int>{4, 7}));
}

}  // namespace

namespace {

TEST_F(DriverForms, DetachingHidesAParentlessFormWindowUnderTheFrameAndLeavesAnMdiChild) {
    ScreenRecord* s = push(ScreenBuilder("free", 5, 20));
    set_flag(s, kFlagTopLevel);
    PiForm* free_form = open(s);
    PiForm* child = open("child");
    op(PI_OP_FORM_SHOW, 0, free_form);
    op(PI_OP_FORM_SHOW, 0, child);
    // Shows that the form starts without a parent, which is what the detaching depends on; the MDI
    // child already has one and is left visible where it is.
    ASSERT_EQ(GetParent(window_of(free_form)), nullptr);
    EXPECT_EQ(op(PI_OP_FORM_DETACH, 0, free_form), 0);
    EXPECT_FALSE(IsWindowVisible(window_of(free_form)));
    // GetAncestor is used because GetParent may answer with the owner for a window that has no
    // child style, while GA_PARENT gives the real parent.
    EXPECT_EQ(GetAncestor(window_of(free_form), GA_PARENT), mw_context().frame);
    EXPECT_EQ(op(PI_OP_FORM_DETACH, 0, child), 0);
    EXPECT_TRUE(IsWindowVisible(window_of(child)));
    EXPECT_EQ(GetParent(window_of(child)), mw_context().mdi_client);
}

}  // namespace

namespace {

TEST_F(DriverForms, TheGraphicObjectsOfAFormGoWithItsRecord) {
    ScreenRecord* s = push(ScreenBuilder("boxed", 10, 40).box(1, 1, 5, 20));
    PiForm* form = open(s);
    winsys::run_until_idle();
    MwFormRecord* record = mw_form_record(form);
    ASSERT_NE(record->graphics, nullptr);
    // The driver frees its record while a node is still on it.
    op(PI_OP_FORM_DESTROY, 0, form);
    EXPECT_EQ(mw_form_record(form), nullptr);
    // The record was destroyed behind the layer's back, so the form still claims to have a window.
    // The bit is cleared by hand so that TearDown does not try to close it again.
    form->state &= ~PI_FORM_WINDOW;
}

}  // namespace

namespace {

TEST_F(DriverForms, OverItsOwnSurfaceAFormShowsItsCursorAndTheWaitCursorWhileItIsOn) {
    PiForm* form = open("pointer");
    HWND window = window_of(form);
    // Written straight into the record, to test the window procedure without the loading of the
    // pointer attribute.
    mw_form_record(form)->cursor = LoadCursorA(nullptr, IDC_CROSS);
    SetCursor(nullptr);
    // The low word says that the pointer is over the client area. The answer 1 stops Windows from
    // going on to set the window class's cursor over the one just chosen.
    EXPECT_EQ(SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              1);
    EXPECT_EQ(winsys::cursor_name(), "cross");
    op(PI_OP_WAIT_CURSOR, 1, nullptr);
    EXPECT_EQ(SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              1);
    EXPECT_EQ(winsys::cursor_name(), "wait");
    // The wait cursor belongs to the whole driver, so it is switched off again here. While it is
    // on, it takes precedence over the form's own cursor.
    op(PI_OP_WAIT_CURSOR, 0, nullptr);
}

}  // namespace

namespace {

// An edit-mode screen's permissions record (extension record 6) with the
// display options' bit 0x2 on: the tiled wallpaper no longer spares the
// erasing, and it is drawn only when the record allows it (flag 0x4).
TEST_F(DriverFormWallpaper, WithTheEditPermissionsOptionTheWallpaperIsErasedAroundAndDrawnOnlyWhenAllowed) {
    // The common extension header has to come first, because the block is allocated, attached and
    // found through a pointer to that header.
    struct Permissions {
        ExtRecord ext;
        uint32_t flags;
    };
    const uint32_t options = scr_display_options;
    for (const uint32_t allowed : {0u, 0x4u}) {
        SCOPED_TRACE(allowed);
        PiForm* form = open_with_wallpaper(true);
        HWND window = window_of(form);
        MwFormRecord* record = mw_form_record(form);
        ASSERT_NE(record->wallpaper, nullptr);
        const COLORREF background = record->background.descriptions[0].lbColor;
        auto* perms = reinterpret_cast<Permissions*>(ext_new(EXT_PI_EDIT_PERMS, sizeof(Permissions)));
        perms->flags = allowed;
        ext_attach(&pi_form_screen(form)->header.ext, &perms->ext);
        // The option is switched on only around the erasing and painting, after the form was
        // opened, and put back before the form closes. The saved word is combined with the bit, so
        // the other display options keep their values.
        scr_display_options = options | 0x2;
        EXPECT_EQ(erased(window), background);
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        const winsys::Image image = winsys::snapshot(window);
        // Without the permission even the first pixel, where a tile would begin, shows the
        // background. With it the first two pixels have the colours of indices 3 and 5.
        EXPECT_EQ(image.pixel(0, 0), allowed != 0 ? bmp_colour(3) : background);
        EXPECT_EQ(image.pixel(1, 0), allowed != 0 ? bmp_colour(5) : background);
        scr_display_options = options;
        close(form);
    }
}

// Choosing an option menu's item puts its text into the field; a choice that
// ends with no item selected puts nothing, and both mark the choice done.
TEST_F(DriverForms, AnOptionMenuChoicePutsItsTextAndNoSelectionPutsNothing) {
    ScreenRecord* s =
        push(ScreenBuilder("menus", 5, 30).field("m", 1, 1, 8).option_menu(2).option_item("one").option_item("two"));
    PiForm* form = open(s);
    PiFieldDisplay* display = pi_elem_display(xi_screen_elem(s, 1));
    FieldDriverRecord* field = mw_field_record(display);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(mw_field_kind(field), 5);
    ASSERT_EQ(pi_display_items_are_occurrences(display), 0);
    HWND combo = field->window;
    ASSERT_NE(combo, nullptr);
    // The list is filled here only if the driver has not done so yet, so the choice of position 1
    // below has an item either way.
    if (SendMessageA(combo, CB_GETCOUNT, 0, 0) < 2)
        for (const char* item : {"one", "two"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    const WPARAM command = MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELENDOK);
    for (const int index : {-1, 1}) {
        SCOPED_TRACE(index);
        // Position -1 clears the selection. The notification that follows then finds no item, so
        // it has no text to put.
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        pi_inputq_clear();
        // The choice with no item comes first: it is what marks the choice done.
        if (index == -1) {
            ASSERT_EQ(pi_optmnu_is_selection_done(display), 0);
        }
        SendMessageA(window_of(form), WM_COMMAND, command, reinterpret_cast<LPARAM>(combo));
        std::vector<int> codes;
        while (pi_inputq_count() > 0) codes.push_back(pi_inputq_pop());
        // The drained codes include event data as well as event numbers, so the put events are
        // counted instead of comparing the whole queue.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<int>(PI_EV_PUTFIELD)), index == -1 ? 0 : 1);
        EXPECT_EQ(pi_optmnu_is_selection_done(display), 1);
    }
    pi_inputq_clear();
}

TEST_F(DriverForms, TheWindowStateQueryBringsPendingWorkOutFirst) {
    ScreenRecord* s = push(ScreenBuilder("pending", 10, 40));
    PiForm* form = pi_form_new(s);
    ASSERT_NE(form, nullptr);
    forms_.push_back(form);
    // Only requests the opening; nothing is done yet, which the next assertion confirms. The query
    // must carry out the request first, or it would answer for a form that has no window.
    ASSERT_EQ(pi_update_request_add(form, PI_REQ_OPEN), 0);
    ASSERT_EQ(window_of(form), nullptr);
    // The window the pending work opens is a normal one.
    EXPECT_EQ(op(PI_OP_FORM_WINDOW_STATE, 0, s), 0);
    EXPECT_NE(window_of(form), nullptr);
    ShowWindow(window_of(form), SW_MAXIMIZE);
    EXPECT_EQ(op(PI_OP_FORM_WINDOW_STATE, 0, s), 2);
}

}  // namespace

namespace {

// ---- Probes of the form operations -----------------------------------------------------------

std::vector<int> g_driver_hook_codes;
// Records the code and answers 0 without looking at the window or the data, which differ from one
// code to another.
int recording_driver_hook(int code, HWND, void*) {
    g_driver_hook_codes.push_back(code);
    return 0;
}

TEST_F(DriverForms, WithoutADriverRecordTheFormOperationsAnswerMinusTwo) {
    ScreenRecord* s = push(ScreenBuilder("recordless", 5, 20));
    PiForm* form = pi_form_new(s);
    ASSERT_NE(form, nullptr);
    forms_.push_back(form);
    ASSERT_EQ(mw_form_record(form), nullptr);
    // Ops whose data is a record starting with the form, and ops whose data
    // is the form itself. Show, hide, the scroll offsets and scrolling answer
    // 0 whatever happened.
    struct Case {
        // The operation code; it is also what the trace prints when a row fails.
        int op;
        // Whether the data is a record that starts with the form (true) or the form itself
        // (false).
        bool record;
        int want;
    };
    const Case cases[] = {
        {PI_OP_FORM_SHOW, false, 0},            {PI_OP_FORM_HIDE, false, 0},
        {PI_OP_FORM_EXISTS, false, 0},          {PI_OP_FORM_POSITION, true, -2},
        {PI_OP_FORM_CELL_SIZE, true, -2},       {PI_OP_FORM_OUTER_SIZE, true, -2},
        {PI_OP_FORM_CONTENT_SIZE, true, -2},    {PI_OP_FORM_CLIENT_SIZE, true, -2},
        {PI_OP_FORM_SCROLL_OFFSETS, true, 0},   {PI_OP_FORM_MOVE, true, -2},
        {PI_OP_FORM_SCROLL, true, 0},           {PI_OP_FORM_COLOURS, false, -2},
        {PI_OP_FORM_TITLE, false, -2},          {PI_OP_FORM_STYLE, false, -2},
        {PI_OP_FORM_CURSOR, false, -2},         {PI_OP_FORM_FONT, false, -2},
        {PI_OP_FORM_CONTENT_SIZE_SET, true, -2}, {PI_OP_FORM_CLIENT_SIZE_SET, true, -2},
        {PI_OP_FORM_SCROLLBARS, false, -2},     {PI_OP_FORM_ICON, false, -2},
        {PI_OP_FORM_3D, false, -2},             {PI_OP_FORM_WALLPAPER, false, -2},
        {PI_OP_FORM_ACTIVATE, false, -6},       {PI_OP_FORM_ORIGIN_FOLLOWS, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        // The largest of the records that begin with the form, so one block serves the point and
        // the size operations alike and none of them can write past its end. A fresh one is made
        // for each row.
        PiRectRecord block{form, 10, 10, 10, 10};
        void* data = c.record ? static_cast<void*>(&block) : static_cast<void*>(form);
        EXPECT_EQ(op(c.op, 0, data), c.want);
    }
}

TEST_F(DriverForms, PositionsAndSizesOfAnMdiChildAndATopLevelForm) {
    PiForm* child = open("child");
    ScreenRecord* s = push(ScreenBuilder("own", 5, 20));
    set_flag(s, kFlagTopLevel);
    PiForm* own = open(s);
    // Both forms get the same client size and end up at the same point. The second move matters
    // for the top-level form, whose first placement is centred whatever is asked.
    for (PiForm* f : {child, own}) {
        PiSizeRecord size{f, 200, 100};
        ASSERT_EQ(op(PI_OP_FORM_CLIENT_SIZE_SET, 0, &size), 0);
        PiPointRecord place{f, 30, 20};
        ASSERT_EQ(op(PI_OP_FORM_MOVE, 0, &place), 0);
        PiPointRecord again{f, 30, 20};  // past the first (centring) placement
        ASSERT_EQ(op(PI_OP_FORM_MOVE, 0, &again), 0);
    }
    struct Case {
        const char* what;
        PiForm* form;
        int arg;
        POINT want;  // in the MDI client's client coordinates for the child, screen for the other
        bool client_origin;
    };
    // The argument makes a difference only for the MDI child: 1 gives its outer corner and 0 its
    // client origin. A form with a window of its own answers with the outer corner in both cases.
    const Case cases[] = {
        {"child outer", child, 1, {30, 20}, false},
        {"child client", child, 0, {0, 0}, true},
        {"own window, arg 1", own, 1, {30, 20}, false},
        {"own window, arg 0", own, 0, {30, 20}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND w = window_of(c.form);
        POINT want = c.want;
        if (c.client_origin) {
            want = POINT{0, 0};
            // Goes through screen coordinates to get the client corner into the MDI client's
            // system, independently of the driver's own calculation.
            ClientToScreen(w, &want);
            ScreenToClient(mw_context().mdi_client, &want);
        }
        PiPointRecord position{c.form, -1, -1};
        EXPECT_EQ(op(PI_OP_FORM_POSITION, c.arg, &position), 0);
        EXPECT_EQ(position.x, want.x);
        EXPECT_EQ(position.y, want.y);
        RECT outer{}, client{};
        GetWindowRect(w, &outer);
        GetClientRect(w, &client);
        PiSizeRecord size{c.form, 0, 0};
        EXPECT_EQ(op(PI_OP_FORM_OUTER_SIZE, 0, &size), 0);
        EXPECT_EQ(size.width, outer.right - outer.left);
        EXPECT_EQ(size.height, outer.bottom - outer.top);
        EXPECT_EQ(op(PI_OP_FORM_CLIENT_SIZE, 0, &size), 0);
        EXPECT_EQ(size.width, client.right);
        EXPECT_EQ(size.height, client.bottom);
        // The content size is only stored and read back: 640 by 480 is larger than the client area
        // of 200 by 100 and must not be cut to it.
        PiSizeRecord content{c.form, 640, 480};
        EXPECT_EQ(op(PI_OP_FORM_CONTENT_SIZE_SET, 0, &content), 0);
        PiSizeRecord read{c.form, 0, 0};
        EXPECT_EQ(op(PI_OP_FORM_CONTENT_SIZE, 0, &read), 0);
        EXPECT_EQ(read.width, 640);
        EXPECT_EQ(read.height, 480);
        PiPointRecord origin{c.form, 7, 7};
        EXPECT_EQ(op(PI_OP_DISPLAY_ORIGIN, 0, &origin), 0);
        EXPECT_EQ(origin.x, 0);
        EXPECT_EQ(origin.y, 0);
    }
    PiPoint16 client_origin{-1, -1};
    EXPECT_EQ(op(PI_OP_CLIENT_ORIGIN, 0, &client_origin), 0);
    POINT mdi{0, 0};
    ClientToScreen(mw_context().mdi_client, &mdi);
    EXPECT_EQ(client_origin.x, mdi.x);
    EXPECT_EQ(client_origin.y, mdi.y);
}

TEST_F(DriverForms, ScrollingToAnOffsetIsReadBackNegatedAndNotDoneWhenMinimised) {
    PiForm* form = open("scrolls");
    PiSizeRecord size{form, 200, 100};
    op(PI_OP_FORM_CLIENT_SIZE_SET, 0, &size);
    PiSizeRecord content{form, 1000, 800};
    op(PI_OP_FORM_CONTENT_SIZE_SET, 0, &content);
    ShowWindow(window_of(form), SW_SHOWNOACTIVATE);
    struct Case {
        int x, y;
        int answer;
        int read_x, read_y;
    };
    // The target is absolute: after (40, 30) the second row goes to (0, 10), and the answer is (0,
    // -10), not the sum of the two. It also checks that an axis can go back to its start while the
    // other stays scrolled.
    const Case cases[] = {{40, 30, 0, -40, -30}, {0, 10, 0, 0, -10}};
    for (const Case& c : cases) {
        PiPointRecord to{form, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y)};
        EXPECT_EQ(op(PI_OP_FORM_SCROLL, 0, &to), c.answer);
        PiPointRecord offsets{form, 1, 1};
        EXPECT_EQ(op(PI_OP_FORM_SCROLL_OFFSETS, 0, &offsets), 0);
        EXPECT_EQ(offsets.x, c.read_x);
        EXPECT_EQ(offsets.y, c.read_y);
    }
    // The vertical bar follows the offset.
    EXPECT_EQ(GetScrollPos(window_of(form), SB_VERT), 10);
    // A minimised window is not scrolled (the operation answers 0 all the same).
    ShowWindow(window_of(form), SW_MINIMIZE);
    PiPointRecord to{form, 50, 50};
    EXPECT_EQ(op(PI_OP_FORM_SCROLL, 0, &to), 0);
    PiPointRecord offsets{form, 1, 1};
    op(PI_OP_FORM_SCROLL_OFFSETS, 0, &offsets);
    EXPECT_EQ(offsets.x, 0);
    // The offset is still the one from the last row before minimising; the request for (50, 50) is
    // dropped, not kept for later.
    EXPECT_EQ(offsets.y, -10);
}

TEST_F(DriverForms, TheDriverHookHearsAFormWindowMadeItsFontChangedAndItsWindowDestroyed) {
    g_driver_hook_codes.clear();
    mw_context().hook = recording_driver_hook;
    PiForm* form = open("heard");
    // The codes are copied and cleared after each step, so each one is tied to the action that
    // caused it. Only the presence of a code is checked, because opening and closing may report
    // other things as well.
    const std::vector<int> made = g_driver_hook_codes;
    g_driver_hook_codes.clear();
    op(PI_OP_FORM_FONT, 0, form);
    const std::vector<int> font = g_driver_hook_codes;
    g_driver_hook_codes.clear();
    close(form);
    const std::vector<int> closed = g_driver_hook_codes;
    mw_context().hook = nullptr;
    EXPECT_NE(std::find(made.begin(), made.end(), 1005), made.end());
    EXPECT_NE(std::find(font.begin(), font.end(), 1014), font.end());
    EXPECT_NE(std::find(closed.begin(), closed.end(), 1006), closed.end());
}

TEST_F(DriverForms, TheTitleOperationSetsTheWindowTextToTheFormsTitle) {
    PiForm* form = open("titled");
    // Overwritten first, so a correct title afterwards can only come from the operation and not
    // from the opening of the window.
    SetWindowTextA(window_of(form), "something else");
    EXPECT_EQ(op(PI_OP_FORM_TITLE, 0, form), 0);
    char title[256] = {};
    EXPECT_EQ(text_of(window_of(form)), std::string(pi_form_title(form, title)));
}

}  // namespace

namespace {

// The entry installed in front of the driver hears the form's notifications.
std::vector<std::pair<int, int>> g_form_notes;
// Keeps only the three form notifications and passes every call on to the driver, because the
// layer still needs the driver's work and answers while this entry is installed.
int form_notes_entry(int op, int arg, void* data) {
    if (op == PI_NOTE_FORM_CREATED || op == PI_NOTE_FORM_PAINT || op == PI_NOTE_FORM_ICON)
        g_form_notes.emplace_back(op, arg);
    return wc_driver_entry(op, arg, data);
}
int count_of(int op) {
    return static_cast<int>(std::count_if(g_form_notes.begin(), g_form_notes.end(),
                                          [op](const std::pair<int, int>& n) { return n.first == op; }));
}

TEST_F(DriverForms, TheInstalledEntryHearsTheWindowMadeItsPaintingAndIsAskedForItsIcon) {
    g_form_notes.clear();
    // Installed before the form is opened, since the creation is reported during the opening. The
    // driver's own entry is put back at the end, so TearDown goes straight to it.
    pi_set_driver_callback(form_notes_entry);
    PiForm* form = open("noted");
    HWND w = window_of(form);
    EXPECT_EQ(count_of(PI_NOTE_FORM_CREATED), 1);
    ShowWindow(w, SW_SHOW);
    InvalidateRect(w, nullptr, TRUE);
    winsys::run_until_idle();
    // At least one and not exactly one: how many paint messages an invalid window gets depends on
    // how they are merged.
    EXPECT_GE(count_of(PI_NOTE_FORM_PAINT), 1);
    SendMessageA(w, WM_QUERYDRAGICON, 0, 0);
    EXPECT_EQ(count_of(PI_NOTE_FORM_ICON), 1);
    // With painting suppressed (an element's window destroyed as its form
    // goes away) the window is validated without painting.
    ASSERT_NE(mw_form_record(form), nullptr);
    mw_form_record(form)->flags |= MW_FORM_NO_PAINT;
    g_form_notes.clear();
    InvalidateRect(w, nullptr, TRUE);
    winsys::run_until_idle();
    EXPECT_EQ(count_of(PI_NOTE_FORM_PAINT), 0);
    RECT update{};
    // Validating is necessary even when nothing is drawn: Windows goes on producing paint messages
    // for as long as a window has an update region, and the loop would never become idle.
    EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));
    mw_form_record(form)->flags &= ~MW_FORM_NO_PAINT;
    pi_set_driver_callback(wc_driver_entry);
}

// Destroying an element's window as its whole form goes away suppresses the
// form's painting; destroying it alone does not.
TEST_F(DriverForms, DestroyingAWidgetAsItsFormGoesAwaySuppressesTheFormsPainting) {
    struct Case {
        int arg;
        bool suppressed;
    };
    // Argument 0 destroys only the widget and the form goes on painting; argument 1 says that the
    // whole form is going away.
    for (const Case& c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.arg);
        PiForm* form = open(push(ScreenBuilder("withfield", 10, 40).field("name", 2, 2, 10)));
        auto* r = static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, 1));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(op(PI_OP_WIDGET_DESTROY, c.arg, r->display), 0);
        EXPECT_EQ((mw_form_record(form)->flags & MW_FORM_NO_PAINT) != 0, c.suppressed);
        // Cleared by hand, so each row ends with the form's record in its ordinary state before
        // the teardown.
        mw_form_record(form)->flags &= ~MW_FORM_NO_PAINT;
        pi_form_teardown(form);
    }
}

}  // namespace

namespace {

// A new form window takes the keyboard focus unless it is marked hidden; its
// icon is set as the window's small and big icon.
TEST_F(DriverForms, ANewFormWindowTakesTheFocusAndCarriesItsIcon) {
    // The activation starts at the frame, so the focus found on the form's window later was really
    // taken by opening it.
    SetActiveWindow(mw_context().frame);
    PiForm* form = open("focused");
    HWND w = window_of(form);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetFocus(), w);
    EXPECT_EQ(op(PI_OP_FORM_ICON, 0, form), 0);
    const LRESULT small_icon = SendMessageA(w, WM_GETICON, ICON_SMALL, 0);
    const LRESULT big_icon = SendMessageA(w, WM_GETICON, ICON_BIG, 0);
    EXPECT_EQ(small_icon, big_icon);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(w, WM_QUERYDRAGICON, 0, 0)) != nullptr, true);
}

}  // namespace

namespace {

// Ctrl+Tab through the driver's message loop switches the MDI window only
// while the top screen rotates with the screen below it; otherwise the key
// stays the runtime's and the top form stays active.
TEST_F(DriverForms, CtrlTabSwitchesMdiWindowsOnlyWithinASiblingGroup) {
    ScreenRecord* lower = push(ScreenBuilder("lower", 10, 40));
    PiForm* below = open(lower);
    ScreenRecord* upper = push(ScreenBuilder("upper", 10, 40));
    PiForm* top = open(upper);
    op(PI_OP_FORM_SHOW, 0, below);
    op(PI_OP_FORM_SHOW, 0, top);
    ASSERT_EQ(xi_window_top(), upper);
    HWND client = mw_context().mdi_client;
    struct Case {
        const char* what;
        uint32_t flags;
        PiForm* want_active;
    };
    // The second row is the only one in which the key moves to the form below. The sibling flag
    // alone allows the switch, and the further bit 0x20000000 on the same screen takes it back.
    const Case cases[] = {
        {"two windows that are no siblings", 0, top},
        {"the top window a sibling of the one below", SCR_SIBLING, below},
        {"siblings on a screen with tab decks", SCR_SIBLING | 0x20000000u, top},
    };
    const uint32_t kept = upper->flags;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A row may have left the other form active, so the top one is activated again and checked
        // before the key is typed.
        ASSERT_EQ(op(PI_OP_FORM_ACTIVATE, 0, top), 0);
        ASSERT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), window_of(top));
        // Added to the flags the screen already had and restored after the row, so rows do not
        // build on each other.
        upper->flags = kept | c.flags;
        winsys::play(winsys::Script().key(VK_TAB, winsys::kCtrl));
        while (winsys::steps_left() > 0) op(PI_OP_PUMP, 1, nullptr);
        op(PI_OP_PUMP, 0, nullptr);
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), window_of(c.want_active));
        upper->flags = kept;
        pi_inputq_clear();
    }
}

// A form hidden by op 772 is not made the active MDI child by op 770.
TEST_F(DriverForms, AHiddenMdiFormIsNotActivated) {
    PiForm* below = open("below");
    PiForm* top = open("top");
    op(PI_OP_FORM_SHOW, 0, below);
    op(PI_OP_FORM_SHOW, 0, top);
    ASSERT_EQ(op(PI_OP_FORM_ACTIVATE, 0, top), 0);
    HWND client = mw_context().mdi_client;
    ASSERT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), window_of(top));
    struct Case {
        const char* what;
        bool hide_first;
        PiForm* want_active;
    };
    // The order matters: the form is hidden in the first row and shown in the second, and only the
    // visible form may become active. Activation answers 0 both times, so the active MDI window
    // has to be looked at.
    const Case cases[] = {{"hidden", true, top}, {"shown again", false, below}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        op(c.hide_first ? PI_OP_FORM_HIDE : PI_OP_FORM_SHOW, 0, below);
        EXPECT_EQ(op(PI_OP_FORM_ACTIVATE, 0, below), 0);
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), window_of(c.want_active));
        EXPECT_EQ(mw_context().flags & MW_MODAL, 0u);
    }
}

}  // namespace

namespace {

// A new form window is announced through the entry installed in the layer
// (whatever entry that is) with the window and the screen.
TEST_F(DriverForms, ANewFormWindowIsAnnouncedThroughTheInstalledEntry) {
    ost_test::FakePiDriver fake;
    // The fake records each call and lets the driver do the work, so the form really gets its
    // window while the announcement is observed.
    fake.pass_through(wc_driver_entry);
    ScreenRecord* s = push(ScreenBuilder("announced", 10, 40));
    PiForm* form = open(s);
    ASSERT_NE(window_of(form), nullptr);
    const std::vector<ost_test::FakePiCall> created = fake.calls_of(PI_NOTE_FORM_CREATED);
    ASSERT_EQ(created.size(), 1u);
    // The window handle travels in an int. Windows handles carry only 32 significant bits, so
    // nothing is lost on a 64-bit system, and the test narrows the expected value in the same way.
    EXPECT_EQ(created[0].arg, static_cast<int>(reinterpret_cast<intptr_t>(window_of(form))));
    EXPECT_EQ(created[0].data, s);
}

}  // namespace

namespace {

// The form's pointer attribute gives its cursor: a standard name its cursor,
// none the arrow; loading clears the form's pending cursor bit and nothing
// else.
TEST_F(DriverForms, TheFormsPointerAttributeGivesItsCursorAndClearsThePendingBit) {
    PiForm* form = open("pointed");
    // The form may have no attribute block yet; one is made so that the pointer text has somewhere
    // to go.
    if (form->attrs == nullptr) form->attrs = pi_attrs_new();
    ASSERT_NE(form->attrs, nullptr);
    struct Row {
        const char* pointer;
        LPCSTR standard;
    };
    const std::vector<Row> rows = {
        {"IDC_CROSS", IDC_CROSS},
        {"IDC_HAND", IDC_HAND},
        {nullptr, IDC_ARROW},
    };
    for (const Row& r : rows) {
        if (r.pointer != nullptr) {
            pi_attrs_set_text(&form->attrs->pointer, r.pointer);
        } else {
            // Freed with the runtime's own function and then set to null, so that the row without
            // a pointer name is seen as none and the block's release at the end does not free the
            // text twice.
            sm_ffree(form->attrs->pointer);
            form->attrs->pointer = nullptr;
        }
        // Two pending bits are set so that the check can tell clearing the cursor's bit apart from
        // clearing them all.
        form->pending |= PI_PENDING_CURSOR | PI_PENDING_ICON;
        const uint32_t state = form->state;
        // Standard cursors are shared, so loading the same one again gives the same handle and
        // comparing handles is enough.
        EXPECT_EQ(wc_form_cursor_load(form), LoadCursorA(nullptr, r.standard)) << (r.pointer ? r.pointer : "none");
        EXPECT_EQ(form->pending & PI_PENDING_CURSOR, 0u);
        EXPECT_EQ(form->pending & PI_PENDING_ICON, PI_PENDING_ICON);
        EXPECT_EQ(form->state, state);
    }
    form->pending &= ~PI_PENDING_ICON;
    pi_attrs_free(form->attrs);
    // Set to null after the release, so the later destruction of the form does not free the block
    // again.
    form->attrs = nullptr;
}

}  // namespace

namespace {

// Showing a form that is already visible and maximised restores it when its
// screen asks for no maximise box; with the box it stays maximised.
TEST_F(DriverForms, ShowingAMaximisedFormWithoutAMaximiseBoxRestoresIt) {
    constexpr int kFlagNoMaximize = 134;
    struct Case {
        const char* what;
        bool no_maximize_box;
        bool zoomed_after;
    };
    const Case cases[] = {{"without a maximise box", true, false}, {"with a maximise box", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* screen = push(ScreenBuilder(c.no_maximize_box ? "nomax" : "max", 5, 20));
        if (c.no_maximize_box) set_flag(screen, kFlagNoMaximize);
        PiForm* form = open(screen);
        HWND window = window_of(form);
        // The first show makes the form visible; the restoring is tested by the second one, which
        // finds the window already visible and maximised.
        ASSERT_EQ(op(PI_OP_FORM_SHOW, 0, form), 0);
        ASSERT_TRUE(IsWindowVisible(window));
        ShowWindow(window, SW_MAXIMIZE);
        ASSERT_TRUE(IsZoomed(window));
        EXPECT_EQ(op(PI_OP_FORM_SHOW, 0, form), 0);
        // IsZoomed answers a BOOL that is only known to be non-zero when true, so it is turned
        // into a bool before the comparison.
        EXPECT_EQ(IsZoomed(window) != FALSE, c.zoomed_after);
        EXPECT_TRUE(IsWindowVisible(window));
        close(form);
    }
}

}  // namespace

namespace {

// The user's setting that snaps the pointer to the default button is on.
class DriverFormSnap : public DriverForms {
protected:
    // The base SetUp reads this before starting the driver, so the setting is already on when the
    // driver first looks at it.
    winsys::WorldOptions world() const override {
        winsys::WorldOptions options;
        options.snap_to_default_button = true;
        return options;
    }
};

// With the snap setting on, the first placement of a dialog screen on top of
// the stack puts the pointer on its current field's widget; a form that is no
// dialog, and a later placement, leave the pointer where it is.
TEST_F(DriverFormSnap, TheFirstPlacementOfADialogPutsThePointerOnItsCurrentField) {
    struct Case {
        const char* what;
        bool dialog;
        bool moved;
    };
    const Case cases[] = {{"a dialog", true, true}, {"a top-level form that is no dialog", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* s = push(ScreenBuilder(c.dialog ? "dialog" : "plain", 8, 30).field("name", 3, 4, 10));
        if (c.dialog) {
            xi_screen_dialog_set(s, 1);
        } else {
            set_flag(s, kFlagTopLevel);
        }
        // Set by hand before the form is opened, so the dialog has a current field whose widget
        // the pointer can be put on.
        s->current_element = scr_element_of(s, 1);
        PiForm* form = open(s);
        FieldDriverRecord* field = mw_field_record(pi_elem_display(scr_element_of(s, 1)));
        ASSERT_NE(field, nullptr);
        ASSERT_NE(field->window, nullptr);
        // A known corner far from the widget, so a pointer that moved and one that stayed can be
        // told apart.
        SetCursorPos(1, 1);
        PiPointRecord place{form, 40, 30};
        EXPECT_EQ(op(PI_OP_FORM_MOVE, 0, &place), 0);
        RECT widget{};
        GetWindowRect(field->window, &widget);
        // The widget is measured after the move, when it has reached its final place on the
        // screen. One reaching from 100 to 180 would put the pointer at 140.
        const POINT centre{(widget.left + widget.right) / 2, (widget.top + widget.bottom) / 2};
        POINT at{};
        GetCursorPos(&at);
        if (c.moved) {
            EXPECT_EQ(at.x, centre.x);
            EXPECT_EQ(at.y, centre.y);
        } else {
            EXPECT_EQ(at.x, 1);
            EXPECT_EQ(at.y, 1);
        }
        // A later placement leaves the pointer alone.
        SetCursorPos(2, 2);
        PiPointRecord again{form, 60, 50};
        EXPECT_EQ(op(PI_OP_FORM_MOVE, 0, &again), 0);
        GetCursorPos(&at);
        EXPECT_EQ(at.x, 2);
        EXPECT_EQ(at.y, 2);
        close(form);
    }
}

}  // namespace

namespace {

// The MDI windows below each other in the z-order, from the top.
std::vector<HWND> mdi_order(const std::vector<HWND>& of) {
    std::vector<HWND> order;
    for (HWND w = GetWindow(mw_context().mdi_client, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT))
        if (std::find(of.begin(), of.end(), w) != of.end()) order.push_back(w);
    return order;
}

// Activating an MDI form puts the windows of the sibling screens below it
// directly behind it, one behind the other down the stack; without the
// sibling flag only the activated window comes up.
TEST_F(DriverForms, ActivatingASiblingFormBringsItsSiblingsBelowItBehindIt) {
    struct Case {
        const char* what;
        bool siblings;
    };
    for (const Case& c : {Case{"siblings", true}, Case{"no siblings", false}}) {
        SCOPED_TRACE(c.what);
        ScreenRecord* a = push(ScreenBuilder("a", 5, 20));
        ScreenRecord* b = push(ScreenBuilder("b", 5, 20));
        ScreenRecord* t = push(ScreenBuilder("c", 5, 20));
        // The flag sits on the upper screen of each pair and ties it to the one below, so two
        // flags join three screens and the lowest needs none.
        if (c.siblings) {
            b->flags |= SCR_SIBLING;
            t->flags |= SCR_SIBLING;
        }
        PiForm* fa = open(a);
        PiForm* fb = open(b);
        PiForm* fc = open(t);
        for (PiForm* f : {fa, fb, fc}) op(PI_OP_FORM_SHOW, 0, f);
        const HWND wa = window_of(fa), wb = window_of(fb), wc = window_of(fc);
        // Shuffled: a on top, then c, b at the bottom.
        SetWindowPos(wb, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetWindowPos(wa, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // The starting order differs from both expected results, so neither can be met by an
        // activation that does nothing.
        ASSERT_EQ(mdi_order({wa, wb, wc}), (std::vector<HWND>{wa, wc, wb}));
        EXPECT_EQ(op(PI_OP_FORM_ACTIVATE, 0, fc), 0);
        // With siblings the windows follow the screen stack from the top: c, b, a. Without them
        // only c moves up, and a stays above b as it was shuffled.
        const std::vector<HWND> want =
            c.siblings ? std::vector<HWND>{wc, wb, wa} : std::vector<HWND>{wc, wa, wb};
        EXPECT_EQ(mdi_order({wa, wb, wc}), want);
        close(fc);
        close(fb);
        close(fa);
        // Both rows need a stack of their own, so the screens are popped once their forms are
        // closed. pushed_ is lowered by the same three, or TearDown would pop them again.
        stack_.pop();
        stack_.pop();
        stack_.pop();
        pushed_ -= 3;
    }
}

}  // namespace
