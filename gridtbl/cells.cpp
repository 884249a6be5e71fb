// The cell store of a grid window: attributes interned in a per-window pool
// that owns one font and one brush per distinct attribute, a sparse matrix of
// cells (each an owned text and a counted reference to a pool entry), the
// virtual cells that reading a missing cell gives (with generated row and
// column labels), and the exported text and attribute functions.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gridtbl/grid.h"

namespace gridtbl {

namespace {

constexpr BYTE kProofQuality = 2;

bool same_face(const char* a, const char* b) {
    // A null face is made as "System", so it compares as that name.
    return std::strcmp(a != nullptr ? a : "System", b != nullptr ? b : "System") == 0;
}

// Decides whether two attributes may share one pool entry. Face and join are compared by content,
// not by pointer, because callers pass borrowed pointers. A null face and "System" count as equal,
// so the entry found may hold either form.
bool same_attr(const GridCellAttr& a, const GridCellAttr& b) {
    if (a.flags != b.flags || a.text_colour != b.text_colour || a.back_colour != b.back_colour ||
        !same_face(a.face, b.face) || a.size != b.size || a.bold != b.bold || a.italic != b.italic ||
        a.strike_out != b.strike_out || a.underline != b.underline || a.font != b.font)
        return false;
    // The flags are already known to be equal, so testing one side is enough. Without the flag the
    // limit has no meaning, and attributes differing only there share an entry.
    if ((a.flags & GRIDA_TEXT_LIMIT) != 0 && a.text_limit != b.text_limit) return false;
    if ((a.flags & GRIDA_JOINED) != 0) {
        if ((a.join == nullptr) != (b.join == nullptr)) return false;
        if (a.join != nullptr &&
            (a.join->left != b.join->left || a.join->top != b.join->top || a.join->right != b.join->right ||
             a.join->bottom != b.join->bottom))
            return false;
    }
    return true;
}

// Releases an entry's objects and its copy of the attribute.
void entry_release_objects(GridAttrEntry* e) {
    // The live mark makes a second release do nothing, so the pool's destructor can pass over
    // every entry, including those already emptied when their count reached zero.
    if (!e->live) return;
    // A font given in the attribute belongs to the caller and is only borrowed by the entry; a
    // font made by grid_make_font is deleted. The test reads attr.font, so it has to come before
    // the attribute is reset. The brush is made by the entry in either case.
    if (e->attr.font == nullptr && e->font != nullptr) DeleteObject(e->font);
    if (e->brush != nullptr) DeleteObject(e->brush);
    e->font = nullptr;
    e->brush = nullptr;
    e->attr = GridCellAttr{};
    e->face_copy.clear();
    e->live = false;
}

// Stores a deep copy of the attribute in the entry and makes its objects.
void entry_store(const GridAttrPool* pool, GridAttrEntry* e, const GridCellAttr& source) {
    // The source may borrow the entry's own face and join: copy them first.
    const GridCellAttr a = source;
    const bool has_face = a.face != nullptr;
    std::string face = has_face ? a.face : "";
    const bool has_join = a.join != nullptr;
    const GridSelectionRect join = has_join ? *a.join : GridSelectionRect{};
    entry_release_objects(e);
    e->attr = a;
    e->has_face = has_face;
    e->face_copy = std::move(face);
    // The pointers must lead to the entry's own copies, as the caller's face and join may be gone
    // after the call. They stay valid when the slot vector grows, because it holds entries through
    // unique_ptr and the entries themselves do not move.
    e->attr.face = has_face ? e->face_copy.c_str() : nullptr;
    e->join_copy = join;
    e->attr.join = has_join ? &e->join_copy : nullptr;
    e->font = e->attr.font != nullptr ? e->attr.font : grid_make_font(e->attr, pool->dpi_y);
    e->brush = CreateSolidBrush(e->attr.back_colour);
    e->live = true;
}

// Gives null both for a row outside the vector and for a row that has no cells yet; the two cases
// read alike to matrix_get.
GridRow* matrix_row(GridMatrix* m, int row) {
    if (row < 0 || row >= static_cast<int>(m->rows.size())) return nullptr;
    return m->rows[static_cast<size_t>(row)].get();
}

GridCell* matrix_get(GridMatrix* m, int row, int column) {
    GridRow* r = matrix_row(m, row);
    if (r == nullptr || column < 0 || column >= static_cast<int>(r->size())) return nullptr;
    return (*r)[static_cast<size_t>(column)].get();
}

// Stores the cell at (row, column), destroying a cell already there.
GridCell* matrix_store(GridMatrix* m, int row, int column, std::unique_ptr<GridCell> cell) {
    if (row < 0 || column < 0) return nullptr;
    // Storing at row 5 of an empty matrix makes six row slots, of which 0 to 4 stay null. Columns
    // grow the same way, so gaps cost one null pointer each.
    if (static_cast<int>(m->rows.size()) <= row) m->rows.resize(static_cast<size_t>(row) + 1);
    auto& r = m->rows[static_cast<size_t>(row)];
    if (!r) r = std::make_unique<GridRow>();
    if (static_cast<int>(r->size()) <= column) r->resize(static_cast<size_t>(column) + 1);
    (*r)[static_cast<size_t>(column)] = std::move(cell);
    return (*r)[static_cast<size_t>(column)].get();
}

// The stored cell at (row, column), made from the virtual cell when missing.
GridCell* cell_for_writing(GridState* g, int row, int column) {
    char buffer[16];
    // The view's text may point into the local buffer, so it is copied into the new cell before
    // this function returns. Making a label cell this way fixes its generated text: the cell no
    // longer follows the numbering when rows or columns are inserted before it.
    GridCellView v = grid_lookup_cell(g, row, column, buffer);
    if (v.stored != nullptr) return v.stored;
    if (row < 0 || column < 0) return nullptr;
    auto cell = std::make_unique<GridCell>();
    cell->text = v.text;
    cell->attr = v.attr;
    // The new cell's own reference, given back by its destructor.
    grid_attr_ref(cell->attr);
    return matrix_store(g->matrix.get(), row, column, std::move(cell));
}

// The new entry is referenced before the old one is released. When both are the same entry with a
// count of one, the other order would drop it to zero and delete its font and brush while the cell
// still uses them.
void cell_take_attr(GridCell* cell, GridAttrEntry* e) {
    grid_attr_ref(e);
    grid_attr_release(cell->attr);
    cell->attr = e;
}

// Replaces the buffer's text, and leaves it alone when the style is zero. A style equal to numbers
// gives digits; any other value gives letters. The letters end at the back of own and may start in
// its middle, so the result is copied to the start of the caller's buffer.
void append_label(char* buffer16, int number, uint32_t style, uint32_t numbers) {
    char own[16];
    if (style == 0) return;
    const char* text = style == numbers ? GRIDTBLIndexAsNumber(number, own) : GRIDTBLIndexAsAlpha(number, own, 16);
    std::snprintf(buffer16, 16, "%s", text);
}

}  // namespace

HFONT grid_make_font(const GridCellAttr& a, int dpi_y) {
    LOGFONT lf{};
    // The size is in tenths of a point: 72 points to the inch times ten gives 720. The negative
    // sign asks for character height rather than cell height. At 96 dpi a size of 100 gives 9600 /
    // -720 = -13, the fraction being cut off.
    lf.lfHeight = dpi_y * a.size / -720;
    lf.lfWeight = a.bold != 0 ? FW_BOLD : 400;
    lf.lfItalic = a.italic != 0 ? 1 : 0;
    lf.lfUnderline = a.underline != 0 ? 1 : 0;
    lf.lfStrikeOut = a.strike_out != 0 ? 1 : 0;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfQuality = kProofQuality;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", a.face != nullptr ? a.face : "System");
    return CreateFontIndirect(&lf);
}

// Releases whatever is still live without looking at the counts, so cells that refer to these
// entries must be destroyed before the pool.
GridAttrPool::~GridAttrPool() {
    for (auto& e : slots)
        if (e) entry_release_objects(e.get());
}

void grid_attr_ref(GridAttrEntry* e) {
    if (e != nullptr) ++e->refs;
}

// At zero the font and brush go at once, but the entry stays in its slot for grid_intern to fill
// again. The caller must not use the entry after giving up the last reference.
void grid_attr_release(GridAttrEntry* e) {
    if (e == nullptr || e->refs <= 0) return;
    if (--e->refs == 0) entry_release_objects(e);
}

// Finds an equal entry or stores a new one, and adds no reference in either case. The caller has
// to take one before the next call to grid_intern, which treats an entry with a count of zero as
// free and may overwrite it.
GridAttrEntry* grid_intern(GridAttrPool* pool, const GridCellAttr& attr) {
    int free_slot = -1;
    for (size_t i = 0; i < pool->slots.size(); ++i) {
        GridAttrEntry* e = pool->slots[i].get();
        // This test comes before the comparison because a released entry holds a blank attribute
        // and no objects; a blank request must not match it. The first free slot is only
        // remembered, since an equal entry may still follow.
        if (e == nullptr || e->refs == 0) {
            if (free_slot < 0) free_slot = static_cast<int>(i);
            continue;
        }
        if (same_attr(e->attr, attr)) return e;
    }
    if (free_slot < 0) {
        free_slot = static_cast<int>(pool->slots.size());
        // Slots grow eight at a time as null pointers; an entry is made only when its slot is
        // first used.
        pool->slots.resize(pool->slots.size() + 8);
    }
    auto& slot = pool->slots[static_cast<size_t>(free_slot)];
    if (!slot) slot = std::make_unique<GridAttrEntry>();
    entry_store(pool, slot.get(), attr);
    return slot.get();
}

// Reads never add to the matrix. For a cell that is not stored, the text lives in the caller's
// 16-byte buffer, so the view must not outlive it, and stored stays null, which is how
// cell_for_writing tells the cases apart.
GridCellView grid_lookup_cell(GridState* g, int row, int column, char* buffer16) {
    GridCellView v;
    if (GridCell* c = matrix_get(g->matrix.get(), row, column)) {
        v.stored = c;
        v.text = c->text.c_str();
        v.attr = c->attr;
        return v;
    }
    buffer16[0] = '\0';
    v.text = buffer16;
    if (row >= g->label_rows && column >= g->label_columns) {
        v.attr = g->default_cell;
        return v;
    }
    // Here at most one of the two indexes lies past its label area, so at most one label is
    // written, and a corner cell keeps the empty text. With one label row, row 3 gives 3 - 1 + 1 =
    // 3, so the first row after the labels is number 1.
    v.attr = g->default_label;
    if (row >= g->label_rows)
        append_label(buffer16, row - g->label_rows + 1, g->flags & 0x300000, GRIDF_ROW_NUMBERS);
    if (column >= g->label_columns)
        append_label(buffer16, column - g->label_columns + 1, g->flags & 0xC00000, GRIDF_COLUMN_NUMBERS);
    return v;
}

void grid_matrix_insert_rows(GridMatrix* m, int at, int count) {
    if (at < 0 || count <= 0) return;
    if (at >= static_cast<int>(m->rows.size())) {
        // With 3 rows, at 5 and count 2 the vector grows to 7: rows 3 and 4 stay null and rows 5
        // and 6 are empty rows.
        m->rows.resize(static_cast<size_t>(at) + static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) m->rows[static_cast<size_t>(at + i)] = std::make_unique<GridRow>();
        return;
    }
    // Rows are inserted one by one because the vector's counted insert copies its value, and a
    // unique_ptr cannot be copied.
    for (int i = 0; i < count; ++i)
        m->rows.insert(m->rows.begin() + at, std::make_unique<GridRow>());
}

void grid_matrix_insert_column(GridMatrix* m, int at) {
    if (at < 0) return;
    for (auto& r : m->rows) {
        // A null row has no cells to shift. In the other rows the new column is a null cell, which
        // reads as a virtual one.
        if (!r) continue;
        if (at >= static_cast<int>(r->size()))
            r->resize(static_cast<size_t>(at) + 1);
        else
            r->insert(r->begin() + at, nullptr);
    }
}

void grid_matrix_remove_row(GridMatrix* m, int row) {
    // A row past the end has nothing stored and nothing stored after it, so there is nothing to
    // move. Erasing a stored row destroys its cells, and each gives back its attribute reference.
    if (row < 0 || row >= static_cast<int>(m->rows.size())) return;
    m->rows.erase(m->rows.begin() + row);
}

void grid_matrix_remove_column(GridMatrix* m, int column) {
    if (column < 0) return;
    for (auto& r : m->rows)
        if (r && static_cast<int>(r->size()) > column) r->erase(r->begin() + column);
}

void grid_make_store(GridState* g) {
    g->matrix = std::make_unique<GridMatrix>();
    g->pool = std::make_unique<GridAttrPool>();
    HDC dc = GetDC(g->hwnd);
    // The resolution has to be known before the first attribute is interned, because entry_store
    // sizes the fonts from dpi_y. Fonts already made do not follow a later change of it.
    g->pool->dpi_x = GetDeviceCaps(dc, LOGPIXELSX);
    g->pool->dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(g->hwnd, dc);
}

void grid_destroy_store(GridState* g) {
    // The order matters: destroying cells releases their entries, which the pool owns, so the
    // matrix goes first, then the two default references, and the pool last.
    g->matrix.reset();
    grid_attr_release(g->default_cell);
    grid_attr_release(g->default_label);
    g->default_cell = nullptr;
    g->default_label = nullptr;
    g->pool.reset();
}

void grid_set_default_attr(GridState* g, GridAttrEntry** slot, const GridCellAttr& attr) {
    if (*slot == nullptr) {
        *slot = grid_intern(g->pool.get(), attr);
        // The state holds its own reference, so the default entry stays live even when no stored
        // cell uses it.
        grid_attr_ref(*slot);
        return;
    }
    // In place: every cell that refers to the entry changes with it.
    const int refs = (*slot)->refs;
    // The entry keeps its address and count while its font and brush are made anew, so no cell has
    // to be visited.
    entry_store(g->pool.get(), *slot, attr);
    (*slot)->refs = refs;
}

GridCell::~GridCell() { grid_attr_release(attr); }

}  // namespace gridtbl

