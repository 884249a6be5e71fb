// The chart library's layout of a chart; see stidraw.h.
#include "platform/chart/stidraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/chart/sti32.h"

namespace {

// Folds the recorded operations into one Model, then turns that Model into polygons, polylines and
// texts on the painter passed in. sti_draw lets model_of finish before it paints, so a colour may
// be defined after the operation that names its index. Background and titles come first; the Plot
// rectangle is then fitted between titles and legend and handed to draw_pie or draw_series. Both
// append a box for each wedge, bar or point to the list that sti_draw returns. Horizontal charts
// go through the same draw_series, with a TurnedPainter in between, so the layout itself is
// upright only.
constexpr double kPi = 3.14159265358979323846;
constexpr double kWedgeStep = 3.0;       // degrees between the points of a wedge's arc
// Compared with a data item as text, so only this exact spelling marks a gap; 0.000012312 is read
// as a number.
constexpr const char* kEmptyValue = ".000012312";
constexpr int kStyleBar = 38, kStyleLine = 39, kStylePoint = 40, kStyleCurve = 42, kStyleArea = 43;
constexpr int kHorizontal = 17;   // orientation of ChartType

// An argument that is absent or of another type, a double included, reads as 0. model_of relies on
// this and does no checking of its own.
int int_at(const StiCall& call, size_t k) {
    return k < call.args.size() && std::holds_alternative<int>(call.args[k]) ? std::get<int>(call.args[k]) : 0;
}
std::string text_at(const StiCall& call, size_t k) {
    return k < call.args.size() && std::holds_alternative<std::string>(call.args[k]) ? std::get<std::string>(call.args[k])
                                                                                       : std::string();
}
// Reads a counted list: the count at first, the texts right behind it. Arguments 2, "1 2", "3 4"
// give two texts. A count of 0 or less gives an empty list, and a text not supplied becomes an
// empty entry.
std::vector<std::string> texts_from(const StiCall& call, size_t first) {
    std::vector<std::string> out;
    const int count = int_at(call, first);
    for (int k = 0; k < count; ++k) out.push_back(text_at(call, first + 1 + static_cast<size_t>(k)));
    return out;
}

// Values of a data text; an empty item is NaN.
std::vector<double> values_of(const std::string& text) {
    std::vector<double> out;
    // Whitespace of any length separates items, so a gap has to be written out as kEmptyValue. An
    // item that is no number becomes 0 through strtod.
    std::istringstream in(text);
    std::string item;
    while (in >> item) out.push_back(item == kEmptyValue ? std::nan("") : std::strtod(item.c_str(), nullptr));
    return out;
}

// The height is the text size in force when the title's operation was read, in chart units like x
// and y.
struct Title {
    std::string text;
    double x, y, height;
};

// The chart as its operations describe it.
struct Model {
    std::map<int, StiColour> slots;     // data-colour slots
    std::map<int, StiColour> colours;   // colour indices made by Color
    // Indices into colours, looked up only when drawing. An index without an entry, as -1 normally
    // is, gives the default that sti_draw passes.
    int background = -1;
    int foreground = -1;
    int type = 2;
    int orientation = 0;
    int depth = 0;          // 3-D depth of bars, tenths of a per cent of a bar's width (0: flat)
    int rotation = 0;       // 3-D horizontal rotation in degrees
    int pie_depth = 0;      // 3-D pie: depth in tenths of a per cent of the radius (0: flat)
    int pie_rotation = 0;   // 3-D pie: vertical rotation in degrees
    std::vector<std::string> data;
    // In an XY chart the number counts x/y pairs, not data texts. A set without an entry gets its
    // slot and style from draw_series.
    std::map<int, int> set_slot, set_style;   // per data set from 1
    std::map<int, int> segment_slot;          // per pie segment from 1
    std::vector<Title> titles;
    std::vector<std::string> legend;

