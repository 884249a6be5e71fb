// COM events: connections, handler tables, the sink, calling handlers, and
// receiving and returning event arguments.
#include "integration/comevents.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/textutil.h"
#include "integration/comclient.h"
#include "integration/component.h"
#include "screens/fieldaccess.h"
#include "sm_prop.h"

namespace {

constexpr int kMsgMisket = 32859;      // "{" without "}"
constexpr int kMsgIllket = 32860;      // "}" without "{"
constexpr int kMsgIllRight = 32865;    // ")" without "("
constexpr int kMsgMissParens = 32890;  // "(" without ")"

// The connections whose handlers run, innermost last.
std::vector<ComEventConnection*> g_frames;

// A parameter with no direction flags counts as both in and out, so it uses up a target when
// arguments are received and a value when they are returned. One flagged only PARAMFLAG_FOUT is
// passed over here and taken by takes_value alone.
bool takes_target(const ComEventParam& p) { return p.flags == 0 || (p.flags & PARAMFLAG_FIN) != 0; }
bool takes_value(const ComEventParam& p) { return p.flags == 0 || (p.flags & PARAMFLAG_FOUT) != 0; }

void connection_delete(ComEventConnection* c);

}  // namespace

// The object that receives the events: an IDispatch whose Invoke handles them.
class ComEventSink final : public IDispatch {
public:
    explicit ComEventSink(ComEventConnection* connection) : connection_(connection) {}

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // advise creates the sink after table_build has filled event_iid, because a source
        // normally asks for exactly that interface while it handles Advise. Once detached, the
        // sink answers IID_IUnknown only.
        if (iid == IID_IUnknown || (connection_ && iid == connection_->event_iid)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        // A hosted control's sink is part of its container, which answers
        // for it (its site objects among others).
        if (widget_owned()) {
            if (ComContainerHook container = com_container_hook()) {
                ComContainerRequest request;
                request.iid = &iid;
                request.out = out;
                request.owner = connection_->owner;
                return container(COM_CONTAINER_QUERY, &request);
            }
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is copied first, because refs_ no longer exists after the delete.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
        for (UINT i = 0; ids && i < count; ++i) ids[i] = 0;
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override;

    // The source may still hold references after the connection has gone. From here on Invoke
    // finds no connection and returns S_OK without doing anything.
    void detach() { connection_ = nullptr; }

private:
    bool widget_owned() const {
        return connection_ && connection_->owner && connection_->owner->header.kind == OBJ_KIND_WIDGET;
    }

    // Private, so that the object can end only through Release and cannot be placed on the stack.
    ~ComEventSink() = default;
    // Starts at 1 for the creator: advise either hands this reference to the connection or drops
    // it when Advise fails.
    ULONG refs_ = 1;
    // Not owned. The connection holds a reference to the sink, and connection_delete clears this
    // pointer before it frees itself.
    ComEventConnection* connection_;
};

namespace {

// ---- Connecting -----------------------------------------------------------------------------

// The declared type of an element description: VT_BYREF per pointer level,
// VT_ARRAY for a SAFEARRAY, then the remaining type.
int declared_type(const TYPEDESC* t) {
    // The flags are combined with OR, so pointer levels are not counted. A pointer to a SAFEARRAY
    // of BSTR gives 0x4000 | 0x2000 | 8 = 0x6008, and a pointer to a pointer to BSTR gives 0x4008,
    // the same as a single pointer.
    int type = 0;
    while (t && t->vt == VT_PTR) {
        type |= VT_BYREF;
        t = t->lptdesc;
    }
    if (t && t->vt == VT_SAFEARRAY) {
        type |= VT_ARRAY;
        t = t->lptdesc;
    }
    return type | (t ? static_cast<int>(t->vt) : 0);
}

std::string narrow_bstr(BSTR text) {
    const UINT length = SysStringLen(text);
    return length ? com_to_narrow(text, static_cast<int>(length)) : "";
}

// Makes one handler entry for each function the source interface describes, with no handler set
// yet. If the type attributes cannot be read, has_table stays false and com_event_handler_set
// refuses the connection.
void table_build(ComEventConnection* c, ITypeInfo* info) {
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr)) || !attr) return;
    const UINT funcs = attr->cFuncs;
    // Copied before ReleaseTypeAttr frees the record. The connection point lookup and the sink's
    // QueryInterface both depend on it.
    c->event_iid = attr->guid;
    info->ReleaseTypeAttr(attr);
    for (UINT i = 0; i < funcs; ++i) {
        FUNCDESC* f = nullptr;
        if (FAILED(info->GetFuncDesc(i, &f)) || !f) continue;
        ComEventHandler h;
        h.id = f->memid;
        h.return_type = declared_type(&f->elemdescFunc.tdesc);
        // GetNames gives the function's own name first and then its parameters. For two parameters
        // wanted is 3: names[0] is the event, names[1] and names[2] the parameters.
        const UINT wanted = static_cast<UINT>(f->cParams) + 1;
        std::vector<BSTR> names(wanted, nullptr);
        UINT got = 0;
        if (SUCCEEDED(info->GetNames(f->memid, names.data(), wanted, &got)) && got > 0) {
            h.event = narrow_bstr(names[0]);
            // Parameters are recorded only when every one of them has a name. Otherwise params
            // stays empty, and args_transfer returns 1 for the event without reading its text.
            if (got == wanted) {
                h.has_params = true;
                for (SHORT p = 0; p < f->cParams; ++p) {
                    const ELEMDESC& e = f->lprgelemdescParam[p];
                    h.params.push_back(ComEventParam{narrow_bstr(names[static_cast<size_t>(p) + 1]),
                                                     declared_type(&e.tdesc), e.paramdesc.wParamFlags});
                }
            }
        }
        // The strings GetNames returned belong to the caller, whether or not they were used above.
        for (UINT n = 0; n < got; ++n) SysFreeString(names[n]);
        info->ReleaseFuncDesc(f);
        c->handlers.push_back(std::move(h));
    }
    // handler_of does a binary search, so the ids must be ascending. Running events keep pointers
    // into this vector through c->current, so it must not grow or be sorted again once the sink is
    // advised.
    std::sort(c->handlers.begin(), c->handlers.end(),
              [](const ComEventHandler& a, const ComEventHandler& b) { return a.id < b.id; });
    c->has_table = true;
}

