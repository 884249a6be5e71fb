// The hooks through which the screen manager reaches the presentation layer,
// and the chart hook whose slot the layer keeps.
//
// The control hook carries the screen manager's control operations to the
// layer's dispatcher; the terminal-I/O hook takes the place of the
// terminal: every read, write and flush of the screen manager passes through
// it (the slot is os_hooks.device). Both are empty until the layer's start-up
// installs them; an empty control hook means that the screen manager runs in
// character mode and makes no call. The chart hook is installed by chart
// support (integration/chartsupport.cpp) while it runs; the screen manager,
// the presentation layer and the report writer reach charts through it.
#pragma once

#include "foundation/oshooks.h"

// The control hook's operation codes: the one table that callers (the screen
// manager, the report writer, integration) and the presentation layer's
// dispatcher (pi/picontrol.h) both use. The codes come in families of 256.
enum PiControlOp : int {
    // Input.
    PI_CTL_KEY_CHANGE = 256,            // arg key; carries out pending packets, answers the key to use
    PI_CTL_TYPED_BLOCK_SKIP = 257,      // the input loop leaves a field forward: 0 or 1
    PI_CTL_MOUSE_CAPTURE = 258,         // data: capture record or null
    PI_CTL_MOUSE_IS_CAPTURE = 259,      // arg field number, data element: 0 or 1

    // Services.
    PI_CTL_QUIT = 512,
    PI_CTL_DISPLAY_FLUSH = 513,
    PI_CTL_UNITS = 515,                 // data: the text naming a measure unit
    PI_CTL_HELP_MODE = 516,
    PI_CTL_KEY_TABLES_LOAD = 518,
    PI_CTL_TOOLTIP_STYLE_GET = 519,
    PI_CTL_TOOLTIP_STYLE_SET = 520,
    PI_CTL_FRAME_TITLE = 521,

    // Forms.
    PI_CTL_FORM_OPEN = 768,
    PI_CTL_FORM_CLOSE = 769,
    PI_CTL_FORM_GEOMETRY_REQUEST = 770,
    PI_CTL_FORM_HAS_WINDOW = 771,
    PI_CTL_FORM_COLORS_CHECK = 772,
    PI_CTL_FORM_CELL_SIZE_RESET = 773,
    PI_CTL_VIEWPORT_GET = 774,
    PI_CTL_VIEWPORT_SET = 775,
    PI_CTL_VIEWPORT_FREE = 776,
    PI_CTL_FORM_LAYOUT = 777,
    PI_CTL_FORM_APPLY_GEOMETRY = 778,
    PI_CTL_FORM_HIDE = 779,
    PI_CTL_FORM_SHOW = 780,
    PI_CTL_FORM_TITLE_CHANGED = 781,
    PI_CTL_FORM_PROP_CHANGED = 782,
    PI_CTL_FORM_CONTENT_CELLS = 783,
    PI_CTL_FORM_NEXT_PLAIN = 784,
    PI_CTL_FORM_STYLE_CHANGED = 785,
    PI_CTL_FORM_3D_CHANGED = 786,
    PI_CTL_FORM_NEXT_CENTERED = 787,
    PI_CTL_FORM_HOLD_DISPLAY = 788,
    PI_CTL_CARET_REFRESH = 789,
    PI_CTL_FORM_GEOMETRY_MARK = 790,
    PI_CTL_DIALOG_FLAG_FIXED = 791,
    PI_CTL_FORM_POSITION_TEXT = 792,
    PI_CTL_FORM_WINDOW_STATE = 793,

    // Status line.
    PI_CTL_STATUS_REFRESH = 1024,
    PI_CTL_STATUS_FLUSH = 1025,
    PI_CTL_STATUS_POSITION_TEXT = 1026,
    PI_CTL_STATUS_BAR_LAYOUT = 1027,

    // Menus and toolbars.
    PI_CTL_MENU_PROP_CHANGED = 1282,
    PI_CTL_MENU_INSTALL = 1283,
    PI_CTL_MENU_INSTALL_NOTICE = 1284,
    PI_CTL_MENU_INSTALL_REMOVE = 1285,
    PI_CTL_MENU_ITEM_REMOVE = 1286,
    PI_CTL_MENU_ITEM_PROP_CHANGED = 1287,
    PI_CTL_MENU_INSTANCE_DESTROY = 1288,
    PI_CTL_MENU_ITEM_INSERT = 1289,
    PI_CTL_MENU_POPUP = 1290,
    PI_CTL_MENU_INSTALL_FORGET = 1291,
    PI_CTL_MENU_TOOLBARS_WANTED = 1292,
    PI_CTL_TOOLBAR_TOOLTIPS = 1293,
    PI_CTL_TOOLBAR_PROP_GET = 1294,
    PI_CTL_TOOLBAR_PROP_SET = 1295,
    PI_CTL_TOOLTIP_TIMING = 1296,

