// Attribute lists: splicing records in by code, sub-code and position, code
// families, finding and counting, colon expansion on reading, lists read from
// a screen file whose stored length wrapped, and the add-in records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/kvfile.h"
#include "props/attrlist.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_field.h"
#include "sm_screen.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// An object of its own with an extension chain, freed with the test.
struct Object {
    // The extension chain starts out null, so the list is created by the call under test. The kind
    // is a label unless a test sets header.kind itself.
    ScreenObject header{OBJ_KIND_LABEL, nullptr, nullptr};
    Object() = default;
    // Copying is off because two copies would share one extension chain and both destructors would
    // free it.
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object() { ext_chain_free(header.ext); }
};

// Records written as "code:text" or "code/sub:text" (a text stored with its
// zero byte), for lists given and expected in a line each.
std::vector<uint8_t> record_of(const std::string& description) {
    // The result is a length byte that counts itself, the code, an optional sub-code, the text and
    // a zero byte. "7:chk" gives {6, 7, 'c', 'h', 'k', 0} and "60/1:a" gives {5, 60, 1, 'a', 0}.
    const size_t colon = description.find(':');
    const size_t slash = description.find('/');
    // A slash counts as the sub-code mark only before the colon, so a text may contain slashes of
    // its own.
    const bool has_sub = slash != std::string::npos && slash < colon;
    const int code = std::stoi(description.substr(0, has_sub ? slash : colon));
    // The length byte is a placeholder until the record is complete.
    std::vector<uint8_t> r{0, static_cast<uint8_t>(code)};
    if (has_sub) r.push_back(static_cast<uint8_t>(std::stoi(description.substr(slash + 1, colon - slash - 1))));
    for (char c : description.substr(colon + 1)) r.push_back(static_cast<uint8_t>(c));
    r.push_back(0);
    // The length has to fit one byte, so a text given here may have at most 252 characters, or 251
    // with a sub-code.
    r[0] = static_cast<uint8_t>(r.size());
    return r;
}

// Joins the records and closes them with a single zero byte, which reads as a record of length 0.
// No descriptions at all give the list {0}.
std::vector<uint8_t> list_of(const std::vector<std::string>& descriptions) {
    std::vector<uint8_t> list;
    for (const std::string& s : descriptions) {
        std::vector<uint8_t> r = record_of(s);
        list.insert(list.end(), r.begin(), r.end());
    }
    list.push_back(0);
    return list;
}

// The length passed includes the closing zero byte. A failed assertion here returns from install
// alone, so the calling test is marked as failed but runs on.
void install(Object& o, const std::vector<std::string>& descriptions) {
    std::vector<uint8_t> list = list_of(descriptions);
    ASSERT_EQ(edit_list_set(&o.header.ext, list.data(), list.size()), 0);
}

// The object's list as bytes (empty when it has no record 259).
std::vector<uint8_t> bytes_of(const Object& o) {
    // The null check has to come first: edit_list_length answers 1 even for a missing list, and
    // that one byte would be read through a null pointer. The copy includes the closing zero byte,
    // so it compares directly with the result of list_of.
    const uint8_t* items = edit_list_of(o.header.ext);
    if (items == nullptr) return {};
    return std::vector<uint8_t>(items, items + edit_list_length(items));
}

// One call of edit_put_at with the list before and after it. A sub_code of -1 means none is given;
// n is 0 for all matches or counts them from 1.
struct SpliceCase {
    const char* what;
    std::vector<std::string> before;
    int code;
    int sub_code;
    int n;
    const char* text;   // null: remove
    std::vector<std::string> after;   // empty: no list left
};

