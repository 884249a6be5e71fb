// What the benchmarks that run ostrun32 on the sample share: the build tree
// they find it in, the sample's environment as scripts/run.sh sets it, and
// their clock and medians.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median of the figures; -1 without any.
inline double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The build tree: the argument, else the folder two above this program.
inline std::string build_dir(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path given =
        argc > 1 ? fs::path(argv[1]) : fs::canonical("/proc/self/exe").parent_path().parent_path();
    return fs::absolute(given).lexically_normal().string();
}

// ostrun32's environment on the sample of the build tree: work is the home
// and temporary folder, library the application library; more is added.
inline std::vector<std::string> sample_environment(const std::string& build, const std::string& work,
                                                   const std::string& library,
                                                   const std::vector<std::string>& more) {
    std::vector<std::string> env = {"SMBASE=" + build + "/base",
                                    "TERM=xterm",
                                    "PATH=/usr/bin:/bin",
                                    "HOME=" + work,
                                    "TMP=" + work,
                                    "ASAN_OPTIONS=detect_leaks=0",
                                    "SMFLIBS=" + library,
                                    "SMPATH=" + build + "/examples|" + build + "/base",
                                    "SMINITZEL=sample.zel"};
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

}  // namespace bench
