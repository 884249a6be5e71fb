// Statement status, event procedures and the error box; see events.h.
//
// The error box text (its "%N" are line breaks):
//
//   Error executing statement%N%N<statement text>
//   with an engine report (some @dmengerrcode or @dmengerrmsg occurrence set):
//     %N%NReported by engine <name>%N%NError Number:   [Sqlstate:   ]Error Message:%N
//     then per occurrence: "%12ld      " code, ["%s    " SQLSTATE], the message
//     wrapped at 50 columns with 18 blanks before continuation lines (41 and
//     27 with the SQLSTATE column), each line ended by %N
//   without:
//     %N%NReported by database interface, engine <name>%N%NError Number:  <"%12u">
//     %N%NError Message: <text of the message>
#include "dbi/events.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "dbi/cursor.h"
#include "dbi/display.h"
#include "dbi/engine.h"
#include "dbi/interp.h"
#include "dbi/status.h"
#include "dbi/stmttext.h"
#include "dbi/support.h"
#include "foundation/errmsg.h"
#include "foundation/install.h"
#include "foundation/msgtable.h"
#include "screens/fieldaccess.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_msgs.h"
#include "sm_zel.h"
#include "zel/ufncall.h"
#include "zel/zelrec.h"

namespace {

// ---- Targets --------------------------------------------------------------------------------

enum TargetKind { kRetvar, kError, kWarn, kReturn, kCount, kSerial, kTargetKinds };

// A field the application named to receive one kind of status value. While `set` is false the
// writers below return at once, so callers post to every target without checking.
struct Target {
    bool set = false;
    std::string name;
};

// Both arrays are indexed by TargetKind. The first target takes the code or number; the second
// takes the matching message text and is filled only for the kinds has_second_target accepts.
Target g_first[kTargetKinds];
Target g_second[kTargetKinds];

constexpr int kTargetOccurrencesMax = 255;

// Resolves the name afresh on each call instead of keeping a reference, so a target that can't be
// resolved now is skipped and may work later. Returns false when nothing was written, which
// target_fill uses to stop early.
bool target_put(const Target& target, int occurrence, const char* text) {
    if (!target.set) return false;
    ItemRef ref;
    fld_ref_init(&ref);
    if (fld_ref_resolve(&ref, target.name.c_str(), 0, 0, occurrence, REF_WRITE) == nullptr) return false;
    fld_ref_put(&ref, text);
    fld_ref_free(&ref, 0);
    return true;
}

void target_put_long(const Target& target, int occurrence, long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    target_put(target, occurrence, text);
}

// Uses REF_WHOLE to address the target as a whole, so one clear replaces a loop over the
// occurrences.
void target_clear_all(const Target& target) {
    if (!target.set) return;
    ItemRef ref;
    fld_ref_init(&ref);
    if (fld_ref_resolve(&ref, target.name.c_str(), 0, 0, 0, REF_WHOLE) == nullptr) return;
    fld_ref_clear(&ref, CLEAR_ONLY_THIS);
    fld_ref_free(&ref, 0);
}

// Puts text into every occurrence of the target.
void target_fill(const Target& target, const char* text) {
    if (!target.set) return;
    // The count is forced into 1 to 255: a target reporting 0 or less still gets one attempt at
    // occurrence 1, and one reporting 1000 is filled only up to 255.
    int occurrences = sm_n_max_occur(target.name.c_str());
    if (occurrences > kTargetOccurrencesMax) occurrences = kTargetOccurrencesMax;
    if (occurrences < 1) occurrences = 1;
    for (int n = 1; n <= occurrences; ++n)
        if (!target_put(target, n, text)) break;
}

// ---- Events ---------------------------------------------------------------------------------

struct EventRecord {
    // Changing the mode leaves the handlers below in place. After CALL and then STOP, a later
    // CONTINUE on ONENTRY or ONEXIT runs the kept CALL handler again.
    int mode = DBI_EVENT_NONE;
    bool running = false;         // its procedure is running now
    bool has_entry = false;       // a CALL handler was kept
    InstalledFunction entry{};    // the kept control-function entry (name: entry_name)
    std::string entry_name;
    std::string zel_name;         // the ZEL call name
};

EventRecord g_onentry;
EventRecord g_onexit;
EventRecord g_onerror;

EventRecord* event_record(int event) {
    switch (event) {
        case DBI_STS_ONENTRY: return &g_onentry;
        case DBI_STS_ONEXIT: return &g_onexit;
        case DBI_STS_ONERROR: return &g_onerror;
        default: return nullptr;
    }
}

int event_context(int event) {
    switch (event) {
        case DBI_STS_ONENTRY: return DM_CONTEXT_ONENTRY;
        case DBI_STS_ONEXIT: return DM_CONTEXT_ONEXIT;
        default: return DM_CONTEXT_ONERROR;
    }
}

// True when the event has something to call: CALL or ZEL, or CONTINUE with a
// kept CALL handler (ONENTRY and ONEXIT only). A procedure that runs a DBMS
// statement of its own is not called again for that statement: an ONENTRY
// procedure that logs through the database, or an ONERROR procedure whose
// statement fails too, would otherwise call itself without end.
bool event_callable(const EventRecord& record, int event) {
    // Tested before the mode because a running procedure blocks only its own event: a statement
    // issued inside an ONENTRY procedure can still trigger ONEXIT or ONERROR.
    if (record.running) return false;
    switch (record.mode) {
        case DBI_EVENT_CALL: return record.has_entry;
        case DBI_EVENT_ZEL: return !record.zel_name.empty();
        case DBI_EVENT_CONTINUE: return event != DBI_STS_ONERROR && record.has_entry;
        default: return false;
    }
}

// Contexts are stored with 3 added, so the "none" value 2 corresponds to -1, which is what
// dbi_hook_result_get reports for it.
constexpr int kHookNone = 2;
int g_last_event = kHookNone;  // context + 3, or kHookNone
int g_last_result = 0;

// Occurrence last written by dbi_engine_status_post; 0 means nothing has been posted since the
// counters were reset.
int g_err_index = 0;
int g_warn_index = 0;
int g_trace = 0;
int g_connect_dialog = 0;

// The statement-event function and the start of the statement.
using EventFunction = int (*)(const char* name, const char* text, const char* cursor_text, int milliseconds);
EventFunction g_event_function = nullptr;
// Tells whether g_event_start holds a usable time. Without it, an end that had no matching start
// would report a meaningless duration; with it the duration is 0.
bool g_event_started = false;
std::chrono::steady_clock::time_point g_event_start;

// Limits the handler text and each escaped argument separately, not the finished call text, which
// can therefore be several times longer.
constexpr int kCallTextMax = 255;
constexpr const char* kTraceFunction = "sm_tm_trace 0";

// Appends text to out as the inside of an argument quoted by `quote`, with
// each character that would end or change it escaped: colons doubled (colon
// expansion gives them back), and a backslash before the quote and before
// every backslash (the argument reader drops it again). At most limit
// characters are added; an escape that does not fit ends the copy.
void append_escaped(std::string& out, const char* text, char quote, size_t limit, bool double_colons) {
    // Counts only what this call adds, because `out` already holds the handler and the opening
    // quote. Counting the escaped length, not the source length, is what keeps the argument within
    // the limit.
    size_t added = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        char piece[2] = {*p, '\0'};
        size_t length = 1;
        // With doubling on, "a:b" becomes "a::b". The engine name is passed with doubling off, so
        // its colons stay single.
        if (*p == ':' && double_colons) {
            piece[1] = ':';
            length = 2;
        } else if (*p == quote || *p == '\\') {
            piece[0] = '\\';
            piece[1] = *p;
            length = 2;
        }
        // The escape pair is added whole or not at all. With limit 255 and 254 characters added, a
        // colon needs two more, so the copy ends at 254; half an escape would let a trailing
        // backslash swallow the closing quote.
        if (added + length > limit) break;
        out.append(piece, length);
        added += length;
    }
}