// Position and replacement interact, so the order of the records matters as much as their content.
// With 58:a, 58:b, 7:v, 58:c and n 9 there is no ninth match, and the new record lands behind
// 58:b, where the first run ends, not behind 58:c. A new code without any match goes to the end of
// the list.
const SpliceCase kSpliceCases[] = {
    {"a first record creates the list", {}, 7, -1, 0, "chk", {"7:chk"}},
    {"removing the last record leaves no list", {"7:chk"}, 7, -1, 0, nullptr, {}},
    {"n 0 replaces every match in the place of the first",
     {"1:a", "7:x", "9:h", "7:y"}, 7, -1, 0, "z", {"1:a", "7:z", "9:h"}},
    {"n 2 replaces only the second match", {"58:a", "58:b", "58:c"}, 58, -1, 2, "B", {"58:a", "58:B", "58:c"}},
    {"n 4 of three appends a fourth", {"58:a", "58:b", "58:c"}, 58, -1, 4, "d", {"58:a", "58:b", "58:c", "58:d"}},
    {"no n-th match: after the first run of matches",
     {"58:a", "58:b", "7:v", "58:c"}, 58, -1, 9, "x", {"58:a", "58:b", "58:x", "7:v", "58:c"}},
    {"n 2 removes only the second match", {"58:a", "58:b", "58:c"}, 58, -1, 2, nullptr, {"58:a", "58:c"}},
    {"a new code goes to the end", {"1:a", "7:v"}, 9, -1, 0, "h", {"1:a", "7:v", "9:h"}},
    {"a new sub-code follows the run of its code that another code follows",
     {"60/1:a", "60/1:b", "7:v", "60/3:c"}, 60, 2, 0, "n", {"60/1:a", "60/1:b", "60/2:n", "7:v", "60/3:c"}},
    {"a new sub-code whose code only ends the list goes to the end",
     {"7:v", "60/1:a"}, 60, 2, 0, "n", {"7:v", "60/1:a", "60/2:n"}},
    {"a sub-code replaces only records with that sub-code",
     {"62/5:x", "62/6:y"}, 62, 6, 0, "z", {"62/5:x", "62/6:z"}},
    {"removing a code that is absent changes nothing", {"1:a"}, 7, -1, 0, nullptr, {"1:a"}},
    {"a colon-expanded code is stored as given", {"1:a"}, 36, -1, 0, "Title :name", {"1:a", "36:Title :name"}},
};

TEST(AttributeList, SplicesEachCase) {
    for (const SpliceCase& c : kSpliceCases) {
        SCOPED_TRACE(c.what);
        Object o;
        // A case without records before leaves the chain null, so the splice has to create the
        // list record itself.
        if (!c.before.empty()) install(o, c.before);
        ASSERT_EQ(edit_put_at(&o.header.ext, c.code, c.sub_code, c.n, c.text, 0), 0);
        if (c.after.empty()) {
            // Looks for the extension record and not for an empty list: removing the last
            // attribute has to take the whole record 259 out of the chain.
            EXPECT_EQ(ext_find(o.header.ext, EXT_EDIT_LIST), nullptr);
        } else {
            EXPECT_EQ(bytes_of(o), list_of(c.after));
        }
    }
}

// The limit comes from the single length byte in front of a record, which counts the header and
// the zero byte too.
TEST(AttributeList, ARecordAbove255BytesIsRefusedAndChangesNothing) {
    Object o;
    install(o, {"1:a"});
    const std::string longest(252, 'x');   // 2 + 252 + zero byte = 255
    const std::string too_long(253, 'x');
    EXPECT_EQ(edit_put_str(&o.header.ext, 7, too_long.c_str()), EDIT_E_TOO_LONG);
    // The refusal has to come before any change, so the earlier record is still there byte for
    // byte.
    EXPECT_EQ(bytes_of(o), list_of({"1:a"}));
    EXPECT_EQ(edit_put_str(&o.header.ext, 7, longest.c_str()), 0);
    int length = 0;
    ASSERT_NE(edit_get(o.header.ext, 7, &length), nullptr);
    // The length reported is that of the data behind the two header bytes, with the zero byte
    // counted: 252 + 1.
    EXPECT_EQ(length, 253);
    // With a sub-code the header takes one more byte.
    EXPECT_EQ(edit_put_sub(&o.header, 62, 9, longest.c_str(), 0), EDIT_E_TOO_LONG);
}

