// Stand-ins for services of modules not yet in the tree; see startup_standins.h.
#include "foundation/startup_standins.h"

