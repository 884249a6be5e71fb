// Widget properties of place and size: where a widget stands, its length and
// elements, how its text shifts and its array scrolls, the geometry and range
// of scales, and how a widget takes part in a grid as a column (its place, its
// grid, its heading, its click action and its sort order).
//
// Changes go through the field-attribute setter (fld_fset_rec with the FD_
// codes) with the widget's screen current, through the scrolling functions
// and through the grid; what the presentation layer draws is reported through
// the control hook.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "interaction/grid.h"
#include "interaction/scale.h"
#include "interaction/scrollarray.h"
#include "interaction/shiftfield.h"
#include "interaction/wordwrap.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/fldfset.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/widgetops.h"
#include "props/widgetprops.h"
#include "screens/amount.h"
#include "screens/bits.h"
#include "screens/indicators.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_scroll.h"

namespace {

// Property ids.
enum : int {
    P_CURSOR_OFFSET = 99,
    P_SHIFT_INCREMENT = 106,
    P_CURRENT_OFFSET = 108, P_ARRAY_SIZE = 109, P_SPACING = 110, P_HORIZONTAL = 111,
    P_SCROLLING = 113,
    P_ALT_SCROLL_FUNC = 119, P_MINIMUM_VALUE = 308,
    P_MAXIMUM_VALUE = 309, P_DECIMAL_PLACES = 310,
};

// Attribute codes.
constexpr int kGeomSizeToContents = 102;
// Codes 110 to 115 hold the column heading state. The click and sort functions (110 and 115) are
// texts that belong to the custom setting of 113 and 114, and the setters below drop them when
// another setting is chosen.
constexpr int kCodeClickFunc = 110;
constexpr int kCodeArrowShown = 111;    // byte 1: the sort arrow shows
constexpr int kCodeArrowUp = 112;       // byte 1: the arrow points up
constexpr int kCodeClickAction = 113;
constexpr int kCodeSortOrder = 114;
constexpr int kCodeSortFunc = 115;
constexpr int kGeomAddinHeight = 13;
constexpr int kGeomAddinWidth = 14;
constexpr int kGeomAddinActivePixmap = 28;
constexpr int kAddinArmedPixmap = 36;
constexpr int kAddinInactivePixmap = 29;

// A sub code for notify_addin, sent when scrolling goes on or off; it is not used as a stored
// attribute here.
constexpr int kAddinSubScrolling = 17;

// The stored length includes these four columns, while the length property does not: a check box
// stored with length 14 answers 10.
constexpr int kBoxedLess = 4;          // radio buttons and check boxes show a box before the text
constexpr int kGeomPresentationRows = 255;
constexpr int kMaxDataLength = 255;
constexpr int kGridColumnLength = 254;
// These are the values callers see, not the bytes stored. They serve two properties, so 1 means
// sort as a click action and date-time as a sort order, while 10 means custom in both.
constexpr int kGeomPvSort = 1, kGeomPvCustom = 10, kGeomPvLexicographic = 2, kGeomPvNumeric = 4, kGeomPvDateTime = 1;

bool boxed(const FieldRecord* w) { return w->widget_type == WT_RADIO_BUTTON || w->widget_type == WT_CHECK_BOX; }
// Type 3 is handled like a list box: both get their scroll bars switched on when shifting or
// scrolling starts, and both drop a stored height when their row count is set.
bool lists(const FieldRecord* w) { return w->widget_type == 3 || w->widget_type == WT_LIST_BOX; }

// The notice lives on this function's stack, so the pointer handed to the hook is good for the
// duration of the call and no longer.
void notify_addin(FieldRecord* w, int sub_code) {
    PrObjectNotice notice{OBJ_KIND_WIDGET, w};
    pr_control(PI_CTL_PROP_CHANGED, sub_code, &notice);
}

int display_length(const FieldRecord* w) { return pr_display_length(w); }

// An FD_ code set on the widget with its screen current.
int fset(FieldRecord* w, int code, int value) {
    ScrCurrentScope current(w->header.owner);
    // Any non-zero result of the setter is reported as PR_E_MALLOC, so callers test for a negative
    // result and cannot tell one cause from another.
    return fld_fset_rec(w, code, value) == 0 ? 0 : PR_E_MALLOC;
}

// The layout of a widget's elements.
struct GeomLayout {
    int n;             // elements
    int len;           // length
    int x, y;          // first element's column and line (0-based)
    bool horizontal;   // the first two elements share a line
    int spacing;       // columns between elements, or lines from one to the next
};

// Derives the layout from the first two elements and takes the rest to be spaced alike. The widget
// must have at least one element, because element 0 is read before the count is looked at. A
// single element counts as vertical with spacing 1.
GeomLayout geom_layout_of(const FieldRecord* w) {
    GeomLayout l{w->element_count, w->length, w->elements[0].column, w->elements[0].line, false, 1};
    if (l.n > 1) {
        const ElementRecord& a = w->elements[0];
        const ElementRecord& b = w->elements[1];
        l.horizontal = a.line == b.line;
        l.spacing = l.horizontal ? b.column - a.column - l.len : b.line - a.line;
    }
    return l;
}

// The element (0-based) a request's item addresses; PR_E_ITEM when none.
int element_for_item(PropRequest* r, bool item_allowed) {
    const FieldRecord* w = pr_widget(r);
    // Item 0 addresses the widget as a whole and is answered from its first element, even where
    // items are not allowed.
    if (r->item == 0) return 0;
    if (!item_allowed) return PR_E_ITEM;
    int element = r->item;
    // Without PR_F_ELEMENT the item is an occurrence number and must be on display. With
    // first_shown 11, item 13 is element 13 - 11 + 1 = 3, returned as 2; item 10 gives 0 and is
    // refused as scrolled out of view.
    if ((r->flags & PR_F_ELEMENT) == 0) {
        const int first = w->scroll != nullptr ? w->scroll->first_shown : 1;
        element = r->item - first + 1;
    }
    if (element < 1 || element > w->element_count) return PR_E_ITEM;
    return element - 1;
}

// Presence alone counts; the content of the attribute is not looked at.
bool geom_has_attribute(const FieldRecord* w, int code) { return edit_find(w->header.ext, code) != nullptr; }

}  // namespace

