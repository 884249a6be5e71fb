// The input queue and the terminal-I/O hook of the presentation layer, driven
// through the recording fake driver and its scripted input.
#include <gtest/gtest.h>

#include <vector>

#include "pi/pidriver.h"
#include "pi/pievents.h"
#include "pi/piglobals.h"
#include "pi/piqueue.h"
#include "sm_alloc.h"
#include "support/fakepidriver.h"
#include "support/fakepiinput.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiCall;
using ost_test::FakePiInput;

// Every test starts from a queue that has never been pushed into.
class PiQueueTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // Clearing alone would leave the ring allocated at its grown capacity, so the storage is freed
    // and the record replaced by a fresh one. The items must be freed before the assignment, which
    // overwrites the only pointer used here to reach them.
    static void reset() {
        pi_inputq_clear();
        pi_inputq_limit_capacity(-1);
        PiInputQueue& q = queue();
        sm_ffree(q.items);
        q = PiInputQueue{};
    }
    // Refers to the live global record, so the tests see the indices move and reset() can replace
    // the record in place.
    static PiInputQueue& queue() { return *pi_globals().input_queue; }

    // Loops on the count and not on the popped value, because pop answers 0 on an empty queue. The
    // queue is empty afterwards.
    static std::vector<int> pop_all() {
        std::vector<int> codes;
        while (pi_inputq_count() > 0) codes.push_back(pi_inputq_pop());
        return codes;
    }
    static std::vector<int> range(int first, int n) {
        std::vector<int> codes;
        for (int i = 0; i < n; ++i) codes.push_back(first + i);
        return codes;
    }
};

TEST_F(PiQueueTest, FirstPushMakesTheRing) {
    EXPECT_EQ(pi_inputq_pop(), 0);
    EXPECT_EQ(pi_inputq_last(), 0);
    ASSERT_EQ(pi_inputq_push('a'), 0);
    EXPECT_EQ(queue().capacity, 256);
    // The read index names the slot before the oldest code and the write index the slot of the
    // newest. With 255 and 0 the next read is at (255 + 1) % 256 = 0, and the count is (0 - 255)
    // mod 256 = 1.
    EXPECT_EQ(queue().read_index, 255);
    EXPECT_EQ(queue().write_index, 0);
    EXPECT_EQ(queue().items[0], 'a');
    EXPECT_EQ(pi_inputq_count(), 1);
    EXPECT_EQ(pi_inputq_peek(), 'a');
    EXPECT_EQ(pi_inputq_last(), 'a');
}

TEST_F(PiQueueTest, ThreeHundredPushesGrowToFiveHundredTwelve) {
    // A ring of 256 holds at most 255 codes, since equal indices mean empty. 300 codes therefore
    // need one doubling.
    const std::vector<int> codes = range(1000, 300);
    for (int code : codes) ASSERT_EQ(pi_inputq_push(code), 0);
    EXPECT_EQ(queue().capacity, 512);
    EXPECT_EQ(pi_inputq_count(), 300);
    EXPECT_EQ(pop_all(), codes);
    EXPECT_EQ(pi_inputq_pop(), 0);
}

TEST_F(PiQueueTest, GrowthAfterWrapAroundKeepsTheOrder) {
    // Move the read index into the middle, then fill the ring so that the
    // codes wrap past its end before it has to grow.
    for (int code : range(1, 200)) ASSERT_EQ(pi_inputq_push(code), 0);
    // The 200 pushes filled slots 0 to 199, so draining them leaves both indices at 199.
    pop_all();
    const std::vector<int> codes = range(5000, 255);
    // The write index ends at (199 + 255) % 256 = 198, one behind the read index: the ring is full
    // and its codes run across the end.
    for (int code : codes) ASSERT_EQ(pi_inputq_push(code), 0);
    EXPECT_EQ(queue().capacity, 256);
    EXPECT_LT(queue().write_index, queue().read_index);
    // A 256th code would make the indices equal and the full ring look empty, so this push has to
    // grow it first.
    ASSERT_EQ(pi_inputq_push(9999), 0);
    EXPECT_EQ(queue().capacity, 512);
    std::vector<int> want = codes;
    want.push_back(9999);
    EXPECT_EQ(pop_all(), want);
}

