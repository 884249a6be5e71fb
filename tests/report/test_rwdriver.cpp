// The output driver registry.
#include <gtest/gtest.h>

#include <string>

#include "report/rwdriver.h"
#include "report/rwhtml.h"

namespace {

// The two stubs return different numbers so that they stay distinct functions; the tests here
// compare their addresses and do not call them.
int driver_a(RwHandle, int, void*) { return 101; }
int driver_b(RwHandle, int, void*) { return 102; }

class RwDriverTest : public ::testing::Test {
protected:
    // The registry outlives a test, so it is rebuilt before and after; rows left behind would
    // break the exact name lists expected below.
    void SetUp() override { rw_drivers_init(); }
    void TearDown() override { rw_drivers_init(); }
};

// Joins the row names in list order with a semicolon after each, so one string comparison checks
// both the order and the absence of extra rows.
std::string names() {
    std::string all;
    for (const DriverRecord* row = rw_driver_first(); row != nullptr; row = row->next) {
        all += row->name;
        all += ';';
    }
    return all;
}

TEST_F(RwDriverTest, StartUpRegistersTheBuiltInDriversInOrder) {
    EXPECT_EQ(names(), "text;postscript;rwmetafile;html;pdf;default;");
    EXPECT_EQ(rw_driver_find("postscript"), rw_postscript_driver);
    EXPECT_EQ(rw_driver_find("html"), rw_html_driver);
    EXPECT_EQ(rw_driver_find("default"), rw_text_driver);
}

TEST_F(RwDriverTest, RegisteringDefaultAgainReplacesItInPlace) {
    // Registering over an existing row hands back the entry it displaced, while a new name hands
    // back the entry just given, as "new one" shows below.
    EXPECT_EQ(rw_driver_register("default", driver_a), rw_text_driver);
    EXPECT_EQ(names(), "text;postscript;rwmetafile;html;pdf;default;");
    // An empty name and a null name both resolve to the "default" row, so they follow its
    // replacement.
    EXPECT_EQ(rw_driver_find(""), driver_a);
    EXPECT_EQ(rw_driver_find(nullptr), driver_a);
    EXPECT_EQ(rw_driver_register("default", driver_b), driver_a);
    EXPECT_EQ(rw_driver_register("new one", driver_b), driver_b);
    EXPECT_EQ(names(), "text;postscript;rwmetafile;html;pdf;default;new one;");
}

TEST_F(RwDriverTest, NamesAgreeingInTheirFirst32CharactersAreOneRow) {
    // The stem fills all 32 significant characters, so "first", "second" and "third" fall past the
    // cut and reach the same row.
    const std::string stem(32, 'n');
    rw_driver_register((stem + "first").c_str(), driver_a);
    EXPECT_EQ(rw_driver_register((stem + "second").c_str(), driver_b), driver_a);
    const DriverRecord* row = rw_driver_lookup((stem + "third").c_str());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::string(row->name), stem);
    EXPECT_EQ(row->entry, driver_b);
    EXPECT_EQ(rw_driver_lookup("Text"), nullptr);   // case counts
}

struct FindCase {
    const char* what;
    const char* name;
    DriverEntry want;
};

TEST_F(RwDriverTest, FindFallsBackToTheTextDriver) {
    // A row may exist with a null entry; finding it must still yield a callable driver.
    rw_driver_register("empty row", nullptr);
    rw_driver_register("mine", driver_a);
    const FindCase cases[] = {
        {"an unregistered name", "nothing", rw_text_driver},
        {"a row with a null entry", "empty row", rw_text_driver},
        {"a registered name", "mine", driver_a},
        {"an empty name takes default", "", rw_text_driver},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rw_driver_find(c.name), c.want);
    }
}

struct QueryCase {
    const char* driver;
    int op;
    int want;
};

const QueryCase kQueries[] = {
    {"rwmetafile", 11, 0}, {"rwmetafile", 12, 0}, {"rwmetafile", 13, 0}, {"rwmetafile", 14, 0},
    {"text", 11, 1},       {"text", 12, 1},       {"text", 13, 0},       {"text", 14, 0},
};

TEST_F(RwDriverTest, CapabilityQueries) {
    for (const QueryCase& c : kQueries) {
        SCOPED_TRACE(std::string(c.driver) + " " + std::to_string(c.op));
        // Compares zero against nonzero, so a driver may answer yes with a value other than 1.
        EXPECT_EQ(rw_driver_find(c.driver)(0, c.op, nullptr) != 0, c.want != 0);
    }
}

TEST_F(RwDriverTest, TextSettingsObject) {
    RwDriverSettings* settings = rw_driver_settings_new("text");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->size, 16);
    EXPECT_STREQ(settings->driver, "text");
    // Both settings start at -1 until set; index 1 then writes full_lines and index 0 writes
    // feed_lines.
    EXPECT_EQ(settings->full_lines, -1);
    EXPECT_EQ(settings->feed_lines, -1);
    rw_driver_settings_set(settings, 1, 1);
    rw_driver_settings_set(settings, 0, 3);
    EXPECT_EQ(settings->full_lines, 1);
    EXPECT_EQ(settings->feed_lines, 3);
    rw_driver_settings_free(settings);
    // A driver without settings of its own yields null, so callers must check before use.
    EXPECT_EQ(rw_driver_settings_new("rwmetafile"), nullptr);
}

}  // namespace
