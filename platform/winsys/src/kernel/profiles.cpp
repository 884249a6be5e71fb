// Profiles through the profile reader of platform/, never a second one. A
// private profile named without a directory is looked for in the current
// directory, then in the world directory (the Windows directory). The system
// profile is win.ini in the world directory, passed to the reader as a full
// path, because a bare name is looked for in the current directory first.
#include "core/world.h"
#include "platform/profile.h"

namespace {

bool bare_name(LPCSTR file) {
    std::string_view f(file);
    return f.find('/') == std::string_view::npos && f.find('\\') == std::string_view::npos;
}

// The base directory for a private profile's name: the world directory for a
// bare name; a name with a directory needs none.
std::string base_for(LPCSTR file) { return bare_name(file) ? winsys::world_directory() : std::string(); }

std::string system_profile() { return winsys::world_directory() + "/win.ini"; }

const char* or_null(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

}  // namespace

extern "C" {

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size,
                               LPCSTR file) {
    if (file == nullptr) return GetProfileStringA(section, key, default_value, buffer, size);
    const std::string base = base_for(file);
    return static_cast<DWORD>(
        profile_get_string(section, key, default_value, buffer, static_cast<int>(size), file, or_null(base)));
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (file == nullptr) return WriteProfileStringA(section, key, value);
    const std::string base = base_for(file);
    return profile_write_string(section, key, value, file, or_null(base)) ? TRUE : FALSE;
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int default_value, LPCSTR file) {
    if (file == nullptr) return GetProfileIntA(section, key, default_value);
    const std::string base = base_for(file);
    return static_cast<UINT>(profile_get_int(section, key, default_value, file, or_null(base)));
}

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size) {
    const std::string path = system_profile();
    return static_cast<DWORD>(
        profile_get_string(section, key, default_value, buffer, static_cast<int>(size), path.c_str(), nullptr));
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
    const std::string path = system_profile();
    return profile_write_string(section, key, value, path.c_str(), nullptr) ? TRUE : FALSE;
}

UINT GetProfileIntA(LPCSTR section, LPCSTR key, int default_value) {
    const std::string path = system_profile();
    return static_cast<UINT>(profile_get_int(section, key, default_value, path.c_str(), nullptr));
}

}  // extern "C"
