// Typed handles: every run-time object of the report writer (report forms,
// devices, report invocations, details, output streams, fonts, buffers,
// contexts) is named by an RwHandle, type << 24 | slot index. The value 0 is
// no handle. A handle of another type resolves to nothing, so a mix-up of two
// kinds of object is caught where the handle is used.
//
// Each type has a list of slots; a slot holds the record's size (0 while it
// is free) and the zero-filled record. Free slots in the middle of a list are
// reused first, lowest index first; free slots at the end are trimmed away.
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>

using RwHandle = uint32_t;

enum RwHandleType : int {
    RW_H_FORM = 1,
    RW_H_DEVICE = 2,
    RW_H_RUN = 3,
    RW_H_DETAIL = 4,
    RW_H_OUTPUT = 5,
    RW_H_FONT = 6,
    RW_H_BUFFER = 7,
    RW_H_CONTEXT = 8,
};

// A new handle whose record is size zero bytes; 0 for an unknown type, a size
// of 0 or when memory runs out.
RwHandle rw_handle_new(int type, size_t size);
// A new handle whose record is a byte copy of the handle's; 0 when the type
// does not match, the slot is missing or free, or memory runs out.
RwHandle rw_handle_dup(int type, RwHandle handle);
// The record, or null when the handle is not of that type or its slot is
// missing or free.
void* rw_handle_get(int type, RwHandle handle);
// Frees the record and the slot; values below 1 << 24 are ignored.
void rw_handle_free(RwHandle handle);
// The number of slots (free or not) in a type's list.
int rw_handle_slot_count(int type);
