// Library files in format 6: the read-only driver for libraries made by earlier
// versions of the runtime.
//
// The two layouts of the format are described at the head of lib6.cpp. A
// format-6 library is always used read-only and without locks; its whole
// directory is read once when it is opened. The library layer (library.h)
// calls the driver's operations; nothing else calls them directly.
#pragma once

#include "foundation/library.h"

// Layout flags of a format-6 library.
constexpr int LIB6_RECORD_LAYOUT = 1;
constexpr int LIB6_TYPE_RECORD = 2;

// The format-6 library handle: the common part, then the driver's state.
struct Lib6Library : KvLibrary {
    KvLibStats stats;     // computed while the directory is read
    int layout;           // LIB6_...
    int32_t cm_offset;    // the configuration-management record, 0 when none
    int32_t trailer;      // where the end record starts
};

// Registers the format-6 driver with the library layer (done at start-up).
void kv_lib6_register();
// The open function (called by the library layer with an open file object).
KvLibrary* kv_lib6_open(KvFile* file, KvLibError* error);
