// Scale widgets: parameters, limits, fixed-point values, the thumb and the
// width the limits need. See scale.h for the parameter record.
#include "interaction/scale.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/textutil.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/fldfset.h"
#include "props/objhdr.h"
#include "screens/amount.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "sm_display.h"

namespace {

bool scale_is_scale(const FieldRecord* field) {
    return field != nullptr && (field->widget_type == WT_HSCALE || field->widget_type == WT_VSCALE);
}

// Converts an older parameter record of the field to the 12-byte form.
void convert_old_form(FieldRecord* field, const uint8_t* item) {
    // Bytes 2 to 11 of the older record carry over as they are; only the length byte and the
    // decimal places are rewritten.
    uint8_t record[SCALE_RECORD_LENGTH];
    std::memcpy(record, item, SCALE_RECORD_LENGTH);
    record[0] = SCALE_RECORD_LENGTH;
    record[SCALE_DECIMALS_BYTE] = 0;
    // The text part is copied out before edit_put replaces the attribute that item points into.
    // Its size comes from the length byte, so a 15-byte record gives three characters.
    const std::string text(reinterpret_cast<const char*>(item) + SCALE_OLD_TEXT_BYTE,
                           static_cast<size_t>(item[0] - SCALE_OLD_TEXT_BYTE));
    const char* cursor = text.c_str();
    long decimals = txt_strtol(&cursor, 10);
    decimals = std::clamp<long>(decimals, 0, SCALE_DECIMALS_MAX);
    record[SCALE_DECIMALS_BYTE] = static_cast<uint8_t>(decimals);
    // edit_put gets the code separately and the contents without the two leading bytes. The record
    // must be stored before scale_size_fit, which reads the parameters again and would start
    // another conversion if it still found the longer form.
    edit_put(&field->header.ext, SCALE_ATTR, record + 2, SCALE_RECORD_LENGTH - 2);
    scale_size_fit(field);
    field->indicator_flags |= IND_WHOLE_WIDGET;
    if (field->header.owner != nullptr) field->header.owner->flags |= SCR_REPAINT_ELEMENTS;
}

// A minus sign counts as a column too: 100 gives 3 and -50 gives 3.
int digit_count(long value) {
    char text[32];
    return std::snprintf(text, sizeof text, "%ld", value);
}

long power10(int n) {
    long p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// A limit from its attribute, or the fallback.
int limit_of(const FieldRecord* field, int code, int fallback) {
    char text[FLD_TMP_BUFFER_SIZE];
    // A negative result from edit_text selects the fallback, which must already be in the scale's
    // units. A text is scaled here: "12.5" with one decimal becomes 125.
    if (edit_text(field->header.ext, code, text, sizeof text) < 0) return fallback;
    return scale_parse_fixed(text, scale_decimals(field));
}

// The number of cells of the track.
int track_cells(const FieldRecord* field) {
    return field->widget_type == WT_VSCALE ? scale_track_lines(field) : field->length;
}

bool hook_scale_view(FieldRecord* field, ScaleView* out) {
    // Only the field's first occurrence is described. On false, out is left untouched.
    if (!scale_is_scale(field) || field->elements == nullptr) return false;
    out->thumb = scale_thumb_position(&field->elements[0]);
    out->minimum = scale_minimum(field);
    out->decimals = scale_decimals(field);
    out->track_lines = scale_track_lines(field);
    return true;
}

// The constructor of the global object registers the hook during static initialisation, so no
// explicit set-up call is needed.
struct HookInstaller {
    HookInstaller() { scr_display_hooks().scale_view = hook_scale_view; }
} g_hook_installer;

}  // namespace

const uint8_t* scale_params(const FieldRecord* field) {
    if (field == nullptr) return nullptr;
    // The record is handed out in a temporary buffer, so the callers here take the byte they need
    // at once and keep no pointer.
    auto* buffer = reinterpret_cast<uint8_t*>(fld_tmp_buffer());
    const uint8_t* item = edit_find(field->header.ext, SCALE_ATTR);
    const ScreenRecord* screen = field->header.owner;
    const bool edit_mode = screen != nullptr && (screen->flags & SCR_EDIT_MODE) != 0;
    // Reading can therefore change the field: the conversion rewrites the attribute, refits the
    // length and requests a repaint. The attribute is looked up again afterwards because the old
    // pointer may no longer be valid.
    if (item != nullptr && item[0] > SCALE_RECORD_LENGTH && !edit_mode) {
        convert_old_form(const_cast<FieldRecord*>(field), item);
        item = edit_find(field->header.ext, SCALE_ATTR);
    }
    if (item == nullptr || item[0] < SCALE_RECORD_LENGTH) {
        std::memset(buffer, 0, SCALE_RECORD_LENGTH);
        buffer[0] = SCALE_RECORD_LENGTH;
        buffer[1] = SCALE_ATTR;
        buffer[SCALE_LINES_BYTE] = field->widget_type == WT_VSCALE ? 1 : 0;
        // A record that is too short is laid over the defaults, so the bytes it lacks keep their
        // default values.
        if (item != nullptr) std::memcpy(buffer, item, item[0]);
        return buffer;
    }
    // A longer record arrives here only in edit mode and is copied unconverted, cut to the buffer
    // size.
    std::memcpy(buffer, item, std::min<size_t>(item[0], FLD_TMP_BUFFER_SIZE));
    return buffer;
}

int scale_decimals(const FieldRecord* field) {
    if (field == nullptr) return 0;
    const uint8_t* params = scale_params(field);
    return std::min<int>(params[SCALE_DECIMALS_BYTE], SCALE_DECIMALS_MAX);
}

int scale_minimum(const FieldRecord* field) { return field != nullptr ? limit_of(field, SCALE_ATTR_RANGEL, 0) : 0; }

int scale_maximum(const FieldRecord* field) {
    if (field == nullptr) return 0;
    // The default has to be scaled like a parsed limit: with two decimals it is 10000, which
    // stands for 100.00.
    return limit_of(field, SCALE_ATTR_RANGEH, static_cast<int>(100 * power10(scale_decimals(field))));
}

int scale_track_lines(const FieldRecord* field) {
    if (field == nullptr || field->widget_type != WT_VSCALE) return 1;
    return scale_params(field)[SCALE_LINES_BYTE];
}

int scale_step(const FieldRecord* field) {
    if (field == nullptr) return 1;
    const long range = static_cast<long>(scale_maximum(field)) - scale_minimum(field);
    const int n = track_cells(field);
    // The divisor matches scale_thumb_position, where values strictly between the limits share the
    // n - 4 cells from 2 to n - 3. For 0 to 100 on 24 cells the step is 99 / 20 = 4. Equal limits
    // give 0, which the clamp raises to 1.
    const long step = n <= 4 ? range : (range - 1) / (n - 4);
    return static_cast<int>(std::clamp<long>(step, 1, 2L * SCALE_FIXED_MAX));
}

int scale_parse_fixed(const char* text, int decimals) {
    if (text == nullptr) return 0;
    decimals = std::clamp(decimals, 0, SCALE_DECIMALS_MAX);
    const char point = static_cast<char>(amt_decimal_char(nullptr));
    const char* p = text;
    while (*p == ' ') ++p;
    int sign = 1;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
    while (*p == '0') ++p;
    long value = 0;
    int taken = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)) != 0; ++p) {
        // Integer and decimal digits together may not exceed nine, which keeps the result within
        // an int. With two decimals an eighth integer digit yields plus or minus 999999999.
        // Leading zeros were skipped above and do not count.
        if (++taken > SCALE_DECIMALS_MAX - decimals) return sign * SCALE_FIXED_MAX;
        value = value * 10 + (*p - '0');
    }
    if (*p == point) ++p;
    // Each decimal place shifts the value even when its digit is missing, so with two decimals
    // "12.5" gives 1250 and "12" gives 1200. Surplus decimals are dropped: "1.239" gives 123.
    for (int i = 0; i < decimals; ++i) {
        value *= 10;
        if (std::isdigit(static_cast<unsigned char>(*p)) != 0) value += *p++ - '0';
    }
    return static_cast<int>(sign * value);
}

