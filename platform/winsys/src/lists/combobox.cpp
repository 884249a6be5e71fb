// The combo box: the system class "ComboBox".
//
// A combo box is a selection field with a button and a list that drops down
// below it as a "ComboLBox" popup (src/lists/listbox.cpp), made with the box
// and shown while dropped. CBS_DROPDOWNLIST shows the selected item in the
// field; CBS_DROPDOWN (and CBS_SIMPLE, which is taken as it) has an "Edit"
// child there. The box's own window is as high as the field; the height asked
// for beyond it (at creation or by a later resize) is the dropped list's.
//
// The list opens on a click on the box (on the button of a box with an edit
// part), F4, Alt+Down or CB_SHOWDROPDOWN, with CBN_DROPDOWN before it shows.
// While it is open the pointer and the arrows move its highlight, a letter
// moves it to the next item beginning with it, and the wheel scrolls it. Choosing (a click on an item, Enter, F4 or
// Alt+Up) sends CBN_SELCHANGE when the selection changed and CBN_SELENDOK
// while the list is still dropped, then the list closes with CBN_CLOSEUP.
// Cancelling (Escape, a click elsewhere, the focus leaving, CB_SHOWDROPDOWN
// FALSE) puts the selection back as it was when the list opened, sends
// CBN_SELENDCANCEL while the list is still dropped, then CBN_CLOSEUP. On a
// closed box the arrows and letters change the selection at once with
// CBN_SELCHANGE and CBN_SELENDOK. The edit part's EN_UPDATE and EN_CHANGE
// reach the parent as CBN_EDITUPDATE and CBN_EDITCHANGE.
//
// Owner-drawn combo boxes and the extended user interface are not modelled.
#include <algorithm>
#include <string>

#include "core/world.h"
#include "lists/lists.h"

