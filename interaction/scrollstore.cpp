// The built-in occurrence stores: the memory-based and vector-based scroll
// methods and the word-wrap text buffer. Layouts are in scrollstore.h.
#include "interaction/scrollstore.h"

#include <cstdio>
#include <cstring>

#include "foundation/errmsg.h"
#include "sm_alloc.h"
#include "sm_msg.h"

namespace {

// ---- Memory-based method ----------------------------------------------------------

constexpr int kChunkBytes = 1008;
constexpr int kSlotHeader = 3;   // attribute (2), state (1)

// The list covers the occurrences without gaps. The first chunk starts at 1, each later one starts
// right after its predecessor, and chunks are added or dropped only at the tail. The last range is
// cut to the maximum, although its slots are allocated in full.
struct Chunk {
    Chunk* next;
    Chunk* previous;
    int first;       // first occurrence it covers
    int last;        // last occurrence it covers
    uint8_t* slots;  // per x (length + 3) bytes
};

// The cursor remembers the chunk of the last search, so work on neighbouring occurrences needs
// hardly any walking. It must point into the list while the store has chunks, because chunk_find
// gives up at once on a null cursor.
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
            // Behind the cursor the shorter walk is chosen: back from the cursor when n is nearer
            // to it, else forward from the head. With 12 per chunk and the cursor at 97-108, the
            // test for n = 60 is 120 >= 109 and walks back; for n = 50 it is 100 >= 109 and starts
            // at the head. The doubling is done in 64 bits because a large n would overflow 32.
            c = head;
        } else if (2LL * n >= static_cast<long long>(c->first) + head->last) {
            while (c != nullptr && n < c->first) c = c->previous;
        } else {
            c = head;
            while (c != nullptr && n > c->last) c = c->next;
        }
    } else {
        while (c->next != nullptr && n > c->last) c = c->next;
        // The cursor moves even when the search fails. It then rests on the last chunk, which is
        // where mb_resize begins when it grows the store.
        store->cursor = c;
        if (n > c->last) return nullptr;
    }
    if (c == nullptr || n < c->first || n > c->last) return nullptr;
    store->cursor = c;
    return c;
}

// Slots lie back to back, so n must already be known to be within the chunk; there is no check
// here. With length 81 a slot is 84 bytes, and occurrence 15 of a chunk starting at 13 is at
// offset 168.
uint8_t* scrollstore_slot_of(const ChunkStore* store, Chunk* chunk, int n) {
    return chunk->slots + static_cast<size_t>(n - chunk->first) * static_cast<size_t>(store->length + kSlotHeader);
}

// Occurrence n into data (up to wanted bytes), attribute and state; -1 when no
// chunk holds it (nothing written then).
int slot_fetch(ChunkStore* store, int n, char* data, int wanted, int32_t* attribute, uint8_t* state) {
    Chunk* chunk = chunk_find(store, n);
    if (chunk == nullptr) return -1;
    const uint8_t* slot = scrollstore_slot_of(store, chunk, n);
    *attribute = slot[0] << 8 | slot[1];
    *state = slot[2];
    // The shorter of the two lengths is copied. When the caller wants more than the store keeps,
    // the rest of its data is left as it was.
    const int length = wanted < store->length ? wanted : store->length;
    std::memcpy(data, slot + kSlotHeader, static_cast<size_t>(length));
    return 0;
}

// Overwrites one slot in place and answers -1 when no chunk covers n; only mb_resize adds chunks.
// The attribute loses everything above its low 16 bits, and slot bytes beyond the wanted length
// keep their former content.
int slot_store(ChunkStore* store, int n, const char* data, int wanted, int32_t attribute, uint8_t state) {
    Chunk* chunk = chunk_find(store, n);
    if (chunk == nullptr) return -1;
    uint8_t* slot = scrollstore_slot_of(store, chunk, n);
    slot[0] = static_cast<uint8_t>(attribute >> 8);
    slot[1] = static_cast<uint8_t>(attribute);
    slot[2] = state;
    const int length = wanted < store->length ? wanted : store->length;
    std::memcpy(slot + kSlotHeader, data, static_cast<size_t>(length));
    return 0;
}

