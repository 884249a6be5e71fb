// The standard controls "Button", "Static" and "Edit": what the user does to
// them, what their parent hears, and how they draw (paint log and pixels).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/winsys_harness.h"

namespace {

// The two halves of a WM_COMMAND wparam: the control's id from the low word and the notification
// code from the high word.
struct Notice {
    int id;
    int code;
};

// Copied out of the DRAWITEMSTRUCT, because that structure is the sender's and is valid only while
// WM_DRAWITEM is being handled.
struct DrawItem {
    UINT action;
    UINT state;
    RECT rect;
};

// What the parent heard, and how it answers.
std::vector<Notice> g_notices;
// These globals link the window procedure with the tests: a test sets the answers, the procedure
// records what it heard. start puts them back, so a test sets its answers after the fixture is up.
std::vector<DrawItem> g_draw_items;
HBRUSH g_brush = nullptr;           // answered to every WM_CTLCOLOR* when set
// CLR_INVALID means that the colour is left alone. A colour set here takes effect only together
// with g_brush, because the procedure leaves the colour messages to the default when there is no
// brush.
COLORREF g_text_colour = CLR_INVALID;
bool g_check_on_click = false;      // answers BN_CLICKED with BM_SETCHECK

// Plays the parent for the controls under test. Notifications and draw requests are recorded in
// the order they arrive, and colour requests are answered from the globals.
LRESULT CALLBACK controls_parent_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND:
            g_notices.push_back({LOWORD(wparam), HIWORD(wparam)});
            // The mark is set while the button is still inside its BN_CLICKED notification, as a
            // program with a BS_CHECKBOX does it. lparam holds the handle of the control that sent
            // the command.
            if (g_check_on_click && HIWORD(wparam) == BN_CLICKED)
                SendMessageA(reinterpret_cast<HWND>(lparam), BM_SETCHECK, BST_CHECKED, 0);
            return 0;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
            g_draw_items.push_back({item->itemAction, item->itemState, item->rcItem});
            return TRUE;
        }
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
            if (g_brush == nullptr) break;
            // For the colour messages wparam is the DC the control is about to draw with, so the
            // colour has to be set on it before the brush is returned.
            if (g_text_colour != CLR_INVALID) SetTextColor(reinterpret_cast<HDC>(wparam), g_text_colour);
            return reinterpret_cast<LRESULT>(g_brush);
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

class Controls : public ::testing::Test {
protected:
    void SetUp() override { start({}); }
    // The brush belongs to the fixture from the moment a test assigns it, so tests create one and
    // do not delete it.
    void TearDown() override {
        if (g_brush != nullptr) DeleteObject(g_brush);
        g_brush = nullptr;
    }
    // SetUp calls this with default options, and a test that needs a memory limit calls it again
    // with its own. The second call resets the harness and makes a new parent, so no handle from
    // before may be used. Call it before setting g_brush, since it only forgets that handle.
    void start(const winsys::WorldOptions& options) {
        winsys_test_reset(options);
        g_notices.clear();
        g_draw_items.clear();
        g_brush = nullptr;
        g_text_colour = CLR_INVALID;
        g_check_on_click = false;
        WNDCLASSA wc{};
        wc.lpfnWndProc = controls_parent_proc;
        wc.lpszClassName = "CtlParent";
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        ASSERT_NE(RegisterClassA(&wc), 0);
        parent = CreateWindowExA(0, "CtlParent", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        winsys::run_until_idle();
    }
    // Creates a child of parent and runs until idle, so its first painting and its creation
    // messages are over before the test goes on. The rectangle is given as edges and turned into a
    // size: the default {10, 10, 110, 40} becomes 100 by 30.
    HWND make(const char* cls, const char* text, DWORD style, int id, RECT r = {10, 10, 110, 40}) {
        HWND h = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                                 nullptr);
        // ASSERT_NE returns without a value and cannot be used in a function that returns a
        // handle, so a failure is recorded here and the null is returned.
        EXPECT_NE(h, nullptr);
        winsys::run_until_idle();
        return h;
    }
    // The codes one control has sent since g_notices was last cleared, in order. Tests compare the
    // whole vector, which catches a wrong order as well as an extra notification.
    std::vector<int> codes(int id) const {
        std::vector<int> out;
        for (const Notice& n : g_notices)
            if (n.id == id) out.push_back(n.code);
        return out;
    }
    int count(int id, int code) const {
        int n = 0;
        // The comparison gives 0 or 1, so the sum is the number of matching entries.
        for (const Notice& x : g_notices) n += x.id == id && x.code == code;
        return n;
    }
    static std::string text_of(HWND h) {
        char buffer[256] = {};
        GetWindowTextA(h, buffer, sizeof buffer);
        return buffer;
    }
    // Picks the entries of one kind, such as "text", "fill" or "frame", from the window's paint
    // log and keeps their order.
    static std::vector<winsys::PaintCall> calls(HWND h, const std::string& what) {
        std::vector<winsys::PaintCall> out;
        for (const auto& c : winsys::paint_log(h))
            if (c.what == what) out.push_back(c);
        return out;
    }
    // Repaints the window whole and runs until idle; its paint log then holds that painting.
    static void repaint(HWND h) {
        InvalidateRect(h, nullptr, TRUE);
        winsys::run_until_idle();
    }
    HWND parent = nullptr;
};

