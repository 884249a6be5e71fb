// The HTML driver: the fixture report as a golden document with its side
// files, the cases of the document's form, web data carried through a
// report metafile, the navigation images of the report writer's library, and
// a picture's side file that a link planted at its name cannot reach.
//
// The test stands in for open itself (below); a fortified build's inline
// wrapper of open would clash with it.
#undef _FORTIFY_SOURCE
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/lib8.h"
#include "foundation/libscreen.h"
#include "foundation/osfile.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwhtml.h"
#include "report/rwmetafile.h"
#include "report/rwpicread.h"
#include "report/rwservice.h"
#include "rw_fixture_report.h"
#include "rw_output_support.h"
#include "sm_alloc.h"
#include "sm_lib.h"
#include "support/tempdir.h"

// Stands for another user of the output's directory: while a target is set,
// a JPEG side file that has just been made exclusively is swapped for a link
// to the target, as someone watching the directory could do.
namespace {
std::string g_side_link_to;
}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    using Real = int (*)(const char*, int, ...);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "open"));
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    const int fd = real(path, flags, mode);
    const size_t length = std::strlen(path);
    if (fd >= 0 && (flags & O_EXCL) != 0 && !g_side_link_to.empty() && std::strstr(path, "rwhTMP") != nullptr &&
        length > 4 && std::strcmp(path + length - 4, ".jpg") == 0) {
        ::unlink(path);
        if (::symlink(g_side_link_to.c_str(), path) != 0) ADD_FAILURE() << "plant a link";
    }
    return fd;
}

namespace {

using ost_test::TempDir;
using rw_test::emit;
using rw_test::end_band;
using rw_test::text_item;

namespace fs = std::filesystem;

std::string read_text(const std::string& file) {
    const std::vector<uint8_t> bytes = ost_test::read_file(file);
    return std::string(bytes.begin(), bytes.end());
}

// The document with this process's id in side file names replaced by "PID"
// and their sequence numbers, which count on across the process, numbered from
// 1 in the order of their first use in this document.
std::string mask_pid(std::string text) {
    const std::string pid = "rwhTMP" + std::to_string(sys_process_id()) + "-";
    std::vector<std::string> seen;
    for (size_t at = text.find(pid); at != std::string::npos; at = text.find(pid, at + 1)) {
        const size_t digits = at + pid.size();
        size_t end = digits;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        const std::string number = text.substr(digits, end - digits);
        size_t index = 0;
        while (index < seen.size() && seen[index] != number) ++index;
        if (index == seen.size()) seen.push_back(number);
        text.replace(at, end - at, "rwhTMPPID-" + std::to_string(index + 1));
    }
    return text;
}

std::vector<std::string> files_with_extension(const std::string& dir, const std::string& extension) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == extension) found.push_back(entry.path().filename().string());
    }
    return found;
}

class RwHtmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        rw_drivers_init();
        rw_error_reset();
        kv_lib8_register();
        const char* base = std::getenv("OST_BASE_DIR");
        ASSERT_NE(base, nullptr);
        library_ = sm_l_open((std::string(base) + "/ostrw5.lib").c_str());
        ASSERT_GE(library_, 0);
    }
    void TearDown() override {
        if (library_ >= 0) sm_l_close(library_);
        rw_error_reset();
    }
    // A device of the HTML driver writing to a new file, on a page of 50
    // columns by 20 lines without margins (or the page given).
    RwHandle open(const std::string& file, PageSettings* given = nullptr) {
        PageSettings page;
        rw_page_settings_clear(&page);
        page.width = 7200;
        page.height = 4800;
        page.left = page.right = page.top = page.bottom = 0;
        const RwHandle device =
            rw_device_open_named("html", file.c_str(), nullptr, 0, given != nullptr ? given : &page, nullptr, nullptr);
        EXPECT_NE(device, 0);
        if (device != 0) {
            rw_device_get(device)->truncate = 1;
            rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
        }
        return device;
    }
    std::string close_and_read(RwHandle device, const std::string& file) {
        rw_device_close(device);
        return read_text(file);
    }
    TempDir dir_;
    int library_ = -1;
};

