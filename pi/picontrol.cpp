// The control hook's dispatcher.
//
// Every code goes one of two ways. Driver rows (kDriverRows) hand the
// operation to one driver operation, most with the caller's integer and
// pointer unchanged and the driver's answer; a few send a fixed integer or no
// pointer, answer 0 whatever the driver says, map the toolbar property answers
// to the property interface's codes, or count as a modal loop of the driver
// while they run. Every other known code calls the operation of the module
// that owns it (the switch in pi_control_dispatch). Unknown codes, and the
// notices meant for a hook installed in front of this one, answer 0.
//
// Where the screen manager sends an operation with other values than the
// owning module takes, they are put right here, where the operation arrives:
// option-list operations carry the field and the module takes its first
// element; the selection operations carry field numbers and the edit module
// takes field indexes; rectangle and placement requests arrive as the
// screen manager's object rectangle.

#include "pi/picontrol.h"

#include "interaction/grid.h"
#include "pi/piarray.h"
#include "pi/piattrs.h"
#include "pi/picaret.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piedit.h"
#include "pi/pievents.h"
#include "pi/piform.h"
#include "pi/pigeom.h"
#include "pi/piglobals.h"
#include "pi/pigraph.h"
#include "pi/pilabel.h"
#include "pi/pilayout.h"
#include "pi/pimenu.h"
#include "pi/pimouse.h"
#include "pi/pimsg.h"
#include "pi/pioptlist.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "pi/piwingeom.h"
#include "props/corevocab.h"
#include "props/objcopy.h"
#include "props/objhdr.h"
#include "props/widgetops.h"
#include "screens/screenrec.h"
#include "screens/viewport.h"

