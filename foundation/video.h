// Video files: the table of 82 numbered terminal parameters of the
// character-cell screen manager, and the values derived from it.
//
// Each entry is a byte string whose meaning depends on its number: a byte
// count, a big-endian attribute word, flags, glyphs or a terminal control
// string. An entry without a value is the empty text. The terminal output code
// reads entries by number; the numbers it shares with this module are named in
// VideoEntry below. Terminal control code k of the display-control operation
// is sent as the string of entry k.
//
// Video file (binary object file of kind 8; integers big-endian):
//
//   file header   kind 8
//   type 1        the string area: the record's whole body
//   type 2        count n (at most 82 are used); n u16 offsets into the string
//                 area, one per entry from 0; offset 0 is the empty text
//
// The type-1 record must follow the file header and the type-2 record must
// follow it. An offset outside the string area, or a count whose offsets do not
// fit the record, makes the file damaged. The writer ends every entry with a
// NUL and keeps offset 0 for the empty text.
//
// Parameterised control strings (VID_CURSOR_MOVE, VID_ERASE_CHARS) carry "%1"
// and "%2" where their parameters go, in decimal, and "%%" for a percent sign;
// video_format expands them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct KvFile;

constexpr int VIDEO_ENTRIES = 82;
constexpr int VIDEO_FILE_KIND = 8;
constexpr int VIDEO_REC_STRINGS = 1;
constexpr int VIDEO_REC_OFFSETS = 2;
constexpr unsigned VIDEO_FILE_VERSION = 0x0502;

// Entry numbers with a meaning shared by this module, the terminal output and
// the display code.
enum VideoEntry : int {
    VID_START = 0,            // control 0: sent when the screen manager takes the terminal
    VID_LEAVE = 1,            // control 1: sent when it gives the terminal back
    VID_LINES = 2,            // byte: display lines
    VID_COLUMNS = 3,          // byte: display columns
    VID_CLEAR_DISPLAY = 4,    // control 4: clear the display, cursor to the top left
    VID_CLEAR_LINE = 5,       // control 5: clear from the cursor to the end of the line
    VID_RESET = 6,            // control 6: back to the normal character set
    VID_CURSOR_ON = 10,       // control 10: show the cursor
    VID_CURSOR_OFF = 11,      // control 11: hide the cursor
    VID_CURSOR_MOVE = 12,     // control 12: cursor to line %1, column %2 (counted from 1)
    VID_BORDER_GLYPHS = 13,   // 10 window-border styles of 8 glyphs, then 10 u16 attribute words
    VID_BOX_GLYPHS = 14,      // 10 box styles of 13 glyphs, then 10 pairs of attribute bytes
    VID_ATTRIBUTES = 17,      // u16 attribute capability word; byte 8 its companion flags
    VID_ATTR_STRINGS = 18,    // control 18: twelve attribute strings, each ended by NUL
    VID_COLOUR_STRINGS = 19,  // 16 strings, each ended by NUL: foreground 0-7, background 0-7
    VID_CHAR_TABLE = 20,      // 512 bytes: per character {set number (low 4 bits), byte to send}
    VID_GRAPHICS = 21,        // text: line-drawing characters by index (8 top-left, 9 horizontal,
                              // 10 top-right, 11 vertical, 13 bottom-left, 15 bottom-right)
    VID_COLOURS = 23,         // u16 colour capability word; byte 8 its companion flags
    VID_ERASE_CHARS = 25,     // control 25: blank %1 cells from the cursor
    VID_ATTR_FLAGS = 26,      // byte: 1 and 2 add 7 to the low and high byte of an attribute
                              // word, 4 chooses the colour word instead of the attribute word
    VID_STATUS_CLEAR = 29,    // control 29: clear the status line's own line (empty: none)
    VID_STATUS_CLEAR_2 = 30,  // control 30: clear its second part
    VID_CURSOR_DISPLAY = 36,  // text: a number that enables the cursor-position display
    VID_STATUS_ATTR = 40,     // u16 attribute word of the status line
    VID_STATUS_LINES = 50,    // the key-label line: byte 0 the number of labels, byte 1 their
                              // width; byte 2: 2 terminal lines are kept for the status line
                              // and, without 1, for the key labels on a line below it
    VID_CURSOR_INSERT = 53,   // control 53: cursor shape in insert mode
    VID_CURSOR_OVERTYPE = 54, // control 54: cursor shape in overtype mode
    VID_BELL = 61,            // control 61: the bell (empty: no bell)
    VID_SELECTED_MARK = 67,   // glyph of a selected group member
    VID_UNSELECTED_MARK = 68, // glyph of a group member not selected
    VID_CHARSET_ATTRS = 71,   // 7 u16 attribute words, one per graphics character set 1-7
    VID_MOUSE = 72,           // mouse driver name
    VID_DROPDOWN_MARK = 80,   // glyph of the drop-down arrow of list and combo boxes
    VID_SCALE_GLYPHS = 81,    // 8 glyphs of scales and scroll bars
};

