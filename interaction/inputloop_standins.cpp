// Stand-ins for services of modules not in the tree yet; see inputloop_standins.h.
#include "interaction/inputloop_standins.h"

namespace {

MouseClickState g_click{};

}  // namespace

const char* pr_occ_control_string(const ElementRecord*, int) { return nullptr; }

MouseClickState& mouse_click_state() { return g_click; }

