// Input timers; see inputtimer.h.
//
// Timers are shared records: a wait walks a copy of the list, so a function
// that changes the lists while it runs (installing timers, clearing field
// timeouts, waiting for a key itself) never pulls a record from under the
// walk; a dropped record is only marked and skipped.
#include "interaction/inputtimer.h"

#include <memory>
#include <new>
#include <vector>

#include "foundation/install.h"
#include "foundation/osfile.h"
#include "interaction/dispflush.h"
#include "interaction/keysource.h"
#include "screens/screenrec.h"
#include "screens/viewport.h"

namespace {

// The lists count in tenths of a second. These factors turn an entry's minutes and seconds, and
// the clock's milliseconds, into that unit.
constexpr int kTenthsPerMinute = 600;
constexpr int kTenthsPerSecond = 10;
constexpr int kMsPerTenth = 100;
constexpr int kOff = -1;  // a function's answer: not again during this wait

InputClock g_clock = nullptr;

// Everything here reads time through this, so a clock installed with inp_clock_set governs the
// kind-23 timers as a whole.
uint32_t clock_now() { return g_clock != nullptr ? g_clock() : sys_tick_count(); }

// ---- The timeout function ------------------------------------------------------------

enum class TimeoutState { Idle, Counting, Running, Off };
// Idle means no wait owns the countdown, Off that it does not count for now, and Running that the
// function is on the call stack. Only Counting lets a chunk shorten the wait or the countdown
// advance.
TimeoutState g_timeout_state = TimeoutState::Idle;
int g_timeout_remaining = 0;

// An empty slot, a null function and an entry marked not installed all give null, so callers test
// one condition before they read the interval or call the function.
const InstalledFunction* timeout_entry() {
    const InstalledFunction* entry = inst_hook_get(IK_TIMEOUT);
    if (entry == nullptr || entry->function == nullptr || entry->state == IS_NOT_INSTALLED) return nullptr;
    return entry;
}

// Starts the countdown from the installed function's interval, or switches
// it off when there is none to count.
void timeout_restart() {
    const InstalledFunction* entry = timeout_entry();
    if (entry == nullptr || entry->flags == 0) {
        g_timeout_state = TimeoutState::Off;
        return;
    }
    g_timeout_state = TimeoutState::Counting;
    g_timeout_remaining = entry->flags;
}

// ---- Timer lists ---------------------------------------------------------------------

struct TimerNode {
    InstalledFunction entry;
    int kind;
    int interval;   // tenths
    int remaining;  // tenths
    // Set once the function was called with 0 in this wait; it earns a kind-21 timer its call with
    // 1 when a key arrives.
    bool fired = false;
    // True while the function is on the call stack. The walks skip such a node, which keeps a wait
    // started by the function from entering it again.
    bool busy = false;
    // Set when the function answers kOff; inp_timers_prepare clears it at the next wait unless the
    // node is busy.
    bool off = false;
    // Marks a node that has left g_timers while a walk's copy may still hold it.
    bool dropped = false;
    // Scratch mark of inp_timer_list_update: no entry of the new list has claimed this node so
    // far.
    bool unmatched = false;
};

std::vector<std::shared_ptr<TimerNode>> g_timers;
uint32_t g_wall_checked = 0;  // clock time up to which kind-23 timers are counted
bool g_wall_started = false;

// Only the first letter of the name is looked at. An interval of 2 gives 1200 tenths under "m", 20
// under "s" and 2 otherwise, a null name included.
int entry_interval(const InstalledFunction& e) {
    const char unit = e.name != nullptr ? e.name[0] : '\0';
    if (unit == 'm') return e.interval * kTenthsPerMinute;
    if (unit == 's') return e.interval * kTenthsPerSecond;
    return e.interval;
}

// Names are compared by pointer, not by text, so an equal name stored at another address counts as
// a different entry and gets a new timer.
bool same_entry(const InstalledFunction& a, const InstalledFunction& b) {
    return a.name == b.name && a.function == b.function && a.state == b.state && a.flags == b.flags &&
           a.interval == b.interval && a.arg_mask == b.arg_mask;
}

// Whole tenths of clock time since the last check; the check moves on by them.
int wall_elapsed_take() {
    const uint32_t now = clock_now();
    if (!g_wall_started) {
        g_wall_started = true;
        g_wall_checked = now;
        return 0;
    }
    // The unsigned difference stays right when the 32-bit millisecond count wraps. With 250 ms
    // gone this yields 2 tenths and moves the check by 200 ms; the other 50 ms count towards the
    // next call, so no time is lost to rounding.
    const uint32_t tenths = (now - g_wall_checked) / kMsPerTenth;
    g_wall_checked += tenths * kMsPerTenth;
    return static_cast<int>(tenths);
}

// Reads the same elapsed time without moving the check, because inp_timers_chunk only plans a wait
// and inp_timers_advance charges the time later.
int wall_elapsed_peek() {
    if (!g_wall_started) return 0;
    return static_cast<int>((clock_now() - g_wall_checked) / kMsPerTenth);
}

// The argument tells the function why it runs. The caller has to look at node.dropped afterwards,
// since the function may have changed the timer lists.
int timer_call(TimerNode& node, int argument) {
    if (node.entry.function == nullptr || node.entry.state == IS_NOT_INSTALLED) return 0;
    node.busy = true;
    int result = ufn_as<int (*)(int)>(node.entry.function)(argument);
    node.busy = false;
    return result;
}

// Any result other than 0 and kOff is taken as a key and pushed back for the key sources to
// deliver.
void timer_result(TimerNode& node, int result) {
    if (result == kOff)
        node.off = true;
    else if (result != 0)
        inp_push_key(result);
}

void drop_node(const std::shared_ptr<TimerNode>& node) { node->dropped = true; }

// ---- Field timeouts ------------------------------------------------------------------

struct FieldTimer {
    uint32_t window_id;
    int field_number;
    int interval;   // tenths
    int remaining;  // tenths
    bool dropped = false;
};

std::vector<std::shared_ptr<FieldTimer>> g_field_timers;

// Searches the window stack from the top down. Timers keep a window id and not a pointer, so a
// screen closed in the meantime is simply not found.
ScreenRecord* open_screen(uint32_t window_id) {
    for (ScreenRecord* s = scr_window_stack().top; s != nullptr; s = s->below)
        if (s->window_id == window_id) return s;
    return nullptr;
}

// Field number 0 matches all fields of the window. Each record is marked before it is erased, for
// the sake of a walk that still holds it.
void field_timers_remove(uint32_t window_id, int field_number) {
    std::erase_if(g_field_timers, [&](const std::shared_ptr<FieldTimer>& t) {
        if (t->window_id != window_id || (field_number != 0 && t->field_number != field_number)) return false;
        t->dropped = true;
        return true;
    });
}

// Empties the timer's field; false when its screen or field is gone.
bool field_timer_fire(const FieldTimer& t) {
    ScreenRecord* screen = open_screen(t.window_id);
    if (screen == nullptr) return false;
    ElementRecord* element = scr_element_of(screen, t.field_number);
    if (element == nullptr) return false;
    fld_element_clear(screen, element);
    return true;
}

}  // namespace

