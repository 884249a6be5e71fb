// The state interface: inquire codes that name one attribute each of the
// current transaction or its current table view, the two cores that read and
// store them for the transaction manager itself, the public readers and
// writers built on the cores, and the process-wide switches.
//
// Per-view attributes read 0 or an empty text without a current view. Text
// attributes are kept as copies. Bad codes change nothing: they record
// DM_TM_ERR_BAD_MEMBER, which also proposes status -1.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "screens/bits.h"
#include "tm/tm.h"

namespace {

// Classifies each inquire code, then moves its value between callers and the current transaction,
// its current table view or the process-wide switches. The public readers and writers check the
// code against the table first; the two cores serve internal callers and allow more codes. A
// public write goes through the store core and is then read back, so a value that did not take
// effect is noticed. A transaction must be current before attributes can be reached, while the
// switches and the named integers at the end work without one.
enum class Kind { kNone, kInt, kText };

// The two flags gate the public functions only. The reading core looks at the kind alone and the
// storing core has its own switch, so a code with both flags false can still be used internally.
struct CodeInfo {
    Kind kind;
    bool inquire;  // read by sm_tm_inquire / sm_tm_pinquire
    bool set;      // written by sm_tm_iset / sm_tm_pset
};

// A new code needs an entry here as well as a case in each core that handles it. An unlisted code
// comes back as kNone, which the reading core and the public functions refuse.
CodeInfo code_info(int code) {
    switch (code) {
        case TM_TRAN_NAME: case TM_ROOT_NAME: case TM_TV_NAME: case TM_SV_NAME: case TM_PARENT_NAME:
        case TM_TRANS_MODEL_NAME: case TM_COMMAND_PARM: case TM_PREVIOUS_HOOK: case TM_COMMAND_ROOT:
            return {Kind::kText, true, false};
        case TM_BUFFER: case TM_USER_BUFFER: case TM_SV_SELECT_CURSOR: case TM_SAVE_CURSOR: case TM_MSG_TEXT:
            return {Kind::kText, true, true};
        // Proposals can be written but not read: they land in the ordinary message text, status or
        // message, which have readable codes of their own.
        case TM_PROPOSE_MSG_TEXT:
            return {Kind::kText, false, true};
        case TM_TV_NAME_CREATE: case TM_SV_NAME_CREATE: case TM_HOOK: case TM_SV_PARENT_NAME:
            return {Kind::kText, false, false};
        case 5: case TM_HOOK_IN_USE: case TM_LINK: case TM_PARENT_OCC: case TM_PARENTING_OCC: case TM_CURRENT_OCC:
        case TM_CURRENT_MODE: case TM_CURRENT_REQUEST: case TM_OCC_TYPE: case TM_FULL: case TM_PREVIOUS_EVENT:
        case TM_PREVIOUS_HOOK_IN_USE: case TM_CONTINUATION: case TM_SAVE_COUNT: case TM_CURRENT_COMMAND:
            return {Kind::kInt, true, false};
        case TM_VALUE: case TM_VALUE2: case TM_USER_VALUE: case TM_STATUS: case TM_OCC: case TM_OCC_COUNT:
        case TM_MSG: case TM_EMSG_USED: case TM_SV_SEL_REQUEST: case TM_QUERY_ACTION: case TM_SUPPRESS_MODE_CHANGE:
        case TM_CANCEL_ON_DISCARD: case TM_XA_TRANSACTION_BEGUN: case TM_SV_SEL_COUNT:
            return {Kind::kInt, true, true};
        case TM_PROPOSE_STATUS: case TM_PROPOSE_MSG:
            return {Kind::kInt, false, true};
        case TM_SV_PARENT_OCC:
            return {Kind::kInt, false, false};
        default:
            return {Kind::kNone, false, false};
    }
}

// Codes whose stored form is one bit, so sm_tm_iset has to compare them by truth and not by value.
// TM_FULL is also a bit but is not listed, because sm_tm_iset refuses it before any comparison.
bool is_flag_code(int code) {
    return code == TM_EMSG_USED || code == TM_SUPPRESS_MODE_CHANGE || code == TM_XA_TRANSACTION_BEGUN ||
           code == TM_SV_SEL_COUNT;
}

// Maps a code to its bit in the transaction's flags. The 0 for other codes makes a masked read
// give 0 and a masked write change nothing.
int flag_of(int code) {
    switch (code) {
        case TM_FULL: return TM_FLAG_FULL;
        case TM_EMSG_USED: return TM_FLAG_EMSG_USED;
        case TM_SUPPRESS_MODE_CHANGE: return TM_FLAG_SUPPRESS_MODE;
        case TM_XA_TRANSACTION_BEGUN: return TM_FLAG_XA_BEGUN;
        case TM_SV_SEL_COUNT: return TM_FLAG_SV_SEL_COUNT;
        default: return 0;
    }
}

// The process-wide switches.
struct Switches {
    int clear_no_select = 1;
    // Takes three values, 0, 1 and 9999, unlike the on/off switches around it.
    int fast_clear = 9999;
    int synchronization = 1;
    int update_pkey = 0;
    int apply_class_changes = 0;
    int old_bi_context = 0;
    int protect_elements = 0;
    int styles = 1;
    // Reached through TM_CANCEL_ON_DISCARD, so it needs a current transaction to be read or
    // written, yet one write holds for every transaction. The store core keeps the value as given,
    // without the 0-or-1 check of the other switches.
    int cancel_on_discard = 1;
    std::string default_model;
};
Switches g_switches;

// The name of the chain member a set of hook flags names.
std::string hook_name_of(TmTransaction* transaction, int member) {
    TmTableView* view = transaction->current_tv;
    switch (member) {
        case TM_MODEL_IN_USE:
            if (view != nullptr && !view->model_name.empty()) return view->model_name;
            return transaction->model_name;
        case TM_UHOOK_IN_USE:
            return view != nullptr ? view->hook_name : "";
        case TM_COMMON_IN_USE:
            return "dm_common_model";
        default:
            return "";
    }
}

// Asks for the directions of the view's object first and falls back to the null object when that
// gives 0. Without a view the answer is 0 and the fallback is not tried.
int continuation(TmTransaction* transaction) {
    TmTableView* view = transaction->current_tv;
    if (view == nullptr) return 0;
    const int directions = tm_fetch_directions(view->object);
    return directions != 0 ? directions : tm_fetch_directions(nullptr);
}

// A view without a server view acts as its own, so the cursor is read from the view itself. The
// caller must have checked that view is not null; the result refers to the live member.
const std::string& server_cursor(TmTableView* view) {
    return (view->server_view != nullptr ? view->server_view : view)->select_cursor;
}

// Issues the warning for a write whose read-back differs, with the numeric code appended to the
// message text.
void set_reporter(int code) {
    const std::string text = tm_msg_text(DM_TM_NOSET) + " " + std::to_string(code);
    sm_tm_error("tmsubs: set_reporter", text.c_str(), nullptr, TM_WARNING);
}

}  // namespace

