// The initialisation file's choice, its options, colour texts, alias
// sections and key tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/setup.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdriver.h"
#include "mswin/mwhelp.h"
#include "mswin/mwinit.h"
#include "mswin/mwoptions.h"
#include "mswin/mwpalette.h"
#include "pi/pidriver.h"
#include "pi/pimsg.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "sm_pi.h"
#include "support/mswin_harness.h"
#include "support/tempdir.h"
#include "zel/dbhook.h"
#include "zel/zelstmt.h"
#include "sm_alloc.h"

namespace {

// Gathers what the printing hook receives. The hook is a plain function and can carry no state of
// its own, and it only appends, so a test clears this before the call it wants to watch.
std::string g_printed;
// Joins printed pieces as they would appear: a null text counts as empty, and a non-zero line_end
// adds a newline. The expected texts therefore end in "\n" where the printer asked for a line end.
int record_print(const char* text, int line_end) {
    g_printed += text != nullptr ? text : "";
    if (line_end != 0) g_printed += "\n";
    return 0;
}

// Runs each test inside its own temporary directory, so relative names such as "opts.ini" and
// "ostrun32.ini" are looked for there and not where the test program was started. A test calls
// install with its file's text first and asks the driver afterwards.
class DriverOptions : public ::testing::Test {
protected:
    // The old working directory is read before the change of directory, because TearDown needs it
    // to go back.
    void SetUp() override {
        mswin_test_fresh();
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        home_ = here;
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    // The driver's state and the chosen file name are dropped first, since both belong to this
    // test's file. The directory is left before dir_ is destroyed, as the members go only after
    // TearDown has returned.
    void TearDown() override {
        mswin_test_forget();
        dbi_set_ini_name(nullptr);
        ASSERT_EQ(chdir(home_.c_str()), 0);
    }
    // The driver installed on a file holding the text (no file for null).
    void install(const char* ini_text) {
        // With null no file is written but the name is still handed over, so the driver meets a
        // name with nothing behind it.
        if (ini_text != nullptr) dir_.write("opts.ini", ini_text);
        sm_pi_mw_setup("opts.ini");
    }
    // Starts from a zeroed structure, so a non-zero flag, threshold or pointer in the answer was
    // put there by the driver. A failed call is recorded and the structure is still returned,
    // which lets the caller's own checks report as well.
    PiDriverOptions read_options() {
        PiDriverOptions o{};
        EXPECT_EQ(wc_driver_entry(PI_OP_DRIVER_OPTIONS, 0, &o), 0);
        return o;
    }

    ost_test::TempDir dir_;
    std::string home_;
};

// ---- The file ----

struct ChoiceCase {
    // Shown by SCOPED_TRACE when a check fails, to tell which row it was.
    const char* what;
    std::vector<std::string> args;  // after the program's name
    bool present_ostrun32;           // "ostrun32.ini" in the directory
    const char* want_file;
    const char* want_application;
    // The arguments expected after the program's name once the switch and its file have been taken
    // out.
    std::vector<std::string> want_left;
};

// Each row builds an argument list as main would get it, lets wc_ini_choose_file shorten it in
// place, and checks the file, the application name and what is left. For "-inifile b.ini s" the
// file is "b.ini", the application is "b" (the file's name without directory and ending), and argc
// falls from 4 to 2 with only "s" after the program's name.
TEST_F(DriverOptions, ChoosesTheFileFromTheCommandLine) {
    // Written once and present for every row, while "ostrun32.ini" is removed and made again row
    // by row.
    dir_.write("b.ini", "[Ostrivans Options]\n");
    const ChoiceCase cases[] = {
        {"no switch, no file", {"start"}, false, "ostr5w32.ini", "ostr5w32", {"start"}},
        {"no switch, program's file", {"start"}, true, "ostrun32.ini", "ostrun32", {"start"}},
        {"-ini last", {"start", "-ini"}, true, "ostrun32.ini", "ostrun32", {"start"}},
        {"-ini -x", {"-ini", "-x"}, true, "ostrun32.ini", "ostrun32", {"-x"}},
        {"/INI is no switch", {"/INI", "name"}, true, "ostrun32.ini", "ostrun32", {"/INI", "name"}},
        {"-inifile b.ini", {"-inifile", "b.ini", "s"}, true, "b.ini", "b", {"s"}},
        {"a file not found", {"-ini", "gone.ini"}, true, "ostr5w32.ini", "ostr5w32", {}},
        // "/" begins an absolute path: a screen named by one stays, and one
        // after the switch is its file.
        {"an absolute path beginning /ini", {"/initial/start.scr"}, true, "ostrun32.ini", "ostrun32",
         {"/initial/start.scr"}},
        {"-ini and an absolute path", {"-ini", "B_DIR/b.ini", "s"}, true, "B_DIR/b.ini", "b", {"s"}},
        {"/ini and an absolute path", {"/ini", "B_DIR/b.ini"}, true, "B_DIR/b.ini", "b", {}},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The choice is kept in the context and in the name dbi_ini_name answers. Both are reset,
        // or a row could pass on the choice of the row before.
        mswin_test_forget();
        dbi_set_ini_name(nullptr);
        ::unlink("ostrun32.ini");
        // The name matches that of the program in the argument list, which is how it is found
        // without a switch. Rows without it fall back to "ostr5w32.ini".
        if (c.present_ostrun32) dir_.write("ostrun32.ini", "[Ostrivans Options]\n");
        // B_DIR stands for the test's directory (an absolute path).
        auto placed = [this](std::string text) {
            // rfind with position 0 matches only at the start of the text, so the five characters
            // are replaced just where they lead: "B_DIR/b.ini" becomes the directory followed by
            // "/b.ini".
            if (text.rfind("B_DIR", 0) == 0) text.replace(0, 5, dir_.path());
            return text;
        };
        // The strings live here and argv only points into them. All are added before the first
        // pointer is taken, because a growing vector moves its strings and would leave earlier
        // pointers dangling.
        std::vector<std::string> store = {"/usr/bin/ostrun32"};
        for (const std::string& a : c.args) store.push_back(placed(a));
        std::vector<char*> argv;
        for (std::string& s : store) argv.push_back(s.data());
        // The closing null is not counted in argc: for the single argument "start" argc is 2 and
        // argv has three elements.
        argv.push_back(nullptr);
        int argc = static_cast<int>(store.size());
        wc_ini_choose_file(&argc, argv.data());
        EXPECT_EQ(mw_context().ini_file, placed(c.want_file));
        EXPECT_EQ(mw_context().application_name, c.want_application);
        EXPECT_EQ(dbi_ini_name(), placed(c.want_file));
        std::vector<std::string> left;
        // Index 0 is the program's name, which is not part of the comparison.
        for (int k = 1; k < argc; ++k) left.emplace_back(argv[static_cast<size_t>(k)]);
        EXPECT_EQ(left, c.want_left);
        // The list must still end in null at its new, shorter length, since code that walks argv
        // may stop at the null and not at argc.
        EXPECT_EQ(argv[static_cast<size_t>(argc)], nullptr);
    }
}

// An absolute name is answered with 1 although the test made no such file, while a relative name
// that is not there gives 0. A caller therefore can't take 1 as proof that the file can be opened.
TEST_F(DriverOptions, AnAbsoluteNameIsTakenAsItStands) {
    EXPECT_EQ(wc_ini_file_exists("/nowhere/x.ini"), 1);
    EXPECT_EQ(wc_ini_file_exists("nowhere"), 0);
}

// ---- Op 10 ----

TEST_F(DriverOptions, WithoutTheSectionAProblemIsPrintedAndDefaultsFilled) {
    install(nullptr);
    // Set after install, so the text recorded is that of the options call alone.
    err_print_set_hook(record_print);
    g_printed.clear();
    const PiDriverOptions o = read_options();
    EXPECT_EQ(g_printed, "Problem opening or reading initialization file \"opts.ini\"\n");
    EXPECT_EQ(o.flags, PI_DRVOPT_STACKED_DIALOGS | PI_DRVOPT_KEEP_HIDDEN);
    EXPECT_EQ(o.move_threshold, 10);
    // The help path is an empty string and not null when nothing is configured. The assertion
    // stops the test before the comparison would read through a null pointer.
    ASSERT_NE(o.editor_help_path, nullptr);
    EXPECT_STREQ(o.editor_help_path, "");
}

// One file text and the complete answer expected for it. The values not named in the text are
// checked too, so an option that disturbs another one is noticed.
struct OptionCase {
    const char* what;
    const char* ini;
    int32_t want_flags;
    int32_t want_threshold;
    const char* want_help_path;
};
// Each row departs from the defaults (both flags, threshold 10, empty path) in one place. "abc"
// gives threshold 0 and not 10, because the default stands in only for a missing key. The help
// path a\b comes back as a/b.
const OptionCase kOptionCases[] = {
    {"MDI stacking", "[Ostrivans Options]\nStackedWindowType=MDI\n", PI_DRVOPT_KEEP_HIDDEN, 10, ""},
    {"threshold abc", "[Ostrivans Options]\nMoveThreshold=abc\n", PI_DRVOPT_STACKED_DIALOGS | PI_DRVOPT_KEEP_HIDDEN, 0, ""},
    {"hidden shown", "[Ostrivans Options]\nHideHiddenWindows=No\n", PI_DRVOPT_STACKED_DIALOGS, 10, ""},
    {"help path", "[Ostrivans Options]\nx=1\n[Ostrivans Help]\nEditorHelpPath=a\\b\n",
     PI_DRVOPT_STACKED_DIALOGS | PI_DRVOPT_KEEP_HIDDEN, 10, "a/b"},
};

TEST_F(DriverOptions, EachOptionOfTheLayer) {
    for (const OptionCase& c : kOptionCases) {
        SCOPED_TRACE(c.what);
        // Drops the options of the previous row before the next file is installed under the same
        // name.
        mswin_test_forget();
        install(c.ini);
        const PiDriverOptions o = read_options();
        EXPECT_EQ(o.flags, c.want_flags);
        EXPECT_EQ(o.move_threshold, c.want_threshold);
        EXPECT_STREQ(o.editor_help_path, c.want_help_path);
        // The threshold is also kept in the driver's context, and both places must agree.
        EXPECT_EQ(mw_context().move_threshold, c.want_threshold);
    }
}

struct ThreeDCase {
    const char* value;
    bool want_on;
};
// Both spellings of "no" switch the look off. "false" leaves it on, so the value is not read as a
// general yes or no.
const ThreeDCase kThreeD[] = {{"no", false}, {"No", false}, {"false", true}, {"Yes", true}};

TEST_F(DriverOptions, ThreeDNoClearsBothFlags) {
    for (const ThreeDCase& c : kThreeD) {
        SCOPED_TRACE(c.value);
        mswin_test_forget();
        // The joined string is a temporary that lives until the end of this statement, so the
        // pointer is good for the whole of install but not beyond it.
        install((std::string("[Ostrivans Options]\n3D=") + c.value + "\n").c_str());
        wc_ini_frame_options();
        const uint32_t both = MW_3D_CONTROLS | MW_3D_FORMS;
        // The two bits are compared as one mask: "no" must clear both and the other values must
        // leave both set, so a single bit left over fails either way.
        EXPECT_EQ(mw_context().flags & both, c.want_on ? both : 0u);
    }
}

TEST_F(DriverOptions, FrameTitleAndSetupValues) {
    // Copied into a string because the pointer may no longer hold the old text once the preset is
    // set again. A null and an empty preset are both remembered as empty and are put back as null
    // at the end.
    const std::string saved = setup_preset_get(2) != nullptr ? setup_preset_get(2) : "";
    install("[Ostrivans Options]\nFrameTitle=Orders\nSMPATH=/lib/a\n");
    wc_ini_frame_options();
    // FrameTitle replaces the application name as well as the title, so "Orders" is expected in
    // both.
    EXPECT_EQ(mw_context().application_name, "Orders");
    EXPECT_EQ(mw_context().frame_title, "Orders");
    ASSERT_NE(setup_preset_get(2), nullptr);
    EXPECT_STREQ(setup_preset_get(2), "/lib/a");
    setup_preset_set(2, saved.empty() ? nullptr : saved.c_str());
}

// ---- Op 8 ----

TEST_F(DriverOptions, ColourTextsFillTheSlotsAsked) {
    // Only red is given, and it lands in slot 4. The other slots show the defaults used when there
    // is no palette.
    install("[Ostrivans NoPaletteColors]\nred=1/2/3\n");
    std::vector<char*> slots(20, nullptr);
    char untouched[] = "x";
    // Every slot starts with the address of a local marker. Comparing addresses later tells a slot
    // the driver left alone from one it filled, whatever text it holds.
    for (char*& s : slots) s = untouched;
    EXPECT_EQ(wc_driver_entry(PI_OP_COLOUR_TEXTS, 20, slots.data()), 0);
    EXPECT_STREQ(slots[0], "128/128/128");
    EXPECT_STREQ(slots[1], "0/0/128");
    EXPECT_STREQ(slots[4], "1/2/3");
    EXPECT_STREQ(slots[7], "192/192/192");
    EXPECT_STREQ(slots[8], "0/0/0");
    // Twenty slots are offered but there are only sixteen texts, so slots 16 to 19 must keep the
    // marker.
    for (size_t k = 16; k < 20; ++k) EXPECT_EQ(slots[k], untouched);
    // Asked again, new copies come back: each call's texts are the caller's.
    std::vector<char*> again(4, untouched);
    // Three texts are asked for with room for four, so the fourth slot must stay as it was: the
    // count passed is a limit on what is written.
    EXPECT_EQ(wc_driver_entry(PI_OP_COLOUR_TEXTS, 3, again.data()), 0);
    EXPECT_NE(again[0], slots[0]);
    EXPECT_STREQ(again[0], slots[0]);
    EXPECT_NE(again[2], slots[2]);
    EXPECT_STREQ(again[2], "0/128/0");
    EXPECT_EQ(again[3], untouched);
    // Only the slots the driver filled are freed. The rest still point at the local marker, which
    // did not come from the allocator.
    for (size_t k = 0; k < 16; ++k) sm_ffree(slots[k]);
    for (size_t k = 0; k < 3; ++k) sm_ffree(again[k]);
}

// ---- Ops 4-7 ----

std::vector<std::string> enumerate(int kind) {
    // The helper walks one alias section through open, next, free and close, and returns its
    // entries as "name=value" in the order they were handed out.
    std::vector<std::string> seen;
    PiAliasHandle handle = nullptr;
    // A refused kind yields this one marker, which differs from the empty list of a section that
    // is missing or has no entries. Nothing was opened, so nothing is closed.
    if (wc_driver_entry(PI_OP_ALIAS_OPEN, kind, &handle) != 0) return {"refused"};
    // The handle travels inside the read structure, and each successful call puts the next name
    // and value beside it. A non-zero answer ends the loop.
    PiAliasRead read{nullptr, nullptr, handle};
    while (wc_driver_entry(PI_OP_ALIAS_NEXT, kind, &read) == 0) {
        // The text is copied before the entry is freed, because name and value point to memory
        // that the free call gives up.
        seen.push_back(std::string(read.name) + "=" + read.value);
        PiAliasEntry entry{read.name, read.value};
        wc_driver_entry(PI_OP_ALIAS_FREE, 0, &entry);
    }
    // Close takes the address of the handle and sets it to null, which the next check relies on.
    wc_driver_entry(PI_OP_ALIAS_CLOSE, kind, &handle);
    EXPECT_EQ(handle, nullptr);
    return seen;
}

// The colour section stops at "B=", so "C=3" after it is not reached and one entry remains. The
// 70-character font value is cut to its first 63. Kind 2 has no section here and gives an empty
// list, while kind 3 is refused at opening.
TEST_F(DriverOptions, AliasesStopAtAnEmptyValueAndCutLongOnes) {
    const std::string long_value(70, 'f');
    install(("[Ostrivans ColorTable]\nA=1\nB=\nC=3\n[Ostrivans FontTable]\nbig=" + long_value + "\n").c_str());
    EXPECT_EQ(enumerate(0), std::vector<std::string>{"A=1"});
    EXPECT_EQ(enumerate(1), std::vector<std::string>{"big=" + long_value.substr(0, 63)});
    EXPECT_EQ(enumerate(2), std::vector<std::string>{});
    EXPECT_EQ(enumerate(3), std::vector<std::string>{"refused"});
    PiAliasHandle handle = nullptr;
    EXPECT_EQ(wc_driver_entry(PI_OP_ALIAS_OPEN, 3, &handle), -1);
}

// ---- Ops 13 and 14 ----

struct KeyRowCase {
    // One expected row of a key table. The sequence may be given shorter than the eight bytes a
    // table entry holds, so each test decides how the remaining bytes are treated.
    const char* label;
    std::vector<uint8_t> sequence;
    int key;
};

const PiKeySequenceEntry* find_label(const PiKeySequenceEntry* rows, int n, const char* label) {
    // Rows without a label are passed over, because strcmp needs two real strings. The first match
    // is returned, and null means that no row has the label.
    for (int k = 0; k < n; ++k)
        if (rows[k].label != nullptr && std::strcmp(rows[k].label, label) == 0) return &rows[k];
    return nullptr;
}

TEST_F(DriverOptions, KeyTablesHoldTheirRows) {
    PiKeyTableRequest main{};
    PiKeyTableRequest wrap{};
    // The answer of these calls is the number of rows. It is asserted, since the searches below
    // walk that many entries and would run past a shorter table.
    ASSERT_EQ(wc_driver_entry(PI_OP_KEY_TABLE, 0, &main), 77);
    ASSERT_EQ(wc_driver_entry(PI_OP_KEY_TABLE_WRAP, 0, &wrap), 4);
    const KeyRowCase main_rows[] = {
        {"PgDn", {0, 34, 1}, 275},        {"PgUp", {0, 33, 1}, 276}, {"ShAlt RtArrow", {0, 39, 13}, 278},
        {"Alt F4", {0, 5, 5}, 258},       {"F12", {0, 123, 1}, 27649}, {"ShF9", {0, 120, 3}, 18689},
        {"Esc", {27}, 259},               {"ShF8", {0, 119, 3}, 309}, {"ShF10", {0, 121, 3}, 18945},
    };
    for (const KeyRowCase& c : main_rows) {
        SCOPED_TRACE(c.label);
        const PiKeySequenceEntry* e = find_label(main.entries, 77, c.label);
        ASSERT_NE(e, nullptr);
        // Only as many bytes as the row gives are compared, so this check says nothing about the
        // bytes after them.
        EXPECT_EQ(std::vector<uint8_t>(e->sequence, e->sequence + c.sequence.size()), c.sequence);
        EXPECT_EQ(e->key, c.key);
    }
    // Keys a terminal's key file names have no row here: the table is the
    // driver's own, and the pop-up menu is asked for with the right button.
    for (const char* label : {"Ctrl F10", "Help", "Ctrl Ins", "Ctrl J"}) {
        SCOPED_TRACE(label);
        EXPECT_EQ(find_label(main.entries, 77, label), nullptr);
    }
    // The same label and bytes can lead to another key in this table: "Tab" is 299 here but 265 in
    // the default table, and "Enter" is 300 here but 266 there.
    const KeyRowCase wrap_rows[] = {
        {"Tab", {9}, 299}, {"Enter", {13}, 300}, {"Shift Tab", {0, 9, 3}, 265}, {"Ctrl Enter", {10}, 266},
    };
    for (const KeyRowCase& c : wrap_rows) {
        SCOPED_TRACE(c.label);
        const PiKeySequenceEntry* e = find_label(wrap.entries, 4, c.label);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(e->sequence, e->sequence + c.sequence.size()), c.sequence);
        EXPECT_EQ(e->key, c.key);
    }
}

}  // namespace

