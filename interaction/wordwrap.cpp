// Word-wrapped fields: the wrap buffer, the line formatter, reflow, offsets
// and positions, editing at the cursor and the scroll method.
#include "interaction/wordwrap.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "foundation/errmsg.h"
#include "foundation/textutil.h"
#include "interaction/cursormove.h"
#include "interaction/dirty.h"
#include "interaction/fieldnav.h"
#include "interaction/keyhandler.h"
#include "interaction/keysource.h"
#include "interaction/scrlpos.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "sm_checks.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_msg.h"
#include "zel/ufncall.h"

namespace {

// Tab stops are counted from the start of the line, not of the text: a tab at position 3 fills
// positions 3 to 7, one at position 8 fills 8 to 15.
constexpr int kTabStop = 8;
// Size of the fixed arrays of a layout. A wider field wraps at 255 positions, and line_show leaves
// the rest of its element blank.
constexpr int kMaxWidth = 255;

// One laid-out line.
struct WordwrapLayout {
    int width = 0;                 // positions of the line (the field's data length)
    char text[kMaxWidth] = {};
    // Text characters a position stands for, 0 or 1. A tab has 1 at its first position and 0 at
    // the others, so the sum of the widths left of a column is that column's offset within the
    // line.
    uint8_t widths[kMaxWidth] = {};
    // What a position holds, by WW_CLASS_ value. The cursor routines use it to tell places in the
    // text from positions that merely look blank.
    uint8_t classes[kMaxWidth] = {};
    // Includes a line end and the blank the line breaks after, so the next line starts at this
    // line's offset plus consumed.
    int consumed = 0;              // text characters the line takes
    bool end = false;              // the text ends on this line
};

// At least 1, so that a line takes a character whenever text is left and the loops over the lines
// make progress.
int wordwrap_line_width(const FieldRecord* field) { return std::clamp(fld_display_length(field), 1, kMaxWidth); }

FieldRecord* wordwrap_field_of(const WrapBuffer* b) { return b->array != nullptr ? b->array->field : nullptr; }

// Each of the two characters ends a line by itself, so "\r\n" makes two line ends.
bool is_line_end(char c) { return c == '\n' || c == '\r'; }

long wordwrap_tm_request(int request, long a, long b, long c, void* pointer) {
    return tm_request_hook != nullptr ? tm_request_hook(request, a, b, c, pointer) : 0;
}

// Tells the control hook about a change of the text. Callers pass count 0 for a deletion and 1 for
// an insertion or a typed character; start and end give the range.
void notify_change(ElementRecord* element, int start, int end, int count) {
    if (ControlHook hook = xi_control_hook(); hook != nullptr) {
        WwChange change{element, start, end, count};
        hook(CTL_WW_TEXT_CHANGED, 0, &change);
    }
}

// False past the end of the text, and also when the store refuses or is closed: the formatter
// takes all of these as the end of the text.
bool read_char(WrapBuffer* b, long offset, char* c) {
    return ww_store_call(b, WRAP_READ, c, 1, static_cast<int>(offset)) == 1;
}

// The line formatter: lays out the line that starts at text offset start.
void layout_line(WrapBuffer* b, long start, WordwrapLayout* out) {
    const int width = wordwrap_line_width(wordwrap_field_of(b));
    const bool marks = (b->flags & WW_SHOW_MARKS) != 0;
    out->width = width;
    out->end = false;
    // Every position starts as a blank of class NOTHING, so whatever the loop does not reach is
    // still defined.
    std::memset(out->text, ' ', sizeof out->text);
    std::memset(out->widths, 0, sizeof out->widths);
    std::memset(out->classes, WW_CLASS_NOTHING, sizeof out->classes);
    auto put = [&](int p, char c, int w, uint8_t cls) {
        out->text[p] = c;
        out->widths[p] = static_cast<uint8_t>(w);
        out->classes[p] = cls;
    };
    int p = 0;
    long at = start;
    // Moves on with each blank read, together with break_offset, the text offset just behind that
    // blank.
    int break_position = -1;   // positions kept when the line breaks at its last blank
    long break_offset = 0;
    bool hard_end = false;
    while (p < width) {
        char c;
        // The end of the text gets a position of its own, class END with width 0, where the cursor
        // can stand to append. Text that exactly fills the line never gets here: that line has end
        // false, and an empty line with END at position 0 follows it.
        if (!read_char(b, at, &c)) {
            put(p, ' ', 0, WW_CLASS_END);
            for (int q = p + 1; q < width; ++q) out->classes[q] = WW_CLASS_FILLER;
            out->end = true;
            out->consumed = static_cast<int>(at - start);
            return;
        }
        ++at;
        if (is_line_end(c)) {
            // A line end takes up one position. After a text that fills the width it therefore
            // stands on the next line.
            put(p++, marks ? '<' : ' ', 1, WW_CLASS_LINE_END);
            hard_end = true;
            break;
        }
        if (c == '\t') {
            // At position 3 the fill is 8 - 3 = 5. A tab cut off by the width still counts as one
            // character, since its first position alone has width 1.
            const int fill = kTabStop - p % kTabStop;
            for (int i = 0; i < fill && p < width; ++i) put(p++, marks ? '>' : ' ', i == 0 ? 1 : 0, WW_CLASS_TAB);
        } else {
            put(p++, c, 1, WW_CLASS_TEXT);
        }
        if (txt_is_blank(c)) {
            break_position = p;
            break_offset = at;
        }
    }
    // With width 8, "the quick fox" fills the line as "the quic" and "k" follows: break_position
    // is 4, so "quic" is cleared, the line takes 4 characters and the next one starts at "quick".
    // Without a blank on the line the word is cut at the width; with the blank in the last
    // position there is nothing to move.
    if (!hard_end && p == width && break_position > 0 && break_position < width) {
        // The line is full: when a word runs on past it, the line breaks after
        // its last blank and the word moves to the next line.
        char next;
        if (read_char(b, at, &next) && !txt_is_blank(next) && !is_line_end(next)) {
            // Class NOTHING keeps the cursor out of the cleared positions, whose characters now
            // belong to the next line.
            for (int q = break_position; q < width; ++q) put(q, ' ', 0, WW_CLASS_NOTHING);
            at = break_offset;
        }
    }
    out->consumed = static_cast<int>(at - start);
}

// Counts the empty line after a text that ends in a line end or fills its last line; ww_line_count
// leaves that one out.
int node_count(const WrapBuffer* b) { return static_cast<int>(b->lines.size()); }

// Lays out line n (from 1); false beyond the lines.
bool wordwrap_layout_of(WrapBuffer* b, int n, WordwrapLayout* out) {
    if (n < 1 || n > node_count(b)) return false;
    layout_line(b, ww_line_offset(b, n), out);
    return true;
}

// Null when line k is not among the elements on the screen, which lets callers pass lines that are
// scrolled out of view.
ElementRecord* wordwrap_element_showing(const WrapBuffer* b, int k) {
    FieldRecord* field = wordwrap_field_of(b);
    if (field == nullptr || field->elements == nullptr) return nullptr;
    const int at = scrl_occurrence_element(k, field->elements);
    return at > 0 && at <= field->element_count ? &field->elements[at - 1] : nullptr;
}

// Shows line k in the element that shows it, when the text differs.
void line_show(WrapBuffer* b, int k, bool modified) {
    ElementRecord* e = wordwrap_element_showing(b, k);
    FieldRecord* field = wordwrap_field_of(b);
    if (e == nullptr || e->text == nullptr) return;
    const int length = fld_display_length(field);
    // Starts as blanks, so a line beyond the text erases what its element showed before.
    std::string want(static_cast<size_t>(std::max(length, 0)), ' ');
    WordwrapLayout layout;
    if (wordwrap_layout_of(b, k, &layout)) {
        std::memcpy(want.data(), layout.text, static_cast<size_t>(std::min(length, layout.width)));
    }
    // An unchanged line is neither marked for redrawing nor does it touch the field's edit flags.
    if (std::memcmp(e->text, want.data(), want.size()) == 0) return;
    dsp_element_mark(e);
    if (modified) {
        ElementRecord* first = field->elements;
        // The first element holds the edit flags for the whole field, whichever line changed.
        // While the screen is opening, VALIDED stays as it is.
        first->edit |= EDIT_MDT;
        const ScreenRecord* screen = field->header.owner;
        if (screen == nullptr || (screen->flags & SCR_OPENING) == 0) first->edit &= static_cast<uint8_t>(~EDIT_VALIDED);
    }
    std::memcpy(e->text, want.data(), want.size());
}

void show_all(WrapBuffer* b, bool modified) {
    ScrollArray* a = b->array;
    const int elements = a->field->element_count;
    for (int k = a->first_shown; k < a->first_shown + elements; ++k) line_show(b, k, modified);
}

// The array follows the lines: last used, and the occurrences grown or cut
// so that the cursor can reach the line where the text ends.
void array_follow(WrapBuffer* b) {
    ScrollArray* a = b->array;
    const int wanted = std::min(node_count(b), a->maximum);
    // The occurrences never count fewer than the elements on the screen. With 5 elements and 2
    // lines the number stays 5 and nothing is resized; with 7 lines and a maximum of 10 it becomes
    // 7.
    if (std::max(wanted, static_cast<int>(a->field->element_count)) != a->occurrences) {
        scrl_store_resize(a, wanted);
    }
    // Leaves out an empty last line, while the occurrences include it: the cursor can go there
    // although it does not count as used.
    a->last_used = std::min(ww_line_count(b), a->maximum);
    a->flags |= SCRL_LAST_USED_VALID;
}

// Lays out every line from index `from` (from 0) to the end of the text.
void relayout(WrapBuffer* b, int from, bool modified) {
    const int before = node_count(b);
    from = std::clamp(from, 0, std::max(before - 1, 0));
    if (b->lines.empty()) b->lines.push_back(0);
    long start = ww_line_offset(b, from + 1);
    b->lines.resize(static_cast<size_t>(from + 1));
    // Each line but the last takes at least one character, so a text of N characters has at most N
    // + 1 lines. The limit ends the loop should a store keep answering beyond its length.
    const long limit = static_cast<long>(ww_text_length(b)) + 1;
    for (int i = from;; ++i) {
        WordwrapLayout layout;
        layout_line(b, start, &layout);
        b->lines[static_cast<size_t>(i)] = layout.consumed;
        if (layout.end || layout.consumed <= 0 || i > limit) break;
        start += layout.consumed;
        // Room for the next line, whose length the next round fills in.
        b->lines.push_back(0);
    }
    array_follow(b);
    ScrollArray* a = b->array;
    const int last = a->first_shown + a->field->element_count - 1;
    // Runs to the last line on the screen, not the last line of the text, so that elements below a
    // shortened text are blanked.
    for (int k = std::max(from + 1, a->first_shown); k <= last; ++k) line_show(b, k, modified);
}

// Null when the cursor is not in a word-wrapped field; the key routines then answer 0 and leave
// the key to their caller.
WrapBuffer* current_buffer(ElementRecord** element) {
    ScreenRecord* screen = scr_current();
    ElementRecord* e = screen != nullptr ? screen->current_element : nullptr;
    if (e == nullptr || e->field == nullptr || (e->input & INPUT_WRAP) == 0) return nullptr;
    *element = e;
    return ww_buffer_of(e->field);
}

// Lines and occurrences of a wrapped field are numbered alike, so an element's occurrence is the
// line it shows.
int element_line(const ElementRecord* e) { return fld_elem_occurrence(e); }

// The store function of a field: attribute 89, hook slot 106, the text buffer.
WwStore store_for(FieldRecord* field) {
    char name[256];
    if (edit_text(field->header.ext, ED_ALTWW_CPROG, name, sizeof name) > 0) {
        InstalledFunction* entry = ufn_lookup(IK_PROTO_FUNCS, name);
        // An entry that does not qualify is passed over without an error, and the search goes on
        // with the hook and then the built-in buffer.
        if (entry != nullptr && entry->state == 0 && entry->function != nullptr) {
            // The cast goes through a plain function type and checks nothing: the installed
            // function must really have the signature of WwStore.
            return reinterpret_cast<WwStore>(reinterpret_cast<void (*)()>(entry->function));
        }
    }
    int count = -1;
    InstalledFunction* hook = sm_install(IK_DEFAULT_WORD_WRAP, nullptr, &count);
    if (hook != nullptr && count == 1 && hook->function != nullptr) {
        return reinterpret_cast<WwStore>(reinterpret_cast<void (*)()>(hook->function));
    }
    return wrap_buffer_method;
}

// Makes a store: 0, or -1 when the store refuses.
int store_open(WrapBuffer* b) {
    FieldRecord* field = wordwrap_field_of(b);
    // A create call carries the field's display length and the maximum number of lines in the
    // places where other calls carry count and position.
    WrapBufferCall call{nullptr, nullptr, fld_display_length(field), b->array->maximum};
    if (b->store(WRAP_CREATE, &call) != 0) return -1;
    b->store_handle = call.handle;
    return 0;
}

// Clearing the handle makes a second call do nothing and lets ww_store_call answer -1 until
// store_open succeeds again.
void store_close(WrapBuffer* b) {
    if (b->store_handle == nullptr) return;
    WrapBufferCall call{b->store_handle, nullptr, 0, 0};
    b->store(WRAP_FREE, &call);
    b->store_handle = nullptr;
}

int wordwrap_first_field_number(const WrapBuffer* b) {
    const FieldRecord* field = wordwrap_field_of(b);
    return field != nullptr && field->elements != nullptr ? field->elements[0].field_number : 0;
}

// The cursor to a line and column of the field, scrolling it as needed.
void wordwrap_cursor_to(WrapBuffer* b, int line, int column) {
    // Scrolling comes first because it decides which field number shows the line. If that fails,
    // the cursor stays where it is.
    const int number = scrl_goto_occurrence(b->array, line);
    if (number <= 0) return;
    sm_off_gofield(number, column);
}

// Deletes count characters at offset, announced; the store's count.
int delete_at(WrapBuffer* b, ElementRecord* e, int offset, int count) {
    // Announced before the store call, so the hook can still find the characters that are about to
    // go. Callers take a result other than count as a failure.
    notify_change(e, offset, offset + count, 0);
    return ww_store_call(b, WRAP_DELETE, nullptr, count, offset);
}

// The line lengths after count characters went from the text at offset:
// each line loses the part of them it held.
void lines_remove(WrapBuffer* b, int offset, int count) {
    // Keeps the sum of the lengths equal to the text length, which ww_reflow needs to work line by
    // line. With lengths 4, 6, 3, removing 5 characters at offset 2 takes 2 from the first line
    // and 3 from the second, leaving 2, 3, 3.
    long start = 0;
    for (int32_t& line : b->lines) {
        const long end = start + line;
        const long from = std::max<long>(start, offset);
        const long to = std::min<long>(end, static_cast<long>(offset) + count);
        // Set before the line is shortened: the ranges are measured in offsets from before the
        // deletion.
        start = end;
        if (to > from) line -= static_cast<int32_t>(to - from);
    }
}

// Does not adjust the line lengths; callers lay out the whole text again afterwards.
int insert_at(WrapBuffer* b, ElementRecord* e, int offset, const char* text, int count) {
    notify_change(e, offset, offset + count, 1);
    return ww_store_call(b, WRAP_INSERT, const_cast<char*>(text), count, offset);
}

// DELE (one character) or FERA (to the end of the line) at the cursor.
int delete_at_cursor(WrapBuffer* b, ElementRecord* e, int key) {
    // Answers 1 when the key has been dealt with, even if there was nothing to delete, and -1 when
    // it is refused.
    const int line = element_line(e);
    const int column = fld_cursor_data_column(e->field);
    WordwrapLayout layout;
    if (!wordwrap_layout_of(b, line, &layout) || column < 0 || column >= layout.width) return -1;
    const uint8_t cls = layout.classes[column];
    if (cls == WW_CLASS_END) return 1;
    if (key == DELE && (cls & WW_CLASS_TEXT) == 0) return -1;
    const int offset = ww_cursor_offset(e);
    if (offset < 0) return -1;
    int count = layout.widths[column];
    if (key == FERA) {
        count = 0;
        // The line end has width 1 and is counted too: FERA on the "d" of "abcdef" plus a line end
        // deletes 4 characters, and the following line joins this one.
        for (int c = column; c < layout.width && layout.classes[c] != WW_CLASS_END; ++c) count += layout.widths[c];
    }
    if (count <= 0) return 1;
    wordwrap_tm_request(TM_REQ_WW_EDIT, fld_display_length(e->field), e->field_number, line, e);
    if (delete_at(b, e, offset, count) != count) return -1;
    // Must come before ww_reflow, which otherwise finds lengths that do not add up and lays out
    // everything after the line.
    lines_remove(b, offset, count);
    e->field->elements[0].edit |= EDIT_MDT;
    ww_reflow(b, line);
    // The reflow may have moved the place of the deletion to another line or column, so the cursor
    // is set by text offset.
    ww_goto_offset(b, offset);
    if (offset == 0 && ww_text_length(b) == 0) ww_clear(b);
    return 1;
}

}  // namespace

