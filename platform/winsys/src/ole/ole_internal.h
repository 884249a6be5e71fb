// What the OLE files share inside the layer.
#pragma once

#include "winsys/win32.h"

namespace ws {

// A new world starts with OLE not started.
void ole_init_reset();
// The last OleUninitialize: the OLE clipboard is flushed.
void ole_last_uninitialize();
// A new world forgets the drop targets.
void drag_reset();

}  // namespace ws

namespace ws {

// A heap object of the layer with one interface: QueryInterface answers for
// IUnknown and that interface, and the last Release deletes it.
template <class I, IID kIid>
class ComObject : public I {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (iid != IID_IUnknown && iid != kIid) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<I*>(this);
        this->AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~ComObject() = default;

private:
    ULONG refs_ = 1;
};

}  // namespace ws
