// Zel records: loaded code and running calls.
//
// A module that the runtime holds has a ZelModule entry in one of three lists
// (modules loaded by sm_zelload, public modules, modules attached to screens).
// Its code is a list of ZelProcedures, each a list of compiled ZelStatements;
// public and attached modules keep their procedures in a ZelModuleScope
// together with their module variables. Every Zel procedure call in progress
// has a ZelFrame; zel_current_frame is the innermost, and each frame points to
// the one it interrupted.
//
// All records come from the runtime allocator and are chained through a next
// pointer as their first field. Texts are zero-terminated; a text that the
// record holds "inline" lies in the same block right after the record, so one
// sm_ffree releases both.
//
// One thread: the current frame and the module manager's lists are single
// global state, saved and restored around nested calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screens/itemref.h"

struct ZelBlock;   // an open control block of the executor
struct ZelCode;    // a procedure's statements as the executor's code array
struct CalcCompiled;  // a statement's expression compiled by the calculator
struct ZelParameterList;  // a procedure header's parameter names, read once (zel/zelvars.h)
struct ZelNumeric;  // a numeric procedure's program (zel/zelnumeric.h)

// ---- Statement types ----------------------------------------------------------

// The number of a compiled statement, stored in ZelStatement::type and in
// compiled modules; the executor's handler table is indexed by it.
enum ZelStatementType : int {
    ZS_FOR = 1,
    ZS_WHILE = 2,
    ZS_STEP = 3,
    ZS_BREAK = 4,
    ZS_NEXT = 5,
    ZS_IF = 6,
    ZS_ELSE = 7,
    ZS_ELSE_IF = 8,
    ZS_SYSTEM = 9,
    ZS_ATCH = 10,
    ZS_CALL = 11,
    ZS_ZEL = 12,
    ZS_LOAD = 13,
    ZS_UNLOAD = 14,
    ZS_CAT = 15,
    ZS_MATH = 16,
    ZS_RETURN = 17,
    ZS_PARMS = 18,
    ZS_RETVAR = 19,
    ZS_VARS = 20,
    ZS_MSG = 21,  // never stored: a msg statement takes its subcommand's type
    ZS_MSG_D_MSG = 22,
    ZS_MSG_EMSG = 23,
    ZS_MSG_ERR_RESET = 24,
    ZS_MSG_QUERY = 25,
    ZS_MSG_QUI_MSG = 26,
    ZS_MSG_QUIET = 27,
    ZS_MSG_SETBKSTAT = 28,
    ZS_SQL = 29,
    ZS_DBMS = 30,
    ZS_BLOCK_OPEN = 31,
    ZS_BLOCK_CLOSE = 32,
    ZS_LENGTH = 33,
    ZS_FLUSH = 34,
    ZS_PUBLIC = 35,
    ZS_BLOCK_EMPTY = 36,
    ZS_RWRUN = 37,
    ZS_SHELL = 38,
    ZS_GLOBAL = 39,
    ZS_INCLUDE = 40,
    ZS_TPI = 43,
    ZS_RUNREPORT = 44,
    ZS_PARMS_DEREF = 45,
    ZS_SEND = 46,
    ZS_RECEIVE = 47,
    ZS_BROADCAST = 50,
    ZS_SERVICE_CALL = 51,
    ZS_CLIENT_EXIT = 52,
    ZS_CLIENT_INIT = 53,
    ZS_SERVICE_FORWARD = 54,
    ZS_NOTIFY = 55,
    ZS_SERVICE_RETURN = 56,
    ZS_POST = 57,
    ZS_SUBSCRIBE = 58,
    ZS_UNSUBSCRIBE = 59,
    ZS_ENQUEUE = 60,
    ZS_DEQUEUE = 61,
    ZS_ADVERTISE = 62,
    ZS_UNADVERTISE = 63,
    ZS_XIF_CHECK = 64,
    ZS_XIF_READ = 65,
    ZS_LOG = 66,
    ZS_SERVICE_CANCEL = 67,
    ZS_UNLOAD_DATA = 68,
    ZS_WAIT = 69,
    ZS_XA_BEGIN = 70,
    ZS_XA_COMMIT = 71,
    ZS_XA_END = 72,
    ZS_XA_ROLLBACK = 73,
    ZS_RECEIVE_ARGS = 74,
    ZS_RETURN_ARGS = 75,
    ZS_RAISE_EXCEPTION = 76,
    // Procedure headers: never stored.
    ZS_HEADER_PROC = -1,
    ZS_HEADER_STRING = -2,
    ZS_HEADER_DOUBLE = -3,
};

