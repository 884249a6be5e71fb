// ostrun32 itself in a pseudo-terminal: the sample application of examples/
// from its start screen to its end, read as a terminal shows it (colours
// included: no visible character in its background's colour), and the
// start-up errors that end the program, each with the terminal left as the
// program found it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ptyprogram.h"
#include "support/samplesession.h"
#include "support/tempdir.h"
#include "support/vtscreen.h"

namespace {

std::string run_env_dir(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : ".";
}

using Program = ost_test::PtyProgram;

std::string program_path() { return run_env_dir("OST_BINARY_DIR") + "/app/ostrun32"; }

std::vector<std::string> base_env(const std::string& base) {
    return {"SMBASE=" + base, "TERM=xterm", "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"};
}

// Keys as an xterm sends them.
const std::string kTab = "\t";
const std::string kShiftTab = "\x1b[Z";
const std::string kKeyF2 = "\x1bOQ";
const std::string kKeyF3 = "\x1bOR";
const std::string kF4 = "\x1bOS";
const std::string kF5 = "\x1b[15~";
const std::string kF6 = "\x1b[17~";
const std::string kF10 = "\x1b[21~";
const std::string kShiftF10 = "\x1b[21;2~";
const std::string kAltO = "\x1bo";
const std::string kAltS = "\x1bs";
const std::string kCtrlUp = "\x1b[1;5A";
const std::string kRight = "\x1bOC";
const std::string kLeft = "\x1bOD";
const std::string kDown = "\x1bOB";
const std::string kUp = "\x1bOA";
const std::string kPageUp = "\x1b[5~";
const std::string kPageDown = "\x1b[6~";
const std::string kHome = "\x1bOH";
const std::string kKeyEsc = "\x1b";
const std::string kCloseApplication = "\x18";  // Ctrl-X
const std::string kF7 = "\x1b[18~";
const std::string kCtrlF10 = "\x1b[21;5~";
// The Stock menu's "View the report" (Save, Find, List all items, Orders, then it).
const std::string kViewItem = kF10 + kRight + "\r" + kDown + kDown + kDown + kDown + "\r";

constexpr int kLines = 25;
constexpr int kColumns = 80;

using ost_test::SampleSession;


// From the start screen: F7 opens the orders screen and F3 selects customer 1
// (Ann Lee) with her orders.
::testing::AssertionResult orders_of_customer_1(SampleSession& s) {
    const std::string kF7 = "\x1b[18~";
    if (!s.wait_shows("An item number from 1 to 9999")) return ::testing::AssertionFailure() << s.program().errors();
    if (!s.type_until(kF7, "Customer orders")) return ::testing::AssertionFailure() << s.screen().text();
    s.type_and_settle("1");
    if (!s.type_until(kKeyF3, "Ann Lee")) return ::testing::AssertionFailure() << s.screen().text();
    // The name is shown before the grid's rows are fetched: wait for the
    // first order's line too.
    if (!s.wait_shows("x101 ")) return ::testing::AssertionFailure() << s.screen().text();
    return ::testing::AssertionSuccess();
}

// The quantity of the order line that the display row shows: the grid's
// third column (columns 16 to 23 of the orders screen, which stands at the
// display's left edge), without its trailing blanks.
std::string quantity_on(const std::string& row) {
    constexpr size_t kQuantityColumn = 16;
    constexpr size_t kQuantityLength = 8;
    std::string cell = row.size() > kQuantityColumn ? row.substr(kQuantityColumn, kQuantityLength) : "";
    cell.erase(cell.find_last_not_of(' ') + 1);
    return cell;
}

// From the start screen: Ctrl-X and Enter end the program, which exits with 0.
::testing::AssertionResult end_from_stock(SampleSession& s) {
    s.program().type(kCloseApplication);
    if (!s.wait_shows("Exit the application?")) return ::testing::AssertionFailure() << s.screen().text();
    s.program().type("\r");
    if (const int status = s.program().wait_exit(); status != 0)
        return ::testing::AssertionFailure() << "exit status " << status << ": " << s.program().errors();
    return ::testing::AssertionSuccess();
}

// From the orders screen with nothing left to save: Esc back to the start
// screen, then the program ended from there.
::testing::AssertionResult end_from_orders(SampleSession& s) {
    if (!s.type_until(kKeyEsc, "Stock items")) return ::testing::AssertionFailure() << s.screen().text();
    return end_from_stock(s);
}

// What the SQL query prints when it is run on the sample's database in the
// work folder (one row a line, columns separated by tabs).
std::string sample_query(const ost_test::TempDir& work, const std::string& sql) {
    return SampleSession::database_answer(work.path(), sql);
}
}  // namespace

TEST(Ostrun32, RunsTheSampleApplication) {
    const std::string examples = run_env_dir("OST_BINARY_DIR") + "/examples";
    if (!std::filesystem::exists(examples + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    std::vector<std::string> env = base_env(run_env_dir("OST_BASE_DIR"));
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
    p.type(kKeyEsc);
    p.mark();
    p.type(kCloseApplication);
    EXPECT_TRUE(p.wait_for("Exit the application?")) << p.output();
    p.type("\r");
    EXPECT_EQ(p.wait_exit(), 0) << p.output() << p.errors();
    EXPECT_TRUE(p.terminal_restored());
}

// The terminal's mouse: reporting goes on at start; a click on a field of the
// sample moves the cursor to the clicked character; reporting is off again
// however the program ends.
TEST(Ostrun32, AClickOnAFieldMovesTheCursorThere) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    const std::string kMouseOn = "\x1b[?1006h";
    const std::string kMouseOff = "\x1b[?1006l";
    struct EndCase {
        const char* what;
        bool killed;
    };
    for (const EndCase c : {EndCase{"Esc", false}, EndCase{"SIGTERM", true}}) {
        SCOPED_TRACE(c.what);
        ost_test::TempDir work;
        SampleSession s(work.path());
        const auto& screen = s.screen();
        ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().output() << s.program().errors();
        EXPECT_NE(s.program().output().find(kMouseOn), std::string::npos);
        EXPECT_TRUE(s.type_until("7" + kTab + "Bolts" + kTab, "How many are in stock")) << screen.text();
        // Button 1 down and up on the third character of the description
        // (display line 7, column 19 as the terminal counts, from 1).
        s.type_and_settle("\x1b[<0;19;7M\x1b[<0;19;7m");
        EXPECT_TRUE(s.type_until("X", "BoXlts")) << screen.text();
        if (c.killed) {
            s.program().signal(SIGTERM);
            EXPECT_EQ(s.program().wait_exit(), 128 + SIGTERM);
        } else {
            // The typed values are not saved: Esc asks, Yes leaves.
            EXPECT_TRUE(s.type_until(kKeyEsc, "Leave without saving the typed values?")) << screen.text();
            s.program().type(kTab + "\r");
            EXPECT_EQ(s.program().wait_exit(), 0);
        }
        const std::string& out = s.program().output();
        EXPECT_GT(out.rfind(kMouseOff), out.rfind(kMouseOn)) << c.what;
        EXPECT_TRUE(s.program().terminal_restored());
    }
}

// Esc on the only form closes it, and with it the application.
TEST(Ostrun32, EscOnTheStartScreenEndsTheApplication) {
    const std::string examples = run_env_dir("OST_BINARY_DIR") + "/examples";
    if (!std::filesystem::exists(examples + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    std::vector<std::string> env = base_env(run_env_dir("OST_BASE_DIR"));
    env.push_back("SMFLIBS=" + examples + "/sample.lib");
    env.push_back("SMPATH=" + examples);
    env.push_back("SMINITZEL=sample.zel");
    Program p({program_path(), "-ini", examples + "/sample.ini", "stock"}, env, work.path());
    ASSERT_TRUE(p.wait_for("Stock items")) << p.output() << p.errors();
    p.type(kKeyEsc);
    EXPECT_EQ(p.wait_exit(), 0) << p.output() << p.errors();
    EXPECT_TRUE(p.terminal_restored());
    // The cursor takes the terminal's default shape again, after the last
    // shape the runtime chose.
    const std::string& out = p.output();
    const size_t reset = out.rfind("\x1b[0 q");
    ASSERT_NE(reset, std::string::npos);
    for (const char* shape : {"\x1b[5 q", "\x1b[2 q"}) {
        const size_t at = out.rfind(shape);
        if (at != std::string::npos) {
            EXPECT_GT(reset, at) << shape + 1;
        }
    }
}

// Without a start screen on the command line (nor in the initialisation
// file) the program prints its usage line, not the name of a screen it
// looked for by itself.
TEST(Ostrun32, NoStartScreenPrintsTheUsageLine) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    const std::string examples = run_env_dir("OST_BINARY_DIR") + "/examples";
    ost_test::TempDir work;
    std::vector<std::string> env = base_env(run_env_dir("OST_BASE_DIR"));
    env.push_back("SMPATH=" + examples);
    Program p({program_path(), "-ini", examples + "/sample.ini"}, env, work.path());
    EXPECT_EQ(p.wait_exit(), 2) << p.output();
    EXPECT_NE(p.errors().find("usage: ostrun32"), std::string::npos) << p.errors();
    EXPECT_EQ(p.errors().find("rrs_start_screen"), std::string::npos) << p.errors();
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
        std::vector<std::string> env = base_env(run_env_dir("OST_BASE_DIR"));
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
    const std::string real = run_env_dir("OST_BASE_DIR");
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
    const std::string examples = run_env_dir("OST_BINARY_DIR") + "/examples";
    if (!std::filesystem::exists(examples + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir base;
    const std::string real = run_env_dir("OST_BASE_DIR");
    for (const char* entry : {"config", "msgfile.bin", "menus", "ostrun5.lib"})
        std::filesystem::create_symlink(real + "/" + entry, base.file(entry));
    ost_test::TempDir work;
    std::vector<std::string> env = base_env(base.path());
    env.push_back("SMFLIBS=" + examples + "/sample.lib");
    env.push_back("SMPATH=" + examples);
    env.push_back("SMINITZEL=sample.zel");
    Program p({program_path(), "-ini", examples + "/sample.ini", "stock"}, env, work.path());
    // Named as missing, not as a failed read.
    ASSERT_TRUE(p.wait_for("Cannot find file (ostrw5.lib)")) << p.output() << p.errors();
    p.type(" ");  // acknowledges the message
    ASSERT_TRUE(p.wait_for("Stock items")) << p.output() << p.errors();
    p.type(kKeyEsc);
    EXPECT_EQ(p.wait_exit(), 0) << p.output() << p.errors();
    EXPECT_TRUE(p.terminal_restored());
}

// A colour file that cannot be read leaves the colour and font tables empty:
// nothing is said and the program runs on.
TEST(Ostrun32, ADamagedColourFileIsDoneWithoutAndTheProgramRunsOn) {
    const std::string examples = run_env_dir("OST_BINARY_DIR") + "/examples";
    if (!std::filesystem::exists(examples + "/sample.lib")) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    const std::string damaged = work.write("damaged.bin", "this is no file of the runtime's, only text\n");
    std::vector<std::string> env = base_env(run_env_dir("OST_BASE_DIR"));
    env.push_back("SMFLIBS=" + examples + "/sample.lib");
    env.push_back("SMPATH=" + examples);
    env.push_back("SMINITZEL=sample.zel");
    env.push_back("SMCOLMAP=" + damaged);
    Program p({program_path(), "-ini", examples + "/sample.ini", "stock"}, env, work.path());
    ASSERT_TRUE(p.wait_for("Stock items")) << p.output() << p.errors();
    p.type(kKeyEsc);
    EXPECT_EQ(p.wait_exit(), 0) << p.output() << p.errors();
    EXPECT_EQ(p.errors(), "");
    EXPECT_TRUE(p.terminal_restored());
}

// The terminal emulator of the tests reads colours as a terminal does.
TEST(VtScreen, TellsReadableCellsFromUnreadableOnes) {
    struct Case {
        const char* what;
        const char* bytes;
        size_t unreadable;
    };
    const Case cases[] = {
        {"white on black", "\x1b[37m\x1b[40mText", 0},
        {"black on black", "\x1b[30m\x1b[40mText", 4},
        {"the default colours", "\x1b[0mText", 0},
        {"black on the default background", "\x1b[30mAb", 2},
        {"bold black is grey", "\x1b[1m\x1b[30m\x1b[40mAb", 0},
        {"reverse of white on white", "\x1b[7m\x1b[37m\x1b[47mAb", 2},
        {"blanks never count", "\x1b[30m\x1b[40m   ", 0},
        {"a sequence cut in two", "\x1b[3", 0},
        {"placed, then erased", "\x1b[30m\x1b[40m\x1b[2;5HAb\x1b[2;5H\x1b[K", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ost_test::VtScreen screen(4, 20);
        screen.feed(c.bytes);
        EXPECT_EQ(screen.unreadable().size(), c.unreadable) << screen.text();
    }
    ost_test::VtScreen screen(4, 20);
    screen.feed("\x1b[3");
    screen.feed("1mR\x1b[3;2Hx\a");
    EXPECT_EQ(screen.cell(0, 0).fg, 1);
    EXPECT_EQ(screen.row(2), " x");
    EXPECT_EQ(screen.bells(), 1);
}

// The sample as a user meets it: every screen of the session can be read;
// F2 saves, F4 lists, keys it does not use change nothing, F10 and Alt with
// an item's letter open the menu bar, an accelerator runs its menu item, F2
// validates before it stores, and the exit question shows which button has
// the focus.
TEST(Ostrun32, SampleSessionIsReadableAndDoesWhatItsKeysSay) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();

    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().output() << s.program().errors();
    EXPECT_TRUE(s.wait_shows("Stock items"));
    EXPECT_TRUE(s.wait_shows("F10 menu")) << screen.text();  // the key line names the menu key
    EXPECT_EQ(s.unreadable("start screen"), "");

    // Typed values, and F2 stores them.
    EXPECT_TRUE(s.type_until("7" + kTab + "Bolts" + kTab + "120", "120")) << screen.text();
    EXPECT_EQ(s.unreadable("typed values"), "");
    EXPECT_TRUE(s.type_until(kKeyF2, "Saved item 7.")) << screen.text();

    // F4 lists the item.
    ASSERT_TRUE(s.type_until(kF4, "All stock items")) << screen.text();
    EXPECT_TRUE(s.wait_shows("120"));
    const std::string listed = s.row_with("Bolts");
    EXPECT_NE(listed.find("7"), std::string::npos) << screen.text();
    EXPECT_NE(listed.find("120"), std::string::npos) << screen.text();
    EXPECT_EQ(s.unreadable("list window"), "");
    EXPECT_TRUE(s.type_until(kKeyEsc, "Saved item 7.")) << screen.text();
    EXPECT_TRUE(s.wait_gone("All stock items")) << screen.text();
    s.settle();

    // Alt-o and Ctrl-Up are no keys of the sample: they change nothing. Alt-o
    // selects no menu item and no field, so it rings the bell once; Ctrl-Up
    // has no control string, so it is ignored as any key the sample does not
    // bind. Neither is read as Esc and typing.
    struct UnusedKey {
        const std::string& keys;
        int bells;
    };
    for (const UnusedKey& k : {UnusedKey{kAltO, 1}, UnusedKey{kCtrlUp, 0}}) {
        SCOPED_TRACE(k.keys.substr(1));
        const std::string before = screen.text();
        const int bells = screen.bells();
        s.type_and_settle(k.keys);
        EXPECT_EQ(screen.bells(), bells + k.bells);
        EXPECT_EQ(screen.text(), before);
        EXPECT_FALSE(s.program().read_some(0) == false) << "the program ended";
    }

    // F10 opens the menu bar; the arrows move in it, Esc closes it.
    ASSERT_TRUE(s.type_until(kF10, "System menu")) << screen.text();
    EXPECT_EQ(s.unreadable("menu bar opened"), "");
    // The bar starts on its system item; each arrow shows its item's status text.
    EXPECT_TRUE(s.type_until(kRight, "Work on the stock items")) << screen.text();
    EXPECT_TRUE(s.type_until(kRight, "Close the application")) << screen.text();
    EXPECT_TRUE(s.type_until(kLeft, "Work on the stock items")) << screen.text();
    EXPECT_TRUE(s.type_until(kDown, "List all items")) << screen.text();
    EXPECT_EQ(s.unreadable("menu opened"), "");
    s.type_and_settle(kKeyEsc);
    EXPECT_TRUE(s.type_until(kKeyEsc, "Stock items"));
    EXPECT_TRUE(s.wait_gone("List all items")) << screen.text();
    // Left, the bar rests on its line and the status line is the field's again.
    EXPECT_TRUE(s.wait_gone("Work on the stock items")) << screen.text();
    EXPECT_EQ(screen.row(0).rfind("==  Stock  Leave", 0), 0u) << screen.text();
    // Alt-s, the first letter of "Stock", opens the bar on that item.
    ASSERT_TRUE(s.type_until(kAltS, "List all items")) << screen.text();
    s.type_and_settle(kKeyEsc);
    EXPECT_TRUE(s.type_until(kKeyEsc, "Stock items"));
    EXPECT_TRUE(s.wait_gone("Work on the stock items")) << screen.text();

    // Shift-F10 opens the pop-up menu at the cursor; Esc closes it.
    ASSERT_TRUE(s.type_until(kShiftF10, "Stock  -->")) << screen.text();
    EXPECT_EQ(s.unreadable("pop-up menu"), "");
    s.type_and_settle(kKeyEsc);
    EXPECT_TRUE(s.wait_gone("Stock  -->")) << screen.text();

    // F5, the accelerator of the menu item "Clear", runs it.
    EXPECT_TRUE(s.type_until(kF5, "Cleared.")) << screen.text();
    EXPECT_EQ(s.row_with("Item number:"), "  Item number:");

    // An error message (Home: back to the item number), and the message box a
    // wrong key brings over it.
    EXPECT_TRUE(s.type_until(kHome + "0" + kTab, "out of range")) << screen.text();
    EXPECT_EQ(s.unreadable("error message"), "");
    EXPECT_TRUE(s.type_until(kTab, "acknowledgement key")) << screen.text();
    EXPECT_EQ(s.unreadable("message box"), "");
    EXPECT_TRUE(s.type_until(" ", "An item number from 1 to 9999")) << screen.text();
    EXPECT_TRUE(s.wait_gone("acknowledgement key")) << screen.text();

    // A quantity out of range: its message, and F2 shows it again and stores
    // nothing.
    EXPECT_TRUE(s.type_until(kF5, "Cleared.")) << screen.text();
    EXPECT_TRUE(s.type_until(kHome + "7" + kTab + "Bolts" + kTab + "999990", "out of range")) << screen.text();
    EXPECT_TRUE(s.type_until(" ", "How many are in stock")) << screen.text();
    EXPECT_TRUE(s.type_until(kKeyF2, "out of range")) << screen.text();
    EXPECT_FALSE(screen.shows("Saved item")) << screen.text();
    EXPECT_TRUE(s.type_until(" ", "How many are in stock")) << screen.text();
    ASSERT_TRUE(s.type_until(kF4, "All stock items")) << screen.text();
    EXPECT_TRUE(s.wait_shows("120"));
    EXPECT_FALSE(screen.shows("999990") && s.row_with("999990").find("Bolts") != std::string::npos) << screen.text();
    EXPECT_TRUE(s.type_until(kKeyEsc, "Stock items"));
    EXPECT_TRUE(s.wait_gone("All stock items")) << screen.text();
    s.settle();

    // The exit question: the button with the focus blinks, the other does not.
    ASSERT_TRUE(s.type_until(kCloseApplication, "Exit the application?")) << screen.text();
    EXPECT_EQ(s.unreadable("exit question"), "");
    auto focus_on_yes = [&] {
        const auto* yes = s.cell_of("Yes");
        const auto* no = s.cell_of("No");
        EXPECT_NE(yes, nullptr);
        EXPECT_NE(no, nullptr);
        if (yes == nullptr || no == nullptr) return -1;
        EXPECT_NE(yes->blink, no->blink) << "the buttons look alike";
        return yes->blink ? 1 : 0;
    };
    EXPECT_EQ(focus_on_yes(), 1);
    s.type_and_settle(kTab);
    EXPECT_EQ(focus_on_yes(), 0);
    s.type_and_settle(kTab);
    EXPECT_EQ(focus_on_yes(), 1);
    s.program().type("\r");
    EXPECT_EQ(s.program().wait_exit(), 0) << s.program().errors();
    EXPECT_TRUE(s.program().terminal_restored());
}

// F3 after F4 and F4 after F3: each statement's rows are fetched with its own
// columns.
TEST(Ostrun32, SampleFindAndListShowTheRightColumnsInAnyOrder) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until("7" + kTab + "Bolts" + kTab + "120" + kKeyF2, "Saved item 7.")) << screen.text();
    auto find = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(s.type_until(kF5, "Cleared.")) << screen.text();
        EXPECT_TRUE(s.type_until(kHome + "7" + kKeyF3, "Found item 7.")) << screen.text();
        EXPECT_EQ(s.row_with("Item number:"), "  Item number:  7");
        EXPECT_EQ(s.row_with("Description:"), "  Description:  Bolts");
        EXPECT_EQ(s.row_with("Quantity:"), "  Quantity:     120");
    };
    auto list = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(s.type_until(kF4, "All stock items")) << screen.text();
        EXPECT_TRUE(s.wait_shows("Bolts"));
        EXPECT_NE(s.row_with("Bolts").find("7  Bolts  120"), std::string::npos) << screen.text();
        EXPECT_TRUE(s.type_until(kKeyEsc, "Stock items"));
        EXPECT_TRUE(s.wait_gone("All stock items"));
        s.settle();
    };
    find("F3 first");
    list("then F4");
    find("then F3");
    list("then F4 again");
}