namespace ws {

namespace {

constexpr int kEdge = 2;          // the sunken edge around the field
constexpr int kFieldExtra = 8;    // the field is this much higher than a row
constexpr int kEditId = 1001;     // the edit part's identifier

struct Combo : ControlState {
    HWND self = nullptr;
    HWND list = nullptr;
    HWND edit = nullptr;
    WNDPROC edit_proc = nullptr;  // the edit part's own procedure, behind the box's
    DWORD style = 0;
    HFONT font = nullptr;
    int item_height = 16;
    int list_height = 0;
    int dropped_width = 0;
    int sel_at_drop = -1;
    bool dropped = false;
    bool closing = false;  // the list is closing: notifications on the way
    bool focused = false;
    bool sizing = false;        // the box sets its own height
    bool setting_text = false;  // the box writes its edit part's text
};

Combo* combo_of(HWND hwnd) { return control_state<Combo>(hwnd); }

bool is_list_only(const Combo& cb) { return (cb.style & 3) == CBS_DROPDOWNLIST; }
int field_height(const Combo& cb) { return cb.item_height + kFieldExtra; }

RECT combo_client_of(const Combo& cb) {
    RECT r{};
    GetClientRect(cb.self, &r);
    return r;
}

RECT button_rect(const Combo& cb) {
    const RECT c = combo_client_of(cb);
    return {std::max(kEdge, static_cast<int>(c.right) - kEdge - GetSystemMetrics(SM_CXVSCROLL)), kEdge,
            c.right - kEdge, c.bottom - kEdge};
}

RECT text_rect(const Combo& cb) {
    const RECT c = combo_client_of(cb);
    const RECT b = button_rect(cb);
    return {kEdge, kEdge, b.left, c.bottom - kEdge};
}

void combo_notify(const Combo& cb, WORD code) { notify_parent(cb.self, code); }

int list_sel(const Combo& cb) { return static_cast<int>(SendMessageA(cb.list, LB_GETCURSEL, 0, 0)); }

std::string combo_item_text(const Combo& cb, int index) {
    const LRESULT n = SendMessageA(cb.list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n < 0) return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    SendMessageA(cb.list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
}

void set_edit_text(Combo& cb, const std::string& text) {
    if (cb.edit == nullptr) return;
    cb.setting_text = true;
    SetWindowTextA(cb.edit, text.c_str());
    cb.setting_text = false;
}

// After the selection changed: the field shows it.
void show_selection(Combo& cb) {
    if (cb.edit != nullptr) {
        const int sel = list_sel(cb);
        set_edit_text(cb, sel >= 0 ? combo_item_text(cb, sel) : std::string());
        SendMessageA(cb.edit, EM_SETSEL, 0, -1);
    }
    InvalidateRect(cb.self, nullptr, TRUE);
}

// The dropped list's place on the screen: below the box, or above it when it
// does not fit below.
RECT dropped_rect(const Combo& cb) {
    RECT box{};
    GetWindowRect(cb.self, &box);
    const int width = std::max(static_cast<int>(box.right - box.left), cb.dropped_width);
    // The list's border is a line around its rows; without CBS_NOINTEGRALHEIGHT
    // it holds whole rows.
    constexpr int kBorders = 2;
    int height = std::max(cb.list_height, cb.item_height + kBorders);
    if (!(cb.style & CBS_NOINTEGRALHEIGHT))
        height = kBorders + std::max(1, (height - kBorders) / std::max(1, cb.item_height)) * cb.item_height;
    RECT r{box.left, box.bottom, box.left + width, box.bottom + height};
    if (r.bottom > GetSystemMetrics(SM_CYSCREEN) && box.top - height >= 0) r = {box.left, box.top - height, r.right, box.top};
    return r;
}

void open_list(Combo& cb, bool from_press) {
    if (cb.dropped || cb.list == nullptr) return;
    HWND self = cb.self;
    combo_notify(cb, CBN_DROPDOWN);
    Combo* again = combo_of(self);
    if (again == nullptr || again->dropped || window_of(again->list) == nullptr) return;
    Combo& c = *again;
    c.sel_at_drop = list_sel(c);
    const RECT r = dropped_rect(c);
    c.dropped = true;
    SetWindowPos(c.list, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // The list opens on its selection, or on its first item without one.
    if (c.sel_at_drop >= 0)
        SendMessageA(c.list, LB_SETCARETINDEX, static_cast<WPARAM>(c.sel_at_drop), 0);
    else
        SendMessageA(c.list, LB_SETTOPINDEX, 0, 0);
    SetCapture(c.list);
    if (from_press) list_track_from_press(c.list);
    InvalidateRect(c.self, nullptr, TRUE);
}

void close_list(Combo& cb, bool chosen) {
    // A parent that closes the list again while told of the close changes nothing.
    if (!cb.dropped || cb.closing) return;
    HWND self = cb.self;
    cb.closing = true;
    if (chosen) {
        if (list_sel(cb) != cb.sel_at_drop) {
            show_selection(cb);
            combo_notify(cb, CBN_SELCHANGE);
        }
        if (Combo* c = combo_of(self); c != nullptr && c->dropped) combo_notify(*c, CBN_SELENDOK);
    } else {
        SendMessageA(cb.list, LB_SETCURSEL, static_cast<WPARAM>(cb.sel_at_drop), 0);
        combo_notify(cb, CBN_SELENDCANCEL);
    }
    Combo* c = combo_of(self);
    if (c == nullptr || !c->dropped) return;
    c->dropped = false;
    c->closing = false;
    if (GetCapture() == c->list) ReleaseCapture();
    ShowWindow(c->list, SW_HIDE);
    InvalidateRect(c->self, nullptr, TRUE);
    combo_notify(*c, CBN_CLOSEUP);
}

// A selection the user makes on the closed box.
void choose_closed(Combo& cb, int index) {
    if (index < 0 || index == list_sel(cb)) return;
    HWND self = cb.self;
    SendMessageA(cb.list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    show_selection(cb);
    combo_notify(cb, CBN_SELCHANGE);
    if (Combo* c = combo_of(self)) combo_notify(*c, CBN_SELENDOK);
}

// The item an arrow, Page Up or Down, Home or End moves to; false for another key.
bool combo_key_target(const Combo& cb, int vk, int* out) {
    const int n = static_cast<int>(SendMessageA(cb.list, LB_GETCOUNT, 0, 0));
    if (n <= 0) return false;
    const int from = list_sel(cb);
    RECT lr{};
    GetClientRect(cb.list, &lr);
    const int page = std::max(1, static_cast<int>(lr.bottom) / std::max(1, cb.item_height));
    switch (vk) {
        case VK_UP: *out = from < 0 ? 0 : from - 1; break;
        case VK_DOWN: *out = from + 1; break;
        case VK_PRIOR: *out = from - (page - 1); break;
        case VK_NEXT: *out = from < 0 ? page - 1 : from + (page - 1); break;
        case VK_HOME: *out = 0; break;
        case VK_END: *out = n - 1; break;
        default: return false;
    }
    *out = std::clamp(*out, 0, n - 1);
    return true;
}

// Keys the box takes (also from its edit part); false for the others.
bool combo_key(Combo& cb, UINT message, int vk) {
    const bool alt = message == WM_SYSKEYDOWN;
    if (vk == VK_F4 && !alt) {
        if (cb.dropped)
            close_list(cb, true);
        else
            open_list(cb, false);
        return true;
    }
    if (alt) {
        if (vk != VK_DOWN && vk != VK_UP) return false;
        if (cb.dropped)
            close_list(cb, true);
        else
            open_list(cb, false);
        return true;
    }
    if (cb.dropped && (vk == VK_RETURN || vk == VK_ESCAPE)) {
        close_list(cb, vk == VK_RETURN);
        return true;
    }
    int target = 0;
    if (!combo_key_target(cb, vk, &target)) return false;
    if (cb.dropped)
        SendMessageA(cb.list, LB_SETCURSEL, static_cast<WPARAM>(target), 0);
    else
        choose_closed(cb, target);
    return true;
}

void combo_char(Combo& cb, int ch) {
    if (ch < ' ') return;
    const char letter[2] = {static_cast<char>(ch), '\0'};
    const LRESULT found = SendMessageA(cb.list, LB_FINDSTRING, static_cast<WPARAM>(list_sel(cb)),
                                       reinterpret_cast<LPARAM>(letter));
    if (found == LB_ERR) return;
    if (cb.dropped)
        SendMessageA(cb.list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
    else
        choose_closed(cb, static_cast<int>(found));
}

// The focus left the box (and its edit part) for another window.
void focus_left(Combo& cb, HWND to) {
    if (to != nullptr && (to == cb.self || to == cb.edit)) return;
    HWND self = cb.self;
    if (cb.dropped) close_list(cb, false);
    Combo* c = combo_of(self);
    if (c == nullptr || !c->focused) return;
    c->focused = false;
    InvalidateRect(c->self, nullptr, TRUE);
    combo_notify(*c, CBN_KILLFOCUS);
}

void focus_came(Combo& cb) {
    if (cb.focused) return;
    cb.focused = true;
    InvalidateRect(cb.self, nullptr, TRUE);
    combo_notify(cb, CBN_SETFOCUS);
}

// Gives the box the field's height, keeping the rest for the dropped list.
void fit_field(Combo& cb) {
    RECT wr{};
    GetWindowRect(cb.self, &wr);
    cb.sizing = true;
    SetWindowPos(cb.self, nullptr, 0, 0, static_cast<int>(wr.right - wr.left), field_height(cb),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    cb.sizing = false;
}

void place_edit(const Combo& cb) {
    if (cb.edit == nullptr) return;
    const RECT t = text_rect(cb);
    MoveWindow(cb.edit, t.left + 1, t.top + 1, std::max(0, static_cast<int>(t.right - t.left) - 2),
               std::max(0, static_cast<int>(t.bottom - t.top) - 2), TRUE);
}

void combo_set_font(Combo& cb, HFONT font, BOOL redraw) {
    cb.font = font;
    const int h = font_row_height(font);
    if (h > 0) cb.item_height = h;
    if (cb.list != nullptr) SendMessageA(cb.list, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
    if (cb.edit != nullptr) SendMessageA(cb.edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
    fit_field(cb);
    place_edit(cb);
    if (redraw) InvalidateRect(cb.self, nullptr, TRUE);
}

// While the list is dropped the box wants Enter and Escape from a dialog.
LRESULT dropped_keys(const Combo& cb, LPARAM lparam) {
    const MSG* m = reinterpret_cast<const MSG*>(lparam);
    if (cb.dropped && m != nullptr && m->message == WM_KEYDOWN &&
        (m->wParam == static_cast<WPARAM>(VK_RETURN) || m->wParam == static_cast<WPARAM>(VK_ESCAPE)))
        return DLGC_WANTMESSAGE;
    return 0;
}

// ---- The edit part --------------------------------------------------------------------
//
// The box puts its own procedure in front of its edit part's: the keys that
// work the list go to the box, focus changes are the box's too, and the rest
// is the edit's. Home and End stay the edit's caret keys.

LRESULT CALLBACK edit_part_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    HWND box = GetParent(hwnd);
    Combo* cb = combo_of(box);
    if (cb == nullptr || cb->edit != hwnd) return DefWindowProcA(hwnd, message, wparam, lparam);
    const WNDPROC edit = cb->edit_proc;
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            const int vk = static_cast<int>(wparam);
            if (vk != VK_HOME && vk != VK_END && combo_key(*cb, message, vk)) return 0;
            break;
        }
        case WM_GETDLGCODE: return CallWindowProcA(edit, hwnd, message, wparam, lparam) | dropped_keys(*cb, lparam);
        case WM_SETFOCUS: {
            const LRESULT r = CallWindowProcA(edit, hwnd, message, wparam, lparam);
            if (Combo* c = combo_of(box)) focus_came(*c);
            return r;
        }
        case WM_KILLFOCUS: {
            const LRESULT r = CallWindowProcA(edit, hwnd, message, wparam, lparam);
            if (Combo* c = combo_of(box)) focus_left(*c, reinterpret_cast<HWND>(wparam));
            return r;
        }
        default: break;
    }
    return CallWindowProcA(edit, hwnd, message, wparam, lparam);
}

// The edit part's notifications, as the box's.
void edit_notified(Combo& cb, WORD code) {
    if (cb.setting_text) return;
    if (code == EN_UPDATE) combo_notify(cb, CBN_EDITUPDATE);
    else if (code == EN_CHANGE) combo_notify(cb, CBN_EDITCHANGE);
}

void create_edit(Combo& cb, const CREATESTRUCTA& cs) {
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (cb.style & CBS_AUTOHSCROLL) style |= ES_AUTOHSCROLL;
    cb.edit = CreateWindowExA(0, "Edit", "", style, 0, 0, 0, 0, cb.self, reinterpret_cast<HMENU>(kEditId),
                              cs.hInstance, nullptr);
    if (cb.edit == nullptr) return;
    cb.edit_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(cb.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(edit_part_proc)));
}

LRESULT edit_message(Combo& cb, UINT message, WPARAM wparam, LPARAM lparam) {
    if (cb.edit == nullptr) return CB_ERR;
    switch (message) {
        case CB_SETEDITSEL: {
            const int start = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lparam)));
            const int end = static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(lparam)));
            SendMessageA(cb.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<intptr_t>(start)), end);
            return TRUE;
        }
        case CB_GETEDITSEL: return SendMessageA(cb.edit, EM_GETSEL, wparam, lparam);
        default:
            SendMessageA(cb.edit, EM_LIMITTEXT, wparam, 0);
            return TRUE;
    }
}