TEST_F(RwHtmlTest, FixtureReportGoldenWithItsSideFiles) {
    const std::string file = dir_.file("fixture.html");
    // A navigation image of that name already there stays as it is.
    const std::string own_next = dir_.write("rwwebpgd.gif", std::vector<uint8_t>{'o', 'w', 'n'});
    const RwHandle device = open(file);
    ASSERT_NE(device, 0);
    rw_device_set_title(device, "Sales <fixture> & \"friends\"");
    rw_test::write_fixture_report(device);
    const std::string html = close_and_read(device, file);
    const std::string masked = mask_pid(html);
    rw_test::expect_golden("fixture_report.html", std::vector<uint8_t>(masked.begin(), masked.end()));

    // The picture on both pages is written once, as a JPEG side file.
    const std::vector<std::string> jpegs = files_with_extension(dir_.path(), ".jpg");
    ASSERT_EQ(jpegs.size(), 1u);
    size_t uses = 0;
    for (size_t at = html.find("<IMG SRC=\"" + jpegs[0] + "\""); at != std::string::npos;
         at = html.find("<IMG SRC=\"" + jpegs[0] + "\"", at + 1))
        ++uses;
    EXPECT_EQ(uses, 2u);
    const std::vector<uint8_t> jpeg = ost_test::read_file(dir_.file(jpegs[0]));
    ASSERT_GE(jpeg.size(), 2u);
    EXPECT_EQ(jpeg[0], 0xff);
    EXPECT_EQ(jpeg[1], 0xd8);

    // The navigation images in use are copied next to the document and read
    // as pictures; the one that was there already is kept.
    for (const char* used : {"rwwebpgu.gif", "rwwebpui.gif", "rwwebtop.gif", "rwwebtpi.gif", "rwwebind.gif"}) {
        SCOPED_TRACE(used);
        ASSERT_TRUE(fs::exists(dir_.file(used)));
        EXPECT_TRUE(gif_read(dir_.file(used).c_str()).has_value());
    }
    EXPECT_FALSE(fs::exists(dir_.file("rwwebbck.gif")));   // no back link: not used
    EXPECT_EQ(read_text(own_next), "own");
}

int refuse_renames(OsIoOperation op, FILE*, size_t) { return op == OsIoOperation::rename ? ENOSPC : 0; }

// The navigation images belong to the document: one that cannot be put next
// to it makes the output a failure, not a document that seems whole.
TEST_F(RwHtmlTest, ANavigationImageThatCannotBeWrittenFailsTheOutput) {
    const std::string file = dir_.file("images.html");
    const RwHandle device = open(file);
    ASSERT_NE(device, 0);
    rw_test::write_fixture_report(device);
    ASSERT_EQ(rw_error_worst(), 0u);
    os_io_fault_hook = refuse_renames;
    rw_device_close(device);
    os_io_fault_hook = nullptr;
    EXPECT_EQ(rw_error_worst() & 0xffff, 90u);   // the output cannot be written
    EXPECT_FALSE(fs::exists(dir_.file("rwwebpgu.gif")));
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos) << entry.path();   // no new file left
    }
}

// The navigation images are put next to the document as new files: a link at
// an image's name, to a file of the user's or to nothing yet, is never written
// through; the images at free names are written.
TEST_F(RwHtmlTest, ANavigationImageIsNeverWrittenThroughALinkAtItsName) {
    const std::string kept = dir_.write("kept.txt", std::string_view("the user's own"));
    fs::create_directory(dir_.file("elsewhere"));
    const std::string made = dir_.file("elsewhere/made.gif");
    ASSERT_EQ(::symlink(made.c_str(), dir_.file("rwwebpui.gif").c_str()), 0);
    ASSERT_EQ(::symlink(kept.c_str(), dir_.file("rwwebpgd.gif").c_str()), 0);
    const std::string file = dir_.file("links.html");
    const RwHandle device = open(file);
    ASSERT_NE(device, 0);
    rw_test::write_fixture_report(device);
    rw_device_close(device);
    EXPECT_EQ(rw_error_worst(), 0u);
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(read_text(kept), "the user's own");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_.file("rwwebind.gif"))));
    EXPECT_EQ(read_text(dir_.file("rwwebind.gif")).substr(0, 3), "GIF");
}

TEST_F(RwHtmlTest, EveryNavigationImageIsInTheLibrary) {
    for (int index = 0; index < RW_WEB_IMAGES; ++index) {
        SCOPED_TRACE(html_image_file(index));
        char* temp = lib_member_extract_binary(html_image_file(index));
        ASSERT_NE(temp, nullptr);
        const auto picture = gif_read(temp);
        std::remove(temp);
        sm_ffree(temp);
        ASSERT_TRUE(picture.has_value());
    }
}

// What a document holds for some items, in order, and what it must not hold.
struct HtmlCase {
    const char* what;
    void (*items)(RwHandle device);
    std::vector<std::string> want;
    std::vector<std::string> absent;
};

void one_text(RwHandle device) {
    emit(device, text_item("x", 0, 0));
    end_band(device, 240);
}

