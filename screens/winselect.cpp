// Window selection; see winselect.h.
#include "screens/winselect.h"

#include <cstdint>

#include "pi/pihooks.h"
#include "screens/inquire.h"
#include "screens/itemref.h"
#include "screens/msgline.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_input.h"
#include "sm_option.h"

namespace {

// The levels form a ring: scr_wselect_depth wraps from 20 back to 0, so a 22nd nested selection
// overwrites the oldest saved one.
constexpr int kLevels = 21;

// What one selection must remember so that deselect_window can undo it. Windows are held by id,
// not pointer, because they may be closed in between; by_id then finds nothing. Id 0 means none,
// and a zero restore_below means that there is nothing to undo.
struct Level {
    uint32_t selected = 0;
    // In mode 0, the window that was directly above the selected one; in mode 1, the bottom window
    // of its group, where the moved run starts.
    uint32_t restore_below = 0;
    uint32_t above_group = 0;
    uint32_t previous_top = 0;
    // 0 lifts the single window to the top of its group; 1 rotates the group, lifting the window
    // together with the group members beneath it.
    int mode = 0;
};

struct SelectionState {
    Level levels[kLevels];
    int index = 0;
};

SelectionState& sel() {
    static SelectionState state;
    return state;
}

WindowStack& ws() { return scr_window_stack(); }

// The window-raise flag: the no-selection word (I_NOWSEL), which the splitter
// sets while it raises the windows of its panes. Selection then only relinks
// the stack and marks the windows for repainting.
bool raising() { return inq_integer(I_NOWSEL) != 0; }

ScreenRecord* by_id(uint32_t id) {
    if (id == 0) return nullptr;
    for (ScreenRecord* s = ws().top; s != nullptr; s = s->below)
        if (s->window_id == id) return s;
    return nullptr;
}

int count() { return scr_window_count(); }

// Counts upwards from the base, which is number 0; a number beyond the top gives null. number_of
// is the inverse.
ScreenRecord* window_number(int n) {
    ScreenRecord* s = ws().base;
    for (int k = 0; s != nullptr && k < n; ++k) s = s->above;
    return s;
}

int number_of(const ScreenRecord* w) {
    int n = 0;
    for (const ScreenRecord* s = w != nullptr ? w->below : nullptr; s != nullptr; s = s->below) ++n;
    return n;
}

// The flag ties a window to the one directly below it, so a group is a run in which every window
// but the lowest carries it. Code that changes which window is lowest must move the flag as well.
bool sibling(const ScreenRecord* s) { return (s->flags & SCR_SIBLING) != 0; }

ScreenRecord* group_bottom(ScreenRecord* s) {
    while (sibling(s) && s->below != nullptr) s = s->below;
    return s;
}

ScreenRecord* group_top(ScreenRecord* s) {
    while (s->above != nullptr && sibling(s->above)) s = s->above;
    return s;
}

// The menu bar window keeps its own link to the base, so a change of base has to go through here
// or that link goes stale.
void set_base(ScreenRecord* base) {
    ws().base = base;
    if (ws().menu_bar_window != nullptr) ws().menu_bar_window->above = base;
}

}  // namespace

// Takes out the run from first up to last, keeping the links inside it. last must be reachable
// from first through above. Base and top are corrected when the run touched an end of the stack.
void scr_window_unlink_run(ScreenRecord* first, ScreenRecord* last) {
    ScreenRecord* below = first->below;
    ScreenRecord* above = last->above;
    if (below != nullptr)
        below->above = above;
    else
        set_base(above);
    if (above != nullptr)
        above->below = below;
    else
        ws().top = below;
    first->below = nullptr;
    last->above = nullptr;
}

// A null after puts the run at the bottom, as the new base. The run must already be unlinked,
// since its outer links are overwritten.
void scr_window_link_run_above(ScreenRecord* first, ScreenRecord* last, ScreenRecord* after) {
    ScreenRecord* above = after != nullptr ? after->above : ws().base;
    first->below = after;
    last->above = above;
    if (above != nullptr)
        above->below = last;
    else
        ws().top = last;
    if (after != nullptr)
        after->above = first;
    else
        set_base(first);
}

