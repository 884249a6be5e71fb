// The COM automation client: start-up and shut-down, the driver hook, the COM
// status with its error reporting, class lookup, creation and deletion (see
// comclient.h). Wrappers and calls are in comwrap.cpp, values in comvalue.cpp.
#include "integration/comclient.h"
#include "integration/comevents.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "com/comreg.h"
#include "foundation/funclist.h"
#include "foundation/setup.h"
#include "foundation/textutil.h"
#include "integration/component.h"
#include "platform/profile.h"
#include "screens/filebox.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "sm_prop.h"
#include "winsys/kernel.h"
#include "winsys/ole.h"
#include "zel/calcvalue.h"
#include "zel/comhook.h"
#include "zel/dbhook.h"
#include "zel/ufncall.h"
#include "zel/zelcall.h"
#include "zel/zelexec.h"

namespace {

// Passed to sm_msgfind for the message format; show_status_message has a built-in format for when
// none is found.
constexpr int kMsgComError = 33138;       // SM_COM_ERR_MESSAGE
constexpr int kMsgMissArgs = 33141;       // SM_MISSARGS
// Size of a status text buffer including its terminator. com_error_text writes up to this many
// bytes without being told the size, so a buffer handed to COM_OP_ERROR_TEXT must be at least this
// large.
constexpr int kStatusTextSize = 512;
constexpr int kClassNameMax = 255;
// Stored in the request before creation starts, so that a failed creation returns it as the object
// id.
constexpr int kCreateFailed = -4;
constexpr int kOleMajor = 23;
constexpr int kOleMinorAbove = 638;

// Set by com_init once OLE has started and cleared at the end of the shut-down operation. Null is
// how the public entries know that the client is not running.
ComDriverHook g_hook = nullptr;
// Reaches the container that keeps widget objects. While it is null, ids of kind OBJ_KIND_WIDGET
// give no connection and no interface here.
ComContainerHook g_container_hook = nullptr;

// The outcome of the latest operation and how failures are announced. The has_ flags keep "no
// text" and "no handler" apart from empty strings, so that the getters can return null.
struct ComStatus {
    HRESULT last = 0;
    bool has_text = false;
    std::string text;
    bool has_handler = false;
    std::string handler;
    // Nonzero stops failures from being announced; they are still recorded in last and text.
    int quiet = 0;
};
ComStatus g_status;

// The conversion buffers of com_to_wide (a BSTR layout: byte length, then the
// characters) and com_to_narrow.
std::vector<unsigned char> g_wide;
// Both buffers grow but never shrink, and each conversion overwrites the previous result of its
// kind. A caller that needs a converted text for longer must copy it.
std::vector<char> g_narrow;

// The lengths are compared first, so a prefix does not match. The bytes go through unsigned char
// because tolower is undefined for negative values other than EOF.
bool equal_ignoring_case(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A registry value as a bounded buffer would hold it: the text up to
// size - 1 bytes.
bool registry_value(const std::string& key, const char* name, size_t size, std::string* out) {
    // False means that the value could not be read; a value that exists but is empty still returns
    // true, which is why callers test for emptiness themselves.
    if (!com_registry_get(key, name, out)) return false;
    if (out->size() > size - 1) out->resize(size - 1);
    return true;
}

// A class name into the 36 characters of its class identifier.
HRESULT com_progid_to_clsid(const char* name, std::string* out) {
    // The direct way: the default value of "<name>\CLSID". A braced identifier has 38 characters,
    // 1 + 36 + 1, so a limit of 39 with its terminator just holds it, and substr(1, 36) drops the
    // braces.
    std::string value;
    if (registry_value(std::string(name) + "\\CLSID", "", 39, &value) && value.size() + 1 == 39) {
        *out = value.substr(1, 36);
        return S_OK;
    }
    constexpr size_t kValueSize = 261;
    // Otherwise each registered class is searched for one carrying the name. The first match wins,
    // so the order of the subkeys decides between classes that share a name.
    for (const std::string& clsid : com_registry_subkeys("CLSID")) {
        if (clsid.size() != 38) continue;
        const std::string key = "CLSID\\" + clsid;
        std::string server;
        // A class counts only if it names something that can run it: an in-process server, a local
        // server or an AppID. Entries without one are passed over even when their name matches.
        bool serves = (registry_value(key + "\\InprocServer32", "", kValueSize, &server) && !server.empty()) ||
                      (registry_value(key + "\\LocalServer32", "", kValueSize, &server) && !server.empty()) ||
                      (registry_value(key, "AppID", kValueSize, &server) && !server.empty());
        if (!serves) continue;
        // The name may match the version-independent name, the versioned name or, through the
        // empty suffix, the default value of the class key itself.
        for (const char* sub : {"\\VersionIndependentProgID", "\\ProgID", ""}) {
            std::string candidate;
            if (registry_value(key + sub, "", kValueSize, &candidate) && equal_ignoring_case(candidate, name)) {
                *out = clsid.substr(1, 36);
                return S_OK;
            }
        }
    }
    return REGDB_E_CLASSNOTREG;
}

// Takes a created object into a new instance; its id, or the failure.
HRESULT com_instance_take(ComInstance* instance, IUnknown* object, int* id) {
    // The instance takes over the caller's reference without adding one. It is stored before
    // anything can fail, and on a failure the callers destroy the instance, so they must not
    // release the object themselves.
    instance->object = object;
    IDispatch* dispatch = nullptr;
    HRESULT hr = object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    if (FAILED(hr)) return hr;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = dispatch;
    // The wrapper of the default IDispatch becomes the instance's main object. The reference from
    // QueryInterface is dropped straight afterwards, whether wrapping worked or not.
    int main_id = com_wrap_dispatch(&instance->record, &v);
    dispatch->Release();
    if (main_id < 0) return E_OUTOFMEMORY;
    instance->main_id = main_id;
    // IOleControl is optional: an object without it is still accepted, and the event connection is
    // then made with a null control.
    if (FAILED(object->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&instance->ole_control))))
        instance->ole_control = nullptr;
    instance->events = com_events_connect(object, instance->ole_control, &instance->record);
    // The instance gets its own id, distinct from main_id, and this one is handed to the caller.
    // It is assigned last, so an instance that failed earlier never gets an id here.
    ObjectId own = pr_id_assign(0, OBJ_KIND_COM_INSTANCE, &instance->record);
    if (own < 0) return E_OUTOFMEMORY;
    *id = own;
    return S_OK;
}

