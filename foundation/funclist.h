// The prototyped function list: the runtime's exported C functions offered by
// name, with their argument letters, to Zel programs and control strings
// (install kind 20). Each entry is {name with argument letters, function,
// result flags: 8 integer, 0x0c text, 0x18 floating point, 0x28 discarded}.
#pragma once

#include "sm_install.h"

// Installs the list into kind 20 at the first call; later calls do nothing.
void capi_install();
// The same installation under the property interface's name.
void pr_proto_list_install();
// The entries, for inspection: their number and the name of one.
int capi_entry_count();
const char* capi_entry_name(int index);

// A function of any type as an installed function's pointer (cast back to its
// own type when it is called).
template <typename F>
sm_ifunc ifunc_of(F* function) {
    return reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(function));
}
