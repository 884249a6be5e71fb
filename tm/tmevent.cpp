// Event delivery: every event of a transaction is offered, for the current
// table view, to a chain of up to three handlers: the view's hook function,
// its transaction model and the common model. A handler's answer claims the
// event, passes it on, or queues follow-up events on the model-event stack,
// which are delivered through the same chain before sm_tm_trans_model
// returns.
//
// A handler named by a text is called as the installed function of that name
// (taking and returning one integer) when the view found one when it was made,
// else as a Zel procedure.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "dbi/status.h"
#include "dm_dbi.h"
#include "foundation/errmsg.h"
#include "screens/bits.h"
#include "tm/tm.h"
#include "zel/calcvalue.h"
#include "zel/zelcall.h"

// Turns event names into codes and back, and drives one request through its handlers.
// sm_tm_trans_model starts with the requested event, and hook_call offers it to one member at a
// time. sm_tm_checker turns the answer into a change of TM_HOOK_IN_USE or a push on the
// model-event stack, and the loop then pops the next event until it gets 0. TM_HOOK_IN_USE is the
// shared signal: left non-zero, it means the event is claimed. While tm_listing_callback is set,
// only the common model is called, and sm_tm_dbms hands its text to the callback instead of
// dm_dbms.
TmListingCallback tm_listing_callback = nullptr;

