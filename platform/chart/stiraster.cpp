// The chart library's raster back end; see stiraster.h.
#include "platform/chart/stiraster.h"

#include <gd.h>
#include <gdfontl.h>
#include <gdfontmb.h>
#include <gdfonts.h>
#include <gdfontt.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/chart/sti32.h"
#include "platform/chart/stifile.h"

namespace {

struct ImageDeleter {
    void operator()(gdImage* image) const { gdImageDestroy(image); }
};
using Image = std::unique_ptr<gdImage, ImageDeleter>;

class GdPainter : public StiPainter {
public:
    explicit GdPainter(gdImage* image) : image_(image) {}
    int background_index = -1;

    void background(StiColour colour) override {
        background_index = index(colour);
        gdImageFilledRectangle(image_, 0, 0, gdImageSX(image_) - 1, gdImageSY(image_) - 1, background_index);
    }
    void polygon(const std::vector<StiPoint>& points, StiColour fill) override {
        if (points.size() < 3) return;
        std::vector<gdPoint> pixels;
        for (const StiPoint& p : points) pixels.push_back(pixel(p));
        gdImageFilledPolygon(image_, pixels.data(), static_cast<int>(pixels.size()), index(fill));
    }
    void polyline(const std::vector<StiPoint>& points, StiColour colour) override {
        const int c = index(colour);
        for (size_t k = 1; k < points.size(); ++k) {
            const gdPoint a = pixel(points[k - 1]), b = pixel(points[k]);
            gdImageLine(image_, a.x, a.y, b.x, b.y, c);
        }
    }
    void text(StiPoint at, double height, bool centred, const std::string& text, StiColour colour) override {
        const double pixels = height * gdImageSY(image_) / 1000;
        gdFontPtr font = pixels >= 16 ? gdFontGetLarge() : pixels >= 13 ? gdFontGetMediumBold() : pixels >= 10 ? gdFontGetSmall()
                                                                                                  : gdFontGetTiny();
        gdPoint p = pixel(at);
        const int width = font->w * static_cast<int>(text.size());
        if (centred) p.x -= width / 2;
        std::string copy = text;
        gdImageString(image_, font, p.x, p.y - font->h, reinterpret_cast<unsigned char*>(copy.data()), index(colour));
    }

private:
    gdPoint pixel(StiPoint p) const {
        const double w = gdImageSX(image_), h = gdImageSY(image_);
        return {static_cast<int>(std::lround(p.x * (w - 1) / 1000)), static_cast<int>(std::lround((1000 - p.y) * (h - 1) / 1000))};
    }
    int index(StiColour c) {
        int found = gdImageColorExact(image_, c.red, c.green, c.blue);
        if (found < 0) found = gdImageColorAllocate(image_, c.red, c.green, c.blue);
        if (found < 0) found = gdImageColorClosest(image_, c.red, c.green, c.blue);
        return found;
    }
    gdImage* image_;
};

// Draws the chart; null when the image cannot be made.
Image draw(const std::vector<StiCall>& chart, const StiRasterOptions& options, std::vector<StiDrawnItem>* drawn,
           int* transparent_index) {
    if (options.width <= 0 || options.height <= 0 || options.width > 8192 || options.height > 8192) return nullptr;
    Image image(gdImageCreate(options.width, options.height));
    if (!image) return nullptr;
    GdPainter painter(image.get());
    std::vector<StiDrawnItem> items = sti_draw(chart, painter);
    *transparent_index = -1;
    StiColour transparent;
    if (options.transparent >= 0 && sti_colour_of_index(chart, options.transparent, &transparent))
        *transparent_index = gdImageColorExact(image.get(), transparent.red, transparent.green, transparent.blue);
    if (drawn != nullptr) {
        const double w = options.width - 1, h = options.height - 1;
        for (StiDrawnItem& item : items) {
            const double top = (1000 - item.top) * h / 1000, bottom = (1000 - item.bottom) * h / 1000;
            item.left = item.left * w / 1000;
            item.right = item.right * w / 1000;
            item.top = top;
            item.bottom = bottom;
        }
        *drawn = std::move(items);
    }
    return image;
}

}  // namespace

