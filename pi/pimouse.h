// The presentation layer's mouse driver: the capture of a field and the
// goto test of event codes.
#pragma once

struct ElementRecord;

// Records the field of the element a button went down on as captured (null
// releases the capture); 0.
int pi_mouse_capture_set(ElementRecord* element);
// 1 when the element belongs to the captured field, else 0.
int pi_mouse_is_capture_field(int field_number, ElementRecord* element);
// 1 when code is the goto event code, else 0.
int pi_mouse_is_goto(int code);
// The mouse driver "PI" that start-up registers (installed-function kind 24):
// the screen manager's mouse hook drives it with operations 0 to 17.
extern "C" int pi_mouse_driver(int op, void* record);
