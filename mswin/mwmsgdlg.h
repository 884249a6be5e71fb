// The message dialog (op 2560): a message that waits for an answer, shown
// modally over the frame. The plain kinds are a standard message box; a
// message with buttons of its own is a dialog built in memory as a dialog
// template (UTF-16 texts, sizes in dialog units). The answer is not returned:
// it is queued as a key in the presentation layer's input queue, so the
// screen manager reads it like any key.
//
// The request is the layer's PiMessageDialog: custom flag (kind), the text,
// the title, the style flags in the bits of the MB_ flags (options), the
// icon name (extra_text), the default button's index and five buttons of
// {present, id (its low 4 bits count), a word of the layer, label}.
//
// One thread; one message dialog at a time.
#pragma once

#include <cstddef>

#include "winsys/win32.h"

struct PiMessageDialog;

// The id of the icon item of the custom dialog.
inline constexpr int MW_MSGDLG_ICON_ID = 2704;

// Op 2560: shows the message of the request (kind the message kind: 2 error,
// 3 information, 4 warning, 5 question with Yes and No, any other OK alone)
// and queues the answer key. Answers 0.
int wc_msgdlg_show(int kind, void* request);

// Builds and runs the dialog of a request with buttons of its own, owned by
// the owner window, with the caption and the style flags; the id that ended
// it, or 0 when the template cannot be allocated.
int wc_msgdlg_run(HWND owner, const PiMessageDialog& request, const char* title, int style);

// The dialog procedure of the custom dialog.
INT_PTR CALLBACK wc_msgdlg_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The icon to show: the named icon when it loads, else the system icon of
// the style flags' icon group (0x10 hand, 0x20 question, 0x30 exclamation,
// 0x40 asterisk), else null.
HICON wc_msgdlg_icon(const char* name, int style);

// Converts a text from the ANSI code page to UTF-16 into target (which must
// hold the count plus the ending 0) and answers the number of characters
// written, the ending 0 included; with a null target it only counts.
int wc_to_wide(char16_t* target, const char* text);
