// Stand-ins for services of modules not yet in the tree; see startup_standins.h.
#include "foundation/startup_standins.h"

void mail_objects_start() {}
void mail_objects_free() {}
void com_shutdown() {}
