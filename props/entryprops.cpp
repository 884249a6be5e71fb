// Widget properties of data entry: the field and occurrence flag bits, the
// keystroke filter, edit masks and regular expressions, range limits, the
// password character, the pop-up menu script, help and selection screens,
// justification, case, word wrap, selection, default and cancel buttons, null
// handling, mnemonics, numeric and date formats, check digits and the status
// line text.
//
// Flags go through the field library's bit operations (sm_bitop on an element,
// sm_o_bitop on an occurrence, sm_t_bitop on every occurrence and the array's
// default), each with the widget's screen current; the other settings live in
// the widget's attribute list.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/regex.h"
#include "interaction/editmask.h"
#include "interaction/inputtimer.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/shiftfield.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/fldfset.h"
#include "props/objhdr.h"
#include "props/widgetops.h"
#include "props/widgetprops.h"
#include "screens/amount.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/itemref.h"
#include "screens/msgline.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_menu.h"
#include "sm_rw.h"

namespace {

// Property ids.
enum : int {
    P_HELP_SCREEN = 62, P_SELECTION_SCREEN = 63, P_AUTO_HELP = 64, P_AUTO_ITEM = 65, P_EDIT_MASK = 318,
    P_REG_EXP_FILTER = 319, P_NULL_FIELD = 315, P_NULL_TEXT = 316, P_REPEATING = 317, P_MNEMONIC_POSITION = 321,
    P_NUMERIC_TYPE = 332, P_ZERO_FORMAT = 333, P_ROUNDING = 334, P_DECIMAL_SYMBOL = 335, P_MIN_DECIMALS = 336,
    P_MAX_DECIMALS = 337, P_THOUSAND_SEP = 338, P_PLACEMENT = 339, P_FILL_CHARACTER = 340,
    P_CURRENCY_SYMBOL = 341, P_EMPTY_FORMAT = 342, P_DATE_FORMAT = 343, P_SYSTEM_UPDATE = 344,
    P_CLOCK_TYPE = 345, P_FREQUENCY = 346, P_CUSTOM_FORMAT = 347, P_CHECK_DIGIT = 362, P_ALL_PROTECT = 352,
};

// Attribute codes.
constexpr int kCodeHelp = 9, kCodeHardHelp = 23, kCodeItem = 20, kCodeHardItem = 24;
// The scratch code is used for a trial store while an edit mask is being replaced and is removed
// again afterwards.
constexpr int kCodeEditMask = 12, kCodeScratch = 0, kCodeRegexChar = 43;
constexpr int kCodeCheckDigit = 15, kEntryMenuScript = 18, kCodeSysDate = 45, kCodeUserDate = 46;
constexpr int kCodeNumeric = 47, kCodeNull = 52, kCodeMnemonic = 56, kCodeFrequency = 57;
constexpr int kEntryPasswordChar = 97;

// The keystroke filter occupies the low four bits of an element's edit byte, and the other four
// bits hold separate flags. Filters 6 and 7 depend on a further record, the compiled expression or
// the edit mask.
constexpr int kFilterEditMask = 7, kFilterRegExp = 6, kFilterMask = 0x0F;
constexpr int kTextLimit = 252;
constexpr int kMaskTextMax = 253;
constexpr int kNumericRecordData = 17;
constexpr int kEntryPvRight = 2, kEntryPvUpper = 1, kEntryPvLower = 2;
constexpr int kEntryPvDateTime = 1, kEntryPvNumeric = 4, kEntryPvDataMask = 2;
// Follows directly on the ten predefined date formats 0 to 9, so it is also the highest value that
// P_DATE_FORMAT accepts.
constexpr int kCustomFormat = 10;


// Gives the address of the list head and not the head itself, as edit_put and edit_put_str expect.
ExtRecord** entry_chain_of(FieldRecord* w) { return &w->header.ext; }


// Tells the presentation layer that an occurrence's whole value changed: the
// notice names the widget's first element, as every value-change notice does.
void value_changed(FieldRecord* w, int occurrence) {
    if (w == nullptr || w->elements == nullptr || w->element_count == 0) return;
    FldUpdateNotice notice{&w->elements[0], -1};
    pr_control(PI_CTL_DISPLAY_RANGE, occurrence, &notice);
}

const char* entry_text_of(PropRequest* r) { return r->str_value != nullptr ? r->str_value : ""; }

// The text of the first record of a code into a temporary buffer, or null.
const char* entry_attribute_text(const FieldRecord* w, int code) {
    // The text lives in a temporary buffer, so a caller that needs it beyond a few more such
    // calls, or while it changes the record, copies it first, as pr_help_set and
    // pr_popup_script_set do.
    char* buffer = fld_tmp_buffer();
    return edit_text(w->header.ext, code, buffer, FLD_TMP_BUFFER_SIZE) >= 0 ? buffer : nullptr;
}

// Hands over null for empty text, so no empty record is written. Text that is too long is reported
// as PR_E_RANGE, any other failure as PR_E_MALLOC.
int store_text(FieldRecord* w, int code, const char* text) {
    const int rc = edit_put_str(entry_chain_of(w), code, text != nullptr && text[0] != '\0' ? text : nullptr);
    return rc == 0 ? 0 : rc == EDIT_E_TOO_LONG ? PR_E_RANGE : PR_E_MALLOC;
}

void remove_attribute(FieldRecord* w, int code) { edit_put(entry_chain_of(w), code, nullptr, 0); }

// The number of occurrences worth re-storing: those holding data, at least the elements.
int occurrences_of(FieldRecord* w) { return std::max(fld_widget_num_occurs(w), static_cast<int>(w->element_count)); }

// Returns a copy, so the text survives changes to the widget. An occurrence that cannot be read
// counts as empty.
std::string entry_occurrence_text(FieldRecord* w, int occurrence) {
    char buffer[FLD_TMP_BUFFER_SIZE] = "";
    if (scr_o_getfield_on(buffer, w->header.owner, pr_first_number(w), occurrence) < 0) return std::string();
    return buffer;
}

}  // namespace

// ---- Flag bits ----------------------------------------------------------------------------------

