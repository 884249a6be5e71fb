// Dirty regions and the repaint pass; see dirty.h.
#include "interaction/dirty.h"

#include <algorithm>

#include "interaction/colours.h"
#include "interaction/grid.h"
#include "interaction/refresh.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/indicators.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/widgetnew.h"
#include "sm_option.h"

namespace {

// Bounds the walk in dsp_repaint_pending, so that a chain of window links that loops back on
// itself still ends; one pass visits at most this many windows.
constexpr int kWindowLimit = 4096;


// The flag decides, not the record: a field without WIDGET_SHIFTING counts as unshifted even if a
// shift record hangs on its extension list.
const ShiftRecord* dirty_shift_of(const FieldRecord* field) {
    if ((field->widget_flags & WIDGET_SHIFTING) == 0) return nullptr;
    return reinterpret_cast<const ShiftRecord*>(ext_find(field->header.ext, EXT_SHIFT));
}

// The scrolling array's flags (0 when the field has none or nobody tells).
bool scroll_flags(FieldRecord* field, uint8_t* flags) {
    *flags = 0;
    if (field->scroll == nullptr) return false;
    const DisplayHooks& h = scr_display_hooks();
    ScrollView view{};
    // Without a hook, or when it gives no flags, the flags stay 0 but the result is still true.
    // dsp_element_bounds then treats the field as scrolling without a scroll bar.
    if (h.scroll_view != nullptr && h.scroll_view(field, &view) && view.flags != nullptr) *flags = *view.flags;
    return true;
}

// Bounds are inclusive and in screen coordinates, hence the + 1: columns 4 to 6 give a width of 3.
// A null screen is tolerated, because dsp_mark_dirty_span returns at once for it.
void mark_bounds(ScreenRecord* screen, const ElementBounds& b) {
    for (int line = b.first_line; line <= b.last_line; ++line)
        dsp_mark_dirty_span(screen, line, b.first_column, b.last_column - b.first_column + 1);
}

void mark_line(ScreenRecord* screen, int line, int column, int width) {
    if (line >= 0) dsp_mark_dirty_span(screen, line, column, width);
}

}  // namespace

// ---- Marking -----------------------------------------------------------------------------

void dsp_mark_dirty_rect(int first_row, int first_column, int last_row, int last_column) {
    if (!scr_image_ready()) return;
    const DisplayGeometry& g = scr_display_geometry();
    // Coordinates here are display cells. The rectangle is cut to the display before the per-row
    // arrays are indexed, and one lying wholly outside ends up inverted and marks nothing.
    first_row = std::max(first_row, 0);
    first_column = std::max(first_column, 0);
    last_row = std::min(last_row, g.highest_line);
    last_column = std::min(last_column, g.columns - 1);
    if (first_row > last_row || first_column > last_column) return;
    uint8_t* first = scr_dirty_first();
    uint8_t* last = scr_dirty_last();
    for (int row = first_row; row <= last_row; ++row) {
        // A row whose last column is below its first is clean, so the new span replaces it.
        // Otherwise the span is widened, and since a row holds just one span, the cells between
        // two marks become dirty too: 2 to 5 plus 20 to 25 gives 2 to 25. Both ends are stored in
        // bytes, so columns must stay within 255.
        if (last[row] < first[row]) {
            first[row] = static_cast<uint8_t>(first_column);
            last[row] = static_cast<uint8_t>(last_column);
        } else {
            first[row] = static_cast<uint8_t>(std::min<int>(first[row], first_column));
            last[row] = static_cast<uint8_t>(std::max<int>(last[row], last_column));
        }
    }
}

void dsp_mark_dirty_run(int row, int column, int width) {
    if (width > 0) dsp_mark_dirty_rect(row, column, row, column + width - 1);
}

void dsp_mark_dirty_span(ScreenRecord* screen, int row, int column, int width) {
    if (screen == nullptr || width <= 0 || !scr_has_viewport(screen)) return;
    if ((screen->border_flags & SCR_BORDER) != 0) {
        if (row == 0) row = screen->view_first_line;
        else if (row == screen->lines - 1) row = screen->view_last_line;
    }
    if (row < screen->view_first_line || row > screen->view_last_line) return;
    // Clipping is done in screen columns and the offset added afterwards. Column 5 with width 10
    // in a view of columns 8 to 12 is cut to 8 to 12; with a column offset of 20, display columns
    // 28 to 32 are marked.
    const int first = std::max(column, static_cast<int>(screen->view_first_column));
    const int last = std::min(column + width - 1, static_cast<int>(screen->view_last_column));
    if (first > last) return;
    const int display_row = row + screen->line_offset;
    dsp_mark_dirty_rect(display_row, first + screen->column_offset, display_row, last + screen->column_offset);
}

