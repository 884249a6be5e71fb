// The statement executor: runs the statements of the current procedure of the
// current frame.
//
// A procedure is compiled on its first run into one code array: its if,
// else if, else, while, for, break and next statements become conditions and
// jumps between instructions, its braces disappear, and every other statement
// is one instruction that runs the statement's handler. Inside a loop an
// assignment or a condition that needs no calculator's context runs from its
// compiled expression made ready once per binding generation. A procedure
// whose blocks do not fit together (a body missing, braces not matched, else
// without if, break or next outside a loop) runs statement by statement
// through the statement loop, which reports the fault where it reaches it.
//
// For each statement it colon-expands the text when the statement has colon
// references (sql and dbms statements through the database hook's preparation,
// system and shell statements through the command expansion, which quotes
// inserted values as shell words), then calls the handler of the statement's
// type from a table of 76 handlers. Handlers read the text at the context's
// cursor and answer 0 or a message number.
//
// Control blocks in the statement loop: if, else, while and for keep a stack
// of open blocks in the frame (newest first). A block's body is one statement or a braced group; "{"
// raises the frame's block level and "}" lowers it, and after each statement
// that completes a body (the top block's level equals the frame's level again)
// block-end processing runs: a loop returns to its head (its while statement,
// the for loop adding its step first), an if chain ends unless an else or else
// if follows, and a block that ends may complete the body of the one below.
// The code array does the same with its jumps and shows the same reports.
//
// Errors end the procedure: its value becomes the integer -1 and one report
// shows the statement with its module, procedure and line (the error output
// until the message display exists); the call itself still succeeds. A
// status that ends the procedure (a database answer, query answered no, ...)
// closes the blocks without a report.
//
// One thread. Runs nest: a handler may call a procedure whose statements run
// in an executor of their own; each run keeps its own context.
#pragma once

#include <cstdint>

#include "zel/calcvalue.h"
#include "zel/zelrec.h"

struct ElementRecord;

struct ItemRefParse;

// ---- Messages -------------------------------------------------------------------

constexpr int ZEL_E_MEMORY = 32769;        // no memory
constexpr int ZEL_E_REFERENCE = 32776;     // bad loop variable, reference or value
constexpr int ZEL_E_ELSE = 32866;          // else without if
constexpr int ZEL_E_BLOCK = 32868;         // block not closed or statement missing
constexpr int ZEL_E_BREAK = 32869;         // break outside a loop
constexpr int ZEL_E_EMPTY = 32870;         // text expected
constexpr int ZEL_E_EXCESS = 32872;        // text left over
constexpr int ZEL_E_TOO_LONG = 32873;      // arguments or text too long, too many arguments
constexpr int ZEL_E_FOR = 32875;           // for without "=" or value
constexpr int ZEL_E_BRACES = 32877;        // unbalanced braces
constexpr int ZEL_E_NAME = 32878;          // bad procedure or variable name
constexpr int ZEL_E_MISMATCH = 32894;      // result kind does not fit the value
constexpr int ZEL_E_NEXT = 32898;          // next outside a loop
// The report formats, also the texts of their messages.
constexpr int ZEL_MSG_REPORT = 32880;      // "%s%NLine %d of %s:%N%s"
constexpr int ZEL_MSG_REPORT_NO_LINE = 32881;  // "%s%NIn %s"
constexpr int ZEL_MSG_REPORT_AT = 32882;   // "%s%NLine %d of %s:%N%s <<< %s"

// Deepest nesting of Zel calls: a call beyond it fails with a report rather
// than exhausting the stack.
constexpr int ZEL_CALL_DEPTH_MAX = 160;

// ---- Records -------------------------------------------------------------------

// One executor run, handed to every handler.
struct ZelExecContext {
    ZelFrame* frame;
    CalcValue* result;          // the caller's value: the procedure's result
    const char* text;           // the text handlers work on: the statement's own or its expanded copy
    const char* error_position; // where in text a handler found its error, or null
    int no_block_end;           // the handler opened or continued a block itself
    int stay;                   // the handler chose the next statement itself
    int expanded;               // text is a colon-expanded copy
    int db_expanded;            // the database hook took the expanded text
    const char* cursor;         // the handler's reading position in text
    int global;                 // the global statement is declaring
    int next_argument;          // the next of the frame's arguments for parms and deref
    int reported;               // a report was shown for the running statement
    ItemRefParse* return_target;  // owned: the reference set by retvar, or null
    ZelExecContext* outer;      // the run this one interrupted
};

