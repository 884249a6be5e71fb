// Widget geometry and form size: the geometry step that sends the laid-out
// positions to the driver and keeps the add-in position attributes in step,
// the form's content and window size, and the bounds queries.
//
// Attributes written here (add-in sub-codes): 41 and 42 pixel x and y, 39 and
// 40 pixel width and height, 47 and 46 the right and bottom edge of graph
// objects, 15 and 16 start column and row, 38 and 37 end column and row of
// graph objects, 14 and 13 the form's width and height in cells, 24 and 25
// the window's, 75 the character count of a widget's pixel size.
#include "pi/pigeom.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>

#include "interaction/scrollarray.h"
#include "interaction/syncgroup.h"
#include "pi/piarray.h"
#include "pi/piattrs.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piposition.h"
#include "pi/piglobals.h"
#include "pi/pigraph.h"
#include "pi/pilabel.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "props/fldfset.h"
#include "props/objcopy.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"
#include "sm_display.h"

namespace {

// Add-in sub-codes.
constexpr int kFormHeight = 13;
constexpr int kFormWidth = 14;
constexpr int kWindowWidth = 24;
constexpr int kWindowHeight = 25;
constexpr int kCharCount = 75;

// The bounds and size calls answer this when there is nothing to measure or resize: a null object,
// an unknown kind, no presentation object, or a driver that gives no rectangle.
constexpr int kGeomBoundsNone = -3;
// The type of the record a box without a presentation object is measured in.
constexpr uint8_t kUnshownGraph = 255;
// The form-wide calls answer this when the form, its window or its screen is missing.
constexpr int kGeomNoWindow = -2;

// Holds plain ints, so that sums such as x + width are formed before anything is narrowed to the
// 16-bit driver records. The edge x + width lies one pixel past the rectangle.
struct GeomRect {
    int x, y, width, height;
};

// Callers divide by the result, so a size of 0 is answered as 1.
int cell(PiForm* form, int axis) {
    const int size = axis == PI_AXIS_X ? form->cell_width : form->cell_height;
    return size > 0 ? size : 1;
}

// Asks the driver instead of reading PI_FORM_WINDOW from the form's state. A null form counts as
// having no window.
bool form_has_window(PiForm* form) {
    return form != nullptr && pi_driver_call(PI_OP_FORM_EXISTS, 0, form) != 0;
}

// ---- Driver queries -------------------------------------------------------------------

bool geom_size_query(int op, void* object, int* width, int* height) {
    PiSizeRecord r{object, 0, 0};
    // Any answer but 0 is a failure. The outputs are then left as they were, so a caller that goes
    // on regardless works with the values it put there itself.
    if (pi_driver_call(op, 0, &r) != 0) return false;
    *width = r.width;
    *height = r.height;
    return true;
}

// Same contract as geom_size_query: x and y are written only when the driver answers 0.
bool point_query(int op, void* object, int* x, int* y) {
    PiPointRecord r{object, 0, 0};
    if (pi_driver_call(op, 0, &r) != 0) return false;
    *x = r.x;
    *y = r.y;
    return true;
}

// Coordinates are narrowed to 16 bits here, so callers must keep them within that range.
int point_send(int op, void* object, int x, int y) {
    PiPointRecord r{object, static_cast<int16_t>(x), static_cast<int16_t>(y)};
    return pi_driver_call(op, 0, &r);
}

// The rectangle of an element's widget (ops 1032 and 1033).
bool display_rect(PiFieldDisplay* display, GeomRect* out) {
    int w = 0, h = 0, x = 0, y = 0;
    // Both queries have to succeed before the rectangle is written, so a caller never sees a size
    // paired with a position that is missing.
    if (!geom_size_query(PI_OP_WIDGET_SIZE, display, &w, &h) || !point_query(PI_OP_WIDGET_POSITION, display, &x, &y))
        return false;
    *out = {x, y, w, h};
    return true;
}

bool label_rect(PiLabel* label, GeomRect* out) {
    int w = 0, h = 0, x = 0, y = 0;
    if (!point_query(PI_OP_LABEL_POSITION, label, &x, &y) || !geom_size_query(PI_OP_LABEL_SIZE, label, &w, &h))
        return false;
    *out = {x, y, w, h};
    return true;
}

bool graph_extents(PiGraph* graph, PiGraphExtents* out) {
    *out = PiGraphExtents{graph, 0, 0, 0, 0, 0, 0, 0, 0};
    // The record is cleared before the call and names the graph it asks about. Only an answer of 0
    // makes the extents usable.
    return pi_driver_call(PI_OP_GRAPH_RECT, 0, out) == 0;
}

// The driver's offset of a widget inside its frame box (op 1794; 0 when the
// driver fails).
void frame_offset(PiFrameBox* frame, int* x, int* y) {
    *x = 0;
    *y = 0;
    if (!point_query(PI_OP_FRAMEBOX_OFFSET, frame, x, y)) *x = *y = 0;
}

// The frame box's border width on an axis (its first measure) and its margin
// (the second).
int frame_border(const PiFrameBox* frame, int axis) { return frame->margins[axis]; }
// The four measures lie as x border, y border, x margin, y margin. The axis constant is used
// directly as the index, so it has to be 0 or 1.
int frame_margin(const PiFrameBox* frame, int axis) { return frame->margins[2 + axis]; }

// The display of element n (1-based) of an array; null when the slot is
// empty or out of range.
PiFieldDisplay* array_display(PiArray* array, int n) {
    // A null array is accepted, which lets callers pass the result of pi_field_array on without
    // testing it.
    if (array == nullptr || array->displays == nullptr || n < 1 || n > array->display_count) return nullptr;
    // Element numbers start at 1 and slots at 0, so element 3 is slot 2. A slot without an element
    // is reported as null, as if it were out of range.
    PiFieldDisplay* display = &array->displays[n - 1];
    return display->element != nullptr ? display : nullptr;
}

// The kind of the first display decides for the array. When the first slot is empty the answer is
// false.
bool shows_whole_array(PiArray* array) {
    const PiFieldDisplay* first = array_display(array, 1);
    return first != nullptr && pi_kind_is_whole_array(first->kind);
}

// Null counts as not shown, so the result of array_display can be tested directly. A grid column
// is refused as well, since the grid places it.
bool display_shown(const PiFieldDisplay* display) {
    return display != nullptr && display->kind != PI_WK_NOT_SHOWN && display->kind != PI_WK_GRID_COLUMN;
}

// The elements a rectangle query covers: the first only for a whole-array
// widget.
int geom_element_span(PiArray* array) {
    // The minimum with 1 keeps an array without displays at 0, so a loop over the span does not
    // run at all.
    return shows_whole_array(array) ? std::min(array->display_count, 1) : array->display_count;
}

// The rectangle around the widgets of elements 1 to last of an array; false
// when the driver places none of them.
bool displays_rect(PiArray* array, int last, GeomRect* out) {
    // The limits start reversed, so the first widget measured sets all four and each later one can
    // only widen them.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int n = 1; n <= last; ++n) {
        PiFieldDisplay* display = array_display(array, n);
        GeomRect r{};
        // An empty slot or a widget the driver cannot measure is passed over and does not spoil
        // the rectangle of the rest.
        if (display == nullptr || !display_rect(display, &r)) continue;
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        // The right and bottom limits lie one past the last pixel. Widgets at x 10 and x 70, each
        // 50 wide, give left 10 and right 120, so the width is 110 with the gap included.
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    // A left limit that never moved means nothing was measured. The caller's rectangle is then
    // untouched.
    if (left == INT_MAX) return false;
    *out = {left, top, right - left, bottom - top};
    return true;
}

// Moves an element's widget to a position unless it is there already.
void place_element(PiFieldDisplay* display, int x, int y) {
    if (!display_shown(display)) return;
    int cx = 0, cy = 0;
    // The move is dropped only when the driver confirms the position. If the query fails, the
    // widget is moved anyway.
    if (point_query(PI_OP_WIDGET_POSITION, display, &cx, &cy) && cx == x && cy == y) return;
    point_send(PI_OP_WIDGET_MOVE, display, x, y);
}

// ---- Attributes -----------------------------------------------------------------------

void attr_cells(ScreenObject* object, int code, double cells) {
    char text[40];
    pi_measure_cells_text(text, sizeof text, cells);
    addin_attr_set(object, code, 0, text);
}

// Pixels in cells as an add-in attribute, followed by the
// property-change notice of its code (the header is the object).
void attr_cells_notify(int kind, ScreenObject* object, int code, int pixels, int cell_size) {
    // The division is done in floating point so that part cells survive: 36 pixels with a cell of
    // 8 are stored as 4.5 cells, where integer division would lose 4 pixels.
    attr_cells(object, code, static_cast<double>(pixels) / cell_size);
    // The notice follows the write, so whoever reacts to it finds the new value in place.
    pi_prop_changed(code, kind, object);
}

// Rewrites a cell attribute when its stored text does not already mean the
// pixel value: a text such as "3.5 c" that gives the same pixels is kept.
void attr_cells_if_changed(PiForm* form, ScreenObject* object, int code, int pixels, int axis) {
    // Missing or unconvertible text comes back as INT_MAX, which no 16-bit pixel position or size
    // can equal, so such an attribute is written afresh.
    if (pi_attr_to_pixels(form, addin_attr_text(object, code), axis) == pixels) return;
    attr_cells(object, code, static_cast<double>(pixels) / cell(form, axis));
}

void attr_position_cells(PiForm* form, ScreenObject* object, int x, int y) {
    // The position is stored as a distance from the origin, not as a cell number: x 0 becomes 0
    // cells, and x 20 with a cell of 8 becomes 2.5.
    attr_cells_if_changed(form, object, PI_ADDIN_START_COLUMN, x, PI_AXIS_X);
    attr_cells_if_changed(form, object, PI_ADDIN_START_ROW, y, PI_AXIS_Y);
}

// Op 3088 for an object: the characters and lines that fit the pixel size.
PiSizeConvert size_convert(int16_t kind, void* object, int width, int height) {
    const PiObjectRef ref{kind, 0, object};
    // Both counts start at 0 and the driver's answer is not examined. Callers take a count of 0 to
    // mean that the driver gave none and fall back to other measures.
    PiSizeConvert request{&ref, static_cast<int16_t>(width), static_cast<int16_t>(height), 0, 0};
    pi_driver_call(PI_OP_SIZE_CONVERT, 0, &request);
    request.object = nullptr;  // the reference lives only for the call
    return request;
}

// ---- Form size ------------------------------------------------------------------------

void send_size(int op, PiForm* form, int width, int height) {
    PiSizeRecord r{form, static_cast<int16_t>(width), static_cast<int16_t>(height)};
    pi_driver_call(op, 0, &r);
}

// The frame-box margin of a field's array on an axis: the driver's widget
// offset, the border and the margin; 0 without a box.
void frame_extra(PiArray* array, int* x, int* y) {
    *x = 0;
    *y = 0;
    // Leaves both outputs at 0, so callers can add the result without asking whether the field has
    // a box.
    if (array == nullptr || array->frame_box == nullptr) return;
    frame_offset(array->frame_box, x, y);
    *x += frame_border(array->frame_box, PI_AXIS_X) + frame_margin(array->frame_box, PI_AXIS_X);
    *y += frame_border(array->frame_box, PI_AXIS_Y) + frame_margin(array->frame_box, PI_AXIS_Y);
}

void extend(int* width, int* height, int right, int bottom) {
    *width = std::max(*width, right);
    *height = std::max(*height, bottom);
}

template <typename Fn>
void for_each_first_element(ScreenRecord* screen, Fn fn) {
    if (screen == nullptr || screen->elements == nullptr) return;
    for (int n = 1; n <= screen->element_count; ++n) {
        ElementRecord* element = screen->elements[n - 1];
        // The screen lists array elements one by one, so a field with ten elements turns up ten
        // times. Comparing the address with the field's own first element lets fn run once for
        // each field.
        if (element != nullptr && element->field != nullptr && &element->field->elements[0] == element) fn(element->field);
    }
}

template <typename Fn>
void for_each_label(ScreenRecord* screen, Fn fn) {
    // Text areas without a presentation object are skipped, so fn can rely on a non-null label.
    // The graph walk below works the same way.
    for (TextArea* text = xi_screen_first_label(screen); text != nullptr; text = xi_label_next(text))
        if (PiLabel* label = pi_label_of(text)) fn(label);
}

template <typename Fn>
void for_each_graph(ScreenRecord* screen, Fn fn) {
    for (BoxObject* box = xi_screen_first_box(screen); box != nullptr; box = xi_box_next(box))
        if (PiGraph* graph = pi_graph_of(box)) fn(graph);
}

// The extent of the screen's widgets as the driver has them placed.
void widget_extent(PiForm* form, int* width, int* height) {
    *width = 1;
    *height = 1;
    ScreenRecord* screen = form->screen;
    // Fields are measured at their first element, and a field without a display there, or one the
    // driver cannot measure, adds nothing. The extent never falls below the 1 by 1 set above.
    for_each_first_element(screen, [&](FieldRecord* field) {
        PiArray* array = pi_field_array(field);
        PiFieldDisplay* display = array_display(array, 1);
        GeomRect r{};
        if (display == nullptr || !display_rect(display, &r)) return;
        int ex = 0, ey = 0;
        frame_extra(array, &ex, &ey);
        // A widget at x 20 that is 100 wide with an extra of 9 reaches to 20 + 100 + 18 = 138.
        extend(width, height, r.x + r.width + 2 * ex, r.y + r.height + 2 * ey);
    });
    for_each_label(screen, [&](PiLabel* label) {
        GeomRect r{};
        if (label_rect(label, &r)) extend(width, height, r.x + r.width, r.y + r.height);
    });
    for_each_graph(screen, [&](PiGraph* graph) {
        PiGraphExtents e{};
        // A box with a negative x is left out of the extent.
        if (graph->x >= 0 && graph_extents(graph, &e)) extend(width, height, e.x + e.width, e.y + e.height);
    });
}

// Gives pi_form_fit_window the untyped signature that the callback record of sm_win_shrink takes.
int fit_window_request(void* object) { return pi_form_fit_window(static_cast<PiForm*>(object)); }

}  // namespace