// Builds an empty instance, or returns null when memory runs out. The registry stores the address
// of the record, and self leads from there back to the instance, so it must be set before the
// record is registered.
ComInstance* instance_new() {
    auto* instance = new (std::nothrow) ComInstance;
    if (!instance) return nullptr;
    instance->record.header = ScreenObject{OBJ_KIND_COM_INSTANCE, nullptr, nullptr};
    instance->record.self = instance;
    return instance;
}

}  // namespace

// Accepts an identifier of 36 characters, which gets its braces here because CLSIDFromString needs
// them, or of 38 characters with them. Other lengths are refused. The text must not be null;
// callers test that first.
bool com_clsid_parse(const char* text, CLSID* out) {
    size_t length = std::strlen(text);
    std::string braced;
    if (length == 36) braced = "{" + std::string(text) + "}";
    else if (length == 38) braced = text;
    else return false;
    if (FAILED(CLSIDFromString(com_to_wide(braced.c_str(), 0), out))) return false;
    // A class registered for automatic conversion is replaced by its target, so creation uses the
    // class that now stands in for it. Without such an entry the parsed value stays.
    CLSID converted{};
    if (OleGetAutoConvert(*out, &converted) == S_OK) *out = converted;
    return true;
}

// Makes an instance for an interface the caller already holds. com_instance_take consumes a
// reference, so one is added first and the caller keeps its own, on failure as well.
HRESULT com_instance_from_interface(IUnknown* object, int* id) {
    ComInstance* instance = instance_new();
    if (!instance) return E_OUTOFMEMORY;
    object->AddRef();
    const HRESULT hr = com_instance_take(instance, object, id);
    if (FAILED(hr)) com_instance_destroy(instance);
    return hr;
}

// Finds the event connection behind an id. A widget's connection is asked of the container hook,
// an instance holds its own, and an unknown id or another kind gives null.
ComEventConnection* com_connection_of_id(int id) {
    ObjIdNode* node = pr_id_find(0, id);
    if (node && node->kind == OBJ_KIND_WIDGET && g_container_hook) {
        ComContainerRequest request;
        request.owner = node->object;
        g_container_hook(COM_CONTAINER_CONNECTION, &request);
        return static_cast<ComEventConnection*>(request.object);
    }
    if (!node || node->kind != OBJ_KIND_COM_INSTANCE) return nullptr;
    return static_cast<ComInstance*>(static_cast<ComRecord*>(node->object)->self)->events;
}

