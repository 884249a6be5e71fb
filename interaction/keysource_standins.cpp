// Stand-ins for the key sources; see keysource_standins.h.
#include "interaction/keysource_standins.h"

#include <cstring>

#include "foundation/osterm.h"
#include "screens/screenrec.h"

void dsp_output_cursor() { dev_flush(); }

void scr_viewport_follow_cursor(ScreenRecord*) {}

extern "C" int sm_rescreen(void) { return 0; }

void lclprint_screen() {}

int sb_section_of_type(int) { return -1; }

void sb_section_redraw(int) {}

void fld_element_clear(ScreenRecord*, ElementRecord* element) {
    if (element == nullptr || element->text == nullptr || element->field == nullptr) return;
    std::memset(element->text, ' ', static_cast<size_t>(fld_display_length(element->field)));
}
