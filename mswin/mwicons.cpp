// Icons by name, ".ico" files and window icons (see mwicons.h).
//
// An ".ico" file (all numbers little-endian):
//
//   offset  size  field
//   0       2     reserved
//   2       2     type (1: icons)
//   4       2     count of images (at least 1)
//   6       16    per image: width, height, colours, reserved (1 byte each),
//                 planes (2), bits per pixel (2), bytes of the image (4),
//                 offset of the image in the file (4)
//
// Only the first image is read. It is a BITMAPINFOHEADER (40 bytes or
// longer; its height counts the image and the mask together), the colour
// table, the image's rows and the AND mask's rows (1 bit per pixel), both
// bottom-up with rows padded to 32 bits. The mask is 1 where the background
// shows.
#include "mswin/mwicons.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "foundation/osfile.h"
#include "mswin/mwcontext.h"
#include "mswin/mwpicture.h"
#include "pi/piattrs.h"
#include "pi/piform.h"
#include "platform/littleendian.h"
#include "sm_alloc.h"

namespace {

constexpr size_t kFileHeader = 6;
constexpr size_t kDirectoryEntry = 16;
constexpr size_t kInfoHeader = 40;
constexpr uint16_t kTypeIcon = 1;
// Larger than any icon a directory can describe (256); keeps what a damaged
// header can make the display allocate small.
constexpr int64_t kMaxSide = 1024;

struct IconName {
    const char* name;
    int id;
};
constexpr IconName kIconNames[] = {
    {"IDI_APPLICATION", 32512}, {"IDI_ASTERISK", 32516}, {"IDI_ERROR", 32513},
    {"IDI_EXCLAMATION", 32515}, {"IDI_HAND", 32513},     {"IDI_INFORMATION", 32516},
    {"IDI_QUESTION", 32514},    {"IDI_WARNING", 32515},  {"IDI_WINLOGO", 32517},
};

bool fail(std::string* error, const char* why) {
    if (error != nullptr) *error = why;
    return false;
}

size_t icon_padded_row(int64_t width, int bits, int pad_bits) {
    return static_cast<size_t>((width * bits + pad_bits - 1) / pad_bits) * static_cast<size_t>(pad_bits / 8);
}

}  // namespace

bool mw_ico_parse(const uint8_t* bytes, size_t size, MwIcoImage* out, std::string* error) {
    if (bytes == nullptr || size < kFileHeader + kDirectoryEntry) return fail(error, "shorter than a header and one entry");
    if (le_get_u16(bytes, 2) != kTypeIcon) return fail(error, "not an icon file");
    if (le_get_u16(bytes, 4) == 0) return fail(error, "no images");
    const uint8_t* entry = bytes + kFileHeader;
    const size_t image_size = le_get_u32(entry, 8);
    const size_t offset = le_get_u32(entry, 12);
    if (offset > size || image_size > size - offset) return fail(error, "image outside the file");
    if (image_size < kInfoHeader) return fail(error, "image shorter than its header");
    const uint8_t* image = bytes + offset;

    const size_t header_size = le_get_u32(image, 0);
    if (header_size < kInfoHeader || header_size > image_size) return fail(error, "bad header size");
    const int64_t width = static_cast<int32_t>(le_get_u32(image, 4));
    const int64_t both_heights = static_cast<int32_t>(le_get_u32(image, 8));
    const int planes = le_get_u16(image, 12);
    const int bits = le_get_u16(image, 14);
    const uint32_t compression = le_get_u32(image, 16);
    const size_t used = le_get_u32(image, 32);
    if (width <= 0 || width > kMaxSide || both_heights < 2 || both_heights > 2 * kMaxSide)
        return fail(error, "bad size");
    const int64_t height = both_heights / 2;
    if (planes != 1) return fail(error, "bad plane count");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return fail(error, "bad bits per pixel");
    if (compression != 0) return fail(error, "compressed image");
    // The colour table: for up to 8 bits every colour unless fewer are
    // named; above, only the colours named (the display does not use them).
    const size_t all = bits <= 8 ? size_t{1} << bits : 256;
    if (used > all) return fail(error, "bad colour count");
    const size_t colours = bits <= 8 && used == 0 ? all : used;
    const size_t table = colours * 4;
    const size_t colour_row = icon_padded_row(width, bits, 32);
    const size_t mask_row = icon_padded_row(width, 1, 32);
    const size_t colour_bytes = colour_row * static_cast<size_t>(height);
    const size_t mask_bytes = mask_row * static_cast<size_t>(height);
    if (image_size - header_size < table || image_size - header_size - table < colour_bytes ||
        image_size - header_size - table - colour_bytes < mask_bytes)
        return fail(error, "image cut short");

    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->bit_count = bits;
    out->info.clear();
    le_append_u32(out->info, kInfoHeader);
    le_append_u32(out->info, static_cast<uint32_t>(width));
    le_append_u32(out->info, static_cast<uint32_t>(height));
    le_append_u16(out->info, 1);
    le_append_u16(out->info, static_cast<uint32_t>(bits));
    for (int k = 0; k < 4; ++k) le_append_u32(out->info, 0);  // compression, image size, resolution
    le_append_u32(out->info, bits <= 8 ? static_cast<uint32_t>(colours) : 0);
    le_append_u32(out->info, 0);
    // The display reads no table above 8 bits: only the table it reads is handed on.
    if (bits <= 8) out->info.insert(out->info.end(), image + header_size, image + header_size + table);
    const uint8_t* colour_bits = image + header_size + table;
    out->colour.assign(colour_bits, colour_bits + colour_bytes);
    // The mask, any size: bottom-up rows of 32-bit words become top-down rows
    // of 16-bit words.
    const uint8_t* mask_bits = colour_bits + colour_bytes;
    const size_t out_row = icon_padded_row(width, 1, 16);
    out->mask.assign(out_row * static_cast<size_t>(height), 0);
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* from = mask_bits + static_cast<size_t>(height - 1 - y) * mask_row;
        std::memcpy(out->mask.data() + static_cast<size_t>(y) * out_row, from, out_row);
    }
    return true;
}

