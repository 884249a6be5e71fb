// The standard font and picture objects and a minimal in-memory storage.
//
// The font object keeps its description and answers its properties through
// IDispatch (name, size, weight and the style flags). The picture object
// holds a bitmap of the window layer and, when it owns it, deletes it with its
// last reference. The storage and its bytes exist only so that a control can
// be given a new, empty storage; nothing is ever written to them.
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

#include "com/olectl.h"
#include "winsys/gdi.h"

namespace {

// The IUnknown part shared by the objects here: one reference count, the
// object deleted at zero.
template <class Interface>
class Counted : public Interface {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is copied first because refs_ no longer exists once the object has deleted
        // itself.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // Must be virtual: Release deletes through this base, and the derived destructors give back
    // the bitmap or the lock bytes.
    virtual ~Counted() = default;

protected:
    // Starts at 1, the creator's own reference, so each creating function must either hand it to
    // its caller or release it.
    ULONG refs_ = 1;
};

// Properties answered by dispatch id; names through GetIDsOfNames.
struct NamedId {
    const char* name;
    DISPID id;
};

// Compares without regard to ASCII case. Both texts must end together, so "Bold" does not match
// "Boldface".
bool olectl_same_name(const OLECHAR* wide, const char* name) {
    for (; *wide != 0 && *name != 0; ++wide, ++name) {
        const auto a = static_cast<unsigned>(*wide);
        const auto b = static_cast<unsigned char>(*name);
        // tolower is defined only for values that fit an unsigned char, so wide characters from
        // 128 up are compared as they are.
        if ((a < 128 ? std::tolower(static_cast<int>(a)) : static_cast<int>(a)) != std::tolower(b)) return false;
    }
    return *wide == 0 && *name == 0;
}

// Only the first name can be a member; any further names would be its parameters, and these
// properties have none. Asking for "Size" plus one more name therefore fills in the id of Size,
// sets the second to DISPID_UNKNOWN and still returns DISP_E_UNKNOWNNAME.
HRESULT ids_of_names(const NamedId* table, int count, LPOLESTR* names, UINT how_many, DISPID* ids) {
    if (names == nullptr || ids == nullptr || how_many == 0) return E_INVALIDARG;
    ids[0] = DISPID_UNKNOWN;
    for (int k = 0; k < count; ++k)
        if (olectl_same_name(names[0], table[k].name)) ids[0] = table[k].id;
    for (UINT k = 1; k < how_many; ++k) ids[k] = DISPID_UNKNOWN;
    return ids[0] == DISPID_UNKNOWN || how_many > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

void put_i4(VARIANT* result, LONG value) {
    // A caller that does not want the value may pass null, and Invoke still reports success.
    if (result == nullptr) return;
    // The variant is treated as uninitialised: whatever it held before is overwritten, not
    // released.
    VariantInit(result);
    result->vt = VT_I4;
    result->lVal = value;
}

void put_bool(VARIANT* result, bool value) {
    if (result == nullptr) return;
    VariantInit(result);
    result->vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so a C++ bool must not be stored directly.
    result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

// The dispatch part shared by the font and picture objects: their own
// interface besides IUnknown and IDispatch, no type information, and names
// from their table.
class PropertyObject : public Counted<IDispatch> {
public:
    // The name table is kept by pointer and must outlive the object; the tables passed here are
    // static.
    PropertyObject(const IID& own, const NamedId* names, int count) : own_iid_(own), names_(names), count_(count) {}
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        // All three interfaces are answered with the same IDispatch pointer, so the object's own
        // interface offers its properties through Invoke and adds no methods.
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != own_iid_) return E_NOINTERFACE;
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count != nullptr) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
        if (out != nullptr) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return ids_of_names(names_, count_, names, count, ids);
    }

private:
    const IID own_iid_;
    const NamedId* names_;
    const int count_;
};

// ---- The font object -------------------------------------------------------------------

const NamedId kFontNames[] = {
    {"Name", DISPID_FONT_NAME},     {"Size", DISPID_FONT_SIZE},         {"Bold", DISPID_FONT_BOLD},
    {"Italic", DISPID_FONT_ITALIC}, {"Underline", DISPID_FONT_UNDER},   {"Strikethrough", DISPID_FONT_STRIKE},
    {"Weight", DISPID_FONT_WEIGHT}, {"Charset", DISPID_FONT_CHARSET},
};