void pi_widget_char_count_store(ScreenObject* attrs, int16_t kind, void* object, int width, int height) {
    const PiSizeConvert request = size_convert(kind, object, width, height);
    // A count of 0 means the driver gave none for this object. The attribute then gets a null text
    // instead of a stored 0 or the count of an earlier size.
    if (request.characters == 0) {
        addin_attr_set(attrs, kCharCount, 0, nullptr);
        return;
    }
    pi_addin_int_set(attrs, kCharCount, request.characters);
}

// ---- Conversions ----------------------------------------------------------------------

int pi_attr_to_pixels(PiForm* form, const char* text, int axis) {
    // INT_MAX stands for "no value" here and in the failed conversion below. Callers compare the
    // result with a pixel value and do not need a separate error path.
    if (text == nullptr) return INT_MAX;
    PiMeasure measure{0, 0};
    pi_measure_parse(&measure, text);
    int pixels = 0;
    if (pi_measure_to_pixels(form, nullptr, nullptr, &measure, axis, &pixels) != 0) return INT_MAX;
    return pixels;
}

int pi_form_pixels_to_cells(void* record) {
    auto* r = static_cast<PiPixelCellPoint*>(record);
    if (r == nullptr || r->form == nullptr) return 0;
    // Taken through cell(), so both divisors are at least 1.
    const int cw = cell(r->form, PI_AXIS_X);
    const int ch = cell(r->form, PI_AXIS_Y);
    // The record is converted in place, so the cell has to be taken before x is replaced by the
    // remainder. With x 100 and a cell of 8, column becomes 12 and x becomes 4. Columns and rows
    // count from 0 here.
    r->column = static_cast<int16_t>(r->x / cw);
    r->x = static_cast<int16_t>(r->x % cw);
    r->row = static_cast<int16_t>(r->y / ch);
    r->y = static_cast<int16_t>(r->y % ch);
    return 0;
}

