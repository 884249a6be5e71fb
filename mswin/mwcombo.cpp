// Option menus and combo boxes (see mwcombo.h).
//
// The control's items are the option list's texts in order. A field value
// that is none of them is shown as an extra item 0, which a refill from the
// option list takes out again. While the list is open and nothing has been
// chosen yet, the items are left alone so the user's list does not change
// under the pointer.
#include "mswin/mwcombo.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/textutil.h"
#include "mswin/mwcontext.h"
#include "mswin/mwcontrol.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwole.h"
#include "mswin/mwservices.h"
#include "mswin/mwwidget.h"
#include "pi/pidisplay.h"
#include "pi/piform.h"
#include "pi/pioptlist.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "screens/screenrec.h"

namespace {

// The option-menu text's working buffer holds 259 characters and the NUL.
constexpr size_t kOptionTextMax = 259;
// Characters of the edit part read back (a buffer of 255).
constexpr int kEditTextMax = 254;

// The cast is right only for a field whose control data is a ComboState, so callers must know the
// kind first. A null field and a field without control data both give null, which leaves callers a
// single test.
ComboState* combo_state_of(FieldDriverRecord* field) {
    return field != nullptr ? static_cast<ComboState*>(field->control_data) : nullptr;
}

bool dropped(HWND window) { return window != nullptr && SendMessageA(window, CB_GETDROPPEDSTATE, 0, 0) != 0; }

// The element's text with trailing blanks removed (all blanks: empty).
std::string element_text(FieldDriverRecord* field) {
    ElementRecord* element = mw_field_element(field);
    if (element == nullptr) return {};
    return mw_trim_end(pi_elem_text(PI_TEXT_ELEMENT, element, 0));
}

// A drop-down combo's window height includes its list, so sizing the window sizes the list. An
// open list is left at its size. SetWindowPos sets both dimensions, so the present width is read
// and passed back.
void fit_height(FieldDriverRecord* field, int rows) {
    HWND window = field->window;
    if (window == nullptr || dropped(window)) return;
    RECT r{};
    GetWindowRect(window, &r);
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, wc_combo_height_for_rows(field, rows),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Puts the text in as item 0 and selects it.
void extra_item_set(FieldDriverRecord* field, ComboState* state, const char* text) {
    HWND window = field->window;
    if (window == nullptr || dropped(window)) return;
    // With the flag set, item 0 is the earlier extra text and goes first, so there is at most one
    // extra item. Items A, B with X shown become X, A, B; showing Y next deletes X and gives Y, A,
    // B.
    if ((state->flags & MW_COMBO_EXTRA_ITEM) != 0) {
        SendMessageA(window, CB_DELETESTRING, 0, 0);
    } else {
        state->flags |= MW_COMBO_EXTRA_ITEM;
    }
    SendMessageA(window, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(window, CB_SETCURSEL, 0, 0);
    // item_count leaves the extra item out, so the list needs one row more. A fixed row count from
    // the option list is not touched.
    if (state->rows == 0) fit_height(field, state->item_count + 1);
}

void extra_item_remove(FieldDriverRecord* field, ComboState* state) {
    HWND window = field->window;
    if ((state->flags & MW_COMBO_EXTRA_ITEM) == 0 || window == nullptr) return;
    // When the extra item is the only one it stays, with its flag, so the control still shows the
    // value.
    if (SendMessageA(window, CB_GETCOUNT, 0, 0) < 2) return;
    // Deleting item 0 moves the options back down, so that an item's index is its place in the
    // option list again.
    SendMessageA(window, CB_DELETESTRING, 0, 0);
    state->flags &= ~MW_COMBO_EXTRA_ITEM;
    if (state->rows == 0) fit_height(field, state->item_count);
}

// Selects the item whose text equals the text exactly (case included); the
// CB_SETCURSEL answer, or -1 when there is none.
int select_exact(HWND window, const char* text) {
    // CB_FINDSTRINGEXACT ignores case and searches from the item after the given index; -1 starts
    // it at item 0.
    int previous = -1;
    for (;;) {
        const int found = static_cast<int>(
            SendMessageA(window, CB_FINDSTRINGEXACT, static_cast<WPARAM>(previous), reinterpret_cast<LPARAM>(text)));
        // The search wraps at the end of the list, so an index that does not grow means every
        // candidate has been seen. With items "yes" and "YES", the text "Yes" finds 0, then 1,
        // then 0 again, and the answer is -1; without this test the loop would not end.
        if (found < 0 || found <= previous) return -1;
        const LRESULT length = SendMessageA(window, CB_GETLBTEXTLEN, static_cast<WPARAM>(found), 0);
        if (length >= 0) {
            // CB_GETLBTEXT writes a closing NUL as well, hence the extra character. The string is
            // then cut at the NUL, so that the comparison sees the text alone.
            std::string item(static_cast<size_t>(length) + 1, '\0');
            SendMessageA(window, CB_GETLBTEXT, static_cast<WPARAM>(found), reinterpret_cast<LPARAM>(item.data()));
            item.resize(std::strlen(item.c_str()));
            if (item == text) return static_cast<int>(SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(found), 0));
        }
        previous = found;
    }
}

// The option-menu's text: selected when it is an item, else the extra item.
void optmenu_show(FieldDriverRecord* field, ComboState* state, const char* text) {
    // An extra item that already holds this text is found like any other item and simply selected
    // again.
    if (select_exact(field->window, text) < 0) extra_item_set(field, state, text);
}

// Only the first n characters are compared, so the length test is what keeps a longer name that
// merely starts with the wanted one from matching.
bool combo_class_is(const char* name, const char* wanted) {
    const size_t n = std::strlen(wanted);
    return std::strlen(name) == n && txt_strnicmp(name, wanted, static_cast<int>(n)) == 0;
}

}  // namespace

// The first call clears the state, subclasses the edit part and sets the font. Every call then
// refills the items and shows the element's value, as a selection, as edit text or as the extra
// item.
int wc_combo_setup(FieldDriverRecord* field, int first) {
    ComboState* state = combo_state_of(field);
    HWND window = field != nullptr ? field->window : nullptr;
    if (state == nullptr || window == nullptr) return 0;
    // The edit part may be subclassed only once: a second time the procedure read back would be
    // mw_child_control_proc itself, which would then call itself without end.
    if (first != 0) {
        *state = ComboState{};
        // The low two style bits hold the combo type, and only CBS_DROPDOWNLIST has no edit child.
        // An option menu thus keeps a null edit, and the other functions tell the two kinds apart
        // by that.
        if ((static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & 0x3) != CBS_DROPDOWNLIST) {
            HWND edit = nullptr;
            EnumChildWindows(window, mw_find_edit_child, reinterpret_cast<LPARAM>(&edit));
            if (edit != nullptr) {
                state->edit = edit;
                state->edit_proc = reinterpret_cast<WNDPROC>(
                    SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mw_child_control_proc)));
                // Text can be dropped on the edit part, as on a text
                // widget, unless the screen is being edited.
                if (xi_screen_in_edit_mode(pi_form_screen(pi_form_of(2, field->display))) == 0)
                    wc_drop_target_register(edit);
            }
        }
        mw_widget_set_font(field->display, window);
    }
    // The fill comes before the selection because it empties the control and would take the
    // selection with it.
    wc_combo_items_fill(field, 0);
    const std::string text = element_text(field);
    int selected = -1;
    // When the items stand for occurrences, the position decides and not the text: occurrence 1 is
    // item 0. Without an element the index is -1, which clears the selection and answers -1, so
    // the extra item is put in below.
    if (pi_display_items_are_occurrences(field->display) != 0) {
        ElementRecord* element = mw_field_element(field);
        const int occurrence = element != nullptr ? xi_elem_occurrence(element) : 0;
        selected = static_cast<int>(SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(occurrence - 1), 0));
    } else if (state->edit != nullptr) {
        // The edit part can show any text, so no matching item is needed; 0 only keeps the extra
        // item out.
        SetWindowTextA(window, text.c_str());
        selected = 0;
    } else {
        selected = select_exact(window, text.c_str());
    }
    if (selected < 0) extra_item_set(field, state, text.c_str());
    return 0;
}

