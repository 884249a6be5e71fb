// Opening and closing screens and windows: the open operations by name, image
// and library member, the push on the window stack, the completion of an open
// with entry processing, the close sequence and the pending open options.
#include "screens/scropen.h"

#include <cstring>
#include <string>

#include "foundation/alloc.h"
#include "foundation/errmsg.h"
#include "foundation/install.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/library.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "props/propapi.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/itemref.h"
#include "screens/memform.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/scrread.h"
#include "screens/viewport.h"
#include "screens/widgetnew.h"
#include "sm_install.h"
#include "sm_msgs.h"
#include "sm_screen.h"
#include "sm_window.h"

namespace {

// The limit counts characters without the terminating zero, so a buffer handed to scr_window_title
// must hold 256 bytes.
constexpr int kScropenTitleMax = 255;
constexpr int kAttrExitFunction = 7;
constexpr int kAttrEntryFunction = 37;
constexpr int kAttrZelModule = 40;
constexpr int kAttrDefaultButton = 13;
constexpr int kAttrCancelButton = 21;
// These bits describe a single stay on the stack. scr_stack_push strips them before it sets its
// own, so SCR_BASE_FORM has to be set after the push, as scr_open_as_form does.
constexpr uint32_t kStackStateFlags = SCR_BASE_FORM | SCR_LDB_PENDING | SCR_NO_ENTRY_EXIT;

// -1 means not read yet: scr_submenu_state then takes the value from option OP_SUBMENU. Closing a
// submenu window sets it to 1, and submenu_state_reset reads the option again.
int g_submenu_state = -1;
// While this is 1, scr_stack_push marks new records SCR_NO_ENTRY_EXIT, and scr_open_as_window
// covers the current screen without field exit, LDB store or exit functions.
int g_internal = 0;

ScrWindowHooks& hooks() { return scr_window_hooks(); }

// ---- Small helpers ---------------------------------------------------------------------

bool scropen_char_menu_active() { return hooks().char_menu_active != nullptr && hooks().char_menu_active(); }

void scropen_refresh_request() {
    if (hooks().refresh_request != nullptr) hooks().refresh_request();
}

void status_refresh() {
    if (hooks().status_refresh != nullptr) hooks().status_refresh();
}

// Answers 0 when no hook is set, which callers take as no objection. A null name is passed as an
// empty string, so the hook receives a valid pointer.
int scropen_change(int request, int mode, const char* name) {
    return tm_request_hook != nullptr ? tm_request_hook(request, mode, 0, 0, const_cast<char*>(name != nullptr ? name : ""))
                                      : 0;
}

void scropen_debugger(int detail, const void* data) {
    if (hooks().debugger != nullptr) hooks().debugger(DBG_EV_SCREEN, detail, data);
}

void report_event(int event, int value, void* data) {
    if (hooks().report_event != nullptr) hooks().report_event(event, value, data);
}

int scropen_control(int operation, int value, void* data) {
    ControlHook hook = xi_control_hook();
    return hook != nullptr ? hook(operation, value, data) : 0;
}

void submenu_state_reset() { g_submenu_state = opt_get(OP_SUBMENU); }

// The current screen when it still is the window with that id, else null.
ScreenRecord* current_if(uint32_t window_id) {
    // Hooks and user functions can close a screen and free its record, so callers remember the
    // window id and ask here before they touch the record again. The id also exposes a record that
    // was closed and pushed again, because each push gives it a new one.
    ScreenRecord* s = scr_current();
    return s != nullptr && s->window_id == window_id ? s : nullptr;
}

// The open window with that id, or null.
ScreenRecord* window_by_id(uint32_t window_id) {
    // The walk starts at the top of the stack and not at the current screen, so windows standing
    // above the current one are found too.
    for (ScreenRecord* s = scr_window_stack().top; s != nullptr; s = s->below) {
        if (s->window_id == window_id) return s;
    }
    return nullptr;
}

// ---- The name being opened ---------------------------------------------------------------

// Sets the name being opened to a copy of name and returns the previous one,
// which the caller gives back with opening_name_restore.
char* opening_name_swap(const char* name) {
    // The caller owns the returned string and must give it back or free it. Keeping the previous
    // name lets opens nest: an entry function that opens another screen does not lose the outer
    // name. A null name, or a failed copy, leaves no name set.
    WindowStack& ws = scr_window_stack();
    char* previous = ws.opening_name;
    ws.opening_name = name != nullptr ? mem_strndup(name, std::strlen(name) + 1) : nullptr;
    return previous;
}

void opening_name_restore(char* previous) {
    WindowStack& ws = scr_window_stack();
    sm_ffree(ws.opening_name);
    ws.opening_name = previous;
}

// ---- Pending options --------------------------------------------------------------------

WindowOpenOptions* scropen_pending() { return scr_window_stack().pending; }

// The options record is made zeroed on first use and then kept; clearing resets its contents only.
// The result is null when memory runs out, and the setters then drop the option.
WindowOpenOptions* pending_alloc() {
    WindowStack& ws = scr_window_stack();
    if (ws.pending == nullptr) ws.pending = static_cast<WindowOpenOptions*>(mem_zalloc(sizeof(WindowOpenOptions)));
    return ws.pending;
}

void pending_clear_all() {
    if (WindowOpenOptions* p = scropen_pending()) *p = WindowOpenOptions{};
}

// ---- Screen functions -----------------------------------------------------------------------

// Calls a screen function record with the screen's name and the mode: a C
// function as installed, anything else (a name no list holds) as a Zel procedure.
int call_screen_function(const InstalledFunction* record, const char* function_name, const char* screen, int mode) {
    // The cast must match the signature that installed screen functions have: name and mode in,
    // int out. A record marked IS_NOT_INSTALLED falls through to the Zel hook under its function
    // name. Without a function or a hook the result is 0.
    if (record != nullptr && record->state != IS_NOT_INSTALLED && record->function != nullptr) {
        return ufn_as<int (*)(const char*, int)>(record->function)(screen, mode);
    }
    if (function_name != nullptr && function_name[0] != '\0' && hooks().zel_screen_function != nullptr) {
        return hooks().zel_screen_function(function_name, screen, mode);
    }
    return 0;
}

void call_default_screen_function(const char* screen, int mode) {
    const InstalledFunction* record = inst_hook_get(IK_DEFAULT_SCREEN);
    if (record != nullptr) call_screen_function(record, record->name, screen, mode);
}

void call_screen_function_hook(int operation, const char* screen, int mode) {
    if (hooks().screen_function != nullptr) hooks().screen_function(operation, mode, screen);
}

// ---- Reading a screen file as an open screen ---------------------------------------------

struct ReadState {
    bool as_window = false;
    uint32_t window_id = 0;
};

// Opens the screen a file describes, once its template has been read. A line of 0 or more opens a
// window if a screen is current; otherwise the screen becomes the base form.
int read_open(ScrReadContext* c, const ScreenRecord* tmpl) {
    auto* state = static_cast<ReadState*>(c->ops->datum);
    ScreenRecord copy = *tmpl;
    // The open functions treat a template with a name as an existing record to push again.
    // Clearing the name in the copy makes them allocate a new record, which gets its name from the
    // opening name.
    copy.name = nullptr;
    int result;
    if (scr_current() != nullptr && c->line >= 0) {
        result = scr_open_as_window(&copy, c->line, c->column);
        state->as_window = result == 0;
    } else {
        // scr_open_as_form pushes at 0, 0, so a requested position would be lost. It travels as a
        // pending viewport instead, which scr_stack_push prefers to its own line and column.
        if (c->line >= 0 && c->column >= 0) scr_open_opts_set_viewport(c->line, c->column, 0, 0, 0, 0);
        result = scr_open_as_form(&copy);
    }
    if (result != 0) return result;
    c->screen = scr_current();
    // read_abandon finds the window again by this id, because the record pointer may no longer be
    // valid by then.
    state->window_id = c->screen->window_id;
    return 0;
}

int read_finish(ScrReadContext*) { return scr_open_finish(1); }

// Undoes a read that failed after the open. A window is closed and the result is -3 whatever the
// code was; a base form stays on the stack and the reported code is returned. With code -4, for
// example, a window gives -3 and a form gives -4.
int read_abandon(ScrReadContext* c, int code) {
    auto* state = static_cast<ReadState*>(c->ops->datum);
    bool closed = false;
    if (state->as_window && window_by_id(state->window_id) != nullptr) {
        sm_close_window();
        // A window that is only half read never stays open, also when its
        // exit processing refused the close.
        if (current_if(state->window_id) != nullptr) scr_free(nullptr);
        closed = true;
    }
    const int reported = scr_open_error(code);
    return closed ? -3 : reported;
}

// ---- Opening by name -----------------------------------------------------------------------

int scropen_open_by_name(const char* name, int line, int column, int type) {
    // Looks for the screen among the saved ones first and then as an object of the given type. The
    // application manager is told of every open that no saved screen answers, and its answer
    // decides only which name the record gets. The previous opening name is put back on success
    // and failure alike.
    char* previous = opening_name_swap(name);
    int result;
    if (name != nullptr && scr_saved_find(name, line)) {
        result = scr_saved_open(name, line, column);
    } else {
        int answered = 0;
        if (hooks().app_manager != nullptr) {
            ScrOpenArgs args{name, line, column};
            answered = hooks().app_manager(APP_OP_OPEN, 0, &args);
        }
        KvFile* file = name != nullptr ? kv_object_open(name, type, 0) : nullptr;
        if (file != nullptr) {
            // When the application manager answered 0, the name the file itself reports replaces
            // the requested one. This must happen before scr_file_read, since scr_stack_push
            // copies the opening name into the record.
            if (answered == 0) {
                char logical[KV_NAME_MAX];
                if (kv_file_name(file, 2, logical, sizeof logical) != nullptr && logical[0] != '\0') {
                    char* old = opening_name_swap(logical);
                    // The string freed here is the copy of the requested name made at the top. The
                    // caller's own name stays in previous until the restore at the end.
                    sm_ffree(old);
                }
            }
            result = scr_file_read(line, column, file);
        } else {
            result = scr_open_error(-2);
        }
    }
    opening_name_restore(previous);
    // An open that fails before the push has not used these options up. Clearing them keeps the
    // next, unrelated open from inheriting a sibling mark or a viewport.
    scr_open_opts_clear_sibling();
    scr_open_opts_clear_viewport();
    return result;
}

// Adds an offset that may still be unset (no viewport yet: 0).
int display_offset(const ScreenRecord* s, int16_t offset) {
    return s->view_first_line == VIEWPORT_UNSET ? 0 : offset;
}

// Counts the submenu windows from the current screen downward.
int submenus_below(ScreenRecord* s) {
    int n = 0;
    // Counting stops at the first window that is not a submenu, so submenus lying beneath an
    // ordinary window are not included.
    for (; s != nullptr && (s->flags & SCR_SUBMENU) != 0; s = s->below) ++n;
    return n;
}

// Re-enters the current field of the screen that became the top again; each
// step only when the previous ones did not refuse.
void field_reenter(ScreenRecord* s) {
    // The caller must have checked that current_element is not null. The order is tab card, grid,
    // group, grid row, field, from the outside inward. Each hook may open or close windows, so the
    // id is tested before the next one uses the element.
    ElementRecord* e = s->current_element;
    const uint32_t id = s->window_id;
    const bool grid = (e->field->widget_flags & WIDGET_GRID_COLUMN) != 0;
    ScrWindowHooks& h = hooks();
    int refused = h.tab_card_expose != nullptr ? h.tab_card_expose(e) : 0;
    if (refused == 0 && grid && h.grid_entry != nullptr && current_if(id)) refused = h.grid_entry(e, INP_WINDOW_ABOVE);
    if (refused == 0 && h.group_entry != nullptr && current_if(id)) refused = h.group_entry(INP_WINDOW_ABOVE);
    if (refused == 0 && grid && h.grid_row_entry != nullptr && current_if(id)) {
        refused = h.grid_row_entry(e, INP_WINDOW_ABOVE);
    }
    if (refused == 0 && h.field_entry != nullptr && current_if(id)) h.field_entry(INP_WINDOW_ABOVE);
}

// Frees what other modules hang on a screen, then the screen's records.
void screen_records_free(ScreenRecord* s) {
    // Releases only what hangs on the record; scr_free frees the record itself afterwards, because
    // it still needs the stack links.
    ScrWindowHooks& h = hooks();
    if (h.current_field_leave != nullptr) h.current_field_leave(s);
    for (int n = 1; n <= s->element_count; ++n) {
        ElementRecord* e = s->elements[n - 1];
        // A field with several elements occupies several slots of the table. Only the slot holding
        // its first element passes, so a field with three elements is released once and not three
        // times.
        if (e == nullptr || e != &e->field->elements[0]) continue;
        FieldRecord* field = e->field;
        if ((s->flags & SCR_ZOOM) == 0 && field->scroll != nullptr && h.scroll_array_destroy != nullptr) {
            h.scroll_array_destroy(field);
        }
        ext_occ_free_all(field);
        if (h.option_items_free != nullptr) h.option_items_free(field);
    }
    // The screen hook releases the control strings; without one they are
    // left to scr_record_free.
    if (s->control_strings != nullptr) {
        if (ScrScreenHook screen_hook = scr_screen_hook()) {
            screen_hook(SCREEN_HOOK_RELEASE, s);
            s->control_strings = nullptr;
        }
    }
    // These notices go out while the record still exists, so the receivers can look at it and drop
    // their references.
    report_event(RW_EV_SCREEN_FREED, 0, s);
    if (h.service != nullptr) h.service(SVC_OP_SCREEN_FREED, s);
    if (h.splitter != nullptr) h.splitter(SPL_OP_FREED, 0, s);
}

}  // namespace

