// The screen-file records of selection groups (16) and selections (23):
// written, read back equal and written again byte for byte, their stored
// bytes, and damaged or hand-changed records.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interaction/selgroup.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "sm_field.h"
#include "support/screenbuilder.h"

using ost_test::RecordSpan;
using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;
using Bytes = std::vector<uint8_t>;

namespace {

// An exactly-one group (item 2 selected), an at-most-one group without
// selection and a multi-selection group of two fields whose selected items
// 1, 8 and 9 lie on both sides of a byte boundary; and two table views.
ScreenBuilder group_screen() {
    ScreenBuilder b("grp", 24, 80);
    b.field("r", 2, 2, 8).array(3).widget(WT_RADIO_BUTTON).selected({2});    // 1-3
    b.field("m", 2, 20, 8).array(3).widget(WT_CHECK_BOX);                     // 4-6
    b.field("c1", 8, 2, 8).array(5).widget(WT_CHECK_BOX).selected({1});      // 7-11
    b.field("c2", 8, 20, 8).array(6).widget(WT_CHECK_BOX).selected({3, 4});  // 12-17
    b.field("t", 20, 2, 8);                                                   // 18
    b.group("one", GP_SINGLE, {1}).attr(GP_ATTR_ENTRY, "enter_one");
    b.group("most", GP_SINGLE | GP_ZERO_OR_ONE, {4});
    b.group("many", GP_BOX, {7, 12}).attr_bytes(GP_ATTR_CKBOX, {2});
    b.table_view("tv1", {18}).table_view("tv2", {4});
    return b;
}

const RecordSpan* find_record(const std::vector<RecordSpan>& spans, unsigned type) {
    for (const RecordSpan& r : spans)
        if (r.type == type) return &r;
    return nullptr;
}

Bytes body_of(const Bytes& file, unsigned type) {
    const auto spans = ost_test::record_spans(file);
    const RecordSpan* r = find_record(spans, type);
    if (r == nullptr) return {};
    return Bytes(file.begin() + static_cast<long>(r->offset + r->header), file.begin() + static_cast<long>(r->offset + r->length));
}

std::vector<int> selected_items(ScreenRecord* s, const char* group, int items) {
    ScrCurrentScope on(s);
    std::vector<int> out;
    for (int item = 1; item <= items; ++item)
        if (sm_isselected(group, item) == 1) out.push_back(item);
    return out;
}

TEST(GroupRecords, RoundTripIsByteIdentical) {
    const Bytes first = group_screen().bytes();
    ScreenPtr screen;
    ASSERT_EQ(ost_test::screen_load(first, &screen), 0);
    ScreenRecord* s = screen.get();
    ASSERT_EQ(s->group_table_size, 4);
    EXPECT_EQ(std::string(grp_name(s->groups[1])), "one");
    EXPECT_EQ(s->groups[2]->flags, GP_SINGLE | GP_ZERO_OR_ONE);
    EXPECT_EQ(s->groups[3]->member_count, 2);
    EXPECT_EQ(s->groups[3]->item_count, 11);
    EXPECT_EQ(selected_items(s, "one", 3), std::vector<int>{2});
    EXPECT_EQ(selected_items(s, "most", 3), std::vector<int>{});
    EXPECT_EQ(selected_items(s, "many", 11), (std::vector<int>{1, 8, 9}));
    EXPECT_EQ(ost_test::screen_file_bytes(s), first);
}

TEST(GroupRecords, StoredBytes) {
    const Bytes file = group_screen().bytes();
    // Exactly-one: item 2; at-most-one: none; the multi-selection group's
    // bits 1, 8 and 9 from the lowest bit up.
    EXPECT_EQ(body_of(file, SCR_REC_SELECTIONS), (Bytes{0, 2, 0, 0, 0x81, 0x01}));
    const Bytes groups = body_of(file, SCR_REC_GROUPS);
    // "most": length 5 + 2 + 7 + 1, one member (field 4), flags 0x11, its name.
    Bytes most{0, 15, 0, 1, 0x11, 0, 4};
    const Bytes name = ost_test::attr_text_item(1, "most");
    most.insert(most.end(), name.begin(), name.end());
    most.push_back(0);
    EXPECT_NE(std::search(groups.begin(), groups.end(), most.begin(), most.end()), groups.end());
    // A screen without groups has no record 16, and its record 23 has no
    // body, which the record layer leaves out.
    ScreenBuilder plain("plain", 24, 80);
    plain.field("a", 1, 1, 4);
    const auto spans = ost_test::record_spans(plain.bytes());
    EXPECT_EQ(find_record(spans, SCR_REC_GROUPS), nullptr);
    EXPECT_EQ(find_record(spans, SCR_REC_SELECTIONS), nullptr);
}

struct DamageCase {
    const char* what;
    unsigned type;
    size_t at;         // offset within the record's body
    Bytes bytes;       // written there
    int want;
};

TEST(GroupRecords, DamagedRecordsAreRefused) {
    const Bytes file = group_screen().bytes();
    // The first group's entry: length (2), members 1 (2), flags, field 1, then
    // its attribute items (its name "one" and {len, 37, "enter_one"}) and the
    // terminator.
    const size_t first_length = 5 + 2 + 6 + 12 + 1;
    const DamageCase cases[] = {
        {"unchanged", SCR_REC_GROUPS, 0, {}, 0},
        {"a member beyond the screen's elements", SCR_REC_GROUPS, 5, {0, 99}, -1},
        {"a member of number 0", SCR_REC_GROUPS, 5, {0, 0}, -1},
        {"an entry length past the record", SCR_REC_GROUPS, 0, {0xFF, 0xF0}, -1},
        {"a member count past the entry", SCR_REC_GROUPS, 2, {0, 200}, -1},
        {"an attribute list not ended within the entry", SCR_REC_GROUPS, first_length - 1, {7}, -1},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = file;
        const auto spans = ost_test::record_spans(damaged);
        const RecordSpan* r = find_record(spans, c.type);
        ASSERT_NE(r, nullptr);
        for (size_t i = 0; i < c.bytes.size(); ++i) damaged[r->offset + r->header + c.at + i] = c.bytes[i];
        ScreenPtr screen;
        EXPECT_EQ(ost_test::screen_load(damaged, &screen), c.want);
    }
}

TEST(GroupRecords, ASelectionRecordCutShortIsRefused) {
    Bytes file = group_screen().bytes();
    const auto spans = ost_test::record_spans(file);
    const RecordSpan* r = find_record(spans, SCR_REC_SELECTIONS);
    ASSERT_NE(r, nullptr);
    // Drop the last body byte: the record's length shrinks by one.
    file.erase(file.begin() + static_cast<long>(r->offset + r->length - 1));
    file[r->offset + 2] = static_cast<uint8_t>((r->length - 1) >> 8);
    file[r->offset + 3] = static_cast<uint8_t>(r->length - 1);
    ScreenPtr screen;
    EXPECT_EQ(ost_test::screen_load(file, &screen), -1);
}

TEST(GroupRecords, AStoredZeroSelectsTheFirstItemOnlyOfAnExactlyOneGroup) {
    Bytes file = group_screen().bytes();
    const auto spans = ost_test::record_spans(file);
    const RecordSpan* r = find_record(spans, SCR_REC_SELECTIONS);
    ASSERT_NE(r, nullptr);
    file[r->offset + r->header + 1] = 0;   // "one": no item
    ScreenPtr screen;
    ASSERT_EQ(ost_test::screen_load(file, &screen), 0);
    EXPECT_EQ(selected_items(screen.get(), "one", 3), std::vector<int>{1});
    EXPECT_EQ(selected_items(screen.get(), "most", 3), std::vector<int>{});
    EXPECT_EQ(selected_items(screen.get(), "many", 11), (std::vector<int>{1, 8, 9}));
}

}  // namespace
