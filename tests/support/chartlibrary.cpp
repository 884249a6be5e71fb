// The chart library a test draws with; see chartlibrary.h.
#include "support/chartlibrary.h"

#include <gtest/gtest.h>

#include "platform/chart/sti32.h"
#include "platform/dynlib.h"
#include "support/childrun.h"

namespace ost_test {

bool chart_library_runs_test_in_child(const char* path, const char* mark) {
    void* by_name = dynlib_find_loaded(STI32_LIBRARY);
    if (by_name != nullptr && by_name != dynlib_find_loaded(path)) return ran_current_test_in_child(mark);
    if (dynlib_find_loaded(path) == nullptr) {
        // Kept loaded for the process, as the runtime keeps what it found by name.
        int error = 0;
        EXPECT_NE(dynlib_open(path, &error), nullptr) << dynlib_last_error_text();
    }
    return false;
}

}  // namespace ost_test
