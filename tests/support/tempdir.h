// A fresh temporary directory for one test, removed with everything in it when
// the object goes out of scope.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ost_test {

class TempDir {
public:
    // Where the directory is made: under TMPDIR, or in memory-backed storage
    // (/dev/shm) when the machine has it, for cases that sync their files
    // many times and do not look at what reaches a disk.
    enum class Storage { temp, memory };
    explicit TempDir(Storage where = Storage::temp);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of a file in the directory.
    std::string file(std::string_view name) const;
    // Writes a file in the directory and returns its path.
    std::string write(std::string_view name, const std::vector<uint8_t>& bytes) const;
    std::string write(std::string_view name, std::string_view text) const;

private:
    std::string path_;
};

// Reads a whole file; an unreadable file gives an empty vector.
std::vector<uint8_t> read_file(const std::string& path);

}  // namespace ost_test
