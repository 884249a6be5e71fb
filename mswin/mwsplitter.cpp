// Splitter windows: the presentation side of the splitter hook, the driver's
// splitter operations and the splitter and pane window objects.
#include "mswin/mwsplitter.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "mswin/mwcontext.h"
#include "mswin/mwform.h"
#include "pi/piattrs.h"
#include "pi/pidriver.h"
#include "pi/pievents.h"
#include "pi/piform.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "props/objcopy.h"
#include "screens/screenrec.h"
#include "screens/splitter.h"
#include "sm_alloc.h"

namespace {

// Pushed into the input queue by host_proc when the user closes the host window. The host window
// is not closed at that point, since host_proc answers the message itself.
constexpr int kKeyCloseWindow = 256;
constexpr int kUpdateLayout = 6;          // form update request: lay the splitters out again
constexpr UINT kPaneFirst = AFX_IDW_PANE_FIRST;
constexpr UINT kPaneLast = AFX_IDW_PANE_LAST;
constexpr int kFlagNotResizeable = 129;  // the add-in flag of resizeable, stored inverted
constexpr const char* kParkedProp = "SmParkedPane";  // on a pane's form window kept aside
constexpr UINT kRedrawThrough = RDW_INVALIDATE | RDW_ERASE | RDW_VALIDATE | RDW_NOERASE | RDW_NOCHILDREN | RDW_UPDATENOW;

// The hooks that were in place before mw_splitter_install. Codes that pi_splitter_hook and
// event_hook don't handle are passed on to them, and both are null while the splitter side is not
// installed.
SplitterHook g_next = nullptr;
PiSplitterEventHook g_next_event = nullptr;
bool g_splitter_installed = false;
bool g_class_registered = false;
// Set by ParkFormPanes and taken once by SPL_PI_REBUILD, which clears it as it reads it, so that
// an old handle can't take the focus at a later rebuild.
HWND g_parked_focus = nullptr;  // the focus in a pane's form window kept aside
// While this is set, host_proc leaves the splitter alone on each WM_SIZE of that window and fits
// it once, at WM_EXITSIZEMOVE.
HWND g_sizing = nullptr;   // the host window being moved or sized interactively

// Null for a null splitter and for one with no presentation record attached, that is, one not
// built. Together with wnd_of, which takes null too, it can be chained without checks in between.
PiSplitter* pi_of(SplitterRecord* sp) {
    return sp != nullptr ? reinterpret_cast<PiSplitter*>(ext_find(sp->header.ext, EXT_PI_SPLITTER)) : nullptr;
}

// Null also when the record outlived its window object: the paths that give up the object set
// `driver` to null first.
SmSplitterWnd* wnd_of(PiSplitter* pi) { return pi != nullptr ? static_cast<SmSplitterWnd*>(pi->driver) : nullptr; }

// The class test is what makes the cast valid: a child window may belong to a blank pane, a form
// pane or a plain widget, and all of these give null here.
SmSplitterWnd* splitter_object(HWND window) {
    CWnd* object = window != nullptr ? CWnd::FromHandle(window) : nullptr;
    return object != nullptr && object->IsKindOf(&SmSplitterWnd::classSmSplitterWnd) ? static_cast<SmSplitterWnd*>(object)
                                                                                    : nullptr;
}

bool class_name_is_blank(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return std::string_view(name) == MW_SPLITTER_BLANK_CLASS;
}

// The splitter laid over a host form window: the child that is a splitter object.
SmSplitterWnd* splitter_on_host(HWND host) {
    // Only direct children are looked at. A nested splitter is a child of its outer splitter, so
    // the one found here is the outermost.
    for (HWND child = GetWindow(host, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (SmSplitterWnd* sp = splitter_object(child)) return sp;
    }
    return nullptr;
}


bool editing(ScreenRecord* screen) { return screen != nullptr && (screen->flags & SCR_EDIT_MODE) != 0; }

ScreenRecord* screen_of_record(MwFormRecord* record) {
    return record != nullptr ? pi_form_screen(record->form) : nullptr;
}

// The size of a row (axis 1) or column (axis 0) from the splitter's
// attribute, in pixels of the host form; -1 without one.
int size_from_attribute(SplitterRecord* sp, PiForm* form, int code, int index, int axis) {
    // The attribute's text is parsed into a measure, which the form then turns into pixels. A
    // missing attribute and a failed conversion both give -1; ApplySizes turns that into 0, while
    // StoreSizes sees it as different from the current size.
    char text[256];
    if (splitter_size_text(sp, code, index, text, sizeof text) < 0) return -1;
    PiMeasure measure{};
    pi_measure_parse(&measure, text);
    int pixels = 0;
    if (pi_measure_to_pixels(form, nullptr, nullptr, &measure, axis, &pixels) != 0) return -1;
    return pixels;
}

void place_over_parent(CWnd* splitter, CWnd* parent) {
    // Fits the splitter to the parent's whole client area without changing the z-order or the
    // activation. For a nested splitter the parent is the outer splitter, so this placement holds
    // only until the outer one's RecalcLayout moves it into its cell.
    if (splitter == nullptr || parent == nullptr || splitter->m_hWnd == nullptr) return;
    RECT client{};
    parent->GetClientRect(&client);
    SetWindowPos(splitter->m_hWnd, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Window procedures -----------------------------------------------------------------

LRESULT default_for(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // An MDI child must get its default handling from DefMDIChildProcA, or the MDI client's own
    // work, such as activation and maximizing, is lost.
    return mw_is_mdi_child(window) ? DefMDIChildProcA(window, message, wparam, lparam)
                                   : DefWindowProcA(window, message, wparam, lparam);
}

// The bars of a splitter and of the splitters nested in it drawn again where
// they cross an area of the host form (its client coordinates).
void redraw_bars(HWND host, HWND splitter, const RECT& area) {
    // MapWindowPoints with a count of 2 moves the rectangle as its two corners. RDW_NOCHILDREN
    // keeps the panes out, so only the bars, which the splitter draws itself, are painted.
    RECT in_splitter = area;
    MapWindowPoints(host, splitter, reinterpret_cast<POINT*>(&in_splitter), 2);
    RedrawWindow(splitter, &in_splitter, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_UPDATENOW);
    // The area is handed down unchanged in host coordinates, since each level maps it from the
    // host for itself.
    for (HWND child = GetWindow(splitter, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (splitter_object(child) != nullptr) redraw_bars(host, child, area);
}

// The host's redraw under a blank pane leaves out its children, whose area
// the host's background has just covered: the host's own widgets in the area
// (not the splitter, whose panes are being painted) are drawn again, frames
// too, so that they show through the pane; a widget's frame may reach under
// a bar, which is then drawn again over it.
void repaint_host_widgets(HWND host, HWND splitter, const RECT& area) {
    // Collects the full bounds of the widgets drawn, not just the parts inside the area, because a
    // frame can be painted outside the part that was asked for.
    RECT drawn{};
    for (HWND child = GetWindow(host, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (child == splitter || !IsWindowVisible(child)) continue;
        RECT bounds{};
        GetWindowRect(child, &bounds);
        // The bounds come in screen coordinates and must be in the host's client coordinates
        // before they can be intersected with `area`. The common part is then mapped once more,
        // into the widget's own coordinates.
        MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&bounds), 2);
        RECT part{};
        if (!IntersectRect(&part, &bounds, &area)) continue;
        MapWindowPoints(host, child, reinterpret_cast<POINT*>(&part), 2);
        RedrawWindow(child, &part, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        UnionRect(&drawn, &drawn, &bounds);
    }
    if (!IsRectEmpty(&drawn)) redraw_bars(host, splitter, drawn);
}

LRESULT CALLBACK blank_pane_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The chain from pane to splitter to outermost splitter to host is looked up anew for each
    // message. When a link is missing, as while the splitter is being taken apart, the message
    // gets the default handling only.
    SmSplitterWnd* owner = splitter_object(GetParent(window));
    SmSplitterWnd* outer = owner != nullptr ? owner->Outermost() : nullptr;
    HWND host = outer != nullptr ? outer->HostWindow() : nullptr;
    if (host != nullptr) {
        // The pane has no picture of its own, so a new size means that the host must paint the
        // area now under it. The default handling still follows.
        if (message == WM_SIZE) {
            RECT update{};
            GetClientRect(window, &update);
            MapWindowPoints(window, host, reinterpret_cast<POINT*>(&update), 2);
            InvalidateRect(host, &update, FALSE);
        } else if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) {
            // What lies under a blank pane is the host form: the mouse goes there.
            POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            // The position in the message is relative to the pane and must be made relative to the
            // host: with the pane at (200, 50) in the host, a click at (10, 5) arrives as (210,
            // 55). The range ends before the wheel message, whose position is in screen
            // coordinates and would be mapped wrongly here.
            MapWindowPoints(window, host, &at, 1);
            return SendMessageA(host, message, wparam, MAKELPARAM(at.x, at.y));
        } else if (message == WM_ERASEBKGND) {
            // Only the part that the device context lets through is redrawn. The order counts: the
            // host paints its background first, then its widgets go over it, and last the bars
            // that a widget may have touched.
            RECT clip{};
            GetClipBox(reinterpret_cast<HDC>(wparam), &clip);
            MapWindowPoints(window, host, reinterpret_cast<POINT*>(&clip), 2);
            RedrawWindow(host, &clip, nullptr, kRedrawThrough);
            repaint_host_widgets(host, outer->m_hWnd, clip);
        }
    }
    return DefMDIChildProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK host_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The splitter, and through it the procedure that was replaced, is found from the host's
    // children on each message. Between the replacement in PrepareHost and the creation of the
    // splitter window there is no such child, and messages get the default handling.
    SmSplitterWnd* sp = splitter_on_host(window);
    WNDPROC kept = sp != nullptr ? sp->m_host_proc : nullptr;
    if (sp == nullptr || kept == nullptr) return default_for(window, message, wparam, lparam);
    DriverContext& c = mw_context();
    switch (message) {
        case WM_SYSCOMMAND: {
            // Windows uses the low four bits of wparam itself, so they are masked off before the
            // comparison.
            if ((wparam & 0xFFF0) != SC_CLOSE) break;
            ScreenRecord* screen = wc_screen_of(MW_FORM_OF_WINDOW, window);
            ScreenRecord* current = xi_screen_current();
            // The key is queued only when this screen is the current one or a sibling of it. In
            // either case 0 is returned, so the close command never reaches the kept procedure and
            // the window stays until the program closes it.
            if (screen != nullptr && (screen == current || xi_window_is_sibling(screen, current) != 0)) {
                mw_splitter_activate(window);
                pi_inputq_push(kKeyCloseWindow);
            }
            return 0;
        }
        case WM_DESTROY: {
            // The splitter goes with the host: its object with its window.
            if (sp->m_pi != nullptr) sp->m_pi->driver = nullptr;
            // The links to the presentation record are cut before the object goes, so that neither
            // side is left pointing at the other.
            sp->m_pi = nullptr;
            sp->m_self_delete = true;
            // Read before Detach, because with m_self_delete set the object may be gone once its
            // window is destroyed. Without a window nothing would trigger that, so it is deleted
            // here. `kept` is a local copy for the same reason, and because Detach clears the
            // member.
            const bool has_window = sp->m_hWnd != nullptr;
            sp->Detach();
            if (!has_window) delete sp;
            return CallWindowProcA(kept, window, message, wparam, lparam);
        }
        case WM_SIZE:
            // During an interactive move or size the splitter is left as it is; WM_EXITSIZEMOVE
            // catches up with one placement.
            if (g_sizing != window) place_over_parent(sp, sp->m_parent);
            break;
        case WM_ENTERSIZEMOVE: g_sizing = window; break;
        case WM_EXITSIZEMOVE:
            g_sizing = nullptr;
            place_over_parent(sp, sp->m_parent);
            break;
        case WM_NCACTIVATE:
            // Only a wparam of 1, the window becoming active, selects the screen, and not while
            // MW_MODAL is set. The message goes to the default procedure and not to the kept one.
            if (wparam == 1 && (c.flags & MW_MODAL) == 0) mw_splitter_activate(window);
            return default_for(window, message, wparam, lparam);
        case WM_MDIACTIVATE: {
            ScreenRecord* screen = wc_screen_of(MW_FORM_OF_WINDOW, window);
            // lparam is the window being activated, so the message that tells a window it loses
            // the activation doesn't match. In edit mode or while MW_MODAL is set, the kept
            // procedure handles the activation.
            if (reinterpret_cast<HWND>(lparam) == window && screen != nullptr && !editing(screen) &&
                (c.flags & MW_MODAL) == 0) {
                mw_splitter_activate(window);
                return 0;
            }
            break;
        }
        default: break;
    }
    return CallWindowProcA(kept, window, message, wparam, lparam);
}

// ---- The presentation side --------------------------------------------------------------

int pi_splitter_destroy(SplitterRecord* sp, int flag);

int pi_splitter_build(SplitterRecord* sp, PiForm* form) {
    // Builds from the outside in: the record, the window object, its windows, then the nested
    // splitters, and last the form windows that were already open. Each step relies on the one
    // before, and a failure of the splitter's own steps undoes those already done.
    auto* pi = reinterpret_cast<PiSplitter*>(ext_new(EXT_PI_SPLITTER, sizeof(PiSplitter)));
    if (pi == nullptr) return -1;
    pi->splitter = sp;
    pi->form = form;
    if (ext_attach(&sp->header.ext, &pi->ext) == nullptr) {
        // The record is on no list yet, so it is freed directly; from here on it is taken off
        // through ext_detach.
        sm_ffree(pi);
        return -1;
    }
    if (pi_driver_call(PI_OP_SPLITTER_NEW, 0, pi) != 0) {
        ext_detach(&sp->header.ext, EXT_PI_SPLITTER, 1);
        return -1;
    }
    if (const int rc = pi_driver_call(PI_OP_SPLITTER_CREATE, 0, pi); rc != 0) {
        // The object must be deleted while the record is still attached, since the driver finds it
        // through the record.
        pi_driver_call(PI_OP_SPLITTER_DELETE, 0, pi);
        ext_detach(&sp->header.ext, EXT_PI_SPLITTER, 1);
        return rc;
    }
    // Nested splitters come after this one has its windows, because each of them takes the place
    // of a blank pane in this splitter and fails when the outer window doesn't exist.
    for (int r = 0; r < sp->rows; ++r) {
        for (int c = 0; c < sp->columns; ++c) {
            ScreenObject* content = sp->pane_rows[r][c].content;
            if (content == nullptr || content->kind != OBJ_KIND_SPLITTER) continue;
            if (const int rc = pi_splitter_build(reinterpret_cast<SplitterRecord*>(content), form); rc != 0) return rc;
        }
    }
    // Screens shown in the panes before the windows were built again.
    if (SmSplitterWnd* wnd = wnd_of(pi)) {
        for (int r = 0; r < sp->rows; ++r) {
            for (int c = 0; c < sp->columns; ++c) {
                ScreenObject* content = sp->pane_rows[r][c].content;
                if (content == nullptr || content->kind != OBJ_KIND_SCREEN) continue;
                // The form window may have been parked on the host by ParkFormPanes before a
                // rebuild. IsWindow guards against a handle whose window has gone since.
                HWND window = mw_form_window(mw_form_of_screen(reinterpret_cast<ScreenRecord*>(content)));
                if (window != nullptr && IsWindow(window)) wnd->AdoptFormPane(&sp->pane_rows[r][c], window);
            }
        }
        wnd->RecalcLayout();
    }
    // Asks the form for a layout at its next update; nested splitters add the same request for the
    // same form.
    pi_update_request_add(form, kUpdateLayout);
    return 0;
}

int pi_splitter_destroy(SplitterRecord* sp, int flag) {
    PiSplitter* pi = pi_of(sp);
    if (pi == nullptr) return 0;
    // Nested splitters go first: taking one out parks its form windows on the host, which it finds
    // through its outer splitters, and puts a blank pane back into the outer window. Both need the
    // outer splitter intact.
    for (int r = 0; r < sp->rows; ++r) {
        for (int c = 0; c < sp->columns; ++c) {
            ScreenObject* content = sp->pane_rows[r][c].content;
            if (content != nullptr && content->kind == OBJ_KIND_SPLITTER)
                pi_splitter_destroy(reinterpret_cast<SplitterRecord*>(content), flag);
        }
    }
    // With flag 0 the windows are destroyed now and the object is deleted by the second call. With
    // any other flag they go with the form window, and the first call has already given up the
    // object, so there is nothing left to delete.
    pi_driver_call(PI_OP_SPLITTER_DESTROY, flag, pi);
    if (flag == 0) pi_driver_call(PI_OP_SPLITTER_DELETE, 0, pi);
    ext_detach(&sp->header.ext, EXT_PI_SPLITTER, 1);
    return 0;
}

int event_hook(int event, int value, PiForm* form) {
    // These two events go to the splitter hook, and only for a screen that has a splitter;
    // otherwise the answer is 0 and the earlier event hook is not asked. All other events are
    // passed on to it.
    if (event == PI_SPLITTER_EVENT_BUILD || event == PI_SPLITTER_EVENT_RELAYOUT) {
        ScreenRecord* screen = pi_form_screen(form);
        if (splitter_first(screen) == nullptr) return 0;
        return splitter_hook_call(event, value, form);
    }
    return g_next_event != nullptr ? g_next_event(event, value, form) : 0;
}

}  // namespace

int pi_splitter_hook(int code, int argument, void* object) {
    switch (code) {
        case SPL_PI_BUILD: {
            auto* form = static_cast<PiForm*>(object);
            SplitterRecord* first = splitter_first(pi_form_screen(form));
            if (first == nullptr) return 0;
            if (PiSplitter* pi = pi_of(first)) {
                SmSplitterWnd* wnd = wnd_of(pi);
                // A second build request for a splitter whose window still lives changes nothing.
                // If the window is gone, the record left behind is dropped first, with flag 1,
                // since there is no window left to park panes from.
                if (wnd != nullptr && wnd->m_hWnd != nullptr && IsWindow(wnd->m_hWnd)) return 0;  // built
                // The windows went with an earlier form window.
                pi_splitter_destroy(first, 1);
            }
            return pi_splitter_build(first, form);
        }
        case SPL_PI_POSITION: return pi_driver_call(PI_OP_SPLITTER_PLACE, 0, object);
        case SPL_PI_RELAYOUT: {
            auto* form = static_cast<PiForm*>(object);
            if (splitter_first(pi_form_screen(form)) == nullptr) return 0;
            return pi_driver_call(PI_OP_SPLITTER_REFRESH, 0, form);
        }
        case SPL_PI_STORE:
        case SPL_PI_APPLY: {
            PiSplitter* pi = pi_of(static_cast<SplitterRecord*>(object));
            if (pi == nullptr) return -1;
            return pi_driver_call(code == SPL_PI_STORE ? PI_OP_SPLITTER_STORE : PI_OP_SPLITTER_APPLY, 0, pi);
        }
        case SPL_PI_REBUILD: {
            auto* sp = static_cast<SplitterRecord*>(object);
            if (sp == nullptr || sp->header.owner == nullptr) return -2;
            PiForm* form = mw_form_of_screen(sp->header.owner);
            // Without a form window there is nothing to rebuild, which counts as success.
            if (form == nullptr || (form->state & PI_FORM_WINDOW) == 0) return 0;
            // A nested splitter is rebuilt from its screen's frameset.
            SplitterRecord* top = splitter_first(sp->header.owner);
            // Flag 0 keeps the open form windows: they are parked on the host while the splitter
            // windows go, and pi_splitter_build puts them back into their panes.
            if (pi_of(top) != nullptr) pi_splitter_destroy(top, 0);
            const int result = pi_splitter_build(top, form);
            // The focus can return only after the build, when the window holding it is visible in
            // a pane again. If its screen no longer has a pane, the window stays hidden and the
            // focus is left where it is.
            HWND focus = std::exchange(g_parked_focus, nullptr);
            if (focus != nullptr && IsWindow(focus) && IsWindowVisible(focus)) SetFocus(focus);
            return result;
        }
        case SPL_PI_DESTROY: {
            auto* sp = static_cast<SplitterRecord*>(object);
            if (sp == nullptr || sp->header.owner == nullptr) return -2;
            return pi_splitter_destroy(sp, argument);
        }
        // Answered here with 0, so the earlier hook doesn't see these codes.
        case 201:
        case 202:
        case 203: return 0;
        default: return g_next != nullptr ? g_next(code, argument, object) : 0;
    }
}

void mw_splitter_install() {
    // A second install would save pi_splitter_hook itself as the earlier hook, and every unhandled
    // code would then call itself without end.
    if (g_splitter_installed) return;
    g_splitter_installed = true;
    splitter_screen_install();
    g_next = splitter_hook_set(pi_splitter_hook);
    g_next_event = pi_splitter_event_hook_set(event_hook);
}

void mw_splitter_uninstall() {
    if (!g_splitter_installed) return;
    g_splitter_installed = false;
    // The earlier hook is put back only when ours is still the current one, so that a hook set
    // later by someone else is not thrown out.
    if (splitter_hook() == pi_splitter_hook) splitter_hook_set(g_next);
    g_next = nullptr;
    pi_splitter_event_hook_set(g_next_event);
    g_next_event = nullptr;
    splitter_screen_uninstall();
}

bool mw_splitter_class_register() {
    WNDCLASSA wc{};
    // Without CS_DBLCLKS Windows sends no double-click messages to the pane, and the host could
    // not be given any. The background brush stays null, so the default erase doesn't paint over
    // what the host has drawn through the pane.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = blank_pane_proc;
    wc.hInstance = mw_context().instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = MW_SPLITTER_BLANK_CLASS;
    g_class_registered = RegisterClassA(&wc) != 0;
    return g_class_registered;
}

void mw_splitter_class_unregister() {
    // Unregisters only after a successful registration, and the flag is cleared so that a second
    // call does nothing.
    if (g_class_registered) UnregisterClassA(MW_SPLITTER_BLANK_CLASS, mw_context().instance);
    g_class_registered = false;
}

// ---- Driver operations ------------------------------------------------------------------------

int mw_splitter_new(PiSplitter* pi) {
    // Makes the object only; its windows come with mw_splitter_create. Until then `driver` points
    // at an object without a window, which the other operations have to allow for.
    if (pi == nullptr || pi->splitter == nullptr) return -1;
    auto* wnd = new SmSplitterWnd(pi, mw_form_record(pi->form), pi->splitter);
    pi->driver = wnd;
    return 0;
}

int mw_splitter_create(PiSplitter* pi) {
    SmSplitterWnd* wnd = wnd_of(pi);
    if (wnd == nullptr) return -1;
    return wnd->Build() ? 0 : -1;
}

int mw_splitter_detach(int flag, PiSplitter* pi) {
    SmSplitterWnd* wnd = wnd_of(pi);
    if (wnd == nullptr) return -1;
    if (flag == 0) {
        // Parking must come before Detach: destroying the splitter window destroys its children
        // too, and the form windows have to survive that.
        wnd->ParkFormPanes();
        wnd->Detach();
    }
    // The object may outlive both the record and the splitter, so it forgets them here. Its
    // methods that need them test for null and then do nothing.
    wnd->m_splitter = nullptr;
    wnd->m_pi = nullptr;
    if (flag != 0) {
        // The windows go with the screen's form window, and the object with
        // its window (at once when that is gone already).
        pi->driver = nullptr;
        // Without a window the object has no event left to end it, so it is deleted at once;
        // otherwise m_self_delete ties it to its window.
        if (wnd->m_hWnd == nullptr) {
            delete wnd;
        } else {
            wnd->m_self_delete = true;
        }
    }
    return 0;
}

int mw_splitter_delete(PiSplitter* pi) {
    SmSplitterWnd* wnd = wnd_of(pi);
    if (wnd == nullptr) return -1;
    pi->driver = nullptr;
    delete wnd;
    return 0;
}

int mw_splitter_store_sizes(PiSplitter* pi) {
    SmSplitterWnd* wnd = wnd_of(pi);
    if (wnd == nullptr) return -1;
    wnd->StoreSizes();
    return 0;
}

int mw_splitter_apply_sizes(PiSplitter* pi) {
    SmSplitterWnd* wnd = wnd_of(pi);
    if (wnd == nullptr) return -1;
    // ApplySizes only sets the row and column sizes; the panes don't move until RecalcLayout runs.
    wnd->ApplySizes();
    wnd->RecalcLayout();
    return 0;
}

int mw_splitter_relayout(PiForm* form) {
    SplitterRecord* first = splitter_first(pi_form_screen(form));
    SmSplitterWnd* wnd = wnd_of(pi_of(first));
    if (wnd == nullptr) return -1;
    // The outermost splitter is laid out first, because that gives the nested windows their new
    // sizes. EnumChildWindows then visits descendants at every depth, so splitters nested in
    // nested ones are laid out as well.
    SmSplitterWnd* outer = wnd->Outermost();
    outer->RecalcLayout();
    EnumChildWindows(
        outer->m_hWnd,
        [](HWND child, LPARAM) -> BOOL {
            if (SmSplitterWnd* nested = splitter_object(child)) nested->RecalcLayout();
            return TRUE;
        },
        0);
    return 0;
}

namespace {

// The pane (from 0) that a coordinate of the splitter's client area lies in,
// along rows (or columns), and the coordinate moved into that pane; -1
// outside every pane and bar.
int pane_along(const SmSplitterWnd* wnd, bool rows, int at, int* in_pane) {
    const int count = rows ? wnd->GetRowCount() : wnd->GetColumnCount();
    // With two rows of 100 and 50 pixels and a bar of g pixels, row 0 covers 0 to 99 + g and row 1
    // starts at 100 + g. So 100 gives row 0 with offset 100, which lies on the bar, and 100 + g
    // gives row 1 with offset 0. No bar follows the last pane, so 150 + g gives -1.
    int start = 0;
    for (int i = 0; i < count; ++i) {
        int size = 0;
        int least = 0;
        if (rows) {
            wnd->GetRowInfo(i, size, least);
        } else {
            wnd->GetColumnInfo(i, size, least);
        }
        // A pane reaches up to the end of the bar after it.
        const int end = start + size + (i + 1 < count ? CSplitterWnd::kSplitterGap : 0);
        if (at >= start && at < end) {
            *in_pane = at - start;
            return i;
        }
        start = end;
    }
    return -1;
}

}  // namespace

int mw_splitter_rect_position(SplitterPositionRequest* request) {
    // Turns the object's two corners, in pixels of the host form, into a pane and an offset in
    // character cells for each. Answers 1 when both were placed. On 0 the fields must not be used,
    // since the first corner may already be written when the second one fails.
    if (request == nullptr || request->object == nullptr) return 0;
    int32_t rect[4] = {0, 0, 0, 0};
    if (!obj_copy_values(request->object, rect)) return 0;
    SmSplitterWnd* wnd = request->splitter != nullptr ? wnd_of(pi_of(request->splitter)) : nullptr;
    // A splitter that was named but has no window makes the request fail; it must not be treated
    // as a form without splitters.
    if (request->splitter != nullptr && (wnd == nullptr || wnd->m_hWnd == nullptr)) return 0;
    PiForm* form = wnd != nullptr && wnd->m_pi != nullptr ? wnd->m_pi->form : mw_form_of_screen(request->screen);
    int16_t cell_width = 0;
    int16_t cell_height = 0;
    pi_form_cell_size(form, &cell_width, &cell_height);
    // Both sizes are divisors below.
    if (cell_width <= 0 || cell_height <= 0) return 0;
    struct Corner {
        int x, y;
        int32_t* row;
        float* y_offset;
        int32_t* column;
        float* x_offset;
    };
    // Each entry pairs a corner with the request fields it fills, so one loop serves both.
    const Corner corners[2] = {
        {rect[0], rect[1], &request->top_row, &request->top_y, &request->left_column, &request->left_x},
        {rect[2], rect[3], &request->bottom_row, &request->bottom_y, &request->right_column, &request->right_x},
    };
    HWND host = wnd != nullptr ? wnd->HostWindow() : nullptr;
    if (wnd != nullptr && host == nullptr) return 0;
    for (const Corner& corner : corners) {
        // Without a splitter the whole form counts as pane (0, 0), and 2 pixels are taken off
        // before the division: x = 42 with cells 8 wide gives (42 - 2) / 8 = 5.0.
        if (wnd == nullptr) {
            *corner.row = 0;
            *corner.column = 0;
            *corner.y_offset = static_cast<float>(corner.y - 2) / cell_height;
            *corner.x_offset = static_cast<float>(corner.x - 2) / cell_width;
            continue;
        }
        POINT at{corner.x, corner.y};
        // The panes are measured in the splitter's own client area, so the corner is moved there
        // first.
        MapWindowPoints(host, wnd->m_hWnd, &at, 1);
        int y = 0;
        int x = 0;
        const int row = pane_along(wnd, true, at.y, &y);
        const int column = pane_along(wnd, false, at.x, &x);
        if (row < 0 || column < 0) return 0;
        *corner.row = row;
        *corner.column = column;
        *corner.y_offset = static_cast<float>(y) / cell_height;
        *corner.x_offset = static_cast<float>(x) / cell_width;
    }
    return 1;
}

int mw_splitter_op(int op, int arg, void* data) {
    // This cast holds only for the operations that take a splitter record; the place and refresh
    // operations cast `data` to their own type and leave `pi` unused.
    auto* pi = static_cast<PiSplitter*>(data);
    switch (op) {
        case PI_OP_SPLITTER_CREATE: return mw_splitter_create(pi);
        case PI_OP_SPLITTER_DESTROY: return mw_splitter_detach(arg, pi);
        case PI_OP_SPLITTER_NEW: return mw_splitter_new(pi);
        case PI_OP_SPLITTER_DELETE: return mw_splitter_delete(pi);
        case PI_OP_SPLITTER_PLACE: return mw_splitter_rect_position(static_cast<SplitterPositionRequest*>(data));
        case PI_OP_SPLITTER_REFRESH: return mw_splitter_relayout(static_cast<PiForm*>(data));
        case PI_OP_SPLITTER_STORE: return mw_splitter_store_sizes(pi);
        case PI_OP_SPLITTER_APPLY: return mw_splitter_apply_sizes(pi);
        default: return 0;
    }
}

// ---- Services for the form windows ---------------------------------------------------------------

HWND mw_splitter_pane_window(MwFormRecord* record) {
    // Null when the screen is shown in no pane, or when its splitter has no window at the moment.
    // Otherwise the pane's present window is replaced by a new form window, which is returned.
    PaneRecord* pane = splitter_screen_pane(screen_of_record(record));
    if (pane == nullptr || pane->splitter == nullptr) return nullptr;
    SmSplitterWnd* wnd = wnd_of(pi_of(pane->splitter));
    if (wnd == nullptr || wnd->m_hWnd == nullptr) return nullptr;
    HWND window = nullptr;
    if (!wnd->CreateFormPane(pane, &window)) return nullptr;
    // The new window has only a provisional size, so the frameset's form is asked for a layout.
    if (PiForm* frameset = mw_form_of_screen(pane->header.owner)) pi_update_request_add(frameset, kUpdateLayout);
    return window;
}

int mw_splitter_pane_close(MwFormRecord* record) {
    if (record == nullptr || record->window == nullptr) return 0;
    // A form window in a pane is a direct child of its splitter, and ClosePane then puts a blank
    // pane in its place. The answer is 1 only when the window was destroyed here.
    SmSplitterWnd* wnd = splitter_object(GetParent(record->window));
    if (wnd == nullptr) {
        // A pane's form window kept aside while the windows were built again
        // (its screen was in a pane that went): the splitter's to destroy.
        if (RemovePropA(record->window, kParkedProp) == nullptr) return 0;
        DestroyWindow(record->window);
        return 1;
    }
    return wnd->ClosePane(record->window) != 0 ? 1 : 0;
}

void mw_splitter_activate(HWND window) {
    ScreenRecord* screen = wc_screen_of(MW_FORM_OF_WINDOW, window);
    // Nothing to do for the screen that is current already, and no switching while its layout is
    // being edited.
    if (screen == nullptr || screen == xi_screen_current() || editing(screen)) return;
    SplitterActivation request{screen};
    // The hook can refuse with a non-zero answer and can replace the screen in the request or
    // clear it. That is why the screen is compared with the current one again afterwards.
    if (splitter_hook_call(SPL_ACTIVATION, 0, &request) != 0 || request.screen == nullptr) return;
    if (request.screen == xi_screen_current()) return;
    pi_caret_reset_owner(mw_form_of_screen(request.screen));
    // The change of screen is posted as an event and not made here, as this runs inside a window
    // procedure. While a form is closing, no event is posted.
    if ((mw_context().flags & MW_FORM_CLOSING) == 0) pi_event_post_wselect(request.screen);
}

// ---- SmSplitterWnd ----------------------------------------------------------------------------

const CRuntimeClass SmSplitterWnd::classSmSplitterWnd{"SmSplitterWnd", &CSplitterWnd::classCSplitterWnd};
const CRuntimeClass* SmSplitterWnd::GetRuntimeClass() const { return &classSmSplitterWnd; }

SmSplitterWnd::SmSplitterWnd(PiSplitter* pi, MwFormRecord* form, SplitterRecord* splitter)
    : m_pi(pi), m_form(form), m_splitter(splitter) {}

SmSplitterWnd::~SmSplitterWnd() {
    // Clears the record's pointer only if it still points at this object, so that a newer object
    // of the same record is left alone.
    if (m_pi != nullptr && m_pi->driver == this) m_pi->driver = nullptr;
    // Only the wrapper made for a host window is owned. For a nested splitter m_parent is the
    // outer splitter's object, which must not be deleted here.
    if (m_parent_owned) {
        delete m_parent;
        m_parent = nullptr;
    }
}

bool SmSplitterWnd::PrepareHost(PaneRecord** parent_pane) {
    if (m_form == nullptr || m_form->window == nullptr) return false;
    ScreenRecord* screen = screen_of_record(m_form);
    if (PaneRecord* pane = splitter_screen_pane(screen)) {
        // The frameset's screen is itself shown in a pane: this splitter
        // takes that pane's place instead of the screen's own window.
        *parent_pane = pane;
        // The frameset's own form window is not needed, since its splitter will sit in the pane of
        // another one. The pointer is cleared so that nobody uses the closed window.
        mw_form_close(m_form->form);
        m_form->window = nullptr;
        return true;
    }
    HWND host = m_form->window;
    CWnd* wrapper = mw_is_mdi_child(host) ? new CWnd : new CFrameWnd;
    if (!wrapper->Attach(host)) {
        delete wrapper;
        return false;
    }
    m_parent = wrapper;
    m_parent_owned = true;
    // Done last, when the wrapper is in place and nothing can fail any more. The replaced
    // procedure is kept for host_proc to call and for Detach to put back.
    m_host_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(host_proc)));
    return true;
}

bool SmSplitterWnd::Build() {
    if (m_splitter == nullptr) return false;
    PaneRecord* parent_pane = m_splitter->parent_pane;
    if (parent_pane == nullptr && !PrepareHost(&parent_pane)) return false;
    UINT id = kPaneFirst;
    if (parent_pane != nullptr) {
        // The outer splitter must have its window by now, since this one becomes a child of it.
        SmSplitterWnd* outer = wnd_of(pi_of(parent_pane->splitter));
        if (outer == nullptr || outer->m_hWnd == nullptr) return false;
        // Pane numbers run along the rows: with 3 columns, number 5 is 5 / 3 = row 1 and 5 % 3 =
        // column 2.
        const int number = splitter_pane_number(parent_pane);
        const int row = number / parent_pane->splitter->columns;
        const int column = number % parent_pane->splitter->columns;
        id = static_cast<UINT>(IdFromRowCol(row, column));
        // Panes are found by child id, so the old pane has to go before the new splitter takes
        // over the id of its cell.
        outer->DestroyPaneObject(row, column);
        m_parent = outer;
        m_parent_owned = false;
    }
    if (!CreateStatic(m_parent, m_splitter->rows, m_splitter->columns, WS_CHILD | WS_VISIBLE, id)) return false;
    // A transparent window is painted after its siblings beneath it, so the host's own widgets are
    // drawn first.
    ModifyStyleEx(0, WS_EX_TRANSPARENT);
    // The layout needs both the sizes and a window in every cell, so both are made before
    // RecalcLayout.
    ApplySizes();
    for (int r = 0; r < m_splitter->rows; ++r)
        for (int c = 0; c < m_splitter->columns; ++c) CreateBlankPane(r, c);
    place_over_parent(this, m_parent);
    RecalcLayout();
    // Only this call moves a nested splitter into its cell; before it, the splitter lies over the
    // outer one's whole client area.
    if (parent_pane != nullptr) static_cast<SmSplitterWnd*>(m_parent)->RecalcLayout();
    return true;
}

void SmSplitterWnd::Detach() {
    SmSplitterWnd* outer = m_parent != nullptr && m_parent->IsKindOf(&classSmSplitterWnd)
                               ? static_cast<SmSplitterWnd*>(m_parent)
                               : nullptr;
    if (outer != nullptr) {
        // The cell is read from the window's id while the window still exists: an offset of 18
        // means row 18 / 16 = 1 and column 18 % 16 = 2. Without a window the offset is -1, which
        // would divide to row 0; the test for offset >= 0 below keeps that cell from being
        // refilled.
        const int offset = m_hWnd != nullptr ? GetDlgCtrlID() - static_cast<int>(kPaneFirst) : -1;
        const int row = offset / 16;
        const int column = offset % 16;
        m_parent = nullptr;
        // The object may go with its window: nothing of it is used after.
        if (m_hWnd != nullptr) DestroyWindow();
        if (offset >= 0 && row <= 15 && outer->m_hWnd != nullptr) {
            // The outer splitter needs a window in each cell when it is laid out, so the gap is
            // filled with a blank pane first.
            outer->CreateBlankPane(row, column);
            outer->RecalcLayout();
        }
        return;
    }
    if (m_parent != nullptr && m_parent->m_hWnd != nullptr) {
        HWND host = m_parent->m_hWnd;
        // The host lives on without the splitter, so it gets its own procedure back. The wrapper
        // is then detached from the handle, because deleting a CWnd that still holds one would
        // destroy the host window.
        if (m_host_proc != nullptr) SetWindowLongPtrA(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_host_proc));
        m_host_proc = nullptr;
        m_parent->CWnd::Detach();
    }
    if (m_parent_owned) delete m_parent;
    m_parent = nullptr;
    m_parent_owned = false;
    // Kept to the end, because with m_self_delete set the object may be gone afterwards.
    if (m_hWnd != nullptr) DestroyWindow();
}

