// Basic types of the window layer: integer types, handles, the small records
// every area shares (points, rectangles, sizes, messages, logical fonts) and
// the word and colour helpers.
//
// Handles are opaque pointer types that hold a small integer (slot, generation
// and family; see src/core/handles.h), so a handle survives a trip through a
// 32-bit integer. Records keep the Win32 field names and order in the natural
// 64-bit layout.
//
// The header is C as well as C++, so that the exported C headers built on it
// compile in either: the word and colour helpers are constexpr functions in
// C++ and macros of the same meaning in C.
#pragma once

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

// Calling conventions have no meaning on this platform; the names stay so that
// window procedures and callbacks are declared as usual.
#define WINAPI
#define CALLBACK
#define APIENTRY

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int INT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef unsigned char UCHAR;
typedef char CHAR;
typedef char16_t WCHAR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* PVOID;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef BOOL* LPBOOL;
typedef void* HANDLE;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef void* HGDIOBJ;
typedef int HFILE;
// A procedure address to be cast to its real type; the plain form lets every
// cast pass the compilers' function-type checks.
typedef void (*FARPROC)(void);

#ifdef __cplusplus
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
#else
#define TRUE 1
#define FALSE 0
#endif

typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HMENU__* HMENU;
typedef struct HICON__* HICON;
typedef HICON HCURSOR;
typedef struct HBRUSH__* HBRUSH;
typedef struct HDC__* HDC;
typedef struct HFONT__* HFONT;
typedef struct HBITMAP__* HBITMAP;
typedef struct HPEN__* HPEN;
typedef struct HRGN__* HRGN;
typedef struct HPALETTE__* HPALETTE;
typedef struct HACCEL__* HACCEL;
typedef struct HHOOK__* HHOOK;
typedef struct HMONITOR__* HMONITOR;
typedef struct HRSRC__* HRSRC;
typedef struct HMETAFILE__* HMETAFILE;
typedef struct _IMAGELIST* HIMAGELIST;

typedef struct POINT {
    LONG x;
    LONG y;
} POINT;
typedef POINT* LPPOINT;

typedef struct POINTS {
    SHORT x;
    SHORT y;
} POINTS;

typedef struct SIZE {
    LONG cx;
    LONG cy;
} SIZE;
typedef SIZE* LPSIZE;

typedef struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

typedef struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG;
typedef MSG* LPMSG;

#ifdef __cplusplus
inline constexpr int LF_FACESIZE = 32;
#else
#define LF_FACESIZE 32
#endif

typedef struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA;
typedef LOGFONTA LOGFONT;

// What BeginPaint fills in for a window's paint.
typedef struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT;
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// ---- Words, colours and resource names -----------------------------------------

#ifdef __cplusplus
constexpr WORD LOWORD(uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(uintptr_t value) { return static_cast<BYTE>(value & 0xFF); }
constexpr BYTE HIBYTE(uintptr_t value) { return static_cast<BYTE>((value >> 8) & 0xFF); }
constexpr DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }
constexpr WORD MAKEWORD(BYTE low, BYTE high) { return static_cast<WORD>(low | (high << 8)); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return MAKELONG(low, high); }
constexpr LPARAM MAKELPARAM(WORD low, WORD high) { return static_cast<LPARAM>(static_cast<int32_t>(MAKELONG(low, high))); }
constexpr LRESULT MAKELRESULT(WORD low, WORD high) { return MAKELPARAM(low, high); }
// The signed coordinates packed in a mouse message's lParam.
constexpr int GET_X_LPARAM(LPARAM value) { return static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(value))); }
constexpr int GET_Y_LPARAM(LPARAM value) { return static_cast<SHORT>(HIWORD(static_cast<uintptr_t>(value))); }
constexpr SHORT GET_WHEEL_DELTA_WPARAM(WPARAM value) { return static_cast<SHORT>(HIWORD(value)); }
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM value) { return LOWORD(value); }

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// A resource or class name that is a number below 0x10000 travels as a
// pointer-sized integer in place of a text pointer.
inline LPSTR MAKEINTRESOURCE(uintptr_t id) { return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<WORD>(id))); }
inline LPSTR MAKEINTRESOURCEA(uintptr_t id) { return MAKEINTRESOURCE(id); }
inline LPSTR MAKEINTATOM(ATOM atom) { return MAKEINTRESOURCE(atom); }
inline bool IS_INTRESOURCE(const void* name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }
#else
#define LOWORD(value) ((WORD)((uintptr_t)(value) & 0xFFFF))
#define HIWORD(value) ((WORD)(((uintptr_t)(value) >> 16) & 0xFFFF))
#define LOBYTE(value) ((BYTE)((uintptr_t)(value) & 0xFF))
#define HIBYTE(value) ((BYTE)(((uintptr_t)(value) >> 8) & 0xFF))
#define MAKELONG(low, high) ((DWORD)(WORD)(low) | ((DWORD)(WORD)(high) << 16))
#define MAKEWORD(low, high) ((WORD)((BYTE)(low) | ((BYTE)(high) << 8)))
#define MAKEWPARAM(low, high) ((WPARAM)MAKELONG(low, high))
#define MAKELPARAM(low, high) ((LPARAM)(int32_t)MAKELONG(low, high))
#define MAKELRESULT(low, high) MAKELPARAM(low, high)
#define GET_X_LPARAM(value) ((int)(SHORT)LOWORD((uintptr_t)(value)))
#define GET_Y_LPARAM(value) ((int)(SHORT)HIWORD((uintptr_t)(value)))
#define GET_WHEEL_DELTA_WPARAM(value) ((SHORT)HIWORD(value))
#define GET_KEYSTATE_WPARAM(value) LOWORD(value)
#define RGB(r, g, b) ((COLORREF)(BYTE)(r) | ((COLORREF)(BYTE)(g) << 8) | ((COLORREF)(BYTE)(b) << 16))
#define GetRValue(c) ((BYTE)((c) & 0xFF))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xFF))
#define MAKEINTRESOURCE(id) ((LPSTR)(uintptr_t)(WORD)(id))
#define MAKEINTRESOURCEA(id) MAKEINTRESOURCE(id)
#define MAKEINTATOM(atom) MAKEINTRESOURCE(atom)
#define IS_INTRESOURCE(name) (((uintptr_t)(name) >> 16) == 0)
#endif
