// Segmented byte buffers.
//
// Growth adds a quarter of the capacity (at least 16380 bytes, or the requested
// length when that is larger): the last chunk is first enlarged up to 65520
// bytes, then new chunks of up to 65520 bytes are added. Shrinking only lowers
// the length; memory is kept until the buffer is freed.
#include "foundation/segbuf.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/alloc.h"

namespace {

constexpr int kGrowMinimum = 16380;
constexpr uint16_t kInitialSlots = 4;

// Makes room for at least `needed` chunk entries: the slot count doubles until
// it is larger than needed. False when memory runs out or the count would not fit.
bool segbuf_grow_slots(SegBuffer* b, long needed) {
    if (needed < b->chunk_slots) return true;
    long slots = b->chunk_slots > 0 ? b->chunk_slots : kInitialSlots;
    while (slots <= needed) slots *= 2;
    if (slots > UINT16_MAX) slots = UINT16_MAX;
    if (slots <= needed) return false;
    auto* chunks = static_cast<SegChunk*>(mem_zalloc(sizeof(SegChunk) * static_cast<size_t>(slots)));
    if (chunks == nullptr) return false;
    if (b->chunks != nullptr) std::memcpy(chunks, b->chunks, sizeof(SegChunk) * b->chunk_count);
    sm_ffree(b->chunks);
    b->chunks = chunks;
    b->chunk_slots = static_cast<uint16_t>(slots);
    return true;
}

}  // namespace

SegBuffer* segbuf_wrap(SegBuffer* header, uint8_t* data, int length) {
    if (data == nullptr || length <= 0) return nullptr;
    const int count = (length + SEGBUF_CHUNK_MAX - 1) / SEGBUF_CHUNK_MAX;
    auto* chunks = static_cast<SegChunk*>(mem_zalloc(sizeof(SegChunk) * static_cast<size_t>(count)));
    if (chunks == nullptr) return nullptr;
    uint16_t flags = 0;
    if (header == nullptr) {
        header = static_cast<SegBuffer*>(mem_zalloc(sizeof(SegBuffer)));
        if (header == nullptr) {
            sm_ffree(chunks);
            return nullptr;
        }
        flags = SEGBUF_OWNS_HEADER;
    }
    *header = SegBuffer{};
    header->flags = flags;
    header->chunks = chunks;
    header->chunk_slots = static_cast<uint16_t>(count);
    header->chunk_count = static_cast<uint16_t>(count);
    for (int i = 0; i < count; ++i) {
        chunks[i].data = data + static_cast<long>(i) * SEGBUF_CHUNK_MAX;
        chunks[i].size = std::min(SEGBUF_CHUNK_MAX, length - i * SEGBUF_CHUNK_MAX);
    }
    header->length = length;
    header->capacity = length;
    return header;
}

SegBuffer* segbuf_new() {
    auto* b = static_cast<SegBuffer*>(mem_zalloc(sizeof(SegBuffer)));
    if (b == nullptr) return nullptr;
    b->chunks = static_cast<SegChunk*>(mem_zalloc(sizeof(SegChunk) * kInitialSlots));
    if (b->chunks == nullptr) {
        sm_ffree(b);
        return nullptr;
    }
    b->flags = SEGBUF_OWNS_CHUNKS | SEGBUF_OWNS_HEADER;
    b->chunk_slots = kInitialSlots;
    return b;
}

uint8_t* segbuf_locate(SegBuffer* buffer, int position, int* available) {
    if (buffer == nullptr || position < 0 || position > buffer->length || buffer->chunk_count == 0)
        return nullptr;
    int start = 0;
    for (int i = 0; i < buffer->chunk_count; ++i) {
        const SegChunk& c = buffer->chunks[i];
        const bool last = i + 1 == buffer->chunk_count;
        // A position on a chunk boundary belongs to the next chunk, except at the
        // very end of the last one.
        if (position < start + c.size || last) {
            int offset = position - start;
            if (offset > c.size) return nullptr;
            if (available != nullptr) {
                int here = std::min(start + c.size, buffer->length) - position;
                *available = std::min(*available, std::max(here, 0));
            }
            return c.data + offset;
        }
        start += c.size;
    }
    return nullptr;
}

SegBuffer* segbuf_set_length(SegBuffer* buffer, int length) {
    if (buffer == nullptr || length < 0) return nullptr;
    if (length <= buffer->capacity) {
        buffer->length = length;
        return buffer;
    }
    if ((buffer->flags & SEGBUF_OWNS_CHUNKS) == 0) return nullptr;
    if (buffer->chunk_count == 0 && buffer->length != 0) return nullptr;

    // 1. The new capacity.
    const long old_capacity = buffer->capacity;
    long capacity = old_capacity + std::max<long>(old_capacity / 4, kGrowMinimum);
    capacity = std::max<long>(capacity, length);
    capacity = std::min<long>(capacity, INT_MAX);

    // 2. Chunk slots for it.
    if (!segbuf_grow_slots(buffer, capacity / SEGBUF_CHUNK_MAX + 1)) return nullptr;

    // 3. Enlarge the last chunk, then add chunks until the capacity is covered.
    if (buffer->chunk_count > 0) {
        SegChunk& lastc = buffer->chunks[buffer->chunk_count - 1];
        if (lastc.size < SEGBUF_CHUNK_MAX) {
            long wanted = std::min<long>(SEGBUF_CHUNK_MAX, lastc.size + (capacity - buffer->capacity));
            auto* data = static_cast<uint8_t*>(sm_fmalloc(static_cast<size_t>(wanted)));
            if (data == nullptr) return nullptr;
            if (lastc.size > 0) std::memcpy(data, lastc.data, static_cast<size_t>(lastc.size));
            sm_ffree(lastc.data);
            buffer->capacity += static_cast<int>(wanted) - lastc.size;
            lastc.data = data;
            lastc.size = static_cast<int>(wanted);
        }
    }
    while (buffer->capacity < capacity) {
        if (buffer->chunk_count >= buffer->chunk_slots) return nullptr;
        int size = static_cast<int>(std::min<long>(SEGBUF_CHUNK_MAX, capacity - buffer->capacity));
        auto* data = static_cast<uint8_t*>(sm_fmalloc(static_cast<size_t>(size)));
        if (data == nullptr) return nullptr;
        buffer->chunks[buffer->chunk_count++] = SegChunk{data, size};
        buffer->capacity += size;
    }
    buffer->length = length;
    return buffer;
}

void segbuf_free(SegBuffer* buffer) {
    if (buffer == nullptr) return;
    if ((buffer->flags & SEGBUF_OWNS_CHUNKS) != 0) {
        for (int i = 0; i < buffer->chunk_count; ++i) sm_ffree(buffer->chunks[i].data);
    }
    sm_ffree(buffer->chunks);
    const bool owns_header = (buffer->flags & SEGBUF_OWNS_HEADER) != 0;
    *buffer = SegBuffer{};
    if (owns_header) sm_ffree(buffer);
}
