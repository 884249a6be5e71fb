// Display attributes and measures of presentation objects.
//
// Every screen object may carry presentation-only settings that the
// character-cell screen manager never reads itself: font, pictures, mouse
// pointer, pop-up menu, positions and sizes in mixed units, anchors, spacing,
// minimum and maximum sizes, shrinking and growing. They are the add-in
// attribute items of the object's attribute list (code 62, '>'): one item per
// sub-code below 128 holding a text, and the 4-byte flag block of sub-code 1
// holding the flags 128..159 (props/attrlist.h).
//
// PiDisplayAttrs is the decoded form of those items. A holder (a form, an
// array, a label or graph object while it is made) creates one with
// pi_attrs_new, fills it with pi_attrs_parse and frees it with pi_attrs_free;
// a re-parse overwrites only what the list holds.
//
// PiMeasure is a number with a unit as written in an attribute or an
// initialisation text ("12 p", "1.5 in", "7mm"); pi_measure_to_pixels turns
// it into pixels, asking the driver (operation 3077) for the units that depend
// on a font or on the display's resolution.
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScreenRecord;
struct PiForm;
struct PiArray;
struct PiLabel;

// ---- Measures ---------------------------------------------------------------------

enum PiUnit : int32_t {
    PI_UNIT_NONE = 0,     // no value given
    PI_UNIT_PIXELS = 1,   // "p"
    PI_UNIT_CHARS = 2,    // "c"
    PI_UNIT_GRID = 3,     // "g", the default unit
    PI_UNIT_INCHES = 4,   // "in"
    PI_UNIT_MM = 5,       // "mm"
};

struct PiMeasure {
    float value;
    int32_t unit;  // PiUnit
};

// The largest pixel count a conversion stores; every result outside 0..32767
// becomes this.
constexpr int PI_PIXELS_MAX = 32767;

// Parses a measure text: blanks skipped; an empty text or one that starts with
// '+' or '-' gives unit 0 and leaves the value; otherwise the number, then the
// rest of the text looked up in the unit table (exact words; anything else,
// no word included, is the default unit). A value of exactly 0 followed by
// ':' gives unit 0.
void pi_measure_parse(PiMeasure* measure, const char* text);

// Converts a measure to pixels for a form on axis 0 (horizontal) or 1
// (vertical). array or label names the widget whose font characters are
// measured in (both null for forms and graph objects). Returns 0 with the
// pixels in *out, -1 with 0 in *out for a measure without unit, or the
// driver's non-zero answer with *out untouched.
int pi_measure_to_pixels(PiForm* form, PiArray* array, PiLabel* label, const PiMeasure* measure, int axis,
                         int* out);

// Pixels of a count of cells of `cell` pixels: rounded to the nearest pixel,
// then limited like every conversion result.
int pi_measure_cells_to_pixels(double cells, int cell);

// The unit code of a unit word; unknown words, an empty word and null give
// the default unit. With ignore_case the comparison ignores case (control
// operation 515), else it is exact.
int pi_unit_lookup(const char* word, int ignore_case);
// The value of a border-style word (sub-code 20 and a box's style name):
// 11 "default" ... 26 "sunken", compared exactly; PI_BORDER_UNKNOWN for any
// other word. The driver draws borders by these values.
int pi_border_style_lookup(const char* word);

// Control operation 515, sent by the set-up with the unit that SMUNITS names:
// that unit (the word's case ignored) becomes the default unit, the unit of
// a measure written without one. A word that names no unit leaves the
// default as it is. The default is grid cells until then, for the run.
void pi_unit_default_set(const char* word);
// The default unit (PiUnit).
int pi_unit_default();
// A count of grid cells as the layer stores it in an add-in attribute: "%.2f",
// with the unit "g" after it while the default unit is another, so that it
// reads back as cells.
void pi_measure_cells_text(char* out, size_t size, double cells);

// The driver's record of operation 3077: it converts `measure` for the form
// (and the widget named by array or label) and writes the pixel count into
// `result`.
struct PiUnitsRequest {
    PiForm* form;
    PiArray* array;
    PiLabel* label;
    const PiMeasure* measure;
    int32_t result;
};

// ---- Add-in attribute codes -------------------------------------------------------

// The attribute-list code of the add-in items, and the sub-codes of them that
// the layer reads or writes by number.
constexpr int PI_ADDIN_CODE = 62;
constexpr int PI_ADDIN_HEIGHT = 13;
constexpr int PI_ADDIN_WIDTH = 14;
constexpr int PI_ADDIN_START_COLUMN = 15;
constexpr int PI_ADDIN_START_ROW = 16;
constexpr int PI_ADDIN_HORIZ_ANCHOR = 18;
constexpr int PI_ADDIN_VERT_ANCHOR = 19;
constexpr int PI_ADDIN_END_ROW = 37;
constexpr int PI_ADDIN_END_COLUMN = 38;
constexpr int PI_ADDIN_PIXEL_WIDTH = 39;
constexpr int PI_ADDIN_PIXEL_HEIGHT = 40;
constexpr int PI_ADDIN_PIXEL_X = 41;
constexpr int PI_ADDIN_PIXEL_Y = 42;
constexpr int PI_ADDIN_PIXEL_END_Y = 46;
constexpr int PI_ADDIN_PIXEL_END_X = 47;
constexpr int PI_ADDIN_FLAG_145 = 145;
constexpr int PI_ADDIN_FLAG_146 = 146;

