// Set-up variables and set-up files: the table, its loading in order of
// precedence, the choice of a value for the terminal type and the opening of the
// configured libraries. The file format is described in setup.h.
//
// setup_load fills the table in this order:
//   1. the version text "5.2" (first load only); the set-up-read flag;
//   2. the terminal type, when still unknown: start-up value SMTERM, else the
//      pre-set slot SMTERM, else the environment variables SMTERM and TERM;
//   3. string options SMLDBLIBNAME "ldb.lib" and SMLDBNAME "ldb";
//   4. a set-up image in memory, when given (its failure turns the override of
//      values already set off for the rest of the load);
//   5. the base directory SMBASE;
//   6. the first set-up file: pre-set slot SMVARS, else the environment variable
//      SMVARS, else config/smvars.bin and then smvars.bin under SMBASE;
//   7. a terminal type that came from the environment or a pre-set gives way to
//      start-up value SMTERM;
//   8. the second set-up file: the environment variable SMSETUP, else start-up
//      value SMSETUP selected for the terminal type;
//   9. environment variables of the names of string options and start-up values;
//  10. pre-set slots with a target move into it;
//  11. step 7 again.
#include "foundation/setup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/bigendian.h"
#include "foundation/colorfile.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
#include "foundation/startup.h"
#include "foundation/textutil.h"
#include "pi/pihooks.h"
#include "screens/appoptions.h"
#include "screens/bits.h"
#include "sm_lib.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "sm_option.h"
#include "sm_window.h"
#include "sm_zel.h"

namespace {

SetupTable g_table{};
SetupGetenvHook g_getenv_hook = nullptr;
SetupLibraryOpen g_library_open = &sm_l_open;
FILE* g_console_in = nullptr;
FILE* g_console_out = nullptr;

constexpr int kVersionMajor = 5;
constexpr int kVersionMinor = 2;
constexpr const char* kVersionSuffix = "";

// Message numbers of the terminal-type prompt.
constexpr int kMsgTermPromptList = 32768;
constexpr int kMsgTermUnknown = 32774;
constexpr int kMsgTermPrompt = 32800;
constexpr const char* kTermPromptFallback =
    "Please enter terminal type, <RETURN> for more or 'q' to exit.";
constexpr const char* kTermUnknownFallback = "Unknown terminal type.";
constexpr size_t kAnswerBuffer = 1800;
constexpr int kListPage = 20;
constexpr int kBlankLinesBeforePage = 23;
constexpr size_t kSoptionResultMax = 255;

const char* const kStringOptionNames[SETUP_STRING_OPTIONS] = {
    "SMFEXTENSION", "SMLPRINT",      "SMPATH",        "SMEDITOR",      "SMLDBLIBNAME",
    "SMLDBNAME",    "SMVIEWER",      nullptr,         "SMTPMONLIST",   "SMTPCLIPFILE",
    "SMREXTENSION", "SMRBHOST",      "SMRBPORT",      "SMRBCONFIG",    nullptr,
    "SMJAVAFACTORY", "SMJAVAEDITOR", "SMJAVALIBRARY", "SMJAVACOMPILE", "SMCOMPONENTPREFIX",
    "SMIBMVJAVA",   "SMTPINIT",      "SMIBMWSADMIN"};

const char* const kStartupNames[SETUP_STARTUP_VALUES] = {
    "SMSETUP",  "SMTERM",   "SMMSGS",   "SMKEY",    "SMVIDEO",  "SMFLIBS",
    "SMDICNAME", "SMINICTRL", "SMININAMES", "SMUNITS", "SMSMMSGS", "SMFMMSGS",
    "SMIXMSGS", "SMIYMSGS", "SMUTMSGS", "SMDMMSGS", "SMTPMSGS", "SMTPXIF",
    "SMCOLMAP", "SMxxxxxx", "SMREM",    "SMINITZEL"};

// Where a pre-set slot's text goes during loading.
enum class PresetTarget { none, string_option, startup_value };
struct PresetSlot {
    const char* name;
    PresetTarget target;
    int index;
};
const PresetSlot kPresets[SETUP_PRESETS] = {
    {"SMBASE", PresetTarget::none, 0},
    {"SMTERM", PresetTarget::startup_value, SI_TERM},
    {"SMPATH", PresetTarget::string_option, SO_PATH},
    {"SMVARS", PresetTarget::none, 0},
    {"SMUSER", PresetTarget::none, 0},
    {"SMFLIBS", PresetTarget::startup_value, SI_FLIBS},
    {"SMDICNAME", PresetTarget::startup_value, SI_DICNAME},
    {"SMRBHOST", PresetTarget::string_option, SO_RBHOST},
    {"SMRBPORT", PresetTarget::string_option, SO_RBPORT},
    {nullptr, PresetTarget::none, 0},
    {"SMRBCONFIG", PresetTarget::string_option, SO_RBCONFIG},
    {"SMTPXIF", PresetTarget::startup_value, SI_TPXIF},
    {"SMINITZEL", PresetTarget::startup_value, SI_ZELMODS},
    {"SMMSGS", PresetTarget::startup_value, SI_MSGS},
    {"SMSMMSGS", PresetTarget::startup_value, SI_SMMSGS},
    {"SMFMMSGS", PresetTarget::startup_value, SI_FMMSGS},
    {"SMIXMSGS", PresetTarget::startup_value, SI_IXMSGS},
    {"SMIYMSGS", PresetTarget::startup_value, SI_IYMSGS},
    {"SMUTMSGS", PresetTarget::startup_value, SI_UTMSGS},
    {"SMDMMSGS", PresetTarget::startup_value, SI_DMMSGS},
    {"SMTPMSGS", PresetTarget::startup_value, SI_TPMSGS},
    {"SMTPINIT", PresetTarget::string_option, SO_TPINIT},
};

bool is_list_separator(char c) { return c == '|' || c == ';'; }

const char* setup_skip_blanks(const char* p) {
    while (txt_is_blank(*p)) ++p;
    return p;
}

// ---- Multi-texts ----

// A new multi-text holding one text (the text and two NULs); null for null or
// empty text, or when memory runs out.
char* multitext_of(std::string_view text) {
    if (text.empty()) return nullptr;
    auto* copy = static_cast<char*>(sm_fmalloc(text.size() + 2));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    copy[text.size() + 1] = '\0';
    return copy;
}

// A copy of bytes that already form a multi-text (ending with its empty text).
char* multitext_copy_bytes(const uint8_t* bytes, size_t size) {
    auto* copy = static_cast<char*>(sm_fmalloc(size));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, bytes, size);
    return copy;
}

