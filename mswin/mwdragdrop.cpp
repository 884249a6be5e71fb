// The selection of the control that shows a field (ops 513 and 515-518), the
// dropped text's hand-over (521, 522), and the OLE objects of data transfer:
// the drop target every field window is registered with, the data object
// that offers text (and the DDE "Link" record) to the clipboard and to drags,
// and its format enumerator.
#include "mswin/mwdragdrop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "mswin/mwcombo.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwgridglue.h"
#include "mswin/mwmltext.h"
#include "mswin/mwwinmap.h"
#include "pi/pidisplay.h"
#include "pi/piedit.h"
#include "pi/piform.h"
#include "pi/xifield.h"
#include "screens/fieldquery.h"

namespace {


// The window that shows a display and the widget kind; null for a kind
// without a selection here.
HWND drag_control_of(PiFieldDisplay* display, int* kind) {
    // The look-up also stores the widget kind. Callers choose their messages by it, because
    // multi-line, combo box and edit controls each have their own for the selection.
    HWND window = wc_grid_edit_window(display, kind);
    if (window == nullptr) return nullptr;
    if (*kind != PI_WK_MULTILINE_TEXT && *kind != PI_WK_SINGLE_LINE_TEXT && *kind != PI_WK_COMBO_BOX && *kind != PI_WK_GRID_COLUMN) return nullptr;
    return window;
}

// EM_GETSEL and CB_GETEDITSEL pack the start into the low word and the end into the high word of
// one answer.
int low_word(LRESULT value) { return static_cast<int>(static_cast<uint32_t>(value) & 0xFFFF); }
int high_word(LRESULT value) { return static_cast<int>((static_cast<uint32_t>(value) >> 16) & 0xFFFF); }

// The reverse packing, for CB_SETEDITSEL: start 2 and end 5 give 0x00050002. An end of 0xFFFF
// reads as -1 in the high word, which means up to the end of the text.
LPARAM edit_selection(int start, int end) {
    return static_cast<LPARAM>((static_cast<uint32_t>(end) << 16) | (static_cast<uint32_t>(start) & 0xFFFF));
}

// Copies up to the first NUL or the end: CR LF becomes LF, a CR before any
// other character stays, a CR at the very end goes. The buffer is new[].
char* text_from_block(const char* source, size_t size, size_t room) {
    // room has to be at least size + 1. The output is never longer than the input, since
    // characters are only left out, and the NUL needs one more byte.
    char* text = new (std::nothrow) char[room];
    if (text == nullptr) return nullptr;
    size_t out = 0;
    // The size bound is needed as well as the NUL test, because a global block need not contain a
    // NUL.
    for (size_t at = 0; at < size && source[at] != '\0'; ++at) {
        if (source[at] == '\r') {
            // The bound is tested before the next character is read, so a CR in the last byte does
            // not lead past the block.
            if (at + 1 >= size || source[at + 1] == '\0') break;
            // Only the CR is skipped; the LF is copied on the next round. "a", CR, LF, "b", CR
            // thus comes out as "a", LF, "b".
            if (source[at + 1] == '\n') continue;
        }
        text[out++] = source[at];
    }
    text[out] = '\0';
    return text;
}

// The field element that a driver window shows, null for another window.
// The element of a field's window; a combo box's edit part stands for its
// combo box.
ElementRecord* drag_element_of(HWND window) {
    FieldDriverRecord* record = mw_field_record_of_window(window);
    // A combo box's edit part has no field record of its own to be found by, so it is looked up
    // through its combo box.
    if (record == nullptr) record = wc_combo_of_edit(window);
    return record != nullptr ? pi_display_elem(record->display) : nullptr;
}

ScreenRecord* drag_screen_of(ElementRecord* element) {
    return pi_form_screen(pi_form_of(2, pi_elem_display(element)));
}

}  // namespace

// ---- Selection operations -------------------------------------------------------------------

int wc_edit_text_free(PiEditSelection* block) {
    // Nulling the text below makes a second call for the same block do nothing.
    if (block == nullptr || block->text == nullptr) return 0;
    // Matches the new[] in text_from_block; a text from another allocator must not be put in a
    // block that comes here.
    delete[] const_cast<char*>(block->text);
    block->text = nullptr;
    return 0;
}

