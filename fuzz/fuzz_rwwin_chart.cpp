// Fuzz target: any bytes as a chart's placeable metafile, read and played by
// the report writer's Windows printer into a rectangle of a memory device
// context, and placed by the clipboard onto a rectangle of a page recorded
// into a metafile context, whose recording is played into the memory device
// context in turn.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "rwwin/rwwingraph.h"
#include "winsys/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    winsys::reset();
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 64);
    HGDIOBJ old = SelectObject(dc, bitmap);
    rw_win_placeable_play(dc, RECT{8, 8, 56, 40}, data, size);

    RwWinMetafilePage page;
    page.extent = {11520, 15120};
    const RECT rect{1440, 1440, 5760, 4320};
    // What the clipboard would place is a metafile the layer takes.
    std::vector<uint8_t> rewritten;
    size_t objects = 0;
    if (rw_win_placeable_for_page(data, size, rect, page.extent, page.objects_left, &rewritten, &objects) ==
        RwWinPagePlay::placed) {
        HMETAFILE taken = SetMetaFileBitsEx(static_cast<UINT>(rewritten.size()), rewritten.data());
        if (taken == nullptr || objects > page.objects_left) std::abort();
        DeleteMetaFile(taken);
    }
    HDC recorder = CreateMetaFileA(nullptr);
    SetWindowOrgEx(recorder, 0, 0, nullptr);
    SetWindowExtEx(recorder, page.extent.cx, page.extent.cy, nullptr);
    rw_win_placeable_play_page(recorder, &page, rect, data, size);
    HMETAFILE metafile = CloseMetaFile(recorder);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportExtEx(dc, 64, 64, nullptr);
    PlayMetaFile(dc, metafile);
    DeleteMetaFile(metafile);

    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteDC(screen);
    return 0;
}
