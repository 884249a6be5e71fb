// Edit masks and in-field character shifting; see editmask.h.
#include "interaction/editmask.h"

#include <cstring>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/textutil.h"
#include "interaction/fieldnav.h"
#include "props/objhdr.h"
#include "screens/fieldaccess.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"
#include "sm_text.h"

namespace {

// A compiled mask is a NUL-ended run of two-character pairs, a flag and then a character. An input
// pair carries its class (9, A, X or *), a literal pair the character to display. No flag or
// character is NUL, so strlen measures the run.
constexpr char kInputFlag = '1';
constexpr char kLiteralFlag = '0';

// Only the low bit of the flag counts: '1' is 0x31 and has it set, '0' is 0x30 and has it clear.
bool pair_is_input(const char* pairs, int index) { return (static_cast<unsigned char>(pairs[2 * index]) & 1) != 0; }
char pair_char(const char* pairs, int index) { return pairs[2 * index + 1]; }


// Whether a character fits an input class; blanks always fit.
bool class_accepts(char cls, unsigned char c) {
    if (c == ' ') return true;
    switch (cls) {
    case '9':
        return txt_is_digit(c);
    case 'A':
        return sm_isalnum(c) != 0;
    case 'X':
        return sm_isalpha(c) != 0;
    // Class * lands here and takes any character.
    default:
        return true;
    }
}


// The element of an item reference of an element or occurrence, with its mask;
// null when the reference is of another kind or has no mask.
const char* ref_mask(const ItemRef* ref, const ElementRecord** element_out) {
    // A null result means "not masked", which callers treat as nothing to do rather than as an
    // error. The returned pointer leads into the field's extension data, so it is borrowed and
    // must not be freed; element_out is written only when a mask is found.
    if (ref == nullptr || ref->data == nullptr) return nullptr;
    const int kind = ref_kind(ref->kind);
    if (kind != REF_ELEMENT && kind != REF_SHOWN_OCC && kind != REF_STORED_OCC) return nullptr;
    if ((ref->edit & EDIT_CHAR_MASK) != EDIT_N_EDMASK) return nullptr;
    const auto* element = static_cast<const ElementRecord*>(ref->object);
    if (element == nullptr || element->field == nullptr) return nullptr;
    const char* pairs = mask_pairs_of(element->field);
    if (pairs != nullptr && element_out != nullptr) *element_out = element;
    return pairs;
}

// Replaces a reference's value by a new owned buffer holding length characters.
int ref_replace_value(ItemRef* ref, const char* value, int length) {
    // The new buffer is filled before the old one is released, so a failed allocation returns -1
    // with the reference unchanged, and value may even point into the old buffer.
    auto* buffer = static_cast<char*>(sm_fmalloc(static_cast<size_t>(length) + 1));
    if (buffer == nullptr) return -1;
    std::memcpy(buffer, value, static_cast<size_t>(length));
    buffer[length] = '\0';
    // Only a buffer the reference owns is freed. A borrowed one is merely dropped, and the flag
    // set below makes the new buffer the reference's own.
    if ((ref->flags & REF_OWNED) != 0) sm_ffree(ref->data);
    ref->data = buffer;
    ref->flags |= REF_OWNED;
    return 0;
}

}  // namespace

// ---- Mask text and compiled form --------------------------------------------------------

int mask_compile(char* out, const char* text) {
    // Returns the characters written, twice the number of pairs: the text \9\9- becomes 19190- and
    // gives 6. A null text yields an empty mask and 0. A plain character grows to two, so out
    // needs room for twice the text's length plus the NUL.
    if (out == nullptr) return -1;
    int n = 0;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        if (*p == '\\') {
            const char next = *++p;
            if (next == '*' || next == '9' || next == 'A' || next == 'X') {
                out[n++] = kInputFlag;
                out[n++] = next;
            } else if (next == '\\') {
                out[n++] = kLiteralFlag;
                out[n++] = '\\';
            } else {
                // An unknown escape, or a backslash at the very end of the text, stops here. The
                // pairs compiled so far are left NUL-ended in out.
                out[n] = '\0';
                return -1;
            }
        } else {
            out[n++] = kLiteralFlag;
            out[n++] = *p;
        }
    }
    out[n] = '\0';
    return n;
}

