// A window resized while its screen is being edited, end to end with the
// presentation layer: an editor in front of the layer's control hook asks for
// the new size, and when the screen's size is inherited the user is asked
// whether to remove the inheritance; only "Yes" makes the window's size the
// screen's requested size and tells the editor so. Kept, the size is the one
// the screen's width attribute holds: the screen is laid out in pixels, so it
// asks for that one again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "guistart.h"
#include "pi/picontrol.h"
#include "pi/piform.h"
#include "pi/pihooks.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "screens/dispoptions.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_keys.h"
#include "sm_msgbox.h"
#include "support/fakepidriver.h"
#include "support/fakepiforms.h"
#include "support/fakepiinput.h"
#include "support/fakepimsg.h"
#include "support/fakepiwidgets.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiInput;

constexpr int kSizeTakenOver = 3090;
constexpr int kSizeQuery = 3091;
constexpr int kWidthAttribute = 14;

// The editor's hook in front of the layer: it asks for the size of a resized
// window and notes that it was told a size was taken over.
int g_taken_over = 0;
int editor_hook(int op, int arg, void* data) {
    if (op == kSizeQuery) return 1;
    if (op == kSizeTakenOver) ++g_taken_over;
    return pi_control_dispatch(op, arg, data);
}

TEST(PresentationResize, AnInheritedSizeIsKeptUnlessTheUserRemovesTheInheritance) {
    ost_test::use_build_runtime_files();
    FakePiDriver fake;
    ost_test::FakePiWidgets widgets(fake);
    ost_test::FakePiForms forms(fake);
    ost_test::FakePiMsg msg(fake);
    fake.key_tables[0] = {FakePiDriver::key_entry({27}, EXIT, "Esc")};
    FakePiInput input(fake);

    struct Case {
        const char* what;
        bool inherited;
        int button;     // pressed when asked
        int width;      // the window's new client size
        bool asked;
        bool taken_over;
    };
    const Case cases[] = {
        {"a size of its own is taken over", false, SM_IDNO, 400, false, true},
        {"an inherited size, No: kept", true, SM_IDNO, 480, true, false},
        {"an inherited size, Yes: taken over", true, SM_IDYES, 560, true, true},
    };
    struct Seen {
        int requested_after = -1;
        size_t dialogs = 0;
        std::string question;
        int taken_over = -1;
        int columns_before = -1;
        int columns = -1;
        int stored_width = -1;  // the width attribute in pixels (cells of 8)
    };
    std::vector<Seen> seen(std::size(cases));
    uint32_t at = input.now() + 1000;
    for (size_t i = 0; i < std::size(cases); ++i, at += 1000) {
        input.post_at(at, [&, i] {
            const Case& c = cases[i];
            Seen& s = seen[i];
            ScreenRecord* screen = xi_screen_current();
            PiForm* form = pi_form_of(10, screen);
            ASSERT_NE(form, nullptr);
            const ControlHook layer = xi_set_control_hook(editor_hook);
            screen->flags |= SCR_EDIT_MODE;
            if (c.inherited) scr_display_options |= SCR_DISPLAY_SIZE_INHERITED;
            msg.button = c.button;
            g_taken_over = 0;
            const size_t dialogs = msg.dialogs().size();
            s.columns_before = xi_screen_inquire(screen, SC_NCOLM);
            const char* stored = addin_attr_text(&screen->header, kWidthAttribute);
            if (stored != nullptr) s.stored_width = static_cast<int>(std::lround(std::strtod(stored, nullptr) * 8));
            forms.window(form).content = {320, 160};  // 40 columns of 8 by 10 rows of 16
            forms.resize(form, c.width, 160);
            s.requested_after = form->requested_width;
            s.dialogs = msg.dialogs().size() - dialogs;
            if (s.dialogs > 0) s.question = msg.dialogs().back().text;
            s.taken_over = g_taken_over;
            s.columns = xi_screen_inquire(screen, SC_NCOLM);
            scr_display_options &= ~SCR_DISPLAY_SIZE_INHERITED;
            screen->flags &= ~SCR_EDIT_MODE;
            xi_set_control_hook(layer);
        });
    }
    input.keys_at(at, {EXIT});

    const std::vector<uint8_t> image = ost_test::ScreenBuilder("start", 10, 40).field("name", 2, 2, 10).bytes();
    EXPECT_EQ(ost_test::run_gui_start(image).result, 0);
    EXPECT_EQ(input.pending_steps(), 0u);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Seen& s = seen[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s.dialogs, c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_NE(s.question.find("Size is inherited. Remove inheritance?"), std::string::npos);
        }
        if (!c.taken_over) {
            EXPECT_NE(s.stored_width, c.width);
        }
        EXPECT_EQ(s.requested_after, c.taken_over ? c.width : s.stored_width);
        EXPECT_EQ(s.taken_over, c.taken_over ? 1 : 0);
        // The screen follows the window in either case, in proportion.
        EXPECT_EQ(s.columns, s.columns_before * c.width / 320);
    }
}

}  // namespace