// The default source interface of the object's class, or null.
ITypeInfo* default_source(IUnknown* object) {
    // Gets the class description through IProvideClassInfo and looks through its implemented
    // interfaces for the default source. The result carries a reference which the caller releases.
    IProvideClassInfo* provide = nullptr;
    if (FAILED(object->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provide))) || !provide)
        return nullptr;
    ITypeInfo* info = nullptr;
    const HRESULT hr = provide->GetClassInfo(&info);
    provide->Release();
    if (FAILED(hr) || !info) return nullptr;
    ITypeInfo* source = nullptr;
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&attr)) && attr) {
        const UINT count = attr->cImplTypes;
        info->ReleaseTypeAttr(attr);
        constexpr INT kWanted = IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE;
        for (UINT i = 0; i < count && !source; ++i) {
            INT flags = 0;
            HREFTYPE ref = 0;
            // Both bits are required: the default flag alone marks the interface the object
            // implements for callers, and the source flag alone an outgoing interface that is not
            // the default.
            if (FAILED(info->GetImplTypeFlags(i, &flags)) || (flags & kWanted) != kWanted) continue;
            if (SUCCEEDED(info->GetRefTypeOfImplType(i, &ref))) info->GetRefTypeInfo(ref, &source);
        }
    }
    info->Release();
    return source;
}

// Looks the point up afresh for Advise and again for Unadvise, so the connection need not hold on
// to it. The caller releases the result; null means the object offers no events of this interface.
IConnectionPoint* connection_point(ComEventConnection* c) {
    if (!c->object) return nullptr;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(c->object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
        !container)
        return nullptr;
    IConnectionPoint* point = nullptr;
    if (FAILED(container->FindConnectionPoint(c->event_iid, &point))) point = nullptr;
    container->Release();
    return point;
}

// Failure is not reported: the connection then keeps its event table but has neither cookie nor
// sink, and no events arrive.
void advise(ComEventConnection* c) {
    IConnectionPoint* point = connection_point(c);
    if (!point) return;
    auto* sink = new (std::nothrow) ComEventSink(c);
    if (sink) {
        DWORD cookie = 0;
        if (SUCCEEDED(point->Advise(sink, &cookie))) {
            c->cookie = cookie;
            // The sink's first reference passes to the connection here; the source takes its own
            // during Advise.
            c->sink = sink;
        } else {
            sink->Release();
        }
    }
    point->Release();
}