// The range of types a stored statement may carry.
constexpr int ZS_FIRST = 1;
constexpr int ZS_LAST = 76;

// ---- Procedures and statements -------------------------------------------------

// Result kinds (low byte of ZelProcedure::flags).
constexpr int ZEL_RESULT_INT = 0;
constexpr int ZEL_RESULT_FIELD_TEXT = 1;  // treated like a string
constexpr int ZEL_RESULT_DOUBLE = 2;
constexpr int ZEL_RESULT_STRING = 8;
constexpr int ZEL_PROC_RESULT_MASK = 0xff;
// The procedure declares parameters.
constexpr int ZEL_PROC_PARAMETERS = 0x800;
// The procedure came by include from a compiled module that held a debug record.
constexpr int ZEL_PROC_DEBUG_INCLUDE = 0x1000;

// Longest procedure name.
constexpr size_t ZEL_PROC_NAME_MAX = 259;

// One compiled statement.
struct ZelStatement {
    ZelStatement* next;
    int16_t type;          // ZelStatementType
    uint16_t line;         // source line on which the statement begins
    uint16_t last_colon;   // offset of the last ':' in text, 0 when there is none
    uint16_t colons;       // number of ':' in text
    char* text;            // inline: the text after the keyword
    CalcCompiled* compiled;  // owned: the text's compiled expression, made on first run; null before
    ZelParameterList* parameters;  // owned: a header's parameter or a vars statement's names, read once; null before
};

struct ZelProcedure {
    ZelProcedure* next;
    ZelStatement* statements;  // null for an empty procedure
    char* header;              // owned: "name" or "name(params)"; null for the unnamed procedure
    char* source_module;       // owned: the module an include brought it from, else null
    int flags;                 // result kind | ZEL_PROC_...
    // The statements as one code array (zel/zelexec.cpp), made on the
    // procedure's first run: code_state 0 before, 1 with code, -1 when the
    // statements' blocks do not fit together and they run one by one.
    ZelCode* code;
    int code_state;
    // The procedure as a numeric program (zel/zelnumeric.h), made when a
    // numeric run first reaches it: numeric_state 0 before, 1 with one, -1
    // when the procedure is not numeric.
    ZelNumeric* numeric;
    int numeric_state;
};

// ---- Variables ----------------------------------------------------------------

// Size of a presence bitmap of a local or module variable table.
constexpr size_t ZEL_BITMAP_SIZE = 32;

