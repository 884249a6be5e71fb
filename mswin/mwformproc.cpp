// The window procedures of form windows ("ostform" and "ostdlg") and the
// message handling they share (see mwform.h).
//
// The procedures route each message to the form module's handlers or answer
// it themselves, and turn what the user does to the window (closing it,
// choosing from an option menu, moving a slider) into the presentation
// layer's events. A message for a window without a record goes to the
// default processing.
#include <cctype>
#include <cstring>
#include <string>

#include "mswin/mwbutton.h"
#include "mswin/mwcombo.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwhelp.h"
#include "mswin/mwlabel.h"
#include "mswin/mwmenu.h"
#include "mswin/mwmouse.h"
#include "mswin/mwpalette.h"
#include "mswin/mwservices.h"
#include "mswin/mwtab.h"
#include "mswin/mwwinmap.h"
#include "pi/piarray.h"
#include "pi/picaret.h"
#include "pi/picolors.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/pievents.h"
#include "pi/piform.h"
#include "pi/pioptlist.h"
#include "pi/piqueue.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "sm_field.h"

namespace {

constexpr int kCloseWindowKey = 256;         // the close-window key of the input queue
constexpr int kNotifyTextScrolled = 0x602;   // the multi-line text control scrolled
// NMHDR::code is unsigned, so the WM_NOTIFY case casts it to int before comparing it with these
// negative codes.
constexpr int kTabSelChanging = -552;
constexpr int kTabSelChange = -551;
constexpr size_t kRememberedRoom = 255;      // characters of the remembered option-menu text

// The deferred sizing: the window in a size/move loop and the size it was
// last given there.
struct SizeLoop {
    // Null outside a size/move loop, so a WM_SIZE then matches no window here and is acted on at
    // once.
    HWND window = nullptr;
    // Set by WM_SIZE inside the loop; a loop that merely moved the window ends without a resize.
    bool pending = false;
    int width = 0;
    int height = 0;
};
SizeLoop g_size_loop;

// The option-menu selection remembered between a cancelled choice and the
// next drop-down (one for all option menus).
struct RememberedSelection {
    // -1 means nothing is remembered, and the text is then empty.
    int index = -1;
    std::string text;
};
RememberedSelection g_remembered;

bool modal() { return (mw_context().flags & MW_MODAL) != 0; }

// Null when the display belongs to no form. The notification handlers compare the result with the
// current screen to decide whether a window-select event must go first.
ScreenRecord* display_screen(PiFieldDisplay* display) {
    PiForm* form = pi_form_of(MW_FORM_OF_DISPLAY, display);
    return form != nullptr ? pi_form_screen(form) : nullptr;
}

// The list text of an item, asked for its length first and cut to the
// remembered text's room; false when it cannot be read.
bool combo_item_text(HWND combo, int index, std::string* out) {
    // The combo box answers a negative value for an index it does not have, which ends the attempt
    // here with *out untouched.
    const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return false;
    // One character more than the length, because CB_GETLBTEXT also writes a terminating null.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    if (SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data())) < 0)
        return false;
    // The length reported beforehand may be larger than the text really copied, so the string is
    // cut at its first null.
    text.resize(std::strlen(text.c_str()));
    if (text.size() > kRememberedRoom) text.resize(kRememberedRoom);
    *out = std::move(text);
    return true;
}

// Answers 1 for a notification dealt with here, which keeps it from the default processing, and 0
// for other codes. CBN_SELENDCANCEL may store a selection in g_remembered, CBN_SELENDOK prefers
// that stored text to the list's own selection, and CBN_DROPDOWN clears it, so a stored text does
// not outlive the next opening of any option menu.
int option_menu_notify(FieldDriverRecord* field, HWND combo, int code) {
    PiFieldDisplay* display = field->display;
    ScreenRecord* screen = display_screen(display);
    const int number = pi_display_field_number(display);
    switch (code) {
        case CBN_DROPDOWN:
            g_remembered = RememberedSelection{};
            pi_caret_refresh();
            // A protected occurrence stops here: the list is not filled, and the display is not
            // told that it dropped down.
            if (screen != nullptr && scr_fld_occ_protected(screen, number, 1, 2) != 0) return 1;
            // The widget may sit in a window other than the current screen's; that screen's
            // selection is posted before any event for the field.
            if (screen != nullptr && screen != xi_screen_current()) pi_event_post_wselect(screen);
            // The items are filled in now because CBN_DROPDOWN arrives just before the list
            // becomes visible.
            if (wc_combo_items_fill(field, 0) >= 1) {
                pi_optmnu_dropdown_notify(display, 1);
            } else {
                // With no items the list is closed again. The request is posted, not sent, because
                // the combo box is still in the middle of opening the list while this notification
                // runs.
                PostMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
                pi_event_post_gofield(screen, number, 0, 0);
            }
            return 1;
        case CBN_CLOSEUP:
            // The combo box may still hold the mouse capture when its list closes; a capture held
            // by another window is left alone.
            if (GetCapture() == combo) ReleaseCapture();
            pi_optmnu_dropdown_notify(display, 0);
            return 1;
        case CBN_SELENDOK: {
            const int index = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
            // When the items stand for occurrences, a choice moves to the occurrence instead of
            // storing text. List indexes start at 0 and the posted number at 1, so the third item,
            // index 2, posts 3.
            if (pi_display_items_are_occurrences(display) != 0) {
                pi_event_post_scroll(screen, number, index + 1, 0);
            } else if (index != -1) {
                std::string text;
                // A remembered selection wins over what the list shows now. Without one the item
                // is read from the list; if that fails, the text stays empty and an empty value is
                // posted.
                if (g_remembered.index != -1) {
                    text = g_remembered.text;
                } else {
                    combo_item_text(combo, index, &text);
                }
                pi_event_post_putfield(screen, number, 0, text.c_str());
            }
            // Reached for each outcome of the choice, also when the index was -1 and no field
            // value was posted.
            pi_optmnu_selection_done(display);
            return 1;
        }
        case CBN_SELENDCANCEL:
            // The selection is worth keeping only while the list is still down; a cancel that
            // comes with the list already closed clears the memory instead.
            if (SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0) {
                pi_display_queue_text(display, 0);
                g_remembered.index = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
                // Index and text are kept together or not at all: if the text cannot be read, the
                // index goes back to -1, so CBN_SELENDOK never takes a stale text.
                if (g_remembered.index == -1 || !combo_item_text(combo, g_remembered.index, &g_remembered.text)) {
                    g_remembered.index = -1;
                    g_remembered.text.clear();
                }
                // If the display already counts its selection as done, the remembered text is
                // written to the field directly, without passing through an event as CBN_SELENDOK
                // does.
                if (pi_optmnu_is_selection_done(display) != 0 && g_remembered.index != -1 && screen != nullptr)
                    sm_putfield(number, g_remembered.text.c_str());
            } else {
                g_remembered = RememberedSelection{};
            }
            return 1;
        default: return 0;
    }
}

// Reads the slider's value from its window text and posts it as the field's new content, then
// posts a move to that field. The answer 0 lets the WM_COMMAND go on to the default processing.
int slider_notify(FieldDriverRecord* field, HWND slider) {
    PiFieldDisplay* display = field->display;
    ScreenRecord* screen = display_screen(display);
    const int number = pi_display_field_number(display);
    char text[256] = {};
    // The size includes the terminating null, so at most 255 characters are taken.
    GetWindowTextA(slider, text, sizeof text);
    if (screen != nullptr && screen != xi_screen_current()) pi_event_post_wselect(screen);
    pi_event_post_putfield(screen, number, 0, text);
    pi_event_post_gofield(screen, number, 0, 0);
    return 0;
}

// A window's own scroll bars send a zero lparam, whereas a scroll bar control sends its handle;
// only the former scrolls the form.
bool own_scroll_request(LPARAM lparam) { return lparam == 0; }

POINT message_point(LPARAM lparam) {
    // The halves are signed 16-bit values. A point left of the origin, x = -5, arrives as 65531,
    // and the cast turns it back into -5; without it the point would land far to the right.
    return POINT{static_cast<int16_t>(LOWORD(lparam)), static_cast<int16_t>(HIWORD(lparam))};
}

}  // namespace

