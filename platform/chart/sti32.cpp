// The chart library: the operations the runtime imports by ordinal; see
// sti32.h.
#include "platform/chart/sti32.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// Appends "<name>(<arguments>) = <result>" to the recording file, when one is
// named.
int record(const char* name, const std::string& arguments, int result) {
    const char* path = std::getenv(STI32_RECORD_VARIABLE);
    if (path == nullptr || *path == '\0') return result;
    if (std::FILE* out = std::fopen(path, "a")) {
        std::fprintf(out, "%s(%s) = %d\n", name, arguments.c_str(), result);
        std::fclose(out);
    }
    return result;
}

std::string quoted(const char* text) { return std::string("\"") + (text != nullptr ? text : "") + "\""; }

bool graph_files_present() {
    const char* directory = std::getenv("IPT");
    if (directory == nullptr || *directory == '\0') return false;
    const std::string path = std::string(directory) + "/grafcap";
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool g_begun = false;

int op_begin() {
    g_begun = graph_files_present();
    return record("Begin", "", g_begun ? 0 : -1);
}

int op_end() {
    g_begun = false;
    return record("End", "", 0);
}

int op_new() { return record("New", "", g_begun ? 0 : -1); }

int op_open(const char* file, int mode) {
    // Reading saved charts comes with the chart file format; until then every
    // file is refused.
    return record("Open", quoted(file) + ", " + std::to_string(mode), -1);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* sti32_entry(int ordinal) {
    switch (ordinal) {
        case STI32_BEGIN: return reinterpret_cast<void*>(static_cast<Sti32Void>(op_begin));
        case STI32_END: return reinterpret_cast<void*>(static_cast<Sti32Void>(op_end));
        case STI32_NEW: return reinterpret_cast<void*>(static_cast<Sti32Void>(op_new));
        case STI32_OPEN: return reinterpret_cast<void*>(static_cast<Sti32Open>(op_open));
        default: return nullptr;
    }
}