namespace {

// The bisection compares bytes, and an underscore sorts after digits and upper-case letters.
// TM_PREPARE_CONTINUE therefore stands before TM_PRE_CLEAR, and TM_SELECT before TM_SEL_CHECK. A
// new entry put in the wrong place can make names impossible to find.
struct EventName {
    const char* name;
    int code;
};

// Sorted by name for the lookup by bisection.
const EventName kEvents[] = {
    {"TM_CHANGE", 30}, {"TM_CLEAR", 19}, {"TM_CLEAR_SEL_COUNT_FLAG", 1052}, {"TM_CLOSE", 10},
    {"TM_CONTINUE", 33}, {"TM_CONTINUE_BOTTOM", 44}, {"TM_CONTINUE_DOWN", 45}, {"TM_CONTINUE_TOP", 46},
    {"TM_CONTINUE_UP", 47}, {"TM_COPY", 16}, {"TM_COPY_FOR_UPDATE", 38}, {"TM_COPY_FOR_VIEW", 41},
    {"TM_DELETE", 26}, {"TM_DELETE_DECLARE", 1028}, {"TM_DELETE_EXEC", 1031}, {"TM_DISCARD", 23},
    {"TM_FETCH", 24}, {"TM_FINISH", 31}, {"TM_FORCE_CLOSE", 34}, {"TM_GET_SAVE_CURSOR", 1026},
    {"TM_GET_SEL_CURSOR", 1024}, {"TM_GIVE_UP_SAVE_CURSOR", 1027}, {"TM_GIVE_UP_SEL_CURSOR", 1025},
    {"TM_INSERT", 28}, {"TM_INSERT_DECLARE", 1029}, {"TM_INSERT_EXEC", 1032}, {"TM_NEW", 13},
    {"TM_NOTE_FAILURE", 1003}, {"TM_NOTE_UNSUPPORTED", 1004}, {"TM_POST_CLEAR", 21}, {"TM_POST_CLOSE", 12},
    {"TM_POST_COPY", 18}, {"TM_POST_COPY_FOR_UPDATE", 40}, {"TM_POST_COPY_FOR_VIEW", 43}, {"TM_POST_NEW", 15},
    {"TM_POST_RELEASE", 54}, {"TM_POST_SAVE", 9}, {"TM_POST_SAVE1", 1038}, {"TM_POST_SAVE2", 1039},
    {"TM_POST_SELECT", 3}, {"TM_POST_VAL_LINK", 37}, {"TM_POST_VIEW", 6}, {"TM_PREPARE_CONTINUE", 1045},
    {"TM_PRE_CLEAR", 20}, {"TM_PRE_CLOSE", 11}, {"TM_PRE_COPY", 17}, {"TM_PRE_COPY_FOR_UPDATE", 39},
    {"TM_PRE_COPY_FOR_VIEW", 42}, {"TM_PRE_NEW", 14}, {"TM_PRE_RELEASE", 53}, {"TM_PRE_SAVE", 8},
    {"TM_PRE_SELECT", 2}, {"TM_PRE_VAL_LINK", 36}, {"TM_PRE_VIEW", 5}, {"TM_QUERY", 22}, {"TM_REFRESH", 32},
    {"TM_RELEASE", 52}, {"TM_SAVE", 7}, {"TM_SAVE_BEGIN", 1046}, {"TM_SAVE_CHECK", 1040},
    {"TM_SAVE_COMMIT", 1047}, {"TM_SAVE_ENDING", 25}, {"TM_SAVE_ROLLBACK", 1048}, {"TM_SAVE_SET_MODE", 1049},
    {"TM_SELECT", 1}, {"TM_SEL_BUILD_PERFORM", 1041}, {"TM_SEL_CHECK", 1035}, {"TM_SEL_COUNT_CHECK", 1051},
    {"TM_SEL_GEN", 1034}, {"TM_SET_SEL_COUNT_FLAG", 1050}, {"TM_START", 29}, {"TM_TEST_ERROR", 1000},
    {"TM_TEST_ONE_ROW", 1001}, {"TM_TEST_SOME_ROWS", 1002}, {"TM_UPDATE", 27}, {"TM_UPDATE_DECLARE", 1030},
    {"TM_UPDATE_EXEC", 1033}, {"TM_VAL_BUILD_PERFORM", 1042}, {"TM_VAL_CHECK", 1037}, {"TM_VAL_GEN", 1036},
    {"TM_VAL_LINK", 35}, {"TM_VIEW", 4}, {"TM_WALK_DELETE", 48}, {"TM_WALK_INSERT", 49}, {"TM_WALK_SELECT", 50},
    {"TM_WALK_UPDATE", 51},
};

// The model-event stack: a ring of slots with a moving top index.
constexpr int kStackSlots = 31;
// A slot holding 0 is empty, which is why 0 can never be pushed as an event. The stack keeps no
// count of its entries.
int g_stack[kStackSlots] = {};
int g_top = 0;

// Members of the chain.
struct Member {
    // The value put in TM_HOOK_IN_USE while this member runs; it also selects which bound function
    // hook_call uses.
    int bit;
    const char* label;
};
constexpr Member kHookFunction{TM_UHOOK_IN_USE, "hook function"};
constexpr Member kTransactionModel{TM_MODEL_IN_USE, "transaction model"};
constexpr Member kCommonModel{TM_COMMON_IN_USE, "common model"};

// Apart from TM_PROCEED, each answer leaves TM_HOOK_IN_USE as hook_call set it, so the event
// counts as claimed. The TM_CHECK answers claim it too, and the test they ask for runs as the next
// event.
void sm_tm_checker(int code) {
    switch (code) {
        case TM_OK: return;
        case TM_FAILURE: sm_tm_push_model_event(TM_NOTE_FAILURE); return;
        case TM_PROCEED: tm_set_int(TM_HOOK_IN_USE, 0); return;
        case TM_CHECK: sm_tm_push_model_event(TM_TEST_ERROR); return;
        case TM_CHECK_ONE_ROW: sm_tm_push_model_event(TM_TEST_ONE_ROW); return;
        case TM_CHECK_SOME_ROWS: sm_tm_push_model_event(TM_TEST_SOME_ROWS); return;
        case TM_UNSUPPORTED: sm_tm_push_model_event(TM_NOTE_UNSUPPORTED); return;
        // An unknown code is reported and then handled like TM_FAILURE, so a handler returning a
        // stray number does not pass for success.
        default:
            sm_tm_msg_count_error("tmsubs: sm_tm_checker", DM_BAD_ARGS, code);
            sm_tm_command_emsgset("tmsubs: sm_tm_checker", DM_TM_ERR_ARGS);
            sm_tm_push_model_event(TM_NOTE_FAILURE);
            return;
    }
}

// Tries each variable even after a failure and returns the identifier of the last one that failed,
// or 0 when all were set.
int set_status_variables() {
    int failed = 0;
    if (dbi_status_set_int(DBI_ST_TM_OCC, 1, tm_get_int(TM_OCC)) != 0) failed = DBI_ST_TM_OCC;
    if (dbi_status_set_int(DBI_ST_TM_OCC_TYPE, 1, tm_get_int(TM_OCC_TYPE)) != 0) failed = DBI_ST_TM_OCC_TYPE;
    if (dbi_status_set_int(DBI_ST_TM_POCC, 1, tm_get_int(TM_PARENT_OCC)) != 0) failed = DBI_ST_TM_POCC;
    if (dbi_status_set_str(DBI_ST_TM_SEL_CURSOR, 1, tm_get_text(TM_SV_SELECT_CURSOR).c_str()) != 0)
        failed = DBI_ST_TM_SEL_CURSOR;
    if (dbi_status_set_str(DBI_ST_TM_SAVE_CURSOR, 1, tm_get_text(TM_SAVE_CURSOR).c_str()) != 0)
        failed = DBI_ST_TM_SAVE_CURSOR;
    return failed;
}

void hook_call(const Member& member, int event) {
    TmTransaction* transaction = tm_current();
    if (transaction == nullptr) return;
    // Must come before TM_HOOK is read: the bit is the only thing here that tells the lookup which
    // member's name is wanted.
    tm_set_int(TM_HOOK_IN_USE, member.bit);
    const std::string name = tm_get_text(TM_HOOK);
    if (name.empty() || (tm_listing_callback != nullptr && member.bit != TM_COMMON_IN_USE)) {
        // A member without a name, or one passed over during listing, must clear the bit, or the
        // event would look claimed and the next member would not get it.
        tm_set_int(TM_HOOK_IN_USE, 0);
        return;
    }
    if (const int failed = set_status_variables()) {
        sm_tm_msg_count_error("tmsubs: hook_call", DM_TM_INTERNAL, failed);
        sm_tm_command_errset("tmsubs: hook_call", DM_TM_ERR_GENERAL);
        // Returns with the bit still set, so later members are not offered the event, except for
        // TM_START and TM_FINISH.
        return;
    }
    const std::string description = name + " event " + sm_tm_event_name(event) + " table view " + tm_get_text(TM_TV_NAME);
    const std::string labelled = std::string(member.label) + " " + description;
    // The early returns all lie above this point, so an enter report is not left without its exit
    // report.
    if (tm_debugger_active()) tm_debugger_tell(TM_DBG_ENTER, labelled.c_str());

    TmTableView* view = transaction->current_tv;
    int (*function)(int) = nullptr;
    if (member.bit == TM_COMMON_IN_USE) function = dm_common_model;
    else if (view != nullptr) function = member.bit == TM_MODEL_IN_USE ? view->model_fn : view->hook_fn;
    // A model named by the transaction alone (no current view) has no bound
    // function; it is called by name like a procedure.
    if (function != nullptr) {
        sm_tm_checker(function(event));
    } else {
        // The event goes in as a quoted decimal argument: for TM_UPDATE, the name is followed by
        // `27`.
        const std::string call = name + " `" + std::to_string(event) + "` ";
        CalcValue result{};
        const int failed = zel_call_ctrl_value(call.c_str(), &result);
        if (failed != 0) {
            // A failed call may still carry a number in its result; that number is preferred as
            // the error code over the plain return value.
            const int error = (result.type == CALC_INTEGER || result.type == CALC_LOGICAL) ? result.v.integer : failed;
            // A call that failed gave no answer, so the event moves on to the next member. An
            // answer of the wrong type, further down, leaves the bit set and so claims the event.
            tm_set_int(TM_HOOK_IN_USE, 0);
            if (error == SM_MALLOC) {
                // A handler that cannot be found gets its own message at TM_START and TM_FINISH,
                // naming the handler, event and table view. For other events the same error takes
                // the general branch.
                sm_tm_command_emsgset("tmsubs: hook_call", DM_TM_ERR_MALLOC);
            } else if ((error == TM_MSG_NO_FILE || error == TM_MSG_NO_FUNC) &&
                       (event == TM_START || event == TM_FINISH)) {
                std::string text = tm_msg_text(member.bit == TM_UHOOK_IN_USE ? DM_TM_NO_HOOK : DM_TM_NO_MODEL);
                if (text.size() < 253) text += ":";
                text += " " + description;
                // Keeps the message at 253 characters or fewer; a long description loses its end.
                if (text.size() > 253) text.resize(253);
                sm_tm_error("tmsubs: sm_tm_trans_model", text.c_str(), nullptr, TM_EMSG);
            } else {
                sm_tm_msg_count_error("tmsubs: sm_tm_trans_model", DM_TM_GENERAL, error);
                sm_tm_error("tmsubs: sm_tm_trans_model", tm_msg_text(error).c_str(), nullptr, TM_EMSG);
            }
        } else if (result.type == CALC_INTEGER || result.type == CALC_LOGICAL) {
            sm_tm_checker(result.v.integer);
        } else {
            sm_tm_msg_error("tmsubs: hook_call", DM_TM_CALL_TYPE);
            sm_tm_command_errset("tmsubs: hook_call", DM_TM_ERR_GENERAL);
        }
        calc_value_free(&result);
    }
    if (tm_debugger_active()) tm_debugger_tell(TM_DBG_EXIT, labelled.c_str());
}

}  // namespace

