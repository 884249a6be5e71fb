// Icons and image lists. An icon is a colour image with a mask that is 1
// where the background shows; drawing keeps the destination there and puts
// the image elsewhere. The standard icons are drawn in-house at 32 x 32. An
// image list keeps images of one size with their masks; AddMasked makes the
// mask from a colour (the button face for the driver's strips).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "draw/objects.h"
#include "platform/littleendian.h"
#include "platform/regfile.h"

namespace ws {

namespace {


// Colour and mask are stored row by row and read with the same index, y * width + x, so code that
// resizes one must resize the other.
struct Icon : Object {
    Icon() : Object(Kind::icon) {}
    int width = 0;
    int height = 0;
    std::vector<uint32_t> colour;  // XRGB
    std::vector<uint8_t> mask;     // 1 where the background shows
    // Empty for icons that programs create, copy or load from their own data. standard_icon finds
    // its icons by this name, and DestroyIcon refuses to remove an icon that has one.
    std::string standard;          // the name of a standard icon
};

// Entry n of images belongs to entry n of masks, so the two vectors must grow and shrink together.
// A mask is stored even when masked is false; ImageList_Draw then leaves it unused.
struct ImageList : Object {
    ImageList() : Object(Kind::imagelist) {}
    int width = 0;
    int height = 0;
    bool masked = false;
    std::vector<std::vector<uint32_t>> images;
    std::vector<std::vector<uint8_t>> masks;
};

// Icons are kept in the user table and image lists in a table of their own. Callers test the
// result for null before using it.
Icon* icon_of(HICON h) { return world().user.get_as<Icon>(value_of(h), Kind::icon); }
ImageList* image_list_of(HIMAGELIST h) { return world().image_lists.get_as<ImageList>(value_of(h), Kind::imagelist); }

// Puts an image with its mask at (x, y), stretched to width x height.
void draw_masked(HDC dc, int x, int y, int width, int height, int iw, int ih, const std::vector<uint32_t>& colour,
                 const std::vector<uint8_t>* mask) {
    Target t;
    if (!dc_target(dc, &t) || iw <= 0 || ih <= 0) return;
    // The target is turned into device pixels first and the image is then sampled once per device
    // pixel, so the mapping of the DC scales the image too.
    const RECT to = rect_to_dp(t.dc, {x, y, x + width, y + height});
    // An empty or reversed target draws no pixels, but the call is still logged.
    for (int j = 0; j < to.bottom - to.top; ++j)
        for (int i = 0; i < to.right - to.left; ++i) {
            // Nearest pixel, rounded down: a 32 wide image drawn 16 wide takes column 10 for i =
            // 5, and drawn 64 wide it takes column 2. As i stays below the target width, sx stays
            // below iw.
            const int sx = i * iw / std::max(1L, static_cast<long>(to.right - to.left));
            const int sy = j * ih / std::max(1L, static_cast<long>(to.bottom - to.top));
            const size_t at = static_cast<size_t>(sy) * static_cast<size_t>(iw) + static_cast<size_t>(sx);
            // A set mask pixel leaves the destination untouched. Without a mask the whole
            // rectangle is painted.
            if (mask != nullptr && (*mask)[at]) continue;
            const int px = to.left + i, py = to.top + j;
            if (t.in(px, py)) t.put(px, py, colour[at]);
        }
    log_call(t.dc, "icon", to);
}

// Hands out a copy of the pixels, so the caller may delete the bitmap or change the result freely.
// When the handle is not a bitmap the outputs keep their old values.
bool read_bitmap(HBITMAP h, int* width, int* height, std::vector<uint32_t>* pixels) {
    Bitmap* b = gdi_of<Bitmap>(h, Kind::bitmap);
    if (b == nullptr) return false;
    section_pull(b);
    *width = b->width;
    *height = b->height;
    *pixels = b->pixels;
    return true;
}

// Each standard icon is built on its first request and kept in the user table. Later requests find
// it by name and return the same handle, so callers share it.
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
    icon->width = icon->height = kStandardIconSize;
    icon->standard = name;
    icon->colour.assign(kStandardIconSize * kStandardIconSize, 0);
    // The icon starts fully transparent. Only pixels inside the shape clear their mask and get a
    // colour.
    icon->mask.assign(kStandardIconSize * kStandardIconSize, 1);
    // Colours are 0xRRGGBB: red for the error, yellow for the warning, grey for the application,
    // and blue for both the question and the information icon. The sign is white except on the
    // yellow triangle, where it is black.
    const uint32_t body = id == 32513 ? 0xFF0000 : id == 32515 ? 0xFFFF00 : id == 32512 ? 0xC0C0C0 : 0x0000FF;
    const uint32_t mark = id == 32515 ? 0x000000 : 0xFFFFFF;
    for (int y = 0; y < kStandardIconSize; ++y)
        for (int x = 0; x < kStandardIconSize; ++x) {
            // Distances run from the pixel's centre to the middle of the icon: x = 0 gives -15.5
            // and x = 31 gives 15.5, which keeps the shapes symmetric.
            const double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
            // The triangle widens by half a pixel per side on each row: row 2 allows |dx| up to
            // 0.5, two pixels, and row 29 allows up to 14, which is 28 pixels.
            bool inside;
            if (id == 32515)
                inside = y >= 2 && y < 30 && std::fabs(dx) <= (y - 2) * 0.5 + 0.5;  // a triangle
            else if (id == 32512)
                inside = x >= 2 && x < 30 && y >= 4 && y < 28;  // a window
            else
                inside = dx * dx + dy * dy <= 14.5 * 14.5;  // a disc
            if (!inside) continue;
            const size_t at = static_cast<size_t>(y) * kStandardIconSize + static_cast<size_t>(x);
            icon->mask[at] = 0;
            icon->colour[at] = body;
            // The sign: a cross, a question hook, an exclamation or an "i", as plain strokes.
            bool sign = false;
            // Both diagonals at once: |dx| and |dy| may differ by at most one pixel, and |dx| < 8
            // keeps the arms within columns 8 to 23.
            if (id == 32513) sign = std::fabs(std::fabs(dx) - std::fabs(dy)) < 1.5 && std::fabs(dx) < 8;
            if (id == 32514) sign = (y >= 8 && y < 11 && x >= 12 && x < 20) || (x >= 18 && x < 21 && y >= 8 && y < 16) ||
                                    (x >= 15 && x < 18 && y >= 15 && y < 20) || (x >= 15 && x < 18 && y >= 22 && y < 25);
            if (id == 32515) sign = x >= 15 && x < 17 && ((y >= 10 && y < 22) || (y >= 24 && y < 27));
            if (id == 32516) sign = x >= 15 && x < 18 && ((y >= 7 && y < 10) || (y >= 12 && y < 25));
            if (sign) icon->colour[at] = mark;
        }
    return handle_of<HICON>(w.user.add(std::move(icon)));
}

// The table takes ownership of the icon, so the handle is the caller's only hold on it from here
// on.
HICON add_icon(std::unique_ptr<Icon> icon) { return handle_of<HICON>(world().user.add(std::move(icon))); }

// An image scaled to width x height by the nearest pixel.
template <class T>
std::vector<T> scaled(const std::vector<T>& from, int fw, int fh, int width, int height) {
    // Coordinates are scaled and rounded down: going from 2 to 4 columns reads 0, 0, 1, 1, and
    // from 4 to 2 reads 0, 2. The target sizes must not be negative, and the source must hold at
    // least fw * fh values.
    std::vector<T> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                from[static_cast<size_t>(y * fh / height) * static_cast<size_t>(fw) + static_cast<size_t>(x * fw / width)];
    return out;
}

HICON icon_from_image(const uint8_t* bytes, size_t size, int width, int height) {
    auto icon = std::make_unique<Icon>();
    if (!read_icon_image(bytes, size, &icon->width, &icon->height, &icon->colour, &icon->mask)) return nullptr;
    // The stored size is kept unless both sizes are positive. Colour and mask are scaled while the
    // icon still holds its old size, because both calls read it; the new size is set afterwards.
    if (width > 0 && height > 0 && (width != icon->width || height != icon->height)) {
        icon->colour = scaled(icon->colour, icon->width, icon->height, width, height);
        icon->mask = scaled(icon->mask, icon->width, icon->height, width, height);
        icon->width = width;
        icon->height = height;
    }
    return add_icon(std::move(icon));
}

// The directory of an icon group resource or an .ico file:
//
//   offset  size  field
//   0       2     reserved (0)
//   2       2     type (1 for icons)
//   4       2     count of entries
//   6             the entries: 14 bytes each in a resource, 16 in a file
//
//   entry   0 width (0 means 256), 1 height, 2 colours, 3 reserved,
//           4 planes (2), 6 bits per pixel (2), 8 bytes of the image (4),
//           12 the image's resource id (2) or, in a file, its offset (4)
//
// Answers the index of the entry nearest the size asked (the first with size
// 0), or -1 when the directory is damaged or empty.
int pick_entry(const uint8_t* bytes, size_t size, size_t entry_size, int width, int height) {
    // The six header bytes must be present before any field is read. A null pointer is accepted
    // and answers -1, so callers need not check the data first.
    if (bytes == nullptr || size < 6 || le_get_u16(bytes, 0) != 0 || le_get_u16(bytes, 2) != 1) return -1;
    const size_t count = le_get_u16(bytes, 4);
    // Proves that all the entries lie inside the data, so the callers can read the chosen one
    // without another check. With 14-byte entries 34 bytes hold two: (34 - 6) / 14 = 2.
    if (count == 0 || (size - 6) / entry_size < count) return -1;
    int best = 0;
    long best_distance = -1;
    // A width of zero skips the search and leaves entry 0. The height is not considered for this.
    for (size_t i = 0; i < count && width > 0; ++i) {
        const uint8_t* e = bytes + 6 + i * entry_size;
        const long ew = e[0] == 0 ? 256 : e[0], eh = e[1] == 0 ? 256 : e[1];
        // The distance is the sum of the differences in width and height. A tie keeps the earlier
        // entry: asked for 32 x 32, entries of 16 x 16 and 48 x 48 are both 32 away, and whichever
        // comes first wins.
        const long distance = std::labs(ew - width) + std::labs(eh - height);
        if (best_distance < 0 || distance < best_distance) {
            best_distance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Takes two lookups: the group resource is only a directory, and the entry chosen there names the
// RT_ICON resource that holds the image.
HICON icon_from_resource(HINSTANCE instance, LPCSTR name, int width, int height) {
    HRSRC group = FindResourceA(instance, name, RT_GROUP_ICON);
    if (group == nullptr) return nullptr;
    const auto* dir = static_cast<const uint8_t*>(LockResource(LoadResource(instance, group)));
    const size_t dir_size = SizeofResource(instance, group);
    const int entry = pick_entry(dir, dir_size, 14, width, height);
    if (entry < 0) return nullptr;
    // The id sits 12 bytes into the 14-byte entry, so for entry 1 it is read at 6 + 14 + 12 = 32.
    const uint16_t id = le_get_u16(dir, 6 + static_cast<size_t>(entry) * 14 + 12);
    HRSRC image = FindResourceA(instance, MAKEINTRESOURCE(id), RT_ICON);
    if (image == nullptr) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(instance, image)));
    // The nearest entry may still have another size; icon_from_image scales it to the one asked.
    return icon_from_image(bytes, SizeofResource(instance, image), width, height);
}

HICON icon_from_file(const char* path, int width, int height) {
    std::vector<uint8_t> file;
    if (!regfile_read(path, &file)) return nullptr;
    const int entry = pick_entry(file.data(), file.size(), 16, width, height);
    if (entry < 0) return nullptr;
    // Entries in a file take 16 bytes, as they end in a four-byte offset in place of the two-byte
    // resource id.
    const uint8_t* e = file.data() + 6 + static_cast<size_t>(entry) * 16;
    const size_t bytes = le_get_u32(e, 8), offset = le_get_u32(e, 12);
    // The offset is tested first so that the subtraction cannot wrap around. In a file of 1000
    // bytes an image of 200 at offset 900 is refused, since only 100 remain.
    if (offset > file.size() || bytes > file.size() - offset) return nullptr;
    return icon_from_image(file.data() + offset, bytes, width, height);
}

}  // namespace

}  // namespace ws

