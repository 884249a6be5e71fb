// The input loop and entry/exit processing; see inputloop.h.
#include "interaction/inputloop.h"

#include <cstring>

#include "foundation/keyfile.h"
#include "interaction/cursormove.h"
#include "interaction/editmask.h"
#include "interaction/exitchain.h"
#include "interaction/fieldexit.h"
#include "interaction/fieldnav.h"
#include "interaction/grid.h"
#include "interaction/inputtimer.h"
#include "interaction/keycodes.h"
#include "interaction/keynames.h"
#include "interaction/keysource.h"
#include "interaction/mouse.h"
#include "interaction/optmenu.h"
#include "interaction/refresh.h"
#include "interaction/scrlpos.h"
#include "interaction/selgroup.h"
#include "interaction/winopen.h"
#include "interaction/zoom.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/occprops.h"
#include "screens/bits.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/msgline.h"
#include "screens/occur.h"
#include "screens/options.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "screens/winselect.h"
#include "sm_display.h"
#include "sm_keysource.h"
#include "sm_window.h"

namespace {

// Reads keys for the current screen and keeps the entered field, grid, group and tab card in step
// with the cursor. sm_input runs key_loop, which calls inp_entry_exit before and after a key is
// read, passes the key through handlers_run and ends when the key's route says to return it.
// inp_entry_exit compares the cursor's target with what the screen records as entered and runs the
// exits and entries between them; settle_on_element then picks the key handler for the field.
// Nested loops share the state in g_inputloop, so its window is set to 0 whenever processing must
// start afresh.
constexpr char kWordWrapTable[] = "wordwrap";
constexpr char kOptionMenuTable[] = "optionmenu";
constexpr char kSystemMenuScreen[] = "sysmenu";

// Mouse-hook operation: a key is about to be processed locally.
constexpr int kMouseKeyEvent = 15;
// Widget types beyond those screenrec.h names.
constexpr int kWidgetMultilineText = 3;
// Types above this are handled as plain text fields by settle_on_element.
constexpr int kWidgetLast = 20;
// Widget flag: a list box with a selection kind of its own.
constexpr uint16_t kListboxSelection = WIDGET_LISTBOX_MODE;
// A button's key attribute (16-bit big-endian key code).
constexpr int kAttrButtonKey = ATTR_KEY;
// The protection byte of a greyed system-menu item: no access at all.
constexpr uint8_t kGreyedAccess = 255;

// The noted state of the loop.
struct LoopState {
    uint32_t window = 0;        // the window id last processed; 0 forgotten
    int menu_bit = -1;          // the menu bit last processed; -1 forgotten
    int submenu_flag = -1;      // the submenu flag at the end of the last processing
    bool first = true;          // the first processing of this sm_input call (no searching)
    // Chosen by settle_on_element for the current field; null leaves the keys to the button, tab
    // card and default handlers.
    KeyHandler handler = nullptr;
    int context = K_NORMAL;
    int last_key = 0;
    // The protection bits of the current element when last noted; 0 without an element.
    int protection = 0;
    InpTarget target;
    bool system_menu = false;
    // A group whose entry was refused while the cursor stayed in it: entry is
    // not asked for again until the cursor leaves the group, and the group is
    // not entered (leaving it runs no exit functions).
    uint32_t refused_window = 0;
    // Counts only together with refused_window, since another window may have a group of the same
    // number.
    int refused_group = 0;
};
// One instance serves nested sm_input calls too, such as the one inp_system_menu makes, so an
// inner loop overwrites what the outer one noted. key_loop therefore clears the window at its
// start and end, which makes the outer loop process its screen again.
LoopState g_inputloop;

// Each call sets both key label tables, so switching one on switches the other off unless it is
// asked for as well.
void tables_enable(bool word_wrap, bool option_menu) {
    key_label_set_enable(kWordWrapTable, word_wrap ? 1 : 0);
    key_label_set_enable(kOptionMenuTable, option_menu ? 1 : 0);
}

int menu_bit(const ScreenRecord* s) { return (s->flags & SCR_MENU_MODE) != 0 ? 1 : 0; }

bool arrows_off() { return opt_get(IN_VARROW) != 0 && opt_get(IN_HARROW) != 0; }

// Whether the group entry for the target has been dealt with: entered, or
// refused with the cursor left in the group.
bool group_settled(ScreenRecord* s, const InpTarget& t) {
    // This also covers a target without a group when none is entered, as both numbers are then 0.
    if (inp_entered(s).group == t.group) return true;
    return t.group != 0 && g_inputloop.refused_group == t.group && g_inputloop.refused_window == s->window_id;
}

bool same_target(ScreenRecord* s, const InpTarget& t) {
    // The group is compared through group_settled, so a refused group counts as unchanged;
    // otherwise the quick return of inp_entry_exit would never be taken while the cursor stays in
    // such a group.
    InpEntered in = inp_entered(s);
    return in.field == t.field && in.occurrence == t.occurrence && group_settled(s, t) && in.grid == t.grid &&
           in.grid_row == t.grid_row && in.card == t.card;
}

// The window with that id from the current one down, or null.
ScreenRecord* window_below(uint32_t id) {
    for (ScreenRecord* s = scr_current(); s != nullptr; s = s->below)
        if (s->window_id == id) return s;
    return nullptr;
}

// The menu-mode check at the start of a processing (the menu bit changed):
// the cursor must suit the mode, else the mode toggles, and when neither
// mode suits it the screen falls back to data entry.
void menu_mode_settle() {
    // Data entry suits any cursor, because inp_menu_mode_place answers 1 at once outside menu
    // mode. A screen in menu mode whose cursor is not on a menu item thus goes straight to data
    // entry in the first processing of a call, while later ones first try to move the cursor to an
    // item.
    for (;;) {
        const int search = g_inputloop.first ? 0 : 1;
        if (inp_menu_mode_place(search)) break;
        sm_mnutogl(IN_TOGL);
        if (inp_menu_mode_place(search)) break;
        if (search) {
            sm_mnutogl(IN_DATA);
            break;
        }
        sm_mnutogl(IN_TOGL);
        g_inputloop.first = false;
    }
}

// Step 9 onwards of the processing, when nothing is left to exit or enter:
// the menu mode follows the element, the field kind's handler is chosen, the
// cursor placed and the protection noted. Returns true when a submenu opened
// (processing starts again).
bool settle_on_element(ScreenRecord* s, ElementRecord* e) {
    FieldRecord* field = e->field;
    // With both arrow options set, the field decides the mode. A field that is no menu item ends
    // menu mode, except in a submenu; a menu item that is closed to entry starts it; a menu item
    // that accepts entry leaves the mode as it was.
    if (arrows_off()) {
        const bool menu_field = (e->input & INPUT_MENU) != 0;
        if (!menu_field && (s->flags & SCR_SUBMENU) == 0) s->flags &= ~SCR_MENU_MODE;
        if (menu_field) {
            uint8_t protect = e->protect;
            // With PROT_OPROTECT set, the protection bits are taken from the element's state byte
            // instead of its protect byte.
            if ((protect & PROT_OPROTECT) != 0) protect = e->state;
            if ((protect & PROT_EPROTECT) != 0) s->flags |= SCR_MENU_MODE;
        }
    }
    // Noted after the change above, so that the next processing does not take it for a mode switch
    // and run menu_mode_settle again.
    g_inputloop.menu_bit = menu_bit(s);
    // Start from a clean state: the previous field may have switched on a table or hidden the
    // cursor, and the cases below set only what they need.
    tables_enable(false, false);
    s->flags &= ~SCR_CURSOR_OFF;

    int type = field->widget_type;
    if (type > kWidgetLast) type = WT_TEXT;
    const bool menu = (s->flags & SCR_MENU_MODE) != 0;
    const bool in_group = s->current_group != 0;
    const bool wrapped = (e->input & INPUT_WRAP) != 0;
    bool keeps_cursor = false;
    bool cursor_off = false;
    KeyHandler handler = nullptr;
    switch (type) {
        case WT_TEXT:
            // Menu mode is tested before the group, so a text field that is both a group member
            // and a menu item gets the menu handler while menu mode is on.
            if (menu) {
                handler = inp_key_menu;
                cursor_off = true;
                break;
            }
            if (in_group) {
                handler = inp_key_group;
                // A group drawn with boxes keeps its cursor visible; other groups hide it.
                cursor_off = !grp_drawn_with_boxes(static_cast<int>(s->current_group));
                break;
            }
            // A text field outside menu mode and without a group is edited like the types below.
            [[fallthrough]];
        case WT_DYNAMIC_LABEL:
        case 2:
        case kWidgetMultilineText:
        case 14:
        case 16:
        case 17:
        case 18:
        case 19:
            handler = wrapped ? inp_key_wordwrap : inp_key_text;
            if (wrapped) tables_enable(true, false);
            keeps_cursor = true;
            break;
        case WT_PUSH_BUTTON:
            handler = inp_key_menu;
            cursor_off = true;
            break;
        case WT_TOGGLE_BUTTON:
            handler = inp_key_group;
            cursor_off = true;
            break;
        case WT_RADIO_BUTTON:
        case WT_CHECK_BOX: handler = inp_key_group; break;
        case WT_OPTION_MENU:
            handler = inp_key_optmenu;
            tables_enable(false, true);
            break;
        case WT_LIST_BOX:
            keeps_cursor = xi_control_hook() != nullptr;
            // A list box in a group or with a selection kind of its own selects items; any other
            // acts as a menu.
            handler = in_group || (field->widget_flags & kListboxSelection) != 0 ? inp_key_group : inp_key_menu;
            cursor_off = true;
            break;
        case WT_HSCALE:
        case WT_VSCALE: handler = inp_key_scale; break;
        case WT_COMBO_BOX:
            handler = inp_key_optmenu;
            keeps_cursor = true;
            break;
        default:
            // Types without a case get no handler of their own and show no cursor.
            handler = nullptr;
            cursor_off = true;
            break;
    }
    g_inputloop.handler = handler;
    if (cursor_off) s->flags |= SCR_CURSOR_OFF;

    // Fields that are not edited by character hold the cursor in column 0. Edited ones keep the
    // column they had, unless the select flag is on, when IN_RESET decides where the cursor goes;
    // word-wrapped fields are left out of that.
    if (!keeps_cursor) {
        fld_cursor_column_set(field, 0);
        s->flags |= SCR_CURSOR_MOVED;
        nav_cursor_sync(s);
    } else if (inp_select_flag() != 0 && !wrapped) {
        ControlHook hook = xi_control_hook();
        const int reset = opt_get(IN_RESET);
        if (reset == OK_RESET) {
            sm_gofield(e->field_number);
        } else if (reset == OK_TO_END) {
            const int shift = fld_shift_offset(field);
            const int column = inp_text_end(e, fld_cursor_data_column(field));
            // inp_text_end counts in the data, the field's cursor column from the shifted start of
            // the display. With the text ending at data column 12 and a shift of 5, the cursor
            // belongs in column 7, and nothing is moved if it is there already.
            if (column - shift != fld_cursor_column(field)) {
                fld_cursor_column_set(field, column - shift);
                s->flags |= SCR_CURSOR_MOVED;
                nav_cursor_sync(s);
            }
            if (hook != nullptr) hook(CTL_CARET_PLACE, 0, nullptr);
        } else if (hook != nullptr) {
            hook(CTL_CARET_PLACE, 0, nullptr);
        }
    }

    // The screen and element are read again because the cursor calls and the control hook above
    // may have changed them.
    ScreenRecord* now = scr_current();
    if (now == nullptr || now->current_element == nullptr) return false;
    g_inputloop.protection = scr_fld_occ_protected(now, now->current_element->field_number, 0, PROT_ALL);
    fld_elem_invalidate(now->current_element);
    if (inp_select_flag() != 0) msgl_refresh();

    if ((now->flags & SCR_MENU_MODE) != 0 && scr_submenu_state() == 0 && inp_submenu_open() != 0) {
        // The submenu just opened holds no cursor of the caller's: its item
        // is searched for even in the first processing of the call, as for a
        // submenu opened by a key (else, with menu items refused in data
        // entry, it would stay without a current item).
        g_inputloop.first = false;
        return true;
    }
    return false;
}

// The route index of a key: in modifier form with Alt and Shift removed when
// it carries Alt, then back in canonical form.
int route_index_of(int key) {
    // Negative keys, and keys past the logical range without the XK_FKEY bit, have no modifier
    // form and are looked up as they are.
    if (key < 0 || (key > LOGICAL_KEY_LAST && (key & XK_FKEY) == 0)) return key;
    int m = key_decompose(key);
    const bool family = (m & XK_FKEY) != 0;
    const int alt = family ? XK_ALT_2 : XK_ALT_1;
    const int shift = family ? XK_SHFT_2 : XK_SHFT_1;
    // Shift is dropped only together with Alt: Alt+Shift+key and Alt+key share the route of the
    // plain key, while Shift+key keeps its own.
    if ((m & alt) != 0) m &= ~(alt | shift);
    return key_normalize(m);
}

int route_of(int key, int index) {
    if (index >= 0 && index < KEY_ROUTE_COUNT) {
        int route = key_route_get(index);
        // A negative answer becomes 0, which means neither process nor return: the key is dropped
        // and the loop reads on.
        return route < 0 ? 0 : route;
    }
    // Keys outside the route table go back to the caller unprocessed, apart from these three,
    // which are handled here and not returned by route.
    return key == HARD_HELP || key == HARD_ITSEL || key == ACTIVATE ? KEY_PROCESS : KEY_RETURN;
}

// Offers the event to the handlers in order; the first non-zero answer.
int handlers_run(KeyEvent* event) {
    // The default and cancel buttons come first, so that NL and EXIT reach them before the field's
    // own handler, and the general handler gets only what nobody else took. A handler passes the
    // event on by answering KH_NOT_MINE.
    int result = inp_key_default_button(event);
    if (result == KH_NOT_MINE) result = inp_key_cancel_button(event);
    // Noted again at this point because a button may have replaced the key, for instance with
    // XCTL.
    g_inputloop.last_key = event->key;
    if (result == KH_NOT_MINE) result = inp_key_tabcard(event);
    if (result == KH_NOT_MINE && g_inputloop.handler != nullptr) result = g_inputloop.handler(event);
    if (result == KH_NOT_MINE) result = inp_key_default(event);
    return result;
}

// The keys read on one screen until one is to be returned.
int key_loop(int mode) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) {
        // Without a screen there is nothing to enter or route, so the key only passes the control
        // hook's filter and goes back.
        int key = sm_getkey();
        if (ControlHook hook = xi_control_hook()) key = hook(CTL_KEY_FILTER, key, nullptr);
        return key;
    }
    // Only the low bits carry the menu mode; the form flags above them would be out of range for
    // sm_mnutogl. A bad mode ends the call with -1 before any key is read.
    if (sm_mnutogl(mode & 0x3FFF) < 0) return -1;
    // Forgetting the window forces a full processing even if the cursor stands where the previous
    // call left it.
    g_inputloop.window = 0;
    g_inputloop.first = true;
    const uint32_t stay_on = (mode & IN_FORM_MASK) != 0 ? s->window_id : 0;
    const int form_change = (mode & IN_FORM_CHANGE) != 0 ? 1 : 0;

    // The route starts at 0, so at least one key is read. Any later step that sets it back to 0
    // makes the loop read another key.
    KeyEvent event{0, 0, 0, 0};
    while ((event.route & KEY_RETURN) == 0) {
        // The field must be entered and its handler chosen before waiting for a key, or the key
        // would go to the handler of the field left behind.
        const int settled = inp_entry_exit(stay_on, form_change);
        g_inputloop.first = false;
        if (settled < 0) {
            event.key = KEY_FORM_GONE;
            break;
        }
        int key = inp_input_getkey();
        if (key >= LOGICAL_KEY_FIRST && key <= LOGICAL_KEY_LAST) key = key_logical_map_get(key);
        g_inputloop.last_key = key;
        // The screen or cursor may have changed during the wait, so the state is settled again
        // before the key is used; if nothing changed, this returns at once. When the window is
        // gone, the key already read is pushed back for the next reader instead of being lost.
        if (inp_entry_exit(stay_on, form_change) < 0) {
            if (key != 0) inp_push_key(key);
            event.key = KEY_FORM_GONE;
            break;
        }
        if (ControlHook hook = xi_control_hook()) key = hook(CTL_KEY_FILTER, key, nullptr);

        s = scr_current();
        // In data entry, NL or TAB in the last field can stand for XMIT. On a screen with 8
        // elements this applies while field 8 is the entered one. It happens before the route is
        // looked up, so the key then follows the routing of XMIT.
        if (s != nullptr && (s->flags & SCR_MENU_MODE) == 0 && inp_entered(s).field != 0 &&
            inp_entered(s).field == s->element_count) {
            const int last = opt_get(XMIT_LAST);
            if (key == NL && (last & XMIT_NL) != 0) key = XMIT;
            if (key == TAB && (last & XMIT_TAB) != 0) key = XMIT;
        }

        // Stored before the route is tested, so that a key which is only returned and never
        // processed still reaches the caller.
        event.key = key;
        event.route_index = route_index_of(key);
        event.route = route_of(key, event.route_index);
        event.result = 0;
        // With KEY_RETURN set, the loop condition now ends the loop; with neither bit set, the key
        // is ignored.
        if ((event.route & KEY_PROCESS) == 0) continue;

        if (MouseHook mouse = inp_mouse_hook(); mouse != nullptr) {
            const int answer = mouse(kMouseKeyEvent, &event);
            // On 0 the handlers are skipped but the route stands, so a key that is also routed to
            // the caller is still returned. On 1 the key is dropped, on 2 it is pushed back to be
            // read again, and any other answer lets the handlers run.
            if (answer == 0) continue;
            if (answer == 1) {
                event.route = 0;
                continue;
            }
            if (answer == 2) {
                inp_push_key(event.key);
                event.route = 0;
                continue;
            }
        }
        const int result = handlers_run(&event);
        event.result = result;
        // The result can override the route: KH_RETURN returns even a key routed for processing
        // only, and KH_REFUSED and KH_CONSUMED keep back one routed to the caller. After
        // KH_HANDLED or KH_NOT_MINE the route decides.
        switch (result) {
            case KH_HANDLED:
                if (ScreenRecord* now = scr_current()) now->flags |= SCR_CURSOR_MOVED;
                break;
            case KH_RETURN: event.route = KEY_RETURN; break;
            case KH_REFUSED:
                sm_bel();
                event.route = 0;
                break;
            case KH_CONSUMED: event.route = 0; break;
            default: break;
        }
    }

    s = scr_current();
    if (s != nullptr && (s->flags & SCR_MENU_MODE) != 0 && opt_get(IN_SUBMENU) == 0) sm_submenu_close();
    tables_enable(false, false);
    // An enclosing loop must process its screen afresh, as this one has noted its own state over
    // it.
    g_inputloop.window = 0;
    return event.key;
}

