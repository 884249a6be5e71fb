// Stand-ins for the key sources; see keysource_standins.h.
#include "interaction/keysource_standins.h"

void lclprint_screen() {}

int sb_section_of_type(int) { return -1; }

void sb_section_redraw(int) {}
