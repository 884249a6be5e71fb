// The common transaction model, the last member of every table view's model
// chain, and the services it shares with the engines' models: running an
// application's handling function, checking the database interface's status
// after a statement, and composing a failure message.
//
// The model never does two steps in one call. A request such as SELECT only
// queues model events (TM_GET_SEL_CURSOR, TM_PREPARE_CONTINUE, TM_SEL_GEN,
// TM_SEL_BUILD_PERFORM, TM_SEL_CHECK ...), which the transaction manager then
// delivers one by one through the whole chain, so that a hook function or an
// engine model can take over any of them. Events are pushed in the reverse of
// the order in which they run.
//
// A step that sends a statement proposes its result as TM_STATUS and answers
// TM_CHECK (or TM_CHECK_ONE_ROW), so that the following TM_TEST_ERROR (or
// TM_TEST_ONE_ROW) reads the database interface's status variables and
// records the failure.
//
// The model's state is process-wide: the cursor names (loaded from the
// transaction at every call and written back at every return), the
// save-pending and discarded flags, the statement last declared on the save
// cursor and the cursor-name counter.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbi/status.h"
#include "dm_dbi.h"
#include "dm_gen.h"
#include "dm_sql.h"
#include "foundation/errmsg.h"
#include "props/objid.h"
#include "sm_msg.h"
#include "sm_msgbox.h"
#include "sm_prop.h"
#include "sm_tmmodel.h"
#include "tm/tm.h"
#include "zel/calcvalue.h"
#include "zel/zelcall.h"

namespace {

// Property ids of the table-view properties the model reads.
constexpr int kPrCountResult = 1245;
constexpr int kPrCountSelect = 1246;
constexpr int kPrCountThreshold = 1247;
constexpr int kPrCountWarning = 1248;
constexpr int kPrFetchDirections = 1244;
constexpr int kPrSelectHandling = 1210;
constexpr int kPrInsertHandling = 1211;
constexpr int kPrUpdateHandling = 1212;
constexpr int kPrDeleteHandling = 1213;

// Handling values: call the function, or skip the request.
constexpr int kHandlingInvoke = 2;
// With this value sm_tm_handling answers TM_OK, so the caller returns before queueing any of its
// own steps.
constexpr int kHandlingNothing = 3;

// The longest cursor name the model keeps is one less than this.
constexpr size_t kCursorNameSize = 32;
// Numbers run from 0 to 32766, so "dm_common_" plus the number takes at most 15 characters and
// stays within kCursorNameSize.
constexpr int kCursorNumbers = 32767;
const char kDefaultCursor[] = "default_cursor";

// Working state shared by all steps. The two cursor names are copies that dm_common_model reloads
// before dispatch and stores afterwards. The other members have no copy in the transaction, so
// they last from event to event until changed here or reset by tm_common_model_reset.
struct CommonState {
    std::string sel_cursor;
    std::string save_cursor;
    // Set by TM_PRE_SAVE or TM_PRE_CLOSE and cleared by the matching post event. While it is set,
    // obtaining a save cursor also queues TM_SAVE_BEGIN.
    bool save_pending = false;
    // Tells post_save2 that the before images have to be made anew. A commit or TM_DISCARD sets
    // it, and the next TM_PRE_SAVE or TM_PRE_CLOSE clears it.
    bool discarded = false;
    // The statement last declared on the save cursor: while `declared` is
    // set a DECLARE of the same kind for the same view is skipped.
    bool declared = false;
    int declared_kind = 0;
    std::string declared_view;
    // Starts as true, so the default cursor is not handed out until give_up_cursor has been asked
    // to give up that very name.
    bool default_taken = true;
    int counter = 0;
};
CommonState g;

// Yields 0 for a missing view or a view without a screen object; handling_of in sm_tm_handling
// relies on that to report no handling.
ObjectId view_object_id(TmTableView* view) {
    return view == nullptr || view->object == nullptr ? 0 : pr_id_of(0, OBJ_KIND_TABLE_VIEW, view->object);
}

// A view without a server view of its own stands in as its own server view, so null comes back
// only when there is no current view.
TmTableView* server_view() {
    TmTableView* view = tm_current_tv();
    if (view == nullptr) return nullptr;
    return view->server_view != nullptr ? view->server_view : view;
}

// True only for the table view whose name is also the server view's name. SELECT and fetch
// requests do their work for that view alone; an unnamed view does not count as a head.
bool is_server_view_head() {
    const std::string name = tm_get_text(TM_TV_NAME);
    return !name.empty() && name == tm_get_text(TM_SV_NAME);
}

// ---- Formatting a message text with checked conversions -------------------------------------

// One argument of a message format.
struct FormatArg {
    bool is_text;
    std::string text;
    long number;
};

// Formats a message text (which comes from the message file, so from data)
// with the arguments: each conversion must be %s, %d or %i (with flags and a
// width) and take the next argument of its kind; "%%" is a percent sign and
// the runtime's "%N" and its relatives are kept for the display. False for a
// text whose conversions do not fit the arguments.
bool format_checked(const std::string& format, const std::vector<FormatArg>& args, std::string* out) {
    out->clear();
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            out->push_back(c);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out->push_back('%');
            ++i;
            continue;
        }
        // The conversion is rebuilt in its own string, so snprintf sees just the flags and width
        // accepted here and a letter chosen below. Width digits stop once the directive has six
        // characters, the percent sign included.
        size_t j = i + 1;
        std::string directive = "%";
        while (j < format.size() && std::strchr("-+ 0#", format[j]) != nullptr) directive.push_back(format[j++]);
        while (j < format.size() && directive.size() < 6 && format[j] >= '0' && format[j] <= '9') directive.push_back(format[j++]);
        if (j >= format.size()) return false;
        const char conversion = format[j];
        // Upper-case letters are copied through without taking an argument, but only directly
        // after the percent sign. With a flag or width in between, the text falls to the checks
        // below and is refused.
        if (conversion >= 'A' && conversion <= 'Z' && directive.size() == 1) {
            // A display directive of the runtime ("%N" a line break ...).
            out->append(format, i, 2);
            ++i;
            continue;
        }
        // More conversions than arguments must fail here, since reading on would run past the end
        // of args.
        if (next >= args.size()) return false;
        const FormatArg& arg = args[next++];
        // Each formatted argument is cut to 299 characters by this buffer, however long the text
        // or the width.
        char piece[300];
        if (conversion == 's' && arg.is_text) {
            directive.push_back('s');
            std::snprintf(piece, sizeof piece, directive.c_str(), arg.text.c_str());
        } else if ((conversion == 'd' || conversion == 'i') && !arg.is_text) {
            // The number is a long, so the original letter is replaced: "%0d" with the value 5
            // becomes "%0ld" and yields "5".
            directive += "ld";
            std::snprintf(piece, sizeof piece, directive.c_str(), arg.number);
        } else {
            return false;
        }
        out->append(piece);
        i = j;
    }
    return true;
}

