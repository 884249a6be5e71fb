// The engines of ostrun32's start-up table, registered by the program's own
// start-up (with "-gui" over the recording fake driver): the engines in the
// table's order, the first registered current afterwards, and a failing
// registration that stops the table and ends the program after a full
// shut-down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "dbi/engine.h"
#include "foundation/startup.h"
#include "guistart.h"
#include "pi/pidriver.h"
#include "pi/pimouse.h"
#include "sm_keys.h"
#include "support/fakepidriver.h"
#include "support/fakepiinput.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiInput;

// Each registration as "name:result", with the current engine after it.
std::vector<std::string> g_registered;
std::string g_current_after;
// The engine whose registration fails, with the message number it answers.
std::string g_failing;
constexpr int kFailure = 53249;

int logging_register(const char* name, int (*support)(int op), int flags, const char* args) {
    const int result = g_failing == name ? kFailure : dm_init(name, support, flags, args);
    g_registered.push_back(std::string(name) + ":" + std::to_string(result));
    const EngineRecord* current = dbi_engine_find(nullptr);
    g_current_after = current != nullptr && current->name != nullptr ? current->name : "";
    return result;
}

int no_support(int) { return 0; }

// The driver's key table: the start-up takes it in place of a key file.
void with_key_table(FakePiDriver& fake) { fake.key_tables[0] = {FakePiDriver::key_entry({27}, EXIT, "Esc")}; }

std::vector<uint8_t> start_screen() {
    return ost_test::ScreenBuilder("start", 10, 40).field("name", 2, 2, 10).bytes();
}

class EngineStartUp : public ::testing::Test {
protected:
    void SetUp() override {
        // The key source asks the mouse driver to wait first; only a driver
        // that answers "not supported" lets it wait on the layer's input.
        if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
        ost_test::use_build_runtime_files();
        g_registered.clear();
        g_current_after.clear();
        g_failing.clear();
    }
    // Runs the program with the registrations logged and the engine table
    // given (null: the program's own).
    ost_test::GuiStartRun run(const RtEngineRow* (*table)()) {
        ost_test::GuiStartSetup setup;
        setup.before_main = [table] {
            RtProgramSteps steps = rt_program_steps();
            steps.engine_register = logging_register;
            if (table != nullptr) steps.engine_table = table;
            rt_program_steps_set(steps);
        };
        return ost_test::run_gui_start(start_screen(), setup);
    }
};

TEST_F(EngineStartUp, OdbcIsRegisteredFirstAndStaysCurrent) {
    FakePiDriver fake;
    with_key_table(fake);
    FakePiInput input(fake);
    input.keys({EXIT});
    const ost_test::GuiStartRun result = run(nullptr);
    EXPECT_EQ(result.result, 0);
    EXPECT_EQ(g_registered, (std::vector<std::string>{"odbc:0", "vdb:0"}));
    // Without a "default" key in the initialisation file the first engine
    // registered is the current one.
    EXPECT_EQ(g_current_after, "odbc");
}

const RtEngineRow* three_engines() {
    static const RtEngineRow kRows[] = {
        {"first", no_support, 0, nullptr},
        {"second", no_support, 0, nullptr},
        {"third", no_support, 0, nullptr},
        {nullptr, nullptr, 0, nullptr},
    };
    return kRows;
}

TEST_F(EngineStartUp, AFailingEngineStopsTheTableAndEndsTheProgramAfterShutDown) {
    FakePiDriver fake;
    with_key_table(fake);
    FakePiInput input(fake);
    // Acknowledges the message; it comes while the message waits (keys typed
    // before a message are discarded).
    input.keys_at(input.now() + 1000, {XMIT});
    g_failing = "second";
    const ost_test::GuiStartRun result = run(three_engines);
    EXPECT_EQ(result.result, 2);
    // The third engine is not registered.
    EXPECT_EQ(g_registered, (std::vector<std::string>{"first:0", "second:" + std::to_string(kFailure)}));
    // The shut-down ran: the screen manager is down and the driver was told
    // to quit.
    EXPECT_EQ(rt_active(), 0);
    EXPECT_EQ(fake.ops({PI_OP_QUIT}), (std::vector<int>{PI_OP_QUIT}));
}

}  // namespace
