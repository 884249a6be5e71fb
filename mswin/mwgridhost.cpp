// The grid host: the "GRIDTBL32" window of a grid box, its callback and the
// operations that keep its rows and columns in step with the presentation
// layer's grid (see mwgridhost.h).
#include "mswin/mwgridhost.h"

#include <algorithm>
#include <cstring>

#include "interaction/grid.h"
#include "interaction/inputloop.h"
#include "interaction/keyhandler.h"
#include "interaction/scrlpos.h"
#include "mswin/mwcolors.h"
#include "mswin/mwcontext.h"
#include "mswin/mwcontrol.h"
#include "mswin/mwfield.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwgraph.h"
#include "mswin/mwgridglue.h"
#include "mswin/mwgridproc.h"
#include "mswin/mwpalette.h"
#include "mswin/mwtooltip.h"
#include "mswin/mwwidget.h"
#include "mswin/mwwidgetsize.h"
#include "mswin/mwwinmap.h"
#include "pi/piarray.h"
#include "pi/picaret.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piedit.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pigraph.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/bits.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"

namespace {

// Codes of the driver hook asked about right-to-left grids.
constexpr int kHookGridMadeRtl = 1018;
constexpr int kHookRtlTextOptions = 1019;
constexpr int kHookGridIsRtl = 1020;
constexpr int kHookFieldIsRtl = 1021;

// The grid flags every grid of this host has (see wc_grid_create).
constexpr uint32_t kBaseFlags = 0x03070452;
// The messages the host sends or posts to the grid window.
constexpr UINT kColumnsChanged = GRIDN_COLUMNSCHANGED;
// The posted message carries the hide flag in wParam and the FieldDriverRecord in lParam, the same
// pair that wc_grid_column_show_deferred takes apart.
constexpr UINT kColumnShowLater = 1074;
// The multi-line text control's messages that place its anchor and caret and
// show the selection.
constexpr UINT kSetAnchor = 1281;
constexpr UINT kSetCaret = 1282;
constexpr UINT kShowSelection = 1285;
// Keys of the input loop after which the grid keeps its scroll position.
constexpr int kMouseKey = 294;
constexpr int kScrollEvent = 4130;
// The field widget type of a list box.
// Object registry of the property interface and the two sort-arrow
// properties of a member column.
constexpr int kRegistryInternal = 2;
constexpr int kColumnArrowHidden = 145;
constexpr int kColumnArrowDirection = 146;
// The object kind of a field widget in the property interface.
constexpr int kObjectKindWidget = 2;

// The one buffer behind wc_grid_cell_text: its result is overwritten by the next call that finds a
// text, so a caller that needs two cells at once must copy the first. The last byte is for the
// terminator, which leaves 255 characters.
char g_cell_text[256];
// The one look that wc_grid_cell_look fills and returns. The pointer describes a cell until the
// next call, so it must be used up before another cell is asked for.
GridCellLook g_look{};

// Without an installed hook the answer is 0, which the callers read as "not right to left", so a
// driver without the hook gets plain left-to-right grids.
int grid_hook_call(int code, HWND window, void* data) {
    MwDriverHook hook = mw_context().hook;
    return hook != nullptr ? hook(code, window, data) : 0;
}

GridRecord* grid_record_of(const MwGraphNode* node) { return gw_record(wc_grid_box(node)); }

ScreenRecord* gridhost_screen_of(FieldRecord* field) { return field != nullptr ? field->header.owner : nullptr; }

// The field of a display and the grid it is a member of.
FieldRecord* gridhost_field_of(PiFieldDisplay* display) {
    // Goes from display to element to field and gives null as soon as a step is missing, so
    // callers test just the field.
    ElementRecord* element = display != nullptr ? pi_display_elem(display) : nullptr;
    return element != nullptr ? element->field : nullptr;
}
// The grid is reached through the display's array: the array names the grid graph it is a member
// of, and that graph has the node. A display without an array therefore belongs to no grid here.
MwGraphNode* node_of_display(PiFieldDisplay* display) {
    if (display == nullptr || display->array == nullptr) return nullptr;
    return mw_graph_node(pi_grid_of_member(display->array));
}
// Takes a null node, so one test of the window covers both a missing node and a grid whose window
// was not made.
HWND window_of(const MwGraphNode* node) { return node != nullptr ? node->grid_window : nullptr; }

// The result is positive in either case: a null object, failed metrics or an average of 0 or less
// give 8 pixels. Callers can thus multiply and divide by it without a test of their own.
int char_width(int kind, void* object) {
    int average = 0, line = 0, widest = 0;
    if (object == nullptr || mw_font_metrics_of(kind, object, &average, &line, &widest) != 0 || average <= 0) return 8;
    return average;
}

// At least 1, because row 1 is the row that wc_grid_row_height_fit measures to find the height of
// the data rows.
int onscreen_rows(const MwGraphNode* node) { return std::max(pi_grid_onscreen_rows(wc_grid_graph(node)), 1); }

// The first element decides for the whole column; a field without elements counts as
// left-justified.
bool right_justified(FieldRecord* field) {
    ElementRecord* element = wc_grid_first_element(field);
    return element != nullptr && xi_elem_is_right_justified(element) != 0;
}

int member_count(const MwGraphNode* node) { return xi_grid_num_members(wc_grid_box(node)); }

// Member i of the grid (-1: the row-title member).
FieldRecord* member_at(const MwGraphNode* node, int i) { return xi_grid_member(wc_grid_box(node), i); }

// Sets column (i + 1) up for member i with its first display.
void column_from_member(HWND grid, FieldRecord* field, int column) {
    // A member without a display has no font to measure and is passed over. Otherwise the field
    // pointer is stored in the table first, which is what lets wc_grid_member find the field for
    // this column later.
    PiFieldDisplay* display = wc_grid_first_display(field);
    if (display == nullptr) return;
    GRIDTBLAddIxoColumnPointer(grid, column, field);
    wc_grid_column_setup(grid, display, field->length, fld_widget_display_length(field), column);
}

COLORREF outside_colour(const MwGraphNode* node) {
    // The order of choice is the graph's own solid fill, then the form's background if it has a
    // brush, then the system's window colour.
    if (node->fill.lbStyle == BS_SOLID) return wc_palette_color(node->fill.lbColor);
    const MwFormRecord* form = node->form;
    if (form != nullptr && form->background.brushes[0] != nullptr)
        return wc_palette_color(form->background.descriptions[0].lbColor);
    return wc_palette_color(GetSysColor(COLOR_WINDOW));
}

void colours_apply(const MwGraphNode* node, HWND grid) {
    GRIDTBLSetOutsideColor(grid, outside_colour(node));
    const COLORREF lines = wc_palette_color(node->pen.lopnColor);
    GRIDTBLSetGridColor(grid, lines, lines);
}

// The row fit with the placeholder column 1 at 14 pixels while it has no
// member, 1 pixel after.
int fit_rows_with_placeholder(HWND grid) {
    // A column 1 that has a member goes straight to the fit, so its real width is not overwritten
    // by the placeholder's 14 and 1.
    if (wc_grid_member(grid, 1) != nullptr) return wc_grid_row_height_fit(grid);
    GRIDTBLSetColumnWidth(grid, 1, 14);
    const int height = wc_grid_row_height_fit(grid);
    GRIDTBLSetColumnWidth(grid, 1, 1);
    return height;
}

// A width or height of 0 from the graph means that no pixel size was set; wc_grid_window_size then
// works that side out from the columns or the rows.
void size_from_graph(MwGraphNode* node, int row_height) {
    int16_t width = 0, height = 0;
    pi_grid_size_px(wc_grid_graph(node), &width, &height);
    wc_grid_window_size(node, row_height, onscreen_rows(node), width, height);
}

// Runs from the last column down to 1. Column 0, the row titles, is left out because the
// current-row mark is drawn on data cells.
void repaint_rows(HWND grid, int row) {
    for (int column = GRIDTBLGetColumns(grid); column >= 1; --column) GRIDTBLInvalidateAndEraseCell(grid, row, column);
}

// The element of a field that shows an occurrence, null when it is off screen.
ElementRecord* element_showing(FieldRecord* field, int occurrence) {
    ElementRecord* first = wc_grid_first_element(field);
    if (first == nullptr) return nullptr;
    // Elements are counted from 1 here and 0 stands for an occurrence that no element shows, so an
    // index of 3 picks elements[2].
    const int index = scrl_occurrence_element(occurrence, first);
    if (index <= 0 || index > field->element_count) return nullptr;
    return &field->elements[index - 1];
}

// The grid's in-place editor is open on the cell.
bool editing_cell(HWND grid, int row, int column) {
    // The table keeps a current row and column without an editor too, so the editor must be tested
    // first; the position alone does not mean that the cell is being edited.
    if (GRIDTBLGetEditHandle(grid) == nullptr) return false;
    return GRIDTBLGetCurrentRow(grid) == row && GRIDTBLGetCurrentColumn(grid) == column;
}

struct PaintCall {
    GridPaintRequest* request;
    HWND window;
};

BOOL CALLBACK paint_once(HMONITOR, HDC dc, RECT* rect, LPARAM data) {
    auto* call = reinterpret_cast<PaintCall*>(data);
    // Runs once per monitor part with that part's device context and rectangle, and returns TRUE
    // so that the enumeration goes on to the next monitor.
    if (call->request->painter != nullptr) call->request->painter(nullptr, dc, rect, call->window);
    return TRUE;
}

void palette_into(WPARAM dc) {
    if (dc != 0) {
        HDC device = reinterpret_cast<HDC>(dc);
        // The palette is realized only if one was really selected into the device context; a null
        // answer leaves the context as it is.
        if (wc_palette_select(device) != nullptr) RealizePalette(device);
    }
}

// Reads an integer property of a field, with 0 for a field without an object id and for negative
// values. The last error is saved and put back, since this runs while the grid draws and must not
// change the error that other code will read.
int property_of(FieldRecord* field, int property) {
    const ObjectId id = pr_id_of(kRegistryInternal, kObjectKindWidget, field);
    if (id <= 0) return 0;
    const int saved = pr_last_error();
    const int value = pr_get_int(kRegistryInternal, id, 0, property, 0);
    pr_last_error_set(saved);
    return value < 0 ? 0 : value;
}

LRESULT in_place_editor(HWND grid, const GridEditRequest* request);

}  // namespace

