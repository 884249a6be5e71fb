// The interpreter's database hook: how an sql or dbms statement is prepared
// (expansion, the hook's check request and its answers), the statement's own
// request, the database-quoted references, and the statement without a hook.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screens/colonref.h"
#include "screens/scropen.h"
#include "sm_alloc.h"
#include "sm_field.h"
#include "support/screenbuilder.h"
#include "zel/dbhook.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// The text is a copy, because the tests compare it after the hook call has returned, when the
// buffer passed in may be gone.
struct Request {
    int request;
    std::string text;
};

// A recording hook: every request with its text (the found value for the
// colon-value request, which it puts in single quotes); request 4 gets the
// answer the test chooses.
std::vector<Request> g_requests;
// The hook is a plain function without an object, so its record and its answers are globals, which
// SetUp resets before each test.
int g_check_answer = 0;
int g_statement_answer = 0;

// What the pointer refers to depends on the request: a ColonDbiRequest to be filled in for a colon
// value, a C string for the others. A colon value is answered by writing the quoted text into that
// structure, the rest by returning the answer chosen by the test.
int recording_hook(int request, void* pointer) {
    if (request == ZEL_DBI_COLON_VALUE) {
        auto* value = static_cast<ColonDbiRequest*>(pointer);
        // The found value is taken by its length, without relying on a terminator.
        std::string found(value->found, static_cast<size_t>(value->found_length));
        g_requests.push_back({request, found});
        std::string quoted = "'" + found + "'";
        // The buffer has room for the terminator, but the length set below leaves it out: O'Neil
        // has 6 characters, the quoted text 8, the buffer 9. Quotes are added only at the ends,
        // and the inner one stays as it is. The buffer comes from sm_fmalloc and is not freed
        // here; must_free is set along with it.
        value->text = static_cast<char*>(sm_fmalloc(quoted.size() + 1));
        std::memcpy(value->text, quoted.c_str(), quoted.size() + 1);
        value->length = static_cast<int32_t>(quoted.size());
        value->must_free = 1;
        return 0;
    }
    // The pointer must not be null here, since a std::string is built from it.
    g_requests.push_back({request, static_cast<const char*>(pointer)});
    if (request == ZEL_DBI_CHECK) return g_check_answer;
    return g_statement_answer;
}

// Installs the recording hook around each test and owns the prepared statement, whose text is
// freed before the next prepare and at the end.
class DatabaseHook : public ::testing::Test {
protected:
    void SetUp() override {
        stack_.push(ScreenBuilder("db", 24, 80).field("cust", 1, 1, 10).field("city", 2, 1, 10).build());
        ASSERT_EQ(sm_n_putfield("cust", "O'Neil"), 0);
        ASSERT_EQ(sm_n_putfield("city", "Cork"), 0);
        g_requests.clear();
        g_check_answer = ZEL_DBI_CHECK_KEEP;
        g_statement_answer = 0;
        zel_dbi_hook = recording_hook;
    }
    void TearDown() override {
        // The hook is global to the process, so it is taken out again before other tests run.
        zel_dbi_hook = nullptr;
        sm_ffree(prepared_.text);
    }
    // Prepares the statement text as the executor does (colons counted as the
    // compiler counts them, from the last one).
    int prepare(const char* text) {
        // For "where name = :+cust" the loop gives one colon, the last at 13. Each half of a "::"
        // counts by itself, and a text without colons gives 0 and 0.
        int colons = 0;
        int last = 0;
        for (int k = 0; text[k] != '\0'; ++k) {
            if (text[k] == ':') ++colons, last = k;
        }
        // One test may prepare several times with the same object, so the text of the previous
        // round is released first.
        sm_ffree(prepared_.text);
        return zel_db_prepare(&prepared_, text, 0, 0, colons, last);
    }
    // A null text means nothing was replaced, and the caller's statement is used as it stands.
    std::string prepared_text(const char* text) const { return prepared_.text != nullptr ? prepared_.text : text; }
    std::vector<int> requests() const {
        std::vector<int> numbers;
        for (const Request& r : g_requests) numbers.push_back(r.request);
        return numbers;
    }

