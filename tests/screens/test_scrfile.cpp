// Screen files: writing a screen, reading it back, the stored bytes, splitting
// of long field records, old versions, and saving to disk files and library
// members.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/lib8.h"
#include "foundation/library.h"
#include "foundation/libscreen.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scropen.h"
#include "screens/scrread.h"
#include "screens/scrwrite.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_lib.h"
#include "sm_prop.h"
#include "sm_rw.h"
#include "sm_screen.h"
#include "support/objwriter.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

using ost_test::BeBytes;
using ost_test::ObjWriter;
using ost_test::RecordSpan;
using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;
using ost_test::TempDir;
using Bytes = std::vector<uint8_t>;

namespace {

// Returns 0 when the bytes make a screen and hands it over through the ScreenPtr; the report test
// below expects -1 for a file that is refused.
const auto load_screen = &ost_test::screen_load;
const auto written = &ost_test::screen_file_bytes;

// The types come in file order and include the closing record 255, so an expected list has to end
// with it.
std::vector<unsigned> types_of(const Bytes& bytes) {
    std::vector<unsigned> types;
    for (const RecordSpan& r : ost_test::record_spans(bytes)) types.push_back(r.type);
    return types;
}

// A span's length counts its header as well, so the body runs from offset + header up to offset +
// length, not for length bytes after the header.
Bytes body_of(const Bytes& bytes, const RecordSpan& r) {
    return Bytes(bytes.begin() + static_cast<long>(r.offset + r.header), bytes.begin() + static_cast<long>(r.offset + r.length));
}

// An object without an attribute list gives an empty vector. A list that exists is copied with its
// terminating zero, so a list holding one name compares equal to the name item followed by {0}.
// "No list" and "list present" therefore stay distinguishable in the comparisons below.
Bytes list_bytes(ExtRecord* chain) {
    const uint8_t* items = edit_list_of(chain);
    if (items == nullptr) return {};
    return Bytes(items, items + edit_list_length(items));
}

// A screen with something of every kind this module stores.
ScreenBuilder rich_screen() {
    // Each modifier acts on the object added just before it, so the order of the chain matters.
    // Field numbers count array elements: customer is 1, qty 2 to 5, codes 6 to 10, notes 11, ok
    // 12, pick 13 and the unnamed field 14. Tests below rely on qty being 2 and codes being 6, so
    // inserting a field in front of them, or resizing qty's array, changes what they expect.
    ScreenBuilder b("orders", 20, 70);
    b.border(0x0107).background(0x0234).flags(SCR_DIALOG | SCR_READ_ONLY).layout_mode(3)
        .attr(36, "Orders")
        .field("customer", 1, 12, 20).edit(EDIT_N_ALPHA | EDIT_REQD).input(INPUT_UPPER)
        .protect(PROT_RTJUST | PROT_USRFLAG).options(0x5).attribute(0x0117).attr(7, "chk_customer")
        .field("qty", 3, 12, 5).array(4).edit(EDIT_N_DIGIT)
        .field("codes", 8, 2, 3).array(5, 0, 4)
        .field("notes", 14, 2, 30).shift(80, 5, 1)
        .field("ok", 16, 2, 6).widget(WT_PUSH_BUTTON).hidden(2)
        .field("pick", 17, 2, 10).widget(WT_LIST_BOX).listbox_mode(5)
        .field("", 18, 2, 4)
        .label(1, 1, "Customer:", 0x0107).attr(EDIT_CODE_NAME, "cust_label")
        .label(3, 1, "Quantity:")
        .box(0, 0, 19, 69, 0x0006).attr(88, "double")
        .box(12, 0, 12, 69)
        .table_view("orders_tv", {1, 2}).attr(50, "x");
    return b;
}

// Compares one widget with its counterpart, from the attributes of the whole widget down to its
// elements. The ASSERT lines leave just this function; the caller goes on with its next field.
void expect_same_widget(const FieldRecord* want, const FieldRecord* got) {
    EXPECT_EQ(got->length, want->length);
    EXPECT_EQ(got->element_count, want->element_count);
    EXPECT_EQ(got->widget_type, want->widget_type);
    // The comparison is limited to these widget flags, so a difference in another bit does not
    // fail the test. A new flag that has to survive saving must be added here to be checked.
    const uint16_t kept = WIDGET_HIDDEN_MASK | WIDGET_SHIFTING | WIDGET_LISTBOX_MODE | WIDGET_IN_TABLE_VIEW;
    EXPECT_EQ(got->widget_flags & kept, want->widget_flags & kept);
    EXPECT_EQ(list_bytes(got->header.ext), list_bytes(want->header.ext));
    const auto* ws = reinterpret_cast<const ShiftRecord*>(ext_find(want->header.ext, EXT_SHIFT));
    const auto* gs = reinterpret_cast<const ShiftRecord*>(ext_find(got->header.ext, EXT_SHIFT));
    // Both screens must agree on whether there is shifting data. Stopping here on a mismatch is
    // what allows gs to be dereferenced when ws is not null.
    ASSERT_EQ(gs == nullptr, ws == nullptr);
    if (ws != nullptr) {
        EXPECT_EQ(gs->length, ws->length);
        EXPECT_EQ(gs->increment, ws->increment);
        EXPECT_EQ(gs->options, ws->options);
    }
    const auto* wm = reinterpret_cast<const ListBoxModeExt*>(ext_find(want->header.ext, EXT_LISTBOX_MODE));
    const auto* gm = reinterpret_cast<const ListBoxModeExt*>(ext_find(got->header.ext, EXT_LISTBOX_MODE));
    // The same agreement for the list-box mode: an extension present on one side alone is a
    // failure, and gm is read below only when wm exists.
    ASSERT_EQ(gm == nullptr, wm == nullptr);
    if (wm != nullptr) {
        EXPECT_EQ(gm->value, wm->value);
    }
    for (int i = 0; i < want->element_count; ++i) {
        SCOPED_TRACE(i);
        const ElementRecord& w = want->elements[i];
        const ElementRecord& g = got->elements[i];
        EXPECT_EQ(g.line, w.line);
        EXPECT_EQ(g.column, w.column);
        EXPECT_EQ(g.attribute, w.attribute);
        EXPECT_EQ(g.display_attribute, w.display_attribute);
        EXPECT_EQ(g.edit, w.edit);
        EXPECT_EQ(g.input, w.input);
        EXPECT_EQ(g.protect, w.protect);
        // The element state also has bits outside STATE_FILE_MASK; they are masked off on both
        // sides because they are not part of the stored contents.
        EXPECT_EQ(g.state & STATE_FILE_MASK, w.state & STATE_FILE_MASK);
        EXPECT_EQ(g.field_number, w.field_number);
        // The text is taken by length, not up to a zero byte. For a shifting field that length is
        // the whole value and not the part in view: 80 characters for "notes", which shows 30.
        EXPECT_EQ(std::string(g.text, static_cast<size_t>(fld_display_length(got))),
                  std::string(w.text, static_cast<size_t>(fld_display_length(want))));
    }
}

// The screens hold the same stored contents.
void expect_same_screen(ScreenRecord* want, ScreenRecord* got) {
    EXPECT_EQ(got->lines, want->lines);
    EXPECT_EQ(got->columns, want->columns);
    EXPECT_EQ(got->border_style, want->border_style);
    EXPECT_EQ(got->border_flags, want->border_flags);
    EXPECT_EQ(got->background, want->background);
    // Reading sets flags of its own, such as SCR_FROM_FILE, so a built screen and a read one can
    // agree on the persistent flags alone.
    EXPECT_EQ(got->flags & SCR_PERSISTENT_MASK, want->flags & SCR_PERSISTENT_MASK);
    EXPECT_EQ(got->layout_mode, want->layout_mode);
    EXPECT_EQ(list_bytes(got->header.ext), list_bytes(want->header.ext));
    // The loop below looks up elements of both screens by the same numbers, so it must not start
    // when the totals differ.
    ASSERT_EQ(got->element_count, want->element_count);
    for (int n = 1; n <= want->element_count; ++n) {
        SCOPED_TRACE(n);
        ASSERT_NE(scr_element_of(got, n), nullptr);
        // The pointer difference is the element's index within its field. Comparing it shows that
        // number n falls on the same element of an array in both screens: in the rich screen,
        // number 4 is the third element of qty, index 2.
        EXPECT_EQ(scr_element_of(got, n) - scr_field_of(got, n)->elements,
                  scr_element_of(want, n) - scr_field_of(want, n)->elements);
        // The widget is compared once, when the loop reaches its first element. For qty, with
        // numbers 2 to 5, that happens at n = 2; the other three numbers check just their
        // position.
        if (scr_field_of(want, n)->elements == scr_element_of(want, n)) {
            expect_same_widget(scr_field_of(want, n), scr_field_of(got, n));
        }
    }
    const TextArea* wt = want->texts;
    const TextArea* gt = got->texts;
    // Both lists are walked in step and the loop stops at the end of the shorter one. The two null
    // checks after it then fail if either list has entries left, so a missing or extra text is
    // reported without comparing counts. Boxes and table views follow the same pattern.
    for (; wt != nullptr && gt != nullptr; wt = wt->next, gt = gt->next) {
        EXPECT_EQ(gt->type, wt->type);
        EXPECT_EQ(gt->line, wt->line);
        EXPECT_EQ(gt->column, wt->column);
        EXPECT_EQ(gt->length, wt->length);
        EXPECT_STREQ(gt->text, wt->text);
        EXPECT_EQ(gt->attribute, wt->attribute);
        EXPECT_EQ(list_bytes(gt->header.ext), list_bytes(wt->header.ext));
    }
    EXPECT_EQ(wt, nullptr);
    EXPECT_EQ(gt, nullptr);
    const BoxObject* wb = want->boxes;
    const BoxObject* gb = got->boxes;
    for (; wb != nullptr && gb != nullptr; wb = wb->next, gb = gb->next) {
        EXPECT_EQ(gb->flags, wb->flags);
        EXPECT_EQ(gb->top, wb->top);
        EXPECT_EQ(gb->left, wb->left);
        EXPECT_EQ(gb->bottom, wb->bottom);
        EXPECT_EQ(gb->right, wb->right);
        EXPECT_EQ(gb->attribute, wb->attribute);
        EXPECT_EQ(list_bytes(gb->header.ext), list_bytes(wb->header.ext));
    }
    EXPECT_EQ(wb, nullptr);
    EXPECT_EQ(gb, nullptr);
    const ScreenTableView* wv = tv_first(want);
    const ScreenTableView* gv = tv_first(got);
    for (; wv != nullptr && gv != nullptr; wv = wv->next, gv = gv->next) {
        EXPECT_EQ(list_bytes(gv->header.ext), list_bytes(wv->header.ext));
        const FieldRecord* wm = wv->first_member;
        const FieldRecord* gm = gv->first_member;
        // Table view members are linked through the EXT_TABLE_VIEW extension of their own field
        // records, not through the view. The step to the next member therefore looks up that
        // extension on the current field. Members are identified by the number of their first
        // element, and their order counts.
        for (; wm != nullptr && gm != nullptr;) {
            EXPECT_EQ(gm->elements[0].field_number, wm->elements[0].field_number);
            wm = reinterpret_cast<TableViewMember*>(ext_find(wm->header.ext, EXT_TABLE_VIEW))->next_member;
            gm = reinterpret_cast<TableViewMember*>(ext_find(gm->header.ext, EXT_TABLE_VIEW))->next_member;
        }
        EXPECT_EQ(wm, nullptr);
        EXPECT_EQ(gm, nullptr);
    }
    EXPECT_EQ(wv, nullptr);
    EXPECT_EQ(gv, nullptr);
}

}  // namespace