// ---- Sizes of arrays and frame boxes ---------------------------------------------------

int pi_array_pixel_size(PiArray* array, int16_t* width, int16_t* height) {
    // The result is the largest width and the largest height of a single element, not the extent
    // of the whole array. It starts at 1 by 1, which is also the answer for a null array or one
    // with empty slots only.
    int w = 1, h = 1;
    if (array != nullptr) {
        const int span = geom_element_span(array);
        for (int n = 1; n <= span; ++n) {
            PiFieldDisplay* display = array_display(array, n);
            if (display == nullptr) continue;
            int ew = 0, eh = 0;
            // One widget that cannot be measured fails the whole call, and width and height stay
            // unwritten.
            if (!geom_size_query(PI_OP_WIDGET_SIZE, display, &ew, &eh)) return -1;
            w = std::max(w, ew);
            h = std::max(h, eh);
        }
    }
    *width = static_cast<int16_t>(w);
    *height = static_cast<int16_t>(h);
    return 0;
}

int pi_frame_box_bounds(PiFrameBox* frame, int16_t* x, int16_t* y, int16_t* width, int16_t* height) {
    PiArray* array = frame != nullptr ? frame->owner : nullptr;
    if (array == nullptr) return -1;
    // The rectangle is built from where the driver has the widgets now, so this has to be called
    // after they were moved.
    GeomRect around{};
    displays_rect(array, geom_element_span(array), &around);
    int ox = 0, oy = 0;
    frame_offset(frame, &ox, &oy);
    // The box reaches past the widgets by its border and the driver's offset on both sides; the
    // margin is not part of it. Widgets at x 50 spanning 100, with a border of 2 and an offset of
    // 3, give a box at x 45 that is 110 wide.
    const int wx = frame_border(frame, PI_AXIS_X) + ox;
    const int wy = frame_border(frame, PI_AXIS_Y) + oy;
    *x = static_cast<int16_t>(around.x - wx);
    *y = static_cast<int16_t>(around.y - wy);
    *width = static_cast<int16_t>(around.width + 2 * wx);
    *height = static_cast<int16_t>(around.height + 2 * wy);
    return 0;
}

// ---- The geometry step ----------------------------------------------------------------

