// The report viewer; see rwviewer.h.
#include "report/rwviewer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/executive.h"
#include "foundation/install.h"
#include "foundation/osfile.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwfiles.h"
#include "report/rwgui.h"
#include "report/rwmetafile.h"
#include "report/rwprinter.h"
#include "report/rwrequest.h"
#include "report/rwservice.h"
#include "screens/filebox.h"
#include "screens/msgline.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/viewport.h"
#include "sm_alloc.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_filebox.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_menu.h"
#include "sm_msg.h"
#include "sm_msgbox.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "sm_window.h"

namespace {

// gui_viewer_window() compares the current screen's name with this one, so a window opened under
// another name would never count as the viewer.
constexpr const char* kViewerScreen = "dodiva";
constexpr int kViewerPropGuiHeight = 3085;
constexpr int kPropGuiWidth = 3086;
constexpr int kAttrPixelFactor = 45; // pixels per GUI unit of the screen's height
constexpr const char* kViewerMenuScript = "dodivamn";
constexpr const char* kViewerMainMenu = "sm_rw_view_menu_main";
constexpr const char* kFileMenu = "meta_file";
constexpr const char* kViewMenu = "meta_view";
constexpr int kOpenViewer = RW_OPEN_NO_HIDE | RW_OPEN_NO_CHANGE_HOOK;   // 1280
constexpr int kCloseViewer = RW_OPEN_NO_CHANGE_HOOK;                    // 1024
constexpr int kViewerMessageAttribute = 7;
constexpr int kPropertyTitle = 30;
constexpr int kStyleExclamation = 48;
constexpr int kStyleInformation = 64;
constexpr int kFileBoxSave = 1;
constexpr int kViewerNameSize = 260;
constexpr int kPollInterval = 5;
// The run ends with stop code 4 when the viewer is closed during a preview.
constexpr uint32_t kStopClosed = 0x04010000;

// Commands of sm_rw_view_menu.
enum ViewCommand {
    CMD_EXIT = 0,
    CMD_OPEN = 1,
    CMD_SAVE = 2,
    CMD_FIRST = 3,
    CMD_PREVIOUS = 4,
    CMD_NEXT = 5,
    CMD_LAST = 6,
    CMD_PAGE = 7,
    CMD_SCROLL_DOWN = 8,
    CMD_SCROLL_UP = 9,
    CMD_ZOOM_IN = 10,
    CMD_ZOOM_OUT = 11,
    // zoom() stores the command number itself in g_viewer.zoom, which is compared elsewhere with
    // RW_ZOOM_ACTUAL and RW_ZOOM_FULL. The numbers of the zoom commands must therefore agree with
    // those constants.
    CMD_ACTUAL = 12,
    CMD_FULL = 13,
    CMD_FIT = 14,
    CMD_ABOUT = 15,
    CMD_COPY = 16,
};

// Pairs the word passed to sm_rw_view_menu() with its command number.
struct CommandName {
    const char* name;
    int command;
};
// The match is exact and case-sensitive; a word not listed here makes sm_rw_view_menu() return -1.
constexpr CommandName kCommands[] = {
    {"file_exit", CMD_EXIT},          {"file_open", CMD_OPEN},         {"file_save", CMD_SAVE},
    {"view_firstpage", CMD_FIRST},    {"view_prevpage", CMD_PREVIOUS}, {"view_nextpage", CMD_NEXT},
    {"view_lastpage", CMD_LAST},      {"view_page", CMD_PAGE},         {"view_scrolldown", CMD_SCROLL_DOWN},
    {"view_scrollup", CMD_SCROLL_UP}, {"view_zoomin", CMD_ZOOM_IN},    {"view_zoomout", CMD_ZOOM_OUT},
    {"view_actsize", CMD_ACTUAL},     {"view_zoomfull", CMD_FULL},     {"view_zoomfit", CMD_FIT},
    {"view_help_about", CMD_ABOUT},   {"edit_copy", CMD_COPY},
};

// Keys whose control strings on the viewer screen turn and scroll pages: the
// field editor would take them for itself, so while the viewer screen is
// current they go back to the executive.
constexpr int kViewerKeys[] = {SPGU, SPGD, DARR, UARR, HOME, EMOH, BOLN, EOLN};
constexpr size_t kViewerKeyCount = sizeof kViewerKeys / sizeof kViewerKeys[0];

// The viewport: first display line and column, lines and columns shown, and
// the first screen line and column shown (counted from 1).
enum { VP_LINE, VP_COLUMN, VP_LINES, VP_COLUMNS, VP_ORIGIN_LINE, VP_ORIGIN_COLUMN, VP_SIZE };

// The state of the one viewer. A file, a window and a preview run have different lifetimes:
// file_close() resets the file's fields, while the screen function's exit branch also ends the
// drawing and the window's fields.
struct Viewer {
    // Owned here: file_close() closes it, and viewer_reader() merely lends it.
    MetafileReader* reader = nullptr;
    std::string file;
    std::string temp;           // the open file when it is a preview's temporary file
    // The pages that may be turned to, which a run request can narrow. The range 1 to 0 stands for
    // no pages.
    int first = 1;
    int last = 0;
    // The page wanted, 0 when no file is open. It is drawn when it differs from the page in
    // "shown".
    int current = 0;
    // The page drawn last. Setting it to -1 makes the next sm_rw_view_update() draw again even if
    // the page number is unchanged.
    int shown = -1;
    int zoom = RW_ZOOM_ACTUAL;
    // Text put after the page count while a run is still writing, or shown alone when there are no
    // pages yet.
    std::string suffix;
    // The viewer's screen once a preview has opened it, kept here while it is off the window
    // stack. Null means that bring_forward() has to open the window first.
    ScreenRecord* aside = nullptr;
    // Belongs to the drawing hook, which gets its address; the character drawing allocates it at
    // RW_DRAW_BEGIN and deletes it at RW_DRAW_END.
    void* draw_state = nullptr;
    // True from the viewer screen's entry to its exit. It keeps a repeated entry from starting the
    // drawing twice and an exit without an entry from ending it.
    bool drawing = false;
    // Set by the screen's exit and cleared at the start of each preview step, so that the step can
    // tell whether the user closed the window while keys were polled.
    int closed = 0;
    // The message line as it was before the viewer opened, put back on exit;
    // viewer_message_after() can replace it meanwhile.
    std::string saved_message;
    int saved_attribute = 0;
    // 1 when bring_forward() has given the window a title, which sm_rw_view_update() must then not
    // overwrite with the file name.
    int title_flag = 0;
    std::string run_title;     // an empty preview's report title
    int viewport[VP_SIZE] = {};
    // False until the viewport has been read from a window; viewport_apply() then starts from the
    // default size instead of the stored numbers.
    bool viewport_read = false;
    // A window of the Windows driver that scrolls by pixels: its client size
    // and pixel offset (0 at the top, negative further down).
    bool pixel_scrolling = false;
    int client_width = 0, client_height = 0;
    int pixel_offset = 0;
    int fitted_width = -1, fitted_height = -1;   // the GUI size written last in zoom-full mode
    int saved_routes[kViewerKeyCount] = {};
    bool routes_saved = false;
};

Viewer g_viewer;
RwViewDrawHook g_draw_hook = nullptr;

// Without a hook every operation does nothing and returns 0. The state goes by address so that the
// hook can set it at the beginning and clear it at the end.
int draw(int op) { return g_draw_hook != nullptr ? g_draw_hook(op, g_viewer.reader, &g_viewer.draw_state) : 0; }

void item_set(const char* menu, const char* item, int property, int value) {
    sm_n_mnitem_change(MNL_APPLIC, kViewerMenuScript, menu, item, property, value, nullptr);
}

void message(const char* text) { sm_d_msg_line(text, kViewerMessageAttribute); }

// ---- Files ------------------------------------------------------------------------

void file_close() {
    // The reader is closed before the file is removed, since Windows normally refuses to delete a
    // file that is still open.
    if (g_viewer.reader != nullptr) metafile_close(g_viewer.reader);
    g_viewer.reader = nullptr;
    // A file the user opened leaves temp empty and stays on disk; a preview's temporary file is
    // deleted here.
    if (!g_viewer.temp.empty()) std::remove(g_viewer.temp.c_str());
    g_viewer.temp.clear();
    g_viewer.file.clear();
    g_viewer.run_title.clear();
    g_viewer.first = 1;
    g_viewer.last = 0;
    g_viewer.current = 0;
    g_viewer.shown = -1;
}

// Opens the new file before closing the old one, so a file that cannot be read leaves the present
// report in place. The name must not point into g_viewer.file or g_viewer.temp, because
// file_close() clears both before the name is copied. Nothing is drawn here: the caller has to see
// to an update.
bool file_open(const char* name) {
    MetafileReader* reader = metafile_open(name);
    if (reader == nullptr) {
        sm_message_box("Unrecognized File Format !", "", kStyleExclamation, nullptr);
        return false;
    }
    file_close();
    g_viewer.reader = reader;
    g_viewer.shown = -1;
    g_viewer.first = 1;
    // Item 0 is the page count. A report without pages gives last = 0, below first, which
    // sm_rw_view_update() takes as empty.
    g_viewer.last = metafile_page_info(reader, 0);
    g_viewer.current = 1;
    g_viewer.file = name;
    return true;
}

// ---- Viewport ---------------------------------------------------------------------

void viewport(int step);

// Whether the viewer's window is one of the Windows driver's (the report
// writer's Windows side installed and the viewer screen current).
ScreenRecord* gui_viewer_window() {
    if (rw_gui_hook() == nullptr || xi_control_hook() == nullptr) return nullptr;
    ScreenRecord* screen = scr_current();
    return screen != nullptr && screen->name != nullptr && std::strcmp(screen->name, kViewerScreen) == 0 ? screen
                                                                                                          : nullptr;
}

// The window's scrolling geometry (notification 774): client size and pixel
// offset; true when it scrolls by pixels.
bool window_geometry(ScreenRecord* screen) {
    ExecWindowState geometry;
    geometry.screen = screen;
    // On failure the stored size and offset keep their former values, and viewport_read() falls
    // back to scrolling by lines.
    if (xi_control_hook()(PI_CTL_VIEWPORT_GET, 0, &geometry) != 0) return false;
    g_viewer.client_width = static_cast<int>(geometry.words[2]);
    g_viewer.client_height = static_cast<int>(geometry.words[3]);
    g_viewer.pixel_offset = static_cast<int>(geometry.words[5]);
    return true;
}

// Tells the driver the pixel offset (notification 775).
void window_geometry_apply(ScreenRecord* screen) {
    ExecWindowState geometry;
    geometry.screen = screen;
    // The geometry is fetched first so that the words other than the offset go back as the driver
    // gave them.
    if (xi_control_hook()(PI_CTL_VIEWPORT_GET, 0, &geometry) != 0) return;
    geometry.words[5] = g_viewer.pixel_offset;
    xi_control_hook()(PI_CTL_VIEWPORT_SET, 0, &geometry);
}

// The sizes are texts with their unit, such as "799p" or "6in", and apply to the current screen,
// so the viewer must be on top.
void gui_size_set(const char* width, const char* height) {
    sm_prop_set_str(PR_CURSCREEN, kPropGuiWidth, width);
    sm_prop_set_str(PR_CURSCREEN, kViewerPropGuiHeight, height);
}

void viewport_read() {
    // Decided anew at each reading, because the answer depends on the viewer being the current
    // screen.
    g_viewer.pixel_scrolling = false;
    if (ScreenRecord* window = gui_viewer_window()) g_viewer.pixel_scrolling = window_geometry(window);
    g_viewer.viewport[VP_LINE] = sm_inquire(SC_VFLINE);
    g_viewer.viewport[VP_COLUMN] = sm_inquire(SC_VFCOLM);
    g_viewer.viewport[VP_LINES] = sm_inquire(SC_VNLINE);
    g_viewer.viewport[VP_COLUMNS] = sm_inquire(SC_VNCOLM);
    // The inquiry counts the origin from 0 and the stored viewport from 1: an origin of 0 is kept
    // as 1.
    g_viewer.viewport[VP_ORIGIN_LINE] = sm_inquire(SC_VOLINE) + 1;
    g_viewer.viewport[VP_ORIGIN_COLUMN] = sm_inquire(SC_VOCOLM) + 1;
    g_viewer.viewport_read = true;
}

// Puts the stored viewport on the window. The first time there is none, so a default size is set
// and what the window really got is read back for later calls.
void viewport_apply() {
    ScreenRecord* window = gui_viewer_window();
    if (g_viewer.viewport_read) {
        // With a client of 800 by 600 and nothing written yet, "799p" and "599p" are written and
        // 799 by 599 is remembered. When the client is next read as 799 by 599 the test fails and
        // the window keeps its size.
        if (window != nullptr && g_viewer.pixel_scrolling && g_viewer.zoom == RW_ZOOM_FULL &&
            (g_viewer.client_width != g_viewer.fitted_width || g_viewer.client_height != g_viewer.fitted_height)) {
            // Fitted to the window: the screen is the client area's size less
            // a pixel. The window takes that size, so a client already of the
            // size written last is left alone (else each apply would take a
            // pixel off the window).
            g_viewer.fitted_width = g_viewer.client_width - 1;
            g_viewer.fitted_height = g_viewer.client_height - 1;
            char width[32], height[32];
            std::snprintf(width, sizeof width, "%dp", g_viewer.fitted_width);
            std::snprintf(height, sizeof height, "%dp", g_viewer.fitted_height);
            gui_size_set(width, height);
        }
        const int* v = g_viewer.viewport;
        sm_viewport(v[VP_LINE], v[VP_COLUMN], v[VP_LINES], v[VP_COLUMNS], v[VP_ORIGIN_LINE], v[VP_ORIGIN_COLUMN]);
        // sm_viewport() takes lines and columns, so the pixel offset has to be handed to the
        // driver separately.
        if (window != nullptr && g_viewer.pixel_scrolling) window_geometry_apply(window);
        return;
    }
    if (window != nullptr) gui_size_set("6in", "4in");
    sm_viewport(0, 0, -1, -1, 0, 0);
    // Also sets viewport_read, so the default size is not forced on the window again until
    // viewport_reset().
    viewport_read();
}

// Scrolls a window of the Windows driver by pixels: by one client height,
// past the page's end on at the next page's top (SPGU), past its top back at
// the previous page's end (SPGD).
void viewport_scroll_pixels(ScreenRecord* window, bool down) {
    // Example used below: a height of 110 units at factor 10 is a page of 1100 pixels, seen
    // through a client 400 high. Scrolling down takes the offset from 0 to -400, then to -701,
    // then back to 0 with SPGU queued.
    const double gui_height = sm_prop_get_dbl(PR_CURSCREEN, kViewerPropGuiHeight);
    const double gui_width = sm_prop_get_dbl(PR_CURSCREEN, kPropGuiWidth);
    // Adding 0.5 before the cast rounds to the nearest whole size, where the cast alone would cut
    // off the fraction.
    scr_size_set(window, static_cast<int>(gui_height + 0.5), static_cast<int>(gui_width + 0.5));
    const char* factor_text = addin_attr_text(&window->header, kAttrPixelFactor);
    // Stays at 10 when the attribute is missing or does not begin with a number.
    int factor = 10;
    if (factor_text != nullptr) std::sscanf(factor_text, "%d", &factor);
    const int page_height = static_cast<int>(gui_height * factor);
    window_geometry(window);
    const int old_offset = g_viewer.pixel_offset;
    int offset = old_offset;
    int key = 0;
    if (down) {
        // The left side is the page pixel at the client's lower edge. At offset -400 it is 800,
        // below 1100, so there is more to show; at -701 it is 1101 and the page is finished.
        if (g_viewer.client_height - offset < page_height) {
            offset -= g_viewer.client_height;
        } else {
            offset = 0;
            key = SPGU;
        }
    } else if (offset >= 0) {
        // Scrolling up from the top lands on the end of the page: 400 - 1100 - 1 = -701.
        offset = g_viewer.client_height - page_height - 1;
        key = SPGD;
    } else {
        offset += g_viewer.client_height;
    }
    // An upward step that overshoots stops at the top: -300 + 400 = 100 becomes 0.
    if (offset > 0) offset = 0;
    // A downward step from -400 would give -800, past the limit of -700, and is brought back to
    // -701.
    if (offset < g_viewer.client_height - page_height) offset = g_viewer.client_height - page_height - 1;
    if (offset != old_offset) {
        g_viewer.pixel_offset = offset;
        viewport_apply();
    }
    // Queued after the view has moved, so that the neighbouring page appears already scrolled to
    // its top or end.
    if (key != 0) sm_ungetkey(key);
}

// Scrolls by one window: down, or up. Past the page's end the view goes back
// to its top and the next page follows (SPGU); past its top it goes to the
// end and the previous page follows (SPGD).
void viewport_scroll(bool down) {
    const int lines = sm_inquire(SC_NLINE);
    // The stored origin may be out of date, so the step is reckoned from where the window stands
    // now.
    viewport_read();
    if (ScreenRecord* window = gui_viewer_window(); window != nullptr && g_viewer.pixel_scrolling) {
        viewport_scroll_pixels(window, down);
        return;
    }
    const int origin = g_viewer.viewport[VP_ORIGIN_LINE];
    const int visible = g_viewer.viewport[VP_LINES];
    int next = origin;
    int key = 0;
    if (down) {
        // With 70 lines and 20 visible, origin 41 gives 61, below 70, and the view moves to 61.
        // From there 81 is past the end, so it returns to 1 and SPGU follows.
        if (origin + visible < lines) {
            next = origin + visible;
        } else {
            next = 1;
            key = SPGU;
        }
    } else if (origin <= 1) {
        next = lines - visible + 1;
        key = SPGD;
    } else {
        next = origin - visible + 1;
    }
    // A page shorter than the window, or a step up from near the top, would give an origin below
    // 1: 10 - 20 + 1 = -9 becomes 1.
    if (next < 1) next = 1;
    if (next != origin) {
        g_viewer.viewport[VP_ORIGIN_LINE] = next;
        viewport_apply();
    }
    // Queued even if the origin did not change, so that pages which fit the window whole still
    // turn.
    if (key != 0) sm_ungetkey(key);
}

// Steps 2 and 3 are the scroll commands, up and down; 0 reads the viewport and 1 applies it. Other
// numbers are ignored.
void viewport(int step) {
    switch (step) {
        case 0: viewport_read(); break;
        case 1: viewport_apply(); break;
        case 2: viewport_scroll(false); break;
        case 3: viewport_scroll(true); break;
        default: break;
    }
}

// Makes the next viewport_apply() start from the default size. Clearing the fitted size lets a new
// window be fitted even if its client has the size written last.
void viewport_reset() {
    g_viewer.viewport_read = false;
    g_viewer.fitted_width = g_viewer.fitted_height = -1;
}

// ---- Key routing ------------------------------------------------------------------

void routes_take() {
    // Entry and expose can both ask for the keys. A second taking would save KEY_RETURN as the old
    // routing, and the original could not be given back.
    if (g_viewer.routes_saved) return;
    for (size_t k = 0; k < kViewerKeyCount; ++k)
        g_viewer.saved_routes[k] = sm_keyoption(kViewerKeys[k], KEY_ROUTING, KEY_RETURN);
    g_viewer.routes_saved = true;
}

void routes_give_back() {
    if (!g_viewer.routes_saved) return;
    // A negative value is no routing to restore, so that key is left as it is.
    for (size_t k = 0; k < kViewerKeyCount; ++k)
        if (g_viewer.saved_routes[k] >= 0) sm_keyoption(kViewerKeys[k], KEY_ROUTING, g_viewer.saved_routes[k]);
    g_viewer.routes_saved = false;
}

// ---- Commands ---------------------------------------------------------------------

void turn_page(int command) {
    // Changes the page number and queues APP3; the drawing itself is left to sm_rw_view_update(),
    // which compares the current page with the one shown.
    int target = g_viewer.current;
    switch (command) {
        case CMD_FIRST: target = g_viewer.first; break;
        case CMD_PREVIOUS: target = g_viewer.current - 1; break;
        case CMD_NEXT: target = g_viewer.current + 1; break;
        case CMD_LAST: target = g_viewer.last; break;
        // The number is read from the field "viewpage" of the current screen, hence before CLWIN
        // is queued below.
        default: target = sm_n_intval("viewpage"); break;
    }
    if (target != g_viewer.current) {
        // In a range of 3 to 7, a typed 12 becomes 7 and a typed 0 becomes 3.
        if (target > g_viewer.last) target = g_viewer.last;
        if (target < g_viewer.first) target = g_viewer.first;
        g_viewer.current = target;
        sm_ungetkey(APP3);
    }
    // Queued even when the page stays the same, since the window that asked for the number has to
    // go either way.
    if (command == CMD_PAGE) sm_ungetkey(CLWIN);
}

void zoom(int command) {
    // Both marks are cleared first and at most one is set again; the other zoom commands leave
    // neither marked.
    item_set(kViewMenu, "view_zoomfull", MNI_INDICATOR, 0);
    item_set(kViewMenu, "view_actsize", MNI_INDICATOR, 0);
    if (command == CMD_ACTUAL) {
        draw(RW_DRAW_ACTUAL);
        item_set(kViewMenu, "view_actsize", MNI_INDICATOR, 1);
    } else if (command == CMD_FULL) {
        draw(RW_DRAW_ZOOM_FULL);
        item_set(kViewMenu, "view_zoomfull", MNI_INDICATOR, 1);
    }
    if (command != g_viewer.zoom) {
        g_viewer.zoom = command;
        // The page number has not changed, so without this the update would keep the page drawn at
        // the old scale.
        g_viewer.shown = -1;
        if (g_viewer.reader != nullptr) sm_ungetkey(APP3);
    }
}

void open_dialog() {
    sm_filetypes(nullptr, nullptr);
    sm_filetypes("Report Output (*.rwm)", "*.rwm");
    char name[kViewerNameSize] = "";
    if ((sm_filebox(name, sizeof name, ".", "*.rwm", "Open Report Output File", 0) & 1) != 0 && name[0] != '\0') {
        // If the file cannot be opened, file_open() has already told the user and the old report
        // needs no update.
        if (file_open(name)) sm_rw_view_update();
    }
    sm_filetypes(nullptr, nullptr);
}

void save_dialog() {
    if (g_viewer.reader == nullptr) return;
    char name[kViewerNameSize] = "";
    if ((sm_filebox(name, sizeof name, ".", "*.rwm", "Save output as", kFileBoxSave) & 1) == 0 || name[0] == '\0')
        return;
    // The extension is added when none was typed: "sales" becomes "sales.rwm", while "sales.txt"
    // stays.
    char* target = fname_make(name, "", "rwm", FNAME_ADD_EXT_IF_NONE);
    if (target == nullptr) return;
    // Copied so that the allocated name can be freed at once and the returns below have nothing to
    // release.
    const std::string saved = target;
    sm_ffree(target);
    // The open file itself (under any of its names) is never copied onto
    // itself: the copy would empty it before reading it.
    if (sys_same_file(saved.c_str(), g_viewer.file.c_str()) != 0 || rw_confirm_overwrite(saved.c_str()) == 0) return;
    // The target comes first, the source second.
    if (rw_copy_file(saved.c_str(), g_viewer.file.c_str()) != 0) {
        message("The file could not be saved");
        return;
    }
    message("File saved");
    // After saving a preview the viewer moves over to the saved copy. Opening it closes the
    // temporary file and deletes it; if the opening fails, the temporary file stays open.
    if (!g_viewer.temp.empty() && file_open(saved.c_str())) sm_rw_view_update();
}

// The current page to the clipboard. Only a registered clipboard driver
// takes it: a terminal has none, and the driver lookup's fallback (the text
// driver) would write a stray file.
void copy_page() {
    if (g_viewer.reader == nullptr || g_viewer.current <= 0 || rw_driver_lookup("clipboard") == nullptr) return;
    const RwHandle device = rw_device_open_named("clipboard", nullptr, nullptr, 0, nullptr, nullptr, nullptr);
    if (device == 0) return;
    // The same number as first and last page limits the output to the page being viewed.
    rw_device_print_metafile(device, g_viewer.reader, g_viewer.current, g_viewer.current);
    rw_device_close(device);
}

void about() { sm_message_box("Ostrivans report viewer", "About Dodiva", kStyleInformation, nullptr); }

// Returns 0 for a command carried out, the window's own result for the exit, and -1 for an unknown
// number. The exit does no cleaning up here: that happens in sm_rw_view_screen_func() when the
// window closes.
int viewer_run_command(int command) {
    switch (command) {
        case CMD_EXIT: return rw_window_close(kCloseViewer);
        case CMD_OPEN: open_dialog(); return 0;
        case CMD_SAVE: save_dialog(); return 0;
        case CMD_FIRST:
        case CMD_PREVIOUS:
        case CMD_NEXT:
        case CMD_LAST:
        case CMD_PAGE: turn_page(command); return 0;
        case CMD_SCROLL_DOWN: viewport(3); return 0;
        case CMD_SCROLL_UP: viewport(2); return 0;
        case CMD_ZOOM_IN:
        case CMD_ZOOM_OUT:
        case CMD_ACTUAL:
        case CMD_FULL:
        case CMD_FIT: zoom(command); return 0;
        case CMD_ABOUT: about(); return 0;
        case CMD_COPY: copy_page(); return 0;
        default: return -1;
    }
}

// ---- Bringing the viewer forward during a run -------------------------------------------

void bring_forward() {
    // The first call opens the window, sets its title and viewport, and takes it off the stack
    // into aside. Later calls skip this, so both ways end with the same push below.
    if (g_viewer.aside == nullptr) {
        char title[256] = "";
        // Read before the viewer opens, while the window below is still the current one.
        bool titled = g_viewer.reader != nullptr && scr_current() != nullptr &&
                      scr_window_title(scr_current(), title) != nullptr && title[0] != '\0';
        // A run that wrote no page never opened its status window: the
        // window below is the application's, so the report's own title is
        // taken.
        if (g_viewer.reader != nullptr && metafile_page_info(g_viewer.reader, 0) == 0 && !g_viewer.run_title.empty()) {
            std::snprintf(title, sizeof title, "%s", g_viewer.run_title.c_str());
            titled = true;
        }
        // aside stays null on failure, so the next call tries to open the window again.
        if (rw_window_open(kViewerScreen, kOpenViewer) != 0) return;
        g_viewer.title_flag = 0;
        if (titled) {
            sm_prop_set_str(PR_CURSCREEN, kPropertyTitle, title);
            g_viewer.title_flag = 1;
        }
        // Must come while the viewer is current, because the size properties are set on the
        // current screen.
        viewport_apply();
        sm_flush();
        g_viewer.aside = rw_screen_pop();
    }
    rw_screen_push(g_viewer.aside);
}

void set_aside() {
    // Pops when the viewer itself is on top; otherwise the pop would take another window off the
    // stack. The pointer is kept for the next bring_forward().
    if (g_viewer.aside != nullptr && scr_current() == g_viewer.aside) rw_screen_pop();
}

int stop_closed() {
    rw_error(kStopClosed);
    // The 1 becomes the result of viewer_preview_step() and tells its caller to stop.
    return 1;
}

}  // namespace