// ---- Classes and constants ---------------------------------------------------------------

TEST_F(Controls, ConstantsAndClassNamesAreWin32s) {
    EXPECT_EQ(EN_UPDATE, 1024);
    EXPECT_EQ(EN_ERRSPACE, 0x500);
    const struct {
        const char* asked;
        const char* spelled;
    } cases[] = {{"BUTTON", "Button"}, {"static", "Static"}, {"eDiT", "Edit"}};
    // Class names are matched without regard to case, but GetClassNameA returns the registered
    // spelling. Asking for "eDiT" must therefore give "Edit".
    for (const auto& c : cases) {
        HWND h = make(c.asked, "", 0, 1);
        ASSERT_NE(h, nullptr) << c.asked;
        char name[32] = {};
        GetClassNameA(h, name, sizeof name);
        EXPECT_STREQ(name, c.spelled);
        // The first four characters are what a combo box's edit child is found by.
        EXPECT_EQ(std::string(name).substr(0, 4), std::string(c.spelled).substr(0, 4));
        DestroyWindow(h);
    }
}

// A subclass sees the control's messages and hands them on to the system procedure.
WNDPROC g_old_proc = nullptr;
std::vector<UINT> g_subclass_seen;
// Records each message before deciding on it, so a swallowed character is in the list as well. The
// rest goes to the procedure that SetWindowLongPtrA returned.
LRESULT CALLBACK subclass_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    g_subclass_seen.push_back(message);
    if (message == WM_CHAR && wparam == 'x') return 0;  // the subclass swallows x
    return CallWindowProcA(g_old_proc, hwnd, message, wparam, lparam);
}

TEST_F(Controls, SystemClassesCanBeSubclassed) {
    HWND edit = make("Edit", "", WS_BORDER, 5);
    g_subclass_seen.clear();
    g_old_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc)));
    ASSERT_NE(g_old_proc, nullptr);
    WNDCLASSA info{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "EDIT", &info));
    // The procedure replaced on the window is the same one the class reports, so a subclass and a
    // superclass call the same code.
    EXPECT_EQ(info.lpfnWndProc, g_old_proc) << "the class procedure, for superclasses";
    SetFocus(edit);
    ASSERT_TRUE(winsys::run_script(winsys::Script().type("axb")));
    // All three characters are typed, but the x is stopped in subclass_proc and never reaches the
    // edit field, which leaves "ab".
    EXPECT_EQ(text_of(edit), "ab");
    EXPECT_NE(std::find(g_subclass_seen.begin(), g_subclass_seen.end(), WM_CHAR), g_subclass_seen.end());
}

// A superclass of "Edit" that answers WM_CREATE itself.
WNDPROC g_edit_class_proc = nullptr;
// WM_CREATE is answered here and not passed on. The edit field must therefore be able to set
// itself up without having seen that message.
LRESULT CALLBACK superclass_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) return 0;
    return CallWindowProcA(g_edit_class_proc, hwnd, message, wparam, lparam);
}

TEST_F(Controls, SuperclassOfEditWorksWithoutPassingOnCreation) {
    WNDCLASSA wc{};
    // The system class is copied whole and then altered, so the new class keeps its other
    // settings, such as the extra window bytes the original procedure may rely on.
    ASSERT_TRUE(GetClassInfoA(nullptr, "Edit", &wc));
    g_edit_class_proc = wc.lpfnWndProc;
    wc.lpfnWndProc = superclass_proc;
    wc.lpszClassName = "MyEdit";
    wc.hInstance = nullptr;
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND e = make("MyEdit", "ab", WS_BORDER, 6);
    // These two queries depend on the control's internal state: the first line starts at 0 and
    // there is one line. They would fail if the state were built only in WM_CREATE.
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 0, 0), 0);
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 1);
    SetFocus(e);
    // Puts the caret behind "ab", so that the typed c is appended and gives "abc".
    SendMessageA(e, EM_SETSEL, 2, 2);
    ASSERT_TRUE(winsys::run_script(winsys::Script().type("c")));
    EXPECT_EQ(text_of(e), "abc");
}

// ---- Buttons ---------------------------------------------------------------------------

