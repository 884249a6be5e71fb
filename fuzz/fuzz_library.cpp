// Fuzz target: any image as a library file, opened in memory as the runtime
// opens a memory library, with every walk the runtime makes over it: the
// listing of members, each member read through a member file, a lookup by
// name, the statistics and the description line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/kvfile.h"
#include "foundation/lib8.h"
#include "foundation/library.h"
#include "foundation/libmember.h"
#include "foundation/objsearch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (kv_lib8_register(), true);
    (void)registered;
    if (size == 0) return 0;
    KvLibrary* lib = kv_library_open_memory(data, static_cast<long>(size));
    if (lib == nullptr) return 0;
    std::vector<std::string> names;
    if (KvEntryIterator* entries = kv_lib_entries_new(lib, -1)) {
        while (KvLibMember* m = kv_lib_entries_next(entries)) {
            names.emplace_back(m->name);
            if (names.size() > 100000) __builtin_trap();  // a walk that does not end
        }
        kv_lib_entries_free(entries);
    }
    for (const std::string& name : names) {
        KvFile* member = kv_lib_member_open(lib, name.c_str(), 0, -1);
        if (member == nullptr) continue;
        const long length = kv_file_size(member);
        char chunk[4096];
        for (long done = 0; done < length;) {
            const long got = kv_file_read(member, chunk, sizeof chunk);
            if (got <= 0) break;
            done += got;
        }
        kv_file_close(member, 0);
    }
    kv_lib_member_lookup(lib, "ixmsgbox");
    KvLibStats stats{};
    kv_lib_stats(lib, &stats);
    if (char* line = kv_lib_name(lib, LIB_NAME_DESCRIPTION, nullptr)) sm_ffree(line);
    kv_lib_error_get(lib, nullptr);
    kv_lib_close(lib);
    return 0;
}
