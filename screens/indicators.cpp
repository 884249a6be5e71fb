// Shift and scroll indicators; see indicators.h.
#include "screens/indicators.h"

#include <algorithm>

#include "interaction/dirty.h"
#include "interaction/fieldnav.h"
#include "interaction/refresh.h"
#include "props/objhdr.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/widgetnew.h"
#include "sm_display.h"

namespace {

// Works in two stages. The init functions probe the cells around a field and store "free" bits in
// its mark bytes; the update functions later switch the visible mark bits, but only where a free
// bit is set, so init has to run before an update can show marks. In bar mode a thumb position is
// computed instead, with 255 standing for no thumb. Each outcome ends as bits in the field's
// repaint word, set through indicators_request. The free-cell probe looks at the current screen,
// so callers that probe for a field make its owner current for that time.
constexpr int kRingLimit = 1024;

ShiftRecord* indicators_shift_of(FieldRecord* field) {
    // The flag is tested before the list is searched, so a shift record on a field without
    // WIDGET_SHIFTING is ignored.
    if ((field->widget_flags & WIDGET_SHIFTING) == 0) return nullptr;
    return reinterpret_cast<ShiftRecord*>(ext_find(field->header.ext, EXT_SHIFT));
}

bool on_ldb(const FieldRecord* field) {
    const ScreenRecord* s = field->header.owner;
    return s != nullptr && (s->flags & SCR_LDB) != 0;
}

bool layout_change(const FieldRecord* field) {
    const ScreenRecord* s = field->header.owner;
    return s != nullptr && (s->flags & SCR_LAYOUT_CHANGE) != 0;
}

// A repaint request on the field (and its screen).
void indicators_request(FieldRecord* field, uint16_t bits) {
    // Bits are added to those already pending, so several requests before one repaint add up. The
    // screen flag goes with them; a field without an owner gets only its own bits.
    field->indicator_flags |= bits;
    if (ScreenRecord* s = field->header.owner) s->flags |= SCR_REPAINT_ELEMENTS;
}

bool scroll_view(FieldRecord* field, ScrollView* view) {
    const DisplayHooks& h = scr_display_hooks();
    *view = ScrollView{};
    // True also guarantees a non-null view->flags, which the callers dereference without testing.
    // The marks and thumb pointers may still be null and are tested where they are used.
    return field->scroll != nullptr && h.scroll_view != nullptr && h.scroll_view(field, view) &&
           view->flags != nullptr;
}

bool grid_highlights_rows(FieldRecord* field) {
    const DisplayHooks& h = scr_display_hooks();
    return (field->widget_flags & WIDGET_GRID_COLUMN) != 0 && h.grid_row_highlight != nullptr &&
           h.grid_row_highlight(field);
}

bool painted_invisible(ElementRecord* element) { return (dsp_element_paint_attr(element) & BLANK) != 0; }

// The next array of a field's synchronised ring (the field itself when alone).
FieldRecord* ring_next(FieldRecord* field) {
    const DisplayHooks& h = scr_display_hooks();
    // Without a hook or a successor the field is its own successor, so a loop that starts at a
    // lone array ends after one pass.
    FieldRecord* next = h.sync_next != nullptr ? h.sync_next(field) : nullptr;
    return next != nullptr ? next : field;
}

bool second_directly_below(const FieldRecord* field) {
    // Only the first two elements are compared; the positions of later ones are not looked at. A
    // single element counts as fitting.
    return field->element_count == 1 || (field->elements[1].column == field->elements[0].column &&
                                         field->elements[1].line == field->elements[0].line + 1);
}

}  // namespace

int scr_shift_init_all() {
    ScreenRecord* s = scr_current();
    if (s == nullptr || (s->flags & (SCR_LDB | SCR_LAYOUT_CHANGE)) != 0 || s->elements == nullptr) return 0;
    for (int n = 1; n <= s->element_count; ++n) {
        ElementRecord* e = s->elements[n - 1];
        // An array appears here once per element; taking only its first element initialises the
        // field once.
        if (e == nullptr || e->field == nullptr || e != &e->field->elements[0]) continue;
        if (indicators_shift_of(e->field) != nullptr) fld_shift_marks_init(e->field);
        if (e->field->scroll != nullptr) fld_scroll_marks_init(e->field);
    }
    return 0;
}