TEST_F(Controls, ButtonClicksAsATable) {
    // The ways to operate a button. The first three are played as input by the script; bm_click
    // sends the message directly.
    enum class Act { click, press_in_release_out, space, bm_click };
    const struct {
        const char* what;
        DWORD style;
        Act act;
        bool parent_checks;
        int clicks;
        LRESULT check_after;
    } cases[] = {
        {"press and release inside", BS_PUSHBUTTON, Act::click, false, 1, 0},
        {"release outside", BS_PUSHBUTTON, Act::press_in_release_out, false, 0, 0},
        {"Space", BS_PUSHBUTTON, Act::space, false, 1, 0},
        {"BM_CLICK", BS_PUSHBUTTON, Act::bm_click, false, 1, 0},
        {"check box left to itself", BS_CHECKBOX, Act::click, false, 1, BST_UNCHECKED},
        {"check box checked by its parent", BS_CHECKBOX, Act::click, true, 1, BST_CHECKED},
        {"automatic check box", BS_AUTOCHECKBOX, Act::space, false, 1, BST_CHECKED},
        {"automatic radio button", BS_AUTORADIOBUTTON, Act::bm_click, false, 1, BST_CHECKED},
    };
    // A new id for each row keeps its notifications apart from those of the buttons made before
    // it.
    int id = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        HWND b = make("Button", "Go", c.style | WS_TABSTOP, id);
        g_notices.clear();
        g_check_on_click = c.parent_checks;
        winsys::Script script;
        switch (c.act) {
            case Act::click: script.click(b); break;
            // The button covers 10 to 110 by 10 to 40 in the parent, so the point 300, 300 is well
            // outside it. The release must end the press without a BN_CLICKED.
            case Act::press_in_release_out: script.press(b).release(winsys::Where(parent, POINT{300, 300})); break;
            case Act::space:
                SetFocus(b);
                script.key(VK_SPACE);
                break;
            // SendMessageA does the whole click before it returns, so the script stays empty and
            // running it has nothing more to do.
            case Act::bm_click: SendMessageA(b, BM_CLICK, 0, 0); break;
        }
        ASSERT_TRUE(winsys::run_script(script));
        EXPECT_EQ(count(id, BN_CLICKED), c.clicks);
        // BS_CHECKBOX changes only when its parent sends BM_SETCHECK, hence the two rows for it.
        // The automatic styles set their mark themselves.
        EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), c.check_after);
        EXPECT_EQ(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0) << "released";
        // A pressed button holds the mouse capture. If it kept it after the release, later mouse
        // input would go to the wrong window.
        EXPECT_EQ(GetCapture(), nullptr);
        DestroyWindow(b);
    }
}

// WS_GROUP on a control starts a group that runs up to the next control with that style, in
// creation order. A and B are thus one group and C begins another.
TEST_F(Controls, AutomaticRadioButtonsClearTheOthersOfTheirGroup) {
    HWND a = make("Button", "A", BS_AUTORADIOBUTTON | WS_GROUP, 1, {10, 10, 110, 30});
    HWND b = make("Button", "B", BS_AUTORADIOBUTTON, 2, {10, 40, 110, 60});
    HWND other = make("Button", "C", BS_AUTORADIOBUTTON | WS_GROUP, 3, {10, 70, 110, 90});
    // A mark set by message is put in both groups first, so the click on B has one to clear in its
    // own group and one it must leave alone.
    SendMessageA(a, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
    ASSERT_TRUE(winsys::run_script(winsys::Script().click(b)));
    EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED) << "another group";
}

