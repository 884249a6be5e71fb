// Set-up variables and set-up files: precedence of the sources, terminal-type
// alternatives, sm_soption, the set-up file format and its damaged forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "foundation/colorfile.h"
#include "foundation/keyfile.h"
#include "foundation/setup.h"
#include "foundation/video.h"
#include "pi/pihooks.h"
#include "screens/options.h"
#include "sm_display.h"
#include "sm_keys.h"
#include "sm_setup.h"
#include "support/objwriter.h"
#include "support/tempdir.h"
#include "test_os_env.h"
#include "test_setup_cfgc.h"

namespace {

using cfg_test::write_with;
using ost_test::BeBytes;
using ost_test::ObjWriter;
using ost_test::TempDir;

// Holds the environment that fake_getenv answers from. It is one map for the whole process, so
// SetUp and TearDown both clear it; an entry left behind would feed the next test.
std::map<std::string, std::string>& fake_env() {
    static std::map<std::string, std::string> env;
    return env;
}

// Stands in for getenv through the hook that SetUp installs. A name not in the map gives null, as
// an unset variable does. The returned pointer belongs to the map's string, so it goes stale once
// that entry is changed or erased.
const char* fake_getenv(const char* name) {
    auto it = fake_env().find(name);
    return it == fake_env().end() ? nullptr : it->second.c_str();
}

// Options are kept apart from the set-up table, so setup_table_reset is not relied on to undo
// them. Writing the defaults back keeps an option set by one test or table row from counting as
// already set in the next.
void reset_options() {
    for (int i = 0; i < OPT_COUNT; ++i) opt_set_direct(i, opt_default(i));
}

// The multi-text of several texts, with its ending empty text.
std::string multitext(const std::vector<std::string>& texts) {
    // Adding the null as a char makes it part of the string. {"/a", "/b"} becomes "/a", null,
    // "/b", null, null: seven bytes. An empty list gives a single null.
    std::string out;
    for (const auto& t : texts) out += t + '\0';
    return out + '\0';
}

// Copies the whole multi-text, inner and closing nulls included, so that comparing it with
// multitext() also checks the number of texts and the ending. A null pointer becomes "<null>",
// which makes a failed comparison readable instead of a crash.
std::string stored(const char* value) {
    return value == nullptr ? std::string("<null>") : std::string(value, setup_multitext_size(value));
}

// Gives every test an empty set-up table, default option values and an environment made by the
// test itself. The tests read and write process-wide state, so whatever a test installs has to be
// undone in TearDown.
class SetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        setup_table_reset();
        fake_env().clear();
        // Points the base directory at the test's own directory, which holds no smvars.bin unless
        // the test writes one. Without this entry the base would be /ostrivan, and files on the
        // machine could change the results.
        fake_env()["SMBASE"] = dir_.path();
        previous_hook_ = setup_set_getenv_hook(fake_getenv);
        reset_options();
    }
    // Puts the previous hook back and withdraws the library opener and the console streams, which
    // belong to the test. SetupAskTest relies on this running before it closes its streams.
    void TearDown() override {
        setup_set_getenv_hook(previous_hook_);
        setup_set_library_open(nullptr);
        setup_set_console(nullptr, nullptr);
        setup_table_reset();
        reset_options();
        fake_env().clear();
    }

    // A set-up file in the test directory holding one variable (string option or
    // start-up value, by name) with one text.
    std::string vars_file(const std::string& name, const std::string& variable, const std::string& value) {
        SetupFileContent content;
        // The name decides the kind of record: a negative index means it is no string option, and
        // it is then looked up among the start-up values. value_of makes the same choice, so a
        // test reads from the table that its file fills.
        if (int i = setup_string_option_index(variable.c_str()); i >= 0)
            content.strings.push_back({i, value});
        else
            content.startup.push_back({setup_startup_value_index(variable.c_str()), value});
        // Hands back the path of the written file, ready to be stored as SMVARS or SMSETUP in the
        // fake environment. Writing the same name again in a later table row replaces the earlier
        // contents.
        return write_with(dir_, name, [&](KvFile* f) { return setup_file_write(f, content); });
    }

    TempDir dir_;
    SetupGetenvHook previous_hook_ = nullptr;
};

// Stops at the first null, so of a multi-text it sees the first text alone. Use stored() where the
// other texts or the ending matter.
std::string first_text(const char* value) { return value == nullptr ? "<null>" : std::string(value); }

const char* value_of(const char* variable) {
    if (int i = setup_string_option_index(variable); i >= 0) return setup_string_option(i);
    return setup_startup_value(setup_startup_value_index(variable));
}

// Some slots may have no name and are passed over. The result -1 for an unknown variable is
// refused by setup_preset_set, so the assertion on that call stops the test instead of filling a
// wrong slot.
int preset_slot_of(const char* variable) {
    for (int slot = 0; slot < SETUP_PRESETS; ++slot)
        if (setup_preset_name(slot) != nullptr && std::string(setup_preset_name(slot)) == variable) return slot;
    return -1;
}

// One row gives the same variable a value in up to four sources, ordered from weakest to
// strongest. A null source is left unset, and a want of "<null>" means that the variable ends up
// without a value.
struct PrecedenceCase {
    const char* what;
    const char* variable;
    const char* vars;    // value in the SMVARS file
    const char* setup;   // value in the SMSETUP file
    const char* env;     // environment variable of the same name
    const char* preset;  // pre-set slot
    const char* want;
};

// The SMPATH rows add one stronger source at a time, so each step shows the new one winning:
// /vars, then /setup, /env and /preset. The SMFLIBS rows repeat the ends of that chain for a
// start-up value, which is kept in another table than the string options.
const PrecedenceCase kPrecedence[] = {
    {"built-in default", "SMLDBNAME", nullptr, nullptr, nullptr, nullptr, "ldb"},
    {"SMVARS file over the default", "SMLDBNAME", "mine", nullptr, nullptr, nullptr, "mine"},
    {"SMVARS file", "SMPATH", "/vars", nullptr, nullptr, nullptr, "/vars"},
    {"SMSETUP file over SMVARS", "SMPATH", "/vars", "/setup", nullptr, nullptr, "/setup"},
    {"environment over both files", "SMPATH", "/vars", "/setup", "/env", nullptr, "/env"},
    {"pre-set slot over the environment", "SMPATH", "/vars", "/setup", "/env", "/preset", "/preset"},
    {"environment alone", "SMPATH", nullptr, nullptr, "/env", nullptr, "/env"},
    {"nothing set", "SMPATH", nullptr, nullptr, nullptr, nullptr, "<null>"},
    {"start-up value from SMSETUP", "SMFLIBS", "a.lib", "b.lib", nullptr, nullptr, "b.lib"},
    {"start-up value from a pre-set slot", "SMFLIBS", "a.lib", "b.lib", "c.lib", "d.lib", "d.lib"},
};

