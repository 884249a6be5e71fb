// Stand-ins for services of modules not in the tree yet; see menu_standins.h.
#include "interaction/menu_standins.h"

#include "screens/screenrec.h"

namespace {

int g_input_state = 0;
MouseLastEvent g_mouse_event{};

constexpr uint32_t kCursorMoved = 0x400000;

}  // namespace

int& inp_state_flags() { return g_input_state; }

void crs_screen_cursor_update(ScreenRecord* screen) {
    if ((screen->flags & (kCursorMoved | SCR_REDRAW)) == 0) return;
    screen->flags &= ~kCursorMoved;
    if ((screen->flags & SCR_EDIT_MODE) != 0 || screen->current_element == nullptr) return;
    screen->cursor_line = screen->current_element->line;
    screen->cursor_column = screen->current_element->column;
}

MouseLastEvent& mouse_last_event() { return g_mouse_event; }

ScreenChangeHook change_hook_get() { return nullptr; }
