// Helpers of the library tests: opening libraries in a temporary directory,
// writing and reading members, and reading the stored format back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/lib8.h"
#include "foundation/libmember.h"
#include "foundation/library.h"
#include "support/tempdir.h"

namespace lib_test {

using Bytes = std::vector<uint8_t>;

inline Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A library opened by path; null when the open fails (error in *error).
inline KvLibrary* open_lib(const std::string& path, int mode, KvLibError* error = nullptr) {
    kv_lib8_register();
    KvLibError scratch{};
    KvLibrary* lib = kv_lib_open_path(path.c_str(), mode, error != nullptr ? error : &scratch);
    return lib;
}

inline KvLibrary* create_lib(const std::string& path) { return open_lib(path, LIB_OPEN_WRITE | LIB_OPEN_CREATE); }

// Writes a member through a buffered member file and checks it in; 0 or -1.
inline int put_member(KvLibrary* lib, const std::string& name, const Bytes& data, bool checkin = true) {
    KvFile* file = kv_lib_member_open(lib, name.c_str(), MEMBER_OPEN_WRITE | MEMBER_OPEN_CREATE, -1);
    if (file == nullptr) return -1;
    long written = data.empty() ? 0 : kv_file_write(file, data.data(), static_cast<long>(data.size()));
    kv_file_close(file, 0);
    if (written != static_cast<long>(data.size())) return -1;
    return checkin ? kv_lib_checkin(lib, name.c_str()) : 0;
}

// The content of a member; *ok false when it cannot be read.
inline Bytes get_member(KvLibrary* lib, const std::string& name, bool* ok = nullptr) {
    Bytes data;
    KvFile* file = kv_lib_member_open(lib, name.c_str(), 0, -1);
    if (ok != nullptr) *ok = file != nullptr;
    if (file == nullptr) return data;
    long size = kv_file_size(file);
    if (size > 0) {
        data.resize(static_cast<size_t>(size));
        long got = kv_file_read(file, data.data(), size);
        if (got != size && ok != nullptr) *ok = false;
    }
    kv_file_close(file, 0);
    return data;
}

// The member names in listing order; *ok false when the listing fails.
inline std::vector<std::string> member_names(KvLibrary* lib, bool* ok = nullptr) {
    std::vector<std::string> names;
    KvEntryIterator* entries = kv_lib_entries_new(lib, -1);
    if (ok != nullptr) *ok = entries != nullptr;
    if (entries == nullptr) return names;
    while (KvLibMember* m = kv_lib_entries_next(entries)) names.push_back(m->name);
    if (ok != nullptr && lib->error.code != LIB_ERR_NONE) *ok = false;
    kv_lib_entries_free(entries);
    return names;
}

// Clears a recoverable error; returns the code that was recorded.
inline int take_error(KvLibrary* lib) {
    KvLibError error{};
    return kv_lib_error_get(lib, &error);
}

// Stored integers.
inline uint32_t u32_at(const Bytes& b, size_t at) { return be_get_u32(b.data(), at); }
inline unsigned u16_at(const Bytes& b, size_t at) { return be_get_u16(b.data(), at); }
inline void put32_at(Bytes& b, size_t at, uint32_t v) { be_put_u32(b.data(), at, v); }
inline void put16_at(Bytes& b, size_t at, unsigned v) { be_put_u16(b.data(), at, v); }

// The stored format, read back: the library header's fields and the map.
struct StoredLibrary {
    Bytes bytes;
    uint32_t counter() const { return u32_at(bytes, 24); }
    uint32_t map_offset() const { return u32_at(bytes, 28); }
    uint32_t trailer() const { return u32_at(bytes, map_offset() + 12); }
    unsigned map_slots() const { return (u32_at(bytes, map_offset() + 6) - 16) / 4; }
    uint32_t map_entry(unsigned i) const { return u32_at(bytes, map_offset() + 16 + 4 * i); }
    // The start of the first unit of a kind, or 0.
    uint32_t unit_of_kind(unsigned kind) const {
        for (unsigned i = 0; i < map_slots(); ++i) {
            if ((map_entry(i) & 15) == kind) return map_entry(i) & ~15u;
        }
        return 0;
    }
    uint32_t directory() const { return unit_of_kind(2); }
    uint32_t record_length(uint32_t at) const { return u32_at(bytes, at + 6); }
    // The file-info record of a directory slot.
    size_t info(unsigned slot) const { return directory() + 14 + 82 * slot; }
};

inline StoredLibrary stored(const std::string& path) { return StoredLibrary{ost_test::read_file(path)}; }

}  // namespace lib_test
