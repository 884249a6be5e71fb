// BLOB transfers: the BLOB statement, the transfer's events and buffers, the
// service slots an engine moves data through, selects and USING lists routed
// to a transfer, and the multi-line-text filter on a word-wrapped field.
#include <set>
#include <string>

#include "dbi/blob.h"
#include "dbi/drivers.h"
#include "dbi/smcodes.h"
#include "dbi_test_support.h"
#include "foundation/errmsg.h"
#include "foundation/install.h"
#include "screens/occur.h"
#include "sm_wrap.h"
#include "support/screenbuilder.h"
#include "zel/ufncall.h"

namespace dbi_test {
namespace {

using ost_test::RecBlobRequest;
using ost_test::RecColumn;
using ost_test::RecResultSet;
using ost_test::ScreenBuilder;

// A BLOB statement puts transfers on the current engine's list, and one of them can be made
// current together with one of its occurrences. The engine then works on that current transfer
// through the driver service table, and events tell the transfer function what happens. Tests act
// as the engine, either by calling the service slots directly or by giving rec requests to run,
// and compare the order of events and engine operations in its log. start() is kept apart from
// SetUp so that a test can first change blob_size or blob_transfer_set.
class BlobTest : public DbiTest {
protected:
    void SetUp() override {
        DbiTest::SetUp();
        // The hook captures this, not the number, so blob_size is read when the engine is
        // initialised and a test may change it until start().
        rec.on_init = [this](EngineRecord& e) {
            e.caps = DBI_CAP_MULTI_ROW_FETCH;
            e.max_cursors = 10;
            e.blob_size = blob_size;
        };
        for (const char* name : {"@img", "@doc", "@pic", "@one"})
            ASSERT_EQ(fld_named_value_register(name, 40, name[1] == 'o' && name[2] == 'n' ? 1 : 3, 0, nullptr, nullptr), 0);
    }
    void start() {
        ASSERT_EQ(rec.register_engine(), 0);
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
        rec.clear_log();
    }
    // A statement's outcome: 0, or the code it left in @dmretcode (whatever it
    // showed kept off the test's output).
    static long outcome(const char* statement) {
        int result = 0;
        shown_by([&] { result = dm_dbms(statement); });
        // The return value only tells success from failure here; the precise code is read from
        // @dmretcode, before another statement can replace it.
        return result == 0 ? 0 : retcode();
    }
    // The names of the current engine's transfers, newest first.
    static std::string declared() {
        std::string names;
        // New transfers go to the head of the list, so this order also shows which one was
        // declared last. An engine must be current, which start() sees to.
        for (BlobTransfer* t = dbi_engine_current()->blob_list; t != nullptr; t = t->next)
            names += std::string(names.empty() ? "" : " ") + t->name;
        return names;
    }
    int blob_size = 8;
    RecEngine rec{"vdb"};
};

int g_function_calls = 0;
// Stands in for an application's transfer function; the 0 accepts the event, whatever it is.
int counting_transfer(int) {
    ++g_function_calls;
    return 0;
}

// The want field is the direct result of dbi_blob_statement, and want_declared lists the transfers
// left afterwards, newest first.
struct StatementCase {
    const char* what;
    int blob_size;
    bool transfer_set;
    const char* statement;  // the text after the keyword BLOB
    int want;
    const char* want_declared;
};

// The words TO and FROM may stand before the mode word but do not replace it. A binary buffer must
// have at least as many occurrences as the item: small has 2 against the 3 of @img and is refused,
// large has 3. A list is worked through entry by entry without undoing, so in the last row @img
// stays declared, @doc fails and @pic is not reached.
const StatementCase kStatementCases[] = {
    {"no BLOB support", 0, true, "@img FILES img", -1, ""},
    {"FILES without a transfer function", 8, false, "@img FILES img", DM_BAD_ARGS, ""},
    {"FILES", 8, true, "@img TO FILES img", 0, "@img"},
    {"FILES without a source", 8, true, "@img FILES", 0, "@img"},
    {"a source with trailing blanks", 8, true, "@one SINGLEFILE  d.txt   ", 0, "@one"},
    {"SINGLEFILE without a source", 8, true, "@one SINGLEFILE", 0, "@one"},
    {"BINARY with fewer occurrences", 8, true, "@img BINARY small", DM_BAD_ARGS, ""},
    {"BINARY with enough occurrences", 8, true, "@img BINARY large", 0, "@img"},
    {"FUNCTION without a source", 8, false, "@img FUNCTION", DM_BAD_ARGS, ""},
    {"a name with an occurrence", 8, true, "@img[2] FILES img", DM_BAD_ARGS, ""},
    {"a comma right after the name", 8, true, "@img, @doc FILES d", DM_BAD_ARGS, ""},
    {"the name alone", 8, true, "@img", DM_BAD_ARGS, ""},
    {"no mode word", 8, true, "@img FROM x", DM_BAD_ARGS, ""},
    {"a name that is no item", 8, true, "BLOB nosuch FILES x", DM_BAD_ARGS, ""},
    {"a list, newest first", 8, true, "@img FILES i, @doc FROM SINGLEFILE d.txt", 0, "@doc @img"},
    {"the list stops at the first error", 8, true, "@img FILES i, @doc BINARY small, @pic FILES p", DM_BAD_ARGS,
     "@img"},
};

TEST_F(BlobTest, TheStatementDeclaresEachCase) {
    for (const StatementCase& c : kStatementCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(dbi_bin_declare("small", 2, 16), 0);
        ASSERT_EQ(dbi_bin_declare("large", 3, 16), 0);
        // Both settings must be made before start(), where the engine is initialised.
        blob_size = c.blob_size;
        rec.blob_transfer_set = c.transfer_set;
        start();
        // The parser is called directly, so the -1 for an engine without BLOB support is seen as
        // it is, not turned into a code by the statement layer.
        EXPECT_EQ(dbi_blob_statement(c.statement), c.want);
        EXPECT_EQ(declared(), c.want_declared);
        // Removes the engine and its transfers so that start() can register it anew for the next
        // row.
        dm_reset(nullptr);
    }
}

TEST_F(BlobTest, DeclarationsPrepareTheirModeAndTellTheFunction) {
    start();
    ASSERT_EQ(dm_dbms("BLOB @img FILES img"), 0);
    BlobTransfer* t = dbi_blob_find("@img");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->count, 3);
    // With FILES the source is a stem to which the occurrence number is added.
    EXPECT_EQ(std::string(t->file_names[0]) + " " + t->file_names[1] + " " + t->file_names[2], "img1 img2 img3");
    // The engine hears of the transfer before the function does, and the event carries occurrence
    // 0, as none is chosen yet.
    EXPECT_EQ(rec.log(), (Lines{"BLOB_DECLARE @img", "EVENT 10 @img 0"}));
    // Declaring a transfer does not make it the current one.
    EXPECT_EQ(dbi_blob_current(), nullptr);

