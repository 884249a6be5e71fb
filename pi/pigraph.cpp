// Presentation graph objects, charts and grids; see pigraph.h.
#include "pi/pigraph.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pi/piarray.h"
#include "pi/piattrs.h"
#include "pi/picolors.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/piflush.h"
#include "pi/piform.h"
#include "pi/piposition.h"
#include "pi/pihooks.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/fldfset.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_alloc.h"
#include "sm_display.h"

namespace {

constexpr int kNoObject = -2;
constexpr int kGraphNoMemory = -1;
// Passed as the fallback of graph_measure_px, so -1 in a geometry field means that no pixel value
// was found; a grid's ends, margins and spaces may keep it.
constexpr int16_t kGraphUnknown = -1;
constexpr int16_t kGraphMaxSize = 32767;

// The default grid row margin while none is set; a graph then keeps all ones.
constexpr int kRowMarginUnset = 9999;
// One value for the whole process, read when a grid's geometry is loaded. A grid made earlier
// therefore picks up a new default only at its next reload.
int g_row_margin = kRowMarginUnset;

// Add-in sub-codes of a box's display attributes.
constexpr int kFont = 4;
constexpr int kGraphGridColumns = 54;
constexpr int kGridRows = 55;
constexpr int kChartData = 58;
constexpr int kMinWidth = 62;
constexpr int kMaxHeight = 65;
constexpr int kCode67 = 67;
constexpr int kFlag157 = 157;
constexpr int kFlag158 = 158;

// Control ops told around a column move or resize: a notice before (0 a
// move, 1 a resize in edit mode) and one after (4) for a control hook
// installed in front of the layer's own.
constexpr int kColumnChanging = PI_CTL_GRID_COLUMN_MOVED;
constexpr int kColumnChanged = PI_CTL_GRID_COLUMN_RESIZED;
constexpr int kColumnChangedArg = 4;

// pi_graph_mark_changed accepts these bits for plain boxes and layouts only and answers kNoObject
// for the other types.
constexpr uint32_t kGeometryBits = PI_GRAPH_CHANGE_GEOMETRY_4 | PI_GRAPH_CHANGE_GEOMETRY_8 | PI_GRAPH_CHANGE_GEOMETRY_20;
// A request for these is dropped while the same bits are still pending, since the queued pass will
// serve both requests.
constexpr uint32_t kChartBits = PI_GRAPH_CHART_REDRAW | PI_GRAPH_CHART_REFRESH;

ScreenRecord* graph_screen_of(const BoxObject* box) { return box != nullptr ? box->header.owner : nullptr; }

PiForm* graph_form_of(BoxObject* box) { return box != nullptr ? pi_form_of(10, graph_screen_of(box)) : nullptr; }

// Tested before a box is queued or given a graph by the form's passes, so a box that fails it
// stays without a presentation object there.
bool has_presentation(const BoxObject* box) { return xi_box_flag1_clear(box) != 0; }

// Geometry fields hold 16 bits, so 32767 (kGraphMaxSize) is the largest pixel value that passes
// through unchanged.
int16_t px(int value) { return static_cast<int16_t>(value); }

// Pixels of a measure, or `fallback` when it does not convert.
int graph_measure_px(PiGraph* graph, const PiMeasure& measure, int axis, int fallback) {
    int pixels = 0;
    return pi_measure_to_pixels(graph->form, nullptr, nullptr, &measure, axis, &pixels) == 0 ? pixels : fallback;
}

// The thickness of a line: the driver's border width, 1 when it refuses
// (no drawing node yet); 0 is a width.
int graph_line_width(PiGraph* graph) {
    // A thickness of 0 puts the line's end one pixel before its start: with x = 40, a width of 3
    // gives end_x = 42 and a width of 0 gives 39. Without a driver the call itself answers 0.
    const int width = pi_driver_call(PI_OP_GRAPH_BORDER, 0, graph);
    return width >= 0 ? width : 1;
}

// The geometry in pixels from the display attributes and the box's cells.
void graph_load_geometry(PiGraph* graph) {
    // The record must be there: graph_reload is the one caller and has checked it. The graph's
    // form and box are used without a test as well.
    const PiDisplayAttrs* a = graph->attrs;
    int16_t cw = 0, ch = 0;
    pi_form_cell_size(graph->form, &cw, &ch);
    int top = 0, left = 0, bottom = 0, right = 0;
    xi_box_bounds(graph->box, &top, &left, &bottom, &right);
    const bool grid = graph->type == PI_GRAPH_GRID;

    // A start measure that does not convert falls back to the box's first cell: with left = 5 and
    // a cell width of 8, x becomes 40.
    graph->x = px(graph_measure_px(graph, a->start_column, PI_AXIS_X, left * cw));
    graph->y = px(graph_measure_px(graph, a->start_row, PI_AXIS_Y, top * ch));
    // A vertical line's end column attribute is not consulted; its horizontal extent comes from
    // the thickness alone. The same holds for the rows of a horizontal line below.
    if (graph->type == PI_GRAPH_VLINE) {
        graph->end_x = px(graph->x + graph_line_width(graph) - 1);
    } else {
        // The attribute names the pixel after the last one, while end_x is the last pixel itself.
        // An end of 80 pixels gives 79, and so does the fallback for right = 9 with cells of 8: (9
        // + 1) * 8 - 1. A grid without an end keeps -1 instead of taking the box's cells.
        const int end = graph_measure_px(graph, a->end_column, PI_AXIS_X, kGraphUnknown);
        graph->end_x = px(end != kGraphUnknown ? end - 1 : grid ? kGraphUnknown : (right + 1) * cw - 1);
    }
    if (graph->type == PI_GRAPH_HLINE) {
        graph->end_y = px(graph->y + graph_line_width(graph) - 1);
    } else {
        const int end = graph_measure_px(graph, a->end_row, PI_AXIS_Y, kGraphUnknown);
        graph->end_y = px(end != kGraphUnknown ? end - 1 : grid ? kGraphUnknown : (bottom + 1) * ch - 1);
    }

    graph->horiz_anchor = a->horiz_anchor;
    graph->vert_anchor = a->vert_anchor;
    graph->min_horiz_space = px(graph_measure_px(graph, a->min_horiz_space, PI_AXIS_X, kGraphUnknown));
    graph->min_vert_space = px(graph_measure_px(graph, a->min_vert_space, PI_AXIS_Y, kGraphUnknown));
    graph->horiz_region_margin = px(graph_measure_px(graph, a->horiz_region_margin, PI_AXIS_X, kGraphUnknown));
    graph->vert_region_margin = px(graph_measure_px(graph, a->vert_region_margin, PI_AXIS_Y, kGraphUnknown));
    graph->horiz_shrinking = a->horiz_shrinking;
    graph->vert_shrinking = a->vert_shrinking;
    // Grids and charts are region-positioned whatever their attributes say. For the other types
    // the flag is also cleared, so that a reload follows an attribute that was switched off.
    const bool region = (a->flags & PI_ATTR_POSITION_REGION) != 0 || grid || graph->type == PI_GRAPH_CHART;
    graph->flags = region ? graph->flags | PI_GRAPH_POSITION_REGION : graph->flags & ~PI_GRAPH_POSITION_REGION;

    // Explicit pixel attributes win over the converted measures. For the start and the size -1
    // means not set, so 0 is a real value there; an end must be above 0 to count, so 0 falls back
    // to the converted end.
    graph->pixel_x = a->pixel_x != -1 ? a->pixel_x : graph->x;
    graph->pixel_y = a->pixel_y != -1 ? a->pixel_y : graph->y;
    graph->pixel_end_x = a->pixel_end_x > 0 ? a->pixel_end_x : graph->end_x;
    graph->pixel_end_y = a->pixel_end_y > 0 ? a->pixel_end_y : graph->end_y;
    graph->width = px(graph_measure_px(graph, a->width, PI_AXIS_X, 0));
    graph->height = px(graph_measure_px(graph, a->height, PI_AXIS_Y, 0));
    graph->pixel_width = a->pixel_width != -1 ? a->pixel_width : graph->width;
    graph->pixel_height = a->pixel_height != -1 ? a->pixel_height : graph->height;
    graph->grows_horiz = a->grows_horiz;
    graph->grows_vert = a->grows_vert;
    // Without a limit of its own the graph may shrink to one cell and grow to kGraphMaxSize.
    graph->min_width = px(graph_measure_px(graph, a->min_width, PI_AXIS_X, cw));
    graph->min_height = px(graph_measure_px(graph, a->min_height, PI_AXIS_Y, ch));
    graph->max_width = px(graph_measure_px(graph, a->max_width, PI_AXIS_X, kGraphMaxSize));
    graph->max_height = px(graph_measure_px(graph, a->max_height, PI_AXIS_Y, kGraphMaxSize));
    if (grid) {
        // The grid's own margin comes first, then the default set through
        // pi_grid_default_row_margin, then -1.
        const int fallback = g_row_margin == kRowMarginUnset ? kGraphUnknown : g_row_margin;
        graph->row_margin = px(graph_measure_px(graph, a->row_margin, PI_AXIS_Y, fallback));
    } else {
        graph->row_margin = 0;
    }
}

// Clearing the pointer matters: graph_reload and pi_graph_destroy free whatever it holds, and
// pi_graph_attr takes null to mean that no attributes are at hand.
void graph_free_attrs(PiGraph* graph) {
    pi_attrs_free(graph->attrs);
    graph->attrs = nullptr;
}

// Reads the display attributes afresh and converts the geometry; false when
// no record can be made (the geometry stays as it was).
bool graph_reload(PiGraph* graph) {
    // On success the new record stays with the graph so that the driver can query it during the
    // call that follows. The caller then releases it with graph_free_attrs, unless the graph held
    // a record before.
    graph_free_attrs(graph);
    graph->attrs = pi_attrs_new();
    if (graph->attrs == nullptr) return false;
    pi_attrs_parse(graph->attrs, edit_list_of(graph->box->header.ext), graph_screen_of(graph->box));
    graph_load_geometry(graph);
    return true;
}

// A box on a tab card makes the card's deck restack its widget windows.
void graph_mark_card(BoxObject* box) {
    // Only queues the restacking, on the deck's own graph; the work is done when the form's
    // changed graphs are next updated. A box that is on no card has no deck and is left alone.
    if (BoxObject* deck = tab_card_deck_box(tab_object_card(&box->header)))
        pi_graph_mark_changed(deck, static_cast<int>(PI_GRAPH_CHANGE_RESTACK));
}

void graph_store_pixels(BoxObject* box, int code, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    addin_attr_set(&box->header, code, 0, text);
}

// The grid box of a member column's array, with the field.
BoxObject* graph_grid_box_of(PiArray* array, FieldRecord** field) {
    *field = pi_array_field(array);
    // The field is stored even when null is returned. Callers that go on to use it test the
    // returned grid first, which is non-null only for a non-null field.
    return *field != nullptr ? xi_grid_of_member(*field) : nullptr;
}

// Outside edit mode a column may be moved or resized only when the grid
// allows it and the column is not one of the frozen ones.
bool column_change_allowed(BoxObject* grid, const FieldRecord* field) {
    // Frozen columns are the leftmost ones: with two frozen, members 0 and 1 are refused and
    // member 2 is the first that may change.
    if (xi_grid_column_resize(grid) == 0) return false;
    return xi_grid_member_index(field) >= xi_grid_frozen_columns(grid);
}

// The first display of each member column re-sends the texts of the rows
// inserted at the occurrence.
struct RowsInserted {
    int first;
    int count;
};

// The border style the driver draws a box with: its style name (attribute
// 88) through the border-style table of the display attributes, 11 when it
// names none.
uint8_t graph_border_style(BoxObject* box) {
    char name[EDIT_ITEM_MAX + 1];
    if (xi_box_style_name(box, name, sizeof name) < 0) return PI_BORDER_DEFAULT;
    return static_cast<uint8_t>(pi_border_style_lookup(name));
}

// Called for the columns of a grid by xi_grid_columns_walk; data is the RowsInserted on the stack
// of pi_grid_rows_changed, valid for that walk only. Columns without an array or a display are
// passed over.
int refresh_column(FieldRecord* field, int, void* data) {
    const auto* rows = static_cast<const RowsInserted*>(data);
    PiArray* array = pi_field_array(field);
    if (PiFieldDisplay* display = array != nullptr ? pi_array_displays(array) : nullptr)
        pi_display_refresh_range(display, rows->first, rows->count);
    return 0;
}

}  // namespace

