// Field query and attribute functions; see fieldquery.h.
#include "screens/fieldquery.h"

#include <cstring>

#include "foundation/msgtable.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "screens/amount.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/tabdeck.h"
#include "sm_field.h"
#include "sm_text.h"

namespace {

constexpr int kNullEditMinData = 3;     // shorter records stand for the default null edit
constexpr int kDriverProtectCode = 21;  // code of a TPROTECT change told with CTL_FIELD_BIT
// Unlike the other non-zero type nibbles, this one only adds the FT_OMIT modifier; the type itself
// is then derived from the field's other edits.
constexpr int kFtypeOmit = 1;


// Null for a reference that is not of a field kind, so the object pointer is cast to an element
// only when it is one.
const FieldRecord* fieldquery_field_of(const ItemRef* ref) {
    if (ref == nullptr || !ref_is_field_kind(ref) || ref->object == nullptr) return nullptr;
    return static_cast<const ElementRecord*>(ref->object)->field;
}

// The data bytes of an attribute item and their count; null when absent.
const uint8_t* fieldquery_attr_data(const FieldRecord* field, int code, int* size) {
    // The first byte of an item counts the two leading bytes as well as the data, so a count of 5
    // means 3 data bytes. When the item is absent, *size is left as it was.
    const uint8_t* item = edit_find(field->header.ext, code);
    if (item == nullptr) return nullptr;
    *size = item[0] > 2 ? item[0] - 2 : 0;
    return item + 2;
}

// Does nothing when no control hook is installed. The record lives on the stack and lasts only for
// the call.
void notify_bit(ElementRecord* element, int code, int flag) {
    if (ControlHook hook = xi_control_hook(); hook != nullptr) {
        struct {
            void* element;
            int zero;
            int flag;
        } record{element, 0, flag};
        hook(PI_CTL_DISPLAY_STATE, code, &record);
    }
}

// The code is 0 for an element on screen and the occurrence number for one held in the store. The
// level is 0 for a change of the element's own attribute and 1 for a change of an occurrence
// attribute.
void notify_attr(ElementRecord* element, int code, uint32_t old_attribute, int level) {
    if (ControlHook hook = xi_control_hook(); hook != nullptr) {
        FldAttrNotice notice{element, old_attribute, level};
        hook(CTL_FIELD_ATTRIBUTE, code, &notice);
    }
}

// Marks an element whose attribute changed for repainting: the attribute it
// is painted with is worked out again.
void repaint_attribute(ElementRecord* element) {
    element->state &= static_cast<uint8_t>(~STATE_PAINT_VALID);
    fld_elem_invalidate(element);
}

// Holds option ENTEXT_OPTION at 1 for the life of the object.
struct EntextHold {
    int saved;
    // opt_set_direct hands back the previous value, which the destructor puts back on every way
    // out of the scope.
    EntextHold() : saved(opt_set_direct(ENTEXT_OPTION, 1)) {}
    ~EntextHold() { opt_set_direct(ENTEXT_OPTION, saved); }
    // Not copyable, since a second destructor would restore the option a second time, possibly too
    // early.
    EntextHold(const EntextHold&) = delete;
    EntextHold& operator=(const EntextHold&) = delete;
};

}  // namespace

// ---- Null edits and emptiness -------------------------------------------------------

bool fld_widget_null_edit(const FieldRecord* field, NullEdit* out) {
    // Returns false, with out untouched, when the widget has no null edit. The text put into out
    // is not copied: it points into the edit record or the message table's string and can be used
    // only as long as that stays in place.
    if (field == nullptr) return false;
    int size = 0;
    const uint8_t* data = fieldquery_attr_data(field, ATTR_NULLFLD, &size);
    if (data == nullptr) return false;
    const char* text;
    if (size < kNullEditMinData) {
        // The default has the same form as a full record: a repeat flag, then the text. "y*" would
        // give a repeated "*" of length 1, and the fallback "n" gives an empty text that is not
        // repeated.
        const char* fallback = msg_derived()->null_edit;
        if (fallback == nullptr || fallback[0] == '\0') fallback = "n";
        out->repeat = fallback[0] == 'y';
        text = fallback + 1;
        out->text = text;
        out->length = static_cast<int>(std::strlen(text));
        return true;
    }
    out->repeat = data[0] == 'y';
    text = reinterpret_cast<const char*>(data + 1);
    // The text may fill the record without a terminator, so the scan is bounded by the data size
    // less the flag byte.
    int n = 0;
    while (n < size - 1 && text[n] != '\0') ++n;
    out->text = text;
    out->length = n;
    return true;
}