// On a zoomed screen these keys end one zoom step instead of sm_input; KEY_FORM_GONE is not among
// them and goes straight to the caller.
bool returns_from_zoom(int key) { return key == CLWIN || key == EXIT || key == XMIT || key == KEY_CLOSE_REQUEST; }

}  // namespace

// ---- Noted state ------------------------------------------------------------------------

int inp_context() { return g_inputloop.context; }
void inp_context_set(int context) { g_inputloop.context = context; }
int inp_last_key() { return g_inputloop.last_key; }
int inp_protection() { return g_inputloop.protection; }
KeyHandler inp_field_kind_handler() { return g_inputloop.handler; }
// Makes the next inp_entry_exit do a full processing, since no window matches the noted id; needed
// after changes its quick comparison does not look at.
void inp_forget_processed() { g_inputloop.window = 0; }

// Takes the protection of the current element again, as settle_on_element does, for changes made
// between two processings.
void inp_protection_note() {
    ScreenRecord* s = scr_current();
    g_inputloop.protection = s != nullptr && s->current_element != nullptr
                       ? scr_fld_occ_protected(s, s->current_element->field_number, 0, PROT_ALL)
                       : 0;
}

// Collects everything that must be entered for the cursor to stand on the element. Without a
// screen or element the target stays empty, which makes inp_entry_exit leave whatever is entered.
InpTarget inp_target_of(ScreenRecord* screen, ElementRecord* element) {
    InpTarget t;
    if (screen == nullptr || element == nullptr) return t;
    t.field = element->field_number;
    t.occurrence = fld_elem_occurrence(element);
    t.group = grp_number_of(element);
    t.grid = grid_of_element(element);
    if (t.grid != nullptr) {
        // In a grid the occurrence is also the row: occurrence 4 of a column stands in row 4.
        t.grid_row = t.occurrence;
        t.card = tab_widget_card(element->field);
    } else if (element->field->widget_type == WT_TAB_CARD) {
        t.card = tab_card_ext(element->field);
    } else {
        t.card = tab_widget_card(element->field);
    }
    return t;
}

