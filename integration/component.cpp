// The component-object interface and its provider table (see component.h).
#include "integration/component.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/funclist.h"
#include "foundation/textutil.h"
#include "integration/comclient.h"
#include "integration/comevents.h"
#include "props/corehandlers.h"
#include "props/objid.h"
#include "screens/bits.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "sm_prop.h"
#include "sm_zel.h"
#include "zel/calc.h"
#include "zel/calcvalue.h"
#include "zel/ufncall.h"
#include "zel/zelcall.h"
#include "zel/zelexec.h"

namespace {

constexpr int kMsgCurrentComponent = 33153;  // SM_PR_CURRENT_COMPONENT
constexpr int kMsgFunction = 32892;          // SM_FUNCTION
constexpr int kMsgObjType = 33090;           // SM_PR_OBJ_TYPE
constexpr int kPropInServer = 365;
constexpr int kObjKindComponent = 16;
constexpr int kWidgetTypeActiveX = 20;
constexpr size_t kHandlerTextSize = 512;

// The slots hold borrowed pointers, so a registered provider must outlive the table. A slot may be
// null: registering number 2 first makes two slots and fills only the second.
std::vector<const ComponentProvider*> g_providers;  // index: number - 1
// Zero stands for no current provider, and provider_at turns it into null.
int g_current = 0;
// True only while g_handler holds a non-empty name; the two change together.
bool g_has_handler = false;
std::string g_handler;

// The range test comes before the cast to size_t, so zero and negative numbers give null too.
// Callers must also test the operation they want, since a provider may leave any of them null.
const ComponentProvider* provider_at(int number) {
    if (number < 1 || static_cast<size_t>(number) > g_providers.size()) return nullptr;
    return g_providers[static_cast<size_t>(number) - 1];
}

const ComponentProvider* current_provider() { return provider_at(g_current); }

// The property is read again at each call, so a change of the server provider takes effect with
// the next call.
const ComponentProvider* server_provider() { return provider_at(sm_prop_get_int(PR_APPLICATION, kPropInServer)); }

// The provider of an existing object, by its record.
int provider_of_object(void* record) {
    // An id without an object arrives here as a null record; the 0 returned makes provider_at give
    // null, and the caller reports it in its own way.
    if (!record) return 0;
    const int kind = obj_header(record)->kind;
    if (kind == OBJ_KIND_COM_WRAPPER || kind == OBJ_KIND_COM_INSTANCE) return PV_SERVER_COM;
    // Of the widgets, only those of the ActiveX type are served by COM; another widget has no
    // provider.
    if (kind == OBJ_KIND_WIDGET) return pr_widget_type_of(kind, record) == kWidgetTypeActiveX ? PV_SERVER_COM : 0;
    if (kind == kObjKindComponent) return 8;  // Java objects; none exist in this runtime
    return 0;
}

// An installed driver hook does the release in place of com_object_release, with the record handed
// over in the request.
int com_record_release(void* record) {
    ComDriverRequest request;
    request.record = record;
    ComDriverHook hook = com_driver_hook_installed();
    if (hook) hook(COM_OP_RELEASE, &request);
    else com_object_release(record);
    return 0;
}

// The log and raise_exception operations stay null, so sm_log and sm_raise_exception return -1
// while COM is the server provider.
const ComponentProvider kComProvider = [] {
    ComponentProvider p;
    p.call = sm_com_call;
    p.create = sm_com_obj_create;
    p.release = com_record_release;
    p.receive_args = sm_com_receive_args;
    p.return_args = sm_com_return_args;
    p.get_property = sm_com_get_property;
    p.set_property = sm_com_set_property;
    return p;
}();

// The provider's release of an object record whose id is being deleted;
// PR_E_OBJ_TYPE when no provider serves it.
int component_object_release(void* record) {
    const ComponentProvider* provider = provider_at(provider_of_object(record));
    if (!provider || !provider->release) return PR_E_OBJ_TYPE;
    return provider->release(record);
}

int component_system_get(PropRequest* r) { return pr_value_int(r, PR_T_INT, g_current); }

int component_system_set(PropRequest* r) {
    // Only a number with a registered provider is accepted, so the property cannot be set back to
    // 0. A refused number leaves the current one as it was.
    if (!provider_at(r->int_value)) return PR_E_RANGE;
    g_current = r->int_value;
    return 0;
}

// Hands the object model the deletion of the component objects (through
// their provider's release) and the application's current_component_system.
void object_model_register() {
    ObjKindOps ops;
    // The object model gets 0 whatever the provider's release returns, even when no provider
    // serves the record.
    ops.destroy = [](void* record) {
        component_object_release(record);
        return 0;
    };
    obj_kind_register(OBJ_KIND_COM_WRAPPER, ops);
    obj_kind_register(OBJ_KIND_COM_INSTANCE, ops);
    // This has to be a reference: hooks set in a copy would never reach the object model.
    PropServiceHooks& hooks = pr_service_hooks();
    hooks.component_system_get = component_system_get;
    hooks.component_system_set = component_system_set;
}

}  // namespace