bool fld_ref_null_text(const ItemRef* ref, NullEdit* out) {
    // A variable, constant or other non-field item yields a null field here and so has no null
    // text.
    return fld_widget_null_edit(fieldquery_field_of(ref), out);
}

// Decides whether a value is the field's null text as the field would hold it, in one of three
// layouts: repeated over the whole length, at the left with blanks after it, or at the right with
// blanks before it. A null value counts as a match.
int fld_null_text_match(const char* value, const NullEdit* null_edit, int length, uint8_t protect) {
    if (value == nullptr) return 1;
    const char* text = null_edit->text;
    int text_length = null_edit->length;
    bool right = (protect & PROT_RTJUST) != 0;
    // Each position is compared with the text taken round and round: "-*" over length 4 wants
    // "-*-*". With an empty text the wanted byte is a terminator, and a blank is accepted as well
    // unless the field is right-justified.
    if (null_edit->repeat) {
        for (int i = 0; i < length; ++i) {
            char want = text_length > 0 ? text[i % text_length] : '\0';
            if (value[i] == want) continue;
            if (!right && value[i] == ' ' && text_length == 0) continue;
            return 0;
        }
        return 1;
    }
    // At the left, the text must fit whole and only blanks may follow, up to the length or a
    // terminator. For "N/A" and length 6, "N/A" with three blanks matches and "N/A x " does not.
    if (!right) {
        int i = 0;
        for (; i < text_length && i < length; ++i)
            if (value[i] != text[i]) return 0;
        // The loop above ended at the field length before the text was used up, so the text cannot
        // be there in full.
        if (i < text_length) return 0;
        for (; i < length && value[i] != '\0'; ++i)
            if (value[i] != ' ') return 0;
        return 1;
    }
    // At the right, leading blanks are dropped on both sides and the rest must agree in length and
    // bytes. For "N/A" in a field of 6, three blanks are skipped and 3 bytes remain on each side.
    // No terminator is looked for here, so the value must have length readable bytes.
    int v = 0;
    while (v < length && value[v] == ' ') ++v;
    int t = 0;
    while (t < text_length && text[t] == ' ') ++t;
    int value_rest = length - v;
    int text_rest = text_length - t;
    if (value_rest != text_rest) return 0;
    return std::memcmp(value + v, text + t, static_cast<size_t>(value_rest)) == 0 ? 1 : 0;
}

// Tries the cheap and general tests first: no text, the null text, then nothing but blanks. Only
// what is left is judged by the field's character edit. null_edit may be null for a field without
// one.
int fld_text_is_empty(const NullEdit* null_edit, const char* text, int length, uint8_t edit, uint8_t protect) {
    if (text == nullptr) return 1;
    if (null_edit != nullptr && fld_null_text_match(text, null_edit, length, protect)) return 1;
    int i = 0;
    while (i < length && text[i] == ' ') ++i;
    if (i >= length || text[i] == '\0') return 1;
    int char_edit = edit & EDIT_CHAR_MASK;
    // Under any other character edit a single non-blank character makes the text non-empty.
    if (char_edit != EDIT_N_DIGIT && char_edit != EDIT_N_ALPHA && char_edit != EDIT_N_ALPHNUM) return 0;
    // For these three edits only characters the edit admits count, so "--/--" in a digits-only
    // field is empty while "1-/--" is not.
    for (; i < length && text[i] != '\0'; ++i) {
        // The cast keeps bytes above 127 from becoming negative before they are compared and
        // passed to sm_isalpha.
        int c = static_cast<unsigned char>(text[i]);
        bool digit = c >= '0' && c <= '9';
        bool significant = char_edit == EDIT_N_DIGIT   ? digit
                           : char_edit == EDIT_N_ALPHA ? sm_isalpha(c) != 0
                                                       : digit || sm_isalpha(c) != 0;
        if (significant) return 0;
    }
    return 1;
}

int fld_widget_display_length(const FieldRecord* field) {
    if (field == nullptr) return 0;
    int length = field->length;
    // These two widget types show 4 characters fewer than their stored length. The result is held
    // at 0, so a length of 3 gives 0 and not -1.
    if (field->widget_type == WT_RADIO_BUTTON || field->widget_type == WT_CHECK_BOX) length -= 4;
    return length < 0 ? 0 : length;
}

// ---- Type, null, yes and no -------------------------------------------------------------

