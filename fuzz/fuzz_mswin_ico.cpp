// Fuzz target: any bytes as an ".ico" file through the Windows driver's icon
// reader, then made into an icon of the window layer's display.
#include <cstddef>
#include <cstdint>

#include "mswin/mwicons.h"
#include "winsys/testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    winsys::reset();
    if (HICON icon = mw_icon_from_ico_bytes(data, size)) DestroyIcon(icon);
    return 0;
}