namespace {

// Item 0 asks the first element, an element item asks that element, and any other item is taken as
// an occurrence number. The scope object makes the widget's screen current for the bit calls,
// which work by field number, and restores the former one on every return path.
int flag_test(PropRequest* r, int bit) {
    FieldRecord* w = pr_widget(r);
    ScrCurrentScope current(w->header.owner);
    int state = 0;
    if (r->item == 0 || pr_element_item(r)) {
        const int element = r->item == 0 ? 1 : r->item;
        if (element < 1 || element > w->element_count) return PR_E_ITEM;
        state = sm_bitop(w->elements[element - 1].field_number, BIT_TST, bit);
    } else {
        // A word-wrapped widget has no separate occurrences to ask, so such an item is refused.
        if (pr_widget_wrapped(w)) return PR_E_ITEM;
        state = sm_o_bitop(pr_first_number(w), r->item, BIT_TST, bit);
    }
    return state < 0 ? PR_E_ITEM : state;
}

// A scrolling array's default for new occurrences keeps the edit and input
// bytes of its first element; the bit operations keep only its protection.
void default_flag_set(FieldRecord* w, int bit, bool on) {
    if (w->scroll == nullptr) return;
    int byte = -1;
    uint8_t mask = 0;
    // Both groups of bits are turned into masks by their distance from the first one: N_REQD + 2
    // becomes EDIT_REQD << 2. This holds only while the N_ constants and the mask bits run in the
    // same order.
    if (bit >= N_REQD && bit <= N_CLRINP) {
        byte = 0;
        mask = static_cast<uint8_t>(EDIT_REQD << (bit - N_REQD));
    } else if (bit >= N_MENU && bit <= N_WRAP) {
        byte = 1;
        mask = static_cast<uint8_t>(INPUT_MENU << (bit - N_MENU));
    }
    // Bits outside the two groups, such as protection, are left to the bit operations.
    if (byte < 0) return;
    uint8_t& flags = w->scroll->default_flags[byte];
    flags = on ? static_cast<uint8_t>(flags | mask) : static_cast<uint8_t>(flags & ~mask);
}

// Item 0 changes every occurrence and then the scroll array's default, so that occurrences added
// later start out the same. With any other item the default stays as it is.
int flag_change(PropRequest* r, int bit, bool on) {
    FieldRecord* w = pr_widget(r);
    ScrCurrentScope current(w->header.owner);
    const int operation = on ? BIT_SET : BIT_CLR;
    int rc = 0;
    if (r->item == 0) {
        rc = sm_t_bitop(pr_first_number(w), operation, bit);
        if (rc >= 0) default_flag_set(w, bit, on);
    } else if (pr_element_item(r)) {
        if (r->item < 1 || r->item > w->element_count) return PR_E_ITEM;
        rc = sm_bitop(w->elements[r->item - 1].field_number, operation, bit);
    } else {
        rc = sm_o_bitop(pr_first_number(w), r->item, operation, bit);
    }
    return rc < 0 ? PR_E_ITEM : 0;
}

// The row's mask holds one bit for each widget type that has the property. For other types the
// callers answer PR_E_PROP, so pr_dispatch can go on to another handler.
bool row_applies(PropRequest* r) { return (r->row->mask & pr_type_bit(pr_widget(r)->widget_type)) != 0; }

}  // namespace

int pr_flag_get(PropRequest* r) {
    if (!row_applies(r)) return PR_E_PROP;
    const int state = flag_test(r, r->row->code);
    if (state < 0) return state;
    pr_value_int(r, PR_T_BOOL, state);
    // The positive result is neither an error nor PR_E_PROP, so pr_dispatch accepts the value,
    // records no error and passes the 1 on to its caller.
    return r->property == P_ALL_PROTECT && pr_set_mode(r) ? 1 : 0;
}

int pr_flag_set(PropRequest* r) { return flag_change(r, r->row->code, r->int_value != 0); }

// For properties worded the opposite way to their flag: a bit that is set reads as 0, and setting
// the property to 0 sets the bit.
int pr_flag_inverted_get(PropRequest* r) {
    if (!row_applies(r)) return PR_E_PROP;
    const int state = flag_test(r, r->row->code);
    return state < 0 ? state : pr_value_int(r, PR_T_BOOL, state != 0 ? 0 : 1);
}

int pr_flag_inverted_set(PropRequest* r) { return flag_change(r, r->row->code, r->int_value == 0); }

// Works on the fixed bit N_NOTAB instead of the row's code, and inverts it: autotab is on while
// that bit is clear.
int pr_autotab_get(PropRequest* r) {
    const int state = flag_test(r, N_NOTAB);
    return state < 0 ? state : pr_value_int(r, PR_T_BOOL, state != 0 ? 0 : 1);
}

int pr_autotab_set(PropRequest* r) { return flag_change(r, N_NOTAB, r->int_value == 0); }

// ---- Keystroke filter, edit masks, regular expressions -------------------------------------------------

int pr_filter_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    if (pr_widget_wrapped(w)) return PR_E_PROP;
    // The first element speaks for the whole widget, since the setter gives all elements the same
    // filter.
    return pr_value_int(r, PR_T_INT, w->elements[0].edit & kFilterMask);
}

int pr_filter_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    if (r->int_value < 0 || r->int_value > kFilterEditMask) return PR_E_PROP_VAL;
    const auto filter = static_cast<uint8_t>(r->int_value);
    for (int k = 0; k < w->element_count; ++k) {
        ElementRecord& e = w->elements[k];
        // Replaces the low four bits only: an edit byte of 0xA3 with filter 5 becomes 0xA5.
        e.edit = static_cast<uint8_t>((e.edit & ~kFilterMask) | filter);
    }
    if (w->scroll != nullptr) {
        // Occurrences added later take their flags from here, so the filter has to be changed in
        // this place too.
        w->scroll->default_flags[0] = static_cast<uint8_t>((w->scroll->default_flags[0] & ~kFilterMask) | filter);
    }
    // The regular expression and the edit mask belong to the filter that was just replaced. A
    // program that wants a new one must therefore set the filter first and the expression or mask
    // second.
    remove_attribute(w, kCodeRegexChar);
    remove_attribute(w, kCodeEditMask);
    return 0;
}

int pr_edit_mask_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    // The mask can be read only while the edit mask filter is on, even if a mask record exists.
    if ((w->elements[0].edit & kFilterMask) != kFilterEditMask) return PR_E_PROP;
    const char* pairs = mask_pairs_of(w);
    char* text = fld_tmp_buffer();
    // A mask takes two bytes per pair, and one that would not fit the temporary buffer is not
    // converted.
    if (pairs != nullptr && mask_pair_count(pairs) * 2 < FLD_TMP_BUFFER_SIZE) mask_to_text(text, pairs);
    return pr_value_str(r, text);
}

// Everything that can be wrong with the mask is checked before the widget is touched, so a refused
// mask leaves both the old mask and the data as they were.
int pr_edit_mask_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const char* text = entry_text_of(r);
    char pairs[2 * kMaskTextMax + 2];
    int length = 0;
    if (text[0] != '\0') {
        const size_t n = std::strlen(text);
        if (n > kMaskTextMax) return PR_E_BAD_MASK;
        length = mask_compile(pairs, text);
        const ShiftRecord* shift = pr_shift_of(w);
        // A shifting widget holds more data than it displays, so the mask is measured against the
        // shift length. A mask of 6 pairs for a data length of 5 gives PR_E_BAD_MASK.
        const int data_length = shift != nullptr ? shift->length : w->length;
        if (length < 0 || length > kMaskTextMax || mask_pair_count(pairs) > data_length) return PR_E_BAD_MASK;
    }
    // Every occurrence is read through the old mask and stored again through
    // the new one, so that its literals follow the new mask.
    const int count = occurrences_of(w);
    ScrCurrentScope current(w->header.owner);
    std::vector<std::string> values;
    values.reserve(static_cast<size_t>(count));
    for (int k = 1; k <= count; ++k) {
        ItemRef ref;
        fld_ref_init(&ref);
        std::string value;
        if (fld_ref_for_widget_occ(&ref, w, k, REF_READ) != nullptr && ref.data != nullptr) {
            // The data need not end in a null byte, so the copy stops at the first one or at the
            // item's length, whichever comes first.
            value.assign(ref.data, strnlen(ref.data, static_cast<size_t>(ref.length)));
        }
        fld_ref_free(&ref, 0);
        values.push_back(value);
    }
    if (text[0] != '\0') {
        // A trial store of the same size. If memory runs out here, the old mask is still in place
        // and nothing has changed.
        if (edit_put(entry_chain_of(w), kCodeScratch, pairs, length + 1) != 0) return PR_E_MALLOC;
        if (edit_put(entry_chain_of(w), kCodeEditMask, pairs, length + 1) != 0) return PR_E_MALLOC;
        remove_attribute(w, kCodeScratch);
    } else {
        remove_attribute(w, kCodeEditMask);
    }
    for (int k = 1; k <= count; ++k) {
        value_changed(w, k);
        // (The put stores the value in the display form of the new mask.)
        sm_o_putfield(pr_first_number(w), k, values[static_cast<size_t>(k - 1)].c_str());
    }
    return 0;
}

