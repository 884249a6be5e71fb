// The run request of a report invocation: what a report command string
// names (report, files, driver, page settings) and its switches. The
// command-string parser (report/rwcommand.h) fills it; the device layer and
// the output-file checks read it.
//
// Texts filled by rw_command_parse are owned by the request and freed by
// rw_request_free; callers that fill a request by hand keep their own texts
// and never call rw_request_free on it. Integers are -1 while not given.
//
// One thread.
#pragma once

#include "report/rwpage.h"

struct RwRunRequest {
    const char* driver;        // driver name, or null for the default
    const char* device_file;   // device capability file, or null
    const char* output_file;   // output file, or null
    const char* spool;         // spool destination, or null
    const char* printer;       // printer name, or null ("" the default printer)
    PageSettings page;         // its driver settings object moves into the device
    int overwrite;             // 1: an existing output file is replaced
    int append;                // 1: output is appended to an existing file
    int closepage;             // 1: the output continues a document page by page
    int nocancel;              // 1: no status window
    int view;                  // 1: the result is shown in the viewer
    const char* file_name;     // library or report file (quotes removed)
    const char* report_name;   // report inside the file
    const char* arguments;     // the parenthesised argument list as written
    const char* service;       // service of a remote run
    int remote;                // 1: remote run (also when a service is named)
    int async;                 // 1: asynchronous remote run
    int warnings;              // 0 shown, 1 suppressed, -1 not given
    int print;                 // 1: print
    int printtofile;           // 1: print to a file
    int frompage, topage;      // page numbers
    const char* command;       // the first word as written
    const char* device_options;  // options of the device group, each " name..."
    const char* layout_options;  // options of the layout group
    void* printer_settings;    // the Windows side's printer settings, or null
};
