// The chart library's drawing into device contexts of the window layer
// (WinDevice, then Draw), compared with its raster image and with its
// metafile played back by the layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/pngimage.h"
#include "platform/chart/sti32.h"
#include "platform/dynlib.h"
#include "support/tempdir.h"
#include "support/winsys_harness.h"

namespace {

constexpr int kWidth = 400, kHeight = 300;
constexpr COLORREF kRed = RGB(200, 0, 0), kGreen = RGB(0, 160, 0), kWhite = RGB(255, 255, 255);
constexpr COLORREF kUntouched = RGB(1, 2, 3);
constexpr int kDeviceContextKind = 2;   // the device record's kind for a device context

// A point of the chart in chart units (x 0..1000 left to right, y 0..1000
// bottom to top) and what lies there.
struct Probe {
    const char* what;
    double x, y;
    COLORREF colour;
};
// The bar chart of two data sets "10 20" and "30 40" under a title: the plot
// spans x 120..940 and y 120..860, each item's group is 410 units wide, and
// each bar 164 (data set 1 at the group's left, data set 2 beside it); 40
// units of value are 740 units high.
const Probe kProbes[] = {
    {"set 1, item 1 (10)", 243, 200, kRed},
    {"set 2, item 1 (30)", 407, 500, kGreen},
    {"set 1, item 2 (20)", 653, 400, kRed},
    {"set 2, item 2 (40)", 817, 800, kGreen},
    {"between the groups", 530, 300, kWhite},
    {"above set 1, item 1", 243, 500, kWhite},
    {"left of the plot", 60, 500, kWhite},
};

POINT pixel_of(double x, double y, int width, int height) {
    return {static_cast<LONG>(x * (width - 1) / 1000 + 0.5), static_cast<LONG>((1000 - y) * (height - 1) / 1000 + 0.5)};
}

std::string hex(COLORREF c) {
    char text[16];
    std::snprintf(text, sizeof text, "%06x", static_cast<unsigned>(c));
    return text;
}

class ChartDc : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        int error = 0;
        void* library = dynlib_open(OST_STI32_LIBRARY, &error);
        ASSERT_NE(library, nullptr) << dynlib_last_error_text();
        lookup_ = reinterpret_cast<Sti32Lookup>(dynlib_symbol(library, STI32_LOOKUP));
        ASSERT_NE(lookup_, nullptr);
        dir_.write("grafcap", "graph capabilities\n");
        setenv("IPT", dir_.path().c_str(), 1);
        ASSERT_EQ(op<Sti32Void>(STI32_BEGIN)(), 0);
        ASSERT_EQ(op<Sti32Void>(STI32_NEW)(), 0);
    }
    void TearDown() override { op<Sti32Void>(STI32_END)(); }

    template <typename Function>
    Function op(int ordinal) {
        return reinterpret_cast<Function>(lookup_(ordinal));
    }
    int ints(int ordinal, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0, int f = 0, int g = 0) {
        return op<Sti32Ints>(ordinal)(a, b, c, d, e, f, g, 0, 0);
    }
    // Describes the bar chart of the probes: red and green data sets on white
    // under the title "Sales", as the integration services describe a chart.
    void describe_bars() {
        ints(STI32_COLOR_DS, STI32_DATA_SLOT_FIRST + 1, 200, 0, 0);
        ints(STI32_COLOR_DS, STI32_DATA_SLOT_FIRST + 2, 0, 160, 0);
        const int foreground = ints(STI32_COLOR, 0, 0, 0);
        const int background = ints(STI32_COLOR, 255, 255, 255);
        ints(STI32_CHART_APPEAR, background, background, 0, 0, 0, 1000, 1000);
        ints(STI32_TEXT_FONT, 1, 0, foreground);
        const char* data[] = {"10 20", "30 40"};
        ASSERT_EQ(op<Sti32List>(STI32_DATA)(2, data), 0);
        ints(STI32_CHART_TYPE, 2, 0, 0, 0);
        ints(STI32_TEXT_SIZE, 60);
        ASSERT_EQ(op<Sti32TextLine>(STI32_TEXT_LINE)(1, "Sales", 500, 940), 0);
        ints(STI32_TEXT_SIZE, 20);
    }
    int win_device(int kind, HDC context, HDC attribute) {
        const Sti32DeviceContext record{kind, context, attribute};
        return op<Sti32DeviceContextOp>(STI32_DEVICE_CONTEXT)("", &record);
    }
    int draw() { return ints(STI32_DRAW, 1); }

    Sti32Lookup lookup_ = nullptr;
    ost_test::TempDir dir_;
};

