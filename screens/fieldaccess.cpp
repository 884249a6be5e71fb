// The field access interface; see fieldaccess.h.
#include "screens/fieldaccess.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interaction/editmask.h"
#include "interaction/fieldnav.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/utf8store.h"
#include "screens/amount.h"
#include "screens/bits.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/ldb.h"
#include "screens/namedvalue.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "sm_date.h"
#include "sm_field.h"

namespace {

constexpr uint32_t kAttrBlank = 8;   // display attribute: the element is painted blank
// Work buffers hold an item's text plus a terminator, so code that writes byte `length` of one
// relies on item lengths of at most REF_VALUE_MAX.
constexpr int kWorkSize = REF_VALUE_MAX + 1;


// Null for a reference that is not of a field kind (a variable, constant or property), so callers
// test the result before reading attributes or telling the screen.
ElementRecord* element_of(const ItemRef* ref) {
    return ref_is_field_kind(ref) ? static_cast<ElementRecord*>(ref->object) : nullptr;
}

// Push and toggle buttons are the centred widgets; this wins over the element's right-justify bit
// in fieldaccess_place_text.
bool fieldaccess_is_centred(const FieldRecord* field) {
    return field != nullptr && (field->widget_type == WT_PUSH_BUTTON || field->widget_type == WT_TOGGLE_BUTTON);
}

bool fieldaccess_is_centred(const ItemRef* ref) {
    const ElementRecord* e = element_of(ref);
    return e != nullptr && fieldaccess_is_centred(e->field);
}

// The n bytes of text placed in length bytes of blanks (terminated) as an
// item's justification places them: centred without their blanks, or at the
// right, or at the left.
void fieldaccess_place_text(char* formatted, int length, const char* text, int n, bool centred, bool right_justified) {
    // The caller guarantees n <= length and room for length + 1 bytes. The blanks written first
    // are the padding, so the three cases below copy only the text itself.
    std::memset(formatted, ' ', static_cast<size_t>(length));
    formatted[length] = '\0';
    if (centred) {
        int start = 0;
        // With length 10 and the five characters "  OK ", start becomes 2 and end 4, so the two
        // letters go to offset (10 - 2) / 2 = 4. An odd remainder leaves the extra blank on the
        // right: length 7 gives offset 2. A text of blanks alone has used == 0 and leaves the item
        // blank.
        int end = n;
        while (start < end && text[start] == ' ') ++start;
        while (end > start && text[end - 1] == ' ') --end;
        int used = end - start;
        std::memcpy(formatted + (length - used) / 2, text + start, static_cast<size_t>(used));
    } else if (right_justified) {
        // Blanks inside the n bytes are kept here, unlike in the centred case: length 6 and "7 "
        // (n = 2) put the 7 at offset 4 and its blank at offset 5.
        std::memcpy(formatted + (length - n), text, static_cast<size_t>(n));
    } else {
        std::memcpy(formatted, text, static_cast<size_t>(n));
    }
}

// Notifies the control hook, if there is one, that an element is about to change.
// fieldaccess_store_value calls it before the new bytes are copied, so the hook still finds the
// old value.
void tell_update(ElementRecord* element) {
    if (ControlHook hook = xi_control_hook(); hook != nullptr && element != nullptr) {
        FldUpdateNotice notice{element, -1};
        hook(CTL_FIELD_UPDATE, 0, &notice);
    }
}

// Covers references made directly to a block entry, which put_one refuses. A screen element merely
// linked to such an entry is handled by linked_to_read_only_block instead, and there the put still
// succeeds on the element.
bool on_read_only_block(const ItemRef* ref) {
    if (!(ref->kind & REF_LDB)) return false;
    const ScreenRecord* screen = fld_ref_screen(ref);
    return screen != nullptr && (screen->flags & SCR_READ_ONLY) != 0;
}

// Null bytes count as blanks, and a length of 0 counts as blank.
bool all_blank(const char* text, int length) {
    for (int k = 0; k < length; ++k)
        if (text[k] != ' ' && text[k] != '\0') return false;
    return true;
}

// A field that had text and is emptied while the cursor is in it (a program's
// clear, a query that found nothing) gets the cursor at its first position:
// typing starts there, not after the blanks of the old text, where a field
// of digits would refuse it. Right-justified and word-wrapped fields keep
// their own cursor rules.
void cursor_to_start_when_emptied(ElementRecord* element, bool was_blank, const char* text, int length) {
    // The caller must work out was_blank before it overwrites the bytes; afterwards the old text
    // is gone. A field that was already blank keeps its cursor where it is.
    if (element == nullptr || element->field == nullptr || was_blank || !all_blank(text, length)) return;
    if ((element->protect & PROT_RTJUST) != 0 || (element->input & INPUT_WRAP) != 0) return;
    ScreenRecord* screen = scr_current();
    // Only the element that holds the cursor is touched, so emptying another field never moves the
    // cursor.
    if (screen == nullptr || screen->current_element != element) return;
    fld_cursor_column_set(element->field, fld_first_input_column(element));
    screen->flags |= SCR_CURSOR_MOVED;
}

// True when a reference linked to a local-data-block entry is linked to an
// entry of a read-only block.
bool linked_to_read_only_block(const ItemRef* ref) {
    // Follows the element's widget to its linked entry and from there to the screen record that
    // owns the entry. A gap anywhere in that chain counts as not read-only.
    if ((ref->flags & REF_LDB_LINKED) == 0) return false;
    const ElementRecord* element = element_of(ref);
    const FieldRecord* entry = element != nullptr ? ldb_link_of_widget(element->field) : nullptr;
    const ScreenRecord* block = entry != nullptr ? entry->header.owner : nullptr;
    return block != nullptr && (block->flags & SCR_READ_ONLY) != 0;
}

// Tells the Zel layer that a reference's bytes were written, when they are
// a Zel variable's (not a named value's): it drops what it keeps beside them.
void fieldaccess_variable_written(const ItemRef* ref) {
    const FldItemHooks& hooks = fld_item_hooks();
    if (hooks.zel_var_written != nullptr && ref->object != nullptr && fld_named_value_header(ref->object) == nullptr) {
        hooks.zel_var_written(ref->object);
    }
}

// The store: writes a formatted text of exactly the item length.
int fieldaccess_store_value(ItemRef* ref, const char* text, int valid) {
    // The common end of puts and clears for everything but properties and variables put as text.
    // It compares first, then marks, notifies, copies, stores and repaints, in that order. The
    // result is PUT_CHANGED, PUT_UNCHANGED, or the group hook's result. The text is read for the
    // full item length, so it must already be padded.
    int length = ref->length;
    // Private data gets the bare copy: no modified mark, no notice, no repaint.
    if (ref->kind & REF_PRIVATE) {
        if (ref->data != nullptr) std::memcpy(ref->data, text, static_cast<size_t>(length));
        return PUT_UNCHANGED;
    }
    const FldItemHooks& hooks = fld_item_hooks();
    // The link bit may be cleared below for the length of this call, so each return from here on
    // puts the saved flags back.
    uint16_t saved_flags = ref->flags;
    // A read-only block keeps its value: the screen's own element takes it.
    if (linked_to_read_only_block(ref)) ref->flags &= static_cast<uint16_t>(~REF_LDB_LINKED);
    bool ldb_store = (ref->flags & REF_LDB_LINKED) != 0 || (ref->kind & REF_LDB) != 0;
    if (ref_kind(ref->kind) == REF_GROUP) {
        // A group has no bytes to overwrite; putting a text to it is passed to the selection hook,
        // and fails when none is installed.
        int r = hooks.group_select != nullptr ? hooks.group_select(ref, text) : -1;
        ref->flags = saved_flags;
        return r;
    }
    ElementRecord* element = element_of(ref);
    // A new value drops the UTF-8 texts an XML import left on the field.
    if (element != nullptr) xml_utf8_data_clear(element->field);
    // An item without data counts as different, so its first value goes through the full store.
    bool differ = ref->data == nullptr || std::memcmp(ref->data, text, static_cast<size_t>(length)) != 0;
    if (differ) {
        if (tm_request_hook != nullptr)
            tm_request_hook(TM_REQ_VALUE_CHANGE, length, element != nullptr ? element->field_number : 0,
                            ref->occurrence, element);
        // While a screen is being opened, values put into it are its initial contents and must not
        // look like changes: neither the modified nor the validated bit is touched.
        const ScreenRecord* screen = fld_ref_screen(ref);
        if (screen == nullptr || !(screen->flags & SCR_OPENING)) {
            // A changed value loses an earlier validation unless the caller vouches for it with
            // valid, as fld_elem_clear does for a system date-time.
            ref->edit |= EDIT_MDT;
            if (valid) ref->edit |= EDIT_VALIDED;
            else ref->edit &= static_cast<uint8_t>(~EDIT_VALIDED);
        }
    } else if (ldb_store || element == nullptr || !(element->attribute & kAttrBlank)) {
        // Equal bytes end here, with the modified and validated bits as they were. An element with
        // the blank display attribute does not take this exit: it runs through the rest, so that
        // the value becomes visible, and reports PUT_CHANGED although the bytes are equal.
        fld_ref_store(ref, 0);
        ref->flags = saved_flags;
        return PUT_UNCHANGED;
    }
    int kind = ref_kind(ref->kind);
    // Stores that go to a local data block skip the update notice, the cursor move and the
    // repaint, which concern only elements and occurrences shown on the screen.
    if (!ldb_store && (kind == REF_ELEMENT || kind == REF_SHOWN_OCC)) tell_update(element);
    // Must be read before the copy below, which destroys the old text.
    const bool was_blank = ref->data == nullptr || all_blank(ref->data, length);
    if (ref->data != nullptr) std::memcpy(ref->data, text, static_cast<size_t>(length));
    if (kind == REF_VARIABLE) fieldaccess_variable_written(ref);
    // Runs after the copy, with 1 for a changed value where the early exit passes 0.
    fld_ref_store(ref, 1);
    if (!ldb_store && (kind == REF_ELEMENT || kind == REF_SHOWN_OCC))
        cursor_to_start_when_emptied(element, was_blank, text, length);
    // Comes last, so that the repaint is asked for when both the bytes and the cursor are in their
    // final state.
    if (!ldb_store && (kind == REF_ELEMENT || kind == REF_SHOWN_OCC)) fld_elem_invalidate(element);
    ref->flags = saved_flags;
    return PUT_CHANGED;
}

// One put to one item, reduced to 0 or -1. For field kinds an empty or null text is a clear, not a
// store of blanks, which is how system date-times and null edits get their default back.
int put_one(ItemRef* ref, const char* text) {
    if (on_read_only_block(ref)) return -1;
    if (ref_is_field_kind(ref)) {
        if (text == nullptr || text[0] == '\0') {
            // An item flagged as having no value is already empty, so clearing it succeeds without
            // doing anything.
            if (ref->flags & REF_NO_VALUE) return 0;
            char work[kWorkSize];
            return fld_elem_clear(ref, 0, work, CLEAR_NORMAL) < 0 ? -1 : 0;
        }
        // A stored occurrence without bytes must first pass through the scroll_blank hook; the put
        // fails when there is no hook or it reports an error.
        if (ref_kind(ref->kind) == REF_STORED_OCC && ref->data == nullptr) {
            const FldItemHooks& hooks = fld_item_hooks();
            if (hooks.scroll_blank == nullptr || hooks.scroll_blank(ref) != 0) return -1;
        }
    }
    // Passes valid as 0: a value put by a program has not been through validation.
    return fld_ref_put_text(ref, text, 0) < 0 ? -1 : 0;
}

// Punctuation in a field with a digit, letter or alphanumeric edit is part of the layout, like the
// dash in "12-34", and survives a clear. The cast matters because ispunct is undefined for
// negative characters.
bool literal_punctuation(uint8_t edit, char c) {
    int char_edit = edit & EDIT_CHAR_MASK;
    bool literal_edit = char_edit == EDIT_N_DIGIT || char_edit == EDIT_N_ALPHA || char_edit == EDIT_N_ALPHNUM;
    return literal_edit && std::ispunct(static_cast<unsigned char>(c)) != 0;
}

// The shared route of the putfield variants: a null name means the item is given by number, and 0
// for element or occurrence means not specified.
int put(const char* name, int field, int element, int occurrence, const char* text) {
    // An occurrence of a field named by its first number that its store keeps
    // off screen is put without an item where the store can tell.
    if (name == nullptr && element == 0 && occurrence >= 1 && text != nullptr && text[0] != '\0') {
        // A number outside 1 to element_count gives no element, which skips the shortcut and
        // leaves the answer to ResolvedRef.
        ScreenRecord* screen = scr_current();
        ElementRecord* e = screen != nullptr && field >= 1 && field <= screen->element_count
                               ? scr_element_of(screen, field)
                               : nullptr;
        // The shortcut needs the field's first element, since the occurrence is counted from
        // there. A result other than 0 from fld_widget_put_stored is not an error; it only means
        // that the general route below has to do the put.
        if (e != nullptr && e->field != nullptr && e == &e->field->elements[0] &&
            fld_widget_put_stored(screen, e->field, occurrence, text) == 0) {
            return 0;
        }
    }
    ResolvedRef r(name, field, element, occurrence, REF_WRITE);
    return r.item == nullptr ? -1 : fld_ref_put(r.item, text);
}

int put_long(const char* name, int field, int element, int occurrence, long value) {
    // Large enough for a 64-bit long: 19 digits, a sign and the terminator. fld_long_text expects
    // this size.
    char text[24];
    return put(name, field, element, occurrence, fld_long_text(value, text));
}

int get(char* buffer, const char* name, int field, int element, int occurrence) {
    ResolvedRef r(name, field, element, occurrence, REF_READ);
    return r.item == nullptr ? -1 : fld_ref_get_text(buffer, r.item);
}

// Returns the text in a shared temporary buffer, so a caller that keeps it must copy it. Null
// means that the item could not be resolved.
char* fptr(const char* name, int field, int element, int occurrence) {
    ResolvedRef r(name, field, element, occurrence, REF_READ);
    if (r.item == nullptr) return nullptr;
    char* buffer = fld_tmp_buffer();
    // Clears what an earlier temporary result left in the buffer.
    std::memset(buffer, 0, FLD_TMP_BUFFER_SIZE);
    fld_ref_get_text(buffer, r.item);
    return buffer;
}

// An item that cannot be resolved gives 0.0, the same as a field holding zero.
double dblval(const char* name, int field, int element, int occurrence) {
    ResolvedRef r(name, field, element, occurrence, REF_READ);
    return r.item == nullptr ? 0.0 : fld_ref_dblval(r.item);
}

// Copies occurrence by occurrence up to the smaller of the source's count and the target's
// maximum, then clears what the target held beyond that. With a target of at most 5 occurrences, 4
// in use, and a source of 3, occurrences 1 to 3 are copied and 4 is cleared. A source of 8 is cut
// to 5 and nothing is left to clear.
int copy_array(const char* target_name, int target_field, const char* source_name, int source_field) {
    ResolvedRef target(target_name, target_field, 0, 1, REF_WRITE);
    ResolvedRef source(source_name, source_field, 0, 1, REF_READ);
    if (target.item == nullptr || source.item == nullptr) return -1;
    int target_max = fld_ref_max_occur(target.item);
    // Read before the copying starts, so the clearing loop works from the count the target had at
    // the beginning.
    int target_used = fld_ref_num_occurs(target.item);
    int n = fld_ref_num_occurs(source.item);
    if (target_max < n) n = target_max;
    char text[kWorkSize];
    // Declared outside the loops because the clearing loop goes on from where the copying stopped,
    // also when a seek ended it early.
    int k = 1;
    for (; k <= n; ++k) {
        if (fld_ref_seek(target.item, k, REF_WRITE) == nullptr || fld_ref_seek(source.item, k, REF_READ) == nullptr)
            break;
        fld_ref_get_text(text, source.item);
        put_one(target.item, text);
    }
    for (; k <= target_used; ++k) {
        if (fld_ref_seek(target.item, k, REF_WRITE) == nullptr) break;
        // The empty text takes put_one's clearing path, so an emptied occurrence gets its null
        // edit or default rather than plain blanks.
        put_one(target.item, "");
    }
    return 0;
}

}  // namespace

