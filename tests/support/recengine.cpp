// The recording engine; see recengine.h.
#include "support/recengine.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "dbi/connection.h"
#include "dbi/cursor.h"
#include "dbi/dbtrans.h"
#include "dbi/events.h"
#include "dbi/support.h"

namespace ost_test {

namespace {

constexpr int kSlots = 4;
RecEngine* g_slots[kSlots] = {};

template <int N>
int slot_routine(int op) {
    return g_slots[N] != nullptr ? g_slots[N]->dispatch(op) : 0;
}

constexpr EngineSupportRoutine kRoutines[kSlots] = {slot_routine<0>, slot_routine<1>, slot_routine<2>,
                                                    slot_routine<3>};

struct OpName {
    int op;
    const char* name;
};

constexpr OpName kOpNames[] = {
    {DMOP_INIT, "INIT"},
    {DMOP_EXIT, "EXIT"},
    {DMOP_CONNECT, "CONNECT"},
    {DMOP_DISCONNECT, "DISCONNECT"},
    {DMOP_DATE_LITERAL, "DATE_LITERAL"},
    {DMOP_DATE_TO_ENGINE, "DATE_TO_ENGINE"},
    {DMOP_DATE_FROM_ENGINE, "DATE_FROM_ENGINE"},
    {DMOP_EXEC_IMMEDIATE, "EXEC_IMMEDIATE"},
    {DMOP_COMMIT, "COMMIT"},
    {DMOP_COMMIT_TRAN, "COMMIT_TRAN"},
    {DMOP_PREPARE_COMMIT, "PREPARE_COMMIT"},
    {DMOP_SAVEPOINT, "SAVEPOINT"},
    {DMOP_AUTOCOMMIT_STEP, "AUTOCOMMIT_STEP"},
    {DMOP_ROLLBACK, "ROLLBACK"},
    {DMOP_ROLLBACK_TRAN, "ROLLBACK_TRAN"},
    {DMOP_BEGIN, "BEGIN"},
    {DMOP_BEGIN_TRAN, "BEGIN_TRAN"},
    {DMOP_DECLARE_TRAN, "DECLARE_TRAN"},
    {DMOP_CLOSE_TRAN, "CLOSE_TRAN"},
    {DMOP_AUTOCOMMIT_ON, "AUTOCOMMIT_ON"},
    {DMOP_AUTOCOMMIT_OFF, "AUTOCOMMIT_OFF"},
    {DMOP_PREPARE, "PREPARE"},
    {DMOP_BIND, "BIND"},
    {DMOP_EXECUTE, "EXECUTE"},
    {DMOP_CURSOR_RESET, "CURSOR_RESET"},
    {DMOP_CURSOR_CLOSE, "CURSOR_CLOSE"},
    {DMOP_COLUMN_COUNT, "COLUMN_COUNT"},
    {DMOP_DESCRIBE_COLUMN, "DESCRIBE_COLUMN"},
    {DMOP_COLUMN_TARGET, "COLUMN_TARGET"},
    {DMOP_BIND_COLUMN, "BIND_COLUMN"},
    {DMOP_FETCH, "FETCH"},
    {DMOP_BROWSE, "BROWSE"},
    {DMOP_UPDATE, "UPDATE"},
    {DMOP_SET_SERVER, "SET_SERVER"},
    {DMOP_USE_DATABASE, "USE_DATABASE"},
    {DMOP_CANCEL, "CANCEL"},
    {DMOP_ENGINE_RETURN, "ENGINE_RETURN"},
    {DMOP_SET_BUFFER, "SET_BUFFER"},
    {DMOP_PREPARE_COMMIT_TRAN, "PREPARE_COMMIT_TRAN"},
    {DMOP_SAVEPOINT_TRAN, "SAVEPOINT_TRAN"},
    {DMOP_FLUSH, "FLUSH"},
    {DMOP_NOROWS_CODE, "NOROWS_CODE"},
    {DMOP_NOROWS_MSG, "NOROWS_MSG"},
    {DMOP_BLOB_INFO, "BLOB_INFO"},
    {DMOP_BLOB_WRITE, "BLOB_WRITE"},
    {DMOP_SET_DRIVER_OPTION, "SET_DRIVER_OPTION"},
    {DMOP_GET_DRIVER_OPTION, "GET_DRIVER_OPTION"},
    {DMOP_CONN_HANDLE, "CONN_HANDLE"},
    {DMOP_CURSOR_HANDLE, "CURSOR_HANDLE"},
    {DMOP_SET_CONN_OPTION, "SET_CONN_OPTION"},
    {DMOP_GET_CONN_OPTION, "GET_CONN_OPTION"},
    {DMOP_CONN_TO_POOL, "CONN_TO_POOL"},
};

std::string text_of(const void* p) { return p != nullptr ? static_cast<const char*>(p) : ""; }

void join(std::string& line, const std::string& part) {
    if (part.empty()) return;
    line += ' ';
    line += part;
}

}  // namespace

std::string rec_op_name(int op) {
    for (const OpName& row : kOpNames)
        if (row.op == op) return row.name;
    return "OP" + std::to_string(op);
}

RecEngine::RecEngine(std::string name) : name_(std::move(name)) {
    quiet.insert(DMOP_ENGINE_RETURN);
    for (int k = 0; k < kSlots; ++k) {
        if (g_slots[k] == nullptr) {
            g_slots[k] = this;
            slot_ = k;
            return;
        }
    }
    throw std::runtime_error("at most four recording engines at a time");
}

RecEngine::~RecEngine() {
    if (slot_ >= 0) g_slots[slot_] = nullptr;
}

EngineSupportRoutine RecEngine::routine() const { return kRoutines[slot_]; }

int RecEngine::register_engine(int flags, const char* args) {
    return dm_init(name_.c_str(), routine(), flags, args);
}

EngineRecord* RecEngine::record() const {
    for (EngineRecord* e = dbi_engine_list(); e != nullptr; e = e->next)
        if (e->support == routine()) return e;
    return nullptr;
}

std::vector<std::string> RecEngine::log_of(int op) const {
    std::string name = rec_op_name(op);
    std::vector<std::string> lines;
    for (const std::string& line : log_)
        if (line == name || line.rfind(name + " ", 0) == 0) lines.push_back(line);
    return lines;
}

std::string RecEngine::describe(int op, const EngineRecord& e) const {
    std::string line = rec_op_name(op);
    std::string conn = e.conn != nullptr && e.conn->name != nullptr ? e.conn->name : "";
    switch (op) {
        case DMOP_INIT: {
            std::string args;
            for (int k = 0; k < e.argc; ++k) args += (k > 0 ? "|" : "") + std::string(e.argv[k]);
            join(line, args);
            break;
        }
        case DMOP_CONNECT:
            join(line, conn);
            line += ' ';
            line += std::string(e.argc > 0 ? e.argv[0] : "") + "/" + (e.argc > 1 ? e.argv[1] : "");
            break;
        case DMOP_DISCONNECT:
        case DMOP_CONN_TO_POOL: join(line, conn); break;
        case DMOP_COMMIT_TRAN:
        case DMOP_ROLLBACK_TRAN:
        case DMOP_BEGIN_TRAN:
        case DMOP_SAVEPOINT_TRAN:
        case DMOP_PREPARE_COMMIT_TRAN:
        case DMOP_CLOSE_TRAN: join(line, e.tran != nullptr ? e.tran->name : "?"); break;
        case DMOP_DECLARE_TRAN:
            join(line, e.tran != nullptr ? e.tran->name : "?");
            join(line, e.data != nullptr ? e.data : "");
            break;
        case DMOP_CANCEL:
        case DMOP_FLUSH:
            join(line, e.cursor != nullptr ? (e.cursor->name[0] != '\0' ? e.cursor->name : "default_cursor") : "-");
            join(line, text_of(e.arg));
            break;
        case DMOP_SET_DRIVER_OPTION:
        case DMOP_SET_CONN_OPTION:
            join(line, text_of(e.arg));
            join(line, std::to_string(e.len));
            break;
        case DMOP_COMMIT:
        case DMOP_ROLLBACK:
        case DMOP_BEGIN:
        case DMOP_SAVEPOINT:
        case DMOP_PREPARE_COMMIT:
        case DMOP_SET_SERVER:
        case DMOP_USE_DATABASE:
        case DMOP_BROWSE:
        case DMOP_UPDATE:
        case DMOP_BLOB_INFO:
        case DMOP_BLOB_WRITE:
        case DMOP_SET_BUFFER:
        case DMOP_GET_DRIVER_OPTION:
        case DMOP_GET_CONN_OPTION:
        case DMOP_NOROWS_CODE:
        case DMOP_NOROWS_MSG: join(line, text_of(e.arg)); break;
        default: break;
    }
    return line;
}

int RecEngine::dispatch(int op) {
    EngineRecord* e = dbi_engine_current();
    if (e == nullptr) return 0;
    if (quiet.count(op) == 0) log_.push_back(describe(op, *e));
    if (op == DMOP_INIT && on_init) on_init(*e);

    RecAnswer answer;
    if (auto q = queued_.find(op); q != queued_.end() && !q->second.empty()) {
        answer = std::move(q->second.front());
        q->second.pop_front();
    } else if (auto s = standing_.find(op); s != standing_.end()) {
        answer = s->second;
    }
    // Texts the engine points its record at must outlive the call.
    static std::deque<std::string> kept;
    for (const RecError& error : answer.errors) {
        kept.push_back(error.message);
        e->err_code = error.code;
        e->err_code2 = error.code2;
        e->err_msg = kept.back().c_str();
        std::snprintf(e->err_sqlstate, sizeof e->err_sqlstate, "%s",
                      error.sqlstate.empty() ? "00000" : error.sqlstate.c_str());
        dbi_engine_status_post(DBI_POST_ERROR);
    }
    for (const RecError& warning : answer.warnings) {
        kept.push_back(warning.message);
        e->warn_code = warning.code;
        e->warn_msg = kept.back().c_str();
        std::snprintf(e->warn_sqlstate, sizeof e->warn_sqlstate, "%s",
                      warning.sqlstate.empty() ? "00000" : warning.sqlstate.c_str());
        dbi_engine_status_post(DBI_POST_WARNING);
    }
    if (kept.size() > 256) kept.erase(kept.begin(), kept.begin() + 128);
    if (answer.row_count >= 0) e->row_count = answer.row_count;
    if (answer.serial >= 0) e->serial = answer.serial;
    if (answer.warn_msgno != 0) e->warn_msgno = answer.warn_msgno;
    if (answer.effect) answer.effect(*e);
    return answer.result;
}

}  // namespace ost_test
