// Owner-drawn buttons (see mwbutton.h).
#include "mswin/mwbutton.h"

int wc_button_setup(FieldDriverRecord*, int) { return 0; }
void wc_button_cleanup(FieldDriverRecord*) {}
int wc_button_picture_setup(FieldDriverRecord*, int) { return 0; }
void wc_button_size(PiFieldDisplay*, int, int, int*, int*) {}
int wc_button_update(int, PiFieldDisplay*) { return -2; }
int wc_button_enable(int, PiFieldDisplay*) { return -2; }
void wc_button_draw_item(HWND, const DRAWITEMSTRUCT*) {}
void wc_button_colors(FieldDriverRecord*, COLORREF colours[4]) {
    for (int i = 0; i < 4; ++i) colours[i] = 0;
}
void wc_button_picture_show(ButtonDrawState*, PictureRecord*) {}
