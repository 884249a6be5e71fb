// Stand-ins for services of modules not yet in the tree; see setup_standins.h.
#include "foundation/setup_standins.h"

extern "C" int sm_zelpublic(const char*) { return -1; }

void dsp_char_tables_prepare() {}
