// "Edit": a single-line field, or a multi-line one that wraps at words
// (unless it scrolls sideways: ES_AUTOHSCROLL or WS_HSCROLL) and breaks lines
// at CR LF. The text is the window text; the control keeps the selection (an
// anchor and the caret end), the first visible line, the sideways scroll in
// pixels and the lines as laid out in the formatting rectangle (the client
// area less one pixel on each side).
//
// Typing, Backspace, Delete, the arrows, Home and End edit and move; Shift and
// the mouse select; Ctrl+C, Ctrl+X and Ctrl+V (and WM_COPY, WM_CUT, WM_PASTE,
// WM_CLEAR) go through the clipboard's text. ES_READONLY refuses changes from
// the user but still copies. EM_LIMITTEXT bounds what the user types or
// pastes (EN_MAXTEXT when nothing more fits). Every change that would make
// the text longer than the world's edit memory limit fails with EN_ERRSPACE
// and leaves the text as it was. A change sends EN_UPDATE, then EN_CHANGE.
// The text is drawn with the parent's WM_CTLCOLOREDIT colours and brush
// (WM_CTLCOLORSTATIC when read-only or disabled); the selection in the
// highlight colours while the control has the focus. The control places the
// caret as it moves.
#include <algorithm>
#include <cstring>
#include <vector>

#include "controls/controls.h"
#include "winsys/clipboard.h"

