// The font and colour file: named colours, the colour map, box and line styles
// and font families per output device, read into four tables that live until
// the program ends or the file is read again.
//
// File (binary object file of kind 15; integers big-endian; every string is
// stored with its terminating NUL, and a string's length byte counts it). The
// header's count is the entry count of records 10, 11 and 12. Records follow one
// another until type 255; any other type makes the whole read fail.
//
//   type 10  named colours, n entries:
//              1 byte   entry length L (the whole entry)
//              2        colour value
//              L-3      name, NUL, then optionally an alias and its NUL
//   type 11  colour-map entries, n entries:
//              1 byte   entry length L
//              1        key (high byte of a display attribute)
//              1        kind (2: the value does not apply)
//              2        value
//              L-5      optional colour name with its NUL (when L-5 >= 2)
//   type 12  box and line styles, n entries:
//              2 bytes  entry length L
//              1        style number
//              L-3      style name with its NUL
//   type 13  font families, until a byte 255 where a family name's length
//            would stand; per family:
//              name          length byte (not 255), bytes
//              sizes         bytes ended by 0 or 255 (whole points)
//              default face  length byte, bytes
//              second name   length byte, bytes (kept, not used)
//              default size  1 byte
//              reserved      1 byte
//              face count    2 bytes, then the faces:
//                style flags  2 bytes (FACE_NO_... below)
//                sizes        bytes ended by 0 or 255; none means any size
//                face name    length byte, bytes
//                device name  length byte, bytes
//
// Entry lengths too small for their fields, strings without their NUL, counts
// that run past the record and families that run past it are damage: the read
// fails and the tables are left empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct KvFile;

constexpr int COLOUR_FILE_KIND = 15;
constexpr int CLR_REC_NAMED = 10;
constexpr int CLR_REC_MAP = 11;
constexpr int CLR_REC_STYLES = 12;
constexpr int CLR_REC_FAMILIES = 13;
constexpr unsigned COLOUR_FILE_VERSION = 0x0502;
constexpr int CLR_MAP_KIND_NONE = 2;  // a colour-map entry whose value does not apply

// Family numbers of the five device families; other families take numbers from
// FONT_FAMILY_FIRST_OTHER on, never given twice while the program runs.
enum FontFamilyNumber : int {
    FONT_FAMILY_DISPLAY = 0,
    FONT_FAMILY_WINDOWS = 1,
    FONT_FAMILY_POSTSCRIPT = 2,
    FONT_FAMILY_TEXT = 3,
    FONT_FAMILY_PDF = 4,
    FONT_FAMILY_FIRST_OTHER = 5,
};
constexpr int FONT_FAMILY_SLOTS = 255;

// Style flags of a face.
constexpr unsigned FACE_NO_NORMAL_WEIGHT = 0x1;
constexpr unsigned FACE_NO_BOLD = 0x2;
constexpr unsigned FACE_NO_UPRIGHT = 0x4;
constexpr unsigned FACE_NO_ITALIC = 0x8;
constexpr unsigned FACE_NO_PLAIN = 0x10;
constexpr unsigned FACE_NO_UNDERLINE = 0x20;

struct NamedColour {
    int value;
    std::string name;
    std::string alias;
    bool has_alias;
};

struct ColourMapEntry {
    int key;
    int kind;
    int value;
    std::string name;
    bool has_name;
};

struct BoxStyle {
    std::string name;
    int number;
};

struct FontFace {
    unsigned flags;
    std::vector<uint8_t> sizes;  // empty: any size
    std::string name;            // the name applications use
    std::string device;          // the name passed to the device
};

struct FontFamily {
    std::string name;
    std::vector<uint8_t> sizes;
    std::string default_face;
    std::string second_name;
    int default_size;
    int reserved;
    std::vector<FontFace> faces;  // sorted by name, byte order; equal names in file order
};

// Searches the file like other binary objects (type 15) and reads it. 0, or -1
// when it is missing, of another kind, has an unknown record type or is damaged
// (the tables are empty then).
int clr_font_file_read(const char* name);
// The same for a file that is already open (the caller closes it).
int clr_font_file_read_open(KvFile* file);
// The record reader behind both.
int clr_font_file_parse(KvFile* file);
// Frees all four tables.
void clr_font_tables_free();

// The tables.
const std::vector<NamedColour>& clr_named_colours();
const std::vector<ColourMapEntry>& clr_colour_map();
const std::vector<BoxStyle>& clr_box_styles();
// The family in slot `number`, or null when the slot is empty or out of range.
const FontFamily* clr_font_family(int number);

// ---- Writing colour and font files --------------------------------------------

struct ColourFileContent {
    std::vector<NamedColour> colours;
    std::vector<ColourMapEntry> map;
    std::vector<BoxStyle> styles;
    std::vector<FontFamily> families;  // faces written in the order given
};

// Writes a whole colour and font file at the file's position. 0, or -1 when a
// write fails or an entry does not fit its length fields.
int clr_font_file_write(KvFile* file, const ColourFileContent& content);
