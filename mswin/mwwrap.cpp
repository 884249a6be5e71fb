// Word wrapping of the driver's text control (see mwwrap.h).
#include "mswin/mwwrap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "mswin/mwfield.h"
#include "mswin/mwmltext.h"
#include "pi/piarray.h"
#include "pi/pidisplay.h"
#include "pi/piedit.h"
#include "pi/xifield.h"

namespace {

bool separator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

ElementRecord* wrap_element_of(const MultiTextRecord* r) {
    auto* display = static_cast<PiFieldDisplay*>(r->datum);
    return display != nullptr ? pi_display_elem(display) : nullptr;
}

// Up to count characters of the value from offset (copied: the layer's
// buffer is shared); empty when the text has ended or cannot be read.
std::vector<char> read_value(const MultiTextRecord* r, int offset, int count) {
    ElementRecord* element = wrap_element_of(r);
    if (element == nullptr || count <= 0 || offset < 0) return {};
    // In and out: the wanted count goes in and the available count comes back. The copy takes the
    // smaller of the two, so a caller never gets more than it asked for.
    int length = count;
    const char* text = xi_elem_occurrence_text(element, offset, &length);
    if (text == nullptr || length <= 0) return {};
    return std::vector<char>(text, text + std::min(length, count));
}


// The control whose widget shows an element: found through the field
// window record of its display. A widget that shows the whole array belongs
// to the array's first display.
HWND widget_of_display(PiFieldDisplay* display) {
    // Without this step the other displays of a whole-array widget would be looked up by their own
    // records instead of the one that holds the window.
    if (display != nullptr && display->array != nullptr && pi_display_is_whole_array(display) != 0 &&
        display->array->displays != nullptr)
        display = &display->array->displays[0];
    const FieldDriverRecord* record = display != nullptr ? mw_field_record(display) : nullptr;
    return record != nullptr ? record->window : nullptr;
}
HWND widget_of_element(ElementRecord* element) {
    return element != nullptr ? widget_of_display(pi_elem_display(element)) : nullptr;
}

// Null also for a text control without MT_WORDWRAP, whose line_offsets must not be used as wrapped
// lines; the callers turn it into -2.
MultiTextRecord* wrapped(HWND control) {
    MultiTextRecord* r = wc_mltext_record(control);
    if (r == nullptr || (r->flags & MT_WORDWRAP) == 0) return nullptr;
    return r;
}

int wrap_line_start(const MultiTextRecord* r, int line) {
    if (r->line_offsets.empty()) return 0;
    const size_t index = std::clamp(line, 0, static_cast<int>(r->line_offsets.size()) - 1);
    return r->line_offsets[index];
}

// Rows count from the top of the window, so row 0 shows first_line. The range must stay within
// visible_lines, because the slots lie one after another in r->lines, line_width characters each.
void refill_rows(MultiTextRecord* r, int from, int to, bool invalidate) {
    for (int row = from; row < to; ++row) {
        char* slot = r->lines.data() + static_cast<size_t>(row) * static_cast<size_t>(r->line_width);
        wc_wrap_line_fill(r, r->first_line + row, slot, r->line_width);
    }
    if (invalidate && from < to) {
        RECT rows{r->text.left, r->text.top + from * r->line_height, r->text.right, r->text.top + to * r->line_height};
        InvalidateRect(r->window, &rows, TRUE);
    }
}

}  // namespace

// The slot is blanked first, so a shorter line or one past the end wipes what the row held before.
// It gets no terminating null. For "ab \n" and width 10 the answer is 3: the newline goes, the
// trailing blank stays.
int wc_wrap_line_fill(void* record, int line, char* slot, int width) {
    auto* r = static_cast<MultiTextRecord*>(record);
    if (slot == nullptr || width <= 0) return 0;
    std::memset(slot, ' ', static_cast<size_t>(width));
    // The entry after the line is needed as its end, hence the test on line + 1.
    if (r == nullptr || line < 0 || line > r->last_line || line + 1 >= static_cast<int>(r->line_offsets.size())) {
        return 0;
    }
    const int start = r->line_offsets[line];
    const std::vector<char> text = read_value(r, start, r->line_offsets[line + 1] - start);
    int length = static_cast<int>(text.size());
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\0')) --length;
    length = std::min(length, width);
    if (length > 0) std::memcpy(slot, text.data(), static_cast<size_t>(length));
    return length;
}

