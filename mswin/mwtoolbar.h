// Where each toolbar sits: one descriptor per toolbar name, kept from the
// name's first use until the frame is detached from the class library, so a
// menu installed again gets its toolbars back where they were.
//
// The application changes descriptors through the toolbar properties (ops
// 2065 and 2066, on the default toolbar ""), the report writer through
// mw_toolbar_show and mw_toolbar_float_at; op 2055 (mw_toolbars_refresh)
// applies every changed descriptor to its toolbar on the screen and reads the
// real placement back, so the properties follow what the user did with the
// mouse. A descriptor keeps the first 29 characters of a name, and a longer
// name is looked up by those, so it finds its descriptor again.
//
// Sites: 8 floating, 16 top, 32 left, 64 bottom, 128 right (bits 3-7 of the
// current site); 0x100 in the current site sorts the toolbar last.
#pragma once

#include <cstdint>
#include <string>

#include "winsys/win32.h"

class SMPiMwToolBar;

inline constexpr int32_t MW_SITE_FLOAT = 8;
inline constexpr int32_t MW_SITE_TOP = 16;
inline constexpr int32_t MW_SITE_LEFT = 32;
inline constexpr int32_t MW_SITE_BOTTOM = 64;
inline constexpr int32_t MW_SITE_RIGHT = 128;
inline constexpr int32_t MW_SITES_ALL = 248;
inline constexpr int32_t MW_SITE_LAST = 0x100;
inline constexpr int32_t MW_TOOLBAR_HIDDEN = 0x1;
inline constexpr int32_t MW_TOOLBAR_LABELS = 0x2;
inline constexpr size_t MW_TOOLBAR_NAME_MAX = 29;

// The toolbar properties of ops 2065 and 2066.
inline constexpr int MW_PR_TOOLBAR_ALLOWED_SITES = 3232;
inline constexpr int MW_PR_TOOLBAR_CURRENT_SITE = 3233;
inline constexpr int MW_PR_TOOLBAR_HIDDEN = 3234;
inline constexpr int MW_PR_TOOLBAR_SHOW_LABELS = 3235;
inline constexpr int MW_PR_TOOLBAR_X_POSITION = 3236;
inline constexpr int MW_PR_TOOLBAR_Y_POSITION = 3237;

struct ToolbarDescriptor {
    int32_t changed = 1;
    std::string name;  // at most MW_TOOLBAR_NAME_MAX characters
    int32_t allowed_sites = 0;
    int32_t current_site = MW_SITE_TOP;
    int32_t options = 0;
    RECT rect{};  // floating: screen; docked: relative to the frame window's origin
};

// Whether the new menu style holds for the name (allowed sites and flat look).
bool mw_new_menu_style(const std::string& name);

// The descriptor of a name, made when there is none; null when none can be
// made (or for a null name). Lives until mw_toolbar_descs_free.
ToolbarDescriptor* mw_toolbar_desc_get(const char* name);
ToolbarDescriptor* mw_toolbar_desc_find(const char* name);
void mw_toolbar_descs_free();

// Ops 2065 and 2066 on the default toolbar: -18 done, -2 another property,
// -1 when no descriptor could be made.
int mw_toolbar_prop_get(const char* name, int property, int32_t* value);
int mw_toolbar_prop_set(const char* name, int property, const int32_t* value);
// For the report writer.
void mw_toolbar_show(const char* name, int show);
void mw_toolbar_float_at(const char* name, int x, int y);

// Site mappings.
int mw_dockbar_site(UINT dock_bar_id);
UINT mw_site_to_dockbar(int32_t sites);
DWORD mw_site_to_align(int32_t sites);
UINT mw_toolbar_dock_id(const SMPiMwToolBar* toolbar);

// The installed chain (its head), or null.
SMPiMwToolBar* mw_toolbars_installed();
void mw_toolbars_install(SMPiMwToolBar* chain);
void mw_toolbars_uninstall();
// Forgets the installed chain without touching it (attach and chain deletion).
void mw_toolbars_installed_set(SMPiMwToolBar* chain);
SMPiMwToolBar* mw_toolbar_find(const char* name);
SMPiMwToolBar* mw_toolbar_find_in(SMPiMwToolBar* from, const char* name);
int mw_toolbar_order(const SMPiMwToolBar* a, const SMPiMwToolBar* b);
void mw_toolbars_sort(SMPiMwToolBar* chain);
void mw_toolbar_apply(SMPiMwToolBar* toolbar, bool* layout_pending);
// Op 2055. 0.
int mw_toolbars_refresh();
void mw_toolbar_state_read(SMPiMwToolBar* toolbar);
void mw_toolbars_show(SMPiMwToolBar* first, bool hide, bool whole_chain);
