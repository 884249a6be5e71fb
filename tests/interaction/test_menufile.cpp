// Menu scripts in format 6: the layout example, versions, the reading rules,
// damaged and truncated files, and the writer's round trip.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/tempdir.h"
#include "test_menu_support.h"

namespace {

using namespace menu_test;
using ost_test::BeBytes;
using ost_test::ObjWriter;

// Checks the reader against fixed bytes instead of the writer's output. A round trip alone would
// still pass if reader and writer shared the same mistake, so this test and the next one each tie
// one side to example_file().
TEST(MenuFile, LayoutExampleLoads) {
    ReadResult r = read_bytes(example_file());
    ASSERT_EQ(r.result, MNF_OK);
    const MenuScript* s = r.script.get();
    // ASSERT, not EXPECT: the lines below dereference the menu, so the test must stop here if none
    // was read. The item count is guarded the same way.
    ASSERT_EQ(s->menu_count, 1);
    const MenuDef* m = s->menus;
    EXPECT_STREQ(m->name, "file");
    EXPECT_STREQ(m->title, "File");
    EXPECT_EQ(m->flags, 0x1900u);
    EXPECT_EQ(m->state, 0u);
    ASSERT_EQ(m->item_count, 1);
    const MenuItemDef* i = m->items;
    EXPECT_EQ(i->type, MI_ACTION_BTTN);
    EXPECT_STREQ(i->name, "open");
    EXPECT_STREQ(i->label, "Open");
    EXPECT_EQ(i->mnemonic, 0);
    EXPECT_EQ(i->accel, 0);
    EXPECT_STREQ(i->control, "^open");
    EXPECT_EQ(i->order, 5);
    EXPECT_EQ(i->flags, 0x1900u);
    EXPECT_EQ(i->submenu, nullptr);
    EXPECT_EQ(i->next, nullptr);
}

// The reverse of the test above: the script is built through the property calls and must come out
// byte for byte as the example. No flags are set here although the example carries 0x1900 for both
// menu and item, so that value has to come from the defaults of the create calls.
TEST(MenuFile, WriterProducesTheLayoutExample) {
    ScriptPtr s = new_script();
    MenuDef* m = nullptr;
    ASSERT_EQ(mnu_menu_create_in(s.get(), "file", &m), MNERR_OK);
    ASSERT_EQ(mnu_menu_property_set(m, MN_TITLE, 0, "File", nullptr), MNERR_OK);
    MenuItemDef* i = nullptr;
    ASSERT_EQ(mnu_item_create_in(m, nullptr, MI_ACTION_BTTN, "open", &i), MNERR_OK);
    ASSERT_EQ(mnu_item_property_set(i, MNI_LABEL, 0, "Open", nullptr), MNERR_OK);
    ASSERT_EQ(mnu_item_property_set(i, MNI_MNEMONIC, 0, nullptr, nullptr), MNERR_OK);
    ASSERT_EQ(mnu_item_property_set(i, MNI_CONTROL, 0, "^open", nullptr), MNERR_OK);
    // The example stores 5. An item read without an order entry gets 100, as ReadingRules checks,
    // so the value has to be set here.
    ASSERT_EQ(mnu_item_property_set(i, MNI_ORDER, 5, nullptr, nullptr), MNERR_OK);
    EXPECT_EQ(write_bytes(s.get()), example_file());
}

// One row of a table: the bytes to read and the result code wanted. Also used by
// DamagedScriptsAreRefused, whose failures lie behind the header.
struct HeaderCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int want;
};

