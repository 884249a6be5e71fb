// Errors of the transaction manager: the one report function, the recording
// functions that also set the command's status and proposed message, the
// mapping of style and SQL-generation results to TM error codes, and the
// error log.
//
// Severity 400 is shown at once; 200 and 300 are only logged (300 is also
// proposed as the command's message). Every report goes to the debugger hook.
//
// The error log is a text file written on request, one entry per report:
//
//   <number> <severity> <caller length> <text length> <user text length>
//   <caller text>
//   <message text>
//   <user text>
//   <empty line>
//
// Entries are numbered from 1 in the order written; a missing text is an
// empty line of length 0. Reading back parses each header, checks that the
// numbers follow each other and reads each text as exactly its length, so a
// damaged or foreign file gives a clear position error, never a read past
// what the entry declares.
#include <cstdio>
#include <cstring>
#include <string>

#include "dm_dbi.h"
#include "foundation/errmsg.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "tm/tm.h"

namespace {

struct ErrorLog {
    std::string name;  // empty: no log
    int keep = 0;
    int suppress = 0;
    int close_each = 0;
    int next = 1;
    std::FILE* file = nullptr;
    bool writing = false;
    int last_read = 0;
    std::string caller, text, user;  // the entry last read back
    int severity = 0;
    // The longest caller, message and user text ever logged, plus one: no
    // entry read back may be longer, so a damaged length is refused before
    // anything is allocated or read for it.
    size_t caller_room = 0, text_room = 0, user_room = 0;
};
ErrorLog g_log;

int log_close() {
    if (g_log.file == nullptr) return 0;
    const int result = std::fclose(g_log.file);
    g_log.file = nullptr;
    g_log.writing = false;
    g_log.last_read = 0;
    return result == 0 ? 0 : -1;
}

void quiet(const char* format, int code) {
    char text[64];
    std::snprintf(text, sizeof text, format, code);
    sm_qui_msg(text);
}

void log_write(const char* caller, const char* text, const char* user, int severity) {
    int failure = 0;
    const size_t lengths[3] = {std::strlen(caller), std::strlen(text), std::strlen(user)};
    size_t* rooms[3] = {&g_log.caller_room, &g_log.text_room, &g_log.user_room};
    for (int k = 0; k < 3; ++k) {
        if (lengths[k] + 1 > *rooms[k]) {
            *rooms[k] = lengths[k] + 1;
            g_log.last_read = 0;
        }
    }
    if ((g_log.close_each != 0 || !g_log.writing) && g_log.file != nullptr && log_close() != 0) failure = 4;
    if (failure == 0 && g_log.file == nullptr) {
        g_log.file = std::fopen(g_log.name.c_str(), "a");
        if (g_log.file == nullptr) failure = 7;
        else g_log.writing = true;
    }
    if (failure == 0) {
        const int written = std::fprintf(g_log.file, "%d %d %zu %zu %zu\n%s\n%s\n%s\n\n", g_log.next, severity,
                                         std::strlen(caller), std::strlen(text), std::strlen(user), caller, text, user);
        if (written < 0 || std::fflush(g_log.file) != 0) failure = 5;
        else ++g_log.next;
    }
    if (failure == 0 && g_log.close_each != 0 && log_close() != 0) failure = 6;
    if (failure != 0) quiet("sm_tm_error %d", failure);
}

// Reads a text of exactly `length` bytes followed by a line end; a length
// that no logged text had fails with too_long.
int read_text(std::string* out, int length, size_t room, int too_long, int short_read, int no_line_end) {
    if (static_cast<size_t>(length) >= room) return too_long;
    out->assign(static_cast<size_t>(length), '\0');
    if (length > 0 && std::fread(out->data(), 1, static_cast<size_t>(length), g_log.file) != static_cast<size_t>(length))
        return short_read;
    if (std::fgetc(g_log.file) != '\n') return no_line_end;
    return 0;
}

int read_entry(int n) {
    if (g_log.name.empty()) return -1;
    if (n == g_log.last_read && n > 0) return 0;
    int failure = 0;
    if (n <= 0 || n >= g_log.next) failure = 2;
    if (failure == 0) {
        if (g_log.writing) {
            if (log_close() != 0) failure = 3;
        } else if (g_log.file != nullptr && n < g_log.last_read) {
            std::rewind(g_log.file);
            g_log.last_read = 0;
        }
    }
    if (failure == 0 && g_log.file == nullptr) {
        g_log.file = std::fopen(g_log.name.c_str(), "r");
        if (g_log.file == nullptr) failure = 4;
        g_log.last_read = 0;
    }
    while (failure == 0 && g_log.last_read < n) {
        int number = 0, severity = 0, caller_length = 0, text_length = 0, user_length = 0;
        if (std::fscanf(g_log.file, "%d %d %d %d %d", &number, &severity, &caller_length, &text_length, &user_length) != 5 ||
            caller_length < 0 || text_length < 0 || user_length < 0) {
            failure = 5;
            break;
        }
        if (number != g_log.last_read + 1) {
            failure = 6;
            break;
        }
        if (std::fgetc(g_log.file) != '\n') {
            failure = 7;
            break;
        }
        failure = read_text(&g_log.caller, caller_length, g_log.caller_room, 8, 9, 10);
        if (failure == 0) failure = read_text(&g_log.text, text_length, g_log.text_room, 11, 12, 13);
        if (failure == 0) failure = read_text(&g_log.user, user_length, g_log.user_room, 14, 15, 15);
        if (failure != 0) break;
        g_log.severity = severity;
        g_log.last_read = number;
    }
    if (failure != 0) {
        // A later read starts again from the beginning of the file.
        log_close();
        quiet("sm_tm_error_position %d", failure);
        return -1;
    }
    return 0;
}

const int kErrorMessages[] = {
    DM_TM_GENERAL, DM_TM_DBI_ERROR, SM_MALLOC, DM_BAD_CMD, DM_TM_IN_PROGRESS, DM_TM_NO_TRANSACTION,
    DM_TM_BAD_MODE, DM_TM_CANNOT_GEN_SQL, DM_TM_CANNOT_EXEC_SQL, DM_BAD_ARGS, DM_MODALITY_NOT_FOUND,
    DM_NO_CHILD, DM_NO_PARENT, DM_MAX_DEPTH, DM_TM_COL_NOT_FOUND, DM_TM_TV_INVALID, DM_TM_TBLNAME,
    DM_TM_PRIMARY_KEY, DM_TM_BAD_MEMBER, DM_TM_INCOMPLETE_KEY, DM_TM_ONE_ROW, DM_TM_SOME_ROWS,
    DM_TM_WRONG_FORM, DM_TM_VC_FIELD, DM_TM_VC_DATE, DM_TM_VC_TYPE,
};

}  // namespace

