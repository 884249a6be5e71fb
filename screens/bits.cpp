// Bit operations, temporary buffers and translation tables; see bits.h.
#include "screens/bits.h"

#include <cstdlib>

#include "foundation/errmsg.h"
#include "interaction/selgroup.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "props/propapi.h"
#include "screens/fieldindex.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"
#include "sm_field.h"
#include "sm_msg.h"
#include "sm_msgs.h"

// ---- Temporary buffers and allocation ---------------------------------------------

namespace {

// The slots are handed out in rotation and callers do not return them, so a result lasts only
// until its slot comes round again.
char* tmp_block = nullptr;   // FLD_TMP_BUFFERS x FLD_TMP_BUFFER_SIZE, made on first use
// Index of the slot handed out next; stays between 0 and FLD_TMP_BUFFERS - 1.
int tmp_next = 0;

// Indexed by XLATE_KEYS and XLATE_DISPLAY. Only the pointers are kept, so an installed table must
// outlive its use.
unsigned char* xlate_tables[2] = {nullptr, nullptr};

}  // namespace

// Never returns null: when memory runs out it prints the SM_MALLOC message and ends the process
// with status 2, so callers need no check.
void* fld_alloc_or_exit(size_t size) {
    // A size of 0 asks for one byte, because an allocator may answer a zero-size request with null
    // and that would be taken for exhausted memory.
    void* block = sm_fmalloc(size == 0 ? 1 : size);
    if (block != nullptr) return block;
    sm_err_print(sm_msg_get(SM_MALLOC), 1);
    std::exit(2);
}

char* fld_tmp_buffer() {
    if (tmp_block == nullptr)
        tmp_block = static_cast<char*>(fld_alloc_or_exit(FLD_TMP_BUFFERS * FLD_TMP_BUFFER_SIZE));
    char* buffer = tmp_block + tmp_next * FLD_TMP_BUFFER_SIZE;
    // Wraps to the first slot after the last, so the oldest result is the next to be overwritten.
    tmp_next = (tmp_next + 1) % FLD_TMP_BUFFERS;
    buffer[0] = '\0';
    return buffer;
}

// ---- Translation tables -------------------------------------------------------------

const unsigned char* fld_xlate_table(int which) {
    return which == XLATE_KEYS || which == XLATE_DISPLAY ? xlate_tables[which] : nullptr;
}

// Installs a table and hands back the one it replaces, so the caller can restore it later. A null
// table removes the current one; an unknown selector changes nothing and returns null.
extern "C" unsigned char* sm_xlate_table(int which, unsigned char* table) {
    if (which != XLATE_KEYS && which != XLATE_DISPLAY) return nullptr;
    unsigned char* previous = xlate_tables[which];
    xlate_tables[which] = table;
    return previous;
}

// ---- Bit operations -------------------------------------------------------------------

