// Selection groups: selection modes and rules, the item walk, the group value
// seen through item references, the exported selection functions, the
// selection marks of the character display, and group entry, exit and
// validation with their group functions. The group table itself is in
// grptable.cpp.
#include "interaction/selgroup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/alloc.h"
#include "foundation/install.h"
#include "interaction/dirty.h"
#include "interaction/dispflush.h"
#include "interaction/fieldexit.h"
#include "interaction/inputloop.h"
#include "interaction/shiftfield.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "screens/scrread.h"
#include "screens/scrwrite.h"
#include "screens/widgetnew.h"
#include "sm_alloc.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "zel/ufncall.h"

namespace {

// The debugger hook gets this as its first argument for group events; the three details below tell
// it whether the group is being entered, left or validated.
constexpr int kDebuggerGroup = 8;
constexpr int kDebugEntry = 0;
constexpr int kDebugExit = 1;
constexpr int kDebugValidate = 2;

// Head of a chain of records that live on the stack of grp_call_function. A function that triggers
// another group function puts a second record in front, and each call puts the older head back
// when it returns.
GroupCallRecord* g_calls = nullptr;

// These are the widget types that can take part in selection at all; grp_selection_mode tests this
// before it looks at the group, so membership does not make another type selectable.
bool selectable_type(int type) {
    return type == WT_TEXT || type == WT_TOGGLE_BUTTON || type == WT_RADIO_BUTTON || type == WT_CHECK_BOX ||
           type == WT_LIST_BOX;
}


// Only a result of 1 counts as selected, so any other result of the bit test reads as not
// selected.
bool field_selected(FieldRecord* field, int occurrence) {
    return fld_elem_bitop(field, occurrence, BIT_TST, N_SELECTED) == 1;
}

// The occurrence shown in an element.
int selgroup_element_occurrence(const ElementRecord* e) {
    // A field's elements lie in one array, so the pointer difference is the element's place on the
    // screen. When the field shows occurrence 5 first, its third element gives 5 + 2 = 7.
    return fld_first_shown_occurrence(e->field) + static_cast<int>(e - e->field->elements);
}

// The occurrence an (n, k) pair names: k, or the occurrence element n shows.
int occurrence_named(ScreenRecord* s, int field_number, int occurrence) {
    // A zero or negative occurrence means "the one on display". The result is 0 when the field
    // number has no element, and grp_is_selected rejects that as out of range.
    if (occurrence > 0) return occurrence;
    ElementRecord* e = scr_element_of(s, field_number);
    return e != nullptr ? selgroup_element_occurrence(e) : 0;
}

// Counts digits by dividing by ten: 125 becomes 12, then 1, which makes 3. Zero and negative
// values give 1, so a group without items still has a value one character wide.
int selgroup_digits_of(int32_t value) {
    int digits = 1;
    for (; value >= 10; value /= 10) ++digits;
    return digits;
}

// The hook is optional; without one the event is dropped.
void selgroup_debugger(int detail, GroupRecord* group) {
    if (auto hook = scr_window_hooks().debugger; hook != nullptr) hook(kDebuggerGroup, detail, group);
}

// The text of a group attribute naming a function, or "".
std::string function_name(const GroupRecord* group, int code) {
    // The name is returned as a string of its own, so callers can hold it while the group function
    // runs and possibly changes the screen.
    char buffer[FLD_TMP_BUFFER_SIZE];
    return edit_text(group->header.ext, code, buffer, sizeof buffer) > 0 ? std::string(buffer) : std::string();
}

// ---- Hooks of the field layer and the display ------------------------------------------

GroupRecord* hook_by_name(ScreenRecord* screen, const char* name) { return grp_find(name, screen); }

// Fills a reference to a group. The fields are written before the value is asked for, so a null
// result can leave a partly filled reference behind.
ItemRef* hook_fill(ItemRef* ref, GroupRecord* group, int occurrence, int mode) {
    if (ref == nullptr || group == nullptr) return nullptr;
    ScreenRecord* owner = group->header.owner;
    ref->kind = static_cast<uint8_t>(REF_GROUP | (owner != nullptr && (owner->flags & SCR_LDB) != 0 ? REF_LDB : 0));
    // The value of a group reference is an item number, so its length is the digits of the highest
    // one: a group of 12 items gives length 2.
    ref->length = static_cast<uint8_t>(selgroup_digits_of(group->item_count));
    ref->object = group;
    ref->screen = owner;
    ref->occurrence = occurrence == 0 ? 1 : occurrence;
    ref->edit = static_cast<uint8_t>(group->flags & (EDIT_VALIDED | EDIT_MDT));
    // REF_WHOLE callers want the group and not a value, so no text buffer is made and the
    // occurrence is not checked. The other modes go through grp_ref_value, which refuses an
    // occurrence beyond grp_max_occurrences.
    if (mode == REF_WHOLE) return ref;
    return grp_ref_value(ref, ref->occurrence) != nullptr ? ref : nullptr;
}

int selgroup_hook_max_occur(GroupRecord* group) { return grp_max_occurrences(group); }
int selgroup_hook_num_occurs(GroupRecord* group) { return grp_selected_count(group); }
int selgroup_hook_clear(GroupRecord* group) {
    if (group == nullptr) return -1;
    // grp_clear finds the group by number on the current screen, so the owner has to be made
    // current first; otherwise the number could pick another screen's group.
    ScrCurrentScope on(group->header.owner);
    return grp_clear(group->number);
}

// A field outside a group gives 0, which the display cannot tell from a group with no flags set.
int hook_group_flags(FieldRecord* field) {
    const GroupMembership* m = grp_membership(field);
    return m != nullptr && m->group != nullptr ? m->group->flags : 0;
}

int hook_record_flags(GroupRecord* group) { return group != nullptr ? group->flags : 0; }

// The CKBOX attribute of the group of a member, in *item (null when the group
// has none); false when the member's group is not drawn with check-box marks.
bool mark_item(const ElementRecord* element, const uint8_t** item) {
    // True with a null item is a case of its own: the group is drawn with boxes but has no CKBOX
    // attribute. Callers must test both the result and the pointer.
    const GroupMembership* m = grp_membership(element->field);
    if (m == nullptr || m->group == nullptr || (m->group->flags & GP_BOX) == 0) return false;
    *item = edit_find(m->group->header.ext, GP_ATTR_CKBOX);
    return true;
}

// item[0] must exceed 2 before item[2] is read as the offset; a shorter or absent item counts as
// offset 0.
int mark_offset(const uint8_t* item) { return item != nullptr && item[0] > 2 ? item[2] : 0; }

// The mark of a member of a group drawn with check-box marks.
bool hook_group_mark(ElementRecord* element, GroupMarkView* out) {
    // No mark is reported while a control hook is installed; grp_marker_offset and
    // grp_marks_invalidate make the same test, so the three have to stay in step.
    if (element == nullptr || element->field == nullptr || xi_control_hook() != nullptr) return false;
    const uint8_t* item = nullptr;
    if (!mark_item(element, &item)) return false;
    out->has_mark = item != nullptr;
    out->column_offset = mark_offset(item);
    out->attribute = 0;
    // The selected state is taken from the element on display, not from the occurrence's
    // N_SELECTED bit.
    out->selected = (element->protect & PROT_SELECTED) != 0;
    return true;
}

// Keeps the group's selected range in step with the bits. The walk and grp_is_selected trust that
// range, so a selection change that skips this note could be overlooked by them.
void hook_selection_note(FieldRecord* field, int occurrence, int selected) {
    grp_selected_range_update(field, occurrence, selected != 0);
}

const char* hook_group_name(FieldRecord* field) {
    const GroupMembership* m = grp_membership(field);
    return m != nullptr && m->group != nullptr ? grp_name(m->group) : nullptr;
}

}  // namespace

