// The presentation layer's mouse driver: the capture of a field and the
// goto test of event codes.
#pragma once

struct ElementRecord;

// Records (or with null releases) the captured field; 0.
int pi_mouse_capture_set(void* record);
// 1 when the element belongs to the captured field, else 0.
int pi_mouse_is_capture_field(int field_number, ElementRecord* element);
// 1 when code is the goto event code, else 0.
int pi_mouse_is_goto(int code);
