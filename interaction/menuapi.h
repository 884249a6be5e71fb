// The menu functions of the application interface (sm_menu.h) and the
// internal entry points of the same kind that the screen manager, the key
// sources and the presentation layer call.
//
// Each fills a MenuRequest and calls the menu manager's hook (menumgr.h). The
// exported functions keep their result as the last menu error for
// sm_menu_bar_error; the internal entry points leave it alone, so that the
// screen manager's own menu traffic never hides an application's error.
// Without a hook the entry points answer MNERR_NOT_SUPPORTED (null for those
// that return an entry).
#pragma once

#include "sm_menu.h"

struct InstalledMenu;
struct MenuHolder;
struct ScreenObject;
struct ScreenRecord;

// For the key SFTS read by the key sources: toggles the system menu bar and
// tells the screen manager's change hook (operation 11). Returns the key
// unchanged; other keys pass untouched.
int mnu_sysmenu_key(int key);
// Non-zero: saves the system-menu switch and sets it to value; 0 restores it.
int mnu_sysmenu_lock(int value);
// Called by the display flush; has no effect.
int mnu_flush();
// Refreshes the menu-bar choice after the window stack changed.
int mnu_screen_menu_restore();

// The top entry of a scope (not 1 or 3), or null.
InstalledMenu* mnu_scope_top_get(int scope);
// Pushes an entry on a scope (not 1 or 3); MNERR_NULL for none.
int mnu_scope_push(int scope, InstalledMenu* entry);
// Pops the top entry of a scope (not 1 or 3) without freeing it.
int mnu_scope_pop(int scope);
// Frees a detached installed entry.
int mnu_installed_free(InstalledMenu* entry);

// Removes the pop-up menu that a screen installed for itself (scope 5) when
// the screen is closed: MNERR_NULL for no screen, 0 when it has none.
int mnu_screen_menu_remove(ScreenRecord* screen);
// Gives a screen or a field its menu holder (extension record 9) when it has none.
int mnu_holder_attach(ScreenObject* object);
// Frees a menu holder's contents (its installed menu and its scripts) when its
// object is deleted; the record itself goes with the object's extension chain.
int mnu_holder_free(MenuHolder* holder);

// Records the current screen's cursor as the place of a pop-up request (the
// pop-up menu opens there, for the current field).
void mnu_popup_place_at_cursor();

// The installed menu that a pop-up request opens now, or null.
InstalledMenu* mnu_current_menu_get();