    // Message dialog.
    PI_CTL_MSGDLG_OPEN = 1536,
    PI_CTL_MSGDLG_CLOSE = 1537,
    PI_CTL_MESSAGE_LINE_BREAKS = 1538,

    // Field updates.
    PI_CTL_DISPLAY_RANGE = 1792,
    PI_CTL_HOLD_OCCURRENCES = 1793,
    PI_CTL_OCCURRENCE_COUNT = 1794,
    PI_CTL_DISPLAY_STATE = 1795,
    PI_CTL_SHIFT_OCCURRENCES = 1796,
    PI_CTL_HOLD_ELEMENTS = 1797,
    PI_CTL_DISPLAY_CARET = 1798,
    PI_CTL_DISPLAY_SHOW = 1799,
    PI_CTL_DISPLAY_ATTRS = 1800,
    PI_CTL_DISPLAY_STATES = 1801,
    PI_CTL_COMBO_DROP = 1802,
    PI_CTL_COMBO_SELECT = 1803,
    PI_CTL_DISPLAY_MNEMONIC = 1804,
    PI_CTL_DISPLAY_SETUP = 1805,
    PI_CTL_DISPLAY_EDIT = 1806,
    PI_CTL_ARRAY_ELEMENT_BOUNDS = 1807,
    PI_CTL_OPTION_MENU_DONE = 1808,

    // Caret.
    PI_CTL_CARET_VISIBLE = 2048,
    PI_CTL_CARET_INSERT = 2049,
    PI_CTL_CARET_NOTE_CHANGE = 2050,

    // Modal dialogs of the driver.
    PI_CTL_FILE_DIALOG = 2304,
    PI_CTL_FOLDER_DIALOG = 2305,

    // Editing.
    PI_CTL_EDIT_DELETE = 2560,
    PI_CTL_EDIT_SINGLE_SELECTION = 2561,
    PI_CTL_EDIT_DESELECT = 2562,
    PI_CTL_EDIT_SELECTION_KEY = 2563,
    PI_CTL_EDIT_WRAP_KEY = 2564,

    // Strategy.
    PI_CTL_FIELD_SCROLL_REQUEST = 2816,

    // Properties, help and fonts. The notices (3082 ... 3110) are for a
    // control hook installed in front of this one; here they answer 0.
    PI_CTL_PROP_CHANGED = 3081,
    PI_CTL_SCREEN_SAVING = 3082,
    PI_CTL_HELP_EDITOR = 3085,
    PI_CTL_PROP_NOTICE_3087 = 3087,
    PI_CTL_FORM_SIZE_NOTICE_3090 = 3090,
    PI_CTL_FORM_SIZE_NOTICE_3091 = 3091,
    PI_CTL_FORM_SIZE_NOTICE_3093 = 3093,
    PI_CTL_GRID_COLUMN_MOVED = 3094,
    PI_CTL_GRID_COLUMN_RESIZED = 3095,
    PI_CTL_FONTS = 3097,
    PI_CTL_PROP_NOTICE_3102 = 3102,
    PI_CTL_PROP_NOTICE_3110 = 3110,

    // Arrays.
    PI_CTL_ARRAY_CREATE = 3328,
    PI_CTL_ARRAY_CHANGED = 3329,
    PI_CTL_ARRAY_MOVED = 3330,
    PI_CTL_ARRAY_GEOMETRY = 3331,
    PI_CTL_ARRAY_LENGTH = 3332,
    PI_CTL_ARRAY_RECREATE = 3333,
    PI_CTL_ARRAY_VISIBLE_ROWS = 3334,
    PI_CTL_ARRAY_VISIBLE_COLUMNS = 3335,
    PI_CTL_ARRAY_VSCROLL = 3336,
    PI_CTL_ARRAY_HSCROLL = 3337,
    PI_CTL_FIELD_VISIBILITY = 3338,
    PI_CTL_ARRAY_JUSTIFY = 3339,
    PI_CTL_ARRAY_GRID_REPAINT = 3340,

