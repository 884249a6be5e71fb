// The output buffer and the output window (see mwoutput.h).
//
// The window holds one read-only multi-line edit control. Text waits in a
// line buffer of at most 510 characters and goes into the control in pieces of
// that size at the window's show message; a control that runs out of space
// loses its oldest fifth (at least the piece's length), up to five times per
// piece.
#include "mswin/mwoutput.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "mswin/mwcontext.h"
#include "sm_display.h"

namespace {

// Takes message text and shows it in a message box or, once sm_inquire(I_BSNESS) is nonzero, in a
// window of its own. Text for the window collects in pending, and one posted MW_OUTPUT_SHOW makes
// the window procedure move it into the edit control. Separately, buffered holds text until it is
// flushed to the display or written to stderr with a start-up error. All functions share the
// single record from out(), so there is one window at a time, and the window's create and destroy
// messages reset its part of the record.
constexpr const char* kOutputClass = "Output Messages From ";
constexpr size_t kLineBufferRoom = 510;  // the line buffer is inserted before it would pass this
constexpr int kInsertAttempts = 6;
// One less than the attempts, so that the fifth deletion is still followed by a try.
constexpr int kMaxDeletions = 5;

struct OutputRecord {
    HWND edit = nullptr;
    // Character offset in the control where the next piece goes; it moves back when old text is
    // cut from the front.
    long insert_at = 0;
    bool full = false;
    std::string pending;   // the line buffer
    bool posted = false;   // a show message is posted
    std::string buffered;  // the output buffer
    bool class_registered = false;
};

OutputRecord& out() {
    static OutputRecord record;
    return record;
}

// Leaves buffered and class_registered alone, since both outlast the window.
void clear_window_fields(OutputRecord& o) {
    o.edit = nullptr;
    o.insert_at = 0;
    o.full = false;
    o.pending.clear();
    o.posted = false;
}

}  // namespace

// ---- The buffer ----------------------------------------------------------------------------

void wc_output_buffer_append(std::string_view text) { out().buffered.append(text); }

void wc_output_buffer_flush() {
    OutputRecord& o = out();
    if (o.buffered.empty()) return;
    const std::string text = std::move(o.buffered);
    // A moved-from string has no guaranteed content, so it is cleared explicitly. This happens
    // before the text is shown because a message box dispatches messages, and a nested flush must
    // not show the text again.
    o.buffered.clear();
    wc_output_show(text);
}

void wc_output_startup_error(const char* text, const char* name) {
    OutputRecord& o = out();
    std::string all = std::move(o.buffered);
    o.buffered.clear();
    if (!all.empty() && all.back() != '\n') all.push_back('\n');
    // The name is used only when there is no text; with neither, an empty line is written.
    all += text != nullptr ? text : name != nullptr ? name : "";
    all.push_back('\n');
    std::fwrite(all.data(), 1, all.size(), stderr);
    std::fflush(stderr);
}

void wc_output_show(std::string_view text) {
    DriverContext& c = mw_context();
    if (sm_inquire(I_BSNESS) != 0) {
        wc_output_window_write(text);
        return;
    }
    if ((c.flags & MW_QUIT) != 0) return;
    // A string_view need not be terminated, but MessageBoxA needs a terminator.
    const std::string shown(text);
    MessageBoxA(c.logo != nullptr ? c.logo : c.frame, shown.c_str(), c.application_name.c_str(), MB_OK);
}

int wc_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring call uses up args, so the second formatting needs its own copy. For "%d" with
    // 42, n is 2, the buffer has 3 bytes and 2 characters are shown.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return n;
    }
    std::vector<char> text(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    wc_output_show(std::string_view(text.data(), static_cast<size_t>(n)));
    return n;
}

// ---- The window ----------------------------------------------------------------------------

void wc_output_window_write(std::string_view text) {
    OutputRecord& o = out();
    if (text.empty()) return;
    if (o.edit == nullptr && wc_output_window_create() != 0) return;
    for (size_t k = 0; k < text.size(); ++k) {
        if (o.pending.size() >= kLineBufferRoom) wc_output_window_flush();
        const char ch = text[k];
        // The control breaks lines only at CR LF, so "a\nb" becomes "a\r\nb" while an existing
        // pair passes unchanged. Neighbours are looked up only within this text, so a pair has to
        // arrive in one call.
        const bool lone_cr = ch == '\r' && (k + 1 >= text.size() || text[k + 1] != '\n');
        const bool lone_lf = ch == '\n' && (k == 0 || text[k - 1] != '\r');
        if (lone_cr || lone_lf) {
            o.pending += "\r\n";
        } else {
            o.pending += ch;
        }
    }
    // The message already waiting will take this text along as well.
    if (o.posted) return;
    const HWND window = GetParent(o.edit);
    // Set before the message goes out: if posting fails, SendMessageA runs the handler at once,
    // and the handler clears the flag. Set afterwards, it would stay true and block later
    // messages.
    o.posted = true;
    if (!PostMessageA(window, MW_OUTPUT_SHOW, 0, 0)) SendMessageA(window, MW_OUTPUT_SHOW, 0, 0);
}

