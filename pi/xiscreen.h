// Accessors of screens and the window stack.
//
// The presentation layer and the window-system driver never touch the screen
// manager's screen records or its window stack directly: they go through these
// functions, each a side-effect-free read or a write of exactly one field of a
// ScreenRecord or of the window stack's globals (no redisplay). A driver for
// another window system links against the same functions.
//
// sm_fake_wselect makes another screen current for a while without reordering
// the window stack (pushes and pops nest); xi_fake_wselect_frame does the same
// and gives the screen's Zel module a fresh frame, so that procedures called
// meanwhile resolve in that screen's own module.
//
// Everything runs on the one thread that owns the windows.
#pragma once

#include <cstdint>

struct ScreenRecord;
struct ElementRecord;

// Selectors of xi_screen_find.
constexpr int XI_FIND_FIELD = 4;       // key: a FieldRecord*
constexpr int XI_FIND_LABEL = 11;      // key: a TextArea*
constexpr int XI_FIND_BOX = 12;        // key: a BoxObject*
constexpr int XI_FIND_LEVEL = 18;      // key: n windows above the base form
constexpr int XI_FIND_NAME = 19;       // key: a screen name text
constexpr int XI_FIND_WINDOW_ID = 20;  // key: a window id

extern "C" {

// ---- Window stack -------------------------------------------------------------------

// The top window, null when none is open.
ScreenRecord* xi_window_top();
// The window below / above a screen (null at the bottom / top or for null).
ScreenRecord* xi_window_next(ScreenRecord* screen);
ScreenRecord* xi_window_above(ScreenRecord* screen);
// 1 when the screen is on the window stack, else 0.
int xi_window_is_open(ScreenRecord* screen);
// 1 when the upper of the two carries the sibling flag and so does every
// window between them; 0 when either is not on the stack.
int xi_window_is_sibling(ScreenRecord* a, ScreenRecord* b);
// sm_wselect with the screen's stack number; -1 when it is not on the stack
// (the stack is then left alone).
int xi_window_select(ScreenRecord* screen);
// The current screen, null when none.
ScreenRecord* xi_screen_current();
// A screen by selector (XI_FIND_...); pointers travel in the key word. Null
// for an unknown selector or when nothing matches.
ScreenRecord* xi_screen_find(int selector, intptr_t key);

// ---- Screen fields ----------------------------------------------------------------

const char* xi_screen_name(ScreenRecord* screen);
// The window id (unique per opened screen); 0 for null.
int xi_screen_window_id(ScreenRecord* screen);
// Element of field number n (1-based); null outside 1..element count.
ElementRecord* xi_screen_elem(ScreenRecord* screen, int n);
int xi_screen_cur_field_number(ScreenRecord* screen);
// The current occurrence kept in the record; for the current screen with none
// kept, the occurrence the current element shows.
int xi_screen_cur_occurrence(ScreenRecord* screen);
// The whole attribute record {length, code, data} of a code, null when absent.
const uint8_t* xi_screen_attr(ScreenRecord* screen, int code);
// The external help topic (attribute 71's text), null when absent.
const char* xi_screen_help_topic(ScreenRecord* screen);
// 1 when attribute 91 is absent or 0 (the driver's 3-D option decides).
int xi_screen_3d_default(ScreenRecord* screen);
// 1 when attribute 91 is present with value 1.
int xi_screen_3d_on(ScreenRecord* screen);
// scr_inquire with the viewport codes made 0-based.
int xi_screen_inquire(ScreenRecord* screen, int code);
// 1 when scr_inquire gives a positive value.
int xi_screen_inquire_positive(ScreenRecord* screen, int code);
int xi_screen_in_edit_mode(ScreenRecord* screen);     // flag 0x8000 as 0/1; 0 for null
int xi_screen_is_zoom_level(ScreenRecord* screen);    // flag 0x8, nonzero when set
int xi_screen_is_zoom_form(ScreenRecord* screen);     // flag 0x20000 as 0/1
int xi_screen_flag_10000(ScreenRecord* screen);       // no sizing border
int xi_screen_flag_40000(ScreenRecord* screen);       // no caption
int xi_screen_flag_10000000(ScreenRecord* screen);    // no presentation form
// 1 when the window is to have no border / no system menu.
int xi_screen_style_bit80_clear(ScreenRecord* screen);
int xi_screen_style_bit10_clear(ScreenRecord* screen);
// 1 when the background attribute carries BLANK (windows not painted).
int xi_screen_paint_held(ScreenRecord* screen);
// 1 when the screen is laid out in pixels (positioning state 3): by the
// layout pass, or as its screen file was saved.
int xi_screen_is_positioned(ScreenRecord* screen);

// ---- Writers (exactly the field named; no redisplay) ------------------------------------

// flag nonzero clears the sibling flag; 0 sets it, except on the base form.
void xi_screen_sibling_set(ScreenRecord* screen, int flag);
// flag nonzero sets the dialog flag 0x20000, 0 clears it.
void xi_screen_dialog_set(ScreenRecord* screen, int flag);
// Positioning state 3 (laid out) or 1 (a new layout asked for): the layout
// mode the screen is saved with.
void xi_screen_mark_positioned(ScreenRecord* screen);
void xi_screen_mark_adjust(ScreenRecord* screen);
void xi_screen_set_viewport_lines(ScreenRecord* screen, int origin_line, int end_line);
void xi_screen_set_viewport_columns(ScreenRecord* screen, int origin_column, int end_column);
void xi_screen_set_offset(ScreenRecord* screen, int column_offset, int line_offset);
void xi_screen_move_offset(ScreenRecord* screen, int column_delta, int line_delta);
// Ends an active zoom first when the screen is not current; then
// scr_size_set's status.
int xi_screen_resize(ScreenRecord* screen, int lines, int columns);
void xi_screen_colors_refresh(ScreenRecord* screen);

// ---- Miscellaneous -----------------------------------------------------------------

// The default screen-file extension.
const char* xi_screen_extension();
// The text translated through display translation table 0 (labels) or 1
// (field data); the text itself for another table, an unset table or null.
// The result lives in a rotating temporary buffer (or, above 254 characters,
// in a buffer of this module that the next long call reuses): copy to keep.
const char* xi_text_translate(int table, const char* text);
// 1 sets insert mode, 2 overtype, other values only ask; the mode before the
// call as 1 (insert) or 2 (overtype).
int xi_insert_mode_set(int mode);

// With a screen: makes it current, saving the current one (0; -1 and nothing
// changed when memory runs out). With null: restores the screen saved by the
// matching push (0), or reports an unmatched pop and changes nothing (-1).
int sm_fake_wselect(ScreenRecord* screen);
// sm_fake_wselect with a fresh Zel frame naming the screen's module (screen),
// or its undoing (null).
void xi_fake_wselect_frame(ScreenRecord* screen);

}  // extern "C"
