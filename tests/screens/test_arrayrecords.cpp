// The screen-file records of shifting and scrolling fields (type 13), of
// the fields' initial values (type 22), of synchronised groups (types 17, 18
// and 35) and of table views (type 19): a screen written, read back equal and
// written again byte for byte; the stored maximum of large and unlimited
// arrays; and damaged records, which are refused without reading or writing
// out of bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/kvfile.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/syncgroup.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "screens/fieldaccess.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scrread.h"
#include "screens/scrwrite.h"
#include "screens/tableview.h"
#include "sm_field.h"
#include "sm_wrap.h"
#include "support/objwriter.h"
#include "support/screenbuilder.h"

using ost_test::BeBytes;
using ost_test::ObjWriter;
using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;
using ost_test::StackedScreens;
using ost_test::sync_member_numbers;
using Bytes = std::vector<uint8_t>;

namespace {

// All test cases below go through these two. The tests expect 0 from loading when the bytes are
// accepted and -1 when they are refused; saving gives the whole file image as bytes, so two saves
// can be compared with ==.
const auto load = &ost_test::screen_load;
const auto written = &ost_test::screen_file_bytes;

// The body of the first record of a type, empty when there is none.
Bytes body_of(const Bytes& file, unsigned type) {
    // A span's length counts its header too, so the body runs from offset + header to offset +
    // length. A record with an empty body gives the same result as a missing one.
    for (const ost_test::RecordSpan& r : ost_test::record_spans(file)) {
        if (r.type == type) return Bytes(file.begin() + static_cast<long>(r.offset + r.header),
                                          file.begin() + static_cast<long>(r.offset + r.length));
    }
    return {};
}

// The file with a record put in before its end record.
Bytes with_record(const Bytes& file, unsigned type, unsigned count, const Bytes& body) {
    // The count is written as given, not worked out from the body, which lets the damaged cases
    // claim more entries than they hold.
    ObjWriter w;
    w.record(type, 0, count, body);
    // This relies on the end record being a bare short header with no body: the last kShortHeader
    // bytes are cut off, the new record goes in, and the same bytes are put back. A longer end
    // record would be split in two.
    Bytes out(file.begin(), file.end() - static_cast<long>(ObjWriter::kShortHeader));
    out.insert(out.end(), w.bytes().begin(), w.bytes().end());
    out.insert(out.end(), file.end() - static_cast<long>(ObjWriter::kShortHeader), file.end());
    return out;
}

std::string occurrence(ScreenRecord* screen, int field, int k) {
    char buffer[256] = "";
    return scr_o_getfield_on(buffer, screen, field, k) < 0 ? "<none>" : std::string(buffer);
}

// Null when the field has no shift extension; callers must test for it, since both outcomes occur
// in the record 13 cases.
ShiftRecord* shift_of(FieldRecord* field) {
    return reinterpret_cast<ShiftRecord*>(ext_find(field->header.ext, EXT_SHIFT));
}

// Fields: 1-5 "list" (maximum 100, step 4, circular), 6-8 "free" (unlimited),
// 9 "wide" (shifting, 12 characters in 5), 10 "plain".
ScreenBuilder arrays_screen() {
    // Numbers go to elements, not to fields, so each field is addressed by the number of its first
    // element: five elements make "free" start at 6 and its three make "wide" 9. The values at
    // occurrences 12 and 40 lie beyond the elements on the screen, so saving must reach the stored
    // part of the arrays as well.
    ScreenBuilder b("arrays", 24, 80);
    b.field("list", 2, 5, 6).array(5).scrolling(100, 4, true).value(1, "one").value(3, "three").value(12, "twelve")
        .field("free", 2, 20, 6).array(3).scrolling(0).value(40, "forty")
        .field("wide", 10, 5, 5).shift(12, 2).value(1, "abcdefghijkl")
        .field("plain", 12, 5, 4).value(1, "p");
    return b;
}

TEST(ArrayRecords, AScreenWithArraysRoundTrips) {
    // An entry takes eight bytes: the element number and the maximum as two bytes each with the
    // high byte first, then step, flags, shifting length and shifting increment. An unshifted
    // field has its own length, 6, in the seventh byte. "wide" shifts but does not scroll, and has
    // no entry in this record.
    const Bytes first = arrays_screen().bytes();
    // Record 13: one entry per scrolling field.
    EXPECT_EQ(body_of(first, SCR_REC_SCROLL),
              (Bytes{0, 1, 0, 100, 4, 0x20, 6, 0,     // list
                     0, 6, 0, 0, 2, 0, 6, 0}));        // free: unlimited, step elements - 1
    ScreenPtr screen;
    ASSERT_EQ(load(first, &screen), 0);
    ScreenRecord* s = screen.get();
    ScrollArray* list = scr_field_of(s, 1)->scroll;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->maximum, 100);
    EXPECT_EQ(list->step, 4);
    EXPECT_EQ(list->flags & SCRL_CIRCULAR, SCRL_CIRCULAR);
    ScrollArray* free = scr_field_of(s, 6)->scroll;
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->maximum, SCRL_UNLIMITED);
    // Shifting alone makes no array: "wide" holds its 12 characters in a single occurrence.
    EXPECT_EQ(scr_field_of(s, 9)->scroll, nullptr);
    EXPECT_EQ(scr_field_of(s, 10)->scroll, nullptr);
    EXPECT_EQ(occurrence(s, 1, 1), "one");
    EXPECT_EQ(occurrence(s, 1, 3), "three");
    // Occurrence 12 is off the screen, as "list" shows five at a time.
    EXPECT_EQ(occurrence(s, 1, 12), "twelve");
    EXPECT_EQ(occurrence(s, 6, 40), "forty");
    EXPECT_EQ(occurrence(s, 9, 1), "abcdefghijkl");
    EXPECT_EQ(occurrence(s, 10, 1), "p");
    // Comparing whole files also catches lost data that the checks above do not ask for.
    EXPECT_EQ(written(s), first);
}

