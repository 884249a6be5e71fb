// Stand-ins for services whose owners are not in the tree yet; see
// dbi_standins.h.
#include "dbi/dbi_standins.h"

#include "dbi/dialogs.h"
#include "screens/itemref.h"
#include "sm_menu.h"

int dbi_tm_request_standin(int request, long, long, long, void*) {
    return request == 9 || request == 10 ? dbi_menu_update(request) : 0;
}

int dm_dbi6_init() {
    if (tm_request_hook == nullptr) tm_request_hook = dbi_tm_request_standin;
    dbi_dialogs_install();
    sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_main_menu", "sm_database", MNI_ACTIVE, 1, nullptr);
    return 0;
}
