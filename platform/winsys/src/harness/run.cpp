// Running: dispatch until idle, moving the clock, playing scripts, and the
// idle step that GetMessage and WaitMessage take when the queue is empty.
//
// At idle the next step runs: the clock first jumps to its time, and a timer
// due no later fires first, at its own time. With no step left the clock
// stays; a wait then is a failure, reported once, after which the harness
// closes the application's main windows as a user closes them and, if the
// program still waits (a question nobody can answer), ends its message loop
// with WM_QUIT and the exit status kInputEndedStatus. A program that does
// not end even then is ended with that status.
//
// Outside tests (no winsys::reset), the steps come from the file that
// WINSYS_SCRIPT names; without it, when standard input is a terminal, the
// lines typed there are the script and the clock follows real time. On a
// display (src/display) the idle step presents the desktop, then sleeps until
// an event, a timer, a step or 100 ms; the terminal's lines are not read and
// a script's steps wait for their times on the real clock.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/world.h"
#include "platform/regfile.h"

namespace ws {

namespace {

constexpr long kDispatchLimit = 10000000;  // messages in one run before it is taken for an endless loop
constexpr int kEndLimit = 1000;            // idle waits after the quit before the process is ended
constexpr int kInputEndedStatus = 3;       // the exit status of a run whose input ended before the program did
constexpr int kPollLimitMs = 100;

bool outside_terminal = false;
std::string terminal_line;

int32_t signed_diff(DWORD a, DWORD b) { return static_cast<int32_t>(a - b); }

void step_failed(const winsys::Step& s, const std::string& text) {
    World& w = world();
    report_failure((s.line > 0 ? "line " + std::to_string(s.line) + ": " : std::string("script step: ")) + text);
    w.steps.clear();
    w.script_failed = true;
}

bool resolve_window(const winsys::Step& s, const winsys::Where& where, HWND* out) {
    HWND h = where.hwnd;
    if (h == nullptr && !where.path.empty()) {
        h = winsys::find_path(where.path);
        if (h == nullptr) {
            step_failed(s, "no window for the path " + where.path);
            return false;
        }
    }
    if (h == nullptr || window_of(h) == nullptr) {
        step_failed(s, "the step's window is gone");
        return false;
    }
    *out = h;
    return true;
}

bool resolve_point(const winsys::Step& s, const winsys::Where& where, POINT* out) {
    if (where.hwnd == nullptr && where.path.empty()) {
        *out = where.point;
        return true;
    }
    HWND h = nullptr;
    if (!resolve_window(s, where, &h)) return false;
    POINT p = where.point;
    if (!where.has_point) {
        RECT c{};
        GetClientRect(h, &c);
        p = {c.right / 2, c.bottom / 2};
    }
    ClientToScreen(h, &p);
    *out = p;
    return true;
}

void modifiers(unsigned mods, bool down) {
    const int order[] = {VK_CONTROL, VK_SHIFT, VK_MENU};
    const unsigned bits[] = {winsys::kCtrl, winsys::kShift, winsys::kAlt};
    if (down) {
        for (int i = 0; i < 3; ++i)
            if (mods & bits[i]) queue_key(order[i], true);
    } else {
        for (int i = 2; i >= 0; --i)
            if (mods & bits[i]) queue_key(order[i], false);
    }
}

void size_move(HWND hwnd, int x, int y, int cx, int cy, UINT flags) {
    SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    if (window_of(hwnd) != nullptr) SetWindowPos(hwnd, nullptr, x, y, cx, cy, flags | SWP_NOZORDER | SWP_NOACTIVATE);
    if (window_of(hwnd) != nullptr) SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

void end_session() {
    std::vector<HWND> tops = window_of(world().desktop)->children;
    bool agreed = true;
    for (HWND t : tops)
        if (window_of(t) != nullptr && !SendMessageA(t, WM_QUERYENDSESSION, 0, 0)) agreed = false;
    for (HWND t : tops)
        if (window_of(t) != nullptr) SendMessageA(t, WM_ENDSESSION, agreed ? TRUE : FALSE, 0);
}

void run_next_step() {
    World& w = world();
    winsys::Step step = std::move(w.steps.front());
    w.steps.pop_front();
    w.last_step_time = now();
    run_step(step);
}

// Runs the next step, or moves the clock to the timer due before it. False
// when there is no step.
bool step_or_timer() {
    World& w = world();
    if (w.steps.empty()) return false;
    const DWORD due = w.last_step_time + w.steps.front().after;
    bool any = false;
    const DWORD timer = next_timer_due(&any);
    if (!w.real_clock && any && signed_diff(timer, due) <= 0 && signed_diff(timer, now()) > 0) {
        set_clock(timer);
        return true;
    }
    if (signed_diff(due, now()) > 0) {
        if (w.real_clock) return true;  // the real clock gets there by itself
        set_clock(due);
    }
    run_next_step();
    return true;
}

std::string waiting_windows() {
    std::string names;
    for (HWND t : window_of(world().desktop)->children) {
        const Window* tw = window_of(t);
        if (tw == nullptr || !(tw->style & WS_VISIBLE)) continue;
        if (!names.empty()) names += ", ";
        names += tw->cls->name + " \"" + tw->text + "\"";
    }
    return names.empty() ? "none" : names;
}

void idle_with_nothing() {
    World& w = world();
    ++w.idle_failures;
    if (w.idle_failures == 1) {
        report_failure("the program waits for input with no script step left (windows: " + waiting_windows() + ")");
        bool closing = false;
        for (HWND t : window_of(w.desktop)->children) {
            const Window* tw = window_of(t);
            if (tw != nullptr && (tw->style & WS_VISIBLE) && tw->owner == nullptr) {
                PostMessageA(t, WM_CLOSE, 0, 0);
                closing = true;
            }
        }
        if (closing) return;
    }
    if (w.idle_failures == 2)
        report_failure("the program still waits after its windows were closed: its message loop is ended (exit status " +
                       std::to_string(kInputEndedStatus) + ")");
    if (w.idle_failures > kEndLimit) {
        report_failure("the program does not end after WM_QUIT");
        std::fflush(nullptr);
        std::_Exit(kInputEndedStatus);
    }
    PostQuitMessage(kInputEndedStatus);
}

// Reads what WINSYS_SCRIPT names, or turns to the terminal's lines, once;
// the terminal only once no display is to be used (it may fail to open).
void prepare_outside_input() {
    World& w = world();
    if (w.real_input_checked) return;
    const char* file = std::getenv("WINSYS_SCRIPT");
    const bool scripted = file != nullptr && *file != '\0';
    if (!scripted && display_wanted()) return;
    w.real_input_checked = true;
    if (scripted) {
        std::vector<uint8_t> bytes;
        const bool read = regfile_read(file, &bytes);
        winsys::Script script;
        std::string error;
        if (!read) {
            report_failure(std::string("cannot read the script ") + file);
        } else if (!winsys::parse_script(std::string(bytes.begin(), bytes.end()), &script, &error)) {
            report_failure(std::string(file) + ", " + error);
        } else {
            winsys::play(script);
        }
        return;
    }
    if (isatty(0)) {
        outside_terminal = true;
        start_real_clock();
    }
}

// Waits on the terminal until a line, the next timer or the next step is due.
void wait_terminal() {
    World& w = world();
    int timeout = kPollLimitMs;
    bool any = false;
    const DWORD timer = next_timer_due(&any);
    if (any) timeout = std::min<int>(timeout, std::max<int>(0, signed_diff(timer, now())));
    if (!w.steps.empty())
        timeout = std::min<int>(timeout, std::max<int>(0, signed_diff(w.last_step_time + w.steps.front().after, now())));
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, timeout) <= 0) return;
    char buffer[512];
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n <= 0) {
        outside_terminal = false;  // end of input: from now on as without a terminal
        return;
    }
    terminal_line.append(buffer, static_cast<size_t>(n));
    size_t eol;
    while ((eol = terminal_line.find('\n')) != std::string::npos) {
        std::string line = terminal_line.substr(0, eol);
        terminal_line.erase(0, eol + 1);
        winsys::Script script;
        std::string error;
        if (winsys::parse_script(line, &script, &error))
            winsys::play(script);
        else
            std::fprintf(stderr, "winsys: %s\n", error.c_str());
    }
}

