// Stand-ins for services that the calculator and the installed-function
// caller use, whose owners are not part of the tree yet.
//
// Each has the name and arguments its owner will give it and the least
// behaviour these callers need; the owner replaces it (and removes it from
// here) when it is built.
#pragma once

#include <cstdint>

#include "sm_install.h"

struct CalcValue;
struct ItemRef;

// The call interface (zel_call_with_values, zel_call_by_kind), now built.
#include "zel/zelcall.h"

// Colon expansion (zel_colon_expand), now built.
#include "zel/colon.h"

// The property interface (pr_name_to_id, pr_error_msg, sm_prop_error,
// pr_app_int_get), now built.
#include "props/propapi.h"
