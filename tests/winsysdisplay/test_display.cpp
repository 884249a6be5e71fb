// The window layer on a real display: a probe program under an Xvfb server
// of the test's own, driven with xdotool as a person drives it, its screen
// read back with ImageMagick's import. Without a display, or told not to use
// one, the same program runs headless from a script.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/pngimage.h"
#include "support/ptyprogram.h"
#include "support/tempdir.h"
#include "support/winsys_harness.h"
#include "winsys/win32.h"
#include "xserver.h"

extern char** environ;

namespace {

const std::string kProbe = OST_WS_DISPLAY_PROBE;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr auto kPatience = std::chrono::seconds(30);

using wsd::output_of;
using wsd::xdotool;

// The test's environment without the variables that choose a display or
// drive the layer, with the world kept in the directory and the settings
// added; the leaks LeakSanitizer finds in SDL, the X libraries and D-Bus at
// the probe's exit are suppressed.
std::vector<std::string> probe_environment(const std::string& world, const std::vector<std::string>& settings) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "LSAN_OPTIONS" || name.rfind("WINSYS_", 0) == 0)
            continue;
        env.push_back(entry);
    }
    const char* source = std::getenv("OST_SOURCE_DIR");
    env.push_back(std::string("LSAN_OPTIONS=suppressions=") + (source != nullptr ? source : ".") +
                  "/tests/fixtures/winsys/display-lsan.supp:print_suppressions=0");
    env.push_back("WINSYS_WORLD=" + world);
    env.insert(env.end(), settings.begin(), settings.end());
    return env;
}

// The numbers after the first line starting with the word, from the offset.
std::vector<long> numbers_after(const std::string& text, const std::string& word, size_t from = 0) {
    std::vector<long> values;
    size_t at = text.find(word + " ", from);
    if (at == std::string::npos) return values;
    std::istringstream line(text.substr(at + word.size(), text.find('\n', at) - at - word.size()));
    long v;
    while (line >> v) values.push_back(v);
    return values;
}

// A probe shown on the test's own Xvfb server.
class ProbeOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.ok()) << server_.error();
        // The pictures of a watched run go to the test's directory.
        const std::vector<std::string> all = {"DISPLAY=" + server_.display(), "WINSYS_SHOTS=" + dir_.path()};
        probe_ = std::make_unique<ost_test::PtyProgram>(std::vector<std::string>{kProbe},
                                                         probe_environment(dir_.path(), all), dir_.path(),
                                                         ost_test::PtyProgram::Input::kDevNull);
        ASSERT_TRUE(probe_->wait_for("client ")) << probe_->output() << probe_->errors();
        const std::string id = xdotool(server_.display(), "search --sync --name '^probe$'");
        window_ = std::strtoul(id.c_str(), nullptr, 10);
        ASSERT_NE(window_, 0u) << "no window named probe";
        // The SDL window is the probe's window, whose caption and frame are
        // the window manager's: its client area (it has no menu bar) begins
        // at the SDL window's corner.
        ASSERT_EQ(numbers_after(probe_->output(), "client").size(), 2u);
    }

    // Moves the real pointer to a client point of the probe's window, which
    // the SDL window shows 1:1 from its corner.
    void move_to(long x, long y) {
        xdotool(display(), "mousemove --sync --window " + std::to_string(window_) + " " +
                               std::to_string(client_x_ + x) + " " + std::to_string(client_y_ + y));
    }
    void click_at(long x, long y) {
        move_to(x, y);
        xdotool(display(), "click 1");
    }

    // Closes the SDL window with the close request; the probe says "close"
    // and ends with status 0.
    void close_probe() {
        ASSERT_TRUE(wsd::send_close_request(display(), window_));
        EXPECT_TRUE(probe_->wait_for("close")) << probe_->output();
        EXPECT_EQ(probe_->wait_exit(), 0) << probe_->errors();
    }

    // Output since the offset.
    std::string since(size_t offset) const { return probe_->output().substr(offset); }
    // Waits until the output after the offset holds the text.
    bool wait_after(size_t offset, const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (since(offset).find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end || !probe_->read_some(100)) return false;
        }
        return true;
    }

    const std::string& display() const { return server_.display(); }

    // The edit at client (20, 20) to (220, 44), the button at (20, 60) to (100, 86).
    static constexpr long kEditX = 60, kEditY = 32, kEditEndX = 210, kOkX = 60, kOkY = 73;

    wsd::XServer server_;
    ost_test::TempDir dir_;
    std::unique_ptr<ost_test::PtyProgram> probe_;
    unsigned long window_ = 0;
    const long client_x_ = 0, client_y_ = 0;
};

