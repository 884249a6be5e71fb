// Shared libraries over dlopen and dlsym; see dynlib.h.
#include "platform/dynlib.h"

#include <dlfcn.h>

#include <cctype>
#include <cerrno>
#include <string_view>

namespace {

std::string last_error_text;

bool equals_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool ends_with_nocase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && equals_nocase(text.substr(text.size() - tail.size()), tail);
}

// True for the names of the Windows system libraries that the runtime itself
// stands in for.
bool names_own_process(std::string_view base) {
    if (ends_with_nocase(base, ".dll")) base.remove_suffix(4);
    return equals_nocase(base, "KERNEL32") || equals_nocase(base, "USER32");
}

// Libraries the runtime loads by a Windows name whose run-time package
// installs only a versioned file name.
struct RuntimeName {
    const char* base;
    const char* file;
};
constexpr RuntimeName kRuntimeNames[] = {
    {"libxml2", "libxml2.so.2"},
};

}  // namespace

std::vector<std::string> dynlib_candidates(const char* name) {
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (names_own_process(base)) return {};
    if (ends_with_nocase(base, ".dll") || ends_with_nocase(base, ".ocx")) {
        base.resize(base.size() - 4);
    } else if (base.find('.') != std::string::npos) {
        return {path};
    }
    std::vector<std::string> names = {directory + "lib" + base + ".so", directory + base + ".so"};
    // Where only a library's run-time package is installed, the plain ".so"
    // name (which comes with the development package) is missing: its
    // versioned name is tried last.
    for (const RuntimeName& r : kRuntimeNames) {
        if (equals_nocase(base, r.base)) names.push_back(directory + r.file);
    }
    return names;
}

void* dynlib_open(const char* name, int* error) {
    *error = 0;
    last_error_text.clear();
    std::vector<std::string> candidates = dynlib_candidates(name);
    if (candidates.empty()) {
        void* self = dlopen(nullptr, RTLD_NOW);
        if (self == nullptr) {
            const char* text = dlerror();
            last_error_text = text != nullptr ? text : "";
            *error = ENOENT;
        }
        return self;
    }
    int first_error = 0;
    for (const std::string& candidate : candidates) {
        errno = 0;
        void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr) {
            last_error_text.clear();
            return handle;
        }
        int code = errno != 0 ? errno : ENOENT;
        const char* text = dlerror();
        // Keep the reason of the first candidate that exists but cannot be
        // loaded; a missing file is only the answer when every candidate is.
        if (first_error == 0 || (first_error == ENOENT && code != ENOENT)) {
            first_error = code;
            last_error_text = text != nullptr ? text : "";
        }
    }
    *error = first_error;
    return nullptr;
}

void* dynlib_find_loaded(const char* name) {
    if (name == nullptr) return nullptr;
    std::vector<std::string> candidates = dynlib_candidates(name);
    if (candidates.empty()) return dlopen(nullptr, RTLD_NOW);
    for (const std::string& candidate : candidates) {
        void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr) {
            // The lookup took a reference of its own; the library stays loaded
            // by whoever loaded it.
            dlclose(handle);
            return handle;
        }
    }
    return nullptr;
}

void* dynlib_symbol(void* handle, const char* symbol) {
    if (handle == nullptr || symbol == nullptr) return nullptr;
    return dlsym(handle, symbol);
}

void dynlib_close(void* handle) {
    if (handle != nullptr) dlclose(handle);
}

const std::string& dynlib_last_error_text() { return last_error_text; }
