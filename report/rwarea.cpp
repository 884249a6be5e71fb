// Data objects and report areas; see rwarea.h.
#include "report/rwarea.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "props/objid.h"
#include "report/rwbreak.h"
#include "report/rwdevice.h"
#include "report/rwerror.h"
#include "report/rwform.h"
#include "report/rwobject.h"
#include "report/rwoutput.h"
#include "report/rwpage.h"
#include "report/rwplace.h"
#include "report/rwrun.h"
#include "report/rwservice.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_screen.h"

namespace {

// Turns the items read from a form's screen into an index by row, groups the rows into named areas
// and prints or measures those areas. rw_dobj_new builds the index, and the row and neighbour
// lookups depend on the items being sorted by row. rw_areas_build then makes a list sorted by
// name, which the walk and print functions search. Printing takes an area row by row: each field
// is refreshed from its value source, made into an output item, and sent either to the run's
// output or to a measuring buffer. Positions and heights are in hundredths of a cell, so dividing
// by 100 gives a row or column.
constexpr int kAreaCellUnit = 100;
// Rows that come from layout areas have no marker to cut them, so they get this width.
constexpr int kFullWidth = 255;
constexpr const char* kMarker = "<<";

bool valid(const DataObject* object, int index) {
    return object != nullptr && index >= 0 && index < static_cast<int>(object->items.size());
}

// The query hands over a buffer that must go back through rw_free, so the text is copied into a
// string first. An item without text gives an empty string.
std::string text_of(const ReportItem& item) {
    char* text = nullptr;
    rw_item_query(item, RW_IQ_TEXT, &text);
    std::string out = text != nullptr ? text : "";
    rw_free(text);
    return out;
}

// Finds the area by binary search or inserts an empty one in its place, which keeps the list
// sorted by name. The pointer goes into the vector, so the next insertion may invalidate it;
// callers fetch it again for each layout area or row.
ReportArea* area_of(std::vector<ReportArea>* areas, const std::string& name) {
    auto at = std::lower_bound(areas->begin(), areas->end(), name,
                               [](const ReportArea& a, const std::string& key) { return a.name < key; });
    if (at == areas->end() || at->name != name) at = areas->insert(at, ReportArea{name, 0, 0, 0, {}});
    return &*at;
}

// Keeps the rows sorted and unique. Adding a row twice keeps the larger width: row 4 with width 0
// and then 255 stays one entry of width 255.
void add_row(ReportArea* area, int row, int width) {
    auto at = std::lower_bound(area->rows.begin(), area->rows.end(), row,
                               [](const RwAreaRow& r, int key) { return r.row < key; });
    if (at != area->rows.end() && at->row == row) {
        at->width = std::max(at->width, width);
        return;
    }
    area->rows.insert(at, RwAreaRow{row, width});
}

bool row_has_items(const DataObject* object, int row) { return rw_dobj_row_first(object, row) >= 0; }

// Walks the layout areas in order, each taking the rows from the end of the previous one up to its
// own row. Areas with the same name add up in one entry, both rows and height.
void areas_from_layout(const DataObject* object, std::vector<ReportArea>* areas) {
    ScreenRecord* screen = object->screen;
    const bool compat = rw_screen_compat_get(screen) != 0;
    int next_row = 0;
    int previous_bottom = 0;
    for (BoxObject* layout = rw_first_area(screen); layout != nullptr; layout = rw_next_area(layout)) {
        const int first = rw_area_row(layout, 2, nullptr);
        int top = 0;
        rw_area_row(layout, 11, &top);
        ReportArea* area = area_of(areas, rw_area_name(layout));
        // Blank rows are added with width 0 so that strip_blank_rows can count them. With next_row
        // 0, first 3 and items only on row 1, this adds rows 0, 1 and 2 with widths 0, 255 and 0.
        // The layout area's own row joins only if it has items.
        for (int row = next_row; row <= first; ++row) {
            const bool items = row_has_items(object, row);
            if (row == first && !items) break;
            add_row(area, row, items ? kFullWidth : 0);
        }
        // The height is the distance from the end of the previous layout area, not a count of
        // rows. Tops of 300 and 700 give 300 and 700 - 400 = 300, because the layout area's own
        // line of 100 is left out.
        area->height += top - previous_bottom;
        // Only in compat mode do items on the layout area's own row add a line to the height.
        if (compat && row_has_items(object, first)) area->height += kAreaCellUnit;
        previous_bottom = top + kAreaCellUnit;
        next_row = first + 1;
    }
}

void areas_from_markers(const DataObject* object, std::vector<ReportArea>* areas) {
    for (int row = 0; row < rw_dobj_rows(object); ++row) {
        const int first = rw_dobj_row_first(object, row);
        if (first < 0) continue;
        std::string name;
        int width = -1;
        // Searches from the right end of the row, so when several items carry a marker the
        // rightmost one names the area.
        for (int k = rw_dobj_row_last(object, row); k >= 0; k = rw_dobj_prev_on_row(object, k)) {
            const ReportItem& item = object->items[static_cast<size_t>(k)];
            const std::string text = text_of(item);
            const size_t marker = text.find(kMarker);
            if (marker == std::string::npos) continue;
            const size_t start = marker + std::strlen(kMarker);
            // The name ends at the first blank or tab, or at the end of the text. For "Total <<sum
            // x" the marker is at 6, start is 8 and end is 11, so the name is "sum".
            const size_t end = text.find_first_of(" \t", start);
            name = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // The width is the column where the marker begins: an item at x 1000 with its marker
            // at offset 6 gives 10 + 6 = 16 columns.
            width = item.x / kAreaCellUnit + static_cast<int>(marker);
            break;
        }
        // Without a marker the name stays empty, and the width is the right edge of the row's
        // first item.
        if (width < 0) {
            const ReportItem& item = object->items[static_cast<size_t>(first)];
            width = (item.x + item.width) / kAreaCellUnit;
        }
        // A marker in column 0 leaves nothing to print, so the row is dropped before area_of could
        // create an area for it.
        if (width <= 0) continue;
        ReportArea* area = area_of(areas, name);
        add_row(area, row, width);
        area->height += kAreaCellUnit;
    }
}

// Moves blank rows at both ends out of the list and into the leading and trailing space; blank
// rows in between stay. Widths 0, 0, 255, 0 give leading 200, trailing 100 and one row. The height
// is left alone, since it includes the blank space.
void strip_blank_rows(ReportArea* area) {
    auto& rows = area->rows;
    size_t lead = 0;
    while (lead < rows.size() && rows[lead].width == 0) ++lead;
    // The scan stops short of the rows already counted as leading, so an area of blank rows only
    // counts them once.
    size_t trail = 0;
    while (trail < rows.size() - lead && rows[rows.size() - 1 - trail].width == 0) ++trail;
    area->leading += static_cast<int>(lead) * kAreaCellUnit;
    area->trailing += static_cast<int>(trail) * kAreaCellUnit;
    rows.erase(rows.end() - static_cast<long>(trail), rows.end());
    rows.erase(rows.begin(), rows.begin() + static_cast<long>(lead));
}

}  // namespace

