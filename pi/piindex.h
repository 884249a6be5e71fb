// Index tables and alias tables of the presentation layer.
//
// A PiIndexTable hands out fixed-size records addressed by a small dense
// integer, so that the driver can name a presentation object by number (menu
// items use the index plus 1000 as their command id). Records live in blocks of
// N nodes and N records allocated together; a block never moves, so a record's
// address stays valid while it is in use. Free nodes form the table's free
// list; an in-use node is on a list that its user keeps through the node's
// next and previous links.
//
// An AliasTable is a sorted copy of one of the driver's alias lists (colour,
// font or DDE names that the initialisation file maps to the window system's
// names), read through driver operations 4 to 7 and searched by binary search.
// The entries' texts belong to the driver, which frees them (operation 6).
//
// One thread.
#pragma once

#include <cstdint>

// One node of an index table: links for its user's list, its index, whether it
// is in use, and the record it stands for.
struct PiIndexNode {
    PiIndexNode* next;
    PiIndexNode* previous;
    int32_t index;
    int32_t in_use;
    void* record;
};

struct PiIndexTable {
    int32_t per_block;      // N, records per block (25 for every table of the layer)
    int32_t record_size;    // bytes per record
    int32_t block_count;
    PiIndexNode** blocks;   // block i: the nodes of indexes N*i .. N*i + N - 1
    PiIndexNode* free_list; // first free node, or null
};

// One alias: the name the application uses and the window system's name.
struct AliasEntry {
    char* name;
    char* value;
};

struct AliasTable {
    int32_t count;
    AliasEntry* entries;   // count entries sorted by name (byte-wise)
};

// The number of records per block of every index table the layer makes.
constexpr int PI_INDEX_BLOCK_RECORDS = 25;

extern "C" {

// A new table with its first block (records zero-filled); null when an
// allocation fails. Owned by the caller, freed with pi_index_table_free.
PiIndexTable* pi_index_table_new(int per_block, int record_size);
// Frees the table, its blocks and their records. Null is accepted.
void pi_index_table_free(PiIndexTable* table);
// Takes a free record (growing the table by one block when none is free),
// marks it in use and links its node after `after` (null: leaves it unlinked).
// Returns the record and sets *index; null when index is null or the table
// cannot grow. The record belongs to the table.
void* pi_index_alloc(PiIndexTable* table, PiIndexNode* after, int* index);
// The record of an index in use; null outside the table or for a free node.
void* pi_index_get(PiIndexTable* table, int index);
// The node of an index in use (for linking into the user's list); null
// outside the table or for a free node.
PiIndexNode* pi_index_node(PiIndexTable* table, int index);
// Unlinks the node from its list and puts it at the head of the free list, so
// that the index is the next one handed out; nothing for an index outside the
// table or a free node.
void pi_index_release(PiIndexTable* table, int index);
// The next in-use record after *index in index order (start with -1); sets
// *index to its index; at the end sets *index to N * blocks and returns null.
void* pi_index_next(PiIndexTable* table, int* index);

// Reads the driver's alias list of a kind (0 colours, 1 fonts, 2 DDE names):
// null when the driver has none, the list is empty or memory runs out.
// Owned by the caller, freed with pi_alias_table_free.
AliasTable* pi_alias_table_load(int kind);
// The value of the entry of that name; the name itself when the table or the
// name is null or no entry has the name. Never fails.
const char* pi_alias_lookup(const char* name, const AliasTable* table);
// The font alias table the layer loaded at start-up (null when none).
AliasTable* pi_alias_table();
// Hands every entry back to the driver (operation 6), then frees the array
// and the table. Null is accepted.
void pi_alias_table_free(AliasTable* table);

}  // extern "C"