// Returns a reference to the shared target, which the next call overwrites; a caller that needs
// the values for longer must copy them.
const InpTarget& inp_target_note() {
    ScreenRecord* s = scr_current();
    g_inputloop.target = s != nullptr ? inp_target_of(s, s->current_element) : InpTarget{};
    // The screen's current group replaces the one worked out from the element, because group entry
    // and settle_on_element go by that field too.
    if (s != nullptr && s->current_element != nullptr) g_inputloop.target.group = static_cast<int>(s->current_group);
    return g_inputloop.target;
}

// ---- Entry/exit processing ----------------------------------------------------------------

int inp_entry_exit(uint32_t stay_on, int form_change) {
    // Answers -1 when no screen is left or the window to stay on is gone, 0 when nothing had to
    // change or there is no current element, and 1 after a processing. Each pass of the loop runs
    // at most one kind of exit or entry and then starts over, because the functions called may
    // move the cursor or open and close windows, so the target has to be worked out anew.
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    inp_target_note();
    if (s->window_id == g_inputloop.window && s->current_element != nullptr && menu_bit(s) == g_inputloop.menu_bit &&
        same_target(s, g_inputloop.target) && scr_submenu_state() == g_inputloop.submenu_flag)
        return 0;

    bool zoom_suspended = false;
    bool field_entered = false;
    // The zoom is resumed once for each time it was set aside; the flag makes further calls
    // harmless.
    auto resume = [&] {
        if (zoom_suspended) zoom_resume();
        zoom_suspended = false;
    };
    for (;;) {
        s = scr_current();
        if (s == nullptr) return -1;
        if (s->window_id != g_inputloop.window) {
            g_inputloop.window = s->window_id;
            // A menu bit of -1 matches neither mode, so a newly current window goes through
            // menu_mode_settle.
            g_inputloop.menu_bit = -1;
        }
        // Suppose window 7 must stay and window 9 is current. If form_change is set, that alone
        // ends the call; otherwise the call goes on as long as 7 is still open below 9, and ends
        // once 7 has been closed.
        if (stay_on != 0 && s->window_id != stay_on) {
            if (form_change != 0 || window_below(stay_on) == nullptr) {
                resume();
                return -1;
            }
        }
        if (!zoom_suspended) {
            zoom_leave_if_moved();
            zoom_suspended = true;
        }
        if (menu_bit(s) != g_inputloop.menu_bit) {
            menu_mode_settle();
            s = scr_current();
            if (s == nullptr) return -1;
            g_inputloop.menu_bit = menu_bit(s);
        }

        // Exits, innermost first.
        const InpTarget& t = inp_target_note();
        // The cursor has left the refused group, so coming back to it asks for entry again.
        if (g_inputloop.refused_group != 0 && g_inputloop.refused_window == s->window_id &&
            g_inputloop.refused_group != t.group)
            g_inputloop.refused_group = 0;
        InpEntered in = inp_entered(s);
        if (in.field != 0 && (in.field != t.field || in.occurrence != t.occurrence)) {
            ElementRecord* entered_element = scr_element_of(s, in.field);
            ElementRecord* target_element = s->current_element;
            // Moving between elements of one word-wrapped field counts as staying in it, so
            // neither exit nor entry runs. Only the local copy is adjusted, just enough to get
            // past the field comparisons of this pass. Setting WW_COMPATIBLE to 1 restores an exit
            // for each element.
            if (opt_get(WW_COMPATIBLE) != 1 && entered_element != nullptr && target_element != nullptr &&
                entered_element->field == target_element->field && (target_element->input & INPUT_WRAP) != 0) {
                in.field = t.field;
                in.occurrence = t.occurrence;
            } else {
                inp_field_exit(K_OTHER, 0);
                continue;
            }
        }
        if (in.grid_row != 0 && (in.grid_row != t.grid_row || in.grid != t.grid)) {
            grid_row_exit(K_OTHER, 0);
            in.grid_row = 0;
            continue;
        }
        if (in.group != 0 && in.group != t.group) {
            grp_exit_pending_run(g_inputloop.last_key, 0);
            continue;
        }
        if (in.grid != nullptr && in.grid != t.grid) {
            grid_exit(K_OTHER, 0);
            in.grid = nullptr;
            continue;
        }
        if (in.card != nullptr && in.card != t.card) {
            if (tab_card_hide_chain(in.card, t.card, g_inputloop.last_key) == 0 && scr_current() == s)
                in.card = nullptr;
            continue;
        }
        if (tab_screen_card_exit_entry() != 0) continue;

        ElementRecord* e = s->current_element;
        // With everything left and nothing to enter, the screen waits for keys without a field
        // handler.
        if (e == nullptr) {
            resume();
            g_inputloop.handler = nullptr;
            if (arrows_off()) s->flags |= SCR_CURSOR_OFF;
            else s->flags &= ~SCR_CURSOR_OFF;
            msgl_refresh();
            g_inputloop.submenu_flag = scr_submenu_state();
            return 0;
        }

        // Entries, outermost first.
        if (t.card != nullptr && t.card != in.card) {
            // Here and for the grid, group and row below, the entry is recorded only if the call
            // answered 0 and the screen is still current. Otherwise the next pass compares again
            // with whatever state the call left behind.
            if (tab_card_show(t.card) == 0 && scr_current() == s) inp_entered(s).card = t.card;
            continue;
        }
        if (t.grid != nullptr && t.grid != in.grid) {
            if (grid_entry(K_OTHER, 0) == 0 && scr_current() == s) inp_entered(s).grid = t.grid;
            continue;
        }
        if (t.group != 0 && !group_settled(s, t)) {
            const ElementRecord* before = s->current_element;
            const int refused = grp_entry(K_OTHER);
            if (refused == 0 && scr_current() == s) inp_entered(s).group = t.group;
            // A refusal that left the cursor where it was must not be asked
            // again at once: the cursor stays, outside the group's entry.
            if (refused < 0 && scr_current() == s && s->current_element == before &&
                static_cast<int>(s->current_group) == t.group) {
                g_inputloop.refused_window = s->window_id;
                g_inputloop.refused_group = t.group;
            }
            continue;
        }
        if (t.grid != nullptr && t.grid_row != in.grid_row) {
            if (grid_row_entry(K_OTHER, 0) == 0 && scr_current() == s) inp_entered(s).grid_row = t.grid_row;
            continue;
        }
        if (t.field != in.field) {
            inp_field_entry(0);
            field_entered = true;
            continue;
        }

        // When a submenu has opened, the loop runs again to enter it; the zoom is resumed first,
        // so that pass sets it aside afresh.
        const bool again = settle_on_element(s, e);
        resume();
        if (!again) break;
    }

    s = scr_current();
    if (s == nullptr) return -1;
    // A newly entered field whose value is not yet validated can demand its selection or help
    // screen. The key is pushed so that the next read of the loop finds it ahead of waiting for
    // the user. Item selection wins if the field has both attributes, and a field whose reference
    // cannot be made counts as not validated.
    if (field_entered && s->current_element != nullptr) {
        ElementRecord* e = s->current_element;
        ItemRef ref;
        fld_ref_init(&ref);
        bool validated = fld_ref_for_element(&ref, e, 0, REF_WHOLE) != nullptr && (ref.edit & EDIT_VALIDED) != 0;
        fld_ref_free(&ref, 0);
        if (!validated) {
            if (edit_find(e->field->header.ext, ATTR_HARDITM) != nullptr) inp_push_key(HARD_ITSEL);
            else if (edit_find(e->field->header.ext, ATTR_HARDHLP) != nullptr) inp_push_key(HARD_HELP);
        }
    }
    g_inputloop.submenu_flag = scr_submenu_state();
    return 1;
}

