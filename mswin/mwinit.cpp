// The driver's start-up, shut-down and initialisation-file access (see
// mwinit.h).
//
// The frame is an overlapped window of class "ostframe" holding the MDI client
// (identifier 1; MDI children are numbered from 0xF800). Form windows are of
// class "ostform" and dialog-like forms of "ostdlg"; each keeps one window word.
#include "mswin/mwinit.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/setup.h"
#include "foundation/startup.h"
#include "mswin/mw3d.h"
#include "mswin/mwaxcontainer.h"
#include "mswin/mwcaret.h"
#include "mswin/mwchart.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdde.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwframe.h"
#include "mswin/mwframebars.h"
#include "mswin/mwfuncs.h"
#include "mswin/mwhelp.h"
#include "mswin/mwlogo.h"
#include "mswin/mwloop.h"
#include "mswin/mwmenu.h"
#include "mswin/mwmltext.h"
#include "mswin/mwmouse.h"
#include "mswin/mwmsgline.h"
#include "mswin/mwole.h"
#include "mswin/mwoptions.h"
#include "mswin/mwoutput.h"
#include "mswin/mwpalette.h"
#include "mswin/mwpicture.h"
#include "mswin/mwqap.h"
#include "mswin/mwresources.h"
#include "mswin/mwservices.h"
#include "mswin/mwslider.h"
#include "mswin/mwsplitter.h"
#include "mswin/mwstatusbar.h"
#include "mswin/mwtimer.h"
#include "mswin/mwtooltip.h"
#include "mswin/mwwinmap.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/pimsg.h"
#include "platform/littleendian.h"
#include "platform/profile.h"
#include "screens/bits.h"
#include "zel/dbhook.h"

namespace {

// Brings the window driver up and down around one shared DriverContext, and reads and writes the
// initialisation file that both ends use. Start-up picks that file, registers the window classes
// and accelerators, creates the frame with its MDI client inside it, then adds the status bar,
// tooltips, message filter, DDE and OLE. Shut-down releases these from the same context, saving
// the frame's placement while the window still exists, and sets many handles to null so that a
// later start finds no stale ones. Placement is read while the frame is created and written back
// only for keys the file already has.
constexpr const char* kFrameClass = "ostframe";
constexpr const char* kFormClass = "ostform";
constexpr const char* kDialogClass = "ostdlg";
constexpr int kMdiClientId = 1;
constexpr UINT kFirstMdiChildId = 0xF800;
// The size includes the terminating null, so a result of 254 characters means the text may have
// been cut.
constexpr int kScratchRoom = 255;  // characters the first read offers
// Operation numbers passed to the context's hook: this one comes with the MDI client's window as
// soon as it is subclassed, the next one during shut-down with null arguments.
constexpr int kHookMdiClientMade = 1000;
constexpr int kHookShutdown = 1001;

// Returns -1 when the frame, form or dialog class cannot be registered, which makes the whole
// start fail. With a previous instance nothing is registered, and the icon is not loaded either.
int register_window_classes() {
    DriverContext& c = mw_context();
    if (c.previous_instance != nullptr) return 0;
    c.icon = LoadIconA(c.resource_instance, "osticon");
    WNDCLASSA frame{};
    frame.lpfnWndProc = mw_frame_proc;
    frame.hInstance = c.instance;
    frame.hIcon = c.icon;
    frame.hCursor = c.arrow_cursor;
    // Win32 takes a system colour number plus one in place of a brush handle; such a value is not
    // a GDI object to delete.
    frame.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_APPWORKSPACE + 1));
    frame.lpszClassName = kFrameClass;
    if (RegisterClassA(&frame) == 0) return -1;
    WNDCLASSA form{};
    form.style = CS_DBLCLKS;
    form.lpfnWndProc = mw_form_mdi_proc;
    form.cbWndExtra = sizeof(LONG_PTR);  // one word: the form's driver record
    form.hInstance = c.instance;
    form.lpszClassName = kFormClass;
    if (RegisterClassA(&form) == 0) return -1;
    // The copy keeps the double-click style and the extra window word, so both kinds of form can
    // store their driver record the same way. Only the procedure, cursor and name differ.
    WNDCLASSA dialog = form;
    dialog.lpfnWndProc = mw_form_dialog_proc;
    dialog.hCursor = c.arrow_cursor;
    dialog.lpszClassName = kDialogClass;
    if (RegisterClassA(&dialog) == 0) return -1;
    // The other classes are registered without checking: a start goes on
    // without the widgets of a class that could not be registered.
    wc_mltext_register(c.instance);
    wc_msgline_register(c.instance);
    mw_slider_locale_init();
    mw_slider_register(c.instance);
    ax_register_window_class(c.instance);
    mw_chart_register_class(c.instance);
    mw_splitter_class_register();
    mw_splitter_install();
    return 0;
}

