// Local key handlers; see keyhandler.h.
//
// Positions inside a field are columns of its data (the shift offset
// included); the field keeps the cursor column of its shown window
// (fieldnav.h). Typing and deleting work on the current element of the
// current screen; a masked element's text holds the display form, literals in
// place, so a typed character goes straight to its column.
#include "interaction/keyhandler.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interaction/checks.h"
#include "interaction/cuakeys.h"
#include "interaction/cursormove.h"
#include "interaction/editmask.h"
#include "interaction/exitchain.h"
#include "interaction/fieldexit.h"
#include "interaction/fieldnav.h"
#include "interaction/grid.h"
#include "interaction/help.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/keynames.h"
#include "interaction/keysource.h"
#include "interaction/letters.h"
#include "interaction/mouse.h"
#include "interaction/optmenu.h"
#include "interaction/scale.h"
#include "interaction/scrlpos.h"
#include "interaction/selgroup.h"
#include "interaction/shiftfield.h"
#include "interaction/winopen.h"
#include "interaction/wordwrap.h"
#include "interaction/zoom.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "props/occprops.h"
#include "props/propapi.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/tabdeck.h"
#include "screens/viewport.h"
#include "screens/winselect.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_window.h"

namespace {

int g_select_flag = 0;

// Transaction-manager requests of the key handlers.
constexpr int TM_REQ_TYPED = 2;          // a typed character changes a field (length, field, occurrence; text)
constexpr int TM_REQ_INSDEL_ALLOWED = 7; // may a protected occurrence be inserted or deleted (key, field, 0; element)

// Presentation control-hook operation told of a changed range of an element.
constexpr int CTL_ELEMENT_CHANGED = 1792;

// Application properties read here.
constexpr int PROP_CLICK_SELECT_ON_ENTRY = 521;  // a click does not select the contents on entry
constexpr int PROP_XMIT_NO_ACTIVATE = 533;       // XMIT does not activate menu items and buttons

// ---- The current field -----------------------------------------------------------------

using Current = InpCurrent;

Current current() { return inp_current(); }

bool is_char_key(int key) { return key >= 1 && key <= 255; }
bool keyhandler_menu_mode(const ScreenRecord* s) { return s != nullptr && (s->flags & SCR_MENU_MODE) != 0; }
int protection() { return inp_protection(); }

// True when a key carries Alt: its modifier bit, or an Alt letter of the
// function-key family.
bool has_alt(int key) {
    if ((key & XK_FKEY) != 0) return (key & XK_ALT_2) != 0 || (key & 0x1F) == 3;
    return (key & XK_ALT_1) != 0;
}
// The key without Alt and Shift.
int without_alt(int key) {
    if ((key & XK_FKEY) != 0) return key & ~(XK_ALT_2 | XK_SHFT_2);
    return key & ~(XK_ALT_1 | XK_SHFT_1);
}
int alt_bit(int key) { return (key & XK_FKEY) != 0 ? XK_ALT_2 : XK_ALT_1; }

// The movement flags of a key: its routing byte's option bits and the menu bit.
int keyhandler_key_flags(int key) {
    const int route = key_route_get(key);
    return (route > 0 ? route & VF_ROUTE : 0) | (keyhandler_menu_mode(scr_current()) ? NAV_MENU : 0);
}

// The length of the element's data (its shifting length when it shifts).
int keyhandler_data_length(const ElementRecord* e) { return fld_display_length(e->field); }

// The data column under the cursor.
int cursor_position(const ElementRecord* e) { return fld_cursor_data_column(e->field); }

bool literal_at(const ElementRecord* e, int position) { return mask_position_is_literal(e, position) != 0; }

// The next position after `from` (before it for step -1) that is not a
// literal, or -1.
int next_input_position(const ElementRecord* e, int from, int step) {
    const int length = keyhandler_data_length(e);
    for (int p = from + step; p >= 0 && p < length; p += step) {
        if (!literal_at(e, p)) return p;
    }
    return -1;
}

// Puts the cursor on a data column of the current element, shifting the field
// so that the column shows.
void keyhandler_cursor_to(ElementRecord* e, int position) { inp_show_offset(e, position); }

// True when the element's text is blank.
bool text_blank(const ElementRecord* e) {
    if (e->text == nullptr) return true;
    const int length = keyhandler_data_length(e);
    for (int k = 0; k < length; ++k) {
        if (e->text[k] != ' ') return false;
    }
    return true;
}

bool keyhandler_has_null_edit(const FieldRecord* field) {
    NullEdit null_edit{};
    return fld_widget_null_edit(field, &null_edit);
}

// Empties the current field as selected contents are emptied on the first
// editing key: one blank when the field has a null edit, else cleared from the
// cursor when no presentation layer shows the selection.
void clear_selected_contents(const Current& c) {
    if (keyhandler_has_null_edit(c.field)) {
        sm_putfield(c.element->field_number, " ");
    } else if (xi_control_hook() == nullptr) {
        nav_cursor_sync(c.screen);
        fld_clear_from_cursor(CLEAR_NORMAL);
    }
}

// Validation of the current item and whether the screen and element stayed.
bool validate_current(int context) {
    const Current before = current();
    const int result = inp_current_validate(context);
    const Current after = current();
    return result >= 0 && after.screen == before.screen && after.element == before.element;
}

// The previous enterable item in the key's direction, as BKSP and LARR move
// in menus and groups.
int move_to_previous_item(int flags) {
    const Current c = current();
    if (c.element == nullptr) return -1;
    int occurrence = fld_elem_occurrence(c.element);
    const int index = nav_next_field(c.element->field_number - 1, &occurrence, flags, NAV_BACKWARD);
    if (index < 0) return -1;
    return occurrence > 0 ? sm_o_gofield(index + 1, occurrence) : sm_gofield(index + 1);
}

// ---- Typing ---------------------------------------------------------------------------------

// Stores the element's text with character c put at a data column.
void store_typed(const Current& c, int position, int ch) {
    const int length = keyhandler_data_length(c.element);
    std::string text(c.element->text, static_cast<size_t>(length));
    text[static_cast<size_t>(position)] = static_cast<char>(ch);
    // A masked field's value is put in its data form.
    std::string value;
    if (const char* pairs = mask_of_element(c.element); pairs != nullptr) {
        // Built through the mask: every literal stands at its position.
        const int count = mask_pair_count(pairs);
        const int first = elem_right_justified(c.element) ? length - count : 0;
        for (int k = 0; k < count; ++k) {
            const int at = first + k;
            if (at >= 0 && at < length && (pairs[2 * k] & 1) == 0) text[static_cast<size_t>(at)] = pairs[2 * k + 1];
        }
        value.assign(static_cast<size_t>(length), ' ');
        mask_strip_text(pairs, elem_right_justified(c.element), text.data(), length, value.data());
    }
    if (ControlHook hook = xi_control_hook(); hook != nullptr) {
        FldUpdateNotice notice{c.element, position};
        hook(CTL_ELEMENT_CHANGED, position, &notice);
    }
    if (tm_request_hook != nullptr) {
        tm_request_hook(TM_REQ_TYPED, length, c.element->field_number, fld_elem_occurrence(c.element), text.data());
    }
    sm_putfield(c.element->field_number, value.empty() ? text.c_str() : value.c_str());
}

// Whether a blank can be opened at the cursor (a test only).
bool blank_can_open() { return fld_char_insert(0) == 0; }

// ---- Deleting -------------------------------------------------------------------------------

// BKSP and DELE in a text field.
int delete_key(const Current& c, int key) {
    if ((protection() & PROT_EPROTECT) != 0) return KH_REFUSED;
    if (inp_field_select_on_entry(c.element) != 0) {
        clear_selected_contents(c);
        inp_select_flag_clear();
        return KH_HANDLED;
    }
    inp_select_flag_clear();
    if (xi_control_hook() != nullptr) {
        if (inp_selection_delete(c.element) > 0) return KH_HANDLED;
    }
    const bool right = elem_right_justified(c.element);
    const int length = keyhandler_data_length(c.element);
    const int cursor = cursor_position(c.element);
    int position = cursor;
    if (right && inp_insert_mode() == 0 && position < length - 1) --position;
    if (key == BKSP) {
        const int previous = next_input_position(c.element, position, -1);
        if (previous < 0) return KH_HANDLED;  // nothing before the first input position
        position = previous;
    } else if (literal_at(c.element, position)) {
        return KH_REFUSED;
    }
    keyhandler_cursor_to(c.element, position);
    fld_char_delete();
    if (right) {
        // The text closed up from the left: the cursor goes back to where it
        // stood, past literals to the right.
        int back = cursor;
        while (back < length - 1 && literal_at(c.element, back)) ++back;
        keyhandler_cursor_to(c.element, back);
    }
    return KH_HANDLED;
}

// ---- Occurrence insertion and deletion ----------------------------------------------------

int insdel_key(int key) {
    inp_field_exit(K_INSDEL, 0);
    grid_row_exit(key, 0);
    const Current now = current();
    if (now.element == nullptr) return KH_REFUSED;
    if ((protection() & (PROT_EPROTECT | PROT_CPROTECT)) != 0) {
        const bool allowed = tm_request_hook != nullptr &&
                             tm_request_hook(TM_REQ_INSDEL_ALLOWED, key, now.element->field_number, 0, now.element) != 0;
        if (!allowed) return KH_REFUSED;
    }
    FieldRecord* field = now.field;
    const int occurrence = fld_elem_occurrence(now.element);
    fld_array_ioccur(field, occurrence, key == INSL ? 1 : -1);
    int maximum = fld_occurrence_count(now.element);
    int target = occurrence;
    if (target > maximum) target = maximum;
    if (target < 1) target = 1;
    sm_o_gofield(field->elements[0].field_number, target);
    inp_protection_note();
    return KH_HANDLED;
}

// ---- The submenu table ------------------------------------------------------------------------

enum class SubmenuAction { none, open, close_one, close_all, first_item };

SubmenuAction submenu_action(int key, int depth) {
    const int column = depth <= 0 ? 0 : (depth == 1 ? 1 : 2);
    static const SubmenuAction table[4][3] = {
        {SubmenuAction::none, SubmenuAction::close_all, SubmenuAction::close_one},    // LARR
        {SubmenuAction::none, SubmenuAction::open, SubmenuAction::open},              // RARR
        {SubmenuAction::open, SubmenuAction::none, SubmenuAction::none},              // DARR
        {SubmenuAction::none, SubmenuAction::first_item, SubmenuAction::none},        // UARR
    };
    int row;
    switch (key) {
    case LARR: row = 0; break;
    case RARR: row = 1; break;
    case DARR: row = 2; break;
    case UARR: row = 3; break;
    default: return SubmenuAction::none;
    }
    return table[row][column];
}

// ---- Arrows on list boxes ------------------------------------------------------------------------

// A list box that allows several selections (and is no group's member).
bool multiple_list(const FieldRecord* field) {
    return field->widget_type == WT_LIST_BOX && grp_selection_mode(field) == GRP_MODE_ANY &&
           (field->widget_flags & WIDGET_LISTBOX_MODE) != 0 && (field->widget_flags & WIDGET_IN_GROUP) == 0;
}

// Sets or clears one occurrence's selection, validated as a list selection.
bool list_set(FieldRecord* field, int occurrence, bool want) {
    if ((fld_elem_bitop(field, occurrence, BIT_TST, N_SELECTED) == 1) == want) return true;
    fld_elem_bitop(field, occurrence, want ? BIT_SET : BIT_CLR, N_SELECTED);
    return inp_field_validate(field->elements[0].field_number, occurrence, INP_CONTEXT_LIST_SELECT) >= 0;
}

void list_repaint(FieldRecord* field) {
    for (int k = 0; k < field->element_count; ++k) fld_elem_invalidate(&field->elements[k]);
}

// Toggles one occurrence, as a click with the toggle modifier does; later
// extensions keep the other selections.
bool list_toggle(FieldRecord* field, int occurrence) {
    const bool ok = list_set(field, occurrence, fld_elem_bitop(field, occurrence, BIT_TST, N_SELECTED) != 1);
    list_repaint(field);
    field->selection_anchor = occurrence;
    field->indicator_flags = static_cast<uint16_t>(field->indicator_flags | IND_SELECTION_KEPT);
    return ok;
}

// Selects one occurrence of a list alone, as a plain click does: the others
// are deselected, each change validated as a list selection. False when a
// validation failed.
bool list_select_alone(FieldRecord* field, int occurrence) {
    const int count = fld_occurrence_count(&field->elements[0]);
    bool ok = true;
    for (int k = count; k >= 1; --k) {
        if (!list_set(field, k, k == occurrence)) ok = false;
    }
    list_repaint(field);
    field->selection_anchor = occurrence;
    field->indicator_flags = static_cast<uint16_t>(field->indicator_flags & ~IND_SELECTION_KEPT);
    return ok;
}

// Stretches the selection from the list's anchor to an occurrence, as a click
// with the extend modifier does: the range takes the anchor's state after a
// toggle, else it becomes the whole selection.
bool list_extend(FieldRecord* field, int occurrence) {
    const int anchor = field->selection_anchor > 0 ? field->selection_anchor : 1;
    const bool kept = (field->indicator_flags & IND_SELECTION_KEPT) != 0;
    const bool state = kept ? fld_elem_bitop(field, anchor, BIT_TST, N_SELECTED) == 1 : true;
    const int low = std::min(anchor, occurrence);
    const int high = std::max(anchor, occurrence);
    const int count = fld_occurrence_count(&field->elements[0]);
    bool ok = true;
    for (int k = count; k >= 1; --k) {
        const bool inside = k >= low && k <= high;
        if (!inside && kept) continue;
        if (!list_set(field, k, inside ? state : false)) ok = false;
    }
    list_repaint(field);
    return ok;
}

// DARR and UARR on a list box that is an exactly-one group's member, or that
// allows several selections (outside add mode): the selection follows the
// cursor. Other kinds leave the arrows to the next handler.
int list_arrow_key(const Current& c, int key) {
    if (c.field->widget_type != WT_LIST_BOX) return KH_NOT_MINE;
    const int mode = grp_selection_mode(c.field);
    const bool one_of = mode == GRP_MODE_EXACTLY_ONE;
    if (!one_of && !(multiple_list(c.field) && inp_add_mode() == 0)) return KH_NOT_MINE;
    const int before = fld_elem_occurrence(c.element);
    nav_vertical_move(key, keyhandler_key_flags(key));
    const Current now = current();
    if (now.element == nullptr) return KH_CONSUMED;
    if (now.element == c.element && fld_elem_occurrence(now.element) == before) return KH_HANDLED;
    if (inp_entry_exit(0, 0) != 1) return KH_CONSUMED;
    const Current moved = current();
    if (moved.element == nullptr || moved.field != c.field) return KH_HANDLED;
    const int occurrence = fld_elem_occurrence(moved.element);
    if (one_of) {
        if (grp_is_selected(moved.element->field_number, occurrence) != 1) {
            grp_toggle_select(moved.element->field_number, occurrence);
        }
        return validate_current(K_ARROW) ? KH_HANDLED : KH_CONSUMED;
    }
    return list_select_alone(moved.field, occurrence) ? KH_HANDLED : KH_CONSUMED;
}

// The extending movements on a list that allows several selections: the
// cursor moves and the selection stretches from the anchor to it.
int list_extend_key(const Current& c, int key) {
    if (!multiple_list(c.field)) return KH_NOT_MINE;
    const int moved =
        key == EXTD || key == EXTU ? nav_vertical_move(key, keyhandler_key_flags(key)) : nav_list_move(key);
    if (moved < 0) return KH_REFUSED;
    if (inp_entry_exit(0, 0) != 1) return KH_CONSUMED;
    const Current now = current();
    if (now.element == nullptr || now.field != c.field) return KH_CONSUMED;
    return list_extend(now.field, fld_elem_occurrence(now.element)) ? KH_HANDLED : KH_CONSUMED;
}

// Help or item selection on the current element. A value that it put into the
// field leaves the field forward like TAB (validating), unless the element is
// NOTAB or the key is also routed back to the caller (the hard help and item
// selection keys never are).
int help_then_leave(KeyEvent* event, const ElementRecord* element) {
    const int key = event->key;
    const bool put = help_key(key);
    const int route = key_route_get(key);
    const bool returned = key != HARD_HELP && key != HARD_ITSEL && route > 0 && (route & KEY_RETURN) != 0;
    if (!put || (element->input & INPUT_NOTAB) != 0 || returned) return KH_HANDLED;
    KeyEvent tab = *event;
    tab.key = TAB;
    return inp_leave_forward(&tab, 1);
}

}  // namespace

