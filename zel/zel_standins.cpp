// Stand-ins for services of modules not yet in the tree; see zel_standins.h.
#include "zel/zel_standins.h"

#include <string>

#include "foundation/errmsg.h"
#include "sm_msgs.h"
#include "zel/zelmodule.h"
#include "zel/zelrec.h"

void zel_show_error(const char* text) { sm_err_print(text, 1); }

void zel_blocks_close() {
    if (zel_current_frame != nullptr) zel_current_frame->statement = nullptr;
}

int zel_error_report(int msgno, const char* text) {
    const char* context = zel_current_frame != nullptr ? zel_current_frame->context_name : "";
    std::string shown = zel_msg_format(msgno, "%s", {sm_msg_get(msgno)});
    shown += " (";
    shown += text != nullptr && *text != '\0' ? text : context;
    shown += ")";
    zel_show_error(shown.c_str());
    zel_blocks_close();
    return -1;
}

int zel_proc_run(CalcValue*) { return 0; }

namespace {
int no_dbms_semicolons = 0;
}

int zel_app_no_dbms_semicolons() { return no_dbms_semicolons; }
void zel_app_no_dbms_semicolons_set(int on) { no_dbms_semicolons = on != 0 ? 1 : 0; }
