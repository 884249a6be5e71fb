// The menu compiler mnuc: sources compile into scripts that read back as
// written and rewrite byte for byte; bad source lines are reported with their
// file and line, and nothing is written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/tempdir.h"
#include "test_menu_support.h"

namespace {

using namespace menu_test;

// A null pointer must not reach the std::string constructor, so a variable that is not set gives
// an empty text.
std::string env_dir(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The status stays -1 unless the tool exits normally, which keeps it apart from the exit codes 0,
// 1 and 2 the tests expect. errors holds the text of the error stream, while output is only the
// path of the result, which may not exist.
struct ToolRun {
    int status = -1;
    std::string errors;
    std::string output;
};

// Runs "mnuc -o out.mnu SOURCE" on a source file.
ToolRun run_mnuc_file(const ost_test::TempDir& dir, const std::string& source_path) {
    ToolRun run;
    run.output = dir.file("out.mnu");
    const std::string errors_path = dir.file("errors.txt");
    // The paths are put in single quotes so that blanks in them do not split the arguments; they
    // must not contain a single quote themselves. The error stream goes to a file because
    // std::system returns only a status.
    const std::string command = "'" + env_dir("OST_BINARY_DIR") + "/tools/mnuc' -o '" + run.output + "' '" +
                                source_path + "' 2>'" + errors_path + "'";
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so the code has to be extracted, and
    // only after a normal exit.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const auto bytes = ost_test::read_file(errors_path);
    run.errors.assign(bytes.begin(), bytes.end());
    return run;
}

// The file name is part of the contract: the checks on error reports look for "source.txt:"
// followed by the line number.
ToolRun run_mnuc(const ost_test::TempDir& dir, const std::string& source) {
    return run_mnuc_file(dir, dir.write("source.txt", source));
}

TEST(MenuCompiler, TheLayoutExampleCompilesToItsBytes) {
    ost_test::TempDir dir;
    const ToolRun run = run_mnuc(dir,
                                 "menu file\n"
                                 "  title \"File\"\n"
                                 "  item action open   # the one item\n"
                                 "    label Open\n"
                                 "    mnemonic 0\n"
                                 "    control \"^open\"\n"
                                 "    order 5\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    // The source carries a comment after the item, and a full comparison of the bytes shows that
    // it leaves no trace in the result.
    EXPECT_EQ(ost_test::read_file(run.output), example_file());
}

// Checks the compiler from two sides: the fields read back must match the source, and writing the
// same structure out must give the compiler's bytes again.
TEST(MenuCompiler, ASourceReadsBackAsWrittenAndRewritesIdentically) {
    ost_test::TempDir dir;
    const ToolRun run = run_mnuc_file(dir, env_dir("OST_SOURCE_DIR") + "/tests/fixtures/menus/sample.txt");
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::vector<uint8_t> bytes = ost_test::read_file(run.output);
    ReadResult r = read_bytes(bytes);
    ASSERT_EQ(r.result, MNF_OK);
    // The script belongs to r, so the plain pointers taken from it below are valid only as long as
    // r lives.
    const MenuScript* s = r.script.get();
    ASSERT_EQ(s->menu_count, 3);

    // Menus and items are linked lists in source order, so the test walks them by next. The counts
    // are asserted before the items are followed, so that a short list ends the test instead of
    // leading to a null pointer.
    const MenuDef* bar = s->menus;
    EXPECT_STREQ(bar->name, "main_bar");
    EXPECT_STREQ(bar->title, "Sample");
    EXPECT_STREQ(bar->help_tag, "main_help");
    ASSERT_EQ(bar->item_count, 3);
    const MenuItemDef* file = bar->items;
    EXPECT_EQ(file->type, MI_SUBMENU);
    EXPECT_EQ(file->submenu, s->menus->next);  // resolved on reading
    EXPECT_EQ(file->next->submenu, nullptr);   // edit_menu is external
    EXPECT_EQ(file->next->next->flags & ITEM_FLAG_IS_HELP, ITEM_FLAG_IS_HELP);

    const MenuDef* file_menu = bar->next;
    EXPECT_STREQ(file_menu->entry_fnc, "file_enter");
    EXPECT_STREQ(file_menu->exit_fnc, "file_leave");
    ASSERT_EQ(file_menu->item_count, 4);
    const MenuItemDef* open = file_menu->items;
    EXPECT_STREQ(open->label, "Open...");
    EXPECT_EQ(open->accel, sm_key_integer("Ctrl-o"));
    // Several settings share the flags word, so each is compared under its own mask and the other
    // bits do not matter.
    EXPECT_EQ(open->flags & ITEM_DISPLAY_MASK, static_cast<uint32_t>(DISPLAY_BOTH));
    EXPECT_EQ(open->order, 10);
    EXPECT_STREQ(open->act_pixmap, "open.bmp");
    const MenuItemDef* separator = open->next;
    // A separator written without a name reads back with a null pointer, not an empty text.
    EXPECT_EQ(separator->name, nullptr);
    EXPECT_EQ(separator->flags & ITEM_SEP_STYLE_MASK, static_cast<uint32_t>(SEP_DOUBLE));
    const MenuItemDef* quit = separator->next;
    // The escapes of the source have become real characters by now: quotes here and a tab in the
    // memo.
    EXPECT_STREQ(quit->label, "Quit \"now\"");
    EXPECT_STREQ(quit->memo, "leaves\tthe application");
    EXPECT_EQ(quit->accel, PF10);
    const MenuItemDef* trace = quit->next;
    // Masking both bits and expecting just one checks two things at once: the indicator is set and
    // the item is not active.
    EXPECT_EQ(trace->flags & (ITEM_FLAG_INDICATOR | ITEM_FLAG_ACTIVE), ITEM_FLAG_INDICATOR);

    const MenuDef* edit = file_menu->next;
    EXPECT_EQ(edit->flags & MENU_FLAG_EXTERNAL, MENU_FLAG_EXTERNAL);
    // The menu keeps its separator style under the same mask as an item does, and the style may
    // combine two values, here an etched line and a menu break.
    EXPECT_EQ(edit->flags & ITEM_SEP_STYLE_MASK, static_cast<uint32_t>(SEP_ETCHEDIN | SEP_MENUBREAK));
    EXPECT_STREQ(edit->items->button_label, "Cut");
    EXPECT_EQ(edit->items->next->flags & ITEM_SEP_STYLE_MASK, static_cast<uint32_t>(SEP_ETCHEDIN | SEP_MENUBREAK));
    EXPECT_EQ(edit->items->next->next->flags & ITEM_FLAG_RIGHT_2_LEFT, ITEM_FLAG_RIGHT_2_LEFT);

    // This also covers whatever the single checks above do not look at, since a value lost or
    // changed on reading would alter the bytes.
    EXPECT_EQ(write_bytes(s), bytes);
}

struct BadSource {
    const char* source;
    int line;
    const char* what;  // part of the report
};

TEST(MenuCompiler, ReportsTheBadLineAndWritesNothing) {
    const BadSource cases[] = {
        {"title \"x\"\n", 1, "outside a menu"},
        {"item action a\n", 1, "an item outside a menu"},
        {"menu m\nmenu m\n", 2, "a menu named \"m\" already"},
        {"menu\n", 1, "expected: menu NAME"},
        {"menu m\n  item button b\n", 2, "is not an item type"},
        {"menu m\n  item 27 e\n", 2, "items of type 27 cannot be made"},
        {"menu m\n  item action a\n  item toggle a\n", 3, "an item named \"a\" already"},
        {"menu m\n  item action a\n  item action b\n    name a\n", 4, "an item named \"a\" already"},
        {"menu m\n\n  colour red\n", 3, "is not a property"},
        {"menu m\n  title\n", 2, "expected: title VALUE"},
        {"menu m\n  title two words\n", 2, "expected: title VALUE"},
        {"menu m\n  title \"open\n", 2, "not closed"},
        {"menu m\n  title \"a\\qb\"\n", 2, "unknown escape"},
        {"menu m\n  title \"a\\x00b\"\n", 2, "\\x00"},
        {"menu m\n  label \"x\"\n", 2, "does not apply to menus"},
        {"menu m\n  tear 2\n", 2, "is not a value of tear"},
        {"menu m\n  tear yes\n", 2, "is not a number"},
        {"menu m\n  item action a\n    tear 1\n", 3, "does not apply to action items"},
        {"menu m\n  item separator\n    label \"x\"\n", 3, "does not apply to separator items"},
        {"menu m\n  item action a\n    type 4\n", 3, "is not a property"},
        {"menu m\n  item action a\n    accel NOKEY\n", 3, "is not a key"},
        {"menu m\n  item action a\n    order 40000\n", 3, "outside -32767 to 32767"},
        {"menu m\n  item action a\n    display_on sideways\n", 3, "is not a display placement"},
        {"menu m\n  item action a\n    display_on 4096\n", 3, "is not a value of display_on"},
        {"menu m\n  item separator\n    sep_style triple\n", 3, "is not a separator style"},
        {"menu m\n  item separator\n    sep_style 9\n", 3, "is not a value of sep_style"},
        {"menu m\n  item action a\n    active 3\n", 3, "is not a value of active"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // A new folder for each case, so an output file found at the end can only come from this
        // run.
        ost_test::TempDir dir;
        const ToolRun run = run_mnuc(dir, c.source);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find("source.txt:" + std::to_string(c.line) + ": "), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(c.what), std::string::npos) << run.errors;
        EXPECT_FALSE(std::filesystem::exists(run.output));
    }
}

TEST(MenuCompiler, TextsLongerThanTheFormatHoldsAreBadLines) {
    ost_test::TempDir dir;
    const std::string fits = "menu m\n  title \"" + std::string(252, 'a') + "\"\n";
    EXPECT_EQ(run_mnuc(dir, fits).status, 0);
    const ToolRun run = run_mnuc(dir, "menu m\n  item action a\n    label " + std::string(253, 'a') + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("source.txt:3: a text longer than 252 characters"), std::string::npos) << run.errors;
}

TEST(MenuCompiler, UsageErrors) {
    ost_test::TempDir dir;
    const std::string tool = "'" + env_dir("OST_BINARY_DIR") + "/tools/mnuc'";
    // In order: no arguments, an output but no source, two sources, and an unknown option.
    for (const std::string args : {"", " -o x", " a b", " -x a"}) {
        SCOPED_TRACE(args);
        const int raw = std::system((tool + args + " 2>/dev/null").c_str());
        // A wrong command line gives 2, which sets it apart from the 1 given for a bad source.
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
    }
    const ToolRun missing = run_mnuc_file(dir, dir.file("missing.txt"));
    // The command line itself is well formed here, so a source that cannot be read counts as a
    // failed compilation and gives 1.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.errors.find("cannot be read"), std::string::npos);
}

}  // namespace
