// The device fault shim of the tests that run a program of the built-in
// engine (vdbsql) as a user does: linked into a test build of the program, it
// installs the checked file layer's fault hook from the environment.
//
//   OST_IO_FAULT_AT=k        the k-th write, flush, sync, truncation or
//                            rename (counted from 1, the engine's temporary
//                            database left out) fails, once
//   OST_IO_FAULT_ERRNO=n     with errno n (default EIO)
//   OST_IO_FAULT_COUNT=path  at exit, the number of calls made is written
//                            there, then the numbers of the syncs among them
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "foundation/osfile.h"
#include "vdb/dbfile.h"
#include "vdb/engine.h"

namespace {

long g_calls = 0;
long g_fail_at = 0;
int g_error = EIO;
std::vector<long>* g_syncs = nullptr;

int hook(OsIoOperation op, FILE* stream, size_t) {
    if (stream != nullptr && vdb_engine.temp_db != nullptr && stream == vdb_engine.temp_db->stream) return 0;
    ++g_calls;
    if (op == OsIoOperation::sync && g_syncs != nullptr) g_syncs->push_back(g_calls);
    return g_calls == g_fail_at ? g_error : 0;
}

void write_count() {
    const char* path = std::getenv("OST_IO_FAULT_COUNT");
    if (path == nullptr) return;
    if (FILE* out = std::fopen(path, "w"); out != nullptr) {
        std::fprintf(out, "%ld\n", g_calls);
        for (long call : *g_syncs) std::fprintf(out, "%ld\n", call);
        std::fclose(out);
    }
}

struct Install {
    Install() {
        if (const char* at = std::getenv("OST_IO_FAULT_AT"); at != nullptr) g_fail_at = std::atol(at);
        if (const char* error = std::getenv("OST_IO_FAULT_ERRNO"); error != nullptr) g_error = std::atoi(error);
        g_syncs = new std::vector<long>();  // still there when the program ends
        os_io_fault_hook = hook;
        std::atexit(write_count);
    }
};
const Install g_install;

}  // namespace
