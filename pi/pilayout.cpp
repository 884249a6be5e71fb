// The layout pass of a form: every field widget, label and graph object of
// the form's screen becomes a layout record with its old position and extent
// in pixels and its new extent from the driver; the positioning algorithm
// moves the records apart, and the new pixel positions go back into the
// presentation objects and their add-in position attributes (41 and 42, for
// graph objects also 47 and 46). The geometry step then places the widgets,
// and the form's content and window take the laid-out size.
//
// A plain box (a graph object that is no line and not marked as a region) is
// a nested layout area: the records inside it are laid out in its own layout
// first, relative to the box, and the box takes the size its contents need in
// the enclosing layout. Its records move with it when they are written back.
//
// The window pass gives results in pixels; the cell pass (after an editing
// change) gives grid steps and writes them back into the screen's cells.
#include "pi/pilayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "include/sm_display.h"
#include "include/sm_rw.h"
#include "interaction/scrollarray.h"
#include "interaction/syncgroup.h"
#include "pi/piarray.h"
#include "pi/piattrs.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/pigeom.h"
#include "pi/pigraph.h"
#include "pi/pilabel.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "props/fldfset.h"
#include "props/widgetops.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"

namespace {

constexpr int kLayoutNoWindow = -2;
constexpr int kSpacing = 43;
constexpr int kTrimEnds = 67;   // a line's "trim_ends" text
constexpr int kKeepImageSize = 159;  // flag: a widget keeps the size of its picture

struct Extent {
    int width, height;
};

int16_t layout_to16(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

int16_t anchor_of(float anchor) { return static_cast<int16_t>(std::clamp(static_cast<int>(anchor * 2), 0, 2)); }

int cell_w(const PiForm* form) { return form->cell_width > 0 ? form->cell_width : 1; }
int cell_h(const PiForm* form) { return form->cell_height > 0 ? form->cell_height : 1; }
int grid_w(const PiForm* form) { return form->grid_width > 0 ? form->grid_width : cell_w(form); }
int grid_h(const PiForm* form) { return form->grid_height > 0 ? form->grid_height : cell_h(form); }

bool layout_size_query(int op, void* object, int* width, int* height) {
    PiSizeRecord r{object, 0, 0};
    if (pi_driver_call(op, 0, &r) != 0) return false;
    *width = r.width;
    *height = r.height;
    return true;
}

PiFieldDisplay* display_at(PiArray* array, int n) {
    if (array == nullptr || array->displays == nullptr || n < 1 || n > array->display_count) return nullptr;
    return array->displays[n - 1].element != nullptr ? &array->displays[n - 1] : nullptr;
}

bool layout_is_report(ScreenRecord* screen) {
    return rw_event_hook != nullptr && rw_event_hook(RW_EV_IS_REPORT, 0, screen) != 0;
}

// ---- Record builders ------------------------------------------------------------------

// The elements laid out one after the other: all of them, or only the first
// for a widget that shows the whole array.
int layout_element_span(PiArray* array) {
    PiFieldDisplay* first = display_at(array, 1);
    if (first == nullptr) return 0;
    return pi_kind_is_whole_array(first->kind) ? 1 : array->display_count;
}

// Per axis the source step (pixels of one grid step) and the target step of
// a run: results in units of source / target pixels.
struct Steps {
    int source[2];
    int target[2];
};

Steps steps_of(const PiForm* form, int pixel_mode, int run_mode) {
    Steps s{};
    s.source[PI_AXIS_X] = pixel_mode != 0 ? grid_w(form) : cell_w(form);
    s.source[PI_AXIS_Y] = pixel_mode != 0 ? grid_h(form) : cell_h(form);
    s.target[PI_AXIS_X] = run_mode != 0 ? cell_w(form) : 1;
    s.target[PI_AXIS_Y] = run_mode != 0 ? cell_h(form) : 1;
    return s;
}

bool layout_field_record(PiForm* form, FieldRecord* field, bool pixel_mode, int run_mode, PiLayoutItem* item) {
    PiArray* array = pi_field_array(field);
    PiFieldDisplay* first = display_at(array, 1);
    if (first == nullptr || first->kind == PI_WK_NOT_SHOWN || first->kind == PI_WK_GRID_COLUMN) return false;
    const int span = layout_element_span(array);
    const bool across = xi_field_is_horizontal(field) != 0;
    const int spacing = std::max(array->spacing, 0);
    // New extent: the driver's size of each element, the largest, laid out
    // with the spacing between the elements.
    int16_t width = 1, height = 1;
    if (pi_array_pixel_size(array, &width, &height) != 0) return false;
    const int pixel_w = across ? span * width + (span - 1) * spacing : width;
    const int pixel_h = across ? height : span * height + (span - 1) * spacing;
    int new_w = pixel_w;
    int new_h = pixel_h;
    if (run_mode == 0) {
        const Steps st = steps_of(form, pixel_mode ? 1 : 0, 0);
        if (addin_attr_flag(&field->header, kKeepImageSize) != 0) {
            // A widget that keeps the size of its picture: its pixels in
            // whole grid steps, at least one.
            auto whole_steps = [](int pixels, int step) { return std::max((2 * pixels + step) / (2 * step), 1) * step; };
            new_w = whole_steps(pixel_w, st.source[PI_AXIS_X]);
            new_h = whole_steps(pixel_h, st.source[PI_AXIS_Y]);
        } else {
            // In cells: the element width in characters, one line each (a
            // whole-array widget its number of elements).
            const int length = std::max(xi_field_length(field), 1);
            const int lines = pi_kind_is_whole_array(first->kind) ? field->element_count : (across ? 1 : span);
            new_w = (across ? span * length : length) * cell_w(form);
            new_h = lines * cell_h(form);
        }
    }
    // Old geometry: the cells the elements take, or the pixels kept in the
    // array and the widgets' sizes for a screen laid out in pixels.
    int x = 0, y = 0, old_w = 0, old_h = 0;
    if (pixel_mode) {
        x = array->x;
        y = array->y;
        old_w = pixel_w;
        old_h = pixel_h;
    } else {
        const ElementRecord& e0 = field->elements[0];
        const ElementRecord& last = field->elements[std::max(span, 1) - 1];
        const int length = std::max(xi_field_length(field), 1);
        x = e0.column * cell_w(form);
        y = e0.line * cell_h(form);
        old_w = (last.column + length - e0.column) * cell_w(form);
        old_h = (last.line + 1 - e0.line) * cell_h(form);
    }
    item->kind = PI_LAYOUT_FIELD;
    item->object = field;
    item->flags = xi_field_in_radio_group(field) != 0 ? PI_LAYOUT_PLACED_AFTER : 0;
    item->x = {layout_to16(x), 0, anchor_of(array->horiz_anchor), layout_to16(old_w), new_w};
    item->y = {layout_to16(y), 0, anchor_of(array->vert_anchor), layout_to16(old_h), new_h};
    return true;
}

bool label_record(PiForm* form, TextArea* text, bool pixel_mode, int run_mode, PiLayoutItem* item) {
    PiLabel* label = pi_label_of(text);
    if (label == nullptr) return false;
    int w = 0, h = 0;
    if (!layout_size_query(PI_OP_LABEL_SIZE, label, &w, &h)) return false;
    // Old geometry of a screen laid out in pixels: the label's pixels.
    int x = 0, y = 0, old_w = w, old_h = h;
    if (run_mode == 0) {
        w = xi_label_length(text) * cell_w(form);
        h = cell_h(form);
    }
    if (pixel_mode) {
        x = label->x;
        y = label->y;
    } else {
        x = text->column * cell_w(form);
        y = text->line * cell_h(form);
        old_w = xi_label_length(text) * cell_w(form);
        old_h = cell_h(form);
    }
    item->kind = PI_LAYOUT_LABEL;
    item->object = text;
    item->flags = 0;
    item->x = {layout_to16(x), 0, anchor_of(label->horiz_anchor), layout_to16(old_w), w};
    item->y = {layout_to16(y), 0, anchor_of(label->vert_anchor), layout_to16(old_h), h};
    return true;
}

// The record kind of a graph object's presentation type; 0 for types that
// are not placed. A plain box, grid, chart or tab deck not marked as a
// region is a nested layout area.
int16_t graph_kind(const PiGraph* graph) {
    switch (graph->type) {
        case PI_GRAPH_HLINE: return PI_LAYOUT_HLINE;
        case PI_GRAPH_VLINE: return PI_LAYOUT_VLINE;
        case PI_GRAPH_LAYOUT: return PI_LAYOUT_REGION;
        default:
            if (graph->type > PI_GRAPH_TAB_DECK) return 0;
            return (graph->flags & PI_GRAPH_POSITION_REGION) != 0 ? PI_LAYOUT_REGION : PI_LAYOUT_AREA;
    }
}

// Trims a line along its length by the cell size less its border width
// (add-in sub-code 67): "B" half of it at both ends, "1" half at the start,
// "N" nothing, any other text half at the end.
void trim_line(BoxObject* box, int cell, int border, int* position, int* extent) {
    const char* text = addin_attr_text(&box->header, kTrimEnds);
    const int trim = cell - border;
    if (text == nullptr || *text == '\0' || *text == 'N' || trim <= 0) return;
    if (*text == '1' || *text == 'B') *position += trim / 2;
    *extent -= *text == 'B' ? trim : trim / 2;
}

// A graph object: lines as lines, a plain box marked as a region as its four
// sides, everything else as one record. New extents in pixels.
void graph_records(PiForm* form, BoxObject* box, bool pixel_mode, int run_mode, std::vector<PiLayoutItem>& out) {
    PiGraph* graph = pi_graph_of(box);
    if (graph == nullptr) return;
    const int16_t kind = graph_kind(graph);
    if (kind == 0) return;
    // The driver answers 0 for a graph that is not a line: a box's sides
    // then take no room. Only a refusal counts as one pixel.
    int border = pi_driver_call(PI_OP_GRAPH_BORDER, 0, graph);
    if (border < 0) border = 1;
    int cell_top = 0, cell_left = 0, cell_bottom = 0, cell_right = 0;
    xi_box_bounds(box, &cell_top, &cell_left, &cell_bottom, &cell_right);
    const int cells_w = (cell_right - cell_left + 1) * cell_w(form);
    const int cells_h = (cell_bottom - cell_top + 1) * cell_h(form);
    int x = 0, y = 0, w = 0, h = 0;
    if (pixel_mode) {
        x = graph->x;
        y = graph->y;
        w = graph->end_x - graph->x + 1;
        h = graph->end_y - graph->y + 1;
    } else {
        x = cell_left * cell_w(form);
        y = cell_top * cell_h(form);
        w = cells_w;
        h = cells_h;
        // A line thinner than a cell runs through the middle of its cells.
        if (kind == PI_LAYOUT_HLINE && border < cell_h(form)) y += (cell_h(form) - border) / 2;
        if (kind == PI_LAYOUT_VLINE && border < cell_w(form)) x += (cell_w(form) - border) / 2;
    }
    // The cell pass measures in the cells the object spans.
    int new_w = run_mode != 0 ? w : cells_w, new_h = run_mode != 0 ? h : cells_h;
    if (run_mode != 0) {
        PiGraphExtents e{graph, 0, 0, 0, 0, 0, 0, 0, 0};
        if (pi_driver_call(PI_OP_GRAPH_RECT, 0, &e) != 0) {
            e = PiGraphExtents{graph, 0, 0, 0, 0, 0, 0, 0, 0};
        } else {
            // The driver sizes a graph's drawing only when the geometry is
            // applied after this pass; until then it reports no extent, and a
            // chart or box taken at that would vanish. It keeps its own size.
            if (e.width <= 0) e.width = layout_to16(w);
            if (e.height <= 0) e.height = layout_to16(h);
        }
        new_w = e.width;
        new_h = e.height;
    }
    // A line is its border width thick; the cell pass takes its trimmed
    // length in cells.
    if (kind == PI_LAYOUT_HLINE) {
        h = new_h = border;
        const int untrimmed = w;
        trim_line(box, cell_w(form), border, &x, &w);
        if (run_mode == 0) new_w = cells_w - (untrimmed - w);
    } else if (kind == PI_LAYOUT_VLINE) {
        w = new_w = border;
        const int untrimmed = h;
        trim_line(box, cell_h(form), border, &y, &h);
        if (run_mode == 0) new_h = cells_h - (untrimmed - h);
    }
    PiLayoutItem item{};
    item.kind = kind;
    item.object = box;
    item.x = {layout_to16(x), 0, anchor_of(graph->horiz_anchor), layout_to16(w), new_w};
    item.y = {layout_to16(y), 0, anchor_of(graph->vert_anchor), layout_to16(h), new_h};
    if (kind != PI_LAYOUT_REGION || graph->type != PI_GRAPH_BOX) {
        out.push_back(item);
        return;
    }
    // Four sides, each a copy of the box, the border width thick.
    PiLayoutItem top = item, bottom = item, left = item, right = item;
    top.kind = PI_LAYOUT_HLINE + PI_LAYOUT_SIDE_START;
    bottom.kind = PI_LAYOUT_HLINE + PI_LAYOUT_SIDE_END;
    left.kind = PI_LAYOUT_VLINE + PI_LAYOUT_SIDE_START;
    right.kind = PI_LAYOUT_VLINE + PI_LAYOUT_SIDE_END;
    top.y = {item.y.position, 0, PI_ANCHOR_START, layout_to16(border), border};
    bottom.y = {layout_to16(item.y.position + item.y.extent - border), 0, PI_ANCHOR_END, layout_to16(border), border};
    left.x = {item.x.position, 0, PI_ANCHOR_START, layout_to16(border), border};
    right.x = {layout_to16(item.x.position + item.x.extent - border), 0, PI_ANCHOR_END, layout_to16(border), border};
    top.x.anchor = bottom.x.anchor = PI_ANCHOR_CENTRE;
    out.push_back(top);
    out.push_back(bottom);
    out.push_back(left);
    out.push_back(right);
}

// ---- Steps, margins and spacing -------------------------------------------------------

PiLayoutAxis& axis_of(PiLayoutItem& item, int axis) { return axis == PI_AXIS_X ? item.x : item.y; }
const PiLayoutAxis& axis_of(const PiLayoutItem& item, int axis) { return axis == PI_AXIS_X ? item.x : item.y; }

// Margins are kept per axis, start then end.
int margin_slot(int axis, int side) { return axis * 2 + side; }

bool pixel_screen(const PiForm* form) { return form->screen->layout_mode == SCR_LAYOUT_PIXELS; }

// The spacing settings of a layout: minimum spaces (-1 when not set) and
// region margins in pixels, and the shrinking letters.
struct Spacing {
    int minimum[2] = {-1, -1};
    int margin[2] = {0, 0};
    int letter[2] = {'D', 'D'};
};

BoxObject* area_box(const PiLayout* layout) {
    return layout->parent != nullptr ? static_cast<BoxObject*>(layout->frame_item->object) : nullptr;
}

Spacing layout_spacing_of(const PiLayout* layout) {
    Spacing s;
    if (BoxObject* box = area_box(layout)) {
        if (const PiGraph* graph = pi_graph_of(box)) {
            s.minimum[PI_AXIS_X] = graph->min_horiz_space;
            s.minimum[PI_AXIS_Y] = graph->min_vert_space;
            s.margin[PI_AXIS_X] = std::max<int>(graph->horiz_region_margin, 0);
            s.margin[PI_AXIS_Y] = std::max<int>(graph->vert_region_margin, 0);
            s.letter[PI_AXIS_X] = graph->horiz_shrinking;
            s.letter[PI_AXIS_Y] = graph->vert_shrinking;
        }
        return s;
    }
    // The form's own settings are the screen's add-in attributes 48-53.
    PiForm* form = layout->form;
    PiDisplayAttrs* own = nullptr;
    const PiDisplayAttrs* attrs = form->attrs;
    if (attrs == nullptr) {
        own = pi_attrs_new();
        if (own != nullptr) pi_attrs_parse(own, xi_screen_attr(form->screen, PI_ADDIN_CODE), form->screen);
        attrs = own;
    }
    if (attrs != nullptr) {
        const PiMeasure* minimum[2] = {&attrs->min_horiz_space, &attrs->min_vert_space};
        const PiMeasure* margin[2] = {&attrs->horiz_region_margin, &attrs->vert_region_margin};
        for (int axis = 0; axis < 2; ++axis) {
            int pixels = 0;
            if (pi_measure_to_pixels(form, nullptr, nullptr, minimum[axis], axis, &pixels) == 0)
                s.minimum[axis] = pixels;
            if (pi_measure_to_pixels(form, nullptr, nullptr, margin[axis], axis, &pixels) == 0)
                s.margin[axis] = std::max(pixels, 0);
        }
        s.letter[PI_AXIS_X] = attrs->horiz_shrinking;
        s.letter[PI_AXIS_Y] = attrs->vert_shrinking;
    }
    pi_attrs_free(own);
    return s;
}

// The margins of a nested area: in the window pass the border margins the
// driver draws round it; in the cell pass one cell, which the result keeps
// unless the area is hidden (mode 2).
void area_margins(PiLayout* layout, int run_mode) {
    PiForm* form = layout->form;
    BoxObject* box = area_box(layout);
    PiGraph* graph = pi_graph_of(box);
    // Per axis, start then end.
    int pixel[2][2] = {{cell_w(form), cell_w(form)}, {cell_h(form), cell_h(form)}};
    int result[2][2] = {{1, 1}, {1, 1}};
    if (run_mode != 0) {
        PiGraphExtents e{graph, 0, 0, 0, 0, 0, 0, 0, 0};
        if (pi_driver_call(PI_OP_GRAPH_RECT, 0, &e) != 0) e = PiGraphExtents{graph, 0, 0, 0, 0, 0, 0, 0, 0};
        pixel[PI_AXIS_X][0] = result[PI_AXIS_X][0] = e.inset_left;
        pixel[PI_AXIS_X][1] = result[PI_AXIS_X][1] = e.inset_right;
        pixel[PI_AXIS_Y][0] = result[PI_AXIS_Y][0] = e.inset_top;
        pixel[PI_AXIS_Y][1] = result[PI_AXIS_Y][1] = e.inset_bottom;
    } else if (scr_box_hidden_set(box, -1) == 2) {
        result[PI_AXIS_X][0] = result[PI_AXIS_X][1] = result[PI_AXIS_Y][0] = result[PI_AXIS_Y][1] = 0;
    }
    for (int axis = 0; axis < 2; ++axis)
        for (int side = 0; side < 2; ++side) {
            layout->pixel_margins[margin_slot(axis, side)] = layout_to16(pixel[axis][side]);
            layout->result_margins[margin_slot(axis, side)] = layout_to16(result[axis][side]);
        }
}

// ---- Collecting and keeping the records -----------------------------------------------

// Every record of the form, new extents in result units: nested layout areas
// first (by y, then x, the larger first), then the others in screen order.
void collect(PiForm* form, int pixel_mode, int run_mode, std::vector<PiLayoutItem>& out) {
    ScreenRecord* screen = form->screen;
    if (screen->elements != nullptr) {
        for (int n = 1; n <= screen->element_count; ++n) {
            ElementRecord* element = screen->elements[n - 1];
            if (element == nullptr || element->field == nullptr || &element->field->elements[0] != element) continue;
            PiLayoutItem item{};
            if (layout_field_record(form, element->field, pixel_mode != 0, run_mode, &item)) out.push_back(item);
        }
    }
    for (TextArea* text = xi_screen_first_label(screen); text != nullptr; text = xi_label_next(text)) {
        PiLayoutItem item{};
        if (label_record(form, text, pixel_mode != 0, run_mode, &item)) out.push_back(item);
    }
    for (BoxObject* box = xi_screen_first_box(screen); box != nullptr; box = xi_box_next(box))
        graph_records(form, box, pixel_mode != 0, run_mode, out);
    const Steps st = steps_of(form, pixel_mode, run_mode);
    for (PiLayoutItem& item : out) {
        item.x.work_extent = item.x.work_extent * st.target[PI_AXIS_X] / st.source[PI_AXIS_X];
        item.y.work_extent = item.y.work_extent * st.target[PI_AXIS_Y] / st.source[PI_AXIS_Y];
    }
    std::stable_sort(out.begin(), out.end(), [](const PiLayoutItem& a, const PiLayoutItem& b) {
        const bool area_a = a.kind == PI_LAYOUT_AREA, area_b = b.kind == PI_LAYOUT_AREA;
        if (area_a != area_b) return area_a;
        if (!area_a) return false;
        if (a.y.position != b.y.position) return a.y.position < b.y.position;
        if (a.x.position != b.x.position) return a.x.position < b.x.position;
        if (a.y.extent != b.y.extent) return a.y.extent > b.y.extent;
        return a.x.extent > b.x.extent;
    });
}

// True when the record's start and end lie within the frame (old pixels).
bool layout_inside(const PiLayoutItem& item, const PiLayoutItem& frame) {
    for (int axis = 0; axis < 2; ++axis) {
        const PiLayoutAxis& a = axis_of(item, axis);
        const PiLayoutAxis& f = axis_of(frame, axis);
        if (a.position < f.position || a.position + a.extent > f.position + f.extent) return false;
    }
    return true;
}

// The screen object of a record.
ScreenObject* object_header(const PiLayoutItem& item) {
    switch (item.kind) {
        case PI_LAYOUT_FIELD: return &static_cast<FieldRecord*>(item.object)->header;
        case PI_LAYOUT_LABEL: return &static_cast<TextArea*>(item.object)->header;
        default: return &static_cast<BoxObject*>(item.object)->header;
    }
}

PiLayout* nested_of(const PiLayoutItem& item) {
    if (item.kind != PI_LAYOUT_AREA) return nullptr;
    const PiGraph* graph = pi_graph_of(static_cast<BoxObject*>(item.object));
    return graph != nullptr ? graph->nested_layout : nullptr;
}

// The records of the form that belong to this layout: inside its frame, on
// the same tab card as its area, and not inside a nested area of their own
// within it. An area that already has its layout (it was reached from
// another enclosing layout) is dropped.
std::vector<PiLayoutItem> keep(const PiLayout* layout, const std::vector<PiLayoutItem>& all) {
    const PiLayoutItem& frame = *layout->frame_item;
    BoxObject* own = area_box(layout);
    const TabCardExt* card = own != nullptr ? tab_object_card(&own->header) : nullptr;
    std::vector<PiLayoutItem> kept;
    std::vector<const PiLayoutItem*> areas;
    for (const PiLayoutItem& item : all) {
        if (own != nullptr && item.object == own) continue;
        if (!layout_inside(item, frame) || tab_object_card(object_header(item)) != card) continue;
        const bool in_area =
            std::any_of(areas.begin(), areas.end(), [&](const PiLayoutItem* a) { return layout_inside(item, *a); });
        if (item.kind == PI_LAYOUT_AREA) areas.push_back(&item);
        if (in_area || nested_of(item) != nullptr) continue;
        kept.push_back(item);
    }
    return kept;
}

// ---- The run --------------------------------------------------------------------------

PiLayout* root_of(PiLayout* layout) {
    while (layout->parent != nullptr) layout = layout->parent;
    return layout;
}

// Per axis: records relative to the frame, the intrusions into the margins,
// the available extent and the extremes before the run.
int prepare(PiLayout* layout, int axis) {
    const PiLayoutAxis& f = axis_of(*layout->frame_item, axis);
    const int start_margin = layout->pixel_margins[margin_slot(axis, 0)];
    const int end_margin = layout->pixel_margins[margin_slot(axis, 1)];
    bool start_in = false, end_in = false;
    for (int i = 0; i < layout->item_count; ++i) {
        PiLayoutAxis& a = axis_of(layout->items[i], axis);
        a.position = layout_to16(a.position - f.position);
        start_in = start_in || a.position < start_margin;
        end_in = end_in || a.position + a.extent > f.extent - end_margin;
    }
    layout->intrusions[margin_slot(axis, 0)] = start_in ? 1 : 0;
    layout->intrusions[margin_slot(axis, 1)] = end_in ? 1 : 0;
    if (!start_in)
        for (int i = 0; i < layout->item_count; ++i) {
            PiLayoutAxis& a = axis_of(layout->items[i], axis);
            a.position = layout_to16(a.position - start_margin);
        }
    const int available = f.extent - (start_in ? 0 : start_margin) - (end_in ? 0 : end_margin);
    int smallest_start = layout->item_count > 0 ? INT_MAX : 0;
    int smallest_gap = layout->item_count > 0 ? INT_MAX : 0;
    for (int i = 0; i < layout->item_count; ++i) {
        const PiLayoutAxis& a = axis_of(layout->items[i], axis);
        smallest_start = std::min(smallest_start, static_cast<int>(a.position));
        smallest_gap = std::min(smallest_gap, available - (a.position + a.extent));
    }
    layout->extremes[margin_slot(axis, 0)] = layout_to16(smallest_start);
    layout->extremes[margin_slot(axis, 1)] = layout_to16(smallest_gap);
    return available;
}

// Per axis after the algorithm: the frame's new extent, and the records
// shifted so that the free room before and after them is shared as before.
void finish(PiLayout* layout, const PiLayoutHeader& header, const Steps& st, const Spacing& spacing, int run_mode,
            int axis) {
    PiForm* form = layout->form;
    PiLayoutAxis& f = axis_of(*layout->frame_item, axis);
    const int s = st.source[axis], t = st.target[axis];
    const int margin_result = spacing.margin[axis] * t / s;
    int content_end = 0;
    for (int i = 0; i < layout->item_count; ++i) {
        const PiLayoutAxis& a = axis_of(layout->items[i], axis);
        content_end = std::max(content_end, a.work_position + a.work_extent);
        if (a.work_position != a.position) layout->changed = 1;
    }
    content_end += std::min<int>(header.far_room[axis], margin_result);
    int growth = header.growth[axis];
    if (spacing.letter[axis] != 'D' && growth < 0) growth = 0;

    int used = 0, added = 0, extra_start = 0;
    for (int side = 0; side < 2; ++side) {
        const int slot = margin_slot(axis, side);
        if (layout->intrusions[slot] != 0) continue;
        used += layout->pixel_margins[slot];
        added += layout->result_margins[slot];
        if (!pixel_screen(form) && run_mode != 0 && layout->extremes[slot] == 0) {
            const int extra = std::min(spacing.margin[axis], used);
            added += extra;
            if (side == 0) extra_start = extra;
        }
    }
    const double ratio = static_cast<double>(t) / s;
    int extent = 0;
    if (used == added)
        extent = static_cast<int>(std::floor(ratio * f.extent)) + growth;
    else if (ratio >= 1)
        extent = static_cast<int>(std::floor(ratio * (f.extent - used))) + added + growth;
    else
        extent = static_cast<int>(std::floor((f.extent - used + growth / ratio) * ratio)) + added;
    const bool requested = axis == PI_AXIS_X ? form->requested_width != 0 : form->requested_height != 0;
    if (!(layout->parent == nullptr && run_mode != 0 && requested)) f.work_extent = extent;
    f.work_extent = std::max({f.work_extent, content_end + added, 1});
    if (layout->item_count == 0) return;

    const int base = layout->intrusions[margin_slot(axis, 0)] != 0 ? 0 : layout->result_margins[margin_slot(axis, 0)] + extra_start;
    int smallest_start = INT_MAX, smallest_gap = INT_MAX;
    for (int i = 0; i < layout->item_count; ++i) {
        const PiLayoutAxis& a = axis_of(layout->items[i], axis);
        smallest_start = std::min(smallest_start, a.work_position);
        smallest_gap = std::min(smallest_gap, f.work_extent - added - (a.work_position + a.work_extent));
    }
    const int e0 = std::max<int>(layout->extremes[margin_slot(axis, 0)], 0);
    const int e1 = std::max<int>(layout->extremes[margin_slot(axis, 1)], 0);
    int offset = base;
    if ((form->state & PI_FORM_SPREADING) == 0) {
        const int64_t room = static_cast<int64_t>(smallest_start) + smallest_gap;
        const int share = e0 + e1 == 0 ? 0 : static_cast<int>(room * e0 / (e0 + e1));
        offset = share + base - smallest_start;
    }
    int first = INT_MAX, gap = INT_MAX;
    for (int i = 0; i < layout->item_count; ++i) {
        PiLayoutAxis& a = axis_of(layout->items[i], axis);
        a.work_position += offset;
        first = std::min(first, a.work_position);
        gap = std::min(gap, f.work_extent - (a.work_position + a.work_extent));
    }
    // The form's own layout remembers where its widgets first lay.
    if (layout->parent == nullptr && run_mode != 0 && (form->state & PI_FORM_EXTREMES) == 0) {
        form->extreme_start[axis] = static_cast<uint16_t>(std::max(first, 0));
        form->extreme_gap[axis] = static_cast<uint16_t>(std::max(gap, 0));
    }
    if (layout->intrusions[margin_slot(axis, 0)] == 0)
        for (int i = 0; i < layout->item_count; ++i) {
            PiLayoutAxis& a = axis_of(layout->items[i], axis);
            a.position = layout_to16(a.position + layout->pixel_margins[margin_slot(axis, 0)]);
        }
}

// Runs one layout: keeps its records, runs its nested areas first, then the
// algorithm. 0, or -1 when memory runs out.
int run_layout(PiLayout* layout, const std::vector<PiLayoutItem>& all, int pixel_mode, int run_mode) {
    PiForm* form = layout->form;
    const Steps st = steps_of(form, pixel_mode, run_mode);
    const Spacing spacing = layout_spacing_of(layout);
    std::vector<PiLayoutItem> kept;
    try {
        kept = keep(layout, all);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (!kept.empty()) {
        layout->items = new (std::nothrow) PiLayoutItem[kept.size()];
        if (layout->items == nullptr) return -1;
    }
    layout->item_count = static_cast<int16_t>(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        layout->items[i] = kept[i];
        layout->items[i].index = static_cast<int16_t>(i);
    }
    // Nested areas are laid out first: each area takes the size its contents
    // need.
    for (int i = 0; i < layout->item_count; ++i) {
        PiLayoutItem& item = layout->items[i];
        if (item.kind != PI_LAYOUT_AREA) continue;
        PiGraph* graph = pi_graph_of(static_cast<BoxObject*>(item.object));
        auto* nested = new (std::nothrow) PiLayout{};
        if (graph == nullptr || nested == nullptr) {
            delete nested;
            return -1;
        }
        nested->form = form;
        nested->parent = layout;
        nested->frame_item = &item;
        graph->nested_layout = nested;
        area_margins(nested, run_mode);
        if (run_layout(nested, all, pixel_mode, run_mode) != 0) return -1;
        if (nested->changed != 0) layout->changed = 1;
    }

    const PiLayoutItem& top = *root_of(layout)->frame_item;
    PiLayoutHeader header{};
    for (int axis = 0; axis < 2; ++axis) {
        header.source_step[axis] = layout_to16(st.source[axis]);
        header.target_step[axis] = layout_to16(st.target[axis]);
        const int minimum = spacing.minimum[axis] >= 0 ? spacing.minimum[axis]
                            : axis == PI_AXIS_X        ? st.target[axis]
                                                       : 0;
        header.minimum_space[axis] = layout_to16(minimum);
        const PiLayoutAxis& t = axis_of(top, axis);
        if ((form->state & PI_FORM_SPREADING) != 0 && t.extent < t.work_extent)
            header.minimum_space[axis] = PI_KEEP_ALL_GAPS;
        header.region_margin[axis] = layout_to16(spacing.margin[axis]);
        header.shrink[axis] = spacing.letter[axis] != 'P' ? 1 : 0;
        header.available_extent[axis] = layout_to16(prepare(layout, axis));
    }
    header.item_count = layout->item_count;
    header.items = layout->items;
    pi_position_items(&header, 0);

    // The algorithm reordered the records: the nested layouts follow their
    // areas' records.
    for (int i = 0; i < layout->item_count; ++i)
        if (PiLayout* nested = nested_of(layout->items[i]); nested != nullptr && nested->parent == layout)
            nested->frame_item = &layout->items[i];
    for (int axis = 0; axis < 2; ++axis) finish(layout, header, st, spacing, run_mode, axis);
    if (layout->parent == nullptr && run_mode != 0) form->state |= PI_FORM_EXTREMES;
    return 0;
}

// ---- Writing back ---------------------------------------------------------------------

int to_pixels(int value, int source, int target) { return value * source / target; }

// The rectangle of a graph object in a layout: its one record, or the four
// sides of a box; positions relative to the layout's origin in result units.
struct LayoutRect {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;  // right and bottom past the end
};

LayoutRect graph_rect(const PiLayout* layout, const void* box) {
    LayoutRect r;
    for (int i = 0; i < layout->item_count; ++i) {
        const PiLayoutItem& other = layout->items[i];
        if (other.object != box) continue;
        r.left = std::min(r.left, other.x.work_position);
        r.top = std::min(r.top, other.y.work_position);
        r.right = std::max(r.right, other.x.work_position + other.x.work_extent);
        r.bottom = std::max(r.bottom, other.y.work_position + other.y.work_extent);
    }
    return r;
}

// True for the first record of its object in the layout (a box's sides count
// once).
bool first_of_object(const PiLayout* layout, int index) {
    for (int i = 0; i < index; ++i)
        if (layout->items[i].object == layout->items[index].object) return false;
    return true;
}

// Pixel pass: every record's new position, relative to the layout's origin
// at origin_x, origin_y, goes into its presentation object and attributes;
// a nested area's records follow their area.
void write_back(PiLayout* layout, const Steps& st, int origin_x, int origin_y) {
    const int sx = st.source[PI_AXIS_X], sy = st.source[PI_AXIS_Y];
    const int tx = st.target[PI_AXIS_X], ty = st.target[PI_AXIS_Y];
    for (int i = 0; i < layout->item_count; ++i) {
        const PiLayoutItem& item = layout->items[i];
        const int x = origin_x + to_pixels(item.x.work_position, sx, tx);
        const int y = origin_y + to_pixels(item.y.work_position, sy, ty);
        if (item.kind == PI_LAYOUT_FIELD) {
            auto* field = static_cast<FieldRecord*>(item.object);
            if (PiArray* array = pi_field_array(field)) {
                array->x = layout_to16(x);
                array->y = layout_to16(y);
                array->pixel_x = array->x;
                array->pixel_y = array->y;
            }
            pi_addin_int_set(&field->header, PI_ADDIN_PIXEL_X, x);
            pi_addin_int_set(&field->header, PI_ADDIN_PIXEL_Y, y);
            continue;
        }
        if (item.kind == PI_LAYOUT_LABEL) {
            auto* text = static_cast<TextArea*>(item.object);
            if (PiLabel* label = pi_label_of(text)) {
                label->x = layout_to16(x);
                label->y = layout_to16(y);
            }
            pi_addin_int_set(&text->header, PI_ADDIN_PIXEL_X, x);
            pi_addin_int_set(&text->header, PI_ADDIN_PIXEL_Y, y);
            continue;
        }
        if (!first_of_object(layout, i)) continue;
        auto* box = static_cast<BoxObject*>(item.object);
        PiGraph* graph = pi_graph_of(box);
        if (graph == nullptr) continue;
        const LayoutRect r = graph_rect(layout, box);
        const int left = origin_x + to_pixels(r.left, sx, tx);
        const int top = origin_y + to_pixels(r.top, sy, ty);
        const int right = origin_x + to_pixels(r.right, sx, tx) - 1;
        const int bottom = origin_y + to_pixels(r.bottom, sy, ty) - 1;
        if (PiLayout* nested = nested_of(item); nested != nullptr && nested->parent == layout)
            write_back(nested, st, left, top);
        if (graph->x == left && graph->y == top && graph->end_x == right && graph->end_y == bottom &&
            addin_attr_text(&box->header, PI_ADDIN_PIXEL_X) != nullptr)
            continue;
        graph->x = layout_to16(left);
        graph->y = layout_to16(top);
        graph->end_x = layout_to16(right);
        graph->end_y = layout_to16(bottom);
        graph->pixel_x = graph->x;
        graph->pixel_y = graph->y;
        graph->pixel_end_x = graph->end_x;
        graph->pixel_end_y = graph->end_y;
        pi_addin_int_set(&box->header, PI_ADDIN_PIXEL_X, left);
        pi_addin_int_set(&box->header, PI_ADDIN_PIXEL_Y, top);
        pi_addin_int_set(&box->header, PI_ADDIN_PIXEL_END_X, right);
        pi_addin_int_set(&box->header, PI_ADDIN_PIXEL_END_Y, bottom);
    }
}

// Cell pass: positions and extents in grid steps, each extent within the
// screen's limit and an end beyond it moving the start back.
constexpr int kLayoutMaxCells = 254;
constexpr int kLastColumn = 255;

void limit_cells(int* start, int* extent) {
    *extent = std::min(*extent, kLayoutMaxCells);
    if (*start + *extent > kLayoutMaxCells) *start = kLayoutMaxCells - *extent;
    *start = std::max(*start, 0);
}

// The cells between one occurrence of an array and the next after the
// layout: lines for arrays that run down, blank columns for arrays that run
// across.
void correct_step(PiForm* form, FieldRecord* field) {
    PiArray* array = pi_field_array(field);
    if (array == nullptr || field->element_count < 2) return;
    PiFieldDisplay* first = display_at(array, 1);
    if (first == nullptr || pi_kind_is_whole_array(first->kind)) return;
    int w = 0, h = 0;
    if (!layout_size_query(PI_OP_WIDGET_SIZE, first, &w, &h)) return;
    const int spacing = std::max(array->spacing, 0);
    if (xi_field_is_horizontal(field) != 0) {
        const int columns = (w + spacing + cell_w(form) / 2) / cell_w(form);
        const int gap = columns - xi_field_length(field);
        if (gap > 0) fld_fset_rec(field, FD_HOFF, gap);
    } else {
        const int lines = std::max((h + spacing + cell_h(form) / 2) / cell_h(form), 1);
        fld_fset_rec(field, FD_VOFF, lines);
    }
}

void write_back_cells(PiLayout* layout, bool editor, int origin_column, int origin_line) {
    PiForm* form = layout->form;
    for (int i = 0; i < layout->item_count; ++i) {
        const PiLayoutItem& item = layout->items[i];
        int column = origin_column + item.x.work_position, width = item.x.work_extent;
        int line = origin_line + item.y.work_position, height = item.y.work_extent;
        limit_cells(&column, &width);
        limit_cells(&line, &height);
        if (item.kind == PI_LAYOUT_FIELD) {
            auto* field = static_cast<FieldRecord*>(item.object);
            PiArray* array = pi_field_array(field);
            const bool marked = array != nullptr && (array->flags & PI_ARRAY_POSITION_PENDING) != 0;
            if (!editor && !marked) continue;
            if (array != nullptr) array->flags &= ~PI_ARRAY_POSITION_PENDING;
            // The field's last column stays on the screen.
            const int last = xi_field_is_horizontal(field) != 0 ? field->elements[field->element_count - 1].column -
                                                                      field->elements[0].column
                                                                : 0;
            column = std::min(column, kLastColumn - last - std::max(xi_field_length(field), 1));
            fld_fset_rec(field, FD_LINE, line);
            fld_fset_rec(field, FD_COLM, std::max(column, 0));
            correct_step(form, field);
            continue;
        }
        if (item.kind == PI_LAYOUT_LABEL) {
            if (editor) scr_text_area_move(static_cast<TextArea*>(item.object), line, column);
            continue;
        }
        if (!first_of_object(layout, i)) continue;
        auto* box = static_cast<BoxObject*>(item.object);
        const LayoutRect r = graph_rect(layout, box);
        const int left = std::max(origin_column + r.left, 0), top = std::max(origin_line + r.top, 0);
        if (editor) scr_box_move(box, std::min(top, kLayoutMaxCells), std::min(left, kLayoutMaxCells));
        if (PiLayout* nested = nested_of(item); nested != nullptr && nested->parent == layout)
            write_back_cells(nested, editor, left, top);
    }
}

// Frees the layout's records and, depth first, the layouts of its nested
// areas.
void free_records(PiLayout* layout) {
    for (int i = 0; i < layout->item_count; ++i) {
        const PiLayoutItem& item = layout->items[i];
        if (item.kind != PI_LAYOUT_AREA) continue;
        PiGraph* graph = pi_graph_of(static_cast<BoxObject*>(item.object));
        if (graph == nullptr || graph->nested_layout == nullptr || graph->nested_layout->parent != layout) continue;
        PiLayout* nested = graph->nested_layout;
        graph->nested_layout = nullptr;
        free_records(nested);
        delete nested;
    }
    delete[] layout->items;
    layout->items = nullptr;
    layout->item_count = 0;
}

// ---- Synchronised arrays --------------------------------------------------------------

// The pixels one occurrence of an array takes along its direction without
// the spacing; false when the driver cannot tell.
bool element_extent(FieldRecord* field, int* extent) {
    PiFieldDisplay* first = display_at(pi_field_array(field), 1);
    int w = 0, h = 0;
    if (first == nullptr || !layout_size_query(PI_OP_WIDGET_SIZE, first, &w, &h)) return false;
    *extent = xi_field_is_horizontal(field) != 0 ? w : h;
    return true;
}

// Arrays that scroll together get one occurrence step: the largest element
// extent plus spacing over the ring, each member's spacing making up the
// rest.
// A form whose stored grid height is unset (-1) or below 2 pixels has no grid
// of its own: the pass lays it out on its cells. Without this a 30-column
// screen on a default grid of one pixel would be a frame 30 pixels wide.
void take_cell_grid(PiForm* form) {
    if (form->grid_height >= 2) return;
    form->grid_width = layout_to16(cell_w(form));
    form->grid_height = layout_to16(cell_h(form));
}

void sync_spacing(ScreenRecord* screen) {
    if (screen->elements == nullptr) return;
    for (int n = 1; n <= screen->element_count; ++n) {
        ElementRecord* element = screen->elements[n - 1];
        FieldRecord* field = element != nullptr ? element->field : nullptr;
        if (field == nullptr || &field->elements[0] != element || field->scroll == nullptr) continue;
        ScrollArray* head = field->scroll;
        if (head->ring_next == nullptr || head->ring_next == head) continue;
        int step = 0;
        ScrollArray* member = head;
        do {
            int extent = 0;
            if (PiArray* array = pi_field_array(member->field); array != nullptr && element_extent(member->field, &extent))
                step = std::max(step, extent + std::max(array->spacing, 0));
            member = member->ring_next;
        } while (member != nullptr && member != head);
        member = head;
        do {
            int extent = 0;
            PiArray* array = pi_field_array(member->field);
            if (array != nullptr && element_extent(member->field, &extent)) {
                array->spacing = step - extent;
                array->occ_spacing = layout_to16(array->spacing);
                if (array->spacing > 0) pi_addin_int_set(&member->field->header, kSpacing, array->spacing);
            }
            member = member->ring_next;
        } while (member != nullptr && member != head);
    }
}

// A grid whose height now shows more rows than its columns have elements
// takes the columns' synchronised group to its rows, so that every member
// shows as many occurrences as the grid has rows. The group rebuilds the
// columns' elements, so the fields are collected first. The form counts as
// redrawing meanwhile: the arrays' changes reach the driver with the next
// full refresh, not one by one.
void grid_rows_follow(PiForm* form, ScreenRecord* screen) {
    if (screen->elements == nullptr) return;
    std::vector<FieldRecord*> columns;
    for (int n = 1; n <= screen->element_count; ++n) {
        ElementRecord* element = screen->elements[n - 1];
        FieldRecord* field = element != nullptr ? element->field : nullptr;
        if (field != nullptr && &field->elements[0] == element && xi_field_is_grid_member(field) != 0)
            columns.push_back(field);
    }
    for (FieldRecord* field : columns) {
        const int rows = xi_grid_onscreen_rows(xi_grid_of_member(field));
        SyncGroup* group = sync_group_of(field);
        if (group == nullptr || rows <= field->element_count) continue;
        const int was_redrawing = pi_form_in_redraw(form);
        pi_form_set_in_redraw(form, 1);
        sync_group_set(group, SYNC_SET_ROWS, rows);
        pi_form_set_in_redraw(form, was_redrawing);
    }
}

}  // namespace

void pi_layout_init(PiForm* form, int pixel_mode, int run_mode, PiLayout* layout, PiLayoutItem* frame_item) {
    *layout = PiLayout{};
    layout->form = form;
    layout->frame_item = frame_item != nullptr ? frame_item : &layout->own_frame;
    PiLayoutItem& frame = *layout->frame_item;
    frame = PiLayoutItem{};
    frame.kind = PI_LAYOUT_AREA;
    ScreenRecord* screen = form->screen;
    const bool known = pixel_mode != 0 && form->content_width != 0 && form->content_height != 0;
    const int width = known ? form->content_width : xi_screen_inquire(screen, SC_NCOLM) * grid_w(form);
    const int height = known ? form->content_height : xi_screen_inquire(screen, SC_NLINE) * grid_h(form);
    frame.x.extent = layout_to16(width);
    frame.y.extent = layout_to16(height);
    frame.x.work_extent = form->requested_width != 0 ? form->requested_width : width;
    frame.y.work_extent = form->requested_height != 0 ? form->requested_height : height;
    // A bordered character screen keeps a cell round its widgets; a window
    // draws its own frame, so the window pass takes the cell away and the
    // cell pass gives it back.
    const bool bordered = xi_screen_style_bit80_clear(screen) == 0;
    const int pixel[2] = {bordered && !pixel_screen(form) ? cell_w(form) : 0,
                          bordered && !pixel_screen(form) ? cell_h(form) : 0};
    const int result = run_mode == 0 && bordered ? 1 : 0;
    for (int axis = 0; axis < 2; ++axis)
        for (int side = 0; side < 2; ++side) {
            layout->pixel_margins[margin_slot(axis, side)] = layout_to16(pixel[axis]);
            layout->result_margins[margin_slot(axis, side)] = layout_to16(result);
        }
}

int pi_layout_run(PiLayout* layout, int pixel_mode, int run_mode) {
    std::vector<PiLayoutItem> all;
    try {
        collect(layout->form, pixel_mode, run_mode, all);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (run_layout(layout, all, pixel_mode, run_mode) != 0) {
        pi_layout_free(layout);
        return -1;
    }
    return 0;
}

void pi_layout_free(PiLayout* layout) {
    if (layout != nullptr) free_records(layout);
}

int pi_layout_refit_screen(ScreenRecord* screen, PiLayout* layout) {
    PiForm* form = pi_screen_form(screen);
    if (form == nullptr || layout == nullptr) return -1;
    pi_layout_init(form, 1, 0, layout, nullptr);
    if (pi_layout_run(layout, 1, 0) != 0) return -1;
    PiLayoutItem& frame = *layout->frame_item;
    frame.x.work_extent = std::clamp(frame.x.work_extent, 1, kLayoutMaxCells);
    frame.y.work_extent = std::clamp(frame.y.work_extent, 1, kLayoutMaxCells);
    const bool editor = xi_screen_in_edit_mode(screen) != 0;
    if (editor) xi_screen_resize(screen, frame.y.work_extent, frame.x.work_extent);
    write_back_cells(layout, editor, 0, 0);
    pi_layout_free(layout);
    // The fields moved: the navigation order, the element numbers and the
    // group table follow the new positions.
    scr_fixup_structure(screen);
    return 0;
}

int pi_form_layout(void* object) {
    auto* form = static_cast<PiForm*>(object);
    if (form == nullptr || pi_driver_call(PI_OP_FORM_EXISTS, 0, form) == 0 || form->screen == nullptr)
        return kLayoutNoWindow;
    ScreenRecord* screen = form->screen;
    const bool report = layout_is_report(screen);
    const int pixel_mode = screen->layout_mode == SCR_LAYOUT_PIXELS ? 1 : 0;
    sync_spacing(screen);
    take_cell_grid(form);

    // The result units of the run, taken before it resets the grid size.
    const int sx = pixel_mode != 0 ? grid_w(form) : cell_w(form);
    const int sy = pixel_mode != 0 ? grid_h(form) : cell_h(form);
    PiLayout layout{};
    pi_layout_init(form, pixel_mode, 1, &layout, nullptr);
    const bool was_laid_out = (form->state & PI_FORM_LAID_OUT) != 0;
    bool ran = false;
    int result = 0;
    if ((was_laid_out && pixel_mode != 0) || report) {
        layout.changed = 1;
    } else {
        result = pi_layout_run(&layout, pixel_mode, 1);
        ran = result == 0;
        if (ran) {
            write_back(&layout, steps_of(form, pixel_mode, 1), 0, 0);
            form->grid_width = layout_to16(cell_w(form));
            form->grid_height = layout_to16(cell_h(form));
            // The screen is laid out in pixels now.
            xi_screen_mark_positioned(screen);
        }
    }
    if (!was_laid_out || (form->pending & PI_PENDING_RELAYOUT) != 0 || ran) {
        form->state |= PI_FORM_LAID_OUT;
        pi_form_apply_geometry(form);
    }

    // The content and the window take the laid-out size.
    int width = ran ? layout.frame_item->x.work_extent * sx / cell_w(form) : layout.frame_item->x.work_extent;
    int height = ran ? layout.frame_item->y.work_extent * sy / cell_h(form) : layout.frame_item->y.work_extent;
    if (!ran) {
        int cw = 1, ch = 1;
        pi_form_content_extent(form, &cw, &ch);
        width = std::max(width, cw);
        height = std::max(height, ch);
    }
    pi_form_set_content_size(form, width, height);
    int window_w = width, window_h = height;
    if (pixel_mode != 0 && (form->requested_width != 0 || form->requested_height != 0)) {
        int cw = 0, ch = 0;
        layout_size_query(PI_OP_FORM_CLIENT_SIZE, form, &cw, &ch);
        window_w = form->requested_width != 0 ? std::min<int>(form->requested_width, width) : cw;
        window_h = form->requested_height != 0 ? std::min<int>(form->requested_height, height) : ch;
    } else if (int cw = 0, ch = 0; pixel_mode != 0 && was_laid_out &&
                                   layout_size_query(PI_OP_FORM_CLIENT_SIZE, form, &cw, &ch) && cw > 0 && ch > 0) {
        // A screen laid out in pixels keeps the window size it was given
        // (by its size attributes or by the user); content that grows past
        // it scrolls.
        window_w = cw;
        window_h = ch;
    } else {
        // A screen without a viewport (the inquiries answer -1) shows all of
        // itself.
        const int columns = std::max(xi_screen_inquire(screen, SC_NCOLM), 1);
        const int lines = std::max(xi_screen_inquire(screen, SC_NLINE), 1);
        const int vcolumns = xi_screen_inquire(screen, SC_VNCOLM);
        const int vlines = xi_screen_inquire(screen, SC_VNLINE);
        const int visible_columns = vcolumns > 0 ? std::min(vcolumns, columns) : columns;
        const int visible_lines = vlines > 0 ? std::min(vlines, lines) : lines;
        window_w = layout_to16(width * visible_columns / columns);
        window_h = layout_to16(height * visible_lines / lines);
    }
    if ((form->state & PI_FORM_SPREADING) != 0) {
        // While a window-size change is spread, rounding must not take a
        // pixel off the window, and the content still fills the window.
        if (window_w == form->window_width - 1) window_w = form->window_width;
        if (window_h == form->window_height - 1) window_h = form->window_height;
        if (width < window_w || height < window_h)
            pi_form_set_content_size(form, std::max(width, window_w), std::max(height, window_h));
    }
    pi_form_set_window_size(form, window_w, window_h);

    // A screen being edited, or marked for it, takes the new layout back
    // into its cells.
    const bool editor = xi_screen_in_edit_mode(screen) != 0;
    pi_layout_free(&layout);
    if ((!report || editor) && layout.changed != 0 && pixel_mode != 0 &&
        (editor || (screen->flags & SCR_CHANGED) != 0)) {
        PiLayout cells{};
        pi_layout_refit_screen(screen, &cells);
    }
    screen->flags &= ~SCR_CHANGED;
    grid_rows_follow(form, screen);

    form->requested_width = 0;
    form->requested_height = 0;
    form->state &= ~PI_FORM_SPREADING;
    form->pending &= ~PI_PENDING_RELAYOUT;
    xi_screen_colors_refresh(screen);
    if (result < 0) return result;
    return layout.changed != 0 ? 1 : 0;
}

void pi_layout_area_bounds(PiForm* form) {
    if (form == nullptr || pi_driver_call(PI_OP_FORM_EXISTS, 0, form) == 0 || form->screen == nullptr) return;
    int content_w = 0, content_h = 0;
    layout_size_query(PI_OP_FORM_CONTENT_SIZE, form, &content_w, &content_h);
    const int w = content_w - 1;
    const int ch = cell_h(form);
    for (BoxObject* box = xi_screen_first_box(form->screen); box != nullptr; box = xi_box_next(box)) {
        if (xi_box_type(box) != XI_BOX_LAYOUT) continue;
        PiGraph* graph = pi_graph_of(box);
        bool changed = graph == nullptr;
        if (graph != nullptr) {
            PiGraphExtents e{graph, 0, 0, 0, 0, 0, 0, 0, 0};
            if (pi_driver_call(PI_OP_GRAPH_RECT, 0, &e) == 0 && (e.x != 0 || e.height != ch || e.width != w)) {
                PiRectRecord r{graph, 0, e.y, layout_to16(w), layout_to16(ch)};
                graph->x = 0;
                graph->y = e.y;
                graph->end_x = layout_to16(w - 1);
                graph->end_y = layout_to16(e.y + ch - 1);
                pi_driver_call(PI_OP_GRAPH_RECT_SET, graph->type, &r);
                changed = true;
            }
        }
        if (!changed) continue;
        ScreenObject* attrs = &box->header;
        char text[40];
        pi_addin_int_set(attrs, PI_ADDIN_PIXEL_END_X, w);
        pi_measure_cells_text(text, sizeof text, static_cast<double>(w) / cell_w(form));
        addin_attr_set(attrs, 38, 0, text);
        addin_attr_set(attrs, PI_ADDIN_PIXEL_X, 0, "0");
        addin_attr_set(attrs, 15, 0, "0.0");
        if (graph == nullptr) continue;
        pi_addin_int_set(attrs, PI_ADDIN_PIXEL_END_Y, graph->end_y);
        pi_measure_cells_text(text, sizeof text, static_cast<double>(graph->end_y) / ch);
        addin_attr_set(attrs, 37, 0, text);
        pi_addin_int_set(attrs, PI_ADDIN_PIXEL_Y, graph->y);
        pi_measure_cells_text(text, sizeof text, static_cast<double>(graph->y) / ch);
        addin_attr_set(attrs, 16, 0, text);
    }
}