// "%d %d" into two integers; false unless both are there.
bool two_numbers(const char* text, long* a, long* b) {
    return std::sscanf(text, "%ld %ld", a, b) == 2;
}

// Creates the frame, places it, and fills it with the MDI client. The classes must be registered
// already. A return of -1 can leave a frame without a client behind, which mw_driver_shutdown
// destroys through c.frame.
int frame_create() {
    DriverContext& c = mw_context();
    c.frame_menu = CreateMenu();
    const char* title = c.frame_title_set ? c.frame_title.c_str() : "";
    c.frame = CreateWindowExA(0, kFrameClass, title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, c.instance, nullptr);
    if (c.frame == nullptr) return -1;
    mw_frame_attach(c.instance, c.show_command, c.frame, c.application_name.c_str());
    // Files dropped on the frame reach the layer (WM_DROPFILES, hook operation 49161).
    DragAcceptFiles(c.frame, TRUE);
    // With a show command of 0 the frame stays hidden and the placement keys are not read,
    // SaveStateOnExit among them.
    if (c.show_command != 0) {
        WINDOWPLACEMENT placement{};
        if (mw_window_placement_read(c.frame, &placement, c.show_command)) {
            SetWindowPlacement(c.frame, &placement);
        } else {
            ShowWindow(c.frame, c.show_command);
        }
    }
    // Measured after the frame has been placed, so that the MDI client starts at the size the
    // frame really has.
    RECT client{};
    GetClientRect(c.frame, &client);
    CLIENTCREATESTRUCT create{nullptr, kFirstMdiChildId};
    c.mdi_client = CreateWindowExA(WS_EX_CLIENTEDGE, "mdiclient", nullptr,
                                   WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL |
                                       MDIS_ALLCHILDSTYLES,
                                   client.left, client.top, client.right - client.left, client.bottom - client.top,
                                   c.frame, reinterpret_cast<HMENU>(static_cast<intptr_t>(kMdiClientId)), c.instance,
                                   &create);
    if (c.mdi_client == nullptr) return -1;
    // Subclasses the MDI client. The previous procedure is kept in the context, because messages
    // that mw_mdi_client_proc does not handle itself need it.
    c.old_mdi_client_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(c.mdi_client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mw_mdi_client_proc)));
    // The address of the context's field is handed over, not the window handle, so the reader sees
    // later changes of the field. Shut-down withdraws it with null.
    dbi_set_main_window_ref(&c.mdi_client);
    if (c.hook != nullptr) c.hook(kHookMdiClientMade, c.mdi_client, nullptr);
    wc_menu_frame_init();
    return 0;
}