bool sti_colour_of_index(const std::vector<StiCall>& chart, int index, StiColour* colour) {
    for (const StiCall& call : chart) {
        if (call.ordinal != STI32_COLOR || call.args.size() < 5 || !std::holds_alternative<int>(call.args[4])) continue;
        if (std::get<int>(call.args[4]) != index) continue;
        auto component = [&](size_t k) {
            return std::holds_alternative<int>(call.args[k]) ? static_cast<uint8_t>(std::get<int>(call.args[k])) : uint8_t{0};
        };
        *colour = {component(0), component(1), component(2)};
        return true;
    }
    return false;
}

bool sti_raster_gif(const std::vector<StiCall>& chart, const StiRasterOptions& options, const std::string& path,
                    std::vector<StiDrawnItem>* drawn) {
    int transparent = -1;
    Image image = draw(chart, options, drawn, &transparent);
    if (!image) return false;
    const int colours = gdImageColorsTotal(image.get());
    int size = 2;
    while (size < colours) size *= 2;
    ColorMapObject* map = GifMakeMapObject(size, nullptr);
    if (map == nullptr) return false;
    for (int k = 0; k < colours; ++k) {
        map->Colors[k] = {static_cast<GifByteType>(gdImageRed(image.get(), k)),
                          static_cast<GifByteType>(gdImageGreen(image.get(), k)),
                          static_cast<GifByteType>(gdImageBlue(image.get(), k))};
    }
    // Written aside and renamed into place, so that no half-written image is left.
    std::string temporary;
    const int fd = sti_file_aside(path, &temporary);
    if (fd < 0) {
        GifFreeMapObject(map);
        return false;
    }
    int error = 0;
    GifFileType* gif = EGifOpenFileHandle(fd, &error);   // closed with the GIF
    if (gif == nullptr) ::close(fd);
    bool ok = gif != nullptr;
    if (ok) {
        EGifSetGifVersion(gif, transparent >= 0);
        ok = EGifPutScreenDesc(gif, options.width, options.height, 8, 0, map) == GIF_OK;
    }
    if (ok && transparent >= 0) {
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, transparent};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
    }
    if (ok) ok = EGifPutImageDesc(gif, 0, 0, options.width, options.height, options.interlaced, nullptr) == GIF_OK;
    // Interlaced rows go in the order of the four passes.
    std::vector<int> rows;
    if (options.interlaced) {
        const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = starts[pass]; y < options.height; y += steps[pass]) rows.push_back(y);
    } else {
        for (int y = 0; y < options.height; ++y) rows.push_back(y);
    }
    std::vector<GifPixelType> line(static_cast<size_t>(options.width));
    for (const int y : rows) {
        if (!ok) break;
        for (int x = 0; x < options.width; ++x) line[static_cast<size_t>(x)] = static_cast<GifPixelType>(gdImagePalettePixel(image.get(), x, y));
        ok = EGifPutLine(gif, line.data(), options.width) == GIF_OK;
    }
    if (gif != nullptr && EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    GifFreeMapObject(map);
    return sti_file_place(temporary, path, ok);
}

bool sti_raster_png(const std::vector<StiCall>& chart, const StiRasterOptions& options, const std::string& path) {
    int transparent = -1;
    Image image = draw(chart, options, nullptr, &transparent);
    if (!image) return false;
    if (transparent >= 0) gdImageColorTransparent(image.get(), transparent);
    std::string temporary;
    std::FILE* out = sti_file_aside_stream(path, &temporary);
    if (out == nullptr) return false;
    gdImagePng(image.get(), out);
    bool ok = std::ferror(out) == 0;
    ok = std::fclose(out) == 0 && ok;
    return sti_file_place(temporary, path, ok);
}
