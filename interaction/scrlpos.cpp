// Scrolling and positioning of scrolling arrays; see scrlpos.h.
//
// Element i (from 0) of an array shows occurrence first_shown + i. Moving the
// window saves every on-screen element of the ring into its store, changes
// first_shown and shows the elements from the store again; the store always
// holds at least first_shown + elements - 1 occurrences (it grows first).
//
// Counts are computed in 64 bits where they derive from the maximum, which is
// 2147483647 for an unlimited array.
#include "interaction/scrlpos.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "interaction/colours.h"
#include "interaction/cursormove.h"
#include "interaction/dirty.h"
#include "interaction/dispflush.h"
#include "interaction/editmask.h"
#include "interaction/fieldexit.h"
#include "interaction/fieldnav.h"
#include "interaction/grid.h"
#include "interaction/inputloop.h"
#include "interaction/mouse.h"
#include "interaction/optmenu.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/shiftfield.h"
#include "interaction/syncgroup.h"
#include "interaction/wordwrap.h"
#include "interaction/zoom.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "props/occprops.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/fieldquery.h"
#include "screens/indicators.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "screens/winselect.h"
#include "sm_checks.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "sm_option.h"
#include "sm_scroll.h"
#include "sm_window.h"

namespace {

// Presentation control-hook operations told of a scroll.
constexpr int CTL_FIRST_SHOWN = 1799;   // (first occurrence, first element)

// Message shown when a page key finds nothing more to show.
constexpr int MSG_NO_MORE_DATA = 32834;

// The arrays of a ring, starting with the array itself.
std::vector<ScrollArray*> scrlpos_ring_of(ScrollArray* array) {
    std::vector<ScrollArray*> ring;
    if (array == nullptr) return ring;
    ScrollArray* a = array;
    do {
        ring.push_back(a);
        a = a->ring_next;
    } while (a != nullptr && a != array && ring.size() < 4096);
    return ring;
}

int elements_of(const ScrollArray* a) { return a->field->element_count; }
int scrlpos_first_number(const ScrollArray* a) { return a->field->elements[0].field_number; }
int index_in_field(const ElementRecord* e) { return static_cast<int>(e - e->field->elements); }

// The last first-shown occurrence that still fills every element from the
// maximum (at least 1).
int last_first_by_maximum(const ScrollArray* a) {
    const int64_t last = static_cast<int64_t>(a->maximum) - elements_of(a) + 1;
    return last < 1 ? 1 : static_cast<int>(std::min<int64_t>(last, INT32_MAX));
}

// The last first-shown occurrence that shows data: occurrence count less the
// elements plus one (at least 1).
int last_first_by_count(const ScrollArray* a) {
    const int last = a->occurrences - elements_of(a) + 1;
    return last < 1 ? 1 : last;
}

ShiftRecord* scrlpos_shift_record(FieldRecord* field) {
    return reinterpret_cast<ShiftRecord*>(ext_find(field->header.ext, EXT_SHIFT));
}

// True when the array is alone in its ring (no list of the ring is needed).
bool ring_alone(const ScrollArray* array) { return array->ring_next == nullptr || array->ring_next == array; }

void ring_indicators_mark(ScrollArray* array) {
    if (array != nullptr && ring_alone(array)) {
        fld_scroll_indicators_mark(&array->field->elements[0]);
        return;
    }
    for (ScrollArray* a : scrlpos_ring_of(array)) fld_scroll_indicators_mark(&a->field->elements[0]);
}

// The cursor stays on its occurrence while it remains on screen when the
// field's window moves by (old - new) occurrences.
void cursor_follows(ScreenRecord* s, FieldRecord* field, int old_first, int new_first) {
    ElementRecord* e = s->current_element;
    if (e == nullptr || e->field != field) return;
    const int index = index_in_field(e);
    int moved = old_first - new_first;
    if (index + moved < 0) moved = -index;
    if (index + moved > field->element_count - 1) moved = field->element_count - 1 - index;
    ElementRecord* target = &field->elements[index + moved];
    // On a line of word-wrapped text the cursor stands on text: its column is
    // found again on the line it now shows, and entry processing runs again.
    if ((target->input & INPUT_WRAP) != 0 && ww_buffer_of(field) != nullptr) {
        if (const int column = ww_goto_line_offset(target, fld_cursor_column(field)); column >= 0)
            fld_cursor_column_set(field, column);
        s->flags |= SCR_CURSOR_MOVED;
    }
    if (moved == 0) return;
    InpEntered entered = inp_entered(s);
    const bool was_entered = entered.field == e->field_number;
    s->cursor_line = static_cast<uint8_t>(s->cursor_line + (target->line - e->line));
    s->current_element = target;
    if (was_entered) entered.field = target->field_number;
    fld_elem_invalidate(e);
    fld_elem_invalidate(target);
    s->flags |= SCR_CURSOR_MOVED;
}

// The protection of occurrence k of an array's field (hidden fields count as
// TPROTECT), ANDed with mask.
int occurrence_protection(const ScrollArray* a, int k, int mask) {
    return scr_fld_occ_protected(a->field->header.owner, scrlpos_first_number(a), k, mask);
}

// True when the cursor may enter occurrence k of the array, also one past its
// occurrence count (which takes the protection the array's new occurrences get).
bool occurrence_enterable(const ScrollArray* a, int k) {
    ScreenRecord* s = scr_current();
    const int flags = VF_OFFSCREEN | ((s->flags & SCR_MENU_MODE) != 0 ? NAV_MENU : 0);
    if (k <= a->occurrences) return nav_can_enter(scrlpos_first_number(a) - 1, k, flags) == 1;
    if ((a->field->widget_flags & WIDGET_HIDDEN_MASK) != 0) return false;
    return (a->default_flags[2] & PROT_TPROTECT) == 0;
}

}  // namespace

