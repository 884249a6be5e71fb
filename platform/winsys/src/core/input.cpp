// Keyboard and mouse input, focus, activation, capture, the caret and cursors.
//
// Script steps queue raw input (keys, characters, pointer moves, buttons,
// wheel notches) with the step's time and pointer. The queue turns the first
// raw event into a message when a GetMessage or PeekMessage reaches input:
// keys go to the focus window (to the active window as system keys when no
// window has the focus); pointer messages to the capture window, else to the
// topmost visible window under the pointer whose WM_NCHITTEST is not
// HTTRANSPARENT, passing over disabled children to their parent. A press on a
// window of an inactive top-level window first sends WM_MOUSEACTIVATE and
// activates it; every pointer message follows a WM_SETCURSOR.
//
// Key state is synchronous with the queue: GetKeyState answers as of the last
// message taken, GetAsyncKeyState as of the last step. The US layout gives the
// scan codes and the characters of TranslateMessage.
#include <algorithm>
#include <cstdlib>

#include "core/world.h"

namespace ws {

namespace {

// Bits of one key's byte in the three key tables of the world: async_keys moves when a step is
// queued, input_keys when the raw event is turned into a message, and keys when update_key_state
// is given a message.
constexpr BYTE kDown = 0x80;
constexpr BYTE kToggled = 0x01;
constexpr DWORD kDoubleClickTime = 500;
// The largest difference allowed on either axis, inclusive: presses at x 10 and x 14 still pair,
// 10 and 15 do not.
constexpr int kDoubleClickDistance = 4;
constexpr UINT kCaretBlinkTime = 530;

struct StandardCursor {
    int id;
    const char* name;
};
// The names double as cursor identity, because make_cursor looks cursors up by name. An id that is
// not in the table makes standard_cursor return null.
constexpr StandardCursor kStandardCursors[] = {
    {32512, "arrow"},  {32513, "ibeam"},    {32514, "wait"},     {32515, "cross"},  {32516, "uparrow"},
    {32640, "size"},   {32641, "icon"},     {32642, "sizenwse"}, {32643, "sizenesw"}, {32644, "sizewe"},
    {32645, "sizens"}, {32646, "sizeall"},  {32648, "no"},       {32649, "hand"},   {32650, "appstarting"},
    {32651, "help"},
};

// Set-1 scan codes of the US layout.
int scan_code(int vk) {
    if (vk >= 'A' && vk <= 'Z') {
        // Indexed by letter, not by keyboard position: 'C' is index 2 and gives 46.
        static const int letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
        return letters[vk - 'A'];
    }
    // The digit row runs from 1 to 9 and then 0, so '1' gives 2 and '9' gives 10, while '0'
    // follows with 11 and needs its own case.
    if (vk >= '1' && vk <= '9') return 2 + (vk - '1');
    if (vk == '0') return 11;
    if (vk >= VK_F1 && vk <= VK_F1 + 9) return 59 + (vk - VK_F1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        // The pad shares its codes with the navigation keys: pad 0 and Insert both give 82. Only
        // the extended flag, added in cook_key, tells the two apart.
        static const int pad[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
        return pad[vk - VK_NUMPAD0];
    }
    switch (vk) {
        case VK_ESCAPE: return 1;
        case VK_OEM_MINUS: return 12;
        case VK_OEM_PLUS: return 13;
        case VK_BACK: return 14;
        case VK_TAB: return 15;
        case VK_OEM_4: return 26;
        case VK_OEM_6: return 27;
        case VK_RETURN: return 28;
        case VK_CONTROL: return 29;
        case VK_OEM_1: return 39;
        case VK_OEM_7: return 40;
        case VK_OEM_3: return 41;
        case VK_SHIFT: return 42;
        case VK_OEM_5: return 43;
        case VK_OEM_COMMA: return 51;
        case VK_OEM_PERIOD: return 52;
        case VK_OEM_2: return 53;
        case VK_MULTIPLY: return 55;
        case VK_MENU: return 56;
        case VK_SPACE: return 57;
        case VK_CAPITAL: return 58;
        case VK_NUMLOCK: return 69;
        case VK_SCROLL: return 70;
        case VK_HOME: return 71;
        case VK_UP: return 72;
        case VK_PRIOR: return 73;
        case VK_SUBTRACT: return 74;
        case VK_LEFT: return 75;
        case VK_RIGHT: return 77;
        case VK_ADD: return 78;
        case VK_END: return 79;
        case VK_DOWN: return 80;
        case VK_NEXT: return 81;
        case VK_INSERT: return 82;
        case VK_DELETE: return 83;
        case VK_DECIMAL: return 83;
        case VK_F11: return 87;
        case VK_F12: return 88;
        // F13 gives 0x64 and F24 gives 0x6F. Zero stands for a key without a code here.
        default: return vk >= VK_F1 + 12 && vk <= VK_F24 ? 0x64 + (vk - VK_F1 - 12) : 0;
    }
}

// Keys that carry the extended bit in a key message. Without it, an arrow key would look the same
// as the pad key that shares its scan code.
bool extended_key(int vk) {
    switch (vk) {
        case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_LEFT: case VK_UP: case VK_RIGHT:
        case VK_DOWN: case VK_INSERT: case VK_DELETE: case VK_DIVIDE: case VK_NUMLOCK: return true;
        default: return false;
    }
}

struct OemKey {
    int vk;
    char plain;
    char shifted;
};
// Read in both directions: char_for_key goes from key to character and key_for_char from character
// to key, so one edit here changes both.
constexpr OemKey kOemKeys[] = {
    {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},      {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'},     {VK_OEM_6, ']', '}'},      {VK_OEM_7, '\'', '"'},
};
// Indexed by the digit: Shift with '1' is index 1, '!'. The array also holds the string's end
// mark, so loops over it must stop at 10.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// The character a key makes with the modifiers, or -1.
int char_for_key(int vk, bool shift, bool ctrl, bool caps) {
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter makes the control characters 1 to 26, whatever Shift and Caps Lock
        // say: Ctrl+C is 'C' - 'A' + 1 = 3.
        if (ctrl) return vk - 'A' + 1;
        // Shift and Caps Lock cancel each other, so a capital comes only when exactly one of them
        // is on.
        return (shift != caps) ? vk : vk - 'A' + 'a';
    }
    if (vk >= '0' && vk <= '9') {
        if (ctrl) return -1;
        return shift ? kShiftedDigits[vk - '0'] : vk;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
    switch (vk) {
        case VK_SPACE: return ' ';
        case VK_RETURN: return ctrl ? 10 : 13;
        case VK_TAB: return ctrl ? -1 : 9;
        case VK_BACK: return ctrl ? 127 : 8;
        case VK_ESCAPE: return 27;
        case VK_MULTIPLY: return '*';
        case VK_ADD: return '+';
        case VK_SUBTRACT: return '-';
        case VK_DECIMAL: return '.';
        case VK_DIVIDE: return '/';
        default: break;
    }
    for (const OemKey& k : kOemKeys) {
        if (k.vk != vk) continue;
        // With Ctrl, only the bracket and backslash keys make a character; the other keys of the
        // table make none, and Shift does not matter.
        if (ctrl) {
            if (vk == VK_OEM_4) return 27;
            if (vk == VK_OEM_5) return 28;
            if (vk == VK_OEM_6) return 29;
            return -1;
        }
        return shift ? k.shifted : k.plain;
    }
    return -1;
}

bool down(const BYTE* keys, int vk) { return (keys[vk] & kDown) != 0; }

void press_key(BYTE* keys, int vk, bool is_down) {
    if (is_down) {
        // The toggle flips only on the way from up to down. A held key repeats its press, and
        // without the kDown test each repeat would flip Caps Lock again.
        if (!(keys[vk] & kDown) && (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL)) keys[vk] ^= kToggled;
        keys[vk] |= kDown;
    } else {
        keys[vk] &= static_cast<BYTE>(~kDown);
    }
}

int button_vk(Button b) { return b == Button::left ? VK_LBUTTON : b == Button::right ? VK_RBUTTON : VK_MBUTTON; }

UINT button_message(Button b, bool is_down) {
    switch (b) {
        case Button::left: return is_down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        case Button::right: return is_down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        default: return is_down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    }
}

// Builds the MK_ flags of a mouse message. The caller passes input_keys, so the flags match the
// event being turned into a message and not the later state in async_keys.
WPARAM mouse_keys(const BYTE* keys) {
    WPARAM mk = 0;
    if (down(keys, VK_LBUTTON)) mk |= MK_LBUTTON;
    if (down(keys, VK_RBUTTON)) mk |= MK_RBUTTON;
    if (down(keys, VK_MBUTTON)) mk |= MK_MBUTTON;
    if (down(keys, VK_SHIFT)) mk |= MK_SHIFT;
    if (down(keys, VK_CONTROL)) mk |= MK_CONTROL;
    return mk;
}

// A null hwnd means that nothing was hit and the search should go on behind; the code is then
// meaningless.
struct Hit {
    HWND hwnd = nullptr;
    LRESULT code = HTNOWHERE;
};

// Finds the deepest window at a screen point, children before their parent. The point must already
// lie in w. An empty result means w let the point through, so the caller tries the next sibling.
Hit hit_in(Window* w, POINT p) {
    // The handle is kept because WM_NCHITTEST runs window code that may destroy w. After the
    // recursive calls, only the handle is used, and it is looked up again.
    HWND hwnd = w->self;
    RECT client = screen_client(w);
    if (PtInRect(&client, p)) {
        // A copy, since a window procedure called during the walk may add, remove or reorder
        // children. Handles in it can go stale, hence the null test on each one.
        std::vector<HWND> children = w->children;
        for (HWND c : children) {
            Window* cw = window_of(c);
            if (cw == nullptr || !(cw->style & WS_VISIBLE)) continue;
            RECT r = screen_rect(cw);
            if (!PtInRect(&r, p)) continue;
            // Leaving the loop, rather than going on, keeps siblings behind the disabled child
            // from getting the point.
            if (cw->style & WS_DISABLED) break;  // the parent takes it
            Hit h = hit_in(cw, p);
            if (h.hwnd != nullptr) return h;
        }
    }
    if (window_of(hwnd) == nullptr) return {};
    LRESULT code = deliver(hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
    if (code == HTTRANSPARENT || window_of(hwnd) == nullptr) return {};
    return {hwnd, code};
}

// Tries the top-level windows in list order, topmost first. A disabled one is not skipped here:
// cook_mouse needs to find it so it can answer with HTERROR.
Hit hit_window(POINT p) {
    World& w = world();
    std::vector<HWND> tops = window_of(w.desktop)->children;
    for (HWND top : tops) {
        Window* tw = window_of(top);
        if (tw == nullptr || !(tw->style & WS_VISIBLE)) continue;
        RECT r = screen_rect(tw);
        if (!PtInRect(&r, p)) continue;
        Hit h = hit_in(tw, p);
        if (h.hwnd != nullptr) return h;
    }
    return {};
}

// True when neither the window nor a parent below the desktop is disabled. A handle with no window
// passes as enabled, so existence must be checked separately.
bool enabled_chain(HWND hwnd) {
    for (Window* w = window_of(hwnd); w != nullptr && w->self != world().desktop; w = window_of(w->parent))
        if (w->style & WS_DISABLED) return false;
    return true;
}

// Turns a key event into its message; false when no window takes it.
bool cook_key(const InputEvent& e, MSG* out) {
    World& w = world();
    const bool is_down = e.type == InputEvent::key_down;
    // Must be read before press_key changes the table, or every press would look like a repeat in
    // bit 30.
    const bool was_down = down(w.input_keys, e.vk);
    // Recorded even when no window takes the key, so the modifiers of later events stay right.
    press_key(w.input_keys, e.vk, is_down);
    HWND target = w.focus;
    bool system = false;
    if (target == nullptr) {
        target = w.active;
        system = true;
    }
    if (target == nullptr || !enabled_chain(target)) return false;
    const bool alt = down(w.input_keys, VK_MENU);
    const bool ctrl = down(w.input_keys, VK_CONTROL);
    // Ctrl with Alt counts as AltGr and stays an ordinary key. VK_MENU is tested by itself
    // because, on its release, the table already shows Alt as up.
    if ((alt && !ctrl) || e.vk == VK_F10 || e.vk == VK_MENU) system = true;
    UINT message = is_down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // A scan code given by the caller is used whole, its 0x100 extended bit included; a negative
    // one means it is worked out from the key. Left arrow becomes 75 | 0x100.
    const int scan = e.scan >= 0 ? e.scan : scan_code(e.vk) | (extended_key(e.vk) ? 0x100 : 0);
    LPARAM lparam = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    if (scan & 0x100) lparam |= 1 << 24;
    if (alt && !ctrl) lparam |= 1 << 29;
    // Bit 30 is the previous state and bit 31 the release. A first press of 'A' gives 0x001E0001,
    // since its scan code is 30; its release gives 0xC01E0001.
    if (!is_down || was_down) lparam |= 1 << 30;
    if (!is_down) lparam |= static_cast<LPARAM>(1u << 31);
    *out = MSG{target, message, static_cast<WPARAM>(e.vk), static_cast<LPARAM>(static_cast<int32_t>(lparam)), e.time, e.point};
    // Kept beside the cooked message, as MSG has no room for it. take_input hands it on for
    // TranslateMessage to read.
    w.cooked_by_text = is_down && e.by_text;
    return true;
}

// Characters go to the focus window only; unlike keys, they do not fall back to the active window
// and are dropped without a focus.
bool cook_char(const InputEvent& e, MSG* out) {
    World& w = world();
    HWND target = w.focus;
    if (target == nullptr || !enabled_chain(target)) return false;
    *out = MSG{target, WM_CHAR, static_cast<WPARAM>(e.ch), 1, e.time, e.point};
    return true;
}

bool cook_mouse(const InputEvent& e, MSG* out) {
    World& w = world();
    const bool is_down = e.type == InputEvent::button_down;
    // Done before the flags are built, so a left press carries MK_LBUTTON and its release does
    // not. It also holds for events that are dropped further down.
    if (e.type == InputEvent::button_down || e.type == InputEvent::button_up)
        press_key(w.input_keys, button_vk(e.button), is_down);
    if (e.type == InputEvent::wheel) {
        // The wheel follows the focus, not the pointer or the capture, and its lParam stays in
        // screen coordinates.
        HWND target = w.focus != nullptr ? w.focus : w.active;
        if (target == nullptr || !enabled_chain(target)) return false;
        // Passing through SHORT keeps the sign in the high word: one notch back is -120, stored as
        // 0xFF88.
        const WORD delta = static_cast<WORD>(static_cast<SHORT>(e.notches * WHEEL_DELTA));
        *out = MSG{target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(mouse_keys(w.input_keys)), delta),
                   MAKELPARAM(static_cast<WORD>(e.point.x), static_cast<WORD>(e.point.y)), e.time, e.point};
        return true;
    }
    if (e.type == InputEvent::mouse_move) pointer_moved(e.point);
    UINT message = e.type == InputEvent::mouse_move ? WM_MOUSEMOVE : button_message(e.button, is_down);
    Hit hit;
    if (w.capture != nullptr) {
        // Capture skips hit testing, activation and WM_SETCURSOR. The position is still made
        // relative to the client area below, so it can be negative when the pointer is outside.
        hit = {w.capture, HTCLIENT};
    } else {
        hit = hit_window(e.point);
        if (hit.hwnd == nullptr) return false;
        if (!enabled_chain(hit.hwnd)) {
            // A disabled window gets no mouse message, but it is told of the attempt through
            // HTERROR with the message that was held back.
            deliver(hit.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hit.hwnd),
                    MAKELPARAM(static_cast<WORD>(HTERROR), static_cast<WORD>(message)));
            return false;
        }
        if (is_down) {
            HWND top = top_level_of(hit.hwnd);
            if (top != w.active || !w.app_active) {
                // The window under the pointer answers for its top-level window. The answer
                // decides two things separately: whether to activate, and whether the press is
                // eaten or still delivered.
                LRESULT r = deliver(hit.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                    MAKELPARAM(static_cast<WORD>(hit.code), static_cast<WORD>(message)));
                if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) activate(top, WA_CLICKACTIVE);
                if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;
                // Each delivery may destroy the window, so its handle is checked again before the
                // next use.
                if (window_of(hit.hwnd) == nullptr) return false;
            }
            // A press in an inactive MDI child activates it.
            if (HWND mdi_child = mdi_inactive_child_of(hit.hwnd)) {
                deliver(mdi_child, WM_CHILDACTIVATE, 0, 0);
                if (window_of(hit.hwnd) == nullptr) return false;
            }
        }
        deliver(hit.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hit.hwnd),
                MAKELPARAM(static_cast<WORD>(hit.code), static_cast<WORD>(message)));
        if (window_of(hit.hwnd) == nullptr) return false;
    }
    Window* target = window_of(hit.hwnd);
    if (target == nullptr) return false;
    const bool client = hit.code == HTCLIENT;
    if (is_down) {
        // A second press close in time and place on the same window is a double click.
        ClickMemory& last = w.last_click;
        // In the client area, the window's class must ask for double clicks with CS_DBLCLKS;
        // elsewhere in the window they come without asking.
        const bool wants = client ? (target->cls->style & CS_DBLCLKS) != 0 : hit.code != HTNOWHERE;
        if (wants && last.valid && last.hwnd == hit.hwnd && last.message == message && last.client == client &&
            e.time - last.time <= kDoubleClickTime && std::abs(e.point.x - last.point.x) <= kDoubleClickDistance &&
            std::abs(e.point.y - last.point.y) <= kDoubleClickDistance) {
            // The step from press to double click is 2 for all three buttons, so the left button's
            // difference serves each: WM_RBUTTONDOWN 0x204 becomes 0x206.
            message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
            // Forgetting the click makes a third quick press a plain press again, which can then
            // start a new pair.
            last.valid = false;
        } else {
            last = {hit.hwnd, message, client, e.time, e.point, true};
        }
    }
    // Client messages carry client coordinates and key flags. Non-client ones carry screen
    // coordinates and the hit code, with the message moved to its twin: WM_LBUTTONDOWN 0x201 -
    // 0x200 + 0xA0 = 0xA1.
    if (client) {
        POINT p = e.point;
        ScreenToClient(hit.hwnd, &p);
        *out = MSG{hit.hwnd, message, mouse_keys(w.input_keys),
                   MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)), e.time, e.point};
    } else {
        *out = MSG{hit.hwnd, message - WM_MOUSEMOVE + WM_NCMOUSEMOVE, static_cast<WPARAM>(hit.code),
                   MAKELPARAM(static_cast<WORD>(e.point.x), static_cast<WORD>(e.point.y)), e.time, e.point};
    }
    return true;
}