void dsp_line_clean(int line) {
    if (line < 0 || line >= SCR_IMAGE_CELLS) return;
    // The two values must together form an empty span, last below first, since that is the test
    // dsp_mark_dirty_rect and dsp_line_is_dirty use for a clean row.
    scr_dirty_first()[line] = DIRTY_CLEAN_FIRST;
    scr_dirty_last()[line] = DIRTY_CLEAN_LAST;
}

bool dsp_line_is_dirty(int line) {
    if (!scr_image_ready() || line < 0 || line > scr_display_geometry().highest_line) return false;
    // Asking about a line above the bottom one first runs the repaint pass, so flags still waiting
    // on screens, fields and elements become dirty spans before the answer is read. The question
    // thus changes state: the pass clears those flags. With a control hook installed these lines
    // report clean and no pass runs; the bottom line is answered from its span as it stands.
    if (line < scr_display_geometry().highest_line) {
        if (xi_control_hook() != nullptr) return false;
        dsp_repaint_pending(0);
    }
    return scr_dirty_last()[line] >= scr_dirty_first()[line];
}

void dsp_mark_all_dirty() {
    if (!scr_image_ready()) return;
    const DisplayGeometry& g = scr_display_geometry();
    dsp_mark_dirty_rect(0, 0, g.highest_line, g.columns - 1);
}

ElementBounds dsp_element_bounds(const ElementRecord* element) {
    ElementBounds b{0, 0, 0, 0};
    if (element == nullptr || element->field == nullptr) return b;
    FieldRecord* field = element->field;
    // A length of 0 still covers one cell, so the inclusive last column never falls before the
    // first.
    const int length = std::max<int>(field->length, 1);
    b = {element->line, element->line, element->column, element->column + length - 1};
    const int count = field->element_count;
    const ElementRecord* elements = field->elements;
    // The index comes from pointer subtraction, so the element must lie in its field's own element
    // array. First and last matter below because borders and indicators extend only the end
    // elements.
    const int index = static_cast<int>(element - elements);
    const bool first = index == 0;
    const bool last = index == count - 1;
    const int type = field->widget_type;

    if ((field->widget_flags & WIDGET_GRID_COLUMN) != 0 && gw_field_grid(field) != nullptr) {
        // A grid's columns all stand at the grid's data origin; the cell is
        // where the grid's layout puts the column.
        int line = element->line;
        gw_cell_span(element, &line, &b.first_column, &b.last_column);
        b.first_line = line;
        b.last_line = line;
    } else if (type == WT_HSCALE) {
        // The scale reaches one line up and about half its length to each side. Length 10 at
        // column 20 starts as 20 to 29 and becomes 16 to 32; lengths 1 and 2 add no columns.
        const int w = field->length;
        b.first_line -= 1;
        b.first_column -= w < 2 ? 0 : w / 2 - 1;
        b.last_column += std::max((w - 1) / 2 - 1, 0);
    } else if (type == WT_VSCALE) {
        ScaleView view{-1, 0, 0, field->length};
        const DisplayHooks& h = scr_display_hooks();
        if (h.scale_view != nullptr) h.scale_view(field, &view);
        b.first_column -= field->length;
        b.last_line = b.first_line + std::max(view.track_lines, 1) - 1;
    } else if (edit_find(field->header.ext, ATTR_CODE_FLDBORDER) != nullptr) {
        // The first two elements decide the direction: the same line means side by side.
        const bool horizontal = count > 1 && elements[1].line == elements[0].line;
        if (horizontal) {
            // The gap is the free columns between neighbours. Elements at columns 10 and 18 with
            // length 5 leave 3, so inner edges extend by 3 and the outer edges by 1 for the
            // border.
            const int gap = elements[1].column - elements[0].column - field->length;
            b.first_line -= 1;
            b.last_line += 1;
            b.first_column -= first ? 1 : std::max(gap, 0);
            b.last_column += last ? 1 : std::max(gap, 0);
        } else {
            b.first_column -= 1;
            b.last_column += 1;
            if (first) b.first_line -= 1;
            if (last) b.last_line += 1;
            else if (count > 1) b.last_line += std::max(elements[1].line - elements[0].line - 1, 0);
        }
    } else {
        if (first && (type == WT_OPTION_MENU || type == WT_COMBO_BOX)) b.last_column += 1;
        uint8_t flags = 0;
        const bool scrolling = scroll_flags(field, &flags);
        const ShiftRecord* shift = dirty_shift_of(field);
        if (opt_get(IND_OPTIONS) != 0) {
            // Without a scroll bar the scroll indicators take the line above the first element and
            // the line below the last.
            if (scrolling && (flags & SCROLL_BAR_MODE) == 0) {
                if (first) b.first_line -= 1;
                if (last) b.last_line += 1;
            }
            if (shift != nullptr && (shift->options & 0x1) == 0) {
                b.first_column -= 1;
                b.last_column += 1;
            }
        }
        // These two do not depend on IND_OPTIONS: a scroll bar takes the column to the right of
        // every element, and a shift record with the low option bit set takes a line under the
        // last one instead of the columns at the sides.
        if (scrolling && (flags & SCROLL_BAR_MODE) != 0) b.last_column += 1;
        if (shift != nullptr && (shift->options & 0x1) != 0 && last) b.last_line += 1;
    }
    // Only negative values are corrected here; the far edges are cut when the area is marked.
    b.first_line = std::max(b.first_line, 0);
    b.first_column = std::max(b.first_column, 0);
    b.last_line = std::max(b.last_line, 0);
    b.last_column = std::max(b.last_column, 0);
    return b;
}