uint32_t inp_clock_now() { return clock_now(); }

InputClock inp_clock_set(InputClock clock) {
    InputClock previous = g_clock;
    g_clock = clock;
    // The old check time means nothing on the new clock, so the next wall_elapsed_take starts over
    // and reports 0 tenths.
    g_wall_started = false;
    return previous;
}

void inp_timer_list_update(const InstalledFunction* entries, int count, int kind) {
    if (kind != IK_KEY_TIMERS && kind != IK_CLOCK_TIMERS) return;
    if (kind == IK_CLOCK_TIMERS) {
        // Existing clock timers are charged before new ones join, because they share one check
        // time. Without this, a new timer of 20 tenths would be charged with, say, 50 tenths that
        // passed before it existed and would be due at once.
        const int elapsed = wall_elapsed_take();
        for (auto& node : g_timers)
            if (node->kind == kind && !node->off) node->remaining -= elapsed;
    }
    for (auto& node : g_timers)
        if (node->kind == kind) node->unmatched = true;
    try {
        for (int i = 0; entries != nullptr && i < count; ++i) {
            const InstalledFunction& e = entries[i];
            // Besides meaning no timer, a zero interval must not get into the list because the
            // catch-up in inp_timers_advance divides by it.
            if (e.interval == 0) continue;
            bool kept = false;
            for (auto& node : g_timers) {
                if (node->kind == kind && node->unmatched && same_entry(node->entry, e)) {
                    // Claiming the node lets each one match a single entry, so two identical
                    // entries keep two separate timers.
                    node->unmatched = false;
                    kept = true;
                    break;
                }
            }
            if (kept) continue;
            auto node = std::make_shared<TimerNode>();
            node->entry = e;
            node->kind = kind;
            node->interval = entry_interval(e);
            node->remaining = node->interval;
            g_timers.push_back(std::move(node));
        }
    } catch (const std::bad_alloc&) {
        // The timers that could be made stay; the others are missing.
    }
    std::erase_if(g_timers, [](const std::shared_ptr<TimerNode>& node) {
        if (!node->unmatched) return false;
        drop_node(node);
        return true;
    });
}

