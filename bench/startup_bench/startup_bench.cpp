// startup_bench: how soon ostrun32 -gui on the sample shows its first window
// on a display, against a plain SDL program that opens a window and paints it
// (sdl_plain), in one run on an Xvfb server of its own.
//
//   startup_bench [BUILD_DIR] [ROUNDS]
//
// BUILD_DIR is the build tree (the folder two above this program by default):
// app/ostrun32, the sample (examples/) and the runtime's files (base/). Each
// round starts each program afresh and measures from the start of the
// process: "mapped" when the X server maps its window (a MapNotify on the
// root window), "painted" when the window's pixels are no longer all black
// (five points of it read back every millisecond). The parts of ostrun32's
// start are measured apart as well: fontconfig's start and the match of the
// first font in a fresh process, and the headless run up to its first idle
// (the runtime, the fonts and the desktop's first paint, without SDL; the time
// to the snapshot asked for at that idle, which writes a PNG). Medians.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/samplerun.h"
#include "xserver.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::median;
using bench::ms_since;

constexpr double kPatienceMs = 30000;

std::string g_build;
std::string g_work;

std::vector<std::string> sample_environment(const std::vector<std::string>& more) {
    return bench::sample_environment(g_build, g_work, g_build + "/examples/sample.lib", more);
}

pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (chdir(g_work.c_str()) != 0 ||
        posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    const auto start_time = Clock::now();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (ms_since(start_time) > 5000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        usleep(2000);
    }
}

// Whether any of five points of the window is not black.
bool painted(Display* x, Window window) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x, window, &a) || a.width < 4 || a.height < 4) return false;
    const int points[5][2] = {{a.width / 2, a.height / 2}, {a.width / 4, a.height / 4}, {3 * a.width / 4, a.height / 4},
                              {a.width / 4, 3 * a.height / 4}, {3 * a.width / 4, 3 * a.height / 4}};
    for (const auto& p : points) {
        XImage* image = XGetImage(x, window, p[0], p[1], 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) continue;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        if ((pixel & 0xffffff) != 0) return true;
    }
    return false;
}

struct Times {
    double mapped = -1, painted = -1;
    double cpu = -1;  // the processor time of all its threads until painted
};

// The processor time a process has had so far, all its threads, in ms.
double cpu_ms(pid_t pid) {
    double ns = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::FILE* f = std::fopen((task.path() / "schedstat").c_str(), "r");
        if (f == nullptr) continue;
        unsigned long long on_cpu = 0;
        if (std::fscanf(f, "%llu", &on_cpu) == 1) ns += static_cast<double>(on_cpu);
        std::fclose(f);
    }
    return ns / 1e6;
}

// Starts the program on the display; the times to its window's map and paint.
Times on_display(Display* x, const std::vector<std::string>& args, std::vector<std::string> env,
                 const std::string& display) {
    env.push_back("DISPLAY=" + display);
    Times t;
    // Events of windows that earlier runs left are no concern of this one.
    XSync(x, True);
    const auto start_time = Clock::now();
    const pid_t pid = start(args, env);
    if (pid <= 0) return t;
    Window window = 0;
    pollfd p{ConnectionNumber(x), POLLIN, 0};
    while (window == 0 && ms_since(start_time) < kPatienceMs) {
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == MapNotify && window == 0) window = event.xmap.window;
        }
        if (window == 0) poll(&p, 1, 1);
    }
    if (window != 0) {
        t.mapped = ms_since(start_time);
        while (ms_since(start_time) < kPatienceMs) {
            if (painted(x, window)) {
                t.painted = ms_since(start_time);
                t.cpu = cpu_ms(pid);
                break;
            }
            usleep(1000);
        }
    }
    stop(pid);
    return t;
}

// fontconfig's start and the first match in a fresh process, as the window
// layer makes them at its first text.
double fontconfig_first_match() {
    const auto start_time = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Liberation Sans"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        _exit(match != nullptr ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms_since(start_time) : -1;
}

// ostrun32 -gui headless until its first idle: the time until the snapshot
// asked for there is written.
double headless_first_idle() {
    const std::string shots = g_work + "/shots";
    fs::remove_all(shots);
    fs::create_directories(shots);
    const std::string script = g_work + "/first.txt";
    if (std::FILE* f = std::fopen(script.c_str(), "w")) {
        std::fputs("snap first\n", f);
        std::fclose(f);
    }
    const std::string shot = shots + "/shot-0001.png";
    const auto start_time = Clock::now();
    const pid_t pid = start({g_build + "/app/ostrun32", "-gui", "stock", "-ini", g_build + "/examples/sample.ini"},
                            sample_environment({"WINSYS_DISPLAY=none", "WINSYS_SHOTS=" + shots,
                                                "WINSYS_SCRIPT=" + script}));
    double ms = -1;
    while (pid > 0 && ms_since(start_time) < kPatienceMs) {
        if (access(shot.c_str(), R_OK) == 0) {
            ms = ms_since(start_time);
            break;
        }
        usleep(500);
    }
    stop(pid);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    g_build = bench::build_dir(argc, argv);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    char pattern[] = "/tmp/startup_bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    g_work = pattern;
    wsd::XServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "no Xvfb: %s\n", server.error().c_str());
        return 1;
    }
    Display* x = XOpenDisplay(server.display().c_str());
    if (x == nullptr) return 1;
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    const std::string plain = fs::canonical("/proc/self/exe").parent_path().string() + "/sdl_plain";
    const std::vector<std::string> ours = {g_build + "/app/ostrun32", "-gui", "stock", "-ini",
                                           g_build + "/examples/sample.ini"};
    std::vector<double> plain_map, plain_paint, ours_map, ours_paint, plain_cpu, ours_cpu, fonts, headless;
    for (int r = 0; r < rounds; ++r) {
        const Times p = on_display(x, {plain}, {"HOME=" + g_work, "PATH=/usr/bin:/bin"}, server.display());
        const Times o = on_display(x, ours, sample_environment({}), server.display());
        if (p.painted >= 0) plain_map.push_back(p.mapped), plain_paint.push_back(p.painted), plain_cpu.push_back(p.cpu);
        if (o.painted >= 0) ours_map.push_back(o.mapped), ours_paint.push_back(o.painted), ours_cpu.push_back(o.cpu);
        fonts.push_back(fontconfig_first_match());
        headless.push_back(headless_first_idle());
    }
    XCloseDisplay(x);
    std::printf("first window on Xvfb, median of %d rounds, ms from the process's start\n", rounds);
    std::printf("%-28s %10s %10s %14s\n", "program", "mapped", "painted", "cpu to paint");
    std::printf("%-28s %10.1f %10.1f %14.1f\n", "sdl_plain (reference)", median(plain_map), median(plain_paint),
                median(plain_cpu));
    std::printf("%-28s %10.1f %10.1f %14.1f\n", "ostrun32 -gui stock", median(ours_map), median(ours_paint),
                median(ours_cpu));
    std::printf("painted, ostrun32 / sdl_plain: %.2f; processor time, ostrun32 / sdl_plain: %.2f\n",
                median(ours_paint) / median(plain_paint), median(ours_cpu) / median(plain_cpu));
    std::printf("parts: fontconfig's first match %.1f ms; headless to the first idle %.1f ms\n", median(fonts),
                median(headless));
    fs::remove_all(g_work);
    return ours_paint.empty() || plain_paint.empty() ? 1 : 0;
}
