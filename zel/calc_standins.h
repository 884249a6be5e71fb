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

// Start-up and shut-down: the screen-manager shut-down (windows closed, hooks
// stopped, terminal restored). Nothing is open that needs it yet.
void rt_resetcrt();

// The call interface (zel_call_with_values, zel_call_by_kind), now built.
#include "zel/zelcall.h"

// Colon expansion (zel_colon_expand), now built.
#include "zel/colon.h"

// Property interface: the id of a property name, -1 when no vocabulary lists
// it. No vocabularies exist yet: -1.
int pr_name_to_id(const char* name);
// The message number of a property error code (33082 for codes without one of
// their own, 0 for the codes that have none).
int pr_error_msg(int code);
// The last property error (0 none). None is kept yet: 0.
int sm_prop_error();
// An integer application property (502 "ixo5_fmt_is_numeric", 519
// "ixo5_blank_not_numeric"). The application properties are not kept yet: 0.
int pr_app_int_get(int property);
