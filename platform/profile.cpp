// Initialisation files in the Windows profile format; see profile.h.
#include "platform/profile.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/regfile.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool same_name(std::string_view a, const char* b) {
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool is_bare_name(const char* file) { return std::strchr(file, '/') == nullptr && std::strchr(file, '\\') == nullptr; }

// One line of a profile file, classified.
struct Line {
    std::string text;           // as read, without the line end
    bool is_section = false;
    std::string_view name;      // section or key name (into text)
    std::string_view value;     // key value (into text), quotes removed
    bool is_key = false;
};

void classify(Line& line) {
    std::string_view text = trim_blanks(line.text);
    if (text.empty() || text.front() == ';') return;
    if (text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string_view::npos) return;
        line.is_section = true;
        line.name = trim_blanks(text.substr(1, close - 1));
        return;
    }
    size_t equals = text.find('=');
    if (equals == std::string_view::npos) return;
    line.is_key = true;
    line.name = trim_blanks(text.substr(0, equals));
    std::string_view value = trim_blanks(text.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    line.value = value;
}

// The lines of a file; empty when it cannot be read. A path that names
// something other than a regular file (a FIFO, a device) reads as empty,
// with *refused set when given: its open would wait for a writer, or its
// reading would never end.
std::vector<Line> read_profile_lines(const std::string& path, bool* refused = nullptr) {
    std::vector<Line> lines;
    std::vector<uint8_t> bytes;
    if (refused != nullptr) *refused = false;
    if (!regfile_read(path.c_str(), &bytes)) {
        if (refused != nullptr) *refused = errno == EINVAL;
        return lines;
    }
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string_view::npos) end = all.size();
        std::string_view text = all.substr(at, end - at);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        lines.push_back(Line{});
        lines.back().text = std::string(text);
        at = end + 1;
    }
    // Views point into each line's own string: classify once the vector no
    // longer moves its elements.
    for (Line& line : lines) classify(line);
    return lines;
}

// Index of the header of the first section of that name, or -1.
long find_section(const std::vector<Line>& lines, const char* section) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].is_section && same_name(lines[i].name, section)) return static_cast<long>(i);
    return -1;
}

// One past the last line of the section whose header is at index start.
size_t section_end(const std::vector<Line>& lines, size_t start) {
    size_t i = start + 1;
    while (i < lines.size() && !lines[i].is_section) ++i;
    return i;
}

// Index of the first line of the key in the section at start, or -1.
long find_key(const std::vector<Line>& lines, size_t start, const char* key) {
    size_t end = section_end(lines, start);
    for (size_t i = start + 1; i < end; ++i)
        if (lines[i].is_key && same_name(lines[i].name, key)) return static_cast<long>(i);
    return -1;
}

