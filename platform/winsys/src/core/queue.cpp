// The message queue and dispatch, timers, accelerator tables and the message
// filter hook.
//
// Sent messages are direct calls of the window procedure. The queue gives, in
// order: posted messages (first in, first out), then input from the script,
// then WM_PAINT for a window with an update region, then WM_TIMER
// for timers due on the clock, one at a time per timer; WM_QUIT comes once no
// posted message is left. When GetMessage finds nothing, the harness's idle
// step runs (see harness/run.cpp): the next script step, or the clock moved on
// to the next timer.
#include <algorithm>

#include "core/world.h"
#include "platform/littleendian.h"

namespace ws {

namespace {

// Periods below this become it, as in Win32; the grid's 1 ms timer stays finite.
constexpr UINT kMinimumTimerPeriod = 10;
// The broadcast handle, HWND_BROADCAST in Win32. PostMessageA and SendMessageA test for it before
// any window lookup, because it names no single window.
inline const HWND kBroadcast = reinterpret_cast<HWND>(static_cast<uintptr_t>(0xFFFF));

// Both bounds are inclusive, and 0,0 means no filter. A range of 0,5 is a real range and rejects
// message 6.
bool range_matches(UINT message, UINT first, UINT last) {
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

// A null filter takes everything, -1 takes only messages posted without a window, and a window
// handle takes its own messages and those of its descendants.
bool window_matches(HWND hwnd, HWND filter) {
    if (filter == nullptr) return true;
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return hwnd == nullptr;
    return hwnd == filter || is_descendant(filter, hwnd);
}

// Looks through the sources in a fixed order and returns at the first match, so a later source is
// reached only when the earlier ones have nothing that passes the filter. With remove false the
// posted message, quit flag or timer stays for the next call. Except for WM_QUIT, a find also
// records the time and position that GetMessageTime and GetMessagePos report.
bool peek(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    World& w = world();
    for (auto it = w.posted.begin(); it != w.posted.end(); ++it) {
        if (!range_matches(it->message, first, last) || !window_matches(it->hwnd, filter)) continue;
        *out = *it;
        // Erasing invalidates the iterator, so the message is copied out first and the loop is
        // left right after.
        if (remove) w.posted.erase(it);
        w.message_time = out->time;
        w.message_pos = out->pt;
        return true;
    }
    // Neither the window filter nor the message range is applied here, so a loop that fetches only
    // some messages still learns of the quit.
    if (w.quit) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(w.quit_code), 0, now(), w.cursor};
        if (remove) w.quit = false;
        return true;
    }
    if (take_input(out, filter, first, last, remove)) {
        w.message_time = out->time;
        w.message_pos = out->pt;
        // The key state moves on only when the input is really taken. A mere look ahead must not
        // change the modifiers that go with the message now being handled.
        if (remove) update_key_state(*out);
        return true;
    }
    if (paint_message(out, filter, first, last)) {
        out->time = now();
        out->pt = w.cursor;
        w.message_time = out->time;
        w.message_pos = out->pt;
        return true;
    }
    if (due_timer(out, filter, first, last, remove)) {
        w.message_time = out->time;
        w.message_pos = out->pt;
        return true;
    }
    return false;
}

// The window and id together identify a timer. The pointer goes into the vector, so it must not be
// kept across an insertion or removal.
Timer* find_timer(HWND hwnd, UINT_PTR id) {
    for (Timer& t : world().timers)
        if (t.hwnd == hwnd && t.id == id) return &t;
    return nullptr;
}


}  // namespace

// Makes a WM_TIMER from the timer that has been due longest; on a tie the one earlier in the list
// wins. Nothing is stored in the queue, so a killed timer yields no further messages.
bool due_timer(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    World& w = world();
    if (!range_matches(WM_TIMER, first, last)) return false;
    const DWORD t = now();
    Timer* best = nullptr;
    for (Timer& timer : w.timers) {
        // The signed difference keeps the order right when the 32-bit clock wraps. With due
        // 0xFFFFFFFA and t 4 the difference is 10, so the timer is due; a plain t >= due would say
        // no.
        if (static_cast<int32_t>(t - timer.due) < 0 || !window_matches(timer.hwnd, filter)) continue;
        if (best == nullptr || static_cast<int32_t>(timer.due - best->due) < 0) best = &timer;
    }
    if (best == nullptr) return false;
    *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), t, w.cursor};
    // The next tick counts from now, not from the old due time, so missed ticks merge into one.
    // With period 10, due 100 and t 135, one message comes and the next is due at 145.
    if (remove) best->due = t + best->period;
    return true;
}

// The result means something only when any is set to true; with no timers it is 0, which is also a
// possible clock value.
DWORD next_timer_due(bool* any) {
    World& w = world();
    *any = !w.timers.empty();
    DWORD best = 0;
    bool first = true;
    for (const Timer& t : w.timers) {
        // The first timer is taken unconditionally, since the initial 0 in best is no real due
        // time to compare with.
        if (first || static_cast<int32_t>(t.due - best) < 0) best = t.due;
        first = false;
    }
    return best;
}

