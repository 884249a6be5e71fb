// Screen printing on the window layer's printer, and display bitmaps as
// device-independent bitmaps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "mswin/mwcontext.h"
#include "mswin/mwprint.h"
#include "platform/littleendian.h"
#include "support/mswin_harness.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"

namespace {

std::vector<std::string> g_messages;
int record_message(const char* text, int) {
    g_messages.emplace_back(text != nullptr ? text : "");
    return 1;   // taken: no message box waits for an answer
}

class ScreenPrinting : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        g_messages.clear();
        saved_ = msg_set_intercept(record_message);
    }
    void TearDown() override {
        msg_set_intercept(saved_);
        mswin_test_forget();
    }
    MsgInterceptHook saved_ = nullptr;
};

TEST_F(ScreenPrinting, FrameImageScaledToThePage) {
    HWND frame = mw_context().frame;
    MoveWindow(frame, 0, 0, 1024, 300, TRUE);
    winsys::run_until_idle();
    const size_t before = winsys::printed_documents().size();
    winsys::play(winsys::Script().answer_print("winsys printer"));
    sm_mw_PrintScreen(3, 1);
    const auto& documents = winsys::printed_documents();
    ASSERT_EQ(documents.size(), before + 1);
    const winsys::PrintedDocument& d = documents.back();
    EXPECT_EQ(d.name, "Velmora Screen Print");
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_TRUE(g_messages.empty());
    // 1024 pixels at 96 per inch are 1066 dots at 100, more than the page's
    // 850: the image is 850 wide and 300 * 100 / 96 * 850 / 1066 high.
    const winsys::Image& page = d.pages[0];
    const uint32_t white = 0xFFFFFF;
    auto ink = [&](int x, int y) { return (page.pixels[static_cast<size_t>(y) * page.width + x] & 0xFFFFFF) != white; };
    ASSERT_EQ(page.width, 850);
    const int want_height = 312 * 850 / 1066;
    int last_row = -1;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            if (ink(x, y)) last_row = y;
        }
    }
    EXPECT_NEAR(last_row + 1, want_height, 2);
    EXPECT_TRUE(ink(849, 0) || ink(848, 1));
}

TEST_F(ScreenPrinting, DefaultPrinterForTheClient) {
    const size_t before = winsys::printed_documents().size();
    sm_mw_PrintScreen(1, 0);
    ASSERT_EQ(winsys::printed_documents().size(), before + 1);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(ScreenPrinting, FailuresAndTheirMessages) {
    struct Case {
        const char* what;
        std::function<void(winsys::Script&)> answer;   // null: no dialog (the default printer)
        int with_dialog;
        int what_printed;
        std::vector<std::string> want;
        bool want_document;
    };
    const Case cases[] = {
        {"cancelled", [](winsys::Script& s) { s.answer_print(winsys::cancel); }, 1, 3, {}, false},
        {"no devices", [](winsys::Script& s) { s.answer_print(winsys::DialogError{PDERR_NODEVICES}); }, 1, 3, {}, false},
        {"no default printer", [](winsys::Script& s) { s.answer_print(winsys::DialogError{PDERR_NODEFAULTPRN}); }, 1, 3,
         {}, false},
        {"another error with the dialog",
         [](winsys::Script& s) { s.answer_print(winsys::DialogError{PDERR_PRINTERNOTFOUND}); }, 1, 3,
         {"Unexpected error getting the printer."}, false},
        {"no current screen", [](winsys::Script& s) { s.answer_print("winsys printer"); }, 1, 0,
         {"Cannot get handle of screen."}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_messages.clear();
        const size_t before = winsys::printed_documents().size();
        winsys::Script script;
        c.answer(script);
        winsys::play(script);
        sm_mw_PrintScreen(c.what_printed, c.with_dialog);
        EXPECT_EQ(g_messages, c.want);
        EXPECT_EQ(winsys::printed_documents().size(), before + (c.want_document ? 1 : 0));
    }
}

// On the system's printers (the window layer keeps no pages outside a test,
// and a screen print names no output file) the job cannot start: the print
// ends with that message and nothing is printed. An empty PATH leaves the
// spooler unasked, so the default printer is the layer's own name for none.
TEST(ScreenPrintingOnTheSystemsPrinters, AJobThatCannotStartIsReported) {
    ost_test::TempDir empty;
    ost_test::ScopedEnv path("PATH", empty.path());
    winsys::WorldOptions options;
    options.printers_keep_pages = false;
    mswin_test_fresh(options);
    ASSERT_EQ(mswin_test_start(), 0);
    g_messages.clear();
    const MsgInterceptHook saved = msg_set_intercept(record_message);
    const size_t before = winsys::printed_documents().size();
    sm_mw_PrintScreen(1, 0);
    EXPECT_EQ(g_messages, std::vector<std::string>{"Cannot start print job."});
    EXPECT_EQ(winsys::printed_documents().size(), before);
    msg_set_intercept(saved);
    mswin_test_forget();
}

TEST_F(ScreenPrinting, DisplayBitmapAsA24BitDib) {
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, 5, 3);
    std::vector<uint8_t> info, bits;
    ASSERT_EQ(wc_bitmap_to_dib(screen, b, &info, &bits), 1);
    EXPECT_EQ(info.size(), 40u);
    EXPECT_EQ(le_get_u32(info.data(), 0), 40u);
    EXPECT_EQ(le_get_u16(info.data(), 14), 24);
    EXPECT_EQ(bits.size(), 16u * 3u);   // 15 bytes padded to 16, three rows
    DeleteObject(b);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(wc_bitmap_to_dib(nullptr, nullptr, &info, &bits), 0);
}

}  // namespace
