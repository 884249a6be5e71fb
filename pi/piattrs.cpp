// Display attributes and measures of presentation objects (see piattrs.h).
//
// The add-in items of an attribute list, as this parser reads them:
//
//   byte  field
//   0     length of the whole item (a zero ends the list)
//   1     code; 62 ('>') for an add-in attribute, other codes are skipped
//   2     sub-code, a signed byte; only 1..76 are decoded
//   3..   sub-code 1: the flag block, four bytes (flag 128 + i is bit i mod 8
//         of byte i / 8); others: a text ending with a zero byte
//
// Nothing is read past an item's length: a text without its zero byte ends
// with the item, a short flag block counts its missing bytes as zero.
#include "pi/piattrs.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "foundation/textutil.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/piindex.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "screens/amount.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"
#include "zel/colon.h"

namespace {

constexpr int kFlagBlockSubCode = 1;
constexpr int kLastSubCode = 76;
constexpr int kFlagBlockSize = 4;

// The unit words; the end row holds the unit of a measure written without
// one (grid cells until control operation 515 names another).
SymbolEntry g_unit_words[] = {
    {"p", PI_UNIT_PIXELS}, {"c", PI_UNIT_CHARS}, {"g", PI_UNIT_GRID}, {"in", PI_UNIT_INCHES},
    {"mm", PI_UNIT_MM},    {nullptr, PI_UNIT_GRID},
};
SymbolEntry& default_unit_row() { return g_unit_words[std::size(g_unit_words) - 1]; }

const SymbolEntry kBorderWords[] = {
    {"default", PI_BORDER_DEFAULT},  {"etched in", 12}, {"etched out", 13},  {"single", 14}, {"dash", 15},
    {"dot", 16},      {"dashdot", 17},   {"dashdotdot", 18},  {"in", 19},     {"out", 20},
    {"double", 21},   {"double dash", 22}, {"raised", 25},    {"sunken", 26}, {nullptr, PI_BORDER_UNKNOWN},
};

// A pixel count as stored: truncated toward zero, and 32767 for anything
// outside 0..32767 (also for values no int holds).
int pixels_limit(double value) {
    const double whole = std::trunc(value);
    if (!(whole >= 0.0 && whole <= PI_PIXELS_MAX)) return PI_PIXELS_MAX;
    return static_cast<int>(whole);
}

// A scanned number as the record's float: beyond the float range it becomes
// the largest float of its sign instead of an undefined conversion.
float to_float(double value) {
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

// A decimal integer as the pixel sub-codes hold it: blanks skipped, a sign,
// the digits up to the first other character. Kept within the 16-bit range
// the record stores, so that a long number can neither overflow nor wrap
// round to -1 ("not set").
int16_t parse_int16(const char* text) {
    const char* p = text;
    while (*p == ' ') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > INT16_MAX + 1L) value = INT16_MAX + 1L;  // saturates; only the sign decides below
    }
    if (negative) value = -value;
    if (value > INT16_MAX) value = INT16_MAX;
    if (value < INT16_MIN) value = INT16_MIN;
    return static_cast<int16_t>(value);
}

// The measure field of a measure sub-code, or null.
PiMeasure* measure_slot(PiDisplayAttrs* a, int sub_code) {
    switch (sub_code) {
        case 9: return &a->grid_width;
        case 10: return &a->grid_height;
        case 13: return &a->height;
        case 14: return &a->width;
        case 15: return &a->start_column;
        case 16: return &a->start_row;
        case 17: return &a->spacing;
        case 22: return &a->extra_22;
        case 23: return &a->extra_23;
        case 24: return &a->form_width;
        case 25: return &a->form_height;
        case 37: return &a->end_row;
        case 38: return &a->end_column;
        case 48: return &a->min_horiz_space;
        case 49: return &a->min_vert_space;
        case 50: return &a->horiz_region_margin;
        case 51: return &a->vert_region_margin;
        case 62: return &a->min_width;
        case 63: return &a->min_height;
        case 64: return &a->max_width;
        case 65: return &a->max_height;
        case 76: return &a->row_margin;
        default: return nullptr;
    }
}

// The text field of a text sub-code, or null.
char** text_slot(PiDisplayAttrs* a, int sub_code) {
    switch (sub_code) {
        case 3:
        case 28: return &a->picture;
        case 4: return &a->font;
        case 7: return &a->pointer;
        case 12: return &a->popup_menu;
        case 21: return &a->extra_text_21;
        case 29: return &a->armed_picture;
        case 36: return &a->inactive_picture;
        case 59: return &a->wallpaper;
        default: return nullptr;
    }
}

