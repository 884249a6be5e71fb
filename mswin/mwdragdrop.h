// The selection operations on the controls that show fields, the dropped
// text hand-over, and the two OLE objects of data transfer: the drop target
// shared by every field window and the data object (with its format
// enumerator) that offers text to the clipboard and to drags.
#pragma once

#include <cstddef>
#include <vector>

#include "winsys/win32.h"

struct PiEditSelection;

// Op 513: frees the text handed over by op 512.
int wc_edit_text_free(PiEditSelection* block);
// Op 515: 1 when the control has a non-empty selection (block filled), else 0.
int wc_edit_selection_get(PiEditSelection* block);
// Op 516.
int wc_edit_selection_set(PiEditSelection* block);
// Op 517.
int wc_edit_selection_collapse(PiEditSelection* block);
// Op 518.
int wc_edit_select_all(PiEditSelection* block);
// Op 521: 0 with the dropped text in the block; -1 without a display or memory.
int wc_drop_text_get(PiEditSelection* block);
// Op 522.
int wc_drop_text_free(PiEditSelection* block);

// A copy (new[]) of text from a global block up to its first NUL: CR LF made
// LF, a CR at the very end dropped.
char* mw_clipboard_text_convert(const char* source, size_t size);

// Sets the drag's moved-away word once the point (screen) left the start area.
void wc_drag_note_motion(POINT point);
// 1 when the point is farther than the move threshold from the drag start.
int wc_drag_moved_far(POINT point);
// The effect a drop at the window under the pointer would have.
void wc_drop_effect(IDataObject* data, DWORD key_state, DWORD* effect);
// Pastes the dropped text where the point (screen) is: 0, or 1 refused.
int wc_drop_perform(IDataObject* data, POINT point);

class WcDropTarget final : public IDropTarget {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;
    HRESULT DragOver(DWORD key_state, POINTL point, DWORD* effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) override;
    static WcDropTarget* create();
    // Deletes the target whatever references windows still hold (shut-down).
    static void destroy(WcDropTarget* target);

private:
    WcDropTarget() = default;
    ~WcDropTarget();
    ULONG references_ = 0;
    IDataObject* held_ = nullptr;
};

// Offers a list of formats, each with its stored medium (owned).
class MwDataObject final : public IDataObject {
public:
    // Takes the media; the reference count starts at 0.
    static MwDataObject* create(std::vector<FORMATETC> formats, std::vector<STGMEDIUM> media);
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT QueryGetData(FORMATETC* format) override;
    HRESULT GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
    HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    HRESULT EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
    HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* connection) override;
    HRESULT DUnadvise(DWORD connection) override;
    HRESULT EnumDAdvise(IEnumSTATDATA** out) override;
    // Index of the first entry of the same format and aspect sharing a medium
    // kind, -1 when none.
    int mw_format_find(const FORMATETC* format) const;
    const std::vector<FORMATETC>& formats() const { return formats_; }

private:
    MwDataObject() = default;
    ~MwDataObject();
    ULONG references_ = 0;
    std::vector<FORMATETC> formats_;
    std::vector<STGMEDIUM> media_;
};

class MwEnumFormatEtc final : public IEnumFORMATETC {
public:
    static MwEnumFormatEtc* create(MwDataObject* data, ULONG position);
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Next(ULONG count, FORMATETC* out, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumFORMATETC** out) override;

private:
    MwEnumFormatEtc() = default;
    ~MwEnumFormatEtc() = default;
    ULONG references_ = 0;
    ULONG position_ = 0;
    MwDataObject* data_ = nullptr;  // no reference of its own
};
