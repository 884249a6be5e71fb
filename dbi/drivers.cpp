// Engine driver and model libraries; see drivers.h.
#include "dbi/drivers.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>

#include "dbi/bind.h"
#include "dbi/blob.h"
#include "dbi/colonval.h"
#include "dbi/connection.h"
#include "dbi/cursor.h"
#include "dbi/cursoropts.h"
#include "dbi/events.h"
#include "dbi/interp.h"
#include "dbi/support.h"
#include "dm_dbi.h"
#include "foundation/alloc.h"
#include "foundation/errmsg.h"
#include "foundation/osfile.h"
#include "foundation/setup.h"
#include "foundation/textutil.h"
#include "integration/tpmon.h"
#include "platform/dynlib.h"
#include "platform/profile.h"
#include "screens/amount.h"
#include "screens/datetime.h"
#include "screens/fieldquery.h"
#include "screens/options.h"
#include "sm_alloc.h"
#include "sm_display.h"
#include "sm_file.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "sm_text.h"
#include "sm_window.h"
#include "sm_xa.h"
#include "zel/dbhook.h"
#include "zel/ufncall.h"

namespace {

// Loads the engine drivers and model libraries named in the ini file and connects them to the
// runtime. dbi_engine_libs_load walks the installed names; for each, the driver library receives
// the driver service table and its support routine goes to dm_init, and after that succeeds the
// model library receives the model service table and its entry is installed as a callable
// function. A failed step closes the library again and returns -1, and the walk goes on with the
// next name. Both loaders share the dbi_lib_ functions, which the driver table also offers to the
// drivers themselves.
constexpr int kDriverPathMax = 260;
constexpr int kDefaultMax = 32;
constexpr int kInstalledMax = 511;
constexpr int kDriverValueMax = 79;
// An installed function whose state has this value counts as absent, so dbi_model_lib_load loads
// the model library in spite of the entry.
constexpr unsigned char kStateUnused = 255;
constexpr unsigned char kFlagPrototyped = 8;

// Null until dbi_engine_libs_load allocates it; the same block then serves every model library, so
// its address must not change.
ModelServiceTable* g_model_table = nullptr;

// Services this runtime does not have: nothing is done, 0 is answered.

char* scratch_area() { return dbi_scratch_args(); }
int scratch_half_size() { return DBI_SCRATCH_HALF; }
int service_false() { return 0; }
void service_nop() {}
void service_nop2() {}
double service_strtod(const char* text, char** end) { return std::strtod(text, end); }

// Copies of the runtime's yes and no characters, refreshed at each request.
const char* answer_chars(int code, char* keep, size_t size) {
    // A null answer becomes the empty text, and a text longer than the buffer is cut: with the 8
    // bytes used below, 7 characters remain.
    const char* text = sm_pinquire(code);
    std::snprintf(keep, size, "%s", text != nullptr ? text : "");
    return keep;
}
const char* yes_chars() {
    // Yes and no have separate buffers, so a driver may hold both pointers at once; a later
    // request for the same one overwrites its text.
    static char keep[8];
    return answer_chars(P_YES, keep, sizeof keep);
}
const char* no_chars() {
    static char keep[8];
    return answer_chars(P_NO, keep, sizeof keep);
}

// Lowers the text in place and returns the same pointer, so the caller's buffer must be writable.
// The unsigned char cast keeps characters above 127 from reaching sm_tolower as negative numbers.
char* text_lower(char* text) {
    if (text == nullptr) return nullptr;
    for (char* p = text; *p != '\0'; ++p) *p = static_cast<char>(sm_tolower(static_cast<unsigned char>(*p)));
    return text;
}

// The runtime's block of global integer settings: the behaviour options.
void* settings_block() { return opt_table(); }

void* lib_load_slot(const char* path, void* block) { return dbi_lib_load(path, block); }
void* lib_entry_slot(void* block, const char* entry, const char* library) {
    return dbi_lib_entry(block, entry, library);
}
void lib_free_slot(void* block) { dbi_lib_free(block); }

// Drivers receive this table by address and find services by position, so the order is part of the
// interface: moving or removing an entry would make a built driver call the wrong function. The
// size, version and magic come first and describe the table; the numbers beside the entries count
// from 0 after them.
DriverServiceTable g_driver_table = {
    DBI_DRIVER_TABLE_SIZE, DBI_TABLE_VERSION, DBI_TABLE_MAGIC,
    dbi_stmt_support_set,      // 0
    dbi_colon_value,           // 1
    scratch_area,              // 2
    dbi_conn_undoing,          // 3
    dbi_scratch_buffer,        // 4
    dbi_scratch_buffer_size,   // 5
    scratch_area,              // 6
    scratch_half_size,         // 7
    dbi_engine_find,           // 8
    no_chars,                  // 9
    settings_block,            // 10
    yes_chars,                 // 11
    dbi_service_true,          // 12
    dbi_colon_text_value,      // 13
    dbi_cursor_release,        // 14
    dbi_alias_name,            // 15
    sm_pinquire,               // 16
    dbi_engine_status_post,    // 17
    sm_tolower,                // 18
    text_lower,                // 19
    txt_skip_blanks,           // 20
    sys_fclose,                // 21
    sm_ffree,                  // 22
    fld_ref_ftype,             // 23
    sm_fi_path,                // 24
    sm_fmalloc,                // 25
    mem_zalloc,                // 26
    fld_ref_is_null,           // 27
    sys_fopen,                 // 28
    sys_fseek,                 // 29
    sys_ftell,                 // 30
    dbi_main_window_ref,       // 31
    txt_parse_name_or_number,  // 32
    txt_scan_double,           // 33
    dbi_token_lookup,          // 34
    dbi_word_read,             // 35
    sm_install,                // 36
    ufn_lookup,                // 37
    sm_isalpha,                // 38
    dt_from_day_number,        // 39
    sm_msg_get,                // 40
    txt_strnicmp,              // 41
    dt_format,                 // 42
    tp_service_request,        // 43
    txt_next_word,             // 44
    txt_strtol,                // 45
    sm_strdup,                 // 46
    sm_tmpnam,                 // 47
    dbi_blob_event,            // 48
    dbi_blob_buffer_alloc,     // 49
    dbi_blob_data,             // 50
    dbi_blob_length,           // 51
    dbi_blob_current,          // 52
    dbi_blob_current_buffer,   // 53
    dbi_blob_name,             // 54
    dbi_blob_occurrence,       // 55
    sm_xa_in_tran,             // 56
    dbi_using_bind,            // 57
    service_nop,               // 58
    service_nop2,              // 59
    scr_sleep_hook,            // 60
    service_false,             // 61
    service_strtod,            // 62
    lib_load_slot,             // 63
    lib_entry_slot,            // 64
    lib_free_slot,             // 65
};

// A message text with each "%s" replaced by the next of the texts ("%%" is a
// percent sign; any other directive stays as written, since the texts come
// from the message file and must not be read as a printf format).
std::string texts_format(const char* format, std::initializer_list<const char*> texts) {
    // Inserted texts are not scanned again, so a path containing "%s" stays intact. For example,
    // "100%% of %s" with the text "a" gives "100% of a".
    std::string out;
    auto next = texts.begin();
    for (const char* p = format != nullptr ? format : ""; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            // A "%s" beyond the last text is dropped, and a null text inserts nothing but still
            // uses up its turn.
            if (next != texts.end()) out += *next != nullptr ? *next : "", ++next;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            // A single percent sign at the very end also lands here, because the character after
            // it is the terminator.
            out += *p;
        }
    }
    return out;
}

