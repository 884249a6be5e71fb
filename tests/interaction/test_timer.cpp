// Input timers: the timeout function, the timer lists of kinds 21 and 23 and
// the per-field timeouts, all driven by the scripted terminal's fake clock while
// sm_getkey waits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/install.h"
#include "interaction/inputtimer.h"
#include "interaction/keysource.h"
#include "screens/screenrec.h"
#include "sm_install.h"
#include "sm_keysource.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"

namespace {

using ost_test::ScreenBuilder;
using ost_test::ScriptTerminal;

// One call of a timer function: the clock time since the test began, and the
// argument.
struct Call {
    uint32_t at;
    int argument;
    bool operator==(const Call&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Call& c) { return os << "{" << c.at << ", " << c.argument << "}"; }

ScriptTerminal* g_term = nullptr;
uint32_t g_start = 0;
std::vector<Call> g_calls;
std::vector<int> g_answers;  // answers in order; 0 once they run out

int timer_function(int argument) {
    g_calls.push_back({g_term->now() - g_start, argument});
    if (g_answers.empty()) return 0;
    int answer = g_answers.front();
    g_answers.erase(g_answers.begin());
    return answer;
}

int other_timer(int) { return 0; }

void install_timeout(int tenths) {
    InstalledFunction record{"timeout", ufn_from(timer_function), 0, static_cast<unsigned char>(tenths), 0, 0};
    int count = 1;
    sm_install(IK_TIMEOUT, &record, &count);
}

// Installs timer entries into list 21 or 23 (flags 0, so that a reduction of
// the list removes them).
void install_timers(int kind, std::vector<InstalledFunction> records) {
    int count = static_cast<int>(records.size());
    sm_install(kind, records.data(), &count);
}

void clear_timer_list(int kind) {
    int count = 0;
    sm_install(kind, nullptr, &count);
}

class InputTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        term_.install();
        inp_input_reset();
        inp_timers_free();
        g_term = &term_;
        g_start = term_.now();
        g_calls.clear();
        g_answers.clear();
    }
    void TearDown() override {
        int none = 0;
        sm_install(IK_TIMEOUT, nullptr, &none);
        clear_timer_list(IK_KEY_TIMERS);
        clear_timer_list(IK_CLOCK_TIMERS);
        inp_timers_free();
        inp_input_reset();
        term_.uninstall();
        g_term = nullptr;
    }

    void type_at(uint32_t after, const char* bytes) { term_.type_at(g_start + after, bytes); }

    ScriptTerminal term_;
};

TEST_F(InputTimerTest, TimeoutFunctionRunsEveryIntervalWhileWaitingAndItsKeyIsRead) {
    install_timeout(5);
    g_answers = {0, 'T'};
    type_at(5000, "k");
    EXPECT_EQ(sm_getkey(), 'T');
    EXPECT_EQ(g_calls, (std::vector<Call>{{500, 0}, {1000, 0}}));
    EXPECT_EQ(term_.now() - g_start, 1000u);
    EXPECT_EQ(sm_getkey(), 'k');
}

