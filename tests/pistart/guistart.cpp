#include "guistart.h"

#include <cstdio>

#include "app/program.h"
#include "foundation/setup.h"
#include "foundation/startup.h"
#include "pi/piglobals.h"
#include "screens/memform.h"
#include "support/fakepidriver.h"

namespace ost_test {

namespace {

int install_fake() {
    pi_set_driver_callback(&FakePiDriver::entry);
    return 0;
}

}  // namespace

GuiStartRun run_gui_start(const std::vector<uint8_t>& start_screen) {
    GuiStartRun run;
    pi_set_driver_callback(nullptr);  // the installer puts the fake in
    if (memform_add("start", start_screen.data(), static_cast<long>(start_screen.size())) != 0) return run;
    FILE* console_in = std::tmpfile();
    FILE* console_out = std::tmpfile();
    setup_set_console(console_in, console_out);

    rt_program_steps_set(ost_program_steps());
    ost_pi_driver_installer_set(install_fake);
    static char program[] = "test_pistart";
    static char gui[] = "-gui";
    static char start[] = "start";
    char* argv[] = {program, gui, start, nullptr};
    run.result = rt_main(3, argv);

    run.console_written = std::ftell(console_out);
    setup_set_console(stdin, stdout);
    std::fclose(console_in);
    std::fclose(console_out);
    memform_clear();
    return run;
}

}  // namespace ost_test
