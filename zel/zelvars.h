// Zel variables: named arrays of fixed-size text occurrences in three kinds of
// table.
//
//   local    the variables of one call (in its ZelFrame)
//   module   the variables a module's unnamed procedure declared when the
//            module was loaded (in the frame that loaded it, or in the
//            ZelModuleScope of a public or screen module)
//   global   one table for the whole runtime (the global statement)
//
// A local or module table is a 32-byte presence bitmap and one chain; the
// global table is 512 chains and a 512-byte bitmap. Names hash to 12 bits
// (zel_name_hash); a clear presence bit means the name is absent, otherwise the
// chain is walked to the run of variables of that hash (they lie next to each
// other) and the names compared exactly. A global run found behind others is
// moved to the front of its chain.
//
// Each occurrence holds size bytes of text, not terminated when it is full.
// Item references reach variables through the hooks of screens/itemref.h,
// which zel_globals_init fills: a reference of kind 5 names an occurrence. The
// resolver asks for scope 1 (local, then module) before fields and for scope 2
// (global, then the symbolic constants) after them.
//
// One thread.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "zel/zelrec.h"

struct ItemRef;
struct ZelExecContext;
struct ZelParameterList;
struct ZelVariable;

// Limits.
constexpr int ZEL_VAR_SIZE_MAX = 255;          // bytes of one occurrence
constexpr long ZEL_VAR_BYTES_MAX = 8388607;    // size times occurrences
constexpr int ZEL_VAR_NAME_MAX = 31;           // significant characters of a name
constexpr int ZEL_GLOBAL_CHAINS = 512;

// Scopes of zel_var_find.
constexpr int ZEL_SCOPE_LOCAL = 1;         // the frame's locals, then its module table
constexpr int ZEL_SCOPE_GLOBAL = 2;        // the global table (then the symbolic constants)
constexpr int ZEL_SCOPE_LOCAL_ONLY = 3;    // the frame's locals alone

// Whether a procedure header's parameter list is plain names alone, as its
// first run noted (false before it ran).
bool zel_header_plain(const ZelStatement* header);
// Notes, when the code array of its procedure is compiled, the parameter
// list of a header without colons whose text (from cursor, where its run
// reads it) is plain names alone, as its first run would note it, so that
// the first call takes value slots too. Any other header is left to its
// first run.
void zel_header_note(ZelStatement* header, const char* cursor);
// Whether a vars statement without colons (its text from cursor, where its
// run reads it) is a list of plain names alone, each followed by a comma or
// the end, none of them a parameter of the procedure's header (whose
// parameters are noted: zel_header_note), noting the list for its runs when
// it is not noted yet: such a statement declares the same locals in the
// same order on every run, after the parameters, whose places it leaves.
bool zel_vars_plain(ZelStatement* statement, const char* cursor, const ZelStatement* header);
// The names of a header's parameters when they are noted as a list that the
// frame's value slots take (plain, distinct), one to ZEL_FRAME_DECLARED_MAX:
// their count, with names[k] pointing into the note (room for that many); 0
// for any other header, or one of more parameters.
int zel_header_slot_names(const ZelStatement* header, const char** names);

// Runs a header of plain names (noted by its first run) by putting each
// parameter into one of the frame's value slots (see ZelFrame::slots) with
// its argument: the number of an argument passed as a number (numbers
// alone), else the argument's text (a parameter without one stays empty).
// These are the records the header would declare, noted as the frame's
// first declared locals but not put into the local table, which every
// lookup or declaration of a name in the frame does first. False when the
// header or the frame does not fit (the frame has locals, declares into a
// module table, too many parameters, fewer numbers): nothing has changed
// then, and the header runs by its handler.
bool zel_var_slots_take(ZelExecContext* context, const ZelStatement* header);
// Runs a vars statement of plain names noted (see zel_vars_plain) that
// follows a header whose parameters went into the value slots, by putting
// its names, empty, into the slots after them: what its handler would
// declare there. False, with nothing changed, when the statement is not so
// noted, the frame holds more than the slots, a name is there already or
// the slots do not take them all; the statement then runs by its handler.
bool zel_var_slots_add(ZelExecContext* context, const ZelStatement* statement);
// The same for a vars statement that is the first statement a procedure
// without a header runs: its names go into the frame's first value slots,
// empty, as zel_var_slots_add puts them after a header's parameters. False,
// with nothing changed, when the frame has declared or the statement does
// not fit; it then runs by its handler.
bool zel_var_slots_first(ZelExecContext* context, const ZelStatement* statement);

