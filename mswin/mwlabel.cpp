// Label windows (see mwlabel.h).
#include "mswin/mwlabel.h"

#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/pilabel.h"

MwLabelRecord* mw_label_record(PiLabel* label) {
    return label != nullptr ? static_cast<MwLabelRecord*>(pi_object_driver_data(label)) : nullptr;
}

int mw_label_window_create(PiLabelRequest* request) {
    return request != nullptr && mw_label_record(request->label) != nullptr ? 0 : -2;
}
int mw_label_window_destroy(int, PiLabel*) { return 0; }
int mw_label_record_new(PiLabelRequest*) { return 0; }
int mw_label_record_free(PiLabel*) { return 0; }
int mw_label_get_size(PiSizeRecord*) { return -2; }
int mw_label_get_pos(PiPointRecord*) { return -2; }
int mw_label_move(PiPointRecord*) { return -2; }
int mw_label_refresh(PiLabel*) { return -2; }
int mw_label_natural_size(PiSizeRecord*) { return -2; }
void mw_label_colors(MwLabelRecord*, int) {}
