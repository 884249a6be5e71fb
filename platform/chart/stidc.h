// The chart library's device-context back end: the chart drawn through the
// window layer's GDI into one of its device contexts (a window's, a memory
// context with a bitmap, a printer's page). Pens and brushes carry the
// chart's colours; polygons (pie wedges too) are Polygon, the background a
// Rectangle, lines MoveToEx and LineTo, texts ExtTextOut in Arial fonts made
// with CreateFontIndirect. Only this back end calls the layer: the raster,
// PostScript and metafile back ends draw without it.
#pragma once

#include <vector>

#include "platform/chart/stidraw.h"

// True when the window layer knows the context as a device context.
bool sti_dc_known(void* context);
// Draws the chart into the context's clip box (chart unit 0 at its left and
// bottom, 1000 at its right and top); an empty clip box draws nothing. False
// when the context is not one the layer knows; then nothing is drawn. The
// context's selected objects, colours and modes are as before afterwards.
bool sti_dc_draw(const std::vector<StiCall>& chart, void* context);
