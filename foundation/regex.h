// Regular expressions of field masks in their compiled form, and date formats in
// the application maker's localised keywords.
//
// A field can carry a regular expression that its input must match. The pattern
// is compiled once into a small byte program that the input loop's matcher runs,
// and is shown back to the application maker as pattern text. The syntax has no
// anchors: literals, ".", classes "[...]" and "[^...]", "*", one level of groups
// "\(...\)" (at most nine), back-references "\1" to "\9", repetitions "\{m\}",
// "\{m,\}" and "\{m,n\}" (0-255), and "\" making the next character literal.
//
// Compiled program: items, each an opcode byte and its operands, ended by the byte
// 9. The opcode's low four bits are the kind (below); 0x10 marks an escaped
// literal, 0x20 a negated class, 0x40 says that two repetition bytes (minimum,
// maximum; 255 = no maximum) follow the item, 0x80 marks a star.
//
//   kind  item             operands
//   1     literal          the character
//   2     any character    none
//   4     class            first, last, then bitmap bytes first..last
//   5     group start      group number 0-8
//   6     group end        group number
//   7     back-reference   group number 0-8
//   9     end              none (the whole byte is 9)
//
// A class bitmap has one bit a character (byte c / 8, bit 1 << c % 8); only the
// bytes from the first to the last non-zero one are kept, with their indexes (an
// empty class stores 32, 31 and no bytes). A negated class is stored inverted,
// with character 0 removed.
//
// Date formats are written with "%"-tokens ("%0m/%0d/%4y"); the screen editor
// shows them with the keywords of messages FM_YR4 to FM_DAY ("MM/DD/YYYY").
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Compiled form -----------------------------------------------------------

// Room a compiled program may take, the end byte included.
constexpr int RX_PROGRAM_MAX = 251;

enum RxKind : uint8_t {
    RX_LITERAL = 1,
    RX_ANY = 2,
    RX_CLASS = 4,
    RX_GROUP_START = 5,
    RX_GROUP_END = 6,
    RX_BACKREF = 7,
    RX_END = 9,
};

constexpr uint8_t RX_KIND_MASK = 0x0f;
constexpr uint8_t RX_ESCAPED = 0x10;
constexpr uint8_t RX_NEGATED = 0x20;
constexpr uint8_t RX_REPEAT = 0x40;
constexpr uint8_t RX_STAR = 0x80;
// Maximum of a repetition that has none.
constexpr int RX_NO_MAXIMUM = 255;
constexpr int RX_MAX_GROUPS = 9;

// Codes of rx_compile.
enum RxError {
    RX_OK = 0,
    RX_E_TOO_LONG = 1,         // the program would not fit in RX_PROGRAM_MAX bytes
    RX_E_CLASS_OPEN = 2,       // class not closed by "]"
    RX_E_GROUPS = 3,           // more than nine groups
    RX_E_GROUP_CLOSE = 4,      // "\)" without an open group
    RX_E_DIGIT = 5,            // digit expected in a repetition
    RX_E_NUMBER = 6,           // repetition number of 256 or more
    RX_E_COMMA = 7,            // more than one comma in a repetition
    RX_E_REPEAT_CLOSE = 8,     // repetition not closed by "\}"
    RX_E_RANGE = 9,            // maximum below minimum
    RX_E_BACKREF = 10,         // back-reference to a group that is not closed
    RX_E_NESTED = 11,          // group opened inside an open group
    RX_E_TRAILING_ESCAPE = 12, // "\" at the end of the pattern
    RX_E_NOTHING = 13,         // repetition with nothing to repeat
};

// Compiles pattern into out, which must have room for RX_PROGRAM_MAX bytes.
// Returns 0 and stores the program's length (end byte included) in *out_length,
// or an RxError code and the offset in the pattern where the error was found in
// *error_position. Either output pointer may be null. out's contents are
// unspecified after an error.
int rx_compile(const char* pattern, uint8_t* out, int* out_length, int* error_position);

// Writes the pattern text of a compiled program of `length` bytes into text (room
// for `size` bytes, always terminated when size > 0). Returns the length of the
// text, -1 when the program is damaged (an item runs past its length, an unknown
// kind, a class with bad indexes, no end byte) and -2 when the text does not fit;
// text then holds what was written so far. Programs from rx_compile always read
// back into a pattern that compiles to the same program; their texts need at most
// RX_TEXT_MAX bytes.
int rx_to_text(const uint8_t* program, int length, char* text, size_t size);
constexpr size_t RX_TEXT_MAX = 2048;

// ---- Date-format keywords ----------------------------------------------------

// The messages of the keywords, one a token in the order of the date-time token
// table (screens/datetime.h).
constexpr int FM_YR4 = 33182;
constexpr int FM_DAY = 33210;

// Longest text date_local_to_tokens writes, without its terminator.
constexpr int DATE_TOKENS_MAX = 251;

// Loads the 29 keywords (sm_msg_get of FM_YR4..FM_DAY) once, into a table in token
// order, and remembers the longest keyword's length. 0, or -1 when memory runs
// out. Later calls keep the loaded table until date_keywords_reset.
int date_keywords_load();
// Forgets the loaded keywords, so that the next use reads the messages again
// (after another language's messages were loaded).
void date_keywords_reset();
// The loaded keyword of token index i (0-28), or null when not loaded or out of
// range.
const char* date_keyword(int index);

// Replaces every "%"-token of format by its keyword: tokens outside the table are
// dropped, "%%" becomes one "%", other characters are copied. At most size - 1
// characters are written to out. 0; -1 when the keywords cannot be loaded; -2 when
// the text was cut to fit.
int date_tokens_to_local(const char* format, char* out, size_t size);

// Turns a format written with keywords back into "%"-tokens: at each position the
// longest matching keyword (never one of the default-format keywords) becomes "%"
// and its token; a "%" elsewhere is doubled and other characters copied. Writes at
// most DATE_TOKENS_MAX characters and never more than size - 1. 0; -1 when the
// keywords cannot be loaded; -2 when the text did not fit.
int date_local_to_tokens(const char* text, char* out, size_t size);
