#include "guistart.h"

#include <cstdio>
#include <string>

#include "app/program.h"
#include "foundation/setup.h"
#include "foundation/startup.h"
#include "pi/piglobals.h"
#include "pi/piindex.h"
#include "screens/memform.h"
#include "support/fakepidriver.h"

namespace ost_test {

namespace {

void install_fake(const char*) { pi_set_driver_callback(&FakePiDriver::entry); }

// Set-up of the layer makes its menu tables anew on every start: the tables
// of an earlier run in this process are freed first.
void forget_earlier_menu_tables() {
    PiMenuState& menus = *pi_globals().menu_state;
    for (PiIndexTable** table : {&menus.menus, &menus.items, &menus.installs}) {
        pi_index_table_free(*table);
        *table = nullptr;
    }
}

bool g_started = false;  // a run has started the screen manager in this process

}  // namespace

GuiStartRun run_gui_start(const std::vector<uint8_t>& start_screen) { return run_gui_start(start_screen, {}); }

GuiStartRun run_gui_start(const std::vector<uint8_t>& start_screen, const GuiStartSetup& setup) {
    GuiStartRun run;
    forget_earlier_menu_tables();
    // The installer puts the fake in. A real driver is set up once per
    // process and keeps its entry for a second run.
    if (setup.installer == nullptr) pi_set_driver_callback(nullptr);
    if (memform_add("start", start_screen.data(), static_cast<long>(start_screen.size())) != 0) return run;
    FILE* console_in = std::tmpfile();
    FILE* console_out = std::tmpfile();
    setup_set_console(console_in, console_out);

    rt_program_steps_set(ost_program_steps());
    ost_pi_driver_installer_set(setup.installer != nullptr ? setup.installer : install_fake);
    std::vector<std::string> words = {"test_pistart", "-gui"};
    if (setup.arguments.empty()) words.emplace_back("start");
    words.insert(words.end(), setup.arguments.begin(), setup.arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    run.first_start = !g_started;
    g_started = true;
    // The run's things are put back however it ends: a test's exit function
    // may leave rt_main by throwing.
    struct AfterRun {
        GuiStartRun& run;
        FILE* console_in;
        FILE* console_out;
        ~AfterRun() {
            ost_pi_driver_installer_set(nullptr);
            run.console_written = std::ftell(console_out);
            setup_set_console(stdin, stdout);
            std::fclose(console_in);
            std::fclose(console_out);
            memform_clear();
        }
    };
    {
        AfterRun after{run, console_in, console_out};
        if (setup.before_main) setup.before_main();
        run.result = rt_main(static_cast<int>(words.size()), argv.data());
    }
    return run;
}

}  // namespace ost_test
