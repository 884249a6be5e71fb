// Details and their data sources; see rwdetail.h.
#include "report/rwdetail.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/rwbreak.h"
#include "report/rwerror.h"
#include "report/rwform.h"
#include "report/rwlinks.h"
#include "report/rwobject.h"
#include "report/rwoutput.h"
#include "report/rwrun.h"
#include "report/rwservice.h"
#include "sm_field.h"
#include "sm_rw.h"

namespace {

// The three operations a source answers. rw_detail_open sends kOpen, and kClose as well when the
// open finds no row; rw_detail_next sends kDetailNext after the current row's statements have run;
// rw_detail_close sends kClose. An open that answers an error is not followed by a close.
constexpr int kOpen = 1;
constexpr int kClose = 2;
constexpr int kDetailNext = 4;

constexpr int kSourceCursor = 16;
constexpr int kSourceReceive = 17;
constexpr int kSourceTm = 27;
constexpr int kSourceFunction = 31;

constexpr int RW_MSG_NO_ROWS = 58;
constexpr int RW_MSG_BAD_CURSOR = 73;
constexpr int RW_MSG_TM = 75;
constexpr int kTmNamesMax = 100;


// Number for the next declared cursor's name: raised by an open, lowered by a close, so a detail
// opened inside another gets a name of its own.
int g_cursors = 0;
// Names of the started transactions, innermost last. The depth also gives the next name's number,
// so pushes and pops must stay in step with START and FINISH.
std::vector<std::string> g_tm_names;
// The application's data hook: a control function's name, empty for none.
std::string g_data_hook;

void set_state(RwDetail* d, const std::string& text) {
    rw_free(d->state);
    d->state = rw_strndup(text.c_str(), -1);
}

void clear_state(RwDetail* d) {
    rw_free(d->state);
    d->state = nullptr;
}

const char* state_of(const RwDetail* d) { return d->state != nullptr ? d->state : ""; }

// Rows fetched through the database interface.
int dbi_rows() {
    char text[32] = "";
    if (sm_i_getfield(text, "@dmrowcount", 1) < 0) return SM_RW_INPUT_END;
    return std::atol(text) > 0 ? SM_RW_INPUT_CONTINUE : SM_RW_INPUT_END;
}

int tm_rows() { return rw_tm_has_rows() ? SM_RW_INPUT_CONTINUE : SM_RW_INPUT_END; }

// Runs the detail's SQL through a cursor declared for this detail, whose name is kept as the
// state. Declaring and executing are separate commands; the execute brings the first rows, and
// @dmrowcount then tells whether there were any.
int sql_cursor_source(RwDetail* d, int operation) {
    switch (operation) {
    case kOpen: {
        char name[16];
        // The mask keeps the number to four hexadecimal digits, so the name fits: count 10 gives
        // "_RWC_000a", nine characters and the terminator in a buffer of 16.
        std::snprintf(name, sizeof name, "_RWC_%04x", static_cast<unsigned>(g_cursors) & 0xffff);
        g_cursors += 1;
        set_state(d, name);
        const std::string declare = std::string("DECLARE ") + name + " CURSOR FOR " + d->text;
        const std::string execute = std::string("with cursor ") + name + " execute";
        if (rw_dbms_exec(declare.c_str()) != 0 || rw_dbms_exec(execute.c_str()) != 0) {
            rw_error_context(RW_SLOT_DETAIL, d->text);
            rw_error(rw_code(1, RW_CTX_DETAIL, RW_MSG_BAD_QUERY));
            return SM_RW_INPUT_ERROR;
        }
        return dbi_rows();
    }
    case kDetailNext: {
        const std::string next =
            d->state != nullptr ? std::string("WITH CURSOR ") + d->state + " CONTINUE" : std::string("CONTINUE");
        return rw_dbms_exec(next.c_str()) != 0 ? SM_RW_INPUT_ERROR : dbi_rows();
    }
    case kClose: {
        if (d->state == nullptr) return SM_RW_INPUT_END;
        const std::string close = std::string("CLOSE CURSOR ") + d->state;
        const int status = rw_dbms_exec(close.c_str());
        clear_state(d);
        g_cursors -= 1;
        return status != 0 ? SM_RW_INPUT_ERROR : SM_RW_INPUT_END;
    }
    default: return SM_RW_INPUT_ERROR;
    }
}

int sql_plain_source(RwDetail* d, int operation) {
    switch (operation) {
    case kOpen: return rw_dbms_run(d->text) != 0 ? SM_RW_INPUT_ERROR : dbi_rows();
    case kDetailNext: return rw_dbms_exec("CONTINUE") != 0 ? SM_RW_INPUT_ERROR : dbi_rows();
    default: return SM_RW_INPUT_END;
    }
}

// The text is a cursor's name and, after blanks or tabs, its arguments: "c1 a, b" is executed as
// "WITH CURSOR c1 EXECUTE USING a, b", "c1" alone without USING. A close drops the stored command
// and leaves the cursor itself declared, since it was not declared here.
int cursor_source(RwDetail* d, int operation) {
    switch (operation) {
    case kOpen: {
        std::string text = d->text;
        const size_t blank = text.find_first_of(" \t");
        std::string name = text.substr(0, blank);
        std::string arguments;
        if (blank != std::string::npos) {
            const size_t from = text.find_first_not_of(" \t", blank);
            if (from != std::string::npos) arguments = text.substr(from);
        }
        const std::string execute = arguments.empty()
                                        ? "WITH CURSOR " + name + " EXECUTE"
                                        : "WITH CURSOR " + name + " EXECUTE USING " + arguments;
        if (rw_dbms_exec(execute.c_str()) != 0) {
            rw_error_context(RW_SLOT_DETAIL, d->text);
            rw_error(rw_code(1, RW_CTX_DETAIL, RW_MSG_BAD_CURSOR));
            return SM_RW_INPUT_ERROR;
        }
        set_state(d, "WITH CURSOR " + name + " CONTINUE");
        return dbi_rows();
    }
    case kDetailNext:
        if (d->state == nullptr) return SM_RW_INPUT_ERROR;
        return rw_dbms_exec(d->state) != 0 ? SM_RW_INPUT_ERROR : dbi_rows();
    default:
        clear_state(d);
        return SM_RW_INPUT_END;
    }
}

// The state is not made here: it is the detail's own state text, expanded by rw_detail_open, and
// must stay unchanged from open to close because the three calls pass it on.
int receive_source(RwDetail* d, int operation) {
    switch (operation) {
    case kOpen: return rw_bundle_open(state_of(d), d->text);
    case kDetailNext: return rw_bundle_next(state_of(d));
    default: return rw_bundle_close(state_of(d));
    }
}

int tm_failure() {
    rw_error(rw_code(1, RW_CTX_DETAIL, RW_MSG_TM));
    return SM_RW_INPUT_ERROR;
}

// Each open source is a transaction on a stack: START names it after the depth ("_RWT_0", then
// "_RWT_1" inside it), VIEW fetches, and the state keeps the CONTINUE command for the view, which
// is the text up to its first space.
int tm_source(RwDetail* d, int operation) {
    switch (operation) {
    case kOpen: {
        std::string view = d->text;
        view = view.substr(0, view.find(' '));
        if (static_cast<int>(g_tm_names.size()) >= kTmNamesMax) return tm_failure();
        const std::string name = "_RWT_" + std::to_string(g_tm_names.size());
        g_tm_names.push_back(name);
        rw_error_context(RW_SLOT_DETAIL, d->text);
        bool ok = rw_tm_command(("START " + name + " " + view).c_str()) == 0;
        // Here START has succeeded, so a failing VIEW must be followed by FINISH, or the
        // transaction would stay open with no detail to end it.
        if (ok && rw_tm_command("VIEW") != 0) {
            rw_tm_command("FINISH");
            ok = false;
        }
        if (!ok) {
            g_tm_names.pop_back();
            return tm_failure();
        }
        set_state(d, "CONTINUE " + view);
        return tm_rows();
    }
    case kDetailNext:
        return rw_tm_command(state_of(d)) != 0 ? SM_RW_INPUT_ERROR : tm_rows();
    // The finished name is popped before the CHANGE, so that back() names the enclosing detail's
    // transaction and that detail's next CONTINUE works on its own rows.
    default: {
        clear_state(d);
        if (rw_tm_command("FINISH") != 0) return SM_RW_INPUT_ERROR;
        if (!g_tm_names.empty()) g_tm_names.pop_back();
        if (!g_tm_names.empty() && rw_tm_command(("CHANGE " + g_tm_names.back()).c_str()) != 0) {
            return SM_RW_INPUT_ERROR;
        }
        return SM_RW_INPUT_END;
    }
    }
}

// The call text is expanded anew at each call, so colon variables in its arguments show their
// values at that moment. The function's result is the source's answer as it stands, which lets it
// skip or end the report.
int function_call(RwDetail* d) {
    char* expanded = nullptr;
    if (rw_colon_expand(&expanded, state_of(d)) != 0) return SM_RW_INPUT_ERROR;
    const int status = rw_call_function(expanded != nullptr ? expanded : state_of(d));
    rw_free(expanded);
    return status;
}

int function_source(RwDetail* d, int operation) {
    switch (operation) {
    case kOpen:
        set_state(d, d->text);
        return function_call(d);
    case kDetailNext: return function_call(d);
    default:
        clear_state(d);
        return SM_RW_INPUT_END;
    }
}

// The data hook in place of the detail's source: every operation calls it
// with the detail's text; an open that finds the source ready (0) calls it
// again for the first row.
int data_hook_source(RwDetail* d, int operation) {
    const int status = rw_call_hook_function(g_data_hook.c_str(), operation, d->text != nullptr ? d->text : "");
    if (operation == kOpen && status == SM_RW_INPUT_CONTINUE) {
        return rw_call_hook_function(g_data_hook.c_str(), kDetailNext, d->text != nullptr ? d->text : "");
    }
    return status;
}

// A text colon-expanded into a copy; false after an expansion failure.
bool expanded_copy(const char* text, bool expand, char** out) {
    // *out becomes the caller's to free. An expansion result is handed over without another copy,
    // and an absent text gives an empty string, so after true the pointer is never null.
    if (text == nullptr) text = "";
    char* expanded = nullptr;
    if (expand && rw_colon_expand(&expanded, text) != 0) return false;
    *out = expanded != nullptr ? expanded : rw_strndup(text, -1);
    return *out != nullptr;
}

void detail_free(RwHandle handle, RwDetail* d) {
    rw_free(d->text);
    rw_free(d->state);
    rw_handle_free(handle);
}

}  // namespace

