// Processes: CreateProcess runs the command line through /bin/sh -c with the
// project's one spawn function and does not wait; WaitForSingleObject and
// GetExitCodeProcess look at the real child in real time. CreateProcess fails
// only when the shell cannot start; a command the shell does not find ends
// with status 127. The start-up information's show state changes nothing.
#include <time.h>
#include <unistd.h>

#include "core/world.h"
#include "platform/spawn.h"

namespace ws {
namespace {

constexpr long kPollNanoseconds = 2 * 1000 * 1000;
constexpr DWORD kThreadId = 1;

Process* process_of(HANDLE h) { return world().kernel.get_as<Process>(value_of(h), Kind::process); }

// Reaps the child if it has ended; true when it has.
bool check_ended(Process* p, bool block) {
    if (p->exited) return true;
    int status = 0;
    int r = block ? (spawn_wait(p->pid, &status) == 0 ? 1 : -1) : spawn_poll(p->pid, &status);
    if (r == 0) return false;
    p->exited = true;
    p->code = r > 0 ? spawn_exit_code(status) : -1;
    return true;
}

}  // namespace
}  // namespace ws

using namespace ws;

extern "C" {

BOOL CreateProcessA(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL inherit_handles, DWORD, LPVOID, LPCSTR, STARTUPINFOA*, PROCESS_INFORMATION* out) {
    const char* command = command_line != nullptr ? command_line : application;
    if (command == nullptr) return FALSE;
    SpawnOptions options;
    options.close_other_files = inherit_handles == FALSE;
    pid_t pid = 0;
    const int rc = spawn_shell(command, options, &pid);
    if (rc != 0) {
        world().last_error = static_cast<DWORD>(rc);
        return FALSE;
    }
    auto p = std::make_unique<Process>();
    p->pid = pid;
    HANDLE h = handle_of<HANDLE>(world().kernel.add(std::move(p)));
    if (out != nullptr) {
        out->hProcess = h;
        out->hThread = nullptr;
        out->dwProcessId = static_cast<DWORD>(pid);
        out->dwThreadId = 0;
    }
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    Process* p = process_of(object);
    if (p == nullptr) return WAIT_FAILED;
    if (milliseconds == INFINITE) return check_ended(p, true) ? WAIT_OBJECT_0 : WAIT_FAILED;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (check_ended(p, false)) return WAIT_OBJECT_0;
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        const long long elapsed = (t.tv_sec - start.tv_sec) * 1000LL + (t.tv_nsec - start.tv_nsec) / 1000000LL;
        if (elapsed >= static_cast<long long>(milliseconds)) return WAIT_TIMEOUT;
        timespec pause{0, kPollNanoseconds};
        nanosleep(&pause, nullptr);
    }
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD code) {
    Process* p = process_of(process);
    if (p == nullptr || code == nullptr) return FALSE;
    *code = check_ended(p, false) ? static_cast<DWORD>(p->code) : STILL_ACTIVE;
    return TRUE;
}

BOOL CloseHandle(HANDLE object) {
    Process* p = process_of(object);
    if (p == nullptr) return FALSE;
    check_ended(p, false);
    world().kernel.remove(value_of(object));
    return TRUE;
}

DWORD GetCurrentThreadId() { return kThreadId; }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

}  // extern "C"
