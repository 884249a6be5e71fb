// Virtual printers: page sizes from DEVMODE, printers from the system
// profile, documents with their pages and paint logs, and output files.
#include <gtest/gtest.h>

#include <unistd.h>

#include "foundation/pngimage.h"
#include "support/tempdir.h"
#include "support/winsys_harness.h"

namespace {

// Prints to virtual printers and checks page sizes, printer lookup and finished documents. A
// printer DC is made by name, and a DEVMODE given at creation or by a reset sets its paper.
// Drawing goes between StartPage and EndPage, within StartDoc and EndDoc. Ending the document is
// what writes its pages as PNG files, while aborting discards them.
class Printing : public ::testing::Test {
protected:
    void SetUp() override { winsys_test_reset(); }
    static HDC printer(const DEVMODEA* mode = nullptr) { return CreateDCA("WINSPOOL", "winsys printer", nullptr, mode); }
};

TEST_F(Printing, PageSizesFollowTheDevmode) {
    HDC dc = printer();
    ASSERT_NE(dc, nullptr);
    // Letter paper is 8.5 by 11 inches, which at 100 pixels an inch gives 850 by 1100.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 850);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1100);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 100);
    HANDLE handle = nullptr;
    char name[] = "winsys printer";
    ASSERT_TRUE(OpenPrinterA(name, &handle, nullptr));
    // Without an output buffer and with mode 0, the call answers the buffer size a DEVMODE needs.
    const LONG size = DocumentPropertiesA(nullptr, handle, name, nullptr, nullptr, 0);
    ASSERT_EQ(size, static_cast<LONG>(sizeof(DEVMODEA)));
    DEVMODEA mode{};
    ASSERT_EQ(DocumentPropertiesA(nullptr, handle, name, &mode, nullptr, DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(mode.dmPaperSize, DMPAPER_LETTER);
    mode.dmOrientation = DMORIENT_LANDSCAPE;
    // dmFields tells which members count, so the orientation's bit is set along with its value.
    mode.dmFields |= DM_ORIENTATION;
    // The reset changes the DC in place and answers the same handle, so dc stays valid.
    ASSERT_EQ(ResetDCA(dc, &mode), dc);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1100);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 850);
    DEVMODEA custom = mode;
    custom.dmOrientation = DMORIENT_PORTRAIT;
    custom.dmPaperSize = DMPAPER_USER;
    // Paper sizes are in tenths of a millimetre: 1270 is 127 mm, or 5 inches, hence 500 pixels
    // each way.
    custom.dmPaperWidth = 1270;
    custom.dmPaperLength = 1270;
    custom.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    ResetDCA(dc, &custom);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 500);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 500);
    ClosePrinter(handle);
    DeleteDC(dc);
}

TEST_F(Printing, PrintersComeFromTheSystemProfile) {
    // Tried before the profile names this printer, so the success below must come from the added
    // entry.
    EXPECT_EQ(CreateDCA("WINSPOOL", "second", nullptr, nullptr), nullptr);
    ASSERT_TRUE(WriteProfileStringA("devices", "second", "winspool,LPT2:"));
    HDC dc = CreateDCA("WINSPOOL", "second", nullptr, nullptr);
    EXPECT_NE(dc, nullptr);
    EXPECT_EQ(CreateDCA("WINSPOOL", "no such printer", nullptr, nullptr), nullptr);
    DeleteDC(dc);
}

TEST_F(Printing, DocumentsKeepTheirPagesAndWriteTheOutputAtTheEnd) {
    ost_test::TempDir dir;
    // A prefix rather than a full file name: each page adds its number and ".png".
    const std::string out = dir.path() + "/out";
    HDC dc = printer();
    DOCINFOA info{sizeof(DOCINFOA), "report", out.c_str(), nullptr, 0};
    ASSERT_GT(StartDocA(dc, &info), 0);
    for (COLORREF colour : {RGB(255, 0, 0), RGB(0, 0, 255)}) {
        ASSERT_GT(StartPage(dc), 0);
        HBRUSH b = CreateSolidBrush(colour);
        RECT r{10, 10, 50, 50};
        FillRect(dc, &r, b);
        DeleteObject(b);
        ASSERT_GT(EndPage(dc), 0);
    }
    // access answers nonzero when the file is not there.
    EXPECT_NE(access((out + "-1.png").c_str(), F_OK), 0);  // nothing until the end
    ASSERT_GT(EndDoc(dc), 0);
    const auto& docs = winsys::printed_documents();
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_EQ(docs[0].pages.size(), 2u);
    EXPECT_EQ(docs[0].name, "report");
    EXPECT_EQ(docs[0].pages[1].pixel(20, 20), RGB(0, 0, 255));
    // The page starts white, and (60, 60) lies outside the filled square, which ends at 50.
    EXPECT_EQ(docs[0].pages[1].pixel(60, 60), RGB(255, 255, 255));
    // One fill was drawn on the first page, so its log holds one entry.
    ASSERT_EQ(docs[0].logs[0].size(), 1u);
    EXPECT_EQ(docs[0].logs[0][0].colour, RGB(255, 0, 0));
    for (const char* page : {"-1.png", "-2.png"}) {
        PngImage* image = png_image_read((out + page).c_str());
        ASSERT_NE(image, nullptr) << page;
        EXPECT_EQ(image->width, 850u);
        png_image_free(image);
    }
    // An aborted document keeps no page and writes no file.
    const std::string aborted = dir.path() + "/aborted";
    DOCINFOA other{sizeof(DOCINFOA), "dropped", aborted.c_str(), nullptr, 0};
    // The same DC takes a second document once the first has ended.
    ASSERT_GT(StartDocA(dc, &other), 0);
    StartPage(dc);
    EndPage(dc);
    ASSERT_GT(AbortDoc(dc), 0);
    // Still the finished report alone; the aborted document was not added.
    EXPECT_EQ(winsys::printed_documents().size(), 1u);
    EXPECT_NE(access((aborted + "-1.png").c_str(), F_OK), 0);
    DeleteDC(dc);
}

}  // namespace
