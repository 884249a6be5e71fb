// Device-independent bitmaps: the header (BITMAPINFOHEADER and its longer
// versions), the colour table, the masks and the bits, read byte by byte as
// little-endian fields.
//
//   offset  size  field
//   0       4     header size (40, 108 or 124)
//   4       4     width (> 0)
//   8       4     height (negative: rows top-down)
//   12      2     planes (1)
//   14      2     bits per pixel (1, 4, 8, 16, 24, 32)
//   16      4     compression (BI_RGB; BI_BITFIELDS at 16 and 32 bits)
//   32      4     colours used (0: all for 8 bits or fewer)
//   header  12    with BI_BITFIELDS and a 40-byte header: red, green, blue masks
//   then          the colour table, 4 bytes (blue, green, red, 0) per colour
//   then          the rows, each padded to 4 bytes
//
// When the header or the bits lie in a global memory block (a packed bitmap
// from the clipboard or a resource), every read is checked against the
// block's end; a bitmap that does not fit is refused, never read beyond.
#include <algorithm>
#include <cstring>

#include "draw/objects.h"
#include "platform/littleendian.h"

namespace ws {

namespace {

constexpr uint32_t kInfoHeader = 40;
constexpr uint32_t kV4Header = 108;
constexpr uint32_t kV5Header = 124;
// Stands for memory whose end is not known. As the largest size_t it passes the size comparisons
// without a special case.
constexpr size_t kUnbounded = static_cast<size_t>(-1);

using Dib = DibLayout;

uint32_t u32(const uint8_t* p) { return le_get_u32(p, 0); }
uint16_t u16(const uint8_t* p) { return le_get_u16(p, 0); }

// Reads the header and the colour table at info; available is how many bytes
// may be read there.
bool read_header(const uint8_t* info, size_t available, UINT usage, Dib* out) {
    // The shortest header must fit before its size field is read, and then the declared size must
    // fit too.
    if (info == nullptr || available < kInfoHeader) return false;
    const uint32_t size = u32(info);
    if (size != kInfoHeader && size != kV4Header && size != kV5Header) return false;
    if (available < size) return false;
    const int32_t width = static_cast<int32_t>(u32(info + 4));
    const int32_t height = static_cast<int32_t>(u32(info + 8));
    const int planes = u16(info + 12);
    const int bits = u16(info + 14);
    const uint32_t compression = u32(info + 16);
    const uint32_t used = u32(info + 32);
    // The lowest 32-bit height is refused because its positive counterpart does not exist and the
    // negation below would overflow.
    if (width <= 0 || height == 0 || height == INT32_MIN || planes != 1) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (compression != BI_RGB && !(compression == BI_BITFIELDS && (bits == 16 || bits == 32))) return false;
    // Multiplied in 64 bits, so a huge width and height cannot wrap to a small product and get
    // under the limit.
    if (static_cast<long long>(width) * std::abs(static_cast<long long>(height)) > kMaxBitmapPixels) return false;
    out->width = width;
    out->height = height < 0 ? -height : height;
    out->top_down = height < 0;
    out->bits = bits;
    // Rows are rounded up to whole 32-bit units. Five pixels at 24 bits are 120 bits, so (120 +
    // 31) / 32 * 4 gives 16 bytes.
    out->stride = ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32) * 4;
    size_t at = size;
    if (compression == BI_BITFIELDS) {
        const uint8_t* m = info + 40;  // inside a longer header, else just after it
        if (size == kInfoHeader) {
            // After a short header the masks are extra bytes that push the colour table back by
            // 12. In the longer headers they lie within the size already checked.
            if (available < at + 12) return false;
            at += 12;
        }
        for (int i = 0; i < 3; ++i) out->masks[i] = u32(m + 4 * i);
    } else if (bits == 16) {
        // Without masks, 16-bit pixels hold five bits for each channel, with the top bit unused.
        out->masks[0] = 0x7C00;
        out->masks[1] = 0x03E0;
        out->masks[2] = 0x001F;
    } else if (bits == 32) {
        out->masks[0] = 0xFF0000;
        out->masks[1] = 0x00FF00;
        out->masks[2] = 0x0000FF;
    }
    size_t count = 0;
    if (bits <= 8) {
        const size_t all = size_t{1} << bits;
        // More colours than the depth can index are refused. At 4 bits a count of 0 means all 16
        // and 17 fails.
        if (used > all) return false;
        count = used != 0 ? used : all;
    }
    // With DIB_PAL_COLORS the table holds 16-bit palette indexes in place of 4-byte colours.
    const size_t entry = usage == DIB_PAL_COLORS ? 2 : 4;
    // The first test keeps the subtraction from wrapping, and dividing the space left avoids a
    // product that could overflow.
    if (available < at || (available - at) / entry < count) return false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* c = info + at + i * entry;
        // Palette indexes draw black until palettes hold colours.
        out->colours.push_back(usage == DIB_PAL_COLORS ? 0 : (static_cast<uint32_t>(c[2]) << 16) | (c[1] << 8) | c[0]);
    }
    // Where the bits begin in a packed bitmap. It never exceeds available, so callers can subtract
    // it from their size.
    out->header_bytes = at + count * entry;
    return true;
}

