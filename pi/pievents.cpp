// Event packets and input events of the presentation layer: the writers that
// put packets into the input queue, the decoder that the read-key step runs,
// and the key-change step (control op 256) that carries the events out against
// the screen manager's records, with typed blocks and scroll coalescing.
//
// The packet layouts are listed in pi/pievents.h. A 32-bit value travels as two
// 16-bit words, high word first; offsets are signed 16-bit words (-1 leaves a
// field's shift as it is).
//
// Input state (sub-record 3 of the layer's globals) lives from 4128 to 4129:
// flags (PI_INPUT_ bits), and the position noted at the block's first key (the
// window id, the field number and the occurrence shown). The pending event
// (sub-record 5) holds the packet read last until the next decode.
#include "pi/pievents.h"

#include <cstring>

#include "foundation/alloc.h"
#include "interaction/cursormove.h"
#include "interaction/grid.h"
#include "interaction/gridmouse.h"
#include "interaction/keynames.h"
#include "interaction/scrlpos.h"
#include "pi/piarray.h"
#include "pi/picaret.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pihooks.h"
#include "pi/pimenu.h"
#include "pi/pioptlist.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "screens/bits.h"
#include "screens/scropen.h"
#include "sm_field.h"
#include "sm_keys.h"
#include "sm_screen.h"

namespace {

constexpr int kEventWordMask = 0xFFFF;
constexpr int kInsertMode = 1;     // xi_insert_mode_set
constexpr int kOvertypeMode = 2;
constexpr int kScreenEntry = 4480;  // entry processing of the current screen
constexpr int kScreenExit = 4368;   // its exit processing

PiInputState& input_state() { return *pi_globals().input_state; }
PiPendingEvent& pending_event() { return *pi_globals().pending_event; }

int signed_word(int word) { return static_cast<int16_t>(static_cast<uint16_t>(word)); }

int event_window_id(ScreenRecord* screen) { return xi_screen_window_id(screen); }

// The current screen, or a window in its sibling group.
bool reachable(ScreenRecord* screen) {
    ScreenRecord* current = xi_screen_current();
    return screen != nullptr && current != nullptr &&
           (screen == current || xi_window_is_sibling(screen, current) != 0);
}

bool is_event_code(int code) { return code >= PI_EV_FIRST && code <= PI_EV_LAST; }

// Pushes a packet's head words and then its text as one word per character
// (at most 65535, the count word's range); all or nothing.
int push_with_text(std::initializer_list<int> head, const char* text) {
    size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > static_cast<size_t>(kEventWordMask)) length = kEventWordMask;
    const int n = static_cast<int>(length);
    const int head_words = static_cast<int>(head.size());
    if (pi_push_words(head) != 0) return -1;
    if (pi_inputq_push(n) != 0) {
        pi_inputq_take_back(head_words);
        return -1;
    }
    if (pi_inputq_push_text(text, n) != 0) {
        pi_inputq_take_back(head_words + 1);
        return -1;
    }
    return 0;
}

// ---- Decoding ---------------------------------------------------------------------

void pending_clear() {
    PiPendingEvent& ev = pending_event();
    sm_ffree(ev.event_text);
    sm_ffree(ev.text);
    ev = PiPendingEvent{};
}

// A packet cut short: the words that are there belong to it (writers push
// whole packets), so they go with it.
int drop_short_packet() {
    while (pi_inputq_count() > 0) pi_inputq_pop();
    pending_clear();
    return -1;
}

// Pops a count word and that many character words, keeping at most 255
// characters in a new block (*out). 0, or -1 when words are missing or the
// copy cannot be made.
int pop_text(char** out) {
    int n = 0;
    if (pi_pop_words({&n}) != 0 || pi_inputq_count() < n) return -1;
    char scratch[PI_EVENT_TEXT_MAX + 1];
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const int c = pi_inputq_pop();
        if (kept < PI_EVENT_TEXT_MAX) scratch[kept++] = static_cast<char>(c);
    }
    scratch[kept] = '\0';
    *out = sm_strdup(scratch);
    return *out != nullptr ? 0 : -1;
}