void advance_to(DWORD target) {
    for (;;) {
        winsys::run_until_idle();
        bool any = false;
        const DWORD due = next_timer_due(&any);
        if (any && signed_diff(due, now()) > 0 && signed_diff(due, target) <= 0) {
            set_clock(due);
            continue;
        }
        break;
    }
    if (signed_diff(target, now()) > 0) set_clock(target);
    winsys::run_until_idle();
}

// Waits on the display until an event, the next timer, the next step or
// 100 ms; a step that is due runs first.
void wait_display() {
    World& w = world();
    int timeout = kPollLimitMs;
    bool any = false;
    const DWORD timer = next_timer_due(&any);
    if (any) timeout = std::min<int>(timeout, std::max<int>(0, signed_diff(timer, now())));
    if (!w.steps.empty()) {
        const int32_t step = signed_diff(w.last_step_time + w.steps.front().after, now());
        if (step <= 0) {
            run_next_step();
            return;
        }
        timeout = std::min<int>(timeout, step);
    }
    display_wait(timeout);
}

}  // namespace

void wait_idle() {
    World& w = world();
    if (!w.tested) {
        // The display shows what was drawn before any file of it is written.
        const bool drawn = surfaces_changed(true);
        const bool shown = display_at_idle();
        prepare_outside_input();
        shots_at_idle(drawn);
        if (shown) {
            wait_display();
            return;
        }
    }
    if (outside_terminal && !w.tested) {
        if (!w.steps.empty() && signed_diff(w.last_step_time + w.steps.front().after, now()) <= 0) {
            run_next_step();
            return;
        }
        wait_terminal();
        return;
    }
    if (step_or_timer()) return;
    idle_with_nothing();
}