// ---- Workers -------------------------------------------------------------------------

int fld_ref_put_text(ItemRef* ref, const char* text, int valid) {
    // Puts one text into the reference's current item, by kind: constants refuse, properties go to
    // the property hook, variables are written in place, and the rest is laid out to the item
    // length and handed to fieldaccess_store_value. An empty text stores blanks here; only put_one
    // turns it into a clear.
    if (ref == nullptr) return -1;
    int kind = ref_kind(ref->kind);
    if (kind == REF_CONSTANT) return -1;
    if (text == nullptr) text = "";
    if (kind == REF_PROPERTY) {
        const FldItemHooks& hooks = fld_item_hooks();
        if (hooks.prop_set == nullptr) return -1;
        int registry = (ref->flags & REF_ELEMENTS) ? 65 : 1;
        // A property reference without an explicit index addresses index 0.
        int index = (ref->flags & REF_INDEX_GIVEN) ? ref->occurrence : 0;
        return hooks.prop_set(registry, ref->object_id, ref->item, ref->property_id, index, text);
    }
    int length = ref->length;
    // A longer text is cut silently, and at most length bytes are read, so the text needs no
    // terminator when it fills the item.
    int n = static_cast<int>(strnlen(text, static_cast<size_t>(length)));
    if (kind == REF_VARIABLE) {
        if (ref->data == nullptr) return -1;
        // Variables hold terminated text, not blank-padded text: "abc" in a length of 5 writes
        // three letters and a null byte. A text that fills the variable has no terminator. There
        // is no comparison either, so the result is PUT_CHANGED even for the same text.
        std::memcpy(ref->data, text, static_cast<size_t>(n));
        if (n < length) ref->data[n] = '\0';
        fieldaccess_variable_written(ref);
        return PUT_CHANGED;
    }
    char formatted[kWorkSize];
    fieldaccess_place_text(formatted, length, text, n, fieldaccess_is_centred(ref), (ref->protect & PROT_RTJUST) != 0);
    return fieldaccess_store_value(ref, formatted, valid);
}