namespace {

constexpr int kPropClrAllprotect = 505;  // application: ixo70_clr_allprotect
constexpr int kAttrFcmask = 43;
constexpr int kAttrEditmask = 12;

// Depends on the protection bit numbers being consecutive from N_EPROTECT to N_ALLPROTECT;
// N_OPROTECT is handled as a plain flag instead.
bool is_protection_bit(int bit) { return bit >= N_EPROTECT && bit <= N_ALLPROTECT; }

int protection_datum(int bit) {
    switch (bit) {
        case N_EPROTECT: return PROT_EPROTECT;
        case N_TPROTECT: return PROT_TPROTECT;
        case N_CPROTECT: return PROT_CPROTECT;
        case N_VPROTECT: return PROT_VPROTECT;
        // N_ALLPROTECT ends here, and so would any other number, so callers must check
        // is_protection_bit first.
        default: return PROT_ALL;
    }
}

// Byte and mask of a plain flag bit; false for bits with other rules.
bool flag_location(ItemRef* ref, int bit, uint8_t** byte, uint8_t* mask) {
    switch (bit) {
        case N_RTJUST: *byte = &ref->protect, *mask = PROT_RTJUST; return true;
        case N_REQD: *byte = &ref->edit, *mask = EDIT_REQD; return true;
        case N_VALIDED: *byte = &ref->edit, *mask = EDIT_VALIDED; return true;
        case N_MDT: *byte = &ref->edit, *mask = EDIT_MDT; return true;
        case N_CLRINP: *byte = &ref->edit, *mask = EDIT_CLRINP; return true;
        case N_MENU: *byte = &ref->input, *mask = INPUT_MENU; return true;
        case N_UPPER: *byte = &ref->input, *mask = INPUT_UPPER; return true;
        case N_LOWER: *byte = &ref->input, *mask = INPUT_LOWER; return true;
        case N_INPUT_08: *byte = &ref->input, *mask = INPUT_BIT15; return true;
        case N_FILLED: *byte = &ref->input, *mask = INPUT_FILLED; return true;
        case N_NOTAB: *byte = &ref->input, *mask = INPUT_NOTAB; return true;
        case N_WRAP: *byte = &ref->input, *mask = INPUT_WRAP; return true;
        case N_OPROTECT: *byte = &ref->protect, *mask = PROT_OPROTECT; return true;
        case N_USRFLAG: *byte = &ref->protect, *mask = PROT_USRFLAG; return true;
        // The output pointers are left unset, so callers must not use them after a false result.
        default: return false;
    }
}

// The datum bit 0x10 marks the setters whose refusal reads as "no item".
bool datum_is_0x10(int bit) { return bit == N_REQD || bit == N_FILLED || bit == N_SELECTED; }

bool kind_accepts(int kind, int bit) {
    switch (kind) {
        case REF_ELEMENT:
        case REF_SHOWN_OCC: return true;
        // A stored occurrence takes only validation, modification and protection bits. Display and
        // input flags such as N_REQD are refused, which is also what ends the loop in bitop_every
        // once it passes the shown occurrences.
        case REF_STORED_OCC: return bit == N_VALIDED || bit == N_MDT || (bit >= N_EPROTECT && bit <= N_OPROTECT);
        case REF_GROUP: return bit == N_VALIDED || bit == N_MDT;
        default: return false;
    }
}

// Needs a non-null ref. Null for a group item, whose object is a GroupRecord and must not be read
// as an element.
FieldRecord* bits_field_of(const ItemRef* ref) {
    if (ref_kind(ref->kind) > REF_STORED_OCC || ref->object == nullptr) return nullptr;
    return static_cast<const ElementRecord*>(ref->object)->field;
}

// The protection nibble in use: the state byte's for an occurrence with its own
// protection at occurrence level.
uint8_t* protection_byte(ItemRef* ref, bool own) { return own ? &ref->state : &ref->protect; }

int test_bit(ItemRef* ref, int bit, bool own_protection) {
    uint8_t* byte = nullptr;
    uint8_t mask = 0;
    // Bit numbers up to N_FCMASK are values of one shared character-edit code, not separate flags,
    // so they are compared as a whole and at most one can be set at a time.
    if (bit <= N_FCMASK) return (ref->edit & EDIT_CHAR_MASK) == bit ? 1 : 0;
    // N_EDMASK belongs to the same code, but its bit number differs from the stored value, so it
    // is compared through EDIT_N_EDMASK.
    if (bit == N_EDMASK) return (ref->edit & EDIT_CHAR_MASK) == EDIT_N_EDMASK ? 1 : 0;
    if (bit == N_ADDLEDS) {
        FieldRecord* field = bits_field_of(ref);
        return field != nullptr && edit_list_of(field->header.ext) != nullptr ? 1 : 0;
    }
    if (is_protection_bit(bit)) {
        int datum = protection_datum(bit);
        // All bits of the datum must be set: with only three of the four protections on,
        // N_ALLPROTECT reads 0.
        return (*protection_byte(ref, own_protection) & datum) == datum ? 1 : 0;
    }
    if (bit == N_SELECTED) return (ref->protect & PROT_SELECTED) ? 1 : 0;
    if (flag_location(ref, bit, &byte, &mask)) return (*byte & mask) ? 1 : 0;
    return 0;
}

// Changes the working ref, not the stored item; bitop stores it afterwards. Returns -1 for a
// refused change. The exception is N_SELECTED, which also marks the selection group directly.
int bits_set_bit(ItemRef* ref, int bit, int target, bool own_protection) {
    FieldRecord* field = bits_field_of(ref);
    if (bit <= N_FCMASK || bit == N_EDMASK) {
        int datum = bit == N_EDMASK ? EDIT_N_EDMASK : bit;
        if (target) {
            // The two mask codes may be chosen only when the field carries the attribute that
            // holds the mask.
            if (bit == N_FCMASK && (field == nullptr || edit_find(field->header.ext, kAttrFcmask) == nullptr))
                return -1;
            if (bit == N_EDMASK && (field == nullptr || edit_find(field->header.ext, kAttrEditmask) == nullptr))
                return -1;
            ref->edit = static_cast<uint8_t>((ref->edit & ~EDIT_CHAR_MASK) | datum);
        } else {
            // Removes whatever character edit is in place, not just the named one. bitop gets here
            // only when the named one is set, since clearing an unset bit returns earlier.
            ref->edit &= static_cast<uint8_t>(~EDIT_CHAR_MASK);
        }
        return 0;
    }
    if (is_protection_bit(bit)) {
        uint8_t* byte = protection_byte(ref, own_protection);
        uint8_t datum = static_cast<uint8_t>(protection_datum(bit));
        if (target) *byte |= datum;
        else *byte &= static_cast<uint8_t>(~datum);
        return 0;
    }
    if (bit == N_SELECTED) {
        // An item without a field gets type -1, so selecting it is refused, while deselecting is
        // allowed for any type.
        int type = field != nullptr ? field->widget_type : -1;
        if (target && type != WT_TEXT && type != WT_TOGGLE_BUTTON && type != WT_RADIO_BUTTON && type != WT_CHECK_BOX &&
            type != WT_LIST_BOX)
            return -1;
        if (target) ref->protect |= PROT_SELECTED;
        else ref->protect &= static_cast<uint8_t>(~PROT_SELECTED);
        const ScreenRecord* screen = fld_ref_screen(ref);
        // While the screen is opening, a change of selection does not count as a modification. An
        // item with no screen is treated as not opening.
        if (screen == nullptr || !(screen->flags & SCR_OPENING)) {
            ref->edit |= EDIT_MDT;
            ref->edit &= static_cast<uint8_t>(~EDIT_VALIDED);
            // The member's selection group is modified and to be validated again.
            if (const GroupMembership* m = field != nullptr ? grp_membership(field) : nullptr;
                m != nullptr && m->group != nullptr)
                m->group->flags = static_cast<uint8_t>((m->group->flags | GP_MODIFIED) & ~GP_VALIDATED);
        }
        return 0;
    }
    uint8_t* byte = nullptr;
    uint8_t mask = 0;
    if (!flag_location(ref, bit, &byte, &mask)) return -1;
    // Upper and lower case exclude each other, so both are cleared before the requested one is
    // set.
    if (target && (bit == N_UPPER || bit == N_LOWER)) ref->input &= static_cast<uint8_t>(~(INPUT_UPPER | INPUT_LOWER));
    if (target) *byte |= mask;
    else *byte &= static_cast<uint8_t>(~mask);
    return 0;
}

// The core of every bit call. Returns the state from before the operation, 0 or 1, even when the
// bit was changed, or a negative BIT_E_ code. occurrence_level says whether an occurrence of a
// scrolling field may use protection of its own.
int bitop(ItemRef* ref, int operation, int bit, bool occurrence_level) {
    if (ref == nullptr) return BIT_E_ITEM;
    // An item without a value is refused, except for an occurrence-level call whose operation
    // includes a BIT_SET bit.
    if ((ref->flags & REF_NO_VALUE) && !(occurrence_level && (operation & BIT_SET))) return BIT_E_ITEM;
    if (bit < 0 || bit > N_LAST_BIT) return BIT_E_NUMBER;
    int kind = ref_kind(ref->kind);
    if (kind != REF_ELEMENT && kind != REF_SHOWN_OCC && kind != REF_STORED_OCC && kind != REF_GROUP)
        return BIT_E_ITEM;
    if (!kind_accepts(kind, bit)) return BIT_E_REFUSED;
    FieldRecord* field = bits_field_of(ref);
    bool scrolling_occurrence = occurrence_level && field != nullptr && fld_has_scroll_store(field) &&
                                (kind == REF_SHOWN_OCC || kind == REF_STORED_OCC);
    // Own protection is used only at occurrence level and only once PROT_OPROTECT is on; otherwise
    // the protect byte is read and changed.
    bool own = scrolling_occurrence && (ref->protect & PROT_OPROTECT) != 0;
    int state = test_bit(ref, bit, own);
    // The low two bits select the action, and 0 only tests, so no hook or store runs for a test.
    int base = operation & 3;
    if (base == 0) return state;
    // Neither clear nor set means toggle, so the target is the opposite of the present state.
    int target = base == BIT_CLR ? 0 : base == BIT_SET ? 1 : !state;
    // These two bits can be tested but not changed.
    if (bit == N_WRAP || bit == N_ADDLEDS) return BIT_E_REFUSED;
    // The first protection change on a scrolling occurrence gives it its own protection, even when
    // the requested bit already has the wanted value.
    bool make_own = scrolling_occurrence && is_protection_bit(bit) && !own;
    // Clearing all protection clears every protection bit, even when not all
    // four were set, unless the application's ixo70_clr_allprotect asks for
    // the earlier behaviour (nothing done when the four were not all set).
    bool clear_all = bit == N_ALLPROTECT && target == 0 && pr_app_int_get(kPropClrAllprotect) == 0;
    // Nothing to do when the state already matches. Clearing all is the exception: with three of
    // four protections on, the state reads 0, yet those three must still be cleared.
    if (target == state && !clear_all && !make_own) return state;
    if (make_own) {
        // The current protections are copied to the state byte before the change, so the other
        // three carry over. Then own is switched so that the change lands in that byte and not in
        // the protect byte.
        ref->state = static_cast<uint8_t>((ref->state & ~PROT_ALL) | (ref->protect & PROT_ALL));
        ref->protect |= PROT_OPROTECT;
        own = true;
    }
    ElementRecord* element = field != nullptr ? static_cast<ElementRecord*>(ref->object) : nullptr;
    if (element != nullptr) {
        // The hook runs before the change and is given the old state. The notice is a local, so a
        // hook must not keep its address.
        if (ControlHook hook = xi_control_hook(); hook != nullptr) {
            FldBitNotice notice{element, ref->occurrence, state};
            hook(CTL_FIELD_BIT, bit, &notice);
        }
    }
    if (bits_set_bit(ref, bit, target, own) < 0) return datum_is_0x10(bit) ? BIT_E_ITEM : BIT_E_REFUSED;
    if (kind == REF_GROUP) {
        // A group item's VALIDED and MDT are the group's own flags.
        auto* group = static_cast<GroupRecord*>(ref->object);
        constexpr uint8_t kGroupBits = GP_VALIDATED | GP_MODIFIED;
        // The edit bits are copied straight across, which relies on GP_VALIDATED and GP_MODIFIED
        // having the same values as EDIT_VALIDED and EDIT_MDT.
        group->flags = static_cast<uint8_t>((group->flags & ~kGroupBits) | (ref->edit & kGroupBits));
    }
    fld_ref_store(ref, 0);
    if (bit == N_SELECTED && element != nullptr && kind != REF_STORED_OCC) fld_elem_invalidate(element);
    if (bit == N_SELECTED && field != nullptr && fld_item_hooks().group_selection_note != nullptr)
        fld_item_hooks().group_selection_note(field, ref->occurrence, target);
    return state;
}

// Resolves an item in read mode with no local-data-block link followed.
struct BitRef {
    ItemRef ref{};
    ItemRef* item = nullptr;
    BitRef(const char* name, int field, int element, int occurrence) {
        ScreenRecord* screen = scr_current();
        uint32_t pending = screen != nullptr ? (screen->flags & SCR_LDB_PENDING) : 0;
        // The pending flag is taken off only while the item is resolved and is put back
        // afterwards, and only if it was set before.
        if (screen != nullptr) screen->flags &= ~SCR_LDB_PENDING;
        item = fld_ref_resolve(&ref, name, field, element, occurrence, REF_READ);
        if (screen != nullptr) screen->flags |= pending;
    }
    // Runs when the BitRef goes out of scope, so the item must not be used beyond that. Copying is
    // disabled to keep the release to one per resolved item.
    ~BitRef() { fld_ref_free(&ref, 0); }
    BitRef(const BitRef&) = delete;
    BitRef& operator=(const BitRef&) = delete;
};

int bitop_named(const char* name, int field, int element, int occurrence, int operation, int bit, bool level) {
    BitRef r(name, field, element, occurrence);
    return bitop(r.item, operation, bit, level);
}

// Applies one operation to the occurrences of a field in turn, starting from occurrence 1 and
// moving the same ref along. Returns 1 when each occurrence visited had the bit set beforehand, 0
// when one did not, or a negative code.
int bitop_every(const char* name, int field, int operation, int bit) {
    BitRef r(name, field, 0, 1);
    if (r.item == nullptr || bits_field_of(r.item) == nullptr) return BIT_E_ITEM;
    FieldRecord* widget = bits_field_of(r.item);
    int start = 1;
    if (fld_has_scroll_store(widget)) {
        if (is_protection_bit(bit)) {
            // For a scrolling field the default protection byte, if the hook supplies one, is
            // changed along with the occurrences, so both stay in step.
            if (uint8_t* defaults = fld_item_hooks().scroll_default_protect != nullptr
                                        ? fld_item_hooks().scroll_default_protect(widget)
                                        : nullptr;
                defaults != nullptr && bit >= 0) {
                uint8_t datum = static_cast<uint8_t>(protection_datum(bit));
                int base = operation & 3;
                if (base == BIT_CLR) *defaults &= static_cast<uint8_t>(~datum);
                else if (base == BIT_SET) *defaults |= datum;
                else if (base == BIT_TOGL) *defaults ^= datum;
            }
        } else if (bit != N_VALIDED && bit != N_MDT && bit != N_SELECTED && bit != N_OPROTECT) {
            // Stored occurrences refuse the remaining bits, so starting at occurrence 1 of a
            // scrolled field would fail at once; the loop starts at the first shown one.
            start = fld_first_shown_occurrence(widget);
        }
    }
    bool all_set = true;
    bool first = true;
    for (int occurrence = start;; ++occurrence) {
        if (fld_ref_seek(r.item, occurrence, REF_READ) == nullptr) break;
        // Runs at field level, so no occurrence is given its own protection here.
        int result = bitop(r.item, operation, bit, false);
        if (result < 0) {
            // A failure on the first occurrence is the answer for the whole call. A later one just
            // ends the loop and keeps the result gathered so far.
            if (first) return result == BIT_E_ITEM ? BIT_E_ITEM : result;
            break;
        }
        first = false;
        if (result == 0) all_set = false;
    }
    if (first) return BIT_E_ITEM;
    // Earlier states of 1, 0 and 1 give 0, whatever the operation has made of them since.
    return all_set ? 1 : 0;
}

}  // namespace