TEST(ArrayRecords, Record22HoldsTheOccurrencesThatHaveText) {
    ScreenBuilder b("values", 24, 80);
    // The fields are numbered 1 (two elements), 3 and 4. Occurrence 4 of "list" has no element of
    // its own, yet its entry still bears field number 1, since entries name the first element and
    // count occurrences from there.
    b.field("list", 2, 5, 6).array(2).scrolling(10).value(2, "b").value(4, "d")
        .field("stamp", 5, 5, 8).attr(ATTR_SDATETIME, "n%0h").value(1, "12")
        .field("right", 6, 5, 4).protect(PROT_RTJUST).value(1, "r");
    const Bytes file = b.bytes();
    // Field number, occurrence and text of each entry; nothing for the empty
    // occurrences 1 and 3 and nothing for the field with a date-time edit.
    const Bytes want = BeBytes().u16(8).u16(1).u16(2).text0("b").u16(8).u16(1).u16(4).text0("d")
                           .u16(8).u16(4).u16(1).text0("r");
    // Each length counts its own two bytes: 2 for the length, 2 for the field number, 2 for the
    // occurrence and 2 for "b" with its zero byte make 8. The right-justified "r" is stored
    // without the blanks in front of it.
    EXPECT_EQ(body_of(file, SCR_REC_VALUES), want);
}

TEST(ArrayRecords, SavingScrollsEveryArrayBackToTheFirstOccurrence) {
    const Bytes first = arrays_screen().bytes();
    ScreenPtr screen;
    ASSERT_EQ(load(first, &screen), 0);
    StackedScreens stack;
    // The stack takes over the screen, and s is the handle for the rest of the test. The position
    // and putfield calls below name no screen, so the screen has to be pushed before them.
    ScreenRecord* s = stack.push(std::move(screen));
    ASSERT_EQ(scrl_position_set(1, 8, -1), 0);
    ASSERT_EQ(sm_putfield(1, "eight"), 0);   // the element now shows occurrence 8
    // Confirms that the array really is scrolled before the save; otherwise the check for 1
    // afterwards would prove nothing.
    ASSERT_EQ(s->elements[0]->field->scroll->first_shown, 8);
    // Saving changes the screen it is given: the array is back at its first occurrence afterwards,
    // so a caller that needs the old position has to restore it.
    const Bytes again = written(s);
    EXPECT_EQ(s->elements[0]->field->scroll->first_shown, 1);
    // Element text is padded with blanks to the field length, so it is compared by length, here 6.
    EXPECT_EQ(std::string(s->elements[0]->text, 6), "one   ");
    ScreenPtr back;
    ASSERT_EQ(load(again, &back), 0);
    // The text put through element 1 belongs to occurrence 8, and occurrence 1 keeps "one". Had
    // the save taken the element for occurrence 1 while it was scrolled, the two would be mixed
    // up.
    EXPECT_EQ(occurrence(back.get(), 1, 8), "eight");
    EXPECT_EQ(occurrence(back.get(), 1, 1), "one");
}

