// Mouse clicks on fields, arrays and windows: the hook's local processing of
// mouse keys, the element and zone under the pointer and selection drags; see
// mouse.h.
#include "interaction/inputloop.h"
#include "interaction/mouse.h"
#include "screens/screenrec.h"
#include "sm_keys.h"

namespace {

struct SelectionDrag {
    bool active = false;
};

SelectionDrag g_drag;

}  // namespace

bool mouse_drag_active() { return g_drag.active; }

void mouse_drag_cancel() { g_drag = SelectionDrag{}; }

bool mouse_drag_shows_selected(const ElementRecord*, int, bool own_selected) { return own_selected; }

ElementRecord* mouse_zone_at(ScreenRecord*, int, int) {
    MouseLastEvent& e = mouse_last_event();
    e.element = nullptr;
    e.zone = MZONE_NONE;
    return nullptr;
}

int mouse_field_click() { return 0; }

int mouse_local_process(KeyEvent* event) {
    if (event->key != MOUS && event->key != MDBL) return 3;
    return 0;
}