// ---- Small accessors -------------------------------------------------------------------------

PiGraph* wc_grid_graph(const MwGraphNode* node) {
    // The cast is unchecked, although a node's object may also be a PiFrameBox, so this must be
    // given the node of a graph.
    return node != nullptr ? static_cast<PiGraph*>(node->object) : nullptr;
}

BoxObject* wc_grid_box(const MwGraphNode* node) { return pi_graph_object(wc_grid_graph(node)); }

FieldRecord* wc_grid_member(HWND grid, int column) {
    // Column 0, the row titles, is valid here. In a grid of 4 columns the range is 0 to 4, and a
    // number outside it gives null instead of reaching the table.
    if (grid == nullptr || column < 0 || column > GRIDTBLGetColumns(grid)) return nullptr;
    return static_cast<FieldRecord*>(GRIDTBLGetIxoColumnPointer(grid, column));
}

ElementRecord* wc_grid_first_element(FieldRecord* field) {
    return field != nullptr && field->elements != nullptr ? &field->elements[0] : nullptr;
}

PiFieldDisplay* wc_grid_first_display(FieldRecord* field) {
    ElementRecord* element = wc_grid_first_element(field);
    return element != nullptr ? pi_elem_display(element) : nullptr;
}

MwGraphNode* wc_grid_node(HWND grid) {
    // The control id is tested before the property is read, because wc_grid_colors_update passes
    // in whatever child windows a form has. The id is what makes the cast to MwGraphNode valid.
    if (grid == nullptr || GetDlgCtrlID(grid) != MW_GRID_CONTROL_ID) return nullptr;
    return static_cast<MwGraphNode*>(mw_window_prop_get(grid, 0));
}

int wc_grid_column_of(const PiFieldDisplay* display) {
    FieldRecord* field = gridhost_field_of(const_cast<PiFieldDisplay*>(display));
    // Member index 0 is column 1. A display without a field gives 0, which is also the number of
    // the row-title column, so the result alone does not tell the two apart.
    return field != nullptr ? xi_grid_member_index(field) + 1 : 0;
}

int wc_grid_row_count(MwGraphNode* node) {
    // The table has at least as many rows as the screen shows: 10 visible rows with 3 occurrences
    // need 10 rows, with 25 occurrences they need 25.
    return std::max(onscreen_rows(node), pi_grid_occ_count(wc_grid_graph(node)));
}

void wc_grid_selection_stretch(HWND grid) {
    const int rows = GRIDTBLGetRows(grid);
    const int count = GRIDTBLGetSelectionSize(grid);
    // Selections are numbered from 1. Each one that can be read gets the last row as its bottom,
    // which keeps it reaching to the table's end after rows were inserted or removed; the row
    // operations call this for that reason.
    for (int index = 1; index <= count; ++index) {
        GridSelectionRect rect{};
        if (GRIDTBLGetSelection(grid, &rect, index) == 0) continue;
        rect.bottom = rows;
        GRIDTBLChangeSelection(grid, &rect, index);
    }
}

// ---- Creation ----------------------------------------------------------------------------------

int wc_grid_create(PiGraph* graph) {
    MwGraphNode* node = mw_graph_node(graph);
    // The node must exist before the window: mw_graph_create makes it, and here it supplies the
    // position, the form window and the callback's datum.
    if (node == nullptr || node->form == nullptr) return -2;
    BoxObject* box = pi_graph_object(graph);
    GridRecord* grid_record = gw_record(box);
    const int row_titles = pi_grid_row_titles(graph);
    const int column_titles = pi_grid_column_titles(graph);

    GridCreateParams params{};
    params.callback = wc_grid_host_callback;
    // The callback gets this pointer back with each request, so the node has to live as long as
    // the grid window does.
    params.datum = node;
    uint32_t flags = kBaseFlags;
    const bool row_lines = gw_row_separators(grid_record) != 0;
    const bool column_lines = gw_column_separators(grid_record) != 0;
    // The general flag is set if either kind of separator is wanted; the extended flags below then
    // say whether the lines are vertical, horizontal or both.
    if (row_lines || column_lines) flags |= GRIDF_GRID_LINES;
    // Value 1 asks for numbers and, for columns, 2 for letters. Row titles of 2 set no flag: their
    // text comes from the row-title member, which the loop further down puts in column 0. Titles
    // of 0 are shrunk to one pixel at the end.
    if (row_titles == 1) flags |= GRIDF_ROW_NUMBERS;
    if (column_titles == 1) flags |= GRIDF_COLUMN_NUMBERS;
    if (column_titles == 2) flags |= GRIDF_COLUMN_LETTERS;
    if (gw_horizontal_scroll_bar(grid_record) != 0) flags |= GRIDF_HSCROLL_ALWAYS;
    if (gw_vertical_scroll_bar(grid_record) != 0) flags |= GRIDF_VSCROLL_ALWAYS;
    const bool rtl = grid_hook_call(kHookGridIsRtl, nullptr, box) != 0;
    if (rtl) flags |= GRIDF_RIGHT_TO_LEFT;
    params.flags = flags;
    uint32_t extended = 0;
    if (column_lines) extended |= GRIDFX_VLINES;
    if (row_lines) extended |= GRIDFX_HLINES;
    if (mw_compat(MW_COMPAT_IXO70_GRID_ROWSEP_IN_CELL)) extended |= GRIDFX_THIN_HLINES;
    params.flags_ex = extended;
    const int rows = onscreen_rows(node);
    params.rows = rows;
    // A grid without members still gets one column. This placeholder is what the row fit, the
    // window sizing and the removal of the last member count on.
    params.columns = std::max(member_count(node), 1);
    params.text_inset = static_cast<uint16_t>(graph->row_margin < 0 ? 0xFFFF : graph->row_margin);

    int16_t set_width = 0, set_height = 0;
    pi_grid_size_px(graph, &set_width, &set_height);
    // These are starting values, used because the columns are not set up yet. A visible width of
    // 20 characters gives 300 pixels. The call of wc_grid_window_size below gets the graph's own
    // values again, where 0 still asks for a computed size.
    const int width = set_width != 0 ? set_width : xi_grid_visible_width(box) * 15;
    const int height = set_height != 0 ? set_height : 40;
    HWND form_window = node->form->window;
    HWND grid = CreateWindowExA(0, "GRIDTBL32", "", 0x44B00001, node->x, node->y, width, height, form_window,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(MW_GRID_CONTROL_ID)),
                                mw_context().instance, &params);
    // Requests that reach the callback while CreateWindowExA is still running find no window in
    // the node, and window_of then gives them null. From here on they get the grid.
    node->grid_window = grid;
    if (grid == nullptr) return -2;
    // Must come before the columns are set up: wc_grid_column_setup and wc_grid_row_height_fit
    // find the node through this property.
    mw_window_prop_set(grid, 0, node);
    wc_grid_subclass(grid);
    // The handle is passed as an int. Windows keeps window handles within 32 significant bits in
    // 64-bit programs too, so the value survives the cast.
    if (PiDriverCallback entry = pi_driver_callback())
        entry(PI_NOTE_GRID_CREATED, static_cast<int>(reinterpret_cast<intptr_t>(grid)), box);

    // The row-title column 0 counts as a fixed column as well, so 2 frozen members make 3 fixed
    // columns.
    GRIDTBLSetFixedColumns(grid, pi_grid_frozen_columns(graph) + 1);
    const int members = member_count(node);
    // Member i goes to column i + 1, so starting at -1 fills column 0 with the row-title member.
    // This happens only if the row titles are of kind 2.
    for (int i = row_titles == 2 ? -1 : 0; i <= members; ++i) {
        FieldRecord* field = member_at(node, i);
        if (field != nullptr && wc_grid_first_display(field) != nullptr) column_from_member(grid, field, i + 1);
    }
    const int row_height = fit_rows_with_placeholder(grid);
    // Row 0 and column 0 cannot be left out, so an unwanted title is shrunk to 1 pixel. This is
    // done before the sizing, which adds the width of column 0 and the height of row 0.
    if (row_titles == 0) GRIDTBLSetColumnWidth(grid, 0, 1);
    if (column_titles == 0) GRIDTBLSetRowHeight(grid, 0, 1);
    wc_grid_window_size(node, row_height, rows, set_width, set_height);
    // The window was sized for the visible rows; now the table gets its full number, which also
    // covers the occurrences that have to be scrolled to.
    GRIDTBLSetRows(grid, wc_grid_row_count(node));
    colours_apply(node, grid);
    if (rtl) grid_hook_call(kHookGridMadeRtl, grid, nullptr);
    if (ElementRecord* element = wc_grid_first_element(member_at(node, 0))) {
        // Starts the grid at the occurrence that the first member's first element shows, so window
        // and elements agree from the beginning. An occurrence below 1 is taken as row 1.
        GRIDTBLScrollToRow(grid, std::max(xi_elem_occurrence(element), 1));
    }
    if (pi_graph_is_hidden(graph) == 0) ShowWindow(grid, SW_SHOWNORMAL);
    return 0;
}

