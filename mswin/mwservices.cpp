// The driver's small services (see mwservices.h).
#include "mswin/mwservices.h"

#include <string_view>

#include "mswin/mwcontext.h"
#include "mswin/mwframe.h"
#include "pi/piarray.h"
#include "pi/pidisplay.h"
#include "pi/xifield.h"

namespace {

// Gives the rest of the driver its text metrics, the context-help message filter, the row
// splitting of multi-row text, and helpers for drawing areas, bitmaps and rectangles. The metrics
// live in one static record that the driver context points at after wc_metrics_init. The hook
// procedure hands menu and driver-loop messages to wc_help_msg_filter, which reads the help state
// from the same context and posts help requests instead of acting on them at once.
constexpr int kBaseUnit = 4;
constexpr int kMenuHelp = 2;  // wParam of the help request: the menu entry under the pointer

MwTextMetrics g_metrics;

// For non-client mouse messages wParam is the hit-test code. Clicks on the menu bar are exempt so
// that menus still open in help mode.
bool over_menu_bar(const MSG* m) { return static_cast<LRESULT>(m->wParam) == HTMENU; }

}  // namespace

void wc_metrics_init() {
    DriverContext& c = mw_context();
    g_metrics.margin_x = 2 * kBaseUnit;
    g_metrics.margin_y = 2 * kBaseUnit;
    g_metrics.check_indent = 0;
    // The indent is a quarter of the check mark's width, so a 16-pixel bitmap gives 4. It stays 0
    // when the bitmap cannot be loaded. The loaded bitmap belongs to this function, which deletes
    // it after measuring.
    if (HBITMAP check = mw_system_bitmap(OBM_CHECK)) {
        int width = 0, height = 0;
        mw_bitmap_size(check, &width, &height);
        g_metrics.check_indent = width / 4;
        DeleteObject(check);
    }
    c.text_metrics = &g_metrics;
}

int wc_help_msg_filter(MSG* m, int code) {
    const DriverContext& c = mw_context();
    const bool in_menu = code == MSGF_MENU;
    // Tested before the help file, so F1 in a menu sends its request even when no help file is
    // named. The key itself still goes on to the menu.
    if (in_menu && m->message == WM_KEYDOWN && m->wParam == VK_F1) {
        PostMessageA(c.frame, MW_HELP_REQUEST, kMenuHelp, 0);
        return 0;
    }
    if (c.help_file.empty()) return 0;
    switch (m->message) {
        // The press is swallowed so that the window under the pointer does not act on it; the help
        // request follows at the release.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            return !in_menu && c.help_mode ? 1 : 0;
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
            return !in_menu && c.help_mode && !over_menu_bar(m) ? 1 : 0;
        case WM_LBUTTONUP:
            if (!in_menu && c.help_mode) PostMessageA(m->hwnd, MW_HELP_CLICK, 0, 0);
            return 0;
        case WM_NCLBUTTONUP:
            if (!in_menu && c.help_mode && !over_menu_bar(m)) PostMessageA(m->hwnd, MW_HELP_CLICK, 0, 0);
            return 0;
        case WM_KEYDOWN:
            // Shift+F1 without Ctrl is discarded here; plain F1 passes on. The high bit of
            // GetKeyState means the key is down.
            if (m->wParam == VK_F1 && (GetKeyState(VK_CONTROL) & 0x8000) == 0 && (GetKeyState(VK_SHIFT) & 0x8000) != 0)
                return 1;
            return 0;
        default:
            return 0;
    }
}

LRESULT CALLBACK wc_msgfilter_proc(int code, WPARAM wparam, LPARAM lparam) {
    // The hook contract requires negative codes to be passed on unprocessed.
    if (code < 0) return CallNextHookEx(mw_context().message_hook, code, wparam, lparam);
    if (code == MSGF_MENU || code == MW_MSGF_DRIVER)
        return wc_help_msg_filter(reinterpret_cast<MSG*>(lparam), code) != 0 ? 1 : 0;
    return 0;
}