struct ZelVariable {
    ZelVariable* next;      // variables with equal hash lie next to each other
    int occurrences;        // at least 1
    int size;               // bytes per occurrence, 1-255
    char* data;             // owned: occurrences * size bytes
    int scope_flags;
    int hash;               // zel_name_hash of the name, 0-4095
    char* name;             // inline
    // The number the first occurrence's text reads as, kept beside it while
    // that text is still number_text (number_length bytes; 0 for none). Any
    // writer may change the text, so a reader compares it before use.
    // The text may be the digits of a whole number or the fifteen significant
    // digits of another (calc_real_text), so it has room for the longest.
    double number;
    uint8_t number_length;
    char number_text[24];
    // The first occurrence's text is not written yet: it is the digits of
    // number (a whole number below 1e15, the digits with a zero byte after
    // them when they are shorter than the size), written by
    // zel_var_text_make when a reader or writer of the bytes comes. Set only
    // for a frame's own locals (see zel_var_put_number).
    bool text_pending;
    // The same for a number that is not whole: the first occurrence's text
    // is the fifteen significant digits of pending_real as calc_real_text
    // wrote them when it was stored (pending_length bytes, which
    // calc_real_text_now writes), not written yet; number is what they read
    // as. Set only for a frame's own locals (see zel_var_put_real_number).
    bool real_pending;
    uint8_t pending_length;
    double pending_real;
    bool frame_local;       // one of the locals of the frame that declared it
    // A reader or writer of the bytes came (zel_var_text_make, which every
    // one of them calls first, ran): until then the bytes are all zero, as
    // the record was made.
    bool bytes_touched;
    // The first occurrence's text as zel_var_text reads it, kept beside it by
    // zel_var_text_kept while text_kept is set: text_length bytes from the
    // start, and whether they read as no number (text_kind 1), as a number (2)
    // or that is not known yet (0). Every store of the bytes, every reference
    // to them handed out and every write through one clears text_kept.
    bool text_kept;
    uint8_t text_kind;
    uint8_t text_length;
    // One of a frame's value slots (ZelFrame::slots): the record and its
    // data lie in the frame, which keeps them (zel_varlist_free leaves it).
    bool in_frame;
};

// ---- Modules ------------------------------------------------------------------

// The procedures and module variables of a public or attached module.
struct ZelModuleScope {
    ZelProcedure* procedures;
    uint8_t variable_bitmap[ZEL_BITMAP_SIZE];
    ZelVariable* variables;
};

// Bits of ZelModule::use_count.
constexpr uint16_t ZEL_MODULE_HELD = 0x8000;       // loaded, public or attached explicitly
constexpr uint16_t ZEL_MODULE_FRAME_MASK = 0x7fff; // frames running in the module

// Debug kinds returned by the loaders.
constexpr int ZEL_DEBUG_KIND_NORMAL = 2;
constexpr int ZEL_DEBUG_KIND_DEBUG = 1;  // the compiled module held a debug record

// One entry per module held by name or attached to a screen.
struct ZelModule {
    ZelModule* next;
    union {
        ZelProcedure* procedures;  // a module loaded by sm_zelload
        ZelModuleScope* scope;     // a public or attached module
    } body;
    uint16_t use_count;  // frame count | ZEL_MODULE_HELD; freed when it falls to 0
    int debug_kind;
    char* name;          // inline; empty for an attached module
};

// ---- Frames -------------------------------------------------------------------

// ZelFrame::kind bits: how the procedure was found.
constexpr int ZEL_FRAME_CALLER = 0;         // in the module of the calling frame
constexpr int ZEL_FRAME_OWN_MODULE = 0x01;  // loaded for this call; owns its module table
constexpr int ZEL_FRAME_SCREEN = 0x02;      // the current screen's module
constexpr int ZEL_FRAME_KEEP = 0x04;        // the module stays when the frame ends
constexpr int ZEL_FRAME_PUBLIC = 0x08;      // a public module
constexpr int ZEL_FRAME_OUTSIDE = 0x10;     // an installed function called from here runs
// The kinds as the module search sets them.
constexpr int ZEL_FRAME_LOADED = ZEL_FRAME_OWN_MODULE;                                 // 1
constexpr int ZEL_FRAME_SCREEN_OPEN = ZEL_FRAME_OWN_MODULE | ZEL_FRAME_SCREEN;         // 3
constexpr int ZEL_FRAME_HELD = ZEL_FRAME_OWN_MODULE | ZEL_FRAME_KEEP;                  // 5
constexpr int ZEL_FRAME_PUBLIC_OPEN = ZEL_FRAME_OWN_MODULE | ZEL_FRAME_PUBLIC;         // 9

// Reason flags of a call that supplies none.
constexpr uint8_t ZEL_REASON_DEFAULT = 4;
// Kind of a return-code target that names nothing.
constexpr uint8_t ZEL_NO_TARGET = 127;

