// Error and status output over the standard error stream.
#include "foundation/errmsg.h"

#include <cstdio>

extern "C" void sm_err_print(const char* text, int line_end) {
    if (text != nullptr) std::fputs(text, stderr);
    if (line_end == 1) std::fputc('\n', stderr);
    std::fflush(stderr);
}

extern "C" void sm_fqui_msg(int msgno, const char* text) {
    if (text != nullptr && *text != '\0') {
        sm_err_print(text, 1);
        return;
    }
    char shown[32];
    std::snprintf(shown, sizeof shown, "<%d-%d>", msg_class(msgno), msg_number(msgno));
    sm_err_print(shown, 1);
}