RwDetail* rw_detail_get(RwHandle detail) { return static_cast<RwDetail*>(rw_handle_get(RW_H_DETAIL, detail)); }

// Builds the detail, picks its source and fetches the first row, so a handle means that a row is
// waiting. 0 covers a failure, an empty result and a text that is empty where the source needs
// one; a detail already built is freed in each of these.
RwHandle rw_detail_open(RwHandle run, RwObject* object) {
    RwRun* r = rw_run_get(run);
    if (r == nullptr || object == nullptr) return 0;
    const RwHandle handle = rw_handle_new(RW_H_DETAIL, sizeof(RwDetail));
    RwDetail* d = rw_detail_get(handle);
    if (d == nullptr) return 0;
    d->run = run;
    d->object = object;
    const int kind = rw_cobj_get_int(object, RW_DETAIL_SOURCE);
    rw_totals_update(r->form, object, 1);
    const bool expand = kind != kSourceFunction;
    if (!expanded_copy(rw_cobj_get_string(object, RW_DETAIL_TEXT), expand, &d->text) ||
        !expanded_copy(rw_cobj_get_string(object, RW_DETAIL_STATE), expand, &d->state)) {
        detail_free(handle, d);
        return 0;
    }
    // A subreport's detail goes on with the calling detail's row count and rw_detail_close hands
    // it back: 3 rows outside and 2 inside leave the outer detail at 5.
    if (RwRun* caller = rw_run_get(r->parent)) {
        if (RwDetail* outer = rw_detail_get(caller->detail)) d->rows = outer->rows;
    }
    switch (kind) {
    case kSourceCursor: d->source = cursor_source; break;
    case kSourceReceive: d->source = receive_source; break;
    case kSourceTm: d->source = tm_source; break;
    case kSourceFunction: d->source = function_source; break;
    default: d->source = rw_cobj_get_int(object, RW_DETAIL_NO_CURSOR) ? sql_plain_source : sql_cursor_source; break;
    }
    if (!g_data_hook.empty()) d->source = data_hook_source;
    const bool always =
        kind == kSourceReceive || kind == kSourceTm || kind == kSourceFunction || !g_data_hook.empty();
    if (!always && *d->text == '\0') {
        detail_free(handle, d);
        return 0;
    }
    // For SQL and declared cursors a state means an open cursor or a ready command, so the
    // object's own state text must not be left there.
    if (!always) clear_state(d);
    const int status = d->source(d, kOpen);
    if (status == SM_RW_INPUT_CONTINUE) return handle;
    // No rows is not an error: a top-level run gets a warning, a subreport ends silently. The
    // close is still sent, as the source may hold a cursor or a transaction.
    if (status == SM_RW_INPUT_END) {
        if (r->parent == 0) {
            rw_error_context(RW_SLOT_DETAIL, d->text);
            rw_error(rw_code(RW_SEVERITY_WARNING, RW_CTX_OBJECT, RW_MSG_NO_ROWS));
        }
        d->source(d, kClose);
    }
    detail_free(handle, d);
    return 0;
}

