// Chart support as the presentation layer sees it: starting and stopping the
// chart library, drawing a chart box and telling charts that a field they draw
// from changed. The chart support itself is part of the integration services
// (integration/chartsupport.cpp); the chart hook it installs while it runs is
// in pi/pihooks.h.
#pragma once

struct BoxObject;
struct FieldRecord;

// mode 0 stops, 1 starts, 2 disables chart support for the run; the new
// state (0 or 1).
int chart_support_set(int mode);
// 1 while chart support runs, else 0.
int chart_support_state();
// Draws a chart box through the chart library: 0 (also for a box without a
// chart record), or -7 while chart support is not running.
int chart_draw(BoxObject* box);
// A field changed (value: its new text, or null): every chart drawing from
// it is redrawn.
void chart_notify_field_change(FieldRecord* field, const char* value);
