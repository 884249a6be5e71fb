// The driver's text control "KAVEXmultitext" (see mwmltext.h).
//
// Scrolling is two-step: every request only sets the requested first line and
// horizontal offset and sends MT_APPLY_SCROLL, which shifts the line slots,
// scrolls the window's pixels when most of the view stays, refills the slots
// that came into view and tells the parent (EN_VSCROLL, EN_HSCROLL).
#include "mswin/mwmltext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "mswin/mwcaret.h"
#include "mswin/mwcontext.h"
#include "mswin/mwcontrol.h"
#include "mswin/mwfield.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwgridhost.h"
#include "mswin/mwmouse.h"
#include "mswin/mwole.h"
#include "mswin/mwpalette.h"
#include "mswin/mwtext.h"
#include "mswin/mwwinmap.h"
#include "mswin/mwwrap.h"
#include "pi/pidisplay.h"
#include "pi/pievents.h"
#include "pi/piform.h"
#include "pi/xifield.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_option.h"

namespace {

// Runs a text control that fetches its lines through a callback and keeps the visible ones in
// fixed-width slots. Creation allocates a record held in the window's extra word; a later size or
// font message lays it out, setting the metrics and allocating and filling the slots. Mouse and
// selection messages move an anchor and a caret, and the span between them is painted highlighted.
// Without word wrap a text offset is line times line width plus column; with it, the record's
// table of line offsets gives the line starts. While a hook is installed, measuring, drawing and
// repainting are first offered to it as messages.
constexpr const char* kClassName = "KAVEXmultitext";
constexpr int kMltextMargin = 4;
constexpr int kInset = 2;
constexpr int kWheelDelta = 120;

// Source of the memory for new records. destroy releases a record with std::free, so an allocator
// set here must return memory that std::free accepts.
MwRecordAllocator g_allocator = std::malloc;

// Null before WM_CREATE has stored the record and again once destroy has cleared the word;
// mltext_proc passes messages on to the default procedure then.
MultiTextRecord* mltext_record_of(HWND hwnd) { return reinterpret_cast<MultiTextRecord*>(GetWindowLongPtrA(hwnd, 0)); }

bool word_wrap(const MultiTextRecord* r) { return (r->flags & MT_WORDWRAP) != 0; }
// Read from the window style at each call, so a style changed later takes effect without a copy in
// the record. Right-justified text reverses the sign of the horizontal offset throughout the
// control.
bool right_justified(const MultiTextRecord* r) { return (GetWindowLongA(r->window, GWL_STYLE) & ES_RIGHT) != 0; }
bool multi_line(const MultiTextRecord* r) { return (GetWindowLongA(r->window, GWL_STYLE) & ES_MULTILINE) != 0; }
// A two-bit mode packed into the flags, as for the vertical bar. mltext_set_range treats 0 as no
// bar and 2 as a bar to be disabled when the text fits.
int hscroll_mode(const MultiTextRecord* r) { return static_cast<int>((r->flags >> MT_HSCROLL_SHIFT) & 3); }
int vscroll_mode(const MultiTextRecord* r) { return static_cast<int>((r->flags >> MT_VSCROLL_SHIFT) & 3); }
// Guards the MT_ASK_ messages, so that without a hook the control measures and draws directly
// instead of sending itself a message for each piece of text.
bool asking(const MultiTextRecord*) { return mw_context().hook != nullptr; }

// Slots lie end to end with no terminator between them: with a line width of 80, slot 3 starts at
// byte 240. Readers therefore need mw_mltext_line_length to know where a line stops.
char* slot(MultiTextRecord* r, int index) { return r->lines.data() + static_cast<size_t>(index) * r->line_width; }

// The first line that puts the last line at the bottom of the view: with last_line 99 and 20
// visible lines it is 80. Text shorter than the view gives 0.
int largest_first_line(const MultiTextRecord* r) { return std::max(0, r->last_line - r->visible_lines + 1); }


int own_extent(MultiTextRecord* r, HDC dc, const char* text, int count) {
    return wc_text_extent_tabbed(dc, text, count, nullptr, r->tab_width);
}

// ---- Lines and positions --------------------------------------------------------------------

// Word-wrap controls hand their line callback (wc_wrap_line_fill) their own
// record, which holds the line offsets; others hand it the datum.
int call_line(MultiTextRecord* r, int line, char* buffer) {
    // Without a callback the buffer stays as the caller prepared it, which is why the callers fill
    // it with blanks first.
    if (r->line_callback == nullptr) return 0;
    return r->line_callback(word_wrap(r) ? static_cast<void*>(r) : r->datum, line, buffer, r->line_width);
}

// The line is passed separately from the slot because apply_scroll refills slots for the requested
// first line while first_line still holds the old one.
void fill_slot(MultiTextRecord* r, int index, int line) {
    char* s = slot(r, index);
    std::memset(s, ' ', static_cast<size_t>(r->line_width));
    call_line(r, line, s);
}

void fill_slots(MultiTextRecord* r, int from, int to) {
    for (int k = from; k < to; ++k) fill_slot(r, k, r->first_line + k);
}

// Without word wrap this is plain arithmetic. With it, a line past the table gets the table's last
// entry, so asking for last_line + 1 yields the length of the text, which WM_GETTEXTLENGTH and
// EM_SETSEL use.
int32_t mltext_line_start(const MultiTextRecord* r, int line) {
    if (!word_wrap(r)) return line * r->line_width;
    if (line < 0 || r->line_offsets.empty()) return 0;
    const size_t index = std::min(static_cast<size_t>(line), r->line_offsets.size() - 1);
    return r->line_offsets[index];
}

int32_t text_offset(const MultiTextRecord* r, int line, int column) { return mltext_line_start(r, line) + column; }

// The line whose range holds the offset (word-wrap: the last line when none does).
int line_of_offset(const MultiTextRecord* r, int offset) {
    if (!word_wrap(r)) return r->line_width > 0 ? offset / r->line_width : 0;
    for (int line = 0; line <= r->last_line && line + 1 < static_cast<int>(r->line_offsets.size()); ++line) {
        if (offset >= r->line_offsets[line] && offset < r->line_offsets[line + 1]) return line;
    }
    return r->last_line;
}

// The client x of a column on a visible slot.
int column_x(MultiTextRecord* r, HDC dc, int index, int column) {
    // The index is a slot, not a text line, so the line must already have been scrolled into view
    // and its slot filled.
    const char* text = slot(r, index);
    const int length = mw_mltext_line_length(r, r->first_line + index);
    const int at = mw_mltext_extent(r, dc, text, std::min(column, length));
    if (right_justified(r)) {
        return r->text.right + r->offset - mw_mltext_extent(r, dc, text, length) + at;
    }
    return r->text.left - r->offset + at;
}

// ---- Notifications and scroll bars ----------------------------------------------------------

void notify(MultiTextRecord* r, WORD code) {
    // Sent and not posted, so the parent's handler has run before the caller goes on. A control
    // without a parent notifies nobody.
    const HWND parent = GetParent(r->window);
    if (parent == nullptr) return;
    const int id = GetDlgCtrlID(r->window);
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id & 0xFFFF, code), reinterpret_cast<LPARAM>(r->window));
}

void mltext_set_range(MultiTextRecord* r, int bar, int mode, int maximum, int page) {
    if (mode == 0) return;
    // A mode 2 bar is disabled when the text fits, and its old range stays in place. Once the text
    // grows past the page, the code below enables it again and sets the new range.
    if (mode == 2 && maximum < page) {
        EnableScrollBar(r->window, static_cast<UINT>(bar), ESB_DISABLE_BOTH);
        return;
    }
    const LONG style = GetWindowLongA(r->window, GWL_STYLE);
    const LONG wanted = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    // Adds the bar's style bit on first need, so that a window created without the bar can still
    // get one.
    if ((style & wanted) == 0) SetWindowLongA(r->window, GWL_STYLE, style | wanted);
    if (mode == 2) EnableScrollBar(r->window, static_cast<UINT>(bar), ESB_ENABLE_BOTH);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // SIF_DISABLENOSCROLL makes Windows disable a bar that has nothing to scroll instead of
    // removing it, so the client area does not change size as lines come and go.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
    info.nMin = 0;
    info.nMax = maximum;
    info.nPage = static_cast<UINT>(std::max(page, 0));
    SetScrollInfo(r->window, bar, &info, TRUE);
}

