/* The runtime allocator, which applications also use for memory they exchange
 * with the runtime. */
#ifndef SM_ALLOC_H
#define SM_ALLOC_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A block of size bytes, or null for size 0 or when memory is exhausted.
 * Freed with sm_ffree. */
void* sm_fmalloc(size_t size);
/* Gives a block back; a null block is accepted. */
void sm_ffree(void* block);
/* A copy of a zero-terminated text in a new block; null in gives null. */
char* sm_strdup(const char* text);

#ifdef __cplusplus
}
#endif

#endif
