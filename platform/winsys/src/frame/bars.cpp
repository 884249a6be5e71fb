// Control bars and dock bars. A bar answers the size-parent query by taking
// its share of the rectangle left along its side; a dock bar holds bars in
// rows (columns on the left and right) and takes what its rows need. The dock
// bar of a floating frame lays its bars out for the frame. A dialog bar wraps
// an existing window, whose own procedure keeps every other message.
#include <algorithm>

#include "core/world.h"
#include "frame/framework.h"

namespace {

using ws::height_of;
using ws::width_of;

// A border drawn along each side named in the bar style.
constexpr int kBarBorder = 2;

// Takes a rectangle of the size from the side of the free rectangle; with
// stretch it runs the free rectangle's whole length.
RECT take_side(AFX_SIZEPARENTPARAMS* p, DWORD align, SIZE size, BOOL stretch) {
    // This is a reference into the caller's parameters, so each cut below shrinks the rectangle
    // that the next window asked will see.
    RECT& f = p->rect;
    RECT r{};
    if (align & CBRS_ALIGN_BOTTOM) {
        // The share is capped at what is left, with a negative remainder counted as 0: a bar
        // wanting 30 where 12 are left gets 12. The cut itself therefore cannot push one edge past
        // the other.
        const int h = std::min<int>(size.cy, std::max(0, height_of(f)));
        r = {f.left, f.bottom - h, stretch ? f.right : f.left + size.cx, f.bottom};
        f.bottom -= h;
    } else if (align & CBRS_ALIGN_LEFT) {
        const int w = std::min<int>(size.cx, std::max(0, width_of(f)));
        r = {f.left, f.top, f.left + w, stretch ? f.bottom : f.top + size.cy};
        f.left += w;
    } else if (align & CBRS_ALIGN_RIGHT) {
        const int w = std::min<int>(size.cx, std::max(0, width_of(f)));
        r = {f.right - w, f.top, f.right, stretch ? f.bottom : f.top + size.cy};
        f.right -= w;
    } else {
        // Top is also the fallback for a style without an alignment bit. With stretch, a height of
        // 30 taken from {0, 0, 300, 200} gives the bar {0, 0, 300, 30} and leaves {0, 30, 300,
        // 200}.
        const int h = std::min<int>(size.cy, std::max(0, height_of(f)));
        r = {f.left, f.top, stretch ? f.right : f.left + size.cx, f.top + h};
        f.top += h;
    }
    return r;
}

// The size a bar wants on a dock bar, in a row (horz) or a column.
SIZE docked_size(CControlBar* bar, BOOL horz) {
    // A column is asked for with LM_VERTDOCK alone. The base CalcDynamicLayout looks for LM_HORZ
    // in the mode, so it sees a column as horz false, and it ignores the length of -1.
    if (bar->m_dwStyle & CBRS_SIZE_DYNAMIC) return bar->CalcDynamicLayout(-1, horz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK);
    return bar->CalcFixedLayout(FALSE, horz);
}

}  // namespace

// ---- CControlBar ------------------------------------------------------------------------

const CRuntimeClass CControlBar::classCControlBar{"CControlBar", &CWnd::classCWnd};
const CRuntimeClass* CControlBar::GetRuntimeClass() const { return &classCControlBar; }

CControlBar::~CControlBar() {
    // The dock bar and the dock site keep plain pointers to the bar, so both must drop it before
    // the object goes.
    if (m_pDockBar != nullptr) m_pDockBar->Remove(this);
    if (m_pDockSite != nullptr) m_pDockSite->RemoveControlBar(this);
    // The frame around the window can differ from the dock site, as when the bar floats, so it is
    // asked to forget the bar too. Erasing a pointer that is not listed does nothing.
    CFrameWnd* parent = m_hWnd != nullptr ? GetParentFrame() : nullptr;
    if (parent != nullptr && parent != m_pDockSite) parent->RemoveControlBar(this);
}