// The two workers differ only in the last argument: this one works at occurrence level, the next
// at field level.
int fld_ref_bitop(ItemRef* ref, int operation, int bit) { return bitop(ref, operation, bit, true); }
int fld_ref_bitop_field(ItemRef* ref, int operation, int bit) { return bitop(ref, operation, bit, false); }

int fld_elem_bitop(FieldRecord* field, int occurrence, int operation, int bit) {
    if (field == nullptr || field->elements == nullptr) return BIT_E_ITEM;
    WindowStack& stack = scr_window_stack();
    ScreenRecord* saved = stack.current;
    // sm_o_bitop looks the number up on the current screen, so the field's owner is made current
    // for the call and the former screen is put back afterwards.
    if (field->header.owner != nullptr) stack.current = field->header.owner;
    int result = sm_o_bitop(field->elements[0].field_number, occurrence, operation, bit);
    stack.current = saved;
    return result;
}

// Can also return a negative code, so callers compare the result with 1.
int fld_tst_mdt(int field_number) { return sm_bitop(field_number, BIT_TST, N_MDT); }
int fld_o_tst_mdt(int field_number, int occurrence) { return sm_o_bitop(field_number, occurrence, BIT_TST, N_MDT); }

extern "C" {

// The number, name and element forms work at field level; only the two forms that take an
// occurrence work at occurrence level.
int sm_bitop(int n, int operation, int bit) { return bitop_named(nullptr, n, 0, 0, operation, bit, false); }
int sm_n_bitop(const char* name, int operation, int bit) {
    return name == nullptr ? BIT_E_ITEM : bitop_named(name, 0, 0, 0, operation, bit, false);
}
int sm_e_bitop(const char* name, int element, int operation, int bit) {
    return name == nullptr ? BIT_E_ITEM : bitop_named(name, 0, element, 0, operation, bit, false);
}
int sm_i_bitop(const char* name, int occurrence, int operation, int bit) {
    return name == nullptr ? BIT_E_ITEM : bitop_named(name, 0, 0, occurrence, operation, bit, true);
}
int sm_o_bitop(int n, int occurrence, int operation, int bit) {
    return bitop_named(nullptr, n, 0, occurrence, operation, bit, true);
}
int sm_a_bitop(const char* name, int operation, int bit) {
    return name == nullptr ? BIT_E_ITEM : bitop_every(name, 0, operation, bit);
}
int sm_t_bitop(int n, int operation, int bit) { return bitop_every(nullptr, n, operation, bit); }

// This family marks an item as not validated and returns the former state, or a negative code.
int sm_novalbit(int n) { return sm_bitop(n, BIT_CLR, N_VALIDED); }
int sm_n_novalbit(const char* name) { return sm_n_bitop(name, BIT_CLR, N_VALIDED); }
int sm_e_novalbit(const char* name, int element) { return sm_e_bitop(name, element, BIT_CLR, N_VALIDED); }
int sm_i_novalbit(const char* name, int occurrence) { return sm_i_bitop(name, occurrence, BIT_CLR, N_VALIDED); }
int sm_o_novalbit(int n, int occurrence) { return sm_o_bitop(n, occurrence, BIT_CLR, N_VALIDED); }

void sm_cl_all_mdts(void) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return;
    for (int n = 1; n <= screen->element_count; ++n) {
        ElementRecord* e = scr_element_of(screen, n);
        // Only a field's first element is used, because sm_t_bitop already goes through the
        // field's occurrences; otherwise each element would repeat the work.
        if (e == nullptr || e->field == nullptr || &e->field->elements[0] != e) continue;
        sm_t_bitop(n, BIT_CLR, N_MDT);
    }
}

