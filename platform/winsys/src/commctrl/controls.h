// What the common controls share: per-window state kept by handle, the
// notification to a control's parent, and the font a control draws with.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/world.h"

namespace ws {

// The state of each window of one control class, by handle value. The map
// lives as long as the process, so a world reset that drops windows without
// their messages leaves nothing unreachable; a window's state goes with its
// WM_NCDESTROY.
template <class T>
class ControlStates {
public:
    T* get(HWND hwnd) {
        auto it = states_.find(value_of(hwnd));
        return it == states_.end() ? nullptr : it->second.get();
    }
    T* make(HWND hwnd) {
        auto& slot = states_[value_of(hwnd)];
        slot = std::make_unique<T>();
        return slot.get();
    }
    void drop(HWND hwnd) { states_.erase(value_of(hwnd)); }
    // Calls f(hwnd, state) for each live window; f may make or destroy
    // windows of the class.
    template <class F>
    void each(F f) {
        std::vector<uint32_t> values;
        for (auto& entry : states_) values.push_back(entry.first);
        for (uint32_t value : values) {
            HWND hwnd = handle_of<HWND>(value);
            if (T* state = get(hwnd); state != nullptr && window_of(hwnd) != nullptr) f(hwnd, *state);
        }
    }

private:
    std::unordered_map<uint32_t, std::unique_ptr<T>> states_;
};

// Sends WM_NOTIFY with a bare header from the control to its parent.
LRESULT cc_notify_parent(HWND control, UINT code);
// The control's font (WM_SETFONT), or the GUI font.
HFONT cc_font(HFONT set);
// Registers a control class as a system class without a class cursor (the
// world's cursors do not outlive a reset, the classes do).
void cc_register_class(const char* name, WNDPROC proc, UINT style);

// Registrations of each control (src/commctrl/*.cpp).
void tab_register();
void tooltip_register();
void trackbar_register();
void statusbar_register();
// The tooltips' part in pointer moves.
void tooltip_pointer_moved(POINT screen_point);

}  // namespace ws