// The 16-bit field of sub-codes 39..47, or null.
int16_t* pixel_slot(PiDisplayAttrs* a, int sub_code) {
    switch (sub_code) {
        case 39: return &a->pixel_width;
        case 40: return &a->pixel_height;
        case 41: return &a->pixel_x;
        case 42: return &a->pixel_y;
        case 43: return &a->occ_spacing_px;
        case 44: return &a->grid_width_px;
        case 45: return &a->grid_height_px;
        case 46: return &a->pixel_end_y;
        case 47: return &a->pixel_end_x;
        default: return nullptr;
    }
}

void attrs_set_bit(uint32_t* word, uint32_t bit, bool on) {
    if (on)
        *word |= bit;
    else
        *word &= ~bit;
}

// A flag block replaces every value it decodes, set or clear.
void apply_flag_block(PiDisplayAttrs* a, const uint8_t block[kFlagBlockSize]) {
    auto flag = [&](int i) { return (block[i / 8] >> (i % 8) & 1) != 0; };
    attrs_set_bit(&a->flags, PI_ATTR_144, flag(16));
    attrs_set_bit(&a->flags, PI_ATTR_NOT_145, !flag(17));
    attrs_set_bit(&a->flags, PI_ATTR_NOT_146, !flag(18));
    attrs_set_bit(&a->flags, PI_ATTR_147, flag(19));
    attrs_set_bit(&a->flags, PI_ATTR_POSITION_REGION, flag(25));
    attrs_set_bit(&a->flags, PI_ATTR_WALLPAPER_STYLE, flag(28));
    a->grows_horiz = flag(29) ? 1 : 0;
    a->grows_vert = flag(30) ? 1 : 0;
}

// Stores one decoded text item.
void store_text_item(PiDisplayAttrs* a, int sub_code, const char* text) {
    if (char** slot = text_slot(a, sub_code)) {
        pi_attrs_set_text(slot, text);
    } else if (PiMeasure* m = measure_slot(a, sub_code)) {
        pi_measure_parse(m, text);
    } else if (int16_t* px = pixel_slot(a, sub_code)) {
        *px = parse_int16(text);
    } else if (sub_code == 18 || sub_code == 19) {
        const char* cursor = text;
        const float value = to_float(txt_scan_double(&cursor));
        (sub_code == 18 ? a->horiz_anchor : a->vert_anchor) = value;
    } else if (sub_code == 20) {
        a->border_style = pi_border_style_lookup(text);
    } else if (sub_code == 52 || sub_code == 53) {
        const auto first = static_cast<int16_t>(static_cast<signed char>(text[0]));
        (sub_code == 52 ? a->horiz_shrinking : a->vert_shrinking) = first;
    }
}

// One add-in item of `length` bytes (length >= 3) at `item`.
void parse_item(PiDisplayAttrs* a, const uint8_t* item, int length) {
    const int sub_code = static_cast<signed char>(item[2]);
    if (sub_code < kFlagBlockSubCode || sub_code > kLastSubCode) return;
    const uint8_t* data = item + 3;
    const int data_length = length - 3;
    if (sub_code == kFlagBlockSubCode) {
        uint8_t block[kFlagBlockSize] = {};
        std::memcpy(block, data, static_cast<size_t>(std::min(data_length, kFlagBlockSize)));
        apply_flag_block(a, block);
        return;
    }
    const std::string raw(reinterpret_cast<const char*>(data),
                          strnlen(reinterpret_cast<const char*>(data), static_cast<size_t>(data_length)));
    char* expanded = nullptr;
    if (zel_colon_expand(&expanded, raw.c_str(), 0, 0, ZEL_COLONS_UNKNOWN, 0) != 0) expanded = nullptr;
    store_text_item(a, sub_code, expanded != nullptr ? expanded : raw.c_str());
    sm_ffree(expanded);
}

}  // namespace

// ---- Measures ----------------------------------------------------------------------

int pi_unit_lookup(const char* word, int ignore_case) {
    return (ignore_case ? sym_find_name_nocase(word, g_unit_words) : sym_find_name(word, g_unit_words))->value;
}

int pi_border_style_lookup(const char* word) { return sym_find_name(word, kBorderWords)->value; }

void pi_unit_default_set(const char* word) { default_unit_row().value = pi_unit_lookup(word, 1); }

int pi_unit_default() { return default_unit_row().value; }

void pi_measure_cells_text(char* out, size_t size, double cells) {
    std::snprintf(out, size, pi_unit_default() == PI_UNIT_GRID ? "%.2f" : "%.2fg", cells);
}

void pi_measure_parse(PiMeasure* measure, const char* text) {
    if (measure == nullptr) return;
    const char* p = text != nullptr ? text : "";
    while (*p == ' ') ++p;
    if (*p == '\0' || *p == '+' || *p == '-') {
        measure->unit = PI_UNIT_NONE;
        return;
    }
    measure->value = to_float(txt_scan_double(&p));
    while (*p == ' ') ++p;
    if (measure->value == 0.0f && *p == ':') {
        measure->unit = PI_UNIT_NONE;
        return;
    }
    measure->unit = pi_unit_lookup(p, 0);
}

