// Fuzz target: any bytes as a device capability file. The device must read
// every entry within its record, or refuse the file with a message, without
// reading out of bounds or leaking, whatever the tags and lengths say.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/msgdisplay.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"

namespace {

// A driver that opens and outputs nothing.
int quiet_driver(RwHandle, int op, void* arg) {
    if (op == RW_DRV_OPEN || op == RW_DRV_CLOSE) *static_cast<void**>(arg) = nullptr;
    return 0;
}

int swallow(const char*, int) { return 1; }

bool ready() {
    msg_set_intercept(swallow);
    rw_drivers_init();
    rw_driver_register("quiet", quiet_driver);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = ready();
    (void)once;
    const std::string path = "fuzz_rwdevicecap.cap";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const RwHandle device = rw_device_open_named("quiet", nullptr, nullptr, 0, nullptr, nullptr, path.c_str());
    if (device != 0) {
        for (const int code : {int{RW_DQ_INIT_LENGTH}, int{RW_DQ_BUFFER_SIZE}, RW_DQ_BOX_LENGTH_FIRST + 11}) {
            volatile int sink = rw_device_query(device, code, nullptr);
            (void)sink;
        }
        rw_device_close(device);
    }
    std::remove(path.c_str());
    return 0;
}
