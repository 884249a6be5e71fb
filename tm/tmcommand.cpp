// sm_tm_command: the one operation through which application code, the
// request hook and the report writer make the transaction manager act.
//
// A command text is the command word, then (for all but START and CHANGE) an
// optional table-view name and scope word. The command is checked against the
// transaction's mode, walks the transaction's table views in the order it
// needs, delivers events to each view's chain of handlers, runs the steps that
// follow the models, changes the mode and reports the outcome as an integer
// and, on failure, as a message.
//
// Commands do not nest: a handler that calls sm_tm_command while a command
// runs is refused with DM_TM_IN_PROGRESS, and the outer command keeps its
// flags and runs to its end.
#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/errmsg.h"
#include "foundation/install.h"
#include "interaction/grid.h"
#include "interaction/mouse.h"
#include "interaction/optmenu.h"
#include "interaction/scrlpos.h"
#include "interaction/selgroup.h"
#include "interaction/zoom.h"
#include "props/occprops.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "screens/winselect.h"
#include "sm_ldb.h"
#include "sm_msg.h"
#include "tm/tm.h"
#include "tm/tmstyles.h"

// Null means that no hook is set; an installed IK_DEBUGGER function is a second, separate way to
// listen.
TmDebuggerHook rt_debugger_hook = nullptr;

bool tm_debugger_active() {
    const InstalledFunction* installed = inst_hook_get(IK_DEBUGGER);
    return rt_debugger_hook != nullptr || (installed != nullptr && installed->function != nullptr);
}

// If both listeners exist both are told, the hook first. The installed function is cast to this
// signature, so it must accept exactly these four arguments.
void tm_debugger_tell(int operation, const char* text) {
    if (rt_debugger_hook != nullptr) rt_debugger_hook(TM_DEBUG_SUBSYSTEM, operation, text, nullptr);
    const InstalledFunction* installed = inst_hook_get(IK_DEBUGGER);
    if (installed != nullptr && installed->function != nullptr)
        ufn_as<void (*)(int, int, const void*, int)>(installed->function)(TM_DEBUG_SUBSYSTEM, operation, text, 0);
}