// The driver's accelerator table "ostaccel": the Edit commands that no key
// table row takes (Ctrl+X cut 21, Ctrl+V paste 23, Ctrl+C copy 25), in the
// resource layout of 8-byte entries (flags, key, command, padding; the last
// entry's flags carry 0x80), registered in the window layer's resources.
void register_accelerators(HINSTANCE instance) {
    struct Entry {
        uint16_t key;
        uint16_t command;
    };
    constexpr Entry kEntries[] = {{'X', 21}, {'V', 23}, {'C', 25}};
    constexpr uint16_t kLastEntry = 0x80;
    std::vector<uint8_t> bytes;
    for (size_t k = 0; k < std::size(kEntries); ++k) {
        uint16_t flags = FVIRTKEY | FCONTROL;
        // FVIRTKEY with FCONTROL is 0x09, so the last entry starts with 0x89. The Ctrl+C entry
        // becomes the bytes 89 00 43 00 19 00 00 00.
        if (k + 1 == std::size(kEntries)) flags |= kLastEntry;
        for (uint16_t word : {flags, kEntries[k].key, kEntries[k].command, uint16_t{0}}) le_append_u16(bytes, word);
    }
    winsys_resource_add(instance, RT_ACCELERATOR, "ostaccel", bytes.data(), bytes.size());
}

BOOL CALLBACK count_monitor(HMONITOR, HDC, LPRECT, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    // TRUE keeps the enumeration going; FALSE would stop it at the first monitor.
    return TRUE;
}

}  // namespace

// ---- The initialisation file -------------------------------------------------------------

const char* mw_profile_string(const char* section, const char* key, const char* default_value) {
    static std::unique_ptr<char[]> long_buffer;
    const char* file = mw_context().ini_file.c_str();
    char* scratch = fld_tmp_buffer();
    const int got = profile_get_string(section, key, default_value, scratch, kScratchRoom, file, setup_smbase());
    // A count below 254 proves that the text fitted. A text of exactly 254 characters cannot be
    // told from a cut one and is read again.
    if (got != kScratchRoom - 1) return scratch;
    // The text may have been cut: read again with more room until it fits.
    for (int n = kScratchRoom - 1;; n += 256) {
        // The first pass offers 510 bytes and accepts up to 508 characters; the next offers 766
        // and accepts up to 764. Each pass frees the previous buffer.
        long_buffer = std::make_unique<char[]>(static_cast<size_t>(n) + 256);
        const int length =
            profile_get_string(section, key, default_value, long_buffer.get(), n + 256, file, setup_smbase());
        if (length < n + 255) return long_buffer.get();
    }
}

int mw_profile_write(const char* section, const char* key, const char* value) {
    return profile_write_string(section, key, value, mw_context().ini_file.c_str(), setup_smbase());
}

int mw_intro_picture(void* data) {
    *static_cast<const char**>(data) = mw_profile_string(MW_OPTIONS_SECTION, "IntroPixmap", "");
    return 0;
}

// ---- Placement -----------------------------------------------------------------------------

bool mw_window_placement_read(HWND frame, WINDOWPLACEMENT* out, int show_command) {
    DriverContext& c = mw_context();
    const char* save = mw_profile_string(MW_OPTIONS_SECTION, "SaveStateOnExit", "No");
    c.save_state_on_exit = save[0] == 'y' || save[0] == 'Y';
    out->length = sizeof(WINDOWPLACEMENT);
    if (!GetWindowPlacement(frame, out)) return false;
    out->showCmd = static_cast<UINT>(show_command);
    // Copied into a string because the reads that follow reuse the profile buffer.
    std::string state = mw_profile_string(MW_OPTIONS_SECTION, "StartupState", "");
    if (state.empty()) state = mw_profile_string(MW_OPTIONS_SECTION, "StartupSize", "Normal");
    if (!state.empty()) {
        // Only the full word "Maximized", in any case, maximizes; any other text starting with m,
        // such as "Minimized" or "max", starts minimized without activation. Every other non-empty
        // text means normal. The caller's show command survives only if the text is empty, which
        // takes a StartupSize key present without a value.
        if (state[0] == 'm' || state[0] == 'M') {
            out->showCmd = strcasecmp(state.c_str(), "Maximized") == 0 ? SW_SHOWMAXIMIZED : SW_SHOWMINNOACTIVE;
        } else {
            out->showCmd = SW_SHOWNORMAL;
        }
    }
    long a = 0, b = 0;
    RECT& r = out->rcNormalPosition;
    // The size is applied before the position, which then moves the rectangle without resizing it.
    // From a corner at 100,50, "640 480" gives right 740 and bottom 530; "10 20" then gives 10,20
    // to 650,500.
    if (two_numbers(mw_profile_string(MW_OPTIONS_SECTION, "NormalSize", ""), &a, &b)) {
        r.right = r.left + static_cast<LONG>(a);
        r.bottom = r.top + static_cast<LONG>(b);
    }
    if (two_numbers(mw_profile_string(MW_OPTIONS_SECTION, "NormalPosition", ""), &a, &b)) {
        const LONG width = r.right - r.left, height = r.bottom - r.top;
        r.left = static_cast<LONG>(a);
        r.top = static_cast<LONG>(b);
        r.right = r.left + width;
        r.bottom = r.top + height;
    }
    if (two_numbers(mw_profile_string(MW_OPTIONS_SECTION, "IconPosition", ""), &a, &b)) {
        // Without this flag SetWindowPlacement ignores the minimized position.
        out->flags |= WPF_SETMINPOSITION;
        out->ptMinPosition = POINT{static_cast<LONG>(a), static_cast<LONG>(b)};
    }
    return true;
}

