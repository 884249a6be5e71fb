// The screen-manager start-up and shut-down, sm_leave and sm_return, and the
// reporting of fatal start-up errors; see startup.h. The libraries above the
// screen manager join the start-up and shut-down through the steps of
// starthooks.h; the program's own sequence (rt_main, rt_init) is in
// app/startup.cpp.
#include "foundation/startup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/cm.h"
#include "foundation/executive.h"
#include "foundation/funclist.h"
#include "foundation/keyfile.h"
#include "foundation/kvfile.h"
#include "foundation/lib6.h"
#include "foundation/lib8.h"
#include "foundation/libscreen.h"
#include "foundation/msgtable.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
#include "foundation/oshooks.h"
#include "foundation/setup.h"
#include "foundation/slib.h"
#include "foundation/starthooks.h"
#include "foundation/statusbar.h"
#include "foundation/video.h"
#include "foundation/xcommands.h"
#include "interaction/dispflush.h"
#include "interaction/editmask.h"
#include "interaction/grid.h"
#include "interaction/inputloop.h"
#include "interaction/keysource.h"
#include "interaction/menudrv.h"
#include "interaction/refresh.h"
#include "interaction/scrollstore.h"
#include "pi/pihooks.h"
#include "platform/tty_protocol.h"
#include "props/corevocab.h"
#include "props/pivocab.h"
#include "screens/fonts.h"
#include "screens/inquire.h"
#include "screens/msgline.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "screens/scrread.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_install.h"
#include "sm_menu.h"
#include "sm_msg.h"
#include "sm_msgbox.h"
#include "sm_msgs.h"
#include "sm_rw.h"
#include "sm_setup.h"
#include "sm_window.h"
#include "zel/calc.h"
#include "zel/dbhook.h"
#include "zel/ufncall.h"
#include "zel/zelcall.h"
#include "zel/zelvars.h"

namespace {

// Message classes and sections loaded at start-up.
constexpr int kClassSm = 8;
constexpr int kClassDm = 13;
// Display attribute of plain text.
constexpr int kStartupNormalAttribute = 7;
// Operations of the hooks told at shut-down.
constexpr int kRwEventReset = 20;
constexpr int kDbiResetAll = 6;
constexpr int kAppManagerCloseScreen = 16;
// Mouse driver operations.
constexpr int kMouseStart = 0;
constexpr int kMouseStop = 1;
constexpr int kMouseLeave = 2;
constexpr int kMouseReturn = 3;
// sm_delay_cursor's "on until reset" setting.
constexpr int kDelayOnUntilReset = 4;
// File kinds of startup_file_error_text.
constexpr int kKindMessages = 8;
constexpr int kKindVideo = 16;
constexpr int kKindKeys = 32;

struct StartupManagerState {
    bool active = false;
    bool initialised_once = false;
    int flags = 0;
    std::string search_path;
    RtTerminalStateHook terminal_state = nullptr;
    StartupFatalHook fatal = nullptr;  // null: startup_error_report
    StartupPrintHook printer = nullptr;
    StartupExitFn exit_fn = nullptr;   // null: std::exit
    std::vector<void (*)()> end_functions;
    int setup_result = 0;
    SmStartHooks upper;
};

StartupManagerState& startup_state() {
    static StartupManagerState state;
    return state;
}

// The screen manager is active or not; its busy word (inquiry I_BSNESS) says
// so to the presentation driver, which shows printed text in its output
// window while it is set and in message boxes otherwise.
void set_active(StartupManagerState& s, bool on) {
    s.active = on;
    inq_integer(I_BSNESS) = on ? 1 : 0;
}

int startup_device(int operation, int value, void* data = nullptr) {
    return os_hooks.device != nullptr ? os_hooks.device(operation, value, data) : 0;
}

void tell_terminal_state(int operation) {
    if (startup_state().terminal_state != nullptr) startup_state().terminal_state(operation, 0);
}

// Runs one of the upper libraries' steps when the program installed it.
void run_upper(void (*step)()) {
    if (step != nullptr) step();
}

int mouse(int operation) {
    MouseHook hook = inp_mouse_hook();
    return hook != nullptr ? hook(operation, nullptr) : -1;
}

bool output_suppressed() { return scr_display_suspended(); }

// ---- Message, video and key files --------------------------------------------------------

// The message file named by a start-up value for the terminal type, with the
// extension "bin" added when the name has none; empty when none is named.
std::string message_file_name(int value) {
    const char* chosen = setup_select(setup_startup_value(value), true);
    if (chosen == nullptr || *chosen == '\0') return {};
    std::string name(chosen);
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) name += ".bin";
    return name;
}

