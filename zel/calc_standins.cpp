// Stand-ins for services of other modules; see calc_standins.h.
#include "zel/calc_standins.h"

void rt_resetcrt() {}