void grp_module_init() {
    // The release callback joins a list, so it is added once; the hooks are
    // put in on every call, so that a caller who saved and restored the hook
    // tables around a group's first use still finds them afterwards.
    static bool registered = false;
    if (!registered) {
        registered = true;
        ObjKindOps ops;
        ops.size = sizeof(GroupRecord);
        // The destroy operation hands the record to grp_delete and reports 1 whatever happened
        // there.
        ops.destroy = [](void* group) {
            grp_delete(static_cast<GroupRecord*>(group));
            return 1;
        };
        obj_kind_register(OBJ_KIND_GROUP, ops);
        scr_record_release_add(grp_release_screen);
    }
    FldItemHooks& items = fld_item_hooks();
    items.group_by_name = hook_by_name;
    items.group_fill = hook_fill;
    items.group_select = grp_ref_store;
    items.group_max_occur = selgroup_hook_max_occur;
    items.group_num_occurs = selgroup_hook_num_occurs;
    items.group_clear = selgroup_hook_clear;
    items.group_selection_note = hook_selection_note;
    items.group_occurrences_shift = grp_selected_range_shift;
    DisplayHooks& display = scr_display_hooks();
    display.group_flags = hook_group_flags;
    display.group_record_flags = hook_record_flags;
    display.group_mark = hook_group_mark;
    display.group_mark_repaint = grp_mark_cell;
    scr_field_access().group_name = hook_group_name;
}

// ---- Selection modes ---------------------------------------------------------------------

int grp_selection_mode(const FieldRecord* field) {
    // The group's rule overrides what the widget type would give by itself: a check box in a
    // GP_SINGLE group is one-of, and a radio button in a group with neither flag may be selected
    // freely. GP_ZERO_OR_ONE without GP_SINGLE has no effect here and falls to GRP_MODE_ANY.
    if (field == nullptr || !selectable_type(field->widget_type)) return GRP_MODE_NONE;
    if (const GroupMembership* m = grp_membership(field); m != nullptr && m->group != nullptr) {
        switch (m->group->flags & (GP_SINGLE | GP_ZERO_OR_ONE)) {
            case GP_SINGLE: return GRP_MODE_EXACTLY_ONE;
            case GP_SINGLE | GP_ZERO_OR_ONE: return GRP_MODE_AT_MOST_ONE;
            default: return GRP_MODE_ANY;
        }
    }
    // Reached by fields without a group. Loose radio buttons are exactly-one among themselves;
    // grp_items_walk_on treats them together as group 0.
    switch (field->widget_type) {
        case WT_TOGGLE_BUTTON:
        case WT_CHECK_BOX: return GRP_MODE_ANY;
        case WT_RADIO_BUTTON: return GRP_MODE_EXACTLY_ONE;
        case WT_LIST_BOX: return (field->widget_flags & WIDGET_LISTBOX_MODE) != 0 ? GRP_MODE_ANY : GRP_MODE_NONE;
        default: return GRP_MODE_NONE;
    }
}

bool grp_kind_selectable(const FieldRecord* field) { return field != nullptr && selectable_type(field->widget_type); }

namespace {
// Fields made while list boxes select by default (and the older behaviour is
// not asked for) carry the list-selection mark; a later change of the option
// leaves the fields made before it as they were.
bool list_selection_marked(const ElementRecord* element) {
    return element != nullptr && element->field != nullptr && (element->field->indicator_flags & IND_LIST_SELECTION) != 0;
}
}  // namespace

// A member of an at-most-one group is neither this nor a checklist, because each of the two tests
// accepts a single mode.
bool grp_field_is_one_of(const ElementRecord* element) {
    return list_selection_marked(element) && grp_selection_mode(element->field) == GRP_MODE_EXACTLY_ONE;
}

bool grp_field_is_checklist(const ElementRecord* element) {
    return list_selection_marked(element) && grp_selection_mode(element->field) == GRP_MODE_ANY;
}

