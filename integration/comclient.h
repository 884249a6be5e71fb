// The COM automation client: COM objects as object ids of registry 0.
//
// Everything passes through one entry, the COM driver hook, which start-up
// installs when OLE could be initialised (com_init). The public functions
// fill a ComDriverRequest and call the hook; without the hook they record the
// COM status -1 and fail, so the runtime works unchanged without COM.
//
// Objects: a ComInstance (kind 14) is an object the client created; a
// ComObject (kind 13) wraps one IDispatch and belongs to an owner (an
// instance). The wrappers of an owner form a chain headed by the instance's
// main wrapper, the wrapper of the object's own IDispatch. Both records begin
// with the common object header, so that the property interface's object-id
// registry and deletion treat them as any other object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com/oleauto.h"
#include "props/objhdr.h"
#include "props/objid.h"

// Messages the COM statements and conversions report.
constexpr int COM_MSG_EXCESS = 32872;        // text left over
constexpr int COM_MSG_MISMATCH = 32894;      // a value of the wrong type
constexpr int COM_MSG_MISS_COMMA = 33142;    // a comma is missing
constexpr int COM_MSG_MISS_OBJECT = 33144;   // no object is named

// ---- The driver hook -------------------------------------------------------------------

enum ComDriverOp {
    COM_OP_GET = 0,
    COM_OP_SET = 1,
    COM_OP_CREATE_CLSID = 2,
    COM_OP_CREATE_NAME = 3,
    COM_OP_DELETE_WRAPPERS = 4,
    COM_OP_RELEASE = 5,
    COM_OP_CALL = 6,
    COM_OP_EVENT_HANDLER = 7,
    COM_OP_SHUTDOWN = 8,
    COM_OP_ERROR_TEXT = 9,
    COM_OP_DELETE_ALL = 10,
    COM_OP_RECEIVE_ARGS = 11,
    COM_OP_RETURN_ARGS = 12,
    COM_OP_CREATE_SERVER = 13,
    COM_OP_WRAP_INTERFACE = 14,
};

// The record passed with every operation.
struct ComDriverRequest {
    ObjIdNode* node = nullptr;         // target object; after a member path the last temporary
    const char* text = nullptr;        // class identifier, class name, member path, interface identifier
    const char* arguments = nullptr;   // argument text (calls)
    char* value = nullptr;             // in: value to set, 512-byte buffer (9); out: result text (0, 6)
    int number = 0;                    // in: object id or HRESULT; out: new object id
    void* record = nullptr;            // the object record to release (5)
};

using ComDriverHook = int (*)(int operation, ComDriverRequest* request);
// The installed hook, null while COM is not up.
ComDriverHook com_driver_hook_installed();
int com_driver_hook(int operation, ComDriverRequest* request);

// 0 when COM is ready, 2 when it is not. Loads the class registry file (the
// initialisation file's name with the extension ".reg", found as that file is).
int com_init();
// The COM hook's shut-down (operation 8), called at the application's shut-down.
void com_shutdown();

// The ActiveX container's hook, which the Windows driver installs once COM is
// up: (operation, record). The COM shut-down gives it operation 7 first.
using ComContainerHook = int (*)(int operation, void* record);
constexpr int COM_CONTAINER_SHUTDOWN = 7;
void com_container_hook_set(ComContainerHook hook);
ComContainerHook com_container_hook();

// The record of the container hook's operations 0 to 6 and 8: 0 asks the
// object id's interface (iid, out); 1 asks the owner's control for one; 2 and
// 3 read and set the head of its wrapper chain (object); 4 wraps the VARIANT
// (object) in its chain and answers the wrapper's id; 5 and 6 go round one of
// its events; 8 gives its event connection (object). The owner is a widget
// record or the control's owner header.
struct ComContainerRequest {
    int id = 0;
    const IID* iid = nullptr;
    void** out = nullptr;
    void* object = nullptr;
    void* owner = nullptr;
};
enum ComContainerOp {
    COM_CONTAINER_QUERY_ID = 0,
    COM_CONTAINER_QUERY = 1,
    COM_CONTAINER_CHAIN_GET = 2,
    COM_CONTAINER_CHAIN_SET = 3,
    COM_CONTAINER_WRAP = 4,
    COM_CONTAINER_EVENT_BEGIN = 5,
    COM_CONTAINER_EVENT_END = 6,
    COM_CONTAINER_CONNECTION = 8,
};

