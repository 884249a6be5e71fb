// DrawText: prefixes, lines and word breaks, alignment in the rectangle, and
// DT_CALCRECT. Lines are drawn with ExtTextOut, clipped to the rectangle
// unless DT_NOCLIP; a prefixed character gets a line of the text colour under
// it.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "winsys/win32.h"

namespace {

// Text passes through stages: text_layout cuts it into lines, strip_prefixes takes the ampersands
// out of each one, and DrawTextA then either measures the lines or draws them. A TextLine carries
// a line's text and the index of its marked character between these stages, with -1 for no mark.
// Widths come from extent, which uses the font selected in the device context, so the caller
// selects the font first.
struct TextLine {
    std::string text;
    int underline = -1;  // index of the prefixed character in the line
};

// The size starts at zero, so a failed measurement counts as width 0.
int extent(HDC dc, const std::string& s) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, s.data(), static_cast<int>(s.size()), &size);
    return size.cx;
}

// Takes the prefixes out: the text and the index of the marked character.
std::string strip_prefixes(const std::string& in, int* marked) {
    std::string out;
    *marked = -1;
    for (size_t i = 0; i < in.size(); ++i) {
        // A doubled ampersand leaves one and sets no mark, a lone one at the end stays as text,
        // and the last of several marks wins: "E&xit" becomes "Exit" with index 1.
        if (in[i] == '&' && i + 1 < in.size()) {
            ++i;
            if (in[i] != '&') *marked = static_cast<int>(out.size());
        }
        out.push_back(in[i]);
    }
    return out;
}

std::vector<TextLine> text_layout(HDC dc, const std::string& text, UINT format, int width) {
    std::vector<std::string> paragraphs;
    if (format & DT_SINGLELINE) {
        std::string one;
        for (char c : text)
            if (c != '\r' && c != '\n') one.push_back(c);
        paragraphs.push_back(one);
    } else {
        std::string current;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') continue;
            if (text[i] == '\n') {
                paragraphs.push_back(current);
                current.clear();
            } else {
                current.push_back(text[i]);
            }
        }
        // Pushed even when empty, so empty text still gives one line and a trailing newline adds
        // an empty one to the height.
        paragraphs.push_back(current);
    }
    std::vector<TextLine> lines;
    for (const std::string& p : paragraphs) {
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
            lines.push_back({p, -1});
            continue;
        }
        // Words go on a line while they fit; a word wider than the rectangle
        // has a line of its own.
        std::string line;
        size_t i = 0;
        while (i <= p.size()) {
            size_t end = p.find(' ', i);
            if (end == std::string::npos) end = p.size();
            const std::string word = p.substr(i, end - i);
            const std::string joined = line.empty() ? word : line + " " + word;
            if (!line.empty() && extent(dc, joined) > width) {
                lines.push_back({line, -1});
                line = word;
            } else {
                line = joined;
            }
            // For the last word end is p.size(), so this step goes past the bound and ends the
            // loop.
            i = end + 1;
        }
        lines.push_back({line, -1});
    }
    return lines;
}

}  // namespace

extern "C" int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
    if (text == nullptr || rect == nullptr) return 0;
    std::string raw = count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count));
    TEXTMETRICA tm{};
    if (!GetTextMetricsA(dc, &tm)) return 0;
    const int line_height = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    std::vector<TextLine> lines = text_layout(dc, raw, format, rect->right - rect->left);
    if (!(format & DT_NOPREFIX))
        for (TextLine& l : lines) l.text = strip_prefixes(l.text, &l.underline);
    const int height = line_height * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& l : lines) widest = std::max(widest, extent(dc, l.text));
        // Without word breaks the right edge moves either way to fit the widest line; with them it
        // moves only outwards, for a line wider than the rectangle.
        if (!(format & DT_WORDBREAK) || widest > rect->right - rect->left) rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        // A 13-high line in a 20-high rectangle starts 7 / 2 = 3 below the top.
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - line_height) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - line_height;
    }
    // ExtTextOutA reads x and y according to the context's alignment, so the loop needs left and
    // top; the caller's setting is put back after it.
    const UINT align = SetTextAlign(dc, TA_LEFT | TA_TOP);
    const UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    for (const TextLine& l : lines) {
        const int w = extent(dc, l.text);
        int x = rect->left;
        if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - w) / 2;
        else if (format & DT_RIGHT) x = rect->right - w;
        ExtTextOutA(dc, x, y, options, rect, l.text.data(), static_cast<UINT>(l.text.size()), nullptr);
        if (l.underline >= 0) {
            // The text before the marked character gives the left end of its underline, and the
            // text including it the right end.
            const int from = x + extent(dc, l.text.substr(0, static_cast<size_t>(l.underline)));
            const int to = x + extent(dc, l.text.substr(0, static_cast<size_t>(l.underline) + 1));
            HBRUSH ink = CreateSolidBrush(GetTextColor(dc));
            RECT under{from, y + tm.tmAscent + 1, to, y + tm.tmAscent + 2};
            FillRect(dc, &under, ink);
            DeleteObject(ink);
        }
        y += line_height;
    }
    SetTextAlign(dc, align);
    return height;
}
