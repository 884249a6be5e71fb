// The menu objects shared by the menu calls, the bar's drawing and the menu
// loop: a menu is a list of items, each a command, a separator or the entry
// of a popup, with its text, state and data.
#pragma once

#include <string>
#include <vector>

#include "core/world.h"

namespace ws {

struct MenuItem {
    UINT type = MFT_STRING;  // MFT_ bits
    UINT state = 0;          // MFS_ bits
    UINT id = 0;
    HMENU submenu = nullptr;
    ULONG_PTR data = 0;
    std::string text;
    HBITMAP bitmap = nullptr;
};

struct Menu : Object {
    Menu() : Object(Kind::menu) {}
    bool popup = false;
    std::vector<MenuItem> items;
    HWND system_of = nullptr;  // the window whose system menu this is
};

Menu* menu_of(HMENU menu);
// The item a position or command names; by command the submenus are searched
// and *holder is the menu that holds it. Null when there is none.
MenuItem* menu_find(HMENU menu, UINT item, bool by_position, HMENU* holder = nullptr, int* index = nullptr);
// The item's flags as WM_MENUSELECT and GetMenuState give them.
UINT menu_item_flags(const MenuItem& item);
// The text without its "&" marks and without what follows a tab.
std::string menu_plain_text(const std::string& text);
// The item's mnemonic (lower case), or 0.
int menu_mnemonic(const MenuItem& item);

// Sizes, in pixels.
inline constexpr int kMenuBarHeight = 18;
inline constexpr int kMenuItemHeight = 18;
inline constexpr int kMenuSeparatorHeight = 8;
inline constexpr int kMenuBarPad = 6;        // left and right of a bar entry's text
inline constexpr int kMenuPopupMargin = 18;  // left of a popup item's text, room for the check
inline constexpr int kMenuButton = 16;       // a picture entry on the bar

int menu_text_width(const std::string& text);
// The bar entries' rectangles in window coordinates.
std::vector<RECT> menu_bar_layout(HWND hwnd);
// Destroys a window's system menu and menu bar as the window goes.
void menu_forget_window_objects(HWND hwnd);
// A window's system menu was put back: a maximised MDI child's entry on the
// frame's bar takes the new one.
void mdi_system_menu_changed(HWND hwnd);
// Forgets the MDI clients of the world before.
void mdi_reset();
// The bar entry being shown highlighted while the menu loop runs, or -1.
int menu_bar_hilite(HWND hwnd);

}  // namespace ws