void SmSplitterWnd::DestroyPaneObject(int row, int column) {
    // Works for any kind of pane and does nothing for an empty cell. The cell has no window
    // afterwards, so callers that go on using the splitter must fill it before the next layout.
    HWND pane = GetPane(row, column);
    if (pane != nullptr) ::DestroyWindow(pane);
}

BOOL SmSplitterWnd::CreateBlankPane(int row, int column) {
    auto* pane = new SmPaneWnd(this, row, column);
    // An empty rectangle is enough, as RecalcLayout gives the pane its place and size.
    const RECT empty{0, 0, 0, 0};
    if (!pane->CreateEx(WS_EX_TRANSPARENT, MW_SPLITTER_BLANK_CLASS, nullptr, WS_CHILD | WS_VISIBLE, empty, this,
                        static_cast<UINT>(IdFromRowCol(row, column)))) {
        delete pane;
        return FALSE;
    }
    return TRUE;
}

bool SmSplitterWnd::CreateFormPane(PaneRecord* pane, HWND* out) {
    // The pane's present window is destroyed first to free its id. If the form window can't be
    // created, a blank pane takes the cell again, and `out` is written only on success.
    const int number = splitter_pane_number(pane);
    if (number < 0 || m_splitter == nullptr) return false;
    const int row = number / m_splitter->columns;
    const int column = number % m_splitter->columns;
    DestroyPaneObject(row, column);
    auto* window = new SmPaneFormWnd;
    const RECT rect{0, 0, 100, 100};
    if (!window->CreateEx(0, "ostform", nullptr, WS_CHILD | WS_VISIBLE, rect, this,
                          static_cast<UINT>(IdFromRowCol(row, column)))) {
        delete window;
        CreateBlankPane(row, column);
        return false;
    }
    *out = window->m_hWnd;
    return true;
}

