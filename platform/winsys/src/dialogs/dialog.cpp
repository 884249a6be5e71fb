// The dialog manager: dialogs made from templates, DefDlgProc, modal loops,
// IsDialogMessage's keyboard rules, dialog units and the dialog-item helpers.
//
// A dialog is a window of its template's class, "#32770" unless it names
// another, whose window procedure is DefDlgProc. DefDlgProc calls the dialog
// procedure (kept in the window's DWLP_DLGPROC bytes) first; what that leaves
// unhandled gets the dialog defaults: Escape and the close box mean IDCANCEL,
// the default push button (DM_GETDEFID, DM_SETDEFID) and the focus kept
// across activation. A modal dialog disables its owner, runs its own loop
// over the one queue (with the message filter called as MSGF_DIALOGBOX)
// until EndDialog, and enables the owner again.
//
// Dialog units: a template without DS_SETFONT uses the system font, whose
// base units GetDialogBaseUnits answers (the average width of the 52 Latin
// letters, and the character height); one horizontal unit is a quarter of
// the width, one vertical unit an eighth of the height.
#include <strings.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "dialogs/dialogs.h"

namespace ws {

namespace {


struct DialogState {
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    int default_id = 0;  // 0 until DM_SETDEFID: then the template's default button counts
    HWND focus = nullptr;
    HFONT font = nullptr;
    bool own_font = false;
    BaseUnits units;
    HWND disabled_owner = nullptr;
    bool select_on_show = false;  // the first focus, given when the dialog shows, selects an edit's text
};

std::unordered_map<uint32_t, DialogState> g_dialogs;

struct RegisteredAnswer {
    AnswerKind kind;
    HWND dialog;
    AnswerFn answer;
};
std::vector<RegisteredAnswer> g_answers;

DialogState* dialog_of(HWND hwnd) {
    auto it = g_dialogs.find(value_of(hwnd));
    return it != g_dialogs.end() && IsWindow(hwnd) ? &it->second : nullptr;
}

BaseUnits base_units_of(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size{};
    GetTextExtentPoint32A(dc, kLetters, 52, &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    BaseUnits u;
    u.x = std::max<int>(1, (size.cx / 26 + 1) / 2);
    u.y = std::max<int>(1, tm.tmHeight);
    return u;
}

BaseUnits units_of(HWND dialog) {
    if (const DialogState* s = dialog_of(dialog)) return s->units;
    return system_base_units();
}

UINT dlg_code(HWND hwnd, const MSG* msg = nullptr) {
    if (hwnd == nullptr) return 0;
    return static_cast<UINT>(SendMessageA(hwnd, WM_GETDLGCODE, msg != nullptr ? msg->wParam : 0,
                                          reinterpret_cast<LPARAM>(msg)));
}

bool is_push_button(HWND hwnd) { return (dlg_code(hwnd) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }

// The direct child of the dialog that holds the window, or null.
HWND child_of_dialog(HWND dialog, HWND hwnd) {
    while (hwnd != nullptr && GetParent(hwnd) != dialog) {
        if (!(GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) return nullptr;
        hwnd = GetParent(hwnd);
    }
    return hwnd;
}

std::vector<HWND> dialog_children(HWND dialog) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

// By the control's own style, so that a dialog not shown yet has its first
// tab stop too.
bool can_take_focus(HWND hwnd) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Gives the control the focus, selecting the whole text of an edit.
void focus_control(HWND dialog, HWND control) {
    if (control == nullptr) return;
    if (DialogState* s = dialog_of(dialog)) s->focus = control;
    SetFocus(control);
    if (dlg_code(control) & DLGC_HASSETSEL) SendMessageA(control, EM_SETSEL, 0, -1);
}

void restore_focus(HWND dialog) {
    DialogState* s = dialog_of(dialog);
    if (s == nullptr) return;
    // A control that already has the focus keeps it: the dialog procedure
    // may have given it on the way.
    if (HWND current = GetFocus(); current != nullptr && IsChild(dialog, current)) {
        s->focus = current;
        return;
    }
    HWND target = s->focus;
    if (target == nullptr || !IsWindow(target) || !IsChild(dialog, target) || !can_take_focus(target))
        target = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (target != nullptr && GetFocus() != target) {
        if (s->select_on_show) {
            s->select_on_show = false;
            focus_control(dialog, target);
            return;
        }
        s->focus = target;
        SetFocus(target);
    }
}

// The id of the default push button: the one DM_SETDEFID named, else the
// first child that says it is a default push button; 0 for none.
int default_id(HWND dialog) {
    const DialogState* s = dialog_of(dialog);
    if (s != nullptr && s->default_id != 0) return s->default_id;
    for (HWND c : dialog_children(dialog))
        if (dlg_code(c) & DLGC_DEFPUSHBUTTON) return GetDlgCtrlID(c);
    return 0;
}

// Presses the control with the id for the dialog: WM_COMMAND with
// BN_CLICKED, unless the control is there and disabled.
void press(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    if (control != nullptr && !IsWindowEnabled(control)) {
        MessageBeep(0);
        return;
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// The mnemonic of a control's text: the character after a single "&", or 0.
unsigned char mnemonic_of(HWND control) {
    char text[256] = {};
    GetWindowTextA(control, text, sizeof text);
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '&') continue;
        if (p[1] == '&') {
            ++p;
            continue;
        }
        return static_cast<unsigned char>(p[1]);
    }
    return 0;
}

bool same_letter(unsigned char a, unsigned char b) {
    return a != 0 && equal_nocase(std::string_view(reinterpret_cast<const char*>(&a), 1),
                                  std::string_view(reinterpret_cast<const char*>(&b), 1));
}

// A typed mnemonic: a button with it is pressed, a label's moves the focus to
// the control after the label. False when no control has it.
bool take_mnemonic(HWND dialog, unsigned char ch) {
    const std::vector<HWND> all = dialog_children(dialog);
    HWND from = child_of_dialog(dialog, GetFocus());
    auto at = std::find(all.begin(), all.end(), from);
    const size_t n = all.size(), start = at == all.end() ? n - 1 : static_cast<size_t>(at - all.begin());
    for (size_t k = 1; k <= n; ++k) {
        HWND c = all[(start + k) % n];
        if (!can_take_focus(c) || !same_letter(mnemonic_of(c), ch)) continue;
        const UINT code = dlg_code(c);
        if (code & DLGC_STATIC) {
            focus_control(dialog, GetNextDlgTabItem(dialog, c, FALSE));
        } else if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            press(dialog, GetDlgCtrlID(c));
        } else {
            focus_control(dialog, c);
            if (code & DLGC_BUTTON) SendMessageA(c, BM_CLICK, 0, 0);
        }
        return true;
    }
    return false;
}

// Messages whose answer is the dialog procedure's own result, not
// DWLP_MSGRESULT.
bool answers_directly(UINT message) {
    return message == WM_INITDIALOG || message == WM_QUERYDRAGICON || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
           message == 0x002E /* WM_VKEYTOITEM */ || message == 0x002F /* WM_CHARTOITEM */ ||
           message == 0x0039 /* WM_COMPAREITEM */;
}

LRESULT dialog_default(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            return 0;
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(hwnd, IDCANCEL);
            if (cancel != nullptr && !IsWindowEnabled(cancel)) {
                MessageBeep(0);
                return 0;
            }
            PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDCANCEL), BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        case DM_GETDEFID: {
            const int id = default_id(hwnd);
            return id != 0 ? MAKELONG(static_cast<WORD>(id), DC_HASDEFID) : 0;
        }
        case DM_SETDEFID: {
            DialogState* s = dialog_of(hwnd);
            if (s == nullptr) return FALSE;
            const int old_id = default_id(hwnd);
            HWND old_button = old_id != 0 ? GetDlgItem(hwnd, old_id) : nullptr;
            HWND new_button = GetDlgItem(hwnd, static_cast<int>(wparam));
            if (old_button != nullptr && old_button != new_button && (dlg_code(old_button) & DLGC_DEFPUSHBUTTON))
                SendMessageA(old_button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            if (new_button != nullptr && (dlg_code(new_button) & DLGC_UNDEFPUSHBUTTON))
                SendMessageA(new_button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            if ((s = dialog_of(hwnd)) != nullptr) s->default_id = static_cast<int>(wparam);
            return TRUE;
        }
        case WM_NEXTDLGCTL: {
            HWND target = LOWORD(lparam) ? reinterpret_cast<HWND>(wparam)
                                         : GetNextDlgTabItem(hwnd, GetFocus(), wparam != 0 ? TRUE : FALSE);
            focus_control(hwnd, target);
            return 0;
        }
        case WM_SETFOCUS:
            restore_focus(hwnd);
            return 0;
        case WM_ERASEBKGND: {
            // The background is the brush the dialog answers to WM_CTLCOLORDLG.
            HDC dc = reinterpret_cast<HDC>(wparam);
            auto brush = reinterpret_cast<HBRUSH>(SendMessageA(hwnd, WM_CTLCOLORDLG, wparam, reinterpret_cast<LPARAM>(hwnd)));
            if (brush == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
            RECT r{};
            GetClientRect(hwnd, &r);
            FillRect(dc, &r, brush);
            return TRUE;
        }
        case WM_ACTIVATE:
            if (LOWORD(wparam) != WA_INACTIVE) {
                restore_focus(hwnd);
            } else if (DialogState* s = dialog_of(hwnd)) {
                HWND focus = GetFocus();
                if (focus != nullptr && IsChild(hwnd, focus)) s->focus = focus;
            }
            return 0;
        case WM_NCDESTROY: {
            auto it = g_dialogs.find(value_of(hwnd));
            if (it != g_dialogs.end()) {
                if (it->second.own_font) DeleteObject(it->second.font);
                if (it->second.disabled_owner != nullptr) EnableWindow(it->second.disabled_owner, TRUE);
                g_dialogs.erase(it);
            }
            g_answers.erase(std::remove_if(g_answers.begin(), g_answers.end(),
                                           [&](const RegisteredAnswer& a) { return a.dialog == hwnd; }),
                            g_answers.end());
            return DefWindowProcA(hwnd, message, wparam, lparam);
        }
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

void ensure_dialog_class() {
    if (find_class(WC_DIALOG, nullptr) != nullptr) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DefDlgProcA;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = WC_DIALOG;
    register_system_class(wc);
}

int to_pixels_x(int units, const BaseUnits& u) { return MulDiv(units, u.x, 4); }
int to_pixels_y(int units, const BaseUnits& u) { return MulDiv(units, u.y, 8); }

// Makes the dialog and its items and sends WM_INITDIALOG; null on failure.
HWND dialog_create(HINSTANCE instance, const uint8_t* bytes, size_t size, HWND owner, DLGPROC proc, LPARAM param,
                   bool modal) {
    ParsedTemplate t;
    std::string error;
    if (bytes == nullptr || !dlg_template_read(bytes, size, &t, &error)) {
        world().last_error = 1812;  // ERROR_RESOURCE_DATA_NOT_FOUND
        return nullptr;
    }
    ensure_dialog_class();
    DialogState state;
    state.modal = modal;
    if (t.style & DS_SETFONT) {
        const int height = -MulDiv(t.point_size, 96, 72);
        state.font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, t.face.c_str());
        state.own_font = state.font != nullptr;
    }
    if (state.font == nullptr) state.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    state.units = (t.style & DS_SETFONT) ? base_units_of(state.font) : system_base_units();
    const BaseUnits& u = state.units;

    const bool child = (t.style & WS_CHILD) != 0;
    DWORD ex_style = t.ex_style;
    if (t.style & DS_MODALFRAME) ex_style |= WS_EX_DLGMODALFRAME;
    if (t.style & DS_CONTROL) ex_style |= WS_EX_CONTROLPARENT;
    const DWORD style = t.style & ~WS_VISIBLE;
    RECT r{0, 0, to_pixels_x(t.cx, u), to_pixels_y(t.cy, u)};
    AdjustWindowRectEx(&r, style, FALSE, ex_style);
    int x = to_pixels_x(t.x, u), y = to_pixels_y(t.y, u);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (!child) {
        if (t.style & (DS_CENTER | DS_CENTERMOUSE)) {
            RECT desk{};
            GetClientRect(GetDesktopWindow(), &desk);
            // Centred, but never over the screen's top or left edge: a
            // dialog taller or wider than the screen shows its caption.
            x = std::max(0, (static_cast<int>(desk.right) - width) / 2);
            y = std::max(0, (static_cast<int>(desk.bottom) - height) / 2);
        } else if (owner != nullptr && !(t.style & DS_ABSALIGN)) {
            POINT origin{0, 0};
            ClientToScreen(owner, &origin);
            x += origin.x;
            y += origin.y;
        }
    }
    const char* class_name = t.class_name.empty() ? WC_DIALOG : t.class_name.c_str();
    HWND hwnd = CreateWindowExA(ex_style, class_name, t.title.c_str(), style, x, y, width, height, owner, nullptr,
                                instance, nullptr);
    if (hwnd == nullptr) {
        if (state.own_font) DeleteObject(state.font);
        return nullptr;
    }
    g_dialogs[value_of(hwnd)] = state;
    SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (t.style & DS_SETFONT) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);

    for (const TemplateItem& item : t.items) {
        if (!IsWindow(hwnd)) return nullptr;
        const std::string title = item.title_is_ordinal ? "#" + std::to_string(item.title_ordinal) : item.title;
        HWND control = CreateWindowExA(item.ex_style | WS_EX_NOPARENTNOTIFY, item.class_name.c_str(),
                                       item.title_is_ordinal ? nullptr : title.c_str(), item.style | WS_CHILD,
                                       to_pixels_x(item.x, u), to_pixels_y(item.y, u), to_pixels_x(item.cx, u),
                                       to_pixels_y(item.cy, u), hwnd,
                                       reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), instance,
                                       item.data.empty() ? nullptr : const_cast<uint8_t*>(item.data.data()));
        if (control == nullptr) {
            if (t.style & DS_NOFAILCREATE) continue;
            DestroyWindow(hwnd);
            return nullptr;
        }
        if (t.style & DS_SETFONT) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
    }

    HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
    const LRESULT focus_default = SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    DialogState* s = dialog_of(hwnd);
    if (s == nullptr) return nullptr;
    if (focus_default != 0 && first != nullptr) {
        // A dialog not shown yet takes its first focus when it shows, so
        // that its activation comes after it.
        if (IsWindowVisible(hwnd)) {
            focus_control(hwnd, first);
        } else {
            s->focus = first;
            s->select_on_show = true;
        }
    } else if (HWND focus = GetFocus(); focus != nullptr && IsChild(hwnd, focus)) {
        s->focus = focus;
    }
    if ((s = dialog_of(hwnd)) == nullptr) return nullptr;
    if ((t.style & WS_VISIBLE) && !s->ended) {
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
    }
    return hwnd;
}

// A modal dialog that registered no answer of its own (a program's own
// question made from a template) is answered as a user answers it: the
// button of the step's id is pressed.
void answer_by_button(HWND hwnd) {
    for (const RegisteredAnswer& a : g_answers)
        if (a.dialog == hwnd) return;
    g_answers.push_back({AnswerKind::box, hwnd, [hwnd](const winsys::Step& step, std::string* why) {
                             HWND button = GetDlgItem(hwnd, step.answer);
                             char name[16] = "";
                             if (button != nullptr) GetClassNameA(button, name, sizeof name);
                             const bool pressable = button != nullptr && strcasecmp(name, "Button") == 0 &&
                                                    IsWindowVisible(button) && IsWindowEnabled(button);
                             if (!pressable && step.answer != IDCANCEL) {
                                 *why = "the dialog has no button " + std::to_string(step.answer);
                                 return false;
                             }
                             // Without a Cancel button, IDCANCEL is what Esc sends.
                             SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(step.answer), BN_CLICKED),
                                          reinterpret_cast<LPARAM>(pressable ? button : nullptr));
                             return true;
                         }});
}

size_t template_size(const void* tmpl) {
    size_t available = 0;
    // A template in global memory is read within its block; any other is
    // the caller's word that it is whole.
    if (global_bounds(tmpl, &available)) return available;
    return SIZE_MAX / 2;
}

INT_PTR run_modal(HINSTANCE instance, const uint8_t* bytes, size_t size, HWND owner, DLGPROC proc, LPARAM param) {
    HWND top_owner = owner != nullptr ? GetAncestor(owner, GA_ROOT) : nullptr;
    HWND hwnd = dialog_create(instance, bytes, size, top_owner, proc, param, true);
    if (hwnd == nullptr) return -1;
    answer_by_button(hwnd);
    DialogState* s = dialog_of(hwnd);
    if (s != nullptr && top_owner != nullptr && IsWindowEnabled(top_owner) && !s->ended) {
        EnableWindow(top_owner, FALSE);
        if ((s = dialog_of(hwnd)) != nullptr) s->disabled_owner = top_owner;
    }
    if ((s = dialog_of(hwnd)) != nullptr && !s->ended) {
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
    }
    INT_PTR result = 0;
    for (;;) {
        s = dialog_of(hwnd);
        if (s == nullptr) break;
        if (s->ended) {
            result = s->result;
            break;
        }
        MSG msg{};
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            // The program is quitting: the dialog ends and the quit stays for
            // the loop outside.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (CallMsgFilterA(&msg, MSGF_DIALOGBOX)) continue;
        if (!IsDialogMessageA(hwnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if ((s = dialog_of(hwnd)) != nullptr && s->disabled_owner != nullptr) {
        EnableWindow(s->disabled_owner, TRUE);
        s->disabled_owner = nullptr;
    }
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    return result;
}

}  // namespace

BaseUnits system_base_units() { return base_units_of(static_cast<HFONT>(GetStockObject(SYSTEM_FONT))); }

void answer_register(AnswerKind kind, HWND dialog, AnswerFn answer) {
    g_answers.push_back({kind, dialog, std::move(answer)});
}

bool dialog_answer_step(const winsys::Step& step, std::string* why) {
    AnswerKind kind = AnswerKind::box;
    const char* name = "message box";
    switch (step.kind) {
        case winsys::StepKind::answer_box: break;
        case winsys::StepKind::answer_file: kind = AnswerKind::file; name = "file dialog"; break;
        case winsys::StepKind::answer_folder: kind = AnswerKind::folder; name = "folder dialog"; break;
        case winsys::StepKind::answer_print: kind = AnswerKind::print; name = "print dialog"; break;
        default: *why = "not an answer step"; return false;
    }
    for (auto it = g_answers.rbegin(); it != g_answers.rend(); ++it) {
        if (it->kind != kind || !IsWindow(it->dialog)) continue;
        AnswerFn answer = it->answer;  // the call may end the dialog and drop its entry
        return answer(step, why);
    }
    *why = std::string("no ") + name + " is open";
    return false;
}

INT_PTR dialog_run_bytes(HINSTANCE instance, const std::vector<uint8_t>& bytes, HWND owner, DLGPROC proc,
                         LPARAM param) {
    return run_modal(instance, bytes.data(), bytes.size(), owner, proc, param);
}

void dialogs_reset() {
    g_dialogs.clear();
    g_answers.clear();
    commdlg_set_error(0);
}

}  // namespace ws

using namespace ws;

extern "C" {

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND owner, DLGPROC proc, LPARAM param) {
    return run_modal(instance, reinterpret_cast<const uint8_t*>(tmpl), template_size(tmpl), owner, proc, param);
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND owner, DLGPROC proc, LPARAM param) {
    return dialog_create(instance, reinterpret_cast<const uint8_t*>(tmpl), template_size(tmpl), owner, proc, param,
                         false);
}

LRESULT DefDlgProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hwnd, DWLP_DLGPROC));
    if (proc != nullptr) {
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
        const INT_PTR handled = proc(hwnd, message, wparam, lparam);
        if (answers_directly(message)) {
            if (handled != 0 || message == WM_INITDIALOG) return handled;
        } else if (handled != 0) {
            return IsWindow(hwnd) ? GetWindowLongPtrA(hwnd, DWLP_MSGRESULT) : 0;
        }
        if (!IsWindow(hwnd)) return 0;
    }
    return dialog_default(hwnd, message, wparam, lparam);
}