// A zero-filled chunk after `after` (or first), covering the next range.
Chunk* chunk_add(ChunkStore* store, Chunk* after, int maximum) {
    auto* chunk = static_cast<Chunk*>(sm_fmalloc(sizeof(Chunk)));
    if (chunk == nullptr) return nullptr;
    const size_t bytes = static_cast<size_t>(store->per) * static_cast<size_t>(store->length + kSlotHeader);
    chunk->slots = static_cast<uint8_t*>(sm_fmalloc(bytes));
    // Nothing has been linked yet, so releasing the header is enough to leave the store as it was.
    if (chunk->slots == nullptr) {
        sm_ffree(chunk);
        return nullptr;
    }
    std::memset(chunk->slots, 0, bytes);
    chunk->first = after != nullptr ? after->last + 1 : 1;
    // The sum is made in 64 bits because it can pass the 32-bit range near an unlimited maximum.
    // With 12 per chunk and a maximum of 30 the ranges become 1-12, 13-24 and 25-30.
    const long long last = static_cast<long long>(chunk->first) + store->per - 1;
    chunk->last = static_cast<int>(last < maximum ? last : maximum);
    chunk->previous = after;
    chunk->next = nullptr;
    if (after != nullptr) after->next = chunk;
    else store->first = chunk;
    return chunk;
}

// Drops the tail of the list behind keep, or the whole list when keep is null. The cursor is set
// to keep because it may have pointed at a chunk that is now freed.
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
// Positions are taken in 64 bits: at an unlimited maximum the step past the
// last occurrence does not fit 32.
int chunk_move(ChunkStore* store, ScrollRequest* r, long long destination, long long source, int step, long long end,
               int count) {
    auto* work = static_cast<char*>(sm_fmalloc(static_cast<size_t>(store->length) + 1));
    if (work == nullptr) return -3;
    // The copy receives each fetched value, attribute and state, while the caller's request keeps
    // its own for the places that open up.
    ScrollRequest moving = *r;
    moving.data = work;
    bool own_value = false;
    int result = count;
    // The direction makes sure a source is read before it is overwritten. Inserting 2 at 3 with
    // last used 5 copies 5 to 7, 4 to 6 and 3 to 5, then writes the request's value to 4 and 3.
    // Deleting 2 at 3 with last used 7 copies 5, 6 and 7 to 3, 4 and 5, then writes the request's
    // value to 6 and 7. A delete that starts beyond the last used occurrence moves nothing but
    // still reports its count.
    for (long long d = destination; step < 0 ? d >= end : d <= end; d += step) {
        if (!own_value && (step < 0 ? source >= end : source <= r->last_used)) {
            if (slot_fetch(store, static_cast<int>(source), moving.data, moving.length, &moving.attribute,
                           &moving.state) != 0) {
                // A failure ends the move halfway; occurrences already copied stay where they were
                // put.
                result = -1;
                break;
            }
            source += step;
        } else {
            own_value = true;
        }
        const ScrollRequest& from = own_value ? *r : moving;
        if (slot_store(store, static_cast<int>(d), from.data, r->length, from.attribute, from.state) != 0) {
            result = -2;
            break;
        }
    }
    sm_ffree(work);
    return result;
}

// Shrinking drops the chunks behind the one holding the new count, growing appends chunks until
// the count is covered. Either way the request's occurrence count is set to what was reached,
// which can be less than asked.
int mb_resize(ChunkStore* store, ScrollRequest* r) {
    const int k = r->count;
    const int old = r->occurrences;
    // The chunks go but the store itself stays, so the handle remains usable for a later resize.
    if (k <= 0) {
        chunks_free_after(store, nullptr);
        r->occurrences = 0;
        return 0;
    }
    int reached;
    // The last chunk, sought from the cursor: a store that grows one
    // occurrence at a time has it there already.
    Chunk* last = store->cursor != nullptr ? store->cursor : store->first;
    while (last != nullptr && last->next != nullptr) last = last->next;
    store->cursor = last;
    // The chunk holding k is kept whole, so the slots after k still contain their old data. The
    // fill at the end overwrites them if the store grows over them again.
    if (Chunk* holder = chunk_find(store, k); holder != nullptr) {
        chunks_free_after(store, holder);
        reached = k;
    } else {
        reached = last != nullptr ? last->last : 0;
        while (reached < k) {
            // Without a positive maximum the wanted count serves as the limit, so the new chunk
            // does not reach past it.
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
            // A chunk added after the maximum has an empty range, such as first 31 and last 30 for
            // a maximum of 30. Its last equals the count already reached, so going on would not
            // get any closer to k.
            if (added->last < added->first) break;   // the maximum is reached
        }
        // The last chunk usually covers more than was asked for: with 12 per chunk, a resize to 15
        // ends at 24 and is cut back to 15.
        if (reached > k) reached = k;
    }
    r->occurrences = reached;
    // Only occurrences beyond the old count get the request's value. The fill is needed in a new
    // chunk, which holds zero bytes rather than blanks, and in an old one, which may hold data
    // from before a shrink.
    for (int n = old + 1; n <= reached; ++n) slot_store(store, n, r->data, r->length, r->attribute, r->state);
    return reached;
}

}  // namespace

