// Fuzz target: any bytes as the global block of a drop handle, read with
// DragQueryFile (the count, each name's length and each name) and
// DragQueryPoint, then freed with DragFinish.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "winsys/win32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == nullptr) return 0;
    if (size > 0) std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    HDROP drop = reinterpret_cast<HDROP>(block);
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    char name[16];
    for (UINT i = 0; i < count && i < 64; ++i) {
        DragQueryFileA(drop, i, nullptr, 0);
        DragQueryFileA(drop, i, name, sizeof name);
    }
    POINT point{};
    DragQueryPoint(drop, &point);
    DragFinish(drop);
    return 0;
}