TEST(AttributeList, AFamilyIsReplacedAsAWholeAtTheEnd) {
    // edit_put_str treats code 3 on its own and adds it behind the others, while edit_put_family
    // below also removes the related code 2.
    Object plain;
    install(plain, {"2:1", "9:h"});
    ASSERT_EQ(edit_put_str(&plain.header.ext, 3, "9"), 0);
    EXPECT_EQ(bytes_of(plain), list_of({"2:1", "9:h", "3:9"}));   // the minimum stays

    Object family;
    install(family, {"2:1", "9:h"});
    // The run to store ends at the first record outside it, so the 7 in this list must not reach
    // the object.
    const std::vector<uint8_t> high = list_of({"3:9", "7:not taken"});
    ASSERT_EQ(edit_put_family(&family.header.ext, 3, high.data()), 0);
    EXPECT_EQ(bytes_of(family), list_of({"9:h", "3:9"}));

    // The Zel text: source lines (40) replace the lines and the compiled forms
    // (53, 54); only the leading run of lines is taken.
    Object zel;
    // Old lines and compiled forms lie on both sides of an unrelated record, which shows that the
    // removal covers the whole list and leaves 1:n alone.
    install(zel, {"40:old", "53:c", "1:n", "54:d"});
    const std::vector<uint8_t> lines = list_of({"40:proc a", "40:return", "53:ignored"});
    ASSERT_EQ(edit_put_family(&zel.header.ext, 40, lines.data()), 0);
    EXPECT_EQ(bytes_of(zel), list_of({"1:n", "40:proc a", "40:return"}));

    // An empty run removes the family, and with it the list when nothing is left.
    Object gone;
    // Codes 45 and 46 form one family: the call names 46 alone, yet 45 has to go as well.
    install(gone, {"45:%d", "46:%m"});
    const std::vector<uint8_t> none = list_of({});
    ASSERT_EQ(edit_put_family(&gone.header.ext, 46, none.data()), 0);
    EXPECT_EQ(ext_find(gone.header.ext, EXT_EDIT_LIST), nullptr);
}

TEST(AttributeList, FindsCountsAndMeasuresMultiLineAttributes) {
    Object o;
    // The records of code 58 are split by another code, and two of them hold blanks only. Counting
    // therefore has to go on past the first run and must not skip the blank ones.
    install(o, {"58:first", "7:v", "58: ", "58:third", "58:  ", "60/2:b", "60/1:a"});
    int length = 0;
    const uint8_t* second = edit_get_nth(o.header.ext, 58, 2, &length);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(second), " ");
    // One blank and the zero byte.
    EXPECT_EQ(length, 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(edit_get_nth(o.header.ext, 58, 1, nullptr)), "first");
    // Position 0 reads the first match, the same as position 1, unlike in a splice, where 0 stands
    // for all matches.
    EXPECT_STREQ(reinterpret_cast<const char*>(edit_get_nth(o.header.ext, 58, 0, nullptr)), "first");
    EXPECT_EQ(edit_get_nth(o.header.ext, 58, 5, nullptr), nullptr);
    EXPECT_EQ(edit_count(o.header.ext, 58, -1), 4);
    // The answer is a position counted from 1 among the records of code 58: "third" is the third
    // of four, and the blank fourth is passed over. When nothing matches the answer is 0.
    EXPECT_EQ(edit_last_nonblank(o.header.ext, 58, -1), 3);
    EXPECT_EQ(edit_count(o.header.ext, 60, 1), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(edit_get_sub(o.header.ext, 60, 1, nullptr)), "a");
    EXPECT_EQ(edit_last_nonblank(o.header.ext, 97, -1), 0);
    EXPECT_EQ(edit_get(nullptr, 7, &length), nullptr);
}

