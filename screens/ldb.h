// Local data blocks inside the runtime: the block list and its lookups, the
// cached link from a widget to its entry, and the transfers of values between
// screens and blocks (ldbxfer.cpp).
//
// A block is a ScreenRecord kept off the window stack with SCR_LDB set; its
// below/above links chain the block list (newest first) and its window id is
// its handle. Entries are the block's named fields and selection groups.
//
// The exported functions are in include/sm_ldb.h. One thread.
#pragma once

#include <cstdint>

#include "sm_ldb.h"

struct ScreenRecord;
struct FieldRecord;
struct ItemRef;
struct GroupRecord;
struct ScreenObject;

// The first block whose name equals name, or the screen file name built from
// it; null for a null or empty name.
ScreenRecord* ldb_find_by_name(const char* name);
ScreenRecord* ldb_find_by_handle(int handle);
// The record when it is in the current list, else null.
ScreenRecord* ldb_find_record(ScreenRecord* block);
// The block after prev in list order (null: the first), active or not.
ScreenRecord* ldb_next(ScreenRecord* prev);
// The field number of a field of that name in an active block (*block null:
// every active block, else only that one) with the block in *block; 0 with
// *block cleared when absent, the block is inactive or lookups are off.
int ldb_find_entry(const char* name, ScreenRecord** block);
// The selection group of that name in an active block (*block null: every
// active block in list order, else only that one) with the block in *block;
// null with *block cleared when absent, the block is inactive or lookups are
// off.
GroupRecord* ldb_find_group(const char* name, ScreenRecord** block);
// The entry of that name in the active blocks in list order: in each block
// its field of that name, else its selection group of that name (the header
// of a FieldRecord or a GroupRecord, told apart by the kind); null when absent
// or lookups are off.
ScreenObject* ldb_entry_by_name(const char* name);
// The field entry linked to a widget (its name's entry), cached by
// generation; null when no block is in use, the widget has no name, or the
// name's entry is a selection group.
FieldRecord* ldb_link_of_widget(FieldRecord* widget);
// Forgets a widget's cached link; a widget of a block advances the generation.
void ldb_link_invalidate(FieldRecord* widget);
// The item reference of the entry linked to the widget, at the occurrence.
ItemRef* ldb_ref_for_widget(ItemRef* ref, FieldRecord* widget, int occurrence, int mode);
// The item reference of the entry of that name in the active blocks: a field
// entry (ldb_find_entry), else a selection group (ldb_find_group); null when
// neither exists.
ItemRef* ldb_ref_by_name(ItemRef* ref, const char* name, int occurrence, int mode);
// The item reference of field number `number` of the block, as
// ldb_ref_by_name builds the entry it finds there; null when it has no such
// occurrence.
ItemRef* ldb_ref_for_entry(ItemRef* ref, ScreenRecord* block, int number, int occurrence, int mode);
// True while the item references reach the blocks' entries through
// ldb_ref_by_name (ldb_hooks_install ran).
bool ldb_hooks_installed();
// True when lookups are on and a block is loaded.
bool ldb_in_use();
// The generation counter: it moves whenever cached links may have become stale.
int32_t ldb_generation();
// The widget's name (its ED_NAMED text) into buffer (at least 256 bytes);
// false when it has none.
bool ldb_widget_name(const FieldRecord* widget, char* buffer);
// Suspends the resolver's redirection of pending screens' fields to their
// entries while on; the previous setting.
bool ldb_link_suspend(bool on);
bool ldb_link_suspended();

// Clears the unprotected fields of a block (sm_cl_unprot with the block made
// the current screen for the call, nothing drawn): 0, or -1 for an unknown
// handle or name.
int ldb_clear_unprotected(int handle);
int ldb_n_clear_unprotected(const char* name);

// Installs the block hooks of the item resolver, the object ids and the window
// stack. Loading a block and start-up call it; calling it again does nothing.
void ldb_hooks_install();

// ---- Transfers (ldbxfer.cpp) ----------------------------------------------------

// Fetch and store restricted to one block (null: every active block).
int ldb_fetch(int keep_modified, ScreenRecord* block);
int ldb_store(ScreenRecord* block);
// Converts the entry's value to the screen field's format as the screen
// reference's own value; and the screen's value into the entry's format as
// the entry reference's value (an owned value held before is released).
void ldb_value_for_screen(const ItemRef* entry, ItemRef* screen_ref);
void ldb_value_from_screen(const ItemRef* screen_ref, ItemRef* entry);
