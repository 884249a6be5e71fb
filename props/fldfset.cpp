// Field geometry and text attributes set at run time (sm_fset and
// fld_attr_set_str); see fldfset.h.
#include "props/fldfset.h"

#include <algorithm>
#include <cstring>

#include "foundation/alloc.h"
#include "interaction/colours.h"
#include "interaction/dirty.h"
#include "interaction/grid.h"
#include "interaction/inputloop.h"
#include "interaction/mouse.h"
#include "interaction/scale.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/shiftfield.h"
#include "interaction/syncgroup.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/objcopy.h"
#include "props/objhdr.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "screens/indicators.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/tabdeck.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_scroll.h"
#include "sm_wrap.h"

namespace {

// Highest line or column that fld_move and fld_set_elements accept. Positions are worked out as
// int and checked against this before they are narrowed to the one byte an element has for each.
constexpr int kMaxCell = 254;
// Largest value for the one-byte lengths, counts and steps. Lengths and element counts above it
// are refused, while a shift increment or scroll step is cut down to it, so 300 is stored as 255.
constexpr int kMaxCount = 255;
constexpr int kBoxedExtra = 4;          // room for the mark of radio buttons and check boxes
// The constants from first to last map to codes 0 to 59 once the first is subtracted, so a code
// fits the single byte it has in an attribute record.
constexpr int kAttrFirst = 768;
constexpr int kAttrLast = 827;
// Longest text of an attribute record: with the three further bytes that the record's length byte
// counts, 252 gives 255, the most that byte can hold.
constexpr int kAttrTextMax = 252;
constexpr int kFsetAddinWidth = 14;
constexpr int kFsetAddinHeight = 13;
constexpr int kAddinLine = 16;
constexpr int kAddinColumn = 15;
constexpr int kAddinSpacing = 17;
constexpr int kAddinLinePixels = 42;
constexpr int kAddinColumnPixels = 41;
constexpr int kAddinSpacingPixels = 43;
// The bits that fld_contents_restore takes from the saved occurrence. Other bits of the edit and
// protect bytes stay as the rebuilt field has them.
constexpr uint8_t kStateBits = EDIT_VALIDED | EDIT_MDT;
constexpr uint8_t kProtectBits = PROT_SELECTED | PROT_OPROTECT | PROT_ALL;

// Handed to the hook by address from a local variable in drop_addin, so the pointer is good only
// for the length of that call.
struct AddinNotice {
    int kind;
    void* object;
};

// Drops the geometry the presentation layer keeps for the widget (add-in
// attributes number and, when not 0, also) and tells it of the first.
void drop_addin(FieldRecord* widget, int number, int also = 0) {
    addin_attr_set(&widget->header, number, 0, nullptr);
    if (also != 0) addin_attr_set(&widget->header, also, 0, nullptr);
    AddinNotice notice{2, widget};
    pr_control(PI_CTL_PROP_CHANGED, number, &notice);
}

bool fset_is_scale(const FieldRecord* w) { return w->widget_type == WT_HSCALE || w->widget_type == WT_VSCALE; }
bool is_boxed(int type) { return type == WT_RADIO_BUTTON || type == WT_CHECK_BOX; }

// A widget shifts when it has a shift record. The record's length is then the length of the data,
// and the widget's own length is only the width shown; without a record the widget's length stands
// for both.
bool fset_shifts(const FieldRecord* w) { return pr_shift_of(w) != nullptr; }

// A shifting record of the given data length; null without memory.
ShiftRecord* shift_make(FieldRecord* w, int data_length, int increment) {
    auto* shift = reinterpret_cast<ShiftRecord*>(ext_new(EXT_SHIFT, sizeof(ShiftRecord)));
    if (shift == nullptr) return nullptr;
    shift->length = static_cast<uint8_t>(data_length);
    shift->increment = static_cast<uint8_t>(increment);
    // The record belongs to the widget once it is attached; when attaching fails it is still ours
    // and has to be freed here.
    if (ext_attach_widget(w, &shift->ext) == nullptr) {
        sm_ffree(shift);
        return nullptr;
    }
    return shift;
}

// Removes only the record. The widget's length becomes the data length again from here on, so a
// caller whose width differs from the data length must set it straight afterwards.
void shift_drop(FieldRecord* w) {
    if (fset_shifts(w)) ext_detach_widget(w, EXT_SHIFT, 1);
}

// The spacing of a widget's elements: from the first two, or one line down.
void fset_spacing_of(const FieldRecord* w, int* line_step, int* column_step) {
    *line_step = w->element_count > 1 ? w->elements[1].line - w->elements[0].line : 1;
    *column_step = w->element_count > 1 ? w->elements[1].column - w->elements[0].column : 0;
}

// Gives null for groups and other kinds of item, which is how fld_fset_check comes to refuse them
// before any object is read as an element.
FieldRecord* fset_widget_of(const ItemRef* ref) {
    const int kind = ref_kind(ref->kind);
    if (kind != REF_ELEMENT && kind != REF_SHOWN_OCC && kind != REF_STORED_OCC) return nullptr;
    auto* e = static_cast<ElementRecord*>(ref->object);
    return e != nullptr ? e->field : nullptr;
}

// Callers that change geometry use this twice, before and after the change, so that both the area
// the widget leaves and the area it comes to cover are redrawn.
void mark_area(FieldRecord* w) {
    if (w->header.owner != nullptr) dsp_field_invalidate(w);
}

// Remakes a widget's scrolling array with its settings (after its texts or
// elements changed); the contents are restored by the caller.
int array_remake(FieldRecord* w, int minimum_maximum) {
    // The settings are copied out first because the old array is not to be read once
    // fld_scrolling_new has replaced it. The maximum never shrinks here: with an old maximum of 5
    // and a minimum of 8 the new array gets 8.
    ScrollArray* old = w->scroll;
    if (old == nullptr) return 0;
    const int maximum = std::max<int>(old->maximum, minimum_maximum);
    const int flags = old->flags;
    const int step = old->step;
    ScrollArray* made = fld_scrolling_new(w, maximum, flags, step);
    if (made == nullptr) return -1;
    made->step = static_cast<uint8_t>(step);
    return 0;
}

}  // namespace

