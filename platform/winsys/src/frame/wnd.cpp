// Window objects: each window of the framework has one C++ object, which
// its handle finds again. The object's window procedure hands every message
// to the object's WindowProc, whose handlers are virtual operations; the
// default handling goes to the procedure the window had before.
//
// A window made by CreateEx of a framework class is tied to its object from
// its first message on. A window of another class, and one tied with Attach,
// is subclassed: its messages before that reach only its own procedure.
#include <unordered_map>

#include "core/world.h"
#include "frame/framework.h"

namespace ws {
namespace {

// The map is built at its first use, so it does not depend on the order in which static objects
// are set up. It does not own the objects.
std::unordered_map<uint32_t, CWnd*>& objects() {
    static std::unordered_map<uint32_t, CWnd*> map;
    return map;
}

// The object CreateEx is making a window for, taken by the window's first
// message.
CWnd* g_creating = nullptr;

void map_window(HWND hwnd, CWnd* object) { objects()[value_of(hwnd)] = object; }
void unmap_window(HWND hwnd) { objects().erase(value_of(hwnd)); }

}  // namespace

// The framework's tooltip control.
HWND g_tooltip = nullptr;

// Forgets all windows without destroying any. The handles in the objects are cleared before the
// map is emptied, so a later destructor of such an object has no window to destroy or unmap.
void frame_reset() {
    g_tooltip = nullptr;
    for (auto& [value, object] : objects()) object->m_hWnd = nullptr;
    objects().clear();
    g_creating = nullptr;
}

void afx_register_classes() {
    struct Def {
        const char* name;
        UINT style;
        int brush;
    };
    static const Def defs[] = {
        {kAfxWndClass, CS_DBLCLKS, COLOR_WINDOW + 1},
        {kAfxBarClass, CS_DBLCLKS, COLOR_BTNFACE + 1},
        {kAfxFrameClass, CS_DBLCLKS, COLOR_BTNFACE + 1},
        {kAfxSplitterClass, CS_DBLCLKS, COLOR_BTNFACE + 1},
    };
    for (const Def& d : defs) {
        WNDCLASSA existing{};
        // CreateEx calls this each time, so classes that are already registered are skipped.
        if (GetClassInfoA(nullptr, d.name, &existing)) continue;
        WNDCLASSA wc{};
        wc.style = d.style | CS_GLOBALCLASS;
        wc.lpfnWndProc = afx_window_proc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        // A system colour index plus one may stand for a brush here; the table already has the one
        // added.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(d.brush));
        wc.lpszClassName = d.name;
        RegisterClassA(&wc);
    }
}

}  // namespace ws

using ws::g_creating;

HWND AfxGetToolTipWindow(BOOL create) {
    // The tooltip is owned by the main window and goes away with it, so the stored handle may be
    // dead. Forgetting it lets a new one be made.
    if (ws::g_tooltip != nullptr && !IsWindow(ws::g_tooltip)) ws::g_tooltip = nullptr;
    if (ws::g_tooltip != nullptr || !create) return ws::g_tooltip;
    CWinApp* app = CWinApp::Get();
    // The control needs the main window as owner, so before that exists the result is null and
    // callers must cope with it.
    if (app == nullptr || app->m_pMainWnd == nullptr || app->m_pMainWnd->m_hWnd == nullptr) return nullptr;
    ws::g_tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, app->m_pMainWnd->m_hWnd, nullptr,
                                    nullptr, nullptr);
    return ws::g_tooltip;
}

void AfxDeleteToolTipWindow() {
    if (ws::g_tooltip != nullptr && IsWindow(ws::g_tooltip)) DestroyWindow(ws::g_tooltip);
    ws::g_tooltip = nullptr;
}

