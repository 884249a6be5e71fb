// The hook through which the Zel statements receive_args and return_args reach
// the COM events of the integration layer.
//
// Inside the handler of a COM event, receive_args copies the event's arguments
// into fields or variables and return_args gives values to its by-reference
// parameters. The integration layer installs both functions when it installs
// its COM functions at start-up; each answers 1 when a COM event took the text.
// Without them (or when they do not take it) the statements go to the
// application hook.
#pragma once

using ZelComArgsFunction = int (*)(const char* text);

struct ZelComArgsHooks {
    ZelComArgsFunction receive = nullptr;    // receive_args
    ZelComArgsFunction give_back = nullptr;  // return_args
};

// Installs the hooks (nulls remove them).
void zel_set_com_args_hooks(ZelComArgsFunction receive, ZelComArgsFunction give_back);
// The hooks installed now.
const ZelComArgsHooks& zel_com_args_hooks();
