// pump_bench: what PeekMessage costs a program on a display, where each call
// may take the display's events (keys typed during a long run), against the
// same calls headless, in one run on an Xvfb server of its own.
//
//   pump_bench [CALLS]
//
// The program runs itself twice as a child: once on the display, once with
// WINSYS_DISPLAY=none. Each child shows a window, waits for its first timer
// (by then the display's window is open), then makes CALLS calls of
// PeekMessage with an empty queue, as a report run looking for keys between
// its lines does, and prints the nanoseconds per call. Medians of 5 rounds.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "winsys/win32.h"
#include "xserver.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The child: a window, its first timer, then the calls.
int child(long calls) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = "pumpbench";
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "pumpbench", "pump_bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                nullptr, nullptr, nullptr, nullptr);
    if (hwnd == nullptr) return 1;
    SetTimer(hwnd, 1, 50, nullptr);
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0) && msg.message != WM_TIMER) DispatchMessageA(&msg);
    KillTimer(hwnd, 1);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    long found = 0;
    const auto start = Clock::now();
    for (long i = 0; i < calls; ++i) found += PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(calls);
    std::printf("%.1f %ld\n", ns, found);
    DestroyWindow(hwnd);
    return 0;
}

// Runs the child with the extra settings; its nanoseconds per call, -1 on failure.
double run_child(const std::string& self, long calls, const std::vector<std::string>& settings) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            entry.rfind("WINSYS_", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.insert(env.end(), settings.begin(), settings.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string count = std::to_string(calls);
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--child"), const_cast<char*>(count.c_str()),
                    nullptr};
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while (spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::atof(text.c_str());
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--child") == 0) return child(std::atol(argv[2]));
    const long calls = argc > 1 ? std::max(1L, std::atol(argv[1])) : 1000000;
    wsd::XServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "no Xvfb: %s\n", server.error().c_str());
        return 1;
    }
    const std::string self = "/proc/self/exe";
    char path[4096];
    const ssize_t length = readlink(self.c_str(), path, sizeof path - 1);
    if (length <= 0) return 1;
    path[length] = '\0';
    std::vector<double> shown, headless;
    for (int round = 0; round < 5; ++round) {
        shown.push_back(run_child(path, calls, {"DISPLAY=" + server.display()}));
        headless.push_back(run_child(path, calls, {"WINSYS_DISPLAY=none"}));
    }
    if (*std::min_element(shown.begin(), shown.end()) < 0 || *std::min_element(headless.begin(), headless.end()) < 0) {
        std::fprintf(stderr, "a child failed\n");
        return 1;
    }
    std::printf("PeekMessage with an empty queue, %ld calls, median of 5 rounds\n", calls);
    std::printf("%-24s %10.1f ns per call\n", "on the display", median(shown));
    std::printf("%-24s %10.1f ns per call\n", "headless", median(headless));
    std::printf("display / headless: %.2f\n", median(shown) / median(headless));
    return 0;
}