// Returns null when there is no screen, no memory or no item. The caller owns the result and
// releases it with rw_dobj_free.
DataObject* rw_dobj_new(ScreenRecord* screen, int snap) {
    if (screen == nullptr) screen = scr_current();
    if (screen == nullptr) return nullptr;
    auto* object = new (std::nothrow) DataObject{};
    if (object == nullptr) return nullptr;
    object->screen = screen;
    object->items = rw_items_read(screen, &object->char_width, &object->line_height, snap);
    if (object->items.empty()) {
        delete object;
        return nullptr;
    }
    // The last item has the largest y because the items are sorted, so it gives the number of
    // rows. Items at y 0, 0 and 250 give 3 rows, with row_first 0, -1, 2 and row_last 1, -1, 2.
    const int rows = object->items.back().y / kAreaCellUnit + 1;
    object->row_first.assign(static_cast<size_t>(rows), -1);
    object->row_last.assign(static_cast<size_t>(rows), -1);
    for (size_t k = 0; k < object->items.size(); ++k) {
        const size_t row = static_cast<size_t>(object->items[k].y / kAreaCellUnit);
        if (object->row_first[row] < 0) object->row_first[row] = static_cast<int>(k);
        object->row_last[row] = static_cast<int>(k);
    }
    return object;
}

// Accepts a null argument as well as a pointer that is already null, so a second call does
// nothing.
void rw_dobj_free(DataObject** object) {
    if (object == nullptr) return;
    delete *object;
    *object = nullptr;
}

int rw_dobj_rows(const DataObject* object) { return object != nullptr ? static_cast<int>(object->row_first.size()) : 0; }

