// Numbers and amounts: amount edits, stripping, formatting of plain numbers and
// doubles, and scanning a number out of a text; see amount.h.
#include "screens/amount.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/msgtable.h"
#include "foundation/textutil.h"
#include "screens/datetime.h"

namespace {


// Converts numeric field text between plain digits and a laid-out amount, turns doubles into text
// and scans numbers back out. Laid-out text is first stripped to digits with the locale point,
// then split into a PlainNumber, rounded on its decimal digits and rebuilt with currency,
// separators and fill. Doubles become text first and go through the same layout step when the
// field has an edit. The decimal characters come from the message table at each use. Text made
// from a double sits in one static buffer, so a caller must copy it before formatting the next
// value.
char configured_decimal() { return msg_derived()->decimal; }
char locale_decimal() { return msg_derived()->locale_decimal; }

// Reads at most AMT_CURRENCY_MAX bytes, so a currency text that fills its place without a
// terminator still ends there.
std::string currency_of(const unsigned char* edit) {
    std::string text;
    for (int i = 0; i < AMT_CURRENCY_MAX && edit[AMT_CURRENCY + i] != 0; ++i)
        text += static_cast<char>(edit[AMT_CURRENCY + i]);
    return text;
}

// Copies text into a buffer of size bytes, cut to fit.
void amount_copy_cut(char* out, size_t size, const std::string& text) {
    // A size of 0 has to leave here, because size - 1 below would wrap round to a huge count.
    if (out == nullptr || size == 0) return;
    // One byte is kept for the terminator: with size 4, "123" is copied whole and "1234" becomes
    // "123".
    const size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

// The result is the character's unsigned value, so characters above 127 do not come out negative.
int amt_decimal_char(const unsigned char* edit) {
    if (edit != nullptr && edit[AMT_DECIMAL] != 0) return edit[AMT_DECIMAL];
    return static_cast<unsigned char>(configured_decimal());
}

// ---- Numbered formats ------------------------------------------------------------

int fld_amount_edit_load(unsigned char* edit) {
    if (edit == nullptr) return -1;
    const int n = edit[AMT_NUMBERED];
    if (n < 1 || n > AMT_NUMBERED_COUNT) return 0;
    if (edit[AMT_FILL] == 0) edit[AMT_FILL] = ' ';
    // All layout bytes get defaults before the message is read. A message that stops early but is
    // well formed so far can then return 0 and still leave a complete edit.
    edit[AMT_DECIMAL] = static_cast<unsigned char>(configured_decimal());
    edit[AMT_MIN_PLACES] = 0;
    edit[AMT_MAX_PLACES] = 9;
    edit[AMT_SEPARATOR] = 0;
    edit[AMT_PLACEMENT] = 'l';
    // The loop runs one past AMT_CURRENCY_MAX to clear the terminator as well; the copy at the end
    // relies on that zero byte.
    for (int i = 0; i <= AMT_CURRENCY_MAX; ++i) edit[AMT_CURRENCY + i] = 0;

    const char* text = sm_msgfind(SM_0DEF_CURR + n - 1);
    if (text == nullptr || text[0] == '\0') return -1;
    // The message is read by position. For example ".22,l$" sets decimal '.', minimum 2, maximum
    // 2, separator ',', placement 'l' and currency "$". A blank in the first position keeps the
    // configured decimal character set above, while 'b' asks for a real blank.
    const char decimal = text[0];
    if (decimal == 'b') {
        edit[AMT_DECIMAL] = ' ';
    } else if (decimal != ' ') {
        edit[AMT_DECIMAL] = static_cast<unsigned char>(decimal);
    }
    if (text[1] == '\0') return 0;
    if (!txt_is_digit(text[1])) return -1;
    edit[AMT_MIN_PLACES] = static_cast<unsigned char>(text[1] - '0');
    if (text[2] == '\0') return 0;
    if (!txt_is_digit(text[2])) return -1;
    edit[AMT_MAX_PLACES] = static_cast<unsigned char>(text[2] - '0');
    if (text[3] == '\0') return 0;
    if (text[3] == 'b') {
        edit[AMT_SEPARATOR] = ' ';
    } else if (text[3] != 'n') {
        edit[AMT_SEPARATOR] = static_cast<unsigned char>(text[3]);
    }
    if (text[4] == '\0') return 0;
    if (text[4] != 'l' && text[4] != 'm' && text[4] != 'r') return -1;
    edit[AMT_PLACEMENT] = static_cast<unsigned char>(text[4]);
    // Takes at most five characters and drops the rest, so the sixth currency byte stays zero.
    for (int i = 0; i < AMT_CURRENCY_MAX && text[5 + i] != '\0'; ++i)
        edit[AMT_CURRENCY + i] = static_cast<unsigned char>(text[5 + i]);
    return 0;
}

// ---- Stripping -------------------------------------------------------------------

char* fld_amount_strip(char* text, const unsigned char* edit) {
    if (text == nullptr) return nullptr;
    const char point = locale_decimal();
    std::string marker;
    // With placement 'm' the currency text stands where the decimal character would, so it is what
    // marks the start of the decimals. Without a currency text the decimal character is searched
    // for instead.
    if (edit != nullptr && edit[AMT_PLACEMENT] == 'm' && !currency_of(edit).empty()) {
        marker = currency_of(edit);
    } else {
        marker.assign(1, static_cast<char>(amt_decimal_char(edit)));
    }
    const int separator = edit != nullptr ? edit[AMT_SEPARATOR] : 0;

    const char* at = std::strstr(text, marker.c_str());
    size_t marker_length = marker.size();
    // With no marker found, the locale point is tried, unless it is this edit's thousands
    // separator, was already the marker, or the application flag turns the fallback off. Taking a
    // separator for the point would turn 1.234 meaning one thousand and more into a fraction.
    if (at == nullptr) {
        const bool point_is_marker = marker.size() == 1 && marker[0] == point;
        if (static_cast<unsigned char>(point) != separator && !point_is_marker &&
            !app_flag(APP_VEL4_DECIMAL_HANDLING)) {
            at = std::strchr(text, point);
            marker_length = 1;
        }
    }

    std::string out;
    bool digit_written = false;
    bool zero_dropped = false;
    bool past_marker = false;
    for (const char* p = text; *p != '\0';) {
        // Only this one position yields a decimal point; later occurrences of the marker fall
        // through and are dropped like other characters. When nothing was found, at is null and
        // never matches.
        if (p == at) {
            // Puts back one zero when the integer part held nothing but zeros, so "00.5" gives
            // "0.5". ".5" had no zero to drop and stays ".5".
            if (zero_dropped && !digit_written) {
                out += '0';
                digit_written = true;
            }
            out += point;
            past_marker = true;
            p += marker_length;
            continue;
        }
        const char c = *p++;
        if (c == '-') {
            // A minus counts only while nothing has been written, so "$-5" keeps its sign and "5-"
            // loses it.
            if (out.empty()) out += '-';
        } else if (txt_is_digit(c)) {
            // Zeros are leading only before the first kept digit and before the marker. "007"
            // gives "7", while the zeros in "0.05" after the point are all kept.
            if (c == '0' && !digit_written && !past_marker) {
                zero_dropped = true;
            } else {
                out += c;
                digit_written = true;
            }
        }
    }
    // Without a kept digit, a lone sign or point is thrown away: "-" gives the empty text, and
    // "-00" gives "0" without its sign.
    if (!digit_written) {
        out.clear();
        if (zero_dropped) out += '0';
    }
    // The result is never longer than the text: "0" is only added where a zero was
    // dropped, and the marker is replaced by one character.
    const size_t length = std::strlen(text);
    amount_copy_cut(text, length + 1, out);
    return text;
}

// ---- Formatting plain numbers ------------------------------------------------------

namespace {

// A plain number split at its decimal point.
struct PlainNumber {
    bool negative = false;
    // Digits only; empty for a text such as ".5", which the formatter shows with a "0" in front.
    std::string integer;
    std::string decimals;
};

// Splits text into sign and digit runs and succeeds only when every character was used, so "1,234"
// fails at the comma if that is no decimal character. On failure number may already be partly
// filled.
bool parse_plain(const std::string& text, PlainNumber* number) {
    size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        number->negative = true;
        ++i;
    }
    while (i < text.size() && txt_is_digit(text[i])) number->integer += text[i++];
    // Both decimal characters are accepted because fld_amount_strip writes the locale point, while
    // fld_double_format writes the configured one.
    if (i < text.size() && (text[i] == locale_decimal() || text[i] == configured_decimal())) {
        ++i;
        while (i < text.size() && txt_is_digit(text[i])) number->decimals += text[i++];
    }
    return i == text.size();
}

// Removes zeros from the end but leaves at least keep places: with keep 2, "5000" becomes "50" and
// "1230" becomes "123".
void drop_trailing_zeros(std::string& decimals, size_t keep) {
    while (decimals.size() > keep && decimals.back() == '0') decimals.pop_back();
}

bool odd_digit(char c) { return ((c - '0') & 1) != 0; }

// Whether cutting `dropped` off calls for rounding the magnitude up.
bool rounds_up(char mode, bool negative, const PlainNumber& kept, const std::string& dropped) {
    // The caller works on the magnitude, so the directed modes swap for negative numbers. Cutting
    // -1.21 to one place with '+' must give -1.2, which means no rounding up; with '-' it gives
    // -1.3. After the swap '-' lands in the default case and truncates.
    if (negative && (mode == '+' || mode == '-')) mode = mode == '+' ? '-' : '+';
    // dropped must hold at least one digit; amt_format_text calls this only after cutting
    // something off.
    const char first = dropped[0];
    const bool rest_nonzero = dropped.find_first_not_of('0', 1) != std::string::npos;
    switch (mode) {
    case '+':
        return dropped.find_first_not_of('0') != std::string::npos;
    case '.':
        return first >= '5';
    case 'E': {
        // An exact half goes to the even neighbour: 2.5 cut to no places stays 2, and 3.5 becomes
        // 4. Any non-zero digit behind the 5, as in 2.51, makes it more than half. With no kept
        // digit at all the value counts as 0, which is even.
        if (first != '5') return first > '5';
        if (rest_nonzero) return true;
        if (!kept.decimals.empty()) return odd_digit(kept.decimals.back());
        if (!kept.integer.empty()) return odd_digit(kept.integer.back());
        return false;
    }
    default:
        return false;
    }
}

// Adds one unit in the last kept place. Trailing nines among the decimals would turn into zeros,
// so they are removed and the carry moves left: "1.29" becomes "1.3". The decimals can get shorter
// here, and the caller pads them up to the minimum again.
void round_up(PlainNumber& number) {
    while (!number.decimals.empty() && number.decimals.back() == '9') number.decimals.pop_back();
    if (!number.decimals.empty()) {
        ++number.decimals.back();
        return;
    }
    std::string& digits = number.integer;
    // Reached when no decimals are left to take the carry. 9.99 first loses both decimals, then
    // "9" turns to "0" and a new "1" goes in front, giving "10". An empty integer part becomes
    // "1".
    size_t k = digits.size();
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k > 0) {
        ++digits[k - 1];
    } else {
        digits.insert(digits.begin(), '1');
    }
}

std::string grouped(const std::string& digits, char separator) {
    if (separator == 0) return digits;
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes where a multiple of three digits is still to come: "1234567" gets one
        // before the 2 and one before the 5. The test on i keeps "123" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

}  // namespace

// Trims, parses, rounds and rebuilds the number in separate strings and writes to buffer only once
// the outcome is certain; callers rely on the old text surviving a null result. With places 2 and
// 2, rounding '.', separator ',' and "$" in front, "1234.565" drops its last 5, rounds up to
// 1234.57 and becomes "$1,234.57". In a field of 12 characters, three fill characters go before
// it.
char* amt_format_text(char* buffer, size_t size, const unsigned char* edit, int length, bool left_justify) {
    if (buffer == nullptr || edit == nullptr || length < 0 || size < static_cast<size_t>(length) + 1) return nullptr;
    // A buffer without a terminator inside its size is refused instead of being read past its end.
    const void* end = std::memchr(buffer, '\0', size);
    if (end == nullptr) return nullptr;
    std::string input(buffer, static_cast<size_t>(static_cast<const char*>(end) - buffer));
    const size_t first = input.find_first_not_of(' ');
    input = first == std::string::npos ? std::string() : input.substr(first, input.find_last_not_of(' ') - first + 1);
    if (input.empty()) {
        if (edit[AMT_FORMAT_EMPTY] == 0) {
            buffer[0] = '\0';
            return buffer;
        }
        // The zero goes on to the blank-when-zero test below, so with both bytes set an empty
        // field stays empty.
        input = '0';
    }
    // Tested on the digits as given, before rounding. With two places kept and shown, 0.001
    // therefore appears as 0.00 and is not blanked.
    if (edit[AMT_BLANK_ZERO] != 0 && input.find_first_of("123456789") == std::string::npos) {
        buffer[0] = '\0';
        return buffer;
    }
    PlainNumber number;
    if (!parse_plain(input, &number)) return nullptr;

    const size_t minimum = edit[AMT_MIN_PLACES];
    const size_t maximum = edit[AMT_MAX_PLACES];
    // Surplus zeros go first, so "1.5000" is not treated as too long and does not reach the
    // rounding step.
    drop_trailing_zeros(number.decimals, minimum);
    if (number.decimals.size() > maximum) {
        const std::string dropped = number.decimals.substr(maximum);
        number.decimals.resize(maximum);
        if (rounds_up(static_cast<char>(edit[AMT_ROUNDING]), number.negative, number, dropped)) round_up(number);
        // Cutting can expose new zeros: "1.204" with minimum 0 and maximum 2 is cut to "1.20" and
        // then shown as "1.2".
        drop_trailing_zeros(number.decimals, minimum);
    }
    const size_t shown = number.decimals.size() > minimum ? number.decimals.size() : minimum;

    const std::string currency = currency_of(edit);
    const char placement = static_cast<char>(edit[AMT_PLACEMENT]);
    // With placement 'm' the currency text stands for the decimal character; an
    // edit without a currency text keeps the decimal character, so that the
    // integer and decimal digits never run together.
    const bool currency_as_point = placement == 'm' && !currency.empty();
    std::string text;
    // Any placement byte other than 'r' and 'm', including 0, puts the currency in front. It comes
    // before the minus, as in "$-5".
    if (placement != 'r' && placement != 'm') text += currency;
    if (number.negative) text += '-';
    text += number.integer.empty() ? std::string("0")
                                   : grouped(number.integer, static_cast<char>(edit[AMT_SEPARATOR]));
    // In this case the currency is written even when no decimals follow, since it is also the
    // currency sign of the amount.
    if (currency_as_point) {
        text += currency;
    } else if (shown > 0) {
        text += static_cast<char>(amt_decimal_char(edit));
    }
    text += number.decimals;
    text.append(shown - number.decimals.size(), '0');
    if (placement == 'r') text += currency;

    // The length is checked before padding, so the subtraction below cannot wrap and text ends up
    // exactly length characters long.
    if (text.size() > static_cast<size_t>(length)) return nullptr;
    const char fill = edit[AMT_FILL] != 0 ? static_cast<char>(edit[AMT_FILL]) : ' ';
    const std::string padding(static_cast<size_t>(length) - text.size(), fill);
    text = left_justify ? text + padding : padding + text;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return buffer;
}

// Strips the text by the edit, formats what is left and always passes something to out. Since the
// formatter leaves its buffer alone on failure, out then receives the stripped digits.
int amt_reformat(const char* text, const unsigned char* edit, int length, bool left_justify, char* out,
                 size_t size) {
    std::array<char, AMT_WORK_SIZE> work{};
    const std::string given = text != nullptr ? text : "";
    amount_copy_cut(work.data(), work.size(), given);
    fld_amount_strip(work.data(), edit);
    const char point = locale_decimal();
    // A missing point may mean that the caller's decimal character was dropped as a separator.
    // With edit decimal ',' and separator '.', and '.' as both configured and locale character,
    // "12.5" strips to "125". The second pass starts from the given text with a null edit, which
    // knows no separator, and gets "12.5". A text without either decimal character keeps the first
    // result.
    if (std::strchr(work.data(), point) == nullptr) {
        size_t at = given.find(point);
        if (at == std::string::npos) at = given.find(configured_decimal());
        // work holds a cut copy, so a position beyond it must not be written; that would overwrite
        // the terminator.
        if (at != std::string::npos && at < work.size() - 1) {
            amount_copy_cut(work.data(), work.size(), given);
            work[at] = configured_decimal();
            fld_amount_strip(work.data(), nullptr);
        }
    }
    const bool fits = amt_format_text(work.data(), work.size(), edit, length, left_justify) != nullptr;
    amount_copy_cut(out, size, work.data());
    return fits ? 0 : -2;
}

// Swaps one character for another, so the text keeps its length and needs no extra room.
void amt_plain_decimal(char* text) {
    if (text == nullptr) return;
    const char point = locale_decimal();
    const char configured = configured_decimal();
    if (configured == point) return;
    char* at = std::strchr(text, point);
    if (at != nullptr) *at = configured;
}

// ---- Formatting doubles ----------------------------------------------------------------

namespace {

constexpr int kWidthMax = 255;
constexpr int kPlacesMax = 255;
constexpr size_t kAmountTextMax = 255;
constexpr int kFormatDigitsMax = 3;
constexpr double kWholeLimit = 2147483648.0;
// Whole numbers below this have at most 15 digits, all of which "%.15g" writes.
constexpr double kWholeDigitsLimit = 1e15;

// Reads at most kFormatDigitsMax digits; false when there are more.
bool skip_digits(const char** p) {
    // Leaves the pointer on the first character that is no digit, ready for the caller's next
    // test.
    int n = 0;
    while (txt_is_digit(**p)) {
        if (++n > kFormatDigitsMax) return false;
        ++*p;
    }
    return true;
}

void replace_first(std::string& text, char from, char to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text[at] = to;
}

// Writes out the exponent of a "%.15g" text; the mantissa's point is the locale
// point. The digits come back with the configured decimal character.
std::string expand_exponent(const std::string& general, char point, char decimal, bool* whole) {
    const size_t e = general.find_first_of("eE");
    *whole = false;
    if (e == std::string::npos) {
        std::string text = general;
        replace_first(text, point, decimal);
        return text;
    }
    std::string sign;
    std::string mantissa = general.substr(0, e);
    if (!mantissa.empty() && (mantissa[0] == '-' || mantissa[0] == '+')) {
        if (mantissa[0] == '-') sign = '-';
        mantissa.erase(0, 1);
    }
    const long exponent = std::strtol(general.c_str() + e + 1, nullptr, 10);
    std::string digits;
    long integer_digits = 0;
    bool seen_point = false;
    for (char c : mantissa) {
        if (txt_is_digit(c)) {
            digits += c;
            if (!seen_point) ++integer_digits;
        } else {
            seen_point = true;
        }
    }
    // position is where the decimal point falls, counted from the first digit. "1.5e+20" has
    // digits "15" and position 21, so 19 zeros are appended and the number is whole. "1.5e-07" has
    // position -6 and becomes "0", the decimal character, six zeros and "15".
    const long position = integer_digits + exponent;
    if (position >= static_cast<long>(digits.size())) {
        *whole = true;
        return sign + digits + std::string(static_cast<size_t>(position) - digits.size(), '0');
    }
    if (position > 0) return sign + digits.substr(0, static_cast<size_t>(position)) + decimal + digits.substr(static_cast<size_t>(position));
    return sign + "0" + decimal + std::string(static_cast<size_t>(-position), '0') + digits;
}

// Adds 1 to the last digit of text, carrying through nines to the left; a carry
// out of the first digit puts a "1" in front of the digits (after a sign).
void increment_digits(std::string& text) {
    // Characters that are neither digits nor signs, such as the decimal character, are stepped
    // over with the carry kept: "1.99" becomes "2.00". The walk stops behind a sign, so "-9.9"
    // becomes "-10.0".
    size_t k = text.size();
    while (k > 0) {
        char& c = text[k - 1];
        if (txt_is_digit(c)) {
            if (c != '9') {
                ++c;
                return;
            }
            c = '0';
        } else if (c == '-' || c == '+') {
            break;
        }
        --k;
    }
    text.insert(k, 1, '1');
}

// Cuts or pads the decimals of text to `places`; rounding half up unless truncate.
void adjust_decimals(std::string& text, int places, bool truncate, char decimal) {
    // places must not be negative here, as it is converted to an unsigned count; fld_double_format
    // raises negative values to 0 beforehand.
    size_t at = text.find(decimal);
    if (at == std::string::npos) {
        if (places <= 0) return;
        text += decimal;
        at = text.size() - 1;
    }
    const size_t have = text.size() - at - 1;
    const size_t want = static_cast<size_t>(places);
    if (have > want) {
        // Saved before the cut because resize removes it. "2.675" at two places keeps "2.67", and
        // the saved '5' raises it to "2.68" unless truncating. The sign plays no part, so halves
        // move away from zero.
        const char first_dropped = text[at + 1 + want];
        text.resize(at + 1 + want);
        // With no places wanted the decimal character goes too, so "9.5" becomes "9" and then
        // "10", with no point left at the end.
        if (want == 0) text.resize(at);
        if (!truncate && first_dropped >= '5') increment_digits(text);
    } else {
        text.append(want - have, '0');
    }
}

// Works only behind a decimal character, so the zeros of "100" are kept. "1.500" becomes "1.5",
// and "2.000" loses its point as well and becomes "2".
void drop_variable_zeros(std::string& text, char decimal) {
    const size_t at = text.find(decimal);
    if (at == std::string::npos) return;
    while (text.size() > at + 1 && text.back() == '0') text.pop_back();
    if (text.size() == at + 1) text.pop_back();
}

// Holds one result at a time: each call of fld_double_format overwrites the text returned by the
// one before.
std::array<char, AMT_DOUBLE_TEXT_MAX + 1> g_double_text;

const char* into_double_buffer(const std::string& text) {
    amount_copy_cut(g_double_text.data(), g_double_text.size(), text);
    return g_double_text.data();
}

// What snprintf prints for a plain fixed format, "%" [width] ["." [places]]
// "f" and nothing else, of a finite value, where the locale's decimal point
// is '.': the digits std::to_chars writes for the places (the same text, as
// both give the value's exact decimal expansion rounded to the places),
// right-justified in the width. False for any other format or value, or a
// text longer than the buffer holds (snprintf then prints it).
bool fixed_format_print(const char* format, double value, std::string* text) {
    if (format[0] != '%' || !std::isfinite(value)) return false;
    const char* p = format + 1;
    int width = 0;
    while (txt_is_digit(*p)) width = width * 10 + (*p++ - '0');
    // As in printf, a format without a precision means six places, and a "." without digits means
    // none.
    int places = 6;
    if (*p == '.') {
        ++p;
        places = 0;
        while (txt_is_digit(*p)) places = places * 10 + (*p++ - '0');
    }
    // (A width of three digits at most, and the same of places, as
    // amt_printf_format_ok allows: no number grows past an int.)
    if (p[0] != 'f' || p[1] != '\0' || p - format > 9) return false;
    char digits[AMT_DOUBLE_TEXT_MAX + 1];
    // std::to_chars ignores the locale and writes '.', which is why the caller takes this path
    // only when the locale point is '.'. It adds no terminator, so the length comes from the
    // returned pointer.
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, places);
    if (written.ec != std::errc{}) return false;
    const auto length = static_cast<size_t>(written.ptr - digits);
    const size_t padding = static_cast<size_t>(width) > length ? static_cast<size_t>(width) - length : 0;
    if (length + padding > AMT_DOUBLE_TEXT_MAX) return false;
    text->assign(padding, ' ');
    text->append(digits, length);
    return true;
}

}  // namespace

