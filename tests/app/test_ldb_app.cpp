// ostrun32 in a pseudo-terminal with a local data block: two screens share the
// field "custno" and the group "terms" through the block "ldb" that start-up
// loads. A value typed on
// the first screen is on the second when it opens, a change there is back on
// the first when it becomes current again, and the second screen's entry
// function already reads the block's value before the fetch.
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

const std::string kF2 = "\x1bOQ";
const std::string kF3 = "\x1bOR";
const std::string kEsc = "\x1b";

// Compiles a screen source with scrc into the directory.
void compile_screen(const ost_test::TempDir& dir, const std::string& name, const std::string& source) {
    const std::string text_path = dir.write(name + ".txt", source);
    const std::string command =
        env_dir("OST_BINARY_DIR") + "/tools/scrc -o " + dir.file(name + ".scr") + " " + text_path;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace

TEST(Ostrun32Ldb, ScreensShareAFieldThroughABlock) {
    ost_test::TempDir dir;
    // The group "terms": two check boxes; F3 shows the group's value.
    const std::string terms =
        "field t1 5 12 3\n  widget check_box\nfield t2 6 12 3\n  widget check_box\ngroup terms t1 t2\n"
        "control PF3 \"^show_terms\"\nzel \"proc show_terms\"\nzel \"  shown = 'T' ## terms\"\n"
        "field shown 7 12 4\n";
    compile_screen(dir, "ldb",
                   "screen 5 40\n"
                   "field custno 1 1 8\n"
                   "field t1 2 1 3\n  widget check_box\nfield t2 3 1 3\n  widget check_box\ngroup terms t1 t2\n");
    compile_screen(dir, "first",
                   "screen 10 60\n"
                   "control PF2 \"&(3,5)second\" \"Open\"\n"
                   "label 1 2 \"First screen\"\n"
                   "field custno 2 12 8\n" +
                       terms);
    compile_screen(dir, "second",
                   "screen 8 50\n"
                   "screen_entry s2_enter\n"
                   "zel \"proc s2_enter\"\n"
                   "zel \"  seen = 'E' ## custno\"\n"
                   "label 1 2 \"Second screen\"\n"
                   "field custno 2 12 8\n"
                   "field seen 4 12 8\n" +
                       terms);
    std::vector<std::string> env = {"SMBASE=" + env_dir("OST_BASE_DIR"), "TERM=xterm", "PATH=/usr/bin:/bin",
                                    "ASAN_OPTIONS=detect_leaks=0", "SMPATH=" + dir.path()};
    ost_test::PtyProgram p({env_dir("OST_BINARY_DIR") + "/app/ostrun32", "first"}, env, dir.path());
    ASSERT_TRUE(p.wait_for("First screen")) << p.output() << p.errors();
    p.type("K100");
    ASSERT_TRUE(p.wait_for("K100"));
    // The second check box of "terms" is chosen.
    p.type("\t\t ");
    p.type(kF3);
    ASSERT_TRUE(p.wait_for("T2")) << p.output();
    p.mark();
    p.type(kF2);
    ASSERT_TRUE(p.wait_for("Second screen")) << p.output();
    EXPECT_TRUE(p.wait_for("EK100")) << p.output();  // the entry function saw the block's value
    EXPECT_TRUE(p.wait_for("K100")) << p.output();
    p.mark();
    p.type(kF3);
    EXPECT_TRUE(p.wait_for("T2")) << p.output();  // the group's selection came through the block
    p.type("K200");
    ASSERT_TRUE(p.wait_for("K200"));
    p.mark();
    p.type(kEsc);
    EXPECT_TRUE(p.wait_for("K200")) << p.output();  // back on the first screen
    // Esc closes the only form; the program runs on without a screen until
    // the close-application key, answered yes, ends it.
    p.type(kEsc);
    p.mark();
    p.type("\x18");  // Ctrl-X, the close-application key
    EXPECT_TRUE(p.wait_for("Exit the application?")) << p.output();
    p.type("\r");
    EXPECT_EQ(p.wait_exit(), 0) << p.output() << p.errors();
    EXPECT_TRUE(p.terminal_restored());
}