TEST(AttributeList, TextsWithColonReferencesAreExpandedOnReadingOnly) {
    StackedScreens stack;
    // The expansion reads the field's content from the screen, so the screen is pushed and the
    // field filled before any attribute is read.
    ScreenRecord* screen = stack.push(ScreenBuilder("orders").field("customer", 1, 1, 10).build());
    ASSERT_EQ(sm_n_putfield("customer", "ACME"), 0);
    ASSERT_EQ(edit_put_str(&screen->header.ext, 36, "Orders of :customer"), 0);
    // Code 14: ten data bytes come before the text and are copied unchanged.
    const std::string fourteen = std::string("x:customer") + ":customer";
    ASSERT_EQ(edit_put_str(&screen->header.ext, 14, fourteen.c_str()), 0);
    ASSERT_EQ(edit_put_str(&screen->header.ext, 6, "Status :customer"), 0);

    // edit_find returns the whole record, so its text starts 2 bytes in, after the length and the
    // code. edit_get returns the data directly.
    const uint8_t* title = edit_find(screen->header.ext, 36);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(title + 2), "Orders of ACME");
    // The length byte has to describe the expanded text and not the stored one: 2 + 14 + 1 = 17.
    EXPECT_EQ(title[0], 2 + std::strlen("Orders of ACME") + 1);
    int length = 0;
    // The first ten bytes, "x:customer", look like a reference but stay as they are, while the
    // ":customer" behind them becomes "ACME". That makes 10 + 4 + 1 = 15 bytes.
    EXPECT_STREQ(reinterpret_cast<const char*>(edit_get(screen->header.ext, 14, &length)), "x:customerACME");
    EXPECT_EQ(length, 15);
    // A code without expansion, and the stored records, keep the references.
    EXPECT_STREQ(reinterpret_cast<const char*>(edit_get(screen->header.ext, 6, nullptr)), "Status :customer");
    // edit_list_of hands out the stored bytes without expansion, so this shows that the reads
    // above did not write their results back.
    const uint8_t* stored = edit_list_of(screen->header.ext);
    const std::string raw(reinterpret_cast<const char*>(stored), edit_list_length(stored));
    EXPECT_NE(raw.find("Orders of :customer"), std::string::npos);
}

// The operation number that the hook below answers with 1. It is a global because the hook is a
// plain function and cannot capture anything.
int g_keeps_query = 0;
int keep_unexpanded(int operation, int, void*) { return operation == g_keeps_query ? 1 : 0; }

TEST(AttributeList, AnApplicationManagerThatAsksForItKeepsTheReferences) {
    StackedScreens stack;
    ScreenRecord* screen = stack.push(ScreenBuilder("orders").field("customer", 1, 1, 10).build());
    ASSERT_EQ(sm_n_putfield("customer", "ACME"), 0);
    ASSERT_EQ(edit_put_str(&screen->header.ext, 36, "Orders of :customer"), 0);
    // The hook outlives this test, so the old one is kept and put back at the end. Otherwise later
    // tests would read their texts through keep_unexpanded.
    const auto saved = scr_window_hooks().app_manager;
    scr_window_hooks().app_manager = keep_unexpanded;
    struct Case {
        int query;
        const char* want;
    };
    // A yes to query 8 or to query 9 is enough to keep the references, while a yes to 5 has no
    // effect on them. The check inside the loop does not end the test on a mismatch, so the hook
    // is still restored.
    for (const Case& c : {Case{8, "Orders of :customer"}, Case{9, "Orders of :customer"}, Case{5, "Orders of ACME"}}) {
        SCOPED_TRACE(c.query);
        g_keeps_query = c.query;
        EXPECT_STREQ(reinterpret_cast<const char*>(edit_get(screen->header.ext, 36, nullptr)), c.want);
    }
    scr_window_hooks().app_manager = saved;
}

// A list as a screen file stores it: its bytes after a 16-bit length.
struct StoredList {
    std::vector<uint8_t> bytes;
    // Kept apart from the size of the bytes so that a test can let the two disagree.
    long stored_length;
};

// Passes on the result of edit_list_read: the bytes read, 0 for nothing to read, or -1 for a short
// read. The value -100 tells a memory file that did not open from those results.
long read_stored(Object& o, const StoredList& s) {
    KvFile* file = kv_memfile_open_data(s.bytes.data(), static_cast<long>(s.bytes.size()));
    if (file == nullptr) return -100;
    const long rc = edit_list_read(&o.header.ext, file, s.stored_length);
    kv_file_close(file, 0);
    return rc;
}