// ---- Control operations ---------------------------------------------------------------------

int pi_graph_queue_create(BoxObject* box) {
    // Nothing is made here: the box waits in pending_graphs until pi_form_create_pending_graphs
    // takes it. A form without a window answers 0 and queues nothing.
    PiForm* form = graph_form_of(box);
    if (form == nullptr) return kNoObject;
    if (!pi_form_windowed(form) || !has_presentation(box)) return 0;
    return pi_form_queue_waiting(form, &form->pending_graphs, box);
}

// Undoes both creation and queueing. The lists hold plain box pointers, so the box has to leave
// both of them, or a later pass would pop it and work on it again.
int pi_graph_forget(BoxObject* box) {
    PiForm* form = graph_form_of(box);
    if (form == nullptr) return kNoObject;
    if (!pi_form_windowed(form)) return 0;
    if (PiGraph* graph = pi_graph_of(box)) pi_graph_destroy(graph, 0);
    pi_list_remove(&form->pending_graphs, box);
    pi_list_remove(&form->changed_graphs, box);
    return 0;
}

// Records the change in the graph's pending bits, puts the box on the form's changed list and asks
// for an update pass; pi_form_update_graphs does the drawing later. A box without a graph answers
// 0, because its creation will read the current attributes anyway.
int pi_graph_mark_changed(BoxObject* box, int bit) {
    PiForm* form = graph_form_of(box);
    if (form == nullptr) return kNoObject;
    PiGraph* graph = has_presentation(box) ? pi_graph_of(box) : nullptr;
    if (graph == nullptr) return 0;
    auto change = static_cast<uint32_t>(bit);
    if ((change & kGeometryBits) != 0 && graph->type != PI_GRAPH_BOX && graph->type != PI_GRAPH_LAYOUT)
        return kNoObject;
    if (change == PI_GRAPH_CHANGE_RESTACK && !pi_form_windowed(form)) return 0;
    if (change == PI_GRAPH_CHANGE_COLOURS) {
        // Colours are evaluated at once, so that a change that leaves them as they were costs no
        // driver call. A graph without a colour record has nothing to re-evaluate.
        if (graph->colors == nullptr) return 0;
        int changed = 0;
        pi_graph_colors_eval(&graph->colors, box, &changed);
        if (changed == 0) return 0;
        // A chart's colours are part of its picture: it is drawn again.
        if (xi_box_is_chart(box) != 0) change = PI_GRAPH_CHART_REDRAW;
    }
    if ((change & kChartBits) != 0 && (graph->pending & change) == change) return 0;
    // The push comes before the bit is set: if it fails, no bit is left pending for a box that is
    // not queued, which for the chart bits would make later requests look already served.
    if (pi_list_push(&form->changed_graphs, box) != 0) return kGraphNoMemory;
    graph->pending |= change;
    // The style is kept in the graph, outside the attribute record, and graph_reload does not read
    // it; it has to be refreshed here for the driver to see the new one.
    if (change == PI_GRAPH_CHANGE_BORDER) graph->border_style = graph_border_style(box);
    return pi_update_request_add(form, PI_REQ_ATTRS);
}

