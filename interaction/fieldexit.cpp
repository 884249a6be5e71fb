// Field entry, exit and validation; see fieldexit.h.
//
// Every step that calls out (a field function, a check that may open a
// window, the transaction manager) can close the screen, rebuild its fields or
// move the cursor. Work is therefore done on field numbers and occurrences, and
// the element is looked up again after each such step: a field that is gone
// ends the processing with -1.
#include "interaction/fieldexit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/errmsg.h"
#include "foundation/install.h"
#include "foundation/msgtable.h"
#include "interaction/checks.h"
#include "interaction/cursormove.h"
#include "interaction/editmask.h"
#include "interaction/grid.h"
#include "interaction/inputloop.h"
#include "interaction/keyhandler.h"
#include "interaction/mouse.h"
#include "interaction/optmenu.h"
#include "interaction/scrlpos.h"
#include "interaction/selgroup.h"
#include "interaction/zoom.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/occprops.h"
#include "props/propapi.h"
#include "screens/amount.h"
#include "screens/bits.h"
#include "screens/datetime.h"
#include "screens/fieldaccess.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/tabdeck.h"
#include "screens/winselect.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "sm_screen.h"
#include "zel/calc.h"
#include "zel/ufncall.h"
#include "zel/zelcall.h"

namespace {

constexpr int kTextSize = REF_VALUE_MAX + 1;

// Attribute codes read here beyond those of fieldexit.h.
constexpr int kAttrDate = ATTR_SDATETIME;     // system date-time edit
constexpr int kAttrUserDate = ATTR_UDATETIME;
constexpr int kAttrTableLookup = ATTR_TABLOOK;

// Application properties read here.
constexpr int kPropGofieldContinueVal = 545;
constexpr int kPropValidatePushbuttons = 528;


// Element bits handed to field functions in the context word.
constexpr int kContextBits = EDIT_VALIDED | EDIT_MDT;

FieldFunctionRecord* g_record = nullptr;

// ---- Small helpers -------------------------------------------------------------------

bool text_like(const FieldRecord* field) {
    return field->widget_type < WT_PUSH_BUTTON || field->widget_type > WT_VSCALE;
}


// The screen is still the one we started on.
bool still_current(uint32_t window_id) {
    ScreenRecord* s = scr_current();
    return s != nullptr && s->window_id == window_id;
}

// The occurrence the current element shows, 0 without one.
int fieldexit_current_occurrence(const ScreenRecord* s) {
    return s->current_element != nullptr ? fld_elem_occurrence(s->current_element) : 0;
}

// Field number n's element on the current screen when it still belongs to widget.
ElementRecord* element_again(int field_number, const FieldRecord* widget) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return nullptr;
    ElementRecord* e = scr_element_of(s, field_number);
    if (e == nullptr || (widget != nullptr && e->field != widget)) return nullptr;
    return e;
}

// The element of widget that shows occurrence (or, for an occurrence no
// element shows, the widget's first), looked up again on the current screen.
ElementRecord* widget_element_again(const FieldRecord* widget, int occurrence) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || widget == nullptr) return nullptr;
    ElementRecord* first = nullptr;
    for (int n = 1; n <= s->element_count; ++n) {
        ElementRecord* e = s->elements[n - 1];
        if (e == nullptr || e->field != widget) continue;
        if (first == nullptr) first = e;
        if (fld_elem_occurrence(e) == occurrence) return e;
    }
    return first;
}

// Set while validation goes on after a function moved the cursor: what fails
// later leaves the cursor where the function put it.
bool g_cursor_kept = false;

// Puts the cursor on an occurrence of a field (occurrence 0: the element).
void fieldexit_cursor_to_occurrence(int field_number, int occurrence) {
    if (g_cursor_kept) return;
    ScreenRecord* s = scr_current();
    if (s == nullptr) return;
    ElementRecord* e = scr_element_of(s, field_number);
    if (e == nullptr) return;
    if (occurrence == 0) {
        sm_gofield(field_number);
    } else {
        sm_o_gofield(e->field->elements[0].field_number, occurrence);
    }
}

// The data of an attribute item of a widget (after the length and code bytes)
// and its size; null when the widget has none.
const uint8_t* fieldexit_attr_data(const FieldRecord* field, int code, int* size) {
    const uint8_t* item = edit_find(field->header.ext, code);
    if (item == nullptr || item[0] < 2) return nullptr;
    if (size != nullptr) *size = item[0] - 2;
    return item + 2;
}

// The text of an attribute into buffer; false when the widget has none.
bool fieldexit_attr_text(const FieldRecord* field, int code, char* buffer, size_t size) {
    return edit_text(field->header.ext, code, buffer, size) >= 0;
}

bool has_attributes(const FieldRecord* field) { return edit_list_of(field->header.ext) != nullptr; }

