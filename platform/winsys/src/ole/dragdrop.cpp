// Drag and drop between windows of the process.
//
// RegisterDragDrop keeps a reference on a window's drop target until
// RevokeDragDrop. DoDragDrop is a modal loop over the queue: a hidden window
// holds the capture, so every mouse message comes to the loop whatever lies
// under the pointer, and the loop eats the mouse and key messages itself
// while other messages (painting, timers, posted messages) are dispatched as
// usual. At the start and after each input message the source is asked
// whether to go on (QueryContinueDrag, with Escape and the key state); the
// target under the pointer, or its nearest registered ancestor, hears
// DragEnter when the pointer comes to it, DragOver while it stays, DragLeave
// when it goes or the drag is cancelled, and Drop; the source then gets
// GiveFeedback with the effect the target chose. Points are screen points.
#include <map>

#include "core/world.h"
#include "ole/ole_internal.h"

namespace ws {

namespace {

std::map<uint32_t, IDropTarget*> g_targets;
bool g_dragging = false;

IDropTarget* drop_target_of(HWND hwnd) {
    auto it = g_targets.find(value_of(hwnd));
    return it == g_targets.end() ? nullptr : it->second;
}

// The registered window under the point, or its nearest registered ancestor.
HWND target_window_at(POINT screen_point, HWND skip) {
    HWND hwnd = WindowFromPoint(screen_point);
    while (hwnd != nullptr && hwnd != skip) {
        if (drop_target_of(hwnd) != nullptr) return hwnd;
        hwnd = GetAncestor(hwnd, GA_PARENT);
        if (hwnd == GetDesktopWindow()) break;
    }
    return nullptr;
}

DWORD key_state() {
    DWORD keys = 0;
    if (GetKeyState(VK_LBUTTON) < 0) keys |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0) keys |= MK_RBUTTON;
    if (GetKeyState(VK_MBUTTON) < 0) keys |= MK_MBUTTON;
    if (GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
    if (GetKeyState(VK_MENU) < 0) keys |= 0x20;  // MK_ALT
    return keys;
}

LRESULT CALLBACK drag_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

HWND make_drag_window() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = drag_proc;
        wc.lpszClassName = "#ole drag";
        register_system_class(wc);
        registered = true;
    }
    return CreateWindowExA(0, "#ole drag", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// One drag: the target the pointer is over and the effect it chose.
struct Drag {
    IDataObject* data;
    IDropSource* source;
    DWORD ok;
    HWND target_hwnd = nullptr;
    IDropTarget* target = nullptr;
    DWORD effect = DROPEFFECT_NONE;

    void leave() {
        if (target == nullptr) return;
        IDropTarget* t = target;
        target = nullptr;
        target_hwnd = nullptr;
        t->DragLeave();
        t->Release();
    }
    // The pointer is at the point: enter, stay over or leave targets.
    void over(POINT p, DWORD keys) {
        HWND now = target_window_at(p, nullptr);
        const POINTL at{p.x, p.y};
        if (now != target_hwnd || (now != nullptr && drop_target_of(now) != target)) {
            leave();
            effect = DROPEFFECT_NONE;
            if (now != nullptr) {
                target_hwnd = now;
                target = drop_target_of(now);
                target->AddRef();
                DWORD e = ok;
                if (FAILED(target->DragEnter(data, keys, at, &e))) e = DROPEFFECT_NONE;
                effect = e & ok;
            }
        } else if (target != nullptr) {
            DWORD e = ok;
            if (FAILED(target->DragOver(keys, at, &e))) e = DROPEFFECT_NONE;
            effect = e & ok;
        }
        const HRESULT hr = source->GiveFeedback(effect);
        if (hr == DRAGDROP_S_USEDEFAULTCURSORS)
            SetCursor(LoadCursorA(nullptr, effect == DROPEFFECT_NONE ? IDC_NO : IDC_ARROW));
    }
};

}  // namespace

void drag_reset() {
    // The targets belong to the test before; their references are not ours to drop.
    g_targets.clear();
    g_dragging = false;
}

}  // namespace ws

using namespace ws;

extern "C" {

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) {
    if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
    if (target == nullptr) return E_INVALIDARG;
    if (drop_target_of(hwnd) != nullptr) return DRAGDROP_E_ALREADYREGISTERED;
    target->AddRef();
    g_targets[value_of(hwnd)] = target;
    return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
    auto it = g_targets.find(value_of(hwnd));
    if (it == g_targets.end()) return IsWindow(hwnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
    IDropTarget* target = it->second;
    g_targets.erase(it);
    target->Release();
    return S_OK;
}

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD ok_effects, DWORD* effect) {
    if (data == nullptr || source == nullptr || effect == nullptr) return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    if (g_dragging) return E_UNEXPECTED;
    g_dragging = true;
    data->AddRef();
    source->AddRef();
    HWND capture_window = make_drag_window();
    SetCapture(capture_window);
    Drag drag{data, source, ok_effects};
    HRESULT result = DRAGDROP_S_CANCEL;
    bool escape = false;
    POINT point{0, 0};
    GetCursorPos(&point);
    for (bool first = true;; first = false) {
        if (!first) {
            MSG m{};
            const BOOL got = GetMessageA(&m, nullptr, 0, 0);
            if (got <= 0) {
                if (got == 0) PostQuitMessage(static_cast<int>(m.wParam));
                drag.leave();
                result = DRAGDROP_S_CANCEL;
                break;
            }
            const bool mouse = m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST;
            const bool key = m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST;
            if (!mouse && !key) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
                continue;
            }
            if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) escape = true;
            point = m.pt;
        }
        const DWORD keys = key_state();
        const HRESULT go = source->QueryContinueDrag(escape ? TRUE : FALSE, keys);
        if (go == DRAGDROP_S_DROP) {
            if (drag.target != nullptr && drag.effect != DROPEFFECT_NONE) {
                IDropTarget* t = drag.target;
                drag.target = nullptr;
                DWORD e = drag.effect;
                const POINTL at{point.x, point.y};
                if (FAILED(t->Drop(data, keys, at, &e))) e = DROPEFFECT_NONE;
                t->Release();
                *effect = e & ok_effects;
            } else {
                drag.leave();
            }
            result = DRAGDROP_S_DROP;
            break;
        }
        if (go == DRAGDROP_S_CANCEL || FAILED(go)) {
            drag.leave();
            result = FAILED(go) ? go : DRAGDROP_S_CANCEL;
            break;
        }
        drag.over(point, keys);
        escape = false;
    }
    if (GetCapture() == capture_window) ReleaseCapture();
    DestroyWindow(capture_window);
    source->Release();
    data->Release();
    g_dragging = false;
    return result;
}

}  // extern "C"
