// The engine registry and start-up; see engine.h.
#include "dbi/engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbi/blob.h"
#include "dbi/connection.h"
#include "dbi/cursor.h"
#include "dbi/dbtrans.h"
#include "dbi/drivers.h"
#include "dbi/events.h"
#include "dbi/hook.h"
#include "dbi/interp.h"
#include "dbi/status.h"
#include "dbi/support.h"
#include "dm_sql.h"
#include "foundation/errmsg.h"
#include "foundation/install.h"
#include "foundation/startup.h"
#include "foundation/textutil.h"
#include "screens/bits.h"
#include "sm_alloc.h"
#include "sm_install.h"

namespace {

// Head of the registry. dm_init puts each new engine at the front, so removing from the head, as
// dm_reset without a name does, takes the newest engine first.
EngineRecord* g_engines = nullptr;
// Support calls take their arguments from this engine, so a function that targets another one
// swaps it in, makes the call and then puts the earlier value back.
EngineRecord* g_current = nullptr;
// Allocated by the first dm_dbi_init and kept through dbi_reset_all; a later dm_dbi_init only
// zeroes it again.
char* g_scratch = nullptr;
int g_trace_import = 0;
// Stays set after dbi_reset_all, so repeating dm_dbi_init does not install the functions a second
// time.
bool g_functions_installed = false;

// The dm_init flags pack two values: the low four bits hold the case mode, the next four the
// initialisation flags. With 0x12 the case mode becomes 2, and init_flags receives the whole 0x12,
// not just 0x10.
constexpr int kCaseModeMask = 0x0F;
constexpr int kInitFlagsMask = 0xF0;

bool has_blank(const char* name) {
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == ' ' || *p == '\t') return true;
    return false;
}

// Makes the record of a new engine with its defaults; null when memory runs out.
EngineRecord* engine_record_new(const char* name, EngineSupportRoutine support) {
    auto* engine = static_cast<EngineRecord*>(sm_fmalloc(sizeof(EngineRecord)));
    if (engine == nullptr) return nullptr;
    std::memset(engine, 0, sizeof(EngineRecord));
    engine->name = sm_strdup(name);
    // One pointer more than DBI_ARGS_MAX, so that after the zeroing below a full list of 20
    // arguments still ends with a null.
    engine->argv = static_cast<char**>(sm_fmalloc(sizeof(char*) * (DBI_ARGS_MAX + 1)));
    if (engine->name == nullptr || engine->argv == nullptr) {
        sm_ffree(engine->name);
        sm_ffree(engine->argv);
        sm_ffree(engine);
        return nullptr;
    }
    std::memset(engine->argv, 0, sizeof(char*) * (DBI_ARGS_MAX + 1));
    // Sixteen bytes of ones allow statement codes 1 to 128 until the engine's bits are changed.
    std::memset(engine->stmt_support, 0xFF, sizeof engine->stmt_support);
    engine->support = support;
    // These defaults are set before dm_init issues DMOP_INIT, so the support routine can replace
    // any of them in the record.
    engine->errcode_slots = 10;
    engine->message_slots = 10;
    engine->err_code2 = -1;
    engine->err_msg = "";
    engine->warn_msg = "";
    engine->quote_char = '\'';
    engine->quote_chars = "'\"";
    engine->null_text = "NULL";
    engine->is_null_text = " is NULL ";
    engine->eq_text = " = ";
    engine->bind_marker = ':';
    engine->named_binds = 1;
    engine->case_mode = 1;
    engine->errstate_slots = 1;
    engine->warnstate_slots = 1;
    std::memcpy(engine->err_sqlstate, "00000", 6);
    std::memcpy(engine->warn_sqlstate, "00000", 6);
    return engine;
}

void engine_unlink(EngineRecord* engine) {
    // The pointer walks the links rather than the records, so unlinking the head needs no special
    // case. An engine that is not in the list leaves it unchanged.
    for (EngineRecord** p = &g_engines; *p != nullptr; p = &(*p)->next) {
        if (*p == engine) {
            *p = engine->next;
            return;
        }
    }
}

// Frees only what the record owns: the strings behind argv lie in the scratch buffer, and the
// default texts are literals. The record must be out of the list before this runs.
void engine_record_free(EngineRecord* engine) {
    sm_ffree(engine->name);
    sm_ffree(engine->argv);
    sm_ffree(engine->global_block);
    sm_ffree(engine);
}