// A reference to an occurrence of field n of the current screen (0: the
// element's own), filled for writing; false when there is none.
bool occurrence_ref(ItemRef* ref, int field_number, int occurrence) {
    fld_ref_init(ref);
    return fld_ref_for_fldno(ref, scr_current(), field_number, 0, occurrence, REF_WRITE) != nullptr;
}

// The trimmed text of an occurrence into buffer (kTextSize bytes).
void fieldexit_occurrence_text(int field_number, int occurrence, char* buffer) {
    buffer[0] = '\0';
    ItemRef ref;
    if (occurrence_ref(&ref, field_number, occurrence)) fld_ref_get_text(buffer, &ref);
    fld_ref_free(&ref, 0);
}

// The VALIDED and MDT bits of an occurrence (of a word-wrapped field's first
// element for word-wrapped fields).
int occurrence_bits(int field_number, int occurrence) {
    ItemRef ref;
    int bits = 0;
    if (occurrence_ref(&ref, field_number, occurrence)) bits = ref.edit & kContextBits;
    fld_ref_free(&ref, 0);
    return bits;
}

// ---- Running a field function ---------------------------------------------------------

// Runs an installed entry (or a Zel procedure of that name) for an occurrence
// with the argument record; the result as the callers of fieldexit.h see it.
int fieldexit_run_function(InstalledFunction* entry, int field_number, int occurrence, int context) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    const uint32_t window = s->window_id;
    ElementRecord* const element_before = s->current_element;
    const int occurrence_before = fieldexit_current_occurrence(s);

    char contents[kTextSize];
    fieldexit_occurrence_text(field_number, occurrence, contents);
    FieldFunctionRecord record{field_number, contents, occurrence, context, g_record};
    g_record = &record;
    UfnWord words[4] = {field_number, reinterpret_cast<UfnWord>(contents), occurrence, context};
    int result = static_cast<int>(ufn_call(IK_FIELD_FUNCS, entry, 0, words));
    g_record = record.previous;

    if (!still_current(window)) return -1;
    s = scr_current();
    if (result != 0) {
        if (result != 1) fieldexit_cursor_to_occurrence(field_number, occurrence);
        result = (context & (K_ENTRY | K_EXIT)) != 0 ? 0 : -2;
    }
    if (s->current_element != element_before || fieldexit_current_occurrence(s) != occurrence_before) result += 1;
    return result;
}

// The function an attribute of the widget names, run; 0 when it names none.
int run_attribute_function(const FieldRecord* widget, int code, int field_number, int occurrence, int context) {
    char name[kTextSize];
    if (!fieldexit_attr_text(widget, code, name, sizeof name) || name[0] == '\0') return 0;
    InstalledFunction* found = ufn_lookup(IK_FIELD_FUNCS, name);
    if (found == nullptr) return 0;
    InstalledFunction entry = *found;
    entry.name = name;
    return fieldexit_run_function(&entry, field_number, occurrence, context);
}

// The default field function, run; 0 when none is installed or the screen
// runs no entry and exit processing.
int run_default_function(int field_number, int occurrence, int context) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || (s->flags & SCR_NO_ENTRY_EXIT) != 0) return 0;
    const InstalledFunction* installed = inst_hook_get(IK_DEFAULT_FIELD);
    if (installed == nullptr) return 0;
    InstalledFunction entry = *installed;
    return fieldexit_run_function(&entry, field_number, occurrence, context);
}

// ---- Validation checks -------------------------------------------------------------------

// Shows a check's message with the cursor on the occurrence; -1.
int check_failed(int msgno, int field_number, int occurrence) {
    fieldexit_cursor_to_occurrence(field_number, occurrence);
    inp_error_message(msgno);
    return -1;
}

// True when the occurrence counts as empty for the required test and the
// checks: its null value, a word-wrapped field without data, a masked field
// whose input positions are blank, or the character edit's rule.
bool value_is_empty(ItemRef* ref, ElementRecord* e) {
    if (fld_ref_is_null(ref) == 1) return true;
    if (elem_word_wrapped(e)) {
        ItemRef whole;
        fld_ref_init(&whole);
        int used = fld_ref_for_widget_occ(&whole, e->field, 1, REF_WHOLE) != nullptr ? fld_ref_num_occurs(&whole) : 0;
        fld_ref_free(&whole, 0);
        return used <= 0;
    }
    // (A masked value is read in its data form, without the mask's literals.)
    if (ref->data == nullptr) return true;
    return fld_text_is_empty(nullptr, ref->data, ref->length, ref->edit, ref->protect) != 0;
}

