// Mouse support: driver, hook, last event and key translation; see mouse.h.
// What a mouse key does on fields, arrays and windows is in mouseclick.cpp.
#include "interaction/mouse.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/keyfile.h"
#include "foundation/video.h"
#include "interaction/dirty.h"
#include "interaction/dispflush.h"
#include "interaction/exitchain.h"
#include "interaction/inputloop.h"
#include "interaction/inputtimer.h"
#include "interaction/keysource.h"
#include "interaction/menudrv.h"
#include "pi/pihooks.h"
#include "screens/msgline.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_msg.h"
#include "sm_option.h"

namespace {

constexpr int kDriverNameMax = 100;
constexpr const char* kDefaultDriver = "PI";
constexpr int kDefaultLineDivisor = 16;
constexpr int kDefaultColumnDivisor = 8;
constexpr int kPresentationStatusLine = 255;
constexpr int kHelpAttribute = 7;
constexpr const char* kHelpText = "HELP mode";

// State of the one installed driver and its pointer. The entry points outside the namespace and
// the static helpers share it, and driver_forget() resets just the part that belongs to a driver:
// the divisors, the hot list and the help state outlive it.
struct MouseSupport {
    MouseDriverFn driver = nullptr;
    int caps = 0;
    bool suspended = false;
    int line_divisor = kDefaultLineDivisor;
    int column_divisor = kDefaultColumnDivisor;
    int pixel_line = 0;
    int pixel_column = 0;
    bool shown = false;          // the pointer is shown
    bool confined = false;       // a driver-drawn pointer was confined
    int soft_line = -1;          // cell of the drawn software pointer, -1 none
    int soft_column = -1;
    bool pending = false;        // the driver said an event waits
    std::vector<StatusClickRegion> hot;
    bool help = false;
    std::string help_saved_text;
    bool help_saved_null = true;
    int help_saved_attr = 0;
};

MouseSupport g_mouse_support;
MouseLastEvent g_event{};
MouseClickState g_click{};

// An installed control hook is what tells presentation mode from character mode throughout this
// code.
bool mouse_presentation() { return xi_control_hook() != nullptr; }

int mouse_control(int operation, int value, void* data) {
    ControlHook hook = xi_control_hook();
    return hook != nullptr ? hook(operation, value, data) : 0;
}

// The -1 for a missing driver reads as a failure to callers that test for 0, such as
// mouse_event_read() and sequence_register().
int driver_call(int operation, void* argument = nullptr) {
    return g_mouse_support.driver != nullptr ? g_mouse_support.driver(operation, argument) : -1;
}

// A suspended driver stays installed, so ending or resuming it tests the driver pointer instead of
// this.
bool usable() { return g_mouse_support.driver != nullptr && !g_mouse_support.suspended; }

// The configured driver name and its argument: the video file's mouse entry,
// "PI" when it is empty.
void driver_setup(std::string* name, std::string* argument) {
    const char* text = video_entry_text(VID_MOUSE);
    std::string setup = text != nullptr && *text != '\0' ? text : kDefaultDriver;
    // "  PI  a b" gives the name "PI" and the argument "a b". A setup of blanks alone moves start
    // and end to the string's length, which substr accepts, and both results come out empty.
    size_t start = setup.find_first_not_of(" \t");
    if (start == std::string::npos) start = setup.size();
    size_t end = setup.find_first_of(" \t", start);
    if (end == std::string::npos) end = setup.size();
    *name = setup.substr(start, std::min<size_t>(end - start, kDriverNameMax));
    const size_t rest = setup.find_first_not_of(" \t", end);
    *argument = rest == std::string::npos ? std::string() : setup.substr(rest);
}

// The first entry of the driver list whose name is empty or equal to `name`.
MouseDriverFn driver_find(const std::string& name) {
    // Stays -1 if the call does not set it, so the loop below does not run.
    int count = -1;
    const InstalledFunction* list = sm_install(IK_MOUSE_DRIVERS, nullptr, &count);
    for (int i = 0; list != nullptr && i < count; ++i) {
        const InstalledFunction& e = list[i];
        if (e.function == nullptr) continue;
        // An unnamed entry matches whatever is configured and so hides the entries after it; the
        // list's order matters.
        if (e.name == nullptr || *e.name == '\0' || inst_name_compare(e.name, name.c_str()) == 0)
            return ufn_as<MouseDriverFn>(e.function);
    }
    return nullptr;
}

// Adds the driver's announcing sequence to the key tables as MOUS.
void sequence_register() {
    MouseSequence seq{};
    // The length is checked before the bytes go to the key table, so a driver without a sequence,
    // or with one outside 1 to KEY_SEQUENCE_MAX, adds no key.
    if (driver_call(MDRV_SEQUENCE, &seq) != 0 || seq.length < 1 || seq.length > KEY_SEQUENCE_MAX) return;
    KeyLabelSet* set = key_label_set_new("mouse");
    if (set != nullptr) key_label_set_add(set, seq.bytes, seq.length, MOUS, nullptr);
}

// ---- The software pointer ------------------------------------------------------------

bool software_pointer() { return (g_mouse_support.caps & MDRV_CAP_OWN_POINTER) == 0 && !mouse_presentation(); }

// Nothing is painted here. The cell is noted and marked dirty, and pointer_overlay() changes its
// look when the flush composes that line.
void soft_pointer_draw(int line, int column) {
    g_mouse_support.soft_line = line;
    g_mouse_support.soft_column = column;
    dsp_mark_dirty_run(line, column, 1);
}

// Marking the cell dirty gets it composed again, and the position of -1 keeps pointer_overlay()
// from matching it. The mark must come first, while the old cell is still known.
void soft_pointer_erase() {
    if (g_mouse_support.soft_line < 0) return;
    dsp_mark_dirty_run(g_mouse_support.soft_line, g_mouse_support.soft_column, 1);
    g_mouse_support.soft_line = g_mouse_support.soft_column = -1;
}

void pointer_show() {
    if (g_mouse_support.shown) return;
    // The confined flag outlasts pointer_hide(), so a pointer confined once is shown again with
    // the confined operation until the driver is forgotten.
    if (g_mouse_support.confined) {
        driver_call(MDRV_SHOW_CONFINED);
    } else if (!software_pointer()) {
        driver_call(MDRV_SHOW);
    } else {
        // A software pointer appears at the last event's cell, which sm_mouse_init() sets to the
        // middle of the display before any event has come.
        soft_pointer_draw(g_event.line, g_event.column);
    }
    g_mouse_support.shown = true;
}

void pointer_hide() {
    if (!g_mouse_support.shown) return;
    if (software_pointer()) {
        soft_pointer_erase();
    } else {
        driver_call(MDRV_HIDE);
    }
    g_mouse_support.shown = false;
}

// Takes first line, first column, last line and last column in cells. It has no effect on a
// software pointer, nor on one that is hidden and was not confined before.
void pointer_confine(const int* cells) {
    if (cells == nullptr || software_pointer() || !(g_mouse_support.shown || g_mouse_support.confined)) return;
    const int ld = g_mouse_support.line_divisor;
    const int cd = g_mouse_support.column_divisor;
    // The last cell is included up to its final pixel: cells 2, 10, 4, 20 with divisors 16 and 8
    // become 32, 80, 79, 167.
    int pixels[4] = {cells[0] * ld, cells[1] * cd, cells[2] * ld + ld - 1, cells[3] * cd + cd - 1};
    driver_call(MDRV_CONFINE, pixels);
    g_mouse_support.confined = true;
}

// The display flush composes `line`: the pointer's cell changes its look.
void pointer_overlay(int line) {
    if (!g_mouse_support.shown || g_mouse_support.soft_line != line || g_mouse_support.soft_column < 0) return;
    const int column = g_mouse_support.soft_column;
    // The pointer may stand past the composed columns, because mouse_event_read() can clamp to the
    // wider video description instead of the display geometry.
    if (column >= scr_display_geometry().columns) return;
    if (const int ch = opt_get(MOUS_CRSR_CHAR); ch != 0) scr_image_text()[column] = static_cast<uint8_t>(ch);
    uint32_t& attr = scr_image_attrs()[column];
    // The mask clears bits first, then the pointer's attribute is XORed in: 0x17 with mask 0x0F
    // and attribute 0x70 becomes 0x10, then 0x60. The character stays as it is when its option is
    // 0.
    attr = (attr & ~static_cast<uint32_t>(opt_get(MOUS_CRSR_MASK))) ^ static_cast<uint32_t>(opt_get(MOUS_CRSR_ATTR));
}

// ---- Reading an event ------------------------------------------------------------------

// Reads the driver's state into the last event; true when anything changed.
bool mouse_event_read() {
    MouseDriverState st{};
    // The pixel fields carry the size of a cell into the driver call and are read as the position
    // after it.
    st.pixel_line = g_mouse_support.line_divisor;
    st.pixel_column = g_mouse_support.column_divisor;
    if (driver_call(MDRV_STATE, &st) != 0) return false;  // no event after all
    const DisplayGeometry& g = scr_display_geometry();
    if (!mouse_presentation()) {
        // The terminal's lines: the screens', the status line's and the key labels'.
        const VideoDerived* video = video_derived();
        // The video description counts when it is loaded and gives a positive number; otherwise
        // the display geometry does.
        const int lines = video != nullptr && video->loaded && video->lines > 0 ? video->lines : g.highest_line + 1;
        // With 25 lines of 16 the position is held to 0 to 399, so the line computed below is at
        // most 24. The inner max keeps the upper bound from falling below 0, which clamp requires.
        st.pixel_line = std::clamp(st.pixel_line, 0, std::max(lines * g_mouse_support.line_divisor - 1, 0));
        const int columns = video != nullptr && video->loaded && video->columns > 0 ? video->columns : g.columns;
        st.pixel_column = std::clamp(st.pixel_column, 0, std::max(columns * g_mouse_support.column_divisor - 1, 0));
    }
    g_mouse_support.pixel_line = st.pixel_line;
    g_mouse_support.pixel_column = st.pixel_column;
    const int line = st.pixel_line / g_mouse_support.line_divisor;
    const int column = st.pixel_column / g_mouse_support.column_divisor;
    // Until a first event has been stored, valid is false and the read counts as a move even if
    // the cell is the same.
    const bool moved = !g_event.valid || line != g_event.line || column != g_event.column || st.element != g_event.element;
    if (g_mouse_support.shown && software_pointer() &&
        (line != g_mouse_support.soft_line || column != g_mouse_support.soft_column)) {
        // Erase before draw: drawing overwrites the remembered cell, and the old one would then
        // not be marked for repainting.
        soft_pointer_erase();
        soft_pointer_draw(line, column);
    }
    bool changed = moved;
    // Taken before the loop, so during a drag the other two buttons keep their stored state,
    // including in the read that sees the first button go up.
    const bool dragging = mouse_drag_active() && g_event.buttons[0].held;
    for (int i = 0; i < 3; ++i) {
        if (dragging && i > 0) continue;
        MouseButtonState& b = g_event.buttons[i];
        // Turns the driver's up or down into transitions. held lasts as long as the button is
        // down, while pressed and released last for one read: down, down, up gives pressed and
        // held, then held, then released. A button that merely stays down does not count as a
        // change.
        const bool down = st.button_down[i] != 0;
        b.released = false;
        if (b.held && !down) {
            b.held = b.pressed = false;
            b.released = true;
            changed = true;
        } else if (b.held) {
            b.pressed = false;
        } else if (down) {
            b.held = b.pressed = true;
            changed = true;
            mouse_control(PI_CTL_MOUSE_CAPTURE, 0, st.element);
        }
    }
    g_event.valid = true;
    g_event.line = line;
    g_event.column = column;
    g_event.window = st.window;
    g_event.element = st.element;
    // Zone and occurrence of the previous event must not carry over; translate_event() fills in
    // the zone once the window is known.
    g_event.zone = MZONE_NONE;
    g_event.occurrence = 0;
    for (int i = 0; i < 3; ++i) g_event.modifiers[i] = st.modifier[i] != 0;
    // A driver that gives no time gets the input clock's, since double_click_test() compares the
    // times of two presses.
    g_event.time = st.time != 0 ? st.time : static_cast<int64_t>(inp_clock_now());
    return changed;
}

bool any_button_active() {
    for (const MouseButtonState& b : g_event.buttons)
        if (b.held || b.pressed) return true;
    return false;
}

// Pushes MOUS back and answers MNBR: the click goes to the menus.
int to_menus() {
    inp_push_key(MOUS);
    return MNBR;
}

// Character mode: MDBL or MOUS for an event on a window.
int double_click_test() {
    MouseClickState& c = g_click;
    const MouseButtonState& b1 = g_event.buttons[0];
    const bool modifier = g_event.modifiers[0] || g_event.modifiers[1] || g_event.modifiers[2];
    // Another button, a modifier or a press in the scroll and shift zones breaks the sequence. The
    // zone test relies on the order of the MZONE values between the two named here.
    if (g_event.buttons[1].held || g_event.buttons[2].held || modifier ||
        (g_event.zone >= MZONE_SCROLL_BACK && g_event.zone <= MZONE_SHIFT_BAR)) {
        c.state = MOUSE_CLICK_IDLE;
        return MOUS;
    }
    // Letting go after the first press keeps the first state, so that the next press can complete
    // the double click.
    if (b1.released && c.state == MOUSE_CLICK_FIRST) return MOUS;
    if (!b1.pressed) return MOUS;
    const int64_t limit = opt_get(CLICK_TIME);
    // The time limit itself is excluded: with a limit of 500, a press 499 later makes a double
    // click, and one 500 later becomes a new first press.
    if (c.state == MOUSE_CLICK_FIRST && c.first_line == g_event.line && c.first_column == g_event.column &&
        g_event.time - c.first_time < limit) {
        c.state = MOUSE_CLICK_DOUBLE;
        // The press is used up by the double click. translate_event() sets held again before the
        // next read, so that read can still find the release.
        g_event.buttons[0] = MouseButtonState{};
        return MDBL;
    }
    c.state = MOUSE_CLICK_FIRST;
    c.first_time = g_event.time;
    c.first_line = g_event.line;
    c.first_column = g_event.column;
    return MOUS;
}

// The key-label line as the video description lays it out (entry 50): the
// number of labels, their width, and whether they are shown on a line of
// their own below the status line.
struct KeyLabelLine {
    int count;
    int width;
    bool shown;
};
KeyLabelLine key_label_line() {
    // Byte 2 holds flags, and the labels have their own line when its low two bits are exactly 2
    // and the entry is not empty.
    const int flags = video_entry_byte(VID_STATUS_LINES, 2);
    return KeyLabelLine{video_entry_byte(VID_STATUS_LINES, 0), video_entry_byte(VID_STATUS_LINES, 1),
                        !video_entry_empty(VID_STATUS_LINES) && (flags & 3) == 2};
}

// The soft key of a press on the key-label line, or MOUS.
int soft_key_at(int column) {
    const KeyLabelLine k = key_label_line();
    const bool pressed = g_event.buttons[0].pressed || g_event.buttons[1].pressed;
    if (!pressed || !k.shown || k.count <= 0 || k.width <= 0) return MOUS;
    const int columns = scr_display_geometry().columns;
    int slot_key = 0;
    if (columns == 80 && k.count == 8 && k.width == 8) {
        // Two groups of four labels with a wider gap in the middle.
        const int a = column < 36 ? column + 1 : column - 7;
        // Each label takes eight columns and one blank. Column 9 gives 10 and so label 2, column
        // 44 gives 37 and so label 5; columns 8 and 43 give multiples of 9, the blanks between
        // labels.
        if (a % 9 == 0) return MOUS;
        slot_key = a / 9 + 1;
    } else {
        // Labels are spread evenly with at least one blank between them. With 132 columns and 12
        // labels of width 8 a slot is 11 wide: columns 8 to 10 are a gap and column 11 starts
        // label 2.
        const int slot = std::max(columns / k.count, k.width + 1);
        if (column % slot >= k.width) return MOUS;
        slot_key = column / slot + 1;
    }
    if (slot_key < 1 || slot_key > 31) return MOUS;
    // The label's number goes into the second byte above SFT0, so label 3 is SFT0 + 0x300. Numbers
    // outside 1 to 31 were turned away above.
    return SFT0 + slot_key * 0x100;
}

// The key of the hot-list region at a column of the status line: the first
// entry, in the list's order, that starts at or before the column. Only a
// press gives one: a button held onto the line from elsewhere presses nothing.
int hot_key_at(int column) {
    bool pressed = false;
    for (const MouseButtonState& b : g_event.buttons) pressed = pressed || b.pressed;
    if (!pressed) return MOUS;
    // Regions carry no end, so the rightmost must come first in the list. With starts 40 and 10,
    // column 45 gives the first key, column 20 the second and column 5 just MOUS.
    for (const StatusClickRegion& r : g_mouse_support.hot)
        if (r.column <= column) return r.key;
    return MOUS;
}

// Whether a window is the running menu bar or one opened above it. A bar at
// rest lies below the base form, out of the window stack, and has no chain:
// the forms above it are not the menus'.
bool is_window_of_bar_chain(const ScreenRecord* window) {
    const WindowStack& ws = scr_window_stack();
    const ScreenRecord* bar = ws.menu_bar_window;
    if (bar == nullptr || window == nullptr) return false;
    // Without this test the walk up from a bar at rest could take the base form's windows for
    // menus.
    if (bar->below == nullptr && ws.base != bar) return false;
    for (const ScreenRecord* s = bar; s != nullptr; s = s->above)
        if (s == window) return true;
    return false;
}

// Turns a waiting mouse event into a key: 0 when nothing changed, MNBR for the menus, MDBL, a soft
// or hot key, or MOUS. It reads the event first, then settles window and zone, because the menu
// and double-click tests depend on them.
int translate_event() {
    // double_click_test() cleared the button. Marked as held again, a button that is still down is
    // not taken for a new press, and one that is up gives a release.
    if (g_click.state == MOUSE_CLICK_DOUBLE) g_event.buttons[0].held = true;
    const bool changed = mouse_event_read();
    // In presentation mode an event outside the windows ends the double click, and the buttons are
    // cleared so that no release is left over from it.
    if (mouse_presentation() && g_click.state == MOUSE_CLICK_DOUBLE && g_event.window == nullptr) {
        for (MouseButtonState& b : g_event.buttons) b = MouseButtonState{};
        g_click.state = MOUSE_CLICK_IDLE;
    }
    if (!changed) return 0;

    ScreenRecord* window = g_event.window;
    // The screens are searched by cell just for drivers that say they cannot name the window; for
    // others no window means the pointer is outside them.
    if (window == nullptr && (g_mouse_support.caps & MDRV_CAP_NO_WINDOW) != 0) {
        // In character mode a window's border lines belong to it.
        if (!mouse_presentation()) window = scr_window_border_at_cell(g_event.line, g_event.column);
        if (window == nullptr) window = scr_window_at_cell(g_event.line, g_event.column);
    }
    g_event.window = window;
    const bool character_menu = mnd_level() >= 0;
    const MouseButtonState& b1 = g_event.buttons[0];
    if (window != nullptr) {
        crs_screen_cursor_update(window);
        g_event.window_line = g_event.line - (window->line_offset == VIEWPORT_UNSET ? 0 : window->line_offset);
        g_event.window_column =
            g_event.column - (window->column_offset == VIEWPORT_UNSET ? 0 : window->column_offset);
        if (g_event.element == nullptr && (g_mouse_support.caps & MDRV_CAP_NO_ELEMENT) != 0)
            mouse_zone_at(window, g_event.window_line, g_event.window_column);
        else if (g_event.element != nullptr)
            g_event.zone = MZONE_DATA;  // the driver named the widget under the pointer
        if (!mouse_presentation() && character_menu) {
            const int level = mnd_level();
            // The open menus: submenu windows, the menu opened at the pop-up
            // cell, and the bar while it runs (its pull-downs are its own). A
            // bar at rest under a pop-up menu is outside them.
            const bool in_menus = (window->flags & SCR_SUBMENU) != 0 || window == mnd_popup_window() ||
                                  (window == scr_window_stack().menu_bar_window && is_window_of_bar_chain(window));
            // Above level 0 a press counts as outside when it misses the open menus; at level 0,
            // when it misses the running bar and the windows above it. Both go to the menus
            // instead of the window that was hit.
            if (b1.pressed && ((level > 0 && !in_menus) || (level == 0 && !is_window_of_bar_chain(window))))
                return to_menus();
            if (b1.released && !is_window_of_bar_chain(window) && !in_menus) return to_menus();
        } else if (!mouse_presentation() && b1.pressed && window == scr_window_stack().menu_bar_window) {
            return to_menus();
        }
        return mouse_presentation() ? MOUS : double_click_test();
    }
    const DisplayGeometry& g = scr_display_geometry();
    const int status_line = mouse_presentation() ? kPresentationStatusLine : g.lines;
    if (g_event.line == status_line) return hot_key_at(g_event.column);
    if (g_event.line > status_line) return soft_key_at(g_event.column);
    // Outside the windows, a press or a held button still belongs to the running menu.
    if (character_menu && any_button_active()) return to_menus();
    return MOUS;
}

// Filter for a key that was read. Without a usable driver the key passes unchanged, and just MOUS
// and MDBL lead to reading an event.
int mouse_translate(int key) {
    if (!usable()) return key;
    if (key == MOUS || key == MDBL) return translate_event();
    if (key >= KEY_EVENT_FIRST && key <= KEY_EVENT_LAST) return key;
    // In help mode an ordinary key ends the mode and is swallowed: the 0 replaces it. Event keys
    // have already passed above and leave the mode on.
    if (g_mouse_support.help) {
        mouse_help_set(0);
        return 0;
    }
    // A key typed between two clicks breaks the pair. A completed double click is left alone,
    // since its handling may still be going on.
    if (g_click.state != MOUSE_CLICK_DOUBLE) g_click.state = MOUSE_CLICK_IDLE;
    return key;
}

// Hook operation 17 and the reset after a double click's handling.
void events_discard() {
    // Otherwise the next read would answer MOUS for an event that has just been thrown away.
    g_mouse_support.pending = false;
    driver_call(MDRV_DISCARD);
    g_click.state = MOUSE_CLICK_IDLE;
    for (MouseButtonState& b : g_event.buttons) b = MouseButtonState{};
    mouse_drag_cancel();
    if (g_mouse_support.help) mouse_help_set(0);
}

void driver_forget() {
    g_mouse_support.driver = nullptr;
    g_mouse_support.caps = 0;
    g_mouse_support.suspended = false;
    g_mouse_support.shown = g_mouse_support.confined = false;
    g_mouse_support.soft_line = g_mouse_support.soft_column = -1;
    g_mouse_support.pending = false;
}

}  // namespace