// The list window is a scrolling array: with 30 items stored it shows 8 at a
// time, and the page keys (by 7 lines) and the line keys (the arrows at its
// ends) bring every item into view, the last page and the first again.
TEST(Ostrun32, SampleListScrollsThroughEveryItem) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    constexpr int kItems = 30;
    auto described = [](int n) { return "Part " + std::to_string(n) + " "; };
    for (int n = 1; n <= kItems; ++n) {
        ASSERT_TRUE(s.type_until(kF5, "Cleared.")) << screen.text();
        const std::string saved = "Saved item " + std::to_string(n) + ".";
        ASSERT_TRUE(s.type_until(kHome + std::to_string(n) + kTab + described(n) + kTab + std::to_string(n * 10) + kKeyF2,
                                 saved))
            << screen.text();
    }
    ASSERT_TRUE(s.type_until(kF4, "All stock items")) << screen.text();
    ASSERT_TRUE(s.wait_shows("Part 8 ")) << screen.text();
    std::vector<bool> seen(kItems + 1, false);
    auto note_shown = [&] {
        for (int n = 1; n <= kItems; ++n) {
            const std::string row = s.row_with(described(n));
            if (!row.empty() && row.find(std::to_string(n) + "  " + described(n) + " " + std::to_string(n * 10)) !=
                                    std::string::npos)
                seen[static_cast<size_t>(n)] = true;
        }
    };
    note_shown();
    EXPECT_FALSE(screen.shows("Part 9 ")) << screen.text();   // 8 lines at a time
    // PgDn pages forward by 7 lines, up to the last page.
    for (const char* first : {"Part 8 ", "Part 15 ", "Part 22 "}) {
        s.type_and_settle(kPageDown);
        EXPECT_TRUE(s.wait_shows(first)) << screen.text();
        note_shown();
    }
    s.type_and_settle(kPageDown);
    EXPECT_TRUE(s.wait_shows("Part 30 ")) << screen.text();
    EXPECT_FALSE(screen.shows("Part 22 ")) << screen.text();
    note_shown();
    for (int n = 1; n <= kItems; ++n) EXPECT_TRUE(seen[static_cast<size_t>(n)]) << "item " << n << " never shown";
    EXPECT_EQ(s.unreadable("list at its end"), "");
    // PgUp pages back to the first page; the cursor, which stays on its item
    // while it shows, is on the last line by then.
    for (int k = 0; k < 4; ++k) s.type_and_settle(kPageUp);
    EXPECT_TRUE(s.wait_shows("Part 1 ")) << screen.text();
    EXPECT_FALSE(screen.shows("Part 9 ")) << screen.text();
    // The down arrow on the last line scrolls by one line; the up arrow on the
    // first line scrolls back.
    s.type_and_settle(kDown);
    EXPECT_TRUE(s.wait_shows("Part 9 ")) << screen.text();
    EXPECT_FALSE(screen.shows("Part 1 ")) << screen.text();
    for (int k = 0; k < 8; ++k) s.type_and_settle(kUp);
    EXPECT_TRUE(s.wait_shows("Part 1 ")) << screen.text();
    EXPECT_FALSE(screen.shows("Part 9 ")) << screen.text();
    EXPECT_TRUE(s.type_until(kKeyEsc, "Stock items"));
    EXPECT_TRUE(s.wait_gone("All stock items")) << screen.text();
}

// F6 runs the stock report through the Zel statement runreport into the text
// file stockrep.txt of the current directory: the items in order of their
// description, a footer with the total quantity after the items of each first
// letter, and pages of 16 lines with the page number in their header and
// footer. The start screen keeps its own values.
TEST(Ostrun32, SampleReportKeyWritesTheStockReport) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    const struct {
        const char* item;
        const char* descr;
        const char* qty;
    } items[] = {
        {"7", "Bolts", "120"},  {"12", "Nails", "900"}, {"3", "Brackets", "15"},
        {"9", "Screws", "300"}, {"5", "Nuts", "40"},    {"2", "Washers", "75"},
    };
    for (const auto& i : items) {
        ASSERT_TRUE(s.type_until(kF5, "Cleared.")) << screen.text();
        ASSERT_TRUE(s.type_until(kHome + i.item + kTab + i.descr + kTab + i.qty + kKeyF2,
                                 std::string("Saved item ") + i.item + "."))
            << screen.text();
    }
    ASSERT_TRUE(s.type_until(kF6, "The report is in stockrep.txt.")) << screen.text();
    EXPECT_EQ(s.row_with("Description:"), "  Description:  Washers");
    EXPECT_EQ(s.unreadable("after the report"), "");
    const std::vector<uint8_t> report = ost_test::read_file(work.path() + "/stockrep.txt");
    const std::string golden = run_env_dir("OST_SOURCE_DIR") + "/tests/fixtures/app/stockrep.txt";
    const std::vector<uint8_t> want = ost_test::read_file(golden);
    EXPECT_EQ(std::string(report.begin(), report.end()), std::string(want.begin(), want.end())) << golden;
}

namespace {

// A copy of the sample's module, in the folder "zel" of the work folder, whose
// report procedure runs the report with other options; the folder's path, or
// an empty text when the module could not be written.
std::string sample_zel_with_report(const std::string& work, const std::string& options) {
    const std::vector<uint8_t> zel = ost_test::read_file(run_env_dir("OST_BINARY_DIR") + "/examples/sample.zel");
    std::string text(zel.begin(), zel.end());
    const std::string from = "driver=text output=stockrep.txt";
    const size_t at = text.find(from);
    if (at == std::string::npos) return "";
    text.replace(at, from.size(), options);
    const std::string zel_dir = work + "/zel";
    std::filesystem::create_directory(zel_dir);
    std::FILE* out = std::fopen((zel_dir + "/sample.zel").c_str(), "wb");
    if (out == nullptr) return "";
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return zel_dir;
}

}  // namespace

