// Helpers of the configuration-file tests: running the cfgc tool on a source
// text, writing files with the runtime's writers, and the build's directories.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "foundation/kvfile.h"
#include "support/tempdir.h"

namespace cfg_test {

inline std::string env_dir(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// What a run of cfgc left behind.
struct ToolRun {
    int status = -1;       // the exit status
    std::string errors;    // what it wrote to standard error
    std::string output;    // the path of the file it was asked to write
};

// Writes source into dir as "source.txt" and runs "cfgc kind -o out source".
inline ToolRun run_cfgc(const ost_test::TempDir& dir, const std::string& kind, const std::string& source,
                        const std::string& out_name = "out.bin") {
    ToolRun run;
    const std::string source_path = dir.write("source.txt", source);
    run.output = dir.file(out_name);
    const std::string errors_path = dir.file("errors.txt");
    const std::string command = std::string("'").append(env_dir("OST_BINARY_DIR")) + "/tools/cfgc' " + kind +
                                " -o '" + run.output + "' '" + source_path + "' 2>'" + errors_path + "'";
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const auto bytes = ost_test::read_file(errors_path);
    run.errors.assign(bytes.begin(), bytes.end());
    return run;
}

// Writes a file through one of the runtime's writers; its path, or "" when the
// writer failed.
inline std::string write_with(const ost_test::TempDir& dir, const std::string& name,
                              const std::function<int(KvFile*)>& writer) {
    const std::string path = dir.file(name);
    KvFile* file = kv_disk_open(path.c_str(), KV_MODE_WRITE | KV_MODE_CREATE);
    if (file == nullptr) return "";
    const bool ok = writer(file) == 0 && kv_file_flush(file) == 0;
    kv_file_close(file, ok ? 0 : 1);
    return ok ? path : "";
}

}  // namespace cfg_test
