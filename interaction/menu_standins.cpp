// Stand-ins for services of modules not in the tree yet; see menu_standins.h.
#include "interaction/menu_standins.h"

#include "screens/screenrec.h"

namespace {

int g_input_state = 0;
MouseLastEvent g_mouse_event{};

}  // namespace

int& inp_state_flags() { return g_input_state; }

MouseLastEvent& mouse_last_event() { return g_mouse_event; }

