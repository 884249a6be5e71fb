// HKEY_CLASSES_ROOT of the in-process COM layer: an in-memory registry.
//
// Keys are paths joined by backslashes ("CLSID\{...}\InprocServer32"),
// compared without regard to case; each holds named text values, the
// default value having the empty name. The registry is filled from a
// registry file and by the program itself (com_registry_set).
//
// A registry file is in the initialisation-file format: each section names a
// key path and each line a value of that key, "@" standing for the default
// value:
//
//   [Test.Calc.1]
//   @=Test calculator
//   [Test.Calc.1\CLSID]
//   @={5A1C0C01-0000-4000-8000-00000000C0DE}
//   [CLSID\{5A1C0C01-0000-4000-8000-00000000C0DE}\InprocServer32]
//   @=/path/to/libserver.so
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Adds the keys and values of a registry file (values already present are
// replaced). Returns the number of keys read, -1 when the file cannot be read.
int com_registry_load(const char* path);
// Sets a value (the empty name for the default value), making the key and
// its parents.
void com_registry_set(std::string_view key, std::string_view name, std::string_view value);
// True when the key exists.
bool com_registry_has_key(std::string_view key);
// Reads a value; false when the key or the value is missing.
bool com_registry_get(std::string_view key, std::string_view name, std::string* out);
// The names of the direct subkeys of a key, in a fixed order (sorted without
// regard to case); the registry's top keys for the empty path.
std::vector<std::string> com_registry_subkeys(std::string_view key);
// Forgets every key.
void com_registry_clear();
