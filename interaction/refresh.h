// Display refresh and terminal output.
//
// Before the next key is read the dirty spans (interaction/dirty.h) are
// flushed line by line. Without a presentation layer each dirty span of a form
// line is composed again from the window stack, bottom to top: for each opaque
// window its background, border and title, its boxes, display texts, fields,
// scroll marks on its border, and the drop shadow of the emphasised window;
// then the span goes to the terminal-I/O hook as one TioSpan with its
// attributes. With a presentation layer's control hook the windows are drawn
// by the presentation layer: dirty form lines are only made clean, and the
// status line is refreshed through the hook.
//
// Attributes reach the terminal through dsp_attr_put, which sends the terminal
// strings of the video file for the attribute bits the terminal has (its two
// capability words and 0x1010) when they differ from the ones sent last. On a
// terminal with colours a REVERSE attribute is sent as swapped colours.
// Characters of a graphics character set (the video file's character table and
// set attribute words) are sent translated, with their set's attribute.
//
// Each element is painted in its paint attribute: its own or override
// attribute, its effective colours when it inherits, and the emphasis of the
// current field, of selected items and of disabled buttons. The paint attribute
// is kept until the element is invalidated.
//
// One thread.
#pragma once

#include <cstdint>

struct ScreenRecord;
struct ElementRecord;

// Presentation control hook operations.
constexpr int XI_STATUS_PENDING = 1024;
constexpr int XI_STATUS_REDRAW = 1025;
// Mouse hook operations.
constexpr int MOUSE_OP_SPAN = 8;     // int[4]: line, first column, line, last column
constexpr int MOUSE_OP_LINE = 16;    // int*: the line composed

// ---- Elements ----------------------------------------------------------------------

// Sets the element's repaint bit, drops its paint attribute and marks its screen.
void dsp_element_invalidate(ElementRecord* element);
// Keeps the attribute as the element's paint attribute; a change of a paint
// attribute computed before marks the element for repainting.
void dsp_element_attr_set(ElementRecord* element, uint32_t attribute);
// The attribute the element is painted with; BLANK means invisible.
uint32_t dsp_element_paint_attr(ElementRecord* element);
// An attribute in the current form: the bits of option GA_CURMASK cleared,
// then XOR option GA_CURATT (a push button with the focus, a grid's striped
// current row).
uint32_t dsp_current_form_attr(uint32_t attribute);
// An attribute greyed by the screen's greying masks: XOR option FE_SWATTRS,
// AND option FE_KEEPATTRS, OR option FE_SETATTRS (disabled buttons, inactive
// menu items, greyed system-menu items).
uint32_t dsp_disabled_attr(uint32_t attribute);
// 1 when occurrence k of field n of the current screen counts as empty for
// painting (types 0 and 9, option IXO5_COMPATIBLE; never on pop-up windows).
int fld_occ_is_empty(int field_number, int occurrence, int widget_type);

// ---- Lines -------------------------------------------------------------------------

// Refreshes one display line: composes its dirty span and writes it.
void dsp_line_refresh(int line);
// Composes the columns first..last of a form line into the assembly rows
// without writing them.
void dsp_line_compose(int line, int first, int last);
// A window border's attribute: the style's attribute word merged, limited to
// what the terminal shows.
uint32_t dsp_border_attr(uint8_t border_byte, uint32_t attribute);
// Sets SCR_REDRAW on the current screen when it has a border.
void scr_border_invalidate();

// ---- Terminal attributes and character sets ---------------------------------------------

void dsp_attr_put(uint32_t attribute);
// Reverse video in colours: an attribute with REVERSE shows its foreground
// colour as the background, and black over cyan, yellow and white (HILIGHT
// toggled), else white, as the foreground; its background colour and REVERSE
// are dropped. An attribute without REVERSE comes back unchanged.
uint32_t dsp_reverse_colours(uint32_t attribute);
// Forgets the attribute sent last, so that the next one is sent in any case.
void dsp_attr_forget();
// Turns an active graphics character set off (terminal control 6).
void dsp_graphics_reset();
// Prepares the graphics character sets from the video file (entries 20 and 71).
void dsp_charset_init();