// The first text of a multi-text (the text itself).
std::string_view first_text(const char* value) {
    return value == nullptr ? std::string_view() : std::string_view(value);
}

// Replaces an owned slot; the old value is freed.
void slot_replace(char** slot, char* value) {
    char* old = *slot;
    *slot = value;
    sm_ffree(old);
}

// ---- Terminal type ----

void terminal_set(std::string_view text, SetupTermSource source) {
    size_t n = text.size() < SETUP_TERM_MAX ? text.size() : SETUP_TERM_MAX;
    if (n > 0) std::memcpy(g_table.terminal, text.data(), n);
    g_table.terminal[n] = '\0';
    g_table.terminal_source = n == 0 ? SetupTermSource::none : source;
}

// Set while the terminal type comes from start-up value SMTERM as the table
// stood at step 7 of the load under way; step 11 then takes the value that the
// environment and the pre-set slots gave SMTERM since.
bool g_term_from_first_files = false;

// Steps 7 and 11: a terminal type that is unknown, or came from the environment
// or a pre-set slot, gives way to start-up value SMTERM when that is set.
void terminal_from_table(bool final_step) {
    const char* value = g_table.startup_values[SI_TERM];
    if (value == nullptr || *value == '\0') return;
    if (g_table.terminal[0] == '\0' || g_table.terminal_source == SetupTermSource::environment ||
        g_table.terminal_source == SetupTermSource::preset || (final_step && g_term_from_first_files)) {
        terminal_set(first_text(value), SetupTermSource::table);
        g_term_from_first_files = !final_step;
    }
}

// The part of one text of a value that applies to terminal type `term`: the
// rest after its parentheses (blanks skipped), or null when it does not apply.
// A text without parentheses, or with empty ones, applies to every terminal.
const char* text_for_terminal(const char* text, const char* term) {
    if (*text != '(') return setup_skip_blanks(text);
    if (text[1] == ')') return setup_skip_blanks(text + 2);
    const char* close = std::strchr(text, ')');
    if (close == nullptr) return nullptr;
    const size_t term_len = std::strlen(term);
    const char* name = text + 1;
    while (name < close) {
        const char* end = name;
        while (end < close && !is_list_separator(*end)) ++end;
        if (static_cast<size_t>(end - name) == term_len && term_len > 0 &&
            std::memcmp(name, term, term_len) == 0)
            return setup_skip_blanks(close + 1);
        name = end + 1;
    }
    return nullptr;
}

FILE* console_in() { return g_console_in != nullptr ? g_console_in : stdin; }
FILE* console_out() { return g_console_out != nullptr ? g_console_out : stdout; }

const char* setup_message_or(int number, const char* fallback) {
    const char* text = sm_msgfind(number);
    return text != nullptr ? text : fallback;
}