// The call text of an event procedure: the handler, the statement text as one
// argument in grave accents, the engine name in double quotes, the context.
std::string event_call_text(const std::string& handler, int context) {
    std::string text = handler;
    text += " `";
    // The length limit applies inside the quotes only, so a truncated statement still gets its
    // closing grave accent and the two arguments after it keep their positions.
    append_escaped(text, dbi_stmt_text(), '`', kCallTextMax, true);
    text += "` \"";
    EngineRecord* engine = dbi_engine_current();
    // The name is quoted and has a fallback so that the argument is present even without a current
    // engine, and the context number stays third.
    append_escaped(text, engine != nullptr && engine->name != nullptr ? engine->name : "UNDEFINED", '"',
                   kCallTextMax, false);
    text += "\" ";
    text += std::to_string(context);
    return text;
}

// Runs at every ONENTRY, even with no event function installed, so a function installed while a
// statement is running still gets a real duration.
void event_function_tell_start() {
    g_event_started = true;
    g_event_start = std::chrono::steady_clock::now();
}

// Reports the finished statement to the event function and ends the timing. The started flag is
// cleared on both paths, so one start can't be counted for two statements.
void event_function_tell_end() {
    if (g_event_function == nullptr) {
        g_event_started = false;
        return;
    }
    int milliseconds = 0;
    if (g_event_started) {
        // Measured with the steady clock, so a change of the system time during the statement
        // can't give a negative or inflated duration.
        auto elapsed = std::chrono::steady_clock::now() - g_event_start;
        milliseconds = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }
    g_event_started = false;
    // Stays null unless the statement carried a cursor prefix and the engine has a current cursor,
    // so the event function must accept a null third argument. The name, in contrast, is turned
    // into an empty string when missing.
    const char* cursor_text = nullptr;
    EngineRecord* engine = dbi_engine_current();
    if ((dbi_prefix_flags() & DBI_PREFIX_CURSOR) != 0 && engine != nullptr && engine->cursor != nullptr)
        cursor_text = engine->cursor->statement;
    const char* name = dbi_stmt_name();
    g_event_function(name != nullptr ? name : "", dbi_stmt_text(), cursor_text, milliseconds);
}

