// A new library opened for writing; see newlibrary.h.
#include "support/newlibrary.h"

#include "foundation/lib8.h"
#include "foundation/library.h"
#include "sm_lib.h"

namespace ost_test {

int open_new_library(const std::string& path) {
    kv_lib8_register();
    KvLibError error{};
    KvLibrary* created = kv_lib_open_path(path.c_str(), LIB_OPEN_WRITE | LIB_OPEN_CREATE, &error);
    if (created == nullptr) return -1;
    kv_lib_close(created);
    return sm_l_open_write(path.c_str());
}

}  // namespace ost_test
