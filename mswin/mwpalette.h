// The application palette.
//
// On a display of 256 colours or fewer the driver's colours are entries of
// one logical palette (PALETTEINDEX values): an entry is assigned on the
// first use of a colour, counted by every brush or widget that uses it and
// recycled when its count falls back to 0. The reserved system colours stay
// at both ends; the entries between are the dynamic range. Without a palette
// (the true-colour display) every function here does nothing and colours
// are plain RGB values.
//
// The display's palette capabilities, its system palette and the colour it
// shows for a colour are read through one seam, which tests replace with a
// palette device.
#pragma once

#include <cstdint>

#include "winsys/win32.h"

struct MwPaletteDevice {
    int (*caps)(int index);                                        // GetDeviceCaps of the display
    UINT (*system_entries)(UINT start, UINT count, PALETTEENTRY* out);
    COLORREF (*nearest_color)(COLORREF colour);                    // the colour the display shows
};
// Replaces the display the palette is read from; null restores the display.
void mw_palette_device_set(const MwPaletteDevice* device);
// The colour the display shows for a colour (the nearest it has).
COLORREF mw_nearest_color(COLORREF colour);

// 0; -14 when the display has no palette, -1 when memory runs out, -7 when
// the palette cannot be made (no palette is kept then).
int mw_palette_create();
int wc_palette_in_use();
HPALETTE wc_palette_handle();
// 1 when the colour is a palette-index value (0x01000000 | index).
bool mw_is_palette_index(COLORREF colour);

// The palette colour of (red, green, blue), an entry of the palette counted
// once more (and the entry of its complement with the flag); the RGB value
// without palette.
COLORREF wc_palette_rgb(int red, int green, int blue, int complement);
// The palette colour of the nearest entry when it is in use, else -1 (also
// without palette); adds nothing.
COLORREF wc_palette_lookup(int red, int green, int blue);
// The RGB value of a palette colour's entry (0 for a free dynamic entry);
// any other colour unchanged.
COLORREF wc_palette_color(COLORREF colour);
// Counts one more use of a palette colour's entry (unless counting is
// suspended); nothing for another colour.
void wc_palette_color_use(COLORREF colour);
// Drops one use of the colour's entry (and, with the flag, of its complement's).
void wc_palette_color_release(COLORREF colour, int complement);
// Queues a release, done by wc_palette_release_pending.
void wc_palette_release_later(COLORREF colour, int complement);
void wc_palette_release_pending();
// While set, uses are not counted.
void wc_palette_counting_suspend(int flag);
// The use count of an entry: -1 taken, 0 free, n in use; 0 without palette
// or outside it.
int wc_palette_use_count(int index);

// Selects and realises the palette in a device context; the previous
// palette, or null without palette.
HPALETTE wc_palette_select(HDC dc);
// 1 when realising in the window's context changed system entries (every
// top-level window is then redrawn), else 0.
int wc_palette_realize(HWND window);
// WM_PALETTECHANGED: realises in the own window when another thread's window
// changed the palette (the window layer's windows all share one thread).
void wc_palette_changed(HWND changing, HWND own);
// Shut-down: the palette, its entries and counts, the queued releases.
void wc_palette_free();
