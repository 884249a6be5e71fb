// List box widgets (see mwlistbox.h).
//
// The list's items are the field's occurrences, item n - 1 for occurrence n.
// While redrawing is suspended (nested, counted in iDisable) the control
// does not paint: every change only adds its rows to one pending region,
// which the outermost resumption repaints once.
#include "mswin/mwlistbox.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mswin/mwfield.h"
#include "mswin/mwwidget.h"
#include "mswin/mwwidgetsize.h"
#include "pi/pidisplay.h"
#include "pi/pioptlist.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "screens/bits.h"
#include "screens/inquire.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"
#include "sm_display.h"

namespace {

// Null for a missing record or one without list box data; the public functions take this as a
// reason to do nothing.
MwListBoxExt* ext_of(FieldDriverRecord* field) {
    return field != nullptr ? static_cast<MwListBoxExt*>(field->control_data) : nullptr;
}

// Asks the window rather than the field, so the answer follows the style that mw_list_style chose
// at creation. The two kinds of list box need different selection messages.
bool multiple_selection(HWND window) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    return (style & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0;
}


FieldRecord* listbox_field_of(FieldDriverRecord* record) {
    ElementRecord* element = mw_field_element(record);
    return element != nullptr ? element->field : nullptr;
}

ScreenRecord* listbox_screen_of(FieldDriverRecord* record) {
    FieldRecord* field = listbox_field_of(record);
    return field != nullptr ? static_cast<ScreenRecord*>(field->header.owner) : nullptr;
}

// Caches the row size and the number of whole rows, which the scrolling and invalidation
// arithmetic relies on. It must run again when the font or the window size changes.
void measure(HWND window, MwListBoxExt* ext) {
    RECT item{};
    // An empty list has no item 0 to measure, so the general item height and the client width
    // stand in.
    if (SendMessageA(window, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item)) == LB_ERR || item.bottom <= item.top) {
        const int height = static_cast<int>(SendMessageA(window, LB_GETITEMHEIGHT, 0, 0));
        RECT client{};
        GetClientRect(window, &client);
        item = RECT{0, 0, client.right, std::max(height, 1)};
    }
    ext->item_width = item.right - item.left;
    // At least 1, because the next step divides by it.
    ext->item_height = std::max(static_cast<int>(item.bottom - item.top), 1);
    RECT client{};
    GetClientRect(window, &client);
    // Whole rows only: a client height of 100 with rows of 16 gives 6, and the 4 pixels left
    // belong to a partly visible seventh row. mw_list_invalidate allows for that row with its + 1.
    ext->visible_count = client.bottom / ext->item_height;
}

void select(HWND window, int selected, int index) {
    if (multiple_selection(window)) {
        // LB_SETSEL takes the flag first and the index second, the reverse of what LB_GETSEL might
        // suggest.
        SendMessageA(window, LB_SETSEL, selected != 0 ? TRUE : FALSE, index);
        return;
    }
    // In a single selection list an item loses its selection only when another one gets it, so a
    // request to deselect is ignored.
    if (selected == 0) return;
    const int current = static_cast<int>(SendMessageA(window, LB_GETCURSEL, 0, 0));
    // Skipped when the item is already current, because LB_SETCURSEL would also scroll it into
    // view.
    if (current != index) SendMessageA(window, LB_SETCURSEL, static_cast<WPARAM>(static_cast<uint16_t>(index)), 0);
}

bool item_selected(HWND window, int index) {
    // LB_GETSEL answers a positive number for a selected item and LB_ERR, which is negative, for a
    // bad index; the latter thus counts as not selected.
    if (multiple_selection(window)) return SendMessageA(window, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
    return SendMessageA(window, LB_GETCURSEL, 0, 0) == index;
}

bool has_hscroll(FieldDriverRecord* field) { return pi_display_has_scrollbar(field->display, 1) != 0; }

}  // namespace

