// What the COM test files share: the test server's entry points for the
// tests, and the runtime with COM started over the test server's registry.
#pragma once

#include <gtest/gtest.h>

#include "com/comreg.h"
#include "integration/comclient.h"
#include "integration/component.h"
#include "props/corevocab.h"
#include "props/propapi.h"
#include "support/scriptterm.h"
#include "zel/test_zelrun_support.h"

extern "C" {
int comserver_live();
const char* comserver_record();
const char* comserver_calls();
void comserver_reset();
HRESULT comserver_events_raise(int which, const char* event);
}

namespace com_test {

class ComRuntime : public zel_run_test::ZelRun {
protected:
    void SetUp() override {
        // The base directory is read once, by the first use; it is the build's.
        ost_test::use_build_runtime_files();
        ZelRun::SetUp();
        static const bool vocabulary = pr_core_register() >= 0;
        ASSERT_TRUE(vocabulary);
        com_registry_clear();
        ASSERT_GT(com_registry_load(OST_COM_REGISTRY), 0);
        ASSERT_EQ(com_init(), 0);
        com_functions_install();
        comserver_reset();
    }
    void TearDown() override {
        com_shutdown();
        sm_com_onerror(nullptr);
        sm_obj_onerror(nullptr);
        com_error_quiet_set(0);
        component_providers_clear();
        pr_service_hooks().server = nullptr;
        com_registry_clear();
        EXPECT_EQ(comserver_live(), 0);
        ZelRun::TearDown();
    }
};

}  // namespace com_test