// The set-up files looked for, as one text: SMVARS when it is set, else the
// places under SMBASE.
std::string setup_files_tried() {
    if (const char* vars = setup_getenv("SMVARS")) return std::string("SMVARS=") + vars;
    std::string tried;
    for (const std::string& name : setup_default_vars_names(setup_smbase()))
        tried += (tried.empty() ? "" : " or ") + name;
    return tried;
}

// A file the start-up needs is not named. When no set-up file could be read,
// that is the cause: the line names the variable that leads to it and the
// files tried.
[[noreturn]] void missing_name(const char* variable) {
    const int result = startup_state().setup_result;
    if (result == 0) startup_fatal(SE_NO_VARIABLE, variable);
    if (result > 0) startup_fatal(-result, "SMSETUP");
    if (setup_getenv("SMVARS") == nullptr && setup_getenv("SMBASE") == nullptr) {
        const std::string name = "SMBASE (the set-up file was looked for as " + setup_files_tried() + ")";
        startup_fatal(SE_NO_VARIABLE, name.c_str());
    }
    const std::string name = "set-up file " + setup_files_tried() + " cannot be read (" +
                             (setup_getenv("SMVARS") != nullptr ? "SMVARS" : std::string("SMBASE=") + setup_smbase()) +
                             ")";
    errno = 0;
    startup_fatal(result == -1 ? SE_NO_FILE : result, name.c_str());
}

// A library that SMFLIBS names could not be opened: the application cannot run.
[[noreturn]] void library_failed(const char* library, int open_result) {
    const std::string name = std::string("SMFLIBS library ") + library;
    errno = 0;
    // A FIFO or a device is there but is no library.
    const bool bad = open_result == -3 || os_path_is_other_than_file(library);
    startup_fatal(bad ? SE_BAD_FORMAT : SE_NO_LIBRARY, name.c_str());
}

// Keeps what the library opens print while the set-up runs, so that a failure
// is reported in one line of the start-up's own; kept text is printed when the
// set-up went well (warnings).
std::string* g_setup_printed = nullptr;
int keep_printed(const char* text, int line_end) {
    if (text != nullptr) *g_setup_printed += text;
    if (line_end != 0) *g_setup_printed += '\n';
    return 0;
}

KvFile* open_or_die(const std::string& name) {
    KvFile* file = kv_disk_open(name.c_str(), 0);
    if (file == nullptr) {
        // Something that is not a plain file (a FIFO, a device) is refused
        // unread, as a damaged file.
        if (os_path_is_other_than_file(name.c_str())) {
            errno = 0;
            startup_fatal(SE_BAD_FORMAT, name.c_str());
        }
        startup_fatal(SE_NO_FILE, name.c_str());
    }
    return file;
}

// The message file's failure as a start-up error: a file that is no message
// file (an empty one included) or whose records or texts cannot be read is
// damaged; only memory that ran out is reported as such.
int message_file_error(int result, bool out_of_memory) {
    if (out_of_memory) return SE_NO_MEMORY;
    switch (result) {
    case -4:  // not a message file
    case -5:  // a damaged record
    case -6:  // texts that cannot be read
        return SE_BAD_FORMAT;
    default:
        return result;
    }
}

void load_section(const char* section, int msg_class, KvFile* file, const std::string& name) {
    bool out_of_memory = false;
    const int result = msg_read_open_file(section, msg_class, 0, file, &out_of_memory);
    if (result < 0) {
        kv_file_close(file, 0);
        startup_fatal(message_file_error(result, out_of_memory), name.c_str());
    }
}

// A video or key file that could not be loaded: missing when nothing of
// that name can be found, else (something is there, of another kind or
// damaged) a bad file.
int object_file_error(const char* name) {
    KvFile* file = kv_object_open(name, OBJ_ANY, 0);
    if (file == nullptr) return os_path_is_other_than_file(name) ? SE_BAD_FORMAT : SE_NO_FILE;
    kv_file_close(file, 0);
    return SE_BAD_FORMAT;
}

