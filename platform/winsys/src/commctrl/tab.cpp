// "SysTabControl32": one row of tabs above a display area.
//
// Tabs are laid out from the left, each as wide as its text (and image) plus
// padding, so neighbouring tabs touch. The display area is the window less
// the tab row and a thin frame (TCM_ADJUSTRECT converts both ways). A click
// on another tab asks the parent with TCN_SELCHANGING (a non-zero answer
// refuses) and then tells it with TCN_SELCHANGE; TCM_SETCURSEL notifies
// nobody. With a tooltip control set, each tab is a tool of the control whose
// identifier is its index; the control relays its mouse messages to the
// tooltip and passes the tooltip's text requests on to its parent.
#include <string>
#include <vector>

#include "commctrl/controls.h"

namespace ws {

namespace {

// Layout, painting, hit testing and TCM_ADJUSTRECT all take their distances from these pixel
// constants, so changing one moves the drawn tabs, their clickable areas and the display area
// together.
constexpr int kRowTop = 2;      // the tab row's distance from the top
constexpr int kRowLeft = 2;     // the first tab's distance from the left
constexpr int kPadding = 6;     // on each side of a tab's text
constexpr int kImageGap = 3;    // between a tab's image and its text
constexpr int kFrame = 2;       // the display area's frame

struct TabItem {
    std::string text;
    // -1 means no image; layout and painting reserve image space only for values of 0 and up.
    int image = -1;
    LPARAM param = 0;
};

// The handles here are only borrowed: dropping the state at WM_NCDESTROY destroys neither the
// font, the image list nor the tooltip window.
struct Tab {
    std::vector<TabItem> items;
    // Index into items, or -1 when no tab is selected. Insertions and deletions must adjust it so
    // that it stays on the same tab.
    int selected = -1;
    HIMAGELIST images = nullptr;
    HWND tooltip = nullptr;
    HFONT font = nullptr;
};

ControlStates<Tab> g_tabs;

// The row fits the taller of the text plus 6 pixels and the image plus 4. With a 13-pixel font and
// 16-pixel images that is max(19, 20) = 20. The font is selected into a temporary DC and the old
// one put back before the release.
int row_height(HWND hwnd, const Tab& t) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, cc_font(t.font));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    int height = tm.tmHeight + 6;
    int iw = 0, ih = 0;
    if (t.images != nullptr && ImageList_GetIconSize(t.images, &iw, &ih)) height = std::max(height, ih + 4);
    return height;
}

// The tabs' rectangles in client coordinates.
std::vector<RECT> tab_layout(HWND hwnd, const Tab& t) {
    std::vector<RECT> rects;
    const int height = row_height(hwnd, t);
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, cc_font(t.font));
    int x = kRowLeft;
    int iw = 0, ih = 0;
    // Without a usable image list, a tab's image index adds no width, so text-only and image
    // layouts share this loop.
    const bool have_images = t.images != nullptr && ImageList_GetIconSize(t.images, &iw, &ih);
    for (const TabItem& item : t.items) {
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, item.text.c_str(), static_cast<int>(item.text.size()), &size);
        // A 40-pixel text gives a tab 52 wide, so the first runs from x = 2 to 54 and the next
        // starts at 54. A 16-pixel image would add 19 more.
        int width = size.cx + 2 * kPadding;
        if (have_images && item.image >= 0) width += iw + kImageGap;
        rects.push_back({x, kRowTop, x + width, kRowTop + height});
        x += width;
    }
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return rects;
}

int row_bottom(HWND hwnd, const Tab& t) { return kRowTop + row_height(hwnd, t); }

// Recomputes the layout on each call, so it cannot disagree with the current font, images or
// texts. PtInRect leaves out the right and bottom edges, so a point on the border of two touching
// tabs belongs to the right-hand one. Returns -1 outside the tabs; flags may be null.
int hit_test(HWND hwnd, const Tab& t, POINT p, UINT* flags) {
    const std::vector<RECT> rects = tab_layout(hwnd, t);
    for (size_t i = 0; i < rects.size(); ++i) {
        if (PtInRect(&rects[i], p)) {
            if (flags != nullptr) *flags = TCHT_ONITEM;
            return static_cast<int>(i);
        }
    }
    if (flags != nullptr) *flags = TCHT_NOWHERE;
    return -1;
}

