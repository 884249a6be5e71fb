// Details and their data sources.
//
// A Detail object runs its statements once per row of a data source; an
// Instance runs them once. The source is chosen by the detail's source kind:
//   15 SQL (a declared cursor "_RWC_xxxx", or none with the detail's flag 1),
//   16 an already declared cursor, 17 a bundle (Receive), 27 the transaction
//   manager, 31 an application function.
// Every source fetches into the report screen's fields and variables, so the
// statements print the row's values. A source answers an operation (1 open
// and fetch the first row, 2 close, 4 fetch the next row) with 0 a row is
// ready, 3 no more rows, -1 error, or from 4 only 2, 4, 5 skip, end report,
// end run.
//
// A detail is a typed handle of type 4. One thread.
#pragma once

#include <string>

#include "report/rwhandle.h"

struct RwObject;

struct RwDetail {
    RwHandle run;
    RwObject* object;
    int rows;          // rows that produced output
    int advanced;      // a group footer already counted the current row
    char* text;
    char* state;
    int (*source)(RwDetail* detail, int operation);
};

RwDetail* rw_detail_get(RwHandle detail);
// The detail handle, or 0 when the detail is not to be run.
RwHandle rw_detail_open(RwHandle run, RwObject* object);
// 0 to go on, 1 to stop.
int rw_detail_next(RwHandle detail);
int rw_detail_row(RwHandle detail);
int rw_detail_close(RwHandle detail);
int rw_detail_rows(RwHandle detail);
// Selects the innermost open transaction-manager source again ("CHANGE").
void rw_tm_reselect();
// Open transaction-manager sources (their name stack's depth).
int rw_tm_depth();
// The application's data hook: the name of a control function that every
// detail calls in place of its own source, with (operation, detail text),
// once more with operation 4 after an open that answers 0. Empty (the
// default) for none; nothing in the runtime sets it. Gives the previous name.
std::string rw_data_hook_set(const char* name);