HICON mw_icon_from_ico_bytes(const uint8_t* bytes, size_t size) {
    MwIcoImage image;
    if (!mw_ico_parse(bytes, size, &image, nullptr)) return nullptr;
    // The image becomes a bitmap of the display; its bits are the icon's colours.
    BITMAPINFOHEADER header{};
    header.biSize = kInfoHeader;
    header.biWidth = image.width;
    header.biHeight = image.height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(image.bit_count);
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP bitmap = CreateDIBitmap(display, &header, CBM_INIT, image.colour.data(),
                                    reinterpret_cast<const BITMAPINFO*>(image.info.data()), DIB_RGB_COLORS);
    if (display != nullptr) DeleteDC(display);
    if (bitmap == nullptr) return nullptr;
    HICON icon = nullptr;
    BITMAP shape{};
    if (GetObjectA(bitmap, sizeof shape, &shape) == static_cast<int>(sizeof shape) && shape.bmWidthBytes > 0) {
        std::vector<uint8_t> bits(static_cast<size_t>(shape.bmWidthBytes) * static_cast<size_t>(shape.bmHeight));
        const LONG got = GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
        if (got == static_cast<LONG>(bits.size()))
            icon = CreateIcon(mw_context().instance, image.width, image.height, static_cast<BYTE>(shape.bmPlanes),
                              static_cast<BYTE>(shape.bmBitsPixel), image.mask.data(), bits.data());
    }
    DeleteObject(bitmap);
    return icon;
}

HICON wc_icon_file_load(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    // The name, or the name with ".ico", as a file or on the search path,
    // else as a library member copied to a temporary file.
    int temporary = 0;
    char* path = mw_file_find(name, "ico", &temporary);
    if (path == nullptr) return nullptr;
    std::vector<uint8_t> bytes;
    const bool read = sys_read_whole(path, &bytes);
    if (temporary != 0) std::remove(path);
    sm_ffree(path);
    return read ? mw_icon_from_ico_bytes(bytes.data(), bytes.size()) : nullptr;
}

int wc_icon_id(const char* name) {
    if (name == nullptr) return 0;
    for (const IconName& n : kIconNames)
        if (std::strcmp(name, n.name) == 0) return n.id;
    return 0;
}

HICON wc_icon_load(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    if (HICON icon = mw_icon_load(name)) return icon;
    return wc_icon_file_load(name);
}

HICON wc_icon_by_name(const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    if (const int id = wc_icon_id(name); id != 0) return LoadIconA(nullptr, MAKEINTRESOURCE(id));
    return wc_icon_load(name);
}

HICON wc_form_icon_load(PiForm* form) {
    return form != nullptr ? wc_icon_by_name(pi_form_attr(form, PI_ATTR_Q_ICON)) : nullptr;
}

void wc_window_icon_set(HWND window, HICON icon, bool small) {
    if (window == nullptr || icon == nullptr) return;
    const int width = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
    const int height = GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON);
    auto* copy = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, width, height, 0));
    const LRESULT old = SendMessageA(window, WM_SETICON, small ? ICON_SMALL : ICON_BIG, reinterpret_cast<LPARAM>(copy));
    if (old != 0) DestroyIcon(reinterpret_cast<HICON>(old));
}