void load_messages() {
    if (!sm_msg_hastype(kClassSm)) {
        if (std::string own = message_file_name(SI_SMMSGS); !own.empty()) {
            KvFile* file = open_or_die(own);
            load_section("SM", kClassSm, file, own);
            kv_file_close(file, 0);
        }
    }
    const bool dm_wanted = (startup_state().flags & RT_FLAG_DM_MESSAGES) != 0 && !sm_msg_hastype(kClassDm);
    std::string dm_own = dm_wanted ? message_file_name(SI_DMMSGS) : std::string();
    const bool shared_needed = !sm_msg_hastype(kClassSm) || (dm_wanted && dm_own.empty());

    KvFile* shared = nullptr;
    std::string shared_name;
    if (shared_needed) {
        shared_name = message_file_name(SI_MSGS);
        if (shared_name.empty()) missing_name("SMMSGS");
        shared = open_or_die(shared_name);
        if (!sm_msg_hastype(kClassSm)) load_section("SM", kClassSm, shared, shared_name);
    }
    if (dm_wanted) {
        if (!dm_own.empty()) {
            KvFile* file = open_or_die(dm_own);
            load_section("DM", kClassDm, file, dm_own);
            kv_file_close(file, 0);
        } else {
            load_section("DM", kClassDm, shared, shared_name);
        }
    }
    if (shared != nullptr) {
        msg_read_open_file(nullptr, 0, 0, shared);
        kv_file_close(shared, 0);
    }
}

// The video file, then the key file: a name chosen for the terminal type
// without asking, else (no presentation layer) asking for the type.
void load_video_and_keys() {
    const bool presentation = xi_control_hook() != nullptr;
    if (!video_derived()->loaded) {
        const char* name = setup_select(setup_startup_value(SI_VIDEO), true);
        if (name == nullptr && presentation) {
            if (video_builtin_params() != 0) startup_fatal(SE_NO_MEMORY, "SMVIDEO");
        } else {
            if (name == nullptr) name = setup_select(setup_startup_value(SI_VIDEO), false);
            if (name == nullptr || *name == '\0') missing_name("SMVIDEO");
            const std::string copy(name);
            const int result = sm_n_vinit(copy.c_str());
            if (result != 0) {
                startup_fatal(result == -1 ? object_file_error(copy.c_str()) : result, copy.c_str());
            }
        }
    }
    if (key_label_sets() == nullptr) {
        const char* name = setup_select(setup_startup_value(SI_KEY), true);
        if (name == nullptr && presentation) {
            xi_control_hook()(PI_CTL_KEY_TABLES_LOAD, 0, nullptr);
            if (key_label_sets() != nullptr) return;
        }
        if (name == nullptr) name = setup_select(setup_startup_value(SI_KEY), false);
        if (name == nullptr || *name == '\0') missing_name("SMKEY");
        const std::string copy(name);
        const int result = sm_n_keyinit(copy.c_str());
        if (result != 0) startup_fatal(result == -1 ? object_file_error(copy.c_str()) : result, copy.c_str());
    }
}

// ---- The screen-manager start-up ---------------------------------------------------------

void first_time_startup() {
    StartupManagerState& s = startup_state();
    run_upper(s.upper.first_start);
    int count = -1;
    if (InstalledFunction* hook = sm_install(IK_STARTUP, nullptr, &count); hook != nullptr && count == 1 &&
                                                                         hook->function != nullptr) {
        char terminal[SETUP_TERM_MAX + 1];
        std::snprintf(terminal, sizeof terminal, "%s", setup_terminal_type());
        ufn_call(IK_STARTUP, hook, 0, terminal);
        if (terminal[0] != '\0') setup_terminal_type_set(terminal);
    }
    std::string printed;
    g_setup_printed = &printed;
    const sm_err_print_hook previous_print = err_print_set_hook(keep_printed);
    const int setup = setup_init();
    err_print_set_hook(previous_print);
    g_setup_printed = nullptr;
    int library_result = 0;
    if (const char* library = setup_failed_library(&library_result)) library_failed(library, library_result);
    if (!printed.empty()) {
        if (printed.back() == '\n') printed.pop_back();
        sm_err_print(printed.c_str(), 1);
    }
    if (setup > 2) startup_fatal(-setup, "SMSETUP");
    s.setup_result = setup;
    // The configuration-management functions of the start-up hook are
    // installed and the libraries of SMFLIBS are open: each of those opened
    // for writing whose tool is not available becomes read-only, and every
    // later open is checked likewise. The screen manager is not active yet,
    // so what the check finds goes to the error output, never into a box.
    lib_cm_check_all();
    load_messages();
    load_video_and_keys();
    scr_image_buffers_alloc();
    zel_screen_hooks_install();
    inp_hooks_install();
    mask_hooks_install();
    gw_hooks_install();
    font_hooks_install();
    // Library errors and warnings are shown in message boxes while the screen
    // manager runs.
    LibReportHooks& library_reports = lib_report_hooks();
    library_reports.active = [] { return rt_active() != 0; };
    library_reports.message_box = [](const char* text, const char* title) {
        sm_message_box(text, title, SM_MB_OK, nullptr);
    };
    s.initialised_once = true;
}