namespace {

void link_run_below(ScreenRecord* first, ScreenRecord* last, ScreenRecord* before) {
    scr_window_link_run_above(first, last, before->below);
}

// Exit steps before the top changes; true when the screen's exit processing ran.
bool leave_current(bool selected_is_current) {
    ScreenRecord* current = ws().current;
    if (current == nullptr) return false;
    ScrWindowHooks& h = scr_window_hooks();
    if (h.zoom_end != nullptr) h.zoom_end();
    if (h.field_exit_to != nullptr) h.field_exit_to(K_EXPOSE | K_OTHER);
    if (h.ldb_store != nullptr) h.ldb_store();
    if (tm_request_hook != nullptr) tm_request_hook(TM_REQ_SCREEN, K_EXPOSE | K_EXIT, 0, 0, current->name);
    // Screen exit processing needs the option and a real change of window. The result is handed to
    // enter_top, so that entry processing runs just when exit processing did.
    if (opt_get(EXPHIDE_OPTION) == 1 && !selected_is_current) {
        scr_run_entry_exit(K_EXPOSE | K_EXIT);
        return true;
    }
    return false;
}

// The new top becomes current, and (unless raising) is redrawn and entered.
// A selection marks the new top for the transfer from the local data blocks
// even while raising; a deselection only when it enters the top.
void enter_top(ScreenRecord* old_current, ScreenRecord* lowest_moved, bool exit_ran, bool selecting) {
    ScrWindowHooks& h = scr_window_hooks();
    ScreenRecord* top = ws().top;
    ws().current = top;
    if (h.emphasis_move != nullptr) h.emphasis_move(top, old_current);
    if (selecting || !raising()) top->flags |= SCR_LDB_PENDING;
    // The windows moved: the display is repainted and the field refresh
    // learns of it (I_TOUCH).
    scr_full_redraw() = true;
    if (h.refresh_request != nullptr) h.refresh_request();
    if (raising()) return;
    for (ScreenRecord* s = lowest_moved; s != nullptr; s = s->above)
        if (h.window_repaint_mark != nullptr) h.window_repaint_mark(s);
    if (h.menu_restore != nullptr) h.menu_restore();
    // The status line shows the new current screen's status texts.
    if (h.status_refresh != nullptr)
        h.status_refresh();
    else
        msgl_refresh();
    // The entry steps below can change the current window, so each later step compares ids instead
    // of relying on the old pointer.
    const uint32_t id = top->window_id;
    if (exit_ran)
        scr_run_entry_exit(K_EXPOSE | K_ENTRY);
    else if (tm_request_hook != nullptr)
        tm_request_hook(TM_REQ_SCREEN, K_EXPOSE | K_ENTRY, 0, 0, top->name);
    // The current field's selection group is entered again before the field;
    // a refusal keeps the field from being entered.
    auto still_current = [id] { return ws().current != nullptr && ws().current->window_id == id; };
    int refused = 0;
    if (still_current() && h.group_entry != nullptr) refused = h.group_entry(K_EXPOSE | K_OTHER);
    if (refused == 0 && still_current() && h.field_entry != nullptr) h.field_entry(K_EXPOSE | K_OTHER);
    if (ControlHook control = xi_control_hook()) control(PI_CTL_CARET_REFRESH, 0, nullptr);
    // The pending flag is tested again because the transfer is needed only if it is still
    // outstanding after entry.
    ScreenRecord* now = ws().current;
    if (now != nullptr && now->window_id == id && (now->flags & SCR_LDB_PENDING) != 0 && h.ldb_get != nullptr)
        h.ldb_get(0);
}

// Clears the level first, so after an early return a deselection finds nothing to undo. Returns n
// after a move; for a number past the top, or the top itself, it returns the same value as
// sm_wcount and moves nothing.
int select_window(int n, int mode) {
    Level& level = sel().levels[sel().index];
    level = Level{};
    if (n < 0 || ws().top == nullptr) return -1;
    ScreenRecord* w = window_number(n);
    if (w == nullptr || w == ws().top) return count() - 1;

    ScreenRecord* old_current = ws().current;
    const bool exit_ran = !raising() && leave_current(w == old_current);
    // The exit processing may have closed windows.
    if (ws().top == nullptr || number_of(w) != n || w == ws().top) return count() - 1;

    ScreenRecord* bottom = group_bottom(w);
    ScreenRecord* top_of_group = group_top(w);
    level.selected = w->window_id;
    level.restore_below = mode == 0 ? (w->above != nullptr ? w->above->window_id : 0) : bottom->window_id;
    level.above_group = top_of_group->above != nullptr ? top_of_group->above->window_id : 0;
    level.previous_top = ws().top->window_id;
    level.mode = mode;

    ScreenRecord* lowest_moved = nullptr;
    // The whole group comes up first, then the window within it. With single windows A, B, C from
    // the base up, selecting 1 gives A, C, B and records C as both restore_below and above_group.
    if (top_of_group != ws().top) {
        scr_window_unlink_run(bottom, top_of_group);
        scr_window_link_run_above(bottom, top_of_group, ws().top);
        // group_bottom also stops at the stack's base, which may carry the flag; left set, it
        // would join this group to the former top window's group.
        bottom->flags &= ~SCR_SIBLING;
        lowest_moved = bottom;
    }
    if (w != ws().top) {
        if (mode == 0) {
            // Lifting the lowest member makes the one above it the new lowest, so the flags swap:
            // A, B, C with A selected becomes B, C, A, and B now starts the group.
            if (w == bottom) {
                w->flags |= SCR_SIBLING;
                w->above->flags &= ~SCR_SIBLING;
            }
            scr_window_unlink_run(w, w);
            scr_window_link_run_above(w, w, ws().top);
            if (lowest_moved == nullptr) lowest_moved = w;
        } else {
            // Rotation: the run from the group's bottom up to w goes over the rest, and the window
            // that was above w becomes the lowest.
            ScreenRecord* new_bottom = w->above;
            bottom->flags |= SCR_SIBLING;
            new_bottom->flags &= ~SCR_SIBLING;
            scr_window_unlink_run(bottom, w);
            scr_window_link_run_above(bottom, w, ws().top);
            if (lowest_moved == nullptr) lowest_moved = bottom;
        }
    }
    enter_top(old_current, lowest_moved, exit_ran, true);
    return n;
}

// Undoes the current level in reverse order: first the position inside the group, then the group's
// place in the stack. Returns -1 when nothing is recorded or a needed window is gone.
int deselect_window() {
    Level& level = sel().levels[sel().index];
    if (ws().current == nullptr || level.restore_below == 0) return -1;
    ScreenRecord* old_current = ws().current;
    // Read before the exit steps; at the end it decides whether the newly current window receives
    // the flag.
    const bool had_new_flag = (old_current->flags & SCR_FROM_FILE) != 0;
    const bool exit_ran = !raising() && leave_current(false);
    if (ws().top == nullptr) return -1;

    ScreenRecord* above_group = nullptr;
    if (level.above_group != 0) {
        above_group = by_id(level.above_group);
        if (above_group == nullptr) return -1;
    }
    ScreenRecord* top = ws().top;
    ScreenRecord* bottom = group_bottom(top);
    ScreenRecord* restore = nullptr;
    for (ScreenRecord* s = top; s != nullptr; s = s->below) {
        if (s->window_id == level.restore_below) restore = s;
        if (s == bottom) break;
    }
    // Reached when the top is no longer the selected window, or when restore_below lies outside
    // its group because the window was already its group's top. The chosen restore then makes the
    // step inside the group do nothing. In the A, C, B case only the group step remains, putting B
    // back below C.
    if (top->window_id != level.selected || restore == nullptr) {
        ScreenRecord* previous = by_id(level.previous_top);
        if (previous == nullptr || previous == top) return -1;
        restore = level.mode == 1 ? bottom : top;
    }
    const int mode = level.mode;
    const uint32_t selected = level.selected;
    // Emptied before entry processing runs, so a second deselection at this level returns -1
    // instead of moving windows again.
    level = Level{};
    level.selected = selected;

    ScreenRecord* lowest_moved = nullptr;
    if (mode == 0) {
        if (top->window_id == selected && restore != top) {
            // restore is the group's lowest window, and the top is about to go beneath it, so the
            // flags swap back: B, C, A becomes A, B, C.
            if (!sibling(restore)) {
                restore->flags |= SCR_SIBLING;
                top->flags &= ~SCR_SIBLING;
            }
            scr_window_unlink_run(top, top);
            link_run_below(top, top, restore);
            lowest_moved = restore;
        }
    } else if (restore != bottom) {
        ScreenRecord* run_top = ws().top;
        scr_window_unlink_run(restore, run_top);
        restore->flags &= ~SCR_SIBLING;
        bottom->flags |= SCR_SIBLING;
        link_run_below(restore, run_top, bottom);
        lowest_moved = restore;
    }
    if (above_group != nullptr) {
        ScreenRecord* group_hi = ws().top;
        ScreenRecord* group_lo = group_bottom(group_hi);
        // The group cannot be linked below one of its own members, so it stays put when
        // above_group is at either end of it.
        if (group_lo != above_group && group_hi != above_group) {
            scr_window_unlink_run(group_lo, group_hi);
            link_run_below(group_lo, group_hi, above_group);
            lowest_moved = group_lo;
        }
    }
    enter_top(old_current, lowest_moved != nullptr ? lowest_moved : ws().top, exit_ran, false);
    if (!raising() && !had_new_flag && ws().current != nullptr) ws().current->flags |= SCR_FROM_FILE;
    return 0;
}

}  // namespace