// Puts a value into an off-screen occurrence without building a reference. 0 means that the put is
// done; -1 means that the caller must take the general route. The outcome has to match what
// put_one and fieldaccess_store_value would give, so a change to either belongs here too.
int fld_widget_put_stored(ScreenRecord* screen, FieldRecord* widget, int occurrence, const char* text) {
    FldOccurrencePlace place;
    if (text == nullptr || text[0] == '\0' || !fld_widget_place(screen, widget, occurrence, &place) || !place.stored) {
        return -1;
    }
    // The bytes fld_ref_put_text would store.
    const ElementRecord* element = place.element;
    // Layout comes first, because both the comparison and the store work on the padded bytes, not
    // on the caller's text.
    const int length = place.length;
    char formatted[kWorkSize];
    fieldaccess_place_text(formatted, length, text, static_cast<int>(strnlen(text, static_cast<size_t>(length))),
                           fieldaccess_is_centred(element->field), (element->protect & PROT_RTJUST) != 0);
    const FldItemHooks& hooks = fld_item_hooks();
    if (place.data != nullptr && std::memcmp(place.data, formatted, static_cast<size_t>(length)) == 0) {
        // What store_value does with bytes the item already holds (an element
        // painted blank is repainted).
        if ((element->attribute & kAttrBlank) != 0 || hooks.scroll_stored_again == nullptr) return -1;
        // Even an unchanged value drops the imported UTF-8 texts, as fieldaccess_store_value does
        // before it compares.
        xml_utf8_data_clear(element->field);
        return hooks.scroll_stored_again(element->field, occurrence) == 0 ? 0 : -1;
    }
    // Another value (an occurrence the store holds no value for is blank to
    // the item): store_value marks it modified, unless the screen is being
    // opened, and stores it. A mask's display form and a transaction
    // manager's notices take the item.
    if (place.data == nullptr && all_blank(formatted, length)) return -1;
    // These checks come before anything is modified, so the general route starts from an untouched
    // field.
    if (tm_request_hook != nullptr || (element->edit & EDIT_CHAR_MASK) == EDIT_N_EDMASK ||
        hooks.scroll_put_new == nullptr) {
        return -1;
    }
    xml_utf8_data_clear(element->field);
    // The same rule as in fieldaccess_store_value: values put during opening do not count as
    // modifications.
    const bool modified = (screen->flags & SCR_OPENING) == 0;
    return hooks.scroll_put_new(element->field, occurrence, formatted, modified) == 0 ? 0 : -1;
}

