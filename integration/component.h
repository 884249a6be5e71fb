// The component-object interface: one set of functions (sm_obj_...) for the
// objects of any component system. Each function hands its work to a
// provider, a record of operations registered under the system's number (the
// PV_SERVER_ numbers: 2 COM, 3 MTS, 5 Tuxedo, 8 Java, 9 EJB). In this runtime
// only the COM client registers one, as number 2, when COM starts. The
// application property current_component_system chooses the provider that
// creates objects, in_server the one that serves the server-side functions;
// an existing object's provider follows from its kind.
#pragma once

#include <string>

#include "props/propapi.h"

struct ComponentProvider {
    const char* (*call)(const char* text) = nullptr;
    int (*create)(const char* text) = nullptr;
    int (*release)(void* record) = nullptr;
    int (*receive_args)(const char* text) = nullptr;
    int (*return_args)(const char* text) = nullptr;
    int (*log)(const char* text) = nullptr;
    const char* (*get_property)(int id, const char* name) = nullptr;
    int (*set_property)(int id, const char* name, const char* value) = nullptr;
    int (*raise_exception)(int code, const char* text) = nullptr;
};

constexpr int PV_SERVER_COM = 2;

// Stores a provider under its number (the table grows as needed); the number.
// Registering also hands the object model what it needs of component
// objects: the deletion of the COM client's object kinds, which goes
// through their provider's release, and the handlers of the
// application's current_component_system.
int component_provider_register(int number, const ComponentProvider* provider);
// Registers the COM client as provider 2.
void component_com_provider_register();
// Forgets every provider and the current one (for a fresh start).
void component_providers_clear();

// Calls the component error handler with (provider, code, message): 1 when
// one is set, 0 otherwise.
int component_onerror_call(int provider, int code, const char* message);
// Runs an error handler's call text: an installed control function of the
// text's name, else the Zel procedure of that name. False when the Zel call
// failed (the caller then clears its handler).
bool component_handler_run(const std::string& call);
// Installs the component-object functions (list kind 20).
void component_functions_install();

extern "C" {
int sm_obj_create(const char* text);
int sm_obj_create_server(const char* text);
const char* sm_obj_call(const char* text);
const char* sm_obj_get_property(int id, const char* name);
int sm_obj_set_property(int id, const char* name, const char* value);
const char* sm_obj_onerror(const char* name);
int sm_receive_args(const char* text);
int sm_return_args(const char* text);
int sm_log(const char* text);
int sm_raise_exception(int code, const char* text);
}
