// Chart support: the chart library loaded and started on demand, charts drawn
// through it, charts following the fields they draw from, and the chart
// library closed at process exit. The presentation layer calls it through
// the functions chart_support_install gives it (pi/pihooks.h).
//
// One thread.
#pragma once

#include "pi/pihooks.h"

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
// Gives the presentation layer the functions above.
void chart_support_install();

// The chart library's entry point of an ordinal, loading the library by name
// first (without starting chart support); null when the library cannot be
// loaded or does not serve the ordinal.
void* chart_library_entry(int ordinal);
// Registers the exit routine that ends the chart library and unloads it.
void chart_close_at_exit_register();
// The exit routine: while chart support runs, End ("End/Exit"); then the
// library is unloaded.
void chart_library_close();
// The chart hook chart support installs into the presentation layer.
void chart_hook(int operation, int value, void* object);
// Reports a negative library result r of an operation:
// "sm_ChartWarning: chart <name> failed: r" on the error output.
void chart_warn(int result, const char* name);
// Gives a chart box a chart file to draw from (null: none): 0, -2 for a box
// that is not a chart, -14 for a format other than the library's own.
int chart_set_file(BoxObject* box, const char* file, const char* format);

// Draws a chart box and saves it: with device "zozaroziD" as a chart file of
// the library (Save), else through the library's device of that name. 0, -2
// for a box that is not a chart, -3 when the library fails, or chart_draw's
// error.
int chart_export(BoxObject* box, const char* output, const char* device);
// Renders a chart file (format "zozaroziD", else -14) to an output through a
// device: -4 when chart support cannot start; the negated result of a failed
// Open, Device or Draw. Device "wmf" is rendered by the presentation layer
// (notification 4616 with the output): its answer -18 gives 0, 0 gives 14,
// another answer b gives -b; -14 without a presentation hook.
int chart_file_render(const char* file, const char* format, const char* output, const char* device);
// Exports a chart file as a GIF of width by height pixels, its background
// transparent when asked: 0, -4 when chart support cannot start, or the
// negated result of the library operation that failed.
int chart_file_to_gif(const char* file, const char* output, int width, int height, int transparent);
// Exports a chart file as an interlaced GIF (of width by height pixels when
// both are above 0) with an HTML image map beside it, its background
// transparent when asked: 0, -4 when chart support cannot start, -3 when a
// library operation fails.
int chart_export_gif_map(const char* chart_file, const char* image_file, int width, int height, int transparent);
