// Report component objects: the structure of a report (reports, formats,
// details and instances, groups, statements, parameters) kept inside a report
// screen, and its stored form.
//
// A report screen holds its tree in its report extension (extension record 17):
// the top level is the sibling list of the reports; a separate inclusion list
// of type-6 objects names other report screens. The tree is stored in the
// screen's attribute list as a run of code-61 records, each {length L, 61,
// L - 3 bytes of the stream, 0}; every record but the last carries 252 bytes.
// The stream is a sequence of records with a 10-byte big-endian head:
//
//   offset  width  field
//   0       2      record kind
//   2       2      value (signed)
//   4       4      flags, member id or attribute code
//   8       2      data length n (texts: with their terminating zero)
//   10      n      data
//
//   kind  record                        value                 32-bit field
//   1     report                        0                     flags
//   2     parameter or inclusion        0                     flags
//   3     format                        0 new, 1 none, 2 new  flags
//                                       keeping the shared
//                                       groups, 3 as 2 with
//                                       the page lists copied
//   4     group of the current detail   0                     flags
//   5     detail or instance            detail kind           flags
//   6     statement-list selector       0 page header, 1 page footer, 2 group
//                                       header, 3 group footer
//   7     statement                     statement kind        flags
//   8     member value                  integer value         member id
//   9     attribute run of the last     data length           attribute code
//         object made
//   10    group shared by the details   0                     flags
//         of the current format
//
// Object records carry the name as data. Member ids are index << 16 | class
// << 8 | type (class 0 string, 1 integer, 2 flag bit). The writer puts the
// inclusion list first, then the tree in pre-order; each object is followed by
// its member records and the 13 attribute runs of kRwAttrCodes.
//
// Objects are allocated zero-filled through the runtime allocator; a tree is
// owned by its screen's report extension. One thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "props/objhdr.h"

struct ScreenRecord;

// Component types.
enum RwType : uint16_t {
    RW_REPORT = 1,
    RW_FORMAT = 2,
    RW_DETAIL = 3,
    RW_GROUP = 4,
    RW_STATEMENT = 5,
    RW_PARAMETER = 6,
};

// Member classes of a member id.
constexpr int RW_CLASS_STRING = 0;
constexpr int RW_CLASS_INT = 1;
constexpr int RW_CLASS_FLAG = 2;

constexpr int32_t rw_member(int index, int cls, int type) { return index << 16 | cls << 8 | type; }

// Members the report writer itself reads.
constexpr int32_t RW_DETAIL_KIND = rw_member(0, RW_CLASS_INT, RW_DETAIL);      // 4 detail, 5 instance
constexpr int32_t RW_DETAIL_SOURCE = rw_member(1, RW_CLASS_INT, RW_DETAIL);    // 15, 16, 17, 27, 31
constexpr int32_t RW_DETAIL_TEXT = rw_member(0, RW_CLASS_STRING, RW_DETAIL);
constexpr int32_t RW_GROUP_FIELD = rw_member(0, RW_CLASS_STRING, RW_GROUP);
constexpr int32_t RW_STMT_KIND = rw_member(0, RW_CLASS_INT, RW_STATEMENT);     // 20, 21, 22, 23, 26
constexpr int32_t RW_STMT_PLACE = rw_member(2, RW_CLASS_INT, RW_STATEMENT);    // 0 body .. 4 group footer
constexpr int32_t RW_STMT_TEXT = rw_member(0, RW_CLASS_STRING, RW_STATEMENT);
constexpr int32_t RW_STMT_HAS_COLON = rw_member(17, RW_CLASS_FLAG, RW_STATEMENT);

