// A text control of the driver over a parent window, with lines served from a
// table by a line callback that logs every call, and the parent's
// notifications and colour answers logged.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/mwcontext.h"
#include "mswin/mwmltext.h"
#include "support/mswin_harness.h"

// The pixel width of a text and the line height in the font a window's
// device context starts with.
inline int text_extent_on(HWND window, const std::string& text) {
    HDC dc = GetDC(window);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ReleaseDC(window, dc);
    return size.cx;
}
inline int line_height_on(HWND window) {
    HDC dc = GetDC(window);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    ReleaseDC(window, dc);
    return metrics.tmHeight;
}

class MlTextTest : public ::testing::Test {
public:
    static MlTextTest* current;
    std::vector<std::string> table;         // the owner's lines
    std::vector<int> asked;                 // lines the callback was asked for
    std::vector<WORD> notifications;        // EN_ codes the parent received
    COLORREF text_colour = RGB(1, 2, 3);
    COLORREF back_colour = RGB(200, 201, 202);
    HBRUSH brush = nullptr;
    HWND parent = nullptr;

protected:
    void SetUp() override {
        mswin_test_fresh();
        current = this;
        ASSERT_EQ(wc_mltext_register(GetModuleHandleA(nullptr)), 1);
        WNDCLASSA parent_class{};
        parent_class.lpfnWndProc = parent_proc;
        parent_class.lpszClassName = "mltextparent";
        RegisterClassA(&parent_class);
        brush = CreateSolidBrush(back_colour);
        parent = CreateWindowExA(0, "mltextparent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        DestroyWindow(parent);
        DeleteObject(brush);
        mw_context().hook = nullptr;
        current = nullptr;
        mswin_test_forget();
    }

    // The datum is the element's display (null here): lines come from the
    // running test's table.
    static int serve(void*, int line, char* buffer, int width) {
        MlTextTest* self = current;
        self->asked.push_back(line);
        if (line < 0 || line >= static_cast<int>(self->table.size())) return 0;
        const std::string& text = self->table[static_cast<size_t>(line)];
        const int n = std::min(static_cast<int>(text.size()), width);
        std::copy(text.begin(), text.begin() + n, buffer);
        return n;
    }
    static LRESULT CALLBACK parent_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (current != nullptr && message == WM_COMMAND) current->notifications.push_back(HIWORD(wparam));
        if (current != nullptr && message == WM_CTLCOLOREDIT) {
            SetTextColor(reinterpret_cast<HDC>(wparam), current->text_colour);
            SetBkColor(reinterpret_cast<HDC>(wparam), current->back_colour);
            return reinterpret_cast<LRESULT>(current->brush);
        }
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }

    // n lines "line 0", "line 1", ... of the width.
    void lines(int n) {
        table.clear();
        for (int k = 0; k < n; ++k) table.push_back("line " + std::to_string(k));
    }
    int line_height() { return line_height_on(parent); }
    int extent(const std::string& text) { return text_extent_on(parent, text); }
    // A control showing `visible` lines of the table (multi-line), flags of
    // the creation record; width in pixels of the client.
    HWND make(int last_line, int width_chars, int visible, uint32_t flags = 0, DWORD style = ES_MULTILINE,
              int width = 300, void* datum = nullptr, MwPositionCallback position = nullptr) {
        MultiTextCreate create{static_cast<int32_t>(sizeof(MultiTextCreate)), last_line, serve, position,
                               datum, width_chars, flags};
        const int height = visible * line_height() + 4;
        HWND w = CreateWindowExA(0, "KAVEXmultitext", "", WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, parent,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(7)), nullptr, &create);
        winsys::run_until_idle();
        return w;
    }
    static MultiTextRecord* rec(HWND w) { return wc_mltext_record(w); }
};