// ---- Contents -------------------------------------------------------------------------------

FieldContents fld_contents_save(FieldRecord* w) {
    // The result is either one wrapped text or a list of occurrences, never both. A null widget or
    // one without elements gives an empty result.
    FieldContents saved;
    if (w == nullptr || w->elements == nullptr) return saved;
    // The calls below name the field by number, and numbers belong to the current screen, so the
    // widget's own screen is made current first.
    ScrCurrentScope on(w->header.owner);
    const int number = pr_first_number(w);
    if ((w->elements[0].input & INPUT_WRAP) != 0) {
        saved.wrapped = true;
        const int length = sm_ww_length(number);
        if (length > 0) {
            // One byte more than the text is allotted for the terminator; the resize then cuts the
            // string to what was read, and a negative result counts as nothing read.
            std::string text(static_cast<size_t>(length) + 1, '\0');
            const int read = sm_ww_read(number, text.data(), length + 1, 0);
            text.resize(static_cast<size_t>(std::max(read, 0)));
            saved.whole = text;
        }
        return saved;
    }
    // Elements beyond the last occurrence of a scrolling array are visited too, so the list has at
    // least one entry for each element.
    const int count = w->scroll != nullptr ? std::max<int>(w->scroll->occurrences, w->element_count) : w->element_count;
    for (int k = 1; k <= count; ++k) {
        ItemRef ref;
        fld_ref_init(&ref);
        // An occurrence that cannot be resolved still gets this blank entry. Entry k - 1 must
        // belong to occurrence k, as fld_contents_restore finds occurrences by position alone.
        FieldContents::Occurrence o{std::string(), 0, 0, 0, 0};
        if (fld_ref_for_widget_occ(&ref, w, k, REF_OFFSCREEN) != nullptr) {
            if (ref.data != nullptr) o.text.assign(ref.data, ref.length);
            o.attribute = ref.attribute;
            o.edit = ref.edit;
            o.protect = ref.protect;
            o.state = ref.state;
        }
        fld_ref_free(&ref, 0);
        saved.occurrences.push_back(std::move(o));
    }
    return saved;
}

// Works on the widget as it is now, not as it was when saved: everything is cleared first, then
// only what fits the new length and number of occurrences is written back.
void fld_contents_restore(FieldRecord* w, const FieldContents& saved) {
    if (w == nullptr || w->elements == nullptr) return;
    ScrCurrentScope on(w->header.owner);
    const int number = pr_first_number(w);
    {
        ItemRef all;
        fld_ref_init(&all);
        if (fld_ref_for_widget_occ(&all, w, 1, REF_WHOLE) != nullptr) fld_ref_clear(&all, 1);
        fld_ref_free(&all, 0);
    }
    // Wrapped text goes back as one piece and lets the wrapping break it anew for the present
    // width; the loop over occurrences below does not apply to it.
    if (saved.wrapped) {
        if (!saved.whole.empty()) sm_ww_write(number, saved.whole.c_str(), 0);
        return;
    }
    // Saved text is cut to the present value length, so "ABCDEF" put back into a field of 4
    // becomes "ABCD". Occurrences beyond the widget's present maximum are dropped likewise.
    const size_t length = static_cast<size_t>(fld_value_length(w));
    const int count = std::min<int>(static_cast<int>(saved.occurrences.size()), fld_max_occurrences(w));
    for (int k = 1; k <= count; ++k) {
        const FieldContents::Occurrence& o = saved.occurrences[static_cast<size_t>(k - 1)];
        std::string text = o.text.substr(0, length);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // A blank occurrence stays as the clear left it.
        if (!text.empty()) sm_o_putfield(number, k, text.c_str());
        ItemRef ref;
        fld_ref_init(&ref);
        if (fld_ref_for_widget_occ(&ref, w, k, REF_OFFSCREEN) != nullptr) {
            // Done after the text is written, so that the saved validated and modified bits stand
            // whatever the write did to them.
            ref.edit = static_cast<uint8_t>((ref.edit & ~kStateBits) | (o.edit & kStateBits));
            ref.protect = static_cast<uint8_t>((ref.protect & ~kProtectBits) | (o.protect & kProtectBits));
            // The protection bits held in the state byte are copied only for an occurrence saved
            // with PROT_OPROTECT; for others the state byte stays as the clear and the write left
            // it.
            if ((o.protect & PROT_OPROTECT) != 0) ref.state = static_cast<uint8_t>((ref.state & ~PROT_ALL) | (o.state & PROT_ALL));
            ref.attribute = o.attribute;
            fld_ref_store(&ref, 0);
        }
        fld_ref_free(&ref, 0);
        // The selected bit in the occurrence is not enough by itself: the selection group is told
        // of each selected occurrence as well.
        if ((o.protect & PROT_SELECTED) != 0) grp_selected_range_update(w, k, true);
    }
}

// ---- Workers ----------------------------------------------------------------------------------