namespace {

constexpr const char* kCommandCaller = "tm: sm_tm_command";

// No entry may use code 0, since lookup returns 0 for a word it does not find.
struct Word {
    const char* name;
    int code;
};

// Sorted by name.
const Word kCommands[] = {
    {"CHANGE", 30}, {"CLEAR", 19}, {"CLOSE", 10}, {"CONTINUE", 33}, {"CONTINUE_BOTTOM", 44},
    {"CONTINUE_DOWN", 45}, {"CONTINUE_TOP", 46}, {"CONTINUE_UP", 47}, {"COPY", 16}, {"COPY_FOR_UPDATE", 38},
    {"COPY_FOR_VIEW", 41}, {"FETCH", 24}, {"FINISH", 31}, {"FORCE_CLOSE", 34}, {"NEW", 13},
    {"REFRESH", 32}, {"RELEASE", 52}, {"SAVE", 7}, {"SELECT", 1}, {"START", 29},
    {"VALIDATE_LINK", 35}, {"VIEW", 4}, {"WALK_DELETE", 48}, {"WALK_INSERT", 49}, {"WALK_SELECT", 50},
    {"WALK_UPDATE", 51},
};
// Like the commands, these must stay sorted by name; an entry out of place can be missed by the
// binary search.
const Word kScopes[] = {
    {"BELOW_TV", 3}, {"FETCH_SIMPLE", 4}, {"FETCH_SPECIAL", 5}, {"SV_ONLY", 7},
    {"TV_AND_BELOW", 2}, {"TV_ONLY", 1}, {"VALIDATE_TV", 6},
};

template <size_t N>
int lookup(const Word (&table)[N], const std::string& word) {
    const Word* end = table + N;
    // Finds the first entry not less than the word, and then demands equality. "SAV" lands on SAVE
    // but does not equal it, so the result is 0: shortened words are not accepted.
    const Word* found =
        std::lower_bound(table, end, word, [](const Word& w, const std::string& key) { return key.compare(w.name) > 0; });
    return found != end && word == found->name ? found->code : 0;
}

// Reads a word (command or scope); a word not in the table leaves the text
// where it was.
int read_keyword(const char** text, bool scopes) {
    const char* rest = *text;
    const std::string word = tm_read_word(*text, &rest);
    const int code = scopes ? lookup(kScopes, word) : lookup(kCommands, word);
    if (code != 0) *text = rest;
    return code;
}

const char* mode_name(int mode) {
    // The position in the array is the mode number, from 0 to 4. Any other number gives an empty
    // name.
    static const char* const kNames[] = {"INITIAL_MODE", "NEW_MODE", "VIEW_MODE", "UPDATE_OLD_OCC_MODE", "UPDATE_MODE"};
    return mode >= 0 && mode <= 4 ? kNames[mode] : "";
}

// These commands share an event numbering: the PRE_ event is the code plus 1 and the POST_ event
// the code plus 2. SELECT is 1 in the table, so its events are 2, 1 and 3 in order of delivery.
bool is_fetching(int code) {
    return code == TM_SELECT || code == TM_VIEW || code == TM_NEW || code == TM_COPY || code == TM_COPY_FOR_UPDATE ||
           code == TM_COPY_FOR_VIEW;
}

bool is_continue(int code) {
    // The four directional codes, 44 to 47 in the table, must stay consecutive for this range
    // test.
    return code == TM_CONTINUE || (code >= TM_CONTINUE_BOTTOM && code <= TM_CONTINUE_UP);
}

// One command's run: what the steps found.
struct Run {
    // The mode check may have changed this from the command that was typed: a SELECT can become a
    // VIEW.
    int code = 0;
    int failure = 0;        // a TM error code, or 0
    int mode_error = 0;     // a failed mode change to record at the end
    bool mode_set = false;  // the command set the mode itself
    bool used_pre = false;  // the POST_ event is due
    // What a walk over the views returned. It becomes the failure at the end only if no step set
    // one itself.
    int walk_result = 0;
    bool finished = false;  // FINISH freed the transaction
    int finish_status = 0;
    int finish_msg = 0;
    std::string finish_text;
};

TmCommandState& command_state() { return tm_command_state(); }

// Overwrites the scope and clears the current link as well as setting the view. A caller that
// needs the command's own scope afterwards must save it first.
void make_root_current(TmTransaction* t) {
    t->current_tv = get_tv(t->root_name.c_str());
    sm_tm_set_cur_link(nullptr);
    t->scope = TM_TV_AND_BELOW;
}

// With a named view only the current view is set, and the scope stays as it is. Without one the
// scope is overwritten too.
void make_named_current(TmTransaction* t) {
    if (command_state().named_tv.empty()) make_root_current(t);
    else t->current_tv = tm_tv_lookup(command_state().named_tv.c_str());
}

// Adopts TM_VALUE as the mode. 0, or the mode error.
int adopt_value(TmTransaction* t, Run& run) {
    // -1 means the models left no value to adopt. A refused mode is kept in mode_error, which the
    // end of the command reports ahead of other failures.
    if (t->value == -1 || (t->flags & TM_FLAG_SUPPRESS_MODE) != 0) return 0;
    const int result = sm_tm_set_mode(t->value);
    if (result != 0) run.mode_error = result;
    return result;
}

// The update styles over the whole tree: mode 4 on every occurrence of each
// view, then mode 3 on each run of occurrences fetched from the database.
int apply_update_styles(TmTransaction* t) {
    int result = 0;
    for (TmTableView* view = t->tv_list; view != nullptr && result == 0; view = view->next) {
        // The order matters: mode 4 is laid over the whole view first, so that the mode 3 pass
        // below can replace it on the fetched runs.
        result = sm_tm_modalities_check(tm_style_apply_view(view, TM_UPDATE_MODE, 0, 0));
        for (size_t k = 0; result == 0 && k < view->bi_ranges.size(); ++k) {
            // Both ends of a range are included: a run from 3 to 7 starts at 3 and covers 7 - 3 +
            // 1 = 5 occurrences.
            const BiRange range = view->bi_ranges[k];
            result = sm_tm_modalities_check(
                tm_style_apply_view(view, TM_UPDATE_OLD_OCC_MODE, range.first, range.last - range.first + 1));
        }
    }
    return result;
}

int refresh(TmTransaction* t) {
    // The screen's styles come first; in update mode the styles of the single occurrences are then
    // laid over them.
    int result = sm_tm_modalities_check(tm_style_apply_screen(t->mode));
    if (result == 0 && t->mode == TM_UPDATE_MODE) result = apply_update_styles(t);
    return result;
}

// A transaction made current by START or CHANGE begins with a clean status:
// what an earlier command proposed (a failure and its message) belongs to
// that command, not to the one now making the transaction current.
void reset_status(TmTransaction* t) {
    t->status = 0;
    t->msg = 0;
    t->msg_text.clear();
    t->flags &= ~TM_FLAG_EMSG_USED;
}

void run_start(const char* rest, Run& run) {
    // With styles switched on, the looks must be recorded before the transaction begins, and START
    // gives up if that fails. An allocation failure keeps its own error code.
    if (tm_switch_styles() != 0) {
        if (const int failed = tm_style_record_looks()) {
            run.failure = failed == SM_MALLOC ? DM_TM_ERR_MALLOC : DM_TM_ERR_GENERAL;
            return;
        }
    }
    const char* at = rest;
    while (*at == ' ' || *at == '\t') ++at;
    if (*at == '\0') {
        sm_tm_command_errset(kCommandCaller, DM_TM_ERR_ARGS);
        run.failure = DM_TM_ERR_ARGS;
        return;
    }
    TmTransaction* t = sm_tm_get_transaction(at);
    if (t == nullptr) {
        sm_tm_command_errset(kCommandCaller, DM_TM_ERR_NO_TRANSACTION);
        run.failure = DM_TM_ERR_NO_TRANSACTION;
        return;
    }
    // sm_tm_set_mode and sm_tm_get_model take no transaction argument, so the new one has to be
    // made current before them. Its status is cleared before any event can set it.
    tm_set_current(t);
    reset_status(t);
    t->command_parm = rest;
    t->current_command = TM_START;
    // A refused mode ends START before a model is fetched or the TM_START event delivered.
    if (const int failed = sm_tm_set_mode(TM_INITIAL_MODE)) {
        run.mode_error = failed;
        return;
    }
    sm_tm_get_model();
    make_root_current(t);
    t->command_root = t->root_name;
    run.walk_result = do_request(TM_START, TM_WALK_TREE);
}

void run_fetching(TmTransaction* t, Run& run) {
    TmCommandState& s = command_state();
    const bool named = !s.named_tv.empty();
    int code = run.code;
    const int mode = t->mode;
    // Synchronization is due when leaving initial mode, or when leaving view mode for a command
    // other than VIEW or COPY_FOR_VIEW. NEW in view mode comes in here, a further VIEW does not.
    if (mode == TM_INITIAL_MODE || (mode == TM_VIEW_MODE && code != TM_VIEW && code != TM_COPY_FOR_VIEW)) {
        const int scope = t->scope;
        make_root_current(t);
        if (tm_switch_synchronization() != 0) {
            // sync_command is set just for this one walk, which always covers the whole tree, even
            // for a named command. It is cleared before the result is looked at, so a failure does
            // not leave it set.
            s.sync_command = code;
            const int joined = do_general(0, TM_WALK_TREE, nullptr);
            s.sync_command = 0;
            // The walk needed the root as current view and the tree as scope; both are put back to
            // what the command asked for.
            make_named_current(t);
            t->scope = scope;
            if (joined != 0) {
                run.failure = joined;
                return;
            }
        } else {
            make_named_current(t);
            t->scope = scope;
        }
    } else if (!named) {
        make_root_current(t);
    }
    // In the new and update modes the views may hold pending changes, so the close step comes
    // before the data is replaced. The scope is narrowed for that step alone and restored before
    // any return.
    if (mode != TM_INITIAL_MODE && mode != TM_VIEW_MODE) {
        const int scope = t->scope;
        if (s.validate_on_server_link) t->scope = TM_BELOW_TV;
        const int closed = do_close(code);
        t->scope = scope;
        // A cancelled close ends the command without a failure, with the mode unchanged and
        // nothing fetched.
        if (s.close_cancelled) return;
        if (closed != 0) {
            sm_tm_msg_error(kCommandCaller, DM_TM_CLOSE_ERROR);
            adopt_value(t, run);
            run.failure = closed;
            return;
        }
    }
    if (code == TM_SELECT || code == TM_VIEW) {
        s.rows_fetching = true;
        s.first_sv = true;
        s.select_start = true;
    }
    // A command on a named view keeps the mode, except from initial mode. Otherwise SELECT and
    // COPY_FOR_UPDATE lead to update mode, VIEW and COPY_FOR_VIEW to view mode, and NEW and COPY
    // to new mode.
    if (!named || mode == TM_INITIAL_MODE) {
        const int next = (code == TM_SELECT || code == TM_COPY_FOR_UPDATE) ? TM_UPDATE_MODE
                         : (code == TM_VIEW || code == TM_COPY_FOR_VIEW) ? TM_VIEW_MODE
                                                                         : TM_NEW_MODE;
        if (const int failed = sm_tm_set_mode(next)) {
            run.failure = failed;
            return;
        }
        // Set only after the change succeeded; it makes sm_tm_command fall back to initial mode if
        // a later step fails.
        run.mode_set = true;
    }
    // If the PRE_ walk fails, used_pre stays false and no POST_ event is sent.
    if (const int failed = do_request(code + 1, TM_WALK_TREE)) {
        run.failure = failed;
        return;
    }
    run.used_pre = true;
    // A status set by a PRE_ handler skips the command's main event, but the POST_ event is still
    // delivered.
    if (t->status == 0) run.walk_result = do_general(code, TM_WALK_TREE, do_images);
}

void run_close(TmTransaction* t, Run& run) {
    const bool named = !command_state().named_tv.empty();
    if (!named) make_root_current(t);
    const int closed = do_close(run.code);
    if (command_state().close_cancelled) return;
    if (closed != 0) {
        sm_tm_msg_error(kCommandCaller, DM_TM_CLOSE_ERROR);
        run.failure = closed;
    }
    // A failed close does not stop here: closing the whole tree still goes back to initial mode,
    // and closing a named view still takes the mode its models proposed.
    if (!named) {
        if (const int failed = sm_tm_set_mode(TM_INITIAL_MODE)) run.mode_error = failed;
    } else {
        adopt_value(t, run);
    }
}

void run_save(TmTransaction* t, Run& run) {
    const bool named = !command_state().named_tv.empty();
    if (!named) make_root_current(t);
    // Kept to find out below whether the models changed the mode during the save.
    const int mode = t->mode;
    run.walk_result = do_request(TM_PRE_SAVE, TM_WALK_TREE);
    // The saving flag stays set until POST_SAVE has been delivered, as it
    // does for POST_CLOSE in the close step: the post-save handling of the
    // before images depends on it.
    if (t->status == 0) {
        command_state().saving = true;
        const int saved = tm_save_sequence();
        // The result of the PRE_SAVE walk takes precedence; that of the save sequence counts only
        // if the first was 0.
        if (run.walk_result == 0) run.walk_result = saved;
    }
    // Delivered even when the save was skipped or failed, so each PRE_SAVE has its POST_SAVE.
    do_request(TM_POST_SAVE, TM_WALK_TREE);
    command_state().saving = false;
    if (t->status != 0) t->save_count = 0;
    adopt_value(t, run);
    // A mode adopted from the models counts as set by the command.
    if (t->mode != mode) run.mode_set = true;
    // Only a save of the whole tree that stayed in its mode restyles the screen.
    if (!named && t->mode == mode && run.mode_error == 0) {
        if (const int failed = refresh(t)) run.failure = failed;
    }
}

void run_continue(TmTransaction* t, Run& run) {
    TmCommandState& s = command_state();
    if (s.named_tv.empty()) make_root_current(t);
    // Kept apart from t->scope, which is changed around the fetch; the test after the first phase
    // needs the scope the command was given.
    const int command_scope = t->scope;
    const int closed = do_close(run.code);
    if (s.close_cancelled) return;
    // The mode is adopted even after a failed close, and a refused mode is reported ahead of the
    // close error.
    if (adopt_value(t, run) != 0) return;
    if (closed != 0) {
        sm_tm_msg_error(kCommandCaller, DM_TM_CLOSE_ERROR);
        run.failure = closed;
        return;
    }
    s.rows_fetching = true;
    if (t->scope != TM_BELOW_TV) {
        // Plain CONTINUE is delivered as the fetch event, while the directional forms go out under
        // their own codes.
        const int event = run.code == TM_CONTINUE ? TM_FETCH : run.code;
        s.first_sv = true;
        const int scope = t->scope;
        t->scope = TM_SV_ONLY;
        // The calls with -1 and -2 bracket the fetch and both run under the server-view scope. The
        // closing call is made even when the opening call or the walk failed, so the fill state is
        // always ended.
        int result = tm_sv_fill_state(-1);
        if (result == 0) result = do_general(event, TM_WALK_TREE, do_continue);
        tm_sv_fill_state(-2);
        t->scope = scope;
        if (result != 0) {
            run.failure = result;
            return;
        }
        // With no rows fetched there is nothing to look up for the views below, so the second
        // phase is skipped. A style failure here is recorded but does not fail the command.
        if (s.command_rows < 1) {
            if (t->mode == TM_UPDATE_MODE) {
                if (const int failed = apply_update_styles(t)) sm_tm_command_errset(kCommandCaller, failed);
            }
            return;
        }
    }
    if (command_scope == TM_SV_ONLY || command_scope == TM_TV_ONLY) return;
    const int scope = t->scope;
    // The second phase fills the views below afresh for the new rows, as a SELECT in update mode
    // and otherwise as a VIEW.
    t->scope = TM_BELOW_TV;
    const int code = t->mode == TM_UPDATE_MODE ? TM_SELECT : TM_VIEW;
    s.select_start = true;
    if (const int failed = do_request(code + 1, TM_WALK_TREE)) {
        t->scope = scope;
        run.failure = failed;
        return;
    }
    if (t->status == 0) run.walk_result = do_general(code, TM_WALK_TREE, do_images);
    // Sent here, with used_pre left false, because the shared step in sm_tm_command would add 2 to
    // the command's own code: 33 for CONTINUE would become 35, which is VALIDATE_LINK in the
    // table.
    do_request(code + 2, TM_WALK_TREE);
    t->scope = scope;
}

// Sends its three events to the current view alone, without walking the tree. Only the result of
// the last one is kept.
void run_validate_link(TmTransaction* t, Run& run) {
    TmCommandState& s = command_state();
    if (t->current_tv == nullptr) return;
    s.rows_fetching = true;
    tm_sv_fill_state(-1);
    sm_tm_trans_model(TM_PRE_VAL_LINK);
    sm_tm_trans_model(TM_VAL_LINK);
    // sm_tm_command writes command_rows back to the current view's occ_count at the end; without
    // this line the count would become 0.
    s.command_rows = t->current_tv->occ_count;
    tm_sv_fill_state(-2);
    run.walk_result = sm_tm_trans_model(TM_POST_VAL_LINK);
}

// Fits an event delivery to the step signature that do_general takes; the two other arguments are
// not needed.
int deliver(int event, int, int) { return sm_tm_trans_model(event); }

// Here the POST_ event is the PRE_ event plus 1. It is delivered even if the PRE_ event set a
// status and the main event was skipped.
void run_pre_post(TmTransaction* t, Run& run, int pre, int event, TmStep step) {
    if (command_state().named_tv.empty()) make_root_current(t);
    run.walk_result = do_request(pre, TM_WALK_TREE);
    if (t->status == 0) {
        const int general = do_general(event, TM_WALK_TREE, step);
        if (run.walk_result == 0) run.walk_result = general;
    }
    do_request(pre + 1, TM_WALK_TREE);
}

void run_command(TmTransaction* t, const char* rest, Run& run) {
    switch (run.code) {
        case TM_START:
            run_start(rest, run);
            return;
        case TM_CHANGE: {
            // Blanks and newlines at the end are stripped, so that "CHANGE name " finds the same
            // transaction as "CHANGE name".
            std::string name = rest;
            while (!name.empty() && (name.back() == ' ' || name.back() == '\n')) name.pop_back();
            TmTransaction* found = sm_tm_find_transaction(name.c_str());
            if (found == nullptr) {
                run.failure = DM_TM_ERR_NO_TRANSACTION;
                return;
            }
            tm_set_current(found);
            reset_status(found);
            found->command_root = found->root_name;
            // If restyling fails, the transaction found stays the current one all the same.
            run.failure = refresh(found);
            return;
        }
        case TM_REFRESH:
            run.failure = refresh(t);
            return;
        case TM_FINISH:
            make_root_current(t);
            run.walk_result = do_request(TM_FINISH, TM_WALK_TREE);
            sm_tm_errorlog(TM_ERR_KEEP, 0, "");
            // The walk comes first, as its handlers still need the transaction. Its status and
            // message are copied out here because they are reported after it has been freed.
            tm_transaction_free_current(&run.finish_status, &run.finish_msg, &run.finish_text);
            run.finished = true;
            return;
        case TM_FETCH:
            if (command_state().named_tv.empty()) {
                sm_tm_command_errset(kCommandCaller, DM_TM_ERR_ARGS);
                run.failure = DM_TM_ERR_ARGS;
                return;
            }
            command_state().rows_fetching = true;
            run.walk_result = fetcher(command_state().named_tv.c_str(), t->scope);
            // Keeps the view's count from being overwritten with 0 when sm_tm_command stores
            // command_rows at the end.
            if (t->current_tv != nullptr) command_state().command_rows = t->current_tv->occ_count;
            return;
        case TM_CLOSE:
        case TM_FORCE_CLOSE:
            run_close(t, run);
            return;
        case TM_SAVE:
            run_save(t, run);
            return;
        case TM_VAL_LINK:
            run_validate_link(t, run);
            return;
        case TM_CLEAR:
            run_pre_post(t, run, TM_PRE_CLEAR, TM_CLEAR, do_images);
            return;
        case TM_RELEASE:
            run_pre_post(t, run, TM_PRE_RELEASE, TM_RELEASE, deliver);
            return;
        case TM_WALK_DELETE:
        case TM_WALK_INSERT:
        case TM_WALK_SELECT:
        case TM_WALK_UPDATE: {
            // Indexed by the distance from WALK_DELETE, so the order must match the codes 48 to
            // 51: WALK_SELECT, 50, picks entry 2, the plain tree order.
            static const int kOrders[] = {TM_WALK_DELETE_ORDER, TM_WALK_INSERT_ORDER, TM_WALK_TREE, TM_WALK_UPDATE_ORDER};
            if (command_state().named_tv.empty()) make_root_current(t);
            run.walk_result = do_request(run.code, kOrders[run.code - TM_WALK_DELETE]);
            return;
        }
        default:
            if (is_fetching(run.code)) {
                run_fetching(t, run);
            } else if (is_continue(run.code)) {
                run_continue(t, run);
            } else {
                sm_tm_command_errset(kCommandCaller, DM_TM_ERR_CMD);
                run.failure = DM_TM_ERR_CMD;
            }
            return;
    }
}

// The mode check: 0, or the TM error code.
int mode_check(int& code, int mode, bool named) {
    switch (code) {
        case TM_SELECT:
        case TM_VIEW:
            if (mode == TM_VIEW_MODE) {
                if (named && code == TM_SELECT) code = TM_VIEW;
                return 0;
            }
            return mode == TM_INITIAL_MODE || mode == TM_NEW_MODE || mode == TM_UPDATE_MODE ? 0 : DM_TM_ERR_MODE;
        case TM_SAVE:
            return mode == TM_NEW_MODE || mode == TM_UPDATE_MODE ? 0 : DM_TM_ERR_MODE;
        case TM_CLOSE:
        case TM_CLEAR:
        case TM_FORCE_CLOSE:
            // Every mode but 3 is accepted; 3 is the style mode of fetched occurrences.
            return mode == 0 || mode == 1 || mode == 2 || mode == 4 ? 0 : DM_TM_ERR_MODE;
        case TM_NEW:
            return !named || mode == TM_NEW_MODE ? 0 : DM_TM_ERR_MODE;
        case TM_FETCH:
            return mode == TM_VIEW_MODE || mode == TM_UPDATE_MODE ? 0 : DM_TM_ERR_MODE;
        case TM_COPY_FOR_UPDATE:
        case TM_COPY_FOR_VIEW:
            // These two commands always act on the whole tree, so a view name makes the command
            // itself wrong, whatever the mode.
            return named ? DM_TM_ERR_CMD : 0;
        default:
            // In new mode a CONTINUE is accepted only with a named view.
            if (is_continue(code))
                return mode == TM_VIEW_MODE || mode == TM_UPDATE_MODE || (mode == TM_NEW_MODE && named) ? 0 : DM_TM_ERR_MODE;
            return 0;
    }
}

// The composed message of a failure found before the command ran.
std::string compose(int failure, bool bad_scope, int mode, const char* text) {
    int message = 0;
    std::string first;
    switch (failure) {
        case DM_TM_ERR_WRONG_FORM: message = DM_TM_WRONG_FORM; break;
        case DM_TM_ERR_ARGS: message = bad_scope ? DM_TM_NO_SUCH_SCOPE : DM_TM_NO_SUCH_TV; break;
        case DM_TM_ERR_MODE: message = DM_TM_CMD_MODE; first = mode_name(mode); break;
        case DM_TM_ERR_CMD: message = DM_TM_NO_SUCH_CMD; break;
        default: return "";
    }
    const std::string second = tm_msg_text(message);
    std::string command = text != nullptr ? text : "";
    const size_t used = first.size() + second.size();
    // The command text gives way so that the mode name and message fit: if those two take 50
    // characters, at most 200 of the command are kept. The two separating blanks are not counted.
    const size_t room = used < 250 ? 250 - used : 0;
    if (command.size() > room) command.resize(room);
    return first + " " + second + " " + command;
}

}  // namespace