int collect_item(const char* item, void* context) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(item);
    return 0;
}

// The terminal types that SMREM lists, from every text of its value.
std::vector<std::string> offered_terminals() {
    std::vector<std::string> items;
    for (const char* t = g_table.startup_values[SI_REM]; t != nullptr && *t != '\0';
         t += std::strlen(t) + 1)
        setup_list_foreach(t, collect_item, &items);
    return items;
}

[[noreturn]] void end_without_terminal() {
    std::fflush(console_out());
    std::exit(0);
}

// Asks for the terminal type on the console until an answer is given; an empty
// answer (once any list has been shown) or "q" ends the process with code 0.
void ask_terminal() {
    const std::vector<std::string> offered = offered_terminals();
    size_t shown = 0;
    char answer[kAnswerBuffer];
    for (;;) {
        const bool more = shown < offered.size();
        const char* prompt = more ? setup_message_or(kMsgTermPromptList, kTermPromptFallback)
                                  : setup_message_or(kMsgTermPrompt, kTermPromptFallback);
        std::fprintf(console_out(), "%s ", prompt);
        std::fflush(console_out());
        if (std::fgets(answer, sizeof answer, console_in()) == nullptr) answer[0] = '\0';
        char* text = answer;
        while (txt_is_blank(*text)) ++text;
        size_t len = std::strlen(text);
        if (len > 0 && text[len - 1] == '\n') text[--len] = '\0';
        if (len > 0 && text[len - 1] == '\r') text[--len] = '\0';
        if (len == 0) {
            if (!more) end_without_terminal();
            for (int i = 0; i < kBlankLinesBeforePage; ++i) std::fputc('\n', console_out());
            for (int i = 0; i < kListPage && shown < offered.size(); ++i, ++shown)
                std::fprintf(console_out(), "%s\n", offered[shown].c_str());
            continue;
        }
        if (len == 1 && (text[0] == 'q' || text[0] == 'Q')) end_without_terminal();
        terminal_set(text, SetupTermSource::asked);
        return;
    }
}

// ---- Set-up file records ----

struct ParsedValue {
    int index;
    std::vector<uint8_t> bytes;  // the multi-text including its empty text
};

struct ParsedSetupFile {
    std::vector<SetupFileContent::Option> options;
    std::vector<ParsedValue> strings;
    std::vector<ParsedValue> startup;
};

// The multi-text at `offset` of a text area: its size including the empty text
// that ends it, or 0 when it runs past the area.
size_t multitext_extent(const uint8_t* area, size_t area_size, size_t offset) {
    size_t p = offset;
    for (;;) {
        if (p >= area_size) return 0;
        if (area[p] == 0) return p - offset + 1;
        while (p < area_size && area[p] != 0) ++p;
        if (p >= area_size) return 0;
        ++p;
    }
}

// Type 10: n pairs {option, value}.
bool parse_options(const std::vector<uint8_t>& body, unsigned count, ParsedSetupFile* out) {
    if (static_cast<size_t>(count) * 4 > body.size()) return false;
    for (unsigned i = 0; i < count; ++i) {
        int option = be_get_s16(body.data(), i * 4);
        int value = be_get_s16(body.data(), i * 4 + 2);
        out->options.push_back({option, value});
    }
    return true;
}

// Types 11 and 12: n pairs {index, offset}, then the text area.
bool parse_values(const std::vector<uint8_t>& body, unsigned count, std::vector<ParsedValue>* out) {
    const size_t pairs = static_cast<size_t>(count) * 4;
    if (pairs > body.size()) return false;
    const uint8_t* area = body.data() + pairs;
    const size_t area_size = body.size() - pairs;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned index = static_cast<uint16_t>(be_get_s16(body.data(), i * 4));
        const unsigned offset = static_cast<uint16_t>(be_get_s16(body.data(), i * 4 + 2));
        const size_t size = multitext_extent(area, area_size, offset);
        if (size == 0) return false;
        out->push_back({static_cast<int>(index),
                        std::vector<uint8_t>(area + offset, area + offset + size)});
    }
    return true;
}

