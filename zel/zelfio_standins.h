// Stand-ins for services that Zel file input and output and sm_shell use, whose
// owners are not part of the tree yet.
//
// Each has the name and arguments its owner will give it and the least
// behaviour these callers need; the owner replaces it (and removes it from
// here) when it is built.
#pragma once

#include "sm_msg.h"
// sm_leave and sm_return live with the start-up.
#include "sm_exec.h"
// The word-wrapped text access functions live in include/sm_wrap.h.
#include "sm_wrap.h"