TEST_F(ProbeOnDisplay, TheWindowHasTheProbeWindowsSizeAndTitleTheRealClockAndCloses) {
    const std::string geometry = xdotool(display(), "getwindowgeometry " + std::to_string(window_));
    EXPECT_NE(geometry.find("Geometry: 360x200"), std::string::npos) << geometry;
    EXPECT_EQ(xdotool(display(), "getwindowname " + std::to_string(window_)), "probe\n");

    // The 300 ms timer on the layer's clock and on the monotonic clock.
    ASSERT_TRUE(probe_->wait_for("timer ")) << probe_->output();
    const std::vector<long> timer = numbers_after(probe_->output(), "timer");
    ASSERT_EQ(timer.size(), 2u);
    EXPECT_GE(timer[0], 300);
    EXPECT_GE(timer[1], 300);
    EXPECT_LE(std::labs(timer[0] - timer[1]), 20);
    close_probe();
}

TEST_F(ProbeOnDisplay, TypingAndClickingReachTheEditAndTheButton) {
    click_at(kEditX, kEditY);
    xdotool(display(), "type hello");
    click_at(kOkX, kOkY);
    ASSERT_TRUE(probe_->wait_for("text 68 65 6C 6C 6F\r\ncommand 11")) << probe_->output();

    // A character of code page 1252 beyond ASCII comes as text input.
    ASSERT_TRUE(wsd::bind_spare_key(display(), 0xE9));
    const size_t mark = probe_->output().size();
    click_at(kEditEndX, kEditY);
    xdotool(display(), "type hé");
    click_at(kOkX, kOkY);
    EXPECT_TRUE(wait_after(mark, "text 68 65 6C 6C 6F 68 E9\r\ncommand 11")) << since(mark);
    close_probe();
}

TEST_F(ProbeOnDisplay, TheScreenEqualsTheShotOverTheProbeWindow) {
    click_at(kEditX, kEditY);
    xdotool(display(), "type hello");
    click_at(kOkX, kOkY);
    ASSERT_TRUE(probe_->wait_for("command 11")) << probe_->output();
    probe_->signal(SIGUSR1);
    const std::string shot_path = dir_.file("shot-0001.png");
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (access(shot_path.c_str(), R_OK) != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PngImage* shot = png_image_read(shot_path.c_str());
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->channels, 3);

    const std::string raw = dir_.file("screen.rgb");
    output_of("DISPLAY=" + display() + " timeout 30 import -window root -depth 8 rgb:'" + raw + "'");
    const std::vector<uint8_t> screen = ost_test::read_file(raw);
    ASSERT_EQ(screen.size(), static_cast<size_t>(kScreenWidth) * kScreenHeight * 3);

    const std::string geometry = xdotool(display(), "getwindowgeometry " + std::to_string(window_));
    int sdl_x = -1, sdl_y = -1;
    const size_t at = geometry.find("Position: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Position: %d,%d", &sdl_x, &sdl_y), 2) << geometry;
    // The shot is the desktop, which is the probe's window, 360 x 200.
    ASSERT_EQ(shot->width, 360u);
    ASSERT_EQ(shot->height, 200u);
    size_t differ = 0;
    for (long y = 0; y < static_cast<long>(shot->height); ++y)
        for (long x = 0; x < static_cast<long>(shot->width); ++x) {
            const uint8_t* want = shot->pixels + (static_cast<size_t>(y) * shot->width + static_cast<size_t>(x)) * 3;
            const uint8_t* got =
                screen.data() + (static_cast<size_t>(y + sdl_y) * kScreenWidth + static_cast<size_t>(x + sdl_x)) * 3;
            if (want[0] != got[0] || want[1] != got[1] || want[2] != got[2]) ++differ;
        }
    png_image_free(shot);
    EXPECT_EQ(differ, 0u);
    close_probe();
}

