// Shared pieces of the fuzz targets that feed one file image to a reader of
// the runtime: the image as a read-only memory file object, or as a file in a
// temporary directory of the process's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct KvFile;

namespace fuzz {

// A read-only memory file over the image (which must outlive it); null for
// an empty image, which no memory file holds.
KvFile* image_file(const uint8_t* data, size_t size);

// Hands the image as a memory file to reader, which reads it as the runtime
// does, and closes the file after (nothing for an empty image).
void read_as_file(const uint8_t* data, size_t size, const std::function<void(KvFile*)>& reader);

// Writes the image as `name`, the only file of the process's temporary
// directory (made on first use, removed at exit), and returns the directory,
// ending in '/'.
std::string image_on_disk(const char* name, const uint8_t* data, size_t size);

// Opens the image as a memory library, as the runtime opens one, and makes
// every walk the runtime makes over it: the listing of members, each member
// read through a member file, a lookup by name, the statistics and the
// description line. The format drivers are registered by the caller.
void walk_library(const uint8_t* data, size_t size);

}  // namespace fuzz
