// The report metafile: the writer byte for byte against golden files, the
// reader's page index and records, and damaged files.
//
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "platform/littleendian.h"
#include "props/appprops.h"
#include "props/corevocab.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwmetafile.h"
#include "report/rwservice.h"
#include "rw_output_support.h"
#include "support/objwriter.h"
#include "support/tempdir.h"

namespace {

using ost_test::read_file;
using ost_test::TempDir;
using rw_test::box_item;
using rw_test::emit;
using rw_test::end_band;
using rw_test::expect_golden;
using rw_test::text_item;

// Little-endian fields of the metafile, for reading golden bytes and making
// damaged files.
int32_t le32(const std::vector<uint8_t>& b, size_t at) { return static_cast<int32_t>(le_get_u32(b.data(), at)); }
int le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>(le_get_u16(b.data(), at)); }

// Builds metafiles by hand; each call appends and returns the writer, so calls chain in file
// order. The four magic bytes are there from the start, so positions in bytes are file offsets and
// the first record begins at 4.
struct LeWriter {
    std::vector<uint8_t> bytes{0x52, 0x57, 0x06, 0x03};
    LeWriter& i16(int v) {
        le_append_u16(bytes, static_cast<uint32_t>(v));
        return *this;
    }
    LeWriter& i32(int32_t v) {
        le_append_u32(bytes, static_cast<uint32_t>(v));
        return *this;
    }
    LeWriter& text(const std::string& t) {
        bytes.insert(bytes.end(), t.begin(), t.end());
        return *this;
    }
    // A page record: next offset, orientation bits, character width, line height.
    LeWriter& page(int32_t next, int bits, int char_width, int line_height) {
        // 36 counts the bytes after the tag and length: 4 + 2 + 2 + 24 + 2 + 2. With the tag and
        // length a page record takes 40 bytes.
        i16(1).i16(36).i32(next).i16(0).i16(bits);
        // Width and height, then the margins, with 720 for the left and 360 for the top so that
        // PageInfo can tell them apart.
        for (int32_t v : {12240, 15840, 720, 720, 360, 360}) i32(v);
        return i16(char_width).i16(line_height);
    }
};

// ---- Items --------------------------------------------------------------------------

OutputItem picture_item(const char* name, bool with_image) {
    auto* pic = static_cast<RwPicturePayload*>(rw_alloc(sizeof(RwPicturePayload)));
    pic->name = rw_strndup(name, -1);
    if (with_image) {
        pic->picture = static_cast<RwPicture*>(rw_alloc(sizeof(RwPicture)));
        *pic->picture = RwPicture{6, 1, 2, 0, 24, nullptr, static_cast<uint8_t*>(rw_alloc(6)), 0};
        // Six bytes make one row of two pixels at 24 bits: 2 x 3 = 6.
        std::memcpy(pic->picture->pixels, "\x10\x20\x30\x40\x50\x60", 6);
    }
    OutputItem item{};
    item.flags = RW_ITEM_PICTURE;
    item.x = 200;
    item.width = 200;
    item.height = 100;
    item.hscale = 144;
    item.vscale = 240;
    item.payload = pic;
    return item;
}

PageSettings letter_page() {
    PageSettings page;
    rw_page_settings_clear(&page);
    page.orientation = 0;
    page.duplex = 1;
    // Sizes are in twips, 1440 to the inch: 12240 x 15840 is 8.5 x 11 in, and the margins of 720
    // are half an inch.
    page.width = 12240;
    page.height = 15840;
    page.left = page.right = page.top = page.bottom = 720;
    page.char_width = 144;
    page.line_height = 240;
    return page;
}