// Shows the statement text before it runs. Any answer but DBI_IDOKALL leaves the trace on for the
// next statement; DBI_IDOKALL switches it off.
void trace_show() {
    if (g_trace == 0) return;
    int answer = dbi_message_box(dbi_stmt_text(), DBI_TRACE_TITLE, DBI_MB_OKALL, "");
    if (answer != DBI_IDOKALL) return;
    // The trace function is called only if it is installed, has state 0 and has a function
    // pointer. Whether or not it could be called, the trace is switched off below, so the box
    // can't come back after this answer.
    InstalledFunction* entry = ufn_lookup(IK_CONTROL_FUNCS, kTraceFunction);
    if (entry != nullptr && entry->state == 0 && entry->function != nullptr)
        ufn_call(IK_CONTROL_FUNCS, entry, 0, kTraceFunction);
    g_trace = 0;
}

// Reads the next blank-delimited word (at most DBI_NAME_MAX characters kept).
bool target_name_read(const char** cursor, std::string& name) {
    // The caller's cursor moves only on success, and then past the blanks after the word too. That
    // lets dbi_status_stmt test for a further name by checking for the end of the text.
    const char* p = *cursor;
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    if (p == start) return false;
    size_t length = static_cast<size_t>(p - start);
    // A longer word is shortened, but the cursor still passes all of it; otherwise its tail would
    // be read as the second target name.
    name.assign(start, length > static_cast<size_t>(DBI_NAME_MAX) ? static_cast<size_t>(DBI_NAME_MAX) : length);
    while (*p == ' ' || *p == '\t') ++p;
    *cursor = p;
    return true;
}

// Maps a statement code to an index into g_first and g_second. The -1 result must be tested before
// it is used as an index.
int target_kind(int code) {
    switch (code) {
        case DBI_STS_RETVAR: return kRetvar;
        case DBI_STS_ERROR: return kError;
        case DBI_STS_WARN: return kWarn;
        case DBI_STS_RETURN: return kReturn;
        case DBI_STS_COUNT: return kCount;
        case DBI_STS_SERIAL: return kSerial;
        default: return -1;
    }
}

// For the other kinds, words after the first name are ignored without an error.
bool has_second_target(int kind) { return kind == kRetvar || kind == kError || kind == kWarn; }

// Slot counts can come from the size of an application field, as dbi_status_stmt sets them, and so
// can exceed the cells a status variable has. Loops over status variables cap the count with this
// first.
int slots_capped(int slots) { return slots > DBI_STATUS_CELLS ? DBI_STATUS_CELLS : slots; }

const DbiKeyword kEventModeWords[] = {{"CALL", DBI_EVENT_CALL}, {"CONTINUE", DBI_EVENT_CONTINUE},
                                 {"STOP", DBI_EVENT_NONE}, {"ZEL", DBI_EVENT_ZEL}};

// Blanks are removed before the limit is applied, so leading blanks don't use up any of it.
std::string trimmed(const char* text, size_t limit) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    std::string out(p);
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
    if (out.size() > limit) out.resize(limit);
    return out;
}

}  // namespace

// ---- Status statements ------------------------------------------------------------------------

