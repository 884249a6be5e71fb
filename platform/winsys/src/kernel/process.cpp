// Processes: CreateProcess takes the command line apart into the program's
// name and its arguments as the original platform does, and starts the program
// with the project's one spawn function, without a shell and without waiting;
// WaitForSingleObject and GetExitCodeProcess look at the real child in real
// time. As on Windows, a command line whose program cannot be found starts
// nothing: CreateProcess fails with ERROR_FILE_NOT_FOUND. A program is found
// when its name is a path to an executable file, or names an executable file
// along PATH. Shell syntax in the line (separators, pipes, redirections,
// variables) is plain argument text. The start-up information's show state
// changes nothing.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

// The words of a command line, taken apart as the C run-time of the original
// platform does it for a program's arguments: blanks and tabs part words; a
// double quote starts or ends a quoted part, in which blanks belong to the
// word; inside one, two double quotes in a row give one; 2n backslashes before
// a double quote give n backslashes and the quote acts, 2n + 1 give n and a
// literal quote; other backslashes stand as they are. The first word, the
// program's name, ends at the next blank, or at the closing quote when it
// begins with one, with no escapes in it. Nothing else in the line has a
// meaning: no shell sees it, so a separator, a pipe or a variable in it is
// text of an argument and cannot start another program.
std::vector<std::string> command_line_words(std::string_view line) {
    std::vector<std::string> words;
    size_t k = 0;
    auto blank = [&line](size_t at) { return line[at] == ' ' || line[at] == '\t'; };
    while (k < line.size() && blank(k)) ++k;
    if (k == line.size()) return words;
    std::string program;
    if (line[k] == '"') {
        const size_t end = line.find('"', k + 1);
        program = std::string(line.substr(k + 1, end == std::string_view::npos ? std::string_view::npos : end - k - 1));
        k = end == std::string_view::npos ? line.size() : end + 1;
    }
    while (k < line.size() && !blank(k)) program += line[k++];
    words.push_back(program);
    for (;;) {
        while (k < line.size() && blank(k)) ++k;
        if (k == line.size()) break;
        std::string word;
        bool quoted = false;
        while (k < line.size() && (quoted || !blank(k))) {
            if (line[k] == '\\') {
                size_t run = 0;
                while (k < line.size() && line[k] == '\\') {
                    ++run;
                    ++k;
                }
                if (k < line.size() && line[k] == '"') {
                    word.append(run / 2, '\\');
                    if (run % 2 == 1) {
                        word += '"';
                        ++k;
                    }
                } else {
                    word.append(run, '\\');
                }
                continue;
            }
            if (line[k] == '"') {
                if (quoted && k + 1 < line.size() && line[k + 1] == '"') {
                    word += '"';
                    k += 2;
                    continue;
                }
                quoted = !quoted;
                ++k;
                continue;
            }
            word += line[k++];
        }
        words.push_back(word);
    }
    return words;
}

bool executable_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The file a program's name starts: the name itself when it holds a slash,
// else the first executable file of that name along PATH; empty when none.
std::string program_file(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return executable_file(name) ? name : std::string();
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        for (;;) {
            const size_t colon = rest.find(':');
            std::string dir(rest.substr(0, colon));
            if (dir.empty()) dir = ".";
            if (executable_file(dir + "/" + name)) return dir + "/" + name;
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    return {};
}

}  // namespace
}  // namespace ws

using namespace ws;

extern "C" {

BOOL CreateProcessA(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL inherit_handles, DWORD, LPVOID, LPCSTR, STARTUPINFOA*, PROCESS_INFORMATION* out) {
    const char* command = command_line != nullptr ? command_line : application;
    if (command == nullptr) return FALSE;
    std::vector<std::string> words = command_line_words(command);
    // An application name names the program; the command line then gives
    // only its arguments (its first word stands for the program).
    const std::string file = program_file(application != nullptr ? std::string(application)
                                                                  : (words.empty() ? std::string() : words[0]));
    if (file.empty()) {
        world().last_error = ERROR_FILE_NOT_FOUND;
        return FALSE;
    }
    if (words.empty()) words.push_back(file);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    SpawnOptions options;
    options.close_other_files = inherit_handles == FALSE;
    pid_t pid = 0;
    const int rc = spawn_start(file.c_str(), argv.data(), options, &pid);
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