int pi_field_apply_geometry(FieldRecord* field, int element_number) {
    PiArray* array = pi_field_array(field);
    PiFieldDisplay* display = array_display(array, element_number);
    // An element that is not shown, or a member column that its grid
    // places, has no widget of its own to place.
    if (!display_shown(display)) return 0;
    PiForm* form = array->form;
    const bool whole = shows_whole_array(array);
    int direction = 0;
    // The direction says how further elements follow: -1 to the right, 1 downwards, 0 when there
    // is nothing to lay out in a run. It stays 0 for a single element, for one widget showing the
    // whole array, and for a negative spacing.
    if (array->display_count > 1 && !whole && array->spacing >= 0) direction = xi_field_is_horizontal(field) != 0 ? -1 : 1;

    // The attributes describe the field as a whole, so they are written only along with its first
    // element. Calls for later elements just place widgets.
    if (element_number == 1 && form != nullptr) {
        int16_t w = 0, h = 0;
        // If the size cannot be read the call ends before any attribute is written or any widget
        // moves, so the two do not drift apart.
        if (pi_array_pixel_size(array, &w, &h) != 0) return 0;
        ScreenObject* attrs = &field->header;
        pi_addin_int_set(attrs, PI_ADDIN_PIXEL_X, array->x);
        pi_addin_int_set(attrs, PI_ADDIN_PIXEL_Y, array->y);
        pi_addin_int_set(attrs, PI_ADDIN_PIXEL_WIDTH, w);
        pi_addin_int_set(attrs, PI_ADDIN_PIXEL_HEIGHT, h);
        pi_widget_char_count_store(attrs, PI_OBJECT_FIELD, field, w, h);
        attr_position_cells(form, attrs, array->x, array->y);
        if (array->frame_box != nullptr) {
            int ox = 0, oy = 0;
            frame_offset(array->frame_box, &ox, &oy);
            // The box gets its origin, without a size, before the widgets move. Its full rectangle
            // is sent at the end, once the final widget positions can be measured.
            PiRectRecord origin{array->frame_box,
                                static_cast<int16_t>(array->x - ox - frame_border(array->frame_box, PI_AXIS_X)),
                                static_cast<int16_t>(array->y - oy - frame_border(array->frame_box, PI_AXIS_Y)), 0, 0};
            if (pi_driver_call(PI_OP_FRAMEBOX_SIZE, 0, &origin) != 0) return 0;
        }
    }

    int x = array->x, y = array->y;
    // The element asked for takes the array's own position whatever its number, and the run below
    // continues from there. A caller that wants the whole array laid out passes 1.
    place_element(display, x, y);
    if (direction != 0) {
        for (int n = element_number + 1; n <= array->display_count; ++n) {
            PiFieldDisplay* next = array_display(array, n);
            int w = 0, h = 0;
            // An empty slot or a widget without a size takes no room: x and y stay put and the
            // next element closes up.
            if (next == nullptr || !geom_size_query(PI_OP_WIDGET_SIZE, next, &w, &h)) continue;
            // With the array at x 10, elements 50 wide and a spacing of 4, element 2 lands at 64
            // and element 3 at 118.
            if (direction < 0)
                x += w + array->spacing;
            else
                y += h + array->spacing;
            place_element(next, x, y);
        }
    }
    // The box is fitted only when the widgets are in their final places: after the last element,
    // after a run that placed them all, or for a single whole-array widget. Its bounds come from
    // the driver, so fitting it before the moves would use the old positions.
    if (array->frame_box != nullptr && (element_number == array->display_count || direction != 0 || whole)) {
        PiRectRecord r{array->frame_box, 0, 0, 0, 0};
        if (pi_frame_box_bounds(array->frame_box, &r.x, &r.y, &r.width, &r.height) == 0)
            pi_driver_call(PI_OP_FRAMEBOX_RECT_SET, 0, &r);
    }
    return 0;
}

int pi_label_apply_geometry(PiLabel* label) {
    if (label == nullptr || label->form == nullptr) return 0;
    TextArea* text = pi_label_object(label);
    int x = 0, y = 0;
    // The label is moved only when the driver reports a position that differs. If the query fails
    // no move is sent, unlike in place_element.
    if (point_query(PI_OP_LABEL_POSITION, label, &x, &y) && (x != label->x || y != label->y))
        point_send(PI_OP_LABEL_MOVE, label, label->x, label->y);
    int w = 0, h = 0;
    // Only the position is imposed on a label; its size is whatever the driver reports. Without a
    // size, neither the remembered pixel values nor the attributes are touched.
    if (!geom_size_query(PI_OP_LABEL_SIZE, label, &w, &h)) return 0;
    label->pixel_x = label->x;
    label->pixel_y = label->y;
    label->pixel_width = static_cast<int16_t>(w);
    label->pixel_height = static_cast<int16_t>(h);
    // The label's own pixel values are already up to date here. Without a text area there is just
    // no object to carry the attributes.
    if (text == nullptr) return 0;
    ScreenObject* attrs = &text->header;
    pi_addin_int_set(attrs, PI_ADDIN_PIXEL_X, label->x);
    pi_addin_int_set(attrs, PI_ADDIN_PIXEL_Y, label->y);
    pi_addin_int_set(attrs, PI_ADDIN_PIXEL_WIDTH, w);
    pi_addin_int_set(attrs, PI_ADDIN_PIXEL_HEIGHT, h);
    pi_widget_char_count_store(attrs, PI_OBJECT_LABEL, text, w, h);
    attr_position_cells(label->form, attrs, label->x, label->y);
    return 0;
}

int pi_graph_apply_geometry(PiGraph* graph) {
    if (graph == nullptr || graph->form == nullptr) return 0;
    PiGraphExtents e{};
    // A box the driver cannot measure is left alone, attributes included.
    if (!graph_extents(graph, &e)) return 0;
    // A grid keeps the size the driver gives it, so only its position can differ below. Other
    // boxes are sized from their corners, which are inclusive: x 10 to end_x 109 is 100 pixels
    // wide.
    const bool grid = graph->type == PI_GRAPH_GRID;
    const int width = grid ? e.width : graph->end_x - graph->x + 1;
    const int height = grid ? e.height : graph->end_y - graph->y + 1;
    if (e.x != graph->x || e.y != graph->y || e.width != width || e.height != height) {
        PiRectRecord r{graph, graph->x, graph->y, static_cast<int16_t>(width), static_cast<int16_t>(height)};
        pi_driver_call(PI_OP_GRAPH_RECT_SET, graph->type, &r);
    }
    BoxObject* box = pi_graph_object(graph);
    if (box == nullptr) return 0;
    PiForm* form = graph->form;
    ScreenObject* attrs = &box->header;
    pi_addin_int_set(attrs, PI_ADDIN_PIXEL_X, graph->x);
    pi_addin_int_set(attrs, PI_ADDIN_PIXEL_Y, graph->y);
    // A grid is recorded by its size and the other types by their end corner, which matches the
    // source of the size above.
    if (grid) {
        pi_addin_int_set(attrs, PI_ADDIN_PIXEL_WIDTH, width);
        pi_addin_int_set(attrs, PI_ADDIN_PIXEL_HEIGHT, height);
        pi_widget_char_count_store(attrs, PI_OBJECT_GRAPH, box, width, height);
    } else {
        pi_addin_int_set(attrs, PI_ADDIN_PIXEL_END_X, graph->end_x);
        pi_addin_int_set(attrs, PI_ADDIN_PIXEL_END_Y, graph->end_y);
    }
    attr_position_cells(form, attrs, graph->x, graph->y);
    if (!grid) {
        // The end pixel belongs to the box, while the attribute names the edge after it. An end_x
        // of 79 with a cell of 8 is therefore stored as 80 / 8 = 10 cells, which agrees with the
        // start plus width that the size and placing calls store.
        attr_cells_if_changed(form, attrs, PI_ADDIN_END_COLUMN, graph->end_x + 1, PI_AXIS_X);
        attr_cells_if_changed(form, attrs, PI_ADDIN_END_ROW, graph->end_y + 1, PI_AXIS_Y);
    }
    return 0;
}

// Runs the geometry step for all fields, labels and boxes of the screen and then sends the form
// the bracket operation with 1. The results of the single objects are ignored, so one that cannot
// be measured does not stop the others.
int pi_form_apply_geometry(void* object) {
    auto* form = static_cast<PiForm*>(object);
    if (!form_has_window(form) || form->screen == nullptr) return kGeomNoWindow;
    ScreenRecord* screen = form->screen;
    // Passing element 1 is enough for a whole array, since that call writes the attributes and
    // lays out the elements that follow.
    for_each_first_element(screen, [](FieldRecord* field) { pi_field_apply_geometry(field, 1); });
    for_each_label(screen, [](PiLabel* label) { pi_label_apply_geometry(label); });
    for_each_graph(screen, [](PiGraph* graph) { pi_graph_apply_geometry(graph); });
    pi_driver_call(PI_OP_FORM_RESIZE_BRACKET, 1, form);
    return 0;
}

