// Fuzz target: any image as a binary menu script, read by the menu-file reader
// into a fresh script.
#include <cstddef>
#include <cstdint>

#include "foundation/kvfile.h"
#include "fuzz/fuzz_support.h"
#include "interaction/menufile.h"
#include "interaction/menumgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::read_as_file(data, size, [](KvFile* file) {
        MenuScript* script = mnu_script_new("fuzz");
        if (script == nullptr) return;
        mnf_read(file, script);
        mnu_script_free(script);
    });
    return 0;
}
