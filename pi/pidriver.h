// The driver protocol of the presentation layer.
//
// The layer reaches the window system through one function, the driver entry
// (PiDriverCallback): an operation code, a small integer and a data pointer in,
// an integer out. The entry is kept in the layer's global record (piglobals.h)
// and no module of the layer calls a driver function directly.
//
// Codes come in families of 256 (set-up, events and timers, clipboard and
// edit, form windows, field widgets, labels, graphic objects and frame boxes,
// menus and toolbars, status line, message dialog, caret, services, grids,
// charts, colours, tab cards, splitter windows, extension notices and the
// driver's notifications to itself). The data is null, a presentation object or
// a small record that the sender lays out in its own frame for the duration of
// the call; unless a record below says otherwise its first word is the object
// concerned and the driver writes its answers into the later fields. A result
// of 0 is success unless an operation says otherwise, and a driver that does
// not know an operation answers 0: senders zero their records first, so an
// unanswered query leaves the values they start with.
//
// The records are in-memory structures shared by the layer and the driver,
// which live in one process; nothing of them is ever stored.
#pragma once

#include <cstdint>

// The driver entry: (operation, integer, data) -> result.
using PiDriverCallback = int (*)(int op, int arg, void* data);

// ---- Set-up (0-18) -----------------------------------------------------------------------
constexpr int PI_OP_INIT = 0;              // PiSetupArgs; nonzero refuses start-up
constexpr int PI_OP_QUIT = 1;              // the driver's loop ends the program
constexpr int PI_OP_MOUSE_ON = 2;          // nonzero refuses
constexpr int PI_OP_MOUSE_OFF = 3;
constexpr int PI_OP_ALIAS_OPEN = 4;        // arg alias kind; data PiAliasHandle* (out)
constexpr int PI_OP_ALIAS_NEXT = 5;        // arg alias kind; PiAliasRead; nonzero at the end
constexpr int PI_OP_ALIAS_FREE = 6;        // PiAliasEntry: frees its two texts
constexpr int PI_OP_ALIAS_CLOSE = 7;       // arg alias kind; PiAliasHandle*, cleared
constexpr int PI_OP_COLOUR_TEXTS = 8;      // arg n (16); array of n text pointers (out)
constexpr int PI_OP_FONTS_LOAD = 9;
constexpr int PI_OP_DRIVER_OPTIONS = 10;   // PiDriverOptions (out)
constexpr int PI_OP_CELL_SIZE = 11;        // PiCellSize (out)
constexpr int PI_OP_COLOUR_TRIPLES = 12;   // PiColourTriple[16]
constexpr int PI_OP_KEY_TABLE = 13;        // PiKeyTableRequest; the entry count
constexpr int PI_OP_KEY_TABLE_WRAP = 14;   // as 13, the table of word-wrapped widgets
constexpr int PI_OP_KEY_TABLE_OPTMENU = 15;  // as 13, the table of option menus
constexpr int PI_OP_TOOLTIP_STYLE_GET = 16;  // int32_t* (out); 1, or 0 without tooltips
constexpr int PI_OP_TOOLTIP_STYLE_SET = 17;  // arg the style bits; 1
constexpr int PI_OP_FRAME_TITLE = 18;      // arg 1 set (data the text), 0 read (const char**)

// ---- Events and timers (256-258) ---------------------------------------------------------
constexpr int PI_OP_PUMP = 256;            // arg 1 waits for a message; nonzero when any was processed
constexpr int PI_OP_TIMER = 257;           // arg tenths (0 stops); PiTimerHandle*; nonzero refuses
constexpr int PI_OP_TIMER_RUNNING = 258;   // data the PiTimerHandle; -1 running, 0 expired

// ---- Clipboard and edit (512-522); data the edit selection block -------------------------
constexpr int PI_OP_CLIP_READ = 512;
constexpr int PI_OP_CLIP_READ_FREE = 513;
constexpr int PI_OP_CLIP_WRITE = 514;
constexpr int PI_OP_SELECTION_GET = 515;
constexpr int PI_OP_SELECTION_SET = 516;
constexpr int PI_OP_SELECTION_COLLAPSE = 517;
constexpr int PI_OP_SELECT_ALL = 518;
constexpr int PI_OP_DROP_TEXT = 521;
constexpr int PI_OP_DROP_TEXT_FREE = 522;