// Both outputs are optional and are cleared before anything can fail, so a caller sees 0 or an
// empty text on each early return. A missing transaction returns 0 just like success. For a text
// attribute, value receives its length.
int sm_tm_curinfo_get(int code, std::string* text, int* value) {
    if (text != nullptr) text->clear();
    if (value != nullptr) *value = 0;
    TmTransaction* t = tm_current();
    if (t == nullptr) return 0;
    const CodeInfo info = code_info(code);
    // The mode and the continuation are answered by sm_tm_inquire itself, and proposals are
    // write-only, so these codes are refused here although the table knows them.
    if (info.kind == Kind::kNone || code == TM_CURRENT_MODE || code == TM_CONTINUATION ||
        code == TM_PROPOSE_STATUS || code == TM_PROPOSE_MSG || code == TM_PROPOSE_MSG_TEXT) {
        sm_tm_command_errset("tmsubs: sm_tm_curinfo_get", DM_TM_ERR_BAD_MEMBER);
        return DM_TM_ERR_BAD_MEMBER;
    }
    TmTableView* view = t->current_tv;
    if (info.kind == Kind::kText) {
        std::string s;
        switch (code) {
            case TM_TRAN_NAME: s = t->name; break;
            case TM_ROOT_NAME: s = t->root_name; break;
            case TM_BUFFER: s = t->buffer; break;
            case TM_USER_BUFFER: s = t->user_buffer; break;
            // The create codes differ from the plain ones only when storing; reading them creates
            // nothing.
            case TM_TV_NAME_CREATE: case TM_TV_NAME: if (view != nullptr) s = view->name; break;
            case TM_SV_NAME_CREATE: case TM_SV_NAME:
                if (view != nullptr && view->server_view != nullptr) s = view->server_view->name;
                break;
            case TM_PARENT_NAME: if (view != nullptr && view->parent != nullptr) s = view->parent->name; break;
            // Mask 0x13 selects the current member's bits and 0x4c the previous member's, both
            // held in the same hook_flags word.
            case TM_HOOK: s = hook_name_of(t, t->hook_flags & 0x13); break;
            case TM_SV_SELECT_CURSOR: if (view != nullptr) s = server_cursor(view); break;
            case TM_SAVE_CURSOR: s = t->save_cursor; break;
            case TM_TRANS_MODEL_NAME: s = hook_name_of(t, TM_MODEL_IN_USE); break;
            case TM_MSG_TEXT: s = t->msg_text; break;
            case TM_COMMAND_PARM: s = t->command_parm; break;
            // Shifting right by two moves the previous member's bits onto the current positions,
            // so one lookup serves both: 0x40 becomes 0x10 and the full mask 0x4c becomes 0x13.
            case TM_PREVIOUS_HOOK: s = hook_name_of(t, (t->hook_flags & 0x4c) >> 2); break;
            case TM_SV_PARENT_NAME:
                if (view != nullptr && view->server_view != nullptr && view->server_view->parent != nullptr)
                    s = view->server_view->parent->name;
                break;
            case TM_COMMAND_ROOT: s = t->command_root; break;
            default: break;
        }
        // The length must be taken before the next line moves the string away.
        if (value != nullptr) *value = static_cast<int>(s.size());
        if (text != nullptr) *text = std::move(s);
        return 0;
    }
    int v = 0;
    switch (code) {
        case 5: v = t->scope; break;
        case TM_HOOK_IN_USE: v = t->hook_flags & 0x13; break;
        case TM_VALUE: v = t->value; break;
        case TM_VALUE2: v = t->value2; break;
        case TM_USER_VALUE: v = t->user_value; break;
        case TM_STATUS: v = t->status; break;
        case TM_OCC: v = view != nullptr ? view->occ : 0; break;
        case TM_OCC_COUNT: v = view != nullptr ? view->occ_count : 0; break;
        case TM_LINK: v = view != nullptr ? view->link_kind : 0; break;
        case TM_PARENT_OCC: v = view != nullptr && view->parent != nullptr ? view->parent->current_occ : 0; break;
        case TM_PARENTING_OCC: v = view != nullptr ? view->parenting_occ : 0; break;
        case TM_CURRENT_OCC: v = view != nullptr ? view->current_occ : 0; break;
        case TM_CURRENT_REQUEST: v = t->current_request; break;
        case TM_OCC_TYPE: v = t->occ_type; break;
        case TM_MSG: v = t->msg; break;
        case TM_PREVIOUS_EVENT: v = t->previous_event; break;
        // Returned in place, without the shift used for the name, so the value can be handed back
        // unchanged to the store core.
        case TM_PREVIOUS_HOOK_IN_USE: v = t->hook_flags & 0x4c; break;
        case TM_SV_SEL_REQUEST: v = view != nullptr ? view->sv_sel_request : 0; break;
        case TM_QUERY_ACTION: v = t->query_action; break;
        case TM_SAVE_COUNT: v = t->save_count; break;
        case TM_SV_PARENT_OCC:
            if (view != nullptr && view->server_view != nullptr && view->server_view->parent != nullptr)
                v = view->server_view->parent->current_occ;
            break;
        case TM_CURRENT_COMMAND: v = t->current_command; break;
        case TM_CANCEL_ON_DISCARD: v = g_switches.cancel_on_discard; break;
        // These two read as exactly 0 or 1, whereas the flags in the default case read as 0 or the
        // bit itself.
        case TM_XA_TRANSACTION_BEGUN: case TM_SV_SEL_COUNT: v = (t->flags & flag_of(code)) != 0 ? 1 : 0; break;
        default: v = t->flags & flag_of(code); break;  // TM_FULL, TM_EMSG_USED, TM_SUPPRESS_MODE_CHANGE
    }
    if (value != nullptr) *value = v;
    return 0;
}