// Hands out the shared record itself, so changes by a caller are seen by the next read and
// translation.
MouseLastEvent& mouse_last_event() { return g_event; }

MouseClickState& mouse_click_state() { return g_click; }

void mouse_forget_widget(const FieldRecord* widget) {
    if (widget == nullptr || widget->elements == nullptr) return;
    // Compared by address: the pointers may name elements of other widgets
    // that are no longer there.
    const std::less<const ElementRecord*> below;
    // True for an address from the first element up to, but not including, the one past the last.
    auto owned = [widget, &below](const ElementRecord* e) {
        return e != nullptr && !below(e, widget->elements) && below(e, widget->elements + widget->element_count);
    };
    if (owned(g_event.element)) g_event.element = nullptr;
    if (owned(g_click.element)) g_click.element = nullptr;
}

// To be called while stored pointers to the window may remain. The element is dropped along with
// the window, as it would otherwise be left without its owner.
void mouse_forget_window(ScreenRecord* window) {
    if (window == nullptr) return;
    if (g_event.window == window) {
        g_event.window = nullptr;
        g_event.element = nullptr;
    }
    if (g_click.window == window) {
        g_click.window = nullptr;
        g_click.element = nullptr;
    }
}


bool mouse_driver_active() { return usable(); }

void mouse_reset_after_double_click() { events_discard(); }