    ASSERT_EQ(dm_dbms("BLOB @one SINGLEFILE"), 0);
    t = dbi_blob_find("@one");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->piece_name, nullptr);
    // Without a source a file name is made up.
    EXPECT_NE(std::string(t->piece_name), "");

    // The function's answer to event 10 is the statement's, and a refused
    // declaration leaves nothing.
    rec.blob_event_answers[DBI_BLOB_EV_DECLARED] = DM_BAD_CMD;
    EXPECT_EQ(outcome("BLOB @doc FILES d"), DM_BAD_CMD);
    EXPECT_EQ(dbi_blob_find("@doc"), nullptr);
}

TEST_F(BlobTest, RedeclaringKeepsOnlyTheSecondAndAnEmptyListFreesAll) {
    start();
    ASSERT_EQ(dm_dbms("BLOB @img FILES first"), 0);
    ASSERT_EQ(dm_dbms("BLOB @doc FILES d"), 0);
    ASSERT_EQ(dm_dbms("BLOB @img FILES second"), 0);
    // The second declaration removes the old @img and adds a new one at the head. Had it been
    // changed in place, the list would read "@doc @img".
    EXPECT_EQ(declared(), "@img @doc");
    EXPECT_EQ(std::string(dbi_blob_find("@img")->file_names[0]), "second1");
    // A missing name and a missing source are both refused, and @img keeps its declaration from
    // above.
    EXPECT_EQ(dbi_blob_declare("", 1, DBI_BLOB_FILES, "x"), SM_NONAME);
    EXPECT_EQ(dbi_blob_declare("@img", 1, DBI_BLOB_FILES, nullptr), SM_NONAME);
    rec.clear_log();
    EXPECT_EQ(dm_dbms("BLOB"), 0);
    EXPECT_EQ(declared(), "");
    // The transfers are freed in list order, newest first, and the engine is told of each.
    EXPECT_EQ(rec.log_of(DMOP_BLOB_FREE), (Lines{"BLOB_FREE @img", "BLOB_FREE @doc"}));
}