// The value slots of the frame of a run just begun by the direct call
// (zel_exec_straight: a fresh frame of the caller's module, its arguments
// pending as numbers or texts in its block, nothing declared) laid out once for a procedure: its header's parameters, then the locals of the
// vars statements following[0..count) (those straight after the header),
// each as zel_var_slots_add would add it in the frame the ones before left;
// the first statement that would not be so added ends the plan. Null when
// the header is not noted with slots (yet). Owned by the caller
// (zel_var_slot_plan_free); valid while the statements are.
struct ZelSlotPlan;
ZelSlotPlan* zel_var_slot_plan_make(const ZelStatement* header, const ZelStatement* const* following, size_t count);
// How many of the following statements the plan takes.
size_t zel_var_slot_plan_statements(const ZelSlotPlan* plan);
void zel_var_slot_plan_free(ZelSlotPlan* plan);
// zel_var_slots_take followed by zel_var_slots_add for each statement the
// plan takes, in one go, for the frame of a run just begun by the direct
// call, where only the count of arguments is left to check: false, with
// nothing changed, when the arguments are fewer than the parameters.
bool zel_var_slot_plan_fill(ZelExecContext* context, const ZelSlotPlan* plan);

// The value slot (the parameter's place in the list) a header noted with
// value slots (see zel_var_slots_take) puts the parameter of that name
// into, or -1 when the header takes no slots or has no parameter so named.
int zel_header_slot_of(const ZelStatement* header, const char* name);

// Message of a declared size of 256 or more.
constexpr int ZEL_E_VAR_SIZE = 32871;
// Message of a bad part of a declaration.
constexpr int ZEL_E_DECLARATION = 32897;

// The 12-bit hash of a name: h = b + (h >> 13) + (h << 3) over its bytes.
int zel_name_hash(const char* name);

// Allocates the global table (once) and fills the Zel-variable hooks of the
// item references. The screen-buffer allocation calls it at start-up; the call
// interface makes sure it ran before any Zel runs.
void zel_globals_init();
// Frees every global variable (shut-down, tests).
void zel_globals_clear();

// Finds a variable of the current frame (scopes 1 and 3) or of the global table
// (scope 2) and fills ref (kind 5) for the occurrence (0 means 1). A global
// name that no variable holds, asked with occurrence 0 or 1, may be a symbolic
// constant: ref is then of kind 8, read-only. Null for an empty name, a negative
// occurrence, an occurrence above the variable's count, or no match.
ItemRef* zel_var_find(ItemRef* ref, const char* name, int occurrence, int scope);

// The variable a plain name (hash: zel_name_hash of it) stands for in the
// current frame, its locals and then its module table, as a reference by name
// finds it before fields and globals; null when none holds it or no frame runs
// inside Zel. *local (when not null) tells whether it is one of the frame's
// own locals rather than a module variable.
ZelVariable* zel_var_frame_find(const char* name, int hash, bool* local = nullptr);
// Whether the current frame, running inside Zel, surely holds no local or
// module variable of the hash (zel_var_frame_find of any name of it would
// find none), told by the tables' presence bits alone; false when they
// cannot tell.
bool zel_var_frame_lacks(int hash);
// The global variable of a plain name (hash: zel_name_hash of it), or null.
ZelVariable* zel_var_global_find(const char* name, int hash);
// Whether variable is still declared under name (hash: zel_name_hash of it)
// in the current frame's local or module table or in the global table: false
// once it has been removed (a record taken again for another name is told by
// its name). The record is not read unless a table holds it.
bool zel_var_declared(const ZelVariable* variable, const char* name, int hash);
// Whether a reference by the plain name finds a Zel variable: one of the
// current frame (its locals, its module table) or a global.
// hash is zel_name_hash(name), which a caller that asks often keeps.
bool zel_var_name_seen(const char* name, int hash);
// The field layer's hooks record once zel_globals_init has put this layer's
// hooks into it (an empty record of this layer's own before, never null), and
// the lookup hook it puts there.
extern FldItemHooks* zel_var_hooks_record;
ItemRef* zel_var_hook_find(ItemRef* ref, const char* name, int occurrence, int mode);
// True while the item references reach Zel variables through this module's
// hooks (zel_globals_init ran), so that a name bound by zel_var_frame_find is
// what a reference by name finds.
inline bool zel_var_hooks_installed() {
    // Only zel_globals_init installs the lookup hook, and it notes the record first.
    return zel_var_hooks_record->zel_var_find == zel_var_hook_find;
}
// Fills ref (kind 5) for the first occurrence of a variable, as a reference by
// its name does. Returns ref.
ItemRef* zel_var_item(ItemRef* ref, ZelVariable* variable);
// The same for an occurrence from 1 to the variable's count, as a reference
// by the name and that subscript fills it; null past the count.
ItemRef* zel_var_item_at(ItemRef* ref, ZelVariable* variable, int occurrence);

