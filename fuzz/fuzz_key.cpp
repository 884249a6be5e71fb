// Fuzz target: any image as a key file, loaded from memory as the runtime
// loads one, with a label looked up afterwards.
#include <cstddef>
#include <cstdint>

#include "foundation/keyfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (keyinit_memory(data, static_cast<long>(size)) == 0) key_label_find(0x10d);
    key_labels_free();
    return 0;
}