// ---- Status --------------------------------------------------------------------------------

// A class identifier text (36 characters, or 38 with braces) into a CLSID,
// followed through automatic conversion; false when it is no GUID.
bool com_clsid_parse(const char* text, CLSID* out);

// The quiet flag of com_error_quiet_set: failures are recorded, not shown.
int com_error_quiet();

// Records a status and reports failures (handler, component handler or message).
void com_status_set(HRESULT hr, const char* text);
// The system text of an HRESULT into a 512-byte buffer.
void com_error_text(HRESULT hr, char* buffer);
// After a failed IDispatch call: the EXCEPINFO's description and scode for
// DISP_E_EXCEPTION; records the status and frees the EXCEPINFO's texts.
void com_excepinfo_report(HRESULT hr, EXCEPINFO* excepinfo);
// The status text with a backslash before each double quote, single quote,
// colon, backslash and backquote, at most room bytes long: a character that
// does not fit with its backslash is left out with it, so that the cut never
// leaves a lone backslash to take the closing quote of the argument.
std::string component_quote_text(const char* text, size_t room = std::string::npos);

// ---- Objects ---------------------------------------------------------------------------------

struct ComObject;
struct ComInstance;

// The record behind an object id of kind 13 or 14.
struct ComRecord {
    ScreenObject header;        // kind 13 or 14; the extension chain; no screen
    void* self = nullptr;       // the ComObject or ComInstance
    ScreenObject* owner = nullptr;  // wrappers: the owner's record
};

struct ComParamDesc {
    int type;   // VARIANT type word (VT_BYREF, VT_ARRAY bits); 0 undecided
    int flags;  // PARAMFLAG_ bits, plus 2 for by-reference types
};

struct ComMember {
    std::string name;
    DISPID id = DISPID_UNKNOWN;
    int kind = 0;  // 1 get, 2 put, 3 method, 0 any, -1 not found
    int value_type = VT_USERDEFINED;
    std::vector<ComParamDesc> params;
    bool has_params = false;
};

struct ComObject {
    ComObject* next = nullptr;
    IDispatch* dispatch = nullptr;
    ITypeComp* type_comp = nullptr;
    int id = 0;
    ComRecord record;
    std::vector<ComMember*> members;  // the cache, newest first
};

struct ComEventConnection;
struct ComInstance {
    IUnknown* object = nullptr;
    IUnknown* ole_control = nullptr;
    ComEventConnection* events = nullptr;
    ComObject* main = nullptr;
    int state = 0;  // 0 live, 1 released by the application, 2 being destroyed
    int main_id = 0;
    ComRecord record;
};

// Takes an interface (one more reference) into a new instance with its own
// wrapper and event connection; its id.
HRESULT com_instance_from_interface(IUnknown* object, int* id);
// As com_instance_from_interface; while an event is being handled the id is
// also remembered by that event's connection, which deletes it when it goes.
HRESULT com_wrap_unknown(IUnknown* object, int* id);
// The event connection of the object with that id: an instance's; null for
// a wrapper or any other object.
ComEventConnection* com_connection_of_id(int id);