// Turns raw events into a message until one succeeds. Events that no window takes are used up on
// the way, so false means that the queue is empty.
bool cook_next(MSG* out) {
    World& w = world();
    while (!w.input.empty()) {
        InputEvent e = w.input.front();
        // Removed before it is handled, because handling it can run window code that asks for
        // input itself; the same event must not be met twice.
        w.input.pop_front();
        bool made = false;
        switch (e.type) {
            case InputEvent::key_down:
            case InputEvent::key_up: made = cook_key(e, out); break;
            case InputEvent::character: made = cook_char(e, out); break;
            default: made = cook_mouse(e, out); break;
        }
        if (made) return true;
    }
    return false;
}

POINT clamp_to_clip(POINT p) {
    World& w = world();
    if (w.clipped) {
        // The right and bottom edges lie outside the clip: 0 to 100 allows 0 to 99. The max keeps
        // the upper bound from falling below the lower one for an empty rectangle, which
        // std::clamp requires.
        p.x = std::clamp<LONG>(p.x, w.clip.left, std::max(w.clip.left, w.clip.right - 1));
        p.y = std::clamp<LONG>(p.y, w.clip.top, std::max(w.clip.top, w.clip.bottom - 1));
    }
    return p;
}

Cursor* cursor_of(HCURSOR c) { return world().user.get_as<Cursor>(value_of(c), Kind::cursor); }

