// Shared set-up of the report writer's tests.
#pragma once

#include <gtest/gtest.h>

#include "foundation/msgdisplay.h"
#include "props/corevocab.h"
#include "props/pivocab.h"
#include "report/rwevent.h"
#include "report/rwobject.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_lib.h"

namespace rw_test {

// Starts every test with the report writer's hooks installed and no window
// open; takes everything down again after it.
class RwTest : public ::testing::Test {
protected:
    void SetUp() override {
        close_all();
        // The core and presentation property vocabularies, which the screen
        // manager's start-up registers: the report widgets read widget
        // properties through them.
        pr_core_register();
        pr_pi_register();
        rw_hooks_install();
        rw_event_chain_set(nullptr);
        saved_no_display_ = msg_no_display;
        msg_no_display = 1;
    }
    void TearDown() override {
        close_all();
        rw_event_chain_set(nullptr);
        rw_hooks_remove();
        msg_no_display = saved_no_display_;
        sm_l_close_all();
    }
    static void close_all() {
        while (scr_current() != nullptr) {
            if (scr_close_top(1) != 0 && scr_current() != nullptr) scr_free(nullptr);
        }
    }
    int saved_no_display_ = 0;
};

}  // namespace rw_test
