// Internal state of a grid window and the operations the grid's modules share.
//
// One GridState per window, reached through the window's only extra word. Its
// cell store (the attribute pool and the cell matrix) lives in cells.cpp, the
// geometry of rows and columns in geometry.cpp, painting in paint.cpp,
// scrolling in scroll.cpp and text drawing and measuring in text.cpp; the
// class procedure and the library's loading are in window.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gridtbl32.h"
#include "winsys/win32.h"

namespace gridtbl {

// An interned attribute with the GDI objects made for it. The attribute is a
// deep copy: its face and join point into face_copy and join_copy.
struct GridAttrEntry {
    int refs = 0;
    HFONT font = nullptr;
    HBRUSH brush = nullptr;
    GridCellAttr attr{};
    std::string face_copy;
    bool has_face = false;
    GridSelectionRect join_copy{};
    bool live = false;  // holds objects and a copy (made, not yet released)
};

// The per-window attribute pool: equal attributes share one entry.
struct GridAttrPool {
    std::vector<std::unique_ptr<GridAttrEntry>> slots;
    int dpi_x = 96;
    int dpi_y = 96;
    ~GridAttrPool();
};

struct GridCell {
    GridCell() = default;
    GridCell(const GridCell&) = delete;
    GridCell& operator=(const GridCell&) = delete;
    ~GridCell();  // releases the reference
    std::string text;
    GridAttrEntry* attr = nullptr;  // a counted reference
};

// Row r of the matrix is a vector of cells (null: never stored); a null row
// vector holds nothing.
using GridRow = std::vector<std::unique_ptr<GridCell>>;
struct GridMatrix {
    std::vector<std::unique_ptr<GridRow>> rows;
};

struct GridState {
    uint32_t flags = 0;
    uint32_t flags_ex = 0;
    int fixed_rows = 1, fixed_columns = 1, label_rows = 1, label_columns = 1;
    LOGBRUSH outside{};
    LOGPEN hpen{}, vpen{};

    int default_row_height = 20;
    int row_count = 0;
    int row_capacity = 0;
    std::vector<int> row_edges;  // capacity + 1 elements once made

    int default_column_width = 80;
    int column_count = 0;
    int column_capacity = 0;
    std::vector<int> column_edges;   // capacity + 1 elements once made
    std::vector<void*> host_words;   // parallel to the column edges

    std::unique_ptr<GridAttrPool> pool;
    std::unique_ptr<GridMatrix> matrix;

    int xoff = 0, yoff = 0, xmax = 0, ymax = 0, xdiv = 1, ydiv = 1;
    bool in_ranges = false;  // the scroll ranges are being set (bars come and go)

    GridAttrEntry* default_cell = nullptr;
    GridAttrEntry* default_label = nullptr;

    std::vector<GridSelectionRect> selection;  // at most kMaxSelection rectangles
    int anchor = -1;                           // index of the rectangle added last, or -1

    // Mouse tracking: the kind (0 none, 1 row resize, 2 column resize, 3
    // selecting, 4 Shift-extended, 5 Ctrl-added, 6 column move), the tracked
    // row or column, the line's start and end, the tracked position (the
    // line's x or y; the move box's corner), the last mouse position and the
    // corner last reached by dragging.
    int tracking = 0;
    int tracked = 0;
    int line_start = 0, line_end = 0;
    int track_x = 0, track_y = 0;
    int box_height = 0;
    int last_x = 0, last_y = 0;
    int drag_column = -1, drag_row = -1;
    UINT_PTR timer = 0;

    int current_column = 0, current_row = 0;
    uint32_t text_inset = 0;
    HCURSOR cursor = nullptr;
    int cursor_kind = 0;

    // The in-place editor: its window and previous procedure, the tallest
    // text of the row's other cells when editing started, the placement
    // (cell, inset, extended flags, rectangle), the edited cell's attribute
    // (a counted reference) and the buffer of a generated label text.
    HWND editor = nullptr;
    WNDPROC editor_proc = nullptr;
    int edit_tallest = 0;
    int place_row = 0, place_column = -1;
    int place_inset = 0;
    uint32_t place_flags = 0;
    RECT place_rect{};
    GridAttrEntry* edit_attr = nullptr;
    char edit_label[16] = {};
    bool ending_edit = false;

