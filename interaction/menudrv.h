// The character-mode menu driver.
//
// Without a presentation layer, menus are shown in the character cells: the
// menu bar as a one-line window at the top of the display, pull-down and
// pop-up menus as bordered windows. Each is built on the fly as a screen image
// (the stored screen format) and opened through the ordinary window functions,
// so the input loop moves between items as between fields. Items become
// fields; choosing an action item hands its control string over and the menu
// answers XCTL.
//
// The driver has one entry (MenuDriverHook), installed by sm_mncrinit6 only
// when no presentation control hook is present:
//   1 run the menu bar, result the key that ended it
//   2 the image for a menu name (the screen manager opens submenus by name)
//   3 redisplay the bar (0) or open the pop-up menu as a pull-down (1)
//   4 set the menu level and drop that level's images
//   5 mnemonic check of a key (the key, or MNBR after pushing it back)
//   6 returns its pointer argument
//   7 the separator character of a style and separator type
//   8 run the pop-up menu that applies now
//   9 leave the bar; 10 enter the bar
// Operations 1, 5, 7 and 8 return a pointer to the result word, 2 the image,
// the others null.
//
// Image layout (records of the screen file, see screens/scrfile.h):
//   file header; screen record (10 bytes: lines, columns, border style (2),
//   border flags, window attribute (2), 0, 0, 0); element counts; one field
//   record per item (15 bytes and the item's attribute items); the item texts
//   (record 22); the control strings of active items (record 26); the menu's
//   screen attributes (record 30); the end record and a 0 byte.
//
// One thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MenuDef;
struct MenuItemDef;
struct ScreenRecord;

using MenuDriverHook = void* (*)(int operation, int argument, void* data);

MenuDriverHook mnd_hook_get();
MenuDriverHook mnd_hook_set(MenuDriverHook hook);

// Operations of the driver that the key sources ask for: run the menu bar,
// run the pop-up menu that applies now. Both answer a pointer to the key.
constexpr int MND_OP_RUN_BAR = 1;
constexpr int MND_OP_RUN_POPUP = 8;

// The driver itself.
void* mnd_driver(int operation, int argument, void* data);

// Menu levels: -1 no character menu, 0 the bar is active, 1 and above
// pull-down and pop-up menus.
int mnd_level();
// The window of the menu opened at the pop-up cell (a pop-up menu, or the
// installed menu opened as a pull-down there) while it is open, else null.
const ScreenRecord* mnd_popup_window();

// Styles of a built image.
constexpr int MND_STYLE_BAR = 0;
constexpr int MND_STYLE_BOX = 1;

// Menu names of the built-in images.
constexpr const char* MND_MORE_MENU = "More_Menu";
constexpr const char* MND_SYSTEM_MENU = "sm_viewport_menu";
// The menu shown for a submenu that does not exist or is empty.
constexpr const char* MND_NULL_MENU = "_null_menu";
// The message whose text (leading blanks skipped) labels the more item.
constexpr int MND_MSG_MORE = 32814;

// One item as the image shows it.
struct MenuShownItem {
    const MenuItemDef* item;   // null for the driver's own system item
    int line;
    int column;
    int width;
    std::string text;          // exactly width characters
    bool active;
};

// The items of a menu laid out in a style, as the image shows them.
std::vector<MenuShownItem> mnd_layout(const MenuDef* menu, int style, int* lines, int* columns);
// The screen image of a menu in a style.
std::vector<uint8_t> mnd_image_build(const MenuDef* menu, int style);

// The control string of the last item chosen (empty when none), for callers
// that run it themselves and for checks.
const std::string& mnd_last_choice();

// The number of display lines reserved at the top for the bar: option
// MB_LINES_PROT while the driver is installed and a bar is shown. The display
// model reads the option each time it places a window (scr_menu_bar_lines),
// so a change of the option takes effect with the next window placed.
void mnu_bar_lines_reserve();

// Start-up: installs the driver when no presentation control hook is present,
// and the menu manager hook. 0.
extern "C" int sm_mncrinit6(void);