int fld_ref_ftype(const ItemRef* ref, int* places) {
    // Set before any return, so the caller finds a defined count even for a null or typeless item.
    if (places != nullptr) *places = 0;
    if (ref == nullptr) return 0;
    int kind = ref_kind(ref->kind);
    // These kinds have no widget to take edits from, so they are plain characters without
    // modifiers.
    if (kind == REF_VARIABLE || kind == REF_CONSTANT || kind == REF_PROPERTY) return FT_CHAR;
    const FieldRecord* field = fieldquery_field_of(ref);
    if (field == nullptr) return 0;
    int type = 0;
    int modifiers = 0;
    int size = 0;
    // An explicit type edit goes before anything derived. The low four bits are the type and the
    // high four the decimal places: 0x24 gives type 4 with 2 places. A low half of 0 leaves the
    // type to be derived below.
    if (const uint8_t* ftype = fieldquery_attr_data(field, ATTR_FTYPE, &size); ftype != nullptr && size > 0) {
        int nibble = ftype[0] & 0x0f;
        if (nibble == kFtypeOmit) {
            modifiers |= FT_OMIT;
        } else if (nibble != 0) {
            type = nibble;
            if (places != nullptr) *places = ftype[0] >> 4;
        }
    }
    // The order of these tests matters, because a field can carry several edits: a date-time edit
    // wins over an amount edit, and both win over the character edit. A digits-only field with an
    // amount edit is therefore FT_AMOUNT.
    if (type == 0) {
        int char_edit = ref->edit & EDIT_CHAR_MASK;
        const uint8_t* amount = fieldquery_attr_data(field, ATTR_CURRED, &size);
        if (edit_find(field->header.ext, ATTR_SDATETIME) != nullptr ||
            edit_find(field->header.ext, ATTR_UDATETIME) != nullptr) {
            type = FT_DATETIME;
        } else if (amount != nullptr) {
            type = FT_AMOUNT;
            // The places byte is read only when the record is long enough to contain it; otherwise
            // the count stays 0.
            if (places != nullptr && size > AMT_MIN_PLACES) *places = amount[AMT_MIN_PLACES];
        } else if (char_edit == EDIT_N_DIGIT) {
            type = FT_DIGITS;
        } else if (char_edit == EDIT_N_YES_NO) {
            type = FT_YES_NO;
        } else if (char_edit == EDIT_N_NUMERIC) {
            type = FT_NUMERIC;
            if (places != nullptr) *places = opt_get(DECIMAL_PLACES);
        } else {
            type = FT_CHAR;
        }
    }
    // The modifiers are collected whichever way the type was found, and are combined with it in
    // the one returned number.
    if (edit_find(field->header.ext, ATTR_NULLFLD) != nullptr) modifiers |= FT_NULL_EDIT;
    if (ref->edit & EDIT_REQD) modifiers |= FT_REQUIRED;
    if (ref->input & INPUT_WRAP) modifiers |= FT_WRAP;
    return type | modifiers;
}

// Returns -1 for no item, 1 when the item holds its null text and 0 otherwise. A field without a
// null edit is never null, even when it is blank.
int fld_ref_is_null(const ItemRef* ref) {
    if (ref == nullptr) return -1;
    const FieldRecord* field = fieldquery_field_of(ref);
    bool wrapped = (ref->input & INPUT_WRAP) != 0;
    // In a wrapped field the occurrences form one text, so only the first one can stand for a null
    // value.
    if (wrapped && ref->occurrence != 1) return 0;
    NullEdit null_edit{};
    if (field == nullptr || !fld_widget_null_edit(field, &null_edit)) return 0;
    // The first line of a wrapped text may happen to equal the null text while more text follows.
    // The whole widget is therefore resolved and its occurrences counted; two or more in use mean
    // it is not null.
    if (wrapped) {
        ItemRef whole{};
        int used = fld_ref_for_widget_occ(&whole, const_cast<FieldRecord*>(field), 1, REF_WHOLE) != nullptr
                       ? fld_ref_num_occurs(&whole)
                       : 0;
        // Released on both paths, whether or not the widget could be resolved; whole starts zeroed
        // for that reason.
        fld_ref_free(&whole, 0);
        if (used >= 2) return 0;
    }
    return fld_null_text_match(ref->data, &null_edit, ref->length, ref->protect);
}

