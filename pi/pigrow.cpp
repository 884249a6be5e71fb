// Growing widgets: row bands, the sharing of a size change and the size a
// form needs at least.
//
// A change is shared in proportion to the sizes: each record takes
// size × remaining change / remaining total, then its size leaves the total
// and its share the change, so the shares always add up to the change. A
// first pass notes where a share would take a record past its maximum or
// minimum and lowers the change to what that record can take; a second pass
// then shares the limited change without further limiting. A total of 0
// (only widgets the driver reports as 0 pixels) gives shares of 0, and a
// record of size 0 limits nothing.
#include "pi/pigrow.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>
#include <vector>

#include "pi/piarray.h"
#include "pi/piattrs.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/pigeom.h"
#include "pi/piglobals.h"
#include "pi/pigraph.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"

namespace {

// The minimum wins when the bounds cross: size 50 with minimum 80 and maximum 60 gives 80, a case
// std::clamp leaves undefined.
int64_t clamp_size(int64_t size, int64_t minimum, int64_t maximum) { return std::max(minimum, std::min(size, maximum)); }

// The records of a band share one height, so a single record fixed in height holds the whole band.
// An empty range would answer true, but the callers pass ends from pi_grow_band_end, which leaves
// at least one record in the band.
bool band_grows_vertically(const PiGrowRecord* records, int start, int end) {
    for (int i = start; i < end; ++i)
        if (records[i].grows_vertically == 0) return false;
    return true;
}

// Lowers (or, for a negative change, raises) *change so that a record of
// size that would come out at new_size stays within minimum and maximum; the
// band's sizes add up to total. Returns true when it applied.
bool limit_change(int64_t size, int64_t new_size, int64_t minimum, int64_t maximum, int64_t total, int64_t* change) {
    // Both limits below divide by size.
    if (size == 0) return false;
    bool limited = false;
    if (new_size > maximum) {
        // This turns the share formula round to find the change that puts the record exactly on
        // its maximum. With size 100, maximum 120, total 300 and change 90 the share is 30 and the
        // size 130; 20 * 300 / 100 allows a change of 60, whose share is 20.
        const int64_t allowed = (maximum - size) * total / size;
        // Comparing with the running value keeps the tightest limit met so far, whatever the order
        // of the records.
        if (allowed < *change) {
            *change = allowed;
            limited = true;
        }
    }
    if (new_size < minimum) {
        // The mirror case for shrinking: size 100, minimum 80, total 300 and change -90 come out
        // at 70, so the change is raised to -(20 * 300 / 100) = -60.
        const int64_t allowed = -((size - minimum) * total / size);
        if (allowed > *change) {
            *change = allowed;
            limited = true;
        }
    }
    return limited;
}

// One running share-out: size × remaining change / remaining total.
struct ShareOut {
    // Must start as the sum of exactly those sizes that are later passed to take, each of them
    // once. Only then does the last nonzero size meet a remaining total equal to itself and take
    // all that is left of the change.
    int64_t remaining_total;
    int64_t remaining_change;
    int64_t take(int64_t size) {
        // The division truncates, and what it drops stays in the remaining change for later
        // records. Three sizes of 100 with a change of 10 take 100 * 10 / 300 = 3, then 100 * 7 /
        // 200 = 3, then 100 * 4 / 100 = 4.
        const int64_t share = remaining_total == 0 ? 0 : size * remaining_change / remaining_total;
        remaining_total -= size;
        remaining_change -= share;
        return share;
    }
};

// Shares the change among the records of one band that grow across. The others count neither in
// the total nor in the shares and keep the new_width that pi_grow_spread gave them beforehand.
void spread_band_width(PiGrowRecord* records, int start, int end, int64_t change) {
    int64_t total = 0;
    for (int i = start; i < end; ++i)
        if (records[i].grows_horizontally != 0) total += records[i].width;
    int64_t limited = change;
    bool any_limit = false;
    for (int pass = 0; pass < 2; ++pass) {
        // The second pass starts again from the old widths and overwrites the first result. Widths
        // 100 and 200 with change 60 first come out at 120 and 240; if the first has a maximum of
        // 110, the change drops to 10 * 300 / 100 = 30 and the widths become 110 and 220. One
        // record at its limit thus holds back its whole band.
        ShareOut share{total, pass == 0 ? change : limited};
        for (int i = start; i < end; ++i) {
            PiGrowRecord& r = records[i];
            if (r.grows_horizontally == 0) continue;
            r.new_width = static_cast<int32_t>(r.width + share.take(r.width));
            if (pass == 0 && limit_change(r.width, r.new_width, r.min_width, r.max_width, total, &limited))
                any_limit = true;
        }
        if (!any_limit) break;
    }
}

// Bands lie below one another, so they share one height change, whereas each band gets the full
// width change for itself. Heights 50 and 150 with a change of 40 grow by 10 and 30.
void spread_height(PiGrowRecord* records, int count, int64_t change) {
    int64_t total = 0;
    for (int start = 0; start < count;) {
        const int end = pi_grow_band_end(records, count, start);
        // A band counts once, with the height of its first record. That stands for the other
        // records only because pi_grow_spread has already refused bands of unequal heights.
        if (band_grows_vertically(records, start, end)) total += records[start].height;
        start = end;
    }
    int64_t limited = change;
    bool any_limit = false;
    for (int pass = 0; pass < 2; ++pass) {
        ShareOut share{total, pass == 0 ? change : limited};
        for (int start = 0; start < count;) {
            const int end = pi_grow_band_end(records, count, start);
            if (band_grows_vertically(records, start, end)) {
                const int64_t height = records[start].height;
                const int64_t new_height = height + share.take(height);
                for (int i = start; i < end; ++i) {
                    PiGrowRecord& r = records[i];
                    r.new_height = static_cast<int32_t>(new_height);
                    // The height is the same across the band but the limits are not, so each
                    // record is tested and the strictest one decides.
                    if (pass == 0 && limit_change(height, new_height, r.min_height, r.max_height, total, &limited))
                        any_limit = true;
                }
            }
            start = end;
        }
        if (!any_limit) break;
    }
}

// The span from the topmost start to the bottommost end of the parts of the
// items that do not grow on the axis and lie within [from, to); 0 when none does.
int64_t fixed_span(const PiGrowRecord* records, int count, const PiLayoutItem* items, int item_count, bool vertical,
                   int64_t from, int64_t to) {
    // These start values are the wrong way round on purpose: if no item qualifies, bottom stays
    // below top and the answer is 0.
    int64_t top = INT64_MAX, bottom = INT64_MIN;
    for (int i = 0; i < item_count; ++i) {
        const PiLayoutItem& it = items[i];
        if (it.object == nullptr) continue;
        // Growth is looked up for the asked axis only. An object that grows across but not down
        // still counts as fixed in a vertical span.
        const bool grows = std::any_of(records, records + count, [&](const PiGrowRecord& r) {
            return r.object == it.object && (vertical ? r.grows_vertically : r.grows_horizontally) != 0;
        });
        if (grows) continue;
        const PiLayoutAxis& b = vertical ? it.y : it.x;
        // Only the part inside the range counts, and gaps between items are included. In the range
        // 0 to 100, items at 10 and 50 with extent 20 each give a span from 10 to 70, which is 60.
        // The position on the other axis is not looked at.
        const int64_t lo = std::max<int64_t>(b.position, from);
        const int64_t hi = std::min<int64_t>(int64_t{b.position} + b.extent, to);
        if (hi <= lo) continue;
        top = std::min(top, lo);
        bottom = std::max(bottom, hi);
    }
    return bottom > top ? bottom - top : 0;
}

}  // namespace