// The built-in checks of a text-like occurrence that is not yet VALIDED. 0, or
// -1 after the failing check's message.
int builtin_checks(int field_number, int occurrence, ElementRecord* e) {
    const FieldRecord* widget = e->field;
    ItemRef ref;
    if (!occurrence_ref(&ref, field_number, occurrence)) {
        fld_ref_free(&ref, 0);
        return 0;
    }
    const bool validated = (ref.edit & EDIT_VALIDED) != 0;
    const bool empty = value_is_empty(&ref, e);
    const int occ = ref.occurrence;
    char text[kTextSize];
    fld_ref_get_text(text, &ref);

    int result = 0;
    if (!validated) {
        if (empty && (ref.edit & EDIT_REQD) != 0) {
            result = check_failed(SM_RENTRY, field_number, occ);
        } else if (!empty && (ref.input & INPUT_FILLED) != 0 && mask_value_is_filled(&ref) == 0) {
            result = check_failed(SM_MUSTFILL, field_number, occ);
        }
    }
    if (result == 0 && !validated && !empty && has_attributes(widget)) {
        const int char_edit = ref.edit & EDIT_CHAR_MASK;
        int size = 0;
        const uint8_t* program = nullptr;
        if (char_edit == EDIT_N_FCMASK && (program = fieldexit_attr_data(widget, ATTR_CCMASK, &size)) != nullptr &&
            chk_regex(field_number, text, program, size, RX_CHECK_CHAR_MASK, occ) != 0) {
            result = -1;
        }
        if (result == 0 && (program = fieldexit_attr_data(widget, ATTR_FLDCMASK, &size)) != nullptr &&
            chk_regex(field_number, text, program, size, RX_CHECK_FIELD, occ) != 0) {
            result = -1;
        }
        if (result == 0 && char_edit == EDIT_N_EDITMASK && mask_of_element(e) != nullptr) {
            ItemRef data;
            fld_ref_init(&data);
            bool fits = true;
            if (occurrence_ref(&data, field_number, occ)) fits = mask_validate(&data) == 0;
            fld_ref_free(&data, 0);
            if (!fits) result = check_failed(SM_RX1, field_number, occ);
        }
        if (result == 0 && (fieldexit_attr_data(widget, ATTR_RANGEL, nullptr) != nullptr ||
                            fieldexit_attr_data(widget, ATTR_RANGEH, nullptr) != nullptr)) {
            if (chk_range(text, field_number, occ) != 0) result = -1;
        }
        char digits[kTextSize];
        if (result == 0 && fieldexit_attr_text(widget, ATTR_CKDIGIT, digits, sizeof digits)) {
            const int modulus = std::atoi(digits);
            const int minimum = std::strlen(digits) > 3 ? std::atoi(digits + 3) : 0;
            int failed;
            if (const InstalledFunction* hook = inst_hook_get(IK_CHECK_DIGIT); hook != nullptr) {
                InstalledFunction entry = *hook;
                UfnWord words[5] = {field_number, reinterpret_cast<UfnWord>(text), occ, modulus, minimum};
                failed = static_cast<int>(ufn_call(IK_CHECK_DIGIT, &entry, 0, words));
            } else {
                failed = sm_ckdigit(field_number, text, occ, modulus, minimum);
            }
            if (failed != 0) result = -1;
        }
        int date_code = fieldexit_attr_data(widget, kAttrDate, nullptr) != nullptr       ? kAttrDate
                        : fieldexit_attr_data(widget, kAttrUserDate, nullptr) != nullptr ? kAttrUserDate
                                                                               : 0;
        char edit[kTextSize];
        if (result == 0 && date_code != 0 && fieldexit_attr_text(widget, date_code, edit, sizeof edit)) {
            int message = 0;
            const char* formatted = nullptr;
            if (dt_entry_check(text, edit, date_code == kAttrDate, &message, &formatted) != 0) {
                result = check_failed(message, field_number, occ);
            } else if (formatted != nullptr && std::strcmp(formatted, text) != 0) {
                ItemRef put;
                if (occurrence_ref(&put, field_number, occ)) fld_ref_put_text(&put, formatted, 0);
                fld_ref_free(&put, 0);
            }
        }
        char screen_name[kTextSize];
        if (result == 0 && fieldexit_attr_text(widget, kAttrTableLookup, screen_name, sizeof screen_name)) {
            if (chk_table_lookup(field_number, occ, text, screen_name, fld_value_length(widget)) != 0) result = -1;
        }
    }
    if (result == 0 && !validated) {
        int size = 0;
        if (const uint8_t* data = fieldexit_attr_data(widget, ATTR_CURRED, &size); data != nullptr) {
            unsigned char amount[AMT_EDIT_SIZE] = {};
            std::memcpy(amount, data, static_cast<size_t>(size) < AMT_EDIT_SIZE ? static_cast<size_t>(size) : AMT_EDIT_SIZE);
            fld_amount_edit_load(amount);
            if (!empty || amount[AMT_FORMAT_EMPTY] != 0) {
                char out[kTextSize];
                const bool left = (ref.protect & PROT_RTJUST) == 0;
                if (amt_reformat(text, amount, fld_value_length(widget), left, out, sizeof out) != 0) {
                    result = check_failed(SM_AFOVRFLW, field_number, occ);
                } else {
                    ItemRef put;
                    if (occurrence_ref(&put, field_number, occ)) fld_ref_put_text(&put, out, 0);
                    fld_ref_free(&put, 0);
                }
            }
        }
    }
    fld_ref_free(&ref, 0);
    return result;
}

