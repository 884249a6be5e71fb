// Stand-ins for services that object copy, delete and the tab decks call,
// whose owning modules are being built beside them: the bodies of copying and
// deleting selection groups (declared with the widget operations), the grid
// model's column access and column join, and the track length of a vertical
// scale.
//
// Each has the name and arguments its owner gives it and the least behaviour
// these callers need: no group or grid exists that they could act on, and a
// scale is one line high. The owning module replaces it (and removes it from
// here) when it is merged.
#pragma once

struct FieldRecord;
struct GroupRecord;
struct GridRecord;

// Selection groups: grp_copy and grp_delete are declared there.
#include "props/widgetops.h"

// Grids: the grid of a column field (null for others), its columns (n from
// 1), and joining a field as a column at a position (0: last); 0 or -1.
GridRecord* gw_field_grid(const FieldRecord* field);
int gw_column_count(const GridRecord* grid);
FieldRecord* gw_column_field(const GridRecord* grid, int n);
int gw_field_join(GridRecord* grid, FieldRecord* field, int position);
bool gw_kind_can_be_column(int widget_type);

// Scales: the lines of a vertical scale's track.
int scale_track_lines(const FieldRecord* field);