namespace {

// The specific message goes into the report, while the command error recorded is the general one.
int refuse_derived(const char* caller, int message) {
    tm_report(caller, message, TM_ERROR);
    sm_tm_command_errset(caller, DM_TM_ERR_GENERAL);
    return -1;
}

}  // namespace

// Null text is stored as an empty text. Attributes of a view are dropped without a current view
// and the result is still 0, so callers that must know have to read back. Codes absent from the
// switch, such as TM_TRAN_NAME or TM_LINK, are refused as bad members.
int sm_tm_curinfo_store(int code, const char* text, int value) {
    static const char* kCaller = "tmsubs: sm_tm_curinfo_store";
    TmTransaction* t = tm_current();
    if (t == nullptr) return DM_TM_ERR_NO_TRANSACTION;
    const std::string s = text != nullptr ? text : "";
    TmTableView* view = t->current_tv;
    switch (code) {
        // Names the manager derives: the refusal is reported and recorded,
        // so the command fails.
        case TM_ROOT_NAME: return refuse_derived(kCaller, DM_TM_ROOT_NAME);
        case TM_PARENT_NAME: return refuse_derived(kCaller, DM_TM_PARENT_NAME);
        case TM_HOOK: case TM_TRANS_MODEL_NAME: case TM_PREVIOUS_HOOK: return refuse_derived(kCaller, DM_TM_HOOK_MODEL);
        case TM_BUFFER: t->buffer = s; return 0;
        case TM_USER_BUFFER: t->user_buffer = s; return 0;
        case 5: t->scope = value; return 0;
        // Replaces only the current member's bits. With hook_flags 0x44 and value 0x11 the result
        // is 0x55: the previous member's 0x44 survives.
        case TM_HOOK_IN_USE: t->hook_flags = (t->hook_flags & ~0x13) | (value & 0x13); return 0;
        case TM_VALUE: t->value = value; return 0;
        case TM_VALUE2: t->value2 = value; return 0;
        case TM_USER_VALUE: t->user_value = value; return 0;
        case TM_STATUS: t->status = value; return 0;
        case TM_TV_NAME_CREATE:
            // The current view is replaced even when no view comes back. That is an error for a
            // non-empty name, while an empty name returns 0 either way.
            t->current_tv = get_tv(s.c_str());
            return t->current_tv != nullptr || s.empty() ? 0 : -1;
        case TM_TV_NAME:
            // An empty name clears the current view; an unknown name leaves it as it was. Both
            // return 0.
            if (s.empty()) t->current_tv = nullptr;
            else if (TmTableView* found = tm_tv_lookup(s.c_str())) t->current_tv = found;
            return 0;
        case TM_SV_NAME_CREATE:
        case TM_SV_NAME: {
            // Unlike the view name above, a lookup that finds nothing is stored too and leaves the
            // view without a server view. Only the create code also updates the transaction's
            // current_sv, and it does so even without a current view.
            TmTableView* sv = code == TM_SV_NAME_CREATE ? get_tv(s.c_str()) : tm_tv_lookup(s.c_str());
            if (code == TM_SV_NAME_CREATE) t->current_sv = sv;
            if (view != nullptr) view->server_view = sv;
            return 0;
        }
        case TM_OCC: if (view != nullptr) view->occ = value; return 0;
        case TM_OCC_COUNT: if (view != nullptr) view->occ_count = value; return 0;
        case TM_PARENT_OCC: if (view != nullptr && view->parent != nullptr) view->parent->current_occ = value; return 0;
        case TM_PARENTING_OCC: if (view != nullptr) view->parenting_occ = value; return 0;
        case TM_CURRENT_OCC: if (view != nullptr) view->current_occ = value; return 0;
        case TM_CURRENT_REQUEST: t->current_request = value; return 0;
        case TM_SV_SELECT_CURSOR:
            // Picks the same view as server_cursor, so that a later read finds what was stored.
            if (view != nullptr) (view->server_view != nullptr ? view->server_view : view)->select_cursor = s;
            return 0;
        case TM_SAVE_CURSOR: t->save_cursor = s; return 0;
        case TM_OCC_TYPE: t->occ_type = value; return 0;
        case TM_MSG: t->msg = value; return 0;
        case TM_MSG_TEXT: t->msg_text = s; return 0;
        case TM_COMMAND_PARM: t->command_parm = s; return 0;
        case TM_PREVIOUS_EVENT: t->previous_event = value; return 0;
        case TM_PREVIOUS_HOOK_IN_USE: t->hook_flags = (t->hook_flags & ~0x4c) | (value & 0x4c); return 0;
        case TM_SV_SEL_REQUEST: if (view != nullptr) view->sv_sel_request = value; return 0;
        case TM_QUERY_ACTION: t->query_action = value; return 0;
        case TM_SAVE_COUNT: t->save_count = value; return 0;
        case TM_CURRENT_COMMAND: t->current_command = value; return 0;
        case TM_COMMAND_ROOT: t->command_root = s; return 0;
        case TM_CANCEL_ON_DISCARD: g_switches.cancel_on_discard = value; return 0;
        case TM_FULL: case TM_EMSG_USED: case TM_SUPPRESS_MODE_CHANGE: case TM_XA_TRANSACTION_BEGUN:
        case TM_SV_SEL_COUNT:
            // Any non-zero value sets the bit; the value itself is not kept.
            if (value != 0) t->flags |= flag_of(code);
            else t->flags &= ~flag_of(code);
            return 0;
        default:
            sm_tm_command_errset(kCaller, DM_TM_ERR_BAD_MEMBER);
            return DM_TM_ERR_BAD_MEMBER;
    }
}

