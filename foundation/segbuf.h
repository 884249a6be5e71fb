// Segmented byte buffers: the storage of memory files.
//
// A buffer is a list of chunks of at most 65520 bytes each, so that a large
// memory file grows by adding chunks instead of copying its whole content. The
// header holds the flags, the chunk count, the number of chunk slots, the length
// in use and the capacity the chunks hold, and the chunk array.
#pragma once

#include <cstdint>

constexpr int SEGBUF_CHUNK_MAX = 65520;
constexpr uint16_t SEGBUF_OWNS_CHUNKS = 1;  // the chunks are freed with the buffer
constexpr uint16_t SEGBUF_OWNS_HEADER = 2;  // the header is freed with the buffer

struct SegChunk {
    uint8_t* data;
    int size;
};

struct SegBuffer {
    uint16_t flags;
    uint16_t chunk_count;
    uint16_t chunk_slots;  // entries of `chunks`
    int length;            // bytes in use
    int capacity;          // bytes the chunks hold
    SegChunk* chunks;
};

// Describes an existing data area of length bytes as a buffer whose chunks it
// does not own (65520 bytes each, the last holding the rest). A given header is
// cleared and used (and not freed by segbuf_free); else one is allocated. Null
// for null data, a length of 0 or below, or no memory.
SegBuffer* segbuf_wrap(SegBuffer* header, uint8_t* data, int length);
// An empty buffer with room for 4 chunks that owns its chunks and its header;
// null when memory runs out.
SegBuffer* segbuf_new();
// The address of the byte at `position` (0..length). *available, when given,
// is lowered to the number of contiguous bytes from there that lie in the same
// chunk and before the end. Null for a position outside 0..length or a buffer
// without chunks. At the end after completely filled chunks the result is the
// end of the last chunk with *available 0.
uint8_t* segbuf_locate(SegBuffer* buffer, int position, int* available);
// Sets the length, growing the storage when needed (only a buffer that owns its
// chunks grows). Returns the buffer, or null (the buffer as before the failing
// step) for a negative length, a buffer that cannot grow or no memory.
SegBuffer* segbuf_set_length(SegBuffer* buffer, int length);
// Frees owned chunks and the chunk array, clears the header and frees it when
// the buffer owns it.
void segbuf_free(SegBuffer* buffer);