// ---- The current field ---------------------------------------------------------------------------

InpCurrent inp_current() {
    InpCurrent c;
    c.screen = scr_current();
    if (c.screen != nullptr) c.element = c.screen->current_element;
    if (c.element != nullptr) c.field = c.element->field;
    if (c.field == nullptr) c.element = nullptr;
    return c;
}

// ---- The select-on-entry flag ------------------------------------------------------------------

void inp_select_flag_set() { g_select_flag = 1; }

void inp_select_flag_clear() {
    if (g_select_flag == 0) return;
    g_select_flag = 0;
    if (const Current c = current(); c.element != nullptr) fld_elem_invalidate(c.element);
}

int inp_select_flag() { return g_select_flag; }

int inp_field_select_on_entry(ElementRecord* element) {
    const Current c = current();
    if (element == nullptr || element != c.element) return 0;
    const int type = element->field->widget_type;
    if (type != WT_TEXT && type != 2 && type != 3 && type != WT_COMBO_BOX) return 0;
    if (keyhandler_has_null_edit(element->field)) {
        ItemRef ref;
        if (fld_ref_for_element(&ref, element, 0, REF_READ) != nullptr) {
            const int null = fld_ref_is_null(&ref);
            fld_ref_free(&ref, 0);
            if (null == 1) return 1;
        }
    }
    // In windows a text field entered by Tab or Back-tab selects its text as
    // a desktop's edit control does, so that typing replaces it; a click
    // puts the cursor where it lands.
    const int last = inp_last_key();
    const bool windows_entry = xi_control_hook() != nullptr && (last == TAB || last == BACK);
    if (g_select_flag == 0 || ((element->edit & EDIT_CLRINP) == 0 && !windows_entry) || text_blank(element)) return 0;
    if (inp_last_key() == MOUS && pr_app_int_get(PROP_CLICK_SELECT_ON_ENTRY) == 0) return 1;
    const int column = fld_cursor_column(element->field);
    const int edge = elem_right_justified(element) ? fld_last_input_column(element) : fld_first_input_column(element);
    return column == edge ? 1 : 0;
}