namespace ws {

namespace {

// Keeps an editing state beside the window text and a table of laid-out lines derived from that
// text, the font widths and the client width. When one of these changes, edit_layout must rebuild
// the table before anything maps offsets to pixels or back, since position_of, index_at and the
// painting read it. User edits and EM_REPLACESEL meet in replace_selection, which checks limits,
// changes the text, lays out, scrolls and notifies; WM_SETTEXT takes its own similar path. Moves
// set anchor and caret, then scroll and refresh. Notifications run the parent's code, so the
// window is checked again before more work.
constexpr size_t kDefaultLimit = 32767;
// Stands for "no limit" when EM_LIMITTEXT gives zero. The world's memory limit still applies.
constexpr size_t kNoLimit = 0x7FFFFFFE;

struct EditLine {
    // An offset in bytes into the window text. For "ab\r\ncd" the lines are {0, 2} and {4, 2}: the
    // gap between them is the line break. Lines split by wrapping have no gap.
    size_t start = 0;
    size_t length = 0;  // without the line break
};

struct EditState : ControlState {
    // Offsets between 0 and the text's size. The caret may lie before the anchor, after a
    // selection made to the left, so use sel_low and sel_high for the range. Equal values mean no
    // selection.
    size_t anchor = 0;
    size_t caret = 0;
    size_t limit = kDefaultLimit;
    HFONT font = nullptr;
    int first_line = 0;
    // Pixels hidden at the left, subtracted from x both in drawing and in finding a position.
    int scroll_x = 0;
    bool focus = false;
    bool tracking = false;
    bool in_bars = false;
    // measure replaces these with the font's values and keeps both at 1 or more, because
    // line_height is used as a divisor.
    int line_height = 16;
    int average_width = 8;
    // Advances by byte value: the control treats one byte as one character.
    int widths[256]{};
    std::vector<EditLine> lines;
};

DWORD style_of(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
bool is_multi(HWND hwnd) { return (style_of(hwnd) & ES_MULTILINE) != 0; }
bool wraps(HWND hwnd) { return is_multi(hwnd) && !(style_of(hwnd) & (ES_AUTOHSCROLL | WS_HSCROLL)); }
bool read_only(HWND hwnd) { return (style_of(hwnd) & ES_READONLY) != 0; }
// A reference to the window's own string, so writing through it changes the window text. It needs
// a living window, and must not be used after a notification that may have destroyed it.
std::string& edit_text_of(HWND hwnd) { return window_of(hwnd)->text; }

// The selection is the half-open range from sel_low up to, but not including, sel_high.
size_t sel_low(const EditState* s) { return std::min(s->anchor, s->caret); }
size_t sel_high(const EditState* s) { return std::max(s->anchor, s->caret); }

RECT format_rect(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    InflateRect(&r, -1, -1);
    // A client one pixel wide would run from 1 to 0 after the shrinking. It becomes an empty
    // rectangle instead, so widths taken from it are not negative.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

int edit_text_width(const EditState* s, const std::string& text, size_t from, size_t to) {
    int x = 0;
    // The plain sum of advances is what layout, caret, mouse and drawing all use, so they agree on
    // where a character stands. A range beyond the text's end adds nothing.
    for (size_t i = from; i < to && i < text.size(); ++i) x += s->widths[static_cast<unsigned char>(text[i])];
    return x;
}

// Reads the font's advances and line height.
void measure(HWND hwnd, EditState* s) {
    // Must run after the font changes and before edit_layout, which wraps by these widths.
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, control_font(s->font));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    s->line_height = std::max(1, static_cast<int>(tm.tmHeight));
    s->average_width = std::max(1, static_cast<int>(tm.tmAveCharWidth));
    GetCharWidth32A(dc, 0, 255, s->widths);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
}

// Lays one paragraph [from, to) out in lines no wider than width, breaking
// after the blanks that follow a word (blanks at a line's end may stand out
// beyond it); a word wider than a line is broken between characters. Widths
// are summed as the walk goes, so a paragraph costs one pass per line.
void wrap_paragraph(const EditState* s, const std::string& text, size_t from, size_t to, int width,
                    std::vector<EditLine>* out) {
    auto advance = [&](size_t i) { return s->widths[static_cast<unsigned char>(text[i])]; };
    // With characters 8 wide and a width of 40, "the cat sat" gives "the ", "cat " and "sat":
    // after "the " x is 32, and "cat" would bring it to 56.
    size_t pos = from;
    while (pos < to) {
        size_t best = pos;  // the end of the last word that fits, with its blanks
        size_t i = pos;
        int x = 0;
        while (i < to) {
            size_t word_end = i;
            int word_x = x;
            while (word_end < to && text[word_end] != ' ') word_x += advance(word_end++);
            // Just the word is tested, before its blanks are added, which is how trailing blanks
            // may stand out beyond the line.
            if (word_x > width) break;
            x = word_x;
            while (word_end < to && text[word_end] == ' ') x += advance(word_end++);
            best = i = word_end;
        }
        // No word fitted. At least one character is taken even if it alone is too wide, so the
        // walk moves on. At 8 pixels each and a width of 40, "abcdefgh" gives "abcde", and "fgh"
        // is then walked as an ordinary word.
        if (best == pos) {
            int char_x = advance(pos);
            best = pos + 1;
            while (best < to && char_x + advance(best) <= width) char_x += advance(best++);
        }
        out->push_back({pos, best - pos});
        pos = best;
    }
}

void edit_layout(HWND hwnd, EditState* s) {
    const std::string& text = edit_text_of(hwnd);
    s->lines.clear();
    if (!is_multi(hwnd)) {
        // A single-line field has one line with the whole text, even when that text contains line
        // breaks.
        s->lines.push_back({0, text.size()});
        return;
    }
    const RECT f = format_rect(hwnd);
    const int width = std::max(1, static_cast<int>(f.right - f.left));
    const bool wrap = wraps(hwnd);
    size_t start = 0;
    while (true) {
        size_t end = start;
        // A line feed breaks a line with or without a carriage return before it. A carriage return
        // on its own is an ordinary character.
        while (end < text.size() && text[end] != '\n' && !(text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n'))
            ++end;
        if (wrap && end > start)
            wrap_paragraph(s, text, start, end, width, &s->lines);
        else
            s->lines.push_back({start, end - start});
        // Tested after a line was added, so an empty text still has the line {0, 0}, and "ab\r\n"
        // gets a second, empty line {4, 0} where the caret can stand. Other functions index the
        // table without checking for that reason.
        if (end >= text.size()) break;
        start = end + (text[end] == '\r' ? 2 : 1);
    }
    // The new table may be shorter than the old one, and the painting starts at first_line.
    s->first_line = std::clamp(s->first_line, 0, static_cast<int>(s->lines.size()) - 1);
}

// The line holding a character: the last line starting at or before it.
int line_of(const EditState* s, size_t index) {
    // With lines starting at 0 and 4, index 4 belongs to the second line, and index 3, inside a CR
    // LF, to the first. An index beyond the text gives the last line.
    auto after = std::upper_bound(s->lines.begin(), s->lines.end(), index,
                                  [](size_t i, const EditLine& l) { return i < l.start; });
    return std::max(0, static_cast<int>(after - s->lines.begin()) - 1);
}

int visible_lines(HWND hwnd, const EditState* s) {
    const RECT f = format_rect(hwnd);
    // A line cut off at the bottom does not count: 50 pixels at 16 a line give 3. The floor of 1
    // keeps paging and scrolling moving in a very low window.
    return std::max(1, static_cast<int>((f.bottom - f.top) / s->line_height));
}

// Where a line starts in x, for the alignment styles.
int line_offset(HWND hwnd, const EditState* s, const EditLine& line) {
    const DWORD align = style_of(hwnd) & (ES_CENTER | ES_RIGHT);
    if (align == 0) return 0;
    const RECT f = format_rect(hwnd);
    const int room = static_cast<int>(f.right - f.left) - edit_text_width(s, edit_text_of(hwnd), line.start, line.start + line.length);
    // A line wider than the field starts at the left edge whatever its alignment, and sideways
    // scrolling shows the rest.
    if (room <= 0) return 0;
    // A text 60 wide in a field of 100 leaves 40: it starts at 40 when right-aligned, at 20 when
    // centred.
    return align == ES_RIGHT ? room : room / 2;
}

POINT position_of(HWND hwnd, const EditState* s, size_t index) {
    // The result is in client coordinates and may lie outside the formatting rectangle, when the
    // line or the character is scrolled out of view.
    const RECT f = format_rect(hwnd);
    const int line = line_of(s, index);
    const EditLine& l = s->lines[static_cast<size_t>(line)];
    const int x = f.left + line_offset(hwnd, s, l) + edit_text_width(s, edit_text_of(hwnd), l.start, index) - s->scroll_x;
    const int y = f.top + (line - s->first_line) * s->line_height;
    return {x, y};
}

size_t index_at(HWND hwnd, const EditState* s, POINT p) {
    const RECT f = format_rect(hwnd);
    // A point above the rectangle means the line before the first visible one, so dragging upwards
    // scrolls by a line. The -1 is explicit because -5 / 16 is 0 in whole numbers. A point below
    // gives a later line in the same way.
    int line = s->first_line + (p.y >= f.top ? (p.y - f.top) / s->line_height : -1);
    line = std::clamp(line, 0, static_cast<int>(s->lines.size()) - 1);
    const EditLine& l = s->lines[static_cast<size_t>(line)];
    const std::string& text = edit_text_of(hwnd);
    int x = f.left + line_offset(hwnd, s, l) - s->scroll_x;
    for (size_t i = l.start; i < l.start + l.length; ++i) {
        const int w = s->widths[static_cast<unsigned char>(text[i])];
        // The nearer edge of the character wins: for one 8 wide starting at x = 1, a click at 4
        // lands before it and a click at 5 after it.
        if (p.x < x + w / 2) return i;
        x += w;
    }
    return l.start + l.length;
}

void place_caret(HWND hwnd, const EditState* s) {
    // The caret is shared by the windows of a thread, so without the focus this would move another
    // window's caret.
    if (!s->focus) return;
    const POINT p = position_of(hwnd, s, s->caret);
    SetCaretPos(p.x, p.y);
}

void edit_update_bars(HWND hwnd, EditState* s) {
    // Setting a bar may change the client area and send WM_SIZE, whose handler calls refresh and
    // so comes back here. The flag ends that loop.
    if (s->in_bars) return;
    s->in_bars = true;
    const DWORD style = style_of(hwnd);
    if (style & WS_VSCROLL) {
        // The range counts lines from 0 and the page is what fits: ten lines with three visible
        // give 0 to 9 with a page of 3. SIF_DISABLENOSCROLL greys a bar that is not needed instead
        // of hiding it.
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0,
                      static_cast<int>(s->lines.size()) - 1, static_cast<UINT>(visible_lines(hwnd, s)), s->first_line, 0};
        SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    }
    // Setting the first bar can run handlers, so the window is looked up again before its text is
    // read.
    if ((style & WS_HSCROLL) && window_of(hwnd) != nullptr) {
        int widest = 0;
        for (const EditLine& l : s->lines) widest = std::max(widest, edit_text_width(s, edit_text_of(hwnd), l.start, l.start + l.length));
        const RECT f = format_rect(hwnd);
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, widest,
                      static_cast<UINT>(f.right - f.left), s->scroll_x, 0};
        SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
    }
    s->in_bars = false;
}

// Scrolls so that the caret shows; true when the view moved.
bool scroll_to_caret(HWND hwnd, EditState* s) {
    const int old_first = s->first_line, old_x = s->scroll_x;
    if (is_multi(hwnd)) {
        const int line = line_of(s, s->caret);
        const int shown = visible_lines(hwnd, s);
        if (line < s->first_line) s->first_line = line;
        if (line >= s->first_line + shown) s->first_line = line - shown + 1;
    }
    if (!wraps(hwnd)) {
        const RECT f = format_rect(hwnd);
        const int width = static_cast<int>(f.right - f.left);
        const EditLine& l = s->lines[static_cast<size_t>(line_of(s, s->caret))];
        const int x = line_offset(hwnd, s, l) + edit_text_width(s, edit_text_of(hwnd), l.start, s->caret);
        // The view jumps a quarter of the width past the caret, so the next few steps need no
        // scrolling. With a width of 100, a caret at 250 and a scroll of 300, the scroll becomes
        // 225.
        if (x < s->scroll_x) s->scroll_x = std::max(0, x - width / 4);
        // The same towards the right: a caret at 100 in a field of 100 with no scroll gives 100 -
        // 100 + 25 + 1 = 26, so the caret shows at 74.
        if (x >= s->scroll_x + width) s->scroll_x = x - width + width / 4 + 1;
    }
    return s->first_line != old_first || s->scroll_x != old_x;
}

void refresh(HWND hwnd, EditState* s) {
    // The bars come first, since they may resize the client area and have the text laid out anew.
    // The caret is then placed by the final lines. Nothing here lays out or scrolls, so callers do
    // that beforehand.
    edit_update_bars(hwnd, s);
    InvalidateRect(hwnd, nullptr, TRUE);
    place_caret(hwnd, s);
}

// Replaces the selection with text. A change from the user is held to the
// control's limit; every change to the world's memory limit. False when
// nothing changed.
bool replace_selection(HWND hwnd, EditState* s, std::string text, bool from_user) {
    std::string& current = edit_text_of(hwnd);
    const size_t lo = sel_low(s), hi = sel_high(s);
    // What remains once the selection is gone. With a limit of 10, a text of 8 and 2 selected, 6
    // are kept, so of 7 pasted characters the first 4 go in.
    const size_t kept = current.size() - (hi - lo);
    if (from_user && kept + text.size() > s->limit) {
        // EM_LIMITTEXT does not shorten a text that is already there, so kept can exceed the
        // limit. The test avoids an unsigned subtraction that would wrap round to a huge room.
        const size_t room = s->limit > kept ? s->limit - kept : 0;
        text.resize(std::min(room, text.size()));
        notify_parent(hwnd, EN_MAXTEXT);
        // The parent may have changed the text meanwhile: the change is dropped.
        if (!IsWindow(hwnd) || current.size() != kept + (hi - lo) || sel_low(s) != lo || sel_high(s) != hi) return false;
        // Nothing fits and nothing is selected, so there is no change to announce. With a
        // selection the call goes on and still removes it.
        if (text.empty() && lo == hi) return false;
    }
    // Checked after the trimming above. Here the whole change is refused, where the control's
    // limit would cut it to fit.
    if (kept + text.size() > world().options.edit_memory_limit) {
        notify_parent(hwnd, EN_ERRSPACE);
        return false;
    }
    current.replace(lo, hi - lo, text);
    // The caret goes behind the new text and the selection collapses. It must be set before
    // scroll_to_caret, which also needs the new lines.
    s->anchor = s->caret = lo + text.size();
    edit_layout(hwnd, s);
    scroll_to_caret(hwnd, s);
    notify_parent(hwnd, EN_UPDATE);
    // The parent may have destroyed the window while handling EN_UPDATE, and s and current went
    // with it. The answer is still true, because the text did change.
    if (!IsWindow(hwnd)) return true;
    refresh(hwnd, s);
    // The last use of the window here, and the callers return after it, so a handler may destroy
    // the control.
    notify_parent(hwnd, EN_CHANGE);
    return true;
}

void set_selection(HWND hwnd, EditState* s, size_t anchor, size_t caret) {
    const size_t size = edit_text_of(hwnd).size();
    // Offsets beyond the text are cut to its end, which keeps both within the range the other
    // functions rely on. The view does not scroll: programs ask for that with EM_SCROLLCARET.
    s->anchor = std::min(anchor, size);
    s->caret = std::min(caret, size);
    InvalidateRect(hwnd, nullptr, TRUE);
    place_caret(hwnd, s);
}

// One step left or right, over a CR LF as one.
size_t step_left(const std::string& t, size_t i) {
    if (i == 0) return 0;
    // In "a\r\nb" a step left from 3 goes to 1, and step_right goes from 1 to 3. The caret thus
    // passes the pair whole, and Backspace and Delete remove both characters.
    if (i >= 2 && t[i - 1] == '\n' && t[i - 2] == '\r') return i - 2;
    return i - 1;
}
size_t step_right(const std::string& t, size_t i) {
    if (i >= t.size()) return t.size();
    if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') return i + 2;
    return i + 1;
}

void copy(HWND hwnd, const EditState* s) {
    const size_t lo = sel_low(s), hi = sel_high(s);
    // Without a selection the clipboard is left alone, so an earlier copy is not lost.
    if (lo == hi || !OpenClipboard(hwnd)) return;
    EmptyClipboard();
    // One byte more for the zero that ends CF_TEXT.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, hi - lo + 1);
    if (char* p = static_cast<char*>(GlobalLock(block))) {
        std::memcpy(p, edit_text_of(hwnd).data() + lo, hi - lo);
        p[hi - lo] = '\0';
        GlobalUnlock(block);
        // From here the block belongs to the clipboard, so it is unlocked first and not freed
        // here.
        SetClipboardData(CF_TEXT, block);
    }
    CloseClipboard();
}

void paste(HWND hwnd, EditState* s) {
    // The read-only test comes first, so that the clipboard is not opened and left open.
    if (read_only(hwnd) || !OpenClipboard(hwnd)) return;
    std::string text = block_text(GetClipboardData(CF_TEXT));
    // The text is already copied out. The clipboard is closed before replace_selection, whose
    // notifications run parent code that may want to open it.
    CloseClipboard();
    // A single-line field takes the first line only.
    if (!is_multi(hwnd)) text = text.substr(0, text.find_first_of("\r\n"));
    if (!text.empty()) replace_selection(hwnd, s, text, true);
}

void edit_key_down(HWND hwnd, EditState* s, int vk) {
    const std::string& text = edit_text_of(hwnd);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool selection = s->anchor != s->caret;
    size_t caret = s->caret;
    // Refers into the line table, so it must not be used after a new layout. The deleting case,
    // which lays out again, does not read it.
    const EditLine& line = s->lines[static_cast<size_t>(line_of(s, caret))];
    switch (vk) {
        case VK_LEFT:
            // Without Shift an arrow drops the selection at its edge instead of stepping: for 3 to
            // 7, Left goes to 3 and Right to 7.
            caret = (!shift && selection) ? sel_low(s) : step_left(text, caret);
            break;
        case VK_RIGHT:
            caret = (!shift && selection) ? sel_high(s) : step_right(text, caret);
            break;
        // Home and End work on the line as laid out, so in a wrapped paragraph they stop at the
        // wrap and not at the paragraph's ends.
        case VK_HOME: caret = ctrl ? 0 : line.start; break;
        case VK_END: caret = ctrl ? text.size() : line.start + line.length; break;
        case VK_UP:
        case VK_DOWN: {
            if (!is_multi(hwnd)) return;
            const int target = line_of(s, caret) + (vk == VK_UP ? -1 : 1);
            // Without this test index_at would clamp to the nearest line, and Up on the first line
            // could still shift the caret.
            if (target < 0 || target >= static_cast<int>(s->lines.size())) return;
            POINT p = position_of(hwnd, s, caret);
            // The move goes through pixels: the caret's point is shifted by one line height and
            // index_at finds the nearest character there, as widths differ from line to line.
            p.y += (vk == VK_UP ? -1 : 1) * s->line_height;
            caret = index_at(hwnd, s, p);
            break;
        }
        case VK_DELETE:
            if (read_only(hwnd)) return;
            // With nothing selected, the character after the caret is selected first and then
            // replaced by nothing. At the end of the text the caret does not move, and the next
            // test skips the change.
            if (!selection) s->caret = step_right(text, s->caret);
            if (s->anchor != s->caret) replace_selection(hwnd, s, "", true);
            return;
        default:
            return;
    }
    s->caret = caret;
    // Shift leaves the anchor in place, which stretches the selection to the new caret.
    if (!shift) s->anchor = caret;
    scroll_to_caret(hwnd, s);
    refresh(hwnd, s);
}

void edit_char_typed(HWND hwnd, EditState* s, unsigned char ch) {
    switch (ch) {
        // Ctrl+C, Ctrl+V and Ctrl+X arrive as these character codes. They are sent on as messages
        // so that a subclass sees them, and they stand before the read-only test because copying
        // stays allowed.
        case 3: SendMessageA(hwnd, WM_COPY, 0, 0); return;
        case 22: SendMessageA(hwnd, WM_PASTE, 0, 0); return;
        case 24: SendMessageA(hwnd, WM_CUT, 0, 0); return;
        default: break;
    }
    if (read_only(hwnd)) return;
    if (ch == 8) {
        // The counterpart of Delete: the character before the caret becomes the selection. At the
        // start of the text nothing is selected and nothing happens.
        if (s->anchor == s->caret) s->caret = step_left(edit_text_of(hwnd), s->caret);
        if (s->anchor != s->caret) replace_selection(hwnd, s, "", true);
        return;
    }
    if (ch == '\r') {
        // Enter adds two characters, and both count towards the limit.
        if (is_multi(hwnd)) replace_selection(hwnd, s, "\r\n", true);
        return;
    }
    if (ch == '\t') {
        if (is_multi(hwnd)) replace_selection(hwnd, s, "\t", true);
        return;
    }
    // The remaining control characters are dropped. Since ch is unsigned, characters from 128 up
    // pass this test and are typed.
    if (ch < 32 || ch == 127) return;
    replace_selection(hwnd, s, std::string(1, static_cast<char>(ch)), true);
}

void edit_paint(HWND hwnd, EditState* s, HDC dc) {
    const DWORD style = style_of(hwnd);
    const int saved = SaveDC(dc);
    SelectObject(dc, control_font(s->font));
    const bool grey = (style & WS_DISABLED) != 0;
    HBRUSH brush = parent_brush(hwnd, dc, (grey || (style & ES_READONLY)) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    RECT client{};
    GetClientRect(hwnd, &client);
    // Fills the whole client area before the clipping is narrowed, because WM_ERASEBKGND paints
    // nothing and the one-pixel margin would keep old pixels.
    FillRect(dc, &client, brush);
    const RECT f = format_rect(hwnd);
    IntersectClipRect(dc, f.left, f.top, f.right, f.bottom);
    if (grey) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    // Read after the parent and the grey have had their say, then kept, as the runs below switch
    // to the highlight colours and back.
    const COLORREF text_colour = GetTextColor(dc), back_colour = GetBkColor(dc);
    // The selected run needs its background colour painted behind the letters.
    SetBkMode(dc, OPAQUE);
    const std::string& text = edit_text_of(hwnd);
    const bool show_selection = s->focus || (style & ES_NOHIDESEL);
    // With the selection hidden both ends are 0, which leaves the middle run empty on every line.
    const size_t lo = show_selection ? sel_low(s) : 0, hi = show_selection ? sel_high(s) : 0;
    for (size_t n = static_cast<size_t>(s->first_line); n < s->lines.size(); ++n) {
        const EditLine& l = s->lines[n];
        const int y = f.top + static_cast<int>(n - static_cast<size_t>(s->first_line)) * s->line_height;
        if (y >= f.bottom) break;
        int x = f.left + line_offset(hwnd, s, l) - s->scroll_x;
        const size_t end = l.start + l.length;
        // The line in up to three runs: before, inside and after the selection.
        const size_t cuts[] = {l.start, std::clamp(lo, l.start, end), std::clamp(hi, l.start, end), end};
        // For a line from 10 to 20 and a selection from 15 to 30 the cuts are 10, 15, 20, 20: a
        // plain run, a selected one and an empty one, which is skipped. A selection before the
        // line gives 10, 10, 10, 20, so it is drawn plain.
        for (int part = 0; part < 3; ++part) {
            const size_t a = cuts[part], b = cuts[part + 1];
            if (a >= b) continue;
            const bool selected = part == 1;
            SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text_colour);
            SetBkColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHT) : back_colour);
            ExtTextOutA(dc, x, y, 0, nullptr, text.data() + a, static_cast<UINT>(b - a), nullptr);
            // Advances by the sum that position_of uses, so the caret lines up with the drawn
            // text.
            x += edit_text_width(s, text, a, b);
        }
    }
    RestoreDC(dc, saved);
}

void edit_scroll_message(HWND hwnd, EditState* s, bool vertical, WPARAM wparam) {
    const int code = LOWORD(wparam);
    if (vertical) {
        const int last = static_cast<int>(s->lines.size()) - 1, page = visible_lines(hwnd, s);
        int first = s->first_line;
        switch (code) {
            case SB_LINEUP: --first; break;
            case SB_LINEDOWN: ++first; break;
            case SB_PAGEUP: first -= page; break;
            case SB_PAGEDOWN: first += page; break;
            case SB_THUMBTRACK:
            // The message carries the thumb's position in 16 signed bits. The clamp below turns a
            // negative one into 0.
            case SB_THUMBPOSITION: first = static_cast<SHORT>(HIWORD(wparam)); break;
            case SB_TOP: first = 0; break;
            case SB_BOTTOM: first = last; break;
            default: return;
        }
        first = std::clamp(first, 0, std::max(0, last));
        if (first == s->first_line) return;
        s->first_line = first;
        notify_parent(hwnd, EN_VSCROLL);
    } else {
        const RECT f = format_rect(hwnd);
        const int page = static_cast<int>(f.right - f.left);
        int x = s->scroll_x;
        switch (code) {
            case SB_LINELEFT: x -= s->average_width; break;
            case SB_LINERIGHT: x += s->average_width; break;
            case SB_PAGELEFT: x -= page; break;
            case SB_PAGERIGHT: x += page; break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: x = static_cast<SHORT>(HIWORD(wparam)); break;
            case SB_LEFT: x = 0; break;
            default: return;
        }
        x = std::max(0, x);
        if (x == s->scroll_x) return;
        s->scroll_x = x;
        notify_parent(hwnd, EN_HSCROLL);
    }
    // The notification above may have destroyed the window.
    if (IsWindow(hwnd)) refresh(hwnd, s);
}

int first_visible_char(HWND hwnd, const EditState* s) {
    const std::string& text = edit_text_of(hwnd);
    int x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The first character that starts at or beyond the scrolled edge: at 8 pixels each and a
        // scroll of 20, the starts are 0, 8, 16, 24, so the answer is 3.
        if (x >= s->scroll_x) return static_cast<int>(i);
        x += s->widths[static_cast<unsigned char>(text[i])];
    }
    return static_cast<int>(text.size());
}

}  // namespace