ScrWindowHooks& scr_window_hooks() {
    // The static is built on the first call, so code running before main, such as the service
    // probe below, can reach the hooks whatever order the modules initialise in.
    static ScrWindowHooks h;
    return h;
}

namespace {

// Service definitions open as screens while the service hook is set; the
// object search asks through this probe.
const bool g_service_probe_set = [] {
    // The service hook is looked at each time the probe is asked, so one installed after start-up
    // counts as well.
    kv_object_hooks().service_installed = [] { return scr_window_hooks().service != nullptr; };
    return true;
}();

}  // namespace

int& scr_submenu_state() {
    if (g_submenu_state < 0) submenu_state_reset();
    return g_submenu_state;
}

// Returns the previous setting so that nested users can put it back instead of simply switching it
// off.
int scr_open_internal_set(int on) {
    const int previous = g_internal;
    g_internal = on != 0 ? 1 : 0;
    return previous;
}

int scr_open_internal() { return g_internal; }

ScreenRecord* scr_window_by_id(uint32_t window_id) { return window_by_id(window_id); }

const char* scr_opening_name() { return scr_window_stack().opening_name; }

// ---- Errors ----------------------------------------------------------------------------------

int scr_open_error(int code) {
    // Shows the message for a failed open and returns the code to hand on. Codes without a message
    // of their own, such as -3, -5 and -6, report SM_MALLOC. The name being opened is appended in
    // brackets, so this must run before the opening name is restored.
    int message;
    switch (code) {
        case -1: message = SM_FRMDATA; break;
        case -2: message = SM_NOFORM; break;
        case -4: message = SM_FRMERR; break;
        case -7: message = SM_FILVER; break;
        default: message = SM_MALLOC; break;
    }
    std::string text = sm_msg_get(message);
    if (const char* name = scr_opening_name()) {
        text += " (";
        text += name;
        text += ")";
    }
    sm_fqui_msg(message, text.c_str());
    // -6 is reported to callers as -5; the other codes come back unchanged.
    return code == -6 ? -5 : code;
}

