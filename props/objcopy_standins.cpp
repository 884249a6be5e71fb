// Stand-ins; see objcopy_standins.h.
#include "props/objcopy_standins.h"

void grp_delete(GroupRecord*) {}
GroupRecord* grp_copy(ScreenRecord*, GroupRecord*, int) { return nullptr; }

GridRecord* gw_field_grid(const FieldRecord*) { return nullptr; }
int gw_column_count(const GridRecord*) { return 0; }
FieldRecord* gw_column_field(const GridRecord*, int) { return nullptr; }
int gw_field_join(GridRecord*, FieldRecord*, int) { return -1; }
bool gw_kind_can_be_column(int widget_type) { return widget_type == 1 || widget_type == 2 || widget_type == 9; }

int scale_track_lines(const FieldRecord*) { return 1; }
