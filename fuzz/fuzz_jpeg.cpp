// Fuzz target: any bytes as a JPEG file through the driver's JPEG reading
// library, and a bitmap it gives reduced to 256 colours. A bitmap holds the
// rows its header gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/littleendian.h"
#include "winsys/testing.h"
#include "winsys/win32.h"

extern "C" void* ReadFileIntoDIB(const char* path);
extern "C" void* ReduceDIB(void* dib, int colours, int flag);

namespace {

void release(void* dib) {
    if (HGLOBAL block = GlobalHandle(dib)) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    winsys::reset();
    const std::string dir = fuzz::image_on_disk("picture.jpg", data, size);
    void* dib = ReadFileIntoDIB((dir + "picture.jpg").c_str());
    if (dib == nullptr) return 0;
    const auto* header = static_cast<const uint8_t*>(dib);
    const size_t width = le_get_u32(header, 4), height = le_get_u32(header, 8);
    const size_t row_bytes = (width * 3 + 3) / 4 * 4;
    if (GlobalSize(GlobalHandle(dib)) < 40 + row_bytes * height) std::abort();
    if (void* reduced = ReduceDIB(dib, 256, 0)) release(reduced);
    release(dib);
    return 0;
}