// Copies a text into buffer, cut to size - 1 characters; the characters copied.
int copy_text(std::string_view text, char* buffer, int size) {
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// Copies a list of names, each terminated, plus a final terminator; a list
// that does not fit is cut to size - 2 characters and terminated twice.
int copy_list(const std::vector<std::string_view>& names, char* buffer, int size) {
    std::string list;
    for (std::string_view name : names) {
        list.append(name);
        list.push_back('\0');
    }
    if (list.size() + 1 <= static_cast<size_t>(size)) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return static_cast<int>(list.size());
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, list.data(), static_cast<size_t>(size) - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

bool write_lines(const std::string& path, const std::vector<std::string>& lines) {
    std::string temp = path + ".tmpXXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    std::FILE* out = fdopen(fd, "wb");
    if (out == nullptr) {
        close(fd);
        std::remove(name.data());
        return false;
    }
    bool ok = true;
    for (const std::string& line : lines) {
        if (std::fputs(line.c_str(), out) < 0 || std::fputs("\r\n", out) < 0) ok = false;
    }
    if (std::fclose(out) != 0) ok = false;
    if (ok && std::rename(name.data(), path.c_str()) != 0) ok = false;
    if (!ok) std::remove(name.data());
    return ok;
}

}  // namespace

std::string profile_path(const char* file, const char* base_dir) {
    if (file == nullptr) return std::string();
    std::string name(file);
    if (name.empty() || !is_bare_name(file) || file_exists(name)) return name;
    if (base_dir != nullptr && base_dir[0] != '\0') {
        std::string in_base = std::string(base_dir) + "/" + name;
        if (file_exists(in_base)) return in_base;
    }
    return name;
}

int profile_get_string(const char* section, const char* key, const char* default_value,
                       char* buffer, int size, const char* file, const char* base_dir) {
    if (buffer == nullptr || size < 1) return 0;
    std::vector<Line> lines;
    if (file != nullptr && file[0] != '\0') lines = read_profile_lines(profile_path(file, base_dir));

    if (section == nullptr) {
        std::vector<std::string_view> names;
        for (const Line& line : lines)
            if (line.is_section) names.push_back(line.name);
        return copy_list(names, buffer, size);
    }
    long start = find_section(lines, section);
    if (key == nullptr) {
        std::vector<std::string_view> names;
        if (start >= 0) {
            size_t end = section_end(lines, static_cast<size_t>(start));
            for (size_t i = static_cast<size_t>(start) + 1; i < end; ++i)
                if (lines[i].is_key) names.push_back(lines[i].name);
        }
        return copy_list(names, buffer, size);
    }
    long at = start >= 0 ? find_key(lines, static_cast<size_t>(start), key) : -1;
    if (at < 0) return copy_text(default_value != nullptr ? default_value : "", buffer, size);
    return copy_text(lines[static_cast<size_t>(at)].value, buffer, size);
}

int profile_get_int(const char* section, const char* key, int default_value,
                    const char* file, const char* base_dir) {
    if (section == nullptr || key == nullptr) return default_value;
    // A marker default that no value can equal tells a missing key from an empty one.
    static constexpr char kMissing[] = "\x01";
    char value[64];
    profile_get_string(section, key, kMissing, value, sizeof value, file, base_dir);
    if (std::strcmp(value, kMissing) == 0) return default_value;
    const char* p = value;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    long long result = 0;
    while (*p >= '0' && *p <= '9') {
        result = result * 10 + (*p++ - '0');
        if (result > 2147483648LL) result = 2147483648LL;  // saturate, no overflow
    }
    if (negative) result = -result;
    if (result > 2147483647LL) result = 2147483647LL;
    return static_cast<int>(result);
}

int profile_write_string(const char* section, const char* key, const char* value,
                         const char* file, const char* base_dir) {
    if (section == nullptr || file == nullptr || file[0] == '\0') return 0;
    std::string path = profile_path(file, base_dir);
    if (!file_exists(path) && is_bare_name(file) && base_dir != nullptr && base_dir[0] != '\0')
        path = std::string(base_dir) + "/" + file;
    // Something other than a regular file at the name is neither read nor
    // replaced.
    bool refused = false;
    std::vector<Line> lines = read_profile_lines(path, &refused);
    if (refused) return 0;

    std::vector<std::string> out;
    out.reserve(lines.size() + 2);
    long start = find_section(lines, section);
    if (start < 0) {
        for (const Line& line : lines) out.push_back(line.text);
        if (key != nullptr && value != nullptr) {
            out.push_back(std::string("[").append(section).append("]"));
            out.push_back(std::string(key) + "=" + value);
        }
        return write_lines(path, out) ? 1 : 0;
    }
    size_t first = static_cast<size_t>(start);
    size_t end = section_end(lines, first);
    long at = key != nullptr ? find_key(lines, first, key) : -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (key == nullptr && i >= first && i < end) continue;  // the section goes
        if (key != nullptr && static_cast<long>(i) == at) {
            if (value != nullptr) out.push_back(std::string(key) + "=" + value);
            continue;
        }
        if (key != nullptr && value != nullptr && at < 0 && i == end) {
            // Insert the new key after the section's last non-blank line.
            size_t pos = out.size();
            while (pos > 0 && trim_blanks(out[pos - 1]).empty()) --pos;
            out.insert(out.begin() + static_cast<long>(pos), std::string(key) + "=" + value);
        }
        out.push_back(lines[i].text);
    }
    if (key != nullptr && value != nullptr && at < 0 && end == lines.size()) out.push_back(std::string(key) + "=" + value);
    return write_lines(path, out) ? 1 : 0;
}
