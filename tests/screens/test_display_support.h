// A character-cell display for tests: a video file of 25 lines and 80 columns
// with ASCII borders and ANSI attribute strings, the scripted terminal as the
// terminal-I/O hook, the screen image set up, and a recorder of the spans and
// attributes written. The window, widget and display hooks and the behaviour
// options are put back afterwards.
//
//   class MyTest : public DisplayTest {};
//   TEST_F(MyTest, Draws) {
//       ScreenRecord* form = show(ScreenBuilder("f", 24, 80).label(1, 1, "Hi").build(), 0, 0);
//       sm_flush();
//       EXPECT_EQ(term_.line(1).substr(0, 3), " Hi");
//   }
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/kvfile.h"
#include "foundation/oshooks.h"
#include "foundation/video.h"
#include "interaction/dispflush.h"
#include "platform/tty_protocol.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "screens/viewport.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"

namespace display_test {

// One span written to the terminal.
struct Span {
    int line;
    int column;
    int count;
};

inline std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

inline std::vector<uint8_t> u16(unsigned value) {
    return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
}

// Strings separated by their terminators.
inline std::vector<uint8_t> strings(const std::vector<std::string>& list) {
    std::vector<uint8_t> out;
    for (const std::string& s : list) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    }
    return out;
}

// The video file of the tests.
inline VideoFileContent test_video(int lines = 25, int columns = 80) {
    VideoFileContent c;
    c.entries.resize(VIDEO_ENTRIES);
    c.entries[VID_LINES] = {static_cast<uint8_t>(lines)};
    c.entries[VID_COLUMNS] = {static_cast<uint8_t>(columns)};
    std::vector<uint8_t> attributes = u16(0x38f8);
    attributes.resize(9, 0);
    c.entries[VID_ATTRIBUTES] = attributes;
    std::vector<uint8_t> colours = u16(0x8707);
    colours.resize(9, 0);
    c.entries[VID_COLOURS] = colours;
    c.entries[VID_ATTR_STRINGS] = strings({"\x1b[0m", "\x1b[7m", "\x1b[5m", "\x1b[4m", "\x1b[1m", "\x1b[2m", "", "",
                                           "\x1b[8m", "\x1b[7m", "\x1b(0", ""});
    c.entries[VID_COLOUR_STRINGS] = strings({"\x1b[30m", "\x1b[34m", "\x1b[32m", "\x1b[36m", "\x1b[31m", "\x1b[35m",
                                             "\x1b[33m", "\x1b[37m", "\x1b[40m", "\x1b[44m", "\x1b[42m", "\x1b[46m",
                                             "\x1b[41m", "\x1b[45m", "\x1b[43m", "\x1b[47m"});
    std::vector<uint8_t> borders;
    for (int style = 0; style < 10; ++style) {
        const std::string glyphs = style == 2 ? "########" : "+-+||+-+";
        borders.insert(borders.end(), glyphs.begin(), glyphs.end());
    }
    for (int style = 0; style < 10; ++style) {
        const std::vector<uint8_t> word = u16(0);
        borders.insert(borders.end(), word.begin(), word.end());
    }
    c.entries[VID_BORDER_GLYPHS] = borders;
    std::vector<uint8_t> boxes;
    for (int style = 0; style < 10; ++style) {
        const std::string glyphs = "|-+++" + std::string(style == 2 ? "********" : "+-+||+-+");
        boxes.insert(boxes.end(), glyphs.begin(), glyphs.end());
    }
    boxes.resize(boxes.size() + 20, 0);
    c.entries[VID_BOX_GLYPHS] = boxes;
    c.entries[VID_BELL] = bytes_of("\a");
    return c;
}

inline void load_video(const VideoFileContent& content) {
    KvFile* file = kv_memfile_new();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(video_file_write(file, content), 0);
    kv_file_seek(file, 0, 0);
    ASSERT_EQ(video_file_read(file), 0);
    kv_file_close(file, 1);
}