struct KeyCase {
    const char* name;  // xdotool's key name
    unsigned vk;
    unsigned scan;
    bool extended;
};
const KeyCase kKeyCases[] = {
    {"Tab", 9, 0x0F, false}, {"Return", 13, 0x1C, false}, {"Left", 37, 0x4B, true},
    {"F5", 0x74, 0x3F, false}, {"a", 0x41, 0x1E, false},
};

TEST_F(ProbeOnDisplay, KeysGiveTheirVirtualKeysAndScanCodes) {
    click_at(kEditX, kEditY);
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        const size_t mark = probe_->output().size();
        xdotool(display(), std::string("key ") + c.name);
        char want[48];
        std::snprintf(want, sizeof want, "keydown %X %X\r\n", c.vk, 1u | (c.scan << 16) | (c.extended ? 1u << 24 : 0u));
        EXPECT_TRUE(wait_after(mark, want)) << since(mark);
    }
    // Each character comes once: from TranslateMessage for Ctrl+A, from the
    // text input for Shift+A. F5 makes none and ends each stroke's output.
    const struct {
        const char* keys;
        const char* chars;
    } kChars[] = {{"ctrl+a", "char 1\r\n"}, {"shift+a", "char 65\r\n"}};
    for (const auto& c : kChars) {
        SCOPED_TRACE(c.keys);
        const size_t mark = probe_->output().size();
        xdotool(display(), std::string("key ") + c.keys + " F5");
        ASSERT_TRUE(wait_after(mark, "keydown 74 ")) << since(mark);
        std::string chars;
        std::istringstream lines(since(mark));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("char ", 0) == 0) chars += line + "\n";
        EXPECT_EQ(chars, c.chars);
    }
    close_probe();
}

// AltGr (the third-level key) is Ctrl and Alt together, as on Windows: its
// stroke alone leaves the menu bar alone, where Alt's selects it.
TEST_F(ProbeOnDisplay, AltGrAloneIsCtrlAndAltAndSelectsNoMenu) {
    click_at(kEditX, kEditY);
    size_t mark = probe_->output().size();
    xdotool(display(), "key ISO_Level3_Shift F5");
    ASSERT_TRUE(wait_after(mark, "keydown 74 ")) << since(mark);
    EXPECT_NE(since(mark).find("keydown 11 1D0001\r\n"), std::string::npos) << since(mark);
    EXPECT_EQ(since(mark).find("syscommand"), std::string::npos) << since(mark);
    // Alt alone selects the bar (the system menu of the probe's window).
    mark = probe_->output().size();
    xdotool(display(), "key Alt_L");
    EXPECT_TRUE(wait_after(mark, "syscommand F100")) << since(mark);
    xdotool(display(), "key Escape");
    close_probe();
}

TEST_F(ProbeOnDisplay, TheMouseMovesScrollsAndKeepsItsCapture) {
    move_to(5, 7);
    EXPECT_TRUE(probe_->wait_for("mousemove 5 7\r\n")) << probe_->output();

    // The wheel goes to the focused edit, which hands it to its parent.
    click_at(kEditX, kEditY);
    xdotool(display(), "click 5");
    EXPECT_TRUE(probe_->wait_for("wheel -120\r\n")) << probe_->output();

    // A press on OK, released outside the SDL window: the button keeps the
    // capture and sends no BN_CLICKED.
    const size_t mark = probe_->output().size();
    move_to(kOkX, kOkY);
    xdotool(display(), "mousedown 1");
    xdotool(display(), "mousemove --sync 1200 1000");
    xdotool(display(), "mouseup 1");
    move_to(6, 8);
    EXPECT_TRUE(wait_after(mark, "mousemove 6 8\r\n")) << since(mark);
    EXPECT_EQ(since(mark).find("command 11"), std::string::npos) << since(mark);
    close_probe();
}

