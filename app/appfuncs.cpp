// The application's own functions; see appfuncs.h.
#include "app/appfuncs.h"

#include <sql.h>
#include <sqlext.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/osfile.h"
#include "foundation/textutil.h"
#include "platform/assoc.h"
#include "platform/profile.h"
#include "platform/tty.h"
#include "props/attrlist.h"
#include "screens/screenrec.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_keys.h"
#include "sm_msg.h"
#include "sm_wrap.h"
#include "sm_zel.h"

namespace {

int g_last_key = 0;
AppCapsLockQuery g_caps_lock_on = tty_caps_lock_on;

char* keep(std::string text, char* buffer, size_t size) {
    if (text.size() >= size) text.resize(size - 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

std::string with_slash(const char* directory) {
    std::string dir = directory != nullptr ? directory : "";
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// The widget of the current field, or null.
FieldRecord* current_widget() {
    ScreenRecord* screen = scr_current();
    ElementRecord* element = screen != nullptr ? screen->current_element : nullptr;
    return element != nullptr ? element->field : nullptr;
}

// The text of memo property `code` (ED_MEMO1..ED_MEMO9) of the current
// field's widget, as stored in its attribute list; empty when it has none.
std::string memo_property(int code) {
    FieldRecord* widget = current_widget();
    int length = 0;
    const uint8_t* data = widget != nullptr ? edit_get(widget->header.ext, code, &length) : nullptr;
    if (data == nullptr || length <= 0) return {};
    const auto* text = reinterpret_cast<const char*>(data);
    return std::string(text, strnlen(text, static_cast<size_t>(length)));
}

// Memo property 9 "Y" lets the field take quotes and percent signs.
bool quotes_allowed() { return memo_property(ED_MEMO1 + 8) == "Y"; }

// The application's initialisation file lives in the Windows directory,
// which the environment variable "windir" names (read once and kept).
constexpr const char* kAppIni = "VymReportGen.ini";
constexpr const char* kIniMissing = "(ERROR)";

const std::string& windows_directory() {
    static const std::string dir = [] {
        const char* value = std::getenv("windir");
        return std::string(value != nullptr ? value : "");
    }();
    return dir;
}

// A key of the initialisation file in `dir`; for no directory, the bare
// name as the profile search finds it.
std::string read_app_ini(const std::string& dir, const char* section, const char* key) {
    std::vector<char> buffer(2049);
    const std::string file = dir.empty() ? std::string(kAppIni) : dir + "/" + kAppIni;
    const int length = profile_get_string(section, key, kIniMissing, buffer.data(), static_cast<int>(buffer.size()),
                                          file.c_str(), nullptr);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

}  // namespace

AppCapsLockQuery app_caps_lock_query_set(AppCapsLockQuery query) {
    AppCapsLockQuery previous = g_caps_lock_on;
    g_caps_lock_on = query != nullptr ? query : tty_caps_lock_on;
    return previous;
}

int app_placeholder() { return 0; }
int app_placeholder_i(int) { return 0; }

int char_to_int(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    return static_cast<signed char>(static_cast<unsigned char>(text[0]));
}

int cp_WinHelp(const char* context) {
    const std::string file = read_app_ini(windows_directory(), "Ostrivans Help", "HelpFile");
    if (file.empty() || file == kIniMissing) {
        sm_femsg(0, "Couldn't get HelpFile from ini file");
        return 0;
    }
    app_help_open(file.c_str(), std::strtol(context != nullptr ? context : "", nullptr, 10));
    return 0;
}

char* findExecutable(const char* file) {
    // Room for a path as the Windows lookup gives one; a longer path would be
    // cut into a wrong one and is not given at all.
    static char buffer[260];
    std::string program = assoc_find_executable(file);
    if (program.size() >= sizeof buffer) program.clear();
    return keep(program, buffer, sizeof buffer);
}

int get_current_key() { return g_last_key; }

char* getCurrentDirectory() {
    static char buffer[255];
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return keep(error ? std::string() : self.string(), buffer, sizeof buffer);
}

char* getEnvVar(const char* name) {
    static char buffer[256];
    const char* value = name != nullptr ? std::getenv(name) : nullptr;
    return keep(value != nullptr ? value : "", buffer, sizeof buffer);
}

int getFolderList(const char* directory, const char* field) {
    const std::string dir = with_slash(directory);
    std::error_code error;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
        if (entry.is_directory(error)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // The directory's own entry is passed over, its parent's is listed first,
    // as the directory search gives them.
    if (std::filesystem::is_directory(dir, error)) names.insert(names.begin(), "..");
    int occurrence = 1;
    for (const std::string& name : names) sm_i_putfield(field, occurrence++, (dir + name).c_str());
    return 0;
}

char* getIniVar(const char* section, const char* key) {
    static char buffer[2049];
    std::string dir = windows_directory();
    if (dir.empty()) {
        sm_femsg(0, "Error: windir environment variable not defined. We will use C:\\Windows.");
        dir = "C:\\WINDOWS";
    }
    std::string value = read_app_ini(dir, section, key);
    if (value == kIniMissing) value = read_app_ini(dir + "/system32", section, key);
    return keep(value, buffer, sizeof buffer);
}

int setIniVar(const char* section, const char* key, const char* value) {
    if (windows_directory().empty()) {
        sm_femsg(0, "Error: windir environment variable not defined. Please define it and start again.");
        std::exit(1);
    }
    const std::string file = windows_directory() + "/" + kAppIni;
    return profile_write_string(section, key, value, file.c_str(), nullptr);
}

int getODBCDataSourceNames(const char* prefix, const char* field) {
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return 1;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    const std::string_view wanted = prefix != nullptr ? prefix : "";
    int occurrence = 1;
    SQLRETURN rc = SQL_SUCCESS;
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
        SQLCHAR name[31] = {};
        SQLCHAR description[301] = {};
        SQLSMALLINT name_length = 0;
        SQLSMALLINT description_length = 0;
        rc = SQLDataSources(env, direction, name, sizeof name, &name_length, description, sizeof description,
                            &description_length);
        if (!SQL_SUCCEEDED(rc)) break;
        const std::string_view text(reinterpret_cast<const char*>(description));
        if (prefix == nullptr || text.substr(0, wanted.size()) == wanted)
            sm_i_putfield(field, occurrence++, reinterpret_cast<const char*>(name));
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return rc == SQL_NO_DATA ? 0 : 1;
}

int listDirectory(const char* directory, const char* field) {
    const std::string dir = with_slash(directory);
    std::error_code error;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(error) || name.empty() || name[0] == '.') continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    int occurrence = 1;
    for (const std::string& name : names) sm_i_putfield(field, occurrence++, (dir + name).c_str());
    return 0;
}

char* int_to_ascii(int value) {
    static char buffer[2];
    buffer[0] = static_cast<char>(value & 0xFF);
    buffer[1] = '\0';
    return buffer;
}

namespace {

// Makes one directory of mkdirs' path; an existing one is no error, nor (for
// a prefix of the path) one that may not be made. Else the message and false.
bool make_directory(const std::string& path, bool prefix) {
    if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return true;
    if (prefix && (errno == EACCES || errno == EPERM)) return true;
    const std::string text =
        "Error " + std::to_string(errno) + " creating directory: " + path + ". Please call support for help.";
    sm_femsg(0, text.c_str());
    return false;
}

}  // namespace

int mkdirs(const char* path) {
    if (path == nullptr || *path == '\0') return -1;
    const std::string whole(path);
    const size_t first_slash = whole.find('/');
    if (first_slash == std::string::npos) return make_directory(whole, false) ? 0 : -1;
    // Where the prefixes start: after a drive's ":" (and the "/" after it);
    // after the server of a "//server/..." path; else after the first
    // component, which is taken as existing (the root for a path that
    // begins with "/").
    size_t start = first_slash + 1;
    if (const size_t colon = whole.find(':'); colon != std::string::npos) {
        start = colon + 1;
        while (start < whole.size() && whole[start] == '/') ++start;
    } else if (whole.compare(0, 2, "//") == 0) {
        const size_t server_end = whole.find('/', 2);
        start = server_end == std::string::npos ? whole.size() : server_end + 1;
    }
    for (size_t slash = whole.find('/', start); slash != std::string::npos; slash = whole.find('/', slash + 1))
        if (slash > 0 && !make_directory(whole.substr(0, slash), true)) return -1;
    return make_directory(whole, false) ? 0 : -1;
}

int rpt_CreateProcess(const char* command_line, const char* wait_mode, const char* show_mode) {
    const char* command = command_line != nullptr ? command_line : "";
    sm_femsg(0, command);
    const bool hidden = show_mode != nullptr && std::strcmp(show_mode, "HIDE") == 0;
    const bool wait = wait_mode == nullptr || std::strcmp(wait_mode, "NOWAIT") != 0;
    // A program that is not hidden gets the terminal for as long as it runs;
    // one that runs on without being waited for is kept off the screen.
    const bool on_terminal = wait && !hidden;
    if (on_terminal) sm_leave();
    const int result = sys_run(command, wait, !on_terminal);
    const int error = errno;
    if (on_terminal) sm_return();
    if (result < 0) {
        const std::string text = "rpt_CreateProcess failed. Please call support. " + std::to_string(error);
        sm_femsg(0, text.c_str());
        return -1;
    }
    return 0;
}

int rpt_Sleep(int milliseconds) {
    if (milliseconds > 0) scr_sleep_hook(milliseconds);
    return 0;
}

int vym_sleep(int milliseconds) { return rpt_Sleep(milliseconds); }

int xlate_memofield(const char* field, const char* search, const char* replacement) {
    if (field == nullptr || search == nullptr || *search == '\0' || replacement == nullptr) return 0;
    // A replacement that holds the search text would be found again forever.
    if (std::strstr(replacement, search) != nullptr) return -1;
    // The whole text, however long: what is not read would be lost when the
    // field is written back.
    const int length = sm_n_ww_length(field);
    if (length < 0) return -1;
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    sm_n_ww_read(field, buffer.data(), static_cast<int>(buffer.size()), 0);
    std::string text(buffer.data());
    const size_t limit = 4 * text.size() + 1;
    for (size_t at = text.find(search); at != std::string::npos; at = text.find(search)) {
        text.replace(at, std::strlen(search), replacement);
        if (text.size() > limit) return -1;
    }
    // The field is emptied first, so a shorter text leaves nothing of the old one behind.
    sm_n_1clear_array(field);
    sm_n_ww_write(field, text.c_str(), 0);
    return 0;
}

int app_key_change(int key) {
    // A widget whose memo property 8 asks for it warns once that Caps Lock
    // is on.
    if (memo_property(ED_MEMO1 + 7) == "DETECT_CAPS_LOCK" && g_caps_lock_on() == 1) {
        FieldRecord* widget = current_widget();  // before the window takes the focus
        sm_xwindow("(10,10)caps_lock_is_on");
        edit_put_str(&widget->header.ext, ED_MEMO1 + 7, "");
    }
    g_last_key = key;
    if (key >= 128 && key != BKSP && (key < LARR || key > UARR)) return key;
    if (!quotes_allowed() && (key == '"' || key == '%' || key == '\'')) return 0;
    // A widget whose memo property 1 is "REZUD" shows every key to the Zel
    // procedure key_intercept first.
    if (memo_property(ED_MEMO1) == "REZUD") {
        char call[64];
        if (key >= 128) {
            std::snprintf(call, sizeof call, "key_intercept(0, '%d', 0, ' ')", key);
        } else {
            const int lower = std::islower(key) ? 2 : 0;
            std::snprintf(call, sizeof call, "key_intercept(1, '%c', %d, '%c')", key, lower, std::toupper(key));
        }
        sm_zelcall(call);
    }
    return key;
}