TEST(MenuFile, VersionAndKindOfTheHeader) {
    // The version cases sit on both sides of the limit: 1536 (0x0600) is refused, 1537 (0x0601) is
    // read, and so is 0x0700, which means newer versions are not turned away. The Zel and screen
    // files carry a readable version, so it is their kind alone that gives MNF_E_HEADER.
    const HeaderCase cases[] = {
        {"version 1536 is refused", example_file(1536), MNF_E_VERSION},
        {"version 1537 is read", example_file(1537), MNF_OK},
        {"a later version is read", example_file(0x0700), MNF_OK},
        {"a Zel module is no menu script", ObjWriter().header(1537, OBJ_ZEL).end().bytes(), MNF_E_HEADER},
        {"a screen is no menu script", ObjWriter().header(1537, OBJ_SCREEN).end().bytes(), MNF_E_HEADER},
        {"no file header", ObjWriter().raw(kExampleMenu).end().bytes(), MNF_E_HEADER},
        {"a cut file header", {0x4B, 0x56, 0x00, 0x0C, 0x00}, MNF_E_HEADER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReadResult r = read_bytes(c.bytes);
        EXPECT_EQ(r.result, c.want);
        // A refused read still hands back a script object, but one without menus, so callers can
        // look at it and find nothing half loaded.
        if (c.want != MNF_OK) {
            EXPECT_EQ(r.script->menus, nullptr);
        }
    }
    // Pins the number itself. The cases above compare with the constant and would still pass if
    // its value changed.
    EXPECT_EQ(MNF_E_VERSION, 32843);  // the message SM_FILVER
}

// A row for input that must load. The check runs after the result was found to be MNF_OK, and
// receives the script while the ReadResult still owns it.
struct ReadCase {
    const char* what;
    std::vector<uint8_t> bytes;
    std::function<void(const MenuScript*)> check;
};

// Wraps the given records in a valid file header and an end record, so a case spells out just the
// part it is about. Cases that need a missing end record or an odd header use ObjWriter directly.
std::vector<uint8_t> script_of(const std::function<void(ObjWriter&)>& records) {
    ObjWriter w;
    w.header(MNF_VERSION, OBJ_MENU);
    records(w);
    w.end();
    return w.bytes();
}

TEST(MenuFile, ReadingRules) {
    // Entries in these records are a length byte, a tag byte and a value, and the length counts
    // itself and the tag. The order entry 4, 15, 0, 5 is thus four bytes long with the 16-bit
    // value 5. Tags seen here: 1 is the name, 2 a menu's title, 6 an item's label, 8 an item's
    // submenu name, 15 its order.
    const ReadCase cases[] = {
        {"a menu record without entries has no name or title",
         script_of([](ObjWriter& w) { w.record(1, 0, 0, menu_data(0x100, {})); }),
         [](const MenuScript* s) {
             ASSERT_EQ(s->menu_count, 1);
             EXPECT_EQ(s->menus->name, nullptr);
             EXPECT_EQ(s->menus->title, nullptr);
             EXPECT_EQ(s->menus->flags, 0x100u);
         }},
        {"order defaults to 100 without tag 15",
         script_of([](ObjWriter& w) {
             w.record(1, 0, 0, menu_data(0, {str_entry(1, "m")}));
             // The third argument is the number of items packed into the record's data, here two
             // laid end to end. It has to match the data: DamagedScriptsAreRefused shows that a
             // larger count fails the read.
             w.record(2, 0, 2,
                      concat({item_data(3, -1, 0, 0, {str_entry(1, "a")}),
                              item_data(3, -1, 0, 0, {str_entry(1, "b"), BeBytes().u8(4).u8(15).u16(5)})}));
         }),
         [](const MenuScript* s) {
             ASSERT_EQ(s->menus->item_count, 2);
             EXPECT_EQ(s->menus->items->order, 100);
             EXPECT_EQ(s->menus->items->mnemonic, -1);
             EXPECT_EQ(s->menus->items->next->order, 5);
         }},
        {"records of unknown types between menus are skipped",
         script_of([](ObjWriter& w) {
             w.record(1, 0, 0, menu_data(0, {str_entry(1, "one")}));
             // The skipped record stands between a menu and its item on purpose. The item must
             // still land in "one", so skipping may not forget which menu is current.
             w.record(7, 3, 9, BeBytes().fill(20, 0xEE));
             w.record(2, 0, 1, item_data(3, 0, 0, 0, {str_entry(1, "x")}));
             w.record(1, 0, 0, menu_data(0, {str_entry(1, "two")}));
         }),
         [](const MenuScript* s) {
             ASSERT_EQ(s->menu_count, 2);
             EXPECT_STREQ(s->menus->name, "one");
             EXPECT_EQ(s->menus->item_count, 1);
             EXPECT_STREQ(s->menus->next->name, "two");
         }},
        {"two menus of one name are both kept; a submenu resolves to the first",
         script_of([](ObjWriter& w) {
             w.record(1, 0, 0, menu_data(0, {str_entry(1, "top")}));
             // Names a menu that comes later in the file, so the submenu cannot be resolved while
             // this item is being read; all menus have to be known first.
             w.record(2, 0, 1, item_data(MI_SUBMENU, 0, 0, 0, {str_entry(8, "dup")}));
             w.record(1, 0, 0, menu_data(0, {str_entry(1, "dup"), str_entry(2, "first")}));
             w.record(1, 0, 0, menu_data(0, {str_entry(1, "dup"), str_entry(2, "second")}));
         }),
         [](const MenuScript* s) {
             ASSERT_EQ(s->menu_count, 3);
             ASSERT_NE(s->menus->items->submenu, nullptr);
             EXPECT_STREQ(s->menus->items->submenu->title, "first");
         }},
        {"external and unnamed menus resolve no submenu; other types are not resolved",
         script_of([](ObjWriter& w) {
             w.record(1, 0, 0, menu_data(0, {str_entry(1, "top")}));
             // Three items, three outcomes: "ext" exists but is external, so the link stays null;
             // "plain" is found past the unnamed menu; the action button names "plain" too, but
             // its type is not MI_SUBMENU and it stays unlinked.
             w.record(2, 0, 3,
                      concat({item_data(MI_SUBMENU, 0, 0, 0, {str_entry(8, "ext")}),
                              item_data(MI_SUBMENU, 0, 0, 0, {str_entry(8, "plain")}),
                              item_data(MI_ACTION_BTTN, 0, 0, 0, {str_entry(8, "plain")})}));
             // Bit 0x40 in the flags is what makes this menu external, and so no target for a
             // submenu.
             w.record(1, 0, 0, menu_data(0x40, {str_entry(1, "ext")}));
             w.record(1, 0, 0, menu_data(0, {}));
             w.record(1, 0, 0, menu_data(0, {str_entry(1, "plain")}));
         }),
         [](const MenuScript* s) {
             const MenuItemDef* i = s->menus->items;
             EXPECT_EQ(i->submenu, nullptr);
             ASSERT_NE(i->next->submenu, nullptr);
             EXPECT_STREQ(i->next->submenu->name, "plain");
             EXPECT_EQ(i->next->next->submenu, nullptr);
         }},
        {"a later entry of a tag replaces the earlier; unknown tags are skipped",
         script_of([](ObjWriter& w) {
             // Tag 99 sits between the two titles, so the reader must step over it by its length
             // to reach "new".
             w.record(1, 0, 0, menu_data(0, {str_entry(2, "old"), str_entry(99, "?"), str_entry(2, "new")}));
             w.record(2, 0, 1,
                      item_data(3, 0, 0, 0,
                                {str_entry(6, "a"), str_entry(2, "title tag is no item tag"), BeBytes().u8(2).u8(77),
                                 str_entry(6, "b")}));
         }),
         [](const MenuScript* s) {
             EXPECT_STREQ(s->menus->title, "new");
             EXPECT_STREQ(s->menus->items->label, "b");
         }},
        {"a text ends at its NUL inside a longer entry",
         script_of([](ObjWriter& w) {
             // The length 8 covers 1 length byte, 1 tag byte, "ab" with its NUL (3) and "xyz" (3).
             // The text stops at the NUL, but the reader must move on by the full 8 bytes.
             w.record(1, 0, 0, menu_data(0, {BeBytes().u8(8).u8(2).text0("ab").text("xyz")}));
         }),
         [](const MenuScript* s) { EXPECT_STREQ(s->menus->title, "ab"); }},
        {"items in two records go to the most recent menu",
         script_of([](ObjWriter& w) {
             w.record(1, 0, 0, menu_data(0, {str_entry(1, "m")}));
             w.record(2, 0, 1, item_data(3, 0, 0, 0, {str_entry(1, "a")}));
             // Written with the long form of the record header, so this case also shows that both
             // forms feed the same menu. The four leading values of an item are type, mnemonic,
             // accelerator and flags.
             w.long_record(2, 0, 1, item_data(4, 1, PF3, 0xC000, {str_entry(1, "b")}));
         }),
         [](const MenuScript* s) {
             ASSERT_EQ(s->menus->item_count, 2);
             const MenuItemDef* b = s->menus->items->next;
             EXPECT_STREQ(b->name, "b");
             EXPECT_EQ(b->type, MI_TOGGLE_BTTN);
             EXPECT_EQ(b->accel, PF3);
             EXPECT_EQ(b->flags, 0xC000u);
         }},
        {"an empty script",
         script_of([](ObjWriter&) {}),
         [](const MenuScript* s) { EXPECT_EQ(s->menus, nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReadResult r = read_bytes(c.bytes);
        // A failure here ends the whole test, leaving later cases unrun. An ASSERT inside a check
        // leaves just that lambda, and the loop goes on.
        ASSERT_EQ(r.result, MNF_OK);
        c.check(r.script.get());
    }
}

TEST(MenuFile, DamagedScriptsAreRefused) {
    const std::vector<uint8_t> good_menu = menu_data(0, {str_entry(1, "m")});
    // Puts a sound menu before the damaged record. The items then have a menu to go to, so the
    // damage itself causes the refusal, and the loop below can check that a menu already read is
    // dropped again.
    auto with_menu = [&](const std::function<void(ObjWriter&)>& more) {
        return script_of([&](ObjWriter& w) {
            w.record(1, 0, 0, good_menu);
            more(w);
        });
    };
    // How the numbers break the rules: length 40 with 8 bytes present; length 5 covers the tag and
    // "abc" but not the zero after it; length 1 cannot hold length and tag; 0xFFFF as a signed
    // 16-bit count is -1; three of an item's four values make 6 bytes instead of 8; an order entry
    // of length 3 leaves one byte for a two-byte value. The last two cases claim more data than
    // the file has and so get MNF_E_TRUNCATED, not MNF_E_DAMAGED.
    const HeaderCase cases[] = {
        {"an entry runs past the menu record",
         script_of([](ObjWriter& w) { w.record(1, 0, 0, BeBytes().u16(0).u8(40).u8(2).text0("short")); }),
         MNF_E_DAMAGED},
        {"a string entry without its NUL",
         script_of([](ObjWriter& w) { w.record(1, 0, 0, BeBytes().u16(0).u8(5).u8(2).text("abc").u8(0)); }),
         MNF_E_DAMAGED},
        {"an entry length of 1", script_of([](ObjWriter& w) { w.record(1, 0, 0, BeBytes().u16(0).u8(1).u8(2)); }),
         MNF_E_DAMAGED},
        {"a menu record of one byte", script_of([](ObjWriter& w) { w.record(1, 0, 0, BeBytes().u8(0x19)); }),
         MNF_E_DAMAGED},
        {"items before any menu",
         script_of([](ObjWriter& w) { w.record(2, 0, 1, item_data(3, 0, 0, 0, {str_entry(1, "a")})); }),
         MNF_E_DAMAGED},
        {"a count larger than the items present",
         with_menu([](ObjWriter& w) { w.record(2, 0, 2, item_data(3, 0, 0, 0, {str_entry(1, "a")})); }),
         MNF_E_DAMAGED},
        {"a negative count", with_menu([](ObjWriter& w) { w.record(2, 0, 0xFFFF, item_data(3, 0, 0, 0)); }),
         MNF_E_DAMAGED},
        {"an item cut inside its four values",
         with_menu([](ObjWriter& w) { w.record(2, 0, 1, BeBytes().s16(3).s16(0).s16(0)); }), MNF_E_DAMAGED},
        {"an item entry runs past the record",
         with_menu([](ObjWriter& w) {
             // The entry claims 9 bytes, but length, tag and "ab" with its NUL make 5.
             w.record(2, 0, 1, BeBytes().s16(3).s16(0).s16(0).u16(0).u8(9).u8(6).text0("ab"));
         }),
         MNF_E_DAMAGED},
        {"an order entry too short for its value",
         with_menu([](ObjWriter& w) { w.record(2, 0, 1, item_data(3, 0, 0, 0, {BeBytes().u8(3).u8(15).u8(5)})); }),
         MNF_E_DAMAGED},
        {"a record header whose length cannot hold it",
         with_menu([](ObjWriter& w) { w.raw_short_header(2, 0, 3, 1); }), MNF_E_DAMAGED},
        {"a second file header", with_menu([](ObjWriter& w) { w.header(1537, OBJ_MENU); }), MNF_E_DAMAGED},
        {"a record that runs past the end of the file",
         ObjWriter().header(1537, OBJ_MENU).raw_short_header(1, 0, 400).raw(good_menu).bytes(), MNF_E_TRUNCATED},
        {"a long record that claims gigabytes",
         ObjWriter().header(1537, OBJ_MENU).raw_long_header(1, 0, 0, 0x7FFFFFF0u).raw(good_menu).bytes(),
         MNF_E_TRUNCATED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReadResult r = read_bytes(c.bytes);
        EXPECT_EQ(r.result, c.want);
        // Holds for the cases that begin with a good menu too: a refusal is all or nothing.
        EXPECT_EQ(r.script->menus, nullptr);
        EXPECT_EQ(r.script->menu_count, 0);
    }
}

// A file that ends before its end record, or inside the header of a record,
// keeps the menus read up to there; the submenus among them are resolved.
TEST(MenuFile, AFileEndingBeforeItsEndRecordKeepsWhatWasRead) {
    // The submenu item comes before the menu it names, so the link checked below can exist only if
    // resolving also runs when the file stops early.
    const auto menus = [](ObjWriter& w) {
        w.record(1, 0, 0, menu_data(0, {str_entry(1, "top")}));
        w.record(2, 0, 1, item_data(MI_SUBMENU, -1, 0, 0, {str_entry(1, "down"), str_entry(8, "sub")}));
        w.record(1, 0, 0, menu_data(0, {str_entry(1, "sub")}));
    };
    ObjWriter no_end;
    no_end.header(1537, OBJ_MENU);
    menus(no_end);
    ObjWriter cut_header;
    cut_header.header(1537, OBJ_MENU);
    menus(cut_header);
    cut_header.raw(BeBytes().u8(1).u8(0).u8(0));
    // The first element spells out its pair type because the list's type is deduced from it; a
    // nested brace such as the second gives the compiler nothing to deduce from.
    for (const auto& [what, bytes] : {std::pair<const char*, std::vector<uint8_t>>{"no end record", no_end.bytes()},
                                      {"three bytes of a record header", cut_header.bytes()}}) {
        SCOPED_TRACE(what);
        ReadResult r = read_bytes(bytes);
        EXPECT_EQ(r.result, MNF_OK);
        ASSERT_EQ(r.script->menu_count, 2);
        ASSERT_EQ(r.script->menus->item_count, 1);
        // Compares pointers: the link must lead to the very menu in this script's list, not to
        // another of the same name.
        EXPECT_EQ(r.script->menus->items->submenu, r.script->menus->next);
    }
}

// A script with one of everything the format holds.
ScriptPtr full_script() {
    // EXPECT throughout, because gtest's ASSERT macros return without a value and do not compile
    // in a function that returns a ScriptPtr.
    ScriptPtr s = new_script("full");
    MenuDef* top = nullptr;
    MenuDef* sub = nullptr;
    // The order matters: "top" becomes the first menu and "act" its first item, and
    // WritingAPathReplacesTheFileWhole changes the label through s->menus->items.
    EXPECT_EQ(mnu_menu_create_in(s.get(), "top", &top), MNERR_OK);
    EXPECT_EQ(mnu_menu_create_in(s.get(), "sub", &sub), MNERR_OK);
    using Text = std::pair<int, const char*>;
    // The two help tags use the MNI_ constants on a menu as well; there are no separate MN_ ones
    // in this list.
    for (auto [property, text] : {Text{MN_TITLE, "Top"}, Text{MN_ENTRY_FNC, "enter"}, Text{MN_EXIT_FNC, "leave"},
                                  Text{MNI_HELP_TAG, "help"}, Text{MNI_EXT_HELP_TAG, "ext"}}) {
        EXPECT_EQ(mnu_menu_property_set(top, property, 0, text, nullptr), MNERR_OK);
    }
    EXPECT_EQ(mnu_menu_property_set(top, MN_TEAR, 1, nullptr, nullptr), MNERR_OK);
    EXPECT_EQ(mnu_menu_property_set(sub, MN_EXTERNAL, 1, nullptr, nullptr), MNERR_OK);
    // One pointer is reused for all items, so a property call applies to the item created last
    // before it. Moving a call past the next create would set it on the wrong item.
    MenuItemDef* item = nullptr;
    EXPECT_EQ(mnu_item_create_in(top, nullptr, MI_ACTION_BTTN, "act", &item), MNERR_OK);
    const Text item_texts[] = {{MNI_LABEL, "Act"},          {MNI_CONTROL, "^act"},       {MNI_STAT_TEXT, "status"},
                               {MNI_HELP_TAG, "h"},         {MNI_MEMO, "memo"},          {MNI_TM_CLASS, "tm"},
                               {MNI_ACT_PIXMAP, "a.bmp"},   {MNI_INACT_PIXMAP, "i.bmp"}, {MNI_ARM_PIXMAP, "r.bmp"},
                               {MNI_HOT_PIXMAP, "h.bmp"},   {MNI_TOOL_TIP, "tip"},       {MNI_EXT_HELP_TAG, "x"},
                               {MNI_BUTTON_LABEL, "button"}, {MNI_TOOLBAR_NAME, "bar"}};
    for (auto [property, text] : item_texts) {
        EXPECT_EQ(mnu_item_property_set(item, property, 0, text, nullptr), MNERR_OK);
    }
    EXPECT_EQ(mnu_item_property_set(item, MNI_ACCEL, PF3 | XK_CTRL_2, nullptr, nullptr), MNERR_OK);
    EXPECT_EQ(mnu_item_property_set(item, MNI_MNEMONIC, 2, nullptr, nullptr), MNERR_OK);
    // Negative, so that the round trip would show an order read back as unsigned: -7 would turn
    // into 65529.
    EXPECT_EQ(mnu_item_property_set(item, MNI_ORDER, -7, nullptr, nullptr), MNERR_OK);
    EXPECT_EQ(mnu_item_property_set(item, MNI_DISPLAY_ON, DISPLAY_TOOL, nullptr, nullptr), MNERR_OK);
    EXPECT_EQ(mnu_item_property_set(item, MNI_IS_HELP, 1, nullptr, nullptr), MNERR_OK);
    EXPECT_EQ(mnu_item_create_in(top, nullptr, MI_SEPARATOR, "sep", &item), MNERR_OK);
    EXPECT_EQ(mnu_item_property_set(item, MNI_SEP_STYLE, SEP_ETCHEDOUT_DASHED | SEP_MENUBREAK, nullptr, nullptr),
              MNERR_OK);
    EXPECT_EQ(mnu_item_create_in(top, nullptr, MI_SUBMENU, "down", &item), MNERR_OK);
    EXPECT_EQ(mnu_item_property_set(item, MNI_SUBMENU, 0, "sub", nullptr), MNERR_OK);
    EXPECT_EQ(mnu_item_create_in(sub, nullptr, MI_TOGGLE_BTTN, "tog", &item), MNERR_OK);
    EXPECT_EQ(mnu_item_create_in(sub, nullptr, MT_WINDOWS_LIST, "wins", &item), MNERR_OK);
    EXPECT_EQ(mnu_item_create_in(sub, nullptr, MT_EDIT_CLEAR, "", &item), MNERR_OK);
    // Setting MNI_SUBMENU gives a name. Reading a file resolves such names into links, so the
    // script built in memory is brought to the same state before the two are compared.
    mnu_script_resolve_submenus(s.get());
    return s;
}

TEST(MenuFile, WrittenScriptReadsBackEqualAndRewritesIdentically) {
    ScriptPtr original = full_script();
    const std::vector<uint8_t> bytes = write_bytes(original.get());
    // write_bytes gives an empty vector when the writer refuses; without this stop the failure
    // would show up as a confusing read error.
    ASSERT_FALSE(bytes.empty());
    ReadResult r = read_bytes(bytes);
    ASSERT_EQ(r.result, MNF_OK);
    EXPECT_EQ(describe(r.script.get()), describe(original.get()));
    // Comparing the bytes as well catches differences that describe() might not print, and shows
    // that writing a script just read changes nothing.
    EXPECT_EQ(write_bytes(r.script.get()), bytes);
}

// Gives one menu more item data than a 16-bit length can count. The items have to be spread over
// several records and still come back as one list of 300 in the same order.
TEST(MenuFile, ManyItemsContinueInFurtherRecords) {
    ScriptPtr s = new_script();
    MenuDef* m = nullptr;
    ASSERT_EQ(mnu_menu_create_in(s.get(), "big", &m), MNERR_OK);
    const std::string label(MNF_STRING_MAX, 'L');
    for (int k = 0; k < 300; ++k) {
        MenuItemDef* i = nullptr;
        ASSERT_EQ(mnu_item_create_in(m, nullptr, MI_ACTION_BTTN, std::to_string(k).c_str(), &i), MNERR_OK);
        ASSERT_EQ(mnu_item_property_set(i, MNI_LABEL, 0, label.c_str(), nullptr), MNERR_OK);
    }
    const std::vector<uint8_t> bytes = write_bytes(s.get());
    // Guards the test itself: with fewer items or shorter labels, the data could fit one record
    // and the case would prove nothing.
    ASSERT_GT(bytes.size(), 65535u);
    ReadResult r = read_bytes(bytes);
    ASSERT_EQ(r.result, MNF_OK);
    EXPECT_EQ(r.script->menus->item_count, 300);
    EXPECT_EQ(describe(r.script.get()), describe(s.get()));
}

// The limits are the writer's, not the setters': a property call accepts a value that the file
// cannot hold, and the refusal comes when the script is written.
TEST(MenuFile, WriterRefusesWhatTheFormatCannotHold) {
    struct Case {
        const char* what;
        std::function<void(MenuItemDef*)> change;
        int want;
    };
    // An entry's length byte goes up to 255 and counts length, tag, text and NUL: 1 + 1 + 252 + 1
    // = 255 just fits, and 253 characters would need 256. Accelerators are stored as signed 16-bit
    // values, so 40000 is out of range. An order of -32768 is refused although it is within 16
    // bits.
    const Case cases[] = {
        {"a label of 252 characters fits",
         [](MenuItemDef* i) { mnu_item_property_set(i, MNI_LABEL, 0, std::string(252, 'a').c_str(), nullptr); },
         MNF_OK},
        {"a label of 253 characters does not",
         [](MenuItemDef* i) { mnu_item_property_set(i, MNI_LABEL, 0, std::string(253, 'a').c_str(), nullptr); },
         MNF_E_UNFIT},
        {"an accelerator above 32767",
         [](MenuItemDef* i) { mnu_item_property_set(i, MNI_ACCEL, 40000, nullptr, nullptr); }, MNF_E_UNFIT},
        {"an order of -32768", [](MenuItemDef* i) { mnu_item_property_set(i, MNI_ORDER, -32768, nullptr, nullptr); },
         MNF_E_UNFIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptPtr s = new_script();
        MenuDef* m = nullptr;
        MenuItemDef* i = nullptr;
        ASSERT_EQ(mnu_menu_create_in(s.get(), "m", &m), MNERR_OK);
        ASSERT_EQ(mnu_item_create_in(m, nullptr, MI_ACTION_BTTN, "i", &i), MNERR_OK);
        c.change(i);
        // A value that matches none of the wanted results, so a result that was never filled in
        // cannot pass for a real one.
        int result = -99;
        const std::vector<uint8_t> bytes = write_bytes(s.get(), &result);
        EXPECT_EQ(result, c.want);
        // Bytes come back exactly when the write succeeded, so a refused script yields no partial
        // output.
        EXPECT_EQ(bytes.empty(), c.want != MNF_OK);
    }
}

// A cut inside a record's data refuses the script and keeps nothing; a cut
// between records or inside a record header keeps the records before it.
TEST(MenuFile, EveryCutOfAScriptKeepsWholeRecordsOrNothing) {
    ScriptPtr original = full_script();
    const std::vector<uint8_t> bytes = write_bytes(original.get());
    int kept = 0;
    // Stops one byte short of the full length; the whole file is read separately at the end.
    for (size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        ReadResult r = read_bytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
        if (r.result != MNF_OK) {
            EXPECT_EQ(r.script->menus, nullptr);
            continue;
        }
        ++kept;
        // Not "less than": a cut just before the end record loses no menu, so the count may equal
        // the original.
        EXPECT_LE(r.script->menu_count, original->menu_count);
    }
    // Without this, a reader that refused every shortened file would pass the loop.
    EXPECT_GT(kept, 0);
    EXPECT_EQ(read_bytes(bytes).script->menu_count, original->menu_count);
}

// Overwrites one byte at a time with small and extreme values, hitting lengths, tags, counts and
// text alike. Many changes leave a readable script, so no particular result is expected. The
// assertion covers just the empty script after a refusal; a read out of bounds would have to show
// as a crash or a sanitizer report.
TEST(MenuFile, ChangedBytesNeverReadOutOfBounds) {
    ScriptPtr original = full_script();
    const std::vector<uint8_t> bytes = write_bytes(original.get());
    for (size_t n = 0; n < bytes.size(); ++n) {
        for (uint8_t value : {0x00, 0x01, 0x7F, 0xFF}) {
            std::vector<uint8_t> changed = bytes;
            changed[n] = value;
            ReadResult r = read_bytes(changed);
            if (r.result != MNF_OK) {
                EXPECT_EQ(r.script->menus, nullptr) << n;
            }
        }
    }
}

TEST(MenuFile, WritingAPathReplacesTheFileWhole) {
    ost_test::TempDir dir;
    const std::string path = dir.file("s.mnu");
    ScriptPtr s = full_script();
    ASSERT_EQ(mnf_write_path(path.c_str(), s.get()), MNF_OK);
    const std::vector<uint8_t> first = ost_test::read_file(path);
    EXPECT_EQ(first, write_bytes(s.get()));

    // 300 characters are over the 252 that an entry can hold. The setter accepts them, so the
    // second write to the same path fails in the writer, and the file from the first write must
    // survive unchanged.
    ASSERT_EQ(mnu_item_property_set(s->menus->items, MNI_LABEL, 0, std::string(300, 'x').c_str(), nullptr),
              MNERR_OK);
    EXPECT_EQ(mnf_write_path(path.c_str(), s.get()), MNF_E_UNFIT);
    EXPECT_EQ(ost_test::read_file(path), first);
    // Counts the directory's entries: just s.mnu may be there, so a failed write must not leave a
    // temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
              1);
    // Uses a fresh script because s now holds the long label and would give MNF_E_UNFIT; this case
    // is about a directory that does not exist.
    EXPECT_EQ(mnf_write_path(dir.file("no/such/dir.mnu").c_str(), full_script().get()), MNF_E_WRITE);
}

}  // namespace