int rt_initcrt(const char* path) {
    StartupManagerState& s = startup_state();
    kv_lib8_register();
    kv_lib6_register();
    cm_install();
    if (os_hooks.device == nullptr) startup_fatal(SE_NO_TERMINAL, nullptr);
    startup_device(TIO_STARTUP, 0);
    s.search_path = path != nullptr ? path : "";
    kv_search_hooks().init_search_path = [] { return startup_state().search_path.c_str(); };
    if (!s.initialised_once) first_time_startup();

    if (!output_suppressed()) startup_device(TIO_ENTER, 0);
    startup_device(TIO_CONTROL, TIO_C_START);
    tell_terminal_state(0);

    sm_setbkstat("", kStartupNormalAttribute);
    dsp_attr_put(kStartupNormalAttribute);
    scr_display_leave(false);
    scr_display_clear();

    sb_create();
    msgl_put_full("", kStartupNormalAttribute);
    if (ControlHook control = xi_control_hook()) control(PI_CTL_DISPLAY_FLUSH, 0, nullptr);

    set_active(s, true);
    os_hooks.startup_finished = true;

    key_insert_toggle();
    key_add_mode_toggle();
    if (xi_control_hook() != nullptr) sm_delay_cursor(kDelayOnUntilReset);
    if (inp_mouse_hook() != nullptr) mouse(kMouseStart);

    capi_install();
    if (xi_control_hook() == nullptr) mnu_bar_lines_reserve();
    slib_load_builtin();
    calc_table_check(1);
    pr_core_register();
    pr_pi_register();
    run_upper(s.upper.started);
    return 0;
}

// A scroll method as installed.
ScrollMethod scroll_method(sm_ifunc function) {
    return reinterpret_cast<ScrollMethod>(reinterpret_cast<void (*)()>(function));
}

// End every scroll method: the two hook slots, the built-in one and the list.
void scroll_methods_end() {
    for (int kind : {IK_DEFAULT_SCROLL, IK_SECOND_SCROLL}) {
        int count = -1;
        InstalledFunction* hook = sm_install(kind, nullptr, &count);
        if (hook != nullptr && count == 1 && hook->function != nullptr)
            scroll_method(hook->function)(nullptr, SCRL_OP_END);
    }
    sm_mbscroll(nullptr, SCRL_OP_END);
    int count = -1;
    InstalledFunction* list = sm_install(IK_SCROLL_METHODS, nullptr, &count);
    for (int k = 0; list != nullptr && k < count; ++k)
        if (list[k].function != nullptr) scroll_method(list[k].function)(nullptr, SCRL_OP_END);
}

void call_hook_slot(int kind, int argument) {
    int count = -1;
    InstalledFunction* hook = sm_install(kind, nullptr, &count);
    if (hook != nullptr && count == 1 && hook->function != nullptr) {
        InstalledFunction copy = *hook;
        ufn_call(kind, &copy, argument, nullptr);
    }
}

