// The screen image of the character-cell display, and drawing a screen's
// objects into it one display line at a time.
//
// Without a presentation layer the screen manager composes what the terminal
// shows itself. The image holds one assembly row of characters and one of
// display attributes into which a display line is composed, the blank state of
// a line, the dirty marks of every display line (first and last column that
// needs redrawing; 255 and 0 when clean), the status line's own text and
// attributes and, when asked for, a stored copy of every display line. A line
// holds at most 256 cells and the marks cover at most 256 lines.
//
// The drawing functions write into the assembly rows only: the line refresh
// (interaction/refresh.h) calls them window by window, clipped to the dirty
// columns, and then sends the row to the terminal. Positions they take are
// display lines and columns; an object at screen line l, column c of a window
// stands at display line l + line_offset, column c + column_offset. Every
// write is clipped to the columns the caller allows and to the row.
//
// Glyphs come from the video file (foundation/video.h), with built-in ASCII
// defaults for tables a video file leaves out:
//   window borders (entry 13): 10 styles x 8 glyphs {top-left, top, top-right,
//     left, right, bottom-left, bottom, bottom-right}, then a big-endian
//     attribute word per style;
//   boxes (entry 14): 10 styles x 13 glyphs (0-4 grid separators and their
//     crossings, 5-7 top corners and edge, 8-9 side edges, 10-12 bottom),
//     then two attribute bytes per style;
//   scales and scroll bars (entry 81): 0/1 ends and 2 track and 3 thumb of a
//     horizontal track, 4 top arrow, 5 bottom arrow, 6 track, 7 thumb of a
//     vertical one;
//   indicators (entry VID_INDICATOR_GLYPHS): 0 no shifting mark, 1 more on the
//     left, 2 more on the right, 4 no scrolling mark, 5 more above, 6 more
//     below; a blank glyph is not drawn;
//   the drop-down arrow (entry 80) and the group selection marks (67, 68).
//
// Modules not built with the display reach it through DisplayHooks: an empty
// entry leaves that part out (no grid cells, no scale thumb, no group marks).
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct ScreenRecord;
struct ScreenObject;
struct FieldRecord;
struct ElementRecord;
struct BoxObject;
struct TextArea;
struct GroupRecord;

constexpr int SCR_IMAGE_CELLS = 256;      // cells of a display line, and display lines tracked
constexpr uint8_t DIRTY_CLEAN_FIRST = 255;
constexpr uint8_t DIRTY_CLEAN_LAST = 0;
constexpr uint32_t ATTR_NORMAL = 7;       // white on black
constexpr uint32_t ATTR_GRAPHICS = 0x2000;  // the cell is sent in a graphics character set

// Video entries the display reads that the video module does not name.
constexpr int VID_INDICATOR_GLYPHS = 15;  // 8 glyphs of shifting and scrolling indicators
constexpr int VID_SCROLL_MARKS = 16;      // window scroll marks: up, down, left, right, thumb, both ways
constexpr int VID_EMPHASIS_INACTIVE = 21; // u16 AND mask, u16 OR value for inactive windows
constexpr int VID_EMPHASIS_ACTIVE = 22;   // the same for the active window
constexpr int VID_SHADOW_ATTR = 24;       // u16 attribute of the drop shadow
constexpr int VID_NO_LAST_CELL = 27;      // non-zero byte: the last cell of the display scrolls it

// Screen attribute codes read by the drawing.
constexpr int ATTR_CODE_FLDBORDER = 17;   // {style, second byte, label text}
constexpr int ATTR_CODE_TITLE = 36;       // the window title
constexpr int ATTR_CODE_BOXLABEL = 70;    // a box's label
constexpr int ATTR_CODE_PWDCHAR = 97;     // the echo character of a non-display field

// Screen flags of the display.
constexpr uint32_t SCR_CURSOR_OFF = 0x800;       // the cursor is not shown on the screen
constexpr uint32_t SCR_NO_TITLE = 0x40000;       // the window shows no title
constexpr uint32_t SCR_CURSOR_MOVED = 0x400000;  // recompute the cursor from the current element
constexpr uint32_t SCR_BOX_COLOURS = 0x4000000;  // some box has colours of its own
// Border byte: low four bits the style, 0x10 the system-menu box.
constexpr uint8_t SCR_BORDER_STYLE_MASK = 0x0F;
constexpr uint8_t SCR_BORDER_SYSMENU = 0x10;
constexpr uint8_t SCR_BORDER_KEEP_GROUPS = 0x40;   // the group table is kept as it is on rebuild
// Border style word: the window is never marked for clearing.
constexpr uint32_t SCR_NO_CLEAR = 0x08;

// Element state bits of the display (the state byte).
constexpr uint8_t STATE_PAINT_VALID = 0x40;

// ---- Hooks to modules built elsewhere ----------------------------------------------

