// Index tables and alias tables (see piindex.h).
//
// Index tables: a block is one allocation holding N nodes followed by the N
// records they point to (each record rounded up to the strictest alignment,
// so that a record may hold any structure). The table's block array grows by
// one slot whenever the free list runs dry; blocks never move. Released
// nodes go to the head of the free list, so indexes are re-used
// last-released-first.
//
// Alias tables: read through driver operations 4 (open the enumeration),
// 5 (next entry, until it answers non-zero) and 7 (close), the array growing
// by 20 entries, then shrunk to the entry count and sorted by name for
// binary search. The entries' texts stay the driver's; operation 6 hands each
// back when a table is freed.
#include "pi/piindex.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "pi/pidriver.h"
#include "pi/piglobals.h"

namespace {

constexpr int kAliasGrowth = 20;

size_t record_stride(const PiIndexTable* table) {
    constexpr size_t align = alignof(std::max_align_t);
    const auto size = static_cast<size_t>(table->record_size);
    return size == 0 ? align : (size + align - 1) / align * align;
}

size_t nodes_bytes(const PiIndexTable* table) {
    constexpr size_t align = alignof(std::max_align_t);
    const size_t bytes = sizeof(PiIndexNode) * static_cast<size_t>(table->per_block);
    return (bytes + align - 1) / align * align;
}

// Adds one block whose nodes become the free list (which is empty when a
// table grows). False, with nothing changed, when an allocation fails.
bool index_grow(PiIndexTable* table) {
    const int n = table->per_block;
    auto** blocks = static_cast<PiIndexNode**>(std::calloc(static_cast<size_t>(table->block_count) + 1,
                                                           sizeof(PiIndexNode*)));
    if (blocks == nullptr) return false;
    const size_t stride = record_stride(table);
    auto* block = static_cast<unsigned char*>(std::calloc(1, nodes_bytes(table) + stride * static_cast<size_t>(n)));
    if (block == nullptr) {
        std::free(blocks);
        return false;
    }
    auto* nodes = reinterpret_cast<PiIndexNode*>(block);
    unsigned char* records = block + nodes_bytes(table);
    for (int i = 0; i < n; ++i) {
        nodes[i].next = i + 1 < n ? &nodes[i + 1] : table->free_list;
        nodes[i].previous = nullptr;
        nodes[i].index = n * table->block_count + i;
        nodes[i].in_use = 0;
        nodes[i].record = records + stride * static_cast<size_t>(i);
    }
    if (table->block_count > 0)
        std::memcpy(blocks, table->blocks, sizeof(PiIndexNode*) * static_cast<size_t>(table->block_count));
    std::free(table->blocks);
    table->blocks = blocks;
    table->blocks[table->block_count] = nodes;
    ++table->block_count;
    table->free_list = nodes;
    return true;
}

bool index_in_table(const PiIndexTable* table, int index) {
    return table != nullptr && index >= 0 && index / table->per_block < table->block_count;
}

PiIndexNode* node_at(const PiIndexTable* table, int index) {
    return &table->blocks[index / table->per_block][index % table->per_block];
}

// Hands the entries' texts back to the driver and frees the array.
void alias_entries_free(AliasEntry* entries, int count) {
    for (int i = 0; i < count; ++i) {
        PiAliasEntry entry{entries[i].name, entries[i].value};
        pi_driver_call(PI_OP_ALIAS_FREE, 0, &entry);
    }
    std::free(entries);
}

}  // namespace

