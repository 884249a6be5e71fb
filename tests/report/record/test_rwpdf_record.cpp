// The PDF driver against a library that records its operations, loaded
// first under the real library's name. The driver loads its library once per
// run, so the case of a library that cannot be loaded comes first, before
// the recording library is in the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/osfile.h"
#include "pdf_record.h"
#include "platform/dynlib.h"
#include "platform/pdf/pdfrequest.h"
#include "report/rw_output_support.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwpdf.h"
#include "report/rwservice.h"
#include "support/tempdir.h"

namespace {

using ost_test::TempDir;
using rw_test::emit;
using rw_test::end_band;
using rw_test::text_item;

RwHandle open_pdf(const std::string& file) {
    PageSettings page;
    rw_page_settings_clear(&page);
    page.width = 12240;
    page.height = 15840;
    const RwHandle device = rw_device_open_named("pdf", file.c_str(), nullptr, 0, &page, nullptr, nullptr);
    if (device != 0) rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
    return device;
}

TEST(RwPdfLibrary, ALibraryThatCannotBeLoadedFailsTheOpen) {
    rw_drivers_init();
    rw_error_reset();
    rw_test::MessageCapture messages;
    TempDir dir;
    const RwHandle device = open_pdf(dir.file("none.pdf"));
    EXPECT_EQ(device, 0);
    if (device != 0) rw_device_close(device);
    EXPECT_EQ(messages.count("libVelPDF32.so"), 1) << (messages.shown().empty() ? "" : messages.shown()[0]);
    EXPECT_TRUE(messages.said("Unexpected libharu library error in PDF driver.")) << messages.shown().size();
    rw_error_reset();
}

class RwPdfRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        int error = 0;
        if (library_ == nullptr) library_ = dynlib_open(OST_VELPDF_RECORD, &error);
        ASSERT_NE(library_, nullptr) << dynlib_last_error_text();
        auto access = reinterpret_cast<PdfRecordAccess>(dynlib_symbol(library_, "rw_pdf_record"));
        ASSERT_NE(access, nullptr);
        record_ = access();
        *record_ = PdfRecord{};
        rw_drivers_init();
        rw_error_reset();
    }
    void TearDown() override { rw_error_reset(); }

    // Two texts in a font, one band, and the close; the close's result.
    int print_two(const char* font) {
        const RwHandle device = open_pdf(dir_.file("out.pdf"));
        EXPECT_NE(device, 0);
        if (device == 0) return -2;
        for (int x : {0, 1000}) {
            OutputItem item = text_item(x == 0 ? "one" : "two", x, 0, font);
            rw_device_prepare_item(device, &item);
            emit(device, item);
        }
        end_band(device, 240);
        return rw_device_close(device);
    }

    TempDir dir_;
    PdfRecord* record_ = nullptr;
    static void* library_;
};

void* RwPdfRecordTest::library_ = nullptr;

