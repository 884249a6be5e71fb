// The key routing table, the logical-key map, sm_keyoption and the key filter.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "foundation/install.h"
#include "interaction/keycodes.h"
#include "sm_install.h"
#include "sm_keys.h"

namespace {

// Checks the tables that decide what happens to a key code: a routing byte per key, read with
// key_route_get, and a map from logical key to logical key, read with key_logical_map_get.
// key_tables_init builds both, sm_keyoption changes single entries, and the routing table can also
// be swapped for a fresh one and put back. The tables are shared by the whole process, so the
// fixture rebuilds them around each test. The key filter test at the end needs no tables and works
// on the install slots instead.
class KeyTables : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the build, because key_tables_init works out the character routes from
        // whatever table is set at that moment.
        key_char_table_set(nullptr, 0);
        ASSERT_EQ(key_tables_init(), 0);
    }
    // Without the second build, routes changed by a test, or tables it freed, would carry over to
    // whatever runs next in this process.
    void TearDown() override {
        key_char_table_set(nullptr, 0);
        key_tables_init();
    }
};

struct RouteCase {
    const char* what;
    int key;
    int want;
};

// The low two bits of a byte are the routing that KEY_ROUTING changes, the rest are the bits
// KEY_GROUP changes: 0x15 for space is routing 1 with group bits 0x14. Codes outside the table
// answer -1, which differs from 0, a valid entry with no bits set.
const RouteCase kDefaultRoutes[] = {
    {"NUL", 0, 0},
    {"a letter", 'a', 1},
    {"the last character", 255, 1},
    {"space", ' ', 0x15},
    {"CLWIN", CLWIN, 2},
    {"CLAPP", CLAPP, 2},
    {"EXIT", EXIT, 3},
    {"XMIT", XMIT, 3},
    {"MNBR", MNBR, 3},
    {"MDBL", MDBL, 3},
    {"BKSP", BKSP, 0x15},
    {"TAB", TAB, 0x81},
    {"BACK", BACK, 0x81},
    {"NL", NL, 0x11},
    {"CLR", CLR, 0x11},
    {"SPGU", SPGU, 0x11},
    {"SPGD", SPGD, 0x11},
    {"DARR", DARR, 0x11},
    {"UARR", UARR, 0x11},
    {"EXTD", EXTD, 0x11},
    {"SLALL", SLALL, 0x11},
    {"the code without a name", 304, 0},
    {"SYSMN", SYSMN, 1},
    {"HELP", HELP, 1},
    {"INS", INS, 1},
    {"EXT", EXT, 1},
    {"LARR", LARR, 1},
    {"above the table", 325, -1},
    {"negative", -1, -1},
};

TEST_F(KeyTables, DefaultRoutingBytes) {
    for (const auto& c : kDefaultRoutes) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(key_route_get(c.key), c.want);
    }
}

// Every logical key's default routing byte, row for row.
TEST_F(KeyTables, EveryLogicalKeyHasItsDefaultRoute) {
    for (int key = CLWIN; key <= SLALL; ++key) {
        SCOPED_TRACE(key);
        int want = 1;
        if (key == CLWIN || key == CLAPP) want = 2;
        else if (key == EXIT || key == XMIT || key == MNBR || key == MDBL) want = 3;
        else if (key == BKSP) want = 0x15;
        else if (key == TAB || key == BACK) want = 0x81;
        else if (key == NL || key == CLR || key == SPGU || key == SPGD || key == DARR || key == UARR ||
                 (key >= EXTD && key <= SLALL)) want = 0x11;
        else if (key == 304) want = 0;
        EXPECT_EQ(key_route_get(key), want);
    }
    // NUL is left out because its route is 0, and space because it carries group bits.
    for (int key = 1; key < 256; ++key) {
        if (key == ' ') continue;
        EXPECT_EQ(key_route_get(key), 1) << key;
    }
}

