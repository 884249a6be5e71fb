// Files of report output; see rwfiles.h.
#include "report/rwfiles.h"

#include <string>

#include "foundation/osfile.h"
#include "report/rwservice.h"
#include "sm_file.h"

char* rw_temp_create(const char* extension) {
    // The runtime's temporary name is itself reserved by an exclusive
    // creation; the name with the extension is created exclusively too.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const char* base = sm_tmpnam();
        if (base == nullptr) return nullptr;
        const std::string name = std::string(base) + (extension != nullptr ? extension : "");
        const int fd = sys_create_exclusive(name.c_str());
        if (fd < 0) continue;
        sys_close(fd);
        return rw_strndup(name.c_str(), -1);
    }
    return nullptr;
}
