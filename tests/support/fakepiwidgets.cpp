// The fake driver's widget model; see fakepiwidgets.h.
#include "support/fakepiwidgets.h"

#include <cmath>

#include "pi/piarray.h"
#include "pi/piattrs.h"
#include "pi/pidisplay.h"
#include "pi/piform.h"
#include "pi/pigraph.h"
#include "pi/pilabel.h"
#include "pi/pioptlist.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "screens/screenrec.h"

namespace ost_test {

namespace {

// The answer when an op names an object the model has no record of, for example after its release.
constexpr int kNoRecord = -2;
// The answer when the op's data is null or cannot be served.
constexpr int kRefused = 1;

// The driver shows every occurrence of these kinds in one widget.
bool whole_array_kind(int kind) {
    return kind == PI_WK_LIST_BOX || kind == PI_WK_MULTILINE_TEXT || kind == PI_WK_GRID_COLUMN;
}

// Answers are given in 16 bits while the model keeps int, so a value above 32767 would not come
// back unchanged.
int16_t px(int value) { return static_cast<int16_t>(value); }

}  // namespace

FakePiWidgets::FakePiWidgets(FakePiDriver& fake) : fake_(fake) { install(); }

FakePiWidgets::~FakePiWidgets() {
    // Forgets the handlers that install noted in ops_. The decoders stay with the driver, which is
    // possible because they capture nothing.
    for (int op : ops_) fake_.forget(op);
}

// Null is a valid question: the handlers make no record for a null object, so it finds nothing and
// they can pass their data on unchecked.
FakeWidget* FakePiWidgets::find(const void* object) {
    auto it = records_.find(object);
    return it != records_.end() ? it->second.get() : nullptr;
}

// Counts records, not windows: an element whose widget was destroyed still counts until it is
// released.
int FakePiWidgets::live(FakeWidgetFamily family) const {
    int n = 0;
    for (const auto& [object, record] : records_)
        if (record->family == family) ++n;
    return n;
}

// A range set for null becomes the default for displays without one of their own; it does not
// replace ranges set for single displays.
void FakePiWidgets::set_visible_range(const PiFieldDisplay* display, int first, int count) {
    if (display == nullptr)
        default_range_ = Range{first, count};
    else
        ranges_[display] = Range{first, count};
}

void FakePiWidgets::clear_visible_ranges() {
    ranges_.clear();
    default_range_.reset();
}

// The display's own range comes first, then the default. An empty result means that no range
// applies, which the two range ops treat differently.
std::optional<FakePiWidgets::Range> FakePiWidgets::range_of(const PiFieldDisplay* display) const {
    if (auto it = ranges_.find(display); it != ranges_.end()) return it->second;
    return default_range_;
}

// Making a record for an object that already has one replaces and frees the old record, so a
// FakeWidget pointer taken earlier must not be used afterwards.
FakeWidget* FakePiWidgets::make(FakeWidgetFamily family, void* object) {
    auto record = std::make_unique<FakeWidget>();
    record->family = family;
    record->object = object;
    FakeWidget* w = record.get();
    records_[object] = std::move(record);
    return w;
}

// Frees the record. The release handlers first clear the pointer the layer holds to it, so the
// layer is not left with a dangling one.
void FakePiWidgets::drop(void* object) { records_.erase(object); }

// Each dimension falls back on its own: a form that reports 10 by 0 gives a width of 10 and the
// model's cell_height. A null form gives both defaults.
void FakePiWidgets::cell_size(void* form, int* width, int* height) const {
    int16_t w = 0, h = 0;
    if (form != nullptr) pi_form_cell_size(static_cast<PiForm*>(form), &w, &h);
    *width = w > 0 ? w : cell_width;
    *height = h > 0 ? h : cell_height;
}

// An element's widget: at its cell position, sized like op 1031 for one line
// (a whole-array widget: a line per element) of the field's length.
void FakePiWidgets::place_element(FakeWidget& w, const PiFieldDisplay* display) {
    const ElementRecord* element = display->element;
    // Without an element there is nothing to place, and the record keeps the geometry it had.
    if (element == nullptr) return;
    int cw = 0, ch = 0;
    cell_size(pi_form_of(2, const_cast<PiFieldDisplay*>(display)), &cw, &ch);
    const FieldRecord* field = element->field;
    // The kind decides the height, so it must be set in the record before this runs. A list box
    // over 5 elements gets 5 lines, while a kind outside whole_array_kind gets 1.
    const int lines = field != nullptr && whole_array_kind(w.kind) ? field->element_count : 1;
    const int columns = field != nullptr ? field->length : 0;
    // The position counts in the form's cells but the size in the font's characters, so the two
    // can scale differently.
    w.x = element->column * cw;
    w.y = element->line * ch;
    // With characters of 8 by 16, a field of length 10 on one line is 10 * 8 + 8 = 88 wide and 16
    // + 4 = 20 high. Without a field the width is a single character.
    w.width = columns * char_width + char_width;
    w.height = lines * char_height + 4;
}

void FakePiWidgets::install() {
    // Handlers go in through this helper so that their op is noted for the destructor. One
    // registered directly on the driver would keep a pointer to a destroyed model.
    auto on = [this](int op, FakePiHandler handler) {
        ops_.push_back(op);
        fake_.handle(op, std::move(handler));
    };

    // ---- Decoded copies of the records the log keeps ----
    fake_.decoder(PI_OP_LABEL_CREATE, [](FakePiCall& c) {
        if (c.data != nullptr) c.object = static_cast<PiLabelRequest*>(c.data)->label;
    });
    fake_.decoder(PI_OP_LABEL_ANNOUNCE, [](FakePiCall& c) {
        if (c.data != nullptr) c.object = static_cast<PiLabelRequest*>(c.data)->label;
    });
    fake_.decoder(PI_OP_WIDGET_PIXEL_SIZE, [](FakePiCall& c) {
        if (c.data == nullptr) return;
        const auto* r = static_cast<PiWidgetSizeRecord*>(c.data);
        c.object = r->display;
        c.values = {r->lines, r->columns};
    });
    fake_.decoder(PI_OP_WIDGET_RESIZE, [](FakePiCall& c) {
        if (c.data == nullptr) return;
        const auto* r = static_cast<PiWidgetResize*>(c.data);
        c.object = r->display;
        c.values = {r->width, r->pixel_width, r->pixel_height};
    });
    fake_.decoder(PI_OP_GRID_ROWS, [](FakePiCall& c) {
        if (c.data == nullptr) return;
        const auto* r = static_cast<PiGridRowsRecord*>(c.data);
        c.object = r->grid;
        c.values = {r->first};
    });

    // ---- Element displays ----
    on(PI_OP_ELEM_ANNOUNCE, [this](int, void* data) {
        auto* display = static_cast<PiFieldDisplay*>(data);
        if (display == nullptr) return kRefused;
        FakeWidget* w = make(FakeWidgetFamily::kElement, display);
        // Placed before WIDGET_CREATE has given the kind, so this size is provisional.
        place_element(*w, display);
        // The layer keeps a plain pointer to the record, which the model owns. It is valid until
        // the release below clears it.
        pi_display_set_driver_data(display, w);
        return 0;
    });
    on(PI_OP_ELEM_RELEASE, [this](int, void* data) {
        auto* display = static_cast<PiFieldDisplay*>(data);
        // A second release finds no record and answers kNoRecord without touching the display.
        if (find(display) == nullptr) return kNoRecord;
        pi_display_set_driver_data(display, nullptr);
        drop(display);
        return 0;
    });
    on(PI_OP_WIDGET_CREATE, [this](int kind, void* data) {
        FakeWidget* w = find(data);
        if (w == nullptr) return kNoRecord;
        w->kind = kind;
        w->window = true;
        // Placed again now that the kind is known, since a whole-array widget needs a line per
        // element. This overwrites any move or resize made since the announcement.
        place_element(*w, static_cast<PiFieldDisplay*>(data));
        return 0;
    });
    on(PI_OP_WIDGET_DESTROY, [this](int, void* data) {
        FakeWidget* w = find(data);
        if (w == nullptr) return kNoRecord;
        // Only the window goes. The record stays until ELEM_RELEASE, so the widget can be created
        // again and its geometry can still be asked for.
        w->window = false;
        return 0;
    });
    on(PI_OP_WIDGET_PIXEL_SIZE, [this](int, void* data) {
        auto* r = static_cast<PiWidgetSizeRecord*>(data);
        if (r == nullptr) return kRefused;
        // The answer replaces the question in the same fields: 3 lines and 10 columns with
        // characters of 8 by 16 become 52 and 88. The formulas must match those in place_element,
        // or an asked size and a placed one would disagree.
        r->lines = px(r->lines * char_height + 4);
        r->columns = px(r->columns * char_width + char_width);
        return 0;
    });
    on(PI_OP_WIDGET_SIZE, [this](int, void* data) {
        auto* r = static_cast<PiSizeRecord*>(data);
        FakeWidget* w = r != nullptr ? find(r->object) : nullptr;
        if (w == nullptr) return kNoRecord;
        // Answers the stored size, so a resize or a rectangle set earlier shows here, not the size
        // computed from the field.
        r->width = px(w->width);
        r->height = px(w->height);
        return 0;
    });
    on(PI_OP_WIDGET_POSITION, [this](int, void* data) {
        auto* r = static_cast<PiPointRecord*>(data);
        FakeWidget* w = r != nullptr ? find(r->object) : nullptr;
        if (w == nullptr) return kNoRecord;
        r->x = px(w->x);
        r->y = px(w->y);
        return 0;
    });
    on(PI_OP_WIDGET_MOVE, [this](int, void* data) {
        auto* r = static_cast<PiPointRecord*>(data);
        FakeWidget* w = r != nullptr ? find(r->object) : nullptr;
        if (w == nullptr) return kNoRecord;
        w->x = r->x;
        w->y = r->y;
        return 0;
    });
    on(PI_OP_WIDGET_RESIZE, [this](int, void* data) {
        auto* r = static_cast<PiWidgetResize*>(data);
        FakeWidget* w = r != nullptr ? find(r->display) : nullptr;
        if (w == nullptr) return kNoRecord;
        // Only the pixel sizes reach the model; the record's width field appears just in the
        // decoded log.
        w->width = r->pixel_width;
        w->height = r->pixel_height;
        return 0;
    });
    on(PI_OP_WIDGET_ROW_HEIGHT, [this](int, void*) { return row_height; });
    on(PI_OP_WIDGET_FIRST_VISIBLE, [this](int, void* data) {
        auto* r = static_cast<PiVisibleRange*>(data);
        if (r == nullptr) return kRefused;
        const std::optional<Range> range = range_of(r->display);
        // Without a range the op refuses and leaves the record unfilled, so the layer can tell
        // this from a range that starts at 0.
        if (!range) return kRefused;
        r->first = range->first;
        r->count = range->count;
        return 0;
    });
    on(PI_OP_WIDGET_VISIBLE_RANGE, [this](int, void* data) {
        auto* display = static_cast<PiFieldDisplay*>(data);
        if (display == nullptr) return 0;
        // Here the range goes back through a call into the layer, not through the record. With no
        // range set the layer is told nothing and the answer is still 0.
        if (const std::optional<Range> range = range_of(display))
            pi_array_set_visible_range(display, range->first, range->count);
        return 0;
    });
    on(PI_OP_LIST_SELECTION, [this](int arg, void* data) {
        auto* r = static_cast<PiListSelection*>(data);
        if (r == nullptr) return kRefused;
        if (arg == 0) {
            // The layer gets a pointer into this copy, so a test may change selection while the
            // layer is still reading. The pointer lasts until the next call of this op.
            handed_ = selection;
            r->count = static_cast<int32_t>(handed_.size());
            // An empty selection is handed out as null, so the pointer must not be read without
            // looking at the count.
            r->occurrences = handed_.empty() ? nullptr : handed_.data();
            r->word = selection_word;
        } else {
            // Any other argument gives the selection back: the copy is emptied and the record's
            // pointer cleared, so nothing refers to it any more.
            handed_.clear();
            r->count = 0;
            r->occurrences = nullptr;
        }
        return 0;
    });
    on(PI_OP_COMBO_DROP, [](int open, void* data) {
        auto* display = static_cast<PiFieldDisplay*>(data);
        // Reports the change to the layer as exactly 1 or 0, whatever non-zero value came in.
        if (display != nullptr) pi_optmnu_dropdown_notify(display, open != 0 ? 1 : 0);
        return 0;
    });

    // ---- Arrays and frame boxes ----
    on(PI_OP_ARRAY_ANNOUNCE, [this](int, void* data) {
        if (data == nullptr) return kRefused;
        // An array gets a record but no geometry here, as its displays are placed one by one.
        pi_object_set_driver_data(data, make(FakeWidgetFamily::kArray, data));
        return 0;
    });
    on(PI_OP_ARRAY_RELEASE, [this](int, void* data) {
        if (find(data) == nullptr) return kNoRecord;
        pi_object_set_driver_data(data, nullptr);
        drop(data);
        return 0;
    });
    on(PI_OP_FRAMEBOX_CREATE, [this](int, void* data) {
        auto* frame = static_cast<PiFrameBox*>(data);
        if (frame == nullptr) return kRefused;
        // A frame box keeps its record through pi_frame_set_node instead of the driver data used
        // for the other families. Its rectangle comes later with FRAMEBOX_RECT_SET.
        pi_frame_set_node(frame, make(FakeWidgetFamily::kFrame, frame));
        return 0;
    });
    on(PI_OP_FRAMEBOX_DESTROY, [this](int, void* data) {
        auto* frame = static_cast<PiFrameBox*>(data);
        if (find(frame) == nullptr) return kNoRecord;
        pi_frame_set_node(frame, nullptr);
        drop(frame);
        return 0;
    });
    on(PI_OP_FRAMEBOX_RECT_SET, [this](int, void* data) {
        auto* r = static_cast<PiRectRecord*>(data);
        FakeWidget* w = r != nullptr ? find(r->object) : nullptr;
        if (w == nullptr) return kNoRecord;
        w->x = r->x;
        w->y = r->y;
        w->width = r->width;
        w->height = r->height;
        return 0;
    });

    // ---- Labels ----
    on(PI_OP_LABEL_ANNOUNCE, [this](int, void* data) {
        auto* r = static_cast<PiLabelRequest*>(data);
        if (r == nullptr || r->label == nullptr) return kRefused;
        FakeWidget* w = make(FakeWidgetFamily::kLabel, r->label);
        // A label without a text object still gets a record, only without a computed place and
        // size.
        if (const TextArea* text = pi_label_object(r->label)) {
            int cw = 0, ch = 0;
            cell_size(r->form, &cw, &ch);
            w->x = text->column * cw;
            w->y = text->line * ch;
            // Has no extra character as an element's widget has: 5 characters of width 8 give 40.
            w->width = xi_label_length(text) * char_width;
            w->height = char_height;
        }
        pi_object_set_driver_data(r->label, w);
        return 0;
    });
    on(PI_OP_LABEL_RELEASE, [this](int, void* data) {
        if (find(data) == nullptr) return kNoRecord;
        pi_object_set_driver_data(data, nullptr);
        drop(data);
        return 0;
    });
    on(PI_OP_LABEL_CREATE, [this](int, void* data) {
        auto* r = static_cast<PiLabelRequest*>(data);
        FakeWidget* w = r != nullptr ? find(r->label) : nullptr;
        // A label must have been announced before its window is created, since this op makes no
        // record itself.
        if (w == nullptr) return kNoRecord;
        w->window = true;
        return 0;
    });
    on(PI_OP_LABEL_DESTROY, [this](int, void* data) {
        FakeWidget* w = find(data);
        if (w == nullptr) return kNoRecord;
        // The record outlives the window and goes with LABEL_RELEASE.
        w->window = false;
        return 0;
    });
    on(PI_OP_LABEL_SIZE, [this](int, void* data) {
        auto* r = static_cast<PiSizeRecord*>(data);
        FakeWidget* w = r != nullptr ? find(r->object) : nullptr;
        if (w == nullptr) return kNoRecord;
        r->width = px(w->width);
        r->height = px(w->height);
        return 0;
    });
    on(PI_OP_LABEL_POSITION, [this](int, void* data) {
        auto* r = static_cast<PiPointRecord*>(data);
        FakeWidget* w = r != nullptr ? find(r->object) : nullptr;
        if (w == nullptr) return kNoRecord;
        r->x = px(w->x);
        r->y = px(w->y);
        return 0;
    });
    on(PI_OP_LABEL_MOVE, [this](int, void* data) {
        auto* r = static_cast<PiPointRecord*>(data);
        FakeWidget* w = r != nullptr ? find(r->object) : nullptr;
        if (w == nullptr) return kNoRecord;
        w->x = r->x;
        w->y = r->y;
        return 0;
    });
    // Measures from the object's own data and needs no record, so it also works before the
    // announcement. The kind tells what the object pointer is, and a wrong one would misread it.
    on(PI_OP_TEXT_EXTENT, [this](int kind, void* data) {
        auto* r = static_cast<PiSizeRecord*>(data);
        if (r == nullptr || r->object == nullptr) return 0;
        int length = 0;
        if (kind == 2) {
            const ElementRecord* element = static_cast<PiFieldDisplay*>(r->object)->element;
            if (element == nullptr || element->field == nullptr) return kRefused;
            length = element->field->length;
        } else if (kind == 8) {
            length = xi_label_length(pi_label_object(static_cast<PiLabel*>(r->object)));
        } else {
            // Other kinds are answered with success and the record is left as it came.
            return 0;
        }
        // The bare text without a widget's padding: a length of 10 with characters of width 8
        // gives 80, where the element's widget is 88 wide.
        r->width = px(length * char_width);
        r->height = px(char_height);
        return 0;
    });

    // ---- Graph objects ----
    on(PI_OP_GRAPH_CREATE, [this](int type, void* data) {
        auto* graph = static_cast<PiGraph*>(data);
        if (graph == nullptr) return kRefused;
        // Graph objects have no separate announcement: creation makes the record, and GRAPH_SHOW
        // then marks its window.
        FakeWidget* w = make(FakeWidgetFamily::kGraph, graph);
        w->kind = type;
        if (BoxObject* box = pi_graph_object(graph)) {
            int top = 0, left = 0, bottom = 0, right = 0, cw = 0, ch = 0;
            xi_box_bounds(box, &top, &left, &bottom, &right);
            cell_size(graph->form, &cw, &ch);
            w->x = left * cw;
            w->y = top * ch;
            // The bounds include both ends, hence the + 1: left 2 and right 5 span 4 cells. A line
            // takes line_width across its direction and the cell span along it.
            w->width = type == PI_GRAPH_VLINE ? line_width : (right - left + 1) * cw;
            w->height = type == PI_GRAPH_HLINE ? line_width : (bottom - top + 1) * ch;
        }
        pi_object_set_driver_data(graph, w);
        return 0;
    });
    on(PI_OP_GRAPH_SHOW, [this](int, void* data) {
        FakeWidget* w = find(data);
        if (w == nullptr) return kNoRecord;
        w->window = true;
        return 0;
    });
    on(PI_OP_GRAPH_DESTROY, [this](int, void* data) {
        if (find(data) == nullptr) return kNoRecord;
        pi_object_set_driver_data(data, nullptr);
        // Unlike elements and labels, a destroyed graph loses its record at once, so later ops on
        // it answer kNoRecord.
        drop(data);
        return 0;
    });
    // As the window driver: a line's width, 0 for any other graph, -2
    // without a record.
    on(PI_OP_GRAPH_BORDER, [this](int, void* data) {
        FakeWidget* w = find(data);
        if (w == nullptr) return kNoRecord;
        return w->kind == PI_GRAPH_HLINE || w->kind == PI_GRAPH_VLINE ? line_width : 0;
    });
    on(PI_OP_GRAPH_RECT_SET, [this](int, void* data) {
        auto* r = static_cast<PiRectRecord*>(data);
        FakeWidget* w = r != nullptr ? find(r->object) : nullptr;
        if (w == nullptr) return kNoRecord;
        w->x = r->x;
        w->y = r->y;
        w->width = r->width;
        w->height = r->height;
        return 0;
    });
    // Changes nothing in the model; it only tells whether the graph has a record.
    on(PI_OP_GRAPH_APPLY, [this](int, void* data) { return find(data) != nullptr ? 0 : kNoRecord; });
    on(PI_OP_GRAPH_RECT, [this](int, void* data) {
        auto* r = static_cast<PiGraphExtents*>(data);
        FakeWidget* w = r != nullptr ? find(r->graph) : nullptr;
        if (w == nullptr) return kNoRecord;
        r->x = px(w->x);
        r->y = px(w->y);
        r->width = px(w->width);
        r->height = px(w->height);
        // The insets come from the graph itself, not the model, with one margin serving both
        // opposite sides.
        r->inset_left = r->inset_right = r->graph->horiz_margin;
        r->inset_top = r->inset_bottom = r->graph->vert_margin;
        return 0;
    });

    // ---- Units ----
    on(PI_OP_MEASURE_CONVERT, [this](int axis, void* data) {
        auto* r = static_cast<PiUnitsRequest*>(data);
        if (r == nullptr || r->measure == nullptr) return kRefused;
        double pixels = 0;
        switch (r->measure->unit) {
            case PI_UNIT_PIXELS: pixels = r->measure->value; break;
            // The axis matters only for characters: 0 uses the width and anything else the height.
            // Inches and millimetres convert alike in both directions.
            case PI_UNIT_CHARS: pixels = r->measure->value * (axis == 0 ? char_width : char_height); break;
            case PI_UNIT_INCHES: pixels = r->measure->value * pixels_per_inch; break;
            // An inch is 25.4 mm, so at 96 pixels per inch 12.7 mm gives 48 pixels.
            case PI_UNIT_MM: pixels = r->measure->value * pixels_per_inch / 25.4; break;
            default: return kRefused;
        }
        // Rounds to the nearest pixel with halves away from zero: 2.5 becomes 3 and -2.5 becomes
        // -3. A refused unit returns earlier and leaves the result untouched.
        r->result = static_cast<int32_t>(std::lround(pixels));
        return 0;
    });
}

}  // namespace ost_test
