// Stand-ins for services of modules not yet in the tree; see keyhandler_standins.h.
#include "interaction/keyhandler_standins.h"

#include <cstring>

#include "screens/bits.h"
#include "sm_field.h"
#include "sm_window.h"

bool help_key(int) { return false; }

int zoom_field(int, int) { return 0; }

int optmnu_key(KeyEvent*) { return 0; }

