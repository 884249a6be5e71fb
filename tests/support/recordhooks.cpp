// Recording hooks for tests.
#include "support/recordhooks.h"

#include <algorithm>
#include <stdexcept>

#include "pi/pihooks.h"

namespace ost_test {

namespace {
// Keeps a list of the calls that reach the control hook while a recorder exists. The constructor
// puts the static hook function in place and the destructor puts back the one it replaced. In
// between, the hook has no context argument and finds its recorder through this pointer.
ControlRecorder* g_active = nullptr;
}

ControlRecorder::ControlRecorder() {
    if (g_active != nullptr) throw std::logic_error("a control recorder is installed already");
    g_active = this;
    previous_ = xi_set_control_hook(&ControlRecorder::hook);
}

ControlRecorder::~ControlRecorder() {
    xi_set_control_hook(previous_);
    g_active = nullptr;
}

std::vector<int> ControlRecorder::operations() const {
    std::vector<int> out;
    for (const ControlCall& call : calls_) out.push_back(call.operation);
    return out;
}

std::vector<int> ControlRecorder::operations(const std::vector<int>& only) const {
    std::vector<int> out;
    for (const ControlCall& call : calls_) {
        if (std::find(only.begin(), only.end(), call.operation) != only.end()) out.push_back(call.operation);
    }
    return out;
}

std::vector<ControlCall> ControlRecorder::calls_of(int operation) const {
    std::vector<ControlCall> out;
    for (const ControlCall& call : calls_) {
        if (call.operation == operation) out.push_back(call);
    }
    return out;
}

int ControlRecorder::hook(int operation, int value, void* data) {
    ControlRecorder* self = g_active;
    if (self == nullptr) return 0;
    const ControlCall call{operation, value, data};
    // The call is stored before the observer runs, so the observer already finds it in calls().
    // The answer is looked up last, so one set by the observer counts for this same call.
    self->calls_.push_back(call);
    if (self->observer_) self->observer_(call);
    const auto found = self->answers_.find(operation);
    return found != self->answers_.end() ? found->second : 0;
}

}  // namespace ost_test