// The number of a variable's first occurrence when its text is plain digits
// (an optional "-" and up to 15 digits), which every number setting reads
// as the same number; false for any other text.
// The number is kept beside the text, so that reading it again while the
// text is unchanged costs one comparison.
bool zel_var_number(ZelVariable* variable, double* out);
// Stores length bytes of text into occurrence 2 or above of a variable (up
// to its count) as a store through a reference to it does: cut to the size,
// a zero byte after a shorter text.
void zel_var_put_occurrence(ZelVariable* variable, int occurrence, const char* text, size_t length);
// The number of an occurrence's text (1 to the variable's count) when it is
// plain digits, as zel_var_number reads the first occurrence; false for any
// other text.
bool zel_var_occurrence_number(ZelVariable* variable, int occurrence, double* out);
// The number of an occurrence (1 to the variable's count) when its text is
// what the store of that number writes there: plain digits without blanks
// after them and not "-0" (for the first occurrence also digits pending, or
// the text of a number that is not whole kept beside it). A copy of the text
// and a store of the number then leave the same bytes. False for any other
// text.
bool zel_var_occurrence_digits(ZelVariable* variable, int occurrence, double* out);
// The text of an occurrence (1 to the variable's count) as a reference to
// it reads it, as zel_var_text reads the first: its start through *text,
// its length returned.
size_t zel_var_occurrence_text(const ZelVariable* variable, int occurrence, const char** text);
// zel_var_occurrence_text inline where the occurrence is past the first and
// the variable's items are short (measured by a word or two where they
// have 8 bytes or more, else byte by byte, as an item of a word or a
// character takes fewer steps so than by a call).
inline size_t zel_var_item_text(const ZelVariable* variable, int occurrence, const char** text) {
    const auto size = static_cast<size_t>(variable->size);
    if (occurrence == 1 || size > 16) return zel_var_occurrence_text(variable, occurrence, text);
    const char* data = variable->data + static_cast<size_t>(occurrence - 1) * size;
    size_t length = 0;
    if (std::endian::native == std::endian::little && size >= 8) {
        // The first zero byte of a word is its lowest flagged one (a flag
        // above a zero byte may be false, none below it is); the second
        // word ends at the item's end and overlaps the first, whose bytes
        // hold no zero by then.
        auto zero_at = [](const char* p, size_t* at) {
            uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            const uint64_t flags = (word - 0x0101010101010101) & ~word & 0x8080808080808080;
            if (flags == 0) return false;
            *at = static_cast<size_t>(std::countr_zero(flags)) / 8;
            return true;
        };
        size_t at = 0;
        if (zero_at(data, &at)) {
            length = at;
        } else if (zero_at(data + size - 8, &at)) {
            length = size - 8 + at;
        } else {
            length = size;
        }
    } else {
        while (length < size && data[length] != '\0') ++length;
    }
    while (length > 0 && data[length - 1] == ' ') --length;
    *text = data;
    return length;
}
// The number of a variable's first occurrence when its whole text is the
// digits that number is written as (no blank, no leading zero, not "-0"),
// or digits pending (see ZelVariable::text_pending): passing the number in
// place of the text gives its reader the same text. False for any other
// text ("007", " 5", "5 ", "-0", "1e3").
bool zel_var_digits_number(ZelVariable* variable, double* out);
// The kept number of zel_var_number when the text is still the one it was
// kept for, found by a comparison of the first 16 bytes; false when that
// cannot tell (zel_var_number then decides). Pending digits (see
// ZelVariable::text_pending) give their number. Inline: every numeric read of
// a bound name asks it.
inline bool zel_var_number_kept(const ZelVariable* variable, double* out) {
    // The kept text and the variable's first 16 bytes are compared as two
    // little-endian words each, masked to the kept length; the byte after the
    // text must end it. Variables shorter than 16 bytes take the general
    // comparison.
    if (variable->text_pending || variable->real_pending) {
        *out = variable->number;
        return true;
    }
    if constexpr (std::endian::native != std::endian::little) return false;
    const size_t kept = variable->number_length;
    if (kept == 0 || kept > 16 || variable->size < 16) return false;
    uint64_t data[2];
    uint64_t text[2];
    std::memcpy(data, variable->data, sizeof data);
    std::memcpy(text, variable->number_text, sizeof text);
    const uint64_t all = ~uint64_t{0};
    const uint64_t low = kept >= 8 ? all : (uint64_t{1} << (kept * 8)) - 1;
    const uint64_t high = kept <= 8 ? 0 : kept == 16 ? all : (uint64_t{1} << ((kept - 8) * 8)) - 1;
    if ((((data[0] ^ text[0]) & low) | ((data[1] ^ text[1]) & high)) != 0) return false;
    if (kept < static_cast<size_t>(variable->size) && variable->data[kept] != '\0') return false;
    *out = variable->number;
    return true;
}
// Stores text into a variable's first occurrence as a store through a
// reference by its name does: cut to the size, a zero byte after a shorter
// text.
void zel_var_put(ZelVariable* variable, const char* text);
// The same for the digits of a whole number (as calc_double_digits writes
// them), keeping the number beside them.
void zel_var_put_whole(ZelVariable* variable, const char* digits, double whole);
// The same with the number of digits known (a '-' counted); the digits (or
// the text of a number, see zel_var_put_real) hold no blank and no zero
// byte, and their length is kept beside them (see zel_var_text_kept).
void zel_var_put_digits(ZelVariable* variable, const char* digits, size_t length, double whole);
// The same for a whole number below 1e15 that a store writes as its digits
// ("%lld" writes them; the caller has made sure the store does), without
// writing them yet when the variable is a frame's own local: the number is
// kept and its digits written when the bytes are first read or written
// (zel_var_text_make). False when the digits must be written now (the
// caller then stores them as before).
bool zel_var_put_number(ZelVariable* variable, double whole);
// The same for the text of a number that is not whole, as calc_real_text
// writes it, keeping the number it reads as (reads_as) beside it, so that
// the next numeric read of the variable takes that number without reading
// the text.
void zel_var_put_real(ZelVariable* variable, const char* text, size_t length, double reads_as);
// Stores a number as a store writes it when it is not written as digits
// (calc_real_text), keeping the number its text reads as: into a frame's
// own local of kRealTextRoom bytes or more the text is written when the
// bytes are first read or written (zel_var_text_make), as
// zel_var_put_number keeps a whole number. False when the number takes the
// formatter (nothing is stored then).
bool zel_var_put_real_number(ZelVariable* variable, double real);
// zel_var_put_real_number of a number whose text calc_real_text_later has
// measured (length, reads_as) into a frame's own local of kRealTextRoom
// bytes or more, which keeps it pending.
void zel_var_put_real_pending(ZelVariable* variable, double real, size_t length, double reads_as);
// Writes a first occurrence's pending text, the digits of a whole number
// (ZelVariable::text_pending) or the text of another (real_pending), and
// clears the mark. Out of line: most calls of zel_var_text_make find nothing
// pending.
[[gnu::noinline]] void zel_var_pending_write(ZelVariable* variable);

