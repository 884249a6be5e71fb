// A test of the sample application in windows (see samplewindows.h).
#include "support/samplewindows.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/childrun.h"
#include "support/mswin_harness.h"

namespace ost_test {

std::string env_dir(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : ".";
}

void SampleInWindowsTest::SetUp() {
    examples_ = env_dir("OST_BINARY_DIR") + "/examples";
    if (!std::filesystem::exists(examples_ + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
    if (mswin_program_ran() && ran_current_test_in_child(child_mark_)) GTEST_SKIP() << "ran in a child of its own";
    mswin_test_fresh();
    // The sample's library, module and search path, as scripts/run.sh sets
    // them; its database is made in the current directory.
    ::setenv("SMFLIBS", (examples_ + "/sample.lib").c_str(), 1);
    ::setenv("SMPATH", (examples_ + "|" + env_dir("OST_BASE_DIR")).c_str(), 1);
    ::setenv("SMINITZEL", "sample.zel", 1);
    ASSERT_NE(getcwd(here_, sizeof here_), nullptr);
    ASSERT_EQ(chdir(work_.path().c_str()), 0);
    previous_exit_ = startup_set_exit(mswin_exit_throwing);
    mswin_exit_statuses().clear();
    started_ = true;
}

void SampleInWindowsTest::TearDown() {
    if (!started_) return;
    startup_set_exit(previous_exit_);
    EXPECT_EQ(chdir(here_), 0);
    mswin_test_forget();
}

int SampleInWindowsTest::run(const winsys::Script& steps) {
    try {
        return mswin_run_app({"-gui", "stock", "-ini", examples_ + "/sample.ini"}, mswin_when_ready(steps));
    } catch (const MswinEnded& ended) {
        return ended.status;
    }
}

}  // namespace ost_test
