// Zel modules: the compiled formats and the module manager.
//
// A module comes from a compiled module (object type 11, a disk file or a
// library member), from a Zel source file found along the search path, or from
// the Zel text in an object's attribute list, which may carry a compact
// compiled form beside its source lines. The module manager finds the
// procedure a call names (the calling module, the current screen's module, the
// public modules, the modules loaded by name, else loading the module named
// like the call), processes includes, and keeps the lists of loaded, public
// and attached modules.
//
// Compiled module file (object type 11, default extension "zel"): the
// object-file framing of kvrecord.h, then
//   type 10  subtype result kind (0, 2, 8), count non-zero when a header
//            follows; body the header text, whose last byte stands for its
//            terminator. Starts a procedure (count 0: the unnamed one).
//   type 20  subtype 0, count the statements in the record; body the
//            statements of the procedure last started, each five compact
//            numbers {type, line, offset of the last colon, colon count, text
//            length L}, then L bytes of text and one zero byte.
//   type 30  a debug record: reading stops here, debug kind 1.
//   type 255 the end.
//   Records of other types are skipped by their length.
//
// Compact number: a first byte below 128 is the value; a first byte with the
// high bit set starts a two-byte value (first & 0x7f) * 256 + second.
//
// Compact compiled form in an attribute list (records {length of the record,
// code, data}, a zero length byte ends the list): the source lines are records
// of code 40, one line each with a terminating zero byte (a trailing backslash
// continues the line and is not part of the text). The compiled form starts at
// the first record of code 53 after them and runs over the records of codes 53
// and 54 that follow one another:
//   53 ('5') starts a procedure: with a record length above 2, three compact
//      numbers N, L, O: the header is L characters from offset O of source
//      line N on (running into the following lines); the first non-blank
//      character of line N gives the result kind ('D' double, 'S' string, 'P'
//      integer, any case; a line of only a backslash passes the choice on).
//      Length 2 starts the unnamed procedure.
//   54 ('6') holds statements: six compact numbers each {type, line, last
//      colon, colon count, text length, text offset}, the text taken from
//      the source like a header.
// Lines are referenced in non-decreasing order.
//
// Every reader checks each length and number against the record or the text
// it lies in: a damaged module is refused with an error, never read out of
// bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "zel/zelrec.h"

struct KvFile;
struct ZelCallSite;
struct ZelLineReader;

// ---- Formats ----------------------------------------------------------------------

// Record types of a compiled module.
constexpr int ZEL_REC_PROCEDURE = 10;
constexpr int ZEL_REC_STATEMENTS = 20;
constexpr int ZEL_REC_DEBUG = 30;

// Attribute codes of an object's Zel text.
constexpr int ZEL_ATTR_SOURCE = 40;
constexpr int ZEL_ATTR_PROCEDURE = 53;   // '5'
constexpr int ZEL_ATTR_STATEMENTS = 54;  // '6'

// Largest compact number.
constexpr int ZEL_COMPACT_MAX = 32767;
// Bytes a compact number takes.
constexpr size_t zel_compact_size(int value) { return value < 128 ? 1 : 2; }

// Reads the compact number at data[*position], within size bytes, and moves
// the position past it. -1 (position unchanged) when it runs past size.
int zel_compact_read(const uint8_t* data, size_t size, size_t* position);
// Writes value (0 to ZEL_COMPACT_MAX) into out and returns the bytes written;
// 0 for a value outside the range.
size_t zel_compact_write(uint8_t* out, int value);

// ---- Module manager ---------------------------------------------------------------

// Longest call name kept.
constexpr size_t ZEL_CALL_NAME_MAX = 260;
// Deepest module reading that may still include further modules.
constexpr int ZEL_INCLUDE_DEPTH_MAX = 8;

// Load flags.
constexpr int ZEL_LOAD_QUIET = 1;  // load errors are returned without being shown

// What a frame push takes from the module search.
struct ZelCallSetup {
    int kind;                     // ZEL_FRAME_...
    ZelProcedure* procedures;     // the procedure list the call runs in
    ZelProcedure* procedure;      // the procedure found
    ZelStatement* statement;      // its first statement
    ZelModuleScope* scope;        // the module scope in effect (screen and public modules)
    ZelModule* module;            // the loaded or public module entry, or null
    ZelModule* attached;          // the attached module entry, or null
    const char* context_name;     // the name error reports show; copied by the push
};

