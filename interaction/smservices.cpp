// Small services of the screen manager; see smservices.h.
//
// The cursor-position display runs as the timeout function: during each wait
// for a key it looks at the current screen's cursor once and, when the cursor
// has moved since it was last shown, writes "%3d,%3d" (row and column counted
// from 1) into the last columns of the status line. As the status-line hook it
// writes the last text again whenever the status line is redrawn.
//
// A background rectangle is kept as display texts of type 4, one per row, in
// the screen's list of display texts; a new rectangle cuts the rows of older
// ones it overlaps into the pieces left and right of it.
#include "interaction/smservices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/install.h"
#include "foundation/kvrecord.h"
#include "foundation/osfile.h"
#include "foundation/startup.h"
#include "foundation/video.h"
#include "interaction/colours.h"
#include "interaction/dirty.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "sm_alloc.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "sm_msgs.h"

namespace {

// ---- Cursor-position display --------------------------------------------------------

constexpr int kCposWidth = 7;           // "%3d,%3d"
constexpr int kCposFromRight = 8;       // first column: display width - 8
constexpr int kNoKey = -1;              // the timeout function's answer: no key, not again

struct CposState {
    int enable = 0;                     // the enabling value (interval in tenths); 0 off
    int last_line = -1;
    int last_column = -1;
    char text[kCposWidth + 1] = "000,000";
    InstalledFunction saved{};          // the timeout function replaced
    bool saved_set = false;
    bool in_redraw = false;
    bool shown = false;                 // the display's columns are in use
};
CposState g_cpos;

void cpos_write(const char* text) {
    const int width = scr_display_geometry().columns;
    sm_msg(width - kCposFromRight, width - kCposFromRight + kCposWidth, text);
}

int cpos_show(int) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return kNoKey;
    crs_screen_cursor_update(screen);
    const int line = screen->cursor_line;
    const int column = screen->cursor_column;
    if (line == g_cpos.last_line && column == g_cpos.last_column) return kNoKey;
    g_cpos.last_line = line;
    g_cpos.last_column = column;
    std::snprintf(g_cpos.text, sizeof g_cpos.text, "%3d,%3d", line + 1, column + 1);
    cpos_write(g_cpos.text);
    return kNoKey;
}

int cpos_redraw() {
    if (g_cpos.in_redraw) return 0;
    g_cpos.in_redraw = true;
    cpos_write(g_cpos.text);
    g_cpos.in_redraw = false;
    return 0;
}

void slot_empty(int kind) {
    int none = 0;
    sm_install(kind, nullptr, &none);
}

// ---- Background rectangles -------------------------------------------------------------

constexpr int kSmservicesTextMax = 255;
// Attribute bits a background takes over: the background colour (8-10),
// B_INHERITED (14) and B_HILIGHT (15).
constexpr uint32_t kSmservicesBackgroundBits = 0x0700u | 0x4000u | 0x8000u;

uint32_t with_background(uint32_t old, uint32_t attribute) { return (old & ~kSmservicesBackgroundBits) | attribute; }

// A blank display text of type 4; false without memory.
bool background_add(ScreenRecord* screen, int line, int column, int width, uint32_t attribute) {
    if (width <= 0) return true;
    const std::string blanks(static_cast<size_t>(std::min(width, kSmservicesTextMax)), ' ');
    TextArea* area = scr_text_area_new(screen, line, column, static_cast<int>(blanks.size()), attribute, blanks.c_str());
    if (area == nullptr) return false;
    area->type = TEXT_BACKGROUND;
    return true;
}

// Cuts the columns [first, last] out of the type-4 texts of a row.
bool background_cut(ScreenRecord* screen, int line, int first, int last) {
    for (TextArea* t = screen->texts; t != nullptr;) {
        TextArea* next = t->next;
        const int start = t->column;
        const int end = t->column + t->length - 1;
        if (t->type == TEXT_BACKGROUND && t->line == line && end >= first && start <= last) {
            const uint32_t old = t->attribute;
            scr_text_area_unlink(t);
            scr_text_area_free(t);
            if (!background_add(screen, line, start, first - start, old)) return false;
            if (!background_add(screen, line, last + 1, end - last, old)) return false;
            next = screen->texts;  // the list changed: start over (pieces never overlap the cut)
        }
        t = next;
    }
    return true;
}

}  // namespace

// ---- Cancel ------------------------------------------------------------------------------

extern "C" void sm_cancel(int) {
    sm_xresetcrt();
    sm_err_print("", 1);
    const char* text = sm_msg_get(SM_CANCEL_MSG);
    sm_err_print(text != nullptr ? text : "", 1);
    startup_exit(0);
}

// ---- Cursor-position display ------------------------------------------------------------