// The row's code selects which of the stored expressions is meant. The keystroke expression is
// readable only while filter 6 is on; the others do not depend on the filter. The stored program
// is turned back into text, and one that cannot be converted reads as empty.
int pr_regexp_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    if (r->row->code == kCodeRegexChar && (w->elements[0].edit & kFilterMask) != kFilterRegExp) return PR_E_PROP;
    int length = 0;
    const uint8_t* program = edit_get(w->header.ext, r->row->code, &length);
    char* text = fld_tmp_buffer();
    if (program != nullptr && rx_to_text(program, length, text, FLD_TMP_BUFFER_SIZE) < 0) text[0] = '\0';
    return pr_value_str(r, text);
}

// Compiles the text and stores the program, not the text. The filter bits are not changed here:
// storing the keystroke expression has no effect on pr_regexp_get until pr_filter_set has chosen
// filter 6, and that call removes stored expressions, so it has to come first.
int pr_regexp_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const char* text = entry_text_of(r);
    if (text[0] == '\0') {
        remove_attribute(w, r->row->code);
        return 0;
    }
    std::vector<uint8_t> program(RX_PROGRAM_MAX);
    int length = 0;
    if (rx_compile(text, program.data(), &length, nullptr) != 0) return PR_E_BAD_MASK;
    // Two bytes below the record limit are kept free, so a program that compiled can still be
    // refused for its length.
    if (length > EDIT_ITEM_MAX - 2) return PR_E_BAD_MASK;
    return edit_put(entry_chain_of(w), r->row->code, program.data(), length) == 0 ? 0 : PR_E_MALLOC;
}

// ---- Range limits, password character, pop-up script --------------------------------------------------

int pr_range_get(PropRequest* r) {
    // Word-wrapped widgets have no range limits. Apart from that, the general attribute handler
    // does the work.
    if (pr_widget_wrapped(pr_widget(r))) return PR_E_PROP;
    return pr_edit_get(r);
}

int pr_range_set(PropRequest* r) {
    // Checked ahead of the general handler, so text over 252 characters is refused with PR_E_ERROR
    // and nothing is stored.
    if (std::strlen(entry_text_of(r)) > kTextLimit) return PR_E_ERROR;
    return pr_edit_set(r);
}

int pr_password_char_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    if (pr_widget_wrapped(w)) return PR_E_PROP;
    int length = 0;
    const uint8_t* data = edit_get(w->header.ext, kEntryPasswordChar, &length);
    char* text = fld_tmp_buffer();
    // The record is a single character without a terminator, so the text is put together here.
    if (data != nullptr && length > 0 && data[0] != 0) {
        text[0] = static_cast<char>(data[0]);
        text[1] = '\0';
    }
    return pr_value_str(r, text);
}

int pr_password_char_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const char* text = entry_text_of(r);
    if (pr_presentation()) {
        // The notices for all occurrences go out before the record changes.
        for (int k = 1; k <= occurrences_of(w); ++k) value_changed(w, k);
    }
    int rc = 0;
    // Empty text and a blank both mean no password character and remove the record. Of longer text
    // only the first character is kept: "*#" stores '*'.
    if (text[0] == '\0' || text[0] == ' ') {
        rc = edit_put(entry_chain_of(w), kEntryPasswordChar, nullptr, 0);
    } else {
        rc = edit_put(entry_chain_of(w), kEntryPasswordChar, text, 1);
    }
    if (rc != 0) return PR_E_MALLOC;
    // The contents have not changed but their appearance has, so every element is invalidated.
    for (int k = 0; k < w->element_count; ++k) fld_elem_invalidate(&w->elements[k]);
    return 0;
}

int pr_popup_script_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const char* old_name = entry_attribute_text(w, kEntryMenuScript);
    // The old name must be copied before pr_edit_set overwrites its record; it is needed below
    // either to restore the record or to unload the old script.
    const std::string old = old_name != nullptr ? old_name : "";
    if (const int rc = pr_edit_set(r); rc < 0) return rc;
    ScreenRecord* s = w->header.owner;
    ScrCurrentScope current(s);
    ElementRecord* saved = s->current_element;
    // The field-level script calls below run with the widget's first element as the screen's
    // current one. The former element is put back before returning, on the failure path too.
    s->current_element = &w->elements[0];
    int result = 0;
    const char* name = entry_text_of(r);
    // The name is already stored when the script is loaded. If loading fails, the old name goes
    // back into the record and the old script stays loaded.
    if (name[0] != '\0' && sm_mnscript_load(MNL_FIELD, name) < 0) {
        store_text(w, kEntryMenuScript, old.c_str());
        result = PR_E_PROP_VAL;
    } else if (!old.empty() && old != name) {
        sm_mnscript_unload(MNL_FIELD, old.c_str());
    }
    s->current_element = saved;
    return result;
}

// ---- Help and selection screens ---------------------------------------------------------------------------

namespace {

// Help and item selection share their handlers; this picks the pair of attribute codes that a
// property belongs to.
bool help_row(int property) { return property == P_HELP_SCREEN || property == P_AUTO_HELP; }

}  // namespace

// One screen name is stored under one of two codes, and the code itself tells whether the screen
// opens automatically. Name and automatic flag are therefore both read from the same pair of
// records.
int pr_help_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const bool help = help_row(r->property);
    if (!help && pr_widget_wrapped(w)) return PR_E_PROP;
    const int plain = help ? kCodeHelp : kCodeItem;
    const int automatic = help ? kCodeHardHelp : kCodeHardItem;
    const char* under_plain = entry_attribute_text(w, plain);
    const char* under_auto = entry_attribute_text(w, automatic);
    if (r->property == P_AUTO_HELP || r->property == P_AUTO_ITEM) {
        // If records exist under both codes, the plain one takes precedence and the automatic flag
        // reads as off.
        return pr_value_int(r, PR_T_BOOL, under_plain == nullptr && under_auto != nullptr ? 1 : 0);
    }
    return pr_value_str(r, under_plain != nullptr ? under_plain : under_auto);
}

int pr_help_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const bool help = help_row(r->property);
    const int plain = help ? kCodeHelp : kCodeItem;
    const int automatic = help ? kCodeHardHelp : kCodeHardItem;
    const char* under_plain = entry_attribute_text(w, plain);
    const char* under_auto = entry_attribute_text(w, automatic);
    // Copied into a string, because both records are removed before the name is stored again.
    std::string name = under_plain != nullptr ? under_plain : under_auto != nullptr ? under_auto : "";
    if (r->property == P_AUTO_HELP || r->property == P_AUTO_ITEM) {
        // Without a screen name there is no record to carry the flag, so the call succeeds and
        // changes nothing.
        if (name.empty()) return 0;
        remove_attribute(w, plain);
        remove_attribute(w, automatic);
        // Switching the flag moves the name from one code to the other. Both were removed above,
        // so the name is never left under two codes.
        return store_text(w, r->int_value != 0 ? automatic : plain, name.c_str());
    }
    const char* text = entry_text_of(r);
    if (std::strlen(text) > kTextLimit) return PR_E_ERROR;
    // A new name keeps the current automatic setting: if "h1" is stored under the automatic code,
    // "h2" goes there too. Empty text removes both records and the automatic setting with them.
    const int code = under_auto != nullptr && under_plain == nullptr ? automatic : plain;
    remove_attribute(w, plain);
    remove_attribute(w, automatic);
    return text[0] != '\0' ? store_text(w, code, text) : 0;
}

