// Copying, moving, removing and testing files by name.
#include "foundation/osfile.h"

#include <cstdio>
#include <cstring>
#include <string>

extern "C" int sm_file_copy(const char*, const char*, const char*) { return -1; }
extern "C" int sm_file_move(const char*, const char*, const char*) { return -1; }
extern "C" int sm_file_remove(const char*) { return -1; }
extern "C" int sm_file_exists(const char*) { return 0; }
