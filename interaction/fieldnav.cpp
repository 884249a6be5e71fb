// Field navigation; see fieldnav.h.
//
// The search walks the element table of the current screen one candidate at a
// time. A candidate is an element index and an occurrence: 0 for the
// occurrence the element shows, or, when movement goes by occurrence
// (VF_OFFSCREEN), an occurrence of a scrolling array that no element shows.
// Each step first asks the current candidate's next- or previous-field
// attribute, then takes the neighbouring element (wrapping at the ends of the
// table). When the walk comes back to where it started, or runs out of steps,
// it starts once more with the attributes switched off; coming back a second
// time ends it.
#include "interaction/fieldnav.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "foundation/setup.h"
#include "interaction/cursormove.h"
#include "interaction/editmask.h"
#include "interaction/grid.h"
#include "interaction/help.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/optmenu.h"
#include "interaction/refresh.h"
#include "interaction/scale.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/shiftfield.h"
#include "interaction/wordwrap.h"
#include "interaction/zoom.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_screen.h"

namespace {


// ---- The cursor column of each field ---------------------------------------------
//
// Kept beside the records: the field record has no slot for it. An entry
// remembers the element array it was set for, so that a field freed and another
// made at the same address reads 0; entries of a screen's fields go when the
// screen is freed.

struct CursorColumn {
    const ElementRecord* elements;
    int column;
};
std::unordered_map<const FieldRecord*, CursorColumn>& cursor_columns() {
    static std::unordered_map<const FieldRecord*, CursorColumn> table;
    return table;
}

void cursor_columns_release(ScreenRecord* screen) {
    if (screen == nullptr || screen->elements == nullptr) return;
    for (int n = 0; n < screen->element_count; ++n) {
        if (const ElementRecord* element = screen->elements[n]; element != nullptr) {
            cursor_columns().erase(element->field);
        }
    }
}

void cursor_columns_register() {
    static const bool registered = scr_record_release_add(cursor_columns_release) == 0;
    (void)registered;
}

// ---- Elements and occurrences ---------------------------------------------------------

ElementRecord* element_at(ScreenRecord* screen, int index) {
    if (screen == nullptr || index < 0 || index >= screen->element_count || screen->elements == nullptr) {
        return nullptr;
    }
    return screen->elements[index];
}

bool field_scrolls(const FieldRecord* field) { return field != nullptr && fld_has_scroll_store(field); }

int first_index_of(const FieldRecord* field) { return field->elements[0].field_number - 1; }

// The index of the element showing occurrence k of a field, or -1 when no
// element shows it.
int index_showing(const FieldRecord* field, int occurrence) {
    const int first = fld_first_shown_occurrence(field);
    const int element = occurrence - first;
    if (element < 0 || element >= field->element_count) return -1;
    return field->elements[element].field_number - 1;
}

bool element_is_menu_item(const ElementRecord* element) { return (element->input & INPUT_MENU) != 0; }

int protection_of(ScreenRecord* screen, const ElementRecord* element, int occurrence) {
    return scr_fld_occ_protected(screen, element->field_number, occurrence, PROT_ALL);
}


ControlHook fieldnav_control_hook() { return xi_control_hook(); }

// A candidate of the search.
struct FieldnavSpot {
    int index = -1;
    int occurrence = 0;
    bool operator==(const FieldnavSpot& other) const { return index == other.index && occurrence == other.occurrence; }
};

// The arrays that scroll in step with a field's array form its ring; the ring's
// first array is the one whose first element comes first in the table, and
// ring order follows it (the rings are kept in element order).
const FieldRecord* ring_first(const FieldRecord* field) {
    const FieldRecord* first = field;
    const ScrollArray* a = field->scroll;
    for (const ScrollArray* r = a->ring_next; r != nullptr && r != a; r = r->ring_next) {
        if (r->field != nullptr && r->field->elements != nullptr && first_index_of(r->field) < first_index_of(first))
            first = r->field;
    }
    return first;
}

const FieldRecord* ring_step(const FieldRecord* field, int direction) {
    const ScrollArray* a = field->scroll;
    if (direction > 0) return a->ring_next != nullptr && a->ring_next->field != nullptr ? a->ring_next->field : field;
    const ScrollArray* previous = a;
    while (previous->ring_next != nullptr && previous->ring_next != a) previous = previous->ring_next;
    return previous->field != nullptr ? previous->field : field;
}

bool same_ring(const FieldRecord* a, const FieldRecord* b) {
    if (a == b) return true;
    if (!field_scrolls(a) || !field_scrolls(b)) return false;
    for (const ScrollArray* r = a->scroll->ring_next; r != nullptr && r != a->scroll; r = r->ring_next) {
        if (r->field == b) return true;
    }
    return false;
}

// The spot of occurrence k of a field: the element showing it, else (off
// screen) the field's first or last element, on the side where k lies.
FieldnavSpot spot_of(const FieldRecord* field, int occurrence) {
    if (const int index = index_showing(field, occurrence); index >= 0) return {index, 0};
    const bool before = occurrence < fld_first_shown_occurrence(field);
    return {before ? first_index_of(field) : fld_last_index(field), occurrence};
}

// The neighbour of a candidate in a direction: the next element (wrapping at
// the ends), or with VF_OFFSCREEN through the occurrences of a ring of
// scrolling arrays as through the cells of a table: leaving an array at its
// last element (or at an occurrence off screen) goes to the same occurrence of
// the ring's next array, and from the ring's last array to the next occurrence
// of its first (backward the other way round); past the occurrences the search
// leaves the ring for the neighbouring element.
FieldnavSpot neighbour(ScreenRecord* screen, FieldnavSpot at, int flags, int direction) {
    const int count = screen->element_count;
    ElementRecord* element = element_at(screen, at.index);
    if ((flags & VF_OFFSCREEN) != 0 && element != nullptr && field_scrolls(element->field)) {
        const FieldRecord* field = element->field;
        const int edge = direction > 0 ? fld_last_index(field) : first_index_of(field);
        const int shown = at.occurrence != 0 ? at.occurrence : fld_elem_occurrence(element);
        if (at.occurrence != 0 || at.index == edge) {
            const FieldRecord* first = ring_first(field);
            const FieldRecord* last = ring_step(first, -1);
            const FieldRecord* target = ring_step(field, direction);
            int next = shown;
            if (direction > 0 && field == last) next = shown + 1;
            if (direction < 0 && field == first) next = shown - 1;
            if (target->elements != nullptr && next >= 1 && next <= fld_occurrence_count(target->elements))
                return spot_of(target, next);
            // Past the ends of the ring: the neighbouring element.
            at.index = edge;
        }
    }
    int index = at.index + (direction > 0 ? 1 : -1);
    if (index >= count) index = 0;
    if (index < 0) index = count - 1;
    // Entering a ring of scrolling arrays from outside starts at its first or
    // last occurrence.
    ElementRecord* next = element_at(screen, index);
    if ((flags & VF_OFFSCREEN) != 0 && next != nullptr && field_scrolls(next->field) &&
        (element == nullptr || !same_ring(element->field, next->field))) {
        return spot_of(next->field, direction > 0 ? 1 : fld_occurrence_count(next));
    }
    return {index, 0};
}

// The number of steps a search may take.
int step_limit(ScreenRecord* screen, int flags) {
    int limit = screen->element_count;
    if ((flags & VF_OFFSCREEN) == 0) return limit;
    for (int n = 0; n < screen->element_count; ++n) {
        ElementRecord* element = element_at(screen, n);
        if (element != nullptr && field_scrolls(element->field) && n == first_index_of(element->field)) {
            limit += fld_occurrence_count(element);
        }
    }
    return limit;
}

// Resolves one field reference of a next- or previous-field attribute relative
// to an element into a candidate; false when it names nothing on the screen.
bool resolve_field_reference(ScreenRecord* screen, const char* text, const ElementRecord* element, FieldnavSpot* out) {
    while (*text == ' ') ++text;
    if (*text == '\0') return false;
    char reference[REF_VALUE_MAX + 2];
    if (*text == '+' || *text == '-') {
        std::snprintf(reference, sizeof reference, "#%s", text);
    } else {
        std::snprintf(reference, sizeof reference, "%s", text);
    }
    int occurrence = 0;
    if (element->field->element_count > 1 || field_scrolls(element->field)) occurrence = fld_elem_occurrence(element);
    ItemRefParse parse{};
    const char* cursor = reference;
    if (fld_ref_parse(&parse, &cursor, element->field_number, occurrence, 0) != 0 || parse.result == nullptr) {
        return false;
    }
    ItemRef* ref = parse.result;
    bool found = false;
    const int kind = ref_kind(ref->kind);
    if ((kind == REF_ELEMENT || kind == REF_SHOWN_OCC || kind == REF_STORED_OCC) && ref->screen == screen &&
        ref->object != nullptr) {
        const auto* target = static_cast<const ElementRecord*>(ref->object);
        out->index = target->field_number - 1;
        out->occurrence = kind == REF_STORED_OCC ? ref->occurrence : 0;
        found = out->index >= 0 && out->index < screen->element_count;
    }
    fld_ref_free(ref, 1);
    return found;
}

// The target of the search's end: the screen's mode follows it.
void mode_follows_target(ScreenRecord* screen, int index, int occurrence) {
    ElementRecord* element = element_at(screen, index);
    if (element == nullptr) return;
    const bool menu_item = element_is_menu_item(element);
    if (scr_menu_mode(screen)) {
        if (!menu_item) sm_mnutogl(IN_DATA);
    } else if (menu_item && (protection_of(screen, element, occurrence) & PROT_TPROTECT) != 0) {
        sm_mnutogl(IN_MENU);
    }
}

// The offset of the cursor a positioned widget type takes, or -1 for the
// text-like types.
int fixed_cursor_offset(int widget_type) {
    switch (widget_type) {
    case WT_RADIO_BUTTON:
    case WT_CHECK_BOX:
        return 1;
    case WT_PUSH_BUTTON:
    case WT_TOGGLE_BUTTON:
    case WT_OPTION_MENU:
    case WT_HSCALE:
    case WT_VSCALE:
    case 13:
    case WT_TAB_CARD:
    case WT_ACTIVEX:
        return 0;
    default:
        return -1;
    }
}

}  // namespace