void connection_delete(ComEventConnection* c) {
    // The list is moved out first, so the loop does not depend on c->wrapped_ids while objects are
    // being deleted.
    const std::vector<int> ids = std::move(c->wrapped_ids);
    for (int id : ids) sm_obj_delete_id(id);
    // Unadvise must come before the object is released below, since connection_point queries
    // c->object again. A cookie of 0 means that nothing was advised.
    if (c->cookie) {
        if (IConnectionPoint* point = connection_point(c)) {
            point->Unadvise(c->cookie);
            point->Release();
        }
        c->cookie = 0;
    }
    if (c->sink) {
        c->sink->detach();
        c->sink->Release();
        c->sink = nullptr;
    }
    if (c->ole_control) c->ole_control->Release();
    // The object is normally borrowed from the owner. Only com_connection_release, called during a
    // running event, takes a reference that has to be given back here.
    if (c->holds_object) c->object->Release();
    delete c;
}

// ---- Handling an event ------------------------------------------------------------------------

const ComEventHandler* handler_of(const ComEventConnection* c, DISPID id) {
    // Finds the first entry whose id is not below the key, then checks for equality. With ids 1, 3
    // and 5, key 4 stops at 5 and gives null.
    auto at = std::lower_bound(c->handlers.begin(), c->handlers.end(), id,
                               [](const ComEventHandler& h, DISPID key) { return h.id < key; });
    return at != c->handlers.end() && at->id == id ? &*at : nullptr;
}

// The caller's argument of the n-th parameter (DISPPARAMS holds them reversed).
VARIANT* caller_arg(const DISPPARAMS* params, size_t n) {
    // With three arguments, parameter 0 is rgvarg[2] and parameter 2 is rgvarg[0]. An index past
    // cArgs is a parameter the caller left out.
    if (!params || n >= params->cArgs) return nullptr;
    return &params->rgvarg[params->cArgs - 1 - n];
}

// An argument's text in the call: a backslash before ":", "\" and "`".
std::string quoted(const char* text) {
    // These characters would otherwise end or split the backquoted argument. The text C:\x becomes
    // C\:\\x.
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == ':' || *p == '\\' || *p == '`') out += '\\';
        out += *p;
    }
    return out;
}

// Builds one call text, the handler followed by each argument in backquotes, and runs it. An
// argument that cannot be turned into text stops the event before the handler runs.
HRESULT call_handler(ComEventConnection* c, const ComEventHandler& h) {
    // A copy of the text, so a handler that replaces its own entry through com_event_handler_set
    // does not change the call in progress.
    std::string call = h.handler;
    // Counts down because the last element of rgvarg is the first argument.
    for (UINT i = c->params ? c->params->cArgs : 0; i > 0; --i) {
        VARIANT copy;
        VariantInit(&copy);
        HRESULT hr = VariantCopy(&copy, &c->params->rgvarg[i - 1]);
        const char* text = nullptr;
        // An array has no text of its own: it goes as an empty argument, and
        // the handler receives it with sm_com_receive_args.
        const bool array = (c->params->rgvarg[i - 1].vt & VT_ARRAY) != 0;
        if (SUCCEEDED(hr) && !array) hr = com_variant_to_text(c->owner, &copy, &text);
        // The text is read after this clear, so com_variant_to_text must not return a pointer into
        // the copy.
        VariantClear(&copy);
        if (FAILED(hr)) return hr;
        call += " `" + quoted(text ? text : "") + "`";
    }
    component_handler_run(call);
    return S_OK;
}

void args_free(ComEventArgs* args) {
    if (!args) return;
    for (VARIANT& v : args->slots) VariantClear(&v);
    delete args;
}

// Whether a SAFEARRAY element of that type is put by its value (a pointer
// the array copies) rather than by the address of its data.
bool put_by_value(VARTYPE vt) { return vt == VT_BSTR || vt == VT_DISPATCH || vt == VT_UNKNOWN; }