// The room counts bytes of the escaped result, without a terminator. An escaped character goes in
// whole or not at all, so a cut never leaves a lone backslash: with room 3 the text ab"c gives ab,
// because the quote would need bytes 3 and 4.
std::string component_quote_text(const char* text, size_t room) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        const bool escaped = *p == '"' || *p == '\'' || *p == ':' || *p == '\\' || *p == '`';
        if (out.size() + (escaped ? 2 : 1) > room) break;
        if (escaped) out.push_back('\\');
        out.push_back(*p);
    }
    return out;
}

int component_provider_register(int number, const ComponentProvider* provider) {
    if (number < 1) return number;
    // This runs at every registration, which only sets the same operations and hooks again.
    object_model_register();
    // The table only grows, and new slots below the number start as null.
    if (static_cast<size_t>(number) > g_providers.size()) g_providers.resize(static_cast<size_t>(number), nullptr);
    g_providers[static_cast<size_t>(number) - 1] = provider;
    return number;
}

void component_com_provider_register() { component_provider_register(PV_SERVER_COM, &kComProvider); }

// The hooks given to the object model stay in place. Until a provider is registered again,
// component_object_release finds none and returns PR_E_OBJ_TYPE.
void component_providers_clear() {
    g_providers.clear();
    g_current = 0;
    g_has_handler = false;
    g_handler.clear();
}

// The call text is the handler's name, the two numbers and the message in backquotes, which is why
// component_quote_text escapes backquotes in the message.
int component_onerror_call(int provider, int code, const char* message) {
    if (!g_has_handler) return 0;
    char head[kHandlerTextSize];
    std::snprintf(head, sizeof head, "%s %d %d `", g_handler.c_str(), provider, code);
    std::string call = head;
    // Two bytes are kept back, for the closing backquote and a terminator. With the head "onerr 2
    // 5 `" of 11 bytes the message gets 499, and the whole text is at most 511. The comparison
    // comes first because the unsigned subtraction would wrap for a very long handler name.
    const size_t room = kHandlerTextSize - 2 > call.size() ? kHandlerTextSize - 2 - call.size() : 0;
    call += component_quote_text(message, room) + "`";
    // A handler that cannot be run is dropped, so that later errors do not try it again; the
    // result is still 1.
    if (!component_handler_run(call)) {
        g_has_handler = false;
        g_handler.clear();
    }
    return 1;
}

bool component_handler_run(const std::string& call) {
    InstalledFunction* entry = ufn_lookup(IK_CONTROL_FUNCS, call.c_str());
    // An entry can exist without being installed; the name is then looked for as a Zel procedure.
    // What an installed function returns is discarded, and the run counts as done.
    if (entry && entry->state != IS_NOT_INSTALLED) {
        ufn_call(IK_CONTROL_FUNCS, entry, 0, call.c_str());
        return true;
    }
    CalcValue result{};
    const bool ran = zel_call_value_flags(call.c_str(), &result, 1) == 0;
    // The result is freed whether or not the call succeeded, since only the success matters here.
    calc_value_free(&result);
    return ran;
}

extern "C" int sm_obj_create(const char* text) {
    const ComponentProvider* provider = current_provider();
    if (!provider || !provider->create) {
        sm_fqui_msg(kMsgCurrentComponent, nullptr);
        return -1;
    }
    const char* p = txt_skip_blanks(text ? text : "");
    // The text may begin with the function's own name, 13 characters long, which the provider's
    // create must not see.
    if (std::strncmp(p, "sm_obj_create", 13) == 0) p = txt_skip_blanks(p + 13);
    return provider->create(p);
}

extern "C" int sm_obj_create_server(const char* text) {
    const ComponentProvider* provider = current_provider();
    if (!provider || !provider->create) {
        sm_fqui_msg(kMsgCurrentComponent, nullptr);
        return -1;
    }
    // The COM provider is recognised by its create function, as the provider record carries no
    // number.
    if (provider->create != kComProvider.create) {
        sm_fqui_msg(kMsgFunction, nullptr);
        return -1;
    }
    ComDriverHook hook = com_driver_hook_installed();
    // Only the driver hook can create a server; without one the call fails with no message.
    if (!hook) return -1;
    ComDriverRequest request;
    request.text = text;
    hook(COM_OP_CREATE_SERVER, &request);
    // The result is whatever number the hook left in the request.
    return request.number;
}