// ---- The cursor column -------------------------------------------------------------

int fld_cursor_column(const FieldRecord* field) {
    if (field == nullptr) return 0;
    const auto& table = cursor_columns();
    const auto found = table.find(field);
    if (found == table.end() || found->second.elements != field->elements) return 0;
    int column = found->second.column;
    if (column >= field->length) column = field->length > 0 ? field->length - 1 : 0;
    return column < 0 ? 0 : column;
}

void fld_cursor_column_set(FieldRecord* field, int column) {
    if (field == nullptr) return;
    cursor_columns_register();
    if (column < 0) column = 0;
    cursor_columns()[field] = {field->elements, column};
}

int fld_cursor_data_column(const FieldRecord* field) { return fld_cursor_column(field) + fld_shift_offset(field); }

int fld_occurrence_count(const ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return 0;
    if (field_scrolls(element->field)) return scrl_occurrence_count(element->field->scroll);
    return element->field->element_count;
}

// ---- The enter test -----------------------------------------------------------------

int nav_can_enter(int index, int occurrence, int flags) {
    ScreenRecord* screen = scr_current();
    ElementRecord* element = element_at(screen, index);
    if (element == nullptr || element->field == nullptr || occurrence < 0) return 0;
    FieldRecord* field = element->field;
    if (occurrence > fld_occurrence_count(element)) return 0;
    const bool edit_mode = (screen->flags & SCR_EDIT_MODE) != 0;
    // 2. Hidden fields.
    if ((field->widget_flags & WIDGET_HIDDEN_MASK) != 0 && !edit_mode) return -1;
    if (!edit_mode) {
        if (tab_widget_hidden_check(&field->header, (flags & NAV_ENCLOSING_HIDDEN) != 0 ? 1 : 0) != 0) return -1;
        if (field->widget_type == WT_TAB_CARD && tab_card_is_disabled(field) != 0) return -1;
    }
    // The columns of a hidden grid.
    if (gw_grid_hidden(field)) return -1;
    if (field->widget_type == WT_TAB_CARD && (flags & VF_CARD) == 0 && tab_card_deck_box(tab_card_ext(field)) != nullptr &&
        tab_card_is_current(field) == 0)
        return -1;
    // 3. The element showing the occurrence.
    if (occurrence != 0) {
        const int shown = field_scrolls(field) ? index_showing(field, occurrence) : first_index_of(field) + occurrence - 1;
        if (shown >= 0) {
            element = element_at(screen, shown);
            occurrence = fld_elem_occurrence(element);
        } else if ((flags & VF_OFFSCREEN) == 0) {
            return 0;
        }
    } else {
        occurrence = fld_elem_occurrence(element);
    }
    // The lines of a word-wrapped text end where the text does; a key that
    // takes the text as one stop stops only at its first element.
    if ((element->input & INPUT_WRAP) != 0) {
        if ((flags & VF_WWRAP_1FIELD) != 0 && element != &field->elements[0]) return 0;
        if (ww_can_enter(element, occurrence, flags) == 0) return 0;
    }
    // 4. Dynamic labels only as buttons, and only with an enterable neighbour.
    if (field->widget_type == WT_DYNAMIC_LABEL) {
        if ((flags & VF_LABEL) == 0) return -1;
        if (scr_fld_button_state(element, occurrence, BUTTON_QUERY) != 1) return -1;
        const int self = element->field_number - 1;
        const int rest = flags & ~VF_LABEL;
        const FieldnavSpot next = neighbour(screen, {self, 0}, rest, 1);
        if (next.index == self) return -1;
        return nav_can_enter(next.index, next.occurrence, rest) == 1 ? 1 : -1;
    }
    // 5. Emptiness as the display counts it; an empty list box is never a
    // stop while the empty-field set-up flag is on.
    const bool empty_flag = (setup_word(SETUP_WORD_EMPTY_FIELD) & SETUP_EMPTY_FIELDS) != 0;
    const bool empty = fld_occ_is_empty(element->field_number, occurrence, field->widget_type) == 1;
    if (empty && empty_flag && field->widget_type == WT_LIST_BOX) return 0;
    // Mode and kind of item.
    const bool menu_item = element_is_menu_item(element);
    const bool in_menu = (flags & NAV_MENU) != 0;
    const bool blank_attr = (element->display_attribute & BLANK) != 0;
    const bool group_only = (flags & VF_GROUP) != 0 && (flags & VF_CHANGE) == 0;
    const bool group_change = (flags & VF_GROUP) != 0 && (flags & VF_CHANGE) != 0;
    const bool passes_as_item = !empty && !blank_attr;
    if (opt_get(AUTO_TOGGLE) != 1) {
        if (in_menu != menu_item) return -1;
        if (menu_item) return passes_as_item ? 1 : 0;
    } else {
        if (!menu_item && in_menu && group_only) return -1;
        if (menu_item && !in_menu && !group_only) return passes_as_item ? 1 : 0;
        if (menu_item && in_menu) {
            if (group_change) return -1;
            return passes_as_item ? 1 : 0;
        }
    }
    // 6. The full test.
    // Without a current group the current list box stands for one.
    const FieldRecord* current_list = nullptr;
    if (screen->current_group == 0 && screen->current_element != nullptr &&
        screen->current_element->field != nullptr && screen->current_element->field->widget_type == WT_LIST_BOX)
        current_list = screen->current_element->field;
    if ((flags & VF_GROUP) != 0 && (screen->current_group != 0 || current_list != nullptr)) {
        const int group = inp_target_of(screen, element).group;
        bool same = false;
        bool grouped = group != 0;
        if (current_list != nullptr) {
            same = field == current_list;
            grouped = grouped || field->widget_type == WT_LIST_BOX;
        } else {
            same = group == static_cast<int>(screen->current_group);
        }
        if ((flags & VF_CHANGE) != 0) {
            if (same) return -1;
            if (grouped) return 1;
        } else if (!same) {
            return -1;
        }
    }
    // Empty items of a selection group, or of a list box that selects, are
    // stops only when the key asks for them and the empty-field set-up flag
    // is off.
    const bool list_items = field->widget_type == WT_LIST_BOX && (field->indicator_flags & IND_LIST_SELECTION) != 0;
    if (empty && ((flags & NAV_EMPTY_MEMBERS) == 0 || empty_flag) && (grp_number_of(element) != 0 || list_items))
        return 0;
    const int protect = protection_of(screen, element, occurrence);
    if ((flags & VF_NOPROT) == 0) {
        if ((protect & PROT_TPROTECT) != 0) return 0;
    } else if ((protect & (PROT_EPROTECT | PROT_TPROTECT)) == (PROT_EPROTECT | PROT_TPROTECT)) {
        return 0;
    }
    // A grid that takes no cursor, or its row-title column.
    if (gw_column_cannot_focus(field)) return -1;
    return 1;
}

