// Hook header: the record that the screen manager's message box and message
// window hand to the presentation layer with control op PI_CTL_MSGDLG_OPEN
// (pi/pihooks.h). The presentation layer turns it into its pending message
// dialog (pi/pimsg.h); the sender fills it and keeps its texts alive for the
// call.
#pragma once

#include <cstdint>

// The kinds of a request.
constexpr int32_t PI_MSG_SIMPLE = 0;  // from the message window
constexpr int32_t PI_MSG_FULL = 1;    // from sm_message_box

constexpr int PI_MSG_BUTTONS = 5;

// One button entry of a request: present flag, key character ('0' plus the
// button code), mnemonic position; the label belongs to the sender.
struct MsgDisplayButton {
    int32_t values[3];
    const char* label;
};

// One mnemonic entry of a request: the mnemonic character (0 none) and the
// button code.
struct MsgDisplayMnemonic {
    int32_t character;
    int32_t code;
};

// The record the screen manager hands with control op 1536. Every text
// belongs to the sender and lives for the call.
struct MsgDisplayRequest {
    int32_t kind;              // PI_MSG_SIMPLE or PI_MSG_FULL
    int32_t options_char;      // kind 0: the character that picks the type
    const char* title;
    const char* text;          // kind 1: word-wrapped, lines separated by line feeds
    const char* extra_text;    // kind 1: the fourth text, passed on untouched
    int32_t options;           // kind 1: the message box options word
    int32_t default_button;    // index 0-4
    int32_t flag;              // the options word's bit 0x1000 (1 or 0)
    int32_t icon;              // the options word & 0x70
    MsgDisplayButton buttons[PI_MSG_BUTTONS];
    MsgDisplayMnemonic mnemonics[PI_MSG_BUTTONS];
};