LRESULT CALLBACK edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    EditState* s = control_state<EditState>(hwnd);
    if (message == WM_NCCREATE) {
        s = make_control_state<EditState>(hwnd);
        // The order matters: widths first, then the default handling of the creation, then the
        // layout, which needs both the widths and the window text.
        measure(hwnd, s);
        const LRESULT made = DefWindowProcA(hwnd, message, wparam, lparam);
        edit_layout(hwnd, s);  // there is always a line, even before WM_CREATE
        return made;
    }
    if (s == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    const bool multi = is_multi(hwnd);
    switch (message) {
        case WM_CREATE:
            // The client area gets its size between WM_NCCREATE and WM_CREATE, so the lines are
            // made again for the real width.
            edit_layout(hwnd, s);
            edit_update_bars(hwnd, s);
            return 0;
        case WM_SIZE:
            // A new width moves the wraps. Anchor and caret are offsets into the text and stay
            // valid.
            edit_layout(hwnd, s);
            refresh(hwnd, s);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps{};
            HDC dc = BeginPaint(hwnd, &ps);
            edit_paint(hwnd, s, dc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the painting fills the whole control
        case WM_SETCURSOR:
            return control_set_cursor(hwnd, wparam, lparam, IDC_IBEAM);
        case WM_GETDLGCODE: {
            // A multi-line field keeps its keys, but leaves Escape, Tab and
            // (without ES_WANTRETURN) Enter to the dialog asking about them.
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (multi ? DLGC_WANTALLKEYS : 0);
            if (const auto* m = reinterpret_cast<const MSG*>(lparam); m != nullptr && m->message == WM_KEYDOWN) {
                const bool enter_to_dialog = m->wParam == static_cast<WPARAM>(VK_RETURN) && !(style_of(hwnd) & ES_WANTRETURN);
                if (enter_to_dialog || m->wParam == static_cast<WPARAM>(VK_ESCAPE) || m->wParam == static_cast<WPARAM>(VK_TAB))
                    code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
            }
            return code;
        }
        case WM_SETFOCUS:
            // Set before place_caret, which does nothing without it. A new caret is hidden until
            // ShowCaret, so it first appears in the right place.
            s->focus = true;
            CreateCaret(hwnd, nullptr, 1, s->line_height);
            place_caret(hwnd, s);
            ShowCaret(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            notify_parent(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s->focus = false;
            s->tracking = false;
            // The caret must be given up here, as the window that gets the focus may create its
            // own.
            DestroyCaret();
            InvalidateRect(hwnd, nullptr, TRUE);
            notify_parent(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_SETFONT:
            s->font = reinterpret_cast<HFONT>(wparam);
            measure(hwnd, s);
            edit_layout(hwnd, s);
            if (s->focus) {
                // The caret's height follows the font, and CreateCaret replaces the old caret with
                // a hidden one. It is placed below, once lines and bars match the new font.
                CreateCaret(hwnd, nullptr, 1, s->line_height);
                ShowCaret(hwnd);
            }
            edit_update_bars(hwnd, s);
            place_caret(hwnd, s);
            if (lparam) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(s->font);
        case WM_SETTEXT: {
            const char* text = lparam != 0 ? reinterpret_cast<const char*>(lparam) : "";
            // Tested before anything is stored, so a refused text leaves the old one and its
            // selection in place. The limit of EM_LIMITTEXT does not apply here.
            if (std::strlen(text) > world().options.edit_memory_limit) {
                notify_parent(hwnd, EN_ERRSPACE);
                return FALSE;
            }
            edit_text_of(hwnd) = text;
            // The old offsets could lie beyond the new text, so they are reset before the layout
            // and the parent's handlers use them.
            s->anchor = s->caret = 0;
            s->first_line = 0;
            s->scroll_x = 0;
            edit_layout(hwnd, s);
            // A multi-line field sends neither EN_UPDATE nor EN_CHANGE for a text set by the
            // program.
            if (!multi) notify_parent(hwnd, EN_UPDATE);
            if (!IsWindow(hwnd)) return TRUE;
            refresh(hwnd, s);
            if (!multi) notify_parent(hwnd, EN_CHANGE);
            return TRUE;
        }
        case WM_KEYDOWN:
            edit_key_down(hwnd, s, static_cast<int>(wparam));
            return 0;
        case WM_CHAR:
            edit_char_typed(hwnd, s, static_cast<unsigned char>(wparam));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            // SetFocus leads to EN_SETFOCUS and other handlers, any of which may destroy the
            // control.
            if (!IsWindow(hwnd)) return 0;
            const size_t at = index_at(hwnd, s, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
            // With Shift the old anchor stays and the click stretches the selection. Otherwise
            // both ends go to the click.
            set_selection(hwnd, s, (wparam & MK_SHIFT) ? s->anchor : at, at);
            s->tracking = true;
            SetCapture(hwnd);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (s->tracking) {
                const size_t at = index_at(hwnd, s, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
                // Small moves within one character change nothing and are not drawn. The anchor
                // stays where the press put it, and a point outside the field scrolls the view
                // through the caret.
                if (at != s->caret) {
                    s->caret = at;
                    scroll_to_caret(hwnd, s);
                    refresh(hwnd, s);
                }
            }
            return 0;
        case WM_LBUTTONUP:
            if (s->tracking) {
                s->tracking = false;
                ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            s->tracking = false;
            return 0;
        case WM_VSCROLL:
        case WM_HSCROLL:
            edit_scroll_message(hwnd, s, message == WM_VSCROLL, wparam);
            return 0;
        case WM_COPY:
            copy(hwnd, s);
            return 0;
        case WM_CUT:
            // A read-only field copies too, and then the test below keeps its text.
            copy(hwnd, s);
            [[fallthrough]];
        case WM_CLEAR:
            if (!read_only(hwnd) && s->anchor != s->caret) replace_selection(hwnd, s, "", true);
            return 0;
        case WM_PASTE:
            paste(hwnd, s);
            return 0;
        case EM_GETSEL: {
            const DWORD lo = static_cast<DWORD>(sel_low(s)), hi = static_cast<DWORD>(sel_high(s));
            if (wparam != 0) *reinterpret_cast<DWORD*>(wparam) = lo;
            if (lparam != 0) *reinterpret_cast<DWORD*>(lparam) = hi;
            // The two results by pointer are whole, but the return value has 16 bits for each and
            // is capped: an end at 70000 comes back as 65535.
            return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::min<DWORD>(lo, 0xFFFF)),
                                                 static_cast<WORD>(std::min<DWORD>(hi, 0xFFFF))));
        }
        case EM_SETSEL: {
            const auto start = static_cast<intptr_t>(wparam);
            const auto end = static_cast<intptr_t>(lparam);
            const size_t size = edit_text_of(hwnd).size();
            // A start of -1 drops the selection at the caret. An end of -1 means the text's end,
            // so 0 and -1 select everything. The end becomes the caret even when it is the
            // smaller: 5 and 2 put the caret at 2.
            if (start == -1) {
                set_selection(hwnd, s, s->caret, s->caret);
                return 0;
            }
            set_selection(hwnd, s, start < 0 ? size : static_cast<size_t>(start),
                          end < 0 ? size : static_cast<size_t>(end));
            return 0;
        }
        case EM_REPLACESEL:
            // Passing false skips the control's own limit, and ES_READONLY is not asked either,
            // since the program makes this change. A null text removes the selection.
            replace_selection(hwnd, s, lparam != 0 ? reinterpret_cast<const char*>(lparam) : "", false);
            return 0;
        case EM_SCROLLCARET:
            if (scroll_to_caret(hwnd, s)) refresh(hwnd, s);
            return TRUE;
        case EM_LIMITTEXT:
            s->limit = wparam == 0 ? kNoLimit : static_cast<size_t>(wparam);
            return 0;
        case EM_GETLIMITTEXT:
            return static_cast<LRESULT>(s->limit);
        case EM_GETRECT:
            if (lparam != 0) *reinterpret_cast<RECT*>(lparam) = format_rect(hwnd);
            return 0;
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(s->lines.size());
        case EM_LINEFROMCHAR: {
            const auto at = static_cast<intptr_t>(wparam);
            // A negative index asks for the line where the selection starts.
            return line_of(s, at < 0 ? sel_low(s) : static_cast<size_t>(at));
        }
        case EM_LINEINDEX: {
            const auto line = static_cast<intptr_t>(wparam);
            // A negative number asks for the caret's line, and a line beyond the last gives -1.
            const intptr_t n = line < 0 ? line_of(s, s->caret) : line;
            if (n >= static_cast<intptr_t>(s->lines.size())) return -1;
            return static_cast<LRESULT>(s->lines[static_cast<size_t>(n)].start);
        }
        case EM_LINELENGTH: {
            const auto at = static_cast<intptr_t>(wparam);
            if (at >= 0) {
                // The argument is a character's offset, not a line number: any offset within a
                // line gives that line's length.
                const EditLine& l = s->lines[static_cast<size_t>(line_of(s, static_cast<size_t>(at)))];
                return static_cast<LRESULT>(l.length);
            }
            // The characters left unselected on the lines the selection touches.
            const EditLine& a = s->lines[static_cast<size_t>(line_of(s, sel_low(s)))];
            const EditLine& b = s->lines[static_cast<size_t>(line_of(s, sel_high(s)))];
            // In "hello world" with 2 to 5 selected this is 2 + (11 - 5) = 8. A selection may end
            // inside a line break, beyond the line's own length, and std::min then makes the
            // second part 0 instead of letting it wrap round.
            return static_cast<LRESULT>((sel_low(s) - a.start) + (b.start + b.length - std::min(sel_high(s), b.start + b.length)));
        }
        case EM_GETFIRSTVISIBLELINE:
            // A single-line field answers with the first visible character instead.
            return multi ? s->first_line : first_visible_char(hwnd, s);
        case EM_LINESCROLL: {
            if (!multi) return FALSE;
            const int last = static_cast<int>(s->lines.size()) - 1;
            s->first_line = std::clamp(s->first_line + static_cast<int>(lparam), 0, std::max(0, last));
            // Sideways steps are counted in average characters: 3 with an average width of 8
            // scroll by 24 pixels. A field that wraps ignores them.
            if (!wraps(hwnd)) s->scroll_x = std::max(0, s->scroll_x + static_cast<int>(static_cast<intptr_t>(wparam)) * s->average_width);
            refresh(hwnd, s);
            return TRUE;
        }
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace ws