// ---- Attribute targets -----------------------------------------------------------------

int nav_next_by_attr(int code, int flags, int index, int* occurrence) {
    ScreenRecord* screen = scr_current();
    ElementRecord* element = element_at(screen, index);
    if (element == nullptr || element->field == nullptr) return -1;
    char text[REF_VALUE_MAX + 1];
    if (edit_text(element->field->header.ext, code, text, sizeof text) < 0) return -1;
    char* alternative = std::strchr(text, '|');
    if (alternative != nullptr) *alternative++ = '\0';
    const int test_flags = (flags & NAV_MENU) | NAV_ENCLOSING_HIDDEN | VF_OFFSCREEN;
    FieldnavSpot first;
    const bool first_resolved = resolve_field_reference(screen, text, element, &first);
    if (first_resolved && nav_can_enter(first.index, first.occurrence, test_flags) == 1) {
        if (occurrence != nullptr) *occurrence = first.occurrence;
        return first.index;
    }
    FieldnavSpot second;
    bool second_resolved = false;
    if (alternative != nullptr) {
        second_resolved = resolve_field_reference(screen, alternative, element, &second);
        if (second_resolved && nav_can_enter(second.index, second.occurrence, test_flags) == 1) {
            if (occurrence != nullptr) *occurrence = second.occurrence;
            return second.index;
        }
    }
    if ((flags & NAV_NO_ATTRIBUTES) != 0) return -1;
    // A reference that resolved but cannot be entered: the search goes on from it.
    const FieldnavSpot* from = first_resolved ? &first : (second_resolved ? &second : nullptr);
    if (from == nullptr) return -1;
    if (occurrence != nullptr) *occurrence = from->occurrence;
    return -from->index - 2;
}

