// Character and value checks of fields; see checks.h.
#include "interaction/checks.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/errmsg.h"
#include "foundation/msgtable.h"
#include "foundation/textutil.h"
#include "interaction/cursormove.h"
#include "interaction/dispflush.h"
#include "interaction/editmask.h"
#include "interaction/fieldexit.h"
#include "interaction/fieldnav.h"
#include "interaction/keyhandler.h"
#include "interaction/keysource.h"
#include "interaction/rxmatch.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "screens/amount.h"
#include "screens/amtfield.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_display.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_text.h"
#include "sm_window.h"

namespace {


// The cursor goes to a field's occurrence after a failed check.
void checks_cursor_to_occurrence(int field_number, int occurrence) {
    // Without a field number there is nowhere to go, and the cursor stays where it is.
    if (field_number <= 0) return;
    sm_o_gofield(field_number, occurrence);
}

// ---- Reading a typed number ----------------------------------------------------------

// True when text (length characters) reads as a number, or the beginning of one,
// under the amount edit (null: none): blanks or fill around it, the currency text
// before or after it, a sign, digits with grouping characters, one decimal
// character and its digits.
bool text_reads_as_number(const char* text, int length, const unsigned char* edit, int decimal) {
    // One index moves through the text from left to right and never goes back; the text passes
    // only if it ends at length. With ',' as separator and '.' as decimal, " -1,234.5 " passes,
    // while "12-" stops at the sign. A lone "-" passes as the beginning of a number.
    const char fill = edit != nullptr && edit[AMT_FILL] != 0 ? static_cast<char>(edit[AMT_FILL]) : ' ';
    const char separator = edit != nullptr ? static_cast<char>(edit[AMT_SEPARATOR]) : 0;
    const char placement = edit != nullptr ? static_cast<char>(edit[AMT_PLACEMENT]) : 0;
    std::string currency;
    if (edit != nullptr) {
        for (int k = 0; k < AMT_CURRENCY_MAX && edit[AMT_CURRENCY + k] != 0; ++k) {
            currency += static_cast<char>(edit[AMT_CURRENCY + k]);
        }
    }
    int i = 0;
    auto skip_padding = [&] {
        while (i < length && (text[i] == ' ' || text[i] == fill)) ++i;
    };
    auto take_currency = [&] {
        // The currency text is taken whole or not at all, so a partly typed one stops the scan
        // unless the remaining steps accept its characters.
        if (currency.empty() || i + static_cast<int>(currency.size()) > length) return;
        if (std::memcmp(text + i, currency.data(), currency.size()) == 0) i += static_cast<int>(currency.size());
    };
    skip_padding();
    if (placement == 'l') {
        // For placement 'l' the currency is tried on both sides of the sign, so with "$" both
        // "$-5" and "-$5" pass.
        take_currency();
        skip_padding();
    }
    if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
    if (placement == 'l') take_currency();
    bool digits = false;
    // A separator counts only after a first digit: ",5" is refused but "1,5" passes. The size of
    // the groups is not checked.
    while (i < length && (txt_is_digit(text[i]) || (digits && separator != 0 && text[i] == separator))) {
        digits = digits || txt_is_digit(text[i]);
        ++i;
    }
    if (i < length && text[i] == decimal) {
        ++i;
        while (i < length && txt_is_digit(text[i])) ++i;
    } else if (placement == 'm' && !currency.empty()) {
        // With placement 'm' the currency text stands where the decimal character otherwise would,
        // so with "$" the text "5$50" passes.
        take_currency();
        while (i < length && txt_is_digit(text[i])) ++i;
    }
    if (placement == 'r') {
        skip_padding();
        take_currency();
    }
    skip_padding();
    return i == length;
}

// ---- Character validation -------------------------------------------------------------

// A refused character: its message when option CHAR_VAL_OPT asks for it; 0.
int refuse_char(int msgno) {
    // The result is 0 whether or not a message appears, so chk_char_validate can return this call
    // directly as its refusal.
    if (opt_get(CHAR_VAL_OPT) == CHAR_MSG) inp_error_message(msgno);
    return 0;
}

// The length of the selection that the presentation layer holds in the
// current field (its start into *start), else 0. Typing takes the selection
// out and puts the character where it began (for one character the same as
// typing over it there).
int held_selection(ElementRecord* element, int length, int select_flag, int* start) {
    ControlHook hook = xi_control_hook();
    // When the contents count as selected, prospective_text already starts from blanks and there
    // is no part to take out.
    if (hook == nullptr || select_flag) return 0;
    int first = 0;
    const int selected = hook(CTL_SELECTION_GET, element->field_number, &first);
    if (selected < 1 || first < 0 || first >= length) return 0;
    *start = first;
    // A selection that runs past the field is cut at its end: with length 10, start 7 and 5
    // selected, the result is 3.
    return (first + selected < length ? first + selected : length) - first;
}

// The prospective text of the current field: the element's text (blanks when the
// contents count as selected), less a selection the presentation layer holds
// (the character then goes in where the selection began: *p moves there),
// opened at p in insert mode, with c put at p (not for RARR).
std::string prospective_text(ElementRecord* element, int* at, int c, int select_flag) {
    FieldRecord* field = element->field;
    const int length = fld_display_length(field);
    std::string text(static_cast<size_t>(length), ' ');
    // The element's text is copied by length, not up to a zero byte, so it must hold at least
    // length characters.
    if (!select_flag && element->text != nullptr) text.assign(element->text, static_cast<size_t>(length));
    const bool right = (element->protect & PROT_RTJUST) != 0;
    int p = *at;
    int start = 0;
    const int taken = held_selection(element, length, select_flag, &start);
    if (taken > 0) {
        // The blanks added after the deletion keep the text at its full length, which the indexing
        // by p below relies on. In a left-justified field "ABCDE" without its second and third
        // characters becomes "ADE" and two blanks.
        text.erase(static_cast<size_t>(start), static_cast<size_t>(taken));
        if (right) {
            text.insert(0, static_cast<size_t>(taken), ' ');
        } else {
            text.append(static_cast<size_t>(taken), ' ');
        }
    }
    // RARR puts in no character, so it returns before *at is moved or a column is opened, though a
    // held selection has already been taken out.
    if (c == RARR) {
        return text;
    }
    // Typing over a selection inserts where the selection began, where the
    // deletion leaves the cursor.
    if (taken > 0) {
        p = start;
        *at = p;
    }
    if (taken > 0 || inp_insert_mode() != 0) {
        // The arguments depend on the justification. A left-justified field passes its last column
        // and the distance from there to p, so length 6 and p 2 give 5 and 3; a right-justified
        // one passes column 0 and p.
        fld_run_shift(text.data(), length, right ? 0 : length - 1, right ? p : length - 1 - p, right ? 1 : -1,
                      mask_has_char_edit(element));
    }
    text[static_cast<size_t>(p)] = static_cast<char>(c);
    return text;
}

// The text of a regular-expression check: leading blanks of a right-justified
// value skipped, trailing blanks dropped.
std::string pattern_subject(const std::string& text, bool right) {
    // "  12 " gives "12" when right-justified but "  12" when not, because leading blanks of a
    // left-justified value are part of it. A blank text gives an empty subject.
    size_t first = 0;
    if (right) {
        while (first < text.size() && text[first] == ' ') ++first;
    }
    size_t last = text.size();
    while (last > first && text[last - 1] == ' ') --last;
    return text.substr(first, last - first);
}

// The class of the edit-mask position of a column, 0 when the field has no mask.
int mask_class_at(const ElementRecord* element, int column) {
    const char* pairs = mask_of_element(element);
    if (pairs == nullptr) return 0;
    const int count = mask_pair_count(pairs);
    const int length = mask_data_length(element);
    // In a right-justified field the mask stands against the right end: with length 10 and 8
    // pairs, column 2 is pair 0. Columns outside the mask give 0.
    const int pair = (element->protect & PROT_RTJUST) != 0 ? column - (length - count) : column;
    if (pair < 0 || pair >= count) return 0;
    return static_cast<unsigned char>(pairs[2 * pair + 1]);
}

// ---- Range check ----------------------------------------------------------------------

// The digits of a text.
std::string checks_digits_of(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (txt_is_digit(*p)) out += *p;
    }
    return out;
}