// Returns 0 for an element outside a group, the same number that makes grp_items_walk_on visit the
// loose radio buttons.
int grp_number_of(const ElementRecord* element) {
    if (element == nullptr) return 0;
    const GroupMembership* m = grp_membership(element->field);
    return m != nullptr && m->group != nullptr ? m->group->number : 0;
}

// Field numbers start at 1 while last_member is an index from 0, hence the subtraction. A field
// whose last element has number 12 ends the group when last_member is 11; every element of that
// field then answers true.
bool grp_is_last_member(const ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return false;
    const GroupMembership* m = grp_membership(element->field);
    const FieldRecord* f = element->field;
    return m != nullptr && m->group != nullptr &&
           f->elements[f->element_count - 1].field_number - 1 == m->group->last_member;
}

// Both the flag and the CKBOX attribute are needed; hook_group_mark, by contrast, answers for the
// flag alone and reports the attribute in has_mark.
bool grp_drawn_with_boxes(int group_number) {
    const GroupRecord* group = grp_by_number(group_number);
    return group != nullptr && (group->flags & GP_BOX) != 0 &&
           edit_find(group->header.ext, GP_ATTR_CKBOX) != nullptr;
}

// ---- Selected ranges -------------------------------------------------------------------------

void grp_selected_range_update(FieldRecord* field, int occurrence, bool selected) {
    // The range only bounds the selection: occurrences between its ends may be unselected, but
    // none outside it may be selected. 0..0 means nothing is selected, so selecting 4 first gives
    // 4..4, and selecting 7 next gives 4..7.
    GroupMembership* m = grp_membership(field);
    if (m == nullptr || occurrence < 1) return;
    if (selected) {
        if (m->first_selected == 0 || occurrence < m->first_selected) m->first_selected = occurrence;
        if (occurrence > m->last_selected) m->last_selected = occurrence;
        return;
    }
    // Deselecting an occurrence outside the range leaves it alone, and one strictly inside does so
    // too, since neither end moves.
    if (m->first_selected == 0 || occurrence < m->first_selected || occurrence > m->last_selected) return;
    // Narrow the range past the occurrence that was deselected.
    int first = m->first_selected;
    int last = m->last_selected;
    // The deselected occurrence is passed over whatever its bit says, so it does not matter
    // whether the bit has been cleared yet. With 3, 5 and 7 selected, deselecting 7 walks the end
    // back over 6 to 5.
    if (occurrence == first) {
        while (first <= last && (first == occurrence || !field_selected(field, first))) ++first;
    }
    if (occurrence == last) {
        while (last >= first && (last == occurrence || !field_selected(field, last))) --last;
    }
    // Deselecting the last remaining occurrence makes the ends cross, which is turned back into
    // the empty form 0..0.
    if (first > last) first = last = 0;
    m->first_selected = first;
    m->last_selected = last;
}

// Moves the range after n occurrences were inserted at position, or -n deleted there when n is
// negative. The trimming at the end reads the bits at their new places, so the field's selection
// bits must have moved already.
void grp_selected_range_shift(FieldRecord* field, int position, int n) {
    GroupMembership* m = grp_membership(field);
    if (m == nullptr || m->first_selected == 0 || n == 0) return;
    // Maps an old occurrence to its new number. With position 4 and n = -2, occurrences 4 and 5
    // both become 4, while 6 becomes 4 and 7 becomes 5; with n = 2, occurrence 5 becomes 7.
    auto moved = [&](int k) {
        if (k < position) return k;
        if (n > 0) return k + n;
        return k >= position - n ? k + n : position;   // deleted occurrences collapse onto the position
    };
    m->first_selected = std::max(1, moved(m->first_selected));
    m->last_selected = std::max(m->first_selected, moved(m->last_selected));
    // The ends may have been deleted: find the selected ones within.
    while (m->first_selected <= m->last_selected && !field_selected(field, m->first_selected)) ++m->first_selected;
    while (m->last_selected >= m->first_selected && !field_selected(field, m->last_selected)) --m->last_selected;
    // Happens when the deletion took every selected occurrence, so the trimming found no set bit
    // between the ends.
    if (m->first_selected > m->last_selected) m->first_selected = m->last_selected = 0;
}

// ---- The item walk ------------------------------------------------------------------------

int grp_items_walk_on(ScreenRecord* s, int g, GrpItemFn fn, void* data, int flags) {
    // Returns -1 for a bad screen or group number, 0 when the walk ran to its end, and otherwise
    // the item number at which the callback stopped it. Group 0 stands for the radio buttons that
    // belong to no group.
    if (s == nullptr || s->groups == nullptr || g < 0 || g >= s->group_table_size) return -1;
    const GroupRecord* group = g > 0 ? s->groups[g] : nullptr;
    if (g > 0 && (group == nullptr || group->member_count == 0)) return 0;
    ScrCurrentScope on(s);
    // The member range is clamped to the element table. It may also enclose fields that are not
    // members, which is why membership is tested again for each field below.
    const int first = group != nullptr ? std::max(group->first_member, 0) : 0;
    const int last = group != nullptr ? std::min(group->last_member, s->element_count - 1) : s->element_count - 1;
    int ordinal = 0;
    for (int i = first; i <= last; ++i) {
        ElementRecord* e = s->elements[i];
        // A field with several elements appears several times in the table; taking it only at its
        // first element keeps its items from being visited and counted twice.
        if (e == nullptr || e->field == nullptr || e->field->elements != e) continue;
        FieldRecord* field = e->field;
        const GroupMembership* m = grp_membership(field);
        if (group != nullptr ? (m == nullptr || m->group != group)
                             : (m != nullptr || field->widget_type != WT_RADIO_BUTTON))
            continue;
        // A member has the item count recorded in its membership; a loose radio button has as many
        // items as the field has occurrences.
        const int count = m != nullptr ? m->items : fld_max_occurrences(field);
        int from = 1;
        int to = count;
        if ((flags & GRP_WALK_SELECTED) != 0 && m != nullptr) {
            // A field without a selection is passed over without testing its bits, but its items
            // still count, so that item numbers refer to the whole group.
            if (m->first_selected == 0) {
                ordinal += count;
                continue;
            }
            // The ends are copied before the callback runs. grp_clear deselects from inside the
            // callback, which narrows the recorded range, and the loop must not follow that
            // change.
            from = m->first_selected;
            to = std::min(m->last_selected, count);
        }
        // Stops after the first candidate of each field, not of the group. Together with
        // GRP_WALK_SELECTED the candidate is the field's first selected occurrence.
        if ((flags & GRP_WALK_FIRST_ONLY) != 0) to = std::min(to, from);
        for (int k = from; k <= to; ++k) {
            if ((flags & GRP_WALK_SELECTED) != 0 && !field_selected(field, k)) continue;
            // The ordinal holds the items of the fields already passed. With 3 items in the first
            // field, stopping at occurrence 2 of the second returns 3 + 2 = 5.
            if (fn(e->field_number, k, data) != 0) return ordinal + k;
        }
        ordinal += count;
    }
    return 0;
}