// ---- The buffer and its store -----------------------------------------------------------

WrapBuffer* ww_buffer_of(const FieldRecord* field) {
    // The method pointer serves as the type check for the handle: a field that scrolls by another
    // method has a handle of some other type and must not be cast.
    if (field == nullptr || field->scroll == nullptr || field->scroll->method != ww_method) return nullptr;
    return static_cast<WrapBuffer*>(field->scroll->handle);
}

// Sends one request to the store. The count field carries the request in and the answer out, so a
// store can report fewer characters than asked for; a refusal or a closed store gives -1.
int ww_store_call(WrapBuffer* b, int operation, char* data, int count, int position) {
    if (b == nullptr || b->store_handle == nullptr) return -1;
    WrapBufferCall call{b->store_handle, data, count, position};
    if (b->store(operation, &call) != 0) return -1;
    return call.count;
}

// Can be -1, which is why ww_reattach limits it to 0 before sizing a string with it.
int ww_text_length(const WrapBuffer* b) { return ww_store_call(const_cast<WrapBuffer*>(b), WRAP_LENGTH, nullptr, 0, 0); }

int ww_line_count(const WrapBuffer* b) {
    // Lengths 6, 4 give 2 lines and 6, 0 give 1; an empty text, kept as the single length 0, gives
    // 0.
    int n = node_count(b);
    if (n > 0 && b->lines.back() == 0) --n;
    return n;
}

