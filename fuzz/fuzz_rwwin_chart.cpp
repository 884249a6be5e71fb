// Fuzz target: any bytes as a chart's placeable metafile, read and played by
// the report writer's Windows printer into a rectangle of a memory device
// context.
#include <cstddef>
#include <cstdint>

#include "rwwin/rwwingraph.h"
#include "winsys/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    winsys::reset();
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 64);
    HGDIOBJ old = SelectObject(dc, bitmap);
    rw_win_placeable_play(dc, RECT{8, 8, 56, 40}, data, size);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteDC(screen);
    return 0;
}