TEST_F(SetupTest, SourcesTakePrecedenceInOrder) {
    for (const auto& c : kPrecedence) {
        SCOPED_TRACE(c.what);
        // SetUp runs once per test and not once per row, so the row clears the table and the
        // environment itself. Values of the row before would otherwise still be there to win.
        setup_table_reset();
        fake_env().clear();
        fake_env()["SMBASE"] = dir_.path();
        if (c.vars != nullptr) fake_env()["SMVARS"] = vars_file("vars.bin", c.variable, c.vars);
        if (c.setup != nullptr) fake_env()["SMSETUP"] = vars_file("setup.bin", c.variable, c.setup);
        if (c.env != nullptr) fake_env()[c.variable] = c.env;
        if (c.preset != nullptr) {
            // The slot has to be filled after the table reset above and before setup_load, which
            // moves it into its target.
            ASSERT_EQ(setup_preset_set(preset_slot_of(c.variable), c.preset), 0);
        }
        // The result speaks for the first file: without SMVARS, and with no smvars.bin under the
        // base directory, it is -1. The other sources still count, as in the row "environment
        // alone", where the load gives -1 and SMPATH is "/env".
        EXPECT_EQ(setup_load(), c.vars != nullptr ? 0 : -1);
        EXPECT_EQ(first_text(value_of(c.variable)), c.want);
    }
}

TEST_F(SetupTest, SecondFileNamedByTheFirst) {
    const std::string second = vars_file("second.bin", "SMPATH", "/second");
    fake_env()["TERM"] = "xterm";
    // SMSETUP may itself hold alternatives by terminal type. The length 18 is needed because the
    // text has a null inside: 15 characters of "(vt100)/nowhere", the null and "()". Without it
    // the string would end at the null. For xterm the second text applies, so the file in
    // second.bin is read and /nowhere is not tried.
    fake_env()["SMVARS"] = vars_file("vars.bin", "SMSETUP", std::string("(vt100)/nowhere\0()", 18) + second);
    EXPECT_EQ(setup_load(), 0);
    EXPECT_EQ(first_text(setup_string_option(SO_PATH)), "/second");
}

TEST_F(SetupTest, FailingSecondFileGivesItsCodePositive) {
    // A major version of 8 is refused with -7 by the reader, and as the failure of the second file
    // it comes back as 7. The sign thus tells which file failed. There is no first file here
    // either, yet the second file's code is the one returned.
    fake_env()["SMSETUP"] = dir_.write("bad.bin", ObjWriter().header(0x0800, SETUP_FILE_KIND).end().bytes());
    EXPECT_EQ(setup_load(), 7);
    setup_table_reset();
    fake_env()["SMSETUP"] = dir_.file("missing.bin");
    EXPECT_EQ(setup_load(), 1);
}

TEST_F(SetupTest, PresetSlotsMoveIntoTheirTargets) {
    // Two kinds of slot are compared: SP_SMPATH has a string option as its target and is emptied
    // by the load, while SP_SMUSER keeps its text in the slot.
    ASSERT_EQ(setup_preset_set(SP_SMPATH, "/p"), 0);
    ASSERT_EQ(setup_preset_set(SP_SMUSER, "someone"), 0);
    setup_load();
    EXPECT_EQ(stored(setup_string_option(SO_PATH)), multitext({"/p"}));
    EXPECT_EQ(setup_preset_get(SP_SMPATH), nullptr);        // moved out
    EXPECT_STREQ(setup_preset_get(SP_SMUSER), "someone");   // read directly, stays
    // Numbers above and below the range of slots are refused with -1.
    EXPECT_EQ(setup_preset_set(22, "x"), -1);
    EXPECT_EQ(setup_preset_set(-1, "x"), -1);
}

TEST_F(SetupTest, BaseDirectoryFromPresetEnvironmentOrDefault) {
    setup_table_reset();
    fake_env().clear();
    // With neither a pre-set slot nor an environment variable the built-in directory is used.
    EXPECT_STREQ(setup_smbase(), "/ostrivan");
    setup_table_reset();
    fake_env()["SMBASE"] = "/from/env";
    EXPECT_STREQ(setup_smbase(), "/from/env");
    setup_table_reset();
    // SMBASE is still "/from/env" in the environment here, so this step shows the pre-set slot
    // winning over it and not merely being read.
    setup_preset_set(SP_SMBASE, "/from/preset");
    EXPECT_STREQ(setup_smbase(), "/from/preset");
}

TEST_F(SetupTest, FirstFileLookedForUnderTheBaseDirectory) {
    // The order of the two names is the order of the search: the config directory comes first,
    // then the base directory itself.
    EXPECT_EQ(setup_default_vars_names("/ostrivan"),
              (std::vector<std::string>{"/ostrivan/config/smvars.bin", "/ostrivan/smvars.bin"}));

    // Only the one directly under the base directory exists.
    vars_file("smvars.bin", "SMPATH", "/top");
    // SMVARS is not set, which is what makes the load fall back to the names under SMBASE.
    EXPECT_EQ(setup_load(), 0);
    EXPECT_EQ(first_text(setup_string_option(SO_PATH)), "/top");

    // With config/smvars.bin present, that one is read.
    setup_table_reset();
    // A separate base directory is used because dir_ already holds an smvars.bin at its top.
    TempDir config_parent;
    // The set-up file is written into this subdirectory, so it has to exist beforehand.
    std::filesystem::create_directory(config_parent.file("config"));
    SetupFileContent content;
    content.strings.push_back({SO_PATH, "/config"});
    write_with(config_parent, "config/smvars.bin", [&](KvFile* f) { return setup_file_write(f, content); });
    fake_env()["SMBASE"] = config_parent.path();
    EXPECT_EQ(setup_load(), 0);
    EXPECT_EQ(first_text(setup_string_option(SO_PATH)), "/config");
}

// ---- Terminal-type alternatives ----

struct SelectCase {
    // The texts are put together as one multi-text and offered to setup_select for the terminal
    // type in term. An empty term stands for a terminal whose type is not known.
    const char* what;
    std::vector<std::string> texts;
    const char* term;
    const char* want;  // null: nothing applies
};

