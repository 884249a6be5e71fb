// Subclassed control procedures.
#include "mswin/mwcontrol.h"

#include <algorithm>

#include "interaction/mouse.h"
#include "interaction/wordwrap.h"
#include "mswin/mwbutton.h"
#include "mswin/mwcolors.h"
#include "mswin/mwcombo.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwgridglue.h"
#include "mswin/mwgridhost.h"
#include "mswin/mwhelp.h"
#include "mswin/mwlabel.h"
#include "mswin/mwmenu.h"
#include "mswin/mwmltext.h"
#include "mswin/mwmouse.h"
#include "mswin/mwole.h"
#include "mswin/mwpalette.h"
#include "mswin/mwpicture.h"
#include "mswin/mwservices.h"
#include "mswin/mwtextwidget.h"
#include "mswin/mwtooltip.h"
#include "mswin/mwwidget.h"
#include "mswin/mwwinmap.h"
#include "mswin/mwwrap.h"
#include "pi/piarray.h"
#include "pi/pidisplay.h"
#include "pi/pievents.h"
#include "pi/piglobals.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_screen.h"

namespace {

// The identifier of grid windows among a form's children.
constexpr int kGridId = -3;

// The window that last lost the focus with a non-empty selection.
HWND g_selection_window = nullptr;

// A saved procedure has to be called through CallWindowProcA, because the value Windows returned
// for it may be a handle and not a plain address. Without one the default handling applies.
LRESULT call_saved(WNDPROC saved, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return saved != nullptr ? CallWindowProcA(saved, window, message, wparam, lparam)
                            : DefWindowProcA(window, message, wparam, lparam);
}

HWND form_window_of(HWND window) { return mw_widget_form_window(window); }

ScreenRecord* control_screen_of(MwFormRecord* form) {
    return form != nullptr ? wc_screen_of(MW_FORM_OF_RECORD, form) : nullptr;
}

// Takes the selection away from a window that no longer has the focus. Kind 14 is addressed by the
// combo box's own window, not its edit part, which is why selection_owner picks the window that is
// remembered.
void selection_clear(HWND window) {
    const int kind = mw_field_kind(mw_field_record_of_window(window));
    switch (kind) {
        case 4:
            SendMessageA(window, MT_SET_ANCHOR, 0, 0);
            SendMessageA(window, MT_SET_CARET, 0, 0);
            break;
        case 9: SendMessageA(window, EM_SETSEL, 0, 0); break;
        case 14: SendMessageA(window, CB_SETEDITSEL, 0, 0); break;
        default: break;  // a grid cell editor's selection stays
    }
}

bool selection_not_empty(int kind, HWND window) {
    switch (kind) {
        case 4: {
            int32_t anchor_line = 0, caret_line = 0;
            const LRESULT anchor = SendMessageA(window, MT_GET_ANCHOR, 0, reinterpret_cast<LPARAM>(&anchor_line));
            const LRESULT caret = SendMessageA(window, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&caret_line));
            // A selection may start and end in the same column of different lines, so the lines
            // are compared as well as the columns.
            return anchor != caret || anchor_line != caret_line;
        }
        case 9:
        case 15: {
            DWORD start = 0, end = 0;
            SendMessageA(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            return start != end;
        }
        case 14: {
            // The answer packs the start in the low word and the end in the high word: 0x00050002
            // is a selection from 2 to 5, 0x00030003 only a caret at 3. An error answer of -1 has
            // equal words and counts as empty.
            const auto both = static_cast<DWORD>(SendMessageA(window, CB_GETEDITSEL, 0, 0));
            return both != 0 && LOWORD(both) != HIWORD(both);
        }
        default: return false;
    }
}

// The window that answers for a widget's selection: a combo box for its
// edit part, which holds the focus; the window itself for other kinds.
HWND selection_owner(int kind, const FieldDriverRecord* record, HWND window) {
    return kind == 14 && record->window != nullptr ? record->window : window;
}

// The value a vertical scroll changes: a list box's top index, a multi-line
// text's first visible occurrence; -1 for other kinds.
int vertical_value(int kind, FieldDriverRecord* record, HWND window) {
    if (kind == 3) return static_cast<int>(SendMessageA(window, LB_GETTOPINDEX, 0, 0));
    if (kind == 4) return mw_multi_first_occurrence(record);
    return -1;
}

// After a wheel turn or the end of a bar drag on a word-wrapped text that is
// the current field: the caret is brought into the visible lines and the
// screen manager told where it now stands.
void wrapped_caret_into_view(FieldDriverRecord* record, HWND window, MwFormRecord* form) {
    ElementRecord* current = xi_screen_cur_elem();
    ElementRecord* element = mw_field_element(record);
    if (current == nullptr || element == nullptr) return;
    int offset = ww_cursor_offset(current);
    // The offset counts characters from the start of the text, and the control turns it into a
    // line as wrapped at its present width.
    const auto line = static_cast<int>(SendMessageA(window, EM_LINEFROMCHAR, static_cast<WPARAM>(offset), 0));
    const MultiTextRecord* text = wc_mltext_record(window);
    if (text == nullptr) return;
    const int first = text->first_line;
    const int last = first + std::max(text->visible_lines, 1) - 1;
    int delta = 0;
    if (line < first) delta = first - line;
    else if (line > last) delta = last - line;
    if (delta != 0) mw_wrap_offset_lines_away_of(window, 0, delta, offset, &offset);
    // The field counts the lines of its text from 1: the line is the occurrence.
    int occurrence = 0, column = 0;
    // A nonzero answer means the offset was not turned into a place in the field, and then no
    // event is posted.
    if (xi_elem_wrap_locate(element, offset, &occurrence, &column) != 0) return;
    pi_event_post_gofield(control_screen_of(form), pi_display_field_number(record->display), occurrence, column);
}

// The control's screen must be the current one and have a current field with a positive number.
// Both numbers go through sm_base_fldno before they are compared.
bool is_current_field(FieldDriverRecord* record, MwFormRecord* form) {
    ScreenRecord* screen = control_screen_of(form);
    if (screen == nullptr || screen != xi_screen_current()) return false;
    const int current = xi_screen_cur_field(screen);
    return current > 0 && sm_base_fldno(current) == sm_base_fldno(pi_display_field_number(record->display));
}

// The mouse messages a widget passes on to the mouse translation.
LRESULT mouse_message(WNDPROC saved, MwFormRecord* form, FieldDriverRecord* record, HWND window, UINT message,
                      WPARAM wparam, LPARAM lparam) {
    const int kind = mw_field_kind(record);
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
        // A press first closes an open drop-down; when none was open, a left
        // click on a combo box is offered to the drag start, which consumes
        // it when a drag took place.
        if (wc_combo_dropdown_close_focused(window) == 0 && message == WM_LBUTTONDOWN && kind == 14 &&
            wc_drag_start(window, lparam) == 0)
            return 0;
    }
    // The coordinates are signed 16-bit values and can be negative while the mouse is captured:
    // the word 0xFFFB is -5, and without the cast it would be 65531.
    const int x = static_cast<int16_t>(LOWORD(lparam));
    const int y = static_cast<int16_t>(HIWORD(lparam));
    const bool help = mouse_help_mode() != 0;
    // A checklist field whose element is not active swallows the message, so neither the native
    // control nor the mouse translation sees it. Help mode and right presses skip this test and go
    // on to be reported.
    if (!help && message != WM_RBUTTONDOWN) {
        ElementRecord* element = mw_field_element(record);
        if (element != nullptr && xi_field_in_checklist(xi_elem_field(element)) != 0 && xi_elem_is_active(element) == 0)
            return 0;
    }
    // For kind 5 a left press is reported before the native procedure runs; for every other
    // message and kind the native procedure goes first.
    const bool before = message == WM_LBUTTONDOWN && kind == 5;
    if (before) wc_widget_mouse(form, record, window, message, wparam, x, y);
    // In help mode the native control does not get the message, so a click asks for help without
    // operating the widget.
    if (!help) call_saved(saved, window, message, wparam, lparam);
    if (!before) {
        // A combo box's edit part reports the mouse as the combo box itself
        // (the report's column is the edit's caret), so a click there makes
        // the combo box the current field as a click on a text widget does.
        if (kind == 14 && window != record->window && GetParent(window) == record->window) {
            // The point is relative to the edit part and must be made relative to the combo box:
            // with the edit part at 3, 3 inside it, 10, 5 becomes 13, 8.
            POINT at{x, y};
            MapWindowPoints(window, record->window, &at, 1);
            wc_widget_mouse(form, record, record->window, message, wparam, at.x, at.y);
        } else {
            wc_widget_mouse(form, record, window, message, wparam, x, y);
        }
    }
    return 0;
}

