// Status variables, posting of engine errors and warnings, and the error box
// text.
#include <cstring>

#include "dbi/stmttext.h"
#include "dbi_test_support.h"
#include "screens/itemref.h"

using namespace dbi_test;

namespace {

// Scripted engines answer statements in these tests, and the results are read back through the @dm
// variables, the ERROR and WARN targets and the text of the error box. The usual path is to
// register a RecEngine, declare a connection, queue an answer for an operation, run the statement
// with dm_dbms and then read cells with value(). Engine capabilities and slot counts are set in
// on_init, which therefore has to be assigned before register_engine. The status cells are shared
// by the whole runtime, so what one statement leaves behind is what the next one clears or
// overwrites.
class Status : public DbiTest {};

TEST_F(Status, VariablesReadAsTextPaddedWithNulBytes) {
    RecEngine engine("vdb");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    // The 7 and the 12 of the answer are what come back as @dmrowcount and @dmserial after the
    // COMMIT.
    engine.answer(DMOP_COMMIT, RecAnswer{0, {}, {}, 7, 12, 0, nullptr});
    ASSERT_EQ(dm_dbms("COMMIT"), 0);

    ItemRef ref;
    fld_ref_init(&ref);
    ASSERT_NE(fld_named_value_ref(&ref, "@dmrowcount", 1), nullptr);
    ASSERT_EQ(ref.length, 11);
    // A string comparison would stop at the first NUL, so memcmp covers all 11 bytes: the digit 7
    // and ten NUL bytes of padding.
    EXPECT_EQ(std::memcmp(ref.data, "7\0\0\0\0\0\0\0\0\0\0", 11), 0);
    EXPECT_EQ(value("@dmserial"), "12");
    EXPECT_EQ(value("@dmretcode"), "0");
    EXPECT_EQ(value("@dmretmsg"), "");
}

TEST_F(Status, CellsHoldIntegersOrTextsWithinTwentyOccurrences) {
    // Occurrences run from 1 to 20 and variable numbers end at 20, so 21 is refused in either
    // place. Setters report a bad index with -1, while the text getter returns null.
    EXPECT_EQ(dbi_status_set_int(DBI_ST_ROWCOUNT, 21, 5), -1);
    EXPECT_EQ(dbi_status_set_int(DBI_ST_ROWCOUNT, 0, 5), -1);
    EXPECT_EQ(dbi_status_set_int(21, 1, 5), -1);
    EXPECT_EQ(dbi_status_set_str(-1, 1, "x"), -1);
    EXPECT_EQ(dbi_status_get_text(DBI_ST_ROWCOUNT, 21), nullptr);

    // Writing occurrence 3 of an empty variable makes its count 3, although 1 and 2 were not
    // written. Reading the text as an integer takes the leading digits, so "42abc" gives 42.
    ASSERT_EQ(dbi_status_set_str(DBI_ST_TM_OCC, 3, "42abc"), 0);
    EXPECT_EQ(dbi_status_get_int(DBI_ST_TM_OCC, 3), 42);
    EXPECT_EQ(dbi_status_count(DBI_ST_TM_OCC), 3);
    // Occurrence -1 is accepted, unlike 0, and addresses the first cell.
    ASSERT_EQ(dbi_status_set_int(DBI_ST_TM_OCC, -1, -17), 0);
    EXPECT_STREQ(dbi_status_get_text(DBI_ST_TM_OCC, 1), "-17");
    // A null text is stored as an empty text, so the getter still returns a valid string.
    ASSERT_EQ(dbi_status_set_str(DBI_ST_TM_OCC, 1, nullptr), 0);
    EXPECT_STREQ(dbi_status_get_text(DBI_ST_TM_OCC, 1), "");
    ASSERT_EQ(dbi_status_clear(DBI_ST_TM_OCC), 0);
    EXPECT_EQ(dbi_status_count(DBI_ST_TM_OCC), 0);
    EXPECT_STREQ(dbi_status_name(DBI_ST_TM_SEL_CURSOR), "@tm_sel_cursor");
    EXPECT_EQ(dbi_status_name(21), nullptr);
}

TEST_F(Status, EngineSizedVariablesGrowWithTheLargestEngineAndNeverShrink) {
    // Before an engine is registered, the engine-sized variables have no occurrences.
    EXPECT_EQ(dbi_status_registered_occurrences(DBI_ST_ENGERRMSG), 0);
    RecEngine ten("ten");
    ASSERT_EQ(ten.register_engine(), 0);
    EXPECT_EQ(sm_n_max_occur("@dmengerrmsg"), 10);
    EXPECT_EQ(sm_n_max_occur("@dmerrsqlstate"), 1);

    RecEngine twenty("twenty");
    // The hook changes the engine record during registration, in time for the variables to be
    // sized from it.
    twenty.on_init = [](EngineRecord& e) {
        e.message_slots = 20;
        e.errcode_slots = 30;
        e.errstate_slots = 20;
    };
    ASSERT_EQ(twenty.register_engine(), 0);
    EXPECT_EQ(sm_n_max_occur("@dmengerrmsg"), 20);
    EXPECT_EQ(sm_n_max_occur("@dmengwarnmsg"), 20);
    EXPECT_EQ(sm_n_max_occur("@dmengerrcode"), 20);  // at most the 20 cells
    EXPECT_EQ(sm_n_max_occur("@dmerrsqlstate"), 20);

    // With 20 message slots already in place, an engine asking for 5 leaves the variable at 20, so
    // occurrences in use by the larger engine stay valid.
    RecEngine five("five");
    five.on_init = [](EngineRecord& e) { e.message_slots = 5; };
    ASSERT_EQ(five.register_engine(), 0);
    EXPECT_EQ(sm_n_max_occur("@dmengerrmsg"), 20);
}

TEST_F(Status, ErrorsOfOneSupportCallRotateThroughTheErrorSlots) {
    RecEngine engine("vdb");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    RecAnswer twelve = RecAnswer::code(-1);
    // With ten slots, error k lands in occurrence (k - 1) % 10 + 1. Errors 11 and 12 therefore
    // replace 1 and 2, while 3 to 10 stay where they were first put.
    for (int k = 1; k <= 12; ++k) twelve.errors.push_back({k, -1, "error " + std::to_string(k), ""});
    engine.answer_once(DMOP_COMMIT, twelve);
    shown_by([] { dm_dbms("COMMIT"); });
    EXPECT_EQ(value("@dmengerrcode", 1), "11");
    EXPECT_EQ(value("@dmengerrcode", 2), "12");
    EXPECT_EQ(value("@dmengerrcode", 3), "3");
    EXPECT_EQ(value("@dmengerrcode", 10), "10");
    EXPECT_EQ(value("@dmengerrmsg", 2), "error 12");
    EXPECT_EQ(retcode(), DM_COMMIT);

    // The next support call starts at occurrence 1 again.
    engine.answer_once(DMOP_ROLLBACK, RecAnswer::error(-1, 99, "again"));
    shown_by([] { dm_dbms("ROLLBACK"); });
    EXPECT_EQ(value("@dmengerrcode", 1), "99");
    // Occurrence 2 held code 12 after the COMMIT. It reads 0 now because the old codes are cleared
    // before the new statement posts its own.
    EXPECT_EQ(value("@dmengerrcode", 2), "0");
}

TEST_F(Status, WarningsCycleThroughAllButTheLastMessageSlot) {
    RecEngine engine("vdb");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    RecAnswer ten;
    // Nine of the ten slots take part in the cycle. Warnings 1 to 9 fill occurrences 1 to 9, and
    // warning 10 with code 110 returns to occurrence 1, so occurrence 10 keeps its cleared value
    // "0".
    for (int k = 1; k <= 10; ++k) ten.warnings.push_back({100 + k, -1, "warning " + std::to_string(k), ""});
    engine.answer_once(DMOP_COMMIT, ten);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(value("@dmengwarncode", 1), "110");
    EXPECT_EQ(value("@dmengwarncode", 9), "109");
    EXPECT_EQ(value("@dmengwarnmsg", 1), "warning 10");
    EXPECT_EQ(value("@dmengwarncode", 10), "0");
}

TEST_F(Status, FlagWarningsMarkTheirBitsWithW) {
    RecEngine engine("odbc");
    // This capability makes the engine's warning code a set of bits instead of a number to be
    // stored as it is.
    engine.on_init = [](EngineRecord& e) { e.caps = DBI_CAP_WARN_FLAGS; };
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    RecAnswer flags;
    // Code 5 is binary 101, so bits 0 and 2 are set, which puts "W" into occurrences 1 and 3.
    flags.warnings.push_back({5, -1, "", "01004"});
    engine.answer_once(DMOP_COMMIT, flags);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    const char* want[8] = {"W", "", "W", "", "", "", "", ""};
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(value("@dmengwarncode", n), want[n - 1]) << n;
    EXPECT_EQ(value("@dmwarnsqlstate"), "01004");

    // A WARN target takes the flags too, and a status statement clears it to
    // empty texts rather than zeros.
    ASSERT_EQ(fld_named_value_register("@w", 4, 8, 0, nullptr, nullptr), 0);
    ASSERT_EQ(dm_dbms("WARN @w"), 0);
    engine.answer_once(DMOP_COMMIT, flags);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(value("@w", n), want[n - 1]) << n;
    ASSERT_EQ(dm_dbms("WARN @w"), 0);
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(value("@w", n), "") << n;
}

TEST_F(Status, ErrorTargetsGetCodesAndMessagesAndTheSecondCodeForm) {
    RecEngine engine("vdb");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(fld_named_value_register("@codes", 20, 3, 0, nullptr, nullptr), 0);
    ASSERT_EQ(fld_named_value_register("@msgs", 40, 3, 0, nullptr, nullptr), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms("ERROR @codes @msgs"), 0);
    // After the ERROR statement the engine record has three code slots, as many as @codes has
    // occurrences. The statement also resets the target, so its cells read "0" before any error
    // arrives.
    EXPECT_EQ(engine.record()->errcode_slots, 3);
    EXPECT_EQ(value("@codes", 2), "0");

    RecAnswer two = RecAnswer::code(-1);
    // The second number of an error decides the form of its code. With -1 the code is written
    // plainly as "904"; with 3 both numbers are padded to six digits and joined, so 17 and 3
    // become "000017:000003". The second number also goes to @dmengerrdesc.
    two.errors.push_back({904, -1, "bad column", ""});
    two.errors.push_back({17, 3, "second", ""});
    engine.answer_once(DMOP_COMMIT, two);
    std::string shown = shown_by([] { EXPECT_EQ(dm_dbms("COMMIT"), -1); });
    EXPECT_EQ(value("@codes", 1), "904");
    EXPECT_EQ(value("@codes", 2), "000017:000003");
    EXPECT_EQ(value("@msgs", 1), "bad column");
    EXPECT_EQ(value("@msgs", 2), "second");
    EXPECT_EQ(value("@dmengerrdesc", 2), "3");
    // An ERROR target alone does not take the error: the box is shown.
    EXPECT_NE(shown.find("Error executing statement"), std::string::npos);
}

TEST_F(Status, NoMoreRowsPutsTheEnginesCodeIntoTheErrorTarget) {
    RecEngine engine("vdb");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(fld_named_value_register("@code", 10, 1, 0, nullptr, nullptr), 0);
    ASSERT_EQ(fld_named_value_register("@text", 40, 1, 0, nullptr, nullptr), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms("ERROR @code @text"), 0);

    engine.answer_once(DMOP_COMMIT, RecAnswer::code(DM_NO_MORE_ROWS));
    // Running out of rows is not a failure: dm_dbms returns 0, and the condition is seen in
    // @dmretcode and in the ERROR targets. Without an answer from the engine, the code target gets
    // 100.
    EXPECT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(value("@code"), "100");
    EXPECT_EQ(value("@text"), "No more rows");
    EXPECT_EQ(retcode(), DM_NO_MORE_ROWS);

    // The buffer is static so that the lambda can use it without a capture and the pointer left in
    // the record stays valid after the hook returns.
    static char replacement[] = "1403";
    // The runtime asks the engine for its own no-rows code, and the text the engine leaves in arg
    // replaces the default 100.
    engine.answer(DMOP_NOROWS_CODE, RecAnswer{0, {}, {}, -1, -1, 0, [](EngineRecord& e) { e.arg = replacement; }});
    engine.answer_once(DMOP_COMMIT, RecAnswer::code(DM_NO_MORE_ROWS));
    EXPECT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(value("@code"), "1403");
}

TEST_F(Status, MessagesWrapAtWordBoundaries) {
    struct Case {
        const char* text;
        int width;
        int indent;
        const char* want;
    };
    // %N marks a line break, and every wrapped text ends with one, even the empty text. The width
    // does not count the indent: at width 5 and indent 1, "abcdefghijkl" gives "abcde" and then a
    // blank plus "fghij", six columns. A word longer than the width is split, and blanks at a
    // break are dropped.
    const Case cases[] = {
        {"", 10, 2, "%N"},
        {"short", 10, 2, "short%N"},
        {"one two three", 7, 2, "one two%N  three%N"},
        {"abcdefghijkl", 5, 1, "abcde%N fghij%N kl%N"},
        {"a  b", 1, 0, "a%Nb%N"},
        // A server's message of several lines: each line of its own, indented.
        {"ERROR: taken\nDETAIL:  Key (id)=(1) exists.", 14, 2, "ERROR: taken%N  DETAIL:  Key%N  (id)=(1)%N  exists.%N"},
        {"no\r\nway", 10, 1, "no%N way%N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting with "<" shows that the wrapped text is appended and that what the string
        // already holds is kept.
        std::string out = "<";
        dbi_msg_wrap(c.text, out, c.width, c.indent);
        EXPECT_EQ(out, std::string("<") + c.want);
    }
}

TEST_F(Status, TheErrorBoxOfADatabaseInterfaceError) {
    RecEngine engine("vdb");
    ASSERT_EQ(engine.register_engine(), 0);
    // The command is rejected before any connection exists, so the box names the database
    // interface as the reporter and still gives the engine.
    std::string shown = shown_by([] { EXPECT_EQ(dm_dbms("FROB x"), -1); });
    EXPECT_EQ(dbi_error_text_build(DM_BAD_CMD),
              "Error executing statement%N%NFROB x%N%NReported by database interface, engine vdb"
              "%N%NError Number:         53255%N%NError Message: Command not allowed here");
    EXPECT_NE(shown.find("Reported by database interface, engine vdb"), std::string::npos);
}

TEST_F(Status, TheErrorBoxOfAnEngineErrorWithAndWithoutSqlstate) {
    RecEngine engine("odbc");
    ASSERT_EQ(engine.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);

    RecAnswer with_state = RecAnswer::code(-1);
    // An error with a state text adds the Sqlstate column to the box; the errors posted further
    // down have none, and the column is left out.
    with_state.errors.push_back({942, -1, "table or view does not exist", "42000"});
    engine.answer_once(DMOP_COMMIT, with_state);
    shown_by([] { dm_dbms("COMMIT"); });
    EXPECT_EQ(dbi_error_text_build(DM_COMMIT),
              "Error executing statement%N%NCOMMIT%N%NReported by engine odbc%N%N"
              "Error Number:   Sqlstate:   Error Message:%N"
              "         942      42000    table or view does not exist%N");

    RecAnswer long_message = RecAnswer::code(-1);
    long_message.errors.push_back(
        {-7, -1, "the statement could not be completed because the remote server closed the session", ""});
    long_message.errors.push_back({12, -1, "short", ""});
    engine.answer_once(DMOP_ROLLBACK, long_message);
    shown_by([] { dm_dbms("ROLLBACK"); });
    // The first message breaks after 48 characters, since "remote" would bring the line to 55. The
    // continuation is indented by 18 columns to stand under the message, and numbers are
    // right-aligned in 12 columns.
    EXPECT_EQ(dbi_error_text_build(DM_ROLLBACK),
              "Error executing statement%N%NROLLBACK%N%NReported by engine odbc%N%N"
              "Error Number:   Error Message:%N"
              "          -7      the statement could not be completed because the%N"
              "                  remote server closed the session%N"
              "          12      short%N");
}

}  // namespace

TEST_F(Status, EnginesOfTheStartUpTableFindTheirVariablesWithInitialValues) {
    // As the runtime starts: the start-up engines come between the two steps.
    dbi_stop();
    load_dm_messages();
    dm_dbi_init();
    RecEngine engine("odbc");
    // Registration happens between the two start-up steps, so the sizes asked for here must
    // survive until dm_dbi_init_2 has run.
    engine.on_init = [](EngineRecord& e) {
        e.errcode_slots = 20;
        e.message_slots = 20;
        e.errstate_slots = 20;
        e.warnstate_slots = 20;
    };
    ASSERT_EQ(engine.register_engine(), 0);
    dm_dbi_init_2();
    struct Case {
        const char* name;
        int occurrences;
        const char* initial;
    };
    // Initial texts differ by variable: error codes start at "0", their second numbers at "-1",
    // states at "00000", and warning codes empty. @dmretcode is not sized by engines and keeps one
    // occurrence.
    const Case cases[] = {
        {"@dmengerrcode", 20, "0"},      {"@dmengerrdesc", 20, "-1"},      {"@dmengerrmsg", 20, ""},
        {"@dmengwarncode", 20, ""},      {"@dmengwarnmsg", 20, ""},        {"@dmerrsqlstate", 20, "00000"},
        {"@dmwarnsqlstate", 20, "00000"}, {"@dmretcode", 1, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sm_n_max_occur(c.name), c.occurrences);
        EXPECT_EQ(value(c.name), c.initial);
    }
}

TEST_F(Status, StartUpRegistersTheFixedVariablesWithTheirLengthsAndInitialValues) {
    struct Fixed {
        const char* name;
        int length;
        const char* initial;
    };
    // A length of 11 has room for the longest 32-bit integer text, "-2147483648".
    const Fixed fixed[] = {
        {"@dmtmp", 1, ""},           {"@dmengreturn", 11, "0"},   {"@dmretcode", 11, "0"},
        {"@dmretmsg", 255, ""},      {"@dmrowcount", 11, "0"},    {"@dmserial", 11, "0"},
        {"@dmwarncode", 11, "0"},    {"@dmwarnmsg", 255, ""},     {"@sm_tm_initialized", 1, "0"},
        {"@tm_occ", 10, "0"},        {"@tm_occ_type", 1, "0"},    {"@tm_pocc", 1, "0"},
        {"@tm_save_cursor", 31, ""}, {"@tm_sel_cursor", 31, ""},
    };
    for (const Fixed& f : fixed) {
        SCOPED_TRACE(f.name);
        ItemRef ref;
        fld_ref_init(&ref);
        ASSERT_NE(fld_named_value_ref(&ref, f.name, 1), nullptr);
        EXPECT_EQ(ref.length, f.length);
        EXPECT_EQ(sm_n_max_occur(f.name), 1);
        EXPECT_EQ(value(f.name), f.initial);
    }
    // Engine-sized variables exist only once an engine asked for them.
    EXPECT_EQ(value("@dmengerrmsg"), "<none>");

    // The registry's clearing call (a null buffer) empties the variable.
    ASSERT_EQ(dbi_status_set_int(DBI_ST_TM_OCC, 1, 9), 0);
    ASSERT_EQ(fld_named_value_remove("@tm_occ"), 0);
    EXPECT_EQ(dbi_status_count(DBI_ST_TM_OCC), 0);
    EXPECT_STREQ(dbi_status_get_text(DBI_ST_TM_OCC, 1), "");
}