// ---- Element and array geometry ----------------------------------------------------------------

int pr_geometry_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const int property = r->property;
    // A column's place and layout belong to its grid, so such a widget answers just its two
    // lengths here.
    if (pr_grid_column(w) && property != P_LENGTH && property != P_MAX_DATA_LENGTH) return PR_E_PROP;
    // Reading can address a single element, but a set concerns the whole array, so a non-zero item
    // is refused in set mode.
    const bool item_ok =
        !pr_set_mode(r) && (property == P_START_ROW || property == P_START_COLUMN || property == P_LENGTH);
    const int element = element_for_item(r, item_ok);
    if (element < 0) return element;
    const GeomLayout l = geom_layout_of(w);
    const ElementRecord& e = w->elements[element];
    switch (property) {
        // Elements store lines and columns from 0, while the properties count from 1;
        // pr_geometry_set subtracts the 1 again.
        case P_START_ROW: return pr_value_int(r, PR_T_INT, e.line + 1);
        case P_START_COLUMN: return pr_value_int(r, PR_T_INT, e.column + 1);
        case P_LENGTH: return pr_value_int(r, PR_T_INT, w->length - (boxed(w) ? kBoxedLess : 0));
        case P_MAX_DATA_LENGTH:
            // A wrapped text whose data length equals its shown length has no separate maximum to
            // report.
            if (pr_widget_wrapped(w) && display_length(w) == w->length) return PR_E_PROP;
            return pr_value_int(r, PR_T_INT, display_length(w));
        case P_ARRAY_SIZE:
        case P_ONSCREEN_ROWS: return pr_value_int(r, PR_T_INT, l.n);
        case P_SPACING:
            // With one element the layout's spacing and direction are mere defaults, so neither
            // property exists.
            if (l.n < 2) return PR_E_PROP;
            return pr_value_int(r, PR_T_INT, l.spacing);
        case P_HORIZONTAL:
            if (l.n < 2) return PR_E_PROP;
            return pr_value_int(r, PR_T_BOOL, l.horizontal ? 1 : 0);
        case P_SIZE_TO_CONTENTS:
            return pr_value_int(r, PR_T_BOOL, geom_has_attribute(w, kGeomSizeToContents) ? 1 : 0);
        default: return PR_E_PROP;
    }
}

namespace {

// The range a geometry property accepts on the widget's screen; false when
// the property has no range check of its own.
bool geometry_range(const FieldRecord* w, int property, int* low, int* high) {
    // The limits are worked out from the present layout, in the units of the property: places
    // count from 1, and lengths leave out the box of radio buttons and check boxes.
    const ScreenRecord* s = w->header.owner;
    const int H = s->lines, W = s->columns;
    const GeomLayout l = geom_layout_of(w);
    const int gaps = l.n - 1;
    switch (property) {
        // The last element must still fit. On 24 lines, five elements stepping by 2 lines allow
        // rows up to 24 - 4 * 2 = 16, which puts the last one on row 24.
        case P_START_ROW:
            *low = 1;
            *high = H - (l.horizontal ? 0 : gaps * l.spacing);
            return true;
        // The right end of the last element must fit. On 80 columns, three elements of length 10
        // with gaps of 2 allow columns up to 71 - 2 * 12 = 47: the last one then starts at 71 and
        // ends at 80.
        case P_START_COLUMN:
            *low = 1;
            *high = W - l.len + 1 - (l.horizontal ? gaps * (l.len + l.spacing) : 0);
            return true;
        case P_LENGTH: {
            *low = 1;
            if (pr_grid_column(w)) {
                *high = kGridColumnLength;
            } else {
                *high = W - w->elements[l.n - 1].column;
                // Elements side by side may grow past their present step because pr_geometry_set
                // then lays them end to end, so the limit becomes an equal share of the room.
                // Three elements from column 0 on 80 columns may reach 80 / 3 = 26. If the room
                // after the last element is no wider than the step, they cannot overlap and the
                // first limit stands.
                if (l.horizontal && l.len + l.spacing < *high) *high = (W - l.x) / l.n;
            }
            // The box takes four of the available columns, and the setter adds them to the value
            // later.
            if (boxed(w)) *high -= kBoxedLess;
            return true;
        }
        case P_MAX_DATA_LENGTH:
            *low = 1;
            *high = kMaxDataLength;
            return true;
        case P_ARRAY_SIZE:
        case P_ONSCREEN_ROWS:
            *low = 1;
            // Counts how many more steps fit after the first element. Length 10 with gaps of 2
            // from column 0 of 80 gives 70 / 12 + 1 = 6. Under a presentation layer the screen's
            // size does not limit the count.
            if (l.horizontal) {
                *high = pr_presentation() ? kGeomPresentationRows : (W - l.x - l.len) / (l.len + l.spacing) + 1;
            } else {
                *high = pr_presentation() ? kGeomPresentationRows - l.y : (H - l.y - 1) / std::max(l.spacing, 1) + 1;
            }
            return true;
        case P_SPACING:
            *low = l.horizontal ? 0 : 1;
            *high = (l.horizontal ? W - l.x - l.len * l.n : H - l.y - 1) / std::max(gaps, 1);
            return true;
        default: return false;
    }
}

// Sets how much text an element can hold, as against how much it shows. Above the shown length the
// widget becomes, or stays, a shifting one; for a shifting widget, a value below it also cuts the
// shown length, so that the shown part is never wider than the data.
int max_data_length_set(FieldRecord* w, int m) {
    ShiftRecord* shift = pr_shift_of(w);
    // Noted before the setters run, because the shift record may be created or replaced by them
    // and the hook calls depend on the earlier state.
    const bool bar_before = shift != nullptr && (shift->options & 0x01) != 0;
    if (m > w->length) {
        if (const int rc = fset(w, FD_SHLENG, m); rc < 0) return rc;
        // The record is fetched again since a widget that did not shift before had none when the
        // function began.
        shift = pr_shift_of(w);
        if (lists(w) && shift != nullptr) {
            shift->options |= 0x01;
            // The hook hears of the bar just when it is new, not when the length of a list that
            // already has one changes.
            if (!bar_before) pr_control(PI_CTL_ARRAY_HSCROLL, 1, w);
        }
    } else if (shift != nullptr) {
        // The shown length is cut before the shift length: with 20 columns shown and m = 15, both
        // end at 15. When m equals the shown length there is no length to set, so a widget with a
        // bar has its elements invalidated here instead.
        if (m < w->length) {
            if (const int rc = fset(w, FD_LENG, m); rc < 0) return rc;
        } else if (bar_before) {
            for (int k = 0; k < w->element_count; ++k) fld_elem_invalidate(&w->elements[k]);
        }
        if (const int rc = fset(w, FD_SHLENG, m); rc < 0) return rc;
        if (bar_before) pr_control(PI_CTL_ARRAY_HSCROLL, 0, w);
    }
    fld_shift_indicators_update(w);
    return 0;
}

// While a pixmap attribute is present under a presentation layer, switching this on is accepted
// with 0 but stores nothing. Switching it off goes through in any case.
int size_to_contents_set(FieldRecord* w, int on) {
    ScreenObject* object = &w->header;
    if (on != 0 && pr_presentation() &&
        (addin_attr_text(object, kGeomAddinActivePixmap) != nullptr ||
         addin_attr_text(object, kAddinArmedPixmap) != nullptr ||
         addin_attr_text(object, kAddinInactivePixmap) != nullptr))
        return 0;
    return pr_size_to_contents_store(OBJ_KIND_WIDGET, w, on);
}

}  // namespace