// ---- Form windows (768-801); data the PiForm unless a record is named --------------------
constexpr int PI_OP_FORM_CREATE = 768;
constexpr int PI_OP_FORM_DESTROY = 769;    // arg keep flag
constexpr int PI_OP_FORM_ACTIVATE = 770;   // PiForm or null; -6 without a window
constexpr int PI_OP_FORM_SHOW = 771;
constexpr int PI_OP_FORM_HIDE = 772;
constexpr int PI_OP_FORM_KEEP_QUERY = 773;
constexpr int PI_OP_FORM_EXISTS = 774;     // 1 when the form has a window
constexpr int PI_OP_FORM_POSITION = 775;   // arg 1 outer origin, 0 client origin; PiPointRecord
constexpr int PI_OP_FORM_CELL_SIZE = 776;  // PiSizeRecord
constexpr int PI_OP_FORM_OUTER_SIZE = 777;  // PiSizeRecord
constexpr int PI_OP_FORM_CONTENT_SIZE = 778;  // PiSizeRecord
constexpr int PI_OP_FORM_CLIENT_SIZE = 779;   // PiSizeRecord
constexpr int PI_OP_FORM_SCROLL_OFFSETS = 780;  // PiPointRecord
constexpr int PI_OP_DISPLAY_AREA = 781;    // PiDisplayArea
constexpr int PI_OP_DISPLAY_ORIGIN = 782;  // PiPointRecord
constexpr int PI_OP_FORM_MOVE = 783;       // PiPointRecord
constexpr int PI_OP_FORM_SCROLL = 784;     // PiPointRecord
constexpr int PI_OP_FORM_BATCH = 785;      // arg 1 begin, 0 end
constexpr int PI_OP_FORM_COLOURS = 786;
constexpr int PI_OP_FORM_TITLE = 787;
constexpr int PI_OP_FORM_STYLE = 788;
constexpr int PI_OP_FORM_CURSOR = 789;
constexpr int PI_OP_FORM_FONT = 790;
constexpr int PI_OP_FORM_RESIZE_BRACKET = 791;  // arg 0 begin, 1 end
constexpr int PI_OP_FORM_CONTENT_SIZE_SET = 792;  // PiSizeRecord
constexpr int PI_OP_FORM_CLIENT_SIZE_SET = 793;   // PiSizeRecord (reduced by what was clipped)
constexpr int PI_OP_FORM_SCROLLBARS = 794;
constexpr int PI_OP_FORM_ICON = 795;
constexpr int PI_OP_FORM_ORIGIN_FOLLOWS = 796;
constexpr int PI_OP_FORM_3D = 797;
constexpr int PI_OP_FORM_WALLPAPER = 798;
constexpr int PI_OP_FORM_ORDER_WIDGETS = 799;  // data the form's screen
constexpr int PI_OP_FORM_DETACH = 800;
constexpr int PI_OP_FORM_WINDOW_STATE = 801;   // data the screen record; 0, 1 minimised, 2 maximised