// Zeros that don't change the value are removed, so that equal numbers have equal parts and
// compare_magnitude can work on plain strings.
struct Decimal {
    bool negative = false;
    std::string whole;     // without leading zeros
    std::string fraction; // without trailing zeros
};

// With '.' as point, "-007.50" gives negative, "7" and "5". Characters that are neither digits,
// the first point nor a leading minus are skipped.
Decimal decimal_of(const char* text, char point) {
    Decimal d;
    bool in_fraction = false;
    for (const char* p = text; *p != '\0'; ++p) {
        // A minus counts only before the first digit and the point; a later one is ignored.
        if (*p == '-' && d.whole.empty() && !in_fraction) {
            d.negative = true;
        } else if (*p == point && !in_fraction) {
            in_fraction = true;
        } else if (txt_is_digit(*p)) {
            (in_fraction ? d.fraction : d.whole) += *p;
        }
    }
    size_t zeros = 0;
    while (zeros < d.whole.size() && d.whole[zeros] == '0') ++zeros;
    d.whole.erase(0, zeros);
    while (!d.fraction.empty() && d.fraction.back() == '0') d.fraction.pop_back();
    if (d.whole.empty() && d.fraction.empty()) d.negative = false;  // -0 is 0
    return d;
}

int compare_magnitude(const Decimal& a, const Decimal& b) {
    // Without leading zeros the longer whole part is the larger number, as with "12" and "9".
    // Fractions align at the point, so string order suits them: "5" ranks above "45", as .5 is
    // above .45.
    if (a.whole.size() != b.whole.size()) return a.whole.size() < b.whole.size() ? -1 : 1;
    if (int c = a.whole.compare(b.whole); c != 0) return c < 0 ? -1 : 1;
    if (int c = a.fraction.compare(b.fraction); c != 0) return c < 0 ? -1 : 1;
    return 0;
}

