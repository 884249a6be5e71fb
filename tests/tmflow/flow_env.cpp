// The environment of the end-to-end transaction tests: the runtime started in
// this process as ostrun32 starts it (the program's own steps: the database
// interface with the program's engine table, the application's lists and the
// transaction manager's start-up), over a scripted terminal instead of the
// user's terminal, with the runtime's files from the build's base directory.
// The ODBC driver manager reads the tests' own configuration (the SQLite
// driver), named before the ODBC engine starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/program.h"
#include "flow_support.h"
#include "foundation/startup.h"
#include "odbc/odbc_test_support.h"

namespace tm_flow {

ost_test::ScriptTerminal* g_term = nullptr;

namespace {

void scripted_terminal_setup(int*, char***) { g_term->install(); }

class FlowEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        odbc_test::config();
        ost_test::use_build_runtime_files();
        static ost_test::ScriptTerminal term(25, 80);
        g_term = &term;
        RtProgramSteps steps = ost_program_steps();
        steps.presentation_setup = scripted_terminal_setup;
        rt_program_steps_set(steps);
        static char name[] = "test_tmflow";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        char** args = argv;
        ASSERT_EQ(rt_start_up(&argc, &args), 0);
    }
};

const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new FlowEnvironment);

}  // namespace
}  // namespace tm_flow
