// The chart library's device-context back end; see stidc.h.
//
// Each primitive makes its pen, brush or font, selects it, draws and deletes
// it again, so that no object outlives the call. Texts are placed by their
// measured width and ascent with the default top-left alignment, so that
// the same calls also record correctly into a metafile context, which keeps
// no text alignment.
#include "platform/chart/stidc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "winsys/win32.h"

namespace {

constexpr const char* kFace = "Arial";
constexpr double kLineWidth = 3;   // chart units, as the metafile back end draws lines

HDC dc_of(void* context) { return static_cast<HDC>(context); }

COLORREF colour_of(StiColour c) { return RGB(c.red, c.green, c.blue); }

class DcPainter : public StiPainter {
public:
    DcPainter(HDC dc, RECT area) : dc_(dc), area_(area) {}

    void background(StiColour colour) override {
        HBRUSH brush = CreateSolidBrush(colour_of(colour));
        HGDIOBJ old_brush = SelectObject(dc_, brush);
        HGDIOBJ old_pen = SelectObject(dc_, GetStockObject(NULL_PEN));
        // Without a pen the rectangle fills inside its frame: one more all round.
        Rectangle(dc_, area_.left - 1, area_.top - 1, area_.right + 1, area_.bottom + 1);
        SelectObject(dc_, old_pen);
        SelectObject(dc_, old_brush);
        DeleteObject(brush);
    }

    void polygon(const std::vector<StiPoint>& points, StiColour fill) override {
        if (points.size() < 3) return;
        std::vector<POINT> pixels;
        for (const StiPoint& p : points) pixels.push_back(point(p));
        HBRUSH brush = CreateSolidBrush(colour_of(fill));
        HGDIOBJ old_brush = SelectObject(dc_, brush);
        HGDIOBJ old_pen = SelectObject(dc_, GetStockObject(NULL_PEN));
        Polygon(dc_, pixels.data(), static_cast<int>(pixels.size()));
        SelectObject(dc_, old_pen);
        SelectObject(dc_, old_brush);
        DeleteObject(brush);
    }

    void polyline(const std::vector<StiPoint>& points, StiColour colour) override {
        if (points.size() < 2) return;
        const double scale = std::min(width(), height()) / 1000.0;
        HPEN pen = CreatePen(PS_SOLID, std::max(1, static_cast<int>(std::lround(kLineWidth * scale))), colour_of(colour));
        HGDIOBJ old_pen = SelectObject(dc_, pen);
        const POINT first = point(points[0]);
        MoveToEx(dc_, first.x, first.y, nullptr);
        for (size_t k = 1; k < points.size(); ++k) {
            const POINT p = point(points[k]);
            LineTo(dc_, p.x, p.y);
        }
        SelectObject(dc_, old_pen);
        DeleteObject(pen);
    }

    void text(StiPoint at, double size, bool centred, const std::string& text, StiColour colour) override {
        if (text.empty()) return;
        LOGFONTA lf{};
        lf.lfHeight = -std::max(1, static_cast<int>(std::lround(size * height() / 1000.0)));
        lf.lfWeight = FW_NORMAL;
        std::strncpy(lf.lfFaceName, kFace, sizeof lf.lfFaceName - 1);
        HFONT font = CreateFontIndirectA(&lf);
        if (font == nullptr) return;
        HGDIOBJ old_font = SelectObject(dc_, font);
        const int count = static_cast<int>(std::min<size_t>(text.size(), 1000));
        SIZE extent{0, 0};
        GetTextExtentPoint32A(dc_, text.data(), count, &extent);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc_, &metrics);
        POINT p = point(at);
        if (centred) p.x -= extent.cx / 2;
        p.y -= metrics.tmAscent;
        SetTextColor(dc_, colour_of(colour));
        SetBkMode(dc_, TRANSPARENT);
        ExtTextOutA(dc_, p.x, p.y, 0, nullptr, text.data(), static_cast<UINT>(count), nullptr);
        SelectObject(dc_, old_font);
        DeleteObject(font);
    }

private:
    double width() const { return area_.right - area_.left; }
    double height() const { return area_.bottom - area_.top; }
    // Chart units to the context's units: the same rounding as the raster
    // back end, so that both place an edge on the same pixel.
    POINT point(StiPoint p) const {
        return {area_.left + static_cast<LONG>(std::lround(p.x * (width() - 1) / 1000)),
                area_.top + static_cast<LONG>(std::lround((1000 - p.y) * (height() - 1) / 1000))};
    }

    HDC dc_;
    RECT area_;
};

}  // namespace

bool sti_dc_known(void* context) {
    if (context == nullptr) return false;
    const DWORD type = GetObjectType(static_cast<HGDIOBJ>(context));
    return type == OBJ_DC || type == OBJ_MEMDC || type == OBJ_METADC;
}

bool sti_dc_draw(const std::vector<StiCall>& chart, void* context) {
    if (!sti_dc_known(context)) return false;
    HDC dc = dc_of(context);
    RECT area{0, 0, 0, 0};
    if (GetClipBox(dc, &area) == RGN_ERROR) return false;
    // A window of no size yet shows nothing: nothing to draw, and no failure.
    if (area.right <= area.left || area.bottom <= area.top) return true;
    const int saved = SaveDC(dc);
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    DcPainter painter(dc, area);
    sti_draw(chart, painter);
    RestoreDC(dc, saved);
    return true;
}