int compare_decimal(const char* a, const char* b, char point) {
    const Decimal x = decimal_of(a, point);
    const Decimal y = decimal_of(b, point);
    // Signs decide first. For two negatives the order of the magnitudes is turned round, so -3
    // ranks above -5. Digits are compared as text, so long numbers lose no precision.
    if (x.negative != y.negative) return x.negative ? -1 : 1;
    const int c = compare_magnitude(x, y);
    return x.negative ? -c : c;
}

// ---- Item search ------------------------------------------------------------------------

// True when a candidate's value, cut to length and stripped of trailing blanks,
// equals text.
bool item_value_equals(const char* value, int value_length, const char* text, int length) {
    // Only the candidate is trimmed: a text that itself ends in a blank matches nothing. With
    // length 3 the value "ABCDEF" equals "ABC", and an empty text equals a blank value.
    int n = value_length < length ? value_length : length;
    if (n < 0) n = 0;
    while (n > 0 && value[n - 1] == ' ') --n;
    return static_cast<int>(std::strlen(text)) == n && std::memcmp(value, text, static_cast<size_t>(n)) == 0;
}

// Hidden widgets and widgets on a card that is not showing are never found.
bool checks_widget_hidden(const FieldRecord* field) {
    return (field->widget_flags & WIDGET_HIDDEN_MASK) != 0 || tab_widget_is_hidden(&field->header) != 0;
}

}  // namespace

// ---- Character validation ---------------------------------------------------------------