// The element at index of an array, as a VARIANT of the array's type.
HRESULT element_get(SAFEARRAY* array, LONG index, VARIANT* out) {
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(array, &vt);
    if (vt == VT_VARIANT) return SafeArrayGetElement(array, &index, out);
    // A typed array delivers the bare element, which lands in the VARIANT's data part. The type is
    // set only on success, so after a failure the caller still clears an empty VARIANT. On success
    // the caller owns the copied string or interface reference.
    const HRESULT hr = SafeArrayGetElement(array, &index, &out->llVal);
    if (SUCCEEDED(hr)) out->vt = vt;
    return hr;
}

// A VARIANT converted to the array's type and put at index.
HRESULT element_put(SAFEARRAY* array, LONG index, VARIANT* value) {
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(array, &vt);
    if (vt == VT_VARIANT) return SafeArrayPutElement(array, &index, value);
    // Converts the caller's VARIANT in place, so value may have another type afterwards. The array
    // makes its own copy, and the caller still clears value.
    HRESULT hr = VariantChangeType(value, value, 0, vt);
    if (FAILED(hr)) return hr;
    return SafeArrayPutElement(array, &index, put_by_value(vt) ? static_cast<void*>(value->punkVal)
                                                               : static_cast<void*>(&value->llVal));
}

// Every element of an array converted into a new one-dimensional array of
// the wanted element type, with the same bounds.
HRESULT array_convert(SAFEARRAY* from, VARTYPE want, SAFEARRAY** out) {
    SAFEARRAYBOUND bound = from->rgsabound[0];
    SAFEARRAY* to = SafeArrayCreate(want, 1, &bound);
    if (!to) return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    for (ULONG i = 0; i < bound.cElements && SUCCEEDED(hr); ++i) {
        VARIANT element;
        VariantInit(&element);
        // Indices start at the lower bound: with lLbound 1 and three elements the loop visits 1, 2
        // and 3.
        hr = element_get(from, bound.lLbound + static_cast<LONG>(i), &element);
        if (SUCCEEDED(hr)) hr = element_put(to, bound.lLbound + static_cast<LONG>(i), &element);
        VariantClear(&element);
    }
    if (FAILED(hr)) {
        SafeArrayDestroy(to);
        return hr;
    }
    *out = to;
    return S_OK;
}

// A caller's value converted to a parameter's declared type into its slot.
HRESULT slot_fill(ComEventConnection* c, const ComEventParam& p, const VARIANT* from, VARIANT* slot) {
    if (!from) return S_OK;  // a parameter the caller left out stays empty
    // Follows a by-reference argument and copies what it points to, so the slot owns its value.
    // Changes to the slot reach the caller only through args_write_back.
    HRESULT hr = VariantCopyInd(slot, from);
    if (FAILED(hr)) return hr;
    const VARTYPE declared = static_cast<VARTYPE>(p.type & ~VT_BYREF);
    // An array and a single value are not converted into each other, in either direction.
    if (((declared & VT_ARRAY) != 0) != ((slot->vt & VT_ARRAY) != 0)) return DISP_E_TYPEMISMATCH;
    if (declared & VT_ARRAY) {
        const VARTYPE want = declared & VT_TYPEMASK;
        // The caller's array is kept as it is when the element types agree, and also when VARIANT
        // elements are declared.
        if (want == VT_VARIANT || (slot->vt & VT_TYPEMASK) == want) return S_OK;
        SAFEARRAY* converted = nullptr;
        hr = array_convert(slot->parray, want, &converted);
        if (FAILED(hr)) return hr;
        // The old array is freed only after the conversion has succeeded, so a failure leaves the
        // slot with a valid value to clear.
        VariantClear(slot);
        slot->vt = VT_ARRAY | want;
        slot->parray = converted;
        return S_OK;
    }
    if (declared == slot->vt || declared == VT_VARIANT) return S_OK;
    if (declared == VT_USERDEFINED) {
        // Interfaces become the ids of their wrappers, other values text.
        if (slot->vt != VT_DISPATCH && slot->vt != VT_UNKNOWN)
            return slot->vt == VT_BSTR ? S_OK : VariantChangeType(slot, slot, 0, VT_BSTR);
        // The owner is null once com_connection_release has run during the handler. There is then
        // no chain to wrap in, and the argument fails.
        const int id = c->owner ? com_wrap_dispatch(c->owner, slot) : -1;
        if (id < 0) return E_NOINTERFACE;
        VariantClear(slot);
        slot->vt = VT_INT;
        slot->intVal = id;
        return S_OK;
    }
    if (slot->vt == VT_BSTR && SysStringLen(slot->bstrVal) == 0) {
        VariantClear(slot);
        slot->vt = declared;
        return S_OK;
    }
    return VariantChangeType(slot, slot, 0, declared);
}

