// The window layer's programming interface: what the code written against the
// Win32 interface includes. Each area has its own header.
#pragma once

#include "winsys/types.h"
#include "winsys/user.h"
#include "winsys/gdi.h"
#include "winsys/kernel.h"
#include "winsys/clipboard.h"
#include "winsys/controls.h"
#include "winsys/lists.h"
#include "winsys/dialogs.h"
#include "winsys/menus.h"
#include "winsys/mdi.h"