// ---- Shared routines ----------------------------------------------------------------------------

int inp_exit_for_key(int key, int context, int validate) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || inp_entered(screen).field == 0) return 0;
    if (keyhandler_menu_mode(screen)) validate = 0;
    int result = inp_field_exit(context, validate);
    if (result >= 0) {
        const int route = key_route_get(key);
        const bool changes_group = route > 0 && (route & (VF_GROUP | VF_CHANGE)) == (VF_GROUP | VF_CHANGE);
        if (changes_group && screen->current_group != 0) {
            result = grid_row_exit(key, 0);
            if (result >= 0) result = grp_exit_pending_run(key, 0);
        }
    }
    return result < 0 ? KH_CONSUMED : result;
}

int inp_leave_forward(KeyEvent* event, int validate) {
    if (validate) {
        inp_select_flag_set();
        if (!validate_current(K_NORMAL)) return KH_CONSUMED;
    }
    const Current c = current();
    if (c.element == nullptr) return KH_CONSUMED;
    // A return-entry field gives a key instead of moving.
    if ((c.element->input & INPUT_BIT15) != 0) {
        const uint8_t* item = edit_find(c.field->header.ext, ATTR_KEY);
        if (item != nullptr && item[0] >= 4) {
            event->key = (item[2] << 8) | item[3];
        } else if ((c.element->input & INPUT_NOTAB) != 0 && c.element->text != nullptr) {
            event->key = static_cast<unsigned char>(c.element->text[fld_last_input_column(c.element) +
                                                                     fld_shift_offset(c.field)]);
        }
        return KH_RETURN;
    }
    if (inp_field_exit(K_NORMAL, 0) < 0) return KH_CONSUMED;
    if (event->key == NL && grid_of_element(c.element) != nullptr && grid_row_exit(NL, 0) != 0) return KH_CONSUMED;
    int key = event->key;
    const int route = key_route_get(key);
    if (c.screen->current_group != 0 && route > 0 && (route & (VF_GROUP | VF_CHANGE)) == (VF_GROUP | VF_CHANGE)) {
        if (grp_validate(static_cast<int>(c.screen->current_group), K_NORMAL) != 0) return KH_CONSUMED;
        key = ' ';
    }
    if (ControlHook hook = xi_control_hook(); hook != nullptr && hook(CTL_MOVE_FORWARD, key, event) != 0) {
        return KH_HANDLED;
    }
    switch (key) {
    case ' ':
    case RARR:
        nav_move_forward(keyhandler_key_flags(key));
        break;
    case BKSP:
    case LARR:
        move_to_previous_item(keyhandler_key_flags(key));
        break;
    case NL:
        sm_nl();
        break;
    case TAB:
        sm_tab();
        break;
    default:
        if (nav_move_forward(keyhandler_key_flags(TAB)) < 0) sm_tab();
        break;
    }
    return KH_HANDLED;
}

