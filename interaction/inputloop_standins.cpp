// Stand-ins for services of modules not in the tree yet; see inputloop_standins.h.
#include "interaction/inputloop_standins.h"

namespace {

MouseClickState g_click{};

}  // namespace

MouseClickState& mouse_click_state() { return g_click; }