// The runtime finds the PDF output library it loads by name beside it: the
// sample's report procedure, changed to the PDF driver, writes a PDF file.
TEST(Ostrun32, AReportRunsToThePdfDriver) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    if (!std::filesystem::exists(run_env_dir("OST_BINARY_DIR") + "/lib/libVelPDF32.so"))
        GTEST_SKIP() << "the PDF output library is not built";
    ost_test::TempDir work;
    const std::string zel_dir = sample_zel_with_report(work.path(), "driver=pdf output=stockrep.pdf");
    ASSERT_FALSE(zel_dir.empty());

    SampleSession s(work.path(), zel_dir);
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until(kHome + std::string("12") + kTab + "Nails" + kTab + "900" + kKeyF2, "Saved item 12."))
        << screen.text();
    ASSERT_TRUE(s.type_until(kF6, "The report is in stockrep.txt.")) << screen.text();
    const std::vector<uint8_t> pdf = ost_test::read_file(work.path() + "/stockrep.pdf");
    ASSERT_GT(pdf.size(), 5u);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
}

// The sample's orders screen, kept by the transaction manager: F7 opens it and
// its transaction starts; the system menu's Transaction menu (Ctrl-F10
// switches to the system bar, F10 opens it) runs SELECT, and a typed change
// is written by F2 (SAVE) and is in the database afterwards. After VIEW (F4)
// the menu's Save item is inactive. The terminal is restored at the end.
TEST(Ostrun32, SampleOrdersScreenRunsTheTransactionCommands) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().output() << s.program().errors();

    ASSERT_TRUE(s.type_until(kF7, "Customer orders")) << screen.text();
    EXPECT_EQ(s.unreadable("orders screen"), "");
    // SELECT from the system menu's Transaction menu.
    s.type_and_settle("1");
    s.type_and_settle(kCtrlF10);
    ASSERT_TRUE(s.type_until(kF10, "Transaction")) << screen.text();
    ASSERT_TRUE(s.type_until(kRight + kRight + kRight, "Commands of the screen's transaction")) << screen.text();
    ASSERT_TRUE(s.type_until(kDown, "Continue")) << screen.text();
    EXPECT_EQ(s.unreadable("transaction menu"), "");
    ASSERT_TRUE(s.type_until("\r", "Ann Lee")) << screen.text();
    // The rows arrive as the terminal's output does: each is waited for.
    EXPECT_TRUE(s.wait_shows("101")) << screen.text();
    EXPECT_TRUE(s.wait_shows("102")) << screen.text();
    EXPECT_NE(s.row_with("102").find("8"), std::string::npos) << screen.text();
    EXPECT_EQ(s.unreadable("selected"), "");
    s.type_and_settle(kCtrlF10);  // back to the sample's bar

    // The customer's name changed (Tab enters it, typing replaces it) and
    // saved with F2.
    s.type_and_settle(kTab + "Zed");
    EXPECT_TRUE(s.wait_shows("Name: Zed")) << screen.text();
    EXPECT_FALSE(screen.shows("Ann Lee")) << screen.text();
    s.type_and_settle(kKeyF2);

    // VIEW, then the Transaction menu shows Save inactive.
    ASSERT_TRUE(s.type_until(kF4, "Name: Zed")) << screen.text();
    s.type_and_settle(kCtrlF10);
    ASSERT_TRUE(s.type_until(kF10, "Transaction")) << screen.text();
    ASSERT_TRUE(s.type_until(kRight + kRight + kRight, "Commands of the screen's transaction")) << screen.text();
    ASSERT_TRUE(s.type_until(kDown, "Continue")) << screen.text();
    // Save looks unlike Clear, an active item that does not have the
    // highlight either.
    EXPECT_TRUE(s.wait_shows("Save")) << screen.text();
    EXPECT_TRUE(s.wait_shows("Clear")) << screen.text();
    const auto* save = s.cell_of("Save");
    const auto* clear = s.cell_of("Clear");
    ASSERT_NE(save, nullptr);
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(save->fg != clear->fg || save->bg != clear->bg || save->bold != clear->bold)
        << "Save looks active:\n" << screen.text();
    s.type_and_settle(kKeyEsc);
    s.type_and_settle(kKeyEsc);
    s.type_and_settle(kCtrlF10);

    // Esc closes the orders window, Ctrl-X and Enter end the program.
    EXPECT_TRUE(end_from_orders(s));
    EXPECT_TRUE(s.program().terminal_restored());

    // The change is in the database.
    EXPECT_EQ(sample_query(work, "SELECT name FROM customers WHERE cust_id = 1"), "Zed\n");
}

// Tab on the orders screen moves along an order's line, from its number to
// its item and quantity and then to the next order's number, as the fields
// stand on the screen; each field's status text shows where the cursor is.
TEST(Ostrun32, SampleOrdersTabMovesAlongTheLine) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(orders_of_customer_1(s));
    ASSERT_TRUE(s.type_until(kTab + kTab, "The order's number")) << screen.text();
    const char* const kStatusAfterTab[] = {"The stock item ordered", "How many are ordered", "The order's number"};
    for (const char* status : kStatusAfterTab) {
        SCOPED_TRACE(status);
        s.type_and_settle(kTab);
        EXPECT_TRUE(s.wait_shows(status)) << screen.text();
    }
    // Back on the quantity of order 101: a digit typed goes there, in place
    // of the quantity.
    s.type_and_settle(kShiftTab + "3");
    EXPECT_EQ(quantity_on(s.row_with("101")), "3") << screen.text();
}

// The orders grid ends with its last column: on an order's line the
// quantity's cell (columns 16 to 23) is followed by the scroll bar's cell at
// the grid's right edge and nothing else, and Tab into the quantity leaves
// the grid where it stands (no sideways scrolling).
TEST(Ostrun32, SampleOrdersGridEndsWithItsLastColumn) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(orders_of_customer_1(s));
    const std::string before = s.row_with("101");
    EXPECT_EQ(quantity_on(before), "5") << screen.text();
    EXPECT_EQ(before.find_last_not_of(' '), 24u) << screen.text();
    ASSERT_TRUE(s.type_until(kTab + kTab + kTab + kTab, "How many are ordered")) << screen.text();
    EXPECT_EQ(s.row_with("101"), before) << screen.text();
    EXPECT_TRUE(end_from_orders(s));
}

// A customer with more orders than the orders screen's 8 lines: the arrow
// keys and PgDn scroll the lines to every order, and a change on the last
// one is saved.
TEST(Ostrun32, SampleOrdersScrollToEveryOrderOfTheCustomer) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    struct Case {
        const char* what;
        std::string keys;   // from order 101's number
        bool on_last;       // the cursor ends on order 114's line
    };
    std::string downs;
    for (int k = 0; k < 13; ++k) downs += kDown;
    const Case cases[] = {
        {"Down thirteen times", downs, true},
        {"PgDn", kPageDown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ost_test::TempDir work;
        SampleSession s(work.path());
        const auto& screen = s.screen();
        ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
        // Orders 103 to 114 join Ann Lee's 101 and 102: 14 orders.
        std::string rows;
        for (int k = 3; k <= 14; ++k)
            rows += "INSERT INTO orders VALUES (" + std::to_string(100 + k) + ", 1, " + std::to_string(k) + ", 4, 1)\n";
        std::string added;
        for (int k = 3; k <= 14; ++k) added += "(1 row)\n";
        ASSERT_EQ(sample_query(work, rows), added);
        ASSERT_TRUE(orders_of_customer_1(s));
        ASSERT_TRUE(s.type_until(kTab + kTab, "The order's number")) << screen.text();
        EXPECT_EQ(s.row_with("109"), "") << "8 lines show orders 101 to 108";
        s.type_and_settle(c.keys);
        EXPECT_NE(s.row_with("114"), "") << screen.text();
        EXPECT_EQ(s.row_with("HELP:"), "") << screen.text();
        if (c.on_last) {
            // The last order's quantity, replaced and saved.
            s.type_and_settle(kTab + kTab + "9");
            ASSERT_TRUE(s.type_until(kKeyF2, "Saved customer")) << screen.text();
        }
        EXPECT_TRUE(end_from_orders(s));
        EXPECT_EQ(sample_query(work, "SELECT qty FROM orders WHERE order_id = 114"), c.on_last ? "9\n" : "4\n");
    }
}

// An order typed with only its number: its item and quantity, left empty,
// are stored as NULL (their fields have a null edit), not as 0.
TEST(Ostrun32, SampleOrderWithOnlyItsNumberIsStoredWithNulls) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    ASSERT_TRUE(orders_of_customer_1(s));
    // The third order line, below orders 101 and 102.
    s.type_and_settle(kTab + kTab + kDown + kDown + "9");
    // The save's message says it is done; Esc typed before then may come
    // while the save still runs on a loaded machine.
    ASSERT_TRUE(s.type_until(kKeyF2, "Saved customer 1.")) << s.screen().text();
    EXPECT_TRUE(end_from_orders(s));
    EXPECT_EQ(sample_query(work, "SELECT order_id, cust_id FROM orders WHERE item IS NULL AND qty IS NULL"),
              "9\t1\n");
}

// A quantity changed in the orders screen's zoom window (Ctrl-Z, the new
// digit typed, Enter back to the screen) is a change of the screen's
// transaction as one typed on the screen is: F2 writes it, and F7 (CLOSE)
// without F2 asks before it discards it (Enter keeps it: Cancel).
TEST(Ostrun32, SampleOrdersZoomWindowEditIsSavedAndAskedAbout) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    struct Case {
        const char* what;
        bool save;
        const char* stored;  // order 101's quantity afterwards
    };
    const Case cases[] = {
        {"F2 saves it", true, "9\n"},
        {"F7 asks before it discards it", false, "5\n"},
    };
    const std::string kF7 = "\x1b[18~";
    const std::string kCtrlZ = "\x1a";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ost_test::TempDir work;
        SampleSession s(work.path());
        const auto& screen = s.screen();
        ASSERT_TRUE(orders_of_customer_1(s));
        // Order 101's number, then its zoom window, its quantity column.
        s.type_and_settle(kTab + kTab);
        s.type_and_settle(kCtrlZ);
        s.type_and_settle(kTab + kTab + "9");
        s.type_and_settle("\r");
        ASSERT_EQ(quantity_on(s.row_with("101")), "9") << screen.text();
        if (c.save) {
            ASSERT_TRUE(s.type_until(kKeyF2, "Saved customer 1.")) << screen.text();
        } else {
            ASSERT_TRUE(s.type_until(kF7, "Discard all changes?")) << screen.text();
            ASSERT_TRUE(s.type_until("\r", "F2 save")) << screen.text();
            EXPECT_EQ(quantity_on(s.row_with("101")), "9") << screen.text();
        }
        if (c.save) {
            EXPECT_TRUE(end_from_orders(s));
        } else {
            // Esc asks again; OK discards the change and closes the window.
            ASSERT_TRUE(s.type_until(kKeyEsc, "Discard all changes?")) << screen.text();
            ASSERT_TRUE(s.type_until(kTab + "\r", "Stock items")) << screen.text();
            EXPECT_TRUE(end_from_stock(s));
        }
        EXPECT_EQ(sample_query(work, "SELECT qty FROM orders WHERE order_id = 101"), c.stored);
    }
}