void vertical_refit(MultiTextRecord* r) {
    const int mode = vscroll_mode(r);
    if (mode == 0) return;
    // Scroll messages carry the thumb position in 16 bits, so long texts are scaled down. With
    // last_line 70000 the divisor is 2 and the range ends at 35000; up to 65535 it stays 1.
    // vertical_thumb divides by it and vertical_scroll multiplies by it, so all three must use the
    // same value. An empty text with a negative last_line also gets 1.
    r->divisor = r->last_line < 0 ? 1 : (r->last_line >> 16) + 1;
    // The page is kept at 1 or more, since few visible lines over a large divisor would otherwise
    // round down to an empty page.
    mltext_set_range(r, SB_VERT, mode, r->last_line / r->divisor, std::max(r->visible_lines / r->divisor, 1));
}

void vertical_thumb(MultiTextRecord* r) {
    if (vscroll_mode(r) == 0) return;
    SetScrollPos(r->window, SB_VERT, r->first_line / r->divisor, TRUE);
}

void horizontal_refit(MultiTextRecord* r) {
    // The range is an estimate from the average character width: 80 columns of 8 pixels give 640,
    // whatever the lines hold.
    mltext_set_range(r, SB_HORZ, hscroll_mode(r), r->line_width * r->char_width, r->text.right - r->text.left);
}

void horizontal_thumb(MultiTextRecord* r) {
    if (hscroll_mode(r) == 0) return;
    SetScrollPos(r->window, SB_HORZ, right_justified(r) ? -r->offset : r->offset, TRUE);
}

// Makes the given position current and moves the thumbs, but neither fills slots nor repaints.
// Callers must have the slots hold the right lines for the new position; lines_changed relies on
// this when the visible text stays the same and just its line numbers shift.
void commit(MultiTextRecord* r, int first_line, int offset) {
    if (first_line != r->first_line) {
        // The parent is told before first_line changes, so a handler that asks for the first
        // visible line during the notification still gets the old one.
        notify(r, EN_VSCROLL);
        r->first_line = r->requested_first_line = first_line;
        // A thumb that moves finds its range set again first, so that a range
        // left short cannot hold it back.
        if (vscroll_mode(r) != 0 && GetScrollPos(r->window, SB_VERT) != r->first_line / r->divisor) vertical_refit(r);
        vertical_thumb(r);
    }
    if (offset != r->offset) {
        notify(r, EN_HSCROLL);
        r->offset = r->requested_offset = offset;
        horizontal_thumb(r);
    }
}

// Carries out the requested position. Slots are shifted and refilled first and commit comes last,
// because the distance d is measured from the old first_line.
void apply_scroll(MultiTextRecord* r) {
    const int d = r->requested_first_line - r->first_line;
    if (d != 0) {
        const int v = r->visible_lines;
        const int w = r->line_width;
        // Part of the view survives, so its slots are moved instead of fetched again. With 10
        // visible lines and d = 3, slots 3 to 9 move to 0 to 6 and slots 7 to 9 are refilled; with
        // d = -3, slots 0 to 6 move to 3 to 9 and slots 0 to 2 are refilled. The ranges overlap,
        // hence memmove.
        if (std::abs(d) < v) {
            if (d > 0) {
                std::memmove(slot(r, 0), slot(r, d), static_cast<size_t>((v - d) * w));
            } else {
                std::memmove(slot(r, -d), slot(r, 0), static_cast<size_t>((v + d) * w));
            }
            // Moves the pixels by the same distance as the slots, upwards for a positive d, and
            // invalidates the strip uncovered. Scrolling and clipping to the text rectangle leaves
            // the inset around it alone.
            ScrollWindow(r->window, 0, -d * r->line_height, &r->text, &r->text);
            const int from = d > 0 ? v - d : 0;
            const int to = d > 0 ? v : -d;
            for (int k = from; k < to; ++k) fill_slot(r, k, r->requested_first_line + k);
        } else {
            InvalidateRect(r->window, nullptr, TRUE);
            for (int k = 0; k < v; ++k) fill_slot(r, k, r->requested_first_line + k);
        }
    }
    // A horizontal move changes no slot, since a slot holds the whole line, so a repaint is
    // enough.
    if (r->requested_offset != r->offset) InvalidateRect(r->window, nullptr, TRUE);
    commit(r, r->requested_first_line, r->requested_offset);
}

void request_first_line(MultiTextRecord* r, int line) {
    // Clamping comes before the comparison, so a request beyond either end of the text when the
    // view is already there sends nothing.
    line = std::clamp(line, 0, largest_first_line(r));
    if (line == r->first_line) return;
    r->requested_first_line = line;
    SendMessageA(r->window, MT_APPLY_SCROLL, 0, 0);
}

// ---- Selection repaints ---------------------------------------------------------------------

struct Span {
    int start_line, start_column, end_line, end_column;
};

// Puts two positions in text order, so callers need not know whether the caret lies before or
// after the anchor.
Span ordered(int l1, int c1, int l2, int c2) {
    if (l1 < l2 || (l1 == l2 && c1 <= c2)) return {l1, c1, l2, c2};
    return {l2, c2, l1, c1};
}

Span selection(const MultiTextRecord* r) {
    return ordered(r->anchor_line, r->anchor_column, r->caret_line, r->caret_column);
}

// Invalidates the span's characters on the visible lines; to_line_end
// stretches each line's part to the line's end (the start, for right-justified
// text) after a replacement.
void repaint_span(MultiTextRecord* r, Span s, bool change_only, bool to_line_end) {
    // Change_only skips an empty span, which has no highlight to add or remove. A replacement
    // passes false, because inserting at the caret starts from an empty span and still changes the
    // line.
    if (change_only && s.start_line == s.end_line && s.start_column == s.end_column) return;
    if (r->visible_lines <= 0 || r->lines.empty()) return;
    const int first = r->first_line, last = r->first_line + r->visible_lines - 1;
    if (s.end_line < first || s.start_line > last) return;
    MtFontDc dc(r);
    if (dc.get() == nullptr) {
        // Without a device context the columns cannot be measured, so the whole window is
        // repainted instead.
        InvalidateRect(r->window, nullptr, TRUE);
        return;
    }
    const int half = r->char_width / 2;
    for (int line = std::max(s.start_line, first); line <= std::min(s.end_line, last); ++line) {
        const int index = line - first;
        const int start = line == s.start_line ? s.start_column : 0;
        const int end = line == s.end_line ? s.end_column : r->line_width;
        if (asking(r)) {
            // An answer other than -1 means the hook has taken care of this line's repaint, and
            // the control leaves the line out.
            MtAskRepaint ask{slot(r, index), line, start, end, start == 0 && end >= r->line_width};
            if (SendMessageA(r->window, MT_ASK_REPAINT, 0, reinterpret_cast<LPARAM>(&ask)) != -1) continue;
        }
        RECT box{r->text.left, r->text.top + index * r->line_height, r->text.right,
                 r->text.top + (index + 1) * r->line_height};
        const bool whole = start == 0 && end >= r->line_width;
        if (!whole) {
            // The box is widened by half an average character on both sides, so that parts of
            // glyphs reaching beyond their measured cells are redrawn too.
            int x1 = column_x(r, dc.get(), index, start) - half;
            int x2 = column_x(r, dc.get(), index, end) + half;
            if (to_line_end) {
                if (right_justified(r)) {
                    // Right-justified text stays fixed at its right end, so a change in length
                    // moves what is left of it, whereas left-justified text moves to the right of
                    // the change.
                    x1 = r->text.left;
                } else {
                    x2 = r->text.right;
                }
            }
            box.left = std::max(box.left, x1);
            box.right = std::min(box.right, x2);
        }
        if (box.left < box.right) InvalidateRect(r->window, &box, TRUE);
    }
}