// ---- The search --------------------------------------------------------------------------

int nav_next_field(int start, int* occurrence_io, int flags, int direction) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || screen->element_count <= 0 || screen->elements == nullptr) return -1;
    const int count = screen->element_count;
    int working = flags;
    if (opt_get(IXO5_COMPATIBLE) == 1) working |= NAV_NO_ATTRIBUTES;
    const int dir = direction > 0 ? 1 : -1;
    const bool once = direction == NAV_FORWARD_ONCE || direction == NAV_BACKWARD_ONCE;
    const int code = dir > 0 ? ATTR_NEXTFLD : ATTR_PREVFLD;

    auto finish = [&](FieldnavSpot target) {
        // A key that takes a word-wrapped text as one stop lands on its first line.
        if (const ElementRecord* element = element_at(screen, target.index);
            (working & VF_WWRAP_1FIELD) != 0 && element != nullptr && (element->input & INPUT_WRAP) != 0 &&
            field_scrolls(element->field)) {
            target = {first_index_of(element->field), 1};
        }
        if (occurrence_io != nullptr) *occurrence_io = target.occurrence;
        mode_follows_target(screen, target.index, target.occurrence);
        return target.index;
    };

    // The start's tab card, for movement that stays on it.
    const ElementRecord* start_element = element_at(screen, start);
    const TabCardExt* start_card =
        start_element != nullptr && start_element->field != nullptr ? tab_widget_card(start_element->field) : nullptr;
    const bool group_change = (working & (VF_GROUP | VF_CHANGE)) == (VF_GROUP | VF_CHANGE);

    // The candidate test: the element index to end at, or -1 to go on.
    auto take = [&](FieldnavSpot candidate) -> int {
        if (nav_can_enter(candidate.index, candidate.occurrence, working) != 1) return -1;
        ElementRecord* element = element_at(screen, candidate.index);
        if ((working & NAV_CARD_ONLY) != 0 &&
            (element->field->widget_type == WT_TAB_CARD || tab_widget_card(element->field) != start_card))
            return -1;
        const GroupMembership* m = grp_membership(element->field);
        if (m == nullptr || m->group == nullptr || static_cast<int>(screen->current_group) == m->group->number) {
            return finish(candidate);
        }
        // Entering another group: a key that changes groups enters it only at
        // its first member. The group is current while its members are tried.
        if (group_change && candidate.index != m->group->first_member) return -1;
        const uint32_t saved = screen->current_group;
        screen->current_group = static_cast<uint32_t>(m->group->number);
        const int inner = (working | VF_OFFSCREEN) & ~VF_CHANGE;
        int found = -1;
        if (nav_can_enter(candidate.index, candidate.occurrence, inner) == 1) {
            found = finish(candidate);
        } else {
            int occurrence = candidate.occurrence;
            const int index = nav_next_field(candidate.index, &occurrence, inner, group_change ? NAV_FORWARD : dir);
            if (index >= 0) {
                found = index;
                if (occurrence_io != nullptr) *occurrence_io = occurrence;
            }
        }
        screen->current_group = saved;
        return found;
    };

    FieldnavSpot origin;
    if (start < 0 || start >= count) {
        // Afresh: the first (or last) element is the first candidate.
        origin.index = dir > 0 ? 0 : count - 1;
        ElementRecord* element = element_at(screen, origin.index);
        if ((working & VF_OFFSCREEN) != 0 && element != nullptr && field_scrolls(element->field)) {
            const int occurrence = dir > 0 ? 1 : fld_occurrence_count(element);
            const int shown = index_showing(element->field, occurrence);
            origin = shown >= 0 ? FieldnavSpot{shown, 0} : FieldnavSpot{origin.index, occurrence};
        }
        if (const int found = take(origin); found >= 0) return found;
        if (once) return -1;
    } else {
        origin.index = start;
        ElementRecord* element = element_at(screen, start);
        if (element != nullptr && element->field != nullptr) {
            const bool leaving_groups = (flags & (VF_GROUP | VF_CHANGE)) == (VF_GROUP | VF_CHANGE) &&
                                        (flags & NAV_MENU) == 0;
            if (leaving_groups) {
                // Groups are left and entered as a whole: from the group's first member.
                if (const GroupMembership* m = grp_membership(element->field); m != nullptr && m->group != nullptr) {
                    origin.index = m->group->first_member;
                } else if (element->field->widget_type == WT_LIST_BOX) {
                    origin.index = first_index_of(element->field);
                }
            }
            if ((flags & VF_WWRAP_1FIELD) != 0 && (element->input & INPUT_WRAP) != 0) {
                origin.index = first_index_of(element->field);
            }
            if ((flags & VF_OFFSCREEN) != 0 && occurrence_io != nullptr && *occurrence_io > 0 &&
                field_scrolls(element->field)) {
                const int shown = index_showing(element->field, *occurrence_io);
                origin =
                    shown >= 0 ? FieldnavSpot{shown, 0} : FieldnavSpot{first_index_of(element->field), *occurrence_io};
            }
        }
    }

    const int limit = step_limit(screen, working);
    bool attributes = (flags & NAV_NO_ATTRIBUTES) == 0;
    bool followed_attribute = false;
    for (int round = 0; round < 2; ++round) {
        FieldnavSpot at = origin;
        FieldnavSpot previous{-2, 0};
        for (int steps = 1;; ++steps) {
            FieldnavSpot candidate;
            bool have = false;
            if (attributes) {
                int occurrence = 0;
                // The compatibility option's switch-off applies from the second step on:
                // the first step follows the caller's own choice.
                const bool first_step = round == 0 && steps == 1;
                const int attr_flags =
                    first_step ? (working & ~NAV_NO_ATTRIBUTES) | (flags & NAV_NO_ATTRIBUTES) : working;
                const int target = nav_next_by_attr(code, attr_flags, at.index, &occurrence);
                if (target >= 0) return finish({target, occurrence});
                if (target <= -2) {
                    candidate = {-target - 2, occurrence};
                    have = true;
                    followed_attribute = true;
                }
            }
            if (!have) candidate = neighbour(screen, at, working, dir);
            if (!(candidate == previous)) {
                if (const int found = take(candidate); found >= 0) return found;
            }
            if (once) return -1;
            previous = candidate;
            at = candidate;
            attributes = (working & NAV_NO_ATTRIBUTES) == 0 && round == 0;
            if (at == origin || steps >= limit) break;
        }
        if (!followed_attribute) break;  // a second round without attributes would walk the same way
        attributes = false;
    }
    return -1;
}

