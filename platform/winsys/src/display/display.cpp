// The real display: the application's main window (the oldest visible
// top-level window without an owner, its frame) as one SDL window, with the
// real mouse, keyboard, text input and window close as input.
//
// Only a process that never called winsys::reset uses it, and only when
// DISPLAY or WAYLAND_DISPLAY is set and WINSYS_DISPLAY is not "none". The
// window opens at the first idle at which a visible top-level window exists,
// so a program that never shows one never opens it; when SDL cannot open it,
// one line on the error output says so and the run goes on headless, on the
// virtual clock again.
//
// The SDL window shows the desktop's area under the main window, and the
// desktop is kept that area: the screen takes the window's size and the main
// window fills it at (0, 0), so other top-level windows (dialogs, message
// boxes) open over it, inside the SDL window. A size from the window manager
// resizes the screen and the main window, which lays itself out again; its
// maximise, minimise and restore are the main window's; its close is the
// main window's WM_CLOSE. The other way round, when the layer moves or sizes
// the main window (its caption dragged, an edge, the system menu) the SDL
// window moves and sizes with it, and when the main window is maximised the
// SDL window fills the display's usable area and goes back when it is
// restored. The window takes the main window's text as its title, and the
// layer's current cursor as the matching system cursor. The main window's
// caption and frame are the window manager's: the layer draws only its menu
// bar and client area, which fill the SDL window, and where a window manager
// decorates the window the layer's maximise and restore (the system menu)
// are asked of it.
//
// SDL is loaded and the display opened on a helper thread from the program's
// first top-level window on, so that the window opens at once at the first
// idle.
//
// At each idle the rectangles of the desktop that changed (where windows drew,
// where top-level windows were and are) are composed and presented, nothing
// else; an exposure or a new size presents all of it. The X11 present returns
// once the server has the pixels.
//
// SDL's events become the layer's raw input at the time they are read: the
// pointer at the same desktop point, buttons and the wheel (one notch per
// step), keys with the virtual-key and scan codes of the US layout from one
// table, and text input as characters of code page 1252. A key whose
// character comes as text input is marked, so TranslateMessage makes none for
// it; Enter, Tab, Backspace, Escape and keys held with Ctrl or the left Alt
// make theirs through TranslateMessage, and their text input is dropped.
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>

#include "core/world.h"
#include "platform/codepage.h"

namespace ws {

namespace {

// ---- SDL, loaded when the display is first wanted -----------------------------------------
//
// The library is opened only when a window is to be shown, so that programs
// that never show one (the runtime in a terminal, the command-line tools,
// headless runs and tests) do not load it, nor the sound, X and Wayland
// libraries it brings with it.

struct SdlCalls {
    decltype(&SDL_CaptureMouse) CaptureMouse = nullptr;
    decltype(&SDL_ConvertPixels) ConvertPixels = nullptr;
    decltype(&SDL_CreateSystemCursor) CreateSystemCursor = nullptr;
    decltype(&SDL_CreateWindow) CreateWindow = nullptr;
    decltype(&SDL_Delay) Delay = nullptr;
    decltype(&SDL_DestroyWindow) DestroyWindow = nullptr;
    decltype(&SDL_FreeCursor) FreeCursor = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_GetDisplayUsableBounds) GetDisplayUsableBounds = nullptr;
    decltype(&SDL_GetTicks) GetTicks = nullptr;
    decltype(&SDL_GetWindowBordersSize) GetWindowBordersSize = nullptr;
    decltype(&SDL_GetWindowDisplayIndex) GetWindowDisplayIndex = nullptr;
    decltype(&SDL_GetWindowPosition) GetWindowPosition = nullptr;
    decltype(&SDL_GetWindowSize) GetWindowSize = nullptr;
    decltype(&SDL_GetWindowSurface) GetWindowSurface = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_LockSurface) LockSurface = nullptr;
    decltype(&SDL_MaximizeWindow) MaximizeWindow = nullptr;
    decltype(&SDL_MinimizeWindow) MinimizeWindow = nullptr;
    decltype(&SDL_PollEvent) PollEvent = nullptr;
    decltype(&SDL_Quit) Quit = nullptr;
    decltype(&SDL_RestoreWindow) RestoreWindow = nullptr;
    decltype(&SDL_SetCursor) SetCursor = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_SetWindowMinimumSize) SetWindowMinimumSize = nullptr;
    decltype(&SDL_SetWindowPosition) SetWindowPosition = nullptr;
    decltype(&SDL_SetWindowSize) SetWindowSize = nullptr;
    decltype(&SDL_SetWindowTitle) SetWindowTitle = nullptr;
    decltype(&SDL_StartTextInput) StartTextInput = nullptr;
    decltype(&SDL_UnlockSurface) UnlockSurface = nullptr;
    decltype(&SDL_UpdateWindowSurface) UpdateWindowSurface = nullptr;
    decltype(&SDL_UpdateWindowSurfaceRects) UpdateWindowSurfaceRects = nullptr;
};

