// The engine's memory pools and string functions (see front_pool.h).
//
// A block is one sm_fmalloc allocation: the header, then the bytes handed out.
// Every live block is in an index of addresses (a hash set), and its header
// names its pool. Freeing one block looks its address up in the index before
// touching its header, so a pointer the pools did not hand out is refused
// without reading memory in front of it; the header then says whether its pool
// is on the stack. Both steps take constant time, whatever the number of
// blocks: a query that frees one text value per row stays linear. Small blocks given back are kept, a few of each size,
// for the next allocations: a run of statements builds and drops a tree each,
// and would otherwise take every node from the allocator and give it back.
#include "vdb/front_pool.h"

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstring>

#include "sm_alloc.h"
#include "vdb/vdb_services.h"
#include "vdb/vdb_types.h"

namespace {

constexpr int32_t kCheckWord = 1234567;

struct alignas(std::max_align_t) BlockHeader {
    int32_t check;
    uint32_t size_class;  // a small block's size in grains, header included; 0 for a large one
    VdbPoolBlock* next;
    VdbPoolBlock** link;  // the pointer that points at this block
    VdbPool* pool;        // the pool the block is in
};

}  // namespace

struct VdbPoolBlock {
    BlockHeader header;
};

VdbStatement* vdb_current_statement = nullptr;
VdbAllocFaultHook vdb_alloc_fault_hook = nullptr;

namespace {

VdbPool g_base_pool{};
VdbPool* g_slots[VDB_POOL_LEVELS] = {&g_base_pool};
int g_level = 0;

void* payload(VdbPoolBlock* b) { return reinterpret_cast<char*>(b) + sizeof(BlockHeader); }

// Kept blocks: for each size class (in grains of 16 bytes, up to 512 bytes
// with the header) a stack of at most kKeptPerClass blocks, chained through
// their headers. Under AddressSanitizer a kept block's payload is poisoned,
// so that a use after it was given back is still caught; the header stays
// readable, which lets the leak checker follow the chain.
constexpr size_t kGrain = 16;
constexpr size_t kClasses = 32;
constexpr int kKeptPerClass = 32;
struct KeptBlocks {
    VdbPoolBlock* first;
    int count;
};
KeptBlocks g_kept[kClasses + 1];

// A block of at least total bytes, or null when memory is exhausted.
VdbPoolBlock* take_block(size_t total) {
    const size_t grains = total / kGrain + (total % kGrain != 0 ? 1 : 0);
    if (grains > kClasses) {
        auto* b = static_cast<VdbPoolBlock*>(sm_fmalloc(total));
        if (b) b->header.size_class = 0;
        return b;
    }
    KeptBlocks& kept = g_kept[grains];
    VdbPoolBlock* b = kept.first;
    if (b) {
        ASAN_UNPOISON_MEMORY_REGION(payload(b), grains * kGrain - sizeof(BlockHeader));
        kept.first = b->header.next;
        --kept.count;
    } else {
        b = static_cast<VdbPoolBlock*>(sm_fmalloc(grains * kGrain));
        if (!b) return nullptr;
    }
    b->header.size_class = static_cast<uint32_t>(grains);
    return b;
}

// Gives a block unlinked from its pool back: kept when its class has room.
void give_block(VdbPoolBlock* b) {
    b->header.check = 0;
    const size_t grains = b->header.size_class;
    if (grains == 0 || grains > kClasses || g_kept[grains].count >= kKeptPerClass) {
        sm_ffree(b);
        return;
    }
    KeptBlocks& kept = g_kept[grains];
    b->header.next = kept.first;
    b->header.link = nullptr;
    kept.first = b;
    ++kept.count;
    ASAN_POISON_MEMORY_REGION(payload(b), grains * kGrain - sizeof(BlockHeader));
}

void unlink(VdbPoolBlock* b) {
    *b->header.link = b->header.next;
    if (b->header.next) b->header.next->header.link = b->header.link;
}

// The index of live blocks: open addressing with linear probing over a table
// whose size is a power of two, kept at most half full. A slot holds a block
// address or null. Growing it can run out of memory; the allocation asking for
// it then fails as any other would.
struct BlockIndex {
    VdbPoolBlock** slots;
    size_t mask;   // table size - 1; 0 with no table
    size_t count;  // live blocks
};
BlockIndex g_index{};

size_t index_home(const VdbPoolBlock* b, size_t mask) {
    // Blocks are aligned, so the low bits carry nothing; the multiplication
    // spreads the others over the whole word.
    auto h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(b)) >> 4;
    h *= 0x9e3779b97f4a7c15ULL;
    return static_cast<size_t>(h >> 32) & mask;
}

// The slot holding b, or the empty slot that ends its probe.
size_t index_slot(const VdbPoolBlock* b) {
    size_t i = index_home(b, g_index.mask);
    while (g_index.slots[i] && g_index.slots[i] != b) i = (i + 1) & g_index.mask;
    return i;
}

bool index_holds(const VdbPoolBlock* b) {
    return g_index.count > 0 && g_index.slots[index_slot(b)] == b;
}

