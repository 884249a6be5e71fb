// Presentation graph objects: boxes, lines, layout areas, grids, charts and
// tab decks of a screen.
//
// Every box object without presentation flag 0x1 is drawn by the driver from
// one PiGraph, hung on the box as extension record 4. It keeps the box's
// geometry in pixels, its border style and type, its colours and the change
// bits that wait for the driver (op 1542). Charts are graphs of type 5 whose
// picture comes from chart support (the PiChartSupport of pihooks.h); grids are graphs of type 4
// whose member columns are fields with arrays of widget kind 15. The second
// half of this file holds the grid functions the driver's grid glue calls.
//
// One thread.
#pragma once

#include <cstdint>

#include "pi/piglobals.h"

struct BoxObject;
struct PiForm;
struct PiArray;
struct PiDisplayAttrs;
struct PiColors;
struct PiLayout;

// Graph types (xi_box_type).
constexpr int PI_GRAPH_BOX = 0;
constexpr int PI_GRAPH_HLINE = 1;
constexpr int PI_GRAPH_VLINE = 2;
constexpr int PI_GRAPH_LAYOUT = 3;
constexpr int PI_GRAPH_GRID = 4;
constexpr int PI_GRAPH_CHART = 5;
constexpr int PI_GRAPH_TAB_DECK = 6;

// Change bits (PiGraph::pending), read by op 1542.
constexpr uint32_t PI_GRAPH_CHANGE_COLOURS = 0x1;
constexpr uint32_t PI_GRAPH_CHANGE_BORDER = 0x2;
constexpr uint32_t PI_GRAPH_CHANGE_GEOMETRY_4 = 0x4;   // boxes and layout areas only
constexpr uint32_t PI_GRAPH_CHANGE_GEOMETRY_8 = 0x8;   // boxes and layout areas only
constexpr uint32_t PI_GRAPH_CHANGE_VISIBILITY = 0x10;  // also shows or hides a grid or tab deck
constexpr uint32_t PI_GRAPH_CHANGE_GEOMETRY_20 = 0x20; // boxes and layout areas only
constexpr uint32_t PI_GRAPH_CHANGE_COLUMNS = 0x40;     // grid columns set up again
constexpr uint32_t PI_GRAPH_CHANGE_ROWS = 0x80;        // grid rows set up again
constexpr uint32_t PI_GRAPH_CHART_REDRAW = 0x800;      // chart data rebuilt after op 1542
constexpr uint32_t PI_GRAPH_CHART_REFRESH = 0x1000;    // chart shown again after op 1542
constexpr uint32_t PI_GRAPH_CHANGE_GRID_GEOMETRY = 0x2000;
constexpr uint32_t PI_GRAPH_CHANGE_RESTACK = 0x4000;   // a tab card's members changed

// PiGraph::flags.
constexpr uint32_t PI_GRAPH_POSITION_REGION = 0x1;  // flag 153; always for grids and charts
constexpr uint32_t PI_GRAPH_REDRAW_DATA = 0x2;      // the chart's data must be rebuilt

// The presentation object of a box: extension record 4 of the BoxObject,
// zero-filled when made.
struct PiGraph {
    PiObjectHeader header;    // code 4, the chain link, the driver's drawing node
    BoxObject* box;
    PiForm* form;
    PiDisplayAttrs* attrs;    // only while the graph is made, re-read or updated
    uint8_t border_style;     // the style attribute (88) through the style table; 11 when absent
    uint8_t type;             // PI_GRAPH_ type
    int16_t horiz_margin;     // added round the graph by the driver; left 0 here
    int16_t vert_margin;
    int16_t x;                // pixel position; -1 before it is known
    int16_t y;
    int16_t end_x;            // last pixel column and row; -1 for a grid without end measures
    int16_t end_y;
    float horiz_anchor;       // sub-codes 18 and 19
    float vert_anchor;
    PiLayout* nested_layout;  // a layout area's, made and freed by the layout pass
    int16_t min_horiz_space;  // sub-codes 48-51 in pixels; -1 when absent
    int16_t min_vert_space;
    int16_t horiz_region_margin;
    int16_t vert_region_margin;
    int16_t horiz_shrinking;  // sub-codes 52 and 53
    int16_t vert_shrinking;
    PiColors* colors;
    uint32_t pending;         // PI_GRAPH_CHANGE_ bits
    uint32_t flags;           // PI_GRAPH_POSITION_REGION, PI_GRAPH_REDRAW_DATA
    int16_t pixel_x;          // sub-codes 41, 42, 47, 46; fall back to x, y, end x, end y
    int16_t pixel_y;
    int16_t pixel_end_x;
    int16_t pixel_end_y;
    int16_t width;            // the width and height measures (14, 13) in pixels
    int16_t height;
    int16_t pixel_width;      // sub-codes 39 and 40; fall back to width and height
    int16_t pixel_height;
    int16_t grows_horiz;      // flags 157 and 158
    int16_t grows_vert;
    int16_t min_width;        // sub-codes 62 and 63; default the form's cell size
    int16_t min_height;
    int16_t max_width;        // sub-codes 64 and 65; default 32767
    int16_t max_height;
    int16_t row_margin;       // grids: sub-code 76 in pixels, else the default row margin
};

// The record of driver op 1543: the graph's rectangle and the insets the
// driver draws inside it on each side (out).
struct PiGraphExtents {
    PiGraph* graph;
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
    int16_t inset_top;
    int16_t inset_bottom;
    int16_t inset_left;
    int16_t inset_right;
};

// The record of driver op 3328: rows inserted (count > 0) or deleted at the
// 1-based first occurrence.
struct PiGridRowsRecord {
    PiGraph* grid;
    int32_t first;
};