char* mask_to_text(char* out, const char* pairs) {
    // Returns the address of the closing NUL, so a caller can append or measure. Each pair may
    // take two characters, so out needs up to twice the pair count plus one.
    char* w = out;
    const int count = mask_pair_count(pairs);
    for (int i = 0; i < count; ++i) {
        const char c = pair_char(pairs, i);
        // Input classes and a literal backslash get the escape; a literal 9 is written bare, which
        // keeps it distinct from the input class \9 when the text is compiled again.
        if (pair_is_input(pairs, i) || c == '\\') *w++ = '\\';
        *w++ = c;
    }
    *w = '\0';
    return w;
}

int mask_pair_count(const char* pairs) {
    if (pairs == nullptr) return 0;
    return static_cast<int>(std::strlen(pairs) / 2);
}

const char* mask_pairs_of(const FieldRecord* field) {
    if (field == nullptr) return nullptr;
    const uint8_t* item = edit_find(field->header.ext, MASK_ATTR);
    // The item's first byte is its whole size including two leading bytes, so a size of 2 or less
    // holds no mask data.
    if (item == nullptr || item[0] <= 2) return nullptr;
    // The run must end within the item.
    const auto* data = reinterpret_cast<const char*>(item + 2);
    if (std::memchr(data, '\0', static_cast<size_t>(item[0]) - 2) == nullptr) return nullptr;
    return data;
}

const char* mask_of_element(const ElementRecord* element) {
    // The field may still carry a mask item while the element's character edit is another one; the
    // mask counts only when the edit selects it.
    if (element == nullptr || (element->edit & EDIT_CHAR_MASK) != EDIT_N_EDMASK) return nullptr;
    return mask_pairs_of(element->field);
}

// ---- Plain buffers ------------------------------------------------------------------------

void mask_merge_text(const char* pairs, bool right, const char* data, int length, char* out) {
    // Blanking out first means data and out must not overlap. Positions beyond the mask's pairs
    // stay blank.
    std::memset(out, ' ', static_cast<size_t>(length));
    const int count = mask_pair_count(pairs);
    const int n = length < count ? length : count;
    int next = 0;
    for (int j = 0; j < n; ++j) {
        // Left-justified fields pair the mask with the text from the left end, right-justified
        // ones from the right end. With the mask \9\9-\9\9 and length 5, the data "1234 " (left)
        // and " 1234" (right) both give "12-34".
        const int pair = right ? count - 1 - j : j;
        const int position = right ? length - 1 - j : j;
        if (pair_is_input(pairs, pair)) {
            out[position] = right ? data[length - 1 - next] : data[next];
            // Only input positions use up a data character; literals come from the mask, so data
            // characters stay packed against the justified end.
            ++next;
        } else {
            out[position] = pair_char(pairs, pair);
        }
    }
}

void mask_strip_text(const char* pairs, bool right, const char* display, int length, char* out) {
    std::memset(out, ' ', static_cast<size_t>(length));
    const int count = mask_pair_count(pairs);
    const int n = length < count ? length : count;
    int next = 0;
    for (int j = 0; j < n; ++j) {
        const int pair = right ? count - 1 - j : j;
        const int position = right ? length - 1 - j : j;
        const char c = display[position];
        // A literal position is dropped only while it still shows its literal. If something else
        // stands there it is kept as data: under \9\9-\9\9, "12-34" strips to "1234 " but "12x34"
        // stays "12x34".
        if (pair_is_input(pairs, pair) || c != pair_char(pairs, pair)) {
            out[right ? length - 1 - next : next] = c;
            ++next;
        }
    }
}