// Writes the values in the forms that mw_window_placement_read parses. It needs a live frame, so
// shut-down calls it before DestroyWindow.
void mw_window_state_save() {
    DriverContext& c = mw_context();
    if (!c.save_state_on_exit || c.frame == nullptr) return;
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    if (!GetWindowPlacement(c.frame, &p)) return;
    const RECT& r = p.rcNormalPosition;
    char text[64];
    auto write_if_present = [](const char* key, const char* value) {
        // The default "Dummy" shows that a key is missing, and a missing key is not added. A key
        // that is present but empty does get its value.
        if (strcasecmp(mw_profile_string(MW_OPTIONS_SECTION, key, "Dummy"), "Dummy") != 0)
            mw_profile_write(MW_OPTIONS_SECTION, key, value);
    };
    // A show state other than maximized or minimized is saved as "Normal".
    write_if_present("StartupState", p.showCmd == SW_SHOWMAXIMIZED ? "Maximized"
                                      : p.showCmd == SW_SHOWMINIMIZED ? "Minimized"
                                                                       : "Normal");
    std::snprintf(text, sizeof text, "%ld %ld", static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top));
    write_if_present("NormalSize", text);
    std::snprintf(text, sizeof text, "%ld %ld", static_cast<long>(r.left), static_cast<long>(r.top));
    write_if_present("NormalPosition", text);
    std::snprintf(text, sizeof text, "%ld %ld", static_cast<long>(p.ptMinPosition.x),
                  static_cast<long>(p.ptMinPosition.y));
    write_if_present("IconPosition", text);
}

// ---- Start-up and shut-down ----------------------------------------------------------------

int mw_driver_init(void* data) {
    DriverContext& c = mw_context();
    // Registered before anything is created, so it is already in place if a later step fails. The
    // shut-down therefore tests handles that may never have been set.
    startup_at_end(mw_driver_shutdown);
    // A file name already in the context wins over the command line. A null data pointer or null
    // argv is passed on as null arguments.
    if (c.ini_file.empty()) {
        auto* args = static_cast<PiSetupArgs*>(data);
        wc_ini_choose_file(args != nullptr ? args->argc : nullptr,
                           args != nullptr && args->argv != nullptr ? *args->argv : nullptr);
    }
    // JPEG pictures can be read from here on: the logo and the wallpaper below
    // may be ones.
    mw_jpeg_init();
    c.instance = GetModuleHandleA(nullptr);
    c.screen_context = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    c.resource_instance = c.instance;
    c.arrow_cursor = LoadCursorA(nullptr, IDC_ARROW);
    c.wait_cursor = nullptr;
    c.help_cursor = nullptr;
    wc_ini_frame_options();
    mw_resources_register(c.resource_instance);
    // The options and resources must be in place by now: registration loads the frame's icon from
    // resource_instance.
    if (register_window_classes() != 0) return -1;
    register_accelerators(c.resource_instance);
    mw3d_init();
    c.accelerators = LoadAcceleratorsA(c.resource_instance, "ostaccel");
    wc_ini_help();
    if (frame_create() != 0) return -1;
    mw_status_bar_create();
    mw_status_bar_wrap(mw_context().status_bar);
    wc_tooltip_create();
    if (c.show_command != 0) mw_logo_show();
    mw_wallpaper_load();
    int monitors = 0;
    // The callback counts through the pointer carried in the LPARAM; the call is synchronous, so
    // the local counter is still valid.
    EnumDisplayMonitors(nullptr, nullptr, count_monitor, reinterpret_cast<LPARAM>(&monitors));
    if (monitors > 1) c.flags |= MW_MONITORS;
    wc_msgfilter_install(1);
    wc_mouse_reset();
    wc_metrics_init();
    mw_property_atoms_create();
    mw_dde_init();
    wc_ole_init();
    mw_windows_functions_install();
    if (mw_qap_wanted()) mw_qap_init();
    return 0;
}