// Walks the format and accepts at most one conversion, since snprintf is given a single double; a
// second one would read an argument that is not there. A '*' width is refused for the same reason.
// A text with no conversion passes and prints as it stands.
bool amt_printf_format_ok(const char* format) {
    if (format == nullptr) return false;
    int conversions = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') ++p;
        if (!skip_digits(&p)) return false;
        if (*p == '.') {
            ++p;
            if (!skip_digits(&p)) return false;
        }
        if (*p == 'l') ++p;
        // The test for the end is needed because std::strchr also finds the terminator, so a
        // format ending in a bare "%" would otherwise pass.
        if (std::strchr("eEfFgG", *p) == nullptr || *p == '\0') return false;
        if (++conversions > 1) return false;
    }
    return true;
}

// Takes one of two routes. An accepted printf format is printed directly and returned, and places,
// force and edit have no effect on it. Otherwise the value is written out as digits, its decimals
// are adjusted and a "%t" width is applied.
const char* fld_double_format(double value, const char* format, int places, int force, const unsigned char* edit) {
    const char decimal = configured_decimal();
    const char point = locale_decimal();
    if (places < 0) places = 0;
    if (places > kPlacesMax && places != PLACES_VARIABLE) places = kPlacesMax;

    const bool t_format = format != nullptr && format[0] == '%' && format[1] == 't';
    if (format != nullptr && !t_format) {
        if (amt_printf_format_ok(format)) {
            std::string text;
            if (point != '.' || !fixed_format_print(format, value, &text)) {
                std::array<char, AMT_DOUBLE_TEXT_MAX + 1> printed{};
                std::snprintf(printed.data(), printed.size(), format, value);
                text = printed.data();
            }
            replace_first(text, point, decimal);
            return into_double_buffer(text);
        }
        format = nullptr;  // not a format for one double: formatted as without one
    }

    int width = 0;
    if (t_format) {
        const char* p = format + 2;
        while (txt_is_digit(*p)) {
            // Accumulation stops once the limit is passed, so a long run of digits cannot
            // overflow: "99999" stops at 999 and is then capped to kWidthMax.
            if (width <= kWidthMax) width = width * 10 + (*p - '0');
            ++p;
        }
        if (width > kWidthMax) width = kWidthMax;
        if (*p == '.') {
            ++p;
            // A "." without digits leaves the places argument in force.
            if (txt_is_digit(*p)) {
                int given = 0;
                while (txt_is_digit(*p)) {
                    if (given <= kPlacesMax) given = given * 10 + (*p - '0');
                    ++p;
                }
                places = given > kPlacesMax ? kPlacesMax : given;
            }
        }
        if (edit != nullptr) width = 0;
        if (width < places && places != PLACES_VARIABLE) width = 0;
    }

    std::string text;
    bool whole = false;
    // Without an amount edit (or with its decimals forced) a whole number below
    // 1e15 comes out the same by either path, and digits cost less than "%g".
    const double whole_limit = edit == nullptr || force != 0 ? kWholeDigitsLimit : kWholeLimit;
    // The finite test comes first so that infinity is not converted to an integer. Negative zero
    // takes this path and comes out as "0".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < whole_limit) {
        text = std::to_string(static_cast<long>(value));
        whole = true;
    } else {
        char general[64];
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3.
        std::snprintf(general, sizeof general, "%.*g", 15, value);
        const char* digits = general + ((general[0] == '-' || general[0] == '+') ? 1 : 0);
        if (!txt_is_digit(*digits)) return into_double_buffer(general);  // infinity, NaN
        text = expand_exponent(general, point, decimal, &whole);
    }
    // Gives whole numbers their decimals here, since with an edit and no force the step below is
    // skipped: 12 with places 2 becomes "12.00". The zeros are limited so that the text stays
    // within kAmountTextMax.
    if (whole && places != 0 && places != PLACES_VARIABLE) {
        const size_t room = text.size() + 1 < kAmountTextMax ? kAmountTextMax - text.size() - 1 : 0;
        const size_t zeros = static_cast<size_t>(places) < room ? static_cast<size_t>(places) : room;
        if (text.size() < kAmountTextMax) text += decimal;
        text.append(zeros, '0');
    }

    // With an edit and no force the decimals stay uncut, which leaves the rounding to the edit's
    // own mode in amt_format_text.
    if (edit == nullptr || force != 0) {
        if (places == PLACES_VARIABLE) {
            drop_variable_zeros(text, decimal);
        } else {
            // Keeps as many decimals as the edit can use: places 2 with an edit maximum of 4
            // becomes 4, so the edit does not receive digits already rounded away.
            if (edit != nullptr && edit[AMT_MAX_PLACES] > places) places = edit[AMT_MAX_PLACES];
            adjust_decimals(text, places, t_format, decimal);
        }
    }
    // For example "%t8.2" of 2.679 is truncated to "2.67" and gets four blanks in front.
    if (width > 0 && text.size() < static_cast<size_t>(width))
        text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    return into_double_buffer(text);
}

