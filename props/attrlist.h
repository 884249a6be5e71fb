// Attribute lists (extension record 259) and the presentation layer's add-in
// attributes kept in them.
//
// Most settings a screen designer gives an object (name, functions, help
// screens, memos, colours by name, masks, ranges, formats, comments) live in
// one compact byte list per object. The list is read from and written to the
// screen files byte for byte:
//
//   byte        field
//   0           length of the whole record including this byte (1..255)
//   1           code (the ED_ constants less 768)
//   2           sub-code, only in records written and searched with one
//               (the add-in records '<' and '>', and callers that ask)
//   2 or 3 ..   data: a text with its zero byte, or binary data
//
// A zero length byte ends the list. An object without record 259 has an
// empty list. Every change builds a new block and replaces the whole record,
// so pointers into a list are valid only until the list next changes.
//
// The texts of a few codes hold colon references; they are expanded each time
// the record is found by code, into a copy in a rotating temporary buffer.
// The stored record never changes.
//
// Add-in records: '<' (code 60) {length, '<', list number, text}, several
// records with one list number forming an ordered list of texts; '>' (code 62)
// {length, '>', attribute number, text} for numbers 2..127, one record each;
// attribute number 1 is the flag block {7, '>', 1, four bytes} holding the
// add-in flags 128..159 (flag n is bit (n-128) mod 8 of byte (n-128)/8). An
// all-zero flag block is not stored.
//
// The basic list operations (edit_list_of, edit_list_set, edit_find ...) are
// declared with the extension records in props/objhdr.h.
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "props/objhdr.h"

struct KvFile;
struct ScreenRecord;
struct ElementRecord;

// ---- Codes -----------------------------------------------------------------------

constexpr int ED_NAMED = 1;
constexpr int ED_RANGE_LOW = 2;
constexpr int ED_RANGE_HIGH = 3;
constexpr int ED_NEXTFLD = 4;
constexpr int ED_STATUSTEXT = 6;
constexpr int ED_CPROG = 7;
constexpr int ED_HELPSCR = 9;
constexpr int ED_CALC = 10;
constexpr int ED_EDITMASK = 12;
constexpr int ED_ITEMSCR = 20;
constexpr int ED_HARDHLP = 23;
constexpr int ED_HARDITM = 24;
constexpr int ED_MEMO1 = 27;
constexpr int ED_FE_CPROG = 37;
constexpr int ED_ZEL_SOURCE = 40;      // the object's Zel text, one record a line
constexpr int ED_SUBMENU = 41;
constexpr int ED_TABLOOK = 44;
constexpr int ED_SDATETIME = 45;
constexpr int ED_UDATETIME = 46;
constexpr int ED_KEYSET = 48;
constexpr int ED_PREVFLD = 49;
constexpr int ED_FX_CPROG = 50;
constexpr int ED_ALTSC_CPROG = 51;
constexpr int ED_NULLFLD = 52;
constexpr int ED_ZEL_COMPILED = 53;    // compact compiled form of the Zel text
constexpr int ED_ZEL_COMPILED_MORE = 54;
constexpr int ED_MNEMONIC = 56;        // first data byte: the mnemonic offset
constexpr int ED_CONT_UPDATE = 57;
constexpr int ED_COMMENT = 58;         // ':' comment lines, several records
constexpr int ED_INHERITNAME = 59;
constexpr int ED_ADDIN_LIST = 60;      // '<'
constexpr int ED_ADDIN_ATTR = 62;      // '>'
constexpr int ED_ALTWW_CPROG = 89;    // the text store of a word-wrapped field
constexpr int ED_PASSWORD_CHAR = 97;   // first data byte: the echo character

// Add-in attribute numbers: the flag block, and the range of flag numbers.
constexpr int PI_FLAG_BLOCK = 1;
constexpr int PI_FIRST_FLAG = 128;
constexpr int PI_LAST_FLAG = 159;
constexpr int PI_FLAG_BYTES = 4;
// A screen's own pop-up menu (its name), and the flag that takes the Close
// item out of its system menu (the property close_item, stored inverted).
constexpr int PI_POPUP_MENU = 12;
constexpr int PI_NO_CLOSE_ITEM = 130;

