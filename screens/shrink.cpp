// Fitting the current screen to its data (sm_shrink_to_fit).
//
// Arrays keep the on-screen elements up to their last occurrence that holds
// data, grids shrink to their filled rows and their columns' widths, grids
// without data go, and then the screen lines and columns that this left
// empty are removed, so that the screen and its window become smaller.
//
// Two tables of marks, one entry per screen line and one per column, say
// what may go: bit 0x1 the line or column was examined, a value of 2 or more
// that it is in use. Only the lines and columns of areas that the shrinking
// frees are examined; a line or column whose entry ends exactly 1 is removed,
// everything else stays where it is (moved up or left past removed ones).
// The first and last line and column of the screen always stay.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "interaction/exitchain.h"
#include "interaction/fieldnav.h"
#include "interaction/grid.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "pi/pihooks.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/viewport.h"
#include "screens/widgetnew.h"
#include "sm_alloc.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_keys.h"

namespace {

constexpr uint8_t kExamined = 0x1;
constexpr uint8_t kInUse = 2;
constexpr int kLeaveScreen = 5;         // exit processing as when the cursor leaves the screen

using Marks = std::array<uint8_t, 256>;

// The state of one shrink.
struct Shrink {
    ScreenRecord* screen = nullptr;
    Marks lines{};
    Marks columns{};
    std::map<const FieldRecord*, int> kept;  // element counts that stay, by widget
};

// Elements of a widget that count as in use: its kept count once worked out,
// else all.
int kept_of(const Shrink& k, const FieldRecord* w) {
    const auto it = k.kept.find(w);
    return it != k.kept.end() ? it->second : w->element_count;
}

bool element_covers(const Shrink& k, const ElementRecord* e, int line, int column) {
    const FieldRecord* w = e->field;
    if (w == nullptr || e->line != line || column < e->column || column >= e->column + std::max<int>(w->length, 1))
        return false;
    return e - w->elements < kept_of(k, w);
}

// 1 when nothing uses the cell: no box, no display text and no kept element covers it.
bool shrink_cell_free(const Shrink& k, int line, int column) {
    ScreenRecord* s = k.screen;
    if (scr_box_at(s, line, column) != nullptr || scr_text_area_at(s, line, column) != nullptr) return false;
    for (int n = 0; n < s->element_count; ++n) {
        const ElementRecord* e = s->elements[n];
        if (e != nullptr && element_covers(k, e, line, column)) return false;
    }
    return true;
}

// Examines lines l0..l1 and columns c0..c1: each is marked examined, and one
// that was not yet in use becomes so when something on it is used (a column
// also when it is a one-column gap between two used cells on a line).
void shrink_mark_free(Shrink& k, int l0, int l1, int c0, int c1) {
    const int lines = k.screen->lines;
    const int columns = k.screen->columns;
    l0 = std::max(l0, 0);
    c0 = std::max(c0, 0);
    l1 = std::min(l1, lines - 1);
    c1 = std::min(c1, columns - 1);
    for (int line = l0; line <= l1; ++line) {
        const uint8_t before = k.lines[line];
        k.lines[line] |= kExamined;
        if (before >= kInUse) continue;
        for (int column = 0; column < columns; ++column) {
            if (shrink_cell_free(k, line, column)) continue;
            k.lines[line] = kInUse;
            k.columns[column] = kInUse;
            break;
        }
    }
    for (int column = c0; column <= c1; ++column) {
        const uint8_t before = k.columns[column];
        k.columns[column] |= kExamined;
        if (before >= kInUse) continue;
        for (int line = 0; line < lines; ++line) {
            const bool used = !shrink_cell_free(k, line, column);
            const bool gap = column > 0 && column + 1 < columns && !shrink_cell_free(k, line, column - 1) &&
                             !shrink_cell_free(k, line, column + 1);
            if (!used && !gap) continue;
            k.lines[line] = kInUse;
            k.columns[column] = kInUse;
            break;
        }
    }
}

// Deletes a box and examines the area it covered.
void shrink_box_drop(Shrink& k, BoxObject* box) {
    const int top = box->top;
    const int left = box->left;
    const int bottom = box->bottom;
    const int right = box->right;
    scr_box_delete(box);
    for (int line = top; line <= bottom && line < 256; ++line) k.lines[line] = 0;
    for (int column = left; column <= right && column < 256; ++column) k.columns[column] = 0;
    shrink_mark_free(k, top, bottom, left, right);
}

// The occurrences of a widget that hold data, the largest over its synchronised ring.
int shrink_used_occurrences(FieldRecord* w) {
    if (w->scroll != nullptr) return scrl_ring_max_used(w->scroll);
    return std::max(sm_num_occurs(w->elements[0].field_number), 0);
}

void mark_range(Marks& marks, int from, int to, uint8_t value) {
    for (int i = std::max(from, 0); i <= to && i < 256; ++i) marks[i] = value;
}

// The grids: empty ones go, the others shrink to their filled rows and the
// widths of their cells.
void shrink_grids(Shrink& k) {
    std::vector<BoxObject*> grids;
    for (BoxObject* b = k.screen->boxes; b != nullptr; b = b->next)
        if ((b->flags & BOX_GRID) != 0) grids.push_back(b);
    for (BoxObject* box : grids) {
        GridRecord* g = gw_record(box);
        const int count = g != nullptr ? gw_column_count(g) : 0;
        int used = 0;
        for (int n = 1; n <= count; ++n)
            if (FieldRecord* f = gw_column_field(g, n)) used = std::max(used, shrink_used_occurrences(f));
        if (count > 0 && used == 0) {
            std::vector<FieldRecord*> columns;
            for (int n = 1; n <= count; ++n)
                if (FieldRecord* f = gw_column_field(g, n)) columns.push_back(f);
            for (FieldRecord* f : columns) fld_remove(f);
            scr_renumber_elements(k.screen);
        }
        if (count == 0 || used == 0) {
            shrink_box_drop(k, box);
            continue;
        }
        int width = 0;
        int cells = 0;
        if (g->row_titles != 0 && g->row_title_width > 0) {
            width += g->row_title_width;
            ++cells;
        }
        for (int n = 1; n <= gw_display_column_count(g); ++n) {
            const FieldRecord* f = gw_display_column_field(g, n);
            if (f == nullptr) continue;
            width += f->length;
            ++cells;
        }
        width += std::max(cells - 1, 0);
        int rows = 0;
        int inner_width = 0;
        gw_grid_inner_size(g, &rows, &inner_width);
        const int old_bottom = box->bottom;
        const int old_right = box->right;
        const int new_rows = std::min(used, rows);
        const int new_width = std::min(std::max(width, 1), inner_width);
        if (new_rows == rows && new_width == inner_width) continue;
        if (gw_grid_resize(g, new_rows, new_width) != 0) continue;
        mark_range(k.lines, box->top, box->bottom, kInUse);
        mark_range(k.columns, box->left, box->right, kInUse);
        shrink_mark_free(k, box->bottom + 1, old_bottom, 256, -1);
        shrink_mark_free(k, 256, -1, box->right + 1, old_right);
    }
}

// The widgets of the screen, each once, in element order.
std::vector<FieldRecord*> widgets_of(ScreenRecord* s) {
    std::vector<FieldRecord*> out;
    for (int n = 0; n < s->element_count; ++n) {
        ElementRecord* e = s->elements[n];
        if (e != nullptr && e->field != nullptr && e == &e->field->elements[0]) out.push_back(e->field);
    }
    return out;
}

int element_end(const ElementRecord& e) { return e.column + std::max<int>(e.field->length, 1) - 1; }

// The element count a widget keeps after the marks: the elements on the
// lines (and, for arrays across, the columns) that are to go are dropped from
// the end, never below the count that holds data.
int count_after_marks(const Shrink& k, FieldRecord* w, int least) {
    int by_lines = w->element_count;
    int by_columns = w->element_count;
    for (int i = w->element_count - 1; i >= least; --i) {
        if (k.lines[w->elements[i].line] != kExamined) break;
        by_lines = i;
    }
    for (int i = w->element_count - 1; i >= least; --i) {
        if (k.columns[element_end(w->elements[i])] != kExamined) break;
        by_columns = i;
    }
    return std::max(least, std::min(by_lines, by_columns));
}

// Takes elements from count on off the widget (all of them frees it).
void elements_drop(ScreenRecord* s, FieldRecord* w, int count) {
    if (count >= w->element_count) return;
    if (count == 0) {
        fld_remove(w);
        return;
    }
    if (w->scroll != nullptr) scrl_onscreen_save(w->scroll);
    std::vector<ElementRecord*> table;
    table.reserve(static_cast<size_t>(s->element_count));
    for (int n = 0; n < s->element_count; ++n) {
        ElementRecord* e = s->elements[n];
        const bool dropped = e != nullptr && e->field == w && e - w->elements >= count;
        if (!dropped) table.push_back(e);
    }
    if (s->current_element != nullptr && s->current_element->field == w &&
        s->current_element - w->elements >= count)
        s->current_element = nullptr;
    for (int i = count; i < w->element_count; ++i) {
        sm_ffree(w->elements[i].text);
        w->elements[i].text = nullptr;
    }
    std::copy(table.begin(), table.end(), s->elements);
    s->element_count = static_cast<int32_t>(table.size());
    w->element_count = static_cast<uint8_t>(count);
    if (ControlHook hook = xi_control_hook(); hook != nullptr) hook(PI_CTL_ARRAY_CHANGED, 1, w);
    if (w->scroll != nullptr) {
        scrl_ring_set_occurrences(w->scroll, count);
        scrl_field_show(&w->elements[0]);
    }
}

// Removes the lines marked exactly 1 and moves everything on the kept ones
// up; then the same for the columns.
void remove_marked(Shrink& k) {
    ScreenRecord* s = k.screen;
    std::array<int, 256> line_to{};
    std::array<int, 256> column_to{};
    int n = 0;
    for (int line = 0; line < 256; ++line) line_to[line] = k.lines[line] == kExamined ? -1 : n++;
    const int lines = line_to[s->lines - 1] + 1;
    n = 0;
    for (int column = 0; column < 256; ++column) column_to[column] = k.columns[column] == kExamined ? -1 : n++;
    const int columns = column_to[s->columns - 1] + 1;
    auto line_of = [&](int line) {  // a removed line's objects go to the next kept line
        for (int l = line; l < 256; ++l)
            if (line_to[l] >= 0) return line_to[l];
        return lines - 1;
    };
    auto column_of = [&](int column) {
        for (int c = column; c < 256; ++c)
            if (column_to[c] >= 0) return column_to[c];
        return columns - 1;
    };
    if (ControlHook hook = xi_control_hook(); hook != nullptr) {
        for (BoxObject* b = s->boxes; b != nullptr; b = b->next)
            if (line_of(b->top) != b->top || line_of(b->bottom) != b->bottom) hook(XI_BOX_MOVED, 0, b);
        for (TextArea* t = s->texts; t != nullptr; t = t->next)
            if (line_of(t->line) != t->line) hook(XI_TEXT_MOVED, 0, t);
        for (FieldRecord* w : widgets_of(s))
            for (int i = 0; i < w->element_count; ++i)
                if (line_of(w->elements[i].line) != w->elements[i].line) {
                    hook(XI_BOX_MOVED, 0, w);
                    break;
                }
    }
    const int cursor_line = s->cursor_line;
    const int cursor_column = s->cursor_column;
    for (BoxObject* b = s->boxes; b != nullptr; b = b->next) {
        b->top = static_cast<uint8_t>(line_of(b->top));
        b->bottom = static_cast<uint8_t>(line_of(b->bottom));
        b->left = static_cast<uint8_t>(column_of(b->left));
        b->right = static_cast<uint8_t>(column_of(b->right));
    }
    for (TextArea* t = s->texts; t != nullptr; t = t->next) {
        t->line = static_cast<uint8_t>(line_of(t->line));
        t->column = static_cast<uint8_t>(column_of(t->column));
    }
    for (FieldRecord* w : widgets_of(s)) {
        for (int i = 0; i < w->element_count; ++i) {
            ElementRecord& e = w->elements[i];
            e.line = static_cast<uint8_t>(line_of(e.line));
            e.column = static_cast<uint8_t>(column_of(e.column));
        }
    }
    s->cursor_line = static_cast<uint8_t>(line_of(cursor_line));
    s->cursor_column = static_cast<uint8_t>(column_of(cursor_column));
    s->lines = static_cast<uint8_t>(lines);
    s->columns = static_cast<uint8_t>(columns);
}

// A default or cancel button: its widget and the element's index in it.
struct ButtonPlace {
    FieldRecord* widget = nullptr;
    int index = 0;
};
ButtonPlace button_place(ScreenRecord* s, int field_number) {
    ElementRecord* e = field_number > 0 ? scr_element_of(s, field_number) : nullptr;
    if (e == nullptr || e->field == nullptr) return {};
    return {e->field, static_cast<int>(e - e->field->elements)};
}
// The button's field number now; 0 when its element is gone.
int button_field(const ButtonPlace& place) {
    if (place.widget == nullptr || place.index >= place.widget->element_count) return 0;
    return place.widget->elements[place.index].field_number;
}

// Sets the screen's viewport again with its present values, which clips it to the new size.
void viewport_again(ScreenRecord* s) {
    if (s->view_first_line == VIEWPORT_UNSET) return;
    const int in = (s->border_flags & SCR_BORDER) != 0 ? 1 : 0;
    const int first_line = s->view_first_line;
    const int first_column = s->view_first_column;
    const int last_line = std::min<int>(s->view_last_line, first_line + s->lines - 1);
    const int last_column = std::min<int>(s->view_last_column, first_column + s->columns - 1);
    scr_viewport_set(s, s->line_offset + first_line, s->column_offset + first_column, last_line - first_line + 1,
                     last_column - first_column + 1, first_line + in, first_column + in);
}

}  // namespace