// Returns the existing cursor of that name if there is one, so loading a cursor twice gives equal
// handles and the table does not grow.
HCURSOR make_cursor(const std::string& name) {
    World& w = world();
    for (uint32_t v : w.user.values(Kind::cursor))
        if (w.user.get_as<Cursor>(v, Kind::cursor)->name == name) return handle_of<HCURSOR>(v);
    auto c = std::make_unique<Cursor>();
    c->name = name;
    return handle_of<HCURSOR>(w.user.add(std::move(c)));
}

}  // namespace

// Answers from a single cooked message held in the world. It is made once and stays there until
// taken, so peeking repeatedly neither repeats the messages sent while making it nor changes it.
bool take_input(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    World& w = world();
    if (!w.has_cooked) {
        if (!cook_next(&w.cooked)) return false;
        w.has_cooked = true;
    }
    const MSG& m = w.cooked;
    // First and last both zero mean no range, as in GetMessage.
    const bool range = (first == 0 && last == 0) || (m.message >= first && m.message <= last);
    const bool window = filter == nullptr || m.hwnd == filter || is_descendant(filter, m.hwnd);
    // A message that fails the filter stays held, and the events behind it wait, which preserves
    // input order.
    if (!range || !window) return false;
    *out = m;
    if (remove) {
        w.has_cooked = false;
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
            // Remembered so that TranslateMessage can recognise this very key when the program
            // passes it back.
            w.last_key = m;
            w.last_key_by_text = w.cooked_by_text;
        }
        w.cooked_by_text = false;
    }
    return true;
}

