// The base directory for the length of a test, beside the environment
// variables of support/scopedenv.h.
#pragma once

#include "foundation/setup.h"
#include "support/scopedenv.h"

namespace ost_test {

// The base directory for the length of a test: SMBASE in the environment, and
// the set-up table's copy of it dropped before and after so that the runtime
// takes it up again.
class ScopedBase {
public:
    explicit ScopedBase(const char* dir) : env_("SMBASE", dir) { setup_table_reset(); }
    ~ScopedBase() { setup_table_reset(); }
    ScopedBase(const ScopedBase&) = delete;
    ScopedBase& operator=(const ScopedBase&) = delete;

private:
    ScopedEnv env_;
};

}  // namespace ost_test