// Works on the data form, without literals: the k-th character from the justified end is tested
// against the k-th input pair from that end.
int mask_validate_text(const char* pairs, bool right, const char* data, int length) {
    const int count = mask_pair_count(pairs);
    const int n = length < count ? length : count;
    int taken = 0;
    for (int j = 0; j < n; ++j) {
        const int pair = right ? count - 1 - j : j;
        if (!pair_is_input(pairs, pair)) continue;
        const auto c = static_cast<unsigned char>(right ? data[length - 1 - taken] : data[taken]);
        if (!class_accepts(pair_char(pairs, pair), c)) return -1;
        ++taken;
    }
    // Characters left over once the inputs are served have no place in the mask and must be blank.
    // With four inputs and length 5, "1234 " passes and "12345" gives -1.
    for (int k = taken; k < length; ++k) {
        if ((right ? data[length - 1 - k] : data[k]) != ' ') return -1;
    }
    return 0;
}

// ---- Values through an item reference ------------------------------------------------------

int mask_strip(ItemRef* ref) {
    const ElementRecord* element = nullptr;
    const char* pairs = ref_mask(ref, &element);
    if (pairs == nullptr || ref->length == 0) return 0;
    std::vector<char> out(ref->length);
    mask_strip_text(pairs, elem_right_justified(element), ref->data, ref->length, out.data());
    // Stripping builds its result in a separate vector because mask_strip_text blanks its output
    // before reading the display text.
    return ref_replace_value(ref, out.data(), ref->length);
}

int mask_merge(ItemRef* ref) {
    const ElementRecord* element = nullptr;
    const char* pairs = ref_mask(ref, &element);
    if (pairs == nullptr || ref->length == 0) return 0;
    std::vector<char> out(ref->length);
    mask_merge_text(pairs, elem_right_justified(element), ref->data, ref->length, out.data());
    // On failure the element's displayed text has not been touched yet, so reference and display
    // do not drift apart.
    if (ref_replace_value(ref, out.data(), ref->length) != 0) return -1;
    const bool private_copy = (ref->kind & REF_PRIVATE) != 0;
    // The merged value is also copied to the element's text, but not for a stored occurrence or a
    // private copy, whose references must leave that text alone.
    if (ref_kind(ref->kind) != REF_STORED_OCC && !private_copy && element->text != nullptr) {
        // The copy is cut to the field's display length so that it cannot run past that many
        // characters of the element's text.
        const int room = fld_display_length(element->field);
        const int n = ref->length < room ? ref->length : room;
        std::memcpy(element->text, out.data(), static_cast<size_t>(n));
    }
    return 0;
}

namespace {

bool element_data_form(const ElementRecord* element, int length, char* out) {
    // False means there is no data form to offer, and out is then untouched. Otherwise out
    // receives exactly length characters without a closing NUL, read from the same number in the
    // element's text.
    const char* pairs = element != nullptr && element->text != nullptr ? mask_of_element(element) : nullptr;
    if (pairs == nullptr || length <= 0) return false;
    mask_strip_text(pairs, elem_right_justified(element), element->text, length, out);
    return true;
}

// Every program that holds the masks holds their hooks too.
[[maybe_unused]] const bool kMaskHooksInstalled = [] {
    // Runs during static initialization, so mask_hooks_install may only rely on what is usable
    // that early.
    mask_hooks_install();
    return true;
}();

}  // namespace

void mask_hooks_install() {
    FldItemHooks& items = fld_item_hooks();
    items.mask_strip = mask_strip;
    items.mask_merge = mask_merge;
    items.mask_element_text = element_data_form;
}

int mask_validate(const ItemRef* ref) {
    const ElementRecord* element = nullptr;
    const char* pairs = ref_mask(ref, &element);
    if (pairs == nullptr) return 0;
    return mask_validate_text(pairs, elem_right_justified(element), ref->data, ref->length);
}

