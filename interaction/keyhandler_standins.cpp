// Stand-ins for services of modules not yet in the tree; see keyhandler_standins.h.
#include "interaction/keyhandler_standins.h"

#include <cstring>

#include "screens/bits.h"
#include "sm_field.h"
#include "sm_window.h"

bool help_key(int) { return false; }

int zoom_field(int, int) { return 0; }

int optmnu_key(KeyEvent*) { return 0; }

int scale_minimum(const FieldRecord*) { return 0; }
int scale_maximum(const FieldRecord*) { return 0; }
int scale_step(const FieldRecord*) { return 1; }
int scale_value(const ElementRecord*) { return 0; }
void scale_value_put(ElementRecord*, int) {}
