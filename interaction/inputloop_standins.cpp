// Stand-ins for services of modules not in the tree yet; see inputloop_standins.h.
#include "interaction/inputloop_standins.h"

namespace {

MouseClickState g_click{};

}  // namespace

int zoom_resume() { return 0; }
int zoom_leave_if_moved() { return 0; }
int zoom_step_back() { return 0; }
int zoom_open(FieldRecord*, int) { return 0; }

const char* pr_occ_control_string(const ElementRecord*, int) { return nullptr; }

MouseClickState& mouse_click_state() { return g_click; }

