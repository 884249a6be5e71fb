// Fuzz target: any image as a screen file, read detached by the screen-file
// reader the runtime uses for every form and window.
#include <cstddef>
#include <cstdint>

#include "foundation/kvfile.h"
#include "fuzz/fuzz_support.h"
#include "integration/chartrec.h"
#include "screens/screenrec.h"
#include "screens/scrread.h"
#include "screens/splitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Chart boxes bring their settings record to the reader; framesets their
    // splitter and pane records.
    static const bool charts = [] {
        chart_props_init();
        splitter_screen_install();
        return true;
    }();
    (void)charts;
    KvFile* file = fuzz::image_file(data, size);
    if (file == nullptr) return 0;
    ScreenRecord* screen = nullptr;
    // The reader closes the file.
    if (scr_file_load(file, &screen) == 0 && screen != nullptr) scr_record_free(screen);
    return 0;
}
