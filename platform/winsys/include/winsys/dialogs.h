// Dialogs: dialog templates in memory, the dialog manager (DefDlgProc,
// modal and modeless dialogs, IsDialogMessage), dialog units and the
// dialog-item helpers. Values are the documented Win32 numbers.
#pragma once

#include "winsys/types.h"
#include "winsys/user.h"

// ---- Templates --------------------------------------------------------------------------
//
// A template is a DLGTEMPLATE header, then three variable fields (menu, class,
// title), the font when DS_SETFONT is set, then one DLGITEMTEMPLATE per item,
// each starting on a four-byte boundary and followed by its class, its title
// and its creation data. A variable field is a 0 word (none), 0xFFFF and an
// ordinal word, or a zero-ended UTF-16 text. Item classes given as ordinals
// are the predefined classes 0x80 button, 0x81 edit, 0x82 static, 0x83 list
// box, 0x84 scroll bar and 0x85 combo box. No extended templates.

#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18, "template records are 18 bytes");
using LPCDLGTEMPLATEA = const DLGTEMPLATE*;
using LPCDLGTEMPLATE = const DLGTEMPLATE*;

inline constexpr DWORD DS_ABSALIGN = 0x0001;
inline constexpr DWORD DS_SYSMODAL = 0x0002;
inline constexpr DWORD DS_3DLOOK = 0x0004;
inline constexpr DWORD DS_FIXEDSYS = 0x0008;
inline constexpr DWORD DS_NOFAILCREATE = 0x0010;
inline constexpr DWORD DS_LOCALEDIT = 0x0020;
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_NOIDLEMSG = 0x0100;
inline constexpr DWORD DS_SETFOREGROUND = 0x0200;
inline constexpr DWORD DS_CONTROL = 0x0400;
inline constexpr DWORD DS_CENTER = 0x0800;
inline constexpr DWORD DS_CENTERMOUSE = 0x1000;
inline constexpr DWORD DS_CONTEXTHELP = 0x2000;

// ---- The dialog manager -------------------------------------------------------------------

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr UINT DM_REPOSITION = WM_USER + 2;
inline constexpr WORD DC_HASDEFID = 0x534B;

// The dialog window's own bytes: the result a dialog procedure leaves for a
// message, the dialog procedure and a word for the program.
inline constexpr int DWLP_MSGRESULT = 0;
inline constexpr int DWLP_DLGPROC = 8;
inline constexpr int DWLP_USER = 16;
inline constexpr int DLGWINDOWEXTRA = 30;

// The class of dialogs made from templates without a class of their own.
inline constexpr const char* WC_DIALOG = "#32770";

extern "C" {

// Runs a modal dialog: the owner is disabled, the dialog shown, and its own
// loop runs until EndDialog; answers EndDialog's result, or -1 when the
// template is damaged or the dialog cannot be made.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND owner, DLGPROC proc, LPARAM param);
// Makes a modeless dialog; the caller's loop passes its messages through
// IsDialogMessage. Null when the template is damaged or an item fails.
HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND owner, DLGPROC proc, LPARAM param);
LRESULT DefDlgProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
BOOL EndDialog(HWND hwnd, INT_PTR result);
BOOL IsDialogMessageA(HWND dialog, LPMSG msg);

// Dialog units: the base units of the system font (average character width
// in the low word, height in the high word), and a rectangle in a dialog's
// units turned into pixels.
LONG GetDialogBaseUnits();
BOOL MapDialogRect(HWND dialog, LPRECT rect);

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

}  // extern "C"

inline INT_PTR DialogBoxIndirectParam(HINSTANCE i, LPCDLGTEMPLATE t, HWND o, DLGPROC p, LPARAM l) {
    return DialogBoxIndirectParamA(i, t, o, p, l);
}
inline INT_PTR DialogBoxIndirect(HINSTANCE i, LPCDLGTEMPLATE t, HWND o, DLGPROC p) {
    return DialogBoxIndirectParamA(i, t, o, p, 0);
}
inline HWND CreateDialogIndirectParam(HINSTANCE i, LPCDLGTEMPLATE t, HWND o, DLGPROC p, LPARAM l) {
    return CreateDialogIndirectParamA(i, t, o, p, l);
}
inline HWND CreateDialogIndirect(HINSTANCE i, LPCDLGTEMPLATE t, HWND o, DLGPROC p) {
    return CreateDialogIndirectParamA(i, t, o, p, 0);
}
inline LRESULT DefDlgProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefDlgProcA(h, m, w, l); }
inline BOOL IsDialogMessage(HWND d, LPMSG m) { return IsDialogMessageA(d, m); }
inline LRESULT SendDlgItemMessage(HWND d, int id, UINT m, WPARAM w, LPARAM l) {
    return SendDlgItemMessageA(d, id, m, w, l);
}
inline UINT GetDlgItemText(HWND d, int id, LPSTR b, int s) { return GetDlgItemTextA(d, id, b, s); }
inline BOOL SetDlgItemText(HWND d, int id, LPCSTR t) { return SetDlgItemTextA(d, id, t); }

// The common dialogs and the shell's allocator come with the dialogs.
#include "winsys/commdlg.h"
#include "winsys/shellalloc.h"