// Texts are tried in order. With "(vt100|vt220)a" and "()b", vt220 gets "a", while xterm is not in
// the first list and falls through to "b". An unknown terminal gets nothing, not even the text
// with empty parentheses. A text with an unclosed parenthesis is passed over and does not spoil
// the ones after it.
const SelectCase kSelect[] = {
    {"listed type", {"(vt100|xterm)value"}, "xterm", "value"},
    {"semicolon separates types", {"(vt100;xterm)value"}, "vt100", "value"},
    {"first text lists the type", {"(vt100|vt220)a", "()b"}, "vt220", "a"},
    {"empty parentheses take any other type", {"(vt100|vt220)a", "()b"}, "xterm", "b"},
    {"a name matches whole", {"(vt1000)a"}, "vt100", nullptr},
    {"names compare with case", {"(XTERM)a"}, "xterm", nullptr},
    {"no parentheses: every terminal", {"  plain"}, "xterm", "plain"},
    {"blanks after the parentheses skipped", {"(xterm)  v"}, "xterm", "v"},
    {"unknown terminal without prompting", {"(xterm)a", "()b"}, "", nullptr},
    {"no text applies", {"(vt100)a"}, "xterm", nullptr},
    {"a text without its closing parenthesis never applies", {"(xterm a", "()b"}, "xterm", "b"},
};

TEST_F(SetupTest, SelectsTheValueForTheTerminalType) {
    for (const auto& c : kSelect) {
        SCOPED_TRACE(c.what);
        setup_terminal_type_set(c.term);
        // Kept in a variable so that a result pointing into the text is still valid when it is
        // checked below.
        const std::string value = multitext(c.texts);
        // The second argument forbids the prompt. With false, an unknown terminal type would be
        // asked for on the console, as the SetupAskTest cases do.
        const char* got = setup_select(value.c_str(), true);
        if (c.want == nullptr)
            EXPECT_EQ(got, nullptr);
        else
            EXPECT_STREQ(got, c.want);
    }
    EXPECT_EQ(setup_select(nullptr, true), nullptr);
    EXPECT_EQ(setup_select("   ", true), nullptr);
}

// One row sets the terminal type in up to four sources; null leaves a source unset. SMTERM counts
// before TERM wherever it comes from, and among the SMTERM sources the order is file, environment,
// pre-set slot, strongest last.
struct TermCase {
    const char* what;
    const char* term_env;
    const char* smterm_env;
    const char* smterm_file;
    const char* smterm_preset;
    const char* want;
};

const TermCase kTerm[] = {
    {"TERM alone", "xterm", nullptr, nullptr, nullptr, "xterm"},
    {"SMTERM over TERM", "xterm", "vt220", nullptr, nullptr, "vt220"},
    {"SMTERM of the set-up file over TERM", "xterm", nullptr, "vt100", nullptr, "vt100"},
    {"SMTERM of the environment over the file", "xterm", "vt220", "vt100", nullptr, "vt220"},
    {"pre-set SMTERM over all", "xterm", "vt220", "vt100", "linux", "linux"},
    {"a long type is cut to 29 characters", "a-terminal-type-of-40-characters-xxxxxxx", nullptr, nullptr, nullptr,
     "a-terminal-type-of-40-charact"},
};

TEST_F(SetupTest, TerminalTypeFromItsSources) {
    for (const auto& c : kTerm) {
        SCOPED_TRACE(c.what);
        setup_table_reset();
        fake_env().clear();
        fake_env()["SMBASE"] = dir_.path();
        if (c.term_env != nullptr) fake_env()["TERM"] = c.term_env;
        if (c.smterm_env != nullptr) fake_env()["SMTERM"] = c.smterm_env;
        if (c.smterm_file != nullptr) fake_env()["SMVARS"] = vars_file("vars.bin", "SMTERM", c.smterm_file);
        if (c.smterm_preset != nullptr) setup_preset_set(SP_SMTERM, c.smterm_preset);
        // The result is not checked, since it is -1 in the rows without a set-up file. The
        // terminal type must be found in those rows as well.
        setup_load();
        EXPECT_STREQ(setup_terminal_type(), c.want);
    }
}

TEST_F(SetupTest, InitSelectsStringOptionsForTheTerminal) {
    SetupFileContent content;
    // The explicit lengths keep the inner nulls: 15 + 1 + 4 = 20 here, and 9 + 1 + 12 = 22 for the
    // editor. A plain literal would lose the second text.
    content.strings.push_back({SO_PATH, std::string("(vt100|xterm)/x\0()/y", 20)});
    content.strings.push_back({SO_EDITOR, std::string("(vt100)vi\0(xterm)emacs", 22)});
    fake_env()["SMVARS"] = write_with(dir_, "vars.bin", [&](KvFile* f) { return setup_file_write(f, content); });
    fake_env()["TERM"] = "xterm";
    EXPECT_EQ(setup_init(), 0);
    // After setup_init the option holds the chosen text alone, with the parentheses and the other
    // alternatives gone. stored() proves this, as a leftover second text would lengthen the
    // result.
    EXPECT_EQ(stored(setup_string_option(SO_PATH)), multitext({"/x"}));
    EXPECT_EQ(stored(setup_string_option(SO_EDITOR)), multitext({"emacs"}));
    EXPECT_EQ(setup_init(), 0);  // runs once
}

// ---- Asking for the terminal type ----