// ---- Cursor names ---------------------------------------------------------------------------

std::string new_cursor_name() {
    if (!g.default_taken) {
        g.default_taken = true;
        return kDefaultCursor;
    }
    for (int tries = 0; tries < kCursorNumbers; ++tries) {
        // The search starts at the counter and wraps round. With the counter at 32766 and that
        // name free, the result is dm_common_32766 and the counter goes back to 0.
        const int number = (g.counter + tries) % kCursorNumbers;
        const std::string name = "dm_common_" + std::to_string(number);
        if (dm_is_cursor(name.c_str()) == 0) {
            g.counter = (number + 1) % kCursorNumbers;
            return name;
        }
    }
    return "";
}

// Gives up a cursor and clears its name: TM_CHECK after the close statement
// was sent, else 0.
int give_up_cursor(std::string* name) {
    // The copy is needed because the caller's name is cleared first. The model thus forgets the
    // cursor even when the close statement fails, and later steps that test for an empty name
    // become no-ops.
    const std::string cursor = *name;
    name->clear();
    if (cursor.empty()) return TM_OK;
    // Makes the default name available again even if no such cursor is open, so the next
    // new_cursor_name returns it first.
    if (cursor == kDefaultCursor) g.default_taken = false;
    if (dm_is_cursor(cursor.c_str()) == 0) return TM_OK;
    const int result = sm_tm_dbms(("with cursor " + cursor + " close cursor").c_str());
    sm_tm_iset(TM_PROPOSE_STATUS, result);
    return TM_CHECK;
}

// Makes sure a usable select cursor name is held. While SQL is being listed, a placeholder name
// goes into the listing and no real name is drawn.
int get_sel_cursor() {
    if (dm_tm_listing_sql() != 0) {
        g.sel_cursor = ":@tm_sel_cursor";
        return TM_OK;
    }
    int result = TM_OK;
    // An inconsistent cursor is closed and replaced in the same step. If it was default_cursor,
    // giving it up frees the name and the next line takes it again. The TM_CHECK from the close is
    // kept in result so that the close statement still gets checked.
    if (!g.sel_cursor.empty() && dm_cursor_consistent(g.sel_cursor.c_str()) == 0) result = give_up_cursor(&g.sel_cursor);
    if (g.sel_cursor.empty()) g.sel_cursor = new_cursor_name();
    if (g.sel_cursor.empty()) {
        sm_tm_msg_emsg("tmcommon: get_sel_cursor", DM_MANY_CURSORS);
        return TM_FAILURE;
    }
    return result;
}

// Unlike the select cursor, a save cursor already held is kept without a consistency test, because
// the statement declared on it may be reused by later occurrences.
int get_save_cursor() {
    if (dm_tm_listing_sql() != 0) {
        g.save_cursor = ":@tm_save_cursor";
    } else if (g.save_cursor.empty()) {
        g.save_cursor = new_cursor_name();
        if (g.save_cursor.empty()) {
            sm_tm_msg_emsg("tmcommon: get_save_cursor", DM_MANY_CURSORS);
            return TM_FAILURE;
        }
    }
    // Queued here, so it runs after the cursor is obtained and ahead of the DECLARE and EXEC
    // already waiting. Outside a save, as in a plain validation lookup, the flag is off and no
    // begin is queued. This model itself just answers TM_OK to that event.
    if (g.save_pending) sm_tm_push_model_event(TM_SAVE_BEGIN);
    return TM_OK;
}

// The record of the declared statement must go together with the cursor. Otherwise nsel_declare
// could skip the DECLARE on a newly obtained cursor that has no statement yet.
int give_up_save_cursor() {
    g.declared = false;
    g.declared_kind = 0;
    g.declared_view.clear();
    return give_up_cursor(&g.save_cursor);
}

// ---- SELECT ---------------------------------------------------------------------------------

int select_request(int event) {
    // The counts are cleared before the head test, so table views that are not the head of their
    // server view start from zero as well.
    tm_set_int(TM_OCC_COUNT, 0);
    tm_set_int(TM_SV_SEL_COUNT, 0);
    if (!is_server_view_head()) return TM_OK;
    const int handled = sm_tm_handling(DM_SEL_FUNC_NAME);
    if (handled != TM_PROCEED) return handled;
    // Pushed first and so run last, after TM_SEL_CHECK: for this continuation value the cursor is
    // given up once the rows have been fetched.
    if (sm_tm_inquire(TM_CONTINUATION) == 4) sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR);
    sm_tm_push_model_event(TM_SEL_CHECK);
    sm_tm_push_model_event(TM_SEL_BUILD_PERFORM);
    sm_tm_push_model_event(TM_SEL_GEN);
    // Adds a counting pass ahead of the real one. The steps then run as get cursor, prepare, set
    // flag, generate, perform, count check, clear flag, generate, perform, check. When the count
    // check gives up the cursor, the remaining SELECT steps find an empty name and do nothing.
    if (sm_prop_get_int(view_object_id(server_view()), kPrCountSelect) == 1) {
        sm_tm_push_model_event(TM_CLEAR_SEL_COUNT_FLAG);
        sm_tm_push_model_event(TM_SEL_COUNT_CHECK);
        sm_tm_push_model_event(TM_SEL_BUILD_PERFORM);
        sm_tm_push_model_event(TM_SEL_GEN);
        sm_tm_push_model_event(TM_SET_SEL_COUNT_FLAG);
    }
    sm_tm_push_model_event(TM_PREPARE_CONTINUE);
    sm_tm_push_model_event(TM_GET_SEL_CURSOR);
    tm_set_int(TM_SV_SEL_REQUEST, event);
    return TM_OK;
}

