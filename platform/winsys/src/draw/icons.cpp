// Icons and image lists. An icon is a colour image with a mask that is 1
// where the background shows; drawing keeps the destination there and puts
// the image elsewhere. The standard icons are drawn in-house at 32 x 32. An
// image list keeps images of one size with their masks; AddMasked makes the
// mask from a colour (the button face for the driver's strips).
#include <algorithm>
#include <cmath>

#include "draw/objects.h"

namespace ws {

namespace {

constexpr int kIconSize = 32;

struct Icon : Object {
    Icon() : Object(Kind::icon) {}
    int width = 0;
    int height = 0;
    std::vector<uint32_t> colour;  // XRGB
    std::vector<uint8_t> mask;     // 1 where the background shows
    std::string standard;          // the name of a standard icon
};

struct ImageList : Object {
    ImageList() : Object(Kind::imagelist) {}
    int width = 0;
    int height = 0;
    bool masked = false;
    std::vector<std::vector<uint32_t>> images;
    std::vector<std::vector<uint8_t>> masks;
};

Icon* icon_of(HICON h) { return world().user.get_as<Icon>(value_of(h), Kind::icon); }
ImageList* list_of(HIMAGELIST h) { return world().image_lists.get_as<ImageList>(value_of(h), Kind::imagelist); }

// Puts an image with its mask at (x, y), stretched to width x height.
void draw_masked(HDC dc, int x, int y, int width, int height, int iw, int ih, const std::vector<uint32_t>& colour,
                 const std::vector<uint8_t>* mask) {
    Target t;
    if (!dc_target(dc, &t) || iw <= 0 || ih <= 0) return;
    const RECT to = rect_to_dp(t.dc, {x, y, x + width, y + height});
    for (int j = 0; j < to.bottom - to.top; ++j)
        for (int i = 0; i < to.right - to.left; ++i) {
            const int sx = i * iw / std::max(1L, static_cast<long>(to.right - to.left));
            const int sy = j * ih / std::max(1L, static_cast<long>(to.bottom - to.top));
            const size_t at = static_cast<size_t>(sy) * static_cast<size_t>(iw) + static_cast<size_t>(sx);
            if (mask != nullptr && (*mask)[at]) continue;
            const int px = to.left + i, py = to.top + j;
            if (t.in(px, py)) t.put(px, py, colour[at]);
        }
    log_call(t.dc, "icon", to);
}

bool read_bitmap(HBITMAP h, int* width, int* height, std::vector<uint32_t>* pixels) {
    Bitmap* b = gdi_of<Bitmap>(h, Kind::bitmap);
    if (b == nullptr) return false;
    section_pull(b);
    *width = b->width;
    *height = b->height;
    *pixels = b->pixels;
    return true;
}

HICON standard_icon(int id) {
    const char* name = nullptr;
    switch (id) {
        case 32512: name = "application"; break;
        case 32513: name = "error"; break;
        case 32514: name = "question"; break;
        case 32515: name = "warning"; break;
        case 32516: name = "information"; break;
        default: return nullptr;
    }
    World& w = world();
    for (uint32_t v : w.user.values(Kind::icon))
        if (w.user.get_as<Icon>(v, Kind::icon)->standard == name) return handle_of<HICON>(v);
    auto icon = std::make_unique<Icon>();
    icon->width = icon->height = kIconSize;
    icon->standard = name;
    icon->colour.assign(kIconSize * kIconSize, 0);
    icon->mask.assign(kIconSize * kIconSize, 1);
    const uint32_t body = id == 32513 ? 0xFF0000 : id == 32515 ? 0xFFFF00 : id == 32512 ? 0xC0C0C0 : 0x0000FF;
    const uint32_t mark = id == 32515 ? 0x000000 : 0xFFFFFF;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            const double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
            bool inside;
            if (id == 32515)
                inside = y >= 2 && y < 30 && std::fabs(dx) <= (y - 2) * 0.5 + 0.5;  // a triangle
            else if (id == 32512)
                inside = x >= 2 && x < 30 && y >= 4 && y < 28;  // a window
            else
                inside = dx * dx + dy * dy <= 14.5 * 14.5;  // a disc
            if (!inside) continue;
            const size_t at = static_cast<size_t>(y) * kIconSize + static_cast<size_t>(x);
            icon->mask[at] = 0;
            icon->colour[at] = body;
            // The sign: a cross, a question hook, an exclamation or an "i", as plain strokes.
            bool sign = false;
            if (id == 32513) sign = std::fabs(std::fabs(dx) - std::fabs(dy)) < 1.5 && std::fabs(dx) < 8;
            if (id == 32514) sign = (y >= 8 && y < 11 && x >= 12 && x < 20) || (x >= 18 && x < 21 && y >= 8 && y < 16) ||
                                    (x >= 15 && x < 18 && y >= 15 && y < 20) || (x >= 15 && x < 18 && y >= 22 && y < 25);
            if (id == 32515) sign = x >= 15 && x < 17 && ((y >= 10 && y < 22) || (y >= 24 && y < 27));
            if (id == 32516) sign = x >= 15 && x < 18 && ((y >= 7 && y < 10) || (y >= 12 && y < 25));
            if (sign) icon->colour[at] = mark;
        }
    return handle_of<HICON>(w.user.add(std::move(icon)));
}

}  // namespace

}  // namespace ws

using namespace ws;