TEST_F(KeyTables, CharacterRoutesComeFromTheVideoCharacterTable) {
    std::vector<uint8_t> chars(KEY_VIDEO_CHAR_TABLE_SIZE, 0);
    // The table holds two bytes per character and the second decides: 'a' is 97, so its deciding
    // byte is at 195, while 196 is the first byte of 'b'.
    chars[2 * 'a' + 1] = 1;     // only 'a' is a character the display can show
    chars[2 * 'b'] = 1;         // the first byte of a pair does not decide
    key_char_table_set(chars.data(), chars.size());
    ASSERT_EQ(key_tables_init(), 0);
    EXPECT_EQ(key_route_get('a'), 1);
    EXPECT_EQ(key_route_get('b'), 0);
    EXPECT_EQ(key_route_get('c'), 0);
    EXPECT_EQ(key_route_get(' '), 0x15);  // space is set in either case
    EXPECT_EQ(key_route_get(XMIT), 3);

    // The build still succeeds with a wrong size and falls back to the routes used without a
    // table, so 'c' goes from 0 to 1.
    key_char_table_set(chars.data(), 100);  // a table of the wrong size is not used
    ASSERT_EQ(key_tables_init(), 0);
    EXPECT_EQ(key_route_get('c'), 1);
}

TEST_F(KeyTables, LogicalKeysStandForThemselves) {
    for (int key = LOGICAL_KEY_FIRST; key <= LOGICAL_KEY_LAST; ++key) EXPECT_EQ(key_logical_map_get(key), key);
    EXPECT_EQ(key_logical_map_get('x'), 'x');
    EXPECT_EQ(key_logical_map_get(PF1), PF1);
}

TEST_F(KeyTables, KeyOptionChangesRoutingAndMovementBits) {
    // The answer is the old value of the bits addressed, not the new byte. From 0x15, -1 sets both
    // routing bits (0x17) and answers 1; clearing the group then answers 0x14 and leaves 0x03.
    EXPECT_EQ(sm_keyoption(' ', KEY_ROUTING, -1), 1);
    EXPECT_EQ(key_route_get(' '), 0x17);
    EXPECT_EQ(sm_keyoption(' ', KEY_GROUP, 0), 0x14);
    EXPECT_EQ(key_route_get(' '), 0x03);
    EXPECT_EQ(sm_keyoption(TAB, KEY_ROUTING, 2), 1);
    EXPECT_EQ(key_route_get(TAB), 0x82);
}

// Each mode changes only its own bits of the working byte and answers the old ones.
TEST_F(KeyTables, KeyOptionKeepsTheOtherBits) {
    // Excess bits in the value are masked off: 0xFF as group gives 0xFC, plus the kept routing 1,
    // so 0xFD; 0xFE as routing gives 2, plus the kept 0x80, so 0x82. Each row uses a different
    // key, so no row depends on an earlier change.
    const struct {
        const char* what;
        int key;
        int mode;
        int value;
        int answer;
        int after;
    } cases[] = {
        {"group bits beyond their mask", ' ', KEY_GROUP, 0xFF, 0x14, 0xFD},
        {"routing bits beyond their mask", TAB, KEY_ROUTING, 0xFE, 1, 0x82},
        {"group bits of a return-only key", CLWIN, KEY_GROUP, VF_GROUP | VF_CHANGE, 0, 0x0E},
        {"routing of NUL", 0, KEY_ROUTING, KEY_PROCESS, 0, 1},
        {"routing of the last logical key", SLALL, KEY_ROUTING, 0, 1, 0x10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_keyoption(c.key, c.mode, c.value), c.answer);
        EXPECT_EQ(key_route_get(c.key), c.after);
    }
}

TEST_F(KeyTables, KeyOptionMapsLogicalKeys) {
    EXPECT_EQ(sm_keyoption(WNL, KEY_XLATE, TAB), WNL);
    EXPECT_EQ(key_logical_map_get(WNL), TAB);
    // Mapping the key to itself undoes the translation, and the answer is the mapping just
    // replaced.
    EXPECT_EQ(sm_keyoption(WNL, KEY_XLATE, WNL), TAB);
}

