// The "pdf" driver: a report as a PDF document, made by the PDF output
// library VelPDF32 (libVelPDF32.so, platform/pdf) that it loads by name at
// run time. Opening fails with a message when the library cannot be loaded.
//
// One thread.
#pragma once

#include "report/rwhandle.h"

int rw_pdf_driver(RwHandle device, int op, void* arg);