int grp_items_walk(int g, GrpItemFn fn, void* data, int flags) {
    return grp_items_walk_on(scr_current(), g, fn, data, flags);
}

namespace {

struct ItemPosition {
    int field_number = 0;
    int occurrence = 0;
};

// Returning 1 ends the walk, so the position keeps the first item visited.
int take_first(int n, int k, void* data) {
    auto* at = static_cast<ItemPosition*>(data);
    at->field_number = n;
    at->occurrence = k;
    return 1;
}

// Stops at the n-th visit when the counter starts at n. Starting at 0 it goes to -1, -2 and so on
// without stopping, which is how grp_selected_count counts.
int count_down(int, int, void* data) { return --*static_cast<int*>(data) == 0 ? 1 : 0; }

// Uses the group's own screen, so the result does not depend on which screen is current.
int walk_group(const GroupRecord* group, GrpItemFn fn, void* data, int flags) {
    if (group == nullptr) return 0;
    return grp_items_walk_on(group->header.owner, group->number, fn, data, flags);
}

}  // namespace

// Returns the member's index from 0, not its field number, or -1 when nothing is selected; the
// occurrence is written only on success.
int grp_first_selected(const GroupRecord* group, int* occurrence) {
    ItemPosition at;
    if (walk_group(group, take_first, &at, GRP_WALK_SELECTED) <= 0) return -1;
    if (occurrence != nullptr) *occurrence = at.occurrence;
    return at.field_number - 1;
}

// Seen as a value, a group has one occurrence per possible selection: one for a GP_SINGLE group,
// otherwise up to as many as it has items.
int grp_max_occurrences(const GroupRecord* group) {
    if (group == nullptr) return 0;
    return (group->flags & GP_SINGLE) != 0 ? 1 : group->item_count;
}

// With items 2, 5 and 9 selected and k = 2, the counter goes 2, 1, 0 and the walk stops at item 5.
// Too large a k, or a walk that fails, gives 0, which reads as "no item".
int grp_nth_selected(const GroupRecord* group, int k) {
    if (k <= 0) return 0;
    int left = k;
    return std::max(walk_group(group, count_down, &left, GRP_WALK_SELECTED), 0);
}

int grp_selected_count(const GroupRecord* group) {
    if (group == nullptr) return 0;
    // The rule of such a group stands in for a count, so 1 is returned without looking at the
    // bits.
    if (grp_exactly_one(group)) return 1;
    int left = 0;   // never reaches 0 again: counts every selected item
    walk_group(group, count_down, &left, GRP_WALK_SELECTED);
    // Three selected items leave the counter at -3.
    return -left;
}

int grp_ref_selected_count(const ItemRef* ref) {
    if (ref == nullptr || ref_kind(ref->kind) != REF_GROUP) return 0;
    return grp_selected_count(static_cast<const GroupRecord*>(ref->object));
}

// ---- Selecting --------------------------------------------------------------------------------

int grp_is_selected(int field_number, int occurrence) {
    // Returns -1 when the field cannot be selected, which callers keep apart from 0 for an
    // unselected or out-of-range occurrence. The group's range is checked before the bit, so an
    // occurrence outside the range reads as unselected even if its bit were set.
    ScreenRecord* s = scr_current();
    FieldRecord* field = scr_field_of(s, field_number);
    if (field == nullptr || grp_selection_mode(field) < 0) return -1;
    const int k = occurrence_named(s, field_number, occurrence);
    if (k < 1 || k > fld_max_occurrences(field)) return 0;
    if (const GroupMembership* m = grp_membership(field);
        m != nullptr && (m->first_selected == 0 || k < m->first_selected || k > m->last_selected))
        return 0;
    return field_selected(field, k) ? 1 : 0;
}

namespace {

// The first selected item of the selection set a field belongs to (its
// group, or the loose radio buttons), or {0, 0}.
ItemPosition first_selected_of(ScreenRecord* s, const FieldRecord* field) {
    ItemPosition at;
    const GroupMembership* m = grp_membership(field);
    grp_items_walk_on(s, m != nullptr && m->group != nullptr ? m->group->number : 0, take_first, &at,
                      GRP_WALK_SELECTED);
    return at;
}

}  // namespace

// Returns the state before the toggle. In an exactly-one set a selected item is left as it is and
// 1 is returned; in an at-most-one set it can be switched off, leaving no selection.
int grp_toggle_select(int field_number, int occurrence) {
    ScreenRecord* s = scr_current();
    FieldRecord* field = scr_field_of(s, field_number);
    const int state = grp_is_selected(field_number, occurrence);
    if (field == nullptr || state < 0) return -1;
    const int k = occurrence_named(s, field_number, occurrence);
    const int mode = grp_selection_mode(field);
    if (state <= 0 && (mode == GRP_MODE_AT_MOST_ONE || mode == GRP_MODE_EXACTLY_ONE)) {
        // The earlier choice is looked up and switched off before the new one is switched on.
        // After the new bit is set, the search for the first selected item could return the new
        // item itself.
        const ItemPosition first = first_selected_of(s, field);
        if (first.field_number != 0) sm_o_bitop(first.field_number, first.occurrence, BIT_TOGL, N_SELECTED);
    }
    if (state > 0 && mode == GRP_MODE_EXACTLY_ONE) return 1;
    fld_elem_bitop(field, k, BIT_TOGL, N_SELECTED);
    return state;
}

