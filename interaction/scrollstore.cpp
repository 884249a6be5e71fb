// The built-in occurrence stores: the memory-based and vector-based scroll
// methods and the word-wrap text buffer. Layouts are in scrollstore.h.
#include "interaction/scrollstore.h"

#include <cstdio>
#include <cstring>

#include "sm_alloc.h"
#include "sm_msg.h"

namespace {

// ---- Memory-based method ----------------------------------------------------------

constexpr int kChunkBytes = 1008;
constexpr int kSlotHeader = 3;   // attribute (2), state (1)

struct Chunk {
    Chunk* next;
    Chunk* previous;
    int first;       // first occurrence it covers
    int last;        // last occurrence it covers
    uint8_t* slots;  // per x (length + 3) bytes
};

struct ChunkStore {
    Chunk* first = nullptr;
    Chunk* cursor = nullptr;
    int per = 0;      // occurrences per chunk
    int length = 0;   // data bytes per occurrence
};

void chunk_free(Chunk* chunk) {
    sm_ffree(chunk->slots);
    sm_ffree(chunk);
}

// The chunk holding occurrence n, which becomes the cursor; null when none does.
Chunk* chunk_find(ChunkStore* store, int n) {
    Chunk* c = store->cursor;
    if (c == nullptr) return nullptr;
    if (n >= c->first && n <= c->last) return c;
    if (n < c->first) {
        Chunk* head = store->first;
        if (n < head->first) return nullptr;
        if (n <= head->last) {
            c = head;
        } else if (2LL * n >= static_cast<long long>(c->first) + head->last) {
            while (c != nullptr && n < c->first) c = c->previous;
        } else {
            c = head;
            while (c != nullptr && n > c->last) c = c->next;
        }
    } else {
        while (c->next != nullptr && n > c->last) c = c->next;
        store->cursor = c;
        if (n > c->last) return nullptr;
    }
    if (c == nullptr || n < c->first || n > c->last) return nullptr;
    store->cursor = c;
    return c;
}

uint8_t* slot_of(const ChunkStore* store, Chunk* chunk, int n) {
    return chunk->slots + static_cast<size_t>(n - chunk->first) * static_cast<size_t>(store->length + kSlotHeader);
}

int chunk_fetch(ChunkStore* store, ScrollRequest* r, int n) {
    Chunk* chunk = chunk_find(store, n);
    if (chunk == nullptr) return -1;
    const uint8_t* slot = slot_of(store, chunk, n);
    r->attribute = slot[0] << 8 | slot[1];
    r->state = slot[2];
    const int length = r->length < store->length ? r->length : store->length;
    std::memcpy(r->data, slot + kSlotHeader, static_cast<size_t>(length));
    return 0;
}

int chunk_store(ChunkStore* store, const ScrollRequest* r, int n, const char* data, int32_t attribute, uint8_t state) {
    Chunk* chunk = chunk_find(store, n);
    if (chunk == nullptr) return -1;
    uint8_t* slot = slot_of(store, chunk, n);
    slot[0] = static_cast<uint8_t>(attribute >> 8);
    slot[1] = static_cast<uint8_t>(attribute);
    slot[2] = state;
    const int length = r->length < store->length ? r->length : store->length;
    std::memcpy(slot + kSlotHeader, data, static_cast<size_t>(length));
    return 0;
}

// A zero-filled chunk after `after` (or first), covering the next range.
Chunk* chunk_add(ChunkStore* store, Chunk* after, int maximum) {
    auto* chunk = static_cast<Chunk*>(sm_fmalloc(sizeof(Chunk)));
    if (chunk == nullptr) return nullptr;
    const size_t bytes = static_cast<size_t>(store->per) * static_cast<size_t>(store->length + kSlotHeader);
    chunk->slots = static_cast<uint8_t*>(sm_fmalloc(bytes));
    if (chunk->slots == nullptr) {
        sm_ffree(chunk);
        return nullptr;
    }
    std::memset(chunk->slots, 0, bytes);
    chunk->first = after != nullptr ? after->last + 1 : 1;
    const long long last = static_cast<long long>(chunk->first) + store->per - 1;
    chunk->last = static_cast<int>(last < maximum ? last : maximum);
    chunk->previous = after;
    chunk->next = nullptr;
    if (after != nullptr) after->next = chunk;
    else store->first = chunk;
    return chunk;
}

void chunks_free_after(ChunkStore* store, Chunk* keep) {
    Chunk* c = keep != nullptr ? keep->next : store->first;
    while (c != nullptr) {
        Chunk* next = c->next;
        chunk_free(c);
        c = next;
    }
    if (keep != nullptr) keep->next = nullptr;
    else store->first = nullptr;
    store->cursor = keep;
}

// Moves occurrences through a work buffer; the request's own value fills the
// places no source reaches. Results as operation 5 and 6.
int chunk_move(ChunkStore* store, ScrollRequest* r, int destination, int source, int step, int end, int count) {
    auto* work = static_cast<char*>(sm_fmalloc(static_cast<size_t>(store->length) + 1));
    if (work == nullptr) return -3;
    ScrollRequest moving = *r;
    moving.data = work;
    bool own_value = false;
    int result = count;
    for (int d = destination; step < 0 ? d >= end : d <= end; d += step) {
        if (!own_value && (step < 0 ? source >= end : source <= r->last_used)) {
            if (chunk_fetch(store, &moving, source) != 0) {
                result = -1;
                break;
            }
            source += step;
        } else {
            own_value = true;
        }
        const ScrollRequest& from = own_value ? *r : moving;
        if (chunk_store(store, r, d, from.data, from.attribute, from.state) != 0) {
            result = -2;
            break;
        }
    }
    sm_ffree(work);
    return result;
}

int mb_resize(ChunkStore* store, ScrollRequest* r) {
    const int k = r->count;
    const int old = r->occurrences;
    if (k <= 0) {
        chunks_free_after(store, nullptr);
        r->occurrences = 0;
        return 0;
    }
    int reached;
    Chunk* last = store->first;
    while (last != nullptr && last->next != nullptr) last = last->next;
    store->cursor = last;
    if (Chunk* holder = chunk_find(store, k); holder != nullptr) {
        chunks_free_after(store, holder);
        reached = k;
    } else {
        reached = last != nullptr ? last->last : 0;
        while (reached < k) {
            Chunk* added = chunk_add(store, last, r->maximum > 0 ? r->maximum : k);
            if (added == nullptr) {
                char text[80];
                std::snprintf(text, sizeof text, "There is no more memory for new occurrence # %i", k);
                sm_qui_msg(text);
                break;
            }
            last = added;
            reached = added->last;
            store->cursor = added;
            if (added->last < added->first) break;   // the maximum is reached
        }
        if (reached > k) reached = k;
    }
    r->occurrences = reached;
    for (int n = old + 1; n <= reached; ++n) chunk_store(store, r, n, r->data, r->attribute, r->state);
    return reached;
}

}  // namespace