// The stock report in the report viewer and through the printer settings:
// with items enough for three pages (pages of 11 item lines), the Stock
// menu's "View the report" shows the first page where the character drawing
// puts it, the page keys turn pages, Esc brings the stock screen back and no
// preview file stays behind; the system menu bar's "Report" stands before
// "Exit" and its dialog runs the same report into the viewer; "Print the
// report" hands the printer output to the SPOOL_COMMAND of the dodivapr.ini
// found first on the search path.
TEST(Ostrun32, SampleReportInTheViewerAndOnThePrinter) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    const std::string settings = work.path() + "/settings";
    std::filesystem::create_directory(settings);
    const std::string script = work.path() + "/capture.sh";
    {
        std::FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "#!/bin/sh\necho \"$#\" > '%s/argc'\necho \"$1\" > '%s/argv'\ncp \"$1\" '%s/printed'\n",
                     work.path().c_str(), work.path().c_str(), work.path().c_str());
        std::fclose(f);
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        f = std::fopen((settings + "/dodivapr.ini").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "SPOOL_COMMAND %s\nPIPE_OUTPUT 0\n", script.c_str());
        std::fclose(f);
    }
    SampleSession s(work.path(), settings, kLines, kColumns, {"TMP=" + work.path()});   // the preview file goes there
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    constexpr int kItems = 25;
    auto described = [](int n) { return "Gear " + std::to_string(100 + n); };
    for (int n = 1; n <= kItems; ++n) {
        ASSERT_TRUE(s.type_until(kF5, "Cleared.")) << screen.text();
        ASSERT_TRUE(s.type_until(kHome + std::to_string(n) + kTab + described(n) + kTab + std::to_string(n) + kKeyF2,
                                 "Saved item " + std::to_string(n) + "."))
            << screen.text();
    }
    // Stock menu: Save, Find, List all items, Orders, View the report.
    ASSERT_TRUE(s.type_until(kViewItem, "Page 1 of 3")) << screen.text();
    s.settle();
    // The page's cells: a margin of 2 columns and 1 line, a cell of border,
    // below the menu bar's line.
    const ost_test::VtScreen::Cell* title = s.cell_of("Stock report");
    ASSERT_NE(title, nullptr) << screen.text();
    // The viewer's window has the report's title in its top border, above
    // the page's first line.
    EXPECT_EQ(s.row_with("Page 1").find("Stock report"), 3u) << screen.text();
    EXPECT_NE(s.row_with("Stock report"), s.row_with("Page 1")) << screen.text();
    EXPECT_EQ(s.row_with("Item  Description").find("  Item  Description"), 3u) << screen.text();
    EXPECT_NE(s.row_with("Gear 101").find("Gear 101"), std::string::npos) << screen.text();
    EXPECT_EQ(s.unreadable("the viewer"), "");
    // The viewer's File, Print...: its dialog, Enter prints, and the status
    // line says so until the next key, which acts.
    ASSERT_TRUE(s.type_until(kF10 + kRight + "\r" + kDown + kDown + "\r", "Generic Printer")) << screen.text();
    ASSERT_TRUE(s.type_until("\r", "The report was printed.")) << screen.text();
    const std::vector<uint8_t> viewer_bytes = ost_test::read_file(work.path() + "/printed");
    const std::string from_viewer(viewer_bytes.begin(), viewer_bytes.end());
    ASSERT_TRUE(s.type_until(kPageDown, "Page 2 of 3")) << screen.text();
    ASSERT_TRUE(s.type_until(kPageUp, "Page 1 of 3")) << screen.text();
    ASSERT_TRUE(s.type_until(kPageDown, "Page 2 of 3")) << screen.text();
    EXPECT_TRUE(s.wait_shows("Gear 112")) << screen.text();
    EXPECT_FALSE(screen.shows("Gear 101")) << screen.text();
    ASSERT_TRUE(s.type_until("\x1bOF", "Page 3 of 3")) << screen.text();   // End
    EXPECT_TRUE(s.wait_shows("Gear 125")) << screen.text();
    EXPECT_TRUE(s.wait_shows("Sample stock list")) << screen.text();
    ASSERT_TRUE(s.type_until(kKeyEsc, "Stock items")) << screen.text();
    EXPECT_TRUE(s.wait_gone("Page 3 of 3")) << screen.text();
    for (const auto& entry : std::filesystem::directory_iterator(work.path()))
        EXPECT_NE(entry.path().extension(), ".rwm") << entry.path();

    // The system menu bar (Ctrl-F10, then F10): "Report" before "Exit".
    ASSERT_TRUE(s.type_until("\x1b[21;5~" + kF10, "Report")) << screen.text();
    const std::string bar = s.row_with("Report");
    ASSERT_NE(bar.find("Exit"), std::string::npos) << screen.text();
    EXPECT_LT(bar.find("Report"), bar.find("Exit")) << bar;
    // Report, Run a report...: the file "stockrep", View (the default).
    std::string to_report = kRight;   // past "=="
    for (const char* item : {"Options", "Database", "Transaction", "Window"})
        if (bar.find(item) != std::string::npos) to_report += kRight;
    ASSERT_TRUE(s.type_until(to_report + "\r", "Run a report")) << screen.text();
    ASSERT_TRUE(s.type_until("\r", "Send to")) << screen.text();
    ASSERT_TRUE(s.type_until(std::string("stockrep") + "\r", "Page 1 of 3")) << screen.text();
    EXPECT_TRUE(s.wait_shows("Stock report")) << screen.text();
    ASSERT_TRUE(s.type_until(kKeyEsc, "Stock items")) << screen.text();

    // Stock menu, "Print the report": the script gets one file, holding the
    // title, every item line and the page footers; the file is gone after.
    const std::string kPrintItem = "\x1b[21;5~" + kF10 + kRight + "\r" + kDown + kDown + kDown + kDown + kDown + "\r";
    ASSERT_TRUE(s.type_until(kPrintItem, "The report was printed.")) << screen.text();
    const std::vector<uint8_t> argc = ost_test::read_file(work.path() + "/argc");
    EXPECT_EQ(std::string(argc.begin(), argc.end()), "1\n");
    const std::vector<uint8_t> printed_bytes = ost_test::read_file(work.path() + "/printed");
    const std::string printed(printed_bytes.begin(), printed_bytes.end());
    EXPECT_NE(printed.find("Stock report"), std::string::npos) << printed;
    for (int n = 1; n <= kItems; ++n) EXPECT_NE(printed.find(described(n)), std::string::npos) << n;
    size_t footers = 0;
    for (size_t at = printed.find("Sample stock list"); at != std::string::npos;
         at = printed.find("Sample stock list", at + 1))
        ++footers;
    EXPECT_EQ(footers, 3u) << printed;
    // The viewer's File, Print... printed the same pages: every line in the
    // same columns as "Print the report" puts it.
    const auto lines_of = [](const std::string& text) {
        std::vector<std::string> lines;
        std::string line;
        for (char c : text) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        if (!line.empty()) lines.push_back(line);
        return lines;
    };
    const std::vector<std::string> direct_lines = lines_of(printed);
    const std::vector<std::string> viewer_lines = lines_of(from_viewer);
    EXPECT_EQ(viewer_lines.size(), direct_lines.size()) << from_viewer;
    for (size_t k = 0; k < std::min(viewer_lines.size(), direct_lines.size()); ++k)
        EXPECT_EQ(viewer_lines[k], direct_lines[k]) << "line " << k + 1;
    const std::vector<uint8_t> argv_bytes = ost_test::read_file(work.path() + "/argv");
    std::string argv(argv_bytes.begin(), argv_bytes.end());
    if (!argv.empty()) argv.pop_back();
    EXPECT_FALSE(argv.empty());
    EXPECT_FALSE(std::filesystem::exists(argv)) << argv;
}

// The sample started in terminals of several sizes takes the terminal's size:
// the form shows from its top (a form taller than the terminal scrolls), and
// the status line, with the first field's status text, is the last line.
TEST(Ostrun32, SampleTakesTheTerminalsSizeAtStartUp) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    struct SizeCase {
        int lines;
        int columns;
        const char* key_line;  // what the key line shows of itself
    };
    const SizeCase kCases[] = {
        {15, 50, "  F2 save  F3 find  F4 list  F5 clear  F6 report"},
        {24, 80, "  F2 save  F3 find  F4 list  F5 clear  F6 report  F7 orders  F10 menu"},
        {40, 120, "  F2 save  F3 find  F4 list  F5 clear  F6 report  F7 orders  F10 menu"},
    };
    for (const SizeCase& c : kCases) {
        SCOPED_TRACE(std::to_string(c.lines) + " x " + std::to_string(c.columns));
        ost_test::TempDir work;
        SampleSession s(work.path(), "", c.lines, c.columns);
        const auto& screen = s.screen();
        ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
        s.settle();
        EXPECT_EQ(screen.row(c.lines - 1), "An item number from 1 to 9999") << screen.text();
        EXPECT_EQ(s.row_with("Stock items"), "  Stock items") << screen.text();
        EXPECT_EQ(s.row_with("Item number:"), "  Item number:") << screen.text();
        EXPECT_EQ(s.row_with("F2 save"), c.key_line) << screen.text();
        for (int r = 0; r < c.lines - 1; ++r) EXPECT_EQ(screen.row(r).find("An item number"), std::string::npos);
        EXPECT_EQ(s.unreadable("start screen"), "");
    }
}

// A terminal made smaller than the form and then as large as before shows
// every line where it was, with the typed values, and F2 saves them; Ctrl-L
// draws the whole display again over what something else wrote on it.
TEST(Ostrun32, SampleFollowsResizesAndRedrawsOnCtrlL) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path(), "", 24, 80);
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until("7" + kTab + "Bolts" + kTab + "120", "120")) << screen.text();
    s.settle();
    const std::string before = screen.text();

    s.resize(12, 40);
    EXPECT_TRUE(s.wait_shows("Quantity:     120")) << screen.text();
    EXPECT_EQ(screen.row(11), "How many are in stock") << screen.text();
    s.resize(24, 80);
    EXPECT_TRUE(s.wait_shows("F10 menu")) << screen.text();
    s.settle();
    EXPECT_EQ(screen.text(), before);

    EXPECT_TRUE(s.type_until(kKeyF2, "Saved item 7.")) << screen.text();
    s.settle();
    const std::string saved = screen.text();
    s.scribble("\x1b[3;5Hscribbled over\x1b[20;1Hmore\x1b[1;1H\x1b[K");
    ASSERT_NE(screen.text(), saved);
    s.type_and_settle("\x0c");  // Ctrl-L
    EXPECT_EQ(screen.text(), saved);
}


// The stock report of an empty stock table is one page that says so under
// the report's headings, with a total of 0 and the page footer: the file F6
// writes, and the page the viewer shows (not an empty file).
TEST(Ostrun32, SampleReportOfNoItemsIsAPageThatSaysSo) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until(kF6, "The report is in stockrep.txt.")) << screen.text();
    const std::vector<uint8_t> report = ost_test::read_file(work.path() + "/stockrep.txt");
    const std::string golden = run_env_dir("OST_SOURCE_DIR") + "/tests/fixtures/app/stockrep-empty.txt";
    const std::vector<uint8_t> want = ost_test::read_file(golden);
    EXPECT_EQ(std::string(report.begin(), report.end()), std::string(want.begin(), want.end())) << golden;
    ASSERT_TRUE(s.type_until(kViewItem, "Page 1 of 1")) << screen.text();
    EXPECT_TRUE(s.wait_shows("There are no stock items.")) << screen.text();
    EXPECT_TRUE(s.wait_shows("Sample stock list")) << screen.text();
    EXPECT_FALSE(screen.shows("Empty File")) << screen.text();
    ASSERT_TRUE(s.type_until(kKeyEsc, "Stock items")) << screen.text();
    EXPECT_TRUE(end_from_stock(s));
}

namespace {

// What is wrong with the pages of a stock report, or "": a page without an
// item's line (only its headings and footer), or a letter's footer with no
// line of its items before it on its page.
std::string page_faults(const std::string& report) {
    std::string faults;
    size_t start = 0;
    for (int page = 1; start <= report.size(); ++page) {
        size_t end = report.find('\f', start);
        if (end == std::string::npos) end = report.size();
        const std::string text = report.substr(start, end - start);
        bool items = false;
        size_t at = 0;
        while (at < text.size()) {
            size_t eol = text.find('\n', at);
            if (eol == std::string::npos) eol = text.size();
            const std::string line = text.substr(at, eol - at);
            const size_t first = line.find_first_not_of(' ');
            if (first != std::string::npos && std::isdigit(static_cast<unsigned char>(line[first]))) items = true;
            if (line.find("Items under") != std::string::npos && !items)
                faults += "page " + std::to_string(page) + ": \"" + line + "\" before any item\n";
            at = eol + 1;
        }
        if (!items) faults += "page " + std::to_string(page) + " holds no item\n";
        start = end + 1;
    }
    return faults;
}

}  // namespace

// Run a report (the system menu bar's Report): a path longer than the file
// field is kept whole (the field shifts); "Print to a file" asks for the
// output file's name and writes the report there instead of viewing it.
TEST(Ostrun32, SampleRunAReportTakesALongPathAndPrintsToAFile) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    const std::string folder = work.path() + "/a-folder-whose-long-name-makes-the-path-long";
    std::filesystem::create_directory(folder);
    const std::string library = folder + "/sample.lib";
    std::filesystem::copy_file(run_env_dir("OST_BINARY_DIR") + "/examples/sample.lib", library);
    ASSERT_GT(library.size(), 58u);
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until(kHome + "7" + kTab + "Bolts" + kTab + "120" + kKeyF2, "Saved item 7.")) << screen.text();
    ASSERT_TRUE(s.type_until(kCtrlF10 + kF10, "Report")) << screen.text();
    const std::string bar = s.row_with("Report");
    std::string to_report = kRight;
    for (const char* item : {"Options", "Database", "Transaction", "Window"})
        if (bar.find(item) != std::string::npos) to_report += kRight;
    ASSERT_TRUE(s.type_until(to_report + "\r", "Run a report")) << screen.text();
    ASSERT_TRUE(s.type_until("\r", "Send to")) << screen.text();
    s.settle();
    // The path, typed, shown from its end as the field shifts.
    ASSERT_TRUE(s.type_until(library, "makes-the-path-long/sample.lib")) << screen.text();
    s.type_and_settle(kTab);
    // The send buttons: View, Print, Print to a file; Space chooses.
    s.type_and_settle(kTab + kTab + kTab + kTab + " ");
    EXPECT_TRUE(s.wait_shows("(x) Print to a file")) << screen.text();
    ASSERT_TRUE(s.type_until("\r", "Print to file")) << screen.text();
    const std::string output = work.path() + "/printed-report.txt";
    ASSERT_TRUE(s.type_until(output + "\r", "Stock items")) << screen.text();
    s.settle();
    EXPECT_FALSE(screen.shows("Screen not found")) << screen.text();
    EXPECT_FALSE(screen.shows("Page 1 of")) << screen.text();
    const std::vector<uint8_t> printed = ost_test::read_file(output);
    const std::string text(printed.begin(), printed.end());
    EXPECT_NE(text.find("Bolts"), std::string::npos) << text;
    EXPECT_TRUE(end_from_stock(s));
}