// ---- Opening ---------------------------------------------------------------------------------

int scr_file_read(int line, int column, KvFile* file) {
    if (file == nullptr) return -1;
    // The parser reaches this state through ops.datum. It lives on the stack, so the pointer is
    // good only while scr_file_parse runs.
    ReadState state;
    ScrOpenOps ops;
    ops.open = read_open;
    ops.finish = read_finish;
    ops.abandon = read_abandon;
    ops.datum = &state;
    const int result = scr_file_parse(file, line, column, &ops, scr_opening_name(), nullptr);
    // All pending options end with the open they were set for, whether the parse succeeded or not.
    pending_clear_all();
    return result;
}

int scr_l_window_read(KvFile* file, int line, int column, const char* name) {
    char* previous = opening_name_swap(name);
    const int result = scr_file_read(line, column, file);
    opening_name_restore(previous);
    return result;
}

int scr_service_open(const char* name, int form) {
    return form != 0 ? scropen_open_by_name(name, -1, -1, OBJ_SERVICE) : scropen_open_by_name(name, 0, 0, OBJ_SERVICE);
}

// Puts a record on top of the stack and makes it current. With reuse 0 the record is new and takes
// its name from the opening name and its settings from the template; otherwise record and template
// are the same kept record, whose name, module and user data stay. The only failure, -1, comes
// before any link is changed, so the caller can still free a new record.
int scr_stack_push(ScreenRecord* tmpl, ScreenRecord* record, int line, int column, int reuse) {
    WindowStack& ws = scr_window_stack();
    ScrWindowHooks& h = hooks();
    if (reuse == 0) {
        char* name = nullptr;
        if (ws.opening_name != nullptr) {
            name = mem_strndup(ws.opening_name, std::strlen(ws.opening_name) + 1);
            if (name == nullptr) return -1;
        }
        sm_ffree(record->name);
        record->name = name;
        record->border_style = tmpl->border_style;
        record->border_flags = tmpl->border_flags;
        record->background = tmpl->background;
        record->flags = tmpl->flags;
        record->named_field_count = scr_unknown_record_hook() != nullptr ? -1 : 0;
        ++scr_names_generation;
        record->control_strings = nullptr;
        record->reserved_1 = 0;
        record->zel_module = nullptr;
        record->user_data = nullptr;
        record->layout_mode = tmpl->layout_mode;
    }
    record->lines = tmpl->lines;
    record->columns = tmpl->columns;
    // Until the viewport hook has run the window has no place on the display; display_offset
    // counts such an offset as 0.
    record->view_first_line = record->view_first_column = VIEWPORT_UNSET;
    record->view_last_line = record->view_last_column = VIEWPORT_UNSET;
    record->line_offset = record->column_offset = VIEWPORT_UNSET;
    record->default_button_field = record->cancel_button_field = 0;
    record->default_button_occurrence = record->cancel_button_occurrence = 0;
    record->cursor_line = record->cursor_column = 0;
    record->reserved_pointer = nullptr;
    record->reserved_4 = 0;

    // The marks of a previous time on the stack do not carry over.
    record->flags &= ~kStackStateFlags;
    // SCR_OPENING stays set until scr_open_finish clears it. SCR_LDB_PENDING asks for the LDB
    // values to be fetched there, which an internal open does not get.
    record->flags |= SCR_OPENING | (g_internal != 0 ? SCR_NO_ENTRY_EXIT : SCR_LDB_PENDING);

    // The id is new on every push, also for a reused record, so an id remembered from an earlier
    // stay no longer matches.
    record->window_id = ++ws.window_counter;
    record->window_group = h.window_group != nullptr ? h.window_group() : -1;
    // The new window goes above the top of the stack, which need not be the screen that was
    // current. The old current one is remembered separately for the emphasis change.
    ScreenRecord* old_current = ws.current;
    ScreenRecord* below = ws.top;
    record->below = below;
    record->above = nullptr;
    if (below != nullptr) {
        below->above = record;
    } else {
        ws.base = record;
        // On an empty stack the open menu bar window stands directly beneath the new base, so its
        // upward link must follow.
        if (ws.menu_bar_window != nullptr) ws.menu_bar_window->above = record;
    }
    ws.top = record;
    record->reserved_2 = record->group_exit_pending = record->reserved_3 = 0;
    record->current_grid = nullptr;
    record->current_tab_card = nullptr;
    record->grid_row = 0;
    record->current_element = nullptr;
    record->current_group = 0;
    ws.current = record;

    WindowOpenOptions* p = scropen_pending();
    if (p != nullptr && p->sibling != 0) {
        // The option is cleared before it is acted on, so it applies to this one window.
        p->sibling = 0;
        sm_sibling(1);
    }
    if (p != nullptr && p->viewport_pending != 0) {
        p->viewport_pending = 0;
        if (h.viewport != nullptr) {
            h.viewport(p->viewport[0], p->viewport[1], p->viewport[2], p->viewport[3], p->viewport[4], p->viewport[5]);
        }
    } else {
        int display_lines = 0;
        int display_columns = 0;
        // A dialog asked for at 0, 0 is centred. With 24 display lines and 10 dialog lines the
        // line becomes (24 - 10) / 2 = 7; with 80 and 41 columns the column becomes 19. A dialog
        // as large as the display or larger stays at 0, and so does one whose display size is not
        // known.
        if ((record->flags & SCR_DIALOG) != 0 && line == 0 && column == 0 && h.display_size != nullptr &&
            h.display_size(&display_lines, &display_columns)) {
            if (record->lines < display_lines) line = (display_lines - record->lines) / 2;
            if (record->columns < display_columns) column = (display_columns - record->columns) / 2;
        }
        if (h.viewport != nullptr) h.viewport(line, column, record->lines, record->columns, 0, 0);
    }

    if (h.emphasis_move != nullptr) h.emphasis_move(record, old_current);
    scropen_refresh_request();
    // Cleared a second time because the sibling, viewport and emphasis calls above run with this
    // record already current and could have given it a current field.
    record->current_element = nullptr;
    record->current_group = 0;
    // A newly opened screen starts with no open submenus. While a character-mode menu is active
    // the count belongs to that menu and is kept.
    if (!scropen_char_menu_active()) {
        ws.submenu_count = 0;
        submenu_state_reset();
    }
    return 0;
}

