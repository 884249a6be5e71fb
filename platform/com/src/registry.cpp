// The in-memory HKEY_CLASSES_ROOT (see com/comreg.h).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "com/comreg.h"
#include "platform/profile.h"
#include "platform/regfile.h"

namespace {

std::string fold(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

struct RegKey {
    std::string name;                          // the last part of the path, as first written
    std::map<std::string, std::string> values; // by folded value name
};

// Keys by folded full path.
std::map<std::string, RegKey>& keys() {
    static std::map<std::string, RegKey> all;
    return all;
}

RegKey& make_key(std::string_view path) {
    size_t slash = path.rfind('\\');
    if (slash != std::string_view::npos) make_key(path.substr(0, slash));
    auto [it, fresh] = keys().try_emplace(fold(path));
    if (fresh) it->second.name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    return it->second;
}

// A profile list (names each terminated, the list ended by a further zero)
// read into a growing buffer until it fits.
std::vector<std::string> profile_names(const char* section, const char* file) {
    std::vector<char> buffer(4096);
    for (;;) {
        int got = profile_get_string(section, nullptr, "", buffer.data(), static_cast<int>(buffer.size()),
                                     file, nullptr);
        if (got < static_cast<int>(buffer.size()) - 2) break;
        buffer.assign(buffer.size() * 2, 0);
    }
    std::vector<std::string> names;
    for (const char* p = buffer.data(); *p; p += names.back().size() + 1) names.emplace_back(p);
    return names;
}

}  // namespace

int com_registry_load(const char* path) {
    if (!path || !*path) return -1;
    // A file that is there and a regular file: a FIFO at the name would hold
    // the open, and the profile reader takes it as empty anyway.
    const int probe = regfile_open(path, O_RDONLY, nullptr);
    if (probe < 0) return -1;
    ::close(probe);
    int count = 0;
    for (const std::string& section : profile_names(nullptr, path)) {
        make_key(section);
        ++count;
        for (const std::string& name : profile_names(section.c_str(), path)) {
            std::vector<char> value(1024);
            for (;;) {
                int got = profile_get_string(section.c_str(), name.c_str(), "", value.data(),
                                             static_cast<int>(value.size()), path, nullptr);
                if (got < static_cast<int>(value.size()) - 1) break;
                value.assign(value.size() * 2, 0);
            }
            com_registry_set(section, name == "@" ? std::string_view() : std::string_view(name), value.data());
        }
    }
    return count;
}

void com_registry_set(std::string_view key, std::string_view name, std::string_view value) {
    make_key(key).values[fold(name)] = std::string(value);
}

bool com_registry_has_key(std::string_view key) { return keys().count(fold(key)) != 0; }

bool com_registry_get(std::string_view key, std::string_view name, std::string* out) {
    auto it = keys().find(fold(key));
    if (it == keys().end()) return false;
    auto value = it->second.values.find(fold(name));
    if (value == it->second.values.end()) return false;
    *out = value->second;
    return true;
}

std::vector<std::string> com_registry_subkeys(std::string_view key) {
    std::string prefix = key.empty() ? std::string() : fold(key) + "\\";
    std::vector<std::string> names;
    for (auto it = keys().lower_bound(prefix); it != keys().end(); ++it) {
        const std::string& path = it->first;
        if (path.compare(0, prefix.size(), prefix) != 0) break;
        if (path.size() > prefix.size() && path.find('\\', prefix.size()) == std::string::npos)
            names.push_back(it->second.name);
    }
    return names;
}

void com_registry_clear() { keys().clear(); }