// A document of one page (two bands) or two pages written through the
// "rwmetafile" driver into path.
void write_document(const std::string& path, int pages) {
    PageSettings page = letter_page();
    const RwHandle device = rw_device_open_named("rwmetafile", path.c_str(), nullptr, 0, &page, nullptr, nullptr);
    ASSERT_NE(device, 0u);
    // The title is set before any item, since its record stands ahead of the first page record in
    // the file.
    rw_device_set_title(device, "Sales");
    emit(device, text_item("Hello", 100, 0, nullptr, 500));
    emit(device, box_item(3, 700, 300));
    end_band(device, 240);
    emit(device, text_item("Bold", 0, 1, "Courier", 400));
    end_band(device, 480);
    // No call begins the second page: the first item after an end of page does.
    if (pages == 2) {
        rw_device_end_page(device);
        emit(device, text_item("Page two", 100, 0x10, nullptr, 800));
        emit(device, picture_item("logo.bmp", true));
        emit(device, picture_item("logo.bmp", true));
        emit(device, picture_item("empty.bmp", false));
    }
    rw_device_end_page(device);
    rw_device_close(device);
}

class RwMetafileTest : public ::testing::Test {
protected:
    void SetUp() override {
        rw_drivers_init();
        // msg_no_display is a global; saving it before the change lets TearDown hand the next test
        // the value it had.
        saved_no_display_ = msg_no_display;
        msg_no_display = 1;
    }
    void TearDown() override { msg_no_display = saved_no_display_; }
    int saved_no_display_ = 0;
};

TEST_F(RwMetafileTest, OnePageMatchesTheGoldenFile) {
    TempDir dir;
    const std::string path = dir.file("one.rwm");
    write_document(path, 1);
    const std::vector<uint8_t> got = read_file(path);
    expect_golden("one_page.rwm", got);
    ASSERT_GE(got.size(), 60u);
    // Magic, the title record, a page record whose next offset stays 0.
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 4), (std::vector<uint8_t>{0x52, 0x57, 6, 3}));
    // The title record is at 4: tag 100 and 6 bytes, Sales with its closing null. 4 + 4 + 6 = 14
    // is where the page record starts, with its next offset at 18, and 14 + 40 = 54 is the first
    // item.
    EXPECT_EQ(le16(got, 4), 100);
    EXPECT_EQ(le16(got, 6), 6);
    EXPECT_EQ(le16(got, 14), 1);
    EXPECT_EQ(le16(got, 16), 36);
    EXPECT_EQ(le32(got, 18), 0);
    // The first item: a text record of 38 + 5 bytes.
    EXPECT_EQ(le16(got, 54), 3);
    EXPECT_EQ(le16(got, 56), 43);
    // The terminator closes the file.
    EXPECT_EQ(le16(got, got.size() - 4), 2);
    EXPECT_EQ(le16(got, got.size() - 2), 0);
}

TEST_F(RwMetafileTest, TwoPagesMatchTheGoldenFile) {
    TempDir dir;
    const std::string path = dir.file("two.rwm");
    write_document(path, 2);
    const std::vector<uint8_t> got = read_file(path);
    expect_golden("two_pages.rwm", got);
    // The first page's next offset is the second page record; the second's is 0.
    const int32_t second = le32(got, 18);
    // Checked before second is used as an index: a later page must lie beyond 18, and second - 4
    // below must not wrap around.
    ASSERT_GT(second, 18);
    ASSERT_LT(static_cast<size_t>(second) + 8, got.size());
    EXPECT_EQ(le16(got, static_cast<size_t>(second)), 1);
    EXPECT_EQ(le16(got, static_cast<size_t>(second) - 4), 2);   // the first page's own end record
    EXPECT_EQ(le32(got, static_cast<size_t>(second) + 4), 0);
}

// ---- Reader -------------------------------------------------------------------------

struct Played {
    // One entry for each record played. null_records runs parallel to it, while texts and
    // image_widths grow only with their own kind of item.
    std::vector<int> tags;
    std::vector<std::string> texts;
    std::vector<int> image_widths;   // -1 for a picture without image
    std::vector<bool> null_records;
};