int fld_realloc_texts(FieldRecord* w, int n) {
    // Replaces the text buffer of each element by one of n bytes. New buffers are all obtained
    // before anything else happens, so running out of memory here leaves the widget as it was.
    if (w == nullptr || n < 1 || n > kMaxCount) return -1;
    std::vector<char*> texts(w->element_count, nullptr);
    for (char*& t : texts) {
        t = static_cast<char*>(sm_fmalloc(static_cast<size_t>(n)));
        if (t == nullptr) {
            for (char* made : texts) sm_ffree(made);
            return -1;
        }
        // The buffers are blank filled and exactly n bytes long, with no room for a terminator;
        // code that reads them must go by the length.
        std::memset(t, ' ', static_cast<size_t>(n));
    }
    // Contents are read while the old buffers, old length and old scrolling array still agree with
    // each other. After this point they exist only in the saved copy.
    const FieldContents saved = fld_contents_save(w);
    const int old_length = fld_display_length(w);
    pr_control(CTL_FIELD_TEXTS, old_length, w);
    for (int i = 0; i < w->element_count; ++i) {
        sm_ffree(w->elements[i].text);
        w->elements[i].text = texts[static_cast<size_t>(i)];
    }
    // The new size goes to the data length if the widget shifts and to its own length if not. A
    // field 10 wide with 30 characters of data, set to 40, keeps its width of 10 and holds 40.
    if (ShiftRecord* shift = pr_shift_of(w); shift != nullptr) shift->length = static_cast<uint8_t>(n);
    else w->length = static_cast<uint8_t>(n);
    // The remade array takes its old place in its synchronised group (and so
    // in its grid), with the occurrences and position of the others.
    SyncGroup* group = sync_group_of(w);
    // The group and the position are both noted before array_remake puts a new array in place of
    // the one that holds them.
    const int first_shown = w->scroll != nullptr ? w->scroll->first_shown : 1;
    if (array_remake(w, 0) != 0) return -1;
    fld_contents_restore(w, saved);
    if (group != nullptr && w->scroll != nullptr && sync_group_add(group, w) != 0) return -1;
    // An array alone shows the occurrences it showed before.
    if (group == nullptr && w->scroll != nullptr && w->scroll->first_shown != first_shown) {
        ScrCurrentScope on(w->header.owner);
        scrl_position_set(pr_first_number(w), first_shown, -1);
    }
    return 0;
}

// Sets the length of the data and leaves the width alone. From a plain field of 10, a value of 30
// makes a shift record and gives it texts of 30; going back to 10 shortens the texts and drops the
// record. Only a scale may have data shorter than its width here, and its record stays even when
// the two are equal.
int fld_set_shift_length(FieldRecord* w, int n) {
    const bool scale = fset_is_scale(w);
    if (n < 1 || n > kMaxCount || (!scale && n < w->length)) return -1;
    if (n == fld_display_length(w)) {
        if (n == w->length && !scale) shift_drop(w);
        return 0;
    }
    // The record starts with the present length, not n, so that it agrees with the texts until
    // fld_realloc_texts has saved the contents and replaced the buffers.
    if (!fset_shifts(w) && n != w->length && shift_make(w, w->length, scale ? 0 : 1) == nullptr) return -1;
    if (fld_realloc_texts(w, n) != 0) return -1;
    if (!scale && n == w->length) shift_drop(w);
    return 0;
}

int fld_set_length(FieldRecord* w, int n) {
    // Callers give the length of the label alone. A check box asked for 10 gets 14, and since the
    // limit is tested after the addition, the largest length it can be given is 251.
    if (is_boxed(w->widget_type)) n += kBoxedExtra;
    if (n < 1 || n > kMaxCount) return -1;
    // A scale's length is that of its text (the limits fitted); its track
    // keeps its cells, and the texts never get shorter than the track.
    if (fset_is_scale(w)) return fld_set_shift_length(w, std::max<int>(n, w->length));
    if (n == w->length) return 0;
    pr_control(CTL_FIELD_LENGTH, 0, w);
    mark_area(w);
    ShiftRecord* shift = pr_shift_of(w);
    // The width is first set to the data length because without its record the widget's length
    // must describe the buffers it has. With 30 characters of data, a width of 10 and n of 40, it
    // goes to 30, and fld_realloc_texts saves at that size before it makes 40.
    if (shift != nullptr && shift->increment != 0 && n >= shift->length) {
        // Showing the whole value: the field stops shifting.
        const int data_length = shift->length;
        shift_drop(w);
        w->length = static_cast<uint8_t>(data_length);
        if (fld_realloc_texts(w, n) != 0) return -1;
    } else if (shift != nullptr && (w->elements[0].protect & PROT_RTJUST) != 0) {
        // The buffers keep their size, as only the width changes, but the value is taken out under
        // the old width and written in again under the new one.
        const FieldContents saved = fld_contents_save(w);
        w->length = static_cast<uint8_t>(n);
        fld_contents_restore(w, saved);
    } else if (shift != nullptr) {
        // Any other field that goes on shifting needs only its new width; the data length and the
        // buffers are untouched.
        w->length = static_cast<uint8_t>(n);
    } else if (fld_realloc_texts(w, n) != 0) {
        return -1;
    }
    gw_field_grid_relayout(w);
    // A card's tab is as wide as the card: the deck lays its tabs out again.
    if (const TabCardExt* card = w->widget_type == WT_TAB_CARD ? tab_card_ext(w) : nullptr; card != nullptr)
        tab_deck_layout(tab_card_deck_box(card));
    mark_area(w);
    return 0;
}