int inp_type_char(KeyEvent* event) {
    const Current c = current();
    if (c.element == nullptr) return KH_REFUSED;
    int ch = event->key & 0xFF;
    // A control character that no key stands for is no text: it rings the
    // bell and leaves the value, a selection included, as it was. A
    // word-wrapped text takes the tab and the line end that its keys type.
    const bool wrapped = (c.element->input & INPUT_WRAP) != 0;
    if ((ch < 0x20 || ch == 0x7F) && !(wrapped && (ch == '\t' || ch == '\n'))) return KH_REFUSED;
    bool insert = inp_insert_mode() != 0;
    // 1. A selection the presentation layer holds goes first. A character the
    // field refuses changes nothing, the selection included: it is checked
    // first against the text as the deletion would leave it.
    if (ControlHook hook = xi_control_hook(); hook != nullptr) {
        int start = 0;
        if (hook(CTL_SELECTION_GET, c.element->field_number, &start) > 0 &&
            chk_char_validate(ch, inp_field_select_on_entry(c.element)) == 0) {
            return opt_get(CHAR_VAL_OPT) == CHAR_MSG ? KH_HANDLED : KH_REFUSED;
        }
        const int removed = inp_selection_delete(c.element);
        if (removed == 0) return KH_REFUSED;
        if (removed > 0) insert = true;
    }
    // 2. The presentation layer may take the character.
    if (ControlHook hook = xi_control_hook(); hook != nullptr && hook(CTL_TYPE_CHAR, ch, c.element) == 2) {
        return KH_HANDLED;
    }
    // 3. The position.
    const bool right = elem_right_justified(c.element);
    const int length = keyhandler_data_length(c.element);
    if (length <= 0 || c.element->text == nullptr) return KH_REFUSED;
    int position = cursor_position(c.element);
    if ((c.element->edit & EDIT_CHAR_MASK) == EDIT_N_YES_NO) position = right ? length - 1 : 0;
    if (position >= length) position = length - 1;
    if (literal_at(c.element, position)) return KH_REFUSED;
    // 4. The character check (it may convert the case).
    const int selected = inp_field_select_on_entry(c.element);
    const int checked = chk_char_validate(ch, selected);
    if (checked == 0) return opt_get(CHAR_VAL_OPT) == CHAR_MSG ? KH_HANDLED : KH_REFUSED;
    ch = checked;
    // 5. The last position of a field that does not tab out.
    const bool notab = (c.element->input & INPUT_NOTAB) != 0;
    if (opt_get(IN_ENDCHAR) != 0 && notab && !right && position == length - 1 &&
        c.element->text[length - 1] != ' ') {
        return KH_REFUSED;
    }
    // 6. The first editing key ends the selection; word wrap types its own way.
    inp_select_flag_clear();
    if ((c.element->input & INPUT_WRAP) != 0) {
        if (const int wrapped = ww_key_char(ch, selected); wrapped != 0) return wrapped;
    }
    // 7. Selected contents are replaced.
    if (selected) clear_selected_contents(c);
    // 8. Insert mode, or the last position of a right-justified field, opens a blank.
    const bool opens = insert || (right && position == length - 1);
    if (opens) {
        const int saved = fld_cursor_column(c.field);
        keyhandler_cursor_to(c.element, position);
        if (fld_char_insert(1) != 0 && opt_get(IN_ENDCHAR) != 0 && insert) {
            fld_cursor_column_set(c.field, saved);
            return KH_REFUSED;
        }
    }
    // 9. The character goes in.
    if (c.element->text[position] != static_cast<char>(ch) || (c.element->state & STATE_REPAINT) != 0) {
        store_typed(c, position, ch);
    }
    // 10. The cursor moves on, or the field is left at its end.
    const int next = next_input_position(c.element, position, 1);
    if (right) {
        // The text grows from the right: the cursor stays at the last position
        // and the field is left when it is full.
        keyhandler_cursor_to(c.element, position);
        if (!notab && position == length - 1 && !blank_can_open()) return inp_leave_forward(event, 1);
        return KH_HANDLED;
    }
    if (next >= 0) {
        keyhandler_cursor_to(c.element, next);
        return KH_HANDLED;
    }
    keyhandler_cursor_to(c.element, position);
    if (!notab) return inp_leave_forward(event, 1);
    return KH_HANDLED;
}