// ---- Handlers ------------------------------------------------------------------------------

void mw_form_on_activate(HWND window) {
    PiForm* form = wc_form_of(MW_FORM_OF_WINDOW, window);
    ScreenRecord* screen = form != nullptr ? pi_form_screen(form) : nullptr;
    // Nothing to do when the screen is already current. This also keeps an activation that follows
    // from selecting the screen from posting another select event.
    if (screen == nullptr || screen == xi_screen_current()) return;
    pi_caret_reset_owner(form);
    // While a form is being closed, activation passes to another window as a side effect, and no
    // screen selection is posted for it.
    if ((mw_context().flags & MW_FORM_CLOSING) == 0) pi_event_post_wselect(screen);
    PiFormStyle word = 0;
    pi_form_style(&word, form);
    // MDI can maximise a child on activation when the child active before it was maximised; a form
    // whose style forbids that is put back to its normal size.
    if (IsZoomed(window) && (word & PI_STYLE_NO_MAXIMIZE) != 0) ShowWindow(window, SW_RESTORE);
}

// Turns the system's close command into input for the presentation layer and never destroys the
// window itself. The answer 1 means the command is used up, also when the close is refused; 0
// leaves other commands to the default processing.
int mw_form_syscommand(HWND window, WPARAM command) {
    // Windows uses the low four bits of the command for itself, so they are masked off: 0xF063
    // still counts as SC_CLOSE, 0xF060.
    if ((command & 0xFFF0) != SC_CLOSE) return 0;
    PiForm* form = wc_form_of(MW_FORM_OF_WINDOW, window);
    ScreenRecord* screen = form != nullptr ? pi_form_screen(form) : nullptr;
    if (screen == nullptr) return 1;
    ScreenRecord* current = xi_screen_current();
    PiFormStyle word = 0;
    pi_form_style(&word, form);
    // Closing is accepted for the current screen or a sibling window of it, and not when the style
    // forbids it. Returning 1 here matters: with 0 the default processing would go on to close the
    // window.
    if ((screen != current && xi_window_is_sibling(screen, current) == 0) || (word & PI_STYLE_NO_CLOSE) != 0) return 1;
    // The screen is selected ahead of the close key, since the key itself does not say which
    // window it is meant for.
    pi_event_post_wselect(screen);
    pi_inputq_push(kCloseWindowKey);
    return 1;
}

