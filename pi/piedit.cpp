// In-field editing and selections: the driver's selection read and changed
// through ops 512-522, and every edit of selected text replayed as caret moves
// (go-to-field packets) and keystrokes pushed into the input queue.
#include "pi/piedit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "interaction/keysource.h"
#include "interaction/scrollarray.h"
#include "interaction/wordwrap.h"
#include "pi/picaret.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/pievents.h"
#include "pi/piflush.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "screens/wwtext.h"
#include "sm_checks.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_keys.h"
#include "sm_scroll.h"

namespace {

// The driver's answer bit of op 515: a selection exists.
constexpr int kSelectionFound = 0x1;
// Item reference mode for the whole field.
constexpr int kRefWholeField = 2;

// The field an operation works on, with its selection block.
struct Target {
    ScreenRecord* screen = nullptr;
    ElementRecord* element = nullptr;   // the element of field n+1
    PiFieldDisplay* first = nullptr;    // the first display of its field
};

PiFieldDisplay* edit_first_display(ElementRecord* element) {
    return pi_elem_display(xi_field_elem(element->field, 1));
}

bool edit_wrapped(ElementRecord* element) { return xi_elem_is_wordwrap(element) != 0; }
bool edit_right_justified(const ElementRecord* element) { return xi_elem_is_right_justified(element) != 0; }
bool mask_position(ElementRecord* element, int position) { return xi_elem_mask_punct_count(element, position, 1) > 0; }

// Clears the block and fills it for an element: its display (running the
// sync pass once when the widget is not made yet) and the whole-array and
// multi-line flags.
void selection_fill(Target& t, ElementRecord* element, PiEditSelection& block, bool whole) {
    block = PiEditSelection{};
    if (whole) block.flags = PI_SEL_WHOLE_FIELD;
    t.element = element;
    if (element == nullptr) return;
    PiFieldDisplay* display = pi_elem_display(element);
    if (display == nullptr) {
        PiForm* form = pi_screen_form(t.screen);
        if (form != nullptr && (form->state & PI_FORM_CLOSED) == 0) {
            pi_sync_pass();
            display = pi_elem_display(element);
        }
    }
    t.first = edit_first_display(element);
    if (display == nullptr || t.first == nullptr) return;
    if (pi_display_is_whole_array(t.first) != 0 && xi_field_is_grid_member(element->field) == 0)
        block.flags |= PI_SEL_WHOLE_ARRAY;
    if (whole && t.first->kind == PI_WK_MULTILINE_TEXT && !edit_wrapped(element)) {
        block.flags |= PI_SEL_MULTILINE;
    } else if ((block.flags & PI_SEL_WHOLE_ARRAY) != 0) {
        display = t.first;
    }
    block.display = display;
}

Target selection_init(int n, PiEditSelection& block, bool whole) {
    Target t;
    t.screen = xi_screen_current();
    selection_fill(t, t.screen != nullptr ? xi_screen_field_elem(t.screen, n + 1, 0) : nullptr, block, whole);
    return t;
}

// Op 515: whether a selection exists (copied into the flags). Without one the
// pending element updates of the display's form go out, so that a selection
// set next (op 516) applies to the text the screen manager holds. Not for the
// questions asked on every typed key, after which nothing goes to the driver
// when there is no selection: flushing there would send each character as an
// update of its own instead of the characters of one go as one edit.
bool selection_query(PiEditSelection& block, bool flush = true) {
    const int answer = pi_driver_call(PI_OP_SELECTION_GET, 0, &block);
    const bool found = (answer & kSelectionFound) != 0;
    if (found) {
        block.flags |= PI_SEL_EXISTS;
    } else if (PiForm* form = pi_form_of(PI_FORM_OF_DISPLAY, block.display); flush && form != nullptr) {
        pi_form_flush_updates(form);
    }
    if (block.wrap_start != 0 || block.wrap_end != 0) block.flags |= PI_SEL_WRAP;
    return found;
}

int post_gofield(const Target& t, int occurrence, int position) {
    return pi_event_post_gofield(t.screen, t.element->field_number, occurrence, position);
}

// Pushes count copies of a key; stops at the first the queue refuses.
void push_repeated(int key, int count) {
    for (int i = 0; i < count; ++i)
        if (pi_inputq_push(key) != 0) return;
}

int wrap_text_length(ElementRecord* element) { return ww_text_length(ww_buffer_of(element->field)); }

// Deletes a range of text offsets of a word-wrapped field at once.
void wrap_delete_offsets(ElementRecord* element, int from, int to) {
    WrapBuffer* buffer = ww_buffer_of(element->field);
    int line1 = 0, line2 = 0;
    const int column1 = ww_offset_to_position(buffer, from, &line1);
    const int column2 = ww_offset_to_position(buffer, to, &line2);
    if (column1 < 0 || column2 < 0) return;
    ww_delete_range(element, line1, column1, line2, column2);
}

// Deletes a selection spanning occurrences: field erase or delete keys for
// every occurrence before the last, the cursor left at the start of the part
// that remains in the last one. Whether the cursor left the resume occurrence.
bool delete_occurrences(const Target& t, PiEditSelection& b) {
    ElementRecord* element = t.element;
    const int held = xi_elem_occ_count(element);
    if (b.first_occurrence >= held) return false;
    const int length = xi_field_length(element->field);
    if (b.last_occurrence >= held) {
        b.last_occurrence = held;
        b.end = length;
    }
    int from = b.start;
    int starting = b.start;
    if (edit_right_justified(element)) {
        starting = b.first_occurrence == b.last_occurrence ? b.end : length;
        from = starting - b.start;
    }
    b.resume_occurrence = b.first_occurrence;
    b.resume_position = starting;
    if (edit_wrapped(element)) {
        // The driver gives a word-wrapped field's selection as text offsets
        // when it can; else as lines and columns.
        if ((b.flags & PI_SEL_WRAP) != 0) wrap_delete_offsets(element, b.wrap_start, b.wrap_end);
        else ww_delete_range(element, b.first_occurrence + 1, starting, b.last_occurrence + 1, b.end);
        b.end = b.start;
        pi_caret_refresh();
        pi_inputq_push(PI_EV_IGNORED);
        return false;
    }
    post_gofield(t, b.first_occurrence + 1, starting);
    for (int occ = b.first_occurrence; occ < b.last_occurrence; ++occ) {
        const int data = xi_elem_data_length(element, occ + 1);
        if (occ == b.first_occurrence && b.start < data) {
            push_repeated(DELE, edit_right_justified(element) ? from : data - b.start);
        } else {
            pi_inputq_push(FERA);
        }
        b.start = 0;
        int next = 0;
        if (edit_right_justified(element)) next = occ + 1 == b.last_occurrence ? b.end : length;
        post_gofield(t, occ + 2, next);
    }
    return b.last_occurrence != b.resume_occurrence;
}

// Selects the whole field and reports the end the cursor goes to.
struct WholeRange {
    int result = 0;
    bool single = true;      // a single element or a multi-line text
    int end = 0;
    int last_occurrence = 0;
    bool selected = false;
};

WholeRange select_whole(int n, PiEditSelection* out) {
    WholeRange r;
    PiEditSelection local;
    PiEditSelection& b = out != nullptr ? *out : local;
    Target t = selection_init(n, b, true);
    if (t.element == nullptr || b.display == nullptr) {
        r.result = PI_EDIT_NO_DISPLAY;
        return r;
    }
    const bool had = selection_query(b);
    ElementRecord* element = t.element;
    const int length = xi_field_length(element->field);
    int first_occ = 0, last_occ = 0, start = 0, end = 0;
    r.single = (b.flags & PI_SEL_WHOLE_ARRAY) == 0 || (b.flags & PI_SEL_MULTILINE) != 0;
    int wrap_end = 0;
    if (r.single) {
        const int text_end = xi_elem_text_end(element, length);
        if (edit_right_justified(element)) {
            start = text_end;
            end = xi_elem_shift_offset(element) + xi_elem_last_editable(element) + 1;
        } else {
            start = xi_elem_first_editable(element);
            end = text_end;
        }
        if ((b.flags & PI_SEL_MULTILINE) != 0) {
            first_occ = last_occ = xi_elem_occurrence(element) - 1;
            b.display = t.first;
        }
        wrap_end = end;
    } else {
        ItemRef* ref = xi_ref_new(t.screen, nullptr, element->field_number, 0, 0, kRefWholeField);
        if (edit_wrapped(element)) {
            wrap_end = ref != nullptr ? fld_ww_length(ref) : 0;
        } else {
            const int occurs = xi_elem_num_occurs(element);
            for (int occ = occurs; occ >= 1; --occ) {
                if (sm_o_dlength(element->field_number, occ) >= 1) {
                    last_occ = occ - 1;
                    break;
                }
            }
            if (edit_right_justified(element)) {
                start = length - std::max(0, sm_o_dlength(element->field_number, 1));
                end = length;
            } else {
                end = std::max(0, sm_o_dlength(element->field_number, last_occ + 1));
            }
        }
        if (ref != nullptr) xi_ref_free(ref);
    }
    if (had) pi_driver_call(PI_OP_SELECTION_COLLAPSE, 0, &b);
    if (edit_wrapped(element)) {
        b.flags |= PI_SEL_WRAP;
        b.first_occurrence = b.last_occurrence = b.start = b.end = 0;
        b.wrap_start = 0;
        b.wrap_end = wrap_end;
    } else {
        if (last_occ < first_occ || (last_occ == first_occ && end <= start)) return r;
        b.first_occurrence = first_occ;
        b.last_occurrence = last_occ;
        b.start = start;
        b.end = end;
        b.wrap_start = b.wrap_end = 0;
    }
    pi_driver_call(PI_OP_SELECTION_SET, 0, &b);
    pi_caret_set_keep_selection(1);
    r.selected = true;
    r.end = end;
    r.last_occurrence = last_occ;
    return r;
}

}  // namespace