int pi_grid_default_row_margin(int value) {
    // -1 only asks for the current value, so it cannot be set as a default. Passing 9999 returns
    // the setting to unset.
    if (value != -1) g_row_margin = value;
    return g_row_margin;
}

// ---- Passes of the form -----------------------------------------------------------------------

int pi_graph_create(PiForm* form, BoxObject* box) {
    // Makes the graph, attaches it to the box and lets the driver create its side. When the driver
    // refuses, its code is returned but the graph stays attached, to be released by
    // pi_graph_destroy.
    if (form == nullptr || box == nullptr) return kNoObject;
    auto* graph = static_cast<PiGraph*>(sm_fmalloc(sizeof(PiGraph)));
    if (graph == nullptr) return kGraphNoMemory;
    // The zero fill is relied on: graph_reload frees the attribute pointer first, and the colour
    // record, flags and pending bits must start out empty.
    std::memset(graph, 0, sizeof *graph);
    graph->header.ext.number = PI_FORM_EXT_CODE;
    graph->box = box;
    graph->form = form;
    graph->x = kGraphUnknown;
    graph->y = kGraphUnknown;
    graph->border_style = graph_border_style(box);
    graph->type = static_cast<uint8_t>(xi_box_type(box));
    // Attached before the driver is called, so that pi_graph_of already finds the graph while the
    // driver handles the creation.
    xi_ext_attach_graph(box, &graph->header.ext);
    // Without display attributes the graph is made without converted geometry.
    graph_reload(graph);
    const int result = pi_driver_call(PI_OP_GRAPH_CREATE, graph->type, graph);
    graph_free_attrs(graph);
    return result;
}