void pi_grow_sort(PiGrowRecord* records, int count) {
    // The band functions walk the array once and rely on ascending y. The sort is stable, so
    // records at the same position keep the order in which they were collected.
    std::stable_sort(records, records + count, [](const PiGrowRecord& a, const PiGrowRecord& b) {
        if (a.y != b.y) return a.y < b.y;
        return a.x < b.x;
    });
}

// Needs sorted records and a start below count. The answer is at least start + 1, so loops that
// step from band to band always advance.
int pi_grow_band_end(const PiGrowRecord* records, int count, int start) {
    // The first record alone sets the bottom edge; a taller one later in the band does not extend
    // it. After a record at y 0 with height 20, one at y 10 joins the band and one at y 20 begins
    // the next.
    const int64_t bottom = int64_t{records[start].y} + records[start].height;
    int end = start + 1;
    while (end < count && records[end].y < bottom) ++end;
    return end;
}

// Records that overlap vertically can be resized together only as a plain row with equal top,
// height and vertical anchor. Comparing each with the first is enough, and a band of one record is
// valid.
int pi_grow_band_valid(const PiGrowRecord* records, int start, int end) {
    for (int i = start + 1; i < end; ++i) {
        const PiGrowRecord& a = records[start];
        const PiGrowRecord& b = records[i];
        if (a.y != b.y || a.height != b.height || a.y_anchor != b.y_anchor) return 0;
    }
    return 1;
}