int dbi_event_mode_set(const char* text, int event) {
    // The record is changed only after all checks for the chosen mode have passed. A failed call,
    // such as CALL with an unknown function, therefore leaves the earlier mode and handler
    // working.
    EventRecord* record = event_record(event);
    if (record == nullptr) return DM_KEYWORD;
    const char* p = text != nullptr ? text : "";
    while (*p == ' ' || *p == '\t') ++p;
    // An empty text keeps this value, so a bare ONENTRY, ONEXIT or ONERROR switches the event off
    // just as STOP does.
    int mode = DBI_EVENT_NONE;
    if (*p != '\0') {
        // Also moves p past the mode word, so the rest of the text is the handler.
        mode = dbi_token_lookup(&p, kEventModeWords, 4);
        if (mode < 0) return DM_BAD_ARGS;
    }
    if (mode == DBI_EVENT_CALL) {
        std::string rest = trimmed(p, kCallTextMax);
        InstalledFunction* found = rest.empty() ? nullptr : ufn_lookup(IK_CONTROL_FUNCS, rest.c_str());
        if (found == nullptr) return DM_BAD_ARGS;
        // Kept by value, so later calls use the entry as it was found here and do no new lookup.
        record->entry = *found;
        record->entry.name = nullptr;  // the call text takes its place at each call
        // The bare name is left in storage owned by the ufn module and has to be copied before
        // another call replaces it. The bare name, not the full text, begins each later call text.
        ufn_bare_name(rest.c_str());
        record->entry_name = ufn_bare_name_text();
        record->has_entry = true;
    } else if (mode == DBI_EVENT_ZEL) {
        std::string rest = trimmed(p, kCallTextMax);
        if (rest.empty()) return DM_BAD_ARGS;
        record->zel_name = rest;
    }
    record->mode = mode;
    return 0;
}

int dbi_event_mode(int event) {
    EventRecord* record = event_record(event);
    return record != nullptr ? record->mode : DBI_EVENT_NONE;
}

int dbi_status_stmt(int code, const char* text) {
    switch (code) {
        case DBI_STS_ONERROR:
        case DBI_STS_ONENTRY:
        case DBI_STS_ONEXIT: return dbi_event_mode_set(text, code);
        // Changes only the mode, so a kept ONERROR handler remains stored; event_callable does not
        // run it in CONTINUE mode.
        case DBI_STS_ERROR_CONTINUE: g_onerror.mode = DBI_EVENT_CONTINUE; return 0;
        default: break;
    }
    int kind = target_kind(code);
    if (kind < 0) return DM_KEYWORD;
    // Both targets are dropped before the text is read, so a statement without a name turns
    // posting off, and one with a single name leaves no old second target behind.
    g_first[kind] = Target{};
    g_second[kind] = Target{};
    const char* p = text != nullptr ? text : "";
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != '\0') {
        std::string name;
        if (!target_name_read(&p, name)) return DM_BAD_ARGS;
        g_first[kind] = Target{true, name};
        EngineRecord* engine = dbi_engine_current();
        if (engine != nullptr && (kind == kError || kind == kWarn)) {
            int occurrences = sm_n_max_occur(name.c_str());
            // The engine's slot count follows the size of the target: an ERROR target with 5
            // occurrences makes posted errors rotate through 1 to 5. A count of 0 or less keeps
            // the engine's present setting, and with no current engine no count is stored.
            if (occurrences > 0) (kind == kError ? engine->errcode_slots : engine->message_slots) = occurrences;
        }
        if (*p != '\0' && has_second_target(kind)) {
            if (!target_name_read(&p, name)) return DM_BAD_ARGS;
            g_second[kind] = Target{true, name};
        }
    }
    // Comes after the targets are stored so that the newly named fields get their starting values
    // at once. It also clears the status left by the previous statement.
    dbi_status_reset();
    return 0;
}

// ---- Posting ----------------------------------------------------------------------------------

void dbi_post_counters_reset() {
    g_err_index = 0;
    g_warn_index = 0;
}

