// Scripted input for the recording fake driver (fakepidriver.h): the driver's
// message pump (op 256) and its timer (ops 257 and 258) on a fake clock.
//
//   ost_test::FakePiDriver fake;
//   ost_test::FakePiInput input(fake);          // handlers for 256, 257, 258
//   input.text("ab");                           // the first pump pushes 'a', 'b'
//   input.keys({EXIT});                         // the next pump pushes EXIT
//   input.post([] { pi_event_post_activate(1); });  // a packet through a writer
//   input.text_at(1500, "x");                   // due when the clock reaches 1.5 s
//
// Each pump (op 256) pushes the next step of the script that is due, through
// the layer's own writers, and answers 1 when it pushed something, else 0. A
// pump that waits (op 256 with 1) with no step due moves the clock to the next
// step's time or the running timer's expiry, whichever comes first; with
// neither, the layer would wait for ever: the fake reports a test failure and
// ends the program, so no test hangs. Before that, the function given to
// at_end (when one is) runs and may script further steps: the pump goes on
// with them.
//
// The timer: op 257 with tenths starts the one timer (it expires that many
// tenths later on the fake clock) and fills the handle; with 0 it stops it.
// Op 258 answers -1 while it runs and 0 once it has expired. The clock is also
// the input timers' clock while the scripted input is installed.
//
// One scripted input at a time; it removes its handlers when it goes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ost_test {

class FakePiDriver;

class FakePiInput {
public:
    explicit FakePiInput(FakePiDriver& driver);
    ~FakePiInput();
    FakePiInput(const FakePiInput&) = delete;
    FakePiInput& operator=(const FakePiInput&) = delete;

    // ---- Script ------------------------------------------------------------------
    // One step each: codes (pi_inputq_push_codes), bytes as codes 0-255
    // (pi_inputq_push_text), or a call of the test's own (a packet writer).
    void keys(std::vector<int> codes) { keys_at(now_, std::move(codes)); }
    void text(std::string_view bytes) { text_at(now_, bytes); }
    void post(std::function<void()> writer) { post_at(now_, std::move(writer)); }
    // The same, due at a time of the clock (milliseconds).
    void keys_at(uint32_t at, std::vector<int> codes);
    void text_at(uint32_t at, std::string_view bytes);
    void post_at(uint32_t at, std::function<void()> writer);
    // Steps not pushed yet.
    size_t pending_steps() const { return steps_.size(); }
    // Runs when the layer waits with no step left and no timer running; it
    // may script more steps. Null removes it.
    void at_end(std::function<void()> fn) { at_end_ = std::move(fn); }
    // The scripted input installed now, or null.
    static FakePiInput* active();

    // ---- Clock and timer ---------------------------------------------------------
    uint32_t now() const { return now_; }
    void advance(uint32_t milliseconds) { now_ += milliseconds; }
    bool timer_running() const { return timer_running_ && now_ < timer_expiry_; }
    // Op 257 refuses to start the timer (answers 1) while set.
    bool refuse_timer = false;

    // ---- What the layer did ------------------------------------------------------
    int pumps() const { return pumps_; }
    int waits() const { return waits_; }  // pumps with 1

private:
    struct Step {
        uint32_t at;
        std::function<void()> push;
    };

    // Pushes the first step when it is due; true when it did.
    bool push_due();
    int pump(int wait);
    int timer(int tenths, void* handle);
    int timer_state() const;

    FakePiDriver& driver_;
    std::deque<Step> steps_;
    std::function<void()> at_end_;
    uint32_t now_ = 1000;
    bool timer_running_ = false;
    uint32_t timer_expiry_ = 0;
    int timer_token_ = 0;
    int pumps_ = 0;
    int waits_ = 0;
    uint32_t (*previous_clock_)() = nullptr;
};

}  // namespace ost_test