void kill_window_timers(HWND hwnd) {
    auto& timers = world().timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 timers.end());
}

}  // namespace ws

using namespace ws;

extern "C" {

// Works on a local message, so a null msg still tests the queue, and with PM_REMOVE still takes
// the message.
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    display_pump();
    MSG m{};
    if (!peek(&m, hwnd, first, last, (remove & PM_REMOVE) != 0)) return FALSE;
    if (msg != nullptr) *msg = m;
    return TRUE;
}

// Returns only once a message passes the filter, running the idle step between tries. WM_QUIT
// gives FALSE, which ends the usual message loop.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last) {
    MSG m{};
    while (!peek(&m, hwnd, first, last, true)) wait_idle();
    if (msg != nullptr) *msg = m;
    return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
    MSG m{};
    if (!peek(&m, nullptr, 0, 0, false)) wait_idle();
    return TRUE;
}

// The message is stamped with the time and cursor position of posting, not of fetching. A
// broadcast becomes one separate entry per child of the desktop.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    World& w = world();
    if (hwnd == kBroadcast) {
        for (HWND top : window_of(w.desktop)->children) PostMessageA(top, message, wparam, lparam);
        return TRUE;
    }
    if (hwnd != nullptr && window_of(hwnd) == nullptr) return FALSE;
    w.posted.push_back(MSG{hwnd, message, wparam, lparam, now(), w.cursor});
    return TRUE;
}

BOOL PostThreadMessageA(DWORD thread, UINT message, WPARAM wparam, LPARAM lparam) {
    if (thread != GetCurrentThreadId()) return FALSE;
    // Without a window the message passes only a null or -1 filter, and DispatchMessageA drops it,
    // so the message loop must handle it itself.
    return PostMessageA(nullptr, message, wparam, lparam);
}

// Only sets a flag, so messages posted after this call still come before WM_QUIT. A second call
// before it is fetched replaces the exit code.
void PostQuitMessage(int exit_code) {
    World& w = world();
    w.quit = true;
    w.quit_code = exit_code;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (hwnd == kBroadcast) {
        // The list is copied because a window procedure may create or destroy top-level windows,
        // which would upset a loop over the live list. PostMessageA runs no procedures and needs
        // no copy.
        std::vector<HWND> tops = window_of(world().desktop)->children;
        for (HWND top : tops) deliver(top, message, wparam, lparam);
        return 0;
    }
    return deliver(hwnd, message, wparam, lparam);
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (msg == nullptr) return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Only a procedure a live timer was set with is called.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        // The timer may have been killed or given another procedure since the message was fetched,
        // so window, id and procedure must all still match. The loop is left right after the call,
        // as the procedure may change the timer list.
        for (const Timer& t : world().timers) {
            if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc) {
                proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
                return 0;
            }
        }
        return 0;
    }
    if (msg->hwnd == nullptr) return 0;
    return deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LONG GetMessageTime() { return static_cast<LONG>(world().message_time); }

DWORD GetMessagePos() {
    const POINT& p = world().message_pos;
    // The casts keep the low 16 bits of each coordinate, x in the low word. Position (300, 20)
    // gives 0x0014012C, and x = -5 is stored as 0xFFFB.
    return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

DWORD GetQueueStatus(UINT) {
    MSG m{};
    return peek(&m, nullptr, 0, 0, false) ? 1u : 0u;
}

BOOL InSendMessage() { return FALSE; }

// Setting a timer that already exists restarts it with the new period and procedure instead of
// adding a second one.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    World& w = world();
    if (hwnd != nullptr && window_of(hwnd) == nullptr) return 0;
    const UINT period = std::max(elapse, kMinimumTimerPeriod);
    if (hwnd == nullptr) {
        // Without a window, the caller's id counts only if it names an existing windowless timer.
        // Otherwise a new id is handed out, and the caller must use the returned one for
        // KillTimer.
        if (id == 0 || find_timer(nullptr, id) == nullptr) id = w.next_thread_timer++;
    }
    if (Timer* t = find_timer(hwnd, id)) {
        t->period = period;
        t->due = now() + period;
        t->proc = proc;
        return hwnd != nullptr ? (id != 0 ? id : 1) : id;
    }
    w.timers.push_back(Timer{hwnd, id, period, now() + period, proc});
    // Zero means failure, so a window timer with id 0 reports 1. It is still stored under 0, and
    // its WM_TIMER and KillTimer use 0.
    return hwnd != nullptr ? (id != 0 ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& timers = world().timers;
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == timers.end()) return FALSE;
    timers.erase(it);
    return TRUE;
}

// ---- Accelerators ---------------------------------------------------------------------
//
// An accelerator resource is a run of 8-byte little-endian entries: flags
// (16 bits, 0x80 on the last entry), key, command, and 16 bits of padding.

