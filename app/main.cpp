// The runtime program ostrun32: runs an application in the terminal.
//
//   ostrun32 [start-screen] [-ini file]
//
// The runtime's files are found through SMBASE (see the set-up defaults).
#include "app/program.h"

int main(int argc, char** argv) {
    rt_program_steps_set(ost_program_steps());
    return rt_main(argc, argv);
}