// For a multi-line text the block is filled even if the selection is empty, and only the answer
// tells. For the other kinds an empty selection leaves the block untouched.
int wc_edit_selection_get(PiEditSelection* block) {
    if (block == nullptr || block->display == nullptr) return 0;
    int kind = 0;
    HWND window = drag_control_of(block->display, &kind);
    if (window == nullptr) return 0;
    ElementRecord* element = pi_display_elem(block->display);
    if (kind == PI_WK_MULTILINE_TEXT) {
        int32_t start_line = 0, end_line = 0;
        // The message answers the position within the line and stores the line number through
        // lparam; the caret is asked for in the same way.
        int start = static_cast<int>(SendMessageA(window, MT_GET_ANCHOR, 0, reinterpret_cast<LPARAM>(&start_line)));
        int end = static_cast<int>(SendMessageA(window, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&end_line)));
        if (end_line < start_line || (end_line == start_line && end < start)) {
            std::swap(start_line, end_line);
            std::swap(start, end);
        }
        // A word-wrapped element keeps the control's own positions in wrap_start and wrap_end,
        // which wc_edit_selection_set can send back unchanged. The ordinary fields get the line
        // and column that xi_elem_wrap_locate finds, with its line counted from 1 and the block's
        // from 0.
        if (element != nullptr && xi_elem_is_wordwrap(element) != 0) {
            block->wrap_start = start;
            block->wrap_end = end;
            int line = 0, column = 0;
            xi_elem_wrap_locate(element, start, &line, &column);
            start_line = line - 1;
            start = column;
            xi_elem_wrap_locate(element, end, &line, &column);
            end_line = line - 1;
            end = column;
        }
        block->start = start;
        block->end = end;
        block->first_occurrence = start_line;
        block->last_occurrence = end_line;
        return start == end && start_line == end_line ? 0 : 1;
    }
    const LRESULT answer = SendMessageA(window, kind == PI_WK_COMBO_BOX ? CB_GETEDITSEL : EM_GETSEL, 0, 0);
    const int start = low_word(answer), end = high_word(answer);
    // An edit control answers -1 if a position exceeds 65535. Both words are then 0xFFFF, and the
    // selection counts as empty.
    if (start == end) return 0;
    // Such a control shows a single occurrence, so first and last are the same, counted from 0.
    const int occurrence = element != nullptr ? xi_elem_occurrence(element) - 1 : 0;
    block->first_occurrence = block->last_occurrence = occurrence;
    block->start = start;
    block->end = end;
    return 1;
}

int wc_edit_selection_set(PiEditSelection* block) {
    if (block == nullptr || block->display == nullptr) return 0;
    int kind = 0;
    HWND window = drag_control_of(block->display, &kind);
    if (window == nullptr) return 0;
    if (kind == PI_WK_MULTILINE_TEXT) {
        // PI_SEL_WRAP tells which pair of positions is valid: the control's own, sent without a
        // line, or a position with its line in lparam.
        if ((block->flags & PI_SEL_WRAP) != 0) {
            SendMessageA(window, MT_SET_ANCHOR, static_cast<WPARAM>(block->wrap_start), 0);
            SendMessageA(window, MT_SET_CARET, static_cast<WPARAM>(block->wrap_end), 0);
        } else {
            SendMessageA(window, MT_SET_ANCHOR, static_cast<WPARAM>(block->start), block->first_occurrence);
            SendMessageA(window, MT_SET_CARET, static_cast<WPARAM>(block->end), block->last_occurrence);
        }
        // Sent last, once the caret has its new position.
        SendMessageA(window, MT_SHOW_CARET, 0, 0);
    } else if (kind == PI_WK_COMBO_BOX) {
        SendMessageA(window, CB_SETEDITSEL, 0, edit_selection(block->start, block->end));
        // The combo box is asked to repaint in full, here as in the other two operations that
        // change its selection.
        InvalidateRect(window, nullptr, TRUE);
    } else {
        SendMessageA(window, EM_SETSEL, static_cast<WPARAM>(block->start), block->end);
        SendMessageA(window, EM_SCROLLCARET, 0, 0);
    }
    return 0;
}

int wc_edit_selection_collapse(PiEditSelection* block) {
    // Without PI_SEL_EXISTS there is no selection to collapse, and the caret is not moved to the
    // start for nothing.
    if (block == nullptr || block->display == nullptr || (block->flags & PI_SEL_EXISTS) == 0) return 0;
    int kind = 0;
    HWND window = drag_control_of(block->display, &kind);
    if (window == nullptr) return 0;
    if (kind == PI_WK_COMBO_BOX) {
        SendMessageA(window, CB_SETEDITSEL, 0, 0);
    } else {
        SendMessageA(window, EM_SETSEL, 0, 0);
    }
    InvalidateRect(window, nullptr, TRUE);
    return 0;
}