// Answers how many characters the line consumes, trying the longest piece first and dropping one
// word per round. With 10-pixel characters and a width of 70, "one two three" fails at 13
// characters, then "two" ends at index 6, 7 characters fit and the answer is 8: the blank after
// the break belongs to this line although it hangs over the edge.
int wc_wrap_line_length(MultiTextRecord* r, HDC dc, const char* text, int available) {
    if (available <= 0) return 0;
    const int width = r->text.right - r->text.left;
    const char* line_end = static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(available)));
    // The newline is part of its line, so the next line starts behind it.
    int end = line_end != nullptr ? static_cast<int>(line_end - text) : available - 1;
    int blanks = 0;
    int tried = end + 1;
    for (;;) {
        tried = end + 1;
        if (mw_mltext_extent(r, dc, text, tried) <= width) return std::min(tried + blanks, r->line_width);
        int k = end - 1;
        while (k >= 0 && !separator(text[k])) --k;
        // No separator is left, so the first word alone is too wide; the cut below then works by
        // characters. The same happens further down when only leading blanks remain.
        if (k < 0) break;
        blanks = 0;
        while (k >= 0 && separator(text[k])) {
            ++blanks;
            --k;
        }
        if (k < 0) break;
        end = k;
    }
    int count = tried;
    while (count > 1 && (count > r->line_width || mw_mltext_extent(r, dc, text, count) > width)) --count;
    // At least one character is consumed even if none fits, otherwise the loop in wc_wrap_lines
    // would not advance.
    return std::max(count, 1);
}

