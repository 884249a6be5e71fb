// Frames and the application object. A frame lays out its control bars by
// asking each child in the bars' identifier range for its share of the client
// area (the size-parent query), in the order the bars were added to it: the
// outermost first. The layout may be delayed to the next idle round, which
// the idle flags record. The application object's idle processing lays out
// such frames and has every visible control bar update its buttons.
#include <algorithm>

#include "core/world.h"
#include "frame/framework.h"

namespace {
// Set by the constructor, so the application object made last is the one Get returns.
CWinApp* g_app = nullptr;
}  // namespace

// ---- CWinApp ----------------------------------------------------------------------------

const CRuntimeClass CWinApp::classCWinApp{"CWinApp", nullptr};

CWinApp::CWinApp() { g_app = this; }
CWinApp::~CWinApp() {
    // An object that has since been replaced must not clear the pointer to its successor.
    if (g_app == this) g_app = nullptr;
}
CWinApp* CWinApp::Get() { return g_app; }

BOOL CWinApp::InitInstance(HINSTANCE instance, int show_command) {
    m_hInstance = instance;
    m_nCmdShow = show_command;
    ws::afx_register_classes();
    return TRUE;
}

int CWinApp::ExitInstance() {
    m_pMainWnd = nullptr;
    return 0;
}