// Brings the table behind GetKeyState up to date with one message. It reads the message alone,
// never the raw queue, so the program sees keys change in step with its messages.
void update_key_state(const MSG& msg) {
    World& w = world();
    // Alt pressed with no key or button after it yet, and not with Ctrl held
    // (AltGr is both): its release opens the bar.
    const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    if (down && (msg.wParam & 0xFF) == static_cast<WPARAM>(VK_MENU)) {
        // Only the first press arms the flag. A repeat has bit 30 set and leaves it alone, so a
        // key pressed meanwhile is not forgotten.
        if (!(msg.lParam & (1 << 30))) w.alt_alone = (w.keys[VK_CONTROL] & kDown) == 0;
    } else if (down || (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MOUSELAST && msg.message != WM_MOUSEMOVE)) {
        w.alt_alone = false;
    }
    switch (msg.message) {
        case WM_KEYDOWN: case WM_SYSKEYDOWN: press_key(w.keys, static_cast<int>(msg.wParam & 0xFF), true); break;
        case WM_KEYUP: case WM_SYSKEYUP: press_key(w.keys, static_cast<int>(msg.wParam & 0xFF), false); break;
        case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK:
            press_key(w.keys, VK_LBUTTON, true); break;
        case WM_LBUTTONUP: case WM_NCLBUTTONUP: press_key(w.keys, VK_LBUTTON, false); break;
        case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK:
            press_key(w.keys, VK_RBUTTON, true); break;
        case WM_RBUTTONUP: case WM_NCRBUTTONUP: press_key(w.keys, VK_RBUTTON, false); break;
        case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_NCMBUTTONDOWN: case WM_NCMBUTTONDBLCLK:
            press_key(w.keys, VK_MBUTTON, true); break;
        case WM_MBUTTONUP: case WM_NCMBUTTONUP: press_key(w.keys, VK_MBUTTON, false); break;
        default: break;
    }
}