void wc_grid_column_setup(HWND grid, PiFieldDisplay* display, int width_chars, int display_length, int column) {
    if (grid == nullptr || display == nullptr) return;
    MwGraphNode* node = wc_grid_node(grid);
    // Column 0 is measured in the grid's own font if it has one, other columns in the font of
    // their element.
    const int cw = column == 0 && node != nullptr && node->font != nullptr ? char_width(MW_OBJECT_FONT, node->font)
                                                                         : char_width(MW_OBJECT_ELEMENT, display);
    // Five pixels come on top of the text: 10 characters of 8 pixels make 85. wc_grid_window_size
    // and wc_grid_chars_for_width count with the same 5, so the three have to be changed together.
    GRIDTBLSetColumnWidth(grid, column, width_chars * cw + 5);
    FieldRecord* field = gridhost_field_of(display);
    GridCellAttr attr{};
    attr.flags = right_justified(field) ? 0x2u : 0x0u;
    if (field != nullptr && grid_hook_call(kHookFieldIsRtl, nullptr, field) != 0) attr.flags |= GRIDA_RTL_READING;
    attr.flags |= GRIDA_TEXT_LIMIT;
    // The limit is a 16-bit field, so a display length of 70000 is stored as 65535 and does not
    // wrap round to a small number.
    attr.text_limit = static_cast<uint16_t>(std::clamp(display_length, 0, 0xFFFF));
    // Covers this one column from the title row 0 to the last row, so the title gets the same
    // justification and reading order as the data.
    const GridSelectionRect rect{column, 0, column, GRIDTBLGetRows(grid)};
    GRIDTBLModifyRectAttr(grid, &rect, &attr, GRIDM_FLAGS | GRIDM_TEXT_LIMIT, 0x80000003u);
}

int wc_grid_row_height_fit(HWND grid) {
    if (grid == nullptr || GRIDTBLGetRows(grid) < 1) return 0;
    MwGraphNode* node = wc_grid_node(grid);
    // Without column titles row 0 was set to 1 pixel by wc_grid_create; fitting it again here
    // could make it tall, so it is left alone.
    if (node == nullptr || pi_grid_column_titles(wc_grid_graph(node)) != 0) GRIDTBLUpdateRowHeight(grid, 0);
    GRIDTBLUpdateRowHeight(grid, 1);
    const int height = GRIDTBLGetRowHeight(grid, 1);
    // Row 1 is the sample for the rest. If its height differs from the default, it is set for the
    // existing rows (row -1) and as the default, so that rows inserted later match. An unchanged
    // height skips both calls.
    if (height != GRIDTBLGetDefaultRowHeight(grid)) {
        GRIDTBLSetRowHeight(grid, -1, height);
        GRIDTBLSetDefaultRowHeight(grid, height);
    }
    return height;
}

