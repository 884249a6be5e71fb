// Chart windows: a chart box on a form gets a child window of class
// "graphchart"; the chart library draws the current chart into an off-screen
// bitmap of the window's size, which the window shows. Ops 3584, 3585, 3097.
//
// One thread.
#pragma once

#include "winsys/win32.h"

struct MwGraphNode;
struct PiGraph;
struct PiRectRecord;

// Registers the class "graphchart"; unregistered with the driver's classes.
void mw_chart_register_class(HINSTANCE instance);
void mw_chart_unregister_class(HINSTANCE instance);

// Makes the hidden chart window of the graph (identifier -2) as a child of its
// form's window. 0, or -2 without the graph's node or form window.
int mw_chart_create(PiGraph* graph);
// The drawing record of a "graphchart" window (its word 0); null for any
// other window.
MwGraphNode* mw_chart_window_node(HWND window);
// Drops the window's tooltip and the off-screen bitmap; the caller destroys
// the window.
void mw_chart_destroy(MwGraphNode* node);
// Moves the chart window (a no-op for the same rectangle). 0, -2 when the
// request, its graph or node is missing.
int mw_chart_move(PiRectRecord* request);

// Op 3584: rebuild non-zero renders the chart into the bitmap first; the
// bitmap is copied into the window unless the chart lies on a hidden tab card.
// 0, -2 without a node.
int mw_chart_show(int rebuild, PiGraph* graph);
// Op 3585: 1 (every chart window keeps its rendering).
int mw_chart_available();
// Op 3097: exports the current chart as a metafile: -18 when the library
// succeeded, -3 otherwise.
int mw_chart_export(void* argument);
// The chart part of the driver's quit: nothing to do.
void mw_chart_quit();
