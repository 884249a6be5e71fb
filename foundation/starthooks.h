// The start-up hooks: how the libraries above the screen manager join its
// start-up and shut-down.
//
// The screen manager's start-up (sm_xinitcrt) and shut-down (sm_xresetcrt)
// bring up and take down the screen manager's own parts: the set-up, the
// message, video and key files, the terminal, the installed functions and the
// core property vocabularies. The libraries above it (chart support, mail
// objects, the transaction monitor, COM) take part through the steps of this
// record, which the program installs before it starts the screen manager
// (app/wiring.h). The screen manager never calls them by name, and a program
// that installs no steps runs the screen manager alone. An empty step is
// skipped.
//
// One thread.
#pragma once

struct SmStartHooks {
    // Once per process, at the first start-up, before the set-up files are
    // read.
    void (*first_start)() = nullptr;
    // At the end of every start-up, after the core property vocabularies are
    // registered.
    void (*started)() = nullptr;
    // At the beginning of the shut-down, while the application's screens are
    // still open.
    void (*ending)() = nullptr;
    // During the shut-down, after the screens are closed and the databases
    // reset, before the shared libraries are let go.
    void (*screens_closed)() = nullptr;
    // At the end of the shut-down, after the terminal is left and before the
    // presentation layer is told to quit.
    void (*presentation_ending)() = nullptr;
};

// Replaces the steps (a copy is kept); returns the steps replaced.
SmStartHooks sm_start_hooks_set(const SmStartHooks& hooks);