int scrl_chunk_occurrences(int length) { return kChunkBytes / (length + kSlotHeader); }

extern "C" int sm_mbscroll(ScrollRequest* r, int operation) {
    if (r == nullptr) return operation == SCRL_OP_END ? 0 : -1;
    auto* store = static_cast<ChunkStore*>(r->handle);
    switch (operation) {
        case SCRL_OP_INIT: {
            store = r->length > 0 ? static_cast<ChunkStore*>(sm_fmalloc(sizeof(ChunkStore))) : nullptr;
            if (store == nullptr) {
                sm_qui_msg("Memory based scrolling method cannot be initialized");
                return -1;
            }
            *store = ChunkStore{nullptr, nullptr, scrl_chunk_occurrences(r->length), r->length};
            r->handle = store;
            return 0;
        }
        case SCRL_OP_FETCH: return store != nullptr ? chunk_fetch(store, r, r->occurrence) : -1;
        case SCRL_OP_STORE:
            return store != nullptr ? chunk_store(store, r, r->occurrence, r->data, r->attribute, r->state) : -1;
        case SCRL_OP_INSERT: {
            if (store == nullptr) return -1;
            const long long room = static_cast<long long>(r->occurrences) - r->last_used;
            const int n = r->count < room ? r->count : static_cast<int>(room);
            if (n <= 0) return 0;
            const int p = r->occurrence;
            // From the destination last used + n down to p; sources from last used down.
            const int result = chunk_move(store, r, r->last_used + n, r->last_used, -1, p, n);
            return result;
        }
        case SCRL_OP_DELETE: {
            if (store == nullptr) return -1;
            const long long room = static_cast<long long>(r->occurrences) - r->occurrence + 1;
            const int n = r->count < room ? r->count : static_cast<int>(room);
            if (n <= 0) return 0;
            const int p = r->occurrence;
            return chunk_move(store, r, p, p + n, 1, r->last_used, n);
        }
        case SCRL_OP_RESIZE: return store != nullptr ? mb_resize(store, r) : -1;
        case SCRL_OP_FREE:
            if (store != nullptr) {
                chunks_free_after(store, nullptr);
                sm_ffree(store);
                r->handle = nullptr;
            }
            return 0;
        case SCRL_OP_END: return 0;
        default: return 1;
    }
}