namespace {

// The texts of op 8 are the caller's: they outlive the driver's shut-down and
// the caller frees them (the sanitizer's leak check at the program's end sees
// a text the driver kept or one nobody could free).
TEST(DriverColourTextRuns, TheCallerOwnsTheTextsOfEveryStart) {
    // Repeating the whole start and shut-down shows that texts handed out in one run don't disturb
    // the next.
    for (int run = 0; run < 10; ++run) {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        char* slots[PI_COLOUR_TEXT_COUNT] = {};
        EXPECT_EQ(wc_driver_entry(PI_OP_COLOUR_TEXTS, PI_COLOUR_TEXT_COUNT, slots), 0);
        // The driver is shut down before the texts are read, so the checks below would touch dead
        // memory if the texts belonged to it.
        mswin_test_forget();
        EXPECT_STREQ(slots[15], "255/255/255");
        EXPECT_STREQ(slots[0], "128/128/128");
        for (char* text : slots) sm_ffree(text);
    }
}

}  // namespace

namespace {

// The application hook sees the options once they are filled.
int g_hook_operation = -1;
// The recorded numbers start at -1, which is none of the values the test expects, so a hook that
// was not called can't pass for one that was.
int g_hook_value = -1;
void* g_hook_data = nullptr;
int32_t g_hook_threshold = -1;
// Copies the threshold while the call is going on. Reading it later through the saved pointer
// would not show whether the options were filled before or after the hook ran.
int record_app_hook(int operation, int value, void* data) {
    g_hook_operation = operation;
    g_hook_value = value;
    g_hook_data = data;
    g_hook_threshold = data != nullptr ? static_cast<PiDriverOptions*>(data)->move_threshold : -1;
    return 0;
}

TEST_F(DriverOptions, TheApplicationHookIsToldTheFilledOptions) {
    install("[Ostrivans Options]\nMoveThreshold=7\n");
    // The hook is global, so it is taken away right after the one call and before the checks.
    // Later tests then don't run into it.
    app_hook = record_app_hook;
    PiDriverOptions o{};
    EXPECT_EQ(wc_driver_entry(PI_OP_DRIVER_OPTIONS, 0, &o), 0);
    app_hook = nullptr;
    EXPECT_EQ(g_hook_operation, 6);
    EXPECT_EQ(g_hook_value, 0);
    // The hook gets the caller's own structure and not a copy, so it sees the very options that
    // the caller will use.
    EXPECT_EQ(g_hook_data, &o);
    EXPECT_EQ(g_hook_threshold, 7);
}

// Each value is tried twice, from a cleared flag and from a set one. "Yes" and "true" set it, "No"
// and "1" don't, and even "No" leaves a flag that is already set.
TEST_F(DriverOptions, KeepInMdiIsSetByAYesAndNeverCleared) {
    const struct {
        const char* value;
        bool want;
    } cases[] = {{"Yes", true}, {"true", true}, {"No", false}, {"1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        mswin_test_forget();
        install((std::string("[Ostrivans Options]\nKeepInMDI=") + c.value + "\n").c_str());
        // Cleared by hand so that a set flag afterwards can only come from reading the options.
        mw_context().flags &= ~MW_KEEP_IN_MDI;
        wc_ini_frame_options();
        EXPECT_EQ((mw_context().flags & MW_KEEP_IN_MDI) != 0, c.want);
        // Set by hand for the second half: the options are read again from the same file and the
        // flag must survive every one of the values.
        mw_context().flags |= MW_KEEP_IN_MDI;
        wc_ini_frame_options();
        EXPECT_NE(mw_context().flags & MW_KEEP_IN_MDI, 0u);
    }
}

// HelpFile names the default help book; found on the search path, the full
// path is the file the help hook opens and its directory the books'.
TEST_F(DriverOptions, AHelpFileFoundOnThePathIsKeptWithItsFullPath) {
    // The file has to exist before the help options are read, as the full path is recorded only
    // for a file that is found.
    dir_.write("app.hlp", "help");
    install("[Ostrivans Help]\nHelpFile=app.hlp\n");
    wc_ini_help();
    ASSERT_NE(pi_help_book(), nullptr);
    // The book keeps the name as it was written in the file, and only the context's help_file gets
    // the directory put in front.
    EXPECT_STREQ(pi_help_book(), "app.hlp");
    EXPECT_EQ(mw_context().help_file, dir_.path() + "/app.hlp");
    ASSERT_NE(pi_help_book_dir(), nullptr);
    EXPECT_EQ(std::string(pi_help_book_dir()), dir_.path());

    mswin_test_forget();
    // The first half left a directory here. It is emptied by hand, so the null expected at the end
    // shows that a missing file sets none.
    pi_help_set_book_dir(nullptr);
    install("[Ostrivans Help]\nHelpFile=gone.hlp\n");
    wc_ini_help();
    EXPECT_STREQ(pi_help_book(), "gone.hlp");
    EXPECT_EQ(mw_context().help_file, "gone.hlp");
    EXPECT_EQ(pi_help_book_dir(), nullptr);
}

}  // namespace

namespace {

// A display with a palette of 256 entries, 20 of them reserved.
int palette_display_caps(int index) {
    switch (index) {
        case RASTERCAPS: return RC_PALETTE;
        case SIZEPALETTE: return 256;
        case NUMRESERVED: return 20;
        case COLORRES: return 24;
        default: return 0;
    }
}
// Answers as many zeroed entries as were asked for, ignoring the device and the start index, so
// reading the system's colours succeeds without a real display.
UINT palette_display_entries(UINT, UINT count, PALETTEENTRY* out) {
    for (UINT k = 0; k < count; ++k) out[k] = PALETTEENTRY{};
    return count;
}
// Every colour counts as available exactly as asked for.
COLORREF palette_display_nearest(COLORREF c) { return c; }
// Lives as long as the program, so the pointer handed to the driver stays valid across every test
// that uses it.
constexpr MwPaletteDevice kPaletteDisplay = {palette_display_caps, palette_display_entries, palette_display_nearest};

// Adds the palette display to the surroundings of the option tests, so code that asks the device
// for its abilities takes the palette path.
class DriverPaletteOptions : public DriverOptions {
protected:
    // The base class goes first because it makes the fresh state. The display is then set on top
    // of it.
    void SetUp() override {
        DriverOptions::SetUp();
        mw_palette_device_set(&kPaletteDisplay);
    }
    // Undone in the opposite order: the palette is freed while the display it was made on is still
    // set, and only then does the base class take down the rest.
    void TearDown() override {
        wc_palette_free();
        mw_palette_device_set(nullptr);
        DriverOptions::TearDown();
    }
};

// PaletteUse makes the application palette for Enable, Friendly and Full in
// any case (Enable when the key is missing); anything else leaves the driver
// without one.
TEST_F(DriverPaletteOptions, PaletteUseMakesThePaletteOnlyForItsThreeWords) {
    // "Fullest" shows that the whole word is compared and not its beginning. The row with only
    // "x=1" has the section but not the key, which counts as Enable.
    const struct {
        const char* ini;
        bool want;
    } cases[] = {
        {"[Ostrivans Options]\nPaletteUse=Full\n", true},
        {"[Ostrivans Options]\nPaletteUse=full\n", true},
        {"[Ostrivans Options]\nPaletteUse=FRIENDLY\n", true},
        {"[Ostrivans Options]\nPaletteUse=enable\n", true},
        {"[Ostrivans Options]\nx=1\n", true},
        {"[Ostrivans Options]\nPaletteUse=Disable\n", false},
        {"[Ostrivans Options]\nPaletteUse=yes\n", false},
        {"[Ostrivans Options]\nPaletteUse=Fullest\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        mswin_test_forget();
        // The display is set again after the state was forgotten, so each row meets the same
        // device.
        mw_palette_device_set(&kPaletteDisplay);
        install(c.ini);
        // Frees a palette that may be left, so that the check below sees only what this row's
        // options made.
        wc_palette_free();
        wc_ini_frame_options();
        EXPECT_EQ(wc_palette_in_use() != 0, c.want);
    }
}

// With a palette the colour texts come from "Ostrivans PaletteColors" and the
// palette column of defaults; the other section is not read.
TEST_F(DriverPaletteOptions, WithAPaletteTheColourTextsComeFromThePaletteSection) {
    // Each section changes a different colour. Slot 4 must show the 9/9/9 of the palette section,
    // and slot 1 its default 0/0/191; a 1/1/1 there would mean the other section had been read.
    install("[Ostrivans Options]\nPaletteUse=Full\n[Ostrivans PaletteColors]\nred=9/9/9\n"
            "[Ostrivans NoPaletteColors]\nblue=1/1/1\n");
    wc_palette_free();
    wc_ini_frame_options();
    // Without a palette the texts would come from the other defaults, and every comparison below
    // would fail for a reason that has nothing to do with them.
    ASSERT_NE(wc_palette_in_use(), 0);
    std::vector<char*> slots(16, nullptr);
    EXPECT_EQ(wc_driver_entry(PI_OP_COLOUR_TEXTS, 16, slots.data()), 0);
    // The texts are compared letter by letter, so the three zeros in "000/255/255" count:
    // "0/255/255" would not match.
    const char* const want[16] = {"128/128/128", "0/0/191",     "0/191/0",     "0/191/191",
                                  "9/9/9",       "191/0/191",   "191/191/0",   "191/191/191",
                                  "0/0/0",       "0/0/255",     "0/255/0",     "000/255/255",
                                  "255/0/0",     "255/0/255",   "255/255/0",   "255/255/255"};
    for (size_t k = 0; k < 16; ++k) {
        EXPECT_STREQ(slots[k], want[k]) << k;
        sm_ffree(slots[k]);
    }
}

// The names op 5 hands out stay readable after op 7 closes the enumeration,
// until each entry is freed: the layer keeps them in its alias tables.
TEST_F(DriverOptions, AliasNamesOutliveTheEnumeration) {
    std::string ini = "[Ostrivans Dde]\n";
    // Enough keys that the key list is read again into a larger buffer.
    for (int k = 0; k < 40; ++k) ini += "service_alias_" + std::to_string(k) + "=srv" + std::to_string(k) + "\n";
    install(ini.c_str());
    PiAliasHandle handle = nullptr;
    ASSERT_EQ(wc_driver_entry(PI_OP_ALIAS_OPEN, 2, &handle), 0);
    // Holds only the pointers and copies no text. The later comparisons therefore read the
    // driver's own memory after the enumeration was closed.
    std::vector<PiAliasEntry> kept;
    PiAliasRead read{nullptr, nullptr, handle};
    while (wc_driver_entry(PI_OP_ALIAS_NEXT, 2, &read) == 0) kept.push_back(PiAliasEntry{read.name, read.value});
    EXPECT_EQ(wc_driver_entry(PI_OP_ALIAS_CLOSE, 2, &handle), 0);
    EXPECT_EQ(handle, nullptr);
    // Closing a handle that is already null is accepted and answers 0.
    PiAliasHandle none = nullptr;
    EXPECT_EQ(wc_driver_entry(PI_OP_ALIAS_CLOSE, 2, &none), 0);
    // Forty keys went in and forty must come out, in the order of the file, since each index is
    // compared with the number in its name.
    ASSERT_EQ(kept.size(), 40u);
    for (size_t k = 0; k < kept.size(); ++k) {
        EXPECT_EQ(std::string(kept[k].name), "service_alias_" + std::to_string(k));
        EXPECT_EQ(std::string(kept[k].value), "srv" + std::to_string(k));
    }
    for (PiAliasEntry& e : kept) EXPECT_EQ(wc_driver_entry(PI_OP_ALIAS_FREE, 0, &e), 0);
}

}  // namespace

namespace {

// Every row of the default key table: the label, the 8-byte sequence (zeros
// after the bytes given) and the logical key; Shift F10 is SPF10 as every
// other shifted function key but Shift F8.
TEST_F(DriverOptions, EveryRowOfTheDefaultKeyTable) {
    // Two sequences may lead to one key: "Esc" and "Ctrl E" both give 259. The shifted function
    // keys rise by 256 from one to the next, as from 16641 to 16897. "ShF8" would be 18433 by that
    // step but is 309.
    const KeyRowCase rows[] = {
        {"Alt F4", {0, 5, 5}, 258},
        {"Esc", {27}, 259},
        {"Ctrl E", {5}, 259},
        {"Ctrl T", {20}, 260},
        {"F1", {0, 112, 1}, 261},
        {"Ctrl F1", {0, 112, 5}, 262},
        {"Ctrl H", {8}, 264},
        {"Tab", {9}, 265},
        {"Enter", {13}, 266},
        {"Shift Tab", {0, 9, 3}, 267},
        {"Del", {0, 46, 1}, 270},
        {"Ins", {0, 45, 1}, 271},
        {"Ctrl P", {16}, 272},
        {"Ctrl Del", {0, 46, 5}, 273},
        {"Ctrl PgDn", {0, 34, 5}, 274},
        {"PgDn", {0, 34, 1}, 275},
        {"PgUp", {0, 33, 1}, 276},
        {"ShAlt RtArrow", {0, 39, 13}, 278},
        {"ShAlt LfArrow", {0, 37, 13}, 279},
        {"LfArrow", {0, 37, 1}, 280},
        {"RtArrow", {0, 39, 1}, 281},
        {"UpArrow", {0, 38, 1}, 283},
        {"DnArrow", {0, 40, 1}, 282},
        {"Ctrl LfArrow", {0, 37, 5}, 284},
        {"Ctrl RtArrow", {0, 39, 5}, 285},
        {"Ctrl PgUP", {0, 33, 5}, 286},
        {"Ctrl L", {12}, 287},
        {"ShCtrl Ins", {0, 45, 7}, 288},
        {"ShCtrl Del", {0, 46, 7}, 289},
        {"Ctrl Z", {26}, 290},
        {"Ctrl S", {19}, 291},
        {"ShCtrl M", {0, 77, 7}, 292},
        {"Ctrl G", {7}, 297},
        {"Home", {0, 36, 1}, 302},
        {"End", {0, 35, 1}, 303},
        {"Ctrl Home", {0, 36, 5}, 307},
        {"Ctrl End", {0, 35, 5}, 308},
        {"Ctrl Tab", {0, 9, 5}, 269},
        {"ShCtrl Tab", {0, 9, 7}, 277},
        {"ShF8", {0, 119, 3}, 309},
        {"Ctrl Space", {0, 32, 5}, 310},
        {"Shift UpArrow", {0, 38, 3}, 312},
        {"Shift DnArrow", {0, 40, 3}, 311},
        {"Shift LfArrow", {0, 37, 3}, 313},
        {"Shift RtArrow", {0, 39, 3}, 314},
        {"ShCtrl LfArrow", {0, 37, 7}, 315},
        {"ShCtrl RtArrow", {0, 39, 7}, 316},
        {"Shift Home", {0, 36, 3}, 317},
        {"Shift End", {0, 35, 3}, 318},
        {"Shift PgUp", {0, 33, 3}, 319},
        {"Shift PgDn", {0, 34, 3}, 320},
        {"ShCtrl Home", {0, 36, 7}, 321},
        {"ShCtrl End", {0, 35, 7}, 322},
        {"Ctrl W", {23}, 323},
        {"Ctrl A", {1}, 324},
        {"F2", {0, 113, 1}, 25089},
        {"F3", {0, 114, 1}, 25345},
        {"F4", {0, 115, 1}, 25601},
        {"F5", {0, 116, 1}, 25857},
        {"F6", {0, 117, 1}, 26113},
        {"F7", {0, 118, 1}, 26369},
        {"F8", {0, 119, 1}, 26625},
        {"F9", {0, 120, 1}, 26881},
        {"F10", {0, 121, 1}, 27137},
        {"F11", {0, 122, 1}, 27393},
        {"F12", {0, 123, 1}, 27649},
        {"ShF1", {0, 112, 3}, 16641},
        {"ShF2", {0, 113, 3}, 16897},
        {"ShF3", {0, 114, 3}, 17153},
        {"ShF4", {0, 115, 3}, 17409},
        {"ShF5", {0, 116, 3}, 17665},
        {"ShF6", {0, 117, 3}, 17921},
        {"ShF7", {0, 118, 3}, 18177},
        {"ShF9", {0, 120, 3}, 18689},
        {"ShF10", {0, 121, 3}, 18945},
        {"ShF11", {0, 122, 3}, 19201},
        {"ShF12", {0, 123, 3}, 19457},
    };
    PiKeyTableRequest main{};
    const int n = wc_driver_entry(PI_OP_KEY_TABLE, 0, &main);
    ASSERT_EQ(n, 77);
    for (const KeyRowCase& c : rows) {
        SCOPED_TRACE(c.label);
        const PiKeySequenceEntry* e = find_label(main.entries, n, c.label);
        ASSERT_NE(e, nullptr);
        // Padded to the full eight bytes, so {27} is compared as 27 and seven zeros. A stray byte
        // behind a short sequence fails here.
        std::vector<uint8_t> want = c.sequence;
        want.resize(8, 0);
        EXPECT_EQ(std::vector<uint8_t>(e->sequence, e->sequence + 8), want);
        EXPECT_EQ(e->key, c.key);
    }
}

}  // namespace

namespace {

// The help hook is the driver's, whether a help file is named or not.
TEST_F(DriverOptions, TheHelpHookIsInstalledEvenWithoutAHelpFile) {
    install("[Ostrivans Options]\nx=1\n");
    // An entry without a function is installed first. The hook found at the end must then have
    // been put in by wc_ini_help and can't be left from an earlier test.
    const InstalledFunction none{"", nullptr, 0, 0, 0, 0};
    int one = 1;
    sm_install(IK_HELP, &none, &one);
    wc_ini_help();
    const InstalledFunction* hook = inst_hook_get(IK_HELP);
    ASSERT_NE(hook, nullptr);
    // Both sides are turned into plain addresses, so the comparison does not depend on the
    // function type the hook entry is declared with.
    EXPECT_EQ(reinterpret_cast<void*>(hook->function), reinterpret_cast<void*>(&sm_mw_winhelp_hook));
}

}  // namespace