// ---- Arrays, elements and occurrences ------------------------------------------------

ScrollArray* scrl_field_array(int n) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || n < 1 || n > s->element_count) return nullptr;
    return scrl_element_array(s->elements[n - 1]);
}

ScrollArray* scrl_element_array(const ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return nullptr;
    ScrollArray* a = element->field->scroll;
    return a != nullptr && a->method != nullptr ? a : nullptr;
}

ElementRecord* scrl_array_first_element(const ScrollArray* array) {
    return array != nullptr && array->field != nullptr ? &array->field->elements[0] : nullptr;
}

int scrl_occurrence_element(int k, const ElementRecord* element) {
    const ScrollArray* a = scrl_element_array(element);
    if (a == nullptr) return k >= 1 && k <= element->field->element_count ? k : -1;
    if (k <= 0 || k > a->maximum) return -1;
    if (k < a->first_shown || k > scrl_last_shown(a)) return 0;
    return k - a->first_shown + 1;
}

int scrl_element_index(int k, const ElementRecord* element) {
    const ScrollArray* a = scrl_element_array(element);
    return a == nullptr ? k : k - a->first_shown + 1;
}

int scrl_last_shown(const ScrollArray* array) { return array->first_shown + elements_of(array) - 1; }

int scrl_occurrence_count(const ScrollArray* array) { return array != nullptr ? array->occurrences : 0; }

bool scrl_is_circular(const ScrollArray* array) {
    return array != nullptr && (array->flags & SCRL_CIRCULAR) != 0;
}

int scrl_last_clear_protected(const ScrollArray* array) {
    if (array == nullptr) return 0;
    for (int k = array->occurrences; k >= 1; --k) {
        if (occurrence_protection(array, k, PROT_CPROTECT) != 0) return k;
    }
    return 0;
}

// ---- Positioning ----------------------------------------------------------------------

