// The unit that SMUNITS names, end to end with the presentation layer: the
// program started with it in its environment measures what a screen writes
// without a unit in that unit. The start screen's grid is "12" by "20"; the
// window's cell shows how the two were read. Set-up is read once in a
// process, so each setting runs in a child process of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "guistart.h"
#include "pi/piform.h"
#include "pi/xiscreen.h"
#include "sm_keys.h"
#include "support/childrun.h"
#include "support/fakepidriver.h"
#include "support/fakepiforms.h"
#include "support/fakepiinput.h"
#include "support/fakepiwidgets.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiInput;

// Set in the child: the cell the start screen's window is to have, "WxH".
constexpr const char* kWantedCell = "OST_TEST_UNITS_CELL";

TEST(PresentationUnits, StartScreenGridInTheNamedUnit) {
    const char* wanted = std::getenv(kWantedCell);
    if (wanted == nullptr) GTEST_SKIP() << "runs in a child of PresentationUnits.EachSettingInAChild";
    ost_test::use_build_runtime_files();
    FakePiDriver fake;
    ost_test::FakePiWidgets widgets(fake);
    ost_test::FakePiForms forms(fake);  // the font's cell is 8 by 16
    fake.key_tables[0] = {FakePiDriver::key_entry({27}, EXIT, "Esc")};
    FakePiInput input(fake);

    std::string cell;
    input.post_at(input.now() + 1000, [&] {
        const PiForm* form = pi_form_of(10, xi_screen_current());
        if (form != nullptr) cell = std::to_string(form->cell_width) + "x" + std::to_string(form->cell_height);
    });
    input.keys_at(input.now() + 2000, {EXIT});

    const std::vector<uint8_t> image =
        ost_test::ScreenBuilder("start", 10, 40).addin(9, "12").addin(10, "20").field("name", 2, 2, 10).bytes();
    const ost_test::GuiStartRun run = ost_test::run_gui_start(image);
    ASSERT_TRUE(run.first_start);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(cell, wanted);
}

TEST(PresentationUnits, EachSettingInAChild) {
    if (std::getenv(kWantedCell) != nullptr) GTEST_SKIP();
    struct Case {
        const char* what;
        const char* units;  // SMUNITS; null: not set
        const char* cell;
    };
    const Case cases[] = {
        {"no setting: grid cells of the font's cell", nullptr, "96x320"},
        {"pixels", "p", "12x20"},
        {"the name's case does not matter", "P", "12x20"},
        {"grid cells named", "g", "96x320"},
        {"a name of no unit leaves grid cells", "furlong", "96x320"},
    };
    ::unsetenv("SMUNITS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> settings = {std::string(kWantedCell) + "=" + c.cell};
        if (c.units != nullptr) settings.push_back(std::string("SMUNITS=") + c.units);
        EXPECT_EQ(ost_test::run_tests_in_child("PresentationUnits.StartScreenGridInTheNamedUnit", settings), 0);
    }
}

}  // namespace