int inp_selection_delete(ElementRecord* element) {
    ControlHook hook = xi_control_hook();
    if (hook == nullptr || element == nullptr || element->field == nullptr) return 0;
    WindowStack& stack = scr_window_stack();
    ScreenRecord* saved = stack.current;
    if (element->field->header.owner != nullptr) stack.current = element->field->header.owner;
    int start = 0;
    const int selected = hook(CTL_SELECTION_GET, element->field_number, &start);
    int removed = -1;
    if (selected >= 0 && element->text != nullptr) {
        const int length = keyhandler_data_length(element);
        int first = start < 0 ? 0 : start;
        int end = start + selected;
        if (end > length) end = length;
        removed = 0;
        if (first < end) {
            std::string text(element->text, static_cast<size_t>(length));
            const char* pairs = mask_of_element(element);
            const bool right = elem_right_justified(element);
            const bool punct_stays = mask_has_char_edit(element);
            std::string kept;
            for (int k = 0; k < length; ++k) {
                const bool inside = k >= first && k < end;
                const bool literal = (pairs != nullptr && literal_at(element, k)) ||
                                     (punct_stays && mask_is_punct(static_cast<unsigned char>(text[k])));
                if (inside && !literal) {
                    ++removed;
                } else if (!literal) {
                    kept += text[k];
                }
            }
            // The characters left close up over the input positions.
            std::string result(static_cast<size_t>(length), ' ');
            std::vector<int> inputs;
            for (int k = 0; k < length; ++k) {
                const bool literal = (pairs != nullptr && literal_at(element, k)) ||
                                     (punct_stays && mask_is_punct(static_cast<unsigned char>(text[k])));
                if (literal) {
                    result[static_cast<size_t>(k)] = text[static_cast<size_t>(k)];
                } else {
                    inputs.push_back(k);
                }
            }
            const size_t n = kept.size() < inputs.size() ? kept.size() : inputs.size();
            for (size_t i = 0; i < n; ++i) {
                const size_t slot = right ? inputs.size() - n + i : i;
                result[static_cast<size_t>(inputs[slot])] = kept[i];
            }
            // A masked field's value is put in its data form.
            std::string value = result;
            if (pairs != nullptr) mask_strip_text(pairs, right, result.data(), length, value.data());
            sm_putfield(element->field_number, value.c_str());
            int cursor = first;
            if (right) {
                while (cursor < length - 1 && literal_at(element, cursor)) ++cursor;
            }
            if (stack.current == saved) keyhandler_cursor_to(element, cursor);
        }
        hook(CTL_SELECTION_CLEAR, element->field_number, nullptr);
    }
    stack.current = saved;
    return removed;
}

void inp_show_offset(ElementRecord* element, int offset) {
    if (element == nullptr || element->field == nullptr) return;
    FieldRecord* field = element->field;
    const int limit = keyhandler_data_length(element);
    if (offset >= limit) offset = limit - 1;
    if (offset < 0) offset = 0;
    nav_element_at_column(element, offset - fld_shift_to_show(field, element, offset));
}

int inp_text_end(ElementRecord* element, int offset) {
    if (element == nullptr || element->text == nullptr) return offset;
    const int length = keyhandler_data_length(element);
    if (offset >= length) offset = length - 1;
    if (offset < 0) offset = 0;
    const char* text = element->text;
    if (elem_right_justified(element)) {
        for (int k = 0; k < offset; ++k) {
            if (text[k] != ' ') return offset;
        }
        int p = offset;
        while (p < length - 1 && text[p] == ' ') ++p;
        return p;
    }
    for (int k = offset; k < length; ++k) {
        if (text[k] != ' ') return offset;
    }
    int p = offset;
    while (p > 0 && text[p - 1] == ' ') --p;
    return p;
}

int inp_submenu_key(int key) {
    ScreenRecord* screen = scr_current();
    if (!keyhandler_menu_mode(screen)) return KH_NOT_MINE;
    WindowStack& stack = scr_window_stack();
    switch (submenu_action(key, stack.submenu_count)) {
    case SubmenuAction::none:
        return KH_NOT_MINE;
    case SubmenuAction::open:
        if (inp_submenu_open() == 0) {
            sm_submenu_close();
            scr_submenu_state() = 0;
            return KH_NOT_MINE;
        }
        break;
    case SubmenuAction::close_one:
        if (screen == nullptr || (screen->flags & SCR_SUBMENU) == 0) return KH_NOT_MINE;
        sm_close_window();
        break;
    case SubmenuAction::close_all:
        if (sm_submenu_close() != 0) return KH_HANDLED;
        scr_submenu_state() = 0;
        return KH_NOT_MINE;
    case SubmenuAction::first_item: {
        const ElementRecord* element = screen != nullptr ? screen->current_element : nullptr;
        if (element == nullptr || element->field_number != 1 || opt_get(OP_SUBMENU) != 1) return KH_NOT_MINE;
        sm_submenu_close();
        break;
    }
    }
    scr_submenu_state() = 1;
    return KH_HANDLED;
}

namespace {
InpSubmenuHook g_submenu_hook = nullptr;
}  // namespace

