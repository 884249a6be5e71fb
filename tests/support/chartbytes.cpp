/*
 * Builds the record by appending entries to a fixed head, then stores the total size in byte 1.
 */
#include "support/chartbytes.h"

namespace ost_test {

std::vector<uint8_t> bar_chart_record(const std::string& source, int data_colour) {
    std::vector<uint8_t> out{0, 0, 0, 5, 6, 0, 2};   // entry 6: chart type bar
    // The entry's length counts its two length bytes, number and NUL: "=10 20" gives 6 + 4 = 10.
    const size_t length = source.size() + 4;
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length & 0xFF));
    out.push_back(2);                                 // entry 2: the y source
    out.insert(out.end(), source.begin(), source.end());
    out.push_back(0);
    if (data_colour >= 0) out.insert(out.end(), {0, 5, 59, 0, static_cast<uint8_t>(data_colour)});   // entry 59
    out[1] = static_cast<uint8_t>(out.size());
    return out;
}

}  // namespace ost_test
