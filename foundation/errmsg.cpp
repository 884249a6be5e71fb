// The error output: where messages go when there is no display.
#include "foundation/errmsg.h"

#include <cstdio>

namespace {
// Sends message text and an optional line end to stderr and flushes it, unless a hook set through
// err_print_set_hook is installed, which then takes both arguments and supplies the result.
sm_err_print_hook g_errmsg_hook = nullptr;
}

extern "C" sm_err_print_hook err_print_set_hook(sm_err_print_hook hook) {
    sm_err_print_hook previous = g_errmsg_hook;
    g_errmsg_hook = hook;
    return previous;
}

extern "C" int sm_err_print(const char* text, int line_end) {
    if (g_errmsg_hook != nullptr) return g_errmsg_hook(text, line_end);
    if (text != nullptr && *text != '\0') std::fputs(text, stderr);
    if (line_end != 0) std::fputc('\n', stderr);
    std::fflush(stderr);
    return 0;
}
