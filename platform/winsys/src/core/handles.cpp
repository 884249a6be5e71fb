// Handle tables: each family of handles is a table of slots. A handle value is
// the family, the slot's generation and the slot; freeing a slot moves its
// generation on, so an old handle to a reused slot is refused.
#include "core/world.h"

namespace ws {

namespace {
constexpr uint32_t kGenerationMask = 0x0FFF;
constexpr size_t kMaxSlots = 0x10000;
}  // namespace

uint32_t HandleTable::add(std::unique_ptr<Object> object) {
    uint16_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        if (slots_.size() >= kMaxSlots) return 0;
        slot = static_cast<uint16_t>(slots_.size());
        slots_.emplace_back();
        slots_.back().generation = 1;
    }
    slots_[slot].object = std::move(object);
    return (family_ << 28) | (static_cast<uint32_t>(slots_[slot].generation) << 16) | slot;
}

Object* HandleTable::get(uint32_t value, Kind kind) const {
    if ((value >> 28) != family_) return nullptr;
    const uint32_t slot = value & 0xFFFF;
    const uint32_t generation = (value >> 16) & kGenerationMask;
    if (slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[slot];
    if (s.generation != generation || !s.object || s.object->kind != kind) return nullptr;
    return s.object.get();
}

std::unique_ptr<Object> HandleTable::remove(uint32_t value) {
    if ((value >> 28) != family_) return nullptr;
    const uint32_t slot = value & 0xFFFF;
    if (slot >= slots_.size()) return nullptr;
    Slot& s = slots_[slot];
    if (s.generation != ((value >> 16) & kGenerationMask) || !s.object) return nullptr;
    std::unique_ptr<Object> object = std::move(s.object);
    s.generation = static_cast<uint16_t>(s.generation % kGenerationMask + 1);
    free_.push_back(static_cast<uint16_t>(slot));
    return object;
}

std::vector<uint32_t> HandleTable::values(Kind kind) const {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].object && slots_[i].object->kind == kind)
            out.push_back((family_ << 28) | (static_cast<uint32_t>(slots_[i].generation) << 16) |
                          static_cast<uint32_t>(i));
    return out;
}

void HandleTable::clear() {
    // Generations survive, so handles of the old world stay dead.
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].object) {
            slots_[i].object.reset();
            slots_[i].generation = static_cast<uint16_t>(slots_[i].generation % kGenerationMask + 1);
            free_.push_back(static_cast<uint16_t>(i));
        }
    }
}

}  // namespace ws
