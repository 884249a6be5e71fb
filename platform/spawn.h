// Starting child processes: the one place where the project spawns a program
// (the terminal's shell commands, the foundation's program runs, the window
// layer's CreateProcess).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

struct SpawnOptions {
    // Look the program up along PATH when its name holds no slash.
    bool search_path = false;
    // Standard input and outputs on /dev/null, and a session of its own.
    bool quiet = false;
    // Pass on only the standard descriptors 0 to 2.
    bool close_other_files = false;
    // SIGINT and SIGQUIT at their defaults and no signal blocked in the child,
    // for a caller that ignores them while it waits.
    bool default_interrupts = false;
};

// Starts program with argv (null-terminated, argv[0] first). Returns 0 with
// *child set, or the error number; never waits.
int spawn_start(const char* program, char* const argv[], const SpawnOptions& options, pid_t* child);

// Starts "/bin/sh -c command". Returns 0 with *child set, or the error number.
// A command the shell does not find ends with status 127.
int spawn_shell(const char* command, const SpawnOptions& options, pid_t* child);

// Waits for the child (retrying after signals). Returns 0 with *wait_status
// set to the raw status of waitpid, or -1.
int spawn_wait(pid_t child, int* wait_status);

// Looks at the child without waiting: 1 with *wait_status set when it has
// ended, 0 while it runs, -1 on error.
int spawn_poll(pid_t child, int* wait_status);

// The exit status of a raw wait status, 128 plus the signal that ended the
// child, or -1.
int spawn_exit_code(int wait_status);

// Runs a program found along PATH (argv null-terminated, argv[0] its name)
// with its input and errors on /dev/null, and gives what it writes to its
// standard output, at most max_bytes of it, in *output. A child still running
// after timeout_ms milliseconds is killed. Returns its exit status, or -1 when
// it could not be started or was killed.
int spawn_output(char* const argv[], size_t max_bytes, int timeout_ms, std::string* output);