// ---- Typed blocks -----------------------------------------------------------------

// Starts a block (ending any block before), switching the insert mode for it
// when mode is kInsertMode or kOvertypeMode.
void block_begin(int mode) {
    pi_typed_block_end();
    PiInputState& st = input_state();
    if (mode != 0) {
        const int before = xi_insert_mode_set(mode);
        if (mode == kInsertMode && before == kOvertypeMode) st.flags |= PI_INPUT_RESTORE_OVERTYPE;
        if (mode == kOvertypeMode && before == kInsertMode) st.flags |= PI_INPUT_RESTORE_INSERT;
    }
    st.flags |= PI_INPUT_TYPED_BLOCK;
}

// Throws the rest of the block away, up to and with its 4129, and ends it.
void block_discard() {
    while (pi_inputq_count() > 0) {
        if (pi_inputq_pop() == PI_EV_BLOCK_END) break;
    }
    pi_typed_block_end();
}

void position_note() {
    PiInputState& st = input_state();
    ScreenRecord* current = xi_screen_current();
    st.flags |= PI_INPUT_POSITION_NOTED;
    st.window_id = current != nullptr ? event_window_id(current) : 0;
    st.field = current != nullptr ? xi_screen_cur_field_number(current) : 0;
    st.occurrence = current != nullptr ? xi_screen_cur_occurrence(current) : 0;
}

// Whether the cursor is still where the block's typing goes: the noted window,
// field and occurrence, or for a word-wrapped field any element of it.
bool position_holds() {
    const PiInputState& st = input_state();
    ScreenRecord* current = xi_screen_current();
    if (current == nullptr || event_window_id(current) != st.window_id) return false;
    const int field = xi_screen_cur_field_number(current);
    if (field == st.field && xi_screen_cur_occurrence(current) == st.occurrence) return true;
    return sm_bitop(st.field, BIT_TST, N_WRAP) > 0 && sm_base_fldno(field) == sm_base_fldno(st.field);
}

// 4133: the next occurrence of the noted field takes the next line; past the
// field's last occurrence the rest of the block is thrown away.
void block_move_on() {
    PiInputState& st = input_state();
    ScreenRecord* current = xi_screen_current();
    if (current == nullptr || event_window_id(current) != st.window_id) {
        block_discard();
        return;
    }
    const int next = st.occurrence + 1;
    FieldRecord* field = xi_elem_field(xi_screen_elem(current, st.field));
    if (field == nullptr || next > xi_field_max_occurs(field)) {
        block_discard();
        return;
    }
    st.occurrence = next;
    xi_goto_field(st.window_id, st.field, next, 0);
    const int shown_by = xi_field_occ_elem_number(current, st.field, next);
    if (shown_by > 0) st.field = shown_by;
}

// A key inside a block: passes while the position holds (4133 moves on and
// becomes 0); once it does not, the rest of the block goes and the key is 0.
int block_key(int key) {
    if ((input_state().flags & PI_INPUT_POSITION_NOTED) == 0) position_note();
    if (!position_holds()) {
        block_discard();
        return 0;
    }
    if (key == PI_EV_NEXT_OCCURRENCE) {
        block_move_on();
        return 0;
    }
    return key;
}

// ---- Carrying events out ----------------------------------------------------------

// Selects a window of the current sibling group as the layer's own selection,
// which does not post another 4132.
void own_select(ScreenRecord* screen) {
    PiInputState& st = input_state();
    st.flags |= PI_INPUT_OWN_SELECT;
    xi_window_select(screen);
    st.flags &= ~PI_INPUT_OWN_SELECT;
}

// Scrolls the field's synchronised ring so that its first occurrence shows.
void ring_scroll(ScreenRecord* screen, int field, int32_t first) {
    PiFieldDisplay* display = pi_elem_display(xi_screen_field_elem(screen, field, 0));
    if (display == nullptr) return;
    pi_scroll_ring(display, first - 1);
    pi_driver_call(PI_OP_WIDGET_SCROLL_TO, first - 1, display);
}

