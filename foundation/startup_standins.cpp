// Stand-ins for services of modules not yet in the tree; see startup_standins.h.
#include "foundation/startup_standins.h"

void chart_close_at_exit_register() {}
void chart_support_start() {}
void chart_support_stop() {}
ChartHook chart_hook() { return nullptr; }
void com_shutdown() {}