// Moves one level whatever the size of delta; 0 only reads the index. Adding kLevels - 1 keeps the
// remainder from going negative: 0 steps back to 20.
int scr_wselect_depth(int delta) {
    SelectionState& s = sel();
    if (delta > 0) s.index = (s.index + 1) % kLevels;
    if (delta < 0) s.index = (s.index + kLevels - 1) % kLevels;
    return s.index;
}

int scr_wselect_level(int n) { return select_window(n, 0); }
int scr_wdeselect_level() { return deselect_window(); }

// Compares pointers while walking the stack, so a screen that is not open gives -1 without being
// dereferenced and without using up a level.
int scr_wselect_screen(ScreenRecord* screen) {
    for (ScreenRecord* s = ws().top; s != nullptr; s = s->below)
        if (s == screen) return sm_wselect(number_of(s));
    return -1;
}

// Overwrites the current level instead of opening a new one, unlike sm_wselect.
int scr_window_select(ScreenRecord* window) {
    for (ScreenRecord* s = ws().top; s != nullptr; s = s->below)
        if (s == window) return select_window(number_of(s), 0) >= 0 ? 0 : -1;
    return -1;
}

// The level is opened even if the selection fails, so each call can be paired with one
// sm_wdeselect.
extern "C" int sm_wselect(int n) {
    scr_wselect_depth(1);
    return select_window(n, 0);
}