void wc_grid_window_size(MwGraphNode* node, int row_height, int rows, int width, int height) {
    HWND grid = window_of(node);
    if (grid == nullptr) return;
    const uint32_t flags = GRIDTBLGetFlags(grid);
    // With 8-pixel characters, no scroll bar, a title column of 1 pixel, a data width of 20 and
    // columns of 12 and 10 characters: the start is 2 + 1 = 3, the first column adds 96 + 5 and
    // leaves 8 characters, and the second is cut and adds 64 + 2. The result is 170 pixels.
    if (width == 0) {
        width = 2;
        if ((flags & GRIDF_VSCROLL_ALWAYS) != 0) {
            const bool narrow = mw_compat(MW_COMPAT_VEL420_WIDGET_SIZE) || mw_compat(MW_COMPAT_VEL426_WIDGET_SIZE);
            width = GetSystemMetrics(SM_CXVSCROLL) + (narrow ? 1 : 3);
        }
        width += GRIDTBLGetColumnWidth(grid, 0);
        const int form_cw = char_width(MW_OBJECT_FORM, node->form);
        // The characters of text the grid's width holds: in a window the
        // separators between columns are lines and take no character.
        int remaining = gw_data_width(grid_record_of(node));
        const int columns = GRIDTBLGetColumns(grid);
        // Every column until one is cut: a column the characters no longer
        // reach is cut at nothing, and still takes its 2 pixels.
        for (int column = 1; column <= columns; ++column) {
            FieldRecord* field = wc_grid_member(grid, column);
            PiFieldDisplay* display = wc_grid_first_display(field);
            int cw = form_cw;
            // A column without a member or display takes whatever characters remain, so the
            // placeholder of an empty grid fills the full data width in the form's character
            // width.
            int chars = remaining;
            if (field != nullptr && display != nullptr) {
                cw = char_width(MW_OBJECT_ELEMENT, display);
                chars = field->length;
            }
            if (remaining < chars) {
                width += remaining * cw + 2;
                remaining = 0;
                break;
            }
            remaining -= chars;
            width += chars * cw + 5;
        }
        // Characters left after the last column widen the window too, so a grid can be wider than
        // its columns. After a cut column this is 0.
        width += remaining * form_cw;
    }
    if (height == 0) {
        // Five rows of 18 pixels under a title row of 20 give 90 + 20 + 3 = 113 pixels; a
        // permanent horizontal scroll bar is added to that.
        height = rows * row_height + GRIDTBLGetRowHeight(grid, 0) + 3;
        if ((flags & GRIDF_HSCROLL_ALWAYS) != 0) height += GetSystemMetrics(SM_CYHSCROLL);
    }
    RECT now{};
    GetWindowRect(grid, &now);
    // The window is touched only if its size really changes, which spares the grid a needless
    // layout. The node records the size in both cases.
    if (now.right - now.left != width || now.bottom - now.top != height)
        SetWindowPos(grid, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    node->width = width;
    node->height = height;
}

// ---- Op 1542's grid bits -------------------------------------------------------------------------

void wc_grid_rows_fit(MwGraphNode* node) {
    HWND grid = window_of(node);
    if (grid == nullptr) return;
    const int wanted = onscreen_rows(node);
    const int needed = wc_grid_row_count(node);
    const int have = GRIDTBLGetRows(grid);
    // With 10 visible rows and 4 occurrences, a table of 8 rows gets 2 more after row 8, and a
    // table of 15 loses rows 11 to 15. A table that fills the screen and has no surplus rows stays
    // as it is. The row height is fitted again only after rows were added.
    if (have < wanted) {
        GRIDTBLInsertRowsAfter(grid, have, wanted - have);
        wc_grid_row_height_fit(grid);
        wc_grid_selection_stretch(grid);
    } else if (needed < have) {
        GRIDTBLRemoveRows(grid, needed + 1, have);
        wc_grid_selection_stretch(grid);
    }
}

void wc_grid_frozen_set(MwGraphNode* node) {
    HWND grid = window_of(node);
    if (grid != nullptr) GRIDTBLSetFixedColumns(grid, pi_grid_frozen_columns(wc_grid_graph(node)) + 1);
}

void wc_grid_refit(MwGraphNode* node) {
    HWND grid = window_of(node);
    if (grid == nullptr) return;
    // The order matters: the window height is computed from the fitted row height, so the fit
    // comes first and the full row count last.
    const int height = fit_rows_with_placeholder(grid);
    size_from_graph(node, height);
    GRIDTBLSetRows(grid, wc_grid_row_count(node));
}

// ---- Rows --------------------------------------------------------------------------------------

int wc_grid_rows_sync(int count, PiGridRowsRecord* record) {
    MwGraphNode* node = record != nullptr ? mw_graph_node(record->grid) : nullptr;
    if (node == nullptr) return -2;
    HWND grid = window_of(node);
    // The sign of count picks the operation: negative removes that many rows starting at
    // record->first, positive inserts rows so that the first new one is number record->first. Rows
    // are numbered from 1.
    if (grid == nullptr || count == 0) return 0;
    const int first = record->first;
    if (count < 0) {
        const int top = GRIDTBLGetTopRow(grid);
        const int visible = GRIDTBLGetVisibleRows(grid);
        const int rows = GRIDTBLGetRows(grid) + count;
        // Scrolls up before the removal if the window would otherwise show rows past the new end.
        // With 20 rows, top row 11, 10 visible and a count of -3, 17 rows remain; 17 is less than
        // 20, so the call with 7 makes row 8 the top and rows 8 to 17 fill the window.
        if (rows < top + visible - 1) wc_grid_scroll_to(rows - visible, record->grid);
        // The end is inclusive: first 5 with a count of -3 removes rows 5 to 7.
        GRIDTBLRemoveRows(grid, first, first - count - 1);
        wc_grid_selection_stretch(grid);
        return 0;
    }
    GRIDTBLInsertRowsAfter(grid, first - 1, count);
    wc_grid_row_height_fit(grid);
    wc_grid_selection_stretch(grid);
    const int rows = GRIDTBLGetRows(grid);
    const int columns = GRIDTBLGetColumns(grid);
    GridCellAttr attr{};
    // The same right-justify value as in wc_grid_column_setup. That call covered the rows present
    // at the time, so the bits are set again from the first inserted row to the end;
    // left-justified columns are skipped.
    attr.flags = 0x2;
    for (int column = 1; column <= columns; ++column) {
        if (!right_justified(wc_grid_member(grid, column))) continue;
        for (int row = first; row <= rows; ++row) GRIDTBLModifyAttr(grid, row, column, &attr, GRIDM_FLAGS, 0x3);
    }
    return 0;
}

int wc_grid_scroll_to(int row, PiGraph* graph) {
    MwGraphNode* node = mw_graph_node(graph);
    if (node == nullptr) return -2;
    // The caller counts rows from 0, the table from 1. A node without a window is no error and
    // gives 0.
    if (node->grid_window != nullptr) GRIDTBLScrollToRow(node->grid_window, row + 1);
    return 0;
}

void wc_grid_current_row_sync(BoxObject* box) {
    // Does nothing for a grid that does not mark its current row, as there is no mark to move.
    if (box == nullptr || xi_grid_marks_current_row(box) == 0) return;
    MwGraphNode* node = mw_graph_node(pi_graph_of(box));
    HWND grid = window_of(node);
    if (grid == nullptr) return;
    const int wanted = xi_grid_current_row(box);
    const int current = GRIDTBLGetCurrentRow(grid);
    if (wanted == current) return;
    // The table's column is kept and just the row changes. Both rows are then repainted:
    // wc_grid_cell_look highlights the wanted row and must draw the former one plain again.
    GRIDTBLSetCurrentCell(grid, wanted, GRIDTBLGetCurrentColumn(grid));
    repaint_rows(grid, wanted);
    repaint_rows(grid, current);
}

// ---- Member columns --------------------------------------------------------------------------

int wc_grid_column_create(WidgetCreateRequest* request, void**, DWORD*, int16_t*) {
    // The answer on every path, also after the column was set up: being non-zero, it tells the
    // widget code that there is no window to keep. The column itself is made as a side effect, and
    // only the request parameter is used.
    constexpr int kNoWindow = -14;
    PiFieldDisplay* display = request != nullptr ? request->display : nullptr;
    MwGraphNode* node = node_of_display(display);
    HWND grid = window_of(node);
    FieldRecord* field = gridhost_field_of(display);
    if (grid == nullptr || field == nullptr || pi_display_is_hidden(display) != 0) return kNoWindow;
    const int column = xi_grid_member_index(field) + 1;
    const int have = GRIDTBLGetColumns(grid);
    const int members = member_count(node);
    // If the member lies past the end, the missing columns are added: with 3 columns and column 6
    // wanted, 3 more follow column 3. Otherwise a grid with more members than columns gets one
    // inserted at the member's place. In an empty grid the placeholder is simply taken over, as 1
    // member fits 1 column.
    if (column > have) {
        GRIDTBLInsertColumnsAfter(grid, have, column - have);
    } else if (members > have) {
        GRIDTBLInsertColumnsAfter(grid, std::max(column - 1, 0), 1);
    }
    const int columns = GRIDTBLGetColumns(grid);
    // An insertion moves the columns behind it, so the pointers and attributes of all members with
    // a display are set again, from the row-title member in column 0 onwards.
    for (int i = 0; i <= columns; ++i) {
        FieldRecord* member = member_at(node, i - 1);
        if (member != nullptr && wc_grid_first_display(member) != nullptr) column_from_member(grid, member, i);
    }
    ScreenRecord* screen = gridhost_screen_of(field);
    if (GRIDTBLGetColumns(grid) < column && mw_grid_in_edit(screen)) {
        for (int k = 2; k <= field->element_count; ++k) {
            ElementRecord* element = &field->elements[k - 1];
            if (display->array != nullptr && k <= display->array->display_count)
                pi_display_init(&display->array->displays[k - 1], element);
        }
        GRIDTBLShowCell(grid, 0, column);
    }
    const int height = wc_grid_row_height_fit(grid);
    // Sent, not posted, so that the grid has dealt with the changed column before its window is
    // measured and sized below.
    SendMessageA(grid, kColumnsChanged, static_cast<WPARAM>(column), 0);
    // A grid with a pixel size of its own, or sized as the older versions
    // sized their widgets, is sized again now; any other grid window keeps
    // the size it has.
    int16_t width = 0, set_height = 0;
    pi_grid_size_px(wc_grid_graph(node), &width, &set_height);
    if (width != 0 || set_height != 0 || mw_compat(MW_COMPAT_VEL420_WIDGET_SIZE) ||
        mw_compat(MW_COMPAT_VEL450_WIDGET_SIZE) || mw_compat(MW_COMPAT_VEL426_WIDGET_SIZE))
        wc_grid_window_size(node, height, onscreen_rows(node), width, set_height);
    GRIDTBLSetRows(grid, wc_grid_row_count(node));
    wc_tooltip_window_register(grid);
    return kNoWindow;
}

void wc_grid_column_remove(FieldDriverRecord* record) {
    PiFieldDisplay* display = record != nullptr ? record->display : nullptr;
    MwGraphNode* node = node_of_display(display);
    HWND grid = window_of(node);
    FieldRecord* field = gridhost_field_of(display);
    if (grid == nullptr || field == nullptr) return;
    // An open editor is closed while the column numbers still fit its field; the pointers are
    // moved right after this.
    if (record->window != nullptr) GRIDTBLEndEdit(grid, 0);
    const int columns = GRIDTBLGetColumns(grid);
    int found = -1;
    // Searches the table's own pointers, which tell where the field stands in the window now,
    // whatever the member list says at this moment. A field that is not in the table leaves the
    // grid unchanged.
    for (int i = 0; i <= columns; ++i) {
        if (wc_grid_member(grid, i) == field) {
            found = i;
            break;
        }
    }
    if (found < 0) return;
    // Moves the later fields down by one and clears the last pointer: with 4 columns and the field
    // found in column 2, the fields of 3 and 4 go to 2 and 3 and column 4 has none.
    for (int i = found + 1; i <= columns; ++i) GRIDTBLAddIxoColumnPointer(grid, i - 1, wc_grid_member(grid, i));
    GRIDTBLAddIxoColumnPointer(grid, columns, nullptr);
    // The last column is not removed but becomes the placeholder again. It is widened to 14 pixels
    // for the row fit below and set to 1 pixel after it, as in fit_rows_with_placeholder. The
    // selections are deleted from the highest number down, so the numbers still to come stay
    // valid.
    if (columns <= 1) {
        for (int index = GRIDTBLGetSelectionSize(grid); index >= 1; --index) GRIDTBLDelSelection(grid, index);
        GRIDTBLSetColumnWidth(grid, 1, 14);
    } else {
        const int gone = found > 0 ? found : columns;
        GRIDTBLRemoveColumns(grid, gone, gone);
        InvalidateRect(grid, nullptr, TRUE);
    }
    // A form that is not to be painted gets no further row count or height work.
    if (node->form != nullptr && (node->form->flags & MW_FORM_NO_PAINT) != 0) return;
    if (columns > 1 && wc_grid_row_count(node) != GRIDTBLGetRows(grid)) {
        GRIDTBLSetRows(grid, wc_grid_row_count(node));
        InvalidateRect(grid, nullptr, TRUE);
    }
    wc_grid_row_height_fit(grid);
    if (columns <= 1) GRIDTBLSetColumnWidth(grid, 1, 1);
}

int wc_grid_column_show(FieldDriverRecord* record, int hidden) {
    HWND grid = window_of(node_of_display(record != nullptr ? record->display : nullptr));
    if (grid == nullptr) return 0;
    // The change is made once the message is handled, not inside this call. The record travels as
    // a bare pointer, so it must still exist when the message arrives.
    PostMessageA(grid, kColumnShowLater, hidden != 0 ? 1 : 0, reinterpret_cast<LPARAM>(record));
    return 0;
}

void wc_grid_column_show_deferred(WPARAM hide, LPARAM lparam) {
    auto* record = reinterpret_cast<FieldDriverRecord*>(lparam);
    if (record == nullptr) return;
    if (hide != 0) {
        wc_grid_column_remove(record);
        return;
    }
    // Showing goes through the same handler as creation, which takes its display from a request;
    // one is made for this call and freed again. The handler's result is ignored, since it is the
    // no-window code even on success.
    WidgetCreateRequest* request = mw_widget_request_new(record->display);
    if (request == nullptr) return;
    wc_grid_column_create(request, nullptr, nullptr, nullptr);
    mw_widget_request_free(request);
}

int wc_grid_column_refresh(FieldDriverRecord* record) {
    PiFieldDisplay* display = record != nullptr ? record->display : nullptr;
    MwGraphNode* node = node_of_display(display);
    HWND grid = window_of(node);
    FieldRecord* field = gridhost_field_of(display);
    if (grid == nullptr || field == nullptr) return -2;
    const int column = xi_grid_member_index(field) + 1;
    wc_grid_column_setup(grid, display, field->length, fld_widget_display_length(field), column);
    // Posted, so the grid reacts to the new column width after the caller has finished, unlike the
    // message that wc_grid_column_create sends.
    PostMessageA(grid, kColumnsChanged, static_cast<WPARAM>(column), 0);
    return 0;
}

// ---- Cells -------------------------------------------------------------------------------------

int wc_grid_cell_changed(FieldDriverRecord* record, void* block) {
    auto* update = static_cast<PiWidgetText*>(block);
    PiFieldDisplay* display = update != nullptr ? update->display : (record != nullptr ? record->display : nullptr);
    HWND grid = window_of(node_of_display(display));
    FieldRecord* field = gridhost_field_of(display);
    if (grid == nullptr || field == nullptr || update == nullptr) return 0;
    const int column = xi_grid_member_index(field) + 1;
    const int occurrence = std::max(update->occurrence, 1);
    // The table asks for cell texts through the callback, so for a plain cell a repaint is enough
    // to show the new text. A cell under edit is covered by the editor, which has a text of its
    // own and must be given the new one.
    if (editing_cell(grid, occurrence, column)) {
        // A copy, because its display may be redirected to the element that shows the occurrence,
        // and the caller's block must keep the display it came with.
        PiWidgetText copy = *update;
        if (occurrence > 1) {
            ElementRecord* element = element_showing(field, occurrence);
            PiFieldDisplay* shown = element != nullptr ? pi_elem_display(element) : nullptr;
            if (shown != nullptr && mw_field_record(shown) == nullptr) wc_field_data_create(shown);
            if (shown != nullptr) copy.display = shown;
        }
        FieldDriverRecord* editor = mw_field_record(copy.display);
        // The text goes to the editor only if this record owns the editor window that is open now;
        // in any other case the cell is repainted below.
        if (editor != nullptr && editor->window == GRIDTBLGetEditHandle(grid)) {
            wc_field_text_set(9, &copy);
            return 0;
        }
    }
    GRIDTBLInvalidateAndEraseCell(grid, occurrence, column);
    return 0;
}

int wc_grid_cell_repaint(FieldDriverRecord* record, int occurrence) {
    PiFieldDisplay* display = record != nullptr ? record->display : nullptr;
    HWND grid = window_of(node_of_display(display));
    FieldRecord* field = gridhost_field_of(display);
    if (grid == nullptr || field == nullptr) return 0;
    const int column = xi_grid_member_index(field) + 1;
    // List box cells are edited in the grid itself without an editor window, so for them the cell
    // is repainted in any case.
    if (field->widget_type != WT_LIST_BOX && editing_cell(grid, occurrence, column)) {
        InvalidateRect(GRIDTBLGetEditHandle(grid), nullptr, TRUE);
        return 0;
    }
    GRIDTBLInvalidateAndEraseCell(grid, occurrence, column);
    return 0;
}

int wc_grid_column_repaint(FieldDriverRecord* record) {
    PiFieldDisplay* display = record != nullptr ? record->display : nullptr;
    HWND grid = window_of(node_of_display(display));
    FieldRecord* field = gridhost_field_of(display);
    if (grid == nullptr || field == nullptr) return 0;
    const int column = xi_grid_member_index(field) + 1;
    HWND editor = GRIDTBLGetEditHandle(grid);
    // The editor is a window on top of the column and is not redrawn by the table, so it is
    // invalidated as well if it stands in this column.
    if (editor != nullptr && GRIDTBLGetCurrentColumn(grid) == column) InvalidateRect(editor, nullptr, TRUE);
    GRIDTBLInvalidateAndEraseColumn(grid, column);
    return 0;
}

int wc_grid_cell_invalidate(PiFieldDisplay* display) {
    FieldDriverRecord* record = mw_field_record(display);
    if (record == nullptr || mw_field_kind(record) != 15) return -2;
    HWND grid = window_of(node_of_display(display));
    if (grid != nullptr) GRIDTBLInvalidateAndEraseCell(grid, 0, wc_grid_column_of(display));
    return 0;
}

int wc_grid_top_row_get(FieldDriverRecord* record, int32_t* first, int32_t* count) {
    HWND grid = window_of(node_of_display(record != nullptr ? record->display : nullptr));
    if (grid == nullptr) return -17;
    if (first != nullptr) *first = GRIDTBLGetTopRow(grid) - 1;
    if (count != nullptr) *count = GRIDTBLGetVisibleRows(grid);
    return 0;
}

int wc_grid_visible_range(FieldDriverRecord* record) {
    PiFieldDisplay* display = record != nullptr ? record->display : nullptr;
    HWND grid = window_of(node_of_display(display));
    if (grid == nullptr) return -14;
    pi_array_set_visible_range(display, GRIDTBLGetTopRow(grid) - 1, GRIDTBLGetVisibleRows(grid));
    return 0;
}

int wc_grid_rows_for_height(void* box_data, int height) {
    auto* box = static_cast<BoxObject*>(box_data);
    MwGraphNode* node = box != nullptr ? mw_graph_node(pi_graph_of(box)) : nullptr;
    HWND grid = window_of(node);
    if (grid == nullptr) return 0;
    const int title = GRIDTBLGetRowHeight(grid, 0);
    const bool placeholder = wc_grid_member(grid, 1) == nullptr;
    if (placeholder) GRIDTBLSetColumnWidth(grid, 1, 14);
    // Row 1 is measured afresh, with the placeholder widened for the moment, so the answer follows
    // the present fonts and not an earlier row height.
    GRIDTBLUpdateRowHeight(grid, 1);
    if (placeholder) GRIDTBLSetColumnWidth(grid, 1, 1);
    const int row = GRIDTBLGetRowHeight(grid, 1);
    GRIDTBLSetRowHeight(grid, -1, row);
    if (row <= 0) return 1;
    // A height of 200 with a title row of 20, a scroll bar of 17 and rows of 18 pixels leaves 163,
    // which holds 9 rows. The bar's height is taken off whether or not the grid shows one, and the
    // result is at least 1.
    return std::max((height - title - GetSystemMetrics(SM_CYHSCROLL)) / row, 1);
}

int wc_grid_chars_for_width(void* box_data, int width) {
    auto* box = static_cast<BoxObject*>(box_data);
    MwGraphNode* node = box != nullptr ? mw_graph_node(pi_graph_of(box)) : nullptr;
    HWND grid = window_of(node);
    if (grid == nullptr) return 0;
    constexpr int kNoCellWidth = 15;
    const int form_cw = node->form != nullptr && node->form->cell_width > 0 ? node->form->cell_width : kNoCellWidth;
    // Without a scroll bar and with a title column of 1 pixel, a width of 200 leaves 197. Two
    // columns of 85 pixels with 8-pixel characters take 80 each and count 80 / 8 + 1 = 11 each;
    // the last 37 pixels count 4 at a form width of 8. Without row-title text 2 are added, which
    // makes 28.
    width -= (GRIDTBLGetFlags(grid) & GRIDF_VSCROLL_ALWAYS) != 0 ? GetSystemMetrics(SM_CXVSCROLL) + 1 : 2;
    width -= GRIDTBLGetColumnWidth(grid, 0);
    int characters = 0;
    const int columns = GRIDTBLGetColumns(grid);
    for (int column = 1; column <= columns && width > 0; ++column) {
        PiFieldDisplay* display = wc_grid_first_display(wc_grid_member(grid, column));
        int cw = form_cw;
        // A column without a display is treated as taking all the width that is left, like the
        // placeholder in wc_grid_window_size.
        int column_width = width;
        if (display != nullptr) {
            cw = char_width(MW_OBJECT_ELEMENT, display);
            column_width = GRIDTBLGetColumnWidth(grid, column);
        }
        if (cw <= 0) cw = kNoCellWidth;
        column_width = std::min(column_width - 5, width);
        width -= column_width;
        characters += column_width / cw + 1;
    }
    if (width > 0) characters += width / form_cw;
    const int titles = gw_row_title_text(grid_record_of(node), 1, nullptr);
    characters += titles > 0 ? titles + 3 : 2;
    return characters;
}

const char* wc_grid_cell_text(HWND grid, int row, int column) {
    FieldRecord* member = wc_grid_member(grid, column);
    // The corner cell and columns without a member have no text. Row 0 with a member is the
    // column's title and goes on.
    if ((row == 0 && column == 0) || member == nullptr) return nullptr;
    MwGraphNode* node = wc_grid_node(grid);
    const GridRecord* grid_record = grid_record_of(node);
    if (grid_record == nullptr) return nullptr;
    ItemRef ref{};
    if (gw_cell_text(&ref, grid_record, row, column) == nullptr) return nullptr;
    // An empty value gives null, not an empty string, and the reference is released here too,
    // since it has been filled by now.
    if (ref.length == 0 || ref.data == nullptr) {
        fld_ref_free(&ref, 0);
        return nullptr;
    }
    // The flag bits are masked off first, so that the comparison sees the bare kind. References to
    // elements take the text as the presentation layer shows it, while other kinds are read from
    // their raw data.
    const int kind = ref.kind & ~REF_LDB & REF_KIND_MASK;
    size_t length = 0;
    if (kind == REF_ELEMENT || kind == REF_SHOWN_OCC || kind == REF_STORED_OCC) {
        auto* element = static_cast<ElementRecord*>(ref.object);
        // An occurrence that no element shows is fetched for reading first, so the text belongs to
        // the row asked for even when it is scrolled out of the elements.
        if (element != nullptr && scrl_occurrence_element(ref.occurrence, element) == 0)
            fld_ref_seek(&ref, ref.occurrence, REF_READ);
        const char* text = pi_elem_text(PI_TEXT_REF, &ref, 0);
        length = text != nullptr ? std::min(std::strlen(text), sizeof g_cell_text - 1) : 0;
        if (text != nullptr) std::memcpy(g_cell_text, text, length);
        g_cell_text[length] = '\0';
    } else {
        // A value longer than the buffer is cut to 255 characters.
        length = std::min<size_t>(ref.length, sizeof g_cell_text - 1);
        char raw[sizeof g_cell_text];
        // The raw data comes with a length, so it is copied and terminated before it goes to the
        // translation, which takes a C string.
        std::memcpy(raw, ref.data, length);
        raw[length] = '\0';
        const char* translated = xi_text_translate(1, raw);
        const size_t have = translated != nullptr ? std::min(std::strlen(translated), sizeof g_cell_text - 1) : 0;
        if (translated != nullptr) std::memmove(g_cell_text, translated, have);
        g_cell_text[have] = '\0';
        length = have;
    }
    if (column == 0) {
        // Row titles lose their trailing blanks down to one character: "AB  " becomes "AB", and a
        // title of blanks keeps a single one. Starting from the smaller of the two lengths keeps
        // the end inside the text.
        size_t end = std::min<size_t>(length, ref.length);
        while (end > 1 && g_cell_text[end - 1] == ' ') --end;
        g_cell_text[end] = '\0';
    }
    fld_ref_free(&ref, 0);
    return g_cell_text;
}

GridCellLook* wc_grid_cell_look(HWND grid, int row, int column) {
    if (row == 0 && column == 0) return nullptr;
    // Reset on every lookup, because the look is shared: a 1 left from the previous cell would
    // have the receiver delete a brush that belongs to an element or a field.
    g_look.delete_brush = 0;
    MwGraphNode* node = wc_grid_node(grid);
    if (node == nullptr) return nullptr;
    FieldRecord* member = wc_grid_member(grid, column);
    const bool label = row < 1 || column < 1;
    // Without a member, a title gets at most the grid's font, and null if there is none and the
    // grid is not right to left. A data cell gets the window colour for both text and background,
    // so it shows as blank.
    if (member == nullptr) {
        if (label) {
            if (node->font == nullptr && grid_hook_call(kHookGridIsRtl, nullptr, wc_grid_box(node)) == 0) return nullptr;
            g_look.font = node->font;
            return &g_look;
        }
        g_look.text_colour = GetSysColor(COLOR_WINDOW);
        g_look.back_colour = GetSysColor(COLOR_WINDOW);
        g_look.font = node->font;
        g_look.brush = nullptr;
        g_look.second_brush = nullptr;
        g_look.focus = 0;
        return &g_look;
    }
    // A font of the grid's own settles a title at once, before any reference is looked up; titles
    // without it go on to the reference below.
    if (label && node->font != nullptr) {
        g_look.font = node->font;
        return &g_look;
    }
    const GridRecord* grid_record = grid_record_of(node);
    if (grid_record == nullptr) return nullptr;
    ItemRef ref{};
    if (gw_cell_text(&ref, grid_record, row, column) == nullptr) {
        // An empty data cell has no reference of its own: its element is
        // found from the member and the row. A title without text keeps the
        // grid's own look.
        if (label || fld_ref_for_widget_occ(&ref, member, row, REF_READ) == nullptr) return nullptr;
    }
    // A title is a text of its own, shown by no element: the grid's own look.
    PiFieldDisplay* display = pi_ref_display(&ref);
    // The record is that of the member's first display, which serves the whole column, while the
    // font further down comes from the display of the cell's own reference.
    FieldDriverRecord* record = mw_field_record(wc_grid_first_display(member));
    if (display == nullptr || record == nullptr) {
        fld_ref_free(&ref, 0);
        return nullptr;
    }
    MwElementColours colours{};
    HBRUSH fore_brush = nullptr, back_brush = nullptr;
    COLORREF fore = 0, back = 0;
    // Colours of the element itself win. If there are none, the second entries of the field's
    // foreground and background are used, and their brushes may be null, which the code below
    // fills in.
    if (wc_element_colors(&ref, &colours) != 0) {
        fore_brush = colours.foreground_brush;
        fore = colours.foreground;
        back_brush = colours.background_brush;
        back = colours.background;
    } else {
        fore_brush = record->foreground.brushes[1];
        fore = record->foreground.descriptions[1].lbColor;
        back_brush = record->background.brushes[1];
        back = record->background.descriptions[1].lbColor;
    }
    g_look.font = mw_object_font_get(MW_OBJECT_ELEMENT, display);
    ScreenRecord* screen = gridhost_screen_of(member);
    const bool editing = mw_grid_in_edit(screen);
    // A cell is highlighted if its occurrence has the selected bit, or if the grid marks its
    // current row and this is it. In edit mode neither counts.
    const bool highlighted =
        !editing && (fld_elem_bitop(member, row, BIT_TST, N_SELECTED) > 0 ||
                     (xi_grid_marks_current_row(wc_grid_box(node)) != 0 && row == xi_grid_current_row(wc_grid_box(node))));
    // Highlighting swaps the two colours, so the foreground brush fills the cell. With no colours
    // set, the text is COLOR_HIGHLIGHTTEXT on COLOR_HIGHLIGHT. With just a background set,
    // COLOR_WINDOWTEXT fills the cell and the text takes the background colour.
    if (highlighted) {
        const bool no_fore = fore_brush == nullptr;
        if (no_fore) {
            fore = GetSysColor(back_brush == nullptr ? COLOR_HIGHLIGHT : COLOR_WINDOWTEXT);
            fore_brush = CreateSolidBrush(fore);
            // Marks g_look.brush as made for this cell, so the receiver has to delete it. Brushes
            // taken from an element or a field are not marked, because their owners go on using
            // them.
            g_look.delete_brush = 1;
        }
        if (back_brush == nullptr) back = GetSysColor(no_fore ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOW);
        g_look.text_colour = back;
        g_look.back_colour = fore;
        g_look.brush = fore_brush;
        g_look.second_brush = back_brush;
    } else {
        if (back_brush == nullptr) {
            back = GetSysColor(COLOR_WINDOW);
            back_brush = CreateSolidBrush(back);
            g_look.delete_brush = 1;
        }
        if (fore_brush == nullptr) fore = GetSysColor(COLOR_WINDOWTEXT);
        g_look.text_colour = fore;
        g_look.back_colour = back;
        g_look.brush = back_brush;
        g_look.second_brush = fore_brush;
    }
    const int kind = ref.kind & ~REF_LDB & REF_KIND_MASK;
    ElementRecord* current = xi_screen_cur_elem();
    const bool captured = GetCapture() == grid;
    // The focus mark is for list box cells, as others show an editor. The cell must belong to the
    // current element of the current screen, outside edit mode, with the focus on the grid. While
    // the grid has captured the mouse, the table's current cell must match as well.
    g_look.focus = (!editing && screen == scr_current() && current != nullptr && current == pi_display_elem(display) &&
                    kind != REF_STORED_OCC && member->widget_type == WT_LIST_BOX && GetFocus() == grid &&
                    (!captured || (GRIDTBLGetCurrentRow(grid) == row && GRIDTBLGetCurrentColumn(grid) == column)))
                       ? 1
                       : 0;
    fld_ref_free(&ref, 0);
    return &g_look;
}

// ---- The callback ------------------------------------------------------------------------------

LRESULT wc_grid_host_callback(void* datum, UINT code, WPARAM wparam, LPARAM lparam) {
    auto* node = static_cast<MwGraphNode*>(datum);
    HWND grid = window_of(node);
    // Cell requests pack the position in lparam, the column in the low 8 bits and the row above
    // them: 0x0503 is row 5, column 3. Other codes pass a pointer or a plain column number there,
    // and for those the two values mean nothing.
    const int column = static_cast<int>(lparam & 0xFF);
    const int row = static_cast<int>(lparam >> 8);
    switch (code) {
        case GRIDCB_CELLTEXT:
            return reinterpret_cast<LRESULT>(wc_grid_cell_text(grid, row, column));
        case GRIDCB_PAINT: {
            auto* request = reinterpret_cast<GridPaintRequest*>(wparam);
            if (request == nullptr) return 0;
            // The painter gets the window named in the request, and the grid itself if none is
            // named.
            PaintCall call{request, reinterpret_cast<HWND>(lparam) != nullptr ? reinterpret_cast<HWND>(lparam) : grid};
            wc_paint_per_monitor(&request->paint, paint_once, reinterpret_cast<LPARAM>(&call));
            return 0;
        }
        case GRIDCB_CELLLOOK:
            // For this code wparam is the device context. Its palette is set before the look is
            // built and used for drawing.
            palette_into(wparam);
            return reinterpret_cast<LRESULT>(wc_grid_cell_look(grid, row, column));
        case GRIDCB_HOSTMOVES: {
            // The first member tells which screen the grid belongs to; a grid that is still empty
            // goes by the current screen.
            FieldRecord* member = wc_grid_member(grid, 1);
            ScreenRecord* screen = member != nullptr ? gridhost_screen_of(member) : scr_current();
            return mw_grid_in_edit(screen) ? 1 : 0;
        }
        case GRIDCB_EDITOR:
            return in_place_editor(reinterpret_cast<HWND>(wparam), reinterpret_cast<const GridEditRequest*>(lparam));
        case GRIDCB_MAYRESIZE:
            return xi_grid_column_resize(wc_grid_box(node));
        case GRIDCB_RTLOPTIONS:
            return grid_hook_call(kHookRtlTextOptions, nullptr, nullptr);
        case GRIDCB_SORTUP: {
            FieldRecord* member = column > 0 ? wc_grid_member(grid, static_cast<int>(lparam)) : nullptr;
            return member != nullptr && property_of(member, kColumnArrowDirection) == 1 ? 1 : 0;
        }
        case GRIDCB_NOSORTARROW: {
            // The question is put in the negative, so a column without a member answers 1 and
            // shows no arrow.
            FieldRecord* member = lparam > 0 ? wc_grid_member(grid, static_cast<int>(lparam)) : nullptr;
            return member == nullptr || property_of(member, kColumnArrowHidden) != 0 ? 1 : 0;
        }
        case GRIDCB_SETCURSOR:
            if (wc_cursor_override() == 0 && node != nullptr && node->form != nullptr && node->form->cursor != nullptr)
                SetCursor(node->form->cursor);
            return 0;
        case GRIDCB_KEEPSCROLL: {
            // After a mouse key or a scroll event the user has chosen the position, so the grid is
            // told to keep it.
            const int key = inp_last_key();
            return key == kMouseKey || key == kScrollEvent ? 1 : 0;
        }
        case GRIDCB_EMPTYTEXT: {
            auto* cell = reinterpret_cast<GridCellText*>(lparam);
            if (cell == nullptr) return 0;
            // Answers text and look in one request. They lie in two separate shared buffers, so
            // fetching the look does not disturb the text.
            cell->text = const_cast<char*>(wc_grid_cell_text(grid, cell->row, cell->column));
            palette_into(wparam);
            return reinterpret_cast<LRESULT>(wc_grid_cell_look(grid, cell->row, cell->column));
        }
        default:
            return 0;
    }
}

// ---- In-place editing --------------------------------------------------------------------------

namespace {

// Editing a right-justified element starts at the text's right end.
void caret_to_right_end(HWND editor, FieldRecord* field) {
    // Anchor and caret get the same position, which moves the caret without selecting anything.
    const int end = fld_widget_display_length(field);
    SendMessageA(editor, kSetAnchor, static_cast<WPARAM>(end), 0);
    SendMessageA(editor, kSetCaret, static_cast<WPARAM>(end), 0);
    SendMessageA(editor, kShowSelection, 0, 0);
}

LRESULT in_place_editor(HWND grid, const GridEditRequest* request) {
    if (grid == nullptr || request == nullptr) return 0;
    FieldRecord* field = wc_grid_member(grid, request->column);
    ScreenRecord* screen = gridhost_screen_of(field);
    ElementRecord* first = wc_grid_first_element(field);
    if (first == nullptr || screen == nullptr) return 0;
    const int first_shown = std::max(xi_elem_occurrence(first), 1);
    // Turns the table row into the element that shows it: if the first element shows occurrence 6,
    // row 8 has index 3 and uses elements[2]. A row that no element shows gets no editor.
    const int index = request->row + 1 - first_shown;
    ElementRecord* element = index >= 1 && index <= field->element_count ? &field->elements[index - 1] : nullptr;
    PiFieldDisplay* display = element != nullptr ? pi_elem_display(element) : nullptr;
    PiFieldDisplay* first_disp = pi_elem_display(first);
    if (display == nullptr || first_disp == nullptr) return 0;
    // Elements after the first may have no driver record yet; one is made here because the
    // editor's window and procedure are kept in it. If that fails, no editing starts.
    if (mw_field_record(display) == nullptr && wc_field_data_create(display) != 0) return 0;
    WidgetCreateRequest* widget = mw_widget_request_new(display);
    if (widget == nullptr) return 0;
    const bool other = display != first_disp;
    const int kind = display->kind;
    const int first_kind = first_disp->kind;
    // A member display has kind 15, for which the widget table makes no window. Both this display
    // and the column's first one count as kind 9 during the call, so that a real text control is
    // made.
    display->kind = 9;
    if (other) first_disp->kind = 9;
    HWND editor = mw_widget_create(9, widget);
    display->kind = kind;
    // The first display returns to its own kind at once, but a later element's display stays at 9
    // while the editor is open. wc_grid_edit_end sets it back to 15.
    if (other) {
        display->kind = 9;
        first_disp->kind = first_kind;
    }
    // The record is taken out before the request is freed, and the request is freed before the
    // failure test, so no path leaves it behind.
    FieldDriverRecord* record = widget->record;
    mw_widget_request_free(widget);
    if (editor == nullptr || record == nullptr) return 0;
    // The control keeps its own procedure until the grid reports that editing
    // started; then the native-control subclass is put on it.
    if (record->native_proc != nullptr) {
        SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record->native_proc));
        record->native_proc = nullptr;
    }
    // The new parent comes first, since the position set next is meant in the grid's client
    // coordinates.
    SetParent(editor, grid);
    const int shift = xi_elem_is_right_justified(element) != 0 ? 1 : 0;
    // A right-justified editor begins one pixel further left with the same right edge: x 100 and
    // width 80 give 99 and 82, otherwise 100 and 81, and both end at 181.
    SetWindowPos(editor, nullptr, request->x - shift, request->y, request->width + 1 + shift, request->height,
                 SWP_NOZORDER | SWP_SHOWWINDOW);
    if (shift != 0) caret_to_right_end(editor, field);
    return reinterpret_cast<LRESULT>(editor);
}

}  // namespace

