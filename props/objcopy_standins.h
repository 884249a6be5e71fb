// Stand-ins for services that object copy and delete call, whose owning
// modules are being built beside them: the bodies of copying and deleting
// selection groups (declared with the widget operations) and the track length
// of a vertical scale.
//
// Each has the name and arguments its owner gives it and the least behaviour
// these callers need: no group copy or delete is made, and a scale is one line
// high. The owning module replaces it (and removes it from here) when it is
// merged.
#pragma once

struct FieldRecord;

// Selection groups: grp_copy and grp_delete are declared there.
#include "props/widgetops.h"

// Scales: the lines of a vertical scale's track.
int scale_track_lines(const FieldRecord* field);