bool pi_edit_is_blank(int c, bool wrapped_field) {
    if (wrapped_field) return c == '\t' || c == '\n' || c == ' ';
    return c == ' ';
}

namespace {

// Deletes the selection of field n; flush tells whether a question that finds
// none sends the form's pending updates.
// The codes queued when it is made (keys typed ahead) are queued again when
// it ends, after every code pushed meanwhile: a deletion's keys and the key
// that caused it are read before the keys typed after that one.
class TypedAheadAfter {
public:
    TypedAheadAfter() {
        while (pi_inputq_count() > 0) ahead_.push_back(pi_inputq_pop());
    }
    ~TypedAheadAfter() {
        for (int code : ahead_) pi_inputq_push(code);
    }
    TypedAheadAfter(const TypedAheadAfter&) = delete;
    TypedAheadAfter& operator=(const TypedAheadAfter&) = delete;

private:
    std::vector<int> ahead_;
};

int delete_selection(int n, int key, bool flush) {
    const TypedAheadAfter ahead;
    PiEditSelection b;
    Target t = selection_init(n, b, false);
    if (t.element == nullptr || b.display == nullptr || !selection_query(b, flush)) return 0;
    ElementRecord* element = t.element;
    bool moved = false;
    int count = b.end - b.start;
    if ((b.flags & PI_SEL_WHOLE_ARRAY) != 0) {
        moved = delete_occurrences(t, b);
        count = b.end - b.start;
    } else if (edit_right_justified(element)) {
        int at = b.end - 1;
        while (at >= b.start && mask_position(element, at)) --at;
        if (at < b.start) count = 0;
        else post_gofield(t, 0, at + 1);
    } else {
        int at = b.start;
        while (at < b.end && mask_position(element, at)) ++at;
        if (at >= b.end) count = 0;
        else post_gofield(t, 0, at);
    }
    if (count > 0) push_repeated(DELE, count - xi_elem_mask_punct_count(element, b.start, count));
    pi_driver_call(PI_OP_SELECTION_COLLAPSE, 0, &b);
    if (moved) post_gofield(t, b.resume_occurrence + 1, b.resume_position);
    if (key == 0) return 1;
    // The key being processed goes after the deletion.
    if (key != BKSP && key != DELE) pi_inputq_push(key);
    return 2;
}

}  // namespace