int mw_form_command(HWND window, WPARAM wparam, LPARAM lparam) {
    (void)window;
    // A zero lparam means a menu item or an accelerator, for which there is no control to look up.
    if (lparam == 0) return wc_menu_command(LOWORD(wparam), HIWORD(wparam));
    // Field widgets have positive ids. The cast makes an id such as 0xFFFF read as -1, so it is
    // rejected here; mw_form_ctl_color treats ids of 0 or less as labels.
    const int id = static_cast<int16_t>(LOWORD(wparam));
    if (id <= 0) return 0;
    HWND control = reinterpret_cast<HWND>(lparam);
    FieldDriverRecord* field = mw_field_record_of_window(control);
    if (field == nullptr || field->display == nullptr) return 0;
    const int code = HIWORD(wparam);
    switch (mw_field_kind(field)) {
        case PI_WK_MULTILINE_TEXT:
            // The scrolling changed which occurrences are in view, so the range noted for the
            // display is dropped.
            if (code == kNotifyTextScrolled) pi_array_forget_visible_range(field->display);
            return 0;
        case PI_WK_OPTION_MENU:
        case PI_WK_COMBO_BOX: return option_menu_notify(field, control, code);
        case PI_WK_SLIDER:
            if (code == 1 || code == 2) return slider_notify(field, control);
            return 0;
        default: return 0;
    }
}