int ww_attach(ScrollArray* array) {
    if (array == nullptr || array->field == nullptr) return -1;
    FieldRecord* field = array->field;
    auto* b = new (std::nothrow) WrapBuffer{};
    if (b == nullptr) {
        sm_femsg(SM_MALLOC, nullptr);
        return -1;
    }
    // Set before store_open, which reads the field and the maximum through the array.
    b->array = array;
    b->store = store_for(field);
    // The array has not been changed yet, so a refusing store leaves it as it was.
    if (store_open(b) != 0) {
        delete b;
        return -1;
    }
    b->lines.assign(1, 0);
    array->method = ww_method;
    array->handle = b;
    // Has to be set before the reflow, where array_follow compares it with the number of lines.
    array->occurrences = field->element_count;
    ww_reflow_all(b);
    return 0;
}

// Gives each wrapped field of the screen that has no scrolling array yet its array and wrap
// buffer. A field for which this fails loses its wrap flag, and the loop goes on with the rest.
void ww_attach_screen(ScreenRecord* screen) {
    if (screen == nullptr || screen->elements == nullptr) return;
    ScrCurrentScope on(screen);
    for (int slot = 0; slot < screen->element_count; ++slot) {
        ElementRecord* e = screen->elements[slot];
        if (e == nullptr || e->field == nullptr || (e->input & INPUT_WRAP) == 0) continue;
        FieldRecord* field = e->field;
        // Only the first element creates the array; later ones check how that went and drop the
        // flag if it failed. This relies on the first element coming before the others in the
        // screen's list.
        if (e != field->elements) {
            if ((field->elements[0].input & INPUT_WRAP) == 0 || field->scroll == nullptr) {
                e->input &= static_cast<uint8_t>(~INPUT_WRAP);
            }
            continue;
        }
        if (field->scroll != nullptr) continue;
        ScrollArray* array = fld_scrolling_new(field, field->element_count, 0, 0);
        // An array without a wrap buffer is of no use here: it is destroyed again, so that the
        // field is not left with a scrolling array.
        if (array == nullptr || ww_buffer_of(field) == nullptr) {
            sm_femsg(SM_MALLOC, nullptr);
            if (array != nullptr) scrl_array_destroy(array);
            e->input &= static_cast<uint8_t>(~INPUT_WRAP);
            continue;
        }
        array->step = 0;
    }
}