class SetupAskTest : public SetupTest {
protected:
    // Answers the prompt with `answers`; the prompt's output is kept.
    void answer(const std::string& answers) {
        // Both streams are temporary files. The input is rewound so that the prompt reads from the
        // first answer, one line per question. Call this once per test: TearDown closes just the
        // last pair.
        in_ = std::tmpfile();
        out_ = std::tmpfile();
        std::fputs(answers.c_str(), in_);
        std::rewind(in_);
        setup_set_console(in_, out_);
    }
    std::string output() {
        // The stream was written last, so it has to be flushed and repositioned before it may be
        // read. fgetc returns an int, which keeps EOF apart from a byte of value 0xff.
        std::fflush(out_);
        std::rewind(out_);
        std::string text;
        for (int c; (c = std::fgetc(out_)) != EOF;) text += static_cast<char>(c);
        return text;
    }
    // The base class goes first because it takes the streams away from the set-up code; closing
    // them earlier would leave it holding closed files. The pointers stay null in tests that call
    // answer() solely inside a death-test child.
    void TearDown() override {
        SetupTest::TearDown();
        if (in_ != nullptr) std::fclose(in_);
        if (out_ != nullptr) std::fclose(out_);
    }
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

TEST_F(SetupAskTest, AnswerBecomesTheTerminalType) {
    // The blanks before the answer are dropped: the type becomes "xterm", not "  xterm".
    answer("  xterm\n");
    const std::string value = multitext({"(vt100)a", "(xterm)b"});
    EXPECT_STREQ(setup_select(value.c_str(), false), "b");
    EXPECT_STREQ(setup_terminal_type(), "xterm");
    // The flag records that the user has been asked once. It is what keeps a later selection from
    // prompting again.
    EXPECT_TRUE(setup_table_get()->terminal_asked);
    EXPECT_NE(output().find("Please enter terminal type"), std::string::npos);
}

TEST_F(SetupAskTest, UnknownAnswerIsToldAndAskedAgain) {
    // The value lists vt100 alone, so "foo" brings the message and a second question, which the
    // next line answers.
    answer("foo\nvt100\n");
    const std::string value = multitext({"(vt100)a"});
    EXPECT_STREQ(setup_select(value.c_str(), false), "a");
    EXPECT_NE(output().find("Unknown terminal type."), std::string::npos);
}

TEST_F(SetupAskTest, EmptyAnswerShowsTheOfferedTypes) {
    // SI_REM holds the types to offer, split at bars and semicolons alike. Because there is
    // something to show, the first empty line prints the list and asks again, instead of ending
    // the process.
    setup_startup_value_set(SI_REM, "vt100|xterm;linux");
    answer("\nlinux\n");
    const std::string value = multitext({"(linux)a"});
    EXPECT_STREQ(setup_select(value.c_str(), false), "a");
    const std::string shown = output();
    EXPECT_NE(shown.find("vt100\nxterm\nlinux\n"), std::string::npos);
}

TEST_F(SetupAskTest, AskedBeforeGivesNothingWithoutAsking) {
    answer("xterm\n");
    const std::string value = multitext({"(xterm)a"});
    ASSERT_STREQ(setup_select(value.c_str(), false), "a");
    // Forgets the type but not that the question was asked. The next selection therefore gives
    // nothing, although "(xterm)a" would have applied to the earlier answer.
    setup_terminal_type_set(nullptr);
    EXPECT_EQ(setup_select(value.c_str(), false), nullptr);
}

using SetupAskDeathTest = SetupAskTest;

// SI_REM is not set, so an empty answer has no list to show and ends the process with status 0,
// just as "q" does. The blocks run in a child process, which keeps the test program alive and
// leaves in_ and out_ of the parent null.
TEST_F(SetupAskDeathTest, EmptyAnswerOrQEndsTheProcess) {
    const std::string value = multitext({"(xterm)a"});
    EXPECT_EXIT(
        {
            answer("\n");
            setup_select(value.c_str(), false);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            answer("q\n");
            setup_select(value.c_str(), false);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- sm_soption ----

TEST_F(SetupTest, SoptionReturnsAndClearsWhatItReads) {
    // Storing a text returns what was there before, which is null for an unset option.
    EXPECT_EQ(sm_soption(SO_EDITOR, "vi"), nullptr);  // nothing before
    // A null text reads the option and empties it in the same call, so a caller that merely wants
    // to look has to store the value again afterwards.
    char* read = sm_soption(SO_EDITOR, nullptr);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read, "vi");
    EXPECT_EQ(setup_string_option(SO_EDITOR), nullptr);  // reading cleared it
    EXPECT_EQ(sm_soption(SO_EDITOR, nullptr), nullptr);
    // The pointer handed out two calls earlier is given back as the new text. The call in between
    // found nothing, and it must not have disturbed what read points to.
    EXPECT_EQ(sm_soption(SO_EDITOR, read), nullptr);      // the reader puts it back
    EXPECT_EQ(stored(setup_string_option(SO_EDITOR)), multitext({"vi"}));
    EXPECT_STREQ(sm_soption(SO_EDITOR, ""), "vi");        // an empty text clears
    EXPECT_EQ(setup_string_option(SO_EDITOR), nullptr);
}

TEST_F(SetupTest, SoptionOutsideTheTableChangesNothing) {
    sm_soption(SO_PATH, "/p");
    // The numbers 23 and -1 lie outside the string options. Both are refused with null, and the
    // option stored before keeps its value.
    EXPECT_EQ(sm_soption(23, "x"), nullptr);
    EXPECT_EQ(sm_soption(-1, "x"), nullptr);
    EXPECT_EQ(stored(setup_string_option(SO_PATH)), multitext({"/p"}));
}

TEST_F(SetupTest, SoptionResultIsCutButTheOptionKeptWhole) {
    const std::string long_value(300, 'p');
    sm_soption(SO_PATH, long_value.c_str());
    EXPECT_EQ(std::string(setup_string_option(SO_PATH)), long_value);
    // Of the 300 characters the caller gets 255. The same text is passed in again, as a null would
    // clear the option and leave nothing to check on the next line.
    EXPECT_EQ(std::string(sm_soption(SO_PATH, long_value.c_str())), long_value.substr(0, 255));
    EXPECT_EQ(std::string(setup_string_option(SO_PATH)), long_value);
}

// ---- Lists and libraries ----

TEST_F(SetupTest, ListItemsAreSplitAndTrimmed) {
    std::vector<std::string> items;
    // Returns 7 for the second item and 0 for the others. All four items still arrive, so a
    // non-zero result does not stop the walk, but it is what the walk returns in the end.
    auto collect = [](const char* item, void* context) {
        auto* v = static_cast<std::vector<std::string>*>(context);
        v->emplace_back(item);
        return static_cast<int>(v->size()) == 2 ? 7 : 0;
    };
    // The blanks around an item go and those inside "b c" stay. The empty item between the two
    // semicolons is skipped and not passed on.
    EXPECT_EQ(setup_list_foreach(" a | b c ;d;; e ", collect, &items), 7);
    EXPECT_EQ(items, (std::vector<std::string>{"a", "b c", "d", "e"}));
}

// The names given to open_recorder, in the order of the calls. The fixture does not clear this
// list, so a test that uses it starts by clearing it.
std::vector<std::string>& opened() {
    static std::vector<std::string> names;
    return names;
}

// The name is recorded before the result is chosen, so a library that fails shows up in the list
// too. "two.lib" fails with -1; the others get the number of calls so far, which is positive.
int open_recorder(const char* name) {
    opened().emplace_back(name);
    return std::string(name) == "two.lib" ? -1 : static_cast<int>(opened().size());
}

TEST_F(SetupTest, EveryLibraryIsOpenedAndTheFailureReturned) {
    opened().clear();
    setup_set_library_open(open_recorder);
    setup_terminal_type_set("xterm");
    // Unlike setup_select, which takes the first text that applies, opening uses all texts that
    // apply. For xterm these are the first, which has no parentheses, and "()four.lib"; the vt100
    // text is left out.
    const std::string libs = multitext({"one.lib;two.lib|three.lib", "(vt100)other.lib", "()four.lib"});
    SetupFileContent content;
    // Cuts off the last two nulls, the end of the last text and the closing empty text, because
    // setup_file_write adds both itself.
    content.startup.push_back({SI_FLIBS, libs.substr(0, libs.size() - 2)});
    fake_env()["SMVARS"] = write_with(dir_, "vars.bin", [&](KvFile* f) { return setup_file_write(f, content); });
    ASSERT_EQ(setup_load(), 0);
    // The -1 for two.lib comes back as -3. The failure is remembered and does not end the work:
    // three.lib and four.lib are opened after it.
    EXPECT_EQ(setup_open_libraries(), -3);
    EXPECT_EQ(opened(), (std::vector<std::string>{"one.lib", "two.lib", "three.lib", "four.lib"}));
}

TEST_F(SetupTest, StartUpValuesFreedExceptTwo) {
    for (int i = 0; i < SETUP_STARTUP_VALUES; ++i) setup_startup_value_set(i, "v");
    setup_values_free();
    for (int i = 0; i < SETUP_STARTUP_VALUES; ++i) {
        SCOPED_TRACE(i);
        // SI_ZELMODS has to outlive this call because sm_load_init_zel reads it and frees it
        // itself.
        EXPECT_EQ(setup_startup_value(i) != nullptr, i == SI_TPXIF || i == SI_ZELMODS);
    }
}

// ---- The set-up file format ----

TEST_F(SetupTest, WriterMatchesTheRecordLayout) {
    SetupFileContent content;
    // The entries are deliberately not in numeric order: 33 has to come out before 17, as given.
    // The -5 shows that option values are written as signed 16-bit numbers.
    content.options.push_back({33, 2});
    content.options.push_back({17, -5});
    content.strings.push_back({SO_PATH, "a"});
    content.startup.push_back({SI_KEY, std::string("(x)k\0()j", 8)});
    const std::string path = write_with(dir_, "s.bin", [&](KvFile* f) { return setup_file_write(f, content); });
    ObjWriter want;
    // Record 10 holds pairs of option number and value. Records 11 and 12 hold pairs of index and
    // offset, followed by the text area from which the offsets count. Each value there ends with
    // one more null after its last text, so "a" takes three bytes.
    want.header(0x0502, SETUP_FILE_KIND)
        .record(10, 0, 2, BeBytes().s16(33).s16(2).s16(17).s16(-5))
        .record(11, 0, 1, BeBytes().u16(SO_PATH).u16(0).text0("a").u8(0))
        .record(12, 0, 1, BeBytes().u16(SI_KEY).u16(0).text0("(x)k").text0("()j").u8(0))
        .end();
    EXPECT_EQ(ost_test::read_file(path), want.bytes());
}

TEST_F(SetupTest, ReaderAppliesEveryRecordAndSkipsOthers) {
    // Mixes valid entries with ones to be ignored: a record of the unknown type 20, option number
    // -1 and string option 40. None of them makes the read fail. The version 0x0702 differs from
    // the 0x0502 that the writer produces and is accepted.
    ObjWriter w;
    w.header(0x0702, SETUP_FILE_KIND)
        .record(10, 0, 3, BeBytes().s16(33).s16(4).s16(92).s16(1).s16(-1).s16(1))
        .record(20, 0, 1, BeBytes().u32(0xdeadbeef))
        .record(11, 0, 2, BeBytes().u16(SO_EDITOR).u16(0).u16(40).u16(0).text0("vi").u8(0))
        .record(12, 0, 1, BeBytes().u16(SI_VIDEO).u16(3).text0("xx").text0("(t)v").text0("()w").u8(0))
        .end();
    KvFile* f = kv_memfile_open_data(w.bytes().data(), static_cast<long>(w.size()));
    EXPECT_EQ(setup_file_read(f, true), 0);
    kv_file_close(f, 0);
    EXPECT_EQ(sm_option(SMSGPOS, OPTION_READ_ONLY), 4);
    EXPECT_EQ(stored(setup_string_option(SO_EDITOR)), multitext({"vi"}));
    // The entry's offset is 3, just behind "xx" and its null. The value therefore starts at "(t)v"
    // and runs to the empty text after "()w".
    EXPECT_EQ(stored(setup_startup_value(SI_VIDEO)), multitext({"(t)v", "()w"}));
}

TEST_F(SetupTest, WithoutOverrideValuesAlreadySetAreKept) {
    // Sets one string option and one behaviour option before the file is read with override off.
    // Both must survive, while SO_VIEWER, which is still empty, is filled from the file.
    sm_soption(SO_EDITOR, "mine");
    sm_option(SMSGPOS, 9);
    SetupFileContent content;
    content.options.push_back({SMSGPOS, 4});
    content.options.push_back({SB_OPTIONS, 0});  // default 1: set, kept
    content.strings.push_back({SO_EDITOR, "theirs"});
    content.strings.push_back({SO_VIEWER, "less"});
    const std::string path = write_with(dir_, "s.bin", [&](KvFile* f) { return setup_file_write(f, content); });
    KvFile* f = kv_disk_open(path.c_str(), 0);
    EXPECT_EQ(setup_file_read(f, false), 0);
    kv_file_close(f, 0);
    EXPECT_EQ(sm_option(SMSGPOS, OPTION_READ_ONLY), 9);
    EXPECT_EQ(sm_option(SB_OPTIONS, OPTION_READ_ONLY), 1);
    EXPECT_EQ(first_text(setup_string_option(SO_EDITOR)), "mine");
    EXPECT_EQ(first_text(setup_string_option(SO_VIEWER)), "less");
}

// A damaged file image and the code the reader must give for it: -7 for a version it does not
// take, -1 for other damage.
struct DamageCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int want;
};

// A file header and a valid record setting option 1, which a damaged record
// after it must not let through.
ObjWriter options_first() {
    ObjWriter w;
    w.header(0x0502, SETUP_FILE_KIND).record(10, 0, 1, BeBytes().s16(1).s16(5));
    return w;
}

// Each image breaks one rule of the format. Three value entries need 12 bytes of index where the
// record holds 7 in all; four options need 16 bytes where 4 are given; offset 50 points beyond a
// text area of 3 bytes; and "abc" has no null to end it. A file cut off right before its end
// record is refused too, though its records are complete.
std::vector<DamageCase> damage_cases() {
    const auto good = options_first().record(11, 0, 1, BeBytes().u16(SO_PATH).u16(0).text0("/p").u8(0)).end();
    return {
        {"another kind", ObjWriter().header(0x0502, 8).end().bytes(), -1},
        {"version 8", ObjWriter().header(0x0802, SETUP_FILE_KIND).end().bytes(), -7},
        {"version 4", ObjWriter().header(0x0402, SETUP_FILE_KIND).end().bytes(), -7},
        {"truncated inside a record", good.truncated(good.size() - 9), -1},
        {"truncated before the end record", good.truncated(good.size() - 6), -1},
        {"value count too large",
         options_first().record(11, 0, 3, BeBytes().u16(2).u16(0).text0("a").u8(0)).end().bytes(),
         -1},
        {"option count too large",
         options_first().record(10, 0, 4, BeBytes().s16(1).s16(1)).end().bytes(), -1},
        {"offset past the text area",
         options_first().record(11, 0, 1, BeBytes().u16(2).u16(50).text0("a").u8(0)).end().bytes(),
         -1},
        {"value runs past the text area",
         options_first().record(12, 0, 1, BeBytes().u16(2).u16(0).text("abc")).end().bytes(),
         -1},
        {"record longer than the file",
         options_first().raw_short_header(11, 0, 400, 1).raw({0, 2, 0, 0, 'a', 0, 0}).bytes(),
         -1},
        {"record shorter than its header",
         options_first().raw_short_header(11, 0, 3, 0).end().bytes(), -1},
    };
}

TEST_F(SetupTest, DamagedFilesAreRefusedAndNothingApplied) {
    for (const auto& c : damage_cases()) {
        SCOPED_TRACE(c.what);
        KvFile* f = kv_memfile_open_data(c.bytes.data(), static_cast<long>(c.bytes.size()));
        // Opening succeeds even for a damaged image; the damage is found by the read that follows.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(setup_file_read(f, true), c.want);
        kv_file_close(f, 0);
        EXPECT_EQ(setup_string_option(SO_PATH), nullptr);
        // options_first() put option 1 = 5 in a valid record ahead of the damage. Finding 0 here
        // means that the reader checks the whole file before it applies anything, so a bad file
        // cannot leave half of its values behind.
        EXPECT_EQ(sm_option(1, OPTION_READ_ONLY), 0);
    }
}

TEST_F(SetupTest, ToolRoundTripGivesBackEveryEntry) {
    // The source uses every form of entry checked below: options by number, strings and start-up
    // values by name or by number, and several texts on one line or continued on the next. A hash
    // sign starts a comment outside quotes but is plain text inside them, and \x41 in a text
    // becomes "A", which gives "a=b#cA".
    const auto run = cfg_test::run_cfgc(dir_, "setup",
                                        "# set-up source\n"
                                        "option 33 = 2\n"
                                        "option 26 = 0\n"
                                        "option 17 = -5\n"
                                        "SMPATH = \"/a\" \"/b\"   # two texts\n"
                                        "string 7 = \"start\"\n"
                                        "SMKEY = \"(x)k\"\n"
                                        "        \"()j\"\n"
                                        "startup 19 = \"other\"\n"
                                        "SMTERM = \"vt220\"\n"
                                        "SMINITZEL = \"a=b#c\\x41\"\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    KvFile* f = kv_disk_open(run.output.c_str(), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(setup_file_read(f, true), 0);
    kv_file_close(f, 0);
    EXPECT_EQ(sm_option(33, OPTION_READ_ONLY), 2);
    EXPECT_EQ(sm_option(26, OPTION_READ_ONLY), 0);
    EXPECT_EQ(sm_option(17, OPTION_READ_ONLY), -5);
    EXPECT_EQ(stored(setup_string_option(SO_PATH)), multitext({"/a", "/b"}));
    EXPECT_EQ(stored(setup_string_option(SO_STARTSCREEN)), multitext({"start"}));
    EXPECT_EQ(stored(setup_startup_value(SI_KEY)), multitext({"(x)k", "()j"}));
    EXPECT_EQ(stored(setup_startup_value(19)), multitext({"other"}));
    EXPECT_EQ(stored(setup_startup_value(SI_TERM)), multitext({"vt220"}));
    EXPECT_EQ(stored(setup_startup_value(SI_ZELMODS)), multitext({"a=b#cA"}));
}

// ---- The runtime's own defaults ----

TEST_F(SetupTest, ShippedDefaultsChooseTheXtermFiles) {
    const std::string base = cfg_test::env_dir("OST_BASE_DIR");
    fake_env()["SMBASE"] = base;
    // File names expand "$SMBASE" from the process environment for now.
    ost_test::ScopedEnv smbase("SMBASE", base.c_str());
    // Names match whole, so the shipped defaults must list "xterm-256color" itself; an entry for
    // "xterm" would not cover it.
    fake_env()["TERM"] = "xterm-256color";
    ASSERT_EQ(setup_init(), 0);
    const char* video = setup_select(setup_startup_value(SI_VIDEO), true);
    const char* keys = setup_select(setup_startup_value(SI_KEY), true);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(sm_n_vinit(video), 0);
    EXPECT_EQ(video_derived()->columns, 80);
    EXPECT_EQ(sm_n_keyinit(keys), 0);
    EXPECT_STREQ(sm_keylabel(XMIT), "Enter");
    EXPECT_FALSE(clr_named_colours().empty());  // SMCOLMAP read by setup_init
    // These tables are not part of the set-up table, so TearDown does not free them and the test
    // has to.
    key_labels_free();
    video_free();
    clr_font_tables_free();

    // A terminal type the defaults do not list selects nothing.
    setup_terminal_type_set("dumb");
    EXPECT_EQ(setup_select(setup_startup_value(SI_VIDEO), true), nullptr);
}

// The colour and font file named by SMCOLMAP: a good one fills the tables; a
// damaged one, one of another kind or a missing one leaves them empty, and the
// start-up goes on in every case.
TEST_F(SetupTest, ColourFileOfSmcolmapNeverStopsTheStartUp) {
    const std::string good = cfg_test::env_dir("OST_BASE_DIR") + "/config/colours.bin";
    // The field tables says whether the colour and font tables are expected to be filled after
    // setup_init.
    struct Case {
        const char* what;
        std::string file;
        bool tables;
    };
    const Case cases[] = {
        {"the shipped file", good, true},
        {"text", dir_.write("text.bin", "this is no file of the runtime's, only text\n"), false},
        {"a set-up file", dir_.write("kind.bin", ObjWriter().header(0x0502, SETUP_FILE_KIND).end().bytes()), false},
        {"cut short", dir_.write("short.bin", ObjWriter().header(0x0502, COLOUR_FILE_KIND)
                                                  .record(12, 0, 2, BeBytes().u16(10).u8(2).text0("single"))
                                                  .end()
                                                  .bytes()),
         false},
        {"missing", dir_.file("missing.bin"), false},
    };
    // Serves as the yardstick: whatever setup_init returns without a colour file, it must return
    // with each of the files below. The test needs no set-up file of its own for that.
    const int without = setup_init();  // no colour file named
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good file read first, so that a failing read is seen to empty the tables.
        ASSERT_EQ(clr_font_file_read(good.c_str()), 0);
        // setup_init does its work once per table, so without this reset the later rows would skip
        // the colour file altogether.
        setup_table_reset();
        fake_env()["SMCOLMAP"] = c.file;
        EXPECT_EQ(setup_init(), without);
        EXPECT_EQ(!clr_named_colours().empty(), c.tables);
        EXPECT_EQ(!clr_box_styles().empty(), c.tables);
        EXPECT_EQ(clr_font_family(0) != nullptr, c.tables);
    }
    clr_font_tables_free();
}

TEST_F(SetupTest, InitZelModulesReportsTheLastFailureAndFreesTheValue) {
    setup_startup_value_set(SI_ZELMODS, "first|second");
    // For example, a failure of -1 would come back as -3, so a result below -2 means that
    // sm_zelpublic failed.
    EXPECT_LT(sm_load_init_zel(), -2);  // a failure r of sm_zelpublic comes back as r - 2
    EXPECT_EQ(setup_startup_value(SI_ZELMODS), nullptr);
    // The first call has emptied the value, so there is nothing left to load and the result is 0.
    EXPECT_EQ(sm_load_init_zel(), 0);
}

// ---- A set-up image in memory ----

// The bytes of a set-up file holding one string option.
std::vector<uint8_t> image_with(int string_option, const std::string& value) {
    // The layout is the one that setup_file_write produces: one entry with its text at offset 0,
    // then the extra null that ends the value.
    return ObjWriter()
        .header(0x0502, SETUP_FILE_KIND)
        .record(11, 0, 1, BeBytes().u16(string_option).u16(0).text0(value).u8(0))
        .end()
        .bytes();
}

TEST_F(SetupTest, MemoryImageIsReadBeforeTheFiles) {
    const std::vector<uint8_t> image = image_with(SO_EDITOR, "vi");
    fake_env()["SMVARS"] = vars_file("vars.bin", "SMVIEWER", "less");
    // The editor comes from the image and the viewer from the file, so a good image does not take
    // the place of the files.
    EXPECT_EQ(setup_load(image.data(), static_cast<long>(image.size())), 0);
    EXPECT_EQ(first_text(setup_string_option(SO_EDITOR)), "vi");
    EXPECT_EQ(first_text(setup_string_option(SO_VIEWER)), "less");

    // The files read after the image replace what it set.
    setup_table_reset();
    fake_env()["SMVARS"] = vars_file("vars.bin", "SMEDITOR", "emacs");
    EXPECT_EQ(setup_load(image.data(), static_cast<long>(image.size())), 0);
    EXPECT_EQ(first_text(setup_string_option(SO_EDITOR)), "emacs");
}

// A damaged image turns the override off: the files and the environment only
// fill what is still empty, and the environment variable SMSETUP is not looked at.
TEST_F(SetupTest, DamagedMemoryImageKeepsWhatIsSet) {
    const std::vector<uint8_t> damaged = ObjWriter().header(0x0502, 8).end().bytes();
    // Set before the load, so that the file's "theirs" finds the option occupied.
    sm_soption(SO_EDITOR, "mine");
    fake_env()["SMVARS"] = vars_file("vars.bin", "SMEDITOR", "theirs");
    fake_env()["SMSETUP"] = vars_file("setup.bin", "SMVIEWER", "from-setup");
    fake_env()["SMLDBNAME"] = "env-ldb";
    fake_env()["SMPATH"] = "/env";
    // The damage is not reported: the result is that of the first file, which is read without
    // error.
    EXPECT_EQ(setup_load(damaged.data(), static_cast<long>(damaged.size())), 0);
    EXPECT_EQ(first_text(setup_string_option(SO_EDITOR)), "mine");
    EXPECT_EQ(first_text(setup_string_option(SO_VIEWER)), "<null>");
    // The built-in "ldb" counts as a value already set, so the environment does not replace it.
    // SO_PATH below has no default and is filled with "/env".
    EXPECT_EQ(first_text(setup_string_option(SO_LDBNAME)), "ldb");
    EXPECT_EQ(first_text(setup_string_option(SO_PATH)), "/env");
}

// ---- The one-time set-up ----

TEST_F(SetupTest, InitStopsAtABadFirstFileOrAFailedLibrary) {
    opened().clear();
    setup_set_library_open(open_recorder);
    fake_env()["SMVARS"] = dir_.write("v8.bin", ObjWriter().header(0x0802, SETUP_FILE_KIND).end().bytes());
    fake_env()["SMFLIBS"] = "one.lib";
    fake_env()["SMEDITOR"] = "()vi";
    fake_env()["TERM"] = "xterm";
    // The -7 of the first file ends the set-up before any library is opened. The environment had
    // already been read by then, which is why SO_EDITOR holds "()vi", still with its parentheses.
    EXPECT_EQ(setup_init(), -7);
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(first_text(setup_string_option(SO_EDITOR)), "()vi");  // not selected

    // A missing first file is no failure by itself; a library that cannot be
    // opened is, and the string options are then left as stored.
    setup_table_reset();
    fake_env().erase("SMVARS");
    // open_recorder refuses this name with -1, which setup_init passes on as -3 in place of the -1
    // for the missing first file.
    fake_env()["SMFLIBS"] = "two.lib";
    EXPECT_EQ(setup_init(), -3);
    EXPECT_EQ(opened(), (std::vector<std::string>{"two.lib"}));
    EXPECT_EQ(first_text(setup_string_option(SO_EDITOR)), "()vi");

    setup_table_reset();
    fake_env()["SMFLIBS"] = "one.lib";
    // With the library opened the start-up runs to its end, and the selection turns "()vi" into
    // "vi". The result still tells of the missing first file.
    EXPECT_EQ(setup_init(), -1);
    EXPECT_EQ(first_text(setup_string_option(SO_EDITOR)), "vi");
}

// The calls seen by record_control, as pairs of operation and text. Each table row clears the list
// before the code under test runs.
std::vector<std::pair<int, std::string>>& control_calls() {
    static std::vector<std::pair<int, std::string>> calls;
    return calls;
}

int record_control(int operation, int value, void* data) {
    // For PI_CTL_UNITS the information is the text behind data, so that is recorded; for other
    // operations it is the number, written in decimal. One list of strings can then hold both
    // kinds.
    control_calls().emplace_back(operation, operation == PI_CTL_UNITS && data != nullptr
                                                ? std::string(static_cast<const char*>(data))
                                                : std::to_string(value));
    return 0;
}

TEST_F(SetupTest, OpeningTellsThePresentationLayerTheUnits) {
    // The option IND_OPTIONS starts at 1 in each row and must drop to 0 exactly when a
    // presentation layer is hooked in, whether or not SMUNITS is set. SMUNITS decides solely
    // whether the units are passed on.
    struct Case {
        const char* what;
        bool hook;
        const char* units;
        int want_indicators;
        std::vector<std::pair<int, std::string>> want_calls;
    };
    const Case kCases[] = {
        {"without a presentation layer", false, "mm", 1, {}},
        {"with one and SMUNITS", true, "mm", 0, {{PI_CTL_UNITS, "mm"}}},
        {"with one, SMUNITS unset", true, nullptr, 0, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        setup_table_reset();
        control_calls().clear();
        opt_set_direct(IND_OPTIONS, 1);
        if (c.units != nullptr) setup_startup_value_set(SI_UNITS, c.units);
        ControlHook previous = xi_set_control_hook(c.hook ? record_control : nullptr);
        EXPECT_EQ(setup_open_libraries(), 0);
        // The old hook goes back before the checks, so a failing one cannot leave record_control
        // installed for later tests.
        xi_set_control_hook(previous);
        EXPECT_EQ(opt_get(IND_OPTIONS), c.want_indicators);
        EXPECT_EQ(control_calls(), c.want_calls);
    }
}

// The offered terminal types are shown 20 to a page after 23 empty lines; once
// all are shown the plain prompt is asked.
TEST_F(SetupAskTest, OfferedTypesArePaged) {
    std::string list;
    // Builds "t1|t2|...|t25", which at 20 types to a page makes one full page and a second one of
    // five.
    for (int i = 1; i <= 25; ++i) list += (i > 1 ? "|t" : "t") + std::to_string(i);
    setup_startup_value_set(SI_REM, list.c_str());
    // The first empty line brings up the first page, the second empty line the next page, and
    // "t25" answers the prompt that follows.
    answer("\n\nt25\n");
    const std::string value = multitext({"(t25)a"});
    EXPECT_STREQ(setup_select(value.c_str(), false), "a");
    std::string page1, page2;
    for (int i = 1; i <= 20; ++i) page1 += "t" + std::to_string(i) + "\n";
    for (int i = 21; i <= 25; ++i) page2 += "t" + std::to_string(i) + "\n";
    const std::string blank(23, '\n');
    const std::string shown = output();
    EXPECT_NE(shown.find(blank + page1), std::string::npos) << shown;
    EXPECT_NE(shown.find(blank + page2), std::string::npos) << shown;
    // The search starts behind the second page and finds no "t21" there, so the list is not shown
    // over again with the last prompt.
    EXPECT_EQ(shown.find("t21\n", shown.find(page2) + page2.size()), std::string::npos);
}

// The first empty line shows both types, which fit on one page. The second meets the plain prompt
// with nothing left to show, and there an empty answer ends the process with status 0.
TEST_F(SetupAskDeathTest, EmptyAnswerAfterTheWholeListEndsTheProcess) {
    const std::string value = multitext({"(xterm)a"});
    EXPECT_EXIT(
        {
            setup_startup_value_set(SI_REM, "vt100|xterm");
            answer("\n\n");
            setup_select(value.c_str(), false);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// What loading the set-up files leaves for the rest of the system to read: the
// version text that sm_pinquire reports, and behaviour options of a set-up file
// that the presentation layer is told about as they change.
TEST_F(SetupTest, LoadedValuesReachTheirReaders) {
    // The field want_calls lists what the presentation layer must be told during the load, in that
    // order; with hook false it must hear nothing.
    struct Case {
        const char* what;
        std::vector<SetupFileContent::Option> options;  // in the SMVARS file
        bool hook;
        std::vector<std::pair<int, std::string>> want_calls;
    };
    // In the last row TOOLBAR_DISPLAY is given the value 1 that it already has by default, so just
    // the tooltip change to 2 is passed on.
    const Case kCases[] = {
        {"no options", {}, true, {}},
        {"toolbar and tooltips off, with a presentation layer",
         {{TOOLBAR_DISPLAY, 0}, {TOOLTIP_DISPLAY, 0}},
         true,
         {{PI_CTL_MENU_TOOLBARS_WANTED, "0"}, {PI_CTL_TOOLBAR_TOOLTIPS, "0"}}},
        {"toolbar off, without a presentation layer", {{TOOLBAR_DISPLAY, 0}}, false, {}},
        {"an unchanged value is not told", {{TOOLBAR_DISPLAY, 1}, {TOOLTIP_DISPLAY, 2}}, true,
         {{PI_CTL_TOOLBAR_TOOLTIPS, "2"}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        setup_table_reset();
        // Needed in every row because a change is judged against the current value. The third row
        // leaves TOOLBAR_DISPLAY at 0, and without this reset the 1 in the fourth would count as a
        // change and be told.
        reset_options();
        control_calls().clear();
        SetupFileContent content;
        content.options = c.options;
        fake_env()["SMVARS"] = write_with(dir_, "vars.bin", [&](KvFile* f) { return setup_file_write(f, content); });
        // Installed after reset_options, so that putting back the defaults is not recorded as a
        // call.
        ControlHook previous = xi_set_control_hook(c.hook ? record_control : nullptr);
        EXPECT_EQ(setup_load(), 0);
        xi_set_control_hook(previous);
        EXPECT_EQ(control_calls(), c.want_calls);
        // The options take their new values with or without a presentation layer; the hook decides
        // merely who hears of it.
        for (const auto& o : c.options) EXPECT_EQ(sm_option(o.number, OPTION_READ_ONLY), o.value);
        EXPECT_STREQ(sm_pinquire(P_VERNO), "5.2");
    }
}

}  // namespace