void dbi_status_reset() {
    EngineRecord* engine = dbi_engine_current();
    // Decides the type of the warning codes: engines that report warnings as flags use text, "W"
    // or empty, and others use numbers. The cleared value has to match, so it is "" in the first
    // case and 0 in the second.
    bool flag_warnings = engine != nullptr && (engine->caps & DBI_CAP_WARN_FLAGS) != 0;

    target_put(g_first[kRetvar], 0, "0");
    target_put(g_second[kRetvar], 0, "");
    target_put(g_first[kCount], 0, "0");
    target_put(g_first[kSerial], 0, "0");
    target_put(g_first[kReturn], 0, "");
    target_fill(g_first[kError], "0");
    target_clear_all(g_second[kError]);
    target_fill(g_first[kWarn], flag_warnings ? "" : "0");
    target_clear_all(g_second[kWarn]);

    dbi_status_set_int(DBI_ST_RETCODE, 1, 0);
    dbi_status_set_str(DBI_ST_RETMSG, 1, "");
    dbi_status_set_int(DBI_ST_WARNCODE, 1, 0);
    dbi_status_set_str(DBI_ST_WARNMSG, 1, "");
    dbi_status_set_int(DBI_ST_ROWCOUNT, 1, 0);
    dbi_status_set_int(DBI_ST_SERIAL, 1, 0);
    dbi_status_set_str(DBI_ST_ENGRETURN, 1, "");

    // Without a current engine there is no slot count, so the number of registered occurrences is
    // used instead.
    int error_slots = slots_capped(engine != nullptr ? engine->errcode_slots
                                                     : dbi_status_registered_occurrences(DBI_ST_ENGERRCODE));
    for (int n = 1; n <= error_slots; ++n) {
        dbi_status_set_int(DBI_ST_ENGERRCODE, n, 0);
        dbi_status_set_str(DBI_ST_ENGERRMSG, n, "");
    }
    int message_slots = slots_capped(engine != nullptr ? engine->message_slots
                                                       : dbi_status_registered_occurrences(DBI_ST_ENGWARNMSG));
    for (int n = 1; n <= message_slots; ++n) {
        if (flag_warnings) {
            dbi_status_set_str(DBI_ST_ENGWARNCODE, n, "");
        } else {
            dbi_status_set_int(DBI_ST_ENGWARNCODE, n, 0);
        }
        dbi_status_set_str(DBI_ST_ENGWARNMSG, n, "");
    }
    if (engine != nullptr && engine->errstate_slots > 0) {
        // "00000" is the SQLSTATE for success. Only occurrence 1 gets it and the rest are emptied;
        // dbi_error_text_build looks at occurrence 1 and drops the SQLSTATE column while it holds
        // "00000" or nothing.
        dbi_status_set_str(DBI_ST_ERRSQLSTATE, 1, "00000");
        dbi_status_set_str(DBI_ST_WARNSQLSTATE, 1, "00000");
        for (int n = 2; n <= DBI_STATUS_CELLS; ++n) {
            dbi_status_set_str(DBI_ST_ERRSQLSTATE, n, "");
            dbi_status_set_str(DBI_ST_WARNSQLSTATE, n, "");
        }
        // Six bytes are the five characters and the terminating null. Resetting the engine's own
        // copy keeps a state from an earlier statement from being posted with a later error.
        std::memcpy(engine->err_sqlstate, "00000", 6);
        std::memcpy(engine->warn_sqlstate, "00000", 6);
    }
}

void dbi_engine_status_post(int kind) {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) return;
    const char* err_msg = engine->err_msg != nullptr ? engine->err_msg : "";
    const char* warn_msg = engine->warn_msg != nullptr ? engine->warn_msg : "";
    if (kind == DBI_POST_ERROR) {
        ++g_err_index;
        // Rotates through the slots: with 3 slots, four errors go to 1, 2, 3 and 1 again, so the
        // fourth replaces the first.
        if (g_err_index > engine->errcode_slots) g_err_index = 1;
        int n = g_err_index;
        dbi_status_set_int(DBI_ST_ENGERRCODE, n, engine->err_code);
        dbi_status_set_int(DBI_ST_ENGERRDESC, n, engine->err_code2);
        if (engine->errstate_slots > 0) {
            char state[6];
            std::snprintf(state, sizeof state, "%s", engine->err_sqlstate);
            dbi_status_set_str(DBI_ST_ERRSQLSTATE, n, state);
        }
        // A second code of -1 means there is none, and the target gets the plain number. Otherwise
        // both are joined, so codes 942 and 5 give "000942:000005". The status variables keep the
        // two apart, in DBI_ST_ENGERRCODE and DBI_ST_ENGERRDESC.
        if (engine->err_code2 == -1) {
            target_put_long(g_first[kError], n, engine->err_code);
        } else {
            char code[32];
            std::snprintf(code, sizeof code, "%06ld:%06d", static_cast<long>(engine->err_code), engine->err_code2);
            target_put(g_first[kError], n, code);
        }
        target_put(g_second[kError], n, err_msg);
        dbi_status_set_str(DBI_ST_ENGERRMSG, n, err_msg);
        return;
    }
    if (kind != DBI_POST_WARNING) return;
    // Removes the values dbi_status_reset put there, such as "0", before the first warning is
    // written. The flag branch below does not advance the counter, so repeated flag posts clear
    // the targets each time.
    if (g_warn_index == 0) {
        target_clear_all(g_first[kWarn]);
        target_clear_all(g_second[kWarn]);
    }
    char state[6];
    std::snprintf(state, sizeof state, "%s", engine->warn_sqlstate);
    if ((engine->caps & DBI_CAP_WARN_FLAGS) != 0) {
        if (engine->warnstate_slots > 0) dbi_status_set_str(DBI_ST_WARNSQLSTATE, 1, state);
        // Each of the low eight bits has its own occurrence: a warn_code of 5 sets "W" in
        // occurrences 1 and 3. The target is written only for set bits and relies on the clearing
        // above for the others, while the status variable is written for all eight.
        for (int bit = 0; bit < 8; ++bit) {
            bool set = (engine->warn_code & (1 << bit)) != 0;
            if (set) target_put(g_first[kWarn], bit + 1, "W");
            dbi_status_set_str(DBI_ST_ENGWARNCODE, bit + 1, set ? "W" : "");
        }
        return;
    }
    ++g_warn_index;
    if (g_warn_index >= engine->message_slots) g_warn_index = 1;
    int n = g_warn_index;
    if (engine->warnstate_slots > 0) dbi_status_set_str(DBI_ST_WARNSQLSTATE, n, state);
    target_put_long(g_first[kWarn], n, engine->warn_code);
    dbi_status_set_int(DBI_ST_ENGWARNCODE, n, engine->warn_code);
    target_put(g_second[kWarn], 0, warn_msg);
    dbi_status_set_str(DBI_ST_ENGWARNMSG, n, warn_msg);
}