// Skips leading blanks and returns the word in upper case, leaving rest at the next non-blank
// text. For " tm_save  x" that is TM_SAVE, with rest at x. Characters beyond TM_NAME_MAX are
// dropped from the result but still consumed, so rest does not land inside a long word. Null reads
// as empty text.
std::string tm_read_word(const char* text, const char** rest) {
    const char* at = text != nullptr ? text : "";
    while (*at == ' ' || *at == '\t' || *at == '\n') ++at;
    std::string word;
    while (std::isalnum(static_cast<unsigned char>(*at)) || *at == '_') {
        if (word.size() < static_cast<size_t>(TM_NAME_MAX))
            word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*at))));
        ++at;
    }
    while (*at == ' ' || *at == '\t' || *at == '\n') ++at;
    if (rest != nullptr) *rest = at;
    return word;
}

// Case does not matter, since tm_read_word raises the word to upper case. An unknown name gives 0,
// which no table entry uses.
int sm_tm_event(const char* name) {
    const std::string word = tm_read_word(name, nullptr);
    const auto* end = std::end(kEvents);
    const auto* found = std::lower_bound(std::begin(kEvents), end, word,
                                         [](const EventName& e, const std::string& w) { return w.compare(e.name) > 0; });
    return found != end && word == found->name ? found->code : 0;
}