// A fixture file's text, or "" when it cannot be read.
inline std::string fixture_text(const std::string& name) {
    const char* dir = std::getenv("OST_SOURCE_DIR");
    std::ifstream in(std::string(dir != nullptr ? dir : ".") + "/tests/fixtures/display/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The message box screen as the system library ships it: five push buttons,
// then the protected array "message".
inline ost_test::ScreenBuilder message_box_screen() {
    ost_test::ScreenBuilder b("ixmsgbox", 10, 60);
    b.border(7);
    for (int i = 1; i <= 5; ++i) b.field("button" + std::to_string(i), 8, 2 + 10 * i, 8).widget(WT_PUSH_BUTTON);
    b.field("message", 1, 2, 50).array(5).protect(PROT_ALL);
    return b;
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_window_hooks_ = scr_window_hooks();
        saved_widget_hooks_ = scr_widget_hooks();
        saved_display_hooks_ = scr_display_hooks();
        for (int i = 0; i < OPT_COUNT; ++i) saved_options_[static_cast<size_t>(i)] = opt_get(i);
        load_video(test_video());
        term_.install();
        previous_device_ = os_hooks.device;
        os_hooks.device = &DisplayTest::record_hook;
        active_ = this;
        scr_image_buffers_alloc();
        dsp_terminal_state_forget();
        sm_pset(SP_STATLINE, "");
        term_.clear_record();
        spans_.clear();
        attributes_.clear();
    }

    void TearDown() override {
        stack_.reset();
        os_hooks.device = previous_device_;
        active_ = nullptr;
        term_.uninstall();
        video_free();
        for (int i = 0; i < OPT_COUNT; ++i) opt_set_direct(i, saved_options_[static_cast<size_t>(i)]);
        scr_window_hooks() = saved_window_hooks_;
        scr_widget_hooks() = saved_widget_hooks_;
        scr_display_hooks() = saved_display_hooks_;
    }

    // Puts a screen on the window stack with a viewport of its whole size at a
    // display position, and makes it current.
    ScreenRecord* show(ost_test::ScreenPtr screen, int line, int column) {
        if (!stack_) stack_ = std::make_unique<ost_test::StackedScreens>();
        ScreenRecord* s = stack_->push(std::move(screen));
        scr_viewport_set(s, line, column, 0, 0, 0, 0);
        return s;
    }

    // Forgets the window shown last, which the runtime has closed itself.
    void forget_last_shown() {
        if (stack_) stack_->forget_last();
    }

    // The text of display lines 0 .. count - 1, one line each.
    std::string screen_text(int count) const {
        std::string text;
        for (int row = 0; row < count; ++row) text += term_.line(row) + "\n";
        return text;
    }

    int controls_of(int code) const {
        int n = 0;
        for (int c : term_.controls())
            if (c == code) ++n;
        return n;
    }

    void clear_record() {
        term_.clear_record();
        spans_.clear();
        attributes_.clear();
    }

    static int record_hook(int operation, int value, void* data) {
        DisplayTest* self = active_;
        if (self != nullptr && operation == TIO_CONTROL && data != nullptr) {
            if (value == TIO_C_SPAN) {
                const auto* span = static_cast<const TioSpan*>(data);
                self->spans_.push_back({span->line, span->column, span->count});
            } else if (value == TIO_C_ATTRIBUTE) {
                self->attributes_.push_back(*static_cast<const TioAttribute*>(data));
            }
        }
        return self != nullptr ? self->term_.hook(operation, value, data) : -1;
    }

    ost_test::ScriptTerminal term_{25, 80};
    std::vector<Span> spans_;
    std::vector<TioAttribute> attributes_;

private:
    static inline DisplayTest* active_ = nullptr;
    std::unique_ptr<ost_test::StackedScreens> stack_;
    ScrWindowHooks saved_window_hooks_;
    ScrWidgetHooks saved_widget_hooks_;
    DisplayHooks saved_display_hooks_;
    std::array<int, OPT_COUNT> saved_options_{};
    int (*previous_device_)(int, int, void*) = nullptr;
};

}  // namespace display_test
