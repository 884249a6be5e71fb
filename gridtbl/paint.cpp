// Painting of a grid window.
//
// A paint pass sets up a paint context (pens, the units of the drawing
// context, and, for a context without a window such as a printer's, the
// scaling of screen pixels to device units), paints four panes (the corner of
// fixed rows and columns, the band of fixed rows, the band of fixed columns,
// the scrolled body), each clipped to its area and visiting only the cells
// under it, then the area outside the cells. A cell is filled and drawn from
// its attribute, overridden for this drawing by a look the host may answer;
// labels are drawn flat or raised, with a sort arrow on row 0. Brushes and
// pens made for one cell are deleted before the next.
#include <algorithm>
#include <cstring>

#include "gridtbl/grid.h"

namespace gridtbl {

namespace {

// Also a marker: draw_face writes single-line text opaquely when the attribute's background has
// exactly this value.
constexpr COLORREF kLightGrey = 0xE0E0E0;
// Options of one pass. GRIDTBLPaint passes 0, so these come in through grid_paint_device.
constexpr uint32_t kCtxWhiteCells = 0x01, kCtxBlackText = 0x02, kCtxFlatLabels = 0x04, kCtxLabelsAsData = 0x08,
                   kCtxNoLines = 0x10, kCtxNoOutside = 0x80;
// Kept in CellDraw::flags, which starts as a copy of flags_ex, so this bit shares its number space
// with the GRIDFX bits.
constexpr uint32_t kDrawFocus = 0x8;

// The cached answer of the right-to-left option question, shared by every
// grid of the process: asked until it answers non-zero.
bool g_rtl_options_known = false;
UINT g_rtl_options = 0;

// Lives for one pass: context_setup fills it, paint_pane sets ox and oy anew for each pane, and
// context_release deletes the pens and the font. paint, the scroll offsets and the pane offsets
// are in device units when scaled.
struct PaintContext {
    GridState* g = nullptr;
    HWND hwnd = nullptr;  // none when printing: the context scales
    bool scaled = false;
    HDC dc = nullptr;
    HDC measure = nullptr;
    uint32_t flags = 0;
    GridScale scale;
    int line = 1;
    RECT paint{};          // the rectangle to paint, moved by the origin
    POINT origin{0, 0};
    int xoff = 0, yoff = 0;  // the scroll offsets to apply
    int ox = 0, oy = 0;      // the pane's offsets
    HPEN black = nullptr, grey = nullptr, hpen = nullptr, vpen = nullptr, focus = nullptr;
    const GridAttrEntry* font_entry = nullptr;  // whose device font is cached
    HFONT font = nullptr;
};

// Screen pixels to device units and back; nothing changes on screen.
LONG map_x(const PaintContext* c, LONG x) {
    // The product is formed in 64 bits so that large positions do not overflow. At 96 pixels and
    // 254 units to the inch, 48 pixels become 127 units, and then the origin is added.
    return c->scaled ? static_cast<LONG>(int64_t{x} * c->scale.units_x / c->scale.dpi_x) + c->origin.x : x;
}
LONG map_y(const PaintContext* c, LONG y) {
    return c->scaled ? static_cast<LONG>(int64_t{y} * c->scale.units_y / c->scale.dpi_y) + c->origin.y : y;
}
LONG size_x(const PaintContext* c, LONG v) {
    // Sizes scale like positions but take no origin.
    return c->scaled ? static_cast<LONG>(int64_t{v} * c->scale.units_x / c->scale.dpi_x) : v;
}
LONG size_y(const PaintContext* c, LONG v) {
    return c->scaled ? static_cast<LONG>(int64_t{v} * c->scale.units_y / c->scale.dpi_y) : v;
}
LONG unmap_x(const PaintContext* c, LONG x) {
    // Takes the origin off before scaling back, so 127 units return to 48 pixels. Both directions
    // drop fractions: pixel 1 maps to 2 units, which map back to 0.
    return c->scaled ? static_cast<LONG>(int64_t{x - c->origin.x} * c->scale.dpi_x / c->scale.units_x) : x;
}
LONG unmap_y(const PaintContext* c, LONG y) {
    return c->scaled ? static_cast<LONG>(int64_t{y - c->origin.y} * c->scale.dpi_y / c->scale.units_y) : y;
}
RECT map_rect(const PaintContext* c, const RECT& r) {
    return RECT{map_x(c, r.left), map_y(c, r.top), map_x(c, r.right), map_y(c, r.bottom)};
}

// One cell on its way through the drawing functions. They change it as they go: draw_face may add
// the focus bit, and draw_data_cell shrinks rect.
struct CellDraw {
    int row = 0, column = 0;
    int inset = 0;
    uint32_t flags = 0;
    RECT rect{};
    GridCellView cell;
};

// Answers null for a column outside the vector as well as for an empty word, so callers can test
// any column without checking the range.
void* host_word(GridState* g, int column) {
    if (column < 0 || column >= static_cast<int>(g->host_words.size())) return nullptr;
    return g->host_words[static_cast<size_t>(column)];
}

// A context for a pass over rect (relative to the origin) on dc: on screen
// with the window, else scaled for the device.
void context_setup(PaintContext* c, GridState* g, HWND hwnd, HDC dc, uint32_t flags, const RECT& rect,
                   POINT origin, int xoff, int yoff) {
    c->g = g;
    c->hwnd = hwnd;
    // The missing window is what marks a device pass. On screen the scale is filled with equal
    // numbers and the mapping functions return their input.
    c->scaled = hwnd == nullptr;
    c->dc = dc;
    c->measure = dc;
    c->flags = flags;
    if (c->scaled) {
        c->scale = grid_device_scale(dc);
        c->line = grid_device_line_width(c->scale);
        c->origin = origin;
    } else {
        c->scale.dpi_x = c->scale.units_x = GetDeviceCaps(dc, LOGPIXELSX);
        c->scale.dpi_y = c->scale.units_y = GetDeviceCaps(dc, LOGPIXELSY);
        c->line = 1;
    }
    c->paint = rect;
    // On screen the origin is still 0,0 and nothing moves; on a device the rectangle is brought to
    // the place the cells are mapped to.
    OffsetRect(&c->paint, c->origin.x, c->origin.y);
    c->xoff = xoff;
    c->yoff = yoff;
    LOGPEN hpen = g->hpen;
    LOGPEN vpen = g->vpen;
    if (c->scaled) {
        // A device pass ignores the window's line styles and colours and uses solid black. The
        // width follows the resolution: 600 units to the inch give 2, 254 give 1.
        hpen = vpen = LOGPEN{static_cast<UINT>(PS_SOLID), POINT{c->scale.units_x / 254, 0}, 0};
    }
    c->black = CreatePen(PS_SOLID, c->line, 0);
    c->grey = CreatePen(PS_SOLID, c->line, kLightGrey);
    // Without a word for column 1 the line and focus pens stay null, and so does a line pen whose
    // flags are off. The drawing code takes a null pen as nothing to draw.
    if (host_word(g, 1) != nullptr) {
        const bool lines = (g->flags & GRIDF_GRID_LINES) != 0;
        if (lines && (g->flags_ex & GRIDFX_HLINES) != 0)
            c->hpen = CreatePen(static_cast<int>(hpen.lopnStyle), hpen.lopnWidth.x, hpen.lopnColor);
        if (lines && (g->flags_ex & GRIDFX_VLINES) != 0)
            c->vpen = CreatePen(static_cast<int>(vpen.lopnStyle), vpen.lopnWidth.x, vpen.lopnColor);
        LOGBRUSH lb{BS_SOLID, 0, 0};
        // A cosmetic pen must have width 1; PS_ALTERNATE sets every other pixel, which gives the
        // dotted focus frame.
        c->focus = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr);
    }
}

// GDI objects must not be deleted while selected, which is why each drawing function puts the old
// pen and font back before it returns.
void context_release(PaintContext* c) {
    for (HPEN p : {c->black, c->grey, c->hpen, c->vpen, c->focus})
        if (p != nullptr) DeleteObject(p);
    if (c->font != nullptr) DeleteObject(c->font);
}

// The font a cell is drawn with: the entry's on screen; on a device, one made
// for the device's units, kept while the same entry is drawn.
HFONT context_font(PaintContext* c, const GridAttrEntry* entry) {
    // Returns a font the caller must not delete. It belongs either to the entry or to the context,
    // and the latter is replaced as soon as another entry needs a device font, so it may not stay
    // selected from cell to cell.
    if (!c->scaled || entry->attr.font != nullptr) return entry->font;
    if (c->font_entry != entry) {
        if (c->font != nullptr) DeleteObject(c->font);
        c->font = grid_make_font(entry->attr, c->scale.units_y);
        c->font_entry = entry;
    }
    return c->font;
}

// LineTo leaves out the end point, so callers pass one past the last pixel: from 0 to 10 sets 0 to
// 9.
void line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

UINT rtl_options(GridState* g) {
    if (g_rtl_options_known) return g_rtl_options;
    const UINT v = static_cast<UINT>(grid_callback(g, GRIDCB_RTLOPTIONS, 0, 0));
    // A zero answer is returned but not kept, so the next right-to-left text asks again.
    if (v != 0) {
        g_rtl_options_known = true;
        g_rtl_options = v;
    }
    return v;
}

// Fills the cell and writes its text, leaving borders to the caller. It needs a cell with an
// attribute, which it reads without a check. The host's look is applied to local copies, so the
// stored attribute stays as it is.
void draw_face(PaintContext* c, CellDraw* d) {
    GridState* g = c->g;
    HDC dc = c->dc;
    const GridAttrEntry* entry = d->cell.attr;
    const GridCellAttr& attr = entry->attr;
    const char* text = d->cell.text;
    GridCellLook* look = nullptr;
    GridCellText asked{d->row, d->column, nullptr};
    // An empty cell gets another question, in which the host may also supply text through asked.
    // Both questions may answer a look, and null means the attribute applies unchanged.
    if (text == nullptr || *text == '\0') {
        look = reinterpret_cast<GridCellLook*>(
            grid_callback(g, GRIDCB_EMPTYTEXT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(&asked)));
        text = asked.text != nullptr ? asked.text : "";
    } else {
        look = reinterpret_cast<GridCellLook*>(
            grid_callback(g, GRIDCB_CELLLOOK, reinterpret_cast<WPARAM>(dc), grid_pack_cell(d->row, d->column)));
    }
    COLORREF text_colour = attr.text_colour;
    COLORREF back_colour = attr.back_colour;
    HFONT font = context_font(c, entry);
    HBRUSH brush = entry->brush;
    HBRUSH made = nullptr;
    if (look != nullptr) {
        // Cells in row 0 or column 0 take nothing but the font from the look; colours, brush and
        // focus are for the others.
        if (d->row != 0 && d->column != 0) {
            text_colour = look->text_colour;
            back_colour = look->back_colour;
            if (look->brush != nullptr) {
                brush = look->brush;
            } else {
                // This brush is made for the one cell and kept in made, which is what gets it
                // deleted at the end.
                made = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
                brush = made;
            }
            if (look->focus != 0) d->flags |= kDrawFocus;
        }
        if (look->font != nullptr) font = look->font;
    }
    SetTextColor(dc, (c->flags & kCtxBlackText) != 0 ? 0 : text_colour);
    // With this option the cell is filled white whatever its attribute or look says; the light
    // grey behind the text shows just where text is written opaquely.
    if ((c->flags & kCtxWhiteCells) != 0) {
        SetBkColor(dc, kLightGrey);
        FillRect(dc, &d->rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    } else {
        SetBkColor(dc, back_colour);
        FillRect(dc, &d->rect, brush);
    }
    const int length = static_cast<int>(std::strlen(text));
    if (length > 0) {
        RECT tr = d->rect;
        // Leaves 2 pixels free on the left and right and the row inset above and below, scaled for
        // a device. A cell too small for that ends up with an empty rectangle and shows no text.
        InflateRect(&tr, -size_x(c, 2), -size_y(c, d->inset));
        if ((d->flags & GRIDFX_HLINES) != 0 && (d->flags & GRIDFX_THIN_HLINES) == 0) tr.bottom += 1;
        if (!IsRectEmpty(&tr)) {
            HGDIOBJ old_font = SelectObject(dc, font);
            const uint32_t align = attr.flags & GRIDA_ALIGN_MASK;
            if ((attr.flags & GRIDA_MULTILINE) != 0) {
                UINT format = DT_NOPREFIX;
                if (align == 1) format |= DT_CENTER;
                if (align >= 2) format |= DT_RIGHT;
                if ((attr.flags & GRIDA_WORDBREAK) != 0) format |= DT_WORDBREAK;
                if ((attr.flags & GRIDA_NO_CLIP) != 0) format |= DT_NOCLIP;
                // DrawText expects the default alignment, and an earlier single-line cell may have
                // left another one on the context.
                SetTextAlign(dc, 0);
                SetBkMode(dc, TRANSPARENT);
                GRIDTBLDrawText(dc, c->measure, text, length, &tr, format, 0, nullptr);
            } else {
                uint32_t h = align;
                // Right-to-left reading swaps the sides: 0 becomes 2 and 2 becomes 0, while 1,
                // centred, stays.
                if ((attr.flags & GRIDA_RTL_READING) != 0 && (h == 0 || h == 2)) h ^= 2;
                UINT ta = 0;
                int y = tr.bottom;
                // TA_TOP and TA_BOTTOM decide which edge of the text y refers to, so the alignment
                // and the coordinate must be chosen together. Without GRIDA_TOP the text sits at
                // the bottom.
                if ((attr.flags & GRIDA_TOP) != 0) {
                    ta = TA_TOP;
                    y = tr.top;
                } else {
                    ta = TA_BOTTOM;
                }
                int x = tr.left + 1;
                if (h == 1) {
                    ta |= TA_CENTER;
                    x = (tr.left + tr.right) / 2;
                } else if (h == 2) {
                    ta |= TA_RIGHT;
                    x = tr.right - 2;
                } else {
                    ta |= TA_LEFT;
                }
                SetTextAlign(dc, ta);
                // The test reads the attribute's own background, so a colour from the look does
                // not change the mode.
                SetBkMode(dc, attr.back_colour == kLightGrey ? OPAQUE : TRANSPARENT);
                UINT options = (attr.flags & GRIDA_NO_CLIP) != 0 ? 0 : ETO_CLIPPED;
                if ((attr.flags & GRIDA_RTL_READING) != 0) options |= rtl_options(g);
                ExtTextOut(dc, x, y, options, &tr, text, static_cast<UINT>(length), nullptr);
            }
            SelectObject(dc, old_font);
        }
    }
    // A brush made here is deleted here. One supplied by the look is deleted just when the look
    // asks for it, even if the cell did not use it, as in row 0.
    if (made != nullptr)
        DeleteObject(made);
    else if (look != nullptr && look->delete_brush != 0 && look->brush != nullptr)
        DeleteObject(look->brush);
}

void draw_data_cell(PaintContext* c, CellDraw* d) {
    draw_face(c, d);
    HDC dc = c->dc;
    RECT& r = d->rect;
    // Lines are drawn inside the cell, on its last pixel row and column. A cell relies on its
    // neighbours for the top and left lines, so row 0 and column 0 draw those themselves.
    if ((c->flags & kCtxNoLines) == 0) {
        if (c->hpen != nullptr) {
            HGDIOBJ old = SelectObject(dc, c->hpen);
            line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1);
            if (d->row == 0) line(dc, r.left, r.top, r.right, r.top);
            SelectObject(dc, old);
        }
        if (c->vpen != nullptr) {
            HGDIOBJ old = SelectObject(dc, c->vpen);
            line(dc, r.right - 1, r.top, r.right - 1, r.bottom);
            if (d->column == 0) line(dc, r.left, r.top, r.left, r.bottom);
            SelectObject(dc, old);
        }
        r.right -= 1;
        r.bottom -= 1;
    }
    if ((d->flags & kDrawFocus) != 0 && c->focus != nullptr) {
        // Keeps the focus frame clear of the lines. For a cell from 0 to 100 the line is at 99,
        // r.right shrinks to 99 and then 98, and Rectangle, which leaves out its right edge, draws
        // at 97.
        r.right -= 1;
        r.bottom -= 1;
        HGDIOBJ old_pen = SelectObject(dc, c->focus);
        HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        SelectObject(dc, old_brush);
        SelectObject(dc, old_pen);
    }
}

void draw_flat_label(PaintContext* c, CellDraw* d) {
    if ((c->flags & kCtxLabelsAsData) != 0) {
        draw_data_cell(c, d);
        return;
    }
    draw_face(c, d);
    HDC dc = c->dc;
    const RECT r = d->rect;
    const int w = c->line;
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ old_pen = SelectObject(dc, c->black);
    // Starts one line width outside the cell, so the left and top sides fall on the border of the
    // neighbouring cells and adjoining labels share one line.
    Rectangle(dc, r.left - w, r.top - w, r.right, r.bottom);
    SelectObject(dc, c->grey);
    MoveToEx(dc, r.left, r.bottom - 2 * w, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - w, r.top);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
}

// Builds the relief in layers, and later strokes cover earlier ones: a shadow frame, light along
// the left and top, the sort arrow, then shadow along the right and bottom. A pass that asks for
// flat labels is sent to draw_flat_label.
void draw_raised_label(PaintContext* c, CellDraw* d) {
    if ((c->flags & kCtxFlatLabels) != 0) {
        draw_flat_label(c, d);
        return;
    }
    draw_face(c, d);
    HDC dc = c->dc;
    const RECT r = d->rect;
    const int w = c->line;
    HPEN shadow = CreatePen(PS_SOLID, w, GetSysColor(COLOR_BTNSHADOW));
    HPEN light = CreatePen(PS_SOLID, w, GetSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ old_pen = SelectObject(dc, shadow);
    Rectangle(dc, r.left - w, r.top - w, r.right, r.bottom);
    SelectObject(dc, light);
    MoveToEx(dc, r.left, r.bottom - 2 * w, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - w, r.top);
    if (d->row == 0 && grid_callback(c->g, GRIDCB_NOSORTARROW, 0, d->column) == 0) {
        // The clip keeps the arrow inside a column narrower than the arrow. RestoreDC takes back
        // both the clip and the pens selected meanwhile.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        const int x0 = r.right - 14 * w;
        // Centres an arrow 7 pixels high: a label 21 high gives h 7, so the arrow covers 7 to 13
        // below the top. The first branch draws the point upwards, the other downwards.
        const int h = (r.bottom - r.top - 7) / 2;
        if (grid_callback(c->g, GRIDCB_SORTUP, 0, d->column) != 0) {
            SelectObject(dc, light);
            MoveToEx(dc, x0 + 4, r.top + h, nullptr);
            LineTo(dc, x0 + 7, r.top + h + 6);
            LineTo(dc, x0, r.top + h + 6);
            SelectObject(dc, shadow);
            LineTo(dc, x0 + 4, r.top + h - 1);
        } else {
            SelectObject(dc, light);
            MoveToEx(dc, x0 + 4, r.top + h + 6, nullptr);
            LineTo(dc, x0 + 7, r.top + h);
            SelectObject(dc, shadow);
            LineTo(dc, x0, r.top + h);
            LineTo(dc, x0 + 4, r.top + h + 7);
        }
        RestoreDC(dc, saved);
    }
    SelectObject(dc, shadow);
    MoveToEx(dc, r.left + w, r.bottom - 2 * w, nullptr);
    LineTo(dc, r.right - 2 * w, r.bottom - 2 * w);
    LineTo(dc, r.right - 2 * w, r.top);
    line(dc, r.left, r.bottom - w, r.right, r.bottom - w);
    line(dc, r.right - w, r.top, r.right - w, r.bottom - w);
    // Both pens must be out of the context before they are deleted.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(shadow);
    DeleteObject(light);
}

void paint_cell(PaintContext* c, CellDraw* d) {
    GridState* g = c->g;
    const bool label_row = d->row < g->label_rows;
    const bool label_column = d->column < g->label_columns;
    if (!label_row && !label_column) {
        // In a right-to-left grid a column without a host word is left unpainted, both here and in
        // the label rows.
        if (grid_rtl(g) && host_word(g, d->column) == nullptr) return;
        draw_data_cell(c, d);
    } else if (!label_row) {
        if ((g->flags & GRIDF_RAISED_LABEL_COLUMNS) != 0)
            draw_raised_label(c, d);
        else
            draw_flat_label(c, d);
    } else if (!label_column) {
        if (grid_rtl(g) && host_word(g, d->column) == nullptr) return;
        if ((g->flags & GRIDF_RAISED_LABEL_ROWS) != 0)
            draw_raised_label(c, d);
        else
            draw_flat_label(c, d);
    } else {
        // The corner cell 0,0 is raised whatever the grid's flags say; the other corner cells need
        // one of the two raised flags.
        const bool raised = (d->row == 0 && d->column == 0) ||
                            (g->flags & (GRIDF_RAISED_LABEL_COLUMNS | GRIDF_RAISED_LABEL_ROWS)) != 0;
        if (raised)
            draw_raised_label(c, d);
        else
            draw_flat_label(c, d);
    }
}

// Both ends of the range are included. Each cell is looked up afresh with a buffer that lives for
// one turn of the loop, so nothing may keep the cell's text beyond it.
void paint_range(PaintContext* c, int c0, int r0, int c1, int r1) {
    GridState* g = c->g;
    for (int row = r0; row <= r1; ++row) {
        for (int column = c0; column <= c1; ++column) {
            char buffer[16];
            CellDraw d;
            d.row = row;
            d.column = column;
            d.inset = grid_text_inset(g);
            d.flags = g->flags_ex;
            d.cell = grid_lookup_cell(g, row, column, buffer);
            char joined_buffer[16];
            const GridCellAttr& a = d.cell.attr->attr;
            if ((a.flags & GRIDA_JOINED) != 0 && a.join != nullptr) {
                const GridSelectionRect j = *a.join;
                // A joined block is painted whole, once, at the first of its cells inside the
                // range. For a block over columns 2 to 5 and a range starting at 4, column 4
                // paints the block and 5 is skipped.
                const int first_column = std::min(std::max(j.left, c0), j.right);
                const int first_row = std::min(std::max(j.top, r0), j.bottom);
                if (column != first_column || row != first_row) continue;
                const RECT tl = grid_cell_rect(g, j.top, j.left);
                const RECT br = grid_cell_rect(g, j.bottom, j.right);
                // Right to left, the block's first column lies on the right, so the outer edges
                // are picked by value. Text and attribute then come from the block's top left
                // cell.
                d.rect = RECT{std::min(tl.left, br.left), tl.top, std::max(tl.right, br.right), br.bottom};
                d.row = j.top;
                d.column = j.left;
                d.cell = grid_lookup_cell(g, j.top, j.left, joined_buffer);
            } else {
                d.rect = grid_cell_rect(g, row, column);
            }
            d.rect = map_rect(c, d.rect);
            // The offset is applied after the mapping, so it is in device units. Right to left,
            // scrolling shifts the cells the other way.
            OffsetRect(&d.rect, grid_rtl(g) ? c->ox : -c->ox, -c->oy);
            paint_cell(c, &d);
        }
    }
}

void paint_pane(PaintContext* c, RECT pane, int ox, int oy) {
    RECT area{};
    if (!IntersectRect(&area, &pane, &c->paint)) return;
    GridState* g = c->g;
    c->ox = ox;
    c->oy = oy;
    const int saved = SaveDC(c->dc);
    // Cells at the border of a pane reach beyond it when scrolled; the clip keeps them from
    // painting over the next pane.
    IntersectClipRect(c->dc, area.left, area.top, area.right, area.bottom);
    // Goes from the painted area back to cell positions, so the sign is the opposite of the one in
    // paint_range.
    const int dx = grid_rtl(g) ? -ox : ox;
    int ca = 0, ra = 0, cb = 0, rb = 0;
    grid_hit_test(g, unmap_x(c, area.left + dx), unmap_y(c, area.top + oy), &ca, &ra);
    // Right and bottom lie one past the area, so the last pixel is tested; otherwise a
    // neighbouring row or column would be visited for nothing. Right to left, the first hit has
    // the higher column, hence the min and max below.
    grid_hit_test(g, unmap_x(c, area.right - 1 + dx), unmap_y(c, area.bottom - 1 + oy), &cb, &rb);
    paint_range(c, std::min(ca, cb), std::min(ra, rb), std::max(ca, cb), std::max(ra, rb));
    RestoreDC(c->dc, saved);
}

void paint_panes(PaintContext* c) {
    GridState* g = c->g;
    const RECT f = map_rect(c, grid_cell_rect(g, g->fixed_rows, g->fixed_columns));
    const int x1 = f.left, y1 = f.top, xr = f.right;
    const RECT& p = c->paint;
    // The fixed panes get a zero offset along the axis on which they stand still. A pane that lies
    // outside the rectangle to paint comes out empty or reversed here, and paint_pane drops it.
    if (!grid_rtl(g)) {
        paint_pane(c, RECT{p.left, p.top, x1, y1}, 0, 0);
        paint_pane(c, RECT{std::max(x1, static_cast<int>(p.left)), p.top, p.right, std::min(y1, static_cast<int>(p.bottom))},
                   c->xoff, 0);
        paint_pane(c, RECT{p.left, std::max(y1, static_cast<int>(p.top)), std::min(x1, static_cast<int>(p.right)), p.bottom},
                   0, c->yoff);
        paint_pane(c, RECT{x1, y1, p.right, p.bottom}, c->xoff, c->yoff);
    } else {
        // Mirrored: the fixed columns stand at the right, so their right-hand border divides the
        // panes instead of the left one.
        paint_pane(c, RECT{xr - 1, p.top, p.right, y1}, 0, 0);
        paint_pane(c, RECT{p.left, p.top, std::min(xr, static_cast<int>(p.right)), std::min(y1, static_cast<int>(p.bottom))},
                   c->xoff, 0);
        paint_pane(c, RECT{std::max(xr - 1, static_cast<int>(p.left)), std::max(y1, static_cast<int>(p.top)), p.right, p.bottom},
                   0, c->yoff);
        paint_pane(c, RECT{p.left, y1, xr, p.bottom}, c->xoff, c->yoff);
    }
}

void paint_outside(PaintContext* c) {
    if ((c->flags & kCtxNoOutside) != 0) return;
    GridState* g = c->g;
    HDC dc = c->dc;
    const RECT& p = c->paint;
    // The counts are the highest indexes, so this is the last cell, and its far edges less the
    // scroll offset are where the cells end.
    const RECT t = map_rect(c, grid_cell_rect(g, g->row_count, g->column_count));
    const RECT l = map_rect(c, grid_cell_rect(g, g->label_rows, g->label_columns));
    const int bottom = t.bottom - c->yoff;
    HBRUSH brush = CreateBrushIndirect(&g->outside);
    HGDIOBJ old_pen = SelectObject(dc, c->black);
    if (!grid_rtl(g)) {
        const int right = t.right - c->xoff;
        if (p.bottom > bottom) {
            RECT strip{p.left, bottom, p.right, p.bottom};
            FillRect(dc, &strip, brush);
            line(dc, l.left, bottom - 1, right, bottom - 1);
        }
        if (p.right > right) {
            // The strip beside the cells stops where the one below them begins, so no part is
            // filled twice; it is empty when the cells end above the rectangle.
            RECT strip{right, p.top, p.right, std::min(static_cast<int>(p.bottom), bottom)};
            if (strip.top < strip.bottom) FillRect(dc, &strip, brush);
            if (host_word(g, 1) != nullptr) line(dc, right - 1, bottom - 1, right - 1, l.top - 2);
        }
    } else {
        // Scrolling moves a right-to-left grid to the right, so the offset is added and the free
        // area lies on the left.
        const int left = t.left + c->xoff;
        if (p.bottom > bottom) {
            RECT strip{p.left, bottom, p.right, p.bottom};
            FillRect(dc, &strip, brush);
            line(dc, l.right - 1, bottom - 1, left - 1, bottom - 1);
        }
        if (p.left < left) {
            RECT strip{p.left, p.top, left, std::min(static_cast<int>(p.bottom), bottom)};
            if (strip.top < strip.bottom) FillRect(dc, &strip, brush);
            if (host_word(g, 1) != nullptr) line(dc, left, bottom - 1, left, l.top - 2);
        }
    }
    SelectObject(dc, old_pen);
    DeleteObject(brush);
}

}  // namespace

// Cell sizes are kept in screen pixels, so the screen's pixels per inch are one side of the scale.
// The other is the units per inch of the context's mapping mode, such as 254 for tenths of a
// millimetre, or the device's own resolution in other modes.
GridScale grid_device_scale(HDC dc) {
    GridScale s;
    HDC screen = GetDC(nullptr);
    s.dpi_x = GetDeviceCaps(screen, LOGPIXELSX);
    s.dpi_y = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    int units = 0;
    switch (GetMapMode(dc)) {
    case MM_LOMETRIC: units = 254; break;
    case MM_HIMETRIC: units = 2540; break;
    case MM_LOENGLISH: units = 100; break;
    case MM_HIENGLISH: units = 1000; break;
    case MM_TWIPS: units = 1440; break;
    default: break;
    }
    s.units_x = units != 0 ? units : GetDeviceCaps(dc, LOGPIXELSX);
    s.units_y = units != 0 ? units : GetDeviceCaps(dc, LOGPIXELSY);
    return s;
}

// The null window selects the scaled drawing. Unlike GRIDTBLPaint, this pass uses the caller's
// scroll offsets and does not show the selection.
void grid_paint_device(GridState* g, const GridDevicePaint& pass) {
    PaintContext c;
    context_setup(&c, g, nullptr, pass.dc, pass.flags, pass.rect, pass.origin, pass.xoff, pass.yoff);
    paint_panes(&c);
    paint_outside(&c);
    context_release(&c);
}

int grid_default_painter(void* unused, HDC dc, const RECT* rect, HWND hwnd) {
    (void)unused;
    return GRIDTBLPaint(hwnd, dc, rect);
}

}  // namespace gridtbl

