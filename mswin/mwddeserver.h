// The DDE server: the service is the application name, topics are screens
// (opened on demand), items are named fields.
#pragma once

#include "winsys/win32.h"

struct ScreenRecord;

struct DdeAdviseItem {
    char* name = nullptr;  // owned
    DdeAdviseItem* next = nullptr;
};

struct DdeServerConv {
    HCONV conversation = nullptr;
    char* topic_text = nullptr;        // owned
    const char* topic_name = nullptr;  // into topic_text, past the window prefix
    DdeAdviseItem* advise = nullptr;
    DdeServerConv* next = nullptr;
};

int mw_dde_srv_connect(int same_instance, HSZ service, HSZ topic);
void mw_dde_srv_conv_start(HSZ topic, HCONV conv);
void mw_dde_srv_conv_end(HCONV conv);
HDDEDATA mw_dde_srv_request(HSZ topic, HSZ item, UINT format);
int mw_dde_srv_advise(UINT type, UINT format, HCONV conv, HSZ item);
HDDEDATA mw_dde_srv_poke(HDDEDATA data, HSZ topic, HSZ item);
HDDEDATA mw_dde_srv_execute(HDDEDATA data);
// Frees every server conversation record (DDE shut-down).
void mw_dde_srv_conversations_free();

// Writes received text into a field of a screen still on the window stack.
void mw_dde_data_to_field(const char* text, DWORD size, const char* field_name, ScreenRecord* screen);
void mw_dde_text_to_field(const char* text, DWORD size, const char* field_name, ScreenRecord* screen);
// 1 when a server conversation on the screen's topic has an advise item.
int mw_dde_topic_watched(const char* screen_name);
// The default warm-link notifier.
void mw_dde_warm_notify(const char* screen_name, const char* field_name);
// The handle's text in a new block (delete[]), or null.
char* mw_dde_hsz_string(HSZ handle);
// Adds the window prefix's length (one or two ampersands) to count.
void mw_dde_topic_skip(const char* topic, int* count);