// The argument record of the innermost event, made on first use; null when
// the caller's arguments cannot be converted.
ComEventArgs* current_args(ComEventConnection* c) {
    // Receiving and returning within one event share this record: values put by a return are what
    // args_write_back later copies to the caller.
    if (c->args) return c->args;
    auto* args = new (std::nothrow) ComEventArgs;
    if (!args) return nullptr;
    const auto& params = c->current->params;
    // Sized by the declared parameters, not by the caller's count. Every slot is initialised
    // before the first is filled, so args_free can clear them all after a failure at any point.
    args->slots.resize(params.size());
    for (VARIANT& v : args->slots) VariantInit(&v);
    for (size_t i = 0; i < params.size(); ++i) {
        if (FAILED(slot_fill(c, params[i], caller_arg(c->params, i), &args->slots[i]))) {
            args_free(args);
            return nullptr;
        }
    }
    c->args = args;
    return args;
}

// A caller's by-reference array made to hold the slot's elements, each
// converted to the caller's element type.
HRESULT array_write_back(SAFEARRAY* slot, SAFEARRAY* caller) {
    if (!slot || !caller) return E_INVALIDARG;
    SAFEARRAYBOUND bound = slot->rgsabound[0];
    // The caller's array takes the slot's bounds, growing or shrinking as needed. If the resize
    // fails, the loop does not run and the error is returned.
    HRESULT hr = SafeArrayRedim(caller, &bound);
    for (ULONG i = 0; i < bound.cElements && SUCCEEDED(hr); ++i) {
        VARIANT element;
        VariantInit(&element);
        hr = element_get(slot, bound.lLbound + static_cast<LONG>(i), &element);
        if (SUCCEEDED(hr)) hr = element_put(caller, bound.lLbound + static_cast<LONG>(i), &element);
        VariantClear(&element);
    }
    return hr;
}

HRESULT value_write_back(const VARIANT& slot, VARIANT* caller) {
    const VARTYPE base = static_cast<VARTYPE>(caller->vt & ~VT_BYREF);
    // A referenced VARIANT can hold any type, so the slot is copied without conversion;
    // VariantCopy frees the old content first.
    if (base == VT_VARIANT) return VariantCopy(caller->pvarVal, &slot);
    VARIANT converted;
    VariantInit(&converted);
    // Converted into a separate VARIANT, so the caller's value is still untouched if the
    // conversion fails.
    HRESULT hr = VariantChangeType(&converted, &slot, 0, base);
    if (FAILED(hr)) return hr;
    if (base == VT_BSTR) {
        // The caller's old string is freed before its pointer is replaced. The new one is handed
        // over, which is why converted is not cleared on this path.
        SysFreeString(*caller->pbstrVal);
        *caller->pbstrVal = converted.bstrVal;  // the caller owns it now
        return S_OK;
    }
    if (base == VT_DISPATCH || base == VT_UNKNOWN) {
        // As for strings: the old reference is released and the converted one passes to the caller
        // without a further AddRef.
        if (*caller->ppunkVal) (*caller->ppunkVal)->Release();
        *caller->ppunkVal = converted.punkVal;
        return S_OK;
    }
    const ULONG size = com_vartype_size(base);
    // The copy below reads from the 8-byte llVal, so a type of unknown or larger size is refused.
    if (size == 0 || size > 8) {
        VariantClear(&converted);
        return DISP_E_TYPEMISMATCH;
    }
    std::memcpy(caller->byref, &converted.llVal, size);
    return S_OK;
}