// Marks the occurrence VALIDED and stores it.
void mark_validated(int field_number, int occurrence) {
    ItemRef ref;
    if (occurrence_ref(&ref, field_number, occurrence)) {
        ref.edit |= EDIT_VALIDED;
        fld_ref_store(&ref, 0);
    }
    fld_ref_free(&ref, 0);
}

// ---- Hooks --------------------------------------------------------------------------------

InpFieldEventHook g_field_event_hook = nullptr;

// Tells the debugger hook, when one is installed, of a field event.
void debugger_field(int step, const void* data) {
    if (auto hook = scr_window_hooks().debugger; hook != nullptr) hook(DBG_EV_FIELD, step, data);
}

// ---- Exit functions ------------------------------------------------------------------------

int run_exit_functions(int context) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    InpEntered entered = inp_entered(s);
    const int field_number = entered.field;
    const int occurrence = entered.occurrence;
    entered.field = 0;
    entered.occurrence = 0;
    ElementRecord* e = scr_element_of(s, field_number);
    if (e == nullptr) return -1;
    const FieldRecord* widget = e->field;
    debugger_field(DBG_FIELD_EXIT, e);
    const int call_context = occurrence_bits(field_number, occurrence) | K_EXIT | context;

    if (g_field_event_hook != nullptr) {
        const int answer = g_field_event_hook(FEV_FIELD_EXIT, e, call_context);
        if (element_again(field_number, widget) == nullptr) return -1;
        if (answer != 0) return answer;
    }
    int result = run_attribute_function(widget, ATTR_EXIT_FUNC, field_number, occurrence, call_context);
    if (element_again(field_number, widget) == nullptr) return -1;
    int second = run_default_function(field_number, occurrence, call_context);
    if (result == 0) result = second;
    e = element_again(field_number, widget);
    if (e == nullptr) return -1;
    if (result >= 0 && (widget->widget_type == WT_OPTION_MENU || widget->widget_type == WT_COMBO_BOX))
        opt_menu_list_close(e->field);
    return result;
}

// Shows the push button that the screen showed as default because the cursor
// stood on it normally again.
void default_button_restore(ScreenRecord* s) {
    ControlHook hook = xi_control_hook();
    if (hook == nullptr || s->reserved_pointer == nullptr) return;
    auto* shown = static_cast<ElementRecord*>(s->reserved_pointer);
    s->reserved_pointer = nullptr;
    s->reserved_4 = 0;
    hook(PI_CTL_DISPLAY_STATES, 0, shown);
}

// Validates the elements of field numbers in order as screen validation does.
int validate_elements(const std::vector<int>& numbers, int context);

// Validates one element as screen validation does (the element's own rules).
int validate_screen_element(ElementRecord* e, int context, std::vector<const FieldRecord*>& wrapped_done) {
    ScreenRecord* s = scr_current();
    const FieldRecord* widget = e->field;
    const int n = e->field_number;
    if (widget->widget_type == WT_TAB_CARD) return inp_card_validate(e, context);
    if (grp_number_of(e) != 0) {
        if (grp_is_last_member(e) && grp_validate(grp_number_of(e), context) < 0) return -1;
        return 0;
    }
    const bool own_skipped = (e->input & INPUT_MENU) != 0 || inp_button_unvalidated(widget);
    if (elem_word_wrapped(e) && opt_get(WW_COMPATIBLE) != 1) {
        if (own_skipped) return 0;
        for (const FieldRecord* done : wrapped_done)
            if (done == widget) return 0;
        wrapped_done.push_back(widget);
        return inp_field_validate(widget->elements[0].field_number, 1, context) < 0 ? -1 : 0;
    }
    if (widget->scroll != nullptr && fld_has_scroll_store(widget)) {
        // The rows scrolled off go row by row across the arrays that scroll
        // with this one: those above from the first element of the ring's
        // first array, those below from the last element of its last array.
        // Each array of the ring applies its own skip rules to its rows.
        ScrollArray* array = widget->scroll;
        const int shown = fld_elem_occurrence(e);
        const int index = fld_elem_index(e);
        if (index == 1 && shown > 1 && scrl_ring_validate_rows(array, 1, shown - 1) < 0) return -1;
        if (scr_current() != s) return -1;
        if (!own_skipped && inp_field_validate(n, 0, context) < 0) return -1;
        if (index == widget->element_count) {
            if (scr_current() != s) return -1;
            const int count = scrl_occurrence_count(array);
            if (shown < count && scrl_ring_validate_rows(array, shown + 1, count) < 0) return -1;
        }
        if (own_skipped) return 0;
    } else if (own_skipped) {
        return 0;
    } else if (inp_field_validate(n, 0, context) < 0) {
        return -1;
    }
    if (scr_current() != s) return -1;
    if (grid_is_last_column(e) && grid_validate(e, context) != 0) return -1;
    return 0;
}