constexpr int32_t RW_DETAIL_STATE = rw_member(1, RW_CLASS_STRING, RW_DETAIL);     // bundle name of a Receive source
constexpr int32_t RW_DETAIL_PREBREAK = rw_member(2, RW_CLASS_STRING, RW_DETAIL);  // calls before each row, ";"-separated
constexpr int32_t RW_DETAIL_NEW_PAGE = rw_member(0, RW_CLASS_FLAG, RW_DETAIL);
constexpr int32_t RW_DETAIL_NO_CURSOR = rw_member(1, RW_CLASS_FLAG, RW_DETAIL);
constexpr int32_t RW_FORMAT_ORIENTATION = rw_member(1, RW_CLASS_INT, RW_FORMAT);
constexpr int32_t RW_FORMAT_DUPLEX = rw_member(2, RW_CLASS_INT, RW_FORMAT);
constexpr int32_t RW_FORMAT_PAPER = rw_member(4, RW_CLASS_STRING, RW_FORMAT);
constexpr int32_t RW_FORMAT_FLOATING_FOOTER = rw_member(0, RW_CLASS_FLAG, RW_FORMAT);
constexpr int32_t RW_GROUP_BREAK_PROPERTY = rw_member(0, RW_CLASS_INT, RW_GROUP);
constexpr int32_t RW_GROUP_SPACE = rw_member(1, RW_CLASS_STRING, RW_GROUP);       // single-row footer space
constexpr int32_t RW_STMT_INDENT = rw_member(1, RW_CLASS_STRING, RW_STATEMENT);
constexpr int32_t RW_STMT_RESERVE = rw_member(2, RW_CLASS_STRING, RW_STATEMENT);   // subreport height limit
constexpr int32_t RW_STMT_JUSTIFICATION = rw_member(1, RW_CLASS_INT, RW_STATEMENT);
constexpr int32_t RW_STMT_SHRINK = rw_member(11, RW_CLASS_FLAG, RW_STATEMENT);
constexpr int32_t RW_STMT_CALLER_LAYOUT = rw_member(13, RW_CLASS_FLAG, RW_STATEMENT);
constexpr int32_t RW_STMT_CALLER_GROUPS = rw_member(14, RW_CLASS_FLAG, RW_STATEMENT);
constexpr int32_t RW_STMT_KEEP = rw_member(16, RW_CLASS_FLAG, RW_STATEMENT);

constexpr int RW_DETAIL_DETAIL = 4;
constexpr int RW_DETAIL_INSTANCE = 5;

// Statement kinds.
enum RwStatementKind : int {
    RW_STMT_PRINT = 20,
    RW_STMT_SUBREPORT = 21,
    RW_STMT_CALL_ZEL = 22,
    RW_STMT_CALL_FUNCTION = 23,
    RW_STMT_END_PAGE = 26,
};

// Group flags.
enum RwGroupFlag : int {
    RW_GROUP_NEW_PAGE = 0,
    RW_GROUP_KEEP = 5,
    RW_GROUP_REPEATS = 6,
    RW_GROUP_RUNNING = 7,
    RW_GROUP_SINGLE_ROW = 8,
};

// Placements of statements.
enum RwPlace { RW_PLACE_BODY, RW_PLACE_PAGE_HEADER, RW_PLACE_PAGE_FOOTER, RW_PLACE_GROUP_HEADER, RW_PLACE_GROUP_FOOTER };

// The attribute codes stored with every object, in this order.
constexpr int kRwAttrCodes[] = {59, 58, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82};

// The attribute code of the stored tree in a screen's attribute list.
constexpr int RW_TREE_CODE = 61;
// Stream bytes carried by a full code-61 record.
constexpr size_t RW_TREE_CHUNK = 252;

// A component object; header.kind is OBJ_KIND_REPORT, header.ext its
// attribute list, header.owner its report screen.
struct RwObject {
    ScreenObject header;
    uint16_t type;
    uint16_t record_size;
    char* name;
    RwObject* next;
    int string_count;
    char** strings;
    int int_count;
    int32_t* ints;
    uint32_t flags;
    // Child lists by type: Report {formats, parameters}, Format {page header,
    // page footer, body}, Detail {statements, groups}, Group {-, header,
    // footer}.
    RwObject* list[3];
    // Run-time links, never owned: a group's outer group (the detail for its
    // first group), a format's first detail.
    RwObject* back;
    RwObject* first_detail;
};

struct RwGraphEntry;

// The screen's report extension (record 17 of a screen).
struct RwScreenExt {
    ExtRecord ext;
    RwObject* root;
    RwObject* inclusions;
    int unit;            // 0 inches, 1 millimetres
    int cell_width;      // twips
    int cell_height;
    int open_flags;      // of the report form being opened
    RwGraphEntry* graphs;  // pictures loaded for the report form (report/rwpicture.h)
    double horizontal_factor;  // display pixels per twip, from the GUI hook (0 until asked)
    double vertical_factor;
    int needs_normalise;  // positions are normalised once when it opens
};

