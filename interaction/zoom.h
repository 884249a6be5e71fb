// Zoom: an array of the current screen shown in a window of its own.
//
// zoom_field is what the ZOOM key runs on the current field. It refuses what
// cannot be zoomed: a field number outside the screen or an occurrence out of
// range (message SM_ZOOM_BAD_FIELD, -1), a screen marked SCR_NO_ZOOM, a field
// that is no scrolling array, and a member of a one-of or any-of selection
// group (0, so that the key is refused).
//
// The zoom levels themselves (zoom_open and the calls that suspend and resume
// them, interaction/inputloop_standins.h) are not in the tree yet.
#pragma once

#include <cstdint>

constexpr int SM_ZOOM_BAD_FIELD = 32776;
constexpr uint32_t SCR_NO_ZOOM = 0x1000;  // screen flag: nothing on this screen is zoomed

// Zooms occurrence `occurrence` (0: the current one) of field `field_number`
// of the current screen: 1 when a zoom level opened or switched, 0 when the
// field cannot be zoomed, negative on error.
int zoom_field(int field_number, int occurrence);