void inp_field_timeout_set(int window_id, int field_number, int seconds) {
    ScreenRecord* screen = open_screen(static_cast<uint32_t>(window_id));
    // Field numbers are 1-based, so 0 is refused here although inp_field_timeout_clear accepts it
    // for the whole window.
    if (screen == nullptr || field_number < 1 || field_number > screen->element_count) return;
    if (seconds <= 0) {
        field_timers_remove(static_cast<uint32_t>(window_id), field_number);
        return;
    }
    // Caps the product before it can overflow: 5 seconds become 50 tenths, and anything above
    // 214748364 seconds becomes INT32_MAX.
    const int tenths = seconds > INT32_MAX / kTenthsPerSecond ? INT32_MAX : seconds * kTenthsPerSecond;
    for (auto& t : g_field_timers) {
        if (t->window_id == static_cast<uint32_t>(window_id) && t->field_number == field_number) {
            t->interval = t->remaining = tenths;
            return;
        }
    }
    try {
        auto t = std::make_shared<FieldTimer>();
        t->window_id = static_cast<uint32_t>(window_id);
        t->field_number = field_number;
        t->interval = t->remaining = tenths;
        g_field_timers.push_back(std::move(t));
    } catch (const std::bad_alloc&) {
    }
}

void inp_field_timeout_clear(int window_id, int field_number) {
    field_timers_remove(static_cast<uint32_t>(window_id), field_number);
}

void inp_timers_free() {
    // The marks come before the clear so that a timer function may call this during a walk: the
    // walk's copy keeps the records alive but skips them.
    for (auto& node : g_timers) drop_node(node);
    g_timers.clear();
    for (auto& t : g_field_timers) t->dropped = true;
    g_field_timers.clear();
    g_timeout_state = TimeoutState::Idle;
    g_wall_started = false;
}

// The token is 1 only when this call started the timeout countdown. A wait nested in a timer
// function finds it Counting already, gets 0, and so neither restarts nor ends the outer wait's
// countdown.
int inp_timers_prepare() {
    int owned = 0;
    if (g_timeout_state != TimeoutState::Running) {
        if (timeout_entry() == nullptr) {
            g_timeout_state = TimeoutState::Off;
        } else if (g_timeout_state == TimeoutState::Idle || g_timeout_state == TimeoutState::Off) {
            timeout_restart();
            owned = 1;
        }
    }
    for (auto& node : g_timers) {
        node->fired = false;
        if (node->busy) continue;
        node->off = false;
        // Kind-21 timers measure waiting time and start afresh with each wait; kind-23 timers keep
        // what is left from earlier waits.
        if (node->kind == IK_KEY_TIMERS) node->remaining = node->interval;
    }
    if (!g_wall_started) wall_elapsed_take();
    return owned;
}