int fld_move(FieldRecord* w, int code, int value, int internal) {
    if (w->widget_type == WT_TAB_CARD) return 0;
    // A reference into the elements themselves. It gives the old position only as long as no
    // element is written, which is why the new places are gathered in vectors and stored at the
    // end.
    const ElementRecord& first = w->elements[0];
    // Already there: nothing moves.
    if ((code == FD_LINE && value == first.line) || (code == FD_COLM && value == first.column)) return 0;
    ScreenRecord* s = w->header.owner;
    int line_step = 0;
    int column_step = 0;
    fset_spacing_of(w, &line_step, &column_step);
    // All positions are computed and checked before the first one is stored, so a refusal at any
    // element leaves the whole widget where it was.
    std::vector<int> lines(w->element_count);
    std::vector<int> columns(w->element_count);
    for (int i = 0; i < w->element_count; ++i) {
        const ElementRecord& e = w->elements[i];
        switch (code) {
            case FD_LINE:
                lines[i] = e.line + value - first.line;
                columns[i] = e.column;
                break;
            case FD_COLM:
                lines[i] = e.line;
                columns[i] = e.column + value - first.column;
                break;
            case FD_HOFF:
                lines[i] = first.line;
                // Here the value is the gap between neighbours, to which the width is added: from
                // column 3 with a width of 8 and a gap of 2 the elements stand at 3, 13 and 23. A
                // gap of 0 is allowed, as they then only touch.
                columns[i] = first.column + i * (value + w->length);
                break;
            default:   // FD_VOFF
                // The vertical value is the distance from one line to the next, not a gap, so 0
                // would put all elements on the same line and is refused.
                if (value == 0) return -1;
                lines[i] = first.line + i * value;
                columns[i] = first.column;
                break;
        }
        if (lines[i] < 0 || lines[i] > kMaxCell || columns[i] < 0 || columns[i] > kMaxCell) return -1;
    }
    const int last = w->element_count - 1;
    if (pr_presentation()) {
        pr_control(CTL_FIELD_MOVE, 0, w);
        // The window's layout moves it on in pixels; the screen is flagged
        // as changed so that the next layout brings its cells in step.
        if (s != nullptr) s->flags |= SCR_REDRAW | SCR_CHANGED;
    } else if (internal == 0 && s != nullptr) {
        // Only the last element is compared with the screen's size. Cells count from 0, so on a
        // screen of 80 columns a field 10 wide fits at column 70 but not at 71.
        const bool fits = code == FD_LINE || code == FD_VOFF ? lines[last] < s->lines
                                                           : columns[last] + w->length <= s->columns;
        if (!fits) return -1;
    }
    mark_area(w);
    for (int i = 0; i <= last; ++i) {
        w->elements[i].line = static_cast<uint8_t>(lines[i]);
        w->elements[i].column = static_cast<uint8_t>(columns[i]);
    }
    // The cursor's element has moved under it; without the flag the screen would not know that the
    // cursor's place has changed too.
    if (s != nullptr && s->current_element != nullptr && s->current_element->field == w) s->flags |= SCR_CURSOR_MOVED;
    mark_area(w);
    // The field belongs to the card under its new place; a move of a whole
    // object (line, then column) settles that once it is done.
    if (!pr_presentation() && (w->widget_flags & WIDGET_MOVING) == 0) tab_widget_reattach(&w->header, 1);
    return 0;
}