int scrl_field_position_set(ScreenRecord* screen, int n, int first, int shift) {
    ScrCurrentScope on(screen);
    ScreenRecord* s = scr_current();
    FieldRecord* field = scr_field_of(s, n);
    if (field == nullptr) return -1;
    ScrollArray* array = scrl_element_array(&field->elements[0]);
    if (array == nullptr && scrlpos_shift_record(field) == nullptr) return -1;
    if (shift >= 0) fld_shift_offset_set(field, nullptr, shift);
    if (array == nullptr) return 0;
    first = std::clamp(first, 1, last_first_by_maximum(array));
    const int needed = first + elements_of(array) - 1;
    if (array->occurrences < needed && scrl_ring_set_occurrences(array, needed) != 0) return -1;
    if (first == array->first_shown) return 0;
    scrl_ring_save(array);
    crs_screen_cursor_update(s);
    for (ScrollArray* a : scrlpos_ring_of(array)) {
        const int old_first = a->first_shown;
        a->first_shown = first;
        cursor_follows(s, a->field, old_first, first);
        scrl_field_show(&a->field->elements[0]);
        if (ControlHook hook = xi_control_hook(); hook != nullptr) hook(CTL_FIRST_SHOWN, first, &a->field->elements[0]);
    }
    for (ScrollArray* a : scrlpos_ring_of(array)) {
        fld_scroll_indicators_mark(&a->field->elements[0]);
        if (scrlpos_shift_record(a->field) != nullptr) fld_shift_indicators_update(a->field);
    }
    return 0;
}

int scrl_position_set(int n, int first, int shift) { return scrl_field_position_set(nullptr, n, first, shift); }

int scrl_ring_set_occurrences(ScrollArray* array, int k) {
    if (array == nullptr) return -1;
    const int before = array->occurrences;
    if (ring_alone(array)) {
        const bool failed = scrl_store_resize(array, k) != 0;
        // As for a ring: a failed resize leaves no more than k occurrences.
        if (failed) array->occurrences = std::min(array->occurrences, k);
        if (array->occurrences != before) ring_indicators_mark(array);
        return failed ? -1 : 0;
    }
    const std::vector<ScrollArray*> ring = scrlpos_ring_of(array);
    bool failed = false;
    int smallest = k;
    for (ScrollArray* a : ring) {
        if (scrl_store_resize(a, k) != 0) failed = true;
        smallest = std::min(smallest, a->occurrences);
    }
    if (failed) {
        for (ScrollArray* a : ring) a->occurrences = std::min(a->occurrences, smallest);
    }
    if (array->occurrences != before) ring_indicators_mark(array);
    return failed ? -1 : 0;
}

int scrl_ring_max_used(ScrollArray* array) {
    int most = 0;
    for (ScrollArray* a : scrlpos_ring_of(array)) most = std::max(most, scrl_array_last_used(a));
    return most;
}

// ---- Element transfers ------------------------------------------------------------------

namespace {

// The element showing occurrence k of the element's scrolling field (k 0: the
// element itself); null when the field does not scroll or k is scrolled off.
ElementRecord* transfer_element(ElementRecord* element, int k) {
    if (scrl_element_array(element) == nullptr) return nullptr;
    if (k == 0) return element;
    const int at = scrl_occurrence_element(k, element);
    return at > 0 ? &element->field->elements[at - 1] : nullptr;
}

// Copies what an occurrence keeps of its flag bytes (validated and modified,
// selected, occurrence-protected, its own protection nibble) and its
// attribute, between an element and an item of the store.
template <typename To, typename From>
void occurrence_bits_copy(To& to, const From& from, uint32_t attribute) {
    constexpr uint8_t kEditBits = EDIT_VALIDED | EDIT_MDT;
    constexpr uint8_t kProtectBits = PROT_SELECTED | PROT_OPROTECT | PROT_ALL;
    to.edit = static_cast<uint8_t>((to.edit & ~kEditBits) | (from.edit & kEditBits));
    to.protect = static_cast<uint8_t>((to.protect & ~kProtectBits) | (from.protect & kProtectBits));
    to.state = static_cast<uint8_t>((to.state & ~STATE_FILE_MASK) | (from.state & STATE_FILE_MASK));
    if constexpr (std::is_same_v<To, ItemRef>) to.attribute = attribute;
    else to.occurrence_attribute = attribute;
}

// Tells the presentation layer that an element shows another occurrence: its
// attribute when that differs, the new value, its selection and, for the
// widgets drawn as buttons and labels, a repaint.
void show_notify(ControlHook hook, ElementRecord* element, const ItemRef& stored) {
    if (stored.attribute != element->occurrence_attribute) {
        FldAttrNotice attribute{element, stored.attribute != 0 ? stored.attribute : clr_element_attr(element), 1};
        hook(CTL_FIELD_ATTRIBUTE, 0, &attribute);
    }
    FldUpdateNotice update{element, -1};
    hook(CTL_FIELD_UPDATE, 0, &update);
    FldBitNotice selected{element, 0, (stored.protect & PROT_SELECTED) != 0 ? 1 : 0};
    hook(CTL_FIELD_BIT, N_SELECTED, &selected);
    switch (element->field->widget_type) {
        case WT_DYNAMIC_LABEL:
        case WT_PUSH_BUTTON:
        case WT_TOGGLE_BUTTON:
        case WT_RADIO_BUTTON:
        case WT_CHECK_BOX: hook(XI_BUTTON_REPAINT, 0, element); break;
        default: break;
    }
}

}  // namespace

