// The control hook's dispatcher against the recording fake driver: the
// operations it hands to the driver (as they are, or with a fixed integer, no
// pointer, a fixed answer, a mapped answer or a modal loop around them), the
// notices it answers itself, and the operations whose values it puts right on
// arrival.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "props/objcopy.h"
#include "support/fakepidriver.h"

namespace {

using ost_test::FakePiDriver;

constexpr int kArg = 5;             // the integer every case passes
constexpr int kDriverAnswer = 77;   // what the driver answers every case

struct PassCase {
    int control;
    int driver;
    int want_arg;     // the integer the driver gets
    bool want_data;   // the driver gets the caller's pointer (else null)
    int want_result;  // kDriverAnswer: the driver's answer is passed on
};

const PassCase kPassCases[] = {
    {512, 1, 0, false, 0},  // quit
    {516, 3098, kArg, true, 0},
    {519, 16, 0, true, kDriverAnswer},
    {520, 17, kArg, false, kDriverAnswer},
    {521, 18, kArg, true, kDriverAnswer},
    {793, 801, 0, true, kDriverAnswer},
    {1027, 2306, kArg, true, 0},
    {1293, 2064, kArg, false, kDriverAnswer},
    {1296, 2067, kArg, true, kDriverAnswer},
    {1538, 2563, kArg, true, kDriverAnswer},
    {2304, 3074, kArg, true, kDriverAnswer},
    {2305, 3099, kArg, true, kDriverAnswer},
    {3097, 3089, kArg, true, kDriverAnswer},
    {3852, 1544, kArg, true, 0},
    {4608, 3085, kArg, true, kDriverAnswer},
    {4609, 3090, kArg, true, kDriverAnswer},
    {4610, 3091, kArg, true, kDriverAnswer},
    {4611, 3092, kArg, true, kDriverAnswer},
    {4612, 3094, kArg, true, kDriverAnswer},
    {4613, 3095, 0, false, kDriverAnswer},
    {4615, 12, kArg, true, kDriverAnswer},
    {4616, 3097, kArg, true, kDriverAnswer},
    {4617, 3100, kArg, true, 0},
    {5120, 3840, kArg, true, kDriverAnswer},
    {5376, 4096, kArg, true, kDriverAnswer},
};

TEST(PiControl, PassesEachDriverRow) {
    for (const PassCase& c : kPassCases) {
        SCOPED_TRACE(c.control);
        FakePiDriver fake;
        fake.answer(c.driver, kDriverAnswer);
        char record[64] = "record";
        EXPECT_EQ(pi_control_dispatch(c.control, kArg, record), c.want_result);
        ASSERT_EQ(fake.calls().size(), 1u);
        const auto& call = fake.calls()[0];
        EXPECT_EQ(call.op, c.driver);
        EXPECT_EQ(call.arg, c.want_arg);
        EXPECT_EQ(call.data, c.want_data ? static_cast<void*>(record) : nullptr);
    }
}

struct ToolbarCase {
    const char* what;
    int driver_answer;
    int want;
};

const ToolbarCase kToolbarCases[] = {
    {"done", -18, 0},
    {"no such toolbar", -1, -2},
    {"no toolbar support", 0, -6},
    {"no such property", -2, -1},
    {"any other answer", 3, -1},
};

TEST(PiControl, MapsToolbarPropertyAnswers) {
    const int rows[][2] = {{1294, 2065}, {1295, 2066}};
    for (const auto& row : rows) {
        for (const ToolbarCase& c : kToolbarCases) {
            SCOPED_TRACE(testing::Message() << row[0] << " " << c.what);
            FakePiDriver fake;
            fake.answer(row[1], c.driver_answer);
            int32_t value = 16;
            EXPECT_EQ(pi_control_dispatch(row[0], 3233, &value), c.want);
            ASSERT_EQ(fake.ops(), std::vector<int>{row[1]});
            EXPECT_EQ(fake.calls()[0].arg, 3233);
            EXPECT_EQ(fake.calls()[0].data, &value);
        }
    }
}

TEST(PiControl, DialogsRaiseTheModalDepthDuringTheCall) {
    for (const auto& row : {std::pair{2304, 3074}, std::pair{2305, 3099}}) {
        SCOPED_TRACE(row.first);
        FakePiDriver fake;
        PiCaretState& caret = *pi_globals().caret_state;
        const int before = caret.modal_depth;
        int during = -1;
        fake.handle(row.second, [&](int, void*) {
            during = caret.modal_depth;
            return 1;
        });
        EXPECT_EQ(pi_control_dispatch(row.first, 0, nullptr), 1);
        EXPECT_EQ(during, before + 1);
        EXPECT_EQ(caret.modal_depth, before);
    }
}

TEST(PiControl, NoticesAndUnknownCodesAnswerZeroWithoutTheDriver) {
    const int codes[] = {3082, 3087, 3090, 3091, 3093, 3094, 3095, 3102, 3110, 1284, 0, 514, 4000, 6000, -1};
    for (const int op : codes) {
        SCOPED_TRACE(op);
        FakePiDriver fake;
        char record[64] = {};
        EXPECT_EQ(pi_control_dispatch(op, kArg, record), 0);
        EXPECT_TRUE(fake.calls().empty());
    }
}

TEST(PiControl, HideSendsNothingUnlessHiddenWindowsAreKept) {
    FakePiDriver fake;
    PiDriverOptions& options = *pi_globals().driver_options;
    const int32_t saved = options.flags;
    options.flags = saved & ~PI_DRVOPT_KEEP_HIDDEN;
    EXPECT_EQ(pi_control_dispatch(779, 0, nullptr), 0);
    EXPECT_TRUE(fake.calls().empty());
    options.flags = saved;
}

TEST(PiControl, KeyTablesComeFromTheDriverInOrder) {
    FakePiDriver fake;
    EXPECT_EQ(pi_control_dispatch(518, 0, nullptr), 0);
    EXPECT_EQ(fake.ops(), (std::vector<int>{13, 14, 15}));
}

TEST(PiControl, GotoEventCodeIsTheOnlyGoto) {
    EXPECT_EQ(pi_control_dispatch(4614, 4131, nullptr), 1);
    EXPECT_EQ(pi_control_dispatch(4614, 4130, nullptr), 0);
}

TEST(PiControl, DefaultRowMarginIsReadWithMinusOne) {
    const int saved = pi_control_dispatch(3853, -1, nullptr);
    EXPECT_EQ(pi_control_dispatch(3853, 4, nullptr), 4);
    EXPECT_EQ(pi_control_dispatch(3853, -1, nullptr), 4);
    pi_control_dispatch(3853, saved, nullptr);
}

// The screen manager reads a selection length of 0 as a selection of no
// characters; without a selection it must see -1.
TEST(PiControl, NoSelectionAnswersMinusOne) {
    FakePiDriver fake;
    int start = 0;
    EXPECT_EQ(pi_control_dispatch(2561, 1, &start), -1);
}

// An object rectangle whose object has no presentation object keeps its
// presentation corners and is not reported as filled.
TEST(PiControl, RectangleOfAnObjectWithoutPresentationIsNotFilled) {
    FakePiDriver fake;
    ObjRect rect{};
    rect.gui_left = 11;
    rect.gui_bottom = 12;
    EXPECT_NE(pi_control_dispatch(5121, 0, &rect), 0);
    EXPECT_EQ(rect.gui_left, 11);
    EXPECT_EQ(rect.gui_bottom, 12);
}

}  // namespace