void SmSplitterWnd::ParkFormPanes() {
    HWND host = HostWindow();
    if (host == nullptr || m_hWnd == nullptr) return;
    // Read once before the loop, since hiding a pane already moves the focus.
    HWND focus = ::GetFocus();
    for (int r = 0; r < GetRowCount(); ++r) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            HWND pane = GetPane(r, c);
            // Only windows that show a screen are kept. They are hidden, lose their pane id and
            // become children of the host, so that destroying the splitter doesn't take them
            // along; the property lets mw_splitter_pane_close recognize them.
            if (pane == nullptr || wc_screen_of(MW_FORM_OF_WINDOW, pane) == nullptr) continue;
            // Hiding it takes the focus from a widget in it: that widget gets
            // it back when the window is in its pane again.
            if (focus != nullptr && (focus == pane || ::IsChild(pane, focus))) g_parked_focus = focus;
            ::ShowWindow(pane, SW_HIDE);
            ::SetWindowLongPtrA(pane, GWLP_ID, 0);
            ::SetParent(pane, host);
            ::SetPropA(pane, kParkedProp, reinterpret_cast<HANDLE>(1));
        }
    }
}

void SmSplitterWnd::AdoptFormPane(PaneRecord* pane, HWND window) {
    const int number = splitter_pane_number(pane);
    // A window that is already a child of this splitter stays as it is; without this test the call
    // below would destroy the very window that is to be kept.
    if (number < 0 || m_splitter == nullptr || m_hWnd == nullptr || ::GetParent(window) == m_hWnd) return;
    const int row = number / m_splitter->columns;
    const int column = number % m_splitter->columns;
    DestroyPaneObject(row, column);
    ::RemovePropA(window, kParkedProp);
    ::SetParent(window, m_hWnd);
    ::SetWindowLongPtrA(window, GWLP_ID, IdFromRowCol(row, column));
    ::ShowWindow(window, SW_SHOWNA);
}

