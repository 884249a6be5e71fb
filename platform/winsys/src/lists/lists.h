// What the list box, the combo box and the combo box's list popup share
// inside the layer: the classes' registration, and the calls between a combo
// box and its "ComboLBox" popup while the popup is dropped.
#pragma once

#include "controls/controls.h"
#include "winsys/lists.h"
#include "winsys/win32.h"

namespace ws {


// Registers "ListBox", "ComboLBox" and "ComboBox" as system classes.
void register_list_classes();
void register_listbox_classes();
void register_combobox_class();

// The popup tells its combo box that the highlighted item was chosen (a click
// on it), or that the drop-down is to close without a choice (a click
// elsewhere, the capture taken away).
void combo_list_chosen(HWND combo);
void combo_list_cancelled(HWND combo);
// The combo box tells its popup that it opened under a held button: the
// release over an item chooses it, a release elsewhere leaves the list open.
void list_track_from_press(HWND list);

// Parameters shared by both controls.
inline constexpr int kTextMargin = 2;  // pixels between a row's left edge and its text

// The height of a row of text in the font (its tmHeight).
int font_row_height(HFONT font);

}  // namespace ws