// Removes one engine: its connections are closed (unless a DBMS transaction
// is pending), DMOP_EXIT is issued, and its records are freed.
void engine_remove(EngineRecord* engine) {
    EngineRecord* previous = g_current;
    // The engine must be current here because DMOP_EXIT is sent to the current engine.
    g_current = engine;
    dbi_blob_free_all();
    if (engine->conn_list != nullptr && engine->tran_list == nullptr) dbi_conn_close_all_ex(0);
    dbi_support_call(DMOP_EXIT);
    // What the engine kept because a transaction was pending goes with it:
    // the records are freed without asking the engine again.
    dbi_conn_records_drop(engine);
    dbi_tran_free_all(engine);
    // If the engine being removed was the current one, its pointer must not be restored, since the
    // record is about to be freed.
    g_current = previous == engine ? nullptr : previous;
    engine_unlink(engine);
    engine_record_free(engine);
    // Runs after the unlinking, so the head cannot be the freed record. With C, B, A in the list
    // and B current, removing B makes C current, while removing A leaves B current.
    if (g_current == nullptr) g_current = g_engines;
}

void install_functions() {
    if (g_functions_installed) return;
    g_functions_installed = true;
    constexpr unsigned char kProto = IF_PROTOTYPED;
    constexpr unsigned char kProtoText = IF_PROTOTYPED | IF_RETURNS_TEXT;
    static const InstalledFunction kFunctions[] = {
        {"dm_get_trace_import()", ufn_from(dm_get_trace_import), 0, kProto, 0, 0},
        {"dm_set_trace_import(i)", ufn_from(dm_set_trace_import), 0, kProto, 0, 0},
        {"dm_is_engine(s)", ufn_from(dm_is_engine), 0, kProto, 0, 0},
        {"dm_is_connection(s)", ufn_from(dm_is_connection), 0, kProto, 0, 0},
        {"dm_set_driver_option(s,s,i)", ufn_from(dm_set_driver_option), 0, kProto, 0, 0},
        {"dm_get_driver_option(s,s)", ufn_from(dm_get_driver_option), 0, kProto, 0, 0},
        {"dm_set_connection_option(s,s,i)", ufn_from(dm_set_connection_option), 0, kProto, 0, 0},
        {"dm_get_connection_option(s,s)", ufn_from(dm_get_connection_option), 0, kProto, 0, 0},
        {"dm_set_onevent(s)", ufn_from(dm_set_onevent), 0, kProto, 0, 0},
        {"dm_blob_set_mlt(s,s)", ufn_from(dm_blob_set_mlt), 0, kProto, 0, 0},
        {"dm_getdbitext()", ufn_from(dm_getdbitext), 0, kProtoText, 0, 0},
        {"dm_set_max_fetches(i)", ufn_from(dm_set_max_fetches), 0, kProto, 0, 0},
        {"dm_set_max_rows_per_fetch(i)", ufn_from(dm_set_max_rows_per_fetch), 0, kProto, 0, 0},
        {"dm_convert_empty(i)", ufn_from(dm_convert_empty), 0, kProto, 0, 0},
    };
    int count = static_cast<int>(sizeof kFunctions / sizeof kFunctions[0]);
    sm_install(IK_PROTO_FUNCS, kFunctions, &count);
}

}  // namespace

EngineRecord* dbi_engine_current() { return g_current; }
void dbi_engine_set_current(EngineRecord* engine) { g_current = engine; }
EngineRecord* dbi_engine_list() { return g_engines; }

bool dbi_name_equal(const char* a, const char* b) {
    return txt_strnicmp(a != nullptr ? a : "", b != nullptr ? b : "", -1) == 0;
}

EngineRecord* dbi_engine_find(const char* name) {
    if (name == nullptr || name[0] == '\0') return g_current;
    for (EngineRecord* engine = g_engines; engine != nullptr; engine = engine->next)
        if (dbi_name_equal(engine->name, name)) return engine;
    return nullptr;
}

const char* dbi_engine_model_name(const char* name) {
    // Shared by all calls: the next one overwrites the name, so a caller that needs it longer must
    // copy it.
    static char buffer[48];
    EngineRecord* engine = dbi_engine_find(name);
    if (engine == nullptr || engine->short_name == nullptr || engine->short_name[0] == '\0') return "";
    std::snprintf(buffer, sizeof buffer, "dm_%s1", engine->short_name);
    return buffer;
}

// The null test keeps the 1024-byte offset from being added to a buffer that does not exist yet.
char* dbi_scratch_buffer() { return g_scratch != nullptr ? g_scratch + DBI_SCRATCH_HALF : nullptr; }
char* dbi_scratch_args() { return g_scratch; }
int dbi_scratch_buffer_size() { return DBI_SCRATCH_HALF; }
int dbi_service_true(int) { return 1; }

void dbi_reset_all() {
    dbi_conn_pool_forget();
    while (g_engines != nullptr) engine_remove(g_engines);
    g_current = nullptr;
    dbi_events_forget();
    dbi_interp_forget();
    dbi_status_clear_all();
}

