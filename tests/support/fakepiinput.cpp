// Scripted input for the recording fake driver; see fakepiinput.h.
#include "support/fakepiinput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "interaction/inputtimer.h"
#include "pi/pidriver.h"
#include "pi/piqueue.h"
#include "support/fakepidriver.h"

namespace ost_test {

namespace {

// The layer's clock hook is a plain function pointer with no room for an object, so active_clock
// finds the scripted input through this pointer.
FakePiInput* g_active = nullptr;

// Answers 0 when no scripted input is installed, so a late call cannot reach a destroyed object.
uint32_t active_clock() { return g_active != nullptr ? g_active->now() : 0; }

constexpr uint32_t kMillisecondsPerTenth = 100;
constexpr int kTimerRunning = -1;

}  // namespace

FakePiInput::FakePiInput(FakePiDriver& driver) : driver_(driver) {
    driver_.handle(PI_OP_PUMP, [this](int arg, void*) { return pump(arg); });
    driver_.handle(PI_OP_TIMER, [this](int arg, void* data) { return timer(arg, data); });
    driver_.handle(PI_OP_TIMER_RUNNING, [this](int, void*) { return timer_state(); });
    g_active = this;
    previous_clock_ = inp_clock_set(active_clock);
}

FakePiInput::~FakePiInput() {
    driver_.forget(PI_OP_PUMP);
    driver_.forget(PI_OP_TIMER);
    driver_.forget(PI_OP_TIMER_RUNNING);
    inp_clock_set(previous_clock_);
    if (g_active == this) g_active = nullptr;
}

// Steps go to the back of the queue whatever their time, and push_due looks only at the front. A
// step due at 1200 that is scripted after one due at 1500 therefore waits for that one.
void FakePiInput::keys_at(uint32_t at, std::vector<int> codes) {
    steps_.push_back({at, [codes = std::move(codes)] {
                          pi_inputq_push_codes(codes.data(), static_cast<int>(codes.size()));
                      }});
}

void FakePiInput::text_at(uint32_t at, std::string_view bytes) {
    steps_.push_back({at, [text = std::string(bytes)] {
                          pi_inputq_push_text(text.data(), static_cast<int>(text.size()));
                      }});
}

void FakePiInput::post_at(uint32_t at, std::function<void()> writer) { steps_.push_back({at, std::move(writer)}); }

FakePiInput* FakePiInput::active() { return g_active; }

bool FakePiInput::push_due() {
    if (steps_.empty() || steps_.front().at > now_) return false;
    // The step leaves the queue before it runs, so its writer may script further steps and a
    // nested pump cannot push it twice.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step.push();
    return true;
}

int FakePiInput::pump(int wait) {
    ++pumps_;
    if (wait != 0) ++waits_;
    if (push_due()) return 1;
    if (wait == 0) return 0;
    // Waiting for a message: time passes up to the next step or the timer's
    // expiry, whichever comes first.
    const bool timer = timer_running();
    if (steps_.empty() && !timer && at_end_) {
        // Runs a copy, because the function may call at_end and replace or clear the member while
        // it is still executing.
        const std::function<void()> end = at_end_;
        end();
    }
    // Asked again because at_end_ may just have scripted a step; the timer flag is still the one
    // read before it ran.
    if (steps_.empty() && !timer) {
        ADD_FAILURE() << "the presentation layer waits for input with nothing scripted and no timer running";
        std::fflush(nullptr);
        std::exit(EXIT_FAILURE);
    }
    // With the clock at 1000 and expiry at 1500, a step at 1200 moves the clock to 1200 and the
    // pump answers 1. A step at 1800 moves it only to 1500, and the answer is 0.
    uint32_t until = timer ? timer_expiry_ : steps_.front().at;
    if (!steps_.empty() && steps_.front().at < until) until = steps_.front().at;
    now_ = until;
    return push_due() ? 1 : 0;
}

int FakePiInput::timer(int tenths, void* handle) {
    auto* word = static_cast<PiTimerHandle*>(handle);
    if (tenths == 0) {
        timer_running_ = false;
        if (word != nullptr) *word = nullptr;
        return 0;
    }
    if (refuse_timer || tenths < 0) return 1;
    timer_running_ = true;
    // Started at 1000 with 5 tenths, the timer expires at 1500. Starting it again simply replaces
    // the expiry.
    timer_expiry_ = now_ + static_cast<uint32_t>(tenths) * kMillisecondsPerTenth;
    // Only the address matters: it gives the layer a non-null handle, and the token's value is not
    // read here.
    if (word != nullptr) *word = &timer_token_;
    return 0;
}

int FakePiInput::timer_state() const { return timer_running() ? kTimerRunning : 0; }

}  // namespace ost_test