// ---- Justification, case, word wrap ------------------------------------------------------------------------

int pr_justification_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    if (pr_widget_wrapped(w)) return PR_E_PROP;
    return pr_value_int(r, PR_T_INT, (w->elements[0].protect & PROT_RTJUST) != 0 ? kEntryPvRight : 0);
}

namespace {

// The texts are saved, the widget is cleared while the old justification still holds, the bits are
// changed, and the texts are put back so that they are stored in the new alignment. Changing the
// bits alone would leave old data aligned the old way.
int justify(FieldRecord* w, bool right) {
    ScrCurrentScope current(w->header.owner);
    const int count = occurrences_of(w);
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(count));
    for (int k = 1; k <= count; ++k) texts.push_back(entry_occurrence_text(w, k));
    fld_array_clear(w, 1);
    for (int k = 0; k < w->element_count; ++k) {
        ElementRecord& e = w->elements[k];
        e.protect = right ? static_cast<uint8_t>(e.protect | PROT_RTJUST) : static_cast<uint8_t>(e.protect & ~PROT_RTJUST);
    }
    if (w->scroll != nullptr) {
        // Byte 2 of the defaults holds the protection bits, so occurrences added later are
        // justified like the present ones.
        uint8_t& flags = w->scroll->default_flags[2];
        flags = right ? static_cast<uint8_t>(flags | PROT_RTJUST) : static_cast<uint8_t>(flags & ~PROT_RTJUST);
    }
    pr_control(PI_CTL_ARRAY_JUSTIFY, right ? kEntryPvRight : 0, w);
    for (int k = 1; k <= count; ++k) sm_o_putfield(pr_first_number(w), k, texts[static_cast<size_t>(k - 1)].c_str());
    // A shifting widget also gets a new shift offset, and this comes last because it applies to
    // the texts that were just put back.
    if (ext_find(w->header.ext, EXT_SHIFT) != nullptr) fld_shift_offset_set(w, &w->elements[0], right ? 255 : 0);
    return 0;
}

}  // namespace

int pr_justification_set(PropRequest* r) {
    // Only the left value 0 and the right value 2 are known; 1 is refused like any other number.
    if (r->int_value != 0 && r->int_value != kEntryPvRight) return PR_E_PROP_VAL;
    return justify(pr_widget(r), r->int_value == kEntryPvRight);
}

int pr_convert_case_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    // Here an item is an element number from 1, and item 0 reads the first element.
    const int element = r->item == 0 ? 0 : r->item - 1;
    if (element < 0 || element >= w->element_count) return PR_E_ITEM;
    const uint8_t input = w->elements[element].input;
    // If both bits are set, upper case wins.
    const int value = (input & INPUT_UPPER) != 0 ? kEntryPvUpper : (input & INPUT_LOWER) != 0 ? kEntryPvLower : 0;
    return pr_value_int(r, PR_T_INT, value);
}

int pr_convert_case_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const int first = r->item == 0 ? 0 : r->item - 1;
    // Item 0 covers all elements; any other item gives a range of one.
    const int last = r->item == 0 ? w->element_count - 1 : first;
    if (first < 0 || last >= w->element_count) return PR_E_ITEM;
    // A value other than upper or lower chooses no bit, and the loop then clears both, which turns
    // case conversion off.
    const uint8_t bit = r->int_value == kEntryPvUpper ? INPUT_UPPER : r->int_value == kEntryPvLower ? INPUT_LOWER : 0;
    for (int k = first; k <= last; ++k) {
        uint8_t& input = w->elements[k].input;
        input = static_cast<uint8_t>((input & ~(INPUT_UPPER | INPUT_LOWER)) | bit);
    }
    return 0;
}

namespace {

bool word_wrap_applies(FieldRecord* w) {
    // An installed report writer hook decides alone which widgets can wrap; the widget type is
    // asked only without one.
    if (rw_event_hook != nullptr) return rw_event_hook(RW_EV_WORD_WRAP, 0, w) != 0;
    return w->widget_type == 3;
}

// Attribute codes that pr_word_wrap_set removes when wrapping is switched on. Among them are the
// edit mask and keystroke expression, selection screens, password character, check digit, numeric
// format, and the date formats with their frequency.
constexpr int kWrapDropped[] = {51, 43, 15, 57, 47, 12, 24, 20, 97, 3, 2, 45, 46};

}  // namespace

int pr_word_wrap_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    if (!word_wrap_applies(w)) return PR_E_PROP;
    return pr_value_int(r, PR_T_BOOL, pr_widget_wrapped(w) ? 1 : 0);
}

// Switching wrap on first removes what cannot go with it, then marks the elements, and finally
// makes sure that a scroll array exists. The text is cleared in both directions, so a caller who
// wants to keep it must save it first.
int pr_word_wrap_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const bool on = r->int_value != 0;
    ScrCurrentScope current(w->header.owner);
    if (on) {
        // Goes through justify() and not just the bit, so that the scroll defaults and the
        // presentation layer follow as well.
        if ((w->elements[0].protect & PROT_RTJUST) != 0) justify(w, false);
        // Cuts the data length of a shifting widget down to its displayed length.
        if (ext_find(w->header.ext, EXT_SHIFT) != nullptr && fld_fset_rec(w, FD_SHLENG, w->length) != 0) {
            return PR_E_MALLOC;
        }
        for (int code : kWrapDropped) remove_attribute(w, code);
        for (int k = 0; k < w->element_count; ++k) {
            ElementRecord& e = w->elements[k];
            e.input |= INPUT_WRAP;
            // The edit mask and the keystroke expression were removed above, so the filter bits
            // that refer to them must go too.
            e.edit = static_cast<uint8_t>(e.edit & ~kFilterMask);
            e.protect = static_cast<uint8_t>(e.protect & ~PROT_OPROTECT);
            e.state = static_cast<uint8_t>(e.state & ~0x0F);
            e.attribute &= ~static_cast<uint32_t>(BLANK);
        }
    } else {
        for (int k = 0; k < w->element_count; ++k) w->elements[k].input &= static_cast<uint8_t>(~INPUT_WRAP);
    }
    ScrollArray* a = w->scroll;
    if (a == nullptr) {
        // A wrapped widget needs a scroll array even if it did not scroll before. The new one has
        // as many occurrences as there are elements.
        if (on && fld_scrolling_new(w, w->element_count, SCRL_BAR_MODE, 0) == nullptr) return PR_E_MALLOC;
    } else {
        // Recognises an array such as the one created above for wrap alone: linked with no other
        // array and no longer than the widget's elements. It is destroyed when wrap goes off,
        // while a larger or synchronised array is kept.
        const bool lone_for_wrap = a->ring_next == a && a->maximum == w->element_count;
        if (on || !lone_for_wrap) {
            // Circular scrolling is switched off for the array that stays, and its scroll method
            // is attached again.
            a->flags &= static_cast<uint8_t>(~SCRL_CIRCULAR);
            if (scrl_method_reattach(w) != 0) return PR_E_MALLOC;
        } else {
            scrl_array_destroy(a);
        }
    }
    fld_array_clear(w, 1);
    pr_control(PI_CTL_ARRAY_CHANGED, 1, w);
    return 0;
}

// ---- Selection, default and cancel buttons ---------------------------------------------------------------

