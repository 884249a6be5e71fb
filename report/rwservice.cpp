// The report writer's runtime services; see rwservice.h.
#include "report/rwservice.h"

#include <cstring>

#include "report/rwerror.h"
#include "report/rwevent.h"
#include "sm_alloc.h"

void* rw_alloc(size_t size) {
    void* block = size > 0 ? sm_fmalloc(size) : nullptr;
    if (block == nullptr) {
        rw_error(rw_code(1, RW_CTX_NONE, RW_MSG_MEMORY));
        return nullptr;
    }
    std::memset(block, 0, size);
    return block;
}

void rw_free(void* block) { sm_ffree(block); }

char* rw_strndup(const char* text, int length) {
    if (text == nullptr) return nullptr;
    // With a length the text need not be terminated within it.
    const size_t n = length >= 0 ? strnlen(text, static_cast<size_t>(length)) : std::strlen(text);
    auto* copy = static_cast<char*>(rw_alloc(n + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

int rw_syslib() { return rw_syslib_number(); }
