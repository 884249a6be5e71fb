// Display resize: the character display takes a new size (a terminal that was
// resized), the screen image is built again for it and every open window's
// viewport is fitted to it.
#include <algorithm>

#include "foundation/video.h"
#include "interaction/dirty.h"
#include "screens/resize.h"
#include "screens/scrimage.h"
#include "screens/screenrec.h"
#include "screens/viewport.h"
#include "sm_display.h"

namespace {

constexpr int kStackLimit = 256;

// Sets a window's viewport again with its present position, size and first
// shown line and column, which clips it to the display as it is now.
void viewport_refit(ScreenRecord* s) {
    if (s->view_first_line == VIEWPORT_UNSET) return;
    const int in = (s->border_flags & SCR_BORDER) != 0 ? 1 : 0;
    const int first_line = s->view_first_line;
    const int first_column = s->view_first_column;
    scr_viewport_set(s, s->line_offset + first_line, s->column_offset + first_column,
                     s->view_last_line - first_line + 1, s->view_last_column - first_column + 1, first_line + in,
                     first_column + in);
}

}  // namespace

int sm_resize_apply(int lines, int columns) {
    if (lines < 1 || lines > 254 || columns < 1 || columns > 254) return -1;
    if (video_display_size_set(lines, columns) != 0) return -1;
    scr_image_buffers_alloc();
    uint8_t* last = scr_dirty_last();
    for (int line = 0; line < SCR_IMAGE_CELLS; ++line) last[line] = static_cast<uint8_t>(std::min<int>(last[line], columns - 1));
    int guard = 0;
    for (ScreenRecord* s = scr_window_stack().base; s != nullptr && guard < kStackLimit; s = s->above, ++guard)
        viewport_refit(s);
    return 0;
}

extern "C" int sm_resize(int lines, int columns) {
    if (sm_resize_apply(lines, columns) != 0) return -1;
    for (int line = 0; line < lines; ++line) dsp_line_clean(line);
    sm_rescreen();
    return 0;
}