// Closes the whole stack and makes the screen its base. Failures return -5, where
// scr_open_as_window returns -3.
int scr_open_as_form(ScreenRecord* tmpl) {
    WindowStack& ws = scr_window_stack();
    while (ws.top != nullptr) {
        // A stack whose closing is refused stays as it is, and no form opens.
        if (scr_close_top(1) != 0 && ws.top != nullptr) return -5;
    }
    submenu_state_reset();
    // A template that has a name is itself a kept record and is pushed as it is. It still belongs
    // to the caller if the push fails, so only a record made here is freed.
    const bool reuse = tmpl->name != nullptr;
    ScreenRecord* record = reuse ? tmpl : scr_record_new(tmpl->lines, tmpl->columns);
    if (record == nullptr) return -5;
    if (scr_stack_push(tmpl, record, 0, 0, reuse ? 1 : 0) != 0) {
        if (!reuse) scr_record_free(record);
        return -5;
    }
    record->flags |= SCR_BASE_FORM;
    if (!reuse) {
        if (hooks().window_repaint_mark != nullptr) hooks().window_repaint_mark(record);
    } else {
        record->flags |= SCR_REDRAW;
    }
    return 0;
}

// Opens a window over the current screen. That screen is left first, by field exit, LDB store and,
// with EXPHIDE set to 1, its exit functions; the new record is pushed only after that.
int scr_open_as_window(ScreenRecord* tmpl, int line, int column) {
    ScrWindowHooks& h = hooks();
    ScreenRecord* current = scr_current();
    if (current != nullptr && (current->flags & SCR_ACTIVE_ZOOM) != 0) {
        if (g_internal != 0) {
            if (h.zoom_resume != nullptr) h.zoom_resume();
        } else if (h.zoom_end != nullptr) {
            h.zoom_end();
        }
    }
    // Ending or resuming the zoom can change the stack, so the pointer read before it must not be
    // used.
    current = scr_current();
    if (g_internal == 0 && current != nullptr) {
        // The exit processing below can run user code that opens windows of its own. Those would
        // use up the sibling and viewport options meant for this window, so the options are set
        // aside and restored before the push.
        WindowOpenOptions* saved = scr_open_opts_save();
        scr_open_opts_clear_viewport();
        scr_open_opts_clear_sibling();
        if (h.field_exit_to != nullptr) h.field_exit_to(INP_WINDOW_ABOVE);
        current = scr_current();
        if (current != nullptr) {
            // No store takes place while the window beneath still has SCR_LDB_PENDING, that is,
            // while it waits for its values or runs its entry or exit processing.
            if (!(current->below != nullptr && (current->below->flags & SCR_LDB_PENDING) != 0) &&
                h.ldb_store != nullptr) {
                h.ldb_store();
            }
            scropen_change(TM_REQ_SCREEN, SCR_EXIT_COVERED, current->name);
            if (opt_get(EXPHIDE_OPTION) == 1) scr_run_entry_exit(SCR_EXIT_COVERED);
        }
        scr_open_opts_restore(saved);
    }
    const bool reuse = tmpl->name != nullptr;
    ScreenRecord* record = reuse ? tmpl : scr_record_new(tmpl->lines, tmpl->columns);
    if (record == nullptr) return -3;
    if (scr_stack_push(tmpl, record, line, column, reuse ? 1 : 0) != 0) {
        if (!reuse) scr_record_free(record);
        return -3;
    }
    if (!reuse) {
        if (h.window_repaint_mark != nullptr) h.window_repaint_mark(record);
    } else {
        record->flags |= SCR_REDRAW;
    }
    return 0;
}

