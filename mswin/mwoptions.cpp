// The initialisation file's choice and options, alias sections, colour texts
// and key tables (see mwoptions.h).
#include "mswin/mwoptions.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/setup.h"
#include "mswin/mwcolors.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdriver.h"
#include "mswin/mwinit.h"
#include "mswin/mwpalette.h"
#include "platform/profile.h"
#include "sm_alloc.h"
#include "sm_msg.h"
#include "zel/dbhook.h"
#include "zel/zelstmt.h"

namespace {

// Picks the initialisation file, then turns its sections into driver state: options go into the
// context and the layer's option block, while colour texts, aliases and key rows are handed to the
// caller. wc_ini_choose_file has to run first, because wc_ini_read_options and the alias functions
// pass the context's ini_file to the profile reader; wc_ini_frame_options follows it too, since
// FrameTitle replaces the application name stored with the file. Aliases are walked through a heap
// cursor, and the texts of an entry are freed separately from it. The key tables need no file and
// live in static storage.
constexpr const char* kHelpSection = "Ostrivans Help";
constexpr int kHookDriverOptions = 6;  // the application hook's operation for the layer's options

// strchr also finds the terminating NUL of "yYtT", so an empty value would count as yes without
// the second test.
bool is_yes(const char* value) { return std::strchr("yYtT", value[0]) != nullptr && value[0] != '\0'; }
bool is_no(const char* value) { return value[0] == 'n' || value[0] == 'N'; }

// "C:\x" and "C:/x" are absolute, but "C:x" is not, because the character after the colon must be
// a separator.
bool is_absolute(std::string_view name) {
    if (name.empty()) return false;
    if (name[0] == '/' || name[0] == '\\') return true;
    return name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
           (name[2] == '\\' || name[2] == '/');
}

std::string_view last_component(std::string_view name) {
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Only the last component is searched, so a dot in a directory does not count: "conf.d/app" has no
// extension and would still get ".ini".
bool has_extension(std::string_view name) { return last_component(name).find('.') != std::string_view::npos; }

// The set-up values the options section may give, with their slots.
struct SetupKey {
    // The slot is the number handed to setup_preset_set, not the row's position: SMRBCONFIG stands
    // eighth in the table but has slot 10.
    int slot;
    const char* key;
};
constexpr SetupKey kSetupKeys[] = {
    {0, "SMBASE"},     {1, "SMTERM"},      {2, "SMPATH"},     {3, "SMVARS"},   {4, "SMUSER"},  {5, "SMFLIBS"},
    {6, "SMDICNAME"}, {10, "SMRBCONFIG"}, {7, "SMRBHOST"}, {8, "SMRBPORT"}, {11, "SMTPXIF"},
};

// Colour texts by colour number: the key, the default with a palette and
// without one.
struct ColourRow {
    const char* key;
    const char* with_palette;
    const char* without_palette;
};
// A row's position is its colour number, so the order must stay: "blue" is 1 and "hi_blue" is 9.
// wc_ini_palette_colors writes row k to slots[k].
constexpr ColourRow kColourRows[PI_COLOUR_TEXT_COUNT] = {
    {"black", "128/128/128", "128/128/128"},       {"blue", "0/0/191", "0/0/128"},
    {"green", "0/191/0", "0/128/0"},               {"cyan", "0/191/191", "0/128/128"},
    {"red", "191/0/0", "128/0/0"},                 {"magenta", "191/0/191", "128/0/128"},
    {"yellow", "191/191/0", "128/128/0"},          {"white", "191/191/191", "192/192/192"},
    {"hi_black", "0/0/0", "0/0/0"},                {"hi_blue", "0/0/255", "0/0/255"},
    {"hi_green", "0/255/0", "0/255/0"},            {"hi_cyan", "000/255/255", "000/255/255"},
    {"hi_red", "255/0/0", "255/0/0"},              {"hi_magenta", "255/0/255", "255/0/255"},
    {"hi_yellow", "255/255/0", "255/255/0"},       {"hi_white", "255/255/255", "255/255/255"},
};

// ---- Alias sections ----

constexpr const char* kAliasSections[] = {"Ostrivans ColorTable", "Ostrivans FontTable", "Ostrivans DDE"};
// Counts the terminator, so a value has at most 63 characters.
constexpr int kAliasValueRoom = 64;

// The state of one enumeration: the section's key names and the next one.
struct AliasCursor {
    std::vector<std::string> keys;
    size_t next = 0;
};

// Returns a malloc block, which wc_alias_free_entry gives back with free; both sides have to keep
// to the same allocator. Null when memory runs out.
char* new_text(std::string_view text) {
    auto* block = static_cast<char*>(std::malloc(text.size() + 1));
    if (block == nullptr) return nullptr;
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    return block;
}

// ---- Key tables ----

PiKeySequenceEntry row(std::initializer_list<uint8_t> sequence, int key, const char* label) {
    PiKeySequenceEntry e{};
    size_t i = 0;
    for (uint8_t b : sequence) e.sequence[i++] = b;
    e.key = key;
    e.label = label;
    return e;
}

constexpr int kPf1 = 24833;   // PF1; PFn is PF1 + 256 (n - 1)
constexpr int kSpf1 = 16641;  // SPF1 likewise

// Builds 77 rows: 55 listed ones, 11 for F2 to F12 and 11 for the shifted function keys.
// wc_default_key_table copies a second build over the first, so the count has to be the same on
// every call.
std::vector<PiKeySequenceEntry> make_default_keys() {
    std::vector<PiKeySequenceEntry> t = {
        row({0, 5, 5}, 258, "Alt F4"),         row({27}, 259, "Esc"),
        row({5}, 259, "Ctrl E"),               row({20}, 260, "Ctrl T"),
        row({0, 112, 1}, 261, "F1"),           row({0, 112, 5}, 262, "Ctrl F1"),
        row({8}, 264, "Ctrl H"),               row({9}, 265, "Tab"),
        row({13}, 266, "Enter"),               row({0, 9, 3}, 267, "Shift Tab"),
        row({0, 46, 1}, 270, "Del"),           row({0, 45, 1}, 271, "Ins"),
        row({16}, 272, "Ctrl P"),              row({0, 46, 5}, 273, "Ctrl Del"),
        row({0, 34, 5}, 274, "Ctrl PgDn"),     row({0, 34, 1}, 275, "PgDn"),
        row({0, 33, 1}, 276, "PgUp"),          row({0, 39, 13}, 278, "ShAlt RtArrow"),
        row({0, 37, 13}, 279, "ShAlt LfArrow"), row({0, 37, 1}, 280, "LfArrow"),
        row({0, 39, 1}, 281, "RtArrow"),       row({0, 38, 1}, 283, "UpArrow"),
        row({0, 40, 1}, 282, "DnArrow"),       row({0, 37, 5}, 284, "Ctrl LfArrow"),
        row({0, 39, 5}, 285, "Ctrl RtArrow"),  row({0, 33, 5}, 286, "Ctrl PgUP"),
        row({12}, 287, "Ctrl L"),              row({0, 45, 7}, 288, "ShCtrl Ins"),
        row({0, 46, 7}, 289, "ShCtrl Del"),    row({26}, 290, "Ctrl Z"),
        row({19}, 291, "Ctrl S"),              row({0, 77, 7}, 292, "ShCtrl M"),
        row({7}, 297, "Ctrl G"),               row({0, 36, 1}, 302, "Home"),
        row({0, 35, 1}, 303, "End"),           row({0, 36, 5}, 307, "Ctrl Home"),
        row({0, 35, 5}, 308, "Ctrl End"),      row({0, 9, 5}, 269, "Ctrl Tab"),
        row({0, 9, 7}, 277, "ShCtrl Tab"),     row({0, 119, 3}, 309, "ShF8"),
        row({0, 32, 5}, 310, "Ctrl Space"),    row({0, 38, 3}, 312, "Shift UpArrow"),
        row({0, 40, 3}, 311, "Shift DnArrow"), row({0, 37, 3}, 313, "Shift LfArrow"),
        row({0, 39, 3}, 314, "Shift RtArrow"), row({0, 37, 7}, 315, "ShCtrl LfArrow"),
        row({0, 39, 7}, 316, "ShCtrl RtArrow"), row({0, 36, 3}, 317, "Shift Home"),
        row({0, 35, 3}, 318, "Shift End"),     row({0, 33, 3}, 319, "Shift PgUp"),
        row({0, 34, 3}, 320, "Shift PgDn"),    row({0, 36, 7}, 321, "ShCtrl Home"),
        row({0, 35, 7}, 322, "ShCtrl End"),    row({23}, 323, "Ctrl W"),
        row({1}, 324, "Ctrl A"),
    };
    static const char* const kF[] = {"F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    for (int n = 2; n <= 12; ++n)
        t.push_back(row({0, static_cast<uint8_t>(111 + n), 1}, kPf1 + 256 * (n - 1), kF[n - 2]));
    static const char* const kShF[] = {"ShF1", "ShF2", "ShF3", "ShF4", "ShF5", "ShF6",
                                       "ShF7", "",     "ShF9", "ShF10", "ShF11", "ShF12"};
    for (int n = 1; n <= 12; ++n) {
        // The listed row for byte 119 (111 + 8) already gives Shift F8 the key 309; without the
        // skip the same sequence would appear twice with different keys. The empty label in kShF
        // only keeps the later indexes in step.
        if (n == 8) continue;  // Shift F8 is ADDM, above
        t.push_back(row({0, static_cast<uint8_t>(111 + n), 3}, kSpf1 + 256 * (n - 1), kShF[n - 1]));
    }
    return t;
}

}  // namespace

// ---- The file ------------------------------------------------------------------------------

int wc_ini_file_exists(const char* name) {
    // An absolute name is accepted without looking at the disk, so 1 does not prove that the file
    // can be opened.
    if (is_absolute(name)) return 1;
    // Directories of a relative name are dropped: "conf/app" is looked up as "app.ini" by the
    // profile search.
    std::string file(last_component(name));
    if (!has_extension(file)) file += ".ini";
    const std::string path = profile_path(file.c_str(), setup_smbase());
    struct stat st {};
    // The regular-file test keeps a directory of the same name from being taken as the file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

void wc_ini_set_file(const char* name) { mw_ini_paths_set(name); }

// The candidate starts as the program's name and is replaced by the file after a switch; with
// several switches the last file wins. The existence test comes after the whole scan, so a named
// file that is not found leads to the default and not back to the program's name.
void wc_ini_choose_file(int* argc, char** argv) {
    std::string candidate;
    if (argc != nullptr && *argc > 0 && argv != nullptr && argv[0] != nullptr) {
        const std::string_view program = last_component(argv[0]);
        // Cuts at the first dot, so "tool.v2.exe" gives "tool"; without a dot, find returns npos
        // and the whole name stays.
        candidate = std::string(program.substr(0, program.find('.')));
    }
    if (argc != nullptr && argv != nullptr) {
        // Index 0 is the program and is left alone. Kept arguments move down over removed ones,
        // and kept never passes k, so an unread argument is not overwritten. With "app -ini my.ini
        // x" the result is "app x" and a count of 2.
        int kept = 1;
        bool removed = false;
        for (int k = 1; k < *argc && argv[k] != nullptr; ++k) {
            const char* a = argv[k];
            // "-ini" and longer words of it are the switch. Here "/" begins an
            // absolute path, so of the "/" forms only "/ini" itself is the
            // switch, and a path may follow it as the file.
            const bool is_switch =
                (a[0] == '-' && std::strncmp(a + 1, "ini", 3) == 0) || (a[0] == '/' && std::strcmp(a + 1, "ini") == 0);
            if (!is_switch) {
                argv[kept++] = argv[k];
                continue;
            }
            removed = true;
            // A following word that begins with "-" is left as an argument of its own; the switch
            // is then removed without changing the candidate.
            if (k + 1 < *argc && argv[k + 1] != nullptr && argv[k + 1][0] != '-') {
                candidate = argv[k + 1];
                ++k;
            }
        }
        if (removed) {
            *argc = kept;
            // Keeps the array null-terminated at its new end. At least one argument was removed,
            // so the index lies inside the old list.
            argv[kept] = nullptr;
        }
    }
    if (candidate.empty() || wc_ini_file_exists(candidate.c_str()) == 0) candidate = dbi_ini_name();
    wc_ini_set_file(candidate.c_str());
}

// ---- Options -------------------------------------------------------------------------------

void wc_ini_frame_options() {
    DriverContext& c = mw_context();
    for (const SetupKey& k : kSetupKeys) {
        const std::string value = mw_profile_string(MW_OPTIONS_SECTION, k.key, "");
        if (value.empty()) continue;
        // When the preset call returns nonzero, the value goes into the environment under the same
        // key, replacing one already there. An empty or absent key leaves both untouched.
        if (setup_preset_set(k.slot, value.c_str()) != 0) setenv(k.key, value.c_str(), 1);
    }
    const std::string title = mw_profile_string(MW_OPTIONS_SECTION, "FrameTitle", "");
    if (!title.empty()) {
        c.application_name = title;
        c.frame_title = title;
        c.frame_title_set = true;
    }
    // Anything not beginning with n or N, including an absent key, turns both 3D flags on.
    // KeepInMDI below works the other way: it needs an explicit yes and leaves the flag as it was
    // otherwise.
    if (is_no(mw_profile_string(MW_OPTIONS_SECTION, "3D", "Yes"))) {
        c.flags &= ~(MW_3D_CONTROLS | MW_3D_FORMS);
    } else {
        c.flags |= MW_3D_CONTROLS | MW_3D_FORMS;
    }
    // PaletteUse: the application palette (nothing on a display without one).
    const std::string palette = mw_profile_string(MW_OPTIONS_SECTION, "PaletteUse", "Enable");
    // An absent key reads as "Enable" and so creates the palette; a word other than these three,
    // compared without regard to case, creates none.
    if (strcasecmp(palette.c_str(), "Enable") == 0 || strcasecmp(palette.c_str(), "Friendly") == 0 ||
        strcasecmp(palette.c_str(), "Full") == 0)
        mw_palette_create();
    if (is_yes(mw_profile_string(MW_OPTIONS_SECTION, "KeepInMDI", "No"))) c.flags |= MW_KEEP_IN_MDI;
}

int wc_ini_read_options(PiDriverOptions* options) {
    DriverContext& c = mw_context();
    char keys[100];
    // A null key asks for the section's key names. They are used only as a test that the section
    // can be read, so the small buffer need not hold them all.
    const int got = profile_get_string(MW_OPTIONS_SECTION, nullptr, "", keys, sizeof keys, c.ini_file.c_str(),
                                       setup_smbase());
    if (got == 0) {
        const std::string message = "Problem opening or reading initialization file \"" + c.ini_file + "\"";
        // Reading goes on after the message, and the options below take their defaults.
        sm_err_print(message.c_str(), 1);
    }
    const char* stacked = mw_profile_string(MW_OPTIONS_SECTION, "StackedWindowType", "Dialog");
    if (stacked[0] == 'm' || stacked[0] == 'M') {
        options->flags &= ~PI_DRVOPT_STACKED_DIALOGS;
    } else {
        options->flags |= PI_DRVOPT_STACKED_DIALOGS;
    }
    if (is_yes(mw_profile_string(MW_OPTIONS_SECTION, "HideHiddenWindows", "Yes"))) {
        options->flags |= PI_DRVOPT_KEEP_HIDDEN;
    } else {
        options->flags &= ~PI_DRVOPT_KEEP_HIDDEN;
    }
    // Text that is not a number gives 0 through atoi, not the default 10. The context and the
    // layer's block get the same value.
    const int threshold = std::atoi(mw_profile_string(MW_OPTIONS_SECTION, "MoveThreshold", "10"));
    options->move_threshold = threshold;
    c.move_threshold = threshold;
    std::string path = mw_profile_string(kHelpSection, "EditorHelpPath", "");
    for (char& ch : path)
        if (ch == '\\') ch = '/';
    // The context's copy has to be made first: the layer receives a pointer into that string,
    // which a later assignment to editor_help_path may invalidate. The local path would be gone on
    // return.
    c.editor_help_path = path;
    options->editor_help_path = c.editor_help_path.c_str();
    // The hook runs last, so it sees the finished block and its changes stay in it. A threshold it
    // changes there is not copied back to the context.
    if (app_hook != nullptr) app_hook(kHookDriverOptions, 0, options);
    return 0;
}

int wc_ini_palette_colors(int count, char** slots) {
    // The section and the defaults follow whether the application palette is in use.
    const bool palette = wc_palette_in_use() != 0;
    const char* section = palette ? "Ostrivans PaletteColors" : "Ostrivans NoPaletteColors";
    // Limits the loop to the rows of the table; a count of zero or less writes no slot.
    const int n = count < PI_COLOUR_TEXT_COUNT ? count : PI_COLOUR_TEXT_COUNT;
    for (int k = 0; k < n; ++k) {
        const ColourRow& r = kColourRows[k];
        const std::string text = mw_profile_string(section, r.key, palette ? r.with_palette : r.without_palette);
        // Resolved once, so that with a palette the colour has its entry.
        COLORREF colour = 0;
        wc_color_resolve(text.c_str(), 0, nullptr, 0, 1, &colour);
        slots[k] = sm_strdup(text.c_str());
    }
    return 0;
}

// ---- Alias sections ------------------------------------------------------------------------

int wc_alias_open(int kind, PiAliasHandle* out) {
    // The kind indexes kAliasSections, so this test also guards the array access.
    if (kind < 0 || kind > 2 || out == nullptr) return -1;
    const DriverContext& c = mw_context();
    std::vector<char> list(128);
    for (;;) {
        const int got = profile_get_string(kAliasSections[kind], nullptr, "", list.data(), static_cast<int>(list.size()) - 1,
                                           c.ini_file.c_str(), setup_smbase());
        // A result near the buffer's limit may be a cut list. With 128 bytes, 127 are offered and
        // only a result below 125 is accepted; otherwise the buffer grows by 128 and the section
        // is read again from the start.
        if (got < static_cast<int>(list.size()) - 3) break;
        list.resize(list.size() + 128);
    }
    auto cursor = std::make_unique<AliasCursor>();
    // The list is a run of terminated names closed by an empty one. An empty section ends the loop
    // at once and gives a cursor without keys, not an error.
    for (const char* p = list.data(); *p != '\0'; p += std::strlen(p) + 1) cursor->keys.emplace_back(p);
    *out = cursor.release();
    return 0;
}

int wc_alias_next(int kind, PiAliasRead* request) {
    if (kind < 0 || kind > 2 || request == nullptr || request->handle == nullptr) return -1;
    auto* cursor = static_cast<AliasCursor*>(request->handle);
    if (cursor->next >= cursor->keys.size()) return -1;
    const std::string& key = cursor->keys[cursor->next];
    char value[kAliasValueRoom];
    profile_get_string(kAliasSections[kind], key.c_str(), kind == 0 ? "255/255/255" : "", value, sizeof value,
                       mw_context().ini_file.c_str(), setup_smbase());
    if (value[0] == '\0') return -1;
    // Both texts belong to the entry until op 6 frees it.
    char* name = new_text(key);
    char* text = new_text(value);
    // Either block may be the one that failed, and free accepts null. The cursor has not moved
    // yet, so the same entry can be asked for again.
    if (name == nullptr || text == nullptr) {
        std::free(name);
        std::free(text);
        return -1;
    }
    ++cursor->next;
    request->name = name;
    request->value = text;
    return 0;
}

int wc_alias_free_entry(PiAliasEntry* entry) {
    if (entry == nullptr) return 0;
    std::free(entry->name);
    std::free(entry->value);
    // Cleared pointers make a second free of the same entry harmless.
    entry->name = nullptr;
    entry->value = nullptr;
    return 0;
}

int wc_alias_close(PiAliasHandle* cursor) {
    if (cursor == nullptr) return 0;
    // The handle is untyped, so the cast is needed for the destructor to free the key names.
    // Closing a null handle does nothing.
    delete static_cast<AliasCursor*>(*cursor);
    *cursor = nullptr;
    return 0;
}

// ---- Key tables ----------------------------------------------------------------------------

int wc_default_key_table(PiKeyTableRequest* request) {
    // The layer sorts the rows in place and keeps them: each start gets them
    // fresh, in the same storage.
    static std::vector<PiKeySequenceEntry> table = make_default_keys();
    const std::vector<PiKeySequenceEntry> fresh = make_default_keys();
    // Equal sizes mean the vector is not reallocated, so pointers from earlier calls stay valid
    // but see their rows reset.
    std::copy(fresh.begin(), fresh.end(), table.begin());
    request->entries = table.data();
    return static_cast<int>(table.size());
}

int wc_wordwrap_key_table(PiKeyTableRequest* request) {
    static std::array<PiKeySequenceEntry, 4> table;
    // Tab and Enter get 299 and 300 here. The keys they have in the default table, 265 and 266,
    // move to Shift Tab and Ctrl Enter. As above, each call rewrites the rows in the same storage.
    table = {row({9}, 299, "Tab"), row({13}, 300, "Enter"), row({0, 9, 3}, 265, "Shift Tab"),
             row({10}, 266, "Ctrl Enter")};
    request->entries = table.data();
    return static_cast<int>(table.size());
}
