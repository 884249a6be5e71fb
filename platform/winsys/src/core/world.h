// The state of the window layer: one world per process, made at the first call
// with default options and replaced by winsys::reset. Every area keeps its
// state here so that reset starts them all afresh in one place.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "winsys/testing.h"
#include "winsys/win32.h"

namespace ws {

using winsys::Button;

// ---- Handles ---------------------------------------------------------------------------
//
// A handle value holds the slot in bits 0-15, the slot's generation in bits
// 16-27 and the family in bits 28-30; bit 31 is clear and family 0 is never
// used, so no small integer is ever taken for a handle.

inline constexpr uint32_t kFamilyUser = 1;    // windows, hooks, accelerator tables, cursors, resources
inline constexpr uint32_t kFamilyGdi = 2;
inline constexpr uint32_t kFamilyGlobal = 3;  // global memory
inline constexpr uint32_t kFamilyDde = 4;
inline constexpr uint32_t kFamilyImageList = 5;
inline constexpr uint32_t kFamilyKernel = 6;  // modules, processes, monitors

enum class Kind : uint8_t {
    window, hook, accel, cursor, resource, module, process, global, monitor, printer, icon, imagelist,
    // GDI objects (src/draw/objects.h)
    region, brush, pen, bitmap, dc, palette, metafile, font,
    // menus (src/menus/)
    menu,
};

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
};

class HandleTable {
public:
    explicit HandleTable(uint32_t family) : family_(family) {}
    // Takes the object; returns its handle value.
    uint32_t add(std::unique_ptr<Object> object);
    // The live object of the kind behind the value, or null.
    Object* get(uint32_t value, Kind kind) const;
    template <class T>
    T* get_as(uint32_t value, Kind kind) const { return static_cast<T*>(get(value, kind)); }
    // Frees the slot (its generation moves on) and gives the object back.
    std::unique_ptr<Object> remove(uint32_t value);
    // The handle values of the live objects of a kind, in slot order.
    std::vector<uint32_t> values(Kind kind) const;
    void clear();

private:
    struct Slot {
        uint16_t generation = 0;
        std::unique_ptr<Object> object;
    };
    uint32_t family_;
    std::vector<Slot> slots_;
    std::vector<uint16_t> free_;
};

// A rectangle's width and height.
inline int width_of(const RECT& r) { return r.right - r.left; }
inline int height_of(const RECT& r) { return r.bottom - r.top; }

// The caption's height, a scroll bar's width and an icon's side, in pixels.
inline constexpr int kCaptionHeight = 18;
inline constexpr int kScrollBarWidth = 16;
inline constexpr int kStandardIconSize = 32;

inline uint32_t value_of(const void* handle) {
    uintptr_t v = reinterpret_cast<uintptr_t>(handle);
    return v > 0x7FFFFFFFu ? 0 : static_cast<uint32_t>(v);
}
template <class H>
H handle_of(uint32_t value) {
    return reinterpret_cast<H>(static_cast<uintptr_t>(value));
}

// Extra class and window bytes hold words at byte offsets; an offset whose
// word does not fit reads as nothing and changes nothing.
template <class T>
bool extra_read(const std::vector<uint8_t>& bytes, int offset, T* out) {
    if (offset < 0 || static_cast<size_t>(offset) + sizeof(T) > bytes.size()) return false;
    std::memcpy(out, bytes.data() + offset, sizeof(T));
    return true;
}
template <class T>
bool extra_write(std::vector<uint8_t>& bytes, int offset, T value) {
    if (offset < 0 || static_cast<size_t>(offset) + sizeof(T) > bytes.size()) return false;
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
    return true;
}

// ---- Classes and windows ------------------------------------------------------------------

struct Class {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cls_extra = 0;
    int wnd_extra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON icon_small = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH brush = nullptr;
    std::string menu_name;
    bool system = false;
    std::vector<uint8_t> extra;
    int windows = 0;
};

struct ScrollBar {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int track = 0;
    UINT disabled = 0;  // ESB_ flags
};

struct Prop {
    ATOM atom = 0;  // the name: a text name is kept as its global atom
    HANDLE data = nullptr;
};

// The own state of a standard control (src/controls and the other control
// folders), freed with its window.
struct ControlState {
    virtual ~ControlState() = default;
};