int mask_value_is_filled(const ItemRef* ref) {
    // Expects the data form, with input characters packed at the justified end. Without a mask,
    // every character must be nonblank, and a zero length therefore counts as filled.
    if (ref == nullptr || ref->data == nullptr) return 0;
    const int n = ref->length;
    const ElementRecord* element = nullptr;
    const char* pairs = ref_mask(ref, &element);
    if (pairs == nullptr) {
        return std::memchr(ref->data, ' ', static_cast<size_t>(n)) == nullptr ? 1 : 0;
    }
    const int count = mask_pair_count(pairs);
    const bool right = elem_right_justified(element);
    // Literals among the first n positions; positions without a pair count too.
    int literals = 0;
    int paired = 0;
    for (int position = 0; position < n; ++position) {
        // In a right-justified field the last pair sits on the last position: with length 7 and 5
        // pairs, position 2 meets pair 0, and positions 0 and 1 have none.
        const int pair = right ? position - (n - count) : position;
        if (pair < 0 || pair >= count) continue;
        ++paired;
        if (!pair_is_input(pairs, pair)) ++literals;
    }
    // Unpaired positions can take no input, so they count with the literals. For length 7 and
    // \9\9-\9\9 that is 1 + 2 = 3 literals and 4 inputs.
    literals += n - paired;
    if (literals >= n) return 1;
    const int inputs = n - literals;
    // The inputs occupy the start of a left-justified value and the end of a right-justified one,
    // so in that example the right-justified scan starts at offset 3.
    const char* first = right ? ref->data + literals : ref->data;
    return std::memchr(first, ' ', static_cast<size_t>(inputs)) == nullptr ? 1 : 0;
}

// ---- Positions ---------------------------------------------------------------------------------

int mask_data_length(const ElementRecord* element) {
    if (element == nullptr) return 0;
    return fld_value_length(element->field);
}

// The range test keeps values outside a character's range away from sm_ispunct, and makes NUL
// count as no punctuation.
bool mask_is_punct(int c) { return c != ' ' && c > 0 && c < 256 && sm_ispunct(c) != 0; }

bool mask_has_char_edit(const ElementRecord* element) {
    if (element == nullptr) return false;
    const int edit = element->edit & EDIT_CHAR_MASK;
    return edit == EDIT_N_DIGIT || edit == EDIT_N_ALPHA || edit == EDIT_N_ALPHNUM;
}

int mask_position_is_literal(const ElementRecord* element, int column) {
    if (element == nullptr || element->field == nullptr) return 0;
    // Digit, letter and alphanumeric fields have no mask; there, punctuation currently in the
    // displayed text acts as the literal, so the answer changes with the content. The column
    // counts from the start of the whole value, with any shift already added.
    if (mask_has_char_edit(element)) {
        const int room = fld_display_length(element->field);
        if (element->text == nullptr || column < 0 || column >= room) return 0;
        return mask_is_punct(static_cast<unsigned char>(element->text[column])) ? -1 : 0;
    }
    const char* pairs = mask_of_element(element);
    if (pairs == nullptr) return 0;
    const int count = mask_pair_count(pairs);
    const int pair = elem_right_justified(element) ? column - (mask_data_length(element) - count) : column;
    // Positions the mask does not reach accept no input and are reported as literals, so cursor
    // movement passes over them.
    if (pair < 0 || pair >= count) return -1;
    return pair_is_input(pairs, pair) ? 0 : -1;
}

// Counts among the n positions nearest the justified end, the end from which the mask is filled.
// Fields without a mask give 0 even if they hold punctuation.
int mask_literal_count(const ElementRecord* element, int n) {
    if (mask_of_element(element) == nullptr) return 0;
    const int length = mask_data_length(element);
    if (n > length) n = length;
    int literals = 0;
    for (int k = 0; k < n; ++k) {
        const int column = elem_right_justified(element) ? length - 1 - k : k;
        if (mask_position_is_literal(element, column) != 0) ++literals;
    }
    return literals;
}

