// Indexed tables of fixed-size items.
#include "foundation/itable.h"

#include <cstring>

#include "foundation/alloc.h"

namespace {

// The record must be in the free list: a null prev is taken to mean that it is the head, so a used
// record would overwrite free_list with a link of the caller's chain. Both links are null
// afterwards.
void free_list_unlink(IndexedTable* t, ItblSlot* r) {
    if (r->prev != nullptr) r->prev->next = r->next;
    else t->free_list = r->next;
    if (r->next != nullptr) r->next->prev = r->prev;
    r->next = r->prev = nullptr;
}

// The record goes to the head, so the slot freed last is handed out first. Its old links are
// overwritten, so it must already be out of the caller's chain.
void free_list_push(IndexedTable* t, ItblSlot* r) {
    r->prev = nullptr;
    r->next = t->free_list;
    if (t->free_list != nullptr) t->free_list->prev = r;
    t->free_list = r;
}

// Makes a block in the first released entry, or in a new entry at the end, and
// chains its records into the free list in slot order.
bool itbl_make_block(IndexedTable* t) {
    int index = 0;
    while (index < t->block_count && t->blocks[index] != nullptr) ++index;
    if (index == t->block_count) {
        const size_t n = static_cast<size_t>(t->block_count) + 1;
        auto* blocks = static_cast<ItblSlot**>(mem_zalloc(sizeof(ItblSlot*) * n));
        auto* used = static_cast<int*>(mem_zalloc(sizeof(int) * n));
        // Neither old array is touched until both new ones exist, so a failure here leaves the
        // table as it was.
        if (blocks == nullptr || used == nullptr) {
            sm_ffree(blocks);
            sm_ffree(used);
            return false;
        }
        if (t->block_count > 0) {
            std::memcpy(blocks, t->blocks, sizeof(ItblSlot*) * t->block_count);
            std::memcpy(used, t->used_per_block, sizeof(int) * t->block_count);
        }
        sm_ffree(t->blocks);
        sm_ffree(t->used_per_block);
        t->blocks = blocks;
        t->used_per_block = used;
        t->block_count = static_cast<int>(n);
    }
    const size_t spb = static_cast<size_t>(t->slots_per_block);
    auto* records = static_cast<ItblSlot*>(mem_zalloc(sizeof(ItblSlot) * spb));
    auto* items = static_cast<unsigned char*>(mem_zalloc(static_cast<size_t>(t->item_size) * spb));
    // The arrays may already have grown by now. The new entry stays null, reads as a released
    // block, and is filled by the next call.
    if (records == nullptr || items == nullptr) {
        sm_ffree(records);
        sm_ffree(items);
        return false;
    }
    for (size_t i = 0; i < spb; ++i) {
        // With 8 slots per block, block 2 holds numbers 16 to 23.
        records[i].number = index * t->slots_per_block + static_cast<int>(i);
        records[i].item = items + i * static_cast<size_t>(t->item_size);
        records[i].prev = i > 0 ? &records[i - 1] : nullptr;
        records[i].next = i + 1 < spb ? &records[i + 1] : nullptr;
    }
    records[spb - 1].next = t->free_list;
    if (t->free_list != nullptr) t->free_list->prev = &records[spb - 1];
    t->free_list = &records[0];
    t->blocks[index] = records;
    t->used_per_block[index] = 0;
    t->total_slots += t->slots_per_block;
    return true;
}

// Every slot of the block must be free. Its records may be scattered through the free list, so
// each is unlinked before its memory goes. The block's entry stays as null, which keeps the
// numbers of later blocks unchanged.
void itbl_release_block(IndexedTable* t, int index) {
    ItblSlot* records = t->blocks[index];
    for (int i = 0; i < t->slots_per_block; ++i) free_list_unlink(t, &records[i]);
    sm_ffree(records[0].item);
    sm_ffree(records);
    t->blocks[index] = nullptr;
    t->total_slots -= t->slots_per_block;
}

// Gives back the last empty block when the table has become sparse. Returns
// the index of the released block, or -1.
int itbl_maybe_release(IndexedTable* t) {
    // One block is always kept, which also keeps the divisor below above zero.
    if (t->release_threshold < 0 || t->total_slots <= t->slots_per_block) return -1;
    // This is how full the table would be with one block fewer. With 3 blocks of 10 slots and a
    // threshold of 0.5, 10 used slots give 10 / 20 = 0.5 and a block may go; 11 give 0.55 and none
    // does.
    double ratio = static_cast<double>(t->used_slots) / (t->total_slots - t->slots_per_block);
    if (ratio > t->release_threshold) return -1;
    for (int i = t->block_count - 1; i >= 0; --i) {
        if (t->blocks[i] != nullptr && t->used_per_block[i] == 0) {
            itbl_release_block(t, i);
            return i;
        }
    }
    return -1;
}

}  // namespace