BOOL CControlBar::CreateBar(CWnd* parent, DWORD style, UINT id) {
    // One style argument carries two sets of bits: those in CBRS_ALL stay with the object and the
    // rest go to the window. m_dwStyle is set before CreateEx because creating a window already
    // sends it messages such as WM_NCCALCSIZE, whose handler reads the border bits.
    m_dwStyle = style & CBRS_ALL;
    const DWORD window_style = (style & ~CBRS_ALL) | WS_CHILD | WS_CLIPSIBLINGS;
    if (!CreateEx(0, ws::kAfxBarClass, nullptr, window_style, RECT{0, 0, 0, 0}, parent, id)) return FALSE;
    // Only a frame lists the bar and becomes its dock site. Under another kind of parent
    // m_pDockSite is not set here, and GetDockingFrame falls back on the frame around the window.
    if (parent != nullptr && parent->IsKindOf(&CFrameWnd::classCFrameWnd))
        static_cast<CFrameWnd*>(parent)->AddControlBar(this);
    return TRUE;
}

CFrameWnd* CControlBar::GetDockingFrame() const {
    return m_pDockSite != nullptr ? m_pDockSite : GetParentFrame();
}

// Floating is derived from the dock bar that holds the bar, not stored in the bar, so it changes
// as soon as m_pDockBar does.
BOOL CControlBar::IsFloating() const { return m_pDockBar != nullptr && m_pDockBar->m_bFloating; }

SIZE CControlBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
    RECT r{};
    if (m_hWnd != nullptr) ::GetWindowRect(m_hWnd, &r);
    SIZE size{width_of(r), height_of(r)};
    if (stretch) (horz ? size.cx : size.cy) = 32767;
    return size;
}

SIZE CControlBar::CalcDynamicLayout(int, DWORD mode) {
    return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
}

INT_PTR CControlBar::OnToolHitTest(POINT, TOOLINFOA*) const { return -1; }

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wparam, LPARAM) {
    if (m_hWnd != nullptr && IsWindowVisible()) {
        // The updates go to the docking frame, so a floating bar with a dock site has its commands
        // answered by that site and not by the small frame around it.
        CFrameWnd* target = GetDockingFrame();
        if (target != nullptr) OnUpdateCmdUI(target, static_cast<BOOL>(wparam));
    }
    return 0;
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lparam) {
    auto* p = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lparam);
    // A hidden bar takes no space. The bar's own WS_VISIBLE bit is tested, not IsWindowVisible, so
    // that bars get their places while the frame itself is still hidden.
    if (p == nullptr || m_hWnd == nullptr || !(GetStyle() & WS_VISIBLE)) return 0;
    const DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
    // No alignment counts as horizontal, to agree with take_side, which puts such a bar at the
    // top.
    const BOOL horz = align == 0 || (align & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0;
    const SIZE size = (m_dwStyle & CBRS_SIZE_DYNAMIC)
                          ? CalcDynamicLayout(-1, (horz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK) |
                                                      (p->bStretch ? LM_STRETCH : 0))
                          : CalcFixedLayout(p->bStretch, horz);
    const RECT r = take_side(p, align, size, p->bStretch);
    // A query still cuts the rectangle, which is how the caller learns what would remain, but
    // leaves the window where it is.
    if (!p->bQuery)
        SetWindowPos(m_hWnd, nullptr, r.left, r.top, width_of(r), height_of(r), SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_SIZEPARENT) return OnSizeParent(wparam, lparam);
    if (message == WM_IDLEUPDATECMDUI) return OnIdleUpdateCmdUI(wparam, lparam);
    if (message == WM_NOTIFY) {
        // Notifications (the tooltip's among them) are the frame's to answer.
        CFrameWnd* frame = GetDockingFrame();
        if (frame != nullptr && frame->m_hWnd != nullptr) return ::SendMessageA(frame->m_hWnd, WM_NOTIFY, wparam, lparam);
        return 0;
    }
    return CWnd::WindowProc(message, wparam, lparam);
}

void CControlBar::OnNcCalcSize(BOOL calc_valid, NCCALCSIZE_PARAMS* params) {
    // The default handling comes first, so rgrc[0] has already lost the parts the window style
    // claims and the bar's borders come off the rest. When calc_valid is false the message carries
    // a single RECT, which lies where rgrc[0] does, so the same access serves both forms.
    Default();
    (void)calc_valid;
    if (params == nullptr) return;
    RECT& r = params->rgrc[0];
    if (m_dwStyle & CBRS_BORDER_LEFT) r.left += kBarBorder;
    if (m_dwStyle & CBRS_BORDER_TOP) r.top += kBarBorder;
    if (m_dwStyle & CBRS_BORDER_RIGHT) r.right -= kBarBorder;
    if (m_dwStyle & CBRS_BORDER_BOTTOM) r.bottom -= kBarBorder;
    // A window smaller than its borders gets an empty client area instead of an inverted one.
    // CreateBar makes windows of 0 x 0: with left and right borders the edges become 2 and -2, and
    // the right one is raised to 2.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
}

