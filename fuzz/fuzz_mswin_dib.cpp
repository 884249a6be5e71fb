// Fuzz target: any bytes as a device-independent bitmap (the first 40 bytes
// and the colour table or masks up to the split byte's share as the header
// part, the rest as rows) through the Windows driver's conversion into RGB
// rows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mswin/mwprogapi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte says how many bytes after the header belong to the info part.
    const size_t info_size = std::min(size - 1, size_t{40} + data[0] * 4u);
    const MwDib dib{data + 1, info_size, data + 1 + info_size, size - 1 - info_size};
    int width = 0, height = 0;
    std::vector<uint8_t> rows;
    mw_dib_to_rgb_rows(dib, &width, &height, &rows);
    return 0;
}