TEST_F(PiQueueTest, TakeBackPastTheOldestEmptiesAndFails) {
    pi_inputq_push('a');
    pi_inputq_push('b');
    pi_inputq_push('c');
    EXPECT_EQ(pi_inputq_take_back(1), 0);
    EXPECT_EQ(pi_inputq_last(), 'b');
    // Only two codes are left when three are asked for. The call fails, yet it still removes both.
    EXPECT_EQ(pi_inputq_take_back(3), -1);
    EXPECT_EQ(pi_inputq_count(), 0);
}

TEST_F(PiQueueTest, RefusedGrowthChangesNothing) {
    // With growth beyond 256 forbidden, the 255 pushes below fill the ring exactly.
    pi_inputq_limit_capacity(256);
    for (int code : range(1, 255)) ASSERT_EQ(pi_inputq_push(code), 0);
    EXPECT_EQ(pi_inputq_push(7), -1);
    EXPECT_EQ(pi_inputq_count(), 255);
    // The newest code is still 255, the last one accepted, and not the refused 7.
    EXPECT_EQ(pi_inputq_last(), 255);
    // A run of codes is all or nothing.
    pi_inputq_take_back(2);
    // Taking two back left 253 codes and room for two. A run of three must fail without storing
    // its first two.
    const int three[] = {1, 2, 3};
    EXPECT_EQ(pi_inputq_push_codes(three, 3), -1);
    EXPECT_EQ(pi_inputq_count(), 253);
    EXPECT_EQ(pi_inputq_push_text("xyz", 3), -1);
    EXPECT_EQ(pi_inputq_last(), 253);
}

TEST_F(PiQueueTest, ClearKeepsTheStorage) {
    // 300 codes force the ring to 512, so the capacity checked after the clear differs from that
    // of a fresh ring.
    for (int code : range(1, 300)) pi_inputq_push(code);
    pi_inputq_clear();
    EXPECT_EQ(pi_inputq_count(), 0);
    EXPECT_EQ(queue().read_index, 0);
    EXPECT_EQ(queue().write_index, 0);
    EXPECT_EQ(queue().capacity, 512);
    pi_inputq_push_text("hi", 2);
    EXPECT_EQ(pop_all(), (std::vector<int>{'h', 'i'}));
}

// ---- The terminal-I/O hook -----------------------------------------------------------

class PiTerminalHookTest : public PiQueueTest {
protected:
    FakePiDriver fake_;
    // Must stay declared after fake_: members are constructed in order of declaration, and this
    // one is bound to the driver.
    FakePiInput input_{fake_};
};

TEST_F(PiTerminalHookTest, PassesTerminalOperationsToTheDriver) {
    struct Case {
        const char* what;
        int op;
        int arg;
        std::vector<int> want_ops;
    };
    // Operation 7 is split by its argument: 61 rings the bell, while 10 goes out as another
    // control code. An unknown operation sends nothing and still answers 0.
    const Case cases[] = {
        {"start", 0, 0, {PI_OP_TERMINAL_PASS}},
        {"leave", 1, 0, {PI_OP_TERMINAL_PASS}},
        {"write a character", 2, 'x', {PI_OP_TERMINAL_PASS}},
        {"flush", 3, 0, {PI_OP_TERMINAL_PASS}},
        {"first initialisation", 6, 0, {PI_OP_TERMINAL_PASS}},
        {"bell", 7, 61, {PI_OP_BELL}},
        {"other control code", 7, 10, {PI_OP_TERMINAL_OTHER}},
        {"unknown operation", 12, 0, {}},
    };
    int payload = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_.clear_log();
        PiTerminalCall seen{-1, nullptr};
        // Installed anew in each round because it captures that round's `seen`. It copies the
        // record during the call, so the checks below don't depend on how long the hook keeps it.
        fake_.handle(PI_OP_TERMINAL_PASS, [&](int, void* data) {
            seen = *static_cast<PiTerminalCall*>(data);
            return 0;
        });
        EXPECT_EQ(pi_terminal_io_hook(c.op, c.arg, &payload), 0);
        ASSERT_EQ(fake_.ops(), c.want_ops);
        if (c.want_ops.empty()) continue;
        const FakePiCall& call = fake_.calls()[0];
        if (call.op == PI_OP_TERMINAL_PASS) {
            // A passed operation travels as the driver call's own argument, with the caller's
            // argument and pointer inside the record.
            EXPECT_EQ(call.arg, c.op);
            EXPECT_EQ(seen.arg, c.arg);
            EXPECT_EQ(seen.data, &payload);
        } else if (call.op == PI_OP_TERMINAL_OTHER) {
            EXPECT_EQ(call.arg, c.arg);
            EXPECT_EQ(call.data, &payload);
        }
    }
}