// ---- Objects ----------------------------------------------------------------------

// A zero-filled object of the type with its member arrays; null for a type
// outside 1..6 or when memory runs out.
RwObject* rw_cobj_new(int type);
// Frees one object (not its children or siblings).
void rw_cobj_free(RwObject* object);
// Replaces the name (a copy; null clears). 0, or 1 when memory runs out.
int rw_cobj_set_name(RwObject* object, const char* name);
int rw_cobj_set_string(RwObject* object, int32_t member, const char* text);
int rw_cobj_set_int(RwObject* object, int32_t member, int32_t value);
const char* rw_cobj_get_string(const RwObject* object, int32_t member);
int32_t rw_cobj_get_int(const RwObject* object, int32_t member);
int rw_cobj_copy_members(const RwObject* source, RwObject* target, int32_t member);

// ---- Trees ------------------------------------------------------------------------

// Frees every object of the list with its children.
void rw_tree_free(RwObject* list);
// Deep copy of first, its children and (with siblings) its later siblings;
// null when memory runs out or first is null.
RwObject* rw_tree_copy(const RwObject* first, bool siblings = true);
// Links the list after object (the object's old followers after the list's end).
void rw_tree_insert_after(RwObject* object, RwObject* list);
// Unlinks the object from its parent's list in the screen's tree (a following
// group takes over its back link) and frees it with its children. 0, or -1
// when the object is not in its screen's tree.
int rw_tree_remove(RwObject* object);
// Walk phases.
enum RwPhase { RW_LEAVE = 0, RW_ENTER = 1, RW_GROUP_HEADER = 2, RW_GROUP_FOOTER = 3, RW_PAGE_HEADER = 4, RW_PAGE_FOOTER = 5 };
using RwVisitFn = int (*)(RwObject* object, int phase, void* datum);
// Enter, child lists, later siblings, leave; the first non-zero visit result.
int rw_tree_walk(RwObject* list, RwVisitFn visit, void* datum);

// ---- Trees of screens -------------------------------------------------------------

// The report extension of a screen, or null.
RwScreenExt* rw_screen_ext(ScreenRecord* screen);
// The extension, made when missing; null when memory runs out.
RwScreenExt* rw_screen_ext_make(ScreenRecord* screen);
RwObject* rw_tree_root(ScreenRecord* screen);
// The address of the graph list, null without a report extension.
RwGraphEntry** rw_screen_graph_list(ScreenRecord* screen);
// Rebuilds the tree from the screen's code-61 records and attaches it. 0, 1
// when the screen holds no tree (nothing attached), -1 when the stream is
// damaged (nothing attached, nothing left allocated).
int rw_tree_read(ScreenRecord* screen);
// Stores the inclusion list and root as code-61 records and makes root the
// tree. 0, or -1 when memory runs out (nothing changed).
int rw_tree_write(ScreenRecord* screen, RwObject* root);
// Frees the tree, inclusion and graph lists, detaches the extension and
// removes the code-61 records.
void rw_screen_release(ScreenRecord* screen);
// Bit 23 of the screen flags (null: the current screen).
int rw_screen_compat_get(ScreenRecord* screen);
int rw_screen_compat_set(ScreenRecord* screen, int value);

// ---- The stored form ---------------------------------------------------------------

// The stream of the inclusion list and tree (no framing).
std::vector<uint8_t> rw_stream_build(const RwObject* inclusions, const RwObject* root);
// The code-61 records of a stream as the writer lays them out, with the
// closing bytes 2, 0, 0.
std::vector<uint8_t> rw_stream_frame(const std::vector<uint8_t>& stream);
// Builds the inclusion list and tree of a stream. 0 (both may be null), or -1
// for a damaged stream (nothing left allocated). error, when given, receives
// what was wrong.
int rw_stream_read(const uint8_t* data, size_t size, RwObject** inclusions, RwObject** root,
                   std::string* error = nullptr);
