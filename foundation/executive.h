// The application executive: the main loop, control strings and the form
// stack.
//
// An application is made of screens joined by control strings: one-line
// commands bound to keys, per screen and in one application-wide default list.
// sm_xtop opens the start screen as a form and runs exec_main_loop, which for
// each newly entered screen runs its entry control string (key AUTO), then
// reads a key with sm_input and runs the control string bound to it:
//
//   "!command"              an operating-system command (sm_shell, waiting)
//   "&name", "&(r,c)name"   a window; "&&name" a sibling window
//   "^(alts)func(args)"     a function call; the result picks an alternative
//                           ("1=&win1; 2=!cmd; form3") or, when none is
//                           chosen, a positive result becomes the next key
//   "name", "(r,c)name"     a screen opened as a form
//
// Keys with no control string of their own: CLAPP closes the application
// after a confirmation, EXIT and CLWIN close the current window (ix_exit).
//
// The form stack remembers the forms opened, so that exit returns to the
// previous one with its viewport and menu mode.
//
// Screen-file record of control strings (type 32; integers big-endian):
//
//   header count n; n keys of 16 bits; then n blocks in the same order, each
//   a length byte L followed by L - 1 bytes: the control string, NUL and,
//   when the block is longer, the label and its NUL.
//
// Start-up value SMINICTRL (the default list): items {control string, NUL,
// key high byte, key low byte}, ended by an empty string and a zero byte.
//
// One thread; the loop is re-entered through exec_screen_hook operations 2
// and 3, each nested loop with its own base level.
#pragma once

#include <cstdint>
#include <string>

struct ScreenRecord;

// Keys the executive treats specially.
constexpr int EXEC_KEY_END = 32766;  // ends the application's main loop

// A key binding; a list is an array ended by a binding with key 0. The text
// and label share one allocated block ("text", NUL, "label", NUL).
struct CtrlBinding {
    int key;
    char* text;
    char* label;  // null when there is none
};

// Longest control string (with its label) a binding takes.
constexpr size_t EXEC_CTRL_MAX = 254;
// Characters of a control string that count.
constexpr size_t EXEC_CTRL_TEXT_MAX = 255;

// ---- Bindings ----------------------------------------------------------------------------

const char* exec_ctrl_get_screen(const ScreenRecord* screen, int key);
int exec_ctrl_put_screen(ScreenRecord* screen, int key, const char* text);
// The current screen's binding of the key, else the default list's.
const char* exec_ctrl_lookup(int key);
// Loads the default list from a SMINICTRL value (null: empties it) and empties
// the form stack.
void exec_ctrl_defaults(const char* value);
// Frees a list.
void exec_ctrl_free(CtrlBinding* list);
// The highest key bound in the screen's list, or in the default list when
// screen is null; 0 when the list is empty.
int exec_ctrl_highest_key(const ScreenRecord* screen);

// ---- Running -------------------------------------------------------------------------------

// Runs one control string.
void exec_control_string(const char* text);
// The main loop: 0 when it ends, on ABORT or the end key 32766 (which
// ix_appclose makes pending). It goes on reading keys when no screen is open.
int exec_main_loop();
// The executive's hook into the screen code (installed by
// exec_screen_hook_install through the screen-file record hook; the screen
// writer saves a screen's own control strings back itself).
int exec_screen_hook(int operation, void* data);
void exec_screen_hook_install();

// Screen-hook operations.
enum ExecHookOp {
    EXEC_HOOK_READ = 0,      // ScrHookRecord*: read a type-32 record into the current screen
    EXEC_HOOK_ENTERED = 1,   // ScreenRecord*: fill its "ixo_name" field
    EXEC_HOOK_KEY = 2,       // int* key: run its control string in a nested loop
    EXEC_HOOK_RUN = 3,       // const char*: run a control string in a nested loop
    EXEC_HOOK_WINDOW = 4,    // const char*: open a window, then run its AUTO string
    EXEC_HOOK_FREE = 5,      // ScreenRecord*: free its list
    EXEC_HOOK_PENDING = 6,   // const char*: bind to XCTL in the default list
};

// ---- State the built-in commands share ----------------------------------------------

// The pending key (0 none): processed by the next loop pass instead of a key read.
int exec_pending_key();
void exec_pending_key_set(int key);
// The base level (-1 none): the loop ends when the screen level falls below it.
int exec_base_level();
// Whether the alternate form stack is selected.
bool exec_alternate_stack();
// The window's level on the stack (0 the base form), -1 for null.
int exec_screen_level(const ScreenRecord* screen);

// A form's window state as the presentation layer saves it (control
// operations 774 and 775): the form it belongs to, then words only the
// presentation layer reads; the first two of them -1 while nothing is saved.
struct ExecWindowState {
    ScreenRecord* screen = nullptr;
    intptr_t words[6] = {-1, -1, 0, 0, 0, 0};
    bool saved() const { return words[0] != -1 || words[1] != -1; }
};

// What the form stack keeps of a form besides its name: the six viewport
// values in the order of sm_viewport (known once the form has been seen on
// the window stack), the field to return to (-1 none) and the window state.
struct ExecFormState {
    int viewport[6] = {0, 0, 0, 0, 0, 0};
    bool viewport_known = false;
    int field = -1;
    ExecWindowState window;
};

// Copies the top entry's state into *record (an empty stack leaves it as it
// is), and back: restoring does nothing when the stack is empty or the
// record's field number is negative.
void exec_stack_save(ExecFormState* record);
void exec_stack_restore(const ExecFormState* record);

// Form stack entries, oldest first.
int exec_stack_size();
const char* exec_stack_name(int index);
int exec_stack_group(int index);
// Pops the top entry.
void exec_stack_pop();
// Pushes a form's name (or cuts the stack back to an entry of that name).
void exec_stack_push(const char* name);
// The name of the top entry, or null.
const char* exec_stack_top_name();
// Sets the menu-mode flag of the top entry.
void exec_stack_top_menu_mode(bool on);
// Pops every entry.
void exec_stack_clear();
