// The message loop: the pump the layer drives (op 256), one step of the loop
// with its filters, and the translation of key messages into the codes the
// layer's input queue takes.
//
// Keys that are not characters are queued as three codes: 0, the virtual key
// and the modifier bits (1, plus 2 Shift, 4 Control, 8 Alt); Alt with a letter,
// digit or numeric-pad operator as one code ((key & 0x5F) << 8) + 3;
// characters as themselves. The loop ends the program (through the runtime's
// exit, status 0) when a step ends with the quit flag set.
#pragma once

#include "winsys/win32.h"

// The message callback: non-zero means the message was handled.
using MwMessageCallback = int (*)(MSG* message, long data);

extern "C" MwMessageCallback sm_mw_install_msg_callback(MwMessageCallback callback, long data);
// The installed message filter, null when none.
MwMessageCallback mw_msg_callback();
// The caret moved to a widget of that kind (kind byte of its object): the
// installed callback is removed unless the widget is an ActiveX one (20).
// When the callback is the ActiveX filter and an ActiveX site has the focus,
// the site's child windows are subclassed again first.
void wc_msg_callback_clear(int kind);

// Op 256: shows the output buffer, then processes messages (waiting for one
// when wait is non-zero). 1 when any was processed or it waited, else 0.
int wc_pump(int wait);
// One step of the loop.
void wc_message_step(int wait);
// 1 when the key message was consumed.
int wc_key_translate(MSG* message);
// Queues a key down when the driver takes it; 1 when queued.
int mw_key_down(LPARAM lparam, int virtual_key);
void mw_key_char(LPARAM lparam, int character);
// 0 when the Alt key was queued, 1 when it goes to the window system.
int wc_alt_key_queue(int virtual_key);
// 1 when the MDI system accelerators must not see the message.
int wc_ctrl_tab_blocked(const MSG* message);

// The context bit of a key message's lParam: Alt is down.
constexpr LPARAM MW_KEY_ALT_CONTEXT = 1 << 29;