// ---- Field widgets (1024-1061); data the element's PiFieldDisplay or a record headed by it
constexpr int PI_OP_WIDGET_CREATE = 1024;      // arg widget kind
constexpr int PI_OP_WIDGET_DESTROY = 1025;     // arg the destroy argument
constexpr int PI_OP_ELEM_ANNOUNCE = 1026;
constexpr int PI_OP_ELEM_RELEASE = 1027;
constexpr int PI_OP_ARRAY_ANNOUNCE = 1028;     // data the PiArray
constexpr int PI_OP_ARRAY_RELEASE = 1029;      // data the PiArray
constexpr int PI_OP_OCCURRENCES_MOVE = 1030;   // arg count; {display; occurrence; text}
constexpr int PI_OP_WIDGET_PIXEL_SIZE = 1031;  // arg widget kind; {display; lines/height; columns/width}
constexpr int PI_OP_WIDGET_SIZE = 1032;        // PiSizeRecord
constexpr int PI_OP_WIDGET_POSITION = 1033;    // arg 1 adds the client offset; PiPointRecord
constexpr int PI_OP_WIDGET_FIRST_VISIBLE = 1034;  // {display; first visible (out); count (out)}
constexpr int PI_OP_WIDGET_ROW_HEIGHT = 1036;  // arg widget kind
constexpr int PI_OP_WIDGET_MOVE = 1037;        // PiPointRecord
constexpr int PI_OP_WIDGET_TEXT = 1038;        // arg widget kind, -1 the whole widget; {display; text; first; last; occurrence}
constexpr int PI_OP_WIDGET_CHECK = 1039;       // arg state; {display; occurrence}
constexpr int PI_OP_WIDGET_ITEMS_BRACKET = 1040;  // arg 1 begin, 0 end
constexpr int PI_OP_WIDGET_SCROLL_TO = 1041;   // arg first line
constexpr int PI_OP_WIDGET_HSCROLL = 1042;     // arg character offset
constexpr int PI_OP_WIDGET_COLOURS = 1043;     // arg occurrence, 0 the whole widget
constexpr int PI_OP_WIDGET_RESIZE = 1044;      // {display; width in characters; pixel width; pixel height}
constexpr int PI_OP_WIDGET_MAX_LENGTH = 1045;  // arg the new maximum length
constexpr int PI_OP_WIDGET_OPTION_10 = 1046;
constexpr int PI_OP_WIDGET_OPTION_11 = 1047;
constexpr int PI_OP_WIDGET_HIDE = 1048;        // arg 1 hide, 0 show
constexpr int PI_OP_WIDGET_SHOW_UNLESS_HIDDEN = 1049;
constexpr int PI_OP_COMBO_DROP = 1050;         // arg 1 open, 0 close
constexpr int PI_OP_COMBO_SELECT = 1051;       // arg item
constexpr int PI_OP_WIDGET_OPTION_QUERY = 1052;  // arg widget kind; null data
constexpr int PI_OP_WIDGET_MNEMONIC = 1053;    // arg position of the marked character
constexpr int PI_OP_WIDGET_JUSTIFY = 1054;     // arg 1 right, 0 left
constexpr int PI_OP_WIDGET_SETUP = 1055;
constexpr int PI_OP_WIDGET_KIND_TEST = 1056;   // arg widget kind
constexpr int PI_OP_WIDGET_REFILL_BRACKET = 1057;  // arg 1 begin, 0 end
constexpr int PI_OP_GRID_TITLE_PAINT = 1058;
constexpr int PI_OP_LIST_SELECTION = 1059;     // arg 0 read, 1 free; {display; count; items; reserved}
constexpr int PI_OP_TEXT_REPLACE = 1060;       // {display; text; first; end; inserted}
constexpr int PI_OP_WIDGET_VISIBLE_RANGE = 1061;  // arg widget kind

// ---- Labels (1280-1287); data the PiLabel, a geometry record headed by it, or {PiForm; PiLabel}
constexpr int PI_OP_LABEL_CREATE = 1280;       // {PiForm; PiLabel}
constexpr int PI_OP_LABEL_DESTROY = 1281;      // arg the destroy argument
constexpr int PI_OP_LABEL_ANNOUNCE = 1282;     // {PiForm; PiLabel}
constexpr int PI_OP_LABEL_RELEASE = 1283;      // arg the destroy argument
constexpr int PI_OP_LABEL_SIZE = 1284;         // PiSizeRecord
constexpr int PI_OP_LABEL_POSITION = 1285;     // PiPointRecord
constexpr int PI_OP_LABEL_MOVE = 1286;         // PiPointRecord
constexpr int PI_OP_LABEL_APPLY = 1287;

// ---- Graphic objects (1536-1544) and frame boxes (1792-1796) -----------------------------
constexpr int PI_OP_GRAPH_CREATE = 1536;       // arg the graph type
constexpr int PI_OP_GRAPH_SHOW = 1537;         // arg the graph type
constexpr int PI_OP_GRAPH_DESTROY = 1538;      // arg the destroy argument
constexpr int PI_OP_GRAPH_DESTROYED = 1539;
constexpr int PI_OP_GRAPH_BORDER = 1540;       // result the border width
constexpr int PI_OP_GRAPH_RECT_SET = 1541;     // arg the type byte; PiRectRecord
constexpr int PI_OP_GRAPH_APPLY = 1542;
constexpr int PI_OP_GRAPH_RECT = 1543;         // rectangle record plus margins (out)
constexpr int PI_OP_GRAPH_WALK = 1544;         // data the screen record
constexpr int PI_OP_FRAMEBOX_CREATE = 1792;
constexpr int PI_OP_FRAMEBOX_DESTROY = 1793;
constexpr int PI_OP_FRAMEBOX_OFFSET = 1794;    // PiPointRecord
constexpr int PI_OP_FRAMEBOX_SIZE = 1795;
constexpr int PI_OP_FRAMEBOX_RECT_SET = 1796;  // PiRectRecord