// ---- Interface ------------------------------------------------------------------------

RwViewDrawHook rw_view_draw_hook_set(RwViewDrawHook hook) {
    // Returns the former hook so that a caller can put it back. A GUI drawing must be set before
    // viewer_init(), which otherwise installs the character drawing.
    RwViewDrawHook old = g_draw_hook;
    g_draw_hook = hook;
    return old;
}

RwViewDrawHook rw_view_draw_hook() { return g_draw_hook; }

void viewer_init() {
    // Loaded first, because the item changes and deletions below address items of this script.
    sm_mnscript_load(MNL_APPLIC, kViewerMenuScript);
    rw_printer_gui_check();
    if (rw_gui_hook() != nullptr && rw_view_draw_hook() != nullptr) {
        // The Windows side's GUI drawing, installed with its hook, fits the
        // page to the window at the start.
        g_viewer.zoom = RW_ZOOM_FULL;
    } else {
        // The character drawing, which knows only actual size. The zoom
        // starts there, so that the scroll items work.
        g_viewer.zoom = RW_ZOOM_ACTUAL;
        rw_view_draw_hook_set(rw_view_char_draw);
        sm_n_mnitem_delete(MNL_APPLIC, kViewerMenuScript, kViewMenu, "view_zoomfull");
        sm_n_mnitem_delete(MNL_APPLIC, kViewerMenuScript, kViewMenu, "view_actsize");
    }
    item_set(kViewMenu, "view_sep", MNI_DISPLAY_ON, 0);
    item_set(kViewMenu, "view_tb_config", MNI_DISPLAY_ON, 0);
    static const InstalledFunction kProto[] = {
        {"toolbar_config()", ufn_from(toolbar_config), 0, IF_PROTOTYPED | IF_DISCARD_RESULT, 0, 0},
        {"sm_rw_view_menu(s)", ufn_from(sm_rw_view_menu), 0, IF_PROTOTYPED, 0, 0},
        {"sm_rw_view_update()", ufn_from(sm_rw_view_update), 0, IF_PROTOTYPED, 0, 0},
        {"sm_rw_view_resize_func(i,i,i,i)", ufn_from(sm_rw_view_resize_func), 0, IF_PROTOTYPED, 0, 0},
    };
    int count = static_cast<int>(sizeof kProto / sizeof kProto[0]);
    sm_install(IK_PROTO_FUNCS, kProto, &count);
    static const InstalledFunction kScreen[] = {
        {"sm_rw_view_screen_func", ufn_from(sm_rw_view_screen_func), 0, 0, 0, 0},
    };
    count = 1;
    sm_install(IK_SCREEN_FUNCS, kScreen, &count);
}