int pi_grow_axis_change(int old_size, int new_size, int content, int needed, int scrolled) {
    int change = new_size - old_size;
    if (scrolled == 0) {
        // The content was larger than the window, so enlarging the window first uncovers hidden
        // content and only the part beyond it is growth. Old size 300, content 400, needed 350 and
        // new size 450 give 50; a new size of 380 gives 0.
        if (old_size < content) {
            change = new_size - content;
            if (new_size < needed || change < 0) change = 0;
        } else if (new_size < needed) {
            // Shrinking stops at the needed size: old 500, new 300 and needed 350 give -200 + 50 =
            // -150.
            change += needed - new_size;
        }
    }
    // This floor holds for scrolled forms too: the content may lose no more than the distance to
    // its needed size.
    return std::max(change, needed - content);
}

int pi_grow_spread(PiGrowRecord* records, int count, int width_change, int height_change) {
    // Set before any return, so new_width and new_height are defined for records that do not grow
    // and also when the answer is -1.
    for (int i = 0; i < count; ++i) {
        records[i].new_width = records[i].width;
        records[i].new_height = records[i].height;
    }
    if (width_change == 0 && height_change == 0) return 0;
    // All bands are checked before any is changed, so -1 leaves every record at its old size. The
    // bands come out the same in each loop because they are found from the old y and height, which
    // the sharing does not touch.
    for (int start = 0; start < count;) {
        const int end = pi_grow_band_end(records, count, start);
        if (pi_grow_band_valid(records, start, end) == 0) return -1;
        start = end;
    }
    for (int start = 0; start < count;) {
        const int end = pi_grow_band_end(records, count, start);
        spread_band_width(records, start, end, width_change);
        start = end;
    }
    spread_height(records, count, height_change);
    for (int i = 0; i < count; ++i) {
        PiGrowRecord& r = records[i];
        // The second pass tests no limits, and its rounding can hand a later record slightly more
        // than its limit allows. A record of size 0 takes no share at all, but a minimum of 1
        // still lifts it to 1 here.
        r.new_width = static_cast<int32_t>(clamp_size(r.new_width, r.min_width, r.max_width));
        r.new_height = static_cast<int32_t>(clamp_size(r.new_height, r.min_height, r.max_height));
    }
    return 0;
}

// Width and height are read as well as written: the caller passes the present content extent, and
// the room the growing records can give up is taken off. The minimums in the records are raised on
// the way.
void pi_grow_needed_extent(PiGrowRecord* records, int count, const PiLayoutItem* items, int item_count, int* width,
                           int* height) {
    for (int i = 0; i < count; ++i) {
        PiGrowRecord& r = records[i];
        if (r.grows_vertically != 0) {
            // A growing record may not become smaller than the fixed items in its range. With
            // height 100, minimum 20 and a fixed label 60 high within its rows, the minimum
            // becomes 60. This loop must finish first, since the next one reads the raised
            // minimums.
            const int64_t span = fixed_span(records, count, items, item_count, true, r.y, int64_t{r.y} + r.height);
            r.min_height = static_cast<int16_t>(std::max<int64_t>(r.min_height, span));
        }
        if (r.grows_horizontally != 0) {
            const int64_t span = fixed_span(records, count, items, item_count, false, r.x, int64_t{r.x} + r.width);
            r.min_width = static_cast<int16_t>(std::max<int64_t>(r.min_width, span));
        }
    }
    for (int start = 0; start < count;) {
        const int end = pi_grow_band_end(records, count, start);
        // A band that is not a plain row cannot be resized by pi_grow_spread, so it gives up
        // nothing.
        if (pi_grow_band_valid(records, start, end) != 0) {
            for (int i = start; i < end; ++i)
                if (records[i].grows_horizontally != 0) *width += records[i].min_width - records[i].width;
            if (band_grows_vertically(records, start, end)) {
                int largest = 0;
                // The band shares one height, so it can shrink only to the largest minimum in it:
                // height 100 with minimums 30 and 60 takes 40 off the needed height.
                for (int i = start; i < end; ++i) largest = std::max<int>(largest, records[i].min_height);
                *height += largest - records[start].height;
            }
        }
        start = end;
    }
}