void scroll_apply(int32_t window_id, int field, int32_t first, int offset) {
    ScreenRecord* screen = xi_screen_find(XI_FIND_WINDOW_ID, window_id);
    if (!reachable(screen)) return;
    ScreenRecord* current = xi_screen_current();
    if (screen != current) {
        ring_scroll(screen, field, first);
        return;
    }
    const int shown = xi_elem_occurrence(xi_screen_cur_elem());
    scrl_field_position_set(screen, field, first, offset);
    const int after = xi_elem_occurrence(xi_screen_cur_elem());
    if (after == shown) return;
    nav_vertical_move(after > shown ? DARR : UARR, 0);
    if (xi_elem_occurrence(xi_screen_cur_elem()) != shown) ring_scroll(screen, field, first);
}

// 4130: later scroll packets for the same window and field that are queued
// already replace this one, so a run of them scrolls once, to the last position.
int scroll_event() {
    PiPendingEvent ev = pending_event();
    ev.event_text = nullptr;
    ev.text = nullptr;
    while (pi_inputq_peek() == PI_EV_SCROLL) {
        pi_inputq_pop();
        if (pi_event_decode(PI_EV_SCROLL) != 0) break;
        const PiPendingEvent& next = pending_event();
        if (next.window_id != ev.window_id || next.field != ev.field)
            scroll_apply(ev.window_id, ev.field, ev.occurrence, ev.offset);
        ev.window_id = next.window_id;
        ev.field = next.field;
        ev.occurrence = next.occurrence;
        ev.offset = next.offset;
    }
    scroll_apply(ev.window_id, ev.field, ev.occurrence, ev.offset);
    return 0;
}

ScreenRecord* current_with_id(int32_t window_id) {
    ScreenRecord* current = xi_screen_current();
    return current != nullptr && event_window_id(current) == window_id ? current : nullptr;
}

int select_event(const PiPendingEvent& ev) {
    ScreenRecord* screen = xi_screen_find(XI_FIND_WINDOW_ID, ev.window_id);
    ScreenRecord* current = xi_screen_current();
    if (screen == nullptr || screen == current || !reachable(screen)) return 0;
    own_select(screen);
    return xi_screen_in_edit_mode(screen) != 0 ? -1 : 0;
}

PiFieldDisplay* event_display(const PiPendingEvent& ev, ScreenRecord** screen_out) {
    ScreenRecord* screen = xi_screen_find(XI_FIND_WINDOW_ID, ev.window_id);
    if (screen_out != nullptr) *screen_out = screen;
    return screen != nullptr ? pi_elem_display(xi_screen_elem(screen, ev.field)) : nullptr;
}

int list_selection_event(const PiPendingEvent& ev) {
    ScreenRecord* screen = nullptr;
    PiFieldDisplay* display = event_display(ev, &screen);
    if (display == nullptr) return 0;
    PiListSelection record{display, 0, nullptr, 0};
    pi_driver_call(PI_OP_LIST_SELECTION, 0, &record);
    pi_list_selection_apply(screen, display, &record);
    pi_driver_call(PI_OP_LIST_SELECTION, 1, &record);
    return 0;
}

int sort_event(const PiPendingEvent& ev) {
    ScreenRecord* screen = xi_screen_find(XI_FIND_WINDOW_ID, ev.window_id);
    if (!reachable(screen)) return 0;
    if (screen != xi_screen_current()) own_select(screen);
    grid_column_click(ev.field);
    return 0;
}

