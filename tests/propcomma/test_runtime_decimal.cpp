// The runtime's decimal point under a locale whose decimal point is a comma.
// The program itself never sets a locale; the C library's decimal point is
// learned once per process, so this program sets the locale before anything
// asks for it.
#include <gtest/gtest.h>

#include <clocale>

#include "foundation/msgtable.h"

namespace {

TEST(RuntimeDecimal, TheLocalesCommaBecomesTheRuntimesDecimalPoint) {
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (!comma && std::setlocale(LC_NUMERIC, name) != nullptr) comma = true;
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma (de_DE.UTF-8) is installed";
    EXPECT_EQ(msg_derived()->locale_decimal, ',');
    // Found once: a later change of the locale does not move it.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(msg_derived()->locale_decimal, ',');
}

}  // namespace