namespace {

// Compares only the first character of the item's text, so a longer word counts by its initial. No
// item, no value or an empty text gives 0.
int starts_with_letter(const ItemRef* ref, char lower, char upper) {
    if (ref == nullptr || ref->data == nullptr || (ref->flags & REF_NO_VALUE)) return 0;
    char text[REF_VALUE_MAX + 1];
    if (fld_ref_get_text(text, ref) <= 0) return 0;
    return text[0] == lower || text[0] == upper ? 1 : 0;
}

}  // namespace

// The letters come from the message table, in both cases. An item with neither letter is neither
// yes nor no, so a 0 here must not be read as a no.
int fld_ref_is_yes(const ItemRef* ref) {
    const MsgDerived* d = msg_derived();
    return starts_with_letter(ref, d->yes, d->yes_upper);
}

int fld_ref_is_no(const ItemRef* ref) {
    const MsgDerived* d = msg_derived();
    return starts_with_letter(ref, d->no, d->no_upper);
}

// ---- Protection -------------------------------------------------------------------------

namespace {

// Works out the protection in force, as opposed to the bits stored in the element. A wrapped field
// takes that of its first element for all lines. When PROT_OPROTECT is set, the bits come from
// state and the ones in protect are ignored.
int element_protection(const ElementRecord* e) {
    const ElementRecord* source = (e->input & INPUT_WRAP) ? &e->field->elements[0] : e;
    int bits = (source->protect & PROT_OPROTECT) ? (source->state & PROT_ALL) : (source->protect & PROT_ALL);
    // A hidden widget reports PROT_TPROTECT as well, without the bit being stored, so showing it
    // again brings back its own protection.
    if (e->field->widget_flags & WIDGET_HIDDEN) bits |= PROT_TPROTECT;
    return bits;
}

// Sets or clears bits in the protection nibble of one element, telling the
// driver of a TPROTECT change.
void protect_element(ElementRecord* e, int bits, bool on) {
    // The protect byte also holds flags such as PROT_RTJUST, which a caller's bits must not reach.
    bits &= PROT_ALL;
    bool had_any = (e->protect & bits) != 0;
    if ((bits & PROT_TPROTECT) && ((on && !had_any) || (!on && had_any))) notify_bit(e, kDriverProtectCode, on ? 1 : 0);
    if (on) e->protect |= static_cast<uint8_t>(bits);
    else e->protect &= static_cast<uint8_t>(~bits);
}

// Changes one element, found by name and element or by field number. A name takes precedence, and
// field is ignored then. Returns -1 without a screen, for a name that is not a field, or for a
// number with no element.
int protect_one(const char* name, int field, int element, int bits, bool on) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return -1;
    int number = field;
    if (name != nullptr) {
        ItemRef ref{};
        if (fld_ref_resolve(&ref, name, 0, element, 0, REF_WHOLE) == nullptr || !ref_is_field_kind(&ref)) {
            fld_ref_free(&ref, 0);
            return -1;
        }
        // Only the number is carried over, so the reference can be released before the element is
        // changed.
        number = static_cast<ElementRecord*>(ref.object)->field_number;
        fld_ref_free(&ref, 0);
    }
    ElementRecord* e = scr_element_of(screen, number);
    if (e == nullptr) return -1;
    protect_element(e, bits, on);
    return 0;
}

// The name is resolved without an element or occurrence because any element will do:
// fld_array_protect goes from it to the whole widget.
int aprotect(const char* name, int field, int bits, bool on) {
    int number = field;
    if (name != nullptr) {
        ItemRef ref{};
        if (fld_ref_resolve(&ref, name, 0, 0, 0, REF_WHOLE) == nullptr || !ref_is_field_kind(&ref)) {
            fld_ref_free(&ref, 0);
            return -1;
        }
        number = static_cast<ElementRecord*>(ref.object)->field_number;
        fld_ref_free(&ref, 0);
    }
    return fld_array_protect(number, bits, on ? 1 : 0);
}

}  // namespace