// ---- Form and window size ---------------------------------------------------------------

void pi_form_set_content_size(PiForm* form, int width, int height) {
    if (form == nullptr) return;
    form->content_width = static_cast<uint16_t>(width);
    form->content_height = static_cast<uint16_t>(height);
    if (form->screen != nullptr) {
        ScreenObject* attrs = &form->screen->header;
        // Rewritten only when the stored text means another pixel value, so a size given in other
        // units keeps its wording.
        attr_cells_if_changed(form, attrs, kFormWidth, width, PI_AXIS_X);
        attr_cells_if_changed(form, attrs, kFormHeight, height, PI_AXIS_Y);
    }
    // The size change is enclosed by the bracket operation, 0 before and 1 after; an early return
    // added in between would leave the pair open.
    pi_driver_call(PI_OP_FORM_RESIZE_BRACKET, 0, form);
    send_size(PI_OP_FORM_CONTENT_SIZE_SET, form, width, height);
    pi_driver_call(PI_OP_FORM_RESIZE_BRACKET, 1, form);
    // The scroll bars are not refitted here. The bit is left for pi_form_refit_scrollbars, which
    // does nothing unless it finds it set.
    form->pending |= PI_PENDING_SCROLLBARS;
    pi_update_request_add(form, PI_REQ_GEOMETRY);
}

void pi_form_set_window_size(PiForm* form, int width, int height) {
    if (form == nullptr) return;
    // For a dialog form the driver may have the say: when it answers the dialog query with 0 and
    // can report a content size, that size replaces the one passed in.
    bool from_driver = false;
    if (pi_form_is_dialog(form) != 0 && pi_driver_call(PI_OP_DIALOG_FORM_QUERY, 0, form) == 0) {
        int w = 0, h = 0;
        if (geom_size_query(PI_OP_FORM_CONTENT_SIZE, form, &w, &h)) {
            width = w;
            height = h;
            from_driver = true;
        }
    }
    send_size(PI_OP_FORM_CLIENT_SIZE_SET, form, width, height);
    // Remembers the size actually sent, which for a dialog can differ from the arguments the
    // caller gave.
    form->window_width = static_cast<uint16_t>(width);
    form->window_height = static_cast<uint16_t>(height);
    if (form->screen != nullptr) {
        ScreenObject* attrs = &form->screen->header;
        // Unlike the content size, the window size is written each time without comparing it to
        // the stored text.
        attr_cells(attrs, kWindowWidth, static_cast<double>(width) / cell(form, PI_AXIS_X));
        attr_cells(attrs, kWindowHeight, static_cast<double>(height) / cell(form, PI_AXIS_Y));
    }
    // A size that came from the driver itself marks no scroll bars and queues no geometry request.
    // Only a size chosen by the caller does.
    if (!from_driver) {
        form->pending |= PI_PENDING_SCROLLBARS;
        pi_update_request_add(form, PI_REQ_GEOMETRY);
    }
}

// Cheap to call at any time: without the pending bit nothing is sent. The bit is cleared after the
// driver call, so several size changes cost one refit.
void pi_form_refit_scrollbars(PiForm* form) {
    if (form == nullptr || (form->pending & PI_PENDING_SCROLLBARS) == 0) return;
    pi_driver_call(PI_OP_FORM_SCROLLBARS, 0, form);
    form->pending &= ~PI_PENDING_SCROLLBARS;
}

// Shrinks or grows both the content and the window to the extent of the widgets as they are placed
// now. It sends nothing for a size the driver already reports.
int pi_form_fit_window(PiForm* form) {
    if (!form_has_window(form) || form->screen == nullptr) return kGeomNoWindow;
    int width = 1, height = 1;
    widget_extent(form, &width, &height);
    int cw = 0, ch = 0;
    // A size that cannot be read counts as different, so it is set rather than assumed right. The
    // window is compared in the same way below.
    if (!geom_size_query(PI_OP_FORM_CONTENT_SIZE, form, &cw, &ch) || cw != width || ch != height)
        pi_form_set_content_size(form, width, height);
    int ww = 0, wh = 0;
    if (!geom_size_query(PI_OP_FORM_CLIENT_SIZE, form, &ww, &wh) || ww != width || wh != height)
        pi_form_set_window_size(form, width, height);
    // The size calls above may just have marked the scroll bars. Refitting here settles that bit
    // at once instead of leaving it for a later pass.
    pi_form_refit_scrollbars(form);
    // Stored again because pi_form_set_content_size, which normally records these, is skipped when
    // the driver already has the right size.
    form->content_width = static_cast<uint16_t>(width);
    form->content_height = static_cast<uint16_t>(height);
    return 0;
}

// Measures what the content needs without changing anything. Unlike widget_extent it counts every
// element of an array and adds no frame-box margins. The outputs are 1 by 1 even when it fails.
int pi_form_content_extent(PiForm* form, int* width, int* height) {
    *width = 1;
    *height = 1;
    if (!form_has_window(form) || form->screen == nullptr) return kGeomNoWindow;
    ScreenRecord* screen = form->screen;
    for_each_first_element(screen, [&](FieldRecord* field) {
        PiArray* array = pi_field_array(field);
        if (!display_shown(array_display(array, 1))) return;
        const PiObjectRef ref{PI_OBJECT_FIELD, 0, field};
        int16_t x = 0, y = 0, w = 0, h = 0;
        // The second argument asks for all elements, so an array reaches as far as its furthest
        // one. The frame box is not part of these bounds.
        if (pi_object_bounds(&ref, 1, &x, &y, &w, &h) == 0) extend(width, height, x + w, y + h);
    });
    for_each_label(screen, [&](PiLabel* label) {
        GeomRect r{};
        if (label_rect(label, &r)) extend(width, height, r.x + r.width, r.y + r.height);
    });
    for_each_graph(screen, [&](PiGraph* graph) {
        PiGraphExtents e{};
        if (!graph_extents(graph, &e)) return;
        // A layout area takes its width from the form's content (see box_end_measures). Counting
        // that width would keep the content from ever measuring narrower than it is, so only the
        // height counts.
        if (graph->type == PI_GRAPH_LAYOUT)
            extend(width, height, 1, e.y + e.height);
        else
            extend(width, height, e.x + e.width, e.y + e.height);
    });
    return 0;
}