// Records the key at once for GetAsyncKeyState and queues the rest. Time and pointer are fixed
// here, so a message read much later still tells when and where it happened.
void queue_key(int vk, bool is_down, int scan, bool by_text) {
    World& w = world();
    vk &= 0xFF;
    press_key(w.async_keys, vk, is_down);
    InputEvent e{};
    e.type = is_down ? InputEvent::key_down : InputEvent::key_up;
    e.vk = vk;
    e.scan = scan;
    e.by_text = by_text;
    e.point = w.cursor;
    e.time = now();
    w.input.push_back(e);
}

// Queues a ready character that bypasses the key tables and TranslateMessage; cook_char later
// makes it a WM_CHAR.
void queue_char(int ch) {
    World& w = world();
    InputEvent e{};
    e.type = InputEvent::character;
    e.ch = ch & 0xFF;
    e.point = w.cursor;
    e.time = now();
    w.input.push_back(e);
}

void queue_mouse(InputEvent::Type type, POINT screen_point, Button button, int notches) {
    World& w = world();
    // The clip is applied before the event is built, so the queued position and GetCursorPos
    // agree.
    w.cursor = clamp_to_clip(screen_point);
    if (type == InputEvent::button_down || type == InputEvent::button_up)
        press_key(w.async_keys, button_vk(button), type == InputEvent::button_down);
    InputEvent e{};
    e.type = type;
    e.button = button;
    e.notches = notches;
    e.point = w.cursor;
    e.time = now();
    w.input.push_back(e);
}

// The reverse of char_for_key without Ctrl: '!' gives the key '1' with shift set. When it returns
// false, vk has not been written.
bool key_for_char(unsigned char ch, int* vk, bool* shift) {
    *shift = false;
    if (ch >= 'a' && ch <= 'z') {
        *vk = ch - 'a' + 'A';
        return true;
    }
    if (ch >= 'A' && ch <= 'Z') {
        *vk = ch;
        *shift = true;
        return true;
    }
    if (ch >= '0' && ch <= '9') {
        *vk = ch;
        return true;
    }
    for (int d = 0; d < 10; ++d) {
        if (kShiftedDigits[d] == ch) {
            *vk = '0' + d;
            *shift = true;
            return true;
        }
    }
    for (const OemKey& k : kOemKeys) {
        if (k.plain == ch || k.shifted == ch) {
            *vk = k.vk;
            *shift = k.shifted == ch;
            return true;
        }
    }
    switch (ch) {
        case ' ': *vk = VK_SPACE; return true;
        case '\n': case '\r': *vk = VK_RETURN; return true;
        case '\t': *vk = VK_TAB; return true;
        case '\b': *vk = VK_BACK; return true;
        case 27: *vk = VK_ESCAPE; return true;
        default: return false;
    }
}

