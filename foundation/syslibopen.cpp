// Opening a system library along the search path or in SMBASE; see syslibopen.h.
#include "foundation/syslibopen.h"

#include <string>

#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/objsearch.h"
#include "foundation/setup.h"
#include "sm_lib.h"

int lib_open_system_library(const char* name, int missing) {
    if (KvFile* found = kv_file_find_open(name, OBJ_LIBRARY, 0)) {
        kv_file_close(found, 0);
        return sm_l_open_syslib(name);
    }
    const std::string in_base = std::string(setup_smbase()) + "/" + name;
    if (KvFile* there = kv_disk_open(in_base.c_str(), 0)) {
        kv_file_close(there, 0);
        return sm_l_open_syslib(in_base.c_str());
    }
    return missing;
}