TEST_F(InputTimerTest, TimeoutCountsFromTheStartOfEachWait) {
    install_timeout(5);
    type_at(300, "a");
    type_at(700, "b");  // 4 tenths into the second wait
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_EQ(sm_getkey(), 'b');
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(InputTimerTest, TimeoutAnsweringMinusOneRestsUntilTheNextWait) {
    install_timeout(2);
    g_answers = {-1};
    type_at(1000, "a");
    type_at(1300, "b");
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_EQ(g_calls, (std::vector<Call>{{200, 0}}));
    EXPECT_EQ(sm_getkey(), 'b');
    EXPECT_EQ(g_calls, (std::vector<Call>{{200, 0}, {1200, 0}}));
}

TEST_F(InputTimerTest, KeyTimerFiresOnceAndHearsOfTheKeyThatFollows) {
    install_timers(IK_KEY_TIMERS, {{"tick", ufn_from(timer_function), 0, 0, 3, 0}});
    type_at(1000, "k");
    EXPECT_EQ(sm_getkey(), 'k');
    EXPECT_EQ(g_calls, (std::vector<Call>{{300, 0}, {1000, 1}}));
}

TEST_F(InputTimerTest, TimerUnitsComeFromTheFirstLetterOfTheName) {
    struct Case {
        const char* name;
        int interval;
        uint32_t want_first_call;
    };
    const Case cases[] = {{"tenths", 7, 700}, {"seconds", 2, 2000}, {"minutes", 1, 60000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        g_start = term_.now();
        install_timers(IK_KEY_TIMERS, {{c.name, ufn_from(timer_function), 0, 0,
                                        static_cast<unsigned char>(c.interval), 0}});
        type_at(c.want_first_call + 50, "k");
        EXPECT_EQ(sm_getkey(), 'k');
        ASSERT_FALSE(g_calls.empty());
        EXPECT_EQ(g_calls.front(), (Call{c.want_first_call, 0}));
        clear_timer_list(IK_KEY_TIMERS);
    }
}

TEST_F(InputTimerTest, TimerKeysAreDeliveredAndMinusOneStopsTheTimerForTheWait) {
    install_timers(IK_CLOCK_TIMERS, {{"s", ufn_from(timer_function), 0, 0, 1, 0}});
    g_answers = {'X', -1};
    type_at(5500, "k");
    EXPECT_EQ(sm_getkey(), 'X');
    EXPECT_EQ(sm_getkey(), 'k');
    EXPECT_EQ(g_calls, (std::vector<Call>{{1000, 0}, {2000, 0}}));
}

TEST_F(InputTimerTest, ClockTimerRunsOnClockTimeAcrossWaits) {
    install_timers(IK_CLOCK_TIMERS, {{"sclock", ufn_from(timer_function), 0, 0, 1, 0}});
    type_at(600, "a");
    type_at(2500, "b");
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_EQ(sm_getkey(), 'b');
    EXPECT_EQ(g_calls, (std::vector<Call>{{1000, 0}, {2000, 0}}));
}

TEST_F(InputTimerTest, ClockTimerCatchesUpOnMissedIntervals) {
    install_timers(IK_CLOCK_TIMERS, {{"sclock", ufn_from(timer_function), 0, 0, 1, 0}});
    term_.advance(3500);  // the program was busy: three intervals passed unseen
    type_at(3900, "k");
    EXPECT_EQ(sm_getkey(), 'k');
    EXPECT_EQ(g_calls, (std::vector<Call>{{3500, 0}, {3500, 1}, {3500, 1}}));
    // The next interval is due on the clock's own beat.
    g_calls.clear();
    type_at(4200, "m");
    EXPECT_EQ(sm_getkey(), 'm');
    EXPECT_EQ(g_calls, (std::vector<Call>{{4000, 0}}));
}

TEST_F(InputTimerTest, ChangingTheListKeepsTheTimersOfUnchangedEntries) {
    InstalledFunction clock{"sclock", ufn_from(timer_function), 0, 0, 1, 0};
    install_timers(IK_CLOCK_TIMERS, {clock});
    type_at(600, "a");
    EXPECT_EQ(sm_getkey(), 'a');
    install_timers(IK_CLOCK_TIMERS, {{"sother", ufn_from(other_timer), 0, 0, 5, 0}});
    type_at(1500, "b");
    EXPECT_EQ(sm_getkey(), 'b');
    EXPECT_EQ(g_calls, (std::vector<Call>{{1000, 0}}));  // not restarted at 600

    clear_timer_list(IK_CLOCK_TIMERS);
    g_calls.clear();
    type_at(4000, "c");
    EXPECT_EQ(sm_getkey(), 'c');
    EXPECT_TRUE(g_calls.empty());
}

// Each entry of the list has its own timer: an entry appended a second time
// is a second timer, counting from when it was added, while the first keeps
// its beat.
TEST_F(InputTimerTest, AnEntryAddedAgainIsASecondTimer) {
    const InstalledFunction clock{"sclock", ufn_from(timer_function), 0, 0, 1, 0};
    install_timers(IK_CLOCK_TIMERS, {clock});
    type_at(600, "a");
    EXPECT_EQ(sm_getkey(), 'a');
    install_timers(IK_CLOCK_TIMERS, {clock});  // appended: the list holds it twice
    type_at(2100, "b");
    EXPECT_EQ(sm_getkey(), 'b');
    EXPECT_EQ(g_calls, (std::vector<Call>{{1000, 0}, {1600, 0}, {2000, 0}}));
}

TEST_F(InputTimerTest, EntriesWithoutIntervalAreNoTimers) {
    install_timers(IK_KEY_TIMERS, {{"tick", ufn_from(timer_function), 0, 0, 0, 0}});
    install_timeout(0);
    type_at(3000, "k");
    EXPECT_EQ(sm_getkey(), 'k');
    EXPECT_TRUE(g_calls.empty());
}

// A screen with one three-character field, put on the window stack as the only
// window for the test.
class FieldTimeoutTest : public InputTimerTest {
protected:
    void SetUp() override {
        InputTimerTest::SetUp();
        screen_ = ScreenBuilder("form", 10, 40).field("f", 1, 1, 3).build();
        ASSERT_NE(screen_, nullptr);
        screen_->window_id = 7;
        element_ = scr_element_of(screen_.get(), 1);
        ASSERT_NE(element_, nullptr);
        std::memcpy(element_->text, "abc", 3);
        saved_ = scr_window_stack();
        WindowStack& stack = scr_window_stack();
        stack.top = stack.base = stack.current = screen_.get();
    }
    void TearDown() override {
        scr_window_stack() = saved_;
        inp_field_timeout_clear(7, 0);
        InputTimerTest::TearDown();
    }
    std::string text() const { return std::string(element_->text, 3); }

    ost_test::ScreenPtr screen_;
    ElementRecord* element_ = nullptr;
    WindowStack saved_{};
};

TEST_F(FieldTimeoutTest, FieldIsEmptiedAfterTheIntervalPassesInOneWait) {
    inp_field_timeout_set(7, 1, 5);
    type_at(4900, "a");  // a key within the interval: the wait ends first
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_EQ(text(), "abc");
    type_at(10000, "b");
    EXPECT_EQ(sm_getkey(), 'b');
    EXPECT_EQ(text(), "   ");
}

TEST_F(FieldTimeoutTest, FieldIsEmptiedAgainEveryInterval) {
    inp_field_timeout_set(7, 1, 1);
    type_at(1500, "a");
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_EQ(text(), "   ");
    std::memcpy(element_->text, "xyz", 3);
    type_at(3500, "b");  // 2 seconds in this wait
    EXPECT_EQ(sm_getkey(), 'b');
    EXPECT_EQ(text(), "   ");
}

TEST_F(FieldTimeoutTest, FieldsThatAreNotOpenGetNoTimeout) {
    inp_field_timeout_set(8, 1, 1);  // no such window
    inp_field_timeout_set(7, 2, 1);  // no such field
    type_at(3000, "a");
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_EQ(text(), "abc");
}

TEST_F(FieldTimeoutTest, ClearedTimeoutNoLongerEmptiesTheField) {
    inp_field_timeout_set(7, 1, 1);
    inp_field_timeout_clear(7, 0);
    type_at(3000, "a");
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_EQ(text(), "abc");
}

TEST_F(FieldTimeoutTest, TimeoutOfAClosedWindowIsDropped) {
    inp_field_timeout_set(7, 1, 1);
    scr_window_stack() = saved_;  // the window is gone without its timeouts cleared
    type_at(3000, "a");
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(inp_timers_chunk(-1), -1);  // nothing left to wait for
}

}  // namespace
