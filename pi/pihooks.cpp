// The control-hook and chart-hook slots, the chart support's functions and
// the terminal-I/O hook setter; see pihooks.h.
#include "pi/pihooks.h"

namespace {
ControlHook pi_control_hook_slot = nullptr;
}

// Null is stored like any other value and empties the slot; keeping the returned hook lets the
// caller put it back later.
ControlHook xi_set_control_hook(ControlHook hook) {
    ControlHook previous = pi_control_hook_slot;
    pi_control_hook_slot = hook;
    return previous;
}

ControlHook xi_control_hook() { return pi_control_hook_slot; }

OsDeviceHook xi_set_terminal_hook(OsDeviceHook hook) {
    OsDeviceHook previous = os_hooks.device;
    os_hooks.device = hook;
    return previous;
}

// Returns the slot by reference, so a hook is installed by assigning to the result; it starts
// null, so test it before calling through it.
ChartHook& pi_chart_hook() {
    static ChartHook hook = nullptr;
    return hook;
}

namespace {
PiChartSupport chart_support;
}

// Copies the whole struct, so the caller's need not outlive the call, and a member left null
// clears the function installed before.
void pi_chart_support_install(const PiChartSupport& support) { chart_support = support; }

int pi_chart_support_set(int mode) { return chart_support.set != nullptr ? chart_support.set(mode) : 0; }

int pi_chart_support_state() { return chart_support.state != nullptr ? chart_support.state() : 0; }

// A missing function gives the same -7 as stopped chart support, so one test covers both.
int pi_chart_draw(BoxObject* box) { return chart_support.draw != nullptr ? chart_support.draw(box) : -7; }

void pi_chart_field_changed(FieldRecord* field, const char* value) {
    if (chart_support.field_changed != nullptr) chart_support.field_changed(field, value);
}
