// Report runs: a command string opens the report screen as a hidden form,
// selects a report in it, binds the arguments to its parameters and walks its
// formats, details, instances and statements, printing areas into an output
// stream (rwoutput.h). Subreports run nested invocations that share the
// stream and the forms of the top-level run.
//
// An invocation is a typed handle of type 3 (RwRun). Stop codes travel as
// the error channel's worst code (rwerror.h) with severities 2 to 8:
//   2 abort, 3 end report (Zel rule), 4 end run, 5 end report,
//   6 end detail, 7 end group (Zel rule), 8 skip.
//
// One thread.
#pragma once

#include <string>
#include <vector>

#include "report/rwhandle.h"
#include "report/rwpage.h"

struct KvLibrary;
struct RwObject;
struct RwRunRequest;

// Stop codes: severities of the error channel's worst code.
enum RwStopCode : int {
    RW_STOP_ABORT = 2,
    RW_STOP_END_REPORT_ZEL = 3,
    RW_STOP_END_RUN = 4,
    RW_STOP_END_REPORT = 5,
    RW_STOP_END_DETAIL = 6,
    RW_STOP_END_GROUP = 7,
    RW_STOP_SKIP = 8,
};

// Run modes.
constexpr int RW_MODE_DIALOG = 0;
constexpr int RW_MODE_ZEL = 5;
constexpr int RW_MODE_API = 6;

// Invocation flags.
constexpr int RW_RUN_CALLER_LAYOUT = 0x1;
constexpr int RW_RUN_CALLER_GROUPS = 0x2;

// Keep-mask bits.
constexpr int RW_KEEP_HEADER = 0x1;
constexpr int RW_KEEP_ROW = 0x2;

struct RwRun {
    RwObject* tree;
    RwObject* report;
    RwObject* format;
    std::vector<RwObject*>* groups;   // groups tested for breaks, outermost first (owned)
    int own_first;                    // index of the first own group in groups
    PageSettings page;
    int mode;
    int keep_mask;
    int flags;
    int output_produced;
    char* saved_options;
    char* options_copy;
    int height_limit;                 // twips, -1 unlimited
    int indent;                       // twips
    RwHandle root;
    std::vector<RwHandle>* forms;     // root only (owned)
    RwHandle parent;
    RwHandle form;
    RwHandle output;
    RwHandle detail;
    int printed_body;
    int switches[3];                  // overwrite, append, closepage
    int warning_level;
};

RwRun* rw_run_get(RwHandle run);

// Entry of every command run: 0 or -1.
int rw_run_report_command(int mode, const char* command, int select_open);
int rw_run_local(RwRunRequest* request, int mode, int select_open);
// A remote run: the middleware hook's request 121 with an RwRemoteRun; 0
// whatever the hook answers. Without the hook error 82 is reported and the
// result is 2.
int rw_run_remote(RwRunRequest* request);

// The record of middleware request 121.
struct RwRemoteRun {
    const char* service;          // the request's service, else "sm_run_report"
    const char* command;
    const char* device_options;
    const char* layout_options;
    int async;
};
constexpr int RW_MIDDLEWARE_RUN = 121;

// The report screens of a library, each once, in the library's order.
std::vector<std::string> rw_library_reports(KvLibrary* lib);

// A report of a library file: "library!screen" runs the report screen of
// that name in the library, "library" alone its first report screen. While
// the object lives the library stays open, so that the screen is found.
// A file that is no library leaves the names as they are.
class RwLibraryReport {
public:
    RwLibraryReport(const char* file, const char* report);
    ~RwLibraryReport();
    RwLibraryReport(const RwLibraryReport&) = delete;
    RwLibraryReport& operator=(const RwLibraryReport&) = delete;
    // The report screen to open and the report in it to run (null: its first).
    const char* file() const { return file_; }
    const char* report() const { return report_; }

private:
    KvLibrary* library_ = nullptr;
    std::string screen_;
    const char* file_;
    const char* report_;
};

RwHandle rw_report_open(const char* file, int mode, int select_open, RwHandle parent, RwHandle output);
RwHandle rw_report_select(RwHandle invocation, const char* name);
void rw_report_run(RwHandle run, const std::vector<std::string>& values);
void rw_report_end(RwHandle run);
void rw_report_close(RwHandle invocation);

// The argument list text as values; 0, or 1 after error 81.
int rw_args_parse(const char* text, std::vector<std::string>* values);
int rw_statement_run(RwHandle run, RwObject* statement);
int rw_subreport_run(RwHandle run, const char* text, RwObject* statement);

// What the output stream asks of an invocation.
const PageSettings* rw_run_page(RwHandle run);
// The format in force and the report that owns it (through callers).
RwObject* rw_run_format(RwHandle run, RwHandle* owner);
// Charges printed height to the run and its callers.
void rw_run_charge(RwHandle run, int height, int body);

// Whether a report of that screen name runs in the invocation or its callers
// (installed as the report forms' question).
int rw_run_form_running(RwHandle parent, const char* name);

// Installed function names of the Zel report statements go through event 42.
int rw_run_zel_statement(int value, const char* text);
