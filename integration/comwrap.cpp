// Wrapped COM objects and calls through IDispatch: find-or-wrap, the member
// cache with binding through the type information, member paths
// ("Document.Pages(1).Title"), and get, put and call (see comclient.h).
#include <cstdlib>
#include <cstring>

#include "foundation/textutil.h"
#include "integration/axprops.h"
#include "integration/comclient.h"
#include "integration/comevents.h"
#include "props/propapi.h"
#include "sm_prop.h"
#include "zel/calcvalue.h"
#include "zel/zelexec.h"

namespace {

constexpr int kMsgSyntax = 32897;   // SM_SYNTAX
constexpr int kMsgMissMethod = 33145;
constexpr int kMsgInvObject = 33146;
constexpr int kMsgInvMethod = 33147;
// A name of exactly 256 characters still passes; member_parse refuses 257 and more.
constexpr size_t kMemberNameMax = 256;

// Whether the last find-or-wrap made a new wrapper (rather than finding one
// the application may already hold).
bool g_last_wrap_new = false;

// Null means the owner is not a COM instance. Callers then take the owner for a widget and turn to
// the container's chain instead.
ComInstance* instance_of(ScreenObject* owner) {
    if (!owner || owner->kind != OBJ_KIND_COM_INSTANCE) return nullptr;
    // The cast from header to record holds only while the header is the first member of ComRecord.
    return static_cast<ComInstance*>(reinterpret_cast<ComRecord*>(owner)->self);
}

// A hosted control's chain lives with the control: the ActiveX container
// reads and sets its head (the owner record is the control's owner header).
ComObject* container_chain_head(ScreenObject* owner) {
    // Without an installed container hook a widget has no chain to offer, so the answer is null,
    // just as for an owner that is not a widget.
    ComContainerHook hook = com_container_hook();
    if (!owner || owner->kind != OBJ_KIND_WIDGET || !hook) return nullptr;
    ComContainerRequest request;
    request.owner = owner;
    hook(COM_CONTAINER_CHAIN_GET, &request);
    return static_cast<ComObject*>(request.object);
}

void container_chain_head_set(ScreenObject* owner, ComObject* head) {
    ComContainerHook hook = com_container_hook();
    // For other owners, or with no hook, nothing is stored. COM instances keep their head in
    // `main`, which the callers set directly.
    if (!owner || owner->kind != OBJ_KIND_WIDGET || !hook) return;
    ComContainerRequest request;
    request.owner = owner;
    request.object = head;
    hook(COM_CONTAINER_CHAIN_SET, &request);
}

// Stores the IDispatch into a new wrapper and registers it (one reference
// taken over from the caller). The id, or -1.
int wrapper_attach(ComObject* wrapper, IDispatch* dispatch) {
    wrapper->dispatch = dispatch;
    ITypeInfo* info = nullptr;
    if (SUCCEEDED(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) && info) {
        // Without a type_comp, member_lookup asks the object itself through GetIDsOfNames, so
        // missing type information is no failure here.
        if (FAILED(info->GetTypeComp(&wrapper->type_comp))) wrapper->type_comp = nullptr;
        info->Release();
    }
    // The id is what scripts hold and what a later path step looks up; it leads to the record,
    // whose `self` leads back to the wrapper.
    wrapper->id = pr_id_assign(0, OBJ_KIND_COM_WRAPPER, &wrapper->record);
    return wrapper->id > 0 ? wrapper->id : -1;
}

// The code of a declared type (see the table of declared types).
int vartype_of_typedesc(const TYPEDESC& desc) {
    // Integer types are folded into VT_I2 or VT_I4 and both float types into VT_R8, so conversions
    // deal with few codes. 0 means a type with no code here.
    switch (desc.vt) {
    case VT_I2: case VT_I1: case VT_UI1: case VT_UI2: return VT_I2;
    case VT_I4: case VT_ERROR: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT: case VT_HRESULT:
        return VT_I4;
    case VT_R4: case VT_R8: return VT_R8;
    case VT_BSTR: case VT_DISPATCH: case VT_BOOL: case VT_VARIANT: case VT_UNKNOWN: case VT_VOID: return desc.vt;
    case VT_PTR: {
        if (!desc.lptdesc) return 0;
        int inner = vartype_of_typedesc(*desc.lptdesc);
        // One level of pointer becomes the by-reference flag: a pointer to VT_BSTR gives 8 + 16384
        // = 16392. A pointer to a pointer, or to a type without a code, gives 0.
        return inner != 0 && !(inner & VT_BYREF) ? inner + VT_BYREF : 0;
    }
    case VT_SAFEARRAY: {
        if (!desc.lptdesc) return 0;
        int inner = vartype_of_typedesc(*desc.lptdesc);
        // The element code plus the array flag: an array of VT_VARIANT gives 12 + 8192 = 8204. An
        // array of arrays gives 0.
        return inner != 0 && !(inner & VT_ARRAY) ? inner + VT_ARRAY : 0;
    }
    default: return 0;
    }
}

// Parameters are stored in declared order, the same order as the parsed arguments, so one index
// serves both lists. An empty list with has_params set means a method known to take none.
void member_params(ComMember* member, const FUNCDESC& desc) {
    member->has_params = true;
    for (int i = 0; i < desc.cParams; ++i) {
        const ELEMDESC& e = desc.lprgelemdescParam[i];
        // The return value is declared as a last parameter in such type information, but the
        // caller gets it as the result and passes no argument for it.
        if (e.paramdesc.wParamFlags & PARAMFLAG_FRETVAL) break;
        ComParamDesc p{vartype_of_typedesc(e.tdesc), e.paramdesc.wParamFlags};
        // A pointer parameter counts as an output even when the type information does not mark it
        // as one.
        if (p.type & VT_BYREF) p.flags |= PARAMFLAG_FOUT;
        member->params.push_back(p);
    }
}

void member_bind(ComObject* wrapper, ComMember* member) {
    // Kind 1 is a property read, 2 a property write and 3 a method call. The flag makes Bind pick
    // the matching description where a property has separate ones for reading and writing.
    WORD flags = member->kind == 1 ? INVOKE_PROPERTYGET : member->kind == 2 ? INVOKE_PROPERTYPUT : INVOKE_FUNC;
    std::u16string name(com_to_wide(member->name.c_str(), 0));
    ULONG hash = LHashValOfNameSys(SYS_WIN32, LOCALE_USER_DEFAULT, name.c_str());
    ITypeInfo* info = nullptr;
    DESCKIND kind = DESCKIND_NONE;
    BINDPTR bound{};
    // Bind also succeeds when the name is unknown, with DESCKIND_NONE, so success alone does not
    // mean that an id was found.
    if (FAILED(wrapper->type_comp->Bind(name.data(), hash, flags, &info, &kind, &bound))) return;
    if (kind == DESCKIND_FUNCDESC && bound.lpfuncdesc) {
        const FUNCDESC& f = *bound.lpfuncdesc;
        member->id = f.memid;
        if (member->kind == 3) {
            member->value_type = vartype_of_typedesc(f.elemdescFunc.tdesc);
            member_params(member, f);
        } else if (member->kind == 1) {
            // A getter may deliver its value through a trailing return parameter. That parameter
            // is a pointer to the value, so one level is removed: a pointer to VT_BSTR gives
            // VT_BSTR and not the by-reference form.
            if (f.cParams > 0 && (f.lprgelemdescParam[f.cParams - 1].paramdesc.wParamFlags & PARAMFLAG_FRETVAL)) {
                const TYPEDESC& last = f.lprgelemdescParam[f.cParams - 1].tdesc;
                member->value_type = last.vt == VT_PTR && last.lptdesc ? vartype_of_typedesc(*last.lptdesc) : 0;
            } else {
                member->value_type = vartype_of_typedesc(f.elemdescFunc.tdesc);
            }
        } else {
            // The new value is the last parameter of a property write, after any index parameters,
            // so its type is the type of the property.
            int at = f.cParams > 0 ? f.cParams - 1 : 0;
            member->value_type = f.cParams > 0 ? vartype_of_typedesc(f.lprgelemdescParam[at].tdesc) : 0;
        }
        // The description belongs to the type information that issued it and must be handed back
        // before `info` itself is released.
        if (info) info->ReleaseFuncDesc(bound.lpfuncdesc);
    } else if (kind == DESCKIND_VARDESC && bound.lpvardesc) {
        member->id = bound.lpvardesc->memid;
        member->value_type = vartype_of_typedesc(bound.lpvardesc->elemdescVar.tdesc);
        if (info) info->ReleaseVarDesc(bound.lpvardesc);
    } else if (kind == DESCKIND_TYPECOMP && bound.lptcomp) {
        // A name that is itself a nested type gives no member to invoke; only the reference Bind
        // returned has to be dropped.
        bound.lptcomp->Release();
    }
    if (info) info->Release();
    // With no known value type the entry becomes kind 0, which member_lookup accepts for a read, a
    // write or a call alike.
    if (member->value_type == 0) member->kind = 0;
}

// The cached member of a name, looked up on first use. Null with the
// failure in *hr.
ComMember* member_lookup(ComObject* wrapper, const char* name, int kind, HRESULT* hr) {
    for (ComMember* m : wrapper->members) {
        // An entry bound for one kind does not serve another, so one name may be cached separately
        // for reading and writing. Kinds 0 and -1 match every request.
        if (m->name == name && (m->kind <= 0 || m->kind == kind)) {
            // Kind -1 remembers a name the object did not know, so the object is not asked again
            // and the same failure is returned.
            if (m->kind == -1) {
                *hr = DISP_E_MEMBERNOTFOUND;
                return nullptr;
            }
            return m;
        }
    }
    auto* m = new ComMember;
    m->name = name;
    m->kind = kind;
    // The wrapper owns the entry from here on and deletes it in com_wrapper_destroy; callers only
    // borrow the pointer.
    wrapper->members.insert(wrapper->members.begin(), m);
    if (wrapper->type_comp) {
        member_bind(wrapper, m);
        return m;
    }
    // Marked as not found before asking, so that a failure below leaves the entry as a remembered
    // miss.
    m->kind = -1;
    std::u16string wide(com_to_wide(name, 0));
    LPOLESTR names[1] = {wide.data()};
    DISPID id = DISPID_UNKNOWN;
    if (SUCCEEDED(wrapper->dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
        m->id = id;
        // GetIDsOfNames gives one id per name, whatever the use, and no types. Kind 0 lets the
        // entry serve reads, writes and calls.
        m->kind = 0;
        return m;
    }
    *hr = DISP_E_MEMBERNOTFOUND;
    return nullptr;
}

// One parsed member: its name, its arguments and their VARIANTs.
struct ParsedMember {
    std::string name;
    // Set when a "." follows, so this member is a step on the way and not the one the operation is
    // meant for.
    bool dotted = false;
    std::vector<ComArg> args;
    // Held in reverse order of `args`, as IDispatch::Invoke expects them.
    std::vector<VARIANT> variants;
    ComMember* member = nullptr;
};

// The member belongs to the wrapper's cache, so its pointer is only forgotten. The VARIANTs and
// arguments have no destructor that could be relied on here and are freed by hand.
void parsed_clear(ParsedMember* parsed) {
    com_variants_free(&parsed->variants);
    com_args_free(&parsed->args);
    parsed->member = nullptr;
}

// Reads the arguments up to `close`. 0, or 1 after a reported error.
int args_read(const char** cursor, char close, std::vector<ComArg>* args) {
    const char* p = *cursor;
    for (;;) {
        p = txt_skip_blanks(p);
        if (*p == close) {
            ++p;
            break;
        }
        // The end of the text closes the list too, which is how a call written without brackets
        // ends.
        if (*p == '\0') break;
        ComArg arg;
        int error = com_arg_parse(&p, &arg);
        // Stored before the error check, so that the caller's com_args_free also reaches whatever
        // a half-read argument holds.
        args->push_back(arg);
        if (error != 0) {
            zel_error_report(error, p);
            return 1;
        }
        p = txt_skip_blanks(p);
        if (*p == ',') {
            ++p;
            // A comma at the end of the list still stands for a missing argument.
            if (*txt_skip_blanks(p) == close) args->push_back(ComArg{});
            // For "(1,)" the list is now 1 and a missing argument, and the next round consumes the
            // bracket and ends.
            continue;
        }
        if (*p == close) {
            if (close != '\0') ++p;
            break;
        }
        zel_error_report(kMsgSyntax, p);
        return 1;
    }
    *cursor = p;
    // The cursor moves only on success; after an error the caller's position is unchanged.
    return 0;
}

// Parses one member of a path. 0 done, -1 a failure of the text, 1 an
// error already reported.
int member_parse(ComObject* wrapper, int kind, ComDriverRequest* request, const char** cursor,
                 ParsedMember* parsed) {
    const char* p = txt_skip_blanks(*cursor);
    const char* start = p;
    while (*p && *p != '(' && *p != '[' && *p != '.' && *p != ' ' && *p != '\t') ++p;
    // A result of -1 leaves the reporting to path_resolve, which records a status for it.
    if (static_cast<size_t>(p - start) > kMemberNameMax) return -1;
    parsed->name.assign(start, p);
    p = txt_skip_blanks(p);
    int result = 0;
    if (*p == '\0') {
        // Only a last member without brackets of its own takes the separate argument text. The
        // text may still end with the ")" of the surrounding sm_com_call, so that character closes
        // the list, as the end of the text does.
        if (request->arguments) {
            const char* a = request->arguments;
            result = args_read(&a, ')', &parsed->args);
        }
    } else if (*p == '.') {
        // The cursor stays on the "."; path_resolve steps over it.
        parsed->dotted = true;
    } else if (*p == '(' || *p == '[') {
        // Each bracket must be closed by its own kind: "Pages(1)" and "Pages[1]" both work.
        char close = *p == '(' ? ')' : ']';
        ++p;
        result = args_read(&p, close, &parsed->args);
        p = txt_skip_blanks(p);
        if (*p == '.') parsed->dotted = true;
    } else {
        *cursor = p;
        // Anything else after the name, such as a second word after a blank, is a malformed path.
        return -1;
    }
    if (result != 0) {
        com_args_free(&parsed->args);
        return 1;
    }
    *cursor = p;
    // A member that leads on is read as a property by the walk.
    if (parsed->args.empty() || parsed->dotted) return 0;
    HRESULT hr = S_OK;
    parsed->member = member_lookup(wrapper, parsed->name.c_str(), kind, &hr);
    // Not an error yet: the operation repeats the lookup, meets the remembered miss and returns
    // its failure code with the rest of its error handling.
    if (!parsed->member) return 0;
    parsed->variants.resize(parsed->args.size());
    const size_t n = parsed->args.size();
    // All are initialised before the first conversion, because a failure half way through frees
    // the whole list.
    for (size_t i = 0; i < n; ++i) VariantInit(&parsed->variants[i]);
    for (size_t i = n; i > 0; --i) {
        const size_t at = i - 1;
        const ComParamDesc* param =
            parsed->member->has_params && at < parsed->member->params.size() ? &parsed->member->params[at] : nullptr;
        // Invoke wants the last argument first. With three arguments the first goes to slot 2 and
        // the last to slot 0, while the declared type is still taken by the argument's own
        // position.
        hr = com_arg_to_variantarg(&parsed->args[at], &parsed->variants[n - 1 - at], param);
        if (FAILED(hr)) {
            com_status_set(hr, nullptr);
            parsed_clear(parsed);
            return 1;
        }
    }
    return 0;
}

// A C++ exception out of the server becomes a failure code, so the callers still reach their
// cleanup.
HRESULT invoke(ComObject* wrapper, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* ei) {
    UINT arg_error = 0;
    try {
        return wrapper->dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, params, result, ei, &arg_error);
    } catch (...) {
        return DISP_E_EXCEPTION;
    }
}

HRESULT wrapper_get(ComObject* wrapper, ParsedMember* parsed, const char** text, EXCEPINFO* ei) {
    if (!wrapper->dispatch) return E_NOINTERFACE;
    HRESULT hr = S_OK;
    ComMember* m = member_lookup(wrapper, parsed->name.c_str(), 1, &hr);
    if (!m) return hr;
    // The fields are the arguments, the named ids, the argument count and the count of named ids.
    // A read or call names none.
    DISPPARAMS params{parsed->variants.empty() ? nullptr : parsed->variants.data(), nullptr,
                      static_cast<UINT>(parsed->variants.size()), 0};
    VARIANT result;
    VariantInit(&result);
    hr = invoke(wrapper, m->id, DISPATCH_PROPERTYGET, &params, &result, ei);
    // The owner is passed along because a result that is an object is wrapped in that owner's
    // chain and returned as the text of its id.
    if (SUCCEEDED(hr)) hr = com_variant_to_text(reinterpret_cast<ComRecord*>(wrapper->record.owner), &result, text);
    VariantClear(&result);
    return hr;
}

HRESULT wrapper_put(ComObject* wrapper, ParsedMember* parsed, const char* value, EXCEPINFO* ei) {
    if (!wrapper->dispatch) return E_NOINTERFACE;
    HRESULT hr = S_OK;
    ComMember* m = member_lookup(wrapper, parsed->name.c_str(), 2, &hr);
    if (!m) return hr;
    // The new value counts as the last argument, so in the reversed list it comes first: for
    // Item(1, 2) = x the list is x, 2, 1.
    std::vector<VARIANT> all(parsed->variants.size() + 1);
    VariantInit(&all[0]);
    // These are plain copies; `parsed` still owns their contents, so only slot 0 may be freed
    // below.
    for (size_t i = 0; i < parsed->variants.size(); ++i) all[i + 1] = parsed->variants[i];
    ComParamDesc param{m->value_type == VT_USERDEFINED ? VT_BSTR : m->value_type, PARAMFLAG_FIN};
    // Holds what the converted value needs, and therefore must live until Invoke has returned.
    ComArg holder;
    hr = com_text_to_variantarg(value ? value : "", &all[0], &param, &holder);
    if (SUCCEEDED(hr)) {
        // IDispatch requires the new value of a property write to be named DISPID_PROPERTYPUT.
        // Named arguments come first in the list, which slot 0 satisfies.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params{all.data(), &named, static_cast<UINT>(all.size()), 1};
        hr = invoke(wrapper, m->id, DISPATCH_PROPERTYPUT, &params, nullptr, ei);
    }
    // The free routines take vectors, so the one value and its holder are put into lists of their
    // own. This runs after a failed conversion as well.
    std::vector<VARIANT> own(1, all[0]);
    com_variants_free(&own);
    std::vector<ComArg> held(1, holder);
    com_args_free(&held);
    return hr;
}

HRESULT wrapper_call(ComObject* wrapper, ParsedMember* parsed, const char** text, EXCEPINFO* ei) {
    if (!wrapper->dispatch || parsed->name.empty()) return E_NOINTERFACE;
    HRESULT hr = S_OK;
    ComMember* m = member_lookup(wrapper, parsed->name.c_str(), 3, &hr);
    if (!m) return hr;
    DISPPARAMS params{parsed->variants.empty() ? nullptr : parsed->variants.data(), nullptr,
                      static_cast<UINT>(parsed->variants.size()), 0};
    VARIANT result;
    VariantInit(&result);
    hr = invoke(wrapper, m->id, DISPATCH_METHOD, &params, &result, ei);
    if (SUCCEEDED(hr)) {
        // Output arguments are copied back only after a successful call, and before parsed_clear
        // frees the VARIANTs they arrived in.
        com_byref_write_back(&parsed->args, &parsed->variants, m);
        hr = com_variant_to_text(reinterpret_cast<ComRecord*>(wrapper->record.owner), &result, text);
    }
    VariantClear(&result);
    return hr;
}

// Walks a member path to its last member. The wrapper, or null after a
// failure (recorded or reported).
ComObject* path_resolve(ComDriverRequest* request, int kind, ParsedMember* parsed) {
    ComObject* current = com_first_wrapper(request->node ? request->node->object : nullptr);
    if (!current) {
        com_status_set(E_NOINTERFACE, nullptr);
        return nullptr;
    }
    // From here the field has a second meaning: on return it is set only if the last wrapper is
    // temporary, and the caller must then destroy that wrapper after using it.
    request->node = nullptr;
    int temporary = 0;  // the id of the temporary wrapper of the previous step
    const char* p = request->text ? request->text : "";
    // For "Document.Pages(1).Title" the first round reads Document and gets, say, new wrapper 7.
    // The second reads Pages(1) on 7, gets 8 and destroys 7. The third finds Title with no dot
    // after it and leaves the loop with 8 as the wrapper.
    for (;;) {
        // Replacing the value alone would lose the VARIANTs and arguments of the previous step
        // without freeing them.
        parsed_clear(parsed);
        *parsed = ParsedMember{};
        const int last_status = sm_com_result();
        int r = member_parse(current, kind, request, &p, parsed);
        if (r < 0 || r > 0) {
            // If parsing already changed the recorded status, that more precise one is kept. A
            // result of 1 was reported where it arose.
            if (r < 0 && last_status == sm_com_result()) com_status_set(STG_E_INVALIDPARAMETER, nullptr);
            if (temporary) sm_com_obj_destroy(temporary, 0);
            return nullptr;
        }
        if (!parsed->dotted) break;
        p = txt_skip_blanks(p) + 1;  // past "."
        com_variants_free(&parsed->variants);
        // The step has its own parsed member, since it is a property read even when the whole
        // operation is a write or a call.
        ParsedMember get_member;
        get_member.name = parsed->name;
        get_member.args = std::move(parsed->args);
        parsed->args.clear();
        // The property's arguments were read for the kind asked; a property
        // read takes them as they are.
        for (size_t i = 0; i < get_member.args.size(); ++i) {
            get_member.variants.emplace_back();
            VariantInit(&get_member.variants.back());
        }
        const size_t n = get_member.args.size();
        HRESULT hr = S_OK;
        // Filled in reverse as in member_parse, but without declared types. The loop stops at the
        // first failure and the read is then skipped.
        for (size_t i = n; i > 0 && SUCCEEDED(hr); --i)
            hr = com_arg_to_variantarg(&get_member.args[i - 1], &get_member.variants[n - i], nullptr);
        EXCEPINFO ei{};
        const char* text = nullptr;
        // Reset just before the read, so that afterwards the flag speaks of this result alone;
        // converting the arguments must not influence it.
        g_last_wrap_new = false;
        if (SUCCEEDED(hr)) hr = wrapper_get(current, &get_member, &text, &ei);
        // Copied at once, because the text is in a shared buffer and the cleanup that follows
        // could reuse it.
        std::string id_text = SUCCEEDED(hr) && text ? text : "";
        parsed_clear(&get_member);
        // The previous wrapper was still needed for the read above. The new one hangs in the
        // owner's chain and not below it, so it survives this.
        if (temporary) {
            sm_com_obj_destroy(temporary, 0);
            temporary = 0;
        }
        if (FAILED(hr)) {
            com_excepinfo_report(hr, &ei);
            return nullptr;
        }
        // An object result arrives as the text of its wrapper id. A plain value leads to no
        // wrapper, and the walk ends with E_NOINTERFACE.
        int id = std::atoi(id_text.c_str());
        ComObject* next = static_cast<ComObject*>(com_object_of_id(id, OBJ_KIND_COM_WRAPPER));
        if (!next) {
            com_status_set(E_NOINTERFACE, nullptr);
            return nullptr;
        }
        current = next;
        // Only a wrapper the walk made is temporary: one found in the chain
        // may be held by the application under its id.
        temporary = g_last_wrap_new ? id : 0;
    }
    if (temporary) request->node = pr_id_find(0, temporary);
    return current;
}

}  // namespace