int validate_elements(const std::vector<int>& numbers, int context) {
    std::vector<const FieldRecord*> wrapped_done;
    for (int n : numbers) {
        ScreenRecord* s = scr_current();
        if (s == nullptr) return -1;
        ElementRecord* e = scr_element_of(s, n);
        if (e == nullptr) continue;
        if (validate_screen_element(e, context, wrapped_done) < 0) return -1;
    }
    return 0;
}

// True when the element's field lies on a tab card (or its grid does).
bool on_tab_card(const ElementRecord* e) {
    return tab_widget_card(e->field) != nullptr && e->field->widget_type != WT_TAB_CARD;
}

// The element named by an object id of registry 0 on the current screen, with
// the object's kind; null when it is not there.
void* object_on_current(ObjectId id, int* kind, bool* element_id) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return nullptr;
    if (id == PR_CURSCREEN || id == PR_CURSCREEN_OR_LDB) {
        *kind = OBJ_KIND_SCREEN;
        *element_id = false;
        return s;
    }
    ObjIdNode* node = pr_id_find(0, id);
    if (node == nullptr || node->object == nullptr) return nullptr;
    *kind = node->kind;
    *element_id = (node->flags & PR_ID_ELEMENT) != 0;
    if (node->kind == OBJ_KIND_SCREEN) return node->object == s ? node->object : nullptr;
    if (obj_header(node->object)->owner != s) return nullptr;
    return node->object;
}

// Validates a widget: a tab card as a card, else each element's occurrence.
int validate_widget(FieldRecord* widget, int only_element) {
    if (widget->widget_type == WT_TAB_CARD) return inp_card_validate(&widget->elements[0], K_USER);
    for (int i = 0; i < widget->element_count; ++i) {
        if (only_element != 0 && i + 1 != only_element) continue;
        if (sm_fval(widget->elements[i].field_number) != 0) return -1;
    }
    return 0;
}

// A grid box: the grid validation of its first column.
int validate_grid_box(BoxObject* box) {
    GridRecord* grid = gw_record(box);
    if (grid == nullptr || grid->column_count <= 0 || grid->columns[0].field == nullptr) return 0;
    FieldRecord* first = grid->columns[0].field;
    if (first->element_count <= 0) return 0;
    return grid_validate(&first->elements[0], K_USER);
}

// A tab deck: card by card in card order.
int validate_tab_deck(BoxObject* box) {
    for (int index = 0;; ++index) {
        FieldRecord* card = tab_deck_card_widget(box, index);
        if (card == nullptr) return 0;
        if (card->element_count > 0 && inp_card_validate(&card->elements[0], K_USER) < 0) return -1;
    }
}

}  // namespace

// ---- The argument record ---------------------------------------------------------------

const FieldFunctionRecord* inp_field_function_record() { return g_record; }

void inp_field_function_push(FieldFunctionRecord* record) {
    record->previous = g_record;
    g_record = record;
}

void inp_field_function_pop() {
    if (g_record != nullptr) g_record = g_record->previous;
}

void inp_error_message(int msgno) { sm_fquiet_err(msgno, nullptr); }

// ---- Entry and exit ------------------------------------------------------------------------

int inp_field_entry(int flags) {
    // On a zoom level the entry is that of the underlying field the cursor
    // stands for: the zoom steps aside first.
    const bool zoom_left = zoom_leave_if_moved() != 0;
    ScreenRecord* s = scr_current();
    if (s == nullptr || s->current_element == nullptr) {
        if (zoom_left) zoom_resume();
        return 0;
    }
    ElementRecord* e = s->current_element;
    inp_select_flag_set();
    inp_context_set(K_OTHER);

    const int field_number = e->field_number;
    const int occurrence = fld_elem_occurrence(e);
    const FieldRecord* widget = e->field;
    InpEntered entered = inp_entered(s);
    entered.field = field_number;
    entered.occurrence = occurrence;

    // Arriving on an item of a one-of list chooses it.
    if (widget->widget_type == WT_LIST_BOX && grp_number_of(e) != 0 &&
        grp_selection_mode(widget) != GRP_MODE_ANY && grp_is_selected(field_number, occurrence) == 0) {
        grp_toggle_select(field_number, occurrence);
        if (element_again(field_number, widget) == nullptr) {
            if (zoom_left) zoom_resume();
            return -1;
        }
    }

    debugger_field(DBG_FIELD_ENTRY, e);
    const int context = occurrence_bits(field_number, occurrence) | K_ENTRY | flags;
    if (tm_request_hook != nullptr) tm_request_hook(TM_REQ_FIELD_ENTRY, context, field_number, occurrence, nullptr);
    ElementRecord* entered_element = element_again(field_number, widget);
    if (entered_element == nullptr) {
        if (zoom_left) zoom_resume();
        return -1;
    }

    // The field-event hook answers for the functions when it answers at all.
    int result = g_field_event_hook != nullptr ? g_field_event_hook(FEV_FIELD_ENTRY, entered_element, context) : 0;
    if (result == 0 && element_again(field_number, widget) != nullptr) {
        result = run_default_function(field_number, occurrence, context);
        if (result == 0 && element_again(field_number, widget) != nullptr)
            result = run_attribute_function(widget, ATTR_ENTRY_FUNC, field_number, occurrence, context);
    }

    if (result >= 0) {
        if (ScreenRecord* now = scr_current(); now != nullptr) {
            default_button_restore(now);
            if ((flags & K_EXPOSE) == 0) {
                if (ElementRecord* again = element_again(field_number, widget)) inp_default_button_display(again);
            }
        }
    }
    if (zoom_left) zoom_resume();
    return result;
}