// Makes the field's selection equal to the listed occurrences, validating each change. Returns 1
// only when the final selection matches the list, and 0 on refusal, on a rule that kept an item,
// or when the screen or field went away.
int grp_list_selection_apply(ElementRecord* element, int count, const int* list) {
    if (element == nullptr || element->field == nullptr || (count > 0 && list == nullptr)) return 0;
    FieldRecord* field = element->field;
    ScreenRecord* screen = field->header.owner;
    ScrCurrentScope on(screen);
    const int field_number = element->field_number;
    const uint32_t window = screen->window_id;
    const GroupMembership* m = grp_membership(field);
    const int occurrences = m != nullptr ? m->items : fld_max_occurrences(field);
    const int mode = grp_selection_mode(field);
    const bool one_of = mode == GRP_MODE_AT_MOST_ONE || mode == GRP_MODE_EXACTLY_ONE;
    auto listed = [&](int k) { return std::find(list, list + std::max(count, 0), k) != list + std::max(count, 0); };
    // The validation functions may close the screen or change its fields.
    auto still_there = [&] {
        // The window id and the field number are looked up afresh, and the saved field is only
        // compared as a pointer, so nothing is read through a record the validation may have
        // released.
        const ScreenRecord* now = scr_current();
        if (now == nullptr || now->window_id != window) return false;
        const ElementRecord* e = scr_element_of(now, field_number);
        return e != nullptr && e->field == field;
    };
    bool all = true;
    // Selections first: in a one-of group the new choice replaces the old one.
    for (const bool want : {true, false}) {
        for (int k = 1; k <= occurrences; ++k) {
            if (listed(k) != want) continue;
            const int state = grp_is_selected(field_number, k);
            if (state < 0) return 0;
            if ((state == 1) == want) continue;
            // Remembers the item that the toggle is about to switch off, since after a refusal it
            // can no longer be found by searching.
            const ItemPosition before = want && one_of ? first_selected_of(screen, field) : ItemPosition{};
            grp_toggle_select(field_number, k);
            // An exactly-one set does not give up its only choice. The item is left selected
            // without being validated, and the check at the end reports the mismatch.
            if ((grp_is_selected(field_number, k) == 1) != want) continue;  // the group's rules kept it
            if (inp_field_validate(field_number, k, INP_CONTEXT_LIST_SELECT) >= 0) {
                if (!still_there()) return 0;
                continue;
            }
            if (!still_there()) return 0;
            // Refused: the change is taken back (a one-of group's earlier
            // choice is selected again).
            all = false;
            // Selecting the earlier item again also switches off the refused one, because
            // grp_toggle_select replaces the choice in a one-of set.
            if (before.field_number != 0) grp_toggle_select(before.field_number, before.occurrence);
            else grp_toggle_select(field_number, k);
        }
    }
    // Compares the whole field with the list once more, because a later change or a validation
    // function may have altered an occurrence already dealt with. An empty list on an exactly-one
    // set with its choice in this field ends here with 0.
    for (int k = 1; all && k <= occurrences; ++k)
        if ((grp_is_selected(field_number, k) == 1) != listed(k)) all = false;
    return all ? 1 : 0;
}

int grp_clear(int g) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    GroupRecord* group = grp_by_number(g);
    if (group == nullptr || group->member_count == 0) return 0;
    FieldRecord* first = scr_field_of(s, group->first_member + 1);
    // Clearing an exactly-one group means falling back to its first item, so there is nothing to
    // do when that item is selected already.
    if (grp_exactly_one(group) && first != nullptr && field_selected(first, 1)) return 0;
    const int mask = scr_clear_mask();
    bool kept = false;
    // Deselect one selected item at a time, skipping the protected ones.
    struct Clearing {
        int mask;
        bool* kept;
    } clearing{mask, &kept};
    auto clear_one = [](int n, int k, void* data) {
        auto* c = static_cast<Clearing*>(data);
        // A non-zero mask makes the clearing respect N_CPROTECT. Returning 0 in either case keeps
        // the walk going to the remaining selected items.
        if (c->mask != 0 && (sm_o_bitop(n, k, BIT_TST, N_CPROTECT) == 1)) {
            *c->kept = true;
            return 0;
        }
        sm_o_bitop(n, k, BIT_CLR, N_SELECTED);
        return 0;
    };
    grp_items_walk_on(s, g, clear_one, &clearing, GRP_WALK_SELECTED);
    // Restores the one required choice by selecting the first item. If a protected item was kept,
    // that item is still the choice, and setting the first would make two.
    if (grp_exactly_one(group) && !kept) sm_o_bitop(group->first_member + 1, 1, BIT_SET, N_SELECTED);
    return 0;
}

int grp_clear_for_ldb(GroupRecord* group) {
    if (group == nullptr) return -1;
    ScrCurrentScope on(group->header.owner);
    // A block's group is cleared in full, protected items too, even while the
    // screen's unprotected fields are being cleared.
    const int mask = scr_clear_mask_set(0);
    const int result = grp_clear(group->number);
    // Puts back the mask that the earlier call returned, so the clearing already under way goes on
    // with its own setting.
    scr_clear_mask_set(mask);
    return result;
}

