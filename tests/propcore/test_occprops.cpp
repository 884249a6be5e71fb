// Per-occurrence property values: the occurrence store behind control_string,
// xml_attributes and per-occurrence tooltips, kept in step with inserts and
// deletes of its array, copied with its widget, read from and written to
// screen files (records 26 and 28), and the control strings of button
// occurrences in the input loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corevocab_fixture.h"
#include "interaction/inputloop.h"
#include "interaction/keyhandler.h"
#include "interaction/scrollstore.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/occprops.h"
#include "screens/screenrec.h"
#include "screens/scrread.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_prop.h"
#include "sm_scroll.h"
#include "support/objwriter.h"
#include "support/screenbuilder.h"

using core_test::CoreScreen;
using core_test::prop;
using ost_test::BeBytes;
using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr int kControlString = 52;
constexpr int kXmlAttributes = 391;
// Tests set tooltips through prop("tooltip") but look up the store, and compare the key of record
// 28, with this number.
constexpr int kTooltip = 66;

// A scrolling array of single-line texts "arr" (3 elements, at most 20
// occurrences) and a push button "btn" of four elements.
ScreenBuilder occ_screen() {
    // Elements are numbered across the screen in order of definition: arr takes field numbers 1 to
    // 3 and btn 4 to 7. The hand-made records below rely on this, with 4 as the first element of
    // btn and 8 as the first number past the end.
    ScreenBuilder b("occ", 24, 80);
    b.field("arr", 2, 1, 10).widget(2).array(3).scrolling(20);
    b.field("btn", 8, 1, 6).widget(4).array(4);
    return b;
}

// Gives each test a fresh occ_screen() and reads values through the property calls; tests that
// load a screen file themselves mostly read through stored() instead.
class OccStore : public CoreScreen {
protected:
    void SetUp() override {
        CoreScreen::SetUp();
        use(occ_screen());
    }
    // Looked up on each call, so it also finds the arr of a screen that a test puts in place later
    // with use().
    ObjectId arr() const { return widget("arr"); }
    // A null answer becomes "<error>", so a failed read cannot pass for an occurrence whose value
    // is empty.
    std::string value(ObjectId id, int item, int property) {
        const char* text = sm_prop_get_x_str(id, item, property);
        return text != nullptr ? text : "<error>";
    }
    // The values of occurrences 1..n.
    std::vector<std::string> values(ObjectId id, int property, int n) {
        std::vector<std::string> out;
        for (int k = 1; k <= n; ++k) out.push_back(value(id, k, property));
        return out;
    }
};

}  // namespace

TEST_F(OccStore, InsertAndDeleteMoveTheStoredValues) {
    // The values start at the very occurrence where the insert and delete act, so an error of one
    // place in the shift shows up.
    for (int k : {3, 4, 5}) ASSERT_EQ(sm_prop_set_x_str(arr(), k, kXmlAttributes, ("v" + std::to_string(k)).c_str()), 0);
    for (int k = 1; k <= 5; ++k) ASSERT_EQ(sm_i_putfield("arr", k, ("d" + std::to_string(k)).c_str()), 0);
    ASSERT_GE(sm_i_ioccur("arr", 3, 2), 0);
    // Two occurrences inserted at 3 push v3, v4 and v5 to 5, 6 and 7. The eighth is read to see
    // that nothing lands behind them.
    EXPECT_EQ(values(arr(), kXmlAttributes, 8),
              (std::vector<std::string>{"", "", "", "", "v3", "v4", "v5", ""}));
    ASSERT_GE(sm_i_doccur("arr", 3, 2), 0);
    // Deleting the two blank occurrences at 3 undoes the shift, and the places left at the end
    // must not keep old copies.
    EXPECT_EQ(values(arr(), kXmlAttributes, 6), (std::vector<std::string>{"", "", "v3", "v4", "v5", ""}));
}