namespace {

// Operations 2, 3 and 13.
int com_create(int operation, ComDriverRequest* request) {
    // Set first so that every failing path below leaves -4 in the request; only a completed
    // com_instance_take replaces it with a real id.
    request->number = kCreateFailed;
    CLSID clsid{};
    HRESULT hr = S_OK;
    // An identifier is parsed directly, while a class name is first looked up in the registry. A
    // bad identifier ends as E_NOINTERFACE, an unknown name as REGDB_E_CLASSNOTREG.
    if (operation == COM_OP_CREATE_CLSID) {
        if (!request->text || !com_clsid_parse(request->text, &clsid)) hr = E_NOINTERFACE;
    } else {
        std::string text;
        hr = request->text ? com_progid_to_clsid(request->text, &text) : REGDB_E_CLASSNOTREG;
        if (SUCCEEDED(hr) && !com_clsid_parse(text.c_str(), &clsid)) hr = E_NOINTERFACE;
    }
    ComInstance* instance = nullptr;
    if (SUCCEEDED(hr)) {
        instance = instance_new();
        if (!instance) hr = E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) {
        IUnknown* object = nullptr;
        // All three operations accept local and in-process servers. COM_OP_CREATE_SERVER also
        // allows an in-process handler, and therefore calls OleRun to get the object running
        // before its interfaces are queried.
        DWORD context = CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER;
        if (operation == COM_OP_CREATE_SERVER) context |= CLSCTX_INPROC_HANDLER;
        // An exception from the server or from the set-up becomes DISP_E_EXCEPTION, so it is
        // reported like any other failure and does not leave the driver hook.
        try {
            hr = CoCreateInstance(clsid, nullptr, context, IID_IUnknown, reinterpret_cast<void**>(&object));
            if (SUCCEEDED(hr) && operation == COM_OP_CREATE_SERVER) hr = OleRun(object);
            int id = 0;
            if (SUCCEEDED(hr)) {
                hr = com_instance_take(instance, object, &id);
                object = nullptr;  // the instance holds it now
                if (SUCCEEDED(hr)) request->number = id;
            }
        } catch (...) {
            hr = DISP_E_EXCEPTION;
        }
        // Still set only if the instance has not taken the object over, for example when OleRun
        // failed.
        if (object) object->Release();
        if (FAILED(hr)) com_instance_destroy(instance);
    }
    // Success is recorded too, so sm_com_result reflects this creation and not an earlier failure.
    com_status_set(hr, nullptr);
    return hr < 0 ? -1 : 0;
}

// Operation 10 (and shut-down): one pass over registry 0 finds the first
// wrapper owned by an instance, or the first instance.
int find_instance(int kind, ObjIdNode* node, void* datum) {
    // Returns 1 with the instance in datum, or 0 for a node that leads to none. A wrapper counts
    // through its owner, so an instance can be reached from its wrapper before its own node is
    // met.
    ComInstance* found = nullptr;
    if (kind == OBJ_KIND_COM_INSTANCE) {
        found = static_cast<ComInstance*>(static_cast<ComRecord*>(node->object)->self);
    } else if (kind == OBJ_KIND_COM_WRAPPER) {
        ScreenObject* owner = static_cast<ComRecord*>(node->object)->owner;
        // The cast relies on the ScreenObject header lying at the start of the ComRecord that
        // contains it.
        if (owner && owner->kind == OBJ_KIND_COM_INSTANCE)
            found = static_cast<ComInstance*>(reinterpret_cast<ComRecord*>(owner)->self);
    }
    if (!found) return 0;
    *static_cast<ComInstance**>(datum) = found;
    return 1;
}

// Starts a new walk after each deletion, because destroying an instance changes the registry that
// the walk goes through. It ends when a walk finds no instance.
void delete_every_object() {
    for (;;) {
        ComInstance* instance = nullptr;
        pr_id_walk(0, find_instance, &instance);
        if (!instance) break;
        com_instance_destroy(instance);
    }
}

// Operation 14.
int wrap_interface(ComDriverRequest* request) {
    // The number field carries the id in and the new wrapper's id out. It is cleared at once, so
    // failures leave 0 there. An unknown id returns -1, later failures 0.
    const int id = request->number;
    request->number = 0;
    ObjIdNode* node = pr_id_find(0, id);
    if (!node) return -1;
    IID iid{};
    if (!request->text || !com_clsid_parse(request->text, &iid)) return 0;
    void* pointer = nullptr;
    if (FAILED(sm_com_QueryInterface(id, &iid, &pointer)) || !pointer) return 0;
    // The interface asked for is wrapped as it is (a dispatch interface of
    // its own), not as the object's default IDispatch.
    auto* dispatch = static_cast<IDispatch*>(pointer);
    // The new wrapper is attached to the owner of the object's first wrapper, so it belongs to the
    // same instance. An object without wrappers has no such owner and yields 0.
    ComObject* first = com_first_wrapper(node->object);
    int wrapped = -1;
    if (first) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DISPATCH;
        v.pdispVal = dispatch;
        wrapped = com_wrap_dispatch(reinterpret_cast<ComRecord*>(first->record.owner), &v);
    }
    dispatch->Release();
    if (wrapped <= 0) return 0;
    request->number = wrapped;
    return wrapped;
}

