// Deferred updates and the sync pass of the presentation layer: the
// requests that forms queue for the driver and the pass that brings them out
// before every wait for input; also the viewport, property-change, status and
// field-scroll notices that the control hook routes here.
#pragma once

#include <cstdint>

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

// The caret request that control op 2816 hands to pi_field_scroll_request:
// the screen, the field (0 or less: the field under the cursor), the cursor's
// line and column in cells, and the character position (-1 none).
struct PiScrollTarget {
    ScreenRecord* screen;
    int32_t field;
    int32_t line;
    int32_t column;
    int32_t position;
};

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
// Viewport records {screen; x; y; width; height; scroll x; scroll y}:
// get answers 0 or -12, set 0 or -2, free 0.
int pi_viewport_get(void* record);
int pi_viewport_set(void* record);
int pi_viewport_free(void* record);
// A property of an object of the given kind (0 form, 2 field, ...) changed.
int pi_prop_changed(int property, int kind, void* object);
// Sends the pending status-line change; answers the driver's answer.
int pi_status_flush();
// A caret request (PiScrollTarget) of the screen manager's scroll strategy;
// recorded only while a caret re-sync is wanted.
int pi_field_scroll_request(void* request, int value, int flags);
// Brings the recorded field into the window's view (end of the sync pass).
int pi_field_scroll_apply();
// The sync pass: brings every pending request out to the driver.
int pi_sync_pass();
// Asks the next sync pass to bring the caret out again.
void pi_sync_mark_caret();
