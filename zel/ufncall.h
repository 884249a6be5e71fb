// Installed-function calls: every call of a function named by text.
//
// Screens, fields, groups, grids, menus, timers, control strings and Zel name
// functions by text. ufn_lookup finds the entry of a name in the function list
// of a kind (falling back to the prototyped list for kinds 15-19, 29 and 30);
// ufn_call calls it with the two arguments that the kind defines:
//
//   kinds                      call                     a       b
//   1                          f(b)                     -       pointer
//   2, 7, 13, 14               f()                      -       -
//   3                          f(a, b)                  int     pointer
//   4                          f(w0, w1, w2, w3, w4)    -       words: field, text, occurrence, modulus, digits
//   5, 6, 8, 9, 21, 23         f(a)                     int     -
//   12                         f(a, w0, w1)             int     words: two pointers
//   15 field                   f(w0, w1, w2, w3)        -       words: field number, contents, occurrence, flags
//   16 screen, 19 group        f(b, a)                  flags   the screen or group name
//   17 control                 f(text)                  -       the control text
//   22                         f(w0, w1, w2)            -       words: three pointers
//   26 configuration mgmt.     f(a, b)                  int     pointer
//   29 grid                    f(w0, w2, w3)            -       words: widget number, -, record, flags
//   30 tab card                f(w4, w3)                -       words: five integers
//   other kinds                nothing is called
//
// "words" means that b points to an array of UfnWord, read by index; integer
// words are passed as int, pointer words as pointers. Installed functions of a
// kind are declared with those parameters and return int.
//
// An entry that no list holds runs as a Zel procedure (through the call
// interface), as does any call text whose bare name is "zel" (the procedure's
// call text follows the keyword); "nop" does nothing. An entry with an
// argument byte is a prototyped call: its arguments are read from the call
// text, as expressions when the text begins with "(" and the entry has
// IF_PROTOTYPED, else as words, and passed as ints and strings by the entry's
// argument mask.
//
// One thread. The lookup result and the last string and double results are
// static records overwritten by the next call.
#pragma once

#include <cstdint>

#include "sm_install.h"

struct CalcValue;

using UfnWord = intptr_t;

// The entry of a name (the call text; at most 31 characters of its name are
// significant) in the list of kind 15-30. The result is a static record whose
// name is the call text given; the previous result stays valid for one more
// lookup. A name no list holds gives an entry of state IS_NOT_INSTALLED. Null
// for another kind or a null or empty name.
InstalledFunction* ufn_lookup(int kind, const char* name);

// Calls an entry with the kind's two arguments (table above). The function's
// result as a pointer-sized value: an int result, or for a prototyped function
// returning text the address of the last string result; 0 when nothing was
// called, when the result is discarded or is a double (see ufn_call_double).
intptr_t ufn_call(int kind, InstalledFunction* entry, intptr_t a, const void* b);
// Calls a call text ("name(arguments)") as a control function (kind 17): the
// entry of its name, with the whole text; a name no list holds runs as a Zel
// procedure. The function's int result, 0 when nothing was called.
int ufn_control_call(const char* text);

// The argument text that passes no value to a prototyped function.
constexpr char UFN_NULL_ARGUMENT[] = "@NULL";
// ufn_call, then the last string result (the empty text when the entry
// discards its results). Valid until the next call.
const char* ufn_call_string(int kind, InstalledFunction* entry, intptr_t a, const void* b);
// ufn_call, then the last double result (0 when the entry discards results).
double ufn_call_double(int kind, InstalledFunction* entry, intptr_t a, const void* b);

// Calls a prototyped function with arguments already evaluated: args[k] is a
// string (CALC_STRING; a null text passes a null pointer) where bit k of the
// entry's argument mask is set, else an integer (CALC_INTEGER); argument byte
// ARG_MASK_RAW_TEXT takes one string. The arguments are released. The result
// goes into result: a double, a string (copied, as field text) or an integer;
// a discarded result reads as 0 or the empty text. 0, or -1 with the integer
// 32769 in result when the string cannot be stored.
int ufn_proto_call_value(const InstalledFunction* entry, CalcValue* result, CalcValue* args, int count);

// Copies the name of a call text (blanks skipped, up to white space or "(", at
// most 31 characters) into a static buffer (ufn_bare_name_text) and returns
// the offset of the text after it, blanks skipped.
int ufn_bare_name(const char* text);
const char* ufn_bare_name_text();

// Told of every call of an entry that has no function: (kind, entry, a, b);
// its answer is the call's result. Nothing in this system sets it; empty, the
// message "Function not installed" is shown instead.
using UfnUnknownFunctionHook = intptr_t (*)(int kind, InstalledFunction* entry, intptr_t a, const void* b);
extern UfnUnknownFunctionHook ufn_unknown_function_hook;
