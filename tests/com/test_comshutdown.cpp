// The runtime's shut-down shuts COM down: sm_xresetcrt reaches the COM hook's
// shut-down, which deletes every COM object and removes the hook. Runs in a
// process of its own (it starts and stops the screen manager).
#include <gtest/gtest.h>

#include "app/wiring.h"
#include "com/comfixture.h"
#include "com/comreg.h"
#include "integration/comclient.h"
#include "props/objid.h"
#include "sm_exec.h"
#include "sm_prop.h"
#include "support/scriptterm.h"


namespace {

int shutdown_count_com_ids(int kind, ObjIdNode*, void* datum) {
    if (kind == OBJ_KIND_COM_WRAPPER || kind == OBJ_KIND_COM_INSTANCE) ++*static_cast<int*>(datum);
    return 0;
}

TEST(ComShutdown, ResetCrtDeletesEveryObjectAndRemovesTheHook) {
    ost_test::use_build_runtime_files();
    ost_test::ScriptTerminal term(25, 80);
    term.install();
    // The program's wiring, which shuts COM down with the screen manager.
    ost_wiring_install();
    ASSERT_EQ(sm_xinitcrt(""), 0);
    com_registry_clear();
    ASSERT_GT(com_registry_load(OST_COM_REGISTRY), 0);
    ASSERT_EQ(com_init(), 0);
    const int id = sm_com_obj_create("OstTest.Calc");
    ASSERT_GT(id, 0);
    ASSERT_NE(sm_com_get_property(id, "Child"), nullptr);
    EXPECT_EQ(comserver_live(), 2);

    sm_xresetcrt();
    int ids = 0;
    pr_id_walk(0, shutdown_count_com_ids, &ids);
    EXPECT_EQ(ids, 0);
    EXPECT_EQ(comserver_live(), 0);
    EXPECT_EQ(com_driver_hook_installed(), nullptr);
    // Quiet: the failure's message would wait for a key on the terminal.
    com_error_quiet_set(1);
    EXPECT_EQ(sm_com_obj_create("OstTest.Calc"), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_com_result(), -1);
    com_error_quiet_set(0);
    com_registry_clear();
}

}  // namespace
