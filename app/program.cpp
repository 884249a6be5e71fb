// The program's start-up steps; see program.h.
#include "app/program.h"

#include <cstring>

#include "dm_dbi.h"
#include "foundation/oshooks.h"
#include "foundation/video.h"
#include "platform/tty.h"
#include "zel/dbhook.h"

namespace {

// Takes "-ini file" (or "/ini file") out of the arguments: the file becomes
// the initialisation file. A following argument that begins with "-" is not
// taken as the file (the option alone is removed then); one that begins with
// "/" is, since here that is an absolute path, not an option.
void ini_option_take(int* argc, char** argv) {
    for (int k = 1; k < *argc; ++k) {
        const char* a = argv[k];
        if ((a[0] != '-' && a[0] != '/') || std::strcmp(a + 1, "ini") != 0) continue;
        int taken = 1;
        if (k + 1 < *argc && argv[k + 1][0] != '-') {
            dbi_set_ini_name(argv[k + 1]);
            taken = 2;
        }
        for (int j = k; j + taken <= *argc; ++j) argv[j] = argv[j + taken];
        *argc -= taken;
        --k;
    }
}

// The character-mode terminal: the platform's terminal-I/O hook over standard
// input and output, sending the loaded video file's strings.
void terminal_setup(int* argc, char*** argv) {
    tty_strings_set(video_format);
    os_hooks.device = tty_hook;
    ini_option_take(argc, *argv);
}

int database_init() { return dm_dbi_init(); }

int database_init_2() { return dm_dbi_init_2(); }

}  // namespace

RtProgramSteps ost_program_steps() {
    RtProgramSteps steps;
    steps.presentation_setup = terminal_setup;
    steps.dbi_init = database_init;
    steps.engine_table = ost_engine_table;
    steps.engine_register = dm_init;
    steps.install_app_lists = rt_install_app_lists;
    steps.dbi_init_2 = database_init_2;
    return steps;
}
