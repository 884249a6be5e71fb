// Printing a grid page by page on any device context.
//
// Pages run across the columns first, then down; the fixed rows and columns
// are repeated on every page, and each page holds as many whole columns and
// rows as fit, at least one of each. Sizes are the screen's, scaled to the
// device's units by its dots per inch or its mapping mode; the page is drawn
// by the screen's painter through a paint pass without a window.
#include <algorithm>

#include "gridtbl/grid.h"

namespace gridtbl {

namespace {

constexpr uint32_t kNoFrame = 0x40;

struct Scaler {
    GridScale s;
    int x(int v) const { return static_cast<int>(int64_t{v} * s.units_x / s.dpi_x); }
    int y(int v) const { return static_cast<int>(int64_t{v} * s.units_y / s.dpi_y); }
};

}  // namespace

}  // namespace gridtbl

using namespace gridtbl;

extern "C" {

GridPrintJob* GRIDTBLInitPrintJob(GridPrintJob* job, HWND hwnd, HDC dc, const RECT* page, uint32_t flags) {
    *job = GridPrintJob{};
    job->window = hwnd;
    job->dc = dc;
    job->flags = flags;
    if (page != nullptr) job->page = *page;
    job->page_number = 0;
    job->first_row = job->first_column = 0;
    job->last_row = job->last_column = -1;
    return job;
}

void GRIDTBLPaginate(GridPrintJob* job) {
    GridState* g = grid_state(job->window);
    const Scaler sc{grid_device_scale(job->dc)};
    const int page_width = job->page.right - job->page.left;
    const int page_height = job->page.bottom - job->page.top;
    const RECT f = grid_cell_rect(g, g->fixed_rows, g->fixed_columns);
    const int fx = sc.x(f.left), fy = sc.y(f.top);

    const int first_column = std::max(job->first_column, g->fixed_columns);
    int used_width = fx;
    for (int c = first_column; c <= g->column_count; ++c) {
        const RECT r = grid_cell_rect(g, 0, c);
        const int w = sc.x(r.right) - sc.x(r.left);
        if (c != first_column && used_width + w > page_width) break;
        used_width += w;
        job->last_column = c;
    }
    const int first_row = std::max(job->first_row, g->fixed_rows);
    const int rows = GRIDTBLGetRows(job->window);
    int used_height = fy;
    for (int r = first_row; r <= rows; ++r) {
        const RECT cell = grid_cell_rect(g, r, 0);
        const int h = sc.y(cell.bottom) - sc.y(cell.top);
        if (r != first_row && used_height + h > page_height) break;
        used_height += h;
        job->last_row = r;
    }
    // When the fixed rows or columns are all there is, the page shows them
    // alone and ends the band: no further page repeats them.
    if (first_column > g->column_count) job->last_column = g->column_count;
    if (first_row > rows) job->last_row = rows;
    const RECT start = grid_cell_rect(g, job->first_row, job->first_column);
    job->xoff = std::max(0, sc.x(start.left) - fx);
    job->yoff = std::max(0, sc.y(start.top) - fy);
    job->printed = RECT{job->page.left, job->page.top, job->page.left + std::min(used_width, page_width),
                        job->page.top + std::min(used_height, page_height)};
}

int GRIDTBLPaginateTo(GridPrintJob* job, int page) {
    GridState* g = grid_state(job->window);
    if (page < job->page_number) {
        job->page_number = 0;
        job->first_row = job->first_column = 0;
        job->last_row = job->last_column = -1;
    }
    while (job->page_number < page) {
        int next_row = job->first_row;
        int next_column = job->last_column + 1;
        if (next_column > g->column_count) {
            next_row = job->last_row + 1;
            if (next_row > GRIDTBLGetRows(job->window)) return job->page_number;
            next_column = 0;
        }
        job->first_row = next_row;
        job->first_column = next_column;
        ++job->page_number;
        GRIDTBLPaginate(job);
    }
    return 1;
}

void GRIDTBLPrintPage(GridPrintJob* job) {
    GridState* g = grid_state(job->window);
    const RECT& p = job->printed;
    GridDevicePaint pass;
    pass.dc = job->dc;
    pass.flags = job->flags;
    pass.rect = RECT{0, 0, p.right - p.left, p.bottom - p.top};
    pass.origin = POINT{p.left, p.top};
    pass.xoff = job->xoff;
    pass.yoff = job->yoff;
    const int saved = SaveDC(job->dc);
    grid_paint_device(g, pass);
    RestoreDC(job->dc, saved);
    if ((job->flags & kNoFrame) != 0) return;
    const GridScale scale = grid_device_scale(job->dc);
    HPEN pen = CreatePen(PS_SOLID, grid_device_line_width(scale), 0);
    HGDIOBJ old_pen = SelectObject(job->dc, pen);
    HGDIOBJ old_brush = SelectObject(job->dc, GetStockObject(NULL_BRUSH));
    Rectangle(job->dc, p.left, p.top, p.right, p.bottom);
    SelectObject(job->dc, old_brush);
    SelectObject(job->dc, old_pen);
    DeleteObject(pen);
}

}  // extern "C"