TEST(AttributeList, AListWhoseStoredLengthWrappedIsReadInSteps) {
    // 257 records of 255 bytes and one of 4, then the zero byte: 65540 bytes,
    // stored with the length 4.
    std::vector<uint8_t> list;
    // Each record is the length 255, the code 58, 252 letters and a zero byte. Together they take
    // 257 * 255 = 65535 bytes, one short of what wraps a 16-bit length.
    for (int k = 0; k < 257; ++k) {
        std::vector<uint8_t> r(255, 'a');
        r[0] = 255;
        r[1] = 58;
        r[254] = 0;
        list.insert(list.end(), r.begin(), r.end());
    }
    // The record 7:v and then the list's closing zero byte. These 5 bytes bring the total to
    // 65540, and 65540 - 65536 = 4 is the length that gets stored.
    list.insert(list.end(), {4, 7, 'v', 0, 0});
    ASSERT_EQ(list.size(), 65540u);

    Object o;
    // The result is the true size and not the stored length. The last record is looked up below,
    // since it lies at the end of the bytes that a plain read of 4 would lose.
    EXPECT_EQ(read_stored(o, {list, 4}), 65540);
    EXPECT_EQ(bytes_of(o), list);
    EXPECT_EQ(edit_count(o.header.ext, 58, -1), 257);
    EXPECT_STREQ(reinterpret_cast<const char*>(edit_get(o.header.ext, 7, nullptr)), "v");

    // A list that does not fit the bytes that follow is a short read; the old
    // list stays. A stored length of 0 reads nothing.
    Object short_file;
    install(short_file, {"1:kept"});
    // The cut list ends inside its fourth record, so the stored length of 4 can be met but the end
    // of the list cannot.
    const std::vector<uint8_t> cut(list.begin(), list.begin() + 1000);
    EXPECT_EQ(read_stored(short_file, {cut, 4}), -1);
    EXPECT_EQ(bytes_of(short_file), list_of({"1:kept"}));
    EXPECT_EQ(read_stored(short_file, {cut, 0}), 0);
    EXPECT_EQ(bytes_of(short_file), list_of({"1:kept"}));
}

TEST(AttributeList, ReachedByFieldNumberAndByReference) {
    StackedScreens stack;
    // The array's occurrences take the field numbers 2 and 3 after "customer", so "qty[2]" is
    // field 3.
    ScreenRecord* screen = stack.push(ScreenBuilder("orders").field("customer", 1, 1, 10).field("qty", 2, 1, 5).array(2).build());
    const std::vector<uint8_t> check = list_of({"7:chk_qty"});
    ASSERT_EQ(edit_put_fldnum(3, 7, check.data()), 0);
    const uint8_t* found = edit_get_name("qty[2]", 7);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(found + 2), "chk_qty");
    // The same pointer comes back for the first occurrence: the occurrences of an array share one
    // list, and a change through one is seen through the other.
    EXPECT_EQ(edit_get_fldnum_on(screen, 2, 7), found);
    // A new name is found by name at once.
    const std::vector<uint8_t> name = list_of({"1:client"});
    ASSERT_EQ(edit_put_name("customer", 1, name.data()), 0);
    EXPECT_EQ(sm_n_fldno("client"), 1);
    // The old name must stop resolving too; 0 means that no field has the name.
    EXPECT_EQ(sm_n_fldno("customer"), 0);
    // A reference that resolves to nothing changes nothing.
    EXPECT_EQ(edit_put_name("nosuch", 7, check.data()), 0);
    EXPECT_EQ(edit_get_name("nosuch", 7), nullptr);
    // The temporary list lives until the end of the full expression, which is long enough for the
    // call.
    ASSERT_EQ(edit_put_screen(36, list_of({"36:Orders"}).data()), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(edit_get_screen(36) + 2), "Orders");
}

// The result is an index into the text counted from 0, or -2 without a record 56, or -1 when the
// position lies beyond the widget.
struct MnemonicCase {
    const char* what;
    int widget_type;
    int offset;   // -1: no record 56
    const char* text;
    int want;
};

// In "  Save it" with offset 2, the button (type 4) passes over the two blanks first and gives 2 +
// 2 = 4, the 'v'. Type 2 counts them and gives 2, the 'S'. In "Save it", offset 4 is the blank, so
// the answer moves on to 5. Offset 9 lies inside "Save it now" but outside the field of 8.
const MnemonicCase kMnemonicCases[] = {
    {"no mnemonic record", 2, -1, "Save", -2},
    {"offset into the text", 2, 2, "Save it", 2},
    {"a button skips its leading blanks first", 4, 2, "  Save it", 4},
    {"other widgets count them", 2, 2, "  Save it", 2},
    {"blanks after the offset are skipped", 5, 4, "Save it", 5},
    {"beyond the widget's length", 2, 9, "Save it now", -1},
};