SdlCalls g_sdl;

// Opens SDL and takes its entry points once; false (with one line on the
// error output) when the library or one of them is missing.
bool load_sdl() {
    static int state = 0;  // 0 not tried, 1 loaded, -1 not available
    if (state != 0) return state > 0;
    state = -1;
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "winsys: cannot load SDL2 (%s); running without the display\n", dlerror());
        return false;
    }
    bool complete = true;
    auto take = [&](auto& entry, const char* name) {
        void* address = dlsym(library, name);
        if (address == nullptr) complete = false;
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(address);
    };
    take(g_sdl.CaptureMouse, "SDL_CaptureMouse");
    take(g_sdl.ConvertPixels, "SDL_ConvertPixels");
    take(g_sdl.CreateSystemCursor, "SDL_CreateSystemCursor");
    take(g_sdl.CreateWindow, "SDL_CreateWindow");
    take(g_sdl.Delay, "SDL_Delay");
    take(g_sdl.DestroyWindow, "SDL_DestroyWindow");
    take(g_sdl.FreeCursor, "SDL_FreeCursor");
    take(g_sdl.GetError, "SDL_GetError");
    take(g_sdl.GetDisplayUsableBounds, "SDL_GetDisplayUsableBounds");
    take(g_sdl.GetTicks, "SDL_GetTicks");
    take(g_sdl.GetWindowBordersSize, "SDL_GetWindowBordersSize");
    take(g_sdl.GetWindowDisplayIndex, "SDL_GetWindowDisplayIndex");
    take(g_sdl.GetWindowPosition, "SDL_GetWindowPosition");
    take(g_sdl.GetWindowSize, "SDL_GetWindowSize");
    take(g_sdl.GetWindowSurface, "SDL_GetWindowSurface");
    take(g_sdl.InitSubSystem, "SDL_InitSubSystem");
    take(g_sdl.LockSurface, "SDL_LockSurface");
    take(g_sdl.MaximizeWindow, "SDL_MaximizeWindow");
    take(g_sdl.MinimizeWindow, "SDL_MinimizeWindow");
    take(g_sdl.PollEvent, "SDL_PollEvent");
    take(g_sdl.Quit, "SDL_Quit");
    take(g_sdl.RestoreWindow, "SDL_RestoreWindow");
    take(g_sdl.SetCursor, "SDL_SetCursor");
    take(g_sdl.SetHint, "SDL_SetHint");
    take(g_sdl.SetWindowMinimumSize, "SDL_SetWindowMinimumSize");
    take(g_sdl.SetWindowPosition, "SDL_SetWindowPosition");
    take(g_sdl.SetWindowSize, "SDL_SetWindowSize");
    take(g_sdl.SetWindowTitle, "SDL_SetWindowTitle");
    take(g_sdl.StartTextInput, "SDL_StartTextInput");
    take(g_sdl.UnlockSurface, "SDL_UnlockSurface");
    take(g_sdl.UpdateWindowSurface, "SDL_UpdateWindowSurface");
    take(g_sdl.UpdateWindowSurfaceRects, "SDL_UpdateWindowSurfaceRects");
    if (!complete) {
        std::fprintf(stderr, "winsys: the SDL2 library lacks an entry point; running without the display\n");
        return false;
    }
    state = 1;
    return true;
}

// ---- Keys ------------------------------------------------------------------------------
//
// Each SDL scan code that has a key of the US layout: its virtual key, its
// set-1 scan code (0x100 marks the extended ones) and, for the keypad's
// digits and point, the virtual key they give with Num Lock off.

constexpr int kExtended = 0x100;

struct KeyEntry {
    SDL_Scancode sdl;
    int vk;
    int scan;
    int vk_no_numlock;
};

