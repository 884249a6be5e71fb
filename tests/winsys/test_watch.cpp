// A program that never resets its world takes its input from the script file
// WINSYS_SCRIPT names, or from the lines typed on its terminal, and keeps its
// world in WINSYS_WORLD.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/pngimage.h"
#include "support/ptyprogram.h"
#include "support/tempdir.h"

namespace {

// Runs a separate program, found through the OST_WSWATCH macro, and checks its printed lines, its
// pictures and its exit status. Steps reach it as a script file, with popen collecting the output,
// or as lines typed on a pseudo-terminal. Each test hands it a temporary directory as its world,
// so that one run does not see another's state.
const std::string kWatch = OST_WSWATCH;

// Returns what the program wrote to standard output, or an empty string if popen fails. The paths
// stand in single quotes in a shell command, so they must contain none. The script's directory
// lives until the return, by which time pclose has waited for the program to end.
std::string run_with_script(const std::string& script, const std::string& world, const std::string& shots = "") {
    ost_test::TempDir dir;
    const std::string file = dir.write("steps.txt", script);
    const std::string command = "WINSYS_DISPLAY=none WINSYS_SCRIPT='" + file + "' WINSYS_WORLD='" + world + "' " +
                                (shots.empty() ? "" : "WINSYS_SHOTS='" + shots + "' ") + kWatch + " </dev/null";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

TEST(Watch, AScriptFileDrivesTheProgramOnTheVirtualClock) {
    ost_test::TempDir world;
    const std::string out = run_with_script("type \"hi\"\nwait 1000\nclose ostform\n", world.path());
    EXPECT_NE(out.find("text=hi\n"), std::string::npos) << out;
    EXPECT_NE(out.find("world=" + world.path() + "\n"), std::string::npos) << out;
    // The wait step accounts for the whole count: typing and closing add no ticks.
    EXPECT_NE(out.find("ticks=1000\n"), std::string::npos) << out;
}

// The live picture, and one picture named as each snap step says.
TEST(Watch, ShotsKeepTheLivePictureAndNamedCopies) {
    ost_test::TempDir world, shots;
    run_with_script("type \"a\"\nsnap first\nsnap second.png\nclose ostform\n", world.path(), shots.path());
    // A named snap takes no number. "first" gains the .png ending, while "second.png" keeps its
    // name as it is.
    EXPECT_FALSE(std::filesystem::exists(shots.path() + "/shot-0001.png"));
    for (const char* name : {"screen.png", "first.png", "second.png"}) {
        SCOPED_TRACE(name);
        PngImage* image = png_image_read((shots.path() + "/" + name).c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 1024u);
        EXPECT_EQ(image->height, 768u);
        png_image_free(image);
    }
}

TEST(Watch, AMissingFontFamilyEndsTheProgramWithOneLine) {
    ost_test::TempDir dir;
    // This replaces the system's font configuration and lists no font directory, so fontconfig has
    // no family to offer.
    const std::string config = dir.write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    const std::string command = "FONTCONFIG_FILE='" + config + "' WINSYS_WORLD='" + dir.path() + "' " + kWatch +
                                " metrics 2>&1";
    std::string out;
    // If popen fails, -1 stays here and WIFEXITED rejects it, so the test cannot pass without a
    // run.
    int status = -1;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        status = pclose(p);
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(out.find("Liberation Sans"), std::string::npos) << out;
    EXPECT_NE(out.find("fonts-liberation2"), std::string::npos) << out;
    EXPECT_EQ(out.find("height="), std::string::npos) << out;
}

TEST(Watch, LinesTypedOnTheTerminalAreTheScript) {
    ost_test::TempDir world;
    ost_test::PtyProgram program({kWatch}, {"WINSYS_WORLD=" + world.path(), "PATH=/usr/bin:/bin"}, world.path());
    // Typing begins once the program has said it is ready to read.
    ASSERT_TRUE(program.wait_for("ready"));
    program.type("type \"ok\"\n");
    program.type("close ostform\n");
    ASSERT_TRUE(program.wait_for("text=ok"));
    EXPECT_EQ(program.wait_exit(), 0);
}

}  // namespace