// ---- Positions ------------------------------------------------------------------------------

int nav_field_at_position(ScreenRecord* screen, int row, int column) {
    if (screen == nullptr || screen->elements == nullptr) return ~0;
    const int count = screen->element_count;
    // The first element that starts after the position.
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = (low + high) / 2;
        const ElementRecord* e = screen->elements[middle];
        if (e->line < row || (e->line == row && e->column <= column)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    const int insertion = low;
    auto covers = [&](const ElementRecord* e) {
        return e != nullptr && e->field != nullptr && e->line == row && e->column <= column &&
               column <= e->column + e->field->length - 1;
    };
    if (insertion == 0 || screen->elements[insertion - 1]->line != row) return ~insertion;
    if (const ElementRecord* current = screen->current_element; current != nullptr && current->field != nullptr) {
        const FieldRecord* field = current->field;
        for (int k = field->element_count; k-- > 0;) {
            if (covers(&field->elements[k])) return field->elements[k].field_number;
        }
    }
    for (int k = insertion - 1; k >= 0 && screen->elements[k]->line == row; --k) {
        const ElementRecord* e = screen->elements[k];
        // A card that is not showing may cover the same cells as the one
        // that is: its fields are not there.
        if ((e->field->widget_flags & WIDGET_HIDDEN_MASK) != 0 || tab_widget_is_hidden(&e->field->header) != 0)
            continue;
        if (covers(e)) return e->field_number;
    }
    return ~insertion;
}

int nav_field_after_position(int row, int column, int flags) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return -1;
    const int at = nav_field_at_position(screen, row, column);
    const int start = at > 0 ? at - 1 : ~at - 1;
    int occurrence = 0;
    return nav_next_field(start, &occurrence, flags & ~VF_OFFSCREEN, NAV_FORWARD);
}

