// The scripted mouse driver; see scriptmouse.h.
#include "support/scriptmouse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/install.h"
#include "interaction/keysource.h"
#include "interaction/mouse.h"
#include "sm_display.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "support/scriptterm.h"

namespace ost_test {

namespace {

// Plays a queue of timed mouse events to the mouse support through a single driver entry point.
// The queueing calls sort events by arrival time, and run() answers driver operations from that
// queue: a wait tells whether an event is ready, and a state request removes the front one and
// converts it to pixels. Time comes from the active scripted terminal if there is one, otherwise
// from a private clock. The entry point is static, so g_active leads it to the installed object.
ScriptMouse* g_active = nullptr;
char g_name[64] = "";

InstalledFunction driver_record() {
    InstalledFunction r{};
    r.name = g_name;
    r.function = ufn_from(&ScriptMouse::driver);
    r.flags = 1;  // taken out again by uninstall only
    return r;
}

}  // namespace

ScriptMouse::ScriptMouse(int capabilities) : capabilities_(capabilities) {}

ScriptMouse::~ScriptMouse() { uninstall(); }

int ScriptMouse::install(const std::string& name) {
    // The earlier mouse goes first, while g_active still leads to it and g_name still holds the
    // name it was registered under; the lines below overwrite both.
    if (g_active != nullptr && g_active != this) g_active->uninstall();
    g_active = this;
    installed_ = true;
    std::snprintf(g_name, sizeof g_name, "%s", name.c_str());
    InstalledFunction record = driver_record();
    int count = 1;
    sm_install(IK_MOUSE_DRIVERS, &record, &count);
    return sm_mouse_init();
}

void ScriptMouse::uninstall() {
    if (!installed_) return;
    // MDRV_END goes out before g_active is cleared, because driver() answers -1 once there is no
    // object to pass it to.
    mouse_hook(MDRV_END, nullptr);
    inp_mouse_hook_set(nullptr);
    InstalledFunction record = driver_record();
    inst_list_remove(IK_MOUSE_DRIVERS, &record, 1);
    if (g_active == this) g_active = nullptr;
    installed_ = false;
}

uint32_t ScriptMouse::now() const {
    const ScriptTerminal* term = ScriptTerminal::active();
    return term != nullptr ? term->now() : own_clock_;
}

void ScriptMouse::advance_to(uint32_t at) {
    ScriptTerminal* term = ScriptTerminal::active();
    const uint32_t t = now();
    // A time already reached changes nothing, so the clock never runs back here and at - t cannot
    // wrap.
    if (at <= t) return;
    if (term != nullptr) term->advance(at - t);
    else own_clock_ = at;
}

void ScriptMouse::event_at(uint32_t at, int line, int column, int buttons, int modifiers) {
    Event e{at, line, column, buttons, modifiers, report_window_, report_element_};
    // Events of one time keep the order of the calls: with 100, 120 and 200 queued, a new one at
    // 120 goes between the old 120 and 200.
    auto pos = std::upper_bound(events_.begin(), events_.end(), at,
                                [](uint32_t t, const Event& x) { return t < x.at; });
    events_.insert(pos, e);
}

void ScriptMouse::event(int line, int column, int buttons, int modifiers) {
    event_at(now(), line, column, buttons, modifiers);
}

void ScriptMouse::press_at(uint32_t at, int line, int column, int button, int modifiers) {
    // Held buttons add up in call order: button 1, then button 3, queues masks 1 and 5. Numbers
    // start at 1, as 0 would give a negative shift.
    held_ |= 1 << (button - 1);
    event_at(at, line, column, held_, modifiers);
}

void ScriptMouse::release_at(uint32_t at, int line, int column, int modifiers) {
    held_ = 0;
    event_at(at, line, column, 0, modifiers);
}

void ScriptMouse::press(int line, int column, int button, int modifiers) {
    // Never lands before the last queued event: with the clock at 1000 and an event waiting at
    // 1200, the press is queued for 1200, behind it.
    press_at(events_.empty() ? now() : std::max(now(), events_.back().at), line, column, button, modifiers);
}

void ScriptMouse::release(int line, int column, int modifiers) {
    release_at(events_.empty() ? now() : std::max(now(), events_.back().at), line, column, modifiers);
}

void ScriptMouse::report(ScreenRecord* window, ElementRecord* element) {
    report_window_ = window;
    report_element_ = element;
}

int ScriptMouse::driver(int operation, void* argument) {
    return g_active != nullptr ? g_active->run(operation, argument) : -1;
}

int ScriptMouse::run(int operation, void* argument) {
    operations_.push_back(operation);
    switch (operation) {
        case MDRV_START:
            start_argument_ = argument != nullptr ? static_cast<const char*>(argument) : "";
            return start_answer_;
        case MDRV_CAPABILITIES: return capabilities_;
        case MDRV_SEQUENCE: {
            auto* seq = static_cast<MouseSequence*>(argument);
            // Bytes beyond the size of the caller's buffer are cut off, and length tells how many
            // were copied; no terminator is added.
            seq->length = static_cast<int>(std::min<size_t>(sequence_.size(), sizeof seq->bytes));
            std::memcpy(seq->bytes, sequence_.data(), static_cast<size_t>(seq->length));
            return 0;
        }
        case MDRV_WAIT: {
            // A terminal driver's events are announced in the terminal input.
            if (events_.empty() || (capabilities_ & MDRV_CAP_TERMINAL) != 0) return -1;
            if (events_.front().at <= now()) return MOUS;
            // Typed keys come first; with none, time moves on to the event.
            const ScriptTerminal* term = ScriptTerminal::active();
            if (term != nullptr && term->pending_input() > 0) return -1;
            advance_to(events_.front().at);
            return MOUS;
        }
        case MDRV_READ: return -1;
        case MDRV_STATE: {
            auto* st = static_cast<MouseDriverState*>(argument);
            *st = MouseDriverState{};
            if (events_.empty()) return -1;
            // Copied, because pop_front destroys the queued element. An event still in the future
            // is handed out too, with the clock moved up to it.
            const Event e = events_.front();
            events_.pop_front();
            advance_to(e.at);
            st->pixel_line = e.line * mouse_divisor_line();
            st->pixel_column = e.column * mouse_divisor_column();
            for (int i = 0; i < 3; ++i) {
                // Bit i fills slot i, so a mask of 5 marks slots 0 and 2 as down.
                st->button_down[i] = (e.buttons >> i) & 1;
                st->modifier[i] = (e.modifiers >> i) & 1;
            }
            st->window = e.window;
            st->element = e.element;
            st->time = e.at;
            return 0;
        }
        // Drops only events that are due; later ones stay queued.
        case MDRV_DISCARD:
            while (!events_.empty() && events_.front().at <= now()) events_.pop_front();
            return 0;
        default: return 0;
    }
}

}  // namespace ost_test