// ---- Painting -------------------------------------------------------------------------

void draw_button(const Combo& cb, HDC dc) {
    RECT b = button_rect(cb);
    if (IsRectEmpty(&b)) return;
    FillRect(dc, &b, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = b;
    DrawEdge(dc, &edge, cb.dropped ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // A small arrow pointing down in the middle.
    const int cx = (b.left + b.right) / 2 + (cb.dropped ? 1 : 0);
    const int cy = (b.top + b.bottom) / 2 + (cb.dropped ? 1 : 0);
    const COLORREF colour = IsWindowEnabled(cb.self) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    HBRUSH brush = CreateSolidBrush(colour);
    for (int row = 0; row < 4; ++row) {
        RECT line{cx - 3 + row, cy - 2 + row, cx + 4 - row, cy - 1 + row};
        FillRect(dc, &line, brush);
    }
    DeleteObject(brush);
}

void combo_paint(Combo& cb) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(cb.self, &ps);
    if (dc == nullptr) return;
    const bool enabled = IsWindowEnabled(cb.self) != FALSE;
    HBRUSH back = parent_brush(cb.self, dc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
    RECT c = combo_client_of(cb);
    RECT inner = c;
    InflateRect(&inner, -kEdge, -kEdge);
    FillRect(dc, &inner, back);
    DrawEdge(dc, &c, EDGE_SUNKEN, BF_RECT);
    if (is_list_only(cb)) {
        const int sel = cb.dropped ? cb.sel_at_drop : list_sel(cb);
        const std::string text = sel >= 0 ? combo_item_text(cb, sel) : std::string();
        RECT t = text_rect(cb);
        RECT row{t.left + 1, (t.top + t.bottom - cb.item_height) / 2, t.right - 1, (t.top + t.bottom + cb.item_height) / 2};
        HGDIOBJ old_font = SelectObject(dc, control_font(cb.font));
        SetBkMode(dc, TRANSPARENT);
        if (!enabled) {
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        } else if (cb.focused && !cb.dropped) {
            FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        ExtTextOutA(dc, row.left + kTextMargin, row.top, ETO_CLIPPED, &row, text.data(), static_cast<UINT>(text.size()),
                    nullptr);
        if (enabled && cb.focused && !cb.dropped) DrawFocusRect(dc, &row);
        SelectObject(dc, old_font);
    }
    draw_button(cb, dc);
    EndPaint(cb.self, &ps);
}

// ---- Messages -------------------------------------------------------------------------

// The list messages a combo box passes to its list, by their list number.
UINT list_message_for(UINT message) {
    switch (message) {
        case CB_ADDSTRING: return LB_ADDSTRING;
        case CB_INSERTSTRING: return LB_INSERTSTRING;
        case CB_DELETESTRING: return LB_DELETESTRING;
        case CB_GETCOUNT: return LB_GETCOUNT;
        case CB_GETCURSEL: return LB_GETCURSEL;
        case CB_GETLBTEXT: return LB_GETTEXT;
        case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
        case CB_FINDSTRING: return LB_FINDSTRING;
        case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
        case CB_GETITEMDATA: return LB_GETITEMDATA;
        case CB_SETITEMDATA: return LB_SETITEMDATA;
        case CB_GETTOPINDEX: return LB_GETTOPINDEX;
        case CB_SETTOPINDEX: return LB_SETTOPINDEX;
        case CB_GETHORIZONTALEXTENT: return LB_GETHORIZONTALEXTENT;
        case CB_SETHORIZONTALEXTENT: return LB_SETHORIZONTALEXTENT;
        default: return 0;
    }
}

LRESULT combo_message(Combo& cb, UINT message, WPARAM wparam, LPARAM lparam) {
    if (UINT lm = list_message_for(message)) {
        const LRESULT r = SendMessageA(cb.list, lm, wparam, lparam);
        if (message == CB_DELETESTRING) InvalidateRect(cb.self, nullptr, TRUE);
        return r;
    }
    switch (message) {
        case CB_SETEDITSEL:
        case CB_GETEDITSEL:
        case CB_LIMITTEXT: return edit_message(cb, message, wparam, lparam);
        case CB_RESETCONTENT:
            SendMessageA(cb.list, LB_RESETCONTENT, 0, 0);
            set_edit_text(cb, std::string());
            InvalidateRect(cb.self, nullptr, TRUE);
            return CB_OKAY;
        case CB_SETCURSEL: {
            const LRESULT r = SendMessageA(cb.list, LB_SETCURSEL, wparam, 0);
            if (cb.dropped) cb.sel_at_drop = list_sel(cb);
            show_selection(cb);
            return r;
        }
        case CB_SELECTSTRING: {
            const LRESULT r = SendMessageA(cb.list, LB_SELECTSTRING, wparam, lparam);
            if (r != LB_ERR) show_selection(cb);
            return r;
        }
        case CB_SHOWDROPDOWN:
            if (wparam)
                open_list(cb, false);
            else
                close_list(cb, false);
            return TRUE;
        case CB_GETDROPPEDSTATE: return cb.dropped ? TRUE : FALSE;
        case CB_GETDROPPEDCONTROLRECT: {
            RECT* out = reinterpret_cast<RECT*>(lparam);
            if (out == nullptr) return CB_ERR;
            *out = dropped_rect(cb);
            return TRUE;
        }
        case CB_SETITEMHEIGHT: {
            const int h = LOWORD(static_cast<uintptr_t>(lparam));
            if (h <= 0 || h > 255) return CB_ERR;
            if (static_cast<int>(static_cast<intptr_t>(wparam)) == -1) {
                cb.item_height = h;
                fit_field(cb);
                place_edit(cb);
                InvalidateRect(cb.self, nullptr, TRUE);
                return CB_OKAY;
            }
            return SendMessageA(cb.list, LB_SETITEMHEIGHT, 0, lparam);
        }
        case CB_GETITEMHEIGHT:
            if (static_cast<int>(static_cast<intptr_t>(wparam)) == -1) return cb.item_height;
            return SendMessageA(cb.list, LB_GETITEMHEIGHT, 0, 0);
        case CB_SETDROPPEDWIDTH:
            cb.dropped_width = static_cast<int>(std::min<WPARAM>(wparam, 0x7FFF));
            return std::max(cb.dropped_width, static_cast<int>(combo_client_of(cb).right));
        case CB_GETDROPPEDWIDTH: {
            RECT wr{};
            GetWindowRect(cb.self, &wr);
            return std::max(cb.dropped_width, static_cast<int>(wr.right - wr.left));
        }
        default: return CB_ERR;
    }
}

LRESULT text_message(Combo& cb, UINT message, WPARAM wparam, LPARAM lparam) {
    if (cb.edit != nullptr) {
        if (message == WM_SETTEXT) {
            cb.setting_text = true;
            const LRESULT r = SendMessageA(cb.edit, message, wparam, lparam);
            cb.setting_text = false;
            return r;
        }
        return SendMessageA(cb.edit, message, wparam, lparam);
    }
    if (message == WM_SETTEXT) {
        const char* text = reinterpret_cast<const char*>(lparam);
        const LRESULT found = SendMessageA(cb.list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
        if (found == LB_ERR) return CB_ERR;
        SendMessageA(cb.list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
        show_selection(cb);
        return TRUE;
    }
    const int sel = list_sel(cb);
    const std::string text = sel >= 0 ? combo_item_text(cb, sel) : std::string();
    if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
    char* out = reinterpret_cast<char*>(lparam);
    if (out == nullptr || wparam == 0) return 0;
    const size_t n = std::min(text.size(), static_cast<size_t>(wparam - 1));
    std::copy(text.begin(), text.begin() + static_cast<ptrdiff_t>(n), out);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

void create_parts(Combo& cb, const CREATESTRUCTA& cs) {
    cb.item_height = font_row_height(nullptr);
    cb.list_height = std::max(0, cs.cy - field_height(cb));
    DWORD list_style = WS_POPUP | WS_BORDER | LBS_NOTIFY;
    if (cs.style & WS_VSCROLL) list_style |= WS_VSCROLL;
    if (cb.style & CBS_SORT) list_style |= LBS_SORT;
    if (cb.style & CBS_NOINTEGRALHEIGHT) list_style |= LBS_NOINTEGRALHEIGHT;
    if (cb.style & CBS_DISABLENOSCROLL) list_style |= LBS_DISABLENOSCROLL;
    cb.list = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "ComboLBox", "", list_style, 0, 0, std::max(cs.cx, 0),
                              std::max(cb.list_height, cb.item_height + 2), cb.self, nullptr, cs.hInstance, cb.self);
    if (!is_list_only(cb)) create_edit(cb, cs);
}

LRESULT CALLBACK combo_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        Combo* cb = make_control_state<Combo>(hwnd);
        if (cb == nullptr) return FALSE;
        cb->self = hwnd;
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        cb->style = static_cast<DWORD>(cs->style);
        // The scroll-bar styles are the dropped list's.
        if (Window* w = window_of(hwnd)) w->style &= ~(WS_VSCROLL | WS_HSCROLL);
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    Combo* cb = combo_of(hwnd);
    if (cb == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    if (message >= CB_GETEDITSEL && message <= CB_SETDROPPEDWIDTH) return combo_message(*cb, message, wparam, lparam);
    switch (message) {
        case WM_CREATE: {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
            create_parts(*cb, *cs);
            if (cb->list == nullptr || (!is_list_only(*cb) && cb->edit == nullptr)) return -1;
            fit_field(*cb);
            place_edit(*cb);
            return 0;
        }
        case WM_DESTROY:
            if (cb->dropped && GetCapture() == cb->list) ReleaseCapture();
            cb->dropped = false;
            if (window_of(cb->list) != nullptr) DestroyWindow(cb->list);
            return 0;
        case WM_SETCURSOR: return control_set_cursor(hwnd, wparam, lparam, IDC_ARROW);
        case WM_WINDOWPOSCHANGING: {
            auto* wp = reinterpret_cast<WINDOWPOS*>(lparam);
            if (wp != nullptr && !(wp->flags & SWP_NOSIZE) && !cb->sizing && wp->cy != field_height(*cb)) {
                if (wp->cy > field_height(*cb)) cb->list_height = wp->cy - field_height(*cb);
                wp->cy = field_height(*cb);
            }
            return 0;
        }
        case WM_SIZE:
            place_edit(*cb);
            return 0;
        case WM_SETFONT:
            combo_set_font(*cb, reinterpret_cast<HFONT>(wparam), static_cast<BOOL>(LOWORD(static_cast<uintptr_t>(lparam))));
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(cb->font);
        case WM_SETREDRAW:
            SendMessageA(cb->list, WM_SETREDRAW, wparam, 0);
            return 0;
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: return text_message(*cb, message, wparam, lparam);
        case WM_PAINT:
            combo_paint(*cb);
            return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SHOWWINDOW:
            if (!wparam) close_list(*cb, false);
            return 0;
        case WM_ENABLE:
            if (!wparam) close_list(*cb, false);
            if ((cb = combo_of(hwnd)) == nullptr) return 0;
            if (cb->edit != nullptr) EnableWindow(cb->edit, static_cast<BOOL>(wparam));
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_COMMAND:
            if (cb->edit != nullptr && reinterpret_cast<HWND>(lparam) == cb->edit) edit_notified(*cb, HIWORD(wparam));
            return 0;
        case WM_SETFOCUS:
            if (cb->edit != nullptr) {
                SetFocus(cb->edit);
                SendMessageA(cb->edit, EM_SETSEL, 0, -1);
                return 0;
            }
            focus_came(*cb);
            return 0;
        case WM_KILLFOCUS:
            focus_left(*cb, reinterpret_cast<HWND>(wparam));
            return 0;
        case WM_MOUSEWHEEL:
            // The wheel scrolls a dropped list.
            if (cb->dropped) return SendMessageA(cb->list, message, wparam, lparam);
            return DefWindowProcA(hwnd, message, wparam, lparam);
        case WM_CANCELMODE:
            close_list(*cb, false);
            return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | dropped_keys(*cb, lparam);
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (combo_key(*cb, message, static_cast<int>(wparam))) return 0;
            return DefWindowProcA(hwnd, message, wparam, lparam);
        case WM_CHAR:
            if (cb->edit == nullptr) combo_char(*cb, static_cast<int>(wparam & 0xFF));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            const RECT b = button_rect(*cb);
            if (cb->edit != nullptr && !PtInRect(&b, p)) return 0;
            HWND target = cb->edit != nullptr ? cb->edit : hwnd;
            if (GetFocus() != target) SetFocus(target);
            if ((cb = combo_of(hwnd)) == nullptr) return 0;
            if (cb->dropped)
                close_list(*cb, false);
            else
                open_list(*cb, true);
            return 0;
        }
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace

void combo_list_chosen(HWND combo) {
    if (Combo* cb = combo_of(combo)) close_list(*cb, true);
}

void combo_list_cancelled(HWND combo) {
    if (Combo* cb = combo_of(combo)) close_list(*cb, false);
}

void register_combobox_class() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = combo_proc;
    wc.lpszClassName = "ComboBox";
    register_system_class(wc);
}

}  // namespace ws
