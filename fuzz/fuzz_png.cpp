// Fuzz target: any bytes as a PNG file through the picture reader that the
// presentation driver and the report writer share. A picture it gives has
// every row it claims.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/pngimage.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = fuzz::image_on_disk("picture.png", data, size);
    PngImage* image = png_image_read((dir + "picture.png").c_str());
    if (image != nullptr) {
        if (image->channels != 3 && image->channels != 4) std::abort();
        const size_t bytes = static_cast<size_t>(image->width) * image->height * static_cast<size_t>(image->channels);
        // Every byte of the rows is there to read.
        volatile uint8_t sum = 0;
        for (size_t k = 0; k < bytes; k += 4096) sum = static_cast<uint8_t>(sum + image->pixels[k]);
        if (bytes > 0) sum = static_cast<uint8_t>(sum + image->pixels[bytes - 1]);
        png_image_free(image);
    }
    return 0;
}
