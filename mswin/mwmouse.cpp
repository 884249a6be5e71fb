// Mouse translation (see mwmouse.h).
#include "mswin/mwmouse.h"

#include <cstring>
#include <string>

#include "mswin/mwcombo.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwgridhost.h"
#include "mswin/mwgridproc.h"
#include "mswin/mwlistbox.h"
#include "mswin/mwmltext.h"
#include "mswin/mwtab.h"
#include "mswin/mwtext.h"
#include "mswin/mwwinmap.h"
#include "pi/pidisplay.h"
#include "pi/pievents.h"
#include "pi/piform.h"
#include "pi/pigeom.h"
#include "pi/piglobals.h"
#include "pi/pimenu.h"
#include "pi/pimouse.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"

namespace {

// The kind numbers are compared with the answer of mw_field_kind; a window without a field record
// is treated as kind 16.
constexpr int kKindList = 3;
constexpr int kKindMultiText = 4;
constexpr int kKindSingleText = 9;
constexpr int kKindCombo = 14;
constexpr int kKindGrid = 15;
constexpr int kKindTabDeck = 16;

// A double click's release is not reported.
int g_release_swallowed = 0;

// Only moves take their buttons from the key state. Presses and releases set their own button in
// the callers.
void buttons_from_keys(WPARAM keys, PiMouseReport* report) {
    report->left = (keys & MK_LBUTTON) != 0 ? 1 : 0;
    report->middle = (keys & MK_MBUTTON) != 0 ? 1 : 0;
    report->right = (keys & MK_RBUTTON) != 0 ? 1 : 0;
}

void modifiers_from_keys(WPARAM keys, PiMouseReport* report) {
    report->shift = (keys & MK_SHIFT) != 0 ? 1 : 0;
    report->control = (keys & MK_CONTROL) != 0 ? 1 : 0;
}

// PtInRect leaves out the right and bottom edges: in a client area 100 pixels wide, x = 99 is
// inside and x = 100 is outside.
bool outside_client(HWND window, int x, int y) {
    RECT client{};
    GetClientRect(window, &client);
    const POINT p{x, y};
    return PtInRect(&client, p) == 0;
}

// The position of a left release, press or move inside the widget by kind.
// False when the message is to be dropped (another window of a combo box).
// In a grid's in-place editor (a child of the grid window) the occurrence is
// the row the editor edits, the grid's current row.
void grid_row_occurrence(HWND window, PiMouseReport* report) {
    // The grid is recognised by the control id of the parent window. For another parent, or a
    // current row of 0 or less, the occurrence set by the caller stays.
    HWND grid = GetParent(window);
    if (grid == nullptr || GetDlgCtrlID(grid) != MW_GRID_CONTROL_ID) return;
    const int row = GRIDTBLGetCurrentRow(grid);
    if (row > 0) report->occurrence = row;
}

bool widget_position(FieldDriverRecord* field, int kind, HWND window, UINT message, WPARAM keys,
                     PiMouseReport* report) {
    switch (kind) {
        case kKindList: {
            const int caret = static_cast<int>(SendMessageA(window, LB_GETCARETINDEX, 0, 0));
            // The list box counts from 0 and occurrences from 1, so caret index 4 reports
            // occurrence 5, and an answer of -1 reports 0.
            report->occurrence = caret + 1;
            ElementRecord* element = mw_field_element(field);
            FieldRecord* f = element != nullptr ? element->field : nullptr;
            // A release on a checklist or radio group item posts the selection before the mouse
            // report goes out. The repeat flag is read after that post; when set, it puts back the
            // display that wc_widget_mouse cleared for a release outside the client area.
            if (message == WM_LBUTTONUP && f != nullptr &&
                (xi_field_in_checklist(f) != 0 || xi_field_in_radio_group(f) != 0)) {
                ScreenRecord* screen = pi_form_screen(report->form);
                pi_event_post_select(screen, element->field_number);
                const PiMouseState* mouse = pi_globals().mouse_state;
                if (mouse != nullptr && (mouse->flags & PI_MOUSE_REPEAT_PENDING) != 0) report->display = field->display;
            }
            // A press without Shift moves the anchor to the caret item, so that a later range
            // selection starts there. With Shift the old anchor has to survive, because the range
            // extends from it.
            if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) && (keys & MK_SHIFT) == 0 && caret >= 0) {
                SendMessageA(window, LB_SETANCHORINDEX, static_cast<WPARAM>(caret), 0);
            }
            return true;
        }
        case kKindMultiText:
        case kKindSingleText: {
            int32_t line = 0;
            // The answer is a character offset in word-wrap mode and a column otherwise; the line
            // comes back through the pointer.
            const LRESULT at = SendMessageA(window, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line));
            const bool wrapped = kind == kKindMultiText && (GetWindowLongA(window, GWL_STYLE) & ES_AUTOHSCROLL) == 0;
            if (wrapped) {
                report->column = 0;
                report->occurrence = 1;
                report->text_offset = static_cast<int32_t>(at);
            } else {
                report->column = static_cast<int32_t>(at) + 1;
                report->occurrence = line + 1;
            }
            // A grid's cell editor is a text control of one line.
            grid_row_occurrence(window, report);
            return true;
        }
        case kKindCombo: {
            // Messages of the combo box's inner windows stop here, before the caller stores the
            // tracking state or sends a report.
            if (window != field->window) return false;
            const auto* state = static_cast<const ComboState*>(field->control_data);
            HWND edit = state != nullptr ? state->edit : nullptr;
            report->column = edit != nullptr ? wc_edit_caret_char(field->display, edit) : 0;
            return true;
        }
        case kKindGrid:
            report->column = wc_edit_caret_char(field->display, window);
            grid_row_occurrence(window, report);
            return true;
        default:
            return true;
    }
}


}  // namespace