// Whole slots only: length 80 gives 1008 / 83 = 12 with 12 bytes left over. A request's length
// fits one byte, so even 255 yields 3 occurrences and a chunk is not left without slots.
int scrl_chunk_occurrences(int length) { return kChunkBytes / (length + kSlotHeader); }

int scrl_mb_fetch(void* handle, int occurrence, char* data, int length, int32_t* attribute, uint8_t* state) {
    auto* store = static_cast<ChunkStore*>(handle);
    return store != nullptr ? slot_fetch(store, occurrence, data, length, attribute, state) : -1;
}

int scrl_mb_store(void* handle, int occurrence, const char* data, int length, int32_t attribute, uint8_t state) {
    auto* store = static_cast<ChunkStore*>(handle);
    return store != nullptr ? slot_store(store, occurrence, data, length, attribute, state) : -1;
}

// Hands out a pointer into the chunk instead of a copy. It is not terminated, the length is the
// result, and it becomes invalid when a resize or free drops the chunk; stores and moves change
// the bytes behind it.
int scrl_mb_peek(void* handle, int occurrence, const char** data) {
    auto* store = static_cast<ChunkStore*>(handle);
    Chunk* chunk = store != nullptr ? chunk_find(store, occurrence) : nullptr;
    if (chunk == nullptr) return -1;
    *data = reinterpret_cast<const char*>(scrollstore_slot_of(store, chunk, occurrence) + kSlotHeader);
    return store->length;
}

extern "C" int sm_mbscroll(ScrollRequest* r, int operation) {
    if (r == nullptr) return operation == SCRL_OP_END ? 0 : -1;
    auto* store = static_cast<ChunkStore*>(r->handle);
    switch (operation) {
        case SCRL_OP_INIT: {
            // A length of 0 is refused in the same way as lack of memory. The new store has no
            // chunks, so fetches and stores answer -1 until a resize has made some.
            store = r->length > 0 ? static_cast<ChunkStore*>(sm_fmalloc(sizeof(ChunkStore))) : nullptr;
            if (store == nullptr) {
                sm_qui_msg("Memory based scrolling method cannot be initialized");
                return -1;
            }
            *store = ChunkStore{nullptr, nullptr, scrl_chunk_occurrences(r->length), r->length};
            r->handle = store;
            return 0;
        }
        case SCRL_OP_FETCH: return scrl_mb_fetch(r->handle, r->occurrence, r->data, r->length, &r->attribute, &r->state);
        case SCRL_OP_STORE:
            return scrl_mb_store(r->handle, r->occurrence, r->data, r->length, r->attribute, r->state);
        case SCRL_OP_INSERT: {
            if (store == nullptr) return -1;
            // Limiting the count to the unused occurrences at the end keeps data from being pushed
            // out. With 10 occurrences, last used 8 and a count of 5, only 2 are inserted.
            const long long room = static_cast<long long>(r->occurrences) - r->last_used;
            const int n = r->count < room ? r->count : static_cast<int>(room);
            if (n <= 0) return 0;
            const int p = r->occurrence;
            // From the destination last used + n down to p; sources from last used down.
            return chunk_move(store, r, static_cast<long long>(r->last_used) + n, r->last_used, -1, p, n);
        }
        case SCRL_OP_DELETE: {
            if (store == nullptr) return -1;
            // Counts the occurrences from the given one to the end, both included: position 9 of
            // 10 leaves room to delete 2.
            const long long room = static_cast<long long>(r->occurrences) - r->occurrence + 1;
            const int n = r->count < room ? r->count : static_cast<int>(room);
            if (n <= 0) return 0;
            const int p = r->occurrence;
            return chunk_move(store, r, p, static_cast<long long>(p) + n, 1, r->last_used, n);
        }
        case SCRL_OP_RESIZE: return store != nullptr ? mb_resize(store, r) : -1;
        case SCRL_OP_FREE:
            if (store != nullptr) {
                chunks_free_after(store, nullptr);
                sm_ffree(store);
                // With the handle cleared, a second free finds no store and simply answers 0.
                r->handle = nullptr;
            }
            return 0;
        case SCRL_OP_END: return 0;
        default: return 1;
    }
}

