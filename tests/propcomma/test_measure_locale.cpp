// Presentation measures under a locale whose decimal point is a comma: shown
// with the comma, stored with '.'. A program of its own, because the screen
// manager takes the locale's decimal point once at start-up; the test command
// installs the locale (scripts/deps.sh).
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "corevocab_fixture.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/pivocab.h"
#include "sm_prop.h"

using core_test::CoreScreen;
using core_test::prop;

namespace {

constexpr const char* kCommaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};

bool comma_locale() {
    static const bool ready = [] {
        for (const char* name : kCommaLocales)
            if (std::setlocale(LC_NUMERIC, name) != nullptr) return true;
        return false;
    }();
    return ready;
}

class CommaLocale : public CoreScreen {
protected:
    void SetUp() override {
        if (!comma_locale()) GTEST_SKIP() << "no locale with a decimal comma (de_DE.UTF-8) is installed";
        CoreScreen::SetUp();
    }
};

TEST(MeasureText, OnlyTheFirstPointChanges) {
    EXPECT_EQ(pr_measure_shown("2.5", ','), "2,5");
    EXPECT_EQ(pr_measure_shown("1.2.3", ','), "1,2.3");
    EXPECT_EQ(pr_measure_shown("2.5", '.'), "2.5");
    EXPECT_EQ(pr_measure_shown("", ','), "");
    EXPECT_EQ(pr_measure_stored("2,5", ','), "2.5");
    EXPECT_EQ(pr_measure_stored("2.5", ','), "2.5");
    EXPECT_EQ(pr_measure_stored("7", ','), "7");
}

TEST_F(CommaLocale, GuiHeightIsShownWithTheCommaAndStoredWithAPoint) {
    const ObjectId qty = widget("qty");
    ScreenObject* header = obj_header(pr_id_object(0, qty));
    ASSERT_EQ(sm_prop_set_str(qty, prop("gui_height"), "2,5"), 0);
    EXPECT_STREQ(addin_attr_text(header, 13), "2.5");
    EXPECT_STREQ(sm_prop_get_str(qty, prop("gui_height")), "2,5");
    // A text that is not a measure keeps its comma.
    ASSERT_EQ(sm_prop_set_str(screen_id(), prop("pointer"), "1,5"), 0);
    EXPECT_STREQ(addin_attr_text(obj_header(screen()), 7), "1,5");
}

}  // namespace
