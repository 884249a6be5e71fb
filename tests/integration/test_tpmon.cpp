// The transaction-processing monitor functions with and without the monitor
// and middleware hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/oshooks.h"
#include "integration/tpmon.h"
#include "mail_fixture.h"
#include "sm_field.h"
#include "sm_prop.h"
#include "sm_xa.h"
#include "zel/calc.h"

namespace mail_test {
namespace {

// Numbers of the PR_APPLICATION properties that the monitor functions read or write when no hook
// supplies a value. The fixture clears them before each test.
constexpr int kExcCode = 6149, kExcMsg = 6150, kMonExcMsg = 6152, kTranStatus = 6158, kCommitReturn = 6163,
              kTranLevel = 6166;

// The test hooks: what they were asked and what they answer.
struct Hooks {
    std::vector<std::string> middleware_seen;   // "request text"
    int middleware_answer = 0;
    std::vector<int> monitor_seen;
    int monitor_answer = 0;
    // Only the pointer is kept, so a test has to keep its text alive while the monitor can be
    // asked.
    const char* monitor_text = nullptr;
};
// The hooks are plain functions without a context argument, so what they record and answer has to
// be global. SetUp replaces the whole object.
Hooks g_hooks;

// Only request 124 has its data read as text. Any other request is recorded as the number and a
// space, for instance "123 ".
int middleware(int request, void* data) {
    g_hooks.middleware_seen.push_back(std::to_string(request) + " " +
                                      (request == 124 && data != nullptr ? static_cast<const char*>(data) : ""));
    return g_hooks.middleware_answer;
}

int monitor(int operation, int, void* data) {
    g_hooks.monitor_seen.push_back(operation);
    // Operations 31 and 32 ask for a message. The pointer is written even when it is null, which
    // lets a test play a monitor that has no text.
    if ((operation == 31 || operation == 32) && data != nullptr) *static_cast<const char**>(data) = g_hooks.monitor_text;
    return g_hooks.monitor_answer;
}

// Starts each test without a middleware or monitor hook and with cleared properties; a test
// installs the hooks it wants. Hooks, properties and the timeout are global, so they are cleared
// or put back around each test.
class TpMonitor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(mail_screen_push(stack_), nullptr);
        saved_ = os_hooks.middleware;
        os_hooks.middleware = nullptr;
        tp_monitor_hook = nullptr;
        g_hooks = Hooks{};
        for (int p : {kExcCode, kTranStatus, kCommitReturn, kTranLevel}) ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, p, 0), 0);
        for (int p : {kExcMsg, kMonExcMsg}) ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, p, ""), 0);
    }
    void TearDown() override {
        os_hooks.middleware = nullptr;
        // The monitor has to go first: one that answers 1 would take the timeout call for itself
        // and the stored value would stay as it is.
        tp_monitor_hook = nullptr;
        // The timeout goes back to 0 through the middleware.
        os_hooks.middleware = middleware;
        // Needs a middleware hook, since without any hook the call gives -1 and changes nothing.
        sm_xa_set_timeout(0);
        os_hooks.middleware = saved_;
    }
    ost_test::StackedScreens stack_;
    OsMiddlewareHook saved_ = nullptr;
};

// With nobody to ask, the XA statements and the timeout give -1 and sm_tp_exec gives -2, while the
// level, the message and the commit return work on the application properties alone.
TEST_F(TpMonitor, WithoutAnyHook) {
    EXPECT_EQ(sm_xa_begin(), -1);
    EXPECT_EQ(sm_xa_commit(), -1);
    EXPECT_EQ(sm_xa_rollback(), -1);
    EXPECT_EQ(sm_tp_exec("CALL x"), -2);
    EXPECT_EQ(sm_xa_set_timeout(30), -1);
    EXPECT_EQ(tp_xa_timeout(), 0);
    EXPECT_EQ(tp_service_request(nullptr), 0);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, kTranLevel, 2), 0);
    EXPECT_EQ(sm_xa_in_tran(), 2);
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, kExcMsg, "stored failure"), 0);
    EXPECT_STREQ(sm_xa_err_msg(), "stored failure");
    EXPECT_EQ(sm_xa_commit_return(4), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, kCommitReturn), 4);
    // Zel reaches them through the prototyped list.
    ASSERT_EQ(calc_math_edit(0, 0, "note = sm_xa_begin()", nullptr), 0);
    EXPECT_EQ(std::string(sm_n_fptr("note")), "-1");
}

// Six calls leave only five statements: sm_xa_set_timeout sends nothing itself, and its value
// travels with the next XA_BEGIN. The text of sm_tp_exec is passed on as given.
TEST_F(TpMonitor, BeginSendsTheTimeout) {
    os_hooks.middleware = middleware;
    EXPECT_EQ(sm_xa_begin(), 0);
    EXPECT_EQ(sm_xa_set_timeout(30), 0);
    EXPECT_EQ(tp_xa_timeout(), 30);
    EXPECT_EQ(sm_xa_begin(), 0);
    EXPECT_EQ(sm_xa_commit(), 0);
    EXPECT_EQ(sm_xa_rollback(), 0);
    EXPECT_EQ(sm_tp_exec("CALL svc"), 0);
    const std::vector<std::string> want = {"124 XA_BEGIN TIMEOUT 0", "124 XA_BEGIN TIMEOUT 30", "124 XA_COMMIT",
                                           "124 XA_ROLLBACK", "124 CALL svc"};
    EXPECT_EQ(g_hooks.middleware_seen, want);
}

