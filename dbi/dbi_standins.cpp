// Stand-ins for services whose owners are not in the tree yet; see
// dbi_standins.h.
#include "dbi/dbi_standins.h"

#include <cstdio>
#include <string>

#include "dbi/dialogs.h"
#include "foundation/errmsg.h"
#include "foundation/install.h"
#include "sm_install.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_menu.h"
#include "sm_window.h"

namespace {

// The box screen names field functions of its own; here they leave the
// fields as they are typed.
int filebox_field_nop(int, char*, int, int) { return 0; }

void filebox_functions_install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    static const InstalledFunction kFunctions[] = {
        {"fbx_wild", ufn_from(filebox_field_nop), 0, 0, 0, 0},
        {"fbx_directory", ufn_from(filebox_field_nop), 0, 0, 0, 0},
        {"fbx_filelist", ufn_from(filebox_field_nop), 0, 0, 0, 0},
    };
    int count = static_cast<int>(std::size(kFunctions));
    sm_install(IK_FIELD_FUNCS, kFunctions, &count);
}

}  // namespace

int dbi_filebox(char* result, int size, const char* /*directory*/, const char* /*filter*/, const char* title,
                int options) {
    if (result == nullptr || size < 1) return -1;
    result[0] = '\0';
    filebox_functions_install();
    int previous = scr_open_internal_set(1);
    int opened = sm_r_at_cur("ixfilebx");
    scr_open_internal_set(previous);
    if (opened != 0) return -1;
    ScreenRecord* box = scr_current();
    dbi_dialog_title_set(title);
    sm_n_gofield("wild");
    int answer = 0;
    for (;;) {
        int key = sm_input(IN_DATA);
        if (key == EXIT || key == CLWIN || key == ABORT || key == FORM_GONE || scr_current() != box) break;
        if (key != XMIT) continue;
        const char* typed = sm_n_fptr("wild");
        std::string name = typed != nullptr ? typed : "";
        while (!name.empty() && name.back() == ' ') name.pop_back();
        if (name.empty() || name.find_first_of("*?") != std::string::npos) continue;
        if ((options & 3) == 0) {
            std::FILE* file = std::fopen(name.c_str(), "rb");
            if (file == nullptr) continue;
            std::fclose(file);
        }
        std::snprintf(result, static_cast<size_t>(size), "%s", name.c_str());
        answer = 1;
        break;
    }
    if (scr_current() == box) sm_close_window();
    return answer;
}

int dbi_tm_request_standin(int request, long, long, long, void*) {
    return request == 9 || request == 10 ? dbi_menu_update(request) : 0;
}

int dm_dbi6_init() {
    if (tm_request_hook == nullptr) tm_request_hook = dbi_tm_request_standin;
    dbi_dialogs_install();
    sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_main_menu", "sm_database", MNI_ACTIVE, 1, nullptr);
    return 0;
}
