// DDE client links: least versions until the real ones land.
#include "mswin/mwddeclient.h"

HCONVLIST wc_dde_connect_list(MwDdeLink*, const char*, ScreenRecord*) { return nullptr; }
HCONVLIST wc_dde_link_restore(MwDdeLink*, const char*, ScreenRecord*) { return nullptr; }
void wc_dde_link_remove(PiFieldDisplay*, int, ScreenRecord*) {}
DdeLinkNode* wc_dde_link_find(HSZ, HSZ, const CONVINFO*) { return nullptr; }
HDDEDATA wc_dde_client_event(UINT, HSZ, HSZ, HCONV, HDDEDATA, ULONG_PTR) { return nullptr; }
HSZ wc_dde_hsz(const char*) { return nullptr; }
void wc_dde_hsz_free(HSZ) {}
void wc_dde_link_nodes_free() {}
