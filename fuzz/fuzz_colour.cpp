// Fuzz target: any image as a colour and font file.
#include <cstddef>
#include <cstdint>

#include "foundation/colorfile.h"
#include "foundation/kvfile.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::read_as_file(data, size, [](KvFile* file) { clr_font_file_read_open(file); });
    return 0;
}