// ---- Statement end ----------------------------------------------------------------------------

int dbi_hook_result_reset() {
    g_last_event = kHookNone;
    g_last_result = 0;
    return 0;
}

// The result alone is ambiguous, because 0 is both the reset value and a possible procedure
// result; the returned context tells them apart.
int dbi_hook_result_get(int* result) {
    if (result != nullptr) *result = g_last_result;
    return g_last_event == kHookNone ? -1 : g_last_event - 3;
}

int dbi_event_call(int event) {
    if (event == DBI_STS_ONENTRY) {
        // Timing and trace come before the check for a procedure, so they work when ONENTRY has
        // none. The time spent in the trace box counts towards the reported duration.
        event_function_tell_start();
        trace_show();
    }
    EventRecord* record = event_record(event);
    if (record == nullptr || !event_callable(*record, event)) return 1;
    int context = event_context(event);
    int result = 0;
    // Has to be set before the call and cleared after it; event_callable reads it to stop the
    // procedure from being entered again through its own statements.
    record->running = true;
    if (record->mode == DBI_EVENT_ZEL) {
        std::string text = event_call_text(record->zel_name, context);
        result = sm_zelcall(text.c_str());
    } else {
        std::string text = event_call_text(record->entry_name, context);
        // A local copy is called because its name has to point at this call's text, which is gone
        // after the block. The stored record is never left with a pointer to it, and the procedure
        // may set a new handler meanwhile.
        InstalledFunction entry = record->entry;
        entry.name = text.c_str();
        result = static_cast<int>(ufn_call(IK_CONTROL_FUNCS, &entry, 0, text.c_str()));
        if (zel_current_frame != nullptr) zel_current_frame->kind &= static_cast<uint8_t>(~ZEL_FRAME_OUTSIDE);
    }
    record->running = false;
    // Recorded after the procedure returns, so statements run inside it, which reset this state
    // when they end, can't wipe out its result.
    g_last_event = context + 3;
    g_last_result = result;
    return result;
}

// The result of ONENTRY is not passed on, so it can't stop the statement. It can be read with
// dbi_hook_result_get until dbi_statement_done resets it.
void dbi_statement_start() { dbi_event_call(DBI_STS_ONENTRY); }