int chk_char_validate(int c, int select_flag) {
    // Returns the character to store, which may differ from the one passed in because of case
    // conversion or a blank in a yes/no field. 0 means refused or nothing to check against.
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || screen->current_element == nullptr) return 0;
    ElementRecord* element = screen->current_element;
    FieldRecord* field = element->field;
    if (field == nullptr) return 0;
    // RARR types nothing: it skips the case conversion and the position rules, and past the
    // opening guards only the regular-expression mask can turn it down.
    const bool rarr = c == RARR;
    if (!rarr && (c < 1 || c > 255)) return 0;
    // 1. Case.
    if (!rarr) {
        // The conversion comes first, so that the mask and the rules judge the character that will
        // be stored. If both bits are set, upper case wins.
        if ((element->input & INPUT_UPPER) != 0) {
            c = sm_toupper(c);
        } else if ((element->input & INPUT_LOWER) != 0) {
            c = sm_tolower(c);
        }
    }
    const int length = fld_display_length(field);
    if (length <= 0) return 0;
    int p = fld_cursor_data_column(field);
    // The cursor may stand beyond the last column, but p is used below as an index into the text.
    if (p >= length) p = length - 1;
    const bool right = (element->protect & PROT_RTJUST) != 0;
    // 2. The text as it would be.
    std::string text = prospective_text(element, &p, c, select_flag);
    const int edit = element->edit & EDIT_CHAR_MASK;

    // 3. A regular-expression mask.
    if (edit == EDIT_N_FCMASK) {
        if (const uint8_t* item = edit_find(field->header.ext, ATTR_CCMASK); item != nullptr) {
            if (rarr && p >= static_cast<int>(pattern_subject(text, false).size())) text[static_cast<size_t>(p)] = ' ';
            std::string subject = pattern_subject(text, right);
            // Trailing blanks were dropped, but the ones up to the cursor count as entered here:
            // "AB" with p 3 is tested as "AB" and two blanks.
            if (rarr && !right && p >= static_cast<int>(subject.size())) subject.resize(static_cast<size_t>(p) + 1, ' ');
            const int program_length = item[0] - 2;
            // The typing kind accepts a text that is merely too short, and it leaves the message
            // to refuse_char, which heeds the option.
            if (chk_regex(element->field_number, subject.c_str(), item + 2, program_length, RX_CHECK_TYPING,
                          fld_elem_occurrence(element)) != 0) {
                return refuse_char(SM_REXP_ERR);
            }
        }
    }
    if (rarr) return RARR;

    // 4. The rule for the position.
    int rule = edit;
    if (edit == EDIT_N_DIGIT || edit == EDIT_N_ALPHA || edit == EDIT_N_ALPHNUM) {
        if (mask_position_is_literal(element, p) != 0) return refuse_char(SM_POSN_ERR);
    } else if (edit == EDIT_N_EDITMASK) {
        if (mask_of_element(element) != nullptr) {
            if (mask_position_is_literal(element, p) != 0) return refuse_char(SM_POSN_ERR);
            rule = mask_class_at(element, p);
        } else {
            // An edit-mask field without a mask gets '*', which has no case of its own in the
            // switch, so the character is accepted.
            rule = '*';
        }
    }

    // 5. The character under the rule.
    switch (rule) {
    case EDIT_N_DIGIT: {
        // Digits must follow on without a gap: all columns before p must be filled in a
        // left-justified field, all after it in a right-justified one. Typing into column 3 of
        // "12" is refused because column 2 is blank. This test precedes the one on the character,
        // so its message wins.
        const int from = right ? p + 1 : 0;
        const int to = right ? length : p;
        for (int k = from; k < to; ++k) {
            if (text[static_cast<size_t>(k)] == ' ') return refuse_char(SM_POSN_ERR);
        }
        if (!txt_is_digit(c)) return refuse_char(SM_DIG_ERR);
        break;
    }
    case EDIT_N_YES_NO: {
        const MsgDerived* derived = msg_derived();
        // A blank stands for no and is returned as the message table's letter for it.
        if (c == ' ') c = derived->no;
        if (c != derived->yes && c != derived->yes_upper && c != derived->no && c != derived->no_upper) {
            return refuse_char(SM_YN_ERR);
        }
        break;
    }
    case EDIT_N_ALPHA:
    case 'X':
        if (c != ' ' && !sm_isalpha(c)) return refuse_char(SM_LET_ERR);
        break;
    case EDIT_N_NUMERIC: {
        unsigned char amount[AMT_EDIT_SIZE];
        const bool has_amount = fld_amount_edit_of(field, amount);
        const int decimal = amt_decimal_char(has_amount ? amount : nullptr);
        // The character is judged alone first, then the whole text with it in place. A minus typed
        // after "12" passes here but fails below with the position message. A typed grouping
        // character is refused here, though one already in the text is accepted.
        if (c != '+' && c != '-' && !txt_is_digit(c) && c != decimal) return refuse_char(SM_NUM_ERR);
        if (!text_reads_as_number(text.data(), length, has_amount ? amount : nullptr, decimal)) {
            return refuse_char(SM_POSN_ERR);
        }
        break;
    }
    case EDIT_N_ALPHNUM:
    case 'A':
        if (c != ' ' && !sm_isalnum(c)) return refuse_char(SM_ANUM_ERR);
        break;
    case '9':
        if (!txt_is_digit(c)) return refuse_char(SM_DIG_ERR);
        break;
    default:
        break;
    }
    return c;
}