extern "C" int sm_n_wselect(const char* name) {
    // Names compare as option FCASE says, ignoring a path and the extension.
    ScreenRecord* screen = nullptr;
    if (name == nullptr || fld_screen_find_by_name(name, 0, &screen) < 0) screen = nullptr;
    if (screen == nullptr) {
        scr_wselect_depth(1);
        sel().levels[sel().index] = Level{};
        return -1;
    }
    return sm_wselect(number_of(screen));
}

// Steps the level back even on failure, keeping the pairing with sm_wselect and sm_n_wselect.
extern "C" int sm_wdeselect(void) {
    const int result = deselect_window();
    scr_wselect_depth(-1);
    return result;
}

extern "C" int sm_wcount(void) { return ws().top != nullptr ? count() - 1 : -1; }

// Rotates the top window's group; a positive count brings up windows from beneath the top. With P,
// Q, R from the bottom, 1 gives R, P, Q, while -1 becomes 2 and gives Q, R, P. The result is the
// group size less one.
extern "C" int sm_wrotate(int rotate) {
    ScreenRecord* top = ws().top;
    if (top == nullptr) return -1;
    int size = 1;
    for (ScreenRecord* s = top; sibling(s) && s->below != nullptr; s = s->below) ++size;
    int k = rotate % size;
    if (k < 0) k += size;
    if (k == 0) return size - 1;
    // Borrows the next level and wipes it afterwards, so the caller's own saved selection survives
    // and the rotation leaves nothing to deselect.
    scr_wselect_depth(1);
    select_window(sm_wcount() - k, 1);
    sel().levels[sel().index] = Level{};
    scr_wselect_depth(-1);
    return size - 1;
}