int pr_geometry_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    ScreenRecord* screen = w->header.owner;
    const int property = r->property;
    // The size of an array in a scrolling group is tied to the other members, so this property
    // cannot be set on one alone.
    if (property == P_ARRAY_SIZE && w->scroll != nullptr && w->scroll->sync_group != nullptr) return PR_E_PROP;
    int value = r->int_value;
    // Zero elements stands for one. The request is corrected too, so that whoever reads it in the
    // event below sees the value that will be applied.
    if ((property == P_ARRAY_SIZE || property == P_ONSCREEN_ROWS) && value == 0) {
        value = 1;
        r->int_value = 1;
    }
    if (property == P_SPACING && w->element_count < 2) return PR_E_PROP;
    int low = 0, high = 0;
    if (geometry_range(w, property, &low, &high) && (value < low || value > high)) return PR_E_RANGE;
    // The event goes out after the range check and before the first change. The layout is read
    // after it and so describes the widget as it stands when the change begins.
    pr_geometry_event(r);
    const GeomLayout l = geom_layout_of(w);
    int rc = 0;
    switch (property) {
        case P_START_ROW: rc = fset(w, FD_LINE, value - 1); break;
        case P_START_COLUMN: rc = fset(w, FD_COLM, value - 1); break;
        case P_LENGTH: {
            const int length = value + (boxed(w) ? kBoxedLess : 0);
            // An explicit length replaces automatic sizing, so the size-to-contents mark goes, and
            // under a presentation layer the stored width goes with it.
            edit_put_str(&w->header.ext, kGeomSizeToContents, nullptr);
            if (pr_presentation()) {
                addin_attr_set(&w->header, kGeomAddinWidth, 0, nullptr);
                notify_addin(w, kGeomAddinWidth);
            }
            // Elements side by side would overlap once the length exceeds their step, so they are
            // first moved end to end. From column 0 with length 10 and gaps of 2, a new length of
            // 20 gives columns 0, 20 and 40; a new length of 11 stays within the step of 12 and
            // moves nothing.
            if (l.horizontal && l.len + l.spacing < length) {
                for (int k = 0; k < w->element_count; ++k) {
                    w->elements[k].column = static_cast<uint8_t>(l.x + k * length);
                }
            }
            // The setter adds the box of radio buttons and check boxes itself.
            return fset(w, FD_LENG, value);
        }
        case P_MAX_DATA_LENGTH: rc = max_data_length_set(w, value); break;
        case P_ARRAY_SIZE:
        case P_ONSCREEN_ROWS:
            // A stored height would compete with the row count now being set, so it is cleared for
            // lists before the size changes.
            if (lists(w) && pr_presentation()) {
                addin_attr_set(&w->header, kGeomAddinHeight, 0, nullptr);
                notify_addin(w, kGeomAddinHeight);
            }
            rc = fset(w, FD_ASIZE, value);
            break;
        // The same number is a gap or a line step depending on how the elements lie now, hence the
        // two codes.
        case P_SPACING: rc = fset(w, l.horizontal ? FD_HOFF : FD_VOFF, value); break;
        case P_HORIZONTAL: {
            if (w->element_count < 2) return PR_E_PROP;
            const int gaps = l.n - 1;
            // The present spacing number is carried over to the new direction, and the result is
            // tested against the screen first. Three elements of length 10 stacked line under line
            // from column 50 would need 50 + 2 * 11 + 10 = 82 columns, which 80 cannot hold.
            if (value != 0) {
                if (screen->columns < l.x + gaps * (l.len + l.spacing) + l.len) return PR_E_BEYOND_SCREEN;
                rc = fset(w, FD_HOFF, l.spacing);
            } else {
                // Elements that touch side by side have spacing 0; stacked, that would leave them
                // on the same line, so the step becomes 1.
                const int spacing = l.spacing == 0 ? 1 : l.spacing;
                if (l.y + gaps * spacing >= screen->lines) return PR_E_BEYOND_SCREEN;
                rc = fset(w, FD_VOFF, spacing);
            }
            break;
        }
        case P_SIZE_TO_CONTENTS: return size_to_contents_set(w, value);
        default: return PR_E_NO_SET;
    }
    if (rc < 0) return rc;
    scr_fixup_structure(screen);
    return 0;
}

