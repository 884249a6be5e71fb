// Cursor numbers and the cursor limit, the fetch limits, occurrence clauses,
// declaring the default cursor again, the execution modes of a statement with
// two result sets, and the spool file.
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dbi/cursor.h"
#include "dbi/fetch.h"
#include "dbi/itemread.h"
#include "dbi_test_support.h"
#include "dm_sql.h"
#include "support/tempdir.h"

namespace dbi_test {
namespace {

using ost_test::RecAnswer;
using ost_test::RecResultSet;

class CursorLimits : public DbiTest {
protected:
    void start(int max_cursors, int caps = 0) {
        max_cursors_ = max_cursors;
        caps_ = caps;
        rec.on_init = [this](EngineRecord& e) {
            e.caps = caps_;
            e.max_cursors = max_cursors_;
        };
        ASSERT_EQ(rec.register_engine(), 0);
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
        rec.clear_log();
    }
    static int number_of(const std::string& name) {
        CursorRecord* cursor = dbi_cursor_find(name.c_str());
        return cursor != nullptr ? cursor->number : -99;
    }
    static int declare(const std::string& name) { return dm_dbms(("DECLARE CURSOR " + name).c_str()); }
    int max_cursors_ = 0;
    int caps_ = 0;
    RecEngine rec{"rec"};
};

TEST_F(CursorLimits, NumbersPastTheRangeAreSharedAndNotRecorded) {
    start(32767);
    ASSERT_EQ(declare("default_cursor"), 0);
    EXPECT_EQ(rec.record()->conn->default_cursor->number, 0);
    for (int k = 1; k <= 256; ++k) {
        ASSERT_EQ(declare("k" + std::to_string(k)), 0);
        ASSERT_EQ(number_of("k" + std::to_string(k)), k);
    }
    // Every number of the range and 0 are held: the next one past the range
    // is handed out to each further cursor.
    ASSERT_EQ(declare("past1"), 0);
    ASSERT_EQ(declare("past2"), 0);
    EXPECT_EQ(number_of("past1"), 257);
    EXPECT_EQ(number_of("past2"), 257);
    // Closing a cursor of the shared number frees no number.
    ASSERT_EQ(dm_dbms("CLOSE CURSOR past1"), 0);
    ASSERT_EQ(declare("past3"), 0);
    EXPECT_EQ(number_of("past3"), 257);
    // Number 0 goes to a named cursor once the default cursor gives it back,
    // and a closed cursor's number is taken again.
    ASSERT_EQ(dm_dbms("CLOSE CURSOR"), 0);
    ASSERT_EQ(declare("zero"), 0);
    EXPECT_EQ(number_of("zero"), 0);
    ASSERT_EQ(dm_dbms("CLOSE CURSOR k5"), 0);
    ASSERT_EQ(declare("again"), 0);
    EXPECT_EQ(number_of("again"), 5);
    // The default cursor then finds no free number and is named after 257.
    ASSERT_EQ(declare("default_cursor"), 0);
    EXPECT_EQ(rec.record()->conn->default_cursor->number, 257);
    EXPECT_STREQ(rec.record()->conn->default_cursor->name, "default_cursor257");
}

TEST_F(CursorLimits, TheDefaultCursorHasAPlaceOfItsOwnWithinTheLimit) {
    start(3);
    for (const char* name : {"a", "b", "c"}) ASSERT_EQ(declare(name), 0);
    EXPECT_EQ(number_of("c"), 3);
    ASSERT_EQ(declare("default_cursor"), 0);
    EXPECT_EQ(rec.record()->conn->default_cursor->number, 0);
    shown_by([] { declare("d"); });
    EXPECT_EQ(retcode(), DM_MANY_CURSORS);
    EXPECT_EQ(dm_is_cursor("d"), 0);
    ASSERT_EQ(dm_dbms("CLOSE CURSOR b"), 0);
    ASSERT_EQ(declare("d"), 0);
    EXPECT_EQ(number_of("d"), 2);
}

// The fetch limits are process-wide; each test leaves them at their defaults.
struct FetchLimitsRestore {
    ~FetchLimitsRestore() {
        dm_set_max_rows_per_fetch(1000);
        dm_set_max_fetches(1000);
    }
};

TEST_F(CursorLimits, RowsPerFetchNeverExceedTheFetchLimit) {
    FetchLimitsRestore restore;
    start(10, DBI_CAP_MULTI_ROW_FETCH);
    EXPECT_EQ(dm_set_max_rows_per_fetch(0), 1000) << "the default on first use";
    EXPECT_EQ(dm_set_max_rows_per_fetch(5000), 1000);
    EXPECT_EQ(dm_set_max_fetches(3000), 3000);
    EXPECT_EQ(dm_set_max_fetches(-1), 3000);
    // A binary buffer of 1500 occurrences takes more rows than one fetch.
    ASSERT_EQ(dm_dbms("BINARY pic[1500](4)"), 0);
    RecResultSet set;
    set.columns = {{"pic", 20, 4, 8}};
    set.rows = {{"ab"}, {"cd"}};
    rec.serve(set);
    ASSERT_EQ(dm_dbms("SQL SELECT pic FROM t"), 0);
    EXPECT_EQ(dm_bin_get_dlength("pic", 2), 2);
    ASSERT_FALSE(rec.log_of(DMOP_FETCH).empty());
    EXPECT_EQ(rec.log_of(DMOP_FETCH).front(), "FETCH 1000");

    EXPECT_EQ(dm_set_max_rows_per_fetch(20), 20);
    rec.serve(set);
    rec.clear_log();
    ASSERT_EQ(dm_dbms("SQL SELECT pic FROM t"), 0);
    ASSERT_FALSE(rec.log_of(DMOP_FETCH).empty());
    EXPECT_EQ(rec.log_of(DMOP_FETCH).front(), "FETCH 20");

    // An engine that fetches one row at a time is asked for one.
    rec.record()->caps &= ~DBI_CAP_MULTI_ROW_FETCH;
    rec.serve(set);
    rec.clear_log();
    ASSERT_EQ(dm_dbms("SQL SELECT pic FROM t"), 0);
    EXPECT_EQ(rec.log_of(DMOP_FETCH), (Lines{"FETCH 1", "FETCH 1", "FETCH 1"}));
}

TEST(OccurrenceClause, StartAndCountOrError) {
    struct Case {
        const char* text;
        int result;
        int start;
        int count;
    };
    const Case cases[] = {
        {"3", 0, 3, INT_MAX},
        {"-2 MAX 5", 0, -2, 5},
        {"+4 max 2", 0, 4, 2},
        {"CURRENT", 0, -1, INT_MAX},
        {"current MAX 7", 0, -1, 7},
        {"MAX 5", 0, -1, 5},
        {"2.9 MAX 3", 0, 2, 3},
        {"", 0, 1, INT_MAX},
        {"-", 0, -1, INT_MAX},
        {"MAX 0", DM_BAD_ARGS, 0, 0},
        {"3 MAX -1", DM_BAD_ARGS, 0, 0},
        {"MAX -5", DM_BAD_ARGS, 0, 0},
        {"3 LIMIT 5", DM_KEYWORD, 0, 0},
        {"CURRENT LIMIT 5", DM_KEYWORD, 0, 0},
        {"3 MAX", DM_KEYWORD, 0, 0},
        {"MAX", DM_KEYWORD, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int start = 0;
        int count = 0;
        EXPECT_EQ(dbi_occur_parse(c.text, &start, &count), c.result);
        if (c.result != 0) continue;
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(count, c.count);
    }
}

TEST_F(CursorLimits, DeclaringTheDefaultCursorAgainResetsIt) {
    start(10);
    ASSERT_EQ(dm_dbms("EXEC UPDATE t SET a = 1"), 0);
    CursorRecord* first = rec.record()->conn->default_cursor;
    ASSERT_EQ(dm_dbms("EXEC UPDATE t SET a = 2"), 0);
    EXPECT_EQ(rec.record()->conn->default_cursor, first);
    EXPECT_EQ(rec.log(), (Lines{"PREPARE UPDATE t SET a = 1", "EXECUTE", "CURSOR_RESET", "PREPARE UPDATE t SET a = 2",
                                "EXECUTE"}));
}

TEST_F(CursorLimits, ExecutionModesDecideWhetherTheSecondResultSetIsRead) {
    start(10, DBI_CAP_MULTI_ROW_FETCH | DBI_CAP_REDESCRIBE);
    ASSERT_EQ(fld_named_value_register("@a", 10, 2, 0, nullptr, nullptr), 0);
    ASSERT_EQ(fld_named_value_register("@b", 10, 2, 0, nullptr, nullptr), 0);
    struct Case {
        const char* mode;
        int first_rows;  // rows of the first set, whose page holds two
        bool second_read;
    };
    const Case cases[] = {
        {"STOP_AT_FETCH", 1, true}, {"EXECUTE_ALL", 1, true},  {"SINGLE_STEP", 1, false},
        {"STOP_AT_FETCH", 3, false}, {"EXECUTE_ALL", 3, true}, {"SINGLE_STEP", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " with " + std::to_string(c.first_rows) + " rows");
        shown_by([] { dm_dbms("CLOSE CURSOR p"); });
        for (int k = 1; k <= 2; ++k) {
            sm_i_putfield("@a", k, "");
            sm_i_putfield("@b", k, "");
        }
        RecResultSet first;
        first.columns = {{"@a", 2, 10, 10}};
        for (int k = 1; k <= c.first_rows; ++k) first.rows.push_back({"a" + std::to_string(k)});
        RecResultSet second;
        second.columns = {{"@b", 2, 10, 10}};
        second.rows = {{"b1"}};
        rec.serve(first);
        rec.serve(second);
        ASSERT_EQ(dm_dbms("DECLARE CURSOR p FOR EXEC two_sets"), 0);
        ASSERT_EQ(dm_dbms((std::string("WITH CURSOR p SET ") + c.mode).c_str()), 0);
        rec.clear_log();
        dm_dbms("EXECUTE p");
        EXPECT_EQ(value("@a", 1), "a1");
        EXPECT_EQ(value("@b", 1), c.second_read ? "b1" : "");
        EXPECT_EQ(rec.log_of(DMOP_EXECUTE).size(), c.second_read ? 2u : 1u);
        // A set the execution did not reach is not served to the next case.
        if (!c.second_read) dm_dbms("EXECUTE p");
    }
}

TEST_F(CursorLimits, TheSpoolFileHoldsOneRecordPerRowAndGoesWithStore) {
    start(10, DBI_CAP_MULTI_ROW_FETCH);
    ost_test::TempDir dir;
    const std::string path = dir.file("rows.spl");
    ASSERT_EQ(fld_named_value_register("@id", 10, 2, 0, nullptr, nullptr), 0);
    ASSERT_EQ(fld_named_value_register("@qty", 10, 2, 0, nullptr, nullptr), 0);
    RecResultSet set;
    set.columns = {{"@id", 3, 4, 10}, {"@qty", 5 | 0x20, 2, 6}};
    set.rows = {{"1", "7"}, {"258", std::nullopt}};
    rec.serve(set);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR c FOR SELECT id, qty FROM t"), 0);
    ASSERT_EQ(dm_dbms(("WITH CURSOR c STORE FILE " + path).c_str()), 0);
    ASSERT_EQ(dm_dbms("EXECUTE c"), 0);
    EXPECT_EQ(value("@id", 2) + "/" + value("@qty", 2), "258/");
    // Per column: a 4-byte length, a 2-byte indicator and the value bytes;
    // then the record's length (native byte order).
    const std::vector<uint8_t> want = {
        4, 0, 0, 0, 0, 0, 1, 0, 0, 0,  2, 0, 0, 0, 0,    0,    7, 0, 22, 0, 0, 0,
        4, 0, 0, 0, 0, 0, 2, 1, 0, 0,  2, 0, 0, 0, 0xFF, 0xFF, 0, 0, 22, 0, 0, 0,
    };
    std::fflush(dbi_cursor_find("c")->spool);
    EXPECT_EQ(ost_test::read_file(path), want);
    // STORE alone drops the spool file and deletes it.
    ASSERT_EQ(dm_dbms("WITH CURSOR c STORE"), 0);
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    EXPECT_EQ(dbi_cursor_find("c")->spool, nullptr);
    // FILE without a path spools to a temporary file, deleted with the cursor.
    ASSERT_EQ(dm_dbms("WITH CURSOR c STORE FILE"), 0);
    ASSERT_NE(dbi_cursor_find("c")->spool_name, nullptr);
    const std::string temporary = dbi_cursor_find("c")->spool_name;
    EXPECT_EQ(::access(temporary.c_str(), F_OK), 0);
    ASSERT_EQ(dm_dbms("CLOSE CURSOR c"), 0);
    EXPECT_NE(::access(temporary.c_str(), F_OK), 0);
}

// An engine's statement-prefix word is taken off the statement and its bits
// go to the cursor; 0x2000 empties the return targets before their values.
TEST_F(CursorLimits, StatementPrefixWordsSetCursorBits) {
    static const DbiKeyword words[] = {{"FRESH", 0x2000}, {"KEEP", 0x4000}};
    rec.on_init = [](EngineRecord& e) {
        e.max_cursors = 10;
        e.stmt_prefix_words = words;
        e.stmt_prefix_word_count = 2;
    };
    ASSERT_EQ(rec.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(fld_named_value_register("@ret", 10, 3, 0, nullptr, nullptr), 0);
    static int32_t returned = 42;
    struct Case {
        const char* statement;
        const char* prepared;
        int bits;
        const char* third;  // occurrence 3 of @ret afterwards
    };
    const Case cases[] = {
        {"fresh RPC myproc 1", "myproc 1", 0x2000 | CUR_PROCEDURE, ""},
        {"KEEP select a from t", "select a from t", 0x4000 | CUR_SELECT_ACTIVE, "z"},
        {"RPC myproc 2", "myproc 2", CUR_PROCEDURE, "z"},
        {"FRESHER myproc 3", "FRESHER myproc 3", 0, "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        sm_i_putfield("@ret", 1, "x");
        sm_i_putfield("@ret", 2, "y");
        sm_i_putfield("@ret", 3, "z");
        rec.clear_log();
        shown_by([] { dm_dbms("CLOSE CURSOR p"); });
        ASSERT_EQ(dm_dbms((std::string("DECLARE CURSOR p FOR ") + c.statement).c_str()), 0);
        EXPECT_EQ(rec.log_of(DMOP_PREPARE), (Lines{std::string("PREPARE ") + c.prepared}));
        EXPECT_EQ(dbi_cursor_find("p")->flags & (0x6000 | CUR_PROCEDURE | CUR_SELECT_ACTIVE), c.bits);
        RecAnswer count;
        count.effect = [](EngineRecord& e) { e.index = 1; };
        rec.answer_once(DMOP_RETURN_COUNT, count);
        RecAnswer describe;
        describe.effect = [](EngineRecord& e) {
            std::snprintf(e.data, 32, "%s", "@ret");
            e.len = 4;
            e.type = 3;
            e.width = 11;
            e.index = 4;
            e.arg = &returned;
            e.position = 4;
        };
        rec.answer_once(DMOP_DESCRIBE_RETURN, describe);
        dm_dbms("EXECUTE p");
        EXPECT_EQ(value("@ret", 1), "42");
        EXPECT_EQ(value("@ret", 3), c.third);
    }
}

// The engine ends a procedure's results with DM_END_OF_PROC: success, or no
// more rows when it also marks the result as read; only a plain success is
// followed by the autocommit step.
TEST_F(CursorLimits, TheEndOfAProcedureAndTheAutocommitStep) {
    start(10);
    struct Case {
        const char* what;
        int execute;         // the engine's answer to EXECUTE
        bool marks_no_rows;  // the engine sets the no-more-rows flag
        long retcode;
        bool autocommit_step;
    };
    const Case cases[] = {
        {"success", 0, false, 0, true},
        {"end of the procedure", DM_END_OF_PROC, false, 0, false},
        {"end with no more rows", DM_END_OF_PROC, true, DM_NO_MORE_ROWS, false},
    };
    rec.record()->autocommit = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(dm_dbms("DECLARE CURSOR p FOR RPC myproc"), 0);
        RecAnswer execute = RecAnswer::code(c.execute);
        if (c.marks_no_rows) execute.effect = [](EngineRecord& e) { e.cursor->flags |= CUR_NO_MORE_ROWS; };
        rec.answer_once(DMOP_EXECUTE, execute);
        rec.clear_log();
        shown_by([] { dm_dbms("EXECUTE p"); });
        EXPECT_EQ(retcode(), c.retcode);
        EXPECT_EQ(rec.log_of(DMOP_AUTOCOMMIT_STEP).size(), c.autocommit_step ? 1u : 0u);
    }
}

TEST_F(CursorLimits, ANameOfLengthZeroEndsTheColumnList) {
    start(10);
    RecAnswer count;
    count.effect = [](EngineRecord& e) { e.index = 3; };
    rec.answer(DMOP_COLUMN_COUNT, count);
    RecAnswer first;
    first.effect = [](EngineRecord& e) {
        std::snprintf(e.data, 32, "%s", "Amount");
        e.len = 6;
        e.type = 3;
        e.width = 11;
        e.index = 4;
    };
    rec.answer_once(DMOP_DESCRIBE_COLUMN, first);
    RecAnswer end;
    end.effect = [](EngineRecord& e) { e.len = 0; };
    rec.answer_once(DMOP_DESCRIBE_COLUMN, end);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT amount, b, c FROM t"), 0);
    dm_dbms("EXECUTE k");
    EXPECT_EQ(rec.log_of(DMOP_DESCRIBE_COLUMN).size(), 2u);
    const DbiColumnNode* column = dbi_cursor_find("k")->columns;
    ASSERT_NE(column, nullptr);
    EXPECT_STREQ(column->name, "Amount");
    EXPECT_EQ(column->data_len, 4);
    EXPECT_EQ(column->width, 11);
    EXPECT_EQ(column->next, nullptr);
}

// Described names take the case of the cursor's connection, which an engine
// may decide per connection (as the ODBC engine does from the data source).
TEST_F(CursorLimits, DescribedNamesTakeTheConnectionsCase) {
    start(10);
    RecResultSet set;
    set.columns = {{"Amount", 3, 4, 11}};
    const struct {
        int case_mode;
        const char* name;
    } cases[] = {{0, "Amount"}, {1, "Amount"}, {2, "amount"}, {3, "AMOUNT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.case_mode);
        rec.record()->case_mode = 1;
        rec.record()->conn->case_mode = c.case_mode;
        rec.serve(set);
        ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT amount FROM t"), 0);
        dm_dbms("EXECUTE k");
        ASSERT_NE(dbi_cursor_find("k")->columns, nullptr);
        EXPECT_STREQ(dbi_cursor_find("k")->columns->name, c.name);
    }
}

// An engine with a cumulative row count reports every row fetched since the
// execution; the rows of one fetch are the difference.
TEST_F(CursorLimits, ACumulativeRowCountCountsRowsSinceExecution) {
    start(10, DBI_CAP_MULTI_ROW_FETCH | DBI_CAP_CUMULATIVE_COUNT);
    ASSERT_EQ(fld_named_value_register("@id", 10, 4, 0, nullptr, nullptr), 0);
    RecAnswer count;
    count.effect = [](EngineRecord& e) { e.index = 1; };
    rec.answer(DMOP_COLUMN_COUNT, count);
    RecAnswer describe;
    describe.effect = [](EngineRecord& e) {
        std::snprintf(e.data, 32, "%s", "@id");
        e.len = e.index == 1 ? 3 : 0;
        e.type = 3;
        e.width = 11;
        e.index = 4;
    };
    rec.answer(DMOP_DESCRIBE_COLUMN, describe);
    for (int total : {2, 3, 3}) {
        RecAnswer fetch;
        fetch.row_count = total;
        rec.answer_once(DMOP_FETCH, fetch);
    }
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT id FROM t"), 0);
    ASSERT_EQ(dm_dbms("EXECUTE k"), 0);
    // Two rows, then one, then none: the page asks for what it still holds.
    EXPECT_EQ(rec.log_of(DMOP_FETCH), (Lines{"FETCH 4", "FETCH 2", "FETCH 1"}));
    EXPECT_EQ(dbi_cursor_find("k")->page_rows, 3);
}

}  // namespace
}  // namespace dbi_test