// Grows or shrinks the widget by building a new element array and a new element table for the
// screen, then swapping both in. Anything that refers to the old elements by pointer or field
// number, such as the cursor, the entered field, the mouse and the groups, has to be let go before
// and set again after.
int fld_set_elements(FieldRecord* w, int n, int internal) {
    ScreenRecord* s = w->header.owner;
    const int m = w->element_count;
    if (n < 1 || n > kMaxCount || s == nullptr || s->elements == nullptr) return -1;
    if (n == m) return 0;
    int line_step = 0;
    int column_step = 0;
    fset_spacing_of(w, &line_step, &column_step);
    // Refers into the old array, which is freed further down, so it may be read only up to that
    // point.
    const ElementRecord& head = w->elements[0];
    const int last_line = head.line + (n - 1) * line_step;
    const int last_column = head.column + (n - 1) * column_step;
    if (last_line < 0 || last_line > kMaxCell || last_column < 0 || last_column > kMaxCell) return -1;
    if (pr_presentation()) {
        pr_control(CTL_FIELD_ELEMENTS, m, w);
    } else if (internal == 0 && (last_line >= s->lines || last_column + w->length > s->columns)) {
        return -1;
    }
    const int first = head.field_number;
    // Field numbers count from 1 and index the screen's table. The range is tested because the
    // elements are looked up from this slot onwards later.
    if (first < 1 || first + m - 1 > s->element_count) return -1;

    // Where the cursor was: its element index and the occurrence it showed.
    // The entered field number (the field entry processing ran for) is
    // dropped while the elements change and follows the cursor afterwards;
    // one of another widget follows its element through the new numbering.
    InpEntered entered = inp_entered(s);
    ElementRecord* entered_elsewhere = nullptr;
    bool entered_here = false;
    int cursor_index = 0;
    int cursor_occurrence = 0;
    if (s->current_element != nullptr && s->current_element->field == w) {
        // Both are read while the old elements and the old array still stand; the occurrence is
        // what the cursor is put back on at the end.
        cursor_index = static_cast<int>(s->current_element - w->elements) + 1;
        cursor_occurrence = fld_elem_occurrence(s->current_element);
        entered_here = entered.field != 0;
        entered.field = 0;
        s->current_element = nullptr;
        s->group_exit_pending = 0;
    } else if (entered.field >= 1 && entered.field <= s->element_count) {
        // The pointer is kept rather than the number, as the number may change with the
        // renumbering. Elements of other widgets are not moved in memory, so it stays good.
        entered_elsewhere = s->elements[entered.field - 1];
        if (entered_elsewhere != nullptr && entered_elsewhere->field == w) entered_elsewhere = nullptr;
    }
    // The mouse keeps no pointer into the elements about to be replaced.
    mouse_forget_widget(w);
    const bool scrolls = w->scroll != nullptr;
    // Without scrolling, the occurrences past the new end vanish and must leave the selection. A
    // scrolling array keeps them off screen, so its selection is not trimmed.
    if (n < m && !scrolls) grp_trim_selection(w, n);
    // Comes before fld_contents_save, which reads the occurrences through the array, so that what
    // the elements show has been handed to it. A widget that does not scroll needs no saving,
    // since its remaining elements carry their texts over.
    if (scrolls) scrl_onscreen_save(w->scroll);
    const FieldContents saved = scrolls ? fld_contents_save(w) : FieldContents{};
    mark_area(w);

    const int display = std::max(fld_display_length(w), 1);
    auto* elements = static_cast<ElementRecord*>(mem_zalloc(sizeof(ElementRecord) * static_cast<size_t>(n)));
    // The table changes by the difference: 20 elements on the screen with this widget going from 3
    // to 5 make 22.
    const int total = s->element_count - m + n;
    auto* table = static_cast<ElementRecord**>(mem_zalloc(sizeof(ElementRecord*) * static_cast<size_t>(total)));
    if (elements == nullptr || table == nullptr) {
        sm_ffree(elements);
        sm_ffree(table);
        return -1;
    }
    for (int i = 0; i < n; ++i) {
        // The first m elements take over the old buffers, so only the added ones need memory. A
        // failure frees just those already made, and the old elements and table are still in use
        // unchanged.
        if (i < m) continue;
        elements[i].text = static_cast<char*>(sm_fmalloc(static_cast<size_t>(display)));
        if (elements[i].text == nullptr) {
            for (int k = m; k < i; ++k) sm_ffree(elements[k].text);
            sm_ffree(elements);
            sm_ffree(table);
            return -1;
        }
    }
    for (int i = 0; i < n; ++i) {
        ElementRecord& e = elements[i];
        if (i < m) {
            // The text pointer moves with the copy and is cleared in the old element, so that each
            // buffer has one owner.
            e = w->elements[i];
            w->elements[i].text = nullptr;
            continue;
        }
        char* text = e.text;
        // An added element starts as a copy of the first, which gives it the same attributes and
        // edits. It then gets its own blank buffer and place, and loses the validated, modified,
        // selected and protection bits, which belong to the first element's contents.
        e = w->elements[0];
        e.text = text;
        std::memset(e.text, ' ', static_cast<size_t>(display));
        e.line = static_cast<uint8_t>(head.line + i * line_step);
        e.column = static_cast<uint8_t>(head.column + i * column_step);
        e.edit &= static_cast<uint8_t>(~(EDIT_VALIDED | EDIT_MDT));
        e.protect &= static_cast<uint8_t>(~(PROT_SELECTED | PROT_OPROTECT | PROT_ALL));
        e.state &= static_cast<uint8_t>(~PROT_ALL);
    }
    // Runs only when shrinking, over the elements whose buffers were not taken over by the new
    // array.
    for (int i = n; i < m; ++i) sm_ffree(w->elements[i].text);
    // The old elements need not stand together in the table: the cells of a
    // grid's columns alternate row by row. The new ones go where the first
    // stood, and a table that was interleaved is put in screen order again.
    const ElementRecord* old_first = w->elements;
    const ElementRecord* old_end = w->elements + m;
    // Tells the widget's own elements by address alone, so the comparison has to be made while the
    // old array is still allocated.
    auto is_old = [&](const ElementRecord* e) { return e >= old_first && e < old_end; };
    bool together = true;
    for (int i = 0; i < m; ++i) together = together && s->elements[first - 1 + i] == &w->elements[i];
    int at = 0;
    bool placed = false;
    // Other widgets keep their order, the new elements all go in at the first old slot, and later
    // old slots fall out. With A growing to 3, a table of A1 B1 A2 B2 becomes A1 A2 A3 B1 B2,
    // which the sort below then puts in screen order.
    for (int k = 0; k < s->element_count; ++k) {
        ElementRecord* e = s->elements[k];
        if (!is_old(e)) {
            table[at++] = e;
        } else if (!placed) {
            for (int i = 0; i < n; ++i) table[at++] = &elements[i];
            placed = true;
        }
    }
    sm_ffree(w->elements);
    w->elements = elements;
    w->element_count = static_cast<uint8_t>(n);
    sm_ffree(s->elements);
    s->elements = table;
    s->element_count = total;
    if (together) {
        // Numbered in table order; the default and cancel buttons follow their elements.
        scr_renumber_elements(s);
    } else {
        nav_elements_sort(s);
    }
    // Flagged as changed, as a move flags it: the next layout of its window
    // brings the screen's cells and order in step with the new elements.
    s->flags |= SCR_REDRAW | SCR_CHANGED;
    // Read only now, when the table has its final order and the element its new number.
    if (entered_elsewhere != nullptr) entered.field = entered_elsewhere->field_number;

    if (scrolls) {
        // The maximum is raised to n if needed, since each element must have an occurrence to
        // show.
        if (array_remake(w, n) != 0) return -1;
        fld_contents_restore(w, saved);
        // The ring keeps the occurrences still in use, at least one per element.
        if (ScrollArray* array = w->scroll; array != nullptr) {
            const int in_use = fld_occurrences_in_use(array, w);
            if (in_use != array->occurrences) scrl_ring_set_occurrences(array, in_use);
            scrl_ring_show(array);
        }
    }
    if (s->groups != nullptr && s->group_table_size > 1) {
        if (GroupMembership* member = grp_membership(w); member != nullptr) member->items = fld_max_occurrences(w);
        grp_table_rebuild(s);
    }
    if (fset_shifts(w)) fld_shift_indicators_update(w);
    mark_area(w);
    // With the cursor on element 2 showing occurrence 7, going to 10 elements puts it on element
    // 7. Going to 5 gives an index of 6, past the end, so the array is scrolled to show occurrence
    // 7 on element 5 and the cursor goes there.
    if (cursor_index != 0) {
        // The cursor stays on its occurrence: on the element that shows it
        // now, or on the last element with the array scrolled to show it there.
        int index = cursor_index;
        if (cursor_index < cursor_occurrence) index = cursor_occurrence > n ? n + 1 : cursor_occurrence;
        if (index > n) {
            if (w->scroll != nullptr) {
                ScrCurrentScope on(s);
                sm_ascroll(w->elements[n - 1].field_number, cursor_occurrence);
            }
            index = n;
        }
        s->current_element = &w->elements[index - 1];
        s->flags |= SCR_CURSOR_MOVED;
        if (entered_here) entered.field = s->current_element->field_number;
    }
    if (!pr_presentation()) tab_widget_reattach(&w->header, 1);
    return 0;
}