// An item at column 5 after one that ended at column 8.
void overlapping(RwHandle device) {
    emit(device, text_item("abcdefgh", 0, 0));
    emit(device, text_item("ijklmn", 500, 0));
    end_band(device, 240);
}

void sized(RwHandle device) {
    for (int size : {240, 480}) {
        OutputItem item = text_item("s", 0, 0, "Times");
        static_cast<TextRun*>(item.payload)->size = size;
        emit(device, item);
        end_band(device, size == 240 ? 240 : 480);
    }
}

void escaped_text(RwHandle device) {
    emit(device, text_item("a <b> & \"c\"", 0, 0x15));
    end_band(device, 240);
}

void second_line(RwHandle device) {
    end_band(device, 480);
    emit(device, text_item("y", 1000, 0));
    end_band(device, 720);
}

TEST_F(RwHtmlTest, Cases) {
    const HtmlCase cases[] = {
        {"a one-page report: inactive Previous and Top, Next to page 2, the table, an index of one entry",
         one_text,
         {"<H3><A NAME=\"ROPAGE1\"><HR><TABLE WIDTH=100%><TR><TD>\n"
          "<IMG ALT=\"Previous\" SRC=\"rwwebpui.gif\" BORDER=0>"
          "<A HREF=\"#ROPAGE2\"><IMG ALT=\"Next\" SRC=\"rwwebpgd.gif\" BORDER=0></A>\n"
          "<IMG ALT=\"Top\" SRC=\"rwwebtpi.gif\" BORDER=0>"
          "<A HREF=\"#ROINDEX\"><IMG ALT=\"Index\" SRC=\"rwwebind.gif\" BORDER=0></A></TD>\n"
          "</TR></TABLE><HR></A></H3>\n",
          "<TABLE CELLSPACING=0 CELLPADDING=0>\n<TR>\n<TD>&nbsp;</TD>",
          "<TD NOWRAP VALIGN=baseline><FONT SIZE=2>x</FONT></TD>\n",
          "</TR></TABLE>\n",
          "<TR><TD VALIGN=center ROWSPAN=1>Page Index</TD>\n<TD CENTER><A HREF=\"#ROPAGE1\">1</A></TD>\n</TR></TABLE>",
          "</BODY>\n"},
         {"rwwebpgu.gif", "rwwebtop.gif", "#ROPAGE0", "ROPAGE1\">1</A></TD>\n<TD"}},
        {"an item at column 5 after one that ended at column 8 starts at 8 and loses 3 columns",
         overlapping,
         {"<TD NOWRAP COLSPAN=8 VALIGN=baseline><FONT SIZE=2>abcdefgh</FONT></TD>\n"
          "<TD NOWRAP COLSPAN=3 VALIGN=baseline><FONT SIZE=2>ijklmn</FONT></TD>\n"},
         {}},
        {"12 points give SIZE=2 and 24 points SIZE=7",
         sized,
         {"<FONT SIZE=2 FACE=\"Times\">s</FONT>", "<FONT SIZE=7 FACE=\"Times\">s</FONT>"},
         {}},
        {"texts are escaped with non-breaking blanks; bold, italic and underline nest",
         escaped_text,
         {"<B><I><U>a&nbsp;&lt;b&gt;&nbsp;&amp;&nbsp;&quot;c&quot;</U></I></B></FONT>"},
         {}},
        {"rows before a band are filled and a later item starts after empty columns",
         second_line,
         {"</TR><TR>\n\n<TD COLSPAN=50>&nbsp;</TD></TR><TR><TD COLSPAN=50>&nbsp;</TD></TR><TR><TD COLSPAN=50>&nbsp;</TD></TR><TR>\n"
          "<TD COLSPAN=10>&nbsp;</TD><TD NOWRAP VALIGN=baseline><FONT SIZE=2>y</FONT></TD>\n"},
         {}},
    };
    for (const HtmlCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir_.file("case.html");
        std::remove(file.c_str());
        const RwHandle device = open(file);
        ASSERT_NE(device, 0);
        rw_device_set_title(device, "T<1> & \"2\"");
        c.items(device);
        const std::string html = close_and_read(device, file);
        EXPECT_EQ(html.rfind("<HEAD><TITLE>T&lt;1&gt; &amp; &quot;2&quot;</TITLE>  </HEAD>\n<BODY >\n", 0), 0u) << html;
        size_t at = 0;
        for (const std::string& want : c.want) {
            const size_t found = html.find(want, at);
            ASSERT_NE(found, std::string::npos) << want << "\n" << html.substr(html.find("</TR><TR>"));
            at = found + want.size();
        }
        for (const std::string& absent : c.absent) EXPECT_EQ(html.find(absent), std::string::npos) << absent;
    }
}

