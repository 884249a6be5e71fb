// The runtime services the engine calls, inside the driver library: each
// function has the runtime function's name and signature and calls the slot
// of the kept service table with its arguments unchanged, returning the slot's
// result unchanged. The runtime calls the library only after it accepted a
// table, so the table is always there when these run.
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
EngineRecord* dbi_engine_find(const char* name) { return table().engine_find(name); }  // slot 8
void dbi_engine_status_post(int kind) { table().engine_status_post(kind); }          // slot 17

// Files.
int sys_fclose(FILE* stream) { return table().file_close(stream); }                     // slot 21
FILE* sys_fopen(const char* path, int mode_code) { return table().file_open(path, mode_code); }  // slot 28
int sys_fseek(FILE* stream, long offset, int whence) { return table().file_seek(stream, offset, whence); }  // slot 29
long sys_ftell(FILE* stream) { return table().file_tell(stream); }                      // slot 30

extern "C" {

int sm_tolower(int c) { return table().to_lower(c); }                                  // slot 18
void sm_ffree(void* block) { table().mem_free(block); }                                // slot 22
char* sm_fi_path(const char* name) { return table().fi_path(name); }                   // slot 24
void* sm_fmalloc(size_t size) { return table().mem_alloc(size); }                      // slot 25
const char* sm_msg_get(int number) { return table().msg_get(number); }                 // slot 40
char* sm_strdup(const char* text) { return table().strdup(text); }                     // slot 46
char* sm_tmpnam(void) { return table().tmpnam(); }                                     // slot 47

}  // extern "C"
