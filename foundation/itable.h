// Indexed tables: fixed-size items in slots numbered from 0, kept in blocks of
// slots with a free list (the screen manager's timers, the presentation layer's
// index tables).
//
// Each block has one slot record per slot and the zero-filled memory of its
// items. Free records are chained through next and previous in the free list;
// the caller may chain used records into a list of its own (itbl_alloc links a
// new record after a given one). With a release threshold, a block whose slots
// are all free is given back when the table becomes sparse enough.
#pragma once

struct ItblSlot {
    ItblSlot* next;
    ItblSlot* prev;
    int number;  // slot number: block index * slots per block + index in block
    int used;
    void* item;  // item_size bytes in the block's item memory
};

struct IndexedTable {
    int slots_per_block;
    int item_size;
    int block_count;          // entries of blocks and used_per_block
    ItblSlot** blocks;        // a block's slot records, or null when released
    ItblSlot* free_list;
    int total_slots;          // slots of the blocks that are present
    int used_slots;
    int* used_per_block;
    double release_threshold; // -1 when blocks are never released
};

// A table whose first block is made at once; a threshold outside 0..1 switches
// releasing off. Null for sizes below 1 or no memory. Free with itbl_destroy.
IndexedTable* itbl_new(int slots_per_block, int item_size, double release_threshold);
// Takes a free slot (making a block when none is free), marks it used and links
// it after `after` when given. Returns its item (zero-filled when the block was
// made; as left by the previous user otherwise) and puts its number into *slot
// when given; null when memory runs out.
void* itbl_alloc(IndexedTable* table, ItblSlot* after, int* slot);
// The item of a used slot; null for a number out of range or a free slot.
void* itbl_get(IndexedTable* table, int slot);
// Frees a used slot; a free or unknown slot is ignored.
void itbl_free(IndexedTable* table, int slot);
// Frees the slot of a used record and returns its item, or null when the record
// was free or its block was given back by this call.
void* itbl_free_record(IndexedTable* table, ItblSlot* record);
// With *slot other than -1 the record of that number (null when out of range or
// in a released block), else `record`; returns the record's item and puts its
// number into *slot.
void* itbl_find(IndexedTable* table, ItblSlot* record, int* slot);
// The item of the next used slot after *slot (-1 starts at the beginning), its
// number put into *slot; at the end *slot becomes the total slot count and the
// result is null.
void* itbl_next(IndexedTable* table, int* slot);
// The record of a slot number; null when out of range or in a released block.
ItblSlot* itbl_record(IndexedTable* table, int slot);
// Frees every block, the arrays and the table.
void itbl_destroy(IndexedTable* table);
