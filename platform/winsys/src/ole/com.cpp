// The component object model's basics: the task allocator, external locks,
// OLE start-up and the release of storage mediums.
//
// The task allocator is the C heap, so blocks pair with the sanitizers'
// checks; its IMalloc face is one static object whose reference count never
// frees it. OLE start-up only counts: the first OleInitialize answers S_OK,
// each further one S_FALSE, and each is paired with OleUninitialize.
#include <cstdlib>

#include "ole/ole_internal.h"
#include "winsys/win32.h"

namespace ws {

namespace {

class TaskAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IMalloc) {
            *out = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void* Alloc(SIZE_T size) override { return CoTaskMemAlloc(size); }
    void* Realloc(void* block, SIZE_T size) override { return CoTaskMemRealloc(block, size); }
    void Free(void* block) override { CoTaskMemFree(block); }
    // The heap keeps no sizes it hands out; -1 says "unknown" as Win32 does.
    SIZE_T GetSize(void*) override { return static_cast<SIZE_T>(-1); }
    int DidAlloc(void*) override { return -1; }
    void HeapMinimize() override {}
};

TaskAllocator g_task_allocator;
int g_ole_inits = 0;

}  // namespace

void ole_init_reset() { g_ole_inits = 0; }

}  // namespace ws

using namespace ws;

extern "C" {

void* CoTaskMemAlloc(SIZE_T size) { return std::malloc(size == 0 ? 1 : size); }

void* CoTaskMemRealloc(void* block, SIZE_T size) {
    if (block == nullptr) return CoTaskMemAlloc(size);
    return std::realloc(block, size == 0 ? 1 : size);
}

void CoTaskMemFree(void* block) { std::free(block); }

HRESULT CoGetMalloc(DWORD context, IMalloc** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (context != MEMCTX_TASK) return E_INVALIDARG;
    *out = &g_task_allocator;
    return S_OK;
}

HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL) {
    if (object == nullptr) return E_INVALIDARG;
    if (lock)
        object->AddRef();
    else
        object->Release();
    return S_OK;
}

HRESULT OleInitialize(LPVOID) { return g_ole_inits++ == 0 ? S_OK : S_FALSE; }

void OleUninitialize() {
    if (g_ole_inits == 0) return;
    if (--g_ole_inits == 0) ole_last_uninitialize();
}

DWORD OleBuildVersion() { return MAKELONG(640, 23); }

void ReleaseStgMedium(STGMEDIUM* medium) {
    if (medium == nullptr) return;
    if (medium->pUnkForRelease != nullptr) {
        medium->pUnkForRelease->Release();
    } else {
        switch (medium->tymed) {
            case TYMED_HGLOBAL:
            case TYMED_MFPICT:
                if (medium->hGlobal != nullptr) GlobalFree(medium->hGlobal);
                break;
            case TYMED_ISTREAM:
                if (medium->pstm != nullptr) medium->pstm->Release();
                break;
            case TYMED_ISTORAGE:
                if (medium->pstg != nullptr) medium->pstg->Release();
                break;
            case TYMED_GDI:
                if (medium->hBitmap != nullptr) DeleteObject(medium->hBitmap);
                break;
            case TYMED_FILE:
                CoTaskMemFree(medium->lpszFileName);
                break;
            default:
                break;
        }
    }
    medium->tymed = TYMED_NULL;
    medium->hGlobal = nullptr;
    medium->pUnkForRelease = nullptr;
}

}  // extern "C"