void scrl_element_save(ElementRecord* element, int k) {
    element = transfer_element(element, k);
    if (element == nullptr) return;
    const int occurrence = fld_elem_occurrence(element);
    ItemRef stored{};
    if (fld_ref_for_element(&stored, element, occurrence, REF_OFFSCREEN) == nullptr) return;
    if ((stored.flags & REF_NO_VALUE) == 0 && stored.data != nullptr && element->text != nullptr) {
        const size_t length = stored.length;
        if (tm_request_hook != nullptr && std::memcmp(stored.data, element->text, length) != 0) {
            tm_request_hook(TM_REQ_VALUE_CHANGE, static_cast<long>(length), element->field_number, occurrence,
                            element);
        }
        std::memcpy(stored.data, element->text, length);
        occurrence_bits_copy(stored, *element, element->occurrence_attribute);
        scrl_occ_store(&stored);
    }
    fld_ref_free(&stored, 0);
}

void scrl_element_show(ElementRecord* element, int k) {
    element = transfer_element(element, k);
    if (element == nullptr) return;
    ItemRef stored{};
    if (fld_ref_for_element(&stored, element, fld_elem_occurrence(element), REF_OFFSCREEN) == nullptr) return;
    if ((stored.flags & REF_NO_VALUE) == 0 && stored.data != nullptr && element->text != nullptr) {
        if (ControlHook hook = xi_control_hook(); hook != nullptr) show_notify(hook, element, stored);
        // The data form of a masked field is shown with its literals.
        mask_merge(&stored);
        std::memcpy(element->text, stored.data, stored.length);
        occurrence_bits_copy(*element, stored, stored.attribute);
        grp_mark_cell(element);
        fld_elem_invalidate(element);
    }
    fld_ref_free(&stored, 0);
}

void scrl_onscreen_save(ScrollArray* array) {
    if (array == nullptr) return;
    const int shown = std::min(elements_of(array), array->occurrences - array->first_shown + 1);
    for (int i = 0; i < shown; ++i) scrl_element_save(&array->field->elements[i], 0);
}

void scrl_ring_save(ScrollArray* array) {
    for (ScrollArray* a : scrlpos_ring_of(array)) scrl_onscreen_save(a);
}

void scrl_field_show(ElementRecord* first) {
    ScrollArray* a = scrl_element_array(first);
    if (a == nullptr) return;
    const int shown = std::min(elements_of(a), a->occurrences - a->first_shown + 1);
    for (int i = 0; i < shown; ++i) scrl_element_show(&a->field->elements[i], 0);
}

void scrl_ring_show(ScrollArray* array) {
    for (ScrollArray* a : scrlpos_ring_of(array)) scrl_field_show(&a->field->elements[0]);
}

// ---- Occurrences of a ring ---------------------------------------------------------------

int scrl_occ_insdel(ScrollArray* array, int position, int n) {
    if (array == nullptr) return -1;
    if (n == 0) return 0;
    scrl_ring_max_used(array);
    scrl_ring_save(array);
    const int moved = n > 0 ? scrl_occ_insert(array, position, n) : scrl_occ_delete(array, position, -n);
    scrl_ring_show(array);
    if (moved > 0) {
        ring_indicators_mark(array);
        // A grid's current row stays on the row it was on.
        gw_rows_moved(array, position, n > 0 ? moved : -moved);
    }
    return moved;
}