int mw_list_style(WidgetCreateRequest* request, void**, DWORD* style, int16_t*) {
    if (request == nullptr || style == nullptr) return 0;
    ElementRecord* element = pi_display_elem(request->display);
    FieldRecord* field = element != nullptr ? element->field : nullptr;
    // A checklist gets extended selection, a radio group neither style and so a single selection,
    // and anything else, even a display without a field, multiple selection.
    if (field != nullptr && xi_field_in_checklist(field) != 0) {
        *style |= LBS_EXTENDEDSEL;
    } else if (field == nullptr || xi_field_in_radio_group(field) == 0) {
        *style |= LBS_MULTIPLESEL;
    }
    // LBS_DISABLENOSCROLL keeps the bar in place, greyed, when there is nothing to scroll, so the
    // client area does not change with the contents.
    if (pi_display_has_scrollbar(request->display, 1) != 0) *style |= WS_HSCROLL | LBS_DISABLENOSCROLL;
    if (pi_display_has_scrollbar(request->display, 2) != 0) *style |= WS_VSCROLL | LBS_DISABLENOSCROLL;
    return 0;
}

// Rebuilds all items from the field. A non-zero first is for a window that is still empty: it sets
// the font and skips the reset.
int mw_list_fill(FieldDriverRecord* record, int first) {
    MwListBoxExt* ext = ext_of(record);
    HWND window = record != nullptr ? record->window : nullptr;
    if (ext == nullptr || window == nullptr) return 0;
    if (first != 0) {
        mw_widget_set_font(record->display, window);
    } else {
        SendMessageA(window, LB_RESETCONTENT, 0, 0);
    }
    ElementRecord* element = mw_field_element(record);
    ScreenRecord* screen = listbox_screen_of(record);
    ItemRef* ref = element != nullptr ? xi_ref_new(screen, nullptr, element->field_number, 0, 1, REF_WHOLE) : nullptr;
    const int count = element != nullptr ? xi_elem_occ_count(element) : 0;
    ext->item_count = count;
    const bool hscroll = has_hscroll(record);
    int extent = 0;
    // An item is inserted for every occurrence, blank when its data cannot be reached, so that
    // item n - 1 still stands for occurrence n.
    for (int n = 1; n <= count; ++n) {
        std::string text;
        const bool there = ref != nullptr && fld_ref_seek(ref, n, REF_READ) != nullptr;
        if (there) text = mw_trim_end(pi_elem_text(PI_TEXT_REF, ref, 0));
        // The width so far goes in and the larger one comes out, so after the loop extent is that
        // of the widest item.
        if (hscroll) extent = mw_list_item_width(record->display, text.c_str(), extent);
        SendMessageA(window, LB_INSERTSTRING, static_cast<WPARAM>(n - 1), reinterpret_cast<LPARAM>(text.c_str()));
        if (there && fld_ref_bitop(ref, BIT_TST, N_SELECTED) > 0) select(window, 1, n - 1);
    }
    SendMessageA(window, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(hscroll ? extent : 0), 0);
    // The field counts occurrences from 1 and the control from 0: first shown occurrence 5 becomes
    // top index 4. The lower limit of 0 covers an answer of 0 or less.
    const int first_shown = ref != nullptr ? fld_ref_inquire(ref, FD_FELT) : 1;
    SendMessageA(window, LB_SETTOPINDEX, static_cast<WPARAM>(std::max(first_shown - 1, 0)), 0);
    if (ref != nullptr) xi_ref_free(ref);
    // Comes after the filling, so that there is normally an item 0 whose rectangle can be
    // measured.
    measure(window, ext);
    if (ext->pending != nullptr) DeleteObject(ext->pending);
    ext->pending = nullptr;
    ext->iDisable = 0;
    return 0;
}