int wc_edit_select_all(PiEditSelection* block) {
    if (block == nullptr || block->display == nullptr) return 0;
    int kind = 0;
    HWND window = drag_control_of(block->display, &kind);
    // Grid columns are left out here, though the other selection operations accept them.
    if (window == nullptr || kind == PI_WK_GRID_COLUMN) return 0;
    if (kind == PI_WK_COMBO_BOX) {
        SendMessageA(window, CB_SETEDITSEL, 0, edit_selection(0, 0xFFFF));
        InvalidateRect(window, nullptr, TRUE);
    } else {
        // From 0 to -1 is the edit control's notation for the whole text.
        SendMessageA(window, EM_SETSEL, 0, -1);
        SendMessageA(window, EM_SCROLLCARET, 0, 0);
    }
    return 0;
}

// ---- Dropped text ---------------------------------------------------------------------------

int wc_drop_text_get(PiEditSelection* block) {
    if (block == nullptr || block->display == nullptr) return -1;
    // wc_drop_perform sets this handle for the time of its paste and clears it afterwards; with no
    // handle the answer is -1.
    HGLOBAL memory = mw_context().drop_memory;
    const auto* source = static_cast<const char*>(memory != nullptr ? GlobalLock(memory) : nullptr);
    if (source == nullptr) return -1;
    // GlobalSize may be larger than what was asked for at allocation, so the copy relies on the
    // text's NUL to leave out the bytes behind it.
    const size_t size = GlobalSize(memory);
    char* text = text_from_block(source, size, size * 2 + 1);
    // Unlocked before the null test, so that a failed copy does not leave the block locked.
    GlobalUnlock(memory);
    if (text == nullptr) return -1;
    // Tells the reader of the block what separates the lines: text_from_block has turned each CR
    // LF into a single LF.
    std::strcpy(block->line_breaks, "\n");
    block->text = text;
    return 0;
}

int wc_drop_text_free(PiEditSelection* block) { return wc_edit_text_free(block); }

char* mw_clipboard_text_convert(const char* source, size_t size) { return text_from_block(source, size, size + 1); }

// ---- Drag motion and the drop -------------------------------------------------------------------

int wc_drag_moved_far(POINT point) {
    const DriverContext& c = mw_context();
    // Either axis is enough, and the distance has to exceed the threshold. With a start at x 100
    // and a threshold of 4, x 104 is still near and x 105 is far.
    return std::abs(point.x - c.drag_x) > c.move_threshold || std::abs(point.y - c.drag_y) > c.move_threshold ? 1 : 0;
}

void wc_drag_note_motion(POINT point) {
    DriverContext& c = mw_context();
    // The word is only ever set here, so a pointer that returns to the start still counts as
    // moved.
    if (c.drag_moved == 0 && wc_drag_moved_far(point) != 0) c.drag_moved = 1;
}

void wc_drop_effect(IDataObject* data, DWORD key_state, DWORD* effect) {
    if (effect == nullptr) return;
    // The effect is both input and output: it arrives as the set the source allows and leaves as
    // the one chosen. It becomes DROPEFFECT_NONE before the tests, so each early return refuses
    // the drop.
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    if (data == nullptr || (allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE)) == 0) return;
    // The window is not looked up here but taken from the hover record, so note_window_at has to
    // run first, as it does in DragEnter, DragOver and Drop.
    ElementRecord* element = drag_element_of(mw_hover_window_get());
    if (element == nullptr) return;
    ScreenRecord* screen = drag_screen_of(element);
    // A protected field refuses the drop.
    if (scr_fld_occ_protected(screen, xi_elem_number(element), 1, 1) != 0) return;
    // Without Ctrl the answer is a move if the source allows one, otherwise a copy.
    const bool control = (key_state & MK_CONTROL) != 0;
    *effect = control || (allowed & DROPEFFECT_MOVE) == 0 ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

int wc_drop_perform(IDataObject* data, POINT point) {
    // Tested at the drop point and not by drag_moved, so dropping back near the start is refused
    // even after a long way round.
    if (wc_drag_moved_far(point) == 0) return 1;
    FORMATETC format{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data->GetData(&format, &medium) != S_OK) return 1;
    if (medium.hGlobal == nullptr) {
        // A successful GetData has to be matched by a release of the medium, even if it brought no
        // handle.
        ReleaseStgMedium(&medium);
        return 1;
    }
    DriverContext& c = mw_context();
    // Published for wc_drop_text_get, which has no other way to the dropped data.
    c.drop_memory = medium.hGlobal;
    HWND window = WindowFromPoint(point);
    ElementRecord* element = drag_element_of(window);
    if (window != nullptr) {
        POINT client = point;
        ScreenToClient(window, &client);
        const LPARAM at = MAKELPARAM(client.x, client.y);
        // A simulated click puts the focus and the caret where the text was dropped, so it has to
        // come before the paste. The coordinates of mouse messages are relative to the window,
        // hence the conversion.
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(window, WM_LBUTTONUP, 0, at);
    }
    if (element != nullptr) pi_edit_paste(xi_elem_number(element) - 1, 2);
    // Cleared before the medium is released, as the handle may be invalid afterwards.
    c.drop_memory = nullptr;
    ReleaseStgMedium(&medium);
    return 0;
}