// Puts the text into the item and, for a spanning reference, into each further match. put_one
// gives 0 or -1, so or-ing the results yields -1 as soon as one put failed, while the remaining
// matches are still written.
int fld_ref_put(ItemRef* ref, const char* text) {
    if (ref == nullptr) return -1;
    int result = put_one(ref, text);
    if (ref->flags & REF_SPANNING) {
        while (fld_ref_next_match(ref, REF_WRITE) != nullptr) result |= put_one(ref, text);
    }
    return result;
}

int fld_ref_put_long(ItemRef* ref, long value) {
    char text[24];
    return fld_ref_put(ref, fld_long_text(value, text));
}

// Builds the text a field shows when it is null, in a temporary buffer. The result may be shorter
// than length; fld_ref_put_text then pads it by the item's justification.
char* fld_null_text_expand(const FieldRecord* field, int length) {
    char* out = fld_tmp_buffer();
    NullEdit null_edit{};
    if (length > REF_VALUE_MAX) length = REF_VALUE_MAX;
    // The test for an empty null text also protects the modulo below from dividing by zero.
    if (length <= 0 || !fld_widget_null_edit(field, &null_edit) || null_edit.length == 0) return out;
    int n = 0;
    // A repeating text fills the whole length and may stop in the middle of a repeat: "*-" over 5
    // positions gives "*-*-*".
    if (null_edit.repeat) {
        while (n < length) {
            out[n] = null_edit.text[n % null_edit.length];
            ++n;
        }
    } else {
        n = null_edit.length < length ? null_edit.length : length;
        std::memcpy(out, null_edit.text, static_cast<size_t>(n));
    }
    out[n] = '\0';
    return out;
}

