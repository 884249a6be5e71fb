// The shell's allocator: SHGetMalloc hands out the task allocator, through
// which the caller frees the item lists the folder browser answers.
//
// The task allocator and IMalloc belong to the COM basics (winsys/com.h).
// Until that header is in the tree, a minimal IMalloc with CoTaskMemAlloc and
// CoTaskMemFree stands here, built only then (WINSYS_SHELL_OWN_COM).
#pragma once

#include "winsys/types.h"

#if __has_include("winsys/com.h")
#include "winsys/com.h"
#define WINSYS_SHELL_OWN_COM 0
#else
#define WINSYS_SHELL_OWN_COM 1

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using REFIID = const IID&;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IMalloc : public IUnknown {
    virtual void* Alloc(SIZE_T size) = 0;
    virtual void* Realloc(void* block, SIZE_T size) = 0;
    virtual void Free(void* block) = 0;
    virtual SIZE_T GetSize(void* block) = 0;
    virtual int DidAlloc(void* block) = 0;
    virtual void HeapMinimize() = 0;

protected:
    ~IMalloc() = default;
};
using LPMALLOC = IMalloc*;

extern "C" {
void* CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(void* block);
}
#endif

extern "C" {
// The shell's allocator, with one reference the caller releases.
HRESULT SHGetMalloc(IMalloc** out);
}