// ---- The form side -------------------------------------------------------------------

namespace {

constexpr int kGrowNoWindow = -2;
constexpr int kGrowNoMemory = -1;

// Saturates where a plain cast would wrap: 40000 becomes 32767.
int16_t grow_to16(int64_t value) { return static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767)); }

// Anchors 0, 0.5 and 1 become 0, 1 and 2, which pi_grow_band_valid can compare exactly. Values in
// between are cut down, so 0.75 gives 1.
int16_t twice_anchor(float anchor) { return static_cast<int16_t>(std::clamp(static_cast<int>(anchor * 2), 0, 2)); }

// A minimum not above the size, and 1 when below 2.
int16_t minimum_of(int minimum, int size) {
    // Capping at the size keeps a widget that is already below its minimum where it is: minimum 50
    // with size 30 gives 30, so the limits never ask it to grow while the form shrinks.
    const int m = std::min(minimum, size);
    return static_cast<int16_t>(m < 2 ? 1 : m);
}

// Zero and negative maximums mean no limit.
int16_t maximum_of(int maximum) { return maximum > 0 ? static_cast<int16_t>(maximum) : PI_GROW_UNLIMITED; }

// The kinds of field widget that can grow with their window.
bool growing_kind(int kind) {
    return kind == PI_WK_LIST_BOX || kind == PI_WK_MULTILINE_TEXT || kind == PI_WK_SINGLE_LINE_TEXT ||
           kind == PI_WK_ACTIVEX;
}

// Plain boxes and layout areas are left out; store_new_size counts on this when it treats a graph
// that is no grid as a line, chart or tab deck.
bool growing_graph_type(int type) {
    return type == PI_GRAPH_HLINE || type == PI_GRAPH_VLINE || type == PI_GRAPH_GRID || type == PI_GRAPH_CHART ||
           type == PI_GRAPH_TAB_DECK;
}

// Fills the record and answers true only for a field that can grow; after false the slot is used
// for the next candidate. It can also store a pixel size in the field, so even a mere query
// through pi_screen_has_growing_widgets may change attributes.
bool grow_field_record(FieldRecord* field, PiGrowRecord* r) {
    // The grid itself is a candidate in graph_record, so its member columns are not counted again.
    if (xi_field_is_grid_member(field) != 0) return false;
    PiArray* array = pi_field_array(field);
    if (array == nullptr || array->displays == nullptr || array->display_count < 1) return false;
    const int kind = array->displays[0].kind;
    if (!growing_kind(kind)) return false;
    const bool across = array->grows_horiz != 0;
    // Single-line text grows across only, whatever its vertical flag says.
    const bool down = array->grows_vert != 0 && kind != PI_WK_SINGLE_LINE_TEXT;
    if (!across && !down) return false;
    if (array->pixel_width <= 0 || array->pixel_height <= 0) {
        // The size the widget has now becomes its kept pixel size.
        int16_t width = 0, height = 0;
        if (pi_array_pixel_size(array, &width, &height) != 0) return false;
        // Only the missing measure is filled in; one that is already set stays.
        if (array->pixel_width <= 0) array->pixel_width = width;
        if (array->pixel_height <= 0) array->pixel_height = height;
        pi_addin_int_set(&field->header, PI_ADDIN_PIXEL_WIDTH, array->pixel_width);
        pi_addin_int_set(&field->header, PI_ADDIN_PIXEL_HEIGHT, array->pixel_height);
        pi_widget_char_count_store(&field->header, PI_OBJECT_FIELD, field, array->pixel_width, array->pixel_height);
    }
    *r = PiGrowRecord{};
    r->object = field;
    r->x = array->x;
    r->x_anchor = twice_anchor(array->horiz_anchor);
    r->width = array->pixel_width;
    r->y = array->y;
    r->y_anchor = twice_anchor(array->vert_anchor);
    r->height = array->pixel_height;
    // The size must be set before this, because minimum_of caps the minimum at it.
    r->min_width = minimum_of(array->min_width, r->width);
    r->min_height = minimum_of(array->min_height, r->height);
    r->max_width = maximum_of(array->max_width);
    r->max_height = maximum_of(array->max_height);
    r->grows_horizontally = across ? 1 : 0;
    r->grows_vertically = down ? 1 : 0;
    return true;
}