// Answers 1 when the cursor suits the screen's mode, moving it if search is set, and 0 when no
// place was found. A screen without elements loses menu mode and so suits at once.
int inp_menu_mode_place(int search) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return 0;
    if ((s->flags & SCR_MENU_MODE) == 0) return 1;
    if (s->element_count <= 0) {
        s->flags &= ~SCR_MENU_MODE;
        return 1;
    }
    if (ElementRecord* e = s->current_element; e != nullptr && nav_can_enter(e->field_number - 1, 0, NAV_MENU) == 1)
        return 1;
    if (search == 0) return 0;
    // A submenu starts at its first item, without a search.
    if ((s->flags & SCR_SUBMENU) != 0) return sm_gofield(1) == 0 ? 1 : 0;
    int occurrence = 0;
    const int index = nav_next_field(s->element_count, &occurrence, NAV_MENU | VF_OFFSCREEN, NAV_BACKWARD);
    if (index < 0) return 0;
    // The navigation functions count fields from 0, the cursor calls from 1.
    return sm_o_gofield(index + 1, occurrence) == 0 ? 1 : 0;
}

// ---- sm_input and sm_mnutogl ------------------------------------------------------------

extern "C" int sm_mnutogl(int mode) {
    // Returns the mode in force before the call, so a caller can put it back later. IN_AUTO
    // changes nothing and serves as a query; without a screen or with a mode out of range the
    // answer is -1.
    ScreenRecord* s = scr_current();
    if (s == nullptr || mode < IN_AUTO || mode > IN_TOGL) return -1;
    const int before = (s->flags & SCR_MENU_MODE) != 0 ? IN_MENU : IN_DATA;
    bool menu = before == IN_MENU;
    switch (mode) {
        case IN_MENU: menu = true; break;
        case IN_DATA: menu = false; break;
        case IN_TOGL: menu = !menu; break;
        default: break;
    }
    if (menu != (before == IN_MENU)) {
        if (menu) s->flags |= SCR_MENU_MODE;
        else s->flags &= ~SCR_MENU_MODE;
        // Redrawn only on a real change, as the current element looks different in the two modes.
        if (s->current_element != nullptr) fld_elem_invalidate(s->current_element);
    }
    return before;
}

