// Text drawing and measuring of the grid: GRIDTBLDrawText, a word-wrapping
// drawer and measurer on the DrawText flags that draws each line with
// ExtTextOut while taking metrics from a measuring context, and the
// measuring exports, which give a cell text's size in the cell's font with
// the grid's margins (4 pixels across, twice the vertical inset down).
#include <algorithm>
#include <cstring>

#include "gridtbl/grid.h"

namespace gridtbl {

namespace {

// Compares against the six ASCII blanks directly, so a char above 127, which may be negative, is
// never passed to a table lookup and no locale can change where lines break.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Width in pixels of the first length characters in the font selected into dc. A length of zero
// leaves the SIZE zeroed and gives 0.
int extent(HDC dc, const char* text, int length) {
    SIZE s{};
    if (length > 0) GetTextExtentPoint32(dc, text, length, &s);
    return s.cx;
}

}  // namespace

// Fits the line [start, end) into *width pixels: whole words while they fit,
// else as many characters as fit (at least one). Reports the width taken and
// returns the end of the part that fits; *next is where the rest starts.
int grid_word_break(HDC dc, const char* start, const char* end, int* width, const char** next) {
    const int limit = *width;
    const char* fit = start;
    int fit_width = 0;
    const char* pos = start;
    // Each pass takes the blanks before a word together with the word and measures from start, not
    // from pos, so the width is that of the whole run. With 10-pixel characters and a limit of 50,
    // "ab cdef" accepts "ab" (20), rejects "ab cdef" (70), and returns 2 with *next at "cdef",
    // because the one blank at the break is dropped.
    while (pos < end) {
        const char* q = pos;
        while (q < end && is_space(*q)) ++q;
        while (q < end && !is_space(*q)) ++q;
        const int w = extent(dc, start, static_cast<int>(q - start));
        if (w > limit) break;
        fit = q;
        fit_width = w;
        pos = q;
    }
    // An empty line also ends here, since start equals end: it returns 0 with width 0.
    if (fit == end) {
        *width = fit_width;
        *next = end;
        return static_cast<int>(end - start);
    }
    // The first word alone is too wide, so it is split between characters. Starting at n = 1 keeps
    // *next ahead of start even when one character exceeds the limit; otherwise the loop in
    // GRIDTBLDrawText would never advance. The width reported may then be larger than the limit.
    if (fit == start) {
        int n = 1;
        while (start + n < end && extent(dc, start, n + 1) <= limit) ++n;
        *width = extent(dc, start, n);
        *next = start + n;
        return n;
    }
    *width = fit_width;
    *next = fit < end && is_space(*fit) ? fit + 1 : fit;
    return static_cast<int>(fit - start);
}

// Measures text, or the cell's own text when text is null, by running GRIDTBLDrawText in its
// measure-only mode. Either output pointer may be null, but asking for the width also changes how
// the height is found, because lines are then not wrapped.
int grid_text_extent(GridState* g, int row, int column, const char* text, int* out_width, int* out_height) {
    char buffer[16];
    GridCellView v = grid_lookup_cell(g, row, column, buffer);
    const char* t = text != nullptr ? text : v.text;
    // For a height alone, an empty cell is measured as "M" so that it still gets one line of
    // height. When the width is wanted it stays empty and takes no text width.
    if (*t == '\0') t = out_width != nullptr ? "" : "M";
    const RECT cell = grid_cell_rect(g, row, column);
    // Only the cell's size matters, so the box starts at the origin. A cell with no width or
    // height makes GRIDTBLDrawText return a zero size, which leaves just the margins.
    RECT box{0, 0, cell.right - cell.left, cell.bottom - cell.top};
    HFONT font = v.attr->font;
    auto* look = reinterpret_cast<GridCellLook*>(grid_callback(g, GRIDCB_CELLLOOK, 0, grid_pack_cell(row, column)));
    if (look != nullptr) {
        if (look->font != nullptr) font = look->font;
        // Nothing is painted here, but a look marked delete_brush hands its brush over, so it has
        // to be deleted or it would leak with each measurement.
        if (look->delete_brush != 0 && look->brush != nullptr) DeleteObject(look->brush);
    }
    const uint32_t flags = v.attr->attr.flags;
    UINT format = DT_NOPREFIX | DT_EXTERNALLEADING;
    if ((flags & GRIDA_MULTILINE) == 0) format |= DT_SINGLELINE;
    const uint32_t align = flags & GRIDA_ALIGN_MASK;
    if (align == 1) format |= DT_CENTER;
    if (align >= 2) format |= DT_RIGHT;
    if ((flags & GRIDA_WORDBREAK) != 0) format |= DT_WORDBREAK;
    // Bit 0x4 suppresses drawing and 0x2 keeps counting lines past the bottom of the box. Bit 0x1
    // stops wrapping, so a wanted width is that of the unwrapped text; without it the text is
    // wrapped to the present cell width.
    const UINT mode = 0x6 | (out_width != nullptr ? 0x1 : 0);
    HDC dc = GetDC(g->hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GRIDTBLDrawText(dc, dc, t, -1, &box, format, mode, &size);
    SelectObject(dc, old);
    ReleaseDC(g->hwnd, dc);
    // The inset counts above and below: a 16-pixel line with an inset of 2 gives 20.
    const int height = size.cy + 2 * grid_text_inset(g);
    if (out_width != nullptr) *out_width = size.cx + 4;
    if (out_height != nullptr) *out_height = height;
    return height;
}

}  // namespace gridtbl

using namespace gridtbl;

extern "C" {

// Returns the height of the lines handled. Widths, heights and the background mode come from
// measure_dc, while output goes to dc, so both need matching fonts for the text to land where it
// was measured. A negative length means a null-terminated text.
int GRIDTBLDrawText(HDC dc, HDC measure_dc, const char* text, int length, RECT* rect, UINT format, UINT mode,
                    SIZE* out_size) {
    if (rect->left >= rect->right || rect->top >= rect->bottom || text == nullptr) {
        if (out_size != nullptr) *out_size = SIZE{0, 0};
        return 0;
    }
    // DT_CALCRECT turns wrapping and the stop at the bottom off, but drawing still depends on bit
    // 0x4 of mode.
    if ((format & DT_CALCRECT) != 0) mode |= 0x3;
    if (length < 0) length = static_cast<int>(std::strlen(text));
    const bool wrap = (mode & 0x1) == 0;
    const bool draw = (mode & 0x4) == 0;
    TEXTMETRIC tm{};
    GetTextMetrics(measure_dc, &tm);
    const int line_height = tm.tmHeight + ((format & DT_EXTERNALLEADING) != 0 ? tm.tmExternalLeading : 0);
    const int box_width = rect->right - rect->left;
    // A wrapped text reports at least the full box width; an unwrapped one reports its widest
    // line.
    int widest = wrap ? box_width : 0;
    int y = rect->top;
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        const char* line_end = p;
        while (line_end < end && *line_end != '\r' && *line_end != '\n') ++line_end;
        const char* next = line_end;
        int count = static_cast<int>(line_end - p);
        int width = 0;
        if (wrap) {
            width = box_width;
            count = grid_word_break(measure_dc, p, line_end, &width, &next);
        } else {
            width = extent(measure_dc, p, count);
        }
        // The line break is consumed only once the line before it is used up. If wrapping left a
        // remainder, next lies before line_end and the break waits for a later pass.
        if (next == line_end && line_end < end) {
            // One line break: CR, LF or CR LF.
            if (*next == '\r' && next + 1 < end && next[1] == '\n')
                next += 2;
            else
                ++next;
        }
        widest = std::max(widest, width);
        if (draw) {
            // The box is one text height tall without the external leading, so an opaque
            // background does not fill the gap between lines.
            RECT box{rect->left, y, rect->right, y + tm.tmHeight};
            int x = box.left;
            if ((format & DT_RIGHT) != 0)
                x = box.right - width;
            else if ((format & DT_CENTER) != 0)
                x = box.left + (box.right - box.left - width) / 2;
            int ty = box.top;
            if ((format & DT_SINGLELINE) != 0) {
                SIZE measured{};
                GetTextExtentPoint32(measure_dc, p, count, &measured);
                if ((format & DT_BOTTOM) != 0)
                    ty = box.bottom - measured.cy;
                else if ((format & DT_VCENTER) != 0)
                    ty = box.top + (box.bottom - box.top - measured.cy) / 2;
            }
            UINT options = (format & DT_NOCLIP) != 0 ? 0 : ETO_CLIPPED;
            if (GetBkMode(measure_dc) == OPAQUE) options |= ETO_OPAQUE;
            ExtTextOut(dc, x, ty, options, &box, p, static_cast<UINT>(count), nullptr);
        }
        y += line_height;
        p = next;
        if ((format & DT_SINGLELINE) != 0) break;
        // Without bit 0x2 the loop ends at the first line that would start at or below the bottom,
        // and the height returned covers only the lines up to there.
        if (y >= rect->bottom && (mode & 0x2) == 0) break;
    }
    // A final newline opens one more, empty line that the loop never visits: "ab\n" counts as two
    // lines.
    if (length > 0 && text[length - 1] == '\n') y += line_height;
    const int height = y - rect->top;
    if (out_size != nullptr) *out_size = SIZE{widest, height};
    if ((format & DT_CALCRECT) != 0) {
        // The rectangle only grows to hold the text; it is never made smaller.
        rect->right = std::max(rect->right, rect->left + widest);
        rect->bottom = std::max(rect->bottom, rect->top + height);
    }
    return height;
}

int GRIDTBLGetTextExtent(HWND hwnd, int row, int column, const char* text, int* out_width, int* out_height) {
    return grid_text_extent(grid_state(hwnd), row, column, text, out_width, out_height);
}

// The null width pointer selects wrapping at the column's present width, so the result changes
// when the column is resized.
int GRIDTBLGetTextHeight(HWND hwnd, int row, int column, const char* text) {
    int height = 0;
    grid_text_extent(grid_state(hwnd), row, column, text, nullptr, &height);
    return height;
}

int GRIDTBLGetTextWidth(HWND hwnd, int row, int column, const char* text) {
    int width = 0;
    grid_text_extent(grid_state(hwnd), row, column, text, &width, nullptr);
    return width;
}

// Column 0 holds the labels, so the loop runs up to and including column_count. A negative
// skip_column leaves no column out.
int GRIDTBLGetRowTextHeight(HWND hwnd, int row, int skip_column) {
    GridState* g = grid_state(hwnd);
    int tallest = 0;
    for (int column = 0; column <= g->column_count; ++column)
        if (column != skip_column) tallest = std::max(tallest, GRIDTBLGetTextHeight(hwnd, row, column, nullptr));
    return tallest;
}

// Takes the widest unwrapped text, row 0 included, so the column's present width does not limit
// the result unless it is zero. Each cell is measured with a device context of its own, so the
// cost grows with the row count.
int GRIDTBLGetColumnTextWidth(HWND hwnd, int column, int skip_row) {
    GridState* g = grid_state(hwnd);
    int widest = 0;
    for (int row = 0; row <= g->row_count; ++row)
        if (row != skip_row) widest = std::max(widest, GRIDTBLGetTextWidth(hwnd, row, column, nullptr));
    return widest;
}

}  // extern "C"