extern "C" const char* sm_obj_call(const char* text) {
    const char* p = txt_skip_blanks(text ? text : "");
    if (std::strncmp(p, "sm_obj_call", 11) == 0) p = txt_skip_blanks(p + 11);
    // The provider gets the text from here, with its parenthesis and object expression, and reads
    // it itself. The cursor p moves on only to find out which object is meant.
    const char* call = p;
    if (*p == '(') p = txt_skip_blanks(p + 1);
    CalcValue value{};
    value.type = CALC_INTEGER;
    // The calculator runs as if inside Zel, and the former state is put back before any of the
    // error exits below.
    int saved = sm_set_inzel(1);
    int error_position = 0;
    // Evaluation moves p, so the start of the object expression is kept for the error reports.
    const char* at = p;
    int result = calc_eval_value(&value, 0, 0, &p, 0, &error_position);
    sm_set_inzel(saved);
    // The id is taken before the value is freed; a value of another type counts as id 0.
    int id = calc_type(&value) == CALC_INTEGER ? value.v.integer : 0;
    calc_value_free(&value);
    // Both 0 and 1 mean that the expression was read.
    if (result != 0 && result != 1) {
        zel_error_report(COM_MSG_MISS_OBJECT, at);
        return nullptr;
    }
    const ComponentProvider* provider = provider_at(provider_of_object(pr_id_object(0, id)));
    if (!provider || !provider->call) {
        zel_error_report(kMsgObjType, at);
        return nullptr;
    }
    return provider->call(call);
}

extern "C" const char* sm_obj_get_property(int id, const char* name) {
    const ComponentProvider* provider = provider_at(provider_of_object(pr_id_object(0, id)));
    if (!provider || !provider->get_property) return nullptr;
    return provider->get_property(id, name);
}

extern "C" int sm_obj_set_property(int id, const char* name, const char* value) {
    const ComponentProvider* provider = provider_at(provider_of_object(pr_id_object(0, id)));
    if (!provider || !provider->set_property) return PR_E_OBJ_TYPE;
    return provider->set_property(id, name, value);
}

extern "C" const char* sm_obj_onerror(const char* name) {
    const char* previous = nullptr;
    if (g_has_handler) {
        // The old name is copied out before g_handler is overwritten below, and is cut to 255
        // characters. The caller gets null when no handler was set.
        char* buffer = fld_tmp_buffer();
        std::snprintf(buffer, 256, "%s", g_handler.c_str());
        previous = buffer;
    }
    // A null or empty name removes the handler.
    g_has_handler = name && *name;
    g_handler = g_has_handler ? name : "";
    return previous;
}

extern "C" int sm_receive_args(const char* text) {
    const ComponentProvider* provider = server_provider();
    // The result is -1 when in_server names no registered provider, or one without this operation.
    return provider && provider->receive_args ? provider->receive_args(text) : -1;
}

extern "C" int sm_return_args(const char* text) {
    const ComponentProvider* provider = server_provider();
    return provider && provider->return_args ? provider->return_args(text) : -1;
}

extern "C" int sm_log(const char* text) {
    const ComponentProvider* provider = server_provider();
    return provider && provider->log ? provider->log(text) : -1;
}

extern "C" int sm_raise_exception(int code, const char* text) {
    const ComponentProvider* provider = server_provider();
    return provider && provider->raise_exception ? provider->raise_exception(code, text) : -1;
}

namespace {

constexpr unsigned char kComponentInt = IF_PROTOTYPED;
constexpr unsigned char kComponentText = IF_PROTOTYPED | IF_RETURNS_TEXT;

// The letters in parentheses must agree in number and order with the C parameters: i for an int, s
// for a text. The two entries without a list are those whose functions read the call text
// themselves.
const InstalledFunction kComponentFunctions[] = {
    {"sm_obj_create", ifunc_of(sm_obj_create), 0, kComponentInt, 0, 0},
    {"sm_obj_call", ifunc_of(sm_obj_call), 0, kComponentText, 0, 0},
    {"sm_obj_create_server(s)", ifunc_of(sm_obj_create_server), 0, kComponentInt, 0, 0},
    {"sm_obj_get_property(i,s)", ifunc_of(sm_obj_get_property), 0, kComponentText, 0, 0},
    {"sm_obj_set_property(i,s,s)", ifunc_of(sm_obj_set_property), 0, kComponentInt, 0, 0},
    {"sm_obj_onerror(s)", ifunc_of(sm_obj_onerror), 0, kComponentText, 0, 0},
    {"sm_receive_args(s)", ifunc_of(sm_receive_args), 0, kComponentInt, 0, 0},
    {"sm_return_args(s)", ifunc_of(sm_return_args), 0, kComponentInt, 0, 0},
    {"sm_raise_exception(i,s)", ifunc_of(sm_raise_exception), 0, kComponentInt, 0, 0},
    {"sm_log(s)", ifunc_of(sm_log), 0, kComponentInt, 0, 0},
};

}  // namespace

void component_functions_install() {
    // The count follows from the table, so a new entry needs no other change here.
    int count = static_cast<int>(sizeof kComponentFunctions / sizeof kComponentFunctions[0]);
    sm_install(IK_PROTO_FUNCS, kComponentFunctions, &count);
}
