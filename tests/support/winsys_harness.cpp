// GoogleTest helpers over the window layer's harness; see winsys_harness.h.
#include "support/winsys_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// Connects the simulated window system to GoogleTest and adds helpers for running a program and
// checking what it drew or received. winsys_test_reset() prepares the world and routes the layer's
// failures to fail_test; a WinsysFailures object collects them instead while it lives. run_app()
// hands over the script before it calls the program's main.
void fail_test(const std::string& text) { ADD_FAILURE() << "winsys: " << text; }

// With WINSYS_ARTIFACTS set, a failed test leaves the desktop's picture and
// the window tree there, named after the test.
class Artifacts : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override {
        const char* dir = std::getenv("WINSYS_ARTIFACTS");
        if (dir == nullptr || *dir == '\0' || !info.result()->Failed()) return;
        const std::string base = std::string(dir) + "/" + info.test_suite_name() + "." + info.name();
        winsys::save_png(winsys::snapshot(), base + ".png");
        std::ofstream(base + ".tree.txt") << winsys::tree();
    }
};

}  // namespace

void winsys_test_reset(const winsys::WorldOptions& options) {
    // The listener is added once per process, since a second one would write the artifacts of a
    // failed test twice. GoogleTest owns it and deletes it.
    static bool listening = false;
    if (!listening) {
        listening = true;
        ::testing::UnitTest::GetInstance()->listeners().Append(new Artifacts);
    }
    winsys::reset(options);
    winsys::set_failure_handler(fail_test);
}

WinsysFailures::WinsysFailures() {
    // The handler holds this object's address, so the destructor must replace it before texts_ is
    // gone. It puts back fail_test, not whatever handler was set before.
    winsys::set_failure_handler([this](const std::string& text) { texts_.push_back(text); });
}

WinsysFailures::~WinsysFailures() { winsys::set_failure_handler(fail_test); }

int run_app(WinsysMain main, const std::vector<std::string>& argv, const winsys::Script& script) {
    // main takes writable char pointers, so the words are copied. The copy is not resized once
    // pointers are taken, and a null pointer ends the list as argv requires.
    std::vector<std::string> words = argv;
    std::vector<char*> pointers;
    for (std::string& w : words) pointers.push_back(w.data());
    pointers.push_back(nullptr);
    winsys::play(script);
    return main(static_cast<int>(words.size()), pointers.data());
}

HDC winsys_canvas(int width, int height, COLORREF fill) {
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // A new memory DC starts with a one-pixel monochrome bitmap. The canvas must be made
    // compatible with the screen DC to hold colours.
    SelectObject(dc, CreateCompatibleBitmap(screen, width, height));
    DeleteDC(screen);
    HBRUSH b = CreateSolidBrush(fill);
    RECT r{0, 0, width, height};
    FillRect(dc, &r, b);
    DeleteObject(b);
    return dc;
}

std::string winsys_black_block(const winsys::Image& image) {
    auto black = [&](int x, int y) {
        return (image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] &
                0xFFFFFF) == 0;
    };
    // Looks at each 4 by 4 square that fits, row by row, and returns the top left corner of the
    // first all-black one. At width 10, x runs from 0 to 6; an image under 4 pixels either way
    // gives "".
    for (int y = 0; y + 4 <= image.height; ++y)
        for (int x = 0; x + 4 <= image.width; ++x) {
            bool all = true;
            for (int dy = 0; dy < 4 && all; ++dy)
                for (int dx = 0; dx < 4 && all; ++dx) all = black(x + dx, y + dy);
            if (all) return std::to_string(x) + "," + std::to_string(y);
        }
    return "";
}

std::string winsys_spy_text(HWND hwnd) {
    std::string out;
    for (const std::string& name : winsys::spy_names(hwnd)) {
        if (!out.empty()) out += ' ';
        out += name;
    }
    return out;
}

bool winsys_spy_in_order(HWND hwnd, const std::vector<std::string>& names) {
    size_t at = 0;
    for (const std::string& name : winsys::spy_names(hwnd))
        if (at < names.size() && name == names[at]) ++at;
    return at == names.size();
}
