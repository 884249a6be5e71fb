// Fuzz target: bitmap and icon resource bytes in the resource registry,
// loaded with LoadImage, drawn and copied at another size. The first byte
// chooses what the rest is: 0 a bitmap resource; 1 an icon image (RT_ICON 1)
// under a good icon group; 2 an icon group whose first two following bytes
// (little-endian) give its length, the rest being the image (RT_ICON 1); 3 an
// .ico file, loaded with LR_LOADFROMFILE.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "winsys/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int mode = data[0] % 4;
    ++data;
    --size;
    winsys::reset();
    HMODULE self = GetModuleHandleA(nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 40, 40);
    HGDIOBJ old = SelectObject(dc, canvas);
    std::vector<HICON> icons;
    if (mode == 3) {
        const std::string path = winsys::world_directory() + "/fuzz.ico";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
            for (int want : {0, 16, 32})
                icons.push_back(static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, want, want, LR_LOADFROMFILE)));
        }
    } else if (mode == 0) {
        winsys_resource_add(self, RT_BITMAP, "fuzz", data, size);
        if (auto b = static_cast<HBITMAP>(LoadImageA(self, "fuzz", IMAGE_BITMAP, 0, 0, 0))) {
            if (auto c = static_cast<HBITMAP>(CopyImage(b, IMAGE_BITMAP, 7, 5, LR_COPYDELETEORG))) DeleteObject(c);
        }
    } else {
        // A group of one 32 x 32 entry naming RT_ICON 1.
        std::vector<uint8_t> group = {0, 0, 1, 0, 1, 0, 32, 32, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 1, 0};
        const uint8_t* image = data;
        size_t image_size = size;
        if (mode == 2) {
            if (size < 2) return 0;
            const size_t length = static_cast<size_t>(data[0] | (data[1] << 8));
            const size_t take = length < size - 2 ? length : size - 2;
            group.assign(data + 2, data + 2 + take);
            image = data + 2 + take;
            image_size = size - 2 - take;
        }
        winsys_resource_add(self, RT_ICON, MAKEINTRESOURCE(1), image, image_size);
        winsys_resource_add(self, RT_GROUP_ICON, "fuzz", group.data(), group.size());
        for (int want : {0, 16, 32}) icons.push_back(static_cast<HICON>(LoadImageA(self, "fuzz", IMAGE_ICON, want, want, 0)));
    }
    for (HICON icon : icons) {
        if (icon == nullptr) continue;
        DrawIconEx(dc, 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL);
        if (auto copy = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, 9, 13, 0))) {
            DrawIconEx(dc, 2, 2, copy, 0, 0, 0, nullptr, DI_NORMAL);
            DestroyIcon(copy);
        }
        DestroyIcon(icon);
    }
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    DeleteDC(screen);
    return 0;
}