// ---- Vector-based method ----------------------------------------------------------

namespace {

constexpr int kRecordHeader = 4;   // text bytes (1), attribute (2), state (1)

// Entry i stands for occurrence i + 1. A null entry is a blank occurrence with attribute and state
// 0, so blank stretches cost one pointer each. Pointers at or above used have no meaning, even
// within the capacity.
struct VectorStore {
    uint8_t** begin;
    size_t used;       // entries in use
    size_t capacity;
};

// Tells whether the request can be represented by a null entry. Only spaces count as blank; a zero
// byte in the data makes it a real value.
bool request_blank(const ScrollRequest* r) {
    if (r->attribute != 0 || r->state != 0) return false;
    for (int i = 0; i < r->length; ++i)
        if (r->data[i] != ' ') return false;
    return true;
}

// Makes room for at least n entries: the capacity doubles from the entries in
// use (at least 1); new entries are null.
bool vector_reserve(VectorStore* v, size_t n) {
    if (n <= v->capacity) return true;
    // Doubling starts from the entries in use, not from the old capacity: with 5 in use and 9
    // wanted it goes 5, 10.
    size_t capacity = v->used > 0 ? v->used : 1;
    while (capacity < n) capacity *= 2;
    auto* grown = static_cast<uint8_t**>(sm_fmalloc(capacity * sizeof(uint8_t*)));
    // The old array is untouched up to here, so a failed reservation leaves the vector as it was.
    if (grown == nullptr) return false;
    if (v->used > 0) std::memcpy(grown, v->begin, v->used * sizeof(uint8_t*));
    for (size_t i = v->used; i < capacity; ++i) grown[i] = nullptr;
    sm_ffree(v->begin);
    v->begin = grown;
    v->capacity = capacity;
    return true;
}

// Grows the entries in use to n (null entries).
bool vector_use(VectorStore* v, size_t n) {
    if (!vector_reserve(v, n)) return false;
    // Reused capacity must be cleared as well. vector_erase leaves stale pointers above used, and
    // without this they would come back as records that were freed or that belong to another
    // entry.
    for (size_t i = v->used; i < n; ++i) v->begin[i] = nullptr;
    if (n > v->used) v->used = n;
    return true;
}

int vector_fetch(VectorStore* v, ScrollRequest* r) {
    const size_t index = static_cast<size_t>(r->occurrence - 1);
    const uint8_t* record = r->occurrence >= 1 && index < v->used ? v->begin[index] : nullptr;
    // Records are kept without their trailing blanks, so the data is blanked first and the stored
    // text laid over it. An occurrence with no record or beyond the vector reads as blank with
    // result 0, where the memory-based method answers -1.
    std::memset(r->data, ' ', r->length);
    if (record == nullptr) {
        r->state = 0;
        r->attribute = 0;
        return 0;
    }
    r->attribute = record[1] << 8 | record[2];
    r->state = record[3];
    const int m = record[0] < r->length ? record[0] : r->length;
    std::memcpy(r->data, record + kRecordHeader, static_cast<size_t>(m));
    return 0;
}

int vector_store(VectorStore* v, const ScrollRequest* r, int occurrence) {
    if (occurrence < 1) return -1;
    const size_t index = static_cast<size_t>(occurrence - 1);
    // Storing past the end extends the vector, unlike the memory-based method, where an occurrence
    // must have been made by a resize.
    if (!vector_use(v, index + 1)) return -1;
    uint8_t*& record = v->begin[index];
    // A blank value gives up its record and goes back to the null entry.
    if (request_blank(r)) {
        sm_ffree(record);
        record = nullptr;
        return 0;
    }
    // Trailing blanks are not stored: "AB" followed by three blanks gives t = 2 and a 6-byte
    // record. A blank text with an attribute or state gives t = 0 and only the header.
    int t = r->length;
    while (t > 0 && r->data[t - 1] == ' ') --t;
    // The first byte is the text room of the record, not the length of the present text. A record
    // with enough room is used again, a smaller one replaced.
    if (record != nullptr && record[0] < t) {
        sm_ffree(record);
        record = nullptr;
    }
    if (record == nullptr) {
        record = static_cast<uint8_t*>(sm_fmalloc(static_cast<size_t>(t) + kRecordHeader));
        if (record == nullptr) return -1;
        record[0] = static_cast<uint8_t>(t);
    }
    record[1] = static_cast<uint8_t>(r->attribute >> 8);
    record[2] = static_cast<uint8_t>(r->attribute);
    record[3] = r->state;
    std::memcpy(record + kRecordHeader, r->data, static_cast<size_t>(t));
    // A reused record keeps its larger room, so the rest is blanked. Storing "AB" over a 5-byte
    // text leaves the first byte at 5 and three blanks after the B; otherwise the old ending would
    // reappear in the next fetch.
    std::memset(record + kRecordHeader + t, ' ', static_cast<size_t>(record[0] - t));
    return 0;
}

// Removes n entries at index (records freed, later ones move down).
void vector_erase(VectorStore* v, size_t index, size_t n) {
    if (index >= v->used) return;
    if (n > v->used - index) n = v->used - index;
    // The records are released before the move, which overwrites their pointers.
    for (size_t i = index; i < index + n; ++i) sm_ffree(v->begin[i]);
    std::memmove(v->begin + index, v->begin + index + n, (v->used - index - n) * sizeof(uint8_t*));
    v->used -= n;
}

// Puts n null entries in before index (later ones move up).
bool vector_open(VectorStore* v, size_t index, size_t n) {
    // Room is reserved before anything moves, so a failure changes nothing.
    if (!vector_reserve(v, v->used + n)) return false;
    if (index > v->used) index = v->used;
    std::memmove(v->begin + index + n, v->begin + index, (v->used - index) * sizeof(uint8_t*));
    for (size_t i = index; i < index + n; ++i) v->begin[i] = nullptr;
    v->used += n;
    return true;
}

void vector_free(VectorStore* v) {
    for (size_t i = 0; i < v->used; ++i) sm_ffree(v->begin[i]);
    sm_ffree(v->begin);
    sm_ffree(v);
}

}  // namespace