TEST_F(Controls, DefaultStyleDrawsTheDefaultFrame) {
    HWND b = make("Button", "OK", BS_PUSHBUTTON, 1);
    RECT client{};
    GetClientRect(b, &client);
    // Looks for a frame that covers the whole client rectangle in the window frame colour. Other
    // frames the button draws, smaller or in another colour, do not count.
    auto has_default_frame = [&] {
        for (const auto& f : calls(b, "frame"))
            if (EqualRect(&f.rect, &client) && f.colour == GetSysColor(COLOR_WINDOWFRAME)) return true;
        return false;
    };
    repaint(b);
    EXPECT_FALSE(has_default_frame());
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON, DLGC_UNDEFPUSHBUTTON);
    // The TRUE asks the button to redraw itself. The test does not call repaint after it, so the
    // new frame also proves that the style change caused a painting.
    SendMessageA(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    winsys::mark();
    winsys::run_until_idle();
    EXPECT_TRUE(has_default_frame());
    EXPECT_EQ(GetWindowLongA(b, GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(SendMessageA(b, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
}

TEST_F(Controls, OwnerDrawnButtonAsksItsParentWithTheStates) {
    HWND b = make("Button", "", BS_OWNERDRAW, 7);
    HWND other = make("Button", "", BS_PUSHBUTTON, 8, {200, 10, 260, 40});
    // Returns a zeroed item when nothing was recorded, so an expectation fails normally where
    // back() on an empty vector would be undefined.
    auto last = [] { return g_draw_items.empty() ? DrawItem{0, 0, {0, 0, 0, 0}} : g_draw_items.back(); };

    g_draw_items.clear();
    repaint(b);
    ASSERT_FALSE(g_draw_items.empty());
    EXPECT_EQ(last().action, ODA_DRAWENTIRE);
    EXPECT_EQ(last().state, 0u);
    RECT client{};
    GetClientRect(b, &client);
    // last returns a temporary, so its rectangle needs a named copy before its address can be
    // given to EqualRect.
    const DrawItem entire = last();
    EXPECT_TRUE(EqualRect(&entire.rect, &client));

    UINT pressed_state = 0;
    // The state is taken between press and release, since by the end of the script the last item
    // already describes the button let go.
    ASSERT_TRUE(winsys::run_script(winsys::Script().press(b).check([&] { pressed_state = last().state; }).release(b)));
    EXPECT_TRUE(pressed_state & ODS_SELECTED);
    EXPECT_EQ(last().action, ODA_SELECT);
    EXPECT_FALSE(last().state & ODS_SELECTED);
    EXPECT_EQ(count(7, BN_CLICKED), 1);

    ASSERT_EQ(GetFocus(), b) << "a click gives the button the focus";
    repaint(b);
    EXPECT_TRUE(last().state & ODS_FOCUS);
    // No idle run follows: the draw request for the lost focus is expected before SetFocus
    // returns.
    SetFocus(other);
    EXPECT_EQ(last().action, ODA_FOCUS);
    EXPECT_FALSE(last().state & ODS_FOCUS);

    EnableWindow(b, FALSE);
    repaint(b);
    EXPECT_EQ(last().action, ODA_DRAWENTIRE);
    EXPECT_TRUE(last().state & ODS_DISABLED);
}

TEST_F(Controls, ButtonsTakeTheParentsBrushAndDrawBoxesAtTheCheckBoxSize) {
    g_brush = CreateSolidBrush(RGB(200, 0, 0));
    BITMAP checks{};
    HBITMAP images = LoadBitmapA(nullptr, MAKEINTRESOURCE(OBM_CHECK));
    ASSERT_NE(images, nullptr);
    GetObjectA(images, sizeof checks, &checks);
    DeleteObject(images);
    // The expected width of a box is a quarter of the system bitmap's width. Deriving it from the
    // bitmap keeps the test independent of the actual pixel size.
    const int box = checks.bmWidth / 4;
    ASSERT_GT(box, 0);

    const struct {
        DWORD style;
        const char* shape;  // the paint-log entry of the box or circle
    } cases[] = {{BS_PUSHBUTTON, nullptr}, {BS_CHECKBOX, "blit"}, {BS_RADIOBUTTON, "polygon"}};
    int id = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        HWND b = make("Button", "Pick", c.style, ++id, {10, 10, 150, 40});
        repaint(b);
        RECT client{};
        GetClientRect(b, &client);
        // The point near the top right corner is away from the box at the left and from the text.
        // fill_at asks the paint log and snapshot the pixels, so both records of the drawing must
        // show the parent's brush.
        EXPECT_EQ(winsys::fill_at(b, POINT{client.right - 3, 2}), RGB(200, 0, 0));
        EXPECT_EQ(winsys::snapshot(b).pixel(client.right - 3, 2), RGB(200, 0, 0));
        if (c.shape != nullptr) {
            auto shapes = calls(b, c.shape);
            // The box or circle has to be drawn exactly once, start at the left edge and be as
            // wide as the box computed above.
            ASSERT_EQ(shapes.size(), 1u);
            EXPECT_EQ(shapes[0].rect.right - shapes[0].rect.left, box);
            EXPECT_EQ(shapes[0].rect.left, 0);
        }
        DestroyWindow(b);
    }
}

// A check box or radio button without a text of its own (its label is a
// separate static) still shows the focus: a dotted frame round its box.
TEST_F(Controls, AButtonWithoutTextShowsTheFocusRoundItsBox) {
    int id = 40;
    for (DWORD style : {DWORD(BS_CHECKBOX), DWORD(BS_RADIOBUTTON)}) {
        SCOPED_TRACE(style);
        HWND b = make("Button", "", style | WS_TABSTOP, ++id, {10, 10, 40, 40});
        HWND other = make("Button", "Other", BS_PUSHBUTTON | WS_TABSTOP, ++id, {60, 10, 140, 40});
        // The focus is put elsewhere first, so the first picture shows the button without it. The
        // two pictures then differ by the focus alone.
        SetFocus(other);
        repaint(b);
        const winsys::Image before = winsys::snapshot(b);
        SetFocus(b);
        repaint(b);
        const winsys::Image after = winsys::snapshot(b);
        // The loop below uses one index for both pictures, so their sizes have to agree before it
        // runs.
        ASSERT_EQ(before.pixels.size(), after.pixels.size());
        int changed = 0;
        for (size_t k = 0; k < before.pixels.size(); ++k) changed += before.pixels[k] != after.pixels[k] ? 1 : 0;
        // The test asks for more than 8 changed pixels and does not fix the pattern, so the
        // frame's dots may fall where the drawing puts them.
        EXPECT_GT(changed, 8);
        DestroyWindow(other);
        DestroyWindow(b);
    }
}

// ---- Static texts --------------------------------------------------------------------------

TEST_F(Controls, StaticTextsArePlacedAsTheirStylesSay) {
    HDC dc = GetDC(parent);
    // The texts are measured in the system font, which the static controls made below use as no
    // WM_SETFONT is sent to them.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SIZE size{};
    GetTextExtentPoint32A(dc, "Name", 4, &size);
    SIZE n_size{};
    GetTextExtentPoint32A(dc, "N", 1, &n_size);
    ReleaseDC(parent, dc);
    const int width = 200;
    // x is where the text must start in a control 200 wide. If "Name" measured 40, it would be 0
    // for left, 80 for centred and 160 for right. An ampersand is left out of the drawn text
    // unless SS_NOPREFIX is set.
    const struct {
        DWORD style;
        const char* text;
        const char* drawn;
        int x;
    } cases[] = {
        {SS_LEFT, "Name", "Name", 0},
        {SS_CENTER, "Name", "Name", (width - size.cx) / 2},
        {SS_RIGHT, "Name", "Name", width - size.cx},
        {SS_LEFT, "&Name", "Name", 0},
        {SS_LEFT | SS_NOPREFIX, "&Name", "&Name", 0},
    };
    int id = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + std::to_string(c.style));
        HWND s = make("Static", c.text, c.style, ++id, {10, 10, 10 + width, 40});
        repaint(s);
        auto texts = calls(s, "text");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.drawn);
        EXPECT_EQ(texts[0].at.x, c.x);
        // "&" underlines the N: a fill of the text colour under it.
        bool underlined = false;
        // The underline is recognised by its shape: it starts at 0, is exactly as wide as the N,
        // lies below the top edge and has the text colour. Background fills fail at least one of
        // these tests.
        for (const auto& f : calls(s, "fill"))
            underlined = underlined || (f.rect.left == 0 && f.rect.right == n_size.cx && f.rect.top > 0 &&
                                        f.colour == GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_EQ(underlined, std::string(c.text) == "&Name" && !(c.style & SS_NOPREFIX));
        DestroyWindow(s);
    }
}

TEST_F(Controls, IconStaticAnswersThePreviousIconAndDrawsTheNewOne) {
    HWND s = make("Static", "", SS_ICON, 50, {10, 10, 50, 50});
    HICON first = LoadIconA(nullptr, IDI_WARNING);
    HICON second = LoadIconA(nullptr, IDI_ERROR);
    // The first call answers 0, as the control had no icon yet. The second answers the first icon,
    // which lets a program get back the one it replaces.
    EXPECT_EQ(SendMessageA(s, STM_SETICON, reinterpret_cast<WPARAM>(first), 0), 0);
    EXPECT_EQ(SendMessageA(s, STM_SETICON, reinterpret_cast<WPARAM>(second), 0), reinterpret_cast<LRESULT>(first));
    EXPECT_EQ(SendMessageA(s, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(second));
    winsys::mark();
    winsys::run_until_idle();
    // Two icons were set before the messages were run, and a single drawing is expected for them.
    EXPECT_EQ(calls(s, "icon").size(), 1u);
}

TEST_F(Controls, StaticBackgroundIsTheParentsBrush) {
    g_brush = CreateSolidBrush(RGB(0, 0, 180));
    HWND s = make("Static", "x", SS_LEFT, 51, {10, 10, 110, 40});
    repaint(s);
    // The single letter is at the left of a control 100 wide, so the point 90, 20 shows background
    // alone.
    EXPECT_EQ(winsys::fill_at(s, POINT{90, 20}), RGB(0, 0, 180));
    EXPECT_EQ(winsys::snapshot(s).pixel(90, 20), RGB(0, 0, 180));
}

// ---- Edit fields ---------------------------------------------------------------------------

class EditFields : public Controls {
protected:
    // Creates an edit field with ES_AUTOHSCROLL and gives it the focus, since the caret and typed
    // keys belong to the focused window. When a test makes two fields, the one made last has the
    // focus.
    HWND edit(DWORD style = 0, int id = 60, RECT r = {10, 10, 210, 40}) {
        HWND e = make("Edit", "", WS_BORDER | ES_AUTOHSCROLL | style, id, r);
        SetFocus(e);
        winsys::run_until_idle();
        return e;
    }
    // EM_GETSEL writes both ends through pointers. The end is exclusive, so {1, 3} in "hello"
    // covers "el".
    static std::pair<DWORD, DWORD> selection(HWND e) {
        DWORD a = 0, b = 0;
        SendMessageA(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {a, b};
    }
    // Measures a string in the control's own font, so caret positions can be computed without
    // fixed pixel numbers. WM_GETFONT answers null when no font was set, which stands for the
    // system font.
    static int text_width(HWND e, const std::string& s) {
        HDC dc = GetDC(e);
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(e, WM_GETFONT, 0, 0));
        SelectObject(dc, font != nullptr ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
        SIZE size{};
        GetTextExtentPoint32A(dc, s.data(), static_cast<int>(s.size()), &size);
        ReleaseDC(e, dc);
        return size.cx;
    }
};

TEST_F(EditFields, ReplacingTheSelectionNotifiesUpdateThenChange) {
    HWND e = edit();
    ASSERT_TRUE(winsys::run_script(winsys::Script().type("hello")));
    EXPECT_EQ(text_of(e), "hello");
    SendMessageA(e, EM_SETSEL, 1, 3);
    EXPECT_EQ(selection(e), std::make_pair(DWORD{1}, DWORD{3}));
    g_notices.clear();
    // The selected "el" of "hello" is replaced by X, giving "hXlo". The caret ends behind the
    // inserted text at 2, with nothing selected.
    SendMessageA(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("X"));
    EXPECT_EQ(text_of(e), "hXlo");
    EXPECT_EQ(codes(60), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
    EXPECT_EQ(selection(e), std::make_pair(DWORD{2}, DWORD{2}));
    // Without pointers the message still answers both ends, packed into the low and high words of
    // the result.
    EXPECT_EQ(SendMessageA(e, EM_GETSEL, 0, 0), MAKELONG(2, 2));
}

TEST_F(EditFields, ShiftHomeSelectsAndBackspaceAndDeleteRemoveTheSelection) {
    HWND e = edit();
    RECT f{};
    // The formatting rectangle is where text starts inside the border. A caret position is its
    // left edge plus the width of the text before the caret.
    SendMessageA(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&f));
    ASSERT_TRUE(winsys::run_script(winsys::Script().type("hello").key(VK_LEFT).key(VK_LEFT)));
    POINT caret{};
    GetCaretPos(&caret);
    // The caret is at 5 after typing "hello", and two steps left bring it to 3, behind "hel".
    EXPECT_EQ(caret.x, f.left + text_width(e, "hel"));

    SendMessageA(e, EM_SETSEL, 1, 3);
    GetCaretPos(&caret);
    EXPECT_EQ(caret.x, f.left + text_width(e, "hel")) << "after the character at the selection's end";

    // End goes to 5, Left to 4, and Shift+Home extends from there to 0. That selects "hell", so
    // Backspace leaves "o".
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_END).key(VK_LEFT).key(VK_HOME, winsys::kShift)));
    EXPECT_EQ(selection(e), std::make_pair(DWORD{0}, DWORD{4}));
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_BACK)));
    EXPECT_EQ(text_of(e), "o");
    GetCaretPos(&caret);
    EXPECT_EQ(caret.x, f.left);

    SetWindowTextA(e, "abcdef");
    SendMessageA(e, EM_SETSEL, 2, 4);
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_DELETE)));
    EXPECT_EQ(text_of(e), "abef");
    // After "cd" is deleted the caret is at 2 in "abef". Delete takes the e behind it and
    // Backspace the b before it, which leaves "af" with the caret at 1.
    ASSERT_TRUE(winsys::run_script(winsys::Script().key(VK_DELETE).key(VK_BACK)));
    EXPECT_EQ(text_of(e), "af");
    GetCaretPos(&caret);
    EXPECT_EQ(caret.x, f.left + text_width(e, "a"));
}

