// What the OLE files share inside the layer.
#pragma once

#include "winsys/win32.h"

namespace ws {

// The number of OleInitialize calls not yet paired.
int ole_init_count();
// The last OleUninitialize: the OLE clipboard is flushed.
void ole_last_uninitialize();
// A new world forgets the drop targets.
void drag_reset();

}  // namespace ws
