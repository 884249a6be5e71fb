// Typing into a field of the start screen, end to end with the presentation
// layer: two characters that arrive in one go are one text update of the
// field's widget at the next sync pass, the changed range of its text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "foundation/install.h"
#include "foundation/setup.h"
#include "foundation/startup.h"
#include "guistart.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/pimouse.h"
#include "screens/memform.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "support/fakepidriver.h"
#include "support/fakepiinput.h"
#include "support/fakepiwidgets.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"

namespace {

using ost_test::FakePiCall;
using ost_test::FakePiDriver;
using ost_test::FakePiInput;
using ost_test::FakePiWidgets;

TEST(PresentationTyping, TwoCharactersInOneGoAreOneTextUpdate) {
    if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
    ost_test::use_build_runtime_files();
    FakePiDriver fake;
    FakePiWidgets widgets(fake);
    fake.key_tables[0] = {FakePiDriver::key_entry({27}, EXIT, "Esc")};
    std::vector<std::string> texts;
    std::vector<std::vector<int64_t>> ranges;
    fake.decoder(PI_OP_WIDGET_TEXT, [&](FakePiCall& c) {
        const auto* r = static_cast<const PiWidgetText*>(c.data);
        if (c.arg == -1 || r->text == nullptr) return;
        texts.emplace_back(r->text);
        ranges.push_back({r->first, r->last});
    });
    FakePiInput input(fake);
    // The keys come once the start screen waits for input, so that the sync
    // pass before that wait has made its window.
    input.text_at(input.now() + 1000, "ab");
    input.keys_at(input.now() + 2000, {EXIT});

    std::vector<uint8_t> image = ost_test::ScreenBuilder("start", 10, 40).field("name", 2, 2, 10).bytes();
    EXPECT_EQ(ost_test::run_gui_start(image).result, 0);

    EXPECT_EQ(texts, (std::vector<std::string>{"ab        "}));
    EXPECT_EQ(ranges, (std::vector<std::vector<int64_t>>{{0, 1}}));
}

}  // namespace