// Single entry for the input and display code. Driver operations and the MOUSE_OP ones share one
// number range, and an unknown operation answers 0.
int mouse_hook(int operation, void* argument) {
    switch (operation) {
        case 0: return sm_mouse_init();
        case MDRV_END:
            if (g_mouse_support.driver == nullptr) return -1;
            // Hide first: it needs the driver and its capabilities, which driver_forget() clears,
            // to choose between erasing the software pointer and calling the driver.
            pointer_hide();
            driver_call(MDRV_END);
            driver_forget();
            return 0;
        case MDRV_SUSPEND:
            if (g_mouse_support.driver == nullptr || g_mouse_support.suspended) return 0;
            pointer_hide();
            driver_call(MDRV_SUSPEND);
            g_mouse_support.suspended = true;
            return 0;
        // Suspending hid the pointer and resuming does not bring it back; that takes a separate
        // show operation.
        case MDRV_RESUME:
            if (g_mouse_support.driver == nullptr || !g_mouse_support.suspended) return 0;
            driver_call(MDRV_RESUME);
            g_mouse_support.suspended = false;
            return 0;
        case MDRV_SHOW:
        case MDRV_SHOW_CONFINED:
            if (usable()) pointer_show();
            return 0;
        case MDRV_HIDE:
            if (usable()) pointer_hide();
            return 0;
        case MDRV_CONFINE:
            if (usable()) pointer_confine(static_cast<const int*>(argument));
            return 0;
        case MDRV_WAIT: {
            if (!usable()) return -1;
            // A copy goes to the driver, so the caller's value stays as it was.
            int wait = argument != nullptr ? *static_cast<int*>(argument) : 0;
            if (wait != 0) dsp_output_cursor();
            const int answer = driver_call(MDRV_WAIT, &wait);
            // The answer MOUS becomes a plain 1 here, and the event is remembered so that the next
            // MDRV_READ returns MOUS without asking the driver again.
            if (answer == MOUS) {
                g_mouse_support.pending = true;
                return 1;
            }
            return answer;
        }
        case MDRV_READ:
            if (!usable()) return -1;
            if (g_mouse_support.pending) {
                g_mouse_support.pending = false;
                return MOUS;
            }
            dsp_output_cursor();
            return driver_call(MDRV_READ);
        case MOUSE_OP_HOT_LIST: {
            const auto* list = static_cast<const StatusClickRegions*>(argument);
            // The regions are copied, so the caller's list need not live on. A null list empties
            // the table, and a negative count is taken as 0.
            g_mouse_support.hot.clear();
            if (list != nullptr && list->regions != nullptr)
                g_mouse_support.hot.assign(list->regions, list->regions + std::max(list->count, 0));
            return 0;
        }
        case MOUSE_OP_TRANSLATE: {
            if (argument == nullptr) return -1;
            int* key = static_cast<int*>(argument);
            *key = mouse_translate(*key);
            return 0;
        }
        case MOUSE_OP_LOCAL:
            if (!usable() || argument == nullptr) return 3;
            return mouse_local_process(static_cast<KeyEvent*>(argument));
        case MOUSE_OP_POINTER_LINE:
            if (usable() && argument != nullptr) pointer_overlay(*static_cast<int*>(argument));
            return 0;
        case MDRV_DISCARD:
            if (usable()) events_discard();
            return 0;
        default: return 0;
    }
}