constexpr KeyEntry kKeys[] = {
    {SDL_SCANCODE_A, 'A', 0x1E, 0}, {SDL_SCANCODE_B, 'B', 0x30, 0}, {SDL_SCANCODE_C, 'C', 0x2E, 0},
    {SDL_SCANCODE_D, 'D', 0x20, 0}, {SDL_SCANCODE_E, 'E', 0x12, 0}, {SDL_SCANCODE_F, 'F', 0x21, 0},
    {SDL_SCANCODE_G, 'G', 0x22, 0}, {SDL_SCANCODE_H, 'H', 0x23, 0}, {SDL_SCANCODE_I, 'I', 0x17, 0},
    {SDL_SCANCODE_J, 'J', 0x24, 0}, {SDL_SCANCODE_K, 'K', 0x25, 0}, {SDL_SCANCODE_L, 'L', 0x26, 0},
    {SDL_SCANCODE_M, 'M', 0x32, 0}, {SDL_SCANCODE_N, 'N', 0x31, 0}, {SDL_SCANCODE_O, 'O', 0x18, 0},
    {SDL_SCANCODE_P, 'P', 0x19, 0}, {SDL_SCANCODE_Q, 'Q', 0x10, 0}, {SDL_SCANCODE_R, 'R', 0x13, 0},
    {SDL_SCANCODE_S, 'S', 0x1F, 0}, {SDL_SCANCODE_T, 'T', 0x14, 0}, {SDL_SCANCODE_U, 'U', 0x16, 0},
    {SDL_SCANCODE_V, 'V', 0x2F, 0}, {SDL_SCANCODE_W, 'W', 0x11, 0}, {SDL_SCANCODE_X, 'X', 0x2D, 0},
    {SDL_SCANCODE_Y, 'Y', 0x15, 0}, {SDL_SCANCODE_Z, 'Z', 0x2C, 0},
    {SDL_SCANCODE_1, '1', 0x02, 0}, {SDL_SCANCODE_2, '2', 0x03, 0}, {SDL_SCANCODE_3, '3', 0x04, 0},
    {SDL_SCANCODE_4, '4', 0x05, 0}, {SDL_SCANCODE_5, '5', 0x06, 0}, {SDL_SCANCODE_6, '6', 0x07, 0},
    {SDL_SCANCODE_7, '7', 0x08, 0}, {SDL_SCANCODE_8, '8', 0x09, 0}, {SDL_SCANCODE_9, '9', 0x0A, 0},
    {SDL_SCANCODE_0, '0', 0x0B, 0},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, 0}, {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, 0},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, 0}, {SDL_SCANCODE_TAB, VK_TAB, 0x0F, 0},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, 0},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, 0}, {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, 0},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, 0}, {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, 0},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, 0}, {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, 0},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, 0}, {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, 0},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, 0}, {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, 0},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, 0},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, 0}, {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45 | kExtended, 0},
    {SDL_SCANCODE_F1, VK_F1, 0x3B, 0}, {SDL_SCANCODE_F2, VK_F2, 0x3C, 0}, {SDL_SCANCODE_F3, VK_F3, 0x3D, 0},
    {SDL_SCANCODE_F4, VK_F4, 0x3E, 0}, {SDL_SCANCODE_F5, VK_F5, 0x3F, 0}, {SDL_SCANCODE_F6, VK_F6, 0x40, 0},
    {SDL_SCANCODE_F7, VK_F7, 0x41, 0}, {SDL_SCANCODE_F8, VK_F8, 0x42, 0}, {SDL_SCANCODE_F9, VK_F9, 0x43, 0},
    {SDL_SCANCODE_F10, VK_F10, 0x44, 0}, {SDL_SCANCODE_F11, VK_F11, 0x57, 0}, {SDL_SCANCODE_F12, VK_F12, 0x58, 0},
    {SDL_SCANCODE_F13, VK_F12 + 1, 0x64, 0}, {SDL_SCANCODE_F14, VK_F12 + 2, 0x65, 0},
    {SDL_SCANCODE_F15, VK_F12 + 3, 0x66, 0}, {SDL_SCANCODE_F16, VK_F12 + 4, 0x67, 0},
    {SDL_SCANCODE_F17, VK_F12 + 5, 0x68, 0}, {SDL_SCANCODE_F18, VK_F12 + 6, 0x69, 0},
    {SDL_SCANCODE_F19, VK_F12 + 7, 0x6A, 0}, {SDL_SCANCODE_F20, VK_F12 + 8, 0x6B, 0},
    {SDL_SCANCODE_F21, VK_F12 + 9, 0x6C, 0}, {SDL_SCANCODE_F22, VK_F12 + 10, 0x6D, 0},
    {SDL_SCANCODE_F23, VK_F12 + 11, 0x6E, 0}, {SDL_SCANCODE_F24, VK_F24, 0x76, 0},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52 | kExtended, 0}, {SDL_SCANCODE_DELETE, VK_DELETE, 0x53 | kExtended, 0},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47 | kExtended, 0}, {SDL_SCANCODE_END, VK_END, 0x4F | kExtended, 0},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49 | kExtended, 0}, {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51 | kExtended, 0},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B | kExtended, 0}, {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D | kExtended, 0},
    {SDL_SCANCODE_UP, VK_UP, 0x48 | kExtended, 0}, {SDL_SCANCODE_DOWN, VK_DOWN, 0x50 | kExtended, 0},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, 0}, {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, 0},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, 0}, {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D | kExtended, 0},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38, 0},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35 | kExtended, 0}, {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, 0},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, 0}, {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, 0},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C | kExtended, 0},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, 0x4F, VK_END}, {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, 0x50, VK_DOWN},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, 0x51, VK_NEXT}, {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, 0x4B, VK_LEFT},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, 0x4C, VK_CLEAR}, {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, 0x4D, VK_RIGHT},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, 0x47, VK_HOME}, {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, 0x48, VK_UP},
    {SDL_SCANCODE_KP_9, VK_NUMPAD9, 0x49, VK_PRIOR}, {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, VK_INSERT},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, VK_DELETE},
};

