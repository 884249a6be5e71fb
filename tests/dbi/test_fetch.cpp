// Fetching typed rows into fields, arrays and "@" values, paging with
// CONTINUE, and statements with two result sets.
#include <cstring>

#include "dbi/exchange.h"
#include "dbi/sqlstmt.h"
#include "dbi_test_support.h"
#include "dm_sql.h"
#include "screens/datetime.h"
#include "screens/fieldquery.h"
#include "sm_wrap.h"
#include "support/screenbuilder.h"

namespace dbi_test {
namespace {

using ost_test::RecColumn;
using ost_test::RecResultSet;

// Fixture with one connection on an engine whose rows come from the result sets a test hands to
// rec.serve. The tests then compare two sides: the values that landed in the targets, and the
// operations the engine was asked to perform.
class FetchTest : public DbiTest {
protected:
    void SetUp() override {
        DbiTest::SetUp();
        // Fetching several rows at once is the starting point. Tests that need other abilities
        // change the capability word of the record later.
        rec.on_init = [](EngineRecord& e) {
            e.caps = DBI_CAP_MULTI_ROW_FETCH;
            e.max_cursors = 10;
        };
        ASSERT_EQ(rec.register_engine(), 0);
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    }
    // The number of occurrences is also the page size of a SELECT into the value. The function
    // returns void because ASSERT_EQ needs that; a failure here leaves this helper but does not
    // stop the calling test.
    static void make_value(const char* name, int occurrences) {
        ASSERT_EQ(fld_named_value_register(name, 40, occurrences, 0, nullptr, nullptr), 0);
    }
    RecEngine rec{"vdb"};
};

// A column is given as name, type, data length and width. The two columns that contain a missing
// value, std::nullopt, are the ones with 0x20 added to their type. The last row also has an empty
// text, which is not the same as a missing one.
RecResultSet typed_rows() {
    RecResultSet set;
    set.columns = {{"@id", 3, 4, 10}, {"@price", 8 | 0x20, 8, 20}, {"@name", 2 | 0x20, 20, 20}};
    set.rows = {{"1", "12.5", "apple"}, {"2", "3", std::nullopt}, {"3", std::nullopt, ""}};
    return set;
}

// Row n goes to occurrence n of each target. A NULL price and a NULL name both read back as empty
// text. The word SQL is the interface's own and is not part of the text the engine prepares.
TEST_F(FetchTest, ValuesLandInArrayOccurrences) {
    make_value("@id", 3);
    make_value("@price", 3);
    make_value("@name", 3);
    rec.serve(typed_rows());
    EXPECT_EQ(dm_dbms("SQL SELECT id, price, name FROM t"), 0);
    EXPECT_EQ(value("@id", 1), "1");
    EXPECT_EQ(value("@id", 3), "3");
    EXPECT_EQ(value("@price", 1), "12.5");
    EXPECT_EQ(value("@price", 2), "3");
    EXPECT_EQ(value("@price", 3), "");
    EXPECT_EQ(value("@name", 1), "apple");
    EXPECT_EQ(value("@name", 2), "");
    EXPECT_EQ(rec.log_of(DMOP_PREPARE), (Lines{"PREPARE SELECT id, price, name FROM t"}));
    EXPECT_EQ(rec.log_of(DMOP_EXECUTE).size(), 1u);
}

// With two occurrences a page has two rows, so the five rows give 12, 34 and a last row 5. The
// bottom page is 45, because it is filled backwards from the end rather than holding the 5 alone.
TEST_F(FetchTest, ContinuePagesThroughTheSpool) {
    make_value("@id", 2);
    RecResultSet set;
    set.columns = {{"@id", 3, 4, 10}};
    for (int k = 1; k <= 5; ++k) set.rows.push_back({std::to_string(k)});
    rec.serve(set);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR c FOR SELECT id FROM t"), 0);
    // Given before EXECUTE, so that the rows are kept as they are fetched. Going back needs either
    // this file or an engine that can scroll.
    ASSERT_EQ(dm_dbms("WITH CURSOR c STORE FILE"), 0);
    ASSERT_EQ(dm_dbms("EXECUTE c"), 0);
    EXPECT_EQ(value("@id", 1) + value("@id", 2), "12");
    EXPECT_EQ(dm_dbms("CONTINUE c"), 0);
    EXPECT_EQ(value("@id", 1) + value("@id", 2), "34");
    EXPECT_EQ(dm_dbms("CONTINUE_UP c"), 0);
    EXPECT_EQ(value("@id", 1) + value("@id", 2), "12");
    EXPECT_EQ(dm_dbms("CONTINUE_BOTTOM c"), 0);
    EXPECT_EQ(value("@id", 1) + value("@id", 2), "45");
    EXPECT_EQ(dm_dbms("CONTINUE_TOP c"), 0);
    EXPECT_EQ(value("@id", 1) + value("@id", 2), "12");
}

// The steps build on each other, so their order matters. The page "5," is only half full and
// reports the end; repeating CONTINUE there changes nothing. CONTINUE_UP from it gives 3,4,
// whereas CONTINUE_BOT gives the full last page 4,5.
TEST_F(FetchTest, TheSpoolFileLeadsBackFromEitherEnd) {
    make_value("@id", 2);
    RecResultSet set;
    set.columns = {{"@id", 3, 4, 10}};
    for (int k = 1; k <= 5; ++k) set.rows.push_back({std::to_string(k)});
    rec.serve(set);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR c FOR SELECT id FROM t"), 0);
    ASSERT_EQ(dm_dbms("WITH CURSOR c STORE FILE"), 0);
    struct Step {
        const char* statement;
        int want;
        const char* page;  // occurrences 1 and 2 afterwards
    };
    const Step steps[] = {
        {"EXECUTE c", 0, "1,2"},
        {"CONTINUE_UP c", DM_NO_MORE_ROWS, "1,2"},  // nothing before the first page
        {"CONTINUE c", 0, "3,4"},
        {"CONTINUE c", DM_NO_MORE_ROWS, "5,"},
        {"CONTINUE c", DM_NO_MORE_ROWS, "5,"},
        {"CONTINUE_UP c", 0, "3,4"},
        {"CONTINUE_BOT c", 0, "4,5"},
        {"CONTINUE_TOP c", 0, "1,2"},
        {"CONTINUE_DOWN c", 0, "3,4"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.statement);
        // Run inside shown_by so that anything a refused step displays is caught, and the status
        // is read afterwards.
        shown_by([&step] { dm_dbms(step.statement); });
        EXPECT_EQ(retcode(), step.want);
        EXPECT_EQ(value("@id", 1) + "," + value("@id", 2), step.page);
    }
    // Three pages and the fetch that met the end; every later page came from
    // the spool file.
    EXPECT_EQ(rec.log_of(DMOP_FETCH).size(), 4u);
}

// One row is fewer than the page of two, yet EXECUTE reports 0. The end is reported by the next
// CONTINUE, and just in the status: the statement itself returns 0 and nothing is displayed.
TEST_F(FetchTest, EndOfDataGivesNoMoreRowsWithoutErrorBox) {
    make_value("@id", 2);
    RecResultSet set;
    set.columns = {{"@id", 3, 4, 10}};
    set.rows = {{"7"}};
    rec.serve(set);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR c FOR SELECT id FROM t"), 0);
    std::string shown = shown_by([] { EXPECT_EQ(dm_dbms("EXECUTE c"), 0); });
    EXPECT_EQ(value("@id", 1), "7");
    EXPECT_EQ(retcode(), 0);
    shown += shown_by([] { EXPECT_EQ(dm_dbms("CONTINUE c"), 0); });
    EXPECT_EQ(retcode(), DM_NO_MORE_ROWS);
    EXPECT_EQ(shown, "");
}

// Each byte gives two capital digits. With an odd number of digits the first one stands alone, so
// "ABC" is read as 0A BC and gives two bytes.
TEST_F(FetchTest, HexEncodingAndDecoding) {
    unsigned char bytes[] = {0x0A, 0xFF};
    char out[8];
    dbi_hex_encode(out, sizeof out, bytes, 2);
    EXPECT_STREQ(out, "0AFF");
    unsigned char back[4] = {};
    EXPECT_EQ(dbi_hex_decode(back, 4, "ABC"), 2);
    EXPECT_EQ(back[0], 0x0A);
    EXPECT_EQ(back[1], 0xBC);
}

// A form with a single field, an array of three and a hexadecimal field.
ost_test::ScreenPtr fetch_form() {
    ost_test::ScreenBuilder b("fetchform", 10, 40);
    b.field("title", 1, 1, 20)
        .field("qty", 2, 1, 6).array(3)
        .field("pic", 6, 1, 8).attr_bytes(ATTR_FTYPE, {13});
    return b.build();
}

std::string field_text(const char* name, int occurrence = 1) {
    char buffer[256] = "";
    if (sm_i_getfield(buffer, name, occurrence) < 0) return "<none>";
    return buffer;
}

// The page size is set by the target with the fewest occurrences. title and pic have one each, so
// the second row is not moved even though qty has room for three. The two bytes of pic appear as
// four digits.
TEST_F(FetchTest, ASingleFieldAndAHexadecimalFieldTakeOneRow) {
    ost_test::StackedScreens stack;
    stack.push(fetch_form());
    RecResultSet set;
    set.columns = {{"title", 2, 20, 20}, {"qty", 5, 2, 6}, {"pic", 20, 2, 4}};
    set.rows = {{"first", "1", std::string("\x0A\xFF", 2)}, {"second", "2", std::string("\x01\x02", 2)}};
    rec.serve(set);
    ASSERT_EQ(dm_dbms("SQL SELECT title, qty, pic FROM t"), 0);
    EXPECT_EQ(field_text("title"), "first");
    EXPECT_EQ(field_text("pic"), "0AFF");
    EXPECT_EQ(field_text("qty", 1), "1");
    EXPECT_EQ(field_text("qty", 2), "") << "the single field limits the page to one row";
}

// The conversion is given the full length and takes the two leading bytes off it. In the first row
// 5 bytes go in and 3 are stored, beginning behind the leading two. The NULL row is not passed to
// the conversion, so 5 is the one length it saw.
TEST_F(FetchTest, BinaryValuesSkipTheEnginesLeadingBytesAfterItsConversion) {
    ost_test::StackedScreens stack;
    stack.push(fetch_form());
    rec.record()->length_adjust = 2;
    // The engine's conversion drops the two leading bytes from the length.
    std::vector<int> asked;
    RecAnswer convert;
    convert.effect = [&asked](EngineRecord& e) {
        asked.push_back(e.len);
        e.len -= 2;
    };
    // Stays in force for further fetches, unlike answer_once, so the same conversion also serves
    // the hexadecimal field below.
    rec.answer(DMOP_FETCH_BINARY, convert);
    ASSERT_EQ(dm_dbms("BINARY raw[2](8)"), 0);
    // Occurrence 2 holds an earlier value, which the NULL row takes away.
    std::memcpy(dm_bin_create_occur("raw", 2), "old", 3);
    // Copying the bytes does not set the length, so it is given by hand. Otherwise the check that
    // NULL empties the occurrence would prove nothing.
    dm_bin_set_dlength("raw", 2, 3);
    RecResultSet set;
    set.columns = {{"raw", 20 | 0x20, 8, 8}};
    // The literal is split because a hexadecimal escape takes in every hexadecimal digit that
    // follows, and a, b and c are such digits.
    set.rows = {{std::string("\x01\x02" "abc", 5)}, {std::nullopt}};
    rec.serve(set);
    ASSERT_EQ(dm_dbms("SQL SELECT raw FROM t"), 0);
    ASSERT_EQ(dm_bin_get_dlength("raw", 1), 3);
    EXPECT_EQ(std::string(static_cast<const char*>(dm_bin_get_occur("raw", 1)), 3), "abc");
    EXPECT_EQ(dm_bin_get_dlength("raw", 2), 0) << "a NULL value leaves the occurrence empty";
    EXPECT_EQ(asked, std::vector<int>{5});

    // A hexadecimal field shows the bytes after the leading ones.
    asked.clear();
    RecResultSet hex;
    hex.columns = {{"pic", 20, 8, 8}};
    hex.rows = {{std::string("\x01\x02\x0A\xFF", 4)}};
    rec.serve(hex);
    ASSERT_EQ(dm_dbms("SQL SELECT pic FROM t"), 0);
    EXPECT_EQ(field_text("pic"), "0AFF");
    EXPECT_EQ(asked, std::vector<int>{4});
}

// There are four rows for three occurrences. START 3 drops the first two rows and leaves one
// occurrence unfilled. OCCUR 2 leaves occurrence 1 untouched and puts rows 1 and 2 behind it. MAX
// 2 stops after two rows although a third would fit.
TEST_F(FetchTest, StartAndOccurChooseRowsAndOccurrences) {
    ost_test::StackedScreens stack;
    stack.push(fetch_form());
    RecResultSet set;
    set.columns = {{"qty", 3, 4, 6}};
    set.rows = {{"1"}, {"2"}, {"3"}, {"4"}};
    struct Case {
        const char* what;
        const char* options;
        std::vector<std::string> want;  // occurrences 1 to 3
    };
    const Case cases[] = {
        {"from the first row", "", {"1", "2", "3"}},
        {"START skips rows", "START 3", {"3", "4", ""}},
        {"OCCUR from the second occurrence", "OCCUR 2", {"", "1", "2"}},
        {"OCCUR with a maximum", "OCCUR 1 MAX 2", {"1", "2", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, because an occurrence the fetch does not write, such as the first
        // with OCCUR 2, would still show the value of the case before.
        for (int k = 1; k <= 3; ++k) sm_i_putfield("qty", k, "");
        ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT qty FROM t"), 0);
        if (c.options[0] != '\0') {
            ASSERT_EQ(dm_dbms((std::string("WITH CURSOR k ") + c.options).c_str()), 0);
        }
        rec.serve(set);
        ASSERT_EQ(dm_dbms("EXECUTE k"), 0);
        EXPECT_EQ(retcode(), 0);
        EXPECT_EQ((std::vector<std::string>{field_text("qty", 1), field_text("qty", 2), field_text("qty", 3)}), c.want);
        // The next round declares a cursor of the same name, so this one is closed first.
        ASSERT_EQ(dm_dbms("CLOSE CURSOR k"), 0);
    }
}

TEST_F(FetchTest, NullEmptyTextAndNumbersInArrayOccurrences) {
    ost_test::StackedScreens stack;
    ost_test::ScreenBuilder b("arrays", 10, 40);
    // label has a null edit and can therefore show NULL as something other than an empty text.
    // amount has none, so its NULL reads back as empty.
    b.field("label", 1, 1, 10).array(4).attr(ATTR_NULLFLD, "n?").field("amount", 1, 20, 10).array(4);
    stack.push(b.build());
    RecResultSet set;
    set.columns = {{"label", 2 | 0x20, 10, 10}, {"amount", 8 | 0x20, 8, 12}};
    set.rows = {{"a", "12.5"}, {"", "3"}, {std::nullopt, "-0.25"}, {"d", std::nullopt}};
    rec.serve(set);
    ASSERT_EQ(dm_dbms("SQL SELECT label, amount FROM t"), 0);
    EXPECT_EQ(field_text("label", 1), "a");
    EXPECT_EQ(field_text("label", 2), "");
    EXPECT_EQ(sm_i_null("label", 2), 0) << "an empty text is no NULL";
    EXPECT_EQ(sm_i_null("label", 3), 1) << "NULL gives the null value";
    EXPECT_EQ(field_text("amount", 1), "12.5");
    EXPECT_EQ(field_text("amount", 2), "3");
    EXPECT_EQ(field_text("amount", 3), "-0.25");
    EXPECT_EQ(field_text("amount", 4), "");
}

// The values are chosen to show a wrong reading. 4000000000 is above 2147483647 and would come out
// negative as a signed 4-byte number, and -300 needs both bytes and the sign of a 2-byte one.
TEST_F(FetchTest, EachNumericColumnTypeIsWrittenAsItsNumber) {
    struct Case {
        const char* what;
        int type;
        int data_len;
        const char* value;
        const char* want;
    };
    const Case cases[] = {
        {"4-byte integer", 3, 4, "-7", "-7"},
        {"unsigned integer", 4, 4, "4000000000", "4000000000"},
        {"2-byte integer", 5, 2, "-300", "-300"},
        {"4-byte integer of the other code", 6, 4, "42", "42"},
        {"float", 7, 4, "12.5", "12.5"},
        {"double with decimals", 8, 8, "0.125", "0.125"},
        {"double without decimals", 8, 8, "3", "3"},
        {"byte", 12, 1, "200", "200"},
        {"a column that is not moved", 21, 4, "9", ""},
    };
    make_value("@v", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case expects an empty value because its column is not moved. Without this line
        // the 200 of the case before would still be there.
        ASSERT_EQ(sm_i_putfield("@v", 1, ""), 0);
        RecResultSet set;
        set.columns = {{"@v", c.type, c.data_len, 12}};
        set.rows = {{c.value}};
        rec.serve(set);
        ASSERT_EQ(dm_dbms("SQL SELECT v FROM t"), 0);
        EXPECT_EQ(value("@v"), c.want);
    }
}

TEST_F(FetchTest, TextLikeColumnTypesAreWrittenAsTheirText) {
    struct Case {
        const char* what;
        int type;
        int data_len;
        int width;
        std::string value;
        // Null stands for a text that is too long, whose expected value is worked out below as its
        // first 40 characters: 40 of the 60 letters t, and 40 of the 300 letters w.
        const char* want;
    };
    const std::string long_text(300, 'w');
    const Case cases[] = {
        {"text", 2, 20, 20, "plain words", "plain words"},
        {"text wider than its target", 2, 80, 80, std::string(60, 't'), nullptr},
        {"long text", 128, 300, 10, long_text, nullptr},
        {"binary data taken as text", 11, 12, 12, "bytes", "bytes"},
        {"binary data of the other code", 20, 12, 12, "more", "more"},
        {"an unknown code", 9, 12, 12, "other", "other"},
    };
    make_value("@v", 1);  // 40 characters
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_i_putfield("@v", 1, ""), 0);
        RecResultSet set;
        set.columns = {{"@v", c.type, c.data_len, c.width}};
        set.rows = {{c.value}};
        rec.serve(set);
        ASSERT_EQ(dm_dbms("SQL SELECT v FROM t"), 0);
        // A text longer than the target is cut to the target's length.
        EXPECT_EQ(value("@v"), c.want != nullptr ? std::string(c.want) : c.value.substr(0, 40));
    }
}

// The engine gets the amount as text through arg with a length of 0 and answers through data. The
// target takes the answer, 1234.5, and not the text with the currency sign and the comma.
TEST_F(FetchTest, AmountTextsGoThroughTheEnginesConversion) {
    make_value("@v", 1);
    std::string asked;
    int asked_len = -1;
    RecAnswer convert;
    convert.effect = [&asked, &asked_len](EngineRecord& e) {
        asked = e.arg != nullptr ? static_cast<const char*>(e.arg) : "-";
        asked_len = e.len;
        // Static, because data keeps pointing to this buffer after the function has returned.
        static char converted[] = "1234.5";
        e.data = converted;
    };
    rec.answer(DMOP_CONVERT_TEXT, convert);
    RecResultSet set;
    set.columns = {{"@v", 17, 12, 12}};
    set.rows = {{"$1,234.50"}};
    rec.serve(set);
    ASSERT_EQ(dm_dbms("SQL SELECT v FROM t"), 0);
    EXPECT_EQ(asked, "$1,234.50");
    EXPECT_EQ(asked_len, 0);
    EXPECT_EQ(value("@v"), "1234.5");
}

// A column without a target does not make the statement fail, does not keep the other column from
// being stored, and does not create a value of its own.
TEST_F(FetchTest, AColumnWithoutATargetIsFetchedButNotMoved) {
    make_value("@known", 2);
    RecResultSet set;
    set.columns = {{"@known", 2, 10, 10}, {"@unknown", 2, 10, 10}};
    set.rows = {{"x", "y"}};
    rec.serve(set);
    ASSERT_EQ(dm_dbms("SQL SELECT known, unknown FROM t"), 0);
    EXPECT_EQ(value("@known", 1), "x");
    EXPECT_EQ(value("@unknown"), "<none>");
}

// The two sets differ in their column, so the second needs its own description and target. The
// text is prepared once for both, and the route for immediate execution is not used.
TEST_F(FetchTest, ASelectIsExecutedOnceAndTwoResultSetsAreBothMoved) {
    make_value("@a", 2);
    make_value("@b", 2);
    RecResultSet first;
    first.columns = {{"@a", 2, 10, 10}};
    first.rows = {{"a1"}};
    RecResultSet second;
    second.columns = {{"@b", 2, 10, 10}};
    second.rows = {{"b1"}, {"b2"}};
    rec.serve(first);
    rec.serve(second);
    rec.record()->caps |= DBI_CAP_REDESCRIBE;
    ASSERT_EQ(dm_dbms("QUERY EXEC two_sets"), 0);
    EXPECT_EQ(value("@a", 1), "a1");
    EXPECT_EQ(value("@b", 1) + value("@b", 2), "b1b2");
    EXPECT_EQ(rec.log_of(DMOP_PREPARE), (Lines{"PREPARE EXEC two_sets"}));
    EXPECT_EQ(rec.log_of(DMOP_EXECUTE).size(), 2u) << "once per result set";
    EXPECT_TRUE(rec.log_of(DMOP_EXEC_IMMEDIATE).empty());
}

// The engine answers the immediate execution by asking for a cursor, and the statement then goes
// on that way within the same call. Each operation is counted because a statement run twice would
// also repeat its effects.
TEST_F(FetchTest, ARunThatTheEngineSendsToACursorRunsOnce) {
    make_value("@a", 1);
    RecResultSet set;
    set.columns = {{"@a", 2, 10, 10}};
    set.rows = {{"x"}};
    rec.serve(set);
    rec.record()->caps |= DBI_CAP_ONE_STEP_SQL;
    rec.answer_once(DMOP_EXEC_IMMEDIATE, RecAnswer::code(DBI_EXEC_USE_CURSOR));
    ASSERT_EQ(dm_dbms("RUN SELECT a FROM t"), 0);
    EXPECT_EQ(retcode(), 0);
    EXPECT_EQ(value("@a"), "x");
    EXPECT_EQ(rec.log_of(DMOP_EXEC_IMMEDIATE).size(), 1u);
    EXPECT_EQ(rec.log_of(DMOP_EXECUTE).size(), 1u);
}

TEST_F(FetchTest, ContinueNeedsASelectThatMovedRowsAndAWayBack) {
    make_value("@id", 2);
    RecResultSet set;
    set.columns = {{"@id", 3, 4, 10}};
    set.rows = {{"1"}, {"2"}, {"3"}};
    ASSERT_EQ(dm_dbms("DECLARE CURSOR c FOR SELECT id FROM t"), 0);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR d FOR SELECT id FROM t"), 0);
    struct Case {
        const char* what;
        const char* statement;
        int want;
    };
    const Case before[] = {
        {"before execution", "CONTINUE c", DM_BAD_CMD},
        {"an unknown cursor", "CONTINUE nosuch", DM_NO_CURSOR},
    };
    for (const Case& c : before) {
        SCOPED_TRACE(c.what);
        shown_by([&c] { dm_dbms(c.statement); });
        EXPECT_EQ(retcode(), c.want);
    }
    rec.serve(set);
    ASSERT_EQ(dm_dbms("EXECUTE c"), 0);
    // The refused statements come first and must not move the cursor. After EXECUTE has stored
    // rows 1 and 2, the first CONTINUE that is accepted still finds row 3, half a page, and
    // reports the end.
    const Case after[] = {
        {"backwards without a spool file or scrolling", "CONTINUE_UP c", DM_BAD_CMD},
        {"to the top without either", "CONTINUE_TOP c", DM_BAD_CMD},
        {"a name after WITH CURSOR", "WITH CURSOR c CONTINUE d", DM_BAD_ARGS},
        {"a name after another prefix", "WITH ENGINE vdb CONTINUE c", DM_KEYWORD},
        {"the last page, which meets the end", "CONTINUE c", DM_NO_MORE_ROWS},
        {"past the end", "CONTINUE_DOWN c", DM_NO_MORE_ROWS},
        {"again past the end", "CONTINUE c", DM_NO_MORE_ROWS},
    };
    for (const Case& c : after) {
        SCOPED_TRACE(c.what);
        // Refused statements may show an error box, so the output is caught here and the status
        // alone is compared.
        shown_by([&c] { dm_dbms(c.statement); });
        EXPECT_EQ(retcode(), c.want);
    }
    // The last page stays in place; the occurrence it did not fill is emptied.
    EXPECT_EQ(value("@id", 1), "3");
    EXPECT_EQ(value("@id", 2), "");
}

// With one occurrence each page is a single row. An UPDATE through the cursor neither moves it nor
// ends the SELECT, so CONTINUE goes on to row 2. After CANCEL a CONTINUE is refused and the last
// value stays in place.
TEST_F(FetchTest, UpdateKeepsTheSelectGoingAndCancelEndsIt) {
    make_value("@id", 1);
    RecResultSet set;
    set.columns = {{"@id", 3, 4, 10}};
    set.rows = {{"1"}, {"2"}, {"3"}, {"4"}};
    ASSERT_EQ(dm_dbms("DECLARE CURSOR c FOR SELECT id FROM t"), 0);
    rec.serve(set);
    struct Step {
        const char* statement;
        int want;
        const char* id;
    };
    const Step steps[] = {
        {"EXECUTE c", 0, "1"},
        {"WITH CURSOR c UPDATE emp", 0, "1"},
        {"CONTINUE c", 0, "2"},
        {"CANCEL c", 0, "2"},
        {"CONTINUE c", DM_BAD_CMD, "2"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.statement);
        shown_by([&step] { dm_dbms(step.statement); });
        EXPECT_EQ(retcode(), step.want);
        EXPECT_EQ(value("@id"), step.id);
    }
    EXPECT_EQ(rec.log_of(DMOP_UPDATE), Lines{"UPDATE emp"});
    EXPECT_EQ(rec.log_of(DMOP_CANCEL), Lines{"CANCEL c"});
}

TEST_F(FetchTest, EngineScrollingPagesBackWithoutASpoolFile) {
    make_value("@id", 2);
    EngineRecord* e = rec.record();
    // The engine is given the scrolling abilities and loses the fetching of several rows at once.
    // No STORE FILE is used, so going back depends on these flags.
    e->caps |= DBI_CAP_SCROLL_UP | DBI_CAP_SCROLL_TOP | DBI_CAP_SCROLL_FORWARD;
    e->caps &= ~DBI_CAP_MULTI_ROW_FETCH;
    RecResultSet set;
    set.columns = {{"@id", 3, 4, 10}};
    for (int k = 1; k <= 5; ++k) set.rows.push_back({std::to_string(k)});
    rec.serve(set);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR c FOR SELECT id FROM t"), 0);
    ASSERT_EQ(dm_dbms("WITH CURSOR c SET_BUFFER 10"), 0);
    ASSERT_EQ(dm_dbms("EXECUTE c"), 0);
    ASSERT_EQ(dm_dbms("CONTINUE c"), 0);
    EXPECT_EQ(value("@id", 1) + value("@id", 2), "34");
    // The recording engine positions nothing: the rows come from the buffers
    // as they were, so only the operations are looked at.
    rec.clear_log();
    ASSERT_EQ(dm_dbms("CONTINUE_UP c"), 0);
    // Paging up is done by asking the engine to go to the first row once and then to a position,
    // which are the operations counted here.
    EXPECT_EQ(rec.log_of(DMOP_SCROLL_FIRST).size(), 1u);
    EXPECT_FALSE(rec.log_of(DMOP_SCROLL_TO).empty());
}

TEST_F(FetchTest, ReturnValuesOfAProcedureGoToTheItemsNamedLikeThem) {
    make_value("@ret", 1);
    // Static for two reasons: the engine record keeps a pointer to it after the callback has
    // returned, and the lambdas can use it without a capture.
    static int32_t returned = 42;
    RecAnswer count;
    // The number of return values is asked for first and decides how many descriptions follow,
    // here one.
    count.effect = [](EngineRecord& e) { e.index = 1; };
    rec.answer_once(DMOP_RETURN_COUNT, count);
    RecAnswer describe;
    describe.effect = [](EngineRecord& e) {
        // The name is written into the buffer the caller supplies, limited to 32 bytes, and its
        // length of 4 is reported separately. Type 3 makes the value a 4-byte integer, which
        // matches the int32_t it points to.
        std::snprintf(e.data, 32, "%s", "@ret");
        e.len = 4;
        e.type = 3;
        e.width = 11;
        e.index = 4;
        e.arg = &returned;
        e.position = 4;
    };
    rec.answer_once(DMOP_DESCRIBE_RETURN, describe);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR p FOR RPC myproc 1"), 0);
    // RPC belongs to the interface and is taken off, so the engine prepares the procedure name and
    // its argument.
    EXPECT_EQ(rec.log_of(DMOP_PREPARE), (Lines{"PREPARE myproc 1"}));
    ASSERT_EQ(dm_dbms("EXECUTE p"), 0);
    EXPECT_EQ(retcode(), 0);
    EXPECT_EQ(value("@ret"), "42");
}

// The engine describes the return parameters one by one: a value without
// data or indicator is NULL, a name of no length ends the list, and a
// failed description fails the execution with nothing stored.
TEST_F(FetchTest, ReturnValuesEndAtANamelessOneAndFailWithTheirDescription) {
    struct ReturnCase {
        const char* what;
        int second;       // the second parameter: 0 NULL, 1 nameless, 2 refused
        bool failed;      // the execution fails
        const char* ret;  // @ret afterwards
        const char* out;  // @out afterwards
    };
    const ReturnCase cases[] = {
        {"a NULL value empties its item", 0, false, "42", ""},
        {"a nameless parameter ends the list", 1, false, "42", "old"},
        {"a refused description stores nothing", 2, true, "old", "old"},
    };
    make_value("@ret", 1);
    make_value("@out", 1);
    static int32_t returned = 42;
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A known earlier value separates three outcomes: a new value was stored, the item was
        // emptied, or it was not touched and still reads "old".
        sm_n_putfield("@ret", "old");
        sm_n_putfield("@out", "old");
        RecAnswer count;
        count.effect = [](EngineRecord& e) { e.index = 2; };
        rec.answer_once(DMOP_RETURN_COUNT, count);
        RecAnswer first;
        first.effect = [](EngineRecord& e) {
            std::snprintf(e.data, 32, "%s", "@ret");
            e.len = 4;
            e.type = 3;
            e.width = 11;
            e.index = 4;
            e.arg = &returned;
            e.position = 4;
        };
        rec.answer_once(DMOP_DESCRIBE_RETURN, first);
        // Starts as a refusal, which is the answer for kind 2. For the other two kinds it is
        // replaced by a description.
        RecAnswer second = RecAnswer::code(-1);
        if (c.second != 2) {
            // Copied so that the callback holds the value itself, since it runs later, when the
            // cursor is executed.
            const int kind = c.second;
            second = RecAnswer{};
            second.effect = [kind](EngineRecord& e) {
                std::snprintf(e.data, 32, "%s", "@out");
                // A length of 0 makes the parameter nameless even though the buffer does hold
                // "@out", so the length is what counts.
                e.len = kind == 1 ? 0 : 4;
                e.type = 2;
                e.width = 10;
                e.index = 0;
                e.return_flags = nullptr;
                e.arg = nullptr;
                e.position = 0;
            };
        }
        rec.answer_once(DMOP_DESCRIBE_RETURN, second);
        ASSERT_EQ(dm_dbms("DECLARE CURSOR p FOR RPC myproc 1"), 0);
        int result = 0;
        shown_by([&result] { result = dm_dbms("EXECUTE p"); });
        EXPECT_EQ(result != 0, c.failed) << result;
        // In the refused case the first parameter had already been described with its 42, yet @ret
        // still reads "old". Values are stored after all descriptions have succeeded, so a failure
        // leaves no half-filled set.
        EXPECT_EQ(value("@ret"), c.ret);
        EXPECT_EQ(value("@out"), c.out);
        dm_dbms("CLOSE CURSOR p");
    }
}

TEST_F(FetchTest, DmSqlRunsTheTextAsAnSqlStatement) {
    make_value("@a", 1);
    RecResultSet set;
    set.columns = {{"@a", 2, 10, 10}};
    set.rows = {{"x"}};
    rec.serve(set);
    // The prefix is read by the interface and the rest is taken as SQL without the word itself, so
    // the engine prepares the text from SELECT on.
    EXPECT_EQ(dm_sql("WITH ENGINE vdb SELECT a FROM t"), 0);
    EXPECT_EQ(value("@a"), "x");
    EXPECT_EQ(rec.log_of(DMOP_PREPARE), (Lines{"PREPARE SELECT a FROM t"}));
    shown_by([] { dm_sql_noexp("WITH CURSOR nosuch SELECT 1"); });
    EXPECT_EQ(retcode(), DM_NO_CURSOR);
}

TEST_F(FetchTest, DatesAreConvertedByTheEngineAndWrittenByTheFieldsEdit) {
    ost_test::StackedScreens stack;
    // The field has a date edit, which decides how the date is written. The engine's part is to
    // turn its own text into the parts of a date.
    stack.push(ost_test::ScreenBuilder("dates", 5, 40).field("day", 1, 1, 12).array(2)
                   .attr(ATTR_UDATETIME, "n%m/%d/%4y").build());
    RecAnswer convert;
    convert.effect = [](EngineRecord& e) {
        auto* date = static_cast<DateTimeWork*>(e.arg);
        int year = 0, month = 0, day = 0;
        if (std::sscanf(e.data, "%d-%d-%d", &year, &month, &day) != 3) return;
        // Years count from 1900 and months from 0, so 2020-01-02 is stored as 120, 0 and 2, and
        // the edit writes 1/2/2020. For "nothing" the scan finds no numbers and the function
        // returns with the date untouched, which leaves the field empty.
        date->year = year - 1900;
        date->month = month - 1;
        date->day = day;
    };
    rec.answer(DMOP_DATE_FROM_ENGINE, convert);
    RecResultSet set;
    set.columns = {{"day", 18, 11, 10}};
    set.rows = {{"2020-01-02"}, {"nothing"}};
    rec.serve(set);
    ASSERT_EQ(dm_dbms("SQL SELECT day FROM t"), 0);
    EXPECT_EQ(field_text("day", 1), "1/2/2020");
    EXPECT_EQ(field_text("day", 2), "") << "a value the engine gives no date for puts nothing";
}

TEST_F(FetchTest, SuppressedRepeatsLeaveTheSecondOfTwoEqualValuesEmpty) {
    make_value("@city", 3);
    make_value("@name", 3);
    RecResultSet set;
    set.columns = {{"@city", 2, 10, 10}, {"@name", 2, 10, 10}};
    set.rows = {{"Oslo", "a"}, {"Oslo", "a"}, {"Bergen", "b"}};
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT city, name FROM t"), 0);
    // The 1 covers the first column alone. The repeated Oslo is left out, while the equally
    // repeated name in the second column is still written.
    ASSERT_EQ(dm_dbms("WITH CURSOR k SUPREPS 1"), 0);
    rec.serve(set);
    ASSERT_EQ(dm_dbms("EXECUTE k"), 0);
    EXPECT_EQ(value("@city", 1) + "|" + value("@city", 2) + "|" + value("@city", 3), "Oslo||Bergen");
    EXPECT_EQ(value("@name", 1) + "|" + value("@name", 2) + "|" + value("@name", 3), "a|a|b");
}

// A word-wrapped field takes a fetched text as one text over its lines.
TEST_F(FetchTest, AWordWrappedFieldTakesTheWholeText) {
    ost_test::StackedScreens stack;
    ost_test::ScreenBuilder b("memo", 10, 40);
    // Three lines of 8 characters. "total of" fills the first exactly; "all sales" would need 9,
    // so it is split over the second and third. A plain array would have put the one fetched value
    // into its first occurrence.
    b.field("notes", 1, 1, 8).array(3).wordwrap();
    stack.push(b.build());
    RecResultSet set;
    set.columns = {{"notes", 2, 30, 30}};
    set.rows = {{"total of all sales"}};
    rec.serve(set);
    ASSERT_EQ(dm_dbms("SQL SELECT notes FROM t"), 0);
    char text[64] = "";
    // Reads the lines back as one text, which shows that the breaks made by the wrapping are not
    // part of the value.
    ASSERT_GT(sm_n_ww_read("notes", text, sizeof text, 0), 0);
    EXPECT_STREQ(text, "total of all sales");
    EXPECT_EQ(field_text("notes", 1), "total of");
    EXPECT_EQ(field_text("notes", 3), "sales");
}

}  // namespace
}  // namespace dbi_test