TEST_F(ProbeOnDisplay, LosingAndRegainingTheFocusSwitchesTheApplicationAwayAndBack) {
    click_at(kEditX, kEditY);
    size_t mark = probe_->output().size();
    {
        wsd::FocusedWindow other(display());
        ASSERT_TRUE(other.ok());
        EXPECT_TRUE(wait_after(mark, "activateapp 0\r\n")) << since(mark);
        mark = probe_->output().size();
        ASSERT_TRUE(wsd::set_input_focus(display(), window_));
        EXPECT_TRUE(wait_after(mark, "activateapp 1\r\n")) << since(mark);
    }
    // The edit has its focus back.
    mark = probe_->output().size();
    xdotool(display(), "key x");
    EXPECT_TRUE(wait_after(mark, "keydown 58 ")) << since(mark);
    close_probe();
}

// Without a display, told not to use one, or with none behind DISPLAY, the
// probe runs headless from its script.
TEST(ProbeWithoutDisplay, RunsHeadlessFromItsScript) {
    wsd::XServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    ost_test::TempDir dir;
    const std::string script = dir.write("steps.txt",
                                         "click probeframe/edit#10\n"
                                         "type \"hello\"\n"
                                         "click probeframe/button#11\n"
                                         "close probeframe\n");
    // A display number far above any server the machine runs.
    const std::string no_server = ":" + std::to_string(5000 + getpid() % 1000);
    const struct {
        const char* what;
        std::vector<std::string> settings;
        bool error_line;
    } kCases[] = {
        {"no display variable", {}, false},
        {"the display refused", {"DISPLAY=" + server.display(), "WINSYS_DISPLAY=none"}, false},
        {"no server behind the variable", {"DISPLAY=" + no_server}, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> settings = c.settings;
        settings.push_back("WINSYS_SCRIPT=" + script);
        ost_test::PtyProgram probe({kProbe}, probe_environment(dir.path(), settings), dir.path(),
                                   ost_test::PtyProgram::Input::kDevNull);
        EXPECT_EQ(probe.wait_exit(), 0) << probe.output() << probe.errors();
        const std::string out = probe.output();
        EXPECT_NE(out.find("text 68 65 6C 6C 6F\r\ncommand 11\r\n"), std::string::npos) << out;
        EXPECT_NE(out.find("close\r\n"), std::string::npos) << out;
        const std::string& errors = probe.errors();
        if (c.error_line) {
            EXPECT_NE(errors.find("display"), std::string::npos) << errors;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        } else {
            EXPECT_EQ(errors, "");
        }
        EXPECT_EQ(xdotool(server.display(), "search --name probe"), "");
    }
}

// A display that cannot open leaves the lines typed on the terminal to drive
// the program, as without a display.
TEST(ProbeWithoutDisplay, TheTerminalDrivesItWhenTheDisplayCannotOpen) {
    ost_test::TempDir dir;
    const std::string no_server = ":" + std::to_string(5000 + getpid() % 1000);
    ost_test::PtyProgram probe({kProbe}, probe_environment(dir.path(), {"DISPLAY=" + no_server}), dir.path());
    ASSERT_TRUE(probe.wait_for("client ")) << probe.output();
    probe.type("click probeframe/edit#10\n");
    probe.type("type \"hi\"\n");
    probe.type("click probeframe/button#11\n");
    EXPECT_TRUE(probe.wait_for("text 68 69\r\ncommand 11")) << probe.output() << probe.errors();
    probe.type("close probeframe\n");
    EXPECT_EQ(probe.wait_exit(), 0) << probe.output() << probe.errors();
}

// The layer's own tests reset their world: they never open a display, even
// with one named.
TEST(ProbeWithoutDisplay, AResetWorldOpensNoWindowOnTheDisplay) {
    wsd::XServer server;
    ASSERT_TRUE(server.ok()) << server.error();
    setenv("DISPLAY", server.display().c_str(), 1);
    winsys_test_reset();
    HWND hwnd = CreateWindowExA(0, "static", "inproc", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    winsys::run_until_idle();
    EXPECT_EQ(xdotool(server.display(), "search --name inproc"), "");
    unsetenv("DISPLAY");
}

}  // namespace
