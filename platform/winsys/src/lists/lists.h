// What the list box, the combo box and the combo box's list popup share
// inside the layer: the classes' registration, and the calls between a combo
// box and its "ComboLBox" popup while the popup is dropped.
#pragma once

#include <memory>
#include <unordered_map>

#include "core/world.h"
#include "winsys/lists.h"
#include "winsys/win32.h"

namespace ws {

// The state of each control window, by handle value: made at WM_NCCREATE,
// erased at WM_NCDESTROY. State whose window went without WM_NCDESTROY (a
// world reset) is dropped when the next is made.
template <class T>
class StateTable {
public:
    T* get(HWND hwnd) const {
        auto it = map_.find(value_of(hwnd));
        return it != map_.end() ? it->second.get() : nullptr;
    }
    T* make(HWND hwnd) {
        for (auto it = map_.begin(); it != map_.end();) {
            if (window_of(handle_of<HWND>(it->first)) == nullptr)
                it = map_.erase(it);
            else
                ++it;
        }
        auto state = std::make_unique<T>();
        state->self = hwnd;
        T* raw = state.get();
        map_[value_of(hwnd)] = std::move(state);
        return raw;
    }
    void erase(HWND hwnd) { map_.erase(value_of(hwnd)); }

private:
    std::unordered_map<uint32_t, std::unique_ptr<T>> map_;
};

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
// Answers to WM_GETDLGCODE.
inline constexpr LRESULT kDlgWantArrows = 0x0001;
inline constexpr LRESULT kDlgWantMessage = 0x0004;
inline constexpr LRESULT kDlgWantChars = 0x0080;

// A notification to the control's parent: WM_COMMAND with the id and the code.
void notify_parent(HWND control, WORD code);
// The brush and colours the parent gives through WM_CTLCOLOR*; the default
// answer when the parent gives none. The dc's colours are set by the answer.
HBRUSH parent_brush(HWND control, HWND parent, UINT message, HDC dc);
// The height of a row of text in the font (its tmHeight).
int font_row_height(HFONT font);

}  // namespace ws