TEST_F(RwHtmlTest, UnsetPageValuesGiveOneColumnOfTwentyFiveRows) {
    const std::string file = dir_.file("unset.html");
    const RwHandle device = rw_device_open_named("html", file.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(device, 0);
    rw_device_get(device)->truncate = 1;
    rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
    const PageSettings& page = rw_device_get(device)->page;
    EXPECT_EQ(page.width, 0);
    EXPECT_EQ(page.height, 6000);
    EXPECT_EQ(page.left + page.right + page.top + page.bottom, 0);
    emit(device, text_item("x", 0, 0));
    end_band(device, 240);
    const std::string html = close_and_read(device, file);
    EXPECT_NE(html.find("<TABLE CELLSPACING=0 CELLPADDING=0>\n<TR>\n<TD>&nbsp;</TD></TR><TR>\n"), std::string::npos)
        << html;
    size_t breaks = 0;
    for (size_t at = html.find("<BR>"); at != std::string::npos; at = html.find("<BR>", at + 1)) ++breaks;
    EXPECT_EQ(breaks, 25u);
}

TEST_F(RwHtmlTest, WithoutAnOutputFileTheOpenFails) {
    rw_test::MessageCapture messages;
    EXPECT_EQ(rw_device_open_named("html", nullptr, nullptr, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(rw_device_open_named("html", dir_.file("no/such/dir/out.html").c_str(), nullptr, 0, nullptr, nullptr,
                                   nullptr),
              0);
}

TEST_F(RwHtmlTest, WebDataRecordsRoundTripAndDamageIsRefused) {
    WebData data;
    data.pairs = {{RW_WEB_LINK, "a\"b"}, {RW_WEB_ON_CLICK, ""}};
    data.scripts = {"var x = 1;", std::string(300, 's')};
    const std::vector<uint8_t> record = webdata_record(&data);
    EXPECT_EQ(record.size(), 4u + 3u + 4u + 4u + 10u + 4u + 300u);
    WebData* back = webdata_read(record.data(), record.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pairs, data.pairs);
    EXPECT_EQ(back->scripts, data.scripts);
    EXPECT_STREQ(webdata_find(back, RW_WEB_LINK), "a\"b");
    EXPECT_EQ(webdata_find(back, RW_WEB_LABEL), nullptr);
    webdata_free(back);
    for (size_t cut : {size_t{1}, size_t{3}, size_t{5}, record.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(webdata_read(record.data(), cut), nullptr);
    }
}

// Items carrying web data are written to a metafile (record 9 after each)
// and the metafile is played into the HTML driver.
TEST_F(RwHtmlTest, WebDataThroughAMetafile) {
    const std::string meta = dir_.file("web.rwm");
    PageSettings page;
    rw_page_settings_clear(&page);
    page.width = 7200;
    page.height = 4800;
    page.left = page.right = page.top = page.bottom = 0;
    WebData page_web;
    page_web.pairs = {{RW_WEB_HEAD_MARKUP, "<META NAME=x>"}, {RW_WEB_ON_LOAD, "go(\"1\")"}};
    page_web.scripts = {"function go(a) {}"};
    page.web_data = &page_web;
    const RwHandle writer = rw_device_open_named("rwmetafile", meta.c_str(), nullptr, 0, &page, nullptr, nullptr);
    ASSERT_NE(writer, 0);
    rw_page_settings_to_twips(&rw_device_get(writer)->page, 144, 240);

    const std::string long_script(5000, 'j');
    OutputItem link = text_item("go", 0, 0);
    auto* link_web = webdata_new();
    link_web->pairs = {{RW_WEB_LINK, "page.html?q=\"x\""},
                       {RW_WEB_ON_CLICK, "alert('a<b')"},
                       {RW_WEB_LINK_ATTRIBUTES, "TARGET=\"_blank\""},
                       {RW_WEB_PREFIX_MARKUP, "<EM>"},
                       {RW_WEB_SUFFIX_MARKUP, "</EM>"}};
    link_web->scripts = {long_script};
    link.web_data = link_web;
    emit(writer, link);
    OutputItem picture = rw_test::picture_item("logo.gif", rw_test::fixture_picture(), 1000, 400, 200);
    auto* picture_web = webdata_new();
    picture_web->pairs = {{RW_WEB_ATTRIBUTES, "border=2 HSPACE=\"BORDER=1\""}, {RW_WEB_LABEL, "a \"logo\""}};
    picture.web_data = picture_web;
    emit(writer, picture);
    end_band(writer, 240);
    rw_device_close(writer);

    MetafileReader* reader = metafile_open(meta.c_str());
    ASSERT_NE(reader, nullptr);
    const std::string file = dir_.file("web.html");
    const RwHandle device = open(file);
    ASSERT_NE(device, 0);
    EXPECT_EQ(rw_device_print_metafile(device, reader, 1, 1), 0);
    const std::string html = close_and_read(device, file);
    metafile_close(reader);

    const std::vector<std::string> want = {
        // The page's web data: head markup as it is, the handler escaped, the script.
        "</TITLE> <META NAME=x> </HEAD>\n<BODY onLoad=\"go(&quot;1&quot;)\" >\n<SCRIPT>\nfunction go(a) {}\n</SCRIPT>\n",
        // The script line is written whole; the link and its handler escaped,
        // the link attributes after the handlers unchanged, the markup around
        // the text.
        "<TD NOWRAP COLSPAN=2 VALIGN=baseline><SCRIPT>\n" + long_script +
            "\n</SCRIPT>\n<A HREF=\"page.html?q=&quot;x&quot;\" onClick=\"alert('a&lt;b')\" TARGET=\"_blank\">"
            "<EM><FONT SIZE=2>go</FONT></EM></A></TD>\n",
        // No built-in BORDER beside the image's own; the ALT text escaped.
        "<IMG SRC=\"rwhTMP",
        ".jpg\" HEIGHT=3 WIDTH=4 ALT=\"a &quot;logo&quot;\" border=2 HSPACE=\"BORDER=1\">",
    };
    size_t at = 0;
    for (const std::string& w : want) {
        const size_t found = html.find(w, at);
        ASSERT_NE(found, std::string::npos) << w.substr(0, 200) << "\n" << html.substr(0, 400);
        at = found + w.size();
    }
    EXPECT_EQ(html.find("BORDER=0>", html.find("<IMG SRC=\"rwhTMP")), std::string::npos);
}

// A picture's JPEG side file is written through what made it: a link that
// someone with a hand in the output's directory puts at its name right after
// it was made is never written through, and the file the link names (one of
// the user's) keeps its contents.
TEST_F(RwHtmlTest, APictureSideFileIsNeverWrittenThroughALinkPlantedAtItsName) {
    const std::string kept = dir_.write("kept.txt", std::string_view("the user's own"));
    const std::string file = dir_.file("side.html");
    const RwHandle device = open(file);
    ASSERT_NE(device, 0);
    g_side_link_to = kept;
    emit(device, rw_test::picture_item("logo.gif", rw_test::fixture_picture(), 1000, 400, 200));
    g_side_link_to.clear();
    end_band(device, 240);
    const std::string html = close_and_read(device, file);
    EXPECT_NE(html.find("<IMG SRC=\"rwhTMP"), std::string::npos) << html;
    EXPECT_EQ(read_text(kept), "the user's own");
}

TEST(RwHtmlAttributes, AnAttributeNamedInTheTextIsNotAddedAgain) {
    // Through the image cell of a picture without picture file: every
    // built-in attribute is checked against the item's attribute text.
    struct Case {
        const char* attributes;
        bool border;   // whether the built-in BORDER=0 is written
    };
    const Case cases[] = {
        {"border=2", false}, {"BORDER", false},           {"  Border = 1", false}, {"HSPACE=\"border=1\"", true},
        {"NOBORDER", true},  {"ALT='x' bOrDeR=3", false},
    };
    TempDir dir;
    rw_drivers_init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string file = dir.file("a.html");
        PageSettings page;
        rw_page_settings_clear(&page);
        page.width = 7200;
        page.height = 4800;
        const RwHandle device = rw_device_open_named("html", file.c_str(), nullptr, 0, &page, nullptr, nullptr);
        ASSERT_NE(device, 0);
        rw_device_get(device)->truncate = 1;
        rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
        OutputItem item = rw_test::picture_item("none.gif", nullptr, 0, 400, 100);
        auto* web = webdata_new();
        web->pairs = {{RW_WEB_ATTRIBUTES, c.attributes}};
        item.web_data = web;
        emit(device, item);
        end_band(device, 240);
        rw_device_close(device);
        const std::string html = read_text(file);
        const std::string want = std::string("<IMG SRC=\"none.gif\"") + (c.border ? " BORDER=0" : "") + " " +
                                 c.attributes + ">";
        EXPECT_NE(html.find(want), std::string::npos) << html;
    }
    rw_error_reset();
}

}  // namespace