int pr_selected_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    ScrCurrentScope current(w->header.owner);
    const int occurrence = r->item == 0 ? 1 : r->item;
    // An element item is turned into the field number of that element, capped at the last one, and
    // asked with occurrence 0. Otherwise the first field number goes with the occurrence.
    const int field_number = pr_element_item(r) ? w->elements[std::min<int>(r->item, w->element_count) - 1].field_number
                                             : pr_first_number(w);
    const int state = grp_is_selected(field_number, pr_element_item(r) ? 0 : occurrence);
    // A negative state is answered with PR_E_PROP, so pr_dispatch treats the widget as not having
    // the property.
    if (state < 0) return PR_E_PROP;
    return pr_value_int(r, PR_T_BOOL, state);
}

// Selecting goes through the group code, which can refuse. Deselecting clears the bit directly,
// but only where the group may be left without a selection.
int pr_selected_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    ScrCurrentScope current(w->header.owner);
    const int occurrence = r->item == 0 ? 1 : r->item;
    if (r->int_value != 0) {
        return grp_toggle_select(pr_first_number(w), occurrence) == 0 ? 0 : PR_E_PROP_VAL;
    }
    const GroupMembership* m = grp_membership(w);
    // A group that allows one selection but not zero must keep its member selected, and a radio
    // button outside any group is treated the same. Deselecting it is refused; the way to change
    // it is to select another member.
    const bool exactly_one = m != nullptr && m->group != nullptr && (m->group->flags & GP_SINGLE) != 0 &&
                             (m->group->flags & GP_ZERO_OR_ONE) == 0;
    if (exactly_one || (m == nullptr && w->widget_type == WT_RADIO_BUTTON)) return PR_E_PROP_VAL;
    return sm_o_bitop(pr_first_number(w), occurrence, BIT_CLR, N_SELECTED) < 0 ? PR_E_ERROR : 0;
}

int pr_default_cancel_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const ScreenRecord* s = w->header.owner;
    const auto number = static_cast<uint32_t>(pr_first_number(w));
    const bool is_default = s->default_button_field == number && s->default_button_occurrence <= 1;
    const bool is_cancel = s->cancel_button_field == number && s->cancel_button_occurrence <= 1;
    // The value packs two roles: 0 for none, 1 for default and cancel together, 2 for default
    // alone, 3 for cancel alone.
    const int value = is_default && is_cancel ? 1 : is_default ? 2 : is_cancel ? 3 : 0;
    return pr_value_int(r, PR_T_INT, value);
}

int pr_default_cancel_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    ScreenRecord* s = w->header.owner;
    const auto number = static_cast<uint32_t>(pr_first_number(w));
    // Remembered so that a role is cleared only if this widget held it. Setting 0 on an ordinary
    // button leaves the screen's present default and cancel buttons alone.
    const bool held_default = s->default_button_field == number;
    const bool held_cancel = s->cancel_button_field == number;
    bool make_default = false, make_cancel = false;
    switch (r->int_value) {
        case 0: break;
        case 1: make_default = make_cancel = true; break;
        case 2: make_default = true; break;
        case 3: make_cancel = true; break;
        default: return PR_E_PROP_VAL;
    }
    // Each role is taken or given up separately. If the cancel button is set to 2, it becomes the
    // default button and the screen is left without a cancel button.
    if (make_default) {
        s->default_button_field = number;
        s->default_button_occurrence = 1;
    } else if (held_default) {
        s->default_button_field = 0;
        s->default_button_occurrence = 0;
    }
    if (make_cancel) {
        s->cancel_button_field = number;
        s->cancel_button_occurrence = 1;
    } else if (held_cancel) {
        s->cancel_button_field = 0;
        s->cancel_button_occurrence = 0;
    }
    scr_buttons_store(s);
    if (pr_presentation()) {
        // All push buttons of the screen are redrawn, because another button may just have lost a
        // role to this one.
        for (int k = 0; k < s->element_count; ++k) {
            ElementRecord* e = s->elements[k];
            if (e != nullptr && e->field != nullptr && e->field->widget_type == WT_PUSH_BUTTON)
                pr_control(PI_CTL_DISPLAY_STATES, 0, e);
        }
    }
    return 0;
}

// ---- Null handling -------------------------------------------------------------------------------------------

namespace {

// The null attribute in unpacked form. The stored record is the repeating flag as one character,
// 'y' or 'n', followed by the null text and a terminating null byte.
struct NullRecord {
    bool present = false;
    char repeating = 'n';
    std::string text;
};

NullRecord null_read(const FieldRecord* w) {
    NullRecord n;
    int length = 0;
    const uint8_t* data = edit_get(w->header.ext, kCodeNull, &length);
    if (data == nullptr) return n;
    n.present = true;
    if (length > 0) n.repeating = static_cast<char>(data[0]);
    // The length is limited to the record, so a text stored without its terminator is read
    // correctly too.
    if (length > 1) n.text.assign(reinterpret_cast<const char*>(data + 1), strnlen(reinterpret_cast<const char*>(data + 1), static_cast<size_t>(length - 1)));
    return n;
}

int null_write(FieldRecord* w, const NullRecord& n) {
    if (!n.present) return edit_put(entry_chain_of(w), kCodeNull, nullptr, 0) == 0 ? 0 : PR_E_MALLOC;
    // With repeating 'y' and the text "N/A" the record is "yN/A" and its null byte, 5 bytes in
    // all.
    std::string data(1, n.repeating);
    data += n.text;
    return edit_put(entry_chain_of(w), kCodeNull, data.c_str(), static_cast<int>(data.size()) + 1) == 0 ? 0
                                                                                                        : PR_E_MALLOC;
}

// Clears the occurrences whose value was the old null text (or empty).
void null_clear_matching(FieldRecord* w, const std::string& old_text) {
    ScrCurrentScope current(w->header.owner);
    for (int k = 1; k <= occurrences_of(w); ++k) {
        std::string value = entry_occurrence_text(w, k);
        while (!value.empty() && value.back() == ' ') value.pop_back();
        // Storing empty text again lets the occurrence follow the null setting written just
        // before. Occurrences with other data are left alone.
        if (value.empty() || value == old_text) sm_o_putfield(pr_first_number(w), k, "");
    }
}

}  // namespace

int pr_null_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const NullRecord n = null_read(w);
    switch (r->property) {
        case P_NULL_FIELD: return pr_value_int(r, PR_T_BOOL, n.present ? 1 : 0);
        case P_NULL_TEXT:
            // The null text and the repeating flag exist only together with the null attribute;
            // without it pr_dispatch is told that the property is missing.
            if (!n.present) return PR_E_PROP;
            return pr_value_str(r, n.text.c_str());
        case P_REPEATING:
            if (!n.present || pr_widget_wrapped(w)) return PR_E_PROP;
            return pr_value_int(r, PR_T_BOOL, n.repeating == 'y' ? 1 : 0);
        default: return PR_E_PROP;
    }
}

int pr_null_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    NullRecord n = null_read(w);
    // Kept from before the change, because the occurrences on the screen still hold the old null
    // text.
    const std::string old_text = n.text;
    switch (r->property) {
        case P_NULL_FIELD:
            // Starts from a fresh record, so switching the attribute on or off also resets the
            // null text to empty and repeating to 'n'.
            n = NullRecord{};
            n.present = r->int_value != 0;
            break;
        case P_NULL_TEXT:
            if (std::strlen(entry_text_of(r)) > 251) return PR_E_ERROR;
            n.text = entry_text_of(r);
            break;
        case P_REPEATING: n.repeating = r->int_value != 0 ? 'y' : 'n'; break;
        default: return PR_E_NO_SET;
    }
    // The record has to be written first: the occurrences emptied afterwards are then stored under
    // the new setting.
    if (const int rc = null_write(w, n); rc < 0) return rc;
    null_clear_matching(w, old_text);
    return 0;
}

