// Display resize: the character display takes a new size (a terminal that was
// resized), the screen image is built again for it and every open window's
// viewport is fitted to it.
#include <algorithm>

#include "foundation/video.h"
#include "interaction/dirty.h"
#include "screens/msgline.h"
#include "screens/resize.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/viewport.h"
#include "sm_display.h"

namespace {

constexpr int kResizeStackLimit = 256;

}  // namespace

int sm_resize_apply(int lines, int columns) {
    if (lines < 1 || lines > 254 || columns < 1 || columns > 254) return -1;
    if (video_display_size_set(lines, columns) != 0) return -1;
    scr_image_buffers_alloc();
    uint8_t* last = scr_dirty_last();
    for (int line = 0; line < SCR_IMAGE_CELLS; ++line) last[line] = static_cast<uint8_t>(std::min<int>(last[line], columns - 1));
    int guard = 0;
    for (ScreenRecord* s = scr_window_stack().base; s != nullptr && guard < kResizeStackLimit; s = s->above, ++guard)
        scr_viewport_refit(s);
    return 0;
}

extern "C" int sm_resize(int lines, int columns) {
    if (sm_resize_apply(lines, columns) != 0) return -1;
    for (int line = 0; line < lines; ++line) dsp_line_clean(line);
    msgl_display_resized();
    sm_rescreen();
    return 0;
}