HRESULT args_write_back(ComEventConnection* c) {
    const auto& params = c->current->params;
    HRESULT outcome = S_OK;
    for (size_t i = 0; i < params.size() && i < c->args->slots.size(); ++i) {
        VARIANT* caller = caller_arg(c->params, i);
        // A value goes back only if the caller passed the argument, both the declaration and the
        // caller's VARIANT are by reference, and the parameter is not input only.
        if (!caller || !(params[i].type & VT_BYREF) || !(caller->vt & VT_BYREF) || !takes_value(params[i])) continue;
        const VARIANT& slot = c->args->slots[i];
        HRESULT hr = S_OK;
        // A slot that holds no array, or is empty in the case of a single value, leaves the
        // caller's variable unchanged without an error.
        if (caller->vt & VT_ARRAY) hr = slot.vt & VT_ARRAY ? array_write_back(slot.parray, *caller->pparray) : S_OK;
        else if (slot.vt != VT_EMPTY) hr = value_write_back(slot, caller);
        // The first failure is the one reported, but the remaining parameters are still written.
        if (FAILED(hr) && SUCCEEDED(outcome)) outcome = hr;
    }
    if (c->result && c->current->return_type != VT_VOID && c->current->return_type != VT_EMPTY) {
        VariantClear(c->result);
        c->result->vt = static_cast<VARTYPE>(c->current->return_type & VT_TYPEMASK);
        c->result->llVal = 0;
    }
    return outcome;
}

HRESULT event_dispatch(ComEventConnection* c, DISPID id, DISPPARAMS* params, VARIANT* result) {
    const ComEventHandler* h = handler_of(c, id);
    // An event without a handler counts as handled, so the source sees no error.
    if (!h || !h->has_handler) return S_OK;
    IOleControl* control = c->ole_control;
    if (control) {
        // A reference of its own, because connection_delete may release the connection's before
        // the last use below. Freezing asks the control to hold back further events while the
        // handler runs.
        control->AddRef();
        control->FreezeEvents(TRUE);
    }
    // The handler can make the same object fire again. Each level keeps the outer event's state in
    // locals and restores it, so the outer handler finds its own arguments when the inner one is
    // done.
    DISPPARAMS* saved_params = c->params;
    const ComEventHandler* saved_current = c->current;
    VARIANT* saved_result = c->result;
    ComEventArgs* saved_args = c->args;
    c->params = params;
    c->current = h;
    c->result = result;
    c->args = nullptr;
    // Lets args_transfer and com_wrap_unknown find the innermost running event. A connection
    // appears once for each nested level.
    g_frames.push_back(c);
    // While this is above zero, com_connection_release only marks the connection, so c stays valid
    // through the handler.
    ++c->in_event;
    // A hosted control's event runs with its screen's window on top.
    ComContainerHook container = c->owner && c->owner->header.kind == OBJ_KIND_WIDGET ? com_container_hook() : nullptr;
    ComContainerRequest around;
    // The owner is noted before the handler runs, since com_connection_release may clear c->owner
    // meanwhile.
    around.owner = c->owner;
    if (container) container(COM_CONTAINER_EVENT_BEGIN, &around);
    HRESULT hr = call_handler(c, *h);
    // The record exists only if the handler received or returned arguments. Writing back has to
    // precede the restore below, because it reads c->params, c->current and c->result of this
    // event.
    if (c->args) {
        const HRESULT back = args_write_back(c);
        if (SUCCEEDED(hr)) hr = back;
        args_free(c->args);
    }
    --c->in_event;
    g_frames.pop_back();
    c->params = saved_params;
    c->current = saved_current;
    c->result = saved_result;
    c->args = saved_args;
    // With a deletion pending the owner is gone, so the container gets no closing call and the
    // control is not unfrozen.
    if (!c->delete_pending) {
        if (container) container(COM_CONTAINER_EVENT_END, &around);
        if (control) control->FreezeEvents(FALSE);
    } else if (c->in_event == 0) {
        // Only the outermost level deletes: with two nested events the inner one leaves in_event
        // at 1, the outer one brings it to 0. After this, c must not be used.
        connection_delete(c);
    }
    if (control) control->Release();
    return hr;
}

// ---- Receiving and returning -------------------------------------------------------------------

struct Brackets {
    bool paren = false;
    bool brace = false;
};

