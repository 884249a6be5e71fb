// Kernel and system services: global memory, profiles, modules, processes,
// the version, code page and text conversions, and the recorded calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "platform/codepage.h"
#include "platform/profile.h"
#include "support/tempdir.h"
#include "support/winsys_harness.h"

namespace {

// Exercises the emulated Win32 kernel and system calls, with the fixture resetting the simulated
// world before each test. The tests call the API directly and check what it returns, and several
// then look at the effect by a second route, such as the file on disk, the platform's own profile
// functions or the harness's record of calls. Loaded libraries live as long as the process and not
// just for one test, so the module test allows for a library that is already present. Settings
// that belong to the whole process, such as the working directory and the code page, are put back
// by the test that changes them.
class Kernel : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
};

TEST_F(Kernel, GlobalMemoryKeepsItsBytesAndFindsItsHandle) {
    HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4);
    ASSERT_NE(moveable, nullptr);
    auto* bytes = static_cast<char*>(GlobalLock(moveable));
    ASSERT_NE(bytes, nullptr);
    std::memcpy(bytes, "abcd", 4);
    // The address of a moveable block holds only while it is locked, so the lookup from pointer
    // back to handle comes before the unlock.
    EXPECT_EQ(GlobalHandle(bytes), moveable);
    GlobalUnlock(moveable);
    // Growing from 4 to 4000 bytes may move the block. The handle must stay the same, but the old
    // pointer is stale, so the block is locked again before its bytes are compared.
    ASSERT_EQ(GlobalReAlloc(moveable, 4000, GMEM_MOVEABLE), moveable);
    EXPECT_GE(GlobalSize(moveable), 4000u);
    bytes = static_cast<char*>(GlobalLock(moveable));
    EXPECT_EQ(std::memcmp(bytes, "abcd", 4), 0);
    GlobalUnlock(moveable);
    // A fixed block is a handle too, and is reached by locking it.
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 10);
    EXPECT_GE(GlobalSize(fixed), 10u);
    EXPECT_NE(GlobalLock(fixed), nullptr);
    GlobalUnlock(fixed);
    // GlobalFree returns null on success and hands the handle back on failure.
    EXPECT_EQ(GlobalFree(fixed), nullptr);
    EXPECT_EQ(GlobalFree(moveable), nullptr);
}

// Reads the whole file into a string. A file that can't be opened gives an empty string, so a
// missing file shows up as a failed comparison in the caller.
std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes with the Windows call and reads with the platform function, then does the reverse, which
// shows that both work on the same file.
TEST_F(Kernel, ProfilesGoThroughThePlatformReader) {
    ost_test::TempDir dir;
    const std::string file = dir.path() + "/app.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Key", "one", file.c_str()));
    char buffer[64];
    // The result counts characters without the terminator, so "one" gives 3. Section and key are
    // spelled in another case than when written, so the lookup must ignore case.
    EXPECT_EQ(profile_get_string("main", "key", "", buffer, sizeof buffer, file.c_str(), nullptr), 3);
    EXPECT_STREQ(buffer, "one");
    ASSERT_EQ(profile_write_string("Main", "Other", "two", file.c_str(), nullptr), 1);
    EXPECT_EQ(GetPrivateProfileStringA("MAIN", "other", "", buffer, sizeof buffer, file.c_str()), 3u);
    EXPECT_STREQ(buffer, "two");
    EXPECT_EQ(GetPrivateProfileIntA("Main", "missing", 7, file.c_str()), 7u);
}

TEST_F(Kernel, TheSystemProfileIsTheWorldsWinIni) {
    ost_test::TempDir dir;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // From here a relative "win.ini" means the decoy written next. A profile call that resolved
    // the name against the working directory would change that file, and the comparison below
    // would fail.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    { std::ofstream local("win.ini"); local << "[windows]\nlocal=1\n"; }
    ASSERT_TRUE(WriteProfileStringA("windows", "device", "winsys printer"));
    const std::string world_ini = winsys::world_directory() + "/win.ini";
    EXPECT_NE(file_text(world_ini).find("device=winsys printer"), std::string::npos);
    EXPECT_EQ(file_text("win.ini"), "[windows]\nlocal=1\n");
    char buffer[64];
    // "winsys printer" has 14 characters; the terminator is not counted.
    EXPECT_EQ(GetProfileStringA("windows", "device", "", buffer, sizeof buffer), 14u);
    char windows[512];
    GetWindowsDirectoryA(windows, sizeof windows);
    EXPECT_EQ(std::string(windows), winsys::world_directory());
    // The working directory is shared by the whole process, so it must be restored for the tests
    // that follow.
    ASSERT_EQ(chdir(cwd), 0);
}

using AnswerFunction = int (*)();