// What the monitor callback needs, handed over through its LPARAM. It lives on the stack of
// paint_picture, so the pointer must not be kept after that returns.
struct PicturePaint {
    HWND window;
    PictureRecord* picture;
};

// The monitor's rectangle is not used: the picture is laid out over the whole client area each
// time, so that its parts fit together across monitors. TRUE lets the enumeration go on to the
// next monitor.
BOOL CALLBACK paint_picture_on(HMONITOR, HDC dc, RECT*, LPARAM data) {
    const auto* p = reinterpret_cast<const PicturePaint*>(data);
    RECT client{};
    GetClientRect(p->window, &client);
    HPALETTE old = wc_palette_select(dc);
    wc_picture_draw(dc, p->window, &client, p->picture);
    // The earlier palette goes back into the device context before it is given up.
    if (old != nullptr) SelectPalette(dc, old, TRUE);
    return TRUE;
}

// The picture stretched over the client area, monitor by monitor when the
// driver paints per monitor, in the application palette.
void paint_picture(HWND window, PictureRecord* picture) {
    PAINTSTRUCT paint{};
    // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
    BeginPaint(window, &paint);
    PicturePaint data{window, picture};
    wc_paint_per_monitor(&paint, paint_picture_on, reinterpret_cast<LPARAM>(&data));
    EndPaint(window, &paint);
}

}  // namespace

