// Starting an external program (see mwspawn.h).
#include "mswin/mwspawn.h"

int mw_spawn(int, const char*) { return -1; }

int mw_spawn_run(const char*, int, int) { return -1; }