int rt_resetcrt() {
    StartupManagerState& s = startup_state();
    if (rw_event_hook != nullptr) rw_event_hook(kRwEventReset, 0, nullptr);
    if (!s.active) {
        if (os_hooks.device != nullptr) startup_device(TIO_LEAVE, 0);
        return 0;
    }
    set_active(s, false);
    run_upper(s.upper.ending);
    while (ScreenRecord* top = scr_current()) {
        ScrWindowHooks& hooks = scr_window_hooks();
        if (hooks.app_manager != nullptr) {
            hooks.app_manager(kAppManagerCloseScreen, 0, nullptr);
            // A manager that left the screen open would keep the shut-down
            // here for ever: the screen is closed as without a manager.
            if (scr_current() != top) continue;
        }
        if (scr_close_top(1) < 0) {
            // An exit function refused: the screen goes regardless.
            sm_close_screen();
        }
    }
    sm_mnscript_unload(1, nullptr);
    if (os_hooks.middleware != nullptr) os_hooks.middleware(102, nullptr);
    zel_dbi_request(kDbiResetAll, nullptr, 0);
    run_upper(s.upper.screens_closed);
    slib_free_all();
    if (inp_mouse_hook() != nullptr) mouse(kMouseStop);

    sm_setbkstat("", kStartupNormalAttribute);
    scr_display_suspend(false);
    scr_display_leave(false);
    msgl_put_full("", kStartupNormalAttribute);
    scr_clear_display();

    call_hook_slot(IK_INSERT_TOGGLE, 0);

    startup_device(TIO_CONTROL, TIO_C_CURSOR_ON);
    dsp_attr_put(kStartupNormalAttribute);
    tell_terminal_state(1);
    startup_device(TIO_CONTROL, TIO_C_LEAVE);
    startup_device(TIO_DISCARD_INPUT, 0);
    startup_device(TIO_LEAVE, 0);
    os_hooks.startup_finished = false;

    call_hook_slot(IK_RESET, 0);
    startup_device(TIO_FLUSH, 0);

    run_upper(s.upper.presentation_ending);
    if (ControlHook control = xi_control_hook()) control(PI_CTL_QUIT, 0, nullptr);
    scroll_methods_end();
    return 0;
}

}  // namespace

// ---- State -----------------------------------------------------------------------------

int rt_active() { return startup_state().active ? 1 : 0; }

void rt_startup_flags_set(int flags) { startup_state().flags |= flags; }
int rt_startup_flags() { return startup_state().flags; }

RtTerminalStateHook rt_terminal_state_hook_set(RtTerminalStateHook hook) {
    RtTerminalStateHook previous = startup_state().terminal_state;
    startup_state().terminal_state = hook;
    return previous;
}

SmStartHooks sm_start_hooks_set(const SmStartHooks& hooks) {
    const SmStartHooks previous = startup_state().upper;
    startup_state().upper = hooks;
    return previous;
}

// ---- Exported start-up and shut-down ---------------------------------------------------

extern "C" int sm_xinitcrt(const char* path) {
    exec_screen_hook_install();
    rt_initcrt(path);
    exec_ctrl_defaults(setup_startup_value(SI_INICTRL));
    setup_values_free();
    xcmd_install();
    return 0;
}

extern "C" int sm_xresetcrt(void) { return rt_resetcrt(); }

extern "C" void sm_leave(void) {
    StartupManagerState& s = startup_state();
    if (xi_control_hook() != nullptr || output_suppressed()) {
        set_active(s, false);
        return;
    }
    if (inp_mouse_hook() != nullptr) mouse(kMouseLeave);
    ScreenRecord* screen = scr_current();
    scr_display_suspend(false);
    scr_clear_display();
    dsp_refresh_lines();
    crs_put(0, 0);
    dsp_attr_put(kStartupNormalAttribute);
    startup_device(TIO_CONTROL, TIO_C_CURSOR_ON);
    tell_terminal_state(1);
    startup_device(TIO_CONTROL, TIO_C_LEAVE);
    startup_device(TIO_LEAVE, 0);
    startup_device(TIO_FLUSH, 0);
    set_active(s, false);
    for (ScreenRecord* w = screen; w != nullptr; w = w->below) w->flags &= ~SCR_REPAINT_WINDOW;
    // Until sm_return the terminal belongs to another program: clearing the
    // display (a refresh key, a window closed) must not write to it.
    scr_display_leave(true);
}

extern "C" int sm_return(void) {
    StartupManagerState& s = startup_state();
    if (xi_control_hook() != nullptr || output_suppressed()) {
        set_active(s, true);
        return 0;
    }
    scr_display_leave(false);
    startup_device(TIO_ENTER, 0);
    startup_device(TIO_CONTROL, TIO_C_START);
    tell_terminal_state(0);
    dsp_terminal_state_forget();
    scr_full_redraw() = true;
    for (ScreenRecord* w = scr_current(); w != nullptr; w = w->below) dsp_window_repaint_mark(w);
    set_active(s, true);
    return mouse(kMouseReturn);
}

// ---- Fatal errors ----------------------------------------------------------------------