void fld_shift_marks_init(FieldRecord* field) {
    ShiftRecord* shift = field != nullptr ? indicators_shift_of(field) : nullptr;
    if (shift == nullptr) return;
    WidgetDisplay* d = scr_widget_display(field);
    if (d == nullptr) return;
    // Clears the free bits as well as the mark bits, so after an early return below
    // fld_shift_marks_update finds no free cell and sets no mark.
    std::fill(d->shift_marks.begin(), d->shift_marks.end(), 0);
    if (shift->increment == 0) return;
    if (shift->options & 0x1) {
        // The bar form is kept only for a single element or when the second element starts in the
        // same column as the first. Otherwise the option bit is dropped, and later updates take
        // the marks branch.
        if (field->element_count == 1 || field->elements[1].column == field->elements[0].column) {
            d->shift_thumb = 255;
            indicators_request(field, IND_SHIFT_THUMB);
        } else {
            shift->options &= static_cast<uint8_t>(~0x1);
        }
        return;
    }
    if ((opt_get(IND_OPTIONS) & IND_SHIFT_BITS) == 0) return;
    WindowStack& ws = scr_window_stack();
    ScreenRecord* saved = ws.current;
    // scr_cell_is_free examines the current screen, while this field may belong to another one.
    // The owner is made current for the probes and the saved screen is put back after the loop; a
    // return in between would leave the wrong screen current.
    ws.current = field->header.owner;
    for (int i = 0; i < field->element_count; ++i) {
        const ElementRecord& e = field->elements[i];
        uint8_t marks = 0;
        // The probed cells are the one just before the element and the one just after its last
        // column: for column 10 and length 5, columns 9 and 15.
        if (scr_cell_is_free(e.line, e.column - 1) == 0) marks |= SHIFT_CELL_LEFT_FREE;
        if (scr_cell_is_free(e.line, e.column + field->length) == 0) marks |= SHIFT_CELL_RIGHT_FREE;
        d->shift_marks[static_cast<size_t>(i)] = marks;
    }
    ws.current = saved;
}

void fld_shift_indicators_update(FieldRecord* field) {
    ShiftRecord* shift = field != nullptr ? indicators_shift_of(field) : nullptr;
    // A field at least as long as its shifting length has nothing hidden, so neither marks nor
    // thumb are touched.
    if (shift == nullptr || on_ldb(field) || shift->increment == 0 || field->length >= shift->length) return;
    if ((shift->options & 0x1) == 0) {
        for (int i = 0; i < field->element_count; ++i) {
            // The marks are brought up to date before the element is invalidated. The invalidation
            // happens even when fld_shift_marks_update returns early.
            fld_shift_marks_update(&field->elements[i]);
            dsp_element_invalidate(&field->elements[i]);
        }
        return;
    }
    WidgetDisplay* d = scr_widget_display(field);
    if (d == nullptr) return;
    const int length = field->length;
    const int maximum = shift->length;
    if (maximum == length || length < 2) {
        d->shift_thumb = 255;
    } else {
        // Scales the offset to positions 0 to length - 3, rounding to the nearest by adding half
        // the divisor. With length 10 and maximum 30, offset 0 gives 10 / 20 = 0, offset 10 gives
        // (70 + 10) / 20 = 4 and the last offset, 20, gives 150 / 20 = 7.
        d->shift_thumb = static_cast<uint8_t>(((length - 3) * shift->offset + (maximum - length) / 2) / (maximum - length));
    }
    indicators_request(field, IND_SHIFT_THUMB);
}

void fld_shift_marks_update(ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return;
    FieldRecord* field = element->field;
    ShiftRecord* shift = indicators_shift_of(field);
    if (shift == nullptr || opt_get(IND_OPTIONS) == 0 || on_ldb(field) || layout_change(field) || shift->increment == 0)
        return;
    WidgetDisplay* d = scr_widget_display(field);
    if (d == nullptr) return;
    // The index is the element's distance from the start of its field's array, so the element must
    // be one of field->elements and not a copy.
    uint8_t& marks = d->shift_marks[static_cast<size_t>(element - field->elements)];
    const int full = fld_display_length(field);
    const bool rtjust = (element->protect & PROT_RTJUST) != 0;
    const bool invisible = painted_invisible(element);
    // Without the free bit the mark is left as it is. With it the mark is cleared first, so an
    // invisible element ends up with no mark.
    if (marks & SHIFT_CELL_LEFT_FREE) {
        marks &= static_cast<uint8_t>(~SHIFT_MARK_LEFT);
        if (!invisible) {
            int hidden = shift->offset;
            // Leading blanks of a right-justified value do not count as hidden text: offset 5 with
            // 5 leading blanks leaves 0, so no left mark.
            if (rtjust && element->text != nullptr) {
                int blanks = 0;
                while (blanks < full && element->text[blanks] == ' ') ++blanks;
                hidden -= blanks;
            }
            if (hidden > 0) marks |= SHIFT_MARK_LEFT;
        }
    }
    if (marks & SHIFT_CELL_RIGHT_FREE) {
        marks &= static_cast<uint8_t>(~SHIFT_MARK_RIGHT);
        if (!invisible) {
            // What lies beyond the right edge is the shifting length less the visible length and
            // the offset: 30 - 10 - 5 = 15. Unless the element is right-justified, trailing blanks
            // are taken off, so 15 or more of them turn the mark off.
            int hidden = shift->length - field->length - shift->offset;
            if (!rtjust && element->text != nullptr) {
                int blanks = 0;
                while (blanks < full && element->text[full - 1 - blanks] == ' ') ++blanks;
                hidden -= blanks;
            }
            if (hidden > 0) marks |= SHIFT_MARK_RIGHT;
        }
    }
    indicators_request(field, IND_SHIFT_MARKS);
}

