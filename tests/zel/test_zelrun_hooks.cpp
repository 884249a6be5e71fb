// Statements that reach other layers through hooks: middleware and
// transaction-monitor statements, the database hook, the report writer,
// application-hook statements, operating-system commands with their quoting;
// and the string, message and return-code statements.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/oshooks.h"
#include "platform/tty.h"
#include "platform/tty_protocol.h"
#include "props/appprops.h"
#include "screens/msgline.h"
#include "sm_install.h"
#include "sm_rw.h"
#include "test_zelrun_support.h"
#include "zel/dbhook.h"
#include "zel/ufncall.h"
#include "zel/zelstmt.h"

using namespace zel_run_test;

namespace {

struct Recorded {
    int code;
    std::string text;
};
std::vector<Recorded> recorded;
int hook_answer = 0;

int recording_middleware(int code, void* text) {
    recorded.push_back({code, text != nullptr ? static_cast<const char*>(text) : "(null)"});
    return hook_answer;
}
int recording_run_device(int operation, int, void* data) {
    if (operation == 10) recorded.push_back({operation, static_cast<const char*>(data)});
    return hook_answer;
}
int recording_database(int request, void* text) {
    if (request == ZEL_DBI_DBMS || request == ZEL_DBI_SQL) {
        recorded.push_back({request, static_cast<const char*>(text)});
        return hook_answer;
    }
    return 0;
}
int recording_app(int operation, int, void* text) {
    recorded.push_back({operation, text != nullptr ? static_cast<const char*>(text) : "(null)"});
    return hook_answer;
}
int recording_report(int event, int which, void* text) {
    recorded.push_back({event * 10 + which, static_cast<const char*>(text)});
    return hook_answer;
}

class ZelHooks : public ZelRun {
protected:
    void SetUp() override {
        ZelRun::SetUp();
        recorded.clear();
        hook_answer = 0;
    }
    void TearDown() override {
        zel_dbi_hook = nullptr;
        ZelRun::TearDown();
    }
};

TEST_F(ZelHooks, MiddlewareStatementsWithoutAHookGiveTheirError) {
    const char* statements[] = {
        "tpi call x",       "broadcast b",        "service_call s",  "client_init", "client_exit",
        "notify n",         "post p",             "subscribe s",     "enqueue q",   "dequeue q",
        "xa_begin",         "xa_commit",          "xa_end",          "xa_rollback", "wait w",
        "service_return r", "receive_args a",     "return_args a",   "raise_exception e",
        "receive ARGS a",   "receive message m", "log 'x'",
    };
    for (const char* statement : statements) {
        SCOPED_TRACE(statement);
        zel_test::manager_reset();
        publish(std::string("proc p\n  ") + statement + "\n  return 7\n", "m");
        std::string shown;
        EXPECT_EQ(call_capturing("p", &shown), -1);
        EXPECT_EQ(count_of(shown, "No handler is installed for the statement"), 1) << shown;
    }
}

TEST_F(ZelHooks, MiddlewareHookGetsTheCodeAndTextAndItsAnswerEndsTheProcedure) {
    os_hooks.middleware = recording_middleware;
    publish("proc p\n"
            "  vars rc\n"
            "  retvar rc\n"
            "  tpi call one\n"
            "  xa_begin\n"
            "  broadcast news :rc\n"
            "  return 7\n"
            "proc stops\n"
            "  service_call svc\n"
            "  return 7\n",
            "m");
    EXPECT_EQ(sm_zelcall("p"), 7);
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].code, 100);
    EXPECT_EQ(recorded[0].text, "call one");
    EXPECT_EQ(recorded[1].code, 70);
    EXPECT_EQ(recorded[1].text, "");
    EXPECT_EQ(recorded[2].code, 50);
    EXPECT_EQ(recorded[2].text, "news 0");
    hook_answer = 12;
    std::string shown;
    EXPECT_EQ(call_capturing("stops", &shown), 12);
    EXPECT_EQ(shown, "");
}

TEST_F(ZelHooks, ApplicationHookStatements) {
    app_hook = recording_app;
    hook_answer = 1;
    publish("proc p\n"
            "  receive_args ARGUMENTS a, b\n"
            "  return_args x\n"
            "  raise_exception boom\n"
            "  return 7\n",
            "m");
    sm_zelcall("p");
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].code, 1);
    EXPECT_EQ(recorded[0].text, "a, b");
    EXPECT_EQ(recorded[1].code, 2);
    EXPECT_EQ(recorded[2].code, 22);
    EXPECT_EQ(recorded[2].text, "boom");
}