TEST_F(ChartDc, BarsOfTwoDataSetsInAMemoryContext) {
    describe_bars();
    HDC canvas = winsys_canvas(kWidth, kHeight, kUntouched);
    ASSERT_EQ(win_device(kDeviceContextKind, canvas, canvas), 0);
    ASSERT_EQ(draw(), 0);
    for (const Probe& p : kProbes) {
        SCOPED_TRACE(p.what);
        const POINT at = pixel_of(p.x, p.y, kWidth, kHeight);
        EXPECT_EQ(hex(GetPixel(canvas, at.x, at.y)), hex(p.colour));
    }
    // Nothing of the canvas is left as it was: the background fills it.
    EXPECT_EQ(hex(GetPixel(canvas, kWidth - 1, kHeight - 1)), hex(kWhite));
    EXPECT_EQ(hex(GetPixel(canvas, 0, 0)), hex(kWhite));
    DeleteDC(canvas);
    // Every pen, brush and font the drawing made is gone again.
    EXPECT_EQ(winsys::gdi_object_count(OBJ_PEN), 0);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_BRUSH), 0);
    EXPECT_EQ(winsys::gdi_object_count(OBJ_FONT), 0);
}

TEST_F(ChartDc, AWindowContextLogsTheTitleAndTheBarFills) {
    describe_bars();
    HWND window = CreateWindowExA(0, "static", "", WS_POPUP | WS_VISIBLE, 10, 10, kWidth, kHeight, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    winsys::run_until_idle();
    winsys::mark();
    HDC dc = GetDC(window);
    ASSERT_EQ(win_device(kDeviceContextKind, dc, dc), 0);
    ASSERT_EQ(draw(), 0);
    ReleaseDC(window, dc);
    EXPECT_TRUE(winsys::drew_text(window, "Sales"));
    bool title_in_top = false, polygons = false;
    for (const winsys::PaintCall& call : winsys::paint_log(window)) {
        if (call.what == "text" && call.text == "Sales") {
            title_in_top = call.at.y < kHeight / 10 && call.face == "Arial" && call.colour == RGB(0, 0, 0);
        }
        polygons = polygons || call.what == "polygon";
    }
    EXPECT_TRUE(title_in_top);
    EXPECT_TRUE(polygons);
    const winsys::Image image = winsys::snapshot(window);
    for (const Probe& p : kProbes) {
        SCOPED_TRACE(p.what);
        const POINT at = pixel_of(p.x, p.y, kWidth, kHeight);
        EXPECT_EQ(hex(image.pixel(at.x, at.y)), hex(p.colour));
    }
    DestroyWindow(window);
}

// A record the library does not take, or a context the layer does not know,
// is refused, and the Draw after it draws nothing.
TEST_F(ChartDc, RefusedRecordsDrawNothing) {
    describe_bars();
    HDC canvas = winsys_canvas(kWidth, kHeight, kUntouched);
    HDC deleted = CreateCompatibleDC(nullptr);
    DeleteDC(deleted);
    HBRUSH brush = CreateSolidBrush(kRed);
    const struct {
        const char* what;
        int kind;
        HDC context, attribute;
    } cases[] = {
        {"first word 1", 1, canvas, canvas},
        {"first word 3", 3, canvas, canvas},
        {"first word 0", 0, canvas, canvas},
        {"a deleted context", kDeviceContextKind, deleted, deleted},
        {"a brush for a context", kDeviceContextKind, reinterpret_cast<HDC>(brush), reinterpret_cast<HDC>(brush)},
        {"no context", kDeviceContextKind, nullptr, nullptr},
        {"an unknown second context", kDeviceContextKind, canvas, deleted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A good record first, so that the refusal must undo it.
        ASSERT_EQ(win_device(kDeviceContextKind, canvas, canvas), 0);
        EXPECT_LT(win_device(c.kind, c.context, c.attribute), 0);
        EXPECT_LT(draw(), 0);
        EXPECT_EQ(hex(GetPixel(canvas, kWidth / 2, kHeight / 2)), hex(kUntouched));
    }
    EXPECT_LT(op<Sti32DeviceContextOp>(STI32_DEVICE_CONTEXT)("", nullptr), 0);
    DeleteObject(brush);
    DeleteDC(canvas);
}

// A context whose clip box is empty (a window of no size yet) is drawn
// without a failure, and nothing changes.
TEST_F(ChartDc, AnEmptyClipBoxDrawsNothingWithoutAFailure) {
    describe_bars();
    HDC canvas = winsys_canvas(kWidth, kHeight, kUntouched);
    IntersectClipRect(canvas, 10, 10, 10, 10);
    ASSERT_EQ(win_device(kDeviceContextKind, canvas, canvas), 0);
    EXPECT_EQ(draw(), 0);
    SelectClipRgn(canvas, nullptr);
    EXPECT_EQ(hex(GetPixel(canvas, kWidth / 2, kHeight / 2)), hex(kUntouched));
    DeleteDC(canvas);
}

// The context must still be there when Draw comes.
TEST_F(ChartDc, AContextDeletedBeforeDrawIsRefused) {
    describe_bars();
    HDC canvas = winsys_canvas(kWidth, kHeight, kUntouched);
    ASSERT_EQ(win_device(kDeviceContextKind, canvas, canvas), 0);
    DeleteDC(canvas);
    EXPECT_LT(draw(), 0);
}

// The same chart through WinDevice, as the raster "png" device draws it, and
// as the exported metafile played into a memory context of the same size:
// the same colour at every probe.
TEST_F(ChartDc, TheSameChartThreeWays) {
    describe_bars();
    HDC canvas = winsys_canvas(kWidth, kHeight, kUntouched);
    ASSERT_EQ(win_device(kDeviceContextKind, canvas, canvas), 0);
    ASSERT_EQ(draw(), 0);

    const std::string png = dir_.file("chart.png");
    ASSERT_EQ(ints(STI32_IMAGE_CONFIGURE_SIZE, kWidth, kHeight), 0);
    ASSERT_EQ(op<Sti32Texts>(STI32_DEVICE)("png", png.c_str()), 0);
    ASSERT_EQ(draw(), 0);
    PngImage* image = png_image_read(png.c_str());
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, static_cast<uint32_t>(kWidth));
    ASSERT_EQ(image->height, static_cast<uint32_t>(kHeight));

    const std::string wmf = dir_.file("chart.wmf");
    ASSERT_EQ(op<Sti32Metafile>(STI32_EXPORT_TO_METAFILE)(wmf.c_str(), 1, 256, 256), 0);
    const std::vector<uint8_t> bytes = ost_test::read_file(wmf);
    constexpr size_t kPlaceable = 22;
    ASSERT_GT(bytes.size(), kPlaceable);
    HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(bytes.size() - kPlaceable), bytes.data() + kPlaceable);
    ASSERT_NE(metafile, nullptr);
    HDC played = winsys_canvas(kWidth, kHeight, kUntouched);
    SetMapMode(played, MM_ANISOTROPIC);
    SetWindowExtEx(played, 1000, 1000, nullptr);
    SetViewportExtEx(played, kWidth, kHeight, nullptr);
    ASSERT_TRUE(PlayMetaFile(played, metafile));
    DeleteMetaFile(metafile);
    SetMapMode(played, MM_TEXT);

    for (const Probe& p : kProbes) {
        SCOPED_TRACE(p.what);
        const POINT at = pixel_of(p.x, p.y, kWidth, kHeight);
        const uint8_t* rgb = image->pixels + (static_cast<size_t>(at.y) * image->width + static_cast<size_t>(at.x)) *
                                                 static_cast<size_t>(image->channels);
        EXPECT_EQ(hex(GetPixel(canvas, at.x, at.y)), hex(p.colour));
        EXPECT_EQ(hex(RGB(rgb[0], rgb[1], rgb[2])), hex(p.colour));
        EXPECT_EQ(hex(GetPixel(played, at.x, at.y)), hex(p.colour));
    }
    png_image_free(image);
    DeleteDC(played);
    DeleteDC(canvas);
}

}  // namespace
