// Synchronised groups: arrays that scroll as one.
//
// The columns of a table on a form, of a grid or of a table view scroll
// together: a SyncGroup (object kind 8) fixes the on-screen rows, the maximum
// number of occurrences, the scroll step and circular scrolling of all its
// members, and the members' ScrollArrays are linked into a ring through
// ring_next in ascending field number (the field number of each array's first
// element), the last pointing back to the first. A scroll, insert, delete or
// resize of one array of a ring acts on every array of it (scrollarray.h,
// scrlpos.h). An array in no group rings with itself.
//
// A screen's groups form a singly linked list whose head lives in the screen's
// extension record 16; new groups go to the front. A group's name is attribute
// 1 of its attribute list.
//
// The join protocol gathers arrays whose fields have equal element counts into
// one group (the transaction manager uses it for the fields of a table view):
// sync_join_add for each field, then sync_join_end. One join at a time.
//
// Screen files carry groups in records 17 and 18 (older files: lists of field
// numbers) and 35 (member lists with attribute lists); their readers and the
// writer of record 35 are here. One thread.
#pragma once

#include <cstdint>

#include "props/objhdr.h"

struct FieldRecord;
struct ScreenRecord;
struct ScrollArray;
struct ScrReadContext;
struct KvRecordHeader;
struct ScrWriteContext;

// SyncGroup::flags.
constexpr uint32_t SYNC_CIRCULAR = 0x20;

// What sync_group_set changes.
constexpr int SYNC_SET_ROWS = 1;
constexpr int SYNC_SET_MAXIMUM = 2;
constexpr int SYNC_SET_STEP = 3;
constexpr int SYNC_SET_CIRCULAR = 4;

// Presentation control hook operation: an array leaves its synchronised group.
constexpr int XI_SYNC_LEAVE = 3336;

// A synchronised group (kind 8).
struct SyncGroup {
    ScreenObject header;
    SyncGroup* next;          // next group of the screen
    ScrollArray* head;        // the member with the lowest field number; null when empty
    int32_t rows;             // on-screen rows of every member
    int32_t maximum;          // maximum occurrences
    int32_t step;             // scroll increment
    uint32_t flags;           // SYNC_CIRCULAR
};

// Extension 16 of a screen: its synchronised groups, newest first.
struct SyncGroupList {
    ExtRecord ext;
    SyncGroup* first;
};

// ---- Groups ------------------------------------------------------------------------

// A new empty group at the front of the screen's list (extension 16 made when
// missing): all settings 0, no head, no name. Null when memory runs out.
SyncGroup* sync_group_new(ScreenRecord* screen);
// The same with the name (attribute 1) set.
SyncGroup* sync_group_new_named(ScreenRecord* screen, const char* name);
// The same named "sync" followed by the first number not used on the screen.
SyncGroup* sync_group_new_unique(ScreenRecord* screen);
// The first group of the screen's list, or null.
SyncGroup* sync_group_first(ScreenRecord* screen);
// The group of the screen with that name, or null.
SyncGroup* sync_group_find(const char* name, ScreenRecord* screen);
// For copying objects between screens: the screen's group with the template's
// name and settings is returned unchanged; otherwise a new group with a copy
// of the template's attribute list, renamed "sync" plus a fresh number when a
// group of the name but other settings exists. Null for a null template, when
// another kind of object of the screen has the name, or without memory.
SyncGroup* sync_group_clone(ScreenRecord* screen, SyncGroup* tmpl);
// Adds the field's array (made when the field does not scroll yet) to the
// group. 0; -1 refused (option menus, scales, combo boxes, a field of another
// screen) or no memory; -2 the array cannot show the group's rows.
int sync_group_add(SyncGroup* group, FieldRecord* field);
// Takes the field's array out of its group and ring; nothing for a field that
// does not scroll.
void sync_group_remove(FieldRecord* field);
// Removes every member, releases the group's references, frees its attribute
// list, unlinks and frees it; extension 16 is dropped when no group is left.
// Null is accepted.
void sync_group_delete(SyncGroup* group);
// Deletes every group of a screen (the screen is being freed).
void sync_groups_free(ScreenRecord* screen);
// Changes a setting (SYNC_SET_...) and brings every member into line. 0, or
// -1 when the value is refused (the group is then unchanged).
int sync_group_set(SyncGroup* group, int what, int value);
// How many rows the field's array can show.
int sync_array_row_capacity(FieldRecord* field);
// The smallest row capacity of the members; -1 for an empty group.
int sync_group_row_limit(SyncGroup* group);
// Takes every member out and adds it again, so that each follows the group's
// settings; for every group of a screen.
void sync_group_resync(SyncGroup* group);
void sync_group_resync_all(ScreenRecord* screen);
// Puts every group's ring of the screen back in field-number order after the
// elements were renumbered, changing nothing else.
void sync_rings_reorder(ScreenRecord* screen);
// Unlinks every member (each becomes a ring of its own without group) and
// returns their fields as a null-terminated list that the caller frees with
// sm_ffree; null for an empty group or without memory.
FieldRecord** sync_group_take_all(SyncGroup* group);
// Adds the fields of such a list; 0, or the first failing add's result.
int sync_group_add_all(SyncGroup* group, FieldRecord** list);
// The group of a field, or null.
SyncGroup* sync_group_of(const FieldRecord* field);
// The fields of a group's members in ring order (from the head).
int sync_group_members(SyncGroup* group, FieldRecord** out, int size);

// ---- Join protocol ---------------------------------------------------------------------

// Collects the field's array into the pending join (the first call starts
// it). 0; -2 when the field's element count or circular flag differs from the
// first array's; -1 without memory.
int sync_join_add(FieldRecord* field);
// Ends the pending join: with drop 0 every collected array, with its ring or
// its group's members, is brought into one group (the one a collected array
// already belonged to, else a new "sync" group on the first array's screen).
// With drop non-zero the join is only forgotten. 0, or -1 when a group cannot
// be made.
int sync_join_end(int drop);

// ---- Screen files --------------------------------------------------------------------

// Readers of records 17 and 18 (lists of field numbers) and 35; 0, -1 on a
// damaged record or a member that cannot be added, -5 without memory.
int sync_record_read_old(ScrReadContext* context, const KvRecordHeader* record);
int sync_record_read(ScrReadContext* context, const KvRecordHeader* record);
// Writer of record 35; 0 or -1.
int sync_record_write(ScrWriteContext* context);
