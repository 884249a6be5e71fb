// Charts of report pages on the Windows side: in the viewer a chart box that
// draws the chart from its file, on the "windows" printer the chart's Windows
// metafile played into the item's rectangle, on the clipboard's page the
// chart's metafile records placed onto the item's rectangle.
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

// A page recorded into a metafile context (the clipboard's): its mapping is
// window origin 0 and this window extent, against the viewport the program
// that plays the page sets. The players of metafiles keep at most 1024
// objects a metafile; the page's own pens, brushes and fonts keep a share of
// them, and its charts may add as many distinct objects as are left.
constexpr size_t RW_WIN_PAGE_CHART_OBJECTS = 1024 - 128;
struct RwWinMetafilePage {
    SIZE extent{0, 0};
    size_t objects_left = RW_WIN_PAGE_CHART_OBJECTS;
};

// How a chart's placeable metafile went onto a metafile page.
enum class RwWinPagePlay {
    placed,
    damaged,      // not a placeable metafile, or its records do not fit its bytes
    unplaceable,  // its window on the page does not fit 16 bits (a chart too
                  // small for the page), or it needs more objects than are left
};

// Rewrites the bytes of a placeable metafile into the bytes of a metafile
// (header and records, as SetMetaFileBitsEx takes them) that draws the chart
// onto the rectangle of the page, whose window is origin 0 and the extent,
// with window records alone, since a metafile records no viewport:
//   - the chart's window (its bounding box, as for a printer, then each
//     window origin and extent it sets) of origin O and extent E becomes the
//     page's window of extent page extent x E / rectangle width and origin
//     O - rectangle left x E / rectangle width (likewise vertically);
//   - its mapping mode records go (the page keeps its player's);
//   - each distinct pen, brush and font is made once and never deleted, so
//     the chart takes one slot of the page's object table for each.
// *objects receives the count of distinct objects; more than max_objects
// makes the chart unplaceable. The output is empty unless placed.
RwWinPagePlay rw_win_placeable_for_page(const uint8_t* bytes, size_t size, const RECT& rect, SIZE page,
                                        size_t max_objects, std::vector<uint8_t>* out, size_t* objects);

// Plays a chart's placeable metafile onto the rectangle of a page being
// recorded into the metafile context dc. Afterwards the page's own window,
// pen, brush, font, colours, background mode and drawing mode are recorded
// again, so that what the page draws after the chart keeps its place and
// looks. A placed chart takes its objects from page->objects_left; an
// unplaceable one draws nothing.
RwWinPagePlay rw_win_placeable_play_page(HDC dc, RwWinMetafilePage* page, const RECT& rect, const uint8_t* bytes,
                                         size_t size);

// A graph item on a printer's page: the chart file is exported as a Windows
// metafile, played onto the rectangle and deleted. With a metafile page the
// chart goes onto the page as rw_win_placeable_play_page places it (a chart
// it cannot place draws nothing). An item without chart, or whose export
// made no metafile, draws nothing. false when the play failed or the chart's
// metafile is damaged.
bool rw_win_print_graph(HDC dc, const RECT& rect, RwGraphPayload* payload, RwWinMetafilePage* page = nullptr);