// What the scrolling-arrays module tells of an array's indicators. The
// pointers point into its own record and stay valid while the array exists.
struct ScrollView {
    int occurrences;   // occurrences in use
    int first_shown;   // the occurrence in the first element, from 1
    int maximum;       // most occurrences the array holds
    int step;          // scrolling increment
    uint8_t* flags;    // SCROLL_BAR_MODE, SCROLL_NO_INDICATORS, SCROLL_FLAG
    uint8_t* thumb;    // thumb position, 255 none
    uint8_t* marks;    // one mark byte per column of the field's length
};
constexpr uint8_t SCROLL_BAR_MODE = 0x01;
constexpr uint8_t SCROLL_NO_INDICATORS = 0x08;
constexpr uint8_t SCROLL_FLAG = 0x20;

// A scale's drawing settings (the scale module).
struct ScaleView {
    int thumb;         // thumb position within the track (line for a vertical scale); -1 none
    long minimum;
    int decimals;
    int track_lines;   // lines of a vertical scale's track
};

// A selection group member's mark (the selection groups).
struct GroupMarkView {
    bool has_mark;     // the group is drawn with boxes and has a CKBOX attribute
    int column_offset; // where the mark stands left of the element
    uint32_t attribute;
    bool selected;
};

struct DisplayHooks {
    // A character-mode menu is shown; window selection has rearranged the stack;
    // the character-mode menu bar is shown.
    bool (*char_menu_shown)() = nullptr;
    bool (*window_selection_active)() = nullptr;
    bool (*menu_bar_shown)() = nullptr;
    // The window of the character-mode menu bar while it is open (null when
    // not): it stands on the lines the bar keeps free of other windows.
    const ScreenRecord* (*menu_bar_window)() = nullptr;
    // The object lies on a hidden tab card.
    bool (*on_hidden_card)(ScreenObject* object) = nullptr;
    // Scrolling arrays: the array's indicator state (false: none), the next
    // array of its synchronised ring (the field itself when alone), and a grid
    // column whose grid highlights whole rows.
    bool (*scroll_view)(FieldRecord* field, ScrollView* out) = nullptr;
    FieldRecord* (*sync_next)(FieldRecord* field) = nullptr;
    bool (*grid_row_highlight)(FieldRecord* field) = nullptr;
    // Grids: draws a grid box's part of a display line (null: the grid shows
    // its frame), and the grid box of a grid column (null for other fields).
    void (*grid_line)(BoxObject* box, int y, int x0, int x1) = nullptr;
    BoxObject* (*grid_of_column)(FieldRecord* field) = nullptr;
    // Scales.
    bool (*scale_view)(FieldRecord* field, ScaleView* out) = nullptr;
    // Selection groups: the flag word of the group a widget belongs to (GP_BOX,
    // GP_BOUNCE); a member's mark; repainting it.
    int (*group_flags)(FieldRecord* field) = nullptr;
    int (*group_record_flags)(GroupRecord* group) = nullptr;
    bool (*group_mark)(ElementRecord* element, GroupMarkView* out) = nullptr;
    void (*group_mark_repaint)(ElementRecord* element) = nullptr;
};
DisplayHooks& scr_display_hooks();

// ---- Geometry and buffers ------------------------------------------------------------

struct DisplayGeometry {
    int lines;             // display lines of the screens; the status line is line `lines`
    int columns;           // cells of a display line
    int highest_line;      // the last line the dirty marks track: the status line's
    bool status_own_line;  // the terminal keeps a line of its own for the status line
    bool presentation;     // a presentation layer sizes the windows (254 x 254)
};
const DisplayGeometry& scr_display_geometry();
// The status line's display line.
inline int scr_status_row() { return scr_display_geometry().highest_line; }

// Screen lines and display rows when the status line is shown at a row of its
// own (option SMSGPOS): the status line's screen line (the display's line
// count) is that row, lines from that row on are one row further down, and the
// inverse. The same number both ways while the status line is the last line.
int scr_line_to_display(int line);
int scr_display_to_line(int row);

// Sets the geometry from the video parameters (254 x 254 under a presentation
// layer), resets the rows and the dirty marks, makes the line image table when
// one is asked for, and installs the display into the screen layer's hooks
// (dsp_hooks_install). Called at start-up and after a resize.
void scr_image_buffers_alloc();
// True once the buffers are set up.
bool scr_image_ready();
// Asks for the stored line image at the next scr_image_buffers_alloc.
void scr_line_image_request(bool on);
// Row `line` of the stored line image (columns bytes), or null.
uint8_t* scr_line_image_row(int line);

// The assembly rows, the blank rows and the dirty marks (SCR_IMAGE_CELLS each).
uint8_t* scr_image_text();
uint32_t* scr_image_attrs();
const uint8_t* scr_image_blank_text();
const uint32_t* scr_image_blank_attrs();
uint8_t* scr_dirty_first();
uint8_t* scr_dirty_last();
// The flag that tells the refresh the whole display changed.
bool& scr_full_redraw();
// The status line's text (blank-filled, not terminated) and attributes, and
// the background status text.
char* scr_status_text();
uint32_t* scr_status_attrs();
char* scr_background_status();

