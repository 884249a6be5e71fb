// The runtime services the built-in engine calls, by their runtime names.
//
// Linked into the runtime program these are the screen manager's own functions;
// in the driver library a forwarding layer provides the same names through the
// service table the runtime hands over. The engine uses no other services: the
// rest comes from the C library (stream reads and writes, formatting, string and
// memory functions, qsort, remove and rename).
//
//   sm_fmalloc, sm_ffree, sm_strdup                 allocation        "sm_alloc.h"
//   sys_fopen, sys_fclose, sys_fseek, sys_ftell      files             "foundation/osfile.h"
//   sys_expand_base                                  file names        "foundation/osfile.h"
//   sm_tmpnam                                        temporary names   "sm_file.h"
//   sm_tolower                                       case folding      "sm_text.h"
//   sm_msg_get                                       engine code texts "sm_msgs.h"
#pragma once

#include "foundation/osfile.h"
#include "sm_alloc.h"
#include "sm_file.h"
#include "sm_msgs.h"
#include "sm_text.h"