TEST_F(EditFields, CopyCutAndPasteGoThroughTheClipboard) {
    HWND from = edit(0, 61);
    HWND to = edit(0, 62, {10, 50, 210, 80});
    SetWindowTextA(from, "one two");
    // Making the second field moved the focus to it, so it has to be set back before keys are
    // played.
    SetFocus(from);
    SendMessageA(from, EM_SETSEL, 4, 7);
    ASSERT_TRUE(winsys::run_script(winsys::Script().key('C', winsys::kCtrl)));
    EXPECT_EQ(winsys::clipboard_text(), "two");
    EXPECT_EQ(text_of(from), "one two") << "copying keeps the text";

    SetFocus(to);
    ASSERT_TRUE(winsys::run_script(winsys::Script().type("<").key('V', winsys::kCtrl).type(">")));
    EXPECT_EQ(text_of(to), "<two>");

    SetFocus(from);
    // Positions 0 to 4 are "one " with its space. The cut leaves "two" here, and the clipboard
    // keeps the space for the paste below.
    SendMessageA(from, EM_SETSEL, 0, 4);
    ASSERT_TRUE(winsys::run_script(winsys::Script().key('X', winsys::kCtrl)));
    EXPECT_EQ(text_of(from), "two");
    SetFocus(to);
    // An end of -1 stands for the end of the text, so the whole of "<two>" is selected and the
    // paste replaces it.
    SendMessageA(to, EM_SETSEL, 0, -1);
    ASSERT_TRUE(winsys::run_script(winsys::Script().key('V', winsys::kCtrl)));
    EXPECT_EQ(text_of(to), "one ");
}