LRESULT CALLBACK afx_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    CWnd* object = CWnd::FromHandle(hwnd);
    // A window without object that gets a message while CreateEx is at work is the one being made.
    // The pointer is taken once, so windows that the object's own handlers create meanwhile are
    // not tied to it as well.
    if (object == nullptr && g_creating != nullptr) {
        object = g_creating;
        g_creating = nullptr;
        object->m_hWnd = hwnd;
        object->m_pfnSuper = DefWindowProcA;
        ws::map_window(hwnd, object);
    }
    if (object == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    // Messages nest: a handler may send its own window another one. The outer message is put back
    // afterwards, so that a later call of Default passes on the right one.
    const MSG saved = object->m_current;
    object->m_current = MSG{hwnd, message, wparam, lparam, 0, {0, 0}};
    const LRESULT result = object->WindowProc(message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        // The window is gone: the object lives on without it, and may delete
        // itself.
        ws::unmap_window(hwnd);
        object->m_hWnd = nullptr;
        object->m_pfnSuper = nullptr;
        // Called after the map entry and the handle are cleared, so a destructor run from here
        // finds no window to destroy. The object may be gone afterwards, which is why this path
        // returns without restoring m_current.
        object->PostNcDestroy();
        return result;
    }
    object->m_current = saved;
    return result;
}

// ---- Run-time classes -------------------------------------------------------------------

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    // Follows the base pointers up to the root and compares addresses, not names. A class counts
    // as derived from itself.
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
        if (c == base) return TRUE;
    return FALSE;
}

const CRuntimeClass CWnd::classCWnd{"CWnd", nullptr};

const CRuntimeClass* CWnd::GetRuntimeClass() const { return &classCWnd; }

BOOL CWnd::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

// ---- CWnd -------------------------------------------------------------------------------

CWnd::~CWnd() {
    // Destroying the window normally clears m_hWnd through WM_NCDESTROY, so the next line acts
    // only if a handle is left. The derived parts are already gone here, so the last messages
    // reach CWnd's own handlers, not overrides.
    if (m_hWnd != nullptr && IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    if (m_hWnd != nullptr) ws::unmap_window(m_hWnd);
    // Keeps the next new window from being tied to a deleted object.
    if (g_creating == this) g_creating = nullptr;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    auto it = ws::objects().find(ws::value_of(hwnd));
    if (it == ws::objects().end()) return nullptr;
    // An entry counts only while the object still holds this very handle.
    return it->second->m_hWnd == hwnd ? it->second : nullptr;
}

// Fails if the object already has a window, the handle is dead or the window already has an
// object.
BOOL CWnd::Attach(HWND hwnd) {
    if (m_hWnd != nullptr || !IsWindow(hwnd) || FromHandle(hwnd) != nullptr) return FALSE;
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
    // A detached window of a framework class still has afx_window_proc. Stored as the procedure to
    // fall back on, it would call itself without end, so DefWindowProcA takes its place.
    m_pfnSuper = previous == afx_window_proc ? DefWindowProcA : previous;
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(afx_window_proc));
    m_hWnd = hwnd;
    ws::map_window(hwnd, this);
    return TRUE;
}

// Gives the window back alive. Its former procedure is restored only while ours is still the
// current one; if someone subclassed the window later, putting the old one back would cut theirs
// out.
HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    if (hwnd == nullptr) return nullptr;
    // A window of a framework class keeps the framework's procedure, which
    // gives a window without object the default handling.
    if (IsWindow(hwnd) && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) == afx_window_proc &&
        m_pfnSuper != DefWindowProcA)
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    ws::unmap_window(hwnd);
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
    return hwnd;
}

BOOL CWnd::CreateEx(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
    if (m_hWnd != nullptr) return FALSE;
    ws::afx_register_classes();
    if (class_name == nullptr) class_name = ws::kAfxWndClass;
    WNDCLASSA wc{};
    if (!GetClassInfoA(nullptr, class_name, &wc)) return FALSE;
    HWND parent_window = parent != nullptr ? parent->m_hWnd : nullptr;
    // For a child window the menu argument carries its control number; for other windows the id is
    // ignored.
    HMENU menu = (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr;
    const bool ours = wc.lpfnWndProc == afx_window_proc;
    // Set right before the call, because the first messages arrive before CreateWindowExA returns.
    if (ours) g_creating = this;
    HWND hwnd = CreateWindowExA(ex_style, class_name, window_name, style, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, parent_window, menu, nullptr, param);
    // Still set if creation failed before any message came; left in place, it would tie the next
    // window to this object.
    if (g_creating == this) g_creating = nullptr;
    if (hwnd == nullptr) {
        // Creation can fail after the first message has already tied the window, so the tie is
        // undone.
        if (m_hWnd != nullptr) ws::unmap_window(m_hWnd);
        m_hWnd = nullptr;
        return FALSE;
    }
    // A foreign class has its own procedure, so the object takes over only now and does not see
    // the creation messages.
    if (!ours) Attach(hwnd);
    return m_hWnd == hwnd;
}

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr) return FALSE;
    // The object may delete itself in PostNcDestroy during this call, so a caller must know its
    // class before using it afterwards.
    return ::DestroyWindow(m_hWnd);
}

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE)); }