// Gives 0 for a refused code or a missing transaction as well as for a true 0; call the core
// directly where the difference matters.
int tm_get_int(int code) {
    int value = 0;
    sm_tm_curinfo_get(code, nullptr, &value);
    return value;
}

std::string tm_get_text(int code) {
    std::string text;
    sm_tm_curinfo_get(code, &text, nullptr);
    return text;
}

// The core's result is discarded here and in tm_set_text, so these suit codes the caller knows to
// be storable.
void tm_set_int(int code, int value) { sm_tm_curinfo_store(code, nullptr, value); }
void tm_set_text(int code, const char* text) { sm_tm_curinfo_store(code, text, 0); }

// Returns 0 without a transaction and -1 for a refused code. A status of -1 is also a legitimate
// value, so the result alone does not prove an error.
int sm_tm_inquire(int code) {
    TmTransaction* t = tm_current();
    if (t == nullptr) return 0;
    // Both codes must be handled before the call to the core, which refuses them.
    if (code == TM_CURRENT_MODE) return t->mode;
    if (code == TM_CONTINUATION) return continuation(t);
    const CodeInfo info = code_info(code);
    if (info.kind != Kind::kInt || !info.inquire) {
        sm_tm_command_errset("tmsubs: sm_tm_inquire", DM_TM_ERR_BAD_MEMBER);
        return -1;
    }
    return tm_get_int(code);
}