int scrl_ring_clear(ScrollArray* array, int options) {
    if (array == nullptr) return -1;
    const bool only = (options & 1) != 0;
    const bool force = (options & 4) != 0;
    FieldRecord* field = array->field;
    ScrCurrentScope on(field->header.owner);
    // A word-wrapped field's occurrences are the lines of one text: clearing
    // empties it, unless the clear spares the field's protection.
    if (WrapBuffer* text = ww_buffer_of(field); text != nullptr) {
        if ((array->default_flags[2] & scr_clear_mask()) == 0) ww_clear(text);
        return scrl_field_position_set(nullptr, scrlpos_first_number(array), 1, 0) != 0 ? -1 : 0;
    }
    // Every element of the ring is about to show another occurrence: the
    // presentation layer hears its attribute again, and while it does the
    // element stands for the occurrence it will show.
    if (ControlHook hook = xi_control_hook(); hook != nullptr && array->first_shown > 1) {
        for (ScrollArray* a : scrlpos_ring_of(array)) {
            for (int i = 0; i < elements_of(a); ++i) {
                ElementRecord* element = &a->field->elements[i];
                fld_elem_occurrence_hold(element, i + 1);
                FldAttrNotice notice{element, clr_element_attr(element), 1};
                hook(CTL_FIELD_ATTRIBUTE, 0, &notice);
            }
        }
        fld_elem_occurrence_hold(nullptr, 0);
    }
    if (scrl_field_position_set(nullptr, scrlpos_first_number(array), 1, 0) != 0) return -1;
    const int mask = scr_clear_mask();
    const std::vector<ScrollArray*> ring = scrlpos_ring_of(array);
    int keep = elements_of(array);
    if (only || mask != 0) {
        for (ScrollArray* a : ring) {
            int kept;
            if (a != array && only) {
                kept = scrl_array_last_used(a);
            } else if (a == array && force) {
                continue;
            } else {
                kept = std::min(scrl_array_last_used(a), scrl_last_clear_protected(a));
            }
            keep = std::max(keep, kept);
        }
    }
    if (keep != array->occurrences) scrl_ring_set_occurrences(array, keep);
    for (ScrollArray* a : ring) {
        if (only && a != array) continue;
        const bool everything = a == array && force;
        a->flags = static_cast<uint8_t>(a->flags & ~SCRL_LAST_USED_VALID);
        int standing = 0;
        for (int k = elements_of(a) + 1; k <= a->occurrences; ++k) {
            if (!everything && mask != 0 && occurrence_protection(a, k, mask) != 0) {
                standing = k;
                continue;
            }
            ItemRef item{};
            if (scrl_occ_default(&item, a) == 0) {
                item.occurrence = k;
                scrl_occ_store(&item);
            }
            fld_ref_free(&item, 0);
        }
        a->last_used = standing;
        if (everything) {
            for (int k = 1; k <= a->occurrences; ++k) sm_o_bitop(scrlpos_first_number(a), k, BIT_CLR, N_OPROTECT);
        }
    }
    ring_indicators_mark(array);
    scrl_ring_show(array);
    return 0;
}

int scrl_ring_validate_rows(ScrollArray* array, int from, int to) {
    if (array == nullptr) return 0;
    std::vector<ScrollArray*> ring = scrlpos_ring_of(array);
    std::sort(ring.begin(), ring.end(), [](const ScrollArray* x, const ScrollArray* y) {
        return scrlpos_first_number(x) < scrlpos_first_number(y);
    });
    if (from == 1 ? ring.front() != array : ring.back() != array) return 0;
    auto skipped = [](const ScrollArray* a) {
        return (a->field->elements[0].protect & PROT_VPROTECT) != 0 || (a->field->widget_flags & WIDGET_IN_GROUP) != 0;
    };
    if (from == 1) {
        const int head_last = scrl_last_shown(ring.front());
        if (head_last < to) to = head_last;
    }
    if (std::all_of(ring.begin(), ring.end(), skipped)) return 0;
    // Menu elements, push buttons and list boxes that are not selectable only
    // when the application asks for them.
    const bool buttons = inp_buttons_validated();
    for (int row = from; row <= to; ++row) {
        for (ScrollArray* a : ring) {
            if (skipped(a)) continue;
            // A row on screen goes by the element showing it; a row scrolled
            // off by the array's first element.
            const int at = scrl_occurrence_element(row, &a->field->elements[0]);
            const ElementRecord& e = a->field->elements[at > 0 ? at - 1 : 0];
            if (at > 0 && (e.protect & PROT_VPROTECT) != 0) continue;
            if ((e.input & INPUT_MENU) != 0 && !buttons) continue;
            if (inp_button_unvalidated(a->field)) continue;
            if (inp_field_validate(scrlpos_first_number(a), row, K_SVAL) < 0) return -1;
        }
    }
    return 0;
}

