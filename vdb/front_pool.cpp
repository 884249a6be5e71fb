// The engine's memory pools and string functions (see front_pool.h).
//
// A block is one sm_fmalloc allocation: the header, then the bytes handed out.
// Freeing one block looks it up in the pools of the stack before touching its
// header, so a pointer the pools did not hand out is refused without reading
// memory in front of it.
#include "vdb/front_pool.h"

#include <cstdint>
#include <cstring>

#include "sm_alloc.h"
#include "vdb/vdb_services.h"
#include "vdb/vdb_types.h"

namespace {

constexpr int32_t kCheckWord = 1234567;

struct alignas(std::max_align_t) BlockHeader {
    int32_t check;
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
    auto* b = refused ? nullptr : static_cast<VdbPoolBlock*>(sm_fmalloc(sizeof(BlockHeader) + n));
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
    b->header.check = 0;
    sm_ffree(b);
    return 0;
}

void vdb_pool_free_all(VdbPool* pool) {
    if (!pool) return;
    VdbPoolBlock* b = pool->first;
    while (b) {
        VdbPoolBlock* next = b->header.next;
        b->header.check = 0;
        sm_ffree(b);
        b = next;
    }
    pool->first = nullptr;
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