// Answers 1 when the background needs nothing more, whether it was painted or deliberately left,
// and 0 when there is no record, so that the default erasing runs.
int mw_form_erase(HWND window, HDC dc) {
    MwFormRecord* record = mw_form_record_of_window(window);
    if (record == nullptr) return 0;
    if (record->form != nullptr && (record->form->state & PI_FORM_CLOSED) != 0) {
        // Validating the whole window keeps a WM_PAINT from following for a form that is already
        // closed.
        ValidateRect(window, nullptr);
        return 1;
    }
    // Unlike the closed case, the area stays invalid here, so a paint remains due.
    if ((record->flags & MW_FORM_NO_PAINT) != 0) return 1;
    if (mw_form_wallpaper_tiled(record)) return 1;
    HBRUSH brush = nullptr;
    // Marks a brush created in this call, which must be deleted at the end. The record's own brush
    // stays with the record and must survive.
    bool temporary = false;
    if (IsIconic(window)) {
        brush = CreateSolidBrush(GetSysColor(COLOR_APPWORKSPACE));
        temporary = true;
    } else if (record->background.brushes[0] != nullptr) {
        brush = record->background.brushes[0];
    } else {
        brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
        temporary = true;
    }
    RECT client{};
    GetClientRect(window, &client);
    HGDIOBJ old_brush = nullptr;
    // Without a palette the brush may be a dithered 8 by 8 pattern, so its origin follows the
    // scrolled contents; otherwise newly exposed strips would not line up with pixels already
    // moved. With the client area at screen x 105 and scroll_x 10, the origin is 95 and 95 % 8
    // gives 7. The origin must be set before the brush is selected, as it takes effect on
    // selection.
    if (wc_palette_in_use() == 0) {
        UnrealizeObject(brush);
        POINT origin{-record->scroll_x, -record->scroll_y};
        ClientToScreen(window, &origin);
        SetBrushOrgEx(dc, origin.x % 8, origin.y % 8, nullptr);
        old_brush = SelectObject(dc, brush);
    }
    HPALETTE old_palette = wc_palette_select(dc);
    FillRect(dc, &client, brush);
    if (old_palette != nullptr) SelectPalette(dc, old_palette, TRUE);
    // The brush has to leave the device context before the next step, because a brush that is
    // still selected cannot be deleted properly.
    if (old_brush != nullptr) SelectObject(dc, old_brush);
    if (temporary) DeleteObject(brush);
    return 1;
}

int mw_ctl_colors_get(FieldDriverRecord* field, int from_control, HBRUSH* text_brush, COLORREF* text_colour,
                      HBRUSH* background_brush, COLORREF* background_colour, int* mode) {
    (void)from_control;  // only old systems refuse combo boxes asked by the form
    // Fills in the colours by the kind of widget. Kinds that hold typed text, and grid columns,
    // take member 1 of the brush pairs and opaque text; other kinds take member 0 and transparent
    // text, which lets the background show through.
    const int kind = mw_field_kind(field);
    const bool entry = kind == PI_WK_MULTILINE_TEXT || kind == PI_WK_SINGLE_LINE_TEXT ||
                       kind == PI_WK_GRID_COLUMN || kind == PI_WK_COMBO_BOX;
    const int member = entry ? 1 : 0;
    *text_brush = field->foreground.brushes[member];
    *text_colour = field->foreground.descriptions[member].lbColor;
    *background_brush = field->background.brushes[member];
    *background_colour = field->background.descriptions[member].lbColor;
    *mode = entry ? OPAQUE : TRANSPARENT;
    bool grey = false;
    // Option menus and combo boxes are grey when their element is inactive; a missing element
    // counts as active. For other kinds the driver callback decides, and with no callback
    // installed they are not grey.
    if (kind == PI_WK_OPTION_MENU || kind == PI_WK_COMBO_BOX) {
        ElementRecord* element = mw_field_element(field);
        grey = element != nullptr && xi_elem_is_active(element) == 0;
    } else if (PiDriverCallback entry_point = pi_driver_callback(); entry_point != nullptr) {
        grey = entry_point(PI_NOTE_WIDGET_GREY, 0, field) != 0;
    }
    // Greying replaces the text colour and brush only; the background stays that of the field.
    if (grey) {
        *text_colour = GetSysColor(COLOR_GRAYTEXT);
        *text_brush = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    }
    return 1;
}