// ---- Shifting ---------------------------------------------------------------------------------------

int pr_shift_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const ShiftRecord* shift = pr_shift_of(w);
    // Both the flag and the record are required; a widget with one but not the other is answered
    // as not shifting.
    if ((w->widget_flags & WIDGET_SHIFTING) == 0 || shift == nullptr) return PR_E_PROP;
    switch (r->property) {
        case P_SHIFT_INCREMENT: return pr_value_int(r, PR_T_INT, shift->increment);
        case P_HOR_SCROLL_BAR:
            if (pr_grid_column(w)) return PR_E_PROP;
            return pr_value_int(r, PR_T_BOOL, (shift->options & 0x01) != 0 ? 1 : 0);
        case P_CURRENT_OFFSET: return pr_value_int(r, PR_T_INT, shift->offset);
        default: return PR_E_PROP;
    }
}

int pr_shift_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    // The widget must have its shift record here: it is used without a test, and pr_shift_get is
    // the one that answers PR_E_PROP when it is missing.
    ShiftRecord* shift = pr_shift_of(w);
    const int value = r->int_value;
    switch (r->property) {
        case P_SHIFT_INCREMENT:
            if (const int rc = pr_check_int_range(r, 1, w->length); rc < 0) return rc;
            shift->increment = static_cast<uint8_t>(value);
            return 0;
        case P_HOR_SCROLL_BAR:
            if (value != 0) {
                shift->options |= 0x01;
            } else {
                shift->options &= static_cast<uint8_t>(~0x01);
            }
            // The option is stored before the hook and the indicators are called, so both work
            // from the new state.
            pr_control(PI_CTL_ARRAY_HSCROLL, value != 0 ? 1 : 0, w);
            fld_shift_indicators_update(w);
            return 0;
        case P_CURRENT_OFFSET:
            // The largest offset brings the end of the data to the right edge: 30 characters shown
            // in 20 columns can shift by 0 to 10.
            if (const int rc = pr_check_int_range(r, 0, shift->length - w->length); rc < 0) return rc;
            fld_shift_offset_set(w, &w->elements[0], value);
            fld_shift_indicators_update(w);
            return 0;
        default: return PR_E_NO_SET;
    }
}

int pr_cursor_offset_get(PropRequest* r) {
    if (pr_set_mode(r)) return PR_E_NO_SET;
    FieldRecord* w = pr_widget(r);
    const ScreenRecord* s = w->header.owner;
    ElementRecord* current = s != nullptr ? s->current_element : nullptr;
    // The cursor counts when the screen's current element belongs to this widget; otherwise the
    // answer falls back on the first element or on the shift offset alone.
    const bool here = current != nullptr && current->field == w;
    // A word-wrapped text answers the place of the cursor in the whole text: the
    // line of the element it is on (or of the first element) and the column there.
    if (pr_widget_wrapped(w)) {
        ElementRecord* at = here ? current : (w->element_count > 0 ? &w->elements[0] : nullptr);
        return pr_value_int(r, PR_T_INT, ww_cursor_offset(at));
    }
    int offset = 0;
    // The offset counts from 0 in the data, not in the shown part. A cursor at column 14 of an
    // element at column 10, with the text shifted by 6, gives 4 + 6 = 10. A cursor left of the
    // element adds nothing.
    if (here && s->cursor_column >= current->column) offset = s->cursor_column - current->column;
    const ShiftRecord* shift = pr_shift_of(w);
    if (shift != nullptr) offset += shift->offset;
    return pr_value_int(r, PR_T_INT, offset);
}

// ---- Scrolling -----------------------------------------------------------------------------------------