const KeyEntry* key_entry(SDL_Scancode code) {
    for (const KeyEntry& k : kKeys)
        if (k.sdl == code) return &k;
    return nullptr;
}

// Keys whose character TranslateMessage makes even on a display.
bool makes_own_character(int vk, Uint16 mod) {
    if (vk == VK_RETURN || vk == VK_TAB || vk == VK_BACK || vk == VK_ESCAPE) return true;
    return (mod & (KMOD_CTRL | KMOD_LALT)) != 0;
}

// ---- Cursors ---------------------------------------------------------------------------

struct CursorEntry {
    const char* name;  // the layer's cursor name
    SDL_SystemCursor sdl;
};

constexpr CursorEntry kCursors[] = {
    {"arrow", SDL_SYSTEM_CURSOR_ARROW},      {"ibeam", SDL_SYSTEM_CURSOR_IBEAM},
    {"wait", SDL_SYSTEM_CURSOR_WAIT},        {"cross", SDL_SYSTEM_CURSOR_CROSSHAIR},
    {"sizenwse", SDL_SYSTEM_CURSOR_SIZENWSE}, {"sizenesw", SDL_SYSTEM_CURSOR_SIZENESW},
    {"sizewe", SDL_SYSTEM_CURSOR_SIZEWE},    {"sizens", SDL_SYSTEM_CURSOR_SIZENS},
    {"sizeall", SDL_SYSTEM_CURSOR_SIZEALL},  {"size", SDL_SYSTEM_CURSOR_SIZEALL},
    {"no", SDL_SYSTEM_CURSOR_NO},            {"hand", SDL_SYSTEM_CURSOR_HAND},
};

SDL_SystemCursor system_cursor(const std::string& name) {
    for (const CursorEntry& c : kCursors)
        if (name == c.name) return c.sdl;
    return SDL_SYSTEM_CURSOR_ARROW;
}

// ---- The window ------------------------------------------------------------------------

struct Display {
    SDL_Window* window = nullptr;
    bool opened = false;        // the window was made (close_display quits SDL)
    bool failed = false;
    bool exposed = false;       // the whole window is to be presented again
    RECT shown{};               // the desktop's area the window shows: the main window's rectangle
    bool known_maximised = false;  // the main window's state as the SDL window last followed it
    bool known_minimised = false;
    SDL_Rect restore{};         // where the SDL window was before the main window maximised it
    std::string title;
    SDL_SystemCursor cursor = SDL_SYSTEM_CURSOR_ARROW;
    SDL_Cursor* cursors[SDL_NUM_SYSTEM_CURSORS] = {};
    bool captured = false;
    bool drop_text = false;     // the last key made its own character: its text input is dropped
    std::vector<HWND> seen;     // top-level windows, in the order they were first seen
    HWND framed = nullptr;      // the window whose caption and frame the window manager draws
    bool pumped = false;        // PeekMessage pumped the display, last at last_pump
    DWORD last_pump = 0;
};

Display g_display;

void close_display() {
    Display& d = g_display;
    if (d.window == nullptr) return;
    for (SDL_Cursor*& c : d.cursors) {
        if (c != nullptr) g_sdl.FreeCursor(c);
        c = nullptr;
    }
    g_sdl.DestroyWindow(d.window);
    d.window = nullptr;
    g_sdl.Quit();
}

bool any_visible_top() {
    for (HWND t : window_of(world().desktop)->children) {
        const Window* tw = window_of(t);
        if (tw != nullptr && (tw->style & WS_VISIBLE)) return true;
    }
    return false;
}

// The oldest visible top-level window without an owner, or null.
HWND main_window() {
    World& w = world();
    Display& d = g_display;
    std::erase_if(d.seen, [](HWND h) { return window_of(h) == nullptr; });
    for (uint32_t v : w.user.values(Kind::window)) {
        const HWND h = handle_of<HWND>(v);
        const Window* win = window_of(h);
        if (h == w.desktop || !is_top_level(win) || (win->style & WS_CHILD)) continue;
        if (std::find(d.seen.begin(), d.seen.end(), h) == d.seen.end()) d.seen.push_back(h);
    }
    for (HWND h : d.seen) {
        const Window* win = window_of(h);
        if ((win->style & WS_VISIBLE) && win->owner == nullptr) return h;
    }
    return nullptr;
}

std::string main_title() {
    HWND main = main_window();
    return main != nullptr ? cp1252_to_utf8(window_of(main)->text) : std::string();
}

bool variable_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}