using namespace ws;

extern "C" {

// Copies the pixels out of both bitmaps, which remain the caller's to delete. The hot spot and the
// icon flag are not read.
HICON CreateIconIndirect(const ICONINFO* info) {
    if (info == nullptr) return nullptr;
    auto icon = std::make_unique<Icon>();
    int mw = 0, mh = 0;
    std::vector<uint32_t> mask_pixels;
    if (!read_bitmap(info->hbmMask, &mw, &mh, &mask_pixels)) return nullptr;
    if (info->hbmColor != nullptr) {
        if (!read_bitmap(info->hbmColor, &icon->width, &icon->height, &icon->colour)) return nullptr;
        // The mask must be as wide as the image but may be taller; only its first rows are used.
        if (mw != icon->width || mh < icon->height) return nullptr;
    } else {
        // A monochrome icon: the mask's upper half is the mask, the lower the image.
        icon->width = mw;
        // A mask of 32 x 64 makes a 32 x 32 icon whose image starts at pixel 32 * 32 = 1024.
        icon->height = mh / 2;
        icon->colour.assign(mask_pixels.begin() + static_cast<long>(mw) * icon->height, mask_pixels.end());
    }
    icon->mask.resize(static_cast<size_t>(icon->width) * static_cast<size_t>(icon->height));
    // Any colour other than black counts as background, which brings the mask down to the 0 and 1
    // that Icon keeps.
    for (size_t i = 0; i < icon->mask.size(); ++i) icon->mask[i] = mask_pixels[i] != 0 ? 1 : 0;
    return add_icon(std::move(icon));
}

// Builds temporary bitmaps from the bits and lets CreateIconIndirect make the icon. The bit arrays
// must hold height full rows in the CreateBitmap layout.
HICON CreateIcon(HINSTANCE, int width, int height, BYTE planes, BYTE bits_per_pixel, const BYTE* and_bits,
                 const BYTE* xor_bits) {
    if (and_bits == nullptr || xor_bits == nullptr) return nullptr;
    ICONINFO info{TRUE, 0, 0, nullptr, nullptr};
    if (bits_per_pixel == 1 && planes == 1) {
        // A monochrome icon: the mask and the image are one bitmap, mask on top.
        const size_t row = static_cast<size_t>((width + 15) / 16) * 2, half = row * static_cast<size_t>(height);
        // Rows are padded to whole 16-bit words: a width of 20 takes (20 + 15) / 16 * 2 = 4 bytes.
        // Joining the two halves gives the double-height mask that CreateIconIndirect expects when
        // there is no colour bitmap.
        std::vector<uint8_t> both(and_bits, and_bits + half);
        both.insert(both.end(), xor_bits, xor_bits + half);
        info.hbmMask = CreateBitmap(width, 2 * height, 1, 1, both.data());
    } else {
        info.hbmMask = CreateBitmap(width, height, 1, 1, and_bits);
        info.hbmColor = CreateBitmap(width, height, planes, bits_per_pixel, xor_bits);
        if (info.hbmColor == nullptr) {
            DeleteObject(info.hbmMask);
            return nullptr;
        }
    }
    // The icon has its own copy of the pixels, so the temporary bitmaps are deleted whether or not
    // it could be made.
    HICON icon = info.hbmMask != nullptr ? CreateIconIndirect(&info) : nullptr;
    DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    return icon;
}

// Makes two new bitmaps that the caller must delete; changing them does not affect the icon. Icon
// stores no hot spot, so the centre is reported: (16, 16) for a 32 x 32 icon.
BOOL GetIconInfo(HICON handle, ICONINFO* out) {
    const Icon* icon = icon_of(handle);
    if (icon == nullptr || out == nullptr) return FALSE;
    HBITMAP mask = CreateBitmap(icon->width, icon->height, 1, 1, nullptr);
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, icon->width, icon->height);
    DeleteDC(screen);
    Bitmap* m = gdi_of<Bitmap>(mask, Kind::bitmap);
    Bitmap* c = gdi_of<Bitmap>(colour, Kind::bitmap);
    // If only one bitmap could be made it is deleted again, so a failure leaves the caller nothing
    // to free.
    if (m == nullptr || c == nullptr) {
        if (mask != nullptr) DeleteObject(mask);
        if (colour != nullptr) DeleteObject(colour);
        return FALSE;
    }
    // Background becomes white and the rest black, which CreateIconIndirect reads back as the same
    // mask.
    for (size_t i = 0; i < icon->mask.size(); ++i) m->pixels[i] = icon->mask[i] != 0 ? kWhitePixel : 0;
    c->pixels = icon->colour;
    *out = ICONINFO{TRUE, static_cast<DWORD>(icon->width / 2), static_cast<DWORD>(icon->height / 2), mask, colour};
    return TRUE;
}

