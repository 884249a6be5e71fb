// The run request of a report invocation: what a report command string
// names (driver, files, page settings) and its switches. The command-string
// parser fills it; the device layer and the output-file checks read it.
//
// One thread.
#pragma once

#include "report/rwpage.h"

struct RwRunRequest {
    const char* driver;        // driver name, or null for the default
    const char* device_file;   // device capability file, or null
    const char* output_file;   // output file, or null
    const char* spool;         // spool destination, or null
    const char* printer;       // printer name, or null
    PageSettings page;         // its driver settings object moves into the device
    int overwrite;             // 1: an existing output file is replaced
    int append;                // 1: output is appended to an existing file
    int closepage;             // 1: the output continues a document page by page
    int nocancel;              // 1: no status window
};