int inp_field_exit(int context, int validate) {
    inp_context_set(context & 7);
    // As for the entry: the exit is that of the underlying field.
    const bool zoom_left = zoom_leave_if_moved() != 0;
    ScreenRecord* s = scr_current();
    if (s == nullptr || inp_entered(s).field == 0) {
        if (zoom_left) zoom_resume();
        return 0;
    }
    InpEntered entered = inp_entered(s);

    const int field_number = entered.field;
    const int occurrence = entered.occurrence;
    ElementRecord* e = scr_element_of(s, field_number);
    if (e == nullptr) {
        entered.field = 0;
        entered.occurrence = 0;
        if (zoom_left) zoom_resume();
        return -1;
    }
    const FieldRecord* widget = e->field;
    const int type = widget->widget_type;
    int result = 0;
    if (validate != 0 && (s->flags & SCR_MENU_MODE) == 0 && grp_number_of(e) == 0 &&
        !(type >= WT_PUSH_BUTTON && type <= WT_CHECK_BOX) && type != WT_LIST_BOX) {
        result = inp_field_validate(field_number, occurrence, context);
        if (widget_element_again(widget, occurrence) == nullptr) {
            if (zoom_left) zoom_resume();
            return -1;
        }
    }
    if (result == 0) {
        result = run_exit_functions(context);
        if (widget_element_again(widget, occurrence) == nullptr) {
            if (zoom_left) zoom_resume();
            return -1;
        }
    }
    if ((context & K_EXPOSE) == 0) {
        if (ElementRecord* left = widget_element_again(widget, occurrence)) {
            fld_elem_invalidate(left);
            if (ScreenRecord* now = scr_current()) default_button_restore(now);
            inp_default_button_display(left);
        }
    }
    if (zoom_left) zoom_resume();
    return result;
}

// ---- Validation ----------------------------------------------------------------------------

