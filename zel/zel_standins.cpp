// Stand-ins for services of modules not yet in the tree; see zel_standins.h.
#include "zel/zel_standins.h"

#include <cstring>
#include <string>

#include "foundation/alloc.h"
#include "foundation/errmsg.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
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

extern "C" char* sm_fi_path(const char* name) {
    static char* path = nullptr;
    static size_t path_size = 0;
    if (name == nullptr || *name == '\0') return nullptr;
    KvFile* file = kv_file_find_open(name, OBJ_ANY, 0);
    if (file == nullptr) return nullptr;
    char* found = kv_file_name(file, 0, nullptr);
    kv_file_close(file, 0);
    if (found == nullptr) return nullptr;
    const char* expanded = sys_expand_base(found);
    std::string full = expanded != nullptr ? expanded : found;
    sm_ffree(found);
    if (full == name && std::strpbrk(name, "/\\") == nullptr) {
        char* directory = sys_getcwd_alloc();
        if (directory != nullptr) {
            full = std::string(directory) + "/" + name;
            sm_ffree(directory);
        }
    }
    const size_t needed = full.size() + 1 < 262 ? 262 : full.size() + 1;
    if (needed > path_size) {
        auto* grown = static_cast<char*>(sm_fmalloc(needed));
        if (grown == nullptr) return nullptr;
        sm_ffree(path);
        path = grown;
        path_size = needed;
    }
    std::memcpy(path, full.c_str(), full.size() + 1);
    return path;
}