char* scale_format_fixed(char* buffer, int decimals, int value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(std::abs(static_cast<long>(value))));
    std::string text(digits);
    decimals = std::clamp(decimals, 0, SCALE_DECIMALS_MAX);
    if (decimals > 0) {
        // Zeros are added until one digit stands before the point: 5 with two decimals becomes
        // "005", then "0.05". The sign goes in last so that it does not count as a digit.
        if (static_cast<int>(text.size()) <= decimals) text.insert(0, static_cast<size_t>(decimals + 1) - text.size(), '0');
        text.insert(text.size() - static_cast<size_t>(decimals), 1, static_cast<char>(amt_decimal_char(nullptr)));
    }
    if (value < 0) text.insert(0, 1, '-');
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

int scale_value(const ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return 0;
    const FieldRecord* field = element->field;
    const int minimum = scale_minimum(field);
    const int length = fld_display_length(field);
    if (element->text == nullptr) return minimum;
    // The text is taken by the field's display length, without relying on a terminator.
    const std::string text(element->text, static_cast<size_t>(length));
    if (text.find_first_not_of(' ') == std::string::npos) return minimum;
    const int value = scale_parse_fixed(text.c_str(), scale_decimals(field));
    // std::clamp needs ordered bounds, so when the maximum lies below the minimum, the minimum is
    // used for both.
    return std::clamp(value, minimum, std::max(minimum, scale_maximum(field)));
}