// The name of a named entry in the text sources of video files ("cursor_move"
// for VID_CURSOR_MOVE), or null; and the number of such a name, or -1.
const char* video_entry_name(int number);
int video_entry_number(const char* name);

// One entry: its bytes (null for a null entry) and the bytes available from
// there to the end of the string area, its terminating NUL included. Readers of
// fixed-size entries check size first.
struct VideoValue {
    const uint8_t* bytes;
    size_t size;
};

// The values derived from the table when parameters are loaded.
struct VideoDerived {
    bool loaded;            // parameters are loaded (file or built-in)
    bool builtin;           // the built-in parameters of the presentation layer
    int lines;              // the terminal's line count
    int usable_lines;       // lines left for screens
    int columns;
    unsigned normal_attr;   // attribute capability word
    unsigned normal_flags;  // its companion
    unsigned second_attr;   // colour capability word
    unsigned second_flags;  // its companion
    unsigned fixed_attr;    // 4112
    unsigned flags;         // VIDEO_FLAG_ bits
};

// Flag bits of the derived values. VIDEO_FLAG_WIDE_ZOOM_BORDER comes from the
// flag set of entry 26 (VID_ATTR_FLAGS, whose bit 0x02 the built-in parameters
// of the presentation layer carry): a zoom window keeps 5 columns for its
// border in place of 3. The other two say that the display is drawn by a
// presentation driver (set together when the screen image is made).
constexpr unsigned VIDEO_FLAG_WIDE_ZOOM_BORDER = 0x02;
constexpr unsigned VIDEO_FLAG_DRIVER_DRAWS = 0x10;
constexpr unsigned VIDEO_FLAG_DRIVER = 0x80;

// The entry (a null entry for a number outside 0-81).
VideoValue video_entry(int number);
// The entry as a text (null for a null entry or a bad number).
const char* video_entry_text(int number);
// Byte k of the entry, 0 beyond its end.
int video_entry_byte(int number, size_t k);
// 1 when the entry is empty (null, no bytes, or a first byte of 0).
bool video_entry_empty(int number);
// Stores the caller's text in an entry (no copy; the caller keeps it alive).
// -1 for a bad number.
int video_entry_set(int number, const char* text);

// The derived values.
const VideoDerived* video_derived();
// Changes the display's size (a terminal resize): lines and columns become the
// given ones, the lines left for screens follow as at loading, and the status
// line's position (option SMSGPOS) moves to just below them when it stood
// there or would now lie beyond. -1 for a size outside 1-254 or when no video
// file is loaded.
int video_display_size_set(int lines, int columns);

// Takes the display's size as the screen image was made with it: the lines
// left for screens and the columns; with a presentation driver the flags gain
// VIDEO_FLAG_DRIVER and VIDEO_FLAG_DRIVER_DRAWS. Nothing while no parameters
// are loaded.
void video_display_taken(int lines, int columns, bool presentation);

// The string of a parameterised entry with its parameters filled in.
std::string video_format(int number, int p1, int p2 = 0);

// Loads a video file from an open file object. 0, -1 other kind, wrong record
// order, short or damaged, -6 no memory (also when the key tables cannot be
// rebuilt). On failure the loaded parameters stay as they were.
int video_file_read(KvFile* file);
// Loads a video file image of length bytes (0: an image of unknown length).
int video_load_image(const void* image, long length);
// Installs the built-in parameters of the presentation layer and rebuilds the
// key tables. 0 or -6.
int video_builtin_params();
// Frees the loaded parameters; the table is empty afterwards.
void video_free();

// ---- Writing video files ------------------------------------------------------

// Entry values for the writer; an entry without bytes is written as offset 0.
struct VideoFileContent {
    std::vector<std::vector<uint8_t>> entries;  // at most 82; index = entry number
};

// Writes a whole video file at the file's position. 0, or -1 when a write fails,
// there are more than 82 entries, or the string area outgrows 16-bit offsets.
int video_file_write(KvFile* file, const VideoFileContent& content);
