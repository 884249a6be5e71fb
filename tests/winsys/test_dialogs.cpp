// Template dialogs: templates built in memory as a program builds them (UTF-16
// texts, classes as atoms and as names), the dialog manager's keyboard rules
// through IsDialogMessage, modal and modeless dialogs, dialog units, and
// MessageBox as a modal dialog answered by keys, clicks and the script.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/winsys_harness.h"

namespace {

// ---- Templates as a program writes them -------------------------------------------------

class TemplateBuilder {
public:
    // Writes the fixed front of a DLGTEMPLATE: style, extended style, item count and position, 18
    // bytes in all, then the menu, class and title. The count starts at 0, and head() raises it as
    // items are added.
    TemplateBuilder(DWORD style, short x, short y, short cx, short cy, std::u16string title, WORD points = 0,
                    std::u16string face = u"") {
        dword(style);
        dword(0);
        word(0);
        for (short v : {x, y, cx, cy}) word(static_cast<WORD>(v));
        // A single zero word stands for "none" here: no menu, and below it the standard dialog
        // class.
        word(0);  // menu
        word(0);  // class
        text(title);
        // The reader takes a point size and a face name from the template just when DS_SETFONT is
        // set. Written without the flag, these words would be read as the start of the first item.
        if (style & DS_SETFONT) {
            word(points);
            text(face);
        }
    }
    // The class as an atom (0x80 button, 0x81 edit, 0x82 static).
    TemplateBuilder& item(WORD atom, DWORD style, short x, short y, short cx, short cy, WORD id, std::u16string title) {
        head(style, x, y, cx, cy, id);
        // 0xFFFF in the place of a class name says that the next word is a class atom and not a
        // character.
        word(0xFFFF);
        word(atom);
        return tail(title);
    }
    // The class by its name.
    TemplateBuilder& item(const std::u16string& cls, DWORD style, short x, short y, short cx, short cy, WORD id,
                          std::u16string title) {
        head(style, x, y, cx, cy, id);
        text(cls);
        return tail(title);
    }
    // The template in a moveable global block, as the driver allocates it.
    HGLOBAL block() const {
        // The caller owns the block and has to free it. Being moveable, it yields a handle and not
        // an address, so callers go through GlobalLock to reach the template.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
        return h;
    }
    // Public so that a test can take the raw bytes and cut them short. head() patches the item
    // count in place at offset 8, so nothing may be put in front of the header.
    std::vector<uint8_t> bytes;

private:
    // Low byte first, as Windows stores its integers. dword() builds on this and so writes its low
    // word first.
    void word(WORD w) {
        bytes.push_back(static_cast<uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    void dword(DWORD d) {
        word(static_cast<WORD>(d & 0xFFFF));
        word(static_cast<WORD>(d >> 16));
    }
    // One word per UTF-16 unit and a closing zero word, so an empty text still takes two bytes.
    void text(const std::u16string& s) {
        for (char16_t c : s) word(static_cast<WORD>(c));
        word(0);
    }
    // Starts an item. Item headers have to begin on a multiple of four bytes, counted from the
    // start of the template, so the gap after the previous text is filled first. In the standard
    // template the title ends at byte 38, and the first item starts at 40.
    void head(DWORD style, short x, short y, short cx, short cy, WORD id) {
        while (bytes.size() % 4 != 0) bytes.push_back(0);
        // WS_CHILD and WS_VISIBLE are added here, so callers of item() pass the control's own
        // style bits alone.
        dword(style | WS_CHILD | WS_VISIBLE);
        dword(0);
        for (short v : {x, y, cx, cy}) word(static_cast<WORD>(v));
        word(id);
        // Byte 8 is the low byte of the item count, which follows the two 4-byte styles. The high
        // byte stays 0, so a template holds at most 255 items before the count wraps.
        ++bytes[8];
    }
    // Ends an item and returns the builder, so that calls to item() can be chained.
    TemplateBuilder& tail(const std::u16string& title) {
        text(title);
        word(0);  // no creation data
        return *this;
    }
};

// A static, an edit with a tab stop, OK (the default) and Cancel; the title
// holds characters beyond ASCII.
TemplateBuilder standard_template(DWORD extra_style = 0) {
    TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | extra_style, 10, 10, 180, 80, u"Gr\u00f6\u00dfe \u00e9");
    // The label has to stand directly before the edit, because its mnemonic, Alt+N, passes the
    // focus on to the next control that can take it.
    t.item(u"static", SS_LEFT, 5, 5, 60, 10, 100, u"&Name:");
    t.item(0x81, WS_TABSTOP | WS_BORDER, 70, 5, 100, 12, 101, u"caf\u00e9");
    t.item(0x80, WS_TABSTOP | BS_DEFPUSHBUTTON, 40, 50, 50, 14, IDOK, u"OK");
    t.item(u"Button", WS_TABSTOP | BS_PUSHBUTTON, 100, 50, 50, 14, IDCANCEL, u"Cancel");
    return t;
}

// The standard template's dialog as a script path, by its title.
const std::string kTitlePath = "\"Gr\xf6\xdf" "e \xe9\"";

// What the dialog procedure saw.
struct DialogLog {
    // The dialog procedure is a plain callback, so it shares this record with the tests through a
    // global. The flags are set by a test before the dialog opens, and the other fields are filled
    // while it runs.
    LPARAM init_param = 0;
    int init_focus_id = 0;
    std::vector<int> commands;
    bool focus_cancel_at_init = false;  // gives Cancel the focus and answers 0
    bool end_on_command = true;
    HBRUSH dialog_brush = nullptr;      // answered to WM_CTLCOLORDLG when set
    bool focus_default_on_activate = false;  // as a message dialog does
};
DialogLog g_log;

// Dialog procedure shared by the template dialogs. It answers FALSE for what it leaves to the
// dialog manager, and the flags in g_log choose how it departs from the plain behaviour.
INT_PTR CALLBACK test_dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            g_log.init_param = lparam;
            // wparam is the control that the dialog manager is about to focus, so the id shows its
            // choice before anything here can change it.
            g_log.init_focus_id = GetDlgCtrlID(reinterpret_cast<HWND>(wparam));
            if (g_log.focus_cancel_at_init) {
                SetFocus(GetDlgItem(hwnd, IDCANCEL));
                // FALSE says that the procedure has set the focus itself. With TRUE the dialog
                // manager would move it to the first tab stop again.
                return FALSE;
            }
            return TRUE;
        case WM_CTLCOLORDLG:
            // The brush is the direct result of this message, not a yes or no. A null brush reads
            // as "not handled" and leaves the default background.
            return reinterpret_cast<INT_PTR>(g_log.dialog_brush);
        case WM_ACTIVATE:
            if (g_log.focus_default_on_activate && LOWORD(wparam) != WA_INACTIVE) {
                // The answer carries the id in its low word and DC_HASDEFID in its high word. The
                // high word is checked first, since without that mark the low word names no
                // button.
                const LRESULT def = SendMessageA(hwnd, DM_GETDEFID, 0, 0);
                if (HIWORD(def) == DC_HASDEFID) SetFocus(GetDlgItem(hwnd, LOWORD(def)));
            }
            return FALSE;
        case WM_COMMAND:
            // The high word is the notification code. BN_CLICKED is 0, so clicks are logged
            // together with the IDOK and IDCANCEL commands that Enter and Escape produce, while an
            // edit's change notifications are left out.
            if (HIWORD(wparam) == BN_CLICKED) g_log.commands.push_back(LOWORD(wparam));
            if (g_log.end_on_command && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
                // The id becomes the result of the modal call, which is how run_modal() learns
                // which button ended the dialog.
                EndDialog(hwnd, LOWORD(wparam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

LRESULT CALLBACK dialogs_owner_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// A control that keeps Tab: it answers DLGC_WANTTAB and keeps the keys it gets.
std::vector<UINT> g_tab_keeper_keys;
// IsDialogMessage asks the focused control for its dialog code before it treats Tab as navigation.
// With DLGC_WANTTAB the key goes to the control, and TranslateMessage then adds a WM_CHAR for it.
// VK_TAB and '\t' are both 9.
LRESULT CALLBACK tab_keeper_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_GETDLGCODE) return DLGC_WANTTAB | DLGC_WANTCHARS;
    if ((message == WM_KEYDOWN || message == WM_CHAR) && wparam == (message == WM_KEYDOWN ? VK_TAB : '\t'))
        g_tab_keeper_keys.push_back(message);
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// Reads through the ANSI call, so the text comes back in the code page. Texts beyond 255 bytes are
// cut.
std::string text_of(HWND h) {
    char buffer[256] = {};
    GetWindowTextA(h, buffer, sizeof buffer);
    return buffer;
}

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first: the classes below are registered anew for each test, and
        // registering a name that already exists would return 0.
        winsys_test_reset();
        g_log = DialogLog{};
        g_tab_keeper_keys.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = dialogs_owner_proc;
        wc.lpszClassName = "DlgOwner";
        ASSERT_NE(RegisterClassA(&wc), 0);
        wc.lpfnWndProc = tab_keeper_proc;
        wc.lpszClassName = "TabKeeper";
        ASSERT_NE(RegisterClassA(&wc), 0);
        owner = CreateWindowExA(0, "DlgOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        // Lets the messages from creating the owner run out before a test begins its own steps.
        winsys::run_until_idle();
    }
    // The dialog the script acts on: the active window while it runs.
    static HWND dialog() { return GetActiveWindow(); }
    static int focus_id() { return GetDlgCtrlID(GetFocus()); }

    // Runs a template as a modal dialog and returns the id it ended with. The script has to be
    // queued before the call, because DialogBoxIndirectParamA does not return until the dialog has
    // ended. The block stays locked until then and is freed here.
    INT_PTR run_modal(const TemplateBuilder& t, const winsys::Script& script, LPARAM param = 0x1234) {
        HGLOBAL block = t.block();
        winsys::play(script);
        const INT_PTR result = DialogBoxIndirectParamA(nullptr, static_cast<LPCDLGTEMPLATE>(GlobalLock(block)), owner,
                                                       test_dialog_proc, param);
        GlobalUnlock(block);
        GlobalFree(block);
        // Steps left over would mean that the dialog ended earlier than the script expected.
        EXPECT_EQ(winsys::steps_left(), 0u);
        return result;
    }
    HWND owner = nullptr;
};

// ---- Modal template dialogs ---------------------------------------------------------------

TEST_F(Dialogs, AModalTemplateDialogStartsOnItsFirstTabStopWithItsOwnerDisabled) {
    // Starts as the opposite of what is expected below, so the test also fails if the scripted
    // check does not run.
    bool owner_enabled = true;
    std::string title, edit_text, label;
    const INT_PTR result = run_modal(standard_template(), winsys::Script().check([&] {
        owner_enabled = IsWindowEnabled(owner) != FALSE;
        title = text_of(dialog());
        edit_text = text_of(GetDlgItem(dialog(), 101));
        label = text_of(GetDlgItem(dialog(), 100));
        // The static comes first in the template but has no WS_TABSTOP, so the focus starts on the
        // edit.
        EXPECT_EQ(focus_id(), 101);
        char cls[32] = {};
        GetClassNameA(GetDlgItem(dialog(), 101), cls, sizeof cls);
        EXPECT_STREQ(cls, "Edit");
        GetClassNameA(dialog(), cls, sizeof cls);
        // "#32770" is the class name that Windows gives its own dialogs.
        EXPECT_STREQ(cls, "#32770");
        EXPECT_EQ(GetWindow(dialog(), GW_OWNER), owner);
    }).key(VK_ESCAPE));
    // Escape becomes a WM_COMMAND with IDCANCEL, which the dialog procedure passes to EndDialog.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(g_log.init_param, 0x1234);
    EXPECT_EQ(g_log.init_focus_id, 101);
    EXPECT_FALSE(owner_enabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // UTF-16 texts arrive in the code page.
    EXPECT_EQ(title, "Gr\xf6\xdf" "e \xe9");
    EXPECT_EQ(edit_text, "caf\xe9");
    EXPECT_EQ(label, "&Name:");
}

TEST_F(Dialogs, TabAndShiftTabGoRoundTheTabStops) {
    std::vector<int> seen;
    auto note = [&] { seen.push_back(focus_id()); };
    winsys::Script s;
    // The focus is noted before the first key and after each Tab: 101, OK, Cancel, then 101 again
    // by wrapping. Shift+Tab from 101 wraps back to Cancel and then reaches OK.
    s.check(note).key(VK_TAB).check(note).key(VK_TAB).check(note).key(VK_TAB).check(note);
    s.key(VK_TAB, winsys::kShift).check(note).key(VK_TAB, winsys::kShift).check(note).key(VK_ESCAPE);
    run_modal(standard_template(), s);
    // The static is no tab stop; the round wraps both ways.
    EXPECT_EQ(seen, (std::vector<int>{101, IDOK, IDCANCEL, 101, IDCANCEL, IDOK}));
}

TEST_F(Dialogs, EnterEscapeAndTheDefaultButtonEndTheDialog) {
    struct Case {
        const char* what;
        std::function<void(winsys::Script&)> steps;
        INT_PTR want;
    };
    // The focus starts in the edit. Two Tabs lead over OK to Cancel, so Enter there has to give
    // IDCANCEL although OK is the template's default button.
    const Case cases[] = {
        {"Enter in the edit presses the default button", [](winsys::Script& s) { s.key(VK_RETURN); }, IDOK},
        {"Escape means IDCANCEL", [](winsys::Script& s) { s.key(VK_ESCAPE); }, IDCANCEL},
        {"Enter on a focused push button presses it",
         [](winsys::Script& s) { s.key(VK_TAB).key(VK_TAB).key(VK_RETURN); }, IDCANCEL},
        {"a click on OK", [](winsys::Script& s) { s.click(kTitlePath + "/#1"); }, IDOK},
        {"the close box", [](winsys::Script& s) { s.close(kTitlePath); }, IDCANCEL},
        // A program's own template dialog is answered by its buttons' ids.
        {"answer_box IDOK presses OK", [](winsys::Script& s) { s.answer_box(IDOK); }, IDOK},
        {"answer_box IDCANCEL presses Cancel", [](winsys::Script& s) { s.answer_box(IDCANCEL); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so the log of the previous case is cleared here.
        g_log = DialogLog{};
        winsys::Script s;
        c.steps(s);
        EXPECT_EQ(run_modal(standard_template(), s), c.want);
    }
}

TEST_F(Dialogs, AnAnswerOfATemplateDialogNeedsAButtonOfItsId) {
    // Declared before the run, because the failure it is asked about below happens while the
    // dialog is open.
    WinsysFailures failures;
    // The edit (101) is no button: the step fails, and the harness ends the
    // dialog.
    run_modal(standard_template(), winsys::Script().answer_box(101));
    ASSERT_FALSE(failures.texts().empty());
    EXPECT_NE(failures.texts()[0].find("the dialog has no button 101"), std::string::npos) << failures.texts()[0];
}

TEST_F(Dialogs, SetDefIdMovesTheDefaultFrameAndEnter) {
    LRESULT before = 0, after = 0;
    DWORD ok_style = 0, cancel_style = 0;
    const INT_PTR result = run_modal(standard_template(), winsys::Script().check([&] {
        before = SendMessageA(dialog(), DM_GETDEFID, 0, 0);
        // Moves the default from OK to Cancel. Both the answer to DM_GETDEFID and the button
        // styles have to follow, because Enter goes by the id and the frame by the style.
        SendMessageA(dialog(), DM_SETDEFID, IDCANCEL, 0);
        after = SendMessageA(dialog(), DM_GETDEFID, 0, 0);
        ok_style = static_cast<DWORD>(GetWindowLongA(GetDlgItem(dialog(), IDOK), GWL_STYLE));
        cancel_style = static_cast<DWORD>(GetWindowLongA(GetDlgItem(dialog(), IDCANCEL), GWL_STYLE));
    }).key(VK_RETURN));
    EXPECT_EQ(before, MAKELONG(IDOK, DC_HASDEFID));
    EXPECT_EQ(after, MAKELONG(IDCANCEL, DC_HASDEFID));
    // The button type is a number in the low bits of the style, not a flag, so the mask has to
    // remove WS_TABSTOP and the like before the comparison.
    EXPECT_EQ(ok_style & BS_TYPEMASK, BS_PUSHBUTTON);
    EXPECT_EQ(cancel_style & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(Dialogs, ALabelsMnemonicMovesTheFocusToTheControlAfterIt) {
    int focus = 0;
    // Tab moves the focus to OK first. Without it the focus would already be on 101, and the
    // mnemonic would prove nothing.
    run_modal(standard_template(), winsys::Script()
                                       .key(VK_TAB)
                                       .key('N', winsys::kAlt)
                                       .check([&] { focus = focus_id(); })
                                       .key(VK_ESCAPE));
    EXPECT_EQ(focus, 101);
}

TEST_F(Dialogs, AProcedureThatSetsTheFocusAndAnswersZeroKeepsIt) {
    g_log.focus_cancel_at_init = true;
    int focus = 0;
    run_modal(standard_template(), winsys::Script().check([&] { focus = focus_id(); }).key(VK_ESCAPE));
    EXPECT_EQ(focus, IDCANCEL);
}

TEST_F(Dialogs, AProcedureThatFocusesTheDefaultButtonOnActivationKeepsThatFocus) {
    // WM_INITDIALOG is still answered with TRUE, so the dialog manager has its own choice, the
    // edit. The focus must nevertheless end on OK, the button named by DM_GETDEFID.
    g_log.focus_default_on_activate = true;
    int focus = 0;
    run_modal(standard_template(), winsys::Script().check([&] { focus = focus_id(); }).key(VK_ESCAPE));
    EXPECT_EQ(focus, IDOK);
}

TEST_F(Dialogs, TheBackgroundIsTheBrushAnsweredToCtlColorDlg) {
    g_log.dialog_brush = CreateSolidBrush(RGB(200, 10, 10));
    COLORREF fill = CLR_INVALID;
    run_modal(standard_template(), winsys::Script().check([&] {
        RECT r{};
        GetClientRect(dialog(), &r);
        // Three pixels in from the bottom right corner is clear of the items. The dialog is 180 by
        // 80 units, and its items reach no further than 170 across and 64 down.
        fill = winsys::fill_at(dialog(), {r.right - 3, r.bottom - 3});
    }).key(VK_ESCAPE));
    EXPECT_EQ(fill, RGB(200, 10, 10));
    // The dialog paints with this brush, so it may go just after run_modal() has returned.
    DeleteObject(g_log.dialog_brush);
}

TEST_F(Dialogs, AControlThatWantsTabKeepsIt) {
    TemplateBuilder t = standard_template();
    // Appended after Cancel, so it is the last tab stop, and three Tabs from the edit reach it.
    t.item(u"TabKeeper", WS_TABSTOP, 5, 30, 40, 12, 102, u"");
    int focus_after = 0;
    run_modal(t, winsys::Script()
                     .key(VK_TAB).key(VK_TAB).key(VK_TAB)  // edit -> OK -> Cancel -> the keeper
                     .check([&] { EXPECT_EQ(focus_id(), 102); })
                     .key(VK_TAB)
                     .check([&] { focus_after = focus_id(); })
                     .key(VK_ESCAPE));
    EXPECT_EQ(focus_after, 102);
    // The first three Tabs went to other controls, so the single Tab pressed here accounts for
    // both messages: the key itself and the character made from it.
    EXPECT_EQ(g_tab_keeper_keys, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR}));
}

TEST_F(Dialogs, TheItemHelpersReachTheItemsById) {
    TemplateBuilder t = standard_template();
    t.item(0x80, WS_TABSTOP | BS_AUTOCHECKBOX, 5, 30, 60, 12, 103, u"Check");
    run_modal(t, winsys::Script().check([&] {
        HWND d = dialog();
        EXPECT_TRUE(SetDlgItemTextA(d, 101, "hello"));
        char buffer[16] = {};
        // The count leaves out the closing zero: 5 for "hello".
        EXPECT_EQ(GetDlgItemTextA(d, 101, buffer, sizeof buffer), 5u);
        EXPECT_STREQ(buffer, "hello");
        EXPECT_EQ(SendDlgItemMessageA(d, 101, WM_GETTEXTLENGTH, 0, 0), 5);
        EXPECT_EQ(IsDlgButtonChecked(d, 103), BST_UNCHECKED);
        EXPECT_TRUE(CheckDlgButton(d, 103, BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(d, 103), BST_CHECKED);
        EXPECT_FALSE(SetDlgItemTextA(d, 999, "x"));
        // The checkbox is the last tab stop. Going forward from Cancel finds it directly, while
        // going back from the edit, the first one, has to wrap round to it.
        EXPECT_EQ(GetNextDlgTabItem(d, GetDlgItem(d, IDCANCEL), FALSE), GetDlgItem(d, 103));
        EXPECT_EQ(GetNextDlgTabItem(d, GetDlgItem(d, 101), TRUE), GetDlgItem(d, 103));
    }).key(VK_ESCAPE));
}

// ---- Modeless dialogs ------------------------------------------------------------------------

TEST_F(Dialogs, AModelessDialogRunsInTheProgramsOwnLoop) {
    // EndDialog does not destroy a modeless dialog, so the procedure just logs the command, and
    // the test destroys the window itself at the end.
    g_log.end_on_command = false;
    // CreateDialogIndirectParamA shows the window just when the template carries WS_VISIBLE.
    HGLOBAL block = standard_template(WS_VISIBLE).block();
    HWND d = CreateDialogIndirectParamA(nullptr, static_cast<LPCDLGTEMPLATE>(GlobalLock(block)), owner,
                                        test_dialog_proc, 7);
    // The template is read during creation, so the block can go before the dialog does.
    GlobalUnlock(block);
    GlobalFree(block);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(IsWindowVisible(d));
    EXPECT_TRUE(IsWindowEnabled(owner));  // modeless: the owner stays usable
    EXPECT_EQ(g_log.init_param, 7);
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 101));
    // The last step posts WM_QUIT, which makes GetMessageA return 0. Without it the loop below
    // would wait for ever.
    winsys::play(winsys::Script().key(VK_TAB).key(VK_RETURN).check([] { PostQuitMessage(0); }));
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        // A message that IsDialogMessageA has handled is already dispatched. Passing it on as well
        // would deliver it twice.
        if (!IsDialogMessageA(d, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Tab went to OK, whose Enter pressed it.
    EXPECT_EQ(g_log.commands, (std::vector<int>{IDOK}));
    EXPECT_TRUE(DestroyWindow(d));
}

// ---- Dialog units ----------------------------------------------------------------------------

TEST_F(Dialogs, ItemsSizedFromPixelsWithTheBaseUnitsComeOutAtThosePixels) {
    // The low word is the average character width and the high word the height of the system font.
    // A horizontal dialog unit is a quarter of the width, a vertical one an eighth of the height.
    const LONG units = GetDialogBaseUnits();
    const int ux = LOWORD(units), uy = HIWORD(units);
    ASSERT_GT(ux, 0);
    ASSERT_GT(uy, 0);
    // Pixel rectangles, turned into dialog units as a program does it:
    // positions rounded down, sizes rounded up.
    const RECT pixels[] = {{18, 20, 50, 52}, {68, 25, 300, 41}, {100, 90, 175, 118}};
    // With base units of 8 by 16, for example, a top of 25 pixels becomes 12 units, which is 24
    // pixels, and a width of 75 becomes 38 units, which is 76. So an item may start a little early
    // but is not made too narrow.
    auto down_x = [&](int px) { return static_cast<short>(px * 4 / ux); };
    auto down_y = [&](int px) { return static_cast<short>(px * 8 / uy); };
    auto up_x = [&](int px) { return static_cast<short>((px * 4 + ux - 1) / ux); };
    auto up_y = [&](int px) { return static_cast<short>((px * 8 + uy - 1) / uy); };
    TemplateBuilder t(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, down_x(420), down_y(200), u"units");
    WORD id = 200;
    for (const RECT& r : pixels)
        t.item(0x82, SS_LEFT, down_x(r.left), down_y(r.top), up_x(r.right - r.left), up_y(r.bottom - r.top), id++, u"x");
    HGLOBAL block = t.block();
    HWND d = CreateDialogIndirectParamA(nullptr, static_cast<LPCDLGTEMPLATE>(GlobalLock(block)), owner,
                                        test_dialog_proc, 0);
    GlobalUnlock(block);
    GlobalFree(block);
    ASSERT_NE(d, nullptr);
    // The ids start over so that the items are visited in the order in which they were added.
    id = 200;
    for (const RECT& want : pixels) {
        SCOPED_TRACE(id);
        HWND item = GetDlgItem(d, id++);
        RECT r{};
        GetWindowRect(item, &r);
        // A RECT is laid out as two POINTs, so a count of 2 turns both corners from screen to
        // client coordinates.
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
        // Rounding moves an edge by about one dialog unit, a fraction of ux or uy, so a whole base
        // unit is a generous bound.
        EXPECT_LE(std::abs(r.left - want.left), ux);
        EXPECT_LE(std::abs(r.top - want.top), uy);
        EXPECT_LE(std::abs((r.right - r.left) - (want.right - want.left)), ux);
        EXPECT_LE(std::abs((r.bottom - r.top) - (want.bottom - want.top)), uy);
    }
    // MapDialogRect converts with the same units.
    RECT r{4, 8, 40, 16};
    ASSERT_TRUE(MapDialogRect(d, &r));
    EXPECT_EQ(r.left, ux);
    EXPECT_EQ(r.top, uy);
    // 40 horizontal units are 40 * ux / 4, and 16 vertical ones are 16 * uy / 8.
    EXPECT_EQ(r.right, 10 * ux);
    EXPECT_EQ(r.bottom, 2 * uy);
    DestroyWindow(d);
}

TEST_F(Dialogs, ADialogFontSetsTheUnitsAndReachesTheItems) {
    TemplateBuilder t(WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 200, 100, u"font", 20, u"Arial");
    t.item(0x81, WS_TABSTOP, 4, 8, 40, 16, 101, u"");
    HGLOBAL block = t.block();
    HWND d = CreateDialogIndirectParamA(nullptr, static_cast<LPCDLGTEMPLATE>(GlobalLock(block)), owner,
                                        test_dialog_proc, 0);
    GlobalUnlock(block);
    GlobalFree(block);
    ASSERT_NE(d, nullptr);
    auto font = reinterpret_cast<HFONT>(SendDlgItemMessageA(d, 101, WM_GETFONT, 0, 0));
    // A control that still uses the system font answers WM_GETFONT with null, so a handle shows
    // that the dialog's font was sent to the item.
    ASSERT_NE(font, nullptr);
    LOGFONTA lf{};
    ASSERT_GT(GetObjectA(font, sizeof lf, &lf), 0);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    // 20 points at 96 dots per inch are 26.67 pixels, which MulDiv rounds to 27. The minus sign
    // asks for that height for the characters, without the internal leading.
    EXPECT_EQ(lf.lfHeight, -MulDiv(20, 96, 72));
    // A 20-point font's units are larger than the system font's.
    RECT units{0, 0, 4, 8};
    ASSERT_TRUE(MapDialogRect(d, &units));
    EXPECT_GT(units.right, LOWORD(GetDialogBaseUnits()));
    EXPECT_GT(units.bottom, HIWORD(GetDialogBaseUnits()));
    RECT item{};
    GetWindowRect(GetDlgItem(d, 101), &item);
    EXPECT_EQ(item.right - item.left, 10 * units.right);
    EXPECT_EQ(item.bottom - item.top, 2 * units.bottom);
    DestroyWindow(d);
}

// ---- Damaged templates -----------------------------------------------------------------------

TEST_F(Dialogs, ATemplateCutShortMakesNoDialog) {
    const std::vector<uint8_t> whole = standard_template().bytes;
    struct Case {
        const char* what;
        size_t keep;
    };
    // The whole template is 204 bytes long. The title fills bytes 22 to 37, so 24 keeps one
    // character of it. Cutting 40 bytes leaves 164, inside Cancel's header, which starts at 156.
    // The last case loses half of the final creation-data word.
    const Case cases[] = {
        {"inside the header", 10},
        {"inside the title", 24},
        {"inside an item's header", whole.size() - 40},
        {"one byte short of the end", whole.size() - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The block is exactly as long as the part that is kept, so the rest of the template does
        // not lie behind the cut.
        HGLOBAL block = GlobalAlloc(GMEM_FIXED, c.keep);
        std::memcpy(GlobalLock(block), whole.data(), c.keep);
        EXPECT_EQ(CreateDialogIndirectParamA(nullptr, static_cast<LPCDLGTEMPLATE>(GlobalLock(block)), owner,
                                             test_dialog_proc, 0),
                  nullptr);
        // Two unlocks, because the block was locked twice: once for the copy and once for the
        // call.
        GlobalUnlock(block);
        GlobalUnlock(block);
        GlobalFree(block);
    }
    // An unknown class fails the dialog too.
    TemplateBuilder t = standard_template();
    // The unknown class comes after four good items, so the failure happens late in the creation
    // of the dialog. The modal call reports it as -1, which is no button id.
    t.item(u"NoSuchClass", 0, 0, 0, 10, 10, 300, u"");
    HGLOBAL block = t.block();
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, static_cast<LPCDLGTEMPLATE>(GlobalLock(block)), owner, test_dialog_proc, 0),
              -1);
    GlobalUnlock(block);
    GlobalFree(block);
    // A modal call disables its owner, and a failed one must not leave it that way.
    EXPECT_TRUE(IsWindowEnabled(owner));
}

// ---- Message boxes ---------------------------------------------------------------------------

TEST_F(Dialogs, TheConstantsAreWin32s) {
    // The values are written out as numbers, since tests that use the same names on both sides
    // would still pass if a constant were wrong.
    EXPECT_EQ(MB_OK, 0u);
    EXPECT_EQ(MB_ICONERROR, 0x10u);
    EXPECT_EQ(MB_ICONWARNING, 0x30u);
    EXPECT_EQ(MB_ICONINFORMATION, 0x40u);
    EXPECT_EQ(MB_ICONQUESTION | MB_YESNO, 0x24u);
    EXPECT_EQ(IDYES, 6);
    EXPECT_EQ(IDNO, 7);
    EXPECT_EQ(chx1, 1040);
    EXPECT_EQ(cmb1, 1136);
    EXPECT_EQ(edt1, 1152);
}

TEST_F(Dialogs, MessageBoxesAreAnsweredByKeysClicksAndTheScript) {
    struct Case {
        const char* what;
        UINT type;
        std::function<void(winsys::Script&)> steps;
        int want;
    };
    // Declared before the table because the step of one case captures it by reference.
    bool still_open = false;
    // The key cases depend on where the focus starts: on the first button, or on the second with
    // MB_DEFBUTTON2. From No, Right has to pass over the icon and text to reach Yes. "#4" in the
    // click path is IDRETRY.
    const Case cases[] = {
        {"Enter on the second default", MB_YESNO | MB_DEFBUTTON2, [](winsys::Script& s) { s.key(VK_RETURN); }, IDNO},
        {"answer_box", MB_YESNO, [](winsys::Script& s) { s.answer_box(IDYES); }, IDYES},
        {"Escape with Cancel", MB_OKCANCEL, [](winsys::Script& s) { s.key(VK_ESCAPE); }, IDCANCEL},
        {"Escape with OK alone", MB_OK, [](winsys::Script& s) { s.key(VK_ESCAPE); }, IDOK},
        {"Yes/No stays open on Escape", MB_YESNO,
         [&](winsys::Script& s) {
             // A Yes/No box has no Cancel button for Escape to press, so the box must still be the
             // active window here. The answer that follows then closes it.
             s.key(VK_ESCAPE).check([&] { still_open = IsWindowVisible(GetActiveWindow()) && GetActiveWindow() != owner; });
             s.answer_box(IDNO);
         },
         IDNO},
        {"a click on Retry", MB_RETRYCANCEL, [](winsys::Script& s) { s.click("\"Question\"/#4"); }, IDRETRY},
        {"Tab then Space", MB_YESNOCANCEL, [](winsys::Script& s) { s.key(VK_TAB).key(VK_SPACE); }, IDNO},
        {"Right then Enter", MB_YESNO, [](winsys::Script& s) { s.key(VK_RIGHT).key(VK_RETURN); }, IDNO},
        {"Right past the last button wraps over the icon and text", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
         [](winsys::Script& s) { s.key(VK_RIGHT).key(VK_RETURN); }, IDYES},
        {"the mnemonic of No", MB_YESNO, [](winsys::Script& s) { s.type("n"); }, IDNO},
        {"the mnemonic of Retry with Alt", MB_ABORTRETRYIGNORE, [](winsys::Script& s) { s.key('R', winsys::kAlt); },
         IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        winsys::Script s;
        c.steps(s);
        // Queued first, because MessageBoxA returns just when the box has been answered.
        winsys::play(s);
        EXPECT_EQ(MessageBoxA(owner, "Save the changes?", "Question", c.type), c.want);
        EXPECT_EQ(winsys::steps_left(), 0u);
    }
    EXPECT_TRUE(still_open);
    const auto& boxes = winsys::message_boxes();
    // The log holds one entry for each call, in order, so boxes[0] belongs to the first case.
    ASSERT_EQ(boxes.size(), std::size(cases));
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].text, "Save the changes?");
    EXPECT_EQ(boxes[0].caption, "Question");
    EXPECT_EQ(boxes[0].type, MB_YESNO | MB_DEFBUTTON2);
    EXPECT_EQ(boxes[0].answer, IDNO);
}

TEST_F(Dialogs, AMessageBoxDisablesItsOwnerAndShowsItsIconAndText) {
    bool owner_enabled = true;
    HICON icon = nullptr;
    bool drew_icon = false, drew_text = false;
    std::string caption;
    winsys::play(winsys::Script()
                     .check([&] {
                         HWND box = GetActiveWindow();
                         owner_enabled = IsWindowEnabled(owner) != FALSE;
                         caption = text_of(box);
                         HWND icon_item = winsys::find(box, "Static", std::string_view(""));
                         // The static's type is a number in the low bits, so it is masked and
                         // compared whole. The loop also meets the buttons, but a push button's
                         // type is 0 or 1 and does not match SS_ICON, which is 3.
                         for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
                             if ((GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) icon_item = c;
                         icon = reinterpret_cast<HICON>(SendMessageA(icon_item, STM_GETICON, 0, 0));
                         for (const auto& call : winsys::paint_log(icon_item)) drew_icon = drew_icon || call.what == "icon";
                         // The text may be drawn by any of the children, so one match among them
                         // is enough.
                         for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
                             drew_text = drew_text || winsys::drew_text(c, "Disk full");
                     })
                     .answer_box(IDOK));
    EXPECT_EQ(MessageBoxA(owner, "Disk full", nullptr, MB_OK | MB_ICONWARNING), IDOK);
    EXPECT_FALSE(owner_enabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // System icons loaded with a null instance are shared, so the same icon has the same handle.
    EXPECT_EQ(icon, LoadIconA(nullptr, IDI_EXCLAMATION));
    EXPECT_TRUE(drew_icon);
    EXPECT_TRUE(drew_text);
    EXPECT_EQ(caption, "Error");  // no caption given
}

// A long text wraps at 400 pixels on a wide screen; on a narrow one it wraps
// narrower, so that the box with its caption lies wholly on the screen.
TEST_F(Dialogs, AMessageBoxWithALongTextFitsTheScreen) {
    const std::string text =
        "There is nothing to close: F3 selects the customer whose number is typed, and F7 closes it again.";
    // The first width leaves ample room for 400-pixel lines, the second hardly any beside the icon
    // and margins, and the third is narrower than such a line.
    for (const int screen_width : {1024, 420, 300}) {
        SCOPED_TRACE(screen_width);
        winsys::WorldOptions options;
        options.width = screen_width;
        options.height = 260;
        // Starts over with a new screen size. The owner from SetUp belongs to the state before the
        // reset, so the box below is opened without one.
        winsys_test_reset(options);
        RECT box{}, label{};
        int needed = 0;
        winsys::play(winsys::Script()
                         .check([&] {
                             HWND dialog = GetActiveWindow();
                             GetWindowRect(dialog, &box);
                             // The text item has the id -1 that static items commonly carry, which
                             // is 0xFFFF in the template's 16-bit field.
                             HWND item = GetDlgItem(dialog, 0xFFFF);
                             GetWindowRect(item, &label);
                             HDC dc = GetDC(item);
                             // DrawTextA measures with the font selected in the device context, so
                             // the item's own font has to go in first. The old one is put back
                             // before the context is released.
                             HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(item, WM_GETFONT, 0, 0)));
                             // The width is fixed to that of the label. With DT_CALCRECT and
                             // DT_WORDBREAK, DrawTextA then extends the bottom to the height that
                             // the wrapped text needs.
                             RECT need{0, 0, label.right - label.left, 0};
                             DrawTextA(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
                             SelectObject(dc, old);
                             ReleaseDC(item, dc);
                             needed = need.bottom;
                         })
                         .answer_box(IDOK));
        EXPECT_EQ(MessageBoxA(nullptr, text.c_str(), "Message", MB_OK | MB_ICONINFORMATION), IDOK);
        EXPECT_GE(box.left, 0);
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.right, screen_width);
        EXPECT_LE(box.bottom, 260);
        EXPECT_GE(label.bottom - label.top, needed) << "every line of the text shows";
        if (screen_width == 1024) {
            // Lines break between words, so the label may come out a little under 400 pixels.
            EXPECT_GE(label.right - label.left, 390) << "the wide screen keeps the 400-pixel lines";
        }
    }
}

TEST_F(Dialogs, AnAnswerThatFitsNoOpenBoxFailsTheStep) {
    WinsysFailures failures;
    // The first step fails, so the second, which would fit the box, is not played. The "2" in the
    // expected text is IDCANCEL.
    winsys::play(winsys::Script().answer_box(IDCANCEL).answer_box(IDNO));
    // A Yes/No box has no Cancel: the step fails and the script stops, so the
    // box is left to the harness, which closes it as a user would.
    MessageBoxA(nullptr, "Quit?", "Quit", MB_YESNO);
    ASSERT_FALSE(failures.texts().empty());
    EXPECT_NE(failures.texts()[0].find("no button 2"), std::string::npos);
    // With no box open at all, the step fails too.
    WinsysFailures more;
    EXPECT_FALSE(winsys::run_script(winsys::Script().answer_box(IDOK)));
    ASSERT_FALSE(more.texts().empty());
    EXPECT_NE(more.texts()[0].find("no message box is open"), std::string::npos);
}

TEST_F(Dialogs, TheTextFormReadsTheAnswerSteps) {
    struct Case {
        const char* line;
        winsys::StepKind kind;
        std::string text;
        // Holds the button id for answer_box and the error code for answer_print error. It is 0
        // for the other steps.
        int answer;
        bool cancel;
        std::vector<int> clicks;
    };
    // The path is escaped twice, once for C++ and once for the script, so four backslashes here
    // are two in the script line and one in the parsed text.
    const Case good[] = {
        {"answer_box IDYES", winsys::StepKind::answer_box, "", IDYES, false, {}},
        {"answer_box 7", winsys::StepKind::answer_box, "", IDNO, false, {}},
        {"answer_file \"C:\\\\data\\\\cust.lib\" click 16 click 32", winsys::StepKind::answer_file,
         "C:\\data\\cust.lib", 0, false, {16, 32}},
        {"answer_file cancel", winsys::StepKind::answer_file, "", 0, true, {}},
        {"answer_folder \"/tmp/out\"", winsys::StepKind::answer_folder, "/tmp/out", 0, false, {}},
        {"answer_print \"second printer\"", winsys::StepKind::answer_print, "second printer", 0, false, {}},
        {"answer_print cancel", winsys::StepKind::answer_print, "", 0, true, {}},
        {"answer_print error PDERR_NODEFAULTPRN", winsys::StepKind::answer_print, "", 0x1008, false, {}},
    };
    for (const Case& c : good) {
        SCOPED_TRACE(c.line);
        winsys::Script s;
        std::string error;
        ASSERT_TRUE(winsys::parse_script(c.line, &s, &error)) << error;
        // Has to stop the test on a mismatch, because the checks below index the first step.
        ASSERT_EQ(s.steps.size(), 1u);
        EXPECT_EQ(s.steps[0].kind, c.kind);
        EXPECT_EQ(s.steps[0].text, c.text);
        EXPECT_EQ(s.steps[0].answer, c.answer);
        EXPECT_EQ(s.steps[0].cancel, c.cancel);
        EXPECT_EQ(s.steps[0].clicks, c.clicks);
    }
    // Covers a missing argument, an unknown name, the id 0, a path without quotes or with nothing
    // in them, extra words after a complete step, and an unknown step.
    const char* bad[] = {
        "answer_box", "answer_box IDMAYBE", "answer_box 0", "answer_file", "answer_file path", "answer_file \"\"",
        "answer_file cancel click", "answer_file cancel press 16", "answer_folder cancel extra",
        "answer_print error", "answer_print error PDERR_NOSUCH", "answer_print \"p\" more", "answer_nothing",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        winsys::Script s;
        std::string error;
        EXPECT_FALSE(winsys::parse_script(line, &s, &error));
        EXPECT_NE(error.find("line 1"), std::string::npos);
    }
}

}  // namespace