// Generates the SELECT, which select_build_perform then builds and runs. An empty cursor name
// means that an earlier step gave the cursor up, so there is nothing to generate.
int select_gen() {
    static const char* kCaller = "tmcommon: select_gen";
    if (g.sel_cursor.empty()) return TM_OK;
    int result = dm_gen_sql_info(DM_GEN_SELECT, g.sel_cursor.c_str());
    // In the counting pass the same statement is reshaped: the sort order is removed and the
    // select list becomes count(*), with its target named after the server view. For a view called
    // orders the target is "orders->count_result".
    if (result == 0 && tm_get_int(TM_SV_SEL_COUNT) != 0) {
        result = dm_gen_change_select_order_by("", "", DM_GEN_UNSORTED, DM_GEN_REPLACE_ALL);
        if (result == 0) {
            const std::string target = tm_get_text(TM_SV_NAME) + "->count_result";
            result = dm_gen_change_select_list("", "count(*)", target.c_str(), DM_GEN_REPLACE_ALL);
        }
    }
    if (result == 0) return TM_OK;
    sm_tm_msg_count_error(kCaller, DM_TM_CANNOT_GEN_SQL, result);
    // Clearing the cursor turns the build, perform and check steps still queued into no-ops.
    sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR);
    return TM_FAILURE;
}

int select_build_perform() {
    if (g.sel_cursor.empty()) return TM_OK;
    int result = dm_exec_sql(DM_GEN_BUILD_SELECT, g.sel_cursor.c_str());
    if (result == 0) result = dm_exec_sql(DM_GEN_PERFORM_SELECT, g.sel_cursor.c_str());
    // Released whether or not the statement ran. The counting pass and the real pass each generate
    // their own information, so nothing may be carried from one to the other.
    dm_free_sql_info(DM_GEN_SELECT);
    if (result == 0) return TM_CHECK;
    sm_tm_msg_count_error("tmcommon: select_build_perform", DM_TM_CANNOT_EXEC_SQL, result);
    return TM_FAILURE;
}

// Runs after every SELECT or continued fetch and stores the number of rows received in
// TM_OCC_COUNT. A failed status or an exhausted result set leads to giving up the cursor.
int select_check() {
    if (tm_get_int(TM_STATUS) != 0) {
        sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR);
        return TM_OK;
    }
    if (g.sel_cursor.empty()) return TM_OK;
    const int rows = static_cast<int>(dbi_status_get_int(DBI_ST_ROWCOUNT, 1));
    tm_set_int(TM_OCC_COUNT, rows);
    // With no rows the cursor is kept if the validity call returns 0, the same case in which
    // prepare_continue asks for a file store, since scrolling back may still be wanted.
    if (rows == 0 && sm_tm_continuation_validity(0) != 0) {
        sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR);
        return TM_CHECK;
    }
    return TM_OK;
}

// Decides after the counting pass whether the real SELECT goes ahead. To stop it, the function
// queues the release of the cursor, on whose name the later steps depend.
int select_count_check() {
    const ObjectId sv = view_object_id(server_view());
    const char* text = sm_prop_get_str(sv, kPrCountResult);
    const long count = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
    // The count must be above the threshold: with a threshold of 100, a count of 100 asks nothing
    // and 101 brings up the question.
    if (sm_prop_get_int(sv, kPrCountWarning) == 1 && sm_prop_get_int(sv, kPrCountThreshold) < count) {
        std::string message;
        if (!format_checked(tm_msg_text(DM_THRESHOLD_EXCEEDED_MSG), {{false, "", count}}, &message))
            message = std::to_string(count);
        const std::string title = tm_msg_text(DM_THRESHOLD_EXCEEDED_TITLE);
        const int answer = sm_message_box(message.c_str(), title.c_str(), SM_MB_YESNO | SM_MB_DEFBUTTON2,
                                          "SM_MB_ICONWARNING");
        // Only an explicit No stops the SELECT; any other answer lets it continue. The second
        // button is the default one.
        if (answer == SM_IDNO) sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR);
    }
    // With nothing to fetch, the real SELECT is skipped. If the release was already queued above,
    // the second one finds an empty name and returns TM_OK.
    if (count == 0) sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR);
    return TM_OK;
}

// Declares the cursor if needed and sets its store option before any SELECT runs on it. While
// listing, both statements are sent regardless of whether the cursor exists, so that they appear
// in the listing.
int prepare_continue() {
    if (g.sel_cursor.empty()) return TM_OK;
    int result = 0;
    if (dm_is_cursor(g.sel_cursor.c_str()) == 0 || dm_tm_listing_sql() != 0)
        result = sm_tm_dbms(("declare cursor " + g.sel_cursor).c_str());
    if (result == 0 && (dm_is_cursor(g.sel_cursor.c_str()) != 0 || dm_tm_listing_sql() != 0)) {
        // A zero result selects "store file", which is also what continue_fetch demands for its
        // directional fetches. Otherwise the statement ends after the word store.
        const char* word = sm_tm_continuation_validity(0) == 0 ? "file" : "";
        result = sm_tm_dbms(("with cursor " + g.sel_cursor + " store " + word).c_str());
    }
    if (result != 0) {
        // The status is proposed only on failure, and the cursor is dropped so that the queued
        // SELECT steps are skipped.
        sm_tm_iset(TM_PROPOSE_STATUS, result);
        sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR);
    }
    return TM_CHECK;
}