std::string message_text(int number) {
    const char* text = sm_msg_get(number);
    return text != nullptr ? text : "";
}

// Shows a message text through the quiet error path ("%N" breaks the line).
void show(const std::string& text) { sm_qui_msg(text.c_str()); }

std::string profile_read(const char* section, const char* key, const char* fallback, int max) {
    // One byte more than max leaves room for the terminator; the resize below then trims the
    // string to the length that was read.
    std::string buffer(static_cast<size_t>(max) + 1, '\0');
    int n = profile_get_string(section, key, fallback, buffer.data(), max + 1, dbi_ini_name(), setup_smbase());
    buffer.resize(static_cast<size_t>(n));
    return buffer;
}

// The case rule of a "case" value, or -1.
int case_rule(const std::string& word) {
    static const struct {
        const char* word;
        const char* synonym;
    } rules[] = {
        {"default", "DM_DEFAULT_CASE"},
        {"preserve", "DM_PRESERVE_CASE"},
        {"lower", "DM_FORCE_TO_LOWER_CASE"},
        {"upper", "DM_FORCE_TO_UPPER_CASE"},
    };
    // The position in the table is the rule number handed to dm_init, so the order of the rows
    // matters: "lower" or "DM_FORCE_TO_LOWER_CASE" gives 2.
    for (int i = 0; i < 4; ++i)
        if (dbi_name_equal(word.c_str(), rules[i].word) || dbi_name_equal(word.c_str(), rules[i].synonym)) return i;
    return -1;
}