// Drops the selections above occurrence n. When an exactly-one group has occurrence 5 selected and
// n is 3, the choice moves to 3 and does not disappear.
void grp_trim_selection(FieldRecord* field, int n) {
    const GroupMembership* m = grp_membership(field);
    if (m == nullptr || m->group == nullptr || m->last_selected <= n) return;
    const GroupRecord* group = m->group;
    // The loop starts from a copy of the range's end and runs downwards, so the narrowing caused
    // by each clear does not disturb it.
    for (int k = m->last_selected; k > n; --k) {
        if (!field_selected(field, k)) continue;
        if (grp_exactly_one(group)) {
            fld_elem_bitop(field, k, BIT_CLR, N_SELECTED);
            fld_elem_bitop(field, n, BIT_SET, N_SELECTED);
            return;
        }
        fld_elem_bitop(field, k, BIT_CLR, N_SELECTED);
        // A GP_SINGLE group has one selected item at most, so no other needs looking for.
        if ((group->flags & GP_SINGLE) != 0) return;
    }
}

// ---- Exported selection functions -----------------------------------------------------------

namespace {

// The group a name resolves to as an item reference, or null.
GroupRecord* group_named(const char* name) {
    if (name == nullptr) return nullptr;
    // The name resolution reaches groups through the hooks, so they must be installed before it
    // runs.
    grp_module_init();
    ItemRef ref;
    fld_ref_init(&ref);
    GroupRecord* group = nullptr;
    if (fld_ref_resolve(&ref, name, 0, 0, 0, REF_WHOLE) != nullptr && ref_kind(ref.kind) == REF_GROUP)
        group = static_cast<GroupRecord*>(ref.object);
    // The reference is released, but the group belongs to its screen; the returned pointer is not
    // the caller's to free.
    fld_ref_free(&ref, 0);
    return group;
}

// The field and occurrence of an item (occurrence within the field).
FieldRecord* item_field(const GroupRecord* group, int item, int* occurrence) {
    // Turns an item number within the group into a field and an occurrence. The occurrence is
    // written only when a field is returned, so callers test the field first.
    if (group == nullptr || item < 1) return nullptr;
    ScrCurrentScope on(group->header.owner);
    int k = 0;
    const int number = grp_item_to_field(group->number, item, &k);
    ElementRecord* e = scr_element_of(group->header.owner, number);
    if (e == nullptr) return nullptr;
    *occurrence = k != 0 ? k : selgroup_element_occurrence(e);
    return e->field;
}

}  // namespace

extern "C" int sm_select(const char* group_name, int item) {
    GroupRecord* group = group_named(group_name);
    int k = 0;
    FieldRecord* field = item_field(group, item, &k);
    if (field == nullptr) return -1;
    // The previous item is cleared by field number on the current screen, so the group's screen
    // has to be current.
    ScrCurrentScope on(group->header.owner);
    ItemPosition previous;
    const bool single = (group->flags & GP_SINGLE) != 0;
    // Taken before the new bit is set; afterwards the first selected item might be the new one.
    if (single) walk_group(group, take_first, &previous, GRP_WALK_SELECTED);
    // Unlike grp_toggle_select, this selects the new item before clearing the old. The old one is
    // cleared only on a result of 0: if the item was selected already, the previous item may be
    // that same one, and clearing it would empty the group.
    const int state = fld_elem_bitop(field, k, BIT_SET, N_SELECTED);
    if (state == 0 && single && previous.field_number != 0)
        sm_o_bitop(previous.field_number, previous.occurrence, BIT_CLR, N_SELECTED);
    return state;
}

extern "C" int sm_deselect(const char* group_name, int item) {
    GroupRecord* group = group_named(group_name);
    // Deselecting in an exactly-one group would leave it without a choice, so it is refused in the
    // same way as an unknown name.
    if (group == nullptr || grp_exactly_one(group)) return -1;
    int k = 0;
    FieldRecord* field = item_field(group, item, &k);
    if (field == nullptr) return -1;
    return fld_elem_bitop(field, k, BIT_CLR, N_SELECTED);
}

extern "C" int sm_isselected(const char* group_name, int item) {
    GroupRecord* group = group_named(group_name);
    int k = 0;
    FieldRecord* field = item_field(group, item, &k);
    if (field == nullptr) return -1;
    return fld_elem_bitop(field, k, BIT_TST, N_SELECTED);
}

extern "C" int sm_n_gval(const char* group_name) {
    // The name is looked up directly on the current screen, not resolved as an item reference as
    // in sm_select. An unknown name gives -2, a failed validation -1, and both successful results
    // of grp_validate become 0.
    const GroupRecord* group = grp_find(group_name, scr_current());
    if (group == nullptr) return -2;
    return grp_validate(group->number, K_USER) < 0 ? -1 : 0;
}

// ---- The group value ---------------------------------------------------------------------------

namespace {

// Marks a group reference made for a screen given by the caller.
constexpr uint16_t kRefScreenGiven = 0x0002;

ItemRef* ref_init(ItemRef* ref, ScreenRecord* screen, const char* name, int occurrence, int mode) {
    if (ref == nullptr || screen == nullptr) return nullptr;
    // A block that is not active has no values to refer to, so the reference is refused.
    if ((screen->flags & SCR_LDB) != 0 && (screen->flags & SCR_LDB_ACTIVE) == 0) return nullptr;
    GroupRecord* group = grp_find(name, screen);
    if (group == nullptr) return nullptr;
    grp_module_init();
    // Mode 2 only records the occurrence.
    return hook_fill(ref, group, occurrence, mode);
}

}  // namespace

ItemRef* grp_ref_init_on(ItemRef* ref, ScreenRecord* screen, const char* name, int occurrence, int mode) {
    ItemRef* result = ref_init(ref, screen, name, occurrence, mode);
    // Set after the fill, so a failed reference is not marked.
    if (result != nullptr) result->flags |= kRefScreenGiven;
    return result;
}

ItemRef* grp_ref_init(ItemRef* ref, const char* name, int occurrence, int mode) {
    return ref_init(ref, scr_current(), name, occurrence, mode);
}