// ---- The drop target ------------------------------------------------------------------------

WcDropTarget* WcDropTarget::create() { return new (std::nothrow) WcDropTarget(); }

// Bypasses the reference count, so the target must not be used through any pointer still held.
void WcDropTarget::destroy(WcDropTarget* target) { delete target; }

WcDropTarget::~WcDropTarget() {
    // Covers a target deleted in the middle of a drag, before DragLeave or Drop gave the data
    // object back.
    if (held_ != nullptr) held_->Release();
}

HRESULT WcDropTarget::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IDropTarget) || IsEqualIID(iid, IID_IUnknown)) {
        *out = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG WcDropTarget::AddRef() { return ++references_; }

ULONG WcDropTarget::Release() {
    // The count is unsigned, so 0 is tested before the decrement to keep it from wrapping round. A
    // Release at 0 deletes as well, which disposes of an object fresh from create that nobody has
    // referenced.
    if (references_ > 0 && --references_ != 0) return references_;
    delete this;
    return 0;
}

namespace {

// The pointer's window is the one a hit test would name (as the system's
// window look-up asks each window on the way).
void note_window_at(POINT point) {
    if (HWND window = WindowFromPoint(point)) mw_hover_window_set(window);
}

}  // namespace

HRESULT WcDropTarget::DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) {
    const POINT at{point.x, point.y};
    wc_drag_note_motion(at);
    note_window_at(at);
    // DragOver is not given the data object, so DragEnter keeps it with a reference of its own
    // until DragLeave or Drop.
    if (held_ != nullptr) held_->Release();
    held_ = data;
    if (held_ != nullptr) held_->AddRef();
    // Runs after note_window_at, whose window decides the effect.
    wc_drop_effect(held_, key_state, effect);
    return S_OK;
}

HRESULT WcDropTarget::DragOver(DWORD key_state, POINTL point, DWORD* effect) {
    const POINT at{point.x, point.y};
    wc_drag_note_motion(at);
    note_window_at(at);
    wc_drop_effect(held_, key_state, effect);
    return S_OK;
}

HRESULT WcDropTarget::DragLeave() {
    if (held_ != nullptr) held_->Release();
    held_ = nullptr;
    return S_OK;
}

HRESULT WcDropTarget::Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) {
    // OLE ends a drag with either DragLeave or Drop, not both, so the kept reference is given up
    // here too. From here on the data argument is used.
    if (held_ != nullptr) held_->Release();
    held_ = nullptr;
    const POINT at{point.x, point.y};
    note_window_at(at);
    // Worked out afresh, because the keys or the window may have changed since the last DragOver.
    wc_drop_effect(data, key_state, effect);
    if (data != nullptr && effect != nullptr && *effect != DROPEFFECT_NONE && wc_drop_perform(data, at) == 0)
        return S_OK;
    return E_FAIL;
}

// ---- The data object ------------------------------------------------------------------------

MwDataObject* MwDataObject::create(std::vector<FORMATETC> formats, std::vector<STGMEDIUM> media) {
    auto* object = new (std::nothrow) MwDataObject();
    if (object == nullptr) {
        // create owns the media from the moment it is called, so on failure it has to release
        // them; the caller must not.
        for (STGMEDIUM& medium : media) ReleaseStgMedium(&medium);
        return nullptr;
    }
    // The two lists run in parallel: the medium at index k belongs to the format at index k, so
    // they must have the same length.
    object->formats_ = std::move(formats);
    object->media_ = std::move(media);
    return object;
}

MwDataObject::~MwDataObject() {
    for (STGMEDIUM& medium : media_) ReleaseStgMedium(&medium);
}

