// Accessors of screens and the window stack (see xiscreen.h).
//
// Each accessor reads or writes the screen manager's records through the
// screen layer's own services where one exists (scr_inquire, sm_wselect,
// scr_size_set ...) and touches a record's field directly only where the
// accessor is exactly that one field. The fake-selection stack is the only
// state kept here, with the scratch buffer of long translated texts.
#include "pi/xiscreen.h"

#include <cstring>
#include <new>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/kvrecord.h"
#include "foundation/textutil.h"
#include "interaction/colours.h"
#include "interaction/smservices.h"
#include "interaction/zoom.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/inquire.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/viewport.h"
#include "screens/winselect.h"
#include "sm_alloc.h"
#include "sm_display.h"
#include "sm_msg.h"
#include "zel/zelrec.h"

namespace {

constexpr int kXiScreenHelpTopic = 71;
constexpr int kAttr3d = 91;
// The border byte: SCR_BORDER (0x80) and the system-menu flag.
constexpr uint8_t kBorderSystemMenu = 0x10;
constexpr const char* kFakeSelectError = "Internal error on sm_fake_wselect!!!";

// One push of sm_fake_wselect: the screen that was current before it.
struct FakeSelection {
    // Borrowed, not owned: the pop writes this pointer straight back to the stack's current
    // screen, so the screen must still exist by then.
    ScreenRecord* saved;
    FakeSelection* next;
};
// Head of a linked list, newest push first, so nested pushes are undone in reverse order.
FakeSelection* fake_selections = nullptr;

// One push of xi_fake_wselect_frame: the Zel frame that was current before it
// and the temporary frame made in its place (null when none could be made).
struct FakeFrame {
    ZelFrame* saved;
    ZelFrame* made;
};
// Each entry here has a partner node in fake_selections, while a direct sm_fake_wselect adds a
// node there only. A push therefore has to be undone through the same function that made it;
// crossing the two would pair a frame with the wrong screen.
std::vector<FakeFrame> fake_frames;

// Texts above 254 characters are translated here; grown to the longest seen.
std::vector<char> long_translation;

// The argument is only compared with the stack's members and not dereferenced, so a pointer to a
// screen that has since been closed can be tested here.
bool xiscreen_on_stack(const ScreenRecord* screen) {
    if (screen == nullptr) return false;
    for (const ScreenRecord* s = scr_window_stack().top; s != nullptr; s = s->below)
        if (s == screen) return true;
    return false;
}

// Its position counted from the base form (0), or -1 off the stack.
int stack_position(const ScreenRecord* screen) {
    // Membership is settled first, so the walk below starts from a screen known to be on the
    // stack. With base, A and B stacked in that order, B passes A and base and gives 2, while the
    // base form passes nothing and gives 0.
    if (!xiscreen_on_stack(screen)) return -1;
    int n = 0;
    for (const ScreenRecord* s = screen->below; s != nullptr; s = s->below) ++n;
    return n;
}

// Folds the masked bit to 0 or 1, so callers do not see the mask value itself; a null screen
// counts as the flag being clear.
int xiscreen_flag_set(const ScreenRecord* screen, uint32_t flag) {
    return screen != nullptr && (screen->flags & flag) != 0 ? 1 : 0;
}

// The first value byte of attribute 91, -1 when absent.
int three_d_value(ScreenRecord* screen) {
    if (screen == nullptr) return -1;
    int length = 0;
    const uint8_t* data = edit_get(screen->header.ext, kAttr3d, &length);
    // An attribute present without data counts as absent. The byte is unsigned, so a stored value
    // lies in 0..255 and cannot be mistaken for the -1.
    return data != nullptr && length >= 1 ? data[0] : -1;
}

// The window whose name equals the screen file name the text makes.
ScreenRecord* screen_by_name(const char* text) {
    if (text == nullptr) return nullptr;
    char name[SCREEN_FILE_NAME_MAX + 1];
    // A text that makes no file name, or an empty one, ends the search here.
    if (ext_screen_file_name(text, name) != 0 || name[0] == '\0') return nullptr;
    // Searched from the top down, so the uppermost of several windows with the same name is the
    // one found.
    for (ScreenRecord* s = scr_window_stack().top; s != nullptr; s = s->below)
        if (s->name != nullptr && txt_name_cmp(s->name, name) == 0) return s;
    return nullptr;
}

ScreenRecord* screen_by_window_id(intptr_t id) {
    for (ScreenRecord* s = scr_window_stack().top; s != nullptr; s = s->below)
        if (static_cast<intptr_t>(s->window_id) == id) return s;
    return nullptr;
}

// Field, label and box keys are all read through the ScreenObject header, which is why one path
// serves the three selectors. The key is not checked against the window stack: apart from 0 it
// must point to a live object.
ScreenRecord* xiscreen_owner_of(intptr_t key) {
    const auto* object = reinterpret_cast<const ScreenObject*>(key);
    return object != nullptr ? object->owner : nullptr;
}

}  // namespace