int pr_scroll_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const int property = r->property;
    // Columns leave scrolling to their grid; the alternative scroll function is the one property
    // here that they still answer.
    if (pr_grid_column(w) && property != P_ALT_SCROLL_FUNC) return PR_E_PROP;
    if (property == P_SCROLLING) return pr_value_int(r, PR_T_BOOL, w->scroll != nullptr ? 1 : 0);
    const ScrollArray* a = w->scroll;
    // An array that does not scroll has as many occurrences as elements. That number can be read
    // but not set, since there is no scroll record to hold another maximum.
    if (a == nullptr) {
        if (property != P_MAX_OCCURRENCES) return PR_E_PROP;
        if (pr_set_mode(r)) return PR_E_NO_SET;
        return pr_value_int(r, PR_T_INT, w->element_count);
    }
    switch (property) {
        case P_MAX_OCCURRENCES: return pr_value_int(r, PR_T_INT, a->maximum);
        case P_SCROLL_INCREMENT: return pr_value_int(r, PR_T_INT, a->step);
        case P_VERT_SCROLL_BAR: return pr_value_int(r, PR_T_BOOL, (a->flags & SCRL_BAR_MODE) != 0 ? 1 : 0);
        case P_CIRCULAR:
            // Whether a wrapped text is circular can be read but not changed.
            if (pr_set_mode(r) && pr_widget_wrapped(w)) return PR_E_NO_SET;
            return pr_value_int(r, PR_T_BOOL, (a->flags & SCRL_CIRCULAR) != 0 ? 1 : 0);
        case P_ALT_SCROLL_FUNC:
            if (pr_widget_wrapped(w)) return PR_E_PROP;
            return pr_edit_get(r);
        default: return PR_E_PROP;
    }
}

namespace {

int scrolling_set(FieldRecord* w, int on) {
    ScrollArray* a = w->scroll;
    // Noted first because the scroll record is gone after scrl_array_destroy, while the hook must
    // still be told to remove its bar.
    const bool bar_before = a != nullptr && (a->flags & SCRL_BAR_MODE) != 0;
    if (on != 0) {
        // Asking for the state the widget is already in succeeds without a notice to the hook.
        if (a != nullptr) return 0;
        ScrCurrentScope current(w->header.owner);
        if (fld_scrolling_new(w, 0, lists(w) ? SCRL_BAR_MODE : 0, 0) == nullptr) return PR_E_MALLOC;
    } else {
        if (a == nullptr) return 0;
        // A wrapped text must keep its scrolling, so switching it off is an error of its own and
        // leaves the record in place.
        if (pr_widget_wrapped(w)) return PR_E_WW_SCROLLING;
        scrl_array_destroy(a);
    }
    notify_addin(w, kAddinSubScrolling);
    if (on != 0 && lists(w)) pr_control(PI_CTL_ARRAY_VSCROLL, 1, w);
    if (on == 0 && bar_before) pr_control(PI_CTL_ARRAY_VSCROLL, 0, w);
    return 0;
}

void geom_scroll_marks(FieldRecord* w) {
    for (int k = 0; k < w->element_count; ++k) fld_scroll_indicators_mark(&w->elements[k]);
}

}  // namespace

int pr_scroll_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const int property = r->property;
    ScrollArray* a = w->scroll;
    // Members of a scrolling group share their maximum, step and circular state, so one member
    // cannot change them by itself. The scroll bar and the scroll function remain its own.
    const bool grouped = a != nullptr && a->sync_group != nullptr;
    if (grouped && (property == P_MAX_OCCURRENCES || property == P_SCROLL_INCREMENT || property == P_CIRCULAR))
        return PR_E_PROP;
    if (property == P_SCROLLING) return scrolling_set(w, r->int_value);
    if (a == nullptr) return PR_E_PROP;
    switch (property) {
        case P_MAX_OCCURRENCES: {
            int maximum = r->int_value;
            // Zero or a negative number asks for an unlimited array. A positive maximum must cover
            // the elements on the screen; the upper limit of -1 leaves the range open.
            if (maximum > 0) {
                if (const int rc = pr_check_int_range(r, w->element_count, -1); rc < 0) return rc;
            } else {
                maximum = SCRL_UNLIMITED;
            }
            ScrCurrentScope current(w->header.owner);
            return sm_sc_max(w->elements[0].field_number, maximum) > 0 ? 0 : PR_E_MALLOC;
        }
        case P_SCROLL_INCREMENT:
            // A step larger than the number of elements would jump over occurrences that had not
            // been shown.
            if (const int rc = pr_check_int_range(r, 1, w->element_count); rc < 0) return rc;
            a->step = static_cast<uint8_t>(r->int_value);
            return 0;
        case P_VERT_SCROLL_BAR:
            if (r->int_value != 0) {
                a->flags |= SCRL_BAR_MODE;
            } else {
                a->flags &= static_cast<uint8_t>(~SCRL_BAR_MODE);
            }
            pr_control(PI_CTL_ARRAY_VSCROLL, r->int_value != 0 ? 1 : 0, w);
            // The bar and the circular state affect the scroll indicators, so those of the
            // elements are marked after the flag has changed.
            geom_scroll_marks(w);
            return 0;
        case P_CIRCULAR:
            if (r->int_value != 0) {
                a->flags |= SCRL_CIRCULAR;
            } else {
                a->flags &= static_cast<uint8_t>(~SCRL_CIRCULAR);
            }
            geom_scroll_marks(w);
            return 0;
        case P_ALT_SCROLL_FUNC: {
            // The new function is stored first and the scroll method attached again afterwards, so
            // the attachment works from the new text. If storing fails, the present method stays.
            if (const int rc = pr_edit_set(r); rc < 0) return rc;
            ScrCurrentScope current(w->header.owner);
            scrl_method_reattach(w);
            return 0;
        }
        default: return PR_E_NO_SET;
    }
}

int pr_num_occurrences_get(PropRequest* r) {
    if (pr_set_mode(r)) return PR_E_NO_SET;
    const int n = fld_widget_num_occurs(pr_widget(r));
    // A negative count signals failure and must not be passed on as a value.
    return n < 0 ? PR_E_MALLOC : pr_value_int(r, PR_T_INT, n);
}