// With an instance the name is looked up among its resources. Without one it must be a number,
// taken as the id of a standard icon. Either way the standard size is asked for.
HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (name == nullptr) return nullptr;
    if (instance != nullptr) return icon_from_resource(instance, name, kStandardIconSize, kStandardIconSize);
    if (!IS_INTRESOURCE(name)) return nullptr;
    return standard_icon(static_cast<int>(reinterpret_cast<uintptr_t>(name)));
}

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags) {
    if (name == nullptr) return nullptr;
    // Bitmaps and cursors come only from resources, and the asked size plays no part in loading
    // them.
    if (type == IMAGE_BITMAP) return (flags & LR_LOADFROMFILE) ? nullptr : LoadBitmapA(instance, name);
    if (type == IMAGE_CURSOR) return (flags & LR_LOADFROMFILE) ? nullptr : LoadCursorA(instance, name);
    if (type != IMAGE_ICON) return nullptr;
    // Only sizes left at zero are filled in. Without the flag a zero width goes on to pick_entry,
    // which takes the first entry, and the image then keeps its stored size.
    if ((flags & LR_DEFAULTSIZE) != 0) {
        if (width == 0) width = kStandardIconSize;
        if (height == 0) height = kStandardIconSize;
    }
    // A numeric id cannot be a path, so it is refused here before it could be read as a string.
    if ((flags & LR_LOADFROMFILE) != 0) return IS_INTRESOURCE(name) ? nullptr : icon_from_file(name, width, height);
    // Standard icons come as the shared handle in the standard size, whatever width and height
    // say.
    if (instance == nullptr) return LoadIconA(nullptr, name);
    return icon_from_resource(instance, name, width, height);
}