TEST_F(EditFields, ReadOnlyLimitAndMemoryLimitAsATable) {
    winsys::WorldOptions options;
    options.edit_memory_limit = 6;
    // The harness is started again because the memory limit is an option given at the reset. The
    // fields below live in the new parent.
    start(options);
    const struct {
        const char* what;
        DWORD style;
        WPARAM limit;  // EM_LIMITTEXT, 0 for none given
        const char* before;
        const char* typed;
        const char* after;
        int maxtext;
        int errspace;
    } cases[] = {
        {"read-only refuses typing", ES_READONLY, 0, "abc", "xy", "abc", 0, 0},
        {"EM_LIMITTEXT keeps the first characters", 0, 3, "", "abcde", "abc", 2, 0},
        {"beyond the memory limit", 0, 0, "abcd", "xyz", "abcdxy", 0, 1},
    };
    int id = 70;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HWND e = edit(c.style, ++id);
        if (c.limit != 0) SendMessageA(e, EM_LIMITTEXT, c.limit, 0);
        SetWindowTextA(e, c.before);
        // Both ends lie past the text: -2 is a huge number as a position and -1 means the end. The
        // caret therefore goes behind the last character, whatever the text's length.
        SendMessageA(e, EM_SETSEL, static_cast<WPARAM>(-2), -1);
        g_notices.clear();
        ASSERT_TRUE(winsys::run_script(winsys::Script().type(c.typed)));
        EXPECT_EQ(text_of(e), c.after);
        EXPECT_EQ(count(id, EN_MAXTEXT), c.maxtext);
        EXPECT_EQ(count(id, EN_ERRSPACE), c.errspace);
        DestroyWindow(e);
    }
    // A program's replacement beyond the memory limit leaves the text as it was.
    HWND e = edit(ES_READONLY | ES_MULTILINE, 80);
    SendMessageA(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("12345"));
    g_notices.clear();
    // Five characters and two more would make 7, beyond the limit of 6. Typing keeps what fits,
    // but a replacement is taken whole or not at all, and EN_ERRSPACE is sent without EN_UPDATE or
    // EN_CHANGE.
    SendMessageA(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("67"));
    EXPECT_EQ(text_of(e), "12345");
    EXPECT_EQ(codes(80), (std::vector<int>{EN_ERRSPACE}));
    // Read-only still copies.
    SendMessageA(e, EM_SETSEL, 0, 2);
    ASSERT_TRUE(winsys::run_script(winsys::Script().key('C', winsys::kCtrl)));
    EXPECT_EQ(winsys::clipboard_text(), "12");
}

