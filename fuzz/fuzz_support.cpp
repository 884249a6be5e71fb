// Shared pieces of the fuzz targets; see fuzz_support.h.
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "foundation/kvfile.h"

namespace fuzz {

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        char pattern[] = "/tmp/ost-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr) std::abort();
        path = std::string(made) + "/";
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

KvFile* image_file(const uint8_t* data, size_t size) {
    if (size == 0) return nullptr;
    KvFile* file = kv_memfile_open_data(data, static_cast<long>(size));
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
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);
    return dir.path;
}

}  // namespace fuzz
