// Saving a screen tells the database interface through its hook: request 11
// with 1 before the records are written and again afterwards with the answer
// it gave, the screen being saved current both times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbi/hook.h"
#include "props/objid.h"
#include "screens/screenrec.h"
#include "sm_screen.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

namespace {

std::vector<std::string> g_save_calls;
const ScreenRecord* g_saved = nullptr;

int recording(int request, int argument, void*) {
    g_save_calls.push_back(std::to_string(request) + " " + std::to_string(argument) +
                      (scr_current() == g_saved ? " current" : " not current"));
    return request == 11 ? 7 : 0;
}

TEST(ScreenSaving, TheDatabaseInterfaceHearsBeforeAndAfterWithItsAnswer) {
    ost_test::ScreenPtr screen = ost_test::ScreenBuilder("saved", 6, 30).field("a", 1, 1, 5).build();
    g_saved = screen.get();
    g_save_calls.clear();
    const DbiRequestHook previous = dbi_stub_hook();
    dbi_set_stub_hook(recording);
    ost_test::TempDir dir;
    const int result = sm_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, screen.get()), dir.file("saved.scr").c_str());
    dbi_stub_hook_clear();
    if (previous != nullptr) dbi_set_stub_hook(previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_save_calls, (std::vector<std::string>{"11 1 current", "11 7 current"}));
    EXPECT_NE(scr_current(), g_saved) << "the screen that was current before is current again";
}

}  // namespace