void run_step(const winsys::Step& s) {
    using winsys::StepKind;
    POINT p{}, to{};
    HWND h = nullptr;
    switch (s.kind) {
        case StepKind::type:
            for (unsigned char c : s.text) {
                int vk = 0;
                bool shift = false;
                if (!key_for_char(c, &vk, &shift)) {
                    queue_char(c);
                    continue;
                }
                if (shift) queue_key(VK_SHIFT, true);
                queue_key(vk, true);
                queue_key(vk, false);
                if (shift) queue_key(VK_SHIFT, false);
            }
            break;
        case StepKind::key:
            modifiers(s.mods, true);
            queue_key(s.vk, true);
            queue_key(s.vk, false);
            modifiers(s.mods, false);
            break;
        case StepKind::click:
        case StepKind::double_click:
        case StepKind::press:
        case StepKind::release:
        case StepKind::move_mouse:
        case StepKind::wheel:
            if (!resolve_point(s, s.where, &p)) return;
            modifiers(s.mods, true);
            queue_mouse(InputEvent::mouse_move, p, s.button, 0);
            if (s.kind == StepKind::wheel) queue_mouse(InputEvent::wheel, p, s.button, s.amount);
            for (int i = 0; i < (s.kind == StepKind::double_click ? 2 : 1); ++i) {
                if (s.kind == StepKind::click || s.kind == StepKind::double_click || s.kind == StepKind::press)
                    queue_mouse(InputEvent::button_down, p, s.button, 0);
                if (s.kind == StepKind::click || s.kind == StepKind::double_click || s.kind == StepKind::release)
                    queue_mouse(InputEvent::button_up, p, s.button, 0);
            }
            modifiers(s.mods, false);
            break;
        case StepKind::drag:
            if (!resolve_point(s, s.where, &p) || !resolve_point(s, s.to, &to)) return;
            modifiers(s.mods, true);
            queue_mouse(InputEvent::mouse_move, p, s.button, 0);
            queue_mouse(InputEvent::button_down, p, s.button, 0);
            for (int i = 1; i <= s.steps; ++i) {
                POINT q{p.x + (to.x - p.x) * i / s.steps, p.y + (to.y - p.y) * i / s.steps};
                queue_mouse(InputEvent::mouse_move, q, s.button, 0);
            }
            queue_mouse(InputEvent::button_up, to, s.button, 0);
            modifiers(s.mods, false);
            break;
        case StepKind::resize:
            if (!resolve_window(s, s.where, &h)) return;
            size_move(h, 0, 0, s.x, s.y, SWP_NOMOVE);
            break;
        case StepKind::move:
            if (!resolve_window(s, s.where, &h)) return;
            size_move(h, s.x, s.y, 0, 0, SWP_NOSIZE);
            break;
        case StepKind::close:
            if (!resolve_window(s, s.where, &h)) return;
            PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case StepKind::switch_app:
            switch_app(s.app);
            break;
        case StepKind::end_session:
            end_session();
            break;
        case StepKind::wait:
            break;
        case StepKind::check:
            if (s.check) s.check();
            break;
        case StepKind::snapshot:
            take_named_shot(s.text);
            break;
        case StepKind::answer_box:
        case StepKind::answer_file:
        case StepKind::answer_folder:
        case StepKind::answer_print: {
            std::string why;
            if (!dialog_answer_step(s, &why)) step_failed(s, why);
            break;
        }
        case StepKind::menu: {
            std::string why;
            if (!menu_step(s.text, &why)) step_failed(s, why);
            break;
        }
        case StepKind::drop_files:
            if (!resolve_point(s, s.where, &p)) return;
            drop_files_at(p, s.files);
            break;
    }
}

}  // namespace ws

namespace winsys {

void run_until_idle() {
    for (long n = 0;; ++n) {
        MSG m{};
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) || m.message == WM_QUIT) return;
        PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
        TranslateMessage(&m);
        DispatchMessageA(&m);
        if (n > ws::kDispatchLimit) {
            ws::report_failure("the queue never becomes idle");
            return;
        }
    }
}

void advance(DWORD ms) { ws::advance_to(ws::now() + ms); }

void play(const Script& script) {
    ws::World& w = ws::world();
    if (w.steps.empty()) w.last_step_time = ws::now();
    w.steps.insert(w.steps.end(), script.steps.begin(), script.steps.end());
    w.idle_failures = 0;
    w.script_failed = false;
}

bool run_script(const Script& script) {
    ws::World& w = ws::world();
    play(script);
    for (;;) {
        run_until_idle();
        if (!ws::step_or_timer()) break;
    }
    run_until_idle();
    const bool ok = !w.script_failed;
    w.script_failed = false;
    return ok;
}

size_t steps_left() { return ws::world().steps.size(); }

}  // namespace winsys