// Takes down what mw_driver_init set up, including a start that stopped half-way. Window-dependent
// work comes first, then the last message pump, then the filter, DDE and the classes.
void mw_driver_shutdown() {
    DriverContext& c = mw_context();
    wc_output_buffer_flush();
    mw_frame_detach();
    wc_timer_set(0);  // a wait of this run ends with it
    wc_help_reset();
    if (c.screen_context != nullptr) DeleteDC(c.screen_context);
    c.screen_context = nullptr;
    if (c.wallpaper != nullptr) DeleteObject(c.wallpaper);
    c.wallpaper = nullptr;
    mw_gdi_cache_free();
    wc_menu_shutdown();
    mw_jpeg_done();
    c.default_font = nullptr;
    if (c.logo != nullptr) DestroyWindow(c.logo);
    wc_tooltip_destroy();
    // The handle may name a window that is already gone, so IsWindow is asked before the placement
    // is saved and the frame destroyed.
    if (c.frame != nullptr && IsWindow(c.frame)) {
        mw_window_state_save();
        DestroyWindow(c.frame);
    }
    // The MDI client is a child of the frame and was destroyed with it, so its handle is cleared
    // here too.
    c.frame = nullptr;
    c.mdi_client = nullptr;
    c.status_bar = nullptr;
    wc_output_window_destroy();
    // Cleared before the last pump, so that the pump does not run with the quit flag of the ending
    // session still set.
    c.flags &= ~MW_QUIT;
    // One last pump: what the windows' destruction posted is handled.
    wc_pump(0);
    wc_msgfilter_install(0);
    wc_palette_free();
    if (c.icon != nullptr) DestroyIcon(c.icon);
    c.icon = nullptr;
    mw_dde_shutdown();
    // The callback and the hook are told only after the frame is gone and the last messages are
    // handled, so they cannot use the frame's window any more.
    if (PiDriverCallback entry = pi_driver_callback()) entry(PI_NOTE_SHUTDOWN, 0, nullptr);
    if (c.hook != nullptr) c.hook(kHookShutdown, nullptr, nullptr);
    dbi_set_main_window_ref(nullptr);
    mw3d_free();
    mw_property_atoms_delete();
    // The classes go with the driver, so a later start in the process
    // registers them again.
    for (const char* name : {kFrameClass, kFormClass, kDialogClass}) UnregisterClassA(name, c.instance);
    wc_mltext_unregister(c.instance);
    mw_caret_bitmap_free();
    wc_msgline_unregister(c.instance);
    mw_slider_unregister(c.instance);
    ax_unregister_window_class(c.instance);
    mw_chart_unregister_class(c.instance);
    if (mw_qap_wanted()) mw_qap_term();
    // The frame's status-line text goes with the driver that showed it.
    if (c.pi != nullptr && c.pi->update_registry != nullptr) pi_status_change_clear(&c.pi->update_registry->frame_status);
    mw_splitter_uninstall();
    mw_splitter_class_unregister();
}
