// Stand-ins for services of modules not yet in the tree; see zel_standins.h.
#include "zel/zel_standins.h"

#include <cctype>

#include "foundation/msgtable.h"
#include "sm_keysource.h"
#include "sm_msg.h"

namespace {
int no_dbms_semicolons = 0;
}

int zel_app_no_dbms_semicolons() { return no_dbms_semicolons; }
void zel_app_no_dbms_semicolons_set(int on) { no_dbms_semicolons = on != 0 ? 1 : 0; }

extern "C" void sm_emsg(const char* text) { sm_err_print(text, 1); }
extern "C" void sm_qui_msg(const char* text) { sm_err_print(text, 1); }
extern "C" void sm_err_reset(const char* text) { sm_err_print(text, 1); }
extern "C" void sm_quiet_err(const char* text) { sm_err_print(text, 1); }
extern "C" void sm_d_msg_line(const char* text, int) { sm_err_print(text, 1); }
extern "C" void sm_setbkstat(const char* text, int) { sm_err_print(text, 1); }

extern "C" int sm_query_msg(const char* question) {
    sm_err_print(question, 1);
    const int key = sm_getkey();
    const MsgDerived* derived = msg_derived();
    return key > 0 && key < 256 && (key == derived->yes || key == derived->yes_upper) ? 'y' : 'n';
}

extern "C" int sm_com_receive_args(const char*) { return 0; }
extern "C" int sm_com_return_args(const char*) { return 0; }

int bnd_send(const char*, int* error_position) {
    if (error_position != nullptr) *error_position = 0;
    return 0;
}

int bnd_receive(const char*, int* error_position) {
    if (error_position != nullptr) *error_position = 0;
    return 0;
}

AppHook app_hook = nullptr;
RwEventHook rw_event_hook = nullptr;