int pi_graph_show(PiGraph* graph) {
    if (graph == nullptr) return kNoObject;
    const int result =
        graph->type == PI_GRAPH_CHART ? pi_chart_create(graph) : pi_driver_call(PI_OP_GRAPH_SHOW, graph->type, graph);
    if (result != 0) return result;
    graph_mark_card(graph->box);
    return 0;
}

// The driver is told twice while the graph is still whole and attached, and only then are its
// parts freed. The form's lists are not touched here; pi_graph_forget and pi_form_destroy_graphs
// see to those.
void pi_graph_destroy(PiGraph* graph, int arg) {
    if (graph == nullptr) return;
    pi_driver_call(PI_OP_GRAPH_DESTROY, arg, graph);
    pi_driver_call(PI_OP_GRAPH_DESTROYED, 0, graph);
    pi_colors_free(graph->colors);
    pi_attrs_free(graph->attrs);
    // The extension chain runs through the graph's own header, so it must be unlinked before the
    // memory goes.
    xi_ext_detach_graph(graph->box, &graph->header.ext);
    sm_ffree(graph);
}

void pi_form_create_graphs(PiForm* form) {
    ScreenRecord* screen = pi_form_screen(form);
    for (BoxObject* box = xi_screen_first_box(screen); box != nullptr; box = xi_box_next(box))
        if (has_presentation(box)) pi_graph_create(form, box);
}

