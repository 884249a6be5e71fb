// The 3-D look and colour arithmetic.
//
// Edges of the 3-D look are one-pixel lines in four system colours
// (highlight, face, shadow, frame). Colours of their own get their shadow,
// highlight or contrasting partner through hue, lightness and saturation:
// hue 0-360 degrees, lightness and saturation 0-255.
#pragma once

#include <cstdint>

#include "winsys/win32.h"

// Indexes of the 3-D colour set.
inline constexpr int MW3D_HIGHLIGHT = 0;
inline constexpr int MW3D_FACE = 1;
inline constexpr int MW3D_SHADOW = 2;
inline constexpr int MW3D_FRAME = 3;
// Sides of mw3d_edge.
inline constexpr int MW3D_TOP_BOTTOM = 1;
inline constexpr int MW3D_LEFT_RIGHT = 2;

// Builds the colour set and its brushes (start-up), deletes them (shut-down),
// builds them again (a system colour change).
void mw3d_init();
void mw3d_free();
void mw3d_syscolor_change();
COLORREF mw3d_color(int index);

void mw3d_edge(HDC dc, const RECT& r, int top_left, int bottom_right, int sides);
// A raised or sunken frame one pixel outside the rectangle.
void mw3d_raised(HDC dc, const RECT& r);
void mw3d_sunken(HDC dc, const RECT& r);
void mw3d_etched(HDC dc, const RECT& r, int sides);
// The face brush, with the context's background colour set to the face colour.
HBRUSH mw3d_face_brush(HDC dc);

// Mode 0 the contrasting colour, 1 the shadow, 2 the highlight; black for
// another mode.
COLORREF mw_color_derive(COLORREF colour, int mode);
void mw_rgb_to_hls(COLORREF colour, uint16_t* hue, uint16_t* lightness, uint16_t* saturation);
void mw_hls_to_rgb(COLORREF* colour, int hue, int lightness, int saturation);
int mw_hls_value(double m1, double m2, int hue);
