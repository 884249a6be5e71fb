// The service table the driver library keeps: the runtime's DriverServiceTable
// accepted by dm_dll_set_globals. Every runtime function the engine calls
// inside the library goes through one of its slots (forward.cpp).
#pragma once

#include "dbi/drivers.h"

// The kept table; null until a table has been accepted.
const DriverServiceTable* vdbdm_services();
