// Opening a system library that the build puts into the base directory: the
// runtime's own ("ostrun5.lib") and the report writer's ("ostrw5.lib").
#pragma once

// Opens the library as a system library, found along the search path
// (current directory, the initialisation search path, SMPATH), else in the
// base directory SMBASE names. The library number, sm_l_open_syslib's
// negative code, or missing when neither place holds the file.
int lib_open_system_library(const char* name, int missing);
