// The presentation layer's mouse driver "PI".
//
// The window-system driver turns its mouse messages into PiMouseReport records
// and hands each to pi_mouse_report. The layer keeps the last one (PiMouseState,
// sub-record 8 of PiGlobals), drops reports that say nothing new and posts a
// mouse packet into the input queue:
//
//   code 305 (double click) or 294, then 8 words:
//   window id (2, high first), field number (0 none), row << 8 | column,
//   occurrence (2, high first), flags, tag
//   flags: bit 0 double click, bits 1-3 left, middle, right, bits 4-6 shift,
//   control, alt. The tag is 0 for a new event and the click count for a
//   button held over the same element (a repeat).
//
// The screen manager reads the code as a key; its mouse hook then asks this
// driver (operation 12) to decode the packet into its mouse event record
// (MouseDriverState of platform/mouse_protocol.h) in screen cells.
//
// One thread.
#pragma once

#include <cstdint>

struct ElementRecord;
struct ScreenRecord;
struct MouseDriverState;
struct PiMouseReport;

// Words of a mouse packet after its code.
constexpr int PI_MOUSE_PACKET_WORDS = 8;
// Flag bits of a mouse packet.
constexpr int PI_MOUSE_DOUBLE = 0x1;
constexpr int PI_MOUSE_LEFT = 0x2;
constexpr int PI_MOUSE_MIDDLE = 0x4;
constexpr int PI_MOUSE_RIGHT = 0x8;
constexpr int PI_MOUSE_SHIFT = 0x10;
constexpr int PI_MOUSE_CONTROL = 0x20;
constexpr int PI_MOUSE_ALT = 0x40;
// Flags of PiMouseState.
constexpr int32_t PI_MOUSE_ACTIVE = 0x1;
constexpr int32_t PI_MOUSE_REPEAT_PENDING = 0x2;
// The row of a report with no form under the pointer (or the status line).
constexpr int PI_MOUSE_NO_FORM_ROW = 255;

// Control op 258: records the element's field as captured (its field number,
// field and screen's window id); null releases the capture. 0.
int pi_mouse_capture_set(ElementRecord* element);
// Control op 259: 1 when the element's field and window are the captured ones
// and either the field number matches or the element's widget shows the whole
// array; else 0.
int pi_mouse_is_capture_field(int field_number, ElementRecord* element);
// Control op 4614: 1 when code is the goto event code (4131), else 0.
int pi_mouse_is_goto(int code);
// The mouse driver "PI" that start-up registers (installed-function kind 24):
// 0 start, 1 stop, 2 suspend, 3 resume, 4 capabilities (13), 10 and 11 -1,
// 12 read the packet at the head of the queue into the MouseDriverState
// record (-2 packet cut short, -6 its window is gone); others 0.
extern "C" int pi_mouse_driver(int op, void* record);
// Called by the window-system driver for every mouse message. 0, or -1 when
// the packet could not be queued.
int pi_mouse_report(PiMouseReport* report);

// Setters of the screen manager's mouse event record.
void pi_mouse_event_set_object(MouseDriverState* event, ScreenRecord* screen, ElementRecord* element);
void pi_mouse_event_set_buttons(MouseDriverState* event, int left, int middle, int right);
void pi_mouse_event_set_position(MouseDriverState* event, int row, int column);
void pi_mouse_event_set_modifiers(MouseDriverState* event, int shift, int control, int alt);
