// Typed handles; see rwhandle.h.
#include "report/rwhandle.h"

#include <cstring>
#include <vector>

#include "report/rwservice.h"

namespace {

constexpr int kTypeCount = 8;
constexpr uint32_t kIndexMask = 0xffffff;

struct Slot {
    size_t size;   // 0 while free
    void* record;
};

std::vector<Slot>& slots_of(int type) {
    static std::vector<Slot> lists[kTypeCount + 1];
    return lists[type];
}

bool valid_type(int type) { return type >= 1 && type <= kTypeCount; }

// The first free slot, or a new one at the end; the handle of it, 0 when the
// list is full or memory runs out (the record is freed then).
RwHandle place(int type, void* record, size_t size) {
    std::vector<Slot>& list = slots_of(type);
    size_t index = 0;
    while (index < list.size() && list[index].size > 0) ++index;
    if (index > kIndexMask) {
        rw_free(record);
        return 0;
    }
    if (index == list.size()) list.push_back({0, nullptr});
    list[index] = {size, record};
    return static_cast<RwHandle>(type) << 24 | static_cast<RwHandle>(index);
}

Slot* slot_of(int type, RwHandle handle) {
    if (!valid_type(type) || static_cast<int>(handle >> 24) != type) return nullptr;
    std::vector<Slot>& list = slots_of(type);
    const size_t index = handle & kIndexMask;
    return index < list.size() ? &list[index] : nullptr;
}

}  // namespace

RwHandle rw_handle_new(int type, size_t size) {
    if (!valid_type(type) || size == 0) return 0;
    void* record = rw_alloc(size);
    if (record == nullptr) return 0;
    return place(type, record, size);
}

RwHandle rw_handle_dup(int type, RwHandle handle) {
    Slot* slot = slot_of(type, handle);
    if (slot == nullptr || slot->size == 0) return 0;
    const size_t size = slot->size;
    void* record = rw_alloc(size);
    if (record == nullptr) return 0;
    std::memcpy(record, slot_of(type, handle)->record, size);
    return place(type, record, size);
}

void* rw_handle_get(int type, RwHandle handle) {
    Slot* slot = slot_of(type, handle);
    return slot != nullptr && slot->size > 0 ? slot->record : nullptr;
}

void rw_handle_free(RwHandle handle) {
    const int type = static_cast<int>(handle >> 24);
    if (type == 0) return;
    Slot* slot = slot_of(type, handle);
    if (slot == nullptr) return;
    if (slot->size > 0) {
        rw_free(slot->record);
        *slot = {0, nullptr};
    }
    // Free slots at the end go; a list of one free slot is emptied.
    std::vector<Slot>& list = slots_of(type);
    while (!list.empty() && list.back().size == 0) list.pop_back();
}

int rw_handle_slot_count(int type) { return valid_type(type) ? static_cast<int>(slots_of(type).size()) : 0; }