struct Window : Object {
    Window() : Object(Kind::window) {}
    HWND self = nullptr;
    Class* cls = nullptr;
    HWND parent = nullptr;  // the desktop for top-level windows
    HWND owner = nullptr;
    std::vector<HWND> children;  // z-order, top first
    DWORD style = 0;
    DWORD ex_style = 0;
    LONG_PTR id = 0;
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    WNDPROC proc = nullptr;
    std::string text;
    std::vector<uint8_t> extra;
    LONG_PTR user_data = 0;
    RECT rect{};    // window rectangle in the parent's client coordinates
    RECT client{};  // client rectangle, same coordinates
    RECT normal{};  // the restored rectangle
    POINT min_pos{-1, -1};
    POINT max_pos{-1, -1};
    std::vector<Prop> props;
    ScrollBar hbar, vbar;
    HICON small_icon = nullptr;
    HICON big_icon = nullptr;
    HMENU system_menu = nullptr;  // the window's own copy, made when first asked for
    // The display's window manager draws its caption and frame (the main
    // window on a display): the layer's non-client area is only its menu
    // bar, client edge and scroll bars.
    bool framed_outside = false;
    bool destroying = false;
    std::unique_ptr<ControlState> control;
};

// ---- Queue, timers, hooks, input ------------------------------------------------------------

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT period;
    DWORD due;
    TIMERPROC proc;
};

struct Hook : Object {
    Hook() : Object(Kind::hook) {}
    HHOOK self = nullptr;
    int id = 0;
    HOOKPROC proc = nullptr;
};

struct AccelTable : Object {
    AccelTable() : Object(Kind::accel) {}
    std::vector<ACCEL> entries;
};

struct Cursor : Object {
    Cursor() : Object(Kind::cursor) {}
    std::string name;
};

// Raw input from a script step, turned into a message when the queue takes it.
struct InputEvent {
    enum Type { key_down, key_up, character, mouse_move, button_down, button_up, wheel } type;
    int vk = 0;
    int ch = 0;
    Button button = Button::left;
    int notches = 0;
    POINT point{0, 0};
    DWORD time = 0;
    int scan = -1;           // a real key's scan code, 0x100 for the extended bit; -1: the layout's
    bool by_text = false;    // a real key whose character comes as text input, not from TranslateMessage
};

struct Caret {
    HWND owner = nullptr;
    int width = 0;
    int height = 0;
    POINT pos{0, 0};
    int hide_count = 1;
    DWORD since = 0;         // the clock when its blinking last began with the caret on
    bool drawn_on = false;   // whether the last picture taken showed it
    RECT drawn_at{};         // where on the screen it was last drawn
};

struct ClickMemory {
    HWND hwnd = nullptr;
    UINT message = 0;  // the button-down message
    bool client = true;  // pressed in the client area (a double click needs the same area)
    DWORD time = 0;
    POINT point{0, 0};
    bool valid = false;
};

// ---- Kernel objects --------------------------------------------------------------------

struct GlobalBlock : Object {
    GlobalBlock() : Object(Kind::global) {}
    std::vector<uint8_t> bytes;
    UINT flags = 0;
    int locks = 0;
};

struct Module : Object {
    Module() : Object(Kind::module) {}
    void* library = nullptr;  // dlopen handle; the program's own for the main module
    std::string name;
    std::string path;         // the library's file, as the loader names it (empty for the main module)
    int loads = 0;
    bool main = false;
};

struct Resource : Object {
    Resource() : Object(Kind::resource) {}
    HMODULE module = nullptr;
    std::string type;  // "#n" for a number
    std::string name;
    std::vector<uint8_t> bytes;
};

struct Process : Object {
    Process() : Object(Kind::process) {}
    int pid = 0;
    bool exited = false;
    int code = 0;
};

struct Monitor : Object {
    Monitor() : Object(Kind::monitor) {}
    RECT rect{};
    bool primary = false;
};

// ---- Clipboard (src/clipboard) ----------------------------------------------------------

struct ClipboardEntry {
    UINT format = 0;
    HANDLE data = nullptr;
};

struct Clipboard {
    bool open = false;
    HWND opener = nullptr;
    HWND owner = nullptr;
    std::vector<ClipboardEntry> entries;  // in the order they were set
};

// The text a global memory block holds, up to its first NUL or its end; ""
// for no block.
std::string block_text(HANDLE block);

// ---- The world ----------------------------------------------------------------------

struct World {
    winsys::WorldOptions options;
    bool tested = false;  // reset was called: a test drives this world
    HandleTable user{kFamilyUser};
    HandleTable global{kFamilyGlobal};
    HandleTable kernel{kFamilyKernel};
    HandleTable gdi{kFamilyGdi};
    HandleTable image_lists{kFamilyImageList};
    std::vector<HGDIOBJ> stock;  // by stock object number, made when first asked for

