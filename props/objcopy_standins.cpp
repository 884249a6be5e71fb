// Stand-ins; see objcopy_standins.h.
#include "props/objcopy_standins.h"

// Leaves selection groups alone, answers null for a group copy and one line for any scale.
void grp_delete(GroupRecord*) {}
GroupRecord* grp_copy(ScreenRecord*, GroupRecord*, int) { return nullptr; }

int scale_track_lines(const FieldRecord*) { return 1; }