int scrl_vector_method(ScrollRequest* r, int operation) {
    if (r == nullptr) return operation == SCRL_OP_END ? 0 : -1;
    auto* v = static_cast<VectorStore*>(r->handle);
    const bool known = operation == SCRL_OP_FETCH || operation == SCRL_OP_STORE || operation == SCRL_OP_INSERT ||
                       operation == SCRL_OP_DELETE || operation == SCRL_OP_RESIZE || operation == SCRL_OP_FREE;
    // Freeing without a store counts as done; the other operations that need one fail.
    if (known && v == nullptr) return operation == SCRL_OP_FREE ? 0 : -1;
    switch (operation) {
        case SCRL_OP_INIT:
            v = static_cast<VectorStore*>(sm_fmalloc(sizeof(VectorStore)));
            if (v == nullptr) {
                sm_qui_msg("Vector based scrolling method cannot be initialized");
                return -1;
            }
            *v = VectorStore{nullptr, 0, 0};
            r->handle = v;
            return 0;
        case SCRL_OP_FETCH: return vector_fetch(v, r);
        case SCRL_OP_STORE: vector_store(v, r, r->occurrence); return 0;
        case SCRL_OP_INSERT: {
            const long long room = static_cast<long long>(r->occurrences) - r->last_used;
            const int n = r->count < room ? r->count : static_cast<int>(room);
            if (n <= 0) return 0;
            const size_t p = static_cast<size_t>(r->occurrence - 1);
            // The entries are first extended to the full occurrence count, so that the insert
            // position and the unused tail exist as entries and the trimming below removes the
            // right ones.
            if (!vector_use(v, static_cast<size_t>(r->occurrences))) return -3;
            const size_t keep = v->used;
            if (!vector_open(v, p, static_cast<size_t>(n))) return -3;
            // Brings the vector back to its former size. With 10 occurrences, last used 8 and 2
            // inserted, it grows to 12 and then loses entries 11 and 12, which were the unused 9
            // and 10.
            vector_erase(v, keep, v->used - keep);
            // The opened entries are null, which already means blank, so only another value has to
            // be stored.
            if (!request_blank(r)) {
                for (int k = 0; k < n; ++k)
                    if (vector_store(v, r, r->occurrence + k) != 0) return -2;
            }
            return n;
        }
        case SCRL_OP_DELETE: {
            const long long room = static_cast<long long>(r->occurrences) - r->occurrence + 1;
            const int n = r->count < room ? r->count : static_cast<int>(room);
            if (n <= 0) return 0;
            if (!vector_use(v, static_cast<size_t>(r->occurrences))) return -3;
            vector_erase(v, static_cast<size_t>(r->occurrence - 1), static_cast<size_t>(n));
            // Replaces the deleted entries by null ones at the end, keeping the size. The freed
            // places are thus blank, and the request's value is not used as it is in the
            // memory-based method.
            if (!vector_use(v, v->used + static_cast<size_t>(n))) return -3;
            return n;
        }
        case SCRL_OP_RESIZE: {
            const int k = r->count < 0 ? 0 : r->count;
            // The old size is taken from the vector itself, not from the request's occurrence
            // count.
            const size_t old = v->used;
            if (static_cast<size_t>(k) < old) {
                vector_erase(v, static_cast<size_t>(k), old - static_cast<size_t>(k));
            } else if (!vector_use(v, static_cast<size_t>(k))) {
                // When memory runs out, the entries still held are reported as the count reached.
                r->occurrences = static_cast<int32_t>(v->used);
                return r->occurrences;
            }
            if (!request_blank(r)) {
                for (size_t n = old + 1; n <= static_cast<size_t>(k); ++n) vector_store(v, r, static_cast<int>(n));
            }
            r->occurrences = k;
            return k;
        }
        case SCRL_OP_FREE:
            vector_free(v);
            r->handle = nullptr;
            return 0;
        case SCRL_OP_END: return 0;
        default: return 1;
    }
}