HRESULT MwDataObject::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IDataObject) || IsEqualIID(iid, IID_IUnknown)) {
        *out = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG MwDataObject::AddRef() { return ++references_; }

ULONG MwDataObject::Release() {
    if (references_ > 0 && --references_ != 0) return references_;
    delete this;
    return 0;
}

int MwDataObject::mw_format_find(const FORMATETC* format) const {
    if (format == nullptr) return -1;
    for (size_t k = 0; k < formats_.size(); ++k) {
        const FORMATETC& f = formats_[k];
        // The medium kinds are bit sets, and one common bit is enough. The target device and
        // lindex are not compared.
        if (f.cfFormat == format->cfFormat && f.dwAspect == format->dwAspect && (f.tymed & format->tymed) != 0)
            return static_cast<int>(k);
    }
    return -1;
}

HRESULT MwDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
    const int k = mw_format_find(format);
    if (k < 0 || medium == nullptr) return DV_E_FORMATETC;
    // The medium is handed out without copying its data: the receiver gets the same handle. This
    // reference pays for it, since with pUnkForRelease set ReleaseStgMedium calls Release on the
    // object and does not free the handle. The data therefore lives until the last receiver is
    // done.
    AddRef();
    *medium = media_[static_cast<size_t>(k)];
    medium->pUnkForRelease = static_cast<IDataObject*>(this);
    return S_OK;
}

HRESULT MwDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return DV_E_FORMATETC; }

HRESULT MwDataObject::QueryGetData(FORMATETC* format) { return mw_format_find(format) >= 0 ? S_OK : S_FALSE; }

HRESULT MwDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) { return DATA_S_SAMEFORMATETC; }

HRESULT MwDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_FAIL; }

HRESULT MwDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    // Only the formats for reading are listed; SetData accepts nothing.
    if (direction == DATADIR_SET) return S_FALSE;
    MwEnumFormatEtc* e = MwEnumFormatEtc::create(this, 0);
    if (e == nullptr) return E_OUTOFMEMORY;
    // Objects come from create with a count of 0, so this gives the caller its one reference.
    e->AddRef();
    *out = e;
    return S_OK;
}

HRESULT MwDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT MwDataObject::DUnadvise(DWORD) { return OLE_E_NOCONNECTION; }

HRESULT MwDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

// ---- The format enumerator ----------------------------------------------------------------------

MwEnumFormatEtc* MwEnumFormatEtc::create(MwDataObject* data, ULONG position) {
    auto* e = new (std::nothrow) MwEnumFormatEtc();
    if (e == nullptr) return nullptr;
    // A plain pointer is kept, so the data object has to outlive the enumerator.
    e->data_ = data;
    e->position_ = position;
    return e;
}

HRESULT MwEnumFormatEtc::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IEnumFORMATETC) || IsEqualIID(iid, IID_IUnknown)) {
        *out = static_cast<IEnumFORMATETC*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG MwEnumFormatEtc::AddRef() { return ++references_; }

ULONG MwEnumFormatEtc::Release() {
    if (references_ > 0 && --references_ != 0) return references_;
    delete this;
    return 0;
}

HRESULT MwEnumFormatEtc::Next(ULONG count, FORMATETC* out, ULONG* fetched) {
    const std::vector<FORMATETC>& formats = data_->formats();
    // The end is tested before the arguments, so an exhausted enumerator answers S_FALSE even with
    // a null out.
    if (position_ >= formats.size()) {
        if (fetched != nullptr) *fetched = 0;
        return S_FALSE;
    }
    // fetched may be null only if at most one entry is asked for, as the caller could not tell
    // otherwise how many were copied.
    if (count > 1 && fetched == nullptr) return E_UNEXPECTED;
    if (out == nullptr) return E_INVALIDARG;
    // With three formats and position 1, a request for 5 copies two entries, reports 2 in fetched
    // and leaves the position at 3.
    ULONG copied = 0;
    while (copied < count && position_ < formats.size()) out[copied++] = formats[position_++];
    if (fetched != nullptr) *fetched = copied;
    return S_OK;
}

HRESULT MwEnumFormatEtc::Skip(ULONG count) {
    // The inner minimum keeps the subtraction from going below zero. With three formats and
    // position 2, one is left; Skip(4) moves on by 1 to position 3 and answers S_FALSE.
    const ULONG left = static_cast<ULONG>(data_->formats().size()) - std::min<ULONG>(position_, static_cast<ULONG>(data_->formats().size()));
    const ULONG skipped = std::min(count, left);
    position_ += skipped;
    return skipped == count ? S_OK : S_FALSE;
}

HRESULT MwEnumFormatEtc::Reset() {
    position_ = 0;
    return S_OK;
}

HRESULT MwEnumFormatEtc::Clone(IEnumFORMATETC** out) {
    if (out == nullptr) return E_INVALIDARG;
    // The copy starts at the current position and moves independently afterwards. If memory runs
    // out, out receives null along with the error.
    MwEnumFormatEtc* e = create(data_, position_);
    *out = e;
    if (e == nullptr) return E_OUTOFMEMORY;
    e->AddRef();
    return S_OK;
}