// The field and occurrence of the running frame's call context.
inline int zel_context_field(const ZelExecContext* context) { return context->frame->context_field; }
inline int zel_context_occurrence(const ZelExecContext* context) { return context->frame->context_occurrence; }

// Block types.
constexpr int ZEL_BLOCK_FOR = 1;
constexpr int ZEL_BLOCK_WHILE = 2;
constexpr int ZEL_BLOCK_IF_TAKEN = 6;     // an if chain whose branch has been taken
constexpr int ZEL_BLOCK_ELSE = 7;         // the else branch was entered
constexpr int ZEL_BLOCK_IF_PENDING = 8;   // an if chain whose branch is not taken yet

// One open control block.
struct ZelBlock {
    ZelBlock* next;
    int type;                  // ZEL_BLOCK_...
    int level;                 // the frame's block level when the block was opened
    double step;               // the step of a for loop
    ItemRefParse* variable;    // owned: the variable of a for loop, null for other blocks
    ZelStatement* head;        // the statement the loop returns to (its while)
    // A for loop's variable when its name is a plain name that stood for a
    // Zel variable when the for statement ran (resolved once for bound_frame;
    // checked again when zel_binding_generation moves past bound_generation),
    // null when the name stood for no variable.
    ZelVariable* bound;
    const ZelFrame* bound_frame;
    uint64_t bound_generation;
    bool plain;                // the for loop's variable is a plain name (set with variable)
    // A for loop's variable that named a field of a window when the for
    // statement stored its first value: that element and occurrence, on the
    // window field_window. The steps count that item while its window is open
    // (a window opened in the body with a field of the same name does not
    // take over); null when the variable named no field.
    ElementRecord* field_element;
    int32_t field_occurrence;
    uint32_t field_window;
    // With bound_generation: zel_binding_shared_moves and bound_frame's
    // binding stamp then. While both stand the frame's names stand for what
    // they did, however many calls ran and returned since.
    uint64_t bound_shared_moves;
    uint64_t bound_stamp;
};

// A statement handler: 0 or a message number (-1: an error already dealt with).
using ZelStatementHandler = int (*)(ZelExecContext* context);

// ---- Running ---------------------------------------------------------------------

// Runs the current procedure of the current frame into value. Returns 0, or -1
// when the procedure's result kind does not fit the value (the value is then
// the integer 32894). A procedure that failed returns 0 with the value -1.
int zel_exec_statements(int reserved, CalcValue* value);
// The same for a frame just pushed for a call (its procedure set, its
// statement the first): a code array without loops, compiled by an earlier
// run, runs at once; any other procedure by zel_exec_statements.
int zel_exec_straight(CalcValue* value);

// The run of the current frame, or null when its statements are not running.
ZelExecContext* zel_exec_current();

// Ends the procedure with a status as its value (an integer), closing its
// blocks without a report.
void zel_exec_end(ZelExecContext* context, int status);

// Closes every open block of the current frame and clears its current
// statement, which ends the procedure.
void zel_blocks_close();

// Whether procedures run from their code arrays (the default) or statement by
// statement through the statement loop, which the differential tests take as
// the reference. Sets the choice and returns the previous one.
bool zel_exec_code_arrays(bool use);
// Whether procedures run from their code arrays now (see zel_exec_code_arrays).
bool zel_exec_code_arrays_used();
// How many times a loop's rounds have started on their variables' numbers
// held in registers, since the process started (the tests ask it to see
// which way a loop ran).
unsigned long zel_exec_register_rounds();
// How many times a loop's rounds were made from the ready runs of its body
// (taken apart, or their variables found again through those runs) rather
// than kept from an entry before or moved to a new frame's variables by
// their places, since the process started.
unsigned long zel_exec_register_rounds_made();

// Reads (0) or sets (non-zero) the run state and returns the previous value.
// Initially -1. While it is not negative no error reports are shown.
int zel_run_state(int state);

// ---- Reports --------------------------------------------------------------------------

// Shows the error report of msgno for the current frame's running statement;
// a text given splits the statement text at its first occurrence. The frame's
// blocks are closed and its statement cleared. Returns -1.
int zel_error_report(int msgno, const char* text);
// The same with a message text of the caller's in place of a message number's.
int zel_error_report_text(const char* message);
// The same for a handler's error, split at the context's error position.
int zel_exec_error(ZelExecContext* context, int msgno);
// Shows a report or another error text to the user. Until the message display
// exists the text goes to the error output (sm_err_print).
void zel_show_error(const char* text);