// ---- Layout -------------------------------------------------------------------------------

int text_width_less_overhang(HDC dc, const char* text, int tab_width, int overhang) {
    return wc_text_extent_tabbed(dc, text, static_cast<int>(std::strlen(text)), nullptr, tab_width) - overhang;
}

// The client rectangle inset as the text rectangle (a grid-cell editor: not
// inset, 2 pixels narrower for right-justified text).
RECT text_rect_of(const MultiTextRecord* r, const RECT& client) {
    RECT text = client;
    if ((r->flags & MT_GRID_EDITOR) != 0) {
        if (right_justified(r)) text.right -= 2;
    } else {
        InflateRect(&text, -kInset, -kInset);
    }
    return text;
}

// Whether a client rectangle gives another text rectangle than the one laid
// out (with ES_MULTILINE the text height is a whole number of lines).
bool text_rect_changed(const MultiTextRecord* r, const RECT& client) {
    // Rounds the height as layout does before comparing. With 16 pixel lines, heights of 100 and
    // 98 both give 6 lines and 96 pixels, so such a resize does not cause a layout, which would
    // lose the caret, selection and scroll position.
    RECT text = text_rect_of(r, client);
    if (multi_line(r) && r->line_height > 0) {
        const int visible = std::max(1, static_cast<int>((text.bottom - text.top) / r->line_height));
        text.bottom = text.top + visible * r->line_height;
    }
    return !EqualRect(&text, &r->text);
}

// Recomputes everything that depends on the font or size and puts the view, caret and selection
// back at the start of the text. Metrics come first, then the line count and slots, then the
// contents and the scroll bars, as each step uses the results of the one before.
void layout(MultiTextRecord* r) {
    RECT client{};
    GetClientRect(r->window, &client);
    // A window without width is not laid out. If there are no slots yet, WM_SIZE tries again at
    // the next size because it also checks for an empty buffer.
    if (client.right - client.left == 0) return;
    r->text = text_rect_of(r, client);
    {
        MtFontDc dc(r);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc.get(), &metrics);
        r->line_height = metrics.tmHeight;
        r->char_width = metrics.tmAveCharWidth;
        if (r->font != nullptr) mw_font_metrics(r->font, &r->char_width, nullptr, nullptr);
        r->tab_width = 0;
        if (word_wrap(r)) {
            const int tab_option = sm_option(WWTAB, OPTION_READ_ONLY);
            // Tab stops are the WWTAB option times the width of a space. The space is measured
            // with tab width 0, as the real tab width is not known until this line has run.
            r->tab_width = tab_option * text_width_less_overhang(dc.get(), " ", 0, metrics.tmOverhang);
            const int narrow = std::max(1, text_width_less_overhang(dc.get(), "l", 0, metrics.tmOverhang));
            // Estimates how many characters a wrapped line can hold from the narrow letter l. With
            // 400 pixels, an l of 2 pixels and a tab option of 8, the slot gets 208 characters.
            r->line_width = (r->text.right - r->text.left) / narrow + tab_option;
        }
    }
    r->visible_lines = 1;
    if (multi_line(r) && r->line_height > 0) {
        r->visible_lines = std::max(1, static_cast<int>((r->text.bottom - r->text.top) / r->line_height));
        // Cuts the text rectangle to whole lines, so no partial line shows at the bottom and the
        // slots match the height exactly.
        r->text.bottom = r->text.top + r->visible_lines * r->line_height;
    }
    // One slot and one byte more than the view needs: 10 lines of 80 characters take 881 bytes.
    const size_t size = static_cast<size_t>(r->visible_lines + 1) * static_cast<size_t>(std::max(r->line_width, 0)) + 1;
    try {
        r->lines.assign(size, '\0');
    } catch (const std::bad_alloc&) {
        // Destroying the window sends WM_DESTROY, which frees the record, so the function must
        // return without touching r again.
        DestroyWindow(r->window);
        return;
    }
    r->first_line = r->requested_first_line = 0;
    r->caret_x = r->caret_y = 0;
    r->offset = r->requested_offset = 0;
    r->anchor_line = r->anchor_column = r->caret_line = r->caret_column = 0;
    horizontal_refit(r);
    if (word_wrap(r)) {
        wc_wrap_rebuild(r);
    } else {
        // Posted, so the caret is placed after this layout has finished and the slots below are
        // filled; measuring the caret's column needs the text of its line.
        PostMessageA(r->window, MT_SHOW_CARET, 0, 0);
        fill_slots(r, 0, r->visible_lines);
    }
    if (vscroll_mode(r) != 0) {
        vertical_refit(r);
        // first_line may no longer suit the text after a word-wrap rebuild; the request clamps it
        // to the permitted range.
        request_first_line(r, r->first_line);
    }
}

// ---- The caret ------------------------------------------------------------------------------

void post_scroll_event(MultiTextRecord* r) {
    // Here the datum is read as a field display, so show_caret calls this just for controls
    // without word wrap. A missing display, element, form or screen ends it quietly.
    auto* display = static_cast<PiFieldDisplay*>(r->datum);
    if (display == nullptr || display->element == nullptr) return;
    PiForm* form = pi_form_of(MW_FORM_OF_DISPLAY, display);
    ScreenRecord* screen = form != nullptr ? pi_form_screen(form) : nullptr;
    if (screen == nullptr) return;
    // The event counts lines from 1: first_line 0 is reported as 1.
    pi_event_post_scroll(screen, xi_elem_number(pi_display_elem(display)), r->first_line + 1, -1);
}

// Scrolls until the caret is in view and stores its pixel position. The position is kept without
// the focus too, since focus_gained places the new caret from it.
void show_caret(MultiTextRecord* r) {
    if (r->visible_lines <= 0) return;
    int a = r->caret_line - r->first_line;
    if (a < 0) {
        r->requested_first_line = r->caret_line;
        a = 0;
    } else if (a >= r->visible_lines) {
        a = r->visible_lines - 1;
        r->requested_first_line = r->caret_line - a;
    }
    if (r->requested_first_line != r->first_line) {
        // The scroll must finish before the x position is measured below, because slot a holds the
        // caret's line just after the slots have been shifted.
        SendMessageA(r->window, MT_APPLY_SCROLL, 0, 0);
        if (!word_wrap(r)) post_scroll_event(r);
    }
    int x = 0;
    {
        MtFontDc dc(r);
        x = column_x(r, dc.get(), a, r->caret_column);
        int w = 0;
        if (!word_wrap(r) && r->caret_column > 0 && r->caret_column < r->line_width) {
            // The width of the character at the caret serves as a margin on both sides, so a
            // neighbouring character stays visible. At column 0 and at the line's end it is 0,
            // letting the caret reach the edge.
            w = mw_mltext_extent(r, dc.get(), slot(r, a) + r->caret_column, 1);
        }
        int move = 0;
        if (x < r->text.left + w) {
            // With the text starting at 2, a margin of 8 and x at 5, move is -5: the offset drops
            // by 5 and the caret ends at 10.
            move = x - (r->text.left + w);
        } else if (x > r->text.right - w) {
            move = x - r->text.right + w;
        }
        if (right_justified(r)) move = -move;
        // Keeps the offset from going below 0, where the text would be pulled away from the edge
        // it is justified to.
        if (r->offset + move < 0) move = -r->offset;
        if (move != 0 && !word_wrap(r)) {
            // Moves x along with the text, saving a second measurement after the scroll.
            x += right_justified(r) ? move : -move;
            r->requested_offset = r->offset + move;
            SendMessageA(r->window, MT_APPLY_SCROLL, 0, 0);
        }
    }
    r->caret_x = x;
    r->caret_y = a * r->line_height + r->text.top;
    if ((r->flags & MT_FOCUS) != 0) {
        SetCaretPos(r->caret_x, r->caret_y);
        // focus_gained leaves the caret hidden when it has no position yet; it is shown here once
        // it has one. Windows counts hide and show calls, so the flag ensures one ShowCaret for
        // that.
        if ((r->flags & MT_CARET_HIDDEN) != 0) {
            ShowCaret(r->window);
            r->flags &= ~MT_CARET_HIDDEN;
        }
    }
}