std::string tm_msg_text(int message) {
    const char* text = sm_msgfind(message);
    return text != nullptr ? text : "";
}

const char* tm_error_text(int code) {
    const int index = -code - 1;
    if (index < 0 || index >= static_cast<int>(sizeof kErrorMessages / sizeof kErrorMessages[0])) return nullptr;
    return sm_msgfind(kErrorMessages[index]);
}

int sm_tm_error(const char* caller, const char* text, const char* user_text, int severity) {
    caller = caller != nullptr ? caller : "";
    text = text != nullptr ? text : "";
    user_text = user_text != nullptr ? user_text : "";
    if (tm_debugger_active()) {
        std::string joined = std::string(caller) + " " + text + " " + user_text + " " + std::to_string(severity);
        tm_debugger_tell(severity >= TM_ERROR ? TM_DBG_ERROR : TM_DBG_WARNING, joined.c_str());
    }
    if (severity >= TM_EMSG) sm_emsg(text);
    if (g_log.name.empty()) return 0;
    if (g_log.suppress != 0 && g_log.suppress >= severity) return 0;
    log_write(caller, text, user_text, severity);
    return 0;
}

void tm_report(const char* caller, int message, int severity) {
    if (message == 0 || message == DM_TM_ALREADY) return;
    sm_tm_error(caller, tm_msg_text(message).c_str(), nullptr, severity);
}

int sm_tm_msg_error(const char* caller, int message) {
    tm_report(caller, message, TM_ERROR);
    return 0;
}

int sm_tm_msg_emsg(const char* caller, int message) {
    tm_report(caller, message, TM_EMSG);
    return 0;
}

int sm_tm_msg_count_error(const char* caller, int message, int value) {
    if (message == 0 || message == DM_TM_ALREADY) return 0;
    const std::string text = tm_msg_text(message) + " " + std::to_string(value);
    sm_tm_error(caller, text.c_str(), nullptr, TM_ERROR);
    return 0;
}

int sm_tm_command_msgset(const char* caller, int code, int severity, const char* text) {
    caller = caller != nullptr ? caller : "";
    if (text == nullptr) text = tm_error_text(code);
    if (text == nullptr || (severity != TM_ERROR && severity != TM_EMSG)) {
        std::string internal = tm_msg_text(DM_BAD_ARGS) + " " + std::to_string(code) + " " + caller;
        if (internal.size() > 255) internal.resize(255);
        sm_tm_error("tmsubs: sm_tm_command_msgset", internal.c_str(), nullptr, TM_EMSG);
        return tm_get_int(TM_STATUS);
    }
    if (tm_current() != nullptr) {
        if (severity == TM_EMSG) tm_set_int(TM_EMSG_USED, 1);
        else if (tm_get_int(TM_STATUS) == 0) sm_tm_pset(TM_PROPOSE_MSG_TEXT, text);
        sm_tm_iset(TM_PROPOSE_STATUS, -1);
    }
    sm_tm_error(caller, text, nullptr, severity);
    return tm_get_int(TM_STATUS);
}