// Rebuilds the store for a changed width or maximum. The text is read out before the old store
// closes, put into the new one and then laid out afresh.
int ww_reattach(ScrollArray* array) {
    WrapBuffer* b = array != nullptr && array->field != nullptr ? ww_buffer_of(array->field) : nullptr;
    if (b == nullptr) return -1;
    wordwrap_tm_request(TM_REQ_WW_CHANGE, 0, wordwrap_first_field_number(b), 0, nullptr);
    notify_change(array->field->elements, 0, 0, 0);
    // The text moves into the new store: a new maximum or width must not lose it.
    std::string text(static_cast<size_t>(std::max(ww_text_length(b), 0)), ' ');
    const int read = text.empty() ? 0 : ww_store_call(b, WRAP_READ, text.data(), static_cast<int>(text.size()), 0);
    text.resize(static_cast<size_t>(std::max(read, 0)));
    store_close(b);
    if (store_open(b) != 0) return -1;
    if (!text.empty()) ww_store_call(b, WRAP_INSERT, text.data(), static_cast<int>(text.size()), 0);
    // Back to the elements on the screen; the reflow below raises it again if the text has more
    // lines.
    array->occurrences = array->field->element_count;
    ww_reflow_all(b);
    ScreenRecord* screen = scr_current();
    // The cursor's old line and column may no longer exist in the new layout, so it goes to the
    // start, but only if it is in this field.
    if (screen != nullptr && screen->current_element != nullptr && screen->current_element->field == array->field) {
        wordwrap_cursor_to(b, 1, 0);
    }
    // Per-occurrence UTF-8 texts of the field: none are kept yet.
    return 0;
}

void ww_clear(WrapBuffer* b) {
    if (b == nullptr) return;
    const int length = ww_text_length(b);
    if (length > 0) {
        wordwrap_tm_request(TM_REQ_WW_CHANGE, length, wordwrap_first_field_number(b), 1,
                            wordwrap_field_of(b)->elements);
        delete_at(b, wordwrap_field_of(b)->elements, 0, length);
    }
    // Runs for an empty text too, bringing the lines and the elements on the screen back to one
    // empty line.
    ww_reflow_all(b);
}

// ---- Reflow --------------------------------------------------------------------------------