// Copies what the checks need out of each record. The record is cast only for text and picture
// tags, since others, such as an unknown tag, can arrive with a null record.
int record_played(int tag, void* record, void* data) {
    auto* p = static_cast<Played*>(data);
    p->tags.push_back(tag);
    p->null_records.push_back(record == nullptr);
    if (tag == RW_MF_TEXT) {
        const auto* item = static_cast<MetafileItem*>(record);
        p->texts.push_back(static_cast<TextRun*>(item->item.payload)->text);
    } else if (tag == RW_MF_PICTURE) {
        const auto* pic = static_cast<RwPicturePayload*>(static_cast<MetafileItem*>(record)->item.payload);
        p->image_widths.push_back(pic->picture != nullptr ? pic->picture->width : -1);
    }
    return 0;
}

TEST_F(RwMetafileTest, ReaderIndexesAndPlaysPages) {
    TempDir dir;
    const std::string path = dir.file("two.rwm");
    write_document(path, 2);
    MetafileReader* r = metafile_open(path.c_str());
    ASSERT_NE(r, nullptr);
    // Code 0 gives the number of pages and code 1 the current page, which is 1 after opening.
    EXPECT_EQ(metafile_page_info(r, 0), 2);
    EXPECT_EQ(metafile_page_info(r, 1), 1);
    EXPECT_STREQ(static_cast<const char*>(metafile_page_data(r, 101)), "Sales");
    Played one;
    EXPECT_EQ(metafile_play_page(r, record_played, &one), 0);
    // Page, text, box, end of band, text, end of band, end of page: the order of the calls in
    // write_document. The second page below has no 4 because its items end no band.
    EXPECT_EQ(one.tags, (std::vector<int>{1, 3, 6, 4, 3, 4, 2}));
    EXPECT_EQ(one.texts, (std::vector<std::string>{"Hello", "Bold"}));
    EXPECT_EQ(metafile_select_page(r, 2, 1), 0);
    EXPECT_EQ(metafile_page_info(r, 1), 2);
    Played two;
    EXPECT_EQ(metafile_play_page(r, record_played, &two), 0);
    EXPECT_EQ(two.tags, (std::vector<int>{1, 3, 7, 7, 7, 2}));
    // The second item of one picture reads the block the first one wrote.
    EXPECT_EQ(two.image_widths, (std::vector<int>{2, 2, -1}));
    metafile_close(r);
}

struct InfoCase {
    const char* what;
    int bits, char_width, line_height;
    int what_code, want;
};

// bits holds the orientation in its two lowest bits and the duplex above them. The shift binds
// tighter than the or, so 1 | 3 << 2 is 13: orientation 1 with duplex bits 3. Duplex bits of 1
// read back as -1 and of 4 as 2.
const InfoCase kInfoCases[] = {
    {"orientation stored as 3 reads -1", 3, 144, 240, 2, -1},
    {"orientation 1 shows the height as width", 1 | 3 << 2, 144, 240, 3, 15840},
    {"duplex -1 is stored as 1 and reads -1", 0 | 1 << 2, 144, 240, 9, -1},
    {"duplex 2 is stored as 4", 0 | 4 << 2, 144, 240, 9, 2},
    {"a character width of 0 reads 144", 0, 0, 240, 7, 144},
    {"a line height of 0 reads 240", 0, 144, 0, 8, 240},
    {"left margin", 0, 144, 240, 5, 720},
    {"top margin", 0, 144, 240, 6, 360},
    {"an unknown code", 0, 144, 240, 42, 0},
};

TEST_F(RwMetafileTest, PageInfo) {
    TempDir dir;
    for (const InfoCase& c : kInfoCases) {
        SCOPED_TRACE(c.what);
        LeWriter w;
        // The smallest whole file: one page without a next page, ended at once.
        w.page(0, c.bits, c.char_width, c.line_height).i16(2).i16(0);
        const std::string path = dir.write("info.rwm", w.bytes);
        MetafileReader* r = metafile_open(path.c_str());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(metafile_page_info(r, c.what_code), c.want);
        EXPECT_EQ(metafile_page_data(r, 101), nullptr);   // no title record
        EXPECT_NE(metafile_page_data(r, 100), nullptr);
        metafile_close(r);
    }
}