void args_open(const char** p, Brackets* b) {
    *p = txt_skip_blanks(*p);
    // Both brackets are optional, but their order is fixed: "(" outside, "{" inside. args_close
    // expects them back in reverse, as in ({ a, b }).
    if (**p == '(') {
        b->paren = true;
        *p = txt_skip_blanks(*p + 1);
    }
    if (**p == '{') {
        b->brace = true;
        *p = txt_skip_blanks(*p + 1);
    }
}

int args_close(const char* p, const Brackets& b) {
    p = txt_skip_blanks(p);
    if (*p == '}') {
        if (!b.brace) return kMsgIllket;
        p = txt_skip_blanks(p + 1);
    } else if (b.brace) {
        return kMsgMisket;
    }
    if (*p == ')') {
        if (!b.paren) return kMsgIllRight;
        p = txt_skip_blanks(p + 1);
    } else if (b.paren) {
        return kMsgMissParens;
    }
    // Success is 1, not 0, matching what args_transfer returns; anything left over is an error.
    return *p ? COM_MSG_EXCESS : 1;
}

// Stores a slot into the item the next target names; an interface becomes a
// new object whose id the innermost connection keeps.
int receive_target(VARIANT* slot, const char** cursor) {
    ComArg arg;
    int r = com_arg_parse(cursor, &arg);
    // A missing argument, or an expression that names no item, parses without error but stores
    // nothing; its parameter is simply passed over.
    if (r == 0 && arg.item) {
        const VARTYPE base = slot->vt & VT_TYPEMASK;
        if (!(slot->vt & VT_ARRAY) && (base == VT_DISPATCH || base == VT_UNKNOWN)) {
            int id = 0;
            // A null interface is stored as id 0, and no object is made.
            if (!slot->punkVal) {
                fld_ref_put_long(arg.item, 0);
            } else if (FAILED(com_wrap_unknown(slot->punkVal, &id))) {
                r = COM_MSG_MISMATCH;
            } else {
                fld_ref_put_long(arg.item, id);
            }
        } else {
            r = com_variant_to_item(slot->vt, &slot->llVal, arg.item, arg.single);
        }
    }
    // Reached after errors as well, since the parsed item is owned by arg and has to be freed on
    // each path.
    std::vector<ComArg> list{arg};
    com_args_free(&list);
    return r;
}

enum class ArgsWay { kReceive, kReturn };

// Returns 1 when done or when there is nothing to do, 0 when no event is running or its arguments
// cannot be converted, and otherwise a message number.
int args_transfer(const char* text, ArgsWay way) {
    // Tested before the frames, so blank text succeeds even outside an event.
    if (!text || !*txt_skip_blanks(text)) return 1;
    if (g_frames.empty()) return 0;
    ComEventConnection* c = g_frames.back();
    const ComEventHandler* h = c->current;
    if (!h || h->params.empty()) return 1;
    ComEventArgs* args = current_args(c);
    if (!args) return 0;
    const char* p = text;
    Brackets brackets;
    args_open(&p, &brackets);
    for (size_t i = 0; i < h->params.size(); ++i) {
        const bool takes = way == ArgsWay::kReceive ? takes_target(h->params[i]) : takes_value(h->params[i]);
        // Skipped parameters use up no text. With A in, B out and C both ways, receiving "x, y"
        // stores A in x and C in y.
        if (!takes) continue;
        p = txt_skip_blanks(p);
        const int r = way == ArgsWay::kReceive ? receive_target(&args->slots[i], &p)
                                               : com_return_value(&p, &args->slots[i]);
        // Targets or slots already filled before the error keep their new values.
        if (r != 0) return r;
        p = txt_skip_blanks(p);
        // Fewer entries than parameters are allowed. Once the parameters run out, further text is
        // left for args_close, which reports it as excess.
        if (*p != ',') break;
        ++p;
    }
    return args_close(p, brackets);
}

}  // namespace

HRESULT ComEventSink::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                             UINT*) {
    // Handlers run for method calls only; a property access on the sink is refused.
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    if (!connection_) return S_OK;
    AddRef();  // the connection may go while its handler runs
    const HRESULT hr = event_dispatch(connection_, id, params, result);
    Release();
    return hr;
}

// ---- The interface -------------------------------------------------------------------------------

