// The driver's resources (see mwresources.h).
//
// An icon resource is a group (type 14) naming icon images (type 3) by
// number; a cursor likewise (types 12 and 1), each cursor image preceded by
// its hot spot. The group directories, all numbers little-endian:
//
//   offset  size  field
//   0       2     reserved
//   2       2     type (1 icons, 2 cursors)
//   4       2     count of images
//   6       14    per image: icons width, height, colours, reserved (1 byte
//                 each); cursors width and height (2 bytes each, the height
//                 counting image and mask); then planes (2), bits per pixel
//                 (2), bytes of the image (4), the image's number (2)
#include "mswin/mwresources.h"

#include "platform/littleendian.h"

namespace {

// Turns character pictures into the binary icon and cursor resources that Windows expects and adds
// them to the module's resources. mw_picture_read parses the text into an MwPicture,
// mw_picture_icon_image lays its pixels and mask out as a bitmap image, and group builds the
// one-entry directory that names this image by number. mw_resources_register runs these steps for
// the icon and then for the cursor; a picture that cannot be read is skipped without stopping the
// other.
constexpr WORD kIconImageId = 0x6F01;
constexpr WORD kCursorImageId = 0x6F02;
constexpr uint16_t kGroupIcons = 1;
constexpr uint16_t kGroupCursors = 2;
constexpr int kBitsPerPixel = 32;

// Letters are case-sensitive. The background's '.' is not among them, because mw_picture_read
// tests for it first.
bool colour_of(char c, uint32_t* out) {
    switch (c) {
        case 'K': *out = 0x000000; return true;
        case 'W': *out = 0xFFFFFF; return true;
        case 'B': *out = 0x000080; return true;
        case 'G': *out = 0xC0C0C0; return true;
        case 'R': *out = 0xC00000; return true;
        case 'Y': *out = 0xFFFF00; return true;
        default: return false;
    }
}

// The result is 20 bytes, 6 of header and 14 for the single image. An icon's width and height are
// cut to one byte each, which loses nothing because mw_picture_read refuses sizes above 255.
std::vector<uint8_t> group(uint16_t type, const MwPicture& p, size_t image_bytes, WORD id) {
    std::vector<uint8_t> out;
    le_append_u16(out, 0);
    le_append_u16(out, type);
    le_append_u16(out, 1);
    if (type == kGroupIcons) {
        out.insert(out.end(), {static_cast<uint8_t>(p.width), static_cast<uint8_t>(p.height), 0, 0});
    } else {
        le_append_u16(out, static_cast<uint32_t>(p.width));
        le_append_u16(out, static_cast<uint32_t>(2 * p.height));
    }
    le_append_u16(out, 1);
    le_append_u16(out, kBitsPerPixel);
    le_append_u32(out, static_cast<uint32_t>(image_bytes));
    le_append_u16(out, id);
    return out;
}

}  // namespace

// On false, out may hold a partly read picture, so callers must test the answer before using it.
bool mw_picture_read(std::string_view text, MwPicture* out) {
    *out = MwPicture{};
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line[0] == '#') continue;
        if (line.substr(0, 8) == "hotspot ") {
            int x = 0, y = 0;
            size_t at = 8;
            // Skips blanks, then reads decimal digits; a sign or a missing number fails, and so
            // does 256. Text after the second number is ignored.
            auto number = [&](int* v) {
                while (at < line.size() && line[at] == ' ') ++at;
                if (at >= line.size() || line[at] < '0' || line[at] > '9') return false;
                for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) *v = *v * 10 + (line[at] - '0');
                return *v < 256;
            };
            if (!number(&x) || !number(&y)) return false;
            out->hot_x = x;
            out->hot_y = y;
            continue;
        }
        // The first pixel row fixes the width that the later rows must match.
        if (out->height == 0) out->width = static_cast<int>(line.size());
        if (static_cast<int>(line.size()) != out->width || out->width > 255) return false;
        for (char c : line) {
            uint32_t colour = 0;
            const bool shows = c == '.';
            if (!shows && !colour_of(c, &colour)) return false;
            // A background pixel is stored as colour 0 with mask 1: the screen ANDed with 1 and
            // XORed with 0 stays as it was.
            out->pixels.push_back(colour);
            out->mask.push_back(shows ? 1 : 0);
        }
        ++out->height;
    }
    return out->width > 0 && out->height > 0 && out->height < 256;
}

std::vector<uint8_t> mw_picture_icon_image(const MwPicture& p) {
    std::vector<uint8_t> out;
    le_append_u32(out, 40);
    le_append_u32(out, static_cast<uint32_t>(p.width));
    // The header states twice the height because the colour rows and the mask rows follow each
    // other in one image.
    le_append_u32(out, static_cast<uint32_t>(2 * p.height));
    le_append_u16(out, 1);
    le_append_u16(out, kBitsPerPixel);
    for (int k = 0; k < 6; ++k) le_append_u32(out, 0);
    const auto at = [&](int x, int y) { return static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x); };
    for (int y = p.height - 1; y >= 0; --y)  // rows bottom-up
        for (int x = 0; x < p.width; ++x) le_append_u32(out, p.pixels[at(x, y)]);
    // Mask rows hold one bit per pixel, padded to 4 bytes: width 32 takes 4 bytes, width 33 takes
    // 8.
    const size_t mask_row = ((static_cast<size_t>(p.width) + 31) / 32) * 4;
    for (int y = p.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(mask_row, 0);
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        for (int x = 0; x < p.width; ++x)
            if (p.mask[at(x, y)] != 0) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

void mw_resources_register(HINSTANCE instance) {
    MwPicture picture;
    if (mw_picture_read(kMwIconPicture, &picture)) {
        const std::vector<uint8_t> image = mw_picture_icon_image(picture);
        winsys_resource_add(instance, RT_ICON, MAKEINTRESOURCE(kIconImageId), image.data(), image.size());
        const std::vector<uint8_t> dir = group(kGroupIcons, picture, image.size(), kIconImageId);
        winsys_resource_add(instance, RT_GROUP_ICON, "osticon", dir.data(), dir.size());
    }
    if (mw_picture_read(kMwHelpCursorPicture, &picture)) {
        std::vector<uint8_t> image;
        le_append_u16(image, static_cast<uint32_t>(picture.hot_x));
        le_append_u16(image, static_cast<uint32_t>(picture.hot_y));
        const std::vector<uint8_t> bits = mw_picture_icon_image(picture);
        image.insert(image.end(), bits.begin(), bits.end());
        winsys_resource_add(instance, RT_CURSOR, MAKEINTRESOURCE(kCursorImageId), image.data(), image.size());
        // The size given here includes the 4 bytes of the hot spot, since they are part of the
        // cursor's resource.
        const std::vector<uint8_t> dir = group(kGroupCursors, picture, image.size(), kCursorImageId);
        winsys_resource_add(instance, RT_GROUP_CURSOR, "osthelp", dir.data(), dir.size());
    }
}
