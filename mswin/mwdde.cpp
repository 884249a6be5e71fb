// The DDE links of fields: nothing is connected, released or told yet.
#include "mswin/mwdde.h"

void* mw_dde_link_make(FieldDriverRecord*, const char*, ScreenRecord*) { return nullptr; }
void mw_dde_link_remove(FieldDriverRecord*, int, ScreenRecord*) {}
void mw_dde_post_advise(ScreenRecord*, int) {}