// Returns 0 when the value took effect or was a proposal, -1 for a refused code, and -2 without a
// transaction or when the read-back differs.
int sm_tm_iset(int code, int value) {
    static const char* kCaller = "tmsubs: sm_tm_iset";
    TmTransaction* t = tm_current();
    if (t == nullptr) {
        sm_tm_msg_emsg(kCaller, DM_TM_NO_TRANSACTION);
        return -2;
    }
    // The first non-zero proposal wins. With status 0, proposing -1 sets it and a later proposal
    // of 5 is ignored, yet both calls return 0.
    if (code == TM_PROPOSE_STATUS) {
        if (t->status == 0) t->status = value;
        return 0;
    }
    if (code == TM_PROPOSE_MSG) {
        if (t->msg == 0) t->msg = value;
        return 0;
    }
    const CodeInfo info = code_info(code);
    if (info.kind != Kind::kInt || !info.set) {
        sm_tm_command_emsgset(kCaller, DM_TM_ERR_BAD_MEMBER);
        return -1;
    }
    sm_tm_curinfo_store(code, nullptr, value);
    // The read-back exposes writes the core dropped. Setting TM_OCC to 3 without a current view
    // reads 0, so a warning follows and -2 is returned; setting it to 0 passes.
    const int back = sm_tm_inquire(code);
    // Setting TM_EMSG_USED to 1 reads back as its flag bit, which need not be 1, so flags match
    // when both sides are zero or both non-zero.
    const bool equal = is_flag_code(code) ? (back != 0) == (value != 0) : back == value;
    if (equal) return 0;
    set_reporter(code);
    return -2;
}