int pi_measure_to_pixels(PiForm* form, PiArray* array, PiLabel* label, const PiMeasure* measure, int axis,
                         int* out) {
    const int unit = measure != nullptr ? measure->unit : PI_UNIT_NONE;
    if (unit == PI_UNIT_NONE) {
        *out = 0;
        return -1;
    }
    if (unit == PI_UNIT_PIXELS) {
        *out = pixels_limit(measure->value);
        return 0;
    }
    if (unit == PI_UNIT_GRID || (unit == PI_UNIT_CHARS && array == nullptr && label == nullptr)) {
        int16_t width = 0;
        int16_t height = 0;
        pi_form_cell_size(form, &width, &height);
        *out = pi_measure_cells_to_pixels(measure->value, axis == 0 ? width : height);
        return 0;
    }
    PiUnitsRequest request{form, array, label, measure, 0};
    const int answer = pi_driver_call(PI_OP_MEASURE_CONVERT, axis, &request);
    if (answer != 0) return answer;
    *out = pixels_limit(request.result);
    return 0;
}

int pi_measure_cells_to_pixels(double cells, int cell) { return pixels_limit(cells * cell + 0.5); }

// ---- Display attributes -------------------------------------------------------------

PiDisplayAttrs* pi_attrs_new() {
    auto* a = static_cast<PiDisplayAttrs*>(sm_fmalloc(sizeof(PiDisplayAttrs)));
    if (a == nullptr) return nullptr;
    std::memset(a, 0, sizeof *a);
    a->horiz_anchor = 0.0f;
    a->vert_anchor = 0.5f;
    a->flags = PI_ATTR_NOT_145 | PI_ATTR_NOT_146;
    a->grid_width_px = 1;
    a->grid_height_px = 1;
    a->pixel_width = -1;
    a->pixel_height = -1;
    a->occ_spacing_px = -1;
    a->pixel_x = -1;
    a->pixel_y = -1;
    a->horiz_region_margin = {0.5f, PI_UNIT_GRID};
    a->vert_region_margin = {0.5f, PI_UNIT_GRID};
    a->horiz_shrinking = 'D';
    a->vert_shrinking = 'D';
    return a;
}

void pi_attrs_free(PiDisplayAttrs* attrs) {
    if (attrs == nullptr) return;
    for (char* text : {attrs->font, attrs->popup_menu, attrs->pointer, attrs->picture, attrs->armed_picture,
                       attrs->inactive_picture, attrs->extra_text_21, attrs->wallpaper})
        sm_ffree(text);
    sm_ffree(attrs);
}

void pi_attrs_set_text(char** slot, const char* text) {
    char* copy = sm_strdup(text);
    if (copy == nullptr) return;
    sm_ffree(*slot);
    *slot = copy;
}

void pi_attrs_parse(PiDisplayAttrs* attrs, const uint8_t* items, ScreenRecord* screen) {
    if (attrs == nullptr || items == nullptr) return;
    // Colon references resolve on the object's own screen, in its module.
    if (screen != nullptr) xi_fake_wselect_frame(screen);
    for (const uint8_t* item = items; item[0] != 0; item += item[0]) {
        if (item[0] < 2) break;  // an item too short to hold its code ends a damaged list
        if (item[1] == PI_ADDIN_CODE && item[0] >= 3) parse_item(attrs, item, item[0]);
    }
    if (screen != nullptr) xi_fake_wselect_frame(nullptr);
}

const char* pi_attrs_text(const PiDisplayAttrs* attrs, int query) {
    if (attrs == nullptr) return nullptr;
    switch (query) {
        case PI_ATTR_Q_FONT: return pi_alias_lookup(attrs->font, pi_alias_table());
        case PI_ATTR_Q_ICON:
        case PI_ATTR_Q_PICTURE: return attrs->picture;
        case PI_ATTR_Q_POINTER: return attrs->pointer;
        case PI_ATTR_Q_POPUP: return attrs->popup_menu;
        case PI_ATTR_Q_WALLPAPER: return attrs->wallpaper;
        default: return nullptr;
    }
}

int pi_attrs_flag(const PiDisplayAttrs* attrs, int query) {
    if (attrs == nullptr || query != PI_ATTR_Q_WALLPAPER_STYLE) return 0;
    return (attrs->flags & PI_ATTR_WALLPAPER_STYLE) != 0 ? 1 : 0;
}

void pi_addin_int_set(ScreenObject* object, int code, int value) {
    char text[24];
    std::snprintf(text, sizeof text, "%d", value);
    addin_attr_set(object, code, 0, text);
}