int inp_submenu_open() {
    ScreenRecord* opener = scr_current();
    if (opener == nullptr || opener->current_element == nullptr) return 0;
    ElementRecord* item = opener->current_element;
    char window_text[REF_VALUE_MAX + 1];
    if (edit_text(item->field->header.ext, ATTR_SUBMENU, window_text, sizeof window_text) <= 0) return 0;
    WindowStack& stack = scr_window_stack();
    const int depth = stack.submenu_count;
    // The item's screen shows the item first, so that the submenu opens
    // beside what the user sees.
    scr_viewport_follow_cursor(opener);
    if (ctl_window_open(window_text, 0) != 0) return 0;
    ScreenRecord* submenu = scr_current();
    if (submenu == nullptr || submenu == opener) return 0;
    if (depth != 0) {
        // A nested submenu that would cover the item that opened it moves left
        // to end one column before the item's start.
        const int item_start = opener->column_offset + item->column;
        const int item_end = item_start + item->field->length;
        if (submenu->column_offset < item_end) {
            int column = item_start - 1 - submenu->columns;
            if (column < 0) column = 0;
            submenu->column_offset = static_cast<int16_t>(column);
            submenu->flags |= SCR_REDRAW;
        }
    }
    ++stack.submenu_count;
    scr_submenu_state() = 1;
    submenu->flags |= SCR_MENU_MODE | SCR_SUBMENU;
    if (g_submenu_hook != nullptr) g_submenu_hook(0);
    return 1;
}

InpSubmenuHook inp_submenu_hook_set(InpSubmenuHook hook) {
    InpSubmenuHook previous = g_submenu_hook;
    g_submenu_hook = hook;
    return previous;
}

// ---- Handlers ------------------------------------------------------------------------------------

int inp_key_default(KeyEvent* event) {
    int key = event->key;
    ScreenRecord* screen = scr_current();
    const int valid_option = opt_get(IN_VALID) != 0 ? 1 : 0;
    // 1. Exit processing first.
    int exit = 0;
    switch (key) {
    case TAB:
    case NL:
        exit = inp_exit_for_key(key, K_NORMAL, 0);
        break;
    case BACK:
        exit = inp_exit_for_key(key, K_BACKTAB, valid_option);
        break;
    case HOME:
    case EMOH:
        exit = inp_exit_for_key(key, K_OTHER, valid_option);
        inp_context_set(K_NORMAL);
        break;
    case OPTDN:
        return KH_CONSUMED;
    default:
        if (has_alt(key)) {
            // Decomposed first, so that an Alt letter of the function-key
            // family (ALTA ..) becomes its letter with Alt.
            const int base = without_alt(key_decompose(key));
            if (base == ' ') return KH_HANDLED;
            exit = inp_exit_for_key(base, K_OTHER, 0);
            key = base | alt_bit(base);
        }
        break;
    }
    if (exit < 0) return exit;
    // 2. The keys themselves.
    const int flags = keyhandler_key_flags(key);
    switch (key) {
    case SYSMN:
        inp_system_menu();
        return KH_HANDLED;
    case XMIT:
        return sm_s_val() == 0 ? KH_RETURN : KH_CONSUMED;
    case EXIT:
    case KEY_CLOSE_REQUEST:
        return KH_RETURN;
    case HELP:
    case FHLP:
    case CSHLP:
    case ITSEL:
    case HARD_HELP:
    case HARD_ITSEL:
        help_key(key);
        return KH_HANDLED;
    case TAB:
        sm_tab();
        return KH_HANDLED;
    case NL:
        sm_nl();
        return KH_HANDLED;
    case BACK:
        sm_backtab();
        return KH_HANDLED;
    case HOME:
        sm_home();
        return KH_HANDLED;
    case EMOH:
        sm_last();
        return KH_HANDLED;
    case INS:
    case LP:
    case REFR:
    case MNBR:
    case ADDM:
    case ACTIVATE:
        return KH_HANDLED;
    case CLR:
        sm_cl_unprot();
        return KH_HANDLED;
    case SPGU:
    case SPGD:
        scrl_key_scroll_check(key);
        return KH_HANDLED;
    case LSHF:
    case RSHF:
        return fld_shift_current_by_key(key) != 0 ? KH_HANDLED : KH_REFUSED;
    case LARR:
    case RARR:
        nav_horizontal_move(key, flags);
        return KH_HANDLED;
    case DARR:
    case UARR:
        nav_vertical_move(key, flags);
        return KH_HANDLED;
    case ZOOM: {
        const Current c = current();
        if (c.element == nullptr) return KH_REFUSED;
        return zoom_field(c.element->field_number, fld_elem_occurrence(c.element)) > 0 ? KH_HANDLED : KH_REFUSED;
    }
    case MTGL:
        if (opt_get(AUTO_TOGGLE) != 0) return KH_HANDLED;
        sm_mnutogl(IN_TOGL);
        if (inp_menu_mode_place(1) == 1) return KH_HANDLED;
        sm_mnutogl(IN_TOGL);
        return KH_REFUSED;
    case VWPT:
    case CYCL:
        if (key == VWPT) {
            sm_winsize();
        } else {
            sm_wrotate(1);
        }
        if (screen != nullptr && (screen->flags & SCR_EDIT_MODE) != 0) {
            event->key = 0;
            return KH_RETURN;
        }
        return KH_HANDLED;
    case BOFD:
    case EOFD:
        cua_field_start_end(key);
        return KH_HANDLED;
    default:
        break;
    }
    // 3. A character or an Alt key may select a field by its first letter or mnemonic.
    if (!has_alt(key) && !is_char_key(key)) return KH_REFUSED;
    const int jump = match_letter_go(key);
    if (jump == 0) return KH_REFUSED;
    if (jump < 0) return KH_HANDLED;
    ElementRecord* target = scr_current() != nullptr ? scr_current()->current_element : nullptr;
    inp_entry_exit(0, 0);
    if (target != nullptr && scr_current() != nullptr && scr_current()->current_element == target) {
        inp_push_key(ACTIVATE);
        return KH_HANDLED;
    }
    return KH_REFUSED;
}