namespace {

// What a driver row sends and answers.
enum class Answer { kDriver, kZero, kToolbar };
constexpr int kCallerArg = -1;  // DriverRow::arg: the caller's integer

struct DriverRow {
    int control;
    int driver;
    int arg;       // kCallerArg, or the integer always sent
    bool data;     // the caller's pointer is sent (else null)
    Answer answer;
    bool modal;    // the driver runs a loop of its own: the caret's modal depth is raised meanwhile
};

constexpr DriverRow kDriverRows[] = {
    {PI_CTL_QUIT, PI_OP_QUIT, 0, false, Answer::kZero, false},
    {PI_CTL_HELP_MODE, PI_OP_HELP_MODE, kCallerArg, true, Answer::kZero, false},
    {PI_CTL_TOOLTIP_STYLE_GET, PI_OP_TOOLTIP_STYLE_GET, 0, true, Answer::kDriver, false},
    {PI_CTL_TOOLTIP_STYLE_SET, PI_OP_TOOLTIP_STYLE_SET, kCallerArg, false, Answer::kDriver, false},
    {PI_CTL_FRAME_TITLE, PI_OP_FRAME_TITLE, kCallerArg, true, Answer::kDriver, false},
    {PI_CTL_FORM_WINDOW_STATE, PI_OP_FORM_WINDOW_STATE, 0, true, Answer::kDriver, false},
    {PI_CTL_STATUS_BAR_LAYOUT, PI_OP_STATUS_LAYOUT, kCallerArg, true, Answer::kZero, false},
    {PI_CTL_TOOLBAR_TOOLTIPS, PI_OP_TOOLBAR_TOOLTIPS, kCallerArg, false, Answer::kDriver, false},
    {PI_CTL_TOOLBAR_PROP_GET, PI_OP_TOOLBAR_PROP_GET, kCallerArg, true, Answer::kToolbar, false},
    {PI_CTL_TOOLBAR_PROP_SET, PI_OP_TOOLBAR_PROP_SET, kCallerArg, true, Answer::kToolbar, false},
    {PI_CTL_TOOLTIP_TIMING, PI_OP_TOOLTIP_DELAY, kCallerArg, true, Answer::kDriver, false},
    {PI_CTL_MESSAGE_LINE_BREAKS, PI_OP_MESSAGE_BREAKS_QUERY, kCallerArg, true, Answer::kDriver, false},
    {PI_CTL_FILE_DIALOG, PI_OP_FILE_DIALOG, kCallerArg, true, Answer::kDriver, true},
    {PI_CTL_FOLDER_DIALOG, PI_OP_FOLDER_DIALOG, kCallerArg, true, Answer::kDriver, true},
    {PI_CTL_FONTS, PI_OP_FONT_ENUM, kCallerArg, true, Answer::kDriver, false},
    {PI_CTL_BOXES_WALK, PI_OP_GRAPH_WALK, kCallerArg, true, Answer::kZero, false},
    {PI_CTL_SERVICE_PASS, PI_OP_SERVICE_PASS, kCallerArg, true, Answer::kDriver, false},
    {PI_CTL_FONT_RESOLVED, PI_OP_FONT_NORMALISE, kCallerArg, true, Answer::kDriver, false},
    {PI_CTL_WRAP_LINE_BOUNDS, PI_OP_WRAP_LINE_BOUNDS, kCallerArg, true, Answer::kDriver, false},
    {PI_CTL_WRAP_LINE_MOVE, PI_OP_WRAP_LINE_MOVE, kCallerArg, true, Answer::kDriver, false},
    {PI_CTL_BASE_FORM_CLOSE_QUERY, PI_OP_CLOSE_QUERY, kCallerArg, true, Answer::kDriver, false},
    {PI_CTL_DRIVER_KIND, PI_OP_DRIVER_KIND, 0, false, Answer::kDriver, false},
    {PI_CTL_COLOUR_TRIPLES, PI_OP_COLOUR_TRIPLES, kCallerArg, true, Answer::kDriver, false},
    {PI_CTL_CHART_EXPORT, PI_OP_CHART_EXPORT, kCallerArg, true, Answer::kDriver, false},
    {PI_CTL_FRAME_HANDLE, PI_OP_FRAME_HANDLE, kCallerArg, true, Answer::kZero, false},
    {PI_CTL_GRAPH_COLOURS, PI_OP_GRAPH_COLOURS, kCallerArg, true, Answer::kDriver, false},
    {PI_CTL_TAB_CARDS, PI_OP_TAB_CARD, kCallerArg, true, Answer::kDriver, false},
};

const DriverRow* driver_row(int op) {
    for (const DriverRow& row : kDriverRows)
        if (row.control == op) return &row;
    return nullptr;
}

// The driver's answers to a toolbar property read or write, and the property
// interface's codes they become.
constexpr int kToolbarDriverDone = -18;
constexpr int kToolbarDriverNoToolbar = -1;
constexpr int kToolbarDriverUnsupported = 0;
constexpr int kToolbarDone = 0;
constexpr int kToolbarNoToolbar = -2;
constexpr int kToolbarNotApplicable = -6;
constexpr int kToolbarFailed = -1;

int toolbar_answer(int driver) {
    switch (driver) {
        case kToolbarDriverDone: return kToolbarDone;
        case kToolbarDriverNoToolbar: return kToolbarNoToolbar;
        case kToolbarDriverUnsupported: return kToolbarNotApplicable;
        default: return kToolbarFailed;  // -2, no such property, among others
    }
}

int driver_pass(const DriverRow& row, int arg, void* data) {
    PiCaretState& caret = *pi_globals().caret_state;
    if (row.modal) ++caret.modal_depth;
    const int answer = pi_driver_call(row.driver, row.arg == kCallerArg ? arg : row.arg, row.data ? data : nullptr);
    if (row.modal) --caret.modal_depth;
    switch (row.answer) {
        case Answer::kDriver: return answer;
        case Answer::kZero: return 0;
        case Answer::kToolbar: return toolbar_answer(answer);
    }
    return answer;
}

// The screen an object of a screen belongs to (fields, labels and boxes
// alike: every object starts with the common header).
ScreenRecord* control_owner_of(void* object) { return object != nullptr ? obj_header(object)->owner : nullptr; }

int relayout_owner(void* object) {
    pi_form_request_relayout(control_owner_of(object));
    return 0;
}

// The option-list operations arrive with the field; the module takes its
// first element.
ElementRecord* control_first_element(void* field) {
    auto* f = static_cast<FieldRecord*>(field);
    return f != nullptr && f->element_count > 0 ? &f->elements[0] : nullptr;
}

// The edit module takes field indexes (field numbers less 1).
int field_index(int field_number) { return field_number - 1; }
int current_field_index() { return field_index(sm_getcurno()); }

// The selection's length, or -1 when there is none: the screen manager takes
// 0 as a selection of no characters.
int single_selection(int field_number, void* start) {
    const int length = pi_edit_single_selection(field_index(field_number), start);
    return length > 0 ? length : -1;
}

PiObjectRef object_ref(const ObjRect& rect) {
    return PiObjectRef{static_cast<int16_t>(rect.kind), 0, rect.object};
}

// Control 5121: the pixel rectangle of the object the screen manager's
// rectangle record names, into its presentation corners. -3 when the object
// has no presentation object, -4 when it has no extent.
constexpr int kControlBoundsNone = -3;
constexpr int kBoundsEmpty = -4;

int object_rectangle(ObjRect* rect) {
    if (rect == nullptr) return kControlBoundsNone;
    const PiObjectRef ref = object_ref(*rect);
    int16_t x = 0, y = 0, width = 0, height = 0;
    const int result = pi_object_bounds(&ref, 1, &x, &y, &width, &height);
    if (result == kControlBoundsNone) return result;
    if (x == 0 && y == 0 && width == 0 && height == 0) return kBoundsEmpty;
    rect->gui_left = x;
    rect->gui_top = y;
    rect->gui_right = static_cast<int16_t>(x + width - 1);
    rect->gui_bottom = static_cast<int16_t>(y + height - 1);
    return result;
}

int object_place(ObjRect* rect) {
    if (rect == nullptr) return 0;
    const PiObjectRef ref = object_ref(*rect);
    pi_object_place_at_pixels(&ref, rect->gui_left, rect->gui_top);
    return 0;
}

// Control 3841: the box's graph object is forgotten; with a non-zero flag it
// is made again, for a grid after every member column.
int graph_changed(int flag, BoxObject* box) {
    const int result = pi_graph_forget(box);
    if (flag == 0) return result;
    if (GridRecord* grid = box != nullptr ? gw_record(box) : nullptr) {
        for (int n = 1; n <= gw_column_count(grid); ++n) {
            FieldRecord* column = gw_column_field(grid, n);
            if (column == nullptr) continue;
            pi_array_forget(column);
            pi_array_queue_create(column);
        }
    }
    return pi_graph_queue_create(box);
}

// Change bits of the graph-object marks, by control op.
struct GraphMark {
    int control;
    int bit;
};
constexpr GraphMark kGraphMarks[] = {
    {PI_CTL_GRAPH_COLOURS_CHANGED, 1}, {PI_CTL_GRAPH_RESTYLED, 2},       {PI_CTL_GRAPH_LABEL, 4},
    {PI_CTL_GRAPH_MARK_8, 8},          {PI_CTL_GRAPH_JUSTIFICATION, 32}, {PI_CTL_GRAPH_HIDDEN, 16},
    {PI_CTL_GRAPH_MARK_2048, 2048},    {PI_CTL_GRAPH_MARK_4096, 4096},
};

const GraphMark* graph_mark(int op) {
    for (const GraphMark& mark : kGraphMarks)
        if (mark.control == op) return &mark;
    return nullptr;
}

// Control 3081: {object kind, object} of the property interface.
int object_prop_changed(int property, void* data) {
    if (data == nullptr) return 0;
    const auto* notice = static_cast<const PrObjectNotice*>(data);
    pi_prop_changed(property, notice->kind, notice->object);
    return 0;
}

// Control 773: the screen manager's size notice {screen, old lines, old
// columns, new lines, new columns}; the form of its screen re-takes its cell
// size.
int screen_size_changed(void* data) {
    if (data != nullptr) pi_form_cell_size_reset(static_cast<SizeNotice*>(data)->screen);
    return 0;
}

// Control 2816: the screen manager brings its cursor into view with the
// screen's visible region {screen, first line, first column, last line, last
// column}; the field under the cursor is to be kept in view.
int cursor_into_view(void* data) {
    auto* notice = static_cast<ViewportNotice*>(data);
    if (notice != nullptr && notice->screen != nullptr) pi_field_scroll_request(notice, 0, 0);
    return 0;
}

// Controls 1798 and 1799 arrive as (value, element); the display module takes
// the record {element, value}.
int element_value(int (*queue)(void*), int value, void* element) {
    PiElementValue record{static_cast<ElementRecord*>(element), value};
    return queue(&record);
}

}  // namespace

