// Stand-ins for services whose owning modules are not part of the tree yet; see
// standins.h.
#include "foundation/standins.h"

#include <clocale>

extern "C" int sm_wcount(void) { return -1; }

int fld_amount_decimal_char(const unsigned char*) {
    const std::lconv* conv = std::localeconv();
    if (conv != nullptr && conv->decimal_point != nullptr && conv->decimal_point[0] != '\0')
        return static_cast<unsigned char>(conv->decimal_point[0]);
    return '.';
}

namespace {
ControlHook control_hook = nullptr;
}

ControlHook xi_set_control_hook(ControlHook hook) {
    ControlHook previous = control_hook;
    control_hook = hook;
    return previous;
}

ControlHook xi_control_hook() { return control_hook; }