    std::vector<std::unique_ptr<Class>> classes;
    std::vector<std::string> atoms;  // atom 0xC000 + index; empty when deleted
    HWND desktop = nullptr;
    std::vector<HMONITOR> monitors;
    HMODULE main_module = nullptr;

    // Queue.
    std::deque<MSG> posted;
    bool quit = false;
    int quit_code = 0;
    std::deque<InputEvent> input;
    bool has_cooked = false;
    MSG cooked{};
    bool cooked_by_text = false;
    MSG last_key{};  // the last key message taken, and whether its character comes as text input
    bool last_key_by_text = false;
    DWORD message_time = 0;
    POINT message_pos{0, 0};
    int send_depth = 0;

    std::vector<Timer> timers;
    UINT_PTR next_thread_timer = 1;
    std::vector<HHOOK> filters;  // newest first

    // Input state.
    BYTE keys[256]{};        // as of the last message taken
    BYTE async_keys[256]{};  // as of now
    BYTE input_keys[256]{};  // as of the input event being turned into a message
    int cursor_shown = 0;
    POINT cursor{0, 0};
    bool clipped = false;
    RECT clip{};
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    bool app_active = false;
    HWND away_focus = nullptr;
    HWND away_active = nullptr;
    ClickMemory last_click;
    bool alt_alone = false;  // Alt went down and nothing else since (menus)
    HCURSOR current_cursor = nullptr;
    Caret caret;

    // Clock.
    DWORD clock = 0;
    bool real_clock = false;
    uint64_t real_start = 0;

    // Script.
    std::deque<winsys::Step> steps;
    DWORD last_step_time = 0;
    int idle_failures = 0;
    bool script_failed = false;
    bool real_input_checked = false;
    std::function<void(const std::string&)> failure_handler;

    // Recorded calls.
    std::vector<winsys::MessageBoxCall> boxes;
    std::vector<winsys::RecordedCall> calls;
    int beeps = 0;

    // Spy: every message each window received, by handle value.
    bool spy_on = false;
    std::vector<std::pair<uint32_t, winsys::SpyEntry>> spy;

    std::string world_dir;
    bool world_dir_temporary = false;
    bool printers_from_system_done = false;  // printers_from_system ran
    DWORD last_error = 0;

    // Clipboard (src/clipboard).
    Clipboard clipboard;
};

World& world();

// ---- Shared helpers between the areas -----------------------------------------------------------

