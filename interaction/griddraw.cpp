// Character-cell drawing of grids.
//
// A grid box is drawn line by line into the screen image's assembly row: the
// frame as for a box, separator crossings on the top and bottom lines, the
// horizontal scroll bar in the bottom edge, the vertical scroll bar in the
// right edge, the title row and its separator line, and the data rows. Every
// character position of a row comes from the grid's column and offset maps,
// so frozen columns stay and the scrolling part shows the columns from the
// horizontal offset on.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interaction/grid.h"
#include "interaction/gridmouse.h"
#include "interaction/refresh.h"
#include "interaction/scrollarray.h"
#include "props/attrlist.h"
#include "props/widgetprops.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "sm_display.h"

namespace {

// Box-style glyphs a grid uses besides the frame.
constexpr int kTopCross = 0;
constexpr int kLeftTee = 1;
constexpr int kMiddleCross = 2;
constexpr int kRightTee = 3;
constexpr int kBottomCross = 4;
constexpr int kLineGlyph = 6;
constexpr int kSeparatorGlyph = 9;
constexpr int kTitleBufferSize = 512;
// Scroll glyphs of a column's sort arrow.
constexpr int kArrowUpGlyph = 4;
constexpr int kArrowDownGlyph = 5;

struct GridLine {
    GridRecord* grid;
    BoxObject* box;
    int x0, x1;
    int inner_left;          // display column of the first grid character
    uint32_t frame_attr;     // the box attribute with the style's attribute bytes
    uint32_t plain_attr;     // the box attribute alone
};

// The field shown at display column c of the maps (from 1), or null.
FieldRecord* map_field(const GridRecord* grid, int c) {
    return c >= 1 && c <= grid->displayed_count ? grid->display_order[c - 1] : nullptr;
}

// True when position p of a row holds a column separator.
bool griddraw_is_separator(const GridRecord* grid, int p) {
    const int c = grid->column_map[p];
    if (c == 0) return grid->row_titles == GRID_ROW_NUMBERS && grid->row_title_width > 0 && p == grid->row_title_width;
    const FieldRecord* field = map_field(grid, c);
    return field != nullptr && grid->offset_map[p] == field->length;
}

// The last position the row's columns reach (separators included), -1 none.
int last_used_position(const GridRecord* grid) {
    int last = -1;
    for (int p = 0; p < grid->width; ++p) {
        if (grid->column_map[p] != 0 || (grid->row_title_width > 0 && p <= grid->row_title_width)) last = p;
    }
    return last;
}

void separators_on_frame(const GridLine& g, int glyph) {
    if (g.grid->column_separators == 0) return;
    gw_separators_draw(g.grid, g.x0, g.x1, scr_box_glyph(g.box->style, glyph), g.frame_attr);
}

void separator_cell(const GridLine& g, int p) {
    if (g.grid->column_separators != 0)
        draw_row_fill(g.x0, g.x1, g.inner_left + p, scr_box_glyph(g.box->style, kSeparatorGlyph), 1, g.frame_attr);
    else
        draw_row_fill(g.x0, g.x1, g.inner_left + p, ' ', 1, g.plain_attr);
}

// Position p past the row's last column (blanked) or on a separator: drawn
// here, true. False for a cell of a column or of the row titles.
bool frame_cell(const GridLine& g, int p, int last, uint32_t blank_attr) {
    if (p > last) {
        draw_row_fill(g.x0, g.x1, g.inner_left + p, ' ', 1, blank_attr);
        return true;
    }
    if (!griddraw_is_separator(g.grid, p)) return false;
    separator_cell(g, p);
    return true;
}

void title_row(const GridLine& g) {
    GridRecord* grid = g.grid;
    const int last = last_used_position(grid);
    std::vector<std::string> titles(static_cast<size_t>(grid->displayed_count) + 1);
    char buffer[kTitleBufferSize];
    auto title_of = [&](int c) -> const std::string& {
        std::string& t = titles[static_cast<size_t>(c)];
        if (t.empty()) {
            const int n = grid->row_titles == GRID_ROW_FIRST_COLUMN ? c - 1 : c;
            if (gw_column_title_text(grid, n, buffer) > 0) t = buffer;
        }
        return t;
    };
    const uint32_t attribute = g.box->attribute & ~static_cast<uint32_t>(BLANK);
    for (int p = 0; p < grid->width; ++p) {
        if (frame_cell(g, p, last, attribute)) continue;
        const int x = g.inner_left + p;
        const int c = grid->column_map[p];
        const int offset = grid->offset_map[p];
        const std::string& text = title_of(c);
        uint8_t ch = static_cast<uint8_t>(offset < static_cast<int>(text.size()) ? text[static_cast<size_t>(offset)] : ' ');
        // A column's sort arrow stands in the last cell of its title.
        const FieldRecord* field = map_field(grid, c);
        if (field != nullptr && offset == field->length - 1) {
            const int arrow = pr_column_sort_arrow(field);
            if (arrow >= 0) ch = scr_scale_glyph(arrow == 1 ? kArrowUpGlyph : kArrowDownGlyph);
        }
        draw_row_fill(g.x0, g.x1, x, ch, 1, attribute);
    }
}

// The character of an element's cell at a character offset, with the
// password echo of a non-display field.
char cell_char(const FieldRecord* field, const ElementRecord* e, int offset, uint32_t attribute) {
    if (e->text == nullptr || offset >= fld_display_length(field)) return ' ';
    const char ch = e->text[offset];
    if ((attribute & BLANK) == 0) return ch;
    if (ch == ' ') return ' ';
    const uint8_t* echo = edit_find(field->header.ext, ATTR_CODE_PWDCHAR);
    return echo != nullptr && echo[0] >= 3 ? static_cast<char>(echo[2]) : ' ';
}

void data_row(const GridLine& g, int r) {
    GridRecord* grid = g.grid;
    const int last = last_used_position(grid);
    char title[kTitleBufferSize];
    bool have_title = false;
    int first_shown = 1;
    if (grid->column_count > 0 && grid->columns[0].field->scroll != nullptr)
        first_shown = grid->columns[0].field->scroll->first_shown;
    // The cells of a striped current row that are not selected show it.
    const bool striped = grid->stripe_current_row != 0 && first_shown + r == grid->current_row;
    for (int p = 0; p < grid->width; ++p) {
        if (frame_cell(g, p, last, g.plain_attr)) continue;
        const int x = g.inner_left + p;
        const int c = grid->column_map[p];
        const int offset = grid->offset_map[p];
        if (c == 0) {
            if (!have_title) {
                have_title = gw_row_title_text(grid, first_shown + r, title) > 0;
                if (!have_title) title[0] = '\0';
            }
            const char ch = offset < static_cast<int>(std::strlen(title)) ? title[offset] : ' ';
            draw_row_fill(g.x0, g.x1, x, static_cast<uint8_t>(ch), 1, g.plain_attr);
            continue;
        }
        FieldRecord* field = map_field(grid, c);
        if (field == nullptr || r >= field->element_count) {
            draw_row_fill(g.x0, g.x1, x, ' ', 1, g.plain_attr);
            continue;
        }
        ElementRecord* e = &field->elements[r];
        const uint32_t paint = dsp_element_paint_attr(e);
        uint32_t attribute = paint & ~static_cast<uint32_t>(BLANK);
        if (striped && (e->protect & PROT_SELECTED) == 0) attribute = dsp_current_form_attr(attribute);
        draw_row_fill(g.x0, g.x1, x, static_cast<uint8_t>(cell_char(field, e, offset, paint)), 1, attribute);
    }
}

void vertical_bar_cell(const GridLine& g, int y, int first_line, int rows) {
    const GridRecord* grid = g.grid;
    if (grid->vscroll_bar == 0 || rows < 1) return;
    const int index = y - first_line;
    if (index < 0 || index >= rows) return;
    int thumb = 255;
    ScrollView view{};
    DisplayHooks& hooks = scr_display_hooks();
    if (grid->column_count > 0 && hooks.scroll_view != nullptr && hooks.scroll_view(grid->columns[0].field, &view) &&
        view.thumb != nullptr)
        thumb = *view.thumb;
    int glyph = 6;
    if (index == 0) glyph = 4;
    else if (index == rows - 1) glyph = 5;
    else if (thumb > 254 || index + 1 == thumb + 2) glyph = 7;
    const int x = g.box->right + g.box->header.owner->column_offset;
    draw_row_fill(g.x0, g.x1, x, scr_scale_glyph(glyph), 1, g.plain_attr);
}

void draw_grid_parts(BoxObject* box, int y, int x0, int x1) {
    GridRecord* grid = gw_record(box);
    const ScreenRecord* screen = box->header.owner;
    const int layer = (box->flags & BOX_AFTER_FIELDS) != 0 ? 1 : 0;
    draw_box_line(box, layer, y, x0, x1);
    if (grid == nullptr || screen == nullptr || grid->column_map == nullptr) return;
    const int top = box->top + screen->line_offset;
    const int bottom = box->bottom + screen->line_offset;
    if (y < top || y > bottom) return;
    GridLine g{grid, box, x0, x1, box->left + 1 + screen->column_offset,
               ((box->attribute & ~static_cast<uint32_t>(BLANK)) | scr_box_style_attr(box->style)) & 0xFFFF,
               box->attribute & ~static_cast<uint32_t>(BLANK)};
    if (y == top) {
        separators_on_frame(g, kTopCross);
        return;
    }
    if (y == bottom) {
        separators_on_frame(g, kBottomCross);
        if (grid->hscroll_bar != 0 && grid->displayed_count > 0) {
            int line = 0;
            int column = 0;
            int length = 0;
            int thumb = 0;
            gw_hscroll_geometry(grid, &line, &column, &length, &thumb);
            draw_horizontal_track(x0, x1, column + screen->column_offset, length, thumb, g.frame_attr);
        }
        return;
    }
    int first_line = 0;
    gw_data_origin(grid, &first_line, nullptr);
    first_line += screen->line_offset;
    const bool titles = grid->column_titles != 0;
    if (titles && grid->row_separators != 0 && y == top + 2) {
        const int left = box->left + screen->column_offset;
        const int right = box->right + screen->column_offset;
        const int style = box->style;
        draw_row_fill(x0, x1, left, scr_box_glyph(style, kLeftTee), 1, g.frame_attr);
        draw_row_fill(x0, x1, left + 1, scr_box_glyph(style, kLineGlyph), right - left - 1, g.frame_attr);
        draw_row_fill(x0, x1, right, scr_box_glyph(style, kRightTee), 1, g.frame_attr);
        separators_on_frame(g, kMiddleCross);
        return;
    }
    vertical_bar_cell(g, y, first_line, grid->rows);
    if (titles && y == top + 1) {
        title_row(g);
        return;
    }
    const int r = y - first_line;
    if (r < 0 || r >= grid->rows) return;
    data_row(g, r);
}

// The grid's line, then the marks of a column drag under way.
void draw_grid_line(BoxObject* box, int y, int x0, int x1) {
    draw_grid_parts(box, y, x0, x1);
    const GridRecord* grid = gw_record(box);
    const ScreenRecord* screen = box->header.owner;
    if (grid == nullptr || screen == nullptr) return;
    const int line = y - screen->line_offset;
    for (int column = box->left + 1; column < box->right; ++column) {
        if (grid_drag_mark_at(grid, line, column))
            draw_row_fill(x0, x1, column + screen->column_offset, grid_drag_mark_char(), 1,
                          box->attribute & ~static_cast<uint32_t>(BLANK));
    }
}

BoxObject* grid_of_column(FieldRecord* field) {
    const GridRecord* grid = gw_field_grid(field);
    return grid != nullptr ? grid->grid : nullptr;
}

}  // namespace

void gw_separators_draw(const GridRecord* grid, int first, int last, int character, uint32_t attribute) {
    if (grid == nullptr || grid->grid == nullptr || grid->column_map == nullptr) return;
    const ScreenRecord* screen = grid->grid->header.owner;
    const int inner_left = grid->grid->left + 1 + (screen != nullptr ? screen->column_offset : 0);
    for (int p = 0; p < grid->width; ++p) {
        if (griddraw_is_separator(grid, p)) draw_row_fill(first, last, inner_left + p, character, 1, attribute);
    }
}

void gw_draw_hooks_install() {
    DisplayHooks& hooks = scr_display_hooks();
    hooks.grid_line = draw_grid_line;
    hooks.grid_of_column = grid_of_column;
}