// log evaluates its text for the application hook when no middleware hook is
// installed, or when the application hook takes log texts (its answer 1 to
// the question without text); otherwise the middleware hook gets the text.
TEST_F(ZelHooks, LogGoesToTheApplicationHookOrTheMiddleware) {
    app_hook = recording_app;
    hook_answer = 0;
    publish("proc p\n"
            "  vars x(3) = 'b'\n"
            "  log \"a\" ## x\n",
            "m");
    EXPECT_EQ(sm_zelcall("p"), 0);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].code, 23);
    EXPECT_EQ(recorded[0].text, "ab");

    os_hooks.middleware = recording_middleware;
    recorded.clear();
    EXPECT_EQ(sm_zelcall("p"), 0);
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].code, 23);
    EXPECT_EQ(recorded[0].text, "(null)");
    EXPECT_EQ(recorded[1].code, 66);
    EXPECT_EQ(recorded[1].text, "\"a\" ## x");

    hook_answer = 1;
    recorded.clear();
    EXPECT_EQ(sm_zelcall("p"), 0);
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].text, "(null)");
    EXPECT_EQ(recorded[1].code, 23);
    EXPECT_EQ(recorded[1].text, "ab");
}

TEST_F(ZelHooks, DatabaseStatementsGoThroughTheHook) {
    zel_dbi_hook = recording_database;
    publish("proc p\n"
            "  vars rc, name(20) = 'obrien'\n"
            "  retvar rc\n"
            "  dbms select 1;\n"
            "  sql select \\/* a comment */ :name\n"
            "  return rc + 7\n",
            "m");
    EXPECT_EQ(sm_zelcall("p"), 7);
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].code, ZEL_DBI_DBMS);
    EXPECT_EQ(recorded[0].text, "select 1;");
    EXPECT_EQ(recorded[1].code, ZEL_DBI_SQL);
    EXPECT_EQ(recorded[1].text.find("select /* a comment */ "), 0u) << recorded[1].text;
    hook_answer = 33;
    std::string shown;
    EXPECT_EQ(call_capturing("p", &shown), 33);
    EXPECT_EQ(shown, "");
}

TEST_F(ZelHooks, ReportStatementsGoToTheReportWriter) {
    rw_event_hook = recording_report;
    hook_answer = 5;
    publish("proc p\n"
            "  vars rc\n"
            "  retvar rc\n"
            "  rwrun sales.rpt\n"
            "  runreport other\n"
            "  return rc\n",
            "m");
    EXPECT_EQ(sm_zelcall("p"), 5);
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].code, 420);
    EXPECT_EQ(recorded[0].text, "sales.rpt");
    EXPECT_EQ(recorded[1].code, 421);
}

TEST_F(ZelHooks, CommandValuesAreQuotedAsShellWords) {
    os_hooks.device = recording_run_device;
    hook_answer = 3;
    publish("proc p\n"
            "  vars rc, file(60), cmd(60)\n"
            "  file = \"a b; rm -rf x\"\n"
            "  cmd = \"ls -l | wc\"\n"
            "  retvar rc\n"
            "  system cat :file\n"
            "  shell :cmd\n"
            "  return rc\n",
            "m");
    EXPECT_EQ(sm_zelcall("p"), 3);
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].text, "cat 'a b; rm -rf x'");
    EXPECT_EQ(recorded[1].text, "ls -l | wc");
}

// A device that runs no command and answers every key at once; it notes
// whether a key was asked for.
bool key_asked = false;
int waiting_device(int operation, int, void*) {
    if (operation == TIO_READ_KEY) key_asked = true;
    return 0;
}

// shell waits for a key after its command, system does not; in a web host
// nobody can press one, so shell does not wait there either.
TEST_F(ZelHooks, ShellWaitsForAKeyOutsideAWebHost) {
    os_hooks.device = waiting_device;
    publish("proc waits\n  shell true\nproc runs\n  system true\n", "m");
    struct Case {
        const char* procedure;
        int in_web;
        bool asked;
    } cases[] = {{"waits", 0, true}, {"runs", 0, false}, {"waits", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.procedure) + " in_web " + std::to_string(c.in_web));
        pr_app_web_flag(c.in_web);
        key_asked = false;
        EXPECT_EQ(sm_zelcall(c.procedure), 0);
        EXPECT_EQ(key_asked, c.asked);
    }
    pr_app_web_flag(0);
}

