// Stand-ins for services of modules not in the tree yet; see inputloop_standins.h.
#include "interaction/inputloop_standins.h"

namespace {

MouseClickState g_click{};

}  // namespace

int zoom_resume() { return 0; }
int zoom_leave_if_moved() { return 0; }
int zoom_step_back() { return 0; }


TabCardExt* tab_card_ext(const FieldRecord*) { return nullptr; }
TabCardExt* tab_widget_card(const FieldRecord*) { return nullptr; }
ElementRecord* tab_card_element(TabCardExt*) { return nullptr; }
int tab_card_show(TabCardExt*) { return 0; }
int tab_card_hide_chain(TabCardExt*, TabCardExt*, int) { return 0; }
int tab_screen_card_exit_entry() { return 0; }
int tab_card_member_fields(TabCardExt*, int*, int) { return 0; }
int tab_card_compare(const ElementRecord*, const ElementRecord*) { return 0; }

const char* pr_occ_control_string(const ElementRecord*, int) { return nullptr; }

MouseClickState& mouse_click_state() { return g_click; }