// Results of edit_put_at.
constexpr int EDIT_E_MEMORY = -1;
constexpr int EDIT_E_TOO_LONG = -2;

// ---- Reading a list from a screen file ------------------------------------------

// Reads a list whose length the file stored in 16 bits (a list longer than
// 65535 bytes was stored with its length modulo 65536) and installs it as the
// object's list. Length 0: nothing is read, 0. While the bytes read do not hold
// a whole list another 65536 are read. Returns the number of bytes read, -1 on
// a short read or exhausted memory, -4 when the list would reach 0xFFFF0000
// bytes (no list is installed then, the old one is kept).
long edit_list_read(ExtRecord** chain, KvFile* file, long stored_length);

// ---- Finding ---------------------------------------------------------------------

// The data (past the 2-byte header, or 3 bytes when a sub-code is given) of the
// n-th record (n 0 or 1: the first) whose code matches and, when sub_code is 0
// or more, whose sub-code matches; colon-expanded when the code asks for it.
// *length (when not null) receives the data length. Null when there are fewer
// matches.
const uint8_t* edit_find_nth(ExtRecord* head, int code, int sub_code, int n, int* length);
inline const uint8_t* edit_get(ExtRecord* head, int code, int* length) {
    return edit_find_nth(head, code, -1, 0, length);
}
inline const uint8_t* edit_get_sub(ExtRecord* head, int code, int sub_code, int* length) {
    return edit_find_nth(head, code, sub_code, 0, length);
}
inline const uint8_t* edit_get_nth(ExtRecord* head, int code, int n, int* length) {
    return edit_find_nth(head, code, -1, n, length);
}
// The number of records of the code (and sub-code when 0 or more).
int edit_count(ExtRecord* head, int code, int sub_code);
// The highest n whose n-th matching record holds a data byte that is neither
// zero nor blank; 0 when none (the lines in use of a multi-line attribute).
int edit_last_nonblank(ExtRecord* head, int code, int sub_code);
// Where the text of a colon-expanded code starts (data bytes before it), or -1
// for codes whose texts are not expanded.
int edit_colon_text_offset(int code);

// ---- Changing --------------------------------------------------------------------

// Builds the record {length, code, [sub-code], data} (length 0: data is a text
// stored with its zero byte) and splices it into the list: n 0 or below
// replaces every matching record, n above 0 only the n-th match. Null data
// removes without storing. The new record takes the place of the first removed
// one; when none was removed it goes after the first run of matching records,
// else after the last run of records of the code that a record of another code
// follows, else at the end. 0, EDIT_E_MEMORY (reported; the old list kept) or
// EDIT_E_TOO_LONG (a record above 255 bytes; nothing changed).
int edit_put_at(ExtRecord** chain, int code, int sub_code, int n, const void* data, int length);
inline int edit_put(ExtRecord** chain, int code, const void* data, int length) {
    return edit_put_at(chain, code, -1, 0, data, length);
}
inline int edit_put_nth(ExtRecord** chain, int code, int n, const void* data, int length) {
    return edit_put_at(chain, code, -1, n, data, length);
}
inline int edit_put_str(ExtRecord** chain, int code, const char* text) {
    return edit_put_at(chain, code, -1, 0, text, 0);
}
int edit_put_sub(ScreenObject* object, int code, int sub_code, const void* data, int length);
// Replaces every record of the code and sub-code by the leading run of the
// given records (a bare list) that have that code and sub-code.
int edit_put_sub_run(ExtRecord** chain, int code, int sub_code, const uint8_t* records);
// The family of a code (2: 2 and 3; 9: 9 and 23; 20: 20 and 24; 40: 40, 53 and
// 54; 45: 45 and 46; any other code a family of its own) is replaced as a whole
// by the leading run of the given records that belong to it, at the end of the
// list. 0 or EDIT_E_MEMORY.
int edit_put_family(ExtRecord** chain, int code, const uint8_t* records);
// Keeps every record whose code is not the leader, the companion or (for the
// leader 40) 54, then appends the leading run of records of the leader or the
// companion (for 40 only 40), then the leading run of more (may be null) whose
// codes are any of the three. 0 or EDIT_E_MEMORY.
int edit_replace_family(ExtRecord** chain, int leader, const uint8_t* records, int companion,
                        const uint8_t* more);

