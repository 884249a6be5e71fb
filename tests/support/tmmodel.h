// A scripted transaction model for tests of the transaction manager: a
// prototyped function "name(i)" that logs every event it is given, with the
// current table view, TM_OCC, TM_OCC_COUNT and TM_CURRENT_REQUEST at that
// moment, and answers from a script.
//
//   ost_test::TmScriptModel model("tmtest");     // installed until it goes
//   model.on(TM_SELECT, TmModelReply().with_rows(1), "cust");  // cust reports one row
//   sm_tm_command("SELECT");
//   EXPECT_EQ(model.trace(), (Lines{"TM_PRE_SELECT cust", ...}));
//
// A reply can set TM_OCC_COUNT, TM_VALUE, TM_QUERY_ACTION and TM_STATUS,
// push model events, run a command through sm_tm_command (its result is
// kept) and run anything else; its result is the model's answer (TM_PROCEED
// unless the script says otherwise). The same class serves as a table view's
// hook function. At most four exist at a time.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ost_test {

struct TmModelCall {
    int event;
    std::string view;    // TM_TV_NAME
    int occ;             // TM_OCC
    int occ_count;       // TM_OCC_COUNT
    int request;         // TM_CURRENT_REQUEST
};

struct TmModelReply {
    int result = -2;  // TM_PROCEED
    std::optional<int> occ_count;
    std::optional<int> value;
    std::optional<int> query_action;
    std::optional<int> status;
    std::vector<int> pushes;
    std::string command;
    std::function<void(const TmModelCall&)> effect;

    static TmModelReply answer(int result) {
        TmModelReply r;
        r.result = result;
        return r;
    }
    TmModelReply& with_rows(int n) { occ_count = n; return *this; }
    TmModelReply& with_value(int v) { value = v; return *this; }
    TmModelReply& with_query_action(int v) { query_action = v; return *this; }
    TmModelReply& with_status(int v) { status = v; return *this; }
    TmModelReply& with_push(int event) { pushes.push_back(event); return *this; }
    TmModelReply& with_command(std::string text) { command = std::move(text); return *this; }
    TmModelReply& with_effect(std::function<void(const TmModelCall&)> f) { effect = std::move(f); return *this; }
};

class TmScriptModel {
public:
    // claim: claim_requests(true) from the start.
    explicit TmScriptModel(std::string name = "tmtest", bool claim = false);
    ~TmScriptModel();
    TmScriptModel(const TmScriptModel&) = delete;
    TmScriptModel& operator=(const TmScriptModel&) = delete;

    const std::string& name() const { return name_; }
    // The reply to an event (for one table view, or any when view is empty);
    // the later rule wins. Replies given with once are used a single time,
    // before the standing ones.
    void on(int event, TmModelReply reply, std::string view = "");
    void once(int event, TmModelReply reply, std::string view = "");
    // The answer to every event without a rule (TM_PROCEED unless set).
    void default_result(int result) { default_result_ = result; }
    // While on, the model stands for a whole transaction model that does
    // its own work: an answer TM_PROCEED becomes TM_OK, so the event does
    // not go on to the common model.
    void claim_requests(bool on) { claim_ = on; }

    const std::vector<TmModelCall>& calls() const { return calls_; }
    // "EVENT_NAME view" per call, in order.
    std::vector<std::string> trace() const;
    void clear() { calls_.clear(); }
    // Results of the commands replies ran, in order.
    const std::vector<int>& command_results() const { return command_results_; }

    int handle(int event);

private:
    struct Rule {
        int event;
        std::string view;
        TmModelReply reply;
        bool once;
    };
    std::string name_;
    std::string prototype_;
    int slot_ = -1;
    int default_result_ = -2;
    bool claim_ = false;
    int claimed(int result) const { return claim_ && result == -2 ? 0 : result; }
    std::vector<Rule> rules_;
    std::vector<TmModelCall> calls_;
    std::vector<int> command_results_;
};

}  // namespace ost_test
