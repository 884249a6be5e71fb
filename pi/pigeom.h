// Widget geometry, form size and object bounds of the presentation layer.
#pragma once

#include <cstdint>

// An object of a form: kind 2 field, 3 label, 4 graph object.
struct PiObjectRef {
    int16_t kind;
    int16_t reserved;
    void* object;
};

int pi_form_apply_geometry(void* form);
// Raises a record {screen, columns, lines} to the form's content in cells.
int pi_form_content_cells(void* record);
// The pixel position and size of an object (of a field, of all its elements
// or of the first only); 0, or -3 when it has no presentation object or a
// query fails.
int pi_object_bounds(const PiObjectRef* object, int all_elements, int16_t* x, int16_t* y, int16_t* width,
                     int16_t* height);
// The pixel rectangle of element n of the field the record names; 0 or -3.
int pi_array_element_bounds(void* record, int element_number);
// Prototyped functions that start-up registers (installed-function kind 20).
extern "C" int sm_adjust_area();
extern "C" int sm_win_shrink();