// Can be called with no file open and no keys taken: file_close() and routes_give_back() then have
// nothing to release. The aside pointer is dropped without closing its window.
void viewer_shutdown() {
    sm_mnscript_unload(MNL_APPLIC, kViewerMenuScript);
    file_close();
    routes_give_back();
    g_viewer.aside = nullptr;
    viewport_reset();
}

// Mode 0 opens the window on the file; mode 1 opens no window and marks the file as a preview's
// temporary one. A null or empty name closes the present report.
void viewer_show(const RwRunRequest* request, const char* name, int mode) {
    if (name != nullptr && *name != '\0') {
        file_open(name);
    } else {
        file_close();
    }
    if (request != nullptr && g_viewer.reader != nullptr) {
        const int count = metafile_page_info(g_viewer.reader, 0);
        // Numbers outside the report are ignored. Of 10 pages, a request for 3 to 7 gives first =
        // 3, current = 3 and last = 7, while a frompage of 12 changes nothing.
        if (request->frompage >= 1 && request->frompage <= count && request->frompage > g_viewer.first) {
            g_viewer.first = request->frompage;
            g_viewer.current = request->frompage;
        }
        if (request->topage >= 1 && request->topage <= count && request->topage < g_viewer.last)
            g_viewer.last = request->topage;
    }
    if (mode == 0) {
        if (rw_window_open(kViewerScreen, kOpenViewer) == 0) viewport_apply();
    } else if (mode == 1 && name != nullptr) {
        // Set after file_open(), whose file_close() clears temp. From here on the file belongs to
        // the viewer and is deleted when it is closed.
        g_viewer.temp = name;
    }
}