HACCEL CreateAcceleratorTableA(ACCEL* entries, int count) {
    if (entries == nullptr || count <= 0) return nullptr;
    auto table = std::make_unique<AccelTable>();
    table->entries.assign(entries, entries + count);
    return handle_of<HACCEL>(world().user.add(std::move(table)));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    World& w = world();
    // The kind check keeps a handle to some other sort of object from being removed here.
    if (w.user.get(value_of(table), Kind::accel) == nullptr) return FALSE;
    w.user.remove(value_of(table));
    return TRUE;
}

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
    HRSRC res = FindResourceA(instance, name, RT_ACCELERATOR);
    if (res == nullptr) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(instance, res)));
    const DWORD size = SizeofResource(instance, res);
    constexpr DWORD kEntrySize = 8;
    constexpr unsigned kLastEntry = 0x80;
    std::vector<ACCEL> entries;
    // Stops at the flagged last entry or when no whole entry is left. With 20 bytes and no flag,
    // entries at 0 and 8 are read and the last 4 bytes are ignored.
    for (DWORD at = 0; at + kEntrySize <= size; at += kEntrySize) {
        const unsigned flags = le_get_u16(bytes, at);
        ACCEL a{};
        // Masks off the end marker, which is no part of the accelerator. Flags 0x89 give 0x09,
        // FVIRTKEY with FCONTROL, and end the table.
        a.fVirt = static_cast<BYTE>(flags & 0x7F);
        a.key = static_cast<WORD>(bytes[at + 2] | (bytes[at + 3] << 8));
        a.cmd = static_cast<WORD>(bytes[at + 4] | (bytes[at + 5] << 8));
        entries.push_back(a);
        if (flags & kLastEntry) break;
    }
    if (entries.empty()) return nullptr;
    return CreateAcceleratorTableA(entries.data(), static_cast<int>(entries.size()));
}

// Returns 1 once an entry matches, whatever the window made of WM_COMMAND; the caller should then
// not translate or dispatch the message. The first matching entry wins.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
    World& w = world();
    const AccelTable* t = w.user.get_as<AccelTable>(value_of(table), Kind::accel);
    if (t == nullptr || msg == nullptr || window_of(hwnd) == nullptr) return 0;
    const UINT m = msg->message;
    const bool key = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    const bool character = m == WM_CHAR || m == WM_SYSCHAR;
    if (!key && !character) return 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    for (const ACCEL& a : t->entries) {
        if (a.fVirt & FVIRTKEY) {
            if (!key || a.key != msg->wParam) continue;
            // Modifiers must match exactly, both held and not held: an entry for Ctrl+S does not
            // fire on Ctrl+Shift+S.
            if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl ||
                ((a.fVirt & FALT) != 0) != alt)
                continue;
        } else {
            if (!character || a.key != msg->wParam) continue;
            // Shift and Ctrl are not compared for character entries, since they already shaped the
            // character: 'A' and 'a' are different keys here.
            if (((a.fVirt & FALT) != 0) != alt) continue;
        }
        // The 1 in the high word tells the window that the command came from an accelerator; a
        // menu gives 0.
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

// ---- The message filter ---------------------------------------------------------------

HHOOK SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE, DWORD thread) {
    if (id != WH_MSGFILTER || proc == nullptr) return nullptr;
    if (thread != 0 && thread != GetCurrentThreadId()) return nullptr;
    World& w = world();
    auto hook = std::make_unique<Hook>();
    Hook* h = hook.get();
    h->id = id;
    h->proc = proc;
    h->self = handle_of<HHOOK>(w.user.add(std::move(hook)));
    // The newest hook goes to the front, so CallMsgFilterA calls it first and CallNextHookEx moves
    // on to older ones.
    w.filters.insert(w.filters.begin(), h->self);
    return h->self;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    World& w = world();
    if (w.user.get(value_of(hook), Kind::hook) == nullptr) return FALSE;
    // The handle leaves the chain before the object is removed, so the chain never holds a handle
    // to a removed hook.
    w.filters.erase(std::remove(w.filters.begin(), w.filters.end(), hook), w.filters.end());
    w.user.remove(value_of(hook));
    return TRUE;
}

// Finds the caller's place in the chain by its handle. The oldest hook, or one no longer in the
// chain, gets 0, meaning not handled.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam) {
    World& w = world();
    auto it = std::find(w.filters.begin(), w.filters.end(), hook);
    if (it == w.filters.end() || ++it == w.filters.end()) return 0;
    const Hook* next = w.user.get_as<Hook>(value_of(*it), Kind::hook);
    return next != nullptr ? next->proc(code, wparam, lparam) : 0;
}

// Only the newest hook is called directly; older ones run only if it passes the call on through
// CallNextHookEx. A nonzero result means the message was handled.
BOOL CallMsgFilterA(LPMSG msg, int code) {
    World& w = world();
    if (w.filters.empty()) return FALSE;
    const Hook* first = w.user.get_as<Hook>(value_of(w.filters.front()), Kind::hook);
    if (first == nullptr) return FALSE;
    return first->proc(code, 0, reinterpret_cast<LPARAM>(msg)) != 0 ? TRUE : FALSE;
}

}  // extern "C"