TEST_F(Kernel, ModulesAreFoundOnlyWhenLoaded) {
    // The probe library may be loaded by an earlier test in this process.
    if (GetModuleHandleA("wsprobe.dll") == nullptr) {
        // Asking a second time shows that the first lookup did not load the library as a side
        // effect.
        EXPECT_EQ(GetModuleHandleA("wsprobe.dll"), nullptr);
    }
    HMODULE probe = LoadLibraryA("wsprobe.dll");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(GetModuleHandleA("wsprobe.dll"), probe);
    // GetProcAddress returns a generic function pointer, which must be cast to the function's real
    // signature before the call.
    auto answer = reinterpret_cast<AnswerFunction>(GetProcAddress(probe, "wsprobe_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(probe, "nothing_here"), nullptr);
    EXPECT_EQ(LoadLibraryA("no_such_library.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleA("no_such_library.dll"), nullptr);
    // The global class the library registered as it loaded has the library's
    // module handle and survives a reset.
    WNDCLASSA info{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "WsProbeClass", &info));
    EXPECT_EQ(info.hInstance, probe);
    winsys_test_reset();
    EXPECT_TRUE(GetClassInfoA(nullptr, "WsProbeClass", &info));
    // Creating a window shows that the class still works after the reset and is not merely listed.
    HWND w = CreateWindowExA(0, "WsProbeClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(w, nullptr);
}

TEST_F(Kernel, TheProcessListsItsLoadedModules) {
    HMODULE help = LoadLibraryA("hhctrl.ocx");
    ASSERT_NE(help, nullptr);
    DWORD needed = 0;
    // With no buffer the call only reports the size needed, in bytes and not in handles, hence the
    // division below.
    ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), nullptr, 0, &needed));
    // At least two handles are expected: the program itself and the library just loaded.
    ASSERT_GE(needed, 2 * sizeof(HMODULE));
    std::vector<HMODULE> modules(needed / sizeof(HMODULE));
    ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), modules.data(), needed, &needed));
    EXPECT_EQ(modules.front(), GetModuleHandleA(nullptr));
    EXPECT_NE(std::find(modules.begin(), modules.end(), help), modules.end());
    // A short buffer takes the first ones and still hears the whole size.
    HMODULE first = nullptr;
    DWORD whole = 0;
    ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), &first, sizeof first, &whole));
    EXPECT_EQ(first, modules.front());
    EXPECT_EQ(whole, needed);
    // Only the running process is listed.
    EXPECT_FALSE(EnumProcessModules(reinterpret_cast<HANDLE>(static_cast<intptr_t>(42)), &first, sizeof first, &whole));
    EXPECT_FALSE(EnumProcessModules(GetCurrentProcess(), &first, sizeof first, nullptr));
    FreeLibrary(help);
}

TEST_F(Kernel, TheHelpViewerStandInRecordsItsCalls) {
    HMODULE help = LoadLibraryA("hhctrl.ocx");
    ASSERT_NE(help, nullptr);
    using HtmlHelp = HWND (*)(HWND, LPCSTR, UINT, DWORD_PTR);
    auto html_help = reinterpret_cast<HtmlHelp>(GetProcAddress(help, "HtmlHelpA"));
    ASSERT_NE(html_help, nullptr);
    EXPECT_NE(html_help(nullptr, "app.chm", 15, 7), nullptr);  // the viewer's window
    WinHelpA(nullptr, "app.hlp", 3, 0);
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    ShellExecuteA(owner, "open", "doc.txt", nullptr, nullptr, SW_SHOWNORMAL);
    MessageBeep(0);
    MessageBeep(0);
    // Loading the library, creating the window and beeping add nothing here, so the three help and
    // shell calls stand at indexes 0 to 2 in the order they were made. Beeps have their own
    // counter.
    const auto& calls = winsys::recorded_calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].what, "HtmlHelpA");
    // The window argument is kept apart in the owner field, so the text begins with the quoted
    // file name.
    EXPECT_EQ(calls[0].arguments, "\"app.chm\", 15, 7");
    EXPECT_EQ(calls[1].what, "WinHelp");
    EXPECT_EQ(calls[1].arguments, "\"app.hlp\", 3, 0");
    EXPECT_EQ(calls[2].what, "ShellExecute");
    EXPECT_EQ(calls[2].owner, owner);
    EXPECT_EQ(calls[1].owner, nullptr);
    EXPECT_EQ(winsys::beeps(), 2);
}

