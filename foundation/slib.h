// The list of loaded shared libraries, through which Zel programs and the runtime
// reach functions of outside libraries by name.
//
// The exported functions (sm_slib_load, sm_slib_error, sm_slib_proc,
// sm_slib_install) are declared in sm_install.h. Libraries are kept in a list,
// the most recently loaded or asked-for first; a symbol is looked up from the
// front. Libraries stay loaded until slib_free_all at shut-down.
#pragma once

#include "sm_install.h"

// Calls fn(library name, library handle, 0, user) for each loaded library, front
// first, until a call returns non-null, and returns that value; null when none
// does.
using SlibVisitor = void* (*)(const char* name, void* handle, int zero, void* user);
void* slib_foreach(SlibVisitor fn, void* user);

// Frees every loaded library; the list ends empty. Called at shut-down.
void slib_free_all();

// Loads the built-in libraries "KERNEL32" and "USER32" (both the running program)
// so that operating-system functions can be installed by name. Called at start-up.
void slib_load_builtin();