// Runs the key loop until a key is left for the caller. A closing key on a zoomed screen steps the
// zoom back and the loop starts again, so it takes as many such keys as there are zoom steps
// before one is returned.
extern "C" int sm_input(int mode) {
    zoom_resume();
    g_inputloop.context = K_NORMAL;
    int key;
    for (;;) {
        key = key_loop(mode);
        ScreenRecord* s = scr_current();
        if (key < 0 || !returns_from_zoom(key) || s == nullptr || (s->flags & SCR_ZOOM) == 0) break;
        zoom_step_back();
    }
    zoom_leave_if_moved();
    return key;
}

// ---- Default and cancel buttons ---------------------------------------------------------

int inp_button_press(KeyEvent* event, int field_number, int occurrence) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return KH_NOT_MINE;
    ElementRecord* e = scr_element_of(s, field_number);
    if (e == nullptr) return KH_NOT_MINE;
    const FieldRecord* widget = e->field;
    // A failed validation stops the press and swallows the key.
    if (inp_field_validate(field_number, occurrence, K_NORMAL) < 0) return KH_CONSUMED;
    s = scr_current();
    e = s != nullptr ? scr_element_of(s, field_number) : nullptr;
    // Validation may run functions that change the screen, so the element is looked up again and
    // must still belong to the same widget before it is used.
    if (e == nullptr || e->field != widget) return KH_CONSUMED;
    // The field-event hook may take the press: the key is then 0.
    if (InpFieldEventHook hook = inp_field_event_hook(); hook != nullptr && hook(FEV_BUTTON_KEY, e, occurrence) != 0) {
        event->key = 0;
        return KH_RETURN;
    }
    // The sources are tried in a fixed order: the control string, then the key attribute, then the
    // label. The string is run here, and XCTL tells the caller that this has happened.
    if (const char* control = pr_occ_control_string(e, occurrence); control != nullptr && control[0] != '\0') {
        ctl_string_run(control);
        event->key = XCTL;
        return KH_RETURN;
    }
    // The length byte must be at least 4 for bytes 2 and 3 to exist. They hold the key with the
    // high byte first: 0x01 and 0x02 give 0x0102, or 258.
    if (const uint8_t* item = edit_find(widget->header.ext, kAttrButtonKey); item != nullptr && item[0] >= 4) {
        event->key = (item[2] << 8) | item[3];
        return KH_RETURN;
    }
    ItemRef ref;
    fld_ref_init(&ref);
    char label[REF_VALUE_MAX + 1] = "";
    if (fld_ref_for_element(&ref, e, occurrence, REF_READ) != nullptr) fld_ref_get_text(label, &ref);
    fld_ref_free(&ref, 0);
    const char* p = label;
    while (*p == ' ') ++p;
    // An empty or blank label gives no key, so the original key goes on to the other handlers.
    if (*p == '\0') return KH_NOT_MINE;
    // The first non-blank character becomes the key: a label "  Save" returns 'S'. The cast keeps
    // characters above 127 from turning negative, which callers would take for an error.
    event->key = static_cast<unsigned char>(*p);
    return KH_RETURN;
}

