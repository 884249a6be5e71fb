// The report writer's runtime services: allocation with error reporting and
// the bridges to the rest of the runtime that every report Part uses.
//
// One thread.
#pragma once

#include <cstddef>

// A zero-filled block; null (after reporting error 1) when memory runs out.
void* rw_alloc(size_t size);
// Frees a block of rw_alloc; null is allowed.
void rw_free(void* block);
// A copy of the first length characters (-1: the whole text; a zero before
// length ends it, and nothing past length is read), terminated;
// null when memory runs out.
char* rw_strndup(const char* text, int length);
// The library number of the report writer's system library (negative when
// it could not be opened).
int rw_syslib();