// ---- Wrappers -----------------------------------------------------------------------------------

int com_wrap_dispatch(ComRecord* owner, const VARIANT* value) {
    IDispatch* dispatch = nullptr;
    if (value->vt == VT_DISPATCH) {
        dispatch = value->pdispVal;
        if (!dispatch) return -1;
        // Both branches end up with one reference of our own, since QueryInterface adds one too.
        // It is either given up when a wrapper is found or handed to the new wrapper.
        dispatch->AddRef();
    } else if (value->vt == VT_UNKNOWN && value->punkVal) {
        if (FAILED(value->punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch)
            return -1;
    } else {
        return -1;
    }
    ComInstance* instance = instance_of(&owner->header);
    ComObject* head = instance ? instance->main : container_chain_head(&owner->header);
    g_last_wrap_new = false;
    // Objects are matched by interface pointer, so the same pointer returned twice gives the same
    // id.
    for (ComObject* w = head; w; w = w->next) {
        if (w->dispatch == dispatch) {
            dispatch->Release();
            return w->id;
        }
    }
    g_last_wrap_new = true;
    auto* wrapper = new (std::nothrow) ComObject;
    if (!wrapper) {
        dispatch->Release();
        return -1;
    }
    wrapper->record.header = ScreenObject{OBJ_KIND_COM_WRAPPER, nullptr, nullptr};
    wrapper->record.self = wrapper;
    wrapper->record.owner = &owner->header;
    if (!head) {
        if (instance)
            instance->main = wrapper;
        else
            container_chain_head_set(&owner->header, wrapper);
    } else {
        // New wrappers go in second place, so the head remains the owner's main object, where
        // paths begin. Adding B to main, A gives main, B, A.
        wrapper->next = head->next;
        head->next = wrapper;
    }
    return wrapper_attach(wrapper, dispatch);
}

// The start of a path: a wrapper stands for itself, while an instance or a widget stands for the
// head of its chain.
ComObject* com_first_wrapper(void* record) {
    if (!record) return nullptr;
    auto* r = static_cast<ComRecord*>(record);
    if (r->header.kind == OBJ_KIND_COM_WRAPPER) return static_cast<ComObject*>(r->self);
    if (r->header.kind == OBJ_KIND_COM_INSTANCE) return static_cast<ComInstance*>(r->self)->main;
    // A widget answers with its hosted control's chain.
    return container_chain_head(&r->header);
}

void* com_object_of_id(int id, int kind) {
    ObjIdNode* node = pr_id_find(0, id);
    // The kind must match, because callers cast the untyped result to the type that belongs to it.
    if (!node || node->kind != kind || !node->object) return nullptr;
    return static_cast<ComRecord*>(node->object)->self;
}

void com_wrapper_destroy(ComObject* wrapper) {
    // A server that throws while being released must not keep the wrapper from being unlinked and
    // deleted below.
    try {
        if (wrapper->type_comp) wrapper->type_comp->Release();
        if (wrapper->dispatch) wrapper->dispatch->Release();
    } catch (...) {
    }
    wrapper->type_comp = nullptr;
    wrapper->dispatch = nullptr;
    for (ComMember* m : wrapper->members) delete m;
    wrapper->members.clear();
    if (wrapper->id > 0) {
        // The id goes first, so a watcher that is told of the end can no longer find the wrapper
        // by it.
        pr_id_release(0, wrapper->id);
        obj_watch_fire(&wrapper->record);
        ext_chain_free(wrapper->record.header.ext);
        wrapper->record.header.ext = nullptr;
    }
    // Fetched while the wrapper still exists, as it is needed again after the delete.
    ComInstance* instance = instance_of(wrapper->record.owner);
    ComObject* head = instance ? instance->main : container_chain_head(wrapper->record.owner);
    if (head) {
        if (head == wrapper) {
            if (instance)
                instance->main = wrapper->next;
            else
                container_chain_head_set(wrapper->record.owner, wrapper->next);
        } else {
            for (ComObject* w = head; w; w = w->next) {
                if (w->next == wrapper) {
                    w->next = wrapper->next;
                    break;
                }
            }
        }
    }
    delete wrapper;
    // State 1 is an instance already released by its user but kept alive by further wrappers. Once
    // at most the head is left, it goes as well.
    if (instance && instance->state == 1 && (!instance->main || !instance->main->next))
        com_instance_destroy(instance);
}

void com_instance_destroy(ComInstance* instance) {
    // State 2 marks a destruction under way. Destroying the wrappers below comes back to the
    // instance, and this keeps it from being deleted twice.
    if (!instance || instance->state == 2) return;
    instance->state = 2;
    while (instance->main) com_wrapper_destroy(instance->main);
    // The event connection is dropped while the instance still holds its references to the object.
    com_connection_release(instance->events);
    instance->events = nullptr;
    if (instance->ole_control) instance->ole_control->Release();
    if (instance->object) instance->object->Release();
    instance->ole_control = nullptr;
    instance->object = nullptr;
    obj_watch_fire(&instance->record);
    ext_chain_free(instance->record.header.ext);
    instance->record.header.ext = nullptr;
    delete instance;
}

int com_object_release(void* record) {
    if (record) {
        auto* r = static_cast<ComRecord*>(record);
        obj_watch_fire(record);
        if (r->header.kind == OBJ_KIND_COM_INSTANCE) {
            auto* instance = static_cast<ComInstance*>(r->self);
            // Only the first release counts. With wrappers beyond the head the instance just
            // changes to state 1, and com_wrapper_destroy finishes the job with the last of them.
            if (instance->state == 0) {
                instance->state = 1;
                if (!instance->main || !instance->main->next) com_instance_destroy(instance);
            }
        } else if (r->header.kind == OBJ_KIND_COM_WRAPPER) {
            com_wrapper_destroy(static_cast<ComObject*>(r->self));
        }
    }
    // Lets COM unload servers no longer in use; done on each release, even for a null record.
    CoFreeUnusedLibraries();
    return 0;
}

// Null gives null, so a walk along the chain needs no test of its own.
ComObject* com_obj_next(ComObject* wrapper) { return wrapper ? wrapper->next : nullptr; }
int com_obj_id(ComObject* wrapper) { return wrapper ? wrapper->id : 0; }
IDispatch* com_obj_dispatch(ComObject* wrapper) { return wrapper ? wrapper->dispatch : nullptr; }

// ---- Get, put and call ---------------------------------------------------------------------------

int com_member_operation(int operation, ComDriverRequest* request) {
    if (operation == COM_OP_CALL) {
        // A call arrives with an id, whereas get and set arrive with the node already looked up.
        request->node = pr_id_find(0, request->number);
        if (!request->node) return -1;
    }
    const int kind = operation == COM_OP_GET ? 1 : operation == COM_OP_SET ? 2 : 3;
    ParsedMember parsed;
    ComObject* wrapper = path_resolve(request, kind, &parsed);
    if (!wrapper) {
        parsed_clear(&parsed);
        // For a write this field is the caller's input and is left alone; for the others it is the
        // result, and null stands for failure.
        if (operation != COM_OP_SET) request->value = nullptr;
        return -1;
    }
    EXCEPINFO ei{};
    const char* text = nullptr;
    HRESULT hr = S_OK;
    if (operation == COM_OP_GET) hr = wrapper_get(wrapper, &parsed, &text, &ei);
    else if (operation == COM_OP_SET) hr = wrapper_put(wrapper, &parsed, request->value, &ei);
    else hr = wrapper_call(wrapper, &parsed, &text, &ei);
    // The result text lives in a shared buffer that deleting the temporary
    // wrapper does not touch.
    if (request->node) {
        int temporary = request->node->id;
        // Cleared so that the request does not keep a node whose wrapper is about to go.
        request->node = nullptr;
        sm_com_obj_destroy(temporary, 0);
    }
    com_excepinfo_report(hr, &ei);
    parsed_clear(&parsed);
    if (operation != COM_OP_SET) request->value = FAILED(hr) ? nullptr : const_cast<char*>(text);
    return FAILED(hr) ? -1 : 0;
}

namespace {

// The ActiveX property id of a member name on a widget ("ax_" and the name),
// or -1: such a property is read and written through the property interface,
// which keeps the widget's stored value in step with its live control.
int widget_ax_property(const ObjIdNode* node, const char* name) {
    if (node->kind != OBJ_KIND_WIDGET || !name) return -1;
    return ax_prop_name_to_id(("ax_" + std::string(name)).c_str());
}

}  // namespace

extern "C" const char* sm_com_get_property(int id, const char* name) {
    com_status_set(0, nullptr);
    ObjIdNode* node = pr_id_find(0, id);
    if (!node) {
        com_status_set(E_INVALIDARG, nullptr);
        return nullptr;
    }
    // If the property interface has no value, the read goes on to the driver.
    if (const int property = widget_ax_property(node, name); property >= 0) {
        if (const char* value = pr_get_str(0, id, 0, property, 0)) return value;
    }
    ComDriverHook hook = com_driver_hook_installed();
    if (!hook) {
        com_status_set(-1, nullptr);
        return nullptr;
    }
    ComDriverRequest request;
    request.node = node;
    // A null name is passed on and read as an empty path.
    request.text = name;
    // The return code is not needed here, as a failed read leaves the value null.
    hook(COM_OP_GET, &request);
    return request.value;
}

extern "C" const char* sm_com_get_prop(int id, const char* name) { return sm_com_get_property(id, name); }
extern "C" const char* sm_ax_get_prop(int id, const char* name) { return sm_com_get_property(id, name); }

extern "C" int sm_com_set_property(int id, const char* name, const char* value) {
    com_status_set(0, nullptr);
    ObjIdNode* node = pr_id_find(0, id);
    if (!node) {
        com_status_set(E_INVALIDARG, nullptr);
        return -1;
    }
    if (const int property = widget_ax_property(node, name); property >= 0) {
        // A refused write is tried again through the driver, as for a name that is no widget
        // property.
        if (pr_set_str(0, id, 0, property, 0, value ? value : "") == 0) return 0;
    }
    ComDriverHook hook = com_driver_hook_installed();
    if (!hook || !name) {
        com_status_set(-1, nullptr);
        return -1;
    }
    ComDriverRequest request;
    request.node = node;
    request.text = name;
    // The cast only fits the shared request field; a write reads the text and does not change it.
    // A null value is written as empty text.
    request.value = const_cast<char*>(value ? value : "");
    return hook(COM_OP_SET, &request);
}

extern "C" int sm_com_set_prop(int id, const char* name, const char* value) {
    return sm_com_set_property(id, name, value);
}
extern "C" int sm_ax_set_prop(int id, const char* name, const char* value) {
    return sm_com_set_property(id, name, value);
}

extern "C" const char* com_call(int id, const char* path, const char* arguments) {
    ComDriverHook hook = com_driver_hook_installed();
    if (!hook) {
        com_status_set(-1, nullptr);
        return nullptr;
    }
    ComDriverRequest request;
    request.number = id;
    request.text = path;
    request.arguments = arguments;
    if (hook(COM_OP_CALL, &request) < 0) return nullptr;
    return request.value;
}

namespace {

// Gives null, so each check in sm_com_call can report, record the status and leave in one
// statement.
const char* call_error(int message, const char* at) {
    zel_error_report(message, at);
    com_status_set(E_INVALIDARG, nullptr);
    return nullptr;
}

}  // namespace

extern "C" const char* sm_com_call(const char* call) {
    com_status_set(0, nullptr);
    if (!com_driver_hook_installed()) {
        com_status_set(E_INVALIDARG, nullptr);
        return nullptr;
    }
    const char* p = txt_skip_blanks(call ? call : "");
    // The longer name is tested first, because "sm_com_call" is also the beginning of
    // "sm_com_call_method".
    if (std::strncmp(p, "sm_com_call_method", 18) == 0) p = txt_skip_blanks(p + 18);
    else if (std::strncmp(p, "sm_com_call", 11) == 0) p = txt_skip_blanks(p + 11);
    // Without an opening bracket the end of the text takes the place of the closing one, so the
    // tests below work for both forms.
    char close = '\0';
    if (*p == '(') {
        close = ')';
        p = txt_skip_blanks(p + 1);
    }
    if (*p == '\0' || *p == close) return call_error(COM_MSG_MISS_OBJECT, p);
    // Evaluation moves `p` forward; the error message needs the place where the object began.
    const char* object_at = p;
    std::string ignored;
    LONG id = 0;
    if (com_arg_eval_convert(&p, VT_I4, &id, &ignored) != 0 || id < 1) return call_error(kMsgInvObject, object_at);
    p = txt_skip_blanks(p);
    if (*p != ',') return call_error(COM_MSG_MISS_COMMA, p);
    p = txt_skip_blanks(p + 1);
    if (*p == '\0' || *p == close) return call_error(kMsgMissMethod, p);
    const char* method_at = p;
    std::string method;
    if (com_arg_eval_convert(&p, VT_LPSTR, nullptr, &method) != 0 || method.empty())
        return call_error(kMsgInvMethod, method_at);
    p = txt_skip_blanks(p);
    const char* arguments = nullptr;
    if (*p == ',') {
        // The rest is passed on unparsed, closing bracket included. From (7, "Pages.Add", 2) come
        // id 7, the path Pages.Add and the argument text "2)", which args_read takes apart once
        // the last member is known.
        arguments = txt_skip_blanks(p + 1);
    } else if (*p != close) {
        return call_error(COM_MSG_MISS_COMMA, p);
    }
    return com_call(id, method.c_str(), arguments);
}

extern "C" const char* sm_com_call_method(const char* call) { return sm_com_call(call); }

// There is no separate argument text, so arguments have to stand in brackets within the path
// itself.
extern "C" const char* sm_ax_call_method(int id, const char* path) { return com_call(id, path, nullptr); }
