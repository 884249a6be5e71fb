// The report of a broken invariant; see rtassert.h.
#include "foundation/rtassert.h"

#include <cstdio>
#include <cstdlib>

void rt_assert_failed(const char* condition, const char* module) {
    std::fprintf(stderr, "Assertion failed: %s (%s)\n", condition, module);
    std::abort();
}
