// The mouse on grids in character mode, and the column-click action; see
// gridmouse.h.
#include "interaction/gridmouse.h"

int grid_mouse_press() { return 1; }

bool grid_row_bar_press(GridRecord*, int, int) { return false; }

bool grid_column_bar_press(GridRecord*, int, int) { return false; }

int grid_occurrence_at(const ElementRecord*, int) { return -1; }

bool grid_column_drag(GridRecord*, FieldRecord*, int, GridColumnClickFn) { return false; }

int grid_column_click(int) { return 0; }