// A positive count inserts that many copies of the text at the position, a negative one deletes
// that many items from there. item_count keeps its old value until the end, and the sums below
// rely on that.
int mw_list_lines_changed(FieldDriverRecord* record, int position, int count, const char* text) {
    MwListBoxExt* ext = ext_of(record);
    HWND window = record != nullptr ? record->window : nullptr;
    if (ext == nullptr || window == nullptr) return 0;
    mw_list_redraw(1, record);
    bool done = false;
    std::string value;
    if (count < 0) {
        // The highest top index that still fills the window after the deletion: 20 items less 5
        // with 10 visible gives 5. A list whose top was 8 is scrolled back to 5 before the items
        // go.
        const int top = std::max(ext->item_count + count - ext->visible_count, 0);
        if (top < ext->saved_top) mw_list_set_top(record, top);
        FieldRecord* field = listbox_field_of(record);
        if (top == 0 && field != nullptr && fld_widget_num_occurs(field) == 0) {
            // Nothing holds data: the remaining items are all empty.
            SendMessageA(window, LB_RESETCONTENT, 0, 0);
            for (int i = 0; i < ext->item_count + count; ++i)
                SendMessageA(window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
            done = true;
        }
    } else {
        value = mw_trim_end(text);
    }
    if (!done) {
        const WPARAM at = static_cast<WPARAM>(std::max(position - 1, 0));
        if (count >= 0) {
            // The index can stay the same for each round, since the inserted texts are all equal;
            // when deleting, the next item moves up into the same index.
            for (int i = 0; i < count; ++i)
                SendMessageA(window, LB_INSERTSTRING, at, reinterpret_cast<LPARAM>(value.c_str()));
        } else {
            for (int i = 0; i < -count; ++i) SendMessageA(window, LB_DELETESTRING, at, 0);
        }
    }
    if (count > 0) mw_list_extent_update(record, value.c_str());
    // Covers everything from the changed row down, with the partly visible one. With top 3, 10
    // visible rows and position 6 it asks for 9 items from index 5, which are rows 2 to 10 of the
    // window. This must precede the resumption to join the pending region.
    mw_list_invalidate(window, ext, position - 1, ext->saved_top + ext->visible_count + 1 - (position - 1));
    mw_list_redraw(0, record);
    ext->item_count += count;
    return 0;
}

int mw_list_item_set(FieldDriverRecord* record, int index, const char* text) {
    MwListBoxExt* ext = ext_of(record);
    HWND window = record != nullptr ? record->window : nullptr;
    if (ext == nullptr || window == nullptr) return 0;
    // A list box has no message to replace a text, so the item is deleted and inserted again. That
    // loses its selection, which is therefore read first and put back after.
    const bool selected = item_selected(window, index);
    const std::string value = mw_trim_end(text);
    SendMessageA(window, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendMessageA(window, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(value.c_str()));
    if (selected) select(window, 1, index);
    mw_list_extent_update(record, value.c_str());
    mw_list_invalidate(window, ext, index, 1);
    return 0;
}

void mw_list_item_select(FieldDriverRecord* record, int index, int selected) {
    MwListBoxExt* ext = ext_of(record);
    HWND window = record != nullptr ? record->window : nullptr;
    if (ext == nullptr || window == nullptr) return;
    if (item_selected(window, index) == (selected != 0)) return;
    select(window, selected, index);
    // Needed only while suspended; otherwise the control repaints the item itself when its
    // selection changes.
    if (ext->pending != nullptr) mw_list_invalidate(window, ext, index, 1);
}

// The array handed out belongs to the caller until this is called again with free_it set on the
// same request.
int mw_list_selection_get(int free_it, void* request) {
    auto* r = static_cast<PiListSelection*>(request);
    if (r == nullptr) return 0;
    if (free_it != 0) {
        if (r->occurrences != nullptr) sm_ffree(r->occurrences);
        r->occurrences = nullptr;
        r->count = 0;
        return 0;
    }
    // The results are emptied first, so each early return below reports no selection rather than
    // old contents.
    r->count = 0;
    r->occurrences = nullptr;
    r->word = 0;
    FieldDriverRecord* record = mw_field_record(static_cast<PiFieldDisplay*>(r->display));
    HWND window = record != nullptr ? record->window : nullptr;
    if (window == nullptr) return 0;
    std::vector<int> items;
    if (multiple_selection(window)) {
        const int count = static_cast<int>(SendMessageA(window, LB_GETSELCOUNT, 0, 0));
        if (count > 0) {
            items.resize(static_cast<size_t>(count));
            const int got = static_cast<int>(
                SendMessageA(window, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(items.data())));
            // LB_GETSELITEMS may copy fewer items than asked for or answer LB_ERR; the clamp turns
            // -1 into 0 and keeps the unset entries out.
            items.resize(static_cast<size_t>(std::clamp(got, 0, count)));
        }
    } else {
        const int current = static_cast<int>(SendMessageA(window, LB_GETCURSEL, 0, 0));
        if (current >= 0) items.push_back(current);
    }
    if (items.empty()) return 0;
    auto* out = static_cast<int32_t*>(sm_fmalloc(items.size() * sizeof(int32_t)));
    if (out == nullptr) return 0;
    // Converts item indexes to occurrence numbers: items 0 and 3 are reported as 1 and 4.
    for (size_t i = 0; i < items.size(); ++i) out[i] = items[i] + 1;
    r->occurrences = out;
    r->count = static_cast<int32_t>(items.size());
    if (MwListBoxExt* ext = ext_of(record); ext != nullptr && ext->selection_change != 0) {
        // The change word is handed over once and then cleared, so the next query does not report
        // it again.
        r->word = ext->selection_change;
        ext->selection_change = 0;
    }
    return 0;
}

// Calls come in pairs, and only the outermost pair touches the window. A single selection list
// that holds the mouse capture is left alone in both directions.
void mw_list_redraw(int suspend, FieldDriverRecord* record) {
    MwListBoxExt* ext = ext_of(record);
    HWND window = record != nullptr ? record->window : nullptr;
    if (ext == nullptr || window == nullptr) return;
    if (GetCapture() == window && !multiple_selection(window)) return;
    if (suspend != 0) {
        if (ext->iDisable++ > 0) return;
        if (GetFocus() == window) {
            ext->saved_caret = static_cast<int>(SendMessageA(window, LB_GETCARETINDEX, 0, 0));
            // The control is told that it lost the focus so that it removes its caret mark while
            // it can still paint; the real focus does not move.
            SendMessageA(window, WM_KILLFOCUS, 0, 0);
        } else {
            ext->saved_caret = -1;
        }
        ext->pending = CreateRectRgn(0, 0, 0, 0);
        // Areas already waiting for a repaint are saved here, because the ValidateRect at the
        // resumption would otherwise discard them.
        GetUpdateRgn(window, ext->pending, FALSE);
        SendMessageA(window, WM_SETREDRAW, FALSE, 0);
        // From here on saved_top is the top index that counts; the control's own may shift as
        // items come and go.
        ext->saved_top = static_cast<int>(SendMessageA(window, LB_GETTOPINDEX, 0, 0));
        return;
    }
    // A resumption without a suspension to match does nothing.
    if (ext->iDisable <= 0) return;
    if (--ext->iDisable > 0) return;
    // Sent while redrawing is still off, so the scroll position is put right without the control
    // painting on the way.
    SendMessageA(window, LB_SETTOPINDEX, static_cast<WPARAM>(ext->saved_top), 0);
    SendMessageA(window, WM_SETREDRAW, TRUE, 0);
    // Drops whatever the control marked for repainting on its own, leaving only the pending region
    // to be repainted.
    ValidateRect(window, nullptr);
    if (ext->pending != nullptr) {
        InvalidateRgn(window, ext->pending, TRUE);
        DeleteObject(ext->pending);
        ext->pending = nullptr;
    }
    if (GetFocus() == window) {
        SendMessageA(window, WM_SETFOCUS, 0, 0);
        // The caret goes back only if the list had the focus when it was suspended; -1 marks that
        // it had not.
        if (ext->saved_caret >= 0) SendMessageA(window, LB_SETCARETINDEX, static_cast<WPARAM>(ext->saved_caret), 0);
    }
}

void mw_list_set_top(FieldDriverRecord* record, int index) {
    MwListBoxExt* ext = ext_of(record);
    HWND window = record != nullptr ? record->window : nullptr;
    if (ext == nullptr || window == nullptr) return;
    if (ext->pending == nullptr) {
        SendMessageA(window, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
        return;
    }
    if (index == ext->saved_top) return;
    // After a jump of more than a screenful no row can be reused, so the whole client area becomes
    // the pending region. The scrolling itself waits for the resumption, which applies saved_top.
    if (std::abs(index - ext->saved_top) > ext->visible_count) {
        RECT client{};
        GetClientRect(window, &client);
        SetRectRgn(ext->pending, client.left, client.top, client.right, client.bottom);
        ext->saved_top = index;
        return;
    }
    // Less than a screenful: the control scrolls its own pixels.
    const int held = ext->iDisable;
    // A count of 1 makes the next call the outermost resumption at any depth. With a depth of 3
    // the count goes 1, 0, 1 and back to 3. The suspension after the scroll saves the new top
    // index and collects the newly uncovered rows as pending.
    ext->iDisable = 1;
    mw_list_redraw(0, record);
    SendMessageA(window, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    mw_list_redraw(1, record);
    ext->iDisable = held;
}

// first is an item index, or -1 for all whole rows in view; it is turned into a row of the window
// by subtracting the top index. While suspended saved_top is used, as that is the top the repaint
// will see.
void mw_list_invalidate(HWND window, MwListBoxExt* ext, int first, int count) {
    if (window == nullptr || ext == nullptr) return;
    if (first == -1) {
        first = 0;
        count = ext->visible_count;
    } else {
        const int top = ext->pending != nullptr ? ext->saved_top
                                                : static_cast<int>(SendMessageA(window, LB_GETTOPINDEX, 0, 0));
        first -= top;
    }
    if (first < 0) {
        // Cuts off the part above the window: 5 items starting 2 rows above the top leave 3 rows
        // from row 0.
        count += first;
        if (count <= 0) return;
        first = 0;
    }
    if (first > ext->visible_count) return;
    // Stops after the partly visible last row. With rows 16 high and 10 visible, 3 items from row
    // 2 give the band from 32 to 80.
    const int end = std::min(first + count, ext->visible_count + 1);
    RECT rows{0, first * ext->item_height, ext->item_width, end * ext->item_height};
    if (IsRectEmpty(&rows)) return;
    if (ext->pending != nullptr) {
        HRGN add = CreateRectRgnIndirect(&rows);
        CombineRgn(ext->pending, ext->pending, add, RGN_OR);
        DeleteObject(add);
    } else {
        InvalidateRect(window, &rows, TRUE);
    }
}

// Gives the larger of the width passed in and the text's own, with one average character added as
// a margin. When the text cannot be measured the width passed in comes back unchanged.
int mw_list_item_width(PiFieldDisplay* display, const char* text, int width) {
    int w = 0, h = 0;
    if (mw_text_extent(display, text != nullptr ? text : "", &w, &h) != 0) return width;
    FieldDriverRecord* record = mw_field_record(display);
    TEXTMETRICA tm{};
    if (record != nullptr) wc_font_text_metrics(record, mw_field_font(record), &tm);
    return std::max(width, w + static_cast<int>(tm.tmAveCharWidth));
}

// Only ever widens the scroll range, as finding a smaller one would mean measuring all items;
// mw_list_fill does that and sets the exact width again. Lists without a horizontal scroll bar are
// skipped.
void mw_list_extent_update(FieldDriverRecord* record, const char* text) {
    if (record == nullptr || record->window == nullptr || !has_hscroll(record)) return;
    const int current = static_cast<int>(SendMessageA(record->window, LB_GETHORIZONTALEXTENT, 0, 0));
    const int wanted = mw_list_item_width(record->display, text, 0);
    if (wanted > current) SendMessageA(record->window, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(wanted), 0);
}