TEST_F(BlobTest, SourcesAreCutOrMadeUpPerOccurrence) {
    start();
    ASSERT_EQ(dm_dbms("BLOB @one SINGLEFILE  d.txt   , @img FILES"), 0);
    EXPECT_STREQ(dbi_blob_find("@one")->piece_name, "d.txt");
    BlobTransfer* files = dbi_blob_find("@img");
    ASSERT_EQ(files->count, 3);
    std::set<std::string> names;
    for (int k = 0; k < files->count; ++k) {
        // Checked before the insert, because building a string from a null pointer is undefined.
        ASSERT_NE(files->file_names[k], nullptr);
        names.insert(files->file_names[k]);
    }
    // The set drops duplicates, so three entries prove three different names.
    EXPECT_EQ(names.size(), 3u) << "a temporary name of its own for each occurrence";
    EXPECT_EQ(names.count(""), 0u);
}

TEST_F(BlobTest, AFailedEngineDeclarationLeavesNothing) {
    start();
    // The engine's -1 reaches the caller as DM_ABORTED, and the transfer is taken off the list
    // again.
    rec.answer_once(DMOP_BLOB_DECLARE, RecAnswer::code(-1));
    EXPECT_EQ(outcome("BLOB @img FILES img"), DM_ABORTED);
    EXPECT_EQ(declared(), "");
    EXPECT_EQ(dbi_blob_current(), nullptr);
}

TEST_F(BlobTest, RemovingTheEngineFreesItsDeclarationsBeforeItExits) {
    start();
    ASSERT_EQ(dm_dbms("BLOB @img FILES i, @doc FILES d"), 0);
    EXPECT_EQ(dm_reset("vdb"), 0);
    Lines ends;
    // Keeps the lines about giving things up; the events sent along the way would only hide their
    // order.
    for (const std::string& line : rec.log())
        if (line.rfind("BLOB_FREE", 0) == 0 || line == "EXIT" || line.rfind("DISCONNECT", 0) == 0) ends.push_back(line);
    // Transfers go first, while the engine still has its connection, then the connection, then the
    // engine itself.
    EXPECT_EQ(ends, (Lines{"BLOB_FREE @doc", "BLOB_FREE @img", "DISCONNECT c1", "EXIT"}));
}

TEST_F(BlobTest, AFunctionDeclarationTakesTheInstalledFunction) {
    start();
    // The prototype string declares one integer argument, the event number, and the function is
    // installed under the name before the parenthesis.
    InstalledFunction entry{"counting_transfer(i)", ufn_from(counting_transfer), 0, IF_PROTOTYPED, 0, 0};
    int one = 1;
    sm_install(IK_PROTO_FUNCS, &entry, &one);
    // With the engine's own transfer function off, the call counted below can come only from the
    // installed one.
    rec.blob_transfer_set = false;
    g_function_calls = 0;
    EXPECT_EQ(dm_dbms("BLOB @img FUNCTION counting_transfer"), 0);
    // The single call is the declaration event.
    EXPECT_EQ(g_function_calls, 1);
    EXPECT_EQ(outcome("BLOB @doc FUNCTION no_such_function"), DM_BAD_ARGS);
}