// ---- Word-wrap text buffer ------------------------------------------------------------

namespace {

constexpr long kSegmentMin = 2048;

// Bytes from used up to size are kept blank: new segments start blank, and deletes and moves blank
// what they vacate. wrap_locate relies on this when it turns a gap into text just by raising used.
struct Segment {
    Segment* next;
    long used;
    long size;
    char* bytes;
};

// Text offsets count only the used bytes, since a segment in the middle may be partly filled.
// current_start is the sum of used over the segments before the current one, and total the sum
// over the whole list; code that changes used must keep both right.
struct ScrollstoreWrapBuffer {
    Segment* first;
    Segment* current;
    long current_start;   // text offset where the current segment starts
    long total;
    long capacity;
};

Segment* segment_new(long size) {
    auto* s = static_cast<Segment*>(sm_fmalloc(sizeof(Segment)));
    if (s == nullptr) return nullptr;
    // A size of 0, as for a buffer without capacity, still gets one byte allocated, while the
    // recorded size stays 0.
    s->bytes = static_cast<char*>(sm_fmalloc(static_cast<size_t>(size > 0 ? size : 1)));
    if (s->bytes == nullptr) {
        sm_ffree(s);
        return nullptr;
    }
    std::memset(s->bytes, ' ', static_cast<size_t>(size > 0 ? size : 1));
    s->next = nullptr;
    s->used = 0;
    s->size = size;
    return s;
}

void segment_free(Segment* s) {
    sm_ffree(s->bytes);
    sm_ffree(s);
}

// Makes the segment that holds text offset a current. With extend, a may lie
// at the end of the text (or beyond it, the gap becoming blanks) as long as
// it stays below the capacity. False when a cannot be reached.
bool wrap_locate(ScrollstoreWrapBuffer* b, long a, bool extend) {
    if (a < 0) return false;
    // The segments are linked forward only, so going back means starting again from the first one.
    if (a < b->current_start) {
        b->current = b->first;
        b->current_start = 0;
    }
    Segment* s = b->current;
    // An offset right at the end of a segment belongs to the next one, if there is one.
    while (a >= b->current_start + s->used && s->next != nullptr) {
        b->current_start += s->used;
        s = s->next;
        b->current = s;
    }
    if (a < b->current_start + s->used) return true;
    if (!extend || a >= b->capacity) return false;
    if (a - b->current_start >= s->size) {
        // The segment is full to its size; the text continues in a new one.
        b->total += s->size - s->used;
        s->used = s->size;
        const long start = b->current_start + s->size;
        const long room = b->capacity - b->total;
        if (room <= 0) return false;
        // The new segment must reach offset a, is at least 2048 bytes, and does not exceed the
        // capacity left. With 2000 of 2048 bytes used, a = 2100 and a capacity of 5000, the old
        // segment is filled up with 48 blanks, the new one starts at 2048 with 2048 bytes, and the
        // step below makes its first 52 bytes blank text.
        long size = a - start + 1 > kSegmentMin ? a - start + 1 : kSegmentMin;
        if (size > room) size = room;
        Segment* added = segment_new(size);
        if (added == nullptr) return false;
        added->next = s->next;
        s->next = added;
        b->current = added;
        b->current_start = start;
        s = added;
        if (a - start >= s->size) return false;
    }
    const long offset = a - b->current_start;
    if (offset > s->used) {
        b->total += offset - s->used;
        s->used = offset;
    }
    return true;
}

long wrap_read(ScrollstoreWrapBuffer* b, long a, char* out, long count) {
    long done = 0;
    // Each turn copies what one segment can give. At the end of the text wrap_locate fails, so the
    // result may be smaller than count.
    while (done < count && wrap_locate(b, a, false)) {
        Segment* s = b->current;
        const long offset = a - b->current_start;
        long take = s->used - offset;
        if (take > count - done) take = count - done;
        std::memcpy(out + done, s->bytes + offset, static_cast<size_t>(take));
        done += take;
        a += take;
    }
    return done;
}

// Overwrites existing text and appends once it reaches the end; nothing is shifted, which is what
// wrap_insert is for. Writing one byte at offset 5 of a 3-byte text leaves blanks at 3 and 4 and a
// total of 6.
long wrap_write(ScrollstoreWrapBuffer* b, long a, const char* data, long count) {
    long done = 0;
    while (done < count && wrap_locate(b, a, true)) {
        Segment* s = b->current;
        const long offset = a - b->current_start;
        if (offset == s->used) {
            if (s->used >= s->size || b->total >= b->capacity) {
                // Full: the next byte goes to the next segment.
                if (!wrap_locate(b, b->current_start + s->size, true) || b->current == s) break;
                continue;
            }
            ++s->used;
            ++b->total;
        }
        s->bytes[offset] = data[done];
        ++done;
        ++a;
    }
    return done;
}

// The segment must be in the list and must not be the only one, since the buffer needs a first
// segment. The position goes back to the start because the current segment may be the one just
// freed.
void segment_unlink(ScrollstoreWrapBuffer* b, Segment* gone) {
    if (b->first == gone) {
        b->first = gone->next;
    } else {
        Segment* p = b->first;
        while (p->next != gone) p = p->next;
        p->next = gone->next;
    }
    segment_free(gone);
    b->current = b->first;
    b->current_start = 0;
}

long wrap_delete(ScrollstoreWrapBuffer* b, long a, long count) {
    long done = 0;
    // The offset a is not advanced: the text closes up, so the next bytes to delete arrive at the
    // same place.
    while (done < count && wrap_locate(b, a, false)) {
        Segment* s = b->current;
        const long offset = a - b->current_start;
        long take = s->used - offset;
        if (take > count - done) take = count - done;
        std::memmove(s->bytes + offset, s->bytes + offset + take, static_cast<size_t>(s->used - offset - take));
        std::memset(s->bytes + s->used - take, ' ', static_cast<size_t>(take));
        s->used -= take;
        b->total -= take;
        done += take;
        // An emptied segment is removed unless it is the only one, which stays to take new text.
        if (s->used == 0 && (b->first != s || s->next != nullptr)) segment_unlink(b, s);
    }
    return done;
}

long wrap_insert(ScrollstoreWrapBuffer* b, long a, const char* data, long count) {
    long done = 0;
    while (done < count && b->total < b->capacity && wrap_locate(b, a, true)) {
        Segment* s = b->current;
        const long offset = a - b->current_start;
        const long left = count - done;
        // When the rest does not fit, the tail is moved away so that this segment can be filled to
        // its end. Inserting 100 bytes at 1990 into a segment with 2000 of 2048 used moves 10
        // bytes on, takes 58 here, and puts the other 42 before those 10 in the next segment.
        if (left > s->size - s->used) {
            // The bytes after a leave the segment for the next one, or a new one.
            const long tail = s->used - offset;
            if (tail > 0) {
                Segment* n = s->next;
                if (n == nullptr || n->size - n->used < tail) {
                    Segment* added = segment_new(tail > kSegmentMin ? tail : kSegmentMin);
                    if (added == nullptr) break;
                    added->next = s->next;
                    s->next = added;
                    n = added;
                }
                // The tail goes in front of the text already in the next segment, which keeps the
                // order. The total is unchanged, as the bytes only change segments.
                std::memmove(n->bytes + tail, n->bytes, static_cast<size_t>(n->used));
                std::memcpy(n->bytes, s->bytes + offset, static_cast<size_t>(tail));
                n->used += tail;
                std::memset(s->bytes + offset, ' ', static_cast<size_t>(tail));
                s->used = offset;
            }
        }
        long take = s->size - s->used;
        if (take > left) take = left;
        // Text beyond the capacity is not taken, and the caller sees this from the smaller count.
        if (take > b->capacity - b->total) take = b->capacity - b->total;
        if (take <= 0) {
            if (offset < s->size) break;
            // Full here: continue in the next segment.
            if (!wrap_locate(b, b->current_start + s->size, true) || b->current == s) break;
            continue;
        }
        std::memmove(s->bytes + offset + take, s->bytes + offset, static_cast<size_t>(s->used - offset));
        std::memcpy(s->bytes + offset, data + done, static_cast<size_t>(take));
        s->used += take;
        b->total += take;
        done += take;
        a += take;
    }
    return done;
}

}  // namespace

