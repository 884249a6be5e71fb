// ostrun32 itself in a pseudo-terminal: the sample application of examples/
// from its start screen to its end, and the start-up errors that end the
// program, each with the terminal left as the program found it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ptyprogram.h"
#include "support/tempdir.h"

namespace {

std::string env_dir(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : ".";
}

using Program = ost_test::PtyProgram;

std::string program_path() { return env_dir("OST_BINARY_DIR") + "/app/ostrun32"; }

std::vector<std::string> base_env(const std::string& base) {
    return {"SMBASE=" + base, "TERM=xterm", "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"};
}

// Keys as an xterm sends them.
const std::string kTab = "\t";
const std::string kF4 = "\x1bOS";
const std::string kEsc = "\x1b";
const std::string kCloseApplication = "\x18";  // Ctrl-X

}  // namespace

TEST(Ostrun32, RunsTheSampleApplication) {
    const std::string examples = env_dir("OST_BINARY_DIR") + "/examples";
    if (!std::filesystem::exists(examples + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    std::vector<std::string> env = base_env(env_dir("OST_BASE_DIR"));
    env.push_back("SMFLIBS=" + examples + "/sample.lib");
    env.push_back("SMPATH=" + examples);
    env.push_back("SMINITZEL=sample.zel");
    Program p({program_path(), "-ini", examples + "/sample.ini", "stock"}, env, work.path());

    // The start screen appears.
    ASSERT_TRUE(p.wait_for("Stock items")) << p.output() << p.errors();
    ASSERT_TRUE(p.wait_for("Item number:"));
    // Typing fills the item field.
    p.type("123");
    EXPECT_TRUE(p.wait_for("123"));
    // A value out of range is refused with the validation message.
    p.type(std::string("\b\b\b") + "0" + kTab);
    EXPECT_TRUE(p.wait_for("out of range")) << p.output();
    p.type(" ");  // acknowledges the message
    // F4 opens the second screen.
    p.type(kF4);
    EXPECT_TRUE(p.wait_for("All stock items")) << p.output();
    // Esc closes the window; the close-application key asks first, and Enter
    // takes the default answer "yes": the program ends.
    p.type(kEsc);
    p.mark();
    p.type(kCloseApplication);
    EXPECT_TRUE(p.wait_for("Exit the application?")) << p.output();
    p.type("\r");
    EXPECT_EQ(p.wait_exit(), 0) << p.output() << p.errors();
    EXPECT_TRUE(p.terminal_restored());
}

// Esc on the only form closes it, and with it the application.
TEST(Ostrun32, EscOnTheStartScreenEndsTheApplication) {
    const std::string examples = env_dir("OST_BINARY_DIR") + "/examples";
    if (!std::filesystem::exists(examples + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    std::vector<std::string> env = base_env(env_dir("OST_BASE_DIR"));
    env.push_back("SMFLIBS=" + examples + "/sample.lib");
    env.push_back("SMPATH=" + examples);
    env.push_back("SMINITZEL=sample.zel");
    Program p({program_path(), "-ini", examples + "/sample.ini", "stock"}, env, work.path());
    ASSERT_TRUE(p.wait_for("Stock items")) << p.output() << p.errors();
    p.type(kEsc);
    EXPECT_EQ(p.wait_exit(), 0) << p.output() << p.errors();
    EXPECT_TRUE(p.terminal_restored());
}

TEST(Ostrun32, StartUpErrorsEndWithCodeTwo) {
    ost_test::TempDir dir;
    struct Case {
        const char* what;
        const char* variable;
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"missing message file", "SMMSGS", "nomsgs.bin", "nomsgs.bin: No such file or directory"},
        {"missing video file", "SMVIDEO", "novideo.bin", "novideo.bin"},
        {"missing key file", "SMKEY", "nokeys.bin", "nokeys.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> env = base_env(env_dir("OST_BASE_DIR"));
        env.push_back(std::string(c.variable) + "=" + dir.file(c.file));
        Program p({program_path(), "start"}, env, dir.path());
        EXPECT_EQ(p.wait_exit(), 2) << p.output();
        EXPECT_NE(p.errors().find(c.message), std::string::npos) << p.errors();
        EXPECT_TRUE(p.terminal_restored());
    }
}

TEST(Ostrun32, AMissingSystemLibraryIsShownThenTheProgramEnds) {
    // A base directory with everything but the system library.
    ost_test::TempDir base;
    const std::string real = env_dir("OST_BASE_DIR");
    for (const char* entry : {"config", "msgfile.bin"})
        std::filesystem::create_symlink(real + "/" + entry, base.file(entry));
    Program p({program_path(), "start"}, base_env(base.path()), base.path());
    EXPECT_TRUE(p.wait_for("ostrun5.lib")) << p.output() << p.errors();
    p.type(" ");  // acknowledges the message
    EXPECT_EQ(p.wait_exit(), 2) << p.output();
    EXPECT_TRUE(p.terminal_restored());
}

// Without the report writer's system library the program says so and runs on.
TEST(Ostrun32, AMissingReportLibraryIsShownAndTheProgramRunsOn) {
    const std::string examples = env_dir("OST_BINARY_DIR") + "/examples";
    if (!std::filesystem::exists(examples + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir base;
    const std::string real = env_dir("OST_BASE_DIR");
    for (const char* entry : {"config", "msgfile.bin", "menus", "ostrun5.lib"})
        std::filesystem::create_symlink(real + "/" + entry, base.file(entry));
    ost_test::TempDir work;
    std::vector<std::string> env = base_env(base.path());
    env.push_back("SMFLIBS=" + examples + "/sample.lib");
    env.push_back("SMPATH=" + examples);
    env.push_back("SMINITZEL=sample.zel");
    Program p({program_path(), "-ini", examples + "/sample.ini", "stock"}, env, work.path());
    ASSERT_TRUE(p.wait_for("(ostrw5.lib)")) << p.output() << p.errors();
    p.type(" ");  // acknowledges the message
    ASSERT_TRUE(p.wait_for("Stock items")) << p.output() << p.errors();
    p.type(kEsc);
    EXPECT_EQ(p.wait_exit(), 0) << p.output() << p.errors();
    EXPECT_TRUE(p.terminal_restored());
}
