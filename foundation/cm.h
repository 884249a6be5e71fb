// Configuration management of library members: the runtime's side of a
// source-control tool.
//
// A library whose configuration-management string names an installed function
// of kind 26 (IK_CM_FUNCS) is under configuration management. The library layer
// (libmember.h) makes one CmObject per such library on demand and calls it when
// a member is checked out, checked in, cancelled or fetched; this module calls
// the installed function with an operation code and a CmArgs block, converts
// members between their binary form in the library and the text form handed to
// the tool (through the converters f2asc, m2asc, zel2bin, xif2asc and bin2hex,
// found on the search path), and shows the messages the function writes. The
// tool itself lies outside the runtime.
//
// Results: 0 success; any other value (the function's answer, or -1 for a
// conversion or library failure) failure, after the function's message was
// shown. The library layer turns 1 into its error CANCEL and negative values
// into BADCM.
//
// One thread. The message and title buffers of the queries are process-wide.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sm_install.h"

constexpr uint32_t CM_MAGIC = 0xFBE9C1BD;

// Operation codes passed to the function.
enum CmOperation : int {
    CM_OP_CHECK_IN = 1,        // member file: the text (or, "-b", binary) form of the member
    CM_OP_CHECK_OUT = 2,       // the function writes the member into the member file
    CM_OP_CANCEL = 3,
    CM_OP_GET = 4,             // the function writes the member into the member file
    CM_OP_STATUS = 6,          // answer in the work buffer: "first\tuser\tdate"
    CM_OP_QUERY_CHECK_IN = 7,
    CM_OP_QUERY_CHECK_OUT = 8,
    CM_OP_INFO = 9,            // with a caller's buffer
    CM_OP_HISTORY = 10,        // reports a message only
    CM_OP_USABLE = 11,
};

// The batch comment of the calls made outside a check-in batch while the
// runtime runs without display (I_NODISP set): no user is there to give one.
constexpr const char* CM_BATCH_MODE_COMMENT = "<batch>";

// Sizes of the buffers handed to the function.
constexpr size_t CM_MESSAGE_MAX = 256;   // message, title and the two check-in texts
constexpr size_t CM_STATUS_MAX = 100;    // work buffer of the status query
// Message-box option that shows a message of a successful call too (it is the
// box's information icon, and reaches the box with the other options).
constexpr int CM_SHOW_ON_SUCCESS = 0x40;

// The block passed to the function with every call. The function may write a
// message into message, a title into title and message-box options into
// *options; work, text1 and text2 are in/out buffers of the operations that
// have them (else null).
struct CmArgs {
    const char* batch_comment;   // the check-in batch's comment; outside a batch
                                 // CM_BATCH_MODE_COMMENT while display output is
                                 // off (I_NODISP), else null
    int batch_position;          // the member's position in the batch
    const char* arguments;       // the library's argument text, or null
    const char* library_path;
    const char* member;
    const char* member_file;     // a temporary file, or null
    char* work;
    char* text1;
    char* text2;
    char* message;               // CM_MESSAGE_MAX bytes
    char* title;                 // CM_MESSAGE_MAX bytes
    int* options;
    int16_t query;               // 1 for the queries made before an operation
    int library_number;
};

// The function installed under IK_CM_FUNCS: (operation, CmArgs*) -> answer.
using CmFunction = int (*)(int operation, void* args);
// The middleware hook's request made before every call that is no query
// (CmArgs.query 0): the hook may store another function through function,
// which is then called in its place.
constexpr int CM_MIDDLEWARE_REPLACE = 112;
struct CmFunctionReplace {
    int library_number;          // CmArgs.library_number of the call
    CmFunction* function;        // the function about to be called
};

// One library's configuration management.
struct CmObject {
    uint32_t magic;              // CM_MAGIC while valid
    char* library_path;
    char* function_name;
    InstalledFunction entry;     // the installed function (its name is function_name)
    int function_data;           // the installed entry's flag bytes
    char* arguments;             // or null
    const char* batch_comment;   // not owned; null when no batch is open
    int batch_position;
};

// 1 when the function of that name is installed and calls itself usable
// (operation 11 answered other than 1; an answer of 1 shows its message), else 0.
int cm_available(const char* function_name, int library_number);
// A new object, or null when the function is not installed or memory runs out.
CmObject* cm_new(const char* library_path, const char* function_name, const char* arguments);
void cm_free(CmObject* cm);
// Keeps the batch comment (not copied) and the member's position in the batch.
void cm_set_batch(CmObject* cm, const char* comment, int position);

// The operations (0 success, else failure; see above).
int cm_check_out(CmObject* cm, int library_number, const char* member);
int cm_check_in(CmObject* cm, int library_number, const char* member);
int cm_cancel(CmObject* cm, int library_number, const char* member);
int cm_get(CmObject* cm, int library_number, const char* member);
// Operation 4 into a temporary file stored as the member; mode 3 also resets
// the member's reservation.
int cm_fetch(CmObject* cm, int library_number, const char* member, int mode);
// The member's state: 1 nobody holds it, 0 not managed, 2 or 3 held (user, at
// most 8 characters, and time filled from the answer), -1 failure.
int cm_status(CmObject* cm, int library_number, const char* member, char* user, int32_t* time);
// Operations 9 (into buffer, CM_MESSAGE_MAX bytes) and 10 on the object of an
// open library; -1 when it has none.
int cm_info(int library_number, const char* member, char* buffer);
int cm_history(int library_number, const char* member);

// Calls the function: fills CmArgs (query 0) and returns its answer.
int cm_call(CmObject* cm, int library_number, const char* member, int operation, const char* member_file,
            char* work, char* text1, char* text2, char* message, char* title, int* options);
// A query: CmArgs without member file, query 1, the process-wide message and
// title buffers; the message is shown (cm_message) and its result returned.
int cm_call_checked(CmObject* cm, int library_number, const char* member, int operation, char* work, char* text1,
                    char* text2);
// Shows message (with the last title) in a message box when it is not empty
// and the result is non-zero or options has CM_SHOW_ON_SUCCESS; returns 1 for
// a non-zero result, else 0. Without a message the result comes back unchanged.
int cm_message(int result, int options, const char* message);

// Converts an exported member file (object type) to the text handed to the
// tool, or a text file back to the member's binary form; the result replaces
// the file at path. 0, or -1 when a converter fails (its files are removed).
int cm_member_to_text(const char* member, const char* path, int object_type);
int cm_text_to_member(const char* member, const char* path, int object_type);
// Copies a text file line by line: a line that starts with tag, then (after
// optional blanks) key, then optional blanks and the line's end or a comment
// ("#", "//", "/*"), is written with replacement in place of key; tag and key
// compare without regard to case. 0, or -1 on a read or write error.
int cm_tag_line_copy(const char* input, const char* output, const char* tag, const char* key,
                     const char* replacement);

// Installs this module as the library layer's configuration management (done
// at start-up).
void cm_install();
