// Stand-ins for the key sources; see keysource_standins.h.
#include "interaction/keysource_standins.h"

void lclprint_screen() {}
