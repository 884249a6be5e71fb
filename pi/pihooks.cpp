// The control-hook and chart-hook slots and the terminal-I/O hook setter; see
// pihooks.h.
#include "pi/pihooks.h"

namespace {
ControlHook control_hook = nullptr;
}

ControlHook xi_set_control_hook(ControlHook hook) {
    ControlHook previous = control_hook;
    control_hook = hook;
    return previous;
}

ControlHook xi_control_hook() { return control_hook; }

OsDeviceHook xi_set_terminal_hook(OsDeviceHook hook) {
    OsDeviceHook previous = os_hooks.device;
    os_hooks.device = hook;
    return previous;
}

ChartHook& pi_chart_hook() {
    static ChartHook hook = nullptr;
    return hook;
}