TEST_F(OccStore, ItemsAreCheckedAgainstTheArrayMaximum) {
    const ObjectId list = sm_prop_id_widget(screen_id(), "btn");
    struct Case {
        const char* what;
        int item;
        int want;
    };
    // The bound of 20 is the scrolling maximum from occ_screen(), not the 3 elements on the
    // screen.
    const Case cases[] = {
        {"item 0 is occurrence 1", 0, 0},
        {"the maximum", 20, 0},
        {"beyond the maximum", 21, PR_E_ITEM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_x_str(arr(), c.item, kXmlAttributes, "a"), c.want);
    }
    // No case writes item 1, so this value can only have come through item 0.
    EXPECT_EQ(value(arr(), 1, kXmlAttributes), "a");
    // A new scrolling maximum becomes the bound.
    ASSERT_EQ(sm_sc_max(sm_n_fldno("arr"), 30), 30);
    // The store was made while the maximum was 20, so the check has to use the array's present
    // maximum and not one fixed at creation.
    EXPECT_EQ(sm_prop_set_x_str(arr(), 30, kXmlAttributes, "a"), 0);
    EXPECT_EQ(sm_prop_set_x_str(arr(), 31, kXmlAttributes, "a"), PR_E_ITEM);
    // Without a scrolling array the bound is the number of elements.
    EXPECT_EQ(sm_prop_set_x_str(list, 4, kControlString, "^f"), 0);
    // btn has four elements and does not scroll, so 4 is taken and 5 is refused.
    EXPECT_EQ(sm_prop_set_x_str(list, 5, kControlString, "^f"), PR_E_ITEM);
}

// A store keeps its values with the array's own scroll method; a widget
// without one uses the application's default method, else the memory-based
// store.
TEST_F(OccStore, TheStoreTakesTheArraysMethodTheDefaultMethodOrTheMemoryStore) {
    // The store functions work on field records, not object ids, hence the step from id to record.
    auto* array = static_cast<FieldRecord*>(obj_of(arr()));
    auto* button = static_cast<FieldRecord*>(obj_of(widget("btn")));
    ASSERT_EQ(sm_prop_set_x_str(arr(), 2, kXmlAttributes, "two"), 0);
    ASSERT_EQ(sm_prop_set_x_str(widget("btn"), 2, kControlString, "^go"), 0);
    ASSERT_NE(array->scroll, nullptr);
    EXPECT_EQ(pr_occ_find(array, kXmlAttributes)->method, array->scroll->method);
    EXPECT_EQ(pr_occ_find(button, kControlString)->method, scrl_vector_method);

    // The entry is static so that it stays valid for as long as the method is installed. The casts
    // only bring the method's address to the generic function type of the list.
    static InstalledFunction slot[] = {
        {"", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(&sm_mbscroll)), 0, 0, 0, 0}};
    int one = 1;
    sm_install(IK_DEFAULT_SCROLL, slot, &one);
    // btn has no tooltip store yet, so this call creates one while the default method is
    // installed.
    ASSERT_EQ(sm_prop_set_x_str(widget("btn"), 3, prop("tooltip"), "three"), 0);
    int none = 0;
    // A count of zero with no list takes the default method out again. The checks below then show
    // that a store keeps the method it was created with.
    sm_install(IK_DEFAULT_SCROLL, nullptr, &none);
    OccPropStore* store = pr_occ_find(button, kTooltip);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->method, &sm_mbscroll);
    EXPECT_EQ(value(widget("btn"), 3, prop("tooltip")), "three");
    // Both stores of the one button stay readable, though they were created under different
    // methods.
    EXPECT_EQ(value(widget("btn"), 2, kControlString), "^go");
}

TEST_F(OccStore, TooltipOfAnOccurrenceStartsEmptyAndKeepsTheOthersEmpty) {
    const ObjectId id = arr();
    EXPECT_EQ(value(id, 3, prop("tooltip")), "");
    ASSERT_EQ(sm_prop_set_x_str(id, 3, prop("tooltip"), "third"), 0);
    // Setting occurrence 3 creates the store, and its neighbours must read as empty and not as
    // errors.
    EXPECT_EQ(values(id, prop("tooltip"), 5), (std::vector<std::string>{"", "", "third", "", ""}));
    // The widget's own tooltip is another value.
    EXPECT_EQ(value(id, 0, prop("tooltip")), "");
    OccPropStore* store = pr_occ_find(static_cast<FieldRecord*>(obj_of(id)), kTooltip);
    ASSERT_NE(store, nullptr);
}