// The delete command asks with the flush; the screen manager's offer of a
// typed key does not.
int pi_edit_delete(int n, int key) { return delete_selection(n, key, key == 0); }

int pi_edit_paste(int n, int mode) {
    pi_edit_delete(n, 0);
    PiEditSelection b;
    Target t = selection_init(n, b, false);
    if (t.element == nullptr || b.display == nullptr) return PI_EDIT_NO_DISPLAY;
    const bool clipboard = mode == 1;
    pi_driver_call(clipboard ? PI_OP_CLIP_READ : PI_OP_DROP_TEXT, 0, &b);
    if (b.text == nullptr) return PI_EDIT_DRIVER_FAILED;
    const bool wrap = edit_wrapped(t.element);
    if (pi_inputq_push(PI_EV_BLOCK_BEGIN) == 0) {
        // Each line goes in as one run of keys; a run the queue cannot take
        // is taken back whole and typing stops there.
        const std::string_view text(b.text);
        const std::string_view breaks(b.line_breaks, strnlen(b.line_breaks, sizeof b.line_breaks));
        const int between = wrap ? static_cast<int>(WNL) : static_cast<int>(PI_EV_NEXT_OCCURRENCE);
        size_t at = 0;
        for (;;) {
            const size_t stop = text.find_first_of(breaks, at);
            const std::string_view line = text.substr(at, stop == std::string_view::npos ? text.npos : stop - at);
            if (!line.empty() && pi_inputq_push_text(line.data(), static_cast<int>(line.size())) != 0) break;
            if (stop == std::string_view::npos) break;
            at = stop + 1;
            if (at == text.size()) {
                // The text ends with a line break: in a word-wrapped field a
                // final new line, or a blank for another break character.
                if (pi_inputq_push(between) == 0 && wrap) pi_inputq_push(text[stop] == '\n' ? static_cast<int>(WNL) : ' ');
                break;
            }
            if (pi_inputq_push(between) != 0) break;
        }
        pi_inputq_push(PI_EV_BLOCK_END);
    }
    pi_driver_call(clipboard ? PI_OP_CLIP_READ_FREE : PI_OP_DROP_TEXT_FREE, 0, &b);
    return 0;
}

