// The scripted transaction model of tests/support/tmmodel.h.
#include "support/tmmodel.h"

#include <stdexcept>

#include "foundation/install.h"
#include "sm_install.h"
#include "sm_tm.h"

namespace ost_test {
namespace {

// Connects up to four live script models to the transaction manager. An installed function is a
// plain pointer with no room for an object, so each slot has its own entry function, which looks
// up the model in g_slots and passes the event to handle(). Construction and destruction change a
// slot and then install the functions again; handle() logs the event, picks a rule and carries out
// its reply.
constexpr int kSlots = 4;
TmScriptModel* g_slots[kSlots] = {};

template <int N>
int slot_entry(int event) {
    return g_slots[N] != nullptr ? g_slots[N]->handle(event) : -2;
}

using Entry = int (*)(int);
const Entry kEntries[kSlots] = {slot_entry<0>, slot_entry<1>, slot_entry<2>, slot_entry<3>};

void reinstall_all() {
    int none = 0;
    sm_install(IK_PROTO_FUNCS, nullptr, &none);
    for (int i = 0; i < kSlots; ++i) {
        if (g_slots[i] == nullptr) continue;
        // Static storage keeps the text behind c_str() alive after this function returns. A model
        // named "tmtest" is installed as "tmtest(i)".
        static std::string prototypes[kSlots];
        prototypes[i] = g_slots[i]->name() + "(i)";
        InstalledFunction record{prototypes[i].c_str(), ufn_from(kEntries[i]), 0, 0, 0, 0};
        int count = 1;
        sm_install(IK_PROTO_FUNCS, &record, &count);
    }
}

}  // namespace

TmScriptModel::TmScriptModel(std::string name, bool claim) : name_(std::move(name)), claim_(claim) {
    for (int i = 0; i < kSlots; ++i) {
        if (g_slots[i] == nullptr) {
            slot_ = i;
            break;
        }
    }
    // slot_ is still -1 when all four slots are taken. The throw comes before g_slots is touched,
    // and no destructor runs for an object whose constructor threw.
    if (slot_ < 0) throw std::logic_error("too many scripted models");
    g_slots[slot_] = this;
    reinstall_all();
}

TmScriptModel::~TmScriptModel() {
    g_slots[slot_] = nullptr;
    reinstall_all();
}

void TmScriptModel::on(int event, TmModelReply reply, std::string view) {
    rules_.push_back({event, std::move(view), std::move(reply), false});
}

void TmScriptModel::once(int event, TmModelReply reply, std::string view) {
    rules_.push_back({event, std::move(view), std::move(reply), true});
}

std::vector<std::string> TmScriptModel::trace() const {
    std::vector<std::string> lines;
    for (const TmModelCall& call : calls_) lines.push_back(std::string(sm_tm_event_name(call.event)) + " " + call.view);
    return lines;
}

int TmScriptModel::handle(int event) {
    // The state is read before the reply changes it, so the log shows what the model was given.
    TmModelCall call{event, sm_tm_pinquire(TM_TV_NAME), sm_tm_inquire(TM_OCC), sm_tm_inquire(TM_OCC_COUNT),
                     sm_tm_inquire(TM_CURRENT_REQUEST)};
    calls_.push_back(call);
    // Once-rules first (oldest first), then the latest standing rule.
    const Rule* chosen = nullptr;
    size_t chosen_index = 0;
    for (size_t i = 0; i < rules_.size(); ++i) {
        const Rule& rule = rules_[i];
        // With on(A), once(B), once(C), on(D) all matching, successive calls get B, C, then D each
        // time: a once-rule stops the search, a standing one is overwritten by later matches.
        if (rule.event != event || (!rule.view.empty() && rule.view != call.view)) continue;
        if (rule.once) {
            chosen = &rule;
            chosen_index = i;
            break;
        }
        chosen = &rule;
        chosen_index = i;
    }
    if (chosen == nullptr) return claimed(default_result_);
    // The reply is copied because chosen points into rules_, which the erase below shifts and an
    // effect may change by adding rules.
    const TmModelReply reply = chosen->reply;
    if (chosen->once) rules_.erase(rules_.begin() + static_cast<long>(chosen_index));
    if (reply.occ_count) sm_tm_iset(TM_OCC_COUNT, *reply.occ_count);
    if (reply.value) sm_tm_iset(TM_VALUE, *reply.value);
    if (reply.query_action) sm_tm_iset(TM_QUERY_ACTION, *reply.query_action);
    if (reply.status) sm_tm_iset(TM_STATUS, *reply.status);
    for (int pushed : reply.pushes) sm_tm_push_model_event(pushed);
    // The used once-rule is already gone here, so events that the command sends back to this model
    // cannot pick it again.
    if (!reply.command.empty()) command_results_.push_back(sm_tm_command(reply.command.c_str()));
    if (reply.effect) reply.effect(call);
    return claimed(reply.result);
}

}  // namespace ost_test