TEST_F(ZelHooks, SystemRunsTheCommandItNames) {
    os_hooks.device = tty_hook;
    const std::string made = dir.file("made by zel");
    const std::string out = dir.file("out.txt");
    publish("proc p\n"
            "  vars rc, name(200), cmd(200)\n"
            "  name = \"" + made + "\"\n"
            "  cmd = \"echo hi > " + out + "\"\n"
            "  retvar rc\n"
            "  system touch :name\n"
            "  system :cmd\n"
            "  system exit 4\n"
            "  return rc\n",
            "m");
    EXPECT_EQ(sm_zelcall("p"), 4);
    EXPECT_TRUE(std::ifstream(made).good());
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "hi\n");
}

// A value put into a command reaches the program exactly as it is, wherever it
// stands in the command: outside quotes, inside the command's own single or
// double quotes, or inside a command substitution; nothing in the value is read
// as shell syntax.
TEST_F(ZelHooks, CommandValuesArriveExactlyWhereverTheyStand) {
    os_hooks.device = tty_hook;
    ost_test::StackedScreens stack;
    stack.push(ost_test::ScreenBuilder("cmd", 24, 80).field("v", 1, 1, 40).build());
    const std::string out = dir.file("out.txt");
    struct Place {
        const char* what;
        const char* command;  // the value printed between "<" and ">"
    };
    const Place places[] = {
        {"outside quotes", "printf '<%s>' x:v"},
        {"in single quotes", "printf '<%s>' 'x:v'"},
        {"in double quotes", "printf '<%s>' \"x:v\""},
        {"in $( ) in double quotes", "printf '<%s>' \"$(printf '%s' \"x:v\")\""},
        {"in backquotes", "printf '<%s>' \"`printf '%s' 'x:v'`\""},
        {"after a $ in double quotes", "printf '<%s>' \"$:v\""},
        {"after a $ outside quotes", "printf '<%s>' $:v"},
    };
    const char* values[] = {
        "two  words", "it's", "say \"hi\"", "$HOME", "`echo no`", "$(echo no)", "a\\b", "a\\\\b",
        "end\\", "semi; echo no", "*", "{x}", "'' \"\"",
    };
    std::string module;
    for (size_t k = 0; k < std::size(places); ++k)
        module += "proc p" + std::to_string(k) + "\n  system " + places[k].command + " > " + out + "\n";
    publish(module, "m");
    for (size_t k = 0; k < std::size(places); ++k) {
        const Place& place = places[k];
        for (const char* value : values) {
            SCOPED_TRACE(std::string(place.what) + ": " + value);
            ASSERT_EQ(sm_n_putfield("v", value), 0);
            std::remove(out.c_str());
            EXPECT_EQ(sm_zelcall(("p" + std::to_string(k)).c_str()), 0);
            std::ifstream in(out);
            std::stringstream text;
            text << in.rdbuf();
            const bool dollar = std::strstr(place.command, "$:v") != nullptr;
            EXPECT_EQ(text.str(), std::string("<") + (dollar ? "$" : "x") + value + ">");
        }
    }
}

TEST_F(ZelHooks, CatAndLength) {
    publish("string proc p\n"
            "  vars s(20), n\n"
            "  s = 'abc'\n"
            "  cat s 'de' 12\n"
            "  cat s(2, 2) 'XYZ'\n"
            "  length n s 'four'\n"
            "  cat s(12) :n\n"
            "  return s\n",
            "m");
    EXPECT_EQ(szel("p"), "aXYde12    11");
}

TEST_F(ZelHooks, MessagesAndQueries) {
    // Without a display a question is answered yes.
    publish("string proc p\n"
            "  vars answer(3), other(3)\n"
            "  msg emsg \"shown \" ## (1 + 1)\n"
            "  msg d_msg \"status\"\n"
            "  msg query \"Go on?\" answer\n"
            "  msg query \"Again?\" ! other\n"
            "  return answer ## other\n"
            "proc goes_on\n"
            "  msg query \"Go on?\"\n"
            "  return 5\n"
            "proc stops\n"
            "  msg query \"Stop here?\" !\n"
            "  return 5\n",
            "m");
    testing::internal::CaptureStderr();
    EXPECT_EQ(szel("p"), "yn");
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("shown 2"), std::string::npos) << shown;
    // A no without a target ends the procedure.
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_zelcall("goes_on"), 5);
    EXPECT_EQ(sm_zelcall("stops"), 0);
    testing::internal::GetCapturedStderr();
}