int nav_move_forward(int flags) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return -1;
    int index;
    int occurrence = 0;
    if (ElementRecord* current = screen->current_element; current != nullptr) {
        occurrence = fld_elem_occurrence(current);
        index = nav_next_field(current->field_number - 1, &occurrence, flags, NAV_FORWARD);
    } else {
        index = nav_field_after_position(screen->cursor_line, screen->cursor_column, flags);
        occurrence = 0;
    }
    if (index < 0) return -1;
    return occurrence > 0 ? sm_o_gofield(index + 1, occurrence) : sm_gofield(index + 1);
}

int nav_after_field(int field_number, int flags) {
    ScreenRecord* screen = scr_current();
    const FieldRecord* field = screen != nullptr ? scr_field_of(screen, field_number) : nullptr;
    if (field == nullptr) return 0;
    const int first = first_index_of(field);
    int occurrence = 0;
    const int index = nav_next_field(first, &occurrence, flags, NAV_FORWARD);
    if (index < 0 || index <= first) return first + 1;
    return index + 1;
}

// ---- TAB and NL -------------------------------------------------------------------------------

extern "C" int sm_tab(void) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return -1;
    const int route = key_route_get(TAB);
    const int flags = (route > 0 ? route & VF_ROUTE : 0) | (scr_menu_mode(screen) ? NAV_MENU : 0);
    return nav_move_forward(flags);
}

