// The screen manager's display-option word; see dispoptions.h.
#include "screens/dispoptions.h"

uint32_t scr_display_options = 0;
