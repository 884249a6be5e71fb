// Processes: CreateProcess runs the command line through /bin/sh -c with the
// project's one spawn function and does not wait; WaitForSingleObject and
// GetExitCodeProcess look at the real child in real time. As on Windows, a
// command line whose program cannot be found starts nothing: CreateProcess
// fails with ERROR_FILE_NOT_FOUND. A program is found when it is a path to an
// existing file, an executable file along PATH, or a name the shell knows (a
// built-in such as "exit"). A command line the shell must take apart first
// (quotes, variables, redirections, assignments) always starts; a command in it
// the shell does not find ends with status 127. The start-up information's show
// state changes nothing.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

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

// The characters of a word the shell takes as it stands.
constexpr std::string_view kPlainWordCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+-,:@%";

// The program a command line names: the text between double quotes when the
// line starts with one (Windows' way of naming a program with blanks), else its
// first word. Empty when the shell has to take the word apart to know it.
std::string named_program(std::string_view line) {
    const size_t start = line.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) return {};
    std::string_view word;
    if (line[start] == '"') {
        const size_t end = line.find('"', start + 1);
        if (end == std::string_view::npos) return {};
        word = line.substr(start + 1, end - start - 1);
        if (word.find_first_of("$`\\") != std::string_view::npos) return {};
        // A quoted part joined to more text is one word the shell puts together.
        if (end + 1 < line.size() && std::string_view(" \t\n").find(line[end + 1]) == std::string_view::npos)
            return {};
    } else {
        const size_t end = line.find_first_of(" \t\n", start);
        word = line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (word.find_first_not_of(kPlainWordCharacters) != std::string_view::npos) return {};
    }
    if (word.empty() || word.front() == '-') return {};
    return std::string(word);
}

bool executable_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Whether the shell knows the name as a built-in, a keyword or a program on its
// own search path. When the question cannot be asked, the answer is yes, so the
// shell decides as it runs the command.
bool shell_knows(const std::string& name) {
    char shell[] = "sh";
    char option[] = "-c";
    char script[] = "command -v \"$1\" >/dev/null 2>&1";
    std::string argument = name;
    char* argv[] = {shell, option, script, shell, argument.data(), nullptr};
    SpawnOptions options;
    options.quiet = true;
    options.close_other_files = true;
    pid_t pid = 0;
    if (spawn_start("/bin/sh", argv, options, &pid) != 0) return true;
    int status = 0;
    if (spawn_wait(pid, &status) != 0) return true;
    return spawn_exit_code(status) == 0;
}

bool program_found(const std::string& name) {
    if (name.find('/') != std::string::npos) return executable_file(name);
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        for (;;) {
            const size_t colon = rest.find(':');
            std::string dir(rest.substr(0, colon));
            if (dir.empty()) dir = ".";
            if (executable_file(dir + "/" + name)) return true;
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    return shell_knows(name);
}

}  // namespace
}  // namespace ws

using namespace ws;

extern "C" {

BOOL CreateProcessA(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL inherit_handles, DWORD, LPVOID, LPCSTR, STARTUPINFOA*, PROCESS_INFORMATION* out) {
    const char* command = command_line != nullptr ? command_line : application;
    if (command == nullptr) return FALSE;
    const std::string program = named_program(command);
    if (!program.empty() && !program_found(program)) {
        world().last_error = ERROR_FILE_NOT_FOUND;
        return FALSE;
    }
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
