// The DDE server: least versions until the real ones land.
#include "mswin/mwddeserver.h"

int mw_dde_srv_connect(int, HSZ, HSZ) { return 0; }
void mw_dde_srv_conv_start(HSZ, HCONV) {}
void mw_dde_srv_conv_end(HCONV) {}
HDDEDATA mw_dde_srv_request(HSZ, HSZ, UINT) { return nullptr; }
int mw_dde_srv_advise(UINT, UINT, HCONV, HSZ) { return 0; }
HDDEDATA mw_dde_srv_poke(HDDEDATA, HSZ, HSZ) { return nullptr; }
HDDEDATA mw_dde_srv_execute(HDDEDATA) { return nullptr; }
void mw_dde_srv_conversations_free() {}
void mw_dde_data_to_field(const char*, DWORD, const char*, ScreenRecord*) {}
void mw_dde_text_to_field(const char*, DWORD, const char*, ScreenRecord*) {}
int mw_dde_topic_watched(const char*) { return 0; }
void mw_dde_warm_notify(const char*, const char*) {}
char* mw_dde_hsz_string(HSZ) { return nullptr; }
void mw_dde_topic_skip(const char* topic, int* count) {
    if (topic == nullptr || count == nullptr || topic[0] != '&') return;
    *count += topic[1] == '&' ? 2 : 1;
}
