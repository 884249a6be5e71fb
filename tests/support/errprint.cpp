// The error-output capture; see errprint.h.
#include "support/errprint.h"

namespace ost_test {

namespace {
ErrPrintCapture* g_capture = nullptr;
}  // namespace

// Installing the hook yields the previous one, which previous_ keeps for the destructor.
ErrPrintCapture::ErrPrintCapture() : previous_(err_print_set_hook(print)) { g_capture = this; }

ErrPrintCapture::~ErrPrintCapture() {
    // The old hook returns before the pointer is cleared, so the hook is never installed without
    // its capture.
    err_print_set_hook(previous_);
    g_capture = nullptr;
}

int ErrPrintCapture::print(const char* text, int line_end) {
    if (g_capture == nullptr) return 0;
    g_capture->text_ += text != nullptr ? text : "";
    if (line_end != 0) g_capture->text_ += '\n';
    return 0;
}

}  // namespace ost_test