extern "C" {

int dm_dbi_init(void) {
    if (g_scratch == nullptr) g_scratch = static_cast<char*>(fld_alloc_or_exit(DBI_SCRATCH_SIZE));
    std::memset(g_scratch, 0, DBI_SCRATCH_SIZE);
    dbi_status_clear_all();
    // Only the presence of the variable counts, so a value of "0" also turns the trace on.
    if (std::getenv("DMTRACEIMPORT") != nullptr) g_trace_import = 1;
    install_functions();
    // The start-up loads the interface's message section (class 13).
    rt_startup_flags_set(RT_FLAG_DM_MESSAGES);
    dbi_set_stub_hook(dbi_request_callback);
    return 0;
}

// Needs dm_dbi_init first, because registering an engine splits its arguments into the scratch
// buffer allocated there.
int dm_dbi_init_2(void) {
    dbi_status_register_fixed();
    return dbi_ini_engines_load();
}

int dm_init(const char* name, int (*support)(int op), int flags, const char* args) {
    if (support == nullptr || name == nullptr) return DM_BAD_ARGS;
    // Four bits could hold modes up to 15, but only 0 to 3 are accepted.
    if ((flags & kCaseModeMask) > 3 || has_blank(name)) return DM_BAD_ARGS;
    // A support routine serves one engine only: registering it again under a different name is
    // refused just like a repeated name.
    for (EngineRecord* engine = g_engines; engine != nullptr; engine = engine->next)
        if (dbi_name_equal(engine->name, name) || engine->support == support) return DM_ALREADY_INIT;

    EngineRecord* engine = engine_record_new(name, support);
    if (engine == nullptr) return -1;
    engine->next = g_engines;
    g_engines = engine;

    EngineRecord* previous = g_current;
    g_current = engine;
    if ((flags & kInitFlagsMask) != 0) engine->init_flags = flags;
    // The arguments are split while the new engine is current and before DMOP_INIT, so the support
    // routine finds them in its record.
    dbi_engine_args_split(args);
    engine->arg = nullptr;
    int result = dbi_support_call(DMOP_INIT);
    // Restored before the result is examined, so a failed registration leaves the current engine
    // as it was.
    g_current = previous;

    // The size is known only once DMOP_INIT has set it, so the support routine cannot use the
    // block during that call.
    if (result == 0 && engine->global_block_size > 0) {
        engine->global_block = sm_fmalloc(static_cast<size_t>(engine->global_block_size));
        if (engine->global_block == nullptr) {
            result = SM_MALLOC;
        } else {
            std::memset(engine->global_block, 0, static_cast<size_t>(engine->global_block_size));
        }
    }
    if (result != 0) {
        // The record was linked before DMOP_INIT, so it has to leave the list before it is freed.
        engine_unlink(engine);
        engine_record_free(engine);
        return result;
    }
    // Applied after DMOP_INIT, so a nonzero mode from the caller wins over the engine's own
    // choice; 0 keeps what the record holds.
    if ((flags & kCaseModeMask) != 0) engine->case_mode = flags & kCaseModeMask;
    // Only an engine registered while none is current becomes current; later ones leave the choice
    // alone.
    if (g_current == nullptr) g_current = engine;
    dbi_status_size_for_engine(engine);
    return 0;
}

int dm_reset(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        while (g_engines != nullptr) engine_remove(g_engines);
        g_current = nullptr;
        return 0;
    }
    for (EngineRecord* engine = g_engines; engine != nullptr; engine = engine->next) {
        if (dbi_name_equal(engine->name, name)) {
            engine_remove(engine);
            // Returns at once because the loop's record has been freed and its next link can no
            // longer be read.
            return 0;
        }
    }
    return -1;
}

// A null or empty name asks about the current engine, so the answer is then 1 whenever one is
// current.
int dm_is_engine(const char* name) { return dbi_engine_find(name) != nullptr ? 1 : 0; }

int dm_set_driver_option(const char* engine_name, const char* option, int value) {
    EngineRecord* engine = dbi_engine_find(engine_name);
    if (engine == nullptr) return DM_NODATABASE;
    EngineRecord* previous = g_current;
    g_current = engine;
    // The option name travels in arg and its value in len; the cast is needed because arg is not a
    // pointer to const.
    engine->arg = const_cast<char*>(option);
    engine->len = value;
    int result = dbi_support_call(DMOP_SET_DRIVER_OPTION);
    g_current = previous;
    return result;
}

int dm_get_driver_option(const char* engine_name, const char* option) {
    EngineRecord* engine = dbi_engine_find(engine_name);
    if (engine == nullptr) return DM_NODATABASE;
    EngineRecord* previous = g_current;
    g_current = engine;
    engine->arg = const_cast<char*>(option);
    int result = dbi_support_call(DMOP_GET_DRIVER_OPTION);
    g_current = previous;
    // Only DM_ABORTED is passed on as a result; otherwise the caller gets the option's value from
    // len.
    return result == DM_ABORTED ? result : engine->len;
}

int dm_get_trace_import(void) { return g_trace_import; }

int dm_set_trace_import(int on) {
    g_trace_import = on;
    return g_trace_import;
}

}  // extern "C"