class FontObject final : public PropertyObject {
public:
    explicit FontObject(const FONTDESC& d)
        : PropertyObject(IID_IFontDisp, kFontNames, static_cast<int>(std::size(kFontNames))), description_(d) {
        // The name is copied and the pointer in the kept description cleared, because the caller's
        // string need not outlive the creating call.
        if (d.lpstrName != nullptr) name_.assign(d.lpstrName);
        description_.lpstrName = nullptr;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        // The properties are read-only: a call without the property-get bit, such as a property
        // put, finds no member. The test is on one bit, so a get combined with a method call
        // passes.
        if ((flags & DISPATCH_PROPERTYGET) == 0) return DISP_E_MEMBERNOTFOUND;
        switch (id) {
            case DISPID_FONT_NAME:
                if (result != nullptr) {
                    VariantInit(result);
                    result->vt = VT_BSTR;
                    // A fresh string for each call, which the caller owns and frees along with the
                    // variant.
                    result->bstrVal = SysAllocString(name_.c_str());
                }
                return S_OK;
            case DISPID_FONT_SIZE:
                if (result != nullptr) {
                    VariantInit(result);
                    result->vt = VT_CY;
                    result->cyVal = description_.cySize;
                }
                return S_OK;
            // Bold is derived from the weight and not stored: 700 reads as true, while 600 reads
            // as false although Weight still reports 600.
            case DISPID_FONT_BOLD: put_bool(result, description_.sWeight >= 700); return S_OK;
            case DISPID_FONT_ITALIC: put_bool(result, description_.fItalic != 0); return S_OK;
            case DISPID_FONT_UNDER: put_bool(result, description_.fUnderline != 0); return S_OK;
            case DISPID_FONT_STRIKE: put_bool(result, description_.fStrikethrough != 0); return S_OK;
            case DISPID_FONT_WEIGHT: put_i4(result, description_.sWeight); return S_OK;
            case DISPID_FONT_CHARSET: put_i4(result, description_.sCharset); return S_OK;
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    FONTDESC description_;
    std::basic_string<OLECHAR> name_;
};

// ---- The picture object -------------------------------------------------------------------

const NamedId kPictureNames[] = {
    {"Handle", DISPID_PICT_HANDLE}, {"hPal", DISPID_PICT_HPAL},     {"Type", DISPID_PICT_TYPE},
    {"Width", DISPID_PICT_WIDTH},   {"Height", DISPID_PICT_HEIGHT},
};

class PictureObject final : public PropertyObject {
public:
    PictureObject(HBITMAP bitmap, bool own)
        : PropertyObject(IID_IPictureDisp, kPictureNames, static_cast<int>(std::size(kPictureNames))),
          bitmap_(bitmap),
          own_(own) {}
    ~PictureObject() override {
        // Runs at the last Release. Without ownership the bitmap must outlive this object, since
        // Invoke keeps reading it.
        if (own_ && bitmap_ != nullptr) DeleteObject(bitmap_);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
        if ((flags & DISPATCH_PROPERTYGET) == 0) return DISP_E_MEMBERNOTFOUND;
        // Zeroed first, so a picture without a bitmap reports a width and height of 0.
        BITMAP info{};
        if (bitmap_ != nullptr) GetObjectA(bitmap_, sizeof info, &info);
        switch (id) {
            case DISPID_PICT_HANDLE:
                put_i4(result, static_cast<LONG>(reinterpret_cast<intptr_t>(bitmap_)));
                return S_OK;
            case DISPID_PICT_HPAL: put_i4(result, 0); return S_OK;
            case DISPID_PICT_TYPE: put_i4(result, bitmap_ != nullptr ? PICTYPE_BITMAP : PICTYPE_NONE); return S_OK;
            // Sizes in HIMETRIC at 96 dots per inch, as the screen has.
            case DISPID_PICT_WIDTH: put_i4(result, info.bmWidth * 2540 / 96); return S_OK;
            // Multiplying before dividing keeps the precision, and the result is cut to a whole
            // number: 96 pixels give 2540, and 100 give 2645.
            case DISPID_PICT_HEIGHT: put_i4(result, info.bmHeight * 2540 / 96); return S_OK;
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    HBITMAP bitmap_;
    bool own_;
};

// ---- Storage -------------------------------------------------------------------------------

class MemoryBytes final : public Counted<ILockBytes> {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        // ILockBytes itself cannot be asked for here; callers get that pointer directly from
        // CreateILockBytesOnHGlobal.
        if (iid != IID_IUnknown) return E_NOINTERFACE;
        *out = static_cast<ILockBytes*>(this);
        AddRef();
        return S_OK;
    }
};

class MemoryStorage final : public Counted<IStorage> {
public:
    // The storage holds its own reference, so the caller may release the bytes right after
    // creating it. The pointer must not be null, which StgCreateDocfileOnILockBytes checks
    // beforehand.
    explicit MemoryStorage(ILockBytes* bytes) : bytes_(bytes) { bytes_->AddRef(); }
    ~MemoryStorage() override { bytes_->Release(); }
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown) return E_NOINTERFACE;
        *out = static_cast<IStorage*>(this);
        AddRef();
        return S_OK;
    }

private:
    ILockBytes* bytes_;
};

}  // namespace

// The memory handle and the delete flag are ignored: the handle is neither kept nor freed. The new
// object's first reference passes to the caller.
HRESULT CreateILockBytesOnHGlobal(HGLOBAL, BOOL, ILockBytes** out) {
    if (out == nullptr) return E_POINTER;
    *out = new MemoryBytes;
    return S_OK;
}

HRESULT StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD, DWORD, IStorage** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (bytes == nullptr) return STG_E_INVALIDPARAMETER;
    *out = new MemoryStorage(bytes);
    return S_OK;
}

HRESULT OleCreateFontIndirect(FONTDESC* description, REFIID iid, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // The caller must fill in the structure size; any other value is refused before the remaining
    // fields are read.
    if (description == nullptr || description->cbSizeofstruct != sizeof(FONTDESC)) return E_INVALIDARG;
    auto* font = new FontObject(*description);
    const HRESULT hr = font->QueryInterface(iid, out);
    // The object starts with one reference and a successful query adds the caller's, so this
    // leaves exactly one. After a refused interface it drops to zero and deletes the font, with
    // *out still null.
    font->Release();
    return hr;
}

// Ownership of the bitmap passes only once the picture object exists. When the description is
// refused with E_INVALIDARG, the bitmap remains the caller's even if own is set.
HRESULT OleCreatePictureIndirect(PICTDESC* description, REFIID iid, BOOL own, void** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Only bitmaps are accepted, so reading the hbitmap member below is valid. Its value may be
    // null; the picture then reports its type as PICTYPE_NONE.
    if (description == nullptr || description->cbSizeofstruct != sizeof(PICTDESC) ||
        description->picType != PICTYPE_BITMAP)
        return E_INVALIDARG;
    auto* picture = new PictureObject(description->hbitmap, own != 0);
    const HRESULT hr = picture->QueryInterface(iid, out);
    picture->Release();  // a refused interface deletes it, and an owned bitmap with it
    return hr;
}
