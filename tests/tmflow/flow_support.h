// Shared parts of the end-to-end transaction tests (flow_env.cpp starts the
// runtime once for the program).
#pragma once

#include "support/scriptterm.h"

namespace tm_flow {

// The scripted terminal the runtime runs on.
extern ost_test::ScriptTerminal* g_term;

}  // namespace tm_flow
