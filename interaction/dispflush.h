// Display flush, cursor placement and screen-wide field operations.
//
// Before the program waits for a key, and whenever the application asks
// (sm_flush), the display is brought up to date: pending window clears, the
// dirty display lines (interaction/refresh.h), a pending bell, the cursor
// position and the cursor's visibility and shape. In character mode these go
// to the terminal-I/O hook; under a presentation layer the cursor goes to its
// control hook (2050 position, 2048 visibility, 2049 insert mode) and a flush
// ends with control operation 513.
//
// The cursor position sent last is kept, so that a position is sent once; it
// is forgotten whenever the terminal's cursor moves otherwise (a span written,
// the display cleared).
//
// Also here: the line layout of texts with escapes that the status line and
// word wrap use, clearing a screen's fields, and the installation of the
// display's functions into the window and widget hooks of the screen layer.
//
// The exported functions are in sm_display.h. One thread.
#pragma once

#include <cstdint>

struct ScreenRecord;
struct ElementRecord;

// Presentation control hook operations.
constexpr int XI_FLUSH_END = 513;
constexpr int XI_CURSOR_VISIBLE = 2048;
constexpr int XI_INSERT_MODE = 2049;
constexpr int XI_CARET = 2050;

// ---- Flushing -------------------------------------------------------------------------

// Runs pending window clears and refreshes every dirty display line.
void dsp_refresh_lines();
// The same, asking `stop` after each line written: a true answer ends the
// pass there, the lines below staying dirty for the next pass. True when the
// pass ended early.
bool dsp_refresh_lines_until(bool (*stop)());
// A pending bell, the cursor position and visibility, and the output flush.
void dsp_cursor_output();
// Before the program waits for a key: dsp_refresh_lines, then dsp_cursor_output.
void dsp_output_cursor();
// Rings the bell at the next cursor output.
void dsp_bell_request();
// Takes a pending bell away (a presentation layer rings it itself): true when
// one was pending.
bool dsp_bell_take();

// ---- Cursor --------------------------------------------------------------------------

// Places the cursor on the display: a negative column becomes 0; in character
// mode a row or column past the display becomes its last. Nothing is sent when
// the position is the one sent last. Returns the row.
int crs_put(int row, int column);
// Forgets the position sent last.
void crs_forget();
// The column the cursor takes on the status line (a screen cursor row of 255).
void crs_status_position_set(int column);
// Hides a visible cursor while a wide span is written (the next cursor output
// shows it again).
void crs_hide_for_output();
// The terminal's state is unknown (it was given away, or is new): the cursor
// position, its visibility and shape, and the attribute are sent afresh.
void dsp_terminal_state_forget();

// ---- Window clears ----------------------------------------------------------------------

// Marks a window for clearing before it is drawn (screen flag 0x400) unless its
// border style word has SCR_NO_CLEAR: its columns leave the dirty spans of its
// lines. The window stack's dsp_window_repaint_mark.
void dsp_window_repaint_mark(ScreenRecord* screen);
// Runs the pending clears: the whole display at once when a window with the
// default attributes covers it, else each marked window not covered by the
// windows above it, which then gets SCR_REDRAW.
void dsp_window_clears_run();
// While held, window clears wait.
void dsp_window_clears_hold(bool hold);

// ---- Fields --------------------------------------------------------------------------

// Clears the current screen's fields (only unprotected ones unless
// with_clear_protected): not option menus, list boxes, toggle, radio and check
// buttons; the selection groups too. 0, or -1 without a screen.
int scr_fields_clear(bool with_clear_protected);
// The clear-protection mask in effect: PROT_CPROTECT while the screen's
// unprotected fields are cleared (the occurrences of scrolling arrays that it
// marks are kept), else 0.
int scr_clear_mask();
// Puts a clear-protection mask in effect; returns the one it replaces.
int scr_clear_mask_set(int mask);
// Sets an element's occurrence to its empty value (field timeouts).
void fld_element_clear(ScreenRecord* screen, ElementRecord* element);

// ---- Line layout ------------------------------------------------------------------------

// Request flags of the line layout: the mode in the low four bits.
constexpr int LAYOUT_PLAIN = 0;         // no escapes
constexpr int LAYOUT_STATUS = 1;        // status line: escapes, lines are never cut back at a blank
constexpr int LAYOUT_ESCAPES = 2;       // any other mode: text with escapes
constexpr int LAYOUT_MODE_MASK = 0x0F;
constexpr int LAYOUT_NEWLINE_ENDS = 0x10;
constexpr int LAYOUT_RETURN_ENDS = 0x20;
constexpr int LAYOUT_TABS = 0x40;
constexpr int LAYOUT_ATTR_TAKES_COLUMN = 0x1000;
constexpr int LAYOUT_CONTINUE = 0x2000;

// Results of txt_layout_line.
constexpr int LAYOUT_FULL = 0;       // the row is full and text remains
constexpr int LAYOUT_DONE = 1;       // the text is used up
constexpr int LAYOUT_LINE_END = 2;   // the line ended at a line end

// The state of laying a text out line by line.
struct TextLayout {
    const char* text;        // the source text (NUL-ended); the caller keeps it
    int position;            // the next character to take
    int flags;               // LAYOUT_...
    uint32_t attribute;      // the current attribute
    uint32_t base_attribute; // the attribute a line starts with
    uint32_t allowed;        // attribute bits escapes may set
};
// A layout of text from its start.
TextLayout txt_layout_begin(const char* text, int flags, uint32_t attribute, uint32_t allowed);
// Lays the next line into chars and attributes (width cells each, width at
// most 256); the rest of the row is blank in the last attribute.
// Escapes (modes other than 0): %% a percent sign; %A with up to four hex
// digits and an optional ';' sets the attribute (0 means 7); %K with a key
// name of up to six characters and an optional ';' puts the key's label; %N
// ends the line; any other % stays as text.
int txt_layout_line(TextLayout* layout, char* chars, uint32_t* attributes, int width);

// ---- Installation -----------------------------------------------------------------------

// Installs the display's functions into the screen layer's window hooks (flush,
// emphasis, window marks, cursor, viewports, display size) and widget hooks
// (marking cells for redrawing).
void dsp_hooks_install();