// Sends two statements: one that says where rows go and how many, and one that fetches them. For
// TM_CONTINUE_DOWN on default_cursor with occurrence 3 and most 10 they are "with cursor
// default_cursor occur 3 max 10" and "with cursor default_cursor continue_down".
int continue_fetch(int event, int most) {
    if (g.sel_cursor.empty()) return TM_OK;
    const char* suffix = event == TM_CONTINUE_BOTTOM ? "_bottom"
                         : event == TM_CONTINUE_DOWN ? "_down"
                         : event == TM_CONTINUE_TOP  ? "_top"
                         : event == TM_CONTINUE_UP   ? "_up"
                                                     : "";
    // A directional fetch needs a valid continuation setting. The plain TM_FETCH and TM_CONTINUE
    // have no suffix and skip this test.
    if (*suffix != '\0' && sm_tm_continuation_validity(1) != 0) return TM_FAILURE;
    int start = tm_get_int(TM_OCC);
    // An occurrence of 0 would be no valid start for the rows, so they go in from the first one.
    if (start == 0) start = 1;
    std::string occur = "with cursor " + g.sel_cursor + " occur " + std::to_string(start);
    if (most != 0) occur += " max " + std::to_string(most);
    int result = sm_tm_dbms(occur.c_str());
    if (result == 0) result = sm_tm_dbms(("with cursor " + g.sel_cursor + " continue" + suffix).c_str());
    // Queued even when a statement failed: select_check then finds a non-zero TM_STATUS and gives
    // up the cursor.
    sm_tm_push_model_event(TM_SEL_CHECK);
    sm_tm_iset(TM_PROPOSE_STATUS, result);
    return TM_CHECK;
}

int fetch_request(int event) {
    // On entry TM_OCC_COUNT holds the most rows wanted, with 0 for no limit. It has to be read
    // before it is cleared, because select_check later stores the number of rows received in the
    // same place.
    const int most = tm_get_int(TM_OCC_COUNT);
    tm_set_int(TM_OCC_COUNT, 0);
    if (!is_server_view_head()) return TM_OK;
    const int handled = sm_tm_handling(DM_CONTINUE_FUNC_NAME);
    if (handled != TM_PROCEED) return handled;
    return continue_fetch(event, most);
}

// ---- SAVE -----------------------------------------------------------------------------------

// DELETE, UPDATE or INSERT of one occurrence: when the occurrence's state
// calls for it, queue the statement's DECLARE and EXEC, and ahead of them the
// save cursor when none is held yet.
int write_request(int event) {
    const int state = sm_bi_compare();
    // Decides how a changed key is written. When primary key updates are on, BI_KEY_CHANGE leads
    // to one UPDATE. When they are off, the same state is wanted by both TM_DELETE and TM_INSERT,
    // and TM_UPDATE ignores it.
    const bool pkey = sm_tm_update_pkey() == 1;
    bool wanted = false;
    int request = 0, exec = 0, declare = 0;
    switch (event) {
        case TM_DELETE:
            wanted = state == BI_DELETED || state == BI_KEY_EMPTY || (!pkey && state == BI_KEY_CHANGE);
            request = DM_DEL_FUNC_NAME, exec = TM_DELETE_EXEC, declare = TM_DELETE_DECLARE;
            break;
        case TM_UPDATE:
            wanted = state == BI_CHANGED || (pkey && state == BI_KEY_CHANGE);
            request = DM_UPD_FUNC_NAME, exec = TM_UPDATE_EXEC, declare = TM_UPDATE_DECLARE;
            break;
        default:
            wanted = state == BI_NEW || (!pkey && state == BI_KEY_CHANGE);
            request = DM_INS_FUNC_NAME, exec = TM_INSERT_EXEC, declare = TM_INSERT_DECLARE;
            break;
    }
    if (!wanted) return TM_OK;
    const int handled = sm_tm_handling(request);
    if (handled != TM_PROCEED) return handled;
    sm_tm_push_model_event(exec);
    // Reaching this with the flag off means that the last DECLARE failed, was not done by
    // nsel_declare, or belongs to an earlier save. Its record is wiped so that the next DECLARE is
    // not skipped.
    if (!g.declared) {
        g.declared_kind = 0;
        g.declared_view.clear();
    }
    // Stays off until nsel_declare runs. If a hook function or engine model handles the DECLARE
    // instead, the next write finds the flag off and distrusts the old record.
    g.declared = false;
    sm_tm_push_model_event(declare);
    // Pushed last, so the name exists before the DECLARE and EXEC need it.
    if (g.save_cursor.empty()) sm_tm_push_model_event(TM_GET_SAVE_CURSOR);
    return TM_OK;
}

// Declares the statement on the save cursor unless the same one is already there. Writing five
// changed occurrences of one view in a row thus costs one DECLARE and five EXECs.
int nsel_declare(int request) {
    static const char* kCaller = "tmcommon: nsel_declare";
    const std::string view = tm_get_text(TM_TV_NAME);
    if (view.empty() || g.save_cursor.empty()) {
        sm_tm_msg_error(kCaller, DM_TM_MODEL_INTERNAL);
        return TM_FAILURE;
    }
    g.declared = true;
    // The two forms of DELETE count as the same kind, so a change between a negative and a
    // positive occurrence does not force a new DECLARE.
    const auto kind_of = [](int r) { return r == DM_GEN_DECLARE_DELETE_NBR ? DM_GEN_DECLARE_DELETE_OCC : r; };
    if (view == g.declared_view && kind_of(request) == kind_of(g.declared_kind)) return TM_OK;
    g.declared_kind = request;
    g.declared_view = view;
    if (dm_exec_sql(request, g.save_cursor.c_str()) == 0) return TM_CHECK;
    // Makes the next write_request clear the kind and view recorded just above, so a failed
    // DECLARE is tried again.
    g.declared = false;
    return TM_FAILURE;
}

