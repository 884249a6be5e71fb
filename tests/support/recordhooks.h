// Recording hooks for tests: the presentation layer's control hook replaced by
// a recorder that keeps every call in order and answers what the test says.
//
//   ost_test::ControlRecorder recorder;          // installed until it goes
//   recorder.answer(4612, 1);                    // "the base form may not close"
//   sm_r_form("orders");
//   EXPECT_EQ(recorder.operations(), (std::vector<int>{768}));
//
// on_call lets a test look at the runtime's state at the moment of a call (for
// example the window stack when a form is opened or closed). One recorder is
// installed at a time; the hook it replaced is put back when it goes.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ost_test {

struct ControlCall {
    int operation;
    int value;
    void* data;
};

class ControlRecorder {
public:
    ControlRecorder();
    ~ControlRecorder();
    ControlRecorder(const ControlRecorder&) = delete;
    ControlRecorder& operator=(const ControlRecorder&) = delete;

    const std::vector<ControlCall>& calls() const { return calls_; }
    // The operations called, in order; with a filter only those in it.
    std::vector<int> operations() const;
    std::vector<int> operations(const std::vector<int>& only) const;
    std::vector<ControlCall> calls_of(int operation) const;
    // The answer to an operation (0 unless set).
    void answer(int operation, int result) { answers_[operation] = result; }
    // Called for each call after it is recorded and before it is answered.
    void on_call(std::function<void(const ControlCall&)> observer) { observer_ = std::move(observer); }
    void clear() { calls_.clear(); }

private:
    static int hook(int operation, int value, void* data);

    std::vector<ControlCall> calls_;
    std::map<int, int> answers_;
    std::function<void(const ControlCall&)> observer_;
    int (*previous_)(int, int, void*) = nullptr;
};

// An ordered log of short texts that several recording functions of a test
// share, so that the order of calls into different hooks can be checked.
class EventLog {
public:
    void add(std::string event) { events_.push_back(std::move(event)); }
    const std::vector<std::string>& events() const { return events_; }
    void clear() { events_.clear(); }

private:
    std::vector<std::string> events_;
};

}  // namespace ost_test
