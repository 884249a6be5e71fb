// The output buffer and the output window.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "mswin/mwdriver.h"
#include "mswin/mwoutput.h"
#include "pi/pidriver.h"
#include "pi/pimouse.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

namespace {

// Starts the driver under the name "out", which the tests then find in message box captions and in
// the output window's title.
class DriverOutput : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh(options());
        ASSERT_EQ(mswin_test_start("out"), 0);
    }
    void TearDown() override { mswin_test_forget(); }
    // A derived fixture overrides this to change the simulated display. SetUp calls it, and not
    // the constructor, so the override is already in force.
    virtual winsys::WorldOptions options() { return {}; }
    // Looks for both the class name and the full title, so another window with only one of them is
    // not taken for it. The answer is null while no window exists.
    static HWND output_window() {
        return winsys::find(nullptr, "Output Messages From ", std::string_view("Output Messages From out"));
    }
    // Reads back the text of the edit control, the window's first child. A missing window gives a
    // marker, so it can't be mistaken for an empty one.
    static std::string shown() {
        HWND window = output_window();
        if (window == nullptr) return "<no window>";
        HWND edit = GetWindow(window, GW_CHILD);
        // One more than the length leaves room for the closing null that GetWindowTextA writes.
        // The string is then cut to the count it answers: for "two" the room is 4 and the result
        // 3.
        std::string text(static_cast<size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
        text.resize(static_cast<size_t>(GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    // Lets the driver handle waiting messages once. A write leaves part of its work to a message,
    // so the tests pump before they look at the window.
    static void pump() { wc_driver_entry(PI_OP_PUMP, 0, nullptr); }
};

TEST_F(DriverOutput, TextBeforeTheScreenManagerRunsIsOneBoxPerBatch) {
    wc_output_text("first", 1);
    wc_output_text("second", 1);
    // The answer for the box is laid down beforehand, and the loop pumps until the script is used
    // up. Both texts were buffered before the first pump, which is why one box holds them both.
    winsys::play(winsys::Script().answer_box(IDOK).key(VK_SHIFT));
    while (winsys::steps_left() > 0) wc_driver_entry(PI_OP_PUMP, 1, nullptr);
    ASSERT_EQ(winsys::message_boxes().size(), 1u);
    EXPECT_EQ(winsys::message_boxes()[0].text, "first\nsecond\n");
    EXPECT_EQ(winsys::message_boxes()[0].caption, "out");
    EXPECT_EQ(winsys::message_boxes()[0].type, static_cast<UINT>(MB_OK));
    // Once the driver quits no box is shown.
    mw_context().flags |= MW_QUIT;
    // Even the explicit flush must show nothing while the quit flag is set, so the count stays at
    // the one box from before.
    wc_output_text("late", 1);
    wc_output_buffer_flush();
    mw_context().flags &= ~MW_QUIT;
    EXPECT_EQ(winsys::message_boxes().size(), 1u);
}

TEST_F(DriverOutput, TheWindowShowsLineEndsAsCrLf) {
    // Holds a lone "\n", a "\r\n" pair and a lone "\r", each of which becomes a single "\r\n". The
    // "%d" must come through as it stands, since the text is no format.
    wc_output_window_write("a\nb\r\nc\rd %d");
    pump();
    ASSERT_NE(output_window(), nullptr);
    char title[64] = {};
    GetWindowTextA(output_window(), title, sizeof title);
    EXPECT_STREQ(title, "Output Messages From out");
    EXPECT_TRUE(IsWindowVisible(output_window()));
    EXPECT_EQ(shown(), "a\r\nb\r\nc\r\nd %d");
    wc_output_window_write("\nmore");
    pump();
    EXPECT_EQ(shown(), "a\r\nb\r\nc\r\nd %d\r\nmore");
}

TEST_F(DriverOutput, SixHundredCharactersGoInTwoPieces) {
    const std::string text(600, 'x');
    // Of the 600 characters 510 fill the line buffer and are passed on at once. The remaining 90
    // wait for the pump.
    wc_output_window_write(text);
    // The line buffer holds at most 510 characters: the first piece is in
    // already, the rest comes with the show message.
    EXPECT_EQ(shown(), std::string(510, 'x'));
    pump();
    EXPECT_EQ(shown(), text);
}

// Limits the edit control to 100 characters, so that two short writes are enough to fill it.
class DriverOutputSmall : public DriverOutput {
protected:
    winsys::WorldOptions options() override {
        winsys::WorldOptions small;
        small.edit_memory_limit = 100;
        return small;
    }
};

TEST_F(DriverOutputSmall, AFullWindowLosesItsOldestText) {
    wc_output_window_write(std::string(90, 'a'));
    pump();
    // Together 110 characters, ten more than the control can hold, so at least ten of the oldest
    // must go.
    wc_output_window_write(std::string(20, 'b'));
    pump();
    const std::string text = shown();
    // How much is dropped is left open. The new text must be complete at the end, and some of the
    // old must remain in front of it.
    EXPECT_LE(text.size(), 100u);
    EXPECT_EQ(text.substr(text.size() - 20), std::string(20, 'b'));
    EXPECT_EQ(text.substr(0, 1), "a");
}

}  // namespace

namespace {

TEST_F(DriverOutput, BufferedPercentSignsAreShownUnchanged) {
    wc_output_text("100% of %s done", 1);
    winsys::play(winsys::Script().answer_box(IDOK).key(VK_SHIFT));
    while (winsys::steps_left() > 0) wc_driver_entry(PI_OP_PUMP, 1, nullptr);
    ASSERT_EQ(winsys::message_boxes().size(), 1u);
    EXPECT_EQ(winsys::message_boxes()[0].text, "100% of %s done\n");
}

TEST_F(DriverOutput, AClosedWindowIsMadeAgainByTheNextOutput) {
    wc_output_window_write("one");
    pump();
    HWND first = output_window();
    ASSERT_NE(first, nullptr);
    // SendMessageA returns only after the window has handled the message, so the window is gone at
    // the next line without a pump.
    SendMessageA(first, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(output_window(), nullptr);
    wc_output_window_write("two");
    pump();
    ASSERT_NE(output_window(), nullptr);
    EXPECT_EQ(shown(), "two") << "the new window starts empty, its text at the start";
}

}  // namespace

namespace {

// While the screen manager runs, printed text goes to the output window at
// the next pump, not to a message box.
TEST(DriverOutputInAProgram, PrintedTextGoesToTheOutputWindow) {
    if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
    mswin_test_fresh();
    // Neither starting value is a possible good result, so a script that ends before its second
    // check makes the test fail.
    std::string seen = "<not checked>";
    size_t boxes = 99;
    winsys::Script steps;
    // The text is printed in one step and looked at after a key: the
    // program's own pumps come between.
    steps.check([] { wc_output_text("50% printed", 1); });
    steps.key(VK_SHIFT);
    // Captures by reference: seen and boxes are filled while the program runs and are read after
    // it has ended.
    steps.check([&] {
        HWND window = nullptr;
        // Goes through the top-level windows and compares the class name alone, so the search does
        // not depend on the application name in the title.
        for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
            char name[64] = {};
            GetClassNameA(w, name, sizeof name);
            if (std::string_view(name) == "Output Messages From ") window = w;
        }
        if (window == nullptr) {
            seen = "<no window>";
        } else {
            HWND edit = GetWindow(window, GW_CHILD);
            seen.assign(static_cast<size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
            seen.resize(static_cast<size_t>(GetWindowTextA(edit, seen.data(), static_cast<int>(seen.size()))));
        }
        boxes = winsys::message_boxes().size();
        // The window took the activation: it goes, and the keys reach the form again.
        wc_output_window_destroy();
        SetActiveWindow(mw_context().frame);
    });
    // Ends the program's screen, so that the run returns.
    steps.key(VK_ESCAPE);
    const std::vector<uint8_t> image = ost_test::ScreenBuilder("start", 10, 40).field("name", 2, 2, 12).bytes();
    ost_test::TempDir dir;
    const std::string ini = dir.write("o.ini", "[Ostrivans Options]\nFrameTitle=\n");
    EXPECT_EQ(mswin_run_program(image, {"-ini", ini, "start"}, mswin_when_ready(steps)).result, 0);
    mswin_test_forget();
    EXPECT_EQ(seen, "50% printed\r\n");
    EXPECT_EQ(boxes, 0u);
}

}  // namespace

namespace {

// Line ends as the window stores them, one text written at a time into a
// new window.
TEST_F(DriverOutput, EachLineEndIsStoredAsCrLf) {
    struct Case {
        // Written one after the other before a single pump, so a row can split a line end between
        // two writes.
        std::vector<std::string> writes;
        std::string shown;
    };
    // Only "\r" directly followed by "\n" counts as one line end, so "\n\r" gives two. A pair
    // split between writes, as in "a\r" and "\nb", also gives two, because the first write has
    // already stored its "\r" as a complete line end.
    const std::vector<Case> cases = {
        {{"\n"}, "\r\n"},
        {{"a\r"}, "a\r\n"},
        {{"a\r\nb"}, "a\r\nb"},
        {{"\n\r"}, "\r\n\r\n"},
        {{"\r\r\n"}, "\r\n\r\n"},
        {{"a\n\nb"}, "a\r\n\r\nb"},
        {{"a\r", "\nb"}, "a\r\n\r\nb"},
        {{"x", "y"}, "xy"},
    };
    for (const Case& c : cases) {
        for (const std::string& text : c.writes) wc_output_window_write(text);
        pump();
        EXPECT_EQ(shown(), c.shown) << testing::PrintToString(c.writes);
        // Removes the window so that the next row starts empty. Otherwise its text would be added
        // behind this one's.
        wc_output_window_destroy();
        pump();
    }
}

// A formatted result longer than the first 512 bytes is shown whole and its
// length answered.
TEST_F(DriverOutput, ALongFormattedResultIsShownWhole) {
    const std::string long_text(1500, 'q');
    // The two answers are needed before the calls, because wc_printf shows its box at once and not
    // at a later pump.
    winsys::play(winsys::Script().answer_box(IDOK).answer_box(IDOK));
    // 1500 letters, the bar and the two digits of 42 make the 1503 that is answered.
    EXPECT_EQ(wc_printf("%s|%d", long_text.c_str(), 42), 1503);
    EXPECT_EQ(wc_printf("%s", "short"), 5);
    ASSERT_EQ(winsys::message_boxes().size(), 2u);
    EXPECT_EQ(winsys::message_boxes()[0].text, long_text + "|42");
    EXPECT_EQ(winsys::message_boxes()[1].text, "short");
    EXPECT_EQ(winsys::message_boxes()[0].caption, "out");
}

// Many appended texts wait in the buffer and are shown as one message, in
// order, with nothing lost across the buffer's growth.
TEST_F(DriverOutput, AppendedTextsAreShownAsOneMessageInOrder) {
    std::string all;
    // The pieces are 39 characters long up to number 9 and 40 from there on, 1590 in all. The
    // number in front and the changing letter would show a piece that is lost, doubled or out of
    // order.
    for (int k = 0; k < 40; ++k) {
        const std::string piece = std::to_string(k) + std::string(37, static_cast<char>('a' + k % 26)) + "\n";
        wc_output_buffer_append(piece);
        all += piece;
    }
    winsys::play(winsys::Script().answer_box(IDOK));
    wc_output_buffer_flush();
    ASSERT_EQ(winsys::message_boxes().size(), 1u);
    EXPECT_EQ(winsys::message_boxes()[0].text, all);
    wc_output_buffer_flush();  // empty: nothing more
    EXPECT_EQ(winsys::message_boxes().size(), 1u);
}

}  // namespace

namespace {

// The output window: its edit control read-only and multi-line, placed one
// pixel beyond the client area on each side, its background never erased.
TEST_F(DriverOutput, TheEditControlCoversTheWindowBeyondItsClientEdges) {
    wc_output_window_write("text");
    pump();
    const HWND window = output_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetActiveWindow(), window);
    const HWND edit = GetWindow(window, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    char name[16] = {};
    GetClassNameA(edit, name, sizeof name);
    EXPECT_STREQ(name, "Edit");
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(edit, GWL_STYLE));
    for (DWORD bit : {static_cast<DWORD>(ES_READONLY), static_cast<DWORD>(ES_MULTILINE),
                      static_cast<DWORD>(WS_VSCROLL), static_cast<DWORD>(WS_HSCROLL),
                      static_cast<DWORD>(WS_BORDER)})
        EXPECT_NE(style & bit, 0u) << bit;
    // The size is changed after the window was made, so the checks below see the placement that
    // follows a resize and not only the first one.
    MoveWindow(window, 10, 10, 300, 200, TRUE);
    RECT client{}, placed{};
    GetClientRect(window, &client);
    GetWindowRect(edit, &placed);
    // GetWindowRect answers in screen coordinates. The rectangle is converted as two points, its
    // corners, so it can be compared with the client area, whose left and top are 0.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, -1);
    EXPECT_EQ(placed.top, -1);
    EXPECT_EQ(placed.right, client.right + 1);
    EXPECT_EQ(placed.bottom, client.bottom + 1);
    HDC dc = GetDC(window);
    // An answer of 1 tells the system that the background is dealt with, so it does not erase it
    // itself.
    EXPECT_EQ(SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    ReleaseDC(window, dc);
}

}  // namespace