int pi_edit_clear(int n) {
    PiEditSelection b;
    Target t = selection_init(n, b, false);
    if (t.element == nullptr || b.display == nullptr) return PI_EDIT_NO_DISPLAY;
    if (!selection_query(b)) return PI_EDIT_NO_SELECTION;
    ElementRecord* element = t.element;
    const int back = sm_inquire(SC_CCOLM) - xi_elem_column(element) + xi_elem_shift_offset(element);
    if ((b.flags & PI_SEL_WHOLE_ARRAY) != 0 && !edit_wrapped(element)) {
        delete_occurrences(t, b);
    } else {
        post_gofield(t, (b.flags & PI_SEL_WHOLE_ARRAY) != 0 ? b.first_occurrence + 1 : 0, b.start);
    }
    const int span = b.end - b.start;
    const int count = span - (span > 0 ? xi_elem_mask_punct_count(element, b.start, span) : 0);
    if (pi_inputq_push(PI_EV_OVERTYPE_MODE) == 0) {
        push_repeated(' ', count);
        pi_inputq_push(PI_EV_BLOCK_END);
    }
    pi_driver_call(PI_OP_SELECTION_COLLAPSE, 0, &b);
    post_gofield(t, 0, back);
    return 0;
}

int pi_edit_copy(int n) {
    PiEditSelection b;
    Target t = selection_init(n, b, false);
    if (t.element == nullptr || b.display == nullptr) return PI_EDIT_NO_DISPLAY;
    if (!selection_query(b)) return PI_EDIT_NO_SELECTION;
    return pi_driver_call(PI_OP_CLIP_WRITE, 0, &b) != 0 ? PI_EDIT_DRIVER_FAILED : 0;
}

int pi_edit_cut(int n) {
    if (pi_edit_copy(n) != 0) return -1;
    pi_edit_delete(n, 0);
    return 0;
}

int pi_edit_select_whole(int n, PiEditSelection* block) { return select_whole(n, block).result; }

int pi_edit_select_all(int n) {
    PiEditSelection b;
    const WholeRange r = select_whole(n, &b);
    if (r.result != 0 || !r.selected) return r.result;
    ScreenRecord* screen = xi_screen_current();
    ElementRecord* element = xi_screen_field_elem(screen, n + 1, 0);
    if (r.single) {
        pi_event_post_gofield(screen, element->field_number, 0, r.end);
    } else if (r.last_occurrence > 0 && edit_right_justified(element)) {
        pi_event_post_gofield(screen, element->field_number, r.last_occurrence + 1, r.end);
    }
    return 0;
}

int pi_edit_has_selection(int n, ScreenRecord* screen) {
    PiEditSelection b;
    Target t;
    t.screen = screen;
    selection_fill(t, screen != nullptr ? xi_screen_field_elem(screen, n + 1, 0) : nullptr, b, false);
    if (t.element == nullptr || b.display == nullptr) return 0;
    return selection_query(b) ? 1 : 0;
}

