// The cursor option statements: what each records in the current cursor, the
// lookups that fetching makes in those settings, and their errors.
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "dbi/cursor.h"
#include "dbi/cursoropts.h"
#include "dbi/interp.h"
#include "dbi/itemread.h"
#include "dbi/smcodes.h"
#include "dbi_test_support.h"
#include "screens/fieldquery.h"
#include "sm_wrap.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

using namespace dbi_test;

namespace {


// Each test starts with a recording engine registered and one connection open, so the connection's
// default cursor is the current one. Option statements reach it in two ways: run() calls the
// option code directly and gets its result back, while dm_dbms goes through the interpreter, where
// a WITH prefix can choose another cursor. Tests then look at the cursor's own fields, at the
// lookups that answer from its option lists, or at the engine's log of requests.
class CursorOptions : public DbiTest {
protected:
    // The order counts: the base class is set up first, on_init is in place before the engine
    // registers, and the connection must exist before its default cursor can be read. A failed
    // ASSERT here keeps the test body from running with a null cursor.
    void SetUp() override {
        DbiTest::SetUp();
        rec.on_init = [](EngineRecord& e) { e.max_cursors = 8; };
        ASSERT_EQ(rec.register_engine(), 0);
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
        cursor = rec.record()->conn->default_cursor;
        ASSERT_NE(cursor, nullptr);
    }
    // The code picks the statement and text is only what follows its word, so "a, b" with
    // DBI_STMT_ALIAS stands for "ALIAS a, b".
    static int run(int code, const std::string& text) { return dbi_cursor_option_statement(code, text.c_str()); }