// The viewer's print dialog refuses a page range outside the report or
// backwards, with a message, and stays open on the page to mend; a range of
// the report's pages prints.
TEST(Ostrun32, SampleViewerPrintRefusesARangeOutsideTheReport) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    // The printer output is copied into the file "printed" of the work folder.
    const std::string settings = work.path() + "/settings";
    std::filesystem::create_directory(settings);
    {
        std::FILE* f = std::fopen((settings + "/dodivapr.ini").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "SPOOL_COMMAND %s/printed\nPIPE_OUTPUT 1\n", work.path().c_str());
        std::fclose(f);
    }
    SampleSession s(work.path(), settings);
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    std::string fill;
    for (int item = 1; item <= 25; ++item)
        fill += "INSERT INTO stock VALUES (" + std::to_string(item) + ", 'Gear " + std::to_string(100 + item) + "', 1)\n";
    EXPECT_EQ(SampleSession::database_answer(work.path(), fill).find("error"), std::string::npos);
    ASSERT_TRUE(s.type_until(kViewItem, "Page 1 of 3")) << screen.text();
    // File, Print...: Printer, All pages, Pages from (Space chooses it), then
    // the first and the last page.
    const std::string print_dialog = kF10 + kRight + "\r" + kDown + kDown + "\r";
    const struct {
        const char* from;
        const char* to;
        const char* said;
    } refused[] = {
        {"12", "3", "The pages are numbered from 1 to 3."},
        {"3", "2", "The first page comes after the last page."},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.from) + " to " + r.to);
        ASSERT_TRUE(s.type_until(print_dialog, "Generic Printer")) << screen.text();
        s.type_and_settle(kTab + kTab + " " + kTab + r.from + kTab + r.to);
        ASSERT_TRUE(s.type_until("\r", r.said)) << screen.text();
        s.type_and_settle(" ");
        EXPECT_TRUE(s.wait_shows("Pages from")) << screen.text();   // the dialog stays
        EXPECT_FALSE(screen.shows("The report was printed.")) << screen.text();
        ASSERT_TRUE(s.type_until(kKeyEsc, "Page 1 of 3")) << screen.text();
        EXPECT_TRUE(s.wait_gone("Pages from")) << screen.text();
    }
    ASSERT_TRUE(s.type_until(print_dialog, "Generic Printer")) << screen.text();
    s.type_and_settle(kTab + kTab + " " + kTab + "2" + kTab + "3");
    ASSERT_TRUE(s.type_until("\r", "The report was printed.")) << screen.text();
    const std::vector<uint8_t> bytes = ost_test::read_file(work.path() + "/printed");
    const std::string printed(bytes.begin(), bytes.end());
    EXPECT_EQ(printed.find("Gear 101"), std::string::npos) << printed;   // pages 2 and 3 only
    EXPECT_NE(printed.find("Gear 112"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Gear 125"), std::string::npos) << printed;
    ASSERT_TRUE(s.type_until(kKeyEsc, "Stock items")) << screen.text();
    EXPECT_TRUE(end_from_stock(s));
}

// However the items fall, every page of the stock report holds items, and a
// letter's footer stays on the page of its last item: four items of four
// letters, whose last footer meets the foot of the first page, and five pages
// of letters of 3 to 5 items.
TEST(Ostrun32, SampleReportKeepsEachFooterWithItsItems) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    struct Case {
        const char* what;
        std::vector<int> per_letter;   // items of the letters A, B, ...
        int pages;
    };
    const Case cases[] = {
        {"one item under each of four letters", {1, 1, 1, 1}, 2},
        {"3, 4 and 5 items under eight letters", {3, 4, 5, 3, 4, 5, 3, 4}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ost_test::TempDir work;
        SampleSession s(work.path());
        const auto& screen = s.screen();
        ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
        std::string fill;
        int item = 1;
        for (size_t letter = 0; letter < c.per_letter.size(); ++letter)
            for (int k = 0; k < c.per_letter[letter]; ++k, ++item)
                fill += "INSERT INTO stock VALUES (" + std::to_string(item) + ", '" + std::string(1, char('A' + letter)) +
                        "part " + std::to_string(k) + "', " + std::to_string(item) + ")\n";
        EXPECT_EQ(SampleSession::database_answer(work.path(), fill).find("error"), std::string::npos);
        ASSERT_TRUE(s.type_until(kF6, "The report is in stockrep.txt.")) << screen.text();
        const std::vector<uint8_t> bytes = ost_test::read_file(work.path() + "/stockrep.txt");
        const std::string report(bytes.begin(), bytes.end());
        EXPECT_EQ(page_faults(report), "") << report;
        EXPECT_EQ(std::count(report.begin(), report.end(), '\f') + 1, c.pages) << report;
        EXPECT_TRUE(end_from_stock(s));
    }
}

// In a UTF-8 terminal, text outside ASCII typed into a field is kept in the
// runtime's code page (1252), one byte and one cell a character: the screen
// shows it as typed, the window borders drawn next to it stay straight, the
// database and the text report hold the code page's bytes. A character the
// code page lacks rings the bell and is not stored.
TEST(Ostrun32, SampleKeepsUtf8TextInItsCodePage) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path(), "", kLines, kColumns, {"LC_ALL=C.UTF-8"});
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    const std::string typed = "\xc3\x84pfel Cr\xc3\xa8me \xe2\x82\xac" "5";  // Äpfel Crème €5
    ASSERT_TRUE(s.type_until("7" + kTab + typed + kTab + "5" + kKeyF2, "Saved item 7.")) << screen.text();
    const std::string field_row = s.row_with("Description:");
    EXPECT_EQ(field_row, "  Description:  " + typed);
    // Fourteen characters in fourteen cells from column 16.
    int row = 0;
    while (row < screen.lines() && screen.row(row) != field_row) ++row;
    ASSERT_LT(row, screen.lines());
    EXPECT_EQ(screen.cell(row, 16).utf8, "\xc3\x84");
    EXPECT_EQ(screen.cell(row, 28).utf8, "\xe2\x82\xac");
    EXPECT_EQ(screen.cell(row, 29).ch, '5');
    EXPECT_EQ(screen.cell(row, 30).ch, ' ');

    // A Cyrillic letter is no character of the code page.
    const int bells = screen.bells();
    s.type_and_settle(kHome + kTab + "\xd0\xb6");
    EXPECT_EQ(screen.bells(), bells + 1);
    EXPECT_EQ(s.row_with("Description:"), field_row);

    // The list: its line holds the text, and its right border stands in the
    // column of the top border's corner.
    ASSERT_TRUE(s.type_until(kF4, "All stock items")) << screen.text();
    ASSERT_TRUE(s.wait_shows(typed)) << screen.text();
    s.settle();
    int top = 0;
    while (top < screen.lines() && screen.row(top).find("All stock items") == std::string::npos) ++top;
    const std::string top_row = screen.row(top);
    const int left = static_cast<int>(top_row.find('l'));
    const int right = static_cast<int>(top_row.rfind('k'));
    ASSERT_GT(right, left) << screen.text();
    for (int r = top + 1; r < top + 11; ++r) {
        SCOPED_TRACE(screen.row(r));
        EXPECT_EQ(screen.cell(r, left).ch, 'x');
        EXPECT_EQ(screen.cell(r, right).ch, 'x');
    }
    EXPECT_TRUE(s.type_until(kKeyEsc + kF6, "The report is in stockrep.txt.")) << screen.text();

    const std::string in_code_page = "\xc4pfel Cr\xe8me \x80" "5";
    EXPECT_EQ(SampleSession::database_answer(work.path(), "SELECT descr FROM stock WHERE item = 7"), in_code_page + "\n");
    const std::vector<uint8_t> report = ost_test::read_file(work.path() + "/stockrep.txt");
    EXPECT_NE(std::string(report.begin(), report.end()).find(in_code_page), std::string::npos);
}

// Esc never throws typed work away unasked. On the orders screen it closes the
// transaction as F7 does: with a change not saved it asks "Discard all
// changes?", Cancel (the default button) keeps the change on the screen and OK
// discards it and closes the window. On the start screen Esc asks before it
// leaves when the fields were changed since they were last saved or cleared;
// No (the default) stays, and the Esc that closes the menu bar does not also
// reach the screen.
TEST(Ostrun32, SampleEscAsksBeforeTypedChangesAreLost) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();

    ASSERT_TRUE(s.type_until(kF7, "Customer orders")) << screen.text();
    ASSERT_TRUE(s.type_until("1" + kKeyF3, "Ann Lee")) << screen.text();
    ASSERT_TRUE(s.type_until(kTab + "Zed", "Name: Zed")) << screen.text();
    ASSERT_TRUE(s.type_until(kKeyEsc, "Discard all changes?")) << screen.text();
    s.program().type("\r");
    ASSERT_TRUE(s.wait_gone("Discard all changes?")) << screen.text();
    EXPECT_TRUE(s.wait_shows("Name: Zed")) << screen.text();
    ASSERT_TRUE(s.type_until(kKeyEsc, "Discard all changes?")) << screen.text();
    ASSERT_TRUE(s.type_until(kTab + "\r", "Stock items")) << screen.text();
    EXPECT_TRUE(s.wait_gone("Customer orders")) << screen.text();

    // A typed item number: Esc asks, No stays with the value.
    ASSERT_TRUE(s.type_until("7", "Item number:  7")) << screen.text();
    ASSERT_TRUE(s.type_until(kKeyEsc, "Leave without saving the typed values?")) << screen.text();
    s.program().type("\r");
    ASSERT_TRUE(s.wait_gone("Leave without saving")) << screen.text();
    EXPECT_TRUE(s.wait_shows("Item number:  7")) << screen.text();
    // F10 Esc Esc: the bar is left, then the screen's Esc asks.
    ASSERT_TRUE(s.type_until(kF10, "System menu")) << screen.text();
    s.type_and_settle(kKeyEsc);
    EXPECT_FALSE(screen.shows("System menu")) << screen.text();
    EXPECT_FALSE(screen.shows("Leave without saving")) << screen.text();
    ASSERT_TRUE(s.type_until(kKeyEsc, "Leave without saving the typed values?")) << screen.text();
    // Yes leaves.
    s.program().type(kTab + "\r");
    EXPECT_EQ(s.program().wait_exit(), 0) << s.program().errors();
    EXPECT_TRUE(s.program().terminal_restored());
    EXPECT_EQ(SampleSession::database_answer(work.path(), "SELECT name FROM customers WHERE cust_id = 1"), "Ann Lee\n");
}

// Values typed and not saved are never lost without the question, whatever
// ran over the start screen before Esc: a report into its file (F6), the list
// window, the report viewer, and the viewer's Print dialog cancelled with Esc
// (one Esc closes the dialog only, the next the viewer).
TEST(Ostrun32, SampleEscAsksAfterReportsListsAndTheViewer) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> steps;   // keys, then what the screen shows
    } cases[] = {
        {"F6", {{kF6, "The report is in stockrep.txt."}}},
        {"the list", {{kF4, "All stock items"}, {kKeyEsc, "Stock items"}}},
        {"the viewer", {{kViewItem, "Page 1 of 1"}, {kKeyEsc, "Stock items"}}},
        {"the viewer's Print dialog",
         {{kViewItem, "Page 1 of 1"}, {kKeyF2, "Enter prints, Esc cancels."}, {kKeyEsc, "Page 1 of 1"}, {kKeyEsc, "Stock items"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ost_test::TempDir work;
        SampleSession s(work.path());
        const auto& screen = s.screen();
        ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
        ASSERT_TRUE(s.type_until("7" + kTab + "Bolts" + kTab + "120" + kKeyF2, "Saved item 7.")) << screen.text();
        ASSERT_TRUE(s.type_until(kF5, "Cleared.")) << screen.text();
        ASSERT_TRUE(s.type_until("8" + kTab + "Nuts", "Description:  Nuts")) << screen.text();
        for (const auto& [keys, shown] : c.steps) {
            ASSERT_TRUE(s.type_until(keys, shown)) << screen.text();
            s.settle();
        }
        EXPECT_TRUE(s.wait_gone("Enter prints, Esc cancels.")) << screen.text();
        ASSERT_TRUE(s.type_until(kKeyEsc, "Leave without saving the typed values?")) << screen.text();
        s.program().type("\r");   // No, the default: the values stay
        ASSERT_TRUE(s.wait_gone("Leave without saving")) << screen.text();
        EXPECT_EQ(s.row_with("Description:"), "  Description:  Nuts") << screen.text();
        ASSERT_TRUE(s.type_until(kKeyEsc, "Leave without saving the typed values?")) << screen.text();
        s.program().type(kTab + "\r");
        EXPECT_EQ(s.program().wait_exit(), 0) << s.program().errors();
    }
}

// The menu bar open while the terminal takes a new size stays on its row,
// Right moves along it without opening a pull-down and Esc closes it; once it
// is closed the status line shows the field's text again, not the bar item's.
TEST(Ostrun32, SampleMenuBarFollowsAResizeAndGivesBackTheStatusLine) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until(kF10, "System menu")) << screen.text();
    s.type_and_settle(kKeyEsc);
    EXPECT_FALSE(screen.shows("System menu")) << screen.text();
    EXPECT_TRUE(s.wait_shows("An item number from 1 to 9999")) << screen.text();

    for (const auto& [lines, columns] : {std::pair{30, 100}, std::pair{kLines, kColumns}}) {
        SCOPED_TRACE(lines);
        ASSERT_TRUE(s.type_until(kF10, "System menu")) << screen.text();
        s.resize(lines, columns);
        EXPECT_EQ(screen.row(0).rfind("==  Stock  Leave", 0), 0u) << screen.text();
        EXPECT_EQ(s.row_with("Stock items").find("Stock  Leave"), std::string::npos) << screen.text();
        s.type_and_settle(kRight);
        EXPECT_FALSE(screen.shows("View the report")) << screen.text();
        s.type_and_settle(kKeyEsc);
        EXPECT_TRUE(s.wait_shows("An item number from 1 to 9999")) << screen.text();
    }
    EXPECT_TRUE(end_from_stock(s));
}