// Clears an item from offset on and keeps the characters before it. In normal mode a field whose
// kept part is blank gets its default (current date-time or null text) instead. The caller's work
// buffer needs the item length plus 1 bytes; with CLEAR_COMPUTE_ONLY it is the only thing written.
int fld_elem_clear(ItemRef* ref, int offset, char* work, int mode) {
    if (ref == nullptr || work == nullptr) return -1;
    ElementRecord* element = element_of(ref);
    if (mode != CLEAR_COMPUTE_ONLY) tell_update(element);
    int length = ref->length;
    // The text of a right-justified item sits at its end, so clearing from a position makes no
    // sense and the whole item is cleared.
    if (ref->protect & PROT_RTJUST) offset = 0;
    if (offset < 0) offset = 0;
    if (offset > length) offset = length;
    const char* current = ref->data;
    // An item without data reads as blanks.
    auto char_at = [current](int i) { return current != nullptr ? current[i] : ' '; };
    if (mode == CLEAR_NORMAL && element != nullptr && element->field != nullptr) {
        FieldRecord* field = element->field;
        char datetime_edit[kWorkSize];
        bool system_datetime = edit_text(field->header.ext, ATTR_SDATETIME, datetime_edit, sizeof datetime_edit) >= 0;
        NullEdit null_edit{};
        bool has_null = fld_widget_null_edit(field, &null_edit);
        if (system_datetime || has_null) {
            // A default replaces the whole item, so it may be used only when nothing the user
            // typed would be lost. With offset 3, a kept part of "  -" under a digit edit still
            // counts as blank, while "1 -" does not. Offset 0 always qualifies.
            bool blank_before = true;
            for (int i = 0; i < offset && blank_before; ++i)
                blank_before = char_at(i) == ' ' || literal_punctuation(ref->edit, char_at(i));
            if (blank_before) {
                if (system_datetime) {
                    // The system date-time wins over a null edit. It is stored as valid because
                    // the edit itself produced it.
                    int r = fld_ref_put_text(ref, sm_sdtime(datetime_edit), 1);
                    return r < 0 ? r : PUT_DATETIME_DEFAULT;
                }
                // In a word-wrapped field the occurrences form one running text, so only the first
                // shows the null text; the others are blanked below.
                bool wrapped = (field->elements[0].input & INPUT_WRAP) != 0;
                if (!wrapped || ref->occurrence == 1) return fld_ref_put_text(ref, fld_null_text_expand(field, length), 0);
            }
        }
    }
    // Under a digit edit, "12-34" cleared from offset 1 becomes "1 -  ": the 1 lies before the
    // offset and the dash is literal. The result is built in work rather than in the item, because
    // fieldaccess_store_value compares it with the old bytes to detect a change.
    for (int i = 0; i < length; ++i) {
        char c = char_at(i);
        work[i] = i < offset || literal_punctuation(ref->edit, c) ? c : ' ';
    }
    work[length] = '\0';
    if (mode == CLEAR_COMPUTE_ONLY) return 0;
    return fieldaccess_store_value(ref, work, 0);
}