int pi_edit_single_selection(int n, void* out) {
    PiEditSelection b;
    Target t = selection_init(n, b, false);
    if (t.element == nullptr || b.display == nullptr || !selection_query(b, false)) return 0;
    if (b.first_occurrence != b.last_occurrence) return 0;
    // A widget that shows the whole array reports the occurrence the
    // selection lies in: it belongs to the asking element only when that is
    // the occurrence the element shows.
    if ((b.flags & PI_SEL_WHOLE_ARRAY) != 0 && b.first_occurrence != xi_elem_occurrence(t.element) - 1) return 0;
    if (out != nullptr) {
        const int start = b.start;
        std::memcpy(out, &start, sizeof start);
    }
    return b.end - b.start;
}

// The driver collapses only a selection it reported (flag 0x2 of the block),
// so the block is asked first. Asked on every typed key and field change:
// pending updates stay for the sync.
int pi_edit_deselect(int n) {
    PiEditSelection b;
    Target t = selection_init(n, b, false);
    if (t.element == nullptr || b.display == nullptr) return 0;
    selection_query(b, false);
    return pi_driver_call(PI_OP_SELECTION_COLLAPSE, 0, &b);
}

// ---- Selection keys and the keys of word-wrapped fields ---------------------------------

namespace {

// The text of an occurrence (from 1), as many characters as it holds.
std::string edit_occurrence_text(int field_number, int occurrence) {
    const char* data = sm_o_fptr(field_number, occurrence);
    const int length = sm_o_dlength(field_number, occurrence);
    if (data == nullptr || length <= 0) return {};
    return std::string(data, static_cast<size_t>(length));
}

// The whole text of a word-wrapped field.
std::string wrap_text(ElementRecord* element) {
    int length = wrap_text_length(element);
    if (length <= 0) return {};
    const char* text = xi_elem_occurrence_text(element, 0, &length);
    return text != nullptr ? std::string(text, static_cast<size_t>(length)) : std::string{};
}

bool towards_start(int key) {
    return key == EXTU || key == EXTL || key == EXTWL || key == EXTLB || key == EXTPU || key == EXTFB;
}
bool is_extension(int key) { return key >= EXTD && key <= EXTFE; }
bool collapses_to_start(int key) {
    return key == LARR || key == UARR || key == LWRD || key == BOLN || key == BOFD;
}
bool collapses_to_end(int key) {
    return key == RARR || key == DARR || key == RWRD || key == EOLN || key == EOFD;
}

// The page size of a field: the rows its scrolling array moves by.
int page_size(const ElementRecord* element) {
    const ScrollArray* scroll = element->field->scroll;
    return scroll != nullptr ? scroll->step : 0;
}

void wrap_goto(ElementRecord* element, int from, int to) {
    ww_goto_offset(ww_buffer_of(element->field), to, to > from);
}

// Op 3092: moves a text offset by visual lines; false when refused.
bool wrap_line_move(ElementRecord* element, int arg, int lines, int offset, int* result) {
    PiWrapLineRequest request{xi_field_elem(element->field, 1), lines, offset, 0};
    if (pi_driver_call(PI_OP_WRAP_LINE_MOVE, arg, &request) != 0) return false;
    *result = request.result;
    return true;
}

// Op 3091: the visual line holding a text offset; false when refused.
bool wrap_line_bounds(ElementRecord* element, int arg, int offset, int* start, int* end) {
    PiWrapLineBounds bounds{xi_field_elem(element->field, 1), offset, 0, 0};
    if (pi_driver_call(PI_OP_WRAP_LINE_BOUNDS, arg, &bounds) != 0) return false;
    *start = bounds.line_start;
    *end = bounds.line_end;
    return true;
}

// The page move of a word-wrapped field: scrolls the view and moves the
// offset by a page of visual lines. The new offset, or -1 when refused.
int wrap_page_move(ElementRecord* element, int direction, int offset) {
    const int lines = direction * page_size(element);
    int view = 0, moved = 0;
    if (!wrap_line_move(element, 1, lines, offset, &view)) return -1;
    if (!wrap_line_move(element, 0, lines, offset, &moved)) return -1;
    int line = 0;
    ww_offset_to_position(ww_buffer_of(element->field), view, &line);
    sm_ascroll(element->field->elements[0].field_number, line);
    return moved;
}

// A cursor in a field without word wrap: occurrence from 1 and position.
struct EditSpot {
    int occurrence;
    int position;
    bool operator==(const EditSpot&) const = default;
    bool operator<(const EditSpot& o) const {
        return occurrence != o.occurrence ? occurrence < o.occurrence : position < o.position;
    }
};

// Moves a cursor by an extension key over the occurrences 1..last that hold
// data (a single element keeps its occurrence). False when it cannot move.
bool extend_spot(int key, ElementRecord* element, bool single, int last, EditSpot& s, EditSpot* word_start) {
    const int number = element->field_number;
    const int low = single ? s.occurrence : 1;
    const int high = single ? s.occurrence : std::max(last, 1);
    const auto length = [&](int occ) { return std::max(0, sm_o_dlength(number, occ)); };
    const auto blank_at = [&](const EditSpot& at) {
        const std::string text = edit_occurrence_text(number, at.occurrence);
        return at.position < static_cast<int>(text.size()) &&
               pi_edit_is_blank(text[static_cast<size_t>(at.position)], false);
    };
    const auto char_at = [&](const EditSpot& at) -> int {
        const std::string text = edit_occurrence_text(number, at.occurrence);
        return at.position < static_cast<int>(text.size())
                   ? static_cast<unsigned char>(text[static_cast<size_t>(at.position)])
                   : -1;
    };
    const EditSpot before = s;
    switch (key) {
        case EXTD: if (s.occurrence < high) ++s.occurrence; break;
        case EXTU: if (s.occurrence > low) --s.occurrence; break;
        case EXTL:
            if (s.position > 0) --s.position;
            else if (s.occurrence > low) s = {s.occurrence - 1, length(s.occurrence - 1)};
            break;
        case EXTR:
            if (s.position < length(s.occurrence)) ++s.position;
            else if (s.occurrence < high) s = {s.occurrence + 1, 0};
            break;
        case EXTWL:
        case SLWRD: {
            // Back over blanks (an occurrence boundary counts as one), then
            // back to the start of the word. Selecting a word skips blanks
            // only from a blank or the end of the text, so that the cursor
            // on a word's first letter takes that word.
            const bool skip_blanks = key == EXTWL || s.position >= length(s.occurrence) || blank_at(s);
            while (skip_blanks) {
                if (s.position > 0 && pi_edit_is_blank(char_at({s.occurrence, s.position - 1}), false)) --s.position;
                else if (s.position == 0 && s.occurrence > low && key == EXTWL) s = {s.occurrence - 1, length(s.occurrence - 1)};
                else break;
            }
            while (s.position > 0) {
                const int c = char_at({s.occurrence, s.position - 1});
                if (c < 0 || pi_edit_is_blank(c, false)) break;
                --s.position;
            }
            if (key == SLWRD) {
                if (word_start != nullptr) *word_start = s;
                while (s.position < length(s.occurrence) && !blank_at(s)) ++s.position;
            }
            break;
        }
        case EXTWR:
            while (s.position < length(s.occurrence) && !blank_at(s)) ++s.position;
            for (;;) {
                if (s.position < length(s.occurrence) && blank_at(s)) ++s.position;
                else if (s.position >= length(s.occurrence) && s.occurrence < high) s = {s.occurrence + 1, 0};
                else break;
            }
            break;
        case EXTLB:
            if (s.position > 0) s.position = 0;
            else if (s.occurrence > low) s = {s.occurrence - 1, 0};
            break;
        case EXTLE:
            if (s.position < length(s.occurrence)) s.position = length(s.occurrence);
            else if (s.occurrence < high) s = {s.occurrence + 1, length(s.occurrence + 1)};
            break;
        case EXTPU:
        case EXTPD: {
            const int page = page_size(element);
            int occ = key == EXTPU ? low : high;
            if (page > 0) occ = std::clamp(s.occurrence + (key == EXTPU ? -page : page), low, high);
            s.occurrence = occ;
            s.position = std::min(s.position, length(occ));
            break;
        }
        case EXTFB: s = {low, 0}; break;
        case EXTFE: s = {high, length(high)}; break;
        default: break;
    }
    return key == SLWRD || !(s == before);
}

// The same for a text offset of a word-wrapped field.
bool extend_offset(int key, ElementRecord* element, int& offset, int* word_start) {
    const std::string text = wrap_text(element);
    const int length = static_cast<int>(text.size());
    const auto blank = [&](int at) { return pi_edit_is_blank(static_cast<unsigned char>(text[static_cast<size_t>(at)]), true); };
    const int before = offset;
    switch (key) {
        case EXTD:
        case EXTU: {
            int moved = 0;
            if (!wrap_line_move(element, 0, key == EXTD ? 1 : -1, offset, &moved)) return false;
            offset = moved;
            break;
        }
        case EXTL: if (offset > 0) --offset; break;
        case EXTR: if (offset < length) ++offset; break;
        case EXTWL:
            while (offset > 0 && blank(offset - 1)) --offset;
            while (offset > 0 && !blank(offset - 1)) --offset;
            break;
        case EXTWR:
            while (offset < length && blank(offset)) ++offset;
            while (offset < length && !blank(offset)) ++offset;
            break;
        case EXTLB:
        case EXTLE: {
            int start = 0, end = 0;
            if (!wrap_line_bounds(element, 1, offset, &start, &end)) return false;
            int bound = key == EXTLB ? start : end;
            if (bound == offset && offset > 0 && offset < length) {
                const int next = key == EXTLB ? offset - 1 : offset + 1;
                if (!wrap_line_bounds(element, 1, next, &start, &end)) return false;
                bound = key == EXTLB ? start : end;
            }
            offset = bound;
            break;
        }
        case EXTPU:
        case EXTPD: {
            const int moved = wrap_page_move(element, key == EXTPU ? 1 : -1, offset);
            if (moved < 0) return false;
            offset = moved;
            break;
        }
        case EXTFB: offset = 0; break;
        case EXTFE: offset = length; break;
        case SLWRD: {
            int start = offset;
            if (start >= length || blank(start))
                while (start > 0 && blank(start - 1)) --start;
            while (start > 0 && !blank(start - 1)) --start;
            while (offset < length && !blank(offset)) ++offset;
            if (word_start != nullptr) *word_start = start;
            return true;
        }
        default: break;
    }
    return offset != before;
}

}  // namespace