// An engine's settings stand in a section of their own: for the name "abc" it is "dbms abc".
std::string section_of(const char* name) { return std::string("dbms ") + name; }

}  // namespace

DriverServiceTable* dbi_driver_services() { return &g_driver_table; }
ModelServiceTable* dbi_model_services() { return g_model_table; }

void dbi_model_services_set(const ModelServiceTable* table) {
    // Copies into the allocated block instead of replacing the pointer, so libraries that were
    // given the address see the new contents. Before dbi_engine_libs_load has allocated the block,
    // the call does nothing.
    if (g_model_table != nullptr && table != nullptr) std::memcpy(g_model_table, table, sizeof(ModelServiceTable));
}


// Replaces the first "$SMBASE" in a path with the base directory: with the base "/opt/sm",
// "$SMBASE/lib/x" becomes "/opt/sm/lib/x". A path without it comes back as the caller's own
// pointer, while an expanded one lies in a static buffer that the next expansion overwrites. A
// null path or a result above 260 characters gives the empty text, which dbi_lib_load treats as a
// failed load.
const char* dbi_lib_path_expand(const char* path) {
    static char expanded[kDriverPathMax + 1];
    if (path == nullptr) return "";
    const char* at = std::strstr(path, "$SMBASE");
    if (at == nullptr) return path;
    const char* rest = at + 7;
    // A letter or digit right after the seven characters means a longer name, such as "$SMBASE2",
    // which is left as written.
    if (std::isalnum(static_cast<unsigned char>(*rest))) return path;
    const char* base = setup_smbase();
    std::string result(path, static_cast<size_t>(at - path));
    result += base != nullptr ? base : "";
    result += rest;
    if (result.size() > static_cast<size_t>(kDriverPathMax)) return "";
    std::memcpy(expanded, result.c_str(), result.size() + 1);
    return expanded;
}

// Opens a library into the caller's block and returns that block, or shows a message and returns
// null. Without a block the static one is used, so a second such call overwrites the handle of the
// first.
void* dbi_lib_load(const char* path, void* handle_block) {
    static DbiLibHandle own;
    auto* block = static_cast<DbiLibHandle*>(handle_block != nullptr ? handle_block : &own);
    // Cleared first, so that after a failure dbi_lib_free on this block does nothing.
    block->handle = nullptr;
    const char* expanded = dbi_lib_path_expand(path);
    int error = 0;
    block->handle = expanded[0] != '\0' ? dynlib_open(expanded, &error) : nullptr;
    if (block->handle != nullptr) return block;
    // Reached with 0 when the path was empty and dynlib_open was never called, so the message
    // still carries an error number.
    if (error == 0) error = 2;  // no such file
    std::string system = "LoadLibrary = " + std::to_string(error) + ".  " + dynlib_last_error_text();
    if (system.size() > 511) system.resize(511);
    show(texts_format(message_text(SM_DLL_LOAD_ERR).c_str(), {expanded}) + "%N" + system);
    return nullptr;
}

// Finds an entry point in a loaded library. A missing block or an empty name returns null
// silently; a closed library or an unknown name also shows a message with the entry and library
// names.
void* dbi_lib_entry(void* handle_block, const char* entry, const char* library) {
    auto* block = static_cast<DbiLibHandle*>(handle_block);
    if (block == nullptr || entry == nullptr || entry[0] == '\0') return nullptr;
    // Entry names are passed with a leading underscore, which is skipped for the lookup:
    // "_dm_dllsup" is searched as "dm_dllsup". The message below keeps the full name.
    void* address = block->handle != nullptr ? dynlib_symbol(block->handle, entry + 1) : nullptr;
    if (address != nullptr) return address;
    std::string system = "GetProcAddress = 127.  The specified procedure could not be found.";
    show(texts_format(message_text(SM_DLL_UNRESOLVED).c_str(), {entry, library}) + "%N" + system);
    return nullptr;
}