namespace {

struct ErrorRow {
    int message;           // 0: none
    const char* fallback;  // null: none
};

constexpr ErrorRow kErrors[] = {
    {0, "%s: Environment variable missing"},
    {32851, "section '%2.2s' not found"},
    {32850, nullptr},
    {32853, nullptr},
    {32852, "%s: Bad file format"},
    {32769, "Insufficient memory"},
    {32843, "%s: File version number not current"},
    {0, "Neither PI nor character initialization was performed in xmain/iymain"},
    {32849, "Bad argument"},
    {32850, "%s: Cannot find library"},
};

char g_error_text[1024];

// Formats a fallback with at most one "%s" (or "%2.2s") and the name.
void format_fallback(const char* format, const char* name) {
    const char* arg = name != nullptr ? name : "";
    std::string out;
    for (const char* p = format; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += arg;
            ++p;
        } else if (std::strncmp(p, "%2.2s", 5) == 0) {
            out.append(arg, std::min<size_t>(2, std::strlen(arg)));
            p += 4;
        } else {
            out += *p;
        }
    }
    std::snprintf(g_error_text, sizeof g_error_text, "%s", out.c_str());
}

}  // namespace

const char* startup_error_text(int code, const char* name) {
    if (code > -1 || code < -10) return nullptr;
    const ErrorRow& row = kErrors[-code - 1];
    const char* message = row.message != 0 ? sm_msgfind(row.message) : nullptr;
    if (message != nullptr) {
        std::snprintf(g_error_text, sizeof g_error_text, "%s (%s)", message, name != nullptr ? name : "");
        return g_error_text;
    }
    if (row.fallback == nullptr) return nullptr;
    format_fallback(row.fallback, name);
    return g_error_text;
}

const char* startup_file_error_text(int kind, int code) {
    const char* name = kind == kKindMessages ? "SMMSGS"
                       : kind == kKindVideo  ? "SMVIDEO"
                       : kind == kKindKeys   ? "SMKEY"
                                             : nullptr;
    return startup_error_text(code, name);
}

void startup_error_report(int code, const char* name) {
    const int saved_errno = errno;
    const char* text = startup_error_text(code, name);
    if (startup_state().printer != nullptr) {
        startup_state().printer(text, name);
        return;
    }
    if (text != nullptr) {
        sm_err_print(text, 1);
        return;
    }
    const char* system = saved_errno != 0 ? std::strerror(saved_errno) : nullptr;
    std::string line = name != nullptr ? name : "";
    if (system != nullptr) line = line.empty() ? std::string(system) : line + ": " + system;
    sm_err_print(line.c_str(), 1);
}

StartupFatalHook startup_set_fatal_hook(StartupFatalHook hook) {
    StartupFatalHook previous = startup_state().fatal != nullptr ? startup_state().fatal : startup_error_report;
    startup_state().fatal = hook;
    return previous;
}

StartupPrintHook startup_set_print_hook(StartupPrintHook hook) {
    StartupPrintHook previous = startup_state().printer;
    startup_state().printer = hook;
    return previous;
}

StartupExitFn startup_set_exit(StartupExitFn fn) {
    StartupExitFn previous = startup_state().exit_fn;
    startup_state().exit_fn = fn;
    return previous;
}

void startup_fatal(int code, const char* name) {
    StartupManagerState& s = startup_state();
    (s.fatal != nullptr ? s.fatal : startup_error_report)(code, name);
    // The terminal goes back to the state the program found it in.
    if (os_hooks.device != nullptr) {
        startup_device(TIO_CONTROL, TIO_C_LEAVE);
        startup_device(TIO_LEAVE, 0);
        startup_device(TIO_FLUSH, 0);
    }
    set_active(s, false);
    startup_exit(2);
}

void startup_at_end(void (*fn)()) {
    std::vector<void (*)()>& ends = startup_state().end_functions;
    if (fn != nullptr && std::find(ends.begin(), ends.end(), fn) == ends.end()) ends.push_back(fn);
}

void startup_run_end_functions() {
    std::vector<void (*)()>& ends = startup_state().end_functions;
    // An end function may register another; each is taken off before it runs.
    while (!ends.empty()) {
        void (*fn)() = ends.back();
        ends.pop_back();
        fn();
    }
}

void startup_exit(int status) {
    startup_run_end_functions();
    if (startup_state().exit_fn != nullptr) startup_state().exit_fn(status);
    std::exit(status);
}
