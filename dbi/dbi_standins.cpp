// Stand-ins for services whose owners are not in the tree yet; see
// dbi_standins.h.
#include "dbi/dbi_standins.h"

#include <string>

#include "dm_dbi.h"
#include "foundation/errmsg.h"
#include "foundation/msgtable.h"

DbiMessageBoxHook dbi_message_box_hook = nullptr;

namespace {

// Writes text to the error output with each "%N" as a line end.
void print_lines(const char* text) {
    std::string line;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 'N') {
            sm_err_print(line.c_str(), 1);
            line.clear();
            ++p;
            continue;
        }
        line.push_back(*p);
    }
    sm_err_print(line.c_str(), 1);
}

}  // namespace

void dbi_error_box_show(const char* text) {
    const MsgDerived* derived = msg_derived();
    std::string shown = derived != nullptr && derived->error_label != nullptr ? derived->error_label : "";
    if (!shown.empty()) shown += " ";
    shown += text != nullptr ? text : "";
    print_lines(shown.c_str());
}

int dbi_message_box(const char* text, const char* title, int buttons, const char* fourth) {
    if (dbi_message_box_hook != nullptr) return dbi_message_box_hook(text, title, buttons, fourth);
    std::string shown = title != nullptr ? title : "";
    shown += ": ";
    shown += text != nullptr ? text : "";
    print_lines(shown.c_str());
    return DBI_IDOK;
}

void dbi_local_print(const char* text) { sm_err_print(text != nullptr ? text : "", 1); }

void dbi_startup_request_dm_messages() {}
