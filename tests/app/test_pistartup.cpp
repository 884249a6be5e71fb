// How ostrun32 chooses between character mode and the presentation layer, in
// a pseudo-terminal: "-gui" (or "/gui") asks for the layer, "-tty" (or "/tty")
// keeps character mode, and without either the initialisation file's key
// "Presentation" of section "Ostrivans Options" decides. The layer runs the
// sample application in windows of the Windows driver, here headless (no
// display): it writes no screen to the terminal, and a script that closes the
// frame and says Yes to the question ends it. Character mode draws the start
// screen in the terminal. The options never reach the start-screen choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ptyprogram.h"
#include "support/tempdir.h"

namespace {

std::string pistart_env_dir(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : ".";
}

const char* const kNotice = "no presentation driver could be started";

struct ChoiceCase {
    const char* what;
    std::vector<std::string> options;  // before the start screen's name
    const char* presentation;          // the initialisation file's key; null for none
    bool windows;                      // runs in the window layer
};

const ChoiceCase kChoiceCases[] = {
    {"nothing asked", {}, nullptr, false},
    {"-gui", {"-gui"}, nullptr, true},
    {"/gui after -ini", {"/gui"}, "Character", true},
    {"the file says WINDOWS", {}, "WINDOWS", true},
    {"the file says Windows, -tty", {"-tty"}, "Windows", false},
    {"the file says Windows, /tty", {"/tty"}, "Windows", false},
    {"the file says Character", {}, "Character", false},
    {"-tty then -gui: the last counts", {"-tty", "-gui"}, nullptr, true},
};

TEST(Ostrun32Presentation, TheCommandLineOrTheFileChoosesCharacterModeOrWindows) {
    const std::string examples = pistart_env_dir("OST_BINARY_DIR") + "/examples";
    if (!std::filesystem::exists(examples + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
    std::stringstream sample;
    sample << std::ifstream(examples + "/sample.ini").rdbuf();
    const std::string section = "[Ostrivans Options]\n";
    ASSERT_NE(sample.str().find(section), std::string::npos);
    for (const ChoiceCase& c : kChoiceCases) {
        SCOPED_TRACE(c.what);
        ost_test::TempDir work;
        std::string ini = sample.str();
        if (c.presentation != nullptr)
            ini.insert(ini.find(section) + section.size(), std::string("Presentation=") + c.presentation + "\n");
        const std::string ini_path = work.write("app.ini", ini);
        // In windows the script closes the frame and answers the question
        // with Enter (its default button, Yes).
        const std::string script = work.write("close.txt", "close ostframe\nkey Return\n");
        std::vector<std::string> args = {pistart_env_dir("OST_BINARY_DIR") + "/app/ostrun32", "-ini", ini_path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("stock");
        const std::vector<std::string> env = {"SMBASE=" + pistart_env_dir("OST_BASE_DIR"), "TERM=xterm", "PATH=/usr/bin:/bin",
                                              "ASAN_OPTIONS=detect_leaks=0", "SMFLIBS=" + examples + "/sample.lib",
                                              "SMPATH=" + examples, "SMINITZEL=sample.zel", "WINSYS_SCRIPT=" + script};
        ost_test::PtyProgram p(args, env, work.path());
        if (c.windows) {
            EXPECT_EQ(p.wait_exit(), 0) << p.output() << p.errors();
            EXPECT_EQ(p.output(), "");
        } else {
            ASSERT_TRUE(p.wait_for("Stock items")) << p.output() << p.errors();
            p.type("\x1b");
            EXPECT_EQ(p.wait_exit(), 0) << p.output() << p.errors();
        }
        EXPECT_EQ(p.errors().find(kNotice), std::string::npos) << p.errors();
        EXPECT_TRUE(p.terminal_restored());
    }
}

}  // namespace
