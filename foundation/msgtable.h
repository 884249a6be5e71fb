// The message table: loaded message classes, overrides, and the values derived
// from a few messages.
//
// The exported functions (sm_msgfind, sm_msg_get, sm_msgread, ...) are declared
// in include/sm_msgs.h; this header adds what the rest of the runtime uses
// inside: the loader over an already open file, the override reset, the cached
// derived values (error label, yes and no letters, null-edit text, decimal
// point) and the transaction-processing message hook.
#pragma once

#include <string>

#include "sm_msgs.h"

struct KvFile;

// Message numbers with a role of their own in the table.
constexpr int SM_ERROR = 32787;     // the error label
constexpr int SM_YES = 32838;       // first character: the yes letter
constexpr int SM_NO = 32839;        // first character: the no letter
constexpr int SM_NULLEDIT = 32910;  // the default null-edit text
constexpr int SM_RP_NULL = 32911;   // "y...": the default null text repeats
constexpr int SM_DECIMAL = 32981;   // first character: the decimal point

// Object type of message files, and the version bytes a reader accepts (the
// high byte of the file header's version field).
constexpr int MSG_FILE_KIND = 5;
constexpr int MSG_VERSION_MIN = 5;
constexpr int MSG_VERSION_MAX = 7;

// Loads a section eagerly from an already open file object, which the caller
// keeps and closes. Codes as sm_msgread; with out_of_memory, it tells whether
// a failure of -6 came from memory running out (else the file is damaged).
int msg_read_open_file(const char* section, int msg_class, int no_replace, KvFile* file,
                       bool* out_of_memory = nullptr);

// Frees every override.
void msg_overrides_clear();

// The values derived from the message texts. They are recomputed whenever a
// section "SM" is loaded into class 8 and after every sm_msg_set; before that
// they hold what absent messages give.
struct MsgDerived {
    const char* error_label;  // the text of SM_ERROR, or its placeholder "<8-19>"
    char yes;                 // first character of SM_YES, 'y' when it has none
    char yes_upper;
    char no;                  // first character of SM_NO, 'n' when it has none
    char no_upper;
    // 'y' when SM_RP_NULL begins with 'y', else 'n', followed by the text of
    // SM_NULLEDIT (empty when it has none).
    const char* null_edit;
    char decimal;             // first character of SM_DECIMAL, else locale_decimal
    char locale_decimal;      // the C library's decimal point, found once
};

// A message text with its one "%s" replaced by arg and "%%" made "%"; every
// other "%" sequence (the line break "%N" among them) is kept as it stands, so
// a message text never acts as a format of its own.
std::string msg_fill(const char* text, const char* arg);

// The current derived values; the texts stay valid until the next recompute.
const MsgDerived* msg_derived();

// Replaces the error label for a while (the report writer shows its own label
// while it runs); a null text restores the text of SM_ERROR. 0, or -2 when
// memory runs out (the label is then unchanged).
int msg_error_label_set(const char* text);

// The transaction-processing message hook: asked by sm_msgfind before the
// loaded classes with (36, number, address of a text pointer); 1 when it
// supplied a text. Nothing in the runtime installs it; empty means no call.
using TpMessageHook = int (*)(int operation, int number, const char** text);
extern TpMessageHook tp_message_hook;
constexpr int TP_MESSAGE_HOOK_FIND = 36;