// ---- Movement -----------------------------------------------------------------------------

namespace {

// The scrolling element nearest to the cursor: the smallest
// 25 * (line difference)^2 + 4 * (column distance from its span)^2, a later
// element winning ties.
ScrollArray* nearest_array(ScreenRecord* s) {
    crs_screen_cursor_update(s);
    const int line = s->cursor_line;
    const int column = s->cursor_column;
    ScrollArray* best = nullptr;
    int64_t best_score = INT64_MAX;
    for (int n = 0; n < s->element_count; ++n) {
        ElementRecord* e = s->elements[n];
        ScrollArray* a = scrl_element_array(e);
        if (a == nullptr) continue;
        const int start = e->column;
        const int end = e->column + e->field->length - 1;
        const int64_t g = column < start ? start - column : (column > end ? column - end : 0);
        const int64_t v = line - e->line;
        const int64_t score = 25 * v * v + 4 * g * g;
        if (score <= best_score) {
            best_score = score;
            best = a;
        }
    }
    return best;
}

// True when an array of the ring after this one (by field number) may be entered.
bool later_array_enterable(ScrollArray* array) {
    for (ScrollArray* a : scrlpos_ring_of(array)) {
        if (scrlpos_first_number(a) <= scrlpos_first_number(array)) continue;
        if ((a->field->elements[0].protect & (PROT_EPROTECT | PROT_TPROTECT)) == 0) return true;
    }
    return false;
}

bool page_key(int key) { return key == SPGU || key == SPGD; }

}  // namespace

int scrl_key_scroll(int key) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    ElementRecord* e = s->current_element;
    ScrollArray* array = scrl_element_array(e);
    const bool in_array = array != nullptr;
    if (!in_array) {
        if (page_key(key) && opt_get(SCR_KEY_OPT) == 0) array = nearest_array(s);
        if (array == nullptr) return -1;
    }
    const int first = array->first_shown;
    const int elements = elements_of(array);
    const int index = in_array ? index_in_field(e) : -1;
    int64_t target;
    int cursor_to = 0;
    switch (key) {
    case SPGU: target = static_cast<int64_t>(first) + array->step; break;
    case SPGD: target = static_cast<int64_t>(first) - array->step; break;
    case DARR:
        if (index != elements - 1) return -1;
        target = first + 1;
        break;
    case UARR:
        if (index != 0) return -1;
        target = first - 1;
        break;
    default:
        if (key != NL && later_array_enterable(array)) return -1;
        return index == elements - 1 ? scrl_next_row(array) : -1;
    }
    const int last = last_first_by_count(array);
    const bool circular = scrl_is_circular(array);
    if (target > last) {
        if (circular && first == last) {
            target = 1;
            cursor_to = 1;
        } else {
            target = last;
        }
    } else if (target < 1) {
        if (circular && first == 1) {
            target = last;
            cursor_to = array->occurrences;
        } else {
            target = 1;
        }
    }
    if (key == DARR && cursor_to == 0) cursor_to = static_cast<int>(target) + index;
    if (target == first) {
        if (key != DARR && sm_msgfind(MSG_NO_MORE_DATA) != nullptr) sm_femsg(MSG_NO_MORE_DATA, nullptr);
        return -2;
    }
    // Exit processing of the field the cursor is in, when entry ran for it.
    // A word-wrapped field has it only under the compatibility option.
    if (in_array && inp_entered(s).field == e->field_number &&
        ((e->input & INPUT_WRAP) == 0 || opt_get(WW_COMPATIBLE) == 1)) {
        const int context = page_key(key) ? K_OTHER : K_ARROW;
        const int validate = opt_get(IN_VALID) != 0 ? 1 : 0;
        const int occurrence = fld_elem_occurrence(e);
        const bool leaves = occurrence < target || occurrence > target + elements - 1;
        int refused = inp_field_exit(context, validate);
        if (refused == 0 && leaves) refused = grid_row_exit(key, 0);
        if (refused != 0) return 0;
    }
    sm_ascroll(scrlpos_first_number(array), static_cast<int>(target));
    if (cursor_to != 0) sm_o_off_gofield(scrlpos_first_number(array), cursor_to, fld_cursor_data_column(array->field));
    return 0;
}

