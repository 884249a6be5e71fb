// The chart library's raster back end: a chart drawn into a palette image
// with libgd's built-in fonts and no anti-aliasing, so that every pixel keeps
// an exact chart colour, written as a GIF (through giflib) or a PNG.
#pragma once

#include <string>
#include <vector>

#include "platform/chart/stidraw.h"

struct StiRasterOptions {
    int width = 640;
    int height = 480;
    bool interlaced = false;
    int transparent = -1;   // the library colour index drawn transparent, -1 none
};

// Writes the chart as a GIF (GIF87a, or GIF89a with a graphic control
// extension when a transparent colour is asked for) or a PNG. False when the
// image or the file cannot be made. drawn receives the items drawn in pixels
// (left, top, right, bottom as left, bottom, right, top with y down).
bool sti_raster_gif(const std::vector<StiCall>& chart, const StiRasterOptions& options, const std::string& path,
                    std::vector<StiDrawnItem>* drawn);
bool sti_raster_png(const std::vector<StiCall>& chart, const StiRasterOptions& options, const std::string& path);
// The colour of a library colour index in the chart (for the transparent
// background), or false.
bool sti_colour_of_index(const std::vector<StiCall>& chart, int index, StiColour* colour);
