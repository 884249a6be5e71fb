// Message boxes and yes/no queries.
//
// Without a presentation driver a message box is the library screen "ixmsgbox"
// (push buttons "button1" .. "button5" and the array "message"), laid out for
// the text and the button set and read through the input loop; a query shows
// on the status line or, when it needs one, in the message window. With
// messages going to the error output both print and answer their default at
// once. The exported functions are in sm_msgbox.h. One thread.
#pragma once

#include "sm_msgbox.h"

constexpr int MSGBOX_MAX_BUTTONS = 5;

// The buttons of a set, left to right, ended by 0; a set above 14 counts as 0.
const int* msgbox_buttons_of_set(int set);
// A button's label: its label message's text when the table has one, else the
// built-in text. "<none>" for code 0 or an unknown code.
const char* msgbox_button_label(int code);
// The default button index an option word asks for, put right: an index past
// the set's buttons or one that names Help becomes 0.
int msgbox_default_index(int options);

// The keys whose routing and mapping a box screen changes, saved and put back.
void msgbox_keys_save();
void msgbox_keys_restore();