LRESULT mw_ctl_colors_apply(HDC dc, HBRUSH text_brush, COLORREF text_colour, HBRUSH background_brush,
                            COLORREF background_colour, int mode, LRESULT fallback) {
    // The palette is selected before the colours are set, so that they are matched against it.
    wc_palette_select(dc);
    // The text brush is not used for drawing here; being null, it tells that there is no text
    // colour to set.
    if (text_brush != nullptr) SetTextColor(dc, text_colour);
    // Without a background brush the default answer is returned, though a text colour set above
    // stays in the device context.
    if (background_brush == nullptr) return fallback;
    SetBkMode(dc, mode);
    SetBkColor(dc, background_colour);
    // The system paints the control's background with the returned brush and does not delete it,
    // so the brush must outlive this message.
    return reinterpret_cast<LRESULT>(background_brush);
}

LRESULT mw_form_ctl_color(HDC dc, HWND control, LRESULT fallback) {
    // Controls with no positive id are labels; their record hangs on the window as a property
    // instead of being a field record. A control with neither kind of record keeps the default
    // colours.
    if (GetDlgCtrlID(control) <= 0) {
        auto* label = static_cast<MwLabelRecord*>(mw_window_prop_get(control, 0));
        if (label == nullptr) return fallback;
        return mw_ctl_colors_apply(dc, label->text.brushes[0], label->text.descriptions[0].lbColor,
                                   label->background.brushes[0], label->background.descriptions[0].lbColor,
                                   TRANSPARENT, fallback);
    }
    FieldDriverRecord* field = mw_field_record_of_window(control);
    if (field == nullptr) return fallback;
    HBRUSH text_brush = nullptr, background_brush = nullptr;
    COLORREF text_colour = 0, background_colour = 0;
    int mode = OPAQUE;
    if (mw_ctl_colors_get(field, 0, &text_brush, &text_colour, &background_brush, &background_colour, &mode) == 0)
        return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    return mw_ctl_colors_apply(dc, text_brush, text_colour, background_brush, background_colour, mode, fallback);
}

// ---- The shared message handling -------------------------------------------------------------

