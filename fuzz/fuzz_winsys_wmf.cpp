// Fuzz target: any bytes as a Windows metafile, taken by SetMetaFileBitsEx
// and played into a memory device context under a scaling mapping.
#include <cstddef>
#include <cstdint>

#include "winsys/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    winsys::reset();
    HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(size), data);
    if (mf == nullptr) return 0;
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    SelectObject(dc, CreateCompatibleBitmap(screen, 32, 32));
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 32, 32, nullptr);
    PlayMetaFile(dc, mf);
    DeleteMetaFile(mf);
    DeleteDC(dc);
    DeleteDC(screen);
    return 0;
}
