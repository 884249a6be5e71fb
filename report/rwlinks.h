// Links of accumulating widgets (lists and sums) to the component objects
// named by their initialize-in and update-in texts, both ways, and the
// totals that follow them: a Group, Format or Detail initialises and updates
// the lists and sums linked to it.
//
// An empty initialize-in names the first Group, Format or Detail (a detail,
// not an instance) whose statements (a group's footer, a format's page
// footer, a detail's own) print an area holding the widget. An empty
// update-in follows from the object found for initialize-in: a Format's
// first detail, a Detail itself, a Group's detail for a sum and the next
// group (or the detail when none follows) for a list.
//
// One thread.
#pragma once

#include <vector>

#include "report/rwhandle.h"

struct RwObject;
struct FieldRecord;

// The objects a list or sum widget is linked to through 2052 (initialize in)
// or 2053 (update in); with form 0 a form of the widget's screen is opened
// for the call. Empty for other widgets and screens without a name.
std::vector<RwObject*> rw_links_of_widget(RwHandle form, FieldRecord* widget, int which);
// The widgets of the object's screen linked to the object through which.
std::vector<FieldRecord*> rw_links_of_object(RwHandle form, RwObject* object, int which);

// Initialises (1) or updates (0) the lists and sums linked to the object.
void rw_totals_update(RwHandle form, RwObject* object, int initialise);
// Subtracts the number in text from the first occurrence of the sum widget
// with that field number when the object initialises it.
void rw_totals_subtract(RwHandle form, RwObject* object, int field_number, const char* text);