int SmSplitterWnd::ClosePane(HWND window) {
    // The id must be read before the window is destroyed, as it gives the cell to refill: an
    // offset of 33 is row 2, column 1. An id outside the pane range means that the window is no
    // pane, and it is left alone.
    const int id = ::GetDlgCtrlID(window);
    if (id < static_cast<int>(kPaneFirst) || id > static_cast<int>(kPaneLast)) return 0;
    const int offset = id - static_cast<int>(kPaneFirst);
    ::DestroyWindow(window);
    CreateBlankPane(offset / 16, offset % 16);
    RecalcLayout();
    return 1;
}

void SmSplitterWnd::ApplySizes() {
    if (m_splitter == nullptr || m_pi == nullptr) return;
    // A row or column without a size is closed until its bar is dragged.
    for (int r = 0; r < GetRowCount(); ++r) {
        // A missing size comes back as -1 and is raised to 0. The minimum is 0 as well, so no size
        // is too small to be shown.
        const int size = size_from_attribute(m_splitter, m_pi->form, SPL_ATTR_ROW_HEIGHT, r, 1);
        SetRowInfo(r, std::max(size, 0), 0);
    }
    for (int c = 0; c < GetColumnCount(); ++c) {
        const int size = size_from_attribute(m_splitter, m_pi->form, SPL_ATTR_COL_WIDTH, c, 0);
        SetColumnInfo(c, std::max(size, 0), 0);
    }
}

