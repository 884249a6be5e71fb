// The message filter the ActiveX container installs as the loop's message
// callback (sm_mw_install_msg_callback) while one of its controls is active.
//
// With a dialog window as data word the dialog gets the message. Otherwise
// the keys the loop itself must see (Alt, Escape, Alt+F4, function keys bound
// to control strings) are left to it; every other message goes to the active
// control, else is translated and dispatched. A key or key-like system
// command that produced no characters and whose window answered non-zero is
// handed back to the loop as well.
#pragma once

#include "winsys/win32.h"

// 1 when the message was handled, 0 when the loop handles it.
int wc_ax_message_filter(MSG* message, long data);