extern "C" int sm_shrink_to_fit(void) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || s->lines == 0 || s->columns == 0) return -1;
    Shrink k;
    k.screen = s;
    const ControlHook hook = xi_control_hook();
    const int old_lines = s->lines;
    const int old_columns = s->columns;
    ButtonPlace default_button = button_place(s, static_cast<int>(s->default_button_field));
    ButtonPlace cancel_button = button_place(s, static_cast<int>(s->cancel_button_field));

    inp_exit_to(kLeaveScreen, 0, nullptr);
    s->flags |= SCR_REDRAW;
    shrink_grids(k);

    grp_layout_change_begin(s);
    FieldRecord* cursor_widget = s->current_element != nullptr ? s->current_element->field : nullptr;
    const int cursor_occurrence = s->current_element != nullptr ? fld_elem_occurrence(s->current_element) : 0;
    s->current_element = nullptr;

    // The counts that hold data, then the areas they free.
    // Arrays only: a field of one element stays whatever it holds.
    std::vector<FieldRecord*> widgets;
    for (FieldRecord* w : widgets_of(s))
        if (w->element_count > 1 || w->scroll != nullptr) widgets.push_back(w);
    for (FieldRecord* w : widgets) k.kept[w] = std::min<int>(shrink_used_occurrences(w), w->element_count);
    for (FieldRecord* w : widgets) {
        const int kept = k.kept[w];
        const ElementRecord& first = w->elements[0];
        const ElementRecord& last = w->elements[w->element_count - 1];
        if (kept > 0) {
            const ElementRecord& end = w->elements[kept - 1];
            mark_range(k.lines, first.line, end.line, kInUse);
            mark_range(k.columns, first.column, element_end(end), kInUse);
        }
        if (kept >= w->element_count) continue;
        const int from_line = kept > 0 ? w->elements[kept - 1].line + 1 : first.line;
        const int from_column = kept > 0 ? element_end(w->elements[kept - 1]) + 1 : first.column;
        shrink_mark_free(k, from_line, last.line, from_column, element_end(last));
    }

    // New counts: as far as the marks allow; the arrays of a synchronised
    // ring all take the smallest non-zero count among them.
    std::map<const FieldRecord*, int> counts;
    for (FieldRecord* w : widgets) counts[w] = count_after_marks(k, w, k.kept[w]);
    for (FieldRecord* w : widgets) {
        ScrollArray* a = w->scroll;
        if (a == nullptr || a->ring_next == nullptr || a->ring_next == a) continue;
        int least = 0;
        ScrollArray* m = a;
        do {
            if (m->field != nullptr && counts.count(m->field) != 0 && counts[m->field] > 0)
                least = least == 0 ? counts[m->field] : std::min(least, counts[m->field]);
            m = m->ring_next;
        } while (m != nullptr && m != a);
        m = a;
        do {
            if (m->field != nullptr && counts.count(m->field) != 0) counts[m->field] = least;
            m = m->ring_next;
        } while (m != nullptr && m != a);
    }
    // Lines and columns under elements that stay are in use, whatever the
    // examination found: they must not be removed from under them.
    for (FieldRecord* w : widgets) {
        for (int i = 0; i < counts[w]; ++i) {
            const ElementRecord& e = w->elements[i];
            k.lines[e.line] = std::max(k.lines[e.line], kInUse);
            mark_range(k.columns, e.column, element_end(e), kInUse);
        }
    }

    // The screen's first and last line and column always stay. They are
    // marked only now, so that an array on one of them still loses its
    // empty elements there.
    k.lines[0] = std::max(k.lines[0], kInUse);
    k.lines[s->lines - 1] = std::max(k.lines[s->lines - 1], kInUse);
    k.columns[0] = std::max(k.columns[0], kInUse);
    k.columns[s->columns - 1] = std::max(k.columns[s->columns - 1], kInUse);
    for (int i = s->lines; i < 256; ++i) k.lines[i] = kInUse;
    for (int i = s->columns; i < 256; ++i) k.columns[i] = kInUse;

    for (FieldRecord* w : widgets) {
        if (counts[w] >= w->element_count) continue;
        if (counts[w] == 0) {
            if (w == default_button.widget) default_button.widget = nullptr;
            if (w == cancel_button.widget) cancel_button.widget = nullptr;
            if (w == cursor_widget) cursor_widget = nullptr;
        }
        elements_drop(s, w, counts[w]);
    }
    if (s->element_count == 0) {
        sm_ffree(s->elements);
        s->elements = nullptr;
    }
    remove_marked(k);
    nav_elements_sort(s);
    for (int n = 1; n <= s->element_count; ++n) s->elements[n - 1]->field_number = n;
    grp_table_rebuild(s);
    scr_name_index_free(s);
    scr_name_index_build(s);
    viewport_again(s);

    if (cursor_widget != nullptr)
        sm_o_gofield(cursor_widget->elements[0].field_number, std::max(cursor_occurrence, 1));
    s->default_button_field = static_cast<uint32_t>(button_field(default_button));
    s->cancel_button_field = static_cast<uint32_t>(button_field(cancel_button));
    scr_buttons_store(s);
    grp_layout_change_end(s);
    s->flags |= SCR_REDRAW;
    if (hook == nullptr) return 0;
    scr_size_addins_clear(s);
    SizeNotice notice{s, old_lines, old_columns, s->lines, s->columns};
    return hook(XI_SIZE_CHANGED, 0, &notice);
}
