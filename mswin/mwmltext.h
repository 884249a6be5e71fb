// The driver's text control, window class "KAVEXmultitext".
//
// Every text widget (single-line, multi-line, and the in-place editor of a
// grid cell) is a window of this class. The control does not own the text:
// it keeps only the lines it shows, in fixed-width line slots, and asks its
// owner for any other line through the line callback of its creation record.
// It shows the lines, the selection and the caret, scrolls, selects with the
// mouse and answers position questions; keys reach the screen manager through
// the message loop, which changes the text through the selection and replace
// messages.
//
// Line mode: every line is a slot of line-width characters; positions are
// (line, column) and a character offset is line * line width + column.
// Word-wrap mode: the text is one value cut into visual lines (mwwrap.h);
// positions are character offsets and the control keeps every line's start.
#pragma once

#include <cstdint>
#include <vector>

#include "winsys/win32.h"

// Fills one line slot with the line's text; answers the characters written.
using MwLineCallback = int (*)(void* datum, int line, char* buffer, int width);
// Moves a text position onto a valid one.
using MwPositionCallback = void (*)(void* datum, int* line, int* column);

// Bits of MultiTextCreate::flags.
constexpr uint32_t MT_CREATE_BIT0 = 0x01;
constexpr uint32_t MT_CREATE_HSCROLL_SHIFT = 1;  // bits 1-2: horizontal bar mode
constexpr uint32_t MT_CREATE_VSCROLL_SHIFT = 3;  // bits 3-4: vertical bar mode
constexpr uint32_t MT_CREATE_WORDWRAP = 0x20;
constexpr uint32_t MT_CREATE_GRID_EDITOR = 0x40;

// The creation record, passed as lpCreateParams.
struct MultiTextCreate {
    int32_t size;        // sizeof(MultiTextCreate)
    int32_t last_line;   // line count - 1; 0 for a single-line text
    MwLineCallback line_callback;
    MwPositionCallback position_callback;  // may be null
    void* datum;         // the element's PiFieldDisplay
    int32_t line_width;  // characters per line slot
    uint32_t flags;      // MT_CREATE_
};

// Bits of MultiTextRecord::flags.
constexpr uint32_t MT_FOCUS = 0x1;
constexpr uint32_t MT_CARET_HIDDEN = 0x2;
constexpr uint32_t MT_HSCROLL_SHIFT = 2;
constexpr uint32_t MT_VSCROLL_SHIFT = 4;
constexpr uint32_t MT_BIT0 = 0x40;
constexpr uint32_t MT_WORDWRAP = 0x80;
constexpr uint32_t MT_GRID_EDITOR = 0x100;

// The control's state, kept in its window word from WM_CREATE to WM_DESTROY.
struct MultiTextRecord {
    HWND window = nullptr;
    int32_t last_line = 0;
    int32_t visible_lines = 0;
    int32_t first_line = 0;
    int32_t line_height = 0;
    int32_t char_width = 0;
    int32_t tab_width = 0;
    int32_t anchor_line = 0, anchor_column = 0;
    int32_t caret_line = 0, caret_column = 0;
    MwLineCallback line_callback = nullptr;
    MwPositionCallback position_callback = nullptr;
    void* datum = nullptr;
    int32_t line_width = 0;
    int32_t requested_first_line = 0;
    std::vector<char> lines;  // (visible lines + 1) * line width + 1; slot i = visible line i
    HFONT font = nullptr;
    RECT text{0, 0, 0, 0};
    int32_t caret_x = 0, caret_y = 0;
    int32_t offset = 0;  // pixels scrolled horizontally
    int32_t requested_offset = 0;
    std::vector<int32_t> line_offsets;  // word-wrap mode: every line start, and the end
    uint32_t flags = 0;
    int32_t divisor = 1;  // vertical scroll-bar positions are line / divisor
};

// Own messages of the control.
constexpr UINT MT_SET_LINE_WIDTH = 1280;
constexpr UINT MT_SET_ANCHOR = 1281;
constexpr UINT MT_SET_CARET = 1282;
constexpr UINT MT_GET_ANCHOR = 1283;
constexpr UINT MT_GET_CARET = 1284;
constexpr UINT MT_SHOW_CARET = 1285;
constexpr UINT MT_LINES_CHANGED = 1286;
constexpr UINT MT_VISIBLE_COLUMNS = 1287;
constexpr UINT MT_APPLY_SCROLL = 1288;
// Questions the control asks itself while the driver hook is set; a subclass
// may answer them, -1 lets the control measure and draw itself.
constexpr UINT MT_ASK_CHAR_AT = 1289;   // wparam dc, lparam MtAskCharAt
constexpr UINT MT_ASK_EXTENT = 1291;    // wparam dc, lparam MtAskExtent
constexpr UINT MT_ASK_DRAW = 1292;      // wparam dc, lparam MtAskDraw
constexpr UINT MT_ASK_REPAINT = 1293;   // lparam MtAskRepaint
constexpr UINT MT_ASK_MIRROR = 1294;    // > 0: positions are mirrored

struct MtAskCharAt {
    const char* text;
    int32_t x;
};
struct MtAskExtent {
    const char* text;
    int32_t count;
};
struct MtAskDraw {
    int32_t x, y;
    const char* text;
    int32_t start, end;
    int32_t origin_x;
};
struct MtAskRepaint {
    const char* text;
    int32_t line;
    int32_t start_column, end_column;
    int32_t whole_line;
};

// Registers the class: 1, or 0 when it could not be registered.
int wc_mltext_register(HINSTANCE instance);
// Removes the class again at the driver's shut-down.
void wc_mltext_unregister(HINSTANCE instance);
// The control's margin in pixels (4).
int wc_mltext_margin();
// The character offset of the text position at a client point (x | y << 16),
// or -1 when the position callback would move that position.
int wc_mltext_char_from_point(HWND window, LPARAM point);
// The control's state record (null for another window).
MultiTextRecord* wc_mltext_record(HWND window);

// The allocator of state records; tests replace it to make creation fail.
using MwRecordAllocator = void* (*)(size_t size);
void mw_mltext_allocator_set(MwRecordAllocator allocator);

// A device context of the control's window (or, with display set, of the
// display) with the control's font selected, for as long as it lives.
class MtFontDc {
public:
    explicit MtFontDc(MultiTextRecord* r, bool display = false);
    ~MtFontDc();
    MtFontDc(const MtFontDc&) = delete;
    MtFontDc& operator=(const MtFontDc&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    bool display_;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// Used by word wrapping: measures count characters of text on the control
// (through question 1291) with the control's tab width.
int mw_mltext_extent(MultiTextRecord* r, HDC dc, const char* text, int count);
// The character index nearest to x on a text (through question 1289).
int mw_mltext_char_at(MultiTextRecord* r, HDC dc, int x, const char* text, int count);
// The characters of a line the control shows (line width in line mode, the
// line's length up to the line width in word-wrap mode).
int mw_mltext_line_length(const MultiTextRecord* r, int line);
// The text of a line: its visible slot, or filled through the line callback
// into scratch (line width + 1 characters).
const char* mw_mltext_line_text(MultiTextRecord* r, int line, std::vector<char>& scratch);
