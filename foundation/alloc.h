// The runtime allocator and the small allocation helpers around it.
//
// Every block of the runtime comes from sm_fmalloc and goes back through
// sm_ffree; blocks are plain heap blocks with no header of their own.
#pragma once

#include <cstddef>

#include "sm_alloc.h"

// A zero-filled block of size bytes, or null.
void* mem_zalloc(size_t size);
