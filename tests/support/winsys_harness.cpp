// GoogleTest helpers over the window layer's harness; see winsys_harness.h.
#include "support/winsys_harness.h"

#include <gtest/gtest.h>

namespace {

void fail_test(const std::string& text) { ADD_FAILURE() << "winsys: " << text; }

}  // namespace

void winsys_test_reset(const winsys::WorldOptions& options) {
    winsys::reset(options);
    winsys::set_failure_handler(fail_test);
}

WinsysFailures::WinsysFailures() {
    winsys::set_failure_handler([this](const std::string& text) { texts_.push_back(text); });
}

WinsysFailures::~WinsysFailures() { winsys::set_failure_handler(fail_test); }

int run_app(WinsysMain main, const std::vector<std::string>& argv, const winsys::Script& script) {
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
    SelectObject(dc, CreateCompatibleBitmap(screen, width, height));
    DeleteDC(screen);
    HBRUSH b = CreateSolidBrush(fill);
    RECT r{0, 0, width, height};
    FillRect(dc, &r, b);
    DeleteObject(b);
    return dc;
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