// Widens the caller's counts to what the content needs. The record's columns and lines are inputs
// as well and must be set beforehand, since they act as minimums.
int pi_form_content_cells(void* record) {
    auto* r = static_cast<PiContentCells*>(record);
    if (r == nullptr) return kGeomNoWindow;
    PiForm* form = pi_screen_form(static_cast<ScreenRecord*>(r->screen));
    if (form == nullptr || (form->state & PI_FORM_WINDOW) == 0) return kGeomNoWindow;
    int width = 1, height = 1;
    if (pi_form_content_extent(form, &width, &height) != 0) return kGeomNoWindow;
    // Rounds up to whole cells: with a cell of 8, 80 pixels give 79 / 8 + 1 = 10 columns and 81
    // pixels give 11. The width is at least 1, so the result is at least one column.
    r->columns = std::max(r->columns, (width - 1) / cell(form, PI_AXIS_X) + 1);
    r->lines = std::max(r->lines, (height - 1) / cell(form, PI_AXIS_Y) + 1);
    return 0;
}

// ---- Bounds ---------------------------------------------------------------------------

int pi_object_bounds(const PiObjectRef* object, int all_elements, int16_t* x, int16_t* y, int16_t* width,
                     int16_t* height) {
    if (object == nullptr || object->object == nullptr) return kGeomBoundsNone;
    GeomRect out{};
    switch (object->kind) {
        case PI_OBJECT_FIELD: {
            PiArray* array = pi_field_array(static_cast<FieldRecord*>(object->object));
            if (array == nullptr) return kGeomBoundsNone;
            // Without all_elements only the first element is measured. The minimum keeps an array
            // without displays at 0, which then ends as "no bounds".
            const int last = all_elements != 0 ? array->display_count : std::min(array->display_count, 1);
            if (!displays_rect(array, last, &out)) return kGeomBoundsNone;
            break;
        }
        case PI_OBJECT_LABEL: {
            PiLabel* label = pi_label_of(static_cast<TextArea*>(object->object));
            if (label == nullptr || !label_rect(label, &out)) return kGeomBoundsNone;
            break;
        }
        case PI_OBJECT_GRAPH: {
            PiGraph* graph = pi_graph_of(static_cast<BoxObject*>(object->object));
            PiGraphExtents e{};
            if (graph == nullptr || !graph_extents(graph, &e)) return kGeomBoundsNone;
            out = {e.x, e.y, e.width, e.height};
            break;
        }
        // The outputs are written only past this switch, so on every failure the caller's values
        // stay as they were.
        default: return kGeomBoundsNone;
    }
    *x = static_cast<int16_t>(out.x);
    *y = static_cast<int16_t>(out.y);
    *width = static_cast<int16_t>(out.width);
    *height = static_cast<int16_t>(out.height);
    return 0;
}

// The field comes in through the record's object, and only the gui_ corners are filled in.
int pi_array_element_bounds(void* record, int element_number) {
    auto* r = static_cast<ObjRect*>(record);
    if (r == nullptr) return kGeomBoundsNone;
    PiFieldDisplay* display = array_display(pi_field_array(static_cast<FieldRecord*>(r->object)), element_number);
    GeomRect rect{};
    if (display == nullptr || !display_rect(display, &rect)) return kGeomBoundsNone;
    r->gui_left = static_cast<int16_t>(rect.x);
    r->gui_top = static_cast<int16_t>(rect.y);
    // These corners are inclusive, unlike the sizes of pi_object_bounds: a widget at x 10 that is
    // 50 wide ends at 59.
    r->gui_right = static_cast<int16_t>(rect.x + rect.width - 1);
    r->gui_bottom = static_cast<int16_t>(rect.y + rect.height - 1);
    return 0;
}

// ---- Exported calls -------------------------------------------------------------------

extern "C" int sm_adjust_area() {
    ScreenRecord* screen = xi_screen_current();
    if (screen == nullptr) return 0;
    // The screen is marked before the layout is requested. Without a current screen the call does
    // nothing and answers 0; otherwise it answers what the request gives, which is -2 when the
    // screen has no form.
    xi_screen_mark_adjust(screen);
    return pi_form_request_layout(screen);
}

extern "C" int sm_win_shrink() {
    PiForm* form = pi_screen_form(xi_screen_current());
    if (form == nullptr) return 0;
    // The fit is queued with the form's update requests and not done here, so the window still has
    // its old size when this returns. When memory runs out no request is made and the answer is
    // still 0.
    auto* record = new (std::nothrow) PiSyncCallbackRecord{fit_window_request};
    if (record != nullptr) pi_update_request_add_data(form, PI_REQ_CALLBACK, record);
    return 0;
}

// ---- Size setting ---------------------------------------------------------------------

namespace {

constexpr int kWidthKindByte = 10;   // a widget whose width is its end column
constexpr int kHeightKindByte = 11;  // a widget whose height is its end line

// The width and height attributes (14, 13) of a field or label in cells,
// each followed by its property-change notice.
void size_attrs_notify(PiForm* form, int kind, ScreenObject* object, int width, int height) {
    attr_cells_notify(kind, object, kFormWidth, width, cell(form, PI_AXIS_X));
    attr_cells_notify(kind, object, kFormHeight, height, cell(form, PI_AXIS_Y));
}

void field_set_size(PiForm* form, FieldRecord* field, int width, int height) {
    // The width and height of a grid member are left to its grid.
    if (xi_field_is_grid_member(field) != 0) return;
    PiArray* array = pi_field_array(field);
    if (array != nullptr && array->frame_box != nullptr) {
        // The size asked for is the outer one, so the border comes off on both sides: 100 with a
        // border of 3 leaves 94 for the widget.
        width -= 2 * frame_border(array->frame_box, PI_AXIS_X);
        height -= 2 * frame_border(array->frame_box, PI_AXIS_Y);
    }
    // Taking off the borders can bring a small request to 0 or below, so the widget keeps at least
    // one pixel each way.
    width = std::max(width, 1);
    height = std::max(height, 1);
    const PiSizeConvert counts = size_convert(PI_OBJECT_FIELD, field, width, height);
    const ElementRecord& first = field->elements[0];

    // The length on screen follows the characters that fit but does not pass the data length: 30
    // fitting characters for data of length 20 give 20. The inner maximum keeps a field without
    // data length at 1.
    if (counts.characters > 0) {
        fld_fset_rec(field, FD_TLENG, std::min(counts.characters, std::max(xi_field_data_length(field), 1)));
    } else if (xi_field_widget_type(field) == kWidthKindByte) {
        // Reached only when the driver gives no character count. The width becomes an end column:
        // 80 pixels with a cell of 8 for a field starting at column 5 end at 15.
        fld_fset_rec(field, FD_ECOLM, width / cell(form, PI_AXIS_X) + first.column);
    }

    const PiFieldDisplay* display = array_display(array, 1);
    const bool lists = display != nullptr && (display->kind == PI_WK_LIST_BOX || display->kind == PI_WK_MULTILINE_TEXT);
    // Only list boxes and multi-line texts turn height into rows. Other widgets fall through to
    // the end-line case below.
    if (counts.lines > 0 && lists) {
        const int onscreen = xi_field_num_elems(field);
        const int maximum = xi_field_max_occurs(field);
        // With 5 occurrences at most, all 5 shown and room for 8, no further row can be added.
        // With 20 at most and 5 shown, the same room gives 8 rows by the other branch.
        if (maximum < counts.lines && onscreen == maximum) {
            // Every occurrence is shown already: the widget is made again at
            // its new size instead.
            pi_control_call(PI_CTL_ARRAY_RECREATE, onscreen, field);
        } else {
            const int rows = std::min(counts.lines, maximum);
            // An array that belongs to a synchronised group has its rows set through the group and
            // not on the field alone, so the group's row count stays in step.
            SyncGroup* group = field->scroll != nullptr ? field->scroll->sync_group : nullptr;
            if (group == nullptr)
                fld_fset_rec(field, FD_TASIZE, rows);
            else
                sync_group_set(group, SYNC_SET_ROWS, rows);
        }
    } else if (xi_field_widget_type(field) == kHeightKindByte) {
        fld_fset_rec(field, FD_ELINE, height / cell(form, PI_AXIS_Y) + first.line);
    }
}

}  // namespace