// The runtime's Database menu closes the sample's only connection
// ("Disconnect..."); the sample cannot work without it, so its next use
// connects again: F3 finds the saved item, F4 lists it, F6 writes the report.
TEST(Ostrun32, SampleConnectsAgainAfterDisconnect) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until("7" + kTab + "Bolts" + kTab + "120" + kKeyF2, "Saved item 7.")) << screen.text();
    ASSERT_TRUE(s.type_until(kCtrlF10 + kF10, "Database")) << screen.text();
    ASSERT_TRUE(s.type_until(kRight + kRight + "\r", "Disconnect...")) << screen.text();
    s.type_and_settle(kDown + "\r");
    EXPECT_FALSE(screen.shows("Disconnect...")) << screen.text();
    s.type_and_settle(kCtrlF10);   // the sample's bar again
    ASSERT_TRUE(s.type_until(kF5 + "7" + kKeyF3, "Found item 7.")) << screen.text();
    EXPECT_FALSE(screen.shows("No such connection")) << screen.text();
    EXPECT_EQ(s.row_with("Description:"), "  Description:  Bolts") << screen.text();
    ASSERT_TRUE(s.type_until(kF4, "7  Bolts  120")) << screen.text();
    ASSERT_TRUE(s.type_until(kKeyEsc + kF6, "The report is in stockrep.txt.")) << screen.text();
    EXPECT_TRUE(end_from_stock(s));
}

// A message that waits for acknowledgement shows its text alone on the status
// line, and only the acknowledgement key (the space bar) takes it away: Enter
// is a wrong key there, which brings the help window.
TEST(Ostrun32, SampleMessagesWaitForTheirOwnKey) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until("0" + kTab, "ERROR: Value out of range")) << screen.text();
    s.settle();
    std::string status = screen.row(kLines - 1);
    EXPECT_EQ(status.substr(0, 25), "ERROR: Value out of range") << status;
    status.erase(status.find_last_not_of(' ') + 1);
    EXPECT_EQ(status, "ERROR: Value out of range") << status;
    ASSERT_TRUE(s.type_until("\r", "acknowledgement key")) << screen.text();
    ASSERT_TRUE(s.type_until(" ", "An item number from 1 to 9999")) << screen.text();
    EXPECT_TRUE(s.wait_gone("acknowledgement key")) << screen.text();
    EXPECT_TRUE(end_from_stock(s));
}

// F5 (Clear) empties the fields and puts the cursor at the start of the first
// one, wherever it was: a digit typed then is the item number.
TEST(Ostrun32, SampleClearPutsTheCursorAtTheFirstField) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    struct ClearCase {
        const char* what;
        std::string typed;
    };
    const ClearCase kCases[] = {
        {"in the item number", "7"},
        {"in the description", "7" + kTab + "Nuts"},
        {"in the quantity", "7" + kTab + "Nuts" + kTab + "12"},
    };
    for (const ClearCase& c : kCases) {
        SCOPED_TRACE(c.what);
        s.type_and_settle(kHome + c.typed);
        ASSERT_TRUE(s.type_until(kF5, "Cleared.")) << screen.text();
        s.settle();
        const int bells = screen.bells();
        ASSERT_TRUE(s.type_until("3", "Item number:  3")) << screen.text();
        EXPECT_EQ(s.row_with("Item number:"), "  Item number:  3");
        EXPECT_EQ(screen.bells(), bells);
        s.type_and_settle(kF5);
    }
}

// Options, System command: the dialog's status line names its key as the key
// file labels it; the command's output stays on the terminal below it, with
// "Press any key to continue", until a key is pressed; then the screen is
// back.
TEST(Ostrun32, SampleSystemCommandOutputWaitsForAKey) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    s.type_and_settle(kCtrlF10);
    ASSERT_TRUE(s.type_until(kF10 + kRight + kDown, "System command...")) << screen.text();
    ASSERT_TRUE(s.type_until(kDown + kDown + kDown + "\r", "Operating system command")) << screen.text();
    EXPECT_TRUE(s.wait_shows("Press Esc to leave")) << screen.text();
    ASSERT_TRUE(s.type_until("echo hello\r", "Press any key to continue")) << screen.text();
    s.settle();
    EXPECT_TRUE(s.wait_shows("hello")) << screen.text();
    EXPECT_FALSE(screen.shows("Stock items")) << screen.text();
    ASSERT_TRUE(s.type_until("\r", "Stock items")) << screen.text();
    EXPECT_TRUE(s.wait_gone("Press any key to continue")) << screen.text();
    EXPECT_TRUE(s.wait_shows("An item number from 1 to 9999")) << screen.text();
}

namespace {

// The names in a folder that begin with the prefix.
std::vector<std::string> files_named(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 || name.rfind("j0" + prefix, 0) == 0 || name.rfind("j1" + prefix, 0) == 0)
            names.push_back(name);
    }
    return names;
}

}  // namespace

// A signal that ends the running sample (SIGTERM from a user's kill, SIGHUP
// from a closed terminal window) leaves none of its temporary files ("Osr..."
// in the temporary folder).
TEST(Ostrun32, SampleEndedByASignalLeavesNoTemporaryFiles) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    // The report viewer keeps the report's pages in a named temporary file
    // (its metafile). The list's lines are in the engine's temporary
    // database, whose file has no name from the start.
    const struct {
        const char* what;
        std::string keys;
        const char* shown;
        bool named_file;
    } windows[] = {{"the list", kF4, "All stock items", false}, {"the report viewer", kViewItem, "Page 1 of 1", true}};
    for (const auto& window : windows)
    for (const int signal_number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(std::string(window.what) + ", signal " + std::to_string(signal_number));
        ost_test::TempDir work;
        const std::string temp = work.path() + "/tmp";
        std::filesystem::create_directory(temp);
        SampleSession s(work.path(), "", kLines, kColumns, {"TMP=" + temp});
        const auto& screen = s.screen();
        ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
        ASSERT_TRUE(s.type_until("7" + kTab + "Bolts" + kTab + "120" + kKeyF2, "Saved item 7.")) << screen.text();
        ASSERT_TRUE(s.type_until(window.keys, window.shown)) << screen.text();
        EXPECT_EQ(files_named(temp, "Osr").empty(), !window.named_file);
        s.program().signal(signal_number);
        EXPECT_EQ(s.program().wait_exit(), 128 + signal_number);
        EXPECT_TRUE(s.program().terminal_restored());
        EXPECT_EQ(files_named(temp, "Osr"), std::vector<std::string>{});
    }
}

namespace {

// The item numbers at the start of the lines of each page of a report's text
// (pages separated by form feeds), as "1 2 3|4 5" for two pages.
std::string items_by_page(const std::string& text) {
    std::string out;
    std::string line;
    bool page_open = false;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '\n';
        if (c == '\f') {
            if (page_open) out += "|";
            continue;
        }
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.find("Stock report") != std::string::npos) page_open = true;
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && std::isdigit(static_cast<unsigned char>(line[first])) != 0) {
            const size_t end = line.find(' ', first);
            if (!out.empty() && out.back() != '|') out += " ";
            out += line.substr(first, end - first);
        }
        line.clear();
    }
    while (!out.empty() && out.back() == '|') out.pop_back();
    return out;
}

}  // namespace

// The same report written by the text driver and by the PDF driver: the PDF
// has the pages of the text, each with the same rows, and shows the code
// page's characters as they were typed ("Äpfel Crème €5").
TEST(Ostrun32, SampleReportPdfHasTheTextReportsPagesAndCharacters) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    if (!std::filesystem::exists(run_env_dir("OST_BINARY_DIR") + "/lib/libVelPDF32.so"))
        GTEST_SKIP() << "the PDF output library is not built";
    if (std::system("pdftotext -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    ost_test::TempDir work;
    const std::string zel_dir = sample_zel_with_report(
        work.path(), "driver=text output=stockrep.txt overwrite\n  runreport stockrep driver=pdf output=stockrep.pdf");
    ASSERT_FALSE(zel_dir.empty());
    SampleSession s(work.path(), zel_dir);
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    // Fifteen items: more rows than one page holds.
    std::string fill;
    for (int item = 1; item <= 15; ++item) {
        const std::string descr = item == 1 ? "\xc4pfel Cr\xe8me \x80" "5" : "Item " + std::to_string(100 + item);
        fill += "INSERT INTO stock VALUES (" + std::to_string(item) + ", '" + descr + "', " + std::to_string(item) + ")\n";
    }
    std::string inserted;
    for (int item = 1; item <= 15; ++item) inserted += "(1 row)\n";
    EXPECT_EQ(SampleSession::database_answer(work.path(), fill), inserted);
    ASSERT_TRUE(s.type_until(kF6, "The report is in stockrep.txt.")) << screen.text();
    const std::vector<uint8_t> text_report = ost_test::read_file(work.path() + "/stockrep.txt");
    const std::string text(text_report.begin(), text_report.end());
    const std::string pdf_text_file = work.path() + "/stockrep.pdf.txt";
    ASSERT_EQ(std::system(("pdftotext -layout -enc UTF-8 '" + work.path() + "/stockrep.pdf' '" + pdf_text_file + "'")
                              .c_str()),
              0);
    const std::vector<uint8_t> pdf_bytes = ost_test::read_file(pdf_text_file);
    const std::string pdf(pdf_bytes.begin(), pdf_bytes.end());
    EXPECT_NE(pdf.find("\xc3\x84pfel Cr\xc3\xa8me \xe2\x82\xac" "5"), std::string::npos) << pdf;
    const std::string pages = items_by_page(text);
    EXPECT_NE(pages.find('|'), std::string::npos) << text;  // more than one page
    EXPECT_EQ(items_by_page(pdf), pages) << text << pdf;
}

// The orders screen's link is no stop of the cursor: End goes to the last
// quantity, and Tab from there goes round to the customer number.
TEST(Ostrun32, SampleOrdersLinkIsNoCursorStop) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    const std::string kEnd = "\x1b[F";
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until(kF7, "Customer orders")) << screen.text();
    s.settle();
    // The screen's line 0 on the display (the menu bar's line may come first).
    int top = 0;
    while (top < screen.lines() && screen.row(top).find("Customer orders") == std::string::npos) ++top;
    --top;
    s.type_and_settle(kEnd + "9");
    EXPECT_EQ(screen.cell(top + 15, 16).ch, '9') << screen.text();  // the eighth order's quantity
    EXPECT_TRUE(s.wait_shows("How many are ordered")) << screen.text();
    s.type_and_settle(kTab + "4");
    EXPECT_EQ(screen.cell(top + 3, 12).ch, '4') << screen.text();  // the customer number
    EXPECT_TRUE(s.wait_shows("A customer number")) << screen.text();
}

// The system menu's Transaction menu opens only where a transaction is open:
// not on the start screen, on the orders screen, and not again once the
// orders screen is closed.
TEST(Ostrun32, SampleTransactionMenuOnlyWhereATransactionIsOpen) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    const std::string open_menu = kF10 + kRight + kRight + kRight + kDown;
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    s.type_and_settle(kCtrlF10);
    s.type_and_settle(open_menu);
    EXPECT_FALSE(screen.shows("Continue")) << screen.text();
    s.type_and_settle(kKeyEsc);  // the bar is left: no menu was pulled down
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << screen.text();
    ASSERT_TRUE(s.type_until(kF7, "Customer orders")) << screen.text();
    EXPECT_TRUE(s.type_until(open_menu, "Continue")) << screen.text();
    s.type_and_settle(kKeyEsc + kKeyEsc);
    s.type_and_settle(kKeyEsc);
    ASSERT_TRUE(s.wait_gone("Customer orders")) << screen.text();
    s.type_and_settle(open_menu);
    EXPECT_FALSE(screen.shows("Continue")) << screen.text();
}

// The key file binds local print (Ctrl-P) and refresh (Ctrl-L): Ctrl-P
// writes the screen as it shows into a file only its owner can read and says
// where. The file is the user's: a signal that ends the program afterwards
// leaves it in place.
TEST(Ostrun32, SampleLocalPrintKeyWritesTheScreen) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    const std::string temp = work.path() + "/tmp";
    std::filesystem::create_directory(temp);
    SampleSession s(work.path(), "", kLines, kColumns, {"TMP=" + temp});
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until("\x10", "Output written to " + temp + "/Osr")) << screen.text();
    const std::string message = s.row_with("Output written to ");
    const size_t from = message.find(temp);
    const std::string path = message.substr(from, message.find(' ', from) - from);
    s.program().signal(SIGTERM);
    EXPECT_EQ(s.program().wait_exit(), 128 + SIGTERM);
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::vector<uint8_t> image = ost_test::read_file(path);
    EXPECT_NE(std::string(image.begin(), image.end()).find("  Item number:"), std::string::npos);
}

// A start-up Zel module that is a FIFO nobody writes to, or a device that
// never ends, is refused unread: the sample starts at once and says why its
// procedures are missing.
TEST(Ostrun32, SampleStartUpModuleThatIsNoFileIsRefusedAtOnce) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    const std::string fifo = work.file("modules");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& module : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(module);
        SampleSession s(work.path(), "", kLines, kColumns, {"SMINITZEL=" + module});
        ASSERT_TRUE(s.wait_shows("Bad file format (SMINITZEL " + module.substr(0, 20))) << s.screen().text();
        s.program().signal(SIGTERM);
        EXPECT_EQ(s.program().wait_exit(), 128 + SIGTERM);
    }
}

