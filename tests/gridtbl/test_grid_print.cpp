// Printing a grid page by page on the window layer's default printer (100
// dots per inch, 850 x 1100) and on memory DCs with mapping modes. Screen
// sizes are at 96 dots per inch: on the printer a 40-pixel label column is
// 41 dots and an 80-pixel column 83.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gridhost.h"
#include "support/tempdir.h"
#include "support/winsys_harness.h"
#include "winsys/testing.h"

namespace {

class GridPrint : public ::testing::Test {
protected:
    void SetUp() override {
        winsys_test_reset();
        printer = CreateDCA("WINSPOOL", "winsys printer", nullptr, nullptr);
    }
    void TearDown() override { DeleteDC(printer); }
    void make(int rows, int columns, uint32_t flags = 0) {
        host.params.rows = rows;
        host.params.columns = columns;
        host.params.flags = flags;
        grid = host.create();
    }
    GridPrintJob job_for(uint32_t print_flags = 0) {
        GridPrintJob job{};
        const RECT page{0, 0, 850, 1100};
        EXPECT_EQ(GRIDTBLInitPrintJob(&job, grid, printer, &page, print_flags), &job);
        return job;
    }
    // Prints the pages to the printer and returns their paint logs.
    std::vector<std::vector<winsys::PaintCall>> print(GridPrintJob* job, std::vector<int> pages) {
        const std::string out = dir.path() + "/grid";
        DOCINFOA info{sizeof(DOCINFOA), "grid", out.c_str(), nullptr, 0};
        EXPECT_GT(StartDocA(printer, &info), 0);
        for (int page : pages) {
            StartPage(printer);
            EXPECT_EQ(GRIDTBLPaginateTo(job, page), 1);
            GRIDTBLPrintPage(job);
            EndPage(printer);
        }
        EndDoc(printer);
        return winsys::printed_documents().back().logs;
    }
    ost_test::TempDir dir;
    HDC printer = nullptr;
    GridHost host;
    HWND grid = nullptr;
};

TEST_F(GridPrint, ANarrowGridPrintsOnePagePerBandOfRows) {
    make(100, 3);
    GridPrintJob job = job_for();
    EXPECT_EQ(job.page_number, 0);
    EXPECT_EQ(job.last_row, -1);
    EXPECT_EQ(GRIDTBLPaginateTo(&job, 9), 2);
    EXPECT_EQ(job.page_number, 2);
    EXPECT_EQ(job.first_column, 0);
    EXPECT_EQ(job.last_column, 3);
    EXPECT_EQ(job.last_row, 100);
    const int second_first = job.first_row;
    ASSERT_EQ(GRIDTBLPaginateTo(&job, 1), 1);
    EXPECT_EQ(job.last_row + 1, second_first);
    EXPECT_EQ(job.xoff, 0);
    EXPECT_EQ(job.yoff, 0);
    EXPECT_EQ(job.printed.right, 291);  // 40 + 3 x 80 = 280 pixels
}

TEST_F(GridPrint, AOnePageGridStaysOnPageOne) {
    make(5, 3);
    GridPrintJob job = job_for();
    EXPECT_EQ(GRIDTBLPaginateTo(&job, 2), 1);
    EXPECT_EQ(job.page_number, 1);
}

TEST_F(GridPrint, PagesRunAcrossThenDown) {
    make(80, 3);
    for (int c = 1; c <= 3; ++c) GRIDTBLSetColumnWidth(grid, c, 400);
    GridPrintJob job = job_for();
    const struct {
        int page;
        int first_row, first_column, last_column;
    } pages[] = {{1, 0, 0, 1}, {2, 0, 2, 2}, {3, 0, 3, 3}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        ASSERT_EQ(GRIDTBLPaginateTo(&job, p.page), 1);
        EXPECT_EQ(job.first_row, p.first_row);
        EXPECT_EQ(job.first_column, p.first_column);
        EXPECT_EQ(job.last_column, p.last_column);
    }
    const int band_end = job.last_row;
    ASSERT_EQ(GRIDTBLPaginateTo(&job, 4), 1);
    EXPECT_EQ(job.first_row, band_end + 1);
    EXPECT_EQ(job.first_column, 0);
    EXPECT_EQ(job.last_column, 1);
    EXPECT_GT(job.yoff, 0);
    EXPECT_EQ(job.xoff, 0);
    EXPECT_EQ(GRIDTBLPaginateTo(&job, 9), 6);
    // back to page 1 after page 3: from the top left again
    ASSERT_EQ(GRIDTBLPaginateTo(&job, 3), 1);
    ASSERT_EQ(GRIDTBLPaginateTo(&job, 1), 1);
    EXPECT_EQ(job.page_number, 1);
    EXPECT_EQ(job.first_row, 0);
    EXPECT_EQ(job.first_column, 0);
    EXPECT_EQ(job.last_column, 1);
    EXPECT_EQ(job.xoff, 0);
    EXPECT_EQ(job.yoff, 0);
}

TEST_F(GridPrint, AColumnWiderThanThePageHasAPageOfItsOwn) {
    make(5, 3);
    GRIDTBLSetColumnWidth(grid, 2, 1000);
    GridPrintJob job = job_for();
    ASSERT_EQ(GRIDTBLPaginateTo(&job, 2), 1);
    EXPECT_EQ(job.first_column, 2);
    EXPECT_EQ(job.last_column, 2);
    EXPECT_EQ(job.printed.right, 850);
    ASSERT_EQ(GRIDTBLPaginateTo(&job, 3), 1);
    EXPECT_EQ(job.first_column, 3);
}

TEST_F(GridPrint, FixedColumnsOnEveryPageAndTheScaledCells) {
    make(10, 3, GRIDF_ROW_NUMBERS);
    for (int c = 1; c <= 3; ++c) GRIDTBLSetColumnWidth(grid, c, 400);
    GRIDTBLSetText(grid, 2, 1, "one");
    GRIDTBLSetText(grid, 2, 2, "two");
    GridPrintJob job = job_for(0x40);
    const auto logs = print(&job, {1, 2});
    ASSERT_EQ(logs.size(), 2u);
    for (size_t page = 0; page < logs.size(); ++page) {
        SCOPED_TRACE(page);
        bool label = false, text = false;
        for (const winsys::PaintCall& c : logs[page]) {
            if (c.what != "text") continue;
            if (c.text == "2" && c.at.x < 41) label = true;
            if (c.text == (page == 0 ? "one" : "two") && c.at.x >= 41 && c.at.x < 41 + 417) text = true;
        }
        EXPECT_TRUE(label);
        EXPECT_TRUE(text);
    }
}

TEST_F(GridPrint, GridLinesAndTheFrame) {
    // Labels drawn as data cells (0x08) and no outside area (0x80): every
    // black line drawn is a grid line (the device's grid pens are black).
    const struct {
        const char* what;
        uint32_t print_flags;
        bool want_lines, want_frame;
    } cases[] = {
        {"lines and frame", 0x88, true, true},
        {"no grid lines", 0x88 | 0x10, false, true},
        {"no frame", 0x88 | 0x40, true, false},
    };
    make(5, 3, GRIDF_GRID_LINES);
    GRIDTBLSetFlagsEx(grid, GRIDFX_HLINES | GRIDFX_VLINES);
    int word = 0;
    GRIDTBLAddIxoColumnPointer(grid, 1, &word);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GridPrintJob job = job_for(c.print_flags);
        const auto logs = print(&job, {1});
        ASSERT_EQ(logs.size(), 1u);
        bool lines = false, frame = false;
        for (const winsys::PaintCall& p : logs[0]) {
            if (p.what == "line" && p.colour == 0) lines = true;
            if (p.what == "rectangle" && p.rect.left == job.printed.left && p.rect.right == job.printed.right &&
                p.rect.bottom == job.printed.bottom)
                frame = true;
        }
        EXPECT_EQ(lines, c.want_lines);
        EXPECT_EQ(frame, c.want_frame);
    }
}

