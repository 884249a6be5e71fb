// The registry of installed functions: hook slots and function lists by kind.
//
// sm_install (sm_install.h) fills it; the rest of the runtime reads it here. A hook
// slot's function is read each time it is needed (inst_hook_get), so that
// installing or removing takes effect at once. Function lists are searched by
// name (inst_list_search); the installed-function caller builds on that search.
#pragma once

#include <cstdint>
#include <vector>

#include "sm_install.h"

// Highest argument count an argument mask can describe.
constexpr int INST_MAX_ARGS = 6;
// Significant characters of a function name in list searches.
constexpr int INST_NAME_SIGNIFICANT = 31;

// Casts an installed function to the type its kind calls it with, and a function
// to the type InstalledFunction stores. The conversion goes through void (*)(),
// the one function type that converts to every other without a warning.
template <typename F>
F ufn_as(sm_ifunc function) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(function));
}
template <typename F>
sm_ifunc ufn_from(F function) {
    return reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(function));
}

// True for the kinds that are hook slots (1-14, 31, 32, 100-106) and for the kinds
// that are function lists (15-30).
bool inst_is_slot_kind(int kind);
bool inst_is_list_kind(int kind);

// The record installed in a hook slot, or null when the slot is empty or kind is
// no slot. Valid until the slot changes.
const InstalledFunction* inst_hook_get(int kind);

// The argument mask of a name: 0 when it has no "(", else bit k set for each text
// argument k (letters s and c; i is an integer) plus the bit after the last
// argument, or ARG_MASK_UNREADABLE when the letters cannot be read (an unknown
// letter, a seventh argument, no closing parenthesis).
unsigned char inst_arg_mask(const char* name);

// Compares two function names byte by byte, each ending at "(", at white space or
// at its end, over at most INST_NAME_SIGNIFICANT characters. A null name counts as
// empty. Negative, 0 or positive.
int inst_name_compare(const char* a, const char* b);

// Searches the list of `kind` (15-30) for `name`. Lists of kinds 15-19, 29 and 30
// fall back to the prototyped list (20). The result is a copy in one of two
// static records that alternate (so the previous result stays valid for one more
// search) whose name is `name` itself. A hit in the prototyped list with mask 0
// gets ARG_MASK_RAW_TEXT. A miss gives state IS_NOT_INSTALLED, flags 2 and no
// function, after the unknown-name hook (when set) has seen it. Null for another
// kind or a null or empty name.
InstalledFunction* inst_list_search(int kind, const char* name);

// Bumped whenever a function list may have changed (records installed,
// removed, taken or restored, or the list handed out for the caller to
// read): a search's answer stays the same while this is what it was and no
// unknown-name hook is set.
extern uint64_t inst_lists_generation;

// Takes every record of a list kind (15-30) out, leaving the list empty, and
// hands them back; inst_list_restore puts records taken so back in place of
// whatever the list holds then. Between the two a caller runs with a list of
// its own. Other kinds: nothing taken, nothing restored.
std::vector<InstalledFunction> inst_list_take(int kind);
void inst_list_restore(int kind, std::vector<InstalledFunction> records);

// Takes out of a list kind (15-30) every record that has the name and the
// function of one of the n records given, whatever its flags; the other
// records stay in their order. For installers that withdraw what they put in,
// since sm_install removes only records whose flags byte is 0. The number of
// records taken out; 0 for another kind.
int inst_list_remove(int kind, const InstalledFunction* records, int n);

// Told of every search that found nothing, with the kind searched and the result
// record. Nothing in this system sets it.
using InstUnknownNameHook = void (*)(int kind, InstalledFunction* result);
extern InstUnknownNameHook inst_unknown_name_hook;

// Installs {no name, function, no flags} into a hook slot (a null function empties
// it). -1 when it replaced an installed function, else 0.
int ufn_install_hook(int kind, sm_ifunc function);

// The function of a prototyped-list entry of that name when it takes exactly one
// integer argument (mask 2) and returns neither text nor a floating-point number;
// null otherwise.
sm_ifunc ufn_find_proto_int1(const char* name);
