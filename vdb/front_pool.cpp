// The engine's memory pools and string functions (see front_pool.h).
//
// A block is one sm_fmalloc allocation: the header, then the bytes handed out.
// Freeing one block looks it up in the pools of the stack before touching its
// header, so a pointer the pools did not hand out is refused without reading
// memory in front of it. Small blocks given back are kept, a few of each size,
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

bool pool_holds(const VdbPool* pool, const VdbPoolBlock* b) {
    for (const VdbPoolBlock* p = pool->first; p; p = p->header.next) {
        if (p == b) return true;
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
    VdbPoolBlock* b = refused ? nullptr : take_block(sizeof(BlockHeader) + n);
    if (!b) {
        vdb_error = VDB_E_NOMEM;
        return nullptr;
    }
    VdbPool* pool = g_slots[g_level];
    b->header.check = kCheckWord;
    b->header.next = pool->first;
    b->header.link = &pool->first;
    if (pool->first) pool->first->header.link = &b->header.next;
    pool->first = b;
    void* p = payload(b);
    std::memset(p, 0, n);
    return p;
}

int vdb_mem_free(void* p) {
    if (!p) return 0;
    auto* b = reinterpret_cast<VdbPoolBlock*>(static_cast<char*>(p) - sizeof(BlockHeader));
    bool found = false;
    for (int level = g_level; level >= 0 && !found; --level) {
        found = g_slots[level] && pool_holds(g_slots[level], b);
    }
    if (!found || b->header.check != kCheckWord) {
        vdb_error = VDB_E_INTERNAL;
        vdb_error_subcode = VDB_SUB_FOREIGN_BLOCK;
        return -1;
    }
    unlink(b);
    give_block(b);
    return 0;
}

void vdb_pool_free_all(VdbPool* pool) {
    if (!pool) return;
    VdbPoolBlock* b = pool->first;
    while (b) {
        VdbPoolBlock* next = b->header.next;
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