    StackedScreens stack_;
    // Value-initialised, so that the first release in prepare() gets a null pointer and not an
    // undefined one.
    ZelDbPrepared prepared_{};
};

// Only :+cust goes through the hook for quoting; the plain :city is inserted as Cork without a
// request. That leaves three requests in a fixed order: the colon value, the check of the expanded
// text, then the statement itself.
TEST_F(DatabaseHook, ADbmsStatementReachesTheHookExpanded) {
    const char* text = "select * from c where name = :+cust and city = :city";
    ASSERT_EQ(prepare(text), 0);
    EXPECT_EQ(prepared_.db_expanded, 1);
    EXPECT_EQ(prepared_.status, 0);
    std::string expanded = prepared_text(text);
    EXPECT_EQ(expanded, "select * from c where name = 'O'Neil' and city = Cork");

    int answer = -1;
    // The return code tells whether the statement could be handed over; the hook's own answer
    // comes back separately through the pointer.
    ASSERT_EQ(zel_db_statement(ZEL_DBI_DBMS, expanded.c_str(), &answer), 0);
    EXPECT_EQ(answer, 0);
    ASSERT_EQ(g_requests.size(), 3u);
    EXPECT_EQ(requests(), (std::vector<int>{ZEL_DBI_COLON_VALUE, ZEL_DBI_CHECK, ZEL_DBI_DBMS}));
    EXPECT_EQ(g_requests[0].text, "O'Neil");
    EXPECT_EQ(g_requests[1].text, expanded);
    EXPECT_EQ(g_requests[2].text, expanded);
}

// Any answer other than "keep" makes the preparation expand the text again, seen as a second
// colon-value request, and leaves db_expanded at 0. The text is the same in all cases because the
// same hook quotes both times.
TEST_F(DatabaseHook, TheAnswersToTheCheck) {
    struct Case {
        const char* what;
        int answer;
        int want_status;
        int want_db_expanded;
        std::vector<int> want_requests;
    };
    const std::vector<Case> cases = {
        {"keep the expansion", ZEL_DBI_CHECK_KEEP, 0, 1, {ZEL_DBI_COLON_VALUE, ZEL_DBI_CHECK}},
        {"another engine: expanded again", 0, 0, 0, {ZEL_DBI_COLON_VALUE, ZEL_DBI_CHECK, ZEL_DBI_COLON_VALUE}},
        {"-1 counts as 0", ZEL_DBI_CHECK_ZERO, 0, 0, {ZEL_DBI_COLON_VALUE, ZEL_DBI_CHECK, ZEL_DBI_COLON_VALUE}},
        {"-2 counts as -1", ZEL_DBI_CHECK_MINUS1, -1, 0, {ZEL_DBI_COLON_VALUE, ZEL_DBI_CHECK, ZEL_DBI_COLON_VALUE}},
        {"a status ends the procedure", 53250, 53250, 0, {ZEL_DBI_COLON_VALUE, ZEL_DBI_CHECK, ZEL_DBI_COLON_VALUE}},
    };
    const char* text = "where name = :+cust";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once per test, not per case, so the record is cleared here; otherwise the
        // request lists would grow from case to case.
        g_requests.clear();
        g_check_answer = c.answer;
        // Preparing succeeds even when the hook answers 53250; that number is found in the status
        // field, not in the return code.
        ASSERT_EQ(prepare(text), 0);
        EXPECT_EQ(prepared_.status, c.want_status);
        EXPECT_EQ(prepared_.db_expanded, c.want_db_expanded);
        EXPECT_EQ(prepared_text(text), "where name = 'O'Neil'");
        EXPECT_EQ(requests(), c.want_requests);
    }
}

