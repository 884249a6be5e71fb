// HTML escaping and temporary names; see rwhtmlesc.h.
#include "report/rwhtmlesc.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "foundation/osfile.h"

namespace {

// Raised before each use and never reset, so a name that turned out to be taken uses up its number
// and the next attempt tries a different one.
int g_temp_counter = 0;

}  // namespace

const char* html_escape_char(char c, int blank) {
    static char single[2];
    switch (c) {
    case ' ': return blank ? "&nbsp;" : " ";
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: break;
    }
    single[0] = c;
    single[1] = '\0';
    return single;
}

// Stops at n characters or the terminator, whichever comes first; a null text gives "". With blank
// set, "a< " becomes "a&lt;&nbsp;" and *end is 5, so cutting the result there drops the trailing
// blank without splitting an entity.
std::string html_escape_text(size_t* end, const char* text, size_t n, int blank) {
    std::string out;
    size_t last = 0;
    for (size_t i = 0; text != nullptr && i < n && text[i] != '\0'; ++i) {
        out += html_escape_char(text[i], blank);
        if (text[i] != ' ') last = out.size();
    }
    if (end != nullptr) *end = last;
    return out;
}

std::string html_temp_name(const char* extension) {
    g_temp_counter += 1;
    return "rwhTMP" + std::to_string(sys_process_id()) + "-" + std::to_string(g_temp_counter) + "." +
           (extension != nullptr ? extension : "");
}

std::FILE* html_temp_open(const char* extension, const std::string& directory, std::string* name) {
    name->clear();
    // The names are predictable: a name another user made first is passed over
    // rather than written through.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // The directory is joined as it stands, so it must already end in a separator.
        std::string candidate = directory + html_temp_name(extension);
        if (std::FILE* stream = sys_fopen_exclusive(candidate.c_str())) {
            *name = std::move(candidate);
            return stream;
        }
    }
    return nullptr;
}

std::string html_temp_create(const char* extension, const std::string& directory) {
    std::string name;
    std::FILE* stream = html_temp_open(extension, directory, &name);
    if (stream == nullptr) return {};
    // A failed close counts as a failed creation: the file is removed, so that an empty result
    // leaves no file behind.
    if (std::fclose(stream) != 0) {
        std::remove(name.c_str());
        return {};
    }
    return name;
}