// Reads the whole file into *out; nothing is applied. 0, -1 or -7.
int parse_setup_file(KvFile* file, ParsedSetupFile* out) {
    KvFileHeader header{};
    if (kv_file_header_read(file, &header) != 0 || header.kind != SETUP_FILE_KIND) return -1;
    const unsigned major = (header.version >> 8) & 0xff;
    if (major < 5 || major > 7) return -7;
    const long size = kv_file_size(file);
    for (;;) {
        KvRecordHeader rec{};
        if (kv_rec_header_read(file, &rec) != 0 || kv_file_error(file) != 0) return -1;
        if (rec.type == KV_REC_END) return 0;
        const long header_size = rec.short_form ? KV_REC_SHORT_SIZE : KV_REC_LONG_SIZE;
        const long body_size = rec.length - header_size;
        if (body_size < 0 || size < 0 || rec.position + rec.length > size) return -1;
        if (rec.type == SETUP_REC_OPTIONS || rec.type == SETUP_REC_STRINGS ||
            rec.type == SETUP_REC_STARTUP) {
            std::vector<uint8_t> body(static_cast<size_t>(body_size));
            if (body_size > 0 && kv_file_read(file, body.data(), body_size) != body_size) return -1;
            bool ok = rec.type == SETUP_REC_OPTIONS ? parse_options(body, rec.count, out)
                      : rec.type == SETUP_REC_STRINGS ? parse_values(body, rec.count, &out->strings)
                                                      : parse_values(body, rec.count, &out->startup);
            if (!ok) return -1;
        }
        if (kv_file_seek(file, rec.position + rec.length, 0) != rec.position + rec.length) return -1;
    }
}

// Applies parsed values to one group of slots.
void apply_values(const std::vector<ParsedValue>& values, char** slots, int slot_count,
                  bool override_values) {
    for (const ParsedValue& v : values) {
        if (v.index < 0 || v.index >= slot_count) continue;
        if (v.bytes.size() <= 1) continue;  // an empty value sets nothing
        if (!override_values && slots[v.index] != nullptr) continue;
        char* copy = multitext_copy_bytes(v.bytes.data(), v.bytes.size());
        if (copy != nullptr) slot_replace(&slots[v.index], copy);
    }
}

int read_setup_file_named(const char* name, bool override_values) {
    return kv_with_object_file(
        [](KvFile* file, void* context) {
            return setup_file_read(file, *static_cast<bool*>(context));
        },
        name, OBJ_SETUP, &override_values);
}

int read_setup_image(const void* block, long length, bool override_values) {
    auto reader = [](KvFile* file, void* context) {
        return setup_file_read(file, *static_cast<bool*>(context));
    };
    if (length <= 0) return kv_with_memory_file(reader, block, &override_values);
    KvFile* file = kv_memfile_open_data(block, length);
    if (file == nullptr) return -1;
    int result = reader(file, &override_values);
    kv_file_close(file, 0);
    return result;
}

const char* screen_extension_option() {
    const char* value = g_table.string_options[SO_FEXTENSION];
    return value != nullptr && *value != '\0' ? value : nullptr;
}

const char* search_path_option() { return g_table.string_options[SO_PATH]; }

// Tells the object search where the set-up values it needs live.
void connect_object_search() {
    kv_object_hooks().screen_extension = screen_extension_option;
    kv_search_hooks().setup_search_path = search_path_option;
}

// Step 9: environment variables of the names of string options and start-up
// values take the slot when set (and, without override, when it is empty).
void values_from_environment(bool override_values) {
    auto take = [override_values](char** slots, const char* const* names, int count) {
        for (int i = 0; i < count; ++i) {
            if (names[i] == nullptr) continue;
            if (!override_values && slots[i] != nullptr) continue;
            const char* env = setup_getenv(names[i]);
            if (env == nullptr) continue;
            char* copy = multitext_of(env);
            if (copy != nullptr) slot_replace(&slots[i], copy);
        }
    };
    take(g_table.string_options, kStringOptionNames, SETUP_STRING_OPTIONS);
    take(g_table.startup_values, kStartupNames, SETUP_STARTUP_VALUES);
}

// Step 10: pre-set slots with a target move their text into it.
void values_from_presets() {
    for (int slot = 0; slot < SETUP_PRESETS; ++slot) {
        const PresetSlot& p = kPresets[slot];
        if (p.target == PresetTarget::none || g_table.presets[slot] == nullptr) continue;
        char** target = p.target == PresetTarget::string_option ? &g_table.string_options[p.index]
                                                                : &g_table.startup_values[p.index];
        slot_replace(target, g_table.presets[slot]);
        g_table.presets[slot] = nullptr;
    }
}

// The first library of SMFLIBS that could not be opened, and its open's result.
std::string g_failed_library;
int g_failed_library_result = 0;

int open_library_item(const char* item, void* context) {
    int result = g_library_open(item);
    if (result < 0) {
        *static_cast<int*>(context) = result - 2;
        if (g_failed_library_result == 0) {
            g_failed_library = item;
            g_failed_library_result = result;
        }
    }
    return 0;
}

}  // namespace

// ---- Table and names ----

const SetupTable* setup_table_get() { return &g_table; }