void wc_grid_edit_started(HWND grid) {
    HWND editor = GRIDTBLGetEditHandle(grid);
    if (editor == nullptr) return;
    FieldDriverRecord* record = mw_field_record_of_window(editor);
    if (record == nullptr) return;
    // The control's former procedure is kept in the record, where wc_grid_editor_old_proc hands it
    // out and wc_grid_editor_release finds it to put it back.
    record->native_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mw_child_control_proc)));
    // Sent by hand after the procedure was exchanged, so that mw_child_control_proc also gets a
    // focus message for this editor.
    SendMessageA(editor, WM_SETFOCUS, 0, 0);
    if (FieldRecord* field = gridhost_field_of(record->display)) {
        // The field's mark for a registered tooltip is cleared before the registration below,
        // since this editor is a new window.
        field->widget_flags = static_cast<uint16_t>(field->widget_flags & ~WIDGET_TOOLTIP_REGISTERED);
        // The grid has put the cell's text in since the editor was made,
        // which took the caret to the start again.
        if (right_justified(field)) caret_to_right_end(editor, field);
    }
    wc_tooltip_window_register(editor);
}

// Separates the record from the editor window: the record is looked up before the window's
// property goes, then the control's own procedure is put back. Clearing native_proc makes a second
// call harmless to the procedure. The window field is cleared only if it still names this editor.
void wc_grid_editor_release(HWND editor) {
    if (editor == nullptr) return;
    FieldDriverRecord* record = mw_field_record_of_window(editor);
    mw_window_prop_remove(editor, 0);
    if (record == nullptr) return;
    if (record->native_proc != nullptr) {
        SetWindowLongPtrA(editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record->native_proc));
        record->native_proc = nullptr;
    }
    if (record->window == editor) record->window = nullptr;
}

