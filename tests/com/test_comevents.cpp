// COM events against the test server's event class: handlers and their call
// texts, freezing, receiving and returning arguments from Zel procedures
// and control functions, nesting, and the lifetime of connections and of
// objects passed in events.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "com/comfixture.h"
#include "com/comreg.h"
#include "foundation/funclist.h"
#include "integration/comclient.h"
#include "integration/comevents.h"
#include "integration/component.h"
#include "props/corevocab.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_prop.h"
#include "sm_window.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"
#include "zel/test_zelrun_support.h"


namespace {

// What the control-function handler saw: its call text, and the server's
// calls so far at that moment. It then runs the test's steps.
struct HandlerRun {
    std::string text;
    std::string calls_before;
};
std::vector<HandlerRun> g_runs;
std::function<void()> g_inside;

int control_handler(const char* text) {
    g_runs.push_back({text ? text : "", comserver_calls()});
    if (g_inside) g_inside();
    return 0;
}

int events_server_kind_two(int operation, PropRequest*) { return operation == 24 ? 2 : 0; }

class ComEvents : public com_test::ComRuntime {
protected:
    void SetUp() override {
        ComRuntime::SetUp();
        com_error_quiet_set(1);
        g_runs.clear();
        g_inside = nullptr;
        InstalledFunction handler[] = {{"onevt", ifunc_of(control_handler), 0, 0, 0, 0}};
        int count = 1;
        sm_install(IK_CONTROL_FUNCS, handler, &count);
    }
    void TearDown() override {
        g_inside = nullptr;
        if (screen_open_) sm_close_window();
        ComRuntime::TearDown();
    }

    // A screen with fields f1, f2 and an array of five occurrences.
    void open_fields() {
        ost_test::ScreenBuilder b("evfields", 10, 80);
        b.field("f1", 1, 1, 20).field("f2", 2, 1, 20).field("arr", 3, 1, 10).array(5);
        const std::string path = b.write(dir, "evfields.scr");
        ASSERT_EQ(sm_r_window(path.c_str(), 1, 1), 0);
        screen_open_ = true;
    }
    static int events_object() { return sm_com_obj_create("OstTest.Events"); }