// Completes an open once the record has been filled: it settles the buttons, runs entry
// processing, fetches LDB values, places the cursor and clears the opening marks. A screen closed
// by its own entry processing is not an error and gives 0; -1 means no screen is current.
int scr_open_finish(int ldb_flag) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return -1;
    ScrWindowHooks& h = hooks();
    // Only a property request made by this opening can fail it: an error
    // left by an earlier, unrelated request is dropped here.
    if (h.splitter != nullptr) pr_last_error_set(0);
    scropen_control(XI_FORM_OPENED, 0, s);

    // Default and cancel buttons: kept when they name a push button.
    for (const int code : {kAttrDefaultButton, kAttrCancelButton}) {
        // Bytes 2 to 5 hold two big-endian 16-bit numbers, the field and the occurrence: 0, 12, 0,
        // 1 is field 12, occurrence 1. They are read only when the first byte is at least 6;
        // otherwise both numbers stay 0.
        const uint8_t* item = edit_find(s->header.ext, code);
        int field_number = 0;
        int occurrence = 0;
        if (item != nullptr && item[0] >= 6) {
            field_number = item[2] << 8 | item[3];
            occurrence = item[4] << 8 | item[5];
        }
        FieldRecord* field = scr_field_of(s, field_number);
        if (field == nullptr || field->widget_type != WT_PUSH_BUTTON) field_number = occurrence = 0;
        if (code == kAttrDefaultButton) {
            s->default_button_field = static_cast<uint32_t>(field_number);
            s->default_button_occurrence = occurrence;
        } else {
            s->cancel_button_field = static_cast<uint32_t>(field_number);
            s->cancel_button_occurrence = occurrence;
        }
    }

    if (h.splitter != nullptr) h.splitter(SPL_OP_OPENING, 0, s);
    report_event(RW_EV_SCREEN_OPENED, 1, s);
    const uint32_t id = s->window_id;
    if ((s->flags & SCR_NO_ENTRY_EXIT) == 0) {
        status_refresh();
        if (ScrScreenHook screen_hook = scr_screen_hook()) screen_hook(SCREEN_HOOK_ENTERED, s);
        // The mode is chosen before the flag is cleared, and the flag is cleared before the entry
        // functions run, so an open they make does not see it.
        const int mode = scr_open_opts_flag2() != 0 ? SCR_ENTRY_OPEN_FLAG2 : SCR_ENTRY_OPEN;
        scr_open_opts_clear_flag2();
        if (current_if(id) != nullptr) scr_run_entry_exit(mode);
        // Entry processing may have opened another window on top. This screen is then still
        // completed, though its LDB values are not fetched here. If it is gone altogether, nothing
        // is left to do.
        if (current_if(id) == nullptr) {
            s = window_by_id(id);
            if (s == nullptr) return 0;
        } else if ((s->flags & SCR_LDB_PENDING) != 0 && h.ldb_get != nullptr) {
            h.ldb_get(ldb_flag);
            // Looked up again because the fetch may have closed the screen, and the old pointer
            // would then be dangling.
            s = window_by_id(id);
            if (s == nullptr) return 0;
        }
    }

    if (h.cursor_update != nullptr) h.cursor_update(s);
    // The cursor goes to the home field only if entry processing chose no field and did not place
    // the cursor itself.
    if (current_if(id) != nullptr && s->current_element == nullptr && scr_viewport_cursor_unplaced(s)) {
        if (h.home != nullptr) h.home();
        s = window_by_id(id);
        if (s == nullptr) return 0;
        if (h.viewport_follow_cursor != nullptr) h.viewport_follow_cursor(s);
    }
    for (BoxObject* box = s->boxes; box != nullptr; box = box->next) scr_box_restyle(box);
    if (h.option_items_build != nullptr) {
        for (int n = 1; n <= s->element_count; ++n) {
            ElementRecord* e = s->elements[n - 1];
            if (e == nullptr || e != &e->field->elements[0]) continue;
            if (e->field->widget_type == WT_OPTION_MENU || e->field->widget_type == WT_COMBO_BOX) {
                h.option_items_build(e->field);
            }
        }
    }
    report_event(RW_EV_SCREEN_OPENED, 0, s);
    s->flags &= ~(SCR_LDB_PENDING | SCR_OPENING);
    // With split windows in use, a property request left failed by the
    // opening is the open's result (the word is read and reset); otherwise
    // the splitter decides.
    if (h.splitter != nullptr) {
        const int pending = pr_last_error();
        if (pending != 0) {
            pr_last_error_set(0);
            return pending;
        }
        return h.splitter(SPL_OP_OPENING, 1, s);
    }
    return 0;
}

// Runs the entry or exit processing of the current screen. Installed functions can do anything to
// the stack, so afterwards the screen is used only after a lookup by its id.
void scr_run_entry_exit(int mode) {
    ScreenRecord* s = scr_current();
    if (s == nullptr) return;
    const bool entry = (mode & SCR_MODE_ENTRY) != 0;
    // SCR_ENTERED makes entry and exit alternate: a second entry, or an exit of a screen never
    // entered, does nothing. A screen already left because it was covered is therefore not left
    // again on close unless it has been re-entered.
    if (entry == ((s->flags & SCR_ENTERED) != 0)) return;
    ScrWindowHooks& h = hooks();
    const uint32_t id = s->window_id;
    const uint32_t before = s->flags;
    // Set for the time the functions run, so that a window they open and close does not store LDB
    // values: scr_close_top_window finds this mark on the window beneath and skips the store. The
    // former state comes back at the end.
    s->flags |= SCR_LDB_PENDING;
    const bool plain = (s->flags & SCR_NO_ENTRY_EXIT) != 0;
    // Copied because the functions may free the screen and its name, while later calls still need
    // the name.
    const std::string name = s->name != nullptr ? s->name : "";
    int function_attribute;
    bool functions = true;
    if (!entry) {
        scropen_debugger(1, name.c_str());
        s->flags &= ~SCR_ENTERED;
        function_attribute = kAttrExitFunction;
    } else {
        if (h.input_state != nullptr && (h.input_state() & 0x1) != 0) s->flags |= SCR_OPENING;
        scropen_debugger(0, name.c_str());
        s->flags |= SCR_ENTERED;
        function_attribute = kAttrEntryFunction;
        // The module is loaded for an entry that opens the screen, not for a mode with
        // SCR_MODE_STAYS. A non-zero answer to TM_REQ_ZEL_VETO prevents the load.
        if ((mode & SCR_MODE_STAYS) == 0) {
            const uint8_t* module = edit_find(s->header.ext, kAttrZelModule);
            if (module != nullptr && h.zel_module != nullptr && scropen_change(TM_REQ_ZEL_VETO, 0, name.c_str()) == 0) {
                h.zel_module(s, module);
            }
            if (scr_current() == nullptr) return;
            // Loading the module may have put another screen in front. The remaining entry calls
            // are then skipped, but the flags are still restored below.
            if (current_if(id) == nullptr) functions = false;
        }
        if (functions) scropen_change(TM_REQ_SCREEN, mode, name.c_str());
    }
    if (functions) {
        // On entry the general hook and the default function run before the screen's own function;
        // on exit the order is reversed, so the general ones enclose the screen's own.
        if (entry && !plain) {
            call_screen_function_hook(0, name.c_str(), mode);
            call_default_screen_function(name.c_str(), mode);
        }
        s = window_by_id(id);
        char function[256] = "";
        // An exit function runs as long as the screen is open, but an entry function only while
        // the screen is also still current.
        if (s != nullptr && edit_text(s->header.ext, function_attribute, function, sizeof function) > 0 &&
            (!entry || current_if(id) != nullptr)) {
            call_screen_function(inst_list_search(IK_SCREEN_FUNCS, function), function, name.c_str(), mode);
        }
        if (!entry && !plain && current_if(id) != nullptr) {
            call_default_screen_function(name.c_str(), mode);
            call_screen_function_hook(1, name.c_str(), mode);
        }
    }
    s = window_by_id(id);
    if (s != nullptr) {
        // SCR_OPENING gets its old value back. SCR_LDB_PENDING is cleared if it was clear before,
        // but not set again if something cleared it meanwhile, since the values have then been
        // dealt with.
        s->flags = (s->flags & ~SCR_OPENING) | (before & SCR_OPENING);
        if ((before & SCR_LDB_PENDING) == 0) s->flags &= ~SCR_LDB_PENDING;
    }
}