void fld_scroll_indicators_mark(ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return;
    FieldRecord* field = element->field;
    if (on_ldb(field)) return;
    ScrollView view{};
    if (!scroll_view(field, &view)) {
        // A field without scroll data still gets a plain repaint request; one that has scroll data
        // but yields no view gets none.
        if (field->scroll == nullptr) indicators_request(field, IND_SCROLL);
        return;
    }
    // Only the starting array's flag is tested; when it is set, the rest of the ring is not marked
    // either.
    if (*view.flags & SCROLL_NO_INDICATORS) return;
    FieldRecord* f = field;
    // The walk ends on coming back to the start. The limit stops it after 1024 steps if the links
    // never lead back there.
    for (int guard = 0; guard < kRingLimit; ++guard) {
        indicators_request(f, IND_SYNC_MARKS);
        f = ring_next(f);
        if (f == field) break;
    }
}

void fld_scroll_marks_init(FieldRecord* field) {
    if (field == nullptr || on_ldb(field)) return;
    ScrollView view{};
    if (!scroll_view(field, &view)) return;
    if (view.marks != nullptr) std::fill(view.marks, view.marks + field->length, 0);
    if (view.thumb != nullptr) *view.thumb = 0;
    if ((*view.flags & SCROLL_BAR_MODE) != 0 || grid_highlights_rows(field)) {
        if (view.thumb != nullptr) *view.thumb = 255;
        // A bar needs the second element directly under the first. If it is not, the mode bit is
        // cleared and later updates use marks, unless the grid highlights rows.
        if (second_directly_below(field)) indicators_request(field, IND_SYNC_MARKS);
        else *view.flags &= static_cast<uint8_t>(~SCROLL_BAR_MODE);
        return;
    }
    if ((opt_get(IND_OPTIONS) & IND_SCROLL_BITS) == 0 || (*view.flags & SCROLL_NO_INDICATORS) != 0 ||
        view.marks == nullptr)
        return;
    const ElementRecord& first = field->elements[0];
    const ElementRecord& last = field->elements[field->element_count - 1];
    WindowStack& ws = scr_window_stack();
    ScreenRecord* saved = ws.current;
    ws.current = field->header.owner;
    // Both rows are probed from the first element's column: one line above the first element and
    // one line below the last.
    scr_cell_free_run(view.marks, SCROLL_CELL_ABOVE_FREE, first.line - 1, first.column, field->length);
    scr_cell_free_run(view.marks, SCROLL_CELL_BELOW_FREE, last.line + 1, first.column, field->length);
    ws.current = saved;
}

void fld_scroll_marks_update(FieldRecord* field) {
    if (field == nullptr) return;
    ScrollView view{};
    if (!scroll_view(field, &view) || layout_change(field)) {
        indicators_request(field, IND_SCROLL);
        return;
    }
    FieldRecord* f = field;
    for (int guard = 0; guard < kRingLimit; ++guard) {
        // The sync request set by fld_scroll_indicators_mark is answered here, so it is taken back
        // before the array's own result is requested. This also happens for arrays skipped below
        // as invisible.
        f->indicator_flags &= static_cast<uint16_t>(~IND_SYNC_MARKS);
        ScrollView v{};
        if (scroll_view(f, &v) && !painted_invisible(&f->elements[0])) {
            if ((*v.flags & SCROLL_BAR_MODE) != 0 || grid_highlights_rows(f)) {
                fld_scroll_position_set(f, &v);
            } else {
                indicators_request(f, IND_SCROLL);
                if (v.thumb != nullptr) *v.thumb = 0;
                if (opt_get(IND_OPTIONS) & IND_SCROLL_BITS) fld_scroll_marks_place(f, &v);
            }
        }
        f = ring_next(f);
        if (f == field) break;
    }
}