// Value slots and declared places a frame holds in itself (see
// ZelFrame::places); a procedure that lays out more takes a block of them.
constexpr int ZEL_FRAME_DECLARED_MAX = 8;
// The most value slots and declared places a frame takes (their counts' range).
constexpr size_t ZEL_FRAME_PLACES_MAX = UINT16_MAX;
// Room for a variable's name (at most 31 characters and its zero byte) in
// every variable record.
constexpr size_t ZEL_VARIABLE_NAME_ROOM = 32;

// A value slot of a frame: the record of one of its procedure's parameters,
// with room for its name and its 255 bytes, kept in the frame itself (see
// ZelFrame::slots). The bytes are all zero while the record's
// bytes_touched is false, also from one call to the next in a pooled frame.
struct ZelFrameSlot {
    ZelVariable variable;
    char name[ZEL_VARIABLE_NAME_ROOM];
    char bytes[256];
};
// The first arguments of a call whose numbers a frame can keep.
constexpr int ZEL_FRAME_NUMBERED_MAX = 8;

struct ZelFrame {
    ZelFrame* previous;
    uint16_t context_field;       // field or widget number of the call's context, 0 for none
    uint16_t context_occurrence;
    uint8_t reason_flags;
    uint8_t kind;                 // ZEL_FRAME_...
    ZelProcedure* procedures;     // the procedures of the module the call runs in
    ZelProcedure* procedure;      // the current procedure
    ZelStatement* statement;      // the statement to run next; null when the procedure ended
    char** arguments;             // owned: argument_count pointers, then the texts
    uint32_t argument_room;       // bytes of the arguments block (kept for reuse while the frame is)
    uint16_t argument_count;
    // Bit k (k < ZEL_FRAME_NUMBERED_MAX) set: argument k is the digits of
    // argument_numbers[k], so that storing it keeps the number without
    // reading the digits again. Cleared whenever the arguments are set.
    uint8_t argument_numbered;
    // The arguments are numbers alone (every one numbered) whose texts are
    // not written yet: zel_frame_argument_texts writes them into the block
    // of arguments when a reader of the texts comes.
    bool arguments_pending;
    double argument_numbers[ZEL_FRAME_NUMBERED_MAX];
    int16_t block_level;          // open braces of the running procedure
    ZelBlock* open_blocks;        // newest first
    uint8_t local_bitmap[ZEL_BITMAP_SIZE];
    ZelVariable* local_variables;
    // The first locals declared in this call (places of them), in the order
    // of their declarations; an entry is null once its variable was
    // removed. A compiled expression binds a name to its position here, so
    // that the same procedure's next call finds the name's variable without
    // a lookup.
    ZelVariable** declared;
    // The value slots (places of them, see below).
    ZelFrameSlot* slots;
    // The room of declared and slots: the frame's own declared_own and
    // slots_own, or a block of the frame's own of as many as the largest
    // layout a call in it took (see zel_frame_places), kept while the frame
    // is pooled. 0 in a frame that no push made: it holds none.
    uint16_t places;
    ZelVariable* declared_own[ZEL_FRAME_DECLARED_MAX];
    uint16_t declared_count;
    // No statement of the running procedure declares a local but its header
    // of plain parameters, which has run: every frame of the procedure holds
    // the same local at each place of declared, so a name bound to a place
    // needs no comparison of its name there (set by the code array's run).
    bool declared_fixed;
    // The binding generation of the frame's push, or of the last local
    // declared into its value slots (see zel_binding_shared_moves).
    uint64_t binding_stamp;
    // The shape of the frame's locals: a number for the names it declared,
    // in the order of their declarations, all into value slots (see
    // zel_var_frame_shape_after), with binding_stamp as that last declaration
    // left it; 0 for none known. ZEL_FRAME_FRESH_SHAPE: no local yet. A
    // local declared into the table or removed makes it 0.
    uint64_t shape;
    uint64_t shape_stamp;
    uint8_t* module_bitmap;       // the module variable table in effect
    ZelVariable** module_variables;
    ZelModule* module;            // the entry whose use count this frame holds, or null
    ZelVariable* own_variables;   // the module table of a module loaded for this call
    char* context_name;           // inline, or the calling frame's: the name error reports show for this call
    bool pooled_room;             // the inline room is the size the frame pool keeps
    // The frame of value slots. A header of plain parameter names puts each
    // parameter into a slot below (a number passed kept as the number, its
    // digits written only when a reader of the bytes comes; a text copied) and
    // notes the slots as the frame's first declared locals, where compiled
    // expressions read them by place; the slots go into the local table
    // only when something looks for a name in it (every lookup and
    // declaration of a name in the frame puts them there first), so
    // that a reader by name finds exactly the records the header would
    // have put there. The locals a vars statement declares (one occurrence
    // each) take the next slots the same way, while no local of their name
    // is to be removed, each noted among the declared locals after the
    // frame's earlier ones. slot_count slots are in use, the first
    // slots_linked of them in the table; slots_unlinked: the others are
    // not in the table yet.
    uint16_t slot_count;
    uint16_t slots_linked;
    bool slots_unlinked;
    // Bit (hash & 63) set for the hash of each slot's name, while the slots
    // are not in the local table (see zel_var_name_seen).
    uint64_t slot_hashes;
    // The bitmap of own_variables, cleared by the push of a frame that owns
    // its module table (no other frame reads it).
    uint8_t own_bitmap[ZEL_BITMAP_SIZE];
    // Last: left as they are when a pooled frame is cleared. The push gives
    // the return target the kind ZEL_NO_TARGET (its other bytes are read
    // only under another kind); a slot is filled whole when it is taken.
    ItemRef return_target;        // kind ZEL_NO_TARGET for none
    ZelFrameSlot slots_own[ZEL_FRAME_DECLARED_MAX];
};