void pi_form_show_graphs(PiForm* form) {
    ScreenRecord* screen = pi_form_screen(form);
    // Plain boxes first, so that they lie below lines, grids, charts and decks.
    for (int pass = 0; pass < 2; ++pass) {
        for (BoxObject* box = xi_screen_first_box(screen); box != nullptr; box = xi_box_next(box)) {
            PiGraph* graph = pi_graph_of(box);
            // The first pass shows a graph when its type is the plain box, the second when it is
            // not, so each graph is shown once.
            if (graph != nullptr && (graph->type == PI_GRAPH_BOX) == (pass == 0)) pi_graph_show(graph);
        }
    }
}

// Answers how many boxes creation was tried for, including those the driver refused; boxes that
// were skipped do not count.
int pi_form_create_pending_graphs(PiForm* form) {
    if (form == nullptr || !pi_form_windowed(form)) return 0;
    int made = 0;
    while (form->pending_graphs != nullptr) {
        auto* box = static_cast<BoxObject*>(pi_list_pop(&form->pending_graphs));
        // A box that has its object already keeps it: it is made again only
        // after it was forgotten.
        if (!has_presentation(box) || pi_graph_of(box) != nullptr) continue;
        if (pi_graph_create(form, box) == 0) pi_graph_show(pi_graph_of(box));
        ++made;
    }
    return made;
}

int pi_form_update_graphs(PiForm* form) {
    if (form == nullptr) return 0;
    while (form->changed_graphs != nullptr) {
        auto* box = static_cast<BoxObject*>(pi_list_pop(&form->changed_graphs));
        PiGraph* graph = pi_graph_of(box);
        // The graph may be gone, or an earlier entry for the same box may have served all its
        // bits; either way nothing is left to do.
        if (graph == nullptr || graph->pending == 0) continue;
        // The attribute record lives just for the driver's apply call, which may read it through
        // pi_graph_attr.
        graph_reload(graph);
        pi_driver_call(PI_OP_GRAPH_APPLY, 0, graph);
        graph_free_attrs(graph);
        // Redraw is tested first because it includes a refresh: with both bits pending the chart
        // is drawn once, with its data rebuilt.
        if ((graph->pending & PI_GRAPH_CHART_REDRAW) != 0)
            pi_chart_redraw(graph);
        else if ((graph->pending & PI_GRAPH_CHART_REFRESH) != 0)
            pi_chart_refresh(graph);
        // Cleared last, since the driver can ask pi_graph_change_pending during the apply call
        // which changes it has to carry out.
        graph->pending = 0;
    }
    return 0;
}

void pi_form_destroy_graphs(PiForm* form, int arg) {
    if (form == nullptr) return;
    ScreenRecord* screen = pi_form_screen(form);
    // Destroying a graph frees the presentation record only; the box stays, so stepping on from it
    // is valid.
    for (BoxObject* box = xi_screen_first_box(screen); box != nullptr; box = xi_box_next(box))
        if (PiGraph* graph = pi_graph_of(box)) pi_graph_destroy(graph, arg);
    pi_list_clear(&form->pending_graphs);
    pi_list_clear(&form->changed_graphs);
}