// ---- Menus and toolbars (2048-2067) ------------------------------------------------------
constexpr int PI_OP_MENU_POPUP = 2048;
constexpr int PI_OP_TOOLBAR_BUILD = 2049;
constexpr int PI_OP_TOOLBAR_DESTROY = 2050;
constexpr int PI_OP_TOOLBAR_INSTALL = 2051;    // the set-menu-bar block
constexpr int PI_OP_TOOLBAR_ADD = 2052;
constexpr int PI_OP_TOOLBAR_REMOVE = 2053;
constexpr int PI_OP_TOOLBAR_UPDATE = 2054;
constexpr int PI_OP_TOOLBARS_REFRESH = 2055;
constexpr int PI_OP_MENU_REMOVE_ITEM = 2056;
constexpr int PI_OP_MENU_DESTROY = 2059;
constexpr int PI_OP_MENU_BUILD = 2060;
constexpr int PI_OP_MENU_TITLE = 2061;         // arg the property code
constexpr int PI_OP_MENUBAR_INSTALL = 2062;    // the set-menu-bar block
constexpr int PI_OP_MENU_UPDATE = 2063;
constexpr int PI_OP_TOOLBAR_TOOLTIPS = 2064;   // arg 1 on, 0 off
constexpr int PI_OP_TOOLBAR_PROP_GET = 2065;   // arg property code; int32_t* (out); -18 success
constexpr int PI_OP_TOOLBAR_PROP_SET = 2066;   // arg property code; int32_t*; -18 success
constexpr int PI_OP_TOOLTIP_DELAY = 2067;      // arg 1 set, 0 read; a property request

// ---- Status line (2304-2306) -------------------------------------------------------------
constexpr int PI_OP_STATUS_WRITE = 2304;       // arg 1 a form's own, 0 the frame's; {PiForm or null; status change record}
constexpr int PI_OP_STATUS_REPAINT = 2305;     // PiForm or null
constexpr int PI_OP_STATUS_LAYOUT = 2306;      // arg and data passed through

// ---- Message dialog (2560-2563) ----------------------------------------------------------
constexpr int PI_OP_MESSAGE_SHOW = 2560;       // arg the button set; the message-dialog record
constexpr int PI_OP_MESSAGE_CLOSE = 2561;
constexpr int PI_OP_DIALOG_FORM_QUERY = 2562;
constexpr int PI_OP_MESSAGE_BREAKS_QUERY = 2563;

// ---- Caret (2816-2819) -------------------------------------------------------------------
constexpr int PI_OP_CARET_RECT = 2816;         // {display; left, top, right, bottom (out)}
constexpr int PI_OP_CARET_VISIBLE = 2817;      // arg 0 hide, 1 show
constexpr int PI_OP_CARET_SHAPE = 2818;        // arg 1 insert, 0 overtype
constexpr int PI_OP_CARET_PLACE = 2819;        // arg widget kind; the caret placement block