// The result lies in a temporary buffer, so copy it if it must last. After a failure the buffer is
// returned as fld_tmp_buffer supplied it.
const char* sm_tm_pinquire(int code) {
    char* buffer = fld_tmp_buffer();
    TmTransaction* t = tm_current();
    if (t == nullptr) return buffer;
    const CodeInfo info = code_info(code);
    if (info.kind != Kind::kText || !info.inquire) {
        sm_tm_command_emsgset("tmsubs: sm_tm_pinquire", DM_TM_ERR_BAD_MEMBER);
        return buffer;
    }
    const std::string text = tm_get_text(code);
    // At most 255 characters and the terminator are copied; a longer text is not cut but left out.
    if (text.size() < 256) std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

int sm_tm_pset(int code, const char* text) {
    static const char* kCaller = "tmsubs: sm_tm_pset";
    TmTransaction* t = tm_current();
    if (t == nullptr) {
        sm_tm_msg_emsg(kCaller, DM_TM_NO_TRANSACTION);
        return -2;
    }
    if (text == nullptr) {
        sm_tm_command_errset(kCaller, DM_TM_ERR_ARGS);
        return -1;
    }
    if (code == TM_PROPOSE_MSG_TEXT) {
        // As with the numeric proposals, an earlier non-empty message text stays and the call
        // still returns 0.
        if (t->msg_text.empty()) t->msg_text = text;
        return 0;
    }
    const CodeInfo info = code_info(code);
    if (info.kind != Kind::kText || !info.set) {
        sm_tm_command_errset(kCaller, DM_TM_ERR_BAD_MEMBER);
        return -1;
    }
    sm_tm_curinfo_store(code, text, 0);
    // Compares through the public reader, so a cursor name set without a current view reads back
    // empty and yields the warning and -2.
    if (std::strcmp(sm_tm_pinquire(code), text) == 0) return 0;
    set_reporter(code);
    return -2;
}

// Gives the caller its own copy instead of the temporary buffer. The buffer is written only on
// success.
int sm_tm_pcopy(int code, char* buffer, int max_length) {
    static const char* kCaller = "tmsubs: sm_tm_pcopy";
    if (tm_current() == nullptr) return DM_TM_ERR_NO_TRANSACTION;
    if (buffer == nullptr) {
        sm_tm_command_errset(kCaller, DM_TM_ERR_ARGS);
        return DM_TM_ERR_ARGS;
    }
    const CodeInfo info = code_info(code);
    if (info.kind != Kind::kText || !info.inquire) {
        sm_tm_command_errset(kCaller, DM_TM_ERR_BAD_MEMBER);
        return DM_TM_ERR_BAD_MEMBER;
    }
    const std::string text = tm_get_text(code);
    // max_length does not count the terminator: with 8, an eight-character text is accepted and
    // nine bytes are written. A negative max_length leaves just the 255-character limit, so the
    // buffer must then hold 256 bytes.
    if (text.size() >= 256 || (max_length >= 0 && text.size() > static_cast<size_t>(max_length))) return -1;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

// Returns 0 if the current command may continue and -1 if not. With report set, the refusal based
// on directions also proposes a status and a message.
int sm_tm_continuation_validity(int report) {
    TmTableView* view = tm_current_tv();
    // While a validation lookup runs, a view whose link type is not "seq" is refused at once,
    // without a report even if one was asked for.
    if (tm_validation_lookup_running() && view != nullptr) {
        const char* type = tm_prop_get_link(view->link, DM_LTYPE, 0);
        if (type == nullptr || std::strcmp(type, "seq") != 0) return -1;
    }
    const int directions = sm_tm_inquire(TM_CONTINUATION);
    // Directions of 1 suffice alone; 3 is accepted only while the view's select request is 4.
    if (directions == 1 || (directions == 3 && sm_tm_inquire(TM_SV_SEL_REQUEST) == 4)) return 0;
    if (report != 0 && tm_current() != nullptr) {
        // Proposing instead of storing keeps a status or message text that was set earlier.
        sm_tm_iset(TM_PROPOSE_STATUS, -1);
        const std::string text = tm_msg_text(DM_TM_BAD_CONTINUE) + " " + tm_get_text(TM_COMMAND_PARM);
        sm_tm_pset(TM_PROPOSE_MSG_TEXT, text.c_str());
    }
    return -1;
}

// ---- Switches ------------------------------------------------------------------------------------

int sm_tm_clear_no_select(int on) {
    const int previous = g_switches.clear_no_select;
    if (on == 0 || on == 1) g_switches.clear_no_select = on;
    return previous;
}

// Returns the value now in force: passing 5 changes nothing and reports the current setting.
int dm_set_tm_clear_fast(int value) {
    if (value == 0 || value == 1 || value == 9999) g_switches.fast_clear = value;
    return g_switches.fast_clear;
}

int sm_tm_synchronization(int on) {
    if (on == 0 || on == 1) g_switches.synchronization = on;
    return g_switches.synchronization;
}

int sm_tm_update_pkey(void) { return g_switches.update_pkey; }

int tm_switch_update_pkey(int on) {
    if (on == 0 || on == 1) g_switches.update_pkey = on;
    return g_switches.update_pkey;
}

int tm_switch_apply_class_changes(int on) {
    if (on == 0 || on == 1) g_switches.apply_class_changes = on;
    return g_switches.apply_class_changes;
}

int sm_tm_old_bi_context(int on) {
    const int previous = g_switches.old_bi_context;
    if (on == 0 || on == 1) g_switches.old_bi_context = on;
    return previous;
}

int dm_set_tm_protect_elements(int on) {
    if (on == 0 || on == 1) g_switches.protect_elements = on;
    return g_switches.protect_elements;
}

int dm_enable_styles(void) {
    const int previous = g_switches.styles;
    g_switches.styles = 1;
    return previous;
}

int dm_disable_styles(void) {
    const int previous = g_switches.styles;
    g_switches.styles = 0;
    return previous;
}

// Returns the old name and installs the new one, cut to TM_NAME_MAX characters. Null clears the
// name, so there is no query-only call; tm_default_model serves for that.
const char* sm_tm_default_model(const char* name) {
    char* buffer = fld_tmp_buffer();
    // The old name has to be copied out before the assignment below replaces it.
    std::snprintf(buffer, 256, "%s", g_switches.default_model.c_str());
    std::string next = name != nullptr ? name : "";
    if (next.size() > static_cast<size_t>(TM_NAME_MAX)) next.resize(TM_NAME_MAX);
    g_switches.default_model = next;
    return buffer;
}

int tm_switch_clear_no_select() { return g_switches.clear_no_select; }
int tm_switch_fast_clear() { return g_switches.fast_clear; }
int tm_switch_synchronization() { return g_switches.synchronization; }
int tm_switch_styles() { return g_switches.styles; }
// Refers to the live string, whose contents change with the next sm_tm_default_model or
// tm_state_reset; copy it to keep a name.
const std::string& tm_default_model() { return g_switches.default_model; }
// ---- Named integer values ---------------------------------------------------------------------

namespace {

// Newest first. The names are copies: a model library's name text need not
// outlive its call.
struct NamedInt {
    std::string name;
    int value;
};
// Names are unique, because tm_named_int_set updates an existing entry before it would add one.
std::vector<NamedInt> g_named_ints;

}  // namespace

// An unknown or null name gives 0, the same as a name stored with the value 0.
int tm_named_int_get(const char* name) {
    if (name == nullptr) return 0;
    for (const NamedInt& n : g_named_ints)
        if (n.name == name) return n.value;
    return 0;
}

int tm_named_int_set(int value, const char* name) {
    if (name == nullptr) return -1;
    for (NamedInt& n : g_named_ints) {
        if (n.name == name) {
            // Updating keeps the entry's place; only a new name goes to the front.
            n.value = value;
            return 0;
        }
    }
    g_named_ints.insert(g_named_ints.begin(), NamedInt{name, value});
    return 0;
}

// Assigning a fresh Switches restores the defaults declared in the struct, so a new switch is
// reset too if it has an initialiser there.
void tm_state_reset() {
    g_switches = Switches{};
    g_named_ints.clear();
    tm_common_model_reset();
}