const char* sm_tm_event_name(int code) {
    // The table is ordered by name, so a code needs a linear scan. Code 7 gives TM_SAVE; one not
    // listed, such as 77, gives its digits in the temporary buffer.
    for (const EventName& e : kEvents)
        if (e.code == code) return e.name;
    char* buffer = fld_tmp_buffer();
    std::snprintf(buffer, 256, "%d", code);
    return buffer;
}

int sm_tm_push_model_event(int event) {
    if (event == 0) {
        sm_tm_msg_error("tmsubs: sm_tm_push_model_event", DM_BAD_ARGS);
        return -1;
    }
    // The top moves down and wraps: the first push from 0 lands in slot 30, the next in 29. A 32nd
    // push without a pop comes round to slot 30 and replaces the oldest event, which is returned
    // with a warning. Normally the result is 0.
    g_top = (g_top + kStackSlots - 1) % kStackSlots;
    const int previous = g_stack[g_top];
    g_stack[g_top] = event;
    if (previous != 0) tm_report("tmsubs: sm_tm_push_model_event", DM_MAX_DEPTH, TM_WARNING);
    return previous;
}

int sm_tm_pop_model_event(void) {
    const int event = g_stack[g_top];
    // Zeroing the slot marks it free; otherwise a later push would report an overflow and the
    // event could be delivered again. Popping an empty stack gives 0 and merely moves the top,
    // which does no harm as every slot is 0.
    g_stack[g_top] = 0;
    g_top = (g_top + 1) % kStackSlots;
    return event;
}

int sm_tm_clear_model_events(void) {
    std::fill(std::begin(g_stack), std::end(g_stack), 0);
    g_top = 0;
    return 0;
}

int dm_tm_listing_sql(void) { return tm_listing_callback != nullptr ? 1 : 0; }

int sm_tm_dbms(const char* text) {
    if (tm_listing_callback != nullptr) return tm_listing_callback(2, text);
    return dm_dbms(text);
}

// The stack is not cleared on entry, so events already queued are delivered after the requested
// one. The last event pushed is the first delivered.
int sm_tm_trans_model(int event) {
    tm_set_int(TM_CURRENT_REQUEST, event);
    tm_set_int(TM_PREVIOUS_HOOK_IN_USE, 0);
    // Zero matches no event inside the loop, so a request may repeat the last event of an earlier
    // call.
    tm_set_int(TM_PREVIOUS_EVENT, 0);
    if (tm_listing_callback != nullptr) tm_listing_callback(1, nullptr);
    while (event != 0) {
        // Catches a handler that keeps asking for the event it is answering. If TM_TEST_ERROR is
        // answered with TM_CHECK, TM_TEST_ERROR is popped again, reported and not delivered, and
        // the loop goes on to the next entry.
        if (event == tm_get_int(TM_PREVIOUS_EVENT)) {
            sm_tm_msg_emsg("tmsubs: sm_tm_trans_model", DM_TM_EVENT_LOOP);
        } else {
            // TM_START and TM_FINISH are offered to all three members even when an earlier one
            // claims them.
            const bool always = event == TM_START || event == TM_FINISH;
            hook_call(kHookFunction, event);
            if (always || tm_get_int(TM_HOOK_IN_USE) == 0) hook_call(kTransactionModel, event);
            if (always || tm_get_int(TM_HOOK_IN_USE) == 0) hook_call(kCommonModel, event);
        }
        // Saved before the next delivery overwrites TM_HOOK_IN_USE. The bit is stored two places
        // higher, and 0 stays 0 when the last member passed the event on.
        tm_set_int(TM_PREVIOUS_HOOK_IN_USE, tm_get_int(TM_HOOK_IN_USE) << 2);
        tm_set_int(TM_PREVIOUS_EVENT, event);
        event = sm_tm_pop_model_event();
    }
    if (tm_listing_callback != nullptr) tm_listing_callback(3, nullptr);
    // Handlers' answers are not returned directly; the caller sees what TM_STATUS holds once the
    // stack has run empty.
    return tm_get_int(TM_STATUS);
}
