// Shared libraries: the substitute of the Windows library loader.
//
// Windows library names are mapped to shared objects: "name.dll" (or an
// ActiveX control's "name.ocx"), or a name without an extension, is looked up
// as "libname.so" and then "name.so", in the directory the name gives or else
// along the dynamic loader's library path; a name with another extension is
// loaded as it stands. A few libraries whose run-time packages install only a
// versioned file ("libxml2.dll" as "libxml2.so.2") are tried under that name
// last. The system library names "KERNEL32" and "USER32" (with or without
// ".dll", in any case) stand for the running program itself and everything it
// has loaded globally. Backslashes in names become slashes.
#pragma once

#include <string>
#include <vector>

// The file names tried for a library name, in order; empty for the names that
// stand for the running program.
std::vector<std::string> dynlib_candidates(const char* name);

// The handle of a library that is already loaded (by dynlib_open or at the
// program's start), found by the same candidates; null when none is loaded.
// Never loads one. The handle needs no dynlib_close.
void* dynlib_find_loaded(const char* name);

// Loads a library. Returns its handle, or null with *error set to the system's
// error code (never 0 on failure); *error is 0 on success.
void* dynlib_open(const char* name, int* error);

// The address of a symbol in a loaded library, or null.
void* dynlib_symbol(void* handle, const char* symbol);

// Releases a handle from dynlib_open.
void dynlib_close(void* handle);

// The loader's description of the last failure of dynlib_open (empty when the
// last call succeeded).
const std::string& dynlib_last_error_text();