int inp_key_text(KeyEvent* event) {
    const int key = event->key;
    const Current c = current();
    if (c.element == nullptr) return KH_NOT_MINE;
    // 1. Characters.
    if (is_char_key(key)) {
        if ((protection() & PROT_EPROTECT) != 0) return KH_REFUSED;
        return inp_type_char(event);
    }
    // 2. The presentation layer may take any other key first.
    if (ControlHook hook = xi_control_hook(); hook != nullptr) {
        if (const int answer = hook(CTL_TEXT_KEY, key, c.element); answer != 0) return answer;
    }
    switch (key) {
    case HELP:
    case FHLP:
    case CSHLP:
    case ITSEL:
    case HARD_HELP:
    case HARD_ITSEL: {
        return help_then_leave(event, c.element);
    }
    case TAB:
    case NL:
        return inp_leave_forward(event, 1);
    case BKSP:
    case DELE:
        return delete_key(c, key);
    case BACK:
        if (!nav_backtab_stays_inside(keyhandler_key_flags(BACK))) return KH_NOT_MINE;
        sm_gofield(c.element->field_number);
        inp_select_flag_clear();
        return KH_HANDLED;
    case FERA:
        if ((protection() & PROT_CPROTECT) != 0) return KH_REFUSED;
        nav_cursor_sync(c.screen);  // the clear reads the cursor from the screen
        fld_clear_from_cursor(CLEAR_NORMAL);
        return KH_HANDLED;
    case RARR:
        if ((c.element->edit & EDIT_CHAR_MASK) != EDIT_N_FCMASK) return KH_NOT_MINE;
        if (chk_char_validate(RARR, 0) != 0) return KH_NOT_MINE;
        return opt_get(CHAR_VAL_OPT) == CHAR_MSG ? KH_HANDLED : KH_REFUSED;
    case LWRD:
    case RWRD:
        cua_word(key);
        return KH_HANDLED;
    case BOLN:
    case EOLN:
        cua_line_start_end(key);
        return KH_HANDLED;
    case INSL:
    case DELL:
        return insdel_key(key);
    default:
        return KH_NOT_MINE;
    }
}

int inp_key_wordwrap(KeyEvent* event) {
    // WTAB and WNL come back as the tab and line feed they type.
    int key = event->key;
    const int answer = ww_key(&key, protection());
    if (answer != 0) return answer;
    if (key != event->key) {
        KeyEvent typed = *event;
        typed.key = key;
        return inp_key_text(&typed);
    }
    return inp_key_text(event);
}

int inp_key_optmenu(KeyEvent* event) {
    const int answer = optmnu_key(event);
    if (answer != 0) return answer;
    return inp_key_text(event);
}

int inp_key_menu(KeyEvent* event) {
    const int key = event->key;
    const Current c = current();
    if (c.element == nullptr) return KH_NOT_MINE;
    const int type = c.field->widget_type;
    // 1. XMIT on a zoom window steps the zoom back.
    if (key == XMIT && (c.screen->flags & SCR_ZOOM) != 0) {
        zoom_step_back();
        return KH_HANDLED;
    }
    // 2. Space moves to the next item.
    const bool activating_space = key == ' ' && (type == WT_LIST_BOX || type == WT_PUSH_BUTTON);
    if (key == ' ' && !activating_space) {
        nav_move_forward(keyhandler_key_flags(key));
        return KH_HANDLED;
    }
    // 3. Activation.
    const bool xmit_activates = key == XMIT && pr_app_int_get(PROP_XMIT_NO_ACTIVATE) == 0;
    if (xmit_activates || key == NL || key == ACTIVATE || activating_space) {
        const bool plain_text = type == WT_TEXT && (c.element->input & INPUT_MENU) == 0;
        if (!plain_text) {
            char submenu[REF_VALUE_MAX + 1];
            if (edit_text(c.field->header.ext, ATTR_SUBMENU, submenu, sizeof submenu) > 0) {
                scr_submenu_state() = 0;
                inp_forget_processed();
                return KH_CONSUMED;
            }
            const int field_number = c.element->field_number;
            const int occurrence = fld_elem_occurrence(c.element);
            const bool system_menu = inp_system_menu_active();
            inp_field_validate(field_number, 0, K_OTHER);
            if (scr_current() == c.screen && scr_is_open(c.screen->window_id)) {
                return inp_button_press(event, field_number, occurrence);
            }
            if (system_menu) {
                event->key = EXIT;
                return KH_RETURN;
            }
            return KH_CONSUMED;
        }
        return KH_NOT_MINE;
    }
    // 4. Moving between items and submenus.
    switch (key) {
    case BKSP:
        move_to_previous_item(keyhandler_key_flags(key));
        return KH_HANDLED;
    case LARR:
    case RARR:
    case DARR:
    case UARR:
        return inp_submenu_key(key);
    case BOLN:
    case BOFD:
        if (type != WT_TEXT) return KH_NOT_MINE;
        sm_home();
        return KH_HANDLED;
    case EOLN:
    case EOFD:
        if (type != WT_TEXT) return KH_NOT_MINE;
        sm_last();
        return KH_HANDLED;
    default:
        return KH_NOT_MINE;
    }
}