// The list: Down on its last item says "No more data", as PgDn does at the
// end, and the list stays as it was; once the window is closed Down moves
// between the start screen's fields again. A list that holds only the first
// 1000 of more items says so.
TEST(Ostrun32, SampleListSaysWhereItEnds) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    struct ListCase {
        const char* what;
        int items;
        const char* shown;  // on the status line once the list is open, or ""
    };
    const ListCase kCases[] = {
        {"three items", 3, ""},
        {"more than the list holds", 1005, "The list shows the first 1000 of 1005 items."},
    };
    for (const ListCase& c : kCases) {
        SCOPED_TRACE(c.what);
        ost_test::TempDir work;
        SampleSession s(work.path());
        const auto& screen = s.screen();
        ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
        std::string fill = "DELETE FROM stock\n";
        for (int item = 1; item <= c.items; ++item)
            fill += "INSERT INTO stock VALUES (" + std::to_string(item) + ", 'Part " + std::to_string(item) + "', 1)\n";
        EXPECT_EQ(SampleSession::database_answer(work.path(), fill).find("error"), std::string::npos);
        ASSERT_TRUE(s.type_until(kF4, "All stock items")) << screen.text();
        ASSERT_TRUE(s.wait_shows("3  Part 3  1")) << screen.text();
        s.settle();
        if (*c.shown != '\0') {
            EXPECT_TRUE(s.wait_shows(c.shown)) << screen.text();
            // The word about the list goes when the list closes.
            ASSERT_TRUE(s.type_until(kKeyEsc, "Stock items")) << screen.text();
            EXPECT_TRUE(s.wait_gone(c.shown)) << screen.text();
            EXPECT_TRUE(s.wait_shows("An item number from 1 to 9999")) << screen.text();
            continue;
        }
        s.type_and_settle(kDown + kDown);
        EXPECT_FALSE(screen.shows("No more data")) << screen.text();
        ASSERT_TRUE(s.type_until(kDown, "No more data")) << screen.text();
        const std::string list = s.row_with("1  Part 1  1");
        s.type_and_settle(" ");
        EXPECT_FALSE(screen.shows("No more data")) << screen.text();
        EXPECT_EQ(s.row_with("1  Part 1  1"), list);
        ASSERT_TRUE(s.type_until(kKeyEsc, "Stock items")) << screen.text();
        ASSERT_TRUE(s.wait_gone("All stock items")) << screen.text();
        EXPECT_TRUE(s.type_until(kDown, "What the item is")) << screen.text();
    }
}

// Options, Database, Connect: the dialog offers the current engine (vdb in
// the sample); its file box lists the database but not the database's
// journals ("j0" and "j1" before its name).
TEST(Ostrun32, SampleConnectDialogOffersTheCurrentEngineAndItsDatabases) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    for (const char* name : {"j0stockdb", "j1stockdb", "j2stockdb", "j0other"}) {
        std::FILE* f = std::fopen((work.path() + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    s.type_and_settle(kCtrlF10);
    ASSERT_TRUE(s.type_until(kF10 + kRight + kRight + kDown, "Connect to a database")) << screen.text();
    ASSERT_TRUE(s.type_until("\r", "Connect to Database")) << screen.text();
    s.settle();
    EXPECT_NE(s.row_with("Engine:").find("Engine:      vdb"), std::string::npos) << screen.text();
    ASSERT_TRUE(s.type_until("\r", "Directories")) << screen.text();
    s.settle();
    EXPECT_TRUE(s.wait_shows("stockdb")) << screen.text();
    EXPECT_FALSE(screen.shows("j0stockdb")) << screen.text();
    EXPECT_FALSE(screen.shows("j1stockdb")) << screen.text();
    EXPECT_TRUE(s.wait_shows("j2stockdb")) << screen.text();  // no journal's name
    EXPECT_TRUE(s.wait_shows("j0other")) << screen.text();    // no database beside it
}

// A link that asks for an outer join on the built-in engine, which has none:
// the screen opens as any other, and a SELECT through the link is refused
// before the engine gets a statement it cannot read, with the message that
// says why; the transaction manager then notes the failed request as it
// notes any refused statement, and the screen stays.
TEST(Ostrun32, SampleOuterJoinLinkIsRefusedByItsStatement) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    const std::string tools = run_env_dir("OST_BINARY_DIR") + "/tools";
    const std::string library = work.path() + "/oj.lib";
    std::filesystem::copy_file(run_env_dir("OST_BINARY_DIR") + "/examples/sample.lib", library);
    const std::vector<uint8_t> source = ost_test::read_file(run_env_dir("OST_SOURCE_DIR") + "/examples/orders.txt");
    std::string text(source.begin(), source.end());
    const std::string from = "  tm type seq\n";
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), "  tm type srv\n  tm join_type left\n");
    // A server view's members show one row each: the orders become single
    // fields, outside a grid.
    for (const std::string line : {"  occurrences 8\n", "  maximum 1000\n"})
        for (size_t p = text.find(line); p != std::string::npos; p = text.find(line)) text.erase(p, line.size());
    const size_t grid = text.find("grid lines");
    const size_t link = text.find("link l1");
    ASSERT_TRUE(grid != std::string::npos && link != std::string::npos && grid < link);
    text.erase(grid, link - grid);
    std::FILE* out = std::fopen((work.path() + "/orders.txt").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    const std::string build = "cd '" + work.path() + "' && '" + tools + "/scrc' -o orders orders.txt && '" + tools +
                              "/ostlib' remove oj.lib orders && '" + tools + "/ostlib' add oj.lib orders orders";
    ASSERT_EQ(std::system(build.c_str()), 0);

    SampleSession s(work.path(), "", kLines, kColumns, {"SMFLIBS=" + library});
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until(kF7, "Customer orders")) << screen.text();
    s.settle();
    EXPECT_FALSE(screen.shows("outer join")) << screen.text();
    ASSERT_TRUE(s.type_until("1" + kKeyF3, "does not support outer joins")) << screen.text();
    s.settle();
    EXPECT_FALSE(screen.shows("@dmretcode")) << screen.text();
    EXPECT_FALSE(screen.shows("Ann Lee")) << screen.text();
    s.type_and_settle(" ");
    EXPECT_FALSE(screen.shows("outer join")) << screen.text();
    EXPECT_TRUE(s.wait_shows("reported an error")) << screen.text();
    s.type_and_settle(" ");
    EXPECT_FALSE(screen.shows("reported an error")) << screen.text();
    EXPECT_TRUE(s.wait_shows("Customer orders")) << screen.text();
}

// A query that finds nothing empties the orders screen, the customer number
// included: the cursor is at the number's first position, so that a digit
// typed then is taken (before, it stood after the blank of the old text and
// the digit was refused with the bell).
TEST(Ostrun32, SampleQueryThatEmptiesTheFieldsPutsTheCursorAtTheirStart) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until(kF7, "Customer orders")) << screen.text();
    ASSERT_TRUE(s.type_until("9", "Customer: 9")) << screen.text();
    s.type_and_settle(kKeyF3);
    EXPECT_NE(s.row_with("Customer:").find("Customer:           Name:"), std::string::npos) << screen.text();
    const int bells = screen.bells();
    ASSERT_TRUE(s.type_until("3", "Customer: 3")) << screen.text();
    EXPECT_EQ(screen.bells(), bells);
}

// The orders screen's keys are required: after F6 (a new customer) the
// cursor is on the customer number, F2 refuses an empty customer number
// ("Entry required") and a line without its order number, and stores nothing
// numbered 0; typed in, F2 saves and says so. F3 on a customer that does not
// exist says so too.
TEST(Ostrun32, SampleOrdersKeysAreRequiredAndNewStartsAtTheCustomer) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until(kF7, "Customer orders")) << screen.text();
    // A customer that does not exist; the message goes with the next key,
    // which acts: another number and F3.
    ASSERT_TRUE(s.type_until("9" + kKeyF3, "There is no customer 9.")) << screen.text();
    ASSERT_TRUE(s.type_until("1" + kKeyF3, "Ann Lee")) << screen.text();
    EXPECT_FALSE(screen.shows("There is no customer")) << screen.text();
    // Into the grid, then F6: the cursor goes to "Customer:".
    ASSERT_TRUE(s.type_until(kTab + kTab, "The order's number")) << screen.text();
    ASSERT_TRUE(s.type_until(kF6, "A customer number")) << screen.text();
    EXPECT_EQ(s.row_with("Ann Lee"), "") << screen.text();
    // No customer number: refused, as Tab out of the empty field is.
    ASSERT_TRUE(s.type_until(kKeyF2, "Entry required")) << screen.text();
    s.type_and_settle(" ");
    EXPECT_TRUE(s.wait_shows("A customer number")) << screen.text();
    // The customer number typed, and an item and a quantity on the first
    // line without its order number: refused.
    s.type_and_settle("5" + kTab + "Cy Dunn" + kTab + kTab + "7" + kTab + "3");
    ASSERT_TRUE(s.type_until(kKeyF2, "Type the order's number first.")) << screen.text();
    s.type_and_settle(" ");
    EXPECT_TRUE(s.type_until("501", "The order's number")) << screen.text();
    ASSERT_TRUE(s.type_until(kKeyF2, "Saved customer 5.")) << screen.text();
    EXPECT_TRUE(end_from_orders(s));
    EXPECT_EQ(sample_query(work, "SELECT cust_id, name FROM customers ORDER BY cust_id"),
              "1\tAnn Lee\n2\tBob Hill\n5\tCy Dunn\n");
    EXPECT_EQ(sample_query(work, "SELECT order_id, cust_id, item, qty FROM orders WHERE cust_id = 5 OR order_id = 0"),
              "501\t5\t7\t3\n");
}

// The system menu bar's Transaction, Save (Ctrl-F10, F10) takes the same
// check as F2 (the hook function of the orders screen's table view): an empty
// customer number is refused ("Entry required") and nothing numbered 0 is
// stored.
TEST(Ostrun32, SampleOrdersMenuSaveChecksTheKeysAsF2Does) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until(kF7, "Customer orders")) << screen.text();
    ASSERT_TRUE(s.type_until(kF6, "A customer number")) << screen.text();
    // Transaction, then down to its Save item and Enter; back to the
    // sample's bar afterwards.
    const auto menu_save = [&](const std::string& expected) -> ::testing::AssertionResult {
        // From the customer number (in the grid Down does not reach the
        // menu's items).
        s.type_and_settle(kHome);
        s.type_and_settle(kCtrlF10);
        if (!s.type_until(kF10, "Transaction")) return ::testing::AssertionFailure() << "no menu bar";
        if (!s.type_until(kRight + kRight + kRight, "Commands of the screen's transaction"))
            return ::testing::AssertionFailure() << "no Transaction menu";
        if (!s.type_until(kDown, "Continue")) return ::testing::AssertionFailure() << "no menu items";
        bool on_save = false;
        for (int k = 0; k < 8 && !on_save; ++k) {
            s.type_and_settle(kDown);
            on_save = screen.shows("Write the changes to the database");
        }
        if (!on_save) return ::testing::AssertionFailure() << "no Save item\n" << screen.text();
        const std::string menu = screen.text();
        const bool shown = s.type_until("\r", expected);
        const std::string after = screen.text();
        s.type_and_settle(kCtrlF10);
        if (!shown) return ::testing::AssertionFailure() << "Save does not show " << expected << "\n" << menu << "\n" << after;
        return ::testing::AssertionSuccess();
    };
    // No customer number (Tab does not leave the empty field): refused.
    ASSERT_TRUE(menu_save("Entry required")) << screen.text();
    s.type_and_settle(" ");
    EXPECT_TRUE(s.wait_shows("A customer number")) << screen.text();
    EXPECT_TRUE(end_from_orders(s));
    EXPECT_EQ(sample_query(work, "SELECT cust_id, name FROM customers ORDER BY cust_id"), "1\tAnn Lee\n2\tBob Hill\n");
    EXPECT_EQ(sample_query(work, "SELECT order_id FROM orders WHERE order_id = 0 OR cust_id = 0"), "");
}

// The sample's text fields take double quotes, percent signs and single
// quotes as typed, and the database stores them so.
TEST(Ostrun32, SampleTextFieldsKeepQuotesAndPercentSigns) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until("7" + kTab + "O'Brien 50% \"it's\"", "O'Brien 50% \"it's\"")) << screen.text();
    ASSERT_TRUE(s.type_until(kKeyF2, "Saved item 7.")) << screen.text();
    // The orders screen's customer name too.
    ASSERT_TRUE(s.type_until(kF7, "Customer orders")) << screen.text();
    ASSERT_TRUE(s.type_until(kF6, "A customer number")) << screen.text();
    s.type_and_settle("6" + kTab + "Al's 100%" + kTab + "601");
    ASSERT_TRUE(s.type_until(kKeyF2, "Saved customer 6.")) << screen.text();
    EXPECT_TRUE(end_from_orders(s));
    EXPECT_EQ(sample_query(work, "SELECT descr FROM stock WHERE item = 7"), "O'Brien 50% \"it's\"\n");
    EXPECT_EQ(sample_query(work, "SELECT name FROM customers WHERE cust_id = 6"), "Al's 100%\n");
}

// A message waits for its key on the status line while the terminal changes
// its size: it is laid out again on the new status line.
TEST(Ostrun32, SampleWaitingMessageFollowsAResize) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path(), "", 24, 80);
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until("0" + kTab, "ERROR: Value out of range")) << screen.text();
    const struct {
        int lines, columns;
    } kSizes[] = {{24, 60}, {24, 100}, {24, 80}};
    for (const auto& size : kSizes) {
        SCOPED_TRACE(size.columns);
        s.resize(size.lines, size.columns);
        std::string status = screen.row(size.lines - 1);
        EXPECT_EQ(status.rfind("ERROR: Value out of range", 0), 0u) << screen.text();
        status.erase(status.find_last_not_of(' ') + 1);
        EXPECT_EQ(status, "ERROR: Value out of range") << screen.text();
    }
    s.type_and_settle(" ");
    EXPECT_TRUE(s.wait_gone("Value out of range")) << screen.text();
    EXPECT_TRUE(s.wait_shows("An item number from 1 to 9999")) << screen.text();
}

