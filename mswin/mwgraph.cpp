// Graphic objects (see mwgraph.h).
#include "mswin/mwgraph.h"

int mw_graph_create(int, PiGraph*) { return 0; }
int mw_graph_show(int, PiGraph*) { return 0; }
int mw_graph_destroy(int, PiGraph*) { return 0; }
int mw_graph_border_width(int, void*) { return -2; }
int mw_graph_move(int, void*) { return -2; }
int mw_graph_update(int, PiGraph*) { return -2; }
int mw_graph_geometry(int, void*) { return -2; }
int mw_graph_charts_mark(void*) { return 0; }
int mw_frame_create(int, PiFrameBox*) { return 0; }
int mw_frame_destroy(int, PiFrameBox*) { return 0; }
int mw_frame_move(int, void*) { return -2; }
int mw_graph_colors_get(void*) { return -2; }
void mw_graph_paint_card(MwFormRecord*, void*, HDC) {}
void mw_graph_destroy_all(MwFormRecord*) {}