// A grid's cell editor is a child of the grid, not of the form, so the grid is stepped over. A
// window without a parent gives null.
HWND mw_widget_form_window(HWND window) {
    HWND parent = GetParent(window);
    if (parent != nullptr && GetDlgCtrlID(parent) == kGridId) parent = GetParent(parent);
    return parent;
}

HWND mw_selection_window() { return g_selection_window; }

// The field record hangs on the window as property 0. Before it is set, and once WM_NCDESTROY has
// removed it, messages get the default handling.
LRESULT CALLBACK mw_control_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* record = static_cast<FieldDriverRecord*>(mw_window_prop_get(window, 0));
    if (record == nullptr) return DefWindowProcA(window, message, wparam, lparam);
    MwFormRecord* form = mw_form_record_of_window(form_window_of(window));
    return mw_control_message(record->native_proc, form, record, window, message, wparam, lparam);
}

// Serves two sorts of window. A grid's cell editor carries the record itself and has its old
// procedure kept by the grid; the edit part of a combo box or slider uses its parent's record, and
// its old procedure is in the parent's control data.
LRESULT CALLBACK mw_child_control_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    HWND parent = GetParent(window);
    const bool in_grid = parent != nullptr && GetDlgCtrlID(parent) == kGridId;
    auto* record = static_cast<FieldDriverRecord*>(mw_window_prop_get(in_grid ? window : parent, 0));
    WNDPROC saved = nullptr;
    if (in_grid) {
        saved = wc_grid_editor_old_proc(window);
    } else if (record != nullptr && record->control_data != nullptr) {
        // The kind tells which type control_data points to, so it must be checked before either
        // cast.
        const int kind = mw_field_kind(record);
        if (kind == 14) saved = static_cast<ComboState*>(record->control_data)->edit_proc;
        if (kind == 8) saved = static_cast<MwSliderExt*>(record->control_data)->edit_proc;
    }
    if (saved == nullptr) return DefWindowProcA(window, message, wparam, lparam);
    // Without a record there is no field to report to, but the control must still work, so its own
    // procedure gets the message directly.
    if (record == nullptr) return CallWindowProcA(saved, window, message, wparam, lparam);
    MwFormRecord* form = mw_form_record_of_window(form_window_of(in_grid ? window : parent));
    return mw_control_message(saved, form, record, window, message, wparam, lparam);
}