int inp_field_validate(int field_number, int occurrence, int context) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    ElementRecord* e = scr_element_of(s, field_number);
    if (e == nullptr || occurrence < 0) return -1;
    const FieldRecord* widget = e->field;
    const uint32_t window = s->window_id;
    if (occurrence == 0) occurrence = fld_elem_occurrence(e);
    if ((scr_fld_occ_protected(s, field_number, occurrence, PROT_VPROTECT) & PROT_VPROTECT) != 0) return 0;
    if (grid_row_pending(e)) return 0;
    debugger_field(DBG_FIELD_VALIDATE, e);

    if (text_like(widget) && builtin_checks(field_number, occurrence, e) != 0) return -1;
    if (!still_current(window) || element_again(field_number, widget) == nullptr) return -1;

    const int call_context =
        context | occurrence_bits(elem_word_wrapped(e) ? widget->elements[0].field_number : field_number,
                                  elem_word_wrapped(e) ? 1 : occurrence);
    const bool tolerate_moves = pr_app_int_get(kPropGofieldContinueVal) != 0;
    int accumulated = 0;
    struct CursorKeep {
        bool previous = g_cursor_kept;
        ~CursorKeep() { g_cursor_kept = previous; }
    } keep;
    auto function_step = [&](int r) {
        if (r == 0) return true;
        if (r == 1 && tolerate_moves) {
            accumulated = 1;
            g_cursor_kept = true;
            return true;
        }
        return false;
    };
    if (g_field_event_hook != nullptr) {
        ItemRef ref;
        fld_ref_init(&ref);
        int answer = 0;
        if (fld_ref_for_fldno(&ref, s, field_number, 0, occurrence, REF_READ) != nullptr)
            answer = g_field_event_hook(FEV_FIELD_VALIDATE, &ref, call_context);
        fld_ref_free(&ref, 0);
        if (!function_step(answer)) return -1;
        if (!still_current(window) || element_again(field_number, widget) == nullptr) return -1;
    }
    if (!function_step(run_attribute_function(widget, ATTR_VALIDATION_FUNC, field_number, occurrence, call_context)))
        return -1;
    if (element_again(field_number, widget) == nullptr) return -1;
    if (!function_step(run_default_function(field_number, occurrence, call_context))) return -1;
    if (element_again(field_number, widget) == nullptr) return -1;

    if (const uint8_t* zel = edit_find(widget->header.ext, ATTR_ZELTEXT); zel != nullptr) {
        char contents[kTextSize];
        fieldexit_occurrence_text(field_number, occurrence, contents);
        FieldFunctionRecord record{field_number, contents, occurrence, call_context, nullptr};
        inp_field_function_push(&record);
        int r = zel_call_field_text(zel, field_number, contents, occurrence, call_context);
        inp_field_function_pop();
        if (!still_current(window)) return -1;
        if (r != 0) {
            if (r != 1) fieldexit_cursor_to_occurrence(field_number, occurrence);
            return -1;
        }
        if (element_again(field_number, widget) == nullptr) return -1;
    }

    char calc[kTextSize];
    if (has_attributes(widget) && fieldexit_attr_text(widget, ATTR_CALC, calc, sizeof calc)) {
        debugger_field(DBG_FIELD_MATH, &field_number);
        int error_position = 0;
        int message = calc_math_edit(field_number, occurrence, calc, &error_position);
        if (message != 0) {
            if (still_current(window)) check_failed(message, field_number, occurrence);
            return -1;
        }
        if (element_again(field_number, widget) == nullptr) return -1;
    }

    if (!still_current(window)) return -1;
    if (tm_request_hook != nullptr) {
        char text[kTextSize];
        fieldexit_occurrence_text(field_number, occurrence, text);
        if (tm_request_hook(TM_REQ_FIELD_VALIDATE, call_context, field_number, occurrence, text) != 0) return -1;
        if (!still_current(window) || element_again(field_number, widget) == nullptr) return -1;
    }
    mark_validated(field_number, occurrence);
    return accumulated;
}

int inp_current_validate(int context) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || s->current_element == nullptr) return 0;
    ElementRecord* e = s->current_element;
    const FieldRecord* widget = e->field;
    const int field_number = e->field_number;
    if (inp_field_validate(field_number, fld_elem_occurrence(e), context) < 0) return -1;
    ElementRecord* again = element_again(field_number, widget);
    if (again == nullptr) return 1;
    if (grid_of_element(again) != nullptr && grid_validate(again, context) != 0) return -1;
    return element_again(field_number, widget) == nullptr ? 1 : 0;
}

int inp_screen_validate(int context) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    std::vector<int> numbers;
    for (int n = 1; n <= s->element_count; ++n) {
        ElementRecord* e = s->elements[n - 1];
        if (e == nullptr || on_tab_card(e)) continue;
        numbers.push_back(n);
    }
    return validate_elements(numbers, context);
}

