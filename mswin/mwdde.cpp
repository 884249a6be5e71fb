// The DDE state: least versions until the real ones land.
#include "mswin/mwdde.h"

#include "sm_dde.h"

DdeState* mw_dde_state() { return nullptr; }
int mw_dde_init() { return 0; }
int mw_dde_shutdown() { return 0; }
HDDEDATA mw_dde_callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }
int mw_dde_post_advise_names(const char*, const char*) { return 0; }
void mw_dde_post_advise(ScreenRecord*, int) {}
void mw_dde_notifier_set(MwDdeNotifier) {}
void* mw_dde_link_make(FieldDriverRecord*, const char*, ScreenRecord*) { return nullptr; }
void mw_dde_link_remove(FieldDriverRecord*, int, ScreenRecord*) {}
HCONVLIST mw_dde_convlist_lookup(const char*, const char*) { return nullptr; }

extern "C" {
int sm_dde_client_connect_hot(char*, char*, char*, char*) { return 0; }
int sm_dde_client_connect_warm(char*, char*, char*, char*) { return 0; }
int sm_dde_client_connect_cold(char*, char*, char*, char*) { return 0; }
int sm_dde_client_request(char*, char*, char*, char*) { return 0; }
int sm_dde_client_disconnect(char*, char*, char*, char*) { return 0; }
int sm_dde_client_paste_link_hot(char*) { return 0; }
int sm_dde_client_paste_link_warm(char*) { return 0; }
int sm_dde_client_paste_link_cold(char*) { return 0; }
int sm_dde_execute(char*, char*, char*) { return 0; }
int sm_dde_poke(char*, char*, char*, char*) { return 0; }
void sm_dde_client_off(void) {}
void sm_dde_client_on(void) {}
void sm_dde_server_off(void) {}
void sm_dde_server_on(void) {}
}