TEST_F(EditFields, AnOutputLogTrimsItsOldestTextOnErrSpace) {
    // A read-only log that appends at its end and, when the control runs out
    // of space, drops its oldest fifth and tries again.
    winsys::WorldOptions options;
    options.edit_memory_limit = 200;
    start(options);
    HWND log = make("Edit", "", ES_READONLY | ES_MULTILINE | WS_VSCROLL | WS_HSCROLL, 120, {10, 10, 210, 80});
    // Tells whether the control ran out of space since g_notices was last cleared. The loop clears
    // the list before each attempt, so the answer concerns that attempt alone.
    auto full = [this] { return count(120, EN_ERRSPACE) > 0; };
    for (int i = 0; i < 40; ++i) {
        const std::string line = "line " + std::to_string(i) + "\r\n";
        for (int attempt = 0; attempt < 6; ++attempt) {
            g_notices.clear();
            const auto end = static_cast<WPARAM>(GetWindowTextLengthA(log));
            // Start and end are both the text's length, so the replacement inserts there and the
            // log grows at its end.
            SendMessageA(log, EM_SETSEL, end, static_cast<LPARAM>(end));
            SendMessageA(log, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(line.c_str()));
            if (!full()) break;
            const int drop = std::max(GetWindowTextLengthA(log) / 5, static_cast<int>(line.size()) + 1);
            SendMessageA(log, EM_SETSEL, 0, drop);
            // Replacing the selected start with an empty string deletes it. The caret is then at
            // 0, which is why each attempt selects the end again.
            SendMessageA(log, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
        }
        ASSERT_FALSE(full()) << "line " << i;
        SendMessageA(log, EM_SCROLLCARET, 0, 0);
    }
    const std::string text = text_of(log);
    EXPECT_LE(text.size(), 200u);
    EXPECT_EQ(text.substr(text.size() - 9), "line 39\r\n");
    EXPECT_GT(SendMessageA(log, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "the caret at the end was scrolled into view";
    const int lines = static_cast<int>(SendMessageA(log, EM_GETLINECOUNT, 0, 0));
    // The vertical scroll bar counts in lines, so its position must equal the first visible line.
    EXPECT_EQ(GetScrollPos(log, SB_VERT), SendMessageA(log, EM_GETFIRSTVISIBLELINE, 0, 0));
    winsys::mark();
    winsys::run_until_idle();
    EXPECT_TRUE(winsys::drew_text(log, "line 39")) << lines << " lines";
}

TEST_F(EditFields, MultiLineWordWrapWithAFixedPitchFont) {
    // The negative height asks for a character height, without the internal leading. A fixed-pitch
    // font gives each character the same advance, so columns can be counted.
    HFONT mono = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH, "Courier New");
    HWND e = make("Edit", "", ES_MULTILINE | WS_BORDER, 90, {10, 10, 210, 100});
    SendMessageA(e, WM_SETFONT, reinterpret_cast<WPARAM>(mono), TRUE);
    HDC dc = GetDC(e);
    SelectObject(dc, mono);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    ReleaseDC(e, dc);
    ASSERT_GT(tm.tmAveCharWidth, 0);
    // Size the window so that its formatting rectangle is ten advances wide and two lines high.
    RECT f{}, w{}, client{};
    SendMessageA(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&f));
    GetWindowRect(e, &w);
    GetClientRect(e, &client);
    // The part of the window that is not formatting rectangle, such as border and margins. Added
    // to the wanted text size, it gives the window size to ask for.
    const int extra_x = (w.right - w.left) - (f.right - f.left);
    const int extra_y = (w.bottom - w.top) - (f.bottom - f.top);
    // The height is one pixel short of two lines, so only the first fits whole and there is
    // something to scroll.
    SetWindowPos(e, nullptr, 0, 0, 10 * tm.tmAveCharWidth + extra_x, 2 * tm.tmHeight + extra_y - 1,
                 SWP_NOMOVE | SWP_NOZORDER);
    SendMessageA(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&f));
    ASSERT_EQ(f.right - f.left, 10 * tm.tmAveCharWidth);

    // Ten columns hold "aaa bbb " with 8 characters, and "ccc" would reach 11. The second line
    // therefore starts at 8 and holds "ccc ddd", 7 characters.
    SetWindowTextA(e, "aaa bbb ccc ddd");
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 1, 0), 8);
    EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 9, 0), 7);
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 9, 0), 1);
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 2, 0), -1);
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_TRUE(SendMessageA(e, EM_LINESCROLL, 0, 1));
    EXPECT_EQ(SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
    winsys::mark();
    winsys::run_until_idle();
    EXPECT_TRUE(winsys::drew_text(e, "ccc ddd"));
    // After scrolling down one line the first is out of view and must not be drawn. Its text
    // includes the space at which the line was wrapped.
    EXPECT_FALSE(winsys::drew_text(e, "aaa bbb "));

    // A word wider than the line is broken between characters.
    SetWindowTextA(e, "abcdefghijklmn xy");
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 2);
    // The first word has 14 letters. Ten fill the first line, and "klmn xy" makes up the second,
    // starting at 10 with 7 characters.
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 1, 0), 10);
    EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 12, 0), 7);

    // Line breaks in the text start lines of their own.
    SetWindowTextA(e, "ab\r\ncd");
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 2);
    // The carriage return and line feed count as characters of the text, so "cd" starts at 4. They
    // do not count in a line's length, which is 2 for "ab".
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 1, 0), 4);
    EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 0, 0), 2);
    // The window goes first, because it still uses the font. WM_SETFONT does not pass ownership,
    // so the test deletes the font itself.
    DestroyWindow(e);
    DeleteObject(mono);
}