int nsel_exec(int request) {
    static const char* kCaller = "tmcommon: nsel_exec";
    // A failed DECLARE leaves a non-zero status. Its failure is already recorded, so the EXEC is
    // skipped without a second one.
    if (tm_get_int(TM_STATUS) != 0) return TM_OK;
    if (g.save_cursor.empty()) {
        sm_tm_msg_error(kCaller, DM_TM_MODEL_INTERNAL);
        return TM_FAILURE;
    }
    const int result = dm_exec_sql(request, g.save_cursor.c_str());
    // Asks for the stricter check: the statement has to affect exactly one row, since it writes a
    // single occurrence.
    if (result == 0) return TM_CHECK_ONE_ROW;
    sm_tm_msg_count_error(kCaller, DM_TM_CANNOT_EXEC_SQL, result);
    sm_tm_command_errset(kCaller, DM_TM_ERR_GENERAL);
    return TM_FAILURE;
}

// Ends the save. A held save cursor means there may be work to finish, and TM_STATUS picks commit
// or rollback. Without one, only a discard leaves something to do, namely the before images.
int post_save1() {
    if (!g.save_cursor.empty()) {
        sm_tm_push_model_event(tm_get_int(TM_STATUS) == 0 ? TM_SAVE_COMMIT : TM_SAVE_ROLLBACK);
    } else if (g.discarded) {
        sm_tm_push_model_event(TM_POST_SAVE2);
    }
    return TM_OK;
}

int save_commit() {
    // A save naming a table view commits nothing, but its rows are saved
    // all the same: their before images are made anew like after a commit.
    if (tm_get_int(TM_FULL) == 0) {
        sm_tm_push_model_event(TM_POST_SAVE2);
        g.discarded = true;
        return TM_OK;
    }
    // While listing, no commit is sent and the step goes on as if it had succeeded.
    const int result = dm_tm_listing_sql() != 0 ? 0 : dm_dbms("commit");
    sm_tm_iset(TM_PROPOSE_STATUS, result);
    if (result != 0) {
        // A failed commit is followed by a rollback, and neither the discarded flag nor the before
        // images are touched on this path.
        sm_tm_push_model_event(TM_SAVE_ROLLBACK);
        return TM_FAILURE;
    }
    sm_tm_push_model_event(TM_SAVE_SET_MODE);
    sm_tm_push_model_event(TM_POST_SAVE2);
    // Has to be set before TM_POST_SAVE2 is delivered, or post_save2 would return without remaking
    // the before images. After a commit the queue runs as give up cursor, remake images, set mode.
    g.discarded = true;
    sm_tm_push_model_event(TM_GIVE_UP_SAVE_CURSOR);
    return TM_CHECK;
}

// Runs the rollback at once, then gives up the save cursor and sets the mode. No TM_POST_SAVE2 is
// queued, so the before images from before the save stay in place.
int save_rollback() {
    sm_tm_push_model_event(TM_SAVE_SET_MODE);
    const int result = dm_tm_listing_sql() != 0 ? 0 : dm_dbms("rollback");
    sm_tm_iset(TM_PROPOSE_STATUS, result);
    sm_tm_push_model_event(TM_GIVE_UP_SAVE_CURSOR);
    return TM_CHECK;
}

int post_save2() {
    static const char* kCaller = "tmcommon: post_save2";
    if (!g.discarded) return TM_OK;
    const int mode = sm_tm_inquire(TM_CURRENT_MODE);
    // Stands as the error for any mode other than new or update, because neither branch below then
    // replaces it.
    int result = DM_TM_BAD_MODE;
    if (mode == TM_NEW_MODE) result = sm_bi_initialize();
    else if (mode == TM_UPDATE_MODE) result = sm_bi_reinitialize();
    if (result == 0) return TM_OK;
    sm_tm_msg_count_error(kCaller, DM_TM_INTERNAL, result);
    return TM_FAILURE;
}

// ---- Validation lookups ---------------------------------------------------------------------

int val_gen() {
    static const char* kCaller = "tmcommon: val_gen";
    if (g.save_cursor.empty()) {
        sm_tm_msg_error(kCaller, DM_TM_MODEL_INTERNAL);
        return TM_FAILURE;
    }
    const int result = dm_gen_sql_info(DM_GEN_VALIDATE, g.save_cursor.c_str());
    if (result == 0) return TM_OK;
    sm_tm_iset(TM_PROPOSE_STATUS, result);
    sm_tm_msg_count_error(kCaller, DM_TM_CANNOT_GEN_SQL, result);
    // With the name cleared, val_build_perform returns at once and val_check does not free the
    // statement information.
    sm_tm_push_model_event(TM_GIVE_UP_SAVE_CURSOR);
    return TM_FAILURE;
}

int val_build_perform() {
    if (g.save_cursor.empty()) return TM_OK;
    int result = dm_exec_sql(DM_GEN_BUILD_VALIDATE, g.save_cursor.c_str());
    if (result == 0) result = dm_exec_sql(DM_GEN_PERFORM_VALIDATE, g.save_cursor.c_str());
    // The lookup passes if it finds exactly one row; none or several make the following
    // TM_TEST_ONE_ROW fail.
    if (result == 0) return TM_CHECK_ONE_ROW;
    sm_tm_msg_count_error("tmcommon: val_build_perform", DM_TM_CANNOT_EXEC_SQL, result);
    return TM_FAILURE;
}

int val_check() {
    if (tm_get_int(TM_STATUS) == 0) dm_val_relative();
    if (!g.save_cursor.empty()) dm_free_sql_info(DM_GEN_VALIDATE);
    return TM_OK;
}

// ---- The discard query ----------------------------------------------------------------------