// Goes from builder to bytes, from bytes to a screen, and back to bytes. Comparing the screens
// catches a value that was read wrongly; comparing the bytes also catches stored data or record
// order that expect_same_screen does not look at.
TEST(ScreenFile, AScreenReadsBackEqualAndWritesAgainByteForByte) {
    const ScreenBuilder builder = rich_screen();
    ScreenPtr built = builder.build();
    const Bytes first = builder.bytes();
    ScreenPtr read;
    ASSERT_EQ(load_screen(first, &read), 0);
    expect_same_screen(built.get(), read.get());
    EXPECT_EQ(written(read.get()), first);

    // What reading adds: the mark of a screen read from a file, fields to
    // repaint, and the name index.
    EXPECT_EQ(read->flags & (SCR_FROM_FILE | SCR_REPAINT_ELEMENTS), SCR_FROM_FILE | SCR_REPAINT_ELEMENTS);
    // Lookup by name gives the number of the field's first element. The four elements of qty take
    // numbers 2 to 5, which puts codes at 6.
    EXPECT_EQ(scr_fldno_by_name("qty", read.get()), 2);
    EXPECT_EQ(scr_fldno_by_name("codes", read.get()), 6);
    EXPECT_GT(read->named_field_count, 0);
    // A shifting field's elements hold the whole value.
    EXPECT_EQ(fld_display_length(scr_field_of(read.get(), scr_fldno_by_name("notes", read.get()))), 80);
}