// An empty row and a row out of range both give -1, so loops over a row's items need no range
// check of their own.
int rw_dobj_row_first(const DataObject* object, int row) {
    return object != nullptr && row >= 0 && row < rw_dobj_rows(object) ? object->row_first[static_cast<size_t>(row)] : -1;
}

int rw_dobj_row_last(const DataObject* object, int row) {
    return object != nullptr && row >= 0 && row < rw_dobj_rows(object) ? object->row_last[static_cast<size_t>(row)] : -1;
}

// The items of a row lie next to each other in the array, so only the item just before has to be
// compared.
int rw_dobj_prev_on_row(const DataObject* object, int index) {
    if (!valid(object, index) || index == 0) return -1;
    const auto& items = object->items;
    const int row = items[static_cast<size_t>(index)].y / kAreaCellUnit;
    return items[static_cast<size_t>(index - 1)].y / kAreaCellUnit == row ? index - 1 : -1;
}

int rw_dobj_next_on_row(const DataObject* object, int index) {
    if (!valid(object, index) || !valid(object, index + 1)) return -1;
    const auto& items = object->items;
    const int row = items[static_cast<size_t>(index)].y / kAreaCellUnit;
    return items[static_cast<size_t>(index + 1)].y / kAreaCellUnit == row ? index + 1 : -1;
}

int rw_dobj_query(const DataObject* object, int index, int what, char** text) {
    // Cleared before the index is checked, so the caller finds null rather than an old pointer
    // when the index is out of range.
    if (text != nullptr) *text = nullptr;
    return valid(object, index) ? rw_item_query(object->items[static_cast<size_t>(index)], what, text) : 0;
}

namespace {

// The field number of the source widget's element that has the item's
// element number; 0 when the source has no such element.
int same_element(const ReportItem& item, const FieldRecord* source) {
    const auto* element = static_cast<const ElementRecord*>(item.element);
    const auto* widget = reinterpret_cast<const FieldRecord*>(item.source);
    // The pointer difference is the element's position within its own widget. For a third element
    // k is 2, and the result is the field number of the source's elements[2]. Callers must already
    // know that the item is a field of a widget.
    const long k = element - widget->elements;
    return source != nullptr && k < source->element_count ? source->elements[k].field_number : 0;
}

}  // namespace

// The sign tells the two kinds of source apart: a positive result is a field number on the report
// screen, a negative one is an object id to be looked up on another screen.
int rw_dobj_source_ref(const DataObject* object, int index) {
    if (!valid(object, index)) return 0;
    const ReportItem& item = object->items[static_cast<size_t>(index)];
    if (item.kind != RW_IK_FIELD || item.source->kind != OBJ_KIND_WIDGET) return 0;
    const RwPlacementEntry entry = rw_placement_read(item.source);
    if (entry.value != RW_VALUE_SOURCE || entry.source.empty()) return 0;
    if (entry.source.find('!') != std::string::npos) {
        const ObjectId id = pr_id_parse(0, entry.source.c_str());
        return id > 0 ? -id : 0;
    }
    return same_element(item, scr_field_by_name(entry.source.c_str(), object->screen));
}

int rw_dobj_refresh_field(DataObject* object, int index) {
    // An index out of range or a null object also gives 0 here, so the object is not touched
    // before this test.
    const int field = rw_dobj_query(object, index, RW_IQ_FIELD);
    if (field <= 0) return 0;
    ScrCurrentScope current(object->screen);
    const int source = rw_dobj_source_ref(object, index);
    char text[256] = {};
    if (source > 0) {
        // A field of the report screen is validated before its value is taken.
        sm_fval(source);
        sm_getfield(text, source);
        sm_putfield(field, text);
    } else if (source < 0) {
        // A widget of another screen (an included report's page counter
        // names its running report's counter so): its element of the same
        // number, read on its own screen.
        const auto* widget = static_cast<const FieldRecord*>(pr_id_object(0, -source));
        ScreenRecord* owner = pr_id_owner_screen(0, -source);
        const ReportItem& item = object->items[static_cast<size_t>(index)];
        // The number stays 0, and the field keeps its text, unless the id leads to a widget on a
        // known screen that has an element at the same position.
        const int number = widget != nullptr && owner != nullptr && widget->header.kind == OBJ_KIND_WIDGET
                               ? same_element(item, widget)
                               : 0;
        if (number > 0) {
            {
                // The inner scope must end before sm_putfield runs below, because that call writes
                // to the report's screen and not to the owner's.
                ScrCurrentScope on_owner(owner);
                sm_getfield(text, number);
            }
            sm_putfield(field, text);
        }
    }
    // The field is validated even when nothing was copied into it.
    return sm_fval(field);
}

