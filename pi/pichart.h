// The chart layer as the presentation layer sees it: loading the chart
// library, building a chart box's data and telling charts that a field they
// draw from changed.
//
// The chart library is not part of this build: the layer is never loaded, so
// starting it does nothing, data cannot be built and field changes reach no
// chart.
#pragma once

struct BoxObject;
struct FieldRecord;

// Loads and starts the chart library on first use (mode 1); 0 when done or
// when it cannot be loaded.
int chart_layer_start(int mode);
// Non-zero while the chart library is loaded.
int chart_layer_loaded();
// Builds the chart of a chart box and hands it to the library: -7 when the
// library is not loaded, 0 for a box without a chart definition.
int chart_data_build(BoxObject* box);
// A field changed: marks the charts drawing from it for a redraw (only while
// the library is loaded).
void chart_notify_field_change(FieldRecord* field, int flag);
