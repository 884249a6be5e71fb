// The runtime allocator and its helpers.
#include "foundation/alloc.h"

#include <cstdlib>
#include <cstring>

extern "C" void* sm_fmalloc(size_t size) {
    if (size == 0) return nullptr;
    return std::malloc(size);
}

extern "C" void sm_ffree(void* block) { std::free(block); }

extern "C" char* sm_strdup(const char* text) {
    if (text == nullptr) return nullptr;
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(sm_fmalloc(n));
    if (copy != nullptr) std::memcpy(copy, text, n);
    return copy;
}

void* mem_zalloc(size_t size) {
    void* block = sm_fmalloc(size);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}