// Prints the row fetched earlier, then fetches the next one, so it is called in a loop after
// rw_detail_open. An error or stop raised by the row prevents the fetch. A plain end of rows gives
// 1 with nothing raised; skip, end and error answers raise the matching stop code first.
int rw_detail_next(RwHandle detail) {
    RwDetail* d = rw_detail_get(detail);
    if (d == nullptr) return 1;
    rw_detail_row(detail);
    if (rw_error_worst() != 0) return 1;
    const int status = d->source(d, kDetailNext);
    switch (status) {
    case SM_RW_INPUT_CONTINUE: return 0;
    case SM_RW_SKIP: rw_error(rw_code(RW_STOP_SKIP, RW_CTX_NONE, 0)); return 1;
    case SM_RW_ENDREPORT: rw_error(rw_code(RW_STOP_END_REPORT, RW_CTX_NONE, 0)); return 1;
    case SM_RW_ENDRUN: rw_error(rw_code(RW_STOP_END_RUN, RW_CTX_NONE, 0)); return 1;
    case SM_RW_INPUT_ERROR: rw_error(rw_code(RW_STOP_ABORT, RW_CTX_NONE, 0)); return 1;
    default: return 1;
    }
}

int rw_detail_row(RwHandle detail) {
    RwDetail* d = rw_detail_get(detail);
    if (d == nullptr) return 1;
    RwRun* r = rw_run_get(d->run);
    const int calls = rw_prebreak_calls(detail);
    d = rw_detail_get(detail);
    if (d->rows > 0 && rw_cobj_get_int(d->object, RW_DETAIL_NEW_PAGE)) rw_output_new_page(r->output, 1);
    // Cleared before the breaks are checked, because a group footer run there may set it.
    d->advanced = 0;
    if (calls == 0) rw_break_check(d->run);
    bool produced = false;
    if (rw_error_worst() == 0) {
        rw_totals_update(r->form, d->object, 0);
        for (RwObject* s = d->object->list[0]; s != nullptr; s = s->next) {
            r->output_produced = 0;
            const int result = rw_statement_run(d->run, s);
            produced = produced || r->output_produced != 0;
            if (result != 0 || rw_error_worst() != 0) break;
        }
    }
    // The severity is the top byte of the code. End of group and skip end this row's statements
    // and are cleared here; any other code remains and makes rw_detail_next return 1.
    const int worst = static_cast<int>(rw_error_worst() >> 24);
    if (worst == RW_STOP_END_GROUP || worst == RW_STOP_SKIP) rw_error_worst_clear();
    d = rw_detail_get(detail);
    if (produced && !d->advanced) d->rows += 1;
    rw_break_refresh(d->run);
    return 0;
}

int rw_detail_close(RwHandle detail) {
    RwDetail* d = rw_detail_get(detail);
    if (d == nullptr) return 0;
    const int status = d->source(d, kClose);
    RwRun* r = rw_run_get(d->run);
    if (RwRun* caller = r != nullptr ? rw_run_get(r->parent) : nullptr) {
        if (RwDetail* outer = rw_detail_get(caller->detail)) outer->rows = d->rows;
    }
    detail_free(detail, d);
    return status == SM_RW_INPUT_ERROR ? 1 : 0;
}

int rw_detail_rows(RwHandle detail) {
    RwDetail* d = rw_detail_get(detail);
    return d != nullptr ? d->rows : 0;
}

void rw_tm_reselect() {
    if (!g_tm_names.empty()) rw_tm_command(("CHANGE " + g_tm_names.back()).c_str());
}

int rw_tm_depth() { return static_cast<int>(g_tm_names.size()); }

std::string rw_data_hook_set(const char* name) {
    std::string previous = g_data_hook;
    g_data_hook = name != nullptr ? name : "";
    return previous;
}