TEST(ArrayRecords, TheStoredMaximum) {
    struct Case {
        const char* what;
        int maximum;
        unsigned stored;
        int read_back;
    };
    // The limit lies below what two bytes could hold: 40000 would fit, but from 32767 upwards the
    // stored figure is 0, which reads back as unlimited. The exact maximum is then lost.
    const Case cases[] = {
        {"below the limit", 32766, 32766, 32766},
        {"32767 is stored as unlimited", 32767, 0, SCRL_UNLIMITED},
        {"larger still", 40000, 0, SCRL_UNLIMITED},
        {"unlimited", 0, 0, SCRL_UNLIMITED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("max", 24, 80);
        b.field("list", 2, 5, 6).array(2).scrolling(c.maximum);
        const Bytes file = b.bytes();
        const Bytes body = body_of(file, SCR_REC_SCROLL);
        // This has to stop the test on failure, because the next check indexes into the body.
        ASSERT_EQ(body.size(), 8u);
        // Joins bytes 2 and 3, high byte first: 32766 is stored as 127 and 254, and 127 * 256 +
        // 254 = 32766.
        EXPECT_EQ(static_cast<unsigned>(body[2] << 8 | body[3]), c.stored);
        ScreenPtr screen;
        ASSERT_EQ(load(file, &screen), 0);
        EXPECT_EQ(scr_field_of(screen.get(), 1)->scroll->maximum, c.read_back);
    }
}

TEST(ArrayRecords, EntriesOfRecord13) {
    // Fields 1 (two elements of 6) and 2 (one of 4, right-justified), no arrays yet.
    ScreenBuilder b("plain", 24, 80);
    b.field("list", 2, 5, 6).array(2).field("right", 5, 5, 4).protect(PROT_RTJUST);
    const Bytes plain = b.bytes();
    // The file must start without a record 13, so that the one inserted below is the sole source
    // of arrays and shifting.
    ASSERT_TRUE(body_of(plain, SCR_REC_SCROLL).empty());
    struct Case {
        const char* what;
        Bytes entry;
        bool array;
        int maximum;
        int shift_length, shift_offset;
    };
    // The seventh byte equals the field length, 6, in the first three cases, so no shifting
    // results. In the last, element 3 is "right" with length 4: a shifting length of 10 leaves 10
    // - 4 = 6 characters hidden on the left, hence offset 6.
    const Case cases[] = {
        {"maximum 0: unlimited", {0, 1, 0, 0, 1, 0, 6, 0}, true, SCRL_UNLIMITED, 0, 0},
        {"increment 0 on a plain field: no array", {0, 2, 0, 50, 0, 0, 6, 0}, false, 0, 0, 0},
        {"flag 0x04 is dropped", {0, 1, 0, 9, 1, 0x24, 6, 0}, true, 9, 0, 0},
        {"a right-justified field starts shifted fully right", {0, 3, 0, 0, 0, 0, 10, 1}, false, 0, 10, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenPtr screen;
        ASSERT_EQ(load(with_record(plain, SCR_REC_SCROLL, 1, c.entry), &screen), 0);
        // The low byte alone serves as the number, which holds as long as the cases use elements
        // below 256. Number 2 is the second element of "list", not a field of its own.
        const int number = c.entry[1];
        FieldRecord* field = scr_field_of(screen.get(), number);
        ASSERT_EQ(field->scroll != nullptr, c.array);
        if (c.array) {
            EXPECT_EQ(field->scroll->maximum, c.maximum);
            // Checked for each case with an array, including the one whose flag byte is 0x24. The
            // stored flags must not make a freshly read array claim a valid last used occurrence.
            EXPECT_EQ(field->scroll->flags & SCRL_LAST_USED_VALID, 0);
        }
        ShiftRecord* shift = shift_of(field);
        // An expected length of 0 in the table means no shift record at all, not a record of
        // length 0.
        ASSERT_EQ(shift != nullptr, c.shift_length != 0);
        if (shift != nullptr) {
            EXPECT_EQ(shift->length, c.shift_length);
            EXPECT_EQ(shift->offset, c.shift_offset);
            // For a shifting field this gives the full shifting length, 10, not the 4 columns on
            // the screen.
            EXPECT_EQ(fld_display_length(field), c.shift_length);
        }
    }
}

TEST(ArrayRecords, DamagedRecordsAreRefused) {
    ScreenBuilder b("plain", 24, 80);
    // These fields have elements 1 to 3, so number 4 is the first one out of range.
    b.field("list", 2, 5, 6).array(2).field("one", 5, 5, 4);
    const Bytes plain = b.bytes();
    struct Case {
        const char* what;
        unsigned type, count;
        Bytes body;
    };
    // A sound value entry for "ab" is 9 bytes: 6 of header and 3 of text with its zero byte. The
    // least length is 7, a header and the zero byte of an empty text. The other bodies break one
    // such bound each: 40 claimed where 9 are present, two entries counted where one is held, or a
    // header of 4 bytes instead of 6.
    const Case cases[] = {
        {"13: a field number beyond the elements", SCR_REC_SCROLL, 1, {0, 4, 0, 9, 1, 0, 6, 0}},
        {"13: field number 0", SCR_REC_SCROLL, 1, {0, 0, 0, 9, 1, 0, 6, 0}},
        {"13: more entries than the record holds", SCR_REC_SCROLL, 2, {0, 1, 0, 9, 1, 0, 6, 0}},
        {"13: a shifting length below the field length", SCR_REC_SCROLL, 1, {0, 1, 0, 9, 1, 0, 3, 0}},
        {"22: a field number beyond the elements", SCR_REC_VALUES, 1, BeBytes().u16(9).u16(4).u16(1).text0("ab")},
        {"22: an entry length below 7", SCR_REC_VALUES, 1, BeBytes().u16(6).u16(1).u16(1).text0("ab")},
        {"22: an entry running past the record", SCR_REC_VALUES, 1, BeBytes().u16(40).u16(1).u16(1).text0("ab")},
        {"22: more entries than the record holds", SCR_REC_VALUES, 2, BeBytes().u16(9).u16(1).u16(1).text0("ab")},
        {"22: a header cut short", SCR_REC_VALUES, 1, BeBytes().u16(9).u16(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenPtr screen;
        // EXPECT rather than ASSERT, so that one case that loads after all does not hide the
        // results of those after it.
        EXPECT_EQ(load(with_record(plain, c.type, c.count, c.body), &screen), -1);
    }
    // A sound entry for comparison: the text is put into its occurrence.
    ScreenPtr screen;
    // Without this check the refusals above might come from the way the record is inserted rather
    // than from the damage.
    ASSERT_EQ(load(with_record(plain, SCR_REC_VALUES, 1, BeBytes().u16(9).u16(3).u16(1).text0("ab")), &screen), 0);
    EXPECT_EQ(occurrence(screen.get(), 3, 1), "ab");
}

TEST(ArrayRecords, TheHiddenPartOfAShiftingField) {
    ScreenBuilder b("wide", 24, 80);
    // Four characters show out of ten, so six are hidden, just the length of "hidden".
    b.field("left", 2, 5, 4).shift(10, 1);
    Bytes file = b.bytes();
    // Occurrence 0 marks the entry as the hidden part of the value, not as an occurrence of the
    // array.
    file = with_record(file, SCR_REC_VALUES, 2,
                       BeBytes().u16(12).u16(1).u16(1).text0("shown").u16(12).u16(1).u16(0).text0("hidden"));
    ScreenPtr screen;
    ASSERT_EQ(load(file, &screen), 0);
    // The text goes after the first field-length characters of the value.
    EXPECT_EQ(std::string(screen->elements[0]->text, 10), "showhidden");
}

}  // namespace

namespace {

// The whole text of a word-wrapped field of a screen.
std::string wrapped_text(ScreenRecord* screen, int field) {
    // sm_ww_read takes a field number but no screen and works on the current one, so the screen is
    // made current until this function returns.
    ScrCurrentScope on(screen);
    char buffer[256] = "";
    sm_ww_read(field, buffer, sizeof buffer, 0);
    return buffer;
}

TEST(ArrayRecords, EntriesOfAWordWrappedField) {
    ScreenBuilder b("wrap", 24, 80);
    b.field("notes", 2, 5, 10).array(3).wordwrap(5);
    const Bytes plain = b.bytes();
    // Occurrences 1 and 3.
    const Bytes entries = BeBytes().u16(10).u16(1).u16(1).text0("abc").u16(10).u16(1).u16(3).text0("def").data();
    ScreenPtr screen;
    ASSERT_EQ(load(with_record(plain, SCR_REC_VALUES, 2, entries), &screen), 0);
    EXPECT_EQ(wrapped_text(screen.get(), 1), "abc" + std::string(7, ' ') + std::string(10, ' ') + "def");
    EXPECT_EQ(occurrence(screen.get(), 1, 1), "abc");
    EXPECT_EQ(occurrence(screen.get(), 1, 2), "");
    EXPECT_EQ(occurrence(screen.get(), 1, 3), "def");
}

TEST(ArrayRecords, AWordWrappedTextRoundTrips) {
    ScreenBuilder b("wrap", 24, 80);
    b.field("notes", 2, 5, 10).array(3).wordwrap(6);
    ScreenPtr made = b.build();
    {
        ScrCurrentScope on(made.get());
        // The result counts the characters taken, the line break included: 11 + 1 + 16 = 28.
        ASSERT_EQ(sm_ww_write(1, "hello world\nshort words here", 0), 28);
    }
    // Lines hold 10 characters. "hello world" and "short words" are 11 long and break at the
    // blank, which is dropped; "words here" is exactly 10 and stays whole. The fourth line lies
    // beyond the three elements, so the round trip covers a line that is off the screen.
    const std::vector<std::string> lines = {"hello", "world", "short", "words here"};
    for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(occurrence(made.get(), 1, static_cast<int>(k) + 1), lines[k]);
    const Bytes first = written(made.get());
    ScreenPtr screen;
    ASSERT_EQ(load(first, &screen), 0);
    for (size_t k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(occurrence(screen.get(), 1, static_cast<int>(k) + 1), lines[k]);
    }
    EXPECT_EQ(occurrence(screen.get(), 1, 5), "");
    EXPECT_EQ(written(screen.get()), first);
}

}  // namespace

namespace {

TEST(ArrayRecords, AWordWrappedFieldWithoutRecord13GetsItsArrayWhenRead) {
    ScreenBuilder b("wrap", 24, 80);
    // Sets just the wrap bit and defines no array, unlike the tests that call wordwrap; the next
    // check confirms that the file then has no record 13.
    b.field("notes", 2, 5, 10).array(3).input(INPUT_WRAP);
    const Bytes bytes = b.bytes();
    ASSERT_TRUE(body_of(bytes, SCR_REC_SCROLL).empty());
    ScreenPtr screen;
    ASSERT_EQ(load(bytes, &screen), 0);
    ScrollArray* array = scr_field_of(screen.get(), 1)->scroll;
    ASSERT_NE(array, nullptr);
    // The array made while reading takes its maximum from the three elements and has step 0.
    EXPECT_EQ(array->maximum, 3);
    EXPECT_EQ(array->step, 0);
    ScrCurrentScope on(screen.get());
    EXPECT_EQ(sm_ww_write(1, "some words", 0), 10);
    EXPECT_EQ(wrapped_text(screen.get(), 1), "some words");
    // The wrap bit must be on the later elements too, not just on the first; the indexes here
    // start at 0, so these are elements 2 and 3.
    for (int k = 1; k < 3; ++k) EXPECT_EQ(screen->elements[k]->input & INPUT_WRAP, INPUT_WRAP);
}

}  // namespace

namespace {

// The names and members of a screen's synchronised groups in list order.
std::vector<std::pair<std::string, std::vector<int>>> sync_groups(ScreenRecord* screen) {
    // The order is kept because the tests compare it: a group read later stands nearer the front
    // of the list.
    std::vector<std::pair<std::string, std::vector<int>>> groups;
    for (SyncGroup* g = sync_group_first(screen); g != nullptr; g = g->next) {
        char name[256] = "<none>";
        edit_text(g->header.ext, EDIT_CODE_NAME, name, sizeof name);
        groups.emplace_back(name, sync_member_numbers(g));
    }
    return groups;
}

std::vector<std::pair<std::string, std::vector<int>>> table_views(ScreenRecord* screen) {
    std::vector<std::pair<std::string, std::vector<int>>> views;
    for (ScreenTableView* v = tv_first(screen); v != nullptr; v = v->next) {
        char name[256] = "<none>";
        edit_text(v->header.ext, EDIT_CODE_NAME, name, sizeof name);
        std::vector<int> members;
        // The view holds just its first member; the link to the next is in an extension of each
        // member field. The chain ends at a null link or at a field without that extension.
        for (FieldRecord* m = v->first_member; m != nullptr;) {
            members.push_back(m->elements[0].field_number);
            auto* link = reinterpret_cast<TableViewMember*>(ext_find(m->header.ext, EXT_TABLE_VIEW));
            m = link != nullptr ? link->next_member : nullptr;
        }
        views.emplace_back(name, members);
    }
    return views;
}

using Named = std::vector<std::pair<std::string, std::vector<int>>>;

// Fields: 1-3 "a" (maximum 20, step 2), 4-6 "b", 7-9 "c", 10-12 "d", 13 "e";
// the groups "cols" (a, b; with a comment) and, when asked, a group without
// attribute list (c, d); the views "orders" (b, a; with a comment) and "items" (e).
ScreenBuilder grouped_screen(bool unnamed_group) {
    // The members are given by the number of their first element. "orders" lists 4 before 1,
    // against the order on the screen, so a reader or writer that sorted the members would be
    // noticed.
    ScreenBuilder b("grouped", 24, 80);
    b.field("a", 2, 5, 6).array(3).scrolling(20, 2).field("b", 2, 15, 6).array(3)
        .field("c", 2, 25, 6).array(3).field("d", 2, 35, 6).array(3).field("e", 10, 5, 6)
        .sync_group("cols", {1, 4}).attr(ED_COMMENT, "x")
        .table_view("orders", {4, 1}).attr(ED_COMMENT, "y")
        .table_view("items", {13});
    if (unnamed_group) b.sync_group("", {7, 10});
    return b;
}

TEST(SyncRecords, GroupsAndTableViewsRoundTrip) {
    // Without a group that lacks an attribute list the file comes back whole.
    const Bytes first = grouped_screen(false).bytes();
    // The attribute list takes 7 + 4 + 1 = 12 bytes: each attribute's size byte counts itself, the
    // code and the text with its zero, and a zero byte ends the list. With three two-byte figures
    // and two members the entry is 6 + 4 + 12 = 22.
    const Bytes cols = BeBytes().u16(6 + 2 * 2 + 12).u16(2).u16(1).u16(4).u16(12)
                           .u8(7).u8(ED_NAMED).text0("cols").u8(4).u8(ED_COMMENT).text0("x").u8(0);
    EXPECT_EQ(body_of(first, SCR_REC_SYNC), cols);
    ScreenPtr screen;
    ASSERT_EQ(load(first, &screen), 0);
    EXPECT_EQ(sync_groups(screen.get()), (Named{{"cols", {1, 4}}}));
    EXPECT_EQ(table_views(screen.get()), (Named{{"orders", {4, 1}}, {"items", {13}}}));
    SyncGroup* group = sync_group_find("cols", screen.get());
    // The group's figures are those of "a": three elements, maximum 20, step 2. No scrolling was
    // set for "b".
    EXPECT_EQ(group->rows, 3);
    EXPECT_EQ(group->maximum, 20);
    EXPECT_EQ(group->step, 2);
    EXPECT_NE(edit_find(group->header.ext, ED_COMMENT), nullptr);
    EXPECT_NE(edit_find(tv_find("orders", screen.get())->header.ext, ED_COMMENT), nullptr);
    EXPECT_EQ(written(screen.get()), first);

    // A group without attribute list is written with none and read back named
    // "sync_f1"; from then on the file stays the same. The groups keep their
    // order.
    const Bytes with_unnamed = grouped_screen(true).bytes();
    // The unnamed group follows "cols" in the file, with length 6 + 4 = 10 and a list size of 0.
    const Bytes entries = BeBytes().bytes(cols).u16(6 + 2 * 2).u16(2).u16(7).u16(10).u16(0);
    EXPECT_EQ(body_of(with_unnamed, SCR_REC_SYNC), entries);
    // Loading puts another screen into the same pointer, so the group pointer found above must not
    // be used from here on.
    ASSERT_EQ(load(with_unnamed, &screen), 0);
    // The second entry comes first in the list, as reading puts each new group in front. Its
    // number is 1 although it is the second entry: named groups are not counted.
    EXPECT_EQ(sync_groups(screen.get()), (Named{{"sync_f1", {7, 10}}, {"cols", {1, 4}}}));
    const Bytes second = written(screen.get());
    ASSERT_EQ(load(second, &screen), 0);
    EXPECT_EQ(sync_groups(screen.get()), (Named{{"sync_f1", {7, 10}}, {"cols", {1, 4}}}));
    // The comparison is with the second file, not the first, because the name given on reading is
    // now written as well. For the order to stay the same, the writer has to store the groups from
    // the end of the list forwards.
    EXPECT_EQ(written(screen.get()), second);
}

// A table-view entry stores as its length the member numbers' bytes, the
// attribute list's size with its zero byte, and 5, one more than the bytes
// that follow it; readers skip the figure, but the files other writers make
// carry it, and so do ours.
TEST(SyncRecords, ATableViewEntryCarriesTheWritersLengthFigure) {
    const Bytes file = ScreenBuilder("tv", 24, 80).field("a", 1, 1, 3).field("b", 2, 1, 3)
                           .table_view("v", {2, 1}).bytes();
    // 4 bytes for the name attribute and the closing zero make 5, so the length figure is 4 + 5 +
    // 5 = 14. Unlike record 35, the entry has no size field for the list, which follows the member
    // numbers directly.
    const Bytes list = BeBytes().u8(4).u8(ED_NAMED).text0("v").u8(0);
    EXPECT_EQ(body_of(file, SCR_REC_TABLE_VIEWS),
              Bytes(BeBytes().u16(2 * 2 + 5 + 5).u16(2).u16(2).u16(1).bytes(list)));
    ScreenPtr screen;
    ASSERT_EQ(load(file, &screen), 0);
    EXPECT_EQ(table_views(screen.get()), (Named{{"v", {2, 1}}}));
    EXPECT_EQ(written(screen.get()), file);
}

// Fields: 1-2 "p", 3-4 "q", 5-6 "r", 7-8 "s", 9-10 "t" (two elements each)
// and 11 "u" (one), none scrolling.
Bytes pairs_screen() {
    ScreenBuilder b("pairs", 24, 80);
    // Each pass uses two numbers, so the fields start at 1, 3, 5, 7 and 9. The columns are 8 apart
    // for a length of 6, which keeps the fields from touching.
    for (int i = 0; i < 5; ++i) b.field(std::string(1, static_cast<char>('p' + i)), 2, 5 + 8 * i, 6).array(2);
    b.field("u", 10, 5, 6);
    return b.bytes();
}

TEST(SyncRecords, OlderRecordsListFieldNumbers) {
    const Bytes plain = pairs_screen();
    // A group in these records is closed by its first number coming again: 5, 7, 9, 5 means
    // members 5, 7 and 9. The next group starts right after it. Members come out by field number,
    // so 9, 5, 9 gives 5 and 9. Number 11 has one element where 5 has two, and is dropped without
    // the record being refused. A leading 0 is a complete, empty group and needs no closing
    // number.
    const struct {
        const char* what;
        unsigned type, count;
        Bytes body;
        int result;
        Named groups;
    } cases[] = {
        {"5, 7, 9, 5: one group of three", 17, 1, BeBytes().u16(5).u16(7).u16(9).u16(5), 0, {{"sync1", {5, 7, 9}}}},
        {"another element count is left out", 17, 1, BeBytes().u16(5).u16(11).u16(7).u16(5), 0, {{"sync1", {5, 7}}}},
        {"record 18 alike, two groups", 18, 2, BeBytes().u16(1).u16(3).u16(1).u16(9).u16(5).u16(9), 0,
         {{"sync2", {5, 9}}, {"sync1", {1, 3}}}},
        {"a first number 0: an empty group", 17, 1, BeBytes().u16(0), 0, {{"sync1", {}}}},
        {"a list not closed within the record", 17, 1, BeBytes().u16(5).u16(7), -1, {}},
        {"a field number beyond the elements", 17, 1, BeBytes().u16(5).u16(99).u16(5), -1, {}},
        {"more groups counted than held", 17, 2, BeBytes().u16(5).u16(7).u16(5), -1, {}},
        {"a half number", 17, 1, BeBytes().u16(5).u8(0), -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenPtr screen;
        ASSERT_EQ(load(with_record(plain, c.type, c.count, c.body), &screen), c.result);
        // A refused file leaves no groups to compare, so the list in such a case is just a
        // placeholder.
        if (c.result != 0) continue;
        EXPECT_EQ(sync_groups(screen.get()), c.groups);
    }
}

TEST(SyncRecords, Record35Entries) {
    const Bytes plain = pairs_screen();
    // 5 bytes for the name attribute and a closing zero make the list 6 bytes long, the figure
    // used for its size in the first case.
    const Bytes named = BeBytes().u8(5).u8(ED_NAMED).text0("gg").u8(0);
    // With one member and no list an entry needs 8 bytes. A length of 11 is accepted and the next
    // entry is looked for 11 bytes on, past the filler; 6 is refused as too short. A list size of
    // -1 counts as no list, like 0. The unfinished list has a sound size of 3, but its text lacks
    // the closing zero byte.
    const struct {
        const char* what;
        unsigned count;
        Bytes body;
        int result;
        Named groups;
    } cases[] = {
        {"an attribute list names the group", 1, BeBytes().u16(6 + 4 + 6).u16(2).u16(1).u16(3).u16(6).bytes(named),
         0, {{"gg", {1, 3}}}},
        {"without attribute list: sync_f and a number", 2,
         BeBytes().u16(8).u16(1).u16(5).u16(0).u16(8).u16(1).u16(7).s16(-1), 0, {{"sync_f2", {7}}, {"sync_f1", {5}}}},
        {"bytes past the list are skipped", 2,
         BeBytes().u16(8 + 3).u16(1).u16(5).u16(0).fill(3, 0xEE).u16(8).u16(1).u16(9).u16(0), 0,
         {{"sync_f2", {9}}, {"sync_f1", {5}}}},
        {"an entry length past the record", 1, BeBytes().u16(40).u16(1).u16(5).u16(0), -1, {}},
        {"an entry length short of its contents", 1, BeBytes().u16(6).u16(1).u16(5).u16(0), -1, {}},
        {"a member count past the record", 1, BeBytes().u16(8).u16(9).u16(5).u16(0), -1, {}},
        {"an attribute list not ended within it", 1,
         BeBytes().u16(6 + 2 + 3).u16(1).u16(5).u16(3).u8(3).u8(ED_NAMED).u8('x'), -1, {}},
        {"a member beyond the elements", 1, BeBytes().u16(8).u16(1).u16(40).u16(0), -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenPtr screen;
        ASSERT_EQ(load(with_record(plain, SCR_REC_SYNC, c.count, c.body), &screen), c.result);
        if (c.result != 0) continue;
        EXPECT_EQ(sync_groups(screen.get()), c.groups);
    }
}

}  // namespace
