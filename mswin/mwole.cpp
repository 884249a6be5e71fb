// OLE clipboard text, OLE start-up, the drag start and the paste link: least
// versions until the real ones land.
#include "mswin/mwole.h"

int wc_ole_clipboard_get_text(PiEditSelection*) { return -10; }
int wc_ole_clipboard_put_text(PiEditSelection*) { return 1; }
int wc_ole_copy_text_block(PiEditSelection*) { return 1; }
int wc_ole_clipboard_set(HGLOBAL, const char*, const char*) { return 1; }
int wc_ole_init() { return 2; }
void wc_ole_clipboard_flush() {}
int wc_ole_event_callback(int, void*) { return 0; }
int wc_drag_start(HWND, LPARAM) { return 1; }
HRESULT wc_drop_target_register(HWND) { return E_FAIL; }
void wc_drop_target_free() {}
int wc_dde_paste_link(ScreenRecord*, const char*, PiEditSelection*, int) { return -15; }

HRESULT WcDropSource::QueryInterface(REFIID, void** out) {
    *out = nullptr;
    return E_NOINTERFACE;
}
ULONG WcDropSource::AddRef() { return ++references_; }
ULONG WcDropSource::Release() {
    if (--references_ != 0) return references_;
    delete this;
    return 0;
}
HRESULT WcDropSource::QueryContinueDrag(BOOL, DWORD) { return DRAGDROP_S_CANCEL; }
HRESULT WcDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }
WcDropSource* wc_drop_source_new() { return new WcDropSource(); }