void wc_grid_edit_end(HWND grid) {
    HWND editor = GRIDTBLGetEditHandle(grid);
    if (editor == nullptr) return;
    wc_tooltip_window_unregister(editor);
    if (FieldDriverRecord* record = mw_field_record_of_window(editor)) {
        // Ends the time as kind 9 that in_place_editor began, so the display counts as a member
        // column again. This must come before the release, which takes the window out of the
        // record.
        if (record->display != nullptr) record->display->kind = 15;
    }
    wc_grid_editor_release(editor);
}

WNDPROC wc_grid_editor_old_proc(HWND window) {
    if (window == nullptr) return nullptr;
    // Takes the grid or the editor itself; the control id tells which one was passed.
    HWND editor = GetDlgCtrlID(window) == MW_GRID_CONTROL_ID ? GRIDTBLGetEditHandle(window) : window;
    FieldDriverRecord* record = editor != nullptr ? mw_field_record_of_window(editor) : nullptr;
    return record != nullptr ? record->native_proc : nullptr;
}

HWND wc_grid_edit_window(PiFieldDisplay* display, int* kind) {
    if (kind != nullptr) *kind = 0;
    FieldDriverRecord* record = mw_field_record(display);
    if (record != nullptr && record->window != nullptr) {
        const int own = mw_field_kind(record);
        if (kind != nullptr) *kind = own == 11 ? 15 : own;
        return record->window;
    }
    HWND grid = window_of(node_of_display(display));
    if (grid == nullptr) return nullptr;
    HWND editor = GRIDTBLGetEditHandle(grid);
    if (editor != nullptr && kind != nullptr) *kind = 15;
    return editor;
}