// A size of zero or less keeps that dimension of the original. Types other than icon and bitmap
// answer null.
HANDLE CopyImage(HANDLE image, UINT type, int width, int height, UINT flags) {
    HANDLE copy = nullptr;
    if (type == IMAGE_ICON) {
        const Icon* from = icon_of(static_cast<HICON>(image));
        if (from == nullptr) return nullptr;
        // The copy's standard name stays empty, so even a copy of a standard icon can be destroyed
        // by its owner.
        auto icon = std::make_unique<Icon>();
        icon->width = width > 0 ? width : from->width;
        icon->height = height > 0 ? height : from->height;
        icon->colour = scaled(from->colour, from->width, from->height, icon->width, icon->height);
        icon->mask = scaled(from->mask, from->width, from->height, icon->width, icon->height);
        copy = add_icon(std::move(icon));
        // The original goes only after its pixels have been scaled into the copy, and from must
        // not be used past this point. A standard icon survives this, because DestroyIcon keeps
        // it.
        if ((flags & LR_COPYDELETEORG) != 0) DestroyIcon(static_cast<HICON>(image));
    } else if (type == IMAGE_BITMAP) {
        int w = 0, h = 0;
        std::vector<uint32_t> pixels;
        if (!read_bitmap(static_cast<HBITMAP>(image), &w, &h, &pixels)) return nullptr;
        const int cw = width > 0 ? width : w, ch = height > 0 ? height : h;
        HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        HBITMAP b = CreateCompatibleBitmap(screen, cw, ch);
        DeleteDC(screen);
        if (Bitmap* to = gdi_of<Bitmap>(b, Kind::bitmap)) to->pixels = scaled(pixels, w, h, cw, ch);
        copy = b;
        if ((flags & LR_COPYDELETEORG) != 0) DeleteObject(image);
    }
    return copy;
}