    bool screen_open_ = false;
};

TEST_F(ComEvents, HandlerCallTextAndFreezing) {
    const int id = events_object();
    ASSERT_GT(id, 0);
    EXPECT_STREQ(comserver_calls(), "Advise\n");
    ASSERT_EQ(sm_com_set_handler(id, "GREET", "onevt"), 0);
    EXPECT_EQ(comserver_events_raise(0, "Greet"), S_OK);
    ASSERT_EQ(g_runs.size(), 1u);
    // The control function sees its text after colon expansion, which takes
    // the backslash before the colon of a\:b.
    EXPECT_EQ(g_runs[0].text, "onevt `Hello` `a:b`");
    EXPECT_EQ(g_runs[0].calls_before, "Advise\nFreezeEvents(1)\n");
    EXPECT_STREQ(comserver_calls(), "Advise\nFreezeEvents(1)\nFreezeEvents(0)\nraise Greet -> 0\n");
    // An event without a handler runs nothing and freezes nothing.
    comserver_reset();
    EXPECT_EQ(comserver_events_raise(0, "Quiet"), S_OK);
    EXPECT_EQ(comserver_events_raise(0, "NoSuchEvent"), S_OK);
    EXPECT_EQ(g_runs.size(), 1u);
    EXPECT_STREQ(comserver_calls(), "raise Quiet -> 0\nraise NoSuchEvent -> 0\n");
    // A removed handler runs no more.
    ASSERT_EQ(sm_com_set_handler(id, "Greet", nullptr), 0);
    EXPECT_EQ(comserver_events_raise(0, "Greet"), S_OK);
    EXPECT_EQ(g_runs.size(), 1u);
    sm_com_delete_id(id);
    EXPECT_NE(std::string(comserver_calls()).find("Unadvise\n"), std::string::npos);
}

TEST_F(ComEvents, TheZelHandlerGetsTheQuotedArguments) {
    publish(
        "vars first, second\n"
        "proc on_greet\n"
        "  parms a, b\n"
        "  first = a\n"
        "  second = b\n"
        "  return 0\n"
        "string proc got\n"
        "  return first ## \"|\" ## second\n");
    const int id = events_object();
    ASSERT_EQ(sm_com_set_handler(id, "Greet", "on_greet"), 0);
    EXPECT_EQ(comserver_events_raise(0, "Greet"), S_OK);
    EXPECT_EQ(szel("got"), "Hello|a:b");
    sm_com_delete_id(id);
}

TEST_F(ComEvents, SettingHandlersThatCannotBeSet) {
    const int id = events_object();
    const int calc = sm_com_obj_create("OstTest.Calc");
    ASSERT_GT(calc, 0);
    EXPECT_EQ(sm_com_set_handler(id, "NoSuchEvent", "onevt"), -1);
    EXPECT_EQ(sm_com_result(), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(sm_com_set_handler(calc, "Greet", "onevt"), -1);
    EXPECT_EQ(sm_com_result(), E_NOINTERFACE);
    sm_com_delete_id(calc);
    sm_com_delete_id(id);
    com_shutdown();
    EXPECT_EQ(sm_com_set_handler(id, "Greet", "onevt"), -1);
    EXPECT_EQ(sm_com_result(), -1);
}

TEST_F(ComEvents, ZelHandlerReceivesAndReturnsArguments) {
    open_fields();
    publish(
        "vars n\n"
        "proc on_greet\n"
        "  receive_args f1, f2\n"
        "  return 0\n"
        "proc on_count\n"
        "  receive_args n\n"
        "  n = n + 10\n"
        "  return_args n\n"
        "  return 0\n"
        "proc on_list\n"
        "  receive_args arr\n"
        "  arr[3] = \"z\"\n"
        "  return_args arr\n"
        "  return 0\n");
    const int id = events_object();
    ASSERT_EQ(sm_com_set_handler(id, "Greet", "on_greet"), 0);
    ASSERT_EQ(sm_com_set_handler(id, "Count", "on_count"), 0);
    ASSERT_EQ(sm_com_set_handler(id, "List", "on_list"), 0);
    EXPECT_EQ(comserver_events_raise(0, "Greet"), S_OK);
    EXPECT_STREQ(sm_n_fptr("f1"), "Hello");
    EXPECT_STREQ(sm_n_fptr("f2"), "a:b");
    EXPECT_EQ(comserver_events_raise(0, "Count"), S_OK);
    EXPECT_STREQ(comserver_record(), "n=15");
    // The array grows by the occurrence the handler added.
    EXPECT_EQ(comserver_events_raise(0, "List"), S_OK);
    EXPECT_STREQ(sm_i_fptr("arr", 2), "y");
    EXPECT_STREQ(comserver_record(), "2008:[0..2] 8:x 8:y 8:z");
    sm_com_delete_id(id);
}

TEST_F(ComEvents, ArgumentsConvertedToTheirDeclaredTypes) {
    open_fields();
    const int id = events_object();
    ASSERT_EQ(sm_com_set_handler(id, "Typed", "onevt"), 0);
    int received = -99;
    int returned = -99;
    g_inside = [&] {
        received = sm_com_receive_args("f1, arr");
        sm_i_putfield("arr", 1, "7");
        returned = sm_com_return_args("arr");
    };
    EXPECT_EQ(comserver_events_raise(0, "Typed"), S_OK);
    EXPECT_EQ(received, 1);
    EXPECT_EQ(returned, 1);
    // The object declared by its own type arrives as its wrapper's id.
    const int owner = std::stoi(sm_n_fptr("f1"));
    EXPECT_STREQ(sm_com_get_property(owner, "Number"), "0");
    // The texts the server sent were numbers for the handler, and go back
    // as texts.
    EXPECT_STREQ(sm_i_fptr("arr", 2), "2");
    EXPECT_STREQ(comserver_record(), "2008:[0..1] 8:7 8:2");
    sm_com_obj_destroy(id, 1);
}

TEST_F(ComEvents, ReceivingAndReturningOutcomes) {
    open_fields();
    ASSERT_EQ(sm_n_putfield("f2", "untouched"), 0);
    // Outside a handler nothing is received.
    EXPECT_EQ(sm_com_receive_args("f1"), 0);
    EXPECT_STREQ(sm_n_fptr("f1"), "");
    const int id = events_object();
    ASSERT_EQ(sm_com_set_handler(id, "Greet", "onevt"), 0);
    ASSERT_EQ(sm_com_set_handler(id, "When", "onevt"), 0);
    struct Case {
        const char* what;
        const char* event;
        const char* text;
        bool receive;
        int want;
    };
    const Case cases[] = {
        {"fewer targets", "Greet", "f1", true, 1},
        {"more targets than in-parameters", "Greet", "f1, f1, f1", true, 32872},
        {"braces", "Greet", "({f1, f1})", true, 1},
        {"a brace left open", "Greet", "{f1", true, 32859},
        {"a brace never opened", "Greet", "f1}", true, 32860},
        {"a parenthesis left open", "Greet", "(f1", true, 32890},
        {"a parenthesis never opened", "Greet", "f1)", true, 32865},
        {"text after the list", "Greet", "(f1) f1", true, 32872},
        {"a date out-parameter refuses a text", "When", "\"soon\"", false, 32894},
        {"an out-parameter takes no target", "When", "f1", true, 32872},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int got = -99;
        g_inside = [&] { got = c.receive ? sm_com_receive_args(c.text) : sm_com_return_args(c.text); };
        EXPECT_EQ(comserver_events_raise(0, c.event), S_OK);
        EXPECT_EQ(got, c.want);
        EXPECT_STREQ(sm_n_fptr("f2"), "untouched");
    }
    EXPECT_STREQ(sm_n_fptr("f1"), "Hello");
    sm_com_delete_id(id);
}

TEST_F(ComEvents, ServerSideReceiveReachesTheCurrentEvent) {
    open_fields();
    pr_service_hooks().server = events_server_kind_two;
    const int id = events_object();
    ASSERT_EQ(sm_com_set_handler(id, "Greet", "onevt"), 0);
    int got = -99;
    g_inside = [&] { got = sm_receive_args("f1, f2"); };
    EXPECT_EQ(comserver_events_raise(0, "Greet"), S_OK);
    EXPECT_EQ(got, 1);
    EXPECT_STREQ(sm_n_fptr("f2"), "a:b");
    sm_com_delete_id(id);
}

TEST_F(ComEvents, NestedEventsSeeTheirOwnArguments) {
    open_fields();
    const int outer = events_object();
    const int inner = events_object();
    ASSERT_EQ(sm_com_set_handler(outer, "Greet", "onevt"), 0);
    ASSERT_EQ(sm_com_set_handler(inner, "Count", "onevt"), 0);
    int inner_got = -99;
    int outer_got = -99;
    g_inside = [&] {
        if (g_runs.size() == 1) {
            // The outer handler raises an event of the other object first.
            comserver_events_raise(1, "Count");
            outer_got = sm_com_receive_args("f1, f2");
        } else {
            inner_got = sm_com_receive_args("arr[1]");
        }
    };
    EXPECT_EQ(comserver_events_raise(0, "Greet"), S_OK);
    EXPECT_EQ(inner_got, 1);
    EXPECT_EQ(outer_got, 1);
    EXPECT_STREQ(sm_i_fptr("arr", 1), "5");
    EXPECT_STREQ(sm_n_fptr("f1"), "Hello");
    sm_com_delete_id(inner);
    sm_com_delete_id(outer);
}

TEST_F(ComEvents, DeletingTheObjectInsideItsOwnHandler) {
    open_fields();
    const int id = events_object();
    ASSERT_EQ(sm_com_set_handler(id, "Greet", "onevt"), 0);
    int got = -99;
    g_inside = [&] {
        sm_com_delete_id(id);
        // The event's arguments are still there.
        got = sm_com_receive_args("f1");
    };
    comserver_reset();
    EXPECT_EQ(comserver_events_raise(0, "Greet"), S_OK);
    EXPECT_EQ(got, 1);
    EXPECT_STREQ(sm_n_fptr("f1"), "Hello");
    // No unfreezing for a connection that went; it is unadvised afterwards.
    EXPECT_STREQ(comserver_calls(), "FreezeEvents(1)\nUnadvise\nraise Greet -> 0\n");
    EXPECT_EQ(pr_id_find(0, id), nullptr);
}

TEST_F(ComEvents, AnObjectPassedInAnEventKeepsItsIdWhileTheRaiserLives) {
    open_fields();
    const int id = events_object();
    ASSERT_EQ(sm_com_set_handler(id, "Pass", "onevt"), 0);
    int received = -99;
    g_inside = [&] { received = sm_com_receive_args("f1"); };
    EXPECT_EQ(comserver_events_raise(0, "Pass"), S_OK);
    EXPECT_EQ(received, 1);
    ASSERT_EQ(g_runs.size(), 1u);
    // The call text carries the id of a wrapper; the received target holds
    // the id of an object of its own.
    const int in_text = std::stoi(g_runs[0].text.substr(std::string("onevt `").size()));
    const int taken = std::stoi(sm_n_fptr("f1"));
    ASSERT_NE(pr_id_find(0, in_text), nullptr);
    ASSERT_NE(pr_id_find(0, taken), nullptr);
    EXPECT_STREQ(sm_com_get_property(taken, "Number"), "0");
    EXPECT_EQ(comserver_live(), 2);
    // Deleting the id alone keeps the raiser while its wrappers live.
    sm_com_obj_destroy(id, 1);
    EXPECT_EQ(pr_id_find(0, in_text), nullptr);
    EXPECT_EQ(pr_id_find(0, taken), nullptr);
}

}  // namespace
