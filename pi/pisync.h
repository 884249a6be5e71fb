// Deferred updates and the sync pass of the presentation layer: the
// requests that forms queue for the driver and the pass that brings them out
// before every wait for input; also the viewport, property-change, status and
// field-scroll notices that the control hook routes here.
#pragma once

struct ScreenRecord;
struct FieldRecord;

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
