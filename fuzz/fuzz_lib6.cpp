// Fuzz target: any image as a library file in format 6 (either layout), opened
// in memory as the runtime opens a memory library, with every walk the runtime
// makes over it (fuzz::walk_library).
#include <cstddef>
#include <cstdint>

#include "foundation/lib6.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (kv_lib6_register(), true);
    (void)registered;
    fuzz::walk_library(data, size);
    return 0;
}
