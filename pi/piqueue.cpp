// The presentation layer's input queue and its terminal-I/O hook.
//
// The ring (sub-record 1 of the layer's globals) holds 16-bit codes:
//
//   items      the slots, null until the first push
//   capacity   number of slots, 0 at start, grown by 256
//   read       the slot taken last; the next code is at read + 1 (wrapping)
//   write      the slot pushed last
//
// Empty when read == write; it holds write - read codes, plus capacity when that
// is negative. A push into a full ring (or one without storage) grows it by 256
// slots: the slots from the read index up move 256 places higher, so the codes
// keep their order. The first push into a new queue leaves capacity 256, read
// index 255, write index 0 and the code in slot 0.
#include "pi/piqueue.h"

#include <cstdint>
#include <cstring>

#include "foundation/alloc.h"
#include "pi/picaret.h"
#include "pi/pidriver.h"
#include "pi/pievents.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pisync.h"
#include "pi/xiscreen.h"

namespace {

constexpr int kQueueGrowth = 256;

constexpr int kTerminalBell = 61;
constexpr int kNextOccurrenceKey = 266;

int g_capacity_limit = -1;

PiInputQueue& input_queue() { return *pi_globals().input_queue; }


// Grows the ring by 256 slots; false (nothing changed) when that fails.
bool queue_grow(PiInputQueue& q) {
    const int capacity = q.capacity + kQueueGrowth;
    if (g_capacity_limit >= 0 && capacity > g_capacity_limit) return false;
    auto* items = static_cast<uint16_t*>(sm_fmalloc(sizeof(uint16_t) * static_cast<size_t>(capacity)));
    if (items == nullptr) return false;
    if (q.items != nullptr) {
        std::memcpy(items, q.items, sizeof(uint16_t) * static_cast<size_t>(q.read_index));
        std::memcpy(items + q.read_index + kQueueGrowth, q.items + q.read_index,
                    sizeof(uint16_t) * static_cast<size_t>(q.capacity - q.read_index));
        sm_ffree(q.items);
    } else {
        q.read_index -= 1;
    }
    q.items = items;
    q.capacity = capacity;
    q.read_index += kQueueGrowth;
    return true;
}

// The slot after index, wrapping at the capacity.
int next_slot(const PiInputQueue& q, int index) { return index + 1 >= q.capacity ? 0 : index + 1; }

// Input is waiting when a code other than a marker stands at the head of the
// queue; markers found there are taken off and acted on at once.
bool input_waiting() {
    while (pi_inputq_count() > 0) {
        const int code = pi_inputq_peek();
        if (!pi_event_is_marker(code)) return true;
        pi_inputq_pop();
        pi_event_marker(code);
    }
    return false;
}

}  // namespace

// ---- The queue ------------------------------------------------------------------

int pi_inputq_push(int code) {
    PiInputQueue& q = input_queue();
    const int previous = q.write_index;
    q.write_index = next_slot(q, q.write_index);
    if (q.write_index == q.read_index && !queue_grow(q)) {
        q.write_index = previous;
        return -1;
    }
    q.items[q.write_index] = static_cast<uint16_t>(code);
    return 0;
}

int pi_inputq_push_codes(const int* codes, int n) {
    for (int i = 0; i < n; ++i) {
        if (pi_inputq_push(codes[i]) != 0) {
            pi_inputq_take_back(i);
            return -1;
        }
    }
    return 0;
}

int pi_inputq_push_text(const char* bytes, int n) {
    for (int i = 0; i < n; ++i) {
        if (pi_inputq_push(static_cast<unsigned char>(bytes[i])) != 0) {
            pi_inputq_take_back(i);
            return -1;
        }
    }
    return 0;
}

int pi_inputq_take_back(int n) {
    PiInputQueue& q = input_queue();
    for (; n > 0; --n) {
        if (q.read_index == q.write_index) return -1;
        q.write_index = q.write_index == 0 ? q.capacity - 1 : q.write_index - 1;
    }
    return 0;
}

int pi_inputq_pop() {
    PiInputQueue& q = input_queue();
    if (q.read_index == q.write_index) return 0;
    q.read_index = next_slot(q, q.read_index);
    return q.items[q.read_index];
}

int pi_inputq_peek() {
    const PiInputQueue& q = input_queue();
    if (q.read_index == q.write_index) return 0;
    return q.items[next_slot(q, q.read_index)];
}

