// The report writer's error channel.
//
// Every problem is reported as a 32-bit report code: severity << 24 | context
// kind << 16 | message number. The channel keeps the worst code of a run (the
// lowest non-zero severity below 16, which also carries the stop codes of a
// run), builds a message from the error context and shows it through the
// runtime's labelled message display under the label "RW ERROR:" (severity
// below 16) or "RW WARNING:" (16 and above). Severities: 0 nothing, 1 error
// (always shown), 2-14 recorded only, 15 and above shown when the warning
// level reaches them.
//
// One thread.
#pragma once

#include <cstdint>

struct RwObject;

constexpr uint32_t rw_code(int severity, int context, int number) {
    return static_cast<uint32_t>(severity) << 24 | static_cast<uint32_t>(context) << 16 | static_cast<uint32_t>(number);
}

// Context kinds: the extra line of a message.
enum RwContextKind {
    RW_CTX_NONE = 1,     // none
    RW_CTX_OBJECT = 2,   // the current component object
    RW_CTX_DETAIL = 3,   // the detail statement
    RW_CTX_CALL = 4,     // the current component object
    RW_CTX_PLAIN = 5,    // none
    RW_CTX_FILE = 6,     // the file of a file operation
};

// Context slots.
enum RwContextSlot {
    RW_SLOT_REPORT = 0,     // current report (reference)
    RW_SLOT_DETAIL = 1,     // detail statement (copy)
    RW_SLOT_OBJECT = 2,     // current component object (reference)
    RW_SLOT_FILE = 3,       // file name (copy)
    RW_SLOT_EXTRA = 5,      // extra text, shown once (copy)
    RW_SLOT_REPORT_FILE = 6,
};

// Message numbers used by the runtime services.
enum RwMessage {
    RW_MSG_MEMORY = 1,
    RW_MSG_CREATE = 5,
    RW_MSG_COLON = 9,
    RW_MSG_NO_DBI = 11,
    RW_MSG_UNRECOGNIZED = 13,
    RW_MSG_NOT_INSTALLED = 37,
    RW_MSG_ABNORMAL = 43,
    RW_MSG_BREAK_FIELD = 47,
    RW_MSG_BAD_QUERY = 72,
    RW_MSG_BAD_BUNDLE = 74,
    RW_MSG_CALL = 80,
};

// The lowest severity shown as a warning.
constexpr int RW_SEVERITY_WARNING = 16;

constexpr int RW_MESSAGE_MAX = 1024;

// Reports a code; 1 when a message was shown, else 0.
int rw_error(uint32_t code);
// Sets a context slot: 0 and 2 keep the reference, 1, 3, 5 and 6 a copy (null
// clears); other slots are ignored.
void rw_error_context(int slot, const void* value);
// Frees the context copies and the pending buffer, clears the slots, the worst
// code and the shown flag; the warning level becomes 1.
void rw_error_reset();
// Shows the pending buffer under "RW ERROR:", then resets.
void rw_error_flush();
uint32_t rw_error_worst();
void rw_error_worst_clear();
// Sets the warning level (below 1 becomes 1); the previous level.
int rw_warning_level_set(int level);
// Forgets the last message shown (sm_rw_error_message answers null).
void rw_error_message_clear();
// Error 43 in context 1 unless a message was shown since the reset.
void rw_error_abnormal();
// "Message: %s" with the text of the number (the text of 999 for a number the
// table lacks), in a static buffer.
const char* rw_message_text(int number);
// The description of a component object: long "Kind: text" or short; a new
// block from the runtime allocator that the caller frees (null without memory).
char* rw_object_describe(const RwObject* object, int long_form);