// Returns the bits of mask that are in force for an occurrence; occurrence 0 means the element
// with that number. Anything out of range gives 0, which a caller cannot tell from unprotected.
int scr_fld_occ_protected(ScreenRecord* screen, int field_number, int occurrence, int mask) {
    if (screen == nullptr || field_number < 1) return 0;
    ElementRecord* e = scr_element_of(screen, field_number);
    if (e == nullptr || e->field == nullptr) return 0;
    FieldRecord* field = e->field;
    // A wrapped field skips the search for the occurrence, since element_protection takes its
    // first element in any case.
    if (occurrence != 0 && !(e->input & INPUT_WRAP)) {
        if (occurrence < 0 || occurrence > fld_max_occurrences(field)) return 0;
        if (fld_has_scroll_store(field)) {
            int first = fld_first_shown_occurrence(field);
            // With three elements and occurrence 4 shown first, occurrence 5 has index 1 and is
            // read from its element. Occurrence 8 has index 4, beyond the elements, and is read
            // from the store.
            int index = occurrence - first;
            if (index < 0 || index >= field->element_count) {
                ItemRef ref{};
                WindowStack& stack = scr_window_stack();
                ScreenRecord* saved = stack.current;
                // The given screen is made current for the lookup and the former one put back
                // straight after it, so that callers see no change of the current screen.
                stack.current = screen;
                ItemRef* found = fld_ref_for_fldno(&ref, screen, field_number, 0, occurrence, REF_OFFSCREEN);
                stack.current = saved;
                int bits = 0;
                if (found != nullptr) {
                    // The same choice between protect and state as in element_protection, made on
                    // the reference because no element shows this occurrence.
                    bits = (ref.protect & PROT_OPROTECT) ? (ref.state & PROT_ALL) : (ref.protect & PROT_ALL);
                    // Hidden, or on a card its deck does not show.
                    if ((field->widget_flags & WIDGET_HIDDEN) || tab_widget_is_hidden(&field->header) != 0)
                        bits |= PROT_TPROTECT;
                }
                fld_ref_free(&ref, 0);
                return bits & mask;
            }
            e = &field->elements[index];
        } else {
            // Without a scroll store, occurrence k is simply element k; the range test above keeps
            // the index within the array.
            e = &field->elements[occurrence - 1];
        }
    }
    return element_protection(e) & mask;
}

int fld_occ_protected(int field_number, int occurrence, int mask) {
    return scr_fld_occ_protected(scr_current(), field_number, occurrence, mask);
}

// Takes the object's id in place of a screen and number. The kind is checked before the cast, and
// the widget's first element supplies the field number. An id that is unknown or not a widget
// gives 0.
int obj_fld_occ_protected(int registry, int id, int occurrence, int mask) {
    const ObjIdNode* node = pr_id_find(registry & PR_ID_REGISTRY_MASK, id);
    if (node == nullptr || node->kind != OBJ_KIND_WIDGET || node->object == nullptr) return 0;
    const auto* field = static_cast<const FieldRecord*>(node->object);
    if (field->elements == nullptr || field->element_count == 0) return 0;
    return scr_fld_occ_protected(field->header.owner, field->elements[0].field_number, occurrence, mask);
}

// Applies the change to the whole widget, whichever of its elements the number names: first the
// scrolling store's default byte, if there is one, then each element on screen.
int fld_array_protect(int field_number, int bits, int on) {
    ScreenRecord* screen = scr_current();
    ElementRecord* e = scr_element_of(screen, field_number);
    if (e == nullptr || e->field == nullptr) return -1;
    FieldRecord* field = e->field;
    if (fld_has_scroll_store(field) && fld_item_hooks().scroll_default_protect != nullptr) {
        // The hook returns a pointer to the byte itself, which is changed in place; null means
        // there is nothing to change.
        if (uint8_t* defaults = fld_item_hooks().scroll_default_protect(field); defaults != nullptr) {
            if (on) *defaults |= static_cast<uint8_t>(bits & PROT_ALL);
            else *defaults &= static_cast<uint8_t>(~(bits & PROT_ALL));
        }
    }
    for (int i = 0; i < field->element_count; ++i) {
        ElementRecord& element = field->elements[i];
        bool had = (element.protect & bits & PROT_ALL) != 0;
        // The presentation layer is told before the element's bits change, one call for each
        // element.
        if ((bits & PROT_TPROTECT) && had != (on != 0)) notify_bit(&element, kDriverProtectCode, on ? 1 : 0);
        if (on) element.protect |= static_cast<uint8_t>(bits & PROT_ALL);
        else element.protect &= static_cast<uint8_t>(~(bits & PROT_ALL));
    }
    return 0;
}

// ---- Attributes -----------------------------------------------------------------------------

