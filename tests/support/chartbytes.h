// The bytes of chart records as screens store them, for screens built in
// tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ost_test {

// A bar chart of one data set whose y values come from the source (a field
// name, or a literal list such as "=10 20 40"), drawn in the application
// colour when one is given (not negative).
std::vector<uint8_t> bar_chart_record(const std::string& source, int data_colour = -1);

}  // namespace ost_test
