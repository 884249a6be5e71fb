// Group breaks and contexts.
//
// A detail's groups (outermost first) break when the value of their break
// field changes from one row to the next: the footers of the changed group
// and of every group inside it print with the values of the row before the
// break (a context swapped in), innermost first, then the headers print for
// the new row, outermost first. Keep bits of the invocation hold a header
// with its first row (0x1) and the output of one row (0x2) on one page.
//
// A context (typed handle of type 8) is a snapshot of the values of the
// widgets whose context property names its kind: 1 group, 2 page (which also
// saves the run flags of the groups). Swapping it twice restores the fields.
//
// One thread.
#pragma once

#include <string>
#include <vector>

#include "report/rwhandle.h"

struct RwObject;

// Group run flags.
constexpr int RW_GRP_HEADER_PRINTED = 0x01;
constexpr int RW_GRP_HEADER_OUTPUT = 0x02;
constexpr int RW_GRP_FOOTER_PHASE = 0x04;
constexpr int RW_GRP_ESTABLISHED = 0x08;
constexpr int RW_GRP_RUNNING = 0x10;

int rw_break_init(RwHandle run);
int rw_break_check(RwHandle run);
int rw_break_final(RwHandle run);
int rw_break_refresh(RwHandle run);
int rw_break_running_headers(RwHandle run);
int rw_break_field_state(RwHandle run, int field);
// The detail's pre-break calls; 0 or the first non-zero call result.
int rw_prebreak_calls(RwHandle detail);
// Splits calls at ";" outside quotes (a backslash protects the next character).
void rw_prebreak_split(const char* text, std::vector<std::string>* pieces);
// Forgets the run state of the groups of a tree that is being freed.
void rw_break_forget(RwObject* groups);

RwHandle rw_context_new(RwHandle run, RwObject* object);
void rw_context_swap(RwHandle context);
void rw_context_free(RwHandle context);
// Subtracts every saved value from the sum widget of the same field when
// the object initialises that widget.
void rw_context_apply(RwHandle context, RwHandle run, RwObject* object);