// Writes the item number of the k-th selected item as text into the reference. An occurrence past
// the number selected but within the maximum gives blanks; one past the maximum gives null.
char* grp_ref_value(ItemRef* ref, int k) {
    if (ref == nullptr || ref_kind(ref->kind) != REF_GROUP) return nullptr;
    const auto* group = static_cast<const GroupRecord*>(ref->object);
    if (k == 0) k = 1;
    if (group == nullptr || k < 1 || k > grp_max_occurrences(group)) return nullptr;
    const int width = selgroup_digits_of(group->item_count);
    // A buffer the reference does not own is replaced, not written into, because its bytes belong
    // to someone else. An owned one is used again by later calls.
    if (ref->data == nullptr || (ref->flags & REF_OWNED) == 0) {
        ref->data = static_cast<char*>(sm_fmalloc(REF_VALUE_MAX + 1));
        if (ref->data == nullptr) return nullptr;
        ref->flags |= REF_OWNED;
    }
    char text[32];
    // The precision of 0 makes the number 0 print as nothing, so an unused occurrence becomes
    // blanks. In a group of 12 items the width is 2: item 5 gives " 5" and no selection gives two
    // blanks.
    std::snprintf(text, sizeof text, "%*.0d", width, grp_nth_selected(group, k));
    std::memcpy(ref->data, text, static_cast<size_t>(width));
    ref->data[width] = '\0';
    ref->length = static_cast<uint8_t>(width);
    ref->occurrence = k;
    return ref->data;
}

// Storing an item number replaces the item that this occurrence stands for. The result 1 means the
// request got past the checks, not that the selection changed.
int grp_ref_store(ItemRef* ref, const char* text) {
    if (ref == nullptr || ref_kind(ref->kind) != REF_GROUP || ref->object == nullptr || text == nullptr) return 0;
    auto* group = static_cast<GroupRecord*>(ref->object);
    const int old_item = grp_nth_selected(group, ref->occurrence < 1 ? 1 : ref->occurrence);
    // Blank text converts to 0, which asks for the occurrence to be deselected.
    const int new_item = static_cast<int>(std::strtol(text, nullptr, 10));
    if (new_item == old_item) return 0;
    const char* name = grp_name(group);
    if (name == nullptr) return 0;
    // Copied so that the name stays valid while sm_select changes the group.
    const std::string saved(name);
    ScrCurrentScope on(group->header.owner);
    const int selected = new_item > 0 ? sm_select(saved.c_str(), new_item) : -1;
    // The old item goes only after the new one was accepted, so an item number outside the group
    // leaves the selection as it was. Storing "8" where item 5 stood selects 8, then clears 5.
    // Storing 0 clears the old item unless the group needs exactly one.
    if (old_item > 0 && (selected >= 0 || (new_item == 0 && !grp_exactly_one(group)))) {
        int k = 0;
        if (FieldRecord* field = item_field(group, old_item, &k); field != nullptr)
            fld_elem_bitop(field, k, BIT_CLR, N_SELECTED);
    }
    return 1;
}

// ---- Selection marks ---------------------------------------------------------------------------

int grp_marker_offset(const ElementRecord* element) {
    if (element == nullptr || element->field == nullptr || xi_control_hook() != nullptr) return 0;
    const uint8_t* item = nullptr;
    if (!mark_item(element, &item) || item == nullptr) return 0;
    return mark_offset(item);
}

void grp_mark_cell(ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return;
    ScreenRecord* s = element->field->header.owner;
    // While the layout is changing, element positions may not match what is on display, so no cell
    // is marked; grp_layout_change_begin has marked the cells beforehand.
    if (s == nullptr || (s->flags & SCR_LAYOUT_CHANGE) != 0) return;
    GroupMarkView mark{};
    if (!hook_group_mark(element, &mark) || !mark.has_mark) return;
    // Only the mark's own cell is redrawn: an element in column 10 with offset 2 dirties column 8.
    dsp_mark_dirty_span(s, element->line, element->column - mark.column_offset, 1);
}

namespace {

// True when the screen has two widgets or more (counted by their first elements).
bool several_widgets(const ScreenRecord* s) {
    // The count stops at two, which is all the answer needs.
    int widgets = 0;
    for (int i = 0; i < s->element_count && widgets < 2; ++i) {
        const ElementRecord* e = s->elements[i];
        if (e != nullptr && e->field != nullptr && e == e->field->elements) ++widgets;
    }
    return widgets >= 2;
}

}  // namespace

void grp_layout_change_begin(ScreenRecord* s) {
    if (s == nullptr || s->elements == nullptr || !several_widgets(s)) return;
    // The cells must be marked before the flag is set, since grp_mark_cell does nothing once
    // SCR_LAYOUT_CHANGE is on.
    for (int i = 0; i < s->element_count; ++i) grp_mark_cell(s->elements[i]);
    s->flags |= SCR_LAYOUT_CHANGE;
}

void grp_layout_change_end(ScreenRecord* s) {
    // A screen with fewer than two widgets was not given the flag; clearing it there changes
    // nothing, so begin and end can be called in pairs regardless.
    if (s != nullptr) s->flags &= ~SCR_LAYOUT_CHANGE;
}

void grp_marks_invalidate(ScreenRecord* s) {
    if (s == nullptr || xi_control_hook() != nullptr) return;
    for (int i = 0; i < s->element_count; ++i) {
        ElementRecord* e = s->elements[i];
        // Invalidates the whole element of each group member, where grp_mark_cell touches a single
        // cell.
        if (e != nullptr && grp_membership(e->field) != nullptr) fld_elem_invalidate(e);
    }
}

// ---- Group functions ---------------------------------------------------------------------------

const GroupCallRecord* grp_call_current() { return g_calls; }