int fld_ref_attr_change(ItemRef* ref, int bits, int mask) {
    if (ref == nullptr) return -1;
    int kind = ref_kind(ref->kind);
    // Other kinds are turned away before the cast, since their object need not be an element with
    // an attribute to paint.
    if (kind != REF_ELEMENT && kind != REF_SHOWN_OCC) return -1;
    auto* element = static_cast<ElementRecord*>(ref->object);
    uint32_t old_attribute = element->attribute;
    // Clears the mask bits, then sets bits. With 0x0107, mask 0x000f and bits 0x0004 the result is
    // 0x0104. Bits outside the mask are set too, and the upper 16 bits of the old attribute are
    // kept.
    uint32_t new_attribute = (old_attribute & ~static_cast<uint32_t>(mask & 0xffff)) | static_cast<uint32_t>(bits & 0xffff);
    // No change means no notice and no repaint, and the call still succeeds.
    if (new_attribute == old_attribute) return 0;
    element->attribute = new_attribute;
    element->display_attribute = new_attribute;
    notify_attr(element, 0, old_attribute, 0);
    repaint_attribute(element);
    return 0;
}

// Changes the attribute that belongs to an occurrence and leaves the element's own attribute
// alone. A shown occurrence is updated in its element and, for one that also has a stored copy, in
// the store; an off-screen one only in the store.
int fld_ref_occ_attr_change(ItemRef* ref, int bits, int mask) {
    if (ref == nullptr) return -1;
    int kind = ref_kind(ref->kind);
    uint32_t clear = ~static_cast<uint32_t>(mask & 0xffff);
    uint32_t set = static_cast<uint32_t>(bits & 0xffff);
    if (kind == REF_ELEMENT || kind == REF_SHOWN_OCC) {
        auto* element = static_cast<ElementRecord*>(ref->object);
        // An occurrence attribute of 0 means none is set, so the change starts from the element's
        // attribute.
        uint32_t current = element->occurrence_attribute != 0 ? element->occurrence_attribute : element->attribute;
        uint32_t new_attribute = (current & clear) | set;
        // Compared with the occurrence's own attribute and not with the one in effect. If the
        // element has 7 and the occurrence 0, asking for 7 still stores 7, which then holds even
        // if the element's attribute changes later.
        if (new_attribute != element->occurrence_attribute) {
            notify_attr(element, 0, current, 1);
            element->occurrence_attribute = new_attribute;
            ref->attribute = new_attribute;
            repaint_attribute(element);
        }
        // The seek moves the reference itself from the element to the stored copy, so from here on
        // ref->attribute is the store's value. The caller's reference stays on that copy
        // afterwards.
        if (kind == REF_SHOWN_OCC && fld_ref_seek(ref, ref->occurrence, REF_OFFSCREEN) != nullptr &&
            ref_kind(ref->kind) == REF_STORED_OCC) {
            // Worked out afresh from the stored attribute, which may differ from the one the
            // element had.
            uint32_t stored = ref->attribute != 0 ? ref->attribute : element->attribute;
            uint32_t updated = (stored & clear) | set;
            if (updated != ref->attribute) {
                notify_attr(element, ref->occurrence, stored, 1);
                ref->attribute = updated;
                fld_ref_store(ref, 0);
            }
        }
    } else if (kind == REF_STORED_OCC) {
        // An occurrence held off screen keeps its attribute with its value in
        // the array's store.
        auto* element = static_cast<ElementRecord*>(ref->object);
        // Without a stored value there is nothing to keep the attribute with, so the change is
        // refused.
        if (element == nullptr || (ref->flags & REF_NO_VALUE) != 0) return -1;
        uint32_t stored = ref->attribute != 0 ? ref->attribute : element->attribute;
        uint32_t updated = (stored & clear) | set;
        if (updated != ref->attribute) {
            notify_attr(element, ref->occurrence, stored, 1);
            ref->attribute = updated;
            // The new attribute is only in the reference until this store writes it back.
            if (fld_ref_store(ref, 0) != 0) return -1;
        }
    }
    return 0;
}

// ---- Exported forms -------------------------------------------------------------------------