int discard_query() {
    const std::string text = tm_msg_text(tm_get_int(TM_FULL) != 0 ? DM_TM_DISCARD_ALL : DM_TM_DISCARD_LATEST);
    const int answer =
        sm_message_box(text.c_str(), " ", SM_MB_OKCANCEL | SM_MB_ICONQUESTION | SM_MB_DEFBUTTON2, "");
    switch (answer) {
        case SM_IDOK:
        case SM_IDYES: tm_set_int(TM_QUERY_ACTION, TM_DISCARD_ACTION); return TM_OK;
        case SM_IDCANCEL: tm_set_int(TM_QUERY_ACTION, TM_EXIT_ACTION); return TM_OK;
        case SM_IDNO: tm_set_int(TM_QUERY_ACTION, TM_SAVE_ACTION); return TM_OK;
        default:
            sm_tm_msg_error("tmcommon: discard_query", DM_TM_MODEL_INTERNAL);
            return TM_FAILURE;
    }
}

// ---- Dispatch -------------------------------------------------------------------------------

int dispatch(int event) {
    switch (event) {
        case TM_SELECT:
        case TM_VIEW: return select_request(event);
        case TM_PRE_SAVE:
        case TM_PRE_CLOSE:
            // Starts a save with clean flags: a discard or declared statement left from an earlier
            // one must not influence it.
            g.save_pending = true;
            g.discarded = false;
            g.declared = false;
            return TM_OK;
        case TM_POST_SAVE:
        case TM_POST_CLOSE:
            if (g.save_pending) {
                // Cleared before TM_POST_SAVE1 runs, so a save cursor obtained from then on no
                // longer queues TM_SAVE_BEGIN.
                g.save_pending = false;
                sm_tm_push_model_event(TM_POST_SAVE1);
            } else if (g.discarded) {
                sm_tm_push_model_event(TM_POST_SAVE2);
            }
            return TM_OK;
        case TM_QUERY: return discard_query();
        case TM_DISCARD: g.discarded = true; return TM_OK;
        case TM_FETCH:
        case TM_CONTINUE:
        case TM_CONTINUE_BOTTOM:
        case TM_CONTINUE_DOWN:
        case TM_CONTINUE_TOP:
        case TM_CONTINUE_UP: return fetch_request(event);
        case TM_SAVE_ENDING: {
            const int handled = sm_tm_handling(DM_SAVE_FUNC_NAME);
            // This request has no steps of its own after the function, so TM_PROCEED, which is
            // returned while listing, becomes plain success.
            return handled == TM_PROCEED ? TM_OK : handled;
        }
        case TM_DELETE:
        case TM_UPDATE:
        case TM_INSERT: return write_request(event);
        case TM_FINISH:
            sm_tm_push_model_event(TM_GIVE_UP_SAVE_CURSOR);
            sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR);
            return TM_OK;
        case TM_VAL_LINK:
            // Pushed in reverse: the lookup gets the cursor, generates, performs, checks and
            // finally gives the cursor up.
            sm_tm_push_model_event(TM_GIVE_UP_SAVE_CURSOR);
            sm_tm_push_model_event(TM_VAL_CHECK);
            sm_tm_push_model_event(TM_VAL_BUILD_PERFORM);
            sm_tm_push_model_event(TM_VAL_GEN);
            sm_tm_push_model_event(TM_GET_SAVE_CURSOR);
            return TM_OK;
        case TM_RELEASE: sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR); return TM_OK;
        case TM_TEST_ERROR:
        case TM_TEST_ONE_ROW:
        case TM_TEST_SOME_ROWS: return sm_tm_dbi_checker(event);
        case TM_NOTE_FAILURE:
        case TM_NOTE_UNSUPPORTED: return sm_tm_failure_message(event, "", "");
        case TM_GET_SEL_CURSOR: return get_sel_cursor();
        case TM_GIVE_UP_SEL_CURSOR: return give_up_cursor(&g.sel_cursor);
        case TM_GET_SAVE_CURSOR: return get_save_cursor();
        case TM_GIVE_UP_SAVE_CURSOR: return give_up_save_cursor();
        case TM_DELETE_DECLARE:
            // A negative occurrence number selects the NBR form of DELETE. TM_DELETE_EXEC makes
            // the same test, and the two must agree for the executed statement to match the
            // declared one.
            return nsel_declare(tm_get_int(TM_OCC) < 0 ? DM_GEN_DECLARE_DELETE_NBR : DM_GEN_DECLARE_DELETE_OCC);
        case TM_INSERT_DECLARE: return nsel_declare(DM_GEN_DECLARE_INSERT);
        case TM_UPDATE_DECLARE: return nsel_declare(DM_GEN_DECLARE_UPDATE);
        case TM_DELETE_EXEC:
            return nsel_exec(tm_get_int(TM_OCC) < 0 ? DM_GEN_EXEC_DELETE_NBR : DM_GEN_EXEC_DELETE_OCC);
        case TM_INSERT_EXEC: return nsel_exec(DM_GEN_EXEC_INSERT);
        case TM_UPDATE_EXEC: return nsel_exec(DM_GEN_EXEC_UPDATE);
        case TM_SEL_GEN: return select_gen();
        case TM_SEL_BUILD_PERFORM: return select_build_perform();
        case TM_SEL_CHECK: return select_check();
        case TM_SEL_COUNT_CHECK: return select_count_check();
        case TM_SET_SEL_COUNT_FLAG: tm_set_int(TM_SV_SEL_COUNT, 1); return TM_OK;
        case TM_CLEAR_SEL_COUNT_FLAG: tm_set_int(TM_SV_SEL_COUNT, 0); return TM_OK;
        case TM_PREPARE_CONTINUE: return prepare_continue();
        case TM_VAL_GEN: return val_gen();
        case TM_VAL_BUILD_PERFORM: return val_build_perform();
        case TM_VAL_CHECK: return val_check();
        case TM_POST_SAVE1: return post_save1();
        case TM_POST_SAVE2: return post_save2();
        case TM_SAVE_COMMIT: return save_commit();
        case TM_SAVE_ROLLBACK: return save_rollback();
        case TM_CHANGE:
        case TM_REFRESH:
        case TM_FORCE_CLOSE:
        // Named one by one so that they are refused whatever their numbers, before the range test
        // in the default branch could accept them.
        case TM_SAVE_CHECK: return TM_UNSUPPORTED;
        default:
            // Requests within the range that need nothing from this model succeed quietly; an
            // unknown event outside it is reported as unsupported.
            if ((event >= 1 && event <= TM_MAX_REQUEST) || event == TM_SAVE_BEGIN || event == TM_SAVE_SET_MODE)
                return TM_OK;
            return TM_UNSUPPORTED;
    }
}

}  // namespace