    HWND hwnd = nullptr;
    GridHostCallback callback = nullptr;
    void* datum = nullptr;
};

// The largest column count: a column travels in 8 bits.
inline constexpr int kMaxColumns = 255;

GridState* grid_state(HWND hwnd);
LRESULT grid_callback(GridState* g, UINT code, WPARAM wparam, LPARAM lparam);
// Whether the grid lays its columns out from the right.
inline bool grid_rtl(const GridState* g) { return (g->flags & GRIDF_RIGHT_TO_LEFT) != 0; }

inline LPARAM grid_pack_cell(int row, int column) {
    return static_cast<LPARAM>(column) | (static_cast<LPARAM>(row) << 8);
}
// Records that the mouse moved inside a client area (library-wide).
void grid_set_moved_inside();
// The vertical text inset in pixels.
int grid_text_inset(const GridState* g);

// ---- Cells and attributes (cells.cpp) ----
// A cell read by lookup: the stored cell, or a virtual one whose text lives in
// the caller's 16-character buffer.
struct GridCellView {
    const char* text = "";
    GridAttrEntry* attr = nullptr;
    GridCell* stored = nullptr;
};
GridCellView grid_lookup_cell(GridState* g, int row, int column, char* buffer16);
void grid_make_store(GridState* g);      // pool and matrix (GRIDTBLClear's core)
void grid_destroy_store(GridState* g);   // pool, matrix and defaults
GridAttrEntry* grid_intern(GridAttrPool* pool, const GridCellAttr& attr);
// A new font for the attribute at dpi_y dots (or units) per inch; the caller deletes it.
HFONT grid_make_font(const GridCellAttr& attr, int dpi_y);
void grid_attr_ref(GridAttrEntry* e);
void grid_attr_release(GridAttrEntry* e);
void grid_matrix_insert_rows(GridMatrix* m, int at, int count);
void grid_matrix_insert_column(GridMatrix* m, int at);
void grid_matrix_remove_row(GridMatrix* m, int row);
void grid_matrix_remove_column(GridMatrix* m, int column);
void grid_set_default_attr(GridState* g, GridAttrEntry** slot, const GridCellAttr& attr);

// ---- Geometry (geometry.cpp) ----
bool grid_set_row_count(GridState* g, int n);
bool grid_set_column_count(GridState* g, int n);
RECT grid_cell_rect(GridState* g, int row, int column);
RECT grid_cell_window_rect(GridState* g, int row, int column);
RECT grid_scrolled_rect(GridState* g, int row, int column);
int grid_find_edge(const int* edges, int count, int coordinate);
bool grid_hit_test(GridState* g, int x, int y, int* column, int* row);
RECT grid_client(GridState* g);
RECT grid_scrollable_area(GridState* g);
void grid_repaint_cell(GridState* g, int row, int column, bool erase);
void grid_repaint_all(GridState* g);
void grid_top_left_visible(GridState* g, int* column, int* row);

// ---- Scrolling (scroll.cpp) ----
void grid_update_scroll_ranges(GridState* g, bool redraw);
void grid_update_scroll_pos(GridState* g, bool redraw);
void grid_scroll_to(GridState* g, int x, int y);
void grid_scroll_to_column(GridState* g, int column);
LRESULT grid_on_hscroll(GridState* g, WPARAM wparam);
LRESULT grid_on_vscroll(GridState* g, WPARAM wparam);
LRESULT grid_on_wheel(GridState* g, WPARAM wparam);

// ---- Painting (paint.cpp) ----
// The default painter handed to the host with each paint request.
int grid_default_painter(void* unused, HDC dc, const RECT* rect, HWND hwnd);

// How a device context without a window (a printer) maps screen pixels to
// its units: a point maps to point x units / dpi + origin on each axis.
struct GridScale {
    int dpi_x = 96, dpi_y = 96;      // of the screen
    int units_x = 96, units_y = 96;  // of the device, by its mapping mode
};
GridScale grid_device_scale(HDC dc);
// The width of a drawn line on a device: 0.3 mm, at least one unit.
inline int grid_device_line_width(const GridScale& s) { return s.units_x * 3 / 254 > 1 ? s.units_x * 3 / 254 : 1; }

// A paint pass on a device context without a window: the rectangle to paint
// in device units relative to the origin, the context flags (0x01 cells filled
// white, 0x02 text in black, 0x04 raised labels drawn flat, 0x08 labels drawn
// as data cells, 0x10 no grid lines, 0x80 no outside area) and the scroll
// offsets in device units. The pens, and a font per attribute entry, are made
// for the device and deleted at the end.
struct GridDevicePaint {
    HDC dc = nullptr;
    uint32_t flags = 0;
    RECT rect{};
    POINT origin{0, 0};
    int xoff = 0, yoff = 0;
};
void grid_paint_device(GridState* g, const GridDevicePaint& pass);

// ---- Text (text.cpp) ----
int grid_word_break(HDC dc, const char* start, const char* end, int* width, const char** next);

// The new scroll offset of an autoscroll step for a distance v past the
// page's edge: at most half a page, to a row (column) boundary.
int grid_autoscroll_offset(GridState* g, bool vertical, int v);

// ---- Selection (selection.cpp) ----
inline constexpr int kMaxSelection = 2049;
// The shown selection as a new region (empty without GRIDF_SHOW_SELECTION).
HRGN grid_selection_region(GridState* g);
// Inverts the shown selection on dc within rect (after a paint pass).
void grid_invert_selection(GridState* g, HDC dc, const RECT& rect);
// Empties the list, erasing the shown selection, and posts 1175.
void grid_clear_selection(GridState* g);

// ---- In-place editing (edit.cpp) ----
// Ends in-place editing; false when no editor was open.
bool grid_end_edit(GridState* g, bool store);
// Moves the in-place editor to its cell, or ends the edit when the cell left the page.
void grid_move_editor(GridState* g, bool repaint = true);
LRESULT grid_on_edit_command(GridState* g, WPARAM wparam, LPARAM lparam);
LRESULT grid_on_ctlcoloredit(GridState* g, WPARAM wparam, LPARAM lparam);

// ---- Keyboard (keys.cpp) ----
// Moves the current cell for a key (9, -9, 33, 34, 37 to 40).
void grid_key_move(GridState* g, int key);
LRESULT grid_on_keydown(GridState* g, WPARAM wparam, LPARAM lparam);
LRESULT grid_on_char(GridState* g, WPARAM wparam, LPARAM lparam);

// ---- Mouse (mouse.cpp) ----
LRESULT grid_on_mouse(GridState* g, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT grid_on_timer(GridState* g);

}  // namespace gridtbl