// ---- Clearing -----------------------------------------------------------------------

// Forgets the terminal's attribute and sends the normal one, tells the mouse
// hook (operation 7), clears the display and puts the cursor home; zeroes the
// stored line image.
void scr_display_clear_raw();
// Start-up: clears (unless suspended), marks every line clean and resets the
// blank rows.
void scr_display_clear();
// Clears the whole display (unless suspended), and the status line's own line
// when it has one.
void scr_clear_display();
// While screens are processed without being shown the display is not
// cleared.
void scr_display_suspend(bool on);
bool scr_display_suspended();
// Between sm_leave and sm_return the terminal belongs to another program and
// the display is not cleared either.
void scr_display_leave(bool on);
bool scr_display_left();

// ---- Glyphs ---------------------------------------------------------------------------

enum BorderGlyph { BG_TOP_LEFT, BG_TOP, BG_TOP_RIGHT, BG_LEFT, BG_RIGHT, BG_BOTTOM_LEFT, BG_BOTTOM, BG_BOTTOM_RIGHT };
uint8_t scr_border_glyph(int style, int which);
uint32_t scr_border_style_attr(int style);
// Box glyph 0..12 of a style, and the style's attribute bytes as a word.
uint8_t scr_box_glyph(int style, int which);
uint32_t scr_box_style_attr(int style);
uint8_t scr_scale_glyph(int which);
uint8_t scr_indicator_glyph(int which);
uint8_t scr_scroll_mark_glyph(int which);
enum ScrollMarkGlyph { SM_UP, SM_DOWN, SM_LEFT, SM_RIGHT, SM_THUMB, SM_BOTH_WAYS };
// The character that a byte of a field's value shows as: a control character
// (below 32, or 127) is no text and shows as SCR_CONTROL_SHOWN, never as the
// line glyph or the terminal control it would be; every other byte as it is.
constexpr char SCR_CONTROL_SHOWN = '?';
char scr_value_shown_char(char c);

// ---- Per-widget display state --------------------------------------------------------

// What the display keeps for a widget: each element's paint attribute and
// shifting marks, and the shifting thumb. Made on first use and dropped when
// the widget is freed.
struct WidgetDisplay {
    std::vector<uint32_t> paint;
    std::vector<uint8_t> shift_marks;  // SHIFT_MARK_...
    uint8_t shift_thumb = 255;
};
constexpr uint8_t SHIFT_MARK_LEFT = 0x01;
constexpr uint8_t SHIFT_MARK_RIGHT = 0x02;
constexpr uint8_t SHIFT_CELL_LEFT_FREE = 0x10;
constexpr uint8_t SHIFT_CELL_RIGHT_FREE = 0x20;
// The widget's state, sized to its elements; null when memory runs out.
WidgetDisplay* scr_widget_display(FieldRecord* field);
// The state when it exists, else null.
WidgetDisplay* scr_widget_display_find(const FieldRecord* field);

// ---- Drawing ---------------------------------------------------------------------------

// Fill count cells from column with a character (attribute 0: attributes kept),
// or write count characters of text; only cells within first..last allowed.
void draw_row_fill(int first_allowed, int last_allowed, int column, int ch, int count, uint32_t attribute);
void draw_row_text(int first_allowed, int last_allowed, int column, const char* text, int count, uint32_t attribute);
// Re-attributes cells without changing their characters.
// A horizontal track of width cells from column: the ends, the track and the
// thumb at cell thumb (thumb < 0: every inner cell shows the thumb glyph).
void draw_horizontal_track(int x0, int x1, int column, int width, int thumb, uint32_t attribute);
void draw_row_attr(int first_allowed, int last_allowed, int column, int count, uint32_t attribute);

// The boxes of a layer (0: drawn before the fields, 1: boxes with flag 0x1,
// after them) that touch display line y within columns x0..x1.
void draw_screen_boxes(ScreenRecord* screen, int layer, int y, int x0, int x1);
void draw_box_line(BoxObject* box, int layer, int y, int x0, int x1);
// The display texts of the given types touching line y. The frozen copies
// (type 3) among them lay only their attribute over the cells, so that the
// field under them keeps showing its characters.
void draw_screen_texts(ScreenRecord* screen, const int* types, int type_count, int y, int x0, int x1);
// The field widgets touching line y, the current field's widget last.
void draw_screen_fields(ScreenRecord* screen, int y, int x0, int x1);
void draw_widget_line(FieldRecord* field, int y, int x0, int x1);

// A scale's value text: the element's text without surrounding blanks, else
// the minimum with decimals + 1 digits and a decimal point before the last
// decimals digits ("0.05" for minimum 5 and 2 decimals). Returns buffer.
char* scr_scale_value_text(const ElementRecord* element, long minimum, int decimals, char* buffer, size_t size);