void SmSplitterWnd::StoreSizes() {
    if (m_splitter == nullptr || m_pi == nullptr || m_hWnd == nullptr) return;
    int16_t cell_width = 0;
    int16_t cell_height = 0;
    pi_form_cell_size(m_pi->form, &cell_width, &cell_height);
    if (cell_width <= 0 || cell_height <= 0) return;
    // A size that differs from its attribute is written back in cells.
    auto store = [&](int index, int current, int code, int axis, int cell) {
        // The comparison is made in pixels, so an attribute that still gives the current size
        // keeps its text and unit. One that can't be read gives -1, which differs from any real
        // size, and is written.
        if (size_from_attribute(m_splitter, m_pi->form, code, index, axis) == current) return;
        char text[32];
        // A row 100 pixels high with cells of 16 pixels is stored as "6.25".
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(current) / cell);
        splitter_size_store(m_splitter, code, index, text);
    };
    int current = 0;
    int least = 0;
    for (int r = 0; r < GetRowCount(); ++r) {
        GetRowInfo(r, current, least);
        store(r, current, SPL_ATTR_ROW_HEIGHT, 1, cell_height);
    }
    for (int c = 0; c < GetColumnCount(); ++c) {
        GetColumnInfo(c, current, least);
        store(c, current, SPL_ATTR_COL_WIDTH, 0, cell_width);
    }
}