int setup_word(int which) {
    switch (which) {
        case SETUP_WORD_EMPTY_FIELD:
            return (app_options(APP_OPTION_WORD_1) & APP_OPT1_PROT_EMPTY_LB) != 0 ? SETUP_EMPTY_FIELDS : 0;
        case SETUP_WORD_EDIT_MODE: return g_table.edit_mode_word;
        case SETUP_WORD_KEYBOARD_SIZING: return g_table.keyboard_sizing_word;
        default: return 0;
    }
}

int setup_word_set(int which, int value) {
    if (which == SETUP_WORD_EMPTY_FIELD) {
        const int previous = setup_word(which);
        app_options_set(APP_OPTION_WORD_1, APP_OPT1_PROT_EMPTY_LB, (value & SETUP_EMPTY_FIELDS) != 0);
        return previous;
    }
    int* word = which == SETUP_WORD_EDIT_MODE        ? &g_table.edit_mode_word
                : which == SETUP_WORD_KEYBOARD_SIZING ? &g_table.keyboard_sizing_word
                                                      : nullptr;
    if (word == nullptr) return 0;
    const int previous = *word;
    *word = value;
    return previous;
}

const char* setup_string_option_name(int index) {
    return index >= 0 && index < SETUP_STRING_OPTIONS ? kStringOptionNames[index] : nullptr;
}

const char* setup_startup_value_name(int index) {
    return index >= 0 && index < SETUP_STARTUP_VALUES ? kStartupNames[index] : nullptr;
}

int setup_string_option_index(const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < SETUP_STRING_OPTIONS; ++i)
        if (kStringOptionNames[i] != nullptr && std::strcmp(kStringOptionNames[i], name) == 0) return i;
    return -1;
}

int setup_startup_value_index(const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < SETUP_STARTUP_VALUES; ++i)
        if (std::strcmp(kStartupNames[i], name) == 0) return i;
    return -1;
}

const char* setup_preset_name(int slot) {
    return slot >= 0 && slot < SETUP_PRESETS ? kPresets[slot].name : nullptr;
}

size_t setup_multitext_size(const char* value) {
    if (value == nullptr) return 0;
    const char* p = value;
    while (*p != '\0') p += std::strlen(p) + 1;
    return static_cast<size_t>(p - value) + 1;
}

// ---- Exported options ----

extern "C" char* sm_soption(int index, const char* text) {
    if (index < 0 || index >= SETUP_STRING_OPTIONS) return nullptr;
    char* copy = nullptr;
    if (text != nullptr && *text != '\0') {
        copy = multitext_of(text);
        if (copy == nullptr) return nullptr;
    }
    char* result = nullptr;
    if (const char* old = g_table.string_options[index]; old != nullptr) {
        result = fld_tmp_buffer();
        size_t n = std::strlen(old);
        if (n > kSoptionResultMax) n = kSoptionResultMax;
        std::memcpy(result, old, n);
        result[n] = '\0';
    }
    slot_replace(&g_table.string_options[index], copy);
    return result;
}

const char* setup_string_option(int index) {
    return index >= 0 && index < SETUP_STRING_OPTIONS ? g_table.string_options[index] : nullptr;
}

const char* setup_startup_value(int index) {
    return index >= 0 && index < SETUP_STARTUP_VALUES ? g_table.startup_values[index] : nullptr;
}

int setup_startup_value_set(int index, const char* text) {
    if (index < 0 || index >= SETUP_STARTUP_VALUES) return -1;
    char* copy = nullptr;
    if (text != nullptr && *text != '\0') {
        copy = multitext_of(text);
        if (copy == nullptr) return -1;
    }
    slot_replace(&g_table.startup_values[index], copy);
    return 0;
}

// ---- Environment, base directory, terminal ----

