// The printer device of the report writer: the device that runs with the
// view, print and printtofile switches open, and that the viewer prints its
// document through.
//
// One thread.
#pragma once

#include "report/rwhandle.h"

struct RwRunRequest;

// Kinds of printer device.
enum RwPrinterKind {
    RW_PRINTER_VIEW = 0,       // a metafile for the viewer: the invocation's output file, else a preview file
    RW_PRINTER_PRINT = 1,      // the printer driver, spooled
    RW_PRINTER_TO_FILE = 2,    // the printer driver into a file the user names
};
// Opens the printer device of a kind for an invocation (null: none); 0 when
// it cannot be opened (after the error).
RwHandle rw_printer_device_open(int kind, RwRunRequest* request);