int amt_double_for_field(double value, const char* format, int places, int force, const unsigned char* edit,
                         int length, bool left_justify, char* out, size_t size) {
    const char* text = fld_double_format(value, format, places, force, edit);
    std::array<char, AMT_WORK_SIZE> work{};
    // The text is copied out of the static buffer at once, because the layout step works in place.
    amount_copy_cut(work.data(), work.size(), text != nullptr ? text : "");
    int result = 0;
    // Accepts "5" and "-5" but not "inf" or "-inf", which skip the edit and reach out unchanged
    // with result 0.
    const bool numeric = txt_is_digit(work[0]) || (work[0] != '\0' && txt_is_digit(work[1]));
    if (edit != nullptr && numeric &&
        amt_format_text(work.data(), work.size(), edit, length, left_justify) == nullptr) {
        result = AMT_DOUBLE_NO_FIT;
    }
    amount_copy_cut(out, size, work.data());
    return result;
}

// ---- Scanning --------------------------------------------------------------------------

double txt_scan_double(const char** cursor) {
    if (cursor == nullptr || *cursor == nullptr) return 0.0;
    constexpr size_t kNumberMax = 255;
    const char* p = *cursor;
    std::string number;
    auto keep = [&number](char c) {
        // Characters beyond the limit are dropped from the number, but the cursor still moves over
        // them.
        if (number.size() < kNumberMax) number += c;
    };
    if (*p == '-' || *p == '+') keep(*p++);
    while (txt_is_digit(*p)) keep(*p++);
    if (*p == configured_decimal() || *p == locale_decimal() || *p == '.') {
        // Whichever decimal character was read, the locale point is stored, because std::strtod
        // expects that one. With ',' configured, "12,5 kg" yields 12.5 and leaves the cursor on
        // the "k".
        keep(locale_decimal());
        ++p;
        while (txt_is_digit(*p)) keep(*p++);
    }
    while (*p == ' ' || *p == '\t') ++p;
    *cursor = p;
    // An empty text or a lone sign makes std::strtod return 0. Exponents are not collected, so
    // "1e5" reads as 1 with the cursor on the "e".
    return std::strtod(number.c_str(), nullptr);
}
