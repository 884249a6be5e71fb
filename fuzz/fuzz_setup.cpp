// Fuzz target: any image as a set-up file, read over the values already set.
#include <cstddef>
#include <cstdint>

#include "foundation/kvfile.h"
#include "foundation/setup.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::read_as_file(data, size, [](KvFile* file) { setup_file_read(file, true); });
    return 0;
}
