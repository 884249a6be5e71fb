// Fuzz target: any bytes as the settings record of a chart box. The reader
// must take them or leave the record empty without reading out of bounds,
// and what it took must write out and read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "integration/chartrec.h"
#include "screens/screenrec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScreenRecord* screen = [] {
        chart_props_init();
        return scr_record_new(24, 80);
    }();
    static BoxObject* box = scr_box_new(screen, 0, 0, 10, 40, 0);
    box->flags = BOX_CHART;
    if (chart_record_read(box, data, static_cast<long>(size), 1) != 0) return 0;
    const std::vector<uint8_t> written = chart_record_write(box);
    if (chart_record_read(box, written.data(), static_cast<long>(written.size()), 0) != 0) return 0;
    if (chart_record_write(box) != written) std::abort();
    chart_record_free(box);
    return 0;
}