void viewer_open_file(const char* name, int mode) { viewer_show(nullptr, name, mode); }

// The pointer is good until the next file_close(), which a newly opened file or the closing of the
// window brings about.
MetafileReader* viewer_reader() { return g_viewer.reader; }
int viewer_first_page() { return g_viewer.first; }
int viewer_last_page() { return g_viewer.last; }
int viewer_zoom_mode() { return g_viewer.zoom; }
int viewer_draw(int op) { return draw(op); }

// Has to follow viewer_show(), as opening or closing a file clears the title. bring_forward() uses
// it for a report without pages.
void viewer_preview_title(const char* title) { g_viewer.run_title = title != nullptr ? title : ""; }

// Called as a preview run proceeds; a nonzero result means that there is no reader or the viewer
// was closed. Step 1 shows the pages already known and lets the user act briefly. Other steps
// rescan the file first, and step 2 then puts the viewer aside again, while a later one leaves it
// in front.
int viewer_preview_step(int step) {
    if (g_viewer.reader == nullptr) return 1;
    g_viewer.closed = 0;
    if (step == 1) {
        if (metafile_page_info(g_viewer.reader, 0) > 1) {
            bring_forward();
            rw_poll_keys(kPollInterval);
            // Tested before set_aside(): once the window has been closed there is no viewer left
            // to put aside.
            if (g_viewer.closed != 0) return stop_closed();
            set_aside();
        } else if (g_viewer.aside == nullptr) {
            g_viewer.suffix = "(Running...)";
            bring_forward();
            set_aside();
        }
        return g_viewer.closed;
    }
    const int busy = sm_delay_cursor(SM_DEFAULT_CURSOR);
    // The run has written to the file since it was opened, so the reader's page count has to be
    // renewed before it is copied into last.
    metafile_rescan(g_viewer.reader);
    g_viewer.last = metafile_page_info(g_viewer.reader, 0);
    g_viewer.suffix = step == 2 ? "(Running...)" : "";
    bring_forward();
    // Queued before the polling, so that the viewer can take the key in the same step.
    sm_ungetkey(APP3);
    rw_poll_keys(kPollInterval);
    int result = 0;
    if (g_viewer.closed != 0) {
        result = stop_closed();
    } else if (step == 2) {
        set_aside();
    } else if (rw_error_worst() != 0) {
        // A finished run with an error does not leave its preview open. The screen's exit sets
        // closed, which the return below passes on.
        rw_window_close(kCloseViewer);
        viewport_reset();
    }
    sm_delay_cursor(busy);
    return result != 0 ? result : g_viewer.closed;
}

