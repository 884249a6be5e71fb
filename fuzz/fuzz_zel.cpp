// Fuzz target: any image as a compiled Zel module, read by the module loader.
#include <cstddef>
#include <cstdint>

#include "foundation/kvfile.h"
#include "fuzz/fuzz_support.h"
#include "zel/zelmodule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::read_as_file(data, size, [](KvFile* file) {
        int debug_kind = 0;
        zel_module_read_compiled(file, &debug_kind);
        zel_proclist_free();
    });
    return 0;
}