extern "C" {

// ---- Index tables ---------------------------------------------------------------------

PiIndexTable* pi_index_table_new(int per_block, int record_size) {
    if (per_block < 1 || record_size < 0) return nullptr;
    auto* table = static_cast<PiIndexTable*>(std::calloc(1, sizeof(PiIndexTable)));
    if (table == nullptr) return nullptr;
    table->per_block = per_block;
    table->record_size = record_size;
    if (!index_grow(table)) {
        std::free(table);
        return nullptr;
    }
    return table;
}

void pi_index_table_free(PiIndexTable* table) {
    if (table == nullptr) return;
    for (int i = 0; i < table->block_count; ++i) std::free(table->blocks[i]);
    std::free(table->blocks);
    std::free(table);
}

void* pi_index_alloc(PiIndexTable* table, PiIndexNode* after, int* index) {
    if (table == nullptr || index == nullptr) return nullptr;
    if (table->free_list == nullptr && !index_grow(table)) return nullptr;
    PiIndexNode* node = table->free_list;
    table->free_list = node->next;
    node->in_use = 1;
    node->previous = after;
    node->next = nullptr;
    if (after != nullptr) {
        node->next = after->next;
        if (after->next != nullptr) after->next->previous = node;
        after->next = node;
    }
    std::memset(node->record, 0, static_cast<size_t>(table->record_size));
    *index = node->index;
    return node->record;
}

PiIndexNode* pi_index_node(PiIndexTable* table, int index) {
    if (!index_in_table(table, index)) return nullptr;
    PiIndexNode* node = node_at(table, index);
    return node->in_use != 0 ? node : nullptr;
}

void* pi_index_get(PiIndexTable* table, int index) {
    PiIndexNode* node = pi_index_node(table, index);
    return node != nullptr ? node->record : nullptr;
}

void pi_index_release(PiIndexTable* table, int index) {
    PiIndexNode* node = pi_index_node(table, index);
    if (node == nullptr) return;
    if (node->previous != nullptr) node->previous->next = node->next;
    if (node->next != nullptr) node->next->previous = node->previous;
    node->in_use = 0;
    node->previous = nullptr;
    node->next = table->free_list;
    table->free_list = node;
}

void* pi_index_next(PiIndexTable* table, int* index) {
    if (table == nullptr || index == nullptr) return nullptr;
    const int end = table->per_block * table->block_count;
    for (int i = std::max(*index + 1, 0); i < end; ++i) {
        PiIndexNode* node = node_at(table, i);
        if (node->in_use != 0) {
            *index = i;
            return node->record;
        }
    }
    *index = end;
    return nullptr;
}

// ---- Alias tables -------------------------------------------------------------------------

AliasTable* pi_alias_table_load(int kind) {
    PiAliasHandle handle = nullptr;
    if (pi_driver_call(PI_OP_ALIAS_OPEN, kind, &handle) != 0) return nullptr;
    auto* table = static_cast<AliasTable*>(std::calloc(1, sizeof(AliasTable)));
    if (table == nullptr) {
        pi_driver_call(PI_OP_ALIAS_CLOSE, kind, &handle);
        return nullptr;
    }
    int capacity = 0;
    for (;;) {
        PiAliasRead read{nullptr, nullptr, handle};
        if (pi_driver_call(PI_OP_ALIAS_NEXT, kind, &read) != 0) break;
        handle = read.handle;
        if (table->count == capacity) {
            auto* grown = static_cast<AliasEntry*>(
                std::realloc(table->entries, sizeof(AliasEntry) * static_cast<size_t>(capacity + kAliasGrowth)));
            if (grown == nullptr) {
                PiAliasEntry entry{read.name, read.value};
                pi_driver_call(PI_OP_ALIAS_FREE, 0, &entry);
                alias_entries_free(table->entries, table->count);
                std::free(table);
                pi_driver_call(PI_OP_ALIAS_CLOSE, kind, &handle);
                return nullptr;
            }
            table->entries = grown;
            capacity += kAliasGrowth;
        }
        table->entries[table->count++] = AliasEntry{read.name, read.value};
    }
    pi_driver_call(PI_OP_ALIAS_CLOSE, kind, &handle);
    if (table->count == 0) {
        std::free(table->entries);
        std::free(table);
        return nullptr;
    }
    if (table->count < capacity) {
        // Shrinking never fails in a way that loses the entries: keep the
        // larger array when the allocator declines.
        if (auto* shrunk = static_cast<AliasEntry*>(
                std::realloc(table->entries, sizeof(AliasEntry) * static_cast<size_t>(table->count))))
            table->entries = shrunk;
    }
    std::sort(table->entries, table->entries + table->count, [](const AliasEntry& a, const AliasEntry& b) {
        return std::strcmp(a.name != nullptr ? a.name : "", b.name != nullptr ? b.name : "") < 0;
    });
    return table;
}

const char* pi_alias_lookup(const char* name, const AliasTable* table) {
    if (name == nullptr || table == nullptr || table->entries == nullptr) return name;
    const AliasEntry* first = table->entries;
    const AliasEntry* last = table->entries + table->count;
    const AliasEntry* found = std::lower_bound(first, last, name, [](const AliasEntry& e, const char* key) {
        return std::strcmp(e.name != nullptr ? e.name : "", key) < 0;
    });
    if (found != last && found->name != nullptr && std::strcmp(found->name, name) == 0) return found->value;
    return name;
}

AliasTable* pi_alias_table() {
    const PiAliasList* list = pi_globals().alias_list;
    return list != nullptr ? list->table : nullptr;
}

void pi_alias_table_free(AliasTable* table) {
    if (table == nullptr) return;
    alias_entries_free(table->entries, table->count);
    std::free(table);
}

}  // extern "C"
