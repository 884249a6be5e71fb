// A recording chart library under the chart library's name, for the driver's
// chart-window tests: it serves the device-context, draw and metafile-export
// operations, records each call and answers what the test set. Its draw fills
// the device context it was given with the colour the test set.
#pragma once

#include <string>
#include <vector>

#include "platform/chart/sti32.h"

struct Sti32RecordedCall {
    int ordinal = 0;
    std::string text;             // the text argument (53, 166)
    std::vector<int> numbers;     // the integer arguments
    Sti32DeviceContext device{};  // the device record (53)
};

struct Sti32Record {
    std::vector<Sti32RecordedCall> calls;
    int device_answer = 0;    // ordinal 53
    int draw_answer = 0;      // ordinal 20
    int export_answer = 0;    // ordinal 166
    unsigned long draw_colour = 0x0000FF;  // COLORREF the draw fills with (red)
};

// The record the library keeps (exported as "sti32_record").
using Sti32RecordAccess = Sti32Record* (*)();
