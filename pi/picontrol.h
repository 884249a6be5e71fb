// The control hook of the presentation layer: the dispatcher that routes its
// operations (their codes are in pi/pihooks.h).
//
// The screen manager tells the presentation layer about every change on its
// screens, and asks it for window-system services, through one hook of
// (operation, integer, pointer) -> int. sm_pi_setup installs
// pi_control_dispatch as that hook. The dispatcher does no work of its own:
// each code goes to one operation of the layer, or straight to the driver as
// one driver operation. The codes come in families of 256; a code the table
// does not know is accepted and answered 0.
#pragma once

#include <cstdint>

#include "pi/pihooks.h"

// The record of PI_CTL_GRAPH_COLOURS, which the driver answers (its op 3840):
// the box object, then the driver fills in its line (pen) and background
// (fill) colours as red, green and blue, each 8-bit channel shifted left by 8.
struct PiGraphColoursRecord {
    void* box;  // BoxObject
    uint16_t pen[3];
    uint16_t fill[3];
};

// The control hook. Routes op to the layer's operation that owns it or to the
// driver; answers what that operation answers (0 for codes it does not know).
int pi_control_dispatch(int op, int arg, void* data);