// Counts down from the last occurrence and stops at the first one worth keeping, so blank
// occurrences between filled ones still count. With 3 elements and 10 occurrences, of which the
// last filled is the fifth, the result is 5; if all are blank it is 3.
int fld_occurrences_in_use(ScrollArray* array, FieldRecord* w) {
    if (array == nullptr || w == nullptr) return 0;
    int k = array->occurrences;
    for (; k > w->element_count; --k) {
        ItemRef ref;
        fld_ref_init(&ref);
        bool empty = true;
        if (fld_ref_for_widget_occ(&ref, w, k, REF_OFFSCREEN) != nullptr && (ref.flags & REF_NO_VALUE) == 0) {
            const bool blank = ref.data == nullptr || std::all_of(ref.data, ref.data + ref.length, [](char c) { return c == ' '; });
            // A blank occurrence that was modified or protected by itself is kept, as dropping it
            // would lose that state.
            const bool kept = (ref.edit & EDIT_MDT) != 0 || (ref.protect & PROT_OPROTECT) != 0;
            // Text that stands for the field's null value counts as empty too, though it is not
            // blank.
            empty = !kept && (blank || fld_ref_is_null(&ref) == 1);
        }
        fld_ref_free(&ref, 0);
        if (!empty) break;
    }
    return std::max(k, static_cast<int>(w->element_count));
}

int fld_set_type(FieldRecord* w, int type) {
    if (type == w->widget_type) return 0;
    if (type < 0 || type > 255) return -1;
    pr_control(CTL_FIELD_TYPE, 1, w);
    const bool was_boxed = is_boxed(w->widget_type);
    const bool boxed = is_boxed(type);
    if (was_boxed != boxed) {
        // Keeps the room for the label constant as the mark comes or goes: a field of 10 becomes a
        // check box of 14 and goes back to 10. A boxed widget of length 4 would be left with 0 and
        // is refused.
        const int length = w->length + (boxed ? kBoxedExtra : -kBoxedExtra);
        if (length < 1 || length > kMaxCount) return -1;
        mark_area(w);
        // For a shifting widget only the width changes; its buffers follow the data length, which
        // the mark does not affect.
        if (fset_shifts(w)) {
            w->length = static_cast<uint8_t>(length);
        } else if (fld_realloc_texts(w, length) != 0) {
            return -1;
        }
    }
    w->widget_type = static_cast<uint8_t>(type);
    gw_field_grid_relayout(w);
    mark_area(w);
    return 0;
}

int fld_set_scale_end(int code, FieldRecord* w, int value) {
    const ElementRecord& head = w->elements[0];
    const int limit = code == FD_ELINE ? sm_inquire(I_MXLINES) : sm_inquire(I_MXCOLMS);
    // The end cell belongs to the track, hence the 1: a scale from column 10 to end column 29 has
    // 20 cells. An end before the start gives 0 or less and is refused.
    const int extent = value + 1 - (code == FD_ELINE ? head.line : head.column);
    if (value >= limit || extent <= 0 || extent > kMaxCount) return -1;
    if (code == FD_ELINE && extent == scale_track_lines(w)) return 0;
    pr_control(CTL_FIELD_LENGTH, 0, w);
    mark_area(w);
    if (code == FD_ELINE) {
        uint8_t params[SCALE_RECORD_LENGTH];
        // The record is changed in a local copy and stored as a whole, so its other settings are
        // kept. Its first two bytes are left out because edit_put takes the code and the length as
        // arguments of their own.
        std::memcpy(params, scale_params(w), SCALE_RECORD_LENGTH);
        params[SCALE_LINES_BYTE] = static_cast<uint8_t>(extent);
        if (edit_put(&w->header.ext, SCALE_ATTR, params + 2, SCALE_RECORD_LENGTH - 2) != 0) return -1;
    } else {
        // The track reaches the end column and the text takes its width.
        if (const ShiftRecord* shift = pr_shift_of(w); shift != nullptr) {
            // As in fld_set_length, the widget's length must match the buffers once the record is
            // gone. A track of 20 with a text of 25, set to 30, goes to 25 here and then has its
            // texts made anew at 30.
            const int data_length = shift->length;
            shift_drop(w);
            w->length = static_cast<uint8_t>(data_length);
        }
        if (extent != w->length && fld_realloc_texts(w, extent) != 0) return -1;
    }
    mark_area(w);
    return 0;
}

// ---- Checking and applying ----------------------------------------------------------------

int fld_fset_check(ItemRef* ref, int code, int value, int internal) {
    if (ref == nullptr) return -1;
    FieldRecord* w = fset_widget_of(ref);
    if (w == nullptr || w->elements == nullptr) return -1;
    // An occurrence that no element shows has no place on the screen, so it takes only its own
    // attribute and the number of elements.
    if (ref_kind(ref->kind) == REF_STORED_OCC) {
        if (code == FD_SCATTR) return 0;
        if (code != FD_ASIZE) return -1;
    }
    // Place and element count of a grid column are the grid's to decide; only internal calls may
    // set them.
    const bool not_grid = !pr_grid_column(w) || internal != 0;
    const bool positive = value >= 0;
    switch (code) {
        case FD_LINE:
        case FD_COLM: return not_grid && positive ? 0 : -1;
        case FD_LENG:
        case FD_TLENG: return positive ? 0 : -1;
        case FD_ATTR:
        case FD_SCATTR: return 0;
        case FD_ASIZE:
        case FD_HOFF:
        case FD_VOFF:
        case FD_TASIZE: return not_grid && !fset_is_scale(w) && positive ? 0 : -1;
        case FD_SHLENG: return !fset_is_scale(w) && positive ? 0 : -1;
        case FD_SHINCR:
        // fset_apply reads the shift record without a test of its own and relies on this one. The
        // codes for scrolling below rely on their test of the array in the same way.
        case FD_SHOFS: return fset_shifts(w) && positive ? 0 : -1;
        case FD_SCINCR:
        case FD_SCFLAG:
        case FD_FELT:
        case FD_SCOCC: return w->scroll != nullptr && positive ? 0 : -1;
        case FD_ELINE: return w->widget_type == WT_VSCALE && positive ? 0 : -1;
        case FD_ECOLM: return w->widget_type == WT_HSCALE && positive ? 0 : -1;
        case FD_WIDGET: return (not_grid || gw_kind_can_be_column(value)) && positive ? 0 : -1;
        default: return -1;
    }
}