    StiColour colour(int index, StiColour otherwise) const {
        const auto found = colours.find(index);
        return found != colours.end() ? found->second : otherwise;
    }
    // Uses find because operator[] would insert missing slots and cannot be called on a const
    // Model. An undefined slot reads as black.
    StiColour slot(int number) const {
        const auto found = slots.find(number);
        return found != slots.end() ? found->second : StiColour{0, 0, 0};
    }
};

Model model_of(const std::vector<StiCall>& chart) {
    Model m;
    // Running state: a size applies to the titles read after it. With size 40, title A, size 20,
    // title B, A keeps 40 and B gets 20.
    int text_size = 20;
    for (const StiCall& call : chart) {
        switch (call.ordinal) {
            case STI32_COLOR_DS:
                // The casts keep a component modulo 256, so 300 would become 44.
                m.slots[int_at(call, 0)] = {static_cast<uint8_t>(int_at(call, 1)), static_cast<uint8_t>(int_at(call, 2)),
                                            static_cast<uint8_t>(int_at(call, 3))};
                break;
            case STI32_COLOR:
                m.colours[int_at(call, 4)] = {static_cast<uint8_t>(int_at(call, 0)),
                                              static_cast<uint8_t>(int_at(call, 1)),
                                              static_cast<uint8_t>(int_at(call, 2))};
                break;
            case STI32_CHART_APPEAR: m.background = int_at(call, 0); break;
            case STI32_TEXT_FONT: m.foreground = int_at(call, 2); break;
            case STI32_CHART_TYPE:
                m.type = int_at(call, 0);
                m.orientation = int_at(call, 2);
                break;
            // Replaces the whole list, so the last such operation wins, whereas titles accumulate.
            case STI32_DATA: m.data = texts_from(call, 0); break;
            case STI32_3D_PIE:
                // Within 0 to 90 degrees the sine and cosine used by draw_pie do not turn
                // negative, and the second clamp limits the depth to one radius.
                m.pie_rotation = std::clamp(int_at(call, 0), 0, 90);
                m.pie_depth = std::clamp(int_at(call, 1), 0, 1000);
                break;
            case STI32_3D_APPEAR:
                m.rotation = std::clamp(int_at(call, 0), 0, 90);
                m.depth = std::clamp(int_at(call, 2), 0, 1000);
                break;
            case STI32_DATA_APPEAR:
                m.set_slot[int_at(call, 0)] = int_at(call, 3);
                m.set_style[int_at(call, 0)] = int_at(call, 2);
                break;
            case STI32_PIE_SEGMENT: m.segment_slot[int_at(call, 0)] = int_at(call, 1); break;
            case STI32_TEXT_SIZE: text_size = int_at(call, 0); break;
            case STI32_TEXT_LINE:
                m.titles.push_back({text_at(call, 1), static_cast<double>(int_at(call, 2)),
                                    static_cast<double>(int_at(call, 3)), static_cast<double>(text_size)});
                break;
            case STI32_LEGEND: m.legend = texts_from(call, 0); break;
            default: break;
        }
    }
    return m;
}

// The corners go round the edge in order, so the polygon does not cross itself.
std::vector<StiPoint> box(double left, double bottom, double right, double top) {
    return {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
}

StiColour shaded(StiColour colour, double factor) {
    const auto scale = [&](uint8_t c) { return static_cast<uint8_t>(std::lround(c * factor) > 255 ? 255 : std::lround(c * factor)); };
    return {scale(colour.red), scale(colour.green), scale(colour.blue)};
}

// The depth of a 3-D bar: its top and its right side, receding at the
// horizontal rotation, in darker shades of the bar's colour.
void bar_depth(const Model& m, double left, double bottom, double right, double top, StiColour colour,
               StiPainter& painter) {
    if (m.depth <= 0) return;
    // A bar 80 wide at depth 500 recedes by 40. Without a rotation the angle is 45 degrees, so dx
    // and dy are both about 28.3.
    const double length = (right - left) * m.depth / 1000.0;
    const double angle = (m.rotation > 0 ? m.rotation : 45) * kPi / 180;
    const double dx = length * std::cos(angle), dy = length * std::sin(angle);
    painter.polygon({{left, top}, {right, top}, {right + dx, top + dy}, {left + dx, top + dy}}, shaded(colour, 0.85));
    painter.polygon({{right, bottom}, {right + dx, bottom + dy}, {right + dx, top + dy}, {right, top}}, shaded(colour, 0.7));
}

// The rectangle the data is drawn in, in chart units. sti_draw adjusts bottom and top first and
// keeps them at least 100 apart, so dividing by the height is possible.
struct Plot {
    double left = 120, bottom = 120, right = 940, top = 860;
};

// Uses the first data text only. Each positive value takes its share of 360 degrees, starting at
// the top and running counter-clockwise, since y grows upwards. The wedges are collected before
// painting because every rim must go down before the first top face.
void draw_pie(const Model& m, const Plot& plot, StiPainter& painter, std::vector<StiDrawnItem>& drawn) {
    if (m.data.empty()) return;
    const std::vector<double> values = values_of(m.data[0]);
    double total = 0;
    for (const double v : values) {
        // Comparisons with NaN are false, so gaps drop out here together with zero and negative
        // values.
        if (v > 0) total += v;
    }
    if (total <= 0) return;
    StiPoint centre{(plot.left + plot.right) / 2, (plot.bottom + plot.top) / 2};
    // The default plot is 820 by 740, which gives 370 * 0.9 = 333 and leaves a margin round the
    // pie.
    const double radius = std::min(plot.right - plot.left, plot.top - plot.bottom) / 2 * 0.9;
    // A 3-D pie is seen from above at its vertical rotation: an ellipse on a
    // rim of its depth, the rim in darker shades of the segments' colours.
    double squash = 1, depth = 0;
    if (m.pie_depth > 0) {
        // At rotation 30 the ellipse is half as high as it is wide. The floor of 10 degrees keeps
        // the ratio at about 0.17 for rotation 0, where the faces would otherwise collapse to a
        // line.
        squash = std::sin(std::max(m.pie_rotation, 10) * kPi / 180);
        depth = radius * m.pie_depth / 1000.0 * std::cos(m.pie_rotation * kPi / 180);
        // The rim hangs below the faces, so raising the centre by half the depth keeps the two
        // together centred in the plot.
        centre.y += depth / 2;
    }
    struct Wedge {
        std::vector<StiPoint> arc;
        StiColour fill;
        int item;
    };
    std::vector<Wedge> wedges;
    double angle = 90;
    for (size_t i = 0; i < values.size(); ++i) {
        // Skips just the values the total left out, so the sweeps add up to 360. The index still
        // advances, which ties slot and item numbers to the position in the data.
        if (!(values[i] > 0)) continue;
        const double sweep = 360 * values[i] / total;
        Wedge w;
        // Values 1 and 3 sweep 90 and 270 degrees, which makes 30 and 90 steps, or 31 and 91
        // points with both ends included.
        const int steps = std::max(1, static_cast<int>(std::ceil(sweep / kWedgeStep)));
        for (int k = 0; k <= steps; ++k) {
            const double a = (angle + sweep * k / steps) * kPi / 180;
            w.arc.push_back({centre.x + radius * std::cos(a), centre.y + radius * squash * std::sin(a)});
        }
        const auto slot = m.segment_slot.find(static_cast<int>(i) + 1);
        // Default slots repeat after 15, so the sixteenth item takes the slot of the first.
        w.fill = m.slot(slot != m.segment_slot.end() ? slot->second : STI32_DATA_SLOT_FIRST + 1 + static_cast<int>(i % 15));
        w.item = static_cast<int>(i) + 1;
        wedges.push_back(std::move(w));
        angle += sweep;
    }
    if (depth > 0) {
        // The rim first: the top faces cover its far half.
        for (const Wedge& w : wedges) {
            // Follows the arc and returns along a copy lowered by the depth, which closes a band.
            std::vector<StiPoint> rim = w.arc;
            for (auto p = w.arc.rbegin(); p != w.arc.rend(); ++p) rim.push_back({p->x, p->y - depth});
            painter.polygon(rim, shaded(w.fill, 0.7));
        }
    }
    for (const Wedge& w : wedges) {
        std::vector<StiPoint> wedge{centre};
        wedge.insert(wedge.end(), w.arc.begin(), w.arc.end());
        // Starts from the centre because a narrow wedge's arc does not reach it. The box covers
        // the top face, without the rim.
        double left = centre.x, right = centre.x, bottom = centre.y, top = centre.y;
        for (const StiPoint& p : w.arc) {
            left = std::min(left, p.x), right = std::max(right, p.x);
            bottom = std::min(bottom, p.y), top = std::max(top, p.y);
        }
        painter.polygon(wedge, w.fill);
        drawn.push_back({"wedge", 1, w.item, left, bottom, right, top});
    }
}

// Finds the range over all sets, then paints set by set, later ones over earlier ones, and the
// axes last, on top of the data. Recorded boxes are upright even when the painter turns what it is
// given.
void draw_series(const Model& m, const Plot& plot, StiColour foreground, StiPainter& painter,
                 std::vector<StiDrawnItem>& drawn) {
    const bool xy = m.type == 3;
    std::vector<std::vector<double>> xs, ys;
    for (size_t k = 0; k < m.data.size(); ++k) {
        // Four texts of an XY chart give the pairs xs[0] with ys[0] and xs[1] with ys[1].
        if (xy && k % 2 == 0) {
            xs.push_back(values_of(m.data[k]));
        } else {
            ys.push_back(values_of(m.data[k]));
        }
    }
    // Starting from 0 keeps zero inside both ranges: values 5 to 10 give 0 to 10, and -3 to -1
    // give -3 to 0.
    double low = 0, high = 0, x_low = 0, x_high = 0;
    size_t items = 0;
    for (const auto& set : ys) {
        items = std::max(items, set.size());
        for (const double v : set) {
            if (!std::isnan(v)) low = std::min(low, v), high = std::max(high, v);
        }
    }
    for (const auto& set : xs) {
        for (const double v : set) {
            if (!std::isnan(v)) x_low = std::min(x_low, v), x_high = std::max(x_high, v);
        }
    }
    // With no value other than 0 the range would be empty and y_of would divide by zero.
    if (high <= low) high = low + 1;
    if (x_high <= x_low) x_high = x_low + 1;
    if (items == 0) items = 1;
    auto y_of = [&](double v) { return plot.bottom + (v - low) / (high - low) * (plot.top - plot.bottom); };
    // Four items and two sets on the default plot give columns of 205 and bars of 82. In the first
    // column the bars start at 140.5 and 222.5, leaving 20.5 free on either side.
    const double group = (plot.right - plot.left) / static_cast<double>(items);
    const double sets = static_cast<double>(std::max<size_t>(ys.size(), 1));
    const double bar = group * 0.8 / sets;
    for (size_t s = 0; s < ys.size(); ++s) {
        const int number = static_cast<int>(s) + 1;
        const auto style_found = m.set_style.find(number);
        const int style = style_found != m.set_style.end() ? style_found->second : (xy ? kStyleLine : kStyleBar);
        const auto slot = m.set_slot.find(number);
        const StiColour colour = m.slot(slot != m.set_slot.end() ? slot->second : STI32_DATA_SLOT_FIRST + number);
        std::vector<StiPoint> line;
        for (size_t i = 0; i < ys[s].size(); ++i) {
            const double v = ys[s][i];
            // A gap adds no point, so a line runs straight from the value before it to the one
            // after.
            if (std::isnan(v)) continue;
            double x = plot.left + group * (static_cast<double>(i) + 0.5);
            // A point whose x is absent or a gap stays in the middle of its item's column.
            if (xy && s < xs.size() && i < xs[s].size() && !std::isnan(xs[s][i]))
                x = plot.left + (xs[s][i] - x_low) / (x_high - x_low) * (plot.right - plot.left);
            if (!xy && (style == kStyleBar || style == kStyleArea)) {
                const double left = plot.left + group * static_cast<double>(i) + group * 0.1 + bar * static_cast<double>(s);
                // Bars start from zero and negative ones hang below it, hence the min and max. For
                // a range of -5 to 5 on the default plot, zero lies at 490 and the value -5 gives
                // a box from 120 to 490.
                const double base = y_of(std::max(low, std::min(0.0, high))), end = y_of(v);
                painter.polygon(box(left, std::min(base, end), left + bar, std::max(base, end)), colour);
                bar_depth(m, left, std::min(base, end), left + bar, std::max(base, end), colour, painter);
                drawn.push_back({"bar", number, static_cast<int>(i) + 1, left, std::min(base, end), left + bar,
                                 std::max(base, end)});
            } else {
                line.push_back({x, y_of(v)});
                if (style == kStylePoint || style == kStyleLine || style == kStyleCurve) {
                    painter.polygon(box(x - 6, y_of(v) - 6, x + 6, y_of(v) + 6), colour);
                    drawn.push_back({"point", number, static_cast<int>(i) + 1, x - 6, y_of(v) - 6, x + 6, y_of(v) + 6});
                }
            }
        }
        if (line.size() > 1 && style != kStylePoint) painter.polyline(line, colour);
    }
    const double zero = y_of(std::max(low, std::min(0.0, high)));
    painter.polyline({{plot.left, zero}, {plot.right, zero}}, foreground);
    painter.polyline({{plot.left, plot.bottom}, {plot.left, plot.top}}, foreground);
}

// Draws through another painter with the plot turned on its side: the items
// run down from the top of the plot and the values grow to the right.
class TurnedPainter : public StiPainter {
public:
    // Keeps references only, so the painter and the plot must outlive this object, and the plot
    // must not change while it is in use.
    TurnedPainter(StiPainter& to, const Plot& plot) : to_(to), plot_(plot) {}
    // Swaps the axes and reverses the item direction. On the default plot (120, 120) becomes (120,
    // 860) and (940, 860) becomes (940, 120), so the result fills the same rectangle.
    StiPoint turn(StiPoint p) const {
        const double width = plot_.right - plot_.left, height = plot_.top - plot_.bottom;
        return {plot_.left + (p.y - plot_.bottom) / height * width, plot_.top - (p.x - plot_.left) / width * height};
    }
    std::vector<StiPoint> turn(const std::vector<StiPoint>& points) const {
        std::vector<StiPoint> out;
        for (const StiPoint& p : points) out.push_back(turn(p));
        return out;
    }
    // Turning takes the lower left corner to the upper left, so the edges have to be sorted again.
    void turn(StiDrawnItem& item) const {
        const StiPoint a = turn(StiPoint{item.left, item.bottom}), b = turn(StiPoint{item.right, item.top});
        item.left = std::min(a.x, b.x), item.right = std::max(a.x, b.x);
        item.bottom = std::min(a.y, b.y), item.top = std::max(a.y, b.y);
    }
    void background(StiColour colour) override { to_.background(colour); }
    void polygon(const std::vector<StiPoint>& points, StiColour fill) override { to_.polygon(turn(points), fill); }
    void polyline(const std::vector<StiPoint>& points, StiColour colour) override { to_.polyline(turn(points), colour); }
    void text(StiPoint at, double height, bool centred, const std::string& text, StiColour colour) override {
        to_.text(turn(at), height, centred, text, colour);
    }

private:
    StiPainter& to_;
    const Plot& plot_;
};

}  // namespace

std::vector<StiDrawnItem> sti_draw(const std::vector<StiCall>& chart, StiPainter& painter) {
    const Model m = model_of(chart);
    std::vector<StiDrawnItem> drawn;
    const StiColour foreground = m.colour(m.foreground, {0, 0, 0});
    painter.background(m.colour(m.background, {255, 255, 255}));
    Plot plot;
    for (const Title& title : m.titles) {
        painter.text({title.x, title.y}, title.height, true, title.text, foreground);
        // Keeps the plot 40 below the lowest title: a title at 880 lowers the top from 860 to 840.
        plot.top = std::min(plot.top, title.y - 40);
    }
    if (!m.legend.empty()) plot.bottom = 180;
    // Comes after both adjustments, so that a low title cannot leave the plot flat or upside down.
    if (plot.top < plot.bottom + 100) plot.top = plot.bottom + 100;
    if (m.type == 1) {
        draw_pie(m, plot, painter, drawn);
    } else if (m.orientation == kHorizontal && m.type != 3) {
        TurnedPainter turned(painter, plot);
        const size_t first = drawn.size();
        draw_series(m, plot, foreground, turned, drawn);
        // draw_series recorded upright boxes while the painter turned the shapes; this brings the
        // boxes into line with what was painted.
        for (size_t k = first; k < drawn.size(); ++k) turned.turn(drawn[k]);
    } else {
        draw_series(m, plot, foreground, painter, drawn);
    }
    // Every entry gets an equal column, an empty one too, so the others stay in place. With four
    // entries the third box starts at 540 and its text at 574.
    const double width = 1000.0 / static_cast<double>(std::max<size_t>(m.legend.size(), 1));
    for (size_t k = 0; k < m.legend.size(); ++k) {
        if (m.legend[k].empty()) continue;
        const double x = width * static_cast<double>(k) + 40;
        const int number = static_cast<int>(k) + 1;
        // The same lookup as in draw_series, so a set's legend box has the colour of its data.
        const auto slot = m.set_slot.find(number);
        painter.polygon(box(x, 40, x + 24, 64), m.slot(slot != m.set_slot.end() ? slot->second : STI32_DATA_SLOT_FIRST + number));
        painter.text({x + 34, 42}, 24, false, m.legend[k], foreground);
    }
    return drawn;
}
