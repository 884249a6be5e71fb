// The text driver: reports as lines of characters for a file or a character
// printer, with the printer control strings of the device capability file.
#include <cstring>

#include "report/rwdriver.h"
#include "report/rwservice.h"

namespace {

constexpr const char* kTextDriver = "text";

int make_settings(RwDriverSettings** out) {
    auto* settings = static_cast<RwDriverSettings*>(rw_alloc(sizeof(RwDriverSettings)));
    if (settings == nullptr) return 0;
    settings->driver = rw_strndup(kTextDriver, -1);
    if (settings->driver == nullptr) {
        rw_free(settings);
        return 0;
    }
    settings->size = 16;
    settings->full_lines = -1;
    settings->feed_lines = -1;
    *out = settings;
    return 0;
}

int change_setting(const RwDriverSettingChange* change) {
    if (change == nullptr || change->settings == nullptr) return 0;
    if (change->selector == 1) {
        change->settings->full_lines = change->value;
    } else {
        change->settings->feed_lines = change->value;
    }
    return 0;
}

}  // namespace

int rw_text_driver(RwHandle, int op, void* arg) {
    switch (op) {
    case RW_DRV_SETTINGS_NEW: return make_settings(static_cast<RwDriverSettings**>(arg));
    case RW_DRV_SETTINGS_SET: return change_setting(static_cast<const RwDriverSettingChange*>(arg));
    case RW_DRV_CELL_LAYOUT:
    case RW_DRV_CONTINUOUS: return 1;
    case RW_DRV_OPEN: return 1;   // the text output itself follows
    default: return 0;
    }
}