bool wc_mouse_release_pending() { return g_release_swallowed != 0; }

// Forgets a tracked press without reporting its end, unlike wc_mouse_release.
void wc_mouse_reset() {
    g_release_swallowed = 0;
    mw_tracking_set(false);
}

// Works in stages: the switch filters the message and chooses buttons and tracking state,
// widget_position adds the place, and only then is the state stored and the report sent. A null
// field stands for a tab deck's window.
void wc_widget_mouse(MwFormRecord* form, FieldDriverRecord* field, HWND window, UINT message, WPARAM keys, int x,
                     int y) {
    ElementRecord* element = field != nullptr ? mw_field_element(field) : nullptr;
    if (element != nullptr && element->field != nullptr && tab_widget_is_hidden(&element->field->header) != 0) return;
    const int kind = field != nullptr ? mw_field_kind(field) : kKindTabDeck;
    PiMouseReport report{};
    // The tracking state this message leads to; written only when the
    // message is reported (a part of a combo box other than its own window
    // counts for nothing at all).
    bool tracked = mw_tracking();
    switch (message) {
        case WM_MOUSEMOVE:
            // Moves count only as part of a tracked press, and not between a double click and its
            // release.
            if (!mw_tracking() || g_release_swallowed != 0) return;
            buttons_from_keys(keys, &report);
            if (report.left == 0 && report.middle == 0 && report.right == 0) return;
            break;
        case WM_LBUTTONUP:
            // Stands before the tracking tests so that the combo box hears of a release even when
            // no press is tracked.
            if (kind == kKindCombo && field != nullptr) wc_combo_button_up(field, window);
            if (!mw_tracking()) return;
            if (g_release_swallowed != 0) {
                // The double click's release is not reported; the press
                // stays tracked until the pump finds the button up or the
                // next press finishes it, so that the layer hears it end.
                g_release_swallowed = 0;
                return;
            }
            tracked = false;
            report.left = 0;
            break;
        case WM_LBUTTONDBLCLK:
            report.double_click = 1;
            // Falling into the press case keeps this flag set, because only a real WM_LBUTTONDOWN
            // clears it there.
            g_release_swallowed = 1;
            [[fallthrough]];
        case WM_LBUTTONDOWN:
            if (message == WM_LBUTTONDOWN) {
                g_release_swallowed = 0;
                // A grid's in-place edit counts a press as a double click while
                // the grid's double-click window is open.
                HWND parent = GetParent(window);
                if (parent != nullptr && GetDlgCtrlID(parent) == MW_GRID_CONTROL_ID &&
                    wc_grid_dblclk_pending(parent) != 0) {
                    report.double_click = 1;
                    g_release_swallowed = 1;
                }
            }
            // An earlier press may still be tracked, for instance after a double click whose
            // release was swallowed. It is ended first, so that the layer gets a release between
            // two presses.
            if (mw_tracking()) wc_mouse_release();
            tracked = true;
            report.left = 1;
            break;
        case WM_RBUTTONDOWN:
            report.right = 1;
            break;
        default:
            return;
    }
    report.form = form != nullptr ? form->form : nullptr;
    if (field != nullptr) report.display = field->display;
    modifiers_from_keys(keys, &report);
    // A release outside the widget names no display, so it does not count for that widget. Texts
    // and combo boxes keep theirs, wherever the button comes up.
    if (message == WM_LBUTTONUP && kind != kKindMultiText && kind != kKindSingleText && kind != kKindCombo &&
        outside_client(window, x, y)) {
        report.display = nullptr;
    }
    // Runs after the display is settled, because the list case may set it again.
    if (field != nullptr && !widget_position(field, kind, window, message, keys, &report)) return;
    // A tab deck's window reports the deck's current card.
    if (field == nullptr) report.other = wc_tab_current_card(window);
    // A right press goes to the popup handling alone and leaves the tracking state of the left
    // button as it was.
    if (message == WM_RBUTTONDOWN) {
        pi_mouse_popup_click(&report);
        return;
    }
    // Stored before the report, so that code run by the report already finds the new state.
    mw_tracking_set(tracked);
    pi_mouse_report(&report);
}

