// Sets or unsets an environment variable (or the base directory) for the
// length of a test and puts the previous value back afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/setup.h"

namespace ost_test {

class ScopedEnv {
public:
    // value null unsets the variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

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