int pi_edit_selection_key(int key, ElementRecord* element) {
    const bool movement = collapses_to_start(key) || collapses_to_end(key);
    if (element == nullptr || (!movement && !is_extension(key) && key != SLWRD && key != SLALL)) return 0;
    const int n = element->field_number - 1;
    if (key == SLALL) {
        pi_edit_select_whole(n, nullptr);
        return 1;
    }
    PiEditSelection b;
    Target t;
    t.screen = xi_screen_current();
    selection_fill(t, element, b, false);
    if (b.display == nullptr) return 0;
    const bool had = selection_query(b);
    const bool wrap = edit_wrapped(element);
    const bool single = (b.flags & PI_SEL_WHOLE_ARRAY) == 0;
    int offset = wrap ? ww_cursor_offset(element) : 0;
    EditSpot cursor{xi_elem_occurrence(element), xi_elem_cursor_position(element)};

    if (!had || key == SLWRD) {
        if (movement) return 0;
        if (wrap) {
            b.wrap_start = b.wrap_end = offset;
            b.flags |= PI_SEL_WRAP;
        } else {
            b.first_occurrence = b.last_occurrence = cursor.occurrence - 1;
            b.start = b.end = cursor.position;
        }
        b.flags |= PI_SEL_EXISTS;
    } else if (movement) {
        bool to_start = collapses_to_start(key);
        if (key == DARR && !wrap && (element->edit & EDIT_CLRINP) != 0) to_start = true;
        if (wrap) {
            wrap_goto(element, offset, to_start ? b.wrap_start : b.wrap_end);
        } else {
            const int occ = single ? xi_elem_occurrence(element) : (to_start ? b.first_occurrence : b.last_occurrence) + 1;
            sm_o_off_gofield(element->field_number, occ, to_start ? b.start : b.end);
        }
        pi_driver_call(PI_OP_SELECTION_COLLAPSE, 0, &b);
        return key == LARR || key == RARR ? 1 : 0;
    }

    // Which end of the selection moves: the one at the cursor.
    bool end_moves = !towards_start(key);
    if (had && key != SLWRD) {
        if (wrap) {
            end_moves = offset >= b.wrap_end || (offset > b.wrap_start && !towards_start(key));
        } else {
            const EditSpot first{b.first_occurrence + 1, b.start};
            const EditSpot last{b.last_occurrence + 1, b.end};
            const bool inside = first < cursor && cursor < last;
            end_moves = !(cursor < last) || (inside && !towards_start(key));
        }
    }

    if (wrap) {
        int word_start = 0;
        if (!extend_offset(key, element, offset, &word_start)) return 1;
        if (key == SLWRD) {
            b.wrap_start = word_start;
            b.wrap_end = offset;
        } else if (end_moves) {
            b.wrap_end = offset;
        } else {
            b.wrap_start = offset;
        }
        b.flags |= PI_SEL_WRAP;
        wrap_goto(element, ww_cursor_offset(element), offset);
    } else {
        const int last = xi_elem_num_occurs(element);
        EditSpot word_start{0, 0};
        if (!extend_spot(key, element, single, last, cursor, &word_start)) return 1;
        if (key == SLWRD) {
            b.first_occurrence = word_start.occurrence - 1;
            b.start = word_start.position;
            b.last_occurrence = cursor.occurrence - 1;
            b.end = cursor.position;
        } else if (end_moves) {
            b.last_occurrence = cursor.occurrence - 1;
            b.end = cursor.position;
        } else {
            b.first_occurrence = cursor.occurrence - 1;
            b.start = cursor.position;
        }
        if (single) b.first_occurrence = b.last_occurrence = xi_elem_occurrence(element) - 1;
        sm_o_off_gofield(element->field_number, cursor.occurrence, cursor.position);
    }
    pi_driver_call(PI_OP_SELECTION_SET, 0, &b);
    pi_caret_set_keep_selection(1);
    return 1;
}