// Shows a failure to the user. The 10 spare bytes in the buffer cover the eight hexadecimal digits
// that a status can need and the terminator.
void show_status_message(HRESULT hr, const char* text) {
    const char* format = sm_msgfind(kMsgComError);
    if (!format || !*format) format = "%%NCOM status return  0x%x%%N%s";
    if (!text) text = "";
    std::vector<char> buffer(std::strlen(format) + std::strlen(text) + 10);
    std::snprintf(buffer.data(), buffer.size(), format, static_cast<unsigned>(hr), text);
    sm_qui_msg(buffer.data());
}

// Calls the COM error handler with its call text.
void call_error_handler(HRESULT hr, const char* text) {
    char head[kStatusTextSize];
    // The call passes the status twice, as a signed number and in hexadecimal, then the text.
    // E_NOINTERFACE with a handler h begins: h -2147467262 `0x80004002` `
    std::snprintf(head, sizeof head, "%s %d `0x%x` `", g_status.handler.c_str(), static_cast<int>(hr),
                  static_cast<unsigned>(hr));
    std::string call = head;
    // The status text is quoted as the component error handler's is, so that a
    // backquote in it cannot end the argument.
    const size_t room = kStatusTextSize - 2 > call.size() ? kStatusTextSize - 2 - call.size() : 0;
    call += component_quote_text(text, room) + "`";
    // A handler that cannot be run is forgotten, so later failures go to the component error
    // handler or the message instead.
    if (!component_handler_run(call)) {
        g_status.has_handler = false;
        g_status.handler.clear();
    }
}

// The class registry file: the initialisation file's name with the extension
// ".reg", found as the initialisation file is (the current directory, then
// the base directory). A missing file leaves the registry as it is.
void com_registry_file_load() {
    std::string name = dbi_ini_name();
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    // Only a dot after the last slash starts an extension: "app.ini" becomes "app.reg", while
    // "conf.d/app" becomes "conf.d/app.reg".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    name += ".reg";
    com_registry_load(profile_path(name.c_str(), setup_smbase()).c_str());
}

}  // namespace

// ---- Start-up, the hook and shut-down -----------------------------------------------------------

ComDriverHook com_driver_hook_installed() { return g_hook; }

// Replaces the container hook; null detaches the container. The shut-down operation clears it too.
void com_container_hook_set(ComContainerHook hook) { g_container_hook = hook; }
ComContainerHook com_container_hook() { return g_container_hook; }

// Returns 0 when the client is ready and 2 when OLE is unsuitable or does not start. The hook is
// set only after both checks, so after a failed first start the public entries report that there
// is no client.
int com_init() {
    DWORD version = OleBuildVersion();
    // The high word must be exactly 23 and the low word above 638: 23.639 is accepted, 23.638 is
    // not.
    if ((version >> 16) != kOleMajor || (version & 0xFFFF) <= kOleMinorAbove) return 2;
    HRESULT hr = OleInitialize(nullptr);
    if (FAILED(hr)) {
        // When no hook is installed yet, no system text can be fetched, and the failure is
        // reported with its number alone.
        com_status_set(hr, nullptr);
        return 2;
    }
    com_registry_file_load();
    g_hook = com_driver_hook;
    component_com_provider_register();
    return 0;
}