IndexedTable* itbl_new(int slots_per_block, int item_size, double release_threshold) {
    if (slots_per_block < 1 || item_size < 1) return nullptr;
    auto* t = static_cast<IndexedTable*>(mem_zalloc(sizeof(IndexedTable)));
    if (t == nullptr) return nullptr;
    t->slots_per_block = slots_per_block;
    t->item_size = item_size;
    t->release_threshold = (release_threshold >= 0 && release_threshold <= 1) ? release_threshold : -1;
    if (!itbl_make_block(t)) {
        itbl_destroy(t);
        return nullptr;
    }
    return t;
}

// With 8 slots per block, slot 19 is record 3 of block 2. Free records are returned too, so
// callers that need a used one check the flag.
ItblSlot* itbl_record(IndexedTable* table, int slot) {
    if (table == nullptr || slot < 0) return nullptr;
    int block = slot / table->slots_per_block;
    if (block >= table->block_count || table->blocks[block] == nullptr) return nullptr;
    return &table->blocks[block][slot % table->slots_per_block];
}

void* itbl_alloc(IndexedTable* table, ItblSlot* after, int* slot) {
    if (table == nullptr) return nullptr;
    if (table->free_list == nullptr && !itbl_make_block(table)) return nullptr;
    ItblSlot* r = table->free_list;
    // This must come before the links are set for the caller's chain, because both lists share
    // next and prev.
    free_list_unlink(table, r);
    r->used = 1;
    table->used_slots++;
    table->used_per_block[r->number / table->slots_per_block]++;
    // The given record must be a used one; a free one would splice the new record into the free
    // list. Without it the new record starts a chain of its own.
    if (after != nullptr) {
        r->prev = after;
        r->next = after->next;
        if (after->next != nullptr) after->next->prev = r;
        after->next = r;
    }
    if (slot != nullptr) *slot = r->number;
    return r->item;
}

void* itbl_get(IndexedTable* table, int slot) {
    ItblSlot* r = itbl_record(table, slot);
    return (r != nullptr && r->used) ? r->item : nullptr;
}

// Only the neighbours' links are mended. A caller that holds a pointer to the first record of its
// chain must move it on itself.
void* itbl_free_record(IndexedTable* table, ItblSlot* record) {
    if (table == nullptr || record == nullptr || !record->used) return nullptr;
    // Unlink from the caller's chain.
    if (record->prev != nullptr) record->prev->next = record->next;
    if (record->next != nullptr) record->next->prev = record->prev;
    free_list_push(table, record);
    record->used = 0;
    table->used_slots--;
    // The block index and the item are read before the release step, which may free the record's
    // own memory.
    const int block = record->number / table->slots_per_block;
    table->used_per_block[block]--;
    void* item = record->item;
    // The release may pick a different block, and then the item is still there to return.
    if (itbl_maybe_release(table) == block) return nullptr;
    return item;
}

void itbl_free(IndexedTable* table, int slot) { itbl_free_record(table, itbl_record(table, slot)); }

// Unlike itbl_get, this does not look at the used flag, so a free slot also yields its item. On
// failure the caller's number is left alone.
void* itbl_find(IndexedTable* table, ItblSlot* record, int* slot) {
    if (table == nullptr || slot == nullptr) return nullptr;
    if (*slot != -1) record = itbl_record(table, *slot);
    if (record == nullptr) return nullptr;
    *slot = record->number;
    return record->item;
}

void* itbl_next(IndexedTable* table, int* slot) {
    if (table == nullptr || slot == nullptr) return nullptr;
    // The bound counts released blocks as well, since their numbers remain as gaps: 3 blocks of 8
    // with the middle one released have 16 slots but numbers up to 23.
    const int end = table->block_count * table->slots_per_block;
    for (int n = (*slot < -1 ? -1 : *slot) + 1; n < end; ++n) {
        ItblSlot* r = itbl_record(table, n);
        if (r == nullptr) {
            // From slot 9 with 8 per block this gives 15, and the loop's increment moves on to 16,
            // the start of the next block.
            n = (n / table->slots_per_block + 1) * table->slots_per_block - 1;  // skip a released block
            continue;
        }
        if (r->used) {
            *slot = n;
            return r->item;
        }
    }
    *slot = table->total_slots;
    return nullptr;
}

void itbl_destroy(IndexedTable* table) {
    if (table == nullptr) return;
    for (int i = 0; i < table->block_count; ++i) {
        if (table->blocks[i] != nullptr) {
            // A block's items are one allocation that starts at its first record's item, so that
            // pointer is needed before the records are freed.
            sm_ffree(table->blocks[i][0].item);
            sm_ffree(table->blocks[i]);
        }
    }
    sm_ffree(table->blocks);
    sm_ffree(table->used_per_block);
    sm_ffree(table);
}
