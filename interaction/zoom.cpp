// The ZOOM key's checks; see zoom.h.
#include "interaction/zoom.h"

#include "interaction/inputloop_standins.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_msg.h"

int zoom_field(int field_number, int occurrence) {
    ScreenRecord* s = scr_current();
    const bool known = s != nullptr && field_number >= 1 && field_number <= s->element_count &&
                       s->elements != nullptr && s->elements[field_number - 1] != nullptr;
    if (!known || occurrence < 0 || (occurrence > 1 && occurrence > sm_max_occur(field_number))) {
        sm_fquiet_err(SM_ZOOM_BAD_FIELD, nullptr);
        return -1;
    }
    if ((s->flags & SCR_NO_ZOOM) != 0) return 0;
    ElementRecord* e = s->elements[field_number - 1];
    if (e->field == nullptr || e->field->scroll == nullptr) return 0;
    if (grp_number_of(e) != 0) return 0;
    return zoom_open(e->field, occurrence);
}
