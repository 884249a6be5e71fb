// A test of the sample application in windows: ostrun32 "-gui" on the sample,
// run in the test process over the program's own start-up with its default
// installer (the Windows driver), as scripts/run.sh sets it up.
//
// The screen manager opens the sample's library at its first start in a
// process only, so there is one run of the sample per process: a test that
// comes after any program's run in this process (mswin_program_ran) runs
// itself again in a child.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "foundation/startup.h"
#include "support/tempdir.h"
#include "winsys/testing.h"

namespace ost_test {

class SampleInWindowsTest : public ::testing::Test {
protected:
    // child_mark: the environment variable that marks the child a later test
    // runs itself in.
    explicit SampleInWindowsTest(const char* child_mark) : child_mark_(child_mark) {}
    void SetUp() override;
    void TearDown() override;

    // Runs the sample in windows; the steps play once the start screen waits
    // for input. rt_main's answer, or the exit status when the run ended
    // through the runtime's exit.
    int run(const winsys::Script& steps);

    std::string examples_;  // the built sample's folder
    TempDir work_;          // the current directory of the run (its database)

private:
    const char* child_mark_;
    char here_[PATH_MAX] = {};
    StartupExitFn previous_exit_ = nullptr;
    bool started_ = false;
};

// A folder the build names in the environment, "." without it.
std::string env_dir(const char* name);

}  // namespace ost_test