void activate(HWND hwnd, WPARAM how) {
    World& w = world();
    HWND top = top_level_of(hwnd);
    if (top == nullptr) return;
    HWND old = w.active;
    // Being active is not enough while the application is away; then the rest must still run to
    // bring it back.
    if (old == top && w.app_active) return;
    if (Window* tw = window_of(top)) {
        // The active window comes to the top of its siblings.
        if (Window* desktop = window_of(w.desktop)) {
            // Taken out first and then put back ahead of its peers. A window without WS_EX_TOPMOST
            // goes behind the topmost ones: with two of those in front, it lands at index 2.
            unlink_child(desktop, top);
            auto& list = desktop->children;
            auto pos = list.begin();
            if (!(tw->ex_style & WS_EX_TOPMOST))
                while (pos != list.end() && window_of(*pos) != nullptr && (window_of(*pos)->ex_style & WS_EX_TOPMOST)) ++pos;
            list.insert(pos, top);
        }
    }
    // The old window hears of its loss while w.active still names it. Its handler may destroy the
    // new one, hence the check that follows.
    if (old != nullptr && old != top && window_of(old) != nullptr) {
        deliver(old, WM_NCACTIVATE, FALSE, 0);
        deliver(old, WM_ACTIVATE, MAKEWPARAM(static_cast<WORD>(WA_INACTIVE), static_cast<WORD>(IsIconic(old))),
                reinterpret_cast<LPARAM>(top));
    }
    if (window_of(top) == nullptr) return;
    w.active = top;
    if (!w.app_active) {
        w.app_active = true;
        // A copy again, since WM_ACTIVATEAPP handlers may change the list being walked.
        std::vector<HWND> tops = window_of(w.desktop)->children;
        for (HWND t : tops) deliver(t, WM_ACTIVATEAPP, TRUE, 0);
    }
    if (window_of(top) == nullptr) return;
    deliver(top, WM_NCACTIVATE, TRUE, 0);
    deliver(top, WM_ACTIVATE, MAKEWPARAM(static_cast<WORD>(how), static_cast<WORD>(IsIconic(top))),
            reinterpret_cast<LPARAM>(old == top ? nullptr : old));
    // A focus left in another top-level window goes.
    if (w.focus != nullptr && top_level_of(w.focus) != w.active) SetFocus(nullptr);
}

// Drops the references the input state holds to a window and those under it. Activation comes
// last: by then the focus is already cleared, so activating the next window sends no WM_KILLFOCUS
// to the one that is going.
void forget_window(HWND hwnd) {
    World& w = world();
    if (w.capture != nullptr && is_descendant(hwnd, w.capture)) {
        HWND old = w.capture;
        // Cleared before the message, so a handler that asks for the capture already sees none.
        w.capture = nullptr;
        deliver(old, WM_CAPTURECHANGED, 0, 0);
    }
    if (w.focus != nullptr && is_descendant(hwnd, w.focus)) w.focus = nullptr;
    if (w.caret.owner != nullptr && is_descendant(hwnd, w.caret.owner)) DestroyCaret();
    if (w.away_focus != nullptr && is_descendant(hwnd, w.away_focus)) w.away_focus = nullptr;
    if (w.away_active != nullptr && is_descendant(hwnd, w.away_active)) w.away_active = nullptr;
    if (w.last_click.hwnd != nullptr && is_descendant(hwnd, w.last_click.hwnd)) w.last_click = {};
    if (w.active != nullptr && is_descendant(hwnd, w.active)) activate_other(hwnd);
}

void activate_other(HWND hwnd) {
    World& w = world();
    // With no active window recorded, activate sends no deactivation messages to the window that
    // is going.
    w.active = nullptr;
    // The owner, else the topmost other visible top-level window, takes over.
    Window* gone = window_of(hwnd);
    HWND next = nullptr;
    if (gone != nullptr && gone->owner != nullptr && IsWindowVisible(gone->owner) && IsWindowEnabled(gone->owner))
        next = gone->owner;
    if (next == nullptr) {
        for (HWND t : window_of(w.desktop)->children) {
            Window* tw = window_of(t);
            // Windows owned by the one that is going are passed over, as are those being
            // destroyed, hidden or disabled.
            if (t != hwnd && tw != nullptr && !tw->destroying && (tw->style & WS_VISIBLE) &&
                !(tw->style & WS_DISABLED) && tw->owner != hwnd) {
                next = t;
                break;
            }
        }
    }
    // While the application is away no window takes over, and the active window stays null.
    if (next != nullptr && w.app_active) activate(next, WA_ACTIVE);
}

HCURSOR standard_cursor(LPCSTR id) {
    // Here the pointer is not an address but a small integer id, such as 32512 for the arrow.
    const int n = static_cast<int>(reinterpret_cast<uintptr_t>(id));
    for (const StandardCursor& c : kStandardCursors)
        if (c.id == n) return make_cursor(c.name);
    return nullptr;
}

// The returned pointer belongs to the cursor object, so it must not be kept past that object's
// life. A handle without a cursor gives an empty string.
const char* cursor_name_of(HCURSOR cursor) {
    const Cursor* c = cursor_of(cursor);
    return c != nullptr ? c->name.c_str() : "";
}

