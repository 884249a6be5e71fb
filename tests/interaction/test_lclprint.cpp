// Local print: the display image written to a file and handed to the print
// command of the set-up, and the shapes of print command that are run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/msgdisplay.h"
#include "foundation/setup.h"
#include "interaction/keysource.h"
#include "interaction/lclprint.h"
#include "screens/msgline.h"
#include "screens/test_display_support.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_keys.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "sm_setup.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

namespace {

using display_test::DisplayTest;
using ost_test::ScreenBuilder;

// Keeps the settings these tests share from leaking between them: the print command, the message
// text and msg_no_display live outside the fixture, so what SetUp changes before a test has to be
// undone or set again around each one.
class LocalPrintTest : public DisplayTest {
protected:
    // The base fixture is set up first, and the flag's old value is read before it is overwritten,
    // since TearDown has nothing else to restore it from.
    void SetUp() override {
        DisplayTest::SetUp();
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        // The one "%s" takes the file's name, so the message is "Output written to " followed by a
        // path. The test without a usable command cuts the path out of exactly this wording.
        sm_msg_set(SM_LPRINT, "Output written to %s");
        msgl_reset();
    }
    // Clears the print command so that the next test starts with none, then undoes SetUp in
    // reverse, the base fixture last.
    void TearDown() override {
        sm_soption(SO_LPRINT, nullptr);
        msg_no_display = previous_no_display_;
        DisplayTest::TearDown();
    }
    // A form with a label and a non-display field, and a bordered window over
    // part of it.
    void show_two_windows() {
        // The form covers rows 0 to 5 and the popup is placed at row 4, column 20, inside it. The
        // label on row 5 is 29 characters long and so runs past column 20, which makes the overlap
        // matter to the image.
        show(ScreenBuilder("form", 6, 30)
                 .label(0, 0, "Orders of the day")
                 .label(2, 1, "Code:")
                 .field("code", 2, 7, 6)
                 .label(3, 1, "Secret:")
                 .field("secret", 3, 9, 8)
                 .attribute(BLANK)
                 .label(5, 0, "Second column of text here...")
                 .build(),
             0, 0);
        // Both fields are filled while the form is the window on top; the popup shown next has no
        // fields with these names. The second text goes into the field marked BLANK, so the image
        // also covers a field whose content is not displayed.
        sm_n_putfield("code", "A17");
        sm_n_putfield("secret", "hidden");
        show(ScreenBuilder("popup", 3, 12).border(WHITE).label(1, 1, "On top").build(), 4, 20);
    }
    int previous_no_display_ = 0;
};

// Takes the bytes over one for one, without converting line ends, so comparing two results is a
// byte-for-byte comparison.
std::string file_text(const std::string& path) {
    const std::vector<uint8_t> bytes = ost_test::read_file(path);
    return {bytes.begin(), bytes.end()};
}

// Works in two stages: sm_getkey makes the image and records the command, then the test runs that
// command and compares the copy it leaves. The temporary file therefore has to outlive the
// sm_getkey call.
TEST_F(LocalPrintTest, TheLpKeyHandsTheDisplayImageToThePrintCommand) {
    ost_test::TempDir dir;
    const std::string out = dir.file("printed.txt");
    sm_soption(SO_LPRINT, ("cp %s " + out).c_str());
    show_two_windows();
    // The flag is 0 only around this call, which puts the message line on the screen before the
    // image is taken, and is back at 1 when the key is handled.
    msg_no_display = 0;
    sm_d_msg_line("Ready for orders", 0);
    msg_no_display = 1;
    sm_flush();
    sm_keyoption(LP, KEY_ROUTING, KEY_PROCESS);
    term_.key(LP);
    // LP is not returned to the caller, so a second key is queued to give sm_getkey something to
    // return.
    term_.type("x");
    EXPECT_EQ(sm_getkey(), 'x');  // the LP key is consumed
    ASSERT_EQ(term_.commands().size(), 1u);
    const std::string command = term_.commands()[0];
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. It also guarantees that the name begins at index 4, which the cutting below relies on.
    ASSERT_EQ(command.rfind("cp '", 0), 0u) << command;
    // The scripted terminal only records the command: run it as a shell would.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // In "cp '/tmp/Osr1' ..." the name starts at 4 and the closing quote is at 13, giving 13 - 4 =
    // 9 characters. This holds for a name without a single quote of its own.
    const std::string temp = command.substr(4, command.find('\'', 4) - 4);
    EXPECT_NE(temp.find("/Osr"), std::string::npos);
    std::remove(temp.c_str());
    EXPECT_EQ(file_text(out), display_test::fixture_text("lclprint_two_windows.txt"));
}

// The print command receives exactly the temporary file's name wherever its
// "%s" stands (bare, or inside the command's own double or single quotes),
// whatever the temporary folder's name holds.
TEST_F(LocalPrintTest, ThePrintCommandGetsTheFileNameWhereverItPutsIt) {
    ost_test::TempDir dir;
    const std::string out = dir.file("printed.txt");
    // The last folder holds an apostrophe, a variable, backquotes and double quotes. Pasted into a
    // command without proper quoting, they would end a quoted part early or be expanded by the
    // shell.
    const char* folders[] = {"plain", "two words", "it's $HOME `x` \"q\""};
    // In the last format "%%s" becomes a plain "%s" for the shell's own printf, so it still has
    // just one conversion for the file name, this time inside a command substitution within double
    // quotes.
    const char* formats[] = {"cp %s ", "cp \"%s\" ", "cp '%s' ", "cp \"$(printf '%%s' \"%s\")\" "};
    const char* previous = std::getenv("TMP");
    // Copied at once, because the text getenv points to may change when setenv is called. After
    // this, the pointer only tells whether TMP was set at all.
    const std::string kept = previous != nullptr ? previous : "";
    show_two_windows();
    msg_no_display = 0;
    sm_d_msg_line("Ready for orders", 0);
    msg_no_display = 1;
    sm_flush();
    sm_keyoption(LP, KEY_ROUTING, KEY_PROCESS);
    for (const char* folder : folders) {
        const std::string tmp = dir.file(folder);
        ASSERT_TRUE(std::filesystem::create_directory(tmp));
        ::setenv("TMP", tmp.c_str(), 1);
        for (const char* format : formats) {
            SCOPED_TRACE(std::string(folder) + ": " + format);
            // Without this, a command that wrote nothing would still find the copy from the round
            // before and pass.
            std::remove(out.c_str());
            sm_soption(SO_LPRINT, (format + out).c_str());
            // The terminal keeps the commands of earlier rounds, twelve in the end, so each round
            // checks that the list grew by one.
            const size_t before = term_.commands().size();
            term_.key(LP);
            term_.type("x");
            EXPECT_EQ(sm_getkey(), 'x');
            ASSERT_EQ(term_.commands().size(), before + 1);
            // The scripted terminal only records the command: run it as a shell would.
            EXPECT_EQ(std::system(term_.commands().back().c_str()), 0) << term_.commands().back();
            EXPECT_EQ(file_text(out), display_test::fixture_text("lclprint_two_windows.txt"));
        }
    }
    if (previous != nullptr) ::setenv("TMP", kept.c_str(), 1);
    else ::unsetenv("TMP");
}

TEST_F(LocalPrintTest, WithoutAUsableCommandTheMessageNamesTheFileWhichStays) {
    // One case has no command, the other a conversion besides "%s". Neither may reach the
    // terminal, which the empty command list confirms.
    const char* const commands[] = {nullptr, "rm -rf %d %s"};
    for (const char* command : commands) {
        SCOPED_TRACE(command != nullptr ? command : "no command");
        sm_soption(SO_LPRINT, command);
        show(ScreenBuilder("form", 3, 20).label(1, 1, "Alone").build(), 0, 0);
        ::testing::internal::CaptureStderr();
        lclprint_screen();
        const std::string shown = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(term_.commands().empty());
        // Finds the path inside the message: in "Output written to /tmp/Osr1" the match is at 22,
        // the last blank before it at 17, so the path starts at 18. It runs to the next blank or
        // newline, or to the end of the text if there is none.
        const size_t at = shown.find("/Osr");
        ASSERT_NE(at, std::string::npos) << shown;
        const size_t start = shown.rfind(' ', at) + 1;
        const std::string temp = shown.substr(start, shown.find_first_of(" \n", at) - start);
        EXPECT_EQ(shown.substr(0, start), "Output written to ");
        const std::string text = file_text(temp);
        // The image opens with a rule of 80 dashes and a newline, hence 81 characters.
        EXPECT_EQ(text.substr(0, 81), std::string(80, '-') + "\n");
        EXPECT_NE(text.find(" Alone"), std::string::npos);
        std::remove(temp.c_str());
    }
}

TEST_F(LocalPrintTest, WhenNoTemporaryFileCanBeMadeNothingIsPrinted) {
    ost_test::TempDir dir;
    // A usable command is set on purpose, so that an empty command list can only come from the
    // missing temporary file.
    sm_soption(SO_LPRINT, ("cp %s " + dir.file("printed.txt")).c_str());
    sm_msg_set(SM_LPRINT_NOFILE, "Cannot open a temporary file for printing");
    show(ScreenBuilder("form", 3, 20).label(1, 1, "Alone").build(), 0, 0);
    const char* previous = std::getenv("TMP");
    const std::string kept = previous != nullptr ? previous : "";
    ::setenv("TMP", dir.file("no such folder").c_str(), 1);
    ::testing::internal::CaptureStderr();
    lclprint_screen();
    const std::string shown = ::testing::internal::GetCapturedStderr();
    if (previous != nullptr) ::setenv("TMP", kept.c_str(), 1);
    else ::unsetenv("TMP");
    EXPECT_NE(shown.find("Cannot open a temporary file for printing"), std::string::npos) << shown;
    EXPECT_TRUE(term_.commands().empty());
}

// When run is false the command text is not compared, and want stays empty.
struct CommandCase {
    const char* what;
    const char* format;
    const char* file;
    bool run;
    const char* want;
};
// A quote inside the name is written as '\'': close the quoted part, add an escaped quote, open it
// again. So /tmp/a b';rm x stays one word and its semicolon does not start a second command.
const CommandCase kCommandCases[] = {
    {"one %s", "lp -d office %s", "/tmp/Osr1a", true, "lp -d office '/tmp/Osr1a'"},
    {"%% stands for a percent sign", "pr %%5 %s", "/tmp/f", true, "pr %5 '/tmp/f'"},
    {"the name is one shell word", "lp %s", "/tmp/a b';rm x", true, "lp '/tmp/a b'\\'';rm x'"},
    {"no conversion", "lp /tmp/fixed", "/tmp/f", false, ""},
    {"two %s", "cp %s %s", "/tmp/f", false, ""},
    {"another conversion", "lp %d %s", "/tmp/f", false, ""},
    {"a width on the conversion", "lp %20s", "/tmp/f", false, ""},
    {"a lone percent sign at the end", "lp %s %", "/tmp/f", false, ""},
};

TEST(LocalPrintCommand, OnlyAFormatWithOneStringConversionIsUsed) {
    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(c.what);
        // A starting text that no case wants, so a call that returns true without writing the
        // command fails the comparison.
        std::string command = "unchanged";
        EXPECT_EQ(lclprint_command(c.format, c.file, &command), c.run);
        if (c.run) {
            EXPECT_EQ(command, c.want);
        }
    }
}

TEST(LocalPrintCommand, ACommandLongerThan255CharactersIsNotUsed) {
    // "lp ", the padding, " " and the quoted name (16 characters).
    std::string command;
    // 3 + 235 + 1 + 16 = 255 characters, the longest command accepted. The limit counts the
    // finished command, as the format itself has only 241.
    const std::string exactly = "lp " + std::string(235, 'o') + " %s";
    ASSERT_TRUE(lclprint_command(exactly.c_str(), "/tmp/abcdefghi", &command));
    EXPECT_EQ(command.size(), 255u);
    // One more padding character makes 256, which is refused.
    const std::string longer = "lp " + std::string(236, 'o') + " %s";
    EXPECT_FALSE(lclprint_command(longer.c_str(), "/tmp/abcdefghi", &command));
}

}  // namespace
