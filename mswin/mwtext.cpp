// The driver's text-measuring utilities (see mwtext.h).
#include "mswin/mwtext.h"

#include <cstring>

// Measures text for wc_text_char_at and for outside callers. The tabbed call answers width and
// height packed in one DWORD, so each is unpacked as a 16-bit word. A null text or a negative
// count leaves the size at 0 x 0, which is still written to *out.
int wc_text_extent_tabbed(HDC dc, const char* text, int count, SIZE* out, int tab_width) {
    SIZE size{0, 0};
    if (count >= 0 && text != nullptr) {
        if (tab_width != 0) {
            const DWORD both = GetTabbedTextExtentA(dc, text, count, 1, &tab_width);
            size.cx = LOWORD(both);
            size.cy = HIWORD(both);
        } else {
            GetTextExtentPoint32A(dc, text, count, &size);
        }
    }
    if (out != nullptr) *out = size;
    return size.cx;
}

// A binary search over prefix lengths: the extent of low characters is at most x and that of high
// characters lies beyond it. With extents 0, 10, 20, 30, 40 and x = 24 it narrows to low = 2, high
// = 3, and 4 < 6 answers 2; x = 25 is a tie and answers 3.
int wc_text_char_at(HDC dc, int x, const char* text, int count, int tab_width) {
    if (x < 1 || count <= 0) return 0;
    int low = 0, high = count;
    int low_x = 0;
    int high_x = wc_text_extent_tabbed(dc, text, count, nullptr, tab_width);
    while (high - low > 1 && low_x < x && x < high_x) {
        const int middle = (low + high) / 2;
        const int middle_x = wc_text_extent_tabbed(dc, text, middle, nullptr, tab_width);
        if (middle_x <= x) {
            low = middle;
            low_x = middle_x;
        } else {
            high = middle;
            high_x = middle_x;
        }
    }
    // Only true when x was at or beyond the whole extent from the start; the loop then never ran
    // and high is still count.
    if (x >= high_x) return high;
    return x - low_x < high_x - x ? low : high;
}

// A lone '&' would be drawn as an underline, hence the doubling. "A&B" with position 2 becomes
// "A&&&B". The mnemonic mark goes out first, so a marked '&' yields three.
void wc_text_escape_ampersands(const char* source, char* target, int position) {
    const int length = static_cast<int>(std::strlen(source));
    const bool mnemonic = position >= 0 && position < length;
    char* out = target;
    for (int k = 0; k < length; ++k) {
        if (mnemonic && k == position) *out++ = '&';
        if (source[k] == '&') *out++ = '&';
        *out++ = source[k];
    }
    *out = '\0';
}

char* wc_text_trim(char* text, int skip_leading) {
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') text[--length] = '\0';
    if (skip_leading == 0) return text;
    while (*text == ' ') ++text;
    // The answer may point into the middle of text, so a caller that must free the buffer has to
    // keep the original pointer.
    return text;
}

int wc_char_left_underhang(HDC dc, unsigned char character) {
    ABC abc{};
    if (GetCharABCWidthsA(dc, character, character, &abc)) return abc.abcA < 0 ? abc.abcA : 0;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    return -metrics.tmOverhang;
}

int wc_char_right_overhang(HDC dc, unsigned char character) {
    ABC abc{};
    if (GetCharABCWidthsA(dc, character, character, &abc)) return abc.abcC < 0 ? -abc.abcC : 0;
    return 0;
}

HDC wc_display_dc(HWND) {
    // The window layer names no monitor devices: every monitor is the display.
    return CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
}