// Turns a display column into an offset in the data form, after limiting it to 0 through the
// length; a column equal to the length is valid and denotes the end.
int mask_column_to_offset(const ElementRecord* element, int column) {
    const int length = mask_data_length(element);
    if (column < 0) column = 0;
    if (column > length) column = length;
    const char* pairs = mask_of_element(element);
    if (pairs == nullptr) return column;
    const int count = mask_pair_count(pairs);
    int inputs = 0;
    if (!elem_right_justified(element)) {
        // The offset is the number of inputs before the column. Under \9\9-\9\9, column 3 gives 2,
        // and so does column 2, which holds the dash.
        const int n = column < count ? column : count;
        for (int i = 0; i < n; ++i) inputs += pair_is_input(pairs, i) ? 1 : 0;
        return inputs;
    }
    // Counts the inputs from the column to the right end and measures back from the length. With
    // length 5 and \9\9-\9\9, column 3 has two, giving offset 3, where " 1234" holds the 3.
    for (int j = 0; j < count && length - 1 - j >= column; ++j) {
        inputs += pair_is_input(pairs, count - 1 - j) ? 1 : 0;
    }
    return length - inputs;
}

int mask_cursor_to_offset(const ElementRecord* element, int column) {
    // Asking for the boundary after the cursor and stepping back makes a cursor on a literal
    // choose the input to its left; left-justified fields choose the one to its right. With
    // \9\9-\9\9 and length 5, column 2 gives offset 2. The result can be negative, so callers must
    // limit it.
    if (element != nullptr && elem_right_justified(element)) return mask_column_to_offset(element, column + 1) - 1;
    return mask_column_to_offset(element, column);
}

// The reverse of mask_column_to_offset for input positions. Without a mask the offset comes back
// unchanged and unchecked.
int mask_offset_to_column(const ElementRecord* element, int offset) {
    const char* pairs = mask_of_element(element);
    if (pairs == nullptr) return offset;
    const int count = mask_pair_count(pairs);
    const int length = mask_data_length(element);
    if (!elem_right_justified(element)) {
        int index = 0;
        int last = -1;
        const int n = count < length ? count : length;
        for (int i = 0; i < n; ++i) {
            if (!pair_is_input(pairs, i)) continue;
            if (index == offset) return i;
            last = i;
            ++index;
        }
        // An offset past the last input settles on the last input column, or on 0 when the mask
        // has no inputs.
        return last >= 0 ? last : 0;
    }
    int inputs = 0;
    int leftmost = -1;
    for (int j = 0; j < count && j < length; ++j) {
        if (!pair_is_input(pairs, count - 1 - j)) continue;
        const int column = length - 1 - j;
        ++inputs;
        // The k-th input from the right holds data offset length - k. For length 5 and offset 3
        // the second input from the right matches, which is column 3 under \9\9-\9\9.
        if (inputs + offset == length) return column;
        leftmost = column;
    }
    // Offsets in the blank padding before the first input settle on the leftmost input column.
    return leftmost >= 0 ? leftmost : length - 1;
}

// ---- In-field shifting ------------------------------------------------------------------------

int fld_shift_offset(const FieldRecord* field) {
    if (field == nullptr || (field->widget_flags & WIDGET_SHIFTING) == 0) return 0;
    const auto* shift = reinterpret_cast<const ShiftRecord*>(ext_find(field->header.ext, EXT_SHIFT));
    return shift != nullptr ? shift->offset : 0;
}

// Direction is the way the walk goes; characters move the opposite way. Deleting at 1 in "ABCD"
// (start 1, count 2, direction 1) gives "ACD " and -1, since B was lost. Inserting at 1 in "ABC "
// (start 3, count 2, direction -1) gives "A BC" and 0. With skip_punct, deleting at 0 in "12-34"
// gives "23-4 ", the dash staying put.
int fld_run_shift(char* buffer, int length, int start, int count, int direction, bool skip_punct) {
    auto passed = [&](int position) {
        return skip_punct && mask_is_punct(static_cast<unsigned char>(buffer[position]));
    };
    auto inside = [&](int position) { return position >= 0 && position < length; };
    // The first position's character is dropped; a NUL there (the end of the
    // buffer) is not, and the next position counts as the first.
    int position = start;
    while (inside(position) && (passed(position) || buffer[position] == '\0')) position += direction;
    // Nothing movable was found, so the buffer is unchanged and no character counts as lost.
    if (!inside(position)) return 0;
    const char dropped = buffer[position];
    int previous = position;
    // Each of the other count positions (punctuation passed over) moves its
    // character into the one before it; the last one taken gets a blank.
    for (int remaining = count; remaining > 0;) {
        position += direction;
        if (!inside(position)) break;
        if (passed(position)) continue;
        buffer[previous] = buffer[position];
        previous = position;
        --remaining;
    }
    buffer[previous] = ' ';
    return dropped == ' ' ? 0 : -1;
}