TEST_F(BlobTest, BuffersStoringAndFreeingSendTheirEventsInOrder) {
    start();
    ASSERT_EQ(dm_dbms("BLOB @img FILES img, @doc FILES d"), 0);
    rec.clear_log();
    DriverServiceTable* s = dbi_driver_services();
    // A first argument of 2 sets the current transfer and 1 reads its name; the result is the
    // length of the name, 4 for "@img".
    ASSERT_EQ(s->blob_name(2, const_cast<char*>("@img")), 4);
    EXPECT_EQ(s->blob_buffer_alloc(1), 0);
    EXPECT_EQ(s->blob_buffer_alloc(3), 0);
    // @img has three occurrences. The fourth is refused before the engine or the function hears of
    // it, so the log below has no line for it.
    EXPECT_EQ(s->blob_buffer_alloc(4), DM_BAD_ARGS);
    EXPECT_EQ(rec.log(), (Lines{"BLOB_BUFFER @img 1", "EVENT 11 @img 1", "BLOB_BUFFER @img 3", "EVENT 11 @img 3"}));

    // An occurrence without a buffer is refused and the current one stays.
    EXPECT_EQ(s->blob_occurrence(2, 3), 3);
    // Occurrence 2 was skipped above and has no buffer, so the answer is still 3.
    EXPECT_EQ(s->blob_occurrence(2, 2), 3);
    EXPECT_NE(s->blob_current_buffer(), nullptr);

    // Storing every occurrence makes each buffered one current in turn and
    // puts the previous transfer back.
    ASSERT_EQ(s->blob_name(2, const_cast<char*>("@doc")), 4);
    rec.clear_log();
    // An occurrence of 0 stands for all of them; 2 has no buffer and gets no event.
    dbi_blob_store(dbi_blob_find("@img"), 0);
    EXPECT_EQ(rec.log(), (Lines{"EVENT 9 @img 1", "EVENT 9 @img 3"}));
    // @img was made current for the storing, so the former choice has to be restored.
    EXPECT_EQ(dbi_blob_current(), dbi_blob_find("@doc"));

    // Names: an unknown one changes nothing, the empty one leaves none current.
    EXPECT_EQ(s->blob_name(2, const_cast<char*>("nosuch")), -1);
    EXPECT_EQ(dbi_blob_current(), dbi_blob_find("@doc"));
    EXPECT_EQ(s->blob_name(2, const_cast<char*>("")), 0);
    EXPECT_EQ(dbi_blob_current(), nullptr);
    char name[64] = "x";
    EXPECT_EQ(s->blob_name(1, name), 0);
    EXPECT_STREQ(name, "");
    // Without a current transfer there is no function to send the event to.
    EXPECT_EQ(s->blob_event(1), -1);

    rec.clear_log();
    dbi_blob_free(dbi_blob_find("@img"));
    // For each buffered occurrence the function gets event 13 before the engine releases the
    // occurrence, and event 12 comes before the engine frees the transfer. The function can thus
    // still reach the data when it is told. Occurrence 2 has nothing to free.
    EXPECT_EQ(rec.log(), (Lines{"EVENT 13 @img 1", "BLOB_OCCURRENCE @img 1", "EVENT 13 @img 3",
                                "BLOB_OCCURRENCE @img 3", "EVENT 12 @img 3", "BLOB_FREE @img"}));
    // The other transfer is untouched.
    EXPECT_EQ(declared(), "@doc");
}

TEST_F(BlobTest, TheSuppressionFlagStopsStoring) {
    start();
    ASSERT_EQ(dm_dbms("BLOB @img FILES img"), 0);
    RecBlobRequest name = RecBlobRequest::name("@img");
    // Makes @img current with a buffered occurrence 2, which gives the store calls something to
    // act on.
    rec.blob_run({name, RecBlobRequest::buffer(2), RecBlobRequest::occurrence(2)});
    rec.clear_log();
    // The values -2 and -3 are switches and need no transfer: -2 suspends storing until -3 allows
    // it again. The same call with -1 therefore sends nothing first and event 9 afterwards.
    dbi_blob_store(nullptr, -2);
    dbi_blob_store(dbi_blob_find("@img"), -1);
    EXPECT_EQ(rec.log(), Lines{});
    dbi_blob_store(nullptr, -3);
    dbi_blob_store(dbi_blob_find("@img"), -1);
    EXPECT_EQ(rec.log(), (Lines{"EVENT 9 @img 2"}));
}

// The second column has the name of the transfer that the test declares, and that match is what
// routes it there. Two rows fill two occurrences.
RecResultSet picture_rows() {
    RecResultSet set;
    set.columns = {{"@id", 3, 4, 10}, {"@pic", 20 | 0x20, 100, 100}};
    set.rows = {{"1", "abc"}, {"2", "defg"}};
    return set;
}