BOOL EndDialog(HWND hwnd, INT_PTR result) {
    DialogState* s = dialog_of(hwnd);
    if (s == nullptr) return FALSE;
    s->ended = true;
    s->result = result;
    if (s->modal) {
        // The owner comes back before the dialog hides, so that it takes the
        // activation.
        if (HWND owner = s->disabled_owner) {
            s->disabled_owner = nullptr;
            EnableWindow(owner, TRUE);
        }
        ShowWindow(hwnd, SW_HIDE);
        PostMessageA(hwnd, WM_NULL, 0, 0);
    }
    return TRUE;
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
    if (dialog == nullptr || msg == nullptr || msg->hwnd == nullptr) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        const UINT code = dlg_code(msg->hwnd, msg);
        if (!(code & DLGC_WANTALLKEYS)) {
            const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            switch (msg->wParam) {
                case VK_TAB:
                    if (code & DLGC_WANTTAB) break;
                    SendMessageA(dialog, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
                    return TRUE;
                case VK_RETURN: {
                    HWND focus = GetFocus();
                    if (focus != nullptr && IsChild(dialog, focus) && is_push_button(focus) && IsWindowEnabled(focus)) {
                        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(focus)), BN_CLICKED),
                                     reinterpret_cast<LPARAM>(focus));
                        return TRUE;
                    }
                    const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
                    press(dialog, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
                    return TRUE;
                }
                case VK_ESCAPE:
                    press(dialog, IDCANCEL);
                    return TRUE;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN: {
                    // The arrows move within the focus's group; a radio
                    // button reached is chosen.
                    if (code & DLGC_WANTARROWS) break;
                    const BOOL back = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
                    HWND focus = GetFocus();
                    HWND next = GetNextDlgGroupItem(dialog, focus, back);
                    // Labels take no focus: the arrows pass over them.
                    for (size_t i = 0; next != nullptr && next != focus && (dlg_code(next) & DLGC_STATIC) &&
                                       i < dialog_children(dialog).size();
                         ++i)
                        next = GetNextDlgGroupItem(dialog, next, back);
                    if (next == nullptr || next == focus || (dlg_code(next) & DLGC_STATIC)) return TRUE;
                    focus_control(dialog, next);
                    if (dlg_code(next) & DLGC_RADIOBUTTON) SendMessageA(next, BM_CLICK, 0, 0);
                    return TRUE;
                }
                default:
                    break;
            }
        }
    }
    // A character the focus does not take, or one typed with Alt, may be a
    // control's mnemonic.
    if ((msg->message == WM_CHAR && !(dlg_code(msg->hwnd, msg) & (DLGC_WANTCHARS | DLGC_WANTALLKEYS))) ||
        msg->message == WM_SYSCHAR) {
        const auto ch = static_cast<unsigned char>(msg->wParam);
        if (ch > ' ' && take_mnemonic(dialog, ch)) return TRUE;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    const BaseUnits u = system_base_units();
    return MAKELONG(static_cast<WORD>(u.x), static_cast<WORD>(u.y));
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    if (rect == nullptr || dialog_of(dialog) == nullptr) return FALSE;
    const BaseUnits u = units_of(dialog);
    rect->left = to_pixels_x(rect->left, u);
    rect->right = to_pixels_x(rect->right, u);
    rect->top = to_pixels_y(rect->top, u);
    rect->bottom = to_pixels_y(rect->bottom, u);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    const std::vector<HWND> all = dialog_children(dialog);
    if (all.empty()) return nullptr;
    auto stop = [](HWND c) { return can_take_focus(c) && (GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP); };
    HWND from = child_of_dialog(dialog, control);
    auto at = std::find(all.begin(), all.end(), from);
    const size_t n = all.size();
    if (at == all.end()) {
        if (previous) {
            for (size_t i = n; i-- > 0;)
                if (stop(all[i])) return all[i];
        } else {
            for (HWND c : all)
                if (stop(c)) return c;
        }
        return nullptr;
    }
    const size_t start = static_cast<size_t>(at - all.begin());
    for (size_t k = 1; k <= n; ++k) {
        const size_t i = previous ? (start + n - k) % n : (start + k) % n;
        if (stop(all[i])) return all[i];
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    const std::vector<HWND> all = dialog_children(dialog);
    HWND from = child_of_dialog(dialog, control);
    auto at = std::find(all.begin(), all.end(), from);
    if (at == all.end()) return nullptr;
    // The group runs from a WS_GROUP control to the one before the next.
    size_t first = static_cast<size_t>(at - all.begin());
    while (first > 0 && !(GetWindowLongA(all[first], GWL_STYLE) & WS_GROUP)) --first;
    size_t last = first + 1;
    while (last < all.size() && !(GetWindowLongA(all[last], GWL_STYLE) & WS_GROUP)) ++last;
    const size_t count = last - first, start = static_cast<size_t>(at - all.begin()) - first;
    for (size_t k = 1; k <= count; ++k) {
        const size_t i = first + (previous ? (start + count - k) % count : (start + k) % count);
        if (can_take_focus(all[i])) return all[i];
    }
    return control;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? SendMessageA(item, message, wparam, lparam) : 0;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) {
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, buffer, size));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
    if (translated != nullptr) *translated = FALSE;
    char text[32];
    if (GetDlgItemTextA(dialog, id, text, sizeof text) == 0) return 0;
    const char* p = text;
    while (*p == ' ') ++p;
    bool negative = false;
    if (is_signed && *p == '-') {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9') return 0;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 0xFFFFFFFFLL) return 0;
    }
    while (*p == ' ') ++p;
    if (*p != '\0') return 0;
    if (is_signed && value > (negative ? 0x80000000LL : 0x7FFFFFFFLL)) return 0;
    if (translated != nullptr) *translated = TRUE;
    return static_cast<UINT>(negative ? -value : value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
    const std::string text = is_signed ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemTextA(dialog, id, text.c_str());
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) return FALSE;
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    for (int id = first; id <= last; ++id) CheckDlgButton(dialog, id, id == check ? 1u : 0u);
    return TRUE;
}

}  // extern "C"
