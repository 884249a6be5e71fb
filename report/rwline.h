// A buffered line of report output: the items of one line of a band, as the
// output stream hands them to the device.
//
// One thread.
#pragma once

#include "report/rwpage.h"

struct RwLine {
    int indent;          // horizontal position in twips (the report's indent plus the area's offset)
    int justification;   // the printing statement's line justification: 1 centre, 2 left, 3 right
    int height;          // twips
    OutputItem* items;   // headed by an empty line-head item (RW_ITEM_LINE_HEAD)
    RwLine* next;
};