void scale_value_put(ElementRecord* element, int value) {
    if (element == nullptr || element->field == nullptr) return;
    FieldRecord* field = element->field;
    // The hook runs before the text changes, so it still sees the old value in the element.
    if (ControlHook hook = xi_control_hook(); hook != nullptr) hook(CTL_SCALE_VALUE, -1, element);
    const int minimum = scale_minimum(field);
    value = std::clamp(value, minimum, std::max(minimum, scale_maximum(field)));
    char text[24];
    scale_format_fixed(text, scale_decimals(field), value);
    const size_t length = static_cast<size_t>(fld_display_length(field));
    if (element->text != nullptr) {
        // The number is left-aligned and blanks wipe the rest of the old text; a number longer
        // than the field is cut on the right.
        std::memset(element->text, ' ', length);
        std::memcpy(element->text, text, std::min(length, std::strlen(text)));
    }
    element->state |= STATE_REPAINT;
    if (field->header.owner != nullptr) field->header.owner->flags |= SCR_REPAINT_ELEMENTS;
    element->edit |= EDIT_MDT;
    element->edit &= static_cast<uint8_t>(~EDIT_VALIDED);
}

int scale_thumb_position(const ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return 0;
    const FieldRecord* field = element->field;
    const long v = scale_value(element);
    const long lo = scale_minimum(field);
    const long hi = scale_maximum(field);
    const int n = track_cells(field);
    long cell;
    // Testing the minimum first puts the thumb at cell 1 when both limits are equal. Cells 1 and n
    // - 2 are kept for the exact limits on longer tracks.
    if (v == lo) {
        cell = 1;
    } else if (v == hi) {
        cell = n - 2;
    } else {
        if (n <= 2) return 0;
        if (n <= 4 || hi - lo - 1 <= 0) return 1;
        // For 0 to 100 on 24 cells, value 50 gives 49 * 20 / 99 = 9, plus 2 is cell 11; 1 gives
        // cell 2 and 99 gives cell 21. The product is formed in long long because a wide range
        // times the track length can exceed 32 bits.
        cell = static_cast<long>(static_cast<long long>(v - (lo + 1)) * (n - 4) / (hi - lo - 1)) + 2;
        cell = std::min<long>(cell, n - 3);
    }
    cell = std::clamp<long>(cell, 0, std::max(n - 1, 0));
    // Vertical tracks are mirrored: on 10 lines the minimum's cell 1 becomes 8.
    return field->widget_type == WT_VSCALE ? static_cast<int>(n - cell - 1) : static_cast<int>(cell);
}

int scale_width(const FieldRecord* field) {
    if (field == nullptr) return 0;
    const int w = std::max(digit_count(scale_minimum(field)), digit_count(scale_maximum(field)));
    const int d = scale_decimals(field);
    if (d == 0) return w;
    // One more column holds the point: 0 to 10000 with two decimals needs 6, as in "100.00". When
    // the digits do not reach past the point, "0" and the point precede the decimals, so a maximum
    // of 5 needs 4, as in "0.05".
    return d < w ? w + 1 : d + 2;
}

int scale_size_fit(FieldRecord* field) {
    if (field == nullptr) return -1;
    // On an older record scale_width itself sets off the conversion, which calls this function
    // again. The nested call finds the 12-byte form, so it goes no deeper, and both calls set the
    // same width.
    return fld_fset_rec(field, FD_LENG, scale_width(field));
}