int wc_output_window_create() {
    OutputRecord& o = out();
    DriverContext& c = mw_context();
    if (!o.class_registered || !GetClassInfoA(c.instance, kOutputClass, nullptr)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = wc_output_window_proc;
        wc.hInstance = c.instance;
        wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = kOutputClass;
        RegisterClassA(&wc);
        o.class_registered = true;
    }
    const std::string title = std::string(kOutputClass) + c.application_name;
    // WM_CREATE is handled inside this call, so the edit field is already filled in when it
    // returns.
    const HWND window = CreateWindowExA(0, kOutputClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, c.instance,
                                        nullptr);
    if (window == nullptr || o.edit == nullptr) {
        o.edit = nullptr;
        return -1;
    }
    return 0;
}

void wc_output_window_destroy() {
    OutputRecord& o = out();
    // Destroying the parent runs its WM_DESTROY handler, which resets the record and drops pending
    // text.
    if (o.edit != nullptr && IsWindow(o.edit)) DestroyWindow(GetParent(o.edit));
}

void wc_output_window_notify(int code) {
    // The control sends this notification while EM_REPLACESEL is still running, so the flush can
    // read the flag directly after its call.
    if (code == EN_ERRSPACE) out().full = true;
}

void wc_output_window_flush() {
    OutputRecord& o = out();
    if (o.pending.empty() || o.edit == nullptr) return;
    int deletions = 0;
    for (int attempt = 0; attempt < kInsertAttempts; ++attempt) {
        o.full = false;
        // An empty selection makes EM_REPLACESEL insert instead of overwriting, whatever the user
        // had selected.
        SendMessageA(o.edit, EM_SETSEL, static_cast<WPARAM>(o.insert_at), o.insert_at);
        SendMessageA(o.edit, EM_SCROLLCARET, 0, 0);
        SendMessageA(o.edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(o.pending.c_str()));
        if (!o.full) {
            o.insert_at += static_cast<long>(o.pending.size());
            o.pending.clear();
            SendMessageA(o.edit, EM_SCROLLCARET, 0, 0);
            return;
        }
        // The piece stays in pending, so the next flush tries it again.
        if (deletions >= kMaxDeletions) return;
        // Out of space: the oldest fifth of the text goes, but at least as
        // much as the piece needs.
        const long length = static_cast<long>(GetWindowTextLengthA(o.edit));
        long cut = length / 5;
        // With 2000 characters and a piece of 510, a fifth is only 400, so 511 are cut and an
        // insertion point of 2000 moves to 1489. With 30000 the fifth, 6000, is enough.
        if (cut < static_cast<long>(o.pending.size()) + 1) cut = static_cast<long>(o.pending.size()) + 1;
        if (cut > length) cut = length;
        SendMessageA(o.edit, EM_SETSEL, 0, cut);
        SendMessageA(o.edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
        o.insert_at = o.insert_at > cut ? o.insert_at - cut : 0;
        ++deletions;
    }
}

LRESULT CALLBACK wc_output_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    OutputRecord& o = out();
    switch (message) {
        case WM_CREATE:
            // This also empties pending, which loses nothing in wc_output_window_write because it
            // creates the window before adding text.
            clear_window_fields(o);
            o.edit = CreateWindowExA(0, "EDIT", "",
                                     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_READONLY |
                                         ES_MULTILINE,
                                     0, 0, 0, 0, hwnd, nullptr, mw_context().instance, nullptr);
            // Returning -1 makes CreateWindowExA fail with a null handle.
            return o.edit != nullptr ? 0 : -1;
        case WM_SIZE:
            if (o.edit != nullptr) {
                RECT r{};
                GetClientRect(hwnd, &r);
                // One pixel larger on each side, so the control's border falls outside the client
                // area: 300 by 200 gives 302 by 202 at -1, -1.
                MoveWindow(o.edit, r.left - 1, r.top - 1, r.right - r.left + 2, r.bottom - r.top + 2, TRUE);
            }
            return 0;
        case WM_ERASEBKGND:
            // The control covers the whole client area, so erasing behind it would only flicker.
            return 1;
        case WM_COMMAND:
            // The control was created with a null menu handle, which gives it the identifier 0.
            if (LOWORD(wparam) == 0 && reinterpret_cast<HWND>(lparam) == o.edit && o.edit != nullptr) {
                wc_output_window_notify(HIWORD(wparam));
                return 0;
            }
            break;
        case MW_OUTPUT_SHOW:
            // Cleared first, so that text written from here on posts a message of its own.
            o.posted = false;
            wc_output_window_flush();
            ShowWindow(hwnd, SW_SHOW);
            SetActiveWindow(hwnd);
            return 0;
        case WM_DESTROY:
            if (o.edit != nullptr && IsWindow(o.edit)) DestroyWindow(o.edit);
            clear_window_fields(o);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}
