// Global memory: every block, fixed or moveable, is a handle of its own family
// and is reached through GlobalLock; a freed block's handle fails every call,
// also after its slot was reused.
#include <cstring>

#include "core/world.h"

using namespace ws;

namespace {
GlobalBlock* block_of(HGLOBAL h) { return world().global.get_as<GlobalBlock>(value_of(h), Kind::global); }
}  // namespace

namespace ws {

bool global_bounds(const void* pointer, size_t* available) {
    World& w = world();
    const auto* p = static_cast<const uint8_t*>(pointer);
    for (uint32_t v : w.global.values(Kind::global)) {
        const GlobalBlock* b = w.global.get_as<GlobalBlock>(v, Kind::global);
        const uint8_t* start = b->bytes.data();
        // A pointer just past the end belongs to the block too, with nothing left.
        if (start == nullptr || p < start || p > start + b->bytes.size()) continue;
        *available = static_cast<size_t>(start + b->bytes.size() - p);
        return true;
    }
    return false;
}

}  // namespace ws

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    auto block = std::make_unique<GlobalBlock>();
    // Blocks are always zeroed: bytes nobody wrote never leak old contents.
    block->bytes.assign(bytes, 0);
    block->flags = flags;
    return handle_of<HGLOBAL>(world().global.add(std::move(block)));
}

HGLOBAL GlobalReAlloc(HGLOBAL h, SIZE_T bytes, UINT flags) {
    GlobalBlock* b = block_of(h);
    if (b == nullptr) return nullptr;
    if (flags & GMEM_MODIFY) {
        b->flags = (b->flags & ~GMEM_MOVEABLE) | (flags & GMEM_MOVEABLE);
        return h;
    }
    // A locked fixed block cannot move.
    if (b->locks > 0 && !(b->flags & GMEM_MOVEABLE) && bytes > b->bytes.capacity()) return nullptr;
    b->bytes.resize(bytes, 0);
    return h;
}

LPVOID GlobalLock(HGLOBAL h) {
    GlobalBlock* b = block_of(h);
    if (b == nullptr) return nullptr;
    ++b->locks;
    // A block of no bytes still has an address.
    if (b->bytes.empty()) b->bytes.reserve(1);
    return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL h) {
    GlobalBlock* b = block_of(h);
    if (b == nullptr || b->locks == 0) return FALSE;
    return --b->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL h) {
    const GlobalBlock* b = block_of(h);
    return b != nullptr ? b->bytes.size() : 0;
}

UINT GlobalFlags(HGLOBAL h) {
    const GlobalBlock* b = block_of(h);
    return b != nullptr ? static_cast<UINT>(b->locks & 0xFF) : 0x8000;
}

HGLOBAL GlobalFree(HGLOBAL h) {
    if (block_of(h) == nullptr) return h;
    world().global.remove(value_of(h));
    return nullptr;
}

HGLOBAL GlobalHandle(LPCVOID pointer) {
    if (pointer == nullptr) return nullptr;
    World& w = world();
    for (uint32_t v : w.global.values(Kind::global)) {
        GlobalBlock* b = w.global.get_as<GlobalBlock>(v, Kind::global);
        if (b->bytes.data() == pointer) return handle_of<HGLOBAL>(v);
    }
    return nullptr;
}

}  // extern "C"
