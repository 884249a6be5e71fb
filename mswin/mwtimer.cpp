// The screen manager's timer in chunks (see mwtimer.h).
#include "mswin/mwtimer.h"

#include "mswin/mwcontext.h"

namespace {

constexpr long kChunkMs = 60000;

MwTimerRecord g_timer;
// Includes the chunk now running. For 150000 ms it starts at 150000, drops to 90000 at the first
// tick and 30000 at the second, which then becomes the last chunk and leaves 0.
long g_remaining = 0;  // milliseconds still to wait after the current chunk's start

MwTimerRecord& record() {
    // Set on each access, so the context points at the record before anyone uses it.
    mw_context().timer = &g_timer;
    return g_timer;
}

void CALLBACK timer_proc(HWND, UINT, UINT_PTR id, DWORD) {
    MwTimerRecord& t = record();
    if (g_remaining > 0) {
        g_remaining -= kChunkMs;
        long next = kChunkMs;
        if (g_remaining < kChunkMs) {
            next = g_remaining;
            g_remaining = 0;
        }
        // A wait that is an exact multiple of the chunk, such as 120000 ms, arrives here with 0
        // and ends at once.
        if (next > 0) {
            // Passing the old id replaces the running timer instead of adding a second one.
            t.id = SetTimer(nullptr, id, static_cast<UINT>(next), timer_proc);
            return;
        }
    }
    // Window timers repeat until killed, so the last tick must stop its own timer.
    KillTimer(nullptr, id);
    t.id = 0;
}

}  // namespace

int wc_timer_set(int tenths) {
    MwTimerRecord& t = record();
    if (tenths < 0) return -2;
    if (tenths == 0) {
        if (t.id != 0) KillTimer(nullptr, t.id);
        t.id = 0;
        g_remaining = 0;
        return 0;
    }
    // A running wait is not replaced; the caller has to stop it with 0 first.
    if (t.id != 0) return -7;
    const long total = static_cast<long>(tenths) * 100;
    long first = total;
    g_remaining = 0;
    if (total > kChunkMs) {
        first = kChunkMs;
        g_remaining = total;
    }
    t.id = SetTimer(nullptr, 0, static_cast<UINT>(first), timer_proc);
    return t.id != 0 ? 0 : -7;
}

int wc_timer_running() { return record().id != 0 ? -1 : 0; }
