// The OLE clipboard over the plain one, and the data object that reads the
// plain clipboard.
//
// OleSetClipboard empties the plain clipboard under the OLE clipboard's own
// hidden window and renders at once every format the object offers in a
// global block, so the plain calls (GetClipboardData) see the same contents;
// it keeps one reference on the object, which stays the current one until
// OleFlushClipboard, the next OleSetClipboard, the last OleUninitialize, or
// until somebody else empties the plain clipboard (its owner then changes).
// OleGetClipboard answers the current object itself, or, when the plain
// clipboard was filled without OLE, an object over the plain clipboard whose
// GetData hands out copies of the blocks.
#include <cstring>
#include <vector>

#include "core/world.h"
#include "ole/ole_internal.h"

namespace ws {

namespace {

IDataObject* g_current = nullptr;
HWND g_owner = nullptr;

LRESULT CALLBACK owner_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

HWND owner_window() {
    if (g_owner != nullptr && IsWindow(g_owner)) return g_owner;
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = owner_proc;
        wc.lpszClassName = "#ole clipboard";
        register_system_class(wc);
        registered = true;
    }
    g_owner = CreateWindowExA(0, "#ole clipboard", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    return g_owner;
}

// Drops the current object when the plain clipboard changed hands.
IDataObject* current() {
    if (g_current != nullptr && (g_owner == nullptr || GetClipboardOwner() != g_owner)) {
        IDataObject* gone = g_current;
        g_current = nullptr;
        gone->Release();
    }
    return g_current;
}

DWORD tymed_of(UINT format) {
    if (format == CF_METAFILEPICT) return TYMED_MFPICT;
    if (format == CF_BITMAP) return TYMED_GDI;
    return TYMED_HGLOBAL;
}

HGLOBAL copy_block(HGLOBAL from) {
    const SIZE_T size = GlobalSize(from);
    const void* source = GlobalLock(from);
    if (source == nullptr) return nullptr;
    HGLOBAL to = GlobalAlloc(GMEM_MOVEABLE, size == 0 ? 1 : size);
    if (to != nullptr) {
        void* target = GlobalLock(to);
        if (size > 0) std::memcpy(target, source, size);
        GlobalUnlock(to);
    }
    GlobalUnlock(from);
    return to;
}

// An enumerator over a list of formats.
class FormatList final : public ComObject<IEnumFORMATETC, IID_IEnumFORMATETC> {
public:
    explicit FormatList(std::vector<FORMATETC> formats, size_t at = 0) : formats_(std::move(formats)), at_(at) {}
    HRESULT Next(ULONG count, FORMATETC* out, ULONG* fetched) override {
        if (out == nullptr || (count > 1 && fetched == nullptr)) return E_INVALIDARG;
        ULONG n = 0;
        while (n < count && at_ < formats_.size()) out[n++] = formats_[at_++];
        if (fetched != nullptr) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        const size_t left = formats_.size() - at_;
        at_ += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        at_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumFORMATETC** out) override {
        if (out == nullptr) return E_INVALIDARG;
        *out = new FormatList(formats_, at_);
        return S_OK;
    }

private:
    ~FormatList() override = default;
    std::vector<FORMATETC> formats_;
    size_t at_;
};

// The plain clipboard as a data object.
class PlainClipboard final : public ComObject<IDataObject, IID_IDataObject> {
public:
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (medium == nullptr) return E_INVALIDARG;
        const HRESULT hr = QueryGetData(format);
        if (hr != S_OK) return hr;
        if (!(format->tymed & TYMED_HGLOBAL) || tymed_of(format->cfFormat) != TYMED_HGLOBAL) return DV_E_TYMED;
        if (!OpenClipboard(nullptr)) return CLIPBRD_E_CANT_OPEN;
        HANDLE block = GetClipboardData(format->cfFormat);
        HGLOBAL copy = block != nullptr ? copy_block(block) : nullptr;
        CloseClipboard();
        if (copy == nullptr) return DV_E_FORMATETC;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* format) override {
        if (format == nullptr) return E_INVALIDARG;
        if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        if (format->lindex != -1) return DV_E_LINDEX;
        if (!IsClipboardFormatAvailable(format->cfFormat)) return DV_E_FORMATETC;
        return (format->tymed & tymed_of(format->cfFormat)) ? S_OK : DV_E_TYMED;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override {
        if (in == nullptr || out == nullptr) return E_INVALIDARG;
        *out = *in;
        out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (out == nullptr) return E_INVALIDARG;
        *out = nullptr;
        if (direction != DATADIR_GET) return E_NOTIMPL;
        std::vector<FORMATETC> formats;
        if (OpenClipboard(nullptr)) {
            for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f))
                formats.push_back({static_cast<CLIPFORMAT>(f), nullptr, DVASPECT_CONTENT, -1, tymed_of(f)});
            CloseClipboard();
        }
        *out = new FormatList(std::move(formats));
        return S_OK;
    }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT DUnadvise(DWORD) override { return OLE_E_NOCONNECTION; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    ~PlainClipboard() override = default;
};

// Puts a copy of every format the object gives in a global block on the open
// plain clipboard.
void render_all(IDataObject* data) {
    IEnumFORMATETC* formats = nullptr;
    if (FAILED(data->EnumFormatEtc(DATADIR_GET, &formats)) || formats == nullptr) return;
    FORMATETC f{};
    ULONG got = 0;
    while (formats->Next(1, &f, &got) == S_OK && got == 1) {
        if (!(f.tymed & TYMED_HGLOBAL)) continue;
        FORMATETC ask = f;
        ask.tymed = TYMED_HGLOBAL;
        STGMEDIUM medium{};
        if (data->GetData(&ask, &medium) != S_OK) continue;
        if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
            if (HGLOBAL copy = copy_block(medium.hGlobal)) SetClipboardData(f.cfFormat, copy);
        }
        ReleaseStgMedium(&medium);
    }
    formats->Release();
}

}  // namespace

void ole_last_uninitialize() { OleFlushClipboard(); }

void ole_reset() {
    // The object belongs to the test before; its reference is not ours to drop.
    g_current = nullptr;
    g_owner = nullptr;
    ole_init_reset();
    drag_reset();
}

}  // namespace ws

using namespace ws;

extern "C" {

HRESULT OleSetClipboard(IDataObject* data) {
    if (!OpenClipboard(owner_window())) return CLIPBRD_E_CANT_OPEN;
    if (IDataObject* old = current()) {
        g_current = nullptr;
        old->Release();
    }
    if (!EmptyClipboard()) {
        CloseClipboard();
        return CLIPBRD_E_CANT_EMPTY;
    }
    if (data != nullptr) {
        data->AddRef();
        g_current = data;
        render_all(data);
    }
    CloseClipboard();
    return S_OK;
}

HRESULT OleGetClipboard(IDataObject** out) {
    if (out == nullptr) return E_INVALIDARG;
    if (IDataObject* data = current()) {
        data->AddRef();
        *out = data;
        return S_OK;
    }
    *out = new PlainClipboard();
    return S_OK;
}

HRESULT OleFlushClipboard() {
    IDataObject* data = current();
    if (data == nullptr) return S_OK;
    // The formats were rendered when the object was set; only the object goes.
    g_current = nullptr;
    data->Release();
    return S_OK;
}

HRESULT OleIsCurrentClipboard(IDataObject* data) {
    return data != nullptr && current() == data ? S_OK : S_FALSE;
}

}  // extern "C"
