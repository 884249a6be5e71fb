// Records the statements that reach dm_dbms, in order, through the database
// interface's statement-event function (dm_set_onevent): a prototyped
// function "tm_test_dbms_recorder(s,s,s,i)" that keeps each statement text.
// The function sees the text after colon expansion, which turns the "::" of
// bind names into ":"; generated statements hold no other colon, so the
// recorder doubles every colon again and keeps the text as it was sent.
//
//   TmScriptModel model{"tmtest"};
//   DbmsRecorder dbms;            // after the scripted models (they reinstall the list)
//   sm_tm_command("SELECT");
//   EXPECT_EQ(dbms.lines(), (Lines{"declare c cursor for select ...", ...}));
#pragma once

#include <string>
#include <vector>

#include "dbi/status.h"
#include "dm_dbi.h"
#include "foundation/install.h"
#include "sm_install.h"

namespace tm_test {

class DbmsRecorder {
public:
    DbmsRecorder() {
        current() = this;
        InstalledFunction record{"tm_test_dbms_recorder(s,s,s,i)", ufn_from(entry), 0, 0, 0, 0};
        int count = 1;
        sm_install(IK_PROTO_FUNCS, &record, &count);
        dm_set_onevent("tm_test_dbms_recorder");
    }
    ~DbmsRecorder() {
        dm_set_onevent("");
        current() = nullptr;
    }
    DbmsRecorder(const DbmsRecorder&) = delete;
    DbmsRecorder& operator=(const DbmsRecorder&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }

private:
    static DbmsRecorder*& current() {
        static DbmsRecorder* recorder = nullptr;
        return recorder;
    }
    static int entry(const char*, const char* text, const char*, int) {
        if (current() == nullptr) return 0;
        std::string sent;
        for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) sent += *p == ':' ? "::" : std::string(1, *p);
        current()->lines_.push_back(sent);
        return 0;
    }
    std::vector<std::string> lines_;
};

// The number of rows a query finds (-1 when it fails), read on a cursor of
// its own into @dmtmp, without touching the screen. The statement-event
// function is off meanwhile and afterwards is the recorder's when
// `recording`, else none, so the query is never recorded.
inline int query_row_count(const std::string& query, bool recording) {
    dm_set_onevent("");
    int rows = -1;
    if (dm_dbms(("DECLARE tm_check CURSOR FOR " + query).c_str()) == 0 &&
        dm_dbms("WITH CURSOR tm_check ALIAS @dmtmp") == 0 && dm_dbms("WITH CURSOR tm_check EXECUTE") == 0)
        rows = static_cast<int>(dbi_status_get_int(DBI_ST_ROWCOUNT, 1));
    dm_dbms("WITH CURSOR tm_check CLOSE CURSOR");
    if (recording) dm_set_onevent("tm_test_dbms_recorder");
    return rows;
}

}  // namespace tm_test
