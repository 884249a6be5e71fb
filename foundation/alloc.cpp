// The runtime allocator and its helpers.
#include "foundation/alloc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/errmsg.h"

// The screen manager shows the out-of-memory message. A program built on the
// foundation's base files alone (the SQL tool) does without it: the weak
// reference does not pull the message display, and the screen manager with it,
// into such a program.
extern "C" [[gnu::weak]] void sm_fqui_msg(int msgno, const char* text);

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

void* mem_alloc_checked(size_t size) {
    void* block = sm_fmalloc(size);
    if (block == nullptr && size > 0 && sm_fqui_msg != nullptr) sm_fqui_msg(SM_MALLOC, nullptr);
    return block;
}

char* mem_strndup(const char* text, size_t limit) {
    if (text == nullptr || limit == 0) return nullptr;
    size_t n = strnlen(text, limit - 1);
    auto* copy = static_cast<char*>(sm_fmalloc(n + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

void* mem_dup(const void* data, size_t length) {
    if (data == nullptr) return nullptr;
    void* copy = sm_fmalloc(length);
    if (copy != nullptr) std::memcpy(copy, data, length);
    return copy;
}

void* mem_resize(void* block, size_t old_length, size_t new_length) {
    void* grown = sm_fmalloc(new_length);
    if (grown != nullptr && block != nullptr) std::memcpy(grown, block, std::min(old_length, new_length));
    sm_ffree(block);
    return grown;
}

void* mem_resize_keep(void* block, size_t old_length, size_t new_length) {
    void* grown = sm_fmalloc(new_length);
    if (grown == nullptr) return nullptr;
    if (block != nullptr) std::memcpy(grown, block, std::min(old_length, new_length));
    sm_ffree(block);
    return grown;
}

void mem_move(void* destination, const void* source, size_t length) {
    if (length > 0) std::memmove(destination, source, length);
}

int32_t mem_fill_words(int32_t* words, int32_t value, size_t count) {
    std::fill(words, words + count, value);
    return value;
}