int sm_tm_command_errset(const char* caller, int code) { return sm_tm_command_msgset(caller, code, TM_ERROR, nullptr); }
int sm_tm_command_emsgset(const char* caller, int code) { return sm_tm_command_msgset(caller, code, TM_EMSG, nullptr); }

int sm_tm_modalities_check(int result) {
    static const char* kCaller = "tmsubs: sm_tm_modalities_check";
    switch (result) {
        case 0: return 0;
        case SM_MALLOC: tm_report(kCaller, SM_MALLOC, TM_ERROR); return DM_TM_ERR_MALLOC;
        case DM_MODALITY_NOT_FOUND: tm_report(kCaller, result, TM_ERROR); return DM_TM_ERR_MODALITY;
        case DM_TM_BAD_MODE: tm_report(kCaller, result, TM_ERROR); return DM_TM_ERR_MODE;
        default: break;
    }
    if (const char* text = sm_msgfind(result)) sm_tm_command_msgset(kCaller, DM_TM_ERR_GENERAL, TM_ERROR, text);
    else sm_tm_msg_count_error(kCaller, DM_BAD_ARGS, result);
    return -1;
}

int sm_tm_sqlgen_check(int result) {
    struct Map {
        int message;
        int code;
    };
    static const Map kMap[] = {
        {SM_MALLOC, DM_TM_ERR_MALLOC}, {DM_BAD_ARGS, DM_TM_ERR_ARGS}, {DM_MAX_DEPTH, DM_TM_ERR_MAX_DEPTH},
        {DM_NO_PARENT, DM_TM_ERR_NO_PARENT}, {DM_NO_CHILD, DM_TM_ERR_NO_CHILD}, {DM_TM_BAD_MODE, DM_TM_ERR_MODE},
        {DM_TM_INTERNAL, DM_TM_ERR_GENERAL}, {DM_TM_BAD_MEMBER, DM_TM_ERR_BAD_MEMBER},
        {DM_TM_TV_INVALID, DM_TM_ERR_TV_INVALID}, {DM_TM_COL_NOT_FOUND, DM_TM_ERR_COL_NOT_FOUND},
        {DM_TM_TBLNAME, DM_TM_ERR_TBLNAME}, {DM_TM_PRIMARY_KEY, DM_TM_ERR_PRIMARY_KEY},
        {DM_TM_INCOMPLETE_KEY, DM_TM_ERR_INCOMPLETE_KEY}, {DM_TM_OJ_UNSUPPORTED, DM_TM_ERR_OUTER_JOIN_TYPE},
        {DM_TM_OJ_ILLEGAL, DM_TM_ERR_OUTER_JOIN_TYPE},
    };
    if (result == 0) return 0;
    for (const Map& m : kMap)
        if (m.message == result) return m.code;
    if ((result <= DM_TM_ERR_MALLOC && result >= DM_TM_ERR_INCOMPLETE_KEY) || result == DM_TM_ERR_WRONG_FORM)
        return result;
    if (result == DM_TM_ERR_GENERAL) return DM_TM_ERR_DBI;
    static const char* kCaller = "tmsubs: sm_tm_sqlgen_check";
    sm_tm_msg_count_error(kCaller, DM_BAD_ARGS, result);
    sm_tm_command_errset(kCaller, DM_TM_ERR_ARGS);
    return -1;
}

int sm_tm_errorlog(int control, int value, const char* text) {
    switch (control) {
        case TM_ERR_KEEP:
            g_log.keep = value;
            return 0;
        case TM_ERR_SUPPRESS:
            g_log.suppress = value;
            return 0;
        case TM_ERR_FILE:
            g_log.close_each = value;
            if (log_close() != 0) return -1;
            g_log.name = text != nullptr ? text : "";
            g_log.next = 1;
            return 0;
        case TM_ERR_NEW_COMMAND: {
            if (g_log.keep != 0 || g_log.name.empty()) return 0;
            const int closed = log_close();
            // The new log starts numbering again, so that its entries read back.
            const bool existed = g_log.next > 1;
            g_log.next = 1;
            if (closed != 0) return -1;
            if (std::remove(g_log.name.c_str()) != 0 && existed) return -1;
            return 0;
        }
        default:
            return -1;
    }
}

int sm_tm_error_next(void) { return g_log.next; }

int sm_tm_error_severity(int n) { return read_entry(n) == 0 ? g_log.severity : -1; }
const char* sm_tm_error_caller(int n) { return read_entry(n) == 0 ? g_log.caller.c_str() : nullptr; }
const char* sm_tm_error_text(int n) { return read_entry(n) == 0 ? g_log.text.c_str() : nullptr; }
const char* sm_tm_error_user_use(int n) { return read_entry(n) == 0 ? g_log.user.c_str() : nullptr; }

void tm_errorlog_reset() {
    log_close();
    g_log = ErrorLog{};
}