void ww_reflow_all(WrapBuffer* b) {
    if (b == nullptr) return;
    b->lines.assign(1, 0);
    relayout(b, 0, false);
    show_all(b, false);
}

void ww_reflow(WrapBuffer* b, int from) {
    if (b == nullptr) return;
    int i = std::max(from - 1, 1) - 1;
    // The lines are re-laid one by one only while their lengths add up to the
    // text; otherwise, and from a line past them, everything after is laid out.
    long total = 0;
    for (const int32_t n : b->lines) total += n;
    if (b->lines.empty() || i >= node_count(b) || total != ww_text_length(b)) {
        relayout(b, i, true);
        return;
    }
    // Remembers where the work began, for showing the lines at the end.
    const int first = i;
    const int required = from > 1 ? 2 : 1;   // the line before the change is always laid again
    long start = ww_line_offset(b, i + 1);
    for (;; ++i) {
        if (i >= node_count(b)) b->lines.push_back(0);
        WordwrapLayout layout;
        layout_line(b, start, &layout);
        const int length = layout.consumed;
        const int node = b->lines[static_cast<size_t>(i)];
        if (layout.end || length <= 0) {
            // The text ends on this line: the lines after it go.
            b->lines[static_cast<size_t>(i)] = std::max(length, 0);
            b->lines.resize(static_cast<size_t>(i + 1));
            array_follow(b);
            ScrollArray* a = b->array;
            const int last = a->first_shown + a->field->element_count - 1;
            for (int k = std::max(first + 1, a->first_shown); k <= last; ++k) line_show(b, k, true);
            return;
        }
        // A line as long as before ends the work when a line follows it that
        // already holds the rest.
        if (length == node && i - first + 1 >= required && i + 1 < node_count(b)) break;
        if (length < node) {
            // What no longer fits starts the next line.
            if (i + 1 >= node_count(b)) b->lines.push_back(0);
            // With lengths 10 and 6 and a layout that takes 7, the 3 left over go to the next
            // line: 7 and 9. That line is then laid out in the next round.
            b->lines[static_cast<size_t>(i + 1)] += node - length;
        } else if (length > node) {
            // The line takes characters from the lines after it, emptying them in turn.
            int wanted = length - node;
            // With lengths 10, 1, 5 and a layout that takes 12, the first later line gives 1 and
            // the next one 1, leaving 12, 0, 4. The emptied line draws from its followers when its
            // turn comes.
            for (int j = i + 1; wanted > 0 && j < node_count(b); ++j) {
                int32_t& later = b->lines[static_cast<size_t>(j)];
                const int taken = std::min<int>(later, wanted);
                later -= taken;
                wanted -= taken;
            }
        }
        b->lines[static_cast<size_t>(i)] = length;
        start += length;
    }
    // The number of lines is the same as before on this path: a line is added only past the last
    // one, and then the loop runs on to the end of the text. The array therefore needs no
    // array_follow here.
    for (int k = first + 1; k <= i + 1; ++k) line_show(b, k, true);
}

// ---- Offsets and positions ----------------------------------------------------------------

int ww_line_offset(const WrapBuffer* b, int n) {
    if (b == nullptr) return 0;
    if (n < 1) n = 1;
    long offset = 0;
    for (int i = 0; i < n - 1 && i < node_count(b); ++i) offset += b->lines[static_cast<size_t>(i)];
    return static_cast<int>(offset);
}

int ww_offset_to_position(WrapBuffer* b, int offset, int* line, bool skip) {
    if (b == nullptr || offset < 0) return -1;
    long start = 0;
    int n = 1;
    for (; n < node_count(b); ++n) {
        if (offset < start + b->lines[static_cast<size_t>(n - 1)]) break;
        start += b->lines[static_cast<size_t>(n - 1)];
    }
    if (line != nullptr) *line = n;
    WordwrapLayout layout;
    layout_line(b, start, &layout);
    long at = start;
    int c = 0;
    for (; c < layout.width; ++c) {
        if (at >= offset || layout.classes[c] == WW_CLASS_END) break;
        at += layout.widths[c];
    }
    // The line ran out before the offset was reached, so the offset lies beyond the text.
    if (at < offset) return -1;
    if (at > offset) return c - 1;
    // The offset just after a tab is first met at the tab's second position. With a tab at column
    // 0 and "x" at column 8, offset 1 stops at column 1, and skipping moves on to 8.
    if (skip) {
        while (c < layout.width && layout.widths[c] == 0 && layout.classes[c] == WW_CLASS_TAB) ++c;
    }
    return c < layout.width ? c : -1;
}

int ww_cursor_offset(ElementRecord* e) {
    WrapBuffer* b = e != nullptr ? ww_buffer_of(e->field) : nullptr;
    if (b == nullptr) return -1;
    const int line = element_line(e);
    const int column = fld_cursor_data_column(e->field);
    WordwrapLayout layout;
    if (!wordwrap_layout_of(b, line, &layout) || column < 0 || column >= layout.width) return -1;
    const uint8_t cls = layout.classes[column];
    // END is let through: there the result is the offset behind the last character, where typing
    // appends.
    if (cls == WW_CLASS_NOTHING || cls == WW_CLASS_FILLER) return -1;
    int offset = ww_line_offset(b, line);
    // Within the tail of a tab this gives the offset after the tab, as its first position already
    // counted for the whole character.
    for (int c = 0; c < column; ++c) offset += layout.widths[c];
    return offset;
}

// Finds the nearest column at or left of the wanted one where the cursor may stand. For a last
// line "abc", column 20 gives 3, the end of the text; a negative column gives 0.
int ww_goto_line_offset(ElementRecord* e, int column) {
    WrapBuffer* b = e != nullptr ? ww_buffer_of(e->field) : nullptr;
    WordwrapLayout layout;
    if (b == nullptr || !wordwrap_layout_of(b, element_line(e), &layout)) return -1;
    for (int c = std::min(column, layout.width - 1); c >= 0; --c) {
        if (layout.classes[c] != WW_CLASS_NOTHING && layout.classes[c] != WW_CLASS_FILLER) return c;
    }
    return 0;
}