TEST_F(EditFields, DrawsInTheParentsColoursAndTellsOfTheFocus) {
    g_brush = CreateSolidBrush(RGB(0, 160, 0));
    g_text_colour = RGB(0, 0, 255);
    HWND other = make("Button", "b", BS_PUSHBUTTON, 99, {300, 10, 350, 40});
    HWND e = make("Edit", "text", WS_BORDER, 91);
    g_notices.clear();
    SetFocus(e);
    EXPECT_EQ(codes(91), (std::vector<int>{EN_SETFOCUS}));
    // With nothing selected the text is drawn as one run in the parent's colour. Selected
    // characters would be drawn in other colours and split the entry.
    SendMessageA(e, EM_SETSEL, 0, 0);
    repaint(e);
    auto texts = calls(e, "text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "text");
    EXPECT_EQ(texts[0].colour, RGB(0, 0, 255));
    RECT client{};
    GetClientRect(e, &client);
    EXPECT_EQ(winsys::fill_at(e, POINT{client.right - 2, client.bottom - 2}), RGB(0, 160, 0));
    EXPECT_EQ(winsys::snapshot(e).pixel(client.right - 2, client.bottom - 2), RGB(0, 160, 0));
    SetFocus(other);
    // The list was not cleared in between, so it shows both notifications in order.
    EXPECT_EQ(codes(91), (std::vector<int>{EN_SETFOCUS, EN_KILLFOCUS}));
    // The caret belongs to the focused field, which has to give it up when the focus leaves.
    EXPECT_EQ(winsys::caret().owner, nullptr);
}

// A multi-line field claims all keys when asked without a message. Asked about a certain key, it
// leaves Enter, Escape and Tab to the dialog, so that default button, cancel and tab order work.
// ES_WANTRETURN claims Enter too.
TEST_F(EditFields, DialogCodesLeaveTheDialogsKeysToIt) {
    const struct {
        DWORD style;
        int key;  // 0: asked without a message
        bool wants_all;
    } cases[] = {
        {0, 0, false},
        {ES_MULTILINE, 0, true},
        {ES_MULTILINE, 'A', true},
        {ES_MULTILINE, VK_RETURN, false},
        {ES_MULTILINE | ES_WANTRETURN, VK_RETURN, true},
        {ES_MULTILINE, VK_ESCAPE, false},
        {ES_MULTILINE, VK_TAB, false},
    };
    int id = 110;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + " key " + std::to_string(c.key));
        HWND e = make("Edit", "", c.style, ++id);
        MSG m{e, WM_KEYDOWN, static_cast<WPARAM>(c.key), 0, 0, {0, 0}};
        // A dialog passes the pending message in lparam and its key in wparam. For key 0 the
        // pointer is null, which is the general question about the field.
        const LRESULT code = SendMessageA(e, WM_GETDLGCODE, static_cast<WPARAM>(c.key), c.key != 0 ? reinterpret_cast<LPARAM>(&m) : 0);
        EXPECT_EQ((code & DLGC_WANTALLKEYS) != 0, c.wants_all);
        EXPECT_EQ(code & (DLGC_WANTCHARS | DLGC_HASSETSEL), DLGC_WANTCHARS | DLGC_HASSETSEL);
        DestroyWindow(e);
    }
}

TEST_F(EditFields, MouseSelectsAndPlacesTheCaret) {
    HWND e = edit();
    SetWindowTextA(e, "abcdef");
    RECT f{};
    SendMessageA(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&f));
    // The x positions of the gaps behind "ab" and behind "abcde", measured in the control's font,
    // so the drag starts and ends exactly on character boundaries.
    const int at2 = f.left + text_width(e, "ab"), at5 = f.left + text_width(e, "abcde");
    const int y = (f.top + f.bottom) / 2;
    ASSERT_TRUE(winsys::run_script(winsys::Script().drag(winsys::Where(e, POINT{at2, y}), winsys::Where(e, POINT{at5, y}))));
    EXPECT_EQ(selection(e), std::make_pair(DWORD{2}, DWORD{5}));
    POINT caret{};
    GetCaretPos(&caret);
    // The drag went from left to right, so the caret stays at the end where the button was
    // released, not where the selection began.
    EXPECT_EQ(caret.x, at5);
}

}  // namespace