void fld_scroll_marks_place(FieldRecord* field, ScrollView* view) {
    if (field == nullptr || view == nullptr || view->flags == nullptr) return;
    bool more_above = true;
    bool more_below = true;
    // With SCROLL_FLAG set and the occurrences at their maximum, both marks stay on wherever the
    // array stands. A maximum of 1 is excluded and goes through the position test.
    const bool full_store = (*view->flags & SCROLL_FLAG) != 0 && view->occurrences == view->maximum && view->maximum != 1;
    if (!full_store) {
        more_above = view->first_shown != 1;
        // True when an occurrence exists past the last element. With 10 occurrences and 4
        // elements, first_shown 6 shows 6 to 9 and 10 >= 10 holds; at 7 the test is 10 >= 11 and
        // fails.
        more_below = view->occurrences >= field->element_count + view->first_shown;
    }
    if (view->marks != nullptr && field->length > 0) {
        const int length = field->length;
        int from = 0;
        int to = length - 1;
        switch (opt_get(IND_PLACEMENT)) {
            case IND_PLACE_FULL:
                break;
            case IND_PLACE_ENTRY:
                from = to = (field->elements[0].protect & PROT_RTJUST) != 0 ? length - 1 : 0;
                break;
            case IND_PLACE_CENTER:
                from = to = (length - 1) / 2;
                break;
            case IND_PLACE_RIGHT:
                from = to = length - 1;
                break;
            default:  // IND_PLACE_LEFT and any other value
                from = to = 0;
                break;
        }
        for (int i = from; i <= to; ++i) {
            uint8_t& m = view->marks[i];
            // Columns without the free bit keep their byte unchanged. The free bits themselves
            // survive, so the next update can switch the marks again without a new probe.
            if (m & SCROLL_CELL_ABOVE_FREE) m = static_cast<uint8_t>(more_above ? (m | SCROLL_MORE_ABOVE) : (m & ~SCROLL_MORE_ABOVE));
            if (m & SCROLL_CELL_BELOW_FREE) m = static_cast<uint8_t>(more_below ? (m | SCROLL_MORE_BELOW) : (m & ~SCROLL_MORE_BELOW));
        }
    }
    indicators_request(field, IND_SCROLL_MARKS);
}

void fld_scroll_position_set(FieldRecord* field, ScrollView* view) {
    if (field == nullptr || view == nullptr) return;
    indicators_request(field, IND_SCROLL);
    if (view->thumb == nullptr) return;
    const int elements = field->element_count;
    const int count = view->occurrences;
    int thumb = 255;
    // Three elements or fewer leave no travel for a thumb, and equal counts would make the divisor
    // zero; both keep 255.
    if (elements > 3 && count != elements) {
        // With fewer occurrences than elements the quotient is 0 (or, far
        // down, negative: no place for the thumb).
        thumb = ((elements - 3) * (view->first_shown - 1) + (count - elements) / 2) / (count - elements);
        // 255 is reserved for "no thumb" and the result has to fit in a byte, so values outside 0
        // to 254 become 255. In range, 8 elements, 28 occurrences and first_shown 11 give (5 * 10
        // + 10) / 20 = 3.
        if (thumb < 0 || thumb > 254) thumb = 255;
    }
    *view->thumb = static_cast<uint8_t>(thumb);
}

int scr_cell_is_free(int line, int column) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return CELL_OCCUPIED;
    // Lines and columns count from 0. Neighbours off the edge, such as column -1, are legal
    // arguments and count as occupied, so callers need no bounds test of their own.
    if (column < 0 || column >= s->columns || line < 0 || line >= s->lines) return CELL_OCCUPIED;
    if ((s->border_flags & SCR_BORDER) != 0 &&
        (line == 0 || line == s->lines - 1 || column == 0 || column == s->columns - 1))
        return CELL_OCCUPIED;
    if (scr_text_area_at(s, line, column) != nullptr) return CELL_OCCUPIED;
    if (nav_field_at_position(s, line, column) > 0) return CELL_OCCUPIED;
    return 0;
}

void scr_cell_free_run(uint8_t* marks, uint8_t bit, int line, int column, int count) {
    if (marks == nullptr) return;
    for (int i = 0; i < count; ++i) {
        // A column qualifies only if both neighbours are free too. For a run that starts at column
        // 0, marks[0] therefore loses the bit, because column -1 is occupied.
        const bool free = scr_cell_is_free(line, column + i - 1) == 0 && scr_cell_is_free(line, column + i) == 0 &&
                          scr_cell_is_free(line, column + i + 1) == 0;
        marks[i] = static_cast<uint8_t>(free ? (marks[i] | bit) : (marks[i] & ~bit));
    }
}