// The first wrapper of an object record (kind 13 or 14), or null.
ComObject* com_first_wrapper(void* record);
// The wrapper or instance behind an id of that kind, or null.
void* com_object_of_id(int id, int kind);
// Find-or-wrap: the id of the wrapper of the VARIANT's interface in the
// owner's chain (made when needed), -1 on failure.
int com_wrap_dispatch(ComRecord* owner, const VARIANT* value);
// Deletes a wrapper (and a released instance left with its main wrapper only).
void com_wrapper_destroy(ComObject* wrapper);
void com_instance_destroy(ComInstance* instance);
// Operation 5: releases the record of an id that is being deleted.
int com_object_release(void* record);

ComObject* com_obj_next(ComObject* wrapper);
int com_obj_id(ComObject* wrapper);
IDispatch* com_obj_dispatch(ComObject* wrapper);

// The hook's part of get, set and call (operations 0, 1 and 6).
int com_member_operation(int operation, ComDriverRequest* request);

// ---- Values (conversion between the runtime's values and VARIANTs) ---------------------------

struct CalcValue;
struct ItemRef;
// The arguments of one call: the values read, in the order written (an empty
// slot for a missing argument).
struct ComArg {
    CalcValue* value = nullptr;   // null for a missing argument
    ItemRef* item = nullptr;      // the field, array or variable the value names; owned
    bool single = false;          // the reference names one occurrence
};
void com_args_free(std::vector<ComArg>* args);

// Reads one argument expression (an item reference first, else any
// expression); a comma at once is a missing argument. 0 or a message number.
int com_arg_parse(const char** cursor, ComArg* out);
int com_arg_eval_convert(const char** cursor, int vt, void* data, std::string* text);
int com_arg_type_choose(const ComArg* arg, const ComParamDesc* param);
// Evaluates the next value expression into a VARIANT by its own type (an
// array field fills an array slot with its occurrences). 0 or a message
// number (SM_MISMATCH for a value the type cannot take).
int com_return_value(const char** cursor, VARIANT* slot);
// Stores VARIANT data (type word, data part) into an item. 0 or a message number.
int com_variant_to_item(int type, void* data, ItemRef* item, bool single);
HRESULT com_arg_to_variantarg(ComArg* arg, VARIANT* out, const ComParamDesc* param);
void com_variants_free(std::vector<VARIANT>* variants);
HRESULT com_variant_to_text(ComRecord* owner, VARIANT* value, const char** out);
// The VARIANT for a value passed to a typed put (the value text given).
HRESULT com_text_to_variantarg(const char* text, VARIANT* out, const ComParamDesc* param, ComArg* holder);
// Writes the by-reference arguments back into the items they came from.
void com_byref_write_back(std::vector<ComArg>* args, std::vector<VARIANT>* variants, const ComMember* member);

// ---- Public entries ----------------------------------------------------------------------------

extern "C" {
int sm_c_com_obj_create(const char* clsid);
int sm_com_obj_create(const char* call);
int sm_com_obj_destroy(int id, int destroy_wrappers);
int sm_com_delete_id(int id);
HRESULT sm_com_QueryInterface(int id, const IID* iid, void** out);
int sm_com_get_dispatch(int id, const char* iid);
int sm_com_result();
int sm_ax_result();
const char* sm_com_result_msg();
const char* sm_com_onerror(const char* procedure);
int com_error_quiet_set(int flag);
const OLECHAR* com_to_wide(const char* text, int length);
const char* com_to_narrow(const OLECHAR* text, int length);

const char* sm_com_get_property(int id, const char* name);
const char* sm_com_get_prop(int id, const char* name);
const char* sm_ax_get_prop(int id, const char* name);
int sm_com_set_property(int id, const char* name, const char* value);
int sm_com_set_prop(int id, const char* name, const char* value);
int sm_ax_set_prop(int id, const char* name, const char* value);
const char* sm_com_call(const char* call);
const char* sm_com_call_method(const char* call);
const char* sm_ax_call_method(int id, const char* path);
const char* com_call(int id, const char* path, const char* arguments);
}

// Installs the COM client's prototyped functions (list kind 20) and the
// receive_args and return_args hooks of Zel (zel/comhook.h).
void com_functions_install();