namespace {

// To be called only after fld_fset_check has passed the same item and code, as it uses the shift
// record and the scrolling array without testing for null. A nonzero internal skips the dropping
// of the presentation layer's geometry.
int fset_apply(ItemRef* ref, FieldRecord* w, int code, int value, int internal) {
    auto* element = static_cast<ElementRecord*>(ref->object);
    switch (code) {
        case FD_ATTR:
            clr_element_attr_set(element, static_cast<uint32_t>(value));
            return 0;
        case FD_SCATTR:
            ref->attribute = static_cast<uint32_t>(value);
            return fld_ref_store(ref, 0) < 0 ? -1 : 0;
        case FD_SHLENG: return value == 0 ? -1 : fld_set_shift_length(w, value);
        case FD_SHINCR:
            pr_shift_of(w)->increment = static_cast<uint8_t>(std::min(value, kMaxCount));
            return 0;
        case FD_SHOFS: {
            ScrCurrentScope on(w->header.owner);
            // The caller gives the offset wanted, but sm_oshift takes a distance: from offset 4, a
            // value of 10 shifts by 6 and a value of 1 by -3.
            sm_oshift(pr_first_number(w), value - pr_shift_of(w)->offset);
            return 0;
        }
        case FD_SCINCR:
        case FD_SCFLAG: {
            ScrollArray* a = w->scroll;
            // Arrays that scroll together share the setting, so the whole ring is walked. The loop
            // ends either back at the start or at a null link, which covers an array that is in no
            // ring.
            do {
                if (code == FD_SCINCR) a->step = static_cast<uint8_t>(std::min(value, kMaxCount));
                else if (value != 0) a->flags |= SCRL_CIRCULAR;
                else a->flags &= static_cast<uint8_t>(~SCRL_CIRCULAR);
                a = a->ring_next;
            } while (a != nullptr && a != w->scroll);
            // The ring's synchronised group holds the setting for all of its
            // arrays: the screen's fix-up brings every member back into line
            // with the group, which would undo a change the group did not get.
            if (SyncGroup* group = w->scroll->sync_group; group != nullptr) {
                if (code == FD_SCINCR) group->step = w->scroll->step;
                else if (value != 0) group->flags |= SYNC_CIRCULAR;
                else group->flags &= ~SYNC_CIRCULAR;
            }
            return 0;
        }
        case FD_FELT: {
            ScrCurrentScope on(w->header.owner);
            return scrl_position_set(pr_first_number(w), value, -1) < 0 ? -1 : 0;
        }
        case FD_SCOCC: {
            ScrCurrentScope on(w->header.owner);
            return sm_sc_max(pr_first_number(w), value) < 0 ? -1 : 0;
        }
        case FD_ELINE:
        case FD_ECOLM: return fld_set_scale_end(code, w, value);
        case FD_WIDGET: return fld_set_type(w, value);
        case FD_TLENG:
            // Narrowing this way keeps the data. A field of 30 set to 10 first gets a shift record
            // with a data length of 30, so fld_set_length changes only the width; FD_LENG on the
            // same plain field would cut its texts to 10.
            if (!fset_shifts(w) && value < w->length && value > 0 && shift_make(w, w->length, 1) == nullptr) return -1;
            [[fallthrough]];
        case FD_LENG:
            if (value == 0) return -1;
            if (internal == 0) drop_addin(w, kFsetAddinWidth);
            return fld_set_length(w, value);
        case FD_TASIZE:
            // Likewise keeps the occurrences when elements are taken away: 10 elements set to 4
            // first become a scrolling array with a maximum of 10, of which 4 are then shown.
            // Other values are handled like FD_ASIZE.
            if (w->scroll == nullptr && value < w->element_count && value > 0) {
                const int flags = w->widget_type == 3 || w->widget_type == WT_LIST_BOX ? SCRL_BAR_MODE : 0;
                if (fld_scrolling_new(w, w->element_count, flags, 0) == nullptr) return -1;
            }
            [[fallthrough]];
        case FD_ASIZE:
            if (value == 0) return -1;
            if (internal == 0 && (w->widget_type == 3 || w->widget_type == WT_LIST_BOX))
                drop_addin(w, kFsetAddinHeight);
            return fld_set_elements(w, value, internal);
        case FD_LINE:
        case FD_COLM:
        case FD_HOFF:
        case FD_VOFF: {
            const int result = fld_move(w, code, value, internal);
            if (internal == 0 && code == FD_LINE) drop_addin(w, kAddinLine, kAddinLinePixels);
            if (internal == 0 && code == FD_COLM) drop_addin(w, kAddinColumn, kAddinColumnPixels);
            if (internal == 0 && (code == FD_HOFF || code == FD_VOFF)) drop_addin(w, kAddinSpacing, kAddinSpacingPixels);
            return result;
        }
        default: return -1;
    }
}

}  // namespace

int fld_fset_core(ItemRef* ref, int code, int value, int internal) {
    if (fld_fset_check(ref, code, value, internal) != 0) return -1;
    FieldRecord* w = fset_widget_of(ref);
    ScreenRecord* s = w->header.owner;
    const int result = fset_apply(ref, w, code, value, internal);
    // Internal callers are left to bring the screen in order themselves, which lets them make
    // several changes before it is done once.
    if (internal == 0 && s != nullptr) scr_fixup_structure(s);
    return result;
}

// Sets one value for code inside the program. Passing internal as 1 lifts the limits for grid
// columns and the test against the screen's size, and leaves the presentation layer's geometry in
// place.
int fld_fset_rec(FieldRecord* widget, int code, int value) {
    if (widget == nullptr || widget->elements == nullptr) return -1;
    ScreenRecord* s = widget->header.owner;
    // Opens a layout change only if none is open and closes only what it opened, so a caller can
    // put its own bracket around many of these calls.
    const bool bracket = s != nullptr && (s->flags & SCR_LAYOUT_CHANGE) == 0;
    if (bracket) grp_layout_change_begin(s);
    // The widget's first element, whatever occurrence it shows: a scrolled
    // array's occurrence 1 lies off screen and takes no geometry.
    const int first_shown = widget->scroll != nullptr ? std::max<int>(widget->scroll->first_shown, 1) : 1;
    ItemRef ref;
    fld_ref_init(&ref);
    int result = -1;
    if (fld_ref_for_widget_occ(&ref, widget, first_shown, REF_READ) != nullptr)
        result = fld_fset_core(&ref, code, value, 1);
    fld_ref_free(&ref, 0);
    if (bracket) grp_layout_change_end(s);
    return result;
}