struct AnswerCase {
    int middleware;
    int exc_code;
    int want;
};

// 0, 1 and 2 count as success, and 10, 12 and -5 come back unchanged. For 3, 5 and 9 the exception
// code decides: 5 with code 1003 gives 1003, and 5 with code 0 gives -1.
const AnswerCase kAnswerCases[] = {
    {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {12, 0, 12}, {10, 0, 10}, {-5, 0, -5},
    {5, 0, -1}, {5, 1003, 1003}, {3, 7, 7}, {9, 0, -1},
};

TEST_F(TpMonitor, MiddlewareAnswersOfTheXaStatements) {
    os_hooks.middleware = middleware;
    for (const auto& c : kAnswerCases) {
        SCOPED_TRACE(std::to_string(c.middleware) + " " + std::to_string(c.exc_code));
        g_hooks.middleware_answer = c.middleware;
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, kExcCode, c.exc_code), 0);
        EXPECT_EQ(sm_xa_commit(), c.want);
    }
}

// The monitor is asked before the middleware, and its answer picks the path: 1 means handled and
// gives 0, 0 hands the request on, and another value such as 42 is returned as it is.
TEST_F(TpMonitor, MonitorAnswers) {
    os_hooks.middleware = middleware;
    tp_monitor_hook = monitor;
    // Handled by the monitor: the middleware is not asked.
    g_hooks.monitor_answer = 1;
    EXPECT_EQ(sm_xa_begin(), 0);
    EXPECT_EQ(sm_xa_set_timeout(12), 0);
    // A timeout the monitor has handled is not stored on this side.
    EXPECT_EQ(tp_xa_timeout(), 0);
    EXPECT_EQ(tp_service_request(nullptr), 0);
    EXPECT_TRUE(g_hooks.middleware_seen.empty());
    // Another non-zero answer is the result.
    g_hooks.monitor_answer = 42;
    EXPECT_EQ(sm_xa_rollback(), 42);
    EXPECT_EQ(tp_service_request(nullptr), 42);
    EXPECT_EQ(sm_xa_commit_return(3), 42);
    // Not handled: the middleware answers.
    g_hooks.monitor_answer = 0;
    g_hooks.middleware_answer = 12;
    EXPECT_EQ(tp_service_request(nullptr), 12);
    EXPECT_EQ(g_hooks.middleware_seen.back(), "123 ");
    // The middleware still answers 12, yet the result is 0: the commit return goes to the property
    // without it.
    EXPECT_EQ(sm_xa_commit_return(3), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, kCommitReturn), 3);
    g_hooks.monitor_answer = 1;
    EXPECT_EQ(sm_xa_commit_return(5), 0);
    // The 5 was taken by the monitor, so the property keeps the 3 stored before.
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, kCommitReturn), 3);
    // In call order: begin 26, timeout 34, service request 25, rollback 28, service request 25,
    // commit return 33, service request 25, and commit return 33 twice.
    const std::vector<int> want_ops = {26, 34, 25, 28, 25, 33, 25, 33, 33};
    EXPECT_EQ(g_hooks.monitor_seen, want_ops);
}

struct InTranCase {
    int answer;
    int want;
};

// The monitor's 0 and 11 fall back to the level property, set to 4 in the test. 7 means no
// transaction, while 3 and 1 give 1.
const InTranCase kInTranCases[] = {{0, 4}, {11, 4}, {7, 0}, {3, 1}, {1, 1}};

TEST_F(TpMonitor, InTransactionAndStatus) {
    tp_monitor_hook = monitor;
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, kTranLevel, 4), 0);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, kTranStatus, 9), 0);
    for (const auto& c : kInTranCases) {
        SCOPED_TRACE(c.answer);
        g_hooks.monitor_answer = c.answer;
        EXPECT_EQ(sm_xa_in_tran(), c.want);
        // The status is passed through unchanged, and only a 0 is replaced by the property's 9.
        EXPECT_EQ(sm_xa_status(), c.answer != 0 ? c.answer : 9);
    }
}

// A monitor that answers 0 leaves the message to the property. Once it answers 1 its text counts:
// 300 characters are cut to 255, and a null text is returned as null without going back to the
// property.
TEST_F(TpMonitor, MessagesFromTheMonitorOrTheProperties) {
    tp_monitor_hook = monitor;
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, kExcMsg, "from the property"), 0);
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, kMonExcMsg, "monitor property"), 0);
    EXPECT_STREQ(sm_xa_err_msg(), "from the property");
    EXPECT_STREQ(sm_xa_mon_err_msg(), "monitor property");
    const std::string long_text(300, 'm');
    g_hooks.monitor_answer = 1;
    g_hooks.monitor_text = long_text.c_str();
    EXPECT_EQ(std::string(sm_xa_err_msg()), std::string(255, 'm'));
    g_hooks.monitor_text = nullptr;
    EXPECT_EQ(sm_xa_mon_err_msg(), nullptr);
}

}  // namespace
}  // namespace mail_test
