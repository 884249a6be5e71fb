// MessageBox: a modal dialog built from a template in the system font, with
// the icon of the MB_ICON group, the text (wrapped to fit the screen's
// width), and one push button per answer of the MB_ type, the MB_DEFBUTTON
// one the default and the focus. Keys, clicks
// or the script's answer_box step answer it. Escape and the close box answer
// IDCANCEL when the box has a Cancel button and IDOK when OK is its only one;
// otherwise they do nothing, so a Yes/No question waits for a choice. Every
// box is recorded with its owner, text, caption, type and answer.
#include <algorithm>

#include "dialogs/dialogs.h"

namespace ws {

namespace {

constexpr WORD kIconId = 20;
constexpr WORD kTextId = 0xFFFF;
constexpr UINT kIconMask = 0x00F0;

// Pixel layout of the box.
constexpr int kBoxMargin = 12;
constexpr int kTextWidth = 400;
constexpr int kMinTextWidth = 100;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 8;

struct BoxButton {
    int id;
    const char* label;
};

std::vector<BoxButton> buttons_of(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
        case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
        case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
        case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
        default: return {{IDOK, "OK"}};
    }
}

LPCSTR icon_name(UINT type) {
    switch (type & kIconMask) {
        case MB_ICONHAND: return IDI_HAND;
        case MB_ICONQUESTION: return IDI_QUESTION;
        case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
        case MB_ICONASTERISK: return IDI_ASTERISK;
        default: return nullptr;
    }
}

struct Box {
    std::vector<BoxButton> buttons;
    HICON icon = nullptr;
    int default_id = IDOK;
};

bool has_button(const Box& box, int id) {
    return std::any_of(box.buttons.begin(), box.buttons.end(), [&](const BoxButton& b) { return b.id == id; });
}

INT_PTR box_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* box = reinterpret_cast<Box*>(lparam);
            SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
            if (box->icon != nullptr) SendDlgItemMessageA(hwnd, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(box->icon), 0);
            answer_register(AnswerKind::box, hwnd, [hwnd, box](const winsys::Step& step, std::string* why) {
                if (!has_button(*box, step.answer)) {
                    *why = "the message box has no button " + std::to_string(step.answer);
                    return false;
                }
                SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(step.answer), 0),
                             reinterpret_cast<LPARAM>(GetDlgItem(hwnd, step.answer)));
                return true;
            });
            SetFocus(GetDlgItem(hwnd, box->default_id));
            return FALSE;
        }
        case WM_COMMAND: {
            const auto* box = reinterpret_cast<const Box*>(GetWindowLongPtrA(hwnd, DWLP_USER));
            if (box == nullptr) return FALSE;
            const int id = LOWORD(wparam);
            if (has_button(*box, id))
                EndDialog(hwnd, id);
            else if (id == IDCANCEL && box->buttons.size() == 1 && box->buttons[0].id == IDOK)
                EndDialog(hwnd, IDOK);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

short to_units(int pixels, int base, int per_base) { return static_cast<short>((pixels * per_base + base - 1) / base); }

}  // namespace

}  // namespace ws

using namespace ws;

extern "C" int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::string message = text != nullptr ? text : "";
    const std::string title = caption != nullptr ? caption : "Error";
    Box box;
    box.buttons = buttons_of(type);
    const size_t index = (type & MB_DEFMASK) >> 8;
    box.default_id = box.buttons[index < box.buttons.size() ? index : 0].id;
    if (LPCSTR name = icon_name(type)) box.icon = LoadIconA(nullptr, name);

    // Sizes in pixels of the system font, then in dialog units. The text
    // wraps at 400 pixels, or narrower where the screen is too narrow for a
    // box of that width: the box always fits the screen's width.
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER |
                        ((type & MB_SYSTEMMODAL) ? DS_SYSMODAL : 0);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    const int icon_room = box.icon != nullptr ? kStandardIconSize + kBoxMargin : 0;
    const int room = GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left) - 2 * kBoxMargin - icon_room;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    RECT text_rect{0, 0, std::clamp(room, kMinTextWidth, kTextWidth), 0};
    DrawTextA(dc, message.c_str(), -1, &text_rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    int button_width = kButtonWidth;
    for (const BoxButton& b : box.buttons) {
        SIZE s{};
        GetTextExtentPoint32A(dc, b.label, static_cast<int>(std::strlen(b.label)), &s);
        button_width = std::max<int>(button_width, s.cx + 16);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    const int count = static_cast<int>(box.buttons.size());
    const int row = count * button_width + (count - 1) * kButtonGap;
    const int content = std::max<int>(text_rect.right + icon_room, row);
    const int top_height = std::max<int>(text_rect.bottom, box.icon != nullptr ? kStandardIconSize : 0);
    const int width = content + 2 * kBoxMargin;
    const int height = kBoxMargin + top_height + kBoxMargin + kButtonHeight + kBoxMargin;

    const BaseUnits u = system_base_units();
    auto ux = [&](int px) { return to_units(px, u.x, 4); };
    auto uy = [&](int px) { return to_units(px, u.y, 8); };
    DlgTemplateWriter t(style, 0, 0, 0, ux(width), uy(height), title);
    if (box.icon != nullptr)
        t.item(kClassStatic, WS_VISIBLE | SS_ICON, ux(kBoxMargin), uy(kBoxMargin), ux(kStandardIconSize), uy(kStandardIconSize), kIconId, "");
    t.item(kClassStatic, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, ux(kBoxMargin + icon_room),
           uy(kBoxMargin + (top_height - text_rect.bottom) / 2), ux(text_rect.right), uy(text_rect.bottom), kTextId, message);
    int x = (width - row) / 2;
    const int y = kBoxMargin + top_height + kBoxMargin;
    for (const BoxButton& b : box.buttons) {
        const DWORD kind = b.id == box.default_id ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        t.item(kClassButton, WS_VISIBLE | WS_TABSTOP | kind, ux(x), uy(y), ux(button_width), uy(kButtonHeight),
               static_cast<WORD>(b.id), b.label);
        x += button_width + kButtonGap;
    }
    const INT_PTR result = dialog_run_bytes(nullptr, t.bytes(), owner, box_proc, reinterpret_cast<LPARAM>(&box));
    const int answer = result > 0 ? static_cast<int>(result) : 0;
    world().boxes.push_back({owner, message, title, type, answer});
    return answer;
}
