// Stand-ins for services of modules not yet in the tree; see zel_standins.h.
#include "zel/zel_standins.h"

extern "C" int sm_com_receive_args(const char*) { return 0; }
extern "C" int sm_com_return_args(const char*) { return 0; }

AppHook app_hook = nullptr;