struct ZelModuleManager {
    char call_name[ZEL_CALL_NAME_MAX + 1];  // the name parsed from the call text
    const char* rest;                       // the call text after the name
    ZelCallSetup setup;
    int load_depth;            // module readers active
    int include_line;          // line of the last statement read at depth 1
    int includes_active;       // include processing in progress
    int installed_call;        // a call on behalf of an installed function is in progress
    ZelModule* loaded;         // sm_zelload
    ZelModule* publics;        // sm_zelpublic
    ZelModule* attached;       // screen modules
};

// The module manager's state.
ZelModuleManager& zel_mm();

// Parses the procedure or module name at the start of a call text into the
// call name: blanks are skipped; a name that begins with a double quote,
// quote or grave accent runs to the same quote, others end at white space,
// '(' or the end; the first ZEL_CALL_NAME_MAX characters are kept. Returns the
// text after the name (at the '(' or after the blank or quote that ended it,
// blanks skipped); null after reporting 32870 for an empty or null text.
const char* zel_name_parse(const char* call_text);

// Finds the procedure a call text names and leaves the call set-up for
// zel_frame_push: in the calling frame's module, in the current screen's
// module, in the public modules, as a module loaded by name, else by loading
// the module named like the call. 0, 32878 when the name cannot be parsed, or
// the loader's error.
int zel_module_find(const char* call_text, int load_flags, int plain_report);
// zel_module_find for a call site's plain procedure name (no arguments, no
// blanks, no quotes): the set-up the site noted when it still holds (see
// zel/callsite.h), else the search, whose answer the site then notes.
int zel_module_find_at(ZelCallSite* site, const char* name, int load_flags);

// Loads the module named by the call name: a compiled module (file or library
// member), else a source file along the search path. On success the set-up
// holds the new list (kind ZEL_FRAME_LOADED, the first procedure current) and
// *debug_kind (when not null) the loader's debug kind. 0 or a message number.
int zel_module_load(int load_flags, int plain_report, int* debug_kind);

// The three readers. Each returns 0 or an error and, on success, leaves the
// new procedure list as the set-up's current list (the caller takes it).
// A compiled module file positioned at its start.
int zel_module_read_compiled(KvFile* file, int* debug_kind);
// The attribute records of an object's Zel text from its first source record:
// size bytes from records (the list's end, its zero byte, may lie before).
int zel_module_read_embedded(const uint8_t* records, size_t size);
// Source text through a line reader; a compile error is shown (message 32880)
// and gives 32909.
int zel_module_compile_text(const ZelLineReader& reader);

// Frees the set-up's current procedure list.
void zel_proclist_free();

// Attaches a screen module: a new scope over procedures and a held entry at
// the front of the attached list. Null when memory runs out (the procedures
// stay the caller's).
ZelModule* zel_module_attach(ZelProcedure* procedures);
// Drops the hold on an entry of any list: clears the held bit and, when no
// frame runs in the module, removes and frees it.
void zel_module_release(ZelModule* module);
// Removes an entry from whichever list holds it and frees it with its
// procedures or scope.
void zel_module_discard(ZelModule* module);
// The entry of a list whose name equals name exactly, or null.
ZelModule* zel_module_by_name(ZelModule* list, const char* name);

// sm_zelpublic: loads each module of the list as a public module and runs its
// unnamed procedure once. 0, or -1 when any module failed.
int zel_modules_public(const char* names);

// ---- Messages -------------------------------------------------------------------

// One argument of zel_msg_format.
struct ZelFormatArg {
    ZelFormatArg(const char* t) : text(t != nullptr ? t : "") {}
    ZelFormatArg(int n) : is_number(true), number(n) {}
    bool is_number = false;
    long number = 0;
    const char* text = "";
};

// Formats the text of message msgno with args when its conversions are
// exactly theirs in order (%s a text, %d a number; flags, width and precision
// allowed; "%%" gives '%' and "%N", the displayed line break, is kept);
// otherwise, and for a message without text, with fallback, a format of the
// caller's own.
std::string zel_msg_format(int msgno, const char* fallback, std::initializer_list<ZelFormatArg> args);
