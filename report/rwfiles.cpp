// Files of report output; see rwfiles.h.
#include "report/rwfiles.h"

#include <cstdio>
#include <string>

#include "foundation/osfile.h"
#include "report/rwerror.h"
#include "report/rwservice.h"
#include "sm_file.h"

char* rw_temp_create(const char* extension) {
    // The runtime's temporary name is itself reserved by an exclusive
    // creation; the name with the extension is created exclusively too.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const char* base = sm_tmpnam();
        if (base == nullptr) return nullptr;
        if (extension == nullptr || *extension == '\0') return rw_strndup(base, -1);
        const std::string name = std::string(base) + extension;
        const int fd = sys_create_exclusive(name.c_str());
        if (fd < 0) continue;
        sys_close(fd);
        std::remove(base);   // the name with the extension is the one kept
        return rw_strndup(name.c_str(), -1);
    }
    return nullptr;
}

namespace {

constexpr int RW_MSG_NO_OUTPUT = 3;
constexpr int RW_MSG_CREATE = 5;
constexpr int RW_MSG_SPOOL = 41;

void file_error(int number, const char* name) {
    rw_error_context(RW_SLOT_FILE, name != nullptr ? name : "");
    rw_error(rw_code(1, RW_CTX_FILE, number));
}

}  // namespace

std::FILE* rw_spool_open(const char* destination, char** temp_name) {
    if (destination == nullptr || *destination == '\0') {
        rw_error(rw_code(1, RW_CTX_NONE, RW_MSG_NO_OUTPUT));
        return nullptr;
    }
    rw_free(*temp_name);
    *temp_name = rw_temp_create("");
    std::FILE* stream = *temp_name != nullptr ? sys_fopen(*temp_name, SYS_FOPEN_WB) : nullptr;
    if (stream == nullptr) {
        if (*temp_name != nullptr) std::remove(*temp_name);
        rw_free(*temp_name);
        *temp_name = nullptr;
        file_error(RW_MSG_CREATE, destination);
    }
    return stream;
}

void rw_spool_close(const char* destination, char** temp_name) {
    if (*temp_name == nullptr) return;
    if (destination != nullptr && *destination != '\0' && rw_copy_file(destination, *temp_name) != 0)
        file_error(RW_MSG_SPOOL, destination);
    std::remove(*temp_name);
    rw_free(*temp_name);
    *temp_name = nullptr;
}

int rw_copy_file(const char* destination, const char* source) {
    std::FILE* in = sys_fopen(source, SYS_FOPEN_RB);
    if (in == nullptr) return 0;
    std::FILE* out = sys_fopen(destination, SYS_FOPEN_W);
    if (out == nullptr) {
        std::fclose(in);
        return 1;
    }
    char block[256];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, in)) > 0) std::fwrite(block, 1, got, out);
    std::fclose(in);
    std::fclose(out);
    return 0;
}
