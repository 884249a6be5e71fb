// The interpreter's database hook and the shared start-up values; see dbhook.h.
#include "zel/dbhook.h"

#include "screens/scropen.h"
#include "sm_alloc.h"
#include "zel/colon.h"

namespace {

// The application manager's request for the initialisation file's name.
constexpr int kAppManagerIniName = 1;
constexpr int kAppManagerNoAnswer = -1;
constexpr const char* kDefaultIniName = "ostr5w32.ini";

const char* g_ini_name = nullptr;
char* g_ini_default = nullptr;  // the copy of the default name, owned here
void* g_main_args = nullptr;
void* g_main_window_ref = nullptr;

// The answer of ZEL_DBI_CHECK as the statement's status.
int check_status(int answer) {
    if (answer == ZEL_DBI_CHECK_ZERO) return 0;
    if (answer == ZEL_DBI_CHECK_MINUS1) return -1;
    return answer;
}

}  // namespace

ZelDbiHook zel_dbi_hook = nullptr;

int zel_dbi_request(int request, void* pointer, int fallback) {
    if (zel_dbi_hook == nullptr) return fallback;
    return zel_dbi_hook(request, pointer);
}

int zel_db_prepare(ZelDbPrepared* out, const char* text, int field, int occurrence, int colons, int start) {
    *out = ZelDbPrepared{};
    if (text == nullptr) return 0;
    bool has_colons = colons != 0;
    char* expanded = nullptr;
    if (has_colons) {
        int rc = zel_colon_expand_at(&expanded, text, field, occurrence, colons, start, &out->error_position);
        if (rc != 0) return rc;
        // Colons that all stay (before a quote or a blank) leave the text as it
        // was; the hook is then not asked.
        if (expanded == nullptr) return 0;
    }
    if (zel_dbi_hook == nullptr) {
        out->text = expanded;
        return 0;
    }
    int answer = zel_dbi_hook(ZEL_DBI_CHECK, expanded != nullptr ? expanded : const_cast<char*>(text));
    if (answer == ZEL_DBI_CHECK_KEEP) {
        out->text = expanded;
        out->db_expanded = expanded != nullptr ? 1 : 0;
        return 0;
    }
    out->status = check_status(answer);
    if (!has_colons) return 0;
    // The hook may have made another engine current: the values it quotes are
    // quoted again by that engine's rules.
    sm_ffree(expanded);
    expanded = nullptr;
    int rc = zel_colon_expand_at(&expanded, text, field, occurrence, colons, start, &out->error_position);
    if (rc != 0) return rc;
    out->text = expanded;
    return 0;
}

int zel_db_statement(int request, const char* text, int* answer) {
    *answer = 0;
    if (zel_dbi_hook == nullptr) return ZEL_DBI_E_NOT_INSTALLED;
    *answer = zel_dbi_hook(request, const_cast<char*>(text != nullptr ? text : ""));
    return 0;
}

const char* dbi_ini_name() {
    if (g_ini_name != nullptr) return g_ini_name;
    auto* app_manager = scr_window_hooks().app_manager;
    if (app_manager != nullptr && app_manager(kAppManagerIniName, 0, &g_ini_name) != kAppManagerNoAnswer &&
        g_ini_name != nullptr)
        return g_ini_name;
    if (g_ini_default == nullptr) g_ini_default = sm_strdup(kDefaultIniName);
    g_ini_name = g_ini_default;
    return g_ini_name != nullptr ? g_ini_name : kDefaultIniName;
}

void dbi_set_ini_name(const char* name) { g_ini_name = name; }

void dbi_main_args_set(void* arguments) { g_main_args = arguments; }

void* dbi_main_args() { return g_main_args; }

void dbi_set_main_window_ref(void* reference) { g_main_window_ref = reference; }

void* dbi_main_window_ref() { return g_main_window_ref; }