// With an option list the control is emptied and filled anew, and what it showed is restored.
// Without one its items stay, and only the extra item may be taken out, when drop_extra asks for
// it.
int wc_combo_items_fill(FieldDriverRecord* field, int drop_extra) {
    ComboState* state = combo_state_of(field);
    if (state == nullptr || field->window == nullptr) return 0;
    HWND window = field->window;
    if (dropped(window) && pi_optmnu_is_selection_done(field->display) == 0) return state->item_count;
    PiArray* array = field->display != nullptr ? field->display->array : nullptr;
    OptionListIter* iter = array != nullptr ? pi_optmnu_items_begin(array, 0) : nullptr;
    if (iter != nullptr) {
        state->rows = xi_optlist_rows(iter);
        // Emptying the control empties its edit part or selection too: what
        // it showed is put back after the refill.
        char shown[kEditTextMax + 1] = {};
        if (state->edit != nullptr) GetWindowTextA(state->edit, shown, sizeof shown);
        // This must be asked before the reset, which clears the selection. A control that had
        // nothing selected is left that way after the refill.
        const bool had_selection = SendMessageA(window, CB_GETCURSEL, 0, 0) >= 0;
        SendMessageA(window, CB_RESETCONTENT, 0, 0);
        int count = 0;
        // CB_INSERTSTRING puts each text at the given index and does not sort, so item indexes
        // follow the option list's order. Selecting by index or by occurrence depends on that.
        for (const char* text = xi_optlist_next(iter); text != nullptr; text = xi_optlist_next(iter)) {
            SendMessageA(window, CB_INSERTSTRING, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(text));
            ++count;
        }
        state->item_count = count;
        // The reset removed the extra item with the rest. If the flag stayed, the next
        // extra_item_set would delete the first real option.
        state->flags &= ~MW_COMBO_EXTRA_ITEM;
        fit_height(field, state->rows != 0 ? state->rows : state->item_count);
        if (state->edit != nullptr) {
            SetWindowTextA(state->edit, shown);
        } else if (had_selection && pi_display_items_are_occurrences(field->display) == 0) {
            // A value that is missing from the new options comes back as the extra item, which
            // sets the flag again.
            optmenu_show(field, state, element_text(field).c_str());
        }
    } else {
        if (drop_extra != 0) extra_item_remove(field, state);
        ElementRecord* element = mw_field_element(field);
        if (element == nullptr || xi_elem_optlist_is_empty(element) == 0) state->item_count = 0;
    }
    return state->item_count;
}

