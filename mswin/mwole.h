// Field text through the OLE clipboard (with the DDE "Link" record), OLE
// start-up and the flush at shut-down, the drag start with its drop source,
// the shared drop target's registration and the paste link.
#pragma once

#include "winsys/win32.h"

struct PiEditSelection;
struct ScreenRecord;

// Op 512: 0 with the pasted text in the block (CR LF made LF); -1 without a
// display or memory; -10 when the clipboard holds no text.
int wc_ole_clipboard_get_text(PiEditSelection* block);
// Op 514: 0 when the clipboard was set, 1 when not, -10 without memory.
int wc_ole_clipboard_put_text(PiEditSelection* block);
// Op 514 for a word-wrapped field: every LF written as CR LF.
int wc_ole_copy_text_block(PiEditSelection* block);
// Offers the text (and, with both names, the "Link" record) on the OLE
// clipboard; takes the text memory. 0 on success, 1 on failure.
int wc_ole_clipboard_set(HGLOBAL text, const char* screen_name, const char* field_name);
// 0 with OLE started (flag 0x4000), 2 when it could not be.
int wc_ole_init();
void wc_ole_clipboard_flush();
// The COM hook the driver installs: operation 7 frees the drop target and
// flushes the clipboard.
int wc_ole_event_callback(int operation, void* request);
// 0 when a drag took place, 1 when none was started.
int wc_drag_start(HWND window, LPARAM position);
HRESULT wc_drop_target_register(HWND window);
void wc_drop_target_free();
// Links a field to the clipboard's "Link" record (kind 0 cold, 1 warm, 2 hot);
// 0, or -15 on any failure.
int wc_dde_paste_link(ScreenRecord* screen, const char* field_name, PiEditSelection* block, int kind);

// The drop source of a drag.
class WcDropSource final : public IDropSource {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT QueryContinueDrag(BOOL escape_pressed, DWORD key_state) override;
    HRESULT GiveFeedback(DWORD effect) override;

private:
    ~WcDropSource() = default;
    ULONG references_ = 0;
    friend WcDropSource* wc_drop_source_new();
};
WcDropSource* wc_drop_source_new();
