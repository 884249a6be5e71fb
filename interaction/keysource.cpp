// Key sources, multi-key sequence translation and immediate keys; see keysource.h.
#include "interaction/keysource.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "foundation/install.h"
#include "foundation/keyfile.h"
#include "foundation/oshooks.h"
#include "foundation/statusbar.h"
#include "interaction/dispflush.h"
#include "interaction/inputloop.h"
#include "interaction/inputtimer.h"
#include "interaction/keycodes.h"
#include "interaction/lclprint.h"
#include "interaction/menuapi.h"
#include "interaction/menudrv.h"
#include "interaction/menuinst.h"
#include "interaction/menumgr.h"
#include "interaction/mouse.h"
#include "pi/pihooks.h"
#include "platform/tty_protocol.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/inquire.h"
#include "screens/msgline.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/viewport.h"
#include "sm_display.h"
#include "sm_install.h"
#include "sm_keys.h"

namespace {

// The debugger hook's event for the DBUG key, with the push-back depth.
constexpr int kDebuggerKey = -3;

// What a poll of the sources answers: the source that has a key.
enum KeysourceSource : int {
    SRC_NONE = 0,
    SRC_ABORT = 2,
    SRC_PUSHBACK = 3,
    SRC_PLAYBACK = 5,
    SRC_RAW = 6,
};

// Answers of the sequence translation.
enum Translation : int {
    SEQ_HOLD = 0,     // nothing to deliver yet
    SEQ_KEY = 1,      // a key was pushed
    SEQ_LONGER = 2,   // a key was pushed, but a longer sequence may follow
};

// Mouse hook operations.
constexpr int MOUSE_SHOW = 6;
constexpr int MOUSE_WAIT = 10;
constexpr int MOUSE_READ = 11;
constexpr int MOUSE_TRANSLATE = 14;
constexpr int MOUSE_DISCARD = 17;

constexpr int kStackStep = 10;  // the push-back stack grows by this many keys
constexpr int kStatusInsertSection = 5;

// ---- State -----------------------------------------------------------------------

std::vector<int> g_keysource_stack;
int g_abort = ABT_DISABLE;
int g_playback_key = 0;
MouseHook g_keysource_mouse = nullptr;
const ScreenRecord* g_mouse_screen = nullptr;
const ElementRecord* g_mouse_element = nullptr;
int g_insert_mode = 0;
int g_display_insert = 0;
int g_add_mode = 0;
int g_last_key = 0;
bool g_cursor_placed = false;

// One sequence of a table: its bytes and the key it stands for.
struct SequenceEntry {
    uint8_t bytes[KEY_SEQUENCE_MAX];
    int length;
    int key;
};

// A translation table: the entries of one enabled key set, sorted by their
// bytes (a sequence before the longer ones it begins), and the window of
// entries still matching the bytes read so far.
struct SequenceTable {
    std::vector<SequenceEntry> entries;
    size_t first = 0;  // window [first, last)
    size_t last = 0;
    int depth = 0;     // bytes the window matches
};

std::vector<SequenceTable> g_tables;
int g_position = 0;          // bytes of the sequence under way; 0 none
bool g_has_pending = false;  // a key is held for the sequence under way:
int g_pending = 0;           // the longest complete match so far, or its first byte

// Raw codes of a sequence under way read since its last complete match
// (g_attempt), and codes to be read again after a failed sequence (g_replay).
// Together they never hold more than one sequence's codes.
constexpr int kBufferSize = KEY_SEQUENCE_MAX;
int g_attempt[kBufferSize];
int g_attempt_count = 0;
int g_replay[kBufferSize];
int g_replay_count = 0;

int g_sequence_first = 0;  // the first code of the sequence under way

// The window driver sends a key that has no character as three codes: 0, the
// virtual key and the modifier bits. A key set that holds such sequences
// knows the form; one of them that no set knows is dropped whole, so that its
// virtual key never arrives as a character nor its modifier bits as a
// control key (F10 as "y", Ctrl as Ctrl-E).
constexpr int kVirtualKeyLead = 0;
constexpr int kVirtualKeyCodes = 3;
int g_virtual_key_drop = 0;  // codes of a dropped three-code key still to come

// ---- Helpers ---------------------------------------------------------------------

int keysource_device(int operation, int value = 0, void* data = nullptr) {
    return os_hooks.device != nullptr ? os_hooks.device(operation, value, data) : -1;
}

// The function of an installed hook slot, or null when it has none to call.
sm_ifunc hook_function(int kind) {
    const InstalledFunction* entry = inst_hook_get(kind);
    if (entry == nullptr || entry->state == IS_NOT_INSTALLED) return nullptr;
    return entry->function;
}

int call_int(sm_ifunc function, int argument) { return ufn_as<int (*)(int)>(function)(argument); }
int call_void(sm_ifunc function) { return ufn_as<int (*)()>(function)(); }

int pop_key() {
    int key = g_keysource_stack.back();
    g_keysource_stack.pop_back();
    return key;
}

// Tells the debugger hook, when one is installed, of a key event: 0 a key
// was taken off the push-back stack (value the new depth), 1 a key is about to
// be pushed back (data the key's address, value the depth), 2 a key was read
// from a source (value the key).
void debugger_key_event(int detail, const void* data, int value) {
    if (auto hook = scr_window_hooks().debugger; hook != nullptr) {
        const DbgValueEvent event{data, value};
        hook(DBG_EV_KEY, detail, &event);
    }
}

bool printable(int c) { return (c & 0x60) != 0 && c != 127 && c != 255; }

bool replaying() { return g_replay_count > 0; }

int replay_next() {
    int c = g_replay[0];
    std::copy(g_replay + 1, g_replay + g_replay_count, g_replay);
    --g_replay_count;
    return c;
}

// Whether any source could still deliver a key without one being pushed.
bool input_possible() {
    return os_hooks.device != nullptr || g_keysource_mouse != nullptr || replaying() || g_playback_key != 0 ||
           hook_function(IK_KEY_PLAYBACK) != nullptr;
}

// ---- Sequence translation ----------------------------------------------------------

bool entry_less(const SequenceEntry& a, const SequenceEntry& b) {
    return std::lexicographical_compare(a.bytes, a.bytes + a.length, b.bytes, b.bytes + b.length);
}

// Builds the translation tables from the enabled key sets, newest first. True
// when there is at least one.
bool tables_build() {
    g_tables.clear();
    try {
        for (const KeyLabelSet* set = key_label_sets(); set != nullptr; set = set->next) {
            if ((set->flags & KEYSET_ENABLED) == 0) continue;
            SequenceTable table;
            for (const KeyEntry& e : set->entries) {
                if (e.length < 1 || e.length > KEY_SEQUENCE_MAX) continue;
                SequenceEntry s{};
                std::copy(e.sequence, e.sequence + e.length, s.bytes);
                s.length = e.length;
                s.key = e.key;
                table.entries.push_back(s);
            }
            if (table.entries.empty()) continue;
            std::stable_sort(table.entries.begin(), table.entries.end(), entry_less);
            table.last = table.entries.size();
            g_tables.push_back(std::move(table));
        }
    } catch (const std::bad_alloc&) {
        g_tables.clear();
    }
    return !g_tables.empty();
}

// Narrows a table's window to the entries that go on with byte c at position
// pos. False when none does.
bool table_narrow(SequenceTable& t, int pos, int c) {
    // The window's entries share their first pos bytes; one that ends there
    // sorts before those that go on.
    size_t lo = t.first;
    while (lo < t.last && t.entries[lo].length <= pos) ++lo;
    auto begin = t.entries.begin() + static_cast<std::ptrdiff_t>(lo);
    auto end = t.entries.begin() + static_cast<std::ptrdiff_t>(t.last);
    auto from = std::partition_point(begin, end, [pos, c](const SequenceEntry& e) { return e.bytes[pos] < c; });
    auto to = std::partition_point(from, end, [pos, c](const SequenceEntry& e) { return e.bytes[pos] == c; });
    if (from == to) return false;
    t.first = static_cast<size_t>(from - t.entries.begin());
    t.last = static_cast<size_t>(to - t.entries.begin());
    t.depth = pos + 1;
    return true;
}

void sequence_reset() {
    g_position = 0;
    g_has_pending = false;
    g_attempt_count = 0;
}

// Ends a sequence that cannot go on: the key held for it is delivered and the
// codes read after it are read again. SEQ_KEY, or SEQ_HOLD when no key was held
// (the codes are dropped then).
Translation sequence_fail() {
    g_position = 0;
    if (!g_has_pending) {
        g_attempt_count = 0;
        return SEQ_HOLD;
    }
    inp_push_key(g_pending);
    g_has_pending = false;
    const int keep = std::min(g_replay_count, kBufferSize - g_attempt_count);
    std::copy_backward(g_replay, g_replay + keep, g_replay + g_attempt_count + keep);
    std::copy(g_attempt, g_attempt + g_attempt_count, g_replay);
    g_replay_count = g_attempt_count + keep;
    g_attempt_count = 0;
    return SEQ_KEY;
}

// Translates one raw code c and pushes what it yields.
Translation keysource_translate(int c) {
    if (c < 0 || c >= 256) {
        // A key code ends a sequence under way; the codes held for it come
        // first, then this one.
        if (g_position > 0 && g_has_pending && g_attempt_count < kBufferSize) {
            g_attempt[g_attempt_count++] = c;
            return sequence_fail();
        }
        sequence_reset();
        g_virtual_key_drop = 0;
        inp_push_key(c);
        return SEQ_KEY;
    }
    if (g_virtual_key_drop > 0) {
        --g_virtual_key_drop;
        return SEQ_HOLD;
    }
    if (g_position == 0) {
        if (printable(c) || !tables_build()) {
            inp_push_key(c);
            return SEQ_KEY;
        }
        for (SequenceTable& t : g_tables) {
            t.first = 0;
            t.last = t.entries.size();
            t.depth = 0;
        }
    }
    const int pos = g_position;
    if (pos == 0) g_sequence_first = c;
    int result = 0;
    bool longer = false;
    for (SequenceTable& t : g_tables) {
        if (t.depth != pos || t.first >= t.last) continue;
        if (!table_narrow(t, pos, c)) continue;
        const SequenceEntry& head = t.entries[t.first];
        const SequenceEntry& tail = t.entries[t.last - 1];
        if (head.length > pos + 1) {
            longer = true;
        } else {
            if (result == 0) result = head.key;
            if (tail.length > pos + 1) longer = true;
        }
    }

    if (pos == 0 && c == kVirtualKeyLead && result == 0 && longer) {
        // The window driver's form: nothing is delivered before its last code.
        g_position = 1;
        g_has_pending = false;
        g_attempt_count = 0;
        return SEQ_HOLD;
    }
    if (pos == 0 || result != 0) {
        const int key = result != 0 ? result : c;
        inp_push_key(key);
        g_attempt_count = 0;  // the bytes read so far are used up
        if (longer) {
            g_position = pos + 1;
            g_pending = key;
            g_has_pending = true;
            return SEQ_LONGER;
        }
        g_position = 0;
        g_has_pending = false;
        return SEQ_KEY;
    }

    if (g_attempt_count < kBufferSize) g_attempt[g_attempt_count++] = c;
    if (longer) {
        g_position = pos + 1;
        return SEQ_HOLD;
    }
    if (g_sequence_first == kVirtualKeyLead && !g_has_pending) {
        // A driver key that no set knows: its codes still to come go too.
        sequence_reset();
        g_virtual_key_drop = kVirtualKeyCodes - 1 - pos;
        return SEQ_HOLD;
    }
    return sequence_fail();
}

// ---- Polling and waiting -------------------------------------------------------------

// Raw input: whether a byte or code can be read within wait tenths.
// An unlimited wait, too, waits for input to be there, so that a timer that
// hears of a key arriving hears of it only when one has.
KeysourceSource raw_poll(int wait) {
    if (replaying()) return SRC_RAW;
    if (g_keysource_mouse != nullptr) {
        int w = wait;
        int r = g_keysource_mouse(MOUSE_WAIT, &w);
        if (r == 0) return SRC_NONE;
        if (r == 1) return SRC_RAW;
    }
    if (os_hooks.device == nullptr) return SRC_NONE;
    // The wait goes by its address, as the hook reads it (and as the integer).
    return keysource_device(TIO_WAIT, wait, &wait) > 0 ? SRC_RAW : SRC_NONE;
}

KeysourceSource sources_poll(int wait) {
    if (g_abort == ABT_ON) return SRC_ABORT;
    if (!g_keysource_stack.empty()) return SRC_PUSHBACK;
    if (g_playback_key != 0) return SRC_PLAYBACK;
    if (key_filter_active()) {
        if (sm_ifunc playback = hook_function(IK_KEY_PLAYBACK)) {
            bool ask = true;
            if (sm_ifunc gate = hook_function(IK_PLAYBACK_CHECK)) {
                int g = call_int(gate, wait);
                if (g == 0) return SRC_NONE;
                ask = g == 1;
            }
            if (ask) {
                int key = call_void(playback);
                if (key != 0) {
                    g_playback_key = key;
                    return SRC_PLAYBACK;
                }
            }
        }
    }
    return raw_poll(wait);
}

bool is_event_key(int key) { return key >= KEY_EVENT_FIRST && key <= KEY_EVENT_LAST; }

// Under DW_OPTIONS the writing of display lines stops for a key typed ahead;
// the source that answered is kept for the wait.
KeysourceSource g_typed_ahead = SRC_NONE;
bool typed_ahead() {
    if (opt_get(DW_OPTIONS) == 0) return false;
    g_typed_ahead = sources_poll(0);
    return g_typed_ahead != SRC_NONE;
}

// Brings the display up to date before the program waits: in character mode
// the changed lines, one by one; then, unless the last key was a presentation
// event and the cursor stands where it was put, the cursor and the output
// flush. SRC_NONE, or the source of a key typed while lines were written.
KeysourceSource display_before_wait() {
    if (ScreenRecord* screen = scr_current()) scr_viewport_follow_cursor(screen);
    if (xi_control_hook() == nullptr) {
        g_typed_ahead = SRC_NONE;
        if (dsp_refresh_lines_until(typed_ahead)) return g_typed_ahead;
        if (g_keysource_mouse != nullptr) g_keysource_mouse(MOUSE_SHOW, nullptr);
    }
    if (!(is_event_key(g_last_key) && g_cursor_placed)) {
        dsp_cursor_output();
        g_cursor_placed = true;
    }
    return SRC_NONE;
}

// Waits up to wait tenths (-1 without limit) for a source; its answer, or 0.
KeysourceSource sources_wait(int wait) {
    KeysourceSource answer = sources_poll(0);
    if (answer != SRC_NONE || wait == 0) return answer;
    const int token = inp_timers_prepare();
    int remaining = wait;
    for (;;) {
        answer = display_before_wait();
        if (answer != SRC_NONE) break;
        const int chunk = inp_timers_chunk(wait < 0 ? -1 : remaining);
        answer = sources_poll(chunk);
        inp_timers_advance(chunk, answer != SRC_NONE);
        if (answer != SRC_NONE) break;
        if (wait >= 0) {
            remaining -= chunk;
            if (remaining <= 0) break;
        } else if (chunk < 0 && !input_possible()) {
            break;
        }
    }
    inp_timers_finish(token);
    return answer;
}

// ---- Reading a source ----------------------------------------------------------------

// A mouse key queued again by the click code reads as MOUS while the screen
// and element it was queued for are still current; otherwise it is dropped
// (0). Other keys pass.
int mouse_pending_resolve(int key) {
    if (key != KEY_MOUSE_PENDING) return key;
    const ScreenRecord* screen = scr_current();
    const bool valid =
        screen != nullptr && screen == g_mouse_screen && screen->current_element == g_mouse_element;
    return valid ? MOUS : 0;
}

// The key a source yields, or 0 when it yields none now.
int source_take(KeysourceSource source, int read_operation, bool* popped) {
    *popped = false;
    switch (source) {
        case SRC_ABORT:
            return ABORT;
        case SRC_PUSHBACK: {
            if (g_keysource_stack.empty()) return 0;
            *popped = true;
            return mouse_pending_resolve(pop_key());
        }
        case SRC_PLAYBACK: {
            int key = g_playback_key;
            g_playback_key = 0;
            return key;
        }
        case SRC_RAW: {
            int c = -1;
            if (replaying()) {
                c = replay_next();
            } else {
                if (g_keysource_mouse != nullptr) c = g_keysource_mouse(MOUSE_READ, nullptr);
                if (c == -1) c = keysource_device(read_operation);
            }
            if (c == -1) return 0;
            Translation t = keysource_translate(c);
            if (t == SEQ_HOLD) return 0;
            if (t == SEQ_LONGER) {
                const int timeout = key_sequence_timeout();
                if (timeout > 0 && raw_poll(timeout) != SRC_RAW) {
                    g_position = 0;  // nothing followed: the key stands
                    g_has_pending = false;
                } else {
                    pop_key();  // read on; the key is held as pending
                    return 0;
                }
            }
            return g_keysource_stack.empty() ? 0 : pop_key();
        }
        default:
            return 0;
    }
}

// Runs an immediate key. True when the key is consumed.
bool immediate_key(int key) {
    const int route = key >= 0 && key < KEY_ROUTE_COUNT ? std::max(key_route_get(key), 0) : 0;
    if ((route & KEY_PROCESS) == 0) return false;
    switch (key) {
        case INS:
            key_insert_toggle();
            break;
        case LP:
            lclprint_screen();
            break;
        case REFR:
            sm_rescreen();
            break;
        case DBUG:
            // The debugger, when one is installed, takes over here.
            if (auto hook = scr_window_hooks().debugger; hook != nullptr)
                hook(kDebuggerKey, static_cast<int>(g_keysource_stack.size()), nullptr);
            break;
        case ADDM:
            key_add_mode_toggle();
            break;
        default:
            return false;
    }
    return (route & KEY_RETURN) == 0;
}

// Whether the character-mode menus may run for a key now: the driver is
// installed and no character menu is open; a dialog window outside edit mode
// keeps its keys to itself.
bool menus_usable() {
    if (mnd_hook_get() == nullptr || mnd_level() >= 0) return false;
    const ScreenRecord* screen = scr_current();
    return screen == nullptr || (screen->flags & (SCR_DIALOG | SCR_EDIT_MODE)) != SCR_DIALOG;
}

// Whether the menu bar of the screen level is the screen's own.
bool screen_bar_is_own(ScreenRecord* screen) {
    const InstalledMenu* bar = mnu_scope_top(MNS_SCREEN);
    const auto* holder = reinterpret_cast<const MenuHolder*>(ext_find(screen->header.ext, EXT_MENU_HOLDER));
    return bar != nullptr && holder != nullptr && holder->installed == bar;
}

// Whether a key read goes through the menus' accelerators and mnemonics: not
// while a character menu is open; on a dialog window outside edit mode only
// when the screen-level bar is the dialog's own. Menus shown by a
// presentation layer have their accelerators here too.
bool accelerators_usable() {
    if (mnd_hook_get() != nullptr && mnd_level() >= 0) return false;
    ScreenRecord* screen = scr_current();
    return screen == nullptr || (screen->flags & (SCR_DIALOG | SCR_EDIT_MODE)) != SCR_DIALOG ||
           screen_bar_is_own(screen);
}

int menu_driver_run(int operation) {
    const int* result = static_cast<const int*>(mnd_hook_get()(operation, 0, nullptr));
    return result != nullptr ? *result : 0;
}

bool processed(int key) {
    return key >= 0 && key < KEY_ROUTE_COUNT && (std::max(key_route_get(key), 0) & KEY_PROCESS) != 0;
}

// The menu steps of a key read: menu accelerators and menu-bar mnemonics, the
// menu bar key, the pop-up menu key, the system-menu key and the soft keys.
// Returns the key that goes on, 0 when it is used up.
int menu_steps(int key) {
    if (accelerators_usable()) key = mnu_accel_key(key);
    if (key == MNBR && processed(MNBR)) return menus_usable() ? menu_driver_run(MND_OP_RUN_BAR) : 0;
    if (key == POPUP_MENU) {
        // A request of the application or the mouse has placed the menu; the
        // pop-up key of the keyboard opens it at the cursor.
        const bool requested = (inp_state_flags() & INP_POPUP_PENDING) != 0;
        inp_state_flags() &= ~INP_POPUP_PENDING;
        if (!requested) mnu_popup_place_at_cursor();
        if (menus_usable()) return menu_driver_run(MND_OP_RUN_POPUP);
        if (ControlHook hook = xi_control_hook()) hook(MNU_CTL_POPUP, 0, nullptr);
        return 0;
    }
    if (key == SFTS && processed(SFTS)) {
        // Toggles between the application's and the system menu bar.
        mnu_sysmenu_key(key);
        return 0;
    }
    if (key >= SFT0 && (key & 0xFF) == (SFT0 & 0xFF) && key <= SFT31) return key - (SFT0 - PF0);
    return key;
}

// Reads the source that answered and pushes the key it yields, after the
// menu, key-change, key-record and immediate-key steps. True when a key was pushed.
bool keysource_source_read(KeysourceSource source, int read_operation) {
    bool popped = false;
    int key = source_take(source, read_operation, &popped);
    if (key == 0) return false;
    if ((source == SRC_PLAYBACK || source == SRC_RAW) && g_keysource_mouse != nullptr) {
        g_keysource_mouse(MOUSE_TRANSLATE, &key);
        if (key == 0) return false;
        // A pop-up request still waiting when a processed mouse key comes is
        // served after that key, in character mode: the pop-up key is put
        // under it on the stack.
        if (key == MOUS && processed(MOUS) && (inp_state_flags() & INP_POPUP_PENDING) != 0 &&
            xi_control_hook() == nullptr)
            inp_push_key(POPUP_MENU);
    }
    const int read = key;
    key = menu_steps(key);
    if (key == 0) return false;
    if (!popped || key != read) {
        debugger_key_event(2, nullptr, key);
        if (sm_ifunc change = hook_function(IK_KEY_CHANGE)) key = call_int(change, key);
        if (key == 0) return false;
        if (key_filter_active())
            if (sm_ifunc record = hook_function(IK_KEY_RECORD)) call_int(record, key);
    }
    if (immediate_key(key)) return false;
    if (key == ABORT) {
        if (g_abort == ABT_DISABLE) return false;
        g_abort = ABT_ON;
    }
    return inp_push_key(key) == 0;
}

// Keys that only edit or move within a field: under a presentation layer the
// busy cursor is not shown for them.
bool field_editing_key(int key) {
    switch (key) {
        case BKSP:
        case DELE:
        case LARR:
        case RARR:
        case DARR:
        case UARR:
        case INSL:
        case DELL: return true;
        default: return false;
    }
}

// The busy status gets back its value from before the wait; the display
// shows at once that the key is being worked on.
void busy_after_read(int busy_before, int key) {
    if (msgl_busy_status() == 0) return;
    msgl_busy_wait_end(busy_before);
    if (xi_control_hook() == nullptr) {
        sm_m_flush();
    } else if (key > 255 && !field_editing_key(key)) {
        sm_delay_cursor(SM_TEMP_BUSY_CURSOR);
    }
}

int read_key(int read_operation) {
    const int busy_before = msgl_busy_wait_begin();
    // A key waiting on the push-back stack is a source too: it is taken off,
    // passes the menu and immediate-key steps and is pushed again, so that a
    // pop-up key pushed back opens its menu and an accelerator pushed back
    // acts. Whatever a source pushes is then the key read.
    for (;;) {
        KeysourceSource answer = SRC_PUSHBACK;
        if (g_keysource_stack.empty()) {
            // The key reader waits: what touched the windows has been seen.
            inq_integer(I_TOUCH) = 0;
            answer = sources_wait(-1);
            if (answer == SRC_NONE) {
                if (!input_possible()) {
                    if (msgl_busy_status() != 0) msgl_busy_wait_end(busy_before);
                    return -1;
                }
                continue;
            }
        }
        if (keysource_source_read(answer, read_operation)) break;
    }
    int key = pop_key();
    debugger_key_event(0, nullptr, static_cast<int>(g_keysource_stack.size()));
    if (key >= 0 && key < 256)
        if (const unsigned char* map = fld_xlate_table(XLATE_KEYS)) key = map[key];
    g_last_key = key;
    busy_after_read(busy_before, key);
    return key;
}

}  // namespace

