// Charts of report pages on the Windows side: in the viewer a chart box that
// draws the chart from its file, on the "windows" printer the chart's Windows
// metafile played into the item's rectangle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "winsys/win32.h"

struct BoxObject;
struct MetafileItem;
struct RwGraphPayload;

// Where the viewer's GUI drawing places a page: pixels per twip and the
// printable area's top left in pixels.
struct RwWinPagePlace {
    double scale_x, scale_y;
    double origin_x, origin_y;
};

// Makes the viewer's chart box (a copy of the template chart box) at a pixel
// rectangle; null without a template.
using RwWinChartFrame = BoxObject* (*)(double x, double y, double width, double height);

// A graph item of the page on show: the item's chart file is taken from the
// record onto the page's temporary files, and a chart box at the item's
// rectangle draws the chart from that file.
void rw_win_view_graph(MetafileItem& record, const RwWinPagePlace& place, std::vector<std::string>* temporary,
                       RwWinChartFrame frame);

// The 22-byte header of a placeable metafile: its bounding box and units an
// inch.
struct RwWinPlaceable {
    int left = 0, top = 0, right = 0, bottom = 0;
    int units_per_inch = 0;
};
constexpr size_t RW_WIN_PLACEABLE_SIZE = 22;
// Reads the header at the start of the bytes; false when they are shorter
// than it or do not start with the placeable key.
bool rw_win_placeable_read(const uint8_t* bytes, size_t size, RwWinPlaceable* out);

// Plays the metafile of a placeable metafile's bytes onto the rectangle with
// anisotropic mapping: the bounding box (or units an inch times 256 by 192
// when it is empty) fills the rectangle. false when the bytes are not a
// placeable metafile or the play fails.
bool rw_win_placeable_play(HDC dc, const RECT& rect, const uint8_t* bytes, size_t size);

// A graph item on a printer's page: the chart file is exported as a Windows
// metafile, played onto the rectangle and deleted. An item without chart, or
// whose export made no metafile, draws nothing. false when the play failed.
bool rw_win_print_graph(HDC dc, const RECT& rect, RwGraphPayload* payload);