int scrl_key_scroll_check(int key) {
    ScreenRecord* s = scr_current();
    const bool in_array = s != nullptr && scrl_element_array(s->current_element) != nullptr;
    const int result = scrl_key_scroll(key);
    if (!in_array || result != 0) return result;
    s = scr_current();
    if (s == nullptr || s->current_element == nullptr) return result;
    const int flags = (s->flags & SCR_MENU_MODE) != 0 ? NAV_MENU : 0;
    if (nav_can_enter(s->current_element->field_number - 1, 0, flags) == 1) return result;
    const int first_try = key != SPGD ? EXTD : EXTU;
    const int second_try = first_try == EXTD ? EXTU : EXTD;
    if (nav_vertical_move(first_try, VF_OFFSCREEN | flags) == 0) return 1;
    if (nav_vertical_move(second_try, VF_OFFSCREEN | flags) == 0) return 1;
    return -1;
}

int scrl_goto_occurrence(ScrollArray* array, int k) {
    if (array == nullptr) return 0;
    if (scrl_is_circular(array) && array->occurrences == array->maximum) {
        if (k <= 0) k += array->occurrences;
        else if (k > array->maximum) k -= array->occurrences;
    }
    if (k < 1 || k > array->maximum) return 0;
    const int elements = elements_of(array);
    ScreenRecord* s = array->field->header.owner;
    if (k > scrl_last_shown(array)) {
        if (scrl_field_position_set(s, scrlpos_first_number(array), k - elements + 1, 0) != 0) return 0;
    } else if (k < array->first_shown) {
        if (scrl_field_position_set(s, scrlpos_first_number(array), k, 0) != 0) return 0;
    }
    const int at = k - array->first_shown;
    if (at < 0 || at >= elements) return 0;
    return array->field->elements[at].field_number;
}

int scrl_goto_occurrence_field(ScrollArray* array, int k) {
    const int n = scrl_goto_occurrence(array, k);
    if (n > 0) sm_gofield(n);
    return n;
}

int scrl_next_row(ScrollArray* array) {
    if (array == nullptr) return -1;
    const int elements = elements_of(array);
    // The search runs across the ring from its head, row by row.
    ScrollArray* head = array->sync_group != nullptr && array->sync_group->head != nullptr ? array->sync_group->head
                                                                                            : array;
    const std::vector<ScrollArray*> ring = scrlpos_ring_of(head);
    const int64_t end = static_cast<int64_t>(array->occurrences) + 1;
    for (int64_t k = static_cast<int64_t>(array->first_shown) + elements; k <= end; ++k) {
        for (ScrollArray* a : ring) {
            if (k > a->maximum || !occurrence_enterable(a, static_cast<int>(k))) continue;
            if (scrl_position_set(scrlpos_first_number(a), static_cast<int>(k) - elements + 1, -1) != 0) continue;
            sm_o_gofield(scrlpos_first_number(a), static_cast<int>(k));
            return 0;
        }
    }
    return -1;
}

// ---- Exported ------------------------------------------------------------------------------

extern "C" int sm_t_scroll(int field_number) { return scrl_field_array(field_number) != nullptr ? 1 : 0; }

