// Fuzz target: a packed device-independent bitmap in a global memory block,
// drawn with SetDIBitsToDevice and StretchDIBits into a memory device context
// and loaded as a bitmap resource. The first two bytes (little-endian) say
// where in the block the bits start; the rest is the block.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "winsys/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t offset = static_cast<size_t>(data[0] | (data[1] << 8));
    data += 2;
    size -= 2;
    winsys::reset();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    if (size > 0) std::memcpy(p, data, size);
    const uint8_t* bits = p + (offset < size ? offset : size);
    HDC dc = CreateCompatibleDC(nullptr);
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    SelectObject(dc, CreateCompatibleBitmap(screen, 8, 8));
    const auto* info = reinterpret_cast<const BITMAPINFO*>(p);
    SetDIBitsToDevice(dc, 0, 0, 8, 8, 0, 0, 0, 8, bits, info, DIB_RGB_COLORS);
    StretchDIBits(dc, 0, 0, 8, 8, 0, 0, 4, 4, bits, info, DIB_PAL_COLORS, SRCCOPY);
    winsys_resource_add(nullptr, RT_BITMAP, "fuzz", data, size);
    if (HBITMAP b = LoadBitmapA(GetModuleHandleA(nullptr), "fuzz")) DeleteObject(b);
    GlobalUnlock(block);
    GlobalFree(block);
    DeleteDC(dc);
    DeleteDC(screen);
    return 0;
}