bool graph_record(BoxObject* box, PiGrowRecord* r) {
    PiGraph* graph = pi_graph_of(box);
    if (graph == nullptr || !growing_graph_type(graph->type)) return false;
    if (graph->grows_horiz == 0 && graph->grows_vert == 0) return false;
    PiGraphExtents e{graph, 0, 0, 0, 0, 0, 0, 0, 0};
    // The present size comes from the driver's rectangle, and a graph the driver refuses to
    // measure does not take part.
    if (pi_driver_call(PI_OP_GRAPH_RECT, 0, &e) != 0) return false;
    int width = e.width, height = e.height;
    // For a line, the border width replaces the measure across it, so the record holds the real
    // thickness and not the height or width of the rectangle.
    if (graph->type == PI_GRAPH_HLINE || graph->type == PI_GRAPH_VLINE) {
        int thickness = pi_driver_call(PI_OP_GRAPH_BORDER, 0, graph);
        if (thickness < 0) thickness = 1;  // refused; 0 is a width
        if (graph->type == PI_GRAPH_HLINE)
            height = thickness;
        else
            width = thickness;
    }
    if (graph->pixel_width <= 0 || graph->pixel_height <= 0) {
        if (graph->pixel_width <= 0) graph->pixel_width = grow_to16(width);
        if (graph->pixel_height <= 0) graph->pixel_height = grow_to16(height);
        pi_addin_int_set(&box->header, PI_ADDIN_PIXEL_WIDTH, graph->pixel_width);
        pi_addin_int_set(&box->header, PI_ADDIN_PIXEL_HEIGHT, graph->pixel_height);
        pi_widget_char_count_store(&box->header, PI_OBJECT_GRAPH, box, graph->pixel_width, graph->pixel_height);
    }
    *r = PiGrowRecord{};
    r->object = box;
    r->x = e.x;
    r->x_anchor = twice_anchor(graph->horiz_anchor);
    // Unlike a field, a graph enters with the measured size and not with its kept pixel size.
    r->width = grow_to16(width);
    r->y = e.y;
    r->y_anchor = twice_anchor(graph->vert_anchor);
    r->height = grow_to16(height);
    r->min_width = minimum_of(graph->min_width, r->width);
    r->min_height = minimum_of(graph->min_height, r->height);
    r->max_width = maximum_of(graph->max_width);
    r->max_height = maximum_of(graph->max_height);
    r->grows_horizontally = graph->grows_horiz != 0 ? 1 : 0;
    r->grows_vertically = graph->grows_vert != 0 ? 1 : 0;
    return true;
}

template <typename Fn>
void grow_for_each_field(ScreenRecord* screen, Fn fn) {
    if (screen->elements == nullptr) return;
    for (int n = 1; n <= screen->element_count; ++n) {
        ElementRecord* element = screen->elements[n - 1];
        // An array field appears in the table once for each element; taking it only at its first
        // element calls fn once per field. A field with elements 4, 5 and 6 is visited at 4.
        if (element != nullptr && element->field != nullptr && &element->field->elements[0] == element)
            fn(element->field);
    }
}

