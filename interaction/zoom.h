// Zoom: an array of the current screen shown in a window of its own.
//
// zoom_field is what the ZOOM key runs on the current field. It refuses what
// cannot be zoomed: a field number outside the screen or an occurrence out of
// range (message SM_ZOOM_BAD_FIELD, -1), a screen marked SCR_NO_ZOOM, a field
// that is no scrolling array (a shifting field gets an array of one
// occurrence and is zoomed at its full length), and a member of a one-of or
// any-of selection group (0, so that the key is refused).
//
// A zoom level is the library window ZOOM_FORM_NAME (a screen holding one
// field, the anchor) opened at the cursor, with one new field per zoomed
// array placed side by side above the anchor, one element per row. Each zoom
// field works on the store of the array it shows: while the zoom level is the
// current screen the zoom fields own the store, and whenever control goes
// back to the underlying screen (zoom_leave_if_moved) the store and its
// occurrence count go back to the underlying arrays, which show it again.
// zoom_resume hands it to the zoom fields again; each switch carries the
// arrays' top occurrence along. So an edit in the zoom is an
// edit of the underlying array, and the application's functions, which run
// while the zoom is left, see the underlying screen as the current one.
//
// Levels stack: ZOOM on a level that shows several arrays opens a level
// above it for the array of the chosen column alone (at its full width when
// it shifts), whose zoom field then works on the store of the level below;
// ZOOM on that level, or XMIT, goes back to the level below. ZOOM on a level
// showing one array over the underlying screen is refused. Leaving the zoom
// hands the store down through every level; resuming brings it back up.
// One thread.
#pragma once

#include <cstdint>

struct FieldRecord;
struct ElementRecord;
struct ScreenRecord;

constexpr int SM_ZOOM_BAD_FIELD = 32776;
constexpr uint32_t SCR_NO_ZOOM = 0x1000;        // screen flag: nothing on this screen is zoomed
constexpr const char* ZOOM_FORM_NAME = "ixzoom"; // the system library's zoom window

// Zoom modes of a field.
constexpr int ZOOM_MODE_NONE = 0;
constexpr int ZOOM_MODE_ARRAY = 8;          // this array alone
constexpr int ZOOM_MODE_SYNCHRONISED = 24;  // the arrays synchronised with it
constexpr int ZOOM_MODE_FULL_WIDTH = 1;     // added: fields at their full (shifting) width

// Zoom option word, the behaviour option ZM_SC_OPTIONS (initially
// ZOOM_OPT_SYNCHRONISED; 0 turns zooming off), which sm_option and the set-up
// files set: bit ZOOM_OPT_SYNCHRONISED (symbolic name ZM_PARALLEL) zooms the
// synchronised arrays together, ZOOM_OPT_SHIFTING (ZM_MAXIMUM) zooms a
// shifting field at its full length. ZM_SH_OPTIONS (initially 1) is the mode
// used when a shifting field's mode comes out 0. The switch ZM_DISPLAY
// (initially 0; set by a set-up file at start-up, or by sm_option) gives a
// zoom window 254 rows and columns, a screen's largest size, whatever the
// display's, so that it shows a whole array at once.
constexpr int ZOOM_OPT_SYNCHRONISED = 0x10;
constexpr int ZOOM_OPT_SHIFTING = 0x20;

// Zooms occurrence `occurrence` (0: the current one) of field `field_number`
// of the current screen: 1 when a zoom level opened, 0 when the field cannot
// be zoomed, negative on error.
int zoom_field(int field_number, int occurrence);

// The zoom mode of a field of the current screen (ZOOM_MODE_...).
int zoom_mode(FieldRecord* field);

// The layout of a zoom level over a field.
struct ZoomLayout {
    int mode;           // the mode, ZOOM_MODE_SYNCHRONISED cleared when only the field's array fits
    int arrays;         // arrays shown side by side
    int current;        // index (from 0) of the field's own array among them
    int width;          // window columns
    int height;         // window lines
    int short_total;    // columns needed at the fields' on-screen lengths (see zoom.cpp)
    int full_total;     // columns needed at their full widths
    FieldRecord* fields[255];  // the arrays' fields, lowest field number first
};
// Works out the layout for a field and a mode not 0; false when it has no arrays.
bool zoom_layout(FieldRecord* field, int mode, ZoomLayout* layout);

// Opens the first zoom level over a scrolling array of the current screen at
// an occurrence (0: its current one): 1 when a level opened, 0 when the field cannot be zoomed, -3 when the
// zoom window does not hold exactly one field, another negative result when
// it could not be opened.
int zoom_open(FieldRecord* field, int occurrence);
// Start of input: the zoom level comes back on top at the place the cursor
// stands on the underlying screen (1), or ends when it does not show that
// field (0); 0 without a zoom.
int zoom_resume();
// End of input and around application functions: from the zoom level back to
// the underlying screen at the matching field, occurrence and offset (1); 0
// when the current screen is no zoom level.
int zoom_leave_if_moved();
// XMIT, EXIT, CLWIN and the close request on a zoom level: the level closes
// and the cursor goes to the matching place of the level below, or of the
// underlying screen. 1 when a level closed, else 0.
int zoom_step_back();
// After a window closed: every zoom window that no longer lies directly above
// the screen it zooms is linked there again, lowest level first.
void zoom_relink();
// Closes every zoom level and restores the zoomed arrays' occurrence counts;
// without a zoom only clears SCR_ACTIVE_ZOOM of the current screen.
void zoom_end();
// Whether a zoom level is open.
bool zoom_is_open();
// The underlying field number, occurrence and shift offset that the zoom's
// current field stands for; false when the current screen is no zoom level.
bool zoom_position(int* field_number, int* occurrence, int* offset);
// The element of the underlying array that an element of a zoom window
// stands for; the element itself elsewhere.
ElementRecord* zoom_map_element(ElementRecord* element);
// The screen that a request about field *field of `screen` concerns, for the
// transaction manager's request hook: a zoom window stands for the screen
// under the zoom windows, and a zoom field's number becomes the number of the
// array it shows there (occurrence numbers stay, the two sharing one store).
// A field of a zoom window that shows no array (the anchor) leaves the zoom
// window as the answer. Any other screen is its own answer; field may be null
// or point at 0 (no field).
ScreenRecord* zoom_request_screen(ScreenRecord* screen, long* field);
// True when the field (of the underlying screen or of a level) is shown by
// the zoom level above it.
bool zoom_shown_above(const FieldRecord* field);
// The occurrences to keep in an array after a zoom: its last occurrence
// holding data, at least `count` and the current occurrence, at most its maximum.
int zoom_rows_shown(FieldRecord* field, int count);