void switch_app(winsys::App app) {
    World& w = world();
    if (app == winsys::App::away) {
        if (!w.app_active) return;
        // Saved before any message goes out, because the handlers called below may change both.
        w.away_focus = w.focus;
        w.away_active = w.active;
        if (w.capture != nullptr) ReleaseCapture();
        if (HWND old = w.active; old != nullptr) {
            deliver(old, WM_NCACTIVATE, FALSE, 0);
            deliver(old, WM_ACTIVATE, WA_INACTIVE, 0);
        }
        w.app_active = false;
        std::vector<HWND> tops = window_of(w.desktop)->children;
        for (HWND t : tops) deliver(t, WM_ACTIVATEAPP, FALSE, 0);
        if (HWND old = w.focus; old != nullptr) {
            // Cleared first, so GetFocus is already null inside the WM_KILLFOCUS handler.
            w.focus = nullptr;
            deliver(old, WM_KILLFOCUS, 0, 0);
        }
        w.active = nullptr;
        return;
    }
    if (w.app_active) return;
    HWND target = w.away_active;
    HWND focus = w.away_focus;
    // The remembered window may have been destroyed meanwhile; the topmost visible, enabled window
    // then stands in.
    if (window_of(target) == nullptr) {
        target = nullptr;
        for (HWND t : window_of(w.desktop)->children)
            if (IsWindowVisible(t) && IsWindowEnabled(t)) {
                target = t;
                break;
            }
    }
    w.away_active = w.away_focus = nullptr;
    if (target == nullptr) {
        // With no window to activate, the application still counts as back, so later activations
        // work as usual.
        w.app_active = true;
        return;
    }
    activate(target, WA_ACTIVE);
    // The focus returns only if its window still exists inside the window just activated. If
    // activation has already put it there, SetFocus does nothing.
    if (focus != nullptr && window_of(focus) != nullptr && top_level_of(focus) == target) SetFocus(focus);
}

}  // namespace ws

using namespace ws;