extern "C" {

// ---- Window stack -------------------------------------------------------------------

ScreenRecord* xi_window_top() { return scr_window_stack().top; }

ScreenRecord* xi_window_next(ScreenRecord* screen) { return screen != nullptr ? screen->below : nullptr; }

ScreenRecord* xi_window_above(ScreenRecord* screen) { return screen != nullptr ? screen->above : nullptr; }

int xi_window_is_open(ScreenRecord* screen) { return xiscreen_on_stack(screen) ? 1 : 0; }

int xi_window_is_sibling(ScreenRecord* a, ScreenRecord* b) {
    const int pa = stack_position(a);
    const int pb = stack_position(b);
    if (pa < 0 || pb < 0) return 0;
    // The arguments may come in either order; the position decides which screen is the upper one.
    ScreenRecord* upper = pa >= pb ? a : b;
    ScreenRecord* lower = pa >= pb ? b : a;
    if ((upper->flags & SCR_SIBLING) == 0) return 0;
    // With base, A, B and C stacked, asking about C and A needs the flag on C and on B. The flag
    // of the lower screen, A, is not consulted, since it describes A's relation to what lies
    // beneath it.
    for (ScreenRecord* s = upper->below; s != nullptr && s != lower; s = s->below)
        if ((s->flags & SCR_SIBLING) == 0) return 0;
    return 1;
}

int xi_window_select(ScreenRecord* screen) { return scr_wselect_screen(screen); }

ScreenRecord* xi_screen_current() { return scr_current(); }

ScreenRecord* xi_screen_find(int selector, intptr_t key) {
    switch (selector) {
        case XI_FIND_FIELD:
        case XI_FIND_LABEL:
        case XI_FIND_BOX: return xiscreen_owner_of(key);
        case XI_FIND_LEVEL: {
            // Counts upwards from the base form: key 0 or below gives the base and key 2 the
            // second window above it. A level past the top falls back to the current screen,
            // whereas the other selectors give null when they find nothing.
            ScreenRecord* s = scr_window_stack().base;
            for (intptr_t n = key; s != nullptr && n > 0; --n) s = s->above;
            return s != nullptr ? s : scr_current();
        }
        case XI_FIND_NAME: return screen_by_name(reinterpret_cast<const char*>(key));
        case XI_FIND_WINDOW_ID: return screen_by_window_id(key);
        default: return nullptr;
    }
}

// ---- Screen fields ----------------------------------------------------------------

const char* xi_screen_name(ScreenRecord* screen) { return screen != nullptr ? screen->name : nullptr; }

int xi_screen_window_id(ScreenRecord* screen) {
    return screen != nullptr ? static_cast<int>(screen->window_id) : 0;
}

ElementRecord* xi_screen_elem(ScreenRecord* screen, int n) {
    // Field numbers start at 1 and the array at 0, so field 1 is elements[0]; the range test keeps
    // the index inside the array.
    if (screen == nullptr || screen->elements == nullptr || n < 1 || n > screen->element_count) return nullptr;
    return screen->elements[n - 1];
}

int xi_screen_cur_field_number(ScreenRecord* screen) {
    // The 0 stands for "no current element" and cannot clash with a number xi_screen_elem accepts,
    // as those start at 1.
    return screen != nullptr && screen->current_element != nullptr ? screen->current_element->field_number : 0;
}

// The screen record keeps its current element (not a separate occurrence), so
// the occurrence is the one that element shows, for any screen.
int xi_screen_cur_occurrence(ScreenRecord* screen) {
    if (screen == nullptr || screen->current_element == nullptr) return 0;
    return fld_elem_occurrence(screen->current_element);
}

const uint8_t* xi_screen_attr(ScreenRecord* screen, int code) {
    return screen != nullptr ? edit_find(screen->header.ext, code) : nullptr;
}

const char* xi_screen_help_topic(ScreenRecord* screen) {
    if (screen == nullptr) return nullptr;
    // The topic is returned in a temporary buffer that later calls may reuse, so a caller that
    // keeps the text must copy it.
    char* buffer = fld_tmp_buffer();
    return edit_text(screen->header.ext, kXiScreenHelpTopic, buffer, FLD_TMP_BUFFER_SIZE) >= 0 ? buffer : nullptr;
}

int xi_screen_3d_default(ScreenRecord* screen) {
    const int value = three_d_value(screen);
    // A null screen also lands here, as three_d_value gives -1 for it. Values other than 0 and 1,
    // such as 2, make both this function and xi_screen_3d_on answer 0.
    return value < 0 || value == 0 ? 1 : 0;
}

int xi_screen_3d_on(ScreenRecord* screen) { return three_d_value(screen) == 1 ? 1 : 0; }

// The screen layer answers the viewport codes 0-based already, and -1 while
// the screen has no viewport; the driver expects 0 then.
int xi_screen_inquire(ScreenRecord* screen, int code) {
    const int value = scr_inquire(screen, code);
    switch (code) {
        case SC_VOLINE:
        case SC_VOCOLM:
        case SC_ELINE:
        case SC_ECOLM: return value < 0 ? 0 : value;
        default: return value;
    }
}

// Both a negative answer and 0 become 0, so the caller cannot tell a failed inquiry from a zero
// value.
int xi_screen_inquire_positive(ScreenRecord* screen, int code) { return scr_inquire(screen, code) > 0 ? 1 : 0; }

int xi_screen_in_edit_mode(ScreenRecord* screen) { return xiscreen_flag_set(screen, SCR_EDIT_MODE); }

int xi_screen_is_zoom_level(ScreenRecord* screen) {
    return screen != nullptr ? static_cast<int>(screen->flags & SCR_ZOOM) : 0;
}

int xi_screen_is_zoom_form(ScreenRecord* screen) { return xiscreen_flag_set(screen, SCR_DIALOG); }

int xi_screen_flag_10000(ScreenRecord* screen) { return xiscreen_flag_set(screen, SCR_PERSIST_10000); }

int xi_screen_flag_40000(ScreenRecord* screen) { return xiscreen_flag_set(screen, SCR_PERSIST_40000); }

int xi_screen_flag_10000000(ScreenRecord* screen) { return xiscreen_flag_set(screen, SCR_REPORT_NO_PI); }

int xi_screen_style_bit80_clear(ScreenRecord* screen) {
    // A null screen gives 0, the same answer as a screen whose bit is set; a 0 therefore does not
    // prove that there is a border.
    return screen != nullptr && (screen->border_flags & SCR_BORDER) == 0 ? 1 : 0;
}

int xi_screen_style_bit10_clear(ScreenRecord* screen) {
    return screen != nullptr && (screen->border_flags & kBorderSystemMenu) == 0 ? 1 : 0;
}

int xi_screen_paint_held(ScreenRecord* screen) {
    return screen != nullptr && (screen->background & BLANK) != 0 ? 1 : 0;
}

int xi_screen_is_positioned(ScreenRecord* screen) {
    return screen != nullptr && screen->layout_mode == SCR_LAYOUT_PIXELS ? 1 : 0;
}

// ---- Writers ---------------------------------------------------------------------------

void xi_screen_sibling_set(ScreenRecord* screen, int flag) {
    if (screen == nullptr) return;
    if (flag != 0) {
        screen->flags &= ~SCR_SIBLING;
    } else if ((screen->flags & SCR_BASE_FORM) == 0 && screen != scr_window_stack().base) {
        // A base form, known by its flag or by its place on the stack, has no window beneath it to
        // be a sibling of, so the request is silently ignored there.
        screen->flags |= SCR_SIBLING;
    }
}

void xi_screen_dialog_set(ScreenRecord* screen, int flag) {
    if (screen == nullptr) return;
    if (flag != 0) screen->flags |= SCR_DIALOG;
    else screen->flags &= ~SCR_DIALOG;
}

void xi_screen_mark_positioned(ScreenRecord* screen) {
    if (screen != nullptr) screen->layout_mode = SCR_LAYOUT_PIXELS;
}

void xi_screen_mark_adjust(ScreenRecord* screen) {
    if (screen != nullptr) screen->layout_mode = SCR_LAYOUT_ADDIN;
}

void xi_screen_set_viewport_lines(ScreenRecord* screen, int origin_line, int end_line) {
    if (screen == nullptr) return;
    // Each bound is cut to one byte without a check, so callers must stay within 0..255: 300 would
    // be stored as 44. The order of origin and end is not checked either.
    screen->view_first_line = static_cast<uint8_t>(origin_line);
    screen->view_last_line = static_cast<uint8_t>(end_line);
}

void xi_screen_set_viewport_columns(ScreenRecord* screen, int origin_column, int end_column) {
    if (screen == nullptr) return;
    screen->view_first_column = static_cast<uint8_t>(origin_column);
    screen->view_last_column = static_cast<uint8_t>(end_column);
}

void xi_screen_set_offset(ScreenRecord* screen, int column_offset, int line_offset) {
    if (screen == nullptr) return;
    // Columns come first here and in xi_screen_move_offset, while xi_screen_resize takes lines
    // first. Both offsets are kept in 16 signed bits.
    screen->column_offset = static_cast<int16_t>(column_offset);
    screen->line_offset = static_cast<int16_t>(line_offset);
}

void xi_screen_move_offset(ScreenRecord* screen, int column_delta, int line_delta) {
    if (screen == nullptr) return;
    // The deltas are signed and the sum is formed as int before it is narrowed: an offset of 10
    // moved by -3 becomes 7. The result must fit 16 bits, and no limit against the screen's size
    // is applied.
    screen->column_offset = static_cast<int16_t>(screen->column_offset + column_delta);
    screen->line_offset = static_cast<int16_t>(screen->line_offset + line_delta);
}

int xi_screen_resize(ScreenRecord* screen, int lines, int columns) {
    if (screen == nullptr) return -1;
    // The zoom has to be closed before the size changes, not after. Resizing the current screen
    // leaves an open zoom alone.
    if (screen != scr_current() && zoom_is_open()) zoom_end();
    return scr_size_set(screen, lines, columns);
}

void xi_screen_colors_refresh(ScreenRecord* screen) {
    if (screen != nullptr) clr_screen_refresh(screen);
}

// ---- Miscellaneous -----------------------------------------------------------------

const char* xi_screen_extension() { return kv_type_extension(OBJ_SCREEN); }

const char* xi_text_translate(int table, const char* text) {
    // The caller's own pointer comes back when there is nothing to translate with, so the result
    // is not necessarily a separate copy.
    if (text == nullptr || (table != XLATE_KEYS && table != XLATE_DISPLAY)) return text;
    const unsigned char* map = fld_xlate_table(table);
    if (map == nullptr) return text;
    const size_t length = std::strlen(text);
    char* out = nullptr;
    // The strict comparison keeps room in the temporary buffer for the terminating zero.
    if (length < FLD_TMP_BUFFER_SIZE - 1) {
        out = fld_tmp_buffer();
    } else {
        try {
            // The buffer only grows, and growing may move its storage, so a pointer returned by an
            // earlier long call is not to be used after this.
            if (long_translation.size() < length + 1) long_translation.resize(length + 1);
        } catch (const std::bad_alloc&) {
            // Without memory the untranslated text is handed back rather than letting an exception
            // cross the C interface.
            return text;
        }
        out = long_translation.data();
    }
    // The cast to unsigned char keeps bytes above 127 from becoming negative indexes: 0xE9 has to
    // read entry 233 of the table, not entry -23.
    for (size_t i = 0; i < length; ++i) out[i] = static_cast<char>(map[static_cast<unsigned char>(text[i])]);
    out[length] = '\0';
    return out;
}

int xi_insert_mode_set(int mode) {
    // Read before the change so that the old mode can be returned; a call with 0 changes nothing
    // and merely reports it.
    const int before = sm_inquire(I_INSMODE) != 0 ? 1 : 2;
    if (mode == 1) sm_iset(I_INSMODE, 1);
    else if (mode == 2) sm_iset(I_INSMODE, 0);
    return before;
}

int sm_fake_wselect(ScreenRecord* screen) {
    WindowStack& stack = scr_window_stack();
    if (screen != nullptr) {
        // The node is made before anything is altered, so a failed allocation leaves both the list
        // and the current screen as they were. With A current, pushing B and then C makes the
        // first pop restore B and the second A.
        auto* node = new (std::nothrow) FakeSelection{stack.current, fake_selections};
        if (node == nullptr) return -1;
        fake_selections = node;
        // Only the current pointer is written; the above and below links stay untouched, which
        // keeps the window order as it was.
        stack.current = screen;
        return 0;
    }
    FakeSelection* node = fake_selections;
    if (node == nullptr) {
        sm_quiet_err(kFakeSelectError);
        return -1;
    }
    stack.current = node->saved;
    fake_selections = node->next;
    delete node;
    return 0;
}

void xi_fake_wselect_frame(ScreenRecord* screen) {
    if (screen == nullptr) {
        if (!fake_frames.empty()) {
            const FakeFrame frame = fake_frames.back();
            fake_frames.pop_back();
            // The saved frame is put back and the binding change announced before the temporary
            // frame is freed, so the current frame pointer does not refer to released memory.
            zel_current_frame = frame.saved;
            zel_binding_moved();
            sm_ffree(frame.made);
        }
        // Runs even when no frame was recorded, so an unmatched undo is still reported by
        // sm_fake_wselect.
        sm_fake_wselect(nullptr);
        return;
    }
    // When the screen cannot be pushed, the Zel frame is left alone too.
    if (sm_fake_wselect(screen) != 0) return;
    // The entry is stored before the frame is allocated. If storing fails, only the screen
    // selection has to be taken back, and there is no frame to release.
    FakeFrame pushed{zel_current_frame, nullptr};
    try {
        fake_frames.push_back(pushed);
    } catch (const std::bad_alloc&) {
        sm_fake_wselect(nullptr);
        return;
    }
    // A frame of no procedure whose module is the screen's: a name called
    // meanwhile is looked up in the screen's own module first. Its context
    // name is an empty text inside the frame's block.
    auto* frame = static_cast<ZelFrame*>(mem_zalloc(sizeof(ZelFrame) + 1));
    if (frame != nullptr) {
        // Points just behind the structure, at the one extra byte allocated above; zeroed, it is
        // the empty text, and it is freed together with the frame.
        frame->context_name = reinterpret_cast<char*>(frame + 1);
        frame->return_target.kind = ZEL_NO_TARGET;
        // A screen without a module leaves these members zero, as mem_zalloc set them.
        if (ZelModuleScope* scope = screen->zel_module; scope != nullptr) {
            frame->kind = ZEL_FRAME_SCREEN;
            // The frame borrows the module's procedures, bitmap and variables instead of copying
            // them, so the screen's module must outlive the frame, until the matching null call.
            frame->procedures = scope->procedures;
            frame->module_bitmap = scope->variable_bitmap;
            frame->module_variables = &scope->variables;
        }
    }
    // Recorded even when the allocation gave null: the current frame is then null for the
    // duration, and the undo still finds the saved frame to restore.
    fake_frames.back().made = frame;
    zel_current_frame = frame;
    zel_binding_moved();
}

}  // extern "C"