SmSplitterWnd* SmSplitterWnd::Outermost() {
    // Climbs while the parent is itself a splitter, so it ends at the one whose parent is the
    // host's wrapper, or null once it is detached.
    SmSplitterWnd* wnd = this;
    while (wnd->m_parent != nullptr && wnd->m_parent->IsKindOf(&classSmSplitterWnd))
        wnd = static_cast<SmSplitterWnd*>(wnd->m_parent);
    return wnd;
}

HWND SmSplitterWnd::HostWindow() {
    // Null after Detach has dropped the parent; callers must test for it.
    SmSplitterWnd* outer = Outermost();
    return outer->m_parent != nullptr ? outer->m_parent->m_hWnd : nullptr;
}

void SmSplitterWnd::InvalidatePaneRegion(HRGN region) {
    if (m_splitter == nullptr || m_hWnd == nullptr) return;
    HWND host = HostWindow();
    if (host == nullptr) return;
    RECT area{};
    // The region is in this splitter's client coordinates, and null stands for the whole client
    // area. Blank panes are tested against its bounding box, while nested splitters get the exact
    // region.
    if (region != nullptr) {
        GetRgnBox(region, &area);
    } else {
        GetClientRect(&area);
    }
    if (IsRectEmpty(&area)) return;
    for (int r = 0; r < GetRowCount(); ++r) {
        for (int c = 0; c < GetColumnCount(); ++c) {
            HWND pane = GetPane(r, c);
            if (pane == nullptr) continue;
            if (SmSplitterWnd* nested = splitter_object(pane)) {
                if (region != nullptr) {
                    // The region belongs to the caller and OffsetRgn changes its argument, so a
                    // copy is moved. With the nested splitter at (200, 0) the copy shifts by -200
                    // in x and is then in that splitter's own coordinates.
                    HRGN moved = CreateRectRgn(0, 0, 0, 0);
                    CombineRgn(moved, region, nullptr, RGN_COPY);
                    POINT origin{0, 0};
                    MapWindowPoints(pane, m_hWnd, &origin, 1);
                    OffsetRgn(moved, -origin.x, -origin.y);
                    nested->InvalidatePaneRegion(moved);
                    DeleteObject(moved);
                } else {
                    nested->InvalidatePaneRegion(nullptr);
                }
                continue;
            }
            // Form windows paint themselves and are passed over; only a blank pane shows the host.
            if (class_name_is_blank(pane)) {
                RECT in_pane = area;
                MapWindowPoints(m_hWnd, pane, reinterpret_cast<POINT*>(&in_pane), 2);
                InvalidateRect(pane, &in_pane, FALSE);
                RECT update{};
                // The update rectangle is limited to what the pane really shows, so the host is
                // not marked outside it, and it includes whatever was already waiting to be
                // painted there.
                if (GetUpdateRect(pane, &update, FALSE)) {
                    MapWindowPoints(pane, host, reinterpret_cast<POINT*>(&update), 2);
                    InvalidateRect(host, &update, FALSE);
                }
            }
        }
    }
}