// ---- Services (3072-3100) ----------------------------------------------------------------
constexpr int PI_OP_RUN_PROGRAM = 3072;        // arg nonzero runs hidden; the command text
constexpr int PI_OP_BELL = 3073;
constexpr int PI_OP_FILE_DIALOG = 3074;        // arg flags; the file-dialog record
constexpr int PI_OP_TERMINAL_PASS = 3075;      // arg terminal operation; PiTerminalCall
constexpr int PI_OP_TERMINAL_OTHER = 3076;     // arg and data of terminal operation 7
constexpr int PI_OP_MEASURE_CONVERT = 3077;    // arg axis; {PiForm; PiArray; PiLabel; measure; pixels (out)}
constexpr int PI_OP_WAIT_CURSOR = 3078;        // arg 1 on, 0 off; the previous state
constexpr int PI_OP_DEFAULT_BUTTON = 3079;     // arg 1 default button now
constexpr int PI_OP_WIDGET_ENABLE = 3080;      // arg 1 enable, 0 disable
constexpr int PI_OP_CLIENT_ORIGIN = 3081;      // PiPoint16 (out)
constexpr int PI_OP_TOOLTIPS_REGISTER = 3082;  // data the object; -14 lets the sender apply it
constexpr int PI_OP_COLOUR_CHECK = 3083;       // data the colour text
constexpr int PI_OP_HELP_OPEN = 3084;          // {book directory; book name; topic}
constexpr int PI_OP_SERVICE_PASS = 3085;       // control op 4608 passed through
constexpr int PI_OP_HELP_HOOK = 3086;          // the hook-slot record (out); 1 when offered
constexpr int PI_OP_SIZE_CONVERT = 3088;       // the size-conversion record
constexpr int PI_OP_FONT_ENUM = 3089;
constexpr int PI_OP_FONT_NORMALISE = 3090;
constexpr int PI_OP_WRAP_LINE_BOUNDS = 3091;
constexpr int PI_OP_WRAP_LINE_MOVE = 3092;
constexpr int PI_OP_TEXT_EXTENT = 3093;        // arg 2 field element, 8 label; PiSizeRecord
constexpr int PI_OP_CLOSE_QUERY = 3094;
constexpr int PI_OP_DRIVER_KIND = 3095;        // 3 for the Windows driver
constexpr int PI_OP_FLUSH_NOTICE = 3096;       // data the PiForm of the top window
constexpr int PI_OP_CHART_EXPORT = 3097;
constexpr int PI_OP_HELP_MODE = 3098;          // arg 1 begins, 0 ends
constexpr int PI_OP_FOLDER_DIALOG = 3099;
constexpr int PI_OP_FRAME_HANDLE = 3100;       // pointer to a word (out)

// ---- Grids, charts, colours, tab cards, splitters ----------------------------------------
constexpr int PI_OP_GRID_ROWS = 3328;          // arg count; {PiGraph; first occurrence}
constexpr int PI_OP_GRID_SCROLL = 3329;        // arg first row; the PiGraph
constexpr int PI_OP_GRID_CARET_PASS = 3330;    // data the current screen or null
constexpr int PI_OP_GRID_CELL_RECT = 3331;     // {display; element; left, top, right, bottom (out)}
constexpr int PI_OP_CHART_SHOW = 3584;         // arg 1 show, 0 hide
constexpr int PI_OP_CHART_PRESENT = 3585;
constexpr int PI_OP_CHART_NOTICE = 3586;
constexpr int PI_OP_GRAPH_COLOURS = 3840;
constexpr int PI_OP_TAB_CARD = 4096;           // arg sub-operation 0-7
constexpr int PI_OP_SPLITTER_CREATE = 4352;
constexpr int PI_OP_SPLITTER_DESTROY = 4353;   // arg keep flag
constexpr int PI_OP_SPLITTER_NEW = 4354;
constexpr int PI_OP_SPLITTER_DELETE = 4355;
constexpr int PI_OP_SPLITTER_PLACE = 4358;
constexpr int PI_OP_SPLITTER_REFRESH = 4359;
constexpr int PI_OP_SPLITTER_STORE = 4360;
constexpr int PI_OP_SPLITTER_APPLY = 4361;

// ---- Extension notices and driver notifications ------------------------------------------
constexpr int PI_OP_FORM_COLOURS_APPLIED = 32769;  // data the form's screen
constexpr int PI_OP_EDITOR_HELP = 32774;           // arg 1 on, 0 off
constexpr int PI_OP_CONTROL_SITE = 32782;          // arg 0 created, 1 released
constexpr int PI_NOTE_FORM_PAINT = 49153;
constexpr int PI_NOTE_WIDGET_CREATED = 49154;
constexpr int PI_NOTE_FORM_CREATED = 49155;
constexpr int PI_NOTE_LABEL_CREATED = 49156;
constexpr int PI_NOTE_SHUTDOWN = 49157;
constexpr int PI_NOTE_GRAPH_DRAWN = 49158;
constexpr int PI_NOTE_NODE_DESTROY = 49159;
constexpr int PI_NOTE_FILES_DROPPED = 49161;
constexpr int PI_NOTE_WIDGET_GREY = 49162;
constexpr int PI_NOTE_FORM_ICON = 49163;
constexpr int PI_NOTE_CHART_CREATED = 49164;
constexpr int PI_NOTE_GRID_CREATED = 49167;
constexpr int PI_NOTE_INTRO_PICTURE = 49168;

