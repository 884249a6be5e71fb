// The report metafile's reader: pages chosen by each selection mode, the rest
// of a file played without its end records, charts carried in the file, and
// the page record a writer gives a page without margins or title.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/littleendian.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwmetafile.h"
#include "report/rwservice.h"
#include "rw_output_support.h"
#include "support/tempdir.h"

namespace {

using ost_test::read_file;
using ost_test::TempDir;
using rw_test::emit;
using rw_test::end_band;
using rw_test::text_item;

PageSettings plain_page() {
    PageSettings page;
    rw_page_settings_clear(&page);
    page.width = 12240;
    page.height = 15840;
    page.char_width = 144;
    page.line_height = 240;
    return page;
}

// A document of pages, each with one text naming its page, no title.
void write_pages(const std::string& path, int pages, PageSettings page) {
    const RwHandle device = rw_device_open_named("rwmetafile", path.c_str(), nullptr, 0, &page, nullptr, nullptr);
    ASSERT_NE(device, 0u);
    for (int n = 1; n <= pages; ++n) {
        emit(device, text_item(("page " + std::to_string(n)).c_str(), 0, 0));
        end_band(device, 240);
        rw_device_end_page(device);
    }
    rw_device_close(device);
}

struct Seen {
    std::vector<int> tags;
    std::vector<std::string> texts;
    std::vector<std::string> chart_bytes;   // the contents of each graph item's file; "-" for none
};

int seen(int tag, void* record, void* data) {
    auto* s = static_cast<Seen*>(data);
    s->tags.push_back(tag);
    if (tag == RW_MF_TEXT) {
        s->texts.push_back(static_cast<TextRun*>(static_cast<MetafileItem*>(record)->item.payload)->text);
    } else if (tag == RW_MF_GRAPH) {
        const auto* graph = static_cast<RwGraphPayload*>(static_cast<MetafileItem*>(record)->item.payload);
        if (graph->name == nullptr) {
            s->chart_bytes.push_back("-");
        } else {
            const std::vector<uint8_t> bytes = read_file(graph->name);
            s->chart_bytes.emplace_back(bytes.begin(), bytes.end());
            std::remove(graph->name);
        }
    }
    return 0;
}

class RwMetaPlayTest : public ::testing::Test {
protected:
    void SetUp() override { rw_drivers_init(); }
    TempDir dir_;
};

struct SelectCase {
    const char* what;
    int mode, n;
    int want_page;   // the current page afterwards (2 before)
};

const SelectCase kSelectCases[] = {
    {"mode 0 is the absolute page", 0, 3, 3},
    {"mode 1 counts back from the page count", 1, 2, 1},
    {"mode 2 moves from the current page", 2, 1, 3},
    {"mode 2 backwards", 2, -1, 1},
    {"a page beyond the count leaves the current one", 0, 4, 2},
    {"page 0 leaves the current one", 0, 0, 2},
    {"mode 1 past the first page leaves the current one", 1, 3, 2},
};

TEST_F(RwMetaPlayTest, PagesAreChosenByEachSelectionMode) {
    const std::string path = dir_.file("three.rwm");
    write_pages(path, 3, plain_page());
    for (const SelectCase& c : kSelectCases) {
        SCOPED_TRACE(c.what);
        MetafileReader* r = metafile_open(path.c_str());
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(metafile_select_page(r, 0, 2), 0);
        EXPECT_EQ(metafile_select_page(r, c.mode, c.n), 0);
        EXPECT_EQ(metafile_page_info(r, 1), c.want_page);
        Seen s;
        EXPECT_EQ(metafile_play_page(r, seen, &s), 0);
        EXPECT_EQ(s.texts, std::vector<std::string>{"page " + std::to_string(c.want_page)});
        metafile_close(r);
    }
}

// The rest of the file from the current page on: every record but the end
// records.
TEST_F(RwMetaPlayTest, TheRestOfTheFilePlaysWithoutItsEndRecords) {
    const std::string path = dir_.file("three.rwm");
    write_pages(path, 3, plain_page());
    MetafileReader* r = metafile_open(path.c_str());
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(metafile_select_page(r, 0, 2), 0);
    Seen s;
    EXPECT_EQ(metafile_play_rest(r, seen, &s), 0);
    EXPECT_EQ(s.tags, (std::vector<int>{1, 3, 4, 1, 3, 4}));
    EXPECT_EQ(s.texts, (std::vector<std::string>{"page 2", "page 3"}));
    metafile_close(r);
}

// A page without margins gets 0.25 in on each side (250 thousandths of an
// inch, its unit flags saying so until the page is converted to twips); a
// document without a title gets "Untitled".
TEST_F(RwMetaPlayTest, UnsetMarginsAndTitleGetTheirDefaults) {
    const std::string path = dir_.file("plain.rwm");
    write_pages(path, 1, plain_page());
    const std::vector<uint8_t> b = read_file(path);
    ASSERT_GT(b.size(), 60u);
    EXPECT_EQ(le_get_u16(b.data(), 4), 100u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 17), std::string("Untitled\0", 9));
    const size_t page = 8 + 9 + 4;   // the page record's data
    EXPECT_NE(le_get_u16(b.data(), page + 4), 0u);
    for (size_t field = 16; field <= 28; field += 4) EXPECT_EQ(le_get_u32(b.data(), page + field), 250u) << field;
}

// A chart item carries its chart file's bytes in the metafile; the writer
// deletes the chart file. Played back, the item names a new temporary copy of
// the bytes, or none when there were none.
TEST_F(RwMetaPlayTest, ChartsTravelInTheFileAndComeBackAsNewFiles) {
    const rw_test::TempFolder temporary;
    const std::string path = dir_.file("chart.rwm");
    PageSettings page = plain_page();
    const RwHandle device = rw_device_open_named("rwmetafile", path.c_str(), nullptr, 0, &page, nullptr, nullptr);
    ASSERT_NE(device, 0u);
    const std::string big(200, 'c');
    const std::vector<std::string> charts = {big, ""};
    std::vector<std::string> files;
    for (const std::string& contents : charts) {
        files.push_back(dir_.write("chart" + std::to_string(files.size()) + ".v", std::string_view(contents)));
        auto* graph = static_cast<RwGraphPayload*>(rw_alloc(sizeof(RwGraphPayload)));
        graph->name = rw_strndup(files.back().c_str(), -1);
        OutputItem item{};
        item.flags = RW_ITEM_CHART;
        item.width = 1000;
        item.height = 500;
        item.hscale = 144;
        item.vscale = 240;
        item.payload = graph;
        emit(device, item);
    }
    end_band(device, 240);
    rw_device_end_page(device);
    rw_device_close(device);
    for (const std::string& file : files) EXPECT_TRUE(read_file(file).empty()) << file << " stays";
    MetafileReader* r = metafile_open(path.c_str());
    ASSERT_NE(r, nullptr);
    Seen s;
    EXPECT_EQ(metafile_play_page(r, seen, &s), 0);
    EXPECT_EQ(s.chart_bytes, (std::vector<std::string>{big, "-"}));
    metafile_close(r);
}

}  // namespace