TEST(AttributeList, MnemonicPositionsInAWidgetsText) {
    for (const MnemonicCase& c : kMnemonicCases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("form");
        b.field("button", 1, 1, 8).widget(c.widget_type);
        // The record is left out altogether for -1, because an offset of 0 would be a valid record
        // with a different result.
        if (c.offset >= 0) b.attr_bytes(56, {static_cast<uint8_t>(c.offset)});
        StackedScreens stack;
        ScreenRecord* screen = stack.push(b.build());
        EXPECT_EQ(edit_mnemonic_index(scr_element_of(screen, 1), c.text), c.want);
    }
}

TEST(AddinAttributes, TheFlagBlockIsStoredOnlyWhileAFlagIsSet) {
    Object o;
    ASSERT_EQ(addin_attr_set(&o.header, 130, 1, nullptr), 0);
    // The record is the length 7, code 62 ('>'), sub-code 1 and four flag bytes; the last 0 closes
    // the list. Flag 130 is bit 130 - 128 = 2 of the first flag byte, hence 0x04.
    EXPECT_EQ(bytes_of(o), (std::vector<uint8_t>{7, '>', 1, 0x04, 0, 0, 0, 0}));
    EXPECT_EQ(addin_attr_flag(&o.header, 130), 1);
    EXPECT_EQ(addin_attr_flag(&o.header, 131), 0);
    ASSERT_EQ(addin_attr_set(&o.header, 159, 1, nullptr), 0);
    // Flag 159 is bit 31 of the block, the top bit of the fourth byte, and joins flag 130 in the
    // same record.
    EXPECT_EQ(bytes_of(o), (std::vector<uint8_t>{7, '>', 1, 0x04, 0, 0, 0x80, 0}));
    ASSERT_EQ(addin_attr_set(&o.header, 130, 0, nullptr), 0);
    ASSERT_EQ(addin_attr_set(&o.header, 159, 0, nullptr), 0);
    // Clearing the last flag removes the block, and the list goes with it as there was no other
    // record.
    EXPECT_EQ(ext_find(o.header.ext, EXT_EDIT_LIST), nullptr);
}

TEST(AddinAttributes, TextsListsAndTheDecimalPointOfNumbers) {
    Object o;
    // Both attributes get the same text and the same decimal character, so the different results
    // come from the attribute number alone.
    ASSERT_EQ(addin_attr_set_decimal(&o.header, 9, 0, "1,5", ','), 0);
    ASSERT_EQ(addin_attr_set_decimal(&o.header, 11, 0, "1,5", ','), 0);
    EXPECT_STREQ(addin_attr_text(&o.header, 9), "1.5");    // numeric: stored with '.'
    EXPECT_STREQ(addin_attr_text(&o.header, 11), "1,5");   // not numeric: as given
    // An empty text removes the attribute, so reading it gives null and not "".
    ASSERT_EQ(addin_attr_set(&o.header, 11, 0, ""), 0);
    EXPECT_EQ(addin_attr_text(&o.header, 11), nullptr);

    // Unlike addin_attr_set, the list call does not take an empty text as a removal but refuses
    // it.
    EXPECT_EQ(addin_put_lt(&o.header, 3, ""), -2);
    ASSERT_EQ(addin_put_lt(&o.header, 3, "one"), 0);
    ASSERT_EQ(addin_put_lt(&o.header, 4, "other"), 0);
    // A second text for the same sub-code is added and does not replace the first. Reading counts
    // from 0 within one sub-code, so the "other" of sub-code 4 does not shift the position of
    // "two".
    ASSERT_EQ(addin_put_lt(&o.header, 3, "two"), 0);
    EXPECT_STREQ(addin_get_lt(o.header.ext, 3, 0), "one");
    EXPECT_STREQ(addin_get_lt(o.header.ext, 3, 1), "two");
    EXPECT_EQ(addin_get_lt(o.header.ext, 3, 2), nullptr);
    EXPECT_STREQ(addin_get_lt(o.header.ext, 4, 0), "other");
}

