// Bind variables: references in a cursor's statement rewritten for the
// engine, and USING lists that give them values.
#include <string>
#include <vector>

#include "dbi/bind.h"
#include "dbi/cursor.h"
#include "dbi/smcodes.h"
#include "dbi_test_support.h"
#include "dm_sql.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "sm_wrap.h"
#include "support/screenbuilder.h"

namespace dbi_test {
namespace {

// Statements with bind references are declared as cursors, and the recording engine's log shows
// what came of them: PREPARE lines hold the rewritten text, BIND lines the values a USING list
// gave. Tests pick the engine's marker and naming through start(), which is why SetUp registers
// nothing; tests that need a new engine per case make a local one and reset the interface
// themselves. The cursor's own list of bind variables is read where the log does not tell enough,
// as for names, kinds and lengths.
class Binds : public DbiTest {
protected:
    // Registers an engine with the bind marker and naming given, declares a
    // connection and clears the log.
    void start(char marker, int named, int name_max = 0) {
        // The arguments are captured by value because the hook is stored in rec and outlives this
        // call.
        rec.on_init = [marker, named, name_max](EngineRecord& e) {
            e.max_cursors = 10;
            e.bind_marker = marker;
            e.named_binds = named;
            e.bind_name_max = name_max;
        };
        ASSERT_EQ(rec.register_engine(), 0);
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
        // Without this the log would also hold the operations of connecting.
        rec.clear_log();
    }
    // The names the cursor's bind variables went to the engine under.
    static std::vector<std::string> bind_names(const char* cursor_name) {
        std::vector<std::string> names;
        // A cursor that does not exist gives an empty list, so a failed declaration shows up as a
        // mismatch instead of a crash.
        CursorRecord* cursor = dbi_cursor_find(cursor_name);
        for (BindVariable* b = cursor != nullptr ? cursor->binds : nullptr; b != nullptr; b = b->next)
            names.push_back(std::string(b->name) + "<" + b->source + ">");
        return names;
    }
    RecEngine rec{"rec"};
};

// In binds, an entry reads name<source>: the name the engine gets, then the name written in the
// statement. The two differ when a long name was replaced.
struct ScanCase {
    const char* what;
    char marker;
    int named;
    int name_max;
    const char* statement;   // run with dm_dbms_noexp
    const char* prepared;    // the text the engine prepares
    std::vector<std::string> binds;
};

// A rewritten reference is padded with blanks to its old width, so the rest of the text keeps its
// position: ":x" becomes "? ", and the 16 characters of ":customer_number" become ":zz_0" and 11
// blanks. A colon starts a reference when a name follows it and no name character or digit stands
// before it, hence 12:30 and x_:y stay. Text inside quotes is skipped, with a doubled quote
// counting as part of the literal.
const ScanCase kScanCases[] = {
    {"named binds keep their names", ':', 1, 0, "DECLARE CURSOR k FOR SELECT a FROM t WHERE b = :x AND c = :y",
     "SELECT a FROM t WHERE b = :x AND c = :y", {"x<x>", "y<y>"}},
    {"a marker of its own stands alone", '?', 0, 0, "DECLARE CURSOR k FOR SELECT a FROM t WHERE b = :x AND c = :y",
     "SELECT a FROM t WHERE b = ?  AND c = ? ", {"x<x>", "y<y>"}},
    {"a time and a quoted colon are left alone", ':', 1, 0,
     "DECLARE CURSOR k FOR SELECT a FROM t WHERE at = '12:30' AND b > 12:30 AND c = ':q' AND d = :v",
     "SELECT a FROM t WHERE at = '12:30' AND b > 12:30 AND c = ':q' AND d = :v", {"v<v>"}},
    {"long names are replaced for a limited engine", ':', 1, 8,
     "DECLARE CURSOR k FOR SELECT a FROM t WHERE n = :customer_number", "SELECT a FROM t WHERE n = :zz_0           ",
     {"zz_0<customer_number>"}},
    {"the engine's own marker with a name", '@', 1, 0, "DECLARE CURSOR k FOR SELECT a FROM t WHERE n = @p",
     "SELECT a FROM t WHERE n = @p", {"p<p>"}},
    {"output parameters", ':', 1, 0, "DECLARE CURSOR k FOR RPC proc :a OUTPUT", "proc :a OUTPUT", {"a<a>"}},
    {"a colon after a name character, or before other than a name", ':', 1, 0,
     "DECLARE CURSOR k FOR SELECT a FROM t WHERE b = x_:y AND c = :#3", "SELECT a FROM t WHERE b = x_:y AND c = :#3",
     {}},
    {"a literal with a doubled quote", ':', 1, 0, "DECLARE CURSOR k FOR SELECT a FROM t WHERE b = 'it''s :q' AND c = :w",
     "SELECT a FROM t WHERE b = 'it''s :q' AND c = :w", {"w<w>"}},
    {"an unterminated literal ends with the text", ':', 1, 0,
     "DECLARE CURSOR k FOR SELECT a FROM t WHERE b = 'open :q", "SELECT a FROM t WHERE b = 'open :q", {}},
};

// The fixture's own engine stays unregistered here; a local engine is made for each row, since
// marker and naming are fixed when an engine is initialised.
TEST_F(Binds, ReferencesAreRewrittenForTheEngine) {
    for (const ScanCase& c : kScanCases) {
        SCOPED_TRACE(c.what);
        RecEngine engine("scan");
        engine.on_init = [&c](EngineRecord& e) {
            e.max_cursors = 10;
            e.bind_marker = c.marker;
            e.named_binds = c.named;
            e.bind_name_max = c.name_max;
        };
        ASSERT_EQ(engine.register_engine(), 0);
        // dm_dbms_noexp runs the text without colon expansion, so the single colons of the cases
        // reach the scan for bind references.
        ASSERT_EQ(dm_dbms_noexp("WITH ENGINE scan DECLARE CONNECTION c9"), 0);
        engine.clear_log();
        ASSERT_EQ(dm_dbms_noexp((std::string("WITH ENGINE scan ") + c.statement).c_str()), 0);
        // The text is prepared when the cursor is declared; no EXECUTE is needed to see it.
        EXPECT_EQ(engine.log_of(DMOP_PREPARE), (Lines{std::string("PREPARE ") + c.prepared}));
        EXPECT_EQ(bind_names("k"), c.binds);
        // The reset runs while the local engine still exists, and frees the names scan, c9 and k
        // for the next row.
        dbi_reset_all();
    }
}

TEST_F(Binds, DoubledColonsInADbmsStatementBecomeBindReferences) {
    start(':', 1);
    // dm_dbms expands colons before the statement is run. A doubled colon comes out of that step
    // as a single one, which the cursor's scan then takes for a reference.
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT a FROM t WHERE b = ::x"), 0);
    EXPECT_EQ(rec.log_of(DMOP_PREPARE), (Lines{"PREPARE SELECT a FROM t WHERE b = :x"}));
}

TEST_F(Binds, AMarkerWithoutANameIsRefused) {
    // With named binds the marker must have a name right after it; here a blank follows. The colon
    // case below shows that a colon opens a reference even where the engine's marker is another
    // character.
    start('@', 1);
    shown_by([] { dm_dbms_noexp("DECLARE CURSOR k FOR SELECT a FROM t WHERE n = @ AND m = 1"); });
    EXPECT_EQ(retcode(), DM_BAD_ARGS);
    // So is a colon that ends the text.
    shown_by([] { dm_dbms_noexp("DECLARE CURSOR k FOR SELECT a FROM t WHERE n = :"); });
    EXPECT_EQ(retcode(), DM_BAD_ARGS);
}

// An empty binds list means that no BIND may reach the engine, and want is then the code expected
// in @dmretcode.
struct UsingCase {
    const char* what;
    const char* using_list;
    int want;
    std::vector<std::string> binds;  // the BIND operations
};

// The cursor has the references x and y in that order. Named entries may come in either order, but
// BIND lines follow the statement. A surplus value is DM_BIND_VAR, as it has no variable to go to,
// while a missing one is DM_BIND_COUNT. Occurrence 2 of @list is empty and adds no blank of its
// own: A, empty, C binds as 'A C'. For @bi the index is required; 0 asks for the whole value,
// which works for the single occurrence of @price and not for the three of @list.
const UsingCase kUsingCases[] = {
    {"by position", "5, 'a'", 0, {"BIND 1 x '5'", "BIND 2 y 'a'"}},
    {"by name", "y = 'a', x = 5", 0, {"BIND 1 x '5'", "BIND 2 y 'a'"}},
    {"a field's value", "@price, 'b'", 0, {"BIND 1 x '12.50'", "BIND 2 y 'b'"}},
    {"parts joined", "'abc' ## @price, 2.5", 0, {"BIND 1 x 'abc12.50'", "BIND 2 y '2.5'"}},
    {"an array's occurrences", "@list, 1", 0, {"BIND 1 x 'A C'", "BIND 2 y '1'"}},
    {"a quote escaped", "'it\\'s', 1", 0, {"BIND 1 x 'it's'", "BIND 2 y '1'"}},
    {"mixed styles", "5, y = 'a'", DM_BIND_VAR, {}},
    {"an unknown name", "z = 5, y = 1", DM_BIND_VAR, {}},
    {"a name given twice", "x = 1, x = 2", DM_BIND_VAR, {}},
    {"too many values", "1, 2, 3", DM_BIND_VAR, {}},
    {"too few values", "1", DM_BIND_COUNT, {}},
    {"no list", "", DM_BIND_COUNT, {}},
    {"an unterminated quote", "'abc, 1", SM_QUOTE, {}},
    {"a reference to nothing", "nosuchthing, 1", SM_NONAME, {}},
    {"a bad number", "5x, 1", DM_BIND_VAR, {}},
    {"an entry that does not end at a comma", "'a' 'b', 1", DM_BAD_ARGS, {}},
    {"a before image without one kept: the field's value", "@bi(@price)[1], 1", 0,
     {"BIND 1 x '12.50'", "BIND 2 y '1'"}},
    {"a before image needs its occurrence", "@bi(@price), 1", DM_BAD_ARGS, {}},
    {"a before image of a whole array", "@bi(@list)[0], 1", DM_NOTSUPPORTED, {}},
    {"a before image of a whole array, asked for alone", "@bi(@list)[-0], 1", DM_NOTSUPPORTED, {}},
    {"a before image of a whole value of one occurrence", "@bi(@price)[0], 1", 0,
     {"BIND 1 x '12.50'", "BIND 2 y '1'"}},
};

TEST_F(Binds, UsingListsGiveTheValues) {
    start(':', 1);
    ASSERT_EQ(fld_named_value_register("@price", 10, 1, 0, nullptr, nullptr), 0);
    ASSERT_EQ(sm_i_putfield("@price", 1, "12.50"), 0);
    ASSERT_EQ(fld_named_value_register("@list", 5, 3, 0, nullptr, nullptr), 0);
    ASSERT_EQ(sm_i_putfield("@list", 1, "A"), 0);
    ASSERT_EQ(sm_i_putfield("@list", 3, "C"), 0);
    // One cursor serves all the rows, so a refused list must leave it fit to be executed by the
    // next row.
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR k FOR UPDATE t SET a = :x WHERE b = :y"), 0);
    for (const UsingCase& c : kUsingCases) {
        SCOPED_TRACE(c.what);
        rec.clear_log();
        // Refused lists write an error message; it is captured to keep the test output readable,
        // and the result is taken from @dmretcode instead.
        shown_by([&c] { dm_dbms_noexp((std::string("EXECUTE k USING ") + c.using_list).c_str()); });
        EXPECT_EQ(retcode(), c.want);
        // Lists are checked as a whole before values are sent: in "x = 1, x = 2" the first entry
        // is good, yet no BIND is logged.
        EXPECT_EQ(rec.log_of(DMOP_BIND), c.binds);
        // Exactly one EXECUTE follows a good list, and none a refused one.
        EXPECT_EQ(rec.log_of(DMOP_EXECUTE).size(), c.want == 0 ? 1u : 0u);
    }
}

TEST_F(Binds, EmptyNumbersBindAsZeroOnlyWhenAsked) {
    start(':', 1);
    ost_test::StackedScreens stack;
    // The digits-only edit is what makes the empty field count as an empty number.
    stack.push(ost_test::ScreenBuilder("nums", 5, 20).field("qty", 1, 1, 5).edit(EDIT_N_DIGIT).build());
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR k FOR UPDATE t SET a = :x"), 0);
    ASSERT_EQ(dm_dbms_noexp("EXECUTE k USING qty"), 0);
    EXPECT_EQ(rec.log_of(DMOP_BIND), (Lines{"BIND 1 x ''"}));
    // dm_convert_empty returns the setting it replaces: 0 here, and 1 when the last line of the
    // test switches it off again.
    EXPECT_EQ(dm_convert_empty(1), 0);
    rec.clear_log();
    ASSERT_EQ(dm_dbms_noexp("EXECUTE k USING qty"), 0);
    EXPECT_EQ(rec.log_of(DMOP_BIND), (Lines{"BIND 1 x '0'"}));
    EXPECT_EQ(dm_convert_empty(0), 1);
}

// An empty field binds NULL when it has a null edit, whatever the empty-number
// switch says; without one it binds the empty text, or 0 with the switch on.
TEST_F(Binds, AnEmptyFieldBindsNullOnlyWithANullEdit) {
    struct Case {
        const char* what;
        bool null_edit;
        int convert_empty;
        const char* bind;
    };
    const Case cases[] = {
        {"no null edit", false, 0, "BIND 1 x ''"},
        {"no null edit, empty numbers converted", false, 1, "BIND 1 x '0'"},
        {"a null edit", true, 0, "BIND 1 x NULL"},
        {"a null edit, empty numbers converted", true, 1, "BIND 1 x NULL"},
    };
    start(':', 1);
    // The cursor is declared once, before a screen exists. The name qty is looked up at each
    // EXECUTE, so it finds the field of the screen pushed for that row.
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR k FOR INSERT INTO t VALUES (:x)"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ost_test::StackedScreens stack;
        ost_test::ScreenBuilder builder("nums", 5, 20);
        builder.field("qty", 1, 1, 5).edit(EDIT_N_DIGIT);
        // The null edit is the one difference between the first two rows and the last two; it wins
        // over the switch, so the fourth row gives NULL and not 0.
        if (c.null_edit) builder.attr(ATTR_NULLFLD, "n");
        stack.push(builder.build());
        dm_convert_empty(c.convert_empty);
        rec.clear_log();
        ASSERT_EQ(dm_dbms_noexp("EXECUTE k USING qty"), 0);
        EXPECT_EQ(rec.log_of(DMOP_BIND), (Lines{c.bind}));
        // The switch is put back so that a row, or a later test, does not start with it on.
        dm_convert_empty(0);
    }
}

TEST_F(Binds, BinaryBuffersBindTheirBytesOrNull) {
    start(':', 1);
    ASSERT_EQ(dm_dbms_noexp("BINARY pic[2](4)"), 0);
    auto* data = static_cast<unsigned char*>(dm_bin_create_occur("pic", 1));
    // Asserted because the next lines write through the pointer.
    ASSERT_NE(data, nullptr);
    data[0] = 0x0A;
    data[1] = 0xFF;
    // Writing the bytes does not set their count; a new occurrence has length 0 until it is told.
    // Two of the possible four bytes are in use, so two are bound.
    dm_bin_set_dlength("pic", 1, 2);
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR k FOR UPDATE t SET a = :x, b = :y"), 0);
    // pic[2] is within the declared bounds but was not created, and an occurrence without data
    // binds as NULL.
    ASSERT_EQ(dm_dbms_noexp("EXECUTE k USING pic[1], pic[2]"), 0);
    EXPECT_EQ(rec.log_of(DMOP_BIND), (Lines{"BIND 1 x 0x0AFF", "BIND 2 y NULL"}));
}


// OUTPUT parameters are marked whatever the word's case and keep the word; the
// engine's own marker without names makes a variable with an empty name; a
// name limit shorter than the replacement name never writes past the name.
TEST_F(Binds, OutputMarksBareMarkersAndShortLimits) {
    struct Case {
        const char* what;
        char marker;
        int named;
        int name_max;
        const char* statement;
        const char* prepared;
        std::vector<std::string> binds;  // name<source>, and " out" for an OUTPUT parameter
    };
    // In the second row the bare marker yields a variable whose name and source are both empty,
    // and it still takes its place in the order before x. In the third row abc has three
    // characters, over the limit of 2, but the replacement zz_0 would need four; text and variable
    // both keep abc.
    const Case cases[] = {
        {"OUT and OUTPUT in any case", ':', 1, 0, "RPC proc :a out, :b Output, :c", "proc :a out, :b Output, :c",
         {"a<a> out", "b<b> out", "c<c>"}},
        {"a bare marker beside a reference", '?', 0, 0, "SELECT a FROM t WHERE n = ? AND m = :x",
         "SELECT a FROM t WHERE n = ? AND m = ? ", {"<>", "x<x>"}},
        {"a limit shorter than the replacement", ':', 1, 2, "SELECT a FROM t WHERE n = :abc AND m = 1",
         "SELECT a FROM t WHERE n = :abc AND m = 1", {"abc<abc>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecEngine engine("scan");
        engine.on_init = [&c](EngineRecord& e) {
            e.max_cursors = 10;
            e.bind_marker = c.marker;
            e.named_binds = c.named;
            e.bind_name_max = c.name_max;
        };
        ASSERT_EQ(engine.register_engine(), 0);
        ASSERT_EQ(dm_dbms_noexp("WITH ENGINE scan DECLARE CONNECTION c9"), 0);
        engine.clear_log();
        ASSERT_EQ(dm_dbms_noexp((std::string("WITH ENGINE scan DECLARE CURSOR k FOR ") + c.statement).c_str()), 0);
        EXPECT_EQ(engine.log_of(DMOP_PREPARE), (Lines{std::string("PREPARE ") + c.prepared}));
        std::vector<std::string> binds;
        CursorRecord* cursor = dbi_cursor_find("k");
        // The loop below reads through the pointer, so a failed declaration has to stop here.
        ASSERT_NE(cursor, nullptr);
        // The kind holds the value's type together with flags, so the OUTPUT flag is tested with a
        // mask.
        for (BindVariable* b = cursor->binds; b != nullptr; b = b->next)
            binds.push_back(std::string(b->name) + "<" + b->source + ">" + ((b->kind & DBI_BIND_OUTPUT) ? " out" : ""));
        EXPECT_EQ(binds, c.binds);
        // The count must agree with the list, the nameless variable included.
        EXPECT_EQ(cursor->bind_count, static_cast<int>(c.binds.size()));
        dbi_reset_all();
    }
}

// Literals bind as text, number or decimal number, each with its length and
// the terminating zero.
TEST_F(Binds, LiteralsTakeTheirKind) {
    start(':', 1);
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR k FOR UPDATE t SET a = :x, b = :y, c = :z"), 0);
    ASSERT_EQ(dm_dbms_noexp("EXECUTE k USING 5, 2.5, 'q'"), 0);
    std::vector<std::string> kinds;
    // The mask removes the flags and leaves the type. The lengths include the closing zero: "5"
    // takes 2, "2.5" takes 4 and "q" takes 2.
    for (BindVariable* b = dbi_cursor_find("k")->binds; b != nullptr; b = b->next)
        kinds.push_back(std::to_string(b->kind & DBI_BIND_KIND_MASK) + "/" + std::to_string(b->value_len));
    EXPECT_EQ(kinds, (std::vector<std::string>{"3/2", "8/4", "2/2"}));
}

// Fields by their kind: a hexadecimal field binds its bytes (an odd count of
// digits makes the first digit a byte of its own) and refuses other
// characters; a word-wrapped field binds its whole text; a before image asked
// for alone gives nothing where none was kept.
TEST_F(Binds, FieldsBindByTheirKind) {
    start(':', 1);
    ost_test::StackedScreens stack;
    // The fields pic, odd and bad carry the same type byte, so their text is read as hexadecimal
    // digits; note and price bind as text. The array note has three lines of 10, enough for the
    // wrapped words.
    stack.push(ost_test::ScreenBuilder("kinds", 10, 40)
                   .field("pic", 1, 1, 8).attr_bytes(ATTR_FTYPE, {13})
                   .field("odd", 2, 1, 8).attr_bytes(ATTR_FTYPE, {13})
                   .field("bad", 3, 1, 8).attr_bytes(ATTR_FTYPE, {13})
                   .field("note", 4, 1, 10).array(3).wordwrap(10)
                   .field("price", 8, 1, 10)
                   .build());
    ASSERT_EQ(sm_n_putfield("pic", "0aff"), 0);
    ASSERT_EQ(sm_n_putfield("odd", "aff01"), 0);
    ASSERT_EQ(sm_n_putfield("bad", "0g"), 0);
    // The result is the number of characters written: 5 + 1 + 3 + 1 + 5 = 15.
    ASSERT_EQ(sm_n_ww_write("note", "hello big world", 0), 15);
    ASSERT_EQ(sm_n_putfield("price", "12"), 0);
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR k FOR UPDATE t SET a = :x"), 0);
    struct Case {
        const char* what;
        const char* using_list;
        int want;
        Lines binds;
    };
    // The digits aff01 bind as 0A, FF, 01, because the unpaired digit is the first one. In the
    // before-image rows, 1 falls back to the field's value when no image was kept, -1 asks for the
    // image without that fallback and gives empty text, and 0 asks for the whole array, which is
    // not supported for note.
    const Case cases[] = {
        {"hexadecimal digits", "pic", 0, {"BIND 1 x 0x0AFF"}},
        {"an odd count of digits", "odd", 0, {"BIND 1 x 0x0AFF01"}},
        {"not hexadecimal", "bad", DM_BIND_VAR, {}},
        {"a word-wrapped field", "note", 0, {"BIND 1 x 'hello big world'"}},
        {"a before image or the value", "@bi(price)[1]", 0, {"BIND 1 x '12'"}},
        {"a before image alone", "@bi(price)[-1]", 0, {"BIND 1 x ''"}},
        {"a before image of a whole word-wrapped array", "@bi(note)[0]", DM_NOTSUPPORTED, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec.clear_log();
        shown_by([&c] { dm_dbms_noexp((std::string("EXECUTE k USING ") + c.using_list).c_str()); });
        EXPECT_EQ(retcode(), c.want);
        EXPECT_EQ(rec.log_of(DMOP_BIND), c.binds);
    }
}

// The engine sees each value's length before the buffer is filled and may ask
// for a larger one; binary values keep the engine's reserved bytes in front.
TEST_F(Binds, TheEngineSizesTheValueBuffers) {
    rec.on_init = [](EngineRecord& e) {
        e.max_cursors = 10;
        e.bind_marker = ':';
        e.named_binds = 1;
        // Two bytes are kept free in front of a binary value, which shows in both the length and
        // the bytes checked below.
        e.length_adjust = 2;
    };
    ASSERT_EQ(rec.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms_noexp("BINARY pic[1](4)"), 0);
    auto* data = static_cast<unsigned char*>(dm_bin_create_occur("pic", 1));
    ASSERT_NE(data, nullptr);
    data[0] = 0x0A;
    data[1] = 0xFF;
    dm_bin_set_dlength("pic", 1, 2);
    // The vector is static so that the hook can reach it without a capture; it is cleared because
    // a repeated run in the same process would find the old entries.
    static std::vector<int> told;
    told.clear();
    rec.answer(DMOP_BIND_DESCRIBE, RecAnswer{0, {}, {}, -1, -1, 0, [](EngineRecord& e) {
                                                 auto* bind = static_cast<BindVariable*>(e.arg);
                                                 told.push_back(bind->value_len);
                                                 // The hook enlarges the text buffer and leaves the
                                                 // binary one as it was, so the two results can be
                                                 // told apart.
                                                 if ((bind->kind & DBI_BIND_KIND_MASK) == DBI_BIND_TEXT) bind->value_len = 10;
                                             }});
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR k FOR UPDATE t SET a = :x, b = :y"), 0);
    rec.clear_log();
    ASSERT_EQ(dm_dbms_noexp("EXECUTE k USING 'ab', pic[1]"), 0);
    // The engine is told 3 for 'ab' with its closing zero, and 4 for two reserved bytes plus two
    // data bytes.
    EXPECT_EQ(told, (std::vector<int>{3, 4}));
    // The larger buffer does not change the text, and the reserved bytes arrive as zeros before 0A
    // FF.
    EXPECT_EQ(rec.log_of(DMOP_BIND), (Lines{"BIND 1 x 'ab'", "BIND 2 y 0x00000AFF"}));
    BindVariable* first = dbi_cursor_find("k")->binds;
    // The length the engine asked for stays on the variable after the statement has run; the
    // binary length remains as first computed.
    EXPECT_EQ(first->value_len, 10);
    EXPECT_EQ(first->next->value_len, 4);
}

// A cursor whose statement has further results goes on to them (NEXT)
// without a USING list; executing it anew needs the list again.
TEST_F(Binds, FurtherResultsNeedNoUsingList) {
    start(':', 1);
    ASSERT_EQ(fld_named_value_register("@a", 10, 3, 0, nullptr, nullptr), 0);
    ost_test::RecResultSet first;
    // The column is named like the named value, so a fetched row can be read back through
    // value("@a").
    first.columns = {{"@a", 2, 10, 10}};
    first.rows = {{"one"}};
    ost_test::RecResultSet second = first;
    second.rows = {{"two"}};
    // Result sets are handed out in the order served: the first to EXECUTE, the second to NEXT.
    rec.serve(first);
    rec.serve(second);
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR k FOR SELECT a FROM t WHERE b = :x"), 0);
    // Single stepping stops after the first result set; the second one is then left for NEXT to
    // fetch.
    ASSERT_EQ(dm_dbms_noexp("WITH CURSOR k SET SINGLE_STEP"), 0);
    ASSERT_EQ(dm_dbms_noexp("EXECUTE k USING 1"), 0);
    EXPECT_EQ(value("@a"), "one");
    // The comparison with the empty string checks that NEXT also shows no message about missing
    // values.
    EXPECT_EQ(shown_by([] { EXPECT_EQ(dm_dbms_noexp("NEXT k"), 0); }), "");
    EXPECT_EQ(value("@a"), "two");
    shown_by([] { dm_dbms_noexp("EXECUTE k"); });
    EXPECT_EQ(retcode(), DM_BIND_COUNT);
}

}  // namespace
}  // namespace dbi_test
