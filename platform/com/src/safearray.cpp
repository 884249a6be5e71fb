// One-dimensional SAFEARRAYs. The array and its data are two blocks; the
// data holds cElements elements of cbElements bytes each. An array of BSTRs,
// VARIANTs or interfaces owns its elements and frees them with itself.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "com/oleauto.h"
#include "comlayer.h"

namespace {

// Only SafeArrayCreate asks for these bits, to fill fFeatures. The rest of the code here decides
// by a->vt what an element owns, so the two must describe the same type. A VT_I4 array carries
// just FADF_HAVEVARTYPE.
USHORT features_of(VARTYPE vt) {
    switch (vt) {
    case VT_BSTR: return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_VARIANT: return FADF_HAVEVARTYPE | FADF_VARIANT;
    case VT_DISPATCH: return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_UNKNOWN: return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    default: return FADF_HAVEVARTYPE;
    }
}

// Takes an offset from 0 within the allocated block, not a caller's index, which index_of must
// translate first. pvData must be set. The cast to size_t comes before the multiplication so that
// the product is not computed in ULONG.
char* element_at(SAFEARRAY* a, ULONG index) {
    return static_cast<char*>(a->pvData) + static_cast<size_t>(index) * a->cbElements;
}

// Frees what elements [from, to) own and zeroes them.
void elements_clear(SAFEARRAY* a, ULONG from, ULONG to) {
    for (ULONG i = from; i < to; ++i) {
        char* at = element_at(a, i);
        // Elements lie in the block as raw bytes, so an owned pointer is copied out with memcpy
        // before it is used.
        if (a->vt == VT_BSTR) {
            BSTR text = nullptr;
            std::memcpy(&text, at, sizeof text);
            SysFreeString(text);
        } else if (a->vt == VT_VARIANT) {
            VARIANT v;
            std::memcpy(&v, at, sizeof v);
            VariantClear(&v);
        } else if (a->vt == VT_DISPATCH || a->vt == VT_UNKNOWN) {
            IUnknown* unknown = nullptr;
            std::memcpy(&unknown, at, sizeof unknown);
            if (unknown) unknown->Release();
        }
        // Zero bytes are a null BSTR, a null interface or a VT_EMPTY VARIANT, so clearing the same
        // range again frees nothing twice.
        std::memset(at, 0, a->cbElements);
    }
}

// The element's offset from the array's lower bound; false out of range.
bool index_of(SAFEARRAY* a, const LONG* indices, ULONG* out) {
    if (!a || !indices) return false;
    // The subtraction is done in 64 bits because extreme indices and bounds could overflow a LONG.
    // With a lower bound of 5, index 7 gives offset 2, while index 4 gives -1 and is refused.
    int64_t at = static_cast<int64_t>(indices[0]) - a->rgsabound[0].lLbound;
    if (at < 0 || at >= static_cast<int64_t>(a->rgsabound[0].cElements)) return false;
    *out = static_cast<ULONG>(at);
    return true;
}

// Copies one element value from `from` into `to`, taking owned copies.
HRESULT element_copy(VARTYPE vt, ULONG size, const void* from, void* to) {
    // The target is overwritten without being freed, so it must not own anything on entry. On
    // failure nothing is written to it.
    if (vt == VT_BSTR) {
        BSTR text = nullptr;
        std::memcpy(&text, from, sizeof text);
        // SysStringLen gives the stored length, so zeros inside the text survive. A null BSTR
        // stays null and is not taken for a failed allocation.
        BSTR copy = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
        if (text && !copy) return E_OUTOFMEMORY;
        std::memcpy(to, &copy, sizeof copy);
        return S_OK;
    }
    if (vt == VT_VARIANT) {
        VARIANT src;
        std::memcpy(&src, from, sizeof src);
        VARIANT copy;
        VariantInit(&copy);
        HRESULT hr = VariantCopy(&copy, &src);
        if (FAILED(hr)) return hr;
        std::memcpy(to, &copy, sizeof copy);
        return S_OK;
    }
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        IUnknown* unknown = nullptr;
        std::memcpy(&unknown, from, sizeof unknown);
        // The added reference belongs to the copy; the pointer itself is moved by the memmove
        // below, as plain numbers are.
        if (unknown) unknown->AddRef();
    }
    std::memmove(to, from, size);
    return S_OK;
}

}  // namespace

// The width in bytes of one element, or 0 for a type this layer does not store. SafeArrayCreate
// refuses a type of size 0, and deref in variant.cpp uses the same answer to reject by-reference
// types.
ULONG com_vartype_size(VARTYPE vt) {
    switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_R8: case VT_I8: case VT_UI8: case VT_CY: case VT_DATE: return 8;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

extern "C" SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
    ULONG size = com_vartype_size(vt);
    if (dims != 1 || !bounds || size == 0) return nullptr;
    auto* a = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!a) return nullptr;
    a->cDims = 1;
    a->fFeatures = features_of(vt);
    a->cbElements = size;
    a->vt = vt;
    a->rgsabound[0] = bounds[0];
    // An empty array keeps pvData null. Otherwise calloc zeroes the elements, so each starts as 0,
    // null or VT_EMPTY and can be cleared before it was ever set.
    if (bounds[0].cElements > 0) {
        a->pvData = std::calloc(bounds[0].cElements, size);
        if (!a->pvData) {
            std::free(a);
            return nullptr;
        }
    }
    return a;
}

extern "C" SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count) {
    SAFEARRAYBOUND bound{count, lower_bound};
    return SafeArrayCreate(vt, 1, &bound);
}