namespace {

// The field numbers of every element of the fields on a card, and of every
// column of a grid on it, ascending.
std::vector<int> card_elements(const TabCardExt* card) {
    std::vector<int> numbers;
    auto add = [&numbers](const FieldRecord* widget) {
        if (widget == nullptr || widget->elements == nullptr) return;
        for (int i = 0; i < widget->element_count; ++i) numbers.push_back(widget->elements[i].field_number);
    };
    for (int k = 0; k < card->members.count; ++k) {
        auto* member = static_cast<ScreenObject*>(card->members.items[k]);
        if (member->kind == OBJ_KIND_WIDGET) {
            add(reinterpret_cast<FieldRecord*>(member));
        } else if (member->kind == OBJ_KIND_BOX) {
            auto* box = reinterpret_cast<BoxObject*>(member);
            GridRecord* grid = (box->flags & BOX_GRID) != 0 ? gw_record(box) : nullptr;
            for (int c = 0; grid != nullptr && c < grid->column_count; ++c) add(grid->columns[c].field);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

}  // namespace

int inp_card_validate(ElementRecord* card, int context) {
    if (card == nullptr) return -1;
    const int card_field = card->field_number;
    TabCardExt* ext = tab_card_ext(card->field);
    std::vector<int> numbers;
    if (ext != nullptr) {
        // Without memory for the list only the card's own field is validated.
        try {
            numbers = card_elements(ext);
        } catch (const std::bad_alloc&) {
            numbers.clear();
        }
    }
    if (validate_elements(numbers, context) < 0) return -1;
    return inp_field_validate(card_field, 0, context) < 0 ? -1 : 0;
}

// ---- Push-button default display -----------------------------------------------------

void inp_default_button_display(ElementRecord* element) {
    ControlHook hook = xi_control_hook();
    if (hook == nullptr || element == nullptr) return;
    ScreenRecord* s = element->field->header.owner;
    if (s == nullptr || s->default_button_field == 0 || element->field->widget_type != WT_PUSH_BUTTON) return;
    hook(PI_CTL_DISPLAY_STATES, 0, element);
    ElementRecord* def = scr_element_of(s, static_cast<int>(s->default_button_field));
    if (def != nullptr && def->field != element->field) {
        hook(PI_CTL_DISPLAY_STATES, 0, def);
        s->reserved_pointer = element;
        s->reserved_4 = fld_elem_occurrence(element);
    }
}

// ---- Exported validation ---------------------------------------------------------------

extern "C" int sm_o_fval(int field_number, int occurrence) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || field_number < 1 || field_number > s->element_count || occurrence < 0) return -2;
    ElementRecord* e = scr_element_of(s, field_number);
    if (e == nullptr) return -2;
    if (e->field->widget_type == WT_TAB_CARD) return inp_card_validate(e, K_USER);
    const FieldRecord* widget = e->field;
    if (inp_field_validate(field_number, occurrence, K_USER) < 0) return -1;
    ElementRecord* again = element_again(field_number, widget);
    if (again != nullptr && grid_of_element(again) != nullptr) return grid_validate(again, K_USER);
    return 0;
}

extern "C" int sm_fval(int field_number) { return sm_o_fval(field_number, 0); }

extern "C" int sm_n_fval(const char* name) { return sm_o_fval(sm_n_fldno(name), 0); }

extern "C" int sm_e_fval(const char* name, int element) { return sm_o_fval(sm_e_fldno(name, element), 0); }

extern "C" int sm_i_fval(const char* name, int occurrence) { return sm_o_fval(sm_n_fldno(name), occurrence); }

extern "C" int sm_s_val(void) {
    const bool zoom_left = zoom_leave_if_moved() != 0;
    int result = inp_screen_validate(K_SVAL);
    if (zoom_left) zoom_resume();
    return result;
}

extern "C" int sm_validate(ObjectId object) {
    int kind = -1;
    bool element_id = false;
    void* found = object_on_current(object, &kind, &element_id);
    if (found == nullptr) return -2;
    switch (kind) {
        case OBJ_KIND_SCREEN: return inp_screen_validate(K_USER) < 0 ? -1 : 0;
        case OBJ_KIND_WIDGET: {
            auto* widget = static_cast<FieldRecord*>(found);
            return validate_widget(widget, 0);
        }
        case OBJ_KIND_GROUP: return grp_validate(static_cast<GroupRecord*>(found)->number, K_USER) < 0 ? -1 : 0;
        case OBJ_KIND_BOX: {
            auto* box = static_cast<BoxObject*>(found);
            if ((box->flags & BOX_GRID) != 0) return validate_grid_box(box);
            if ((box->flags & BOX_TAB_DECK) != 0) return validate_tab_deck(box);
            return -2;
        }
        default: return -2;
    }
}

extern "C" int sm_n_validate(const char* name) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || name == nullptr || name[0] == '\0') return -2;
    std::string base = name;
    int subscript = 0;
    if (base.back() == ']') {
        size_t open = base.rfind('[');
        if (open == std::string::npos) return -2;
        subscript = std::atoi(base.c_str() + open + 1);
        base.erase(open);
        if (subscript < 1) return -2;
    }
    if (subscript == 0 && s->name != nullptr && scr_window_find_by_name(base.c_str(), 0) == s)
        return inp_screen_validate(K_USER) < 0 ? -1 : 0;
    const int n = sm_n_fldno(base.c_str());
    if (n > 0) {
        ElementRecord* e = scr_element_of(s, n);
        if (e == nullptr) return -2;
        if (subscript > e->field->element_count) return -2;
        return validate_widget(e->field, subscript);
    }
    if (subscript == 0) {
        const int group = grp_number(base.c_str());
        if (group > 0) return grp_validate(group, K_USER) < 0 ? -1 : 0;
        // Any other name of an object ("#3", "screen!widget", a box).
        const ObjectId id = sm_prop_id(base.c_str());
        if (id > 0) return sm_validate(id);
    }
    return -2;
}

bool inp_button_unvalidated(const FieldRecord* widget) {
    const bool button = widget->widget_type == WT_PUSH_BUTTON ||
                        (widget->widget_type == WT_LIST_BOX && (widget->widget_flags & WIDGET_LISTBOX_MODE) == 0);
    return button && !inp_buttons_validated();
}

bool inp_buttons_validated() { return pr_app_int_get(kPropValidatePushbuttons) != 0; }

InpFieldEventHook inp_field_event_hook_set(InpFieldEventHook hook) {
    InpFieldEventHook previous = g_field_event_hook;
    g_field_event_hook = hook;
    return previous;
}

InpFieldEventHook inp_field_event_hook() { return g_field_event_hook; }