// The row beyond rows is for the closed part of the control. With a text height of 16, a border of
// 1 and a margin of 8, 5 rows give 6 * 16 + 2 + 8 = 106.
int wc_combo_height_for_rows(FieldDriverRecord* field, int rows) {
    if (field == nullptr) return 0;
    TEXTMETRICA tm{};
    wc_font_text_metrics(field, mw_field_font(field), &tm);
    const MwTextMetrics* metrics = mw_context().text_metrics;
    const int margin = metrics != nullptr ? metrics->margin_y : 8;
    int height = (rows + 1) * tm.tmHeight + 2 * GetSystemMetrics(SM_CYBORDER) + margin;
    int monitor_width = 0, monitor_height = 0;
    wc_monitor_size(field->window, &monitor_width, &monitor_height);
    // The height is held to half the monitor less one text line: on a monitor 600 high with text
    // height 16 the limit is 300 - 16 = 284. A monitor height of 0 sets no limit.
    if (monitor_height > 0) height = std::min(height, monitor_height / 2 - static_cast<int>(tm.tmHeight));
    return height;
}

int wc_combo_dropdown_show(int show, PiFieldDisplay* display) {
    FieldDriverRecord* field = mw_field_record(display);
    if (field != nullptr && field->window != nullptr)
        SendMessageA(field->window, CB_SHOWDROPDOWN, show != 0 ? TRUE : FALSE, 0);
    return 1;
}

