// Page geometry, units and output items: the records every layer of report
// output shares, from the report run down to the drivers.
//
// Lengths that reach a device are twips (1440 per inch). Report layouts count
// in character cells (default 144 twips wide, 240 twips high); item geometry
// is held in hundredths of a cell or of a line. A length in a page settings
// record stays in thousandths of its user unit (cells, inches, millimetres)
// until rw_page_settings_to_twips converts it; its unit sits in the record's
// unit flags, two bits per length. Every conversion is integer arithmetic
// truncated toward zero, and values of 0 or below (-1 is "not set") are never
// converted.
//
// One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Unit codes of lengths in user units.
enum RwUnit { RW_UNIT_TWIPS = 0, RW_UNIT_CELLS = 1, RW_UNIT_INCHES = 2, RW_UNIT_MM = 3 };

// Positions of the two unit bits of each length in PageSettings::unit_flags.
enum RwUnitShift {
    RW_UNITS_WIDTH = 0,
    RW_UNITS_HEIGHT = 2,
    RW_UNITS_LEFT = 4,
    RW_UNITS_RIGHT = 6,
    RW_UNITS_TOP = 8,
    RW_UNITS_BOTTOM = 10,
};

constexpr int RW_TWIPS_PER_INCH = 1440;
constexpr int RW_DEFAULT_CHAR_WIDTH = 144;
constexpr int RW_DEFAULT_LINE_HEIGHT = 240;

// The settings of a page. Lengths are -1 while not set.
struct PageSettings {
    int32_t unit_flags;
    int32_t orientation;      // 0 portrait, 1 landscape, -1 not set
    int32_t duplex;           // -1 printer default, 1 one-sided, 2 and 3 two-sided
    int32_t width;            // paper as seen in portrait
    int32_t height;
    int32_t left, right, top, bottom;
    int32_t char_width;       // twips per cell
    int32_t line_height;      // twips per line
    void* driver_settings;    // the driver's settings object, owned by the holder
    void* web_data;           // the page's web data, owned by the report run
    int32_t defaulted;        // RW_MARGIN_ bits: margins a driver gave its default
};

// Bits of PageSettings::defaulted.
constexpr int RW_MARGIN_LEFT = 1;
constexpr int RW_MARGIN_RIGHT = 2;
constexpr int RW_MARGIN_TOP = 4;
constexpr int RW_MARGIN_BOTTOM = 8;

// Sets every length, orientation and duplex to -1 and the flags to 0.
void rw_page_settings_clear(PageSettings* page);
// The length along which text flows (height, or width in orientation 1) and
// the width across the text.
int rw_page_length(const PageSettings* page);
int rw_page_width_across(const PageSettings* page);

// Item flags.
enum RwItemFlag {
    RW_ITEM_REPEATED = 0x01,
    RW_ITEM_SUPPRESSED = 0x02,
    RW_ITEM_LINE_HEAD = 0x04,
    RW_ITEM_BREAK = 0x08,
    RW_ITEM_RUNNING_HEADER = 0x10,
    RW_ITEM_BOX = 0x20,
    RW_ITEM_TEXT = 0x40,
    RW_ITEM_PICTURE = 0x80,
    RW_ITEM_CHART = 0x100,
    RW_ITEM_CONTINUATION = 0x4000,
};

// Placements of an item in its line.
enum RwPlacement {
    RW_PLACE_AS_IS = 0,
    RW_PLACE_FLOAT_LEFT = 1,
    RW_PLACE_FLOAT_RIGHT = 2,
    RW_PLACE_CENTRE = 3,
    RW_PLACE_RIGHT = 4,
};

// Run flags of a text run: bits 0-1 weight, 2-3 slant, 4-5 underline.
constexpr int32_t RW_RUN_SPACE_USED = 0x40000000;
constexpr int32_t RW_RUN_NO_DRAW = INT32_MIN;  // bit 31

// The text of a text item. The strings are owned by the run.
struct TextRun {
    char* text;
    char* font_name;   // null for the device's font
    int32_t flags;
    int32_t size;      // twips
};

// The payload of a box or rule.
struct RwBox {
    int kind;    // 3 to 11
    int style;   // line style byte of the screen box
};

// A picture in plain pixels: rows top row first, palette indices packed from
// the most significant bit, or red-green-blue byte triplets without palette.
struct RwPicture {
    int bytes_per_row;
    int height;
    int width;
    int colours;          // palette entries, 0 without palette
    int bits;             // bits per pixel: 24, or 1 to 8 with a palette
    uint8_t* palette;     // colours entries of 4 bytes: red, green, blue, 0
    uint8_t* pixels;      // height rows of bytes_per_row bytes
    int flags;            // bit 0 held by the Windows side, bit 1 freed through it
};

