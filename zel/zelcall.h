// The Zel call interface: every way into Zel code.
//
// A call text names a procedure and may carry arguments, in brackets right
// after the name or after a blank, separated by commas: "total", "total(3, 4)",
// "report 'a b', c". The call is colon-expanded, the procedure found by the
// module manager (the calling module, the current screen's module, the public
// modules, the modules loaded by name, else the module named like the call),
// a frame pushed, the arguments stored in it and the procedure run by the
// statement executor into a CalcValue.
//
// Arguments are literal words, or, for a procedure whose first statement
// declares its parameter list (a header "proc f(a, b)"), expressions evaluated
// in the calling procedure. At most 20 arguments and 2047 characters of
// argument text reach a procedure.
//
// Failures leave an integer message number in the result value and return -1:
// 32769 no memory, 32872 text after the argument list, 32873 arguments too long
// or too many, 32878 bad procedure name, 32890 missing ")", 32896 missing
// closing quote, and the module manager's errors (32850 not found, ...). A
// procedure that runs and fails (a statement error, reported once) is a call
// that succeeds with the value -1.
//
// Calls nest (a procedure calls another, an expression calls a procedure) up to
// ZEL_CALL_DEPTH_MAX frames deep; a deeper call fails with a report.
//
// One thread. The argument buffer and the module manager's call set-up are
// single global state, used by one call set-up at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sm_install.h"

struct CalcValue;
struct ZelCallSite;
struct ZelNumeric;

// Limits of the arguments gathered for a call.
constexpr int ZEL_ARGS_MAX = 20;
constexpr int ZEL_ARG_BUFFER = 2048;   // the texts with their terminators

// Messages.
constexpr int ZEL_E_QUOTE = 32896;     // missing closing quote
constexpr int ZEL_E_PAREN = 32890;     // missing ")"
// The context names of Zel texts in reports.
constexpr int ZEL_MSG_FIELD_TEXT = 32883;   // "field or grid procedure"
constexpr int ZEL_MSG_SCREEN_TEXT = 32900;  // "screen procedure"

// The core call. Without a context field (0) the current frame's context
// field, occurrence and reason flags are taken. Unless result's type word
// carries CALC_NO_EXPAND the text is colon-expanded first (the flag is cleared
// either way). With found set, the module manager's call set-up already holds
// the procedure (zel_module_find was called). 0 with the procedure's value in
// result, or -1 with result the integer error code.
int zel_call_text(const char* text, CalcValue* result, int load_flags, int field, int occurrence, int reason,
                  int found);
// zel_call_text with no flags and the current frame's context.
int zel_call_value(const char* text, CalcValue* result);
// The same with load flags (ZEL_LOAD_QUIET: loading errors are not shown).
int zel_call_value_flags(const char* text, CalcValue* result, int load_flags);

// Calls procedure `name` with arguments already evaluated (texts of type
// CALC_STRING or CALC_FIELD_TEXT, doubles that calc_double_digits writes as
// digits, which pass as those digits; others count as empty), in the context
// of the calling frame. Up to eight arguments that are all such numbers pass
// as the numbers: a parameter takes the number, and their digits are written
// when a reader of the argument texts comes (zel_frame_argument_texts). The
// argument values are released. 0, or -1 with the error code in result. A call site (when not null) keeps what the module search found
// for the name, for the next call from there (see zel/callsite.h).
int zel_call_with_values(const char* name, CalcValue* arguments, int count, CalcValue* result, int load_flags,
                         ZelCallSite* site = nullptr);
// The same for one to eight arguments that are all whole numbers of which
// calc_double_is_digits holds, given as the numbers; the module search takes
// no load flags.
int zel_call_with_numbers(const char* name, const double* numbers, int count, CalcValue* result, ZelCallSite* site);
// The same for one to eight arguments of which some are texts, as
// zel_call_with_values passes them: argument k is the text texts[k]
// (lengths[k] bytes, no zero byte among them), or for a null texts[k] the
// whole number numbers[k] of which calc_double_is_digits holds.
int zel_call_with_texts(const char* name, const double* numbers, const char* const* texts, const size_t* lengths,
                        int count, CalcValue* result, ZelCallSite* site);
// The call from a compiled site whose numeric program is noted (see
// ZelCallSite::numeric): while the calling frame, the binding and module
// generations are those noted and the program's own bindings hold, it runs
// on the numbers alone, in registers as zel_numeric_run_ready takes them. 1
// with an integer procedure's value in *value, 2 with a double procedure's,
// 0 when the notes do not hold and -1 when the run gave up (nothing done
// then but the registers used: zel_call_with_numbers takes the call).
int zel_call_noted_numbers(const ZelCallSite* site, double* registers, int count, double* value);
// The numeric program zel_call_noted_numbers would run now with count
// arguments, and in *room the nesting of calls allowed below the calling
// frame (see zel_numeric_run_ready, which runs it); null when the notes do
// not hold. While nothing but numeric runs follow, it stays so.
const ZelNumeric* zel_call_noted_program(const ZelCallSite* site, int count, int* room);

// Runs the Zel procedure of an installed-function entry that no list holds,
// with the two arguments of its kind (see zel/ufncall.h): kind 17 calls the
// control text; an entry text with its own arguments is called with them;
// otherwise the kind's arguments are passed (15: field number, contents,
// occurrence, flags; 29: widget number, record, flags; 30: two integers; any
// other kind: b as text, then a). The procedure's integer value, or -1.
int zel_call_by_kind(int kind, const InstalledFunction* entry, intptr_t a, const void* b);

// Calls the control function of that name (or call text) for a value: an
// installed function by its declared result (text, double or integer), else
// the Zel procedure. 0, or -1 with the error code in result.
int zel_call_ctrl_value(const char* name, CalcValue* result);

// Runs the Zel text of a field (item: its first source record, attribute 40 of
// the field's attribute list, which ends with a zero byte) with the field
// function's arguments; the field-function record the caller made stays
// current meanwhile. The procedure's integer value, or -1.
int zel_call_field_text(const uint8_t* item, int field_number, char* contents, int occurrence, int flags);
// The same for a grid or group widget's Zel text: arguments widget number,
// record (row), flags.
int zel_call_grid_text(const uint8_t* item, int widget, int record, int flags);
// With the first source record of the current screen's Zel text: builds the
// screen's module, attaches it to the screen and runs its unnamed procedure
// once (arguments the screen's name and 128). With null: drops the screen's
// hold on its module and clears its module pointer. 0, or -1.
int zel_screen_module_open(const uint8_t* item);
// Makes the screen layer run a screen's Zel text on entry (and release it when
// the screen goes), and run screen functions that no installed list holds as
// the Zel procedures of their names (arguments: the screen's name, the mode).
void zel_screen_hooks_install();

// Appends an argument for the frame just pushed: the text, or the integer in
// decimal when the text is null. 0, or -1 after popping the current frame and
// reporting 32873 when 20 arguments or the argument buffer are used up.
int zel_arg_push(const char* text, int integer);

// Runs the current procedure of the frame just pushed (the found one, or the
// first of its list) into result (null: the value is dropped), with the
// arguments gathered for it, and pops the frame unless it opened a screen or
// public module (kinds 3 and 9, whose opener pops it). 0, or -1 when the
// executor could not start (reported) or the call nests too deep.
int zel_proc_run(CalcValue* result);