namespace {

int ftype(const char* name, int field, int* places) {
    // Cleared here as well, because fld_ref_ftype is not reached when nothing resolves.
    if (places != nullptr) *places = 0;
    ResolvedRef r(name, field, 0, 0, REF_WHOLE);
    return r.item == nullptr ? 0 : fld_ref_ftype(r.item, places);
}
int length_of(const char* name, int field) {
    ResolvedRef r(name, field, 0, 0, REF_WHOLE);
    return r.item == nullptr ? 0 : r.item->length;
}
int is_null(const char* name, int field, int element, int occurrence) {
    ResolvedRef r(name, field, element, occurrence, REF_READ);
    // A failed resolve passes a null item on, which fld_ref_is_null answers with -1, distinct from
    // 0 for not null.
    return fld_ref_is_null(r.item);
}
int dlength(const char* name, int field, int element, int occurrence) {
    ResolvedRef r(name, field, element, occurrence, REF_READ);
    // The null buffer asks for the text's length alone; -1 tells a missing item from an empty one.
    return r.item == nullptr ? -1 : fld_ref_get_text(nullptr, r.item);
}
int is_yes(const char* name, int field, int element, int occurrence) {
    ResolvedRef r(name, field, element, occurrence, REF_READ);
    return fld_ref_is_yes(r.item);
}
int is_no(const char* name, int field, int element, int occurrence) {
    ResolvedRef r(name, field, element, occurrence, REF_READ);
    return fld_ref_is_no(r.item);
}
int mod_attr(const char* name, int field, int element, int occurrence, int bits, int mask) {
    // Declared before r, so it is destroyed after it: the option stays at 1 while the item is
    // resolved, changed and released.
    EntextHold hold;
    ResolvedRef r(name, field, element, occurrence, REF_READ);
    return fld_ref_attr_change(r.item, bits, mask);
}
int achg(const char* name, int field, int element, int occurrence, int attribute) {
    EntextHold hold;
    ResolvedRef r(name, field, element, occurrence, REF_READ);
    // The full mask replaces the low 16 bits outright. This goes to the occurrence attribute,
    // where mod_attr changes the element's.
    return fld_ref_occ_attr_change(r.item, attribute, 0xffff);
}

}  // namespace

extern "C" {

int sm_ftype(int n, int* places) { return ftype(nullptr, n, places); }
// The workers take a null name to mean that the field number counts. The named forms therefore
// catch a null name themselves, or it would be looked up as field number 0. The same holds for the
// _n_, _e_ and _i_ forms below.
int sm_n_ftype(const char* name, int* places) { return name == nullptr ? 0 : ftype(name, 0, places); }
int sm_length(int n) { return length_of(nullptr, n); }
int sm_n_length(const char* name) { return name == nullptr ? 0 : length_of(name, 0); }

int sm_null(int n) { return is_null(nullptr, n, 0, 0); }
int sm_o_null(int n, int occurrence) { return is_null(nullptr, n, 0, occurrence); }
int sm_n_null(const char* name) { return name == nullptr ? -1 : is_null(name, 0, 0, 0); }
int sm_e_null(const char* name, int element) { return name == nullptr ? -1 : is_null(name, 0, element, 0); }
int sm_i_null(const char* name, int occurrence) { return name == nullptr ? -1 : is_null(name, 0, 0, occurrence); }

int sm_dlength(int n) { return dlength(nullptr, n, 0, 0); }
int sm_o_dlength(int n, int occurrence) { return dlength(nullptr, n, 0, occurrence); }
int sm_n_dlength(const char* name) { return name == nullptr ? -1 : dlength(name, 0, 0, 0); }
int sm_e_dlength(const char* name, int element) { return name == nullptr ? -1 : dlength(name, 0, element, 0); }
int sm_i_dlength(const char* name, int occurrence) { return name == nullptr ? -1 : dlength(name, 0, 0, occurrence); }

int sm_occur_no(void) {
    // Gives 0 when there is no screen or no current element; occurrences count from 1, so 0 cannot
    // be a real one.
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || screen->current_element == nullptr) return 0;
    return fld_elem_occurrence(screen->current_element);
}

int sm_is_yes(int n) { return is_yes(nullptr, n, 0, 0); }
int sm_o_is_yes(int n, int occurrence) { return is_yes(nullptr, n, 0, occurrence); }
int sm_n_is_yes(const char* name) { return name == nullptr ? 0 : is_yes(name, 0, 0, 0); }
int sm_e_is_yes(const char* name, int element) { return name == nullptr ? 0 : is_yes(name, 0, element, 0); }
int sm_i_is_yes(const char* name, int occurrence) { return name == nullptr ? 0 : is_yes(name, 0, 0, occurrence); }
int sm_is_no(int n) { return is_no(nullptr, n, 0, 0); }
int sm_o_is_no(int n, int occurrence) { return is_no(nullptr, n, 0, occurrence); }
int sm_n_is_no(const char* name) { return name == nullptr ? 0 : is_no(name, 0, 0, 0); }
int sm_e_is_no(const char* name, int element) { return name == nullptr ? 0 : is_no(name, 0, element, 0); }
int sm_i_is_no(const char* name, int occurrence) { return name == nullptr ? 0 : is_no(name, 0, 0, occurrence); }

