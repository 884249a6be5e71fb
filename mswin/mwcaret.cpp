// Focus and caret (see mwcaret.h).
#include "mswin/mwcaret.h"

#include "pi/picaret.h"
#include "pi/pidriver.h"

int mw_caret_rect(int, PiCaretRectRecord*) { return -2; }
int mw_caret_destroy(int keep) {
    if (keep == 0) DestroyCaret();
    return 0;
}
int mw_caret_mode_set(int) { return 0; }
int mw_caret_place(int, PiCaretPlacement*) { return -1; }
void mw_caret_create(HBRUSH, COLORREF, HWND window, int width, int height) {
    CreateCaret(window, nullptr, width, height);
}
bool mw_window_is_own(HWND window) {
    // Every window of the window layer belongs to the program's one thread.
    return window != nullptr && IsWindow(window) != FALSE;
}