// ---- Check digits ---------------------------------------------------------------------------

int chk_ckdigit_text(const char* text, int modulus, int min_digits) {
    // Returns 0 for a good text, 1 for too few digits and 2 for a wrong sum. A modulus other than
    // 10 or 11 is not checked and gives 0.
    if (modulus != 10 && modulus != 11) return 0;
    if (text == nullptr) text = "";
    int sum = 0;
    int digits = 0;
    // Weights count from the rightmost digit, hence the walk from the end. Other characters are
    // skipped without using up a weight, so separators don't matter.
    for (size_t i = std::strlen(text); i-- > 0;) {
        if (!txt_is_digit(text[i])) continue;
        const int d = text[i] - '0';
        int product = 0;
        if (modulus == 10) {
            // Weights alternate 1, 2 from the right, and a product above 9 is reduced to its digit
            // sum: 8 * 2 = 16 becomes 7. "18" gives 8 + 2 = 10, which leaves 0 and passes.
            product = d * (digits % 2 == 0 ? 1 : 2);
            if (product != 0) product = product % 9 == 0 ? 9 : product % 9;
        } else {
            // Weights run 1 to 7, then 2 to 7 again and again. "19" gives 9 * 1 + 1 * 2 = 11,
            // which leaves 0 and passes.
            const int weight = digits < 7 ? digits + 1 : 2 + (digits - 7) % 6;
            product = d * weight;
            if (product != 0) product = product % 11 == 0 ? 11 : product % 11;
        }
        sum = (sum + product) % modulus;
        ++digits;
    }
    // Too few digits is reported ahead of a wrong sum. An empty text passes when min_digits is 0.
    if (digits < min_digits) return 1;
    return sum == 0 ? 0 : 2;
}

extern "C" int sm_ckdigit(int field_number, const char* text, int occurrence, int modulus, int min_digits) {
    char buffer[REF_VALUE_MAX + 1];
    // A null text means that the field's occurrence is read instead, and -2 tells the caller that
    // this was not possible, as opposed to -1 for a failed check.
    if (text == nullptr) {
        if (field_number <= 0) return -2;
        ItemRef ref;
        if (fld_ref_resolve(&ref, nullptr, field_number, 0, occurrence, REF_READ) == nullptr) return -2;
        const int got = fld_ref_get_text(buffer, &ref);
        fld_ref_free(&ref, 0);
        if (got < 0) return -2;
        text = buffer;
    }
    const int outcome = chk_ckdigit_text(text, modulus, min_digits);
    if (outcome == 0) return 0;
    // Without a field number the caller gets only the result, with no cursor move and no message.
    if (field_number > 0) {
        checks_cursor_to_occurrence(field_number, occurrence);
        inp_error_message(outcome == 1 ? SM_TOO_FEW_DIGITS : SM_CKDIGIT);
    }
    return -1;
}