// msg setbkstat keeps the attribute that the background status text has.
TEST_F(ZelHooks, BackgroundStatusKeepsItsAttribute) {
    sm_setbkstat("from C", 0x0417);
    publish("proc p\n"
            "  msg setbkstat \"from Zel\"\n",
            "m");
    EXPECT_EQ(sm_zelcall("p"), 0);
    int attr = 0;
    EXPECT_STREQ(msgl_background(&attr), "from Zel");
    EXPECT_EQ(attr, 0x0417);
    msgl_reset();
}

// A message statement's text is the whole expression: operators and values
// after a blank belong to it.
TEST_F(ZelHooks, MessageTextIsTheWholeExpression) {
    struct Case {
        const char* statement;
        const char* shown;
    } cases[] = {
        {"msg setbkstat \"a\" ## x", "ab"},
        {"msg setbkstat \"a\"##x", "ab"},
        {"msg setbkstat \"n=\" ## (n + 1)", "n=6"},
        {"msg setbkstat \"n=\" :n", "n=5"},
        {"msg setbkstat \"plain text\"", "plain text"},
    };
    std::string source;
    for (size_t i = 0; i < std::size(cases); ++i)
        source += "proc p" + std::to_string(i) + "\n  vars x(3), n\n  x = 'b'\n  n = 5\n  " + cases[i].statement + "\n";
    publish(source, "m");
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(sm_zelcall(("p" + std::to_string(i)).c_str()), 0) << cases[i].statement;
        int attr = 0;
        EXPECT_STREQ(msgl_background(&attr), cases[i].shown) << cases[i].statement;
        msgl_reset();
    }
}

int field_function_calls = 0;
std::string field_function_contents;
int field_function(int field, char* contents, int occurrence, int flags) {
    ++field_function_calls;
    field_function_contents = contents;
    return field * 1000 + occurrence * 10 + flags;
}

// The errors of the statements: each ends its procedure with -1 and one
// report of its message.
TEST_F(ZelHooks, StatementErrorsAreReported) {
    struct Case {
        std::string statement;
        const char* message;
    } cases[] = {
        {"call " + std::string(2049, 'c'), "Arguments too long or too many"},
        {"zel " + std::string(2049, 'z'), "Arguments too long or too many"},
        {"sql select 1", "The database interface is not installed"},
        {"dbms close all", "The database interface is not installed"},
        {"rwrun sales.rpt", "The report writer is not installed"},
        {"raise_exception boom", "No handler is installed for the statement"},
        {"receive_args ARGS a", "No handler is installed for the statement"},
        {"client_init", "No handler is installed for the statement"},
        {"retvar n extra", "Unexpected text at the end"},
        {"retvar 'x'", "Bad field or variable reference"},
        {"msg emsg \"a\" )", "Unexpected text at the end"},
    };
    std::string source;
    for (size_t i = 0; i < std::size(cases); ++i)
        source += "proc p" + std::to_string(i) + "\n  vars n\n  " + cases[i].statement + "\n  return 5\n";
    publish(source, "m");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].statement.substr(0, 40));
        std::string shown;
        EXPECT_EQ(call_capturing("p" + std::to_string(i), &shown), -1);
        EXPECT_EQ(count_of(shown, cases[i].message), 1) << shown.substr(0, 200);
    }
}

TEST_F(ZelHooks, AtchCallsAFieldFunctionWithTheRest) {
    InstalledFunction entry{"ffun", ufn_from(field_function), 0, 0, 0, 0};
    int count = 1;
    sm_install(IK_FIELD_FUNCS, &entry, &count);
    publish("proc p\n"
            "  vars rc\n"
            "  retvar rc\n"
            "  atch ffun some text\n"
            "  return rc\n",
            "m");
    EXPECT_EQ(sm_zelcall("p"), 4);
    EXPECT_EQ(field_function_calls, 1);
    EXPECT_EQ(field_function_contents, "some text");
    count = 0;
    sm_install(IK_FIELD_FUNCS, nullptr, &count);
}

