// Presentation graph objects: boxes, lines, layout areas, grids, charts and
// tab decks of a screen.
#pragma once

struct BoxObject;

int pi_graph_queue_create(BoxObject* box);
int pi_graph_forget(BoxObject* box);
// Marks the box's object changed with one change bit.
int pi_graph_mark_changed(BoxObject* box, int bit);
// Sets the default grid row margin unless value is -1; answers the margin.
int pi_grid_default_row_margin(int value);