// ---- Hit testing and the mouse --------------------------------------------------------------

struct Hit {
    int line = 0;
    int column = 0;
    bool scrolled = false;
};

// Turns a client point into a line and column. A point above or below the text scrolls by one line
// on each call, so the caller's repetition sets the pace of a drag selection.
Hit hit_test(MultiTextRecord* r, int x, int y) {
    Hit hit;
    if (r->visible_lines <= 0 || r->lines.empty()) return hit;  // not laid out yet
    // Asks for the display kind of device context, which the destructor deletes instead of
    // releasing.
    MtFontDc dc(r, true);
    if (dc.get() == nullptr) return hit;
    int index = 0;
    if (y < r->text.top) {
        // Just the request changes here; the index stays at the top slot, which holds the newly
        // shown line after the scroll is applied below.
        if (r->requested_first_line > 0) --r->requested_first_line;
    } else if (y >= r->text.top + r->visible_lines * r->line_height) {
        index = r->visible_lines - 1;
        if (r->requested_first_line + r->visible_lines - 1 < r->last_line) ++r->requested_first_line;
    } else if (r->line_height > 0) {
        index = (y - r->text.top) / r->line_height;
    }
    if (r->requested_first_line != r->first_line) {
        SendMessageA(r->window, MT_APPLY_SCROLL, 0, 0);
        hit.scrolled = true;
    }
    bool left_of = false, right_of = false;
    if (!word_wrap(r)) {
        left_of = x < r->text.left;
        right_of = x > r->text.right;
        x = std::clamp(x, static_cast<int>(r->text.left), static_cast<int>(r->text.right));
    }
    const char* text = slot(r, index);
    const int length = mw_mltext_line_length(r, r->first_line + index);
    int tx = x + r->offset - r->text.left;
    if (right_justified(r)) tx = x + mw_mltext_extent(r, dc.get(), text, length) - r->text.right - r->offset;
    // A positive answer from the hook has the distance measured from the right edge instead.
    if (asking(r) && SendMessageA(r->window, MT_ASK_MIRROR, 0, 0) > 0) tx = r->text.right + r->offset - x;
    int column = mw_mltext_char_at(r, dc.get(), tx, text, length);
    if (left_of && column > 0) {
        ++column;
        hit.scrolled = true;
    } else if (right_of && column < length - 1) {
        --column;
        hit.scrolled = true;
    }
    hit.column = std::min(column, length);
    hit.line = r->first_line + index;
    return hit;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

LRESULT mouse(MultiTextRecord* r, UINT message, WPARAM wparam, LPARAM lparam) {
    const bool press = message == WM_LBUTTONDOWN;
    const bool double_click = message == WM_LBUTTONDBLCLK;
    // A press on selected text may start a drag (Control held makes it a
    // copy); when it does, the drag (or the click it turned into) has handled
    // the press.
    if (press && wc_drag_start(r->window, lparam) == 0) return 0;
    // A press or double click with Shift or Control ends here, so neither extends the selection.
    // The drag check comes first because Control has a meaning there.
    if ((press || double_click) && (wparam & (MK_SHIFT | MK_CONTROL)) != 0) return 0;
    if (press) {
        SetCapture(r->window);
    } else if (message == WM_LBUTTONUP) {
        // Moves and releases count just while this window holds the capture taken at the press, so
        // a button pressed elsewhere and dragged in selects nothing.
        if (GetCapture() != r->window) return 0;
        ReleaseCapture();
    } else if (message == WM_MOUSEMOVE) {
        if (GetCapture() != r->window) return 0;
    }
    // Only the press works without the focus: a double click where the press
    // did not bring the focus (a line the cursor may not enter) selects nothing.
    if (!press && GetFocus() != r->window) return 0;
    const Hit hit = hit_test(r, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
    int line = hit.line, column = hit.column;
    bool moved = false;
    if (!word_wrap(r) && r->position_callback != nullptr) {
        const int before_line = line, before_column = column;
        // The callback may move the position to one the cursor may take. moved records this, and a
        // double click on such a place then does not select a word.
        r->position_callback(r->datum, &line, &column);
        moved = line != before_line || column != before_column;
    }
    if (press || double_click) {
        // The old selection is invalidated before the positions change, since the span can no
        // longer be worked out afterwards.
        repaint_span(r, selection(r), true, false);
        r->anchor_line = r->caret_line = line;
        r->anchor_column = r->caret_column = column;
        if (double_click && !moved) {
            std::vector<char> scratch;
            const char* text = mw_mltext_line_text(r, line, scratch);
            const int length = mw_mltext_line_length(r, line);
            // Finds the word around the column. In "ab cde f" column 4 gives start 3 and end 6. On
            // the blank at column 2 the end stays and the start goes back to 0, so the word before
            // the blank is selected.
            int end = column;
            while (end < length && !is_blank(text[end])) ++end;
            int start = std::min(column, length);
            while (start > 0 && !is_blank(text[start - 1])) --start;
            r->anchor_column = start;
            r->caret_column = end;
            repaint_span(r, selection(r), true, false);
        }
    } else if (line != r->caret_line || column != r->caret_column) {
        // Between two moves just the characters from the old caret to the new one change their
        // highlight, so just these are invalidated, which avoids flicker in a long selection.
        repaint_span(r, ordered(r->caret_line, r->caret_column, line, column), true, false);
        r->caret_line = line;
        r->caret_column = column;
    }
    // Paints the new highlight now, before MT_SHOW_CARET may scroll the window's pixels.
    UpdateWindow(r->window);
    SendMessageA(r->window, MT_SHOW_CARET, 0, 0);
    if (message == WM_MOUSEMOVE && hit.scrolled) {
        MSG waiting{};
        // Keeps a drag selection scrolling while the pointer rests outside the text, by posting
        // the same move again. If another mouse message waits, that one continues the work and no
        // copy is added.
        if (!PeekMessageA(&waiting, r->window, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)) {
            PostMessageA(r->window, WM_MOUSEMOVE, wparam, lparam);
        }
    }
    return 0;
}

// ---- Painting -------------------------------------------------------------------------------

void draw_part(MultiTextRecord* r, HDC dc, int index, int start, int end) {
    const char* text = slot(r, index);
    const int y = r->text.top + index * r->line_height;
    const int length = mw_mltext_line_length(r, r->first_line + index);
    end = std::min(end, length);
    if (start >= end) return;
    const int origin = right_justified(r) ? r->text.right + r->offset : r->text.left - r->offset;
    int x = origin + mw_mltext_extent(r, dc, text, start);
    if (right_justified(r)) x = origin - mw_mltext_extent(r, dc, text, length) + mw_mltext_extent(r, dc, text, end);
    if (asking(r)) {
        MtAskDraw ask{x, y, text, start, end, origin};
        // The hook gets the finished coordinates and the full slot; an answer other than -1 means
        // it has drawn the part.
        if (SendMessageA(r->window, MT_ASK_DRAW, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(&ask)) != -1) {
            return;
        }
    }
    if (word_wrap(r)) {
        int tab = r->tab_width;
        // The tab stops count from the line's origin and not from x, so a part drawn from the
        // middle of a line, such as the highlight, keeps its tabs aligned with the rest.
        TabbedTextOutA(dc, x, y, text + start, end - start, tab != 0 ? 1 : 0, &tab, origin);
    } else {
        TextOutA(dc, x, y, text + start, end - start);
    }
}

// The look of the grid's current cell, which a grid-cell editor shows; null
// for another control or when the grid gives none.
GridCellLook* grid_cell_look(const MultiTextRecord* r) {
    if ((r->flags & MT_GRID_EDITOR) == 0) return nullptr;
    const HWND grid = GetParent(r->window);
    if (grid == nullptr || wc_grid_node(grid) == nullptr) return nullptr;
    return wc_grid_cell_look(grid, GRIDTBLGetCurrentRow(grid), GRIDTBLGetCurrentColumn(grid));
}

// Draws in two passes: first the lines in normal colours, then the selected part over them in the
// system highlight colours.
void paint(MultiTextRecord* r, HDC dc, const RECT& update) {
    // Scrolled text runs past the text rectangle at the sides; the clip keeps it off the inset.
    IntersectClipRect(dc, r->text.left, r->text.top, r->text.right, r->text.bottom);
    HGDIOBJ old_font = r->font != nullptr ? SelectObject(dc, r->font) : nullptr;
    const HWND parent = GetParent(r->window);
    if ((r->flags & MT_GRID_EDITOR) != 0) {
        // The editor shows the grid's look of the cell it edits.
        if (GridCellLook* look = grid_cell_look(r)) {
            wc_palette_select(dc);
            SetTextColor(dc, look->text_colour);
            SetBkColor(dc, look->back_colour);
            SetBkMode(dc, OPAQUE);
            // A look that asks for its brush to be deleted hands it over with the call. Painting
            // has no use for the brush, so it is deleted here.
            if (look->delete_brush != 0 && look->brush != nullptr) DeleteObject(look->brush);
        }
    } else if (parent != nullptr) {
        // The parent sets the text and background colours in dc while handling this message; the
        // brush it returns matters just for erasing.
        SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(r->window));
    }
    Span s = selection(r);
    const int first = r->first_line, v = r->visible_lines;
    bool empty = s.start_line == s.end_line && s.start_column == s.end_column;
    // A selection wholly outside the view counts as empty, so the visible lines are drawn
    // normally.
    if (s.end_line < first || s.start_line >= first + v) empty = true;
    const int sl = s.start_line - first, el = s.end_line - first;
    SetTextAlign(dc, right_justified(r) ? TA_RIGHT : TA_LEFT);
    for (int index = 0; index < v; ++index) {
        // Lines strictly inside the selection are left to the second pass, which draws them in
        // full, so they do not flash in normal colours. The first and last selected lines are
        // drawn in both passes, as they may be partly selected.
        if (!empty && index > sl && index < el) continue;
        RECT box{r->text.left, r->text.top + index * r->line_height, r->text.right,
                 r->text.top + (index + 1) * r->line_height};
        RECT meet{};
        if (!IntersectRect(&meet, &box, &update)) continue;
        draw_part(r, dc, index, 0, r->line_width);
    }
    if (!empty && (sl < 0 || mw_mltext_line_length(r, s.start_line) > 0)) {
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        SetBkMode(dc, OPAQUE);
        // sl and el may lie outside the view when the selection does; such an end matches no slot,
        // and the visible lines are then highlighted up to their full width.
        for (int index = std::max(sl, 0); index <= std::min(el, v - 1); ++index) {
            const int start = index == sl ? s.start_column : 0;
            const int end = index == el ? s.end_column : r->line_width;
            draw_part(r, dc, index, start, end);
        }
    }
    if (old_font != nullptr) SelectObject(dc, old_font);
}

// ---- Replacing and reloading ----------------------------------------------------------------

void replace_in_lines(MultiTextRecord* r, const char* text) {
    const Span sel = selection(r);
    const int w = r->line_width;
    const int v = r->visible_lines;
    const int block = v * w;
    int s = (sel.start_line - r->first_line) * w + sel.start_column;
    const int e = (sel.end_line - r->first_line) * w + sel.end_column;
    if (e < 0 || s >= block || w <= 0) return;
    int length = static_cast<int>(std::strlen(text));
    if (s < 0) {
        // A selection starting above the view has the first part of its replacement above it too:
        // with s = -30, 30 characters are skipped and the rest goes in at the top.
        const int skip = std::min(-s, length);
        text += skip;
        length -= skip;
        s = 0;
    }
    const int n = std::min(e, block) - s;
    std::string content(slot(r, 0), static_cast<size_t>(block));
    content.replace(static_cast<size_t>(s), static_cast<size_t>(n), text, static_cast<size_t>(length));
    const int difference = length - n;
    // Text pushed past the last slot is cut off, and a shortened run is filled up with blanks.
    content.resize(static_cast<size_t>(block), ' ');
    std::memcpy(slot(r, 0), content.data(), static_cast<size_t>(block));
    // Whole lines gained or lost change the line count: with width 20, a difference of -40 takes 2
    // lines off and -3 takes off none.
    r->last_line += difference / w;
    if (difference < 0) {
        // After a shortening, the bottom slots have lost their text and are fetched again. With 10
        // lines of 20 and a difference of -3, the loop starts at slot 197 / 20 = 9.
        for (int k = (block + difference) / w; k < v; ++k) fill_slot(r, k, r->first_line + k);
    }
    if (difference != 0 && sel.start_line != sel.end_line) {
        const int from = std::max(sel.end_line - r->first_line + 1, 0);
        if (from < v) {
            // The lines below the selection have shifted and need painting; the selected lines
            // themselves are invalidated by replace_selection.
            RECT below{r->text.left, r->text.top + from * r->line_height, r->text.right, r->text.bottom};
            InvalidateRect(r->window, &below, TRUE);
        }
    }
}

// Null text acts as an empty one and deletes the selection. The span is saved first and repainted
// after the edit, to the line's end, because what follows the replacement moves. The selection
// then collapses to the anchor.
void replace_selection(MultiTextRecord* r, const char* text) {
    if (text == nullptr) text = "";
    const Span sel = selection(r);
    if (word_wrap(r)) {
        wc_wrap_replace(r, text);
    } else {
        replace_in_lines(r, text);
    }
    repaint_span(r, sel, false, true);
    r->caret_line = r->anchor_line;
    r->caret_column = r->anchor_column;
    vertical_refit(r);
    vertical_thumb(r);
    if (word_wrap(r)) SendMessageA(r->window, MT_SHOW_CARET, 0, 0);
}

// Fetches the lines from the given one to the bottom of the view again and puts them in through
// EM_REPLACESEL. This moves the anchor and the caret, so an earlier selection is lost.
void reload(MultiTextRecord* r, int line) {
    const int count = r->first_line + r->visible_lines - line;
    if (count <= 0) return;
    std::string text;
    try {
        std::vector<char> buffer(static_cast<size_t>(r->line_width) + 1);
        for (int k = 0; k < count; ++k) {
            std::fill(buffer.begin(), buffer.end(), ' ');
            call_line(r, line + k, buffer.data());
            for (int c = 0; c < r->line_width; ++c) {
                const char ch = buffer[static_cast<size_t>(c)];
                // The text is handed on as a terminated string, so a zero byte from the callback
                // would cut off the lines behind it; it becomes a blank.
                text += ch == '\0' ? ' ' : ch;
            }
        }
    } catch (const std::bad_alloc&) {
        return;  // the lines are not reloaded; the line count still changes
    }
    const int last = r->last_line;
    SendMessageA(r->window, MT_SET_ANCHOR, 0, line);
    SendMessageA(r->window, MT_SET_CARET, 0, line + count);
    SendMessageA(r->window, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The replacement may have changed the line count, but here just existing text was refreshed.
    // lines_changed adds the real change afterwards.
    if (!word_wrap(r)) r->last_line = last;
}

void lines_changed(MultiTextRecord* r, int line, int count) {
    const int f = r->first_line, v = r->visible_lines;
    const int last_removed = line - count - 1;
    if ((count > 0 && line < f) || (count < 0 && last_removed < f)) {
        commit(r, std::max(f + count, 0), r->offset);
    } else if (line >= f) {
        if (line < f + v) reload(r, line);
    } else {
        // The change starts above the view and reaches into it, so the view is filled again from
        // its first line.
        reload(r, f);
    }
    r->last_line += count;
    vertical_refit(r);
    if (count != 0) vertical_thumb(r);
}

// Lays the text out by line width alone, without looking for line breaks, and cuts it at what the
// visible slots hold. Word-wrap controls and controls without slots ignore it.
void set_text(MultiTextRecord* r, const char* text) {
    if (word_wrap(r) || r->visible_lines <= 0 || r->lines.empty()) return;
    if (text == nullptr) text = "";
    const size_t room = static_cast<size_t>(r->line_width) * static_cast<size_t>(r->visible_lines);
    const size_t length = std::min(std::strlen(text), room);
    std::memset(r->lines.data(), ' ', room);
    std::memcpy(r->lines.data(), text, length);
    r->caret_line = r->anchor_line;
    r->caret_column = r->anchor_column;
    r->last_line = multi_line(r) && r->line_width > 0 ? static_cast<int>(length) / r->line_width : 0;
    horizontal_refit(r);
    vertical_refit(r);
    commit(r, 0, 0);
    InvalidateRect(r->window, nullptr, TRUE);
}

// ---- Positions set and read -----------------------------------------------------------------

void set_position(MultiTextRecord* r, bool anchor, WPARAM wparam, LPARAM lparam) {
    int line = 0, column = 0;
    if (word_wrap(r)) {
        const int offset = static_cast<int>(wparam);
        line = line_of_offset(r, offset);
        column = offset - mltext_line_start(r, line);
    } else {
        column = static_cast<int>(wparam);
        line = static_cast<int>(lparam);
    }
    column = std::clamp(column, 0, std::max(r->line_width, 0));
    // A line outside the text means its end, in both directions. EM_SETSEL and reload can
    // therefore name a line beyond the last one.
    if (line < 0 || line > r->last_line) {
        line = r->last_line;
        column = r->line_width;
    }
    if (anchor) {
        // Setting the anchor invalidates the old span before the change, and setting the caret the
        // new span after it. Setting the anchor first and then the caret thus clears the old
        // highlight and draws the new one.
        repaint_span(r, selection(r), true, false);
        r->anchor_line = line;
        r->anchor_column = column;
    } else {
        r->caret_line = line;
        r->caret_column = column;
        repaint_span(r, selection(r), true, false);
    }
}

// Joins the lines without separators and returns the number of bytes written, the terminator
// included: a longer text with size 10 gives 9 characters and the answer 10.
LRESULT get_text(MultiTextRecord* r, int size, char* buffer) {
    if (size <= 0) return -1;
    int copied = 0;
    std::vector<char> scratch;
    for (int line = 0; line <= r->last_line && copied < size - 1; ++line) {
        const char* text = mw_mltext_line_text(r, line, scratch);
        const int length = mw_mltext_line_length(r, line);
        const int take = std::min(length, size - 1 - copied);
        std::memcpy(buffer + copied, text, static_cast<size_t>(take));
        copied += take;
    }
    buffer[copied] = '\0';
    return copied + 1;
}

LRESULT visible_columns(MultiTextRecord* r, int line) {
    std::vector<char> scratch;
    const char* text = mw_mltext_line_text(r, line, scratch);
    const int length = mw_mltext_line_length(r, line);
    MtFontDc dc(r);
    const int first = mw_mltext_char_at(r, dc.get(), r->offset, text, length);
    const int last = mw_mltext_char_at(r, dc.get(), r->offset + (r->text.right - r->text.left), text, length);
    // The column at the right edge goes in the high word and the one at the left edge in the low
    // word.
    return static_cast<LRESULT>((static_cast<uint32_t>(last) << 16) | (static_cast<uint32_t>(first) & 0xFFFF));
}

// ---- Scroll requests ------------------------------------------------------------------------

void vertical_scroll(MultiTextRecord* r, WPARAM wparam) {
    int line = r->first_line;
    switch (LOWORD(wparam)) {
        case SB_LINEUP: line -= 1; break;
        case SB_LINEDOWN: line += 1; break;
        // A page is one line less than the view, so with 10 visible lines it moves 9 and one line
        // stays as a guide.
        case SB_PAGEUP: line -= r->visible_lines - 1; break;
        case SB_PAGEDOWN: line += r->visible_lines - 1; break;
        case SB_TOP: line = 0; break;
        case SB_BOTTOM: line = largest_first_line(r); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: line = HIWORD(wparam) * r->divisor; break;
        default: return;
    }
    request_first_line(r, line);
}

void horizontal_scroll(MultiTextRecord* r, WPARAM wparam) {
    if (word_wrap(r)) return;
    const bool rj = right_justified(r);
    // The furthest offset by the estimated width: 80 columns of 8 pixels in a 400 pixel rectangle
    // give 240, and text that fits gives 0.
    const int largest = std::max(0, r->line_width * r->char_width + static_cast<int>(r->text.left - r->text.right));
    const int page = r->text.right - r->text.left - r->char_width;
    int offset = r->offset;
    // For right-justified text the offset counts from the right end, so scrolling left makes it
    // larger and the far left is the largest offset.
    const int sign = rj ? -1 : 1;
    switch (LOWORD(wparam)) {
        case SB_LINELEFT: offset -= sign * r->char_width; break;
        case SB_LINERIGHT: offset += sign * r->char_width; break;
        case SB_PAGELEFT: offset -= sign * page; break;
        case SB_PAGERIGHT: offset += sign * page; break;
        case SB_LEFT: offset = rj ? largest : 0; break;
        case SB_RIGHT: offset = rj ? 0 : largest; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: offset = sign * static_cast<short>(HIWORD(wparam)); break;
        default: return;
    }
    offset = std::clamp(offset, 0, largest);
    if (offset == r->offset) return;
    r->requested_offset = offset;
    SendMessageA(r->window, MT_APPLY_SCROLL, 0, 0);
}

void wheel(MultiTextRecord* r, WPARAM wparam) {
    const int delta = static_cast<short>(HIWORD(wparam));
    // Taller views scroll faster. With 10 visible lines a delta of -240 is two notches and moves 6
    // lines down; a positive delta moves up.
    const int step = r->visible_lines >= 4 ? 3 : r->visible_lines == 3 ? 2 : 1;
    request_first_line(r, r->first_line - (delta / kWheelDelta) * step);
}

// ---- Focus ----------------------------------------------------------------------------------

void focus_gained(MultiTextRecord* r) {
    // The caret takes the colours of the element the control shows.
    const FieldDriverRecord* field = mw_field_record_of_window(r->window);
    // A thread has one caret, so it is made when the focus arrives and destroyed when it leaves.
    // Its height is the line height; without a field record it gets no brush and colour 0.
    mw_caret_create(field != nullptr ? field->background.brushes[0] : nullptr,
                    field != nullptr ? field->background.descriptions[0].lbColor : 0, r->window,
                    2 * GetSystemMetrics(SM_CXBORDER), r->line_height);
    r->flags |= MT_FOCUS;
    if (r->caret_x <= 0) {
        // No position has been worked out yet, so the new caret stays hidden until show_caret
        // places it.
        r->flags |= MT_CARET_HIDDEN;
    } else {
        SetCaretPos(r->caret_x, r->caret_y);
        ShowCaret(r->window);
    }
}

void focus_lost(MultiTextRecord* r) {
    DestroyCaret();
    r->flags &= ~MT_FOCUS;
}

LRESULT create(HWND hwnd, LPARAM lparam) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    const auto* params = create != nullptr ? static_cast<const MultiTextCreate*>(create->lpCreateParams) : nullptr;
    void* memory = g_allocator(sizeof(MultiTextRecord));
    // An answer of -1 to WM_CREATE makes Windows destroy the window, so creation fails cleanly and
    // mltext_proc finds no record meanwhile.
    if (memory == nullptr) return -1;
    auto* r = new (memory) MultiTextRecord;
    r->window = hwnd;
    // The thumb position is divided by this, possibly before the first vertical_refit, so it must
    // not start at 0.
    r->divisor = 1;
    if (params != nullptr) {
        r->line_callback = params->line_callback;
        r->position_callback = params->position_callback;
        r->datum = params->datum;
        r->line_width = params->line_width;
        r->last_line = params->last_line;
        const uint32_t f = params->flags;
        // The creation flags have their own bit positions, so the two-bit scroll modes and the
        // single bits are moved across one at a time.
        r->flags |= ((f >> MT_CREATE_HSCROLL_SHIFT) & 3) << MT_HSCROLL_SHIFT;
        r->flags |= ((f >> MT_CREATE_VSCROLL_SHIFT) & 3) << MT_VSCROLL_SHIFT;
        if ((f & MT_CREATE_BIT0) != 0) r->flags |= MT_BIT0;
        if ((f & MT_CREATE_WORDWRAP) != 0) r->flags |= MT_WORDWRAP;
        if ((f & MT_CREATE_GRID_EDITOR) != 0) r->flags |= MT_GRID_EDITOR;
    }
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(r));
    return 0;
}