namespace {

// Resolves an item of the current screen in read mode and applies the code.
int fset_named(const char* name, int field_number, int element, int occurrence, int code, int value) {
    ItemRef ref;
    fld_ref_init(&ref);
    int result = -1;
    if (fld_ref_resolve(&ref, name, field_number, element, occurrence, REF_READ) != nullptr)
        result = fld_fset_core(&ref, code, value, 0);
    fld_ref_free(&ref, 0);
    return result < 0 ? -1 : result;
}

// The item of an object id: a widget's occurrence (item, 0 the first) or a
// selection group.
ItemRef* ref_of_id(ItemRef* ref, int registry, ObjectId id, int item) {
    void* object = pr_id_object(registry, id);
    if (object == nullptr) return nullptr;
    // Ids can name other kinds of object, which have no item to refer to. Group items are let
    // through for the text attributes; fld_fset_check turns them down for geometry.
    const int kind = obj_header(object)->kind;
    if (kind != OBJ_KIND_WIDGET && kind != OBJ_KIND_GROUP) return nullptr;
    ScrCurrentScope on(obj_header(object)->owner);
    return fld_ref_for_object(ref, object, item, REF_READ, 0);
}

}  // namespace

int fld_fset_id(int registry, ObjectId id, int item, int code, int value) {
    ItemRef ref;
    fld_ref_init(&ref);
    int result = -1;
    if (ref_of_id(&ref, registry, id, item) != nullptr) result = fld_fset_core(&ref, code, value, 0);
    fld_ref_free(&ref, 0);
    return result < 0 ? -1 : result;
}

extern "C" int sm_fset(int field_number, int code, int value) {
    return fset_named(nullptr, field_number, 0, 0, code, value);
}
// A null name must be stopped here, because fset_named takes null to mean that the field number
// decides. The same holds for the other variants that take a name.
extern "C" int sm_n_fset(const char* name, int code, int value) {
    return name == nullptr ? -1 : fset_named(name, 0, 0, 0, code, value);
}
extern "C" int sm_e_fset(const char* name, int element, int code, int value) {
    return name == nullptr ? -1 : fset_named(name, 0, element, 0, code, value);
}
extern "C" int sm_i_fset(const char* name, int occurrence, int code, int value) {
    return name == nullptr ? -1 : fset_named(name, 0, 0, occurrence, code, value);
}
extern "C" int sm_o_fset(int field_number, int occurrence, int code, int value) {
    return fset_named(nullptr, field_number, 0, occurrence, code, value);
}

// ---- Text attributes by constant -------------------------------------------------------------

int fld_attr_set_str(ItemRef* ref, int constant, const char* text) {
    // Unlike geometry, text attributes may also be set on a selection group, so REF_GROUP is
    // accepted here besides the three kinds of widget item.
    if (ref == nullptr || constant < kAttrFirst || constant > kAttrLast) return -1;
    const int kind = ref_kind(ref->kind);
    if (kind != REF_ELEMENT && kind != REF_SHOWN_OCC && kind != REF_STORED_OCC && kind != REF_GROUP) return -1;
    const int code = constant - kAttrFirst;
    if (text == nullptr) return edit_put_item(ref, code, nullptr) < 0 ? -1 : 0;
    // Longer text is cut without an error, which keeps the record's length within one byte.
    const size_t length = std::min<size_t>(std::strlen(text), kAttrTextMax);
    std::vector<uint8_t> records;
    // The length byte counts itself, the code, the text and its terminator: "AB" is stored as 5,
    // the code, A, B and 0. The second 0 closes the run of records and is not counted.
    records.push_back(static_cast<uint8_t>(length + 3));
    records.push_back(static_cast<uint8_t>(code));
    records.insert(records.end(), text, text + length);
    records.push_back(0);
    records.push_back(0);   // end of the run
    return edit_put_item(ref, code, records.data()) < 0 ? -1 : 0;
}

namespace {

// Resolves the item with REF_WHOLE where fset_named uses REF_READ. The reference is freed whether
// or not the item was found, so each path pairs the initialisation with one release.
int attr_named(const char* name, int field_number, int element, int occurrence, int constant, const char* text) {
    ItemRef ref;
    fld_ref_init(&ref);
    int result = -1;
    if (fld_ref_resolve(&ref, name, field_number, element, occurrence, REF_WHOLE) != nullptr)
        result = fld_attr_set_str(&ref, constant, text);
    fld_ref_free(&ref, 0);
    return result;
}

}  // namespace

int fld_attr_str(int field_number, int constant, const char* text) {
    return attr_named(nullptr, field_number, 0, 0, constant, text);
}
int fld_n_attr_str(const char* name, int constant, const char* text) {
    return name == nullptr ? -1 : attr_named(name, 0, 0, 0, constant, text);
}
int fld_e_attr_str(const char* name, int element, int constant, const char* text) {
    return name == nullptr ? -1 : attr_named(name, 0, element, 0, constant, text);
}
int fld_i_attr_str(const char* name, int occurrence, int constant, const char* text) {
    return name == nullptr ? -1 : attr_named(name, 0, 0, occurrence, constant, text);
}
int fld_o_attr_str(int field_number, int occurrence, int constant, const char* text) {
    return attr_named(nullptr, field_number, 0, occurrence, constant, text);
}
// Finds the item in the same way as fld_fset_id, so item 0 means the first occurrence and an id
// that names neither a widget nor a group gives -1.
int fld_attr_str_id(int registry, ObjectId id, int item, int constant, const char* text) {
    ItemRef ref;
    fld_ref_init(&ref);
    int result = -1;
    if (ref_of_id(&ref, registry, id, item) != nullptr) result = fld_attr_set_str(&ref, constant, text);
    fld_ref_free(&ref, 0);
    return result;
}
