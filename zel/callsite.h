// What a call site in compiled Zel code remembers of the procedure its name
// reached, so that the next call from the same site skips the searches while
// nothing they depend on has changed.
//
// Two answers are kept, each under the change counter of what it read:
//   - the installed-function lists held no function of the name (checked
//     against inst_lists_generation, and only while no unknown-name hook
//     could answer a miss);
//   - the module search found the procedure in the calling frame's module,
//     the current screen's module, a public module or a module loaded by
//     name (checked against zel_modules_generation, the calling frame's
//     procedure list and, past that list, the current screen and its
//     module). A module loaded for the one call is never remembered.
// A counter of 0 means "nothing noted"; the counters start at 1. A site
// stands for one name: every call from it names the same procedure.
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZelProcedure;
struct ZelModuleScope;
struct ZelModule;
struct ZelNumeric;
struct ZelFrame;

struct ZelCallSite {
    uint64_t installed = 0;                 // inst_lists_generation when the miss was noted
    uint64_t modules = 0;                   // zel_modules_generation when the search was noted
    const ZelProcedure* caller = nullptr;   // the procedure list searched first (null: none)
    const void* screen = nullptr;           // the current screen then (searches past the caller's list)
    const ZelModuleScope* screen_scope = nullptr;  // its module then
    int kind = 0;                           // the frame kind the search gave (ZEL_FRAME_...)
    ZelProcedure* procedures = nullptr;     // the set-up the search left
    ZelProcedure* procedure = nullptr;
    ZelModuleScope* scope = nullptr;
    ZelModule* module = nullptr;
    ZelModule* attached = nullptr;
    const char* context_name = nullptr;     // (a call in the caller's module takes the caller's)
    size_t name_length = 0;                 // the length of the site's name
    // The callee's numeric program when the last call with numbers ran it
    // (null otherwise), and, once a compiled run noted it, the calling frame,
    // zel_binding_generation and zel_modules_generation then: while these
    // hold, no Zel variable of the site's name (or of a name the program
    // calls) has come, and the program is still the procedure's.
    ZelNumeric* numeric = nullptr;
    const ZelFrame* numeric_frame = nullptr;
    uint64_t numeric_binding = 0;
    uint64_t numeric_modules = 0;
};