using namespace gridtbl;

extern "C" {

int GRIDTBLPaint(HWND hwnd, HDC dc, const RECT* rect) {
    GridState* g = grid_state(hwnd);
    // During a column resize or move an inverted line or box is on the screen, and painting under
    // it would leave remains when it is inverted back. The update region is validated so that
    // Windows stops asking for a paint; 0 tells the caller that nothing was painted.
    if (g->tracking == 6 || g->tracking == 2) {
        if (GetUpdateRect(hwnd, nullptr, FALSE)) ValidateRect(hwnd, nullptr);
        return 0;
    }
    PaintContext c;
    context_setup(&c, g, hwnd, dc, 0, *rect, POINT{0, 0}, g->xoff, g->yoff);
    paint_panes(&c);
    paint_outside(&c);
    context_release(&c);
    // Comes last because the selection is shown by inverting cells that have just been painted.
    grid_invert_selection(g, dc, *rect);
    return 1;
}

void GRIDTBLSetOutsideColor(HWND hwnd, COLORREF colour) {
    GridState* g = grid_state(hwnd);
    // The brush is made from this record in each pass, so changing the colour and repainting is
    // enough.
    g->outside.lbColor = colour;
    grid_repaint_all(g);
}

void GRIDTBLSetGridColor(HWND hwnd, COLORREF horizontal, COLORREF vertical) {
    GridState* g = grid_state(hwnd);
    // context_setup copies these records for each screen pass, so the new colours show with the
    // repaint; device passes keep black.
    g->hpen.lopnColor = horizontal;
    g->vpen.lopnColor = vertical;
    grid_repaint_all(g);
}

}  // extern "C"