// Which hook a receiving or answering statement reaches, in which order, and
// what its answers do to the procedure (which returns 7 when it runs on).
std::vector<std::string> g_reached;
int g_app_answer = 0;
int g_middleware_answer = 0;
int app_first(int operation, int, void*) {
    g_reached.push_back("app " + std::to_string(operation));
    return g_app_answer;
}
int middleware_after(int code, void*) {
    g_reached.push_back("middleware " + std::to_string(code));
    return g_middleware_answer;
}

TEST_F(ZelHooks, ReceivingStatementsAskTheApplicationHookFirst) {
    struct Case {
        const char* statement;
        int app_answer;  // -100: no application hook
        int middleware_answer;
        std::vector<std::string> reached;
        int result;
    } cases[] = {
        {"receive args a", 1, 0, {"app 1"}, 7},
        {"receive Arguments a", 0, 0, {"app 1", "middleware 47"}, 7},
        {"receive args a", 0, 3, {"app 1", "middleware 47"}, 3},
        {"receive args a", -100, 0, {"middleware 47"}, 7},
        {"receive msgs a", 1, 0, {"middleware 47"}, 7},
        {"receive Message a", 1, 0, {"middleware 47"}, 7},
        {"service_return r", 1, 0, {"app 2"}, 7},
        {"service_return r", 0, 0, {"app 2", "middleware 56"}, 7},
        {"raise_exception e", 1, 0, {"app 22"}, 0},
    };
    os_hooks.middleware = middleware_after;
    std::string source;
    for (size_t i = 0; i < std::size(cases); ++i)
        source += "proc p" + std::to_string(i) + "\n  " + cases[i].statement + "\n  return 7\n";
    publish(source, "m");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.statement) + " app " + std::to_string(c.app_answer));
        app_hook = c.app_answer == -100 ? nullptr : app_first;
        g_app_answer = c.app_answer;
        g_middleware_answer = c.middleware_answer;
        g_reached.clear();
        std::string shown;
        EXPECT_EQ(call_capturing("p" + std::to_string(i), &shown), c.result);
        EXPECT_EQ(g_reached, c.reached);
        EXPECT_EQ(shown, "");
    }
}

// In a procedure that runs as a field function, atch passes the call's field,
// occurrence and reason flags on; without a rest of its own the called
// function gets the contents the procedure was given.
TEST_F(ZelHooks, AtchInAFieldFunctionPassesItsCallOn) {
    InstalledFunction entry{"ffun", ufn_from(field_function), 0, 0, 0, 0};
    int count = 1;
    sm_install(IK_FIELD_FUNCS, &entry, &count);
    publish("proc bare\n"
            "  vars rc\n"
            "  retvar rc\n"
            "  atch ffun\n"
            "  return rc\n"
            "proc with_rest\n"
            "  vars rc\n"
            "  retvar rc\n"
            "  atch ffun own words\n"
            "  return rc\n",
            "m");
    struct Case {
        const char* procedure;
        const char* contents;
    } cases[] = {{"bare", "given"}, {"with_rest", "own words"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        char contents[] = "given";
        const UfnWord words[] = {3, reinterpret_cast<UfnWord>(contents), 2, 0x40};
        field_function_calls = 0;
        EXPECT_EQ(ufn_call(IK_FIELD_FUNCS, ufn_lookup(IK_FIELD_FUNCS, c.procedure), 0, words), 3000 + 20 + 0x40);
        EXPECT_EQ(field_function_calls, 1);
        EXPECT_EQ(field_function_contents, c.contents);
    }
    count = 0;
    sm_install(IK_FIELD_FUNCS, nullptr, &count);
}

int doubled(int value) { return value * 2; }

TEST_F(ZelHooks, CallOfANameWithABracketIsAnExpression) {
    InstalledFunction entry{"twice(i)", ufn_from(doubled), 0, 0, 0, 0};
    int count = 1;
    sm_install(IK_PROTO_FUNCS, &entry, &count);
    publish("proc p\n"
            "  vars a, b, c\n"
            "  retvar a\n"
            "  call twice(1 + 2)\n"
            "  retvar b\n"
            "  call twice 1 + 2\n"
            "  retvar c\n"
            "  call sub_proc 4\n"
            "  return a * 10000 + b * 100 + c\n"
            "proc sub_proc\n"
            "  parms n\n"
            "  return n + 1\n",
            "m");
    // The bracket evaluates its argument; the control-function call reads
    // words from its text; a name no list holds is a procedure.
    EXPECT_EQ(sm_zelcall("p"), 60205);
    count = 0;
    sm_install(IK_PROTO_FUNCS, nullptr, &count);
}

}  // namespace