// Finds the open editor window for an occurrence of a member. The display is changed to that of
// the element showing the occurrence if it is above 1, and the grid is handed back even when no
// editor is open. An occurrence that is off screen gives null.
HWND wc_grid_member_window(PiFieldDisplay** display, int occurrence, HWND* grid) {
    *grid = nullptr;
    FieldRecord* field = gridhost_field_of(*display);
    if (field == nullptr) return nullptr;
    if (occurrence > 1) {
        ElementRecord* shown = element_showing(field, occurrence);
        if (shown == nullptr) return nullptr;
        *display = pi_elem_display(shown);
    }
    if (*display == nullptr) return nullptr;
    if (mw_field_record(*display) == nullptr && wc_field_data_create(*display) != 0) return nullptr;
    FieldDriverRecord* record = mw_field_record(*display);
    *grid = window_of(node_of_display(*display));
    if (*grid == nullptr || record == nullptr) return nullptr;
    // Without an open editor a window still named in the record is left over from an earlier edit,
    // so it is dropped before it can be returned.
    if (GRIDTBLGetEditHandle(*grid) == nullptr) record->window = nullptr;
    return record->window;
}

// Moves the table's current cell to the occurrence and returns the window that is to take the
// input: the grid itself for a list box, the new in-place editor otherwise. An existing target on
// the same cell is returned without restarting the edit.
HWND wc_grid_member_cell(PiFieldDisplay* display, int occurrence, HWND grid, HWND target, bool caret_wanted) {
    FieldRecord* field = gridhost_field_of(display);
    if (field == nullptr || grid == nullptr) return nullptr;
    const int column = xi_grid_member_index(field) + 1;
    const int row = std::max(occurrence, 1);
    // The old position is read before the current cell is set; the scroll test and the repaint of
    // the row left behind both need it.
    const int old_row = GRIDTBLGetCurrentRow(grid);
    const int old_column = GRIDTBLGetCurrentColumn(grid);
    if (target != nullptr && old_row == row && old_column == column) return target;
    GRIDTBLSetCurrentCell(grid, row, column);
    if (field->widget_type == WT_LIST_BOX) {
        target = grid;
        const int key = inp_last_key();
        // The cell is scrolled into view except after a mouse key or scroll event in the same
        // column with no caret wanted, where showing it would undo the position the user has just
        // chosen.
        if (!((key == kMouseKey || key == kScrollEvent) && !caret_wanted && column == old_column))
            GRIDTBLShowCell(grid, row, column);
    } else {
        GRIDTBLStartEditRequest(grid, row, column, wc_grid_cell_text(grid, row, column));
        target = GRIDTBLGetEditHandle(grid);
        // Fields that ask for it have their whole text selected on entry. Element numbers start at
        // 1, the editing call counts from 0.
        if (ElementRecord* element = pi_display_elem(display); element != nullptr && inp_field_select_on_entry(element) != 0)
            pi_edit_select_whole(xi_elem_number(element) - 1, nullptr);
    }
    if (row != old_row && xi_grid_marks_current_row(wc_grid_box(wc_grid_node(grid))) != 0) {
        repaint_rows(grid, row);
        repaint_rows(grid, old_row);
    }
    return target;
}