// ---- Records -----------------------------------------------------------------------------

// Op 0: the two pointers the driver may follow or replace. The driver may take
// its own arguments out through them, or point either at storage of its own
// that stays valid for the run.
struct PiSetupArgs {
    int* argc;
    char*** argv;
};

// Alias kinds of ops 4-7.
constexpr int PI_ALIAS_COLOURS = 0;
constexpr int PI_ALIAS_FONTS = 1;
constexpr int PI_ALIAS_DDE = 2;

// The reader handle of an alias enumeration (ops 4, 5, 7): the driver's own.
using PiAliasHandle = void*;

// One alias entry; both texts belong to the driver (op 6 frees them).
struct PiAliasEntry {
    char* name;
    char* value;
};

// Op 5: the entry read (out) and the reader handle op 4 gave.
struct PiAliasRead {
    char* name;
    char* value;
    PiAliasHandle handle;
};

// Op 8 fills this many colour texts.
constexpr int PI_COLOUR_TEXT_COUNT = 16;

// Op 10: the driver's options.
constexpr int PI_DRVOPT_STATUS_PER_FORM = 0x1;   // one status line per form window
constexpr int PI_DRVOPT_FORM_MENUBARS = 0x2;     // menu bars belong to form windows
constexpr int PI_DRVOPT_STACKED_DIALOGS = 0x4;   // stacked windows open as dialog windows
constexpr int PI_DRVOPT_KEEP_HIDDEN = 0x8;       // hidden windows are kept hidden
struct PiDriverOptions {
    int32_t flags;             // PI_DRVOPT_ bits
    int32_t move_threshold;    // pixels below which a press and release are a click
    const char* editor_help_path;  // never null once filled (empty text instead)
    int32_t reserved;          // zero
};

// Op 11 (and the size records without an object).
struct PiCellSize {
    int16_t width;
    int16_t height;
};

// Op 12: one entry per basic colour, each component × 256.
struct PiColourTriple {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

// Ops 13-15: one entry of a key-sequence table. The sequence is NUL-padded: one
// control character, or the three bytes 0, a virtual-key code and a modifier
// byte (1, plus 2 Shift, 4 Ctrl, 8 Alt). Tables are ordered by a byte-wise
// comparison of the sequence.
constexpr int PI_KEY_SEQUENCE_BYTES = 8;
struct PiKeySequenceEntry {
    uint8_t sequence[PI_KEY_SEQUENCE_BYTES];
    int32_t key;
    const char* label;
};

// Ops 13-15: the driver points entries at its own array (which it keeps) and
// answers the entry count.
struct PiKeyTableRequest {
    PiKeySequenceEntry* entries;
    int32_t reserved;
};

// Ops 257 and 258: the driver's timer, opaque to the layer.
using PiTimerHandle = void*;

// Op 3075: the terminal call the layer does not carry out itself.
struct PiTerminalCall {
    int arg;
    void* data;
};

// Geometry records of the form and widget families (pixels, signed).
struct PiPointRecord {
    void* object;
    int16_t x;
    int16_t y;
};
struct PiSizeRecord {
    void* object;
    int16_t width;
    int16_t height;
};
struct PiRectRecord {
    void* object;
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
};

// Op 2816: the caret's rectangle in a widget, in the form's content
// coordinates (out; 32-bit words, unlike the geometry records above).
struct PiCaretRectRecord {
    void* display;  // PiFieldDisplay
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
// Op 3331: the rectangle of a grid's current cell (out, 32-bit words).
struct PiGridCellRectRecord {
    void* display;  // PiFieldDisplay of the grid
    void* element;  // ElementRecord
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Op 781: the display area for form windows (and with arg 1 the monitor's origin).
struct PiDisplayArea {
    int16_t width;
    int16_t height;
    int16_t x;
    int16_t y;
};

// Op 3081: a point without an object.
struct PiPoint16 {
    int16_t x;
    int16_t y;
};
