// The runtime services the engine's front end calls, reduced to the C library
// for the fuzz targets, which link the engine without the screen manager: its
// allocator is the heap, its case folding that of the C locale.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "sm_alloc.h"
#include "sm_text.h"

extern "C" void* sm_fmalloc(size_t size) { return size ? std::malloc(size) : nullptr; }

extern "C" void sm_ffree(void* block) { std::free(block); }

extern "C" char* sm_strdup(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

extern "C" int sm_tolower(int c) { return std::tolower(c & 0xff) & 0xff; }