BOOL DestroyIcon(HICON icon) {
    Icon* i = icon_of(icon);
    if (i == nullptr) return FALSE;
    // Standard icons are shared by all who loaded them, so the call reports success but leaves
    // them in place.
    if (i->standard.empty()) world().user.remove(value_of(icon));
    return TRUE;
}

// The animation step and the brush are ignored. Without DI_MASK the background pixels are painted
// as well, in whatever colour the image holds there.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
    Icon* i = icon_of(icon);
    if (i == nullptr) return FALSE;
    // Zero means the icon's own size, not the system default; DrawIcon relies on this.
    if (width == 0) width = i->width;
    if (height == 0) height = i->height;
    draw_masked(dc, x, y, width, height, i->width, i->height, i->colour, (flags & DI_MASK) ? &i->mask : nullptr);
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

// Of the flags only ILC_MASK matters. The initial and growth counts are ignored, since the vectors
// grow as images are added.
HIMAGELIST ImageList_Create(int width, int height, UINT flags, int, int) {
    if (width <= 0 || height <= 0) return nullptr;
    auto list = std::make_unique<ImageList>();
    list->width = width;
    list->height = height;
    list->masked = (flags & ILC_MASK) != 0;
    return handle_of<HIMAGELIST>(world().image_lists.add(std::move(list)));
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    if (image_list_of(list) == nullptr) return FALSE;
    world().image_lists.remove(value_of(list));
    return TRUE;
}