// Writes a first occurrence's pending digits (see ZelVariable::text_pending);
// nothing when none are pending. Inline: every reader and writer of the
// bytes calls it first.
inline void zel_var_text_make(const ZelVariable* pending) {
    // The record is never const itself: only the bytes it shows are made.
    auto* variable = const_cast<ZelVariable*>(pending);
    variable->bytes_touched = true;
    if (variable->text_pending || variable->real_pending) zel_var_pending_write(variable);
    // The caller may write the bytes: what is kept of them is read again
    // (after the pending text's store, which keeps its own length).
    variable->text_kept = false;
}

// The text of a variable's first occurrence as a reference by its name
// reads it (up to its first zero byte, trailing blanks dropped): its start
// through *text, its length returned. Inline: every read of a bound
// variable's text asks it.
[[gnu::always_inline]] inline size_t zel_var_text(const ZelVariable* variable, const char** text) {
    zel_var_text_make(variable);
    const char* data = variable->data;
    size_t n = strnlen(data, static_cast<size_t>(variable->size));
    while (n > 0 && data[n - 1] == ' ') --n;
    *text = data;
    return n;
}
// zel_var_text_kept when nothing is kept: zel_var_text, its length then
// kept beside the text (its kind not known yet).
size_t zel_var_text_keep(ZelVariable* variable, const char** text);
// zel_var_text from the length kept beside the text while nothing has
// stored into it or taken a reference to it since (see
// ZelVariable::text_kept), so that a reader that comes often (a
// comparison, a substring, a join) does not measure it again. For readers
// that only read: a writer takes zel_var_text_make, which drops what is
// kept.
[[gnu::always_inline]] inline size_t zel_var_text_kept(const ZelVariable* variable, const char** text) {
    if (variable->text_kept) {
        *text = variable->data;
        return variable->text_length;
    }
    return zel_var_text_keep(const_cast<ZelVariable*>(variable), text);
}
// What the text kept beside a variable's first occurrence reads as: 1 no
// number, 2 a number, 0 not known (nothing kept, or not asked yet).
inline int zel_var_text_kind(const ZelVariable* variable) {
    return variable->text_kept ? variable->text_kind : 0;
}
// Notes whether the text kept (zel_var_text_kept read it, nothing stored
// since) reads as no number, for zel_var_text_kind; nothing when no text
// is kept.
inline void zel_var_text_kind_keep(ZelVariable* variable, bool no_number) {
    if (variable->text_kept) variable->text_kind = no_number ? 1 : 2;
}
// Writes length bytes of text at offset `at` of a variable's first
// occurrence, cut to its size, with a zero byte after them when there is
// room: the rest of a store whose first `at` bytes are already in place.
// A few bytes written from the start or right after the text kept (see
// zel_var_text_kept) keep the length of the text they make.
// The offset after what was written.
size_t zel_var_put_at(ZelVariable* variable, size_t at, const char* text, size_t length);
// Stores length bytes of text as the whole text of a variable's first
// occurrence, as zel_var_put_at from offset 0 stores them (cut to its size,
// a zero byte after them where there is room), for a text without a zero
// byte that does not lie in the variable's own bytes: the length it now
// reads as is kept beside it, and whether that reads as no number when
// no_number is set (the caller has told so). Short texts are copied by
// words, without a loop over their bytes.
void zel_var_put_text(ZelVariable* variable, const char* text, size_t length, bool no_number);
// zel_var_count_up out of line: every case of it (the inline part takes
// the common one first).
bool zel_var_count_up_made(ZelVariable* variable);

