// The chart library's Windows metafile back end; see stiwmf.h.
//
// Layout (all numbers little-endian):
//   offset  size  contents
//   0       22    placeable header: key 0x9AC6CDD7, handle 0, bounding box
//                 (left, top, right, bottom as 16-bit), units an inch,
//                 reserved 0, checksum (the XOR of the ten words before it)
//   22      18    metafile header: type 1, header words 9, version 0x0300,
//                 size in words (32-bit), object count, largest record in
//                 words (32-bit), 0
//   40      ...   records: size in words (32-bit), function (16-bit),
//                 parameters; the last record is 3 words of function 0
// Every object is created, selected, used and deleted again, so that at most
// two exist at a time.
#include "platform/chart/stiwmf.h"

#include <cmath>
#include <cstdint>

#include "platform/littleendian.h"

namespace {

constexpr uint16_t kSetBkMode = 0x0102, kSelectObject = 0x012D, kDeleteObject = 0x01F0;
constexpr uint16_t kSetTextColor = 0x0209, kSetWindowOrg = 0x020B, kSetWindowExt = 0x020C;
constexpr uint16_t kCreatePen = 0x02FA, kCreateFont = 0x02FB, kCreateBrush = 0x02FC;
constexpr uint16_t kPolygon = 0x0324, kPolyline = 0x0325, kTextOut = 0x0521;
constexpr uint16_t kPenSolid = 0, kPenNull = 5, kBrushSolid = 0;
// Texts keep the default top-left alignment (the players of this subset keep
// no text alignment): a text's top lies its ascent above its baseline, and a
// centred text starts half its width to the left, both estimated from the
// font's height (Arial: ascent 0.905 em, about half an em a character).
constexpr double kAscent = 0.905, kCharWidth = 0.5;
constexpr int kUnits = 1000;
constexpr int kUnitsPerInch = 200;

class WmfPainter : public StiPainter {
public:
    std::vector<uint16_t> records;
    uint32_t largest = 0;

    void start() {
        record(kSetWindowOrg, {0, 0});
        record(kSetWindowExt, {kUnits, kUnits});
        record(kSetBkMode, {1});
    }
    void background(StiColour colour) override { polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, colour); }
    void polygon(const std::vector<StiPoint>& points, StiColour fill) override {
        if (points.size() < 3 || points.size() > 8000) return;
        record(kCreateBrush, {kBrushSolid, low(fill), high(fill), 0});
        record(kCreatePen, {kPenNull, 0, 0, low(fill), high(fill)});
        record(kSelectObject, {0});
        record(kSelectObject, {1});
        record(kPolygon, path(points));
        record(kDeleteObject, {0});
        record(kDeleteObject, {1});
    }
    void polyline(const std::vector<StiPoint>& points, StiColour colour) override {
        if (points.size() < 2 || points.size() > 8000) return;
        record(kCreatePen, {kPenSolid, 3, 0, low(colour), high(colour)});
        record(kSelectObject, {0});
        record(kPolyline, path(points));
        record(kDeleteObject, {0});
    }
    void text(StiPoint at, double height, bool centred, const std::string& text, StiColour colour) override {
        if (text.empty()) return;
        // LOGFONT: height, width, escapement, orientation, weight, italic and
        // underline, strike-out and character set, precisions, quality and
        // pitch, then the face name in 32 bytes.
        std::vector<uint16_t> font{static_cast<uint16_t>(-static_cast<int16_t>(std::lround(height))), 0, 0, 0, 400, 0, 0, 0, 0};
        const std::string face = "Arial";
        for (size_t k = 0; k < 32; k += 2) {
            const uint16_t a = k < face.size() ? static_cast<uint8_t>(face[k]) : 0;
            const uint16_t b = k + 1 < face.size() ? static_cast<uint8_t>(face[k + 1]) : 0;
            font.push_back(static_cast<uint16_t>(a | (b << 8)));
        }
        record(kCreateFont, font);
        record(kSelectObject, {0});
        record(kSetTextColor, {low(colour), high(colour)});
        const std::string shown = text.size() > 1000 ? text.substr(0, 1000) : text;
        std::vector<uint16_t> out{static_cast<uint16_t>(shown.size())};
        for (size_t k = 0; k < shown.size(); k += 2) {
            const uint16_t a = static_cast<uint8_t>(shown[k]);
            const uint16_t b = k + 1 < shown.size() ? static_cast<uint8_t>(shown[k + 1]) : 0;
            out.push_back(static_cast<uint16_t>(a | (b << 8)));
        }
        StiPoint top_left{at.x, at.y + kAscent * height};
        if (centred) top_left.x -= kCharWidth * height * static_cast<double>(shown.size()) / 2;
        const StiPoint p = point(top_left);
        out.push_back(static_cast<uint16_t>(p.y));
        out.push_back(static_cast<uint16_t>(p.x));
        record(kTextOut, out);
        record(kDeleteObject, {0});
    }

    void record(uint16_t function, const std::vector<uint16_t>& parameters) {
        const auto size = static_cast<uint32_t>(3 + parameters.size());
        records.push_back(static_cast<uint16_t>(size & 0xFFFF));
        records.push_back(static_cast<uint16_t>(size >> 16));
        records.push_back(function);
        records.insert(records.end(), parameters.begin(), parameters.end());
        if (size > largest) largest = size;
    }

private:
    static uint16_t low(StiColour c) { return static_cast<uint16_t>(c.red | (c.green << 8)); }
    static uint16_t high(StiColour c) { return c.blue; }
    static StiPoint point(StiPoint p) { return {std::round(p.x), std::round(1000 - p.y)}; }
    static std::vector<uint16_t> path(const std::vector<StiPoint>& points) {
        std::vector<uint16_t> out{static_cast<uint16_t>(points.size())};
        for (const StiPoint& p : points) {
            const StiPoint q = point(p);
            out.push_back(static_cast<uint16_t>(static_cast<int16_t>(q.x)));
            out.push_back(static_cast<uint16_t>(static_cast<int16_t>(q.y)));
        }
        return out;
    }
};

}  // namespace

std::string sti_wmf(const std::vector<StiCall>& chart) {
    WmfPainter painter;
    painter.start();
    sti_draw(chart, painter);
    painter.record(0, {});
    std::string out;
    const uint16_t placeable[10] = {0xCDD7, 0x9AC6, 0, 0, 0, kUnits, kUnits, kUnitsPerInch, 0, 0};
    uint16_t checksum = 0;
    for (const uint16_t word : placeable) {
        le_append_u16(out, word);
        checksum ^= word;
    }
    le_append_u16(out, checksum);
    const auto words = static_cast<uint32_t>(9 + painter.records.size());
    const uint16_t header[9] = {1, 9, 0x0300, static_cast<uint16_t>(words & 0xFFFF), static_cast<uint16_t>(words >> 16), 2,
                                static_cast<uint16_t>(painter.largest & 0xFFFF), static_cast<uint16_t>(painter.largest >> 16),
                                0};
    for (const uint16_t word : header) le_append_u16(out, word);
    for (const uint16_t word : painter.records) le_append_u16(out, word);
    return out;
}
