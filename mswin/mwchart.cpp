// Chart windows (see mwchart.h).
#include "mswin/mwchart.h"

void mw_chart_register_class(HINSTANCE) {}
void mw_chart_unregister_class(HINSTANCE) {}
int mw_chart_create(PiGraph*) { return 0; }
void mw_chart_destroy(MwGraphNode*) {}
int mw_chart_move(PiRectRecord*) { return 0; }
int mw_chart_show(int, PiGraph*) { return 0; }
int mw_chart_available() { return 1; }
int mw_chart_export(void*) { return -3; }
void mw_chart_quit() {}
