// The built-in occurrence stores.
//
// sm_mbscroll, the memory-based scroll method, keeps occurrences in chunks of
// about a kilobyte: each chunk holds 1008 / (length + 3) consecutive
// occurrences, each in a slot of {attribute low 16 bits (2, high byte
// first), state byte, length data bytes}. A cursor chunk remembers where the
// last lookup ended, so neighbouring occurrences are found without walking
// from the start. It is the method of every array that names no other.
//
// scrl_vector_method keeps one pointer per occurrence in a growable vector;
// a blank occurrence (attribute 0, state 0, all-blank data) has no record.
// A record is {m text bytes (1), attribute low 16 bits (2, high byte first),
// state (1), m bytes of text}. The per-occurrence property store uses it.
//
// wrap_buffer_method keeps the text of a word-wrapped array as one character
// string in linked segments of at least 2048 bytes, never beyond the capacity
// fixed when it is made (field length x maximum occurrences).
//
// Each store belongs to one array and is used only through its method; the
// memory-based store's fetch and store of one occurrence may also be called
// directly by the array that has sm_mbscroll as its method (what operations 3
// and 4 do, without a request record). One thread.
#pragma once

#include <cstdint>

#include "interaction/scrollarray.h"
#include "sm_scroll.h"   // sm_mbscroll, the memory-based method

// The vector-based scroll method (the protocol of scrollarray.h).
int scrl_vector_method(ScrollRequest* request, int operation);

// Occurrences per chunk of the memory-based store for a length.
int scrl_chunk_occurrences(int length);

// The memory-based method's operations 3 and 4 on the store handle: occurrence
// into (or from) data, length bytes at most, with its attribute and state; 0,
// or -1 when the store does not hold the occurrence (nothing written then).
int scrl_mb_fetch(void* handle, int occurrence, char* data, int length, int32_t* attribute, uint8_t* state);
int scrl_mb_store(void* handle, int occurrence, const char* data, int length, int32_t attribute, uint8_t state);
// Where the memory-based store keeps occurrence's bytes: their count (the
// store's length) with *data pointing at them, valid until the store next
// changes; -1 when the store does not hold the occurrence.
int scrl_mb_peek(void* handle, int occurrence, const char** data);

// The call record of the word-wrap text buffer.
struct WrapBufferCall {
    void* handle;     // the buffer; operation 1 writes it
    char* data;       // bytes to write or insert, or room to read into
    int32_t count;    // in: bytes; out: the result
    int32_t position; // in: offset in the text, from 0
};
// Operations of wrap_buffer_method.
constexpr int WRAP_CREATE = 1;   // capacity = count x position
constexpr int WRAP_FREE = 2;
constexpr int WRAP_READ = 3;     // up to count bytes at position; count = bytes read
constexpr int WRAP_WRITE = 4;    // overwrite/extend at position; count = bytes written
constexpr int WRAP_DELETE = 5;   // count = bytes deleted
constexpr int WRAP_INSERT = 6;   // count = bytes inserted
constexpr int WRAP_LENGTH = 7;   // count = total text length
// The word-wrap text buffer: 0, and -1 only when operation 1 fails (nothing is
// left allocated then).
int wrap_buffer_method(int operation, WrapBufferCall* call);