int pr_first_occurrence_get(PropRequest* r) {
    const ScrollArray* a = pr_widget(r)->scroll;
    // Without scrolling, the first element shows occurrence 1.
    return pr_value_int(r, PR_T_INT, a != nullptr ? a->first_shown : 1);
}

int pr_first_occurrence_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const ScrollArray* a = w->scroll;
    if (a == nullptr) return PR_E_PROP;
    // The last place that still fills the array: with a maximum of 50 and 10 elements, occurrence
    // 41 may come first, showing 41 to 50. An unlimited array has no such limit, which -1
    // expresses.
    const int last = a->maximum == SCRL_UNLIMITED ? -1 : a->maximum - w->element_count + 1;
    if (const int rc = pr_check_int_range(r, 1, last); rc < 0) return rc;
    ScrCurrentScope current(w->header.owner);
    return sm_ascroll(w->elements[0].field_number, r->int_value) < 0 ? PR_E_MALLOC : 0;
}

// ---- Scales ------------------------------------------------------------------------------------------------

int pr_scale_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    // A scale is addressed as a whole, so no item number is accepted.
    if (r->item != 0) return PR_E_ITEM;
    const ElementRecord& e = w->elements[0];
    switch (r->property) {
        case P_START_ROW: return pr_value_int(r, PR_T_INT, e.line + 1);
        case P_START_COLUMN: return pr_value_int(r, PR_T_INT, e.column + 1);
        case P_END_ROW: return pr_value_int(r, PR_T_INT, e.line + scale_track_lines(w));
        case P_END_COLUMN: return pr_value_int(r, PR_T_INT, e.column + w->length);
        case P_DECIMAL_PLACES: return pr_value_int(r, PR_T_INT, scale_decimals(w));
        default: return PR_E_PROP;
    }
}

int pr_scale_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const ScreenRecord* s = w->header.owner;
    const ElementRecord& e = w->elements[0];
    int low = 1, high = 0;
    switch (r->property) {
        // The whole track must stay on the screen: with 24 lines and 3 track lines the start row
        // may be at most 22.
        case P_START_ROW: high = s->lines - scale_track_lines(w) + 1; break;
        case P_START_COLUMN: high = s->columns - w->length + 1; break;
        case P_END_ROW:
            // The end may fall together with the start but not before it; e.line + 1 is the start
            // row as callers count it.
            low = e.line + 1;
            high = s->lines;
            break;
        case P_END_COLUMN:
            low = e.column + 1;
            high = s->columns;
            break;
        default: return PR_E_NO_SET;
    }
    if (const int rc = pr_check_int_range(r, low, high); rc < 0) return rc;
    // The property table supplies the code to set, so one call serves the four edges; the 1 is
    // taken off because the setter counts from 0.
    const int rc = fset(w, r->row->code, r->int_value - 1);
    scr_fixup_structure(w->header.owner);
    return rc;
}

namespace {

// A limit text checked against the scale's decimals: an optional sign, digits
// and at most one decimal point with a digit on one side at least, and no more
// significant decimals than the scale has.
bool scale_limit_ok(const char* text, int decimals) {
    // The decimal character of the locale and a plain point are both accepted, whichever the text
    // uses.
    const char point = static_cast<char>(amt_decimal_char(nullptr));
    const char* p = text;
    if (*p == '+' || *p == '-') ++p;
    int before = 0, after = 0, significant_after = 0;
    bool seen_point = false;
    for (; *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (seen_point) {
                ++after;
                // Holds the position of the last decimal that is not zero, so trailing zeros do
                // not count against the scale: "1.500" needs one decimal, "1.05" needs two.
                if (*p != '0') significant_after = after;
            } else {
                ++before;
            }
        } else if ((*p == point || *p == '.') && !seen_point) {
            seen_point = true;
        } else {
            return false;
        }
    }
    // Requiring a digit turns away an empty text, a lone sign and a lone point.
    return before + after > 0 && significant_after <= decimals;
}

// The text cut or padded to the decimals, with the point added when missing.
std::string scale_limit_format(const char* text, int decimals) {
    std::string whole(text);
    // The locale's character comes first because element 0 of this array is also the point written
    // into the result; a text entered with '.' is thus changed to the locale's form.
    const char locale_point[] = {static_cast<char>(amt_decimal_char(nullptr)), '.', '\0'};
    const size_t point = whole.find_first_of(locale_point);
    std::string integral = point == std::string::npos ? whole : whole.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : whole.substr(point + 1);
    // Extra decimals are cut, not rounded: to one decimal "2.75" becomes 2.7, and to two decimals
    // "3" becomes 3.00 (shown here with a plain point).
    fraction.resize(static_cast<size_t>(decimals), '0');
    if (decimals == 0) return integral;
    return integral + locale_point[0] + fraction;
}

void scale_changed(FieldRecord* w) {
    for (int k = 0; k < w->element_count; ++k) fld_elem_invalidate(&w->elements[k]);
    // The size is fitted before the value is written back. Putting the value in again, though it
    // is the same one, brings its display in line with the new decimals or limits.
    scale_size_fit(w);
    scale_value_put(&w->elements[0], scale_value(&w->elements[0]));
    pr_control(PI_CTL_DISPLAY_SETUP, 1, &w->elements[0]);
}

int limit_store(FieldRecord* w, int code, const std::string& text) {
    // An empty text is passed as null, the way this code removes a text attribute.
    const int rc = edit_put_str(&w->header.ext, code, text.empty() ? nullptr : text.c_str());
    return rc == 0 ? 0 : PR_E_MALLOC;
}

}  // namespace

