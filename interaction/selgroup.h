// Selection groups: fields of one screen (toggle and radio buttons, check
// boxes, list boxes, plain selectable fields) joined into one set of items,
// one item per field occurrence, of which exactly one, at most one or any
// number may be selected. An item's selection is its occurrence's selected bit
// (N_SELECTED).
//
// A screen keeps its groups in a table indexed by group number (slot 0 stands
// for the radio buttons that belong to no named group). Each member field
// carries a GroupMembership (extension 258) naming its group and the range of
// its selected occurrences. The items of a group are its member fields'
// occurrences in element order, numbered from 1.
//
// This module holds the group records, the screen-file record of the group
// table (type 16) and of the selections (type 23), the rebuild of the table
// after the element table changed, the conversion between items and fields,
// selection and the group value seen through item references, the selection
// marks of the character display, and the entry, exit and validation of
// groups with their group functions (installed kind 19, default slot 103).
//
// One thread.
#pragma once

#include <cstdint>

#include "props/objhdr.h"
#include "sm_field.h"

struct ScreenRecord;
struct FieldRecord;
struct ElementRecord;
struct ItemRef;
struct KvRecordHeader;
struct ScrReadContext;
struct ScrWriteContext;

// ---- Group flags ---------------------------------------------------------------------

constexpr uint8_t GP_SINGLE = 0x01;        // one selection (exactly one unless GP_ZERO_OR_ONE)
constexpr uint8_t GP_BOUNCE = 0x02;
constexpr uint8_t GP_BOX = 0x04;           // check-box style: selection marks in the character display
constexpr uint8_t GP_AUTOTAB = 0x08;
constexpr uint8_t GP_ZERO_OR_ONE = 0x10;   // with GP_SINGLE: at most one
constexpr uint8_t GP_VALIDATED = 0x20;
constexpr uint8_t GP_MODIFIED = 0x40;
constexpr uint8_t GP_MARK = 0x80;          // during a rebuild: a selected item was found
// The flags a screen file keeps.
constexpr uint8_t GP_FILE_MASK = 0x9F;

// Attribute codes of a group's attribute list.
constexpr int GP_ATTR_NAME = 1;            // ED_NAMED
constexpr int GP_ATTR_VALIDATE = 7;        // ED_CPROG
constexpr int GP_ATTR_ENTRY = 37;          // ED_FE_CPROG
constexpr int GP_ATTR_EXIT = 50;           // ED_FX_CPROG
constexpr int GP_ATTR_CKBOX = 55;          // CKBOX: data byte 0 the mark's offset

// Selection modes of a field.
constexpr int GRP_MODE_NONE = -1;
constexpr int GRP_MODE_AT_MOST_ONE = 0;
constexpr int GRP_MODE_EXACTLY_ONE = 1;
constexpr int GRP_MODE_ANY = 2;

// Flags of the item walk.
constexpr int GRP_WALK_SELECTED = 1;       // selected items only
constexpr int GRP_WALK_FIRST_ONLY = 2;     // each field's first occurrence only

constexpr int32_t GRP_ITEMS_MAX = 2147483647;

// ---- Records -------------------------------------------------------------------------

// A selection group (object kind 1), owned by its screen.
struct GroupRecord {
    ScreenObject header;       // kind 1; the attribute list in the extension chain
    int32_t first_member;      // element index (field number - 1) of the first member's first element
    int32_t last_member;       // element index of the last member's last element
    int32_t number;            // its slot in the screen's group table
    uint8_t flags;             // GP_...
    int32_t member_count;      // member fields
    int32_t item_count;        // total items, saturating at GRP_ITEMS_MAX
};

// Whether the group takes exactly one selection.
inline bool grp_exactly_one(const GroupRecord* group) {
    return (group->flags & (GP_SINGLE | GP_ZERO_OR_ONE)) == GP_SINGLE;
}

// Extension 258 of a member field.
struct GroupMembership {
    ExtRecord ext;
    GroupRecord* group;
    int32_t first_selected;    // lowest selected occurrence, 0 none
    int32_t last_selected;     // highest selected occurrence, 0 none
    int32_t items;             // occurrences of the field that are items of the group
};

// ---- Group table (records 16 and 23) ----------------------------------------------------

