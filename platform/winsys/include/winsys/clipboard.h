// The plain clipboard: standard formats, formats registered by name, and the
// calls that open, fill, read and list it. It is local to the process.
#pragma once

#include "winsys/types.h"

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_METAFILEPICT = 3;
inline constexpr UINT CF_OEMTEXT = 7;
inline constexpr UINT CF_DIB = 8;
inline constexpr UINT CF_UNICODETEXT = 13;
inline constexpr UINT CF_HDROP = 15;

// A metafile picture: how to map the metafile (mapping mode and extents) and
// the metafile itself. The block handed to SetClipboardData holds one.
struct METAFILEPICT {
    LONG mm;
    LONG xExt;
    LONG yExt;
    HMETAFILE hMF;
};
using LPMETAFILEPICT = METAFILEPICT*;

extern "C" {

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
UINT RegisterClipboardFormatA(LPCSTR name);
int GetClipboardFormatNameA(UINT format, LPSTR buffer, int size);

}  // extern "C"

inline UINT RegisterClipboardFormat(LPCSTR n) { return RegisterClipboardFormatA(n); }
inline int GetClipboardFormatName(UINT f, LPSTR b, int s) { return GetClipboardFormatNameA(f, b, s); }