// Goes through the hook, which clears itself during the operation, so a second call does nothing.
void com_shutdown() {
    if (g_hook) {
        ComDriverRequest request;
        g_hook(COM_OP_SHUTDOWN, &request);
    }
}

// The single entry for driver operations. The request fields serve as input, output or both
// depending on the operation, and an operation not listed returns 0 without touching the request.
int com_driver_hook(int operation, ComDriverRequest* request) {
    switch (operation) {
    case COM_OP_GET:
    case COM_OP_SET:
    case COM_OP_CALL:
        return com_member_operation(operation, request);
    case COM_OP_CREATE_CLSID:
    case COM_OP_CREATE_NAME:
    case COM_OP_CREATE_SERVER:
        return com_create(operation, request);
    case COM_OP_DELETE_WRAPPERS: {
        ObjIdNode* node = pr_id_find(0, request->number);
        if (!node) return -1;
        if (node->kind == OBJ_KIND_COM_INSTANCE) {
            // The loop ends when main becomes null, so com_wrapper_destroy has to unlink each
            // wrapper from the instance. The instance itself stays registered. Ids of other kinds
            // are left alone and still return 0.
            auto* instance = static_cast<ComInstance*>(static_cast<ComRecord*>(node->object)->self);
            while (instance->main) com_wrapper_destroy(instance->main);
        }
        return 0;
    }
    case COM_OP_RELEASE:
        com_object_release(request->record);
        return 0;
    case COM_OP_EVENT_HANDLER: {
        const HRESULT hr = com_event_handler_set(request->number, request->text, request->arguments);
        com_status_set(hr, nullptr);
        return FAILED(hr) ? -1 : 0;
    }
    case COM_OP_RECEIVE_ARGS:
    case COM_OP_RETURN_ARGS:
        return com_event_args(operation, request->text);
    case COM_OP_SHUTDOWN:
        // The order matters: the container lets go first, then the instances are destroyed, and
        // only then is OLE closed, since interfaces must not be released after OleUninitialize.
        // The hook is cleared last.
        if (g_container_hook) g_container_hook(COM_CONTAINER_SHUTDOWN, nullptr);
        g_container_hook = nullptr;
        delete_every_object();
        OleUninitialize();
        g_hook = nullptr;
        return 0;
    case COM_OP_ERROR_TEXT:
        com_error_text(request->number, request->value);
        return 0;
    case COM_OP_DELETE_ALL:
        delete_every_object();
        return 0;
    case COM_OP_WRAP_INTERFACE:
        return wrap_interface(request);
    default:
        return 0;
    }
}

// ---- Status ------------------------------------------------------------------------------

void com_status_set(HRESULT hr, const char* text) {
    // A success that follows a success with a text changes nothing, so the earlier text stays,
    // even if a new one is passed. This also saves formatting the system text again.
    if (hr == 0 && g_status.last == 0 && g_status.has_text) return;
    g_status.last = hr;
    g_status.has_text = false;
    g_status.text.clear();
    char buffer[kStatusTextSize];
    // Without a text from the caller, the system's wording is fetched through the hook into the
    // local buffer, which is copied into the status below.
    if (!text && g_hook) {
        ComDriverRequest request;
        request.number = hr;
        request.value = buffer;
        g_hook(COM_OP_ERROR_TEXT, &request);
        text = buffer;
    }
    if (text) {
        g_status.has_text = true;
        g_status.text = text;
    }
    // The status is stored before this point, so a handler can already read it through
    // sm_com_result. Positive codes such as S_FALSE (1) are kept but not announced.
    if (hr >= 0 || g_status.quiet || (sm_mode_word & 1)) return;
    const char* stored = g_status.has_text ? g_status.text.c_str() : nullptr;
    if (g_status.has_handler) {
        call_error_handler(hr, stored);
        return;
    }
    // A nonzero answer means that the component error handler dealt with the failure; the message
    // appears only when nobody else did.
    if (component_onerror_call(2, hr, stored)) return;
    show_status_message(hr, stored);
}

// Writes the system's text for a status, or "Unknown error 0x..." when there is none. Trailing
// blanks and control characters are cut, as system messages usually end in a line break.
void com_error_text(HRESULT hr, char* buffer) {
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ARGUMENT_ARRAY, nullptr,
                             static_cast<DWORD>(hr), 0, buffer, kStatusTextSize, nullptr);
    if (n == 0) {
        std::snprintf(buffer, kStatusTextSize, "Unknown error 0x%X", static_cast<unsigned>(hr));
        return;
    }
    size_t length = std::strlen(buffer);
    while (length > 0 && static_cast<unsigned char>(buffer[length - 1]) <= ' ') buffer[--length] = '\0';
}

