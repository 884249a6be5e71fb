// Stand-ins for services of modules not in the tree yet; see menu_standins.h.
#include "interaction/menu_standins.h"

#include "screens/screenrec.h"

namespace {

int g_input_state = 0;

}  // namespace

int& inp_state_flags() { return g_input_state; }

