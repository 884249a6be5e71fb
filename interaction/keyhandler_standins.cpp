// Stand-ins for services of modules not yet in the tree; see keyhandler_standins.h.
#include "interaction/keyhandler_standins.h"

#include <cstring>

#include "screens/bits.h"
#include "sm_field.h"
#include "sm_window.h"

int zoom_field(int, int) { return 0; }