// Turns the details of a failed call into the COM status, then frees their strings. The fields are
// set to null so that a second clean-up of the same structure frees nothing twice.
void com_excepinfo_report(HRESULT hr, EXCEPINFO* excepinfo) {
    std::string description;
    bool described = false;
    if (hr == DISP_E_EXCEPTION && excepinfo) {
        // A server may postpone filling in the details, so this has to run before the description
        // and scode are read.
        if (excepinfo->pfnDeferredFillIn) excepinfo->pfnDeferredFillIn(excepinfo);
        if (excepinfo->bstrDescription) {
            description = com_to_narrow(excepinfo->bstrDescription, 0);
            described = true;
        }
        // The server's own code is more specific than DISP_E_EXCEPTION and replaces it in the
        // status.
        if (excepinfo->scode != 0) hr = excepinfo->scode;
    }
    com_status_set(hr, described ? description.c_str() : nullptr);
    if (excepinfo) {
        SysFreeString(excepinfo->bstrSource);
        SysFreeString(excepinfo->bstrDescription);
        SysFreeString(excepinfo->bstrHelpFile);
        excepinfo->bstrSource = excepinfo->bstrDescription = excepinfo->bstrHelpFile = nullptr;
    }
}

// ---- Public entries -------------------------------------------------------------------------------

extern "C" int sm_c_com_obj_create(const char* clsid) {
    if (!g_hook) {
        // Without a client, the status becomes -1, which counts as a failure and is announced like
        // one.
        com_status_set(-1, nullptr);
        return PR_E_OBJ_TYPE;
    }
    ComDriverRequest request;
    request.text = clsid;
    g_hook(COM_OP_CREATE_CLSID, &request);
    return request.number;
}

// Parses its own call text, since its table entry has no argument list. The function name, the
// parentheses or both may be absent, and what remains is the class name.
extern "C" int sm_com_obj_create(const char* call) {
    if (!call) call = "";
    const char* p = txt_skip_blanks(call);
    // 17 is the length of "sm_com_obj_create".
    if (std::strncmp(p, "sm_com_obj_create", 17) == 0) p = txt_skip_blanks(p + 17);
    bool open = *p == '(';
    if (open) p = txt_skip_blanks(p + 1);
    char name[kClassNameMax + 1];
    const char* cursor = p;
    int n = txt_parse_value_arg(&cursor, name, kClassNameMax, 0, 0);
    std::string class_name;
    if (n < 0) {
        // If no argument can be parsed, the whole remaining text is taken as the name, provided
        // that no parenthesis was opened and it is shorter than 256 bytes. Otherwise it is
        // reported as a missing argument.
        if (open || std::strlen(p) >= 256) {
            zel_error_report(kMsgMissArgs, p);
            return PR_E_OBJ_TYPE;
        }
        class_name = p;
        cursor = p + std::strlen(p);
    } else {
        // The parsed length is limited to the 255 bytes that the buffer was offered, so a longer
        // count cannot read past it.
        class_name.assign(name, static_cast<size_t>(n < kClassNameMax ? n : kClassNameMax));
    }
    cursor = txt_skip_blanks(cursor);
    if (open) {
        // An opened parenthesis must be closed right after the one argument, and nothing but
        // blanks may follow. Either error returns -1 without creating anything.
        if (*cursor != ')') {
            zel_error_report(COM_MSG_MISS_COMMA, cursor);
            return -1;
        }
        cursor = txt_skip_blanks(cursor + 1);
    }
    if (*cursor) {
        zel_error_report(COM_MSG_EXCESS, cursor);
        return -1;
    }
    if (!g_hook) {
        com_status_set(-1, nullptr);
        return PR_E_OBJ_TYPE;
    }
    ComDriverRequest request;
    request.text = class_name.c_str();
    g_hook(COM_OP_CREATE_NAME, &request);
    return request.number;
}