// A new group record owned by the screen (not in its table); null without memory.
GroupRecord* grp_new(ScreenRecord* screen);
// Frees a group record and its extension chain (not its table slot).
void grp_free(GroupRecord* group);
// Frees every group of a screen's table (slots emptied, the array kept); run
// when a screen is freed.
void grp_release_screen(ScreenRecord* screen);
// The membership of a field, or null.
GroupMembership* grp_membership(const FieldRecord* field);
// Attaches (or re-points) a field's membership to a group; null without memory.
GroupMembership* grp_membership_set(FieldRecord* field, GroupRecord* group);
// Removes a field's membership (nothing when it has none).
void grp_membership_drop(FieldRecord* field);
// Appends a group to the screen's table (its number set); -1 without memory.
int grp_table_append(ScreenRecord* screen, GroupRecord* group);
// Makes a field (through its first element) a member of the group: membership
// attached, member count, first and last member and item total updated. -1
// when the field belongs to another group or memory runs out.
int grp_member_add(GroupRecord* group, FieldRecord* field);
// Reads record 16 into the screen being read, replacing its group table: 0,
// -5 without memory, -1 for damaged data or a member beyond the screen's
// elements.
int grp_table_read(ScrReadContext* context, const KvRecordHeader* record);
// Reads record 23 (the selections): 0 or -1.
int grp_selections_read(ScrReadContext* context, const KvRecordHeader* record);
// The part writers of records 16 and 23: 0 or -1.
int grp_table_write(ScrWriteContext* context);
int grp_selections_write(ScrWriteContext* context);
// Renumbers and recounts the screen's groups after its element table changed.
void grp_table_rebuild(ScreenRecord* screen);
// Recomputes the members' item counts and the group's item total.
void grp_member_counts(GroupRecord* group);
// Enforces the single selection of a GP_SINGLE group on one member.
void grp_single_check(GroupRecord* group, ElementRecord* member);
// The group's name (attribute 1), or null.
const char* grp_name(const GroupRecord* group);
// The number of a named group on the current screen (or a given one); 0 none.
int grp_number(const char* name);
int grp_number_on(const char* name, ScreenRecord* screen);
// The named group of a screen, or null.
GroupRecord* grp_find(const char* name, ScreenRecord* screen);
// The group of a number on the current screen, or null.
GroupRecord* grp_by_number(int number);
// Item to field: the field number of the element showing the item's
// occurrence, *occurrence the occurrence; 0 when the group has no such item.
int grp_item_to_field(int group, int item, int* occurrence);
// Field to item: the group number (0 none) and *item.
int grp_field_to_item(int field_number, int occurrence, int* item);
// Stable sort of the screen's element table by position, the elements then
// numbered in table order; true when it changed. The caller rebuilds the
// group table.
bool nav_elements_sort(ScreenRecord* screen);

// ---- Selection (fields) -------------------------------------------------------------------

int grp_selection_mode(const FieldRecord* field);
bool grp_kind_selectable(const FieldRecord* field);
bool grp_field_is_one_of(const ElementRecord* element);
bool grp_field_is_checklist(const ElementRecord* element);
// The group number of an element's field (0: in no named group).
int grp_number_of(const ElementRecord* element);
// True when the element's field is the last member of its group.
bool grp_is_last_member(const ElementRecord* element);
// True when the group is drawn with check-box marks (GP_BOX and attribute 55).
bool grp_drawn_with_boxes(int group);
// 1 selected, 0 not, -1 not selectable; occurrence 0 the current one.
int grp_is_selected(int field_number, int occurrence);
// Toggles an item: the previous state, 1 when an exactly-one group refuses, -1 bad field.
int grp_toggle_select(int field_number, int occurrence);
using GrpItemFn = int (*)(int field_number, int occurrence, void* data);
int grp_items_walk(int group, GrpItemFn fn, void* data, int flags);
int grp_items_walk_on(ScreenRecord* screen, int group, GrpItemFn fn, void* data, int flags);
// A list widget's selection (count occurrences from 1) applied to the
// element's field on its own screen: exactly the listed occurrences end up
// selected, each change made as a toggle (so a group's rules apply) and then
// validated as a list selection; a change its validation refuses is taken
// back. 1 when every occurrence ends as asked, else 0 (also when the
// validation closed the screen or changed the field).
int grp_list_selection_apply(ElementRecord* element, int count, const int* list);
// Field number - 1 of the first selected item and *occurrence; -1 none.
int grp_first_selected(const GroupRecord* group, int* occurrence);
int grp_max_occurrences(const GroupRecord* group);
int grp_clear(int group);
int grp_clear_for_ldb(GroupRecord* group);
int grp_selected_count(const GroupRecord* group);
int grp_ref_selected_count(const ItemRef* ref);
int grp_nth_selected(const GroupRecord* group, int k);
void grp_selected_range_update(FieldRecord* field, int occurrence, bool selected);
void grp_selected_range_shift(FieldRecord* field, int position, int n);
// Drops the selections beyond occurrence n of a member that is to shrink.
void grp_trim_selection(FieldRecord* field, int n);

// ---- Group value through item references (kind 4) ----------------------------------

ItemRef* grp_ref_init(ItemRef* ref, const char* name, int occurrence, int mode);
ItemRef* grp_ref_init_on(ItemRef* ref, ScreenRecord* screen, const char* name, int occurrence, int mode);
char* grp_ref_value(ItemRef* ref, int k);
int grp_ref_store(ItemRef* ref, const char* text);

// ---- Selection marks of the character display ------------------------------------

// How far left of a member of a group drawn with check-box marks its mark
// stands (the marker cell); 0 when the member shows no mark.
int grp_marker_offset(const ElementRecord* element);
void grp_mark_cell(ElementRecord* element);
void grp_layout_change_begin(ScreenRecord* screen);
void grp_layout_change_end(ScreenRecord* screen);
void grp_marks_invalidate(ScreenRecord* screen);

// ---- Group functions ----------------------------------------------------------------------

// The record a running group function can inspect.
struct GroupCallRecord {
    const char* group_name;
    int context;
    GroupCallRecord* previous;
};
// The innermost running group function's record, or null.
const GroupCallRecord* grp_call_current();
int grp_validate(int group, int context);
int grp_entry(int context);
int grp_exit(int context);
int grp_entry_user();
int grp_exit_user();
int grp_call_function(const char* name, GroupRecord* group, int context);
// Group entry, exit and validation tell the field-event hook (fieldexit.h)
// first, with the group as its object.

// Registers the group hooks of the field layer, the display and the screen
// reader and writer; called at start-up and by every entry point, each call
// putting the hooks back in.
void grp_module_init();

// sm_select, sm_deselect, sm_isselected, sm_n_gval, sm_i_gtof and the
// sm_ftog family are declared in sm_field.h.