// Takes only widget fields whose value kind is the page counter, reads the number on the object's
// screen and writes it back one higher, so 4 becomes 5.
void rw_dobj_page_counters(DataObject* object) {
    if (object == nullptr) return;
    ScrCurrentScope current(object->screen);
    for (const ReportItem& item : object->items) {
        if (item.kind != RW_IK_FIELD || item.source->kind != OBJ_KIND_WIDGET) continue;
        const int field = rw_item_query(item, RW_IQ_FIELD);
        if (field <= 0 || rw_placement_read(item.source).value != RW_VALUE_PAGE_COUNTER) continue;
        sm_ltofield(field, sm_lngval(field) + 1);
    }
}

OutputItem* rw_dobj_output_item(const DataObject* object, int index, int row_width) {
    if (!valid(object, index)) return nullptr;
    OutputItem* item = rw_item_output(object->items, index, row_width);
    if (item != nullptr) {
        item->hscale = object->char_width;
        item->vscale = object->line_height;
    }
    return item;
}

// Starts from 0, so a row without items has height 0. Bottoms of 100 and 150 give 150.
int rw_row_height(const DataObject* object, int row) {
    int height = 0;
    for (int k = rw_dobj_row_first(object, row); k >= 0; k = rw_dobj_next_on_row(object, k)) {
        height = std::max(height, rw_dobj_query(object, k, RW_IQ_BOTTOM));
    }
    return height;
}

int rw_areas_build(const DataObject* object, std::vector<ReportArea>* areas) {
    areas->clear();
    if (object == nullptr) return 0;
    try {
        // One layout area on the screen is enough to choose the layout; markers are then not
        // looked at for any row.
        if (rw_first_area(object->screen) != nullptr) areas_from_layout(object, areas);
        else areas_from_markers(object, areas);
        // Stripping waits until the whole list is built, because several layout areas may feed one
        // name and a blank row between their parts must stay.
        for (ReportArea& area : *areas) strip_blank_rows(&area);
    } catch (const std::bad_alloc&) {
        areas->clear();
        return -1;
    }
    return 0;
}

// An unknown name calls nothing and returns 0. An empty name differs from a null one: it looks up
// the area of the rows without a name.
int rw_area_walk(const DataObject* object, const std::vector<ReportArea>& areas, const char* name, RwAreaWalkFn fn,
                 void* datum) {
    const auto walk_row = [&](int row) {
        for (int k = rw_dobj_row_first(object, row); k >= 0; k = rw_dobj_next_on_row(object, k)) {
            if (const int rc = fn(object, k, datum); rc != 0) return rc;
        }
        return 0;
    };
    if (name == nullptr) {
        for (int row = rw_dobj_rows(object) - 1; row >= 0; --row) {
            if (const int rc = walk_row(row); rc != 0) return rc;
        }
        return 0;
    }
    const ReportArea* area = rw_area_find(areas, name);
    if (area == nullptr) return 0;
    for (const RwAreaRow& row : area->rows) {
        if (const int rc = walk_row(row.row); rc != 0) return rc;
    }
    return 0;
}

// The result points into the list and holds only as long as the list is not changed or rebuilt.
const ReportArea* rw_area_find(const std::vector<ReportArea>& areas, const std::string& name) {
    for (const ReportArea& area : areas) {
        if (area.name == name) return &area;
    }
    return nullptr;
}

// ---- Printing areas ------------------------------------------------------------------

namespace {

constexpr int RW_MSG_NO_AREA = 46;

// The area a statement names: the given name, else its area text.
const ReportArea* statement_area(RwRun* r, RwObject* statement, const char* name, bool* empty) {
    // Only a null name falls back to the statement's text; an empty string stays empty. The flag
    // lets the caller tell an empty name from one that was not found, since both return null.
    if (name == nullptr) name = rw_cobj_get_string(statement, RW_STMT_TEXT);
    *empty = name == nullptr || *name == '\0';
    if (*empty || r == nullptr) return nullptr;
    const std::vector<ReportArea>* areas = rw_form_areas(r->form);
    return areas != nullptr ? rw_area_find(*areas, name) : nullptr;
}

}  // namespace