TEST_F(PiTerminalHookTest, SleepWaitsRoundedTenthsOnTheTimer) {
    // 40 ms becomes one whole tenth and not zero, so the timer gets 1 and the clock moves by 100
    // ms.
    int ms = 40;
    const uint32_t start = input_.now();
    EXPECT_EQ(pi_terminal_io_hook(11, 0, &ms), 0);
    ASSERT_EQ(fake_.calls_of(PI_OP_TIMER).size(), 1u);
    EXPECT_EQ(fake_.calls_of(PI_OP_TIMER)[0].arg, 1);
    EXPECT_EQ(input_.now() - start, 100u);
    EXPECT_GE(input_.waits(), 1);

    fake_.clear_log();
    ms = 0;
    EXPECT_EQ(pi_terminal_io_hook(11, 0, &ms), 0);
    EXPECT_TRUE(fake_.ops().empty());

    // A driver that refuses the timer: no wait at all.
    input_.refuse_timer = true;
    ms = 500;
    EXPECT_EQ(pi_terminal_io_hook(11, 0, &ms), 0);
    // The refused start is the only call in the log: no pump and no timer stop follow it.
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_TIMER}));
}

TEST_F(PiTerminalHookTest, OneLookConsumesMarkersAtTheHead) {
    pi_inputq_push(PI_EV_BLOCK_BEGIN);
    pi_inputq_push('k');
    // The look removes the begin marker, which opens the typed block, but leaves 'k' queued for a
    // later read.
    EXPECT_EQ(pi_terminal_io_hook(5, 0, nullptr), 1);
    EXPECT_EQ(pi_inputq_count(), 1);
    EXPECT_EQ(pi_inputq_peek(), 'k');
    EXPECT_TRUE(pi_typed_block_active());
    EXPECT_TRUE(fake_.calls_of(PI_OP_PUMP).empty());

    reset();
    pi_inputq_push(PI_EV_BLOCK_BEGIN);
    pi_inputq_push(PI_EV_BLOCK_END);
    // Both markers are consumed, opening and closing the block. No key remains, so the answer is
    // 0.
    EXPECT_EQ(pi_terminal_io_hook(5, 0, nullptr), 0);
    EXPECT_EQ(pi_inputq_count(), 0);
    EXPECT_FALSE(pi_typed_block_active());
    // One look pumps but never waits.
    EXPECT_EQ(input_.waits(), 0);
}