ElementBounds dsp_field_bounds(const FieldRecord* field) {
    ElementBounds b{0, 0, 0, 0};
    if (field == nullptr || field->element_count == 0 || field->elements == nullptr) return b;
    // The elements' areas are joined one by one because they differ: the end elements may carry
    // border or indicator lines that the others lack.
    b = dsp_element_bounds(&field->elements[0]);
    for (int i = 1; i < field->element_count; ++i) {
        const ElementBounds e = dsp_element_bounds(&field->elements[i]);
        b.first_line = std::min(b.first_line, e.first_line);
        b.last_line = std::max(b.last_line, e.last_line);
        b.first_column = std::min(b.first_column, e.first_column);
        b.last_column = std::max(b.last_column, e.last_column);
    }
    return b;
}

void dsp_element_mark(ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return;
    mark_bounds(element->field->header.owner, dsp_element_bounds(element));
}

void dsp_field_invalidate(FieldRecord* field) {
    if (field == nullptr) return;
    mark_bounds(field->header.owner, dsp_field_bounds(field));
}

void dsp_screen_invalidate(ScreenRecord* screen) {
    if (screen == nullptr) return;
    if (scr_has_viewport(screen)) {
        dsp_mark_dirty_rect(screen->view_first_line + screen->line_offset,
                            screen->view_first_column + screen->column_offset,
                            screen->view_last_line + screen->line_offset,
                            screen->view_last_column + screen->column_offset);
    }
    // This runs even when the screen has no viewport and nothing was marked.
    if (scr_is_emphasised(screen)) scr_emphasis_on(screen);
    else scr_emphasis_off(screen);
}

// ---- The repaint pass ----------------------------------------------------------------------

int dsp_repaint_pending(int only_clear) {
    int marked = 0;
    int guard = 0;
    // Windows are taken from the base of the stack upwards, and the result is nonzero if any of
    // them marked something.
    for (ScreenRecord* s = scr_window_stack().base; s != nullptr && guard < kWindowLimit; s = s->above, ++guard)
        marked |= dsp_screen_repaint(s, only_clear);
    return marked;
}

int dsp_screen_repaint(ScreenRecord* screen, int only_clear) {
    if (screen == nullptr) return 0;
    int marked = 0;
    // Must precede the clearing of the flags at the end, which would otherwise lose the pending
    // cursor move.
    if (screen->flags & (SCR_CURSOR_MOVED | SCR_REDRAW)) crs_screen_cursor_update(screen);
    if (screen->flags & SCR_REDRAW) {
        if (!only_clear && scr_has_viewport(screen)) {
            dsp_mark_dirty_rect(screen->view_first_line + screen->line_offset,
                                screen->view_first_column + screen->column_offset,
                                screen->view_last_line + screen->line_offset,
                                screen->view_last_column + screen->column_offset);
            marked = 1;
        }
        // The whole viewport is already marked, so the fields and elements below need only have
        // their flags cleared.
        only_clear = 1;
    }
    if ((screen->flags & SCR_REPAINT_ELEMENTS) != 0 && screen->elements != nullptr) {
        for (int n = 1; n <= screen->element_count; ++n) {
            ElementRecord* e = screen->elements[n - 1];
            if (e == nullptr || e->field == nullptr) continue;
            // Field-wide work hangs on the field's first element so that it is done once. It comes
            // before the element's own test because a whole-field repaint clears STATE_REPAINT,
            // which spares marking the same elements again.
            if (e == &e->field->elements[0] && (e->field->indicator_flags & REPAINT_ANY) != 0)
                marked |= dsp_field_repaint(e->field, only_clear);
            if (e->state & STATE_REPAINT) marked |= dsp_element_repaint(e, only_clear);
        }
    }
    screen->flags &= ~(SCR_REPAINT_ELEMENTS | SCR_REDRAW | SCR_CURSOR_MOVED);
    return marked;
}