// Leaves the cursor alone when the offset has no position, for example beyond the text.
void ww_goto_offset(WrapBuffer* b, int offset, bool skip) {
    int line = 1;
    const int column = ww_offset_to_position(b, offset, &line, skip);
    if (column >= 0) wordwrap_cursor_to(b, line, column);
}

int ww_column_has_text(ElementRecord* e, int column) {
    WrapBuffer* b = e != nullptr ? ww_buffer_of(e->field) : nullptr;
    WordwrapLayout layout;
    if (b == nullptr || !wordwrap_layout_of(b, element_line(e), &layout) || column < 0 || column >= layout.width)
        return 0;
    const uint8_t cls = layout.classes[column];
    // Tabs and line ends count as text here, the end position does not.
    return cls != WW_CLASS_NOTHING && cls != WW_CLASS_FILLER && cls != WW_CLASS_END ? 1 : 0;
}

// Lets the cursor into existing lines only, the empty last one included. Occurrence 0 means the
// element's own line; fields without a wrap buffer are not restricted.
int ww_can_enter(ElementRecord* e, int occurrence, int) {
    const WrapBuffer* b = e != nullptr ? ww_buffer_of(e->field) : nullptr;
    if (b == nullptr) return 1;
    if (occurrence == 0) occurrence = element_line(e);
    return occurrence >= 1 && occurrence <= node_count(b) ? 1 : 0;
}

// ---- Editing ----------------------------------------------------------------------------------

int ww_key_char(int c, int clear) {
    ElementRecord* e = nullptr;
    WrapBuffer* b = current_buffer(&e);
    if (b == nullptr) return 0;
    int offset = ww_cursor_offset(e);
    if (offset < 0) return -1;
    const int line = element_line(e);
    wordwrap_tm_request(TM_REQ_WW_EDIT, fld_display_length(e->field), e->field_number, line, e);
    if (clear && e == e->field->elements) {
        ww_clear(b);
        if (edit_find(e->field->header.ext, ED_NULLFLD) != nullptr) sm_putfield(e->field_number, " ");
        offset = 0;
    }
    // Laid out after the clearing above, which can have emptied the line.
    WordwrapLayout layout;
    if (!wordwrap_layout_of(b, element_line(e), &layout)) return -1;
    const int column = fld_cursor_data_column(e->field);
    const uint8_t cls = column >= 0 && column < layout.width ? layout.classes[column] : WW_CLASS_END;
    char ch = static_cast<char>(c);
    char old = ' ';
    // Overwriting is for ordinary characters outside insert mode; a tab or a line end is always
    // inserted.
    bool insert = inp_insert_mode() != 0 || (cls & (WW_CLASS_MARK_A | WW_CLASS_MARK_B)) != 0 || c == '\t' ||
                  is_line_end(ch);
    // At the end of the text there is nothing to overwrite, so the character is added. Otherwise
    // old keeps the replaced one in case it must be put back.
    if (!insert && !read_char(b, offset, &old)) insert = true;
    const int done = insert ? ww_store_call(b, WRAP_INSERT, &ch, 1, offset)
                            : ww_store_call(b, WRAP_WRITE, &ch, 1, offset);
    if (done != 1) return -1;
    const int at_line = element_line(e);
    if ((insert || (cls & WW_CLASS_TEXT) == 0) && at_line >= 1 && at_line <= node_count(b)) {
        // The new character belongs to this line until the reflow moves it. Counting it here keeps
        // the lengths in step with the text.
        ++b->lines[static_cast<size_t>(at_line - 1)];
    }
    ww_reflow(b, at_line);
    // With a maximum of 10, a character that pushes the text to 11 lines is refused. The hook
    // hears of the change only once it is accepted.
    if (ww_line_count(b) <= b->array->maximum) {
        notify_change(e, offset, insert ? offset + 1 : offset, 1);
        ww_goto_offset(b, offset + 1);
        return 1;
    }
    // The text would need one line more than the field may hold: taken back.
    if (insert) {
        ww_store_call(b, WRAP_DELETE, nullptr, 1, offset);
    } else {
        ww_store_call(b, WRAP_WRITE, &old, 1, offset);
    }
    // The lengths still describe the text with the refused character, so everything is laid out
    // again.
    ww_reflow_all(b);
    return -1;
}