// With text given, the element's value must already contain the replacement while line_offsets,
// anchor and caret still describe the state before it; the old offsets are mapped to the new value
// from these. With null text everything from the restart line on is wrapped anew. The answer is
// the last line whose row needs refilling, which can lie past the new last line.
int wc_wrap_lines(MultiTextRecord* r, int from_line, const char* text) {
    std::vector<int32_t>& old = r->line_offsets;
    // An empty text still has one line, starting and ending at 0.
    if (old.empty()) old.assign(2, 0);
    const int old_last = r->last_line;
    // Wrapping restarts one line early, because a change at the start of a line can let its first
    // word fit on the line above.
    const int restart = std::clamp(from_line > 0 ? from_line - 1 : 0, 0, static_cast<int>(old.size()) - 1);
    int s = 0, n = 0, delta = 0;
    const bool replacing = text != nullptr;
    if (replacing) {
        const bool anchor_first = r->anchor_line < r->caret_line ||
                                  (r->anchor_line == r->caret_line && r->anchor_column <= r->caret_column);
        const int sl = anchor_first ? r->anchor_line : r->caret_line;
        const int sc = anchor_first ? r->anchor_column : r->caret_column;
        const int el = anchor_first ? r->caret_line : r->anchor_line;
        const int ec = anchor_first ? r->caret_column : r->anchor_column;
        s = wrap_line_start(r, sl) + sc;
        const int e = wrap_line_start(r, el) + ec;
        n = static_cast<int>(std::strlen(text));
        // Replacing offsets 10 to 14 with "ab" gives s = 10, n = 2 and delta = -2, so a line that
        // started at 20 now starts at 18.
        delta = n - (e - s);
    }
    std::vector<int32_t> fresh{old[static_cast<size_t>(restart)]};
    int running = fresh.front();
    int synced_at = -1;  // the old line whose start met a new one
    size_t walk = static_cast<size_t>(restart) + 1;
    MtFontDc dc(r);
    // When the offsets cannot grow, wrapping stops at the lines made so far.
    try {
        for (;;) {
            // One character more than a slot holds is read; an empty chunk marks the end of the
            // text.
            const std::vector<char> chunk = read_value(r, running, r->line_width + 1);
            if (chunk.empty()) break;
            running += wc_wrap_line_length(r, dc.get(), chunk.data(), static_cast<int>(chunk.size()));
            fresh.push_back(running);
            // Old and new starts can be compared only behind the inserted text, where they differ
            // by exactly delta.
            if (!replacing || running <= s + n) continue;
            while (walk < static_cast<size_t>(old_last) + 1 && old[walk] + delta < running) ++walk;
            // Once a new start meets a shifted old one, the remaining text is the same and wraps
            // the same, so the old starts are taken over plus delta without measuring. Since both
            // lists ascend, walk never has to go back.
            if (walk < static_cast<size_t>(old_last) + 1 && old[walk] + delta == running) {
                synced_at = static_cast<int>(walk);
                for (size_t k = walk + 1; k < static_cast<size_t>(old_last) + 2 && k < old.size(); ++k) {
                    fresh.push_back(old[k] + delta);
                }
                break;
            }
        }
    } catch (const std::bad_alloc&) {
    }
    const int produced = static_cast<int>(fresh.size()) - 1;
    int last = restart + std::max(produced, 1) - 1;
    // Nothing was left to wrap: the restart line stays as an empty line and needs its closing
    // entry.
    if (produced == 0) fresh.push_back(running);
    const int end_offset = fresh.back();
    if (end_offset > 0) {
        const std::vector<char> before = read_value(r, end_offset - 1, 1);
        if (!before.empty() && before[0] == '\n') {
            fresh.push_back(end_offset);
            ++last;
        }
    }
    old.resize(static_cast<size_t>(restart));
    old.insert(old.end(), fresh.begin(), fresh.end());
    r->last_line = last;
    int answer = last;
    // Where the synced line now stands. With restart 2, synced_at 5 and old_last 8, four entries
    // were copied; if three lines were wrapped, produced is 7 and the index is 2 + (7 - 4) = 5.
    // The line kept its number, so the rows below it need no refill.
    const int new_index = synced_at >= 0 ? restart + (produced - (old_last + 1 - synced_at)) : -1;
    if (synced_at >= 0 && new_index == synced_at) answer = synced_at;
    // With fewer lines than before, the answer reaches to the old last line so that the vacated
    // rows are blanked.
    if (answer == last && last < old_last) answer = old_last;
    return answer;
}

// Used without a known change: the old offsets are dropped and the visible rows refilled, but
// nothing is invalidated. A text area without width is left with no offsets, for which
// wrap_line_start answers 0.
void wc_wrap_rebuild(MultiTextRecord* r) {
    r->line_offsets.clear();
    r->last_line = 0;
    if (r->text.right - r->text.left <= 0) return;
    wc_wrap_lines(r, 0, nullptr);
    refill_rows(r, 0, r->visible_lines, false);
}

void wc_wrap_replace(MultiTextRecord* r, const char* text) {
    const int first = r->first_line;
    const bool anchor_first = r->anchor_line < r->caret_line ||
                              (r->anchor_line == r->caret_line && r->anchor_column <= r->caret_column);
    const int a = anchor_first ? r->anchor_line : r->caret_line;
    // Read before wc_wrap_lines overwrites the offsets; a different start afterwards shows that
    // the line above gained or lost words and must be refilled too.
    const int a_start = wrap_line_start(r, a);
    const int b = std::max(wc_wrap_lines(r, a, text), a);
    const int refresh = wrap_line_start(r, a) != a_start ? a - 1 : a;
    const int from = std::max(0, refresh - first);
    // Clipped to the window: with first 10, refresh 12, b 15 and 5 visible lines, rows 2 to 4 are
    // refilled. If a single line is affected, its row is refilled without being invalidated.
    const int to = std::min(b - first + 1, r->visible_lines);
    refill_rows(r, from, to, refresh != b);
}