int inp_key_default_button(KeyEvent* event) {
    ScreenRecord* s = scr_current();
    if (event->key != NL || s == nullptr || s->default_button_field == 0) return KH_NOT_MINE;
    const int field_number = static_cast<int>(s->default_button_field);
    const int occurrence = s->default_button_occurrence;
    if (scr_fld_is_disabled(s, field_number, occurrence) != 0) return KH_NOT_MINE;
    // On a push button, NL is left to that button's own handler instead of pressing the default
    // one.
    if (s->current_element != nullptr && s->current_element->field->widget_type == WT_PUSH_BUTTON)
        return KH_NOT_MINE;
    return inp_button_press(event, field_number, occurrence);
}

// EXIT presses the cancel button wherever the cursor is, even on another push button; a disabled
// button leaves the key to the other handlers.
int inp_key_cancel_button(KeyEvent* event) {
    ScreenRecord* s = scr_current();
    if (event->key != EXIT || s == nullptr || s->cancel_button_field == 0) return KH_NOT_MINE;
    const int field_number = static_cast<int>(s->cancel_button_field);
    const int occurrence = s->cancel_button_occurrence;
    if (scr_fld_is_disabled(s, field_number, occurrence) != 0) return KH_NOT_MINE;
    return inp_button_press(event, field_number, occurrence);
}

