// Stand-ins for services of modules not yet in the tree; see setup_standins.h.
#include "foundation/setup_standins.h"

void dsp_char_tables_prepare() {}