TEST_F(BlobTest, ASelectedColumnNamedLikeATransferIsStoredThroughIt) {
    start();
    ASSERT_EQ(fld_named_value_register("@id", 10, 3, 0, nullptr, nullptr), 0);
    ASSERT_EQ(dm_dbms("BLOB @pic FILES p"), 0);
    // The engine fills the transfer's buffers while it fetches.
    rec.blob_script(DMOP_FETCH, {RecBlobRequest::name("@pic"), RecBlobRequest::buffer(1), RecBlobRequest::buffer(2),
                                 RecBlobRequest::occurrence(1), RecBlobRequest::piece("abc"),
                                 RecBlobRequest::event(DBI_BLOB_EV_WRITE_PIECE)});
    // A marker text: if the column's data went to the item as usual, "abc" would replace it.
    ASSERT_EQ(sm_i_putfield("@pic", 1, "untouched"), 0);
    rec.serve(picture_rows());
    rec.clear_log();
    // The log must be empty before this, or the declaration's event 10 would be among those
    // compared.
    EXPECT_EQ(dm_dbms("SQL SELECT id, pic FROM t"), 0);
    Lines events;
    for (const std::string& line : rec.log())
        if (line.rfind("EVENT", 0) == 0) events.push_back(line);
    // The first three events come from the script run during the fetch. The stores follow once the
    // rows are in, one for each buffered occurrence.
    EXPECT_EQ(events, (Lines{"EVENT 11 @pic 1", "EVENT 11 @pic 2", "EVENT 2 @pic 1", "EVENT 9 @pic 1",
                             "EVENT 9 @pic 2"}));
    // The ordinary column next to it still goes to its item.
    EXPECT_EQ(value("@id", 2), "2");
    EXPECT_EQ(value("@pic", 1), "untouched");

    // A cursor that named the transfer before it was freed moves nothing for
    // that column afterwards.
    rec.serve(picture_rows());
    ASSERT_EQ(dm_dbms("DECLARE CURSOR c FOR SELECT id, pic FROM t"), 0);
    ASSERT_EQ(dm_dbms("EXECUTE c"), 0);
    // Frees the transfer between EXECUTE and CONTINUE, while the open cursor still has a column
    // routed to it.
    ASSERT_EQ(dm_dbms("BLOB"), 0);
    rec.clear_log();
    ASSERT_EQ(sm_i_putfield("@id", 1, ""), 0);
    EXPECT_EQ(dm_dbms("CONTINUE c"), 0);
    // An event here would mean that the cursor still used the freed transfer.
    for (const std::string& line : rec.log()) EXPECT_EQ(line.rfind("EVENT", 0), std::string::npos) << line;
    EXPECT_EQ(value("@pic", 1), "untouched");
}

TEST_F(BlobTest, AUsingEntryNamingATransferBindsIt) {
    start();
    ASSERT_EQ(dm_dbms("BLOB @pic FILES p"), 0);
    // Run without expansion so that :a and :b stay bind references.
    ASSERT_EQ(dm_dbms_noexp("DECLARE CURSOR c FOR INSERT INTO t VALUES (:a, :b)"), 0);
    rec.clear_log();
    EXPECT_EQ(dm_dbms("EXECUTE c USING 7, @pic[2]"), 0);
    // The engine gets the transfer itself and not a text value; the index in @pic[2] chooses the
    // occurrence, which is given a buffer as the next line shows.
    EXPECT_EQ(rec.log_of(DMOP_BIND), (Lines{"BIND 1 a '7'", "BIND 2 b BLOB @pic"}));
    EXPECT_EQ(rec.log_of(DMOP_BLOB_BUFFER), (Lines{"BLOB_BUFFER @pic 2"}));
    // A variable bound to a transfer is released again after the statement; the plain value 7
    // needs no release.
    EXPECT_EQ(rec.log_of(DMOP_BIND_RELEASE), (Lines{"BIND_RELEASE b"}));
    // A transfer has no text to join with, so it cannot be part of a ## expression.
    EXPECT_EQ(outcome("EXECUTE c USING 'x' ## @pic, 1"), SM_MISMATCH);
    // Freed, the transfer no longer stands in the bind variable: the name is
    // the item's again.
    ASSERT_EQ(dm_dbms("BLOB"), 0);
    // With the transfer gone, the same list must bind this text.
    ASSERT_EQ(sm_i_putfield("@pic", 1, "text"), 0);
    rec.clear_log();
    EXPECT_EQ(dm_dbms("EXECUTE c USING 7, @pic[1]"), 0);
    EXPECT_EQ(rec.log_of(DMOP_BIND), (Lines{"BIND 1 a '7'", "BIND 2 b 'text'"}));
}