TEST_F(KeyTables, KeyOptionRefusesKeysAndModesOutOfRange) {
    // A plain character has a routing byte but cannot be translated, so only this mode refuses
    // 255.
    EXPECT_EQ(sm_keyoption(255, KEY_XLATE, TAB), -1);
    EXPECT_EQ(key_route_get(255), 1);
    for (int mode : std::initializer_list<int>{KEY_ROUTING, KEY_GROUP, KEY_XLATE, 3}) EXPECT_EQ(sm_keyoption(325, mode, 0), -1);
    EXPECT_EQ(sm_keyoption(-1, KEY_ROUTING, 0), -1);
    EXPECT_EQ(sm_keyoption(XMIT, 3, 0), -1);
    EXPECT_EQ(key_route_get(XMIT), 3);
}

TEST_F(KeyTables, RebuildingResetsEveryChange) {
    sm_keyoption(XMIT, KEY_ROUTING, 0);
    sm_keyoption(WNL, KEY_XLATE, TAB);
    ASSERT_EQ(key_tables_init(), 0);
    EXPECT_EQ(key_route_get(XMIT), 3);
    EXPECT_EQ(key_logical_map_get(WNL), WNL);
}

TEST_F(KeyTables, FreshWorkingTableStartsFromTheBaseAndIsPutBack) {
    sm_keyoption(XMIT, KEY_ROUTING, 0);
    // Making a fresh table does not release the current one, so the caller has to hold this
    // pointer to be able to put it back.
    KeyRouteTable* kept = key_route_table_current();
    ASSERT_EQ(key_route_table_fresh(), 0);
    EXPECT_NE(key_route_table_current(), kept);
    EXPECT_EQ(key_route_get(XMIT), 3);   // the default behaviour, not the changed one
    sm_keyoption(EXIT, KEY_ROUTING, 0);  // changes only the fresh table
    key_route_table_drop();
    EXPECT_EQ(key_route_table_current(), nullptr);
    EXPECT_EQ(sm_keyoption(EXIT, KEY_ROUTING, 0), -1);
    // The kept table returns with its own change, XMIT at 0, and without the one made to EXIT in
    // the dropped table.
    key_route_table_install(kept);
    EXPECT_EQ(key_route_get(XMIT), 0);
    EXPECT_EQ(key_route_get(EXIT), 3);
}

TEST_F(KeyTables, NothingIsRoutedBeforeTheTablesExist) {
    key_tables_free();
    EXPECT_EQ(key_route_table_fresh(), -1);
    // Dropping when there is no current table has to be harmless.
    key_route_table_drop();
    EXPECT_EQ(key_route_get(XMIT), -1);
    EXPECT_EQ(sm_keyoption(XMIT, KEY_ROUTING, 0), -1);
}

int playback_none() { return 0; }

TEST(KeyFilter, ActiveWhileSwitchedOnAndAPlaybackFunctionIsInstalled) {
    // An argument of -1 only asks; 0 and 1 set the switch and answer its previous state. The test
    // ends with the switch on, as it found it.
    EXPECT_EQ(sm_keyfilter(-1), 1);  // on at start
    EXPECT_FALSE(key_filter_active());

    InstalledFunction playback{"playback", playback_none, 0, 0, 0, 0};
    int count = 1;
    sm_install(IK_KEY_PLAYBACK, &playback, &count);
    EXPECT_TRUE(key_filter_active());  // sm_install works it out again

    EXPECT_EQ(sm_keyfilter(0), 1);
    EXPECT_FALSE(key_filter_active());
    EXPECT_EQ(sm_keyfilter(1), 0);
    EXPECT_TRUE(key_filter_active());

    count = 0;
    sm_install(IK_KEY_PLAYBACK, nullptr, &count);
    EXPECT_FALSE(key_filter_active());

    // Either of these functions is enough by itself. The slot is emptied on each pass so that the
    // next kind is tested alone.
    for (int kind : {IK_KEY_RECORD, IK_PLAYBACK_CHECK}) {
        SCOPED_TRACE(kind);
        count = 1;
        sm_install(kind, &playback, &count);
        EXPECT_TRUE(key_filter_active());
        count = 0;
        sm_install(kind, nullptr, &count);
        EXPECT_FALSE(key_filter_active());
    }
}

}  // namespace