// ---- By field number and screen ----------------------------------------------------

// edit_find on the widget of a field number of the current screen (or of the
// given screen, made current for the call); null when there is none.
const uint8_t* edit_get_fldnum(int field_number, int code);
const uint8_t* edit_get_fldnum_on(ScreenRecord* screen, int field_number, int code);
// edit_put_family on the widget of a field number of the current screen; a
// field number that names nothing changes nothing and gives 0.
int edit_put_fldnum(int field_number, int code, const uint8_t* records);
// On the current screen itself: null and 0 without one.
const uint8_t* edit_get_screen(int code);
int edit_put_screen(int code, const uint8_t* records);

// ---- By item reference and name ----------------------------------------------------------

struct ItemRef;
// The address of the extension chain of the widget (element and occurrence
// references) or selection group (group references) a reference points to;
// null for other references.
ExtRecord** edit_chain_of_ref(const ItemRef* ref);
// edit_find on what a reference (or reference text, on the current screen or
// a given one made current for the call) names; null when it names no widget
// or group.
const uint8_t* edit_get_item(const ItemRef* ref, int code);
const uint8_t* edit_get_name(const char* reference, int code);
const uint8_t* edit_get_name_on(ScreenRecord* screen, const char* reference, int code);
// edit_put_family on what a reference names: 0, -1 for a reference that is
// neither a widget nor a group, or the error of edit_put_family; a reference
// text that does not resolve changes nothing and gives 0. A new name (code 1)
// of a widget rebuilds the screen's field-name index and drops the widget's
// local-data-block link; a new status text (code 6) redraws the status line.
int edit_put_item(const ItemRef* ref, int code, const uint8_t* records);
int edit_put_name(const char* reference, int code, const uint8_t* records);

// ---- Widget attributes -------------------------------------------------------------------

// The position of the mnemonic character in a widget's text: -2 without record
// 56; else (after leading blanks for push and toggle buttons) the offset of
// the record's first data byte, then further blanks; -1 when that lies beyond
// the widget's data length.
int edit_mnemonic_index(const ElementRecord* element, const char* text);
// The first data byte of record 97, or a blank.
int edit_password_char(const ElementRecord* element);

// ---- Add-in records ------------------------------------------------------------------

// Appends a record after the matching ones; -2 for a null or empty text.
int addin_put(ScreenObject* object, int code, int sub_code, const char* text, int length);
// Appends a text to the '<' list of that number.
int addin_put_lt(ScreenObject* object, int list, const char* text);
// The text of the (n+1)-th record of a '<' list, null beyond its end.
const char* addin_get_lt(ExtRecord* head, int list, int n);
// Numbers below 128: the text of the '>' record, null when absent. 128..159:
// the flag block (null when absent), with the flag's value (0 or 1) in *flag.
const uint8_t* addin_attr_get(ExtRecord* head, int number, int* flag);
const char* addin_attr_text(ScreenObject* object, int number);
int addin_attr_flag(ScreenObject* object, int flag_number);
// Below 128: stores the text (a null or empty text removes the record; an
// unchanged text changes nothing; a numeric attribute's first locale decimal
// point is stored as '.'). 128..159: sets or clears the flag, removing the
// block when it becomes all zero. 0, or the error of edit_put_sub.
int addin_attr_set(ScreenObject* object, int number, int value, const char* text);
// The same with the locale's decimal point given (the one in use otherwise).
int addin_attr_set_decimal(ScreenObject* object, int number, int value, const char* text, char decimal);
// Object-walk callback that clears the add-in geometry attributes of the
// object's kind; always 0.
int addin_reset_cb(int kind, void* object, void* datum);
// Clears the add-in geometry of the screen and every object of it when the
// screen is in the add-in layout mode (SCR_LAYOUT_ADDIN); the screen reader
// does it after reading and the screen writer before writing.
void addin_layout_reset(ScreenRecord* screen);