LRESULT SmSplitterWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SIZE: {
            // The base class moves the panes first; what it leaves to be painted is then passed on
            // to the blank panes and to the host beneath them.
            const LRESULT result = CSplitterWnd::WindowProc(message, wparam, lparam);
            RECT update{};
            if (GetUpdateRect(m_hWnd, &update, FALSE) && !IsRectEmpty(&update)) {
                HRGN region = CreateRectRgnIndirect(&update);
                InvalidatePaneRegion(region);
                DeleteObject(region);
            }
            return result;
        }
        case WM_DESTROY:
            // Goes through the largest possible grid and not the splitter's own counts, because
            // m_splitter may already be null here; cells without a window are skipped.
            for (int r = 0; r < kMaxRows; ++r)
                for (int c = 0; c < kMaxCols; ++c) DestroyPaneObject(r, c);
            return CSplitterWnd::WindowProc(message, wparam, lparam);
        case WM_NCHITTEST: {
            // The flag is stored inverted, so a set flag means fixed bars. Answering HTNOWHERE
            // keeps the mouse from taking hold of a bar, except in edit mode, where the bars can
            // still be dragged.
            const bool fixed = m_splitter != nullptr && addin_attr_flag(&m_splitter->header, kFlagNotResizeable) != 0;
            if (fixed && !editing(m_splitter->header.owner)) return HTNOWHERE;
            break;
        }
        default: break;
    }
    return CSplitterWnd::WindowProc(message, wparam, lparam);
}