// ---- Mnemonics -----------------------------------------------------------------------------------------------

int pr_mnemonic_get(PropRequest* r) {
    // The record holds the position counted from 0 in one byte. P_MNEMONIC_POSITION counts from 1
    // and uses 0 for no mnemonic, so a missing record, taken as -1, comes out as 0.
    FieldRecord* w = pr_widget(r);
    if ((w->widget_flags & WIDGET_GRID_COLUMN) != 0) return PR_E_OBJ_TYPE;
    int length = 0;
    const uint8_t* data = edit_get(w->header.ext, kCodeMnemonic, &length);
    const int position = data != nullptr && length > 0 ? data[0] : -1;
    if (r->property == P_MNEMONIC_POSITION) return pr_value_int(r, PR_T_INT, position + 1);
    char* text = fld_tmp_buffer();
    const ElementRecord& e = w->elements[0];
    // A position beyond the displayed length has no character to show, and the buffer is returned
    // as it was obtained.
    if (position >= 0 && position < w->length && e.text != nullptr) {
        text[0] = e.text[position];
        text[1] = '\0';
    }
    return pr_value_str(r, text);
}

int pr_mnemonic_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    int position = -1;
    if (r->property == P_MNEMONIC_POSITION) {
        const ShiftRecord* shift = pr_shift_of(w);
        const int display = shift != nullptr ? shift->length : w->length;
        // Positions up to the full data length are allowed, which for a shifting widget can lie
        // beyond the displayed part.
        if (r->int_value < 0 || r->int_value > display) return PR_E_PROP_VAL;
        position = r->int_value - 1;
    } else {
        const char* text = entry_text_of(r);
        if (text[0] != '\0') {
            const ElementRecord& e = w->elements[0];
            // The first occurrence of the character in the first element's text is taken, and case
            // matters. In "Save" the letter 'v' is found at 2, so P_MNEMONIC_POSITION reads 3; 's'
            // is not found and gives PR_E_PROP_VAL.
            const char* found = e.text != nullptr ? static_cast<const char*>(std::memchr(e.text, text[0], w->length)) : nullptr;
            if (found == nullptr) return PR_E_PROP_VAL;
            position = static_cast<int>(found - e.text);
        }
    }
    int rc = 0;
    if (position < 0) {
        rc = edit_put(entry_chain_of(w), kCodeMnemonic, nullptr, 0);
    } else {
        const uint8_t byte = static_cast<uint8_t>(position);
        rc = edit_put(entry_chain_of(w), kCodeMnemonic, &byte, 1);
    }
    if (rc != 0) return PR_E_MALLOC;
    pr_control(PI_CTL_DISPLAY_MNEMONIC, 0, &w->elements[0]);
    return 0;
}

// ---- Data formatting, numeric formats, dates ------------------------------------------------------------------

namespace {

bool has(const FieldRecord* w, int code) { return edit_find(w->header.ext, code) != nullptr; }

// The numeric format record's data bytes, false without one.
bool numeric_read(const FieldRecord* w, uint8_t (&data)[kNumericRecordData]) {
    int length = 0;
    const uint8_t* stored = edit_get(w->header.ext, kCodeNumeric, &length);
    if (stored == nullptr) return false;
    // A shorter record is filled up with zeros and a longer one is cut, so the callers can use
    // every offset of the array.
    std::memset(data, 0, sizeof data);
    std::memcpy(data, stored, static_cast<size_t>(std::min(length, kNumericRecordData)));
    return true;
}

int numeric_write(FieldRecord* w, const uint8_t (&data)[kNumericRecordData]) {
    return edit_put(entry_chain_of(w), kCodeNumeric, data, kNumericRecordData) == 0 ? 0 : PR_E_MALLOC;
}

}  // namespace

int pr_data_formatting_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    if (pr_widget_wrapped(w)) return PR_E_PROP;
    int value = 0;
    // The records present decide the answer, dates before numbers. The data mask counts only for a
    // dynamic label, where the filter bits stand for it.
    if (has(w, kCodeUserDate) || has(w, kCodeSysDate)) {
        value = kEntryPvDateTime;
    } else if (has(w, kCodeNumeric)) {
        value = kEntryPvNumeric;
    } else if (w->widget_type == WT_DYNAMIC_LABEL && (w->elements[0].edit & kFilterMask) == kFilterEditMask) {
        value = kEntryPvDataMask;
    }
    return pr_value_int(r, PR_T_INT, value);
}

int pr_data_formatting_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const int value = r->int_value;
    if (value != 0 && value != kEntryPvDateTime && value != kEntryPvNumeric && value != kEntryPvDataMask)
        return PR_E_PROP_VAL;
    // All formats are removed first, so that no two of them exist side by side and the getter's
    // order of tests does not matter.
    for (int code : {kCodeUserDate, kCodeSysDate, kCodeFrequency, kCodeNumeric}) remove_attribute(w, code);
    if (w->widget_type == WT_DYNAMIC_LABEL) {
        // On a dynamic label the filter bits record whether the data mask is in force, so every
        // other choice clears them.
        const uint8_t filter = value == kEntryPvDataMask ? kFilterEditMask : 0;
        for (int k = 0; k < w->element_count; ++k) {
            ElementRecord& e = w->elements[k];
            e.edit = static_cast<uint8_t>((e.edit & ~kFilterMask) | filter);
        }
    }
    if (value == kEntryPvDateTime) {
        // The starting date format in the layout that date_read expects: clock flag 'n', then
        // "%0f", which is predefined format 0, then the null byte.
        const char data[] = {'n', '%', '0', 'f', 0};
        return edit_put(entry_chain_of(w), kCodeUserDate, data, sizeof data) == 0 ? 0 : PR_E_MALLOC;
    }
    if (value == kEntryPvNumeric) {
        uint8_t data[kNumericRecordData] = {};
        // A stored 1 is what P_NUMERIC_TYPE reports as 0, the first of the numbered formats. The
        // bytes set here are in place before fld_amount_edit_load works on the record.
        data[AMT_NUMBERED] = 1;
        data[AMT_FILL] = ' ';
        data[AMT_ROUNDING] = '.';
        data[AMT_DECIMAL] = '.';
        data[AMT_MIN_PLACES] = 2;
        data[AMT_MAX_PLACES] = 2;
        data[AMT_SEPARATOR] = ',';
        data[AMT_PLACEMENT] = 'l';
        data[AMT_CURRENCY] = '$';
        fld_amount_edit_load(data);
        return numeric_write(w, data);
    }
    return 0;
}

