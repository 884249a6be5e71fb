// Accessors of fields, elements, labels and scrolling arrays (see xifield.h).
//
// Reads go to the records directly where the accessor is exactly one field;
// everything that means something more (occurrences, masks, word wrap,
// hidden modes, groups, option lists, navigation) goes through the screen
// manager's own service. Inquiries by field number build a temporary item
// reference on the stack and release it before returning.
#include "pi/xifield.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "interaction/colours.h"
#include "interaction/dirty.h"
#include "interaction/editmask.h"
#include "interaction/fieldexit.h"
#include "interaction/fieldnav.h"
#include "interaction/keycodes.h"
#include "interaction/mouse.h"
#include "interaction/optmenu.h"
#include "interaction/scale.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/wordwrap.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "screens/amount.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "screens/inquire.h"
#include "screens/itemref.h"
#include "screens/scrimage.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "screens/wwtext.h"
#include "sm_alloc.h"
#include "sm_checks.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_ldb.h"
#include "sm_screen.h"

// Answers questions about the fields, labels and option lists of a screen, and carries out a few
// actions such as moving the cursor or scrolling an array. Most accessors take a record pointer
// and give a neutral value for null, while those taking a field number resolve it first, often
// through a TempRef that lives for one call. Field and element numbers, occurrences and list items
// count from 1 in most places, with 0 for none or the current one. Texts come either straight from
// the records or from shared temporary buffers, so callers do not free them. An option list is
// walked by taking an iterator from xi_optlist_begin and calling xi_optlist_next until it gives
// null, which also frees the iterator.
struct OptionListIter {
    const OptionMenuItems* items;
    int next;   // 1-based index of the item the next call gives
    int rows;   // the drop-down row count
};

namespace {

constexpr int kAttrName = 1;
constexpr int kAttrRangeMin = 2;
constexpr int kAttrRangeMax = 3;
constexpr int kXiAttrEditMask = 12;
constexpr int kXiFieldHelpTopic = 71;
constexpr int kXiCharEditMask = 7;
constexpr int kExtShift = 256;
constexpr int kExtOptionList = 262;
constexpr int kEnterClicked = 16;
constexpr uint8_t kScrollBarMode = 0x01;
constexpr uint8_t kWidgetHiddenType = 15;
constexpr uint8_t kWidgetLinkType = 21;

// The buffer of xi_elem_occurrence_text, grown to the longest request.
std::vector<char> xifield_occurrence_text;

// Releases a stack item reference when it goes out of scope.
struct TempRef {
    ItemRef ref;
    // The reference is initialised before any resolve, so that the destructor can release it even
    // when the resolve fails.
    TempRef() { fld_ref_init(&ref); }
    // The 0 goes with a reference on the stack; the heap references of xi_ref_new are freed with
    // 1.
    ~TempRef() { fld_ref_free(&ref, 0); }
    // A copy would have its destructor release the same reference a second time.
    TempRef(const TempRef&) = delete;
    TempRef& operator=(const TempRef&) = delete;
};

// The owner is reached through the field, so an element without a field has no screen here.
ScreenRecord* xifield_screen_of(const ElementRecord* element) {
    return element != nullptr && element->field != nullptr ? element->field->header.owner : nullptr;
}

const ShiftRecord* xifield_shift_record(const FieldRecord* field) {
    // The extension list is searched just for fields flagged as shifting; for others there is no
    // record to report.
    if (field == nullptr || (field->widget_flags & WIDGET_SHIFTING) == 0) return nullptr;
    return reinterpret_cast<const ShiftRecord*>(ext_find(field->header.ext, kExtShift));
}

// The text of an attribute into a temporary buffer, null when absent.
const char* xifield_attribute_text(ExtRecord* head, int code) {
    char* buffer = fld_tmp_buffer();
    return edit_text(head, code, buffer, FLD_TMP_BUFFER_SIZE) >= 0 ? buffer : nullptr;
}

// Both the edit type and a stored mask are required. The element and its field must not be null,
// as neither is tested here.
bool has_edit_mask(const ElementRecord* element) {
    return (element->edit & EDIT_CHAR_MASK) == kXiCharEditMask &&
           edit_find(element->field->header.ext, kXiAttrEditMask) != nullptr;
}

// An inquiry through a temporary reference to field number n, element k and
// occurrence of a screen (mode "whole item"); -1 when nothing is there.
int ref_inquiry(ScreenRecord* screen, int field_number, int element, int occurrence, int code) {
    // The destructor releases the reference on both ways out, after the inquiry has read it.
    TempRef t;
    if (xi_ref_resolve(&t.ref, screen, nullptr, field_number, element, occurrence, REF_WHOLE) == nullptr) return -1;
    return fld_ref_inquire(&t.ref, code);
}

// The element of a field that shows occurrence k, null when it is off screen.
ElementRecord* xifield_element_showing(ElementRecord* element, int occurrence) {
    // The service answers with a 1-based element number, so an answer of 3 means elements[2]. Zero
    // or less, or a number past the field's elements, means that no element shows the occurrence.
    const int shown = scrl_occurrence_element(occurrence, element);
    if (shown <= 0 || shown > element->field->element_count) return nullptr;
    return &element->field->elements[shown - 1];
}

// Whether the first length bytes of a value hold a control character, which
// shows otherwise (scr_value_shown_char).
bool has_control_char(const char* text, int length) {
    if (text == nullptr) return false;
    // The scan ends at the first zero byte even when length is larger.
    for (int i = 0; i < length && text[i] != '\0'; ++i)
        if (scr_value_shown_char(text[i]) != text[i]) return true;
    return false;
}

// Copies length characters into a temporary buffer, control characters as
// scr_value_shown_char shows them, translated through display table 1 when it
// is set; hidden text (BLANK) shows the widget's echo character over the
// positions holding text, and loses BLANK unless the echo character is a blank.
const char* display_copy(const ElementRecord* element, const char* text, int length, uint32_t* attribute) {
    // Control characters are replaced first and the table is applied to the result. The index is
    // cast to unsigned because a plain char above 127 could be negative.
    const unsigned char* table = fld_xlate_table(XLATE_DISPLAY);
    auto shown = [table](int c) {
        const char byte = scr_value_shown_char(static_cast<char>(c));
        return static_cast<char>(table != nullptr ? table[static_cast<unsigned char>(byte)] : byte);
    };
    char* out = fld_tmp_buffer();
    // One byte of the temporary buffer is kept for the terminator, so longer text is cut.
    if (length > FLD_TMP_BUFFER_SIZE - 1) length = FLD_TMP_BUFFER_SIZE - 1;
    if (length < 0) length = 0;
    if ((*attribute & BLANK) == 0) {
        for (int i = 0; i < length; ++i) out[i] = shown(text[i]);
        out[length] = '\0';
        return out;
    }
    const int echo = edit_password_char(element);
    int first = 0;
    int end = length;
    // Padding stands on the left of right-justified text and on the right otherwise, and it stays
    // blank. With echo character '*', "a b  " becomes "***  ": the blank inside the text is echoed
    // too.
    if ((element->protect & PROT_RTJUST) != 0) {
        while (first < length && text[first] == ' ') ++first;
    } else {
        while (end > 0 && text[end - 1] == ' ') --end;
    }
    for (int i = 0; i < length; ++i) out[i] = i >= first && i < end ? shown(echo) : shown(' ');
    out[length] = '\0';
    // The caller's attribute is changed because the echo characters have to be visible. With a
    // blank echo there is nothing to show and BLANK stays.
    if (echo != ' ') *attribute &= ~static_cast<uint32_t>(BLANK);
    return out;
}

// Line n of a word-wrapped field's text, blank-padded to the field length.
const char* wrap_line_text(ElementRecord* element, int line) {
    // The buffer is filled with blanks before anything can fail, so an invalid line or a missing
    // wrap buffer gives a blank line and not null.
    FieldRecord* field = element->field;
    const int width = std::min<int>(field->length, FLD_TMP_BUFFER_SIZE - 1);
    char* out = fld_tmp_buffer();
    std::memset(out, ' ', static_cast<size_t>(width));
    out[width] = '\0';
    WrapBuffer* buffer = ww_buffer_of(field);
    if (buffer == nullptr || line < 1 || line > static_cast<int>(buffer->lines.size())) return out;
    // The line number is turned into an offset in the whole text, and the stored line length, cut
    // to the field width, says how much to read from there.
    const int offset = ww_line_offset(buffer, line);
    const int count = std::min(buffer->lines[static_cast<size_t>(line - 1)], width);
    TempRef t;
    if (fld_ref_for_widget(&t.ref, field, REF_WHOLE) == nullptr || count <= 0) return out;
    char text[FLD_TMP_BUFFER_SIZE];
    // The size passed is one more than the characters wanted, for the terminator.
    const int read = fld_ww_read(&t.ref, text, count + 1, offset);
    // Line ends become blanks so that they do not reach the display, and the loop stops at the
    // width whatever the read reports.
    for (int i = 0; i < read && i < width; ++i) out[i] = text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
    return out;
}

bool is_option_list_type(int type) { return type == WT_OPTION_MENU || type == WT_COMBO_BOX; }

}  // namespace

