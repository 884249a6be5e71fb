// DDE functions of the Windows driver: link fields of the current screen to
// other applications' data, send executes and pokes, and switch the client
// and server sides on and off. Each answers 0 while the screen manager is
// inside a form operation (I_INXFORM) and when DDE could not be started.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// 1 when the link was made on the named field (ED_NAMED, case counting) of
// the current screen, else 0.
int sm_dde_client_connect_hot(char* service, char* topic, char* item, char* field_name);
int sm_dde_client_connect_warm(char* service, char* topic, char* item, char* field_name);
int sm_dde_client_connect_cold(char* service, char* topic, char* item, char* field_name);
// 1 when the request was sent over the field's live link.
int sm_dde_client_request(char* service, char* topic, char* item, char* field_name);
// 1 when the field was found; its links are removed.
int sm_dde_client_disconnect(char* service, char* topic, char* item, char* field_name);
// Links the field to the item named by the clipboard's "Link" record.
int sm_dde_client_paste_link_hot(char* field_name);
int sm_dde_client_paste_link_warm(char* field_name);
int sm_dde_client_paste_link_cold(char* field_name);
// 1 when a conversation list exists for the service and topic (a null topic:
// any topic of the service); the command goes over each of its conversations.
int sm_dde_execute(char* service, char* topic, char* command);
int sm_dde_poke(char* service, char* topic, char* item, char* value);
// Data that arrives for client links is not written into fields while off.
void sm_dde_client_off(void);
void sm_dde_client_on(void);
// The server refuses new conversations while off; open ones go on.
void sm_dde_server_off(void);
void sm_dde_server_on(void);

#ifdef __cplusplus
}
#endif