// Answers 1 when the key is done, -1 when it is refused and 0 when the caller goes on with it,
// possibly with another value in *key.
int ww_key(int* key, int protection) {
    ElementRecord* e = nullptr;
    WrapBuffer* b = key != nullptr ? current_buffer(&e) : nullptr;
    if (b == nullptr) return 0;
    const int k = *key;
    if (k == BKSP || k == DELE || k == FERA) {
        if ((protection & PROT_EPROTECT) != 0) return -1;
        // A field the first keystroke clears loses its text from the cursor
        // on before the key acts.
        if (inp_field_select_on_entry(e) != 0) {
            // Cleared before the deletion so that the next key finds ordinary text and does not
            // delete again.
            inp_select_flag_clear();
            const int offset = ww_cursor_offset(e);
            const int length = ww_text_length(b);
            if (offset >= 0 && offset < length) {
                const int line = element_line(e);
                wordwrap_tm_request(TM_REQ_WW_EDIT, fld_display_length(e->field), e->field_number, line, e);
                // If the store deleted less, the lengths are left alone; their sum then differs
                // from the text and ww_reflow lays out everything from there.
                if (delete_at(b, e, offset, length - offset) == length - offset) lines_remove(b, offset, length - offset);
                e->field->elements[0].edit |= EDIT_MDT;
                ww_reflow(b, line);
                ww_goto_offset(b, offset);
            }
        }
    }
    // Asked before the built-in handling but after the protection check and the deletion above.
    // Any answer but 0 replaces the built-in handling.
    if (ControlHook hook = xi_control_hook(); hook != nullptr) {
        if (const int answer = hook(CTL_WW_KEY, k, e); answer != 0) return answer;
    }
    switch (k) {
    case BKSP: {
        const int offset = ww_cursor_offset(e);
        if (offset <= 0) return -1;
        ww_goto_offset(b, offset - 1, false);
        // The step back may have gone to the line above, so the element is read again; deleting
        // through the old one would use the wrong line.
        ElementRecord* now = scr_current()->current_element;
        return delete_at_cursor(b, now != nullptr ? now : e, DELE);
    }
    case BACK:
        // Back to the start of the text when the back-tab stays in the field.
        if (!nav_backtab_stays_inside(nav_key_flags(BACK))) return 0;
        wordwrap_cursor_to(b, 1, 0);
        return 1;
    case FERA:
        // FERA needs more than the other two: the field must also not be protected from clearing.
        if ((protection & PROT_CPROTECT) != 0) return -1;
        return delete_at_cursor(b, e, FERA);
    case DELE:
        return delete_at_cursor(b, e, DELE);
    case WMODE: {
        const int offset = ww_cursor_offset(e);
        b->flags ^= WW_SHOW_MARKS;
        ww_reflow_all(b);
        if (offset >= 0) ww_goto_offset(b, offset);
        return 1;
    }
    case WTAB:
        *key = '\t';
        return 0;
    case WNL:
        *key = '\n';
        return 0;
    default:
        return 0;
    }
}

// Deletes from one position up to, but not including, the other. The two may come in either order,
// and equal ones just move the cursor there.
int ww_delete_range(ElementRecord* e, int line1, int column1, int line2, int column2) {
    WrapBuffer* b = e != nullptr ? ww_buffer_of(e->field) : nullptr;
    if (b == nullptr) return -1;
    // The rule of ww_cursor_offset for any line, whether or not an element shows it. The end of
    // the text is a valid end of the range.
    auto offset_of = [&](int line, int column) {
        WordwrapLayout layout;
        if (!wordwrap_layout_of(b, line, &layout) || column < 0 || column >= layout.width) return -1;
        if (layout.classes[column] == WW_CLASS_NOTHING || layout.classes[column] == WW_CLASS_FILLER) return -1;
        int offset = ww_line_offset(b, line);
        for (int c = 0; c < column; ++c) offset += layout.widths[c];
        return offset;
    };
    int first = offset_of(line1, column1);
    int second = offset_of(line2, column2);
    if (first < 0 || second < 0) return -1;
    if (first > second) std::swap(first, second);
    if (first != second) {
        wordwrap_tm_request(TM_REQ_WW_EDIT, fld_display_length(e->field), e->field_number, element_line(e), e);
        if (delete_at(b, e, first, second - first) != second - first) return -1;
        // Brings the lengths of all lines in the range into step before the reflow, which starts
        // at the upper of the two.
        lines_remove(b, first, second - first);
        ww_reflow(b, std::min(line1, line2));
    }
    ww_goto_offset(b, first);
    return 0;
}

void ww_flags_to_element(ElementRecord* e) {
    if (e == nullptr || e->field == nullptr || e->field->scroll == nullptr) return;
    constexpr uint8_t kBits = EDIT_VALIDED | EDIT_MDT;
    const uint8_t from = e->field->scroll->default_flags[0];
    // Copies just these two bits and leaves the element's other edit bits alone.
    e->edit = static_cast<uint8_t>((e->edit & ~kBits) | (from & kBits));
    // Shown as unmodified, so that line_show does not overwrite the flags just restored.
    if (WrapBuffer* b = ww_buffer_of(e->field); b != nullptr) show_all(b, false);
}

// Counterpart of ww_flags_to_element: the same two bits go from the element into the array's first
// default flag.
void ww_flags_from_element(ElementRecord* e) {
    if (e == nullptr || e->field == nullptr || e->field->scroll == nullptr) return;
    constexpr uint8_t kBits = EDIT_VALIDED | EDIT_MDT;
    uint8_t& to = e->field->scroll->default_flags[0];
    to = static_cast<uint8_t>((to & ~kBits) | (e->edit & kBits));
}

// ---- The scroll method -------------------------------------------------------------------------

