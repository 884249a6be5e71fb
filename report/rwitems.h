// Report items: the objects of a report screen (field occurrences, labels,
// box parts, pictures and charts) in one coordinate system of hundredths of
// a character cell and of a line, sorted by line and column, and the output
// items made from them when an area prints.
//
// While a screen is read, geometry is in screen units: on a character screen
// a cell is 100 x 100 units and positions come from lines and columns; on a
// graphical screen (one with add-in layout, layout_mode not 0) the cell is the
// screen's add-in attributes 44 and 45 (width, height) x 100 and positions
// come from the objects' add-in attributes 41 x, 42 y, 39 width, 40 height,
// 43 the gap between occurrences, 46 and 47 the far corner of a line or box,
// each x 100.
//
// Layout areas (boxes with the layout-area flag) divide a screen into areas:
// an item reaching into an area from above is cut at its top, an item
// starting in an area's first line moves to its second. On a graphical
// screen with layout areas the items are then put on whole lines and an item
// covering several lines gets a continuation item for each further line.
//
// One thread.
#pragma once

#include <cstdint>
#include <vector>

struct ScreenObject;
struct ScreenRecord;
struct BoxObject;
struct FieldRecord;
struct OutputItem;

// Item kinds; 3 to 11 are box parts as OutputItem's RwBox kinds.
enum RwItemKind : int {
    RW_IK_FIELD = 1,
    RW_IK_LABEL = 2,
    RW_IK_RULE = 3,
    RW_IK_VERTICAL = 4,
    RW_IK_TOP_RIGHT = 6,
    RW_IK_TOP_LEFT = 7,
    RW_IK_BOTTOM_RIGHT = 8,
    RW_IK_BOTTOM_LEFT = 9,
    RW_IK_TOP_LEFT_THIN = 10,      // a box of no width
    RW_IK_BOTTOM_LEFT_THIN = 11,
    RW_IK_PICTURE = 12,
    RW_IK_CHART = 13,
};

constexpr uint16_t RW_IF_CONTINUATION = 0x1;

// Add-in geometry attributes of a widget.
constexpr int RW_ATTR_X = 41;
constexpr int RW_ATTR_Y = 42;
constexpr int RW_ATTR_CELL_WIDTH = 44;
constexpr int RW_ATTR_CELL_HEIGHT = 45;
constexpr int RW_ATTR_END_Y = 46;
constexpr int RW_ATTR_END_X = 47;

struct ReportItem {
    uint16_t flags;
    int kind;
    int x, y, width, height;   // hundredths of a cell and of a line
    ScreenObject* source;      // widget, label or box
    void* element;             // the field's ElementRecord, the label or the box
};

// Reads the report screen into sorted items; the report form's cell size in
// twips goes to *char_width and *line_height (when not null). With snap set,
// the graphical rows of a graphical screen are first put on whole rows.
std::vector<ReportItem> rw_items_read(ScreenRecord* screen, int* char_width, int* line_height, int snap);

// Queries of rw_item_query.
enum RwItemQuery : int {
    RW_IQ_COLUMN = 1,
    RW_IQ_ROW = 2,
    RW_IQ_LENGTH = 3,
    RW_IQ_TEXT = 5,
    RW_IQ_NON_DISPLAY = 6,
    RW_IQ_FIELD = 9,
    RW_IQ_BOTTOM = 12,
    RW_IQ_PLACEMENT = 2049,
    RW_IQ_VALUE = 2050,
    RW_IQ_SOURCE = 2051,
    RW_IQ_INITIALIZE_IN = 2052,
    RW_IQ_UPDATE_IN = 2053,
    RW_IQ_CONTEXT = 2054,
};
// An integer answer (text answers go to *text, a copy the caller frees with
// rw_free; null for none). 0 for a query that does not apply.
int rw_item_query(const ReportItem& item, int what, char** text = nullptr);

// The output item of items[index] (row_width cuts texts; scales stay 0 for
// the stream's), or null when the item prints nothing.
OutputItem* rw_item_output(const std::vector<ReportItem>& items, int index, int row_width);

// A text property of an item's widget or label: 2051 to 2053 from its
// placement entry; for PR_LINK on a field the occurrence's PR_ITEM_LINK when
// not empty; else the property through the property interface. A copy the
// caller frees with rw_free, or null when the property has no value.
char* rw_item_prop_str(const std::vector<ReportItem>& items, int index, int property);
// The Java hook of a widget: nothing to do.
int rw_java_hook(FieldRecord* widget);

// The value kind of a widget's placement entry; PR_E_OBJECT (-4) for none.
int rw_value_kind(const FieldRecord* widget);

// Whether the screen is graphical (positions in add-in attributes).
bool rw_screen_graphical(const ScreenRecord* screen);

// Layout areas of a screen in screen order: the first, the one after area.
BoxObject* rw_first_area(ScreenRecord* screen);
BoxObject* rw_next_area(BoxObject* area);
// What 2: the area's first row; 11: its top in hundredths of a line (*out).
int rw_area_row(BoxObject* area, int what, int* out);
// The area's name attribute, or "" (a rotating temporary buffer).
const char* rw_area_name(BoxObject* area);
