// The desktop's association of documents with programs; see assoc.h.
#include "platform/assoc.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace {

// The longest line of a key file or glob file that is read; a longer one is
// passed over (no such line belongs to a valid file).
constexpr size_t kLineMax = 65536;

std::string env_text(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string trim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
    return std::string(text.substr(begin, end - begin));
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A list of directories from a variable: its non-empty, absolute entries, or
// the default when it has none.
std::vector<std::string> dir_list(const char* variable, const char* fallback) {
    std::vector<std::string> dirs;
    for (const std::string& dir : split(env_text(variable), ':'))
        if (!dir.empty() && dir[0] == '/') dirs.push_back(dir);
    if (dirs.empty())
        for (const std::string& dir : split(fallback, ':'))
            if (!dir.empty()) dirs.push_back(dir);
    return dirs;
}

// A home-relative directory from a variable; empty when neither it nor HOME
// gives one.
std::string home_dir(const char* variable, const char* under_home) {
    const std::string value = env_text(variable);
    if (!value.empty() && value[0] == '/') return value;
    const std::string home = env_text("HOME");
    return home.empty() ? std::string() : home + "/" + under_home;
}

std::vector<std::string> data_dirs() {
    std::vector<std::string> dirs;
    if (std::string home = home_dir("XDG_DATA_HOME", ".local/share"); !home.empty()) dirs.push_back(home);
    for (std::string& dir : dir_list("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) dirs.push_back(dir);
    return dirs;
}

std::vector<std::string> application_dirs() {
    std::vector<std::string> dirs;
    for (const std::string& dir : data_dirs()) dirs.push_back(dir + "/applications");
    return dirs;
}

bool is_regular(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_program(const std::string& path) { return is_regular(path) && ::access(path.c_str(), X_OK) == 0; }

// The lines of a regular file (none for anything else: a FIFO or a device is
// never waited on), without their line ends.
std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    if (!is_regular(path)) return lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        if (line.size() <= kLineMax) lines.push_back(line);
    return lines;
}

// A key file (desktop entries, mimeapps.list, mimeinfo.cache): "[group]"
// headers and "key=value" lines; "#" starts a comment. The first value of a
// key in a group counts.
class KeyFile {
public:
    explicit KeyFile(const std::string& path) : lines_(read_lines(path)) {}
    bool empty() const { return lines_.empty(); }
    std::optional<std::string> get(std::string_view group, std::string_view key) const {
        bool in_group = false;
        for (const std::string& raw : lines_) {
            const std::string line = trim(raw);
            if (line.empty() || line[0] == '#') continue;
            if (line[0] == '[') {
                in_group = line.back() == ']' && std::string_view(line).substr(1, line.size() - 2) == group;
                continue;
            }
            if (!in_group) continue;
            const size_t equals = line.find('=');
            if (equals != std::string::npos && trim(std::string_view(line).substr(0, equals)) == key)
                return trim(std::string_view(line).substr(equals + 1));
        }
        return std::nullopt;
    }
    // The desktop entries a ";"-separated value lists.
    std::vector<std::string> ids(std::string_view group, std::string_view key) const {
        std::vector<std::string> out;
        if (const auto value = get(group, key))
            for (const std::string& id : split(*value, ';'))
                if (std::string t = trim(id); !t.empty()) out.push_back(t);
        return out;
    }

private:
    std::vector<std::string> lines_;
};

// A string value of a desktop entry with its escapes (\s \n \t \r \\) read.
std::string unescape_value(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        out += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    return out;
}

// The first word of an Exec line: a word in double quotes (where a backslash
// takes the next character as it is) or the characters up to a blank.
std::string first_word(const std::string& exec) {
    size_t i = 0;
    while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) ++i;
    std::string word;
    if (i < exec.size() && exec[i] == '"') {
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            word += exec[i];
        }
        return word;
    }
    while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') word += exec[i++];
    return word;
}

// The path of a program: a path to an executable file as given, or a name
// found along PATH; empty when there is none.
std::string resolve_program(const std::string& word) {
    if (word.empty()) return "";
    if (word.find('/') != std::string::npos) return is_program(word) ? word : "";
    for (const std::string& dir : dir_list("PATH", "/usr/local/bin:/usr/bin:/bin")) {
        const std::string path = dir + "/" + word;
        if (is_program(path)) return path;
    }
    return "";
}

// The program of an installed desktop entry; empty when the entry is not
// installed. The first applications directory that holds the entry decides.
std::string desktop_program(const std::string& id) {
    if (id.find('/') != std::string::npos || id.find("..") != std::string::npos) return "";
    std::vector<std::string> names{id};
    if (const size_t dash = id.find('-'); dash != std::string::npos)
        names.push_back(id.substr(0, dash) + "/" + id.substr(dash + 1));
    for (const std::string& dir : application_dirs()) {
        for (const std::string& name : names) {
            const std::string path = dir + "/" + name;
            if (!is_regular(path)) continue;
            const KeyFile entry(path);
            constexpr std::string_view kGroup = "Desktop Entry";
            if (entry.get(kGroup, "Hidden").value_or("") == "true") return "";
            if (const auto try_exec = entry.get(kGroup, "TryExec");
                try_exec && resolve_program(unescape_value(*try_exec)).empty())
                return "";
            return resolve_program(first_word(unescape_value(entry.get(kGroup, "Exec").value_or(""))));
        }
    }
    return "";
}

// The mimeapps.list files in the order they count.
std::vector<std::string> mimeapps_files() {
    std::vector<std::string> dirs;
    if (std::string home = home_dir("XDG_CONFIG_HOME", ".config"); !home.empty()) dirs.push_back(home);
    for (std::string& dir : dir_list("XDG_CONFIG_DIRS", "/etc/xdg")) dirs.push_back(dir);
    for (std::string& dir : application_dirs()) dirs.push_back(dir);
    std::vector<std::string> desktops;
    for (const std::string& desktop : split(env_text("XDG_CURRENT_DESKTOP"), ':'))
        if (!desktop.empty() && desktop.find('/') == std::string::npos) desktops.push_back(lower(desktop));
    std::vector<std::string> files;
    for (const std::string& dir : dirs) {
        for (const std::string& desktop : desktops) files.push_back(dir + "/" + desktop + "-mimeapps.list");
        files.push_back(dir + "/mimeapps.list");
    }
    return files;
}

}  // namespace

