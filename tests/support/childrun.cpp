// Runs some of this test program's tests in a child process; see childrun.h.
#include "support/childrun.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace ost_test {

int run_tests_in_child(const std::string& filter, const std::vector<std::string>& settings) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> env_texts = settings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string text = *e;
        // The name keeps its "=", so a setting "PATH=x" replaces PATH but leaves a variable such
        // as PATHEXT alone.
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& s : settings) replaced = replaced || s.compare(0, name.size(), name) == 0;
        if (!replaced) env_texts.push_back(text);
    }
    // The pointers refer into env_texts, so they are taken only once that vector is complete; a
    // later push_back could move the strings and leave them dangling.
    std::vector<char*> env;
    for (std::string& t : env_texts) env.push_back(t.data());
    env.push_back(nullptr);
    std::string filter_arg = "--gtest_filter=" + filter;
    std::string program = self;
    char* argv[] = {program.data(), filter_arg.data(), nullptr};
    pid_t child = 0;
    // posix_spawn returns an error number instead of setting errno, so any nonzero result means
    // that no child was started.
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, env.data()) != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool ran_current_test_in_child(const char* mark) {
    // The child inherits the mark and gets false here, so it runs the test body instead of
    // starting a further child.
    if (std::getenv(mark) != nullptr) return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    EXPECT_EQ(run_tests_in_child(name, {std::string(mark) + "=1"}), 0) << name;
    return true;
}

}  // namespace ost_test