bool scr_is_open(uint32_t window_id) {
    // The search goes from the current screen downward, so a window standing above the current one
    // counts as not open here.
    for (ScreenRecord* s = scr_current(); s != nullptr; s = s->below) {
        if (s->window_id == window_id) return true;
    }
    return false;
}

// Writes the title into the buffer and returns it. In edit mode the title is built from the screen
// name and its origin instead of the title attribute: a screen main from library forms that is
// read-only gives "main@forms (Read-Only)". Without a screen the title is empty.
char* scr_window_title(ScreenRecord* screen, char* buffer) {
    buffer[0] = '\0';
    if (screen == nullptr) return buffer;
    if ((screen->flags & SCR_EDIT_MODE) == 0) {
        edit_text(screen->header.ext, ATTR_CODE_TITLE, buffer, kScropenTitleMax + 1);
        return buffer;
    }
    std::string title = screen->name != nullptr ? screen->name : "";
    if (hooks().app_manager != nullptr) {
        // The library starts as -1, so an application manager that answers 0 without filling it in
        // adds no library part.
        ScrTitleQuery query{screen, -1, 0};
        const int answer = hooks().app_manager(APP_OP_WINDOW_TITLE, 0, &query);
        if (answer == 1) {
            title += "@[Repository]";
        } else if (answer == 0 && query.library != -1) {
            char library[KV_NAME_MAX] = "";
            if (KvLibrary* lib = kv_lib_find(query.library)) kv_lib_name(lib, LIB_NAME_FILE, library, sizeof library);
            title += "@";
            title += library;
        }
        if (query.read_only != 0) title += " (Read-Only)";
    }
    if (title.size() > static_cast<size_t>(kScropenTitleMax)) title.resize(kScropenTitleMax);
    std::memcpy(buffer, title.c_str(), title.size() + 1);
    return buffer;
}

void scr_position_at_cursor(int* line, int* column) {
    scropen_control(XI_CURSOR_SYNC, 0, nullptr);
    int l = 0;
    int c = 0;
    ScreenRecord* s = scr_current();
    if (s != nullptr) {
        if (hooks().cursor_update != nullptr) hooks().cursor_update(s);
        const ElementRecord* e = s->current_element;
        if (e != nullptr && (e->input & INPUT_MENU) != 0) {
            c = e->column;
            l = e->line + 1;
            if (scr_window_stack().submenu_count != 0) {
                l = e->line - 1;
                c = e->column + e->field->length;
            }
        } else {
            l = s->cursor_line + 1;
            c = s->cursor_column;
        }
        l += display_offset(s, s->line_offset);
        c += display_offset(s, s->column_offset);
    }
    *line = l < 0 ? 0 : l;
    *column = c < 0 ? 0 : c;
}

// ---- Pending open options -----------------------------------------------------------------------

extern "C" void sm_setsibling(void) {
    if (WindowOpenOptions* p = pending_alloc()) p->sibling = 1;
}

void scr_open_opts_clear_sibling() {
    if (WindowOpenOptions* p = scropen_pending()) p->sibling = 0;
}

void scr_open_opts_set_viewport(int line, int column, int lines, int columns, int a, int b) {
    WindowOpenOptions* p = pending_alloc();
    if (p == nullptr) return;
    p->viewport_pending = 1;
    const int values[6] = {line, column, lines, columns, a, b};
    // Each value is kept in one byte, so callers must pass 0 to 255; read_open tests for negative
    // positions first.
    for (int i = 0; i < 6; ++i) p->viewport[i] = static_cast<uint8_t>(values[i]);
}

void scr_open_opts_clear_viewport() {
    if (WindowOpenOptions* p = scropen_pending()) p->viewport_pending = 0;
}

void scr_open_opts_set_flag2() {
    if (WindowOpenOptions* p = pending_alloc()) p->flag2 = 1;
}

void scr_open_opts_clear_flag2() {
    if (WindowOpenOptions* p = scropen_pending()) p->flag2 = 0;
}

int scr_open_opts_flag2() {
    const WindowOpenOptions* p = scropen_pending();
    return p != nullptr && p->flag2 != 0 ? 1 : 0;
}

void scr_open_opts_set_no_finish() {
    if (WindowOpenOptions* p = pending_alloc()) p->no_finish = 1;
}

void scr_open_opts_clear_no_finish() {
    if (WindowOpenOptions* p = scropen_pending()) p->no_finish = 0;
}