TEST_F(RwMetafileTest, AnUnknownTagReachesTheCallbackWithANullRecord) {
    TempDir dir;
    LeWriter w;
    // The length 3 lets the reader step over abc without knowing the tag, so it still finds the
    // band and page ends behind it. Those carry no data and arrive with null records too.
    w.page(0, 0, 144, 240).i16(55).i16(3).text("abc").i16(4).i16(0).i16(2).i16(0);
    const std::string path = dir.write("tag.rwm", w.bytes);
    MetafileReader* r = metafile_open(path.c_str());
    ASSERT_NE(r, nullptr);
    Played p;
    EXPECT_EQ(metafile_play_page(r, record_played, &p), 0);
    EXPECT_EQ(p.tags, (std::vector<int>{1, 55, 4, 2}));
    EXPECT_EQ(p.null_records, (std::vector<bool>{false, true, true, true}));
    metafile_close(r);
}

TEST_F(RwMetafileTest, ATruncatedLastPagePlaysToTheEndAndFails) {
    TempDir dir;
    const std::string path = dir.file("two.rwm");
    write_document(path, 2);
    std::vector<uint8_t> bytes = read_file(path);
    // The last 4 bytes are tag 2 and length 0, the end of page 2. The page offsets are intact, so
    // the index still counts two pages; only playing the second one runs into the end of the file.
    bytes.resize(bytes.size() - 4);   // no terminator
    const std::string cut = dir.write("cut.rwm", bytes);
    MetafileReader* r = metafile_open(cut.c_str());
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(metafile_page_info(r, 0), 2);
    metafile_select_page(r, 0, 2);
    Played p;
    EXPECT_NE(metafile_play_page(r, record_played, &p), 0);
    EXPECT_EQ(p.tags, (std::vector<int>{1, 3, 7, 7, 7}));
    metafile_close(r);
}