// Returns the number of the first modified field found, or 0 when there is none. *occurrence is
// written only when one is found, and a null pointer is accepted.
int sm_tst_all_mdts(int* occurrence) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return 0;
    for (int n = 1; n <= screen->element_count; ++n) {
        ElementRecord* e = scr_element_of(screen, n);
        if (e == nullptr || e->field == nullptr) continue;
        FieldRecord* field = e->field;
        int shown = fld_elem_occurrence(e);
        if (fld_has_scroll_store(field)) {
            bool first = &field->elements[0] == e;
            bool last = &field->elements[field->element_count - 1] == e;
            if (first) {
                // The first element also covers the occurrences scrolled off before it: when it
                // shows occurrence 4, occurrences 1 to 3 are tested here, before the element
                // itself.
                for (int k = 1; k < shown; ++k) {
                    if (fld_o_tst_mdt(n, k) == 1) {
                        if (occurrence != nullptr) *occurrence = k;
                        return n;
                    }
                }
            }
            if (fld_tst_mdt(n) == 1) {
                if (occurrence != nullptr) *occurrence = shown;
                return n;
            }
            // Without the hook the count is 0, so the loop after the last element does not run.
            int last_used = fld_item_hooks().scroll_num_occurs != nullptr ? fld_item_hooks().scroll_num_occurs(field) : 0;
            if (last) {
                // The last element covers what lies after it: showing occurrence 8 with 10 in use,
                // it tests 9 and 10.
                for (int k = shown + 1; k <= last_used; ++k) {
                    if (fld_o_tst_mdt(n, k) == 1) {
                        if (occurrence != nullptr) *occurrence = k;
                        return n;
                    }
                }
            }
            continue;
        }
        if (fld_tst_mdt(n) == 1) {
            // Without a scroll store each element is tested by its own number, and its index in
            // the field is reported as the occurrence.
            if (occurrence != nullptr) *occurrence = fld_elem_index(e);
            return n;
        }
    }
    return 0;
}

}  // extern "C"