namespace {
// Cuts a strip into images of the list's size, with masks from the mask
// bitmap (or none).
int add_strip(ImageList* l, const std::vector<uint32_t>& pixels, int width, int height,
              const std::vector<uint32_t>* mask) {
    // A strip lower than the list's images is refused. Extra rows at the bottom of a taller one
    // are ignored.
    if (height < l->height) return -1;
    const int first = static_cast<int>(l->images.size());
    // Only whole images are cut: a strip 100 wide with images of 32 gives three, at 0, 32 and 64,
    // and the last four columns are dropped.
    for (int n = 0; n + l->width <= width; n += l->width) {
        std::vector<uint32_t> image;
        std::vector<uint8_t> m;
        for (int y = 0; y < l->height; ++y)
            for (int x = 0; x < l->width; ++x) {
                // Rows are as long as the whole strip, not the image. In a strip 64 wide, pixel
                // (1, 2) of the second 32 wide image is at 2 * 64 + 32 + 1 = 161. The mask is read
                // at the same place and so must have the strip's size.
                const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(n + x);
                image.push_back(pixels[at]);
                m.push_back(mask != nullptr && (*mask)[at] != 0 ? 1 : 0);
            }
        l->images.push_back(std::move(image));
        l->masks.push_back(std::move(m));
    }
    // Answers the index of the first image added, or -1 when the strip was too narrow for even
    // one.
    return static_cast<int>(l->images.size()) > first ? first : -1;
}
}  // namespace

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    ImageList* l = image_list_of(list);
    int w = 0, h = 0, mw = 0, mh = 0;
    std::vector<uint32_t> pixels, mask_pixels;
    if (l == nullptr || !read_bitmap(image, &w, &h, &pixels)) return -1;
    // A mask that cannot be read or differs in size from the image is left out, and the images are
    // then stored as fully opaque.
    const bool has_mask = mask != nullptr && read_bitmap(mask, &mw, &mh, &mask_pixels) && mw == w && mh == h;
    return add_strip(l, pixels, w, h, has_mask ? &mask_pixels : nullptr);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask_colour) {
    ImageList* l = image_list_of(list);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    if (l == nullptr || !read_bitmap(image, &w, &h, &pixels)) return -1;
    // The colour's top byte is cleared before it is converted to the pixel format. The match is
    // exact, so a pixel even one step off the mask colour stays visible.
    const uint32_t key = pixel_of(mask_colour & 0xFFFFFF);
    std::vector<uint32_t> mask(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) mask[i] = pixels[i] == key ? 1 : 0;
    return add_strip(l, pixels, w, h, &mask);
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask) {
    ImageList* l = image_list_of(list);
    if (l == nullptr || index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
    // A scratch list of the same size lets add_strip do the cutting and checking. The real list is
    // touched only once that has worked, so a failure leaves the old image in place. From a wider
    // strip only the first image is used.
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
    ImageList* l = image_list_of(list);
    if (l == nullptr) return FALSE;
    // The index -1 empties the list, which keeps its handle and image size and can be filled
    // again.
    if (index == -1) {
        l->images.clear();
        l->masks.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
    // Later images move down by one: after removing index 1, the former image 2 is found at 1.
    // Image and mask must go together, or the following masks would belong to the wrong images.
    l->images.erase(l->images.begin() + index);
    l->masks.erase(l->masks.begin() + index);
    return TRUE;
}

// An unknown handle answers 0, the same as an empty list.
int ImageList_GetImageCount(HIMAGELIST list) {
    const ImageList* l = image_list_of(list);
    return l != nullptr ? static_cast<int>(l->images.size()) : 0;
}

// Either pointer may be null when only one of the sizes is wanted.
BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height) {
    const ImageList* l = image_list_of(list);
    if (l == nullptr) return FALSE;
    if (width != nullptr) *width = l->width;
    if (height != nullptr) *height = l->height;
    return TRUE;
}

// Draws at the list's own image size, though the mapping of the DC may still scale it. The style
// argument is ignored.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT) {
    ImageList* l = image_list_of(list);
    if (l == nullptr || index < 0 || index >= static_cast<int>(l->images.size())) return FALSE;
    // Masked pixels stay transparent whenever the list keeps masks.
    draw_masked(dc, x, y, l->width, l->height, l->width, l->height, l->images[static_cast<size_t>(index)],
                l->masked ? &l->masks[static_cast<size_t>(index)] : nullptr);
    return TRUE;
}

}  // extern "C"
