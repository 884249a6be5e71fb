// A recording engine for tests of the database interface: an engine support
// routine that writes every operation it receives into a log and answers
// from a script.
//
//   ost_test::RecEngine rec("vdb");
//   rec.on_init = [](EngineRecord& e) { e.caps = 0x7000; e.conn_option_mask = 0x92; };
//   ASSERT_EQ(rec.register_engine(), 0);                 // dm_init("vdb", ...)
//   rec.answer_once(DMOP_COMMIT, RecAnswer::error(-1, 904, "ORA-00904: bad column"));
//   dm_dbms("COMMIT");
//   EXPECT_EQ(rec.log(), (std::vector<std::string>{"COMMIT"}));
//
// Log lines are the operation's name followed by what it was given, e.g.
// "CONNECT c1 scott/tiger", "USE_DATABASE sales", "COMMIT_TRAN t1",
// "CANCEL default_cursor now". Operations in `quiet` are answered but not
// logged (DMOP_ENGINE_RETURN, asked after every statement, by default).
//
// BLOB transfers: with a blob_size set in on_init, DMOP_BLOB_DECLARE gives the
// declared transfer a function (unless blob_transfer_set is false) that logs
// "EVENT <event> <transfer> <occurrence>" and answers from blob_event_answers
// (0 otherwise). The BLOB operations are logged with the transfer's name and
// current occurrence ("BLOB_BUFFER pic 3"). A BLOB script makes the requests an
// engine makes while it moves data, through the driver service slots 48 to 55,
// when the next such operation arrives:
//
//   rec.blob_script(DMOP_FETCH, {RecBlobRequest::name("pic"), RecBlobRequest::buffer(1),
//                                RecBlobRequest::piece("abc"), RecBlobRequest::event(2)});
//
// and keeps each request's result in blob_results().
//
// An answer may set the engine status: an error (err_code, err_code2, err_msg,
// SQLSTATE) or a warning is written into the engine record and posted with
// dbi_engine_status_post, as a real engine does. A support routine has no
// context argument, so each RecEngine takes one of a few routine slots; at
// most four exist at a time.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dbi/engine.h"

namespace ost_test {

struct RecError {
    int code = 0;
    int code2 = -1;
    std::string message;
    std::string sqlstate;  // empty: "00000"
};

struct RecAnswer {
    int result = 0;
    std::vector<RecError> errors;      // each written and posted in turn
    std::vector<RecError> warnings;    // code and message of each warning
    int row_count = -1;                // -1: unchanged
    int serial = -1;
    int warn_msgno = 0;
    std::function<void(EngineRecord&)> effect;  // anything else, run before the result is returned

    static RecAnswer code(int result) {
        RecAnswer a;
        a.result = result;
        return a;
    }
    static RecAnswer error(int result, int code, std::string message, std::string sqlstate = "") {
        RecAnswer a;
        a.result = result;
        a.errors.push_back(RecError{code, -1, std::move(message), std::move(sqlstate)});
        return a;
    }
};

// A result set the engine serves: columns {name, DBI type, data length,
// width} and rows of values given as text (numbers in decimal; nullopt NULL).
struct RecColumn {
    std::string name;
    int type = 2;
    int data_len = 0;
    int width = 0;
};
struct RecResultSet {
    std::vector<RecColumn> columns;
    std::vector<std::vector<std::optional<std::string>>> rows;
};

// One request through the BLOB service slots.
struct RecBlobRequest {
    int slot = 0;       // 48 to 55
    int value = 0;      // event, occurrence or length
    std::string text;   // transfer name or piece data
    static RecBlobRequest event(int e) { return {48, e, ""}; }
    static RecBlobRequest buffer(int occurrence) { return {49, occurrence, ""}; }
    // The piece: data (kept by the engine) and its length.
    static RecBlobRequest piece(std::string data) { return {50, static_cast<int>(data.size()), std::move(data)}; }
    // An empty piece buffer of n bytes for the transfer function to fill.
    static RecBlobRequest piece_buffer(int n) { return {51, n, ""}; }
    static RecBlobRequest name(std::string transfer) { return {54, 0, std::move(transfer)}; }
    static RecBlobRequest occurrence(int n) { return {55, n, ""}; }
};

class RecEngine {
public:
    // BLOB transfers (see above).
    bool blob_transfer_set = true;
    std::map<int, int> blob_event_answers;
    void blob_script(int op, std::vector<RecBlobRequest> requests) { blob_scripts_[op].push_back(std::move(requests)); }
    const std::vector<int>& blob_results() const { return blob_results_; }
    // The current piece as the transfer function left it (data, length).
    std::string blob_piece() const;
    // Runs requests now, as the engine would during an operation.
    void blob_run(const std::vector<RecBlobRequest>& requests);
    // The transfer function given at DMOP_BLOB_DECLARE.
    int blob_transfer(int event);

    // Result sets handed out by the following EXECUTEs, in order; while more
    // remain the cursor is told that further results follow, and a set with
    // columns marks the cursor's statement as one that has a result. FETCH
    // fills the bound column buffers from the rows; BIND is logged as
    // "BIND position name 'text'" (NULL, or 0x and hexadecimal digits for
    // binary values).
    void serve(RecResultSet set) { sets_.push_back(std::move(set)); }

    explicit RecEngine(std::string name = "rec");
    ~RecEngine();
    RecEngine(const RecEngine&) = delete;
    RecEngine& operator=(const RecEngine&) = delete;

    const std::string& name() const { return name_; }
    EngineSupportRoutine routine() const;
    // dm_init with this engine's name and routine.
    int register_engine(int flags = 0, const char* args = nullptr);
    // The engine's record while it is registered, else null.
    EngineRecord* record() const;

    // Fields the engine sets at DMOP_INIT (caps, slot counts, keywords ...).
    std::function<void(EngineRecord&)> on_init;
    // Standing answer to an operation (0 unless set), and answers used once,
    // in order, before it.
    void answer(int op, RecAnswer a) { standing_[op] = std::move(a); }
    void answer_once(int op, RecAnswer a) { queued_[op].push_back(std::move(a)); }

    const std::vector<std::string>& log() const { return log_; }
    // The log lines that begin with the operation's name.
    std::vector<std::string> log_of(int op) const;
    void clear_log() { log_.clear(); }
    std::set<int> quiet;

    int dispatch(int op);

private:
    std::string describe(int op, const EngineRecord& e) const;

    int serve_op(int op, EngineRecord& e);
    std::map<int, std::deque<std::vector<RecBlobRequest>>> blob_scripts_;
    std::vector<int> blob_results_;
    std::vector<char> piece_;
    std::deque<RecResultSet> sets_;
    RecResultSet current_;
    size_t next_row_ = 0;
    bool serving_ = false;
    std::map<int, void*> bound_;
    std::string name_;
    int slot_ = -1;
    std::map<int, RecAnswer> standing_;
    std::map<int, std::deque<RecAnswer>> queued_;
    std::vector<std::string> log_;
};

// The name of an operation code ("COMMIT", "CONNECT" ...), "OP<n>" for others.
std::string rec_op_name(int op);

}  // namespace ost_test
