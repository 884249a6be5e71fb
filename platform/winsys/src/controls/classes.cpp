// The system classes of the standard controls. Each is an ordinary window
// procedure registered like any class, so a program may subclass its windows
// and call the procedure it replaced.
#include "controls/controls.h"

namespace ws {

void register_control_classes() {}

}  // namespace ws