// Gives frame room for count value slots and declared places, none of which
// is in use (declared_count 0): a zero-filled block of its own for more than
// it holds in itself, which replaces a smaller block. False when count is
// past ZEL_FRAME_PLACES_MAX, the frame holds no places (see
// ZelFrame::places) or memory runs out: nothing has changed then.
bool zel_frame_places_grow(ZelFrame* frame, size_t count);
inline bool zel_frame_places(ZelFrame* frame, size_t count) {
    return count <= frame->places || zel_frame_places_grow(frame, count);
}

// The innermost call in progress, or null.
extern ZelFrame* zel_current_frame;

// Bumped whenever a name may come to stand for another variable: a variable
// declared or removed, a variable list freed (a frame ended, a module
// unloaded), a frame pushed or popped. A name bound to a variable stays bound
// while this and the current frame are what they were when it was bound.
extern uint64_t zel_binding_generation;

// Bumped with zel_binding_generation by every change that may bind a name of
// any frame anew: all of them but a frame pushed, a frame of the calling
// module popped, and a local declared into a frame's value slots (which
// stamps that frame, see ZelFrame::binding_stamp). While this and the current
// frame's stamp stand, the frame's names stand for the variables they did,
// however many calls ran and returned in between.
extern uint64_t zel_binding_shared_moves;

// Bumped whenever a variable may come into or go from the global table (a
// global declared, the table cleared): while it stands, the global a name
// finds in the table is the one it found before, whatever frames came and
// went.
extern uint64_t zel_globals_generation;

// The shape of a frame that has declared no local (see ZelFrame::shape).
constexpr uint64_t ZEL_FRAME_FRESH_SHAPE = 1;

// The shape of the frame's locals (see ZelFrame::shape), else 0. Two frames
// of one shape and one module table, while zel_binding_shared_moves stands,
// find each name in the same way: at the same place of their declared
// locals, or past both frames' locals at the same variable.
inline uint64_t zel_frame_shape(const ZelFrame* frame) {
    return frame->shape_stamp == frame->binding_stamp && (frame->kind & ZEL_FRAME_OUTSIDE) == 0 ? frame->shape : 0;
}

