// Opening and closing screens and windows.
//
// A screen is opened as a form (the base of a new window stack: every open
// screen is closed first) or as a window (pushed on top of the current screen).
// Opening a window from a file runs, in this order:
//   exit processing of the field and (with EXPHIDE_OPTION) the screen below;
//   push of the new ScreenRecord (scr_stack_push); the other records of the
//   file; end-of-screen processing; scr_open_finish: the presentation layer is
//   told (control hook operation 768), default and cancel buttons, entry
//   processing, values copied in from the local data blocks, cursor placement,
//   boxes restyled.
// Closing the top window runs:
//   current field's exit, tab-card exit, store into the local data blocks,
//   screen exit (own function, then the default screen function), change hook;
//   pop-up target and emphasis dropped; timers removed; records freed (control
//   hook operation 769); the screen below re-entered.
//
// Entry and exit modes, the word handed to screen functions: 0x80 entry (else
// exit), 0x100 the screen stays open (a window opens above or closes), 0x800
// with the pending option flag 2.
//
// The steps that belong to other modules (field exit and entry, zoom, local
// data blocks, menus, emphasis, viewports, the status line, the neighbouring
// subsystems' hooks) are reached through scr_window_hooks(); an empty entry
// skips its step, as an empty hook pointer does. Installed screen functions
// are called through the installed-function lists.
//
// Results of the open operations: 0, -1 bad data or read error, -2 not found,
// -3 failure after a window was opened (it is closed again), -4 format error,
// -5 out of memory, -6 wrong file variant, -7 wrong version.
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct KvFile;
struct ScreenRecord;
struct ElementRecord;
struct FieldRecord;
struct WindowOpenOptions;

// ---- Modes, codes and messages ---------------------------------------------------

constexpr int SCR_MODE_ENTRY = 0x80;
constexpr int SCR_MODE_STAYS = 0x100;
constexpr int SCR_MODE_FLAG2 = 0x800;
constexpr int SCR_ENTRY_OPEN = 128;          // entry on opening
constexpr int SCR_ENTRY_OPEN_FLAG2 = 2176;   // entry on opening with flag 2
constexpr int SCR_ENTRY_UNCOVERED = 384;     // entry again when the window above closed
constexpr int SCR_EXIT_COVERED = 272;        // exit when a window opens above
constexpr int SCR_EXIT_CLOSE = 16;           // exit on closing
constexpr int SCR_EXIT_CLOSE_ALL = 21;       // exit when the stack is closed for a new form

// Field exit and entry codes.
constexpr int INP_LEAVE_SCREEN = 5;
constexpr int INP_WINDOW_ABOVE = 261;

// Messages of opening.
constexpr int SM_FRMDATA = 32781;
constexpr int SM_NOFORM = 32782;
constexpr int SM_FRMERR = 32783;
constexpr int SM_FILVER = 32843;
constexpr int SM_GETCWD = 33033;

// Presentation control hook operations used here.
constexpr int XI_FORM_OPENED = 768;
constexpr int XI_FORM_CLOSED = 769;
constexpr int XI_CURSOR_SYNC = 787;
constexpr int XI_KEEP_UNSEEN = 788;
constexpr int XI_CLOSE_LAST = 4612;

// Events and operations of the neighbouring hooks used here.
// Requests of the transaction manager's request hook (screens/itemref.h).
constexpr int TM_REQ_SCREEN = 5;             // (mode, 0, 0, name) entry and exit notice
constexpr int TM_REQ_ZEL_VETO = 12;          // may the screen's Zel module run (non-zero vetoes)
constexpr int RW_EV_SCREEN_FREED = 11;
constexpr int RW_EV_SCREEN_OPENED = 13;
constexpr int SPL_OP_FREED = 2;
constexpr int SPL_OP_OPENING = 3;
constexpr int SPL_OP_NEXT_PANE = 11;
constexpr int SVC_OP_READ_RECORD = 12;      // service hook: a record of type 40 ({file, record header})
constexpr int SVC_OP_SCREEN_FREED = 13;
constexpr int SVC_OP_WRITE = 15;            // service hook: write the records of a screen with extension 28
constexpr int APP_OP_WINDOW_TITLE = 5;
constexpr int APP_OP_OPEN = 6;
constexpr int DBG_EV_SCREEN = 1;             // debugger: (1, 0 entry / 1 exit, name), (1, 3, screen) freed
constexpr int DBG_EV_START = -1;             // debugger: (-1, 0 or the manager's answer, start screen name)
constexpr int DBG_EV_CONTROL = 3;            // debugger: (3, 0, control string) before, (3, 1, null) after
constexpr int DBG_EV_KEY = 6;                // debugger: key events, with a DbgValueEvent
constexpr int DBG_EV_GRID = 12;              // debugger: grid steps, with a DbgValueEvent {grid, row}
constexpr int ADDON_EV_KEY = 19;             // add-on hook: a key's control string is about to run
constexpr int SCREEN_HOOK_ENTERED = 1;       // screen hook of the reader: the screen is being entered
constexpr int SCREEN_HOOK_RELEASE = 5;       // screen hook of the reader: release the control strings