int fld_char_shift(int operation, int store) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || screen->current_element == nullptr) return -1;
    ElementRecord* element = screen->current_element;
    FieldRecord* field = element->field;
    if (field == nullptr) return -1;
    ItemRef ref;
    if (fld_ref_resolve(&ref, nullptr, element->field_number, 0, 0, REF_READ) == nullptr) return -1;
    const int length = ref.length;
    std::vector<char> work(static_cast<size_t>(length) + 1, '\0');
    if (ref.data != nullptr) std::memcpy(work.data(), ref.data, static_cast<size_t>(length));
    // The value is read in its data form, which the shift works on, and is
    // stored back into the mask.
    const char* pairs = mask_of_element(element);
    const bool right = elem_right_justified(element);
    // The cursor column is relative to the visible part of the field; adding the shift makes it a
    // column of the whole value, as the mask functions expect.
    const int column = fld_cursor_column(field) + fld_shift_offset(field);
    int offset = mask_cursor_to_offset(element, column);
    // An end-of-field cursor or the right-justified step back can fall outside the value, so the
    // offset is brought onto an existing character before the runs are measured.
    if (offset < 0) offset = 0;
    if (offset >= length) offset = length > 0 ? length - 1 : 0;
    const bool skip = mask_has_char_edit(element);
    int result = 0;
    if (length > 0) {
        if (right) {
            // The run from the start up to the cursor.
            result = operation == FLD_SHIFT_INSERT ? fld_run_shift(work.data(), length, 0, offset, 1, skip)
                                                   : fld_run_shift(work.data(), length, offset, offset, -1, skip);
        } else {
            // The run from the cursor to the end.
            result = operation == FLD_SHIFT_INSERT
                         ? fld_run_shift(work.data(), length, length - 1, length - 1 - offset, -1, skip)
                         : fld_run_shift(work.data(), length, offset, length - 1 - offset, 1, skip);
        }
    }
    // A masked value that no longer fits its mask answers -1. A delete is
    // stored all the same (the user asked for it; the field's validation
    // reports the value); an insert only when it fits and pushed out a blank.
    if (pairs != nullptr && mask_validate_text(pairs, right, work.data(), length) != 0) result = -1;
    if (store && length > 0 && (operation == FLD_SHIFT_DELETE || result == 0)) fld_ref_put(&ref, work.data());
    // Reached after both stored and refused shifts, so a reference that was resolved is released
    // on each path.
    fld_ref_free(&ref, 0);
    return result;
}

int fld_char_delete() { return fld_char_shift(FLD_SHIFT_DELETE, 1); }

// With store 0 this is a trial run: the result tells whether a blank can be opened at the cursor,
// and the field keeps its value.
int fld_char_insert(int store) { return fld_char_shift(FLD_SHIFT_INSERT, store); }

int fld_first_input_column(const ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return 0;
    const int length = element->field->length;
    const int shift = fld_shift_offset(element->field);
    int column = 0;
    // The result is a visible column, while the literal test needs the shift added. The step limit
    // ends the search on the last column when every position is a literal.
    for (int steps = 0; steps < length - 1 && mask_position_is_literal(element, column + shift) != 0; ++steps) {
        ++column;
    }
    return column;
}

int fld_last_input_column(const ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return 0;
    const int length = element->field->length;
    const int shift = fld_shift_offset(element->field);
    int column = length > 0 ? length - 1 : 0;
    // Mirrors fld_first_input_column from the right end; the same limit stops it at column 0, so
    // the result never goes negative.
    for (int steps = 0; steps < length - 1 && mask_position_is_literal(element, column + shift) != 0; ++steps) {
        --column;
    }
    return column;
}
