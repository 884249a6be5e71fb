// Display resize and fitting a screen to its data. The exported functions
// (sm_resize, sm_shrink_to_fit) are in sm_display.h.
#pragma once

// The resize without the repaint: the display's size becomes lines x columns
// (each 1-254), the screen image is built again and every window's viewport
// is set again so that it is clipped to the new display. 0, or -1 when a
// size is out of range or no video file is loaded (nothing changes then).
int sm_resize_apply(int lines, int columns);