Window* window_of(HWND hwnd);
Window* window_or_desktop(HWND hwnd);  // null means the desktop
bool is_top_level(const Window* w);
HWND top_level_of(HWND hwnd);
bool is_descendant(HWND ancestor, HWND hwnd);
// Window rectangle and client rectangle in screen coordinates.
RECT screen_rect(const Window* w);
RECT screen_client(const Window* w);
// Where the window's client origin lies on the screen.
POINT client_origin(const Window* w);
// Calls the window procedure through the spy.
LRESULT deliver(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Class lookup: the instance's own, then global, then system classes.
Class* find_class(std::string_view name, HINSTANCE instance);
Class* class_by_name(LPCSTR name, HINSTANCE instance);
void register_system_class(const WNDCLASSEXA& wc);
bool equal_nocase(std::string_view a, std::string_view b);

// Frame widths and the non-client rule, for a style.
struct Frame {
    int left, top, right, bottom;
};
Frame frame_of(DWORD style, DWORD ex_style, bool menu);
// Recomputes the client rectangle through WM_NCCALCSIZE.
void calc_client(Window* w);
// Applies the scroll-bar rule; true when a bar was shown or hidden.
void update_scroll_frame(Window* w);
int frame_width(DWORD style, DWORD ex_style);
// The styles the layer draws and measures a window's non-client area by:
// without the caption and frame when the window manager draws them.
DWORD drawn_style(const Window* w);
DWORD drawn_ex_style(const Window* w);
LRESULT default_hit_test(Window* w, POINT screen_point);
// Where a window's caption buttons and its system-menu box lie, in window
// coordinates; an empty rectangle for a button the window lacks.
struct CaptionButtons {
    RECT system{};
    RECT minimise{};
    RECT maximise{};
    RECT close{};
};
CaptionButtons caption_buttons(const Window* w);
// The caption button held down (HTCLOSE, HTMAXBUTTON, HTMINBUTTON) of a
// window, drawn pressed; 0 for none.
void set_pressed_caption_button(HWND hwnd, LRESULT button);
// The move and size loop of SC_MOVE and SC_SIZE (src/core/sizemove.cpp):
// by the mouse from a screen point when the command's low four bits name a
// place (HTCAPTION for a move, a WMSZ_ edge for a size), else by the keys.
void size_move_loop(HWND hwnd, WPARAM command, POINT screen_point);
// A press on a caption button, followed until the button comes up; the
// system command when it comes up over the same button.
void track_caption_button(HWND hwnd, LRESULT button);
// Keyboard and mouse messages, client and non-client: what a modal loop that
// holds the capture keeps from other windows.
bool is_input_message(UINT message);
void default_min_max(Window* w, MINMAXINFO* info);
RECT default_client(const Window* w, const RECT& rect);
void default_pos_changed(HWND hwnd, const WINDOWPOS* wp);
void send_size_and_move(HWND hwnd);
void set_window_pos(Window* w, HWND after, int x, int y, int cx, int cy, UINT flags);
void unlink_child(Window* parent, HWND child);

// Input and focus, as destruction and the queue need them.
void activate(HWND hwnd, WPARAM how);
void forget_window(HWND hwnd);  // focus, capture, activation, caret move on
void activate_other(HWND hwnd);  // activation moves from a window going away
void kill_window_timers(HWND hwnd);
bool take_input(MSG* out, HWND filter, UINT first, UINT last, bool remove);
void update_key_state(const MSG& msg);
bool due_timer(MSG* out, HWND filter, UINT first, UINT last, bool remove);
DWORD next_timer_due(bool* any);
HCURSOR standard_cursor(LPCSTR id);
const char* cursor_name_of(HCURSOR cursor);

// The longest side a window has: a larger size asked for is cut to it.
constexpr int kMaxWindowSide = 32767;

// Starts fontconfig (its configuration and caches) once, on whichever thread
// asks first; a second caller waits until it is done (src/font/fonts.cpp).
void fonts_prepare();

// Painting (src/draw/paint.cpp): surfaces and update regions follow the
// windows, and the queue asks for a window to paint.
void draw_reset();
void draw_forget(HWND hwnd);
void draw_window_changed(HWND hwnd, const RECT& old_rect, const RECT& old_client, bool was_visible);
bool paint_message(MSG* out, HWND filter, UINT first, UINT last);
// Draws the frame, caption and scroll bars; active_state 1 or 0 draws the
// caption so, -1 as the window's activation is.
void draw_nonclient(HWND hwnd, int active_state = -1);
// The non-client area needs drawing at the next paint.
void frame_changed(HWND hwnd);
// Outside a test's printers (printers_keep_pages false), names the default
// printer, once per world, after the system spooler's default destination
// (src/draw/print.cpp).
void printers_from_system();
// Where the parts of a window scroll bar lie along [start, end) of its long
// side: the arrows at both ends, the track between them, and the thumb (none,
// thumb 0, when the bar is disabled or cannot scroll). span is the number of
// positions the thumb moves over.
struct ScrollParts {
    int arrow = 0;
    int track = 0;
    int thumb = 0;
    int thumb_at = 0;
    long long span = 0;
};
ScrollParts scroll_parts(const ScrollBar& bar, int start, int end);
// Window scroll bars by mouse (src/controls/scrollbar.cpp): a press on the bar
// (SB_HORZ or SB_VERT) at a screen point, followed until the button is released.
void track_scroll_bar(HWND hwnd, int bar, POINT screen_point);

// The bytes from a pointer to the end of the global memory block holding it;
// false when no block holds it.
bool global_bounds(const void* pointer, size_t* available);

// Watched runs (src/harness/png.cpp): pictures at idle and on request;
// whether surfaces were drawn on since the last ask (src/draw/paint.cpp).
void shots_at_idle(bool drawn);
void take_shot();
// The script's snap step: NAME.png in the pictures' folder (".png" added
// unless given), a numbered picture when the name is empty.
void take_named_shot(const std::string& name);
// A name the snap step takes: a plain file name, no folder, not hidden.
bool shot_name_valid(std::string_view name);
// Whether a SIGUSR1 asked for a numbered picture that the next idle takes.
bool shot_asked();
bool surfaces_changed(bool clear);
// The desktop's pixels over an area (screen coordinates): its colour, then
// the top-level windows from the bottom up; pitch counts pixels.
void compose_desktop(const RECT& area, uint32_t* out, int pitch);
// The rectangles of the desktop within an area that changed since the last
// call (drawing, and top-level windows that moved, changed size, showed or
// hid, and the caret where its look changed), in screen coordinates; the
// record starts afresh.
std::vector<RECT> take_damage(const RECT& area);
// Gives the screen (the desktop window, the virtual display and its first
// monitor) a new size.
void set_screen_size(int width, int height);
// The caret (src/draw/caret.cpp): drawn over a picture as the screen shows
// it, inverted in its blink phase, into pixels of width x height whose (0, 0)
// is screen_origin; whether its look changed since the last picture that
// showed it, and the screen rectangles to present again when it did (where
// it was drawn and where it is now).
void caret_draw(uint32_t* pixels, int width, int height, POINT screen_origin, bool desktop);
void caret_draw(winsys::Image& image, POINT screen_origin, bool desktop);
bool caret_changed();
std::vector<RECT> caret_damage();

// Clock.
DWORD now();
void set_clock(DWORD ms);
void start_real_clock();
// Back to the virtual clock, which goes on from the real clock's time.
void stop_real_clock();

// Harness.
void report_failure(const std::string& text);
// Called when GetMessage or WaitMessage finds nothing: runs the next step,
// moves the clock to the next timer, waits on real input, or handles the
// failure of a wait with nothing left.
void wait_idle();
void run_step(const winsys::Step& step);
// Queues the raw input of a script step, or of a real key (its scan code with
// 0x100 for the extended bit, and whether its character comes as text input).
void queue_key(int vk, bool down, int scan = -1, bool by_text = false);
void queue_char(int ch);
void queue_mouse(InputEvent::Type type, POINT screen_point, Button button, int notches);
// The virtual key and Shift that type a character on the US layout; false for
// a character no key types.
bool key_for_char(unsigned char ch, int* vk, bool* shift);
void switch_app(winsys::App app);

// The real display (src/display): the desktop in one SDL window, for a
// process that never called winsys::reset, when DISPLAY or WAYLAND_DISPLAY is
// set and WINSYS_DISPLAY is not "none".
bool display_wanted();
// The program made its first top-level window: on a display, SDL is loaded
// and the display opened on a helper thread (and fontconfig started) while
// the program goes on, so that the window opens at once at the first idle.
void display_prepare();
// At idle: opens the window at the first idle with a visible top-level window,
// makes the SDL window follow the main window (place, size, state, text),
// presents what changed on the desktop, and follows the cursor. True while
// the window is open.
bool display_at_idle();
// Without waiting: queues every pending SDL event as input and presents what
// changed, while the window is open. PeekMessage calls it, so that a program
// busy between idles (a long report run looking at its queue) sees the keys
// typed meanwhile and shows what it drew.
void display_pump();
// Sleeps until an SDL event or timeout_ms, then queues every pending event as
// input.
void display_wait(int timeout_ms);

void record_call(const std::string& what, const std::string& arguments, HWND owner = nullptr);
std::string format_text(const char* text);

// Standard controls (src/controls): registers their system classes.
void register_control_classes();

// Dialogs (src/dialogs): answers a script's dialog step, false with *why set
// when no dialog of its kind is open; forgets every dialog at reset.
bool dialog_answer_step(const winsys::Step& step, std::string* why);
void dialogs_reset();
// Framework window objects (src/frame/): each drops its tie to its window.
void frame_reset();
// Menus and MDI (src/menus/, src/mdi/).
void menus_reset();
void register_menu_classes();
void register_mdi_classes();
// Draws a window's menu bar into its window DC along the band at top, from
// left to right (window coordinates).
void draw_menu_bar(HWND hwnd, HDC dc, int left, int top, int right);
// The system commands that run the menu loop (SC_KEYMENU, SC_MOUSEMENU).
void menu_system_command(HWND hwnd, WPARAM command, LPARAM lparam);
// For an MDI child, whether it is its client's active child; false for any
// other window.
bool mdi_child_active(HWND hwnd);
// The MDI child that holds a window (or is it), when that child is not the
// active one; null otherwise.
HWND mdi_inactive_child_of(HWND hwnd);
// A window goes: its system menu with it, and a menu loop it owns ends.
void menu_forget_window(HWND hwnd);
// The script's menu step: chooses the item a path of texts names in the
// active window's menu bar; false when the path names nothing.
bool menu_step(const std::string& path, std::string* why);

// ---- Common controls and OLE (src/commctrl, src/ole, src/dde) -------------------------------
// Registers the common controls' system classes; the world calls it once.
void make_common_controls();
// The input queue tells the common controls where the pointer moved (screen
// coordinates), before the move's message goes out: a tooltip pops when the
// pointer leaves its tool.
void pointer_moved(POINT screen_point);
// The script's drop_files step (src/ole/dropfiles.cpp): false when no window
// under the point, or above it, accepts files.
bool drop_files_at(POINT screen_point, const std::vector<std::string>& files);
// A new world forgets the DDE partners (src/dde) and the OLE clipboard,
// drop targets and start-up count (src/ole).
void dde_reset();
void ole_reset();

}  // namespace ws