TEST_F(OccStore, CopiedWidgetCarriesItsValues) {
    ASSERT_EQ(sm_prop_set_x_str(arr(), 2, kXmlAttributes, "two"), 0);
    ASSERT_EQ(sm_prop_set_x_str(arr(), 4, prop("tooltip"), "four"), 0);
    const ObjectId copy = sm_obj_copy_id(screen_id(), arr());
    ASSERT_GT(copy, 0);
    EXPECT_EQ(value(copy, 2, kXmlAttributes), "two");
    EXPECT_EQ(value(copy, 4, prop("tooltip")), "four");
    // The copy's values are its own.
    ASSERT_EQ(sm_prop_set_x_str(copy, 2, kXmlAttributes, "changed"), 0);
    // A store shared between the widget and its copy would show "changed" here.
    EXPECT_EQ(value(arr(), 2, kXmlAttributes), "two");
}

TEST_F(OccStore, ValuesAreCutToTheStoreWidth) {
    const std::string longer(300, 'x');
    // The cut is silent: a text of 300 characters is accepted with 0, and only reading it back
    // shows the loss.
    ASSERT_EQ(sm_prop_set_x_str(arr(), 1, kXmlAttributes, longer.c_str()), 0);
    OccPropStore* store = pr_occ_find(static_cast<FieldRecord*>(obj_of(arr())), kXmlAttributes);
    // One byte more than the width, for the terminating zero.
    char buffer[OCC_VALUE_WIDTH + 1];
    ASSERT_EQ(pr_occ_get(store, 1, buffer), 0);
    EXPECT_EQ(std::string(buffer), std::string(OCC_VALUE_WIDTH, 'x'));
}

// ---- Screen files -------------------------------------------------------------------------

namespace {

// A record 26 or 28 with entries {field number, occurrence, text}.
struct Entry {
    int field;
    int occurrence;
    std::string text;
};
// Only type 28 starts its body with a key; a type 26 record has none, so the key argument is
// ignored for it.
Bytes occ_record(int type, int key, const std::vector<Entry>& entries) {
    BeBytes body;
    if (type == 28) body.u16(static_cast<unsigned>(key));
    for (const Entry& e : entries) {
        // The length counts the whole entry, itself included: three 16-bit numbers make 6 bytes
        // and the text's terminating zero one more, so "z" gives 8.
        body.u16(static_cast<unsigned>(e.text.size() + 7)).u16(static_cast<unsigned>(e.field));
        body.u16(static_cast<unsigned>(e.occurrence)).text0(e.text);
    }
    return ost_test::ObjWriter().record(static_cast<unsigned>(type), 0, static_cast<unsigned>(entries.size()), body).bytes();
}

// The screen file of the builder with a record spliced in before its end
// record, the version replaced when not 0.
Bytes spliced(const ScreenBuilder& b, const Bytes& record, unsigned version = 0) {
    Bytes file = b.bytes();
    // The end record is a bare short header, so stepping back by that size from the end of the
    // file finds the place in front of it.
    file.insert(file.end() - static_cast<long>(ost_test::ObjWriter::kShortHeader), record.begin(), record.end());
    if (version != 0) {
        // The version is stored high byte first: 1862 is 0x0746, written as 07 and 46.
        file[6] = static_cast<uint8_t>(version >> 8);
        file[7] = static_cast<uint8_t>(version & 0xFF);
    }
    return file;
}

// Reads the store straight from a field record, so it also works for a screen that was loaded but
// never opened. A missing store and a failed read give different marks, both unlike an empty
// value.
std::string stored(ScreenRecord* s, int field, int key, int occurrence) {
    OccPropStore* store = pr_occ_find(scr_field_of(s, field), key);
    char buffer[OCC_VALUE_WIDTH + 1];
    if (store == nullptr) return "<no store>";
    if (pr_occ_get(store, occurrence, buffer) < 0) return "<none>";
    return buffer;
}

}  // namespace

