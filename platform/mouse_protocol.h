// The mouse-driver protocol: the operations a mouse driver (an entry of the
// mouse-driver list, installed-function kind 24) answers and the records they
// pass. The mouse support (interaction/mouse.h) drives every driver through
// these; the terminal's driver is in platform/tty.h, tests install a
// scripted one.
//
//   op  argument             effect and answer
//   0   const char* rest     start with the rest of the mouse set-up text; non-zero fails
//   1   -                    end
//   2   -                    suspend (the terminal is handed to another program)
//   3   -                    resume
//   4   -                    the capability bits (MDRV_CAP_)
//   5   MouseSequence*       fill in the bytes that announce an event in the terminal input
//   6, 9 -                   show the pointer (9: as confined before)
//   7   -                    hide it
//   8   int[4]               confine it to a pixel rectangle (top, left, bottom, right)
//   10  int* tenths          wait for input up to that long: MOUS (294) when an event
//                            waits, -1 when the driver cannot tell (the terminal is asked)
//   11  -                    one raw input code, -1 none
//   12  MouseDriverState*    fill in the state of the next event
//   17  -                    discard pending events
#pragma once

#include <cstdint>

struct ScreenRecord;
struct ElementRecord;

enum MouseDriverOp {
    MDRV_START = 0,
    MDRV_END = 1,
    MDRV_SUSPEND = 2,
    MDRV_RESUME = 3,
    MDRV_CAPABILITIES = 4,
    MDRV_SEQUENCE = 5,
    MDRV_SHOW = 6,
    MDRV_HIDE = 7,
    MDRV_CONFINE = 8,
    MDRV_SHOW_CONFINED = 9,
    MDRV_WAIT = 10,
    MDRV_READ = 11,
    MDRV_STATE = 12,
    MDRV_DISCARD = 17,
};

// Capability bits (operation 4).
constexpr int MDRV_CAP_OWN_POINTER = 0x1;     // the driver draws its own pointer
constexpr int MDRV_CAP_TERMINAL = 0x2;        // events arrive in the terminal input as a sequence
constexpr int MDRV_CAP_NO_WINDOW = 0x4;       // the driver does not report the window under the pointer
constexpr int MDRV_CAP_NO_ELEMENT = 0x8;      // nor the element

// The character sequence announcing a mouse event in the terminal input (operation 5).
struct MouseSequence {
    int length;           // bytes used, at most 8
    uint8_t bytes[8];
};

// The mouse state a driver fills (operation 12). On the call the two pixel
// fields hold the pixels of one line and of one column, so that a driver
// that knows only cells can give pixels.
struct MouseDriverState {
    int pixel_line;             // vertical position in pixels
    int pixel_column;           // horizontal position in pixels
    uint8_t button_down[3];     // non-zero: button 1, 2, 3 is down
    ScreenRecord* window;       // the window under the pointer, null none or not known
    ElementRecord* element;     // the element under it, null none or not known
    uint8_t modifier[3];        // extend, toggle, third
    int64_t time;               // event time in milliseconds; 0: the runtime takes the tick count
};

// A mouse driver: operation and argument.
using MouseDriverFn = int (*)(int operation, void* argument);