// Applies fld_elem_clear to the current element from the cursor onwards; fails when there is no
// current screen or element.
int fld_clear_from_cursor(int mode) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || screen->current_element == nullptr) return -1;
    ElementRecord* element = screen->current_element;
    ItemRef ref{};
    if (fld_ref_for_element(&ref, element, 0, REF_WRITE) == nullptr) return -1;
    // The offset counts characters of the value, not screen columns. A shifted field adds what has
    // scrolled off to the left: cursor column 14 in an element at column 10, shifted by 20, gives
    // 4 + 20 = 24.
    int offset = screen->cursor_column - element->column;
    if (auto* shift = reinterpret_cast<ShiftRecord*>(ext_find(element->field->header.ext, EXT_SHIFT));
        shift != nullptr)
        offset += shift->offset;
    char work[kWorkSize];
    int r = fld_elem_clear(&ref, offset, work, mode);
    fld_ref_free(&ref, 0);
    return r < 0 ? -1 : 0;
}

// Writes the decimal text of value into the caller's buffer of at least 24 bytes and returns that
// buffer.
char* fld_long_text(long value, char* buffer) {
    // The digit loop yields nothing for 0, so zero is written directly.
    if (value == 0) {
        std::strcpy(buffer, "0");
        return buffer;
    }
    // The negation below would overflow for LONG_MIN, which has no positive counterpart.
    if (value == LONG_MIN) {
        std::snprintf(buffer, 24, "%ld", value);
        return buffer;
    }
    char digits[24];
    int n = 0;
    unsigned long magnitude = value < 0 ? static_cast<unsigned long>(-value) : static_cast<unsigned long>(value);
    while (magnitude > 0) {
        // Digits come out lowest first and are reversed below: -305 collects 5, 0, 3 and is
        // written as "-305".
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    int out = 0;
    if (value < 0) buffer[out++] = '-';
    while (n > 0) buffer[out++] = digits[--n];
    buffer[out] = '\0';
    return buffer;
}

// Takes the digits in order and skips everything else, so currency signs and separators do no
// harm, but a decimal point is skipped too: "$1,234.50" gives 123450. A minus sign anywhere
// negates, so "12-" gives -12. Null or a text without digits gives 0.
long fld_text_to_long(const char* text) {
    if (text == nullptr) return 0;
    // Unsigned, so that too many digits wrap around instead of causing signed overflow, which is
    // undefined.
    unsigned long value = 0;
    bool negative = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9') value = value * 10 + static_cast<unsigned long>(*p - '0');
        else if (*p == '-') negative = true;
    }
    return static_cast<long>(negative ? 0ul - value : value);
}

// Unlike fld_text_to_long this keeps the decimals: the field's currency edit tells
// fld_amount_strip how to reduce the text to a plain number for strtod. Text that does not start
// with a number afterwards gives 0.0.
double fld_ref_dblval(const ItemRef* ref) {
    if (ref == nullptr) return 0.0;
    char text[kWorkSize];
    fld_ref_get_text(text, ref);
    const ElementRecord* element = element_of(ref);
    const uint8_t* item = element != nullptr ? edit_find(element->field->header.ext, ATTR_CURRED) : nullptr;
    unsigned char edit[AMT_EDIT_SIZE] = {};
    // The first byte counts the whole edit item including its two leading bytes, so a count of 10
    // means 8 bytes of edit. Longer edits are cut at AMT_EDIT_SIZE, and shorter ones leave zeros
    // behind them.
    if (item != nullptr && item[0] > 2) {
        size_t size = static_cast<size_t>(item[0] - 2);
        std::memcpy(edit, item + 2, size < AMT_EDIT_SIZE ? size : AMT_EDIT_SIZE);
    }
    fld_amount_strip(text, item != nullptr ? edit : nullptr);
    return std::strtod(text, nullptr);
}