// Adds one to a variable whose first occurrence holds the digits of a
// positive whole number without leading zeros, kept beside them: the digits
// are counted up in place, as storing the digits of the number plus one
// would write them. False when the text is anything else or the number of
// digits would grow (nothing is changed then). Pending digits (see
// ZelVariable::text_pending) whose number plus one does not end in 0 are
// counted inline, a loop counter's nine steps in ten.
inline bool zel_var_count_up(ZelVariable* variable) {
    if (variable->text_pending) {
        const double number = variable->number;
        // Pending digits are those of a whole number below 1e15.
        if (number >= 1 && (static_cast<long long>(number) + 1) % 10 != 0) {
            variable->number = number + 1;
            return true;
        }
    }
    return zel_var_count_up_made(variable);
}

// Declares a variable in the table the context selects (the global table while
// its global flag is set; in a frame that runs a module's unnamed procedure
// when the module was loaded, the module table; else the frame's locals),
// replacing one of the same name there. Size 0 means 255, occurrences 0 mean
// 1. An initialiser at the context's cursor ("= value" or "= {v1, v2, ...}")
// is evaluated and stored, and the cursor moves past it. The variable through
// *out when not null. 0 or a message number (32871 size of 256 or more, 32769
// no memory or over 8388607 bytes, 32776 an initialiser list without "}", a
// calculator error).
int zel_var_declare(ZelExecContext* context, const char* name, int size, int occurrences,
                    ZelVariable** out = nullptr);

// Occurrences up to the last one whose first byte is not zero.
int zel_var_last_used(const ZelVariable* variable);
// Zero-fills every occurrence.
void zel_var_clear(ZelVariable* variable);
// The declared number of occurrences.
int zel_var_occurrences(const ZelVariable* variable);
// The data of occurrence n (0 means 1), or null beyond the count.
char* zel_var_slot(ZelVariable* variable, int occurrence);

// Frees the parameter names a header statement kept; null is accepted.
void zel_parameters_free(ZelParameterList* parameters);

// The statements that declare (handlers of the executor's table).
int zel_stmt_vars(ZelExecContext* context);     // vars
int zel_stmt_global(ZelExecContext* context);   // global
int zel_stmt_parms(ZelExecContext* context);    // parms: arguments into variables
int zel_stmt_deref(ZelExecContext* context);    // the parameter list of a procedure header

// Where an expression of a list ends: the first of the characters in stops
// that stands outside quotes and brackets, or the end of the text.
const char* zel_expr_end(const char* text, const char* stops);