extern "C" int sm_rw_view_menu(const char* command) {
    if (command == nullptr) return -1;
    for (const CommandName& c : kCommands) {
        if (std::strcmp(c.name, command) == 0) return viewer_run_command(c.command);
    }
    return -1;
}

extern "C" int sm_rw_view_update(void) {
    // A preview's title is left empty, so that the name of its temporary file does not appear.
    if (g_viewer.title_flag == 0)
        sm_prop_set_str(PR_CURSCREEN, kPropertyTitle, g_viewer.temp.empty() ? g_viewer.file.c_str() : "");
    const bool pages = g_viewer.current != 0 && g_viewer.last >= g_viewer.first;
    if (pages) {
        char text[128];
        // The suffix follows without a space: "Page 2 of 5(Running...)".
        std::snprintf(text, sizeof text, "Page %d of %d%s", g_viewer.current, g_viewer.last, g_viewer.suffix.c_str());
        message(text);
    } else {
        message(g_viewer.suffix.empty() ? "Empty File" : g_viewer.suffix.c_str());
    }
    // The message is put out now, before the drawing below, which may take a while.
    sm_m_flush();
    // Measured against the permitted range, not the whole report: in a range of 3 to 7, page 3
    // offers no way back.
    const bool back = g_viewer.first < g_viewer.current;
    const bool forward = g_viewer.current < g_viewer.last;
    item_set(kViewMenu, "view_firstpage", MNI_ACTIVE, back ? 1 : 0);
    item_set(kViewMenu, "view_prevpage", MNI_ACTIVE, back ? 1 : 0);
    item_set(kViewMenu, "view_nextpage", MNI_ACTIVE, forward ? 1 : 0);
    item_set(kViewMenu, "view_lastpage", MNI_ACTIVE, forward ? 1 : 0);
    item_set(kViewMenu, "view_gotopage", MNI_ACTIVE, back || forward ? 1 : 0);
    item_set(kViewMenu, "view_actsize", MNI_ACTIVE, pages ? 1 : 0);
    item_set(kViewMenu, "view_zoomfull", MNI_ACTIVE, pages ? 1 : 0);
    item_set(kViewMenu, "view_scrollup", MNI_ACTIVE, pages && g_viewer.zoom == RW_ZOOM_ACTUAL ? 1 : 0);
    item_set(kViewMenu, "view_scrolldown", MNI_ACTIVE, pages && g_viewer.zoom == RW_ZOOM_ACTUAL ? 1 : 0);
    item_set(kFileMenu, "file_save", MNI_ACTIVE, pages ? 1 : 0);
    item_set(kFileMenu, "file_print", MNI_ACTIVE, pages ? 1 : 0);
    if (g_viewer.current != g_viewer.shown) {
        const int busy = sm_delay_cursor(SM_BUSY_CURSOR);
        // The page must be selected before it is drawn, because the drawing takes its measures
        // from the reader's current page.
        if (g_viewer.reader != nullptr && g_viewer.current > 0)
            metafile_select_page(g_viewer.reader, 0, g_viewer.current);
        draw(RW_DRAW_PAGE);
        // Without pages this stays -1, so the next update draws again and picks up pages written
        // since.
        g_viewer.shown = pages ? g_viewer.current : -1;
        sm_delay_cursor(busy);
    }
    return 0;
}