int inp_timers_chunk(int limit) {
    int chunk = limit;
    auto take = [&chunk](int tenths) {
        if (tenths < 0) tenths = 0;
        // A negative chunk stands for no limit, so the first timer replaces it. With limit -1 and
        // timers due in 30 and 12 tenths the result is 12; with limit 5 it is 5.
        if (chunk < 0 || tenths < chunk) chunk = tenths;
    };
    if (g_timeout_state == TimeoutState::Counting) take(g_timeout_remaining);
    const int wall = wall_elapsed_peek();
    for (const auto& node : g_timers) {
        if (node->fired || node->off || node->busy) continue;
        // A clock timer's remaining time dates from the last check, so the time since then is
        // taken off here. An overdue timer goes negative, which take turns into 0.
        take(node->kind == IK_CLOCK_TIMERS ? node->remaining - wall : node->remaining);
    }
    for (const auto& t : g_field_timers) take(t->remaining);
    return chunk;
}

void inp_timers_advance(int tenths, bool key_arrived) {
    const std::vector<std::shared_ptr<TimerNode>> timers = g_timers;
    if (key_arrived) {
        for (const auto& node : timers) {
            if (node->kind != IK_KEY_TIMERS || !node->fired || node->busy || node->dropped) continue;
            node->fired = false;
            int result = timer_call(*node, 1);
            // The call may have dropped its own timer, and the answer of a dropped timer is thrown
            // away.
            if (!node->dropped) timer_result(*node, result);
        }
        return;
    }
    if (tenths < 0) return;

    if (g_timeout_state == TimeoutState::Counting) {
        g_timeout_remaining -= tenths;
        if (g_timeout_remaining <= 0) {
            const InstalledFunction* entry = timeout_entry();
            int result = 0;
            if (entry != nullptr) {
                sm_ifunc function = entry->function;
                // While the state is Running, a wait begun inside the function leaves the
                // countdown alone and cannot call the function again.
                g_timeout_state = TimeoutState::Running;
                result = ufn_as<int (*)(int)>(function)(0);
            }
            // Reads the installed entry anew, so a function that removed or replaced itself is
            // respected. It must precede the test for kOff, because it may set Counting and would
            // undo the Off.
            timeout_restart();
            if (result == kOff)
                g_timeout_state = TimeoutState::Off;
            else if (result != 0)
                inp_push_key(result);
        }
    }

    for (const auto& node : timers) {
        if (node->kind != IK_KEY_TIMERS || node->busy || node->off || node->dropped) continue;
        node->remaining -= tenths;
        if (node->remaining > 0) continue;
        int result = timer_call(*node, 0);
        if (node->dropped) continue;
        node->fired = true;
        node->remaining = node->interval;
        timer_result(*node, result);
    }

    // Clock timers are charged with measured time instead of the chunk, so time spent in the
    // functions above counts as well.
    const int elapsed = wall_elapsed_take();
    for (const auto& node : timers) {
        if (node->kind != IK_CLOCK_TIMERS || node->busy || node->off || node->dropped) continue;
        node->remaining -= elapsed;
        if (node->remaining > 0) continue;
        const int overdue = -node->remaining;
        // Example: with an interval of 10 and 25 tenths overdue, 2 further intervals were missed.
        // The function is called once with 0 and up to twice with 1, stopping early at a non-zero
        // answer.
        int missed = overdue / node->interval;
        // Keeps the timer on its original beat: in that example 10 - 5 leaves 5 tenths. It is set
        // before the call because a list update made by the function charges this node too.
        node->remaining = node->interval - overdue % node->interval;
        int result = timer_call(*node, 0);
        while (result == 0 && missed-- > 0 && !node->dropped) result = timer_call(*node, 1);
        if (!node->dropped) timer_result(*node, result);
    }

    const std::vector<std::shared_ptr<FieldTimer>> fields = g_field_timers;
    for (const auto& t : fields) {
        if (t->dropped) continue;
        t->remaining -= tenths;
        if (t->remaining > 0) continue;
        t->remaining = t->interval;
        // A timeout whose screen or field is gone is found out only when it comes due, and is
        // removed then.
        if (!field_timer_fire(*t)) field_timers_remove(t->window_id, t->field_number);
    }
}

void inp_timers_finish(int token) {
    // The state goes to Idle so that the next wait starts a full interval. A Running function is
    // left alone, since its caller restarts the countdown when it returns.
    if (token != 0 && g_timeout_state != TimeoutState::Running) g_timeout_state = TimeoutState::Idle;
}