int wc_combo_select(int index, PiFieldDisplay* display) {
    FieldDriverRecord* field = mw_field_record(display);
    if (field == nullptr || field->window == nullptr) return 0;
    SendMessageA(field->window, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ComboState* state = combo_state_of(field);
    // Selecting an item copies its text into the edit part, so the element's own text is written
    // back over it.
    if (state != nullptr && state->edit != nullptr) SetWindowTextA(field->window, element_text(field).c_str());
    return 0;
}

void wc_optmenu_text_set(FieldDriverRecord* field, const char* text) {
    ComboState* state = combo_state_of(field);
    if (state == nullptr || field->window == nullptr) return;
    // A longer text is cut to what the working buffer holds.
    std::string value = mw_trim_end(text);
    if (value.size() > kOptionTextMax) value.resize(kOptionTextMax);
    // The refill goes first because it may select the element's text again; the text asked for is
    // shown last and so wins.
    wc_combo_items_fill(field, 0);
    optmenu_show(field, state, value.c_str());
}

// Only the part that differs is replaced, so the user's caret and selection can be kept. An open
// list stops the update altogether.
void wc_combo_edit_text_set(FieldDriverRecord* field, const char* text) {
    ComboState* state = combo_state_of(field);
    if (state == nullptr || field->window == nullptr || dropped(field->window)) return;
    HWND edit = state->edit != nullptr ? state->edit : field->window;
    std::string t = mw_trim_end(text);
    char buffer[kEditTextMax + 1] = {};
    GetWindowTextA(edit, buffer, sizeof buffer);
    const std::string o = buffer;
    size_t k = 0;
    while (k < t.size() && k < o.size() && t[k] == o[k]) ++k;
    std::string rest = t.substr(k);
    size_t end = o.size();
    const size_t old_rest = end - k;
    if (rest.size() > old_rest) {
        while (rest.size() > old_rest && rest.back() == ' ') rest.pop_back();
    }
    // When both remainders are equally long, their common tail is dropped too. Changing "hello
    // world" to "hexlo world" gives k = 2 and rest "xlo world", which shrinks to "x" with end = 3,
    // so one character is replaced.
    if (rest.size() == end - k) {
        while (!rest.empty() && end > k && rest.back() == o[end - 1]) {
            rest.pop_back();
            --end;
        }
    }
    // Equal texts send nothing to the control. An empty rest with k below end still goes on, as it
    // deletes the old tail: "abc" to "ab" replaces 2 to 3 with nothing.
    if (rest.empty() && k == end) return;
    // EM_REPLACESEL works on the selection and leaves the caret behind the new text, so the user's
    // selection is saved here and set again afterwards.
    DWORD start = 0, stop = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&stop));
    SendMessageA(edit, EM_SETSEL, k, end);
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(rest.c_str()));
    SendMessageA(edit, EM_SETSEL, start, stop);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

// Acts only on a release over the control itself while its list is open, and puts the selection
// back on the item equal to the element's value. Without such an item the selection stays.
void wc_combo_button_up(FieldDriverRecord* field, HWND window) {
    if (field == nullptr || window != field->window || !dropped(window)) return;
    select_exact(window, element_text(field).c_str());
}

// An Edit window is passed over, since it may be a combo box's edit part; any other class ends the
// walk. stop itself is not examined, so a press on a combo box does not close its own list.
int wc_combo_dropdown_close_focused(HWND stop) {
    for (HWND w = GetFocus(); w != nullptr && w != stop; w = GetParent(w)) {
        char name[16] = {};
        GetClassNameA(w, name, sizeof name);
        if (combo_class_is(name, "ComboBox")) {
            SendMessageA(w, CB_SHOWDROPDOWN, FALSE, 0);
            return 1;
        }
        if (!combo_class_is(name, "Edit")) return 0;
    }
    return 0;
}

FieldDriverRecord* wc_combo_of_edit(HWND window) {
    FieldDriverRecord* parent = window != nullptr ? mw_field_record_of_window(GetParent(window)) : nullptr;
    // The kind is tested before the cast because other kinds keep other types in control_data.
    // Comparing with state->edit then rules out other children of the combo box.
    const ComboState* state = mw_field_kind(parent) == 14 ? combo_state_of(parent) : nullptr;
    return state != nullptr && state->edit == window ? parent : nullptr;
}
