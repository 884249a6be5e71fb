// The database interface's boxes; see display.h.
#include "dbi/display.h"

#include <string>

#include "dm_dbi.h"
#include "foundation/msgtable.h"
#include "sm_msg.h"
#include "sm_msgbox.h"
#include "sm_msgs.h"

// Passes the database interface's error texts and trace questions to the runtime's message
// display, unless an installed hook answers a message box first.
DbiMessageBoxHook dbi_message_box_hook = nullptr;

// dbi_message_box hands button sets and answers through untranslated, so these values must match
// the runtime's.
static_assert(DBI_MB_OKALL == SM_MB_OKALL && DBI_IDOK == SM_IDOK && DBI_IDOKALL == SM_IDOKALL);

void dbi_error_box_show(const char* text) {
    const MsgDerived* derived = msg_derived();
    // Held as a copy rather than a pointer, so the old label outlasts the change below.
    const std::string saved = derived != nullptr && derived->error_label != nullptr ? derived->error_label : "";
    const char* label = sm_msgfind(DM_ERROR);
    if (label != nullptr) msg_error_label_set(label);
    sm_quiet_err(text != nullptr ? text : "");
    if (label != nullptr) msg_error_label_set(saved.c_str());
}

int dbi_message_box(const char* text, const char* title, int buttons, const char* fourth) {
    if (dbi_message_box_hook != nullptr) return dbi_message_box_hook(text, title, buttons, fourth);
    return sm_message_box(text, title, buttons, fourth);
}
