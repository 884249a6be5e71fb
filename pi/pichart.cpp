// The chart layer while the chart library is not part of the build; see
// pichart.h.
#include "pi/pichart.h"

namespace {
// chart_data_build's answer while the library is not loaded.
constexpr int kNotLoaded = -7;
}  // namespace

int chart_layer_start(int) { return 0; }

int chart_layer_loaded() { return 0; }

int chart_data_build(BoxObject*) { return kNotLoaded; }

void chart_notify_field_change(FieldRecord*, int) {}