// Handles a changed display attribute by its add-in code: the geometry is converted afresh first,
// then the code decides between a relayout, a queued change, a control operation and nothing more.
// A chart's font change is ignored outright.
void pi_graph_attr_changed(PiGraph* graph, int code) {
    if (graph == nullptr) return;
    if (code == kFont && graph->type == PI_GRAPH_CHART) return;
    BoxObject* box = graph->box;
    ScreenRecord* screen = graph_screen_of(box);
    if (!graph_reload(graph)) return;
    graph_free_attrs(graph);
    switch (code) {
        case PI_ADDIN_HEIGHT:
        case PI_ADDIN_WIDTH:
        case PI_ADDIN_START_COLUMN:
        case PI_ADDIN_START_ROW:
        case PI_ADDIN_END_ROW:
        case PI_ADDIN_END_COLUMN: {
            struct Store {
                int code;
                int addin;
                int16_t value;
            };
            // The converted value is written back as the matching pixel attribute, because pixel
            // attributes win when geometry is loaded. If a new start column converts to 120 while
            // the stored pixel position is still 80, the graph would stay at 80 without this.
            const Store stores[] = {
                {PI_ADDIN_HEIGHT, PI_ADDIN_PIXEL_HEIGHT, graph->height},
                {PI_ADDIN_WIDTH, PI_ADDIN_PIXEL_WIDTH, graph->width},
                {PI_ADDIN_START_COLUMN, PI_ADDIN_PIXEL_X, graph->x},
                {PI_ADDIN_START_ROW, PI_ADDIN_PIXEL_Y, graph->y},
                {PI_ADDIN_END_ROW, PI_ADDIN_PIXEL_END_Y, graph->end_y},
                {PI_ADDIN_END_COLUMN, PI_ADDIN_PIXEL_END_X, graph->end_x},
            };
            for (const Store& s : stores)
                if (s.code == code) graph_store_pixels(box, s.addin, s.value);
            // The second load brings the values just stored into the graph's pixel fields; the
            // first one still saw the old ones.
            graph_reload(graph);
            graph_free_attrs(graph);
            if (graph->type == PI_GRAPH_GRID)
                pi_graph_mark_changed(box, static_cast<int>(PI_GRAPH_CHANGE_GRID_GEOMETRY));
            pi_form_request_relayout(screen);
            return;
        }
        case PI_ADDIN_HORIZ_ANCHOR:
        case PI_ADDIN_VERT_ANCHOR:
        case PI_ADDIN_FLAG_145:
        case PI_ADDIN_FLAG_146: pi_form_request_relayout(screen); return;
        // Member or row counts change what the driver shows as well as the space needed, so the
        // graph is queued and a layout is requested.
        case kGraphGridColumns:
            pi_graph_mark_changed(box, static_cast<int>(PI_GRAPH_CHANGE_COLUMNS));
            pi_form_request_layout(screen);
            return;
        case kGridRows:
            pi_graph_mark_changed(box, static_cast<int>(PI_GRAPH_CHANGE_ROWS));
            pi_form_request_layout(screen);
            return;
        case kChartData: pi_graph_mark_changed(box, static_cast<int>(PI_GRAPH_CHART_REDRAW)); return;
        case kCode67:
        case kFlag157:
        case kFlag158: return;
        default:
            // Codes 62 to 65, the size limits, need no more than the reload done above.
            if (code >= kMinWidth && code <= kMaxHeight) return;
            pr_control(PI_CTL_GRAPH_CHANGED, 1, box);
            return;
    }
}

// The driver gets the count as its argument and the first row in the record. Texts are sent again
// only after it accepted the change, and only for a positive count.
int pi_grid_rows_changed(PiGraph* grid, int first, int count) {
    if (grid == nullptr) return kNoObject;
    PiGridRowsRecord record{grid, first};
    const int result = pi_driver_call(PI_OP_GRID_ROWS, count, &record);
    if (result == 0 && count > 0) {
        RowsInserted rows{first, count};
        xi_grid_columns_walk(grid->box, refresh_column, &rows);
    }
    return result;
}

// ---- Accessors for the driver -------------------------------------------------------------------

int pi_graph_load_geometry(PiGraph* graph) {
    if (graph == nullptr || graph->box == nullptr || graph->form == nullptr) return kNoObject;
    // A graph that holds no attribute record between passes is left without one.
    const bool holds_attrs = graph->attrs != nullptr;
    const bool loaded = graph_reload(graph);
    if (!holds_attrs) graph_free_attrs(graph);
    return loaded ? 0 : -1;
}

PiGraph* pi_graph_of(BoxObject* box) {
    // The cast from the extension record to the graph works because the header, and within it the
    // extension link, comes first in PiGraph; it must stay there.
    return box != nullptr ? reinterpret_cast<PiGraph*>(xi_ext_find_graph(box, PI_FORM_EXT_CODE)) : nullptr;
}

