// The runtime allocator and the small allocation helpers around it.
//
// Every block of the runtime comes from sm_fmalloc and goes back through
// sm_ffree; blocks are plain heap blocks with no header of their own. Every
// helper here returns a block that the caller owns and frees with sm_ffree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sm_alloc.h"

// A zero-filled block of size bytes, or null.
void* mem_zalloc(size_t size);
// A block of size bytes; when that fails for a size above 0 the out-of-memory
// message is shown. Null on failure or for size 0.
void* mem_alloc_checked(size_t size);
// A copy of at most limit - 1 characters of text and a terminating NUL; null for
// a null text or a limit of 0.
char* mem_strndup(const char* text, size_t limit);
// A copy of length bytes of data; null for null data, length 0 or no memory.
void* mem_dup(const void* data, size_t length);
// A new block of new_length bytes holding the first min(old, new) bytes of block.
// The old block is always freed, also when the new one cannot be made. Null for
// a new length of 0 or no memory.
void* mem_resize(void* block, size_t old_length, size_t new_length);
// As mem_resize, but when the new block cannot be made (or the new length is 0)
// the old block is kept and null returned.
void* mem_resize_keep(void* block, size_t old_length, size_t new_length);
// Copies length bytes; correct when the areas overlap.
void mem_move(void* destination, const void* source, size_t length);
// Stores value into count 32-bit words; returns value.
int32_t mem_fill_words(int32_t* words, int32_t value, size_t count);