int event_run(int key) {
    PiPendingEvent* ev = pi_pending_event(key);
    if (ev == nullptr && key != PI_EV_IGNORED && key != PI_EV_NEXT_OCCURRENCE) return 0;
    switch (key) {
        case PI_EV_SCROLL:
            return scroll_event();
        case PI_EV_GOFIELD:
            if (current_with_id(ev->window_id) != nullptr) {
                xi_goto_field(ev->window_id, ev->field, ev->occurrence, ev->offset);
                pi_sync_mark_caret();
            }
            return 0;
        case PI_EV_WSELECT:
            return select_event(*ev);
        case PI_EV_PUTFIELD:
            if (current_with_id(ev->window_id) != nullptr) {
                sm_o_putfield(ev->field, ev->occurrence, ev->text != nullptr ? ev->text : "");
                pi_sync_mark_caret();
            }
            return 0;
        case PI_EV_GOFIELD_KEY: {
            const int moved = xi_goto_field(ev->window_id, ev->field, ev->occurrence, 0);
            pi_sync_mark_caret();
            return moved == 1 ? NL : 0;
        }
        case PI_EV_TEXT: {
            const bool has_text = ev->event_text != nullptr && ev->event_text[0] != '\0';
            if (has_text) xi_text_event_dispatch(ev->event_text);
            pi_sync_mark_caret();
            return has_text ? XCTL : 0;
        }
        case PI_EV_OPTION:
            return pi_optmnu_exit_key(event_display(*ev, nullptr));
        case PI_EV_SELECT:
            return list_selection_event(*ev);
        case PI_EV_SORT:
            return sort_event(*ev);
        case PI_EV_ACTIVATE:
            scr_run_entry_exit(ev->window_id != 0 ? kScreenEntry : kScreenExit);
            return 0;
        default:
            return 0;
    }
}

