// Fuzz target: any bytes as a dialog template, read by the reader the dialog
// manager makes dialogs from. A template read whole has every text and item
// within the bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dialogs/dialogs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ws::ParsedTemplate t;
    std::string error;
    if (ws::dlg_template_read(data, size, &t, &error)) {
        size_t total = t.title.size() + t.class_name.size() + t.face.size();
        for (const ws::TemplateItem& item : t.items) total += item.title.size() + item.class_name.size() + item.data.size();
        if (total > size * 2) __builtin_trap();  // texts can only come from the bytes
    }
    return 0;
}