int rw_area_print_row(RwHandle report, int row, int width, RwHandle measure) {
    RwRun* r = rw_run_get(report);
    DataObject* object = r != nullptr ? rw_form_data_object(r->form) : nullptr;
    if (object == nullptr) return 1;
    ScrCurrentScope current(object->screen);
    int result = 0;
    for (int k = rw_dobj_row_first(object, row); k >= 0 && result == 0; k = rw_dobj_next_on_row(object, k)) {
        const int field = rw_dobj_query(object, k, RW_IQ_FIELD);
        // The refresh comes before the output item is made, so that the copied and validated value
        // is already in the field.
        if (field > 0) rw_dobj_refresh_field(object, k);
        OutputItem* item = rw_dobj_output_item(object, k, width);
        if (item == nullptr) continue;
        if (field > 0) item->flags |= rw_break_field_state(report, field);
        if (measure != 0) {
            // Replaces the data object's scales while measuring, so that the buffer's total comes
            // out in the hundredths of a line that rw_area_height adds up.
            item->hscale = 100;
            item->vscale = 100;
            result = rw_buffer_add_item(measure, item);
        } else {
            result = rw_output_add_item(r->output, item);
        }
    }
    return result;
}

int rw_area_print(RwHandle report, RwObject* statement, const char* name) {
    RwRun* r = rw_run_get(report);
    bool empty = false;
    const ReportArea* area = statement_area(r, statement, name, &empty);
    if (empty) return 0;
    // A missing run also ends here, so below this point both the run and the area exist.
    if (area == nullptr) {
        rw_error(rw_code(1, RW_CTX_OBJECT, RW_MSG_NO_AREA));
        return 0;
    }
    const DataObject* object = rw_form_data_object(r->form);
    if (rw_output_begin_area(r->output, statement, area->leading) != 0) return 1;
    // On such output each row takes a full line of 100. Otherwise the rows share the area's height
    // without its blank space: 250 over three rows gives 100, 100 and 50.
    const bool full_lines =
        rw_output_capability(r->output, RW_DQ_CONTINUOUS) != 0 || rw_form_compat(r->form) != 0;
    int remaining = area->height - area->leading - area->trailing;
    int result = 0;
    for (const RwAreaRow& row : area->rows) {
        int share = kAreaCellUnit;
        if (!full_lines) {
            share = std::min(remaining, kAreaCellUnit);
            remaining -= share;
        }
        // The row's tallest item is asked for before any item goes out. A non-zero result from any
        // of the three steps ends the loop.
        result = rw_output_need(r->output, rw_row_height(object, row.row));
        if (result == 0) result = rw_area_print_row(report, row.row, row.width, 0);
        if (result == 0) result = rw_output_area_line(r->output, statement, share);
        if (result != 0) break;
    }
    // Once the area has begun it is ended even when a row failed, and a failure of either kind
    // makes the result 1.
    const int ended = rw_output_end_area(r->output, statement, area->trailing);
    return result != 0 || ended != 0 ? 1 : 0;
}

int rw_area_height(RwHandle report, RwObject* statement, const char* name, int* leading, int* trailing) {
    *leading = *trailing = 0;
    RwRun* r = rw_run_get(report);
    bool empty = false;
    const ReportArea* area = statement_area(r, statement, name, &empty);
    if (area == nullptr) return 0;
    *leading = area->leading;
    *trailing = area->trailing;
    if (rw_cobj_get_int(statement, RW_STMT_SHRINK) == 0) return area->height;
    const RwHandle measure = rw_buffer_new();
    // Without a measuring buffer the stored height is used instead.
    if (measure == 0) return area->height;
    for (const RwAreaRow& row : area->rows) {
        // Measuring goes through the same code as printing, so it also copies value sources into
        // the fields and validates them.
        rw_area_print_row(report, row.row, row.width, measure);
        // Passed by address, so it is set again for each row.
        int height = kAreaCellUnit;
        rw_buffer_end_line(measure, 0, 0, &height, 0, 1);
    }
    const RwBuffer* b = rw_buffer_get(measure);
    // The total must be read before the buffer is freed. Leading 100, trailing 0 and a total of
    // 250 give 350.
    const int height = area->leading + area->trailing + (b != nullptr ? b->total : 0);
    rw_buffer_free(measure);
    return height;
}
