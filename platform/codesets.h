// The single-byte code sets the runtime converts to and from UTF-8: one table
// per code set, numbered as the IANA character-set registry numbers them (874
// stands for the Thai Windows code page), with its reverse lookup.
//
// A table maps each byte from 128 to 255 to a Unicode character (bytes below
// 128 are ASCII in every code set). The tables are compiled in: a build-time
// tool (tools/codesetgen) takes them from the system's iconv. A byte that a
// code set leaves undefined maps to the character of the same number. Code
// set 106 is UTF-8 itself and has no table; any other number without a table
// uses ISO-8859-1's.
//
// The tables are constant data: any thread may read them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int CODESET_UTF8 = 106;
constexpr int CODESET_ISO_8859_1 = 4;

struct CodeSetTable {
    int number;              // the IANA number
    const char* name;        // the IANA name
    uint16_t high[128];      // the characters of the bytes 128..255
};

// The table of a code set number: ISO-8859-1's for a number without one, null
// for UTF-8 (bytes pass unchanged).
const CodeSetTable* codeset_table(int number);
// The table of exactly that number, or null.
const CodeSetTable* codeset_table_exact(int number);

// The name a MIME charset parameter gives a code set: its IANA name in lower
// case; "utf-8" for 106, and ISO-8859-1's for a number without a table.
const char* codeset_mime_name(int number);

// The UTF-8 form of one byte of the table's code set (null table: the byte
// itself) into out (at least 3 bytes). The number of bytes written, 1 to 3.
int codeset_byte_to_utf8(const CodeSetTable* table, unsigned char byte, unsigned char* out);

// The byte of the table's code set that shows a Unicode character, or -1 when
// the code set has none. Characters below 128 are themselves.
int codeset_char_to_byte(const CodeSetTable* table, uint32_t character);

// Decodes one UTF-8 sequence of two or three bytes at the start of text (size
// bytes): the character, with *used the bytes it takes; -1 with *used the
// bytes to pass over when the sequence is cut short, has a lead byte that
// does not start a two- or three-byte sequence (four-byte sequences among
// them) or a bad continuation byte.
int32_t codeset_utf8_decode(const unsigned char* text, size_t size, size_t* used);