extern "C" {

HICON CreateIconIndirect(const ICONINFO* info) {
    if (info == nullptr) return nullptr;
    auto icon = std::make_unique<Icon>();
    int mw = 0, mh = 0;
    std::vector<uint32_t> mask_pixels;
    if (!read_bitmap(info->hbmMask, &mw, &mh, &mask_pixels)) return nullptr;
    if (info->hbmColor != nullptr) {
        if (!read_bitmap(info->hbmColor, &icon->width, &icon->height, &icon->colour)) return nullptr;
        if (mw != icon->width || mh < icon->height) return nullptr;
    } else {
        // A monochrome icon: the mask's upper half is the mask, the lower the image.
        icon->width = mw;
        icon->height = mh / 2;
        icon->colour.assign(mask_pixels.begin() + static_cast<long>(mw) * icon->height, mask_pixels.end());
    }
    icon->mask.resize(static_cast<size_t>(icon->width) * static_cast<size_t>(icon->height));
    for (size_t i = 0; i < icon->mask.size(); ++i) icon->mask[i] = mask_pixels[i] != 0 ? 1 : 0;
    return handle_of<HICON>(world().user.add(std::move(icon)));
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (instance != nullptr || name == nullptr || !IS_INTRESOURCE(name)) return nullptr;
    return standard_icon(static_cast<int>(reinterpret_cast<uintptr_t>(name)));
}

BOOL DestroyIcon(HICON icon) {
    Icon* i = icon_of(icon);
    if (i == nullptr) return FALSE;
    if (i->standard.empty()) world().user.remove(value_of(icon));
    return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
    Icon* i = icon_of(icon);
    if (i == nullptr) return FALSE;
    if (width == 0) width = i->width;
    if (height == 0) height = i->height;
    draw_masked(dc, x, y, width, height, i->width, i->height, i->colour, (flags & DI_MASK) ? &i->mask : nullptr);
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int, int) {
    if (width <= 0 || height <= 0) return nullptr;
    auto list = std::make_unique<ImageList>();
    list->width = width;
    list->height = height;
    list->masked = (flags & ILC_MASK) != 0;
    return handle_of<HIMAGELIST>(world().image_lists.add(std::move(list)));
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    if (list_of(list) == nullptr) return FALSE;
    world().image_lists.remove(value_of(list));
    return TRUE;
}

namespace {
// Cuts a strip into images of the list's size, with masks from the mask
// bitmap (or none).
int add_strip(ImageList* l, const std::vector<uint32_t>& pixels, int width, int height,
              const std::vector<uint32_t>* mask) {
    if (height < l->height) return -1;
    const int first = static_cast<int>(l->images.size());
    for (int n = 0; n + l->width <= width; n += l->width) {
        std::vector<uint32_t> image;
        std::vector<uint8_t> m;
        for (int y = 0; y < l->height; ++y)
            for (int x = 0; x < l->width; ++x) {
                const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(n + x);
                image.push_back(pixels[at]);
                m.push_back(mask != nullptr && (*mask)[at] != 0 ? 1 : 0);
            }
        l->images.push_back(std::move(image));
        l->masks.push_back(std::move(m));
    }
    return static_cast<int>(l->images.size()) > first ? first : -1;
}
}  // namespace

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    ImageList* l = list_of(list);
    int w = 0, h = 0, mw = 0, mh = 0;
    std::vector<uint32_t> pixels, mask_pixels;
    if (l == nullptr || !read_bitmap(image, &w, &h, &pixels)) return -1;
    const bool has_mask = mask != nullptr && read_bitmap(mask, &mw, &mh, &mask_pixels) && mw == w && mh == h;
    return add_strip(l, pixels, w, h, has_mask ? &mask_pixels : nullptr);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask_colour) {
    ImageList* l = list_of(list);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    if (l == nullptr || !read_bitmap(image, &w, &h, &pixels)) return -1;
    const uint32_t key = pixel_of(mask_colour & 0xFFFFFF);
    std::vector<uint32_t> mask(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) mask[i] = pixels[i] == key ? 1 : 0;
    return add_strip(l, pixels, w, h, &mask);
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask) {
    ImageList* l = list_of(list);
    if (l == nullptr || index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
    ImageList one;
    one.width = l->width;
    one.height = l->height;
    int w = 0, h = 0, mw = 0, mh = 0;
    std::vector<uint32_t> pixels, mask_pixels;
    if (!read_bitmap(image, &w, &h, &pixels)) return FALSE;
    const bool has_mask = mask != nullptr && read_bitmap(mask, &mw, &mh, &mask_pixels) && mw == w && mh == h;
    if (add_strip(&one, pixels, w, h, has_mask ? &mask_pixels : nullptr) < 0) return FALSE;
    l->images[static_cast<size_t>(index)] = std::move(one.images[0]);
    l->masks[static_cast<size_t>(index)] = std::move(one.masks[0]);
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
    ImageList* l = list_of(list);
    if (l == nullptr) return FALSE;
    if (index == -1) {
        l->images.clear();
        l->masks.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
    l->images.erase(l->images.begin() + index);
    l->masks.erase(l->masks.begin() + index);
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
    const ImageList* l = list_of(list);
    return l != nullptr ? static_cast<int>(l->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height) {
    const ImageList* l = list_of(list);
    if (l == nullptr) return FALSE;
    if (width != nullptr) *width = l->width;
    if (height != nullptr) *height = l->height;
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT) {
    ImageList* l = list_of(list);
    if (l == nullptr || index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
    // Masked pixels stay transparent whenever the list keeps masks.
    draw_masked(dc, x, y, l->width, l->height, l->width, l->height, l->images[static_cast<size_t>(index)],
                l->masked ? &l->masks[static_cast<size_t>(index)] : nullptr);
    return TRUE;
}

}  // extern "C"
