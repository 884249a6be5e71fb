// The driver's common dialogs: the modal state around them, the file dialogs
// (op 3074) with their filter list and up to two option check boxes of the
// application's own, and the folder dialog (op 3099).
//
// The filter list is the screen manager's (sm_filetypes, screens/filebox.h);
// when it is empty a file dialog builds a default list from its initial
// pattern for its own run.
//
// One thread.
#pragma once

#include <string>

#include "winsys/win32.h"

// A copy of the text in a block of the runtime's allocator (sm_fmalloc), for
// texts the runtime frees; null when memory runs out.
char* mw_text_copy(const std::string& text);

// Enters (1) or leaves (0) the modal state: the focus window is kept, the
// wait cursor switched off, and the frame disabled while enabled; leaving
// undoes each. The window that was active when called.
HWND mw_modal_state_set(int enter);

// The default filter list for an initial pattern: pairs of texts, each with
// its NUL, and one more NUL after the last pair.
std::string wc_file_filters_default(const char* pattern);

// Op 3074: arg the flags (0x1 save, 0x10 and 0x20 the option check boxes),
// data a FileboxRequest. 0 with the path and directory stored, -16 when
// cancelled, -1 when memory runs out.
int wc_file_dialog(int flags, void* data);
// Op 3099: data a FileboxRequest whose directory receives the chosen folder
// (null when none was chosen). 1.
int wc_folder_dialog(void* data);
