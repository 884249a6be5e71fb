// Running some of this test program's own tests again in a child process, for
// cases that need a process of their own: another library path, a library
// loaded under a name the parent has taken, a state that cannot be undone.
#pragma once

#include <string>
#include <vector>

namespace ost_test {

// Runs this test program in a child process with --gtest_filter=filter and
// the environment of this process, in which each "NAME=value" of settings
// takes the place of the variable of that name. Waits for it. Returns its exit
// status, or -1 when it could not be started or did not end by exiting.
int run_tests_in_child(const std::string& filter, const std::vector<std::string>& settings);

// Unless the environment variable mark is set (this is the child), runs the
// current test in a child process with mark set to 1 and expects it to pass;
// true when it did so, and the caller then skips the test in this process.
bool ran_current_test_in_child(const char* mark);

}  // namespace ost_test
