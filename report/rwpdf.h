// The "pdf" driver: a report as a PDF document, made by the PDF output
// library VelPDF32 (libVelPDF32.so, platform/pdf) that it loads by name at
// run time. Opening fails with a message when the library cannot be loaded.
//
// One thread.
#pragma once

#include "report/rwhandle.h"

int rw_pdf_driver(RwHandle device, int op, void* arg);
// The PDF text encoding of a character-set code: "ISO8859-2" to "ISO8859-10"
// for 5 to 13, "ISO8859-13" to "ISO8859-15" for 109 to 111, "CP1250" to
// "CP1258" for 2250 to 2258, else "StandardEncoding".
const char* rw_pdf_encoding(int charset);
