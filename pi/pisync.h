// Deferred updates and the sync pass of the presentation layer: the
// requests that forms queue for the driver and the pass that brings them out
// before every wait for input; also the viewport, property-change, status and
// field-scroll notices that the control hook routes here.
#pragma once

#include <cstdint>

#include "pi/piglobals.h"
#include "screens/viewport.h"

struct ScreenRecord;
struct FieldRecord;
struct PiUpdateRequest;
struct PiForm;

// The request kinds, each a list of the registry, carried out in this order.
constexpr int PI_REQ_HIDE = 0;
constexpr int PI_REQ_ATTRS = 1;     // attribute and content changes: the attribute pass
constexpr int PI_REQ_OPEN = 2;
constexpr int PI_REQ_MENUS = 3;
constexpr int PI_REQ_STATUS = 4;
constexpr int PI_REQ_UNUSED = 5;
constexpr int PI_REQ_GEOMETRY = 6;
constexpr int PI_REQ_CALLBACK = 7;  // the record's first word is a PiSyncCallback
constexpr int PI_REQ_SHOW = 8;
constexpr int PI_REQ_CLOSE = 9;

// The function at the head of a kind-7 request's record, called with the object.
using PiSyncCallback = int (*)(void* object);

// The record of a kind-7 request, made with new and freed by the registry
// with its request.
struct PiSyncCallbackRecord {
    PiSyncCallback function;
};

// The record of a kind-6 (form geometry) request, made by
// pi_form_geometry_request and freed with its request.
struct PiGeometryRequest {
    int32_t next_window_id;   // window id of the window below the screen; 0 none
    ViewportNotice viewport;  // the screen manager's viewport request, copied
    int32_t existed;          // 1: the window existed and the screen was not in edit mode
    int32_t centred;          // 1: place the window centred (pi_form_geometry_mark)
};

// The record of driver op 2304: the form (null for the frame) and its status
// change record.
struct PiStatusWriteRecord {
    PiForm* form;
    PiStatusChange* change;
};

// Flags of the registry's field-scroll request.
constexpr int32_t PI_SCROLL_PENDING = 0x1;
constexpr int32_t PI_SCROLL_FORCED = 0x2;
constexpr int32_t PI_SCROLL_CARET = 0x4;  // a caret re-sync is wanted

// The add-in property that goes to the driver first (op 3082), and the
// driver's answer that hands it back.
constexpr int PI_PROP_TOOLTIP = 3138;
constexpr int PI_DRIVER_NOT_APPLICABLE = -14;

// Queues a request of a kind for an object (normally a PiForm) at the tail of
// its list, with the window id of the object's screen; 0 also when the object
// has one of that kind already, -1 out of memory.
int pi_update_request_add(void* object, int kind);
// Same, handing over an owned record (kind 6 the geometry record, kind 7 a
// record headed by its PiSyncCallback); the record is freed with the request,
// or at once when the object already has a request of the kind.
int pi_update_request_add_data(void* object, int kind, void* data);
PiUpdateRequest* pi_update_request_find(void* object, int kind);
void pi_update_request_unlink(PiUpdateRequest* request, int kind);
void pi_update_request_free(PiUpdateRequest* request, int kind);
// Drops every request of an object that dies.
void pi_update_requests_drop(void* object);
void pi_update_request_defer(PiUpdateRequest* request, int kind);
void pi_update_requests_merge_deferred();
// True when the form's window exists and the form is not closed.
bool pi_form_window_exists(const PiForm* form);
// Forgets the field-scroll request when it names the window.
void pi_field_scroll_cancel(int window_id);
// False for a dialog form, else true unless the window opens maximised or as
// a separate top-level window.
int pi_form_is_mdi_child(PiForm* form);

// The attribute pass of a form (request kind 1).
int pi_form_apply_attrs(struct PiForm* form);
// Sends the status line of a form, or the frame's for null; the driver's answer.
int pi_status_send(struct PiForm* form);

// Queues a form-geometry request for the screen manager's viewport request
// (a ViewportNotice).
int pi_form_geometry_request(void* request);
// Carries out a form-geometry request (record null: only the scroll bars are
// refitted).
int pi_form_geometry_apply(PiForm* form, PiGeometryRequest* record);
// The screen's visible region follows the form's window (moved: the window
// moved, so the origin is taken again).
int pi_form_viewport_from_window(PiForm* form, int moved);
// Marks the screen's form geometry as changed.
int pi_form_geometry_mark(ScreenRecord* screen);
// The screen's size changed: has its form re-take its font's cell size.
int pi_form_cell_size_reset(ScreenRecord* screen);
// Viewports: the window-state block of the executive's form stack
// (ExecWindowState: the screen, then x, y, width, height, scroll x and
// scroll y). get fills it from the form's window (0, or -12 without a window
// or when the driver fails), set stores it with the form as the viewport its
// next geometry request applies (0, or -2 without a form), free has nothing
// of the layer's to free (0).
int pi_viewport_get(void* record);
int pi_viewport_set(void* record);
int pi_viewport_free(void* record);
// A property of an object of the given kind (0 form, 2 field, ...) changed.
int pi_prop_changed(int property, int kind, void* object);
// Sends the pending status-line change; answers the driver's answer.
int pi_status_flush();
// Control op 2816: the screen manager brings its cursor into view; request
// is its ViewportNotice {screen, first line, first column, last line, last
// column}, value a field number (0: the field under the cursor), flags bit 0
// forces the scroll. Recorded only while a caret re-sync is wanted; 0.
int pi_field_scroll_request(void* request, int value, int flags);
// Brings the recorded field into the window's view (end of the sync pass).
int pi_field_scroll_apply();
// The sync pass: brings every pending request out to the driver.
int pi_sync_pass();
// Asks the next sync pass to bring the caret out again.
void pi_sync_mark_caret();

// ---- Passes of other modules that the sync pass runs ------------------------------------

// owned by menus: the menu installations pending for a form (null: the
// application's), and the menu-bar pass run once per sync.
int pi_menu_install_flush(PiForm* form);
int pi_menu_sync();
// owned by the caret module: the caret pass; op 3330's answer.
int pi_caret_sync();
// owned by the layout module: the form window's size, the scroll-bar refit
// and the stretching of layout areas to the content width.
void pi_form_set_window_size(PiForm* form, int width, int height);
void pi_form_refit_scrollbars(PiForm* form);
void pi_layout_area_bounds(PiForm* form);
