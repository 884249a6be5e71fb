// Kernel and system services of the window layer: global memory, modules and
// the resource registry, processes, profiles, files, text conversions and the
// small services (version, code page, MulDiv, tick count, Sleep).
#pragma once

#include "winsys/types.h"

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_NOCOMPACT = 0x0010;
inline constexpr UINT GMEM_NODISCARD = 0x0020;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_MODIFY = 0x0080;
inline constexpr UINT GMEM_DISCARDABLE = 0x0100;
inline constexpr UINT GMEM_SHARE = 0x2000;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD STILL_ACTIVE = 0x00000103;

inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr HFILE HFILE_ERROR = -1;
inline constexpr UINT OF_READ = 0x0000;
inline constexpr UINT OF_WRITE = 0x0001;
inline constexpr UINT OF_READWRITE = 0x0002;
inline constexpr UINT OF_CREATE = 0x1000;
inline constexpr UINT OF_EXIST = 0x4000;
inline constexpr int OFS_MAXPATHNAME = 128;

inline constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
inline constexpr int MAX_PATH = 260;

// Resource types, as numbers.
inline const LPSTR RT_CURSOR = MAKEINTRESOURCE(1);
inline const LPSTR RT_BITMAP = MAKEINTRESOURCE(2);
inline const LPSTR RT_ICON = MAKEINTRESOURCE(3);
inline const LPSTR RT_MENU = MAKEINTRESOURCE(4);
inline const LPSTR RT_DIALOG = MAKEINTRESOURCE(5);
inline const LPSTR RT_STRING = MAKEINTRESOURCE(6);
inline const LPSTR RT_ACCELERATOR = MAKEINTRESOURCE(9);
inline const LPSTR RT_RCDATA = MAKEINTRESOURCE(10);
inline const LPSTR RT_GROUP_CURSOR = MAKEINTRESOURCE(12);
inline const LPSTR RT_GROUP_ICON = MAKEINTRESOURCE(14);

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using STARTUPINFO = STARTUPINFOA;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    WORD nErrCode;
    WORD Reserved1;
    WORD Reserved2;
    CHAR szPathName[OFS_MAXPATHNAME];
};

extern "C" {

// Global memory. Every block is a handle and is reached through GlobalLock;
// a freed handle fails every call.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);
HGLOBAL GlobalHandle(LPCVOID pointer);
UINT GlobalFlags(HGLOBAL block);

// Modules, over the project's library-name rule.
HMODULE GetModuleHandleA(LPCSTR name);
HMODULE LoadLibraryA(LPCSTR name);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// The pseudo handle of the running process.
HANDLE GetCurrentProcess();
// The modules loaded in the running process: the program's own first, then
// the libraries still loaded, in the order the layer first met them. Fills
// as many as size bytes hold and sets needed to the bytes all of them take.
// FALSE (ERROR_INVALID_PARAMETER) for another process or a missing counter.
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD size, LPDWORD needed);

// Resources: the registry of (module, type, name) to bytes.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);

// Processes: real child processes through the shell.
BOOL CreateProcessA(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES process_attributes,
                    LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles, DWORD flags,
                    LPVOID environment, LPCSTR directory, STARTUPINFOA* startup, PROCESS_INFORMATION* out);
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
BOOL GetExitCodeProcess(HANDLE process, LPDWORD code);
BOOL CloseHandle(HANDLE object);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// Profiles.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size,
                               LPCSTR file);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int default_value, LPCSTR file);
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size);
BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);
UINT GetProfileIntA(LPCSTR section, LPCSTR key, int default_value);

// Files.
HFILE OpenFile(LPCSTR name, OFSTRUCT* out, UINT style);
UINT _lread(HFILE file, LPVOID buffer, UINT bytes);
UINT _lwrite(HFILE file, LPCSTR buffer, UINT bytes);
LONG _hwrite(HFILE file, LPCSTR buffer, LONG bytes);
HFILE _lclose(HFILE file);
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);

// Small services.
DWORD GetVersion();
BOOL GetVersionExA(OSVERSIONINFOA* out);
UINT GetACP();
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR out, int size);
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR text, int length, LPSTR out, int size,
                        LPCSTR default_char, LPBOOL used_default);
int MulDiv(int number, int numerator, int denominator);
DWORD GetTickCount();
void Sleep(DWORD milliseconds);
DWORD GetLastError();
void SetLastError(DWORD code);

// Adds bytes to the resource registry under (module, type, name); a name or
// type below 0x10000 is a number. The bytes are copied. Replaces an entry of
// the same key. Returns FALSE for a null name or type.
BOOL winsys_resource_add(HMODULE module, LPCSTR type, LPCSTR name, const void* bytes, size_t size);

// Records a call of a stand-in library (the help viewer's HtmlHelpA) with its
// arguments as text; the harness lists the recorded calls.
void winsys_record_call(const char* what, const char* arguments);

}  // extern "C"

inline HMODULE GetModuleHandle(LPCSTR n) { return GetModuleHandleA(n); }
inline HMODULE LoadLibrary(LPCSTR n) { return LoadLibraryA(n); }
inline DWORD GetModuleFileName(HMODULE m, LPSTR b, DWORD s) { return GetModuleFileNameA(m, b, s); }
inline HRSRC FindResource(HMODULE m, LPCSTR n, LPCSTR t) { return FindResourceA(m, n, t); }
inline BOOL CreateProcess(LPCSTR a, LPSTR c, LPSECURITY_ATTRIBUTES p, LPSECURITY_ATTRIBUTES t, BOOL i, DWORD f,
                          LPVOID e, LPCSTR d, STARTUPINFOA* s, PROCESS_INFORMATION* o) {
    return CreateProcessA(a, c, p, t, i, f, e, d, s, o);
}
inline DWORD GetPrivateProfileString(LPCSTR s, LPCSTR k, LPCSTR d, LPSTR b, DWORD n, LPCSTR f) {
    return GetPrivateProfileStringA(s, k, d, b, n, f);
}
inline BOOL WritePrivateProfileString(LPCSTR s, LPCSTR k, LPCSTR v, LPCSTR f) {
    return WritePrivateProfileStringA(s, k, v, f);
}
inline UINT GetPrivateProfileInt(LPCSTR s, LPCSTR k, int d, LPCSTR f) { return GetPrivateProfileIntA(s, k, d, f); }
inline DWORD GetProfileString(LPCSTR s, LPCSTR k, LPCSTR d, LPSTR b, DWORD n) {
    return GetProfileStringA(s, k, d, b, n);
}
inline BOOL WriteProfileString(LPCSTR s, LPCSTR k, LPCSTR v) { return WriteProfileStringA(s, k, v); }
inline UINT GetProfileInt(LPCSTR s, LPCSTR k, int d) { return GetProfileIntA(s, k, d); }
inline UINT GetWindowsDirectory(LPSTR b, UINT s) { return GetWindowsDirectoryA(b, s); }
inline BOOL GetVersionEx(OSVERSIONINFOA* o) { return GetVersionExA(o); }