std::string dbi_error_text_build(int r) {
    EngineRecord* engine = dbi_engine_current();
    const char* engine_name = engine != nullptr && engine->name != nullptr ? engine->name : "UNDEFINED";
    std::string out = "Error executing statement%N%N";
    out += dbi_stmt_text();

    // Highest occurrence with a code or a message; 0 means the engine reported nothing. If only 1
    // and 3 are filled, last is 3 and the empty occurrence 2 is listed too, with code 0.
    int last = 0;
    if (engine != nullptr) {
        int slots = slots_capped(engine->errcode_slots);
        for (int n = 1; n <= slots; ++n) {
            const char* message = dbi_status_get_text(DBI_ST_ENGERRMSG, n);
            if (dbi_status_get_int(DBI_ST_ENGERRCODE, n) != 0 || (message != nullptr && message[0] != '\0')) last = n;
        }
    }
    char field[64];
    if (last == 0) {
        out += "%N%NReported by database interface, engine ";
        out += engine_name;
        out += "%N%NError Number:  ";
        std::snprintf(field, sizeof field, "%12u", static_cast<unsigned>(r));
        out += field;
        out += "%N%NError Message: ";
        out += r != 0 ? sm_msg_get(r) : "";
        return out;
    }
    const char* first_state = dbi_status_get_text(DBI_ST_ERRSQLSTATE, 1);
    // Occurrence 1 alone decides for the whole table, so every row has the same columns as the
    // heading.
    bool with_state = first_state != nullptr && first_state[0] != '\0' && std::strcmp(first_state, "00000") != 0;
    out += "%N%NReported by engine ";
    out += engine_name;
    out += "%N%NError Number:   ";
    if (with_state) out += "Sqlstate:   ";
    out += "Error Message:%N";
    for (int n = 1; n <= last; ++n) {
        std::snprintf(field, sizeof field, "%12ld      ", dbi_status_get_int(DBI_ST_ENGERRCODE, n));
        out += field;
        if (with_state) {
            const char* state = dbi_status_get_text(DBI_ST_ERRSQLSTATE, n);
            out += state != nullptr ? state : "";
            out += "    ";
        }
        const char* message = dbi_status_get_text(DBI_ST_ENGERRMSG, n);
        // Continuation lines line up under the message: 12 digits and 6 blanks make 18, and a
        // 5-character SQLSTATE with 4 blanks makes 27. The width shrinks by the same 9, from 50 to
        // 41, so both layouts end at column 68.
        dbi_msg_wrap(message, out, with_state ? 41 : 50, with_state ? 27 : 18);
    }
    return out;
}

