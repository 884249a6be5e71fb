// A new, empty library file opened for writing (format 8), for tests that put
// screens into a library and open them from it by name.
#pragma once

#include <string>

namespace ost_test {

// Creates the library at path and opens it with sm_l_open_write; the library
// number, or a negative code when either step fails.
int open_new_library(const std::string& path);

}  // namespace ost_test
