// Extension items and the generic stack; see rwext.h.
#include "report/rwext.h"

#include <cstring>

#include "props/objhdr.h"
#include "report/rwservice.h"

namespace {

// ext has to stay the first member, because the record pointers from ext_find and ext_get_or_add
// are cast straight to this type.
struct RwExtHolder {
    ExtRecord ext;
    RwExtItem* first;
};

RwExtHolder* holder_of(ScreenObject* object) {
    // A screen keeps a different layout under the same record number, so casting it here would
    // take foreign bytes for a list head.
    if (object == nullptr || object->kind == OBJ_KIND_SCREEN) return nullptr;
    return reinterpret_cast<RwExtHolder*>(ext_find(object->ext, EXT_REPORT));
}

void drop_holder_if_empty(ScreenObject* object) {
    RwExtHolder* holder = holder_of(object);
    if (holder != nullptr && holder->first == nullptr) ext_detach(&object->ext, EXT_REPORT, 1);
}

}  // namespace

RwExtItem* rw_ext_add(ScreenObject* object, int key, size_t size, void (*destructor)(RwExtItem* item)) {
    // The upper bound keeps size within its 16-bit field; 65536 would be stored as 0.
    if (object == nullptr || object->kind == OBJ_KIND_SCREEN || size < sizeof(RwExtItem) || size > UINT16_MAX) {
        return nullptr;
    }
    auto* holder = reinterpret_cast<RwExtHolder*>(ext_get_or_add(object, EXT_REPORT, sizeof(RwExtHolder)));
    if (holder == nullptr) return nullptr;
    auto* item = static_cast<RwExtItem*>(rw_alloc(size));
    if (item == nullptr) {
        // The holder may have been created just above for this item; it goes again unless older
        // items still hang on it.
        drop_holder_if_empty(object);
        return nullptr;
    }
    item->key = static_cast<uint16_t>(key);
    item->size = static_cast<uint16_t>(size);
    item->owner = object;
    item->destructor = destructor;
    item->next = holder->first;
    holder->first = item;
    return item;
}

RwExtItem* rw_ext_find(ScreenObject* object, int key) {
    RwExtHolder* holder = holder_of(object);
    RwExtItem* item = holder != nullptr ? holder->first : nullptr;
    while (item != nullptr && item->key != key) item = item->next;
    return item;
}

RwExtItem* rw_ext_next(RwExtItem* item) {
    if (item == nullptr) return nullptr;
    RwExtItem* next = item->next;
    while (next != nullptr && next->key != item->key) next = next->next;
    return next;
}

RwExtItem* rw_ext_free_one(RwExtItem* item) {
    if (item == nullptr) return nullptr;
    // Read before the item is freed. The item is unlinked before its destructor runs, so a
    // destructor that searches the owner's list no longer finds it.
    RwExtItem* successor = item->next;
    if (RwExtHolder* holder = holder_of(item->owner)) {
        RwExtItem** link = &holder->first;
        while (*link != nullptr && *link != item) link = &(*link)->next;
        if (*link == item) *link = successor;
    }
    if (item->destructor != nullptr) item->destructor(item);
    rw_free(item);
    return successor;
}

void rw_ext_remove(ScreenObject* object, int key) {
    // Each round searches again from the head, so no pointer into the list is held across a
    // destructor call.
    for (RwExtItem* item = rw_ext_find(object, key); item != nullptr; item = rw_ext_find(object, key)) {
        rw_ext_free_one(item);
    }
    drop_holder_if_empty(object);
}

void rw_ext_remove_all(ScreenObject* object) {
    RwExtHolder* holder = holder_of(object);
    while (holder != nullptr && holder->first != nullptr) rw_ext_free_one(holder->first);
    if (holder != nullptr) ext_detach(&object->ext, EXT_REPORT, 1);
}

RwStack* rw_stack_push(RwStack* stack, const void* data, size_t length) {
    if (data == nullptr) return stack;
    auto* node = static_cast<RwStack*>(rw_alloc(sizeof(RwStack)));
    // A zero length still allocates one byte, so null here means only that memory ran out.
    void* copy = rw_alloc(length > 0 ? length : 1);
    if (node == nullptr || copy == nullptr) {
        rw_free(node);
        rw_free(copy);
        // The caller can detect a failed push by the unchanged top.
        return stack;
    }
    std::memcpy(copy, data, length);
    *node = RwStack{length, copy, stack};
    return node;
}

RwStack* rw_stack_peek_next(RwStack* node, void* destination, size_t room) {
    if (node == nullptr) return nullptr;
    // Data is copied whole or not at all: 8 bytes with room 4 leave destination untouched, and
    // rw_stack_pop then still discards them.
    if (destination != nullptr && node->length <= room) std::memcpy(destination, node->data, node->length);
    return node->next;
}

RwStack* rw_stack_pop(RwStack* stack, void* destination, size_t room) {
    if (stack == nullptr) return nullptr;
    RwStack* rest = rw_stack_peek_next(stack, destination, room);
    rw_free(stack->data);
    rw_free(stack);
    return rest;
}

// Relinks the nodes without allocating: C, B, A becomes A, B, C. The old top is now the last node,
// so callers must continue with the returned pointer.
RwStack* rw_stack_reverse(RwStack* stack) {
    RwStack* reversed = nullptr;
    while (stack != nullptr) {
        RwStack* next = stack->next;
        stack->next = reversed;
        reversed = stack;
        stack = next;
    }
    return reversed;
}