TEST_F(OccStore, ScreenWithStoredValuesIsWrittenAndReadBackAlike) {
    ASSERT_EQ(sm_prop_set_x_str(widget("btn"), 2, kControlString, "^press"), 0);
    ASSERT_EQ(sm_prop_set_x_str(arr(), 7, kXmlAttributes, "a=\"1\""), 0);
    ASSERT_EQ(sm_prop_set_x_str(arr(), 1, prop("tooltip"), "first"), 0);
    ASSERT_EQ(sm_prop_set_x_str(arr(), 3, prop("tooltip"), std::string(OCC_VALUE_WIDTH, 't').c_str()), 0);
    const Bytes first = ost_test::screen_file_bytes(screen());
    // One record 28 per store, keyed by its property id.
    std::vector<unsigned> keys;
    for (const ost_test::RecordSpan& r : ost_test::record_spans(first)) {
        // The key is the first two bytes of the body, high byte first.
        if (r.type == 28) keys.push_back(static_cast<unsigned>(first[r.offset + r.header] << 8 | first[r.offset + r.header + 1]));
    }
    // btn was set first but comes last: the records follow the order of the fields, not of the
    // calls. Within arr, 391 stands before 66, so the keys are not sorted upwards.
    EXPECT_EQ(keys, (std::vector<unsigned>{kXmlAttributes, kTooltip, kControlString}));
    ScreenPtr read;
    ASSERT_EQ(ost_test::screen_load(first, &read), 0);
    EXPECT_EQ(stored(read.get(), 4, kControlString, 2), "^press");
    EXPECT_EQ(stored(read.get(), 1, kXmlAttributes, 7), "a=\"1\"");
    EXPECT_EQ(stored(read.get(), 1, kTooltip, 1), "first");
    EXPECT_EQ(stored(read.get(), 1, kTooltip, 3), std::string(OCC_VALUE_WIDTH, 't'));
    // Occurrence 2 lies between two stored values and must come back empty, without taking over a
    // neighbour's text.
    EXPECT_EQ(stored(read.get(), 1, kTooltip, 2), "");
    // Writing the loaded screen again must give the same bytes, so nothing is lost or reordered on
    // the way.
    EXPECT_EQ(ost_test::screen_file_bytes(read.get()), first);
}

// A store whose values pass what one record holds goes on in a second record
// of the same key.
TEST_F(OccStore, LongStoresAreSplitIntoRecordsOfTheSameKey) {
    use(ScreenBuilder("long", 24, 80).field("arr", 2, 1, 10).widget(2).array(3).scrolling(400));
    const std::string text(200, 'q');
    // The number in front makes each text different, so a value that lands on the wrong occurrence
    // is noticed.
    for (int k = 1; k <= 400; ++k) ASSERT_EQ(sm_prop_set_x_str(arr(), k, kXmlAttributes, (std::to_string(k) + text).c_str()), 0);
    const Bytes first = ost_test::screen_file_bytes(screen());
    int records = 0;
    for (const ost_test::RecordSpan& r : ost_test::record_spans(first)) {
        if (r.type != 28) continue;
        ++records;
        EXPECT_EQ(first[r.offset + r.header] << 8 | first[r.offset + r.header + 1], kXmlAttributes);
        EXPECT_LE(r.length, 65535u);
    }
    // Entries take 208, 209 or 210 bytes for numbers of one, two or three digits: 9 * 208 + 90 *
    // 209 + 301 * 210 = 83892 bytes. That is more than one record of 65535 bytes holds and less
    // than two.
    EXPECT_EQ(records, 2);
    ScreenPtr read;
    ASSERT_EQ(ost_test::screen_load(first, &read), 0);
    EXPECT_EQ(stored(read.get(), 1, kXmlAttributes, 1), "1" + text);
    // The first and last occurrences are checked, so a second record that replaced the first
    // instead of adding to it would fail.
    EXPECT_EQ(stored(read.get(), 1, kXmlAttributes, 400), "400" + text);
    EXPECT_EQ(ost_test::screen_file_bytes(read.get()), first);
}

TEST_F(OccStore, OldControlStringRecordIsReadAsKey52AndWrittenAs28) {
    const Bytes file = spliced(occ_screen(), occ_record(26, 0, {{4, 3, "^old"}}));
    ScreenPtr read;
    ASSERT_EQ(ost_test::screen_load(file, &read), 0);
    EXPECT_EQ(stored(read.get(), 4, kControlString, 3), "^old");
    const Bytes again = ost_test::screen_file_bytes(read.get());
    int old_records = 0;
    int new_records = 0;
    for (const ost_test::RecordSpan& r : ost_test::record_spans(again)) {
        // The comparison adds 1 or 0, which counts the records of each type.
        old_records += r.type == 26;
        new_records += r.type == 28;
    }
    EXPECT_EQ(old_records, 0);
    EXPECT_EQ(new_records, 1);
}

TEST_F(OccStore, Record28IsReadFromVersion1862) {
    for (unsigned version : {1861u, 1862u}) {
        SCOPED_TRACE(version);
        const Bytes file = spliced(occ_screen(), occ_record(28, kXmlAttributes, {{1, 2, "x"}}), version);
        ScreenPtr read;
        ASSERT_EQ(ost_test::screen_load(file, &read), 0);
        // For the older version the record is skipped and the load still succeeds; it is not
        // treated as damage.
        EXPECT_EQ(stored(read.get(), 1, kXmlAttributes, 2), version == 1862 ? "x" : "<no store>");
    }
}

