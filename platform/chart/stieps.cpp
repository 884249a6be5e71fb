// The chart library's PostScript back end; see stieps.h.
//
// The file:
//   lines 1-6   "%!PS-Adobe-3.0 EPSF-3.0", the bounding box, creator, title,
//               pages and end of comments
//   then        the drawing in chart units mapped onto the box, clipped to it,
//               between gsave and grestore, using operators only
//   then        "showpage" and "%%EOF"
#include "platform/chart/stieps.h"

#include <cstdio>

namespace {

// Builds the PostScript text by letting sti_draw drive an EpsPainter, whose primitives append
// operators to one string. sti_eps writes the header and clip path into that string before the
// drawing and the trailer after it, so the order of calls is the order of the output. These limits
// appear again as plain numbers in the bounding box and clip path, and all three must change
// together.
constexpr double kLeft = 150, kBottom = 862, kRight = 2400, kTop = 2438;

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Chart unit 500 lands at 150 + 1125 = 1275 across and 862 + 788 = 1650 up.
double x_of(double x) { return kLeft + x * (kRight - kLeft) / 1000; }
double y_of(double y) { return kBottom + y * (kTop - kBottom) / 1000; }

// A PostScript string literal.
std::string literal(const std::string& text) {
    // Brackets and backslashes would end or alter the literal, so they get a backslash. Other
    // bytes outside 32 to 126 become three octal digits, 228 giving \344; the fixed width keeps a
    // digit that follows from being read as part of the code.
    std::string out = "(";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 32 || byte > 126) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + ")";
}

class EpsPainter : public StiPainter {
public:
    std::string out;

    void background(StiColour colour) override { polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, colour); }
    void polygon(const std::vector<StiPoint>& points, StiColour fill) override {
        if (points.size() < 3) return;
        colour(fill);
        path(points);
        out += "closepath fill\n";
    }
    void polyline(const std::vector<StiPoint>& points, StiColour stroke) override {
        if (points.size() < 2) return;
        colour(stroke);
        path(points);
        out += "3 setlinewidth stroke\n";
    }
    void text(StiPoint at, double height, bool centred, const std::string& text, StiColour fill) override {
        colour(fill);
        const double size = height * (kTop - kBottom) / 1000;
        // The text's width is known only to the interpreter, so centring is left to it:
        // stringwidth measures a copy of the string, and the start moves left by half of that.
        out += "/Helvetica findfont " + number(size) + " scalefont setfont " + number(x_of(at.x)) + " " +
               number(y_of(at.y)) + " moveto " + literal(text) + (centred ? " dup stringwidth pop 2 div neg 0 rmoveto" : "") +
               " show\n";
    }

private:
    void colour(StiColour c) {
        out += number(c.red / 255.0) + " " + number(c.green / 255.0) + " " + number(c.blue / 255.0) + " setrgbcolor\n";
    }
    void path(const std::vector<StiPoint>& points) {
        out += "newpath";
        for (size_t k = 0; k < points.size(); ++k)
            out += " " + number(x_of(points[k].x)) + " " + number(y_of(points[k].y)) + (k == 0 ? " moveto" : " lineto");
        out += "\n";
    }
};

}  // namespace

std::string sti_eps(const std::vector<StiCall>& chart) {
    EpsPainter painter;
    painter.out = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 150 862 2400 2438\n%%Creator: libsti32\n%%Title: chart\n"
                  "%%Pages: 1\n%%EndComments\n";
    // The clip holds until the grestore at the end, which restores the state saved here before
    // showpage.
    painter.out += "gsave\nnewpath 150 862 moveto 2400 862 lineto 2400 2438 lineto 150 2438 lineto closepath clip\n";
    sti_draw(chart, painter);
    painter.out += "grestore\nshowpage\n%%EOF\n";
    return painter.out;
}