// Handles the mouse on the form's own window and answers 1 when the message was reported, 0 when
// it was ignored. Nothing after the switch can drop a message, so the tracking state is written at
// once.
int wc_form_mouse(HWND window, UINT message, WPARAM keys, int x, int y) {
    // The range 0x200 to 0x204 holds exactly the five messages of the switch.
    if (message < WM_MOUSEMOVE || message > WM_RBUTTONDOWN) return 0;
    PiMouseReport report{};
    report.form = wc_form_of(MW_FORM_OF_WINDOW, window);
    switch (message) {
        case WM_MOUSEMOVE:
            if (!mw_tracking() || g_release_swallowed != 0) return 0;
            buttons_from_keys(keys, &report);
            if (report.left == 0 && report.middle == 0 && report.right == 0) return 0;
            break;
        case WM_LBUTTONUP:
            if (!mw_tracking()) return 0;
            if (g_release_swallowed != 0) {
                g_release_swallowed = 0;
                return 0;
            }
            mw_tracking_set(false);
            report.left = 0;
            break;
        case WM_LBUTTONDBLCLK:
            report.double_click = 1;
            g_release_swallowed = 1;
            mw_tracking_set(true);
            report.left = 1;
            break;
        case WM_LBUTTONDOWN:
            g_release_swallowed = 0;
            if (mw_tracking()) wc_mouse_release();
            mw_tracking_set(true);
            report.left = 1;
            break;
        case WM_RBUTTONDOWN:
            report.right = 1;
            modifiers_from_keys(keys, &report);
            pi_mouse_popup_click(&report);
            return 1;
        default:
            return 0;
    }
    modifiers_from_keys(keys, &report);
    int sx = 0, sy = 0;
    mw_form_scroll_offsets(mw_form_record_of_window(window), &sx, &sy);
    // Adding the scroll offsets turns a client point into a point of the whole form: x = 30 on a
    // form scrolled by 200 pixels becomes 230. The conversion then fills in row and column.
    PiPixelCellPoint point{report.form, static_cast<int16_t>(x + sx), static_cast<int16_t>(y + sy), 0, 0};
    pi_form_pixels_to_cells(&point);
    report.row = point.row;
    report.column = point.column;
    pi_mouse_report(&report);
    return 1;
}

int wc_status_mouse(HWND status) {
    // The answer packs the mouse message into the high word and the column into the low word:
    // 0x02010005 is WM_LBUTTONDOWN at column 5.
    const LRESULT answer = SendMessageA(status, 1127, 0, 0);
    const UINT message = HIWORD(static_cast<DWORD>(answer));
    PiMouseReport report{};
    report.row = PI_MOUSE_NO_FORM_ROW;
    report.column = LOWORD(static_cast<DWORD>(answer));
    switch (message) {
        case WM_LBUTTONDOWN:
            mw_tracking_set(true);
            report.left = 1;
            break;
        case WM_LBUTTONDBLCLK:
            report.double_click = 1;
            mw_tracking_set(true);
            report.left = 1;
            break;
        case WM_LBUTTONUP:
            if (!mw_tracking()) return 0;
            mw_tracking_set(false);
            report.left = 0;
            break;
        // Other messages are still reported, with no button set and the tracking state unchanged.
        default:
            break;
    }
    pi_mouse_report(&report);
    return 1;
}

void wc_mouse_release_check() {
    // The high bit of GetKeyState is set while the button is down. When it is up, a press still
    // tracked is ended here, which covers a release that was swallowed or never arrived.
    if ((GetKeyState(VK_LBUTTON) & 0x8000) == 0) wc_mouse_release();
}

void wc_mouse_release() {
    if (!mw_tracking()) return;
    // Cleared before the report, so that a nested call returns at the test above instead of
    // reporting the end twice.
    mw_tracking_set(false);
    // A report without buttons or display tells the layer that the press is over.
    PiMouseReport report{};
    report.form = pi_form_of(10, xi_screen_current());
    pi_mouse_report(&report);
}

// Answers the caret's one-based character position, or 0 without a window. EM_GETSEL gives both
// ends of the selection but not which one holds the caret, so the caret's pixel position is
// measured against the text to decide.
int wc_edit_caret_char(PiFieldDisplay* display, HWND edit) {
    if (edit == nullptr) return 0;
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    int p = 1;
    POINT caret{};
    if (GetCaretPos(&caret)) {
        const char* text = display != nullptr && display->element != nullptr ? display->element->text : nullptr;
        const int length =
            display != nullptr && display->element != nullptr && display->element->field != nullptr
                ? display->element->field->length
                : 0;
        if (text != nullptr && length > 0) {
            HDC dc = GetDC(edit);
            FieldDriverRecord* field = mw_field_record(display);
            // The text has to be measured in the field's font, or the character found would not
            // match the caret's x. The old font goes back before the context is released.
            HGDIOBJ old = SelectObject(dc, field != nullptr ? mw_field_font(field) : GetStockObject(SYSTEM_FONT));
            p = 1 + wc_text_char_at(dc, caret.x, text, length, 0);
            SelectObject(dc, old);
            ReleaseDC(edit, dc);
        }
    }
    // With characters 2 to 6 selected, a caret measured at p = 7 gives 7, the end, and one at p =
    // 3 gives 3, the start. Without a selection both branches give the same number, so the
    // measurement does not matter.
    return p >= static_cast<int>(end) ? static_cast<int>(end) + 1 : static_cast<int>(start) + 1;
}
