// The shell's allocator: SHGetMalloc hands out the task allocator, through
// which the caller frees the item lists the folder browser answers.
// The task allocator and IMalloc are the COM basics' (winsys/com.h).
#pragma once

#include "winsys/types.h"

#include "winsys/com.h"

extern "C" {
// The shell's allocator, with one reference the caller releases.
HRESULT SHGetMalloc(IMalloc** out);
}