// Wrappers go first when asked for, because the hook finds the instance through its id, which must
// still be registered. The result is 0 even for an unknown id.
extern "C" int sm_com_obj_destroy(int id, int destroy_wrappers) {
    if (destroy_wrappers && g_hook) {
        ComDriverRequest request;
        request.number = id;
        g_hook(COM_OP_DELETE_WRAPPERS, &request);
    }
    sm_obj_delete_id(id);
    return 0;
}

extern "C" int sm_com_delete_id(int id) { return sm_obj_delete_id(id); }

// Serves ids of wrappers, instances and widgets. The output is cleared first, so it is null on
// early failures; on success the caller owns a reference and must release it. An unknown id or a
// null argument gives E_NOINTERFACE, which is also recorded as the status.
extern "C" HRESULT sm_com_QueryInterface(int id, const IID* iid, void** out) {
    HRESULT hr = E_NOINTERFACE;
    if (out) *out = nullptr;
    ObjIdNode* node = pr_id_find(0, id);
    if (node && iid && out) {
        if (node->kind == OBJ_KIND_COM_WRAPPER) {
            auto* wrapper = static_cast<ComObject*>(static_cast<ComRecord*>(node->object)->self);
            if (wrapper->dispatch) hr = wrapper->dispatch->QueryInterface(*iid, out);
        } else if (node->kind == OBJ_KIND_COM_INSTANCE) {
            auto* instance = static_cast<ComInstance*>(static_cast<ComRecord*>(node->object)->self);
            if (instance->object) hr = instance->object->QueryInterface(*iid, out);
        } else if (node->kind == OBJ_KIND_WIDGET && g_container_hook) {
            ComContainerRequest request;
            request.id = id;
            request.iid = iid;
            request.out = out;
            hr = g_container_hook(COM_CONTAINER_QUERY_ID, &request);
        }
    }
    com_status_set(hr, nullptr);
    return hr;
}

// Returns the id of a new wrapper for the requested interface. The driver's -1 for an unknown id
// is turned into 0, so callers have one failure value.
extern "C" int sm_com_get_dispatch(int id, const char* iid) {
    if (!g_hook) {
        com_status_set(-1, nullptr);
        return 0;
    }
    ComDriverRequest request;
    request.number = id;
    request.text = iid;
    int result = g_hook(COM_OP_WRAP_INTERFACE, &request);
    return result < 0 ? 0 : result;
}

extern "C" int sm_com_result() { return g_status.last; }
extern "C" int sm_ax_result() { return g_status.last; }
// The pointer leads into the stored status and becomes invalid when the next operation replaces
// the text.
extern "C" const char* sm_com_result_msg() { return g_status.has_text ? g_status.text.c_str() : nullptr; }

// Names the procedure called on failures; null removes it, and failures go to the component error
// handler again. The returned name belongs to the status.
extern "C" const char* sm_com_onerror(const char* procedure) {
    g_status.has_handler = procedure != nullptr;
    g_status.handler = procedure ? procedure : "";
    return g_status.has_handler ? g_status.handler.c_str() : nullptr;
}

// Returns the flag just set, not the previous one; a caller wanting to restore it must read
// com_error_quiet first.
extern "C" int com_error_quiet_set(int flag) {
    g_status.quiet = flag;
    return flag;
}

int com_error_quiet() { return g_status.quiet; }

// A length of 0 or less means the whole terminated text. The result has a BSTR's layout but lies
// in the shared buffer, so it must not be passed to SysFreeString.
extern "C" const OLECHAR* com_to_wide(const char* text, int length) {
    if (!text) return nullptr;
    int bytes = length > 0 ? length : static_cast<int>(std::strlen(text));
    // Four bytes for the length, two per input byte, and six for the terminator and spare. "abc"
    // needs 4 + 6 + 6 = 16 bytes, and its stored length is 6, without the terminator.
    size_t need = 4 + static_cast<size_t>(bytes) * 2 + 6;
    if (g_wide.size() < need) g_wide.resize(need);
    auto* chars = reinterpret_cast<WCHAR*>(g_wide.data() + 4);
    int n = bytes > 0 ? MultiByteToWideChar(CP_ACP, 0, text, bytes, chars, bytes + 1) : 0;
    if (n < 0) n = 0;
    chars[n] = 0;
    uint32_t byte_length = static_cast<uint32_t>(n) * 2;
    std::memcpy(g_wide.data(), &byte_length, 4);
    return chars;
}