TEST_F(RwPdfRecordTest, TwoTextsInOneFontAndSizeSelectTheFontOnce) {
    rw_test::MessageCapture messages;
    EXPECT_EQ(print_two("Helvetica"), 0);
    EXPECT_EQ(record_->count(PDF_OP_SELECT_FONT), 1);
    EXPECT_EQ(record_->count(PDF_OP_SHOW_TEXT), 2);
    EXPECT_EQ(record_->opened, std::vector<std::string>{"Helvetica"});
    EXPECT_TRUE(messages.shown().empty()) << messages.shown()[0];
    // The document the library handed out is the output.
    const std::vector<uint8_t> bytes = ost_test::read_file(dir_.file("out.pdf"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "%PDF-1.3\n%recorded\n");
}

TEST_F(RwPdfRecordTest, AnUnknownFontPrintsInTheDefaultFontAndIsNamedAtClose) {
    rw_test::MessageCapture messages;
    print_two("No Such Font");
    // Resolved once for both texts: the default font is opened and selected once.
    ASSERT_FALSE(record_->opened.empty());
    EXPECT_EQ(record_->opened.back(), "Courier");
    EXPECT_EQ(std::count(record_->opened.begin(), record_->opened.end(), "Courier"), 1);
    EXPECT_EQ(record_->count(PDF_OP_SELECT_FONT), 1);
    EXPECT_EQ(messages.count("Could not use - using default font No Such Font"), 1);
    EXPECT_EQ(messages.count("Error resolving font."), 1);
}

TEST_F(RwPdfRecordTest, TheEncodingFollowsTheCharacterSetCodeOncePerDocument) {
    struct Case {
        int charset;
        const char* encoding;
    };
    const Case cases[] = {
        {5, "ISO8859-2"},   {9, "ISO8859-6"},   {13, "ISO8859-10"}, {109, "ISO8859-13"},
        {111, "ISO8859-15"}, {2250, "CP1250"},  {2252, "CP1252"},   {2258, "CP1258"},
        {0, "StandardEncoding"}, {4, "StandardEncoding"}, {14, "StandardEncoding"},
        {106, "StandardEncoding"}, {112, "StandardEncoding"}, {2259, "StandardEncoding"},
    };
    const int saved = rt_charset_code;
    for (const Case& c : cases) {
        *record_ = PdfRecord{};
        rt_charset_code = c.charset;
        EXPECT_EQ(print_two("Helvetica"), 0) << c.charset;
        EXPECT_EQ(record_->encoding, c.encoding) << c.charset;
        EXPECT_EQ(record_->count(PDF_OP_ENCODING), 1) << c.charset;
        // Chosen before the first font is opened.
        const auto first = [&](int op) { return std::find(record_->operations.begin(), record_->operations.end(), op); };
        EXPECT_LT(first(PDF_OP_ENCODING), first(PDF_OP_OPEN_FONT)) << c.charset;
        EXPECT_STREQ(rw_pdf_encoding(c.charset), c.encoding);
    }
    rt_charset_code = saved;
}

// A replaced output file gets the whole document or, when the library fails
// while handing it out, is removed; no temporary file stays beside it.
TEST_F(RwPdfRecordTest, AReplacedFileIsWrittenWholeOrNotAtAll) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the library fails" : "the document is complete");
        *record_ = PdfRecord{};
        if (fails) {
            record_->fail_operation = PDF_OP_NEXT_PIECE;
            record_->error_code = 4100;
        }
        rw_test::MessageCapture messages;
        print_two("Courier");   // the output file is replaced
        const std::string path = dir_.file("out.pdf");
        if (fails) {
            EXPECT_FALSE(std::filesystem::exists(path));
        } else {
            const std::vector<uint8_t> bytes = ost_test::read_file(path);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "%PDF-1.3\n%recorded\n");
        }
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) files += entry.path().filename() == "out.pdf" ? 0 : 1;
        EXPECT_EQ(files, 0);
    }
}

TEST_F(RwPdfRecordTest, ALibraryErrorIsReportedOnceAtClose) {
    record_->fail_operation = PDF_OP_SHOW_TEXT;
    record_->error_code = 4100;
    record_->error_detail = 7;
    rw_test::MessageCapture messages;
    print_two("Courier");
    EXPECT_EQ(record_->count(PDF_OP_SHOW_TEXT), 2);
    EXPECT_EQ(messages.count("Libharu error no: 4100 detail no: 7"), 1);
    EXPECT_EQ(messages.count("Unexpected libharu library error in PDF driver."), 1);
    // Nothing of the library's was shown while the report ran: the error comes
    // after the document was handed out.
    ASSERT_FALSE(record_->operations.empty());
    EXPECT_EQ(record_->operations.back(), PDF_OP_FREE);
    EXPECT_GE(record_->count(PDF_OP_NEXT_PIECE), 1);
}

}  // namespace