// The service slots answer neutrally without a current transfer or
// occurrence; the current piece is cleared whenever it stops being the
// current occurrence's: another occurrence, another transfer, the occurrence
// stored or freed. Piece names of FILES are the occurrences'.
TEST_F(BlobTest, TheCurrentPieceBelongsToTheCurrentOccurrence) {
    start();
    DriverServiceTable* s = dbi_driver_services();
    // An engine may call the slots at a time when nothing is current, so the answers are null, 0
    // or -1 and not a failure.
    EXPECT_EQ(s->blob_data(1, nullptr), nullptr);
    EXPECT_EQ(s->blob_length(1, 0), 0);
    EXPECT_EQ(s->blob_current_buffer(), nullptr);
    EXPECT_EQ(dbi_blob_mode(), -1);
    EXPECT_EQ(dbi_blob_piece_name(1, -1, nullptr), nullptr);
    ASSERT_EQ(dm_dbms("BLOB @img FILES img, @doc FILES d"), 0);
    ASSERT_EQ(s->blob_name(2, const_cast<char*>("@img")), 4);
    char name[32] = "";
    EXPECT_EQ(s->blob_name(1, name), 4);
    EXPECT_STREQ(name, "@img");
    EXPECT_EQ(dbi_blob_mode(), DBI_BLOB_FILES);
    EXPECT_EQ(s->blob_data(1, nullptr), nullptr);  // no occurrence yet
    ASSERT_EQ(s->blob_buffer_alloc(1), 0);
    ASSERT_EQ(s->blob_buffer_alloc(2), 0);
    ASSERT_EQ(s->blob_occurrence(2, 1), 1);

    // The slot hands back the very pointer it was given, which piece_kept checks by address; the
    // bytes must therefore outlive the calls.
    static char data[] = "abc";
    const auto set_piece = [s] {
        // Pointer and length are set through separate slots, so the checks below look at both;
        // clearing one alone would leave a stale pair.
        s->blob_data(2, data);
        s->blob_length(2, 3);
    };
    const auto piece_kept = [s] { return s->blob_data(1, nullptr) == data && s->blob_length(1, 0) == 3; };
    const auto piece_cleared = [s] { return s->blob_data(1, nullptr) == nullptr && s->blob_length(1, 0) == 0; };
    set_piece();
    EXPECT_TRUE(piece_kept());
    EXPECT_EQ(s->blob_occurrence(2, 2), 2);
    EXPECT_TRUE(piece_cleared()) << "another occurrence";

    // The index -2 writes the current occurrence's name and -3 reads it; a positive index names an
    // occurrence directly. Occurrence 2 is current, so both reads give "file2".
    dbi_blob_piece_name(2, -2, "file2");
    EXPECT_STREQ(dbi_blob_piece_name(1, -3, nullptr), "file2");
    EXPECT_STREQ(dbi_blob_piece_name(1, 2, nullptr), "file2");
    // The declaration made a name for occurrence 3, but without a buffer it is not handed out.
    EXPECT_EQ(dbi_blob_piece_name(1, 3, nullptr), nullptr);

    set_piece();
    ASSERT_EQ(s->blob_name(2, const_cast<char*>("@doc")), 4);
    EXPECT_EQ(s->blob_occurrence(1, 0), 0) << "no buffer there";
    EXPECT_TRUE(piece_cleared());
    ASSERT_EQ(s->blob_name(2, const_cast<char*>("@img")), 4);
    // A transfer remembers its own occurrence while another one is current, but the piece is not
    // brought back with it.
    EXPECT_EQ(s->blob_occurrence(1, 0), 2);
    EXPECT_TRUE(piece_cleared()) << "another transfer";

    set_piece();
    dbi_blob_store(dbi_blob_find("@img"), 1);
    EXPECT_TRUE(piece_kept()) << "another occurrence stored";
    dbi_blob_store(dbi_blob_find("@img"), 2);
    EXPECT_TRUE(piece_cleared()) << "the current occurrence stored";
    // Storing clears the piece and leaves the occurrence current, so a new piece can be set at
    // once.
    EXPECT_EQ(s->blob_occurrence(1, 0), 2);

    set_piece();
    // The occurrence is given here as an index from 0: 1 means occurrence 2, the current one.
    dbi_blob_occurrence_free(dbi_blob_find("@img"), 1);
    EXPECT_TRUE(piece_cleared()) << "the current occurrence freed";
    dbi_blob_free(dbi_blob_find("@img"));
    // Freeing the current transfer leaves none current, and the slot answers as it did at the
    // start.
    EXPECT_EQ(dbi_blob_current(), nullptr);
    EXPECT_EQ(s->blob_event(1), -1);
}

// ---- The multi-line-text filter ------------------------------------------------------

class MltFilterTest : public BlobTest {
protected:
    // The order matters: the screen must exist before the filter is tied to its field, and the
    // engine's own transfer function must be off before start(), so that events reach the filter.
    void SetUp() override {
        BlobTest::SetUp();
        ScreenBuilder b("notes", 12, 40);
        // Four lines of 10 characters are the room the filter can write to.
        b.field("notes", 1, 1, 10).array(4).wordwrap(10);
        b.field("plain", 8, 1, 10);
        stack_.push(b.build());
        // The filter is the transfer function, not the engine's.
        rec.blob_transfer_set = false;
        start();
        ASSERT_NE(dbi_engine_current(), nullptr);
        ASSERT_EQ(dbi_engine_current()->blob_size, 8);
        // Ties the field notes to the item @one by declaring a FUNCTION transfer with the filter.
        ASSERT_EQ(dm_blob_set_mlt("notes", "@one"), 0);
        // The events in the tests go to the current transfer, so @one is made current with its
        // single occurrence buffered.
        rec.blob_run({RecBlobRequest::name("@one"), RecBlobRequest::buffer(1), RecBlobRequest::occurrence(1)});
    }
    void TearDown() override {
        // Freeing a transfer sends it closing events, so the interface is reset while the field is
        // still on a screen. The base class resets once more, which finds nothing left.
        dbi_reset_all();
        stack_.pop();
        BlobTest::TearDown();
    }
    static int event(int e) { return dbi_driver_services()->blob_event(e); }
    ost_test::StackedScreens stack_;
};