LRESULT CALLBACK mw_label_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* label = static_cast<MwLabelRecord*>(mw_window_prop_get(window, 0));
    if (label == nullptr) return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
        case WM_PAINT:
            // While painting is held the area is not marked as painted, so the label still has its
            // paint pending when the hold ends.
            if (xi_screen_paint_held(control_screen_of(label->form)) != 0) return 0;
            if (label->picture != nullptr) {
                paint_picture(window, label->picture);
                return 0;
            }
            break;
        case WM_NOTIFY:
            if (wc_tooltip_notify(window, reinterpret_cast<NMHDR*>(lparam)) != 0) return 1;
            break;
        // A plain static control answers HTTRANSPARENT, which would send the mouse to the window
        // behind. HTCLIENT brings the mouse messages, and with them WM_SETCURSOR, to the label.
        case WM_NCHITTEST: return HTCLIENT;
        default: break;
    }
    const LRESULT result = call_saved(label->old_proc, window, message, wparam, lparam);
    return mw_form_cursor_apply(result, message, label->form);
}

// The common path of both control procedures. saved is the native procedure to hand on to, and
// window may be an edit part while record belongs to its parent, so record->window and window can
// differ.
LRESULT mw_control_message(WNDPROC saved, MwFormRecord* form, FieldDriverRecord* record, HWND window, UINT message,
                           WPARAM wparam, LPARAM lparam) {
    const int kind = mw_field_kind(record);
    if (kind == 3 || kind == 4) {
        ElementRecord* element = mw_field_element(record);
        if (element != nullptr && element->field != nullptr &&
            (element->field->widget_flags & WIDGET_TOOLTIP_REGISTERED) != 0)
            wc_tooltip_relay_mouse(window, message, wparam, lparam);
    }
    switch (message) {
        case WM_SETFOCUS: {
            // The source of a running drag keeps its selection (a move takes
            // the dragged text out of it after the drop) until the next
            // change of focus.
            if (g_selection_window != nullptr && g_selection_window == mw_context().drag_source)
                return call_saved(saved, window, message, wparam, lparam);
            // Comparing owners, not windows, keeps a combo box's selection when the focus returns
            // to its edit part. IsWindow guards against a remembered window that has been
            // destroyed since.
            const HWND owner = selection_owner(kind, record, window);
            if (g_selection_window != nullptr && g_selection_window != owner && IsWindow(g_selection_window))
                selection_clear(g_selection_window);
            g_selection_window = nullptr;
            return call_saved(saved, window, message, wparam, lparam);
        }
        case WM_KILLFOCUS: {
            const HWND owner = selection_owner(kind, record, window);
            // The selection is read before the native procedure handles the loss of focus. It is
            // not cleared here but by the next WM_SETFOCUS, so until then mw_selection_window can
            // name its holder.
            g_selection_window = selection_not_empty(kind, owner) ? owner : nullptr;
            return call_saved(saved, window, message, wparam, lparam);
        }
        case WM_PAINT:
            if (kind == 2 && record->control_data != nullptr) {
                const auto* state = static_cast<const ButtonDrawState*>(record->control_data);
                // The picture in shown has precedence over the first one of the set; a button with
                // neither is painted by its native procedure.
                PictureRecord* picture = state->shown != nullptr ? state->shown : state->pictures[0];
                if (picture != nullptr) {
                    paint_picture(window, picture);
                    return 0;
                }
            }
            if (kind == 13 && record->control_data != nullptr)
                return mw_drawing_area_paint(static_cast<MwDrawingArea*>(record->control_data));
            return call_saved(saved, window, message, wparam, lparam);
        case WM_ERASEBKGND:
            // BS_OWNERDRAW is made of several bits that other button styles share, so the whole
            // value is compared: BS_AUTOCHECKBOX, 0x3, has two of the bits of 0xB and must not
            // match.
            if ((GetWindowLongPtrA(window, GWL_STYLE) & BS_OWNERDRAW) == BS_OWNERDRAW) return 0;
            return call_saved(saved, window, message, wparam, lparam);
        case WM_NOTIFY:
            if (wc_tooltip_notify(window, reinterpret_cast<NMHDR*>(lparam)) != 0) return 1;
            return call_saved(saved, window, message, wparam, lparam);
        // This message carries screen coordinates, unlike the mouse messages, so they are
        // converted before being reported as a right press. The native procedure is left out,
        // which keeps an edit control's own menu from opening.
        case WM_CONTEXTMENU: {
            POINT at{static_cast<int16_t>(LOWORD(lparam)), static_cast<int16_t>(HIWORD(lparam))};
            ScreenToClient(window, &at);
            wc_widget_mouse(form, record, window, WM_RBUTTONDOWN, MK_RBUTTON, at.x, at.y);
            return 0;
        }
        case WM_NCHITTEST: {
            // A widget on a card that is not shown lets the mouse through.
            ElementRecord* element = mw_field_element(record);
            if (element != nullptr && element->field != nullptr && tab_widget_is_hidden(&element->field->header) != 0)
                return HTTRANSPARENT;
            mw_hover_window_set(window);
            const LRESULT hit = call_saved(saved, window, message, wparam, lparam);
            // Controls such as group boxes let the mouse through by themselves; turning that into
            // HTCLIENT makes them receive clicks and cursor messages.
            return hit == HTTRANSPARENT ? HTCLIENT : hit;
        }
        case WM_HSCROLL: return mw_control_hscroll(saved, form, record, window, message, wparam, lparam);
        case WM_VSCROLL:
        case WM_MOUSEWHEEL: return mw_control_vscroll(saved, form, record, window, message, wparam, lparam);
        case WM_INITMENU:
            wc_menu_enable_edit_items(reinterpret_cast<HMENU>(wparam));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK: return mouse_message(saved, form, record, window, message, wparam, lparam);
        // The press has already been reported. Passing the release on would make Windows create a
        // WM_CONTEXTMENU, and the same click would be reported a second time.
        case WM_RBUTTONUP: return 0;
        case MW_HELP_CLICK:
            wc_help_for_field(control_screen_of(form), pi_display_field_number(record->display), nullptr);
            return 0;
        default: break;
    }
    // The colour messages have consecutive numbers, so a range covers them all. They come from a
    // control's own children, such as the edit part and list of a combo box, and only kinds 5 and
    // 14 replace the native colours.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        const LRESULT result = call_saved(saved, window, message, wparam, lparam);
        if (kind != 5 && kind != 14) return result;
        HBRUSH text_brush = nullptr, background_brush = nullptr;
        COLORREF text_colour = 0, background_colour = 0;
        int mode = 0;
        mw_ctl_colors_get(record, 1, &text_brush, &text_colour, &background_brush, &background_colour, &mode);
        return mw_ctl_colors_apply(reinterpret_cast<HDC>(wparam), text_brush, text_colour, background_brush,
                                   background_colour, mode, result);
    }
    const LRESULT result = call_saved(saved, window, message, wparam, lparam);
    // The native procedure has set its cursor by now, and the form's cursor is decided from that
    // one.
    if (message == WM_SETCURSOR) return mw_form_cursor_apply(result, message, form);
    // WM_NCDESTROY is the last message a window gets, so the cleanup waits until the native
    // procedure has handled it. An edit part arrives here with its parent's record, hence the test
    // before record->window is cleared.
    if (message == WM_NCDESTROY) {
        if (const WidgetTypeEntry* row = mw_widget_type_find(kind); row != nullptr && row->cleanup != nullptr)
            row->cleanup(record);
        mw_window_prop_remove(window, 0);
        // A handle kept after this could later be given to a different window, which would then be
        // sent the clearing messages.
        if (g_selection_window == window) g_selection_window = nullptr;
        // Gone with its form window: the record no longer names it.
        if (record->window == window) record->window = nullptr;
    }
    return result;
}