    RecEngine rec{"rec"};
    // Borrowed from connection c1, not owned by the fixture. A test that closes the connection
    // makes no further use of it.
    CursorRecord* cursor = nullptr;
    ost_test::TempDir dir;
};

// An entry of one word counts by its position, and "-" holds a position without renaming it, so
// column 2 keeps "y". An entry of two words goes by column name in either case and at any
// position: "PRICE" as column 9 still answers "cost".
TEST_F(CursorOptions, AliasesGoByPositionThenByName) {
    ASSERT_EQ(run(DBI_STMT_ALIAS, "a, -, c, price cost"), 0);
    struct Case {
        const char* column;
        int number;
        const char* want;
    } const cases[] = {
        {"x", 1, "a"}, {"y", 2, "y"}, {"z", 3, "c"}, {"price", 4, "cost"}, {"PRICE", 9, "cost"}, {"other", 5, "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_STREQ(dbi_alias_name(c.column, c.number), c.want);
    }
    // A field by number is kept as "#n"; a quoted text as written.
    ASSERT_EQ(run(DBI_STMT_SELECT_ALIASES, "#3, 'the name'"), 0);
    EXPECT_STREQ(dbi_alias_name("x", 1), "#3");
    EXPECT_STREQ(dbi_alias_name("y", 2), "the name");
    // An empty list clears the aliases; a subscript range is refused.
    ASSERT_EQ(run(DBI_STMT_ALIAS, ""), 0);
    EXPECT_STREQ(dbi_alias_name("x", 1), "x");
    // Two words are a column and its alias; a third has no meaning. An unclosed quote has a code
    // of its own, not DM_BAD_ARGS.
    EXPECT_EQ(run(DBI_STMT_ALIAS, "a b c"), DM_BAD_ARGS);
    EXPECT_EQ(run(DBI_STMT_ALIAS, "'open"), SM_QUOTE);
}

// An entry names a whole item: a subscript or a range is refused, and the
// refusal leaves no list behind.
TEST_F(CursorOptions, AnAliasWithASubscriptOrARangeIsRefused) {
    struct Case {
        const char* statement;
        int want;
        const char* want_alias;  // of column 1, named "x"
    } const cases[] = {
        {"ALIAS a", 0, "a"},
        {"ALIAS a[2]", DM_BAD_ARGS, "x"},
        {"ALIAS a[[2]]", DM_BAD_ARGS, "x"},
        {"ALIAS a[1-2]", DM_BAD_ARGS, "x"},
        {"ALIAS x a[2]", DM_BAD_ARGS, "x"},
        {"SELECT_ALIASES #3[1]", DM_BAD_ARGS, "x"},
        {"FORMAT a[2]", DM_BAD_ARGS, "x"},
        {"ALIAS #3", 0, "#3"},
        {"ALIAS a(1,3)", 0, "a(1,3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // The list is emptied before each statement. Otherwise the "a" of the first row could
        // still answer for column 1 after a refusal, where "x", the column's own name, is wanted.
        ASSERT_EQ(dm_dbms("ALIAS"), 0);
        shown_by([&] { dm_dbms(c.statement); });
        EXPECT_EQ(retcode(), c.want);
        EXPECT_STREQ(dbi_alias_name("x", 1), c.want_alias);
    }
}

// The position and name rules are those of ALIAS, but a column without an entry answers null here
// instead of its own name. "-" leaves column 1 without a format, and "amount" is found by name
// although it is asked for as column 7.
TEST_F(CursorOptions, FormatsUseTheAliasListParser) {
    ASSERT_EQ(run(DBI_STMT_FORMAT, "-, '%10.2', amount '%8'"), 0);
    EXPECT_EQ(dbi_format_text("x", 1), nullptr);
    EXPECT_STREQ(dbi_format_text("y", 2), "%10.2");
    EXPECT_STREQ(dbi_format_text("amount", 7), "%8");
    // Formats and aliases are separate lists.
    EXPECT_STREQ(dbi_alias_name("y", 2), "y");
}

// With "2, name", column 2 is listed by its number, whatever its name, and NAME by its name,
// whatever its number. SUPREPS and UNIQUE write the same setting: "*" given to UNIQUE lists column
// 3, and an empty SUPREPS takes it off again.
TEST_F(CursorOptions, RepeatedValuesAreSuppressedByNumberNameOrAll) {
    ASSERT_EQ(run(DBI_STMT_SUPREPS, "2, name"), 0);
    EXPECT_EQ(dbi_supreps_listed("x", 2), 1);
    EXPECT_EQ(dbi_supreps_listed("NAME", 5), 1);
    EXPECT_EQ(dbi_supreps_listed("x", 3), 0);
    ASSERT_EQ(run(DBI_STMT_UNIQUE, "*"), 0);
    EXPECT_EQ(dbi_supreps_listed("x", 3), 1);
    ASSERT_EQ(run(DBI_STMT_SUPREPS, ""), 0);
    EXPECT_EQ(dbi_supreps_listed("x", 3), 0);
}

// The rows share one cursor that is not reset between them, so their order matters. STOP_AT_FETCH
// wants 0 right after KEEP_WITH_NOLOCKS has left 4, and the empty START wants 1 right after 3; a
// statement that stored nothing would fail there.
TEST_F(CursorOptions, SetStartAndOccurRecordTheirNumbers) {
    struct Case {
        int code;
        const char* text;
        int want;
        int CursorRecord::* field;
        int want_value;
    } const cases[] = {
        {DBI_STMT_SET, "EXECUTE_ALL", 0, &CursorRecord::exec_mode, 1},
        {DBI_STMT_SET, "single_step", 0, &CursorRecord::exec_mode, 2},
        {DBI_STMT_SET, "KEEP_WITH_NOLOCKS", 0, &CursorRecord::exec_mode, 4},
        {DBI_STMT_SET, "STOP_AT_FETCH", 0, &CursorRecord::exec_mode, 0},
        {DBI_STMT_SET, "", 0, &CursorRecord::exec_mode, 0},
        {DBI_STMT_START, "3", 0, &CursorRecord::start_row, 3},
        {DBI_STMT_START, "", 0, &CursorRecord::start_row, 1},
        {DBI_STMT_OCCUR, "4", 0, &CursorRecord::occur_first, 4},
        {DBI_STMT_OCCUR, "4 MAX 2", 0, &CursorRecord::occur_max, 2},
        {DBI_STMT_OCCUR, "current", 0, &CursorRecord::occur_first, -1},
        {DBI_STMT_OCCUR, "MAX 5", 0, &CursorRecord::occur_max, 5},
        {DBI_STMT_OCCUR, "", 0, &CursorRecord::occur_max, INT_MAX},
        {DBI_STMT_OCCUR, "MAX", DM_KEYWORD, nullptr, 0},
        {DBI_STMT_OCCUR, "2 MIN 3", DM_KEYWORD, nullptr, 0},
        {DBI_STMT_OCCUR, "2 MAX 0", DM_BAD_ARGS, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(run(c.code, c.text), c.want);
        // Rows that want an error name no field; reading through a null member pointer would be
        // undefined.
        if (c.field != nullptr) {
            EXPECT_EQ(cursor->*c.field, c.want_value);
        }
    }
}

TEST_F(CursorOptions, SetHandsOtherTextsToTheEngine) {
    // The engine leaves the refusal it was handed in len.
    EXPECT_EQ(run(DBI_STMT_SET, "ROWSET 20"), DM_BAD_CMD);
    EXPECT_EQ(rec.log_of(DMOP_EXEC_MODE).size(), 1u);
    RecAnswer accept;
    accept.effect = [](EngineRecord& e) { e.len = 0; };
    // The engine accepts a text by clearing len. This answer serves one request only, so it covers
    // just the next SET.
    rec.answer_once(DMOP_EXEC_MODE, accept);
    EXPECT_EQ(run(DBI_STMT_SET, "ROWSET 20"), 0);
}

// Bit 1 of out_flags is the heading: HEADING OFF leaves it clear, and HEADING alone sets it. FILE
// takes the path bare, FILENAME takes it in quotes, and the separator is kept without its quotes.
TEST_F(CursorOptions, CatqueryOpensItsFileWithItsOptions) {
    std::string path = dir.file("rows.txt");
    ASSERT_EQ(run(DBI_STMT_CATQUERY, "TO FILE " + path + " HEADING OFF SEPARATOR ','"), 0);
    ASSERT_NE(cursor->out_file, nullptr);
    EXPECT_EQ(cursor->out_flags & 1, 0);
    ASSERT_NE(cursor->separator, nullptr);
    EXPECT_STREQ(cursor->separator, ",");
    // The cursor named alone switches its output off again.
    ASSERT_EQ(run(DBI_STMT_CATQUERY, "default_cursor"), 0);
    EXPECT_EQ(cursor->out_file, nullptr);
    EXPECT_EQ(cursor->separator, nullptr);
    // FILENAME takes a quoted name; headings are on unless switched off.
    ASSERT_EQ(run(DBI_STMT_CATQUERY, "TO FILENAME '" + path + "' HEADING"), 0);
    EXPECT_EQ(cursor->out_flags & 1, 1);
    ASSERT_EQ(run(DBI_STMT_CATQUERY, ""), 0);
    EXPECT_EQ(cursor->out_file, nullptr);
}

// Columns are padded to their display widths, 6 and 4, with two blanks between them: "ab" takes 6
// places, then 2 blanks, then "1". The heading keeps the padding of its last column ("qty "),
// while the rows end right after their last value.
TEST_F(CursorOptions, RowsWrittenToAFileAreLinesOfPaddedColumnsUnderTheirHeading) {
    const std::string path = dir.file("rows.txt");
    ost_test::RecResultSet set;
    set.columns = {{"name", 2, 10, 6}, {"qty", 3, 4, 4}};
    set.rows = {{"ab", "1"}, {"cdefgh", "22"}, {"x", "-7"}};
    rec.serve(set);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT name, qty FROM t"), 0);
    ASSERT_EQ(dm_dbms(("WITH CURSOR k CATQUERY TO FILE " + path + " HEADING").c_str()), 0);
    ASSERT_EQ(dm_dbms("EXECUTE k"), 0);
    // The file is read back only after the cursor has let go of it, so no text still buffered can
    // be missed.
    ASSERT_EQ(dm_dbms("WITH CURSOR k CATQUERY"), 0);  // closes the file
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "name    qty \n"
              "------  ----\n"
              "ab      1\n"
              "cdefgh  22\n"
              "x       -7\n");
}

// Five rows meet an item of four occurrences. A heading takes occurrence 1 and leaves room for
// three rows; without it four rows fit. Unlike in a file, no line of dashes follows the heading.
TEST_F(CursorOptions, RowsWrittenToAnItemTakeOneOccurrenceEachBelowTheirHeading) {
    ASSERT_EQ(fld_named_value_register("@lines", 40, 4, 0, nullptr, nullptr), 0);
    ost_test::RecResultSet set;
    set.columns = {{"name", 2, 10, 6}, {"qty", 3, 4, 4}};
    set.rows = {{"ab", "1"}, {"cdefgh", "22"}, {"x", "-7"}, {"y", "5"}, {"z", "6"}};
    struct Case {
        const char* what;
        const char* options;
        Lines want;  // occurrences 1 to 4
    };
    const Case cases[] = {
        {"with a heading", " HEADING", {"name    qty", "ab      1", "cdefgh  22", "x       -7"}},
        {"without a heading", " HEADING OFF", {"ab      1", "cdefgh  22", "x       -7", "y       5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec.serve(set);
        ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT name, qty FROM t"), 0);
        ASSERT_EQ(dm_dbms((std::string("WITH CURSOR k CATQUERY TO @lines") + c.options).c_str()), 0);
        ASSERT_EQ(dm_dbms("EXECUTE k"), 0);
        Lines got;
        for (int k = 1; k <= 4; ++k) got.push_back(value("@lines", k));
        EXPECT_EQ(got, c.want);
        // The next round declares k afresh, without this round's output target.
        ASSERT_EQ(dm_dbms("CLOSE CURSOR k"), 0);
    }
}

// Where the parser stands decides the code. A first word other than TO is taken for a cursor name,
// hence DM_NO_CURSOR, but after a cursor name only TO may follow, hence DM_KEYWORD. A SEPARATOR
// without its quoted text is SM_QUOTE, while an unclosed FILENAME is DM_KEYWORD. REDIRECT takes
// its path straight after TO, with no FILE word.
TEST_F(CursorOptions, CatqueryAndRedirectErrors) {
    std::string path = dir.file("rows.txt");
    std::string missing = dir.file("no/such/dir/rows.txt");
    struct Case {
        int code;
        std::string text;
        int want;
    } const cases[] = {
        {DBI_STMT_CATQUERY, "TO", DM_ARGS_NEEDED},
        {DBI_STMT_CATQUERY, "default_cursor TO", DM_ARGS_NEEDED},
        {DBI_STMT_CATQUERY, "default_cursor FROM x", DM_KEYWORD},
        {DBI_STMT_CATQUERY, "nocursor", DM_NO_CURSOR},
        {DBI_STMT_CATQUERY, "TO FILE " + missing, SM_NOFILE},
        {DBI_STMT_CATQUERY, "TO FILENAME '" + path, DM_KEYWORD},
        {DBI_STMT_CATQUERY, "TO FILE " + path + " SEPARATOR", SM_QUOTE},
        {DBI_STMT_CATQUERY, "TO FILE " + path + " LATER", DM_KEYWORD},
        {DBI_STMT_CATQUERY, "TO no_such_item", SM_FNUM},
        {DBI_STMT_REDIRECT, "TO " + missing, SM_NOFILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(run(c.code, c.text), c.want);
    }
    // A file that cannot be opened leaves the output off.
    EXPECT_EQ(cursor->out_file, nullptr);
    // The flags must be clear as well as the file, so that no heading bit outlives a failed open.
    EXPECT_EQ(cursor->out_flags, 0);
}

TEST_F(CursorOptions, RedirectWithTeeAlsoMovesRows) {
    ASSERT_EQ(run(DBI_STMT_REDIRECT, "TO " + dir.file("out.txt") + " TEE"), 0);
    ASSERT_NE(cursor->out_file, nullptr);
    // 3 is the heading bit 1, set here without a HEADING word, plus 2.
    EXPECT_EQ(cursor->out_flags, 3);
    ASSERT_EQ(run(DBI_STMT_REDIRECT, ""), 0);
    EXPECT_EQ(cursor->out_file, nullptr);
    EXPECT_EQ(cursor->out_flags, 0);
}

// The text is read as groups of name, type and length without commas, so "a char 10 b ? -1"
// describes two columns. A comma or a length of 0 is refused, although -1 is accepted.
TEST_F(CursorOptions, DescriptionsAnswerForTheColumnsTheEngineUnderstands) {
    ASSERT_EQ(run(DBI_STMT_DESCRIBE, "a char 10 b ? -1"), 0);
    EngineRecord* engine = rec.record();
    // The description calls work on the engine record's cursor, which is set by hand because no
    // statement has run.
    engine->cursor = cursor;
    ASSERT_EQ(dbi_describe_count(), 0);
    EXPECT_EQ(engine->index, 2);
    RecAnswer understood;
    understood.effect = [](EngineRecord& e) { e.type = 2; };
    rec.answer_once(DMOP_COLUMN_NAME, understood);
    // index goes in as the column number and comes back as the column's length, here 10, so it
    // must be set again before each call.
    engine->index = 1;
    EXPECT_EQ(dbi_describe_next(), 0);
    EXPECT_EQ(engine->index, 10);
    // The name is taken by its length, so the check does not rely on a terminator.
    EXPECT_EQ(std::string(engine->data, static_cast<size_t>(engine->len)), "a");
    engine->index = 2;
    EXPECT_EQ(dbi_describe_next(), -1);
    // Still one request: column 2, whose type is "?", was answered with -1 without asking the
    // engine.
    EXPECT_EQ(rec.log_of(DMOP_COLUMN_NAME).size(), 1u);
    EXPECT_EQ(run(DBI_STMT_DESCRIBE, "a, char 10"), DM_BAD_ARGS);
    EXPECT_EQ(run(DBI_STMT_DESCRIBE, "a char 0"), DM_BAD_ARGS);
}

TEST_F(CursorOptions, TypesAreCheckedAgainstWhatTheEngineAllows) {
    // Every type is code 7, lengths up to 10, up to 2 decimals.
    RecAnswer type;
    // The engine answers with the type's code in len, the greatest length in index and the most
    // decimals in width. So char(11) fails against 10 and num(8,3) against 2, while a type without
    // a length passes.
    type.effect = [](EngineRecord& e) {
        e.len = 7;
        e.index = 10;
        e.width = 2;
    };
    rec.answer(DMOP_TYPE_LOOKUP, type);
    struct Case {
        const char* text;
        int want;
    } const cases[] = {
        {"a char(5), b 'number'(8,2)", 0}, {"a char", 0},       {"a char(11)", DM_BAD_ARGS},
        {"a char(0)", DM_BAD_ARGS},          {"a", DM_BAD_ARGS}, {"a num(8,3)", DM_BAD_ARGS},
        {"a num(2 3)", DM_BAD_ARGS},         {"a num(8", DM_BAD_ARGS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(run(DBI_STMT_TYPE, c.text), c.want);
    }
    // Only a list accepted whole replaces the cursor's.
    ASSERT_EQ(run(DBI_STMT_TYPE, "a char(5), b 'number'(8,2)"), 0);
    // 50 is over the allowed 10, so the statement fails and the two entries accepted before it
    // must still be there.
    ASSERT_EQ(run(DBI_STMT_TYPE, "c char(50)"), DM_BAD_ARGS);
    DbiCursorOptions* options = dbi_cursor_options(cursor, false);
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->types.size(), 2u);
    EXPECT_EQ(options->types[1].name, "b");
    EXPECT_EQ(options->types[1].code, 7);
    EXPECT_EQ(options->types[1].length, 8);
    EXPECT_EQ(options->types[1].decimals, 2);
}

TEST_F(CursorOptions, ColumnNamesNameTheirItems) {
    ASSERT_EQ(run(DBI_STMT_COLUMN_NAMES, "first, 'second'"), 0);
    EXPECT_EQ(dbi_column_names_count(cursor), 2);
    // An entry here is one item name; the pair of words that ALIAS accepts is refused.
    EXPECT_EQ(run(DBI_STMT_COLUMN_NAMES, "first second"), DM_BAD_ARGS);
    ASSERT_EQ(run(DBI_STMT_COLUMN_NAMES, ""), 0);
    EXPECT_EQ(dbi_column_names_count(cursor), 0);
}

// Names go to items by position. The third entry has no field on the screen, yet the call still
// succeeds and the engine is still asked to describe all three columns.
TEST_F(CursorOptions, ColumnNamesArePutIntoTheirItems) {
    ost_test::StackedScreens screens;
    screens.push(ost_test::ScreenBuilder("names", 24, 80).field("first", 1, 1, 10).field("second", 2, 1, 3).build());
    ASSERT_EQ(run(DBI_STMT_COLUMN_NAMES, "first, 'second', missing"), 0);
    rec.serve({{{"alpha"}, {"bravo"}, {"charlie"}}, {}});
    rec.record()->cursor = cursor;
    // Executing through the support call opens the result set whose columns are then described;
    // the engine record must point at the cursor first.
    ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
    ASSERT_EQ(dbi_column_names_store(cursor), 0);
    EXPECT_EQ(value("first"), "alpha");
    EXPECT_EQ(value("second"), "bra");  // cut to the field
    EXPECT_EQ(rec.log_of(DMOP_DESCRIBE_COLUMN).size(), 3u);
}

// A statement without a prefix works on the default cursor even after c2 has been declared. WITH
// CURSOR c2 changes c2 alone, so the default cursor's first occurrence stays 1.
TEST_F(CursorOptions, StatementsArriveThroughTheInterpreter) {
    ASSERT_EQ(dm_dbms("START 4"), 0);
    EXPECT_EQ(cursor->start_row, 4);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR c2 FOR SELECT a FROM t"), 0);
    CursorRecord* named = dbi_cursor_find("c2");
    ASSERT_NE(named, nullptr);
    ASSERT_EQ(dm_dbms("WITH CURSOR c2 OCCUR 3 MAX 2"), 0);
    EXPECT_EQ(named->occur_first, 3);
    EXPECT_EQ(named->occur_max, 2);
    EXPECT_EQ(cursor->occur_first, 1);
    shown_by([] { EXPECT_NE(dm_dbms("CATQUERY TO"), 0); });
    EXPECT_EQ(retcode(), DM_ARGS_NEEDED);
}

TEST_F(CursorOptions, ListsGoWithTheirCursor) {
    ASSERT_EQ(run(DBI_STMT_ALIAS, "a"), 0);
    ASSERT_NE(dbi_cursor_options(cursor, false), nullptr);
    // Only the option lists go; the cursor record stays valid, and the next lookup still takes it.
    dbi_cursor_options_free(cursor);
    EXPECT_EQ(dbi_cursor_options(cursor, false), nullptr);
    // Without a cursor every statement answers DM_NO_CURSOR.
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION c1"), 0);
    for (int code : {DBI_STMT_ALIAS, DBI_STMT_SET, DBI_STMT_START, DBI_STMT_OCCUR, DBI_STMT_CATQUERY, DBI_STMT_TYPE}) {
        SCOPED_TRACE(code);
        // ALIAS, SET, START, OCCUR and CATQUERY all accept an empty text while there is a cursor,
        // so their error can only come from its absence.
        EXPECT_EQ(run(code, ""), DM_NO_CURSOR);
    }
}


TEST_F(CursorOptions, ACursorNamedAfterAPrefixIsRefused) {
    // The prefix already chose the cursor: naming one again is a keyword error,
    // while TO after a prefix works on the prefix's cursor.
    ASSERT_EQ(dm_dbms("DECLARE CURSOR c2 FOR SELECT a FROM t"), 0);
    shown_by([] { dm_dbms("WITH ENGINE rec CATQUERY c2"); });
    EXPECT_EQ(retcode(), DM_KEYWORD);
    shown_by([] { dm_dbms("WITH CURSOR c2 REDIRECT default_cursor"); });
    EXPECT_EQ(retcode(), DM_KEYWORD);
    ASSERT_EQ(dm_dbms(("WITH CURSOR c2 REDIRECT TO " + dir.file("c2.txt") + " TEE").c_str()), 0);
    CursorRecord* named = dbi_cursor_find("c2");
    ASSERT_NE(named, nullptr);
    EXPECT_NE(named->out_file, nullptr);
    EXPECT_EQ(named->out_flags, 3);
    // The redirection belongs to the prefix's cursor alone; the default cursor still has no
    // output.
    EXPECT_EQ(cursor->out_file, nullptr);
}

TEST_F(CursorOptions, AColumnNameIsWrappedOverAWordWrappedField) {
    // With or without a null edit, the name goes in as one text over the lines.
    for (const char* null_edit : {"", "n?"}) {
        SCOPED_TRACE(null_edit);
        ost_test::StackedScreens screens;
        ost_test::ScreenBuilder builder("names", 24, 80);
        // Three lines of 8 places: "total of" fills the first exactly, and "all sales" would need
        // 9, so "sales" moves to the third.
        builder.field("notes", 1, 1, 8).array(3).wordwrap();
        if (null_edit[0] != '\0') builder.attr(ATTR_NULLFLD, null_edit);
        screens.push(builder.build());
        ASSERT_EQ(run(DBI_STMT_COLUMN_NAMES, "notes"), 0);
        rec.serve({{{"total of all sales"}}, {}});
        rec.record()->cursor = cursor;
        ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
        ASSERT_EQ(dbi_column_names_store(cursor), 0);
        char text[64] = "";
        // Reading the wrapped field as a whole must give back the name unchanged, with the blanks
        // at which its lines were broken.
        ASSERT_GT(sm_n_ww_read("notes", text, sizeof text, 0), 0);
        EXPECT_STREQ(text, "total of all sales");
        EXPECT_EQ(value("notes", 1), "total of");
        EXPECT_EQ(value("notes", 3), "sales");
    }
}

}  // namespace
