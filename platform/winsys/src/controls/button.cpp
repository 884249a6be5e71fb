// "Button": push buttons (default ones with a frame around them), check
// boxes, three-state boxes, radio buttons, group boxes and owner-drawn
// buttons. A press and release inside the button, Space, or BM_CLICK sends
// BN_CLICKED to the parent; the automatic kinds change their check first.
// The brush comes from the parent's WM_CTLCOLORBTN. An owner-drawn button
// asks its parent to draw it with WM_DRAWITEM: ODA_DRAWENTIRE when painted,
// ODA_SELECT when pressed or released, ODA_FOCUS when the focus comes or goes.
// Check boxes are drawn from the OBM_CHECK images, radio buttons as circles
// of the same size.
#include <algorithm>
#include <vector>

#include "controls/controls.h"
#include "draw/objects.h"

namespace ws {

namespace {

// Holds what one button window shows and turns its messages into changes of that state.
// button_proc fetches the ButtonState made at WM_NCCREATE and hands over to small helpers:
// set_pushed and set_check store a new value and draw at once through redraw, while WM_PAINT
// reaches the same button_paint later. Mouse and keyboard both end in clicked, which updates the
// checks and then notifies. The painting reads the stored state, so a helper must store a value
// before it draws. The parent's handlers run in the middle of this, and may destroy the window
// when they hear of a click or a focus change.
struct ButtonState : ControlState {
    // One of BST_UNCHECKED (0), BST_CHECKED (1) or BST_INDETERMINATE (2). clicked counts with
    // these values and BM_GETSTATE merges them with flag bits.
    WPARAM check = BST_UNCHECKED;
    // Just the pressed look. It is kept apart from tracking because a held mouse button that
    // leaves the client area clears this one but not tracking.
    bool pushed = false;
    bool focus = false;
    bool tracking = false;  // the mouse button went down inside and is held
    bool space = false;     // Space went down and is held
    HFONT font = nullptr;
};

// Read from the style at each call, so a kind set by BM_SETSTYLE counts from the next message on.
// The masked bits are a number, not flags, hence the comparisons with == elsewhere.
DWORD button_kind_of(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

bool is_check_kind(DWORD kind) {
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE ||
           kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

bool is_radio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }

std::string button_text_of(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w != nullptr ? w->text : std::string();
}

void draw_check_box(HDC dc, const RECT& box, const ButtonState& s) {
    HDC images = CreateCompatibleDC(dc);
    HBITMAP bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCE(OBM_CHECK));
    HGDIOBJ old = SelectObject(images, bitmap);
    // The images stand side by side: plain, checked, pressed, pressed and checked. A checked box
    // held down gives 1 + 2 = 3, so the copy starts 3 * kCheckBoxSize pixels in. The indeterminate
    // check shares the checked image.
    const int index = (s.check != BST_UNCHECKED ? 1 : 0) + (s.pushed ? 2 : 0);
    BitBlt(dc, box.left, box.top, kCheckBoxSize, kCheckBoxSize, images, index * kCheckBoxSize, 0, SRCCOPY);
    // GDI does not delete a bitmap while it is selected into a context, so the old one goes back
    // first.
    SelectObject(images, old);
    DeleteObject(bitmap);
    DeleteDC(images);
}

// A circle of the check-box size as a polygon, filled with the window colour
// (the face colour while pressed), with a dot when checked.
void draw_radio(HDC dc, const RECT& box, const ButtonState& s) {
    const int d = kCheckBoxSize;
    // The outline of a circle of diameter d, as points on its boundary.
    const POINT ring[] = {{4, 0},  {9, 0},  {11, 1},  {12, 2},  {13, 4}, {13, 9}, {12, 11}, {11, 12},
                          {9, 13}, {4, 13}, {2, 12},  {1, 11},  {0, 9},  {0, 4},  {1, 2},   {2, 1}};
    std::vector<POINT> points;
    // The ring is drawn on a grid of 13 and scaled to d in whole numbers: with d = 26 the point
    // (4, 0) becomes (8, 0), with d = 13 it stays as it is.
    for (POINT p : ring) points.push_back({box.left + p.x * d / 13, box.top + p.y * d / 13});
    HBRUSH fill = GetSysColorBrush(s.pushed ? COLOR_BTNFACE : COLOR_WINDOW);
    HGDIOBJ old_brush = SelectObject(dc, fill);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    Polygon(dc, points.data(), static_cast<int>(points.size()));
    if (s.check != BST_UNCHECKED) {
        // A square four pixels in from each side, so 5 by 5 when d is 13.
        RECT dot{box.left + 4, box.top + 4, box.left + d - 4, box.top + d - 4};
        FillRect(dc, &dot, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    // The pen was created here and must be out of the context before it is deleted. The brushes
    // are the system's and are left alone.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(pen);
}

void button_draw_text(HDC dc, HWND hwnd, RECT r, UINT format) {
    const std::string text = button_text_of(hwnd);
    if (text.empty()) return;
    SetBkMode(dc, TRANSPARENT);
    // Callers run this after parent_brush, so the grey replaces whatever text colour the parent
    // chose.
    if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

// Where the text of a check box or radio button goes, and where its box goes.
void check_layout(HWND hwnd, const RECT& client, RECT* box, RECT* text) {
    // Centred in the height: a client 20 high with a box of 13 gives (20 - 13) / 2 = 3. client.top
    // is not added, because a client rectangle starts at zero.
    const int top = (client.bottom - client.top - kCheckBoxSize) / 2;
    const bool left_text = (GetWindowLongA(hwnd, GWL_STYLE) & BS_LEFTTEXT) != 0;
    // With a width of 100 and a box of 13, the usual layout has the box at 0 to 13 and the text
    // from 17 to 100. BS_LEFTTEXT puts the box at 87 to 100 and ends the text at 83.
    const int x = left_text ? client.right - kCheckBoxSize : client.left;
    *box = {x, top, x + kCheckBoxSize, top + kCheckBoxSize};
    *text = left_text ? RECT{client.left, client.top, box->left - 4, client.bottom}
                      : RECT{box->right + 4, client.top, client.right, client.bottom};
}

void button_paint(HWND hwnd, HDC dc, UINT action) {
    ButtonState* s = control_state<ButtonState>(hwnd);
    if (s == nullptr) return;
    RECT client{};
    GetClientRect(hwnd, &client);
    const DWORD kind = button_kind_of(hwnd);
    if (kind == BS_OWNERDRAW) {
        HWND parent = notify_window(hwnd);
        if (parent == nullptr) return;
        UINT state = 0;
        if (s->pushed) state |= ODS_SELECTED;
        if (s->focus) state |= ODS_FOCUS;
        if (!IsWindowEnabled(hwnd)) state |= ODS_DISABLED;
        // The structure lives on the stack, which is enough because SendMessageA returns after the
        // parent has drawn. The parent must not keep the pointer.
        DRAWITEMSTRUCT item{ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, action, state, hwnd, dc, client, 0};
        SendMessageA(parent, WM_DRAWITEM, static_cast<WPARAM>(item.CtlID), reinterpret_cast<LPARAM>(&item));
        return;
    }
    // Font, colours and background mode are changed below, partly by the parent's handler.
    // RestoreDC undoes them together at the end.
    const int saved = SaveDC(dc);
    SelectObject(dc, control_font(s->font));
    // This has to come before any text is drawn, as the parent sets the text colour of the context
    // while it answers.
    HBRUSH brush = parent_brush(hwnd, dc, WM_CTLCOLORBTN);
    FillRect(dc, &client, brush);
    if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
        RECT r = client;
        if (kind == BS_DEFPUSHBUTTON) {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
            // The black frame takes the outermost pixel, so edge, text and focus mark move in by
            // one: a client of 80 by 24 leaves 1, 1, 79, 23.
            InflateRect(&r, -1, -1);
        }
        // DrawEdge takes a rectangle it may change, so it gets a copy and r stays good for the
        // text and the focus mark.
        RECT edge = r;
        DrawEdge(dc, &edge, s->pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        RECT text = r;
        if (s->pushed) OffsetRect(&text, 1, 1);
        button_draw_text(dc, hwnd, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // DrawFocusRect inverts pixels, so a second call at the same place would erase the mark.
        // The FillRect above has wiped the earlier one, which lets every paint draw it once.
        if (s->focus) {
            InflateRect(&r, -3, -3);
            DrawFocusRect(dc, &r);
        }
    } else if (kind == BS_GROUPBOX) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // The top line runs through the middle of the label: with a text height of 16 it lies 8
        // pixels down.
        RECT frame{client.left, client.top + tm.tmHeight / 2, client.right, client.bottom};
        FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
        const std::string text = button_text_of(hwnd);
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        // Two pixels of room on both sides of the text: a text 40 wide gives a label from 8 to 52,
        // with the text starting at 10.
        RECT label{client.left + 8, client.top, client.left + 8 + size.cx + 4, client.top + tm.tmHeight};
        // Filled after the frame, so that it cuts the top line where the text goes. An empty text
        // is skipped, or a gap of four pixels would show.
        if (!text.empty()) FillRect(dc, &label, brush);
        button_draw_text(dc, hwnd, RECT{label.left + 2, label.top, label.right, label.bottom}, DT_LEFT | DT_SINGLELINE);
    } else if (is_check_kind(kind)) {
        RECT box{}, text{};
        check_layout(hwnd, client, &box, &text);
        if (is_radio(kind))
            draw_radio(dc, box, *s);
        else
            draw_check_box(dc, box, *s);
        button_draw_text(dc, hwnd, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (s->focus && !button_text_of(hwnd).empty()) {
            RECT calc = text;
            const std::string t = button_text_of(hwnd);
            // DT_CALCRECT draws nothing and just shrinks calc to the text, so that the mark fits
            // the words and not the whole room beside the box.
            DrawTextA(dc, t.c_str(), static_cast<int>(t.size()), &calc, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
            const int h = calc.bottom - calc.top;
            // One pixel round the text, centred as DT_VCENTER centres it: height 16 in a client of
            // 20 gives 1 to 19.
            RECT focus{calc.left - 1, (client.bottom - h) / 2 - 1, calc.right + 1, (client.bottom - h) / 2 + h + 1};
            DrawFocusRect(dc, &focus);
        } else if (s->focus) {
            // A box without a text of its own (its label stands beside it):
            // the mark goes round the box, so that the focus still shows.
            RECT focus = box;
            InflateRect(&focus, 2, 2);
            // The box often touches the client's edge. A box at 0, 3, 13, 16 in a client of 13 by
            // 20 grows to -2, 1, 15, 18 and is cut to 0, 1, 13, 18.
            IntersectRect(&focus, &focus, &client);
            DrawFocusRect(dc, &focus);
        }
    }
    RestoreDC(dc, saved);
}

// Draws the button at once: owner-drawn ones with the action, the others whole.
void redraw(HWND hwnd, UINT action) {
    // Nothing is lost for a hidden button: the state is already stored, and WM_PAINT draws from it
    // once the button shows.
    if (!IsWindowVisible(hwnd)) return;
    HDC dc = GetDC(hwnd);
    button_paint(hwnd, dc, button_kind_of(hwnd) == BS_OWNERDRAW ? action : ODA_DRAWENTIRE);
    ReleaseDC(hwnd, dc);
}

void set_pushed(HWND hwnd, ButtonState* s, bool pushed) {
    // WM_MOUSEMOVE calls this for every move of a held button, so an unchanged value must not draw
    // again or send another WM_DRAWITEM.
    if (s->pushed == pushed) return;
    s->pushed = pushed;
    redraw(hwnd, ODA_SELECT);
}

// The radio buttons of the same group as hwnd: the siblings from the nearest
// WS_GROUP at or before it up to the next WS_GROUP after it.
std::vector<HWND> group_of(HWND hwnd) {
    std::vector<HWND> siblings;
    for (HWND c = GetWindow(GetParent(hwnd), GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
    auto self = std::find(siblings.begin(), siblings.end(), hwnd);
    // A window that is not found among its siblings forms a group of its own, so the caller can
    // still loop over the result.
    if (self == siblings.end()) return {hwnd};
    // For siblings A (WS_GROUP), B, C, D (WS_GROUP) and hwnd = C, this walks back to A and the
    // next loop stops at D, giving A, B, C. Siblings of any kind are included, and clicked picks
    // out the radio buttons.
    auto first = self;
    while (first != siblings.begin() && !(GetWindowLongA(*first, GWL_STYLE) & WS_GROUP)) --first;
    // Starts one past hwnd, since a WS_GROUP on hwnd itself opens its group and must not close it.
    auto last = self + 1;
    while (last != siblings.end() && !(GetWindowLongA(*last, GWL_STYLE) & WS_GROUP)) ++last;
    return {first, last};
}

void set_check(HWND hwnd, ButtonState* s, WPARAM check) {
    if (s->check == check) return;
    s->check = check;
    redraw(hwnd, ODA_SELECT);
}

// A completed click: the automatic kinds change their check, then the parent
// hears of it.
void clicked(HWND hwnd, ButtonState* s) {
    switch (button_kind_of(hwnd)) {
        // An indeterminate check also goes to unchecked here.
        case BS_AUTOCHECKBOX: set_check(hwnd, s, s->check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED); break;
        // Cycles 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
        case BS_AUTO3STATE: set_check(hwnd, s, (s->check + 1) % 3); break;
        case BS_AUTORADIOBUTTON:
            for (HWND other : group_of(hwnd)) {
                if (other == hwnd || (GetWindowLongA(other, GWL_STYLE) & BS_TYPEMASK) != BS_AUTORADIOBUTTON) continue;
                // The style bits mean something else on windows of other classes. control_state
                // settles it, as its dynamic_cast gives null unless the sibling holds a
                // ButtonState.
                if (ButtonState* o = control_state<ButtonState>(other)) set_check(other, o, BST_UNCHECKED);
            }
            // Set after the others are cleared, so the group does not show two checks in between.
            set_check(hwnd, s, BST_CHECKED);
            break;
        default: break;
    }
    // Comes last: the parent's handler can already read the new check with BM_GETCHECK, and it may
    // destroy the button, so s must not be touched afterwards. The callers return right after this
    // too.
    notify_parent(hwnd, BN_CLICKED);
}

LRESULT dialog_code(DWORD kind) {
    switch (kind) {
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
    }
}

}  // namespace

LRESULT CALLBACK button_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    ButtonState* s = control_state<ButtonState>(hwnd);
    if (message == WM_NCCREATE) {
        s = make_control_state<ButtonState>(hwnd);
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    // Windows sends some messages, such as WM_GETMINMAXINFO, before WM_NCCREATE, when there is no
    // state yet.
    if (s == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    const DWORD kind = button_kind_of(hwnd);
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps{};
            HDC dc = BeginPaint(hwnd, &ps);
            button_paint(hwnd, dc, ODA_DRAWENTIRE);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the painting fills the whole button
        case WM_NCHITTEST:
            // Lets the mouse through to the sibling controls that the group box surrounds.
            if (kind == BS_GROUPBOX) return HTTRANSPARENT;
            return DefWindowProcA(hwnd, message, wparam, lparam);
        case WM_SETCURSOR:
            return control_set_cursor(hwnd, wparam, lparam, IDC_ARROW);
        case WM_LBUTTONDOWN:
        // The class has CS_DBLCLKS, so the second of two quick presses arrives under this name.
        // Without this case every second fast click would be lost.
        case WM_LBUTTONDBLCLK:
            if (GetFocus() != hwnd) SetFocus(hwnd);
            // SetFocus runs other windows' handlers, which may destroy this button and free s with
            // it.
            if (window_of(hwnd) == nullptr) return 0;
            // With the capture, moves and the release arrive even from outside the button, and
            // without it a press dragged away would not end here.
            SetCapture(hwnd);
            s->tracking = true;
            set_pushed(hwnd, s, true);
            return 0;
        case WM_MOUSEMOVE:
            if (s->tracking) {
                RECT client{};
                GetClientRect(hwnd, &client);
                set_pushed(hwnd, s, PtInRect(&client, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}) != FALSE);
            }
            return 0;
        case WM_LBUTTONUP: {
            if (!s->tracking) return 0;
            RECT client{};
            GetClientRect(hwnd, &client);
            const bool inside = PtInRect(&client, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}) != FALSE;
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED: that handler then
            // finds nothing to cancel. The button is drawn raised before clicked runs, so it does
            // not look stuck while the parent works.
            s->tracking = false;
            ReleaseCapture();
            set_pushed(hwnd, s, false);
            if (inside) clicked(hwnd, s);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // The capture went elsewhere in mid-press. The press is dropped without a click, and
            // the later release finds tracking false.
            if (s->tracking) {
                s->tracking = false;
                set_pushed(hwnd, s, false);
            }
            return 0;
        case WM_KEYDOWN:
            // Bit 30 says that the key was already down, so the repeats of a held Space are not
            // taken as new presses.
            if (wparam == static_cast<WPARAM>(VK_SPACE) && !(lparam & (1 << 30))) {
                s->space = true;
                set_pushed(hwnd, s, true);
                return 0;
            }
            return DefWindowProcA(hwnd, message, wparam, lparam);
        case WM_KEYUP:
            // The space flag makes sure that the key also went down here. A Space pressed in
            // another window and released in this one does not click.
            if (wparam == static_cast<WPARAM>(VK_SPACE) && s->space) {
                s->space = false;
                set_pushed(hwnd, s, false);
                clicked(hwnd, s);
                return 0;
            }
            return DefWindowProcA(hwnd, message, wparam, lparam);
        case WM_SETFOCUS:
            s->focus = true;
            redraw(hwnd, ODA_FOCUS);
            return 0;
        case WM_KILLFOCUS:
            s->focus = false;
            // Forgetting the key means that its release after the focus left cannot click. A press
            // by mouse keeps its look, as tracking still governs it.
            s->space = false;
            if (s->pushed && !s->tracking) set_pushed(hwnd, s, false);
            redraw(hwnd, ODA_FOCUS);
            return 0;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_SETTEXT: {
            LRESULT r = DefWindowProcA(hwnd, message, wparam, lparam);
            InvalidateRect(hwnd, nullptr, FALSE);
            return r;
        }
        case WM_SETFONT:
            // The handle is kept but not owned: nothing here deletes the font, so it must outlive
            // its use by the button.
            s->font = reinterpret_cast<HFONT>(wparam);
            if (lparam) InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(s->font);
        case WM_GETDLGCODE:
            return dialog_code(kind);
        case BM_GETCHECK:
            return is_check_kind(kind) ? static_cast<LRESULT>(s->check) : 0;
        case BM_SETCHECK:
            // The mask keeps the two bits that hold the check values. Other kinds ignore the
            // message, so their check stays unchecked.
            if (is_check_kind(kind)) set_check(hwnd, s, wparam & 3);
            return 0;
        case BM_GETSTATE:
            // The three parts use separate bits: a checked button with the focus gives 1 | 8 = 9.
            return static_cast<LRESULT>(s->check | (s->pushed ? BST_PUSHED : 0) | (s->focus ? BST_FOCUS : 0));
        case BM_SETSTATE:
            // Changes the look alone: no press begins, and the parent gets no BN_CLICKED.
            set_pushed(hwnd, s, wparam != 0);
            return 0;
        case BM_SETSTYLE: {
            Window* w = window_of(hwnd);
            // The button styles are in the low half and the WS_ styles in the high half, which
            // must survive: 0x50010000 with wparam 1 becomes 0x50010001.
            w->style = (w->style & 0xFFFF0000u) | (static_cast<DWORD>(wparam) & 0xFFFFu);
            if (lparam) InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case BM_CLICK: {
            // As a press and release inside, which a subclass sees.
            SendMessageA(hwnd, WM_LBUTTONDOWN, 0, 0);
            // Both messages carry the point 0, 0, which is inside whenever the client area is not
            // empty, so the release counts as a click.
            SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
            return 0;
        }
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace ws