const char* setup_getenv(const char* name) {
    if (name == nullptr) return nullptr;
    const char* value = g_getenv_hook != nullptr ? g_getenv_hook(name) : std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

SetupGetenvHook setup_set_getenv_hook(SetupGetenvHook hook) {
    SetupGetenvHook previous = g_getenv_hook;
    g_getenv_hook = hook;
    return previous;
}

const char* setup_smbase() {
    if (g_table.base_dir == nullptr) {
        std::string_view base;
        if (g_table.presets[SP_SMBASE] != nullptr && *g_table.presets[SP_SMBASE] != '\0')
            base = g_table.presets[SP_SMBASE];
        else if (const char* env = setup_getenv("SMBASE"); env != nullptr)
            base = env;
        else
            base = SETUP_DEFAULT_BASE;
        g_table.base_dir = mem_strndup(base.data(), base.size() + 1);
        if (g_table.base_dir == nullptr) return SETUP_DEFAULT_BASE;
    }
    return g_table.base_dir;
}

std::vector<std::string> setup_default_vars_names(const char* base) {
    std::string dir = base != nullptr ? base : "";
    while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    return {dir + "/config/smvars.bin", dir + "/smvars.bin"};
}

const char* setup_terminal_type() { return g_table.terminal; }

void setup_terminal_type_set(const char* text) {
    terminal_set(text != nullptr ? std::string_view(text) : std::string_view(), SetupTermSource::asked);
}

const char* setup_version_text() { return g_table.version_text; }

void setup_set_console(FILE* in, FILE* out) {
    g_console_in = in;
    g_console_out = out;
}

// ---- Pre-set slots ----

int setup_preset_set(int slot, const char* text) {
    if (slot < 0 || slot >= SETUP_PRESETS) return -1;
    char* copy = nullptr;
    if (text != nullptr) {
        // A one-text multi-text; an empty text is kept as an empty slot value.
        const size_t n = std::strlen(text);
        copy = static_cast<char*>(sm_fmalloc(n + 2));
        if (copy == nullptr) return -1;
        std::memcpy(copy, text, n);
        copy[n] = '\0';
        copy[n + 1] = '\0';
    }
    slot_replace(&g_table.presets[slot], copy);
    return 0;
}

const char* setup_preset_get(int slot) {
    return slot >= 0 && slot < SETUP_PRESETS ? g_table.presets[slot] : nullptr;
}

// ---- Selection ----

const char* setup_select(const char* value, bool no_prompt) {
    if (value == nullptr) return nullptr;
    const char* start = setup_skip_blanks(value);
    if (*start == '\0') return nullptr;
    if (*start != '(') return start;
    bool asked = false;
    for (;;) {
        if (g_table.terminal[0] == '\0') {
            if (no_prompt || g_table.terminal_asked) return nullptr;
            ask_terminal();
            asked = true;
        }
        for (const char* t = value; *t != '\0'; t += std::strlen(t) + 1) {
            if (const char* chosen = text_for_terminal(t, g_table.terminal); chosen != nullptr) {
                g_table.terminal_asked = asked;
                return chosen;
            }
        }
        if (no_prompt) return nullptr;
        terminal_set({}, SetupTermSource::none);
        std::fprintf(console_out(), "%s\n", setup_message_or(kMsgTermUnknown, kTermUnknownFallback));
    }
}

int setup_list_foreach(const char* text, int (*fn)(const char* item, void* context), void* context) {
    if (text == nullptr) return 0;
    int result = 0;
    const char* p = text;
    for (;;) {
        while (txt_is_blank(*p) || is_list_separator(*p)) ++p;
        if (*p == '\0') break;
        const char* end = p;
        while (*end != '\0' && !is_list_separator(*end)) ++end;
        const char* last = end;
        while (last > p && txt_is_blank(last[-1])) --last;
        if (last > p) {
            std::string item(p, last);
            if (int r = fn(item.c_str(), context); r != 0) result = r;
        }
        p = end;
    }
    return result;
}

// ---- Loading ----

int setup_file_read(KvFile* file, bool override_values) {
    ParsedSetupFile parsed;
    if (int r = parse_setup_file(file, &parsed); r != 0) return r;
    for (const auto& o : parsed.options) {
        if (o.number < 0 || o.number >= SETUP_BEHAVIOUR_OPTIONS) continue;
        if (!override_values && sm_option(o.number, OPTION_READ_ONLY) != 0) continue;
        sm_option(o.number, o.value);
    }
    apply_values(parsed.strings, g_table.string_options, SETUP_STRING_OPTIONS, override_values);
    apply_values(parsed.startup, g_table.startup_values, SETUP_STARTUP_VALUES, override_values);
    return 0;
}

int setup_load(const void* block, long length) {
    // 1. Version text and the set-up-read flag.
    if (g_table.version_text == nullptr) {
        char text[32];
        std::snprintf(text, sizeof text, "%d.%d%s", kVersionMajor, kVersionMinor, kVersionSuffix);
        g_table.version_text = sm_strdup(text);
    }
    g_table.setup_read = true;
    connect_object_search();

    // 2. The terminal type, when still unknown.
    if (g_table.terminal[0] == '\0') {
        if (const char* v = g_table.startup_values[SI_TERM]; v != nullptr && *v != '\0')
            terminal_set(first_text(v), SetupTermSource::table);
        else if (const char* p = g_table.presets[SP_SMTERM]; p != nullptr && *p != '\0')
            terminal_set(first_text(p), SetupTermSource::preset);
        else if (const char* e = setup_getenv("SMTERM"); e != nullptr)
            terminal_set(e, SetupTermSource::environment);
        else if (const char* t = setup_getenv("TERM"); t != nullptr)
            terminal_set(t, SetupTermSource::environment);
    }

    // 3. Built-in defaults.
    slot_replace(&g_table.string_options[SO_LDBLIBNAME], multitext_of("ldb.lib"));
    slot_replace(&g_table.string_options[SO_LDBNAME], multitext_of("ldb"));

    // 4. A set-up image in memory.
    bool override_values = true;
    if (block != nullptr && read_setup_image(block, length, true) != 0) override_values = false;

    // 5. The base directory.
    const std::string base = setup_smbase();

    // 6. The first set-up file.
    int result = -1;
    const char* vars = g_table.presets[SP_SMVARS];
    if (vars == nullptr || *vars == '\0') vars = setup_getenv("SMVARS");
    if (vars != nullptr) {
        const std::string name = vars;
        result = read_setup_file_named(name.c_str(), override_values);
    } else {
        for (const std::string& name : setup_default_vars_names(base.c_str())) {
            result = read_setup_file_named(name.c_str(), override_values);
            if (result == 0) break;
        }
    }

    // 7. SMTERM of the table before the environment's terminal type.
    g_term_from_first_files = false;
    terminal_from_table(false);

    // 8. The second set-up file.
    std::string second;
    if (override_values) {
        if (const char* e = setup_getenv("SMSETUP"); e != nullptr) second = e;
    }
    if (second.empty()) {
        if (const char* s = setup_select(g_table.startup_values[SI_SETUP], true); s != nullptr) second = s;
    }
    if (!second.empty()) {
        int r = read_setup_file_named(second.c_str(), override_values);
        if (r < 0) result = -r;
    }

    // 9-11. Environment, pre-set slots, terminal type again.
    values_from_environment(override_values);
    values_from_presets();
    terminal_from_table(true);
    g_term_from_first_files = false;
    return result;
}

const char* setup_failed_library(int* result) {
    if (result != nullptr) *result = g_failed_library_result;
    return g_failed_library_result != 0 ? g_failed_library.c_str() : nullptr;
}

int setup_open_libraries() {
    g_failed_library.clear();
    g_failed_library_result = 0;
    // 1. The search path for this terminal.
    if (const char* path = g_table.string_options[SO_PATH]; path != nullptr) {
        const char* chosen = setup_select(path, true);
        slot_replace(&g_table.string_options[SO_PATH], chosen != nullptr ? multitext_of(chosen) : nullptr);
    }

    // 2. The libraries of every text of SMFLIBS that applies to this terminal.
    int failure = 0;
    if (const char* libs = g_table.startup_values[SI_FLIBS]; libs != nullptr) {
        const std::string copy(libs, setup_multitext_size(libs));
        for (const char* t = copy.c_str(); *t != '\0'; t += std::strlen(t) + 1) {
            const char* chosen = (*t == '(' && g_table.terminal[0] == '\0')
                                     ? nullptr
                                     : text_for_terminal(t, g_table.terminal);
            if (chosen != nullptr) setup_list_foreach(chosen, open_library_item, &failure);
        }
    }

    // 3. The colour and font file. One that is missing or cannot be read
    // leaves the tables empty and the start-up goes on without it.
    if (const char* colmap = setup_select(g_table.startup_values[SI_COLMAP], true); colmap != nullptr) {
        const std::string name = colmap;
        clr_font_file_read(name.c_str());
    }

    // 4. The presentation layer's settings.
    if (ControlHook hook = xi_control_hook(); hook != nullptr) {
        sm_option(IND_OPTIONS, 0);
        if (char* units = g_table.startup_values[SI_UNITS]; units != nullptr)
            hook(PI_CTL_UNITS, 0, units);
    }
    return failure;
}

SetupLibraryOpen setup_set_library_open(SetupLibraryOpen open) {
    SetupLibraryOpen previous = g_library_open;
    g_library_open = open != nullptr ? open : &sm_l_open;
    return previous;
}

int setup_init() {
    if (g_table.loaded) return 0;
    g_table.loaded = true;
    const int result = setup_load();
    if (result < -1) return result;
    if (int r = setup_open_libraries(); r != 0) return r;
    for (int i = 0; i < SETUP_STRING_OPTIONS; ++i) {
        const char* value = g_table.string_options[i];
        if (value == nullptr) continue;
        const char* chosen = setup_select(value, true);
        if (chosen == nullptr || chosen == value) continue;
        slot_replace(&g_table.string_options[i], multitext_of(chosen));
    }
    return result;
}

void setup_values_free() {
    for (int i = 0; i < SETUP_STARTUP_VALUES; ++i) {
        if (i == SI_TPXIF || i == SI_ZELMODS) continue;
        slot_replace(&g_table.startup_values[i], nullptr);
    }
    g_table.terminal_asked = false;
}

void setup_table_reset() {
    for (auto& s : g_table.string_options) slot_replace(&s, nullptr);
    for (auto& s : g_table.startup_values) slot_replace(&s, nullptr);
    for (auto& s : g_table.presets) slot_replace(&s, nullptr);
    slot_replace(&g_table.base_dir, nullptr);
    slot_replace(&g_table.version_text, nullptr);
    g_table.terminal[0] = '\0';
    g_table.terminal_source = SetupTermSource::none;
    g_table.terminal_asked = false;
    g_table.loaded = false;
    g_table.setup_read = false;
}

extern "C" int sm_load_init_zel(void) {
    int failure = 0;
    if (const char* mods = g_table.startup_values[SI_ZELMODS]; mods != nullptr) {
        const std::string copy(mods, setup_multitext_size(mods));
        for (const char* t = copy.c_str(); *t != '\0'; t += std::strlen(t) + 1) {
            const char* chosen = (*t == '(' && g_table.terminal[0] == '\0')
                                     ? nullptr
                                     : text_for_terminal(t, g_table.terminal);
            if (chosen == nullptr) continue;
            setup_list_foreach(
                chosen,
                [](const char* item, void* context) {
                    int r = sm_zelpublic(item);
                    if (r < 0) {
                        *static_cast<int*>(context) = r - 2;
                        // A FIFO or a device where a module should be was not
                        // read at all: the user is told why nothing was loaded.
                        const char* path = sm_fi_path(item);
                        if (os_path_is_other_than_file(path != nullptr ? path : item)) {
                            const std::string name = std::string("SMINITZEL ") + item;
                            if (const char* text = startup_error_text(SE_BAD_FORMAT, name.c_str())) sm_qui_msg(text);
                        }
                    }
                    return 0;
                },
                &failure);
        }
    }
    slot_replace(&g_table.startup_values[SI_ZELMODS], nullptr);
    return failure;
}

// ---- Writing ----

namespace {

// Appends a value record (type 11 or 12) for values; -1 when a record would
// not fit the 16-bit offsets.
int write_value_record(KvFile* file, int type, const std::vector<SetupFileContent::Value>& values) {
    if (values.empty()) return 0;
    std::vector<uint8_t> pairs(values.size() * 4);
    std::vector<uint8_t> area;
    for (size_t i = 0; i < values.size(); ++i) {
        if (area.size() > 0xffff) return -1;
        be_put_s16(pairs.data(), i * 4, static_cast<int16_t>(static_cast<uint16_t>(values[i].index)));
        be_put_s16(pairs.data(), i * 4 + 2, static_cast<int16_t>(static_cast<uint16_t>(area.size())));
        area.insert(area.end(), values[i].texts.begin(), values[i].texts.end());
        if (values[i].texts.empty() || values[i].texts.back() != '\0') area.push_back(0);
        area.push_back(0);
    }
    KvRecordHeader rec{};
    rec.type = type;
    rec.count = static_cast<unsigned>(values.size());
    rec.short_form = KV_REC_SHORT_SIZE + pairs.size() + area.size() <= KV_REC_SHORT_MAX ? 1 : 0;
    if (values.size() > 0xffff) return -1;
    if (kv_rec_begin(file, &rec) != 0) return -1;
    if (kv_file_write(file, pairs.data(), static_cast<long>(pairs.size())) != static_cast<long>(pairs.size()))
        return -1;
    if (kv_file_write(file, area.data(), static_cast<long>(area.size())) != static_cast<long>(area.size()))
        return -1;
    return kv_rec_end(file, &rec);
}

}  // namespace

int setup_file_write(KvFile* file, const SetupFileContent& content) {
    KvFileHeader header{SETUP_FILE_VERSION, 0, SETUP_FILE_KIND, 0};
    if (kv_file_header_write(file, &header) != 0) return -1;
    if (!content.options.empty()) {
        if (content.options.size() > 0xffff) return -1;
        KvRecordHeader rec{};
        rec.type = SETUP_REC_OPTIONS;
        rec.short_form = KV_REC_SHORT_SIZE + content.options.size() * 4 <= KV_REC_SHORT_MAX ? 1 : 0;
        rec.count = static_cast<unsigned>(content.options.size());
        if (kv_rec_begin(file, &rec) != 0) return -1;
        for (const auto& o : content.options) {
            if (kv_file_write_s16(file, o.number) != 0 || kv_file_write_s16(file, o.value) != 0) return -1;
        }
        if (kv_rec_end(file, &rec) != 0) return -1;
    }
    if (write_value_record(file, SETUP_REC_STRINGS, content.strings) != 0) return -1;
    if (write_value_record(file, SETUP_REC_STARTUP, content.startup) != 0) return -1;
    if (kv_rec_write_end(file, -1) != 0) return -1;
    return kv_file_error(file) != 0 ? -1 : 0;
}
