// Shared pieces of the fuzz targets; see fuzz_support.h.
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <vector>

#include "foundation/alloc.h"
#include "foundation/kvfile.h"
#include "foundation/libmember.h"
#include "foundation/library.h"
#include "foundation/objsearch.h"

namespace fuzz {

namespace {

// The path is set once in the constructor and ends in '/', so a file name can be appended to it
// directly.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp writes the chosen name over the X characters and returns the same buffer, so the
        // pattern has to be a writable array whose text is copied out before the constructor
        // returns.
        char pattern[] = "/tmp/ost-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) std::abort();
        path = std::string(made) + "/";
    }
    ~TempDir() {
        // The error_code overload reports a failed removal instead of throwing, since an exception
        // leaving a destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

KvFile* image_file(const uint8_t* data, size_t size) {
    if (size == 0) return nullptr;
    KvFile* file = kv_memfile_open_data(data, static_cast<long>(size));
    // An image that is not empty has to open, so null here stops the run and does not count as
    // refused input.
    if (file == nullptr) std::abort();
    return file;
}

void read_as_file(const uint8_t* data, size_t size, const std::function<void(KvFile*)>& reader) {
    KvFile* file = image_file(data, size);
    if (file == nullptr) return;
    reader(file);
    kv_file_close(file, 0);
}

std::string image_on_disk(const char* name, const uint8_t* data, size_t size) {
    static TempDir dir;
    // Nothing a reader left beside the last image (a journal) stays.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) std::filesystem::remove_all(entry.path());
    const std::string path = dir.path + name;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) std::abort();
    // A short write aborts, so no reader is run on a cut image.
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);
    return dir.path;
}

void walk_library(const uint8_t* data, size_t size) {
    if (size == 0) return;
    KvLibrary* lib = kv_library_open_memory(data, static_cast<long>(size));
    // Unlike in image_file, null is an ordinary outcome here: the bytes are not a library.
    if (lib == nullptr) return;
    // The names are copied out so that the listing is finished and freed before the first member
    // is opened.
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
            // A read that gives nothing before the stated length ends the member; without this the
            // loop would never advance.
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
}

}  // namespace fuzz