int pi_inputq_count() {
    const PiInputQueue& q = input_queue();
    const int n = q.write_index - q.read_index;
    return n < 0 ? n + q.capacity : n;
}

int pi_inputq_last() {
    const PiInputQueue& q = input_queue();
    return q.items != nullptr ? q.items[q.write_index] : 0;
}

void pi_inputq_clear() {
    PiInputQueue& q = input_queue();
    q.read_index = 0;
    q.write_index = 0;
    pi_typed_block_end();
}

void pi_inputq_limit_capacity(int slots) { g_capacity_limit = slots; }

// ---- Reading and waiting ---------------------------------------------------------

int pi_read_key(int raw) {
    for (;;) {
        pi_wait_input(-1);
        int code = pi_inputq_pop();
        if (code == PI_EV_NEXT_OCCURRENCE && raw == 0 && pi_typed_block_active()) code = kNextOccurrenceKey;
        if (pi_event_decode(code) == 0) return code;
    }
}

int pi_wait_input(int timeout) {
    if (input_waiting()) return 1;
    PiTimerHandle handle = nullptr;
    bool timer = false;
    if (timeout > 0) {
        if (pi_driver_call(PI_OP_TIMER, timeout, &handle) == 0) {
            timer = true;
        } else {
            timeout = 0;
        }
    }
    const bool blocks = timeout != 0;
    int result = 0;
    for (;;) {
        if (input_waiting()) {
            result = 1;
            break;
        }
        pi_sync_pass();
        const int first = pi_driver_call(PI_OP_PUMP, 0, nullptr);
        pi_busy_cursor_release();
        const int second = pi_driver_call(PI_OP_PUMP, 0, nullptr);
        if (blocks && first == 0 && second == 0) pi_driver_call(PI_OP_PUMP, 1, nullptr);
        if (timeout < 0) continue;
        if (!timer || pi_driver_call(PI_OP_TIMER_RUNNING, 0, handle) == 0) break;
    }
    if (timer) pi_driver_call(PI_OP_TIMER, 0, &handle);
    return result;
}

int pi_delay(int ms) {
    int tenths = (ms + 50) / 100;
    if (tenths <= 0 && ms > 0) tenths = 1;
    if (tenths <= 0) return 0;
    PiTimerHandle handle = nullptr;
    if (pi_driver_call(PI_OP_TIMER, tenths, &handle) != 0) return 0;
    while (pi_driver_call(PI_OP_TIMER_RUNNING, 0, handle) != 0) pi_driver_call(PI_OP_PUMP, 1, nullptr);
    return 0;
}

int pi_process_pending() {
    do {
        pi_sync_pass();
    } while (pi_driver_call(PI_OP_PUMP, 0, nullptr) != 0);
    return 0;
}

int pi_display_flush() {
    pi_sync_pass();
    ScreenRecord* top = xi_window_top();
    pi_driver_call(PI_OP_FLUSH_NOTICE, 0, top != nullptr ? pi_screen_form(top) : nullptr);
    while (pi_driver_call(PI_OP_PUMP, 0, nullptr) != 0) pi_sync_pass();
    return 0;
}

// ---- The hook ---------------------------------------------------------------------

int pi_terminal_io_hook(int op, int arg, void* data) {
    switch (op) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 6: {
            PiTerminalCall call{arg, data};
            pi_driver_call(PI_OP_TERMINAL_PASS, op, &call);
            return 0;
        }
        case 4:
            return pi_read_key(0);
        case 5:
            // The time-out in tenths is the integer the pointer addresses;
            // without one the hook only looks.
            return pi_wait_input(data != nullptr ? *static_cast<const int*>(data) : 0);
        case 7:
            if (arg == kTerminalBell) {
                pi_driver_call(PI_OP_BELL, 0, nullptr);
            } else {
                pi_driver_call(PI_OP_TERMINAL_OTHER, arg, data);
            }
            return 0;
        case 8:
            return pi_read_key(1);
        case 9:
            pi_inputq_clear();
            return 0;
        case 10:
            pi_sync_pass();
            return pi_driver_call(PI_OP_RUN_PROGRAM, arg, data);
        case 11:
            pi_delay(data != nullptr ? *static_cast<const int*>(data) : 0);
            return 0;
        default:
            return 0;
    }
}