TEST_F(MltFilterTest, ReadsTheTextInPiecesAndWritesItBack) {
    ASSERT_EQ(sm_n_ww_write("notes", "abcdefghij", 0), 10);
    // The transfer knows the filter by name, so it has to be found among the prototyped functions.
    EXPECT_EQ(ufn_lookup(IK_PROTO_FUNCS, "dm_blob_mlt_filter")->function, ufn_from(dm_blob_mlt_filter));
    // The answer is -5 while the field holds text, and -4 further down once it has been cleared.
    EXPECT_EQ(event(DBI_BLOB_EV_IS_EMPTY), -5);
    EXPECT_EQ(event(DBI_BLOB_EV_READ_BEGIN), 0);
    std::vector<std::string> pieces;
    std::vector<int> results;
    for (int k = 0; k < 3; ++k) {
        // The piece buffer is set anew before each read, and its size decides the piece: 10
        // characters in fours give 4, 4 and 2.
        rec.blob_run({RecBlobRequest::piece_buffer(4)});
        results.push_back(event(DBI_BLOB_EV_READ_PIECE));
        pieces.push_back(rec.blob_piece());
    }
    EXPECT_EQ(pieces, (std::vector<std::string>{"abcd", "efgh", "ij"}));
    // The result 0 means that more follows; -3 marks the last piece.
    EXPECT_EQ(results, (std::vector<int>{0, 0, -3}));
    EXPECT_EQ(event(DBI_BLOB_EV_READ_END), 0);

    EXPECT_EQ(event(DBI_BLOB_EV_WRITE_BEGIN), 0);
    // Beginning to write clears the field, so the old text cannot mix with the new.
    EXPECT_EQ(sm_n_ww_length("notes"), 0);
    EXPECT_EQ(event(DBI_BLOB_EV_IS_EMPTY), -4);
    for (const std::string& piece : pieces) {
        // Pieces are appended in the order sent, which is what rebuilds the text.
        rec.blob_run({RecBlobRequest::piece(piece)});
        EXPECT_EQ(event(DBI_BLOB_EV_WRITE_PIECE), 0);
    }
    char text[32] = "";
    EXPECT_EQ(sm_n_ww_read("notes", text, sizeof text, 0), 10);
    EXPECT_STREQ(text, "abcdefghij");
    // The event's result only tells that it worked; the length itself is left in the length slot.
    EXPECT_EQ(event(DBI_BLOB_EV_LENGTH), 0);
    EXPECT_EQ(dbi_driver_services()->blob_length(1, 0), 10);
}

TEST_F(MltFilterTest, AFullLastPieceIsReadWhole) {
    ASSERT_EQ(sm_n_ww_write("notes", "abcdefgh", 0), 8);
    EXPECT_EQ(event(DBI_BLOB_EV_READ_BEGIN), 0);
    std::vector<int> results;
    std::string text;
    for (int k = 0; k < 2; ++k) {
        rec.blob_run({RecBlobRequest::piece_buffer(4)});
        results.push_back(event(DBI_BLOB_EV_READ_PIECE));
        text += rec.blob_piece();
    }
    // The text is twice the buffer's size, so the second piece is full and also the last. It must
    // say -3 at once, without a further read that brings nothing.
    EXPECT_EQ(results, (std::vector<int>{0, -3}));
    EXPECT_EQ(text, "abcdefgh");
    EXPECT_EQ(event(DBI_BLOB_EV_READ_END), 0);
}

