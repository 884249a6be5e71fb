// Message dialog, status line and help books of the presentation layer.
//
// Message dialog: the screen manager's message box and message window hand
// their request over with control op 1536. It becomes the one pending
// PiMessageDialog of the update registry, which the sync pass shows (driver
// op 2560) once no input is waiting; control op 1537 takes it down again.
//
// Status line: the screen manager's 256-cell status line is copied into a
// StatusLineBuffer, from which the driver draws the frame's (or a form's)
// status bar. A change record {first cell, count, buffer} keeps the range of
// cells changed since the line was last sent.
//
// Help: a request "book!topic" (or a topic alone, in the default book) goes
// to the driver's help viewer (op 3084) with the book directory; the editor
// switch (control op 3085) puts the driver's help hook into the screen
// manager's help slot while the editor runs.
//
// One thread.
#pragma once

#include <cstdint>

#include "pi/piglobals.h"
#include "pi/pimsghook.h"

struct PiForm;

// ---- Message dialog -----------------------------------------------------------------------

// Dialog types (PiMessageDialog::type).
constexpr int32_t PI_MSG_NONE = 0;
constexpr int32_t PI_MSG_PLAIN = 1;
constexpr int32_t PI_MSG_ERROR = 2;
constexpr int32_t PI_MSG_INFORMATION = 3;
constexpr int32_t PI_MSG_WARNING = 4;
constexpr int32_t PI_MSG_QUESTION = 5;
constexpr int32_t PI_MSG_TYPE_T = 6;     // options beginning with "t"
constexpr int32_t PI_MSG_LIST = 9;       // options beginning with ")"
constexpr int32_t PI_MSG_SHOWN = 10;

// The request itself (MsgDisplayRequest) is the hook record of pi/pimsghook.h.

// The dialog type of a simple box from its options character, and of a full
// dialog from its options word.
int pi_msgdlg_simple_type(int options_char);
int pi_msgdlg_full_type(int options);

// Control op 1536: closes any previous dialog and leaves this one pending;
// 0, or -1 (nothing pending) out of memory.
int pi_msgdlg_open(void* request);
// Control op 1537: takes the dialog down (op 2561 when it was shown), pumps
// once (op 256 with 0) and clears the record. 0.
int pi_msgdlg_close();
// 1 while a dialog is pending or shown.
int pi_msgdlg_pending();
// Shows the pending dialog: rings a pending bell (op 3073), then op 2560 with
// the type and the record. The driver's answer.
int pi_msgdlg_show();
// Called by the sync pass: shows a dialog of type 1-9 when the input queue is
// empty; 1 when it showed one, else 0.
int pi_msgdlg_show_if_idle();

// ---- Status line ---------------------------------------------------------------------------

constexpr int PI_STATUS_CELLS = 256;

// Control op 1024: with flag 0 and a status line per form, refreshes the
// current form's change record and queues its status request; otherwise the
// frame's. 0, -1 when the refresh failed.
int pi_status_refresh(int flag);
// Refreshes a change record from the screen manager's status line and merges
// the changed range into it. 0; -1 (record cleared, buffer freed) on failure.
int pi_status_change_refresh(PiStatusChange* change);
// Merges a changed range into a change record.
void pi_status_change_merge(PiStatusChange* change, int first, int count);
// Clears a change record and frees its buffer.
void pi_status_change_clear(PiStatusChange* change);

// Copies the screen manager's status line into the buffer; answers the first
// changed cell with the count in *count, or -1 out of memory.
int xi_statline_refresh(StatusLineBuffer* buffer, int* count);
// The same from given cells (characters already translated) and attributes.
int pi_statline_store(StatusLineBuffer* buffer, const char* text, const int32_t* attributes, int cells,
                      int* count);
// Accessors for the driver.
int xi_statline_length(const StatusLineBuffer* buffer);
// Copies at most n characters; the count, -1 without text.
int xi_statline_get_text(const StatusLineBuffer* buffer, char* out, int n);
// Copies at most n attributes; the count.
int xi_statline_get_attributes(const StatusLineBuffer* buffer, int32_t* out, int n);
int xi_statline_run_count(const StatusLineBuffer* buffer);
// Fills the 12-byte run n (first, count, attribute); 0, -1 out of range.
int xi_statline_get_run(const StatusLineBuffer* buffer, PiStatusRun* out, int n);
// Frees the buffer; null does nothing.
void xi_statline_free(StatusLineBuffer* buffer);

// The request of control op 1026.
constexpr int PI_POSITION_TEXT_MAX = 256;
struct PiPositionRequest {
    void* object;  // a field, label or box object (ScreenObject header)
    char text[PI_POSITION_TEXT_MAX];  // out
    int32_t x1;
    int32_t x2;
    int32_t y1;
    int32_t y2;
};
// Control op 1026: the position text of the selected object. 0, -1 for an
// object of no known kind.
int pi_status_position_text(void* request);

// ---- Help ----------------------------------------------------------------------------------

// The help request itself is the exported sm_dynatext_help_hook
// (include/sm_pihelp.h), which the help slot calls with the topic.

// The record of driver op 3084; the texts belong to the sender.
struct PiHelpOpenRecord {
    const char* directory;  // null when none
    const char* book;
    const char* topic;
};

// The default book and the book directory (null when none; owned here).
void pi_help_set_book(const char* name);
void pi_help_set_book_dir(const char* path);
const char* pi_help_book();
const char* pi_help_book_dir();
// Control op 3085: switches the editor's help in (1) or out (0). 0.
int pi_help_editor_switch(int on);
