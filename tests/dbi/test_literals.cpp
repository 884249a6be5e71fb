// SQL literals of the colon forms ":+name" and ":=name", and dm_expand.
#include <cstdio>
#include <string>

#include "dbi/colonval.h"
#include "dbi/smcodes.h"
#include "dbi_test_support.h"
#include "dm_sql.h"
#include "screens/datetime.h"
#include "screens/fieldquery.h"
#include "support/screenbuilder.h"

namespace dbi_test {
namespace {

// Puts field values with known trouble spots on a screen, sends them through dm_dbms or dm_expand,
// and compares the resulting SQL text with what a recording engine was asked to prepare or with
// the filled buffer. Tests of the colon forms register a RecEngine, declare a connection and then
// call prepared(); tests of dm_expand pass text, type and edit directly. The engine record is the
// shared state: quote_char, literal_flags and its other settings change the literal, so a test
// sets them before expanding.
class Literals : public DbiTest {
protected:
    void SetUp() override {
        DbiTest::SetUp();
        stack.push(ost_test::ScreenBuilder("lits", 10, 40)
                       .field("name", 1, 1, 20)
                       .field("num", 2, 1, 10).attr_bytes(ATTR_FTYPE, {8})
                       .field("bad", 3, 1, 10).attr_bytes(ATTR_FTYPE, {8})
                       .field("nul", 4, 1, 10).attr(ATTR_NULLFLD, "n?")
                       .field("blank", 5, 1, 10)
                       .build());
        // The values are picked for their edge cases: a quote inside a string, a plain decimal,
        // and SQL text in a field with the same type attribute as num. Nothing is put into blank
        // here; one test later stores an engine name in it.
        sm_i_putfield("name", 1, "it's");
        sm_i_putfield("num", 1, "12.5");
        sm_i_putfield("bad", 1, "1 OR 1=1");
        sm_i_putfield("nul", 1, "");
    }
    // The text the engine prepares for "SQL SELECT a FROM t WHERE b" and the
    // colon form.
    std::string prepared(RecEngine& engine, const std::string& form) {
        // Clearing the log first ties it to this one statement, so callers can also check
        // afterwards which other requests this statement caused, as the date test does for the
        // current year.
        engine.clear_log();
        std::string statement = "SQL SELECT a FROM t WHERE b" + form;
        EXPECT_EQ(dm_dbms(statement.c_str()), 0) << statement;
        Lines lines = engine.log_of(DMOP_PREPARE);
        return lines.empty() ? "<none>" : lines.front().substr(std::string("PREPARE SELECT a FROM t WHERE b").size());
    }
    // A member rather than a local of SetUp, so the fields are still there when the test body
    // runs. A test may push a further screen on top.
    ost_test::StackedScreens stack;
};

// form is appended directly after the column name b, so it brings its own leading space where one
// is needed; want is the text that must follow b in the prepared statement.
struct LiteralCase {
    const char* what;
    const char* form;
    const char* want;
};

// The := form supplies the operator itself, which is why its rows have no equals sign of their
// own. That matters for null: " = NULL" is right for an assignment but is never true as a
// comparison, so := yields " is NULL " instead. In the row for bad, "1 OR 1=1" loses its letters,
// spaces and equals sign, leaving the three digits 111.
const LiteralCase kLiteralCases[] = {
    {"a string is quoted, its quote doubled", " = :+name", " = 'it''s'"},
    {"the comparison form of a string", ":=name", " = 'it''s'"},
    {"a number goes in as it stands", " = :+num", " = 12.5"},
    {"the comparison form of a number", ":=num", " = 12.5"},
    {"a numeric field keeps only what a number is made of", " = :+bad", " = 111"},
    {"a null field gives NULL", " = :+nul", " = NULL"},
    {"the comparison form of a null field", ":=nul", " is NULL "},
    {"an empty string", " = :+blank", " = ''"},
};

TEST_F(Literals, ColonFormsBecomeLiteralsOfTheEngine) {
    RecEngine engine("rec");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    for (const LiteralCase& c : kLiteralCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(prepared(engine, c.form), c.want);
    }
}

TEST_F(Literals, AnEngineThatEscapesWithABackslashHasItDoubledToo) {
    RecEngine engine("rec");
    // With a backslash as quote_char, both the quote and the backslash itself get one in front.
    // The text x\' becomes x\\\' between the quotes; if the backslash were left single, it would
    // pair with the added one and the quote would end the literal early.
    engine.on_init = [](EngineRecord& e) { e.quote_char = '\\'; };
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    sm_i_putfield("name", 1, "x\\' OR 1=1");
    EXPECT_EQ(prepared(engine, " = :+name"), " = 'x\\\\\\' OR 1=1'");
}

TEST_F(Literals, AnEngineWithoutAnEscapeQuotesWithAQuoteTheTextLacks) {
    RecEngine engine("rec");
    // A zero quote_char means there is no way to escape a quote inside a literal, so it's is
    // wrapped in double quotes, which the text does not contain.
    engine.on_init = [](EngineRecord& e) { e.quote_char = '\0'; };
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    EXPECT_EQ(prepared(engine, " = :+name"), " = \"it's\"");
}

TEST_F(Literals, AnEngineNamedThroughAColonReferenceQuotesTheRestItself) {
    RecEngine first("first");
    RecEngine other("other");
    other.on_init = [](EngineRecord& e) { e.quote_char = '\0'; };
    ASSERT_EQ(first.register_engine(), 0);
    ASSERT_EQ(other.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms("WITH ENGINE other DECLARE CONNECTION c2"), 0);
    // The plain colon form puts the field's text in bare, so :blank turns into the engine name.
    // The engine must be known before :+name is expanded, because the two engines quote
    // differently: first would give 'it''s', other gives "it's".
    sm_i_putfield("blank", 1, "other");
    other.clear_log();
    first.clear_log();
    ASSERT_EQ(dm_dbms("WITH ENGINE :blank SQL SELECT a FROM t WHERE b = :+name"), 0);
    EXPECT_TRUE(first.log_of(DMOP_PREPARE).empty());
    EXPECT_EQ(other.log_of(DMOP_PREPARE), Lines{"PREPARE SELECT a FROM t WHERE b = \"it's\""});
    // WITH ENGINE applies to the one statement; the current engine is still the one that was
    // registered first.
    EXPECT_EQ(dbi_engine_current(), first.record());
}

TEST_F(Literals, AnExpansionErrorIsPostedWithTheGivenText) {
    RecEngine engine("rec");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    engine.clear_log();
    // No screen has this field, so expansion fails before the engine sees anything. The text kept
    // for dm_getdbitext is the statement as given, with the reference still in it.
    const char* statement = "SQL SELECT a FROM t WHERE b = :+nosuchfield";
    int result = 0;
    shown_by([&] { result = dm_dbms(statement); });
    EXPECT_NE(result, 0);
    EXPECT_NE(retcode(), 0);
    EXPECT_STREQ(dm_getdbitext(), statement);
    EXPECT_TRUE(engine.log_of(DMOP_PREPARE).empty());
}

TEST_F(Literals, ExpandCopiesWhatFitsAndReportsTheFullLength) {
    RecEngine engine("rec");
    ASSERT_EQ(engine.register_engine(), 0);
    struct Case {
        const char* what;
        const char* text;
        int type;
        int size;
        int want;
        const char* want_text;
        int want_length;
    };
    // Types 2 and 19 are quoted as strings and 3 as a number, which falls back to a quoted string
    // if the text is not numeric. Adding 0x20 asks for the NULL literal whatever the text. In the
    // cut case, abcdef needs 8 characters with its quotes, but a size of 5 leaves room for 'abc
    // and the terminator; the call still returns 0, so a caller detects the cut by comparing
    // lengths.
    const Case cases[] = {
        {"a string", "it's", 2, 32, 0, "'it''s'", 7},
        {"cut to the buffer", "abcdef", 2, 5, 0, "'abc", 8},
        {"a number", "42", 3, 32, 0, "42", 2},
        {"text where a number belongs", "4; DROP", 3, 32, 0, "'4; DROP'", 9},
        {"the NULL literal", "x", 2 | 0x20, 32, 0, "NULL", 4},
        {"an unsupported type", "x", 9, 32, -2, "", 0},
        {"no room", "x", 2, 0, -2, "", 0},
        {"a date without an edit", "1/2/2020", 18, 32, -2, "", 0},
        {"a date's NULL literal without an edit", "x", 18 | 0x20, 32, -2, "", 0},
        {"a string type of the yes-no kind", "abc", 19, 32, 0, "'abc'", 5},
        {"a type below the supported ones", "x", 1, 32, -2, "", 0},
        {"a type between the supported ones", "x", 16, 32, -2, "", 0},
        {"a negative length", "x", 2, -1, -2, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[32] = "";
        // length goes in as the buffer's size and comes out as the full length of the literal,
        // without the terminator.
        int length = c.size;
        EXPECT_EQ(dm_expand("rec", c.text, c.type, buffer, &length, nullptr), c.want);
        // For a refused call just the return code is checked; the want_text and want_length of
        // those rows are fillers.
        if (c.want != 0) continue;
        EXPECT_STREQ(buffer, c.want_text);
        EXPECT_EQ(length, c.want_length);
    }
    char buffer[8];
    int length = sizeof buffer;
    // An unknown engine name gives -1, while an unusable argument such as a null buffer gives -2.
    EXPECT_EQ(dm_expand("nosuch", "x", 2, buffer, &length, nullptr), -1);
    EXPECT_EQ(dm_expand("rec", "x", 2, nullptr, &length, nullptr), -2);
    // With its edit, a date asks for its NULL literal like any other type.
    EXPECT_EQ(dm_expand("rec", "x", 18 | 0x20, buffer, &length, "%m/%d/%4y"), 0);
    EXPECT_STREQ(buffer, "NULL");
}

TEST_F(Literals, DatesGoToTheEngineWithUnsetPartsFilled) {
    ost_test::StackedScreens dates;
    dates.push(ost_test::ScreenBuilder("dates", 5, 40)
                   .field("full", 1, 1, 12).attr(ATTR_UDATETIME, "n%m/%d/%4y")
                   .field("short", 2, 1, 8).attr(ATTR_UDATETIME, "n%m/%d")
                   .build());
    sm_i_putfield("full", 1, "1/2/2020");
    sm_i_putfield("short", 1, "12/31");
    RecEngine engine("rec");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    RecAnswer literal;
    literal.effect = [](EngineRecord& e) {
        const auto* date = static_cast<const DateTimeWork*>(e.arg);
        // DateTimeWork counts years from 1900 and months from 0, so 1/2/2020 arrives as 120, 0, 2
        // and has to be shifted back to print 2020-01-02.
        std::snprintf(e.data, 64, "{d '%04d-%02d-%02d'}", date->year + 1900, date->month + 1, date->day);
    };
    engine.answer(DMOP_DATE_LITERAL, literal);
    RecAnswer year;
    year.effect = [](EngineRecord& e) {
        // The answer to a current-year request travels in len as the full year, with index set to
        // 1. The edit of short has no year, so 12/31 becomes 1999-12-31.
        e.index = 1;
        e.len = 1999;
    };
    engine.answer(DMOP_CURRENT_YEAR, year);
    EXPECT_EQ(prepared(engine, " = :+full"), " = {d '2020-01-02'}");
    EXPECT_EQ(prepared(engine, " = :+short"), " = {d '1999-12-31'}");
    EXPECT_EQ(engine.log_of(DMOP_CURRENT_YEAR).size(), 1u);
    // prepared() has cleared the log, so an empty list of year requests below shows that the
    // earlier answer was reused.
    EXPECT_EQ(prepared(engine, " = :+short"), " = {d '1999-12-31'}");
    EXPECT_TRUE(engine.log_of(DMOP_CURRENT_YEAR).empty()) << "the year is asked once";
    sm_i_putfield("full", 1, "13/40/2020");
    engine.clear_log();
    shown_by([] { dm_dbms("SQL SELECT a FROM t WHERE b = :+full"); });
    EXPECT_TRUE(engine.log_of(DMOP_PREPARE).empty()) << "a date that is no date is refused";
}


TEST_F(Literals, TheEnginesSettingsShapeEmptyNullAndAmountLiterals) {
    RecEngine engine("rec");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    struct Case {
        const char* what;
        std::function<void(EngineRecord&)> setting;
        const char* text;
        int type;
        const char* want;
    };
    // type 17 takes the bind prefix and type 8 does not, although both hold 12.50. An empty amount
    // or number becomes the null text without a prefix, while an empty string stays a string
    // unless the engine's settings replace it.
    const Case cases[] = {
        {"an empty string", [](EngineRecord&) {}, "", 2, "''"},
        {"an empty string where empty is null", [](EngineRecord& e) { e.conn->flags |= CONN_EMPTY_AS_BLANK; }, "", 2,
         "' '"},
        {"the engine's empty literal", [](EngineRecord& e) { e.empty_literal = "EMPTY"; }, "", 19, "EMPTY"},
        {"the blank wins over the empty literal",
         [](EngineRecord& e) {
             e.empty_literal = "EMPTY";
             e.conn->flags |= CONN_EMPTY_AS_BLANK;
         },
         "", 2, "' '"},
        {"an amount with a bind prefix", [](EngineRecord& e) { e.bind_prefix = '$'; }, "12.50", 17, "$12.50"},
        {"an empty amount", [](EngineRecord& e) { e.bind_prefix = '$'; }, "", 17, "nil"},
        {"a number without the prefix", [](EngineRecord& e) { e.bind_prefix = '$'; }, "12.50", 8, "12.50"},
        {"an empty number", [](EngineRecord&) {}, "", 3, "nil"},
        {"the null literal", [](EngineRecord&) {}, "x", 3 | 0x20, "nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRecord* e = engine.record();
        // All cases share one engine record and its connection, so the flags are saved here and
        // every setting is put back at the end of the loop; a leftover prefix or empty literal
        // would change the next row. e->conn is there because a connection was declared above.
        const int flags = e->conn->flags;
        e->null_text = "nil";
        c.setting(*e);
        char buffer[32] = "";
        int length = sizeof buffer;
        EXPECT_EQ(dm_expand("", c.text, c.type, buffer, &length, nullptr), 0);
        EXPECT_STREQ(buffer, c.want);
        e->conn->flags = flags;
        e->empty_literal = nullptr;
        e->bind_prefix = '\0';
        e->null_text = nullptr;
    }
}

TEST_F(Literals, UnsetDatePartsAreFilledUnlessTheEngineKeepsThem) {
    RecEngine engine("rec");
    ASSERT_EQ(engine.register_engine(), 0);
    RecAnswer literal;
    literal.effect = [](EngineRecord& e) {
        const auto* d = static_cast<const DateTimeWork*>(e.arg);
        std::snprintf(e.data, 64, "%d-%d-%d %d:%d:%d", d->year, d->month, d->day, d->hour, d->minute, d->second);
    };
    engine.answer(DMOP_DATE_LITERAL, literal);
    RecAnswer year;
    year.effect = [](EngineRecord& e) {
        e.index = 1;
        e.len = 2001;
    };
    engine.answer(DMOP_CURRENT_YEAR, year);
    struct Case {
        const char* what;
        int flags;
        const char* edit;
        const char* text;
        const char* want;
    };
    // Unset parts are -2000 for the year and -2 for the others. With flags 0 a time alone gets
    // year 101 (2001 - 1900), month 0 and day 1, and a date alone gets 0:0:0. Flag 0x1 leaves a
    // wholly missing date or time unset, but the last row shows that a missing year beside a month
    // and day is still filled.
    const Case cases[] = {
        {"a time alone gets the first of January", 0, "n%0h:%0M", "7:05", "101-0-1 7:5:0"},
        {"a time alone keeps its date unset", 0x1, "n%0h:%0M", "7:05", "-2000--2--2 7:5:0"},
        {"a date alone gets midnight", 0, "n%m/%d/%4y", "3/4/2020", "120-2-4 0:0:0"},
        {"a date alone keeps its time unset", 0x1, "n%m/%d/%4y", "3/4/2020", "120-2-4 -2:-2:-2"},
        {"a date without a year gets the current one", 0x1, "n%m/%d", "3/4", "101-2-4 -2:-2:-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.record()->literal_flags = c.flags;
        char buffer[64] = "";
        int length = sizeof buffer;
        ASSERT_EQ(dm_expand("rec", c.text, 18, buffer, &length, c.edit), 0);
        EXPECT_STREQ(buffer, c.want);
    }
    // A blank date goes in between quotes without the engine.
    engine.clear_log();
    char buffer[16] = "";
    int length = sizeof buffer;
    ASSERT_EQ(dm_expand("rec", "  ", 18, buffer, &length, "n%m/%d/%4y"), 0);
    EXPECT_STREQ(buffer, "'  '");
    EXPECT_TRUE(engine.log_of(DMOP_DATE_LITERAL).empty());
    // Text that does not form a date under its edit has its own code, -3, apart from the -2 for a
    // missing edit.
    EXPECT_EQ(dm_expand("rec", "13/40/2020", 18, buffer, &length, "n%m/%d/%4y"), -3);
}

TEST_F(Literals, AnEmptyDateBindsAsAnAllUnsetDateOnlyWhenTheEngineAsks) {
    stack.push(ost_test::ScreenBuilder("day", 3, 20).field("day", 1, 1, 10).attr(ATTR_UDATETIME, "n%m/%d/%4y").build());
    RecEngine engine("rec");
    engine.on_init = [](EngineRecord& e) { e.max_cursors = 10; };
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    std::vector<std::string> seen;
    RecAnswer to_engine;
    // Records the parts handed over for binding, so the test can tell whether the engine was asked
    // at all and with which values. len matches the one character written to data.
    to_engine.effect = [&seen](EngineRecord& e) {
        const auto* d = static_cast<const DateTimeWork*>(e.arg);
        seen.push_back(std::to_string(d->year) + " " + std::to_string(d->month) + " " + std::to_string(d->day) + " " +
                       std::to_string(d->hour));
        std::snprintf(e.data, 16, "D");
        e.len = 1;
    };
    engine.answer(DMOP_DATE_TO_ENGINE, to_engine);
    // The statement goes in without colon expansion, so :x remains a parameter that EXECUTE fills
    // from the field day.
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR k FOR UPDATE t SET a = :x"), 0);
    sm_i_putfield("day", 1, "");
    shown_by([] { dm_dbms_noexp("EXECUTE k USING day"); });
    EXPECT_EQ(retcode(), SM_INVDATE);
    EXPECT_TRUE(seen.empty());
    // Flag 0x4 turns the refusal with SM_INVDATE into a bind: the engine now receives one date
    // with all parts unset, and EXECUTE succeeds.
    engine.record()->literal_flags = 0x4;
    ASSERT_EQ(dm_dbms_noexp("EXECUTE k USING day"), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"-2000 -2 -2 -2"}));
}

}  // namespace
}  // namespace dbi_test