TEST_F(MltFilterTest, RefusesOtherModesAndEvents) {
    // Events run from 1 to 14, so 0 and 15 are just outside; they get -2, unlike the -1 of a known
    // event that fails.
    EXPECT_EQ(event(0), -2);
    EXPECT_EQ(event(15), -2);
    EXPECT_EQ(event(3), 0);
    // The filter works on the current transfer, so a direct call does the same as one through the
    // service slot.
    EXPECT_EQ(dm_blob_mlt_filter(DBI_BLOB_EV_READ_BEGIN), 0);
    // FILES needs a transfer function, which the fixture had switched off.
    rec.blob_transfer_set = true;
    ASSERT_EQ(dm_dbms("BLOB @img FILES img"), 0);
    ASSERT_EQ(dbi_driver_services()->blob_name(2, const_cast<char*>("@img")), 4);
    // The current transfer is now in another mode, and the filter refuses each event for it.
    for (int e = 1; e <= 14; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(dm_blob_mlt_filter(e), -1);
    }
}

// The filter's failures and its clearing events: a piece read without a
// buffer, a read that ended short, a piece too long for the field, a transfer
// naming no field; events 4 and 9
// clear the field, event 12 frees the field name.
TEST_F(MltFilterTest, ClearsOnItsEventsAndFailsWithoutItsParts) {
    ASSERT_EQ(sm_n_ww_write("notes", "abcdefghij", 0), 10);
    EXPECT_EQ(event(DBI_BLOB_EV_READ_BEGIN), 0);
    rec.blob_run({RecBlobRequest::piece_buffer(0)});
    EXPECT_EQ(event(DBI_BLOB_EV_READ_PIECE), -1) << "no piece buffer";
    rec.blob_run({RecBlobRequest::piece_buffer(4)});
    EXPECT_EQ(event(DBI_BLOB_EV_READ_PIECE), 0);
    // Four of the ten characters have been read, so ending here is reported as a failure.
    EXPECT_EQ(event(DBI_BLOB_EV_READ_END), -1) << "read short";
    for (int clearing : {static_cast<int>(DBI_BLOB_EV_CLEAR), static_cast<int>(DBI_BLOB_EV_STORE)}) {
        SCOPED_TRACE(clearing);
        ASSERT_EQ(sm_n_ww_write("notes", "abc", 0), 3);
        EXPECT_EQ(event(clearing), 0);
        EXPECT_EQ(sm_n_ww_length("notes"), 0);
    }
    // A piece that does not fit the field is a failure.
    EXPECT_EQ(event(DBI_BLOB_EV_WRITE_BEGIN), 0);
    // 200 characters against four lines of 10.
    rec.blob_run({RecBlobRequest::piece(std::string(200, 'x'))});
    EXPECT_EQ(event(DBI_BLOB_EV_WRITE_PIECE), -1);

    EXPECT_EQ(event(DBI_BLOB_EV_FREE), 0);
    // The field's name is kept as the transfer's piece name, so null here shows that event 12
    // released it.
    EXPECT_EQ(dbi_blob_piece_name(1, -3, nullptr), nullptr);
    // These events need the field, and without its name they have to fail rather than touch a
    // screen.
    for (int e : {1, 2, 4, 5, 6, 8, 9, 14}) EXPECT_EQ(event(e), -1) << "no field named: event " << e;
}

struct SetMltCase {
    const char* what;
    int blob_size;
    const char* mlt;
    const char* field;
    int want;
};

// The two names must differ and neither may be empty. A name with an occurrence gets as far as the
// declaration, which refuses it with its own code, whereas the other failures give a plain -1.
const SetMltCase kSetMltCases[] = {
    {"equal names", 8, "notes", "notes", -1},
    {"an empty name", 8, "", "@doc", -1},
    {"no BLOB support", 0, "notes", "@doc", -1},
    {"a name with an occurrence", 8, "notes", "@doc[1]", DM_BAD_ARGS},
    {"a new declaration", 8, "notes", "@doc", 0},
};

TEST_F(MltFilterTest, SetMltCases) {
    for (const SetMltCase& c : kSetMltCases) {
        SCOPED_TRACE(c.what);
        // The fixture has already declared a transfer and registered the engine; both go, so that
        // blob_size of this row takes effect in start().
        dm_reset(nullptr);
        blob_size = c.blob_size;
        start();
        EXPECT_EQ(dm_blob_set_mlt(c.mlt, c.field), c.want);
        // A refused call leaves no transfer to look at.
        if (c.want != 0) continue;
        // Unlike the BLOB statement, dm_blob_set_mlt leaves the new transfer current.
        BlobTransfer* t = dbi_blob_current();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->mode, DBI_BLOB_FUNCTION);
        EXPECT_STREQ(t->source, "dm_blob_mlt_filter");
        // The field name can be read through -3 although no occurrence has been chosen yet.
        EXPECT_STREQ(dbi_blob_piece_name(1, -3, nullptr), "notes");
    }
}

}  // namespace
}  // namespace dbi_test