namespace {

// Sends the idle update to a frame and to every visible bar it lays out or
// floats, and to their floating frames.
void idle_update_frame(CFrameWnd* frame) {
    if (frame->m_hWnd == nullptr) return;
    // The frame comes first, so that a delayed layout has been done before the bars update.
    SendMessageA(frame->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
    // The loop runs over a copy, because a handler reached through SendMessageA may add or remove
    // bars and upset an iteration over the list itself.
    const std::vector<CControlBar*> bars = frame->m_listAllBars;
    for (CControlBar* bar : bars) {
        if (bar->m_hWnd == nullptr || !IsWindowVisible(bar->m_hWnd)) continue;
        SendMessageA(bar->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
        if (bar->IsFloating()) {
            // Two steps up: a floating bar's parent is the dock bar, whose parent is the floating
            // frame. A frame with two visible bars gets the message twice; the first has cleared
            // its idle flags, so the second finds no layout due.
            HWND floating = GetParent(GetParent(bar->m_hWnd));
            if (floating != nullptr) SendMessageA(floating, WM_IDLEUPDATECMDUI, TRUE, 0);
        }
    }
}

}  // namespace

BOOL CWinApp::OnIdle(LONG count) {
    // The work is done in the first call, which returns TRUE to ask for one more; that one returns
    // FALSE and ends the round.
    if (count > 0) return FALSE;
    if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr && m_pMainWnd->IsKindOf(&CFrameWnd::classCFrameWnd))
        idle_update_frame(static_cast<CFrameWnd*>(m_pMainWnd));
    return TRUE;
}

void CWinApp::RunIdle() {
    // The loop stops when OnIdle returns FALSE, so an override has to do that at some count or
    // this does not return.
    for (LONG count = 0; OnIdle(count); ++count) {
    }
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) {
    // Each window object from the message's window up to its top-level
    // window, then the main window's, may take the message.
    HWND main = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    // The innermost window is asked first, so a control can take a key before its bar or frame
    // does. For a popup GetParent gives the owner, which lets the walk pass from a floating frame
    // to the frame that owns it.
    for (HWND h = msg->hwnd; h != nullptr; h = GetParent(h)) {
        CWnd* object = CWnd::FromHandle(h);
        if (object != nullptr && object->PreTranslateMessage(msg)) return TRUE;
        if (h == main) return FALSE;
    }
    // Reached when the walk ended without meeting the main window, or when the message had no
    // window at all. Returning at main above keeps the main window from being asked twice.
    return main != nullptr && m_pMainWnd->PreTranslateMessage(msg);
}

BOOL CWinApp::OnUpdateCommand(CCmdUI*) { return FALSE; }

// ---- CFrameWnd --------------------------------------------------------------------------

const CRuntimeClass CFrameWnd::classCFrameWnd{"CFrameWnd", &CWnd::classCWnd};
const CRuntimeClass* CFrameWnd::GetRuntimeClass() const { return &classCFrameWnd; }

CFrameWnd::~CFrameWnd() {
    // The window goes while the lists live: its dock bars leave them.
    if (m_hWnd != nullptr && IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    // Destroying the window also destroys the popups it owns, and their PostNcDestroy takes them
    // off m_listFloating, so this deletes the ones still listed. The copy is needed because the
    // list can shrink during the loop.
    for (CMiniDockFrameWnd* floating : std::vector<CMiniDockFrameWnd*>(m_listFloating)) delete floating;
    // Bars may outlive the frame. Their destructors call RemoveControlBar through m_pDockSite, so
    // a pointer to this frame has to be cleared.
    for (CControlBar* bar : m_listAllBars)
        if (bar->m_pDockSite == this) bar->m_pDockSite = nullptr;
}

CFrameWnd* CFrameWnd::GetParentFrame() const { return CWnd::GetParentFrame(); }

// A dock bar is recognised by its class together with its control identifier. The result is null
// for a side without docking. The dock bar of a floating frame is not found here, as it is listed
// with that frame.
CDockBar* CFrameWnd::GetDockBar(UINT id) const {
    for (CControlBar* bar : m_listControlBars)
        if (bar->IsKindOf(&CDockBar::classCDockBar) && bar->m_hWnd != nullptr &&
            static_cast<UINT>(bar->GetDlgCtrlID()) == id)
            return static_cast<CDockBar*>(bar);
    return nullptr;
}

void CFrameWnd::EnableDocking(DWORD align) {
    // Top and bottom first, so that they span the whole width and the left
    // and right dock bars take the height between them.
    static const struct {
        DWORD align;
        UINT id;
    } sides[] = {{CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
                 {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
                 {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
                 {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT}};
    for (const auto& side : sides) {
        // Sides that already have a dock bar are skipped, so a later call adds what is missing.
        // New ones go to the end of the list: if left is enabled in one call and top in another,
        // left is laid out first and keeps the full height.
        if (!(align & side.align) || GetDockBar(side.id) != nullptr) continue;
        auto* dock = new CDockBar(FALSE);
        if (!dock->Create(this, side.align, side.id)) {
            delete dock;
            continue;
        }
        // Set only once Create has succeeded. After a failure this function deletes the object
        // itself, and with the flag set PostNcDestroy could delete it as well.
        dock->m_bAutoDelete = TRUE;
        AddControlBar(dock);
    }
}

// A bar already listed keeps its place, and with it its turn in the layout. Adding a bar again is
// harmless, which EnableDocking relies on: CreateBar has already added the dock bar.
void CFrameWnd::AddControlBar(CControlBar* bar) {
    if (std::find(m_listControlBars.begin(), m_listControlBars.end(), bar) == m_listControlBars.end())
        m_listControlBars.push_back(bar);
    if (std::find(m_listAllBars.begin(), m_listAllBars.end(), bar) == m_listAllBars.end()) m_listAllBars.push_back(bar);
    bar->m_pDockSite = this;
}

void CFrameWnd::RemoveControlBar(CControlBar* bar) {
    std::erase(m_listControlBars, bar);
    std::erase(m_listAllBars, bar);
}

namespace {

// The floating frame a dock bar lies in, or null.
CMiniDockFrameWnd* floating_frame_of(const CDockBar* dock) {
    CFrameWnd* frame = dock != nullptr ? dock->GetParentFrame() : nullptr;
    if (frame == nullptr || !frame->IsKindOf(&CMiniDockFrameWnd::classCMiniDockFrameWnd)) return nullptr;
    return static_cast<CMiniDockFrameWnd*>(frame);
}

// The bar leaves the dock bar it sits in; a floating frame left empty goes.
void undock(CControlBar* bar) {
    CDockBar* from = bar->m_pDockBar;
    if (from == nullptr) return;
    // The bar is out of the rows and its pointer is cleared before anything else happens, so
    // messages sent by the calls below no longer find it floating.
    from->Remove(bar);
    bar->m_pDockBar = nullptr;
    if (from->m_bFloating) {
        // Out of the floating frame before that goes.
        if (bar->m_pDockSite != nullptr) SetParent(bar->m_hWnd, bar->m_pDockSite->m_hWnd);
        CMiniDockFrameWnd* floating = floating_frame_of(from);
        // Destroying the frame ends in its PostNcDestroy, which deletes it together with the dock
        // bar that is its member, so from must not be used after this.
        if (floating != nullptr && from->m_rows.empty()) floating->DestroyWindow();
    } else {
        CFrameWnd* site = bar->m_pDockSite;
        // The dock bar may now need less room, which the next idle layout gives back.
        if (site != nullptr) site->DelayRecalcLayout();
    }
}

}  // namespace

void CFrameWnd::DockControlBar(CControlBar* bar, UINT dock_bar_id, const RECT* screen_rect) {
    if (bar == nullptr || bar->m_hWnd == nullptr) return;
    CDockBar* dock = nullptr;
    if (dock_bar_id != 0) {
        dock = GetDockBar(dock_bar_id);
    } else {
        // Identifier 0 means the first side, in this order, that has a dock bar and that the bar's
        // m_dwDockStyle allows. A bar allowing left and right in a frame with all four goes to the
        // left.
        for (UINT id : {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT}) {
            CDockBar* candidate = GetDockBar(id);
            if (candidate != nullptr && (candidate->m_dwStyle & bar->m_dwDockStyle & CBRS_ALIGN_ANY)) {
                dock = candidate;
                break;
            }
        }
    }
    // Nothing has been changed up to here, so a bar with no dock bar to go to stays where it is.
    if (dock == nullptr) return;
    // Within the same dock bar the bar just leaves its row for Dock to place it anew. Otherwise
    // undock also deals with a floating frame left empty.
    if (bar->m_pDockBar != dock) undock(bar);
    else dock->Remove(bar);
    // A docked bar joins m_listAllBars for idle updates, but not m_listControlBars, because the
    // dock bar lays it out. If it is in that list already, RepositionBars passes it over once its
    // parent is the dock bar.
    if (std::find(m_listAllBars.begin(), m_listAllBars.end(), bar) == m_listAllBars.end()) m_listAllBars.push_back(bar);
    bar->m_pDockSite = this;
    // The bar takes its dock bar's side for its own alignment.
    bar->m_dwStyle = (bar->m_dwStyle & ~CBRS_ALIGN_ANY) | (dock->m_dwStyle & CBRS_ALIGN_ANY);
    dock->Dock(bar, screen_rect);
    DelayRecalcLayout();
}

void CFrameWnd::FloatControlBar(CControlBar* bar, POINT screen_point, DWORD align) {
    if (bar == nullptr || bar->m_hWnd == nullptr) return;
    CMiniDockFrameWnd* floating = nullptr;
    // A bar that floats already keeps its frame, which is just moved to the new point.
    if (bar->m_pDockBar != nullptr && bar->m_pDockBar->m_bFloating)
        floating = floating_frame_of(bar->m_pDockBar);
    if (floating == nullptr) {
        undock(bar);
        floating = new CMiniDockFrameWnd;
        if (!floating->Create(this, screen_point)) {
            delete floating;
            return;
        }
        m_listFloating.push_back(floating);
        if (std::find(m_listAllBars.begin(), m_listAllBars.end(), bar) == m_listAllBars.end())
            m_listAllBars.push_back(bar);
        bar->m_pDockSite = this;
        // Without a rectangle the bar gets a row of its own at offset 0.
        floating->m_wndDockBar.Dock(bar, nullptr);
    } else {
        SetWindowPos(floating->m_hWnd, nullptr, screen_point.x, screen_point.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    bar->m_dwStyle = (bar->m_dwStyle & ~CBRS_ALIGN_ANY) | (align & CBRS_ALIGN_ANY);
    floating->m_wndDockBar.m_dwStyle = (floating->m_wndDockBar.m_dwStyle & ~CBRS_ALIGN_ANY) | (align & CBRS_ALIGN_ANY);
    // Done now and not at idle, so the frame has its final size before it is shown.
    floating->RecalcLayout();
    // A hidden bar floats in a frame that stays hidden until the bar is shown.
    if (bar->GetStyle() & WS_VISIBLE) ::ShowWindow(floating->m_hWnd, SW_SHOWNOACTIVATE);
    DelayRecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay) {
    if (bar == nullptr || bar->m_hWnd == nullptr) return;
    ::ShowWindow(bar->m_hWnd, show ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (bar->IsFloating()) {
        CFrameWnd* floating = bar->m_pDockBar->GetParentFrame();
        if (floating != nullptr) {
            // The visible bars have changed, so the floating frame is fitted to them again.
            floating->RecalcLayout();
            ::ShowWindow(floating->m_hWnd, show ? SW_SHOWNOACTIVATE : SW_HIDE);
        }
    }
    if (delay) DelayRecalcLayout();
    else RecalcLayout();
}

// Only records the request. The next WM_IDLEUPDATECMDUI or an earlier RecalcLayout meets it, so
// many requests end in one layout.
void CFrameWnd::DelayRecalcLayout(BOOL notify) { m_nIdleFlags |= idleLayout | (notify ? idleNotify : 0); }

void CFrameWnd::RecalcLayout(BOOL) {
    // Moving windows can send WM_SIZE back to this frame, and OnSize calls RecalcLayout again; the
    // flag stops that recursion.
    if (m_hWnd == nullptr || m_bInRecalcLayout) return;
    m_bInRecalcLayout = TRUE;
    // This layout answers a request that was waiting, so the idle round need not repeat it.
    m_nIdleFlags &= ~(idleLayout | idleNotify);
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
    m_bInRecalcLayout = FALSE;
}

// The one rectangle in params passes from child to child by SendMessageA, and each takes its share
// off it, so the order of asking decides which bars lie outermost. What remains goes to the
// left_over child or, for a query, to the caller.
void CFrameWnd::RepositionBars(UINT first, UINT last, UINT left_over, UINT flags, RECT* rect_param,
                               const RECT* client, BOOL stretch) {
    if (m_hWnd == nullptr) return;
    AFX_SIZEPARENTPARAMS params{};
    if (client != nullptr) params.rect = *client;
    else ::GetClientRect(m_hWnd, &params.rect);
    params.bStretch = stretch;
    params.bQuery = flags == reposQuery;
    auto in_range = [&](HWND h) {
        const auto id = static_cast<UINT>(::GetDlgCtrlID(h));
        // The left_over child is excluded even if its identifier lies in the range, since it
        // receives the remainder.
        return id >= first && id <= last && id != left_over;
    };
    // The frame's own bars in the order they were added, then any other
    // child in the range.
    std::vector<HWND> asked;
    // The copy keeps the loop valid if a handler changes the list. The parent test leaves out bars
    // that sit in a dock bar, which places them itself.
    for (CControlBar* bar : std::vector<CControlBar*>(m_listControlBars)) {
        if (bar->m_hWnd == nullptr || ::GetParent(bar->m_hWnd) != m_hWnd || !in_range(bar->m_hWnd)) continue;
        asked.push_back(bar->m_hWnd);
        ::SendMessageA(bar->m_hWnd, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&params));
    }
    // This pass reaches children in the range that were not added as bars. Those asked above are
    // skipped, or they would take their share twice.
    for (HWND h = GetWindow(m_hWnd, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
        if (!in_range(h) || std::find(asked.begin(), asked.end(), h) != asked.end()) continue;
        ::SendMessageA(h, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&params));
    }
    // A child may have cut off more than there was, so the remainder is brought back to an empty
    // rectangle.
    if (params.rect.right < params.rect.left) params.rect.right = params.rect.left;
    if (params.rect.bottom < params.rect.top) params.rect.bottom = params.rect.top;
    // A query moves nothing and leaves m_rectLeftOver as the last real layout set it.
    if (params.bQuery) {
        if (rect_param != nullptr) *rect_param = params.rect;
        return;
    }
    m_rectLeftOver = params.rect;
    if (rect_param != nullptr) *rect_param = params.rect;
    HWND rest = GetDlgItem(m_hWnd, static_cast<int>(left_over));
    if (rest != nullptr)
        SetWindowPos(rest, nullptr, params.rect.left, params.rect.top, params.rect.right - params.rect.left,
                     params.rect.bottom - params.rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CFrameWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_IDLEUPDATECMDUI) {
        OnIdleUpdateCmdUI();
        return 0;
    }
    return CWnd::WindowProc(message, wparam, lparam);
}

void CFrameWnd::OnSize(UINT type, int, int) {
    Default();
    // A minimized frame has no client area to share out, so the bars keep the places they had.
    if (type != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnIdleUpdateCmdUI() {
    if (m_nIdleFlags & idleLayout) RecalcLayout((m_nIdleFlags & idleNotify) != 0);
    // Cleared here as well, because RecalcLayout leaves the flags set when it returns early.
    m_nIdleFlags &= ~(idleLayout | idleNotify);
}

// ---- CMiniDockFrameWnd ------------------------------------------------------------------

const CRuntimeClass CMiniDockFrameWnd::classCMiniDockFrameWnd{"CMiniDockFrameWnd", &CFrameWnd::classCFrameWnd};
const CRuntimeClass* CMiniDockFrameWnd::GetRuntimeClass() const { return &classCMiniDockFrameWnd; }

BOOL CMiniDockFrameWnd::Create(CFrameWnd* site, POINT screen_point) {
    // Kept for WM_CLOSE and PostNcDestroy, which both reach back to the site.
    m_pDockSite = site;
    // The 40 x 40 is provisional: RecalcLayout fits the window to its bars and keeps just the
    // corner.
    const RECT rect{screen_point.x, screen_point.y, screen_point.x + 40, screen_point.y + 40};
    if (!CreateEx(WS_EX_TOOLWINDOW, ws::kAfxFrameClass, nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                  rect, site, 0))
        return FALSE;
    if (!m_wndDockBar.Create(this, CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_FLOAT)) return FALSE;
    AddControlBar(&m_wndDockBar);
    return TRUE;
}

void CMiniDockFrameWnd::RecalcLayout(BOOL) {
    // The frame takes the size of its bars, its window staying where it is.
    if (m_hWnd == nullptr || m_bInRecalcLayout) return;
    m_bInRecalcLayout = TRUE;
    m_nIdleFlags &= ~(idleLayout | idleNotify);
    // The widest floating width among the bars sets the width for the whole frame: 120 and 200
    // give 200. If none is above 0, LayoutRows gets -1 and sets no limit.
    int width = 0;
    for (const auto& row : m_wndDockBar.m_rows)
        for (CControlBar* bar : row)
            if (bar->m_hWnd != nullptr) width = std::max(width, bar->GetFloatingWidth());
    // The first pass only measures. The frame and the dock bar then take their sizes, and the
    // second pass with the same width moves the bars into them.
    SIZE inside = m_wndDockBar.LayoutRows(width > 0 ? width : -1, FALSE);
    RECT window{0, 0, std::max<LONG>(inside.cx, 1), std::max<LONG>(inside.cy, 1)};
    // Grows the client size by the caption and borders. The left and top edges become negative, so
    // the window's size is taken as the difference of the edges.
    AdjustWindowRectEx(&window, GetStyle(), FALSE, GetExStyle());
    SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The dock bar ignores the size query while floating, so it is sized by hand here.
    SetWindowPos(m_wndDockBar.m_hWnd, nullptr, 0, 0, inside.cx, inside.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    m_wndDockBar.LayoutRows(width > 0 ? width : -1, TRUE);
    m_bInRecalcLayout = FALSE;
}

LRESULT CMiniDockFrameWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    // The rows are walked in a copy, as ShowControlBar sends messages that could change them. The
    // delay argument leaves the site to lay out once at idle, however many bars there are.
    if (message == WM_CLOSE) {
        // Closing a floating frame hides its bars.
        for (const auto& row : std::vector<std::vector<CControlBar*>>(m_wndDockBar.m_rows))
            for (CControlBar* bar : row)
                if (m_pDockSite != nullptr) m_pDockSite->ShowControlBar(bar, FALSE, TRUE);
        ::ShowWindow(m_hWnd, SW_HIDE);
        // The message stops here because the default handling of WM_CLOSE would destroy the
        // window; hidden, the frame can be shown again with its bars.
        return 0;
    }
    return CFrameWnd::WindowProc(message, wparam, lparam);
}

void CMiniDockFrameWnd::PostNcDestroy() {
    // The site must forget the frame before it is deleted, or its destructor would delete it a
    // second time.
    if (m_pDockSite != nullptr) std::erase(m_pDockSite->m_listFloating, this);
    // The frame owns itself, so it has to be made with new, as FloatControlBar does.
    delete this;
}