TEST_F(OccStore, DamagedEntriesAreRefused) {
    struct Case {
        const char* what;
        Bytes record;
        int want;
    };
    const std::string too_long(251, 'y');
    // A sound entry for "z" is 8 bytes long. The hand-built bodies depart from that one point at a
    // time: a length of 40 runs past the body, 3 is less than the 6 bytes of numbers, and a count
    // of 2 stands over a single entry. Field 8 is one past the last element of btn, and occurrence
    // 21 one past the maximum of arr. A count of zero is no damage.
    const Case cases[] = {
        {"a text of 250 characters", occ_record(28, kXmlAttributes, {{1, 1, std::string(250, 'y')}}), 0},
        {"a text over 250 characters", occ_record(28, kXmlAttributes, {{1, 1, too_long}}), -1},
        {"field number beyond the elements", occ_record(28, kXmlAttributes, {{8, 1, "z"}}), -1},
        {"field number 0", occ_record(26, 0, {{0, 1, "z"}}), -1},
        {"occurrence beyond the maximum", occ_record(28, kXmlAttributes, {{1, 21, "z"}}), -1},
        {"entry longer than its record",
         ost_test::ObjWriter().record(28, 0, 1, BeBytes().u16(kXmlAttributes).u16(40).u16(1).u16(1).text0("z")).bytes(), -1},
        {"entry shorter than its head",
         ost_test::ObjWriter().record(28, 0, 1, BeBytes().u16(kXmlAttributes).u16(3).u16(1).u16(1).text0("z")).bytes(), -1},
        {"more entries counted than held", ost_test::ObjWriter().record(28, 0, 2, BeBytes().u16(kXmlAttributes).u16(8).u16(1).u16(1).text0("z")).bytes(), -1},
        {"a key without entries", ost_test::ObjWriter().record(28, 0, 0, BeBytes().u16(kXmlAttributes)).bytes(), 0},
        {"a body too short for the key", ost_test::ObjWriter().record(28, 0, 1, BeBytes().u8(1)).bytes(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenPtr read;
        EXPECT_EQ(ost_test::screen_load(spliced(occ_screen(), c.record), &read), c.want);
    }
}

// ---- Buttons in the input loop -------------------------------------------------------------------

namespace {

// Global because the hook is a plain function and has no argument through which a test could hand
// it a list.
std::vector<std::string> g_pending;
int record_pending(int operation, void* data) {
    // The data is read as text for operation 6 alone; other operations are let through untouched.
    if (operation == 6) g_pending.emplace_back(static_cast<const char*>(data));
    return 0;
}

}  // namespace

TEST_F(OccStore, ButtonOccurrenceHandsItsControlStringToTheHook) {
    ScreenPtr read;
    ASSERT_EQ(ost_test::screen_load(spliced(occ_screen(), occ_record(26, 0, {{4, 4, "^go(4)"}})), &read), 0);
    // The stack takes over the screen and read is empty afterwards, so the rest of the test goes
    // through s.
    ScreenRecord* s = stack_.push(std::move(read));
    ASSERT_NE(s, nullptr);
    // No ASSERT may stand between here and the restoring call: it would leave the test early with
    // this hook still installed for later tests.
    const ScrAnyHook saved = scr_record_hook_set(reinterpret_cast<ScrAnyHook>(record_pending), 1);
    g_pending.clear();
    KeyEvent event{};
    // Field number 7 is the fourth element of btn (4 to 7), and 4 is its occurrence, the one the
    // spliced record gives a control string.
    const int answer = inp_button_press(&event, 7, 4);
    scr_record_hook_set(saved, 1);
    EXPECT_EQ(answer, KH_RETURN);
    EXPECT_EQ(event.key, XCTL);
    // Pins the number behind XCTL as well as the name.
    EXPECT_EQ(event.key, 4101);
    EXPECT_EQ(g_pending, (std::vector<std::string>{"^go(4)"}));
    // The value that came from the old record is also visible as the widget's property, and the
    // press has not used it up.
    EXPECT_EQ(value(pr_id_of(0, OBJ_KIND_WIDGET, scr_field_of(s, 4)), 4, kControlString), "^go(4)");
}
