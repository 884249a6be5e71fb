// Graphic objects of a form: lines, boxes, layout areas and the frame boxes
// round field arrays, drawn on the form window from one node each; grids,
// charts and tab decks keep a node too and have windows of their own.
//
// One thread.
#pragma once

#include <cstdint>

#include "winsys/win32.h"

struct MwFormRecord;
struct MwArrayRecord;
struct PiGraph;
struct PiFrameBox;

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
};

// Op 1536: makes the graph's node. 0, -1 out of memory.
int mw_graph_create(int arg, PiGraph* graph);
// Op 1537.
int mw_graph_show(int type, PiGraph* graph);
// Op 1538: all set destroys every node of the graph's form.
int mw_graph_destroy(int all, PiGraph* graph);
// Op 1540.
int mw_graph_border_width(int arg, void* request);
// Op 1541.
int mw_graph_move(int type, void* request);
// Op 1542.
int mw_graph_update(int arg, PiGraph* graph);
// Op 1543.
int mw_graph_geometry(int arg, void* request);
// Op 1544.
int mw_graph_charts_mark(void* screen);
// Ops 1792, 1793, 1796.
int mw_frame_create(int arg, PiFrameBox* frame);
int mw_frame_destroy(int arg, PiFrameBox* frame);
int mw_frame_move(int arg, void* request);
// The colours of a box for op 3840: the request is the box object followed
// by six 16-bit channels (pen, then fill), each 8-bit channel shifted left by 8.
int mw_graph_colors_get(void* request);
// Draws every node of the form on the given tab card (null: on none).
void mw_graph_paint_card(MwFormRecord* form, void* card, HDC dc);
// Destroys every node of the form (the form's window goes).
void mw_graph_destroy_all(MwFormRecord* form);
