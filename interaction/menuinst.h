// Menu installation: what the menu bar shows and what keys and pop-up
// requests reach through it.
//
// The scopes of installed menus live in the menu manager (menumgr.h); this
// module adds what follows from them: the mnemonic map of the menu bar that is
// shown, the notices that tell the character-mode driver (its operation 3) and
// the presentation layer (1283, 1284, 1291) of a new bar, the accelerator
// search of keys read by the key sources, and the menu that a pop-up request
// opens (operation 61). It also registers the menu system with the screen
// manager at start-up (mnu_system_init).
//
// One thread.
#pragma once

#include <cstdint>

struct InstalledMenu;
struct MenuDef;

// Values of the mnemonic map.
constexpr uint8_t MNI_MAP_NONE = 0;
constexpr uint8_t MNI_MAP_ACTIVE = 1;
constexpr uint8_t MNI_MAP_INACTIVE = 2;

// Rebuilds the mnemonic map from the menu shown as the bar (null clears it).
void mni_mnemonic_map_build(const MenuDef* menu);
// The map's entry for a key (0 for keys of 256 and above).
uint8_t mni_mnemonic_map_get(int key);
// The key an item's mnemonic stands for (the first non-blank label character
// at or after the mnemonic index, lower case, without Shift), or 0 when the
// item has none.
int mni_item_mnemonic_key(const char* label, int mnemonic);

// Called by the menu manager after it chose the scope to show: when the scope
// or its top entry (or that entry's menu) changed, rebuilds the map and tells
// the driver and the presentation layer. `changed` is true when the manager
// found the choice changed.
void mni_bar_shown(InstalledMenu* top, bool changed);

// Operation 61: the installed menu that a pop-up request opens now, or null.
// MNERR_DATA when no bar scope is shown.
int mni_current_menu(InstalledMenu** out);

// The accelerator and mnemonic check of a key read by the key sources: the
// key, MNBR (the driver pushed the key back for the bar), or XCTL when a
// control string was handed over.
int mnu_accel_key(int key);

// Registers the menu system with the screen manager: the window operations'
// menu steps (screen-menu removal, restore after the stack changed, holder
// release). Run once by start-up.
void mnu_system_init();
