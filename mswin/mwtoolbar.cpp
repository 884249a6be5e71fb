// Toolbar descriptors, placement and docking (see mwtoolbar.h).
#include "mswin/mwtoolbar.h"

#include "mswin/mwframebars.h"

bool mw_new_menu_style(const std::string&) { return true; }
ToolbarDescriptor* mw_toolbar_desc_get(const char*) { return nullptr; }
ToolbarDescriptor* mw_toolbar_desc_find(const char*) { return nullptr; }
void mw_toolbar_descs_free() {}
int mw_toolbar_prop_get(const char*, int, int32_t*) { return -2; }
int mw_toolbar_prop_set(const char*, int, const int32_t*) { return -2; }
void mw_toolbar_show(const char*, int) {}
void mw_toolbar_float_at(const char*, int, int) {}
int mw_dockbar_site(UINT) { return -1; }
UINT mw_site_to_dockbar(int32_t) { return 0; }
DWORD mw_site_to_align(int32_t) { return 0; }
UINT mw_toolbar_dock_id(const SMPiMwToolBar*) { return 0; }
SMPiMwToolBar* mw_toolbars_installed() { return nullptr; }
void mw_toolbars_install(SMPiMwToolBar*) {}
void mw_toolbars_uninstall() {}
void mw_toolbars_installed_set(SMPiMwToolBar*) {}
SMPiMwToolBar* mw_toolbar_find(const char*) { return nullptr; }
SMPiMwToolBar* mw_toolbar_find_in(SMPiMwToolBar*, const char*) { return nullptr; }
int mw_toolbar_order(const SMPiMwToolBar*, const SMPiMwToolBar*) { return 0; }
void mw_toolbars_sort(SMPiMwToolBar*) {}
void mw_toolbar_apply(SMPiMwToolBar*, bool*) {}
int mw_toolbars_refresh() { return 0; }
void mw_toolbar_state_read(SMPiMwToolBar*) {}
void mw_toolbars_show(SMPiMwToolBar*, bool, bool) {}