// ---- Internal forms ----------------------------------------------------------------------

int fld_widget_putfield(FieldRecord* field, int occurrence, const char* text) {
    // The internal forms share one pattern: a zeroed reference on the stack is resolved, used once
    // and released with fld_ref_free. When resolving fails they return at once, without the
    // release.
    ItemRef ref{};
    if (fld_ref_for_widget_occ(&ref, field, occurrence, REF_WRITE) == nullptr) return -1;
    int r = fld_ref_put(&ref, text);
    fld_ref_free(&ref, 0);
    return r;
}

int fld_elem_putfield(ElementRecord* element, const char* text) {
    ItemRef ref{};
    if (fld_ref_for_element(&ref, element, 0, REF_WRITE) == nullptr) return -1;
    int r = fld_ref_put(&ref, text);
    fld_ref_free(&ref, 0);
    return r;
}

namespace {

// Finds the object by its registry and id and resolves a reference to it. The registry is masked
// first, since the number may carry other bits. Null means an unknown id or an occurrence that
// cannot be referenced.
ItemRef* ref_for_id(ItemRef* ref, int registry, int id, int occurrence, int mode) {
    void* object = pr_id_object(registry & PR_ID_REGISTRY_MASK, id);
    if (object == nullptr) return nullptr;
    return fld_ref_for_object(ref, object, occurrence, mode, 0);
}

}  // namespace

int fld_obj_putfield(int registry, int id, int occurrence, const char* text) {
    ItemRef ref{};
    if (ref_for_id(&ref, registry, id, occurrence, REF_WRITE) == nullptr) return -1;
    int r = fld_ref_put(&ref, text);
    fld_ref_free(&ref, 0);
    return r;
}

char* fld_obj_fptr(int registry, int id, int occurrence) {
    ItemRef ref{};
    if (ref_for_id(&ref, registry, id, occurrence, REF_READ) == nullptr) return nullptr;
    char* buffer = fld_tmp_buffer();
    std::memset(buffer, 0, FLD_TMP_BUFFER_SIZE);
    // The text is copied into the temporary buffer, so it stays readable after the reference is
    // released.
    fld_ref_get_text(buffer, &ref);
    fld_ref_free(&ref, 0);
    return buffer;
}

int fld_obj_getfield(char* buffer, int registry, int id, int occurrence) {
    ItemRef ref{};
    if (ref_for_id(&ref, registry, id, occurrence, REF_READ) == nullptr) return -1;
    int r = fld_ref_get_text(buffer, &ref);
    fld_ref_free(&ref, 0);
    return r;
}

// An unknown object gives a null text, which fld_text_to_long reads as 0.
int fld_obj_intval(int registry, int id, int occurrence) {
    return static_cast<int>(fld_text_to_long(fld_obj_fptr(registry, id, occurrence)));
}

double fld_obj_dblval(int registry, int id, int occurrence) {
    ItemRef ref{};
    if (ref_for_id(&ref, registry, id, occurrence, REF_READ) == nullptr) return 0.0;
    double value = fld_ref_dblval(&ref);
    fld_ref_free(&ref, 0);
    return value;
}


int scr_o_putfield_on(ScreenRecord* screen, int field_number, int occurrence, const char* text) {
    // Has to come before the put: numbers and names are looked up on the current screen, and put's
    // shortcut asks scr_current() as well.
    ScrCurrentScope on(screen);
    return put(nullptr, field_number, 0, occurrence, text);
}

int scr_i_putfield_on(ScreenRecord* screen, const char* name, int occurrence, const char* text) {
    // Without this test a null name would make put treat the call as one by field number, with
    // number 0.
    if (name == nullptr) return -1;
    ScrCurrentScope on(screen);
    return put(name, 0, 0, occurrence, text);
}

int scr_n_getfield_on(char* buffer, ScreenRecord* screen, const char* name, int occurrence) {
    if (name == nullptr) return -1;
    ScrCurrentScope on(screen);
    return get(buffer, name, 0, 0, occurrence);
}

int scr_o_getfield_on(char* buffer, ScreenRecord* screen, int field_number, int occurrence) {
    ScrCurrentScope on(screen);
    return get(buffer, nullptr, field_number, 0, occurrence);
}

// ---- Exported variants ---------------------------------------------------------------------