// Keeps one tool per tab in the tooltip control: identifier = index,
// rectangle = the tab's.
void sync_tools(HWND hwnd, const Tab& t, size_t old_count) {
    // The tooltip is a separate window that can be destroyed while its handle is still stored
    // here.
    if (t.tooltip == nullptr || !IsWindow(t.tooltip)) return;
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = hwnd;
    // Tools are identified by index, so an insertion or deletion shifts the identifiers after it.
    // Removing the whole old set and adding a new one avoids renumbering; old_count must be the
    // number of tabs before the change, or a deleted tab's tool would stay behind.
    for (size_t i = 0; i < old_count; ++i) {
        ti.uId = i;
        SendMessageA(t.tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    }
    const std::vector<RECT> rects = tab_layout(hwnd, t);
    for (size_t i = 0; i < rects.size(); ++i) {
        ti.uFlags = 0;
        ti.uId = i;
        ti.rect = rects[i];
        // The tooltip asks for the text when it needs it, through a WM_NOTIFY to this control,
        // which tab_proc forwards. The tab's own text is not used for the tip.
        ti.lpszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(t.tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

// Draws back to front: background, display area frame, then the tabs. The frame has to come before
// the tabs because the selected one paints over part of its top edge.
void tab_paint(HWND hwnd, const Tab& t) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    RECT area = client;
    area.top = row_bottom(hwnd, t);
    DrawEdge(dc, &area, EDGE_RAISED, BF_RECT);
    HGDIOBJ old = SelectObject(dc, cc_font(t.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int iw = 0, ih = 0;
    const bool have_images = t.images != nullptr && ImageList_GetIconSize(t.images, &iw, &ih);
    const std::vector<RECT> rects = tab_layout(hwnd, t);
    for (size_t i = 0; i < rects.size(); ++i) {
        RECT r = rects[i];
        if (static_cast<int>(i) != t.selected) {
            // Unselected tabs start 2 pixels lower, which makes the selected one stand out. The
            // rectangles from tab_layout, used for hit testing, keep the full height.
            r.top += 2;
        } else {
            // The selected tab opens into the display area below it.
            RECT join{r.left + 1, r.bottom - 1, r.right - 1, r.bottom + 2};
            // The raised edge is two pixels thick and starts at r.bottom; this strip covers both
            // of its rows and the one above, leaving the sides of the tab to the DrawEdge below.
            FillRect(dc, &join, GetSysColorBrush(COLOR_BTNFACE));
            r.bottom += 1;
        }
        DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        int x = r.left + kPadding;
        const TabItem& item = t.items[i];
        if (have_images && item.image >= 0) {
            ImageList_Draw(t.images, item.image, dc, x, r.top + (r.bottom - r.top - ih) / 2, 0);
            x += iw + kImageGap;
        }
        RECT text{x, r.top, r.right - kPadding, r.bottom};
        DrawTextA(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

// Handles a user's click only. A miss (-1) or a click on the selected tab sends no notification.
void select_by_click(HWND hwnd, Tab& t, int index) {
    if (index < 0 || index == t.selected) return;
    if (cc_notify_parent(hwnd, TCN_SELCHANGING) != 0) return;
    // The parent's handler may have destroyed this control or removed tabs, so the state is looked
    // up again and the index checked again; t must not be used after the first notification.
    Tab* again = g_tabs.get(hwnd);
    if (again == nullptr || index >= static_cast<int>(again->items.size())) return;
    // Set before TCN_SELCHANGE goes out, so a parent that answers with TCM_GETCURSEL gets the new
    // tab.
    again->selected = index;
    InvalidateRect(hwnd, nullptr, TRUE);
    cc_notify_parent(hwnd, TCN_SELCHANGE);
}

// Overwrites only the fields named in the mask. A new item therefore keeps its defaults for the
// rest, and TCM_SETITEMA leaves the tab's other values alone. The text is copied, and a null
// pointer gives an empty one.
bool read_item(const TCITEMA* in, TabItem* item) {
    if (in == nullptr) return false;
    if (in->mask & TCIF_TEXT) item->text = in->pszText != nullptr ? in->pszText : "";
    if (in->mask & TCIF_IMAGE) item->image = in->iImage;
    if (in->mask & TCIF_PARAM) item->param = in->lParam;
    return true;
}

LRESULT CALLBACK tab_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Tab* t = g_tabs.get(hwnd);
    if (message == WM_NCCREATE) {
        g_tabs.make(hwnd);
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no state and get default
    // handling.
    if (t == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    // Relayed ahead of the switch, so the tooltip sees each mouse message, including the clicks
    // that are handled below.
    if (t->tooltip != nullptr && message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        MSG m{hwnd, message, wparam, lparam, 0, {0, 0}};
        SendMessageA(t->tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    // Taken before any change: the cases that insert or delete pass it to sync_tools as the old
    // number of tools.
    const int count = static_cast<int>(t->items.size());
    switch (message) {
        case WM_NCDESTROY:
            g_tabs.drop(hwnd);
            return DefWindowProcA(hwnd, message, wparam, lparam);
        case WM_PAINT:
            tab_paint(hwnd, *t);
            return 0;
        case WM_ERASEBKGND:
            // tab_paint fills the whole client area itself, so erasing first would only add
            // flicker.
            return 1;
        case WM_SETFONT:
            t->font = reinterpret_cast<HFONT>(wparam);
            sync_tools(hwnd, *t, static_cast<size_t>(count));  // the tabs' widths follow the font
            if (lparam) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(t->font);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            select_by_click(hwnd, *t, hit_test(hwnd, *t, p, nullptr));
            return 0;
        }
        case WM_NOTIFY: {
            // The tooltip's requests for a tab's text go on to the parent.
            const NMHDR* h = reinterpret_cast<const NMHDR*>(lparam);
            if (h != nullptr && h->hwndFrom == t->tooltip)
                return SendMessageA(GetParent(hwnd), WM_NOTIFY, wparam, lparam);
            return 0;
        }
        case TCM_GETITEMCOUNT:
            return count;
        case TCM_INSERTITEMA: {
            TabItem item;
            if (!read_item(reinterpret_cast<const TCITEMA*>(lparam), &item)) return -1;
            // Out-of-range positions are clamped: with 3 tabs, index 10 appends at 3.
            const int at = std::min(std::max(static_cast<int>(wparam), 0), count);
            t->items.insert(t->items.begin() + at, std::move(item));
            // Keeps the same tab selected: with tab 1 selected, inserting at 1 moves the selection
            // to 2. If nothing was selected, tab 0 becomes selected, without notifying the parent.
            if (t->selected >= at) ++t->selected;
            if (t->selected < 0) t->selected = 0;
            sync_tools(hwnd, *t, static_cast<size_t>(count));
            InvalidateRect(hwnd, nullptr, TRUE);
            return at;
        }
        case TCM_SETITEMA: {
            const int i = static_cast<int>(wparam);
            if (i < 0 || i >= count) return FALSE;
            if (!read_item(reinterpret_cast<const TCITEMA*>(lparam), &t->items[static_cast<size_t>(i)])) return FALSE;
            sync_tools(hwnd, *t, static_cast<size_t>(count));
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case TCM_GETITEMA: {
            const int i = static_cast<int>(wparam);
            TCITEMA* out = reinterpret_cast<TCITEMA*>(lparam);
            if (i < 0 || i >= count || out == nullptr) return FALSE;
            const TabItem& item = t->items[static_cast<size_t>(i)];
            if ((out->mask & TCIF_TEXT) && out->pszText != nullptr && out->cchTextMax > 0) {
                // One place is kept for the terminator: with cchTextMax 5, "Settings" comes back
                // as "Sett".
                const size_t n = std::min(item.text.size(), static_cast<size_t>(out->cchTextMax - 1));
                item.text.copy(out->pszText, n);
                out->pszText[n] = '\0';
            }
            if (out->mask & TCIF_IMAGE) out->iImage = item.image;
            if (out->mask & TCIF_PARAM) out->lParam = item.param;
            if (out->mask & TCIF_STATE) out->dwState = 0;
            return TRUE;
        }
        case TCM_DELETEITEM: {
            const int i = static_cast<int>(wparam);
            if (i < 0 || i >= count) return FALSE;
            t->items.erase(t->items.begin() + i);
            // Deleting the selected tab leaves none selected rather than choosing a neighbour;
            // deleting one before it moves the index down by one.
            if (t->selected == i) t->selected = -1;
            else if (t->selected > i) --t->selected;
            sync_tools(hwnd, *t, static_cast<size_t>(count));
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case TCM_DELETEALLITEMS:
            t->items.clear();
            t->selected = -1;
            sync_tools(hwnd, *t, static_cast<size_t>(count));
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        case TCM_GETCURSEL:
            return t->selected;
        case TCM_SETCURSEL: {
            const int i = static_cast<int>(wparam);
            // A negative index is refused, so this message cannot clear the selection. The result
            // -1 can also mean that no tab was selected before.
            if (i < 0 || i >= count) return -1;
            const int old = t->selected;
            t->selected = i;
            if (old != i) InvalidateRect(hwnd, nullptr, TRUE);
            return old;
        }
        case TCM_GETITEMRECT: {
            const int i = static_cast<int>(wparam);
            RECT* out = reinterpret_cast<RECT*>(lparam);
            if (i < 0 || i >= count || out == nullptr) return FALSE;
            *out = tab_layout(hwnd, *t)[static_cast<size_t>(i)];
            return TRUE;
        }
        case TCM_HITTEST: {
            TCHITTESTINFO* info = reinterpret_cast<TCHITTESTINFO*>(lparam);
            if (info == nullptr) return -1;
            return hit_test(hwnd, *t, info->pt, &info->flags);
        }
        case TCM_ADJUSTRECT: {
            RECT* r = reinterpret_cast<RECT*>(lparam);
            if (r == nullptr) return 0;
            // Both directions use the same offsets, so one undoes the other. With a row 20 high,
            // top is 2 + 20 + 2 = 24, and a window rectangle (0, 0, 200, 100) gives the display
            // area (2, 24, 198, 98).
            const int top = row_bottom(hwnd, *t) + kFrame;
            if (wparam) {
                // The display area to the window rectangle that holds it.
                r->left -= kFrame;
                r->top -= top;
                r->right += kFrame;
                r->bottom += kFrame;
            } else {
                r->left += kFrame;
                r->top += top;
                r->right -= kFrame;
                r->bottom -= kFrame;
            }
            return 0;
        }
        case TCM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(t->images);
        case TCM_SETIMAGELIST: {
            HIMAGELIST old = t->images;
            t->images = reinterpret_cast<HIMAGELIST>(lparam);
            // Image width is part of each tab's width, so the tool rectangles have to be rebuilt.
            sync_tools(hwnd, *t, static_cast<size_t>(count));
            InvalidateRect(hwnd, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case TCM_GETTOOLTIPS:
            return reinterpret_cast<LRESULT>(t->tooltip);
        case TCM_SETTOOLTIPS: {
            HWND tooltip = reinterpret_cast<HWND>(wparam);
            // The previous tooltip must lose its tools before the handle is replaced, because
            // sync_tools only talks to the current one.
            if (t->tooltip != nullptr && t->tooltip != tooltip && IsWindow(t->tooltip)) {
                TOOLINFOA ti{};
                ti.cbSize = sizeof ti;
                ti.hwnd = hwnd;
                for (int i = 0; i < count; ++i) {
                    ti.uId = static_cast<UINT_PTR>(i);
                    SendMessageA(t->tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
                }
            }
            t->tooltip = tooltip;
            sync_tools(hwnd, *t, 0);
            return 0;
        }
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace

// CS_DBLCLKS makes a quick second press arrive as WM_LBUTTONDBLCLK, which tab_proc treats like a
// single press.
void tab_register() { cc_register_class(WC_TABCONTROLA, tab_proc, CS_DBLCLKS); }

}  // namespace ws
