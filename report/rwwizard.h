// The functions that reports made by the report wizard call: builders of the
// names of the wizard's generated widgets, which answer a name only when an
// object of that name is on the current screen, and two functions that lay
// the occurrences of a synchronised group out as labels (a transposition into
// columns, and a data source that hands the occurrences over one screenful of
// rows at a time).
//
// One thread.
#pragma once

#include <string>

// The name from a prefix, a first and an optional (empty: none) second name,
// as the wizard names its widgets: at most 29 characters of the first name
// alone, else at most 14 of each joined by "_", a longer name keeping its
// last 3 characters; the prefix "L" upper-cases the first name's first letter.
std::string wz_widget_name(const char* prefix, const char* first, const char* second);

// Resets the count of wz_fetch_labels (between tests and runs).
void wz_fetch_labels_reset();

extern "C" char* wz_widget_field(const char* name);
extern "C" char* wz_widget_label(const char* name);
extern "C" char* wz_widget_history(const char* name, const char* second);
extern "C" char* wz_widget_graph(const char* name);
extern "C" char* wz_widget_index(const char* name);
extern "C" char* wz_widget_tv(const char* name);
extern "C" char* wz_widget_total(const char* name, const char* second);
extern "C" int wz_sort_labels(const char* name);
extern "C" int wz_fetch_labels(const char* name);