LRESULT mw_form_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam, MwDefaultProc fallback) {
    // WM_CREATE is let through without a record, so its case must not touch the record. The other
    // cases may use it without a check because of the test that follows.
    MwFormRecord* record = mw_form_record_of_window(window);
    if (record == nullptr && message != WM_CREATE) return fallback(window, message, wparam, lparam);
    DriverContext& c = mw_context();
    // A case that breaks goes on to the fallback at the end; a case that returns keeps the message
    // from the default processing.
    switch (message) {
        case WM_CREATE: {
            // Everything but the size and mask is zero, so both bars begin with an empty range,
            // page and position.
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_ALL;
            SetScrollInfo(window, SB_HORZ, &info, FALSE);
            SetScrollInfo(window, SB_VERT, &info, FALSE);
            break;
        }
        case WM_DESTROY:
            if (record->wallpaper != nullptr) DeleteObject(record->wallpaper);
            // The record is freed after the window, so the handle is cleared here to keep the
            // deleted bitmap from being used or deleted again.
            record->wallpaper = nullptr;
            break;
        case WM_MOVE: {
            const POINT p = message_point(lparam);
            wc_form_moved(window, p.x, p.y);
            break;
        }
        case WM_SIZE:
            // Dragging a border sends many WM_SIZE messages. Just the latest size is kept, and
            // WM_EXITSIZEMOVE fits the form to it once; sizes set outside the loop are applied at
            // once.
            if (g_size_loop.window == window) {
                g_size_loop.pending = true;
                g_size_loop.width = LOWORD(lparam);
                g_size_loop.height = HIWORD(lparam);
            } else {
                wc_form_resized(window, LOWORD(lparam), HIWORD(lparam));
            }
            break;
        case WM_SETFOCUS: pi_caret_note_change(256, record->form); break;
        case WM_PAINT: wc_form_paint(window); return 0;
        case WM_ERASEBKGND:
            // The default processing would fill the area with the class brush, so it is skipped
            // when the erase was handled.
            if (mw_form_erase(window, reinterpret_cast<HDC>(wparam)) == 1) return 0;
            break;
        case WM_SYSCOLORCHANGE: pi_form_colors_recheck(record->form); return 1;
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: {
            // The default runs first: it sets up the device context and yields a brush, which
            // remain in force for a control that has no colours of its own here.
            const LRESULT result = fallback(window, message, wparam, lparam);
            return mw_form_ctl_color(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam), result);
        }
        case WM_SETCURSOR: {
            // The wait cursor comes before everything else, child controls included.
            if ((c.flags & MW_WAIT_CURSOR) != 0 && c.wait_cursor != nullptr) {
                SetCursor(c.wait_cursor);
                return 1;
            }
            // The default processing asks the parent window first and sets the sizing cursors on
            // the borders; a nonzero answer means the cursor is settled.
            if (const LRESULT result = fallback(window, message, wparam, lparam); result != 0) return result;
            const int hit = static_cast<int16_t>(LOWORD(lparam));
            const bool own_part = hit == HTCLIENT || hit == HTCAPTION || hit == HTSYSMENU || hit == HTMINBUTTON ||
                                  hit == HTMAXBUTTON || hit == HTCLOSE;
            // wparam is the window under the cursor. A child control's cursor is not touched, nor
            // is that of a part missing from the list above, such as a border.
            if (reinterpret_cast<HWND>(wparam) == window && own_part) {
                SetCursor(record->cursor != nullptr ? record->cursor : c.arrow_cursor);
                return 1;
            }
            return 0;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
            if (item != nullptr && item->CtlType == ODT_BUTTON) wc_button_draw_item(window, item);
            return 1;
        }
        case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(wc_form_icon(window));
        case WM_WINDOWPOSCHANGING:
            // A centred picture shifts when the client area changes size, so the old pixels cannot
            // be reused and the whole area is erased and painted again.
            if (record->wallpaper != nullptr && (record->flags & MW_FORM_WALLPAPER_CENTRED) != 0)
                InvalidateRect(window, nullptr, TRUE);
            break;
        case WM_NOTIFY: {
            // A tab deck's change of card goes to the tab module; other
            // notifications go on.
            const auto* header = reinterpret_cast<const NMHDR*>(lparam);
            if (header != nullptr && (static_cast<int>(header->code) == kTabSelChanging ||
                                      static_cast<int>(header->code) == kTabSelChange)) {
                // The tab module gets 1 before the card changes and 2 after. The 0 returned next
                // also permits the change, since a nonzero answer to the first notification would
                // block it.
                wc_tab_selection_notify(header->hwndFrom, static_cast<int>(header->code) == kTabSelChanging ? 1 : 2);
                return 0;
            }
            break;
        }
        case WM_CONTEXTMENU: {
            POINT p = message_point(lparam);
            // WM_CONTEXTMENU carries screen coordinates, while the mouse handler works in client
            // coordinates. The request is then treated as a press of the right button.
            ScreenToClient(window, &p);
            if (wc_form_mouse(window, WM_RBUTTONDOWN, MK_RBUTTON, p.x, p.y) != 0) return 0;
            break;
        }
        case WM_NCACTIVATE:
            // This covers top-level form windows gaining activation; MDI children are handled at
            // WM_MDIACTIVATE, so one activation is not taken twice.
            if (wparam == 1 && !modal() && !mw_is_mdi_child(window)) mw_form_on_activate(window);
            break;
        case WM_NCLBUTTONDOWN:
        case WM_LBUTTONDOWN:
            // An open list is closed before the press is handled, also for a press on the caption
            // or border.
            wc_combo_dropdown_close_focused(window);
            // A non-client press has screen coordinates and belongs to the window frame, so it
            // does not go on to the form's mouse handling.
            if (message == WM_NCLBUTTONDOWN) break;
            [[fallthrough]];
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN: {
            const POINT p = message_point(lparam);
            if (wc_form_mouse(window, message, wparam, p.x, p.y) != 0) return 0;
            break;
        }
        case WM_COMMAND:
            if (mw_form_command(window, wparam, lparam) != 0) return 0;
            break;
        case WM_SYSCOMMAND:
            if (mw_form_syscommand(window, wparam) != 0) return 0;
            break;
        case WM_HSCROLL:
        case WM_VSCROLL:
            if (own_scroll_request(lparam) &&
                wc_form_scroll(window, message, LOWORD(wparam), static_cast<int16_t>(HIWORD(wparam))) != 0)
                return 0;
            break;
        case WM_INITMENU:
            wc_menu_enable_edit_items(reinterpret_cast<HMENU>(wparam));
            return 0;
        case WM_MDIACTIVATE:
            // Both the child losing activation and the one gaining it receive this message; lparam
            // names the one gaining it.
            if (reinterpret_cast<HWND>(lparam) == window && !modal()) mw_form_on_activate(window);
            break;
        case WM_ENTERSIZEMOVE:
            // Starts the deferral for this window with no size noted yet; WM_SIZE fills it in.
            g_size_loop = SizeLoop{window, false, 0, 0};
            return 0;
        case WM_EXITSIZEMOVE: {
            const SizeLoop loop = g_size_loop;
            // Cleared before the resize is applied, so that a WM_SIZE caused by the resize itself
            // is acted on directly and not stored for a loop that has ended.
            g_size_loop = SizeLoop{};
            if (loop.window == window && loop.pending) wc_form_resized(window, loop.width, loop.height);
            return 0;
        }
        case MW_HELP_CLICK:
            if (c.help_mode) {
                // The help shown is for the current field of the current screen, whichever form
                // window received the message.
                ScreenRecord* screen = xi_screen_current();
                if (screen != nullptr) wc_help_for_field(screen, xi_screen_cur_field_number(screen), nullptr);
            }
            break;
        default: break;
    }
    return fallback(window, message, wparam, lparam);
}