TEST_F(Kernel, ProcessesRunThroughTheShell) {
    struct Case {
        const char* command;
        DWORD wait;
        DWORD want_wait;
        DWORD want_code;
    };
    // "exit" is built into the shell, so the first row works only if a shell runs the line. A wait
    // of 0 on "sleep 2" times out at once, and the exit code then reads STILL_ACTIVE. 127 is the
    // shell's usual status for a command it can't find.
    const Case cases[] = {
        {"exit 3", INFINITE, WAIT_OBJECT_0, 3},
        {"sleep 2", 0, WAIT_TIMEOUT, STILL_ACTIVE},
        {"/bin/sh -c 'exit 4'", INFINITE, WAIT_OBJECT_0, 4},
        {"\"/bin/sh\" -c 'exit 5'", INFINITE, WAIT_OBJECT_0, 5},
        // The shell takes this line apart: it starts, and the shell does not
        // find the second command.
        {"true; no_such_command_anywhere_73", INFINITE, WAIT_OBJECT_0, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // CreateProcessA takes a writable command line, so the literal is copied first.
        std::string command = c.command;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        EXPECT_EQ(WaitForSingleObject(pi.hProcess, c.wait), c.want_wait);
        DWORD code = 0;
        ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
        EXPECT_EQ(code, c.want_code);
        // Lets the sleeping process end before its handle is closed.
        if (c.want_wait == WAIT_TIMEOUT) WaitForSingleObject(pi.hProcess, INFINITE);
        EXPECT_TRUE(CloseHandle(pi.hProcess));
        EXPECT_FALSE(CloseHandle(pi.hProcess));
    }
}

TEST_F(Kernel, AProgramThatCannotBeFoundStartsNothing) {
    // The program name has to be separated from leading spaces, arguments and quotes before it is
    // looked up, and a full path must fail just as a bare name does.
    const char* const missing[] = {
        "no_such_command_anywhere_73",
        "  no_such_command_anywhere_73 with arguments",
        "/no/such/directory/program -x",
        "\"no such program 73\" argument",
    };
    for (const char* line : missing) {
        SCOPED_TRACE(line);
        std::string command = line;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        // Cleared so that the error checked below can only come from this call.
        SetLastError(0);
        EXPECT_FALSE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(pi.hProcess, nullptr);
    }
}

TEST_F(Kernel, VersionCodePageAndConversions) {
    const DWORD v = GetVersion();
    // The low byte holds the major version and the next byte the minor one, so this is 5.1. A
    // clear top bit marks the NT family.
    EXPECT_EQ(LOBYTE(v), 5);
    EXPECT_EQ(HIBYTE(LOWORD(v)), 1);
    EXPECT_EQ(v & 0x80000000u, 0u);
    EXPECT_EQ(GetACP(), 1252u);
    const int previous = platform_ansi_code_page_set(1251);
    EXPECT_EQ(GetACP(), 1251u);
    // The conversions below use CP_ACP and expect page 1252, so the old page must be back by then.
    platform_ansi_code_page_set(previous);
    EXPECT_EQ(GetACP(), 1252u);

    // In page 1252 byte 0x80 is the euro sign, U+20AC. 0x81 has no character assigned and passes
    // through as U+0081, and 0xE9 keeps its value.
    const char text[] = {'\x80', '\x81', 'A', '\xE9'};
    WCHAR wide[4] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 4, wide, 4), 4);
    EXPECT_EQ(wide[0], 0x20AC);
    EXPECT_EQ(wide[1], 0x0081);
    EXPECT_EQ(wide[2], u'A');
    EXPECT_EQ(wide[3], 0x00E9);
    char back[5] = {};
    // Starts as TRUE so that the FALSE checked below must have been written by the call.
    BOOL used = TRUE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, wide, 4, back, 4, nullptr, &used), 4);
    EXPECT_EQ(std::memcmp(back, text, 4), 0);
    EXPECT_FALSE(used);
    // U+0100 does not exist in page 1252, which forces the default character and sets the flag.
    const WCHAR outside[] = {0x0100};
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, outside, 1, back, 4, "?", &used), 1);
    EXPECT_EQ(back[0], '?');
    EXPECT_TRUE(used);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(cp1252_from_unicode(cp1252_to_unicode(static_cast<unsigned char>(b))), b);
}

TEST_F(Kernel, MulDivRoundsAndRefusesAZeroDivisor) {
    struct Case {
        int a, b, c, want;
    };
    // 13*72/96 is 9.75 and rounds to 10, 11*72/96 is 8.25 and rounds to 8, and -9.75 rounds away
    // from zero to -10. A zero divisor gives -1, and so does 2^30*8/2 = 2^32, which does not fit
    // an int.
    const Case cases[] = {{13, 72, 96, 10}, {11, 72, 96, 8}, {5, 1, 0, -1}, {-13, 72, 96, -10}, {1 << 30, 8, 2, -1}};
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST_F(Kernel, OpenFileCreatesAndTestsFiles) {
    ost_test::TempDir dir;
    const std::string name = dir.path() + "/picture.bmp";
    OFSTRUCT ofs{};
    EXPECT_EQ(OpenFile(name.c_str(), &ofs, OF_EXIST), HFILE_ERROR);
    HFILE f = OpenFile(name.c_str(), &ofs, OF_CREATE);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_hwrite(f, "BM", 2), 2);
    // Closed before the content is read back, so that the two bytes are in the file by then.
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_NE(OpenFile(name.c_str(), &ofs, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(file_text(name), "BM");
}

}  // namespace