namespace {
BOOL modify(HWND hwnd, int index, DWORD remove, DWORD add, UINT swp_flags) {
    const auto old = static_cast<DWORD>(GetWindowLongPtrA(hwnd, index));
    // Bits are removed before others are added, so a bit named in both ends up set: 5 without 1
    // and with 2 gives 6.
    const DWORD now = (old & ~remove) | add;
    if (now == old) return FALSE;
    SetWindowLongPtrA(hwnd, index, static_cast<LONG_PTR>(now));
    // With flags of 0 only the style word changes. A change to the window's frame needs
    // SWP_FRAMECHANGED here to take effect.
    if (swp_flags != 0)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swp_flags);
    return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swp_flags) {
    return modify(m_hWnd, GWL_STYLE, remove, add, swp_flags);
}
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swp_flags) {
    return modify(m_hWnd, GWL_EXSTYLE, remove, add, swp_flags);
}

// Null also when the parent exists but has no object.
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

CFrameWnd* CWnd::GetParentFrame() const {
    // Starts above the window itself, so a frame does not find itself, and passes over windows
    // without object. For a popup the system's GetParent gives the owner, so the search goes on
    // from a floating window to its owner.
    for (HWND h = ::GetParent(m_hWnd); h != nullptr; h = ::GetParent(h)) {
        CWnd* object = FromHandle(h);
        if (object != nullptr && object->IsKindOf(&CFrameWnd::classCFrameWnd)) return static_cast<CFrameWnd*>(object);
    }
    return nullptr;
}

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
LRESULT CWnd::SendMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    return ::SendMessageA(m_hWnd, message, wparam, lparam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
// FALSE means not handled; a toolbar then asks the application object.
BOOL CWnd::OnUpdateCommand(CCmdUI*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SIZE:
            OnSize(static_cast<UINT>(wparam), LOWORD(lparam), HIWORD(lparam));
            return 0;
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_NCHITTEST:
            // The coordinates are taken as signed, since screen positions left of or above the
            // main monitor are negative.
            return OnNcHitTest(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        case WM_NCCALCSIZE:
            // The layer always asks without valid rectangles: lParam is the
            // proposed rectangle, the first of the record's.
            OnNcCalcSize(static_cast<BOOL>(wparam), reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam));
            return 0;
        case WM_NCPAINT:
            OnNcPaint();
            return 0;
        case WM_WINDOWPOSCHANGED:
            OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lparam));
            return 0;
        case WM_MOUSEACTIVATE:
            return OnMouseActivate(FromHandle(reinterpret_cast<HWND>(wparam)), LOWORD(lparam), HIWORD(lparam));
        case WM_SYSCOLORCHANGE:
            OnSysColorChange();
            return 0;
        default:
            return DefWindowProc(message, wparam, lparam);
    }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    // Also covers an object with no stored procedure. A subclassed window's former procedure must
    // be called through CallWindowProcA, as its value need not be a plain function address.
    if (m_pfnSuper == nullptr || m_pfnSuper == DefWindowProcA) return DefWindowProcA(m_hWnd, message, wparam, lparam);
    return CallWindowProcA(m_pfnSuper, m_hWnd, message, wparam, lparam);
}

// Passes on the message as it arrived, from m_current. A handler that changes its own arguments
// does not change what the default handling gets, except through a record that lParam points to.
LRESULT CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

// The handlers below do the default handling, so an override that still wants it calls the base
// version or Default.
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnDestroy() { Default(); }
LRESULT CWnd::OnNcHitTest(POINT) { return Default(); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
void CWnd::OnNcPaint() { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
void CWnd::OnSysColorChange() { Default(); }
// The object stays alive by default; a class whose objects are to go with their window deletes
// them in its override.
void CWnd::PostNcDestroy() {}