// ---- Interface ----------------------------------------------------------------------

extern "C" int sm_getkey(void) { return read_key(TIO_READ_KEY); }

int inp_input_getkey() { return read_key(TIO_READ_INPUT_KEY); }

extern "C" int sm_ungetkey(int key) {
    debugger_key_event(1, &key, static_cast<int>(g_keysource_stack.size()));
    return inp_push_key(key) == 0 ? key : -1;
}

extern "C" int sm_keyhit(int wait) {
    if (!g_keysource_stack.empty()) return 1;
    for (;;) {
        KeysourceSource answer = sources_wait(wait);
        if (answer != SRC_NONE && answer != SRC_PUSHBACK) keysource_source_read(answer, TIO_READ_KEY);
        if (!g_keysource_stack.empty()) return 1;
        if (wait >= 0) return 0;
        if (answer == SRC_NONE && !input_possible()) return 0;
    }
}

extern "C" int sm_isabort(int value) {
    int previous = g_abort;
    if (value != ABT_NOCHANGE) g_abort = value;
    return previous;
}

int inp_push_key(int key) {
    try {
        if (g_keysource_stack.size() == g_keysource_stack.capacity())
            g_keysource_stack.reserve(g_keysource_stack.size() + kStackStep);
        g_keysource_stack.push_back(key);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return 0;
}

int inp_pushback_depth() { return static_cast<int>(g_keysource_stack.size()); }

int inp_pushback_pop() { return g_keysource_stack.empty() ? 0 : pop_key(); }

void inp_input_reset() {
    g_keysource_stack.clear();
    g_playback_key = 0;
    sequence_reset();
    g_virtual_key_drop = 0;
    g_replay_count = 0;
    if (g_keysource_mouse != nullptr) g_keysource_mouse(MOUSE_DISCARD, nullptr);
    keysource_device(TIO_DISCARD_INPUT);
    debugger_key_event(0, nullptr, 0);
}

MouseHook inp_mouse_hook_set(MouseHook hook) {
    MouseHook previous = g_keysource_mouse;
    g_keysource_mouse = hook;
    return previous;
}

MouseHook inp_mouse_hook() { return g_keysource_mouse; }

void inp_mouse_key_origin_set(const ScreenRecord* screen, const ElementRecord* element) {
    g_mouse_screen = screen;
    g_mouse_element = element;
}

void key_insert_toggle() {
    g_insert_mode ^= 1;
    int section = sb_section_of_type(kStatusInsertSection);
    if (section >= 0) sb_section_redraw(section);
    if (sm_ifunc toggle = hook_function(IK_INSERT_TOGGLE))
        call_int(toggle, g_insert_mode);
    else
        g_display_insert = g_insert_mode;
}

int inp_insert_mode() { return g_insert_mode; }

int& key_message_mode() {
    static int mode = KEY_MSG_MODE_NONE;
    return mode;
}
int inp_display_insert_state() { return g_display_insert; }

int key_add_mode_toggle() {
    g_add_mode ^= 1;
    return g_add_mode;
}

int inp_add_mode() { return g_add_mode; }