int pi_control_dispatch(int op, int arg, void* data) {
    if (const DriverRow* row = driver_row(op)) return driver_pass(*row, arg, data);
    if (const GraphMark* mark = graph_mark(op)) return pi_graph_mark_changed(static_cast<BoxObject*>(data), mark->bit);

    auto* screen = static_cast<ScreenRecord*>(data);
    auto* field = static_cast<FieldRecord*>(data);
    auto* element = static_cast<ElementRecord*>(data);
    auto* label = static_cast<TextArea*>(data);
    auto* box = static_cast<BoxObject*>(data);

    switch (op) {
        // Input.
        case PI_CTL_KEY_CHANGE: return pi_key_change(arg);
        case PI_CTL_TYPED_BLOCK_SKIP: return pi_typed_block_skip();
        case PI_CTL_MOUSE_CAPTURE: pi_mouse_capture_set(element); return 0;
        case PI_CTL_MOUSE_IS_CAPTURE: return pi_mouse_is_capture_field(arg, element);

        // Services.
        case PI_CTL_DISPLAY_FLUSH: pi_display_flush(); return 0;
        // The measure unit the set-up names becomes the default unit.
        case PI_CTL_UNITS: pi_unit_default_set(static_cast<const char*>(data)); return 0;
        case PI_CTL_KEY_TABLES_LOAD: pi_key_tables_load(); return 0;

        // Forms.
        case PI_CTL_FORM_OPEN: return pi_form_open(screen);
        case PI_CTL_FORM_CLOSE: pi_form_close(arg, screen); return 0;
        case PI_CTL_FORM_GEOMETRY_REQUEST: pi_form_geometry_request(data); return 0;
        case PI_CTL_FORM_HAS_WINDOW:
        case PI_CTL_DIALOG_FLAG_FIXED: return pi_form_has_window(screen);
        case PI_CTL_FORM_COLORS_CHECK: return pi_form_colors_check(screen);
        case PI_CTL_FORM_CELL_SIZE_RESET: return screen_size_changed(data);
        case PI_CTL_VIEWPORT_GET: return pi_viewport_get(data);
        case PI_CTL_VIEWPORT_SET: return pi_viewport_set(data);
        case PI_CTL_VIEWPORT_FREE: pi_viewport_free(data); return 0;
        case PI_CTL_FORM_LAYOUT: return pi_form_layout(data);
        case PI_CTL_FORM_APPLY_GEOMETRY: pi_form_apply_geometry(data); return 0;
        case PI_CTL_FORM_HIDE:
            if ((pi_globals().driver_options->flags & PI_DRVOPT_KEEP_HIDDEN) == 0) return 0;
            return pi_form_hide(screen);
        case PI_CTL_FORM_SHOW: return pi_form_show(screen);
        case PI_CTL_FORM_TITLE_CHANGED: return pi_form_title_changed(screen);
        case PI_CTL_FORM_PROP_CHANGED: pi_prop_changed(arg, OBJ_KIND_SCREEN, screen); return 0;
        case PI_CTL_FORM_CONTENT_CELLS: pi_form_content_cells(data); return 0;
        case PI_CTL_FORM_NEXT_PLAIN: pi_form_next_plain(data); return 0;
        case PI_CTL_FORM_STYLE_CHANGED: return pi_form_style_changed(screen);
        case PI_CTL_FORM_3D_CHANGED: return pi_form_3d_changed(screen);
        case PI_CTL_FORM_NEXT_CENTERED: pi_form_next_centered(); return 0;
        case PI_CTL_FORM_HOLD_DISPLAY: return pi_form_hold_display(arg, screen);
        case PI_CTL_CARET_REFRESH: pi_caret_refresh(); return 0;
        case PI_CTL_FORM_GEOMETRY_MARK: pi_form_geometry_mark(screen); return 0;
        case PI_CTL_FORM_POSITION_TEXT: return pi_form_position_text(arg, data);

        // Status line.
        case PI_CTL_STATUS_REFRESH: pi_status_refresh(arg); return 0;
        case PI_CTL_STATUS_FLUSH: return pi_status_flush();
        case PI_CTL_STATUS_POSITION_TEXT: return pi_status_position_text(data);

        // Menus.
        case PI_CTL_MENU_PROP_CHANGED: return pi_menu_prop_changed(arg, data);
        case PI_CTL_MENU_INSTALL: return pi_menu_install_request(arg, data);
        case PI_CTL_MENU_INSTALL_REMOVE: pi_menu_install_remove(data); return 0;
        case PI_CTL_MENU_ITEM_REMOVE: pi_menu_item_remove(arg, data); return 0;
        case PI_CTL_MENU_ITEM_PROP_CHANGED: return pi_menu_item_prop_changed(arg, data);
        case PI_CTL_MENU_INSTANCE_DESTROY: pi_menu_instance_destroy(data); return 0;
        case PI_CTL_MENU_ITEM_INSERT: return pi_menu_item_insert(arg, data);
        case PI_CTL_MENU_POPUP: return pi_menu_popup();
        case PI_CTL_MENU_INSTALL_FORGET: pi_menu_install_forget(data); return 0;
        case PI_CTL_MENU_TOOLBARS_WANTED: pi_menu_toolbars_wanted(arg); return 0;

        // Message dialog.
        case PI_CTL_MSGDLG_OPEN: return pi_msgdlg_open(data);
        case PI_CTL_MSGDLG_CLOSE: return pi_msgdlg_close();

        // Field updates.
        case PI_CTL_DISPLAY_RANGE: return pi_display_queue_range(arg, data);
        case PI_CTL_HOLD_OCCURRENCES: pi_updates_hold_occurrences(arg); return 0;
        case PI_CTL_OCCURRENCE_COUNT: return pi_display_set_occurrence_count(arg, data);
        case PI_CTL_DISPLAY_STATE: return pi_display_queue_state(arg, data);
        case PI_CTL_SHIFT_OCCURRENCES: return pi_display_shift_occurrences(arg, data);
        case PI_CTL_HOLD_ELEMENTS: pi_updates_hold_elements(arg); return 0;
        case PI_CTL_DISPLAY_CARET: return element_value(pi_display_queue_caret, arg, data);
        case PI_CTL_DISPLAY_SHOW: return element_value(pi_display_queue_show, arg, data);
        case PI_CTL_DISPLAY_ATTRS: return pi_display_queue_attrs(arg, data);
        case PI_CTL_DISPLAY_STATES: return pi_display_queue_states(data);
        case PI_CTL_COMBO_DROP: return pi_optmnu_open(arg, control_first_element(data));
        case PI_CTL_COMBO_SELECT: return pi_optmnu_select(arg, control_first_element(data));
        case PI_CTL_DISPLAY_MNEMONIC: return pi_display_queue_mnemonic(arg, data);
        case PI_CTL_DISPLAY_SETUP: return pi_display_queue_setup(arg, data);
        case PI_CTL_DISPLAY_EDIT: return pi_display_queue_edit(data);
        case PI_CTL_ARRAY_ELEMENT_BOUNDS: return pi_array_element_bounds(data, arg);
        case PI_CTL_OPTION_MENU_DONE: pi_optmnu_mark_selected(control_first_element(data)); return 0;

        // Caret.
        case PI_CTL_CARET_VISIBLE: return pi_caret_request_visible(arg);
        case PI_CTL_CARET_INSERT: return pi_caret_request_insert(arg);
        case PI_CTL_CARET_NOTE_CHANGE: return pi_caret_note_change(PI_CTL_CARET_NOTE_CHANGE, data);

        // Editing.
        case PI_CTL_EDIT_DELETE:
            return element != nullptr ? pi_edit_delete(field_index(element->field_number), arg) : 0;
        case PI_CTL_EDIT_SINGLE_SELECTION: return single_selection(arg, data);
        case PI_CTL_EDIT_DESELECT: return pi_edit_deselect(field_index(arg));
        case PI_CTL_EDIT_SELECTION_KEY: return pi_edit_selection_key(arg, element);
        case PI_CTL_EDIT_WRAP_KEY: return pi_edit_wrap_key(arg, element);

        // Strategy.
        case PI_CTL_FIELD_SCROLL_REQUEST: return cursor_into_view(data);

        // Properties and help.
        case PI_CTL_PROP_CHANGED: return object_prop_changed(arg, data);
        case PI_CTL_HELP_EDITOR: pi_help_editor_switch(arg); return 0;

        // Arrays.
        case PI_CTL_ARRAY_CREATE: return pi_array_queue_create(field);
        case PI_CTL_ARRAY_CHANGED: {
            const int result = pi_array_forget(field);
            return arg != 0 ? pi_array_queue_create(field) : result;
        }
        case PI_CTL_ARRAY_MOVED: return relayout_owner(data);
        case PI_CTL_ARRAY_GEOMETRY: return pi_array_queue_geometry(field);
        case PI_CTL_ARRAY_LENGTH: return pi_array_queue_length(arg, field);
        case PI_CTL_ARRAY_RECREATE:
            pi_array_forget(field);
            return pi_array_queue_create(field);
        case PI_CTL_ARRAY_VISIBLE_ROWS: return pi_array_visible_rows(arg, field);
        case PI_CTL_ARRAY_VISIBLE_COLUMNS: return pi_array_visible_columns(arg, field);
        case PI_CTL_ARRAY_VSCROLL: return pi_array_queue_option(10, arg, field);
        case PI_CTL_ARRAY_HSCROLL: return pi_array_queue_option(11, arg, field);
        case PI_CTL_FIELD_VISIBILITY: return pi_field_queue_visibility(arg, field);
        case PI_CTL_ARRAY_JUSTIFY: return pi_array_queue_justify(arg, field);
        case PI_CTL_ARRAY_GRID_REPAINT: return pi_array_queue_grid_repaint(field);

        // Labels.
        case PI_CTL_LABEL_CREATE: return pi_label_queue_create(label);
        case PI_CTL_LABEL_CHANGED: {
            const int result = pi_label_forget(label);
            return arg != 0 ? pi_label_queue_create(label) : result;
        }
        case PI_CTL_LABEL_COLORS_CHECK: pi_label_colors_check(label); return 0;
        case PI_CTL_LABEL_SIZE_CHANGED: pi_label_size_changed(label); return 0;
        case PI_CTL_LABEL_TEXT_CHANGED: pi_label_text_changed(label); return 0;
        case PI_CTL_LABEL_MOVED: return relayout_owner(data);

        // Graph objects.
        case PI_CTL_GRAPH_CREATE: return pi_graph_queue_create(box);
        case PI_CTL_GRAPH_CHANGED: return graph_changed(arg, box);
        case PI_CTL_GRAPH_MOVED:
        case PI_CTL_GRAPH_RESIZED: return relayout_owner(data);
        case PI_CTL_GRID_ROW_MARGIN: return pi_grid_default_row_margin(arg);

        // Edit commands on the current field.
        case PI_CTL_EDIT_CUT: pi_edit_cut(current_field_index()); return 0;
        case PI_CTL_EDIT_COPY: pi_edit_copy(current_field_index()); return 0;
        case PI_CTL_EDIT_PASTE: pi_edit_paste(current_field_index(), 1); return 0;
        case PI_CTL_EDIT_CLEAR_SELECTION: pi_edit_delete(current_field_index(), 0); return 0;
        case PI_CTL_EDIT_SELECT_ALL: pi_edit_select_all(current_field_index()); return 0;
        case PI_CTL_EDIT_CLEAR: pi_edit_clear(current_field_index()); return 0;

        // Busy cursor and driver services.
        case PI_CTL_BUSY_CURSOR: return pi_busy_cursor_set(arg);
        case PI_CTL_MOUSE_IS_GOTO: return pi_mouse_is_goto(arg);

        // Colours and positioning.
        case PI_CTL_OBJECT_BOUNDS: return object_rectangle(static_cast<ObjRect*>(data));
        case PI_CTL_OBJECT_PLACE: return object_place(static_cast<ObjRect*>(data));

        default: return 0;
    }
}