// Takes one channel out of a pixel and scales it to 0 to 255, rounding to nearest. For 0x4000
// under mask 0x7C00 the value is 16 of 31, and (16 * 255 + 15) / 31 gives 132.
uint8_t channel(uint32_t value, uint32_t mask) {
    // A zero mask has no lowest set bit for the loop below to find.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const uint32_t max = mask >> shift;
    const uint32_t v = (value & mask) >> shift;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

// Decodes rows [first, first + count) in the bitmap's own row order, which
// bits holds, into pixels: a band of count rows, its top row first, that is
// the picture's rows from *band_top on. Only the rows given take memory,
// whatever height the header declares.
bool decode_rows(const Dib& dib, const uint8_t* bits, size_t available, int first, int count,
                 std::vector<uint32_t>* pixels, int* band_top = nullptr) {
    // Written as a subtraction so that first + count cannot overflow. A count above the height
    // makes the right side negative, and any first is then refused.
    if (bits == nullptr || first < 0 || count < 0 || first > dib.height - count) return false;
    // Dividing by the stride, which is at least 4, tells whether count rows fit without forming a
    // product.
    if (available != kUnbounded && available / dib.stride < static_cast<size_t>(count)) return false;
    // In a bottom-up bitmap the first stored rows are the lowest. With height 10, first 0 and
    // count 3 the band is the picture's rows 7 to 9, so top is 7.
    const int top = dib.top_down ? first : dib.height - first - count;
    if (band_top != nullptr) *band_top = top;
    pixels->assign(static_cast<size_t>(dib.width) * static_cast<size_t>(count), 0);
    for (int r = 0; r < count; ++r) {
        const int stored = first + r;
        // The picture's row, made relative to the band. In the same example stored row 0 goes to
        // band row 2 and stored row 2 to band row 0.
        const int row = (dib.top_down ? stored : dib.height - 1 - stored) - top;
        // Input is counted from the start of bits by r, not by stored, because bits holds just the
        // band.
        const uint8_t* in = bits + static_cast<size_t>(r) * dib.stride;
        uint32_t* out = pixels->data() + static_cast<size_t>(row) * static_cast<size_t>(dib.width);
        for (int x = 0; x < dib.width; ++x) {
            uint32_t p = 0;
            switch (dib.bits) {
                case 1: case 4: case 8: {
                    const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(dib.bits);
                    // The leftmost pixel sits in the highest bits of a byte. At 4 bits, pixel 2
                    // starts at bit 8 and is shifted by 4, while pixel 3 starts at bit 12 and is
                    // shifted by 0.
                    const unsigned shift = 8 - dib.bits - static_cast<unsigned>(bit % 8);
                    const unsigned index = (in[bit / 8] >> shift) & ((1u << dib.bits) - 1);
                    // A table may be shorter than the depth allows, so an index beyond it draws
                    // black.
                    p = index < dib.colours.size() ? dib.colours[index] : 0;
                    break;
                }
                case 16: {
                    const uint32_t v = u16(in + 2 * x);
                    p = (channel(v, dib.masks[0]) << 16) | (channel(v, dib.masks[1]) << 8) | channel(v, dib.masks[2]);
                    break;
                }
                case 24:
                    p = (static_cast<uint32_t>(in[3 * x + 2]) << 16) | (in[3 * x + 1] << 8) | in[3 * x];
                    break;
                default: {
                    const uint32_t v = u32(in + 4 * x);
                    p = (channel(v, dib.masks[0]) << 16) | (channel(v, dib.masks[1]) << 8) | channel(v, dib.masks[2]);
                    break;
                }
            }
            out[x] = p;
        }
    }
    return true;
}

// The value of one channel (0 to 255) under a mask.
uint32_t unchannel(uint32_t value, uint32_t mask) {
    // Reverses channel, again rounding to nearest: 132 under mask 0x7C00 is (132 * 31 + 127) / 255
    // = 16, shifted back to 0x4000. A zero mask contributes no bits and must not reach the loop.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const uint32_t max = mask >> shift;
    return ((value * max + 127) / 255) << shift;
}

// The colour-table entry nearest a pixel: least sum of squared channel
// differences, the lower index on a tie.
unsigned nearest_colour(const std::vector<uint32_t>& colours, uint32_t p) {
    unsigned best = 0;
    // A negative distance means no entry has been looked at yet, so the first is taken whatever
    // its distance. An empty table gives index 0.
    long long best_distance = -1;
    for (size_t i = 0; i < colours.size(); ++i) {
        long long distance = 0;
        for (int shift : {16, 8, 0}) {
            const long long d = static_cast<long long>((p >> shift) & 0xFF) - ((colours[i] >> shift) & 0xFF);
            distance += d * d;
        }
        if (best_distance < 0 || distance < best_distance) {
            best_distance = distance;
            best = static_cast<unsigned>(i);
        }
    }
    return best;
}

// Encodes pixels (top row first) as the rows of a bitmap's layout, in its
// own row order.
void encode_rows(const Dib& dib, const std::vector<uint32_t>& pixels, uint8_t* bits) {
    // Writes every row of the layout, so pixels must hold width times height values and bits must
    // have room for stride times height bytes.
    for (int stored = 0; stored < dib.height; ++stored) {
        const int row = dib.top_down ? stored : dib.height - 1 - stored;
        uint8_t* out = bits + static_cast<size_t>(stored) * dib.stride;
        // Clearing the row sets the padding to zero and is needed by the packed depths, which add
        // their indexes with an or.
        std::memset(out, 0, dib.stride);
        const uint32_t* in = pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(dib.width);
        for (int x = 0; x < dib.width; ++x) {
            const uint32_t p = in[x];
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            switch (dib.bits) {
                case 1: case 4: case 8: {
                    const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(dib.bits);
                    const unsigned shift = 8 - dib.bits - static_cast<unsigned>(bit % 8);
                    // The index fits the pixel's bits because read_header limits the table to what
                    // the depth can address. Several pixels share a byte, hence the or.
                    out[bit / 8] = static_cast<uint8_t>(out[bit / 8] | (nearest_colour(dib.colours, p) << shift));
                    break;
                }
                case 16: {
                    const uint32_t v = unchannel(r, dib.masks[0]) | unchannel(g, dib.masks[1]) | unchannel(b, dib.masks[2]);
                    le_put_u16(out, 2 * static_cast<size_t>(x), v);
                    break;
                }
                case 24:
                    out[3 * x] = static_cast<uint8_t>(b);
                    out[3 * x + 1] = static_cast<uint8_t>(g);
                    out[3 * x + 2] = static_cast<uint8_t>(r);
                    break;
                default:
                    le_put_u32(out, 4 * static_cast<size_t>(x),
                               unchannel(r, dib.masks[0]) | unchannel(g, dib.masks[1]) | unchannel(b, dib.masks[2]));
                    break;
            }
        }
    }
}

// Gives the bytes left from p to the end of its global block, or kUnbounded when p lies in no
// known block.
size_t bounds_of(const void* p) {
    size_t available = 0;
    return global_bounds(p, &available) ? available : kUnbounded;
}

// Reads the rows [first, first + count) of a bitmap given as a header and
// separate bits, as decode_rows gives them.
bool read_dib(const BITMAPINFO* info, const void* bits, UINT usage, int first, int count, Dib* dib,
              std::vector<uint32_t>* pixels, int* band_top) {
    const auto* header = reinterpret_cast<const uint8_t*>(info);
    if (!read_header(header, bounds_of(header), usage, dib)) return false;
    // Header and bits are bounded separately, since they may lie in different blocks. The decoding
    // needs the layout that read_header has just filled in.
    return decode_rows(*dib, static_cast<const uint8_t*>(bits), bounds_of(bits), first, count, pixels, band_top);
}

// The target borrows the vector's storage: the vector must live as long as the target is used and
// must not be resized meanwhile.
Target pixels_target(std::vector<uint32_t>& pixels, int width, int height) {
    Target t;
    t.pixels = pixels.data();
    t.width = width;
    t.height = height;
    return t;
}

// Goes through a display context because CreateCompatibleBitmap would give a monochrome bitmap for
// a fresh memory context.
HBITMAP make_colour_bitmap(int width, int height) {
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, width, height);
    DeleteDC(screen);
    return b;
}