PiForm* pi_graph_form(PiGraph* graph) { return graph != nullptr ? graph->form : nullptr; }

// Gives the address of the pointer so that the caller can put a colour record in place; the graph
// owns that record and frees it when destroyed.
PiColors** pi_graph_colors_slot(PiGraph* graph) { return graph != nullptr ? &graph->colors : nullptr; }

BoxObject* pi_graph_object(const PiGraph* graph) { return graph != nullptr ? graph->box : nullptr; }

int pi_graph_type(const PiGraph* graph) { return graph != nullptr ? graph->type : kNoObject; }

int pi_graph_border_style(const PiGraph* graph) { return graph != nullptr ? graph->border_style : kNoObject; }

// Any of the output pointers may be null. The position is the one after pixel attributes were
// applied, not the plain converted x and y.
int pi_graph_rect(const PiGraph* graph, int* horiz_margin, int* vert_margin, int* x, int* y) {
    if (graph == nullptr) return kNoObject;
    if (horiz_margin != nullptr) *horiz_margin = graph->horiz_margin;
    if (vert_margin != nullptr) *vert_margin = graph->vert_margin;
    if (x != nullptr) *x = graph->pixel_x;
    if (y != nullptr) *y = graph->pixel_y;
    return 0;
}

int pi_graph_change_pending(const PiGraph* graph, uint32_t bit) {
    return graph != nullptr && (graph->pending & bit) != 0 ? 1 : 0;
}

// In edit mode a graph counts as visible even when its box is hidden or its tab card is covered.
int pi_graph_is_hidden(const PiGraph* graph) {
    if (graph == nullptr || graph->box == nullptr) return 0;
    if (xi_screen_in_edit_mode(graph_screen_of(graph->box)) != 0) return 0;
    return xi_box_is_hidden(graph->box) != 0 || tab_widget_is_hidden(&graph->box->header) != 0 ? 1 : 0;
}

// Null between passes as well, because the attribute record is normally held only around a driver
// call.
const char* pi_graph_attr(const PiGraph* graph, int query) {
    return graph != nullptr && graph->attrs != nullptr ? pi_attrs_text(graph->attrs, query) : nullptr;
}

// ---- Charts -------------------------------------------------------------------------------

int pi_chart_create(PiGraph* graph) {
    if (graph == nullptr) return kNoObject;
    const int result = pi_driver_call(PI_OP_GRAPH_SHOW, graph->type, graph);
    if (result == 0) {
        // A new chart has no data yet, so its first refresh must build it. Until the support state
        // is set here or elsewhere, pi_chart_refresh does nothing.
        graph->flags |= PI_GRAPH_REDRAW_DATA;
        pi_chart_support_set(1);
    }
    return result;
}

void pi_chart_mark_redraw(PiGraph* graph) {
    if (graph != nullptr) graph->flags |= PI_GRAPH_REDRAW_DATA;
}

int pi_chart_redraw(PiGraph* graph) {
    pi_chart_mark_redraw(graph);
    return pi_chart_refresh(graph);
}

int pi_chart_refresh(PiGraph* graph) {
    if (graph == nullptr || pi_chart_support_state() == 0) return 0;
    // Leaves before the redraw flag is cleared, so a hidden chart that was marked still rebuilds
    // its data at the first refresh that finds it visible.
    if (pi_graph_is_hidden(graph) != 0) return 1;
    pi_driver_call(PI_OP_CHART_NOTICE, 0, graph);
    const bool redraw = (graph->flags & PI_GRAPH_REDRAW_DATA) != 0;
    // Data is built when marked, or when the driver has nothing to show yet.
    if (redraw || pi_driver_call(PI_OP_CHART_PRESENT, 0, graph) == 0) pi_chart_draw(graph->box);
    // The argument tells a marked redraw from a plain refresh; data built only because the driver
    // had none is still sent with 0.
    pi_driver_call(PI_OP_CHART_SHOW, redraw ? 1 : 0, graph);
    graph->flags &= ~PI_GRAPH_REDRAW_DATA;
    return 0;
}

// ---- Grids ---------------------------------------------------------------------------------

PiGraph* pi_grid_of_member(PiArray* array) {
    FieldRecord* field = nullptr;
    return pi_graph_of(graph_grid_box_of(array, &field));
}