int pr_scale_range_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const int decimals = scale_decimals(w);
    if (r->property == P_DECIMAL_PLACES) {
        if (const int rc = pr_check_int_range(r, 0, SCALE_DECIMALS_MAX); rc < 0) return rc;
        uint8_t params[SCALE_RECORD_LENGTH];
        // The record is changed in a copy and stored again as a whole, so its other parameters
        // survive. edit_put is given the data without the first two bytes of the record.
        std::memcpy(params, scale_params(w), sizeof params);
        params[SCALE_DECIMALS_BYTE] = static_cast<uint8_t>(r->int_value);
        if (edit_put(&w->header.ext, SCALE_ATTR, params + 2, SCALE_RECORD_LENGTH - 2) != 0) return PR_E_MALLOC;
        // The stored limits must have as many decimals as the scale, so both are reformatted;
        // going from two decimals to one turns a limit of 2.75 into 2.7.
        for (int code : {SCALE_ATTR_RANGEL, SCALE_ATTR_RANGEH}) {
            char text[FLD_TMP_BUFFER_SIZE];
            // A limit that begins with ':' is not a number to cut or pad and stays as it was
            // entered.
            if (edit_text(w->header.ext, code, text, sizeof text) > 0 && text[0] != ':') {
                limit_store(w, code, scale_limit_format(text, r->int_value));
            }
        }
        scale_changed(w);
        return 0;
    }
    const char* text = r->str_value != nullptr ? r->str_value : "";
    const int code = r->property == P_MINIMUM_VALUE ? SCALE_ATTR_RANGEL : SCALE_ATTR_RANGEH;
    std::string stored = text;
    // A text beginning with ':' is stored as given, without the number check or the comparison
    // with the other limit, since it has no numeric value at this point.
    if (text[0] != ':') {
        if (!scale_limit_ok(text, decimals)) return PR_E_PROP_VAL;
        stored = scale_limit_format(text, decimals);
        const int value = scale_parse_fixed(stored.c_str(), decimals);
        // The new limit is compared with the opposite one at the same number of decimals. Equal
        // limits are refused as well, so a scale set with plain numbers keeps a range wider than
        // zero.
        const int other = code == SCALE_ATTR_RANGEL ? scale_maximum(w) : scale_minimum(w);
        if (code == SCALE_ATTR_RANGEL ? value >= other : value <= other) return PR_E_RANGE;
    }
    if (const int rc = limit_store(w, code, stored); rc < 0) return rc;
    scale_changed(w);
    return 0;
}

// ---- Grid columns -------------------------------------------------------------------------------------------

int pr_grid_column_get(PropRequest* r) {
    const FieldRecord* w = pr_widget(r);
    if (!pr_grid_column(w)) return PR_E_PROP;
    return pr_value_int(r, PR_T_INT, gw_column_number(w));
}

int pr_grid_column_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    GridRecord* grid = gw_field_grid(w);
    if (grid == nullptr) return PR_E_PROP;
    // The place must be among the existing columns, counted from 1; the widget, being one of them,
    // changes its position and the number of columns stays the same.
    if (const int rc = pr_check_int_range(r, 1, gw_column_count(grid)); rc < 0) return rc;
    if (gw_field_join(grid, w, r->int_value) != 0) return PR_E_MALLOC;
    scr_fixup_structure(w->header.owner);
    return 0;
}

int pr_grid_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    // A kind of widget that cannot be a column reads as having no grid, object id 0, but refuses
    // to be given one.
    if (!gw_kind_can_be_column(w->widget_type)) {
        if (pr_set_mode(r)) return PR_E_NO_SET;
        return pr_value_int(r, PR_T_OBJID, 0);
    }
    const GridRecord* grid = gw_field_grid(w);
    const int rc = pr_value_objid(r, OBJ_KIND_BOX, grid != nullptr ? grid->grid : nullptr);
    if (rc < 0) return rc;
    return pr_set_mode(r) ? 1 : 0;
}

int pr_grid_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    // Object id 0 takes the widget out of its grid.
    if (r->int_value == 0) {
        if (gw_field_join(nullptr, w, 0) != 0) return PR_E_MALLOC;
        scr_fixup_structure(w->header.owner);
        return 0;
    }
    const int registry = static_cast<int>(r->flags & PR_F_REGISTRY);
    ObjIdNode* node = pr_id_find(registry, r->int_value);
    // The kind is tested before the cast below, which is valid for box objects alone. A box must
    // then carry the grid flag and lie on the same screen as the widget.
    if (node == nullptr || node->kind != OBJ_KIND_BOX) return PR_E_OBJ_TYPE;
    auto* box = static_cast<BoxObject*>(node->object);
    if ((box->flags & BOX_GRID) == 0) return PR_E_OBJ_TYPE;
    if (box->header.owner != w->header.owner) return PR_E_BEYOND_SCREEN;
    GridRecord* grid = gw_record(box);
    if (grid == nullptr || gw_field_join(grid, w, 0) != 0) return PR_E_MALLOC;
    scr_fixup_structure(w->header.owner);
    return 0;
}

namespace {

// The first data byte of an attribute, 0 without the attribute.
int attribute_byte(const FieldRecord* w, int code) {
    int length = 0;
    const uint8_t* data = edit_get(w->header.ext, code, &length);
    // A missing attribute and a stored 0 read the same, which lets attribute_byte_set express 0 by
    // removing the attribute.
    return data != nullptr && length > 0 ? data[0] : 0;
}

int attribute_byte_set(FieldRecord* w, int code, int byte) {
    int rc = 0;
    if (byte == 0) {
        rc = edit_put(&w->header.ext, code, nullptr, 0);
    } else {
        const uint8_t data = static_cast<uint8_t>(byte);
        rc = edit_put(&w->header.ext, code, &data, 1);
    }
    return rc == 0 ? 0 : PR_E_MALLOC;
}

void heading_changed(FieldRecord* w) {
    // A new title or arrow can change the room a heading needs, so besides the repaint the grid,
    // if there is one, is laid out again.
    pr_control(PI_CTL_ARRAY_GRID_REPAINT, 0, w);
    if (GridRecord* grid = gw_field_grid(w); grid != nullptr) gw_layout(grid);
}

}  // namespace