int pr_numeric_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    uint8_t data[kNumericRecordData];
    if (!numeric_read(w, data)) return PR_E_PROP;
    // For these properties the row's code is the offset of the byte within the record.
    const int offset = r->row->code;
    const uint8_t byte = data[offset];
    switch (r->property) {
        // The stored number is one higher than the property value, because a stored 0 means
        // custom: 1 reads as 0, 10 reads as 9, and 0 reads as 10.
        case P_NUMERIC_TYPE: return pr_value_int(r, PR_T_INT, byte == 0 ? 10 : byte - 1);
        case P_CURRENCY_SYMBOL: {
            char* text = fld_tmp_buffer();
            std::memcpy(text, data + AMT_CURRENCY, AMT_CURRENCY_MAX);
            text[AMT_CURRENCY_MAX] = '\0';
            return pr_value_str(r, text);
        }
        case P_FILL_CHARACTER: {
            char* text = fld_tmp_buffer();
            text[0] = static_cast<char>(byte);
            text[1] = '\0';
            return pr_value_str(r, text);
        }
        case P_PLACEMENT: {
            // Placement has no meaning without a currency symbol, so a setting is stopped here,
            // before the setter is reached.
            if (pr_set_mode(r) && data[AMT_CURRENCY] == 0) return PR_E_NO_SET;
            return pr_value_int(r, PR_T_INT, byte == 'm' ? 1 : byte == 'r' ? 2 : 0);
        }
        // The stored byte has the opposite sense, so a 0 in the record reads as true.
        // P_EMPTY_FORMAT below is not inverted.
        case P_ZERO_FORMAT: return pr_value_int(r, PR_T_BOOL, byte == 0 ? 1 : 0);
        case P_EMPTY_FORMAT: return pr_value_int(r, PR_T_BOOL, byte != 0 ? 1 : 0);
        default: return pr_value_int(r, PR_T_INT, byte);
    }
}

// Changes one field in a copy of the record and writes the whole copy back, so a refused value
// leaves the stored format as it was.
int pr_numeric_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    uint8_t data[kNumericRecordData];
    if (!numeric_read(w, data)) return PR_E_PROP;
    const int offset = r->row->code;
    const int value = r->int_value;
    const bool custom = data[AMT_NUMBERED] == 0;
    const ShiftRecord* shift = pr_shift_of(w);
    const int display = shift != nullptr ? shift->length : w->length;
    switch (r->property) {
        case P_NUMERIC_TYPE:
            if (value < 0 || value > 10) return PR_E_PROP_VAL;
            data[AMT_NUMBERED] = static_cast<uint8_t>(value == 10 ? 0 : value + 1);
            // A numbered format is loaded into the record at once. Choosing custom, 10, loads
            // nothing, so the bytes of the former format remain as the starting point for changes.
            if (value != 10) fld_amount_edit_load(data);
            break;
        case P_ROUNDING:
            // Rounding, fill character, zero format and empty format can be changed under every
            // numeric type.
            if (value != '+' && value != '-' && value != '.' && value != 'E') return PR_E_PROP_VAL;
            data[offset] = static_cast<uint8_t>(value);
            break;
        case P_FILL_CHARACTER:
            data[offset] = static_cast<uint8_t>(entry_text_of(r)[0] != '\0' ? entry_text_of(r)[0] : ' ');
            break;
        case P_ZERO_FORMAT: data[offset] = value != 0 ? 0 : 1; break;
        case P_EMPTY_FORMAT: data[offset] = value != 0 ? 1 : 0; break;
        default: {
            // The remaining fields belong to the numbered format itself and can be changed only
            // after P_NUMERIC_TYPE has been set to custom.
            if (!custom) return PR_E_PROP_VAL;
            switch (r->property) {
                case P_DECIMAL_SYMBOL:
                    if (value != ',' && value != '.') return PR_E_PROP_VAL;
                    data[offset] = static_cast<uint8_t>(value);
                    break;
                case P_THOUSAND_SEP:
                    if (value != 0 && value != ' ' && value != '\'' && value != ',' && value != '.') return PR_E_PROP_VAL;
                    data[offset] = static_cast<uint8_t>(value);
                    break;
                case P_CURRENCY_SYMBOL: {
                    const char* text = entry_text_of(r);
                    if (std::strlen(text) > AMT_CURRENCY_MAX) return PR_E_PROP_VAL;
                    // The whole area is zeroed first, so that a shorter symbol keeps no tail of a
                    // longer one.
                    std::memset(data + AMT_CURRENCY, 0, AMT_CURRENCY_MAX + 1);
                    std::memcpy(data + AMT_CURRENCY, text, std::strlen(text));
                    // Without a symbol the placement returns to left, in line with the getter,
                    // which does not let it be set then.
                    if (text[0] == '\0') data[AMT_PLACEMENT] = 'l';
                    break;
                }
                case P_PLACEMENT:
                    if (value < 0 || value > 2) return PR_E_PROP_VAL;
                    data[offset] = static_cast<uint8_t>(value == 0 ? 'l' : value == 1 ? 'm' : 'r');
                    break;
                case P_MIN_DECIMALS:
                case P_MAX_DECIMALS: {
                    // The decimals must fit beside the currency symbol and two further positions,
                    // and never exceed 9. A display length of 8 with "$" allows 8 - 1 - 2 = 5; a
                    // length of 20 is held at 9.
                    const int most = std::min(9, display - static_cast<int>(strnlen(reinterpret_cast<const char*>(data + AMT_CURRENCY), AMT_CURRENCY_MAX)) - 2);
                    if (value < 0 || value > most) return PR_E_PROP_VAL;
                    data[offset] = static_cast<uint8_t>(value);
                    break;
                }
                default: return PR_E_NO_SET;
            }
        }
    }
    return numeric_write(w, data);
}

namespace {

// The date attribute in unpacked form. The record's code tells who updates the date, the system or
// the user, and its data are the clock flag, 'y' or 'n', followed by the format.
struct DateRecord {
    int code = 0;             // 45, 46, or 0 without a record
    char clock = 'n';
    std::string format;
};

DateRecord date_read(const FieldRecord* w) {
    DateRecord d;
    // The user date code is tried first, and the first record found ends the search. Since
    // date_write removes both codes before storing, one record at most is expected.
    for (int code : {kCodeUserDate, kCodeSysDate}) {
        int length = 0;
        const uint8_t* data = edit_get(w->header.ext, code, &length);
        if (data == nullptr) continue;
        d.code = code;
        if (length > 0) d.clock = static_cast<char>(data[0]);
        if (length > 1) d.format.assign(reinterpret_cast<const char*>(data + 1), strnlen(reinterpret_cast<const char*>(data + 1), static_cast<size_t>(length - 1)));
        break;
    }
    return d;
}

// Starts (seconds above 0) or removes the field timers of every element.
void field_timers_set(FieldRecord* w, int seconds) {
    const ScreenRecord* s = w->header.owner;
    // A widget outside any screen has no window to which a timer could be tied.
    if (s == nullptr) return;
    for (int k = 0; k < w->element_count; ++k) {
        const int field_number = w->elements[k].field_number;
        if (seconds > 0) {
            inp_field_timeout_set(static_cast<int>(s->window_id), field_number, seconds);
        } else {
            inp_field_timeout_clear(static_cast<int>(s->window_id), field_number);
        }
    }
}

int date_write(FieldRecord* w, const DateRecord& d) {
    // Both codes are removed, because the update mode may just have changed and the old record
    // would otherwise stay beside the new one.
    remove_attribute(w, kCodeUserDate);
    remove_attribute(w, kCodeSysDate);
    std::string data(1, d.clock);
    data += d.format;
    return edit_put(entry_chain_of(w), d.code, data.c_str(), static_cast<int>(data.size()) + 1) == 0 ? 0 : PR_E_MALLOC;
}

// A predefined format "%Nf": N, else -1.
int predefined(const std::string& format) {
    // Matches exactly three characters, so "%3f" gives 3 and anything longer is taken as a custom
    // format.
    if (format.size() == 3 && format[0] == '%' && format[1] >= '0' && format[1] <= '9' && format[2] == 'f') {
        return format[1] - '0';
    }
    return -1;
}

// A format name "Default N" (N) or "Custom" (10), else -1.
int named_format(const std::string& format) {
    if (format == "Custom") return kCustomFormat;
    // Exactly one digit may follow the name: "Default 3" gives 3.
    if (format.size() == 9 && format.compare(0, 8, "Default ") == 0 && format[8] >= '0' && format[8] <= '9') {
        return format[8] - '0';
    }
    return -1;
}

}  // namespace