// A character the field's check refuses, typed over the value that Tab
// selected (here the quantity's): nothing changes, and F2 saves the value.
TEST(Ostrun32, SampleRefusedCharacterLeavesTheValue) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until("7" + kTab + "Bolts" + kTab + "120", "120")) << screen.text();
    ASSERT_TRUE(s.type_until(kShiftTab + kTab, "How many are in stock")) << screen.text();
    s.settle();
    const size_t before = s.program().output().size();
    s.type_and_settle("x");
    EXPECT_NE(s.program().output().find('\a', before), std::string::npos) << "no bell";
    EXPECT_EQ(s.row_with("Quantity:"), "  Quantity:     120") << screen.text();
    ASSERT_TRUE(s.type_until(kKeyF2, "Saved item 7.")) << screen.text();
    // On the item number a letter leaves the number too: Tab goes on.
    ASSERT_TRUE(s.type_until(kShiftTab + kShiftTab, "An item number from 1 to 9999")) << screen.text();
    s.type_and_settle("x" + kTab);
    EXPECT_FALSE(screen.shows("Entry required")) << screen.text();
    EXPECT_EQ(s.row_with("Item number:"), "  Item number:  7") << screen.text();
    EXPECT_TRUE(end_from_stock(s));
    EXPECT_EQ(sample_query(work, "SELECT item, descr, qty FROM stock"), "7\tBolts\t120\n");
}

// While a message box waits for its answer, F10 leaves the menu bar shut:
// the box keeps the keys; once it is answered F10 opens the bar again.
TEST(Ostrun32, SampleMenuBarStaysShutOverAMessageBox) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until("7" + kKeyEsc, "Leave without saving the typed values?")) << screen.text();
    s.type_and_settle(kF10);
    EXPECT_FALSE(screen.shows("System menu")) << screen.text();
    EXPECT_TRUE(s.wait_shows("Leave without saving the typed values?")) << screen.text();
    // Enter takes No, the default: the box closes and the start screen stays.
    s.type_and_settle("\r");
    ASSERT_TRUE(s.wait_gone("Leave without saving the typed values?")) << screen.text();
    EXPECT_TRUE(s.wait_shows("Item number:  7")) << screen.text();
    EXPECT_TRUE(s.type_until(kF10, "System menu")) << screen.text();
    s.type_and_settle(kKeyEsc);
    EXPECT_TRUE(s.wait_gone("System menu")) << screen.text();
    EXPECT_TRUE(end_from_stock(s));
}

// The report viewer in a small terminal, scrolled down a page, then the
// terminal grows: a scroll gave the viewer the size it had then, which it
// keeps; the rest of the page shows with the next scroll.
TEST(Ostrun32, SampleViewerKeepsItsSizeAfterAScrollWhenTheTerminalGrows) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path(), "", 12, 60);
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    std::string fill = "DELETE FROM stock\n";
    for (int item = 1; item <= 25; ++item)
        fill += "INSERT INTO stock VALUES (" + std::to_string(item) + ", 'Gear " + std::to_string(100 + item) + "', 1)\n";
    EXPECT_EQ(SampleSession::database_answer(work.path(), fill).find("error"), std::string::npos);
    ASSERT_TRUE(s.type_until(kViewItem, "Page 1 of 3")) << screen.text();
    ASSERT_TRUE(s.type_until(kDown, "Gear 111")) << screen.text();
    ASSERT_TRUE(s.type_until(kDown, "Page 2 of 3")) << screen.text();
    EXPECT_FALSE(screen.shows("Gear 120")) << screen.text();
    s.resize(25, 80);
    s.settle();
    EXPECT_TRUE(s.wait_shows("Gear 112")) << screen.text();
    EXPECT_FALSE(screen.shows("Sample stock list")) << screen.text();
    // Down shows the rest of the second page: its last item and its footer.
    ASSERT_TRUE(s.type_until(kDown, "Sample stock list")) << screen.text();
    EXPECT_TRUE(s.wait_shows("Gear 122")) << screen.text();
    EXPECT_TRUE(s.wait_shows("Page 2 of 3")) << screen.text();
    ASSERT_TRUE(s.type_until(kKeyEsc, "Stock items")) << screen.text();
    EXPECT_TRUE(end_from_stock(s));
}

namespace {
// The bells the program rang in its output since the byte at from.
int bells_since(SampleSession& s, size_t from) {
    const std::string& out = s.program().output();
    return static_cast<int>(std::count(out.begin() + static_cast<std::ptrdiff_t>(std::min(from, out.size())), out.end(), '\a'));
}
}  // namespace

// Control keys that no key of the terminal stands for are no text: each rings
// the bell and stores nothing. A description read from the database that
// holds control bytes shows them as "?", on the start screen and in the list,
// never as the line glyphs those bytes draw in a border.
TEST(Ostrun32, SampleControlKeysRingTheBellAndStoreNothing) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until("60" + kTab, "What the item is")) << screen.text();
    s.settle();
    const size_t before = s.program().output().size();
    s.type_and_settle("\x03\x01X\x04");  // Ctrl-C, Ctrl-A, X, Ctrl-D
    EXPECT_EQ(bells_since(s, before), 3);
    EXPECT_EQ(s.row_with("Description:"), "  Description:  X") << screen.text();
    ASSERT_TRUE(s.type_until(kKeyF2, "Saved item 60.")) << screen.text();

    // Control bytes put in by another program.
    EXPECT_EQ(SampleSession::database_answer(work.path(), "INSERT INTO stock VALUES (61, 'A\x03" "B\x01', 5)").find("error"),
              std::string::npos);
    // Back-tab goes to the description's start, again to the item number.
    ASSERT_TRUE(s.type_until(kShiftTab + kShiftTab + "61" + kKeyF3, "Found item 61.")) << screen.text();
    EXPECT_EQ(s.row_with("Description:"), "  Description:  A?B?") << screen.text();
    ASSERT_TRUE(s.type_until(kF4, "All stock items")) << screen.text();
    EXPECT_TRUE(s.wait_shows("A?B?")) << screen.text();
    EXPECT_TRUE(s.type_until(kKeyEsc, "Found item 61.")) << screen.text();
    EXPECT_TRUE(s.wait_gone("All stock items")) << screen.text();
    EXPECT_TRUE(end_from_stock(s));
    EXPECT_EQ(SampleSession::database_answer(work.path(), "SELECT item, descr FROM stock WHERE item = 60"), "60\tX\n");
}

// Tab into a field that holds a value, then typing: the first character
// replaces the value, as typing over the value Tab selects does in windows.
// Ctrl-U, which the key line names, empties the field.
TEST(Ostrun32, SampleTypingAfterTabReplacesTheValue) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    EXPECT_TRUE(s.wait_shows("Ctrl-U empty a field")) << screen.text();
    ASSERT_TRUE(s.type_until("7" + kTab + "Bolts" + kTab + "120", "120")) << screen.text();
    // Tab from the quantity goes round to it again.
    ASSERT_TRUE(s.type_until(kTab + kTab, "What the item is")) << screen.text();
    ASSERT_TRUE(s.type_until(kTab, "How many are in stock")) << screen.text();
    s.type_and_settle("150");
    EXPECT_EQ(s.row_with("Quantity:"), "  Quantity:     150") << screen.text();
    EXPECT_FALSE(screen.shows("out of range")) << screen.text();
    // Typing after the cursor moved inside the value adds to it (insert mode).
    s.type_and_settle(kLeft + "9");
    EXPECT_EQ(s.row_with("Quantity:"), "  Quantity:     1590") << screen.text();
    // Back-tab goes to the quantity's start, again to the description.
    ASSERT_TRUE(s.type_until(kShiftTab + kShiftTab, "What the item is")) << screen.text();
    s.type_and_settle("\x15");  // Ctrl-U
    EXPECT_EQ(s.row_with("Description:"), "  Description:") << screen.text();
    s.type_and_settle("Nuts");
    ASSERT_TRUE(s.type_until(kKeyF2, "Saved item 7.")) << screen.text();
    EXPECT_TRUE(end_from_stock(s));
    EXPECT_EQ(SampleSession::database_answer(work.path(), "SELECT item, descr, qty FROM stock"), "7\tNuts\t1590\n");
}

// F8 deletes the item whose number is typed, after asking; No, the default,
// keeps it. A number that no item has is said so.
TEST(Ostrun32, SampleF8DeletesTheItemAfterAsking) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    const std::string kF8 = "\x1b[19~";
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    EXPECT_TRUE(s.wait_shows("F8 delete")) << screen.text();
    ASSERT_TRUE(s.type_until("7" + kTab + "Bolts" + kTab + "120" + kKeyF2, "Saved item 7.")) << screen.text();
    ASSERT_TRUE(s.type_until(kF8, "Delete item 7?")) << screen.text();
    s.type_and_settle("\r");
    EXPECT_TRUE(s.wait_gone("Delete item 7?")) << screen.text();
    EXPECT_EQ(SampleSession::database_answer(work.path(), "SELECT item FROM stock"), "7\n");
    ASSERT_TRUE(s.type_until(kF8, "Delete item 7?")) << screen.text();
    s.type_and_settle(kTab);
    ASSERT_TRUE(s.type_until("\r", "Deleted item 7.")) << screen.text();
    EXPECT_EQ(s.row_with("Item number:"), "  Item number:") << screen.text();
    EXPECT_EQ(SampleSession::database_answer(work.path(), "SELECT item FROM stock"), "");
    ASSERT_TRUE(s.type_until("7" + kF8, "There is no item 7.")) << screen.text();
    EXPECT_FALSE(screen.shows("Delete item")) << screen.text();
    s.type_and_settle(kF5);
    EXPECT_TRUE(end_from_stock(s));
}

// Ctrl-X on the orders screen with a changed name asks what Esc asks:
// Cancel, the default, stays with the change; OK ends the application
// without saving it.
TEST(Ostrun32, SampleOrdersCloseApplicationAsksToDiscardChanges) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(orders_of_customer_1(s));
    s.type_and_settle(kTab + "Zed");
    ASSERT_TRUE(s.type_until(kCloseApplication, "Discard all changes?")) << screen.text();
    EXPECT_FALSE(screen.shows("Exit the application?")) << screen.text();
    s.type_and_settle("\r");
    EXPECT_TRUE(s.wait_gone("Discard all changes?")) << screen.text();
    EXPECT_TRUE(s.wait_shows("Zed")) << screen.text();
    ASSERT_TRUE(s.type_until(kCloseApplication, "Discard all changes?")) << screen.text();
    s.type_and_settle(kTab);
    s.program().type("\r");
    EXPECT_EQ(s.program().wait_exit(), 0) << screen.text() << s.program().errors();
    EXPECT_EQ(SampleSession::database_answer(work.path(), "SELECT name FROM customers WHERE cust_id = 1"), "Ann Lee\n");
}

// The system menu bar's "Exit" (Ctrl-F10, F10, Left from "==" to the last
// item, Enter) on the orders screen with a changed name asks what Ctrl-X
// asks: Cancel stays with the change and the bar's Exit asks again; OK ends
// the application without saving it. On the start screen, with nothing to
// lose, it is the runtime's "Exit the application?".
TEST(Ostrun32, SampleSystemMenuExitAsksToDiscardChanges) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    // The bar opens on "==", and Left from there wraps round to "Exit".
    auto exit_from_the_bar = [&](const char* asked) {
        if (!s.type_until(kF10, "Exit")) return false;
        if (s.row_with("Exit").find("Transaction") == std::string::npos && !s.type_until(kKeyEsc + kCtrlF10 + kF10, "Transaction"))
            return false;
        return s.type_until(kLeft + "\r", asked);
    };
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    s.type_and_settle(kCtrlF10);
    ASSERT_TRUE(exit_from_the_bar("Exit the application?")) << screen.text();
    s.type_and_settle(kTab);
    s.type_and_settle("\r");   // No
    EXPECT_TRUE(s.wait_gone("Exit the application?")) << screen.text();
    ASSERT_TRUE(s.type_until(kF7, "Customer orders")) << screen.text();
    s.type_and_settle("1");
    ASSERT_TRUE(s.type_until(kKeyF3, "Ann Lee")) << screen.text();
    s.type_and_settle(kTab + "Zed");
    ASSERT_TRUE(exit_from_the_bar("Discard all changes?")) << screen.text();
    EXPECT_FALSE(screen.shows("Exit the application?")) << screen.text();
    s.type_and_settle("\r");   // Cancel, the default
    EXPECT_TRUE(s.wait_gone("Discard all changes?")) << screen.text();
    EXPECT_TRUE(s.wait_shows("Zed")) << screen.text();
    ASSERT_TRUE(exit_from_the_bar("Discard all changes?")) << screen.text();
    s.type_and_settle(kTab);
    s.program().type("\r");   // OK
    EXPECT_EQ(s.program().wait_exit(), 0) << screen.text() << s.program().errors();
    EXPECT_EQ(SampleSession::database_answer(work.path(), "SELECT name FROM customers WHERE cust_id = 1"), "Ann Lee\n");
}

// F7 closes what the orders screen shows: the screen is emptied and the
// status line says so; a second F7 says that nothing is open.
TEST(Ostrun32, SampleOrdersF7ClosesWhatIsOnTheScreen) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    ost_test::TempDir work;
    SampleSession s(work.path());
    const auto& screen = s.screen();
    ASSERT_TRUE(s.wait_shows("An item number from 1 to 9999")) << s.program().errors();
    ASSERT_TRUE(s.type_until(kF7, "Customer orders")) << screen.text();
    s.type_and_settle("2");
    ASSERT_TRUE(s.type_until(kKeyF3, "Bob Hill")) << screen.text();
    EXPECT_TRUE(s.wait_shows("201")) << screen.text();
    ASSERT_TRUE(s.type_until(kF7, "Closed customer 2.")) << screen.text();
    EXPECT_FALSE(screen.shows("Bob Hill")) << screen.text();
    EXPECT_FALSE(screen.shows("201")) << screen.text();
    ASSERT_TRUE(s.type_until(kF7, "There is nothing to close")) << screen.text();
    // The screen works on: the next customer is selected without a question.
    s.type_and_settle(" ");
    s.type_and_settle("1");
    EXPECT_TRUE(s.type_until(kKeyF3, "Ann Lee")) << screen.text();
    EXPECT_FALSE(screen.shows("Discard all changes?")) << screen.text();
    EXPECT_TRUE(end_from_orders(s));
}