int dsp_field_repaint(FieldRecord* field, int only_clear) {
    if (field == nullptr || field->element_count == 0 || field->elements == nullptr) return 0;
    ScreenRecord* screen = field->header.owner;
    if ((field->indicator_flags & REPAINT_SHIFT_MARKS) && dirty_shift_of(field) != nullptr)
        fld_shift_indicators_update(field);
    if (field->indicator_flags & REPAINT_SCROLL_MARKS) {
        WindowStack& ws = scr_window_stack();
        // The marks are updated with the field's own screen as the current one, and the previous
        // current screen is put back afterwards.
        ScreenRecord* saved = ws.current;
        if (screen != nullptr) ws.current = screen;
        fld_scroll_marks_update(field);
        ws.current = saved;
    }
    // Read after both updates, so any change they make to the flags counts in this pass.
    const uint16_t flags = field->indicator_flags;
    int marked = 0;
    const ElementRecord& first = field->elements[0];
    const ElementRecord& last = field->elements[field->element_count - 1];
    const int length = field->length;
    if (!only_clear && screen != nullptr) {
        if (flags & REPAINT_ABOVE) {
            mark_line(screen, first.line - 1, first.column, length);
            mark_line(screen, last.line, last.column, length);
            mark_line(screen, last.line + 1, last.column, length);
            marked = 1;
        }
        if (flags & REPAINT_SIDES) {
            for (int i = 0; i < field->element_count; ++i) {
                const ElementRecord& e = field->elements[i];
                // Only the cells next to the element are marked: for column 10 and length 6,
                // columns 9 and 16.
                mark_line(screen, e.line, e.column - 1, 1);
                mark_line(screen, e.line, e.column + length, 1);
            }
            marked = 1;
        }
        if (flags & REPAINT_RIGHT) {
            // A grid column has no cell of its own to its right: its grid's row
            // titles and right border (where the scroll bar stands) show its rows.
            if (gw_field_grid(field) != nullptr) {
                gw_row_titles_mark(field);
            } else {
                for (int i = 0; i < field->element_count; ++i) {
                    const ElementRecord& e = field->elements[i];
                    mark_line(screen, e.line, e.column + length, 1);
                }
            }
            marked = 1;
        }
        if (flags & REPAINT_BELOW) {
            mark_line(screen, last.line, last.column, length);
            mark_line(screen, last.line + 1, last.column, length);
            marked = 1;
        }
    }
    if (flags & REPAINT_WHOLE) {
        const DisplayHooks& h = scr_display_hooks();
        for (int i = 0; i < field->element_count; ++i) {
            ElementRecord& e = field->elements[i];
            // Element flags are cleared and the group hook called even when only_clear is set;
            // only the marking below depends on it.
            if ((e.state & STATE_REPAINT) == 0) continue;
            if (h.group_mark_repaint != nullptr) h.group_mark_repaint(&e);
            e.state &= static_cast<uint8_t>(~STATE_REPAINT);
        }
        if (!only_clear && screen != nullptr) {
            dsp_field_invalidate(field);
            marked = 1;
        }
    }
    field->indicator_flags &= static_cast<uint16_t>(~REPAINT_ANY);
    return marked;
}

int dsp_element_repaint(ElementRecord* element, int only_clear) {
    if (element == nullptr || element->field == nullptr) return 0;
    int marked = 0;
    if (!only_clear) {
        dsp_element_mark(element);
        const DisplayHooks& h = scr_display_hooks();
        if (h.group_mark_repaint != nullptr) h.group_mark_repaint(element);
        marked = 1;
    }
    element->state &= static_cast<uint8_t>(~STATE_REPAINT);
    // Frozen copies are removed even when only_clear is set. The test is on a copy's starting
    // column: for column 10 and length 5, those starting at 10 to 14 go, while one starting at 9
    // stays.
    if (element->state & STATE_FROZEN_COPY) {
        // Frozen copies over the element go once the element shows itself again.
        ScreenRecord* screen = element->field->header.owner;
        const int end = element->column + element->field->length;
        for (TextArea* area = screen != nullptr ? screen->texts : nullptr; area != nullptr;) {
            // The link is read before the area is deleted, as the area cannot be used afterwards.
            TextArea* next = area->next;
            if (area->type == TEXT_FROZEN && area->line == element->line && area->column >= element->column &&
                area->column < end)
                scr_text_area_delete(area);
            area = next;
        }
        element->state &= static_cast<uint8_t>(~STATE_FROZEN_COPY);
    }
    return marked;
}