// Except for a failed create the result is 0. The outcome is in the call's count, which is the
// number of bytes handled or, for WRAP_LENGTH, the length of the text.
int wrap_buffer_method(int operation, WrapBufferCall* call) {
    if (call == nullptr) return operation == WRAP_CREATE ? -1 : 0;
    auto* b = static_cast<ScrollstoreWrapBuffer*>(call->handle);
    if (operation == WRAP_CREATE) {
        // On create, count and position are two factors whose product is the capacity; it is
        // multiplied in 64 bits so that it cannot overflow.
        const long long capacity = static_cast<long long>(call->count) * call->position;
        b = static_cast<ScrollstoreWrapBuffer*>(sm_fmalloc(sizeof(ScrollstoreWrapBuffer)));
        if (b == nullptr) {
            sm_fqui_msg(SM_MALLOC, nullptr);
            return -1;
        }
        b->capacity = capacity > 0 ? static_cast<long>(capacity) : 0;
        // Only the first segment is allocated now, 2048 bytes or less for a smaller capacity;
        // wrap_locate and wrap_insert add others as the text grows.
        b->first = segment_new(b->capacity < kSegmentMin ? b->capacity : kSegmentMin);
        if (b->first == nullptr) {
            sm_ffree(b);
            return -1;
        }
        b->current = b->first;
        b->current_start = 0;
        b->total = 0;
        call->handle = b;
        return 0;
    }
    if (b == nullptr) {
        call->count = 0;
        return 0;
    }
    const long a = call->position;
    const long count = call->count > 0 ? call->count : 0;
    switch (operation) {
        case WRAP_FREE:
            for (Segment* s = b->first; s != nullptr;) {
                // The link is read before the segment holding it is freed.
                Segment* next = s->next;
                segment_free(s);
                s = next;
            }
            sm_ffree(b);
            call->handle = nullptr;
            break;
        case WRAP_READ: call->count = static_cast<int32_t>(wrap_read(b, a, call->data, count)); break;
        case WRAP_WRITE: call->count = static_cast<int32_t>(wrap_write(b, a, call->data, count)); break;
        case WRAP_DELETE: call->count = static_cast<int32_t>(wrap_delete(b, a, count)); break;
        case WRAP_INSERT: call->count = static_cast<int32_t>(wrap_insert(b, a, call->data, count)); break;
        case WRAP_LENGTH: call->count = static_cast<int32_t>(b->total); break;
        default: break;
    }
    return 0;
}
