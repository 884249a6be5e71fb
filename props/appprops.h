// The application object's properties (object kind 10, PR_APPLICATION): the
// code set, default control strings, fill character, the state of the run,
// the end-of-session behaviour, the menu idle timeout, the provider URL,
// messages by number, the tooltip style, the XML-import error flag, the
// current component system (through the hooks of props/propapi.h), the
// place of the last mouse event and the two words of compatibility options
// (screens/appoptions.h). The rows are the application tables of the core
// vocabulary (props/corevocab.cpp); the state lives here, one of each for
// the process. One thread.
#pragma once

#include "props/propapi.h"

// ---- Handlers of the core vocabulary's application rows ---------------------------------

int pr_app_codeset_get(PropRequest* request);
int pr_app_codeset_set(PropRequest* request);
int pr_app_control_get(PropRequest* request);
int pr_app_control_set(PropRequest* request);
int pr_app_fill_get(PropRequest* request);
int pr_app_fill_set(PropRequest* request);
// in_zoom, in_gui, in_server, in_web, has_rw, agent_type (read-only).
int pr_app_state_get(PropRequest* request);
// queryendsession and endsession.
int pr_app_session_get(PropRequest* request);
int pr_app_session_set(PropRequest* request);
int pr_app_idle_get(PropRequest* request);
int pr_app_idle_set(PropRequest* request);
int pr_app_url_get(PropRequest* request);
int pr_app_url_set(PropRequest* request);
int pr_app_tooltip_style_get(PropRequest* request);
int pr_app_tooltip_style_set(PropRequest* request);
int pr_app_message_get(PropRequest* request);
int pr_app_message_set(PropRequest* request);
int pr_app_xml_error_get(PropRequest* request);
int pr_app_xml_error_set(PropRequest* request);
// current_component_system, served by the component systems' hooks.
int pr_app_component_system_get(PropRequest* request);
int pr_app_component_system_set(PropRequest* request);
// The mouse rows (one getter for the table).
int pr_app_mouse_get(PropRequest* request);
// The option rows {id, bit} of the first and the second option word.
int pr_app_option1_get(PropRequest* request);
int pr_app_option1_set(PropRequest* request);
int pr_app_option2_get(PropRequest* request);
int pr_app_option2_set(PropRequest* request);

// ---- Interface for the other subsystems ---------------------------------------------

// The code set (PV_ numbering), derived once from the ANSI code page when the
// application has not set one.
int pr_app_codeset();
// Sets the XML-import error flag.
void pr_app_set_xml_import_error(int flag);
// The system asks whether the session may end (a, b: the message's two
// parameters): 1 allows, 0 refuses.
int pr_app_query_end_session(int a, int b);
// The session ends: the endsession function's result, else 0 (the screen
// manager is shut down when a is non-zero).
int pr_app_end_session(int a, int b);
// The web flag; value 0 or more sets it first.
int pr_app_web_flag(int value);
// Puts the state kept here back to its start values (the code set is derived
// again, the texts and the URL are dropped); the option words are left alone.
void pr_app_state_reset();
