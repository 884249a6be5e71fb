// The DDE client links of fields: one link node per server application and
// topic with its conversation list, one item entry per linked field.
#pragma once

#include "winsys/win32.h"

struct MwDdeLink;
struct PiFieldDisplay;
struct ScreenRecord;

struct DdeLinkItem {
    HSZ item = nullptr;
    const char* field_name = nullptr;  // not owned
    ScreenRecord* screen = nullptr;
    MwDdeLink* link = nullptr;         // the field's link record
    DdeLinkItem* next = nullptr;
};

struct DdeLinkNode {
    HCONVLIST conversations = nullptr;  // none after a failed connect
    HSZ application = nullptr;
    HSZ topic = nullptr;
    DdeLinkItem* items = nullptr;
    DdeLinkNode* next = nullptr;
};

// Connects the field's link: the conversation list, or null.
HCONVLIST wc_dde_connect_list(MwDdeLink* link, const char* field_name, ScreenRecord* screen);
// Fills the link record from the link table and connects it.
HCONVLIST wc_dde_link_restore(MwDdeLink* link, const char* field_name, ScreenRecord* screen);
// Removes the field's link (field number counts from 1).
void wc_dde_link_remove(PiFieldDisplay* display, int field_number, ScreenRecord* screen);
// The first node of the application and topic (any topic when null), or the
// node whose list is the conversation's.
DdeLinkNode* wc_dde_link_find(HSZ application, HSZ topic, const CONVINFO* info);
// The client part of the callback (advise data, completed transactions).
HDDEDATA wc_dde_client_event(UINT type, HSZ topic, HSZ item, HCONV conv, HDDEDATA data, ULONG_PTR data1);
HSZ wc_dde_hsz(const char* text);
void wc_dde_hsz_free(HSZ handle);
// Frees every node with its conversations (DDE shut-down).
void wc_dde_link_nodes_free();