void CControlBar::OnNcPaint() {
    Default();
    if (!(m_dwStyle & CBRS_BORDER_ANY)) return;
    // Each border is an etched line: shadow outside, highlight inside.
    HDC dc = GetWindowDC(m_hWnd);
    RECT w{};
    ::GetWindowRect(m_hWnd, &w);
    // A window DC has its origin at the window's own corner, so the screen rectangle is reduced to
    // its size.
    const RECT r{0, 0, width_of(w), height_of(w)};
    HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
    HBRUSH light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    auto line = [&](RECT a, HBRUSH b) { FillRect(dc, &a, b); };
    // Each border is two lines of one pixel, filling exactly the kBarBorder that OnNcCalcSize
    // keeps free. Change the two together.
    if (m_dwStyle & CBRS_BORDER_TOP) {
        line({r.left, r.top, r.right, r.top + 1}, shadow);
        line({r.left, r.top + 1, r.right, r.top + 2}, light);
    }
    // The shadow is again the upper line: in a window 30 high it lies at 28 and the highlight at
    // 29.
    if (m_dwStyle & CBRS_BORDER_BOTTOM) {
        line({r.left, r.bottom - 2, r.right, r.bottom - 1}, shadow);
        line({r.left, r.bottom - 1, r.right, r.bottom}, light);
    }
    // The upright borders are drawn after the level ones and so cover them where they meet in the
    // corners.
    if (m_dwStyle & CBRS_BORDER_LEFT) {
        line({r.left, r.top, r.left + 1, r.bottom}, shadow);
        line({r.left + 1, r.top, r.left + 2, r.bottom}, light);
    }
    if (m_dwStyle & CBRS_BORDER_RIGHT) {
        line({r.right - 2, r.top, r.right - 1, r.bottom}, shadow);
        line({r.right - 1, r.top, r.right, r.bottom}, light);
    }
    ReleaseDC(m_hWnd, dc);
}

void CControlBar::OnWindowPosChanged(WINDOWPOS* pos) {
    Default();
    // Plain moves and resizes end here. The layout itself moves bars with SetWindowPos, and
    // reacting to that would make each layout ask for another.
    if (pos == nullptr || !(pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))) return;
    // A floating bar's frame shows and hides with it; the frame's layout
    // follows at idle.
    if (IsFloating()) {
        CFrameWnd* floating = m_pDockBar->GetParentFrame();
        if (floating != nullptr && floating->m_hWnd != nullptr) {
            const bool shown = ::IsWindowVisible(floating->m_hWnd) != FALSE;
            if ((pos->flags & SWP_HIDEWINDOW) && shown) ::ShowWindow(floating->m_hWnd, SW_HIDE);
            if ((pos->flags & SWP_SHOWWINDOW) && !shown) ::ShowWindow(floating->m_hWnd, SW_SHOWNOACTIVATE);
        }
    }
    // This only sets a flag, so showing or hiding several bars in a row costs one layout.
    if (m_pDockSite != nullptr) m_pDockSite->DelayRecalcLayout();
}

void CControlBar::PostNcDestroy() {
    // This suits bars made with new, such as the dock bars from EnableDocking, which set
    // m_bAutoDelete. Nothing may touch the object after this call.
    if (m_bAutoDelete) delete this;
}

// ---- CDockBar ---------------------------------------------------------------------------

const CRuntimeClass CDockBar::classCDockBar{"CDockBar", &CControlBar::classCControlBar};
const CRuntimeClass* CDockBar::GetRuntimeClass() const { return &classCDockBar; }

CDockBar::~CDockBar() {
    // The dock bar does not own its bars; it clears their pointers back to it, or their
    // destructors would call Remove on a deleted object. The test spares a bar whose pointer
    // already names another dock bar.
    for (const auto& row : m_rows)
        for (CControlBar* bar : row)
            if (bar->m_pDockBar == this) bar->m_pDockBar = nullptr;
    m_rows.clear();
}