// ---- Records handed to the hooks ---------------------------------------------------

// The data of a debugger event that carries a value beside its data
// (DBG_EV_KEY, DBG_EV_GRID); the installed debugger (IK_DEBUGGER) gets the two
// as its data and value arguments.
struct DbgValueEvent {
    const void* data;
    int value;
};

// The file and the screen a hook writes a screen's records for.
struct ScrFileScreen {
    KvFile* file;
    ScreenRecord* screen;
};

// The arguments of an open by name (application-manager operation 6).
struct ScrOpenArgs {
    const char* name;
    int line;
    int column;
};

// The question of application-manager operation 5: where a screen comes from.
struct ScrTitleQuery {
    ScreenRecord* screen;
    int library;       // out: library number, -1 none
    int read_only;     // out: non-zero when read-only
};

// ---- Steps of other modules --------------------------------------------------------

struct ScrWindowHooks {
    // The neighbouring subsystems' hook pointers.
    // Debugger hook: (DBG_EV_SCREEN, 0 entry / 1 exit, name) and (DBG_EV_SCREEN, 3, screen).
    void (*debugger)(int event, int detail, const void* data) = nullptr;
    // Report writer's event hook.
    int (*report_event)(int event, int value, void* data) = nullptr;
    // Splitter hook: SPL_OP_OPENING (0 before, 1 after, screen), SPL_OP_FREED
    // (screen), SPL_OP_NEXT_PANE (non-zero when a further pane is to close).
    int (*splitter)(int operation, int value, void* data) = nullptr;
    // Service hook: SVC_OP_READ_RECORD (ScrHookRecord*), SVC_OP_SCREEN_FREED
    // (the screen), SVC_OP_WRITE (ScrFileScreen*).
    int (*service)(int operation, void* data) = nullptr;
    // Application-manager hook: APP_OP_OPEN (ScrOpenArgs), APP_OP_WINDOW_TITLE (ScrTitleQuery).
    int (*app_manager)(int operation, int value, void* data) = nullptr;
    // Add-on event hook, which an add-on may install: (operation, object,
    // then the operation's values). The grid steps pass (ADDON_EV_GRID_...,
    // BoxObject* grid, ElementRecord* element, int row, int flags); the
    // executive (ADDON_EV_KEY, ScreenRecord* current screen, int key) before
    // it runs the control string bound to a key.
    int (*addon_event)(int operation, void* object, ...) = nullptr;
    // Screen-function hook: operation 0 before the default entry function, 1
    // after the default exit function.
    int (*screen_function)(int operation, int mode, const char* name) = nullptr;
    // A screen function whose name no installed list holds (run as a Zel
    // procedure with the screen's name and the mode).
    int (*zel_screen_function)(const char* function, const char* screen_name, int mode) = nullptr;
    // Compiles and runs the screen's Zel module from its attribute item (code
    // 40, the whole item), or releases the module (null item).
    void (*zel_module)(ScreenRecord* screen, const uint8_t* item) = nullptr;

    // Form interaction.
    int (*zoom_resume)() = nullptr;
    void (*zoom_end)() = nullptr;
    void (*zoom_relink)() = nullptr;          // upper neighbours of the zoom windows
    int (*field_exit_to)(int mode) = nullptr; // non-zero: a step refused
    int (*tab_card_exit)(ScreenRecord* screen) = nullptr;    // non-zero refuses
    int (*tab_card_expose)(ElementRecord* element) = nullptr;
    int (*grid_entry)(ElementRecord* element, int reason) = nullptr;
    int (*grid_row_entry)(ElementRecord* element, int reason) = nullptr;
    int (*group_entry)(int reason) = nullptr;    // the current field's group; non-zero refuses
    int (*field_entry)(int reason) = nullptr;
    int (*input_state)() = nullptr;           // the input-state flags (bit 0x1)
    bool (*char_menu_active)() = nullptr;     // a character-mode menu is active
    // The character-menu hook's screen image of a name (operation 2).
    const void* (*char_menu_image)(const char* name) = nullptr;
    int (*window_group)() = nullptr;          // the executive's current window group (-1 none)
    void (*flush)() = nullptr;                // sm_flush
    void (*emphasis_move)(ScreenRecord* to, ScreenRecord* from) = nullptr;
    void (*emphasis_on)(ScreenRecord* screen) = nullptr;
    void (*emphasis_off)(ScreenRecord* screen) = nullptr;
    void (*window_repaint_mark)(ScreenRecord* screen) = nullptr;
    void (*screen_invalidate)(ScreenRecord* screen) = nullptr;
    void (*refresh_request)() = nullptr;
    void (*cursor_update)(ScreenRecord* screen) = nullptr;
    int (*home)() = nullptr;
    void (*popup_target_forget)(ScreenRecord* screen) = nullptr;
    void (*field_timers_clear)(uint32_t window_id) = nullptr;
    void (*current_field_leave)(ScreenRecord* screen) = nullptr;
    void (*scroll_array_destroy)(FieldRecord* field) = nullptr;
    void (*option_items_build)(FieldRecord* field) = nullptr;
    void (*option_items_free)(FieldRecord* field) = nullptr;
    void (*field_menus_remove)(ScreenRecord* screen) = nullptr;
    bool (*screen_menu_remove)(ScreenRecord* screen) = nullptr;  // true when one was removed
    void (*menu_restore)() = nullptr;