int dbi_statement_done(int r) {
    // Comes before the early returns, so even a statement that posts nothing doesn't leave an
    // earlier procedure's result readable.
    dbi_hook_result_reset();
    if (r == -1) return -1;
    if (r == 1) return 0;
    std::string message = r != 0 ? sm_msg_get(r) : "";
    dbi_status_set_int(DBI_ST_RETCODE, 1, r);
    dbi_status_set_str(DBI_ST_RETMSG, 1, message.c_str());

    EngineRecord* engine = dbi_engine_current();
    if (r == DM_NO_MORE_ROWS && engine != nullptr) {
        // Running out of rows may come without any engine error. The ERROR target then gets "100",
        // unless the support routine puts another text in engine->arg; a code the engine did
        // report is left alone.
        if (engine->err_code == 0 && g_first[kError].set) {
            char code[8] = "100";
            engine->arg = code;
            dbi_support_call(DMOP_NOROWS_CODE);
            const char* answer = static_cast<const char*>(engine->arg);
            target_put(g_first[kError], 1, answer != nullptr ? answer : "");
        }
        // Checked separately from the code, so an engine that gave a code but no message still
        // gets the default text in the second target.
        if ((engine->err_msg == nullptr || engine->err_msg[0] == '\0') && g_second[kError].set) {
            std::string text = message;
            engine->arg = text.data();
            dbi_support_call(DMOP_NOROWS_MSG);
            const char* answer = static_cast<const char*>(engine->arg);
            target_put(g_second[kError], 1, answer != nullptr ? answer : "");
        }
    }

    int warn_msgno = engine != nullptr ? engine->warn_msgno : 0;
    dbi_status_set_int(DBI_ST_WARNCODE, 1, warn_msgno);
    dbi_status_set_str(DBI_ST_WARNMSG, 1, warn_msgno != 0 ? sm_msg_get(warn_msgno) : "");
    long rows = engine != nullptr ? engine->row_count : 0;
    long serial = engine != nullptr ? engine->serial : 0;
    dbi_status_set_int(DBI_ST_ROWCOUNT, 1, rows);
    dbi_status_set_int(DBI_ST_SERIAL, 1, serial);
    target_put_long(g_first[kCount], 0, rows);
    target_put_long(g_first[kSerial], 0, serial);

    bool box_suppressed = false;
    // Naming a RETVAR target means the application looks at results itself, so no box is shown.
    // The error still counts: without ONEXIT or ONERROR handling the function returns -1.
    if (g_first[kRetvar].set) {
        target_put_long(g_first[kRetvar], 0, r);
        target_put(g_second[kRetvar], 0, message.c_str());
        box_suppressed = true;
    }

    bool returned = false;
    if (engine != nullptr && engine->cursor != nullptr) {
        // engine_return and len are cleared first because len is the reply: only a support routine
        // that sets it to 1 has supplied a value. Stale contents would otherwise be posted as this
        // statement's return code.
        engine->engine_return = 0;
        engine->len = 0;
        engine->arg = engine->cursor->engine_block;
        dbi_support_call(DMOP_ENGINE_RETURN);
        if (engine->len == 1) {
            returned = true;
            dbi_status_set_int(DBI_ST_ENGRETURN, 1, engine->engine_return);
            target_put_long(g_first[kReturn], 0, engine->engine_return);
        }
    }
    // Empty, not 0, so the application can tell "no return code" from a return code of 0.
    if (!returned) {
        dbi_status_set_str(DBI_ST_ENGRETURN, 1, "");
        target_put(g_first[kReturn], 0, "");
    }

    int result = 0;
    // Kept in a variable because the procedure may change its own event mode while it runs, and
    // the choice of result below must reflect that it did run.
    bool on_exit = event_callable(g_onexit, DBI_STS_ONEXIT);
    if (on_exit) {
        box_suppressed = true;
        result = dbi_event_call(DBI_STS_ONEXIT);
    }
    // Placed after ONEXIT and before ONERROR and the error box, so the time a user takes to close
    // the box is not reported as statement time.
    event_function_tell_end();

    // These three results are not errors; they end here with ONEXIT's result, or 0 without one.
    if (r == 0 || r == DM_NO_MORE_ROWS || r == DM_END_OF_PROC) return result;
    // An ONEXIT procedure takes over the result even for an error, so -1 is the default only when
    // none ran.
    if (!on_exit) result = -1;
    // A called ONERROR procedure replaces both the box and ONEXIT's result. If it is already
    // running, because its own statement failed, control falls through to the box and the default
    // result.
    if ((g_onerror.mode == DBI_EVENT_CALL || g_onerror.mode == DBI_EVENT_ZEL) &&
        event_callable(g_onerror, DBI_STS_ONERROR))
        return dbi_event_call(DBI_STS_ONERROR);
    if (g_connect_dialog != 0 && (r == DM_NATIVE_NO_SUPPORT || r == DM_NATIVE_CANCEL)) box_suppressed = true;
    if (!box_suppressed) {
        std::string text = dbi_error_text_build(r);
        const char* label = sm_msgfind(DM_ERROR);
        // Copied because setting the new label replaces the stored one. The label is changed only
        // while the box is up and then restored, so other messages keep the application's label.
        std::string saved = msg_derived() != nullptr && msg_derived()->error_label != nullptr
                                ? msg_derived()->error_label : "";
        if (label != nullptr) msg_error_label_set(label);
        dbi_error_box_show(text.c_str());
        if (label != nullptr) msg_error_label_set(saved.c_str());
    }
    // CONTINUE changes only the result: the box has been shown by now unless something suppressed
    // it, and 0 replaces even a value from ONEXIT.
    if (g_onerror.mode == DBI_EVENT_CONTINUE) return 0;
    return result;
}

// ---- Small state ------------------------------------------------------------------------------

void dbi_trace_set(int on) { g_trace = on; }
int dbi_trace_get() { return g_trace; }
void dbi_connect_dialog_set(int on) { g_connect_dialog = on; }

// Drops the names and handlers without writing to the target fields or the status variables, which
// keep their last contents.
void dbi_events_forget() {
    for (int k = 0; k < kTargetKinds; ++k) {
        g_first[k] = Target{};
        g_second[k] = Target{};
    }
    g_onentry = EventRecord{};
    g_onexit = EventRecord{};
    g_onerror = EventRecord{};
    g_trace = 0;
    g_connect_dialog = 0;
    g_event_function = nullptr;
    g_event_started = false;
    dbi_post_counters_reset();
    dbi_hook_result_reset();
}

extern "C" {

int dm_set_onevent(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        g_event_function = nullptr;
        return 0;
    }
    InstalledFunction* entry = ufn_lookup(IK_PROTO_FUNCS, name);
    // A name that can't be used returns -1 and leaves the previous event function installed; only
    // a null or empty name removes it.
    if (entry == nullptr || entry->state != 0 || entry->function == nullptr) return -1;
    // The cast does not check the signature, so a function installed under IK_PROTO_FUNCS for this
    // use must take the four parameters of EventFunction.
    g_event_function = ufn_as<EventFunction>(entry->function);
    return 0;
}

const char* dm_getdbitext(void) { return dbi_stmt_text(); }

}  // extern "C"
