// The message filter of the ActiveX container (see mwaxfilter.h).
#include "mswin/mwaxfilter.h"

#include "mswin/mwaxcontainer.h"
#include "mswin/mwframebars.h"
#include "mswin/mwloop.h"
#include "sm_exec.h"

namespace {

constexpr int kFunctionKeyBase = 0x6101;   // the runtime's code of F1
constexpr int kShiftFunctionKeys = 0x2000;

// The system commands that go through the control like keys.
bool key_like_command(WPARAM command) {
    switch (command & 0xFFF0) {
        case SC_VSCROLL:
        case SC_HSCROLL:
        case SC_MOUSEMENU:
        case SC_KEYMENU:
        case SC_HOTKEY:
        case SC_CONTEXTHELP:
            return true;
        default:
            return false;
    }
}

}  // namespace

int wc_ax_message_filter(MSG* m, long data) {
    if (data != 0) {
        const HWND dialog = reinterpret_cast<HWND>(static_cast<intptr_t>(data));
        if (!IsDialogMessageA(dialog, m)) {
            TranslateMessage(m);
            DispatchMessageA(m);
        }
        return 1;
    }
    bool marked = false;
    switch (m->message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP: {
            const int v = static_cast<int>(m->wParam);
            const bool alt = (m->lParam & MW_KEY_ALT_CONTEXT) != 0;
            if (v == VK_MENU || v == VK_ESCAPE) return 0;
            if (v == VK_F4 && alt) return 0;
            // A function key bound to a control string is the runtime's.
            if (v >= VK_F1 && v <= VK_F24 && !alt && m->message != WM_CHAR && (GetKeyState(VK_CONTROL) & 0x8000) == 0) {
                int key = (v - VK_F1) * 256 + kFunctionKeyBase;
                if ((GetKeyState(VK_SHIFT) & 0x8000) != 0) key -= kShiftFunctionKeys;
                if (sm_getxctrl(key, 0) != nullptr || sm_getxctrl(key, 1) != nullptr) return 0;
            }
            marked = true;
            break;
        }
        case WM_SYSCOMMAND:
            if (!key_like_command(m->wParam)) return 0;
            marked = true;
            break;
        default:
            break;
    }
    // The class library sees the message first; its answer is not used.
    mw_frame_pretranslate(m);
    // The active control of the window's site takes its own accelerators.
    if (ax_translate_accelerator(m) == S_OK) return 1;
    TranslateMessage(m);
    // Characters the translation made wait in the queue.
    MSG waiting{};
    const bool produced = PeekMessageA(&waiting, m->hwnd, WM_CHAR, WM_SYSDEADCHAR, PM_NOREMOVE) != FALSE;
    const LRESULT dispatched = DispatchMessageA(m);
    return marked && !produced && dispatched != 0 ? 0 : 1;
}
