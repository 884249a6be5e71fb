// Small system services: the version (NT family 5.1), the ANSI code page and
// the conversions between it and UTF-16 through the one 1252 table of
// platform/codepage, MulDiv, the clock's tick count and Sleep, files opened by
// name, the Windows directory (the world directory) and the error code. Also
// the calls that are only recorded: message boxes (answered at once with their
// default button), help, the shell and the beep.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/world.h"
#include "platform/codepage.h"

namespace {

// Answers Win32 calls from fixed values, POSIX calls and the shared world object, which holds the
// last error, the beep count and the clock that Sleep may move. The text conversions map one byte
// to one UTF-16 unit, so both know the result's length before converting anything. File handles
// are plain POSIX descriptors: what OpenFile opens goes straight to read, write and close.
constexpr DWORD kSystemVersion = 0x0A280105;  // 5.1, build 2600, NT family (bit 31 clear)
constexpr DWORD kBuild = 2600;
constexpr int kWindowsLatin1 = 1252;

bool converts(UINT code_page) {
    // Whichever of these is given, the conversion uses the 1252 table.
    return code_page == CP_ACP || code_page == static_cast<UINT>(kWindowsLatin1) ||
           code_page == static_cast<UINT>(platform_ansi_code_page());
}

// Only separators change; a drive prefix stays, so "C:\a.txt" becomes "C:/a.txt".
std::string slashes(const char* name) {
    std::string s(name);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string arg(const char* text) { return ws::format_text(text); }

}  // namespace

extern "C" {

DWORD GetVersion() { return kSystemVersion; }

BOOL GetVersionExA(OSVERSIONINFOA* out) {
    // The caller must fill in the size first; another structure size is refused. The numbers below
    // must agree with kSystemVersion, whose low word 0x0105 is minor 1, major 5 and whose high
    // word 0x0A28 is 2600.
    if (out == nullptr || out->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return FALSE;
    out->dwMajorVersion = 5;
    out->dwMinorVersion = 1;
    out->dwBuildNumber = kBuild;
    out->dwPlatformId = VER_PLATFORM_WIN32_NT;
    out->szCSDVersion[0] = '\0';
    return TRUE;
}

UINT GetACP() { return static_cast<UINT>(platform_ansi_code_page()); }

int MultiByteToWideChar(UINT code_page, DWORD, LPCSTR text, int length, LPWSTR out, int size) {
    if (!converts(code_page) || text == nullptr || size < 0) return 0;
    // A negative length counts the terminator too: "abc" gives 4. With an explicit length, no
    // terminator is added.
    const size_t n = length < 0 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    if (size == 0) return static_cast<int>(n);
    // A buffer that is too small gets nothing, not a shortened text.
    if (out == nullptr || n > static_cast<size_t>(size)) return 0;
    // Without the cast, bytes from 0x80 up would be negative where char is signed.
    for (size_t i = 0; i < n; ++i) out[i] = cp1252_to_unicode(static_cast<unsigned char>(text[i]));
    return static_cast<int>(n);
}

int WideCharToMultiByte(UINT code_page, DWORD, LPCWSTR text, int length, LPSTR out, int size,
                        LPCSTR default_char, LPBOOL used_default) {
    if (!converts(code_page) || text == nullptr || size < 0) return 0;
    size_t n = 0;
    if (length < 0) {
        while (text[n] != 0) ++n;
        ++n;
    } else {
        n = static_cast<size_t>(length);
    }
    if (used_default != nullptr) *used_default = FALSE;
    if (size == 0) return static_cast<int>(n);
    if (out == nullptr || n > static_cast<size_t>(size)) return 0;
    const char fallback = default_char != nullptr ? default_char[0] : '?';
    for (size_t i = 0; i < n; ++i) {
        // Each unit is looked up alone, so a surrogate pair becomes two fallback characters.
        int b = cp1252_from_unicode(text[i]);
        if (b < 0) {
            b = static_cast<unsigned char>(fallback);
            if (used_default != nullptr) *used_default = TRUE;
        }
        out[i] = static_cast<char>(b);
    }
    return static_cast<int>(n);
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    // The product of two 32-bit values fits in 64 bits, so only the quotient can overflow.
    long long n = static_cast<long long>(number) * numerator;
    long long d = denominator;
    // Moving the sign to the numerator leaves one sign to round by: 7 * 1 / -2 becomes -7 / 2,
    // then -((7 + 1) / 2) = -4.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // Rounds half away from zero.
    const long long q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
    // An overflow returns -1, which can also be a true quotient.
    if (q > INT_MAX || q < INT_MIN) return -1;
    return static_cast<int>(q);
}

DWORD GetTickCount() { return ws::now(); }

void Sleep(DWORD milliseconds) {
    ws::World& w = ws::world();
    if (!w.real_clock) {
        // On the simulated clock nothing waits; the time simply moves on.
        ws::set_clock(w.clock + milliseconds);
        return;
    }
    timespec t{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal ends nanosleep early with the remaining time in t, so the loop sleeps only the
    // rest.
    while (nanosleep(&t, &t) != 0) {
    }
}

DWORD GetLastError() { return ws::world().last_error; }

void SetLastError(DWORD code) { ws::world().last_error = code; }

HFILE OpenFile(LPCSTR name, OFSTRUCT* out, UINT style) {
    if (name == nullptr) return HFILE_ERROR;
    const std::string path = slashes(name);
    // Filled in before the file is tried, so the path is there on failure too.
    if (out != nullptr) {
        out->cBytes = static_cast<BYTE>(sizeof(OFSTRUCT));
        out->nErrCode = 0;
        std::strncpy(out->szPathName, path.c_str(), OFS_MAXPATHNAME - 1);
        out->szPathName[OFS_MAXPATHNAME - 1] = '\0';
    }
    if (style & OF_EXIST) {
        // This 1 only means yes; no file was opened, so it must not be used as a descriptor.
        if (access(path.c_str(), F_OK) == 0) return 1;
        if (out != nullptr) out->nErrCode = 2;
        return HFILE_ERROR;
    }
    int flags = (style & OF_READWRITE) ? O_RDWR : (style & OF_WRITE) ? O_WRONLY : O_RDONLY;
    // Creating needs write access, so it is added even when the style asks for reading only; an
    // existing file is emptied.
    if (style & OF_CREATE) flags = ((style & OF_READWRITE) ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    // O_CLOEXEC keeps the descriptor out of programs started by CreateProcess.
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0 && out != nullptr) out->nErrCode = static_cast<WORD>(errno);
    return fd < 0 ? HFILE_ERROR : fd;
}

UINT _lread(HFILE file, LPVOID buffer, UINT bytes) {
    // May return fewer bytes than asked; 0 means end of file.
    const ssize_t n = read(file, buffer, bytes);
    return n < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(n);
}

UINT _lwrite(HFILE file, LPCSTR buffer, UINT bytes) {
    return static_cast<UINT>(_hwrite(file, buffer, static_cast<LONG>(bytes)));
}

LONG _hwrite(HFILE file, LPCSTR buffer, LONG bytes) {
    LONG done = 0;
    while (done < bytes) {
        // write may take only part of the bytes, so the loop goes on from there. An error after a
        // partial write still returns HFILE_ERROR.
        const ssize_t n = write(file, buffer + done, static_cast<size_t>(bytes - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return HFILE_ERROR;
        }
        done += static_cast<LONG>(n);
    }
    return done;
}

HFILE _lclose(HFILE file) { return close(file) == 0 ? 0 : HFILE_ERROR; }

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    const std::string dir = winsys::world_directory();
    // With an 8-character directory, size 8 returns 9, the room needed with the terminator; size 9
    // copies and returns 8.
    if (buffer == nullptr || size <= dir.size()) return static_cast<UINT>(dir.size() + 1);
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<UINT>(dir.size());
}

BOOL MessageBeep(UINT) {
    ++ws::world().beeps;
    return TRUE;
}

BOOL WinHelpA(HWND owner, LPCSTR file, UINT command, ULONG_PTR data) {
    ws::record_call("WinHelp", arg(file) + ", " + std::to_string(command) + ", " + std::to_string(data), owner);
    return TRUE;
}

HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int show) {
    // Nothing is looked up or started, so a file that does not exist succeeds too.
    ws::record_call("ShellExecute",
                    arg(operation) + ", " + arg(file) + ", " + arg(parameters) + ", " + arg(directory) + ", " +
                        std::to_string(show),
                    owner);
    // Above 32 means success.
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(42));
}

}  // extern "C"