ComEventConnection* com_events_connect(IUnknown* object, IUnknown* ole_control, ComRecord* owner) {
    auto* c = new (std::nothrow) ComEventConnection;
    if (!c) return nullptr;
    // Borrowed without AddRef: the owner must keep the object alive until it calls
    // com_connection_release.
    c->object = object;
    c->owner = owner;
    if (ole_control &&
        FAILED(ole_control->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&c->ole_control))))
        c->ole_control = nullptr;
    // An object without a default source interface still gets a connection, but one without a
    // table, for which setting a handler fails with E_NOINTERFACE.
    if (ITypeInfo* source = object ? default_source(object) : nullptr) {
        table_build(c, source);
        source->Release();
        // Must follow table_build, which supplies the event_iid used to find the connection point.
        advise(c);
    }
    return c;
}

void com_connection_release(ComEventConnection* connection) {
    if (!connection) return;
    // The owner's record is about to go. Code that runs later in a handler tests this pointer
    // before using it.
    connection->owner = nullptr;
    if (connection->in_event > 0) {
        // Its owner lets the object go now; the connection keeps it until the
        // handler has returned and the sink is unadvised.
        if (connection->object && !connection->holds_object) {
            connection->object->AddRef();
            connection->holds_object = true;
        }
        // event_dispatch performs the deletion when its outermost level for this connection
        // returns.
        connection->delete_pending = true;
        return;
    }
    connection_delete(connection);
}

HRESULT com_wrap_unknown(IUnknown* object, int* id) {
    const HRESULT hr = com_instance_from_interface(object, id);
    // Outside an event nothing remembers the id, so deleting the object is then up to whoever
    // receives it.
    if (SUCCEEDED(hr) && !g_frames.empty()) g_frames.back()->wrapped_ids.push_back(*id);
    return hr;
}

int com_connection_query(ComEventConnection* connection, REFIID iid, void** out) {
    // Returns 1 when the interface is not the connection's event interface or no sink is advised,
    // leaving out untouched. On 0 the caller owns the added reference.
    if (!connection || !connection->sink || iid != connection->event_iid) return 1;
    connection->sink->AddRef();
    *out = static_cast<IDispatch*>(connection->sink);
    return 0;
}

HRESULT com_event_handler_set(int id, const char* event, const char* handler) {
    ComEventConnection* c = com_connection_of_id(id);
    if (!c || !c->has_table) return E_NOINTERFACE;
    for (ComEventHandler& h : c->handlers) {
        // A null event name matches no entry, so the call ends with DISP_E_MEMBERNOTFOUND.
        if (!event || txt_strnicmp(h.event.c_str(), event, -1) != 0) continue;
        // A null handler removes the current one. The flag is separate from the text, so an empty
        // string still counts as a handler.
        h.has_handler = handler != nullptr;
        h.handler = handler ? handler : "";
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

extern "C" int sm_com_set_handler(int id, const char* event, const char* handler) {
    ComDriverHook hook = com_driver_hook_installed();
    if (!hook) {
        com_status_set(-1, nullptr);
        return -1;
    }
    // The request's fields are reused for this operation: number is the object id, text the event
    // name and arguments the handler, which may be null to remove it.
    ComDriverRequest request;
    request.number = id;
    request.text = event;
    request.arguments = handler;
    return hook(COM_OP_EVENT_HANDLER, &request);
}

extern "C" int sm_ax_set_handler(int id, const char* event, const char* handler) {
    return sm_com_set_handler(id, event, handler);
}

int com_event_args(int operation, const char* text) {
    // Any operation other than COM_OP_RECEIVE_ARGS is taken as returning.
    return args_transfer(text, operation == COM_OP_RECEIVE_ARGS ? ArgsWay::kReceive : ArgsWay::kReturn);
}

namespace {

int args_operation(int operation, const char* text) {
    ComDriverHook hook = com_driver_hook_installed();
    // Without COM no event can be running, so the answer is the 0 that args_transfer gives outside
    // an event. Unlike sm_com_set_handler, no status is recorded.
    if (!hook) return 0;
    ComDriverRequest request;
    request.text = text;
    return hook(operation, &request);
}

}  // namespace

extern "C" int sm_com_receive_args(const char* targets) { return args_operation(COM_OP_RECEIVE_ARGS, targets); }

extern "C" int sm_com_return_args(const char* values) { return args_operation(COM_OP_RETURN_ARGS, values); }
