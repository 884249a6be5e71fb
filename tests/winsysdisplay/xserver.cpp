// The test's own Xvfb server, and its Xlib requests.
#include "xserver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace wsd {

namespace {

// One budget for the whole start: the constructor turns it into a fixed end time, so output that
// arrives in pieces does not extend it.
constexpr auto kStartPatience = std::chrono::seconds(30);

// An error of a request (a window gone meanwhile) is the test's to see as a
// failed call, not the end of the test process.
bool g_x_error = false;
// Xlib's default handler would exit the process. Errors arrive some time after the request, so the
// callers run XSync before they read the flag.
int note_x_error(Display*, XErrorEvent*) {
    g_x_error = true;
    return 0;
}

// Clears the flag before connecting, so a helper that reads it after its own XSync sees the errors
// raised since this call.
Display* open_display(const std::string& name) {
    XSetErrorHandler(note_x_error);
    g_x_error = false;
    return XOpenDisplay(name.c_str());
}

}  // namespace

std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        // The exit status is dropped, so a command that fails silently looks like one that printed
        // nothing.
        pclose(p);
    }
    return out;
}

std::string xdotool(const std::string& display, const std::string& arguments) {
    // The arguments join the shell line as they stand, so quoting is up to the caller.
    return output_of("DISPLAY=" + display + " LC_ALL=C.UTF-8 timeout 30 xdotool " + arguments + " 2>/dev/null");
}

XServer::XServer() {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "no pipe";
        return;
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        error_ = "no fork";
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (pid_ == 0) {
        // The server goes with the test process, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal covers a parent that dies after the prctl call; a changed parent id
        // shows that it died before.
        if (getppid() != parent) _exit(127);
        close(fds[0]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // The write end stays open across the exec, and the server gets its number as the place to
        // write the display.
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Reached when the exec failed. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // With the parent's copy closed, a server that dies gives end of file at once instead of a
    // wait until the time is up.
    close(fds[1]);
    std::string number;
    const auto end = std::chrono::steady_clock::now() + kStartPatience;
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the time left decides.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    // The newline marks the number as complete: "7\n" gives ":7", and an empty line counts as a
    // failed start.
    const size_t eol = number.find('\n');
    if (eol == std::string::npos || eol == 0) {
        error_ = "Xvfb did not start (is the xvfb package installed?)";
        return;
    }
    display_ = ":" + number.substr(0, eol);
}

XServer::~XServer() {
    // After a failed pipe or fork the id is -1, and kill would take that as every process it may
    // signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

bool send_close_request(const std::string& display, unsigned long window) {
    Display* d = open_display(display);
    if (d == nullptr) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window.
    XSendEvent(d, window, False, NoEventMask, &e);
    XSync(d, False);
    XCloseDisplay(d);
    return !g_x_error;
}

FocusedWindow::FocusedWindow(const std::string& display) {
    Display* d = open_display(display);
    if (d == nullptr) return;
    display_ = d;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
    // Selected before the window is mapped, or the MapNotify awaited below could be missed.
    XSelectInput(d, w, StructureNotifyMask);
    XMapWindow(d, w);
    // Only a viewable window takes the focus.
    for (XEvent e{}; XNextEvent(d, &e) == 0;)
        if (e.type == MapNotify && e.xmap.window == w) break;
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    window_ = w;
}

FocusedWindow::~FocusedWindow() {
    // Closing the connection also destroys the window, which gives up the focus.
    if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

bool set_input_focus(const std::string& display, unsigned long window) {
    Display* d = open_display(display);
    if (d == nullptr) return false;
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
    return !g_x_error;
}

bool bind_spare_key(const std::string& display, unsigned long keysym) {
    Display* d = open_display(display);
    if (d == nullptr) return false;
    int first = 0, last = 0;
    XDisplayKeycodes(d, &first, &last);
    int per_code = 0;
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(first), last - first + 1, &per_code);
    bool bound = false;
    // Each code owns per_code entries in a row: with first 8 and per_code 7, code 10 starts at
    // entry 14. The search runs from the highest code down and stops at the first one whose
    // entries are all NoSymbol.
    for (int code = last; map != nullptr && code >= first && !bound; --code) {
        bool empty = true;
        for (int i = 0; i < per_code; ++i)
            if (map[(code - first) * per_code + i] != NoSymbol) empty = false;
        if (!empty) continue;
        KeySym sym = keysym;
        XChangeKeyboardMapping(d, code, 1, &sym, 1);
        bound = true;
    }
    if (map != nullptr) XFree(map);
    XSync(d, False);
    XCloseDisplay(d);
    return bound && !g_x_error;
}

}  // namespace wsd
