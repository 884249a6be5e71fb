// The hooks and run-state flags that the operating-system services consult.
//
// The device hook (the terminal-I/O hook the presentation layer installs), the
// output filter hook, the middleware hook and the character-output function are
// installed by other layers; an empty slot means that no call is made. Until the
// hook registry and the start-up code own these slots, they live here.
#pragma once

// The device (terminal-I/O) hook: (operation, integer, pointer) -> result.
// Operations used here: 2 write a character, 3 flush, 10 run a command.
using OsDeviceHook = int (*)(int operation, int value, void* data);
// The output filter hook: offered every character (operation 2) and the flush
// (operation 3) before the device hook; a 0 answer to operation 2 consumes the
// character.
using OsOutputFilterHook = int (*)(int operation, int value, void* data);
// The middleware hook: request 118 (name) member exists, 119 (MiddlewareOpen*)
// open a member as a file object (0 on success), 120 (name) remove a member.
using OsMiddlewareHook = int (*)(int request, void* data);
// The character-output function of hook slot 3: called with -1 and the
// character; non-zero when it has written the character itself.
using OsCharOutputFn = int (*)(int number, char* character);

struct OsHooks {
    OsDeviceHook device = nullptr;
    OsOutputFilterHook output_filter = nullptr;
    OsMiddlewareHook middleware = nullptr;
    OsCharOutputFn char_output = nullptr;
    bool startup_finished = false;   // the screen manager's start-up has completed
};

// The one set of slots of the process.
extern OsHooks os_hooks;

struct KvFile;
// The record of middleware request 119.
struct MiddlewareOpen {
    const char* name;
    int mode;
    KvFile** file;
};
