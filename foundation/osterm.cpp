// The screen manager's character output through the output filter and device hooks.
#include "foundation/osterm.h"

#include "foundation/oshooks.h"
#include "screens/scrimage.h"

namespace {
constexpr int kWriteChar = 2;
constexpr int kFlush = 3;
}  // namespace

void dev_putc(int c) {
    // Screens loaded without display (local data blocks) suspend the output.
    if (scr_display_suspended()) return;
    if (os_hooks.output_filter != nullptr && os_hooks.output_filter(kWriteChar, c, nullptr) == 0) return;
    if (os_hooks.device != nullptr) os_hooks.device(kWriteChar, c, nullptr);
}

void dev_putc_filtered(int c) {
    if (os_hooks.char_output != nullptr) {
        char ch = static_cast<char>(c);
        if (os_hooks.char_output(-1, &ch) != 0) return;
    }
    dev_putc(c);
}

void dev_puts(const char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text) dev_putc(static_cast<unsigned char>(*text));
}

void dev_flush() {
    if (os_hooks.output_filter != nullptr) os_hooks.output_filter(kFlush, 0, nullptr);
    if (os_hooks.device != nullptr) os_hooks.device(kFlush, 0, nullptr);
}