std::string assoc_mime_type_of_name(const std::string& name) {
    const std::string lowered = lower(name);
    std::set<std::string> dropped;  // types whose patterns a directory before dropped
    std::string best_type;
    long best_weight = -1;
    size_t best_length = 0;
    for (const std::string& dir : data_dirs()) {
        std::set<std::string> dropping;
        for (const std::string& line : read_lines(dir + "/mime/globs2")) {
            if (line.empty() || line[0] == '#') continue;
            const std::vector<std::string> fields = split(line, ':');
            if (fields.size() < 3 || fields[0].empty() || fields[1].empty() || fields[2].empty()) continue;
            char* end = nullptr;
            const long weight = std::strtol(fields[0].c_str(), &end, 10);
            if (*end != '\0' || weight < 0) continue;
            const std::string& type = fields[1];
            const std::string& pattern = fields[2];
            if (pattern == "__NOGLOBS__") {
                dropping.insert(type);
                continue;
            }
            if (dropped.count(type) != 0) continue;
            bool case_sensitive = false;
            if (fields.size() > 3)
                for (const std::string& flag : split(fields[3], ','))
                    if (flag == "cs") case_sensitive = true;
            const bool matches = case_sensitive ? ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0
                                                : ::fnmatch(lower(pattern).c_str(), lowered.c_str(), 0) == 0;
            if (!matches) continue;
            if (weight > best_weight || (weight == best_weight && pattern.size() > best_length)) {
                best_type = type;
                best_weight = weight;
                best_length = pattern.size();
            }
        }
        dropped.insert(dropping.begin(), dropping.end());
    }
    return best_type;
}

std::string assoc_find_executable(const char* document) {
    if (document == nullptr || !is_regular(document)) return "";
    std::string name = document;
    if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
    const std::string type = assoc_mime_type_of_name(name);
    if (type.empty()) return "";

    std::vector<KeyFile> lists;
    for (const std::string& file : mimeapps_files())
        if (KeyFile list(file); !list.empty()) lists.push_back(std::move(list));
    std::set<std::string> removed;
    for (const KeyFile& list : lists)
        for (std::string& id : list.ids("Removed Associations", type)) removed.insert(std::move(id));

    for (const KeyFile& list : lists)
        for (const std::string& id : list.ids("Default Applications", type))
            if (std::string program = desktop_program(id); !program.empty()) return program;
    for (const KeyFile& list : lists)
        for (const std::string& id : list.ids("Added Associations", type))
            if (removed.count(id) == 0)
                if (std::string program = desktop_program(id); !program.empty()) return program;
    for (const std::string& dir : application_dirs())
        for (const std::string& id : KeyFile(dir + "/mimeinfo.cache").ids("MIME Cache", type))
            if (removed.count(id) == 0)
                if (std::string program = desktop_program(id); !program.empty()) return program;
    return "";
}