// Entry point for one event. The names are loaded afresh because a hook function or another model
// may have changed them in the transaction since the last call.
extern "C" int dm_common_model(int event) {
    g.sel_cursor = tm_get_text(TM_SV_SELECT_CURSOR);
    g.save_cursor = tm_get_text(TM_SAVE_CURSOR);
    // An overlong name ends the call before dispatch, and the names in the transaction are left as
    // they were.
    if (g.sel_cursor.size() >= kCursorNameSize || g.save_cursor.size() >= kCursorNameSize) {
        sm_tm_msg_error("tmcommon: dm_common_model", DM_TM_MODEL_INTERNAL);
        return TM_FAILURE;
    }
    // The save cursor may have been given up between two calls, and a statement recorded for it is
    // then no longer valid.
    if (g.save_cursor.empty()) {
        g.declared = false;
        g.declared_kind = 0;
    }
    const int result = dispatch(event);
    // Written back even when the step failed, since failing steps also obtain or clear cursors.
    tm_set_text(TM_SV_SELECT_CURSOR, g.sel_cursor.c_str());
    tm_set_text(TM_SAVE_CURSOR, g.save_cursor.c_str());
    return result;
}

// Puts back all process-wide state, including the name counter and the mark that the default
// cursor is taken.
void tm_common_model_reset() { g = CommonState{}; }

// ---- Handling functions ---------------------------------------------------------------------

extern "C" int sm_tm_handling(int request) {
    static const char* kCaller = "tmsubs: sm_tm_handling";
    if (dm_tm_listing_sql() != 0) return TM_PROCEED;
    const ObjectId view = view_object_id(tm_current_tv());
    const auto handling_of = [view](int property) {
        if (view == 0) return 0;
        return sm_prop_get_int(view, property);
    };
    int handling = 0;
    switch (request) {
        case DM_SEL_FUNC_NAME:
        case DM_CONTINUE_FUNC_NAME: handling = handling_of(kPrSelectHandling); break;
        case DM_INS_FUNC_NAME: handling = handling_of(kPrInsertHandling); break;
        case DM_UPD_FUNC_NAME: handling = handling_of(kPrUpdateHandling); break;
        case DM_DEL_FUNC_NAME: handling = handling_of(kPrDeleteHandling); break;
        case DM_SAVE_FUNC_NAME: {
            // A save has no handling property of its own. The function is called if at least one
            // of insert, update and delete is set to invoke; otherwise the save needs nothing
            // further.
            const int kinds[] = {kPrInsertHandling, kPrUpdateHandling, kPrDeleteHandling};
            for (int property : kinds)
                if (handling_of(property) == kHandlingInvoke) handling = kHandlingInvoke;
            if (handling != kHandlingInvoke) return TM_OK;
            break;
        }
        default: break;
    }
    if (handling != kHandlingInvoke) return handling == kHandlingNothing ? TM_OK : TM_PROCEED;

    TmTableView* tv = tm_current_tv();
    // The request code also serves as the id of the property that holds the function's name.
    const char* stored = tv != nullptr ? tm_prop_get_tv(tv->object, request, 0) : nullptr;
    const std::string function = stored != nullptr ? stored : "";
    int failure = 0;
    long value = 0;
    if (function.empty()) {
        // The continue and save functions are optional, so a missing name counts as done. For
        // select, insert, update and delete, choosing to invoke without naming a function is an
        // error.
        if (request == DM_CONTINUE_FUNC_NAME || request == DM_SAVE_FUNC_NAME) return TM_OK;
        failure = DM_NO_NAME;
    } else {
        CalcValue result{};
        const int failed = zel_call_ctrl_value(function.c_str(), &result);
        const bool integer = result.type == CALC_INTEGER || result.type == CALC_LOGICAL;
        if (failed != 0) {
            // When the call itself fails, an integer result carries the more exact error code and
            // takes precedence over the return value.
            const int error = integer ? static_cast<int>(result.v.integer) : failed;
            if (error == SM_MALLOC) failure = SM_MALLOC;
            else if (error == TM_MSG_NO_FILE || error == TM_MSG_NO_FUNC) failure = TM_MSG_NO_FUNC;
            else failure = DM_TM_INTERNAL, value = error;
        } else if (!integer) {
            failure = DM_TM_CALL_TYPE2;
        } else if (result.v.integer != 0) {
            value = result.v.integer;
            sm_tm_iset(TM_PROPOSE_STATUS, static_cast<int>(value));
            failure = DM_TM_INVOKE_ERROR;
        }
        // Freed on success and failure alike, and only after the number has been copied into value
        // for the message.
        calc_value_free(&result);
        if (failure == 0) return TM_OK;
    }
    // The order must match the conversions in the fallback text below: function, reason, value,
    // request, table view.
    const std::vector<FormatArg> args = {
        {true, function, 0},
        {true, tm_msg_text(failure), 0},
        {false, "", value},
        {true, sm_tm_event_name(tm_get_int(TM_CURRENT_REQUEST)), 0},
        {true, tm_get_text(TM_TV_NAME), 0},
    };
    std::string text;
    const char* fallback = "Invoked function %s %s %0d for request %s, table view %s";
    const std::string format = tm_msg_text(DM_TM_INVOKED_MSG);
    // A message text that is missing or asks for other arguments is replaced by the built-in one,
    // which fits args, so the failure is still reported.
    if (format.empty() || !format_checked(format, args, &text)) format_checked(fallback, args, &text);
    if (text.size() > 255) text.resize(255);
    sm_tm_error(kCaller, text.c_str(), nullptr, TM_EMSG);
    return TM_FAILURE;
}

