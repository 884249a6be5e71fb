// The window layer's programming interface: what the code written against the
// Win32 interface includes. Each area has its own header.
#pragma once

#include "winsys/clipboard.h"
#include "winsys/controls.h"
#include "winsys/dialogs.h"
#include "winsys/gdi.h"
#include "winsys/kernel.h"
#include "winsys/lists.h"
#include "winsys/mdi.h"
#include "winsys/menus.h"
#include "winsys/types.h"
#include "winsys/user.h"
// The common controls, COM and OLE, files dropped on windows, DDE.
#include "winsys/com.h"
#include "winsys/commctrl.h"
#include "winsys/dde.h"
#include "winsys/frame.h"
#include "winsys/ole.h"
#include "winsys/shellapi.h"