// The check is made even when there was nothing to expand, and it gets the source text. Although
// the answer is not "keep", no second expansion follows, so one request is recorded.
TEST_F(DatabaseHook, AStatementWithoutColonsIsCheckedAsItStands) {
    const char* text = "commit";
    g_check_answer = ZEL_DBI_CHECK_MINUS1;
    ASSERT_EQ(prepare(text), 0);
    EXPECT_EQ(prepared_.text, nullptr);
    EXPECT_EQ(prepared_.status, -1);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].request, ZEL_DBI_CHECK);
    EXPECT_EQ(g_requests[0].text, "commit");
}

TEST_F(DatabaseHook, TheStatementAnswerComesBack) {
    g_statement_answer = 53250;
    int answer = 0;
    ASSERT_EQ(zel_db_statement(ZEL_DBI_SQL, "select 1", &answer), 0);
    EXPECT_EQ(answer, 53250);
    ASSERT_EQ(g_requests.size(), 1u);
    EXPECT_EQ(g_requests[0].request, ZEL_DBI_SQL);
    EXPECT_EQ(g_requests[0].text, "select 1");
}

TEST_F(DatabaseHook, WithoutAHookTheStatementFails) {
    // Removed before the preparation, so neither the check nor the statement can reach the
    // recorder. Plain references still expand, and only running the statement fails.
    zel_dbi_hook = nullptr;
    const char* text = "select * from c where name = :cust";
    ASSERT_EQ(prepare(text), 0);
    EXPECT_EQ(prepared_text(text), "select * from c where name = O'Neil");
    EXPECT_EQ(prepared_.status, 0);
    int answer = -1;
    EXPECT_EQ(zel_db_statement(ZEL_DBI_DBMS, prepared_text(text).c_str(), &answer), ZEL_DBI_E_NOT_INSTALLED);
    EXPECT_EQ(zel_db_statement(ZEL_DBI_SQL, "select 1", &answer), ZEL_DBI_E_NOT_INSTALLED);
    EXPECT_EQ(zel_dbi_request(ZEL_DBI_SHUTDOWN, nullptr, -1), -1);
    EXPECT_TRUE(g_requests.empty());
}

TEST_F(DatabaseHook, AnExpansionErrorIsReportedWithItsPosition) {
    ASSERT_EQ(prepare("select :nosuch"), COLON_E_REFERENCE);
    EXPECT_EQ(prepared_.text, nullptr);
    // "select " is 7 characters long, so the colon is at offset 7. The expansion fails before the
    // check request, which is why no request is recorded.
    EXPECT_EQ(prepared_.error_position, 7);
    EXPECT_TRUE(g_requests.empty());
}

// The initialisation file's name: the application manager's answer when it
// gives one, else the default; a name set from outside is kept as it is.
TEST(DatabaseStubServices, TheInitialisationFileName) {
    // Static storage lets the lambda below use the array without a capture, and keeps it valid
    // after the lambda has returned its address.
    static char managed[] = "managed.ini";
    auto& app_manager = scr_window_hooks().app_manager;
    // The application manager hook is shared by the whole process, so it is put back at the end.
    auto saved = app_manager;
    app_manager = [](int request, int, void* data) {
        if (request != 1) return -1;
        *static_cast<const char**>(data) = managed;
        return 0;
    };
    dbi_set_ini_name(nullptr);
    EXPECT_STREQ(dbi_ini_name(), "managed.ini");

    // With the manager declining, setting a null name leads to the default instead of the managed
    // name seen before.
    app_manager = [](int, int, void*) { return -1; };
    dbi_set_ini_name(nullptr);
    EXPECT_STREQ(dbi_ini_name(), "ostr5w32.ini");

    static const char outside[] = "from-command-line.ini";
    dbi_set_ini_name(outside);
    // This compares addresses, not characters: the pointer passed in is kept without a copy, so
    // the caller's string must outlive its use. That is why it is static.
    EXPECT_EQ(dbi_ini_name(), outside);
    // The hook is restored before the name is reset, so that the name no longer depends on the
    // test's lambda or its string.
    app_manager = saved;
    dbi_set_ini_name(nullptr);
}

}  // namespace