struct ScreenObject;
// Stores a number ("%d") as the text of an add-in sub-code of an object.
void pi_addin_int_set(ScreenObject* object, int code, int value);

// ---- Display attributes -----------------------------------------------------------

// Bits of PiDisplayAttrs::flags.
constexpr uint32_t PI_ATTR_NOT_145 = 0x1;        // flag 145 clear
constexpr uint32_t PI_ATTR_NOT_146 = 0x2;        // flag 146 clear
constexpr uint32_t PI_ATTR_147 = 0x4;
constexpr uint32_t PI_ATTR_144 = 0x8;
constexpr uint32_t PI_ATTR_POSITION_REGION = 0x10;   // flag 153
constexpr uint32_t PI_ATTR_WALLPAPER_STYLE = 0x20;   // flag 156: the wallpaper is tiled

// Border-style value of a word that is not in the table.
constexpr int PI_BORDER_UNKNOWN = 10;
// Border-style value of an object that names no border style.
constexpr int PI_BORDER_DEFAULT = 11;

// The decoded add-in attributes of one object; the record owns its texts.
struct PiDisplayAttrs {
    char* font;              // 4
    char* popup_menu;        // 12
    char* pointer;           // 7
    char* picture;           // 3 (forms) and 28 (widgets) share this slot
    char* armed_picture;     // 29
    char* inactive_picture;  // 36
    char* extra_text_21;     // 21
    char* wallpaper;         // 59
    PiMeasure height;        // 13
    PiMeasure width;         // 14
    PiMeasure start_column;  // 15
    PiMeasure start_row;     // 16
    PiMeasure end_column;    // 38
    PiMeasure end_row;       // 37
    float horiz_anchor;      // 18, default 0.0
    float vert_anchor;       // 19, default 0.5
    PiMeasure spacing;       // 17
    uint32_t flags;          // PI_ATTR_..., default PI_ATTR_NOT_145 | PI_ATTR_NOT_146
    int32_t border_style;    // 20, through the border-style table; default 0
    PiMeasure extra_22;      // 22
    PiMeasure extra_23;      // 23
    PiMeasure grid_height;   // 10
    PiMeasure grid_width;    // 9
    int16_t grid_width_px;   // 44, default 1
    int16_t grid_height_px;  // 45, default 1
    int16_t pixel_width;     // 39, default -1 (not set)
    int16_t pixel_height;    // 40, default -1
    int16_t occ_spacing_px;  // 43, default -1
    int16_t pixel_x;         // 41, default -1
    int16_t pixel_y;         // 42, default -1
    int16_t pixel_end_x;     // 47, default 0
    int16_t pixel_end_y;     // 46, default 0
    PiMeasure form_height;   // 25
    PiMeasure form_width;    // 24
    PiMeasure min_horiz_space;    // 48
    PiMeasure min_vert_space;     // 49
    PiMeasure horiz_region_margin;  // 50, default 0.5 grid cells
    PiMeasure vert_region_margin;   // 51, default 0.5 grid cells
    int16_t horiz_shrinking;  // 52, first character, default 'D'
    int16_t vert_shrinking;   // 53, first character, default 'D'
    int16_t grows_horiz;      // flag 157
    int16_t grows_vert;       // flag 158
    PiMeasure min_width;      // 62
    PiMeasure min_height;     // 63
    PiMeasure max_width;      // 64
    PiMeasure max_height;     // 65
    PiMeasure row_margin;     // 76
};

// A new record with the defaults, or null when memory runs out. Freed with
// pi_attrs_free.
PiDisplayAttrs* pi_attrs_new();
// Frees the record and its texts; null is ignored.
void pi_attrs_free(PiDisplayAttrs* attrs);

// Decodes the add-in items of a bare attribute list (the items themselves,
// ending with a zero length byte; null does nothing) into attrs. Texts other
// than the flag block are colon-expanded first; a failed expansion keeps the
// text as written. When screen is the current screen the expansion runs with
// the screen's module as the current Zel module.
void pi_attrs_parse(PiDisplayAttrs* attrs, const uint8_t* items, ScreenRecord* screen);

// Replaces *slot by a copy of text (sm_strdup); when the copy fails the slot
// keeps its text.
void pi_attrs_set_text(char** slot, const char* text);

// Query codes of pi_attrs_text and pi_attrs_flag.
constexpr int PI_ATTR_Q_FONT = 0;
constexpr int PI_ATTR_Q_ICON = 4;
constexpr int PI_ATTR_Q_POINTER = 5;
constexpr int PI_ATTR_Q_PICTURE = 6;
constexpr int PI_ATTR_Q_POPUP = 10;
constexpr int PI_ATTR_Q_WALLPAPER = 17;
// Query 18 is 1 when the wallpaper is to be tiled over the form. The Windows
// driver keeps the opposite in its form record: flag 0x40 set means a centred
// wallpaper, clear (with a wallpaper) a tiled one.
constexpr int PI_ATTR_Q_WALLPAPER_STYLE = 18;

// The text of a query (owned by the record, or by the alias table for a
// font with an alias): 0 the font name through the font alias table, 4 and 6
// the picture, 5 the pointer, 10 the pop-up menu, 17 the wallpaper; null for
// other codes or a null record.
const char* pi_attrs_text(const PiDisplayAttrs* attrs, int query);
// Query 18: the wallpaper-style bit as 0 or 1 (1: tiled); 0 for other queries
// or null.
int pi_attrs_flag(const PiDisplayAttrs* attrs, int query);