extern "C" {

SHORT GetKeyState(int key) {
    const BYTE k = world().keys[key & 0xFF];
    // A held key gives a negative value and a toggled one sets bit 0: held and toggled is 0xFF81,
    // which is -127. TranslateMessage relies on both tests.
    return static_cast<SHORT>(((k & kDown) ? 0xFF80 : 0) | (k & kToggled));
}

SHORT GetAsyncKeyState(int key) {
    const BYTE k = world().async_keys[key & 0xFF];
    return static_cast<SHORT>((k & kDown) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* state) {
    if (state == nullptr) return FALSE;
    std::copy(std::begin(world().keys), std::end(world().keys), state);
    return TRUE;
}

BOOL SetKeyboardState(BYTE* state) {
    if (state == nullptr) return FALSE;
    // Reads 256 bytes, so the caller's array must be that long. Only the message-side table
    // changes: TranslateMessage follows it, while the flags of later mouse messages do not.
    std::copy(state, state + 256, std::begin(world().keys));
    return TRUE;
}

UINT MapVirtualKeyA(UINT code, UINT map_type) {
    if (map_type == 0) return static_cast<UINT>(scan_code(static_cast<int>(code & 0xFF)));
    if (map_type == 1) {
        // The lowest key code wins where keys share a scan code: 82 gives Insert, not pad 0.
        for (int vk = 1; vk < 256; ++vk)
            if (scan_code(vk) == static_cast<int>(code)) return static_cast<UINT>(vk);
        return 0;
    }
    if (map_type == 2) {
        int ch = char_for_key(static_cast<int>(code & 0xFF), false, false, false);
        // Letters are reported as capitals although the unshifted character is small; a key
        // without a character gives 0.
        return ch < 0 ? 0 : static_cast<UINT>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    }
    return 0;
}

BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    // A real key whose character the display's text input brings makes none
    // here, so that no character comes twice.
    const World& w = world();
    const MSG& last = w.last_key;
    // All these fields together identify the key last taken; a message the program made up or
    // changed is translated normally.
    if (w.last_key_by_text && msg->hwnd == last.hwnd && msg->message == last.message &&
        msg->wParam == last.wParam && msg->lParam == last.lParam && msg->time == last.time)
        return FALSE;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    const bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    // Ctrl with Alt makes no character in this layout.
    if (ctrl && alt) return FALSE;
    const int ch = char_for_key(static_cast<int>(msg->wParam & 0xFF), shift, ctrl, caps);
    if (ch < 0) return FALSE;
    const UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The character comes next, before any other posted message.
    world().posted.push_front(MSG{msg->hwnd, message, static_cast<WPARAM>(ch), msg->lParam, msg->time, msg->pt});
    return TRUE;
}

HWND SetFocus(HWND hwnd) {
    World& w = world();
    HWND old = w.focus;
    if (hwnd == nullptr) {
        if (old != nullptr) {
            // Cleared before the message, unlike the change between two windows below, where the
            // old window still has the focus while it handles WM_KILLFOCUS.
            w.focus = nullptr;
            deliver(old, WM_KILLFOCUS, 0, 0);
        }
        return old;
    }
    if (window_of(hwnd) == nullptr || !enabled_chain(hwnd)) return nullptr;
    if (hwnd == old) return old;
    HWND top = top_level_of(hwnd);
    if (top != w.active || !w.app_active) {
        // A window can hold the focus only inside the active top-level window, so that one is
        // activated first.
        activate(top, WA_ACTIVE);
        if (window_of(hwnd) == nullptr) return nullptr;
    }
    // Read again, because handlers run by the activation may have moved the focus, perhaps to this
    // very window.
    old = w.focus;
    if (hwnd == old) return old;
    if (old != nullptr) deliver(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (window_of(hwnd) == nullptr) return old;
    w.focus = hwnd;
    deliver(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() { return world().focus; }

HWND WindowFromPoint(POINT point) { return hit_window(point).hwnd; }

HWND SetActiveWindow(HWND hwnd) {
    World& w = world();
    if (window_of(hwnd) == nullptr) return nullptr;
    HWND old = w.active;
    activate(hwnd, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() { return world().active; }

BOOL SetForegroundWindow(HWND hwnd) {
    if (window_of(hwnd) == nullptr) return FALSE;
    activate(hwnd, WA_ACTIVE);
    return TRUE;
}

HWND GetForegroundWindow() { return world().app_active ? world().active : nullptr; }

HWND SetCapture(HWND hwnd) {
    World& w = world();
    HWND old = w.capture;
    // An invalid handle leaves the capture as it is; giving it up takes ReleaseCapture.
    if (window_of(hwnd) == nullptr) return old;
    w.capture = hwnd;
    // The new owner is already set when the old one is told, and setting the same window again
    // sends nothing.
    if (old != nullptr && old != hwnd) deliver(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

HWND GetCapture() { return world().capture; }

BOOL ReleaseCapture() {
    World& w = world();
    HWND old = w.capture;
    if (old != nullptr) {
        w.capture = nullptr;
        deliver(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
    if (point == nullptr) return FALSE;
    *point = world().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // Moves the stored pointer without queueing an event, so no WM_MOUSEMOVE follows from here.
    world().cursor = clamp_to_clip(POINT{x, y});
    return TRUE;
}

BOOL ClipCursor(LPCRECT rect) {
    World& w = world();
    if (rect == nullptr) {
        w.clipped = false;
        return TRUE;
    }
    w.clipped = true;
    w.clip = *rect;
    // The pointer is pulled into the new rectangle at once instead of at the next move.
    w.cursor = clamp_to_clip(w.cursor);
    return TRUE;
}

BOOL GetClipCursor(LPRECT rect) {
    World& w = world();
    if (rect == nullptr) return FALSE;
    *rect = w.clipped ? w.clip : RECT{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                                      GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                      GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    return TRUE;
}

UINT GetDoubleClickTime() { return kDoubleClickTime; }

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (name == nullptr) return nullptr;
    if (instance == nullptr) return IS_INTRESOURCE(name) ? standard_cursor(name) : nullptr;
    // The resource is looked up only to see whether it exists, the group first and then the single
    // cursor. The cursor made from it carries just a name.
    HRSRC res = FindResourceA(instance, name, RT_GROUP_CURSOR);
    if (res == nullptr) res = FindResourceA(instance, name, RT_CURSOR);
    if (res == nullptr) return nullptr;
    return make_cursor("resource " + format_text(name));
}

HCURSOR SetCursor(HCURSOR cursor) {
    World& w = world();
    HCURSOR old = w.current_cursor;
    w.current_cursor = cursor;
    return old;
}

HCURSOR GetCursor() { return world().current_cursor; }

int ShowCursor(BOOL show) {
    World& w = world();
    // A counter, not a flag: two calls to hide need two calls to show, and it may go below zero.
    w.cursor_shown += show ? 1 : -1;
    return w.cursor_shown;
}

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
    World& w = world();
    if (window_of(hwnd) == nullptr) return FALSE;
    // What the last picture showed stays known: the old caret's place is
    // drawn again without it.
    const Caret drawn = w.caret;
    // There is one caret for the whole world, so a new one replaces any other. It starts with a
    // hide count of 1 and stays invisible until the first ShowCaret.
    w.caret = Caret{hwnd, width, height, {0, 0}, 1, now(), drawn.drawn_on, drawn.drawn_at};
    return TRUE;
}

BOOL DestroyCaret() {
    World& w = world();
    if (w.caret.owner == nullptr) return FALSE;
    Caret none{};
    // The place last drawn outlives the caret, so that it can still be cleaned up in the picture.
    none.drawn_on = w.caret.drawn_on;
    none.drawn_at = w.caret.drawn_at;
    w.caret = none;
    return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
    Caret& c = world().caret;
    if (c.owner == nullptr || (hwnd != nullptr && hwnd != c.owner)) return FALSE;
    // The count stops at zero, so extra shows are not saved up against a later HideCaret. After
    // two hides, the second show makes the caret visible.
    if (c.hide_count > 0) --c.hide_count;
    // Restarts the blink, as SetCaretPos does, so the caret begins with its visible phase.
    c.since = now();
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    Caret& c = world().caret;
    if (c.owner == nullptr || (hwnd != nullptr && hwnd != c.owner)) return FALSE;
    ++c.hide_count;
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    Caret& c = world().caret;
    if (c.owner == nullptr) return FALSE;
    c.pos = {x, y};
    c.since = now();  // a caret that moves shows at once
    return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
    if (point == nullptr) return FALSE;
    *point = world().caret.pos;
    return TRUE;
}

UINT GetCaretBlinkTime() { return kCaretBlinkTime; }

}  // extern "C"

namespace winsys {

CaretState caret() {
    const ws::Caret& c = ws::world().caret;
    // Visible needs both an owner and a hide count of zero: the count alone says nothing when no
    // caret exists.
    return {c.owner, c.owner != nullptr && c.hide_count == 0, c.pos, {c.width, c.height}};
}

std::string cursor_name() { return ws::cursor_name_of(ws::world().current_cursor); }

}  // namespace winsys