extern "C" int sm_ascroll(int field_number, int occurrence) {
    ScreenRecord* s = scr_current();
    ScrollArray* a = scrl_field_array(field_number);
    if (s == nullptr || a == nullptr || occurrence < 1 || occurrence > a->maximum) return -1;
    ElementRecord* e = s->elements[field_number - 1];
    const int index = index_in_field(e);
    if (scrl_position_set(scrlpos_first_number(a), occurrence - index, -1) != 0) return -1;
    if (e == s->current_element)
        sm_o_off_gofield(scrlpos_first_number(a), occurrence, fld_cursor_data_column(a->field));
    return a->first_shown + index;
}

extern "C" int sm_n_ascroll(const char* name, int occurrence) {
    return name == nullptr ? -1 : sm_ascroll(sm_n_fldno(name), occurrence);
}

extern "C" int sm_rscroll(int field_number, int amount) {
    ScrollArray* a = scrl_field_array(field_number);
    if (a == nullptr) return 0;
    const int64_t most = static_cast<int64_t>(a->maximum) - 1;
    const int64_t k = std::clamp<int64_t>(amount, -most, most);
    const int old_first = a->first_shown;
    int64_t target = old_first + k;
    if (k > 0 && !scrl_is_circular(a)) target = std::min<int64_t>(target, last_first_by_count(a));
    target = std::clamp<int64_t>(target, 1, last_first_by_maximum(a));
    scrl_position_set(scrlpos_first_number(a), static_cast<int>(target), -1);
    ScreenRecord* s = scr_current();
    ScrollArray* current = s != nullptr ? scrl_element_array(s->current_element) : nullptr;
    if (current != nullptr && k != 0) {
        for (ScrollArray* r : scrlpos_ring_of(a)) {
            if (r != current) continue;
            const int flags = (s->flags & SCR_MENU_MODE) != 0 ? NAV_MENU : 0;
            if (nav_can_enter(s->current_element->field_number - 1, 0, flags) != 1 &&
                nav_vertical_move(k > 0 ? EXTD : EXTU, VF_OFFSCREEN | flags) != 0) {
                nav_vertical_move(k > 0 ? EXTU : EXTD, VF_OFFSCREEN | flags);
            }
            break;
        }
    }
    return a->first_shown - old_first;
}

extern "C" int sm_n_rscroll(const char* name, int amount) {
    return name == nullptr ? 0 : sm_rscroll(sm_n_fldno(name), amount);
}

extern "C" int sm_sc_max(int field_number, int maximum) {
    ScrollArray* a = scrl_field_array(field_number);
    if (a == nullptr || maximum <= 0) return 0;
    if (maximum < a->occurrences) maximum = a->occurrences;
    // The group owns the maximum of its arrays: setting it adds every member
    // again, which brings each array and its per-occurrence stores to it.
    if (a->sync_group != nullptr) return sync_group_set(a->sync_group, SYNC_SET_MAXIMUM, maximum) == 0 ? maximum : -1;
    for (ScrollArray* r : scrlpos_ring_of(a)) {
        const bool changed = r->maximum != maximum;
        r->maximum = maximum;
        // A word-wrapped text's store is sized by the maximum number of lines.
        if (changed && ww_buffer_of(r->field) != nullptr) ww_reattach(r);
        pr_occ_capacity_set(r->field, maximum);
        if (GroupMembership* member = grp_membership(r->field); member != nullptr) grp_member_counts(member->group);
        if (scrl_is_circular(r)) fld_scroll_indicators_mark(&r->field->elements[0]);
    }
    return maximum;
}

extern "C" int sm_n_sc_max(const char* name, int maximum) {
    return name == nullptr ? 0 : sm_sc_max(sm_n_fldno(name), maximum);
}

extern "C" int sm_next_sync(int field_number) {
    ScreenRecord* s = scr_current();
    ScrollArray* a = scrl_field_array(field_number);
    if (a == nullptr || a->ring_next == nullptr) return field_number;
    const int index = index_in_field(s->elements[field_number - 1]);
    const FieldRecord* next = a->ring_next->field;
    return next->elements[index < next->element_count ? index : 0].field_number;
}
