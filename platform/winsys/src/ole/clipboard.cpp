// The OLE clipboard over the plain one.
#include "ole/ole_internal.h"

namespace ws {

void ole_last_uninitialize() {}
void ole_reset() { drag_reset(); }

}  // namespace ws