extern "C" {

// ---- Item references ----------------------------------------------------------------

ItemRef* xi_ref_resolve(ItemRef* ref, ScreenRecord* screen, const char* name, int field_number, int element,
                        int occurrence, int mode) {
    // The resolve runs with sm_dd_able switched off and the earlier setting is put back
    // afterwards. A return between the two calls would leave it off for the rest of the program.
    const int lookups = sm_dd_able(0);
    ItemRef* result = fld_ref_resolve_on_screen(ref, screen, name, field_number, element, occurrence, mode);
    sm_dd_able(lookups);
    return result;
}

ItemRef* xi_ref_new(ScreenRecord* screen, const char* name, int field_number, int element, int occurrence,
                    int mode) {
    // On success the reference belongs to the caller, who gives it back with xi_ref_free. It is
    // initialised before the resolve, because a failed resolve frees it here.
    auto* ref = static_cast<ItemRef*>(sm_fmalloc(sizeof(ItemRef)));
    if (ref == nullptr) return nullptr;
    fld_ref_init(ref);
    if (xi_ref_resolve(ref, screen, name, field_number, element, occurrence, mode) == nullptr) {
        fld_ref_free(ref, 1);
        return nullptr;
    }
    return ref;
}

void xi_ref_free(ItemRef* ref) { fld_ref_free(ref, 1); }

int xi_ref_length(const ItemRef* ref) { return ref != nullptr ? ref->length : 0; }

const char* xi_ref_data(const ItemRef* ref) { return ref != nullptr ? ref->data : nullptr; }

uint32_t xi_ref_attr(const ItemRef* ref) { return ref != nullptr ? ref->attribute : 0; }

ElementRecord* xi_ref_elem(const ItemRef* ref) {
    // The low seven bits hold the kind, and just kinds 0 to 2 have an element as their object. A
    // kind byte of 0x81 passes as 1, while 0x83 reads as 3 and gives null, since the cast below
    // would be wrong for it.
    if (ref == nullptr || (ref->kind & 0x7f) >= 3) return nullptr;
    return static_cast<ElementRecord*>(ref->object);
}

FieldRecord* xi_ref_field(const ItemRef* ref) {
    const ElementRecord* element = xi_ref_elem(ref);
    return element != nullptr ? element->field : nullptr;
}

int xi_ref_num_occurs(const ItemRef* ref) {
    FieldRecord* field = xi_ref_field(ref);
    return field != nullptr ? fld_widget_num_occurs(field) : 0;
}

int xi_ref_text_length(const ItemRef* ref) {
    // Without a buffer the call just reports the length; a negative answer reads as an empty text.
    const int length = fld_ref_get_text(nullptr, ref);
    return length < 0 ? 0 : length;
}

// ---- Inquiries through a temporary item reference ------------------------------------

int xi_elem_info(ScreenRecord* screen, int field_number, int code) {
    // Occurrence 0 leaves the choice to the field number alone, so this is xi_occ_info without a
    // particular occurrence.
    return xi_occ_info(screen, field_number, 0, code);
}

int xi_occ_info(ScreenRecord* screen, int field_number, int occurrence, int code) {
    return ref_inquiry(screen, field_number, 0, occurrence, code);
}

int xi_field_elem_info(ScreenRecord* screen, int field_number, int element, int code) {
    return ref_inquiry(screen, field_number, element, 0, code);
}

int xi_elem_test(ScreenRecord* screen, int field_number, int kind, int code) {
    TempRef t;
    // A field that cannot be resolved gives -1, so callers should not treat the answer as a plain
    // true or false.
    if (xi_ref_resolve(&t.ref, screen, nullptr, field_number, 0, 0, REF_WHOLE) == nullptr) return -1;
    return fld_ref_bitop(&t.ref, kind, code);
}

// ---- Elements and their fields ------------------------------------------------------

ElementRecord* xi_screen_field_elem(ScreenRecord* screen, int field_number, int index) {
    ElementRecord* element = xi_screen_elem(screen, field_number);
    // An index of 0 or less means the element with that very number. A positive index counts
    // through the elements of its field from 1, whichever element the number named.
    if (element == nullptr || index <= 0) return element;
    return xi_field_elem(element->field, index);
}

ElementRecord* xi_field_elem(FieldRecord* field, int n) {
    if (field == nullptr || field->elements == nullptr || n < 1 || n > field->element_count) return nullptr;
    return &field->elements[n - 1];
}

int xi_field_occ_elem_number(ScreenRecord* screen, int field_number, int occurrence) {
    const ElementRecord* element = xi_screen_elem(screen, field_number);
    if (element == nullptr || element->field == nullptr) return 0;
    // Works out which element shows an occurrence from the first one visible. With first 4, three
    // elements and a first field number of 10, occurrence 6 has index 2 and gives 12, while
    // occurrence 7 has index 3 and gives 0. A failed inquiry gives -1 and is caught by the test
    // for first below 1.
    const int first = xi_elem_info(screen, field_number, FD_FELT);
    const int index = occurrence - first;
    if (first < 1 || index < 0 || index >= element->field->element_count) return 0;
    return element->field->elements[0].field_number + index;
}

int xi_screen_cur_field(ScreenRecord* screen) { return xi_screen_cur_field_number(screen); }

ElementRecord* xi_screen_cur_elem() {
    const ScreenRecord* screen = scr_current();
    return screen != nullptr ? screen->current_element : nullptr;
}

int xi_elem_number(const ElementRecord* element) { return element != nullptr ? element->field_number : 0; }

int xi_elem_index(const ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return 0;
    // Pointer subtraction gives the place in the field's array, so the element must be one of that
    // array and not a copy. It is the reverse of xi_field_elem.
    return static_cast<int>(element - element->field->elements) + 1;
}

FieldRecord* xi_elem_field(const ElementRecord* element) { return element != nullptr ? element->field : nullptr; }

int xi_elem_line(const ElementRecord* element) { return element != nullptr ? element->line : 0; }

int xi_elem_column(const ElementRecord* element) { return element != nullptr ? element->column : 0; }

int xi_elem_width(const ElementRecord* element) {
    return element != nullptr && element->field != nullptr ? element->field->length : 0;
}

// This is the data length from mask_data_length, while xi_elem_width gives the length stored in
// the field record; the two need not agree.
int xi_elem_length(const ElementRecord* element) {
    return element != nullptr ? xi_field_data_length(element->field) : 0;
}

int xi_elem_occurrence(ElementRecord* element) { return element != nullptr ? fld_elem_occurrence(element) : 0; }

int xi_elem_occ_count(const ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return 0;
    const FieldRecord* field = element->field;
    // A scrolling array reports the occurrences it holds now; xi_field_max_occurs gives its
    // maximum instead. Without a scroll record the elements are the occurrences.
    return field->scroll != nullptr ? field->scroll->occurrences : field->element_count;
}

int xi_elem_num_occurs(const ElementRecord* element) {
    return element != nullptr && element->field != nullptr ? fld_widget_num_occurs(element->field) : 0;
}

int xi_elem_data_length(const ElementRecord* element, int occurrence) {
    if (element == nullptr) return -1;
    // sm_o_dlength takes a field number and no screen, so the element's own screen is made current
    // for the length of this call.
    ScrCurrentScope scope(xifield_screen_of(element));
    return sm_o_dlength(element->field_number, occurrence);
}

int xi_elem_ww_length(ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return -1;
    TempRef t;
    // Measures the wrapped text as a whole, so the answer is not tied to the line this element
    // shows. A field that cannot be referenced gives -1.
    if (fld_ref_for_widget(&t.ref, element->field, REF_WHOLE) == nullptr) return -1;
    return fld_ww_length(&t.ref);
}

int xi_elem_is_shifting(const ElementRecord* element) {
    // The result is the flag bit itself and not 1, so callers should test for nonzero.
    return element != nullptr && element->field != nullptr ? element->field->widget_flags & WIDGET_SHIFTING : 0;
}

int xi_elem_shift_offset(const ElementRecord* element) {
    // A field that does not shift has offset 0, which lets callers add the result without testing
    // first.
    const ShiftRecord* shift = element != nullptr ? xifield_shift_record(element->field) : nullptr;
    return shift != nullptr ? shift->offset : 0;
}

int xi_elem_is_right_justified(const ElementRecord* element) {
    return element != nullptr ? element->protect & PROT_RTJUST : 0;
}

int xi_elem_is_wordwrap(const ElementRecord* element) {
    return element != nullptr && (element->input & INPUT_WRAP) != 0 ? 1 : 0;
}

int xi_elem_wrap_locate(ElementRecord* element, int offset, int* line, int* column) {
    // Fields without word wrap, a missing buffer and an offset with no position all give -2, and
    // line and column are then left untouched.
    if (xi_elem_is_wordwrap(element) == 0) return -2;
    WrapBuffer* buffer = ww_buffer_of(element->field);
    if (buffer == nullptr) return -2;
    int at_line = 0;
    const int at_column = ww_offset_to_position(buffer, offset, &at_line);
    if (at_column < 0) return -2;
    if (line != nullptr) *line = at_line;
    if (column != nullptr) *column = at_column;
    return 0;
}

int xi_elem_cursor_position(const ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return 0;
    // The cursor column counts from the left edge of the visible part. Adding the shift gives the
    // place in the data: column 4 in a field shifted by 10 is position 14.
    return fld_cursor_column(element->field) + xi_elem_shift_offset(element);
}

int xi_elem_wrap_cursor_offset(ElementRecord* element) {
    return element != nullptr ? ww_cursor_offset(element) : -1;
}

int xi_elem_first_editable(ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return 0;
    // When the mask has literals in every position, the result is the field length, one past the
    // last position.
    const int length = element->field->length;
    int p = 0;
    while (p < length && mask_position_is_literal(element, p) != 0) ++p;
    return p;
}

int xi_elem_last_editable(ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return 0;
    // The search goes backwards and stops at 0 even if that position is a literal. In a field of
    // 10 whose last two positions are literals it ends at 7, and a shift of 5 makes the result 12.
    int p = element->field->length - 1;
    while (p > 0 && mask_position_is_literal(element, p) != 0) --p;
    return xi_elem_shift_offset(element) + p;
}

// Gives the edge of the text on the side where it can grow: the end for left-justified text and
// the start for right-justified text.
int xi_elem_text_end(ElementRecord* element, int length) {
    if (element == nullptr || element->field == nullptr) return 0;
    char trimmed[FLD_TMP_BUFFER_SIZE];
    const int n = fld_elem_get_text(trimmed, element);
    const bool right = (element->protect & PROT_RTJUST) != 0;
    // Without a mask the edge follows from the length alone. Three characters in a length of 10
    // end at 3, or start at 7 when right-justified. An empty text gives 0 or the full length. Past
    // this line n is at least 1, so trimmed[0] and trimmed[n - 1] exist.
    if (!has_edit_mask(element) || n <= 0) return right ? length - (n > 0 ? n : 0) : (n > 0 ? n : 0);
    // Under an edit mask the text's characters are spread over the input
    // positions: find where its last (first) character stands.
    const int width = std::min<int>(length, fld_display_length(element->field));
    // The first position holding the text's first character is taken; if none matches, the
    // unmasked calculation is used.
    if (right) {
        for (int i = 0; i < width; ++i)
            if (element->text[i] == trimmed[0]) return i;
        return length - n;
    }
    // Searching from the right finds the last character even if it also occurs earlier. Display
    // text "12-3 " with trimmed text "123" matches '3' at index 3 and gives 4.
    for (int i = width - 1; i >= 0; --i)
        if (element->text[i] == trimmed[n - 1]) return i + 1;
    return n;
}

int xi_elem_mask_punct_count(ElementRecord* element, int start, int count) {
    if (element == nullptr || element->field == nullptr) return 0;
    const int length = mask_data_length(element);
    // The range asked for is cut to the data before counting, so a negative start or a count
    // running past the end is accepted, and an empty range gives 0.
    int from = std::max(start, 0);
    int to = std::min(start + count, length);
    if (from >= to) return 0;
    // A character edit has no mask to count from, so the punctuation in the text now shown is
    // counted.
    if (mask_has_char_edit(element)) {
        int punct = 0;
        for (int i = from; i < to && i < fld_display_length(element->field); ++i)
            if (mask_is_punct(static_cast<unsigned char>(element->text[i]))) ++punct;
        return punct;
    }
    // The count for a range is the difference of two counts from the start. For right-justified
    // fields the range is measured from the right: with length 8, positions 2 to 5 become the
    // count for 6 less the count for 3.
    if (!has_edit_mask(element)) return 0;
    if ((element->protect & PROT_RTJUST) != 0)
        return mask_literal_count(element, length - from) - mask_literal_count(element, length - to);
    return mask_literal_count(element, to) - mask_literal_count(element, from);
}

// Corrects a requested cursor place in the caller's variables. Word wrap, right-justified insert
// mode and ordinary fields have separate rules. Occurrences count from 0 here, while lines and the
// element lookup count from 1, hence the added and subtracted 1.
void xi_elem_snap_position(ElementRecord* element, int* occurrence, int* column) {
    if (element == nullptr || element->field == nullptr || occurrence == nullptr || column == nullptr) return;
    if (xi_elem_is_wordwrap(element) != 0) {
        // The last line that exists at or above the one asked for.
        int line = *occurrence + 1;
        while (line > 1 && ww_can_enter(element, line, 0) == 0) --line;
        *occurrence = line - 1;
        // The column is fitted just when an element shows the line; otherwise the line is
        // corrected and the column stays as asked.
        if (ElementRecord* shown = xifield_element_showing(element, line); shown != nullptr) {
            const int fitted = ww_goto_line_offset(shown, *column);
            if (fitted >= 0) *column = fitted;
        }
        return;
    }
    // A negative occurrence names no occurrence: the element's own text.
    if (*occurrence >= 0 && *occurrence < INT_MAX) {
        // The caller's test also leaves out INT_MAX, since adding 1 to it would overflow. An
        // occurrence that is not on screen leaves both values unchanged.
        element = xifield_element_showing(element, *occurrence + 1);
        if (element == nullptr) return;
    }
    const int first = fld_first_input_column(element);
    const int last = fld_last_input_column(element);
    // With nothing but blanks before it, the cursor goes on to the first character: column 1 in "
    // 42" becomes 3. In an all-blank field it stops at the last input column. With text before it,
    // the column stays as asked.
    if ((element->protect & PROT_RTJUST) != 0 && sm_inquire(I_INSMODE) != 0) {
        bool blank_before = true;
        for (int i = 0; i < *column && i < fld_display_length(element->field); ++i)
            if (element->text[i] != ' ') blank_before = false;
        if (blank_before) {
            int c = std::max(*column, 0);
            while (c < last && element->text[c] == ' ') ++c;
            *column = c;
        }
        return;
    }
    // Not past the text's end, and on a position the cursor may stop at.
    char trimmed[FLD_TMP_BUFFER_SIZE];
    const int end = fld_elem_get_text(trimmed, element);
    // Taking the larger of text end and first input column keeps the limit inside the input area
    // for an empty field. With text "abc", first 0 and last 9, column 7 becomes 3.
    int c = std::min(*column, std::max(end, first));
    // The upper bound is applied before the lower one, so the first input column wins. The loop
    // after it then steps over literals: if position 3 is one, the cursor goes to 4, but not past
    // the last input column.
    c = std::max(std::min(c, last), first);
    while (c < last && mask_position_is_literal(element, c) != 0) ++c;
    *column = c;
}

uint32_t xi_elem_attr(ElementRecord* element) { return element != nullptr ? clr_element_attr(element) : 0; }

// Picks an element and an occurrence from the mode, finds the text and attribute there, and
// converts the text just when the display needs it. The text may point into the record itself, so
// the caller must not change or free it.
const char* xi_elem_display_text(uint32_t* attribute, int mode, void* object, int occurrence) {
    ElementRecord* element = nullptr;
    int asked = 0;   // 0: the element's own current text
    switch (mode) {
        case XI_TEXT_ELEMENT: element = static_cast<ElementRecord*>(object); break;
        case XI_TEXT_ELEMENT_OCCURRENCE:
            element = static_cast<ElementRecord*>(object);
            asked = occurrence;
            break;
        case XI_TEXT_REF:
        case XI_TEXT_REF_OCCURRENCE: {
            const auto* ref = static_cast<const ItemRef*>(object);
            element = xi_ref_elem(ref);
            // A reference's own occurrence is used unless the caller names one. If the reference
            // has none either, the next line falls back to the occurrence its element shows now.
            asked = mode == XI_TEXT_REF || occurrence == 0 ? (ref != nullptr ? ref->occurrence : 0) : occurrence;
            if (asked <= 0) asked = element != nullptr ? fld_elem_occurrence(element) : 0;
            break;
        }
        default: return nullptr;
    }
    if (element == nullptr || element->field == nullptr) return nullptr;
    const int length = xi_field_data_length(element->field);
    const char* text = element->text;
    uint32_t attr = element->attribute;

    if (asked != 0) {
        if (xi_elem_is_wordwrap(element) != 0) {
            text = wrap_line_text(element, asked);
            // An attribute of 0 means not set here, and the element's effective attribute is
            // filled in further down.
            attr = 0;
        } else if (ElementRecord* shown = xifield_element_showing(element, asked); shown != nullptr) {
            text = shown->text;
            attr = shown->attribute;
            // Later steps use the element that shows the occurrence, so that its own attribute,
            // echo character and justification apply.
            element = shown;
        } else if (scrl_occurrence_element(asked, element) == 0) {
            // An answer of 0 means that the occurrence exists off screen, so its data is read
            // through a reference. Other answers without a showing element end in null.
            TempRef t;
            if (fld_ref_for_element(&t.ref, element, asked, REF_OFFSCREEN) == nullptr) return nullptr;
            // The mask is merged into the reference's data before it is copied, as no element on
            // the screen holds this text ready for display.
            mask_merge(&t.ref);
            attr = t.ref.attribute;
            uint32_t effective = attr != 0 ? attr : clr_element_attr(element);
            // The temporary reference goes away: the text is copied now. An
            // occurrence past the stored ones has no data and shows blank.
            char padded[FLD_TMP_BUFFER_SIZE];
            const int n = std::min<int>(length, FLD_TMP_BUFFER_SIZE - 1);
            // The stored data may be shorter than the field, so just what exists is copied over
            // the blanks. With 4 stored characters and a length of 10, the last 6 stay blank.
            const int have = t.ref.data != nullptr ? std::min<int>(t.ref.length, n) : 0;
            std::memset(padded, ' ', static_cast<size_t>(n));
            if (have > 0) std::memcpy(padded, t.ref.data, static_cast<size_t>(have));
            // The copy is made even without a translation table, because the padded array ends
            // with this block.
            const char* out = display_copy(element, padded, n, &effective);
            if (attribute != nullptr) *attribute = effective;
            return out;
        } else {
            return nullptr;
        }
    }
    if (attr == 0) attr = clr_element_attr(element);
    // Text that needs no change is returned from the record without copying. Otherwise the copy
    // may drop BLANK from attr, which is why the attribute is handed back after this step.
    if ((attr & BLANK) != 0 || fld_xlate_table(XLATE_DISPLAY) != nullptr || has_control_char(text, length))
        text = display_copy(element, text, std::min(length, fld_display_length(element->field)), &attr);
    if (attribute != nullptr) *attribute = attr;
    return text;
}

const char* xi_elem_occurrence_text(ElementRecord* element, int offset, int* length) {
    if (length == nullptr) return nullptr;
    // length carries the wanted count in and the count read out. It is set to 0 at once, so a null
    // result also leaves a length of 0.
    const int wanted = *length;
    *length = 0;
    if (element == nullptr || element->field == nullptr || wanted < 0) return nullptr;
    // The buffer is shared by all calls, so the next call can overwrite or move an earlier result.
    // Running out of memory is turned into null here so that no exception leaves a function with C
    // linkage.
    try {
        if (xifield_occurrence_text.size() < static_cast<size_t>(wanted) + 1)
            xifield_occurrence_text.resize(static_cast<size_t>(wanted) + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    TempRef t;
    if (fld_ref_for_widget(&t.ref, element->field, REF_WHOLE) == nullptr) return nullptr;
    // The read is given one byte more than the characters wanted, for the terminator: 20
    // characters need 21 bytes, which the resize above provides.
    const int read = fld_ww_read(&t.ref, xifield_occurrence_text.data(), wanted + 1, offset);
    xifield_occurrence_text[static_cast<size_t>(read)] = '\0';
    if (const unsigned char* table = fld_xlate_table(XLATE_DISPLAY); table != nullptr) {
        for (int i = 0; i <= read; ++i)
            xifield_occurrence_text[static_cast<size_t>(i)] =
                static_cast<char>(table[static_cast<unsigned char>(xifield_occurrence_text[static_cast<size_t>(i)])]);
    }
    *length = read;
    return xifield_occurrence_text.data();
}

const char* xi_elem_help_topic(const ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return nullptr;
    return xifield_attribute_text(element->field->header.ext, kXiFieldHelpTopic);
}

int xi_elem_is_default_button(ElementRecord* element) {
    ScreenRecord* screen = xifield_screen_of(element);
    // A screen without a default button answers 0 for each element, even for a push button that
    // has the cursor.
    if (screen == nullptr || screen->default_button_field == 0) return 0;
    const ElementRecord* current = screen->current_element;
    // While the cursor is on a push button, that button takes over as the default. From other
    // widgets the screen's own choice counts.
    if (current != nullptr && current->field != nullptr && current->field->widget_type == WT_PUSH_BUTTON)
        return current == element ? 1 : 0;
    return scr_is_default_button(screen, element) ? 1 : 0;
}

int xi_elem_is_active(ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return 0;
    const int type = element->field->widget_type;
    // In help mode the disabled state is not consulted, and the widget type alone decides. The
    // range test relies on the order of the type constants from push button to option menu.
    if (mouse_help_mode() != 0) return (type >= WT_PUSH_BUTTON && type <= WT_OPTION_MENU) || type == WT_COMBO_BOX;
    ScreenRecord* screen = xifield_screen_of(element);
    switch (scr_fld_is_disabled(screen, element->field_number, 0)) {
        case 0: return 1;
        case 1: return 0;
        default:
            // For other answers, an option menu or combo box is still inactive when its first
            // occurrence is protected against tabbing in; other widgets count as active.
            if (is_option_list_type(type) && scr_fld_occ_protected(screen, element->field_number, 1, PROT_TPROTECT) != 0)
                return 0;
            return 1;
    }
}

int xi_elem_optlist_is_empty(ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return 0;
    const OptionMenuItems* items = optmnu_items_build(element->field, 0);
    // No list at all is not reported as empty, since nothing is known about its items.
    if (items == nullptr) return 0;
    // A source that gives nothing yields one empty item.
    if (items->count == 0) return 1;
    const char* first = optmnu_item_text(items, 1);
    return items->count == 1 && (first == nullptr || first[0] == '\0') ? 1 : 0;
}

// ---- Fields ---------------------------------------------------------------------------

const char* xi_field_name(const FieldRecord* field) {
    return field != nullptr ? xifield_attribute_text(field->header.ext, kAttrName) : nullptr;
}

int xi_field_num_elems(const FieldRecord* field) { return field != nullptr ? field->element_count : 0; }

int xi_field_length(const FieldRecord* field) { return field != nullptr ? field->length : 0; }

int xi_field_data_length(const FieldRecord* field) {
    if (field == nullptr || field->elements == nullptr) return 0;
    // The first element stands for the whole field, so a field without elements has length 0.
    return mask_data_length(&field->elements[0]);
}

int xi_field_max_occurs(const FieldRecord* field) {
    if (field == nullptr) return 0;
    return field->scroll != nullptr ? field->scroll->maximum : field->element_count;
}

int xi_field_widget_type(const FieldRecord* field) { return field != nullptr ? field->widget_type : 0; }

// The tests run from general to particular: hidden first, then grid column, then the widget type.
// A hidden column is therefore reported as not shown, and a grid column by that kind whatever its
// type.
int xi_field_widget_kind(FieldRecord* field) {
    if (field == nullptr) return PI_WK_NONE;
    const bool edit_mode = xi_screen_in_edit_mode(field->header.owner) != 0;
    // In edit mode a field with hidden mode 2 goes on to the later tests, so it gets the kind of
    // its type and can be worked on.
    if (xi_field_hidden_mode(field) == 2 && !edit_mode) return PI_WK_NOT_SHOWN;
    if ((field->widget_flags & WIDGET_GRID_COLUMN) != 0) return PI_WK_GRID_COLUMN;
    const bool owner_drawn = xi_field_pi_flag_152(field) != 0;
    switch (field->widget_type) {
        case WT_DYNAMIC_LABEL: return owner_drawn ? PI_WK_STATIC_FRAME : PI_WK_DYNAMIC_LABEL;
        case 2: return PI_WK_SINGLE_LINE_TEXT;
        case 3: return PI_WK_MULTILINE_TEXT;
        case WT_PUSH_BUTTON: return owner_drawn ? PI_WK_OWNER_DRAWN_BUTTON : PI_WK_PUSH_BUTTON;
        case WT_TOGGLE_BUTTON: return owner_drawn ? PI_WK_OWNER_DRAWN_BUTTON : PI_WK_TOGGLE_BUTTON;
        case WT_RADIO_BUTTON: return PI_WK_RADIO_BUTTON;
        case WT_CHECK_BOX: return PI_WK_CHECK_BOX;
        case WT_OPTION_MENU: return PI_WK_OPTION_MENU;
        case WT_LIST_BOX: return PI_WK_LIST_BOX;
        case WT_HSCALE:
        case WT_VSCALE: return PI_WK_SLIDER;
        case WT_COMBO_BOX: return PI_WK_COMBO_BOX;
        // This type is not shown even in edit mode, unlike the link type below, which the editor
        // shows as a label.
        case kWidgetHiddenType: return PI_WK_NOT_SHOWN;
        case WT_ACTIVEX: return PI_WK_ACTIVEX;
        case kWidgetLinkType: return edit_mode ? PI_WK_DYNAMIC_LABEL : PI_WK_NOT_SHOWN;
        default: return PI_WK_NONE;
    }
}

int xi_field_pi_flag_152(const FieldRecord* field) {
    if (field == nullptr) return 0;
    int flag = 0;
    addin_attr_get(field->header.ext, PI_FLAG_OWNER_DRAWN, &flag);
    return flag != 0 ? 1 : 0;
}

int xi_field_is_hidden(FieldRecord* field) {
    // A null field answers 1 here, because its hidden mode reads as 3, so the address below is not
    // taken from null. The tab card test catches fields that are not hidden themselves but lie on
    // a disabled card.
    if (xi_field_hidden_mode(field) != 0) return 1;
    return tab_widget_in_disabled_card(&field->header) != 0 ? 1 : 0;
}

// The hidden-mode query answers no mode for a missing field: that reads as 3.
int xi_field_hidden_mode(FieldRecord* field) {
    // The -1 asks for the present mode without setting one.
    const int mode = fld_widget_hidden_set(field, -1);
    return mode >= 0 && mode <= 2 ? mode : 3;
}

int xi_field_in_checklist(FieldRecord* field) {
    // The group service works on an element, so the field's first element is passed for the whole
    // group.
    return field != nullptr && field->elements != nullptr && grp_field_is_checklist(&field->elements[0]) ? 1 : 0;
}

int xi_field_in_radio_group(FieldRecord* field) {
    return field != nullptr && field->elements != nullptr && grp_field_is_one_of(&field->elements[0]) ? 1 : 0;
}

int xi_field_is_horizontal(const FieldRecord* field) {
    // The first two elements decide for the whole array: different columns mean that it runs
    // across. A single element counts as not horizontal.
    return field != nullptr && field->element_count >= 2 && field->elements[0].column != field->elements[1].column
               ? 1
               : 0;
}

double xi_field_attr_number(const FieldRecord* field, int code) {
    if (field == nullptr) return 0;
    const char* text = xifield_attribute_text(field->header.ext, code);
    // A missing attribute gives 0, just as a stored 0 does, so callers cannot tell the two apart.
    return text != nullptr ? txt_scan_double(&text) : 0;
}

double xi_field_range_min(const FieldRecord* field) { return xi_field_attr_number(field, kAttrRangeMin); }

double xi_field_range_max(const FieldRecord* field) { return xi_field_attr_number(field, kAttrRangeMax); }

int xi_field_scale_decimals(FieldRecord* field) { return field != nullptr ? scale_decimals(field) : 0; }

int xi_field_scale_bounds(FieldRecord* field, int* horizontal, int* lines, int* columns) {
    // For a field that is not a scale the result is 0 and the outputs are left untouched.
    if (field == nullptr || (field->widget_type != WT_HSCALE && field->widget_type != WT_VSCALE)) return 0;
    const ElementBounds bounds = dsp_field_bounds(field);
    if (horizontal != nullptr) *horizontal = field->widget_type == WT_HSCALE ? 1 : 0;
    // Both bounds are inclusive, hence the added 1: a scale from column 10 to 29 is 20 columns
    // wide.
    if (lines != nullptr) *lines = bounds.last_line - bounds.first_line + 1;
    if (columns != nullptr) *columns = bounds.last_column - bounds.first_column + 1;
    return 1;
}

int xi_field_array_scrollbar(const FieldRecord* field) {
    return field != nullptr && field->scroll != nullptr ? field->scroll->flags & kScrollBarMode : 0;
}

int xi_field_shift_scrollbar(const FieldRecord* field) {
    const ShiftRecord* shift = xifield_shift_record(field);
    return shift != nullptr ? shift->options & kScrollBarMode : 0;
}

int xi_field_items_are_occurrences(const FieldRecord* field) {
    if (field == nullptr || !is_option_list_type(field->widget_type)) return 0;
    // Without an option source attribute the items are the field's own occurrences.
    return edit_find(field->header.ext, ATTR_OPTION_SOURCE) == nullptr ? 1 : 0;
}

int xi_field_sizes_to_contents(FieldRecord* field) {
    return field != nullptr && scr_obj_size_to_contents(OBJ_KIND_WIDGET, field) ? 1 : 0;
}

void xi_field_set_list_word(ElementRecord* element, intptr_t value) {
    // A value of 0 is ignored, so this function cannot clear a word once it has been set.
    if (element == nullptr || element->field == nullptr || value == 0) return;
    element->field->list_word = static_cast<int32_t>(value);
}

int xi_field_optlist_rebuild(int field_number) {
    ScreenRecord* screen = scr_current();
    // The number may name any element of an array, so it is turned into the field's base number
    // first. Without a current screen the base is 0, which leads to -1 below.
    const int base = screen != nullptr ? sm_base_fldno(field_number) : 0;
    ElementRecord* element = base > 0 ? xi_screen_elem(screen, base) : nullptr;
    if (element == nullptr || element->field == nullptr || !is_option_list_type(element->field->widget_type))
        return -1;
    FieldRecord* field = element->field;
    // The flag is tested before the extension is looked up, so a field without a list is treated
    // like one whose list comes from another source and gives -2.
    const auto* items = (field->widget_flags & WIDGET_OPTION_ITEMS) != 0
                            ? reinterpret_cast<const OptionMenuItems*>(ext_find(field->header.ext, kExtOptionList))
                            : nullptr;
    // Only a list read from its screen when the field's screen opened is read
    // again here. A list of another source is read again by itself whenever
    // it is marked for rebuilding, so it is left as it is: freeing it here
    // would leave the field without items until its next use.
    if (items == nullptr || items->kind != OPTMNU_SCREEN_ON_OPEN) return -2;
    // The old list is dropped before the build, so that the source screen is read again. The
    // pointer in items must not be used past this line.
    optmnu_items_invalidate(field, 1);
    // A source screen that cannot be read again leaves no list: say so.
    return optmnu_items_build(field, 1) != nullptr ? 0 : -1;
}

// ---- Option lists ---------------------------------------------------------------------

OptionListIter* xi_optlist_begin(FieldRecord* field, int asked, int need_rows) {
    if (field == nullptr) return nullptr;
    // Until the widget has once taken a list (asked), only a list read from
    // a screen when the field's screen opened is built here; a list of
    // another source that is not there yet comes back empty, and the widget
    // takes it at a later fill, once its first use has built it.
    const OptionMenuItems* items = optmnu_items_build(field, asked != 0 ? 0 : 1);
    if (items == nullptr || items->count == 0) return nullptr;
    // A widget that needs a drop-down row count is turned away while the list has none, even
    // though items exist.
    if (asked != 0 && need_rows != 0 && items->rows == 0) return nullptr;
    // The iterator borrows the item list from the field, so the list must not be rebuilt during
    // the walk. The caller has to read to the end, because that is where the iterator is freed.
    return new (std::nothrow) OptionListIter{items, 1, items->rows};
}

const char* xi_optlist_next(OptionListIter* iter) {
    if (iter == nullptr) return nullptr;
    const char* text = optmnu_item_text(iter->items, iter->next);
    if (text == nullptr) {
        // The end of the list frees the iterator, so the caller must not use it again after a null
        // result, not even for xi_optlist_rows.
        delete iter;
        return nullptr;
    }
    ++iter->next;
    // Items are shown texts: through display translation table 1 when set.
    return xi_text_translate(XLATE_DISPLAY, text);
}

int xi_optlist_rows(const OptionListIter* iter) { return iter != nullptr ? iter->rows : 0; }

// ---- Navigation -----------------------------------------------------------------------

int xi_goto_field(int window_id, int field_number, int occurrence, int offset) {
    ScreenRecord* screen = scr_current();
    // A click may arrive for a window that is no longer the current screen; its field number would
    // then mean another field, so it is ignored.
    if (screen == nullptr || static_cast<int>(screen->window_id) != window_id) return 0;
    const ElementRecord* current = screen->current_element;
    bool same = false;
    if (current != nullptr) {
        // Without an occurrence the field numbers are compared. With one, the element that shows
        // it now must be the current one, so another row of the same array counts as leaving the
        // field.
        if (occurrence == 0) same = current->field_number == field_number;
        else if (ElementRecord* target = xi_screen_elem(screen, field_number); target != nullptr)
            same = xifield_element_showing(target, occurrence) == current;
    }
    // A click elsewhere validates the field being left, as a click does in
    // character mode; only a refusal (-1) keeps the cursor where it is.
    if (!same && current != nullptr && inp_field_exit(K_OTHER, 1) < 0) return 0;
    const int menu = (screen->flags & SCR_MENU) != 0 ? NAV_MENU : 0;
    // nav_can_enter counts fields from 0, hence the subtraction. The present mode is tried first
    // and then, by flipping the menu bit, the other one. If just the other mode lets the cursor
    // in, the screen is switched to it before the move.
    if (nav_can_enter(field_number - 1, occurrence, kEnterClicked | menu) <= 0) {
        if (nav_can_enter(field_number - 1, occurrence, kEnterClicked | (menu ^ NAV_MENU)) <= 0) return 0;
        sm_mnutogl(IN_TOGL);
    }
    sm_o_off_gofield(field_number, occurrence, offset);
    return 1;
}

int xi_screen_can_enter_field(ScreenRecord* screen, int field_number, int flag) {
    // The screen is selected for the length of the question. Once that has worked, the call with
    // null has to undo it before the function returns; a refused selection returns 0 at once.
    if (sm_fake_wselect(screen) != 0) return 0;
    // The movement options focus moves with (the TAB key's routing byte
    // without its process and return bits), plus the menu bit.
    const int route = key_route_get(TAB);
    // A key without a route gives a negative value, whose bits must not be read as options, so 0
    // is used instead.
    const int options = route < 0 ? 0 : route & VF_ROUTE;
    const int answer = nav_can_enter(field_number - 1, 0, options | (flag != 0 ? NAV_MENU : 0));
    sm_fake_wselect(nullptr);
    return answer > 0 ? 1 : 0;
}

// ---- Labels -----------------------------------------------------------------------------

TextArea* xi_screen_first_label(ScreenRecord* screen) { return screen != nullptr ? screen->texts : nullptr; }

TextArea* xi_label_next(const TextArea* label) { return label != nullptr ? label->next : nullptr; }

int xi_screen_label_count(const ScreenRecord* screen) {
    int n = 0;
    for (const TextArea* t = screen != nullptr ? screen->texts : nullptr; t != nullptr; t = t->next) ++n;
    return n;
}

const char* xi_label_text(const TextArea* label) {
    if (label == nullptr) return nullptr;
    const unsigned char* table = fld_xlate_table(XLATE_DISPLAY);
    // Without a table the label's own text goes back unchanged; with one, label->length translated
    // bytes are placed in a temporary buffer.
    if (table == nullptr || label->text == nullptr) return label->text;
    char* out = fld_tmp_buffer();
    for (int i = 0; i < label->length; ++i)
        out[i] = static_cast<char>(table[static_cast<unsigned char>(label->text[i])]);
    return out;
}

int xi_label_length(const TextArea* label) { return label != nullptr ? label->length : 0; }

uint32_t xi_label_attr(const TextArea* label) { return label != nullptr ? label->attribute : 0; }

int xi_label_position(const TextArea* label, int* line, int* column) {
    if (label == nullptr) return 0;
    if (line != nullptr) *line = label->line;
    if (column != nullptr) *column = label->column;
    // The text length doubles as the result, so 0 can mean a missing label as well as an empty
    // one. Either output pointer may be null.
    return label->length;
}

int xi_label_is_plain(const TextArea* label) {
    return label != nullptr && label->type == TEXT_ORDINARY ? 1 : 0;
}

const uint8_t* xi_label_edit(TextArea* label, int code) {
    // The result points into the label's own extension list, so it is valid just as long as that
    // list is not changed.
    return label != nullptr ? edit_find(label->header.ext, code) : nullptr;
}

int xi_label_sizes_to_contents(TextArea* label) {
    return label != nullptr && scr_obj_size_to_contents(OBJ_KIND_LABEL, label) ? 1 : 0;
}

// ---- Scrolling --------------------------------------------------------------------------

ScrollArray* xi_scroll_ring_next(const ScrollArray* array) { return array != nullptr ? array->ring_next : nullptr; }

int xi_scroll_position_set(int field_number, int occurrence, int offset) {
    // An occurrence of -1 stands for the one now shown first, so a caller can change the offset
    // without moving the rows. Other values are passed on as they are.
    if (occurrence == -1) occurrence = sm_finquire(field_number, FD_FELT);
    return scrl_position_set(field_number, occurrence, offset);
}

}  // extern "C"
