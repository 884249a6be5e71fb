// The recording engine; see recengine.h.
#include "support/recengine.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "dbi/bind.h"
#include "dbi/blob.h"
#include "dbi/connection.h"
#include "dbi/cursor.h"
#include "dbi/dbtrans.h"
#include "dbi/drivers.h"
#include "dbi/events.h"
#include "dbi/fetch.h"
#include "dbi/support.h"

namespace ost_test {

namespace {

// Plays a database driver to the dbi library, so that tests can see which operations are asked for
// and script the answers. An operation arrives as a bare number at a slot's routine, which hands
// it to the RecEngine in that slot. dispatch logs a line built by describe from the current engine
// record, runs a blob script if one is queued, applies a queued or standing answer to the record
// and, when the result is 0, lets serve_op work from the queued result sets. Arguments and results
// share the fields of that one EngineRecord, so the order of these steps matters.
constexpr int kSlots = 4;
RecEngine* g_slots[kSlots] = {};

// The routine gets no object pointer, only the operation. One instantiation per slot gives each
// engine a function of its own, and that function's address also identifies the engine. An empty
// slot answers 0.
template <int N>
int slot_routine(int op) {
    return g_slots[N] != nullptr ? g_slots[N]->dispatch(op) : 0;
}

// Must list one instantiation for each slot, in slot order: routine() indexes it with slot_.
// Raising kSlots alone would leave null routines at the end.
constexpr EngineSupportRoutine kRoutines[kSlots] = {slot_routine<0>, slot_routine<1>, slot_routine<2>,
                                                    slot_routine<3>};

struct OpName {
    int op;
    const char* name;
};

// These names begin the log lines, so changing one changes what log_of and the tests see. An
// operation without a row is logged by number.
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
    {DMOP_BIND_DESCRIBE, "BIND_DESCRIBE"},
    {DMOP_BIND_BINARY, "BIND_BINARY"},
    {DMOP_COLUMN_ROW, "COLUMN_ROW"},
    {DMOP_RETURN_COUNT, "RETURN_COUNT"},
    {DMOP_DESCRIBE_RETURN, "DESCRIBE_RETURN"},
    {DMOP_CURRENT_YEAR, "CURRENT_YEAR"},
    {DMOP_SCROLL_TO, "SCROLL_TO"},
    {DMOP_SCROLL_FIRST, "SCROLL_FIRST"},
    {DMOP_FETCH_BINARY, "FETCH_BINARY"},
    {DMOP_CONVERT_TEXT, "CONVERT_TEXT"},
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
    {DMOP_BLOB_DECLARE, "BLOB_DECLARE"},
    {DMOP_BLOB_BUFFER, "BLOB_BUFFER"},
    {DMOP_BLOB_FREE, "BLOB_FREE"},
    {DMOP_BLOB_OCCURRENCE, "BLOB_OCCURRENCE"},
    {DMOP_BIND_RELEASE, "BIND_RELEASE"},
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

// The recording engine of the current engine, or null.
RecEngine* current_rec() {
    EngineRecord* e = dbi_engine_current();
    for (RecEngine* rec : g_slots)
        if (rec != nullptr && e != nullptr && e->support == rec->routine()) return rec;
    return nullptr;
}

// The transfer callback put into blob records. It too gets no object, so it looks up the engine at
// the time of the call; -1 when the current engine is not a recording one.
int rec_blob_transfer(int event) {
    RecEngine* rec = current_rec();
    return rec != nullptr ? rec->blob_transfer(event) : -1;
}

// Adds a part after one space. An empty part adds nothing, so a line has no trailing space: COMMIT
// with no argument is logged as just COMMIT.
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

// Takes the first free slot and throws when all are in use. The slot table holds the object's
// address, so the object must not move while it is in there. Operations in quiet are kept out of
// the log but are still answered.
RecEngine::RecEngine(std::string name) : name_(std::move(name)) {
    quiet.insert(DMOP_ENGINE_RETURN);
    quiet.insert(DMOP_RETURN_COUNT);
    quiet.insert(DMOP_COLUMN_ROW);
    quiet.insert(DMOP_BIND_DESCRIBE);
    for (int k = 0; k < kSlots; ++k) {
        if (g_slots[k] == nullptr) {
            g_slots[k] = this;
            slot_ = k;
            return;
        }
    }
    throw std::runtime_error("at most four recording engines at a time");
}

// Logs the event with the name and current occurrence of the engine's blob, or "EVENT 3 - 0" for
// event 3 without a blob. The test's answer for that event number is returned, 0 if it set none.
int RecEngine::blob_transfer(int event) {
    EngineRecord* e = dbi_engine_current();
    const BlobTransfer* t = e != nullptr ? e->cur_blob : nullptr;
    std::string line = "EVENT " + std::to_string(event);
    join(line, t != nullptr ? t->name : "-");
    join(line, std::to_string(t != nullptr ? t->current : 0));
    log_.push_back(line);
    auto answer = blob_event_answers.find(event);
    return answer != blob_event_answers.end() ? answer->second : 0;
}

// Calls the library's driver services as a driver would during an operation. One result is stored
// per request, in order, and a slot number not handled here stores -1.
void RecEngine::blob_run(const std::vector<RecBlobRequest>& requests) {
    DriverServiceTable* services = dbi_driver_services();
    for (const RecBlobRequest& r : requests) {
        int result = 0;
        switch (r.slot) {
            case 48: result = services->blob_event(r.value); break;
            case 49: result = services->blob_buffer_alloc(r.value); break;
            case 50:
            case 51:
                // The bytes live in the member piece_, so the pointer given to blob_data stays
                // valid after this call, until a later request refills it.
                piece_.assign(r.text.begin(), r.text.end());
                // Slot 51 ignores the text and sends that many zero bytes. With value 5, piece_
                // holds 6 bytes, the last being the added terminator, and the length passed is 5.
                // The value must not be negative, as it becomes a size.
                if (r.slot == 51) piece_.assign(static_cast<size_t>(r.value), '\0');
                piece_.push_back('\0');
                result = services->blob_data(2, piece_.data()) != nullptr ? 0 : -1;
                // The length is the request's value, not the size of its text; a script for slot
                // 50 has to give both.
                services->blob_length(2, r.value);
                break;
            case 54: {
                // A copy, because the requests are const and the service is given a writable
                // pointer.
                std::string name = r.text;
                result = services->blob_name(2, name.data());
                break;
            }
            case 55: result = services->blob_occurrence(2, r.value); break;
            default: result = -1; break;
        }
        blob_results_.push_back(result);
    }
}

// Reads the blob's data and length back through the services. The length decides how much is
// copied, so zero bytes inside the data survive; null data or a length of 0 or less gives an empty
// string.
std::string RecEngine::blob_piece() const {
    DriverServiceTable* services = dbi_driver_services();
    const auto* data = static_cast<const char*>(services->blob_data(1, nullptr));
    int length = services->blob_length(1, 0);
    return data != nullptr && length > 0 ? std::string(data, static_cast<size_t>(length)) : "";
}

// Frees the slot for a later engine, which then gets the same routine. Until then calls to that
// routine answer 0.
RecEngine::~RecEngine() {
    if (slot_ >= 0) g_slots[slot_] = nullptr;
}

EngineSupportRoutine RecEngine::routine() const { return kRoutines[slot_]; }

int RecEngine::register_engine(int flags, const char* args) {
    return dm_init(name_.c_str(), routine(), flags, args);
}

// Finds the library's record by the routine; null until the engine has been registered. If several
// records use the routine, the first in the list is returned.
EngineRecord* RecEngine::record() const {
    for (EngineRecord* e = dbi_engine_list(); e != nullptr; e = e->next)
        if (e->support == routine()) return e;
    return nullptr;
}

std::vector<std::string> RecEngine::log_of(int op) const {
    std::string name = rec_op_name(op);
    std::vector<std::string> lines;
    // The space after the name keeps longer names out: COMMIT matches "COMMIT" and "COMMIT x" but
    // not "COMMIT_TRAN x".
    for (const std::string& line : log_)
        if (line == name || line.rfind(name + " ", 0) == 0) lines.push_back(line);
    return lines;
}

// Builds the log line from the fields that the operation uses as arguments. It must run before the
// answer is applied, since answers overwrite some of the same fields. Operations without a case
// give their name alone.
std::string RecEngine::describe(int op, const EngineRecord& e) const {
    std::string line = rec_op_name(op);
    std::string conn = e.conn != nullptr && e.conn->name != nullptr ? e.conn->name : "";
    switch (op) {
        case DMOP_INIT: {
            std::string args;
            // Arguments are joined with bars: "a" and "b" are logged as "INIT a|b".
            for (int k = 0; k < e.argc; ++k) {
                if (k > 0) args += '|';
                args += e.argv[k];
            }
            join(line, args);
            break;
        }
        case DMOP_CONNECT:
            join(line, conn);
            line += ' ';
            // The space and the slash are written even when the parts are empty, so a connect
            // without name or arguments reads "CONNECT /".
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
            // Tells three cases apart: a dash for no cursor, default_cursor for one with an empty
            // name, otherwise the name.
            join(line, e.cursor != nullptr ? (e.cursor->name[0] != '\0' ? e.cursor->name : "default_cursor") : "-");
            join(line, text_of(e.arg));
            break;
        case DMOP_SET_DRIVER_OPTION:
        case DMOP_SET_CONN_OPTION:
            join(line, text_of(e.arg));
            join(line, std::to_string(e.len));
            break;
        case DMOP_PREPARE:
        case DMOP_EXEC_IMMEDIATE: join(line, text_of(e.arg)); break;
        case DMOP_FETCH: join(line, std::to_string(e.index)); break;
        case DMOP_BIND: {
            const auto* bind = static_cast<const BindVariable*>(e.arg);
            join(line, std::to_string(e.index));
            if (bind == nullptr) break;
            join(line, bind->name);
            // The blob test comes first because a blob bind's value points to a BlobTransfer, not
            // to text; it is logged as a blob even if the null flag is set too.
            if ((bind->kind & DBI_BIND_KIND_MASK) == DBI_BIND_BLOB) {
                const auto* blob = reinterpret_cast<const BlobTransfer*>(bind->value);
                line += " BLOB " + std::string(blob != nullptr ? blob->name : "-");
            } else if ((bind->kind & DBI_BIND_NULL) != 0) {
                line += " NULL";
            } else if ((bind->kind & DBI_BIND_KIND_MASK) == DBI_BIND_BINARY) {
                line += " 0x";
                for (int k = 0; k < bind->value_len; ++k) {
                    char digits[3];
                    // The cast keeps bytes from 0x80 up from being sign-extended to more than two
                    // digits. The bytes 0A FF are logged as 0x0AFF.
                    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(bind->value[k]));
                    line += digits;
                }
            } else {
                line += " '" + text_of(bind->value) + "'";
            }
            break;
        }
        case DMOP_BLOB_DECLARE:
        case DMOP_BLOB_FREE: join(line, e.cur_blob != nullptr ? e.cur_blob->name : "-"); break;
        case DMOP_BLOB_BUFFER:
        case DMOP_BLOB_OCCURRENCE:
            join(line, e.cur_blob != nullptr ? e.cur_blob->name : "-");
            join(line, std::to_string(e.cur_blob != nullptr ? e.cur_blob->current : 0));
            break;
        case DMOP_BIND_RELEASE: {
            const auto* bind = static_cast<const BindVariable*>(e.arg);
            join(line, bind != nullptr ? bind->name : "-");
            break;
        }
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

// The entry point for an operation. Logging comes first, then the hooks and the blob script, then
// the scripted answer, and served data last, so each step sees what the earlier ones did to the
// record.
int RecEngine::dispatch(int op) {
    EngineRecord* e = dbi_engine_current();
    if (e == nullptr) return 0;
    // Logged before anything below changes the record, so the line shows the arguments as the
    // library passed them.
    if (quiet.count(op) == 0) log_.push_back(describe(op, *e));
    if (op == DMOP_INIT && on_init) on_init(*e);
    // Hooks the blob's events to this engine, where blob_transfer logs and answers them. It is
    // done before any script of the same operation runs.
    if (op == DMOP_BLOB_DECLARE && blob_transfer_set && e->cur_blob != nullptr) e->cur_blob->transfer = rec_blob_transfer;
    if (auto s = blob_scripts_.find(op); s != blob_scripts_.end() && !s->second.empty()) {
        // Taken off the queue before it runs: each script serves one call of the operation.
        std::vector<RecBlobRequest> requests = std::move(s->second.front());
        s->second.pop_front();
        blob_run(requests);
    }

    RecAnswer answer;
    // Queued answers are used up one per call and go before the standing one, which is copied and
    // stays. With two queued, the third call gets the standing answer, or a default RecAnswer if
    // there is none.
    if (auto q = queued_.find(op); q != queued_.end() && !q->second.empty()) {
        answer = std::move(q->second.front());
        q->second.pop_front();
    } else if (auto s = standing_.find(op); s != standing_.end()) {
        answer = s->second;
    }
    // Texts the engine points its record at must outlive the call.
    static std::deque<std::string> kept;
    // The record has room for one error at a time, so each is posted before the next overwrites
    // it. An empty state is sent as "00000".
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
    // Trimming at the front leaves the newest texts where they are, as a deque does not move the
    // elements that remain. At 257 texts the oldest 128 go and 129 stay.
    if (kept.size() > 256) kept.erase(kept.begin(), kept.begin() + 128);
    // A negative row count or serial means "leave the record as it is", so 0 can be scripted; for
    // the message number, 0 itself means that.
    if (answer.row_count >= 0) e->row_count = answer.row_count;
    if (answer.serial >= 0) e->serial = answer.serial;
    if (answer.warn_msgno != 0) e->warn_msgno = answer.warn_msgno;
    // Runs after the plain fields are set and can override them; serve_op, if it follows, can
    // override both.
    if (answer.effect) answer.effect(*e);
    // A result other than 0 goes straight back to the library, so a scripted failure of an execute
    // or fetch uses up no result set and no rows.
    if (answer.result == 0) return serve_op(op, *e);
    return answer.result;
}

// Answers from the result set in current_. An execute moves the next queued set there, describes
// and binds set up its columns, and fetches walk through its rows.
int RecEngine::serve_op(int op, EngineRecord& e) {
    // Without a served result set the engine answers as scripted.
    if (!serving_ && op != DMOP_EXECUTE) return 0;
    switch (op) {
        case DMOP_EXECUTE:
            // With no set queued, the current set, its bindings and the row position stay as they
            // are.
            if (sets_.empty()) return 0;
            current_ = std::move(sets_.front());
            sets_.pop_front();
            serving_ = true;
            next_row_ = 0;
            // Bindings belong to one set: columns must be bound again after each execute that
            // takes a new one.
            bound_.clear();
            if (e.cursor != nullptr) {
                // The flag is set while further sets wait. With two sets queued, the first execute
                // sets it and the second clears it.
                if (sets_.empty()) e.cursor->flags &= ~CUR_MORE_RESULTS;
                else e.cursor->flags |= CUR_MORE_RESULTS;
                // A set with columns is a result, whatever the statement's first word.
                if (!current_.columns.empty()) e.cursor->flags |= CUR_SELECT_ACTIVE;
            }
            return 0;
        case DMOP_COLUMN_COUNT: e.index = static_cast<int>(current_.columns.size()); return 0;
        case DMOP_DESCRIBE_COLUMN: {
            // Column numbers start at 1. A number outside the set is answered with length 0 and no
            // failure.
            if (e.index < 1 || e.index > static_cast<int>(current_.columns.size())) {
                e.len = 0;
                return 0;
            }
            const RecColumn& c = current_.columns[static_cast<size_t>(e.index - 1)];
            // On entry len is the room for the name without its terminator, so data must hold len
            // + 1 bytes. With len 4 the name "amount" becomes "amou", and len is then set to 4.
            std::snprintf(e.data, static_cast<size_t>(e.len) + 1, "%s", c.name.c_str());
            e.len = static_cast<int>(std::strlen(e.data));
            e.type = c.type;
            e.width = c.width;
            // index came in as the column number and goes out as the data length, so it may be
            // overwritten only after the column has been looked up.
            e.index = c.data_len;
            return 0;
        }
        // Only the node's address is kept, and fetches read its buffers later, so the node has to
        // live that long. Binding a column again replaces the earlier node.
        case DMOP_BIND_COLUMN: bound_[e.index] = e.arg; return 0;
        case DMOP_FETCH: {
            int n = 0;
            // index is the number of rows wanted, and next_row_ carries on from the previous
            // fetch. Five rows fetched two at a time give counts of 2, 2, 1 and then 0.
            while (n < e.index && next_row_ < current_.rows.size()) {
                const auto& row = current_.rows[next_row_++];
                for (auto& [i, arg] : bound_) {
                    auto* node = static_cast<DbiColumnNode*>(arg);
                    // A binding without a value in this row is skipped, and its buffer and
                    // indicator keep their old contents.
                    if (i < 1 || static_cast<size_t>(i) > row.size()) continue;
                    const auto& v = row[static_cast<size_t>(i - 1)];
                    // -1 marks a null value. The buffer is then left untouched, so the indicator
                    // alone tells.
                    if (node->indicators != nullptr) node->indicators[n] = v ? 0 : -1;
                    if (!v || node->buffer == nullptr) continue;
                    // Each fetch fills the arrays from element 0 again; with 10-byte elements, row
                    // 2 of the fetch starts at byte 20.
                    char* slot = node->buffer + static_cast<size_t>(n) * node->buf_elem_len;
                    int kind = node->bind_type & 0x1f;
                    // The low five bits of the bind type choose the binary form. The row's text
                    // must parse as a number for the numeric kinds, or the conversion throws;
                    // memcpy is used since a slot need not be aligned for its type.
                    if (kind == 3 || kind == 6) {
                        int32_t x = std::stoi(*v);
                        std::memcpy(slot, &x, sizeof x);
                    } else if (kind == 4) {
                        uint32_t x = static_cast<uint32_t>(std::stoul(*v));
                        std::memcpy(slot, &x, sizeof x);
                    } else if (kind == 12) {
                        auto x = static_cast<uint8_t>(std::stoul(*v));
                        std::memcpy(slot, &x, sizeof x);
                    } else if (kind == 5) {
                        int16_t x = static_cast<int16_t>(std::stoi(*v));
                        std::memcpy(slot, &x, sizeof x);
                    } else if (kind == 7) {
                        float x = std::stof(*v);
                        std::memcpy(slot, &x, sizeof x);
                    } else if (kind == 8) {
                        double x = std::stod(*v);
                        std::memcpy(slot, &x, sizeof x);
                    } else {
                        // Text is cut to the element's size and the rest is filled with zeros.
                        // Eight characters in a 5-byte element give 5 bytes, length 5 and no
                        // terminator, so the length is what counts.
                        size_t len = v->size() < static_cast<size_t>(node->buf_elem_len) ? v->size()
                                                                                          : static_cast<size_t>(node->buf_elem_len);
                        std::memset(slot, 0, static_cast<size_t>(node->buf_elem_len));
                        std::memcpy(slot, v->data(), len);
                        if (node->lengths != nullptr) node->lengths[n] = static_cast<int16_t>(len);
                    }
                }
                ++n;
            }
            // Replaces any row count from the scripted answer; 0 tells that no rows were left.
            e.row_count = n;
            return 0;
        }
        default: return 0;
    }
}

}  // namespace ost_test
