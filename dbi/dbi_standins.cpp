// Stand-ins for services whose owners are not in the tree yet; see
// dbi_standins.h.
#include "dbi/dbi_standins.h"

#include "foundation/errmsg.h"

void dbi_local_print(const char* text) { sm_err_print(text != nullptr ? text : "", 1); }
