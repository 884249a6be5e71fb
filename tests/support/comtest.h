// A COM object for tests: QueryInterface answers for IUnknown and the one
// interface, and the reference count is kept but never deletes the object,
// so a test can check the exact count that the code under test leaves.
#pragma once

#include "winsys/win32.h"

template <class I, IID kIid>
class CountedObject : public I {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid != IID_IUnknown && iid != kIid) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<I*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
};