int inp_key_group(KeyEvent* event) {
    const int key = event->key;
    const Current c = current();
    if (c.element == nullptr) return KH_NOT_MINE;
    const int type = c.field->widget_type;
    const bool list_box = type == WT_LIST_BOX;
    // 1. Space in the compatible mode only moves on.
    if (key == ' ' && opt_get(IXO5_COMPATIBLE) == 1) return inp_leave_forward(event, 0);
    switch (key) {
    case ' ':
    case NL:
    case EXT:
    case ACTIVATE: {
        // 2. Selecting.
        if (key == EXT && !list_box) return KH_REFUSED;
        const int field_number = c.element->field_number;
        const int occurrence = fld_elem_occurrence(c.element);
        const int group = static_cast<int>(c.screen->current_group);
        if (multiple_list(c.field)) {
            // The selection changes as a click changes it.
            bool ok;
            if (key == EXT) {
                ok = list_extend(c.field, occurrence);
            } else if (key != ACTIVATE && inp_add_mode() == 0) {
                ok = list_select_alone(c.field, occurrence);
            } else {
                ok = list_toggle(c.field, occurrence);
            }
            if (!ok) return KH_CONSUMED;
            if (scr_current() != c.screen || scr_current()->current_element != c.element) return KH_CONSUMED;
        } else {
            grp_toggle_select(field_number, occurrence);
            if (!validate_current(list_box ? INP_CONTEXT_LIST_SELECT : K_OTHER)) return KH_CONSUMED;
        }
        if (static_cast<int>(scr_current()->current_group) != group) return KH_CONSUMED;
        // The cursor stays in a group that does not tab on, and on a field
        // outside groups that does not tab out.
        bool stays = (c.element->input & INPUT_NOTAB) != 0;
        if (group != 0) {
            const GroupRecord* record = grp_by_number(group);
            stays = record == nullptr || (record->flags & GP_AUTOTAB) == 0;
        }
        if (stays) return KH_HANDLED;
        if (is_char_key(key)) event->key = NL;
        return inp_leave_forward(event, 0);
    }
    case BKSP:
    case TAB:
        return inp_leave_forward(event, 0);
    case FERA: {
        // 4. Clearing the item's selection.
        // An exactly-one group never lets its selection go.
        if (const GroupRecord* record = grp_by_number(grp_number_of(c.element));
            record != nullptr && (record->flags & (GP_SINGLE | GP_ZERO_OR_ONE)) == GP_SINGLE) {
            return KH_REFUSED;
        }
        const int field_number = c.element->field_number;
        const int occurrence = fld_elem_occurrence(c.element);
        if (sm_o_bitop(field_number, occurrence, BIT_TST, N_SELECTED) == 1) {
            sm_o_bitop(field_number, occurrence, BIT_CLR, N_SELECTED);
            if (!validate_current(K_OTHER)) return KH_CONSUMED;
        }
        return KH_HANDLED;
    }
    case LARR:
    case RARR:
        if (list_box && (c.field->widget_flags & WIDGET_SHIFTING) != 0) return KH_NOT_MINE;
        return inp_leave_forward(event, 0);
    case DARR:
    case UARR:
        return list_arrow_key(c, key);
    case EXTD:
    case EXTU:
    case EXTPU:
    case EXTPD:
    case EXTFB:
    case EXTFE:
        return list_extend_key(c, key);
    default:
        return KH_NOT_MINE;
    }
}

int inp_key_scale(KeyEvent* event) {
    const int key = event->key;
    const Current c = current();
    if (c.element == nullptr) return KH_NOT_MINE;
    const bool vertical = c.field->widget_type == WT_VSCALE;
    if (is_char_key(key)) {
        event->key = key | XK_ALT_1;
        return KH_NOT_MINE;
    }
    switch (key) {
    case HELP:
    case FHLP:
    case CSHLP:
    case HARD_HELP:
        return help_then_leave(event, c.element);
    case TAB:
    case NL:
        return inp_leave_forward(event, 1);
    case FERA:
        if ((protection() & PROT_CPROTECT) != 0) return KH_REFUSED;
        sm_putfield(c.element->field_number, "");
        return KH_HANDLED;
    default:
        break;
    }
    const int minimum = scale_minimum(c.field);
    const int maximum = scale_maximum(c.field);
    const int value = scale_value(c.element);
    int wanted;
    switch (key) {
    case SPGU:
    case SPGD:
        if (!vertical) return KH_NOT_MINE;
        wanted = value + (key == SPGD ? -scale_step(c.field) : scale_step(c.field));
        break;
    case LSHF:
    case RSHF:
        if (vertical) return KH_NOT_MINE;
        wanted = value + (key == LSHF ? -scale_step(c.field) : scale_step(c.field));
        break;
    case LARR:
    case RARR:
        if (vertical) return KH_NOT_MINE;
        wanted = value + (key == LARR ? -1 : 1);
        break;
    case DARR:
    case UARR:
        if (!vertical) return KH_NOT_MINE;
        wanted = value + (key == DARR ? -1 : 1);
        break;
    case BOLN:
        wanted = minimum;
        break;
    case EOLN:
        wanted = maximum;
        break;
    default:
        return KH_NOT_MINE;
    }
    if ((protection() & PROT_EPROTECT) != 0) return KH_REFUSED;
    if (wanted < minimum) wanted = minimum;
    if (wanted > maximum) wanted = maximum;
    scale_value_put(c.element, wanted);
    return KH_HANDLED;
}

int inp_key_tabcard(KeyEvent* event) {
    const int key = event->key;
    if (key != NCARD && key != PCARD && key != LARR && key != RARR) return KH_NOT_MINE;
    const bool card_key = key == NCARD || key == PCARD;
    const Current c = current();
    const bool on_card = c.element != nullptr && c.field->widget_type == WT_TAB_CARD;
    if (!card_key && !on_card) return KH_NOT_MINE;
    ScreenRecord* s = scr_current();
    TabDeckExt* deck = nullptr;
    tab_deck_of_element(card_key ? 1 : 0, s, &deck);
    if (deck == nullptr) return card_key ? KH_REFUSED : KH_NOT_MINE;
    const int direction = key == NCARD || key == RARR ? 1 : -1;
    const int next = tab_deck_next_card(deck, direction, card_key ? 1 : 0);
    FieldRecord* widget = tab_deck_card_widget(deck->box, next);
    if (widget == nullptr) return card_key ? KH_REFUSED : KH_NOT_MINE;
    if (next == deck->current) return KH_REFUSED;
    // The field being left is validated before its card gives way, so that a
    // refusal leaves the cursor on a card that still shows.
    if (opt_get(IN_VALID) != 0) {
        if (inp_exit_for_key(key, K_OTHER, 1) < 0) return KH_CONSUMED;
        if (scr_current() != s) return KH_CONSUMED;
    }
    // The cursor goes to the card's first field that takes it under the
    // key's movement options, else onto the card's tab.
    tab_card_select(widget);
    if (!inp_tab_card_first_field(s, widget, keyhandler_key_flags(key))) sm_gofield(widget->elements[0].field_number);
    return KH_HANDLED;
}

bool inp_tab_card_first_field(ScreenRecord* s, FieldRecord* card_widget, int flags) {
    if (s == nullptr || card_widget == nullptr) return false;
    std::vector<int> members(static_cast<size_t>(s->element_count > 0 ? s->element_count : 1));
    const int count =
        tab_card_member_fields(tab_card_ext(card_widget), members.data(), static_cast<int>(members.size()));
    for (int i = 0; i < count && i < static_cast<int>(members.size()); ++i) {
        if (nav_can_enter(members[static_cast<size_t>(i)] - 1, 0, flags) == 1) {
            sm_gofield(members[static_cast<size_t>(i)]);
            return true;
        }
    }
    return false;
}