// ---- Range check ------------------------------------------------------------------------------

int chk_range_compare(const char* a, const char* b, uint8_t char_edit, const unsigned char* amount_edit) {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    // An amount edit makes three further character edits compare as numbers. Under other edits,
    // except digits, the values compare as plain text even if an amount edit is present.
    const bool numeric = char_edit == EDIT_N_NUMERIC ||
                         (amount_edit != nullptr && (char_edit == EDIT_N_ALL || char_edit == EDIT_N_FCMASK ||
                                                     char_edit == EDIT_N_EDITMASK));
    if (char_edit == EDIT_N_DIGIT) {
        const std::string x = checks_digits_of(a);
        const std::string y = checks_digits_of(b);
        // The count of digits decides before their order, so "9" ranks below "10", where a text
        // comparison would say the opposite. Leading zeros add to the count.
        if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
        const int c = x.compare(y);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (numeric) {
        // fld_amount_strip works in the buffer it is given, so each value is copied first, cut to
        // REF_VALUE_MAX characters.
        char x[REF_VALUE_MAX + 1];
        char y[REF_VALUE_MAX + 1];
        std::snprintf(x, sizeof x, "%s", a);
        std::snprintf(y, sizeof y, "%s", b);
        fld_amount_strip(x, amount_edit);
        fld_amount_strip(y, amount_edit);
        return compare_decimal(x, y, msg_derived()->locale_decimal);
    }
    const int c = std::strcmp(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int chk_range(const char* text, int field_number, int occurrence) {
    ScreenRecord* screen = scr_current();
    ElementRecord* element = screen != nullptr ? scr_element_of(screen, field_number) : nullptr;
    if (element == nullptr || element->field == nullptr) return 0;
    FieldRecord* field = element->field;
    const uint8_t* items = edit_list_of(field->header.ext);
    if (items == nullptr) return 0;
    struct Limit {
        bool high;
        std::string text;
    };
    // Limits are kept in item order because pairing depends on which ones are neighbours.
    std::vector<Limit> limits;
    for (const uint8_t* item = items; item[0] != 0; item += item[0]) {
        if (item[1] != ATTR_RANGEL && item[1] != ATTR_RANGEH) continue;
        const size_t size = item[0] > 2 ? static_cast<size_t>(item[0]) - 2 : 0;
        std::string limit(reinterpret_cast<const char*>(item + 2), size);
        // The limit's text ends at its first zero byte, if it has one, or else with the item.
        if (const size_t end = limit.find('\0'); end != std::string::npos) limit.resize(end);
        limits.push_back({item[1] == ATTR_RANGEH, limit});
    }
    if (limits.empty()) return 0;
    unsigned char amount[AMT_EDIT_SIZE];
    const bool has_amount = fld_amount_edit_of(field, amount);
    const uint8_t edit = element->edit & EDIT_CHAR_MASK;
    auto compare = [&](const std::string& limit) {
        return chk_range_compare(text, limit.c_str(), edit, has_amount ? amount : nullptr);
    };
    for (size_t i = 0; i < limits.size();) {
        // Two neighbours of opposite kinds form a range in either order, and one matching range is
        // enough. Low 1, high 5, high 20, low 10 mean 1 to 5 or 10 to 20: 12 passes and 7 does
        // not.
        if (i + 1 < limits.size() && limits[i].high != limits[i + 1].high) {
            const Limit& low = limits[i].high ? limits[i + 1] : limits[i];
            const Limit& high = limits[i].high ? limits[i] : limits[i + 1];
            if (compare(low.text) >= 0 && compare(high.text) <= 0) return 0;
            i += 2;
            continue;
        }
        // A limit without a partner bounds one side only.
        if (limits[i].high ? compare(limits[i].text) <= 0 : compare(limits[i].text) >= 0) return 0;
        ++i;
    }
    checks_cursor_to_occurrence(field_number, occurrence);
    inp_error_message(SM_OUTRANGE);
    return -1;
}

// ---- Regular-expression check -------------------------------------------------------------------

int chk_regex(int field_number, const char* text, const uint8_t* program, int program_length, int kind,
              int occurrence) {
    if (text == nullptr) text = "";
    RxMatchResult result{};
    const int length = static_cast<int>(std::strlen(text));
    const int status = rx_match(program, program_length, text, length, &result);
    if (status == RXM_MATCH) return 0;
    // While typing, a text that could still be completed counts as good, and the cursor and
    // messages are left alone.
    if (kind == RX_CHECK_TYPING) return status == RXM_TEXT_SHORT ? 0 : -1;
    ScreenRecord* screen = scr_current();
    ElementRecord* element = screen != nullptr ? scr_element_of(screen, field_number) : nullptr;
    if (element != nullptr) {
        checks_cursor_to_occurrence(field_number, occurrence);
        int offset = result.position;
        if ((element->protect & PROT_RTJUST) != 0) {
            // Counted from the field's right end: the text stands at the end.
            offset = mask_data_length(element) - (length - result.position);
        }
        if (offset < 0) offset = 0;
        // The cursor move just before may not have ended on this element, so the offset is shown
        // only if it is now the current one.
        if (screen->current_element == element) inp_show_offset(element, offset);
    }
    switch (status) {
    case RXM_TEXT_LONG:
        inp_error_message(SM_RX3);
        break;
    case RXM_TEXT_SHORT:
        inp_error_message(SM_RX2);
        break;
    default:
        inp_error_message(SM_RX1);
        break;
    }
    return -1;
}

// ---- Table look-up and item search -----------------------------------------------------------------

int chk_item_search(const char* text, int* occurrence, int length) {
    // Cleared first, so that every result without an occurrence, a failed search included, leaves
    // 0 there.
    if (occurrence != nullptr) *occurrence = 0;
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || text == nullptr) return 0;
    const FieldRecord* searched_array = nullptr;
    for (int n = 1; n <= screen->element_count; ++n) {
        ElementRecord* element = scr_element_of(screen, n);
        if (element == nullptr || element->field == nullptr) continue;
        FieldRecord* field = element->field;
        if (checks_widget_hidden(field)) continue;
        const bool menu = (element->input & INPUT_MENU) != 0;
        if (field->scroll != nullptr) {
            // A scrolling array: once, through its occurrences.
            if (field == searched_array) continue;
            searched_array = field;
            const int count = fld_occurrence_count(element);
            for (int k = 1; k <= count; ++k) {
                const bool protected_occ = scr_fld_occ_protected(screen, n, k, PROT_TPROTECT) != 0;
                // Menu fields are searched even where protected. In others a protected occurrence
                // is skipped, and the first one beyond the elements on the screen ends the search
                // of this array.
                if (protected_occ && !menu) {
                    if (k > field->element_count) break;
                    continue;
                }
                ItemRef ref;
                if (fld_ref_for_widget_occ(&ref, field, k, REF_READ) == nullptr) continue;
                const bool equal = ref.data != nullptr && item_value_equals(ref.data, ref.length, text, length);
                // The reference is released before the result is used, so both the return and the
                // next round leave it freed.
                fld_ref_free(&ref, 0);
                if (equal) {
                    if (occurrence != nullptr) *occurrence = k;
                    // For a scrolling array the number is that of its first element, and the
                    // caller needs the occurrence to find the place.
                    return field->elements[0].field_number;
                }
            }
            continue;
        }
        if (!menu && (element->protect & PROT_TPROTECT) != 0) continue;
        if (element->text == nullptr) continue;
        if (item_value_equals(element->text, fld_display_length(field), text, length)) {
            // Here n already names the exact element, so the index is extra information, and a
            // field with one element leaves it 0.
            if (occurrence != nullptr && field->element_count > 1) *occurrence = fld_elem_index(element);
            return n;
        }
    }
    return 0;
}

int chk_item_select(const char* text, int length) {
    int occurrence = 0;
    const int n = chk_item_search(text, &occurrence, length);
    if (n == 0) return 0;
    // Only a scrolling array needs the occurrence to be reached; otherwise n is itself the element
    // found.
    if (occurrence > 0 && scr_element_of(scr_current(), n)->field->scroll != nullptr) {
        sm_o_gofield(n, occurrence);
    } else {
        sm_gofield(n);
    }
    return n;
}

int chk_table_lookup(int field_number, int occurrence, const char* text, const char* screen_name, int length) {
    ScreenRecord* caller = scr_current();
    // This one bit of the caller's flags is kept over the look-up and put back afterwards; changes
    // to its other bits remain.
    const uint32_t kept_flag = caller != nullptr ? caller->flags & SCR_FROM_FILE : 0;
    // The look-up screen's functions see the field it runs for.
    char contents[REF_VALUE_MAX + 1];
    std::snprintf(contents, sizeof contents, "%s", text != nullptr ? text : "");
    // The record points at the local copy, so it must be popped before this function returns.
    // There is no return between push and pop.
    FieldFunctionRecord record{field_number, contents, occurrence, K_USER, nullptr};
    inp_field_function_push(&record);
    // The look-up screen is never shown: window clears wait until it is
    // closed again.
    dsp_window_clears_hold(true);
    bool found = false;
    // An opened window makes the look-up screen the current one, which is the one chk_item_search
    // goes through. A screen that can't be opened, or no name, counts as value not found.
    if (screen_name != nullptr && *screen_name != '\0' && sm_r_window(screen_name, 0, 0) == 0) {
        found = chk_item_search(text != nullptr ? text : "", nullptr, length) != 0;
        sm_close_window();
        if (caller != nullptr) caller->flags = (caller->flags & ~SCR_FROM_FILE) | kept_flag;
    }
    dsp_window_clears_hold(false);
    crs_forget();
    inp_field_function_pop();
    if (found) return 0;
    // This has to follow sm_close_window, because the field number belongs to the caller's screen.
    checks_cursor_to_occurrence(field_number, occurrence);
    inp_error_message(SM_TABLOOK);
    return -1;
}

// ---- Wildcard match -----------------------------------------------------------------------------------

int chk_wildcard_match(const char* text, const char* pattern) {
    if (text == nullptr) text = "";
    if (pattern == nullptr) pattern = "";
    // The classic walk that remembers the last "*": the text after it is tried
    // from each later start, so every "*" costs at most one pass over the text.
    const char* t = text;
    const char* p = pattern;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*t != '\0') {
        // Tested before the literal comparison, so a '*' in the pattern is a wildcard even when
        // the text has a '*' at that place.
        if (*p == '*') {
            star = p++;
            resume = t;
        } else if (*p != '\0' && (*p == '?' || *p == *t)) {
            ++p;
            ++t;
        } else if (star != nullptr) {
            // The last star takes in one more character and the rest of the pattern is tried
            // again. For "abcd" and "a*d" it takes in "b", then "c", and then "d" matches.
            p = star + 1;
            t = ++resume;
        } else {
            return -1;
        }
    }
    while (*p == '*') ++p;
    // The text is used up, and stars left over match nothing, so the pattern must end here. An
    // empty pattern therefore matches only an empty text.
    return *p == '\0' ? 0 : -1;
}
