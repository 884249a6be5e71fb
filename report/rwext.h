// Two small facilities of the report writer: extension items hung on screen
// objects, and a generic stack.
//
// Extension items live in extension record 17 of a widget, label or box (a
// screen's record 17 is its report extension, so screens take none): a
// singly linked list, newest first, of records of the caller's size that
// begin with RwExtItem. A record's destructor (may be null) is called with it
// before it is freed; freeing the object frees its items.
//
// The stack is a singly linked list of nodes holding copies of the data
// pushed; a null pointer is the empty stack.
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScreenObject;

struct RwExtItem {
    uint16_t key;
    uint16_t size;
    RwExtItem* next;
    ScreenObject* owner;
    void (*destructor)(RwExtItem* item);
};

// A zeroed record of size bytes (at least sizeof(RwExtItem)) linked first;
// null for a screen, a smaller size or when memory runs out.
RwExtItem* rw_ext_add(ScreenObject* object, int key, size_t size, void (*destructor)(RwExtItem* item));
// The first record with the key, and the next record after item with its key.
RwExtItem* rw_ext_find(ScreenObject* object, int key);
RwExtItem* rw_ext_next(RwExtItem* item);
// Calls its destructor, unlinks and frees the record; its successor.
RwExtItem* rw_ext_free_one(RwExtItem* item);
// Frees every record with the key (and the extension record once empty).
void rw_ext_remove(ScreenObject* object, int key);
// Frees every record and the extension record.
void rw_ext_remove_all(ScreenObject* object);

struct RwStack {
    size_t length;
    void* data;
    RwStack* next;
};

// Pushes a copy of length bytes; the new top, or the old one when data is
// null or memory runs out.
RwStack* rw_stack_push(RwStack* stack, const void* data, size_t length);
// Copies the top's data into destination when it fits in room, frees the
// top and returns the rest.
RwStack* rw_stack_pop(RwStack* stack, void* destination, size_t room);
// Copies the node's data the same way without freeing; the next node.
RwStack* rw_stack_peek_next(RwStack* node, void* destination, size_t room);
// Reverses the list in place; the new top.
RwStack* rw_stack_reverse(RwStack* stack);