extern "C" int sm_mouse_init(void) {
    // Calling this again ends the running driver before the setup is read anew.
    if (g_mouse_support.driver != nullptr) mouse_hook(MDRV_END, nullptr);
    std::string name;
    std::string argument;
    driver_setup(&name, &argument);
    MouseDriverFn driver = driver_find(name);
    if (driver == nullptr) return -1;
    inp_mouse_hook_set(mouse_hook);
    // Stored before the start so that driver_call() works from here on. If the start fails the
    // hook stays set, but its operations find no driver.
    g_mouse_support.driver = driver;
    // The argument is a local string, so the driver may use this pointer during the call but must
    // copy what it wants to keep.
    if (const int failed = driver(MDRV_START, argument.data()); failed != 0) {
        driver_forget();
        return failed;
    }
    g_mouse_support.caps = driver(MDRV_CAPABILITIES, nullptr);
    // A negative answer is a failure, and its bit pattern would look like a set of capabilities.
    if (g_mouse_support.caps < 0) g_mouse_support.caps = 0;
    if ((g_mouse_support.caps & MDRV_CAP_TERMINAL) != 0) sequence_register();
    const DisplayGeometry& g = scr_display_geometry();
    g_event = MouseLastEvent{};
    g_click = MouseClickState{};
    g_event.line = g.lines / 2;
    g_event.column = g.columns / 2;
    g_mouse_support.pixel_line = g_event.line * g_mouse_support.line_divisor;
    g_mouse_support.pixel_column = g_event.column * g_mouse_support.column_divisor;
    if (software_pointer()) pointer_show();
    return 0;
}