WindowOpenOptions* scr_open_opts_save() {
    // The result is null both when there are no options and when the copy fails;
    // scr_open_opts_restore accepts that and changes nothing.
    const WindowOpenOptions* p = scropen_pending();
    if (p == nullptr) return nullptr;
    auto* copy = static_cast<WindowOpenOptions*>(sm_fmalloc(sizeof(WindowOpenOptions)));
    if (copy != nullptr) *copy = *p;
    return copy;
}

void scr_open_opts_restore(WindowOpenOptions* copy) {
    if (copy == nullptr) return;
    if (WindowOpenOptions* p = scropen_pending()) *p = *copy;
    // The copy is used up here and must not be restored a second time.
    sm_ffree(copy);
}

// ---- Exported opens ------------------------------------------------------------------------------

extern "C" int sm_r_window(const char* name, int line, int column) {
    // Line and column are display positions for a window; a negative line opens the screen as a
    // form, which closes the whole stack first.
    return scropen_open_by_name(name, line, column, OBJ_SCREEN);
}

extern "C" int sm_r_form(const char* name) { return sm_r_window(name, -1, -1); }

extern "C" int sm_r_at_cur(const char* name) {
    int line;
    int column;
    scr_position_at_cursor(&line, &column);
    return sm_r_window(name, line, column);
}

extern "C" int sm_d_window(const void* image, int line, int column) {
    // No opening name is set for an image, so the record takes the name of an open still under
    // way, or none.
    KvFile* file = kv_image_open(image);
    if (file == nullptr) return -1;
    return scr_file_read(line, column, file);
}

extern "C" int sm_d_form(const void* image) { return sm_d_window(image, -1, -1); }

extern "C" int sm_d_at_cur(const void* image) {
    int line;
    int column;
    scr_position_at_cursor(&line, &column);
    return sm_d_window(image, line, column);
}

// Finds a file by the library search and returns its path, or null. The file is opened only to
// learn its name and is closed at once. The string is static: the next call overwrites it, and the
// caller must not free it.
extern "C" char* sm_fi_path(const char* name) {
    static std::string path;
    if (name == nullptr) return nullptr;
    KvFile* file = kv_file_find_open(name, OBJ_ANY, 0);
    if (file == nullptr) return nullptr;
    char found[KV_NAME_MAX] = "";
    kv_file_name(file, 0, found, sizeof found);
    kv_file_close(file, 0);
    const char* expanded = sys_expand_base(found);
    path = expanded != nullptr ? expanded : found;
    const bool has_directory = std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr;
    // A bare name found unchanged lies in the current directory and is made absolute: main found
    // in /home/app gives /home/app/main. A name that already has a directory part is left as
    // found.
    if (path == name && !has_directory) {
        char* cwd = sys_getcwd_alloc();
        if (cwd != nullptr) {
            path = std::string(cwd) + "/" + name;
            sm_ffree(cwd);
        }
    }
    return path.data();
}

extern "C" FILE* sm_fi_open(const char* name) {
    const char* path = sm_fi_path(name);
    // A screen file is a plain file: a FIFO or a device at the path would
    // hold the open or never end.
    return path != nullptr ? sys_fopen_regular(path, SYS_FOPEN_RB) : nullptr;
}

// Removes the directory from a path in place when it is exactly the current directory, and returns
// 1 if it did. With /home/app current, /home/app/main becomes main, while /home/app/sub/main stays
// and gives 0.
int fname_strip_cwd(char* name) {
    if (name == nullptr) return 0;
    char* cwd = sys_getcwd_alloc();
    std::string directory;
    if (cwd == nullptr) {
        sm_fqui_msg(SM_GETCWD, nullptr);
    } else {
        directory = cwd;
        sm_ffree(cwd);
    }
    const char* slash = std::strrchr(name, '/');
    const char* backslash = std::strrchr(name, '\\');
    const char* last = slash > backslash ? slash : backslash;
    if (last == nullptr) return 0;
    const std::string without(name, static_cast<size_t>(last - name));
    // The form with its separator is compared too, because a root directory ends in one: for /main
    // the part before the slash is empty, and only "/" equals the current directory.
    const std::string with(name, static_cast<size_t>(last - name) + 1);
    if (without != directory && with != directory) return 0;
    // Source and target overlap in the same string, which memmove allows; the extra byte carries
    // the terminating zero.
    std::memmove(name, last + 1, std::strlen(last + 1) + 1);
    return 1;
}

// ---- Closing -------------------------------------------------------------------------------------

int exec_close_last_allowed() {
    // The base may be closed only if the option is 1 and the control hook does not object; a
    // non-zero answer from the hook keeps it open.
    if (opt_get(CLOSELAST_OPT) != 1) return 0;
    ControlHook hook = xi_control_hook();
    return hook == nullptr || hook(XI_CLOSE_LAST, 0, nullptr) == 0 ? 1 : 0;
}

extern "C" int sm_close_window(void) {
    // Submenus close first, so the loop starts at the window that owns them. If only the base is
    // left and may not be closed, the result is -1.
    sm_submenu_close();
    return scr_close_loop(exec_close_last_allowed(), 1);
}

// Closes the submenu windows on top and returns how many remain: 0 when all are gone, more when a
// close was refused or another kind of window is in front.
extern "C" int sm_submenu_close(void) {
    WindowStack& ws = scr_window_stack();
    while (ws.submenu_count != 0) {
        ScreenRecord* s = scr_current();
        if (s == nullptr || (s->flags & SCR_SUBMENU) == 0) return ws.submenu_count;
        if (scr_close_top_window(1) != 0) return ws.submenu_count;
    }
    submenu_state_reset();
    return 0;
}

extern "C" int sm_close_screen(void) {
    // Unlike sm_close_window, this closes the last screen too, without asking the option, and it
    // does not go on to further panes.
    sm_submenu_close();
    if (scr_current() == nullptr) return -1;
    return scr_close_top_window(1);
}

int scr_close_top(int all) { return scr_close_loop(all, all != 0 ? 0 : 1); }

int scr_close_loop(int base_allowed, int ordinary) {
    WindowStack& ws = scr_window_stack();
    int result = -1;
    while (ws.current != nullptr && (base_allowed != 0 || ws.current->below != nullptr)) {
        // Asked before the close, because the closing window is what tells whether another pane
        // follows. The loop goes on only while panes follow and each close succeeds.
        const int more = hooks().splitter != nullptr ? hooks().splitter(SPL_OP_NEXT_PANE, 0, nullptr) : 0;
        result = scr_close_top_window(ordinary);
        if (more == 0 || result != 0) break;
    }
    return result;
}

