// The layout pass of a form: every field widget, label and graph object of
// the form's screen becomes a layout record with its old position and extent
// in pixels and its new extent from the driver; the positioning algorithm
// moves the records apart, and the new pixel positions go back into the
// presentation objects and their add-in position attributes (41 and 42, for
// graph objects also 47 and 46). The geometry step then places the widgets,
// and the form's content and window take the laid-out size.
//
// This pass lays out the window (results in pixels); layout areas take part
// as regions of the form's own layout.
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
#include "pi/piarray.h"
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
#include "screens/screenrec.h"

namespace {

constexpr int kNoWindow = -2;
constexpr int kPixelX = 41;
constexpr int kPixelY = 42;
constexpr int kSpacing = 43;
constexpr int kPixelBottom = 46;
constexpr int kPixelRight = 47;
constexpr int kPixelScreen = 3;  // the screen's layout byte: laid out in pixels
constexpr uint32_t kRefitMark = 0x80000000u;  // the screen's flags: refit its cells after a layout
constexpr int kFormOfScreen = 10;  // pi_form_of: the form of a screen

struct Extent {
    int width, height;
};

void attr_int(ScreenObject* object, int code, int value) {
    char text[24];
    std::snprintf(text, sizeof text, "%d", value);
    addin_attr_set(object, code, 0, text);
}

int16_t to16(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

int16_t anchor_of(float anchor) { return static_cast<int16_t>(std::clamp(static_cast<int>(anchor * 2), 0, 2)); }

int cell_w(const PiForm* form) { return form->cell_width > 0 ? form->cell_width : 1; }
int cell_h(const PiForm* form) { return form->cell_height > 0 ? form->cell_height : 1; }
int grid_w(const PiForm* form) { return form->grid_width > 0 ? form->grid_width : cell_w(form); }
int grid_h(const PiForm* form) { return form->grid_height > 0 ? form->grid_height : cell_h(form); }

bool size_query(int op, void* object, int* width, int* height) {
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

bool is_report(ScreenRecord* screen) { return rw_event_hook != nullptr && rw_event_hook(RW_EV_IS_REPORT, 0, screen) != 0; }

// ---- Record builders ------------------------------------------------------------------

// The elements laid out one after the other: all of them, or only the first
// for a widget that shows the whole array.
int element_span(PiArray* array) {
    PiFieldDisplay* first = display_at(array, 1);
    if (first == nullptr) return 0;
    return pi_kind_is_whole_array(first->kind) ? 1 : array->display_count;
}

bool field_record(PiForm* form, FieldRecord* field, bool pixel_mode, int run_mode, PiLayoutItem* item) {
    PiArray* array = pi_field_array(field);
    PiFieldDisplay* first = display_at(array, 1);
    if (first == nullptr || first->kind == PI_WK_NOT_SHOWN || first->kind == PI_WK_GRID_COLUMN) return false;
    const int span = element_span(array);
    const bool across = xi_field_is_horizontal(field) != 0;
    const int spacing = std::max(array->spacing, 0);
    // New extent: the driver's size of each element, the largest, laid out
    // with the spacing between the elements.
    int16_t width = 1, height = 1;
    if (pi_array_pixel_size(array, &width, &height) != 0) return false;
    int new_w = across ? span * width + (span - 1) * spacing : width;
    int new_h = across ? height : span * height + (span - 1) * spacing;
    if (run_mode == 0) {
        // In cells: the element width in characters, one line each (a
        // whole-array widget its number of elements).
        const int length = std::max(xi_field_length(field), 1);
        const int lines = pi_kind_is_whole_array(first->kind) ? field->element_count : (across ? 1 : span);
        new_w = (across ? span * length : length) * cell_w(form);
        new_h = lines * cell_h(form);
    }
    // Old geometry: the cells the elements take, or the pixels kept in the
    // array for a screen laid out in pixels.
    int x = 0, y = 0, old_w = 0, old_h = 0;
    if (pixel_mode) {
        x = array->x;
        y = array->y;
        old_w = new_w;
        old_h = new_h;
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
    item->x = {to16(x), 0, anchor_of(array->horiz_anchor), to16(old_w), new_w};
    item->y = {to16(y), 0, anchor_of(array->vert_anchor), to16(old_h), new_h};
    return true;
}

bool label_record(PiForm* form, TextArea* text, bool pixel_mode, int run_mode, PiLayoutItem* item) {
    PiLabel* label = pi_label_of(text);
    if (label == nullptr) return false;
    int w = 0, h = 0;
    if (!size_query(PI_OP_LABEL_SIZE, label, &w, &h)) return false;
    if (run_mode == 0) {
        w = xi_label_length(text) * cell_w(form);
        h = cell_h(form);
    }
    int x = 0, y = 0, old_w = w, old_h = h;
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
    item->x = {to16(x), 0, anchor_of(label->horiz_anchor), to16(old_w), w};
    item->y = {to16(y), 0, anchor_of(label->vert_anchor), to16(old_h), h};
    return true;
}

// A graph object: lines as lines, a box as its four sides, everything else
// as a region. Objects of unknown types are not placed.
void graph_records(PiForm* form, BoxObject* box, bool pixel_mode, std::vector<PiLayoutItem>& out) {
    PiGraph* graph = pi_graph_of(box);
    if (graph == nullptr || graph->type > PI_GRAPH_TAB_DECK) return;
    PiGraphExtents e{graph, 0, 0, 0, 0, 0, 0};
    if (pi_driver_call(PI_OP_GRAPH_RECT, 0, &e) != 0) e = PiGraphExtents{graph, 0, 0, 0, 0, 0, 0};
    int border = pi_driver_call(PI_OP_GRAPH_BORDER, 0, graph);
    if (border <= 0) border = 1;
    int x = 0, y = 0, w = 0, h = 0;
    if (pixel_mode) {
        x = graph->x;
        y = graph->y;
        w = graph->end_x - graph->x + 1;
        h = graph->end_y - graph->y + 1;
    } else {
        int top = 0, left = 0, bottom = 0, right = 0;
        xi_box_bounds(box, &top, &left, &bottom, &right);
        x = left * cell_w(form);
        y = top * cell_h(form);
        w = (right - left + 1) * cell_w(form);
        h = (bottom - top + 1) * cell_h(form);
    }
    PiLayoutItem item{};
    item.object = box;
    item.x = {to16(x), 0, anchor_of(graph->horiz_anchor), to16(w), e.width};
    item.y = {to16(y), 0, anchor_of(graph->vert_anchor), to16(h), e.height};
    switch (graph->type) {
        case PI_GRAPH_HLINE:
            item.kind = PI_LAYOUT_HLINE;
            item.y.extent = to16(border);
            item.y.work_extent = border;
            out.push_back(item);
            return;
        case PI_GRAPH_VLINE:
            item.kind = PI_LAYOUT_VLINE;
            item.x.extent = to16(border);
            item.x.work_extent = border;
            out.push_back(item);
            return;
        case PI_GRAPH_BOX: {
            // Four sides, each a copy of the box, the border width thick.
            PiLayoutItem top = item, bottom = item, left = item, right = item;
            top.kind = PI_LAYOUT_HLINE + PI_LAYOUT_SIDE_START;
            bottom.kind = PI_LAYOUT_HLINE + PI_LAYOUT_SIDE_END;
            left.kind = PI_LAYOUT_VLINE + PI_LAYOUT_SIDE_START;
            right.kind = PI_LAYOUT_VLINE + PI_LAYOUT_SIDE_END;
            top.y = {item.y.position, 0, PI_ANCHOR_START, to16(border), border};
            bottom.y = {to16(item.y.position + item.y.extent - border), 0, PI_ANCHOR_END, to16(border), border};
            left.x = {item.x.position, 0, PI_ANCHOR_START, to16(border), border};
            right.x = {to16(item.x.position + item.x.extent - border), 0, PI_ANCHOR_END, to16(border), border};
            top.x.anchor = bottom.x.anchor = PI_ANCHOR_CENTRE;
            out.push_back(top);
            out.push_back(bottom);
            out.push_back(left);
            out.push_back(right);
            return;
        }
        default:
            item.kind = PI_LAYOUT_REGION;
            out.push_back(item);
            return;
    }
}

// ---- The run --------------------------------------------------------------------------

// The smallest gap kept between widgets: one result step across, none down.
int minimum_space(int axis, int target_step) { return axis == PI_AXIS_X ? target_step : 0; }

// Runs the algorithm on the records and keeps the frame's new extent.
void run(PiLayout* layout, std::vector<PiLayoutItem>& items, int pixel_mode, int run_mode) {
    PiForm* form = layout->form;
    PiLayoutItem& frame = *layout->frame_item;
    PiLayoutHeader header{};
    const int source[2] = {pixel_mode != 0 ? grid_w(form) : cell_w(form), pixel_mode != 0 ? grid_h(form) : cell_h(form)};
    const int target[2] = {run_mode != 0 ? cell_w(form) : 1, run_mode != 0 ? cell_h(form) : 1};
    int extreme_start[2] = {INT_MAX, INT_MAX};
    int extreme_gap[2] = {INT_MAX, INT_MAX};
    for (int axis = 0; axis < 2; ++axis) {
        header.source_step[axis] = to16(source[axis]);
        header.target_step[axis] = to16(target[axis]);
        header.minimum_space[axis] = to16(minimum_space(axis, target[axis]));
        if ((form->state & PI_FORM_SPREADING) != 0) header.minimum_space[axis] = PI_KEEP_ALL_GAPS;
        header.region_margin[axis] = 0;
        header.shrink[axis] = 1;
        const PiLayoutAxis& f = axis == 0 ? frame.x : frame.y;
        header.available_extent[axis] = f.extent;
        for (const PiLayoutItem& item : items) {
            const PiLayoutAxis& a = axis == 0 ? item.x : item.y;
            extreme_start[axis] = std::min(extreme_start[axis], static_cast<int>(a.position));
            extreme_gap[axis] = std::min(extreme_gap[axis], f.extent - (a.position + a.extent));
        }
    }
    // New extents in result units.
    for (PiLayoutItem& item : items) {
        item.x.work_extent = item.x.work_extent * target[0] / source[0];
        item.y.work_extent = item.y.work_extent * target[1] / source[1];
    }
    header.item_count = static_cast<int16_t>(items.size());
    header.items = items.data();
    pi_position_items(&header, 0);

    for (int axis = 0; axis < 2; ++axis) {
        PiLayoutAxis& f = axis == 0 ? frame.x : frame.y;
        int content_end = 0, smallest_start = INT_MAX;
        for (const PiLayoutItem& item : items) {
            const PiLayoutAxis& a = axis == 0 ? item.x : item.y;
            content_end = std::max(content_end, a.work_position + a.work_extent);
            smallest_start = std::min(smallest_start, a.work_position);
            if (a.work_position * source[axis] / target[axis] != a.position) layout->changed = 1;
        }
        const double ratio = static_cast<double>(target[axis]) / source[axis];
        const int extent = static_cast<int>(std::floor(ratio * f.extent)) + std::max<int>(header.growth[axis], 0);
        f.work_extent = std::max({extent, content_end, 1});
        // Share the free room out before and after the records as it was.
        int smallest_gap = INT_MAX;
        for (const PiLayoutItem& item : items) {
            const PiLayoutAxis& a = axis == 0 ? item.x : item.y;
            smallest_gap = std::min(smallest_gap, f.work_extent - (a.work_position + a.work_extent));
        }
        if (items.empty()) continue;
        const int e0 = std::max(extreme_start[axis], 0);
        const int e1 = std::max(extreme_gap[axis], 0);
        int offset = 0;
        if ((form->state & PI_FORM_SPREADING) == 0) {
            const int64_t room = static_cast<int64_t>(smallest_start) + smallest_gap;
            const int share = e0 + e1 == 0 ? 0 : static_cast<int>(room * e0 / (e0 + e1));
            offset = share - smallest_start;
        }
        for (PiLayoutItem& item : items) {
            PiLayoutAxis& a = axis == 0 ? item.x : item.y;
            a.work_position += offset;
            if (a.work_position != a.position) layout->changed = 1;
        }
    }
}

// ---- Writing back ---------------------------------------------------------------------

int to_pixels(int value, int source, int target) { return value * source / target; }

void write_back(PiLayout* layout, const std::vector<PiLayoutItem>& items, int pixel_mode) {
    PiForm* form = layout->form;
    const int sx = pixel_mode != 0 ? grid_w(form) : cell_w(form);
    const int sy = pixel_mode != 0 ? grid_h(form) : cell_h(form);
    const int tx = cell_w(form), ty = cell_h(form);
    for (const PiLayoutItem& item : items) {
        const int x = to_pixels(item.x.work_position, sx, tx);
        const int y = to_pixels(item.y.work_position, sy, ty);
        switch (item.kind) {
            case PI_LAYOUT_FIELD: {
                auto* field = static_cast<FieldRecord*>(item.object);
                if (PiArray* array = pi_field_array(field)) {
                    array->x = to16(x);
                    array->y = to16(y);
                    array->pixel_x = array->x;
                    array->pixel_y = array->y;
                }
                attr_int(&field->header, kPixelX, x);
                attr_int(&field->header, kPixelY, y);
                break;
            }
            case PI_LAYOUT_LABEL: {
                auto* text = static_cast<TextArea*>(item.object);
                if (PiLabel* label = pi_label_of(text)) {
                    label->x = to16(x);
                    label->y = to16(y);
                }
                attr_int(&text->header, kPixelX, x);
                attr_int(&text->header, kPixelY, y);
                break;
            }
            default: break;
        }
    }
    // Graph objects: the records of one box (its sides, or its one record)
    // give its new rectangle.
    for (const PiLayoutItem& item : items) {
        if (item.kind == PI_LAYOUT_FIELD || item.kind == PI_LAYOUT_LABEL) continue;
        auto* box = static_cast<BoxObject*>(item.object);
        PiGraph* graph = pi_graph_of(box);
        if (graph == nullptr) continue;
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
        for (const PiLayoutItem& other : items) {
            if (other.object != box) continue;
            left = std::min(left, to_pixels(other.x.work_position, sx, tx));
            top = std::min(top, to_pixels(other.y.work_position, sy, ty));
            right = std::max(right, to_pixels(other.x.work_position + other.x.work_extent, sx, tx) - 1);
            bottom = std::max(bottom, to_pixels(other.y.work_position + other.y.work_extent, sy, ty) - 1);
        }
        if (graph->x == left && graph->y == top && graph->end_x == right && graph->end_y == bottom &&
            addin_attr_text(&box->header, kPixelX) != nullptr)
            continue;
        graph->x = to16(left);
        graph->y = to16(top);
        graph->end_x = to16(right);
        graph->end_y = to16(bottom);
        graph->pixel_x = graph->x;
        graph->pixel_y = graph->y;
        graph->pixel_end_x = graph->end_x;
        graph->pixel_end_y = graph->end_y;
        attr_int(&box->header, kPixelX, left);
        attr_int(&box->header, kPixelY, top);
        attr_int(&box->header, kPixelRight, right);
        attr_int(&box->header, kPixelBottom, bottom);
    }
    form->grid_width = to16(cell_w(form));
    form->grid_height = to16(cell_h(form));
}

// Cell pass: positions and extents in grid steps, each extent within the
// screen's limit and an end beyond it moving the start back.
constexpr int kMaxCells = 254;

void limit_cells(int* start, int* extent) {
    *extent = std::min(*extent, kMaxCells);
    if (*start + *extent > kMaxCells) *start = kMaxCells - *extent;
    *start = std::max(*start, 0);
}

void write_back_cells(PiLayout* layout, const std::vector<PiLayoutItem>& items) {
    PiForm* form = layout->form;
    ScreenRecord* screen = form->screen;
    const bool editor = xi_screen_in_edit_mode(screen) != 0;
    int columns = std::min(std::max(layout->frame_item->x.work_extent, 1), kMaxCells);
    int lines = std::min(std::max(layout->frame_item->y.work_extent, 1), kMaxCells);
    layout->frame_item->x.work_extent = columns;
    layout->frame_item->y.work_extent = lines;
    if (editor) xi_screen_resize(screen, lines, columns);
    for (const PiLayoutItem& item : items) {
        if (item.kind != PI_LAYOUT_FIELD) continue;
        auto* field = static_cast<FieldRecord*>(item.object);
        PiArray* array = pi_field_array(field);
        const bool marked = array != nullptr && (array->flags & PI_ARRAY_POSITION_PENDING) != 0;
        if (!editor && !marked) continue;
        if (array != nullptr) array->flags &= ~PI_ARRAY_POSITION_PENDING;
        int column = item.x.work_position, width = item.x.work_extent;
        int line = item.y.work_position, height = item.y.work_extent;
        limit_cells(&column, &width);
        limit_cells(&line, &height);
        fld_fset_rec(field, FD_LINE, line);
        fld_fset_rec(field, FD_COLM, column);
    }
}

// ---- Synchronised arrays --------------------------------------------------------------

// The pixels one occurrence of an array takes along its direction without
// the spacing; false when the driver cannot tell.
bool element_extent(FieldRecord* field, int* extent) {
    PiFieldDisplay* first = display_at(pi_field_array(field), 1);
    int w = 0, h = 0;
    if (first == nullptr || !size_query(PI_OP_WIDGET_SIZE, first, &w, &h)) return false;
    *extent = xi_field_is_horizontal(field) != 0 ? w : h;
    return true;
}

// Arrays that scroll together get one occurrence step: the largest element
// extent plus spacing over the ring, each member's spacing making up the
// rest.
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
                array->occ_spacing = to16(array->spacing);
                if (array->spacing > 0) attr_int(&member->field->header, kSpacing, array->spacing);
            }
            member = member->ring_next;
        } while (member != nullptr && member != head);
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
    frame.x.extent = to16(width);
    frame.y.extent = to16(height);
    frame.x.work_extent = form->requested_width != 0 ? form->requested_width : width;
    frame.y.work_extent = form->requested_height != 0 ? form->requested_height : height;
    (void)run_mode;
}

int pi_layout_run(PiLayout* layout, int pixel_mode, int run_mode) {
    PiForm* form = layout->form;
    ScreenRecord* screen = form->screen;
    std::vector<PiLayoutItem> items;
    try {
        if (screen->elements != nullptr) {
            for (int n = 1; n <= screen->element_count; ++n) {
                ElementRecord* element = screen->elements[n - 1];
                if (element == nullptr || element->field == nullptr || &element->field->elements[0] != element)
                    continue;
                PiLayoutItem item{};
                if (field_record(form, element->field, pixel_mode != 0, run_mode, &item)) items.push_back(item);
            }
        }
        for (TextArea* text = xi_screen_first_label(screen); text != nullptr; text = xi_label_next(text)) {
            PiLayoutItem item{};
            if (label_record(form, text, pixel_mode != 0, run_mode, &item)) items.push_back(item);
        }
        for (BoxObject* box = xi_screen_first_box(screen); box != nullptr; box = xi_box_next(box))
            graph_records(form, box, pixel_mode != 0, items);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (size_t i = 0; i < items.size(); ++i) items[i].index = static_cast<int16_t>(i);
    run(layout, items, pixel_mode, run_mode);
    if (run_mode != 0)
        write_back(layout, items, pixel_mode);
    else
        write_back_cells(layout, items);
    return 0;
}

int pi_layout_refit_screen(ScreenRecord* screen, PiLayout* layout) {
    PiForm* form = pi_form_of(kFormOfScreen, screen);
    if (form == nullptr || layout == nullptr) return -1;
    pi_layout_init(form, 1, 0, layout, nullptr);
    return pi_layout_run(layout, 1, 0);
}

int pi_form_layout(void* object) {
    auto* form = static_cast<PiForm*>(object);
    if (form == nullptr || pi_driver_call(PI_OP_FORM_EXISTS, 0, form) == 0 || form->screen == nullptr)
        return kNoWindow;
    ScreenRecord* screen = form->screen;
    const bool report = is_report(screen);
    const int pixel_mode = screen->layout_mode == kPixelScreen ? 1 : 0;
    sync_spacing(screen);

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
    }
    if (!was_laid_out || (form->pending & PI_PENDING_RELAYOUT) != 0 || ran) {
        form->state |= PI_FORM_LAID_OUT;
        pi_form_apply_geometry(form);
    }

    // The content and the window take the laid-out size.
    int width = ran ? layout.frame_item->x.work_extent * sx / cell_w(form) : layout.frame_item->x.extent;
    int height = ran ? layout.frame_item->y.work_extent * sy / cell_h(form) : layout.frame_item->y.extent;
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
        size_query(PI_OP_FORM_CLIENT_SIZE, form, &cw, &ch);
        window_w = form->requested_width != 0 ? std::min<int>(form->requested_width, width) : cw;
        window_h = form->requested_height != 0 ? std::min<int>(form->requested_height, height) : ch;
    } else {
        const int columns = std::max(xi_screen_inquire(screen, SC_NCOLM), 1);
        const int lines = std::max(xi_screen_inquire(screen, SC_NLINE), 1);
        const int visible_columns = std::clamp(xi_screen_inquire(screen, SC_VNCOLM), 1, columns);
        const int visible_lines = std::clamp(xi_screen_inquire(screen, SC_VNLINE), 1, lines);
        window_w = to16(width * visible_columns / columns);
        window_h = to16(height * visible_lines / lines);
    }
    pi_form_set_window_size(form, window_w, window_h);