void viewer_message_after(const char* text, int attribute) {
    // Ignored while no viewer is open, when there is no message line to be put back later.
    if (!g_viewer.drawing) return;
    g_viewer.saved_message = text != nullptr ? text : "";
    g_viewer.saved_attribute = attribute;
}

extern "C" int sm_rw_view_screen_func(const char* screen, int flags) {
    (void)screen;
    // Tested first, since an expose call also carries K_ENTRY or K_EXIT. Taken for a real exit, a
    // window opening above the viewer would end the drawing and close the file.
    if ((flags & K_EXPOSE) != 0) {
        // A window above the viewer opened or closed: the page keys belong
        // to the viewer only while it is the current screen.
        if ((flags & K_ENTRY) != 0) routes_take();
        else if ((flags & K_EXIT) != 0) routes_give_back();
        return 0;
    }
    if ((flags & K_ENTRY) != 0 && !g_viewer.drawing) {
        int attribute = 0;
        // Saved before the viewer writes its page number to the same line.
        const char* shown = msgl_current(&attribute);
        g_viewer.saved_message = shown != nullptr ? shown : "";
        g_viewer.saved_attribute = attribute;
        draw(RW_DRAW_BEGIN);
        g_viewer.drawing = true;
        g_viewer.shown = -1;
        sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, kViewerMenuScript, kViewerMainMenu);
        routes_take();
        // The first page is not drawn inside the entry function; the queued key brings the update
        // once the window is up.
        sm_ungetkey(APP3);
    } else if ((flags & K_EXIT) != 0 && g_viewer.drawing) {
        // Comes before file_close(), because the hook is still handed the reader.
        draw(RW_DRAW_END);
        g_viewer.drawing = false;
        sm_menu_remove(MNS_OVERRIDE);
        routes_give_back();
        sm_d_msg_line(g_viewer.saved_message.c_str(), g_viewer.saved_attribute);
        g_viewer.saved_message.clear();
        g_viewer.closed = 1;
        file_close();
        viewport_reset();
        // The window is going away, so a kept pointer would make the next preview push a screen
        // that no longer exists.
        g_viewer.aside = nullptr;
        g_viewer.suffix.clear();
    }
    return 0;
}

extern "C" int sm_rw_view_resize_func(int a, int b, int c, int d) {
    // Only a window of the Windows driver changes the page's scale: a page
    // fitted to it is drawn again.
    (void)a;
    (void)b;
    (void)c;
    (void)d;
    // At actual size the scale does not depend on the window. In the other modes the page number
    // is unchanged, so the shown page is forgotten to force the redraw.
    if (gui_viewer_window() != nullptr && g_viewer.zoom != RW_ZOOM_ACTUAL) {
        g_viewer.shown = -1;
        sm_rw_view_update();
    }
    return 0;
}

extern "C" int toolbar_config(void) {
    // The presentation driver's toolbar dialog; a terminal has no toolbar.
    if (ControlHook control = xi_control_hook()) control(PI_CTL_PROP_NOTICE_3110, 0, nullptr);
    return 0;
}