int pi_edit_wrap_key(int key, ElementRecord* element) {
    if (element == nullptr || !edit_wrapped(element)) return 0;
    const int n = element->field_number - 1;
    ScreenRecord* screen = xi_screen_current();
    const int offset = ww_cursor_offset(element);
    const auto collapse = [&] {
        if (pi_edit_has_selection(n, screen) == 0) return false;
        pi_edit_deselect(n);
        return true;
    };
    if (key >= 1 && key <= 255) {
        // Asked on every character typed: pending updates stay for the sync.
        if (scr_fld_occ_protected(screen, element->field_number, 1, 1) != 0) return 0;
        const TypedAheadAfter ahead;
        if (delete_selection(n, 0, false) == 0 || inp_insert_mode() != 0) return 0;
        // The character replaces the selection, as one typed over the
        // selection of any other field does: it is typed again in insert
        // mode, so that it does not overwrite the text after the selection.
        if (pi_event_post_insert_mode() != 0) return 0;
        if (pi_inputq_push(key) != 0) {
            pi_inputq_take_back(1);
            return 0;
        }
        pi_event_post_mark_end();
        return 1;
    }
    switch (key) {
        case BKSP:
        case DELE:
            if (pi_edit_has_selection(n, screen) == 0) return 0;
            pi_edit_delete(n, key);
            return 1;
        case FERA:
        case DELL: {
            int start = 0, end = 0;
            if (!wrap_line_bounds(element, 0, offset, &start, &end)) return 1;
            wrap_delete_offsets(element, key == FERA ? offset : start, end);
            return 1;
        }
        case SPGU:
        case SPGD: {
            const int moved = wrap_page_move(element, key == SPGU ? 1 : -1, offset);
            if (moved >= 0) wrap_goto(element, offset, moved);
            return 1;
        }
        case LARR:
        case RARR: {
            if (collapse()) return 1;
            if (key == LARR && offset > 0) wrap_goto(element, offset, offset - 1);
            if (key == RARR && offset <= wrap_text_length(element)) wrap_goto(element, offset, offset + 1);
            return 1;
        }
        case DARR:
        case UARR: {
            collapse();
            int moved = 0;
            if (!wrap_line_move(element, 0, key == DARR ? 1 : -1, offset, &moved)) return 0;
            wrap_goto(element, offset, moved);
            return 1;
        }
        case BOLN:
        case EOLN: {
            collapse();
            int start = 0, end = 0;
            if (!wrap_line_bounds(element, 1, offset, &start, &end)) return 1;
            if (key == BOLN) ww_goto_offset(ww_buffer_of(element->field), start, false);
            else ww_goto_offset(ww_buffer_of(element->field), end, true);
            return 1;
        }
        default: return 0;
    }
}