TEST_F(RwMetafileTest, ARescanShowsPagesTheWriterAdded) {
    TempDir dir;
    const std::string path = dir.file("growing.rwm");
    PageSettings page = letter_page();
    const RwHandle device = rw_device_open_named("rwmetafile", path.c_str(), nullptr, 0, &page, nullptr, nullptr);
    ASSERT_NE(device, 0u);
    emit(device, text_item("one", 0, 0, nullptr, 300));
    rw_device_end_page(device);
    emit(device, text_item("two", 0, 0, nullptr, 300));   // ends page 1, begins page 2
    MetafileReader* r = metafile_open(path.c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(metafile_page_info(r, 0), 1);
    rw_device_end_page(device);
    rw_device_close(device);
    // The scan at the open counted one page; rescanning the same reader counts two without a new
    // open.
    EXPECT_EQ(metafile_rescan(r), 0);
    EXPECT_EQ(metafile_page_info(r, 0), 2);
    metafile_close(r);
}

// A write that fails (a full device) stops the report: the page that cannot
// be flushed ends with a failure.
TEST_F(RwMetafileTest, AFullDeviceFailsThePage) {
    PageSettings page = letter_page();
    // On Linux /dev/full opens normally but writes to it fail for want of space, so the open
    // succeeds and the failure comes when the page is flushed.
    const RwHandle device = rw_device_open_named("rwmetafile", "/dev/full", nullptr, 0, &page, nullptr, nullptr);
    ASSERT_NE(device, 0u);
    emit(device, text_item("Hello", 100, 0, nullptr, 500));
    RwDevice* d = rw_device_get(device);
    EXPECT_NE(d->entry(device, RW_DRV_END_PAGE, &d->page), 0);
    // Capturing starts only here, so the message checked is one shown while closing.
    rw_test::MessageCapture messages;
    rw_device_close(device);
    EXPECT_TRUE(messages.said("File IO error: '/dev/full'"));
}

// An application deployed to the web has no viewer to show a preview file:
// without an output file (and without a parent output) the driver opens
// nothing and says why, and leaves no temporary file behind.
TEST_F(RwMetafileTest, InTheWebWithoutAnOutputFileTheOpenFails) {
    rw_test::MessageCapture messages;
    const rw_test::TempFolder temporary;
    pr_core_register();
    // The flag is set for the open alone and cleared before the checks, so a failed check cannot
    // leave later tests in web mode.
    pr_app_web_flag(1);
    const RwHandle device = rw_device_open_named("rwmetafile", nullptr, nullptr, 0, nullptr, nullptr, nullptr);
    pr_app_web_flag(0);
    EXPECT_EQ(device, 0u);
    EXPECT_TRUE(messages.said("An output file must be specified when using the metafile driver."));
    EXPECT_TRUE(std::filesystem::is_empty(temporary.dir().path()));
    // A named output is written in the web as anywhere.
    TempDir dir;
    const std::string path = dir.file("web.rwm");
    pr_app_web_flag(1);
    // A failed ASSERT inside write_document returns only from that function, so the flag is
    // cleared all the same. The golden file is that of the plain run: the web flag must not change
    // a byte.
    write_document(path, 1);
    pr_app_web_flag(0);
    expect_golden("one_page.rwm", read_file(path));
}

// ---- Damaged files --------------------------------------------------------------------

// A damaged file: a metafile, or (capability set) a device capability file,
// which is refused with message 8.
struct DamageCase {
    const char* what;
    LeWriter file;
    bool opens;        // the index is built
    bool plays;        // the first page plays without failure
    // When this is not empty it is written instead of file, and the reader is never opened.
    std::vector<uint8_t> capability = {};
};

// Capability entries: tag byte, then a 16-bit big-endian number or a string
// (its declared length, then its bytes).
std::vector<uint8_t> capability_string(int tag, unsigned declared, const std::string& value) {
    // declared is passed apart from the value so that the two can disagree: 40 for the five bytes
    // of "short".
    return ost_test::BeBytes().u8(static_cast<unsigned>(tag)).u16(declared).text(value);
}

// A capability file of one record of entries.
std::vector<uint8_t> capability_file(const std::vector<uint8_t>& entries) {
    return ost_test::ObjWriter().header(1537, 14).record(1, 0, 0, entries).end().bytes();
}

LeWriter bad_magic() {
    LeWriter w;
    // Only the last magic byte changes, 3 to 4. A whole page follows, so nothing but the magic can
    // make the open fail.
    w.bytes[3] = 4;
    w.page(0, 0, 144, 240).i16(2).i16(0);
    return w;
}

LeWriter long_record() {
    LeWriter w;
    // The text record claims 400 bytes and 4 follow. The index needs just the page record, so the
    // file opens and fails when played.
    w.page(0, 0, 144, 240).i16(3).i16(400).i32(0);
    return w;
}

LeWriter backwards() {
    LeWriter w;
    w.page(4, 0, 144, 240).i16(2).i16(0).page(0, 0, 144, 240).i16(2).i16(0);
    return w;
}

LeWriter self_loop() {
    LeWriter w;
    w.page(44, 0, 144, 240).i16(2).i16(0).page(44, 0, 144, 240).i16(2).i16(0);
    return w;
}

// Writes the tag, the length and the 28 bytes that text, picture and graph items share; the caller
// adds the rest. length must count both parts: for a picture named p, 28 + 2 + 1 + 4 = 35, the 34
// + 1 passed.
LeWriter item_prefix(LeWriter w, int tag, int length) {
    w.i16(tag).i16(length).i32(0).i16(144).i16(240).i16(0).i16(0).i32(0).i32(0).i32(200).i32(100);
    return w;
}

LeWriter huge_image() {
    LeWriter w;
    w.page(0, 0, 144, 240);
    w = item_prefix(w, 7, 34 + 1);
    // The block starts right behind this record, so its offset skips what is still to be written:
    // the name of 1 byte, its length of 2 and this offset of 4.
    const int32_t block = static_cast<int32_t>(w.bytes.size()) + 1 + 2 + 4;
    // 3000 bytes a row for 1000 rows is 3,000,000 bytes of pixels, but only the 4 bytes of the end
    // record follow.
    w.i16(1).text("p").i32(block).i16(3000).i16(1000).i16(1000).i16(0).i16(24).i16(2).i16(0);
    return w;
}

LeWriter graph_past_end() {
    LeWriter w;
    w.page(0, 0, 144, 240);
    w = item_prefix(w, 8, 34 + 1);
    // The graph's bytes belong right behind its record: 100000 are promised and 4 are left.
    w.i16(1).text("g").i32(100000).i16(2).i16(0);
    return w;
}

// A graph of four bytes whose web data record is damaged (an entry longer
// than the record): the chart copy made for the graph is deleted.
LeWriter graph_web_data_damaged() {
    LeWriter w;
    w.page(0, 0, 144, 240);
    w = item_prefix(w, 8, 34 + 1);
    // The 4 graph bytes are whole, so the failure comes only at the record with tag 9: it has 4
    // bytes, and an entry of 100 cannot fit.
    w.i16(1).text("g").i32(4).text("abcd").i16(9).i16(4).i16(1).i16(100).i16(2).i16(0);
    return w;
}

LeWriter text_past_record() {
    LeWriter w;
    w.page(0, 0, 144, 240);
    w = item_prefix(w, 3, 38 + 2);
    // The record's own length is right, 28 + 2 + 2 + 2 + 4 + 2 = 40; just the inner text length is
    // wrong, 30 where 2 bytes of text stand.
    w.i16(30).text("ab").i16(0).i32(0).i16(240).i16(2).i16(0);
    return w;
}

TEST_F(RwMetafileTest, DamagedFilesFailClearly) {
    const DamageCase cases[] = {
        {"bad magic", bad_magic(), false, false},
        {"a record longer than the file", long_record(), true, false},
        {"a next-page offset pointing backwards", backwards(), false, false},
        {"a next-page offset pointing at its own page", self_loop(), false, false},
        {"an image block larger than the rest of the file", huge_image(), true, false},
        {"a graph byte count past the end", graph_past_end(), true, false},
        {"a graph followed by damaged web data", graph_web_data_damaged(), true, false},
        {"a text length past its record", text_past_record(), true, false},
        {"a capability string past its record", {}, false, false, capability_file(capability_string(1, 40, "short"))},
        {"a font's select string past its record", {}, false, false,
         capability_file(ost_test::BeBytes().u8(230).u16(4).text("Mono").u16(9).text("<M>"))},
        {"a capability number cut short", {}, false, false, capability_file({4, 0})},
        {"a capability tag of no entry", {}, false, false, capability_file({99, 0, 1})},
        {"a capability record longer than the file", {}, false, false,
         ost_test::ObjWriter().header(1537, 14).raw_long_header(1, 0, 0, 0x70000000).raw({1, 0, 1, 'x'}).end().bytes()},
    };
    TempDir dir;
    rw_test::MessageCapture messages;
    const rw_test::TempFolder temporary;
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.capability.empty()) {
            // Emptied so that the count of exactly one message below belongs to this case alone.
            messages.clear();
            const std::string path = dir.write("damaged.cap", c.capability);
            EXPECT_EQ(rw_device_open_named("rwmetafile", dir.file("out.rwm").c_str(), nullptr, 0, nullptr, nullptr,
                                           path.c_str()),
                      0u);
            ASSERT_EQ(messages.shown().size(), 1u);
            EXPECT_TRUE(messages.said("The binary report file is corrupt.")) << messages.shown()[0];
            continue;
        }
        const std::string path = dir.write("damaged.rwm", c.file.bytes);
        MetafileReader* r = metafile_open(path.c_str());
        EXPECT_EQ(r != nullptr, c.opens);
        if (r == nullptr) continue;
        Played p;
        EXPECT_EQ(metafile_play_page(r, record_played, &p) == 0, c.plays);
        Played rest;
        // Plays the whole file again from page 1 after the first attempt. The result is not
        // checked: the call must only come back and leave no temporary file.
        metafile_select_page(r, 0, 1);
        metafile_play_rest(r, record_played, &rest);
        metafile_close(r);
        // No damaged record leaves a temporary file behind.
        EXPECT_TRUE(std::filesystem::is_empty(temporary.dir().path()));
    }
}

}  // namespace