extern "C" int sm_nl(void) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return -1;
    ElementRecord* current = screen->current_element;
    int key = NL;
    if (current != nullptr &&
        (protection_of(screen, current, fld_elem_occurrence(current)) & (PROT_EPROTECT | PROT_TPROTECT)) != 0) {
        key = DARR;
    }
    // Array scrolling may take the key first.
    if (current != nullptr && field_scrolls(current->field) && scrl_key_scroll(key) == 0) return 0;
    const int row = current != nullptr ? current->line : screen->cursor_line;
    if (row >= screen->lines - 1) {
        sm_home();
        return 0;
    }
    const int route = key_route_get(NL);
    const int flags = (route > 0 ? route & VF_ROUTE : 0) | (scr_menu_mode(screen) ? NAV_MENU : 0) | NAV_NO_ATTRIBUTES;
    int occurrence = 0;
    const int at = nav_field_at_position(screen, row, 255);
    const int start = at > 0 ? at - 1 : ~at - 1;
    const int index = nav_next_field(start, &occurrence, flags & ~VF_OFFSCREEN, NAV_FORWARD);
    if (index < 0) {
        if (current == nullptr) {
            screen->cursor_line = static_cast<uint8_t>(row + 1);
            screen->cursor_column = 0;
            screen->flags |= SCR_CURSOR_MOVED;
        }
        return 0;
    }
    return sm_gofield(index + 1);
}

