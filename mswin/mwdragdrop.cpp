// Selection operations, drop target and data object: least versions until the
// real ones land.
#include "mswin/mwdragdrop.h"

int wc_edit_text_free(PiEditSelection*) { return 0; }
int wc_edit_selection_get(PiEditSelection*) { return 0; }
int wc_edit_selection_set(PiEditSelection*) { return 0; }
int wc_edit_selection_collapse(PiEditSelection*) { return 0; }
int wc_edit_select_all(PiEditSelection*) { return 0; }
int wc_drop_text_get(PiEditSelection*) { return -1; }
int wc_drop_text_free(PiEditSelection*) { return 0; }
void wc_drag_note_motion(POINT) {}
int wc_drag_moved_far(POINT) { return 0; }
void wc_drop_effect(IDataObject*, DWORD, DWORD* effect) {
    if (effect != nullptr) *effect = DROPEFFECT_NONE;
}
int wc_drop_perform(IDataObject*, POINT) { return 1; }

WcDropTarget* WcDropTarget::create() { return new WcDropTarget(); }
WcDropTarget::~WcDropTarget() = default;
HRESULT WcDropTarget::QueryInterface(REFIID, void** out) {
    *out = nullptr;
    return E_NOINTERFACE;
}
ULONG WcDropTarget::AddRef() { return ++references_; }
ULONG WcDropTarget::Release() {
    if (--references_ != 0) return references_;
    delete this;
    return 0;
}
HRESULT WcDropTarget::DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
}
HRESULT WcDropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
}
HRESULT WcDropTarget::DragLeave() { return S_OK; }
HRESULT WcDropTarget::Drop(IDataObject*, DWORD, POINTL, DWORD*) { return E_FAIL; }

MwDataObject* MwDataObject::create(std::vector<FORMATETC> formats, std::vector<STGMEDIUM> media) {
    auto* object = new MwDataObject();
    object->formats_ = std::move(formats);
    object->media_ = std::move(media);
    return object;
}
MwDataObject::~MwDataObject() {
    for (STGMEDIUM& medium : media_) ReleaseStgMedium(&medium);
}
HRESULT MwDataObject::QueryInterface(REFIID, void** out) {
    *out = nullptr;
    return E_NOINTERFACE;
}
ULONG MwDataObject::AddRef() { return ++references_; }
ULONG MwDataObject::Release() {
    if (--references_ != 0) return references_;
    delete this;
    return 0;
}
HRESULT MwDataObject::GetData(FORMATETC*, STGMEDIUM*) { return DV_E_FORMATETC; }
HRESULT MwDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return DV_E_FORMATETC; }
HRESULT MwDataObject::QueryGetData(FORMATETC*) { return S_FALSE; }
HRESULT MwDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) { return DATA_S_SAMEFORMATETC; }
HRESULT MwDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_FAIL; }
HRESULT MwDataObject::EnumFormatEtc(DWORD, IEnumFORMATETC** out) {
    *out = nullptr;
    return S_FALSE;
}
HRESULT MwDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT MwDataObject::DUnadvise(DWORD) { return OLE_E_NOCONNECTION; }
HRESULT MwDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }
int MwDataObject::mw_format_find(const FORMATETC*) const { return -1; }

MwEnumFormatEtc* MwEnumFormatEtc::create(MwDataObject* data, ULONG position) {
    auto* e = new MwEnumFormatEtc();
    e->data_ = data;
    e->position_ = position;
    return e;
}
HRESULT MwEnumFormatEtc::QueryInterface(REFIID, void** out) {
    *out = nullptr;
    return E_NOINTERFACE;
}
ULONG MwEnumFormatEtc::AddRef() { return ++references_; }
ULONG MwEnumFormatEtc::Release() {
    if (--references_ != 0) return references_;
    delete this;
    return 0;
}
HRESULT MwEnumFormatEtc::Next(ULONG, FORMATETC*, ULONG*) { return S_FALSE; }
HRESULT MwEnumFormatEtc::Skip(ULONG) { return S_FALSE; }
HRESULT MwEnumFormatEtc::Reset() { return S_OK; }
HRESULT MwEnumFormatEtc::Clone(IEnumFORMATETC** out) {
    *out = nullptr;
    return E_OUTOFMEMORY;
}