// The form's layout records as the needed extent wants them: every field,
// label and graph object at its pixel rectangle (a layout area with twice
// its region margins as its extent).
bool layout_records(ScreenRecord* screen, std::vector<PiLayoutItem>& items) {
    auto add = [&items](int16_t kind, void* object, int x, int y, int width, int height) {
        PiLayoutItem item{};
        item.kind = kind;
        item.object = object;
        item.x = {grow_to16(x), 0, 0, grow_to16(width), width};
        item.y = {grow_to16(y), 0, 0, grow_to16(height), height};
        items.push_back(item);
    };
    // Adding an item can throw when memory runs out; the exception is turned into false here so
    // that it does not leave the form functions.
    try {
        grow_for_each_field(screen, [&](FieldRecord* field) {
            const PiObjectRef ref{PI_OBJECT_FIELD, 0, field};
            int16_t x = 0, y = 0, w = 0, h = 0;
            // Objects without bounds are left out and so do not affect the needed extent.
            if (pi_object_bounds(&ref, 1, &x, &y, &w, &h) == 0) add(PI_LAYOUT_FIELD, field, x, y, w, h);
        });
        for (TextArea* text = xi_screen_first_label(screen); text != nullptr; text = xi_label_next(text)) {
            const PiObjectRef ref{PI_OBJECT_LABEL, 0, text};
            int16_t x = 0, y = 0, w = 0, h = 0;
            if (pi_object_bounds(&ref, 1, &x, &y, &w, &h) == 0) add(PI_LAYOUT_LABEL, text, x, y, w, h);
        }
        for (BoxObject* box = xi_screen_first_box(screen); box != nullptr; box = xi_box_next(box)) {
            const PiObjectRef ref{PI_OBJECT_GRAPH, 0, box};
            int16_t x = 0, y = 0, w = 0, h = 0;
            if (pi_object_bounds(&ref, 1, &x, &y, &w, &h) != 0) continue;
            const PiGraph* graph = pi_graph_of(box);
            if (graph->type == PI_GRAPH_LAYOUT) {
                // An absent margin is -1 and counts as 0. The extent is then 0, and fixed_span
                // skips the area as empty; a margin of 6 gives an extent of 12.
                add(PI_LAYOUT_AREA, box, x, y, 2 * std::max<int>(graph->horiz_region_margin, 0),
                    2 * std::max<int>(graph->vert_region_margin, 0));
            } else {
                add(PI_LAYOUT_REGION, box, x, y, w, h);
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Keeps a record's new size in its object and sets the widget's size.
void store_new_size(const PiGrowRecord& r) {
    // The record holds a bare pointer to either a field or a box. Both begin with the common
    // object header, whose kind tells which one it is.
    auto* header = static_cast<ScreenObject*>(r.object);
    PiObjectRef ref{PI_OBJECT_FIELD, 0, r.object};
    if (header->kind == OBJ_KIND_WIDGET) {
        PiArray* array = pi_field_array(static_cast<FieldRecord*>(r.object));
        if (array == nullptr) return;
        array->pixel_width = grow_to16(r.new_width);
        array->pixel_height = grow_to16(r.new_height);
        // The attributes too: the size setting below re-reads the field's
        // attributes, and the kept size must survive that.
        pi_addin_int_set(header, PI_ADDIN_PIXEL_WIDTH, array->pixel_width);
        pi_addin_int_set(header, PI_ADDIN_PIXEL_HEIGHT, array->pixel_height);
    } else {
        ref.kind = PI_OBJECT_GRAPH;
        PiGraph* graph = pi_graph_of(static_cast<BoxObject*>(r.object));
        if (graph == nullptr) return;
        if (graph->type == PI_GRAPH_GRID) {
            graph->pixel_width = grow_to16(r.new_width);
            graph->pixel_height = grow_to16(r.new_height);
        } else {
            // A line keeps its thickness: a horizontal one its bottom, a
            // vertical one its right edge.
            if (graph->type != PI_GRAPH_VLINE) graph->end_x = grow_to16(int64_t{graph->x} + r.new_width - 1);
            if (graph->type != PI_GRAPH_HLINE) graph->end_y = grow_to16(int64_t{graph->y} + r.new_height - 1);
        }
    }
    pi_widget_set_size(&ref, 0, 0, r.new_width, r.new_height, 0, 1, 1, 1);
}

// Frees a record array made by pi_grow_records when it goes out of scope.
struct RecordsOwner {
    PiGrowRecord* records = nullptr;
    // Do not copy an owner: both copies would free the same array.
    ~RecordsOwner() { sm_ffree(records); }
};

}  // namespace

// Answers the number of records, 0 when nothing grows or -1 without memory. An array is handed
// over only for a positive count, and the caller must free it with sm_ffree.
int pi_grow_records(ScreenRecord* screen, PiGrowRecord** result, int sort) {
    *result = nullptr;
    if (screen == nullptr) return 0;
    // Room for one record per element and per box plus a closing one. A field has at least one
    // element, so this is an upper bound: 5 elements and 2 boxes give 8 slots, of which 7 can be
    // filled.
    int room = 1 + std::max(screen->element_count, 0);
    for (BoxObject* box = xi_screen_first_box(screen); box != nullptr; box = xi_box_next(box)) ++room;
    auto* records = static_cast<PiGrowRecord*>(sm_fmalloc(sizeof(PiGrowRecord) * static_cast<size_t>(room)));
    if (records == nullptr) return kGrowNoMemory;
    int count = 0;
    grow_for_each_field(screen, [&](FieldRecord* field) {
        if (count < room - 1 && grow_field_record(field, &records[count])) ++count;
    });
    for (BoxObject* box = xi_screen_first_box(screen); box != nullptr && count < room - 1; box = xi_box_next(box))
        if (graph_record(box, &records[count])) ++count;
    if (count == 0) {
        sm_ffree(records);
        return 0;
    }
    // The zeroed record closes the array; the tests against room - 1 above keep its slot free.
    records[count] = PiGrowRecord{};
    // The band functions need the sorted order, so callers that go on to them must ask for it.
    if (sort != 0) pi_grow_sort(records, count);
    *result = records;
    return count;
}

int pi_screen_has_growing_widgets(ScreenRecord* screen) {
    RecordsOwner owner;
    // Only the count matters, so the sort is skipped. Running out of memory also answers 0.
    return pi_grow_records(screen, &owner.records, 0) > 0 ? 1 : 0;
}

int pi_form_layout_extent(PiForm* form, int* width, int* height) {
    // This sets the present content extent, which is already the answer when no widget grows.
    if (pi_form_content_extent(form, width, height) != 0) return kGrowNoWindow;
    RecordsOwner owner;
    const int count = pi_grow_records(form->screen, &owner.records, 1);
    if (count < 0) return kGrowNoMemory;
    if (count == 0) return 0;
    std::vector<PiLayoutItem> items;
    if (!layout_records(form->screen, items)) return kGrowNoMemory;
    pi_grow_needed_extent(owner.records, count, items.data(), static_cast<int>(items.size()), width, height);
    return 0;
}

// Heights come before widths in the arguments, the reverse of pi_form_layout_extent.
void pi_form_spread_resize(PiForm* form, int old_height, int old_width, int new_height, int new_width) {
    if (form == nullptr || form->screen == nullptr || xi_screen_in_edit_mode(form->screen) != 0) return;
    int needed_width = 0, needed_height = 0;
    if (pi_form_layout_extent(form, &needed_width, &needed_height) != 0) return;
    PiPointRecord scroll{form, 0, 0};
    // If the driver refuses, the form counts as not scrolled; the record is set afresh so that
    // nothing partly written is used.
    if (pi_driver_call(PI_OP_FORM_SCROLL_OFFSETS, 0, &scroll) != 0) scroll = PiPointRecord{form, 0, 0};
    const int height_change =
        pi_grow_axis_change(old_height, new_height, form->content_height, needed_height, scroll.y != 0 ? 1 : 0);
    const int width_change =
        pi_grow_axis_change(old_width, new_width, form->content_width, needed_width, scroll.x != 0 ? 1 : 0);
    if (width_change == 0 && height_change == 0) return;

    RecordsOwner owner;
    const int count = pi_grow_records(form->screen, &owner.records, 1);
    if (count <= 0) return;
    // One band that is not a plain row stops the whole resize before any object is touched.
    if (pi_grow_spread(owner.records, count, width_change, height_change) != 0) return;
    for (int i = 0; i < count; ++i) store_new_size(owner.records[i]);
    // The state changes only after the new sizes are stored, so the early returns above leave it
    // as it was.
    form->state &= ~PI_FORM_LAID_OUT;
    form->state |= PI_FORM_SPREADING;
}
