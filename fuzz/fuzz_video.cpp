// Fuzz target: any image as a video file, loaded over the parameters in force.
#include <cstddef>
#include <cstdint>

#include "foundation/kvfile.h"
#include "foundation/video.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::read_as_file(data, size, [](KvFile* file) { video_file_read(file); });
    return 0;
}