TEST_F(GridPrint, SizesAreScaledByTheDevicesUnits) {
    make(10, 1);
    const struct {
        const char* what;
        int map_mode;  // 0: the printer
        int want_right, want_bottom;
    } cases[] = {
        {"printer, 100 dots per inch", 0, 125, 229},
        {"MM_LOMETRIC, 254 units per inch", MM_LOMETRIC, 317, 582},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HDC dc = printer;
        if (c.map_mode != 0) {
            dc = CreateCompatibleDC(nullptr);
            SetMapMode(dc, c.map_mode);
        }
        GridPrintJob job{};
        const RECT page{0, 0, 10000, 10000};
        GRIDTBLInitPrintJob(&job, grid, dc, &page, 0);
        ASSERT_EQ(GRIDTBLPaginateTo(&job, 1), 1);
        EXPECT_EQ(job.printed.right, c.want_right);    // 120 pixels
        EXPECT_EQ(job.printed.bottom, c.want_bottom);  // 220 pixels
        if (dc != printer) DeleteDC(dc);
    }
}


// What the print flags change on a printed page: a cell (1, 1) with green text
// on a red ground. The printed area ends with the last cell, so the outside
// area (blue here) is never printed.
TEST_F(GridPrint, PrintFlagsChangeColoursAndTheOutsideArea) {
    const struct {
        const char* what;
        uint32_t print_flags;
        bool red_fill, green_text, black_text, outside;
    } cases[] = {
        {"as on screen", 0, true, true, false, false},
        {"cells filled white", 0x01, false, true, false, false},
        {"text in black", 0x02, true, false, true, false},
        {"no outside area", 0x80, true, true, false, false},
        {"labels as data cells", 0x08, true, true, false, false},
    };
    make(3, 2);
    GridCellAttr a{};
    GRIDTBLGetAttr(grid, 1, 1, &a);
    a.text_colour = 0x00FF00;
    a.back_colour = 0x0000FF;
    GRIDTBLSetAttr(grid, 1, 1, &a);
    GRIDTBLSetText(grid, 1, 1, "x");
    GRIDTBLSetOutsideColor(grid, 0xFF0000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GridPrintJob job = job_for(c.print_flags);
        const auto logs = print(&job, {1});
        ASSERT_EQ(logs.size(), 1u);
        bool red = false, green = false, black = false, outside = false;
        for (const winsys::PaintCall& p : logs[0]) {
            if (p.what == "fill" && p.colour == 0x0000FF) red = true;
            if (p.what == "fill" && p.colour == 0xFF0000) outside = true;
            if (p.what == "text" && p.text == "x") {
                green = green || p.colour == 0x00FF00;
                black = black || p.colour == 0;
            }
        }
        EXPECT_EQ(red, c.red_fill);
        EXPECT_EQ(green, c.green_text);
        EXPECT_EQ(black, c.black_text);
        EXPECT_EQ(outside, c.outside);
    }
}

