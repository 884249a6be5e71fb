// Files dropped on windows: a window that calls DragAcceptFiles gets
// WM_DROPFILES when files are dropped over it or over one of its children,
// with a drop handle read by DragQueryFile and DragQueryPoint and freed by
// DragFinish. In this layer files are dropped only by the script's
// drop_files step.
#pragma once

#include "winsys/user.h"

struct HDROP__;
using HDROP = HDROP__*;

extern "C" {

// Sets or clears WS_EX_ACCEPTFILES on the window.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// With index 0xFFFFFFFF the count of files; otherwise the length of the
// file's name, and with a buffer the name copied into it (cut to size - 1
// characters and terminated). 0 for a bad handle or index.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size);
// The drop point in the client coordinates of the window that got the
// message; TRUE when it lies in the client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);

}  // extern "C"

inline UINT DragQueryFile(HDROP d, UINT i, LPSTR b, UINT s) { return DragQueryFileA(d, i, b, s); }