extern "C" HRESULT SafeArrayDestroy(SAFEARRAY* a) {
    if (!a) return S_OK;
    // A lock means someone may still hold the data pointer, so nothing is freed and the caller
    // keeps the array.
    if (a->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    if (a->pvData) elements_clear(a, 0, a->rgsabound[0].cElements);
    std::free(a->pvData);
    std::free(a);
    return S_OK;
}

// Elements keep their offset, not their index: three elements from lower bound 0, resized to five
// from 1, are found at 1 to 3, with zeroed elements at 4 and 5.
extern "C" HRESULT SafeArrayRedim(SAFEARRAY* a, SAFEARRAYBOUND* bound) {
    if (!a || !bound) return E_INVALIDARG;
    if (a->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    ULONG old_count = a->rgsabound[0].cElements;
    ULONG new_count = bound->cElements;
    // What the dropped elements own must be freed while they are still in the block; realloc would
    // just cut them off.
    if (new_count < old_count) elements_clear(a, new_count, old_count);
    // Handled apart from realloc, whose result for size 0 could not be told from a failure.
    if (new_count == 0) {
        std::free(a->pvData);
        a->pvData = nullptr;
    } else if (new_count != old_count) {
        void* data = std::realloc(a->pvData, static_cast<size_t>(new_count) * a->cbElements);
        // A failed realloc leaves the old block in place, and the bounds have not changed yet, so
        // the array still describes its memory.
        if (!data) return E_OUTOFMEMORY;
        a->pvData = data;
        if (new_count > old_count)
            std::memset(element_at(a, old_count), 0, static_cast<size_t>(new_count - old_count) * a->cbElements);
    }
    a->rgsabound[0] = *bound;
    return S_OK;
}

extern "C" HRESULT SafeArrayLock(SAFEARRAY* a) {
    if (!a) return E_INVALIDARG;
    ++a->cLocks;
    return S_OK;
}

extern "C" HRESULT SafeArrayUnlock(SAFEARRAY* a) {
    if (!a) return E_INVALIDARG;
    // The count must not pass below 0, or it would wrap and leave the array locked for good.
    if (a->cLocks == 0) return E_UNEXPECTED;
    --a->cLocks;
    return S_OK;
}

extern "C" HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data) {
    if (!a || !data) return E_INVALIDARG;
    // Counts as a lock until SafeArrayUnaccessData, which keeps SafeArrayRedim and
    // SafeArrayDestroy from moving or freeing the block. For an empty array the pointer handed out
    // is null.
    ++a->cLocks;
    *data = a->pvData;
    return S_OK;
}

extern "C" HRESULT SafeArrayUnaccessData(SAFEARRAY* a) { return SafeArrayUnlock(a); }

extern "C" UINT SafeArrayGetDim(SAFEARRAY* a) { return a ? a->cDims : 0; }
extern "C" UINT SafeArrayGetElemsize(SAFEARRAY* a) { return a ? a->cbElements : 0; }

extern "C" HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* vt) {
    if (!a || !vt) return E_INVALIDARG;
    *vt = a->vt;
    return S_OK;
}

extern "C" HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* bound) {
    if (!a || !bound) return E_INVALIDARG;
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = a->rgsabound[0].lLbound;
    return S_OK;
}

// The bound is inclusive: lower bound 1 with 3 elements gives 3. An empty array gives one less
// than its lower bound, so 0 gives -1.
extern "C" HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* bound) {
    if (!a || !bound) return E_INVALIDARG;
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = static_cast<LONG>(static_cast<int64_t>(a->rgsabound[0].lLbound) + a->rgsabound[0].cElements - 1);
    return S_OK;
}

// The caller owns what it receives: a new BSTR, a VARIANT copy or a counted interface. The old
// content of out is not freed.
extern "C" HRESULT SafeArrayGetElement(SAFEARRAY* a, LONG* indices, void* out) {
    ULONG at = 0;
    if (!out || !index_of(a, indices, &at)) return DISP_E_BADINDEX;
    return element_copy(a->vt, a->cbElements, element_at(a, at), out);
}

extern "C" HRESULT SafeArrayPutElement(SAFEARRAY* a, LONG* indices, void* value) {
    ULONG at = 0;
    // A null BSTR is a valid element, so a null value passes here for VT_BSTR only.
    if ((!value && a && a->vt != VT_BSTR) || !index_of(a, indices, &at)) return DISP_E_BADINDEX;
    // A BSTR or an interface is passed as itself, any other element through
    // a pointer to it.
    const bool by_pointer_value = a->vt == VT_BSTR || a->vt == VT_DISPATCH || a->vt == VT_UNKNOWN;
    const void* from = by_pointer_value ? static_cast<const void*>(&value) : value;
    // The new value is copied before the old one is freed. A failed copy thus leaves the element
    // as it was, and storing an element's own BSTR back into it works.
    std::vector<char> fresh(a->cbElements);
    HRESULT hr = element_copy(a->vt, a->cbElements, from, fresh.data());
    if (FAILED(hr)) return hr;
    elements_clear(a, at, at + 1);
    std::memcpy(element_at(a, at), fresh.data(), a->cbElements);
    return S_OK;
}

extern "C" HRESULT SafeArrayCopy(SAFEARRAY* a, SAFEARRAY** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!a) return S_OK;
    SAFEARRAY* copy = SafeArrayCreate(a->vt, 1, a->rgsabound);
    if (!copy) return E_OUTOFMEMORY;
    // Elements not reached yet are still zero, so SafeArrayDestroy can clear the partial copy
    // after a failure.
    for (ULONG i = 0; i < a->rgsabound[0].cElements; ++i) {
        HRESULT hr = element_copy(a->vt, a->cbElements, element_at(a, i), element_at(copy, i));
        if (FAILED(hr)) {
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *out = copy;
    return S_OK;
}