int cpos_install(int mode) {
    if (g_cpos.enable <= 0) return 0;
    if (mode == 1) {
        InstalledFunction timeout{};
        timeout.function = ufn_from(cpos_show);
        timeout.flags = static_cast<unsigned char>(std::min(g_cpos.enable, 255));
        sm_install(IK_TIMEOUT, &timeout, nullptr);
        InstalledFunction status{};
        status.function = ufn_from(cpos_redraw);
        sm_install(IK_STATUS_LINE, &status, nullptr);
        g_cpos.last_line = g_cpos.last_column = -1;
        g_cpos.shown = true;
        cpos_show(0);
    } else if (mode == 0) {
        slot_empty(IK_TIMEOUT);
        slot_empty(IK_STATUS_LINE);
        g_cpos.shown = false;
        cpos_write("");
    } else if (mode == 2) {
        slot_empty(IK_TIMEOUT);
    }
    return 1;
}

int cpos_columns() { return g_cpos.shown ? kCposWidth : 0; }

extern "C" int sm_c_vis(int on) {
    if (on) {
        const char* value = video_entry_text(VID_CURSOR_DISPLAY);
        g_cpos.enable = value != nullptr ? std::atoi(value) : 0;
        if (g_cpos.enable <= 0) {
            g_cpos.enable = 0;
            return 0;
        }
        if (!g_cpos.saved_set) {
            int count = -1;
            const InstalledFunction* current = sm_install(IK_TIMEOUT, nullptr, &count);
            g_cpos.saved = count == 1 && current != nullptr ? *current : InstalledFunction{};
            g_cpos.saved_set = true;
        }
        return cpos_install(1);
    }
    if (g_cpos.enable <= 0) return 0;
    cpos_install(0);
    // The saved timeout function goes back into its slot (an empty record
    // leaves the slot empty); the answer is whether that replaced a function,
    // as sm_install counts it (-1 when the slot could not be stored).
    int replaced = 1;
    sm_install(IK_TIMEOUT, &g_cpos.saved, &replaced);
    g_cpos.saved = InstalledFunction{};
    g_cpos.saved_set = false;
    g_cpos.enable = 0;
    return replaced;
}

// ---- Background rectangles ----------------------------------------------------------------

extern "C" int sm_bkrect(int line, int column, int height, int width, int attribute) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || line < 0 || column < 0 || line >= screen->lines || column >= screen->columns) return -1;
    int result = 0;
    int last_line = line + std::max(height, 1) - 1;
    int last_column = column + std::max(width, 1) - 1;
    if (last_line >= screen->lines) {
        last_line = screen->lines - 1;
        result = 1;
    }
    if (last_column >= screen->columns) {
        last_column = screen->columns - 1;
        result = 1;
    }
    const auto attr = static_cast<uint32_t>(attribute);
    dsp_screen_invalidate(screen);
    for (int row = line; row <= last_line; ++row) {
        if (!background_cut(screen, row, column, last_column) ||
            !background_add(screen, row, column, last_column - column + 1, attr)) {
            return -1;
        }
    }
    // Labels on those rows take the new background.
    for (TextArea* t = screen->texts; t != nullptr; t = t->next) {
        if (t->type != TEXT_ORDINARY || t->line < line || t->line > last_line) continue;
        if (t->column > last_column || t->column + t->length - 1 < column) continue;
        if (t->text == nullptr || t->text[0] == '\0') continue;
        t->attribute = with_background(t->attribute, attr);
    }
    // So do the elements that start inside the rectangle.
    for (int n = 0; n < screen->element_count; ++n) {
        ElementRecord* e = screen->elements[n];
        if (e == nullptr || e->line < line || e->line > last_line || e->column < column || e->column > last_column) {
            continue;
        }
        const uint32_t own = e->display_attribute != 0 ? e->display_attribute : clr_element_attr(e);
        clr_element_override_set(e, with_background(own, attr));
        dsp_element_mark(e);
    }
    return result;
}

// ---- Screen file names --------------------------------------------------------------------

int ext_screen_file_name(const char* text, char* out) {
    if (out == nullptr) return -2;
    out[0] = '\0';
    if (text == nullptr) return 0;
    while (*text == ' ' || *text == '\t') ++text;
    std::string name(text);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (name.empty()) return 0;
    char* built = fname_make(name.c_str(), nullptr, kv_type_extension(OBJ_SCREEN), FNAME_ADD_EXT_IF_NONE);
    if (built == nullptr) return -2;
    const size_t length = std::strlen(built);
    if (length > SCREEN_FILE_NAME_MAX) {
        sm_ffree(built);
        return -1;
    }
    std::memcpy(out, built, length + 1);
    sm_ffree(built);
    return 0;
}