extern "C" {

// The exported names follow one scheme: no letter takes a field number, o a number and an
// occurrence, n a name, e a name and an element, i a name and an occurrence. What a variant does
// not take is passed as 0. Null names are refused here because the helpers read null as "by
// number".
int sm_putfield(int n, const char* text) { return put(nullptr, n, 0, 0, text); }
int sm_o_putfield(int n, int occurrence, const char* text) { return put(nullptr, n, 0, occurrence, text); }
int sm_n_putfield(const char* name, const char* text) { return name == nullptr ? -1 : put(name, 0, 0, 0, text); }
int sm_e_putfield(const char* name, int element, const char* text) {
    return name == nullptr ? -1 : put(name, 0, element, 0, text);
}
int sm_i_putfield(const char* name, int occurrence, const char* text) {
    return name == nullptr ? -1 : put(name, 0, 0, occurrence, text);
}

int sm_ltofield(int n, long value) { return put_long(nullptr, n, 0, 0, value); }
int sm_o_ltofield(int n, int occurrence, long value) { return put_long(nullptr, n, 0, occurrence, value); }
int sm_n_ltofield(const char* name, long value) { return name == nullptr ? -1 : put_long(name, 0, 0, 0, value); }
int sm_e_ltofield(const char* name, int element, long value) {
    return name == nullptr ? -1 : put_long(name, 0, element, 0, value);
}
int sm_i_ltofield(const char* name, int occurrence, long value) {
    return name == nullptr ? -1 : put_long(name, 0, 0, occurrence, value);
}

int sm_itofield(int n, int value) { return sm_ltofield(n, value); }
int sm_o_itofield(int n, int occurrence, int value) { return sm_o_ltofield(n, occurrence, value); }
int sm_n_itofield(const char* name, int value) { return sm_n_ltofield(name, value); }
int sm_e_itofield(const char* name, int element, int value) { return sm_e_ltofield(name, element, value); }
int sm_i_itofield(const char* name, int occurrence, int value) { return sm_i_ltofield(name, occurrence, value); }

int sm_getfield(char* buffer, int n) { return get(buffer, nullptr, n, 0, 0); }
int sm_o_getfield(char* buffer, int n, int occurrence) { return get(buffer, nullptr, n, 0, occurrence); }
int sm_n_getfield(char* buffer, const char* name) { return name == nullptr ? -1 : get(buffer, name, 0, 0, 0); }
int sm_e_getfield(char* buffer, const char* name, int element) {
    return name == nullptr ? -1 : get(buffer, name, 0, element, 0);
}
int sm_i_getfield(char* buffer, const char* name, int occurrence) {
    return name == nullptr ? -1 : get(buffer, name, 0, 0, occurrence);
}

char* sm_fptr(int n) { return fptr(nullptr, n, 0, 0); }
char* sm_o_fptr(int n, int occurrence) { return fptr(nullptr, n, 0, occurrence); }
char* sm_n_fptr(const char* name) { return name == nullptr ? nullptr : fptr(name, 0, 0, 0); }
char* sm_e_fptr(const char* name, int element) { return name == nullptr ? nullptr : fptr(name, 0, element, 0); }
char* sm_i_fptr(const char* name, int occurrence) { return name == nullptr ? nullptr : fptr(name, 0, 0, occurrence); }

// These read through the fptr variants, so each call uses up a temporary buffer. A missing field
// gives 0, which cannot be told from a stored 0.
long sm_lngval(int n) { return fld_text_to_long(sm_fptr(n)); }
long sm_o_lngval(int n, int occurrence) { return fld_text_to_long(sm_o_fptr(n, occurrence)); }
// Occurrence 0 means unspecified, so going through sm_i_fptr equals sm_n_fptr here.
long sm_n_lngval(const char* name) { return fld_text_to_long(sm_i_fptr(name, 0)); }
long sm_e_lngval(const char* name, int element) { return fld_text_to_long(sm_e_fptr(name, element)); }
long sm_i_lngval(const char* name, int occurrence) { return fld_text_to_long(sm_i_fptr(name, occurrence)); }

// Parsed as long and then narrowed. As decimal points are skipped, "12.50" reads as 1250; the
// dblval variants are the ones for amounts.
int sm_intval(int n) { return static_cast<int>(sm_lngval(n)); }
int sm_o_intval(int n, int occurrence) { return static_cast<int>(sm_o_lngval(n, occurrence)); }
int sm_n_intval(const char* name) { return static_cast<int>(sm_n_lngval(name)); }
int sm_e_intval(const char* name, int element) { return static_cast<int>(sm_e_lngval(name, element)); }
int sm_i_intval(const char* name, int occurrence) { return static_cast<int>(sm_i_lngval(name, occurrence)); }

double sm_dblval(int n) { return dblval(nullptr, n, 0, 0); }
double sm_o_dblval(int n, int occurrence) { return dblval(nullptr, n, 0, occurrence); }
double sm_n_dblval(const char* name) { return name == nullptr ? 0.0 : dblval(name, 0, 0, 0); }
double sm_e_dblval(const char* name, int element) { return name == nullptr ? 0.0 : dblval(name, 0, element, 0); }
double sm_i_dblval(const char* name, int occurrence) { return name == nullptr ? 0.0 : dblval(name, 0, 0, occurrence); }

int sm_copyarray(int target, int source) { return copy_array(nullptr, target, nullptr, source); }
int sm_n_copyarray(const char* target, const char* source) {
    // Both names are required, as copy_array would otherwise take the null one for field number 0.
    if (target == nullptr || source == nullptr) return -1;
    return copy_array(target, 0, source, 0);
}

}  // extern "C"