int sm_tm_command(const char* text) {
    TmCommandState& s = command_state();
    s.validate_on_server_link = false;
    ScreenRecord* screen = scr_current();
    // Returns before the zoom is left and the debugger told, so neither needs undoing.
    if (screen == nullptr) return -1;
    if (text == nullptr) text = "";
    const bool zoom_left = zoom_leave_if_moved() != 0;
    if (tm_debugger_active()) tm_debugger_tell(TM_DBG_ENTER, text);
    if ((screen->flags & SCR_LDB_PENDING) != 0) sm_allget(0);

    Run run;
    bool ran = false;  // the command-in-progress flag was set by this command
    bool bad_scope = false;
    int mode = 0;
    const char* rest = text;
    TmTransaction* t = nullptr;

    // The code stays 0 and the text is not even read; the refusal goes straight to the reporting
    // part below.
    if (s.in_progress) {
        sm_tm_command_errset(kCommandCaller, DM_TM_ERR_IN_PROGRESS);
        run.failure = DM_TM_ERR_IN_PROGRESS;
    }
    if (run.failure == 0) {
        run.code = read_keyword(&rest, false);
        if (run.code == 0) {
            sm_tm_command_errset(kCommandCaller, DM_TM_ERR_CMD);
            run.failure = DM_TM_ERR_CMD;
        } else {
            sm_tm_errorlog(TM_ERR_NEW_COMMAND, 0, "");
        }
    }
    // START and CHANGE choose the current transaction themselves, so they are exempt from needing
    // one and from the check that it belongs to this screen.
    if (run.failure == 0 && run.code != TM_START && run.code != TM_CHANGE) {
        t = tm_current();
        if (t == nullptr) {
            sm_tm_msg_error(kCommandCaller, DM_TM_NO_TRANSACTION);
            run.failure = DM_TM_ERR_NO_TRANSACTION;
        } else if (t->screen != screen) {
            sm_tm_command_errset(kCommandCaller, DM_TM_ERR_WRONG_FORM);
            run.failure = DM_TM_ERR_WRONG_FORM;
        } else {
            t->status = 0;
            t->msg = 0;
            t->msg_text.clear();
            t->flags &= ~TM_FLAG_EMSG_USED;
            t->command_parm = rest;
            t->command_root = t->root_name;
            t->current_command = run.code;
            // The scope for a command that gives none. Commands without a view name mostly replace
            // it through make_root_current.
            t->scope = TM_FETCH_SIMPLE;
            const char* at = rest;
            while (*at == ' ' || *at == '\t' || *at == '\n') ++at;
            const char* end = at;
            while (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\n') ++end;
            std::string view(at, end);
            if (view.size() > 30) view.resize(30);
            s.named_tv = view;
            if (!view.empty()) {
                // The name is checked by setting the property and reading it back: if another text
                // comes back, there is no such view. Names are cut to 30 characters first.
                tm_set_text(TM_TV_NAME, view.c_str());
                if (tm_get_text(TM_TV_NAME) != view) {
                    sm_tm_command_errset(kCommandCaller, DM_TM_ERR_ARGS);
                    run.failure = DM_TM_ERR_ARGS;
                } else {
                    t->command_root = view;
                    const char* scope_text = end;
                    while (*scope_text == ' ' || *scope_text == '\t' || *scope_text == '\n') ++scope_text;
                    if (*scope_text != '\0') {
                        const int scope = read_keyword(&scope_text, true);
                        if (scope == 0) {
                            // Both errors here share the code DM_TM_ERR_ARGS; this mark lets
                            // compose tell an unknown scope from an unknown view.
                            bad_scope = true;
                            sm_tm_command_errset(kCommandCaller, DM_TM_ERR_ARGS);
                            run.failure = DM_TM_ERR_ARGS;
                        } else {
                            t->scope = scope;
                        }
                    }
                }
            }
            if (run.failure == 0) {
                if (view.empty()) t->flags |= TM_FLAG_FULL;
                else t->flags &= ~TM_FLAG_FULL;
                // Makes run_fetching close only the views below the named one.
                if (t->scope == TM_VALIDATE_TV && tm_get_int(TM_LINK) == 0) s.validate_on_server_link = true;
                mode = t->mode;
                s.first_sv = false;
                s.select_start = false;
                s.command_rows = 0;
                run.failure = mode_check(run.code, mode, !view.empty());
                // A mode error is not recorded here, since compose builds its message from the
                // mode and the command text.
                if (run.failure == DM_TM_ERR_CMD) sm_tm_command_errset(kCommandCaller, DM_TM_ERR_CMD);
            }
        }
    } else if (run.failure == 0) {
        // Clears the view name left by the previous command, which the steps would otherwise take
        // for this command's own.
        s.named_tv.clear();
        s.first_sv = false;
        s.select_start = false;
        s.command_rows = 0;
    }

    std::string built;
    if (run.failure == 0) {
        s.in_progress = true;
        ran = true;
        run_command(t, rest, run);
        // Read again because START and CHANGE may have made another transaction current and FINISH
        // has freed the old one; the earlier pointer must not be used from here on.
        t = tm_current();
        if (t != nullptr && run.used_pre) {
            const int post = do_request(run.code + 2, TM_WALK_TREE);
            if (run.walk_result == 0) run.walk_result = post != 0 ? post : t->status;
        }
        const bool failed = run.failure != 0 || run.walk_result != 0 || (t != nullptr && t->status != 0);
        // The command had already changed the mode when something failed, so the transaction goes
        // back to initial mode and does not stay in a mode its data does not match.
        if (t != nullptr && run.mode_set && failed && run.mode_error == 0) {
            if (const int reset = sm_tm_set_mode(TM_INITIAL_MODE)) run.mode_error = reset;
            else sm_tm_msg_error(kCommandCaller, DM_TM_INITIAL_MODE);
        }
        if (t != nullptr && t->current_tv != nullptr) t->current_tv->occ_count = s.command_rows;
    }
    if (run.mode_error != 0) {
        sm_tm_command_errset(kCommandCaller, run.mode_error);
        if (run.failure == 0) run.failure = run.mode_error;
    } else if (run.failure != 0 && !ran) {
        built = compose(run.failure, bad_scope, mode, text);
    }
    // A refused nested call must leave these flags alone, as they belong to the outer command that
    // is still running.
    if (run.failure != DM_TM_ERR_IN_PROGRESS) {
        s.in_progress = false;
        s.rows_fetching = false;
    }
    t = tm_current();
    // A negative result is passed on and a positive one becomes -1: -5 stays -5, while 3 gives -1.
    if (run.failure == 0 && run.walk_result != 0) run.failure = run.walk_result < 0 ? run.walk_result : -1;
    if (run.failure != 0 && t != nullptr) sm_tm_iset(TM_PROPOSE_STATUS, -1);

    int result;
    // A failed CHANGE returns -1 and uses the quiet message call, whether or not a transaction is
    // current.
    if (run.code == TM_CHANGE && run.failure != 0) {
        const char* message = tm_error_text(run.failure);
        sm_qui_msg(message != nullptr ? message : "");
        result = -1;
    } else if (t == nullptr || run.code == TM_VAL_LINK || (t->flags & TM_FLAG_EMSG_USED) != 0) {
        if (t != nullptr) {
            // For VALIDATE_LINK, or when a message has already been shown, only the status is
            // returned and no further message appears.
            result = t->status;
        } else if (run.finished) {
            // FINISH reports the freed transaction's status and message.
            result = run.failure != 0 ? run.failure : run.finish_status;
            if (result != 0) {
                std::string message = run.finish_text;
                if (message.empty() && run.finish_msg != 0) message = tm_msg_text(run.finish_msg);
                if (!message.empty()) sm_emsg(message.c_str());
            }
        } else {
            if (run.failure != 0) {
                const char* message = built.empty() ? tm_error_text(run.failure) : built.c_str();
                if (message != nullptr) sm_emsg(message);
            }
            result = run.failure != 0 ? -1 : run.walk_result;
        }
    } else {
        // The first text found wins: the composed one, then the one a handler proposed, then that
        // of the error code, and last that of the message number. It is shown only if the status
        // is not 0.
        std::string message = built;
        if (message.empty()) message = t->msg_text;
        if (message.empty()) {
            const char* from_code = run.failure != 0 ? tm_error_text(run.failure) : nullptr;
            if (from_code == nullptr && t->msg != 0) {
                message = tm_msg_text(t->msg);
            } else if (from_code != nullptr) {
                message = from_code;
            }
        }
        result = t->status;
        if (result != 0 && !message.empty()) sm_emsg(message.c_str());
    }
    if (tm_debugger_active()) tm_debugger_tell(TM_DBG_EXIT, text);
    // Undoes the zoom change made on entry, after the messages have been shown.
    if (zoom_left) zoom_resume();
    return result;
}