void dbi_lib_free(void* handle_block) {
    auto* block = static_cast<DbiLibHandle*>(handle_block);
    if (block != nullptr && block->handle != nullptr) {
        dynlib_close(block->handle);
        // With the handle cleared, freeing the same block twice closes the library once.
        block->handle = nullptr;
    }
}

// Loads one engine's driver and registers the engine through dm_init; 0 on success, otherwise -1.
// On success the library stays open, because the registered support routine lies inside it.
int dbi_driver_lib_load(const char* name) {
    if (name == nullptr || name[0] == '\0') return -1;
    // A name that is already registered is refused, so an engine listed twice in the ini file is
    // set up once.
    for (EngineRecord* engine = dbi_engine_list(); engine != nullptr; engine = engine->next)
        if (dbi_name_equal(engine->name, name)) return -1;
    std::string section = section_of(name);
    // The case setting is checked before any library is opened, so a bad value leaves nothing to
    // undo. A missing setting reads as "default", which is rule 0.
    int rule = case_rule(profile_read(section.c_str(), "case", "default", kDriverValueMax));
    if (rule < 0) {
        show(texts_format(message_text(SM_DLL_OPTION_ERR).c_str(), {section.c_str(), "case", "0"}));
        return -1;
    }
    std::string driver = profile_read(section.c_str(), "driver", "", kDriverValueMax);
    // A section without a driver is passed over without a message.
    if (driver.empty()) return -1;
    std::string args = profile_read(section.c_str(), "args", "", kDriverValueMax);

    DbiLibHandle library{};
    if (dbi_lib_load(driver.c_str(), &library) == nullptr) return -1;
    using SetGlobals = int (*)(DriverServiceTable*);
    auto set_globals = reinterpret_cast<SetGlobals>(dbi_lib_entry(&library, "_dm_dll_set_globals", driver.c_str()));
    if (set_globals == nullptr) {
        dbi_lib_free(&library);
        return -1;
    }
    // The driver must have the service table before its support routine is handed to dm_init. A
    // result other than 0 means it refused the table, and is reported as a version error.
    if (set_globals(&g_driver_table) != 0) {
        dbi_lib_free(&library);
        show(texts_format(message_text(SM_DLL_VERSION_ERR).c_str(), {driver.c_str()}));
        return -1;
    }
    auto support = reinterpret_cast<EngineSupportRoutine>(dbi_lib_entry(&library, "_dm_dllsup", driver.c_str()));
    if (support == nullptr) {
        dbi_lib_free(&library);
        return -1;
    }
    // The current engine is remembered around dm_init and put back, even after a failure, so
    // loading further engines does not change the current one. If there was none, whatever dm_init
    // leaves stays.
    EngineRecord* previous = dbi_engine_current();
    int result = dm_init(name, support, rule, args.c_str());
    if (previous != nullptr) dbi_engine_set_current(previous);
    if (result != 0) {
        dbi_lib_free(&library);
        // The result of dm_init is itself used as a message number, giving the reason after the
        // general text.
        show(message_text(DM_INIT_ERROR) + " " + message_text(result));
        return -1;
    }
    return 0;
}