    // A screen being edited, or marked for it, takes the new layout back
    // into its cells.
    const bool editor = xi_screen_in_edit_mode(screen) != 0;
    if ((!report || editor) && layout.changed != 0 && pixel_mode != 0 &&
        (editor || (screen->flags & kRefitMark) != 0)) {
        PiLayout cells{};
        pi_layout_refit_screen(screen, &cells);
    }
    screen->flags &= ~kRefitMark;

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
    size_query(PI_OP_FORM_CONTENT_SIZE, form, &content_w, &content_h);
    const int w = content_w - 1;
    const int ch = cell_h(form);
    for (BoxObject* box = xi_screen_first_box(form->screen); box != nullptr; box = xi_box_next(box)) {
        if (xi_box_type(box) != XI_BOX_LAYOUT) continue;
        PiGraph* graph = pi_graph_of(box);
        bool changed = graph == nullptr;
        if (graph != nullptr) {
            PiGraphExtents e{graph, 0, 0, 0, 0, 0, 0};
            if (pi_driver_call(PI_OP_GRAPH_RECT, 0, &e) == 0 && (e.x != 0 || e.height != ch || e.width != w)) {
                PiRectRecord r{graph, 0, e.y, to16(w), to16(ch)};
                graph->x = 0;
                graph->y = e.y;
                graph->end_x = to16(w - 1);
                graph->end_y = to16(e.y + ch - 1);
                pi_driver_call(PI_OP_GRAPH_RECT_SET, graph->type, &r);
                changed = true;
            }
        }
        if (!changed) continue;
        ScreenObject* attrs = &box->header;
        char text[40];
        attr_int(attrs, kPixelRight, w);
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(w) / cell_w(form));
        addin_attr_set(attrs, 38, 0, text);
        addin_attr_set(attrs, kPixelX, 0, "0");
        addin_attr_set(attrs, 15, 0, "0.0");
        if (graph == nullptr) continue;
        attr_int(attrs, kPixelBottom, graph->end_y);
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(graph->end_y) / ch);
        addin_attr_set(attrs, 37, 0, text);
        attr_int(attrs, kPixelY, graph->y);
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(graph->y) / ch);
        addin_attr_set(attrs, 16, 0, text);
    }
}