void destroy(HWND hwnd, MultiTextRecord* r) {
    // The word is cleared before the record goes, so messages that still arrive, such as
    // WM_NCDESTROY, take the default path. The destructor is called by hand because the record was
    // built in allocated memory.
    SetWindowLongPtrA(hwnd, 0, 0);
    r->~MultiTextRecord();
    std::free(r);
}

void erase(MultiTextRecord* r, HDC dc) {
    RECT client{};
    GetClientRect(r->window, &client);
    if ((r->flags & MT_GRID_EDITOR) != 0) {
        GridCellLook* look = grid_cell_look(r);
        // Without a brush the background stays as it is; WM_ERASEBKGND is still answered as
        // handled.
        if (look == nullptr || look->brush == nullptr) return;
        FillRect(dc, &client, look->brush);
        if (look->delete_brush != 0) DeleteObject(look->brush);
        return;
    }
    const HWND parent = GetParent(r->window);
    HBRUSH brush = nullptr;
    if (parent != nullptr) {
        brush = reinterpret_cast<HBRUSH>(
            SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(r->window)));
    }
    if (brush != nullptr) FillRect(dc, &client, brush);
}

// Whether the control is a widget on a tab card that is not shown.
bool mltext_on_hidden_card(HWND hwnd) {
    const ElementRecord* element = wc_window_element(hwnd);
    return element != nullptr && element->field != nullptr && tab_widget_is_hidden(&element->field->header) != 0;
}