// ---- Positioning inside a field -----------------------------------------------------------------

extern "C" int sm_off_gofield(int field_number, int offset) {
    ScreenRecord* screen = scr_current();
    ElementRecord* element = screen != nullptr ? scr_element_of(screen, field_number) : nullptr;
    if (element == nullptr || element->field == nullptr) return -1;
    FieldRecord* field = element->field;
    // On a line of word-wrapped text the cursor stands on text, a line end or
    // the end of the text, never in the blank part after a break; a line
    // below the end of the text is no place for it.
    const bool wrapped_text = (element->input & INPUT_WRAP) != 0 && fixed_cursor_offset(field->widget_type) < 0;
    int text_column = -1;
    if (wrapped_text) {
        text_column = ww_goto_line_offset(element, offset);
        if (text_column < 0) return -1;
    }
    ElementRecord* old = screen->current_element;
    nav_current_field_set(screen, element);
    if (old != nullptr) fld_elem_invalidate(old);
    fld_elem_invalidate(element);
    ControlHook hook = fieldnav_control_hook();
    int column;
    const int fixed = fixed_cursor_offset(field->widget_type);
    if (fixed >= 0) {
        column = fixed;
    } else {
        const int limit = fld_display_length(field);
        if (wrapped_text) offset = text_column;
        if (offset >= limit) offset = limit - 1;
        if (offset < 0) offset = 0;
        column = offset - fld_shift_to_show(field, element, offset);
        const int last = fld_last_input_column(element);
        const int first = fld_first_input_column(element);
        if (column > last) column = last;
        if (column < first) column = first;
    }
    fld_cursor_column_set(field, column);
    screen->flags |= SCR_CURSOR_MOVED;
    nav_cursor_sync(screen);
    if (hook != nullptr) hook(CTL_CARET_PLACE, column, element);
    return 0;
}

extern "C" int sm_n_off_gofield(const char* name, int offset) { return sm_off_gofield(sm_n_fldno(name), offset); }

extern "C" int sm_e_off_gofield(const char* name, int element, int offset) {
    return sm_off_gofield(sm_e_fldno(name, element), offset);
}

extern "C" int sm_o_off_gofield(int field_number, int occurrence, int offset) {
    ScreenRecord* screen = scr_current();
    ElementRecord* element = screen != nullptr ? scr_element_of(screen, field_number) : nullptr;
    if (element == nullptr) return -1;
    if (occurrence == 0) return sm_off_gofield(field_number, offset);
    FieldRecord* field = element->field;
    if (field_scrolls(field)) {
        if (sm_o_gofield(field_number, occurrence) != 0 || screen->current_element == nullptr) return -1;
        return sm_off_gofield(screen->current_element->field_number, offset);
    }
    if (occurrence < 1 || occurrence > field->element_count) return -1;
    return sm_off_gofield(field->elements[occurrence - 1].field_number, offset);
}

extern "C" int sm_i_off_gofield(const char* name, int occurrence, int offset) {
    return sm_o_off_gofield(sm_n_fldno(name), occurrence, offset);
}