TEST(AddinAttributes, TheResetClearsTheGeometryOfTheObjectsKind) {
    Object label;
    // Which numbers are geometry depends on the kind: 15 belongs to a label's and 13 to a
    // screen's, so one is cleared here and the other survives.
    ASSERT_EQ(addin_attr_set(&label.header, 15, 0, "10"), 0);
    ASSERT_EQ(addin_attr_set(&label.header, 13, 0, "20"), 0);
    addin_reset_cb(OBJ_KIND_LABEL, &label.header, nullptr);
    EXPECT_EQ(addin_attr_text(&label.header, 15), nullptr);
    EXPECT_STREQ(addin_attr_text(&label.header, 13), "20");   // screen geometry only
}

}  // namespace

namespace {

struct AttrProbe {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture and each has to build
    // its own objects.
    void (*check)();
};

const AttrProbe kAttrProbes[] = {
    {"a list given with length 0 is measured up to its zero byte",
     [] {
         Object o;
         const std::vector<uint8_t> list = list_of({"1:name", "7:chk"});
         // A length of 0 asks for measuring, which relies on the closing zero byte that list_of
         // adds.
         ASSERT_EQ(edit_list_set(&o.header.ext, list.data(), 0), 0);
         EXPECT_EQ(bytes_of(o), list);
         const std::vector<uint8_t> empty = list_of({});
         // Setting an empty list over a filled one drops the extension record instead of storing a
         // lone zero byte.
         ASSERT_EQ(edit_list_set(&o.header.ext, empty.data(), 0), 0);
         EXPECT_EQ(ext_find(o.header.ext, EXT_EDIT_LIST), nullptr);
     }},
    {"an object without a list measures as an empty list and finds nothing",
     [] {
         Object o;
         // The 1 is the closing zero byte, which an empty list would still have.
         EXPECT_EQ(edit_list_length(edit_list_of(o.header.ext)), 1u);
         EXPECT_EQ(edit_find(o.header.ext, 7), nullptr);
         EXPECT_EQ(edit_count(o.header.ext, 7, -1), 0);
     }},
    {"a run of one code and sub-code replaces every record of that pair",
     [] {
         Object o;
         install(o, {"60/1:a", "60/2:keep", "60/1:b", "7:v"});
         // The run stops at the first record of another sub-code, so 60/1:z behind it is not
         // stored either. Both old records of 60/1 are replaced by x and y, and 60/2:keep stays.
         const std::vector<uint8_t> run = list_of({"60/1:x", "60/1:y", "60/2:not taken", "60/1:z"});
         ASSERT_EQ(edit_put_sub_run(&o.header.ext, 60, 1, run.data()), 0);
         EXPECT_EQ(edit_count(o.header.ext, 60, 1), 2);
         EXPECT_STREQ(addin_get_lt(o.header.ext, 1, 0), "x");
         EXPECT_STREQ(addin_get_lt(o.header.ext, 1, 1), "y");
         EXPECT_STREQ(addin_get_lt(o.header.ext, 2, 0), "keep");
         EXPECT_EQ(edit_count(o.header.ext, 60, 2), 1);
     }},
    {"an add-in text that is empty or null is refused",
     [] {
         Object o;
         EXPECT_EQ(addin_put(&o.header, 60, 1, "", 0), -2);
         EXPECT_EQ(addin_put(&o.header, 60, 1, nullptr, 0), -2);
         EXPECT_EQ(ext_find(o.header.ext, EXT_EDIT_LIST), nullptr);
     }},
    {"an add-in attribute: nothing to remove, the same text, and a replacement",
     [] {
         Object o;
         ASSERT_EQ(addin_attr_set(&o.header, 20, 0, nullptr), 0);
         EXPECT_EQ(ext_find(o.header.ext, EXT_EDIT_LIST), nullptr);
         ASSERT_EQ(addin_attr_set(&o.header, 20, 0, "red"), 0);
         // The address is kept to show that setting an equal text leaves the record where it is
         // and does not rebuild it.
         const ExtRecord* before = ext_find(o.header.ext, EXT_EDIT_LIST);
         ASSERT_EQ(addin_attr_set(&o.header, 20, 0, "red"), 0);
         EXPECT_EQ(ext_find(o.header.ext, EXT_EDIT_LIST), before) << "an equal text changes nothing";
         ASSERT_EQ(addin_attr_set(&o.header, 20, 0, "blue"), 0);
         EXPECT_EQ(bytes_of(o), list_of({"62/20:blue"}));
         // Starts with a value that is neither 0 nor 1, so the 0 checked below must have been
         // written by the call. A flag number has no text, hence the null result.
         int flag = 5;
         EXPECT_EQ(addin_attr_get(o.header.ext, 131, &flag), nullptr);
         EXPECT_EQ(flag, 0);
     }},
    {"the password character is the first byte of record 97, else a blank",
     [] {
         StackedScreens stack;
         // The bytes are attached to the field added last, so "plain" has no record 97.
         ScreenRecord* s = stack.push(ScreenBuilder("pw").field("plain", 1, 1, 8).field("secret", 2, 1, 8).attr_bytes(97, {'*'}).build());
         EXPECT_EQ(edit_password_char(scr_element_of(s, 1)), ' ');
         EXPECT_EQ(edit_password_char(scr_element_of(s, 2)), '*');
     }},
    {"by reference: a group's own list; a display text's name is no item reference",
     [] {
         StackedScreens stack;
         ScreenRecord* s = stack.push(ScreenBuilder("g")
                                          .field("r1", 1, 1, 4)
                                          .field("r2", 2, 1, 4)
                                          .group("choice", 0, {1, 2})
                                          .label(5, 1, "Text")
                                          .attr(EDIT_CODE_NAME, "caption")
                                          .build());
         const std::vector<uint8_t> check = list_of({"7:grpchk"});
         ASSERT_EQ(edit_put_name("choice", 7, check.data()), 0);
         const uint8_t* found = edit_get_name("choice", 7);
         ASSERT_NE(found, nullptr);
         EXPECT_STREQ(reinterpret_cast<const char*>(found + 2), "grpchk");
         // Field 1 is a member of the group, but the attribute was put into the group's list and
         // must not show up here.
         EXPECT_EQ(edit_get_fldnum_on(s, 1, 7), nullptr) << "the member keeps its own list";
         EXPECT_EQ(edit_put_name("caption", 7, check.data()), 0);
         // The call reports 0 for a reference it does not resolve, so the label's own list has to
         // be checked to see that nothing was stored.
         EXPECT_EQ(edit_find(s->texts->header.ext, 7), nullptr);
     }},
    {"without a current screen the screen's list is out of reach",
     [] {
         // No screen is pushed in this probe, so it depends on the other tests having left none
         // current.
         EXPECT_EQ(edit_get_screen(36), nullptr);
         EXPECT_EQ(edit_put_screen(36, list_of({"36:Orders"}).data()), 0);
     }},
    {"the add-in reset clears a screen's and a box's geometry",
     [] {
         Object screen;
         // The reset gets the kind as an argument as well, so both are set alike here.
         screen.header.kind = OBJ_KIND_SCREEN;
         Object box;
         box.header.kind = OBJ_KIND_BOX;
         // The last number of this list and of the next one is not geometry for that kind. It is
         // there to survive, which shows that the reset removes a fixed set and not every
         // attribute.
         for (int n : {13, 14, 24, 25, 44, 45, 15}) ASSERT_EQ(addin_attr_set(&screen.header, n, 0, "1"), 0);
         for (int n : {15, 16, 37, 38, 39, 40, 41, 42, 46, 47, 75, 13}) ASSERT_EQ(addin_attr_set(&box.header, n, 0, "1"), 0);
         addin_reset_cb(OBJ_KIND_SCREEN, &screen.header, nullptr);
         addin_reset_cb(OBJ_KIND_BOX, &box.header, nullptr);
         EXPECT_EQ(bytes_of(screen), list_of({"62/15:1"}));
         EXPECT_EQ(bytes_of(box), list_of({"62/13:1"}));
     }},
};

}  // namespace

TEST(AttributeList, ProbesOfListsReferencesAndAddins) {
    // A failed assertion inside a probe ends that probe alone, and the remaining ones still run.
    // The trace names the probe in the failure message.
    for (const AttrProbe& p : kAttrProbes) {
        SCOPED_TRACE(p.what);
        p.check();
    }
}
