// Deferred updates and the sync pass of the presentation layer: the
// requests that forms queue for the driver and the pass that brings them out
// before every wait for input; also the viewport, property-change, status and
// field-scroll notices that the control hook routes here.
#pragma once

struct ScreenRecord;
struct FieldRecord;
struct PiUpdateRequest;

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

// Queues a form-geometry request for the screen manager's viewport request.
int pi_form_geometry_request(void* request);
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
// A caret request of the screen manager's scroll strategy.
int pi_field_scroll_request(void* request, int value, int flags);
// The sync pass: brings every pending request out to the driver.
int pi_sync_pass();
// Asks the next sync pass to bring the caret out again.
void pi_sync_mark_caret();
