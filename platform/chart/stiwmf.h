// The chart library's Windows metafile back end: a placeable metafile (the
// 22-byte placeable header, then the metafile header and records) using only
// the records the window layer plays: objects (pens, brushes, fonts), lines,
// polygons, text (top-left aligned), window origin and extent.
#pragma once

#include <string>
#include <vector>

#include "platform/chart/stidraw.h"

// The bytes of the chart as a placeable metafile. The logical window is 1000
// by 1000 units with y growing downwards; the placeable header's bounding box
// is that window, at 200 units an inch.
std::string sti_wmf(const std::vector<StiCall>& chart);