void wc_msgfilter_install(int on) {
    DriverContext& c = mw_context();
    if (on != 0) {
        // A second install keeps the existing hook, so one removal is enough. The hook covers the
        // calling thread alone.
        if (c.message_hook == nullptr)
            c.message_hook = SetWindowsHookExA(WH_MSGFILTER, wc_msgfilter_proc, nullptr, GetCurrentThreadId());
        return;
    }
    if (c.message_hook != nullptr) UnhookWindowsHookEx(c.message_hook);
    c.message_hook = nullptr;
}

// Without an element the outputs are left untouched. With width 5 and 3 rows the slot is 6 bytes;
// "ab   cd" gives "ab" at 0, "cd" at 6 and an empty string at 12.
int wc_widget_split_text(PiFieldDisplay* display, int* width, int* rows, std::vector<char>* buffer) {
    ElementRecord* element = display != nullptr ? display->element : nullptr;
    if (element == nullptr) return -1;
    int32_t lines = 0;
    PiArrayAttrQuery query{PI_ARRAY_Q_LINES, &lines, 2, display, 0};
    if (pi_array_attr(&query) != 0) lines = 0;
    const int row_count = lines > 1 ? lines : 1;
    const int row_width = xi_elem_width(element) > 0 ? xi_elem_width(element) : 0;
    const bool right = xi_elem_is_right_justified(element) != 0;
    const char* source = pi_elem_text(PI_TEXT_ELEMENT, element, 0);
    const std::string_view text = source != nullptr ? source : "";

    const size_t slot = static_cast<size_t>(row_width) + 1;
    // Zero-filling ends each row with a NUL and leaves the rows beyond the text's end empty.
    buffer->assign(slot * static_cast<size_t>(row_count), '\0');
    for (int row = 0; row < row_count; ++row) {
        const size_t from = static_cast<size_t>(row) * static_cast<size_t>(row_width);
        if (from >= text.size()) break;
        std::string_view piece = text.substr(from, static_cast<size_t>(row_width));
        if (right) {
            const size_t first = piece.find_first_not_of(' ');
            piece = first == std::string_view::npos ? std::string_view() : piece.substr(first);
        } else {
            const size_t last = piece.find_last_not_of(' ');
            piece = last == std::string_view::npos ? std::string_view() : piece.substr(0, last + 1);
        }
        piece.copy(buffer->data() + static_cast<size_t>(row) * slot, piece.size());
    }
    *width = row_width;
    *rows = row_count;
    return 0;
}

void mw_drawing_area_setup(MwDrawingArea* area, int first) {
    // Later set-ups must keep the function that was attached in the meantime.
    if (area != nullptr && first != 0) area->drawing = nullptr;
}

LRESULT mw_drawing_area_paint(MwDrawingArea* area) {
    if (area->drawing != nullptr) return area->drawing(area->window, WM_PAINT, 0, 0);
    // The empty paint cycle validates the window; without it Windows would keep sending WM_PAINT.
    // An attached drawing function has to do this itself.
    PAINTSTRUCT paint{};
    BeginPaint(area->window, &paint);
    EndPaint(area->window, &paint);
    return 0;
}

void mw_bitmap_size(HBITMAP bitmap, int* width, int* height) {
    BITMAP info{};
    // A failed query leaves zeros, so both outputs are set in every case.
    if (bitmap == nullptr || GetObjectA(bitmap, sizeof info, &info) == 0) info = BITMAP{};
    *width = info.bmWidth;
    *height = info.bmHeight;
}

HBITMAP mw_system_bitmap(int resource) { return LoadBitmapA(nullptr, MAKEINTRESOURCE(resource)); }

void mw_rect_grow_bottom(RECT* rect, int amount) { rect->bottom += amount; }
void mw_rect_grow_right(RECT* rect, int amount) { rect->right += amount; }
