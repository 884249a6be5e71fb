// Widget geometry, form size and object bounds of the presentation layer.
#pragma once

#include <cstdint>

int pi_form_apply_geometry(void* form);
// Raises a record {screen, columns, lines} to the form's content in cells.
int pi_form_content_cells(void* record);
// The pixel position and size of an object; -3 when it has none to give.
int pi_object_bounds(void* object, int all_elements, int16_t* x, int16_t* y, int16_t* width, int16_t* height);
int pi_array_element_bounds(void* record, int element_number);