int mw_wrap_line_bounds_of(HWND control, int flag, int offset, int* start, int* end) {
    MultiTextRecord* r = wrapped(control);
    if (r == nullptr) return -2;
    const int line = static_cast<int>(SendMessageA(control, EM_LINEFROMCHAR, static_cast<WPARAM>(offset), 0));
    int line_begin = wrap_line_start(r, line);
    int line_finish = wrap_line_start(r, line + 1);
    // The end is the start of the next line, so it counts the blanks and the newline at the break.
    // A non-zero flag takes off one space at most: "one two " from 0 ends at 7 instead of 8.
    if (flag != 0 && line_finish > line_begin) {
        const std::vector<char> before = read_value(r, line_finish - 1, 1);
        if (!before.empty() && before[0] == ' ') --line_finish;
    }
    if (start != nullptr) *start = line_begin;
    if (end != nullptr) *end = line_finish;
    return 0;
}

int mw_wrap_offset_lines_away_of(HWND control, int from_first_visible, int line_delta, int offset, int* out) {
    MultiTextRecord* r = wrapped(control);
    if (r == nullptr) return -2;
    // With from_first_visible set, offset is ignored and the move starts at column 0 of the top
    // visible line.
    int line = r->first_line, column = 0;
    if (from_first_visible == 0) {
        line = static_cast<int>(SendMessageA(control, EM_LINEFROMCHAR, static_cast<WPARAM>(offset), 0));
        column = offset - wrap_line_start(r, line);
    }
    std::vector<char> scratch;
    MtFontDc dc(r);
    const char* text = mw_mltext_line_text(r, line, scratch);
    // The move keeps the pixel position, not the column, as characters may differ in width. It
    // must be measured before scratch is reused for the target line.
    const int x = mw_mltext_extent(r, dc.get(), text, std::min(column, mw_mltext_line_length(r, line)));
    const int target = std::clamp(line + line_delta, 0, r->last_line);
    const int length = wrap_line_start(r, target + 1) - wrap_line_start(r, target);
    const char* target_text = mw_mltext_line_text(r, target, scratch);
    int target_column = mw_mltext_char_at(r, dc.get(), x, target_text, std::min(length, r->line_width));
    // An offset equal to the length would already be the start of the next line, so the last
    // character is taken: for a line starting at 20 with length 6, the answer is 25 at most.
    if (target_column >= length) target_column = length <= 1 ? 0 : length - 1;
    if (out != nullptr) *out = wrap_line_start(r, target) + target_column;
    return 0;
}

int wc_field_text_replace(void* record) {
    const auto* replace = static_cast<const PiTextReplace*>(record);
    const HWND control = replace != nullptr ? widget_of_display(replace->display) : nullptr;
    if (control == nullptr) return -2;
    // The anchor and the caret must be set first, since EM_REPLACESEL works on the selection they
    // span. Null text is sent as an empty string, which deletes the range. The answer 0 means only
    // that the messages were sent.
    SendMessageA(control, MT_SET_ANCHOR, static_cast<WPARAM>(replace->first), 0);
    SendMessageA(control, MT_SET_CARET, static_cast<WPARAM>(replace->end), 0);
    SendMessageA(control, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(replace->text != nullptr ? replace->text : ""));
    return 0;
}

// On -2 the record's line_start and line_end keep their former values.
int wc_wrap_line_bounds(int flag, void* record) {
    auto* bounds = static_cast<PiWrapLineBounds*>(record);
    if (bounds == nullptr) return -2;
    return mw_wrap_line_bounds_of(widget_of_element(bounds->element), flag, bounds->offset, &bounds->line_start,
                                  &bounds->line_end);
}

// The flag is passed on as from_first_visible, so a non-zero value makes the record's offset
// irrelevant. result is written only when the answer is 0.
int wc_wrap_offset_lines_away(int flag, void* record) {
    auto* request = static_cast<PiWrapLineRequest*>(record);
    if (request == nullptr) return -2;
    return mw_wrap_offset_lines_away_of(widget_of_element(request->element), flag, request->lines, request->offset,
                                        &request->result);
}