// The payload of a picture item; owns the name and the picture.
struct RwPicturePayload {
    char* name;
    RwPicture* picture;   // null when the picture has no image
};

// The payload of a chart item: the temporary chart file and its size in bytes.
struct RwGraphPayload {
    char* name;
    int bytes;
};

// One printable piece of a line.
struct OutputItem {
    int flags;
    int placement;
    int column;          // whole cells
    int offset;          // characters skipped, or the placement shift in cells
    int cell_width;
    int length;          // characters to print
    int hscale;          // twips per cell, 0 for the stream's
    int vscale;          // twips per line, 0 for the stream's
    int x, y;            // hundredths of a cell, of a line
    int width, height;   // hundredths
    void* payload;       // TextRun, RwBox, RwPicturePayload or RwGraphPayload by kind
    void* web_data;
    OutputItem* next;
    OutputItem* previous;
};

// A zeroed item from the report writer's allocator, or null.
OutputItem* rw_item_new();
// Frees the payload by the item's kind and the item's web data (not the item
// record itself) and clears both pointers.
void rw_item_free(OutputItem* item);
// A picture record's palette, pixels and the record; null is allowed.
void rw_picture_free(RwPicture* picture);

struct RwRect {
    int x, y, width, height;
};
// The item's rectangle in twips; y is the offset inside the band.
RwRect rw_item_rect(const OutputItem* item);

// ---- Units ------------------------------------------------------------------------

// The unit of the text after a number: nothing but blanks 1 (cells), "IN" 2,
// "MM" 3 (either case), "C" alone 1; -1 for anything else.
int rw_unit_parse(const char* text);
// A decimal number (blanks allowed before it) and its unit. 0, or 1 when
// there is no number or the unit is not recognised.
int rw_length_parse(const char* text, double* value, int* unit);
// A value in thousandths of unit as twips; values of 0 and below and unit 0
// stay as they are.
int rw_units_to_twips(int thousandths, int unit, int twips_per_cell);
// The text's length in twips; 0 when it does not parse.
int rw_length_to_twips(const char* text, int twips_per_cell);
// Stores orientation and duplex and parses the size ("W x H unit") and the
// margin texts given (null texts are skipped) into thousandths with their
// units. 1 when a size was given and did not parse, else 0.
int rw_page_settings_parse(PageSettings* page, int orientation, int duplex, const char* size, const char* left,
                           const char* right, const char* top, const char* bottom);
// Sets each margin that is not set (-1) to value in the unit given (its unit
// bits set to that unit) and marks it in the defaulted bits.
void rw_page_default_margins(PageSettings* page, int value, int unit);
// Converts every length to twips, clears the unit flags and stores the cell
// sizes into the record.
void rw_page_settings_to_twips(PageSettings* page, int char_width, int line_height);

// ---- Drawing helpers for drivers ----------------------------------------------------

// A rule: (x, y, length, horizontal, data) -> result.
using RwSegmentFn = int (*)(int x, int y, int length, int horizontal, void* data);
// Draws the item's box kind as rules; the last callback's result, 1 for a
// kind that has no segments.
int rw_box_segments(const OutputItem* item, int band_top, RwSegmentFn segment, void* data);

// Draws a text: (x, y, text, font name, size, run flags, data) -> result.
using RwDrawTextFn = int (*)(int x, int y, const char* text, const char* font, int size, int flags, void* data);

// Runs of one line placed so that floating items use the free space of the
// items beside them. Spans are {x, top, free space, height} in twips.
struct TextPlacer {
    struct Span {
        int x, top, free, height;
    };
    struct Deferred {
        int flags, size;
        std::string font;
        bool has_font;
        std::string text;
        int x, y;
        RwRect rect;
        int remaining;
    };
    std::vector<Deferred> stack;
    std::vector<Span> spans;
};
void rw_text_placer_reset(TextPlacer* placer);
// Places one text item whose text measures width twips; with a null item
// draws the deferred runs of the line right to left. The last draw's result.
int rw_text_place(const OutputItem* item, TextPlacer* placer, int band_top, int width, RwDrawTextFn draw, void* data);

// The red, green and blue bytes of a pixel. 0, or -1 (rgb zeroed) when the
// pixel lies outside the picture or its palette.
int rw_picture_pixel(const RwPicture* picture, int x, int y, uint8_t rgb[3]);
