// The runtime services the engine calls, inside the driver library: each
// function has the runtime function's name and signature and calls the slot
// of the kept service table with its arguments unchanged, returning the slot's
// result unchanged. The runtime calls the library only after it accepted a
// table, so the table is always there when these run.
#include <cstring>

#include "dbi/events.h"
#include "foundation/osfile.h"
#include "sm_alloc.h"
#include "sm_file.h"
#include "sm_msgs.h"
#include "sm_text.h"
#include "sm_window.h"
#include "vdbdm/services.h"

namespace {

const DriverServiceTable& table() { return *vdbdm_services(); }

}  // namespace

// Database interface.
char* dbi_scratch_buffer() { return table().scratch_buffer(); }                      // slot 4
int dbi_scratch_buffer_size() { return table().scratch_buffer_size(); }              // slot 5
EngineRecord* dbi_engine_find(const char* name) { return table().engine_find(name); }  // slot 8
int dbi_service_true(int kind) { return table().service_true(kind); }                 // slot 12
void dbi_engine_status_post(int kind) { table().engine_status_post(kind); }          // slot 17

// Files.
int sys_fclose(FILE* stream) { return table().file_close(stream); }                     // slot 21
FILE* sys_fopen(const char* path, int mode_code) { return table().file_open(path, mode_code); }  // slot 28
int sys_fseek(FILE* stream, long offset, int whence) { return table().file_seek(stream, offset, whence); }  // slot 29
long sys_ftell(FILE* stream) { return table().file_tell(stream); }                      // slot 30

// The table has no slot that tells the base directory: here a file name only
// has its backslashes turned into slashes, and "$SMBASE" stays for the
// file-open slot to expand. The result lives in one buffer that every call
// reuses; null for a null or empty path or when memory runs out.
char* sys_expand_base(const char* path) {
    static char* buffer = nullptr;
    if (path == nullptr || *path == '\0') return nullptr;
    if (path == buffer) return buffer;
    const size_t n = std::strlen(path) + 1;
    auto* grown = static_cast<char*>(sm_fmalloc(n));
    if (grown == nullptr) return nullptr;
    for (size_t i = 0; i < n; ++i) grown[i] = path[i] == '\\' ? '/' : path[i];
    sm_ffree(buffer);
    buffer = grown;
    return buffer;
}

extern "C" {

int sm_tolower(int c) { return table().to_lower(c); }                                  // slot 18
void sm_ffree(void* block) { table().mem_free(block); }                                // slot 22
char* sm_fi_path(const char* name) { return table().fi_path(name); }                   // slot 24
void* sm_fmalloc(size_t size) { return table().mem_alloc(size); }                      // slot 25
const char* sm_msg_get(int number) { return table().msg_get(number); }                 // slot 40
char* sm_strdup(const char* text) { return table().strdup(text); }                     // slot 46
char* sm_tmpnam(void) { return table().tmpnam(); }                                     // slot 47

}  // extern "C"