using namespace gridtbl;

namespace {

// A copy of an attribute whose face and join outlive the source entry.
struct AttrCopy {
    GridCellAttr attr{};
    std::string face;
    GridSelectionRect join{};
    // Both pointers lead into this object itself. A plain copy or move of it would leave them
    // pointing into the source, so it is kept in place or held through a unique_ptr.
    explicit AttrCopy(const GridCellAttr& a) : attr(a) {
        if (a.face != nullptr) {
            face = a.face;
            attr.face = face.c_str();
        }
        if (a.join != nullptr) {
            join = *a.join;
            attr.join = &join;
        }
    }
};

// Changes the chosen fields of every cell in the rectangle, whose bottom and right edges are
// included. Label cells are left out by raising top and left to the first data row and column.
// Cells not yet stored are made, starting from the default cell attribute.
void modify_rect(GridState* g, const GridSelectionRect* rect, const GridCellAttr* attr, uint32_t field_mask,
                 uint32_t value_mask) {
    const int top = std::max(rect->top, g->label_rows);
    const int left = std::max(rect->left, g->label_columns);
    GridAttrEntry* previous_old = nullptr;
    GridAttrEntry* previous_new = nullptr;
    for (int row = top; row <= rect->bottom; ++row) {
        for (int column = left; column <= rect->right; ++column) {
            GridCell* cell = cell_for_writing(g, row, column);
            if (cell == nullptr) continue;
            GridAttrEntry* old = cell->attr;
            // Neighbouring cells often share an entry, so the last result is reused while the old
            // entry stays the same. Six cells that all use the default entry cost one merge and
            // one pool search instead of six.
            if (old != previous_old || previous_new == nullptr) {
                GridCellAttr merged = old->attr;
                GRIDTBLModifyAttrStruct(&merged, attr, field_mask, value_mask);
                previous_old = old;
                previous_new = grid_intern(g->pool.get(), merged);
            }
            if (previous_new != nullptr) cell_take_attr(cell, previous_new);
        }
    }
}

void set_rect_attr(GridState* g, const GridSelectionRect* rect, const GridCellAttr* attr) {
    // Interned once for the whole rectangle. The entry may have no reference until the first cell
    // takes it, so nothing in the loops below may intern another attribute.
    GridAttrEntry* e = grid_intern(g->pool.get(), *attr);
    if (e == nullptr) return;
    const int top = std::max(rect->top, g->label_rows);
    const int left = std::max(rect->left, g->label_columns);
    for (int row = top; row <= rect->bottom; ++row)
        for (int column = left; column <= rect->right; ++column)
            if (GridCell* cell = cell_for_writing(g, row, column)) cell_take_attr(cell, e);
}

}  // namespace