// Fills corners as left, right, top, bottom, all inclusive. A nonzero keep uses the geometry the
// graph already holds; 0 loads it first, and a failed load gives -1.
int pi_graph_pixel_bounds(BoxObject* box, int keep, int16_t* corners) {
    if (box == nullptr || corners == nullptr) return -1;
    PiGraph* graph = pi_graph_of(box);
    // A box without a presentation object (one the layer does not show) is
    // measured in a zeroed record of its form's.
    PiGraph measured{};
    if (graph == nullptr) {
        measured.box = box;
        measured.form = pi_screen_form(box->header.owner);
        measured.type = kUnshownGraph;
        graph = &measured;
        // The substitute record holds no geometry yet, so it has to be loaded even if the caller
        // asked to keep what is there.
        keep = 0;
    }
    if (keep == 0 && pi_graph_load_geometry(graph) != 0) return -1;
    corners[0] = graph->x;
    corners[2] = graph->y;
    if (graph->type == PI_GRAPH_GRID) {
        // A grid carries a size instead of an end corner. At x 10 and 100 wide its right corner is
        // 109.
        corners[1] = static_cast<int16_t>(graph->x + graph->pixel_width - 1);
        corners[3] = static_cast<int16_t>(graph->y + graph->pixel_height - 1);
    } else {
        corners[1] = graph->end_x;
        corners[3] = graph->end_y;
    }
    return 0;
}

// Only the object, width and height are used; the unnamed parameters are ignored. What is resized
// is the screen object and its attributes, and for a field a geometry request follows.
int pi_widget_set_size(const PiObjectRef* object, int, int, int width, int height, int, int, int, int) {
    if (object == nullptr || object->object == nullptr) return kGeomBoundsNone;
    switch (object->kind) {
        case PI_OBJECT_FIELD: {
            auto* field = static_cast<FieldRecord*>(object->object);
            PiForm* form = pi_screen_form(field->header.owner);
            if (form == nullptr) return kGeomBoundsNone;
            field_set_size(form, field, width, height);
            // The attributes take the size as it was asked for, frame box included, while
            // field_set_size worked with its own reduced copy.
            size_attrs_notify(form, OBJ_KIND_WIDGET, &field->header, width, height);
            pi_array_queue_geometry(field);
            return 0;
        }
        case PI_OBJECT_LABEL: {
            auto* text = static_cast<TextArea*>(object->object);
            PiLabel* label = pi_label_of(text);
            if (label == nullptr || label->form == nullptr) return kGeomBoundsNone;
            const PiSizeConvert counts = size_convert(PI_OBJECT_LABEL, text, width, 0);
            // Resizing can hand back another record or null, so the returned pointer must be used
            // from here on. With null there is nothing left to annotate.
            if (counts.characters > 0) text = scr_text_area_resize(text, counts.characters);
            if (text == nullptr) return 0;
            size_attrs_notify(label->form, OBJ_KIND_LABEL, &text->header, width, height);
            return 0;
        }
        case PI_OBJECT_GRAPH: {
            auto* box = static_cast<BoxObject*>(object->object);
            PiGraph* graph = pi_graph_of(box);
            if (graph == nullptr || graph->form == nullptr) return kGeomBoundsNone;
            PiForm* form = graph->form;
            const int type = xi_box_type(box);
            int top = 0, left = 0, bottom = 0, right = 0;
            xi_box_bounds(box, &top, &left, &bottom, &right);
            int rows = height / cell(form, PI_AXIS_Y);
            int columns = width / cell(form, PI_AXIS_X);
            if (type == XI_BOX_GRID) {
                const PiSizeConvert counts = size_convert(PI_OBJECT_GRAPH, box, width, height);
                // Takes the rows the box has now, less its line extent minus one, plus the lines
                // that fit. From top 3 to bottom 8 is 6 rows; with an extent of 5 and 7 fitting
                // lines the result is 6 - 4 + 7 = 9.
                if (counts.lines > 0) rows = bottom + counts.lines - top - (xi_grid_line_extent(box) - 1) + 1;
                columns = counts.characters;
            }
            if (type == XI_BOX_OTHER) rows = 1;
            if (type == XI_BOX_LINE) columns = 1;
            // Integer division gives 0 for a size below one cell, and a grid without a character
            // count has 0 columns, so both are raised to 1.
            rows = std::max(rows, 1);
            columns = std::max(columns, 1);
            int16_t corners[4] = {0, 0, 0, 0};
            // Uses the remembered geometry, since the start corner stays where it is and only the
            // end moves. The corners stay 0 if the bounds cannot be had.
            pi_graph_pixel_bounds(box, 1, corners);
            ScreenObject* attrs = &box->header;
            if (type == XI_BOX_GRID) {
                attr_cells(attrs, kFormWidth, static_cast<double>(width) / cell(form, PI_AXIS_X));
                attr_cells(attrs, kFormHeight, static_cast<double>(height) / cell(form, PI_AXIS_Y));
                // The grid is set up again whole at its new size.
                graph->pending |= PI_GRAPH_CHANGE_GEOMETRY_8;
                pi_graph_mark_changed(box, static_cast<int>(PI_GRAPH_CHANGE_GRID_GEOMETRY));
            } else {
                // The end edge is the start plus the new width: a left corner of 16 and a width of
                // 64 with a cell of 8 give 10 cells.
                attr_cells(attrs, PI_ADDIN_END_COLUMN, static_cast<double>(corners[0] + width) / cell(form, PI_AXIS_X));
                attr_cells(attrs, PI_ADDIN_END_ROW, static_cast<double>(corners[2] + height) / cell(form, PI_AXIS_Y));
            }
            scr_box_resize(box, rows, columns);
            return 0;
        }
        default: return kGeomBoundsNone;
    }
}