// Room for one more block; false when memory is exhausted.
bool index_reserve() {
    const size_t size = g_index.slots ? g_index.mask + 1 : 0;
    if (2 * (g_index.count + 1) <= size) return true;
    const size_t grown = size ? 2 * size : 64;
    if (grown > SIZE_MAX / sizeof(VdbPoolBlock*)) return false;
    auto** slots = static_cast<VdbPoolBlock**>(sm_fmalloc(grown * sizeof(VdbPoolBlock*)));
    if (!slots) return false;
    std::memset(slots, 0, grown * sizeof(VdbPoolBlock*));
    VdbPoolBlock** old = g_index.slots;
    g_index.slots = slots;
    g_index.mask = grown - 1;
    for (size_t i = 0; i < size; ++i) {
        if (old[i]) g_index.slots[index_slot(old[i])] = old[i];
    }
    if (old) sm_ffree(old);
    return true;
}

// Adds b after index_reserve made room.
void index_add(VdbPoolBlock* b) {
    g_index.slots[index_slot(b)] = b;
    ++g_index.count;
}

// Removes b, which is in the index. The blocks after its slot in the same run
// move back where their probe would stop at the gap.
void index_remove(const VdbPoolBlock* b) {
    size_t gap = index_slot(b);
    g_index.slots[gap] = nullptr;
    --g_index.count;
    for (size_t i = (gap + 1) & g_index.mask; g_index.slots[i]; i = (i + 1) & g_index.mask) {
        const size_t home = index_home(g_index.slots[i], g_index.mask);
        // The entry stays when its home lies cyclically in (gap, i].
        const bool stays = gap < i ? (home > gap && home <= i) : (home > gap || home <= i);
        if (stays) continue;
        g_index.slots[gap] = g_index.slots[i];
        g_index.slots[i] = nullptr;
        gap = i;
    }
}

// Whether a pool is in a slot of the stack, level 0 to the current one.
bool pool_on_stack(const VdbPool* pool) {
    for (int level = g_level; level >= 0; --level) {
        if (g_slots[level] == pool) return true;
    }
    return false;
}

int fold(int c) { return sm_tolower(static_cast<unsigned char>(c)) & 0xff; }

int sign(int d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

}  // namespace

void vdb_pool_push(VdbPool* pool) {
    if (g_level < VDB_POOL_LEVELS - 1) ++g_level;
    g_slots[g_level] = pool;
}

void vdb_pool_pop() {
    if (g_level > 0) --g_level;
    g_slots[0] = &g_base_pool;
}

int vdb_pool_level() { return g_level; }

void* vdb_mem_alloc(size_t n) {
    if (n > SIZE_MAX - sizeof(BlockHeader)) {
        vdb_error = VDB_E_NOMEM;
        return nullptr;
    }
    bool refused = vdb_alloc_fault_hook && vdb_alloc_fault_hook(n);
    VdbPoolBlock* b = refused || !index_reserve() ? nullptr : take_block(sizeof(BlockHeader) + n);
    if (!b) {
        vdb_error = VDB_E_NOMEM;
        return nullptr;
    }
    VdbPool* pool = g_slots[g_level];
    b->header.check = kCheckWord;
    b->header.next = pool->first;
    b->header.link = &pool->first;
    b->header.pool = pool;
    index_add(b);
    if (pool->first) pool->first->header.link = &b->header.next;
    pool->first = b;
    void* p = payload(b);
    std::memset(p, 0, n);
    return p;
}

int vdb_mem_free(void* p) {
    if (!p) return 0;
    auto* b = reinterpret_cast<VdbPoolBlock*>(static_cast<char*>(p) - sizeof(BlockHeader));
    if (!index_holds(b) || b->header.check != kCheckWord || !pool_on_stack(b->header.pool)) {
        vdb_error = VDB_E_INTERNAL;
        vdb_error_subcode = VDB_SUB_FOREIGN_BLOCK;
        return -1;
    }
    index_remove(b);
    unlink(b);
    give_block(b);
    return 0;
}

void vdb_pool_free_all(VdbPool* pool) {
    if (!pool) return;
    VdbPoolBlock* b = pool->first;
    while (b) {
        VdbPoolBlock* next = b->header.next;
        index_remove(b);
        give_block(b);
        b = next;
    }
    pool->first = nullptr;
}

void vdb_pool_release_kept() {
    for (KeptBlocks& kept : g_kept) {
        while (VdbPoolBlock* b = kept.first) {
            ASAN_UNPOISON_MEMORY_REGION(payload(b), b->header.size_class * kGrain - sizeof(BlockHeader));
            kept.first = b->header.next;
            sm_ffree(b);
        }
        kept.count = 0;
    }
    // With no live block left the index goes too; the next allocation makes
    // a new one.
    if (g_index.count == 0 && g_index.slots) {
        sm_ffree(g_index.slots);
        g_index = BlockIndex{};
    }
}

void vdb_str_copy(char* dst, const char* src, int size) {
    if (!dst || size < 1) return;
    if (!src) src = "";
    int i = 0;
    for (; i < size - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = '\0';
}

void vdb_mem_copy(void* dst, const void* src, int n) {
    if (!dst || n <= 0) return;
    if (src) std::memcpy(dst, src, static_cast<size_t>(n));
    else std::memset(dst, 0, static_cast<size_t>(n));
}

int vdb_str_compare(const char* a, const char* b) {
    return sign(std::strcmp(a ? a : "", b ? b : ""));
}

int vdb_name_compare(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++p, ++q) {
        int x = fold(*p), y = fold(*q);
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

void vdb_str_fold(char* text) {
    if (!text) return;
    for (; *text; ++text) *text = static_cast<char>(fold(*text));
}

char* vdb_str_dup(const char* text) {
    if (!text) text = "";
    size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(vdb_mem_alloc(n + 1));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}