LRESULT mw_control_vscroll(WNDPROC saved, MwFormRecord* form, FieldDriverRecord* record, HWND window, UINT message,
                           WPARAM wparam, LPARAM lparam) {
    // A grid's cell editor shows one line of its grid: the wheel scrolls the grid.
    if (message == WM_MOUSEWHEEL && GetDlgCtrlID(GetParent(window)) == MW_GRID_CONTROL_ID)
        return SendMessageA(GetParent(window), message, wparam, lparam);
    const int kind = mw_field_kind(record);
    if (kind != 3 && kind != 4) return call_saved(saved, window, message, wparam, lparam);
    // The native control does the scrolling; comparing the value before and after shows whether it
    // moved. Kinds other than 3 and 4 have left already, so -1 is not expected from the kind.
    const int before = vertical_value(kind, record, window);
    const LRESULT result = call_saved(saved, window, message, wparam, lparam);
    const int after = vertical_value(kind, record, window);
    if (after != before && after >= 0) pi_scroll_ring(record->display, after);
    // Dragging the bar sends many messages, but the screen manager is told only at the end of the
    // drag or on a wheel turn.
    if (message == WM_MOUSEWHEEL || LOWORD(wparam) == SB_ENDSCROLL) {
        const bool wrapped = kind == 4 && (GetWindowLongPtrA(window, GWL_STYLE) & ES_AUTOHSCROLL) == 0;
        // A wrapped current field posts a move of the cursor in place of the scroll event.
        // Otherwise the first visible occurrence is sent counted from 1, so top index 4 goes out
        // as 5, with -1 in the offset's place.
        if (wrapped && is_current_field(record, form)) wrapped_caret_into_view(record, window, form);
        else pi_event_post_scroll(control_screen_of(form), pi_display_field_number(record->display), after + 1, -1);
    }
    return result;
}