namespace {

// Stores line n: the old characters replaced by the new text, the later lines
// kept in their places.
int store_line(WrapBuffer* b, int n, const char* data, int length) {
    // Trailing blanks are padding of the element, not text, so a blank line has m 0.
    int m = length;
    while (m > 0 && data[m - 1] == ' ') --m;
    const int nodes = node_count(b);
    ElementRecord* first = wordwrap_field_of(b)->elements;
    WordwrapLayout layout;
    if (n > nodes || (n == nodes && b->lines.back() == 0)) {
        if (m == 0) return 0;
    } else if (wordwrap_layout_of(b, n, &layout)) {
        // A line that shows what it already holds keeps its characters (line
        // ends included).
        std::string shown(layout.text, static_cast<size_t>(layout.width));
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        // Comparing what is shown means that a line with a tab, stored back unchanged, does not
        // have it turned into blanks.
        if (shown == std::string(data, static_cast<size_t>(m))) return 0;
    }
    wordwrap_tm_request(TM_REQ_WW_CHANGE, length, first->field_number, n, first);
    const int width = wordwrap_line_width(wordwrap_field_of(b));
    if (n > nodes || (n == nodes && b->lines.back() == 0)) {
        // Beyond the text: blank lines up to it, then the text.
        const int last = nodes > 0 ? b->lines.back() : 0;
        const int pad = last > 0 ? (n - nodes - 1) * width + (width - last) : (n - nodes) * width;
        const int end = ww_text_length(b);
        if (pad > 0) {
            std::string blanks(static_cast<size_t>(pad), ' ');
            if (insert_at(b, first, end, blanks.data(), pad) != pad) return -1;
        }
        if (insert_at(b, first, end + pad, data, m) != m) return -1;
        ww_reflow_all(b);
        return 0;
    }
    const int start = ww_line_offset(b, n);
    const int old_length = b->lines[static_cast<size_t>(n - 1)];
    char last_char = ' ';
    // A line end is kept out of the replacement; without it the next line would run on into this
    // one.
    const bool hard_end = old_length > 0 && read_char(b, start + old_length - 1, &last_char) && is_line_end(last_char);
    const int replaced = old_length - (hard_end ? 1 : 0);
    if (replaced > 0 && delete_at(b, first, start, replaced) != replaced) return -1;
    if (m > 0 && insert_at(b, first, start, data, m) != m) return -1;
    // A shorter line is padded to its old length so that the next line starts
    // where it did.
    if (m < replaced) {
        std::string blanks(static_cast<size_t>(replaced - m), ' ');
        if (insert_at(b, first, start + m, blanks.data(), replaced - m) != replaced - m) return -1;
    }
    ww_reflow_all(b);
    // Characters line n should now hold. The next line is expected at start + kept, which the
    // steps below compare with the new layout.
    const int kept = std::max(m, replaced) + (hard_end ? 1 : 0);
    // The next line should start right after the stored text: an overlap is
    // cut from the stored text, a gap closed with blanks.
    if (n < node_count(b)) {
        const int next = ww_line_offset(b, n + 1);
        if (next < start + kept && !hard_end && next >= start) {
            // With start 20, kept 12 and the next line now starting at 30, the overlap is 2: those
            // last 2 characters are deleted so that the later text does not move down.
            const int overlap = start + kept - next;
            if (delete_at(b, first, next, overlap) != overlap) return -1;
            ww_reflow_all(b);
        }
        // The stored line has drawn in words from the next one. Blanks are put in one at a time,
        // before a line end if there is one, until they are pushed back; guard counts them, as
        // each also moves the expected start, and stops at one line's width.
        for (int guard = 0; guard < width && ww_line_offset(b, n + 1) > start + kept + guard && n < node_count(b);
             ++guard) {
            if (insert_at(b, first, start + kept - (hard_end ? 1 : 0), " ", 1) != 1) return -1;
            ww_reflow_all(b);
        }
    }
    return 0;
}

// Inserts count empty lines at line n, or deletes count lines there.
int insert_delete_lines(WrapBuffer* b, int n, int count, bool insert) {
    ElementRecord* first = wordwrap_field_of(b)->elements;
    wordwrap_tm_request(TM_REQ_WW_EDIT, fld_display_length(wordwrap_field_of(b)), first->field_number, n, first);
    int done = 0;
    // Line n stays the same in each round: after a deletion the next line has moved up into its
    // place. The result is the number of lines done, which can be less than count.
    for (; done < count; ++done) {
        if (n > node_count(b)) break;
        const int start = ww_line_offset(b, n);
        if (insert) {
            if (insert_at(b, first, start, "\n", 1) != 1) break;
        } else {
            const int length = b->lines[static_cast<size_t>(n - 1)];
            // The empty last line holds no characters, so there is nothing left to delete.
            if (length == 0) break;
            if (delete_at(b, first, start, length) != length) break;
        }
        ww_reflow_all(b);
    }
    return done;
}

}  // namespace

int ww_method(ScrollRequest* request, int operation) {
    auto* b = request != nullptr ? static_cast<WrapBuffer*>(request->handle) : nullptr;
    if (b == nullptr) return -1;
    switch (operation) {
    case SCRL_OP_FETCH: {
        if (request->data == nullptr) return -1;
        // Blanks first, so a line beyond the text is fetched as an empty line and not as an error.
        std::memset(request->data, ' ', request->length);
        WordwrapLayout layout;
        if (wordwrap_layout_of(b, request->occurrence, &layout)) {
            std::memcpy(request->data, layout.text, std::min<size_t>(request->length, static_cast<size_t>(layout.width)));
        }
        const ElementRecord& first = wordwrap_field_of(b)->elements[0];
        request->attribute = 0;
        // The state comes from the first element whatever line is asked for, since the field's
        // flags are kept there.
        request->state = static_cast<uint8_t>((first.edit & (SCRL_STATE_VALIDED | SCRL_STATE_MDT)) |
                                              (first.protect & (SCRL_STATE_SELECTED | SCRL_STATE_OPROTECT)) |
                                              (first.state & SCRL_STATE_PROTECTION));
        return 0;
    }
    case SCRL_OP_STORE:
        if (request->data == nullptr) return -1;
        return store_line(b, request->occurrence, request->data, request->length);
    case SCRL_OP_INSERT:
        return insert_delete_lines(b, request->occurrence, request->count, true);
    case SCRL_OP_DELETE:
        return insert_delete_lines(b, request->occurrence, request->count, false);
    case SCRL_OP_RESIZE:
        // Any count is granted as it is: the lines come from the text, so the buffer has no
        // per-line storage to grow or cut.
        return request->count;
    case SCRL_OP_FREE:
        wordwrap_tm_request(TM_REQ_WW_CHANGE, 0, wordwrap_first_field_number(b), 0, nullptr);
        if (FieldRecord* field = wordwrap_field_of(b); field != nullptr) notify_change(field->elements, 0, 0, 0);
        // The store goes before the buffer that holds its handle. Clearing the array's handle then
        // makes ww_buffer_of answer null instead of a freed buffer.
        store_close(b);
        if (b->array != nullptr) b->array->handle = nullptr;
        delete b;
        request->handle = nullptr;
        return 0;
    default:
        return -1;
    }
}