// Runs the named function, or the default one for an empty name. 0 means it returned 0 or was not
// found, and 1 that it returned 0 but the current group changed. A non-zero return gives -2 when
// the current group stayed and -1 when it changed; -1 also reports that the screen was replaced.
int grp_call_function(const char* name, GroupRecord* group, int context) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || group == nullptr) return -1;
    // The entry is copied, so the call does not depend on the installed record staying in place
    // while the function runs.
    InstalledFunction entry{};
    if (name != nullptr && name[0] != '\0') {
        InstalledFunction* found = ufn_lookup(IK_GROUP_FUNCS, name);
        if (found == nullptr) return 0;
        entry = *found;
    } else {
        // The screen flag suppresses only the default function; a function named by the group
        // still runs.
        if ((s->flags & SCR_NO_ENTRY_EXIT) != 0) return 0;
        const InstalledFunction* installed = inst_hook_get(IK_DEFAULT_GROUP);
        if (installed == nullptr) return 0;
        entry = *installed;
    }
    const int passed = context | (group->flags & (GP_VALIDATED | GP_MODIFIED));
    const char* group_name = grp_name(group);
    const std::string saved_name = group_name != nullptr ? group_name : "";
    const uint32_t window = s->window_id;
    const uint32_t current_group = s->current_group;
    // The record points into saved_name and sits on this stack frame, so it is valid only until
    // the call returns and has to be unlinked right after it.
    GroupCallRecord record{saved_name.c_str(), passed, g_calls};
    g_calls = &record;
    const int result = static_cast<int>(ufn_call(IK_GROUP_FUNCS, &entry, passed, saved_name.c_str()));
    g_calls = record.previous;
    ScreenRecord* now = scr_current();
    // The window id is compared along with the pointer because a new screen could occupy the
    // address of the closed one. Past this test, the group and the saved screen may be used again.
    if (now != s || now->window_id != window) return -1;
    // Results other than 0 and 1 move the cursor to the first member. This comes before the
    // current group is compared, so the move itself can turn a -2 into a -1.
    if (result != 0 && result != 1 && group->member_count > 0) sm_gofield(group->first_member + 1);
    if (s->current_group == current_group) return result != 0 ? -2 : 0;
    return result != 0 ? -1 : 1;
}

int grp_validate(int g, int context) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || (s->flags & SCR_EDIT_MODE) != 0) return 0;
    GroupRecord* group = grp_by_number(g);
    if (group == nullptr) return 0;
    selgroup_debugger(kDebugValidate, group);
    int result = 0;
    if (InpFieldEventHook hook = inp_field_event_hook(); hook != nullptr) {
        // The event hook goes first and can settle the matter: a negative result fails the
        // validation, a positive one skips the group's functions, and 0 lets them run.
        result = hook(FEV_GROUP_VALIDATE, group, context);
        if (result < 0) return -1;
    }
    if (result == 0) {
        const std::string name = function_name(group, GP_ATTR_VALIDATE);
        if (!name.empty()) {
            result = grp_call_function(name.c_str(), group, context);
            if (result < 0) return -1;
        }
        // The default function runs after the named one, and only if that one did not fail. A 1
        // from either stays in the result and tells the caller that the current group changed.
        const int r = grp_call_function(nullptr, group, context);
        if (r < 0) return -1;
        result |= r;
    }
    // Reached only when nothing failed, so a refused group is not marked as validated.
    group->flags |= GP_VALIDATED;
    return result;
}

int grp_entry(int context) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || s->current_group == 0) return 0;
    const int g = static_cast<int>(s->current_group);
    GroupRecord* group = grp_by_number(g);
    if (group == nullptr) return 0;
    // In edit mode the hooks and functions are skipped, but the group is still recorded as entered
    // below.
    if ((s->flags & SCR_EDIT_MODE) == 0) {
        selgroup_debugger(kDebugEntry, group);
        if (InpFieldEventHook hook = inp_field_event_hook();
            hook != nullptr && hook(FEV_GROUP_ENTRY, group, context | K_ENTRY) < 0)
            return -1;
        // Entry stops when the function moved to another group or replaced the screen, both
        // reported as -1. A -2, a non-zero return with the group unchanged, does not stop it.
        auto ended = [s](int r) { return r == -1 || scr_current() != s; };
        int r = grp_call_function(nullptr, group, context | K_ENTRY);
        if (r == 1) r = -1;
        if (ended(r)) return -1;
        const std::string name = function_name(group, GP_ATTR_ENTRY);
        if (!name.empty()) {
            r = grp_call_function(name.c_str(), group, context | K_ENTRY);
            if (r == 1) r = -1;
            if (ended(r)) return -1;
        }
    }
    // Recorded only after everything above let the entry through; grp_exit acts on this record, so
    // an entry that was cut short gets no matching exit.
    inp_entered(s).group = g;
    return 0;
}

int grp_exit(int context) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || (s->flags & SCR_EDIT_MODE) != 0) return 0;
    const int g = inp_entered(s).group;
    if (g == 0) return 0;
    GroupRecord* group = grp_by_number(g);
    // Cleared before any exit function runs. A function that causes another exit then finds 0 and
    // returns at once, and the exit is not run twice.
    inp_entered(s).group = 0;
    if (group == nullptr) return 0;
    selgroup_debugger(kDebugExit, group);
    int result = 0;
    const std::string name = function_name(group, GP_ATTR_EXIT);
    if (!name.empty()) result |= grp_call_function(name.c_str(), group, context | K_EXIT);
    // The named function comes before the default here, the reverse of entry. The default is left
    // out if the named one changed the screen, as it would then run for the wrong screen.
    if (scr_current() == s) result |= grp_call_function(nullptr, group, context | K_EXIT);
    // Brings -2 and combinations of results to -1 before the event hook's own result is merged in;
    // merging leaves a -1 as it is.
    if (result < 0) result = -1;
    if (InpFieldEventHook hook = inp_field_event_hook(); hook != nullptr) result |= hook(FEV_GROUP_EXIT, group, context);
    return result;
}

int grp_entry_user() { return grp_entry(K_USER); }
int grp_exit_user() { return grp_exit(K_USER); }