extern "C" {

char* GRIDTBLIndexAsNumber(int index, char* buffer) {
    std::snprintf(buffer, 16, "%d", index);
    return buffer;
}

// Builds the letters from the back of the buffer and returns where they start, which is usually
// not the buffer's start. There is no zero digit, hence the index - 1: 26 gives Z, and 28 gives B,
// then 27 / 26 = 1 gives A, so AB. Zero or less gives an empty text, and a buffer too short loses
// the leading letters.
char* GRIDTBLIndexAsAlpha(int index, char* buffer, int size) {
    if (size < 1) return buffer;
    char* p = buffer + size - 1;
    *p = '\0';
    while (index > 0 && p > buffer) {
        *--p = static_cast<char>('A' + (index - 1) % 26);
        index = (index - 1) / 26;
    }
    return p;
}

// Copies the fields named in field_mask from source to target. Face and join are copied as
// pointers, so the target borrows them from the source until it is interned.
void GRIDTBLModifyAttrStruct(GridCellAttr* target, const GridCellAttr* source, uint32_t field_mask,
                             uint32_t value_mask) {
    field_mask &= 0xFFFF;
    // value_mask picks single flag bits: with target 5, source 2 and mask 3, the result is (5 &
    // ~3) | (2 & 3) = 6.
    if (field_mask & GRIDM_FLAGS) target->flags = (target->flags & ~value_mask) | (source->flags & value_mask);
    if (field_mask & GRIDM_FONT) target->font = source->font;
    if (field_mask & GRIDM_TEXT_COLOUR) target->text_colour = source->text_colour;
    if (field_mask & GRIDM_BACK_COLOUR) target->back_colour = source->back_colour;
    // A change to any field that describes a font drops a font handle set earlier, even one set
    // just above, because entry_store would otherwise use the handle and ignore these fields.
    if (field_mask & 0x1F8) {
        target->font = nullptr;
        if (field_mask & GRIDM_FACE) target->face = source->face;
        if (field_mask & GRIDM_SIZE) target->size = source->size;
        if (field_mask & GRIDM_BOLD) target->bold = source->bold;
        if (field_mask & GRIDM_ITALIC) target->italic = source->italic;
        if (field_mask & GRIDM_UNDERLINE) target->underline = source->underline;
        if (field_mask & GRIDM_STRIKE_OUT) target->strike_out = source->strike_out;
    }
    if (field_mask & GRIDM_TEXT_LIMIT) {
        // The flag travels with its value whatever value_mask says, so a source without the flag
        // removes the limit. The join below works the same way.
        target->flags = (target->flags & ~static_cast<uint32_t>(GRIDA_TEXT_LIMIT)) | (source->flags & GRIDA_TEXT_LIMIT);
        target->text_limit = source->text_limit;
    }
    if (field_mask & GRIDM_JOIN) {
        target->flags = (target->flags & ~static_cast<uint32_t>(GRIDA_JOINED)) | (source->flags & GRIDA_JOINED);
        target->join = source->join;
    }
}

void GRIDTBLSetCellAttr(HWND hwnd, const GridCellAttr* attr) {
    GridState* g = grid_state(hwnd);
    grid_end_edit(g, false);
    grid_set_default_attr(g, &g->default_cell, *attr);
    grid_repaint_all(g);
}

// The default must have been set before. Face and join in the result point into the pool entry and
// are good only until that entry is changed or released.
void GRIDTBLGetCellAttr(HWND hwnd, GridCellAttr* out) { *out = grid_state(hwnd)->default_cell->attr; }

void GRIDTBLSetLabelAttr(HWND hwnd, const GridCellAttr* attr) {
    GridState* g = grid_state(hwnd);
    grid_end_edit(g, false);
    grid_set_default_attr(g, &g->default_label, *attr);
    grid_repaint_all(g);
}

void GRIDTBLGetLabelAttr(HWND hwnd, GridCellAttr* out) { *out = grid_state(hwnd)->default_label->attr; }

void GRIDTBLSetTextPrimRedraw(HWND hwnd, int row, int column, const char* text, int redraw) {
    GridState* g = grid_state(hwnd);
    grid_end_edit(g, false);
    // Writing to a label cell is allowed and replaces its generated text. A negative row or column
    // gives null and nothing is changed.
    GridCell* cell = cell_for_writing(g, row, column);
    if (cell == nullptr) return;
    cell->text = text != nullptr ? text : "";
    if (redraw != 0) grid_repaint_cell(g, row, column, false);
}

void GRIDTBLSetTextPrim(HWND hwnd, int row, int column, const char* text) {
    GRIDTBLSetTextPrimRedraw(hwnd, row, column, text, 1);
}

// Also brings the row height up to date, which GRIDTBLSetTextPrim leaves to its caller.
void GRIDTBLSetText(HWND hwnd, int row, int column, const char* text) {
    GRIDTBLSetTextPrim(hwnd, row, column, text);
    GRIDTBLUpdateRowHeight(hwnd, row);
}

int GRIDTBLGetTextLength(HWND hwnd, int row, int column) {
    char buffer[16];
    return static_cast<int>(std::strlen(grid_lookup_cell(grid_state(hwnd), row, column, buffer).text));
}

char* GRIDTBLGetText(HWND hwnd, int row, int column, char* buffer, int size) {
    if (size <= 0) return buffer;
    char own[16];
    const char* text = grid_lookup_cell(grid_state(hwnd), row, column, own).text;
    // Long text is cut to leave room for the terminator: "Total" into a buffer of 4 gives "Tot".
    const size_t n = std::min(std::strlen(text), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return buffer;
}

void GRIDTBLSetAttr(HWND hwnd, int row, int column, const GridCellAttr* attr) {
    GridState* g = grid_state(hwnd);
    grid_end_edit(g, false);
    // The entry may have no reference until cell_take_attr, so no other attribute may be interned
    // in between. If the cell cannot be made, the slot simply stays free for the next request.
    GridAttrEntry* e = grid_intern(g->pool.get(), *attr);
    if (e == nullptr) return;
    GridCell* cell = cell_for_writing(g, row, column);
    if (cell == nullptr) return;
    cell_take_attr(cell, e);
    grid_repaint_cell(g, row, column, false);
}

void GRIDTBLGetAttr(HWND hwnd, int row, int column, GridCellAttr* out) {
    char buffer[16];
    *out = grid_lookup_cell(grid_state(hwnd), row, column, buffer).attr->attr;
}

void GRIDTBLModifyAttr(HWND hwnd, int row, int column, const GridCellAttr* attr, uint32_t field_mask,
                       uint32_t value_mask) {
    GridCellAttr local{};
    GRIDTBLGetAttr(hwnd, row, column, &local);
    AttrCopy copy(local);  // the cell's entry may be released while setting
    GRIDTBLModifyAttrStruct(&copy.attr, attr, field_mask, value_mask);
    GRIDTBLSetAttr(hwnd, row, column, &copy.attr);
}

// Unlike the attribute calls on a rectangle, this one does not skip labels: those inside the
// rectangle get the text too. Row heights are left as they were, and the grid is repainted once at
// the end.
void GRIDTBLSetRectText(HWND hwnd, const GridSelectionRect* rect, const char* text) {
    GridState* g = grid_state(hwnd);
    grid_end_edit(g, false);
    for (int row = rect->top; row <= rect->bottom; ++row)
        for (int column = rect->left; column <= rect->right; ++column)
            if (GridCell* cell = cell_for_writing(g, row, column)) cell->text = text != nullptr ? text : "";
    grid_repaint_all(g);
}

void GRIDTBLSetRectAttr(HWND hwnd, const GridSelectionRect* rect, const GridCellAttr* attr) {
    GridState* g = grid_state(hwnd);
    grid_end_edit(g, false);
    set_rect_attr(g, rect, attr);
    grid_repaint_all(g);
}

void GRIDTBLModifyRectAttr(HWND hwnd, const GridSelectionRect* rect, const GridCellAttr* attr, uint32_t field_mask,
                           uint32_t value_mask) {
    GridState* g = grid_state(hwnd);
    grid_end_edit(g, false);
    modify_rect(g, rect, attr, field_mask, value_mask);
    grid_repaint_all(g);
}

// Returns 0 and changes nothing when there is no selection. Rectangles that overlap do no harm,
// since setting the same attribute twice leaves the cell with one reference to it.
int GRIDTBLSetSelAttr(HWND hwnd, const GridCellAttr* attr) {
    GridState* g = grid_state(hwnd);
    if (g->selection.empty()) return 0;
    grid_end_edit(g, false);
    for (const GridSelectionRect& r : g->selection) set_rect_attr(g, &r, attr);
    grid_repaint_all(g);
    return 1;
}

int GRIDTBLModifySelAttr(HWND hwnd, const GridCellAttr* attr, uint32_t field_mask, uint32_t value_mask) {
    GridState* g = grid_state(hwnd);
    if (g->selection.empty()) return 0;
    grid_end_edit(g, false);
    for (const GridSelectionRect& r : g->selection) modify_rect(g, &r, attr, field_mask, value_mask);
    grid_repaint_all(g);
    return 1;
}

void GRIDTBLSetTextLimit(HWND hwnd, int row, int column, int limit) {
    GridCellAttr local{};
    GRIDTBLGetAttr(hwnd, row, column, &local);
    AttrCopy copy(local);
    copy.attr.flags |= GRIDA_TEXT_LIMIT;
    copy.attr.text_limit = static_cast<uint16_t>(limit);
    GRIDTBLSetAttr(hwnd, row, column, &copy.attr);
}

int GRIDTBLGetTextLimit(HWND hwnd, int row, int column) {
    GridCellAttr a{};
    GRIDTBLGetAttr(hwnd, row, column, &a);
    // Zero can mean no limit or a stored limit of zero; only the flag in the attribute tells them
    // apart.
    return (a.flags & GRIDA_TEXT_LIMIT) != 0 ? a.text_limit : 0;
}

int GRIDTBLAddJoin(HWND hwnd, const GridSelectionRect* rect) {
    // A local is enough, because interning copies the rectangle into the pool entry. Every cell
    // changed carries the whole joined rectangle, not its own part of it.
    GridSelectionRect join = *rect;
    GridCellAttr source{};
    source.flags = GRIDA_JOINED;
    source.join = &join;
    GRIDTBLModifyRectAttr(hwnd, rect, &source, GRIDM_FLAGS | GRIDM_JOIN, GRIDA_JOINED);
    return 0;
}

int GRIDTBLRemoveJoin(HWND hwnd, const GridSelectionRect* rect) {
    // The blank source has neither the joined flag nor a rectangle, so both are cleared. Only
    // cells inside rect are changed; a cell of the same join outside it keeps its own.
    GridCellAttr source{};
    GRIDTBLModifyRectAttr(hwnd, rect, &source, GRIDM_FLAGS | GRIDM_JOIN, GRIDA_JOINED);
    return 0;
}

void GRIDTBLClear(HWND hwnd) {
    GridState* g = grid_state(hwnd);
    grid_end_edit(g, false);
    // The defaults are copied first because their faces and joins live in the pool that is about
    // to go. Entry pointers fetched before this call are no longer valid after it.
    std::unique_ptr<AttrCopy> cell_attr, label_attr;
    if (g->default_cell != nullptr) cell_attr = std::make_unique<AttrCopy>(g->default_cell->attr);
    if (g->default_label != nullptr) label_attr = std::make_unique<AttrCopy>(g->default_label->attr);
    grid_destroy_store(g);
    grid_make_store(g);
    if (cell_attr) grid_set_default_attr(g, &g->default_cell, cell_attr->attr);
    if (label_attr) grid_set_default_attr(g, &g->default_label, label_attr->attr);
    grid_repaint_all(g);
}

void GRIDTBLSetRowText(HWND hwnd, int row, const char* text, char separator, char line_break) {
    GridState* g = grid_state(hwnd);
    int column = g->label_columns;
    const char* p = text;
    std::string work;
    // A separator at the very end starts no further field, so "a|" with '|' sets one cell, while
    // "a||b" sets three, the middle one empty. Cells after the last field keep their text, and
    // fields past column_count are dropped.
    while (p != nullptr && *p != '\0' && column <= g->column_count) {
        const char* end = std::strchr(p, separator);
        if (end == nullptr) end = p + std::strlen(p);
        work.clear();
        for (const char* q = p; q < end; ++q) {
            if (*q == line_break)
                work += "\r\n";
            else
                work += *q;
        }
        GRIDTBLSetTextPrim(hwnd, row, column, work.c_str());
        p = *end != '\0' ? end + 1 : end;
        ++column;
    }
    // The cells were set without touching the height, so it is worked out once for the finished
    // row.
    GRIDTBLUpdateRowHeight(hwnd, row);
}

int GRIDTBLGetRowTextLength(HWND hwnd, int row) {
    GridState* g = grid_state(hwnd);
    int length = 0;
    for (int column = 1; column <= g->column_count; ++column) length += GRIDTBLGetTextLength(hwnd, row, column);
    return length + g->column_count;
}

// The reverse of GRIDTBLSetRowText. It returns the position of the terminator, not the start:
// cells "a" and "b" with '|' give "a|b|" and buffer + 4. The separator after the last cell adds no
// field when the text is read back.
char* GRIDTBLGetRowText(HWND hwnd, int row, char* buffer, int size, char separator, char line_break) {
    if (size <= 0) return buffer;
    GridState* g = grid_state(hwnd);
    const int room = size - 1;
    int at = 0;
    for (int column = g->label_columns; column <= g->column_count; ++column) {
        char own[16];
        const char* text = grid_lookup_cell(g, row, column, own).text;
        for (const char* q = text; *q != '\0' && at < room; ++q) {
            // A CR LF pair becomes the single line_break character; a CR or LF standing alone is
            // copied unchanged.
            if (q[0] == '\r' && q[1] == '\n') {
                buffer[at++] = line_break;
                ++q;
            } else {
                buffer[at++] = *q;
            }
        }
        if (at < room) buffer[at++] = separator;
    }
    buffer[at] = '\0';
    return buffer + at;
}

}  // extern "C"