    // Screens.
    // Sets the current screen's viewport as sm_viewport does.
    void (*viewport)(int line, int column, int lines, int columns, int first_line, int first_column) = nullptr;
    void (*viewport_follow_cursor)(ScreenRecord* screen) = nullptr;
    // The display size (lines and columns); false when unknown.
    bool (*display_size)(int* lines, int* columns) = nullptr;
    void (*status_refresh)() = nullptr;
    // Local data blocks: store the current screen's values; copy them in.
    void (*ldb_store)() = nullptr;
    void (*ldb_get)(int flag) = nullptr;
};
ScrWindowHooks& scr_window_hooks();

// ---- Opening ---------------------------------------------------------------------

// Reports an open error through the quiet-message path as "text (name)" with
// the name being opened: -1 SM_FRMDATA, -2 SM_NOFORM, -4 SM_FRMERR, -7
// SM_FILVER, anything else SM_MALLOC. Returns the code, -6 becoming -5.
int scr_open_error(int code);

// Reads a screen from an open file and opens it: a window at (line, column)
// when a screen is current and line >= 0, else a form. The file is always
// closed; the pending open options are cleared.
int scr_file_read(int line, int column, KvFile* file);
// scr_file_read of an open library member with the name being opened set to
// name for the call.
int scr_l_window_read(KvFile* file, int line, int column, const char* name);
// Opens a screen of object type 18 by name: a form when form is non-zero, else
// a window at (0, 0).
int scr_service_open(const char* name, int form);

// The name of the screen being opened, or null.
const char* scr_opening_name();

// Closes every open screen and pushes the template's record (a kept record
// when it has a name) or a new one as the base form. 0, or -5.
int scr_open_as_form(ScreenRecord* tmpl);
// Pushes the template's record (kept when it has a name) or a new one as a
// window at (line, column), after the exit processing of the screen below. 0,
// or -3.
int scr_open_as_window(ScreenRecord* tmpl, int line, int column);
// Pushes a record on the window stack and makes it current. reuse 0: the
// record is new and takes its settings from the template. 0, or -1 when the
// name cannot be copied.
int scr_stack_push(ScreenRecord* tmpl, ScreenRecord* record, int line, int column, int reuse);
// Completes opening the current screen (ldb_flag: values are copied in from
// the local data blocks). 0 or the splitter's answer.
int scr_open_finish(int ldb_flag);
// Runs the current screen's entry (mode with 0x80) or exit processing.
void scr_run_entry_exit(int mode);
// True when the window with that id is on the stack (from the current screen down).
bool scr_is_open(uint32_t window_id);
// The title shown for a window (at most 255 characters) into buffer (256
// bytes); returns buffer.
char* scr_window_title(ScreenRecord* screen, char* buffer);
// The display position below the current field where a window opens "at the
// cursor".
void scr_position_at_cursor(int* line, int* column);

// Opens without entry and exit processing while on (the report writer, the
// database interface and the runtime's own box screens switch it on around
// their opens). Returns the previous value.
int scr_open_internal_set(int on);
int scr_open_internal();
// The open window with that id, or null.
ScreenRecord* scr_window_by_id(uint32_t window_id);

// The submenu state word (reset to option OP_SUBMENU).
int& scr_submenu_state();

// ---- Pending open options ---------------------------------------------------------

void scr_open_opts_clear_sibling();
void scr_open_opts_set_viewport(int line, int column, int lines, int columns, int a, int b);
void scr_open_opts_clear_viewport();
void scr_open_opts_set_flag2();
void scr_open_opts_clear_flag2();
int scr_open_opts_flag2();
void scr_open_opts_set_no_finish();
void scr_open_opts_clear_no_finish();
// An allocated copy of the pending options (null without options or memory);
// scr_open_opts_restore copies it back and frees it.
WindowOpenOptions* scr_open_opts_save();
void scr_open_opts_restore(WindowOpenOptions* copy);

// ---- Closing ---------------------------------------------------------------------

// Closes the windows on top: with all non-zero the base form may go too and
// the exit mode is 21. -1 when nothing could be closed.
int scr_close_top(int all);
int scr_close_loop(int base_allowed, int ordinary);
// Closes the top window (exit mode 16 when ordinary, else 21); 0, or -1 when
// an exit refused.
int scr_close_top_window(int ordinary);
// With null: frees the current screen and unlinks it (the record is kept when
// a saved-screen entry of its name exists). With a record off the stack (a
// kept record released): frees it.
void scr_free(ScreenRecord* record);
// 1 when the base form may be closed like a window: option CLOSELAST_OPT is 1
// and the presentation layer does not object (operation 4612).
int exec_close_last_allowed();

// ---- File names -------------------------------------------------------------------

// Replaces a name whose directory part is the current directory by the bare
// name, in place: 1 when it did, 0 when not, -1 when memory runs out.
int fname_strip_cwd(char* name);