PiArray* pi_grid_member_array(PiGraph* grid, int index) {
    if (grid == nullptr) return nullptr;
    FieldRecord* field = xi_grid_member(grid->box, index);
    return field != nullptr ? pi_field_array(field) : nullptr;
}

int pi_grid_member_index(PiArray* array) {
    FieldRecord* field = pi_array_field(array);
    return field != nullptr ? xi_grid_member_index(field) : -1;
}

// An array that is in no grid may have index -1 and so answers 0 here.
int pi_grid_is_first_column(PiArray* array) { return pi_grid_member_index(array) == 0 ? 1 : 0; }

int pi_grid_visible_columns(PiGraph* grid) {
    if (grid == nullptr || grid->type != PI_GRAPH_GRID) return kNoObject;
    // A width of 0 or less is taken as no limit, and the number of member columns stands in for
    // it. pi_grid_onscreen_rows treats its row count the same way.
    const int width = xi_grid_visible_width(grid->box);
    return width > 0 ? width : xi_grid_num_members(grid->box);
}

int pi_grid_onscreen_rows(PiGraph* grid) {
    if (grid == nullptr) return kNoObject;
    const int rows = xi_grid_onscreen_rows(grid->box);
    return rows > 0 ? rows : xi_grid_member_occ_count(grid->box);
}

int pi_grid_occ_count(PiGraph* grid) { return grid != nullptr ? xi_grid_member_occ_count(grid->box) : kNoObject; }

int pi_grid_row_titles(PiGraph* grid) { return grid != nullptr ? xi_grid_row_title_mode(grid->box) : 0; }

int pi_grid_column_titles(PiGraph* grid) { return grid != nullptr ? xi_grid_column_titles(grid->box) : 0; }

int pi_grid_frozen_columns(PiGraph* grid) { return grid != nullptr ? xi_grid_frozen_columns(grid->box) : 0; }

int pi_grid_size_px(PiGraph* grid, int16_t* width, int16_t* height) {
    if (grid == nullptr) return kNoObject;
    if (width != nullptr) *width = grid->pixel_width;
    if (height != nullptr) *height = grid->pixel_height;
    return 0;
}

// n is the gap the column is dropped into, counted from 0 before the move. Answers 1 when the
// column is where it was asked to be and 0 when the array is in no grid or the change is not
// allowed.
int pi_grid_move_column(PiArray* array, int n) {
    FieldRecord* field = nullptr;
    BoxObject* grid = graph_grid_box_of(array, &field);
    if (grid == nullptr) return 0;
    ScreenRecord* screen = field->header.owner;
    const bool edit = xi_screen_in_edit_mode(screen) != 0;
    if (!edit && !column_change_allowed(grid, field)) return 0;
    const int c = xi_grid_member_index(field);
    // The position counts the column itself while it stands left of it.
    if (c < n) --n;
    // Dropping a column on either side of itself changes nothing: for column 2 both n = 2 and n =
    // 3 arrive here as 2. Moving column 1 to gap 3 gives 2, and goes on.
    if (n == c) return 1;
    pr_control(kColumnChanging, 0, screen);
    // Keeps the column out of the frozen ones: with two frozen, a drop at 0 lands at 2. In edit
    // mode the position is taken as it is.
    if (!edit) n = std::max(n, xi_grid_frozen_columns(grid));
    // xi_grid_join is given the position counted from 1, hence the added one.
    xi_grid_join(grid, field, n + 1);
    pr_control(kColumnChanged, kColumnChangedArg, screen);
    pi_sync_pass();
    return 1;
}

int pi_grid_resize_column(PiArray* array, int width) {
    FieldRecord* field = nullptr;
    BoxObject* grid = graph_grid_box_of(array, &field);
    if (grid == nullptr) return 0;
    ScreenRecord* screen = field->header.owner;
    // Edit mode changes the field's own length, after the notice before the change. Otherwise only
    // FD_TLENG is set, and no such notice is sent.
    if (xi_screen_in_edit_mode(screen) != 0) {
        pr_control(kColumnChanging, 1, screen);
        fld_fset_rec(field, FD_LENG, width);
    } else {
        if (!column_change_allowed(grid, field)) return 0;
        // The width is capped at the field's data length: a request for 35 on a field of 20 sets
        // 20.
        fld_fset_rec(field, FD_TLENG, std::min(xi_field_data_length(field), width));
    }
    pr_control(kColumnChanged, kColumnChangedArg, screen);
    pi_sync_pass();
    return 1;
}