// ---- Control operations -------------------------------------------------------------

// 3840: when the form's window exists, adds the box to the creation list
// (once) and queues request kind 1; 0 without a window, -2 without a form.
int pi_graph_queue_create(BoxObject* box);
// 3841: destroys the box's PiGraph (argument 0) and takes the box off both
// lists; 0 without a window, -2 without a form.
int pi_graph_forget(BoxObject* box);
// Marks the box's object changed with one change bit: 0, -2 without a form or
// for a geometry bit (0x4, 0x8, 0x20) on a type other than box and layout
// area, -1 out of memory.
int pi_graph_mark_changed(BoxObject* box, int bit);
// 3853: sets the default grid row margin unless value is -1; answers the margin.
int pi_grid_default_row_margin(int value);

// ---- Passes of the form ---------------------------------------------------------------

// Makes the box's PiGraph and its drawing node (op 1536): -1 out of memory,
// else op 1536's answer.
int pi_graph_create(PiForm* form, BoxObject* box);
// Shows the graph (op 1537; a chart through pi_chart_create): -2 for null,
// else the driver's answer.
int pi_graph_show(PiGraph* graph);
// Ops 1538 with the argument and 1539, then detaches and frees the object.
void pi_graph_destroy(PiGraph* graph, int arg);
// The open pass: makes the graph of every box with presentation.
void pi_form_create_graphs(PiForm* form);
// The open pass: shows plain boxes first, then every other graph.
void pi_form_show_graphs(PiForm* form);
// The attribute pass: makes and shows the boxes of the creation list; the
// number made.
int pi_form_create_pending_graphs(PiForm* form);
// The attribute pass: op 1542 once for every graph with change bits, then the
// chart redraw or refresh they ask for; 0.
int pi_form_update_graphs(PiForm* form);
// Destroys every PiGraph of the form's screen with the argument.
void pi_form_destroy_graphs(PiForm* form, int arg);
// A display attribute (sub-code) of the box changed.
void pi_graph_attr_changed(PiGraph* graph, int code);
// Reads the box's display attributes afresh and converts the graph's
// geometry from them (a zeroed record with its box and form set is filled
// too). 0; -1 when no attribute record can be made; -2 without a box or form.
int pi_graph_load_geometry(PiGraph* graph);
// The occurrences of a grid's first member column changed: op 3328 inserts
// (count > 0) or deletes grid rows, then the inserted texts are sent again.
int pi_grid_rows_changed(PiGraph* grid, int first, int count);

// ---- Accessors for the driver -----------------------------------------------------------

PiGraph* pi_graph_of(BoxObject* box);
// The form of a PiGraph, null for null.
PiForm* pi_graph_form(PiGraph* graph);
BoxObject* pi_graph_object(const PiGraph* graph);
int pi_graph_type(const PiGraph* graph);
int pi_graph_border_style(const PiGraph* graph);
// The two margins and the pixel position; 0, or -2 for null.
int pi_graph_rect(const PiGraph* graph, int* horiz_margin, int* vert_margin, int* x, int* y);
// 1 when the change bit is pending.
int pi_graph_change_pending(const PiGraph* graph, uint32_t bit);
// 1 when the box is hidden or lies on a tab card not shown, outside edit mode.
int pi_graph_is_hidden(const PiGraph* graph);
// The text of a display-attribute query while the attributes exist, else null.
const char* pi_graph_attr(const PiGraph* graph, int query);

// ---- Charts -------------------------------------------------------------------------------

// Op 1537 with the chart type; on success marks the data for a rebuild and
// starts the chart layer. The driver's answer; -2 for null.
int pi_chart_create(PiGraph* graph);
// Marks the chart's data for a rebuild at the next refresh.
void pi_chart_mark_redraw(PiGraph* graph);
// Marks and refreshes.
int pi_chart_redraw(PiGraph* graph);
// Shows the chart again (ops 3586, 3585, 3584), rebuilding its data when
// marked or when nothing can be shown yet; 0, 1 for a hidden graph.
int pi_chart_refresh(PiGraph* graph);

// ---- Grids ---------------------------------------------------------------------------------

// The grid whose member column the array's field is; null for no member.
PiGraph* pi_grid_of_member(PiArray* array);
// The array of the member at 0-based display position index (-1 the
// row-title column); null when none.
PiArray* pi_grid_member_array(PiGraph* grid, int index);
// The array's 0-based display position; negative for no member.
int pi_grid_member_index(PiArray* array);
// 1 for the member at display position 0.
int pi_grid_is_first_column(PiArray* array);
// -2 for a graph that is no grid; else the visible-width setting, or the
// member count when it is not set.
int pi_grid_visible_columns(PiGraph* grid);
// The onscreen-row setting, or the first member column's occurrence count.
int pi_grid_onscreen_rows(PiGraph* grid);
int pi_grid_occ_count(PiGraph* grid);
// 0 none, 1 row numbers, 2 titles from the first member column.
int pi_grid_row_titles(PiGraph* grid);
int pi_grid_column_titles(PiGraph* grid);
int pi_grid_frozen_columns(PiGraph* grid);
// The grid graph's width and height in pixels (0 when not set); 0, -2 for null.
int pi_grid_size_px(PiGraph* grid, int16_t* width, int16_t* height);
// The user dragged the array's column header to 0-based position n: 1 when
// done (or nothing to do), 0 when refused.
int pi_grid_move_column(PiArray* array, int n);
// The user widened or narrowed the column to width characters: 1, or 0 when
// refused.
int pi_grid_resize_column(PiArray* array, int width);