void wc_grid_edit_start(void* screen_data) {
    auto* screen = static_cast<ScreenRecord*>(screen_data);
    if (screen == nullptr || mw_grid_in_edit(screen)) return;
    // The current-row marks are brought up to date for the grids of the whole screen, even if the
    // current field turns out below not to be a grid member.
    for (BoxObject* box = xi_screen_first_box(screen); box != nullptr; box = xi_box_next(box))
        if (xi_box_is_grid(box) != 0) wc_grid_current_row_sync(box);
    ElementRecord* element = xi_screen_cur_elem();
    FieldRecord* field = element != nullptr ? element->field : nullptr;
    PiFieldDisplay* first = wc_grid_first_display(field);
    // An editor is opened only for a member that is not a list box. Kind 15 is read from the first
    // display, which in_place_editor puts back as soon as the control exists.
    if (first == nullptr || first->kind != 15 || field->widget_type == WT_LIST_BOX) return;
    MwGraphNode* node = node_of_display(first);
    HWND grid = window_of(node);
    if (grid == nullptr) return;
    // (Every window of the driver belongs to its one thread, so the active
    // window never belongs to another.)
    if (GRIDTBLGetEditHandle(grid) != nullptr || GRIDTBLIsMoveResizing(grid) != 0) return;
    const int column = xi_grid_member_index(field) + 1;
    const int row = fld_elem_occurrence(element);
    const int top = GRIDTBLGetTopRow(grid);
    // With top row 11 and 10 visible rows, rows 11 to 20 pass. A cell outside the view gets no
    // editor, so starting an edit here does not scroll the grid.
    if (row < top || row > top + GRIDTBLGetVisibleRows(grid) - 1) return;
    if (GRIDTBLTestColumnFullyVisible(grid, column) == 0) return;
    GRIDTBLStartEditRequest(grid, row, column, wc_grid_cell_text(grid, row, column));
    wc_grid_current_row_sync(wc_grid_box(node));
    pi_caret_refresh();
}

PiGridCellRectRecord* wc_grid_cell_rect_get(PiGridCellRectRecord* record) {
    // The record is returned on every path, with its rectangle untouched if there is no grid or
    // element.
    if (record == nullptr) return record;
    auto* display = static_cast<PiFieldDisplay*>(record->display);
    auto* element = static_cast<ElementRecord*>(record->element);
    MwGraphNode* node = node_of_display(display);
    HWND grid = window_of(node);
    if (grid == nullptr || element == nullptr) return record;
    const int row = fld_elem_occurrence(element);
    const int column = wc_grid_column_of(display);
    RECT cell{};
    GRIDTBLGetCellRect(grid, row, column, &cell);
    RECT client{};
    GetClientRect(grid, &client);
    if (cell.right > client.right) cell.right = client.right;
    if (cell.bottom > client.bottom) cell.bottom = client.bottom;
    // A cell scrolled out to the left keeps a valid rectangle: with the client edge at 0, a cell
    // from -60 to -10 becomes 0 to 0, empty but not reversed. The top edge is treated the same
    // way.
    if (cell.left < client.left) {
        cell.left = client.left;
        cell.right = std::max(cell.right, cell.left);
    }
    if (cell.top < client.top) {
        cell.top = client.top;
        cell.bottom = std::max(cell.bottom, cell.top);
    }
    POINT origin{0, 0};
    MapWindowPoints(grid, GetParent(grid), &origin, 1);
    int scroll_x = 0, scroll_y = 0;
    mw_form_scroll_offsets(node->form, &scroll_x, &scroll_y);
    // Goes from the grid's client area to the parent window and, with the scroll offsets, to the
    // unscrolled form: a left edge of 50 in a grid at 30 on a form scrolled by 100 gives 180.
    const int dx = origin.x + scroll_x;
    const int dy = origin.y + scroll_y;
    record->left = cell.left + dx;
    record->top = cell.top + dy;
    record->right = cell.right + dx;
    record->bottom = cell.bottom + dy;
    return record;
}

void wc_grid_colors_update(MwFormRecord* form) {
    if (form == nullptr || form->window == nullptr) return;
    // Goes through the form's direct children; wc_grid_node gives null for windows that are no
    // grid, so other widgets are passed over.
    for (HWND child = GetWindow(form->window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        MwGraphNode* node = wc_grid_node(child);
        if (node != nullptr) colours_apply(node, child);
    }
}

bool mw_grid_in_edit(ScreenRecord* screen) { return xi_screen_in_edit_mode(screen) != 0; }
