// PNG pictures through libpng; see pngimage.h.
//
// libpng takes its memory from the runtime's allocator, and every libpng
// error returns through its jump buffer to one clean-up that frees what was
// taken and closes the file.
#include "foundation/pngimage.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "foundation/alloc.h"
#include "foundation/bigendian.h"
#include "foundation/osfile.h"

namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// The most bytes deflate can give for one byte of its stream.
constexpr uint64_t kDeflateMostPerByte = 1032;

png_voidp png_alloc(png_structp, png_alloc_size_t size) { return mem_zalloc(size); }
void png_release(png_structp, png_voidp block) { sm_ffree(block); }

// What the reader holds while libpng may jump back to the clean-up. Kept in
// one struct reached through a pointer so that no local changed between
// setjmp and longjmp is read afterwards.
struct PngRead {
    std::FILE* file = nullptr;
    uint64_t file_size = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngImage* image = nullptr;
    png_bytep* rows = nullptr;
};

void png_read_cleanup(PngRead* r, bool keep_image) {
    if (r->png != nullptr) png_destroy_read_struct(&r->png, r->info != nullptr ? &r->info : nullptr, nullptr);
    sm_ffree(r->rows);
    r->rows = nullptr;
    if (r->file != nullptr) std::fclose(r->file);
    r->file = nullptr;
    if (!keep_image && r->image != nullptr) {
        sm_ffree(r->image->pixels);
        sm_ffree(r->image);
        r->image = nullptr;
    }
}

// Whether every chunk lies whole within the file, from after the signature to
// the end chunk: its length, type and checksum, and the data its length
// claims. libpng allocates a chunk's claimed length before reading it (for a
// text chunk even past the cap it is given, which it only warns about), so a
// chunk that claims more than the file holds is refused here, before libpng
// sees it. That holds for a chunk whose header is the file's last bytes too:
// a file that ends inside a chunk's first twelve bytes has no room for any
// data, whatever the length says. The refusal is a libpng error like any
// other damage, so its text reaches standard error too.
bool chunks_fit(std::FILE* file, uint64_t file_size) {
    constexpr uint64_t kChunkFrame = 12;  // length, type, checksum
    uint64_t at = sizeof kSignature;
    while (at < file_size) {
        uint8_t header[8];
        if (file_size - at < kChunkFrame || std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 ||
            std::fread(header, 1, sizeof header, file) != sizeof header) {
            return false;
        }
        const uint64_t length = be_get_u32(header, 0);
        if (length > file_size - at - kChunkFrame) return false;
        if (std::memcmp(header + 4, "IEND", 4) == 0) break;
        at += kChunkFrame + length;
    }
    return std::fseek(file, sizeof kSignature, SEEK_SET) == 0;
}

// The libpng calls; false when libpng reported an error.
bool png_read_body(PngRead* r) {
    if (setjmp(png_jmpbuf(r->png)) != 0) return false;
    png_init_io(r->png, r->file);
    // No chunk libpng inflates (texts, profiles) is larger than the file's
    // bytes can give.
    png_set_chunk_malloc_max(r->png, static_cast<png_alloc_size_t>(r->file_size * kDeflateMostPerByte + 4096));
    png_set_sig_bytes(r->png, sizeof kSignature);
    if (!chunks_fit(r->file, r->file_size)) png_error(r->png, "Chunk runs past the end of the file.");
    r->image = static_cast<PngImage*>(mem_zalloc(sizeof(PngImage)));
    r->info = png_create_info_struct(r->png);
    if (r->image == nullptr || r->info == nullptr) png_error(r->png, "Out of memory.");
    png_read_info(r->png, r->info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    png_get_IHDR(r->png, r->info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    // The rows are inflated from the file's own bytes, and deflate gives at
    // most 1032 bytes for one: a header that claims more rows than that (each
    // with its filter byte, and room for an interlaced image's passes) is
    // damaged, and its rows are never allocated.
    const uint64_t raw_row = png_get_rowbytes(r->png, r->info);
    if (static_cast<uint64_t>(height) * (raw_row + 1) > r->file_size * kDeflateMostPerByte + 8 * uint64_t{height}) {
        png_error(r->png, "Image larger than its file can hold.");
    }
    if (depth == 16) png_set_strip_16(r->png);
    if (colour == PNG_COLOR_TYPE_PALETTE || depth < 8 || png_get_valid(r->png, r->info, PNG_INFO_tRNS) != 0) {
        png_set_expand(r->png);
    }
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(r->png);
    png_color_16p background = nullptr;
    if (png_get_bKGD(r->png, r->info, &background) != 0 && background != nullptr) {
        png_set_background(r->png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
        r->image->has_background = 1;
        r->image->background[0] = static_cast<uint8_t>(background->red & 0xff);
        r->image->background[1] = static_cast<uint8_t>(background->green & 0xff);
        r->image->background[2] = static_cast<uint8_t>(background->blue & 0xff);
    }
    double gamma = 0;
    if (png_get_gAMA(r->png, r->info, &gamma) != 0) png_set_gamma(r->png, 2.2, gamma);
    // An interlaced file's passes are merged by libpng into whole rows; asked
    // for before the update, so that reading the image has nothing to warn of.
    png_set_interlace_handling(r->png);
    png_read_update_info(r->png, r->info);
    png_get_IHDR(r->png, r->info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    const int channels = png_get_channels(r->png, r->info);
    const size_t row_bytes = png_get_rowbytes(r->png, r->info);
    if (height == 0 || row_bytes > SIZE_MAX / height) png_error(r->png, "Image too large.");
    r->image->pixels = static_cast<uint8_t*>(mem_zalloc(row_bytes * height));
    r->rows = static_cast<png_bytep*>(mem_zalloc(sizeof(png_bytep) * height));
    if (r->image->pixels == nullptr || r->rows == nullptr) png_error(r->png, "Out of memory.");
    for (png_uint_32 i = 0; i < height; ++i) r->rows[i] = r->image->pixels + i * row_bytes;
    png_read_image(r->png, r->rows);
    png_read_end(r->png, nullptr);
    r->image->width = width;
    r->image->height = height;
    r->image->channels = channels;
    return true;
}

}  // namespace

PngImage* png_image_read(const char* path) {
    PngRead r;
    r.file = sys_fopen(path, SYS_FOPEN_RB);
    if (r.file == nullptr) return nullptr;
    if (std::fseek(r.file, 0, SEEK_END) == 0) {
        const long end = std::ftell(r.file);
        r.file_size = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    std::rewind(r.file);
    uint8_t signature[sizeof kSignature] = {};
    if (std::fread(signature, 1, sizeof signature, r.file) != sizeof signature ||
        std::memcmp(signature, kSignature, sizeof kSignature) != 0) {
        png_read_cleanup(&r, false);
        return nullptr;
    }
    r.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr, nullptr, png_alloc,
                                     png_release);
    if (r.png == nullptr) {
        png_read_cleanup(&r, false);
        return nullptr;
    }
    const bool ok = png_read_body(&r);
    PngImage* image = ok ? r.image : nullptr;
    png_read_cleanup(&r, ok);
    return image;
}

void png_image_free(PngImage* image) {
    if (image == nullptr) return;
    sm_ffree(image->pixels);
    sm_ffree(image);
}
