// The two hooks through which the screen manager reaches the presentation
// layer.
//
// The control hook carries the screen manager's control operations to the
// layer's dispatcher; the terminal-I/O hook takes the place of the
// terminal: every read, write and flush of the screen manager passes through
// it (the slot is os_hooks.device). Both are empty until the layer's start-up
// installs them; an empty control hook means that the screen manager runs in
// character mode and makes no call.
#pragma once

#include "foundation/oshooks.h"

// The control hook: (operation, integer, pointer) -> int.
using ControlHook = int (*)(int operation, int value, void* data);

// Installs the control hook and returns the one it replaces.
ControlHook xi_set_control_hook(ControlHook hook);
// The control hook currently installed, or null.
ControlHook xi_control_hook();

// Installs the terminal-I/O hook and returns the one it replaces.
OsDeviceHook xi_set_terminal_hook(OsDeviceHook hook);