// ---- Status check ---------------------------------------------------------------------------

extern "C" int sm_tm_dbi_checker(int event) {
    static const char* kCaller = "tmsubs: sm_tm_dbi_checker";
    if (dm_tm_listing_sql() != 0) return TM_OK;
    const char* retcode = dbi_status_get_text(DBI_ST_RETCODE, 1);
    if (retcode == nullptr) {
        sm_tm_command_errset(kCaller, DM_TM_ERR_GENERAL);
        return TM_FAILURE;
    }
    // Eleven characters are enough for any 32-bit number with its sign, such as -2147483648.
    std::string code_text(retcode, std::min<size_t>(std::strlen(retcode), 11));
    long code = std::strtol(code_text.c_str(), nullptr, 10);
    // Reaching the end of the rows or of a procedure is a normal outcome, not an error. The row
    // count is still tested below if the event asks for it.
    if (code == DM_NO_MORE_ROWS || code == DM_END_OF_PROC) code = 0;
    if (code == 0) {
        if (event != TM_TEST_ONE_ROW && event != TM_TEST_SOME_ROWS) return TM_OK;
        const char* rows = dbi_status_get_text(DBI_ST_ROWCOUNT, 1);
        if (rows == nullptr) {
            sm_tm_command_errset(kCaller, DM_TM_ERR_GENERAL);
            return TM_FAILURE;
        }
        // A count of "0" fails both row tests, while "3" passes TM_TEST_SOME_ROWS and fails
        // TM_TEST_ONE_ROW.
        if (std::strcmp(rows, "0") == 0) {
            sm_tm_command_errset(kCaller, DM_TM_ERR_SOME_ROWS);
            return TM_FAILURE;
        }
        if (event == TM_TEST_ONE_ROW && std::strcmp(rows, "1") != 0) {
            sm_tm_command_errset(kCaller, DM_TM_ERR_ONE_ROW);
            return TM_FAILURE;
        }
        return TM_OK;
    }
    const char* message = dbi_status_get_text(DBI_ST_RETMSG, 1);
    const char* engine_code = dbi_status_get_text(DBI_ST_ENGERRCODE, 1);
    const char* engine_message = dbi_status_get_text(DBI_ST_ENGERRMSG, 1);
    if (message == nullptr || engine_code == nullptr || engine_message == nullptr) {
        sm_tm_command_errset(kCaller, DM_TM_ERR_GENERAL);
        return TM_FAILURE;
    }
    // Limits each part taken from the database before joining them, so one long message cannot
    // crowd out the codes.
    const auto cut = [](const char* text, size_t most) { return std::string(text, std::min(std::strlen(text), most)); };
    const std::string text = tm_msg_text(DM_TM_DBI_ERROR) + " @dmretcode=" + code_text + ", @dmretmsg=\"" +
                             cut(message, 255) + "\", @dmengerrcode=" + cut(engine_code, 11) + ", @dmengerrmsg=\"" +
                             cut(engine_message, 255) + "\"";
    // The statement's result is already the proposed status, so the text is
    // proposed here; the record then logs it once.
    if (tm_current() != nullptr) sm_tm_pset(TM_PROPOSE_MSG_TEXT, text.c_str());
    sm_tm_command_msgset(kCaller, DM_TM_ERR_DBI, TM_ERROR, text.c_str());
    return TM_FAILURE;
}

// ---- Failure message ------------------------------------------------------------------------

extern "C" int sm_tm_failure_message(int event, const char* location, const char* text) {
    // The failure travels as this proposed status; the function itself returns 0.
    sm_tm_iset(TM_PROPOSE_STATUS, -1);
    const int message = event == TM_NOTE_FAILURE ? DM_TM_HOOK_MODEL_ERROR : DM_TM_UNSUPPORTED;
    const int previous = tm_get_int(TM_PREVIOUS_HOOK_IN_USE);
    const char* label = previous == TM_MODEL_PREV_IN_USE  ? "transaction model"
                        : previous == TM_UHOOK_PREV_IN_USE ? "hook function"
                                                           : "common model";
    // A caller's own text goes into the proposed message, while the logged error still uses the
    // standard message number.
    const std::string message_text = text != nullptr && *text != '\0' ? std::string(text) : tm_msg_text(message);
    std::string proposal;
    if (location != nullptr && *location != '\0') {
        // The location is joined to the message with nothing in between, so any separator has to
        // be part of it. This model passes an empty location and so takes the other branch.
        proposal.assign(location, std::min<size_t>(std::strlen(location), 252));
        sm_tm_msg_error(location, message);
    } else {
        // Without a location, the text names who handled the previous event, for example "hook
        // function", the hook's name and the event, so the failure can be traced to its source.
        const std::string hook = tm_get_text(TM_PREVIOUS_HOOK);
        const std::string event_name = sm_tm_event_name(tm_get_int(TM_PREVIOUS_EVENT));
        const std::string caller =
            std::string("tmsubs: sm_tm_failure_message ") + label + " " + hook + " [" + event_name + "])  ";
        sm_tm_msg_error(caller.c_str(), message);
        proposal = std::string(label) + " " + hook + " event " + event_name + ": ";
    }
    proposal += message_text;
    if (proposal.size() > 254) proposal.resize(254);
    sm_tm_pset(TM_PROPOSE_MSG_TEXT, proposal.c_str());
    return 0;
}

// ---- Fetch directions -----------------------------------------------------------------------

int tm_fetch_directions(ScreenTableView* view) {
    ObjectId id = 0;
    if (view != nullptr) id = pr_id_of(0, OBJ_KIND_TABLE_VIEW, view);
    else id = PR_CURSCREEN;
    const int directions = sm_prop_get_int(id, kPrFetchDirections);
    return directions > 0 ? directions : 0;
}