// Loads the model library of an engine and installs its entry under the engine's model name. The
// engine must already be registered and g_model_table allocated, which is why dbi_engine_libs_load
// calls it after a successful driver load.
int dbi_model_lib_load(const char* name) {
    const char* model_name = dbi_engine_model_name(name);
    std::string function = model_name;
    if (!function.empty()) {
        // A model function that is already installed and in use is kept, and no library is opened
        // for it.
        InstalledFunction* installed = ufn_lookup(IK_PROTO_FUNCS, function.c_str());
        if (installed != nullptr && installed->state != kStateUnused) return 0;
    }
    std::string section = section_of(name);
    std::string model = profile_read(section.c_str(), "model", "", kDriverValueMax);
    if (model.empty()) return -1;
    DbiLibHandle library{};
    if (dbi_lib_load(model.c_str(), &library) == nullptr) return -1;
    using SetGlobals = int (*)(ModelServiceTable*);
    auto set_globals = reinterpret_cast<SetGlobals>(dbi_lib_entry(&library, "_dm_dll_set_globals", model.c_str()));
    if (set_globals == nullptr) {
        dbi_lib_free(&library);
        return -1;
    }
    if (set_globals(g_model_table) != 0) {
        show(texts_format(message_text(SM_DLL_VERSION_ERR).c_str(), {model.c_str()}));
        dbi_lib_free(&library);
        return -1;
    }
    void* entry = dbi_lib_entry(&library, "_dm_dll1", model.c_str());
    if (entry == nullptr) {
        dbi_lib_free(&library);
        return -1;
    }
    // Without a registered engine or a model name there is nothing to install the entry under, so
    // the library is closed again.
    if (dbi_engine_find(name) == nullptr || function.empty()) {
        sm_fqui_msg(DM_NODATABASE, nullptr);
        dbi_lib_free(&library);
        return -1;
    }
    // The installed entry keeps pointing at its name: each model's name is a
    // copy kept for the life of the process.
    static std::deque<std::string> names;
    // A deque leaves its existing elements in place when it grows, so the name pointers of earlier
    // models stay valid; a vector could move them. The "(i)" suffix declares one integer argument:
    // "abc" is installed as "abc(i)".
    names.push_back(function + "(i)");
    const char* copy = names.back().c_str();
    static InstalledFunction record;
    std::memset(&record, 0, sizeof record);
    record.name = copy;
    record.function = reinterpret_cast<sm_ifunc>(entry);
    record.state = 0;
    record.flags = kFlagPrototyped;
    int count = 1;
    sm_install(IK_PROTO_FUNCS, &record, &count);
    return 0;
}

int dbi_ini_engines_load() { return dbi_engine_libs_load(); }

// Sets up the model table, loads each installed engine, then selects the default one. It returns 0
// in every case; failures show up as messages or as missing engines.
int dbi_engine_libs_load() {
    std::string fallback = profile_read("databases", "default", "", kDefaultMax);
    // Allocated on the first call and reused afterwards, so a repeated call keeps the contents and
    // the address that libraries already hold.
    if (g_model_table == nullptr) {
        g_model_table = static_cast<ModelServiceTable*>(sm_fmalloc(sizeof(ModelServiceTable)));
        if (g_model_table == nullptr) {
            sm_fqui_msg(SM_MALLOC, nullptr);
            // Without the model table no engine is loaded at all, not even its driver.
            return 0;
        }
        // The service entries stay null until dbi_model_services_set fills them; the three header
        // fields are set here.
        std::memset(g_model_table, 0, sizeof(ModelServiceTable));
        g_model_table->size = DBI_MODEL_TABLE_SIZE;
        g_model_table->version = DBI_TABLE_VERSION;
        g_model_table->magic = DBI_TABLE_MAGIC;
    }
    std::string installed = profile_read("databases", "installed", "", kInstalledMax);
    size_t at = 0;
    while (at < installed.size()) {
        // Names are separated by runs of blanks or tabs. For "abc  de" the first pass takes 0 to
        // 3, the second starts at 5, finds no further blank and ends at 7, which ends the loop.
        size_t start = installed.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        size_t end = installed.find_first_of(" \t", start);
        if (end == std::string::npos) end = installed.size();
        std::string name = installed.substr(start, end - start);
        // The model is tried just for a driver that loaded now; its own failure does not undo the
        // engine.
        if (dbi_driver_lib_load(name.c_str()) == 0) dbi_model_lib_load(name.c_str());
        at = end;
    }
    // Done after the loop because the default must be a registered engine to be found. An unknown
    // name shows a message and leaves the current engine as it was.
    if (!fallback.empty()) {
        EngineRecord* engine = dbi_engine_find(fallback.c_str());
        if (engine != nullptr) {
            dbi_engine_set_current(engine);
        } else {
            show(message_text(DM_NODATABASE) + ": " + fallback);
        }
    }
    return 0;
}