// The check-box images: unchecked, checked, pushed, pushed and checked.
constexpr int kCheckBox = kCheckBoxSize;

// Draws the images side by side in one strip, each kCheckBox pixels square. The frame is shadow on
// the left and top, highlight on the right and bottom, with a black line inside the left and top.
HBITMAP check_boxes() {
    HBITMAP h = make_colour_bitmap(4 * kCheckBox, kCheckBox);
    Bitmap* b = gdi_of<Bitmap>(h, Kind::bitmap);
    const uint32_t shadow = pixel_of(GetSysColor(COLOR_BTNSHADOW)), light = pixel_of(GetSysColor(COLOR_BTNHIGHLIGHT));
    const uint32_t face = pixel_of(GetSysColor(COLOR_BTNFACE)), ink = pixel_of(GetSysColor(COLOR_WINDOWTEXT));
    const uint32_t window = pixel_of(GetSysColor(COLOR_WINDOW));
    for (int box = 0; box < 4; ++box) {
        // The low bit of the box number means checked and the next one pushed, so box 3 is both.
        const bool checked = box % 2 == 1, pushed = box >= 2;
        for (int y = 0; y < kCheckBox; ++y)
            for (int x = 0; x < kCheckBox; ++x) {
                uint32_t p = pushed ? face : window;
                // The order settles the corners: the shadow edge is tested first, so it keeps the
                // top right and bottom left pixels.
                if (x == 0 || y == 0) p = shadow;
                else if (x == kCheckBox - 1 || y == kCheckBox - 1) p = light;
                else if (x == 1 || y == 1) p = 0;
                // The check mark: a short and a long stroke.
                const int cx = x - 3, cy = y - 3;
                // Both strokes are three pixels thick within a 7 x 7 area. The short one falls
                // over columns 0 to 2, the long one rises over columns 2 to 6, and they meet in
                // column 2 at rows 4 to 6.
                if (checked && cx >= 0 && cx < 7 && cy >= 0 && cy < 7 &&
                    ((cx < 3 && cy >= cx + 2 && cy <= cx + 4) || (cx >= 2 && cy >= 6 - cx && cy <= 8 - cx)))
                    p = ink;
                b->pixels[static_cast<size_t>(y) * static_cast<size_t>(b->width) + static_cast<size_t>(box * kCheckBox + x)] = p;
            }
    }
    return h;
}

}  // namespace