// ---- The two procedures ----------------------------------------------------------------------

LRESULT CALLBACK mw_form_mdi_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // MDI children need DefMDIChildProcA as their fallback: it does the MDI work for messages such
    // as WM_SIZE, WM_MOVE and WM_SETFOCUS, which is why those cases above go on to it.
    return mw_form_message(window, message, wparam, lparam, DefMDIChildProcA);
}

LRESULT CALLBACK mw_form_dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Cases settled here never reach the shared handling; what breaks out, such as SC_CLOSE, is
    // passed on to it.
    switch (message) {
        // Activation (WM_NCACTIVATE) is taken by the shared handling: a
        // dialog window never lies inside the MDI client.
        case WM_SYSCOMMAND:
            switch (wparam & 0xFFF0) {
                case SC_SIZE:
                case SC_MINIMIZE:
                case SC_MAXIMIZE:
                case SC_MOUSEMENU:
                case SC_KEYMENU:
                    // A dialog window has no menu of its own to open and
                    // does not reach the frame's. Alt with a letter that the
                    // menu bar does not know is queued by the message loop
                    // as the letter's Alt key; a letter that a menu this
                    // window owns (its pop-up menu) does not know comes back
                    // as WM_MENUCHAR below.
                    return 0;
                default: break;
            }
            break;
        case WM_MENUCHAR: {
            // The mask keeps the value within 0 to 255, the range std::isalpha accepts.
            const int character = LOWORD(wparam) & 0xFF;
            if (std::isalpha(character) != 0) {
                // Clearing bit 0x20 makes the letter upper case, so both cases give the same key:
                // 'a', 0x61, becomes 0x41, and 65 * 256 + 3 queues 16643.
                pi_inputq_push((character & 0x5F) * 256 + 3);
                // A high word of 1 tells Windows to close the active menu, without the beep for an
                // unknown letter.
                return 0x10000;
            }
            break;
        }
        case WM_QUERYNEWPALETTE: return wc_palette_realize(window);
        case WM_PALETTECHANGED:
            // wparam is the window that caused the palette change; it is passed along with this
            // window so that the two can be compared.
            wc_palette_changed(reinterpret_cast<HWND>(wparam), window);
            return 0;
        default: break;
    }
    // The class is an ordinary window class despite its name, so the fallback is DefWindowProcA
    // and not the dialog manager's procedure.
    return mw_form_message(window, message, wparam, lparam, DefWindowProcA);
}