// Whether a key is one that edits or moves within a field, after an Alt (with
// Shift) modifier is taken off.
bool is_editing_key(int key) {
    const int decomposed = key_decompose(key);
    const bool family = (decomposed & 0x4000) != 0;
    const int alt = family ? XK_ALT_2 : XK_ALT_1;
    const int shift = family ? XK_SHFT_2 : XK_SHFT_1;
    if ((decomposed & alt) != 0) key = key_normalize(decomposed & ~(alt | shift));
    if ((key >= 1 && key <= 6) || (key >= 8 && key <= 255)) return true;
    if ((key >= 264 && key <= 268) || (key >= 280 && key <= 285) || (key >= 287 && key <= 290)) return true;
    switch (key) {
        case 270:
        case 273:
        case 274:
        case 299:
        case 300:
        case 302:
        case 303:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---- Writers ------------------------------------------------------------------------

int pi_push_words(std::initializer_list<int> words) {
    int pushed = 0;
    for (int word : words) {
        if (pi_inputq_push(word) != 0) {
            pi_inputq_take_back(pushed);
            return -1;
        }
        ++pushed;
    }
    return 0;
}

int pi_pop_words(std::initializer_list<int*> out) {
    if (pi_inputq_count() < static_cast<int>(out.size())) return -1;
    for (int* word : out) *word = pi_inputq_pop();
    return 0;
}

int pi_event_post_mark_begin() { return pi_push_words({PI_EV_BLOCK_BEGIN}); }
int pi_event_post_mark_end() { return pi_push_words({PI_EV_BLOCK_END}); }
int pi_event_post_next_occurrence() { return pi_push_words({PI_EV_NEXT_OCCURRENCE}); }
int pi_event_post_insert_mode() { return pi_push_words({PI_EV_INSERT_MODE}); }
int pi_event_post_overtype_mode() { return pi_push_words({PI_EV_OVERTYPE_MODE}); }

int pi_event_post_scroll(ScreenRecord* screen, int field, int32_t first_occurrence, int offset) {
    const int32_t id = event_window_id(screen);
    return pi_push_words({PI_EV_SCROLL, pi_high_word(id), pi_low_word(id), field, pi_high_word(first_occurrence),
                          pi_low_word(first_occurrence), offset & kEventWordMask});
}

int pi_event_post_gofield(ScreenRecord* screen, int field, int occurrence, int offset) {
    const int32_t id = event_window_id(screen);
    return pi_push_words(
        {PI_EV_GOFIELD, pi_high_word(id), pi_low_word(id), field, occurrence, offset & kEventWordMask});
}

int pi_event_post_gofield_at(int offset, int selector, void* object, int field) {
    ScreenRecord* screen = nullptr;
    if (selector == PI_FORM_OF_DISPLAY) {
        auto* display = static_cast<PiFieldDisplay*>(object);
        PiForm* form = pi_form_of(PI_FORM_OF_DISPLAY, display);
        screen = form != nullptr ? pi_form_screen(form) : nullptr;
        field = xi_elem_number(pi_display_elem(display));
    } else {
        screen = static_cast<ScreenRecord*>(object);
    }
    if (screen == nullptr) return -2;
    return pi_event_post_gofield(screen, field, 0, offset);
}

int pi_event_post_wselect(ScreenRecord* screen) {
    if ((input_state().flags & PI_INPUT_OWN_SELECT) != 0) return 0;
    const int32_t id = event_window_id(screen);
    return pi_push_words({PI_EV_WSELECT, pi_high_word(id), pi_low_word(id)});
}

int pi_event_post_putfield(ScreenRecord* screen, int field, int occurrence, const char* text) {
    pi_caret_refresh();
    const int32_t id = event_window_id(screen);
    if (push_with_text({PI_EV_PUTFIELD, pi_high_word(id), pi_low_word(id), field, occurrence}, text) != 0) return -1;
    if (PiFieldDisplay* display = pi_elem_display(xi_screen_elem(screen, field)))
        pi_display_queue_text(display, occurrence);
    return 0;
}

int pi_event_post_gofield_key(ScreenRecord* screen, int field, int occurrence) {
    const int32_t id = event_window_id(screen);
    return pi_push_words({PI_EV_GOFIELD_KEY, pi_high_word(id), pi_low_word(id), field, occurrence});
}

int pi_event_post_text(const char* text) { return push_with_text({PI_EV_TEXT}, text); }

int pi_event_post_option(PiFieldDisplay* display) {
    PiForm* form = pi_form_of(PI_FORM_OF_DISPLAY, display);
    ScreenRecord* screen = form != nullptr ? pi_form_screen(form) : nullptr;
    if (screen == nullptr) return -2;
    const int32_t id = event_window_id(screen);
    return pi_push_words({PI_EV_OPTION, pi_high_word(id), pi_low_word(id), xi_elem_number(pi_display_elem(display))});
}

int pi_event_post_select(ScreenRecord* screen, int field) {
    if (!reachable(screen)) return -1;
    const int32_t id = event_window_id(screen);
    return pi_push_words({PI_EV_SELECT, pi_high_word(id), pi_low_word(id), field});
}

int pi_event_post_sort(ScreenRecord* screen, const GridRecord* grid, int column) {
    if (!reachable(screen)) return -1;
    FieldRecord* field = grid != nullptr ? gw_display_column_field(grid, column) : nullptr;
    const int first = xi_elem_number(xi_field_elem(field, 1));
    if (first <= 0) return -1;
    const int32_t id = event_window_id(screen);
    return pi_push_words({PI_EV_SORT, pi_high_word(id), pi_low_word(id), first});
}

int pi_event_post_activate(int flag) { return pi_push_words({PI_EV_ACTIVATE, flag}); }

// ---- Decoder ------------------------------------------------------------------------

int pi_event_decode(int code) {
    pending_clear();
    PiPendingEvent& ev = pending_event();
    int high = 0;
    int low = 0;
    int field = 0;
    int occurrence = 0;
    int offset = 0;
    switch (code) {
        case PI_EV_SCROLL: {
            int first_high = 0;
            int first_low = 0;
            if (pi_pop_words({&high, &low, &field, &first_high, &first_low, &offset}) != 0) return drop_short_packet();
            ev.occurrence = pi_join_words(first_high, first_low);
            ev.offset = signed_word(offset);
            break;
        }
        case PI_EV_GOFIELD:
            if (pi_pop_words({&high, &low, &field, &occurrence, &offset}) != 0) return drop_short_packet();
            ev.occurrence = occurrence;
            ev.offset = signed_word(offset);
            break;
        case PI_EV_WSELECT:
            if (pi_pop_words({&high, &low}) != 0) return drop_short_packet();
            break;
        case PI_EV_PUTFIELD:
            if (pi_pop_words({&high, &low, &field, &occurrence}) != 0 || pop_text(&ev.text) != 0)
                return drop_short_packet();
            ev.occurrence = occurrence;
            break;
        case PI_EV_GOFIELD_KEY:
            if (pi_pop_words({&high, &low, &field, &occurrence}) != 0) return drop_short_packet();
            ev.occurrence = occurrence;
            break;
        case PI_EV_TEXT:
            if (pop_text(&ev.event_text) != 0) return drop_short_packet();
            break;
        case PI_EV_OPTION:
        case PI_EV_SELECT:
        case PI_EV_SORT:
            if (pi_pop_words({&high, &low, &field}) != 0) return drop_short_packet();
            break;
        case PI_EV_ACTIVATE:
            if (pi_pop_words({&low}) != 0) return drop_short_packet();
            break;
        default:
            return 0;
    }
    ev.code = code;
    ev.window_id = pi_join_words(high, low);
    ev.field = field;
    return 0;
}

PiPendingEvent* pi_pending_event(int code) {
    PiPendingEvent& ev = pending_event();
    return ev.code == code && code != 0 ? &ev : nullptr;
}

// ---- Key change and typed blocks ---------------------------------------------------------

int pi_key_change(int key) {
    int result = key;
    if (pi_event_is_marker(key)) {
        pi_event_marker(key);
        result = 0;
    } else if (is_event_code(key)) {
        if (key == PI_EV_NEXT_OCCURRENCE) {
            result = pi_typed_block_active() ? block_key(key) : 0;
        } else {
            result = event_run(key);
        }
    } else if (pi_typed_block_active()) {
        result = block_key(key);
    }
    if (result > 0 && is_editing_key(result)) {
        pi_sync_mark_caret();
        if (pi_caret_keep_selection() != 0) pi_caret_set_keep_selection(0);
        pi_caret_note_change(PI_CTL_KEY_CHANGE, nullptr);
    }
    return result;
}

int pi_typed_block_skip() {
    const int32_t flags = input_state().flags;
    if ((flags & PI_INPUT_TYPED_BLOCK) == 0 || (flags & PI_INPUT_POSITION_NOTED) == 0) {
        pi_typed_block_end();
        return 0;
    }
    while (pi_inputq_count() > 0) {
        const int code = pi_inputq_pop();
        if (code == PI_EV_NEXT_OCCURRENCE) {
            block_move_on();
            return 1;
        }
        if (code == PI_EV_BLOCK_END) break;
    }
    pi_typed_block_end();
    return 1;
}

void pi_event_marker(int code) {
    switch (code) {
        case PI_EV_BLOCK_BEGIN:
            block_begin(0);
            break;
        case PI_EV_INSERT_MODE:
            block_begin(kInsertMode);
            break;
        case PI_EV_OVERTYPE_MODE:
            block_begin(kOvertypeMode);
            break;
        case PI_EV_BLOCK_END:
            pi_typed_block_end();
            break;
        case PI_EV_MENU_BEGIN:
            pi_menu_select_begin();
            break;
        case PI_EV_MENU_END:
            pi_menu_select_end();
            break;
        default:
            break;
    }
}

bool pi_event_is_marker(int code) {
    switch (code) {
        case PI_EV_BLOCK_BEGIN:
        case PI_EV_BLOCK_END:
        case PI_EV_INSERT_MODE:
        case PI_EV_OVERTYPE_MODE:
        case PI_EV_MENU_BEGIN:
        case PI_EV_MENU_END:
            return true;
        default:
            return false;
    }
}

bool pi_typed_block_active() { return (input_state().flags & PI_INPUT_TYPED_BLOCK) != 0; }

void pi_typed_block_end() {
    PiInputState& st = input_state();
    if ((st.flags & PI_INPUT_RESTORE_OVERTYPE) != 0) xi_insert_mode_set(kOvertypeMode);
    if ((st.flags & PI_INPUT_RESTORE_INSERT) != 0) xi_insert_mode_set(kInsertMode);
    // A window selection of the layer's own may be under way; it is not the block's.
    st = PiInputState{st.flags & PI_INPUT_OWN_SELECT, 0, 0, 0};
}