// Reads a header with its bits directly behind it, giving the pixels top row first. The size and
// the pixels come from the same header, and width and height are set only on success.
bool read_packed_bitmap(const uint8_t* bytes, size_t size, int* width, int* height, std::vector<uint32_t>* pixels) {
    Dib dib;
    if (!read_header(bytes, size, DIB_RGB_COLORS, &dib)) return false;
    if (!decode_rows(dib, bytes + dib.header_bytes, size - dib.header_bytes, 0, dib.height, pixels)) return false;
    *width = dib.width;
    *height = dib.height;
    return true;
}

bool read_icon_image(const uint8_t* bytes, size_t size, int* width, int* height, std::vector<uint32_t>* colour,
                     std::vector<uint8_t>* mask) {
    Dib dib;
    if (!read_header(bytes, size, DIB_RGB_COLORS, &dib)) return false;
    // The header's height counts the image and the mask.
    if (dib.height % 2 != 0) return false;
    // Halved before any decoding, so that just the colour image is read. A 32 x 64 header
    // describes a 32 x 32 image followed by a mask of the same size.
    dib.height /= 2;
    const size_t image_bytes = dib.stride * static_cast<size_t>(dib.height);
    // Checked here so that the subtraction for the mask's share below cannot wrap. A 32 x 32 image
    // at 4 bits takes 16 * 32 = 512 bytes, and its mask 4 * 32 = 128 more.
    if (size - dib.header_bytes < image_bytes) return false;
    if (!decode_rows(dib, bytes + dib.header_bytes, image_bytes, 0, dib.height, colour)) return false;
    // The mask has no header of its own, so its layout is made up here: one bit a pixel, the
    // image's size and row order, and rows padded to 4 bytes.
    Dib and_mask;
    and_mask.width = dib.width;
    and_mask.height = dib.height;
    and_mask.top_down = dib.top_down;
    and_mask.bits = 1;
    // Bit 0 decodes to 0 and bit 1 to white, which lets the loop below turn any nonzero pixel back
    // into a 1.
    and_mask.colours = {0, kWhitePixel};
    and_mask.stride = ((static_cast<size_t>(dib.width) + 31) / 32) * 4;
    std::vector<uint32_t> mask_pixels;
    const size_t at = dib.header_bytes + image_bytes;
    if (!decode_rows(and_mask, bytes + at, size - at, 0, dib.height, &mask_pixels)) return false;
    mask->resize(mask_pixels.size());
    for (size_t i = 0; i < mask_pixels.size(); ++i) (*mask)[i] = mask_pixels[i] != 0 ? 1 : 0;
    *width = dib.width;
    *height = dib.height;
    return true;
}

