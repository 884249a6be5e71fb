// Viewports and screen size.
//
// A screen can be larger than the window that shows it. Its viewport says
// which part of the screen shows and where on the display: the first and last
// visible screen lines and columns (VIEWPORT_UNSET while none is set) and the
// line and column offsets (display line of screen line 0). A bordered screen
// has its border only in the character-cell display, on the first and last
// visible lines and columns of its viewport.
//
// The display size is that of the character-cell display, or 254 x 254 under
// a presentation layer; the lines the character-mode menu bar reserves (option
// MB_LINES_PROT while it shows) are not available to viewports. Without a
// presentation layer a change marks the old and new areas for repainting; with
// one, the presentation layer is told (770 viewport, 773 size, 782 an add-in
// attribute cleared, 2816 bring the cursor into view) and draws itself.
//
// sm_viewport is in sm_display.h. One thread.
#pragma once

struct FieldRecord;
struct ScreenRecord;

// Presentation control hook operations and their records.
constexpr int XI_VIEWPORT_CHANGED = 770;
constexpr int XI_SIZE_CHANGED = 773;
constexpr int XI_ADDIN_CLEARED = 782;
constexpr int XI_CURSOR_INTO_VIEW = 2816;
struct ViewportNotice {
    ScreenRecord* screen;
    int first_line;
    int first_column;
    int last_line;
    int last_column;
};
struct SizeNotice {
    ScreenRecord* screen;
    int old_lines;
    int old_columns;
    int new_lines;
    int new_columns;
};

// Results of scr_size_set (bits may combine).
constexpr int SIZE_LINES_RAISED = 1;
constexpr int SIZE_COLUMNS_RAISED = 2;
constexpr int SIZE_REFUSED = 4;

// The screen attribute naming the resize function.
constexpr int ATTR_CODE_RESIZE_FNC = 8;

// The application-manager hook's operation around a size change (code 0
// before: it may change the size, and a non-zero answer refuses; code 1
// after), with this record.
constexpr int APP_OP_SIZE = 4;
struct SizeRequest {
    ScreenRecord* screen;
    int* lines;
    int* columns;
};

// Sets a screen's viewport: display position, size, and the first visible
// screen line and column. Out-of-range values are clamped, never refused.
void scr_viewport_set(ScreenRecord* screen, int line, int column, int lines, int columns, int first_line,
                      int first_column);
// Sets a screen's viewport again after the display changed size: the display
// position and size last asked for (scr_viewport_set) clipped to the display
// as it is now, with the present first visible line and column.
void scr_viewport_refit(ScreenRecord* screen);
// Scrolls the viewport so that the screen's cursor (and, where it fits, the
// whole current field) is visible. Called before a key is read.
void scr_viewport_follow_cursor(ScreenRecord* screen);
// Keeps the cursor of the current screen inside its visible part.
void scr_viewport_cursor_keep(ScreenRecord* screen);

// True when the cursor stands where an unplaced cursor (line 0, column 0)
// ends up once it is kept inside the viewport: inside a bordered window that
// is the first cell within the border.
bool scr_viewport_cursor_unplaced(const ScreenRecord* screen);

// The display lines and columns viewports may use, and the first line below
// the character-mode menu bar.
int scr_display_lines();
int scr_display_columns();
int scr_menu_bar_lines();

// Changes a screen's size (1..254 each): 0, SIZE_ bits, or -1.
int scr_size_set(ScreenRecord* screen, int lines, int columns);
// Before a screen's size changes with the presentation layer: its add-in
// geometry attributes 14, 24, 13 and 25 are cleared, the layer told of each.
void scr_size_addins_clear(ScreenRecord* screen);
// scr_size_set for the current screen when the size differs or a presentation
// layer is installed; else 0.
int scr_size_set_current(int lines, int columns);
// The size that holds all of a screen's elements, display texts and boxes
// (one more each way when bordered; at least 1, at most 254).
void scr_content_extent(const ScreenRecord* screen, int* lines, int* columns);

// True when either presentation flag of a field widget (its add-in flags 157
// and 158) is set; the presentation layer walks a screen's fields with it.
bool fld_has_presentation_bits(FieldRecord* widget);
