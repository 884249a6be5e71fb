// Event delivery to the chain of hook function, transaction model and common
// model; the model-event stack; event names; the status variables set for
// handlers; Zel procedures as handlers; the debugger hook.
#include <algorithm>
#include <string>
#include <vector>

#include "dbi/status.h"
#include "sm_field.h"
#include "sm_zel.h"
#include "support/tempdir.h"
#include "tm_test_support.h"

namespace tm_test {
namespace {

// Fixture with a scripted handler at two points of the chain: "hook", attached to the table view
// cust through its DM_HOOK_FN property, and the transaction model "tmtest". Both are members, so
// they exist before SetUp runs START. The traces are then cleared, so a test sees only the events
// it causes itself.
class TmEvents : public TmTest {
protected:
    void SetUp() override {
        TmTest::SetUp();
        ScreenBuilder b = order_screen();
        push(b);
        // cust's hook function.
        ASSERT_EQ(tm_prop_list_set(&tm_tv_object("cust", nullptr)->header.ext, DM_HOOK_FN, 0, "hook", 1), 0);
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        // START has already sent events through both handlers; left in place, they would show up
        // in the exact trace comparisons below.
        hook.clear();
        model.clear();
        clear_shown();
        // cust is current.
        ASSERT_STREQ(sm_tm_pinquire(TM_TV_NAME), "cust");
    }
    TmScriptModel model{"tmtest", true};
    TmScriptModel hook{"hook"};
};

TEST_F(TmEvents, TheChainFollowsTheHandlersAnswers) {
    struct Case {
        const char* what;
        int event;
        int hook_answer;
        Lines hook_trace;
        Lines model_trace;
        // Used only as a flag: any non-empty text means that exactly one message, DM_BAD_ARGS,
        // must be shown. The wording itself is not compared.
        std::string shown;
    };
    // A row reads as a path through the chain. With TM_CHECK the hook hears TM_WALK_SELECT and the
    // model does not; the queued TM_TEST_ERROR then starts again at the hook, which lets it
    // through, so the model's trace holds that event alone.
    const Case cases[] = {
        {"proceed passes the event on", TM_WALK_SELECT, TM_PROCEED, {"TM_WALK_SELECT cust"}, {"TM_WALK_SELECT cust"}, ""},
        {"TM_OK stops it", TM_WALK_SELECT, TM_OK, {"TM_WALK_SELECT cust"}, {}, ""},
        {"except START", TM_START, TM_OK, {"TM_START cust"}, {"TM_START cust"}, ""},
        // The common model always hears FINISH too and queues the release
        // of the cursors.
        {"and FINISH", TM_FINISH, TM_OK,
         {"TM_FINISH cust", "TM_GIVE_UP_SEL_CURSOR cust", "TM_GIVE_UP_SAVE_CURSOR cust"},
         {"TM_FINISH cust", "TM_GIVE_UP_SEL_CURSOR cust", "TM_GIVE_UP_SAVE_CURSOR cust"}, ""},
        {"TM_CHECK queues TM_TEST_ERROR", TM_WALK_SELECT, TM_CHECK, {"TM_WALK_SELECT cust", "TM_TEST_ERROR cust"},
         {"TM_TEST_ERROR cust"}, ""},
        {"TM_FAILURE queues TM_NOTE_FAILURE", TM_WALK_SELECT, TM_FAILURE,
         {"TM_WALK_SELECT cust", "TM_NOTE_FAILURE cust"}, {"TM_NOTE_FAILURE cust"}, ""},
        {"TM_UNSUPPORTED queues TM_NOTE_UNSUPPORTED", TM_WALK_SELECT, TM_UNSUPPORTED,
         {"TM_WALK_SELECT cust", "TM_NOTE_UNSUPPORTED cust"}, {"TM_NOTE_UNSUPPORTED cust"}, ""},
        {"7 is a failure", TM_WALK_SELECT, 7, {"TM_WALK_SELECT cust", "TM_NOTE_FAILURE cust"},
         {"TM_NOTE_FAILURE cust"}, "Bad arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hook.clear();
        model.clear();
        clear_shown();
        // The scripted answer serves one delivery. Queued events that follow get the hook's
        // default reply, which passes them on, and that is why they appear in both traces.
        hook.once(c.event, TmModelReply::answer(c.hook_answer));
        sm_tm_trans_model(c.event);
        EXPECT_EQ(hook.trace(), c.hook_trace);
        EXPECT_EQ(model.trace(), c.model_trace);
        EXPECT_EQ(shown(), c.shown.empty() ? Lines{} : Lines{msg(DM_BAD_ARGS)});
        // The current request is still the event given to sm_tm_trans_model, even in the rows
        // where a queued event was delivered last.
        EXPECT_EQ(sm_tm_inquire(TM_CURRENT_REQUEST), c.event);
    }
}

TEST_F(TmEvents, QueuedEventsComeBackLastInFirstOut) {
    // TM_GET_SEL_CURSOR is pushed first and TM_GIVE_UP_SEL_CURSOR second, so the second must come
    // back first.
    hook.once(TM_WALK_SELECT, TmModelReply::answer(TM_OK).with_push(TM_GET_SEL_CURSOR).with_push(TM_GIVE_UP_SEL_CURSOR));
    // Answering TM_OK to the queued events as well ends each of them at the hook.
    hook.default_result(TM_OK);
    sm_tm_trans_model(TM_WALK_SELECT);
    EXPECT_EQ(hook.trace(), (Lines{"TM_WALK_SELECT cust", "TM_GIVE_UP_SEL_CURSOR cust", "TM_GET_SEL_CURSOR cust"}));
    // The request stays the first event while queued ones are delivered.
    for (const auto& call : hook.calls()) EXPECT_EQ(call.request, TM_WALK_SELECT);
}

TEST_F(TmEvents, AModelPushingItsOwnEventIsALoop) {
    // The pushed event equals the one being handled. The model is not called a second time: its
    // trace keeps a single entry and the loop message is shown instead.
    model.once(TM_WALK_SELECT, TmModelReply::answer(TM_OK).with_push(TM_WALK_SELECT));
    sm_tm_trans_model(TM_WALK_SELECT);
    EXPECT_EQ(model.trace(), (Lines{"TM_WALK_SELECT cust"}));
    EXPECT_EQ(shown(), (Lines{msg(DM_TM_EVENT_LOOP)}));
}

TEST_F(TmEvents, TheStackHoldsThirtyOneEvents) {
    // An empty stack pops 0, so 0 cannot stand for an event, and the next line expects pushing it
    // to be refused with -1.
    EXPECT_EQ(sm_tm_pop_model_event(), 0);
    EXPECT_EQ(sm_tm_push_model_event(0), -1);
    // Codes 1001 to 1031 fill the stack; a push returns 0 as long as nothing is lost.
    for (int i = 1; i <= 31; ++i) ASSERT_EQ(sm_tm_push_model_event(1000 + i), 0);
    // The return value is the code that was lost. The stack now holds 1002 to 1031 with 2000 on
    // top, still 31 entries.
    EXPECT_EQ(sm_tm_push_model_event(2000), 1001);  // overwrites the oldest, with a warning
    EXPECT_EQ(sm_tm_pop_model_event(), 2000);
    EXPECT_EQ(sm_tm_pop_model_event(), 1031);
    // After the two pops 29 entries remain, 1002 to 1030; clearing drops them all, so the next pop
    // gives 0.
    EXPECT_EQ(sm_tm_clear_model_events(), 0);
    EXPECT_EQ(sm_tm_pop_model_event(), 0);
}

TEST_F(TmEvents, EventNames) {
    struct Case {
        const char* name;
        int code;
    };
    // Lookup ignores case and surrounding blanks but needs the whole name with its prefix:
    // "select" and "TM_SELECTED" both give 0, the answer for an unknown name.
    const Case cases[] = {{"tm_select", 1}, {"  TM_CLEAR_SEL_COUNT_FLAG ", 1052}, {"TM_WALK_UPDATE", 51},
                          {"TM_CHANGE", 30}, {"select", 0}, {"TM_SELECTED", 0}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(sm_tm_event(c.name), c.code) << c.name;
    // A code without a name comes back as its decimal digits, not as null or an empty string.
    EXPECT_STREQ(sm_tm_event_name(9999), "9999");
    EXPECT_STREQ(sm_tm_event_name(TM_SAVE_ROLLBACK), "TM_SAVE_ROLLBACK");
}

TEST_F(TmEvents, HandlersSeeTheStatusVariables) {
    // ord, reached through l1 below cust, whose current occurrence is 2.
    tm_tv_lookup("cust")->current_occ = 2;
    tm_set_text(TM_TV_NAME, "ord");
    // The link supplies the parent: with l1 current, the parent of ord is cust, and the parent
    // occurrence is read from there.
    sm_tm_set_cur_link(tm_link_find("l1"));
    ASSERT_STREQ(sm_tm_pinquire(TM_PARENT_NAME), "cust");
    ASSERT_EQ(sm_tm_pset(TM_SV_SELECT_CURSOR, "sel_c"), 0);
    ASSERT_EQ(sm_tm_iset(TM_OCC, 3), 0);
    // Neither start value is an expected one, so the test also fails if the handler is never
    // called.
    long occ = -1, parent_occ = -1;
    std::string cursor;
    // The variables are read inside the handler, while the event is being delivered, and compared
    // only after the call returns.
    model.on(TM_WALK_SELECT, TmModelReply().with_effect([&](const ost_test::TmModelCall&) {
        occ = dbi_status_get_int(DBI_ST_TM_OCC, 1);
        parent_occ = dbi_status_get_int(DBI_ST_TM_POCC, 1);
        const char* text = dbi_status_get_text(DBI_ST_TM_SEL_CURSOR, 1);
        cursor = text != nullptr ? text : "";
    }));
    sm_tm_trans_model(TM_WALK_SELECT);
    EXPECT_EQ(occ, 3);
    EXPECT_EQ(parent_occ, 2);
    EXPECT_EQ(cursor, "sel_c");
}

TEST_F(TmEvents, TheDebuggerHookHearsCommandsAndModelCalls) {
    // The lambda must convert to a plain function pointer and so cannot capture; a static is
    // reachable without capture. It outlives one run of the test, hence the clear.
    static Lines heard;
    heard.clear();
    rt_debugger_hook = [](int subsystem, int operation, const char* text, void*) {
        heard.push_back(std::to_string(subsystem) + " " + std::to_string(operation) + " " + text);
        return 0;
    };
    hook.default_result(TM_PROCEED);
    model.on(TM_SELECT, TmModelReply().with_rows(1), "cust");
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "11 1 SELECT");
    EXPECT_EQ(heard.back(), "11 3 SELECT");
    const std::string around = "transaction model tmtest event TM_SELECT table view cust";
    const auto at = std::find(heard.begin(), heard.end(), "11 1 " + around);
    ASSERT_NE(at, heard.end());
    // The entry right after the model call's start must be its end, so nothing else is reported in
    // between.
    EXPECT_EQ(*(at + 1), "11 3 " + around);
}

// A debugger the application installs through sm_install hears the same.
TEST_F(TmEvents, TheInstalledDebuggerHearsCommandsToo) {
    static Lines heard;
    heard.clear();
    void (*debugger)(int, int, const void*, int) = [](int event, int detail, const void* data, int value) {
        if (event != 11) return;  // the transaction manager's events only
        heard.push_back(std::to_string(event) + " " + std::to_string(detail) + " " +
                        static_cast<const char*>(data) + " " + std::to_string(value));
    };
    // The record's function type differs from the debugger's, hence the casts; the function must
    // still be called with its real four-argument signature.
    InstalledFunction record{"debugger", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(debugger)), 0, 0, 0, 0};
    sm_install(IK_DEBUGGER, &record, nullptr);
    hook.default_result(TM_PROCEED);
    model.on(TM_SELECT, TmModelReply().with_rows(1), "cust");
    EXPECT_EQ(sm_tm_command("SELECT"), 0);
    int none = 0;
    // Done ahead of the ASSERT below, which would leave the test early on failure and skip this
    // call.
    sm_install(IK_DEBUGGER, nullptr, &none);
    ASSERT_FALSE(heard.empty());
    // Searched for instead of taken from the front, so other entries may come before it. The
    // trailing 0 is the fourth argument.
    const auto entered = std::find(heard.begin(), heard.end(), "11 1 SELECT 0");
    EXPECT_NE(entered, heard.end());
    EXPECT_EQ(heard.back(), "11 3 SELECT 0");
}

// Fixture for hooks written in Zel. The Zel setup runs inside the base fixture's, so teardown goes
// in reverse order.
class TmZelHandlers : public TmTest {
protected:
    void SetUp() override {
        TmTest::SetUp();
        zel_test_begin();
    }
    void TearDown() override {
        zel_test_end();
        TmTest::TearDown();
    }
    // As a member it is destroyed after TearDown, so the module file is still there when
    // zel_test_end runs.
    ost_test::TempDir dir;
};

TEST_F(TmZelHandlers, AZelProcedureNamedByFunctionGetsTheEvent) {
    // The procedure copies its argument into the field "name", which lets the test see from
    // outside that it ran and which event number it was given.
    const std::string path = dir.write("tmhooks", "proc zhook(event)\n  name = event\n  return -2\n");
    ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
    push(order_screen());
    ASSERT_EQ(tm_prop_list_set(&tm_tv_object("cust", nullptr)->header.ext, DM_HOOK_FN, 0, "zhook", 1), 0);
    TmScriptModel model("tmtest", true);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    char text[32];
    sm_n_getfield(text, "name");
    EXPECT_STREQ(text, "29");
    EXPECT_EQ(model.trace(), (Lines{"TM_START cust", "TM_START ord"}));
}

TEST_F(TmZelHandlers, AHookThatIsNeitherFunctionNorProcedure) {
    push(order_screen());
    ASSERT_EQ(tm_prop_list_set(&tm_tv_object("cust", nullptr)->header.ext, DM_HOOK_FN, 0, "nowhere", 1), 0);
    TmScriptModel model("tmtest", true);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_FALSE(shown().empty());
    // rfind with position 0 is a prefix test: the last message must start with the DM_TM_NO_HOOK
    // text and a colon, whatever follows.
    EXPECT_EQ(shown().back().rfind(msg(DM_TM_NO_HOOK) + ":", 0), 0u) << shown().back();
    // The event went on to the model.
    EXPECT_EQ(model.trace(), (Lines{"TM_START cust", "TM_START ord"}));
    // At any other event the failure's own text is shown, and the event still
    // goes on to the model.
    clear_shown();
    // Drops the two TM_START entries, so the trace below holds the walk alone.
    model.clear();
    EXPECT_EQ(sm_tm_command("WALK_SELECT cust TV_ONLY"), 0);
    ASSERT_EQ(shown().size(), 1u);
    constexpr int kNoFile = 32850, kNoFunc = 32913;  // the call's failure: no such module or function
    EXPECT_TRUE(shown()[0] == msg(kNoFunc) || shown()[0] == msg(kNoFile)) << shown()[0];
    EXPECT_EQ(model.trace(), (Lines{"TM_WALK_SELECT cust"}));
}

}  // namespace
}  // namespace tm_test