LRESULT CALLBACK mltext_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) return create(hwnd, lparam);
    MultiTextRecord* r = mltext_record_of(hwnd);
    if (r == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    switch (message) {
        case WM_DESTROY: destroy(hwnd, r); return 0;
        case WM_SIZE: {
            RECT client{};
            GetClientRect(hwnd, &client);
            // A layout resets the view and the selection, so it is done just for a new text
            // rectangle or when no slots exist yet.
            if (text_rect_changed(r, client) || r->lines.empty()) layout(r);
            return 0;
        }
        case WM_SETFONT: {
            const auto font = reinterpret_cast<HFONT>(wparam);
            if (font != r->font) {
                r->font = font;
                layout(r);
            }
            if (lparam != 0) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case WM_GETFONT: return reinterpret_cast<LRESULT>(r->font);
        case WM_SETFOCUS: focus_gained(r); return 0;
        case WM_KILLFOCUS: focus_lost(r); return 0;
        case WM_SETTEXT: set_text(r, reinterpret_cast<const char*>(lparam)); return TRUE;
        case WM_GETTEXT: return get_text(r, static_cast<int>(wparam), reinterpret_cast<char*>(lparam));
        case WM_GETTEXTLENGTH:
            // The start of the line after the last one is the text's length. The other answer
            // counts two more characters for each line than get_text copies, so a buffer of that
            // size is large enough.
            if (word_wrap(r)) return mltext_line_start(r, r->last_line + 1);
            return static_cast<LRESULT>(r->line_width + 2) * (r->last_line + 1);
        case WM_PAINT: {
            // A waiting scroll is carried out before BeginPaint, so that the area it invalidates
            // belongs to this paint and the slots match the requested position.
            if (r->requested_first_line != r->first_line || r->requested_offset != r->offset) {
                SendMessageA(hwnd, MT_APPLY_SCROLL, 0, 0);
            }
            PAINTSTRUCT ps{};
            HDC dc = BeginPaint(hwnd, &ps);
            if (!IsRectEmpty(&ps.rcPaint)) paint(r, dc, ps.rcPaint);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: erase(r, reinterpret_cast<HDC>(wparam)); return 1;
        case WM_WINDOWPOSCHANGING:
            // A window moved or resized in the middle of a drag selection ends the drag, since the
            // pointer's place over the text no longer follows from the mouse.
            if (GetCapture() == hwnd) ReleaseCapture();
            break;
        case WM_NCHITTEST: mw_hover_window_set(hwnd); break;
        case WM_SETCURSOR:
            // A widget on a tab card that is not shown sets no cursor.
            if (mltext_on_hidden_card(hwnd)) return 0;
            break;
        case WM_NCRBUTTONDOWN: {
            // A right press on the border is a right press at that point.
            POINT p{static_cast<int16_t>(LOWORD(lparam)), static_cast<int16_t>(HIWORD(lparam))};
            ScreenToClient(hwnd, &p);
            WPARAM keys = MK_RBUTTON;
            if (GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
            if (GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
            wc_widget_mouse(mw_form_record_of_window(mw_widget_form_window(hwnd)), mw_field_record_of_window(hwnd), hwnd,
                            WM_RBUTTONDOWN, keys, p.x, p.y);
            return 0;
        }
        case EM_GETSEL: {
            const Span s = selection(r);
            const int32_t start = text_offset(r, s.start_line, s.start_column);
            const int32_t end = text_offset(r, s.end_line, s.end_column);
            if (wparam != 0) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(start);
            if (lparam != 0) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(end);
            return static_cast<LRESULT>((static_cast<uint32_t>(end) << 16) | (static_cast<uint32_t>(start) & 0xFFFF));
        }
        case EM_SETSEL: {
            auto start = static_cast<int>(wparam), end = static_cast<int>(lparam);
            // As the edit control: a start of -1 only drops the selection, an
            // end of -1 is the end of the text.
            if (start < 0) {
                r->anchor_line = r->caret_line;
                r->anchor_column = r->caret_column;
                InvalidateRect(hwnd, nullptr, TRUE);
                return 0;
            }
            // Without word wrap an end of -1 is sent as the last line's full width, a position at
            // the line's end that the division below could not express.
            if (end < 0 && !word_wrap(r) && r->line_width > 0) {
                SendMessageA(hwnd, MT_SET_ANCHOR, static_cast<WPARAM>(start % r->line_width), start / r->line_width);
                SendMessageA(hwnd, MT_SET_CARET, static_cast<WPARAM>(r->line_width), r->last_line);
                return 0;
            }
            if (end < 0) end = static_cast<int>(mltext_line_start(r, r->last_line + 1));
            if (word_wrap(r) || r->line_width <= 0) {
                SendMessageA(hwnd, MT_SET_ANCHOR, static_cast<WPARAM>(start), 0);
                SendMessageA(hwnd, MT_SET_CARET, static_cast<WPARAM>(end), 0);
            } else {
                SendMessageA(hwnd, MT_SET_ANCHOR, static_cast<WPARAM>(start % r->line_width), start / r->line_width);
                SendMessageA(hwnd, MT_SET_CARET, static_cast<WPARAM>(end % r->line_width), end / r->line_width);
            }
            return 0;
        }
        case EM_GETRECT:
            if (lparam != 0) *reinterpret_cast<RECT*>(lparam) = r->text;
            return 0;
        case EM_LINESCROLL:
            // Ignored while a mouse selection is running, which does its own scrolling; the answer
            // is 1 all the same. Just the vertical amount is used.
            if (GetCapture() != hwnd) request_first_line(r, r->first_line + static_cast<int>(lparam));
            return 1;
        case EM_SCROLLCARET: apply_scroll(r); return 0;
        case EM_GETLINECOUNT: return r->last_line + 1;
        case EM_LINEINDEX: {
            int line = static_cast<int>(wparam);
            // A negative line stands for the caret's line.
            if (line < 0) line = r->caret_line;
            if (line > r->last_line) return -1;
            return mltext_line_start(r, line);
        }
        case EM_LINELENGTH:
            if (!word_wrap(r)) return r->line_width;
            // The message gives a character offset and not a line number, so the line is looked up
            // first.
            return mw_mltext_line_length(r, line_of_offset(r, static_cast<int>(wparam)));
        case EM_REPLACESEL: replace_selection(r, reinterpret_cast<const char*>(lparam)); return 0;
        case EM_LINEFROMCHAR: return line_of_offset(r, static_cast<int>(wparam));
        case EM_GETFIRSTVISIBLELINE: return r->first_line;
        case WM_VSCROLL: vertical_scroll(r, wparam); return 0;
        case WM_HSCROLL: horizontal_scroll(r, wparam); return 0;
        case WM_MOUSEWHEEL: wheel(r, wparam); return 0;
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK: return mouse(r, message, wparam, lparam);
        case MT_SET_LINE_WIDTH:
            // With word wrap the layout works out the line width from the font, so a width set
            // from outside is ignored.
            if (!word_wrap(r) && static_cast<int>(wparam) != r->line_width) {
                r->line_width = static_cast<int>(wparam);
                layout(r);
            }
            return 0;
        case MT_SET_ANCHOR: set_position(r, true, wparam, lparam); return 0;
        case MT_SET_CARET: set_position(r, false, wparam, lparam); return 0;
        case MT_GET_ANCHOR:
        case MT_GET_CARET: {
            const bool anchor = message == MT_GET_ANCHOR;
            const int line = anchor ? r->anchor_line : r->caret_line;
            const int column = anchor ? r->anchor_column : r->caret_column;
            auto* out = reinterpret_cast<int32_t*>(lparam);
            // Answers in the form set_position takes: with word wrap one offset and a line of 0,
            // otherwise the column as the answer and the line through lparam.
            if (word_wrap(r)) {
                if (out != nullptr) *out = 0;
                return text_offset(r, line, column);
            }
            if (out != nullptr) *out = line;
            return column;
        }
        case MT_SHOW_CARET: show_caret(r); return 0;
        case MT_LINES_CHANGED: lines_changed(r, static_cast<int>(wparam), static_cast<int>(lparam)); return 0;
        case MT_VISIBLE_COLUMNS: return visible_columns(r, static_cast<int>(wparam));
        case MT_APPLY_SCROLL: apply_scroll(r); return 0;
        case MT_ASK_CHAR_AT:
        case 1290:
        case MT_ASK_EXTENT:
        case MT_ASK_DRAW:
        case MT_ASK_REPAINT:
        // The control's own answer to the questions it sends itself is -1, meaning not answered;
        // the sender then does the work its usual way. A hook gives a different answer to take
        // over.
        case MT_ASK_MIRROR: return -1;
        default: break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

int wc_mltext_register(HINSTANCE instance) {
    WNDCLASSA text{};
    // Without this style Windows sends a second press instead of WM_LBUTTONDBLCLK, and words could
    // not be selected by a double click.
    text.style = CS_DBLCLKS;
    text.lpfnWndProc = mltext_proc;
    text.cbWndExtra = sizeof(LONG_PTR);  // one word: the state record
    text.hInstance = instance;
    text.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    text.lpszClassName = kClassName;
    return RegisterClassA(&text) != 0 ? 1 : 0;
}

void wc_mltext_unregister(HINSTANCE instance) { UnregisterClassA(kClassName, instance); }

int wc_mltext_margin() { return kMltextMargin; }

MultiTextRecord* wc_mltext_record(HWND window) {
    char name[32] = {0};
    if (window == nullptr || GetClassNameA(window, name, sizeof name) == 0) return nullptr;
    // The class name is checked first because the extra word of another class would hold something
    // else than this record.
    if (std::strcmp(name, kClassName) != 0) return nullptr;
    return mltext_record_of(window);
}

void mw_mltext_allocator_set(MwRecordAllocator allocator) { g_allocator = allocator != nullptr ? allocator : std::malloc; }

// Answers -1 for a window of another class and where the position callback moves the point, as no
// character the cursor may take lies there. Since it uses hit_test, a point above or below the
// text may scroll the control.
int wc_mltext_char_from_point(HWND window, LPARAM point) {
    MultiTextRecord* r = wc_mltext_record(window);
    if (r == nullptr) return -1;
    const Hit hit = hit_test(r, GET_X_LPARAM(point), GET_Y_LPARAM(point));
    int line = hit.line, column = hit.column;
    if (r->position_callback != nullptr) {
        r->position_callback(r->datum, &line, &column);
        if (line != hit.line || column != hit.column) return -1;
    }
    return text_offset(r, line, column);
}

// Selects the control's font for as long as the object lives, so measurements match what is
// painted. Callers must check for a null device context.
MtFontDc::MtFontDc(MultiTextRecord* r, bool display) : window_(r->window), display_(display) {
    dc_ = display ? wc_display_dc(r->window) : GetDC(r->window);
    if (dc_ != nullptr && r->font != nullptr) old_ = SelectObject(dc_, r->font);
}

MtFontDc::~MtFontDc() {
    if (dc_ == nullptr) return;
    // The old font goes back before the device context is given up, so that the control's font is
    // no longer selected in it and can be deleted by its owner.
    if (old_ != nullptr) SelectObject(dc_, old_);
    if (display_) {
        DeleteDC(dc_);
    } else {
        ReleaseDC(window_, dc_);
    }
}

// Measures the first count characters, tabs included. Drawing, caret placement and the conversions
// between pixels and columns share it, so a hook's answer affects them alike.
int mw_mltext_extent(MultiTextRecord* r, HDC dc, const char* text, int count) {
    if (asking(r)) {
        MtAskExtent ask{text, count};
        const LRESULT answer =
            SendMessageA(r->window, MT_ASK_EXTENT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(&ask));
        if (answer != -1) return static_cast<int>(answer);
    }
    return own_extent(r, dc, text, count);
}

// The counterpart of mw_mltext_extent: it turns a pixel distance from the line's start into a
// column. The hook's question does not carry the count, so hit_test limits the answer to the
// line's length itself.
int mw_mltext_char_at(MultiTextRecord* r, HDC dc, int x, const char* text, int count) {
    if (asking(r)) {
        MtAskCharAt ask{text, x};
        const LRESULT answer =
            SendMessageA(r->window, MT_ASK_CHAR_AT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(&ask));
        if (answer != -1) return static_cast<int>(answer);
    }
    return wc_text_char_at(dc, x, text, count, r->tab_width);
}

int mw_mltext_line_length(const MultiTextRecord* r, int line) {
    if (!word_wrap(r)) return r->line_width;
    // A line needs the next entry of the table for its end, so the table must hold one more entry
    // than there are lines. Offsets 0, 12, 30 give lengths 12 and 18.
    if (line < 0 || line > r->last_line || line + 1 >= static_cast<int>(r->line_offsets.size())) return 0;
    // Capped at the line width, since no more characters of a line fit in its slot.
    return std::min(r->line_offsets[line + 1] - r->line_offsets[line], r->line_width);
}

// Returns the slot of a visible line or fetches another line into scratch. The pointer holds until
// the slots are shifted or refilled or scratch changes, and the text must be read by
// mw_mltext_line_length, as a slot has no terminator.
const char* mw_mltext_line_text(MultiTextRecord* r, int line, std::vector<char>& scratch) {
    const int index = line - r->first_line;
    if (index >= 0 && index < r->visible_lines && !r->lines.empty()) return slot(r, index);
    scratch.assign(static_cast<size_t>(std::max(r->line_width, 0)) + 1, ' ');
    call_line(r, line, scratch.data());
    return scratch.data();
}
