// The driver's DDE state: one DDE instance per process, its callback, the
// change notices that feed the server's advise links, and the switches.
//
// Client links live in mwddeclient (link nodes and their conversation lists),
// the server's conversations in mwddeserver; both keep their lists here.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "winsys/win32.h"

struct DdeLinkNode;
struct DdeServerConv;
struct FieldDriverRecord;
struct ScreenRecord;

// The warm-link notifier: (screen name, field name).
using MwDdeNotifier = void (*)(const char* screen_name, const char* field_name);

struct DdeState {
    DWORD instance = 0;
    HSZ service = nullptr;          // the application name
    int code_page = CP_WINANSI;
    UINT table_format = 0;          // "XLTABLE"
    UINT link_format = 0;           // "Link"
    int server_off = 0;
    int client_off = 0;
    int linking = 0;                // set before a client connect, cleared when it fails
    DdeServerConv* server_conversations = nullptr;
    DdeLinkNode* link_nodes = nullptr;  // the client's conversation lists
    MwDdeNotifier notifier = nullptr;
    // The link table of the initialisation file ("Ostrivans Dde"): {key,
    // value}, sorted by key without regard to case.
    std::vector<std::pair<std::string, std::string>> link_table;
};

// Words of DriverContext::dde_words.
constexpr int MW_DDE_COLD_AWAITED = 0;  // a cold link waits for its data
constexpr int MW_DDE_LAST_KIND = 1;     // kind of the latest link request: 0 cold, 1 warm, 2 hot

// The state, null before mw_dde_init and after mw_dde_shutdown.
DdeState* mw_dde_state();
// 1 when the instance runs, 0 when it could not be started (the state stays,
// so every later call finds no conversation).
int mw_dde_init();
// 0 without a state; else frees every list, ends the instance; 1.
int mw_dde_shutdown();
HDDEDATA mw_dde_callback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR data1,
                         ULONG_PTR data2);
// Tells the instance that a field changed; DDEML then asks the server once per
// advise link. 0 when either name is null.
int mw_dde_post_advise_names(const char* screen_name, const char* field_name);
// The same for field n of a screen (op 1038).
void mw_dde_post_advise(ScreenRecord* screen, int field_number);
// Sets the warm-link notifier; a set one stays when the new one is the default.
void mw_dde_notifier_set(MwDdeNotifier notifier);

// Connects the field's link as its record holds it (op 1024, occurrence 1 of
// a linked field, or the link table's entry for the field): the conversation
// list, or null when none was made.
void* mw_dde_link_make(FieldDriverRecord* record, const char* field_name, ScreenRecord* screen);
// Removes the element's link when its widget record is freed.
void mw_dde_link_remove(FieldDriverRecord* record, int field_number, ScreenRecord* screen);
// A screen name after its last directory separator, a backslash or a slash
// (the whole name without one): screens opened by path name keep either.
const char* mw_dde_plain_name(const char* screen_name);
// The bottom window of the stack (the base form), null when none.
ScreenRecord* mw_dde_base_window();
// The conversation list of a service and topic (null topic: any), or null.
HCONVLIST mw_dde_convlist_lookup(const char* service, const char* topic);

// The time a DDE transaction may take, in milliseconds.
constexpr DWORD MW_DDE_TIMEOUT = 5000;
// The profile section of the DDE links.
constexpr const char* MW_DDE_LINK_SECTION = "Ostrivans Dde";
// True while the screen manager runs a form operation (I_INXFORM).
bool mw_dde_in_form_operation();
