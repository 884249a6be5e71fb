// The engine's memory pools, its string functions and the current statement:
// the small service layer under the scanner, the parser and the statement
// trees.
//
// A pool is a head with a doubly linked list of blocks. Every block has a
// header in front of the memory handed out: a check word, the next block and
// the link that points at the block (the head's or the previous block's). A
// stack of ten pool slots says where allocations go: slot 0 always holds the
// engine's base pool, and preparing or executing a statement pushes that
// statement's pool, so that every node of its tree lands in it and goes when
// the pool is emptied.
//
// The engine is single-threaded; all of this is engine-wide state.
#pragma once

#include <cstddef>

struct VdbPoolBlock;
struct VdbStatement;

// A pool head. Zero-initialised it is an empty pool.
struct VdbPool {
    VdbPoolBlock* first;
};

// Number of slots of the pool stack.
enum : int { VDB_POOL_LEVELS = 10 };

// The statement the engine is working on; the tree constructors and the
// scanner read it. Null between interface calls.
extern VdbStatement* vdb_current_statement;

// Pushes a pool: the level goes up by one but not above 9 (a push at level 9
// replaces slot 9).
void vdb_pool_push(VdbPool* pool);
// Pops a pool: the level goes down by one but not below 0, and slot 0 is set
// back to the base pool.
void vdb_pool_pop();
// The current level, 0..9.
int vdb_pool_level();

// n zero-filled bytes from the pool of the current level, or null with
// vdb_error 1 when memory is exhausted.
void* vdb_mem_alloc(size_t n);

// Fault injection for tests of exhausted memory: when set, vdb_mem_alloc asks
// it before each allocation and fails as if memory had run out when it answers
// true. Null in production.
using VdbAllocFaultHook = bool (*)(size_t n);
extern VdbAllocFaultHook vdb_alloc_fault_hook;
// Gives one block back to its pool; null does nothing. A pointer the pools of
// the stack did not hand out is refused with code 41, subcode 10, and nothing
// is freed. Returns 0, or -1 when refused.
int vdb_mem_free(void* p);
// Gives back every block of a pool and leaves it empty.
void vdb_pool_free_all(VdbPool* pool);
// Blocks given back are kept, a few of each small size, for the next
// allocations; this hands the kept ones to the allocator (at the engine's end).
void vdb_pool_release_kept();

// Copies at most size - 1 characters and always terminates; a null source
// gives the empty text; a null destination or a size below 1 does nothing.
void vdb_str_copy(char* dst, const char* src, int size);
// Copies n bytes, or zero-fills them when the source is null; nothing for a
// null destination or n <= 0.
void vdb_mem_copy(void* dst, const void* src, int n);
// Byte comparison, -1, 0 or 1; a null text counts as empty.
int vdb_str_compare(const char* a, const char* b);
// The same after folding each character with sm_tolower: the comparison of
// every name in the engine.
int vdb_name_compare(const char* a, const char* b);
// Lower-cases a text in place with sm_tolower; null does nothing.
void vdb_str_fold(char* text);
// A copy of a text in the current pool (null gives the empty text); null when
// out of memory.
char* vdb_str_dup(const char* text);