BOOL CDockBar::Create(CWnd* parent, DWORD align, UINT id) {
    return CreateBar(parent, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | (align & CBRS_ALIGN_ANY), id);
}

// Unlike the size query of a plain bar, no alignment counts as vertical here. FloatControlBar can
// give a floating dock bar any alignment, or none, which is why the layout code adds "||
// m_bFloating" to this answer.
BOOL CDockBar::IsHorizontal() const { return (m_dwStyle & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0; }

BOOL CDockBar::Holds(const CControlBar* bar) const {
    for (const auto& row : m_rows)
        if (std::find(row.begin(), row.end(), bar) != row.end()) return TRUE;
    return FALSE;
}

int CDockBar::VisibleCount() const {
    int n = 0;
    for (const auto& row : m_rows)
        for (CControlBar* bar : row)
            if (bar->m_hWnd != nullptr && (::GetWindowLongPtrA(bar->m_hWnd, GWL_STYLE) & WS_VISIBLE)) n++;
    return n;
}

// Rows left empty are erased, so an empty m_rows means that no bars remain; undock relies on this
// to decide when a floating frame goes. The bar's m_pDockBar and its parent window are left for
// the caller to change. A bar that is not held is ignored.
void CDockBar::Remove(CControlBar* bar) {
    for (auto& row : m_rows) std::erase(row, bar);
    std::erase_if(m_rows, [](const std::vector<CControlBar*>& row) { return row.empty(); });
}

void CDockBar::Dock(CControlBar* bar, const RECT* screen_rect) {
    // Taking the bar out first makes docking it again a move, not a second entry.
    Remove(bar);
    ::SetParent(bar->m_hWnd, m_hWnd);
    bar->m_pDockBar = this;
    const BOOL horz = IsHorizontal() || m_bFloating;
    // Without a rectangle the bar gets a new last row at offset 0. In an empty dock bar there is
    // no row to choose, so the rectangle supplies just the offset.
    if (screen_rect == nullptr || m_rows.empty()) {
        bar->m_nDockOffset = 0;
        if (screen_rect != nullptr) {
            POINT at{screen_rect->left, screen_rect->top};
            ScreenToClient(m_hWnd, &at);
            bar->m_nDockOffset = std::max(0, static_cast<int>(horz ? at.x : at.y));
        }
        m_rows.push_back({bar});
        return;
    }
    POINT at{screen_rect->left, screen_rect->top};
    ScreenToClient(m_hWnd, &at);
    // Along runs in the direction of the rows and across counts through them, so the same search
    // serves rows and columns.
    const int along = horz ? at.x : at.y;
    const int across = horz ? at.y : at.x;
    bar->m_nDockOffset = std::max(0, along);
    // The row whose band holds the rectangle's top (left) edge takes the bar,
    // in the order of the places asked for.
    int start = 0;
    // With rows 28 and 30 thick, an across of 35 is past the first band (0 to 27) and falls in the
    // second (28 to 57). A negative value lands in the first row, since only the far end of a band
    // is tested, and 58 or more falls through to a new row.
    for (auto& row : m_rows) {
        int thickness = 0;
        for (CControlBar* other : row) {
            const SIZE s = docked_size(other, horz);
            thickness = std::max<int>(thickness, horz ? s.cy : s.cx);
        }
        if (across < start + thickness) {
            // The row stays sorted by offset, as LayoutRows places bars in this order and pushes
            // later ones along. A bar at 60 goes between those at 0 and 120; on a tie it goes
            // after the bar already there.
            auto it = std::find_if(row.begin(), row.end(),
                                   [&](CControlBar* other) { return other->m_nDockOffset > bar->m_nDockOffset; });
            row.insert(it, bar);
            return;
        }
        start += thickness;
    }
    m_rows.push_back({bar});
}

// Measures the rows and, with move, also places the bars. Both passes run the same arithmetic, so
// a size measured first still holds when the bars are moved with the same length. A negative
// length sets no limit. The result is in window terms, width then height, for rows and columns
// alike.
SIZE CDockBar::LayoutRows(int length, BOOL move) {
    const BOOL horz = IsHorizontal() || m_bFloating;
    int across = 0;
    int longest = 0;
    for (const auto& row : m_rows) {
        int along = 0;
        int thickness = 0;
        for (CControlBar* bar : row) {
            if (bar->m_hWnd == nullptr || !(::GetWindowLongPtrA(bar->m_hWnd, GWL_STYLE) & WS_VISIBLE)) continue;
            SIZE s{};
            if (m_bFloating) s = bar->CalcDynamicLayout(length, LM_HORZ | LM_MRUWIDTH);
            else s = docked_size(bar, horz);
            const int size_along = horz ? s.cx : s.cy;
            // A bar gets the offset it asked for unless the bar before it reaches further, and is
            // pulled back if it would overrun. With length 300 and 200 already used, a bar of 80
            // asking for 250 would end at 330, so it moves to 220. A bar of 120 cannot go below
            // 200 and runs on to 320.
            int at = std::max(along, bar->m_nDockOffset);
            if (length >= 0 && at + size_along > length) at = std::max(along, length - size_along);
            if (move) {
                const int x = horz ? at : across;
                const int y = horz ? across : at;
                SetWindowPos(bar->m_hWnd, nullptr, x, y, s.cx, s.cy, SWP_NOZORDER | SWP_NOACTIVATE);
            }
            along = at + size_along;
            thickness = std::max<int>(thickness, horz ? s.cy : s.cx);
        }
        across += thickness;
        longest = std::max(longest, along);
    }
    // The rows fill at least the length given, and more if a row overran it.
    const int full = length >= 0 ? std::max(length, longest) : longest;
    return horz ? SIZE{full, across} : SIZE{across, full};
}

LRESULT CDockBar::OnSizeParent(WPARAM, LPARAM lparam) {
    auto* p = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lparam);
    // A floating dock bar takes no share: CMiniDockFrameWnd::RecalcLayout sizes it directly.
    if (p == nullptr || m_hWnd == nullptr || m_bFloating) return 0;
    const BOOL horz = IsHorizontal();
    const int length = horz ? width_of(p->rect) : height_of(p->rect);
    // With no visible bar the dock bar shrinks to nothing across, but its window stays, ready for
    // a bar to be docked.
    const SIZE size = VisibleCount() > 0 ? LayoutRows(length, FALSE) : SIZE{0, 0};
    const RECT r = take_side(p, m_dwStyle & CBRS_ALIGN_ANY, size, TRUE);
    if (!p->bQuery) {
        SetWindowPos(m_hWnd, nullptr, r.left, r.top, width_of(r), height_of(r), SWP_NOZORDER | SWP_NOACTIVATE);
        // The bars are placed once the dock bar has its own place. The length read before the cut
        // still holds, because take_side shortens the other dimension.
        LayoutRows(length, TRUE);
    }
    return 0;
}