// ---- Start-up ------------------------------------------------------------------------------

namespace {

// The window operations leave the current field (a window opens above, the
// screen closes) through the exit chain with nothing as the target.
int window_field_exit(int context) { return inp_exit_to(context, 0, nullptr, 0); }
// The field below a closed window is entered again (the context carries
// K_EXPOSE, which field entry hands on to the functions).
int window_field_entry(int context) { return inp_field_entry(context); }

}  // namespace

void inp_hooks_install() {
    // The window code reaches the input functions through this table, so operations that open,
    // close or free windows can run field exits and entries without calling this code directly.
    ScrWindowHooks& h = scr_window_hooks();
    h.field_exit_to = window_field_exit;
    h.field_entry = window_field_entry;
    // The field below a closed window enters its selection group again
    // before the field itself.
    h.group_entry = grp_entry;
    // A call rather than a stored value, so the flags are read as they are at that moment.
    h.input_state = [] { return inp_state_flags(); };
    // A window being freed leaves its current field first.
    h.current_field_leave = [](ScreenRecord* screen) { nav_current_field_set(screen, nullptr); };
    h.home = sm_home;
    // A closed window's field time-outs go with it; opening and closing
    // windows recompose the status line.
    h.field_timers_clear = [](uint32_t window_id) { inp_field_timeout_clear(static_cast<int>(window_id), 0); };
    h.status_refresh = msgl_refresh;
    // A closed window is no longer where a pop-up request or a click applies.
    h.popup_target_forget = mouse_forget_window;
    optmnu_hooks_install();
}

