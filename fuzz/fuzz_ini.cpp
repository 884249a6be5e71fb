// Fuzz target: any text as an initialisation file: every section's keys
// listed, each key's value read as text and as a number.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/profile.h"

namespace {

// The names of a terminated list ("a\0b\0\0").
std::vector<std::string> names_of(const std::vector<char>& list, int length) {
    std::vector<std::string> names;
    for (int at = 0; at < length && list[static_cast<size_t>(at)] != '\0';) {
        names.emplace_back(&list[static_cast<size_t>(at)]);
        at += static_cast<int>(names.back().size()) + 1;
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = fuzz::image_on_disk("fuzz.ini", data, size);
    const std::string file = dir + "fuzz.ini";
    std::vector<char> buffer(8192);
    const int size_of = static_cast<int>(buffer.size());
    const int sections = profile_get_string(nullptr, nullptr, "", buffer.data(), size_of, file.c_str(), nullptr);
    for (const std::string& section : names_of(buffer, sections)) {
        std::vector<char> keys(8192);
        const int n = profile_get_string(section.c_str(), nullptr, "", keys.data(), size_of, file.c_str(), nullptr);
        for (const std::string& key : names_of(keys, n)) {
            char value[256];
            profile_get_string(section.c_str(), key.c_str(), "", value, sizeof value, file.c_str(), nullptr);
            profile_get_int(section.c_str(), key.c_str(), 0, file.c_str(), nullptr);
        }
    }
    return 0;
}