int pr_date_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    const DateRecord d = date_read(w);
    if (d.code == 0) return PR_E_PROP;
    switch (r->property) {
        case P_DATE_FORMAT: {
            // The stored format may be a short code or a name. One that is neither consists of the
            // user's own tokens and is reported as custom, 10.
            int value = predefined(d.format);
            if (value < 0) value = named_format(d.format);
            return pr_value_int(r, PR_T_INT, value < 0 ? kCustomFormat : value);
        }
        case P_SYSTEM_UPDATE: return pr_value_int(r, PR_T_BOOL, d.code == kCodeSysDate ? 1 : 0);
        // The property counts the other way round: the stored flag 'y' reads as 0 and everything
        // else as 1.
        case P_CLOCK_TYPE: return pr_value_int(r, PR_T_INT, d.clock == 'y' ? 0 : 1);
        case P_FREQUENCY: {
            if (d.code != kCodeSysDate) return PR_E_PROP;
            const char* text = entry_attribute_text(w, kCodeFrequency);
            return pr_value_int(r, PR_T_INT, text != nullptr ? std::atoi(text) : 0);
        }
        case P_CUSTOM_FORMAT: {
            const int named = named_format(d.format);
            // A predefined format has no custom text to show. PR_E_PROP_VAL, unlike PR_E_PROP,
            // also ends pr_dispatch's search.
            if (predefined(d.format) >= 0 || (named >= 0 && named != kCustomFormat)) return PR_E_PROP_VAL;
            if (named == kCustomFormat) return pr_value_str(r, "Custom");
            char* text = fld_tmp_buffer();
            // Tokens are stored in a neutral form and shown in the local one; pr_date_set converts
            // in the opposite direction.
            if (date_tokens_to_local(d.format.c_str(), text, FLD_TMP_BUFFER_SIZE) < 0) text[0] = '\0';
            return pr_value_str(r, text);
        }
        default: return PR_E_PROP;
    }
}

int pr_date_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    DateRecord d = date_read(w);
    if (d.code == 0) return PR_E_PROP;
    const int value = r->int_value;
    const int old_code = d.code;
    switch (r->property) {
        case P_DATE_FORMAT:
            if (value < 0 || value > kCustomFormat) return PR_E_PROP_VAL;
            // The value 3 is stored as "%3f", the form that predefined() recognises.
            d.format = value == kCustomFormat ? std::string("Custom") : "%" + std::to_string(value) + "f";
            break;
        case P_SYSTEM_UPDATE:
            d.code = value != 0 ? kCodeSysDate : kCodeUserDate;
            // A date kept by the user needs no refreshing, so the frequency and its running timers
            // go together with the system update.
            if (value == 0) {
                remove_attribute(w, kCodeFrequency);
                field_timers_set(w, 0);
            }
            break;
        case P_CLOCK_TYPE: d.clock = value != 0 ? 'n' : 'y'; break;
        case P_CUSTOM_FORMAT: {
            const char* text = entry_text_of(r);
            if (std::strlen(text) > 251) return PR_E_RANGE;
            char tokens[DATE_TOKENS_MAX + 1];
            // The conversion also checks the text; if it fails, nothing has been written.
            if (date_local_to_tokens(text, tokens, sizeof tokens) < 0) return PR_E_RANGE;
            d.format = tokens;
            break;
        }
        case P_FREQUENCY:
            if (value < 0) return PR_E_PROP_VAL;
            // The frequency lives in its own record, so these branches return directly and leave
            // the date record unwritten.
            if (value == 0) {
                remove_attribute(w, kCodeFrequency);
                field_timers_set(w, 0);
                return 0;
            }
            // Stored as decimal text, which the getter reads back with atoi.
            if (store_text(w, kCodeFrequency, std::to_string(value).c_str()) < 0) return PR_E_MALLOC;
            // In edit mode the frequency is stored, but no timer is started.
            if ((w->header.owner->flags & SCR_EDIT_MODE) == 0) field_timers_set(w, value);
            return 0;
        default: return PR_E_NO_SET;
    }
    if (const int rc = date_write(w, d); rc < 0) return rc;
    // When the system takes over the date, the former contents are cleared. This happens only on
    // the change itself, not when another setting of a system date is written.
    if (d.code == kCodeSysDate && old_code != kCodeSysDate) {
        ScrCurrentScope current(w->header.owner);
        fld_array_clear(w, 1);
    }
    return 0;
}

// ---- Check digits ------------------------------------------------------------------------------------------------

namespace {

// Word wrap removes the check digit record, so a widget of type 3 qualifies only while it does not
// wrap.
bool check_digit_type(const FieldRecord* w) {
    const int t = w->widget_type;
    return t == 0 || t == 2 || t == WT_COMBO_BOX || (t == 3 && !pr_widget_wrapped(w));
}

}  // namespace

int pr_check_digit_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    if (!check_digit_type(w)) return PR_E_OBJ_TYPE;
    int length = 0;
    const uint8_t* data = edit_get(w->header.ext, kCodeCheckDigit, &length);
    if (data == nullptr) {
        // No record means that check digits are off: the modulus reads as 0, and the minimum
        // number of digits does not exist.
        if (r->property != P_CHECK_DIGIT) return PR_E_PROP;
        return pr_value_int(r, PR_T_INT, 0);
    }
    const int offset = r->row->code;
    char digits[4] = {};
    // The row's code is the offset of a two-character number. The copy stops at the record's end,
    // and atoi skips the blank in front of a single digit.
    for (int k = 0; k < 2 && offset + k < length; ++k) digits[k] = static_cast<char>(data[offset + k]);
    return pr_value_int(r, PR_T_INT, std::atoi(digits));
}

int pr_check_digit_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    // Two characters are reserved for each number, hence the limit of 99.
    if (r->int_value < 0 || r->int_value > 99) return PR_E_PROP_VAL;
    int length = 0;
    const uint8_t* stored = edit_get(w->header.ext, kCodeCheckDigit, &length);
    // Modulus 0 switches check digits off and removes the whole record, the minimum number of
    // digits included.
    if (r->property == P_CHECK_DIGIT && r->int_value == 0) {
        return edit_put(entry_chain_of(w), kCodeCheckDigit, nullptr, 0) == 0 ? 0 : PR_E_MALLOC;
    }
    // Six data bytes: the modulus as "%2d", a blank, the minimum digits as "%2d".
    char data[7] = "      ";
    // Starts from the stored record, so that changing one of the two numbers keeps the other.
    if (stored != nullptr) std::memcpy(data, stored, static_cast<size_t>(std::min(length, 6)));
    data[2] = ' ';
    char number[4];
    // The width of 2 keeps both numbers at fixed offsets. Modulus 10 with a minimum of 3 digits is
    // stored as "10  3" and a null byte.
    std::snprintf(number, sizeof number, "%2d", r->int_value);
    std::memcpy(data + r->row->code, number, 2);
    data[5] = '\0';
    return edit_put(entry_chain_of(w), kCodeCheckDigit, data, 6) == 0 ? 0 : PR_E_MALLOC;
}

// ---- Status line text -----------------------------------------------------------------------------------------------

int pr_status_text_set(PropRequest* r) {
    if (const int rc = pr_edit_set(r); rc < 0) return rc;
    // The refresh follows a successful store, so the status line picks up the new text at once.
    msgl_refresh();
    return 0;
}
