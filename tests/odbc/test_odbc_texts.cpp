// The ODBC engine's texts and tables that need no data source: connection
// strings and their absorption, type substitution, date-time texts, outer-join
// rewriting, masking, and the options it refuses.
#include <cstring>
#include <string>

#include "dbi/odbc_outerjoin.h"
#include "odbc_test_support.h"
#include "sm_alloc.h"

namespace {

using odbc_test::OdbcTest;

// The keys come in the fixed order DSN, UID, PWD, DB, each closed by a semicolon, and a part that
// is not given leaves no key. The connection string goes last, unchanged and without a semicolon
// of its own, as the row with every part filled shows.
struct InputCase {
    const char* what;
    const char* datasource;
    const char* user;
    const char* password;
    const char* database;
    const char* conn_string;
    const char* want;
};
const InputCase kInputCases[] = {
    {"data source and user, no password", "sales", "bob", "", "", "", "DSN=sales;UID=bob;"},
    {"database alone", "", "", "", "inv", "", "DB=inv;"},
    {"everything, connection string last", "s", "u", "p", "d", "APP=x;Y=1", "DSN=s;UID=u;PWD=p;DB=d;APP=x;Y=1"},
    {"connection string alone", "", "", "", "", "Driver=OstSQLite", "Driver=OstSQLite"},
};

TEST(OdbcConnString, InputIsAssembledFromTheNonEmptyParts) {
    for (const InputCase& c : kInputCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(odb_conn_input_build(c.datasource, c.user, c.password, c.database, c.conn_string), c.want);
    }
}

class OdbcTexts : public OdbcTest {
protected:
    // A declared connection of the engine that is not opened.
    ConnectionRecord* unopened(const char* name) {
        // EXPECT is needed here, because gtest's ASSERT macros return no value and compile just in
        // void functions. A failed declaration does not stop the test, so callers that must stop
        // check the pointer for null.
        EXPECT_EQ(dbi_conn_new(name), 0);
        return dbi_conn_find(name);
    }
    static std::string keyword(const ConnectionRecord* conn, const char* word) {
        const char* text = dbi_conn_keyword_text(conn, word);
        return text != nullptr ? text : "<none>";
    }
    static std::string option(const ConnectionRecord* conn, int code) {
        return conn->options != nullptr && conn->options[code] != nullptr ? conn->options[code] : "<none>";
    }
};

struct AbsorbCase {
    const char* what;
    const char* completed;
    const char* datasource;
    const char* user;
    const char* database;
    const char* conn_string;
};
// In the first row DSN and UID move into their options and PWD is dropped, while DATABASE=inv
// stays with APP=a in the remaining text: the key read as the database option is DB, as the second
// row shows.
const AbsorbCase kAbsorbCases[] = {
    {"special keys and the rest appended", "DSN=sales;UID=bob;PWD=secret;DATABASE=inv;APP=a", "sales", "bob", "<none>",
     "DATABASE=inv;APP=a"},
    {"DB replaces the database option", "DB=inv;Port=5432", "<none>", "<none>", "inv", "Port=5432"},
    {"keys in any case", "dsn=x;uid=y", "x", "y", "<none>", "<none>"},
    {"a PASSWORD element is not kept", "DSN=x;PASSWORD=secret;Z=1", "x", "<none>", "<none>", "Z=1"},
    {"a braced password keeps its semicolons", "PWD={se;cret};Z=1", "<none>", "<none>", "<none>", "Z=1"},
    {"empty elements are skipped", "DSN=x;;Z=1;", "x", "<none>", "<none>", "Z=1"},
};

TEST_F(OdbcTexts, CompletedStringIsAbsorbedIntoTheOptions) {
    int n = 0;
    for (const AbsorbCase& c : kAbsorbCases) {
        SCOPED_TRACE(c.what);
        // Each row gets a connection of its own, a0, a1 and so on, because absorbing adds to the
        // connection string already held and one row's remainder would run into the next.
        ConnectionRecord* conn = unopened(std::string("a").append(std::to_string(n++)).c_str());
        ASSERT_NE(conn, nullptr);
        ASSERT_EQ(odb_conn_string_absorb(conn, c.completed, static_cast<int>(std::strlen(c.completed))), 0);
        EXPECT_EQ(keyword(conn, "DATASOURCE"), c.datasource);
        EXPECT_EQ(option(conn, DBI_CONN_OPT_USER), c.user);
        EXPECT_EQ(option(conn, DBI_CONN_OPT_DATABASE), c.database);
        EXPECT_EQ(keyword(conn, "CONN_STRING"), c.conn_string);
        EXPECT_EQ(option(conn, DBI_CONN_OPT_PASSWORD), "<none>");
        // Both sample passwords contain cret. Cutting {se;cret} at its inner semicolon would leave
        // cret} behind as an ordinary element, which this search catches.
        EXPECT_EQ(keyword(conn, "CONN_STRING").find("cret"), std::string::npos);
    }
}

TEST_F(OdbcTexts, AbsorbingAppendsToAGivenConnectionStringAndRefusesAShortLength) {
    ConnectionRecord* conn = unopened("c");
    ASSERT_EQ(odb_conn_string_absorb(conn, "A=1", 3), 0);
    ASSERT_EQ(odb_conn_string_absorb(conn, "B=2", 3), 0);
    EXPECT_EQ(keyword(conn, "CONN_STRING"), "A=1;B=2");
    // The text has 3 characters but the length says 2. The call is refused and must leave the kept
    // string as it was, without a cut-off C= at its end.
    EXPECT_EQ(odb_conn_string_absorb(conn, "C=3", 2), DM_BAD_ARGS);
    EXPECT_EQ(keyword(conn, "CONN_STRING"), "A=1;B=2");
}

struct MapCase {
    int type;
    int substitute;
};

TEST(OdbcTypes, SubstitutesComeFromTheDataSourcesList) {
    struct ListCase {
        const char* what;
        std::vector<int> listed;
        std::vector<MapCase> want;
    };
    // A listed type stands for itself, and an unlisted one goes to a related listed one where it
    // can: with 11 in the first list, 9 and 10 both become 11. In the second list 10 becomes 1
    // although 1 is not listed. Where two could serve, a preference decides: 4 becomes 6 when 6
    // and 8 are listed, but 8 when 6 is missing. Code 99 comes back unchanged.
    const ListCase cases[] = {
        {"characters, integers and timestamps only",
         {1, 4, 12, -1, 11},
         {{4, 4}, {5, 1}, {2, 1}, {9, 11}, {10, 11}, {8, 1}, {-2, 1}, {12, 12}, {99, 99}}},
        {"floating types and varbinary",
         {8, 3, -3, 9},
         {{4, 8}, {5, 8}, {6, 8}, {2, 8}, {3, 3}, {-2, -3}, {10, 1}, {7, 1}, {9, 9}}},
        {"float before double for integers", {6, 8}, {{4, 6}, {8, 8}, {6, 6}, {3, 6}}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        OdbcTypeEntry types[ODB_TYPES_MAX]{};
        int count = 0;
        for (int type : c.listed) odb_type_list_add(types, &count, type);
        OdbcTypeEntry map[ODB_TYPE_MAP_SIZE]{};
        odb_type_map_build(types, count, map);
        for (const MapCase& m : c.want) EXPECT_EQ(odb_type_substitute(map, m.type), m.substitute) << "type " << m.type;
    }
}

TEST(OdbcTypes, TheListSkipsRepeatsAndKeepsNineteen) {
    OdbcTypeEntry types[ODB_TYPES_MAX]{};
    int count = 0;
    // A type is skipped when it repeats the entry just before it, not when it stands anywhere
    // earlier: 1, 1, 12, 12, 1 leaves 1, 12, 1, hence the count of 3.
    for (int type : {1, 1, 12, 12, 1}) odb_type_list_add(types, &count, type);
    EXPECT_EQ(count, 3);
    // Three entries are in, so 16 of these 30 fit before the limit of 19: 100 lands in slot 3 and
    // 115 in slot 18. The other 14 are dropped.
    for (int k = 0; k < 30; ++k) odb_type_list_add(types, &count, 100 + k);
    EXPECT_EQ(count, ODB_TYPES_MAX);
    EXPECT_EQ(types[ODB_TYPES_MAX - 1].sql_type, 115);
}

// One record and its three texts. Absent parts are negative, -2 or, for the year, -2000, and
// decide between the ts, d and t forms. In the timestamp row {6, 5, 4, 3, 1, 101} reads from the
// end as year 1900 + 101, month 1 + 1, day 3, then 04:05:06.
struct DateCase {
    const char* what;
    int record[6];  // seconds, minutes, hours, day, month from 0, years since 1900
    const char* long_literal;
    const char* short_literal;
    const char* plain;
};
const DateCase kDateCases[] = {
    {"timestamp", {6, 5, 4, 3, 1, 101}, "--(*vendor(Microsoft), product(ODBC) ts '2001-02-03 04:05:06' *)--",
     "{ts '2001-02-03 04:05:06'}", "2001-02-03 04:05:06"},
    {"date without time", {-2, -2, -2, 31, 11, 99}, "--(*vendor(Microsoft), product(ODBC) d '1999-12-31' *)--",
     "{d '1999-12-31'}", "1999-12-31"},
    {"time without date", {59, 30, 23, -2, -2, -2000}, "--(*vendor(Microsoft), product(ODBC) t '23:30:59' *)--",
     "{t '23:30:59'}", "23:30:59"},
};

TEST_F(OdbcTexts, DateTimeLiteralsInBothEscapeFormsAndPlainTexts) {
    for (const DateCase& c : kDateCases) {
        SCOPED_TRACE(c.what);
        int record[6];
        char* scratch = dbi_scratch_buffer();
        // Arguments and result travel through the shared engine record, so the record, arg and
        // data are set afresh before each call. The answer is read from engine->data rather than
        // scratch, which also holds if the call points data at another buffer.
        auto run = [&](int op) {
            std::memcpy(record, c.record, sizeof record);
            engine->arg = record;
            engine->data = scratch;
            EXPECT_EQ(dbi_support_call(op), 0);
            return std::string(engine->data);
        };
        EXPECT_EQ(run(DMOP_DATE_LITERAL), c.short_literal);
        EXPECT_EQ(run(DMOP_DATE_TO_ENGINE), c.plain);
        EXPECT_EQ(engine->len, static_cast<int>(std::strlen(c.plain)));
        // The option belongs to the engine, not to one call. It is switched on for a single
        // literal and off again, because the next row starts by expecting the short form.
        ASSERT_EQ(dm_set_driver_option(ODB_ENGINE_NAME, "long_escape_seq", 1), 0);
        EXPECT_EQ(run(DMOP_DATE_LITERAL), c.long_literal);
        ASSERT_EQ(dm_set_driver_option(ODB_ENGINE_NAME, "long_escape_seq", 0), 0);
    }
}

// An Informix data source takes only timestamps: a date gets midnight and a
// time the first day of 1900 (a valid date, which day 0 would not be); the
// plain texts stay as they are.
TEST_F(OdbcTexts, OnInformixEveryDateLiteralIsATimestamp) {
    ConnectionRecord* conn = unopened("ifx");
    ASSERT_NE(conn, nullptr);
    // The switch a connection to an Informix source gets from its DBMS name.
    OdbcConnBlock block{};
    block.informix = 1;
    // The connection now points at a local variable, which has to be detached before the function
    // ends. The loop keeps to EXPECT checks, which do not return early, so the line that detaches
    // it is reached.
    conn->engine_block = &block;
    struct Case {
        int record[6];
        const char* literal;
        const char* plain;
    };
    const Case cases[] = {
        {{-2, -2, -2, 31, 11, 99}, "{ts '1999-12-31 00:00:00'}", "1999-12-31"},
        {{59, 30, 23, -2, -2, -2000}, "{ts '1900-01-01 23:30:59'}", "23:30:59"},
        {{6, 5, 4, 3, 1, 101}, "{ts '2001-02-03 04:05:06'}", "2001-02-03 04:05:06"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        for (int op : {DMOP_DATE_LITERAL, DMOP_DATE_TO_ENGINE}) {
            int record[6];
            std::memcpy(record, c.record, sizeof record);
            engine->conn = conn;
            engine->arg = record;
            engine->data = dbi_scratch_buffer();
            EXPECT_EQ(dbi_support_call(op), 0);
            EXPECT_EQ(std::string(engine->data), op == DMOP_DATE_LITERAL ? c.literal : c.plain);
        }
    }
    conn->engine_block = nullptr;
}

TEST(OdbcDates, TextsAreReadBackIntoTheRecord) {
    int record[6] = {-1, -1, -1, -1, -1, -1};
    odb_date_parse("2001-02-03 04:05:06", record);
    EXPECT_EQ(std::vector<int>(record, record + 6), (std::vector<int>{6, 5, 4, 3, 1, 101}));
    // The nines are markers: a date alone must write day, month and year and leave the three time
    // slots at 9. Months count from 0, so December is 11.
    int date_only[6] = {9, 9, 9, 9, 9, 9};
    odb_date_parse("1999-12-31", date_only);
    EXPECT_EQ(std::vector<int>(date_only, date_only + 6), (std::vector<int>{9, 9, 9, 31, 11, 99}));
    int time_only[6] = {9, 9, 9, 9, 9, 9};
    odb_date_parse("23:30:59", time_only);
    EXPECT_EQ(std::vector<int>(time_only, time_only + 6), (std::vector<int>{59, 30, 23, 9, 9, 9}));
    // A short, odd text reads only what it holds.
    int odd[6] = {9, 9, 9, 9, 9, 9};
    // The year is whole, 2001 - 1900 = 101. The text ends before any day digits, yet the day slot
    // is written as 0 instead of keeping its 9, so an incomplete date does not leave its missing
    // parts untouched.
    odb_date_parse("2001-0", odd);
    EXPECT_EQ(odd[5], 101);
    EXPECT_EQ(odd[3], 0);
}

// One statement and what the rewriting must make of it. A result other than 0 goes with a null
// want_text, because a refused statement has to keep its own text.
struct JoinCase {
    const char* what;
    int flags;
    int long_form;
    const char* text;
    int want_result;
    const char* want_text;
};
// Turning a join around swaps the tables and also the sides of each condition: a LEFT OUTER JOIN b
// ON a.k = b.k becomes b right outer join a on b.k = a.k, which selects the same rows. Full join
// support does not stand in for a left join, hence -1. The double blanks count: table and alias
// are each followed by a blank, so a table without an alias leaves two.
const JoinCase kJoinCases[] = {
    {"short form, aliases", CONN_LEFT_JOIN, 0,
     "select * from :{outerjoin emp e LEFT OUTER JOIN dept d ON e.dno = d.dno} where e.x = 1", 0,
     "select * from {oj  emp e left outer join dept d on e.dno = d.dno} where e.x = 1"},
    {"long form, two conditions", CONN_LEFT_JOIN, 1, ":{outerjoin a LEFT OUTER JOIN b ON a.k = b.k and a.m = b.m}", 0,
     "--(*vendor(Microsoft), product(ODBC) oj a  left outer join b  on a.k = b.k and a.m = b.m *)--"},
    {"left join turned around on a right-join source", CONN_RIGHT_JOIN, 1,
     ":{outerjoin a LEFT OUTER JOIN b ON a.k = b.k and a.m = b.m}", 0,
     "--(*vendor(Microsoft), product(ODBC) oj b  right outer join a  on b.k = a.k and b.m = a.m *)--"},
    {"right join turned around on a left-join source", CONN_LEFT_JOIN, 0,
     ":{outerjoin a x RIGHT OUTER JOIN b y ON x.k = y.k and x.m = y.m}", 0,
     "{oj  b y left outer join a x on y.k = x.k and y.m = x.m}"},
    {"left join on a source with full joins only", CONN_FULL_JOIN, 0, ":{outerjoin a LEFT OUTER JOIN b ON a.k = b.k}",
     -1, nullptr},
    {"right join kept", CONN_LEFT_JOIN | CONN_RIGHT_JOIN, 0, ":{outerjoin a RIGHT OUTER JOIN b ON a.k = b.k}", 0,
     "{oj  a  right outer join b  on a.k = b.k}"},
    {"full join", CONN_LEFT_JOIN | CONN_FULL_JOIN, 0, ":{outerjoin a x FULL OUTER JOIN b y ON x.k = y.k}", 0,
     "{oj  a x full outer join b y on x.k = y.k}"},
    {"unqualified column", CONN_LEFT_JOIN, 0, ":{outerjoin a LEFT OUTER JOIN b ON k = b.k}", 0,
     "{oj  a  left outer join b  on k = b.k}"},
    {"case of the words does not matter", CONN_LEFT_JOIN, 0, ":{OuterJoin a left outer join b on a.k = b.k AND a.j = b.j}",
     0, "{oj  a  left outer join b  on a.k = b.k and a.j = b.j}"},
    {"no clause: unchanged", CONN_LEFT_JOIN, 0, "select 1 from t", 0, "select 1 from t"},
    {"clause inside a literal: unchanged", CONN_LEFT_JOIN, 0, "select ':{outerjoin a}' from t", 0,
     "select ':{outerjoin a}' from t"},
    {"other clause left as it is", CONN_LEFT_JOIN, 0, "select :{x} from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k}",
     0, "select :{x} from {oj  a  left outer join b  on a.k = b.k}"},
    {"two clauses", CONN_LEFT_JOIN, 0,
     "from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k}, :{outerjoin c LEFT OUTER JOIN d ON c.k = d.k}", 0,
     "from {oj  a  left outer join b  on a.k = b.k}, {oj  c  left outer join d  on c.k = d.k}"},
    {"full join without full support", CONN_LEFT_JOIN | CONN_RIGHT_JOIN, 0,
     ":{outerjoin a FULL OUTER JOIN b ON a.k = b.k}", -1, nullptr},
    {"no outer joins at all", 0, 0, ":{outerjoin a LEFT OUTER JOIN b ON a.k = b.k}", DBI_MSG_OUTER_JOIN_UNSUPPORTED,
     nullptr},
    {"conditions joined by or", CONN_LEFT_JOIN, 0, ":{outerjoin a LEFT OUTER JOIN b ON a.k = b.k or a.m = b.m}",
     DBI_MSG_OUTER_JOIN_SYNTAX, nullptr},
    {"missing OUTER", CONN_LEFT_JOIN, 0, ":{outerjoin a LEFT JOIN b ON a.k = b.k}", DBI_MSG_OUTER_JOIN_SYNTAX, nullptr},
    {"no equals sign", CONN_LEFT_JOIN, 0, ":{outerjoin a LEFT OUTER JOIN b ON a.k b.k}", DBI_MSG_OUTER_JOIN_SYNTAX,
     nullptr},
    {"unclosed clause", CONN_LEFT_JOIN, 0, "select * from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k",
     DBI_MSG_OUTER_JOIN_SYNTAX, nullptr},
    {"same left table twice", CONN_LEFT_JOIN, 0,
     "from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k}, :{outerjoin a LEFT OUTER JOIN c ON a.k = c.k}",
     DBI_MSG_OUTER_JOIN_MULTIPLE_TABLE, nullptr},
};

TEST_F(OdbcTexts, OuterJoinClausesAreRewrittenForTheConnection) {
    ConnectionRecord* conn = unopened("oj");
    ASSERT_NE(conn, nullptr);
    for (const JoinCase& c : kJoinCases) {
        SCOPED_TRACE(c.what);
        conn->flags = c.flags;
        ASSERT_EQ(dm_set_driver_option(ODB_ENGINE_NAME, "long_escape_seq", c.long_form), 0);
        // The rewriting takes the address of the pointer and may put another buffer there, so it
        // gets a heap copy instead of the literal. Whatever text points to afterwards is what has
        // to be freed.
        char* text = sm_strdup(c.text);
        EXPECT_EQ(dbi_outer_join_rewrite(&text), c.want_result);
        EXPECT_EQ(std::string(text), c.want_result == 0 ? c.want_text : c.text);
        sm_ffree(text);
    }
}

// An engine whose tables add the join conditions to the WHERE clause.
TEST_F(OdbcTexts, WhereConditionsGoInFrontOfTheStatementsOwn) {
    static const OuterJoinTable kWhere = {"", "", "", "", "", " *= ", ""};
    ConnectionRecord* conn = unopened("w");
    conn->flags = CONN_LEFT_JOIN;
    // The engine's table pointers are kept so that they can be put back after the loop. Slot 0
    // serves CONN_LEFT_JOIN, the one flag set here, so it is the only one replaced.
    const void* saved[3] = {engine->outer_join_tables[0], engine->outer_join_tables[1], engine->outer_join_tables[2]};
    engine->outer_join_tables[0] = &kWhere;
    struct Case {
        const char* text;
        const char* want;
    };
    // The join condition goes first and the statement's own condition follows in parentheses;
    // without them an OR in it would let rows past the join condition, since AND binds tighter.
    // With no WHERE, one is added before GROUP BY or at the end of the statement.
    const Case cases[] = {
        {"select * from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k} where a.x = 1 order by 1",
         "select * from  a   b   where a.k *= b.k and (a.x = 1 ) order by 1"},
        {"select * from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k} group by a.x",
         "select * from  a   b    where a.k *= b.k group by a.x"},
        {"select * from :{outerjoin a LEFT OUTER JOIN b ON a.k = b.k}",
         "select * from  a   b   where a.k *= b.k "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char* text = sm_strdup(c.text);
        EXPECT_EQ(dbi_outer_join_rewrite(&text), 0);
        EXPECT_EQ(std::string(text), c.want);
        sm_ffree(text);
    }
    for (int k = 0; k < 3; ++k) engine->outer_join_tables[k] = saved[k];
}

TEST(OdbcMask, PasswordsOfConnectionStringsAreMasked) {
    // The connection string sits inside a sentence with brackets and three kinds of quotes. The
    // checks ask that the password is gone and the text around it stays, and leave open what
    // replaces it.
    const std::string masked = odb_mask_secrets("[driver] cannot connect with 'DSN=x;UID=u;PWD=hunter2;Port=1' (`q`) \"z\"");
    EXPECT_EQ(masked.find("hunter2"), std::string::npos) << masked;
    EXPECT_NE(masked.find("Port=1"), std::string::npos) << masked;
    EXPECT_NE(masked.find("[driver] cannot connect"), std::string::npos) << masked;
    EXPECT_EQ(odb_mask_secrets("no secrets here"), "no secrets here");
    EXPECT_EQ(odb_mask_secrets("PASSWORD=abc;x").find("abc"), std::string::npos);
}

TEST_F(OdbcTexts, InitialisationFillsTheEngineRecord) {
    EXPECT_STREQ(engine->short_name, "odb");
    EXPECT_STREQ(dbi_engine_model_name(ODB_ENGINE_NAME), "dm_odb1");
    EXPECT_EQ(engine->conn_option_mask, 0x92);
    EXPECT_EQ(engine->caps, 0xF103);
    EXPECT_EQ(engine->bind_marker, '?');
    EXPECT_EQ(engine->named_binds, 0);
    EXPECT_EQ(engine->conn_keyword_count, 4);
    EXPECT_EQ(engine->errstate_slots, 20);
    EXPECT_EQ(engine->global_block_size, static_cast<int>(sizeof(OdbcEnvBlock)));
    EXPECT_NE(engine->global_block, nullptr);
    EXPECT_NE(odb_henv, nullptr);
}

// A process starts with the long escape form; a driver that reads only the
// short one is what the option is for.
TEST_F(OdbcTexts, TheLongEscapeFormIsTheDefault) {
    EXPECT_EQ(initial_long_escape, 1);
}

TEST_F(OdbcTexts, OptionsItDoesNotKnowOrCannotTakeAreRefused) {
    EXPECT_EQ(dm_get_driver_option(ODB_ENGINE_NAME, "long_escape_seq"), 0);
    EXPECT_EQ(dm_set_driver_option(ODB_ENGINE_NAME, "long_escape_seq", 2), DM_ABORTED);
    EXPECT_EQ(dm_get_driver_option(ODB_ENGINE_NAME, "long_escape_seq"), 0);
    EXPECT_EQ(dm_set_driver_option(ODB_ENGINE_NAME, "new_date_binding", 0), 0);
    EXPECT_EQ(dm_get_driver_option(ODB_ENGINE_NAME, "new_date_binding"), 0);
    EXPECT_EQ(dm_set_driver_option(ODB_ENGINE_NAME, "no_such_option", 1), DM_ABORTED);
    ASSERT_NE(unopened("c"), nullptr);
    // A refused read gives DM_ABORTED through the same return value that otherwise carries the
    // setting, so a caller has to compare with it before using the number.
    EXPECT_EQ(dm_get_connection_option("c", "force_char_binding"), DM_ABORTED);
    EXPECT_EQ(dm_set_connection_option("c", "oracle_empty_string", 1), 0);
    EXPECT_EQ(dm_get_connection_option("c", "oracle_empty_string"), 1);
    EXPECT_EQ(dm_odb_preserves_cursor(), 0);
}

TEST_F(OdbcTexts, UnknownCompletionOrDisconnectWordsRefuseTheConnection) {
    shown_by([] {
        EXPECT_NE(dm_dbms("DECLARE CONNECTION c WITH DATASOURCE=ostsqlite, DISCONNECT_BEHAVIOR=rollback"), 0);
    });
    EXPECT_EQ(retcode(), DM_BAD_ARGS);
    // The refused declaration leaves no connection c behind. The second statement can therefore
    // use the same name, and its DM_BAD_ARGS comes from the COMPLETION word, not from a name
    // already taken.
    EXPECT_EQ(dm_is_connection("c"), 0);
    shown_by([] { EXPECT_NE(dm_dbms("DECLARE CONNECTION c WITH DATASOURCE=ostsqlite, COMPLETION=sometimes"), 0); });
    EXPECT_EQ(retcode(), DM_BAD_ARGS);
}

}  // namespace