// The main window's caption and frame are the window manager's: the layer
// draws only its menu bar and client area, which fill the SDL window. Its
// client area is measured again and laid out.
void frame_by_window_manager(HWND main) {
    Display& d = g_display;
    if (main == d.framed) return;
    for (HWND h : {d.framed, main}) {
        Window* w = window_of(h);
        if (w == nullptr) continue;
        w->framed_outside = h == main;
        SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    d.framed = main;
}

// Whether a window manager decorates the window (its frame has a size), so
// that maximising and restoring are asked of it.
bool decorated() {
    int top = 0, left = 0, bottom = 0, right = 0;
    return g_sdl.GetWindowBordersSize(g_display.window, &top, &left, &bottom, &right) == 0 && top + left > 0;
}

// The desktop becomes the area the window shows, which the main window
// fills: the screen takes its size and every top-level window moves by its
// corner, so that the main window stands at (0, 0) and the others keep their
// places over it.
void settle_desktop() {
    Display& d = g_display;
    const int dx = d.shown.left, dy = d.shown.top;
    const int width = width_of(d.shown), height = height_of(d.shown);
    if (dx == 0 && dy == 0 && width == world().options.width && height == world().options.height) return;
    set_screen_size(width, height);
    d.shown = {0, 0, width, height};
    if (dx == 0 && dy == 0) return;
    const std::vector<HWND> tops = window_of(world().desktop)->children;
    for (HWND t : tops) {
        const Window* tw = window_of(t);
        if (tw == nullptr || (tw->style & WS_MINIMIZE)) continue;
        SetWindowPos(t, nullptr, tw->rect.left - dx, tw->rect.top - dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The window has a new size (the window manager's, or one this layer set):
// the desktop takes it and the main window fills it, laid out again.
void fit_to_window(int width, int height) {
    Display& d = g_display;
    if (width <= 0 || height <= 0) return;
    d.exposed = true;
    d.shown = {d.shown.left, d.shown.top, d.shown.left + width, d.shown.top + height};
    settle_desktop();
    HWND main = main_window();
    if (main == nullptr || IsIconic(main)) return;
    SetWindowPos(main, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    d.shown = {0, 0, width, height};
}

// ---- Opening the display ahead of the window ----------------------------------------------
//
// Loading SDL (and the X, Wayland and sound libraries it brings) takes about
// as long as the runtime's own start. It is begun on a helper thread when the
// program makes its first top-level window, while the program goes on
// building its windows, together with fontconfig's start, which the first
// text needs. The helper touches nothing of the layer. SDL's video start,
// which opens the display, stays on the program's thread at the first idle,
// after the helper has ended: it may start a D-Bus session by forking the
// process, and a child forked beside another running thread can stay stuck
// on a lock that thread held, with the program waiting for it for ever.

struct VideoStart {
    bool started = false;  // SDL's video was started (successfully or not)
    bool ok = false;
    std::string error;  // why the display could not be opened
};

// Loads SDL once, from whichever thread comes first.
bool sdl_loaded() {
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] { loaded = load_sdl(); });
    return loaded;
}

VideoStart g_video;

// On the program's thread only, with no helper running.
const VideoStart& start_video() {
    VideoStart& result = g_video;
    if (result.started) return result;
    result.started = true;
    [&] {
        if (!sdl_loaded()) return;
        // Signals stay the program's, the window surface is copied by the
        // processor, and closing the window is a request the program answers.
        g_sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        g_sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        g_sdl.SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        g_sdl.SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        g_sdl.SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // Only the servers the variables name, never SDL's offscreen stand-in.
        std::string drivers;
        if (variable_set("WAYLAND_DISPLAY")) drivers = "wayland";
        if (variable_set("DISPLAY")) drivers += drivers.empty() ? "x11" : ",x11";
        g_sdl.SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        if (g_sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) {
            result.error = g_sdl.GetError();
            return;
        }
        result.ok = true;
    }();
    return result;
}

std::thread* g_helper = nullptr;

// Waits for the helper. At exit, SDL's video started for a window that never
// came is closed again.
void join_helper() {
    if (g_helper != nullptr && g_helper->joinable()) g_helper->join();
}

void end_helper() {
    join_helper();
    if (!g_display.opened && g_video.ok) g_sdl.Quit();
}

bool open_display() {
    join_helper();
    const VideoStart& video = start_video();
    if (!video.ok) {
        if (!video.error.empty())
            std::fprintf(stderr, "winsys: cannot open the display (%s); running without it\n", video.error.c_str());
        return false;
    }
    Display& d = g_display;
    // The window is the main window: of its size, or of the display's
    // usable area when it is maximised.
    HWND main = main_window();
    d.shown = {0, 0, world().options.width, world().options.height};
    if (main != nullptr && !IsIconic(main)) d.shown = screen_rect(window_of(main));
    int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
    d.known_maximised = main != nullptr && IsZoomed(main);
    SDL_Rect usable{};
    if (d.known_maximised && g_sdl.GetDisplayUsableBounds(0, &usable) == 0) {
        d.restore = {usable.x + usable.w / 8, usable.y + usable.h / 8, usable.w * 3 / 4, usable.h * 3 / 4};
        x = usable.x;
        y = usable.y;
        d.shown.right = d.shown.left + usable.w;
        d.shown.bottom = d.shown.top + usable.h;
    }
    d.title = main_title();
    d.window = g_sdl.CreateWindow(d.title.c_str(), x, y, width_of(d.shown), height_of(d.shown),
                                  SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (d.window == nullptr) {
        std::fprintf(stderr, "winsys: cannot open a window on the display (%s); running without it\n",
                     g_sdl.GetError());
        g_sdl.Quit();
        return false;
    }
    frame_by_window_manager(main);
    // No smaller than a window's minimum tracking size.
    g_sdl.SetWindowMinimumSize(d.window, GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK));
    fit_to_window(width_of(d.shown), height_of(d.shown));
    g_sdl.StartTextInput();
    d.opened = true;
    std::atexit(close_display);
    return true;
}

// Presents the desktop's changed rectangles within the shown area, or all of
// it after an exposure or a change of size.
void present() {
    Display& d = g_display;
    SDL_Surface* surface = g_sdl.GetWindowSurface(d.window);
    const bool all = d.exposed;
    std::vector<RECT> rects = take_damage(d.shown);
    if (surface == nullptr) return;
    if (all) rects.assign(1, d.shown);
    if (rects.empty()) return;
    d.exposed = false;
    if (SDL_MUSTLOCK(surface) && g_sdl.LockSurface(surface) != 0) return;
    std::vector<uint32_t> pixels;
    std::vector<SDL_Rect> updated;
    for (RECT r : rects) {
        // In window coordinates, within the surface.
        OffsetRect(&r, -d.shown.left, -d.shown.top);
        const RECT bounds{0, 0, surface->w, surface->h};
        if (!IntersectRect(&r, &r, &bounds)) continue;
        const int width = width_of(r), height = height_of(r);
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        RECT area = r;
        OffsetRect(&area, d.shown.left, d.shown.top);
        compose_desktop(area, pixels.data(), width);
        caret_draw(pixels.data(), width, height, POINT{area.left, area.top}, true);
        const int bytes = surface->format->BytesPerPixel;
        g_sdl.ConvertPixels(width, height, SDL_PIXELFORMAT_XRGB8888, pixels.data(),
                            width * static_cast<int>(sizeof(uint32_t)), surface->format->format,
                            static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(r.top) * surface->pitch +
                                static_cast<ptrdiff_t>(r.left) * bytes,
                            surface->pitch);
        updated.push_back({r.left, r.top, width, height});
    }
    if (SDL_MUSTLOCK(surface)) g_sdl.UnlockSurface(surface);
    if (all)
        g_sdl.UpdateWindowSurface(d.window);
    else if (!updated.empty())
        g_sdl.UpdateWindowSurfaceRects(d.window, updated.data(), static_cast<int>(updated.size()));
}

// The SDL window follows the main window: its place and size when the layer
// moved or sized it (its caption dragged, an edge, the system menu), the
// display's usable area when it was maximised, back when it was restored,
// minimised with it. While a move or size holds the capture the window
// follows live and the desktop settles when it ends.
void follow_main_window() {
    Display& d = g_display;
    HWND main = main_window();
    if (main == nullptr) return;
    const Window* w = window_of(main);
    if (w->style & WS_MINIMIZE) {
        if (!d.known_minimised) {
            d.known_minimised = true;
            g_sdl.MinimizeWindow(d.window);
        }
        return;
    }
    if (d.known_minimised) {
        d.known_minimised = false;
        g_sdl.RestoreWindow(d.window);
    }
    frame_by_window_manager(main);
    const bool maximised = (w->style & WS_MAXIMIZE) != 0;
    if (maximised != d.known_maximised) {
        d.known_maximised = maximised;
        if (decorated()) {
            // The window manager maximises and restores; the size it gives
            // comes back as a size change.
            if (maximised)
                g_sdl.MaximizeWindow(d.window);
            else
                g_sdl.RestoreWindow(d.window);
            return;
        }
        if (maximised) {
            SDL_Rect usable{};
            if (g_sdl.GetDisplayUsableBounds(std::max(0, g_sdl.GetWindowDisplayIndex(d.window)), &usable) != 0) return;
            g_sdl.GetWindowPosition(d.window, &d.restore.x, &d.restore.y);
            d.restore.w = width_of(d.shown);
            d.restore.h = height_of(d.shown);
            g_sdl.SetWindowPosition(d.window, usable.x, usable.y);
            g_sdl.SetWindowSize(d.window, usable.w, usable.h);
            fit_to_window(usable.w, usable.h);
        } else {
            // Back where it was, at the main window's restored size.
            const RECT r = screen_rect(w);
            if (d.restore.w > 0) g_sdl.SetWindowPosition(d.window, d.restore.x, d.restore.y);
            g_sdl.SetWindowSize(d.window, width_of(r), height_of(r));
            d.shown = r;
            d.exposed = true;
        }
        return;
    }
    const RECT r = screen_rect(w);
    if (!EqualRect(&r, &d.shown)) {
        int x = 0, y = 0;
        g_sdl.GetWindowPosition(d.window, &x, &y);
        if (r.left != d.shown.left || r.top != d.shown.top)
            g_sdl.SetWindowPosition(d.window, x + r.left - d.shown.left, y + r.top - d.shown.top);
        if (width_of(r) != width_of(d.shown) || height_of(r) != height_of(d.shown))
            g_sdl.SetWindowSize(d.window, width_of(r), height_of(r));
        d.shown = r;
        d.exposed = true;
    }
    if (world().capture == nullptr) settle_desktop();
}

void follow_title() {
    Display& d = g_display;
    const std::string title = main_title();
    if (title == d.title) return;
    d.title = title;
    g_sdl.SetWindowTitle(d.window, title.c_str());
}

void follow_cursor() {
    Display& d = g_display;
    const SDL_SystemCursor want = system_cursor(cursor_name_of(world().current_cursor));
    if (want == d.cursor && d.cursors[want] != nullptr) return;
    if (d.cursors[want] == nullptr) d.cursors[want] = g_sdl.CreateSystemCursor(want);
    if (d.cursors[want] == nullptr) return;
    g_sdl.SetCursor(d.cursors[want]);
    d.cursor = want;
}

// The real pointer is captured while the layer holds the capture, so a drag
// that leaves the window goes on.
void follow_capture() {
    Display& d = g_display;
    const bool want = world().capture != nullptr;
    if (want == d.captured) return;
    d.captured = want;
    g_sdl.CaptureMouse(want ? SDL_TRUE : SDL_FALSE);
}

Button button_of(Uint8 sdl) {
    return sdl == SDL_BUTTON_RIGHT ? Button::right : sdl == SDL_BUTTON_MIDDLE ? Button::middle : Button::left;
}

// AltGr: the key of a layout's third level. The display reports it as the
// right Alt (it tells the two apart on no layout), or as the mode key.
bool is_alt_gr(const SDL_Keysym& key) {
    return key.scancode == SDL_SCANCODE_RALT || key.sym == SDLK_MODE || key.scancode == SDL_SCANCODE_MODE;
}

void display_take_key(const SDL_KeyboardEvent& e) {
    Display& d = g_display;
    const bool is_down = e.type == SDL_KEYDOWN;
    if (is_alt_gr(e.keysym)) {
        // As Windows has it: AltGr is the left Ctrl and the right Alt together,
        // so that it neither opens the menu bar alone nor makes the keys typed
        // with it Alt keys; the characters come from the text input.
        if (is_down) {
            d.drop_text = false;
            queue_key(VK_CONTROL, true, 0x1D, false);
            queue_key(VK_MENU, true, 0x38 | kExtended, false);
        } else {
            queue_key(VK_MENU, false, 0x38 | kExtended, false);
            queue_key(VK_CONTROL, false, 0x1D, false);
        }
        return;
    }
    const KeyEntry* k = key_entry(e.keysym.scancode);
    if (is_down) d.drop_text = makes_own_character(k != nullptr ? k->vk : 0, e.keysym.mod);
    if (k == nullptr) return;
    int vk = k->vk;
    if (k->vk_no_numlock != 0 && !(e.keysym.mod & KMOD_NUM)) vk = k->vk_no_numlock;
    queue_key(vk, is_down, k->scan, is_down && !d.drop_text);
}

void take_text(const char* text) {
    if (g_display.drop_text) return;
    std::string_view rest(text);
    while (!rest.empty()) {
        uint32_t cp = 0;
        const int n = utf8_decode(rest, &cp);
        if (n <= 0) {
            rest.remove_prefix(1);
            continue;
        }
        rest.remove_prefix(static_cast<size_t>(n));
        const int byte = cp1252_from_unicode(cp);
        if (byte < 0x20 || byte == 0x7F || cp1252_undefined(static_cast<unsigned char>(byte))) continue;
        queue_char(byte);
    }
}

// The window manager gave the window its size: the main window fills it.
void fit_to_current_size() {
    int width = 0, height = 0;
    g_sdl.GetWindowSize(g_display.window, &width, &height);
    fit_to_window(width, height);
}

void take_window_event(const SDL_WindowEvent& e) {
    Display& d = g_display;
    switch (e.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (e.data1 != width_of(d.shown) || e.data2 != height_of(d.shown)) fit_to_window(e.data1, e.data2);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (HWND main = main_window(); main != nullptr && !IsZoomed(main)) {
                d.known_maximised = true;
                ShowWindow(main, SW_MAXIMIZE);
                fit_to_current_size();
            }
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (HWND main = main_window(); main != nullptr && !IsIconic(main)) {
                d.known_minimised = true;
                ShowWindow(main, SW_MINIMIZE);
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (HWND main = main_window(); main != nullptr && (IsIconic(main) || IsZoomed(main))) {
                d.known_minimised = false;
                d.known_maximised = false;
                ShowWindow(main, SW_RESTORE);
                fit_to_current_size();
            }
            break;
        case SDL_WINDOWEVENT_CLOSE: {
            HWND target = main_window();
            if (target == nullptr) target = world().active;
            if (target != nullptr) PostMessageA(target, WM_CLOSE, 0, 0);
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST: switch_app(winsys::App::away); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: switch_app(winsys::App::back); break;
        case SDL_WINDOWEVENT_EXPOSED: d.exposed = true; break;
        default: break;
    }
}

// A point of the window on the desktop.
POINT desktop_point(int x, int y) { return POINT{x + g_display.shown.left, y + g_display.shown.top}; }

void take_event(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEMOTION:
            queue_mouse(InputEvent::mouse_move, desktop_point(e.motion.x, e.motion.y), Button::left, 0);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT &&
                e.button.button != SDL_BUTTON_MIDDLE)
                break;
            queue_mouse(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::button_down : InputEvent::button_up,
                        desktop_point(e.button.x, e.button.y), button_of(e.button.button), 0);
            break;
        case SDL_MOUSEWHEEL: {
            int notches = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (notches != 0)
                queue_mouse(InputEvent::wheel, desktop_point(e.wheel.mouseX, e.wheel.mouseY), Button::left, notches);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: display_take_key(e.key); break;
        case SDL_TEXTINPUT: take_text(e.text.text); break;
        case SDL_WINDOWEVENT: take_window_event(e.window); break;
        default: break;
    }
}

}  // namespace

bool display_wanted() {
    if (world().tested || g_display.failed) return false;
    const char* choice = std::getenv("WINSYS_DISPLAY");
    if (choice != nullptr && std::strcmp(choice, "none") == 0) return false;
    return variable_set("DISPLAY") || variable_set("WAYLAND_DISPLAY");
}

void display_prepare() {
    if (g_helper != nullptr || !display_wanted()) return;
    try {
        g_helper = new std::thread([] {
            fonts_prepare();
            sdl_loaded();
        });
    } catch (const std::system_error&) {
        return;  // no thread: the main thread does it all when it comes to it
    }
    std::atexit(end_helper);
}

bool display_at_idle() {
    Display& d = g_display;
    if (d.window == nullptr) {
        if (!display_wanted() || !any_visible_top()) return false;
        if (!open_display()) {
            d.failed = true;
            stop_real_clock();
            return false;
        }
    }
    follow_main_window();
    follow_title();
    follow_capture();
    present();
    // After the pixels: the first cursor reads the cursor theme's files.
    follow_cursor();
    return true;
}

// PeekMessage pumps the display at most once in this many milliseconds of the
// layer's clock: a look at SDL's queue costs a call to the display server and
// a present, tens of microseconds, and a program that looks at its queue
// between the lines of a long run would spend most of its time there. Keys
// typed meanwhile wait no longer than this.
constexpr DWORD kPumpInterval = 10;

void display_pump() {
    Display& d = g_display;
    if (d.window == nullptr) return;
    const DWORD time = now();
    if (d.pumped && time - d.last_pump < kPumpInterval) return;
    d.pumped = true;
    d.last_pump = time;
    SDL_Event e;
    while (g_sdl.PollEvent(&e)) take_event(e);
    present();
}

// Waits for input by polling SDL's queue and sleeping between looks, in
// steps of at most kWaitStep ms. SDL's own blocking wait is not used: it wakes
// itself by sending an event to the window over a second X connection, and
// when the window is destroyed right after a close request that event can
// reach the server after the window has gone, which ends the process with an
// X error. A picture asked for by SIGUSR1 ends the wait at the end of the
// step the signal arrives in.
constexpr int kWaitStep = 10;

void display_wait(int timeout_ms) {
    SDL_Event e;
    const Uint32 start = g_sdl.GetTicks();
    const Uint32 wait = static_cast<Uint32>(std::max(timeout_ms, 0));
    while (!g_sdl.PollEvent(&e)) {
        const Uint32 waited = g_sdl.GetTicks() - start;
        if (waited >= wait || shot_asked()) return;
        g_sdl.Delay(std::min<Uint32>(wait - waited, kWaitStep));
    }
    take_event(e);
    while (g_sdl.PollEvent(&e)) take_event(e);
}

}  // namespace ws
