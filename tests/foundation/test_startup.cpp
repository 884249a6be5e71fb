// Fatal start-up errors and their texts.
//
// A fatal error ends the process, so each case runs in a child process
// (a death test) that starts the screen manager as the program would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/msgtable.h"
#include "foundation/oshooks.h"
#include "foundation/setup.h"
#include "foundation/startup.h"
#include "sm_exec.h"
#include "sm_msgs.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"

namespace {

std::string base_dir() {
    const char* base = std::getenv("OST_BASE_DIR");
    return base != nullptr ? base : ".";
}

// Starts the screen manager over a scripted terminal with the environment of
// a case, in the death test's child.
void start_with(const char* variable, const std::string& value) {
    ::setenv("SMBASE", base_dir().c_str(), 1);
    ::setenv("TERM", "xterm", 1);
    ::unsetenv("SMMSGS");
    ::unsetenv("SMVIDEO");
    ::unsetenv("SMKEY");
    if (variable != nullptr) ::setenv(variable, value.c_str(), 1);
    setup_table_reset();
    sm_msg_del(8);
    static ost_test::ScriptTerminal term(25, 80);
    term.install();
    sm_xinitcrt("");
    std::exit(0);
}

}  // namespace

TEST(StartupFatalDeathTest, NoTerminalHookEndsWithCodeTwo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            os_hooks.device = nullptr;
            sm_xinitcrt("");
        },
        ::testing::ExitedWithCode(2), "Neither PI nor character initialization was performed in xmain/iymain");
}

TEST(StartupFatalDeathTest, MissingFilesEndWithTheirMessageAndCodeTwo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ost_test::TempDir dir;
    struct Case {
        const char* what;
        const char* variable;
        std::string file;
        std::string message;  // a regular expression of what the error output shows
    };
    const Case cases[] = {
        // Before the message file is read there is no text for the code: the
        // system's reason is shown with the file's name.
        {"message file", "SMMSGS", dir.file("nomsgs.bin"), "nomsgs.bin: No such file or directory"},
        {"video file", "SMVIDEO", dir.file("novideo.bin"), "Cannot find file \\(.*novideo.bin\\)"},
        {"key file", "SMKEY", dir.file("nokeys.bin"), "Cannot find file \\(.*nokeys.bin\\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(start_with(c.variable, c.file), ::testing::ExitedWithCode(2), c.message);
    }
    // With all files there the start-up succeeds.
    EXPECT_EXIT(start_with(nullptr, ""), ::testing::ExitedWithCode(0), "");
}

TEST(StartupErrorText, EachCodeHasItsMessageOrFallback) {
    struct Case {
        int code;
        const char* name;
        const char* text;  // without the message file loaded
    };
    sm_msg_del(8);
    const Case cases[] = {
        {SE_NO_VARIABLE, "SMMSGS", "SMMSGS: Environment variable missing"},
        {SE_NO_SECTION, "SMXY", "section 'SM' not found"},
        {SE_NO_FILE, "x.bin", nullptr},
        {SE_NO_MEMORY, "SMPATH", "Insufficient memory"},
        {SE_BAD_FORMAT, "m.bin", "m.bin: Bad file format"},
        {SE_VERSION, "f.bin", "f.bin: File version number not current"},
        {SE_NO_LIBRARY, "a.lib", "a.lib: Cannot find library"},
        {0, "x", nullptr},
        {-11, "x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const char* text = startup_error_text(c.code, c.name);
        if (c.text == nullptr)
            EXPECT_EQ(text, nullptr);
        else
            EXPECT_STREQ(text, c.text);
    }
    // A message with text is used, followed by the name.
    ASSERT_EQ(sm_msg_set(32850, "Cannot find file"), 0);
    EXPECT_STREQ(startup_error_text(SE_NO_FILE, "x.bin"), "Cannot find file (x.bin)");
    EXPECT_STREQ(startup_file_error_text(16, SE_NO_FILE), "Cannot find file (SMVIDEO)");
    sm_msg_set(32850, nullptr);
}