// Notes the frame's shape once a declaration has stamped it.
inline void zel_frame_shape_note(ZelFrame* frame, uint64_t shape) {
    frame->shape = shape;
    frame->shape_stamp = frame->binding_stamp;
}

// zel_binding_generation moved by a change that may bind names anew in any
// frame.
inline void zel_binding_moved() {
    ++zel_binding_generation;
    ++zel_binding_shared_moves;
}

// Bumped whenever the procedure a call name reaches may change: a procedure
// list or module scope freed (a new one may take its address), an entry put
// into or taken out of the lists of loaded, public or attached modules. A
// procedure found by the module search stays what the search would find
// while this, the calling frame's procedure list and the current screen's
// module are what they were (see zel/callsite.h).
extern uint64_t zel_modules_generation;

// ---- Record helpers -------------------------------------------------------------

// A statement with a copy of length bytes of text (a zero byte is added); null
// when memory runs out.
ZelStatement* zel_statement_new(int type, int line, const char* text, size_t length);
// Counts the ':' of the statement's text and notes the offset of the last one.
void zel_statement_count_colons(ZelStatement* statement);
// A procedure record owning header (which may be null); null when memory runs out,
// in which case header is still the caller's.
ZelProcedure* zel_procedure_new(char* header, int flags);
// Frees a list of statements.
void zel_statements_free(ZelStatement* statements);
// Frees a list of procedures with their statements and texts; null is accepted.
void zel_procedures_free(ZelProcedure* procedures);
// Frees a procedure's code array (zel/zelexec.cpp); null is accepted.
void zel_code_free(ZelCode* code);
// A variable record with room for its name right after it (name set to that
// room) and bytes of zero-filled data (data set); the other fields are the
// caller's to fill. Null when memory runs out. Freed by zel_varlist_free.
ZelVariable* zel_variable_alloc(size_t bytes);
// Frees a chain of variables with their data; null is accepted. A frame's
// slot (in_frame) is its frame's and stays.
void zel_varlist_free(ZelVariable* variables);
// The name of a procedure (its header up to the first '(', trailing blanks
// removed) into buffer; the unnamed procedure gives "". Returns buffer.
char* zel_procedure_name(const ZelProcedure* procedure, char* buffer, size_t size);
// The first procedure of the list whose name equals name exactly, or null.
ZelProcedure* zel_procedure_find(ZelProcedure* procedures, const char* name);

// A module entry named name (copied inline; null gives an empty name) with use
// count 0; null when memory runs out.
ZelModule* zel_module_new(const char* name, int debug_kind);
// A scope over procedures with an empty variable table; null when memory runs
// out (the procedures stay the caller's).
ZelModuleScope* zel_scope_new(ZelProcedure* procedures);
// Frees a scope with its procedures and variables.
void zel_scope_free(ZelModuleScope* scope);

// ---- Frames ---------------------------------------------------------------------

// Pushes a frame for the call set-up that the module search left in the module
// manager (zelmodule.h) and makes it current; the pending argument count is set
// to 0. 0, or -1 when memory runs out (the caller reports SM_MALLOC).
int zel_frame_push();
// The same for a procedure of the current frame's own module, as the module
// search finds it there (a frame of kind ZEL_FRAME_CALLER), without the
// module manager's set-up (which is left as it is).
int zel_frame_push_caller(ZelProcedure* procedure);
// Ends the current frame: its blocks are closed, its arguments and local
// variables freed, the module it held released (and freed when nothing holds it
// any more). Nothing without a current frame.
void zel_frame_pop();

// Writes the texts of a frame's pending arguments (see arguments_pending):
// the digits of each number. False when memory runs out (the arguments are
// then none).
bool zel_frame_argument_texts(ZelFrame* frame);

// Arguments gathered for the next frame (the call interface fills them).
extern int zel_pending_argument_count;
