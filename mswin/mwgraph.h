// Graphic objects of a form: lines, boxes, layout areas and the frame boxes
// round field arrays, drawn on the form window from one node each; grids,
// charts and tab decks keep a node too and have windows of their own.
//
// One thread.
#pragma once

#include <cstdint>

#include "pi/picontrol.h"
#include "winsys/win32.h"

struct MwFormRecord;
struct MwArrayRecord;
struct PiGraph;
struct PiFrameBox;
struct PiGraphExtents;
struct PiRectRecord;

// The type code of a frame box where a graph type is passed.
constexpr int MW_FRAME_BOX_TYPE = 255;

struct MwGraphNode {
    void* object;               // the PiGraph or the PiFrameBox
    MwFormRecord* form;
    MwArrayRecord* array;       // a frame box's framed array, else null
    int32_t rop;                // R2_COPYPEN, or R2_NOTMERGEPEN without a pen colour
    LOGPEN pen;
    LOGBRUSH fill;
    int32_t x, y, width, height;  // form pixels
    HWND tab_window;            // a tab deck's tab control
    char* pen_name;             // the colour names of the object's PiColors
    char* fill_name;
    uint8_t colour_flags;
    HWND grid_window;
    int32_t chart_words[2];     // kept by the chart glue and the grid host
    LOGFONTA* font_spec;        // the object's own font, or null
    HFONT font;
    MwGraphNode* next;
    bool frame_box;             // the object is a PiFrameBox
    HWND chart_window;          // a chart's "graphchart" window (mwchart.h)
    HBITMAP chart_bitmap;       // the chart's off-screen rendering, owned here
    bool chart_drawn;           // the chart was rendered once
};

// The request of op 3840: the box object, then the pen's and the fill's red,
// green and blue, each 8-bit channel shifted left by 8 (out); the record the
// presentation layer's callers pass with control op 5120.
using MwGraphColoursRequest = PiGraphColoursRecord;

// Op 1536: makes the graph's node. 0, -1 out of memory or without a form
// record.
int mw_graph_create(int arg, PiGraph* graph);
// Op 1537: plain objects invalidate their area; grids, charts and tab decks
// are shown by their own modules. -2 without a node.
int mw_graph_show(int type, PiGraph* graph);
// Op 1538: all set destroys every node of the graph's form (frame boxes
// included) without repainting, else the graph's node.
int mw_graph_destroy(int all, PiGraph* graph);
// Op 1540: the border width the object is drawn with (1 for a line, 2 for a
// line in 3-D, 0 for other types); -2 without a node.
int mw_graph_border_width(int arg, PiGraph* graph);
// Op 1541 (arg the graph's type): places the node. 0, -2 without a node.
int mw_graph_move(int type, PiRectRecord* request);
// Op 1542: applies the graph's pending changes. 0, -2 without a node.
int mw_graph_update(int arg, PiGraph* graph);
// Op 1543: the node's rectangle and insets. 0, -2 without a node.
int mw_graph_geometry(int arg, PiGraphExtents* request);
// Op 1544 (data the screen): every chart of the screen is marked for redraw.
int mw_graph_charts_mark(void* screen);
// Ops 1792, 1793, 1796: the node of an array's frame box.
int mw_frame_create(int arg, PiFrameBox* frame);
int mw_frame_destroy(int arg, PiFrameBox* frame);
int mw_frame_move(int arg, PiRectRecord* request);
// Op 3840: the colours of a box's node. 0, -2 without one, -14 for an
// object that is no box.
int mw_graph_colors_get(MwGraphColoursRequest* request);
// Draws every node of the form on the given tab card (null: on none).
void mw_graph_paint_card(MwFormRecord* form, void* card, HDC dc);
// Destroys every node of the form (the form's window goes).
void mw_graph_destroy_all(MwFormRecord* form);
// The node of a graph, null when none.
MwGraphNode* mw_graph_node(const PiGraph* graph);
// The node's window: a grid's or a chart's, else a tab deck's; null when none.
HWND mw_graph_node_window(const MwGraphNode* node);
// The pen style of a border style (three_d: the object is drawn with edges).
int mw_pen_style_for(int border_style, int three_d);
