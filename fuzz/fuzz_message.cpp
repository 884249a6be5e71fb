// Fuzz target: any image as a message file, loaded as the runtime loads it at
// start-up: the section "SM" into its class, then the sections without an id.
#include <cstddef>
#include <cstdint>

#include "foundation/kvfile.h"
#include "foundation/msgtable.h"
#include "fuzz/fuzz_support.h"
#include "sm_msgs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::read_as_file(data, size, [](KvFile* file) {
        if (msg_read_open_file("SM", 8, 0, file) == 0) sm_msgfind(SM_MSG_OF + 1);
        kv_file_seek(file, 0, 0);
        msg_read_open_file(nullptr, 0, 0, file);
    });
    sm_msgread(nullptr, 8, MSG_DELETE, nullptr);
    sm_msgread(nullptr, 0, MSG_DELETE, nullptr);
    return 0;
}