// The time-out is the integer the pointer addresses (the integer argument is
// not read).
TEST_F(PiTerminalHookTest, WaitWithATimeoutRunsTheTimer) {
    int tenths = 3;
    EXPECT_EQ(pi_terminal_io_hook(5, 0, &tenths), 0);
    const std::vector<int> ops = fake_.ops({PI_OP_PUMP, PI_OP_TIMER, PI_OP_TIMER_RUNNING});
    // The number of pumps in between is not fixed, so only both ends of the log are checked. This
    // guard keeps the indexing below in range.
    ASSERT_GE(ops.size(), 4u);
    EXPECT_EQ(ops.front(), PI_OP_TIMER);
    EXPECT_EQ(fake_.calls_of(PI_OP_TIMER).front().arg, 3);
    EXPECT_EQ(ops[1], PI_OP_PUMP);
    EXPECT_EQ(ops[ops.size() - 2], PI_OP_TIMER_RUNNING);
    EXPECT_EQ(ops.back(), PI_OP_TIMER);
    EXPECT_EQ(fake_.calls_of(PI_OP_TIMER).back().arg, 0);
    EXPECT_FALSE(input_.timer_running());

    // Input that arrives before the time runs out ends the wait with 1.
    fake_.clear_log();
    // 200 ms falls inside the time-out of three tenths, 300 ms.
    input_.text_at(input_.now() + 200, "z");
    EXPECT_EQ(pi_terminal_io_hook(5, 0, &tenths), 1);
    // The wait only reported the key, and this read takes it from the queue.
    EXPECT_EQ(pi_terminal_io_hook(4, 0, nullptr), 'z');
}

TEST_F(PiTerminalHookTest, RunningAProgramAnswersTheDriversAnswer) {
    fake_.answer(PI_OP_RUN_PROGRAM, 7);
    char command[] = "ls";
    EXPECT_EQ(pi_terminal_io_hook(10, 1, command), 7);
    ASSERT_EQ(fake_.calls_of(PI_OP_RUN_PROGRAM).size(), 1u);
    EXPECT_EQ(fake_.calls_of(PI_OP_RUN_PROGRAM)[0].arg, 1);
    EXPECT_EQ(fake_.calls_of(PI_OP_RUN_PROGRAM)[0].data, command);
}

TEST_F(PiTerminalHookTest, ReadsKeysPushedByThePump) {
    input_.text("ab");
    input_.keys({PI_EV_BLOCK_BEGIN, PI_EV_NEXT_OCCURRENCE, PI_EV_NEXT_OCCURRENCE, PI_EV_BLOCK_END});
    EXPECT_EQ(pi_terminal_io_hook(4, 0, nullptr), 'a');
    EXPECT_EQ(pi_terminal_io_hook(8, 0, nullptr), 'b');
    // Inside a typed block 4133 reads as key 266 for a plain read and as it
    // stands for the input loop's read.
    EXPECT_EQ(pi_terminal_io_hook(4, 0, nullptr), 266);
    EXPECT_EQ(pi_terminal_io_hook(8, 0, nullptr), PI_EV_NEXT_OCCURRENCE);
    // Answers 0 because no key is left. Once it returns, the end marker is gone too and the block
    // is closed.
    EXPECT_EQ(pi_terminal_io_hook(9, 0, nullptr), 0);
    EXPECT_EQ(pi_inputq_count(), 0);
    EXPECT_FALSE(pi_typed_block_active());
}

TEST_F(PiTerminalHookTest, PendingWorkIsPumpedUntilNoMessageIsLeft) {
    input_.text("a");
    input_.text("b");
    EXPECT_EQ(pi_process_pending(), 0);
    // Two messages take three pumps: the third finds nothing, and that ends the loop.
    EXPECT_EQ(fake_.ops({PI_OP_PUMP, PI_OP_FLUSH_NOTICE}), (std::vector<int>{PI_OP_PUMP, PI_OP_PUMP, PI_OP_PUMP}));
    EXPECT_EQ(pi_inputq_count(), 2);

    // The display flush tells the driver first, then pumps the same way.
    fake_.clear_log();
    input_.text("c");
    EXPECT_EQ(pi_display_flush(), 0);
    EXPECT_EQ(fake_.ops({PI_OP_PUMP, PI_OP_FLUSH_NOTICE}),
              (std::vector<int>{PI_OP_FLUSH_NOTICE, PI_OP_PUMP, PI_OP_PUMP}));
    EXPECT_EQ(input_.waits(), 0);
}

}  // namespace
