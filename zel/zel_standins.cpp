// Stand-ins for services of modules not yet in the tree; see zel_standins.h.
#include "zel/zel_standins.h"

namespace {
int no_dbms_semicolons = 0;
}

int zel_app_no_dbms_semicolons() { return no_dbms_semicolons; }
void zel_app_no_dbms_semicolons_set(int on) { no_dbms_semicolons = on != 0 ? 1 : 0; }

extern "C" int sm_com_receive_args(const char*) { return 0; }
extern "C" int sm_com_return_args(const char*) { return 0; }

AppHook app_hook = nullptr;
