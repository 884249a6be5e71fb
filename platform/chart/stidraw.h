// The chart library's drawing: one layout of the current chart (titles, axes,
// bars, lines, points, pie wedges, legend) handed as primitives to a back
// end. Pie wedges are polygons, so that no back end needs arcs. A horizontal
// chart (other than XY) has its items down the side and its values across.
// Bars of a 3-D chart show their top and right side in darker shades; a 3-D
// pie is an ellipse on a rim of its depth.
//
// Layout coordinates are chart units: x from 0 (left) to 1000 (right), y from
// 0 (bottom) to 1000 (top).
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// One operation of the current chart and its arguments.
using StiArg = std::variant<int, double, std::string>;
struct StiCall {
    int ordinal;
    std::vector<StiArg> args;
};

struct StiColour {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const StiColour&) const = default;
};
struct StiPoint {
    double x, y;
};

// What a back end draws.
class StiPainter {
public:
    virtual ~StiPainter() = default;
    // The whole chart area in one colour, before anything else.
    virtual void background(StiColour colour) = 0;
    virtual void polygon(const std::vector<StiPoint>& points, StiColour fill) = 0;
    virtual void polyline(const std::vector<StiPoint>& points, StiColour colour) = 0;
    // A text of a height in chart units, centred on x (else starting at x),
    // its baseline at y.
    virtual void text(StiPoint at, double height, bool centred, const std::string& text, StiColour colour) = 0;
};

// An item drawn, for image maps: its kind ("bar", "wedge", "point"), data
// set and item (from 1) and its box in chart units.
struct StiDrawnItem {
    std::string kind;
    int data_set;
    int item;
    double left, bottom, right, top;
};

// Lays the chart out and draws it; the items drawn.
std::vector<StiDrawnItem> sti_draw(const std::vector<StiCall>& chart, StiPainter& painter);
