// Type information built from a table of members (com_typeinfo_create): one
// object that is both the ITypeInfo and its ITypeComp. The descriptions it
// hands out live as long as the object, so releasing them does nothing.
// A class's type information is the same object without members, holding
// its implemented interfaces: the reference type of the n-th (from 0) is
// n + 1.
#include <memory>
#include <string>
#include <vector>

#include "com/oleauto.h"

namespace {

// Each byte widens to one character, going through unsigned char so that bytes from 0x80 up are
// not sign-extended. A null name gives an empty BSTR.
BSTR name_bstr(const char* name) {
    std::u16string wide;
    for (const char* p = name; p && *p; ++p) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// Compares without regard to case for ASCII letters only. The loop stops at the shorter name's
// end, and both must end there: "Item" matches "ITEM" but not "Items". A null on either side
// matches nothing.
bool typeinfo_same_name(const char* name, const OLECHAR* wide) {
    if (!name || !wide) return false;
    size_t i = 0;
    for (; name[i] != 0 && wide[i] != 0; ++i) {
        OLECHAR a = static_cast<OLECHAR>(static_cast<unsigned char>(name[i]));
        OLECHAR b = wide[i];
        if (a >= 'a' && a <= 'z') a = static_cast<OLECHAR>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<OLECHAR>(b - 'a' + 'A');
        if (a != b) return false;
    }
    return name[i] == 0 && wide[i] == 0;
}

// members_, funcs_ and vars_ run in parallel: entry i of each belongs to member i, and the slot of
// the other kind stays blank. The descriptions are built once in the constructor, and the getters
// hand out pointers into them.
class TableTypeInfo final : public ITypeInfo, public ITypeComp {
public:
    TableTypeInfo(const GUID& guid, const ComTypeMember* members, int count)
        : guid_(guid), members_(members, members + count) {
        // Both vectors get their full size before anything is described. Resizing them later would
        // move descriptions whose addresses have been handed out.
        funcs_.resize(members_.size());
        vars_.resize(members_.size());
        for (size_t i = 0; i < members_.size(); ++i) describe(i);
    }
    // Takes its own reference, given back by the destructor. impl.type must not be null;
    // com_class_typeinfo_create checks that beforehand.
    void implement(const ComImplType& impl) {
        impl.type->AddRef();
        impls_.push_back(impl);
    }

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        // Both bases derive from IUnknown, so the cast has to name one. IUnknown goes through
        // ITypeInfo whichever interface was asked, which gives the object one identity.
        if (iid == IID_IUnknown || iid == IID_ITypeInfo) *out = static_cast<ITypeInfo*>(this);
        else if (iid == IID_ITypeComp) *out = static_cast<ITypeComp*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is kept in a local because the member is gone after the delete.
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // ITypeInfo
    HRESULT GetTypeAttr(TYPEATTR** out) override {
        if (!out) return E_POINTER;
        // Filled on each call, since implement adds interfaces after construction. The caller gets
        // a pointer to the one attr_, so a later call rewrites what earlier callers see.
        attr_ = TYPEATTR{};
        attr_.guid = guid_;
        attr_.cImplTypes = static_cast<WORD>(impls_.size());
        attr_.memidConstructor = DISPID_UNKNOWN;
        attr_.memidDestructor = DISPID_UNKNOWN;
        for (const ComTypeMember& m : members_) (m.variable ? attr_.cVars : attr_.cFuncs)++;
        *out = &attr_;
        return S_OK;
    }
    HRESULT GetTypeComp(ITypeComp** out) override {
        if (!out) return E_POINTER;
        AddRef();
        *out = this;
        return S_OK;
    }
    // The index counts functions only, matching cFuncs. With the members function A, variable B,
    // function C, index 1 skips B and gives C, whose description is funcs_[2].
    HRESULT GetFuncDesc(UINT index, FUNCDESC** out) override {
        if (!out) return E_POINTER;
        UINT seen = 0;
        for (size_t i = 0; i < members_.size(); ++i) {
            if (members_[i].variable) continue;
            if (seen++ == index) {
                *out = &funcs_[i].desc;
                return S_OK;
            }
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }
    // Variables have their own count from 0, matching cVars: with function A, variable B, function
    // C, index 0 gives B.
    HRESULT GetVarDesc(UINT index, VARDESC** out) override {
        if (!out) return E_POINTER;
        UINT seen = 0;
        for (size_t i = 0; i < members_.size(); ++i) {
            if (!members_[i].variable) continue;
            if (seen++ == index) {
                *out = &vars_[i];
                return S_OK;
            }
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }
    // Only the first name is looked up, as a member. Any further names keep DISPID_UNKNOWN and
    // make the result DISP_E_UNKNOWNNAME, even though ids[0] already holds the member found.
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
        if (!names || !ids || count == 0) return E_INVALIDARG;
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        for (const ComTypeMember& m : members_) {
            if (typeinfo_same_name(m.name, names[0])) {
                ids[0] = m.id;
                return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        }
        return DISP_E_UNKNOWNNAME;
    }
    // The first member with this id decides, so entries sharing an id after it are not looked at.
    // The BSTRs belong to the caller. On E_OUTOFMEMORY, count tells how many were made and still
    // need freeing.
    HRESULT GetNames(MEMBERID id, BSTR* names, UINT max_names, UINT* count) override {
        if (!names || !count) return E_POINTER;
        *count = 0;
        for (const ComTypeMember& m : members_) {
            if (m.id != id) continue;
            // The member's name, then its parameters' as far as they are named.
            for (int p = -1; p < m.param_count && *count < max_names; ++p) {
                const char* name = p < 0 ? m.name : m.params[p].name;
                // Names are returned without gaps, so the first unnamed parameter ends the list
                // even if a later one has a name.
                if (name == nullptr) break;
                names[*count] = name_bstr(name);
                if (!names[*count]) return E_OUTOFMEMORY;
                ++*count;
            }
            return S_OK;
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* out) override {
        if (!out) return E_POINTER;
        // Reference types start at 1, so 0 never names an interface, and GetRefTypeInfo can refuse
        // it.
        if (index >= impls_.size()) return TYPE_E_ELEMENTNOTFOUND;
        *out = static_cast<HREFTYPE>(index + 1);
        return S_OK;
    }
    HRESULT GetImplTypeFlags(UINT index, INT* flags) override {
        if (!flags) return E_POINTER;
        if (index >= impls_.size()) return TYPE_E_ELEMENTNOTFOUND;
        *flags = impls_[index].flags;
        return S_OK;
    }
    HRESULT Invoke(PVOID, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* help_context, BSTR* help_file) override {
        // Each output is optional and is set before the search, so a caller finds null or 0 in it
        // when the id is unknown.
        if (doc) *doc = nullptr;
        if (help_context) *help_context = 0;
        if (help_file) *help_file = nullptr;
        if (name) *name = nullptr;
        for (const ComTypeMember& m : members_) {
            if (m.id != id) continue;
            if (name) *name = name_bstr(m.name);
            return S_OK;
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return TYPE_E_ELEMENTNOTFOUND; }
    HRESULT GetRefTypeInfo(HREFTYPE type, ITypeInfo** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Undoes the n + 1 of GetRefTypeOfImplType. With two interfaces 1 and 2 are valid; 0 must
        // be refused before type - 1 is used as an index.
        if (type == 0 || type > impls_.size()) return TYPE_E_ELEMENTNOTFOUND;
        *out = impls_[type - 1].type;
        (*out)->AddRef();
        return S_OK;
    }
    HRESULT AddressOfMember(MEMBERID, INVOKEKIND, PVOID* out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT CreateInstance(IUnknown*, REFIID, PVOID* out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetMops(MEMBERID, BSTR* out) override {
        if (out) *out = nullptr;
        return S_OK;
    }
    HRESULT GetContainingTypeLib(ITypeLib** out, UINT* index) override {
        if (out) *out = nullptr;
        if (index) *index = 0;
        return E_NOTIMPL;
    }
    void ReleaseTypeAttr(TYPEATTR*) override {}
    void ReleaseFuncDesc(FUNCDESC*) override {}
    void ReleaseVarDesc(VARDESC*) override {}

    // ITypeComp
    HRESULT Bind(LPOLESTR name, ULONG, WORD flags, ITypeInfo** type_info, DESCKIND* kind, BINDPTR* bound) override {
        // Finding no member is not an error: the result is S_OK with DESCKIND_NONE and a null
        // type_info, so callers must look at the kind.
        if (!name || !type_info || !kind || !bound) return E_POINTER;
        *type_info = nullptr;
        *kind = DESCKIND_NONE;
        bound->lpfuncdesc = nullptr;
        for (size_t i = 0; i < members_.size(); ++i) {
            const ComTypeMember& m = members_[i];
            if (!typeinfo_same_name(m.name, name)) continue;
            // A variable matches whatever the flags are; they are tested for functions only.
            if (m.variable) {
                *kind = DESCKIND_VARDESC;
                bound->lpvardesc = &vars_[i];
            } else if (flags == 0 || (flags & m.kind)) {
                *kind = DESCKIND_FUNCDESC;
                bound->lpfuncdesc = &funcs_[i].desc;
            } else {
                // A later member may have the same name and another kind. If a property's get
                // entry comes before its put entry, asking for DISPATCH_PROPERTYPUT passes over
                // the first and binds the second.
                continue;
            }
            // The reference goes with type_info, and the caller must release it. It also keeps the
            // bound description alive, as that is part of this object.
            AddRef();
            *type_info = this;
            return S_OK;
        }
        return S_OK;
    }
    HRESULT BindType(LPOLESTR, ULONG, ITypeInfo** type_info, ITypeComp** type_comp) override {
        if (type_info) *type_info = nullptr;
        if (type_comp) *type_comp = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
    }

private:
    struct Func {
        // lprgelemdescParam in desc points into params, so params must not change once describe
        // has set it.
        FUNCDESC desc{};
        std::vector<ELEMDESC> params;
    };

    // Private, so the object can end only through Release and cannot be placed on the stack.
    ~TableTypeInfo() {
        for (const ComImplType& impl : impls_) impl.type->Release();
    }

    // The declared type of a type word, its inner nodes kept by the object.
    TYPEDESC declared(VARTYPE type) {
        // The mask drops VT_ARRAY and VT_BYREF, which become nodes of their own around the base
        // type.
        VARTYPE base = type & VT_TYPEMASK;
        TYPEDESC inner{nullptr, base};
        // The array is wrapped first and the reference around it: VT_BYREF | VT_ARRAY | VT_BSTR
        // becomes VT_PTR to VT_SAFEARRAY of VT_BSTR.
        if (type & VT_ARRAY) {
            nodes_.push_back(std::make_unique<TYPEDESC>(inner));
            inner = TYPEDESC{nodes_.back().get(), VT_SAFEARRAY};
        }
        if (type & VT_BYREF) {
            nodes_.push_back(std::make_unique<TYPEDESC>(inner));
            inner = TYPEDESC{nodes_.back().get(), VT_PTR};
        }
        return inner;
    }

    // Called from the constructor, once for each member. A second call for the same function would
    // append its parameters again.
    void describe(size_t i) {
        const ComTypeMember& m = members_[i];
        if (m.variable) {
            VARDESC& v = vars_[i];
            v.memid = m.id;
            // For a variable, result holds the type of its value.
            v.elemdescVar.tdesc = declared(m.result);
            v.varkind = VAR_DISPATCH;
            return;
        }
        Func& f = funcs_[i];
        for (int p = 0; p < m.param_count; ++p) {
            ELEMDESC e{};
            e.tdesc = declared(m.params[p].type);
            e.paramdesc.wParamFlags = m.params[p].flags;
            f.params.push_back(e);
        }
        f.desc.memid = m.id;
        // Taken only after the last push_back, because a growing vector moves its elements.
        // Without parameters the pointer is null.
        f.desc.lprgelemdescParam = f.params.empty() ? nullptr : f.params.data();
        f.desc.funckind = FUNC_DISPATCH;
        f.desc.invkind = m.kind;
        f.desc.callconv = CC_STDCALL;
        f.desc.cParams = static_cast<SHORT>(m.param_count);
        f.desc.elemdescFunc.tdesc = declared(m.result);
    }

    // Starts at 1: the creator receives the first reference.
    ULONG refs_ = 1;
    GUID guid_{};
    std::vector<ComTypeMember> members_;
    std::vector<ComImplType> impls_;
    std::vector<Func> funcs_;
    std::vector<VARDESC> vars_;
    // Nodes are allocated singly because the TYPEDESCs point to each other; growing the vector
    // moves the owning pointers but not the nodes.
    std::vector<std::unique_ptr<TYPEDESC>> nodes_;
    TYPEATTR attr_{};
};

}  // namespace

// A null table is accepted with count 0. These members stand for no named interface, so the GUID
// is all zero. The caller owns the one reference.
HRESULT com_typeinfo_create(const ComTypeMember* members, int count, ITypeInfo** out) {
    if (!out || (count > 0 && !members) || count < 0) return E_INVALIDARG;
    *out = new TableTypeInfo(GUID{}, members, count);
    return S_OK;
}

HRESULT com_interface_typeinfo_create(REFIID iid, const ComTypeMember* members, int count, ITypeInfo** out) {
    if (!out || (count > 0 && !members) || count < 0) return E_INVALIDARG;
    *out = new TableTypeInfo(iid, members, count);
    return S_OK;
}

HRESULT com_class_typeinfo_create(REFCLSID clsid, const ComImplType* impls, int count, ITypeInfo** out) {
    if (!out || (count > 0 && !impls) || count < 0) return E_INVALIDARG;
    // Every entry is checked before the object exists, so a bad one is refused without references
    // to give back.
    for (int i = 0; i < count; ++i) {
        if (!impls[i].type) return E_INVALIDARG;
    }
    auto* info = new TableTypeInfo(clsid, nullptr, 0);
    for (int i = 0; i < count; ++i) info->implement(impls[i]);
    *out = info;
    return S_OK;
}