// The counterpart of com_to_wide, with the same rule for length. A failed conversion gives an
// empty text, while null stays null.
extern "C" const char* com_to_narrow(const OLECHAR* text, int length) {
    if (!text) return nullptr;
    int count = length;
    if (count <= 0) {
        count = 0;
        while (text[count] != 0) ++count;
    }
    // Each character becomes at most one byte of the ANSI code page.
    if (g_narrow.size() < static_cast<size_t>(count) + 1) g_narrow.resize(static_cast<size_t>(count) + 1);
    int n = count > 0 ? WideCharToMultiByte(CP_ACP, 0, text, count, g_narrow.data(), count, nullptr, nullptr) : 0;
    if (n < 0) n = 0;
    g_narrow[static_cast<size_t>(n)] = '\0';
    return g_narrow.data();
}

// ---- The prototyped functions ---------------------------------------------------------------------

namespace {

constexpr unsigned char kComInt = IF_PROTOTYPED;
constexpr unsigned char kComText = IF_PROTOTYPED | IF_RETURNS_TEXT;
constexpr unsigned char kDiscarded = IF_PROTOTYPED | IF_DISCARD_RESULT;

// The letters in parentheses give the argument types, i for an integer and s for a string, and
// must agree with the C signature, since the function is called through a generic pointer.
const InstalledFunction kComFunctions[] = {
    {"sm_c_com_obj_create(s)", ifunc_of(sm_c_com_obj_create), 0, kComInt, 0, 0},
    {"sm_com_obj_create", ifunc_of(sm_com_obj_create), 0, kComInt, 0, 0},
    {"sm_com_delete_id(i)", ifunc_of(sm_com_delete_id), 0, kComInt, 0, 0},
    {"sm_com_obj_destroy(i,i)", ifunc_of(sm_com_obj_destroy), 0, kComInt, 0, 0},
    {"sm_com_onerror(s)", ifunc_of(sm_com_onerror), 0, kDiscarded, 0, 0},
    {"sm_com_result()", ifunc_of(sm_com_result), 0, kComInt, 0, 0},
    {"sm_com_result_msg()", ifunc_of(sm_com_result_msg), 0, kComText, 0, 0},
    {"sm_ax_result()", ifunc_of(sm_ax_result), 0, kComInt, 0, 0},
    {"sm_com_get_dispatch(i,s)", ifunc_of(sm_com_get_dispatch), 0, kComInt, 0, 0},
    {"sm_com_get_property(i,s)", ifunc_of(sm_com_get_property), 0, kComText, 0, 0},
    {"sm_com_get_prop(i,s)", ifunc_of(sm_com_get_prop), 0, kComText, 0, 0},
    {"sm_ax_get_prop(i,s)", ifunc_of(sm_ax_get_prop), 0, kComText, 0, 0},
    {"sm_com_set_property(i,s,s)", ifunc_of(sm_com_set_property), 0, kComInt, 0, 0},
    {"sm_com_set_prop(i,s,s)", ifunc_of(sm_com_set_prop), 0, kComInt, 0, 0},
    {"sm_ax_set_prop(i,s,s)", ifunc_of(sm_ax_set_prop), 0, kComInt, 0, 0},
    {"sm_ax_call_method(i,s)", ifunc_of(sm_ax_call_method), 0, kComText, 0, 0},
    {"sm_com_call", ifunc_of(sm_com_call), 0, kComText, 0, 0},
    {"sm_com_call_method", ifunc_of(sm_com_call_method), 0, kComText, 0, 0},
    {"sm_com_set_handler(i,s,s)", ifunc_of(sm_com_set_handler), 0, kComInt, 0, 0},
    {"sm_ax_set_handler(i,s,s)", ifunc_of(sm_ax_set_handler), 0, kComInt, 0, 0},
    {"sm_com_receive_args(s)", ifunc_of(sm_com_receive_args), 0, kComInt, 0, 0},
    {"sm_com_return_args(s)", ifunc_of(sm_com_return_args), 0, kComInt, 0, 0},
};

}  // namespace

// Makes the functions callable from the application's own language, then adds the component
// functions and the hooks for event arguments. It does not start COM; until com_init succeeds, the
// creation functions report a failure.
void com_functions_install() {
    int count = static_cast<int>(sizeof kComFunctions / sizeof kComFunctions[0]);
    sm_install(IK_PROTO_FUNCS, kComFunctions, &count);
    component_functions_install();
    zel_set_com_args_hooks(sm_com_receive_args, sm_com_return_args);
}