    // Labels.
    PI_CTL_LABEL_CREATE = 3584,
    PI_CTL_LABEL_CHANGED = 3585,
    PI_CTL_LABEL_COLORS_CHECK = 3586,
    PI_CTL_LABEL_SIZE_CHANGED = 3587,
    PI_CTL_LABEL_TEXT_CHANGED = 3588,
    PI_CTL_LABEL_MOVED = 3589,

    // Graphic objects.
    PI_CTL_GRAPH_CREATE = 3840,
    PI_CTL_GRAPH_CHANGED = 3841,
    PI_CTL_GRAPH_COLOURS_CHANGED = 3842,
    PI_CTL_GRAPH_MOVED = 3843,
    PI_CTL_GRAPH_RESIZED = 3844,
    PI_CTL_GRAPH_RESTYLED = 3845,
    PI_CTL_GRAPH_LABEL = 3846,
    PI_CTL_GRAPH_MARK_8 = 3847,
    PI_CTL_GRAPH_JUSTIFICATION = 3848,
    PI_CTL_GRAPH_HIDDEN = 3849,
    PI_CTL_GRAPH_MARK_2048 = 3850,
    PI_CTL_GRAPH_MARK_4096 = 3851,
    PI_CTL_BOXES_WALK = 3852,
    PI_CTL_GRID_ROW_MARGIN = 3853,

    // Edit commands on the current field.
    PI_CTL_EDIT_CUT = 4096,
    PI_CTL_EDIT_COPY = 4097,
    PI_CTL_EDIT_PASTE = 4098,
    PI_CTL_EDIT_CLEAR_SELECTION = 4099,
    PI_CTL_EDIT_SELECT_ALL = 4100,
    PI_CTL_EDIT_CLEAR = 4101,

    // Busy cursor.
    PI_CTL_BUSY_CURSOR = 4352,

    // Driver services.
    PI_CTL_SERVICE_PASS = 4608,
    PI_CTL_FONT_RESOLVED = 4609,
    PI_CTL_WRAP_LINE_BOUNDS = 4610,
    PI_CTL_WRAP_LINE_MOVE = 4611,
    PI_CTL_BASE_FORM_CLOSE_QUERY = 4612,
    PI_CTL_DRIVER_KIND = 4613,
    PI_CTL_MOUSE_IS_GOTO = 4614,
    PI_CTL_COLOUR_TRIPLES = 4615,
    PI_CTL_CHART_EXPORT = 4616,
    PI_CTL_FRAME_HANDLE = 4617,

    // Colours and positioning.
    PI_CTL_GRAPH_COLOURS = 5120,
    PI_CTL_OBJECT_BOUNDS = 5121,
    PI_CTL_OBJECT_PLACE = 5122,

    // Tab cards.
    PI_CTL_TAB_CARDS = 5376,
};

// The control hook: (operation, integer, pointer) -> int.
using ControlHook = int (*)(int operation, int value, void* data);

// Installs the control hook and returns the one it replaces.
ControlHook xi_set_control_hook(ControlHook hook);
// The control hook currently installed, or null.
ControlHook xi_control_hook();

// Installs the terminal-I/O hook and returns the one it replaces.
OsDeviceHook xi_set_terminal_hook(OsDeviceHook hook);

// The chart hook: operation 0 stops chart support, 1 starts it, 2 tells it of
// a changed field (the object), 3 writes 1 (running) or 0 into the int the
// object points to.
using ChartHook = void (*)(int operation, int value, void* object);
// The hook chart support installed, or null while it never started.
ChartHook& pi_chart_hook();

struct BoxObject;
struct FieldRecord;

// Chart support as the presentation layer calls it: starting and stopping
// it, drawing a chart box, telling charts that a field they draw from
// changed. The chart support of the integration services installs its
// functions before the screen manager starts (the program's wiring does);
// until then the presentation layer finds chart support not running.
struct PiChartSupport {
    // mode 0 stops, 1 starts, 2 disables chart support for the run; the new
    // state (0 or 1).
    int (*set)(int mode) = nullptr;
    // 1 while chart support runs, else 0.
    int (*state)() = nullptr;
    // Draws a chart box: 0, or -7 while chart support is not running.
    int (*draw)(BoxObject* box) = nullptr;
    // A field changed (value: its new text, or null).
    void (*field_changed)(FieldRecord* field, const char* value) = nullptr;
};
void pi_chart_support_install(const PiChartSupport& support);
// The calls through the installed functions: 0 for set and state, -7 for
// draw and nothing for a changed field while none are installed.
int pi_chart_support_set(int mode);
int pi_chart_support_state();
int pi_chart_draw(BoxObject* box);
void pi_chart_field_changed(FieldRecord* field, const char* value);