// Fixes the first 12 bytes and the sequence of records. Bytes 6 and 7 are 0x0752, high byte first,
// which is 1874, the number later tests pass as the version.
TEST(ScreenFile, TheFileHeaderAndRecordOrder) {
    const Bytes bytes = rich_screen().bytes();
    const Bytes header(bytes.begin(), bytes.begin() + 12);
    EXPECT_EQ(header, (Bytes{'K', 'V', 0x00, 0x0C, 0x00, 0x00, 0x07, 0x52, 0x00, 0x00, 0x01, 0x00}));
    // There is no record 14 here because the few fields fit in record 11. The closing 255 is part
    // of the list.
    EXPECT_EQ(types_of(bytes), (std::vector<unsigned>{1, 10, 11, 19, 20, 27, 25, 30, 255}));
    // Records without entries are not stored at all.
    EXPECT_EQ(types_of(ScreenBuilder().field("a", 1, 1, 1).bytes()), (std::vector<unsigned>{1, 10, 11, 255}));
    // Without fields the element counts, record 10, disappear as well, and just the screen record
    // and the closing record remain.
    EXPECT_EQ(types_of(ScreenBuilder().bytes()), (std::vector<unsigned>{1, 255}));
}

// Compares the stored bodies with literal bytes, so that an equal mistake in writer and reader,
// which a round trip would not notice, still fails. Several bits are set on purpose that must not
// reach the file: SCR_OPENING and SCR_BASE_FORM on the screen, EDIT_VALIDED and EDIT_MDT in the
// edit byte, PROT_SELECTED and PROT_OPROTECT in the protection byte.
TEST(ScreenFile, TheStoredBytesOfAScreenAndAField) {
    const Bytes bytes = ScreenBuilder("s", 12, 40)
                            .border(0x8107).background(0x0102).flags(SCR_DIALOG | SCR_OPENING | SCR_BASE_FORM).layout_mode(1)
                            .field("a", 2, 3, 4)
                            .edit(EDIT_N_DIGIT | EDIT_VALIDED | EDIT_MDT)
                            .input(INPUT_UPPER)
                            .protect(PROT_EPROTECT | PROT_SELECTED | PROT_OPROTECT)
                            .options(0x5).widget(WT_PUSH_BUTTON).hidden(1).attribute(0x0107)
                            .bytes();
    const std::vector<RecordSpan> spans = ost_test::record_spans(bytes);
    // Four records: the screen, the element counts, the fields and the closing one. The spans are
    // indexed below, so a different number has to stop the test.
    ASSERT_EQ(spans.size(), 4u);
    // Screen record: only the persistent flags are stored.
    EXPECT_EQ(body_of(bytes, spans[0]), (Bytes{12, 40, 0x81, 0x07, 0x80, 0x01, 0x02, 0, 0, 0, 0x00, 0x02, 0x00, 0x00, 1,
                                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Element counts: one element, one field with a list of 5 bytes (+10).
    EXPECT_EQ(spans[1].count, 5u);
    // The last word is the size of the attribute lists as stored: the name item takes 4 bytes and
    // the terminator 1, and the 10-byte field item brings it to 15.
    EXPECT_EQ(body_of(bytes, spans[1]), (Bytes{0, 1, 0, 1, 0, 0, 0, 1, 0, 15}));
    // The field: head, field number, field item, name item, terminator.
    EXPECT_EQ(spans[2].count, 1u);
    // The first word, 30, is the length of the entry and includes the word itself: 13 bytes of
    // head, 2 for the field number, 10 for the field item, 4 for the name item and 1 for the
    // terminator. The options value 0x5 appears as the third byte of the field item, and the
    // widget type as its ninth.
    EXPECT_EQ(body_of(bytes, spans[2]), (Bytes{0, 30, 1, 0, 0, 2, 3, 0x01, 0x07, 4, 0x01, 0x82, 0x01, 0, 1,
                                               10, 5, 0x05, 0, 0, 0, 0x80, 0, 4, 0,
                                               4, 1, 'a', 0, 0}));
}

// A record may not exceed 65535 bytes. An unnamed single field takes 26 bytes (13 of head, 2 of
// number, a 10-byte item and the terminator), so 2520 of them make 65520 bytes and one more would
// make 65546. The fields that no longer fit go into record 14.
TEST(ScreenFile, ManyFieldsSplitIntoRecordsElevenAndFourteen) {
    ScreenBuilder builder("many", 60, 80);
    // Eighty one-character fields to a line fill 50 of the 60 lines, so the position of a field
    // follows from its number and can be checked after reading.
    for (int i = 0; i < 4000; ++i) builder.field("", i / 80, i % 80, 1);
    const Bytes bytes = builder.bytes();
    const std::vector<RecordSpan> spans = ost_test::record_spans(bytes);
    unsigned in_11 = 0;
    unsigned in_14 = 0;
    unsigned first_word = 0;
    for (const RecordSpan& r : spans) {
        EXPECT_LE(r.length, 65535u);
        // The first word of the counts record, high byte first. The check below shows that it
        // counts the entries of record 11 alone and not all 4000 fields.
        if (r.type == 10) first_word = body_of(bytes, r)[0] << 8 | body_of(bytes, r)[1];
        // The entries are summed over the records of a type, so the test does not depend on how
        // many records of type 14 the writer needs.
        if (r.type == 11) in_11 += r.count;
        if (r.type == 14) in_14 += r.count;
    }
    EXPECT_GT(in_11, 0u);
    EXPECT_GT(in_14, 0u);
    EXPECT_EQ(in_11 + in_14, 4000u);
    EXPECT_EQ(first_word, in_11);

    ScreenPtr read;
    ASSERT_EQ(load_screen(bytes, &read), 0);
    ASSERT_EQ(read->element_count, 4000);
    for (int n : {1, 2520, 2521, 4000}) {
        const ElementRecord* e = scr_element_of(read.get(), n);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->field_number, n);
        EXPECT_EQ(e->line, (n - 1) / 80);
        EXPECT_EQ(e->column, (n - 1) % 80);
    }
    EXPECT_EQ(written(read.get()), bytes);
}

// ---- Versions --------------------------------------------------------------------

namespace {

// Builds the full 26-byte body and cuts it to size, which must not be above 26. A size of 25 takes
// off just the last filler byte; flags and layout mode are still among the bytes. A test that
// passes 25 therefore checks that the reader goes by the length of the record and not by what the
// bytes contain.
BeBytes screen_body(unsigned lines, unsigned columns, size_t size = SCR_SCREEN_BODY, uint32_t flags = 0,
                    unsigned style = 0x0007, unsigned layout = 0) {
    BeBytes b;
    b.u8(lines).u8(columns).u16(style).u8(0).u16(0).zeros(3).u32(flags).u8(layout).zeros(11);
    return BeBytes().bytes(Bytes(b.data().begin(), b.data().begin() + static_cast<long>(size)));
}

// The first two words carry the number of entries; the other three stay zero even when the entries
// have attribute lists. The files built with it still have to load, so reading must not depend on
// those totals.
BeBytes counts_body(unsigned count) { return BeBytes().u16(count).u16(count).u16(0).u16(0).u16(0); }

// One field entry with the given attribute bytes.
BeBytes field_entry(const std::vector<unsigned>& numbers, unsigned line, unsigned column, unsigned length,
                    unsigned edit, unsigned input, unsigned protect, const Bytes& attrs) {
    BeBytes e;
    // The length includes its own two bytes. The fixed part is 13 bytes, so one number and a lone
    // terminator give 13 + 2 + 1 = 16. A wrong length here would shift the entries that follow.
    e.u16(static_cast<unsigned>(13 + 2 * numbers.size() + attrs.size()));
    // The second of these bytes is 1 when the field has several numbers, as an array has, and 0
    // otherwise.
    e.u8(static_cast<unsigned>(numbers.size())).u8(numbers.size() > 1 ? 1 : 0).u8(0).u8(line).u8(column);
    // The input byte is written with 0x80 set, as in the stored field checked above, where
    // INPUT_UPPER appears as 0x82.
    e.u16(0x0007).u8(length).u8(edit).u8(input | 0x80).u8(protect);
    for (unsigned n : numbers) e.u16(n);
    e.bytes(attrs);
    return e;
}

// A minimal complete file: header, screen, counts, one field entry and the closing record. The
// attribute bytes in the entry go in unchanged, so the caller has to supply the terminator where
// the version calls for one.
Bytes one_field_file(unsigned version, const BeBytes& entry, unsigned count = 1) {
    ObjWriter w;
    w.header(version, 0).record(1, 0, 0, screen_body(10, 40)).record(10, 0, 5, counts_body(count)).record(11, 0, 1, entry).end();
    return w.bytes();
}

// The first byte of an item is its whole length, the second its code, and the text ends in a zero:
// the name "a" becomes 4, 1, 'a', 0.
Bytes name_item(const char* name) {
    Bytes item = ost_test::attr_text_item(EDIT_CODE_NAME, name);
    return item;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

// In these old files, right justification is the bit 0x08 of the edit byte. Field 1 has it there
// and must come out with PROT_RTJUST set and the bit gone from edit. Field 2 has PROT_RTJUST in
// the protection byte, where it did not count yet, and must come out without it.
TEST(ScreenFileVersions, BeforeVersion1536FieldsHaveNoItemAndOldRightJustification) {
    ObjWriter w;
    w.header(1535, 0)
        .record(1, 0, 0, screen_body(10, 40, 25))
        .record(10, 0, 5, counts_body(2))
        .record(11, 0, 2,
                BeBytes()
                    .bytes(field_entry({1}, 1, 1, 5, EDIT_N_DIGIT | 0x08, 0, 0, concat({name_item("amount"), {0}})))
                    .bytes(field_entry({2}, 2, 1, 5, EDIT_N_DIGIT, 0, PROT_RTJUST, {0})))
        .record(20, 0, 1, BeBytes().u16(13).u8(4).u8(2).u16(0x0007).u8(5).text0("Hello"))
        .end();
    ScreenPtr screen;
    ASSERT_EQ(load_screen(w.bytes(), &screen), 0);
    const ElementRecord* amount = scr_element_of(screen.get(), 1);
    EXPECT_EQ(amount->edit, EDIT_N_DIGIT);
    EXPECT_EQ(amount->protect & PROT_RTJUST, PROT_RTJUST);
    EXPECT_EQ(scr_fldno_by_name("amount", screen.get()), 1);
    EXPECT_EQ(scr_element_of(screen.get(), 2)->protect & PROT_RTJUST, 0);
    // The second entry's list is nothing but a terminator, and such a list is not kept: the field
    // has no list at all, as opposed to an empty one.
    EXPECT_EQ(edit_list_of(scr_field_of(screen.get(), 2)->header.ext), nullptr);
    // A 25-byte screen record: no stored flags, layout mode 0.
    EXPECT_EQ(screen->flags & ~(SCR_REPAINT_ELEMENTS), SCR_FROM_FILE);
    EXPECT_EQ(screen->layout_mode, 0);
    // Without the screen image the text becomes a display text.
    ASSERT_NE(screen->texts, nullptr);
    EXPECT_STREQ(screen->texts->text, "Hello");
}

// The version is matched exactly: the three trailing bytes must be dropped whether or not a list
// stands before them. In the last case there is not even a terminator; taken as an item, 5, 5, 5
// would claim a length of 5 and run past the end of the entry.
TEST(ScreenFileVersions, Version1536HasThreeBytesAfterEachFieldsAttributes) {
    struct Case {
        const char* what;
        Bytes attrs;
        Bytes want_list;
    };
    const Case cases[] = {
        {"items, terminator and three bytes", concat({name_item("f"), {0, 0xAA, 0xBB, 0xCC}}), concat({name_item("f"), {0}})},
        {"terminator and three bytes", {0, 1, 2, 3}, {}},
        {"only the three bytes", {5, 5, 5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenPtr screen;
        ASSERT_EQ(load_screen(one_field_file(1536, field_entry({1}, 1, 1, 4, 0, 0, 0, c.attrs)), &screen), 0);
        EXPECT_EQ(list_bytes(scr_field_of(screen.get(), 1)->header.ext), c.want_list);
    }
}

// The length of the field item decides which parts it has. Counting from 0, byte 2 is the state,
// byte 3 the shift length, bytes 6 and 7 the hidden mode with the high byte first, byte 8 the
// widget type and byte 9 the list-box mode. Parts beyond the item's length keep their defaults,
// and bytes after the tenth are passed over.
TEST(ScreenFileVersions, FieldItemsOfEveryLength) {
    struct Case {
        const char* what;
        Bytes item;
        uint8_t state;
        int shift_length;  // 0: no shifting data
        uint16_t hidden;
        int widget_type;
        // The mode counts only when bit 0x80 is set in its byte: 0x85 gives 5 and 0x83 gives 3,
        // while 0x05 gives no mode. That is why "none" needs a value of its own here.
        int listbox_mode;  // -1: none
    };
    const Case cases[] = {
        {"3: state", {3, 5, 0x02}, 0x02, 0, 0, 0, -1},
        {"6: shifting", {6, 5, 0x02, 40, 3, 1}, 0x02, 40, 0, 0, -1},
        {"7: read as 6", {7, 5, 0x02, 40, 3, 1, 0xC0}, 0x02, 40, 0, 0, -1},
        {"8: hidden mode", {8, 5, 0x02, 0, 0, 0, 0x80, 0}, 0x02, 0, WIDGET_HIDDEN, 0, -1},
        {"9: widget type", {9, 5, 0x01, 0, 0, 0, 0xC0, 0, 7}, 0x01, 0, WIDGET_HIDDEN_MASK, 7, -1},
        {"10: list-box mode", {10, 5, 0x01, 0, 0, 0, 0, 0, 9, 0x85}, 0x01, 0, 0, 9, 5},
        {"10: no list-box mode", {10, 5, 0x01, 0, 0, 0, 0, 0, 9, 0x05}, 0x01, 0, 0, 9, -1},
        {"12: longer", {12, 5, 0x01, 0, 0, 0, 0, 0, 9, 0x83, 0xEE, 0xEE}, 0x01, 0, 0, 9, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name item stands before the field item, so the check at the end also shows that
        // taking out the field item leaves its neighbours and the terminator in place.
        const Bytes attrs = concat({name_item("f"), c.item, {0}});
        ScreenPtr screen;
        ASSERT_EQ(load_screen(one_field_file(1700, field_entry({1}, 1, 1, 4, 0, 0, 0, attrs)), &screen), 0);
        const FieldRecord* widget = scr_field_of(screen.get(), 1);
        EXPECT_EQ(widget->elements[0].state & STATE_FILE_MASK, c.state);
        EXPECT_EQ(widget->widget_flags & WIDGET_HIDDEN_MASK, c.hidden);
        EXPECT_EQ(widget->widget_type, c.widget_type);
        const auto* shift = reinterpret_cast<const ShiftRecord*>(ext_find(widget->header.ext, EXT_SHIFT));
        // A field without the shifting extension counts as length 0, which lets one column of the
        // table cover both outcomes.
        EXPECT_EQ(shift != nullptr ? shift->length : 0, c.shift_length);
        const auto* mode = reinterpret_cast<const ListBoxModeExt*>(ext_find(widget->header.ext, EXT_LISTBOX_MODE));
        EXPECT_EQ(mode != nullptr ? mode->value : -1, c.listbox_mode);
        // The field item is taken out of the attribute list.
        EXPECT_EQ(list_bytes(widget->header.ext), concat({name_item("f"), {0}}));
    }
}

// The field item gives the field a widget type. Such a field must lose INPUT_MENU and
// PROT_TPROTECT on reading, while INPUT_UPPER and PROT_EPROTECT, set in the same bytes, stay.
TEST(ScreenFileVersions, AWidgetLosesTheMenuBit) {
    const Bytes attrs = {9, 5, 0, 0, 0, 0, 0, 0, WT_PUSH_BUTTON, 0};
    ScreenPtr screen;
    ASSERT_EQ(load_screen(one_field_file(1874, field_entry({1}, 1, 1, 4, 0, INPUT_MENU | INPUT_UPPER, PROT_TPROTECT | PROT_EPROTECT, attrs)),
                   &screen),
              0);
    const ElementRecord* e = scr_element_of(screen.get(), 1);
    EXPECT_EQ(e->input, INPUT_UPPER);
    EXPECT_EQ(e->protect, PROT_EPROTECT);
}

// The low byte of the border style is not taken from the file but follows from the style in the
// high byte: 0x0100 and 0x8105 come out ending in 07, 0x0605 and 0x0303 ending in 00. With a
// 25-byte body the layout mode must be 0 although the bytes hold 3. The flags can be compared
// exactly because these files have no fields, so nothing is marked for repainting.
TEST(ScreenFileVersions, TheScreenRecordsFlagsAndBorderStyle) {
    struct Case {
        const char* what;
        size_t body;
        uint32_t stored_flags;
        unsigned style;
        uint32_t want_flags;
        unsigned want_style;
        int want_layout;
    };
    const Case cases[] = {
        {"25 bytes", 25, 0, 0x0100, SCR_FROM_FILE, 0x0107, 0},
        {"26 bytes", 26, SCR_DIALOG | SCR_LDB, 0x0700, SCR_FROM_FILE | SCR_DIALOG | SCR_LDB, 0x0700, 3},
        {"state flags are not taken", 26, SCR_BASE_FORM | SCR_OPENING | SCR_READ_ONLY, 0x0605,
         SCR_FROM_FILE | SCR_READ_ONLY, 0x0600, 3},
        {"style 0x300", 26, 0, 0x0303, SCR_FROM_FILE, 0x0300, 3},
        {"style 0x8105", 26, 0, 0x8105, SCR_FROM_FILE, 0x8107, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjWriter w;
        w.header(1874, 0).record(1, 0, 0, screen_body(10, 40, c.body, c.stored_flags, c.style, 3)).end();
        ScreenPtr screen;
        ASSERT_EQ(load_screen(w.bytes(), &screen), 0);
        EXPECT_EQ(screen->flags, c.want_flags);
        EXPECT_EQ(screen->border_style, c.want_style);
        EXPECT_EQ(screen->layout_mode, c.want_layout);
    }
}

// A file of kind SCR_KIND_REPORT loads only while the hook says that the report writer is
// installed. The same bytes are loaded twice, with the hook and without it, so the hook alone
// makes the difference.
TEST(ScreenFileVersions, AReportDefinitionIsMarkedWhenTheReportWriterIsThere) {
    KvObjectHooks saved = kv_object_hooks();
    kv_object_hooks().report_hook_installed = [] { return true; };
    ObjWriter w;
    w.header(1874, SCR_KIND_REPORT).record(1, 0, 0, screen_body(10, 40, 25)).end();
    ScreenPtr screen;
    EXPECT_EQ(load_screen(w.bytes(), &screen), 0);
    // The hooks are shared by the whole program, so they are put back before the first ASSERT that
    // could leave the test early.
    kv_object_hooks() = saved;
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->flags, SCR_FROM_FILE | SCR_REPORT_NO_PI);
    EXPECT_EQ(load_screen(w.bytes(), &screen), -1);  // without the report writer
}

namespace {

int g_records_seen = 0;
// Returns 0 so that reading goes on. It does not consume the record's body, yet the load must
// succeed, so the reader has to find the next record by itself.
int count_record(ScrReadContext*, const KvRecordHeader*) {
    ++g_records_seen;
    return 0;
}

std::vector<int> g_unknown_types;
// Collects the types in the order in which they are offered; returning 0 lets the load continue.
int note_unknown(KvFile*, const KvRecordHeader* header) {
    g_unknown_types.push_back(header->type);
    return 0;
}

}  // namespace

// The same file is read under the last version without these properties and the first one with
// them. At 1861 the record has to be passed over without calling its reader, and the load still
// succeeds.
TEST(ScreenFileVersions, PerOccurrencePropertiesAreReadFromVersion1862) {
    const ScrRecordReader saved = scr_record_reader_set(SCR_REC_OCC_PROPS, count_record);
    for (unsigned version : {1861u, 1862u}) {
        ObjWriter w;
        w.header(version, 0).record(1, 0, 0, screen_body(10, 40)).record(28, 0, 1, BeBytes().u16(5).zeros(4)).end();
        g_records_seen = 0;
        ScreenPtr screen;
        EXPECT_EQ(load_screen(w.bytes(), &screen), 0);
        EXPECT_EQ(g_records_seen, version == 1862 ? 1 : 0) << version;
    }
    // The table of record readers outlives the test, so the reader that was registered before goes
    // back in.
    scr_record_reader_set(SCR_REC_OCC_PROPS, saved);
}

// The file is loaded without a hook first, where the strange records are skipped, and then with
// one. The hook must hear of 77 and of 32, which nobody handles here, but not of 13, which has a
// reader.
TEST(ScreenFileVersions, UnknownRecordsGoToTheHookOrAreSkipped) {
    ObjWriter w;
    w.header(1874, 0).record(1, 0, 0, screen_body(10, 40)).record(77, 0, 0, BeBytes().zeros(9))
        .record(13, 0, 0, BeBytes().zeros(8))  // scrolling data without entries: known, read by the array code
        .record(32, 0, 0, BeBytes().zeros(3))  // control strings without the screen hook
        .end();
    ScreenPtr screen;
    g_unknown_types.clear();
    EXPECT_EQ(load_screen(w.bytes(), &screen), 0);
    const ScrAnyHook saved = scr_record_hook_set(reinterpret_cast<ScrAnyHook>(note_unknown), 0);
    EXPECT_EQ(load_screen(w.bytes(), &screen), 0);
    scr_record_hook_set(saved, 0);
    EXPECT_EQ(g_unknown_types, (std::vector<int>{77, 32}));
    // There is no hook slot 5: the call gives null and sets nothing.
    EXPECT_EQ(scr_record_hook_set(nullptr, 5), nullptr);
}

// A kept record is stored as raw bytes with its header, which is why the writer here is used
// without a file header or a closing record. On saving it must come after the screen's own records
// and before record 255, since reading ends there.
TEST(ScreenFileVersions, KeptRecordsAreWrittenBackUnchanged) {
    ScreenPtr screen = ScreenBuilder().field("a", 1, 1, 3).build();
    const Bytes kept = ObjWriter().record(77, 1, 2, BeBytes().text("kept")).bytes();
    ASSERT_EQ(scr_kept_records_add(screen.get(), kept.data(), kept.size()), 0);
    const Bytes bytes = written(screen.get());
    EXPECT_EQ(types_of(bytes), (std::vector<unsigned>{1, 10, 11, 77, 255}));
}

// ---- Disk files and library members ------------------------------------------------------

namespace {

// Leaves out "." and "..". The order is whatever readdir gives, so a comparison with a fixed list
// works for at most one entry; more would have to be sorted first.
std::vector<std::string> directory_entries(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return names;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

}  // namespace

// Saving tells the presentation layer (the screen) and the report writer (the
// mode) before anything is written.
std::vector<std::pair<int, int>> g_report_events;
// Notes the event with its value and returns 0, so that the save carries on.
int record_report_event(int event, int value, void*) {
    g_report_events.emplace_back(event, value);
    return 0;
}

TEST(ScreenSave, ThePresentationLayerAndTheReportWriterHearOfIt) {
    TempDir dir;
    ScreenPtr screen = ScreenBuilder("told").field("a", 1, 1, 4).build();
    const ObjectId id = pr_id_assign(0, OBJ_KIND_SCREEN, screen.get());
    g_report_events.clear();
    ScrWindowHooks& hooks = scr_window_hooks();
    const auto saved_report = hooks.report_event;
    hooks.report_event = record_report_event;
    {
        // The recorder lives in a block of its own, so it is gone again before the report hook is
        // restored.
        ost_test::ControlRecorder recorder;
        ASSERT_EQ(sm_save_screen(id, dir.file("told.scr").c_str()), 0);
        const std::vector<ost_test::ControlCall> told = recorder.calls_of(PI_CTL_SCREEN_SAVING);
        // The presentation layer must be told exactly once, and with the screen record itself, not
        // with a copy or its id.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].data, screen.get());
    }
    hooks.report_event = saved_report;
    // Other report events may have been noted as well, so the pair is searched for. The braces
    // turn the event into an int, which gives the pair the same type as the recorded ones.
    EXPECT_NE(std::find(g_report_events.begin(), g_report_events.end(), std::make_pair(int{RW_EV_SAVING}, 3)),
              g_report_events.end());
}

// The path already holds a file with other contents. Saving must replace it completely, and the
// directory listing shows that no temporary or backup file is left beside it.
TEST(ScreenSave, ToADiskFileAndBack) {
    TempDir dir;
    const std::string path = dir.write("orders.scr", std::string_view("an older file"));
    const ScreenBuilder builder = rich_screen();
    ScreenPtr screen = builder.build();
    const ObjectId id = pr_id_assign(0, OBJ_KIND_SCREEN, screen.get());
    ASSERT_EQ(sm_save_screen(id, path.c_str()), 0);
    EXPECT_EQ(ost_test::read_file(path), builder.bytes());
    EXPECT_EQ(directory_entries(dir.path()), (std::vector<std::string>{"orders.scr"}));

    ScreenRecord* read = nullptr;
    ASSERT_EQ(scr_load_by_name(path.c_str(), &read), 0);
    // From here on the smart pointer owns the screen; read is just a second way to reach it.
    ScreenPtr owned(read);
    expect_same_screen(screen.get(), read);
    // A screen loaded from disk is named after the path it was loaded by, not after the "orders"
    // that the builder was given.
    EXPECT_STREQ(read->name, path.c_str());
}

// The failures are told apart by their codes: a directory that does not exist, an id that belongs
// to no object, an id of the wrong kind of object, and a library number that is not open.
TEST(ScreenSave, Failures) {
    TempDir dir;
    ScreenPtr screen = rich_screen().build();
    const ObjectId id = pr_id_assign(0, OBJ_KIND_SCREEN, screen.get());
    const ObjectId widget = pr_id_assign(0, OBJ_KIND_WIDGET, scr_field_of(screen.get(), 1));
    EXPECT_EQ(sm_save_screen(id, dir.file("missing/orders.scr").c_str()), SM_NOFILE);
    EXPECT_EQ(sm_save_screen(0x6FFFFFFF, dir.file("orders.scr").c_str()), SM_PR_OBJID);
    EXPECT_EQ(sm_save_screen(widget, dir.file("orders.scr").c_str()), SM_PR_OBJ_TYPE);
    // None of the three failed saves may leave a file behind, not even an empty one.
    EXPECT_TRUE(directory_entries(dir.path()).empty());
    EXPECT_EQ(sm_l_save_screen(id, 999, "orders"), SM_ERRLIB);
}

namespace {

// A service layer's hook: it writes its own record (type 40, the text "svc")
// for a screen with a service extension and reads it back.
std::vector<int> g_service_ops;
std::string g_service_read;
// The type behind data depends on the operation: a ScrFileScreen when writing, a ScrHookRecord
// when reading. Each cast is therefore valid only inside its own branch. Returning -1 reports a
// failure; other operations are noted and answered with 0.
int service_layer(int operation, void* data) {
    g_service_ops.push_back(operation);
    if (operation == SVC_OP_WRITE) {
        auto* args = static_cast<ScrFileScreen*>(data);
        KvRecordHeader h{};
        h.short_form = 1;
        h.type = SCR_REC_SERVICE;
        // The record is written in a fixed order: begin, body, count the item, end. The same
        // header goes through all the steps.
        if (kv_rec_begin(args->file, &h) != 0 || kv_file_write(args->file, "svc", 3) != 3) return -1;
        kv_rec_count_item(args->file, &h);
        return kv_rec_end(args->file, &h);
    }
    if (operation == SVC_OP_READ_RECORD) {
        auto* record = static_cast<ScrHookRecord*>(data);
        char body[3];
        // The body is exactly the three bytes "svc" written above; a record of another type or a
        // short read counts as a failure.
        if (record->header->type != SCR_REC_SERVICE || kv_file_read(record->file, body, 3) != 3) return -1;
        g_service_read.assign(body, 3);
    }
    return 0;
}

}  // namespace

// A screen with a service extension is saved as kind 18 with the records its
// service layer writes, which the layer reads again when the screen is read;
// without the layer the records are neither written nor read.
TEST(ScreenSave, TheServiceLayerWritesAndReadsItsOwnRecords) {
    struct Case {
        const char* what;
        bool layer, extension;
        std::vector<int> ops;  // of the service layer, on saving and reading
        unsigned kind;
    };
    const Case cases[] = {
        {"with the layer and the extension", true, true, {SVC_OP_WRITE, SVC_OP_READ_RECORD}, SCR_KIND_SERVICE},
        {"with the layer, no extension", true, false, {}, SCR_KIND_SCREEN},
        {"no layer", false, true, {}, SCR_KIND_SERVICE},
    };
    ScrWindowHooks& hooks = scr_window_hooks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ScreenPtr screen = ScreenBuilder("svc").field("a", 1, 1, 4).build();
        // The extension alone makes it a service screen. The last case shows this: without a layer
        // the file still gets SCR_KIND_SERVICE, but no service record is in it.
        if (c.extension) ext_get_or_add(&screen->header, EXT_COMPONENT, sizeof(ExtRecord));
        g_service_ops.clear();
        g_service_read.clear();
        hooks.service = c.layer ? service_layer : nullptr;
        const std::string path = dir.file("svc.scr");
        ASSERT_EQ(sm_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, screen.get()), path.c_str()), 0);
        const Bytes bytes = ost_test::read_file(path);
        EXPECT_EQ(bytes[8], c.kind);  // the header's object kind
        const std::vector<unsigned> types = types_of(bytes);
        EXPECT_EQ(std::count(types.begin(), types.end(), unsigned{SCR_REC_SERVICE}), c.ops.empty() ? 0 : 1);
        ScreenPtr read;
        if (c.layer) {
            EXPECT_EQ(load_screen(bytes, &read), 0);
            EXPECT_EQ(g_service_read, c.ops.empty() ? "" : "svc");
        }
        // The layer is taken out before the checks and before the screens of this round are freed,
        // so they are not reported to it at the end of the loop body.
        hooks.service = nullptr;
        std::vector<int> ops;
        for (int op : g_service_ops) {
            // The layer also hears when screens are freed. The table lists only saving and
            // reading, so those calls are left out of the comparison.
            if (op != SVC_OP_SCREEN_FREED) ops.push_back(op);
        }
        EXPECT_EQ(ops, c.ops);
    }
}

// Covers the whole way through a library: create it empty, fail to save through a read-only
// handle, save through a writable one, and load the member again by name.
TEST(ScreenSave, ToALibraryMemberAndBack) {
    TempDir dir;
    const std::string path = dir.file("app.lib");
    // The library format has to be registered before the first open; the library is created and
    // closed again so that the sm_l functions below find a file on disk.
    kv_lib8_register();
    KvLibError error{};
    KvLibrary* created = kv_lib_open_path(path.c_str(), LIB_OPEN_WRITE | LIB_OPEN_CREATE, &error);
    ASSERT_NE(created, nullptr);
    kv_lib_close(created);

    const ScreenBuilder builder = rich_screen();
    ScreenPtr screen = builder.build();
    const ObjectId id = pr_id_assign(0, OBJ_KIND_SCREEN, screen.get());

    const int reading = sm_l_open(path.c_str());
    ASSERT_GT(reading, 0);
    // A library opened with sm_l_open is for reading, and saving through it must be refused with
    // this code. It is closed before the same path is opened for writing.
    EXPECT_EQ(sm_l_save_screen(id, reading, "orders"), SM_LIB_LERR_READONLY);
    sm_l_close(reading);

    const int library = sm_l_open_write(path.c_str());
    ASSERT_GT(library, 0);
    ASSERT_EQ(sm_l_save_screen(id, library, "orders"), 0);
    ScreenRecord* read = nullptr;
    ASSERT_EQ(scr_load_member(library, "orders", &read), 0);
    ScreenPtr owned(read);
    expect_same_screen(screen.get(), read);
    EXPECT_EQ(written(read), builder.bytes());
    // A member that does not exist gives -2 and sets the pointer to null. The screen read before
    // is not lost by this, because owned already holds it.
    EXPECT_EQ(scr_load_member(library, "invoices", &read), -2);
    EXPECT_EQ(read, nullptr);
    sm_l_close_all();
}

namespace {

// A screen of every object kind, each with geometry add-ins and one add-in
// that is no geometry (a pixmap, an icon), in the given layout mode. The
// groups stand on the screen only through their members (field "b" is in
// the synchronised group only).
ScreenBuilder addin_screen(int layout_mode) {
    // An add-in goes to the object named just before it, so the groups must stay where they stand
    // in the chain. Field "a" is number 1, the member of "picked", and "b" is number 2, the member
    // of "rows".
    ScreenBuilder b("laid", 10, 40);
    b.layout_mode(layout_mode).addin(13, "12").addin(14, "300").addin(44, "8").addin(45, "16").addin(3, "app.ico")
        .field("a", 1, 1, 6).addin(41, "8").addin(15, "1.00").addin(75, "6").addin(28, "a.bmp")
        .label(2, 1, "Name").addin(42, "32").addin(28, "l.bmp")
        .box(4, 0, 8, 30).addin(46, "128").addin(39, "240").addin(28, "b.bmp")
        .group("picked", 0, {1}).addin(15, "1.00").addin(28, "g.bmp")
        .field("b", 3, 10, 4)
        .sync_group("rows", {2}).addin(41, "4").addin(28, "s.bmp");
    return b;
}

// The add-in numbers that an object of the screen holds, of those above.
std::vector<int> addins_of(ScreenObject* object) {
    std::vector<int> held;
    // The candidates are in ascending order, so the result is too, and can be compared directly
    // with the lists below. An add-in number that is missing here goes unnoticed, so a new one in
    // addin_screen must be entered here as well.
    for (int number : {3, 13, 14, 15, 28, 39, 41, 42, 44, 45, 46, 75}) {
        if (addin_attr_get(object->ext, number, nullptr) != nullptr) held.push_back(number);
    }
    return held;
}

// The add-ins of the screen, its field, its label, its box, its selection
// group and its synchronised group.
std::vector<std::vector<int>> addins_of(ScreenRecord* s) {
    // The order is that of the rows in kAllAddins and kNoGeometry. The groups have to be present,
    // since their records are used without a check; in this screen groups[1] is "picked".
    return {addins_of(&s->header),        addins_of(&scr_field_of(s, 1)->header),
            addins_of(&s->texts->header), addins_of(&s->boxes->header),
            addins_of(&s->groups[1]->header), addins_of(&sync_group_first(s)->header)};
}

// The bytes with the layout mode of their screen record replaced.
Bytes with_layout_mode(Bytes bytes, int mode) {
    for (const RecordSpan& r : ost_test::record_spans(bytes)) {
        // Byte 14 of the body is the layout mode: 1 + 1 for the size, 2 + 1 for the border, 2 for
        // the background, 3 filler bytes and 4 for the flags come before it. One byte replaces
        // another, so the record spans and lengths stay valid.
        if (r.type == SCR_REC_SCREEN) bytes[r.offset + r.header + 14] = static_cast<uint8_t>(mode);
    }
    return bytes;
}

// One row per object: screen, field "a", label, box, selection group, synchronised group.
const std::vector<std::vector<int>> kAllAddins = {{3, 13, 14, 44, 45}, {15, 28, 41, 75}, {28, 42},
                                                  {28, 39, 46},        {15, 28},          {28, 41}};
// The add-in of each object that is no geometry, the icon of the screen or a pixmap, is what must
// remain.
const std::vector<std::vector<int>> kNoGeometry = {{3}, {28}, {28}, {28}, {28}, {28}};

}  // namespace

// A screen in layout mode 1 is laid out from its character cells: reading it
// and saving it drop the geometry add-ins of the screen (13, 14, 24, 25, 44,
// 45) and of every object, groups included (15, 16, 37 to 42, 46, 47, 75);
// other add-ins and other layout modes keep everything.
TEST(AddinLayout, ReadingAndSavingInLayoutModeOneDropTheGeometryAddins) {
    struct Case {
        int mode;
        std::vector<std::vector<int>> held;
    };
    const Case cases[] = {{0, kAllAddins}, {1, kNoGeometry}, {3, kAllAddins}};
    // The file is written in mode 0, so it holds all the add-ins. The mode is changed afterwards
    // in the bytes, which shows that it is the reading that drops them and not the writing.
    const Bytes file = addin_screen(0).bytes();
    ASSERT_EQ(addins_of(addin_screen(0).build().get()), kAllAddins);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ScreenPtr read;
        ASSERT_EQ(load_screen(with_layout_mode(file, c.mode), &read), 0);
        EXPECT_EQ(read->layout_mode, c.mode);
        EXPECT_EQ(addins_of(read.get()), c.held) << "on reading";

        TempDir dir;
        const std::string path = dir.file("laid.scr");
        ScreenPtr screen = addin_screen(c.mode).build();
        ASSERT_EQ(sm_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, screen.get()), path.c_str()), 0);
        // Saving in mode 1 also changes the screen in memory: the add-ins are gone from the open
        // screen, not just left out of the file.
        EXPECT_EQ(addins_of(screen.get()), c.held) << "the saved screen";
        ScreenPtr saved;
        // The mode in the saved bytes is set to 0 before they are read, so the reading drops
        // nothing and the result shows what the file really holds.
        ASSERT_EQ(load_screen(with_layout_mode(ost_test::read_file(path), 0), &saved), 0);
        EXPECT_EQ(addins_of(saved.get()), c.held) << "in the file";
    }
}

namespace {

// Compatibility options of the application, each read where the behaviour it
// names lives: the same step with the bit off, then on.
struct CompatCase {
    const char* property;
    int (*observe)();  // what the step gives
    int want_off;
    int want_on;
};

// A report definition read from a screen file: 1 when it is kept from the
// presentation layer.
int report_kept_from_presentation() {
    // Gives -1 when the load fails, which matches neither expected value, so a broken load cannot
    // pass for one of the two answers.
    KvObjectHooks saved = kv_object_hooks();
    kv_object_hooks().report_hook_installed = [] { return true; };
    ObjWriter w;
    w.header(1874, SCR_KIND_REPORT).record(1, 0, 0, screen_body(10, 40, 25)).end();
    ScreenPtr screen;
    const int loaded = load_screen(w.bytes(), &screen);
    kv_object_hooks() = saved;
    if (loaded != 0 || screen == nullptr) return -1;
    return (screen->flags & SCR_REPORT_NO_PI) != 0 ? 1 : 0;
}

// A field protected from entry only, after all protection is cleared: 1 when
// the entry protection is still there.
int entry_protection_after_clearing_all() {
    // The screen is put on the stack because sm_bitop takes a field number alone and works on the
    // current screen.
    ost_test::StackedScreens stack;
    stack.push(ScreenBuilder("prot", 5, 20).field("f", 1, 1, 5).protect(PROT_EPROTECT).build());
    // With the option off, clearing all protection takes the entry protection away too and the
    // test below gives 0; with it on, the protection stays and gives 1.
    sm_bitop(1, BIT_CLR, N_ALLPROTECT);
    return sm_bitop(1, BIT_TST, N_EPROTECT);
}

// sm_n_gofield on a scrolling array scrolled to its sixth occurrence: the
// occurrence the cursor lands on.
int occurrence_reached_by_name() {
    ost_test::StackedScreens stack;
    stack.push(ScreenBuilder("rows", 10, 20).field("other", 0, 1, 5).field("rows", 2, 1, 5).array(3).scrolling(10)
                   .build());
    // Going to occurrence 6 scrolls the array of three elements until 4, 5 and 6 are in view. The
    // cursor then leaves for "other", so that the return by name has to choose an occurrence anew:
    // 4, the first one in view, with the option off, and 1 with it on.
    if (sm_i_gofield("rows", 6) != 0 || sm_n_gofield("other") != 0) return -1;
    if (sm_n_gofield("rows") != 0) return -1;
    return sm_occur_no();
}

TEST(CompatibilityOptions, EachBitChangesWhatItNames) {
    ASSERT_EQ(pr_core_register(), 0);  // the application's properties, as at start-up
    const CompatCase cases[] = {
        {"ixo70_disable_never_pi", report_kept_from_presentation, 1, 0},
        {"ixo70_clr_allprotect", entry_protection_after_clearing_all, 0, 1},
        {"ixo70_gofield_scroll", occurrence_reached_by_name, 4, 1},
    };
    for (const CompatCase& c : cases) {
        SCOPED_TRACE(c.property);
        // The name must resolve to a positive id before the property is used, so a misspelt name
        // stops the test instead of setting some other property.
        const int property = sm_prop_name_to_id(c.property);
        ASSERT_GT(property, 0);
        // The option is set to 0 explicitly, so the first observation does not depend on a
        // default. Each observe function builds its own screen, so nothing carries over from one
        // setting to the next.
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, property, 0), 0);
        EXPECT_EQ(c.observe(), c.want_off);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, property, 1), 0);
        EXPECT_EQ(c.observe(), c.want_on);
        // The property belongs to the application and not to a screen, so it is switched off again
        // for the cases and tests that follow.
        sm_prop_set_int(PR_APPLICATION, property, 0);
    }
}

}  // namespace