// ---- Placing at pixels ----------------------------------------------------------------

namespace {

// The cell extent of an object placed at pixels, with a field's frame-box
// margins added to the point; false for objects that are not placed so.
bool placed_extent(const PiObjectRef& ref, int* x, int* y, int* width, int* height) {
    switch (ref.kind) {
        case OBJ_KIND_WIDGET: {
            auto* field = static_cast<FieldRecord*>(ref.object);
            // A grid member has no position of its own, so the caller stops before anything is
            // changed.
            if (xi_field_is_grid_member(field) != 0) return false;
            *width = field->length;
            *height = field->element_count;
            // The point names the corner of the frame box, while the field starts inside its
            // border. With a border of 3, a point at 40 puts the field at 43.
            if (const PiArray* array = pi_field_array(field); array != nullptr && array->frame_box != nullptr) {
                *x += array->frame_box->margins[0];
                *y += array->frame_box->margins[1];
            }
            return true;
        }
        case OBJ_KIND_LABEL:
            *width = static_cast<TextArea*>(ref.object)->length;
            *height = 1;
            return true;
        case OBJ_KIND_BOX: {
            int top = 0, left = 0, bottom = 0, right = 0;
            xi_box_bounds(static_cast<BoxObject*>(ref.object), &top, &left, &bottom, &right);
            *width = right - left + 1;
            *height = bottom - top + 1;
            return true;
        }
        default: return false;
    }
}

// The end measures (38, 37) of a box moved to pixel x, y: its pixel size from
// its graph's corners, a layout area from the form's content width (and x
// becomes 0, the area spanning the form).
void box_end_measures(PiForm* form, BoxObject* box, int* x, int y) {
    int left = 0, right = 0, top = 0, bottom = 0;
    if (xi_box_type(box) == XI_BOX_LAYOUT) {
        int content_width = 0, content_height = 0;
        geom_size_query(PI_OP_FORM_CONTENT_SIZE, form, &content_width, &content_height);
        // A cell line across the form's content, its bottom edge a cell
        // height below y.
        right = content_width - 1;
        top = y;
        bottom = y + cell(form, PI_AXIS_Y);
        *x = 0;
    } else {
        int16_t corners[4] = {0, 0, 0, 0};
        // A box without a presentation object can still be measured here through a temporary
        // record. The cell fallback is taken only when that fails too.
        if (pi_graph_pixel_bounds(box, 1, corners) == 0) {
            left = corners[0];
            right = corners[1];
            top = corners[2];
            bottom = corners[3];
        } else {
            // Without a presentation object: the cells the box takes.
            int cell_top = 0, cell_left = 0, cell_bottom = 0, cell_right = 0;
            xi_box_bounds(box, &cell_top, &cell_left, &cell_bottom, &cell_right);
            // Left and top stay 0, because only the size matters. Columns 3 to 7 with a cell of 8
            // give a right corner of 39, and so a width of 40.
            right = (cell_right - cell_left + 1) * cell(form, PI_AXIS_X) - 1;
            bottom = (cell_bottom - cell_top + 1) * cell(form, PI_AXIS_Y) - 1;
        }
    }
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    // Reads x after a layout area has set it to 0, so the end column of such an area is simply the
    // content width in cells.
    attr_cells_notify(OBJ_KIND_BOX, &box->header, PI_ADDIN_END_COLUMN, *x + width, cell(form, PI_AXIS_X));
    attr_cells_notify(OBJ_KIND_BOX, &box->header, PI_ADDIN_END_ROW, y + height, cell(form, PI_AXIS_Y));
}

}  // namespace

int pi_object_place_at_pixels(const PiObjectRef* ref, int x, int y) {
    if (ref == nullptr || ref->object == nullptr) return 0;
    ScreenRecord* screen = static_cast<ScreenObject*>(ref->object)->owner;
    PiForm* form = pi_screen_form(screen);
    if (form == nullptr) return 0;
    int width = 0, height = 0;
    // May shift x and y by the frame border, so everything below works on the adjusted point.
    if (!placed_extent(*ref, &x, &y, &width, &height)) return 0;
    // A point negative as a 16-bit value counts as 0.
    x = std::max<int>(static_cast<int16_t>(x), 0);
    // The cast comes before the comparison, so 65535 turns into -1 and then into 0 instead of
    // passing as a large position.
    y = std::max<int>(static_cast<int16_t>(y), 0);
    // The conversion overwrites the record's x and y with remainders. It works on a copy, since
    // the full pixel values are still needed for the attributes.
    PiPixelCellPoint point{form, static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0};
    pi_form_pixels_to_cells(&point);
    // Cells count from 1, and the object stays whole on the screen.
    const int columns = xi_screen_inquire(screen, SC_NCOLM);
    const int lines = xi_screen_inquire(screen, SC_NLINE);
    // On 80 columns an object 20 wide starts at 61 at the latest, so column 70 is pulled back to
    // 61. The outer maximum covers an object wider than the screen, which starts at 1.
    const int column = std::max(1, std::min<int>(std::max<int>(point.column, 1), columns - width + 1));
    const int line = std::max(1, std::min<int>(std::max<int>(point.row, 1), lines - height + 1));
    switch (ref->kind) {
        case OBJ_KIND_WIDGET: {
            auto* field = static_cast<FieldRecord*>(ref->object);
            fld_fset_rec(field, FD_LINE, line);
            fld_fset_rec(field, FD_COLM, column);
            break;
        }
        case OBJ_KIND_LABEL: scr_text_area_move(static_cast<TextArea*>(ref->object), line, column); break;
        case OBJ_KIND_BOX: {
            auto* box = static_cast<BoxObject*>(ref->object);
            scr_box_move(box, line, column);
            // Must come before the start attributes are written, because for a layout area it
            // resets x to 0. Grids are skipped: the geometry step records them by size and not by
            // an end corner.
            if (xi_box_type(box) != XI_BOX_GRID) box_end_measures(form, box, &x, y);
            break;
        }
        default: break;
    }
    // The pixels asked for, not the clamped cells.
    auto* object = static_cast<ScreenObject*>(ref->object);
    // With x 100 and a cell of 8 the object sits at cell 12 while the attribute says 12.5, so the
    // half cell is kept for the presentation.
    attr_cells_notify(ref->kind, object, PI_ADDIN_START_COLUMN, x, cell(form, PI_AXIS_X));
    attr_cells_notify(ref->kind, object, PI_ADDIN_START_ROW, y, cell(form, PI_AXIS_Y));
    return 0;
}