// The job's record through its life: made without a page, laid out on a
// page that starts right of the paper's edge, stepped past its last page.
TEST_F(GridPrint, TheJobRecordStepByStep) {
    make(5, 20);
    GridPrintJob job{};
    std::memset(&job, 0x5A, sizeof job);
    EXPECT_EQ(GRIDTBLInitPrintJob(&job, grid, printer, nullptr, 0x12), &job);
    EXPECT_EQ(job.window, grid);
    EXPECT_EQ(job.dc, printer);
    EXPECT_EQ(job.flags, 0x12u);
    EXPECT_EQ(job.page.left, 0);
    EXPECT_EQ(job.page.right, 0);
    EXPECT_EQ(job.printed.right, 0);
    EXPECT_EQ(job.xoff, 0);
    EXPECT_EQ(job.page_number, 0);
    EXPECT_EQ(job.first_row, 0);
    EXPECT_EQ(job.first_column, 0);
    EXPECT_EQ(job.last_row, -1);
    EXPECT_EQ(job.last_column, -1);

    const RECT page{100, 50, 950, 1150};
    GRIDTBLInitPrintJob(&job, grid, printer, &page, 0);
    ASSERT_EQ(GRIDTBLPaginateTo(&job, 1), 1);
    EXPECT_EQ(job.printed.left, 100);
    EXPECT_EQ(job.printed.top, 50);
    EXPECT_EQ(job.first_column, 0);
    const int first_last = job.last_column;
    EXPECT_GT(first_last, 1);
    EXPECT_LT(first_last, 20);
    EXPECT_LE(job.printed.right, 950);
    EXPECT_EQ(job.last_row, 5);

    ASSERT_EQ(GRIDTBLPaginateTo(&job, 2), 1);
    EXPECT_EQ(job.first_column, first_last + 1);
    EXPECT_EQ(job.first_row, 0);
    RECT start{}, fixed{};
    GRIDTBLGetCellRect(grid, 0, first_last + 1, &start);
    GRIDTBLGetCellRect(grid, 0, 1, &fixed);
    // The offset is the page's first column's distance from the fixed
    // columns, in printer dots (100 per inch against the screen's 96).
    EXPECT_NEAR(job.xoff, (start.left - fixed.left) * 100 / 96, 1);
    EXPECT_EQ(job.yoff, 0);

    // Past the last page: the number of the last page, where the job stays.
    int pages = 2;
    while (job.last_column < 20) {
        ASSERT_EQ(GRIDTBLPaginateTo(&job, pages + 1), 1);
        ++pages;
    }
    EXPECT_EQ(GRIDTBLPaginateTo(&job, pages + 5), pages);
    EXPECT_EQ(job.page_number, pages);
}


// A grid without data rows prints its labels on one page; there is no
// second page to step to.
TEST_F(GridPrint, AGridWithoutRowsHasOnePage) {
    make(0, 3);
    GridPrintJob job = job_for();
    ASSERT_EQ(GRIDTBLPaginateTo(&job, 1), 1);
    EXPECT_EQ(GRIDTBLPaginateTo(&job, 3), 1);
    EXPECT_EQ(job.page_number, 1);
}

}  // namespace