// A section has two copies of its picture: the bits the program writes through its pointer, and
// the pixels that drawing uses. This refreshes the pixels from the bits and belongs before the
// pixels are read or partly changed. It does nothing for a bitmap without a section.
void section_pull(Bitmap* b) {
    if (b == nullptr || !b->section) return;
    const DibSection& s = *b->section;
    decode_rows(s.layout, s.bits.data(), s.bits.size(), 0, s.layout.height, &b->pixels);
}

// The other direction: writes the pixels into the section's bits after they change. Without it the
// next section_pull would bring back the old picture. At lower depths colours are reduced to what
// the layout can hold, so a later pull may give slightly different pixels.
void section_push(HBITMAP h) {
    if (h == nullptr) return;
    Bitmap* b = gdi_of<Bitmap>(h, Kind::bitmap);
    if (b == nullptr || !b->section) return;
    encode_rows(b->section->layout, b->pixels, b->section->bits.data());
}

}  // namespace ws

using namespace ws;

extern "C" {

int StretchDIBits(HDC dc, int x, int y, int width, int height, int sx, int sy, int swidth, int sheight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    Target d;
    Dib dib;
    std::vector<uint32_t> pixels;
    if (!dc_target(dc, &d) || info == nullptr) return 0;
    const auto* header = reinterpret_cast<const uint8_t*>(info);
    if (!read_header(header, bounds_of(header), usage, &dib)) return 0;
    if (!decode_rows(dib, static_cast<const uint8_t*>(bits), bounds_of(bits), 0, dib.height, &pixels)) return 0;
    // The source rectangle's corner is its lower left for a bottom-up bitmap.
    const int top = dib.top_down ? sy : dib.height - sy - sheight;
    // The source borrows the decoded pixels, which stay alive until the blit below is done.
    Target s = pixels_target(pixels, dib.width, dib.height);
    // Both corners are converted, so the destination's size follows the context's mapping as well
    // as its position.
    const RECT to = rect_to_dp(d.dc, {x, y, x + width, y + height});
    // The operation's index is the third byte of rop: SRCCOPY, 0x00CC0020, gives 0xCC.
    blit_target(d, to.left, to.top, to.right - to.left, to.bottom - to.top, s, sx, top, swidth, sheight,
                (rop >> 16) & 0xFF);
    return height;
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sx, int sy, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
    Target d;
    Dib dib;
    std::vector<uint32_t> pixels;
    if (!dc_target(dc, &d) || info == nullptr) return 0;
    const auto* header = reinterpret_cast<const uint8_t*>(info);
    if (!read_header(header, bounds_of(header), usage, &dib)) return 0;
    // Only the scan lines given are drawn: the source is their band, and the
    // parts of the rectangle outside it are left as they were.
    int band_top = 0;
    // Counts too large for an int turn negative in the conversion, and decode_rows refuses those.
    if (!decode_rows(dib, static_cast<const uint8_t*>(bits), bounds_of(bits), static_cast<int>(start),
                     static_cast<int>(lines), &pixels, &band_top))
        return 0;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const int top = dib.top_down ? sy : dib.height - sy - h;
    Target s = pixels_target(pixels, dib.width, static_cast<int>(lines));
    // Only the corner is converted; the width and height are used as device pixels, unscaled.
    const POINT at = lp_to_dp(d.dc, {x, y});
    // The source row is counted from the band's top. With a bottom-up bitmap of 100 rows drawn
    // whole and its first 10 lines given, top is 0 and band_top 90, so the source starts at -90
    // and the band lands on the last 10 rows of the rectangle.
    blit_target(d, at.x, at.y, w, h, s, sx, top - band_top, w, h, 0xCC);
    return static_cast<int>(lines);
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    Bitmap* b = gdi_of<Bitmap>(bitmap, Kind::bitmap);
    Dib dib;
    std::vector<uint32_t> pixels;
    if (b == nullptr || info == nullptr) return 0;
    int band_top = 0;
    if (!read_dib(info, bits, usage, static_cast<int>(start), static_cast<int>(lines), &dib, &pixels, &band_top))
        return 0;
    // Rows outside the band are written back by section_push as well, so they must first hold what
    // the program last put in the section.
    section_pull(b);
    // The scan lines given replace the bitmap's rows they stand for; the
    // other rows keep what they hold.
    const int band_end = std::min(b->height, band_top + static_cast<int>(lines));
    for (int y = band_top; y < band_end; ++y)
        for (int x = 0; x < std::min(b->width, dib.width); ++x) {
            const size_t from = static_cast<size_t>(y - band_top) * static_cast<size_t>(dib.width) + static_cast<size_t>(x);
            const uint32_t p = pixels[from];
            // A monochrome bitmap takes each colour reduced by to_mono.
            b->pixels[static_cast<size_t>(y) * static_cast<size_t>(b->width) + static_cast<size_t>(x)] = b->mono ? to_mono(p) : p;
        }
    section_push(bitmap);
    return static_cast<int>(lines);
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT) {
    Bitmap* b = gdi_of<Bitmap>(bitmap, Kind::bitmap);
    if (b == nullptr || info == nullptr) return 0;
    section_pull(b);
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < kInfoHeader) return 0;
    // With no buffer or no depth the call is a question: the header is filled in and no pixels are
    // copied.
    if (bits == nullptr || h.biBitCount == 0) {
        // Describes the bitmap: 32 bits a pixel, bottom-up.
        h.biWidth = b->width;
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(b->width) * static_cast<DWORD>(b->height) * 4;
        h.biClrUsed = 0;
        return b->height;
    }
    if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB) return 0;
    // The sign of the height in the caller's header picks the row order of the output.
    const bool top_down = h.biHeight < 0;
    const size_t stride = ((static_cast<size_t>(b->width) * h.biBitCount + 31) / 32) * 4;
    auto* out = static_cast<uint8_t*>(bits);
    // Scan lines past the bitmap's last row are left out, so the result can be less than the lines
    // asked for. A start beyond the end copies nothing and gives 0.
    const UINT last = std::min<UINT>(start + lines, static_cast<UINT>(b->height));
    UINT done = 0;
    for (UINT scan = start; scan < last; ++scan, ++done) {
        // Scan 0 is the bottom row unless the output is top-down: in a bitmap 10 rows high, scan 2
        // is row 7.
        const int row = top_down ? static_cast<int>(scan) : b->height - 1 - static_cast<int>(scan);
        // Output starts at the beginning of the buffer whatever start is, as done counts from 0.
        uint8_t* o = out + static_cast<size_t>(done) * stride;
        std::memset(o, 0, stride);
        for (int x = 0; x < b->width; ++x) {
            const uint32_t p = b->pixels[static_cast<size_t>(row) * static_cast<size_t>(b->width) + static_cast<size_t>(x)];
            // At 32 bits the fourth byte keeps the zero from the clearing above.
            uint8_t* q = o + static_cast<size_t>(x) * (h.biBitCount / 8);
            q[0] = static_cast<uint8_t>(p & 0xFF);
            q[1] = static_cast<uint8_t>((p >> 8) & 0xFF);
            q[2] = static_cast<uint8_t>((p >> 16) & 0xFF);
        }
    }
    return static_cast<int>(done);
}

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
    if (header == nullptr || header->biWidth <= 0 || header->biHeight == 0) return nullptr;
    // The sign can be dropped because a bitmap's pixels are kept top row first; SetDIBits takes
    // the row order from info's own header.
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    HBITMAP b = make_colour_bitmap(header->biWidth, height);
    // Without CBM_INIT, or without a description of the bits, the bitmap stays black.
    if (b != nullptr && (init & CBM_INIT) && info != nullptr) {
        // Bits that cannot be read make the whole call fail, and the bitmap just made is deleted
        // so that it does not leak.
        if (SetDIBits(nullptr, b, 0, static_cast<UINT>(height), bits, info, usage) == 0) {
            DeleteObject(b);
            return nullptr;
        }
    }
    return b;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
    // Cleared first, so that every failure below leaves the caller with a null pointer.
    if (bits != nullptr) *bits = nullptr;
    // Bits in a file mapping are not kept: the layer has no mapped files.
    if (info == nullptr || section != nullptr || offset != 0) return nullptr;
    const auto* header = reinterpret_cast<const uint8_t*>(info);
    Dib dib;
    if (!read_header(header, bounds_of(header), usage, &dib)) return nullptr;
    HBITMAP h = make_colour_bitmap(dib.width, dib.height);
    Bitmap* b = gdi_of<Bitmap>(h, Kind::bitmap);
    if (b == nullptr) return nullptr;
    b->section = std::make_unique<DibSection>();
    // The layout is moved away here, so the lines below read it from the section and no longer
    // from dib.
    b->section->layout = std::move(dib);
    b->section->bits.assign(b->section->layout.stride * static_cast<size_t>(b->section->layout.height), 0);
    // Zero bits are not always black: with a colour table they mean entry 0. The pull makes the
    // pixels agree with the bits from the start.
    section_pull(b);
    // The program keeps this pointer and writes through it, so the vector must not be resized
    // while the bitmap exists.
    if (bits != nullptr) *bits = b->section->bits.data();
    return h;
}

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    if (name == nullptr) return nullptr;
    // Without an instance the name is a number for a system bitmap, compared as an integer and
    // never read as a string. Only OBM_CHECK is provided, drawn anew on each call.
    if (instance == nullptr) {
        return reinterpret_cast<uintptr_t>(name) == static_cast<uintptr_t>(OBM_CHECK) ? check_boxes() : nullptr;
    }
    HRSRC res = FindResourceA(instance, name, RT_BITMAP);
    if (res == nullptr) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(instance, res)));
    const size_t size = SizeofResource(instance, res);
    // The resource's size bounds the reading, and a null pointer from a failed load is refused by
    // read_header.
    return bitmap_from_packed(bytes, size);
}

}  // extern "C"

namespace ws {

// Makes an ordinary colour bitmap, without a section, from a packed one. Data that cannot be read
// gives null before any bitmap is made.
HBITMAP bitmap_from_packed(const uint8_t* bytes, size_t size) {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    if (!read_packed_bitmap(bytes, size, &width, &height, &pixels)) return nullptr;
    HBITMAP h = make_colour_bitmap(width, height);
    Bitmap* b = gdi_of<Bitmap>(h, Kind::bitmap);
    if (b == nullptr) return nullptr;
    // The decoded pixels replace the bitmap's own. They fit because both are width times height
    // values, top row first.
    b->pixels = std::move(pixels);
    return h;
}

}  // namespace ws