int pr_column_title_set(PropRequest* r) {
    // The title has to be stored before the heading is refreshed, and a failed store leaves the
    // display alone.
    if (const int rc = pr_edit_set(r); rc < 0) return rc;
    heading_changed(pr_widget(r));
    return 0;
}

int pr_column_click_get(PropRequest* r) {
    const int byte = attribute_byte(pr_widget(r), kCodeClickAction);
    // Translates the stored byte to the caller's value: 1 to sort (1), 2 to custom (10). Any other
    // byte, or none, reads as no action.
    return pr_value_int(r, PR_T_INT, byte == 1 ? kGeomPvSort : byte == 2 ? kGeomPvCustom : 0);
}

int pr_column_click_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    int byte = 0;
    switch (r->int_value) {
        case 0: byte = 0; break;
        case kGeomPvSort: byte = 1; break;
        case kGeomPvCustom: byte = 2; break;
        default: return PR_E_RANGE;
    }
    if (const int rc = attribute_byte_set(w, kCodeClickAction, byte); rc < 0) return rc;
    // The function text is kept for the custom action alone; otherwise an old function would come
    // back into use when custom is chosen again later.
    if (r->int_value != kGeomPvCustom) edit_put(&w->header.ext, kCodeClickFunc, nullptr, 0);
    return 0;
}

int pr_column_click_func_get(PropRequest* r) {
    // The function exists as a property just while the click action is custom, stored as byte 2.
    if (attribute_byte(pr_widget(r), kCodeClickAction) != 2) return PR_E_PROP;
    return pr_edit_get(r);
}

int pr_sort_arrow_get(PropRequest* r) {
    // The property table names the attribute, so this getter serves both arrow properties. Hidden
    // is the reverse of the stored "shown" byte: without the attribute the arrow reads as hidden.
    const int byte = attribute_byte(pr_widget(r), r->row->code);
    if (r->property == P_COLUMN_ARROW_HIDDEN) return pr_value_int(r, PR_T_BOOL, byte == 1 ? 0 : 1);
    return pr_value_int(r, PR_T_BOOL, byte == 1 ? 1 : 0);
}

int pr_sort_arrow_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const int value = r->int_value;
    // Checked strictly because the line below would otherwise treat a value such as 2 as if it
    // were the removing choice.
    if (value != 0 && value != 1) return PR_E_RANGE;
    // hidden 0 and direction 1 store byte 1; the others remove the attribute.
    const bool store = r->property == P_COLUMN_ARROW_HIDDEN ? value == 0 : value == 1;
    if (const int rc = attribute_byte_set(w, r->row->code, store ? 1 : 0); rc < 0) return rc;
    heading_changed(w);
    return 0;
}

// Combines both arrow attributes into one answer: -1 for no arrow (or a null widget), 1 for up, 0
// for down. The direction may be stored while the arrow is hidden and is ignored then.
int pr_column_sort_arrow(const FieldRecord* w) {
    if (w == nullptr || attribute_byte(w, kCodeArrowShown) != 1) return -1;
    return attribute_byte(w, kCodeArrowUp) == 1 ? 1 : 0;
}

int pr_sort_order_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    if (pr_widget_wrapped(w)) return PR_E_PROP;
    // Lexicographic is the default, so pr_sort_order_set removes the attribute for it. Byte 1 is
    // still understood as lexicographic below, and a byte outside 1 to 4 is reported as out of
    // range.
    if (!geom_has_attribute(w, kCodeSortOrder)) return pr_value_int(r, PR_T_INT, kGeomPvLexicographic);
    switch (attribute_byte(w, kCodeSortOrder)) {
        case 1: return pr_value_int(r, PR_T_INT, kGeomPvLexicographic);
        case 2: return pr_value_int(r, PR_T_INT, kGeomPvNumeric);
        case 3: return pr_value_int(r, PR_T_INT, kGeomPvDateTime);
        case 4: return pr_value_int(r, PR_T_INT, kGeomPvCustom);
        default: return PR_E_RANGE;
    }
}

int pr_sort_order_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    int byte = 0;
    // The stored bytes differ from the callers' values: date-time arrives as 1 and is stored as 3,
    // custom arrives as 10 and is stored as 4. The cases here and in pr_sort_order_get must be
    // kept in step.
    switch (r->int_value) {
        case kGeomPvDateTime: byte = 3; break;
        case kGeomPvLexicographic: byte = 0; break;
        case kGeomPvNumeric: byte = 2; break;
        case kGeomPvCustom: byte = 4; break;
        default: return PR_E_RANGE;
    }
    if (const int rc = attribute_byte_set(w, kCodeSortOrder, byte); rc < 0) return rc;
    // As with the click action, the sort function goes when the order is no longer custom.
    if (r->int_value != kGeomPvCustom) edit_put(&w->header.ext, kCodeSortFunc, nullptr, 0);
    return 0;
}

int pr_sort_func_get(PropRequest* r) {
    // Byte 4 is the custom order; under any other order the sort function is not available as a
    // property.
    if (attribute_byte(pr_widget(r), kCodeSortOrder) != 4) return PR_E_PROP;
    return pr_edit_get(r);
}