// Closes the current window and wakes the one beneath. Refusable steps come first, so -1 means
// this function has not freed the window; 0 means it is closed or its zoom has ended.
int scr_close_top_window(int ordinary) {
    WindowStack& ws = scr_window_stack();
    ScrWindowHooks& h = hooks();
    ScreenRecord* s = ws.current;
    if (s == nullptr) return -1;
    // A zoom screen is taken down by ending the zoom, which stands in for the whole close
    // sequence.
    if ((s->flags & SCR_ZOOM) != 0) {
        if (h.zoom_end != nullptr) h.zoom_end();
        return 0;
    }
    if ((s->flags & SCR_ACTIVE_ZOOM) != 0 && h.zoom_end != nullptr) h.zoom_end();
    if ((s->flags & SCR_SUBMENU) != 0) {
        g_submenu_state = 1;
        if (ws.submenu_count > 0) --ws.submenu_count;
    }
    const bool plain = (s->flags & SCR_NO_ENTRY_EXIT) != 0;
    const uint32_t id = s->window_id;
    if (!plain) {
        if (h.field_exit_to != nullptr && h.field_exit_to(INP_LEAVE_SCREEN) != 0) return -1;
        // Exit processing can close this screen or open another in front. The id is tested after
        // each step that can do so, since s may be dangling and closing would hit the wrong
        // window.
        if (current_if(id) == nullptr) return -1;
        if (h.tab_card_exit != nullptr && h.tab_card_exit(s) != 0) return -1;
        if (!(s->below != nullptr && (s->below->flags & SCR_LDB_PENDING) != 0) && h.ldb_store != nullptr) h.ldb_store();
        if (current_if(id) == nullptr) return -1;
        scr_run_entry_exit(ordinary != 0 ? SCR_EXIT_CLOSE : SCR_EXIT_CLOSE_ALL);
        if (current_if(id) == nullptr) return -1;
        scropen_change(TM_REQ_SCREEN, SCR_EXIT_CLOSE, s->name);
        if (current_if(id) == nullptr) return -1;
    }
    // Other modules must drop their references to the window before scr_free, because the record
    // may be gone after it.
    if (h.popup_target_forget != nullptr) h.popup_target_forget(s);
    if (h.emphasis_off != nullptr) h.emphasis_off(s);
    if (h.field_timers_clear != nullptr) h.field_timers_clear(id);
    scr_free(nullptr);
    status_refresh();
    ScreenRecord* next = ws.current;
    if (next == nullptr) return 0;
    if (h.zoom_relink != nullptr) h.zoom_relink();
    if (h.emphasis_on != nullptr) h.emphasis_on(next);
    status_refresh();
    // Only a screen with entry and exit processing wakes the one beneath, matching the open, where
    // an internal window did not make it leave its field.
    if (!plain) {
        const uint32_t next_id = next->window_id;
        scropen_change(TM_REQ_SCREEN, SCR_ENTRY_UNCOVERED, next->name);
        if ((next = current_if(next_id)) != nullptr) {
            // Marks the values of the uncovered screen as stale, so that its LDB data is fetched
            // below. The entry functions run first and can close the screen, hence the new lookups
            // after them.
            next->flags |= SCR_LDB_PENDING | SCR_FROM_FILE;
            if (opt_get(EXPHIDE_OPTION) == 1) scr_run_entry_exit(SCR_ENTRY_UNCOVERED);
        }
        if ((next = current_if(next_id)) != nullptr && (next->flags & SCR_LDB_PENDING) != 0 && h.ldb_get != nullptr) {
            h.ldb_get(0);
        }
        next = current_if(next_id);
        if (next != nullptr && !scropen_char_menu_active() && (next->flags & SCR_EDIT_MODE) == 0 &&
            next->current_element != nullptr) {
            field_reenter(next);
        }
    }
    scropen_refresh_request();
    next = ws.current;
    if (next != nullptr && (next->flags & SCR_SUBMENU) != 0 && ws.submenu_count == 0) {
        // The count may have been reset while a window lay over the submenus; it is rebuilt from
        // the stack once a submenu is current again.
        ws.submenu_count = submenus_below(next);
    }
    return 0;
}

// With null it takes the current screen off the stack without any exit processing and cannot be
// refused; read_abandon relies on that. With a record it frees one that is no longer on the stack.
void scr_free(ScreenRecord* record) {
    ScrWindowHooks& h = hooks();
    if (record != nullptr) {
        // A kept record released: off the stack, only freed.
        scropen_control(XI_FORM_CLOSED, 0, record);
        if (h.field_menus_remove != nullptr) h.field_menus_remove(record);
        screen_records_free(record);
        scropen_debugger(3, record);
        scr_record_free(record);
        return;
    }
    WindowStack& ws = scr_window_stack();
    ScreenRecord* s = ws.current;
    if (s == nullptr) return;
    if (xi_control_hook() == nullptr && h.screen_invalidate != nullptr) h.screen_invalidate(s);
    scropen_refresh_request();
    if (s->zel_module != nullptr && h.zel_module != nullptr) h.zel_module(s, nullptr);
    // A screen kept for later opening leaves the stack like any other, but its records and field
    // menus stay, so it can be pushed again as it is.
    const bool kept = scr_saved_keep(s) != 0;
    scropen_control(XI_FORM_CLOSED, kept ? 1 : 0, s);
    if (!kept && h.field_menus_remove != nullptr) h.field_menus_remove(s);
    const bool menu_removed = h.screen_menu_remove != nullptr && h.screen_menu_remove(s);
    if (!kept) screen_records_free(s);

    // The current screen need not be the top one, so both neighbours are joined and the top, base
    // and menu bar links are corrected separately.
    ScreenRecord* below = s->below;
    ScreenRecord* above = s->above;
    if (below != nullptr) below->above = above;
    if (above != nullptr) above->below = below;
    if (ws.top == s) ws.top = below;
    if (ws.base == s) {
        ws.base = above;
        if (above == nullptr && ws.menu_bar_window != nullptr) ws.menu_bar_window->above = nullptr;
    }
    // The screen beneath becomes current. If the base itself was removed from under other windows,
    // the top one takes over; on an empty stack the result is null.
    ws.current = below != nullptr ? below : ws.top;
    s->below = s->above = nullptr;
    if (!kept) {
        scropen_debugger(3, s);
        // Freed last, since the links and the debugger call above still read the record.
        scr_record_free(s);
    }
    // Menus are restored only after the unlinking, when the new current screen is in place.
    if (menu_removed && h.menu_restore != nullptr) h.menu_restore();
}