int sm_1protect(int n, int bits) { return protect_one(nullptr, n, 0, bits, true); }
int sm_n_1protect(const char* name, int bits) { return name == nullptr ? -1 : protect_one(name, 0, 0, bits, true); }
int sm_e_1protect(const char* name, int element, int bits) {
    return name == nullptr ? -1 : protect_one(name, 0, element, bits, true);
}
int sm_1unprotect(int n, int bits) { return protect_one(nullptr, n, 0, bits, false); }
int sm_n_1unprotect(const char* name, int bits) { return name == nullptr ? -1 : protect_one(name, 0, 0, bits, false); }
int sm_e_1unprotect(const char* name, int element, int bits) {
    return name == nullptr ? -1 : protect_one(name, 0, element, bits, false);
}
// The forms without a bits argument act on all the protection bits at once by passing PROT_ALL.
int sm_protect(int n) { return sm_1protect(n, PROT_ALL); }
int sm_n_protect(const char* name) { return sm_n_1protect(name, PROT_ALL); }
int sm_e_protect(const char* name, int element) { return sm_e_1protect(name, element, PROT_ALL); }
int sm_unprotect(int n) { return sm_1unprotect(n, PROT_ALL); }
int sm_n_unprotect(const char* name) { return sm_n_1unprotect(name, PROT_ALL); }
int sm_e_unprotect(const char* name, int element) { return sm_e_1unprotect(name, element, PROT_ALL); }
// These act on every element of the array, where the sm_1protect family changes a single one.
int sm_aprotect(int n, int bits) { return aprotect(nullptr, n, bits, true); }
int sm_n_aprotect(const char* name, int bits) { return name == nullptr ? -1 : aprotect(name, 0, bits, true); }
int sm_aunprotect(int n, int bits) { return aprotect(nullptr, n, bits, false); }
int sm_n_aunprotect(const char* name, int bits) { return name == nullptr ? -1 : aprotect(name, 0, bits, false); }

int sm_mod_attr(int n, int bits, int mask) { return mod_attr(nullptr, n, 0, 0, bits, mask); }
int sm_o_mod_attr(int n, int occurrence, int bits, int mask) { return mod_attr(nullptr, n, 0, occurrence, bits, mask); }
int sm_n_mod_attr(const char* name, int bits, int mask) {
    return name == nullptr ? -1 : mod_attr(name, 0, 0, 0, bits, mask);
}
int sm_e_mod_attr(const char* name, int element, int bits, int mask) {
    return name == nullptr ? -1 : mod_attr(name, 0, element, 0, bits, mask);
}
int sm_i_mod_attr(const char* name, int occurrence, int bits, int mask) {
    return name == nullptr ? -1 : mod_attr(name, 0, 0, occurrence, bits, mask);
}
// A mask of 0xffff clears all the low 16 bits first, so the given attribute replaces the old one
// and is not merged with it.
int sm_chg_attr(int n, int attribute) { return sm_mod_attr(n, attribute, 0xffff); }
int sm_o_chg_attr(int n, int occurrence, int attribute) { return sm_o_mod_attr(n, occurrence, attribute, 0xffff); }
int sm_n_chg_attr(const char* name, int attribute) { return sm_n_mod_attr(name, attribute, 0xffff); }
int sm_e_chg_attr(const char* name, int element, int attribute) {
    return sm_e_mod_attr(name, element, attribute, 0xffff);
}
int sm_i_chg_attr(const char* name, int occurrence, int attribute) {
    return sm_i_mod_attr(name, occurrence, attribute, 0xffff);
}

// The sm_achg family sets the occurrence's attribute, which also reaches occurrences held off
// screen; the sm_chg_attr family returns -1 for those.
int sm_achg(int n, int attribute) { return achg(nullptr, n, 0, 0, attribute); }
int sm_o_achg(int n, int occurrence, int attribute) { return achg(nullptr, n, 0, occurrence, attribute); }
int sm_n_achg(const char* name, int attribute) { return name == nullptr ? -1 : achg(name, 0, 0, 0, attribute); }
int sm_e_achg(const char* name, int element, int attribute) {
    return name == nullptr ? -1 : achg(name, 0, element, 0, attribute);
}
int sm_i_achg(const char* name, int occurrence, int attribute) {
    return name == nullptr ? -1 : achg(name, 0, 0, occurrence, attribute);
}

}  // extern "C"
