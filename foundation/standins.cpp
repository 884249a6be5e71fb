// Stand-ins for services whose owning modules are not part of the tree yet; see
// standins.h.
#include "foundation/standins.h"

#include "screens/screenrec.h"

namespace {
ControlHook control_hook = nullptr;
}

ControlHook xi_set_control_hook(ControlHook hook) {
    ControlHook previous = control_hook;
    control_hook = hook;
    return previous;
}

ControlHook xi_control_hook() { return control_hook; }
