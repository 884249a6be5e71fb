// The test-automation agent (see mwqap.h).
#include "mswin/mwqap.h"

bool mw_qap_wanted() { return false; }

void mw_qap_init() {}

void mw_qap_term() {}