extern "C" int sm_mouse_divisors(int line_pixels, int column_pixels) {
    // mouse_event_read() divides by both values, so neither may be 0. They are checked together,
    // and a bad pair changes nothing.
    if (line_pixels <= 0 || column_pixels <= 0) return -1;
    g_mouse_support.line_divisor = line_pixels;
    g_mouse_support.column_divisor = column_pixels;
    // The pointer keeps its cell, and its pixel position is worked out again in the new units.
    g_mouse_support.pixel_line = g_event.line * line_pixels;
    g_mouse_support.pixel_column = g_event.column * column_pixels;
    return 0;
}

int mouse_divisor_line() { return g_mouse_support.line_divisor; }
int mouse_divisor_column() { return g_mouse_support.column_divisor; }

// Returns the previous mode, 1 or 0. Asking for the mode already in force changes nothing, which
// keeps a second switch-on from saving the help text as the message to restore.
int mouse_help_set(int on) {
    const int old = g_mouse_support.help ? 1 : 0;
    if ((on != 0) == g_mouse_support.help) return old;
    if (on != 0) {
        int attr = 0;
        // The message must be fetched before the help text replaces it; its text is copied and its
        // attribute kept for the way back.
        const char* text = msgl_current(&attr);
        g_mouse_support.help_saved_null = text == nullptr;
        g_mouse_support.help_saved_text = text != nullptr ? text : "";
        g_mouse_support.help_saved_attr = attr;
        g_mouse_support.help = true;
        sm_d_msg_line(kHelpText, kHelpAttribute);
    } else {
        g_mouse_support.help = false;
        sm_d_msg_line(g_mouse_support.help_saved_null ? "" : g_mouse_support.help_saved_text.c_str(),
                      g_mouse_support.help_saved_attr);
    }
    dsp_output_cursor();
    // A presentation driver is told as well; in character mode there is no hook and this does
    // nothing.
    mouse_control(PI_CTL_HELP_MODE, on != 0 ? 1 : 0, nullptr);
    return old;
}

int mouse_help_mode() { return g_mouse_support.help ? 1 : 0; }

extern "C" int sm_set_help(void) {
    mouse_help_set(1);
    return 0;
}