// ---- CDialogBar -------------------------------------------------------------------------

const CRuntimeClass CDialogBar::classCDialogBar{"CDialogBar", &CControlBar::classCControlBar};
const CRuntimeClass* CDialogBar::GetRuntimeClass() const { return &classCDialogBar; }

BOOL CDialogBar::Create(CFrameWnd* frame, HWND window, DWORD bar_style) {
    if (!Attach(window)) return FALSE;
    m_dwStyle = bar_style & CBRS_ALL;
    RECT r{};
    ::GetWindowRect(window, &r);
    // The size at the time of wrapping is remembered because the layout may later stretch the
    // window. A 400 x 60 window stretched to 800 still answers 400 x 60 when asked without
    // stretch.
    m_sizeDefault = {width_of(r), height_of(r)};
    if (frame != nullptr) frame->AddControlBar(this);
    return TRUE;
}

SIZE CDialogBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
    RECT r{};
    if (m_hWnd != nullptr) ::GetWindowRect(m_hWnd, &r);
    // A remembered side of zero or less gives way to the window's present size, side by side.
    SIZE size{m_sizeDefault.cx > 0 ? m_sizeDefault.cx : width_of(r), m_sizeDefault.cy > 0 ? m_sizeDefault.cy : height_of(r)};
    if (stretch) (horz ? size.cx : size.cy) = 32767;
    return size;
}