LRESULT mw_control_hscroll(WNDPROC saved, MwFormRecord* form, FieldDriverRecord* record, HWND window, UINT message,
                           WPARAM wparam, LPARAM lparam) {
    const LRESULT result = call_saved(saved, window, message, wparam, lparam);
    if (LOWORD(wparam) != SB_ENDSCROLL) return result;
    const int kind = mw_field_kind(record);
    int offset = 0;
    if (kind == 3) {
        TEXTMETRICA tm{};
        wc_font_text_metrics(record, mw_field_font(record), &tm);
        // The lower limit of 1 keeps a missing font width from causing a division by zero.
        const int cw = std::max<int>(tm.tmAveCharWidth, 1);
        // The scroll position in pixels is rounded to the nearest character: with a width of 8,
        // position 19 gives 46 / 16 = 2 and position 20 gives 48 / 16 = 3.
        offset = (cw + 2 * GetScrollPos(window, SB_HORZ)) / (2 * cw);
    } else if (kind == 4) {
        int32_t line = 0;
        const auto column = static_cast<int>(SendMessageA(window, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)));
        const auto columns = static_cast<DWORD>(SendMessageA(window, MT_VISIBLE_COLUMNS, static_cast<WPARAM>(line), 0));
        // The low word is the first visible column of the caret's line, the high word the last.
        const int first = LOWORD(columns), last = HIWORD(columns);
        if (column > last) {
            ElementRecord* element = mw_field_element(record);
            // With the caret to the right of the view, the offset is counted back from the last
            // visible column by the element's width: last 60 and width 40 give 20. It does not go
            // below 0.
            offset = std::max(last - (element != nullptr ? xi_elem_width(element) : 0), 0);
        } else {
            offset = first;
        }
    } else {
        return result;
    }
    // Here -1 stands in the occurrence's place, the reverse of what the vertical scroll sends.
    pi_event_post_scroll(control_screen_of(form), pi_display_field_number(record->display), -1, offset);
    return result;
}

LRESULT mw_form_cursor_apply(LRESULT result, UINT message, MwFormRecord* form) {
    if (message != WM_SETCURSOR || form == nullptr || form->cursor == nullptr) return result;
    HCURSOR now = GetCursor();
    // Only the plain arrow is replaced, so a control that chose its own cursor, such as a text
    // caret shape, keeps it. A help or wait cursor in force also wins.
    if (now != mw_context().arrow_cursor || now == form->cursor || wc_cursor_override() != 0) return result;
    SetCursor(form->cursor);
    // A nonzero answer to WM_SETCURSOR stops its further handling, which could set another cursor.
    return 1;
}

// Sets one button at most, in the order left, middle, right: with left and right both down only
// left is set. Fields are set but not cleared, so the caller must pass a report whose buttons are
// already 0.
int mw_mouse_buttons(WPARAM key_state, PiMouseReport* report) {
    if ((key_state & MK_LBUTTON) != 0) report->left = 1;
    else if ((key_state & MK_MBUTTON) != 0) report->middle = 1;
    else if ((key_state & MK_RBUTTON) != 0) report->right = 1;
    else return 0;
    return 1;
}