// ---- The system menu ------------------------------------------------------------------------

bool inp_system_menu_active() { return g_inputloop.system_menu; }

// Opens the system menu over the current window and turns the choice into keys for that window.
// Everything about the window is read before sm_r_window, because afterwards the menu is the
// current screen. If the menu does not open, its error code is returned and nothing has been
// changed; otherwise the result is 0, whatever was chosen.
int inp_system_menu() {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    const int line = (s->line_offset == VIEWPORT_UNSET ? 0 : s->line_offset) + 1;
    const int column = (s->column_offset == VIEWPORT_UNSET ? 0 : s->column_offset) + 1;
    // True when the viewport shows the whole screen, so there is nothing to scroll to. With 24
    // lines, a last visible line of 23 reaches the end, since 23 + 1 >= 24.
    const bool whole_area = s->view_first_line == VIEWPORT_UNSET ||
                            (s->view_first_line == 0 && s->view_first_column == 0 &&
                             s->view_last_line + 1 >= s->lines && s->view_last_column + 1 >= s->columns);
    const bool edit_mode = (s->flags & SCR_EDIT_MODE) != 0;
    const bool fixed_size = (s->flags & SCR_PERSIST_10000) != 0;
    const bool sibling = (s->flags & SCR_SIBLING) != 0;
    const int opened = sm_r_window(kSystemMenuScreen, line, column);
    if (opened != 0) return opened;

    const bool was_active = g_inputloop.system_menu;
    g_inputloop.system_menu = true;
    ScreenRecord* menu = scr_current();
    const uint32_t menu_id = menu->window_id;
    menu->flags |= SCR_RUNTIME_POPUP;
    // While the menu is open a double click must come back from sm_input instead of being
    // processed; the old route is kept for the end.
    const int mdbl_route = sm_keyoption(MDBL, KEY_ROUTING, KEY_RETURN);
    auto grey = [&](const char* name) {
        const int n = sm_n_fldno(name);
        ElementRecord* e = n > 0 ? scr_element_of(menu, n) : nullptr;
        // A menu screen without an item of that name is accepted, and the item is skipped.
        if (e == nullptr) return;
        // Every access is closed; chosen all the same, the item ends the menu.
        e->protect = kGreyedAccess;
        // The same high-byte-first form that inp_button_press reads back.
        const uint8_t key[2] = {static_cast<uint8_t>(EXIT >> 8), static_cast<uint8_t>(EXIT & 0xFF)};
        edit_put(&e->field->header.ext, kAttrButtonKey, key, sizeof key);
        e->display_attribute = dsp_disabled_attr(e->display_attribute);
        fld_elem_invalidate(e);
    };
    if (whole_area) grey("offset");
    if (!edit_mode) {
        if (fixed_size) grey("resize");
        if (!sibling) grey("next");
        if (addin_attr_flag(&s->header, PI_NO_CLOSE_ITEM) != 0) grey("close");
    }

    // Choices are not carried out here. Their keys are pushed and read only after the menu has
    // closed, so they act on the window below. Keys that match no case keep the menu open, and a
    // negative key ends it.
    for (;;) {
        const int key = sm_input(IN_AUTO);
        if (key == CLWIN || key == MDBL) {
            inp_push_key(CLWIN);
            break;
        }
        if (key == EXIT || key == KEY_FORM_GONE) break;
        if (key == PF2 || key == PF3) {
            inp_push_key(key);
            break;
        }
        if (key == PF4) {
            // Sizing starts, then takes the offset.
            inp_push_key(PF4);
            inp_push_key(VWPT);
            break;
        }
        if (key == PF5) {
            inp_push_key(XMIT);
            inp_push_key(PF5);
            inp_push_key(VWPT);
            break;
        }
        if (key == KEY_CLOSE_REQUEST) {
            inp_push_key(KEY_CLOSE_REQUEST);
            inp_push_key(CLWIN);
            break;
        }
        if (key < 0) break;
    }
    // Closed only if it is still on top; a choice may have closed it already, and then the current
    // window is another one.
    if (ScreenRecord* now = scr_current(); now != nullptr && now->window_id == menu_id) sm_close_window();
    // The earlier value is put back, not false, so a system menu opened from within another leaves
    // the outer one marked as active.
    g_inputloop.system_menu = was_active;
    // A negative value means the old route could not be read, so there is none to restore.
    if (mdbl_route >= 0) sm_keyoption(MDBL, KEY_ROUTING, mdbl_route);
    msgl_refresh();
    return 0;
}

// Callers read and set the flags through the reference; there is one set for the whole program,
// starting at 0.
int& inp_state_flags() {
    static int flags = 0;
    return flags;
}
